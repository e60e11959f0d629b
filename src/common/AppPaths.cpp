#include "common/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vx {

namespace {

QString optionValue(const QStringList& args) {
    const QString option = QStringLiteral("--app-path");
    const QString withEquals = option + u'=';
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i].startsWith(withEquals))
            return args[i].mid(withEquals.size()).trimmed();
        if (args[i] == option && i + 1 < args.size())
            return args[i + 1].trimmed();
    }
    return {};
}

QString programFolder() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

QString WithTrailingSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString ResolveAppPath(const QStringList& args) {
    QString folder = optionValue(args);
    if (folder.isEmpty())
        folder = qEnvironmentVariable("VX_APP_PATH").trimmed();
    if (folder.isEmpty())
        folder = programFolder();
    return WithTrailingSlash(QDir::cleanPath(QDir::current().absoluteFilePath(folder)));
}

QString DataDir(const QString& appPath) {
    return WithTrailingSlash(appPath) + QStringLiteral("Data/");
}
QString BackupDir(const QString& appPath) {
    return WithTrailingSlash(appPath) + QStringLiteral("Backup/");
}
QString GridDbDir(const QString& appPath) {
    return WithTrailingSlash(appPath) + QStringLiteral("GridDB/");
}
QString ExcelDir(const QString& appPath) {
    return WithTrailingSlash(appPath) + QStringLiteral("Excel/");
}
QString ReportsDir(const QString& appPath) {
    return WithTrailingSlash(appPath) + QStringLiteral("Reports/");
}
QString SysSetIniPath(const QString& appPath) {
    return WithTrailingSlash(appPath) + QStringLiteral("SysSet.ini");
}

} // namespace vx
