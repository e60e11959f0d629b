/*
 * Checks the backup companion end to end by running the real CompanionServer on its own thread on
 * 127.0.0.1. It is driven with CompanionClient, with raw sockets and with hand-scripted fake
 * servers, covering the data folder, server-side backups, chunked downloads, the
 * challenge-and-proof login, session limits, time-outs and TLS. ServerThread owns the server and
 * collects its log under a mutex, and RawClient speaks the line protocol by hand. ScriptedPeer and
 * RecordingTlsPeer play faulty or recording servers on plain threads with blocking sockets.
 * CompanionTest gives each test fresh Data and Backup paths in a temporary folder and a
 * password-protected server allowing three sessions.
 */
#include "CompanionServer.h"
#include "common/Settings.h"
#include "data/AccountSets.h"
#include "data/BackupFile.h"
#include "data/CompanionClient.h"
#include "data/CompanionProof.h"
#include "data/UnitDm.h"
#include "testutil/TestCertificate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using vx::CompanionClient;
using vx::CompanionError;
using vx::CompanionServer;

// Bounds every single wait of a client in these tests, so a fault fails
// instead of hanging the run; nothing here is expected to come near it.
constexpr int kClientWaitMs = 20000;

// The database server's password the companion in these tests was given.
const QString kPassword = QStringLiteral("s3cret-口令");

// Seed 42 makes every account set reproducible. Random bytes barely compress, so a backup of
// 300001 bytes spans several chunks.
QByteArray randomBytes(qsizetype size) {
    std::mt19937 gen(42);
    QByteArray out(size, Qt::Uninitialized);
    for (char& c : out)
        c = char(gen() & 0xFF);
    return out;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Returns a CompanionError's text, or a marker string when nothing is thrown, so a missing error
// shows up as a failed comparison. Other exception types escape to the test.
QString errorText(const std::function<void()>& call) {
    try {
        call();
    } catch (const CompanionError& e) {
        return QString::fromStdString(e.what());
    }
    return QStringLiteral("<no CompanionError>");
}

// The real server on 127.0.0.1, port 0, running its own event loop on a thread.
class ServerThread {
public:
    // Forces the loopback address and port 0 so the system picks a free port. The log callback
    // runs on the server's thread, so it appends under the mutex.
    explicit ServerThread(CompanionServer::Options options) {
        options.bindAddress = QHostAddress(QHostAddress::LocalHost);
        options.port = 0;
        options.log = [this](const QString& line) {
            std::lock_guard lock(logMutex_);
            log_ << line;
        };
        // The server is moved to thread_ before the thread starts, so its slots and timers run in
        // that thread's event loop.
        server_ = new CompanionServer(options);
        server_->moveToThread(&thread_);
        thread_.start();
        bool listening = false;
        // listen() runs on the server's thread while this thread waits for the result. On failure
        // port_ stays 0, which the fixtures assert against.
        QMetaObject::invokeMethod(
            server_, [s = server_] { return s->listen(); }, Qt::BlockingQueuedConnection, &listening);
        if (listening)
            port_ = server_->serverPort();
    }
    ~ServerThread() {
        // Deletion also runs on the server's thread, and this thread waits for it before quitting
        // the loop, so the object is destroyed where it lives.
        QMetaObject::invokeMethod(
            server_, [s = server_] { delete s; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    quint16 port() const { return port_; }
    // Returns a copy taken under the lock, so tests can poll it while the server keeps appending.
    QStringList log() const {
        std::lock_guard lock(logMutex_);
        return log_;
    }

private:
    mutable std::mutex logMutex_;
    QStringList log_;
    QThread thread_;
    CompanionServer* server_ = nullptr;
    quint16 port_ = 0;
};

// A raw connection for driving the protocol line by line.
struct RawClient {
    explicit RawClient(quint16 port) {
        // The connection result is not checked here; a failed connect shows up later as an empty
        // line().
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(kClientWaitMs);
    }
    void send(const QByteArray& line) {
        socket.write(line + "\r\n");
        socket.waitForBytesWritten(kClientWaitMs);
    }
    // Empty when the server closed without a line.
    QString line() {
        // Waits until a whole line is buffered, so a partial line is never returned; a time-out
        // gives the empty string.
        while (!socket.canReadLine())
            if (!socket.waitForReadyRead(kClientWaitMs))
                return {};
        return QString::fromUtf8(socket.readLine()).trimmed();
    }
    QTcpSocket socket;
};

// Asks for the challenge and answers it for `request` as a client holding `password` would.
QByteArray proofLine(RawClient& c, const QString& request, const QString& password = kPassword) {
    namespace proof = vx::companion_proof;
    // The challenge must be three words: VXAUTH1, then a hex value fed with the password to
    // DeriveKey, then a hex value fed to Proof.
    c.send(proof::kAuthRequest);
    const QStringList parts = c.line().split(u' ');
    if (parts.size() != 3 || parts[0] != QStringLiteral("VXAUTH1")) {
        ADD_FAILURE() << "no challenge: " << parts.join(u' ').toStdString();
        return {};
    }
    const QByteArray key = proof::DeriveKey(password, QByteArray::fromHex(parts[1].toLatin1()));
    // The proof depends on the derived key, the challenge and the request text, so it fits only
    // that request.
    return "PROOF " + proof::Proof(key, QByteArray::fromHex(parts[2].toLatin1()), request).toHex();
}

// A hand-driven peer on 127.0.0.1 that plays a faulty server: it accepts one
// connection and runs `script` on it with blocking socket calls.
class ScriptedPeer {
public:
    // Wraps the accepted socket for scripts. Every wait is bounded by kClientWaitMs, so a script
    // never blocks forever.
    class Io {
    public:
        explicit Io(QTcpSocket& s) : socket(s) {}
        // Empty once the client has gone.
        QByteArray readLine() {
            // Both a time-out and a departed client give an empty line, which is what ends
            // linesUntilGone.
            while (!socket.canReadLine())
                if (!socket.waitForReadyRead(kClientWaitMs))
                    return {};
            return socket.readLine().trimmed();
        }
        void write(const QByteArray& bytes) {
            socket.write(bytes);
            // Keeps waiting until the whole buffer has been flushed, since a single
            // waitForBytesWritten can return after writing only part of it.
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kClientWaitMs)) {
            }
        }
        // Every line the client still sends until it disconnects.
        QList<QByteArray> linesUntilGone() {
            // Collects lines until readLine gives empty, so a client that sends END and then
            // closes yields exactly {"END"}.
            QList<QByteArray> lines;
            for (QByteArray line = readLine(); !line.isEmpty(); line = readLine())
                lines << line;
            return lines;
        }
        void close() { socket.disconnectFromHost(); }

        QTcpSocket& socket;
    };
    using Script = std::function<void(Io&)>;

    // The listening thread publishes its port through the promise, and the constructor blocks on
    // the future, so port is set before any client connects. If nobody connects within
    // kClientWaitMs, the thread returns without running the script.
    explicit ScriptedPeer(Script script) {
        auto portFuture = port_.get_future();
        thread_ = std::thread([this, script] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            port_.set_value(server.serverPort());
            if (!server.waitForNewConnection(kClientWaitMs))
                return;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            Io io(*socket);
            script(io);
            // After the script ends, abort() drops the connection at once without flushing.
            socket->abort();
        });
        port = portFuture.get();
    }
    // Destruction joins, so the thread never outlives the objects its script captured by
    // reference.
    ~ScriptedPeer() { join(); }
    void join() {
        if (thread_.joinable())
            thread_.join();
    }

    quint16 port = 0;

private:
    std::promise<quint16> port_;
    std::thread thread_;
};

// A port nobody listens on (taken from the system, then let go).
quint16 closedPort() {
    // The port is freed again on return, so the next connection to it meets no listener.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

class CompanionTest : public ::testing::Test {
protected:
    // The server thread needs an application object for its event loop; it
    // exists only while these tests run.
    static void SetUpTestSuite() {
        // Creates the application only when none exists yet. The static argc and argv outlive it,
        // as QCoreApplication requires.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "vx_tests_data";
            static char* argv[] = {name, nullptr};
            app_ = new QCoreApplication(argc, argv);
        }
    }
    static void TearDownTestSuite() {
        // When an application already existed app_ is null, so this delete does nothing and leaves
        // it alone.
        delete app_;
        app_ = nullptr;
    }

    void SetUp() override {
        // Backup is not created here; backups() of a folder that does not exist returns an empty
        // list.
        ASSERT_TRUE(tmp_.isValid());
        ASSERT_TRUE(QDir(tmp_.path()).mkpath(QStringLiteral("Data")));
        dataDir_ = tmp_.filePath(QStringLiteral("Data"));
        backupDir_ = tmp_.filePath(QStringLiteral("Backup"));
        startServer(false);
    }

    void startServer(bool open) {
        // The old server is torn down first, so its thread has stopped before the new one starts.
        // Open mode runs with no password, and maxSessions 3 is the limit the session test counts
        // against.
        server_.reset();
        CompanionServer::Options options;
        options.dataDir = dataDir_;
        options.open = open;
        options.password = open ? QString() : kPassword;
        options.maxSessions = 3;
        server_ = std::make_unique<ServerThread>(options);
        ASSERT_NE(server_->port(), 0);
    }

    // The client of a user whose settings hold the right password.
    CompanionClient client() const {
        // Copies the password-less client and gives it the right password, so each call returns an
        // independent client.
        CompanionClient c = clientWithout();
        c.setPassword(kPassword);
        return c;
    }
    CompanionClient clientWithout() const {
        // Both time-outs are kClientWaitMs, so a fault fails the test instead of hanging it.
        return CompanionClient(QStringLiteral("127.0.0.1"), server_->port(), {kClientWaitMs, kClientWaitMs});
    }

    // Writes name.FDB into the data folder and returns the raw bytes for later comparison.
    QByteArray addAccountSet(const QString& name, qsizetype size) {
        const QByteArray raw = randomBytes(size);
        writeAll(dataDir_ + u'/' + name + QStringLiteral(".FDB"), raw);
        return raw;
    }

    QStringList backups() const { return QDir(backupDir_).entryList(QDir::Files | QDir::Hidden); }
    std::string filesIn(const QString& dir) const {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(u' ').toStdString();
    }

    QTemporaryDir tmp_;
    QString dataDir_;
    QString backupDir_;
    std::unique_ptr<ServerThread> server_;

private:
    static inline QCoreApplication* app_ = nullptr;
};

TEST_F(CompanionTest, DataDirIsAbsoluteWithTrailingSeparator) {
    const QString dir = client().dataDir();
    // The folder ends in a separator, so "../Data" appended to it must lead back to the data
    // folder.
    EXPECT_EQ(dir, QDir(dataDir_).absolutePath() + u'/');
    // File names are appended to it directly.
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("../Data")));
}

// A server backup lands in the Backup folder, named after the account set plus an underscore and
// fourteen digits. The answer text names that file, and the file must restore to the raw bytes.
TEST_F(CompanionTest, ServerBackupWritesRestorableFileAndNamesIt) {
    const QByteArray raw = addAccountSet(QStringLiteral("abc"), 70000);

    const QString answer = client().serverBackup(QStringLiteral("abc"));

    const QStringList files = backups();
    ASSERT_EQ(files.size(), 1) << answer.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^abc_\\d{14}\\.fbz$")).match(files[0]).hasMatch())
        << files[0].toStdString();
    EXPECT_TRUE(answer.contains(files[0])) << answer.toStdString();
    EXPECT_EQ(vx::ReadBackupBytes(readAll(backupDir_ + u'/' + files[0])), raw);
}

// A missing account set yields a failure answer rather than an exception, and no backup file.
TEST_F(CompanionTest, ServerBackupOfMissingAccountSetReportsFailure) {
    const QString answer = client().serverBackup(QStringLiteral("nosuch"));
    EXPECT_TRUE(answer.startsWith(QStringLiteral("服务器备份失败"))) << answer.toStdString();
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(CompanionTest, DownloadDeliversTheBackupInChunks) {
    const QByteArray raw = addAccountSet(QStringLiteral("big"), 300001);
    const QByteArray expected = vx::MakeBackupBytes(raw);
    // The size must not be a multiple of kChunkSize, so the last chunk is partial.
    ASSERT_NE(expected.size() % CompanionClient::kChunkSize, 0);

    std::vector<std::pair<qint64, qint64>> calls;
    const QByteArray got = client().downloadBackup(QStringLiteral("big"), [&](qint64 done, qint64 total) {
        calls.emplace_back(done, total);
        return true;
    });

    EXPECT_EQ(got, expected);
    EXPECT_EQ(vx::ReadBackupBytes(got), raw);
    const qint64 n = expected.size();
    // The callback runs once with done = 0 before any data and once after each chunk. For example,
    // a backup of 2.5 chunks gives 3 chunk calls plus 1, which is 4.
    ASSERT_EQ(calls.size(), size_t((n + CompanionClient::kChunkSize - 1) / CompanionClient::kChunkSize + 1));
    EXPECT_EQ(calls.front(), std::make_pair(qint64(0), n));
    EXPECT_EQ(calls.back(), std::make_pair(n, n));
}

TEST_F(CompanionTest, DownloadToFileKeepsTheCompressedBackup) {
    const QByteArray raw = addAccountSet(QStringLiteral("big"), 300001);
    const QString target = tmp_.filePath(QStringLiteral("DBK_big.fbz"));

    client().downloadBackupToFile(QStringLiteral("big"), target);

    // The file holds the compressed backup exactly as MakeBackupBytes makes it, not the restored
    // account set.
    EXPECT_EQ(readAll(target), vx::MakeBackupBytes(raw));
    vx::RestoreBackupFile(target, tmp_.filePath(QStringLiteral("restored.FDB")));
    EXPECT_EQ(readAll(tmp_.filePath(QStringLiteral("restored.FDB"))), raw);
}

TEST_F(CompanionTest, CancelledDownloadLeavesNoFileAndServerCarriesOn) {
    addAccountSet(QStringLiteral("big"), 300001);
    const QString target = tmp_.filePath(QStringLiteral("out.fbz"));

    // The callback returns true only while done is 0, so the download is cancelled after the first
    // chunk. No target may remain, and the same server must still answer.
    EXPECT_THROW(client().downloadBackupToFile(QStringLiteral("big"), target,
                                               [](qint64 done, qint64) { return done == 0; }),
                 vx::CompanionCancelled);

    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(client().dataDir().isEmpty());
}

TEST_F(CompanionTest, UnknownAccountSetCannotBeDownloaded) {
    const QString target = tmp_.filePath(QStringLiteral("out.fbz"));
    // The error comes from the server's refusal, and no target file is made.
    EXPECT_EQ(errorText([&] { client().downloadBackupToFile(QStringLiteral("nosuch"), target); }),
              QStringLiteral("服务器上没有该账套文件。"));
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(CompanionTest, NamesReachingOutsideTheDataFolderAreRefused) {
    // Real files a careless server would find by these names.
    writeAll(tmp_.filePath(QStringLiteral("outside.FDB")), "secret");
    ASSERT_TRUE(QDir(dataDir_).mkpath(QStringLiteral("sub")));
    writeAll(dataDir_ + QStringLiteral("/sub/abc.FDB"), "nested");

    // Each name points outside Data, into a subfolder, or at nothing. The server must refuse both
    // a backup and a download of it and create nothing, and the temporary root must still hold
    // only the planted file.
    const QString names[] = {QStringLiteral("../outside"), QStringLiteral("sub/abc"),
                             QStringLiteral("sub\\abc"), QStringLiteral(".."), QString()};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString answer = client().serverBackup(name);
        EXPECT_TRUE(answer.startsWith(QStringLiteral("服务器备份失败"))) << answer.toStdString();
        EXPECT_EQ(errorText([&] { client().downloadBackup(name); }),
                  QStringLiteral("服务器上没有该账套文件。"));
    }
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(filesIn(tmp_.path()), "outside.FDB");
}

TEST_F(CompanionTest, ServesAnotherClientWhileADownloadIsOpen) {
    const QByteArray raw = addAccountSet(QStringLiteral("big"), 100000);
    RawClient raw1(server_->port());
    QTcpSocket& first = raw1.socket;
    // The raw exchange is a proof, the DBK request and a size line, then "0" to ask for the first
    // chunk, and END to finish. A second client is served while this download stays open.
    raw1.send(proofLine(raw1, QStringLiteral("DBKbig")));
    raw1.send("DBKbig");
    const qint64 size = raw1.line().toLongLong();
    ASSERT_EQ(size, vx::MakeBackupBytes(raw).size());

    EXPECT_EQ(client().dataDir(), QDir(dataDir_).absolutePath() + u'/');

    first.write("0\r\n");
    // Waits until a whole chunk is buffered, since it can arrive in several reads.
    while (first.bytesAvailable() < CompanionClient::kChunkSize)
        ASSERT_TRUE(first.waitForReadyRead(kClientWaitMs));
    EXPECT_EQ(first.read(CompanionClient::kChunkSize),
              vx::MakeBackupBytes(raw).left(CompanionClient::kChunkSize));
    first.write("END\r\n");
    first.waitForBytesWritten(kClientWaitMs);
}

// Without a password the client sends no proof, and with a wrong one it sends a failing proof.
// Each of the three backup calls is refused with the same host-prefixed message, while dataDir is
// still answered. The right password then succeeds.
TEST_F(CompanionTest, BackupsOnlyForAClientProvingThePassword) {
    addAccountSet(QStringLiteral("abc"), 70000);
    const QString target = tmp_.filePath(QStringLiteral("out.fbz"));
    CompanionClient wrong = clientWithout();
    wrong.setPassword(QStringLiteral("guess"));
    struct Case {
        const char* name;
        CompanionClient client;
        const char16_t* reason;
    };
    const Case cases[] = {
        {"no password", clientWithout(), u"需要验证数据库密码。"},
        {"wrong password", wrong, u"数据库密码验证失败。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompanionClient client = c.client;
        const QString expected =
            QStringLiteral("服务器127.0.0.1上的辅助程序拒绝了请求：") + QString::fromUtf16(c.reason);
        EXPECT_EQ(errorText([&] { client.serverBackup(QStringLiteral("abc")); }), expected);
        EXPECT_EQ(errorText([&] { client.downloadBackupToFile(QStringLiteral("abc"), target); }), expected);
        EXPECT_EQ(errorText([&] { client.downloadBackup(QStringLiteral("abc")); }), expected);
        // The folder is no secret: the account-set manager asks before anyone logs in.
        EXPECT_EQ(client.dataDir(), QDir(dataDir_).absolutePath() + u'/');
    }
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_FALSE(QFile::exists(target));

    client().downloadBackupToFile(QStringLiteral("abc"), target);
    EXPECT_TRUE(QFile::exists(target));

    // One line per request with the peer and the result; never the password or the proof. The
    // server writes a download's line once the last bytes are out, which may be just after the
    // client has them.
    QElapsedTimer waited;
    waited.start();
    // Polls for up to 5 s because the download's log line can appear just after the client
    // returns.
    while (server_->log().filter(QStringLiteral("DBKabc - sent ")).isEmpty() && waited.elapsed() < 5000)
        QThread::msleep(20);
    const QStringList log = server_->log();
    // Three refused requests per client give three log lines of each kind. Every line starts with
    // the peer address and never holds the password or a proof.
    EXPECT_TRUE(log.filter(QStringLiteral("refused: wrong proof")).size() == 3)
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("refused: no proof")).size() == 3);
    EXPECT_EQ(log.filter(QStringLiteral("DBKabc - sent ")).size(), 1);
    for (const QString& line : log) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("127.0.0.1:"))) << line.toStdString();
        EXPECT_FALSE(line.contains(kPassword) || line.contains(QStringLiteral("PROOF")))
            << line.toStdString();
    }
}

TEST_F(CompanionTest, AProofServesOneRequestOnOneConnectionOnly) {
    const QByteArray raw = addAccountSet(QStringLiteral("abc"), 1000);
    const QString expectedSize = QString::number(vx::MakeBackupBytes(raw).size());
    RawClient first(server_->port());
    // The proof is answered and used once on this connection. A replay meets a fresh challenge and
    // fails, after which the server closes the connection.
    const QByteArray proof = proofLine(first, QStringLiteral("DBKabc"));
    first.send(proof);
    first.send("DBKabc");
    EXPECT_EQ(first.line(), expectedSize);
    first.send("END");

    // The same answer on a fresh connection meets a fresh nonce.
    RawClient replay(server_->port());
    replay.send("AUTH");
    EXPECT_TRUE(replay.line().startsWith(QStringLiteral("VXAUTH1 ")));
    replay.send(proof);
    replay.send("DBKabc");
    EXPECT_EQ(replay.line(), QStringLiteral("拒绝访问：数据库密码验证失败。"));
    EXPECT_EQ(replay.line(), QString()); // closed

    // A proof covers its own request, not another account set's.
    RawClient swapped(server_->port());
    // A proof computed for DBKabc must not authorise DBKother on the same connection.
    swapped.send(proofLine(swapped, QStringLiteral("DBKabc")));
    swapped.send("DBKother");
    EXPECT_EQ(swapped.line(), QStringLiteral("拒绝访问：数据库密码验证失败。"));
}

TEST_F(CompanionTest, OpenServerKeepsThePlainExchange) {
    // With open set, the plain exchange works without AUTH, and AUTH itself is answered as an
    // unknown request. Clients with or without a password are both served.
    startServer(true);
    const QByteArray raw = addAccountSet(QStringLiteral("abc"), 70000);
    RawClient plain(server_->port());
    plain.send("DBKabc");
    EXPECT_EQ(plain.line(), QString::number(vx::MakeBackupBytes(raw).size()));
    plain.send("END");
    RawClient auth(server_->port());
    auth.send("AUTH");
    EXPECT_EQ(auth.line(), QStringLiteral("未知的请求。"));

    // Clients with and without a password are both served.
    EXPECT_EQ(vx::ReadBackupBytes(clientWithout().downloadBackup(QStringLiteral("abc"))), raw);
    EXPECT_EQ(vx::ReadBackupBytes(client().downloadBackup(QStringLiteral("abc"))), raw);
    EXPECT_TRUE(client().serverBackup(QStringLiteral("abc")).startsWith(QStringLiteral("服务器备份成功")));
}

TEST_F(CompanionTest, DownloadsBeyondTheLimitAreTurnedAwayAndDirIsStillAnswered) {
    startServer(true);
    addAccountSet(QStringLiteral("abc"), 70000);
    std::vector<std::unique_ptr<RawClient>> held;
    // Three downloads held open fill maxSessions, and a fourth is refused with a message while
    // dataDir is still answered. Once the held clients close and 200 ms pass, a download gets a
    // slot again.
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawClient>(server_->port()));
        held.back()->send("DBKabc");
        EXPECT_NE(held.back()->line().toLongLong(), 0); // a download in progress
    }
    RawClient extra(server_->port());
    extra.send("DBKabc");
    EXPECT_EQ(extra.line(), QStringLiteral("拒绝访问：同时连接的客户端太多，请稍后再试。"));
    EXPECT_FALSE(clientWithout().dataDir().isEmpty());
    held.clear();
    QThread::msleep(200);
    EXPECT_FALSE(clientWithout().downloadBackup(QStringLiteral("abc")).isEmpty());
}

// Clients that connect and say nothing, or a byte now and then, take no slot from real ones and
// are closed by the request deadline, not kept alive by their bytes.
TEST_F(CompanionTest, SlowOrSilentClientsBlockNobody) {
    server_.reset();
    CompanionServer::Options options;
    options.dataDir = dataDir_;
    options.password = kPassword;
    options.maxSessions = 3;
    // An 800 ms request deadline: the trickling client must be closed within 3 s although it sends
    // a byte every 100 ms.
    options.requestTimeoutMs = 800;
    server_ = std::make_unique<ServerThread>(options);
    ASSERT_NE(server_->port(), 0);
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // A hundred silent connections far exceed maxSessions, yet the real client must be answered
    // within 2 s and every idle socket is closed by the deadline.
    for (int i = 0; i < 100; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, server_->port());
        ASSERT_TRUE(idle.back()->waitForConnected(kClientWaitMs));
    }
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(client().dataDir(), QDir(dataDir_).absolutePath() + u'/');
    EXPECT_LT(t.elapsed(), 2000);

    // A space every 100 ms does not reset the deadline.
    QTcpSocket trickle;
    trickle.connectToHost(QHostAddress::LocalHost, server_->port());
    ASSERT_TRUE(trickle.waitForConnected(kClientWaitMs));
    t.restart();
    // Each pass writes a space and waits up to 200 ms in all, stopping as soon as the server has
    // closed the connection.
    while (trickle.state() == QAbstractSocket::ConnectedState && t.elapsed() < 5000) {
        trickle.write(" ");
        trickle.waitForBytesWritten(100);
        trickle.waitForDisconnected(100);
    }
    EXPECT_EQ(trickle.state(), QAbstractSocket::UnconnectedState);
    EXPECT_LT(t.elapsed(), 3000);
    for (auto& s : idle) {
        if (s->state() == QAbstractSocket::ConnectedState)
            s->waitForDisconnected(2000);
        EXPECT_EQ(s->state(), QAbstractSocket::UnconnectedState);
    }
}

TEST_F(CompanionTest, RefusedConnectionIsAnError) {
    // closedPort gives a port with no listener, so the connection is refused at once. The message
    // names host and port, and downloads fail with CompanionError too.
    const quint16 port = closedPort();
    CompanionClient nobody(QStringLiteral("127.0.0.1"), port, {kClientWaitMs, kClientWaitMs});
    const QString text = errorText([&] { nobody.dataDir(); });
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("无法连接到服务器127.0.0.1上的辅助程序（端口%1）。请确认服务器127.0.0.1上的"
                       "辅助程序vxcompanion（端口%1）已启动。")
            .arg(port)))
        << text.toStdString();
    EXPECT_THROW(nobody.downloadBackup(QStringLiteral("abc")), CompanionError);
}

// The database server does not answer: the message names it, the host and the port, in Chinese
// first, with the engine's words only as the detail under it.
TEST(DatabaseServer, AClosedPortIsNamedWithHostAndPort) {
    const quint16 port = closedPort();
    vx::db::Attachment att;
    try {
        // The connection must fail with ConnectError, whose text starts with the Chinese
        // explanation and includes the port.
        vx::ConnectRemoteList(att, QStringLiteral("127.0.0.1"), QString::number(port),
                              QStringLiteral("/nowhere/"), QStringLiteral("SYSDBA"), QStringLiteral("x"));
        ADD_FAILURE() << "connected";
    } catch (const vx::ConnectError& e) {
        EXPECT_TRUE(
            e.text().startsWith(QStringLiteral("连接到远程服务器失败。无法连接服务器127.0.0.1上的数据库服务"
                                               "（端口%1）。请确认")
                                    .arg(port)))
            << e.text().toStdString();
    }
}

struct FaultyServerCase {
    const char* name;
    ScriptedPeer::Script script;
    const char16_t* expectedText; // part of the error text
    // expectEnd cases check that the client, faced with a bad answer on a connection that is still
    // open, sends exactly one END line and nothing more.
    bool expectEnd;               // the connection was still open, so the client said "END"
};

// Each scripted server misbehaves in one way. The download must fail with a recognisable text and
// leave the temporary folder empty, so neither the target nor any partial file remains.
TEST(CompanionFaultyServer, DownloadFailsCleanlyAndLeavesNoFile) {
    // Written by the peer's thread, read after join().
    QList<QByteArray> seen;
    // The scripts call this from the peer's thread; seen is read only after join(), which orders
    // the access.
    auto record = [&](QList<QByteArray> lines) { seen = std::move(lines); };
    const FaultyServerCase cases[] = {
        {"closes in the middle of a chunk",
         [&](ScriptedPeer::Io& io) {
             // Promises 100000 bytes but sends 16000 of the first chunk and closes, so the client
             // sees the connection drop mid-chunk.
             io.readLine();
             io.write("100000\r\n");
             io.readLine();
             io.write(QByteArray(16000, 'x'));
             io.close();
         },
         u"断开了连接", false},
        {"size line is not a number",
         [&](ScriptedPeer::Io& io) {
             io.readLine();
             io.write("disk full\r\n");
             record(io.linesUntilGone());
         },
         u"disk full", true},
        {"chunk larger than asked",
         [&](ScriptedPeer::Io& io) {
             io.readLine();
             // Announces 10 bytes but sends 20 when asked for the first chunk.
             io.write("10\r\n");
             io.readLine();
             // A sound start of a backup, so only the surplus is wrong.
             io.write(vx::MakeBackupBytes(randomBytes(1000)).left(20));
             record(io.linesUntilGone());
         },
         u"多于请求", true},
        {"backup bytes are not a backup",
         [&](ScriptedPeer::Io& io) {
             io.readLine();
             io.write("10\r\n");
             io.readLine();
             // The size is right, but the bytes fail the backup check.
             io.write(QByteArray(10, 'x'));
             record(io.linesUntilGone());
         },
         u"已损坏", true},
    };
    QTemporaryDir tmp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        record({});
        const QString target = tmp.filePath(QStringLiteral("out.fbz"));
        ScriptedPeer peer(c.script);
        CompanionClient client(QStringLiteral("127.0.0.1"), peer.port, {kClientWaitMs, kClientWaitMs});

        const QString text = errorText([&] { client.downloadBackupToFile(QStringLiteral("abc"), target); });
        peer.join();

        EXPECT_TRUE(text.contains(QString::fromUtf16(c.expectedText))) << text.toStdString();
        EXPECT_TRUE(
            QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        if (c.expectEnd) {
            EXPECT_EQ(seen, QList<QByteArray>{"END"});
        }
    }
}

// Three silent servers must each end in the same time-out message rather than a hang. The short
// time-outs make this quick, while the peer keeps the connection open.
TEST(CompanionFaultyServer, ASilentServerEndsInATimeOutNotAHang) {
    // Names the companion and its port, not the database server, and what to do.
    const auto hung = [](quint16 port) {
        return QStringLiteral(
                   "等待服务器127.0.0.1上的辅助程序（端口%1）应答超时。请确认服务器127.0.0.1上的辅助程序"
                   "vxcompanion（端口%1）正常运行，必要时在服务器上重新启动它。")
            .arg(port);
    };
    // Short time-outs so the test runs in a moment; the peer keeps the connection open.
    const CompanionClient::Timeouts quick{2000, 300};
    {
        // The peer reads everything and never answers.
        SCOPED_TRACE("no answer at all");
        ScriptedPeer peer([](ScriptedPeer::Io& io) { io.linesUntilGone(); });
        CompanionClient client(QStringLiteral("127.0.0.1"), peer.port, quick);
        EXPECT_EQ(errorText([&] { client.dataDir(); }), hung(peer.port));
    }
    {
        SCOPED_TRACE("stops in the middle of a download");
        const QByteArray backup = vx::MakeBackupBytes(randomBytes(200000));
        // The backup must exceed two chunks, so the stall falls in the middle of the second one.
        ASSERT_GT(backup.size(), 2 * CompanionClient::kChunkSize);
        QList<QByteArray> seen;
        ScriptedPeer peer([&](ScriptedPeer::Io& io) {
            io.readLine();
            io.write(QByteArray::number(backup.size()) + "\r\n");
            io.readLine();
            io.write(backup.left(CompanionClient::kChunkSize));
            io.readLine();
            // Half a chunk, then nothing more: a dead server behind an open connection.
            io.write(backup.mid(CompanionClient::kChunkSize, CompanionClient::kChunkSize / 2));
            seen = io.linesUntilGone();
        });
        QTemporaryDir tmp;
        const QString target = tmp.filePath(QStringLiteral("out.fbz"));
        CompanionClient client(QStringLiteral("127.0.0.1"), peer.port, quick);
        QElapsedTimer clock;
        clock.start();
        const QString text = errorText([&] { client.downloadBackupToFile(QStringLiteral("abc"), target); });
        // Must end well under 5 s. The client must still send END, and no target file may remain.
        EXPECT_LT(clock.elapsed(), 5000);
        peer.join();
        EXPECT_EQ(text, hung(peer.port));
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_EQ(seen, QList<QByteArray>{"END"});
    }
    {
        SCOPED_TRACE("trickles a byte at a time");
        ScriptedPeer peer([](ScriptedPeer::Io& io) {
            io.readLine();
            // Sends "1" every 100 ms for up to 2 s while connected; these bytes must not keep the
            // client's wait alive.
            for (int i = 0; i < 20 && io.socket.state() == QAbstractSocket::ConnectedState; ++i) {
                io.write("1");
                QThread::msleep(100);
            }
        });
        CompanionClient client(QStringLiteral("127.0.0.1"), peer.port, quick);
        EXPECT_EQ(errorText([&] { client.dataDir(); }), hung(peer.port));
    }
}

} // namespace

namespace {

using vx::test::TestCertificate;

// A TLS peer that completes its side of the handshake and records every byte the client then
// sends, until the client goes.
class RecordingTlsPeer {
public:
    // The thread listens on a free port and publishes it. It wraps the first accepted descriptor
    // in a server-side QSslSocket, then records whether the handshake succeeded and every byte
    // received until the client goes. cert is captured by reference, so it must outlive the peer.
    explicit RecordingTlsPeer(const TestCertificate& cert) {
        auto portFuture = port_.get_future();
        thread_ = std::thread([this, &cert] {
            // Takes the connection's descriptor as it comes, to wrap it in a TLS socket here.
            struct Listener : QTcpServer {
                qintptr descriptor = -1;
                // Overriding incomingConnection keeps QTcpServer from making a socket of its own,
                // so the raw descriptor is left for QSslSocket.
                void incomingConnection(qintptr d) override { descriptor = d; }
            } server;
            server.listen(QHostAddress::LocalHost, 0);
            port_.set_value(server.serverPort());
            if (!server.waitForNewConnection(kClientWaitMs) || server.descriptor < 0)
                return;
            QSslSocket socket;
            socket.setSocketDescriptor(server.descriptor);
            socket.setLocalCertificate(cert.certificate());
            socket.setPrivateKey(cert.keyFile(), QSsl::Ec);
            socket.startServerEncryption();
            handshake = socket.waitForEncrypted(kClientWaitMs);
            while (socket.state() == QAbstractSocket::ConnectedState &&
                   socket.waitForReadyRead(kClientWaitMs))
                received += socket.readAll();
            // One last readAll picks up bytes that arrived along with the disconnect.
            received += socket.readAll();
        });
        port = portFuture.get();
    }
    ~RecordingTlsPeer() { join(); }
    void join() {
        if (thread_.joinable())
            thread_.join();
    }

    quint16 port = 0;
    // Read after join().
    bool handshake = false;
    QByteArray received;

private:
    std::promise<quint16> port_;
    std::thread thread_;
};

class CompanionTlsTest : public CompanionTest {
protected:
    void SetUp() override {
        // The certificate comes from openssl, so its absence fails the test before any server
        // starts. The base SetUp's plain server is then replaced by one loaded with this
        // certificate and key.
        ASSERT_TRUE(cert_.ok()) << "openssl could not make a test certificate";
        CompanionTest::SetUp();
        server_.reset();
        CompanionServer::Options options;
        options.dataDir = dataDir_;
        options.password = kPassword;
        QString error;
        ASSERT_TRUE(CompanionServer::LoadTls(cert_.certFile(), cert_.keyFile(), options, error))
            << error.toStdString();
        server_ = std::make_unique<ServerThread>(options);
        ASSERT_NE(server_->port(), 0);
    }
    CompanionClient tlsClient(const QString& pin, quint16 port = 0) const {
        // Port 0 means the fixture's server. setTls takes enabled, a pin, extra authorities and a
        // confirmation hook, as the calls in these tests pass them.
        CompanionClient c(QStringLiteral("127.0.0.1"), port ? port : server_->port(),
                          {kClientWaitMs, kClientWaitMs});
        c.setPassword(kPassword);
        c.setTls({true, pin, {}, {}});
        return c;
    }

    TestCertificate cert_;
};

TEST_F(CompanionTlsTest, APinnedCertificateCarriesEveryRequest) {
    const QByteArray raw = addAccountSet(QStringLiteral("abc"), 300001);
    // Colons and case of the pin do not matter.
    for (const QString& pin : {cert_.pin(), cert_.pin().remove(u':').toLower()}) {
        // Both the colon form and the bare lowercase form of the pin must reach the data folder,
        // download and back up.
        SCOPED_TRACE(pin.toStdString());
        CompanionClient c = tlsClient(pin);
        EXPECT_EQ(c.dataDir(), QDir(dataDir_).absolutePath() + u'/');
        const QString target = tmp_.filePath(QStringLiteral("DBK_abc.fbz"));
        c.downloadBackupToFile(QStringLiteral("abc"), target);
        EXPECT_EQ(vx::ReadBackupBytes(readAll(target)), raw);
        QFile::remove(target);
    }
    EXPECT_TRUE(tlsClient(cert_.pin())
                    .serverBackup(QStringLiteral("abc"))
                    .startsWith(QStringLiteral("服务器备份成功")));
    EXPECT_EQ(backups().size(), 1);

    // Trusted through an authority instead of a pin: the host name is checked as well.
    CompanionClient byAuthority = tlsClient(QString());
    // Trusting the certificate as an authority works for 127.0.0.1. The same trust fails for
    // localhost, so the host name is checked on this path.
    byAuthority.setTls({true, QString(), {cert_.certificate()}, {}});
    EXPECT_EQ(vx::ReadBackupBytes(byAuthority.downloadBackup(QStringLiteral("abc"))), raw);
    CompanionClient wrongName(QStringLiteral("localhost"), server_->port(), {kClientWaitMs, kClientWaitMs});
    wrongName.setTls({true, QString(), {cert_.certificate()}, {}});
    EXPECT_TRUE(errorText([&] {
                    wrongName.dataDir();
                }).startsWith(QStringLiteral("服务器localhost的证书未通过验证")));
}

TEST_F(CompanionTlsTest, ACertificateThatDoesNotVerifyIsRefusedBeforeAnythingIsSent) {
    const QString otherPin = QString(64, u'A');
    struct Case {
        const char* name;
        QString pin;
        const char16_t* expected; // start of the error
    };
    const Case cases[] = {
        {"wrong pin", otherPin, u"服务器127.0.0.1的证书与设置的指纹不符，已拒绝连接。"},
        {"self-signed, no pin", QString(), u"服务器127.0.0.1的证书未通过验证，已拒绝连接："},
        {"pin that is no fingerprint", QStringLiteral("12:34"), u"辅助程序证书指纹的设置无效"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For each refusal the recording peer must have received no bytes after the handshake.
        RecordingTlsPeer peer(cert_);
        CompanionClient client = tlsClient(c.pin, peer.port);
        const QString text = errorText([&] { client.downloadBackup(QStringLiteral("abc")); });
        EXPECT_TRUE(text.startsWith(QString::fromUtf16(c.expected))) << text.toStdString();
        // A pin that does not parse fails before any connection, so the else branch makes a
        // throw-away connection to end the peer's wait.
        if (!vx::ParseCertificatePin(c.pin).isEmpty() || c.pin.isEmpty()) {
            peer.join();
            EXPECT_EQ(peer.received, QByteArray());
        } else {
            // Refused before connecting at all: let the peer's wait end.
            QTcpSocket nudge;
            nudge.connectToHost(QHostAddress::LocalHost, peer.port);
            nudge.waitForConnected(kClientWaitMs);
            nudge.abort();
            peer.join();
        }
    }
    // The real server saw no request from the refused clients either.
    {
        // The same refusal against the real server.
        CompanionClient wrong = tlsClient(otherPin);
        EXPECT_THROW(wrong.serverBackup(QStringLiteral("abc")), CompanionError);
    }
    // The refused serverBackup must leave no line containing "bakabc" in the server log.
    EXPECT_TRUE(server_->log().filter(QStringLiteral("bakabc")).isEmpty())
        << server_->log().join(u'\n').toStdString();
}

TEST_F(CompanionTlsTest, PlainAndEncryptedSidesThatDoNotMatchFailCleanly) {
    addAccountSet(QStringLiteral("abc"), 1000);
    const QString target = tmp_.filePath(QStringLiteral("out.fbz"));
    // A plain client against the TLS server: an error, not a hang, and no backup.
    const QString text = errorText([&] { client().downloadBackupToFile(QStringLiteral("abc"), target); });
    // A plain client against the TLS server must fail with an error naming the host instead of
    // hanging, and no backup may appear.
    EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1"))) << text.toStdString();
    // The administrator reads why in the server's log.
    // The client may have tried more than once: the count is taken once it stops growing.
    const auto failures = [&] {
        return server_->log().filter(QStringLiteral("TLS handshake failed")).size();
    };
    QElapsedTimer logged, still;
    logged.start();
    still.start();
    qsizetype refused = failures();
    // Waits up to 10 s for at least one failure, then until the count has held still for 500 ms,
    // since the client may retry.
    while (logged.elapsed() < 10000 && (refused == 0 || still.elapsed() < 500)) {
        QThread::msleep(20);
        if (const qsizetype now = failures(); now != refused) {
            refused = now;
            still.restart();
        }
    }
    EXPECT_GE(refused, 1) << server_->log().join(u'\n').toStdString();
    // The server carries on for clients that speak TLS, and logs no failure for them.
    EXPECT_FALSE(tlsClient(cert_.pin()).dataDir().isEmpty());
    // A TLS client is then served without adding a failure. Afterwards a TLS client against a
    // plain server gets the encrypted-connection error.
    EXPECT_EQ(server_->log().filter(QStringLiteral("TLS handshake failed")).size(), refused);

    // A TLS client against a plain server.
    startServer(false);
    const QString plain = errorText([&] { tlsClient(cert_.pin()).dataDir(); });
    EXPECT_TRUE(plain.startsWith(QStringLiteral("与服务器127.0.0.1建立加密连接"))) << plain.toStdString();
}

// A certificate that neither a pin nor the store vouches for is put to the confirmation, and only a
// yes lets the request through and pins the certificate.
TEST_F(CompanionTlsTest, AnUnvouchedCertificateIsTrustedOnlyWhenTheUserSaysSo) {
    // Without a pin the certificate must be confirmed. With no hook or a declining hook, the
    // request is refused with the fingerprint in the text, nothing is sent, and no pin is saved.
    // Accepting once lets the request through, and later clients built from the saved settings are
    // not asked again.
    addAccountSet(QStringLiteral("abc"), 1000);
    const QString ini = tmp_.filePath(QStringLiteral("SysSet.ini"));
    vx::ServerSettings set;
    set.CompanionPort = server_->port();
    set.CompanionTimeoutMs = kClientWaitMs;
    set.CompanionTls = 1;
    enum class Hook { None, Declines };
    struct Case {
        const char* name;
        Hook hook;
    };
    for (const Case& c : {Case{"no hook", Hook::None}, Case{"declined", Hook::Declines}}) {
        SCOPED_TRACE(c.name);
        RecordingTlsPeer peer(cert_);
        set.CompanionPort = peer.port;
        int asked = 0;
        vx::CertificateConfirmation confirm;
        if (c.hook == Hook::Declines)
            confirm = [&](const vx::CertificateToConfirm&) { return ++asked, false; };
        vx::SettingsStore store(ini);
        CompanionClient client = vx::CompanionClientFor(set, QStringLiteral("127.0.0.1"), 0, {}, confirm);
        client.setPassword(kPassword);
        QString text;
        {
            // The saver lives only for this request, and the checks below read the INI after it
            // has gone.
            const vx::AcceptedPinSaver save(client, store);
            text = errorText([&] { client.serverBackup(QStringLiteral("abc")); });
        }
        // Refused with the store's reasons and the fingerprint an administrator can compare.
        EXPECT_TRUE(text.startsWith(QStringLiteral("服务器127.0.0.1的证书未通过验证，已拒绝连接：")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(cert_.pin())) << text.toStdString();
        EXPECT_EQ(asked, c.hook == Hook::Declines ? 1 : 0);
        peer.join();
        EXPECT_EQ(peer.received, QByteArray());
        EXPECT_TRUE(client.acceptedPin().isEmpty());
        EXPECT_TRUE(vx::SettingsStore(ini).server().CompanionPin.isEmpty());
    }

    // Points the settings back at the real server for the accepting client.
    set.CompanionPort = server_->port();
    QList<vx::CertificateToConfirm> asked;
    auto accept = [&](const vx::CertificateToConfirm& cert) {
        asked << cert;
        return true;
    };
    {
        vx::SettingsStore store(ini);
        CompanionClient client = vx::CompanionClientFor(set, QStringLiteral("127.0.0.1"), 0, {}, accept);
        client.setPassword(kPassword);
        const vx::AcceptedPinSaver save(client, store);
        EXPECT_TRUE(client.serverBackup(QStringLiteral("abc")).startsWith(QStringLiteral("服务器备份成功")));
        // The client's next requests ride on the pin: no second question.
        EXPECT_FALSE(client.dataDir().isEmpty());
        EXPECT_EQ(client.acceptedPin(), cert_.pin());
    }
    ASSERT_EQ(asked.size(), 1);
    const vx::CertificateToConfirm& cert = asked.first();
    EXPECT_EQ(cert.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(cert.port, server_->port());
    EXPECT_EQ(cert.fingerprint, cert_.pin());
    EXPECT_TRUE(cert.subject.contains(QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(cert.reasons.isEmpty());
    // The fresh test certificate must already be valid and not yet expired.
    EXPECT_LT(cert.effective, QDateTime::currentDateTimeUtc());
    EXPECT_GT(cert.expiry, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(backups().size(), 1);

    // Saved as the pin, a fresh client from the settings goes through without asking.
    const vx::ServerSettings saved = vx::SettingsStore(ini).server();
    // The saved pin is the certificate's fingerprint, and a client built from it succeeds while
    // the asked list stays at one.
    EXPECT_EQ(saved.CompanionPin, cert_.pin());
    set.CompanionPin = saved.CompanionPin;
    EXPECT_FALSE(vx::CompanionClientFor(set, QStringLiteral("127.0.0.1"), 0, {}, accept).dataDir().isEmpty());
    EXPECT_EQ(asked.size(), 1);
}

// A pinned certificate that changed is refused outright, however willing the confirmation.
TEST_F(CompanionTlsTest, AChangedCertificateIsRefusedWithoutAsking) {
    TestCertificate other;
    ASSERT_TRUE(other.ok());
    RecordingTlsPeer peer(other);
    int asked = 0;
    CompanionClient client = tlsClient(cert_.pin(), peer.port);
    // The hook would accept, but a pin mismatch must never reach it. The error shows the
    // certificate the server now presents and mentions clearing the pin.
    client.setTls({true, cert_.pin(), {}, [&](const vx::CertificateToConfirm&) { return ++asked, true; }});
    const QString text = errorText([&] { client.dataDir(); });
    EXPECT_TRUE(text.startsWith(QStringLiteral("服务器127.0.0.1的证书与设置的指纹不符，已拒绝连接。")))
        << text.toStdString();
    // Says which certificate the server shows now and how to accept it.
    EXPECT_TRUE(text.contains(other.pin())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("清除"))) << text.toStdString();
    EXPECT_EQ(asked, 0);
    peer.join();
    EXPECT_EQ(peer.received, QByteArray());
    EXPECT_TRUE(client.acceptedPin().isEmpty());
}

TEST(CompanionSettings, TlsUnlessTheSettingsSwitchItOff) {
    // CompanionTls values -1, meaning absent, and 1 turn TLS on; only 0 turns it off.
    const std::pair<int, bool> cases[] = {{-1, true}, {1, true}, {0, false}}; // CompanionTls: -1 absent
    for (const auto& [setting, tls] : cases) {
        SCOPED_TRACE(setting);
        vx::ServerSettings set;
        set.CompanionTls = setting;
        EXPECT_EQ(vx::CompanionClientFor(set, QStringLiteral("h")).tls().enabled, tls);
    }
    // The settings' pin wins over the cloud key's.
    vx::ServerSettings set;
    // The fourth argument supplies a pin when the settings have none; a pin in the settings
    // overrides it.
    EXPECT_EQ(vx::CompanionClientFor(set, QStringLiteral("h"), 0, QStringLiteral("K")).tls().pin,
              QStringLiteral("K"));
    set.CompanionPin = QStringLiteral("S");
    EXPECT_EQ(vx::CompanionClientFor(set, QStringLiteral("h"), 0, QStringLiteral("K")).tls().pin,
              QStringLiteral("S"));
}

} // namespace
