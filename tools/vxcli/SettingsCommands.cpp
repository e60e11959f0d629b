/*
 * Handles the settings command: shows the connection settings as JSON, or switches the stored
 * database mode to local, network or cloud. RunSettingsCommand takes the words after "settings",
 * writes a fresh settings file if none exists, then dispatches on the first word. Mode changes
 * save their values and the database type last, then print a note that a restart is needed.
 * Secrets are read from files named on the command line, and show reports only whether they are
 * set.
 */
#include "SettingsCommands.h"

#include "common/AppPaths.h"
#include "common/Error.h"
#include "common/Settings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace vx::cli {
namespace {

// The value after `option` among the words after "settings"; empty when absent.
QString optionValue(const QStringList& words, const QString& option) {
    // Only the first occurrence counts; an option given as the last word throws instead of
    // returning empty.
    const qsizetype at = words.indexOf(option);
    if (at < 0)
        return {};
    if (at + 1 >= words.size())
        throw Error(option + QStringLiteral(" 后面缺少取值。"));
    return words[at + 1];
}

QString readSecret(const QString& path, const QString& what) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取%1文件：").arg(what) + path);
    // Trimmed, so a trailing newline in the file is not part of the secret.
    return QString::fromUtf8(f.readAll()).trimmed();
}

// Any type other than server or cloud reads as the standalone mode.
QString modeName(int dbType) {
    if (dbType == DBTypeServer)
        return QStringLiteral("局域网服务器");
    if (dbType == DBTypeCloud)
        return QStringLiteral("云服务器");
    return QStringLiteral("单机");
}

int show(SettingsStore& store) {
    const ServerSettings s = store.server();
    const int type = store.dbType();
    QJsonObject o;
    o.insert(QStringLiteral("DBTYPE"), QString::number(type));
    o.insert(QStringLiteral("MODE"), modeName(type));
    o.insert(QStringLiteral("SERVERIP"), s.ServerIP);
    o.insert(QStringLiteral("SERVERPORT"), s.ServerPort);
    o.insert(QStringLiteral("LOGINNETNAME"), s.LoginNetName);
    // Secrets are never shown, only whether they are set.
    o.insert(QStringLiteral("PASSWORD"), s.PWD.isEmpty() ? QString() : QStringLiteral("已设置"));
    o.insert(QStringLiteral("CLOUDKEY"), s.UKEY.trimmed().isEmpty() ? QString() : QStringLiteral("已设置"));
    o.insert(QStringLiteral("COMPANIONPORT"), QString::number(s.CompanionPort));
    // 1 shows on, 0 shows off, and any other value shows auto.
    o.insert(QStringLiteral("COMPANIONTLS"), s.CompanionTls == 1   ? QStringLiteral("on")
                                             : s.CompanionTls == 0 ? QStringLiteral("off")
                                                                   : QStringLiteral("auto"));
    o.insert(QStringLiteral("COMPANIONPIN"), s.CompanionPin);
    std::fprintf(stdout, "%s\n", QJsonDocument(o).toJson(QJsonDocument::Indented).trimmed().constData());
    return 0;
}

void restartNote() {
    std::fprintf(stdout, "%s\n", QStringLiteral("设置已保存，重新启动程序后生效。").toUtf8().constData());
}

} // namespace

// Only a first word of "settings" counts here, while RunSettingsCommand looks for the word
// anywhere in its arguments.
bool IsSettingsCommand(const QStringList& words) {
    return words.value(0) == QLatin1String("settings");
}

int RunSettingsCommand(const QString& appPath, const QStringList& args) {
    const qsizetype at = args.indexOf(QStringLiteral("settings"));
    // Without "settings" the words are empty, which falls through to show.
    const QStringList words = at < 0 ? QStringList() : args.mid(at + 1);
    const QString what = words.value(0);
    SettingsStore store(SysSetIniPath(appPath), appPath);
    // Runs before any read, so show works on a first start too.
    store.writeFreshIfMissing();
    if (what == QLatin1String("show") || what.isEmpty())
        return show(store);
    if (what == QLatin1String("local")) {
        store.saveDbType(DBTypeLocal);
        restartNote();
        return 0;
    }
    if (what == QLatin1String("network")) {
        // Everything is checked before anything is written: a refusal changes nothing.
        const QString server = optionValue(words, QStringLiteral("--server"));
        QString port = optionValue(words, QStringLiteral("--port"));
        QString user = optionValue(words, QStringLiteral("--user"));
        const QString passwordFile = optionValue(words, QStringLiteral("--password-file"));
        if (passwordFile.isEmpty())
            throw Error(QStringLiteral("请用 --password-file 给出数据库密码所在的文件。"));
        const QString companionPort = optionValue(words, QStringLiteral("--companion-port"));
        int companion = 0;
        if (!companionPort.isEmpty()) {
            bool ok = false;
            companion = companionPort.toInt(&ok);
            // The port must parse as an integer from 1 to 65535.
            if (!ok || companion <= 0 || companion > 65535)
                throw Error(QStringLiteral("辅助程序端口应为1到65535之间的数字：") + companionPort);
        }
        const QString tls = optionValue(words, QStringLiteral("--tls"));
        if (!tls.isEmpty() && tls != QLatin1String("auto") && tls != QLatin1String("on") &&
            tls != QLatin1String("off"))
            throw Error(QStringLiteral("--tls 应为 auto、on 或 off：") + tls);
        // The password file is read after every option has passed and before the first write, so a
        // missing file leaves the settings untouched.
        const QString password = readSecret(passwordFile, QStringLiteral("密码"));
        const ServerSettings now = store.server();
        // An omitted port keeps the stored one; an omitted user keeps the stored login, or SYSDBA
        // when that is blank.
        if (port.isEmpty())
            port = now.ServerPort;
        if (user.isEmpty())
            user = now.LoginNetName.trimmed().isEmpty() ? QStringLiteral("SYSDBA") : now.LoginNetName;
        store.saveServer(server, port, user, password);
        // The companion port is written only when given; otherwise the stored value stays.
        if (companion > 0)
            store.write(SectionServercfg(), QStringLiteral("CompanionPort"), QString::number(companion));
        if (!tls.isEmpty())
            store.saveCompanion(tls == QLatin1String("on")    ? 1
                                : tls == QLatin1String("off") ? 0
                                                              : -1,
                                now.CompanionPin);
        // The database type is saved after the server values, as the final step.
        store.saveDbType(DBTypeServer);
        restartNote();
        return 0;
    }
    if (what == QLatin1String("cloud")) {
        const QString keyFile = optionValue(words, QStringLiteral("--key"));
        if (keyFile.isEmpty())
            throw Error(QStringLiteral("请用 --key 给出云服务器密钥所在的文件。"));
        // The key is read before anything is written, so an unreadable key file changes nothing.
        store.saveCloudKey(readSecret(keyFile, QStringLiteral("密钥")));
        store.saveDbType(DBTypeCloud);
        restartNote();
        return 0;
    }
    throw Error(QStringLiteral("settings 后面应为 show、local、network 或 cloud。"));
}

} // namespace vx::cli
