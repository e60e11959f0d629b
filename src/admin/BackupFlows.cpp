/*
 * Runs the backup, restore and table-clearing actions on the current account set and reports each
 * outcome through dm's messages. Local sets are backed up or restored with the connection closed
 * by a Disconnected guard, whose destructor reconnects and shows a failed reconnect instead of
 * throwing. Server sets are backed up by the companion service, and cloud sets are downloaded from
 * it. Long work goes through a JobRunner with a progress callback, and RunHere runs a job directly
 * with no progress. A successful backup or restore adds an operation-log row once the connection
 * is back.
 */
#include "admin/BackupFlows.h"
#include "data/OperationLog.h"
#include "data/Retry.h"
#include "data/Rights.h"
#include "data/SchemaUpgrade.h"

#include "admin/Backup.h"
#include "common/AppPaths.h"
#include "common/Text.h"
#include "data/CompanionClient.h"
#include "data/UnitDm.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace vx::admin {
namespace {

// A server-side backup of a big account set takes a while before its one answer line.
constexpr int kAnswerTimeoutMs = 60000;

QString sourceFile(const Tdm& dm) {
    // Built by plain concatenation, giving Data/<CurDBName>.FDB directly after AppPath.
    return dm.AppPath + QStringLiteral("Data/") + dm.CurDBName + QStringLiteral(".FDB");
}

void reconnect(Tdm& dm) {
    // Does nothing when already connected, so calling it after a guard has already reconnected is
    // harmless.
    if (dm.conn().isConnected())
        return;
    try {
        dm.conn().connect(dm.conn().params());
    } catch (const std::exception& e) {
        dm.messages().error(QStringLiteral("重新连接账套失败：") + ErrorText(e), captionError());
    }
}

// Runs the job with the connection closed; reconnects whatever happens.
struct Disconnected {
    Tdm& dm;
    // Disconnects on construction; the destructor reconnects through reconnect(), which catches
    // and shows errors, so leaving the scope does not throw.
    explicit Disconnected(Tdm& d) : dm(d) { dm.conn().disconnect(); }
    ~Disconnected() { reconnect(dm); }
};

bool mayBackUpOnServer(Tdm& dm) {
    // Exactly "admin": a code that differs only in case is another operator.
    if (dm.CurUserCode == QLatin1String("admin"))
        return true;
    dm.messages().information(QStringLiteral("请使用admin管理员帐号备份。"), captionInfo());
    return false;
}

// The companion asks for proof of the database password before it hands out a backup.
CompanionClient companion(Tdm& dm, const QString& host, const QString& password, const QString& keyPin = {}) {
    // The certificate confirmation callback and the settings come from dm; the long timeout allows
    // for the single answer line of a big backup.
    CompanionClient client =
        CompanionClientFor(dm.settings().server(), host, kAnswerTimeoutMs, keyPin, dm.confirmCertificate);
    client.setPassword(password);
    return client;
}

// The server's backup of a big account set takes a while: the wait runs off the window's thread.
QString serverBackup(Tdm& dm, const JobRunner& run) {
    if (!mayBackUpOnServer(dm))
        return {};
    try {
        const ServerSettings set = dm.settings().server();
        QString answer;
        // Made here and saved here: the job runs on another thread, the settings stay on this one.
        CompanionClient client = companion(dm, set.ServerIP, set.PWD);
        const AcceptedPinSaver savePin(client, dm.settings());
        // The job can report only 0 of 1 before and 1 of 1 after, since the server sends a single
        // answer.
        run([&](const BackupProgress& p) {
            if (p)
                p(0, 1);
            answer = client.serverBackup(dm.CurDBName);
            if (p)
                p(1, 1);
        });
        dm.messages().information(answer, captionInfo());
        // The log row names the server instead of a file, since no local file is written.
        AppendOperationAlone(dm, {ops::Backup, QStringLiteral("服务器"), {}});
        return answer;
    } catch (const std::exception& e) {
        // Any failure, whether from the settings, the client or the job, is shown and gives an
        // empty result.
        dm.messages().error(ErrorText(e), captionError());
    }
    return {};
}

// Backs the closed account set up into `target`, showing the outcome; the file or empty.
QString localBackup(Tdm& dm, const QString& target, const JobRunner& run, const QString& success) {
    // Cancellation gives an empty result with no message; a BackupError shows its text and detail;
    // other errors get the backup-failed prefix.
    try {
        run([&](const BackupProgress& p) { MakeVerifiedBackup(sourceFile(dm), target, p); });
        dm.messages().information(success, captionInfo());
        return target;
    } catch (const BackupCancelled&) {
    } catch (const BackupError& e) {
        dm.messages().error(e.fullText(), captionError());
    } catch (const std::exception& e) {
        dm.messages().error(QStringLiteral("备份失败。") + u'\n' + ErrorText(e), captionError());
    }
    return {};
}

} // namespace

void RunHere(const Job& job) {
    // An empty progress callback: no progress is reported and nothing can cancel.
    job({});
}

QString BackupCurrentAccountSet(Tdm& dm, const FileChooser& choose, const JobRunner& run) {
    // Server sets go to the companion without asking for a file; types other than server and local
    // do nothing and return empty.
    if (dm.DBType == DBTypeServer)
        return serverBackup(dm, run);
    if (dm.DBType != DBTypeLocal)
        return {};
    if (!QFileInfo(sourceFile(dm)).isFile()) {
        dm.messages().error(QStringLiteral("源数据文件已经不存在，备份数据失败"), captionError());
        return {};
    }
    // A missing chooser or a blank answer counts as the user cancelling.
    const QString chosen = choose ? choose().trimmed() : QString();
    if (chosen.isEmpty())
        return {};
    const QString target = BackupNameFor(chosen);
    QString written;
    {
        // The connection is closed only for the copy; the log row is appended after the guard has
        // reconnected.
        Disconnected closed(dm);
        written = localBackup(dm, target, run, QStringLiteral("已成功备份当前账套。"));
    }
    if (!written.isEmpty())
        AppendOperationAlone(dm, {ops::Backup, written, {}});
    return written;
}

QString TimedBackupFileName() {
    // Time to the second, with underscores in place of colons.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh_mm_ss")) +
           QStringLiteral(".fbz");
}

QString BackupAtExit(Tdm& dm, const JobRunner& run) {
    // Computed on every path but used only in the cloud file name.
    const QString now14 = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString autoDir = dm.Set.AutoDir.trimmed();
    if (dm.DBType == DBTypeServer)
        return serverBackup(dm, run);
    if (dm.DBType == DBTypeCloud) {
        if (!mayBackUpOnServer(dm))
            return {};
        // mkpath also succeeds when the folder already exists.
        if (autoDir.isEmpty() || !QDir().mkpath(autoDir)) {
            dm.messages().information(
                QStringLiteral("备份目录不存在，请在系统管理-系统设置窗口重新设置备份目录。"), captionInfo());
            return {};
        }
        // Kept compressed: a ".fbz" is what restore expects under that name.
        const QString target = QDir(autoDir).filePath(
            QStringLiteral("DBK_") + dm.CurDBName + QStringLiteral("_Dbak") + now14 + QStringLiteral(".fbz"));
        try {
            // The cloud key supplies host, password and pin; the download stops when the progress
            // callback returns false, and with no callback it runs to the end.
            const CloudKeyInfo key = DecodeCloudKey(dm.CloudKey);
            CompanionClient client = companion(dm, key.host, key.password, key.pin);
            const AcceptedPinSaver savePin(client, dm.settings());
            run([&](const BackupProgress& p) {
                client.downloadBackupToFile(dm.CurDBName, target,
                                            [&p](qint64 done, qint64 total) { return !p || p(done, total); });
            });
            dm.messages().information(QStringLiteral("数据已成功下载至：") + QDir::toNativeSeparators(target),
                                      captionInfo());
            // Unlike the local and server paths, a cloud download adds no operation-log row.
            return target;
        } catch (const std::exception& e) {
            dm.messages().error(ErrorText(e), captionError());
        }
        return {};
    }

    // A folder the settings name but nobody made yet (a first start) is made here; only one that
    // cannot be made stops the backup.
    const QString dir = autoDir.isEmpty() ? BackupDir(dm.AppPath) : autoDir;
    if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir()) {
        dm.messages().information(
            QStringLiteral("指定的备份目录不存在，请在系统管理-系统设置窗口重新设置备份目录。"),
            captionInfo());
        return {};
    }
    const QString target = QDir(dir).filePath(TimedBackupFileName());
    // Names are to the second, so a second exit backup within the same second finds its name taken
    // and gives up instead of overwriting.
    if (QFileInfo::exists(target)) {
        dm.messages().warning(QStringLiteral("本次备份不成功，请在系统管理页面手工备份数据。"),
                              captionWarning());
        return {};
    }
    // Copying a file the engine may still write gives a broken backup: close first.
    QString written;
    {
        Disconnected closed(dm);
        written = localBackup(dm, target, run,
                              QStringLiteral("数据已成功备份至：") + QDir::toNativeSeparators(target));
    }
    if (!written.isEmpty())
        AppendOperationAlone(dm, {ops::Backup, written, {}});
    return written;
}

bool RestoreCurrentAccountSet(Tdm& dm, const FileChooser& choose, const JobRunner& run) {
    if (dm.DBType != DBTypeLocal) {
        dm.messages().warning(QStringLiteral("提示：网络版请在服务器端的帐套管理程序中恢复帐套信息。"),
                              captionWarning());
        return false;
    }
    bool restored = false;
    const QString chosen = choose ? choose().trimmed() : QString();
    // A path that exists but is not a regular file gets its own message, a missing one the
    // missing-source message; an empty choice shows nothing.
    if (!chosen.isEmpty() && QFileInfo::exists(chosen) && !QFileInfo(chosen).isFile()) {
        dm.messages().error(QStringLiteral("恢复失败。") + u'\n' + QStringLiteral("不是备份文件：") + chosen +
                                QStringLiteral("（文件夹、设备或特殊文件）"),
                            captionError());
    } else if (!chosen.isEmpty() && !QFileInfo(chosen).isFile()) {
        dm.messages().error(QStringLiteral("源文件不存在。"), captionError());
    } else if (!chosen.isEmpty()) {
        // The guard covers only the restore; reconnect below then finds the connection already
        // open.
        Disconnected closed(dm);
        try {
            run([&](const BackupProgress& p) { RestoreAccountSet(chosen, sourceFile(dm), p); });
            restored = true;
            dm.messages().information(QStringLiteral("数据恢复成功，请重新启动本软件。"), captionInfo());
        } catch (const BackupCancelled&) {
        } catch (const BackupError& e) {
            dm.messages().error(e.fullText(), captionError());
        } catch (const std::exception& e) {
            dm.messages().error(QStringLiteral("恢复失败。") + u'\n' + ErrorText(e), captionError());
        }
    }
    // Runs on every path, including a cancelled or empty choice, as does the WriteLog line after
    // it.
    reconnect(dm);
    dm.WriteLog(QStringLiteral("执行账套恢复操作"));
    if (restored && dm.conn().isConnected()) {
        // The restored set may be older than the log; the row goes into it, after its own.
        AddOperationLog(dm.conn());
        ForgetLogHead(dm);
        if (AppendOperationAlone(dm, {ops::Restore, chosen, {}}))
            RememberLogHead(dm);
    }
    return restored;
}

const QList<ClearableTable>& ClearableTables() {
    // ClearTables pairs checked[i] with the entry at index i, so the order of this list is part of
    // its contract.
    static const QList<ClearableTable> tables = {
        {QStringLiteral("ZLTYPE"), QStringLiteral("清空基础类型表"), false},
        {QStringLiteral("ZLCKINFO"), QStringLiteral("清空仓库设置信息表"), false},
        {QStringLiteral("ZlEmployeeClass"), QStringLiteral("清空职员类别表"), false},
        {QStringLiteral("ZlEmployee"), QStringLiteral("清空职员信息表"), false},
        {QStringLiteral("ZlCustomClass"), QStringLiteral("清空往来单位类别表"), false},
        {QStringLiteral("ZlCustom"), QStringLiteral("清空往来单位信息表"), false},
        {QStringLiteral("ZlSpClass"), QStringLiteral("清空商品类别表"), false},
        {QStringLiteral("ZlSpInfo"), QStringLiteral("清空商品资料表"), false},
        {QStringLiteral("BUSBILL"), QStringLiteral("清空业务单据主表"), true},
        {QStringLiteral("BUSBILL_2"), QStringLiteral("清空业务单据明细"), true},
        {QStringLiteral("RKBILL"), QStringLiteral("清空其它出入库主表"), true},
        {QStringLiteral("RKBILL_2"), QStringLiteral("清空其它出入库明细"), true},
        {QStringLiteral("LRBILL"), QStringLiteral("清空仓库业务单主表"), true},
        {QStringLiteral("LRBILL_2"), QStringLiteral("清空仓库业务单明细"), true},
        {QStringLiteral("PDBILL"), QStringLiteral("清空仓库盘点主表"), true},
        {QStringLiteral("PDBILL_2"), QStringLiteral("清空仓库盘点明细"), true},
        {QStringLiteral("DBBILL"), QStringLiteral("清空仓库调货主表"), true},
        {QStringLiteral("DBBILL_2"), QStringLiteral("清空仓库调货明细"), true},
        {QStringLiteral("STOCKINFO"), QStringLiteral("清空库存表"), true},
        {QStringLiteral("OPLOG"), QStringLiteral("清空操作日志"), false, true},
    };
    return tables;
}

std::optional<QStringList> ClearTables(Tdm& dm, const QList<bool>& checked) {
    // The confirmation comes before the selection is checked; declining or selecting nothing
    // returns no status list.
    if (!dm.messages().question(QStringLiteral("是否真的要执行此操作，数据将不能再恢复，继续吗？"),
                                captionQuestion()))
        return std::nullopt;
    if (!checked.contains(true)) {
        dm.messages().warning(QStringLiteral("至少要选中一个项目。"), captionWarning());
        return std::nullopt;
    }
    const QList<ClearableTable>& tables = ClearableTables();
    QStringList status;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        // checked.value(i) is false past the end of the list, so the remaining tables stay
        // uncleared; status gets exactly one entry per table, empty for unchecked ones.
        if (!checked.value(i)) {
            status << QString();
            continue;
        }
        // Each table on its own: one that fails (a reference, a lock) does not stop the rest.
        try {
            if (tables[i].table == u"OPLOG") {
                // Only an admin code may clear the log, and it goes through ClearOperationLog with
                // retries instead of a plain DELETE.
                if (!IsAdminCode(dm.CurUserCode)) {
                    dm.messages().warning(QStringLiteral("只有系统管理员可以清空操作日志。"),
                                          captionWarning());
                    status << QStringLiteral("已失败");
                    continue;
                }
                RunWithRetry(dm.conn(), [&](db::Transaction& tr) { ClearOperationLog(dm, tr); });
                status << QStringLiteral("已清除");
                continue;
            }
            db::Transaction tr(dm.conn());
            // The name passes CheckedIdentifier before it enters the statement; the delete and its
            // log row commit in one transaction, so a failed delete leaves no row.
            db::Query q(dm.conn(), QStringLiteral("DELETE FROM ") + CheckedIdentifier(tables[i].table));
            q.execute(tr);
            AppendOperation(dm, tr, {ops::DataCleared, tables[i].table, {}});
            tr.commit();
            status << QStringLiteral("已清除");
        } catch (const std::exception&) {
            status << QStringLiteral("已失败");
        }
    }
    // Written once after all tables, whatever each one's outcome was.
    dm.WriteLog(QStringLiteral("执行了数据初始化清除操作"));
    return status;
}

} // namespace vx::admin
