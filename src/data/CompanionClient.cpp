/*
 * Client of the vxcompanion helper on the database server. Each request opens its own QSslSocket,
 * encrypted or plain as tls_ says. When a password is set, the client answers a challenge with a
 * proof bound to the exact request line, then sends one UTF-8 line ended by CRLF and reads
 * one-line answers. A download asks for the backup's size, then requests each chunk by its offset
 * and ends with "END". Certificate trust: a pinned fingerprint decides alone; otherwise the system
 * store decides, and a certificate it refuses can be accepted by the user, which makes it the pin
 * kept in acceptedPin_ for AcceptedPinSaver. Every failure is thrown as CompanionError with text
 * for the user; cancelling is thrown as CompanionCancelled.
 */
#include "data/CompanionClient.h"

#include "data/BackupFile.h"
#include "data/CompanionProof.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QSslSocket>

#include <zlib.h>

#include <algorithm>
#include <utility>

namespace vx {
namespace {

// A well-behaved answer line is a folder or a short text; anything longer
// without a line end is a server gone wrong, not worth buffering.
constexpr qint64 kMaxLineBytes = 64 * 1024;

[[noreturn]] void fail(const QString& text) {
    throw CompanionError(text.toStdString());
}

// Largest possible backup: the header plus zlib's bound for a 4 GiB file.
qint64 maxBackupSize() {
    // The 4 header bytes plus zlib's bound for a 0xFFFFFFFF-byte file; a larger size line cannot
    // be a real backup.
    return 4 + qint64(compressBound(uLong(kMaxBackupSourceSize)));
}

} // namespace

CompanionClient::CompanionClient(QString host, quint16 port, Timeouts timeouts)
    : host_(std::move(host)), port_(port), timeouts_(timeouts) {
    // A timeout of zero or less falls back to the Timeouts default.
    const Timeouts defaults;
    if (timeouts_.connectMs <= 0)
        timeouts_.connectMs = defaults.connectMs;
    if (timeouts_.answerMs <= 0)
        timeouts_.answerMs = defaults.answerMs;
}

QString CompanionClient::dataDir() {
    // "dir" goes without a proof, over the plain connectTo path.
    QSslSocket socket;
    connectTo(socket);
    return request(socket, QStringLiteral("dir"));
}

QString CompanionClient::serverBackup(const QString& dbName) {
    // The same string is proved and then sent, because the proof is bound to the request line.
    const QString line = QStringLiteral("bak") + dbName;
    QSslSocket socket;
    connectWithProof(socket, line);
    return request(socket, line);
}

QByteArray CompanionClient::downloadBackup(const QString& dbName, Progress progress) {
    QByteArray backup;
    // The buffer is reserved to the announced total, which download() has already checked against
    // maxBackupSize().
    download(
        dbName, progress, [&](qint64 total) { backup.reserve(qsizetype(total)); },
        [&](QByteArrayView chunk) { backup.append(chunk); });
    return backup;
}

void CompanionClient::downloadBackupToFile(const QString& dbName, const QString& path, Progress progress) {
    // Without commit() the temporary file is removed again, so a failure
    // anywhere below leaves nothing at `path`.
    QSaveFile file(path);
    auto failWrite = [&] {
        fail(QStringLiteral("无法写入文件%1：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        failWrite();
    // The verifier checks the stream as it arrives, so a damaged backup is rejected before
    // anything is committed at path.
    BackupStreamVerifier verifier;
    auto damaged = [] { fail(QStringLiteral("下载的备份文件已损坏。")); };
    download(
        dbName, progress, [](qint64) {},
        [&](QByteArrayView chunk) {
            if (file.write(chunk.data(), chunk.size()) != chunk.size())
                failWrite();
            // A CompanionError passes through with its own text; any other runtime_error from the
            // verifier is reported as a damaged backup.
            try {
                verifier.feed(chunk);
            } catch (const CompanionError&) {
                throw;
            } catch (const std::runtime_error&) {
                damaged();
            }
        });
    try {
        // finish() checks the end of the stream, so a truncated backup fails here even when every
        // piece looked fine.
        verifier.finish();
    } catch (const std::runtime_error&) {
        damaged();
    }
    if (!file.commit())
        failWrite();
}

// Sends one line and reads one answer; the socket is aborted on both success and failure, and a
// refusal becomes an error.
QString CompanionClient::request(QSslSocket& socket, const QString& line) {
    try {
        sendLine(socket, line);
        QString answer = readLine(socket);
        failIfRefused(answer);
        socket.disconnectFromHost();
        socket.abort();
        return answer;
    } catch (...) {
        socket.abort();
        throw;
    }
}

void CompanionClient::download(const QString& dbName, const Progress& progress, const SizeHandler& onSize,
                               const ChunkHandler& onChunk) {
    const QString requestLine = QStringLiteral("DBK") + dbName;
    QSslSocket socket;
    connectWithProof(socket, requestLine);
    try {
        sendLine(socket, requestLine);
        const QString sizeLine = readLine(socket);
        failIfRefused(sizeLine);
        bool ok = false;
        const qint64 total = sizeLine.toLongLong(&ok);
        // The size line must be an integer from 0 to maxBackupSize(); anything else, such as
        // "abc", is shown to the user in the message. A refusal has already been turned into an
        // error by failIfRefused.
        if (!ok || total < 0 || total > maxBackupSize())
            fail(QStringLiteral("服务器无法提供该账套的备份：%1").arg(sizeLine));
        if (total == 0)
            fail(QStringLiteral("服务器上没有该账套文件。"));
        onSize(total);
        auto goOn = [&](qint64 done) {
            if (progress && !progress(done, total))
                throw CompanionCancelled(QStringLiteral("已取消下载备份。").toStdString());
        };
        // Gives the progress callback a chance to cancel before the first chunk is requested.
        goOn(0);
        // Chunks come back to back in one stream, so a server that sends more
        // than was asked shows up as bytes already waiting before the next
        // request; a late surplus would be caught by the file check.
        auto checkNoSurplus = [&] {
            if (socket.bytesAvailable() > 0)
                fail(QStringLiteral("服务器发来的数据多于请求的长度。"));
        };
        // One buffer serves every chunk, so the view passed to onChunk is valid only until the
        // next read.
        QByteArray chunk(qsizetype(kChunkSize), Qt::Uninitialized);
        qint64 done = 0;
        while (done < total) {
            checkNoSurplus();
            // Each chunk is requested by its offset as decimal text. With a total of 2 ×
            // kChunkSize + 10, offsets 0, kChunkSize and 2 × kChunkSize are sent, and the last
            // read takes 10 bytes.
            sendLine(socket, QString::number(done));
            const qint64 want = std::min(total - done, kChunkSize);
            readExactly(socket, chunk.data(), want);
            onChunk(QByteArrayView(chunk.constData(), want));
            done += want;
            goOn(done);
        }
        checkNoSurplus();
    } catch (...) {
        // On any failure the server still gets "END" if the socket is connected, and then the
        // error is rethrown.
        sayGoodbye(socket);
        throw;
    }
    sayGoodbye(socket);
}

// Writes "END", waits until it has left or a wait fails, then aborts; every error is swallowed so
// the function can be called while an exception is in flight.
void CompanionClient::sayGoodbye(QSslSocket& socket) noexcept {
    try {
        if (socket.state() == QAbstractSocket::ConnectedState) {
            socket.write("END\r\n");
            socket.flush();
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(waitMs())) {
            }
            socket.disconnectFromHost();
        }
    } catch (...) {
    }
    socket.abort();
}

void CompanionClient::connectTo(QSslSocket& socket) {
    if (tls_.enabled) {
        connectEncrypted(socket);
        return;
    }
    socket.connectToHost(host_, port_);
    if (!socket.waitForConnected(timeouts_.connectMs)) {
        if (socket.error() == QAbstractSocket::SocketTimeoutError) {
            socket.abort();
            fail(QStringLiteral("连接服务器%1上的辅助程序（端口%2）超时。请确认服务器%1已开机、网络通畅，"
                                "且防火墙允许访问端口%2。")
                     .arg(host_)
                     .arg(port_));
        }
        // The text is built before abort(), while errorString() still describes the failed
        // connect.
        QString text = QStringLiteral("无法连接到服务器%1上的辅助程序（端口%2）。请确认服务器%1上的辅助程序"
                                      "vxcompanion（端口%2）已启动。\n%3")
                           .arg(host_)
                           .arg(port_)
                           .arg(socket.errorString());
        socket.abort();
        fail(text);
    }
}

void CompanionClient::connectEncrypted(QSslSocket& socket) {
    // A configured pin that is not 64 hex digits once colons are removed is a settings error and
    // never leads to a question.
    if (!tls_.pin.trimmed().isEmpty()) {
        const QByteArray pin = ParseCertificatePin(tls_.pin);
        if (pin.isEmpty())
            fail(QStringLiteral("辅助程序证书指纹的设置无效（应为64位十六进制的SHA-256指纹）：%1")
                     .arg(tls_.pin));
        handshake(socket, pin, nullptr);
        return;
    }
    CertificateToConfirm cert;
    // Without a pin the system store decides. A refused certificate is described in cert and the
    // socket is closed instead of throwing.
    handshake(socket, {}, &cert);
    // An empty fingerprint means the store accepted the certificate and the socket is already
    // encrypted.
    if (cert.fingerprint.isEmpty())
        return;
    // The first connection is gone before the user is asked, so nothing waits on a person.
    if (!tls_.confirm || !tls_.confirm(cert))
        fail(QStringLiteral("服务器%1的证书未通过验证，已拒绝连接：%2\n证书指纹（SHA-256）：%3\n"
                            "请与服务器管理员提供的指纹核对，核对无误后可在服务器配置窗口中填入该指纹。")
                 .arg(host_, cert.reasons.join(QStringLiteral("；")), cert.fingerprint));
    // From here on the accepted fingerprint is the pin: the next handshake must show that very
    // certificate.
    handshake(socket, ParseCertificatePin(cert.fingerprint), nullptr);
    // Storing the pin in tls_ makes later connections of this client require the same certificate,
    // and acceptedPin_ is what AcceptedPinSaver saves.
    tls_.pin = cert.fingerprint;
    acceptedPin_ = cert.fingerprint;
}

// Connects and completes the TLS handshake. With `pin` the fingerprint alone decides; without
// it the system's store does, and a certificate it refuses is described in `refused` (the
// socket then closed) instead of failing, when `refused` is given.
void CompanionClient::handshake(QSslSocket& socket, const QByteArray& pin, CertificateToConfirm* refused) {
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    if (!tls_.authorities.isEmpty())
        conf.addCaCertificates(tls_.authorities);
    // A pinned certificate is usually self-signed: the fingerprint alone decides, below, before
    // a single byte of ours goes out.
    conf.setPeerVerifyMode(pin.isEmpty() ? QSslSocket::VerifyPeer : QSslSocket::VerifyNone);
    socket.setSslConfiguration(conf);
    QSslCertificate seen;
    // sslErrors delivers the certificate even when the handshake is then refused. DirectConnection
    // fills seen during waitForEncrypted, and Unwatch disconnects the handler on every exit,
    // including throws.
    const QMetaObject::Connection watch = QObject::connect(
        &socket, &QSslSocket::sslErrors, &socket, [&] { seen = socket.peerCertificate(); },
        Qt::DirectConnection);
    struct Unwatch {
        const QMetaObject::Connection& c;
        ~Unwatch() { QObject::disconnect(c); }
    } unwatch{watch};
    socket.connectToHostEncrypted(host_, port_);
    // One deadline covers the connect and the encryption. The remaining time is clamped to at
    // least 1 ms, so an expired deadline still gives a brief positive wait.
    const QDeadlineTimer deadline(timeouts_.connectMs);
    if (!socket.waitForConnected(timeouts_.connectMs)) {
        const bool timedOut = socket.error() == QAbstractSocket::SocketTimeoutError;
        const QString text =
            timedOut ? QStringLiteral("连接服务器%1（端口%2）上的辅助程序超时。").arg(host_).arg(port_)
                     : QStringLiteral("无法连接到服务器%1（端口%2）上的辅助程序：%3")
                           .arg(host_)
                           .arg(port_)
                           .arg(socket.errorString());
        socket.abort();
        fail(text);
    }
    if (!socket.waitForEncrypted(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
        QStringList reasons;
        for (const QSslError& e : socket.sslHandshakeErrors())
            reasons << e.errorString();
        socket.abort();
        // The certificate is described only when there are handshake errors, the caller asked for
        // a description, and a certificate was captured; otherwise the failure is thrown.
        if (!reasons.isEmpty() && refused && !seen.isNull()) {
            refused->host = host_;
            refused->port = port_;
            refused->fingerprint = CertificateFingerprint(seen);
            refused->subject = seen.subjectDisplayName();
            refused->issuer = seen.issuerDisplayName();
            refused->effective = seen.effectiveDate();
            refused->expiry = seen.expiryDate();
            refused->reasons = reasons;
            return;
        }
        QString text;
        if (!reasons.isEmpty())
            text = QStringLiteral("服务器%1的证书未通过验证，已拒绝连接：%2")
                       .arg(host_, reasons.join(QStringLiteral("；")));
        else if (socket.error() == QAbstractSocket::SocketTimeoutError)
            text = QStringLiteral("与服务器%1建立加密连接超时（辅助程序可能未启用TLS）。").arg(host_);
        else
            text = QStringLiteral("与服务器%1建立加密连接失败（辅助程序可能未启用TLS）：%2")
                       .arg(host_, socket.errorString());
        fail(text);
    }
    if (!pin.isEmpty()) {
        const QSslCertificate peer = socket.peerCertificate();
        // With VerifyNone set, this comparison of the raw 32-byte SHA-256 digest is the only check
        // of the certificate.
        if (peer.digest(QCryptographicHash::Sha256) != pin) {
            socket.abort();
            // A pinned certificate that changed is a warning sign, never a first use: no question.
            fail(QStringLiteral("服务器%1的证书与设置的指纹不符，已拒绝连接。服务器的证书已变更，现在的指纹"
                                "（SHA-256）为：%2\n若确知服务器更换了证书，请在服务器配置窗口中清除保存的"
                                "证书指纹，再次连接时核对并确认新的证书。")
                     .arg(host_, CertificateFingerprint(peer)));
        }
    }
}

void CompanionClient::connectWithProof(QSslSocket& socket, const QString& requestLine) {
    namespace proof = companion_proof;
    connectTo(socket);
    // Without a password the request line goes out plainly on this connection.
    if (!password_)
        return;
    QString challenge;
    try {
        sendLine(socket, QLatin1String(proof::kAuthRequest));
        challenge = readLine(socket);
    } catch (const CompanionError&) {
        // A server that hangs up on "AUTH" knows no proof; one that is silent is dead.
        if (socket.state() == QAbstractSocket::ConnectedState) {
            socket.abort();
            throw;
        }
    }
    try {
        failIfRefused(challenge);
        // An empty challenge, left when the server hung up on "AUTH", also lands here and gets a
        // fresh plain connection.
        if (!challenge.startsWith(QLatin1String(proof::kChallengeTag))) {
            // A server without the proof (an open one): the plain exchange on a fresh connection.
            socket.abort();
            connectTo(socket);
            return;
        }
        // After the tag the challenge holds "salthex noncehex". Both parts must decode to
        // kSaltBytes and kNonceBytes.
        const QStringList parts = challenge.mid(qsizetype(strlen(proof::kChallengeTag))).split(u' ');
        const QByteArray salt = QByteArray::fromHex(parts.value(0).toLatin1());
        const QByteArray nonce = QByteArray::fromHex(parts.value(1).toLatin1());
        if (parts.size() != 2 || salt.size() != proof::kSaltBytes || nonce.size() != proof::kNonceBytes)
            fail(QStringLiteral("服务器的应答无效。"));
        // One derivation per salt and password: the server keeps its salt for its whole run.
        if (salt != keySalt_ || key_.isEmpty()) {
            key_ = proof::DeriveKey(*password_, salt);
            keySalt_ = salt;
        }
        // The proof ties the derived key, this nonce and the request line together, so it holds
        // only for this request on this challenge.
        const QByteArray answer = proof::Proof(key_, nonce, requestLine);
        sendLine(socket, QLatin1String(proof::kProofTag) + QString::fromLatin1(answer.toHex()));
    } catch (const CompanionError&) {
        socket.abort();
        throw;
    } catch (const std::runtime_error& e) {
        socket.abort();
        fail(QString::fromUtf8(e.what()));
    }
}

void CompanionClient::failIfRefused(const QString& answer) const {
    const QString prefix = QString::fromUtf16(companion_proof::kRefusedPrefix);
    if (answer.startsWith(prefix))
        fail(QStringLiteral("服务器%1上的辅助程序拒绝了请求：%2").arg(host_, answer.mid(prefix.size())));
}

void CompanionClient::sendLine(QSslSocket& socket, const QString& line) {
    // A partial write counts as a failure. The loop then waits until the write buffer is drained,
    // up to waitMs() per wait.
    const QByteArray bytes = line.toUtf8() + "\r\n";
    if (socket.write(bytes) != bytes.size())
        failSocket(socket);
    socket.flush();
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(waitMs()))
            failSocket(socket);
    }
}

QString CompanionClient::readLine(QSslSocket& socket) {
    // The whole answer within the time-out: a server trickling a byte at a time is no better.
    const QDeadlineTimer deadline(waitMs());
    while (!socket.canReadLine()) {
        // More than kMaxLineBytes buffered without a line end is rejected instead of buffered
        // further.
        if (socket.bytesAvailable() > kMaxLineBytes)
            fail(QStringLiteral("服务器的应答无效。"));
        waitForData(socket, deadline);
    }
    QByteArray line = socket.readLine();
    // Strips the CRLF, or a bare LF; canReadLine() guarantees that the line ends with "\n".
    line.chop(line.endsWith("\r\n") ? 2 : 1);
    return QString::fromUtf8(line);
}

void CompanionClient::readExactly(QSslSocket& socket, char* into, qint64 size) {
    // One deadline covers the whole read of size bytes, not each piece of it.
    const QDeadlineTimer deadline(waitMs());
    qint64 got = 0;
    while (got < size) {
        if (socket.bytesAvailable() == 0)
            waitForData(socket, deadline);
        // read() may return fewer bytes than asked, so the loop waits for more until size bytes
        // are in.
        const qint64 n = socket.read(into + got, size - got);
        if (n < 0)
            failSocket(socket);
        got += n;
    }
}

void CompanionClient::waitForData(QSslSocket& socket, const QDeadlineTimer& deadline) {
    // An expired deadline counts as a time-out without waiting. If the socket is still connected
    // the server is reported as hung; otherwise failSocket decides the message.
    const int left = int(std::max<qint64>(deadline.remainingTime(), 0));
    if (left == 0 || !socket.waitForReadyRead(left)) {
        if (socket.state() == QAbstractSocket::ConnectedState)
            fail(hungText());
        failSocket(socket);
    }
}

void CompanionClient::failSocket(QSslSocket& socket) {
    // A time-out is checked first. A closed socket or a remote close is reported as a disconnect,
    // and anything else as a communication failure.
    if (socket.error() == QAbstractSocket::SocketTimeoutError)
        fail(hungText());
    if (socket.state() != QAbstractSocket::ConnectedState ||
        socket.error() == QAbstractSocket::RemoteHostClosedError)
        fail(QStringLiteral("服务器%1上的辅助程序（端口%2）断开了连接：%3")
                 .arg(host_)
                 .arg(port_)
                 .arg(socket.errorString()));
    fail(QStringLiteral("与服务器%1上的辅助程序（端口%2）通讯失败：%3")
             .arg(host_)
             .arg(port_)
             .arg(socket.errorString()));
}

QString CompanionClient::hungText() const {
    return QStringLiteral("等待服务器%1上的辅助程序（端口%2）应答超时。请确认服务器%1上的辅助程序vxcompanion"
                          "（端口%2）正常运行，必要时在服务器上重新启动它。")
        .arg(host_)
        .arg(port_);
}

QByteArray ParseCertificatePin(const QString& text) {
    QString hex = text.trimmed();
    // Colons are removed, so the "AB:CD:…" form that CertificateFingerprint produces parses back
    // to its 32 bytes; any other text gives an empty result.
    hex.remove(u':');
    static const QRegularExpression sha256(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (!sha256.match(hex).hasMatch())
        return {};
    return QByteArray::fromHex(hex.toLatin1());
}

CompanionClient CompanionClientFor(const ServerSettings& set, const QString& host, int minAnswerMs,
                                   const QString& keyPin, CertificateConfirmation confirm) {
    CompanionClient client(host.trimmed(), set.CompanionPort,
                           {set.CompanionTimeoutMs, std::max(set.CompanionTimeoutMs, minAnswerMs)});
    CompanionTls tls;
    // TLS unless the settings say otherwise in so many words: the server package gives its
    // companion a certificate, and plain TCP carries whole account sets readable on the wire.
    tls.enabled = set.CompanionTls != 0;
    // A pin from the settings takes precedence over keyPin.
    tls.pin = set.CompanionPin.isEmpty() ? keyPin : set.CompanionPin;
    tls.confirm = std::move(confirm);
    client.setTls(tls);
    return client;
}

AcceptedPinSaver::~AcceptedPinSaver() {
    // Saves the pin only when this client accepted a certificate during its life; a failure to
    // save is swallowed.
    if (client_.acceptedPin().isEmpty())
        return;
    try {
        store_.saveCompanionPin(client_.acceptedPin());
    } catch (const std::exception&) {
        // Unsaved, the next connection asks again: nothing is trusted that was not confirmed.
    }
}

QString CertificateFingerprint(const QSslCertificate& cert) {
    // Upper-case hex with colons between bytes, the form ParseCertificatePin accepts back.
    return QString::fromLatin1(cert.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

QString CertificateQuestionText(const CertificateToConfirm& cert) {
    // The validity dates are shown in local time as yyyy-MM-dd.
    const QString format = QStringLiteral("yyyy-MM-dd");
    return QStringLiteral("服务器%1（端口%2）上的辅助程序出示的证书未能通过系统证书库的验证：\n%3\n\n"
                          "证书主题：%4\n颁发者：%5\n有效期：%6 至 %7\n证书指纹（SHA-256）：\n%8\n\n"
                          "请将上面的指纹与服务器管理员提供的指纹逐位核对。核对一致才可信任该证书，"
                          "信任后程序会保存此指纹，以后只接受这一证书。\n是否信任该证书并继续连接？")
        .arg(cert.host)
        .arg(cert.port)
        .arg(cert.reasons.join(QStringLiteral("；")), cert.subject, cert.issuer,
             cert.effective.toLocalTime().toString(format), cert.expiry.toLocalTime().toString(format),
             cert.fingerprint);
}

} // namespace vx
