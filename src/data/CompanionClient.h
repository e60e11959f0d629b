#pragma once

#include "common/Error.h"
#include "common/Settings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <QList>
#include <QSslCertificate>

#include <functional>
#include <optional>
#include <stdexcept>

class QDeadlineTimer;
class QSslSocket;

namespace vx {

// A failure talking to the companion server; what() holds the Chinese text.
class CompanionError : public Error {
public:
    using Error::Error;
    explicit CompanionError(const char* text) : Error(QString::fromUtf8(text)) {}
    explicit CompanionError(const std::string& text) : Error(QString::fromStdString(text)) {}
};

// The progress callback asked to stop the download.
class CompanionCancelled : public CompanionError {
public:
    using CompanionError::CompanionError;
};

// Every wait of the client is bounded, so a dead server ends in an error instead of a
// hung program. A value of 0 or less means the default.
struct CompanionTimeouts {
    int connectMs = 10000;
    int answerMs = 60000; // each single answer as a whole: one line, one chunk
};

// A companion certificate the system's store does not vouch for, put to the user at the first
// connection.
struct CertificateToConfirm {
    QString host;
    quint16 port = 0;
    QString fingerprint; // SHA-256, upper-case hex pairs joined by colons
    QString subject;
    QString issuer;
    QDateTime effective;
    QDateTime expiry;
    QStringList reasons; // why the store refused it
};

// True when the user trusts the certificate. Called on the thread that makes the request, with
// no connection open.
using CertificateConfirmation = std::function<bool(const CertificateToConfirm&)>;

// The text that puts `cert` to the user, asking whether to trust it.
QString CertificateQuestionText(const CertificateToConfirm& cert);

// How the client reaches the companion: plain TCP, or TLS with the server's certificate checked
// against a pinned fingerprint or else the system's certificate store. With TLS nothing is sent
// before the certificate passed.
struct CompanionTls {
    bool enabled = false;
    // SHA-256 of the server certificate (DER), as `openssl x509 -fingerprint -sha256` shows it;
    // colons and case do not matter. Empty: the system's store and the host name decide.
    QString pin;
    // Extra authorities trusted beside the system's store (a private CA).
    QList<QSslCertificate> authorities;
    // With no pin, asked about a certificate the store refuses; an accepted one becomes the pin.
    // Empty: such a certificate is refused.
    CertificateConfirmation confirm;
};

// Client of the companion server beside the database server: a line protocol
// over TCP or TLS, one fresh connection per request. Every call blocks the calling
// thread (no event loop needed) and throws CompanionError on failure.
class CompanionClient {
public:
    static constexpr quint16 kDefaultPort = 9290;
    static constexpr qint64 kChunkSize = 32768;

    // Returning false cancels the download (CompanionCancelled is thrown).
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    using Timeouts = CompanionTimeouts;

    explicit CompanionClient(QString host, quint16 port = kDefaultPort, Timeouts timeouts = {});

    void setTls(CompanionTls tls) { tls_ = std::move(tls); }
    const CompanionTls& tls() const { return tls_; }

    // "dir": the server's data folder, ending with a path separator.
    QString dataDir();
    // "bak": the server backs the account set up on its side; the answer is a
    // text for the user, returned unchanged.
    QString serverBackup(const QString& dbName);
    // "DBK": the account set's backup in the ".fbz" format, fetched in chunks.
    // A server without that account set answers the size 0, which is reported
    // as "服务器上没有该账套文件。".
    QByteArray downloadBackup(const QString& dbName, Progress progress = {});
    // Writes the downloaded ".fbz" bytes (still compressed) to `path` after
    // checking them; a failed or cancelled download leaves no file behind.
    void downloadBackupToFile(const QString& dbName, const QString& path, Progress progress = {});

    // The database server's password: "bak" and "DBK" are then preceded by the proof that the
    // client holds it (the password itself is never sent). Without it, a server that asks
    // for the proof refuses the request.
    void setPassword(const QString& password) { password_ = password.trimmed(); }

    const QString& host() const { return host_; }
    quint16 port() const { return port_; }

    // The fingerprint the confirmation accepted (and the connection then met again); empty when
    // none was asked or it was declined. The caller saves it as the pin.
    const QString& acceptedPin() const { return acceptedPin_; }

private:
    using SizeHandler = std::function<void(qint64 total)>;
    using ChunkHandler = std::function<void(QByteArrayView chunk)>;

    QString request(QSslSocket& socket, const QString& line);
    void download(const QString& dbName, const Progress& progress, const SizeHandler& onSize,
                  const ChunkHandler& onChunk);
    void connectTo(QSslSocket& socket);
    void connectEncrypted(QSslSocket& socket);
    void handshake(QSslSocket& socket, const QByteArray& pin, CertificateToConfirm* refused);
    void connectWithProof(QSslSocket& socket, const QString& requestLine);
    void failIfRefused(const QString& answer) const;
    void sendLine(QSslSocket& socket, const QString& line);
    QString readLine(QSslSocket& socket);
    void readExactly(QSslSocket& socket, char* into, qint64 size);
    void waitForData(QSslSocket& socket, const QDeadlineTimer& deadline);
    void sayGoodbye(QSslSocket& socket) noexcept;
    [[noreturn]] void failSocket(QSslSocket& socket);
    QString hungText() const; // the companion connected but does not answer
    int waitMs() const { return timeouts_.answerMs; }

    QString host_;
    quint16 port_;
    Timeouts timeouts_;
    CompanionTls tls_;
    QString acceptedPin_;
    std::optional<QString> password_;
    QByteArray keySalt_;
    QByteArray key_;
};

// The companion beside the database server on `host`, set up from [Servercfg]: port, time-outs
// (each answer at least `minAnswerMs`), TLS (unless switched off) and its pin.
// A pin setting that is no SHA-256 fingerprint is refused when the client connects.
// `keyPin` (the cloud key's) serves when [Servercfg] pins no certificate; `confirm` is asked about
// a certificate neither the pin nor the system's store vouches for.
CompanionClient CompanionClientFor(const ServerSettings& set, const QString& host, int minAnswerMs = 0,
                                   const QString& keyPin = {}, CertificateConfirmation confirm = {});

// Saves the fingerprint `client` accepted as [Servercfg] CompanionPin when it goes out of scope,
// so a later failure of the request keeps what the user decided.
class AcceptedPinSaver {
public:
    AcceptedPinSaver(const CompanionClient& client, SettingsStore& store) : client_(client), store_(store) {}
    ~AcceptedPinSaver();
    AcceptedPinSaver(const AcceptedPinSaver&) = delete;
    AcceptedPinSaver& operator=(const AcceptedPinSaver&) = delete;

private:
    const CompanionClient& client_;
    SettingsStore& store_;
};

// SHA-256 of the certificate as upper-case hex pairs joined by colons.
QString CertificateFingerprint(const QSslCertificate& cert);

// The pin as 32 bytes, or empty when `text` is no SHA-256 fingerprint.
QByteArray ParseCertificatePin(const QString& text);

} // namespace vx
