#pragma once

#include "EngineSnapshot.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QThreadPool>

#include <functional>

namespace vx {

// Answers the companion line protocol for the account sets in one data folder:
//   "dir"          -> the data folder, absolute, ending with '/'
//   "bak" + NAME   -> backs DATA/NAME.FDB up into the backup folder as
//                     NAME_yyyyMMddhhmmss.fbz, answers one result line
//   "DBK" + NAME   -> answers the size of NAME's ".fbz" backup, then for every
//                     offset line the next (at most 32 768) bytes, until "END";
//                     a name that is unsafe or has no file answers the size 0
// Unless the server is open (a trusted LAN), "bak" and "DBK" are served only after the
// client proved on the same connection that it holds the database server's password:
//   "AUTH"         -> "VXAUTH1 <salt, hex> <fresh nonce, hex>"
//   "PROOF <hex>"  -> nothing; the next line is the request, which the proof covers
// A refusal is one line starting with "拒绝访问：", then the server closes.
// Given a certificate and key, the server speaks TLS only; a client that does not is dropped
// in the handshake.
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
        // Serves backups without a proof, as the plain protocol always did.
        bool open = false;
        // The database server's password the clients prove they hold; when empty and not
        // open, no backup is served to anyone.
        QString password;
        // Backups and downloads served at once; one more is refused. A connection still on its
        // request holds no such slot.
        int maxSessions = 8;
        // The request (with the password exchange before it) must arrive whole this soon after
        // connecting, however the bytes trickle in, or the connection is closed.
        int requestTimeoutMs = 10000;
        // A download whose client asks for nothing more for this long is closed.
        int idleTimeoutMs = 120000;
        // Backups are taken through the database server at engine.server (password: the one
        // above); without it the file is read as it lies, safe only while nothing writes it.
        EngineAccess engine;
        // With a key: TLS only, presenting the chain (the server's certificate first).
        QList<QSslCertificate> certificateChain;
        QSslKey privateKey;
        // One line per request: peer, request and result. Called on the server's thread.
        std::function<void(const QString&)> log;
    };

    explicit CompanionServer(Options options, QObject* parent = nullptr);
    ~CompanionServer() override;

    bool listen();
    quint16 serverPort() const { return server_->serverPort(); }
    QString errorString() const { return server_->errorString(); }
    bool usesTls() const { return tls_; }

    // Reads a PEM certificate (chain) and its unencrypted PEM key into `options`; false with
    // `error` set when either is unreadable.
    static bool LoadTls(const QString& certFile, const QString& keyFile, Options& options, QString& error);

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
    void finish(Session& session, const QString& result);
    bool mayServeBackup(Session& session, const QString& line);
    void logRequest(Session& session, const QString& result);
    QString makeBackup(const QString& name);
    // Calls `use` with a consistent copy of `source` (or the file itself without an engine).
    void withConsistentCopy(const QString& source, const std::function<void(const QString&)>& use);

    QString dataDir_;
    QString backupDir_;
    QHostAddress bindAddress_;
    quint16 port_;
    bool open_;
    int maxSessions_;
    int requestTimeoutMs_;
    int idleTimeoutMs_;
    int busySessions() const;
    std::function<void(const QString&)> log_;
    QByteArray salt_;
    QByteArray key_; // derived from the password once; empty: no password set
    bool tls_;
    EngineAccess engine_;
    QMutex snapshotMutex_; // one engine copy at a time: the engine allows one backup lock
    // Children, so that moveToThread() takes them along.
    QTcpServer* server_;
    QHash<quint64, Session*> sessions_;
    quint64 nextId_ = 1;
    QThreadPool workers_{this};
};

} // namespace vx
