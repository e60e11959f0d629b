/*
 * Makes verified compressed backups of local account-set files and restores them. The live file is
 * only ever replaced by a rename or a name exchange inside its own folder. Every temporary file
 * gets a hidden name beside its destination from freeNameBeside, built from the name, a tag (part,
 * restore or old), a time and a counter, which is the pattern RecoverInterruptedFiles matches
 * after a crash. A backup is written to a part file, synced, checked against the source's stamp
 * and expanded again to compare digests before it is renamed into place. A restore builds and
 * checks a restore file, requires the target to be unattached, swaps it in, checks it again under
 * the target's name and swaps back on failure.
 */
#include "admin/Backup.h"

#include "common/AppPaths.h"
#include "common/SystemErrors.h"
#include "common/Text.h"
#include "data/AccountSets.h"
#include "data/FbDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vx::admin {
namespace {

QString backupFailed() {
    return QStringLiteral("备份失败。");
}
QString restoreFailed() {
    return QStringLiteral("恢复失败。");
}
QString replaceFailed() {
    return QStringLiteral("数据恢复失败，可能数据文件已经被占用，请稍后再试。");
}

// A BackupError keeps its detail line in fullText(); any other exception is turned into text by
// ErrorText.
QString reasonOf(const std::exception& e) {
    if (auto be = dynamic_cast<const BackupError*>(&e))
        return be->fullText();
    return ErrorText(e);
}

// A name beside `path` that no file has yet.
QString freeNameBeside(const QString& path, const QString& tag) {
    // Candidates look like .name.tag-<ms>-<i> in the same folder, for example .A.FDB.part-<ms>-0
    // for A.FDB; the counter grows only while a name is already taken, and the leading dot hides
    // the file.
    const QFileInfo info(path);
    const QString stem = QStringLiteral(".") + info.fileName() + u'.' + tag + u'-' +
                         QString::number(QDateTime::currentMSecsSinceEpoch());
    for (int i = 0;; ++i) {
        const QString candidate = info.dir().filePath(stem + u'-' + QString::number(i));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// Nanosecond change time and size: a write to the file during the copy changes them.
struct FileStamp {
    // A failed stat returns this default (size -1), so a file that vanishes during a backup also
    // compares unequal to a real stamp.
    qint64 sec = 0, nsec = 0, size = -1;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec), qint64(st.st_size)};
}

// Makes the data of `file` durable before it is renamed over anything.
bool syncFile(QFile& file) {
    // flush() first pushes Qt's own buffer to the descriptor, so the fsync covers every byte
    // written so far.
    return file.flush() && ::fsync(file.handle()) == 0;
}

void syncFolderOf(const QString& path) {
    // Syncing the folder makes a rename inside it durable; a folder that cannot be opened is
    // skipped without error.
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool renameOver(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Swaps two names in one step of the file system. Where the file system cannot, in three
// renames through an ".old-" name, which RecoverInterruptedFiles puts back after a crash.
bool exchange(const QString& a, const QString& b) {
    if (::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                    RENAME_EXCHANGE) == 0)
        return true;
    // EINVAL and ENOSYS mean the kernel or file system lacks the exchange flag; any other error is
    // a real failure and stays in errno for the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The fallback moves b aside under an .old- name, gives a the name b, then gives the aside
    // file the name a, so on success the two files have swapped just as with the exchange.
    const QString aside = freeNameBeside(b, QStringLiteral("old"));
    if (!renameOver(b, aside))
        return false;
    if (!renameOver(a, b)) {
        // When a cannot take b's name, b is put back and the first failure's errno is restored, so
        // systemError() describes the real cause.
        const int err = errno;
        renameOver(aside, b);
        errno = err;
        return false;
    }
    return renameOver(aside, a);
}

QString systemError() {
    return SystemErrorText(errno);
}

QSet<QString> accountSetTables() {
    // Built once from the CREATE TABLE statements of the account-set schema script and
    // upper-cased, so the names compare with the catalogue names read in CheckAccountSetFile.
    static const QSet<QString> tables = [] {
        QSet<QString> out;
        static const QRegularExpression re(QStringLiteral("CREATE\\s+TABLE\\s+(\\w+)"),
                                           QRegularExpression::CaseInsensitiveOption);
        auto it = re.globalMatch(SchemaScript(QStringLiteral("vxSale.sql")));
        while (it.hasNext())
            out.insert(it.next().captured(1).toUpper());
        // Sets from before the operation log get its tables when they are opened.
        out.remove(QStringLiteral("OPLOG"));
        out.remove(QStringLiteral("OPLOGHEAD"));
        return out;
    }();
    return tables;
}

db::ConnectParams localParams(const QString& file) {
    db::ConnectParams p;
    p.database = file;
    p.embedded = true;
    // The embedded attachment waits at most two seconds for a lock, so a busy file fails quickly
    // instead of stalling the check.
    p.lockTimeoutSeconds = 2;
    return p;
}

// The replacement file; a test may make it run out of space.
constexpr int kHeaderBytes = 20;

QString notDatabaseText(const QString& shownName) {
    return QStringLiteral("文件不是有效的账套：") + QDir::toNativeSeparators(shownName) +
           QStringLiteral("（不是Firebird数据库文件）");
}

// The replacement being written. Its first bytes must be a database's header page: anything
// else stops the restore at once instead of after expanding gigabytes of it.
class ReplacementFile : public QFile {
public:
    // A spaceLeft below zero means no limit; otherwise writes past that many bytes fail as if the
    // disk were full.
    ReplacementFile(const QString& path, qint64 spaceLeft) : QFile(path), m_left(spaceLeft) {}
    bool notDatabase() const { return m_notDatabase; }

protected:
    qint64 writeData(const char* data, qint64 len) override {
        // The first 20 bytes are gathered across however many writes bring them; the check runs
        // once, when the 20th byte arrives, and later writes skip this block.
        if (m_head.size() < kHeaderBytes) {
            m_head.append(data, std::min<qint64>(len, kHeaderBytes - m_head.size()));
            if (m_head.size() == kHeaderBytes && !LooksLikeDatabaseHeader(m_head)) {
                m_notDatabase = true;
                return -1;
            }
        }
        if (m_left < 0)
            return QFile::writeData(data, len);
        // With a limit, only what is left gets written, and a short write sets the no-space
        // message and returns -1. Example: 100 bytes left and a 150-byte write: 100 are written,
        // m_left becomes 0, the call fails.
        const qint64 n = QFile::writeData(data, std::min(len, m_left));
        if (n > 0)
            m_left -= n;
        if (n < len)
            setErrorString(SystemErrorText(ENOSPC));
        return n < len ? -1 : n;
    }

public:
    // A write failed (the engine of QFile records real errors in error()).
    bool writeFailed() const { return error() == QFileDevice::WriteError || m_left == 0; }

private:
    qint64 m_left;
    QByteArray m_head;
    bool m_notDatabase = false;
};

} // namespace

QString InUseText() {
    return QStringLiteral("账套文件正被其他程序使用，请关闭使用该账套的程序后再试。");
}

void RequireUnused(const QString& dbFile) {
    if (!QFileInfo(dbFile).isFile())
        throw BackupError(QStringLiteral("源数据文件已经不存在，备份数据失败"));
    // A connect failure with the in-use flag means another process's engine holds the file; any
    // other connect failure means the file cannot be opened at all.
    db::Attachment att;
    try {
        att.connect(localParams(dbFile));
    } catch (const db::DbError& e) {
        if (e.isDatabaseInUse())
            throw BackupError(InUseText(), e.text());
        throw BackupError(QStringLiteral("无法打开账套文件。"), e.text());
    }
    // Attachments of this process share one engine and do not lock each other out.
    db::Transaction tr(att, db::Transaction::Mode::ReadOnly);
    // Leaving out the current connection and system attachments leaves only other holders,
    // including other attachments of this same process.
    db::Query q(att, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS "
                                    "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"));
    q.execute(tr);
    const qint64 others = q.next() ? db::toInt(q.value(0)) : 0;
    q.close();
    tr.commit();
    // The check's own attachment is closed before returning, so it does not itself hold the file
    // the caller is about to copy or replace.
    att.disconnect();
    if (others > 0)
        throw BackupError(InUseText());
}

BackupDigest MakeVerifiedBackup(const QString& dbFile, const QString& fbzPath,
                                const BackupProgress& progress) {
    const QFileInfo source(dbFile);
    if (!source.isFile())
        throw BackupError(QStringLiteral("源数据文件已经不存在，备份数据失败"));
    // Checked before anything is opened or written, so an oversize source leaves no temporary file
    // behind.
    if (source.size() > kMaxBackupSourceSize)
        throw BackupError(backupFailed(), QStringLiteral("账套文件超过4 GB，备份文件格式容纳不下。"));
    RequireUnused(dbFile);

    // The part file sits beside the backup path so the final rename stays in one folder; discard
    // removes it on every failure path.
    const QString temp = freeNameBeside(fbzPath, QStringLiteral("part"));
    auto discard = [&] { QFile::remove(temp); };
    try {
        // The stamp is taken before reading and compared after closing, so a write during
        // compression fails the backup instead of storing a mixed copy.
        const FileStamp before = stampOf(dbFile);
        QFile in(dbFile);
        if (!in.open(QIODevice::ReadOnly))
            throw BackupError(backupFailed(), FileErrorText(in));
        QFile out(temp);
        // NewOnly refuses a file that already exists, so the name found by freeNameBeside is never
        // shared with another writer.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw BackupError(backupFailed(), QDir::toNativeSeparators(temp) + u'：' + FileErrorText(out));
        if (!GiveAccountSetMode(out, QFileInfo(temp).absolutePath()))
            throw BackupError(backupFailed(),
                              QDir::toNativeSeparators(temp) + u'：' + SystemErrorText(errno));
        // Compressing takes most of the time; reading back and comparing the rest.
        const qint64 size = in.size();
        // Maps each pass onto one bar as long as the source: compression fills the first three
        // quarters, the read-back the last quarter. Example: size 1000, read-back at done == total
        // gives 750 + 250 = 1000; an empty callback stays empty.
        auto half = [&](int part) -> BackupProgress {
            if (!progress)
                return {};
            return [&progress, part, size](qint64 done, qint64 total) {
                const qint64 scaled = total > 0 ? done * size / total : 0;
                return progress(part == 0 ? scaled * 3 / 4 : size * 3 / 4 + scaled / 4, size);
            };
        };
        const BackupDigest written = CompressBackupStream(in, size, out, half(0));
        // The part file is synced before it is read back and renamed, so the bytes that get
        // verified are the ones on disk.
        if (!syncFile(out))
            throw BackupError(backupFailed(), FileErrorText(out));
        out.close();
        in.close();
        if (!(stampOf(dbFile) == before))
            throw BackupError(InUseText(), QStringLiteral("备份期间账套文件被改动。"));

        QFile back(temp);
        if (!back.open(QIODevice::ReadOnly))
            throw BackupError(backupFailed(), FileErrorText(back));
        // Expanding with no output device only recomputes the digest; a mismatch means the stored
        // file does not give back the source.
        const BackupDigest readBack = ExpandBackupStream(back, nullptr, half(1));
        back.close();
        if (!(readBack == written))
            throw BackupError(backupFailed(), QStringLiteral("备份文件校验不符。"));
        // rename replaces an older file at fbzPath in one step, so any file already there stays
        // intact up to this point.
        if (!renameOver(temp, fbzPath))
            throw BackupError(backupFailed(), QDir::toNativeSeparators(fbzPath) + u'：' + systemError());
        syncFolderOf(fbzPath);
        return written;
    } catch (const BackupError&) {
        discard();
        throw;
    } catch (const BackupCancelled&) {
        discard();
        throw;
    } catch (const std::exception& e) {
        discard();
        throw BackupError(backupFailed(), reasonOf(e));
    }
}

bool LooksLikeDatabaseHeader(const QByteArray& head) {
    if (head.size() < kHeaderBytes)
        return false;
    // Reads a little-endian 16-bit value starting at byte offset at.
    const auto u16 = [&](int at) { return quint16(uchar(head[at]) | uchar(head[at + 1]) << 8); };
    const quint16 pageSize = u16(16), ods = u16(18);
    // Page type 1 is the header page; Firebird's ODS versions carry the high bit.
    return head[0] == 1 && (pageSize == 4096 || pageSize == 8192 || pageSize == 16384 || pageSize == 32768) &&
           (ods & 0x8000) != 0;
}

void CheckAccountSetFile(const QString& fdbFile, const QString& shownName) {
    // An empty shownName falls back to the checked file's own path.
    const QString shown = shownName.isEmpty() ? fdbFile : shownName;
    {
        QFile f(fdbFile);
        // The header test runs before the engine is asked to open the file, so a foreign file gets
        // the plain not-a-database message.
        if (!f.open(QIODevice::ReadOnly) || !LooksLikeDatabaseHeader(f.read(kHeaderBytes)))
            throw BackupError(restoreFailed(), notDatabaseText(shown));
    }
    // Starts from every schema table and strikes each user table the catalogue lists; whatever
    // remains is missing, and extra tables do not matter.
    QSet<QString> missing = accountSetTables();
    try {
        db::Attachment att;
        att.connect(localParams(fdbFile));
        db::Transaction tr(att, db::Transaction::Mode::ReadOnly);
        db::Query q(att, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        q.execute(tr);
        while (q.next())
            missing.remove(db::toText(q.value(0)).toUpper());
        q.close();
        tr.commit();
        att.disconnect();
    } catch (const std::exception& e) {
        // The engine's reason names the file it opened: the user knows the one they chose.
        QString reason = ErrorText(e);
        reason.replace(fdbFile, QDir::toNativeSeparators(shown));
        throw BackupError(restoreFailed(), QStringLiteral("文件不是有效的账套：") +
                                               QDir::toNativeSeparators(shown) + u'\n' + reason);
    }
    if (!missing.isEmpty()) {
        // Sorted so that the message lists the missing tables in a fixed order.
        QStringList names(missing.begin(), missing.end());
        names.sort();
        throw BackupError(restoreFailed(),
                          QStringLiteral("文件不是本软件的账套，缺少数据表：") + names.join(u", "));
    }
}

void RestoreAccountSet(const QString& source, const QString& target, const BackupProgress& progress,
                       const RestoreHooks& hooks) {
    if (!QFileInfo(source).isFile())
        throw BackupError(QStringLiteral("源文件不存在。"));
    // canonicalFilePath is empty for a missing file, so a target that does not exist yet never
    // matches the existing source here.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        throw BackupError(restoreFailed(), QStringLiteral("不能用账套文件自身恢复。"));

    // 1. The replacement, built beside the target so that the final rename stays on one file system.
    const QString fresh = freeNameBeside(target, QStringLiteral("restore"));
    auto dropFresh = [&] { QFile::remove(fresh); };
    try {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            throw BackupError(restoreFailed(), FileErrorText(in));
        ReplacementFile out(fresh, hooks.spaceLeft);
        // Unbuffered sends every write straight to writeData, so the header check and the space
        // limit act as the data is written.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            throw BackupError(replaceFailed(), QDir::toNativeSeparators(fresh) + u'：' + FileErrorText(out));
        if (!GiveAccountSetMode(out, QFileInfo(fresh).absolutePath()))
            throw BackupError(replaceFailed(),
                              QDir::toNativeSeparators(fresh) + u'：' + SystemErrorText(errno));
        // The extension alone decides: a .fbz in any case is expanded, and anything else is copied
        // byte for byte.
        if (source.endsWith(QStringLiteral(".fbz"), Qt::CaseInsensitive)) {
            try {
                ExpandBackupStream(in, &out, progress);
            } catch (const BackupCancelled&) {
                throw;
            } catch (const std::exception& e) {
                // A rejected header also makes the write fail, so it is tested first, to blame the
                // source rather than the target.
                if (out.notDatabase())
                    throw BackupError(restoreFailed(), notDatabaseText(source));
                // A write error is the target's fault; anything else the backup's.
                if (out.writeFailed())
                    throw BackupError(replaceFailed(), FileErrorText(out));
                throw BackupError(restoreFailed(), ErrorText(e));
            }
        } else {
            // Copies in 1 MiB chunks; progress counts bytes of the source, and a false answer from
            // the callback cancels.
            QByteArray buf(1 << 20, Qt::Uninitialized);
            const qint64 total = in.size();
            qint64 done = 0;
            for (;;) {
                const qint64 n = in.read(buf.data(), buf.size());
                if (n < 0)
                    throw BackupError(restoreFailed(), FileErrorText(in));
                if (n == 0)
                    break;
                if (out.write(buf.constData(), n) != n)
                    throw BackupError(out.notDatabase() ? restoreFailed() : replaceFailed(),
                                      out.notDatabase() ? notDatabaseText(source) : FileErrorText(out));
                done += n;
                if (progress && !progress(done, total))
                    throw BackupCancelled();
            }
        }
        if (!syncFile(out))
            throw BackupError(replaceFailed(), FileErrorText(out));
        out.close();
        // Checked under its temporary name but reported as the chosen source; a failure here still
        // leaves the target untouched.
        CheckAccountSetFile(fresh, source);
    } catch (...) {
        // Every failure while building or checking the replacement, cancellation included, removes
        // it and rethrows the same exception.
        dropFresh();
        throw;
    }

    // 2. Swap. Both names exchange in one step, so the account set's name holds a whole set at
    // every instant; a failure exchanges them back.
    try {
        // Checked only after the long build, so a program that opened the set in the meantime is
        // still caught; the failure gets the replace-failed text.
        RequireUnused(target);
    } catch (const BackupError& e) {
        dropFresh();
        throw BackupError(replaceFailed(), e.fullText());
    }
    // A missing target is simply renamed into; an existing one is exchanged, which leaves the old
    // set under the fresh name.
    const bool hadTarget = QFileInfo::exists(target);
    if (hadTarget && !exchange(fresh, target)) {
        const QString reason = systemError();
        dropFresh();
        throw BackupError(replaceFailed(), reason);
    }
    if (!hadTarget && !renameOver(fresh, target)) {
        const QString reason = systemError();
        dropFresh();
        throw BackupError(replaceFailed(), reason);
    }
    try {
        // afterSwap lets a test fail or crash between the swap and the final check.
        if (hooks.afterSwap)
            hooks.afterSwap();
        syncFolderOf(target);
        // The set is opened once more under its real name. If that fails, a second exchange puts
        // the old set back, and the fresh name, now holding the rejected file, is removed.
        CheckAccountSetFile(target);
    } catch (const std::exception& e) {
        const QString reason = reasonOf(e);
        if (hadTarget)
            exchange(fresh, target);
        else
            QFile::remove(target);
        dropFresh();
        syncFolderOf(target);
        throw BackupError(replaceFailed(), reason);
    }
    // `fresh` now names the old set.
    dropFresh();
    syncFolderOf(target);
}

QStringList RecoverInterruptedFiles(const QString& folder, qint64 quietSeconds) {
    // Captures the account set's name and the tag from names freeNameBeside makes, such as
    // .A.FDB.old-<ms>-0.
    static const QRegularExpression leftover(QStringLiteral("^\\.(.+)\\.(restore|old|part)-\\d+-\\d+$"));
    QStringList done;
    const QDir dir(folder);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = leftover.match(f.fileName());
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1);
        const QString target = dir.filePath(name);
        const QString tag = m.captured(2);
        // An old file whose account-set name is free is a set moved aside during a swap, so it
        // goes back at once, without waiting for the quiet period.
        if (tag == QLatin1String("old") && !QFileInfo::exists(target)) {
            if (renameOver(f.absoluteFilePath(), target))
                done << QStringLiteral("账套文件“%1”在一次中断的恢复后缺失，已换回恢复前的文件。").arg(name);
            continue;
        }
        // Any other leftover, including an old file whose set still exists, is removed only after
        // quietSeconds without modification, so work still running is left alone.
        if (f.lastModified().secsTo(QDateTime::currentDateTime()) < quietSeconds)
            continue;
        if (QFile::remove(f.absoluteFilePath()))
            done << QStringLiteral("已删除一次中断的恢复或备份留下的临时文件“%1”。").arg(f.fileName());
    }
    // The folder part of a made-up entry inside the folder is the folder itself, so this syncs the
    // folder.
    if (!done.isEmpty())
        syncFolderOf(dir.filePath(QStringLiteral("x")));
    return done;
}

QStringList RecoverInterruptedFilesOf(const QString& appPath) {
    return RecoverInterruptedFiles(DataDir(appPath)) + RecoverInterruptedFiles(BackupDir(appPath));
}

QString BackupNameFor(const QString& chosen) {
    // Examples: A.fbz stays as it is; A becomes A.FDB and then A.fbz; A.fdb becomes A.fbz. The
    // last four characters are dropped whatever they are.
    if (chosen.endsWith(QStringLiteral(".fbz"), Qt::CaseInsensitive))
        return chosen;
    QString n = chosen;
    if (!n.contains(QStringLiteral(".fdb"), Qt::CaseInsensitive))
        n += QStringLiteral(".FDB");
    return n.left(n.size() - 4) + QStringLiteral(".fbz");
}

QString DefaultBackupPath(const QString& appPath, const QString& dbName) {
    // The time is to the second, so two calls in the same second give the same name.
    return QDir(appPath).filePath(QStringLiteral("Backup/") + dbName + u'-' +
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")) +
                                  QStringLiteral(".fbz"));
}

} // namespace vx::admin
