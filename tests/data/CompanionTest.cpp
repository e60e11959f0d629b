#include "CompanionServer.h"
#include "data/BackupFile.h"
#include "data/CompanionClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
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
    explicit ServerThread(CompanionServer::Options options) {
        options.bindAddress = QHostAddress(QHostAddress::LocalHost);
        options.port = 0;
        server_ = new CompanionServer(options);
        server_->moveToThread(&thread_);
        thread_.start();
        bool listening = false;
        QMetaObject::invokeMethod(
            server_, [s = server_] { return s->listen(); }, Qt::BlockingQueuedConnection, &listening);
        if (listening)
            port_ = server_->serverPort();
    }
    ~ServerThread() {
        QMetaObject::invokeMethod(
            server_, [s = server_] { delete s; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    quint16 port() const { return port_; }

private:
    QThread thread_;
    CompanionServer* server_ = nullptr;
    quint16 port_ = 0;
};

// A hand-driven peer on 127.0.0.1 that plays a faulty server: it accepts one
// connection and runs `script` on it with blocking socket calls.
class ScriptedPeer {
public:
    class Io {
    public:
        explicit Io(QTcpSocket& s) : socket(s) {}
        // Empty once the client has gone.
        QByteArray readLine() {
            while (!socket.canReadLine())
                if (!socket.waitForReadyRead(kClientWaitMs))
                    return {};
            return socket.readLine().trimmed();
        }
        void write(const QByteArray& bytes) {
            socket.write(bytes);
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kClientWaitMs)) {
            }
        }
        // Every line the client still sends until it disconnects.
        QList<QByteArray> linesUntilGone() {
            QList<QByteArray> lines;
            for (QByteArray line = readLine(); !line.isEmpty(); line = readLine())
                lines << line;
            return lines;
        }
        void close() { socket.disconnectFromHost(); }

        QTcpSocket& socket;
    };
    using Script = std::function<void(Io&)>;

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
            socket->abort();
        });
        port = portFuture.get();
    }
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
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "vx_tests_data";
            static char* argv[] = {name, nullptr};
            app_ = new QCoreApplication(argc, argv);
        }
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        ASSERT_TRUE(QDir(tmp_.path()).mkpath(QStringLiteral("Data")));
        dataDir_ = tmp_.filePath(QStringLiteral("Data"));
        backupDir_ = tmp_.filePath(QStringLiteral("Backup"));
        CompanionServer::Options options;
        options.dataDir = dataDir_;
        server_ = std::make_unique<ServerThread>(options);
        ASSERT_NE(server_->port(), 0);
    }

    CompanionClient client() const {
        return CompanionClient(QStringLiteral("127.0.0.1"), server_->port(), kClientWaitMs);
    }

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
    EXPECT_EQ(dir, QDir(dataDir_).absolutePath() + u'/');
    // File names are appended to it directly.
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("../Data")));
}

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

TEST_F(CompanionTest, ServerBackupOfMissingAccountSetReportsFailure) {
    const QString answer = client().serverBackup(QStringLiteral("nosuch"));
    EXPECT_TRUE(answer.startsWith(QStringLiteral("服务器备份失败"))) << answer.toStdString();
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(CompanionTest, DownloadDeliversTheBackupInChunks) {
    const QByteArray raw = addAccountSet(QStringLiteral("big"), 300001);
    const QByteArray expected = vx::MakeBackupBytes(raw);
    ASSERT_NE(expected.size() % CompanionClient::kChunkSize, 0);

    std::vector<std::pair<qint64, qint64>> calls;
    const QByteArray got = client().downloadBackup(QStringLiteral("big"), [&](qint64 done, qint64 total) {
        calls.emplace_back(done, total);
        return true;
    });

    EXPECT_EQ(got, expected);
    EXPECT_EQ(vx::ReadBackupBytes(got), raw);
    const qint64 n = expected.size();
    ASSERT_EQ(calls.size(), size_t((n + CompanionClient::kChunkSize - 1) / CompanionClient::kChunkSize + 1));
    EXPECT_EQ(calls.front(), std::make_pair(qint64(0), n));
    EXPECT_EQ(calls.back(), std::make_pair(n, n));
}

TEST_F(CompanionTest, DownloadToFileKeepsTheCompressedBackup) {
    const QByteArray raw = addAccountSet(QStringLiteral("big"), 300001);
    const QString target = tmp_.filePath(QStringLiteral("DBK_big.fbz"));

    client().downloadBackupToFile(QStringLiteral("big"), target);

    EXPECT_EQ(readAll(target), vx::MakeBackupBytes(raw));
    vx::RestoreBackupFile(target, tmp_.filePath(QStringLiteral("restored.FDB")));
    EXPECT_EQ(readAll(tmp_.filePath(QStringLiteral("restored.FDB"))), raw);
}

TEST_F(CompanionTest, CancelledDownloadLeavesNoFileAndServerCarriesOn) {
    addAccountSet(QStringLiteral("big"), 300001);
    const QString target = tmp_.filePath(QStringLiteral("out.fbz"));

    EXPECT_THROW(client().downloadBackupToFile(QStringLiteral("big"), target,
                                               [](qint64 done, qint64) { return done == 0; }),
                 vx::CompanionCancelled);

    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(client().dataDir().isEmpty());
}

TEST_F(CompanionTest, UnknownAccountSetCannotBeDownloaded) {
    const QString target = tmp_.filePath(QStringLiteral("out.fbz"));
    EXPECT_EQ(errorText([&] { client().downloadBackupToFile(QStringLiteral("nosuch"), target); }),
              QStringLiteral("服务器上没有该账套文件。"));
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(CompanionTest, NamesReachingOutsideTheDataFolderAreRefused) {
    // Real files a careless server would find by these names.
    writeAll(tmp_.filePath(QStringLiteral("outside.FDB")), "secret");
    ASSERT_TRUE(QDir(dataDir_).mkpath(QStringLiteral("sub")));
    writeAll(dataDir_ + QStringLiteral("/sub/abc.FDB"), "nested");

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
    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, server_->port());
    ASSERT_TRUE(first.waitForConnected(kClientWaitMs));
    first.write("DBKbig\r\n");
    while (!first.canReadLine())
        ASSERT_TRUE(first.waitForReadyRead(kClientWaitMs));
    const qint64 size = first.readLine().trimmed().toLongLong();
    ASSERT_EQ(size, vx::MakeBackupBytes(raw).size());

    EXPECT_EQ(client().dataDir(), QDir(dataDir_).absolutePath() + u'/');

    first.write("0\r\n");
    while (first.bytesAvailable() < CompanionClient::kChunkSize)
        ASSERT_TRUE(first.waitForReadyRead(kClientWaitMs));
    EXPECT_EQ(first.read(CompanionClient::kChunkSize),
              vx::MakeBackupBytes(raw).left(CompanionClient::kChunkSize));
    first.write("END\r\n");
    first.waitForBytesWritten(kClientWaitMs);
}

TEST_F(CompanionTest, RefusedConnectionIsAnError) {
    CompanionClient nobody(QStringLiteral("127.0.0.1"), closedPort(), kClientWaitMs);
    EXPECT_TRUE(errorText([&] { nobody.dataDir(); }).startsWith(QStringLiteral("无法连接")));
    EXPECT_THROW(nobody.downloadBackup(QStringLiteral("abc")), CompanionError);
}

struct FaultyServerCase {
    const char* name;
    ScriptedPeer::Script script;
    const char16_t* expectedText; // part of the error text
    bool expectEnd;               // the connection was still open, so the client said "END"
};

TEST(CompanionFaultyServer, DownloadFailsCleanlyAndLeavesNoFile) {
    // Written by the peer's thread, read after join().
    QList<QByteArray> seen;
    auto record = [&](QList<QByteArray> lines) { seen = std::move(lines); };
    const FaultyServerCase cases[] = {
        {"closes in the middle of a chunk",
         [&](ScriptedPeer::Io& io) {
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
        CompanionClient client(QStringLiteral("127.0.0.1"), peer.port, kClientWaitMs);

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

TEST(CompanionFaultyServer, OptionalTimeoutEndsAWaitForASilentServer) {
    ScriptedPeer peer([](ScriptedPeer::Io& io) { io.linesUntilGone(); });
    CompanionClient client(QStringLiteral("127.0.0.1"), peer.port, 200);
    EXPECT_TRUE(errorText([&] { client.dataDir(); }).contains(QStringLiteral("超时")));
}

} // namespace
