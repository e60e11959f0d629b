#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <stdexcept>

#include <functional>
#include <memory>

class QFileDevice;
class QIODevice;

// The ".fbz" backup file: the length of the database file as an unsigned 32-bit
// little-endian number, then the whole file as one zlib stream. The length field
// limits a database file to 4 GiB - 1 byte.
//
// Every function throws std::runtime_error with the text to show the user.

namespace vx {

inline constexpr qint64 kMaxBackupSourceSize = 0xFFFFFFFFLL;

QByteArray MakeBackupBytes(const QByteArray& raw);
// Reads the database file once (memory-mapped where possible) and compresses it.
QByteArray MakeBackupBytesFromFile(const QString& dbFile);
// Checks the header and the stream and returns the database file's bytes.
QByteArray ReadBackupBytes(const QByteArray& backup);

// Neither leaves a half-written target: they write a temporary file in the
// target's folder and rename it over the target only once it is complete.
void WriteBackupFile(const QString& dbFile, const QString& backupPath);
void RestoreBackupFile(const QString& backupPath, const QString& dbFile);

// Length and CRC-32 of a database image: what a backup's read-back is compared with.
struct BackupDigest {
    qint64 size = 0;
    quint32 crc = 0;
    bool operator==(const BackupDigest&) const = default;
};

// Told the bytes done so far and the total; returning false stops the work
// (BackupCancelled is thrown).
using BackupProgress = std::function<bool(qint64 done, qint64 total)>;

class BackupCancelled : public std::runtime_error {
public:
    BackupCancelled();
};

// Streams `size` bytes of `in` into the ".fbz" format on `out`, a piece at a
// time (zlib level 9), and returns the digest of what it read.
BackupDigest CompressBackupStream(QIODevice& in, qint64 size, QIODevice& out,
                                  const BackupProgress& progress = {});
// Checks the ".fbz" on `in` while expanding it, writes the database image to
// `out` unless it is null, and returns the image's digest.
BackupDigest ExpandBackupStream(QIODevice& in, QIODevice* out, const BackupProgress& progress = {});
// Gives a backup or account-set file being written the mode of the business it holds: the owner
// alone (0600), or the owner and the folder's group (0660, that group's) in a folder its group
// may write, as a database server's data folder is. Whatever the umask. False when refused.
bool GiveAccountSetMode(const QFileDevice& file, const QString& folder);

// Digest of a whole file, read in pieces.
BackupDigest FileDigest(const QString& path, const BackupProgress& progress = {});

// Checks a backup that arrives in pieces without keeping the decompressed bytes:
// feed() every piece in order, then finish(). Both throw on damage.
class BackupStreamVerifier {
public:
    BackupStreamVerifier();
    ~BackupStreamVerifier();
    BackupStreamVerifier(const BackupStreamVerifier&) = delete;
    BackupStreamVerifier& operator=(const BackupStreamVerifier&) = delete;

    void feed(QByteArrayView piece);
    void finish();

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace vx
