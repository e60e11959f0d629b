/*
 * Reads and writes backup files made of a four-byte little-endian size of the original followed by
 * one zlib stream of it. Whole-file helpers compress or expand in memory, mapping the source where
 * possible, and write through QSaveFile. The stream functions work in 1 MiB pieces with a progress
 * callback that can cancel. They return the original's size and CRC-32 for comparison with
 * FileDigest. BackupStreamVerifier checks a backup arriving in pieces of any size without keeping
 * its output. Failures throw std::runtime_error carrying the text to show.
 */
#include "data/BackupFile.h"

#include "common/SystemErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace vx {
namespace {

// The header holds the source size as a quint32, which is why larger sources are refused.
constexpr int kHeaderSize = 4;
// zlib never shrinks data by more than about 1032:1, so a header claiming more
// than that is damaged; checking it spares a useless huge allocation.
constexpr qint64 kMaxRatio = 1100;

[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

[[noreturn]] void failCorrupt() {
    fail(QStringLiteral("备份文件已损坏。"));
}

[[noreturn]] void failTooLarge() {
    fail(QStringLiteral("账套文件超过4 GB，备份文件格式容纳不下。"));
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QByteArray compressBytes(const char* data, qint64 size) {
    if (size > kMaxBackupSourceSize)
        failTooLarge();
    // The buffer is sized for the header plus zlib's worst case and then truncated to the real
    // compressed length.
    uLong bound = compressBound(uLong(size));
    QByteArray out(qsizetype(kHeaderSize + bound), Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(size), out.data());
    uLongf outLen = bound;
    int rc = compress2(reinterpret_cast<Bytef*>(out.data() + kHeaderSize), &outLen,
                       reinterpret_cast<const Bytef*>(data), uLong(size), Z_BEST_COMPRESSION);
    if (rc == Z_MEM_ERROR)
        fail(QStringLiteral("内存不足，无法压缩账套文件。"));
    if (rc != Z_OK)
        fail(QStringLiteral("压缩账套文件失败。"));
    out.truncate(qsizetype(kHeaderSize + outLen));
    return out;
}

QByteArray decompressBytes(const char* data, qint64 size) {
    if (size < kHeaderSize)
        failCorrupt();
    // Example: a 1,000-byte stream may claim at most 1,000 × 1100 + 64 = 1,100,064 bytes; a larger
    // claim is refused before anything is allocated.
    const qint64 expected = qFromLittleEndian<quint32>(data);
    const qint64 streamSize = size - kHeaderSize;
    if (expected > streamSize * kMaxRatio + 64)
        failCorrupt();
    QByteArray out(qsizetype(expected), Qt::Uninitialized);
    uLongf outLen = uLongf(expected);
    uLong inLen = uLong(streamSize);
    int rc = uncompress2(reinterpret_cast<Bytef*>(out.data()), &outLen,
                         reinterpret_cast<const Bytef*>(data + kHeaderSize), &inLen);
    if (rc == Z_MEM_ERROR)
        fail(QStringLiteral("内存不足，无法解压备份文件。"));
    // Trailing bytes after the stream count as damage too.
    if (rc != Z_OK || qint64(outLen) != expected || qint64(inLen) != streamSize)
        failCorrupt();
    return out;
}

// Gives the whole file to `use` without copying it where the file can be mapped.
template <typename Use> auto withFileBytes(const QString& path, qint64 maxSize, Use use) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法读取文件%1：%2").arg(shown(path), FileErrorText(file)));
    const qint64 size = file.size();
    if (size > maxSize)
        failTooLarge();
    if (size == 0)
        return use(static_cast<const char*>(nullptr), qint64(0));
    // The mapping lasts until the file closes at return, after use has finished with it.
    if (const uchar* mapped = file.map(0, size))
        return use(reinterpret_cast<const char*>(mapped), size);
    QByteArray all = file.readAll();
    if (all.size() != size)
        fail(QStringLiteral("无法读取文件%1：%2").arg(shown(path), FileErrorText(file)));
    return use(all.constData(), size);
}

// QSaveFile replaces path only on commit. Mode and group are set on the open handle before
// writing, so the committed file already carries them; any failure leaves the old file in place.
void saveWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !GiveAccountSetMode(file, QFileInfo(path).absolutePath()) ||
        file.write(bytes) != bytes.size() || !file.commit())
        fail(QStringLiteral("无法写入文件%1：%2").arg(shown(path), FileErrorText(file)));
}

} // namespace

QByteArray MakeBackupBytes(const QByteArray& raw) {
    return compressBytes(raw.constData(), raw.size());
}

QByteArray MakeBackupBytesFromFile(const QString& dbFile) {
    return withFileBytes(dbFile, kMaxBackupSourceSize, compressBytes);
}

QByteArray ReadBackupBytes(const QByteArray& backup) {
    return decompressBytes(backup.constData(), backup.size());
}

void WriteBackupFile(const QString& dbFile, const QString& backupPath) {
    saveWhole(backupPath, MakeBackupBytesFromFile(dbFile));
}

void RestoreBackupFile(const QString& backupPath, const QString& dbFile) {
    // The backup itself has no size cap; decompressBytes' ratio check bounds the allocation
    // instead.
    saveWhole(dbFile, withFileBytes(backupPath, std::numeric_limits<qint64>::max(), decompressBytes));
}

BackupCancelled::BackupCancelled() : std::runtime_error(QStringLiteral("操作已取消。").toStdString()) {}

namespace {

constexpr qint64 kPiece = 1 << 20;

// Loops because read may return fewer bytes than asked; zero or a negative result means early end
// or failure, and both are errors.
void readPiece(QIODevice& in, char* into, qint64 size) {
    qint64 have = 0;
    while (have < size) {
        const qint64 n = in.read(into + have, size - have);
        if (n <= 0)
            fail(QStringLiteral("读取文件失败：%1").arg(FileErrorText(in)));
        have += n;
    }
}

void writePiece(QIODevice& out, const char* data, qint64 size) {
    if (out.write(data, size) != size)
        fail(QStringLiteral("写入文件失败：%1").arg(FileErrorText(out)));
}

// A null callback means no reporting; a callback returning false cancels by throwing
// BackupCancelled.
void report(const BackupProgress& progress, qint64 done, qint64 total) {
    if (progress && !progress(done, total))
        throw BackupCancelled();
}

} // namespace

BackupDigest CompressBackupStream(QIODevice& in, qint64 size, QIODevice& out,
                                  const BackupProgress& progress) {
    // A negative size is refused with the same too-large message.
    if (size > kMaxBackupSourceSize || size < 0)
        failTooLarge();
    char header[kHeaderSize];
    qToLittleEndian<quint32>(quint32(size), header);
    writePiece(out, header, kHeaderSize);

    z_stream zs{};
    if (deflateInit(&zs, Z_BEST_COMPRESSION) != Z_OK)
        fail(QStringLiteral("内存不足，无法压缩账套文件。"));
    // The guard runs deflateEnd on every exit, including throws from reading, writing and
    // progress.
    struct End {
        z_stream* zs;
        ~End() { deflateEnd(zs); }
    } end{&zs};

    QByteArray inBuf(qsizetype(kPiece), Qt::Uninitialized);
    QByteArray outBuf(qsizetype(kPiece), Qt::Uninitialized);
    BackupDigest digest;
    uLong crc = crc32(0, nullptr, 0);
    qint64 done = 0;
    report(progress, 0, size);
    for (;;) {
        // For size 0, the first round reads nothing and sets flush to Z_FINISH at once, giving a
        // valid empty stream.
        const qint64 n = std::min(kPiece, size - done);
        if (n > 0) {
            readPiece(in, inBuf.data(), n);
            crc = crc32(crc, reinterpret_cast<const Bytef*>(inBuf.constData()), uInt(n));
            done += n;
        }
        const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = reinterpret_cast<Bytef*>(inBuf.data());
        zs.avail_in = uInt(n);
        int rc;
        // deflate is called until it leaves room in outBuf; a full buffer means more output may be
        // waiting.
        do {
            zs.next_out = reinterpret_cast<Bytef*>(outBuf.data());
            zs.avail_out = uInt(outBuf.size());
            rc = deflate(&zs, flush);
            if (rc == Z_STREAM_ERROR)
                fail(QStringLiteral("压缩账套文件失败。"));
            writePiece(out, outBuf.constData(), outBuf.size() - zs.avail_out);
        } while (zs.avail_out == 0);
        report(progress, done, size);
        if (flush == Z_FINISH) {
            // After finishing, any result other than Z_STREAM_END is treated as a failure.
            if (rc != Z_STREAM_END)
                fail(QStringLiteral("压缩账套文件失败。"));
            break;
        }
    }
    digest.size = size;
    digest.crc = quint32(crc);
    return digest;
}

// out may be null, which checks the backup and computes its digest without writing anything.
// Progress counts input bytes consumed against in.size().
BackupDigest ExpandBackupStream(QIODevice& in, QIODevice* out, const BackupProgress& progress) {
    char header[kHeaderSize];
    if (in.read(header, kHeaderSize) != kHeaderSize)
        failCorrupt();
    const qint64 expected = qFromLittleEndian<quint32>(header);
    const qint64 total = in.size();

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        fail(QStringLiteral("内存不足，无法解压备份文件。"));
    struct End {
        z_stream* zs;
        ~End() { inflateEnd(zs); }
    } end{&zs};

    QByteArray inBuf(qsizetype(kPiece), Qt::Uninitialized);
    QByteArray outBuf(qsizetype(kPiece), Qt::Uninitialized);
    uLong crc = crc32(0, nullptr, 0);
    qint64 produced = 0;
    qint64 consumed = kHeaderSize;
    bool ended = false;
    report(progress, consumed, total);
    while (!ended) {
        const qint64 n = in.read(inBuf.data(), inBuf.size());
        if (n < 0)
            fail(QStringLiteral("读取文件失败：%1").arg(FileErrorText(in)));
        if (n == 0)
            failCorrupt(); // the stream stops before its end
        consumed += n;
        zs.next_in = reinterpret_cast<Bytef*>(inBuf.data());
        zs.avail_in = uInt(n);
        do {
            zs.next_out = reinterpret_cast<Bytef*>(outBuf.data());
            zs.avail_out = uInt(outBuf.size());
            const int rc = inflate(&zs, Z_NO_FLUSH);
            if (rc == Z_MEM_ERROR)
                fail(QStringLiteral("内存不足，无法解压备份文件。"));
            // Z_BUF_ERROR alone means no progress was possible this round and is judged below.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                failCorrupt();
            const qint64 got = outBuf.size() - zs.avail_out;
            produced += got;
            // Output beyond the header's size is treated as damage as soon as it appears, not
            // after everything is written.
            if (produced > expected)
                failCorrupt();
            crc = crc32(crc, reinterpret_cast<const Bytef*>(outBuf.constData()), uInt(got));
            if (out)
                writePiece(*out, outBuf.constData(), got);
            if (rc == Z_STREAM_END) {
                ended = true;
                break;
            }
            // Z_BUF_ERROR while input is still waiting means inflate cannot continue, which counts
            // as damage.
            if (rc == Z_BUF_ERROR && zs.avail_in > 0)
                failCorrupt();
        } while (zs.avail_out == 0 || zs.avail_in > 0);
        report(progress, consumed, total);
    }
    // Bytes after the stream, or fewer bytes than the header promised, are damage.
    if (zs.avail_in > 0 || !in.atEnd() || produced != expected)
        failCorrupt();
    return BackupDigest{produced, quint32(crc)};
}

// Computes the same size and CRC-32 that the stream functions compute over the original, so a
// restored or source file can be compared with a backup's digest.
BackupDigest FileDigest(const QString& path, const BackupProgress& progress) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法读取文件%1：%2").arg(shown(path), FileErrorText(file)));
    QByteArray buf(qsizetype(kPiece), Qt::Uninitialized);
    uLong crc = crc32(0, nullptr, 0);
    qint64 size = 0;
    const qint64 total = file.size();
    for (;;) {
        const qint64 n = file.read(buf.data(), buf.size());
        if (n < 0)
            fail(QStringLiteral("无法读取文件%1：%2").arg(shown(path), FileErrorText(file)));
        if (n == 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buf.constData()), uInt(n));
        size += n;
        report(progress, size, total);
    }
    return BackupDigest{size, quint32(crc)};
}

// Holds everything between feed calls: the partly collected header, the inflate state and the
// counters. sink only receives output, which is then thrown away.
struct BackupStreamVerifier::State {
    z_stream zs{};
    bool zsReady = false;
    uchar header[kHeaderSize]{};
    int headerHave = 0;
    qint64 expected = 0;
    qint64 produced = 0;
    bool ended = false;
    QByteArray sink = QByteArray(64 * 1024, Qt::Uninitialized);

    ~State() {
        if (zsReady)
            inflateEnd(&zs);
    }
};

// If inflateInit fails, the throw destroys d with zsReady still false, so inflateEnd never runs on
// an uninitialised stream.
BackupStreamVerifier::BackupStreamVerifier() : d(std::make_unique<State>()) {
    if (inflateInit(&d->zs) != Z_OK)
        fail(QStringLiteral("内存不足，无法检查备份文件。"));
    d->zsReady = true;
}

BackupStreamVerifier::~BackupStreamVerifier() = default;

void BackupStreamVerifier::feed(QByteArrayView piece) {
    const char* p = piece.data();
    qint64 left = piece.size();
    // Header bytes may arrive split across pieces; expected is set once the fourth byte arrives.
    while (left > 0 && d->headerHave < kHeaderSize) {
        d->header[d->headerHave++] = uchar(*p++);
        --left;
        if (d->headerHave == kHeaderSize)
            d->expected = qFromLittleEndian<quint32>(d->header);
    }
    while (left > 0) {
        // Any input after the stream has ended, in this feed or a later one, is damage.
        if (d->ended)
            failCorrupt();
        // Steps of at most 2^30 bytes keep the count within zlib's uInt avail_in.
        const uInt step = uInt(std::min<qint64>(left, 1 << 30));
        d->zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p));
        d->zs.avail_in = step;
        for (;;) {
            d->zs.next_out = reinterpret_cast<Bytef*>(d->sink.data());
            d->zs.avail_out = uInt(d->sink.size());
            const int rc = inflate(&d->zs, Z_NO_FLUSH);
            d->produced += d->sink.size() - d->zs.avail_out;
            if (d->produced > d->expected)
                failCorrupt();
            if (rc == Z_STREAM_END) {
                d->ended = true;
                if (d->zs.avail_in > 0)
                    failCorrupt();
                break;
            }
            if (rc == Z_MEM_ERROR)
                fail(QStringLiteral("内存不足，无法检查备份文件。"));
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                failCorrupt();
            // When all input is taken and the sink was not filled, this step is done.
            if (d->zs.avail_in == 0 && d->zs.avail_out != 0)
                break;
            // No progress possible: fine only when the input is used up.
            if (rc == Z_BUF_ERROR) {
                if (d->zs.avail_in > 0)
                    failCorrupt();
                break;
            }
        }
        p += step;
        left -= step;
    }
}

// Call after the last feed. A backup cut short, even inside its header, fails here.
void BackupStreamVerifier::finish() {
    if (d->headerHave < kHeaderSize || !d->ended || d->produced != d->expected)
        failCorrupt();
}

// If the folder is group-writable, the file takes the folder's group (uid_t(-1) leaves the owner
// unchanged) and gets read/write for owner and group; otherwise read/write for the owner only. A
// failed stat counts as not shared.
bool GiveAccountSetMode(const QFileDevice& file, const QString& folder) {
    struct stat dir {};
    const bool shared = ::stat(QFile::encodeName(folder).constData(), &dir) == 0 && (dir.st_mode & S_IWGRP);
    if (shared && ::fchown(file.handle(), uid_t(-1), dir.st_gid) != 0)
        return false;
    return ::fchmod(file.handle(), shared ? (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP) : (S_IRUSR | S_IWUSR)) ==
           0;
}

} // namespace vx
