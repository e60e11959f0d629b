#pragma once

#include <QString>

namespace vx::db {

// The embedded engine keeps its trace sessions in the shared file fb12_trace of the lock folder,
// guarded by a process-shared mutex that does not survive its owner: a process killed while
// holding it leaves every later attachment on the machine waiting for ever, as long as any
// process still has the file open. Such a file is moved aside (the program runs no trace
// sessions, so a fresh one loses nothing); true when that was done.
bool SetAsideDeadTraceFile(const QString& lockDir);

} // namespace vx::db
