#include "data/TerminationSignals.h"

#include "data/FbDatabase.h"

#include <csignal>
#include <ctime>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace vx {

void WatchTerminationSignals(std::function<void(int)> onSignal, int graceSeconds) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, onSignal = std::move(onSignal), graceSeconds] {
        int sig = 0;
        if (sigwait(&set, &sig) != 0)
            return;
        db::EndAllStatements();
        if (onSignal)
            onSignal(sig);
        const timespec grace{graceSeconds, 0};
        sigtimedwait(&set, nullptr, &grace);
        _exit(128 + sig);
    }).detach();
}

} // namespace vx
