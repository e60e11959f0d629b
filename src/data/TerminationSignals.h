#pragma once

#include <functional>

namespace vx {

// The process ends cleanly on SIGTERM, SIGINT and SIGHUP (a desktop logout, Ctrl+C, a closed
// terminal): a thread of its own takes them, stops what the engine runs for every attachment,
// refuses further statements and then calls `onSignal` on that thread. A second signal, or
// `graceSeconds` without the process ending, ends it at once with 128 + the signal; the engine
// rolls back what was not committed. Once per process.
void WatchTerminationSignals(std::function<void(int signal)> onSignal, int graceSeconds = 5);

// The engine's client library puts its own handlers on these signals when it starts (they shut
// every attachment down, which would read as a lost connection): the attachment calls this after
// connecting, so that the watching above keeps them. Nothing when nobody watches.
void ReclaimTerminationSignals();

} // namespace vx
