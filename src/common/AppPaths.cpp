/*
 * Finds the folder the program keeps its files in and names the files and folders beneath it.
 * ResolveAppPath tries the "--app-path" argument, then VX_APP_PATH, then an AppPathFallback: the
 * program's own folder when it passes the usable test, else the user's data folder. The
 * one-argument form builds that fallback and creates the user folder when it is chosen.
 * FolderWritable proves writing by creating a temporary file, and FolderUsable applies it to the
 * nearest existing ancestor. The Dir helpers append one name to the folder after exactly one '/'.
 */
#include "common/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace vx {

namespace {

// Both "--app-path=DIR" and "--app-path DIR" are accepted, and the first match in args wins. For
// example, {"prog", "--app-path", "/srv/vx"} gives "/srv/vx". A final "--app-path" with nothing
// after it is passed over.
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
    // Before the application object exists, the folder comes from the /proc/self/exe link, which
    // exists on Linux.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

QString WithTrailingSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString ResolveAppPath(const QStringList& args, const AppPathFallback& fallback) {
    QString folder = optionValue(args);
    if (folder.isEmpty())
        folder = qEnvironmentVariable("VX_APP_PATH").trimmed();
    if (folder.isEmpty())
        folder = fallback.usable(fallback.programFolder) ? fallback.programFolder : fallback.userFolder;
    // A relative folder is taken against the working directory and then cleaned. For example,
    // "data/../vx" from /home/a gives "/home/a/vx/".
    return WithTrailingSlash(QDir::cleanPath(QDir::current().absoluteFilePath(folder)));
}

QString ResolveAppPath(const QStringList& args) {
    AppPathFallback fallback;
    fallback.programFolder = programFolder();
    fallback.userFolder = UserDataFolder();
    // An installed copy keeps its files with the user even when it runs as root.
    fallback.usable = [](const QString& f) { return ShippedDataDir(f).isEmpty() && FolderWritable(f); };
    const QString path = ResolveAppPath(args, fallback);
    // Only the user folder is created, and it is compared with one trailing slash on both sides. A
    // folder named by argument or variable is never made here.
    if (WithTrailingSlash(path) == WithTrailingSlash(QDir::cleanPath(fallback.userFolder)))
        QDir().mkpath(path);
    return path;
}

bool FolderWritable(const QString& folder) {
    if (!QFileInfo(folder).isDir())
        return false;
    // Creating the file is the test; QTemporaryFile removes it when probe goes out of scope.
    QTemporaryFile probe(WithTrailingSlash(folder) + QStringLiteral(".vx-probe-XXXXXX"));
    return probe.open();
}

bool FolderUsable(const QString& folder) {
    if (folder.trimmed().isEmpty())
        return false;
    QFileInfo at(QDir::cleanPath(QDir(folder).absolutePath()));
    // This walks up to the first existing ancestor. For example, for /home/a/new/sub with only
    // /home/a present, /home/a is the folder tested for writing.
    while (!at.exists()) {
        const QString parent = at.absolutePath();
        // The root's parent is the root itself, so reaching it without finding an existing folder
        // gives false.
        if (parent == at.absoluteFilePath())
            return false;
        at = QFileInfo(parent);
    }
    return FolderWritable(at.absoluteFilePath());
}

QString UserDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/vorlix");
}

QString ShippedDataDir(const QString& programFolder) {
    const QString dir = QDir::cleanPath(programFolder + QStringLiteral("/../share/vorlix/Data"));
    // Only a program in a folder named "bin" with vxSale.FDB under ../share/vorlix/Data counts as
    // installed, so /usr/bin gives /usr/share/vorlix/Data/.
    if (QDir(programFolder).dirName() != QLatin1String("bin") ||
        !QFileInfo::exists(dir + QStringLiteral("/vxSale.FDB")))
        return {};
    return WithTrailingSlash(dir);
}

QString ShippedDataDir() {
    return ShippedDataDir(programFolder());
}

QString ManualIndexPath() {
    const QString installed =
        QDir::cleanPath(programFolder() + QStringLiteral("/../share/doc/vorlix/manual/index.html"));
    if (QFileInfo::exists(installed))
        return installed;
#ifdef VX_SOURCE_DIR
    // The source-tree copy is looked for only in builds that define VX_SOURCE_DIR.
    const QString source = QStringLiteral(VX_SOURCE_DIR "/docs/manual/index.html");
    if (QFileInfo::exists(source))
        return source;
#endif
    return {};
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

void EnsureAppFolders(const QString& appPath) {
    // mkpath also makes missing parents, appPath among them; the Data folder is not in this list.
    for (const QString& dir :
         {BackupDir(appPath), ExcelDir(appPath), ReportsDir(appPath), GridDbDir(appPath)})
        QDir().mkpath(dir);
}

} // namespace vx
