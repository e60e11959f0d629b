#pragma once

#include <QString>
#include <QStringList>

namespace vx::cli {

// "settings show|local|network ...|cloud ..." on the program folder's SysSet.ini: what the
// connection settings windows write, for scripts. `args` are the whole command line; returns
// the exit code, throws vx::Error (UserError, FieldError) with the windows' texts.
bool IsSettingsCommand(const QStringList& words);
int RunSettingsCommand(const QString& appPath, const QStringList& args);

} // namespace vx::cli
