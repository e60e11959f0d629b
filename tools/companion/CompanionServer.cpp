#include "CompanionServer.h"

#include "data/BackupFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTcpSocket>

#include <algorithm>
#include <exception>

namespace vx {
namespace {

// Requests are a few words; a longer line without an end is not a client of ours.
constexpr qint64 kMaxLineBytes = 4096;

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

    Session(quint64 id, QTcpSocket* socket, QObject* parent) : QObject(parent), id(id), socket(socket) {
        socket->setParent(this);
    }

    void writeLine(const QString& text) { socket->write(text.toUtf8() + "\r\n"); }

    const quint64 id;
    QTcpSocket* const socket;
    State state = State::Request;
    QByteArray backup;
};

CompanionServer::CompanionServer(Options options, QObject* parent)
    : QObject(parent), dataDir_(withSlash(QDir(options.dataDir).absolutePath())),
      backupDir_(options.backupDir.isEmpty() ? QDir::cleanPath(dataDir_ + QStringLiteral("../Backup"))
                                             : QDir(options.backupDir).absolutePath()),
      bindAddress_(options.bindAddress), port_(options.port) {
    connect(&server_, &QTcpServer::newConnection, this, &CompanionServer::accept);
}

CompanionServer::~CompanionServer() {
    // A finished worker only posts to this object, and posted events die with it.
    workers_.waitForDone();
    server_.close();
    for (Session* session : std::as_const(sessions_)) {
        session->socket->disconnect(this);
        delete session;
    }
    sessions_.clear();
}

bool CompanionServer::listen() {
    return server_.listen(bindAddress_, port_);
}

bool CompanionServer::isSafeName(const QString& name) {
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(QStringLiteral("..")))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; });
}

void CompanionServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        const quint64 id = nextId_++;
        sessions_.insert(id, new Session(id, socket, this));
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { serve(id); });
        // The session may be in the middle of a call when the peer goes, so
        // it is deleted later, from the event loop.
        connect(socket, &QTcpSocket::disconnected, this, [this, id] {
            if (Session* session = sessions_.take(id))
                session->deleteLater();
        });
        serve(id);
    }
}

void CompanionServer::serve(quint64 id) {
    Session* session = sessions_.value(id);
    if (!session)
        return;
    while (session->state == Session::State::Request || session->state == Session::State::Serving) {
        QTcpSocket* socket = session->socket;
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kMaxLineBytes)
                finish(*session);
            return;
        }
        QByteArray line = socket->readLine();
        line.chop(line.endsWith("\r\n") ? 2 : 1);
        handleLine(*session, QString::fromUtf8(line));
    }
}

void CompanionServer::handleLine(Session& session, const QString& line) {
    if (session.state == Session::State::Serving) {
        if (line == QStringLiteral("END"))
            finish(session);
        else
            sendChunk(session, line);
        return;
    }
    if (line == QStringLiteral("dir")) {
        session.writeLine(dataDir_);
        finish(session);
    } else if (line.startsWith(QStringLiteral("bak"))) {
        startBackup(session, line.mid(3));
    } else if (line.startsWith(QStringLiteral("DBK"))) {
        startDownload(session, line.mid(3));
    } else {
        session.writeLine(QStringLiteral("未知的请求。"));
        finish(session);
    }
}

void CompanionServer::startBackup(Session& session, const QString& name) {
    session.state = Session::State::Working;
    const quint64 id = session.id;
    workers_.start([this, id, name] {
        const QString result = makeBackup(name);
        QMetaObject::invokeMethod(
            this,
            [this, id, result] {
                if (Session* session = sessions_.value(id)) {
                    session->writeLine(result);
                    finish(*session);
                }
            },
            Qt::QueuedConnection);
    });
}

void CompanionServer::startDownload(Session& session, const QString& name) {
    const QString source = dataDir_ + name + QStringLiteral(".FDB");
    if (!isSafeName(name) || !QFileInfo(source).isFile()) {
        // Size 0: nothing to fetch; the client still ends with "END".
        session.writeLine(QStringLiteral("0"));
        session.state = Session::State::Serving;
        return;
    }
    session.state = Session::State::Working;
    const quint64 id = session.id;
    workers_.start([this, id, source] {
        QByteArray backup;
        QString failure;
        try {
            backup = MakeBackupBytesFromFile(source);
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
                    finish(*session);
                    return;
                }
                session->backup = backup;
                session->writeLine(QString::number(backup.size()));
                session->state = Session::State::Serving;
                serve(id);
            },
            Qt::QueuedConnection);
    });
}

void CompanionServer::sendChunk(Session& session, const QString& offsetLine) {
    bool ok = false;
    const qint64 offset = offsetLine.toLongLong(&ok);
    const qint64 size = session.backup.size();
    if (!ok || offset < 0 || offset >= size) {
        finish(session);
        return;
    }
    session.socket->write(session.backup.constData() + offset, std::min(kChunkSize, size - offset));
}

void CompanionServer::finish(Session& session) {
    session.state = Session::State::Done;
    session.backup.clear();
    session.socket->disconnectFromHost();
}

QString CompanionServer::makeBackup(const QString& name) const {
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
        WriteBackupFile(source, target);
    } catch (const std::exception& e) {
        return failed.arg(QString::fromStdString(e.what()));
    }
    return QStringLiteral("服务器备份成功，备份文件：%1").arg(target);
}

} // namespace vx
