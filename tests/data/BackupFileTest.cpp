/*
 * Tests the backup format. MakeBackupBytes writes the raw size as a four-byte little-endian length
 * followed by compressed data, and ReadBackupBytes reverses it. BackupStreamVerifier checks the
 * same format when fed in pieces and then finished. Every kind of damage shown must throw
 * std::runtime_error carrying one fixed message. WriteBackupFile and RestoreBackupFile must leave
 * no partial or extra files when they fail.
 */
#include "data/BackupFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>

namespace {

// The fixed seed makes the data reproducible. Random bytes barely compress, which exercises the
// incompressible path.
QByteArray randomBytes(qsizetype size, unsigned seed = 7) {
    std::mt19937 gen(seed);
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

// Runs the verifier over `backup` in pieces of `step` bytes.
void verifyInPieces(const QByteArray& backup, qsizetype step) {
    vx::BackupStreamVerifier verifier;
    // std::min cuts the last piece short so the total fed equals the backup size. Any exception
    // from feed or finish escapes to the caller.
    for (qsizetype at = 0; at < backup.size(); at += step)
        verifier.feed(QByteArrayView(backup.constData() + at, std::min(step, backup.size() - at)));
    verifier.finish();
}

std::string corruptText() {
    // The exact message every refused backup must carry.
    return QStringLiteral("备份文件已损坏。").toStdString();
}

struct RoundTripCase {
    const char* name;
    QByteArray raw;
};

// Even empty input yields at least the four-byte header, and the length field holds the raw size,
// not the compressed size.
TEST(BackupFile, RoundTripKeepsBytesAndWritesLittleEndianLength) {
    const RoundTripCase cases[] = {
        {"empty", QByteArray()},
        {"short", QByteArray("abc")},
        {"incompressible", randomBytes(300001)},
        {"highly compressible", QByteArray(2 * 1024 * 1024, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray backup = vx::MakeBackupBytes(c.raw);
        ASSERT_GE(backup.size(), 4);
        EXPECT_EQ(qFromLittleEndian<quint32>(backup.constData()), quint32(c.raw.size()));
        EXPECT_EQ(vx::ReadBackupBytes(backup), c.raw);
        // Split so that the header itself arrives in pieces too.
        EXPECT_NO_THROW(verifyInPieces(backup, 3));
        // A 40000-byte step hands the verifier large runs of the stream in a single feed.
        EXPECT_NO_THROW(verifyInPieces(backup, 40000));
    }
}

struct DamageCase {
    const char* name;
    std::function<QByteArray(QByteArray)> damage;
};

TEST(BackupFile, DamagedBackupIsRefused) {
    // 5000 random plus 5000 repeated bytes make 10000 raw bytes, so the length field of this good
    // backup is 10000.
    const QByteArray good = vx::MakeBackupBytes(randomBytes(5000) + QByteArray(5000, 'a'));
    // Overwrites only the header's length and leaves the compressed stream intact, so these cases
    // test the length check alone.
    auto withLength = [](QByteArray b, quint32 length) {
        qToLittleEndian(length, b.data());
        return b;
    };
    // Each case must be refused both by ReadBackupBytes and by the piecewise verifier. Lengths one
    // off in either direction and a byte after a complete stream all count as damage.
    const DamageCase cases[] = {
        {"shorter than the header", [](QByteArray b) { return b.left(3); }},
        {"header only", [](QByteArray b) { return b.left(4); }},
        {"length one more", [&](QByteArray b) { return withLength(b, 10001); }},
        {"length one less", [&](QByteArray b) { return withLength(b, 9999); }},
        {"huge length", [&](QByteArray b) { return withLength(b, 0xFFFFFFFFu); }},
        {"truncated stream", [](QByteArray b) { return b.left(b.size() - 1); }},
        {"flipped byte",
         [](QByteArray b) {
             b[b.size() / 2] = char(b[b.size() / 2] ^ 0x55);
             return b;
         }},
        {"trailing byte", [](QByteArray b) { return b + "x"; }},
        {"not zlib at all", [](QByteArray b) { return b.left(4) + QByteArray(200, 'z'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bad = c.damage(good);
        try {
            vx::ReadBackupBytes(bad);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), corruptText());
        }
        EXPECT_THROW(verifyInPieces(bad, 1000), std::runtime_error);
    }
}

class BackupFileOnDisk : public ::testing::Test {
protected:
    QString path(const QString& name) const { return tmp.filePath(name); }
    // Every file left in the folder, sorted, for readable comparisons.
    std::string entries() const {
        // Hidden files are listed too, so a leftover temporary file would show up in the
        // comparison.
        return QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(u' ').toStdString();
    }

    QTemporaryDir tmp;
};

// Restore overwrites an existing target with the raw bytes. Only the three expected files remain,
// so no temporary file survives.
TEST_F(BackupFileOnDisk, WriteThenRestoreGivesIdenticalFile) {
    const QByteArray raw = randomBytes(100000) + QByteArray(100000, '\0');
    writeAll(path(QStringLiteral("a.FDB")), raw);

    vx::WriteBackupFile(path(QStringLiteral("a.FDB")), path(QStringLiteral("a.fbz")));
    EXPECT_EQ(readAll(path(QStringLiteral("a.fbz"))), vx::MakeBackupBytes(raw));

    writeAll(path(QStringLiteral("b.FDB")), "older contents");
    vx::RestoreBackupFile(path(QStringLiteral("a.fbz")), path(QStringLiteral("b.FDB")));
    EXPECT_EQ(readAll(path(QStringLiteral("b.FDB"))), raw);
    EXPECT_EQ(entries(), "a.FDB a.fbz b.FDB");
}

// A backup ten bytes short must fail before the target is touched, and no restore file may be left
// beside it.
TEST_F(BackupFileOnDisk, FailedRestoreLeavesTargetUntouched) {
    QByteArray backup = vx::MakeBackupBytes(randomBytes(20000));
    backup.chop(10);
    writeAll(path(QStringLiteral("bad.fbz")), backup);
    writeAll(path(QStringLiteral("cur.FDB")), "current account set");

    EXPECT_THROW(vx::RestoreBackupFile(path(QStringLiteral("bad.fbz")), path(QStringLiteral("cur.FDB"))),
                 std::runtime_error);
    EXPECT_EQ(readAll(path(QStringLiteral("cur.FDB"))), QByteArray("current account set"));
    EXPECT_EQ(entries(), "bad.fbz cur.FDB");
}

// Neither a missing source nor a missing target folder may leave a partial backup file behind.
TEST_F(BackupFileOnDisk, MissingSourceOrTargetFolderFailsWithoutLeavingFiles) {
    writeAll(path(QStringLiteral("a.FDB")), "x");
    EXPECT_THROW(vx::WriteBackupFile(path(QStringLiteral("none.FDB")), path(QStringLiteral("n.fbz"))),
                 std::runtime_error);
    EXPECT_THROW(vx::WriteBackupFile(path(QStringLiteral("a.FDB")), path(QStringLiteral("no/such/a.fbz"))),
                 std::runtime_error);
    EXPECT_EQ(entries(), "a.FDB");
}

TEST_F(BackupFileOnDisk, FileOverFourGibibytesIsRefusedBeforeReading) {
    // Sparse: takes no disk space and is never read.
    QFile big(path(QStringLiteral("big.FDB")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over kMaxBackupSourceSize is enough. The error must name the 4 GB limit, and no
    // output file may appear.
    ASSERT_TRUE(big.resize(vx::kMaxBackupSourceSize + 1));
    big.close();
    try {
        vx::WriteBackupFile(big.fileName(), path(QStringLiteral("big.fbz")));
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).contains(QStringLiteral("4 GB"))) << e.what();
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("big.fbz"))));
}

} // namespace
