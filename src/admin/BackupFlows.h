#pragma once

// The backup, restore and clearing commands of the menu, the home page, the close dialog and
// vxcli: which mode does what, who may, and every message the user sees.

#include "data/BackupFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vx {
class Tdm;
}

namespace vx::admin {

// The long part of a command (compressing, expanding, downloading). A window runs it off its
// thread with a progress bar; the runner rethrows whatever the job threw.
using Job = std::function<void(const BackupProgress&)>;
using JobRunner = std::function<void(const Job&)>;
void RunHere(const Job& job);

// The file a dialog picked; empty when cancelled.
using FileChooser = std::function<QString()>;

// "备份当前账套". Local mode: the account set is disconnected, backed up verified into the chosen
// file (".fbz"), and reconnected whatever happened. Network mode: the companion server backs it
// up (operator "admin" only). Cloud mode: nothing. Returns the file written, or empty.
QString BackupCurrentAccountSet(Tdm& dm, const FileChooser& choose, const JobRunner& run = RunHere);

// "备份退出": local mode into AutoDir (or Backup/) under the current time, network mode as
// the menu, cloud mode a download from the companion server into AutoDir. The connection is
// closed for good in local mode: the program ends afterwards. Returns the file written, or empty.
QString BackupAtExit(Tdm& dm, const JobRunner& run = RunHere);
// The name a backup of now takes in its folder: "yyyy-MM-dd hh_mm_ss.fbz".
QString TimedBackupFileName();

// "恢复旧的账套", local mode only; reconnects and logs whatever happened.
bool RestoreCurrentAccountSet(Tdm& dm, const FileChooser& choose, const JobRunner& run = RunHere);

// The tables "系统初始化" may empty, in list order.
struct ClearableTable {
    QString table;
    QString description;
    bool business;
    // Cleared only when ticked or named by itself, never by 全选 or "all" (the operation log).
    bool onlyWhenNamed = false;
};
const QList<ClearableTable>& ClearableTables();

// "开始清除(&Y)" for the rows checked in `checked` (one per table). Asks first; returns the status
// of every row ("已清除", "已失败" or empty), or nothing when the user said No or checked none.
std::optional<QStringList> ClearTables(Tdm& dm, const QList<bool>& checked);

} // namespace vx::admin
