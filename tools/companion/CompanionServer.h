#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QThreadPool>

namespace vx {

// Answers the companion line protocol for the account sets in one data folder:
//   "dir"          -> the data folder, absolute, ending with '/'
//   "bak" + NAME   -> backs DATA/NAME.FDB up into the backup folder as
//                     NAME_yyyyMMddhhmmss.fbz, answers one result line
//   "DBK" + NAME   -> answers the size of NAME's ".fbz" backup, then for every
//                     offset line the next (at most 32 768) bytes, until "END";
//                     a name that is unsafe or has no file answers the size 0
// Several clients are served at once from the thread's event loop; making a
// backup runs on a worker thread so it does not hold the others up.
class CompanionServer : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kChunkSize = 32768;

    struct Options {
        QString dataDir;
        QString backupDir; // empty: the folder "Backup" beside the data folder
        QHostAddress bindAddress = QHostAddress(QHostAddress::LocalHost);
        quint16 port = 9290; // 0 picks a free one
    };

    explicit CompanionServer(Options options, QObject* parent = nullptr);
    ~CompanionServer() override;

    bool listen();
    quint16 serverPort() const { return server_.serverPort(); }
    QString errorString() const { return server_.errorString(); }

    const QString& dataDir() const { return dataDir_; }
    const QString& backupDir() const { return backupDir_; }

    // A name arrives from the network: it must not reach outside the data folder.
    static bool isSafeName(const QString& name);

private:
    class Session;

    void accept();
    void serve(quint64 id);
    void handleLine(Session& session, const QString& line);
    void startBackup(Session& session, const QString& name);
    void startDownload(Session& session, const QString& name);
    void sendChunk(Session& session, const QString& offsetLine);
    void finish(Session& session);
    QString makeBackup(const QString& name) const;

    QString dataDir_;
    QString backupDir_;
    QHostAddress bindAddress_;
    quint16 port_;
    // Children, so that moveToThread() takes them along.
    QTcpServer server_{this};
    QHash<quint64, Session*> sessions_;
    quint64 nextId_ = 1;
    QThreadPool workers_{this};
};

} // namespace vx
