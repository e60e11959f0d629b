#include "data/CompanionClient.h"

#include "data/BackupFile.h"

#include <QDir>
#include <QSaveFile>
#include <QTcpSocket>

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
    return 4 + qint64(compressBound(uLong(kMaxBackupSourceSize)));
}

} // namespace

CompanionClient::CompanionClient(QString host, quint16 port, int timeoutMs)
    : host_(std::move(host)), port_(port), timeoutMs_(std::max(timeoutMs, 0)) {}

int CompanionClient::waitMs() const {
    return timeoutMs_ > 0 ? timeoutMs_ : -1;
}

QString CompanionClient::dataDir() {
    return request(QStringLiteral("dir"));
}

QString CompanionClient::serverBackup(const QString& dbName) {
    return request(QStringLiteral("bak") + dbName);
}

QByteArray CompanionClient::downloadBackup(const QString& dbName, Progress progress) {
    QByteArray backup;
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
    BackupStreamVerifier verifier;
    auto damaged = [] { fail(QStringLiteral("下载的备份文件已损坏。")); };
    download(
        dbName, progress, [](qint64) {},
        [&](QByteArrayView chunk) {
            if (file.write(chunk.data(), chunk.size()) != chunk.size())
                failWrite();
            try {
                verifier.feed(chunk);
            } catch (const CompanionError&) {
                throw;
            } catch (const std::runtime_error&) {
                damaged();
            }
        });
    try {
        verifier.finish();
    } catch (const std::runtime_error&) {
        damaged();
    }
    if (!file.commit())
        failWrite();
}

QString CompanionClient::request(const QString& line) {
    QTcpSocket socket;
    connectTo(socket);
    try {
        sendLine(socket, line);
        QString answer = readLine(socket);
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
    QTcpSocket socket;
    connectTo(socket);
    try {
        sendLine(socket, QStringLiteral("DBK") + dbName);
        const QString sizeLine = readLine(socket);
        bool ok = false;
        const qint64 total = sizeLine.toLongLong(&ok);
        if (!ok || total < 0 || total > maxBackupSize())
            fail(QStringLiteral("服务器无法提供该账套的备份：%1").arg(sizeLine));
        if (total == 0)
            fail(QStringLiteral("服务器上没有该账套文件。"));
        onSize(total);
        auto goOn = [&](qint64 done) {
            if (progress && !progress(done, total))
                throw CompanionCancelled(QStringLiteral("已取消下载备份。").toStdString());
        };
        goOn(0);
        // Chunks come back to back in one stream, so a server that sends more
        // than was asked shows up as bytes already waiting before the next
        // request; a late surplus would be caught by the file check.
        auto checkNoSurplus = [&] {
            if (socket.bytesAvailable() > 0)
                fail(QStringLiteral("服务器发来的数据多于请求的长度。"));
        };
        QByteArray chunk(qsizetype(kChunkSize), Qt::Uninitialized);
        qint64 done = 0;
        while (done < total) {
            checkNoSurplus();
            sendLine(socket, QString::number(done));
            const qint64 want = std::min(total - done, kChunkSize);
            readExactly(socket, chunk.data(), want);
            onChunk(QByteArrayView(chunk.constData(), want));
            done += want;
            goOn(done);
        }
        checkNoSurplus();
    } catch (...) {
        sayGoodbye(socket);
        throw;
    }
    sayGoodbye(socket);
}

void CompanionClient::sayGoodbye(QTcpSocket& socket) noexcept {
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

void CompanionClient::connectTo(QTcpSocket& socket) {
    socket.connectToHost(host_, port_);
    if (!socket.waitForConnected(waitMs())) {
        if (socket.error() == QAbstractSocket::SocketTimeoutError) {
            socket.abort();
            fail(QStringLiteral("连接服务器%1（端口%2）上的辅助程序超时。").arg(host_).arg(port_));
        }
        QString text = QStringLiteral("无法连接到服务器%1（端口%2）上的辅助程序：%3")
                           .arg(host_)
                           .arg(port_)
                           .arg(socket.errorString());
        socket.abort();
        fail(text);
    }
}

void CompanionClient::sendLine(QTcpSocket& socket, const QString& line) {
    const QByteArray bytes = line.toUtf8() + "\r\n";
    if (socket.write(bytes) != bytes.size())
        failSocket(socket);
    socket.flush();
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(waitMs()))
            failSocket(socket);
    }
}

QString CompanionClient::readLine(QTcpSocket& socket) {
    while (!socket.canReadLine()) {
        if (socket.bytesAvailable() > kMaxLineBytes)
            fail(QStringLiteral("服务器的应答无效。"));
        waitForData(socket);
    }
    QByteArray line = socket.readLine();
    line.chop(line.endsWith("\r\n") ? 2 : 1);
    return QString::fromUtf8(line);
}

void CompanionClient::readExactly(QTcpSocket& socket, char* into, qint64 size) {
    qint64 got = 0;
    while (got < size) {
        if (socket.bytesAvailable() == 0)
            waitForData(socket);
        const qint64 n = socket.read(into + got, size - got);
        if (n < 0)
            failSocket(socket);
        got += n;
    }
}

void CompanionClient::waitForData(QTcpSocket& socket) {
    if (!socket.waitForReadyRead(waitMs()))
        failSocket(socket);
}

void CompanionClient::failSocket(QTcpSocket& socket) {
    if (socket.error() == QAbstractSocket::SocketTimeoutError)
        fail(QStringLiteral("等待服务器%1应答超时。").arg(host_));
    if (socket.state() != QAbstractSocket::ConnectedState ||
        socket.error() == QAbstractSocket::RemoteHostClosedError)
        fail(QStringLiteral("服务器%1断开了连接：%2").arg(host_, socket.errorString()));
    fail(QStringLiteral("与服务器%1通讯失败：%2").arg(host_, socket.errorString()));
}

} // namespace vx
