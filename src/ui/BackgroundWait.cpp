/*
 * Runs a piece of work on its own QThread while a local event loop keeps the GUI thread painting,
 * then hands the outcome back. run() starts the thread and loops until the thread finishes or 取消
 * quits the loop early, and it rethrows any exception the thread caught. join() and the destructor
 * wait for a thread that is still running. CancellableGridRunner wraps this for grid statements,
 * where 取消 stops the statement on the attachment.
 */
#include "ui/BackgroundWait.h"

#include "common/Progress.h"
#include "data/FbDatabase.h"

#include <QEventLoop>
#include <QThread>

namespace vx {

BackgroundWait::BackgroundWait(std::function<void()> work, std::function<void()> stop)
    : m_work(std::move(work)), m_stop(std::move(stop)) {}

BackgroundWait::~BackgroundWait() {
    join();
}

bool BackgroundWait::run(Progress* progress, const QString& text) {
    m_thread.reset(QThread::create([this] {
        try {
            m_work();
        } catch (...) {
            m_error = std::current_exception();
        }
    }));
    QEventLoop loop;
    bool cancelled = false;
    QObject::connect(m_thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    {
        ProgressScope strip(progress, text);
        if (progress)
            progress->offerCancel([&] {
                if (m_stop) {
                    m_stop(); // the work ends soon, with what stopping it throws
                    return;
                }
                cancelled = true;
                loop.quit();
            });
        m_thread->start();
        if (!m_thread->isFinished())
            loop.exec();
        // Clearing the cancel offer before run() leaves keeps the callback from being called
        // later, since it holds this frame's loop and flag by reference.
        if (progress)
            progress->offerCancel({});
    }
    // Only a cancel without a stop hook gets here with the work still running. The thread still
    // uses m_work and m_error, so the destructor's join() has to wait for it.
    if (cancelled && !m_thread->isFinished())
        return false;
    m_thread->wait();
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
    return true;
}

void BackgroundWait::join() {
    if (m_thread)
        m_thread->wait();
}

std::function<void(const std::function<void()>&)>
CancellableGridRunner(Progress* progress, db::Attachment& att, const QString& text) {
    return [progress, &att, text](const std::function<void()>& work) {
        BackgroundWait wait(work, [&att] { att.cancelRunning(); });
        wait.run(progress, text);
    };
}

} // namespace vx
