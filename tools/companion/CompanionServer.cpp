/*
 * Serves the companion line protocol over plain TCP or TLS, one request per connection. Each
 * connection becomes a Session, kept in sessions_ by id. It may first run the AUTH/PROOF
 * challenge, then sends one request: "dir" returns the data folder, "bak<name>" writes a backup
 * file on the server, and "DBK<name>" builds backup bytes and answers offset lines with chunks
 * until "END". Backups run on the workers_ pool, and their results are posted back to this
 * object's thread, where the session is looked up again by id. If the peer has gone by then, the
 * result is dropped. finish() logs once, closes the socket and marks the session Done. The
 * disconnected handler removes the session and deletes it later.
 */
#include "CompanionServer.h"

#include "data/BackupFile.h"
#include "data/CompanionProof.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>

namespace vx {
namespace {

// Qt's TLS server drops a connection whose first bytes are no TLS hello (a plain client's
// request) before any handshake starts, so none of the handshake's signals say so; this one
// logs such a drop, once, with the peer.
class PlainAwareSslServer : public QSslServer {
public:
    PlainAwareSslServer(std::function<void(const QString&)> log, QObject* parent)
        : QSslServer(parent), m_log(std::move(log)) {}

protected:
    // The base class creates the socket as a direct child, and the last such child is taken as the
    // new one. The started flag is shared by both handlers. The handshake connection uses the
    // socket as its context, so it ends when the socket dies, and the destroyed handler then logs
    // only if no handshake ever began for this socket.
    void incomingConnection(qintptr handle) override {
        QSslServer::incomingConnection(handle);
        const QList<QSslSocket*> sockets = findChildren<QSslSocket*>(Qt::FindDirectChildrenOnly);
        if (sockets.isEmpty() || !m_log)
            return;
        QSslSocket* socket = sockets.last();
        const QString peer = socket->peerAddress().toString() + u':' + QString::number(socket->peerPort());
        auto started = std::make_shared<bool>(false);
        connect(this, &QSslServer::startedEncryptionHandshake, socket, [socket, started](QSslSocket* s) {
            if (s == socket)
                *started = true;
        });
        connect(socket, &QObject::destroyed, this, [this, peer, started] {
            if (!*started)
                m_log(peer + QStringLiteral(" - TLS handshake failed: no TLS from the client"));
        });
    }

private:
    std::function<void(const QString&)> m_log;
};

// Requests are a few words; a longer line without an end is not a client of ours.
constexpr qint64 kMaxLineBytes = 4096;

namespace proof = companion_proof;

// A request line as it may be written to the log: short and without control characters.
QString printable(const QString& line) {
    // For example, a 300-byte line with a tab keeps its first 120 characters, with the tab shown
    // as '?', so one log line stays one line.
    QString out = line.left(120);
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'?';
    return out;
}

QString refusal(const QString& reason) {
    return QString::fromUtf16(proof::kRefusedPrefix) + reason;
}

QString withSlash(QString dir) {
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

} // namespace

class CompanionServer::Session : public QObject {
public:
    enum class State {
        Request, // waiting for the one request line
        Working, // a backup is being made on a worker thread
        Serving, // a download: answering offset lines until "END"
        Done,    // closing
    };

    Session(quint64 id, QTcpSocket* socket, QObject* parent)
        : QObject(parent), id(id), socket(socket),
          peer(socket->peerAddress().toString() + u':' + QString::number(socket->peerPort())) {
        // Parenting the socket to the session means deleting the session also deletes the socket.
        // The single-shot idle timer serves first as the request deadline and later as the idle
        // deadline.
        socket->setParent(this);
        idle.setSingleShot(true);
    }

    void writeLine(const QString& text) { socket->write(text.toUtf8() + "\r\n"); }

    const quint64 id;
    QTcpSocket* const socket;
    const QString peer;
    State state = State::Request;
    QByteArray backup;
    qint64 sent = 0;
    QString request;  // the request line, for the log
    QByteArray nonce; // issued by "AUTH", good for one request
    QByteArray proof; // given by "PROOF"
    bool logged = false;
    QTimer idle{this};
};

CompanionServer::CompanionServer(Options options, QObject* parent)
    : QObject(parent), dataDir_(withSlash(QDir(options.dataDir).absolutePath())),
      backupDir_(options.backupDir.isEmpty() ? QDir::cleanPath(dataDir_ + QStringLiteral("../Backup"))
                                             : QDir(options.backupDir).absolutePath()),
      bindAddress_(options.bindAddress), port_(options.port), open_(options.open),
      maxSessions_(std::max(options.maxSessions, 1)), requestTimeoutMs_(options.requestTimeoutMs),
      idleTimeoutMs_(options.idleTimeoutMs), log_(std::move(options.log)), tls_(!options.privateKey.isNull()),
      engine_(options.engine) {
    // The engine password falls back to the server password, trimmed, when the engine options
    // bring none.
    if (engine_.password.isEmpty())
        engine_.password = options.password.trimmed();
    // TLS is on whenever a private key was given, for example by LoadTls().
    if (tls_) {
        auto* ssl = new PlainAwareSslServer(log_, this);
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificateChain(options.certificateChain);
        conf.setPrivateKey(options.privateKey);
        conf.setPeerVerifyMode(QSslSocket::VerifyNone); // clients prove themselves by the password
        ssl->setSslConfiguration(conf);
        ssl->setHandshakeTimeout(10000);
        // A session begins once the handshake is through; failures are logged with the peer.
        connect(ssl, &QSslServer::pendingConnectionAvailable, this, &CompanionServer::accept);
        // A client that never finishes the handshake (a plain one, say) is dropped without a
        // session; it gets one log line.
        connect(ssl, &QSslServer::startedEncryptionHandshake, this, [this](QSslSocket* socket) {
            const QString peer =
                socket->peerAddress().toString() + u':' + QString::number(socket->peerPort());
            // The property makes this log once per socket, although both the error and the state
            // change can call it. A socket that did get encrypted is not a failure; an
            // UnknownSocketError is reported as a client that sent no TLS.
            auto failed = [this, socket, peer] {
                if (socket->isEncrypted() || socket->property("vxLogged").toBool())
                    return;
                socket->setProperty("vxLogged", true);
                if (log_)
                    log_(peer + QStringLiteral(" - TLS handshake failed: ") +
                         printable(socket->error() == QAbstractSocket::UnknownSocketError
                                       ? QStringLiteral("no TLS from the client")
                                       : socket->errorString()));
            };
            connect(socket, &QSslSocket::errorOccurred, this, failed);
            connect(socket, &QSslSocket::stateChanged, this, [failed](QAbstractSocket::SocketState state) {
                if (state == QAbstractSocket::ClosingState || state == QAbstractSocket::UnconnectedState)
                    failed();
            });
        });
        server_ = ssl;
    } else {
        server_ = new QTcpServer(this);
        connect(server_, &QTcpServer::newConnection, this, &CompanionServer::accept);
    }
    // With open_ set, or without a password, key_ stays empty. In that case mayServeBackup refuses
    // every backup unless open_ is set.
    const QString password = options.password.trimmed();
    if (!open_ && !password.isEmpty()) {
        // One salt per run: the slow derivation happens once here, not per connection.
        salt_ = proof::RandomBytes(proof::kSaltBytes);
        key_ = proof::DeriveKey(password, salt_);
    }
}

CompanionServer::~CompanionServer() {
    // A finished worker only posts to this object, and posted events die with it.
    workers_.waitForDone();
    server_->close();
    // Cutting the socket's connections to this object first means none of the handlers set up in
    // accept() can run while the sessions are deleted.
    for (Session* session : std::as_const(sessions_)) {
        session->socket->disconnect(this);
        delete session;
    }
    sessions_.clear();
}

bool CompanionServer::listen() {
    return server_->listen(bindAddress_, port_);
}

// PEM keys are tried as RSA, then EC, then DSA, and the first one that loads is kept. A key
// protected by a passphrase loads as null here, because none is passed. options is changed only
// when both the chain and the key loaded.
bool CompanionServer::LoadTls(const QString& certFile, const QString& keyFile, Options& options,
                              QString& error) {
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certFile, QSsl::Pem);
    if (chain.isEmpty()) {
        error = QStringLiteral("No PEM certificate in %1").arg(certFile);
        return false;
    }
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read %1: %2").arg(keyFile, file.errorString());
        return false;
    }
    const QByteArray pem = file.readAll();
    QSslKey key;
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        key = QSslKey(pem, algorithm, QSsl::Pem);
        if (!key.isNull())
            break;
    }
    if (key.isNull()) {
        error = QStringLiteral("No unencrypted PEM private key in %1").arg(keyFile);
        return false;
    }
    options.certificateChain = chain;
    options.privateKey = key;
    return true;
}

// Rejects empty names, either slash, any "..", even inside a name such as "a..b", and characters
// below 0x20, before the name is put between dataDir_ and ".FDB".
bool CompanionServer::isSafeName(const QString& name) {
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(QStringLiteral("..")))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; });
}

// Only sessions making or serving a backup count toward maxSessions_; connections still waiting
// for their request are capped separately by kMaxConnections in accept().
int CompanionServer::busySessions() const {
    return int(std::count_if(sessions_.begin(), sessions_.end(), [](const Session* s) {
        return s->state == Session::State::Working || s->state == Session::State::Serving;
    }));
}

void CompanionServer::accept() {
    // Connections still on their request cost little and end by the request deadline; only a
    // flood beyond this is turned away at the door.
    constexpr int kMaxConnections = 512;
    // The loop drains every pending connection. A turned-away socket gets one refusal line and
    // deletes itself once it is disconnected.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        if (sessions_.size() >= kMaxConnections) {
            const QString peer =
                socket->peerAddress().toString() + u':' + QString::number(socket->peerPort());
            if (log_)
                log_(peer + QStringLiteral(" - refused: too many sessions"));
            socket->write(refusal(QStringLiteral("同时连接的客户端太多，请稍后再试。")).toUtf8() + "\r\n");
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
            continue;
        }
        const quint64 id = nextId_++;
        Session* session = new Session(id, socket, this);
        sessions_.insert(id, session);
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { serve(id); });
        // The session may be in the middle of a call when the peer goes, so
        // it is deleted later, from the event loop.
        connect(socket, &QTcpSocket::disconnected, this, [this, id] {
            if (Session* session = sessions_.take(id)) {
                if (session->state != Session::State::Done && !session->request.isEmpty())
                    logRequest(*session, QStringLiteral("peer went away"));
                session->deleteLater();
            }
        });
        connect(&session->idle, &QTimer::timeout, this, [this, id] {
            if (Session* session = sessions_.value(id))
                finish(*session, session->state == Session::State::Request
                                     ? QStringLiteral("request time-out")
                                     : QStringLiteral("idle time-out"));
        });
        // Counted from the connection, not from the last byte: a byte now and then buys nothing.
        if (requestTimeoutMs_ > 0)
            session->idle.start(requestTimeoutMs_);
        // Bytes may already be buffered by the time the connection is handed over, for example
        // right after a TLS handshake, and readyRead would not fire again for them.
        serve(id);
    }
}

void CompanionServer::serve(quint64 id) {
    Session* session = sessions_.value(id);
    if (!session)
        return;
    // One call handles every complete line already buffered. The loop stops as soon as handleLine
    // moves the session to Working or Done, and the pointer stays valid because a gone session is
    // only deleted later.
    while (session->state == Session::State::Request || session->state == Session::State::Serving) {
        QTcpSocket* socket = session->socket;
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kMaxLineBytes)
                finish(*session, QStringLiteral("line too long"));
            return;
        }
        QByteArray line = socket->readLine();
        // A line ending "\r\n" loses two bytes; otherwise only the '\n' that readLine kept is
        // removed.
        line.chop(line.endsWith("\r\n") ? 2 : 1);
        handleLine(*session, QString::fromUtf8(line));
    }
}

void CompanionServer::handleLine(Session& session, const QString& line) {
    // While serving, every line other than "END" is an offset and restarts the idle time-out, so a
    // client that keeps asking is not cut off.
    if (session.state == Session::State::Serving) {
        if (line == QStringLiteral("END")) {
            finish(session, QStringLiteral("sent %1 bytes").arg(session.sent));
        } else {
            if (idleTimeoutMs_ > 0)
                session.idle.start(idleTimeoutMs_);
            sendChunk(session, line);
        }
        return;
    }
    // AUTH is honoured only while no nonce is outstanding. The reply carries the run's salt and a
    // fresh nonce in hex.
    if (!open_ && line == QLatin1String(proof::kAuthRequest) && session.nonce.isEmpty()) {
        session.nonce = proof::RandomBytes(proof::kNonceBytes);
        session.writeLine(QLatin1String(proof::kChallengeTag) + QString::fromLatin1(salt_.toHex()) + u' ' +
                          QString::fromLatin1(session.nonce.toHex()));
        return;
    }
    if (!open_ && line.startsWith(QLatin1String(proof::kProofTag)) && !session.nonce.isEmpty() &&
        session.proof.isEmpty()) {
        // A PROOF whose hex decodes to nothing is stored as "?". mayServeBackup then reports a
        // wrong proof rather than a missing one.
        session.proof = QByteArray::fromHex(line.mid(qsizetype(strlen(proof::kProofTag))).toLatin1());
        if (session.proof.isEmpty())
            session.proof = "?"; // given, but no proof at all
        return;
    }
    // In open mode, AUTH and PROOF lines reach here and are answered as unknown requests. The rest
    // after the three-letter prefix is the account set name: "bakShop1" gives "Shop1".
    session.request = line;
    if (line == QStringLiteral("dir")) {
        session.writeLine(dataDir_);
        finish(session, QStringLiteral("ok"));
    } else if (line.startsWith(QStringLiteral("bak"))) {
        if (mayServeBackup(session, line))
            startBackup(session, line.mid(3));
    } else if (line.startsWith(QStringLiteral("DBK"))) {
        if (mayServeBackup(session, line))
            startDownload(session, line.mid(3));
    } else {
        session.writeLine(QStringLiteral("未知的请求。"));
        finish(session, QStringLiteral("unknown request"));
    }
}

// The capacity check comes first, even in open mode. The proof is checked against the whole
// request line, so it covers the command and the name together.
bool CompanionServer::mayServeBackup(Session& session, const QString& line) {
    QString reason;
    QString logged;
    if (busySessions() >= maxSessions_) {
        reason = QStringLiteral("同时连接的客户端太多，请稍后再试。");
        logged = QStringLiteral("refused: too many sessions");
    } else if (open_) {
        return true;
    } else if (key_.isEmpty()) {
        reason = QStringLiteral("服务器没有设置数据库密码，不提供备份。");
        logged = QStringLiteral("refused: no password configured");
    } else if (session.proof.isEmpty()) {
        reason = QStringLiteral("需要验证数据库密码。");
        logged = QStringLiteral("refused: no proof");
    } else if (!proof::CheckProof(key_, session.nonce, line, session.proof)) {
        reason = QStringLiteral("数据库密码验证失败。");
        logged = QStringLiteral("refused: wrong proof");
    }
    // The nonce is spent either way.
    session.nonce.clear();
    session.proof.clear();
    if (reason.isEmpty())
        return true;
    session.writeLine(refusal(reason));
    finish(session, logged);
    return false;
}

// The time-out is stopped so a long backup is not cut off. The worker captures only the id, never
// the session pointer, because the session may be deleted before the result arrives.
void CompanionServer::startBackup(Session& session, const QString& name) {
    session.state = Session::State::Working;
    session.idle.stop();
    const quint64 id = session.id;
    workers_.start([this, id, name] {
        const QString result = makeBackup(name);
        QMetaObject::invokeMethod(
            this,
            [this, id, result] {
                if (Session* session = sessions_.value(id)) {
                    session->writeLine(result);
                    finish(*session, result);
                }
            },
            Qt::QueuedConnection);
    });
}

// When the name or file is bad, the session serves an empty backup. Any offset then fails in
// sendChunk as a bad offset, and "END" gives "sent 0 bytes".
void CompanionServer::startDownload(Session& session, const QString& name) {
    const QString source = dataDir_ + name + QStringLiteral(".FDB");
    if (!isSafeName(name) || !QFileInfo(source).isFile()) {
        // Size 0: nothing to fetch; the client still ends with "END".
        session.writeLine(QStringLiteral("0"));
        session.state = Session::State::Serving;
        if (idleTimeoutMs_ > 0)
            session.idle.start(idleTimeoutMs_);
        return;
    }
    session.state = Session::State::Working;
    session.idle.stop();
    const quint64 id = session.id;
    workers_.start([this, id, source] {
        QByteArray backup;
        QString failure;
        try {
            withConsistentCopy(source, [&](const QString& copy) { backup = MakeBackupBytesFromFile(copy); });
        } catch (const std::exception& e) {
            failure = QString::fromStdString(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, id, backup, failure] {
                Session* session = sessions_.value(id);
                if (!session)
                    return;
                if (!failure.isEmpty()) {
                    // Not a number: the client shows this line as the reason.
                    session->writeLine(failure);
                    finish(*session, QStringLiteral("failed: ") + failure);
                    return;
                }
                // Offset lines that arrived while the session was Working were left unread.
                // serve() processes them now, because readyRead will not fire again for them.
                session->backup = backup;
                session->writeLine(QString::number(backup.size()));
                session->state = Session::State::Serving;
                if (idleTimeoutMs_ > 0)
                    session->idle.start(idleTimeoutMs_);
                serve(id);
            },
            Qt::QueuedConnection);
    });
}

// For example, with a 1000-byte backup and offset 900, at most 100 bytes are sent, and fewer if
// kChunkSize is smaller. Chunks are raw bytes with no line end, and sent counts every byte
// written, including repeated offsets.
void CompanionServer::sendChunk(Session& session, const QString& offsetLine) {
    bool ok = false;
    const qint64 offset = offsetLine.toLongLong(&ok);
    const qint64 size = session.backup.size();
    if (!ok || offset < 0 || offset >= size) {
        finish(session, QStringLiteral("bad offset after %1 bytes").arg(session.sent));
        return;
    }
    const qint64 n = std::min(kChunkSize, size - offset);
    session.socket->write(session.backup.constData() + offset, n);
    session.sent += n;
}

// Writes "peer request - result", with "-" when no request line was read. It runs at most once per
// session, so a later "peer went away" is not logged after finish().
void CompanionServer::logRequest(Session& session, const QString& result) {
    if (session.logged || !log_)
        return;
    session.logged = true;
    log_(session.peer + u' ' +
         (session.request.isEmpty() ? QStringLiteral("-") : printable(session.request)) +
         QStringLiteral(" - ") + printable(result));
}

// Setting Done ends the serve() loop and stops the disconnected handler from logging again. The
// abort timer uses the socket as its context, so it is cancelled if the socket is deleted first.
void CompanionServer::finish(Session& session, const QString& result) {
    logRequest(session, result);
    session.idle.stop();
    session.state = Session::State::Done;
    session.backup.clear();
    session.socket->disconnectFromHost();
    // A peer that reads nothing would keep the closing connection waiting on its bytes.
    QTimer::singleShot(5000, session.socket, [socket = session.socket] { socket->abort(); });
}

// With no engine server configured, the live file is used directly. Otherwise one snapshot is made
// at a time across all workers, and use() runs while that snapshot exists.
void CompanionServer::withConsistentCopy(const QString& source,
                                         const std::function<void(const QString&)>& use) {
    if (engine_.server.isEmpty()) {
        use(source);
        return;
    }
    QMutexLocker lock(&snapshotMutex_);
    const EngineSnapshot snapshot(engine_, source, backupDir_);
    use(snapshot.path());
}

// Runs on a worker thread and reads only members that do not change after construction. The target
// is named "<name>_<yyyyMMddhhmmss>.fbz" inside backupDir_, and the returned text is sent to the
// client and logged as the result.
QString CompanionServer::makeBackup(const QString& name) {
    const QString failed = QStringLiteral("服务器备份失败：%1");
    if (!isSafeName(name))
        return failed.arg(QStringLiteral("账套名称无效。"));
    const QString source = dataDir_ + name + QStringLiteral(".FDB");
    if (!QFileInfo(source).isFile())
        return failed.arg(QStringLiteral("服务器上没有账套文件%1。").arg(source));
    if (!QDir().mkpath(backupDir_))
        return failed.arg(QStringLiteral("无法创建备份目录%1。").arg(backupDir_));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString target = QDir(backupDir_).filePath(name + u'_' + stamp + QStringLiteral(".fbz"));
    try {
        withConsistentCopy(source, [&](const QString& copy) { WriteBackupFile(copy, target); });
    } catch (const std::exception& e) {
        return failed.arg(QString::fromStdString(e.what()));
    }
    return QStringLiteral("服务器备份成功，备份文件：%1").arg(target);
}

} // namespace vx
