/*
 * Tests file-level backup and restore of an account set. MakeVerifiedBackup writes a compressed
 * .fbz and returns a digest of its source; RestoreAccountSet replaces a set's file from a .fbz or
 * a plain database file; RecoverInterruptedFiles deals with what an interrupted run left. The
 * cases check that rows come back, the modes of the written files, refusal of damaged, foreign and
 * in-use sources with the current file's bytes kept, failures and crashes midway that leave a
 * working set, and the backup name derived from a save-dialog choice.
 */
#include "admin/Backup.h"
#include "common/Text.h"
#include "data/AccountSets.h"
#include "data/BackupFile.h"
#include "testutil/TestDb.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <random>

#include <sys/stat.h>

using namespace vx;
using namespace vx::admin;

namespace {

// A file that cannot be opened reads as an empty array, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failing ASSERT here leaves only this helper; the calling test carries on.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Every row of the tables a restore must bring back, as text, in key order.
QStringList dump(db::Attachment& att) {
    QStringList out;
    // One read-only transaction serves all three queries, so the rows come from a single snapshot.
    db::Transaction tr(att, db::Transaction::Mode::ReadOnly);
    for (const char* sql : {"SELECT * FROM ZLSPINFO ORDER BY 1", "SELECT * FROM ZLCOMPANY",
                            "SELECT * FROM ZLCKINFO ORDER BY 1"}) {
        db::Query q(att, QString::fromUtf8(sql));
        q.execute(tr);
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.columnCount(); ++i)
                row << db::toText(q.value(i));
            // Each row becomes one line of fields joined by '|', so comparing two dumps compares
            // every value.
            out << row.join(u'|');
        }
    }
    return out;
}

QString restoreMessage(const QString& source, const QString& target, const RestoreHooks& hooks = {},
                       QString* detail = nullptr) {
    // Returns an empty string on success. A BackupError becomes its short text, and its detail is
    // stored when a pointer is given. Other exceptions pass through, which the crash test relies
    // on.
    try {
        RestoreAccountSet(source, target, {}, hooks);
    } catch (const BackupError& e) {
        if (detail)
            *detail = e.detail();
        return e.text();
    }
    return {};
}

// close drops the fixture's connection so the database file is not in use during a backup or
// restore; reopen connects again through ConnToLocalFireBird.
struct Fixture {
    test::DmFixture f;
    QString backupDir() const { return f.app().appPath() + QStringLiteral("Backup/"); }
    Fixture() { QDir().mkpath(backupDir()); }
    void close() { f.conn().disconnect(); }
    void reopen() { f.dm().ConnToLocalFireBird(); }
};

} // namespace

TEST(Backup, RestoreBringsBackTheRowsOfTheBackup) {
    Fixture x;
    x.f.exec(QStringLiteral("INSERT INTO ZLCOMPANY (COMPANYNAME) VALUES ('甲公司')"));
    const QStringList before = dump(x.f.conn());
    x.close();
    const QString fbz = x.backupDir() + QStringLiteral("day1.fbz");
    // The digest describes the source file: its size and the whole digest match the database that
    // was backed up.
    const BackupDigest digest = MakeVerifiedBackup(x.f.dbPath(), fbz);
    EXPECT_EQ(digest.size, QFileInfo(x.f.dbPath()).size());
    EXPECT_EQ(digest, FileDigest(x.f.dbPath()));
    // Nothing but the backup is left in the folder.
    EXPECT_EQ(QDir(x.backupDir()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("day1.fbz")});

    x.reopen();
    x.f.exec(QStringLiteral("UPDATE ZLCOMPANY SET COMPANYNAME = '乙公司'"));
    x.f.exec(QStringLiteral("DELETE FROM ZLCKINFO"));
    ASSERT_NE(dump(x.f.conn()), before);
    x.close();

    // The restore succeeds into the closed file, and the file's size returns to that of the
    // backed-up database.
    EXPECT_EQ(restoreMessage(fbz, x.f.dbPath()), QString());
    EXPECT_EQ(QFileInfo(x.f.dbPath()).size(), digest.size);
    x.reopen();
    EXPECT_EQ(dump(x.f.conn()), before);
    // No temporary or moved-aside file stays in the data folder.
    for (const QString& name : QDir(x.f.app().dataDir()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();

    // A plain database file restores as well.
    x.close();
    const QString copy = x.backupDir() + QStringLiteral("copy.fdb");
    ASSERT_TRUE(QFile::copy(x.f.dbPath(), copy));
    EXPECT_EQ(restoreMessage(copy, x.f.dbPath()), QString());
}

// A backup and a restored account set hold the firm's whole business: readable by the owner
// alone whatever the umask, or by the group of a folder shared with a database server.
TEST(Backup, BackupsAndRestoredSetsAreNotReadableByOthers) {
    Fixture x;
    x.close();
    // Under umask 022, new files would normally be readable by group and others; the expected
    // modes below must hold despite this. The old mask is put back at the end.
    const mode_t oldMask = ::umask(022);
    struct Case {
        const char* name;
        bool sharedFolder;
        QFileDevice::Permissions expected;
    };
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // In a folder whose group may write, the files also get group read and write; otherwise only
    // the owner may read and write them.
    const Case cases[] = {
        {"private folder", false, owner},
        {"folder its group may write", true, owner | QFileDevice::ReadGroup | QFileDevice::WriteGroup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QFile::setPermissions(
            dir.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                (c.sharedFolder ? QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                : QFileDevice::Permissions()));
        const QString fbz = dir.filePath(QStringLiteral("b.fbz"));
        MakeVerifiedBackup(x.f.dbPath(), fbz);
        // The User flags describe the current user's access and would duplicate the owner bits, so
        // they are masked out before the comparison.
        const auto mode = [](const QString& path) {
            return QFile::permissions(path) &
                   ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        };
        EXPECT_EQ(mode(fbz), c.expected);
        const QString restored = dir.filePath(QStringLiteral("r.FDB"));
        // The target must already exist, so the check is on the mode of a replaced file rather
        // than a newly created one.
        ASSERT_TRUE(QFile::copy(x.f.dbPath(), restored));
        EXPECT_EQ(restoreMessage(fbz, restored), QString());
        EXPECT_EQ(mode(restored), c.expected);
    }
    ::umask(oldMask);
}

TEST(Backup, DamagedOrForeignSourceIsRefusedAndTheAccountSetKeepsItsBytes) {
    Fixture x;
    x.close();
    const QString fbz = x.backupDir() + QStringLiteral("good.fbz");
    MakeVerifiedBackup(x.f.dbPath(), fbz);
    const QByteArray good = readAll(fbz);
    // The fixed seed gives the same noise on every run.
    std::mt19937 gen(5);
    QByteArray noise(200000, Qt::Uninitialized);
    for (char& c : noise)
        c = char(gen());
    QByteArray wrongLength = good;
    // Lowers the little-endian 32-bit value at the start of the backup by 16, so the header
    // disagrees with the data that follows.
    qToLittleEndian<quint32>(qFromLittleEndian<quint32>(good.constData()) - 16, wrongLength.data());
    QByteArray flipped = good;
    // Flips a single bit in the middle of the compressed data.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x40);
    // A valid backup of a database that is not an account set.
    const QString listDb = x.f.app().dataDir() + ListDatabaseFileName();
    const QString foreignFbz = x.backupDir() + QStringLiteral("foreign.fbz");
    MakeVerifiedBackup(listDb, foreignFbz);

    struct Case {
        const char* name;
        QString file;
        QByteArray bytes; // written to `file` unless empty
    };
    const Case cases[] = {
        {"truncated", QStringLiteral("t.fbz"), good.left(good.size() - 100)},
        {"wrong length header", QStringLiteral("l.fbz"), wrongLength},
        {"damaged stream", QStringLiteral("d.fbz"), flipped},
        {"random bytes named .fbz", QStringLiteral("r.fbz"), noise},
        {"random bytes named .fdb", QStringLiteral("r.fdb"), noise},
        {"empty .fdb", QStringLiteral("e.FDB"), QByteArray()},
        {"compressed noise", QStringLiteral("noise.fbz"), QByteArray()},
        {"backup of another database", QStringLiteral("foreign.fbz"), QByteArray()},
    };
    // A well-formed backup of something that is no database at all.
    {
        // The noise is compressed into a well-formed .fbz, so only the content check can reject
        // it.
        QBuffer in(&noise);
        in.open(QIODevice::ReadOnly);
        QFile out(x.backupDir() + QStringLiteral("noise.fbz"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        CompressBackupStream(in, noise.size(), out);
    }
    const QByteArray original = readAll(x.f.dbPath());
    const QStringList notDatabase = {QStringLiteral("r.fdb"), QStringLiteral("e.FDB"),
                                     QStringLiteral("noise.fbz")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = x.backupDir() + c.file;
        // Cases with no bytes write a file only if none exists yet. This gives e.FDB an empty
        // file, while noise.fbz and foreign.fbz keep what was written above.
        if (!c.bytes.isEmpty() || !QFile::exists(path))
            writeAll(path, c.bytes);
        QString detail;
        EXPECT_EQ(restoreMessage(path, x.f.dbPath(), {}, &detail), QStringLiteral("恢复失败。"));
        // The file the user chose is named, never the copy being written.
        EXPECT_FALSE(detail.contains(QStringLiteral("restore-"))) << detail.toStdString();
        // For the three non-database sources the detail must name the file in native separators;
        // for the other cases only the short text is checked.
        if (notDatabase.contains(c.file))
            EXPECT_EQ(detail, QStringLiteral("文件不是有效的账套：") + QDir::toNativeSeparators(path) +
                                  QStringLiteral("（不是Firebird数据库文件）"));
        EXPECT_EQ(readAll(x.f.dbPath()), original);
        // No file with "restore" in its name may remain in the data folder after a refusal.
        EXPECT_EQ(
            QDir(x.f.app().dataDir()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("restore")),
            QStringList());
    }
    // A missing source has its own message, separate from the generic failure.
    EXPECT_EQ(restoreMessage(x.backupDir() + QStringLiteral("missing.fbz"), x.f.dbPath()),
              QStringLiteral("源文件不存在。"));
}

TEST(Backup, RestoreThatFailsMidwayLeavesTheOldAccountSetWorking) {
    Fixture x;
    x.f.exec(QStringLiteral("INSERT INTO ZLCOMPANY (COMPANYNAME) VALUES ('旧账套')"));
    x.close();
    const QString fbz = x.backupDir() + QStringLiteral("b.fbz");
    MakeVerifiedBackup(x.f.dbPath(), fbz);
    x.reopen();
    x.f.exec(QStringLiteral("UPDATE ZLCOMPANY SET COMPANYNAME = '新数据'"));
    x.close();
    const QString data = x.f.app().dataDir();
    const QStringList filesBefore = QDir(data).entryList(QDir::Files | QDir::Hidden);

    struct Case {
        const char* name;
        RestoreHooks hooks;
        bool sameBytes; // refused before the current file was touched
    };
    Case cases[] = {{"disk fills up while the backup expands", {}, true},
                    {"disk fills up while a database file is copied", {}, true},
                    {"the restored set fails its check after the swap", {}, false}};
    // The first two cases set spaceLeft; the third throws from afterSwap, after the current file
    // has been replaced.
    cases[0].hooks.spaceLeft = 100000;
    cases[1].hooks.spaceLeft = 100000;
    cases[2].hooks.afterSwap = [] { throw std::runtime_error("disk full"); };
    // The backup is expanded into a plain database file, so the second case runs the copy path of
    // a plain source.
    const QString plain = x.backupDir() + QStringLiteral("plain.fdb");
    {
        QFile in(fbz);
        QFile out(plain);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        ExpandBackupStream(in, &out);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray original = readAll(x.f.dbPath());
        // The case is told apart by its address: only the second case restores from the plain
        // file.
        const QString source = &c == &cases[1] ? plain : fbz;
        EXPECT_EQ(restoreMessage(source, x.f.dbPath(), c.hooks),
                  QStringLiteral("数据恢复失败，可能数据文件已经被占用，请稍后再试。"));
        if (c.sameBytes) {
            EXPECT_EQ(readAll(x.f.dbPath()), original);
        }
        // An identical listing shows that no temporary or moved-aside file remains, and the
        // company name still holds the value written after the backup.
        EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden), filesBefore);
        x.reopen();
        EXPECT_EQ(x.f.scalar(QStringLiteral("SELECT COMPANYNAME FROM ZLCOMPANY")), QStringLiteral("新数据"));
        x.close();
    }
}

// A crash at the worst moment of a restore: the account set's name still holds a whole set,
// and what the crash left behind is recovered or removed at the next start.
TEST(Backup, ACrashDuringRestoreLeavesAWholeSetAndLeftoversAreRecovered) {
    Fixture x;
    x.close();
    const QString fbz = x.backupDir() + QStringLiteral("b.fbz");
    MakeVerifiedBackup(x.f.dbPath(), fbz);
    x.reopen();
    x.f.exec(QStringLiteral("UPDATE ZLCOMPANY SET COMPANYNAME = '恢复前'"));
    x.close();
    const QString data = x.f.app().dataDir();
    const QString name = QFileInfo(x.f.dbPath()).fileName();

    // Not a std::exception: nothing of the restore handles it, it leaves as a crash would.
    struct Crash {};
    RestoreHooks crash;
    // Crash derives from nothing, so only the test's EXPECT_THROW catches it.
    crash.afterSwap = [] { throw Crash{}; };
    EXPECT_THROW(RestoreAccountSet(fbz, x.f.dbPath(), {}, crash), Crash);
    CheckAccountSetFile(x.f.dbPath()); // whole: the backup's set took the name in one step
    // Exactly one hidden leftover remains beside the set after the crash.
    const QStringList left = QDir(data).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1) << left.join(u' ').toStdString();
    // Still being written, as far as anybody can tell: kept.
    EXPECT_TRUE(RecoverInterruptedFiles(data).isEmpty());
    // With 0 as the second argument, the same leftover is reported once and removed.
    EXPECT_EQ(RecoverInterruptedFiles(data, 0).size(), 1);
    EXPECT_TRUE(QDir(data).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty());

    // A crash between the renames of a file system that cannot swap in one step: the set moved
    // aside goes back under its name; the half-placed replacement goes.
    const QByteArray before = readAll(x.f.dbPath());
    // Builds what an interrupted two-rename swap leaves behind: the real set moved to a hidden
    // ".old-1-0" name, a partial ".restore-1-0" file beside it, and a ".part" file in the backup
    // folder.
    const QString aside = data + u'.' + name + QStringLiteral(".old-1-0");
    ASSERT_TRUE(QFile::rename(x.f.dbPath(), aside));
    writeAll(data + u'.' + name + QStringLiteral(".restore-1-0"), QByteArray(5000, 'x'));
    writeAll(x.backupDir() + QStringLiteral(".b.fbz.part-1-0"), QByteArray(10, 'x'));
    // Two reports are expected for the data folder, the first naming the set. The set's original
    // bytes return under its name.
    const QStringList said = RecoverInterruptedFiles(data, 0);
    ASSERT_EQ(said.size(), 2) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said.first().contains(name)) << said.first().toStdString();
    EXPECT_EQ(readAll(x.f.dbPath()), before);
    EXPECT_TRUE(QDir(data).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty());
    // Recovery handles one folder per call, so the backup folder's ".part" file is removed by a
    // separate call.
    EXPECT_EQ(RecoverInterruptedFiles(x.backupDir(), 0).size(), 1);
    EXPECT_EQ(QDir(x.backupDir()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("b.fbz")});
}

// A backup of a file still open for writing fails with InUseText and leaves no file; a restore
// onto such a file fails and keeps its bytes.
TEST(Backup, FileInUseIsRefusedAndNothingIsWritten) {
    Fixture x;
    const QString fbz = x.backupDir() + QStringLiteral("busy.fbz");
    // The fixture's own attachment is still open, writing.
    x.f.exec(QStringLiteral("INSERT INTO ZLCOMPANY (COMPANYNAME) VALUES ('x')"));
    try {
        MakeVerifiedBackup(x.f.dbPath(), fbz);
        ADD_FAILURE() << "backup of a file in use was made";
    } catch (const BackupError& e) {
        EXPECT_EQ(e.text(), InUseText());
    }
    EXPECT_FALSE(QFile::exists(fbz));
    // Nor is a file in use replaced by a restore.
    x.close();
    // The backup is made while the file is closed, and the file is then reopened, so the restore
    // meets a file in use.
    MakeVerifiedBackup(x.f.dbPath(), fbz);
    x.reopen();
    const QByteArray original = readAll(x.f.dbPath());
    EXPECT_EQ(restoreMessage(fbz, x.f.dbPath()),
              QStringLiteral("数据恢复失败，可能数据文件已经被占用，请稍后再试。"));
    EXPECT_EQ(readAll(x.f.dbPath()), original);
}

TEST(Backup, FailedOrCancelledBackupLeavesNoFileUnderTheName) {
    Fixture x;
    x.close();
    const QString fbz = x.backupDir() + QStringLiteral("keep.fbz");
    writeAll(fbz, "an older backup");
    // The progress callback's answer changes after the first call, and the backup ends in
    // BackupCancelled. The older file under the name is kept byte for byte, and no second file
    // appears.
    EXPECT_THROW(MakeVerifiedBackup(x.f.dbPath(), fbz, [](qint64 done, qint64) { return done == 0; }),
                 BackupCancelled);
    EXPECT_EQ(readAll(fbz), QByteArray("an older backup"));
    EXPECT_EQ(QDir(x.backupDir()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A folder that does not exist.
    EXPECT_THROW(MakeVerifiedBackup(x.f.dbPath(), x.backupDir() + QStringLiteral("no/such.fbz")),
                 BackupError);

    // Larger than the length field holds: refused before anything is read (a sparse file).
    QTemporaryDir tmp;
    const QString huge = tmp.filePath(QStringLiteral("huge.FDB"));
    QFile h(huge);
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    // Resizing makes a sparse file one byte over kMaxBackupSourceSize without writing data, so the
    // size check is reached cheaply.
    ASSERT_TRUE(h.resize(kMaxBackupSourceSize + 1));
    h.close();
    try {
        MakeVerifiedBackup(huge, tmp.filePath(QStringLiteral("huge.fbz")));
        ADD_FAILURE() << "a file over 4 GiB was backed up";
    } catch (const BackupError& e) {
        EXPECT_TRUE(e.detail().contains(QStringLiteral("4 GB"))) << e.fullText().toStdString();
    }
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("huge.fbz"))));
}

// A ".fdb" suffix in any case becomes ".fbz"; a name without a suffix gets ".fbz"; ".fbz" and
// ".FBZ" are kept as they are.
TEST(Backup, BackupNameFromTheSaveDialog) {
    const struct {
        const char* chosen;
        const char* backup;
    } cases[] = {{"/b/abc", "/b/abc.fbz"},
                 {"/b/abc.fdb", "/b/abc.fbz"},
                 {"/b/abc.FDB", "/b/abc.fbz"},
                 {"/b/abc.fbz", "/b/abc.fbz"},
                 {"/b/abc.FBZ", "/b/abc.FBZ"}};
    for (const auto& c : cases)
        EXPECT_EQ(BackupNameFor(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.backup)) << c.chosen;
}
