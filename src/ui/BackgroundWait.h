#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QThread;

namespace vx {

namespace db {
class Attachment;
}

class Progress;

// Work that may wait long on the network, run on a thread of its own while the GUI thread keeps
// painting and answering; the strip shows the text with a 取消 button.
class BackgroundWait {
public:
    // With `stop`, 取消 calls it (from the GUI thread) and waits on for the work, which it
    // should bring to an end; without, 取消 leaves the work running (see run()).
    explicit BackgroundWait(std::function<void()> work, std::function<void()> stop = {});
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
    std::function<void()> m_stop;
    std::exception_ptr m_error;
    std::unique_ptr<QThread> m_thread;
};

// A GridQuery runner: the statement off the GUI thread behind the strip, where 取消 stops it
// on the attachment and the open ends with "操作已取消。".
std::function<void(const std::function<void()>&)>
CancellableGridRunner(Progress* progress, db::Attachment& att, const QString& text);

} // namespace vx
