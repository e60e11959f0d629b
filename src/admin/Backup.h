#pragma once

// Backup and restore of local account-set files. A backup is reported as made only after it was
// read back and matched the database file; a restore checks the backup first and replaces the
// current account set only once the replacement opens, putting the old file back otherwise.

#include "common/Error.h"
#include "data/BackupFile.h"

#include <QString>

#include <functional>

namespace vx::admin {

// A backup or restore that could not be made. text() is the message of the window;
// detail() the reason underneath it (engine or file-system text), possibly empty.
class BackupError : public Error {
public:
    BackupError(const QString& text, const QString& detail = QString()) : Error(text), m_detail(detail) {}
    QString detail() const { return m_detail; }
    // The text and, on a line of its own, the reason.
    QString fullText() const { return m_detail.isEmpty() ? text() : text() + u'\n' + m_detail; }

private:
    QString m_detail;
};

// "账套文件正被其他程序使用……": some attachment besides the caller's holds the file.
QString InUseText();

// Throws BackupError(InUseText()) when anything else has `dbFile` open: another program (its
// engine holds the file) or another attachment of this process. The caller closes its own
// attachment first.
void RequireUnused(const QString& dbFile);

// Compresses `dbFile` into `fbzPath`: a temporary file beside it is written, synced, read back
// and compared (length and CRC-32) with the database file, then renamed into place. Refuses a
// database in use or larger than the format holds. On failure nothing is left under fbzPath
// (a file already there stays as it was). Throws BackupError with "备份失败。" and the reason.
BackupDigest MakeVerifiedBackup(const QString& dbFile, const QString& fbzPath,
                                const BackupProgress& progress = {});

// Throws BackupError("恢复失败。") unless `fdbFile` opens as a database with every table of an
// account set.
// `shownName` is the file the user chose, named in the message instead of a temporary copy.
void CheckAccountSetFile(const QString& fdbFile, const QString& shownName = {});
// True when `head` (at least the first 20 bytes of a file) is a Firebird database's header page.
bool LooksLikeDatabaseHeader(const QByteArray& head);

// Faults a test injects: a file system that fills up after so many bytes of the replacement,
// and a failure (or a crash) right after the replacement took the account set's name.
struct RestoreHooks {
    qint64 spaceLeft = -1; // -1: no limit
    std::function<void()> afterSwap;
};

// What a restore or backup cut short (a crash, a kill) left in `folder`: a moved-aside account
// set whose name is empty goes back under it; any other replacement or backup piece that is
// older than `quietSeconds` (so that none still being written is touched) is removed. Returns
// one sentence per file dealt with, for the user.
QStringList RecoverInterruptedFiles(const QString& folder, qint64 quietSeconds = 600);
// The same for the program folder's Data/ and Backup/, as every local start does.
QStringList RecoverInterruptedFilesOf(const QString& appPath);

// Replaces the account set `target` (not attached by anyone) with `source`: a ".fbz" backup
// (any case) or else a database file. The replacement is built and checked beside the target
// first; a damaged, truncated or foreign source leaves the target untouched and throws
// BackupError("恢复失败。"). The target is then moved aside, the replacement renamed into place
// and opened; on any failure the old file is put back and BackupError with
// "数据恢复失败，可能数据文件已经被占用，请稍后再试。" is thrown.
void RestoreAccountSet(const QString& source, const QString& target, const BackupProgress& progress = {},
                       const RestoreHooks& hooks = {});

// The name of a backup chosen in the save dialog: ".fbz" in place of what the user typed after
// the name (the dialog's rule: a name without ".fdb" gets ".FDB", whose four characters go).
QString BackupNameFor(const QString& chosen);

// Backup/<name>-yyyyMMdd-hhmmss.fbz beneath appPath, the name a scheduled backup gets.
QString DefaultBackupPath(const QString& appPath, const QString& dbName);

} // namespace vx::admin
