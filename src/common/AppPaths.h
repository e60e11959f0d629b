#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace vx {

// Where the program's files go when neither "--app-path" nor VX_APP_PATH names a folder.
struct AppPathFallback {
    QString programFolder;                      // the folder of the program file
    QString userFolder;                         // the user's own data folder
    std::function<bool(const QString&)> usable; // may the program keep its files in a folder?
};

// The program's folder, as an absolute path ending with '/': from "--app-path DIR" or
// "--app-path=DIR" in args, else the environment variable VX_APP_PATH, else the folder of
// the program file when it is usable (writable, and not an installed copy), else the
// user's data folder, which is then created.
QString ResolveAppPath(const QStringList& args);
// The same choice with the fallback given; creates nothing.
QString ResolveAppPath(const QStringList& args, const AppPathFallback& fallback);

// True when a file can really be made in folder (root passes every permission check, so
// the bits alone say nothing).
bool FolderWritable(const QString& folder);
// A folder that is writable or can be made: its nearest existing parent is writable.
bool FolderUsable(const QString& folder);

// The user's data folder of an installed program: the "vorlix" folder of the user's data
// location (~/.local/share/vorlix), the same for the windows and vxcli.
QString UserDataFolder();

// The shared data of an installed program beside its bin folder (/usr/share/vorlix/Data/
// for /usr/bin): the template and the empty account-set list a first start copies.
// Empty when the program is not installed that way.
QString ShippedDataDir(const QString& programFolder);
QString ShippedDataDir();

// The manual's first page: the installed one, else the one in the source tree the program
// was built from. Empty when neither exists.
QString ManualIndexPath();

QString WithTrailingSlash(const QString& folder);

// Folders and files beneath AppPath; each ends with '/' where it is a folder.
QString DataDir(const QString& appPath);
QString BackupDir(const QString& appPath);
QString GridDbDir(const QString& appPath);
QString ExcelDir(const QString& appPath);
QString ReportsDir(const QString& appPath);
QString SysSetIniPath(const QString& appPath);

// Makes the folders the settings name beneath AppPath (Backup, Excel, Reports, GridDB) where
// missing: a dialog or a backup pointed at a folder that is not there goes astray.
void EnsureAppFolders(const QString& appPath);

} // namespace vx
