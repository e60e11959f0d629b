#pragma once

#include <QString>
#include <QStringList>

namespace vx {

// The program's folder, as an absolute path ending with '/': from "--app-path DIR" or
// "--app-path=DIR" in args, else the environment variable VX_APP_PATH, else the folder of
// the program file. Creates nothing.
QString ResolveAppPath(const QStringList& args);

QString WithTrailingSlash(const QString& folder);

// Folders and files beneath AppPath; each ends with '/' where it is a folder.
QString DataDir(const QString& appPath);
QString BackupDir(const QString& appPath);
QString GridDbDir(const QString& appPath);
QString ExcelDir(const QString& appPath);
QString ReportsDir(const QString& appPath);
QString SysSetIniPath(const QString& appPath);

} // namespace vx
