#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QThread;

namespace vx {

class Progress;

// Work that may wait long on the network, run on a thread of its own while the GUI thread keeps
// painting and answering; the strip shows the text with a 取消 button.
class BackgroundWait {
public:
    explicit BackgroundWait(std::function<void()> work);
    // Waits for the work: a thread is never left running behind its owner.
    ~BackgroundWait();
    BackgroundWait(const BackgroundWait&) = delete;
    BackgroundWait& operator=(const BackgroundWait&) = delete;

    // Starts the work and runs the event loop until it ends (true; what it threw is thrown
    // here) or the user presses 取消 (false; the work goes on, and join() waits for it).
    bool run(Progress* progress, const QString& text);
    void join();

private:
    std::function<void()> m_work;
    std::exception_ptr m_error;
    std::unique_ptr<QThread> m_thread;
};

} // namespace vx
