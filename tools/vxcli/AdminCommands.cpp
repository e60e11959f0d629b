/*
 * Carries out the administrative commands backup, restore, clear and sql against the open account
 * set held by a Tdm. RunAdminCommand picks a command by its first word and accepts it only with
 * the expected number of words. Each command checks its right through AdminArgs::requireRight,
 * throws AdminUsage for a malformed request and AdminFailure for a refused one, prints results to
 * standard output and returns the exit code. TrustOnly turns a --trust-certificate fingerprint
 * into the confirmation callback used when a companion server presents a certificate.
 */
#include "AdminCommands.h"

#include "admin/Backup.h"
#include "admin/BackupFlows.h"
#include "admin/SqlTool.h"
#include "common/Text.h"
#include "data/CompanionClient.h"
#include "data/UnitDm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace vx::cli {
namespace {

// Results go to standard output as UTF-8, one per line, which is what a calling script reads.
void say(const QString& text) {
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
}

QJsonValue jsonOf(const db::Value& v) {
    if (db::isNull(v))
        return QJsonValue::Null;
    if (const auto* b = std::get_if<bool>(&v))
        return *b;
    // Everything else as its text: decimals keep their four places, integers their digits.
    return db::toText(v);
}

int backup(Tdm& dm, const AdminArgs& a) {
    a.requireRight(QStringLiteral("mmBackup"));
    QString target = a.words.value(1);
    // The default path's folder may not exist yet, so it is created before the target is examined.
    if (target.isEmpty()) {
        target = admin::DefaultBackupPath(dm.AppPath, dm.CurDBName);
        QDir().mkpath(QFileInfo(target).absolutePath());
    }
    // A folder receives the usual name inside it; a device or pipe is no place for a backup.
    const QFileInfo given(target);
    // A folder target keeps the usual file name: "backup /tmp" writes /tmp/<default backup file
    // name>, while an existing device or pipe is refused outright.
    if (given.isDir())
        target =
            QDir(target).filePath(QFileInfo(admin::DefaultBackupPath(dm.AppPath, dm.CurDBName)).fileName());
    else if (given.exists() && !given.isFile())
        throw AdminFailure{QStringLiteral("不能把备份写到设备或特殊文件：") + target};
    target = QFileInfo(target).absoluteFilePath();
    // Cloud account sets are backed up on the server; the companion at the host from the cloud key
    // sends the backup, which is saved under BackupNameFor(target), the same name that is then
    // printed.
    if (dm.DBType == DBTypeCloud) {
        if (dm.CurUserCode != QLatin1String("admin"))
            throw AdminFailure{QStringLiteral("请使用admin管理员帐号备份。")};
        const ServerSettings set = dm.settings().server();
        const CloudKeyInfo key = DecodeCloudKey(dm.CloudKey);
        CompanionClient client = CompanionClientFor(set, key.host, 60000, key.pin, dm.confirmCertificate);
        const AcceptedPinSaver savePin(client, dm.settings());
        client.setPassword(key.password);
        client.downloadBackupToFile(dm.CurDBName, admin::BackupNameFor(target));
        say(admin::BackupNameFor(target));
        return 0;
    }
    // The local flow returns the path it wrote, or an empty string after reporting its own
    // failure.
    const QString written = admin::BackupCurrentAccountSet(dm, [&] { return target; });
    if (written.isEmpty())
        return 1; // the reason is on standard error
    say(written);
    return 0;
}

int restore(Tdm& dm, const AdminArgs& a) {
    // The account set's name must be given and match the open one, so a restore cannot replace a
    // different set by mistake; this is checked before the right.
    if (a.words.value(1).trimmed() != dm.CurDBName)
        throw AdminUsage{QStringLiteral("restore names the account set it replaces: ") + dm.CurDBName};
    a.requireRight(QStringLiteral("mmRest"));
    const QString source = QFileInfo(a.words.value(2)).absoluteFilePath();
    return admin::RestoreCurrentAccountSet(dm, [&] { return source; }) ? 0 : 1;
}

int clear(Tdm& dm, const AdminArgs& a) {
    a.requireRight(QStringLiteral("mmClean"));
    const QList<admin::ClearableTable>& tables = admin::ClearableTables();
    QList<bool> checked(tables.size(), false);
    const QStringList what = a.words.mid(1);
    // "business" selects the tables flagged business, and "all" every table except those marked
    // onlyWhenNamed, which are cleared only when named one by one; names are matched
    // case-insensitively, and an unknown name throws before anything is cleared.
    if (what == QStringList{QStringLiteral("business")}) {
        for (qsizetype i = 0; i < tables.size(); ++i)
            checked[i] = tables[i].business;
    } else if (what == QStringList{QStringLiteral("all")}) {
        for (qsizetype i = 0; i < tables.size(); ++i)
            checked[i] = !tables[i].onlyWhenNamed;
    } else {
        for (const QString& name : what) {
            qsizetype at = -1;
            for (qsizetype i = 0; i < tables.size(); ++i)
                if (tables[i].table.compare(name, Qt::CaseInsensitive) == 0)
                    at = i;
            if (at < 0)
                throw AdminUsage{QStringLiteral("不能清除这个表：") + name};
            checked[at] = true;
        }
    }
    // A missing status means the clearing did not run at all, so exit code 1.
    const auto status = admin::ClearTables(dm, checked);
    if (!status)
        return 1;
    int code = 0;
    // A table with an empty status was left alone and prints nothing; any status other than "已清除"
    // still prints but makes the exit code 1.
    for (qsizetype i = 0; i < tables.size(); ++i) {
        if (status->at(i).isEmpty())
            continue;
        say(tables[i].table.toUpper() + u' ' + status->at(i));
        if (status->at(i) != QStringLiteral("已清除"))
            code = 1;
    }
    return code;
}

int sql(Tdm& dm, const AdminArgs& a) {
    // Equal flags mean both or neither were given; exactly one must choose between the query and
    // update paths.
    if (a.query == a.update)
        throw AdminUsage{QStringLiteral("sql takes one of --query and --update")};
    a.requireRight(QStringLiteral("mmSQL"));
    QFile f(a.words.value(1));
    if (!f.open(QIODevice::ReadOnly))
        throw AdminFailure{QStringLiteral("无法读取文件：") + a.words.value(1)};
    const QString text = QString::fromUtf8(f.readAll());
    // Failures are said on standard error by the tool's own messages.
    if (a.query) {
        const auto rows = admin::ExecuteSql(dm, text, true);
        if (!rows)
            return 1;
        QJsonArray out;
        // Each row becomes one JSON object keyed by the upper-cased column names, and the whole
        // result one indented array.
        for (const auto& row : rows->rows) {
            QJsonObject o;
            for (qsizetype i = 0; i < rows->columns.size(); ++i)
                o.insert(rows->columns[i].toUpper(), jsonOf(row[i]));
            out.append(o);
        }
        std::fprintf(stdout, "%s\n", QJsonDocument(out).toJson(QJsonDocument::Indented).constData());
        return 0;
    }
    bool ok = false;
    admin::ExecuteSql(dm, text, false, &ok);
    return ok ? 0 : 1;
}

} // namespace

CertificateConfirmation TrustOnly(const QString& fingerprint) {
    const QByteArray wanted = ParseCertificatePin(fingerprint);
    // An empty fingerprint gives an empty pin whose callback refuses every certificate, printing
    // instructions; a fingerprint that fails to parse is a usage error at once.
    if (!fingerprint.isEmpty() && wanted.isEmpty())
        throw AdminUsage{
            QStringLiteral("--trust-certificate takes the SHA-256 fingerprint of the certificate")};
    return [wanted](const CertificateToConfirm& cert) {
        if (!wanted.isEmpty() && ParseCertificatePin(cert.fingerprint) == wanted)
            return true;
        std::fprintf(stderr, "%s\n",
                     (wanted.isEmpty()
                          ? QStringLiteral("服务器%1的证书未经确认。请与服务器管理员提供的指纹核对，一致时以 "
                                           "--trust-certificate %2 再次运行，程序会保存该指纹。")
                          : QStringLiteral("服务器%1的证书指纹 %2 与 --trust-certificate 给出的不符。"))
                         .arg(cert.host, cert.fingerprint)
                         .toUtf8()
                         .constData());
        return false;
    };
}

bool IsAdminCommand(const QString& cmd) {
    // These names must match the commands RunAdminCommand dispatches.
    return cmd == QLatin1String("backup") || cmd == QLatin1String("restore") ||
           cmd == QLatin1String("clear") || cmd == QLatin1String("sql");
}

int RunAdminCommand(Tdm& dm, const AdminArgs& a) {
    const QString cmd = a.words.value(0);
    const qsizetype n = a.words.size();
    // Word counts include the command: backup takes an optional target, restore a name and a file,
    // clear at least one table or selector, sql one file.
    if (cmd == QLatin1String("backup") && n <= 2)
        return backup(dm, a);
    if (cmd == QLatin1String("restore") && n == 3)
        return restore(dm, a);
    if (cmd == QLatin1String("clear") && n >= 2)
        return clear(dm, a);
    if (cmd == QLatin1String("sql") && n == 2)
        return sql(dm, a);
    throw AdminUsage{};
}

} // namespace vx::cli
