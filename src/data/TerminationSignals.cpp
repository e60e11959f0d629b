#include "data/TerminationSignals.h"

#include "data/FbDatabase.h"

#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace vx {
namespace {

int g_pipe[2] = {-1, -1};

// Only what is safe in a signal handler: one byte down a pipe, taken by the watching thread.
void noteSignal(int sig) {
    const unsigned char b = static_cast<unsigned char>(sig);
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &b, 1);
    errno = saved;
}

} // namespace

void ReclaimTerminationSignals() {
    if (g_pipe[0] < 0)
        return;
    struct sigaction sa {};
    sa.sa_handler = noteSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &sa, nullptr);
}

void WatchTerminationSignals(std::function<void(int)> onSignal, int graceSeconds) {
    // Handlers, not a blocked mask: a program started from here (a browser, a new copy) gets
    // the default dispositions back at exec and ends on these signals as usual.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC) != 0)
        return;
    ReclaimTerminationSignals();
    std::thread([onSignal = std::move(onSignal), graceSeconds] {
        unsigned char b = 0;
        ssize_t n = 0;
        do
            n = ::read(g_pipe[0], &b, 1);
        while (n < 0 && errno == EINTR);
        if (n != 1)
            return;
        const int sig = b;
        db::EndAllStatements();
        if (onSignal)
            onSignal(sig);
        // A second signal, or the grace period, ends the process at once.
        pollfd p{g_pipe[0], POLLIN, 0};
        while (::poll(&p, 1, graceSeconds * 1000) < 0 && errno == EINTR) {
        }
        _exit(128 + sig);
    }).detach();
}

} // namespace vx
