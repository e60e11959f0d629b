/*
 * Runs a backup or restore job on a worker thread while a local event loop keeps the window
 * painted. A 100 ms timer turns the job's done and total counts into a 0..1000 progress value. An
 * exception thrown by the job is carried out of the thread and rethrown in the caller once the
 * thread has finished.
 */
#include "admin/ui/BackupUi.h"

#include "common/Text.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>

namespace vx::admin {

std::unique_ptr<QProgressDialog> ShowProgressDialog(QWidget* parent) {
    auto dialog = std::make_unique<QProgressDialog>(QStringLiteral("正在备份...请不要执行任何操作"),
                                                    QString(), 0, 1000, parent);
    dialog->setWindowTitle(QStringLiteral("请稍候"));
    dialog->setMinimumWidth(380); // the bare dialog is hardly wider than its label
    dialog->setWindowModality(Qt::WindowModal);
    // Minimum duration 0 shows the dialog at once. With auto close and reset off it stays at its
    // last value until the unique_ptr destroys it.
    dialog->setMinimumDuration(0);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->show();
    return dialog;
}

JobRunner ProgressRunner(QWidget* parent, QProgressBar* bar) {
    return [parent, bar](const Job& job) {
        std::atomic<qint64> done{0}, total{0};
        std::atomic<bool> cancel{false};
        std::exception_ptr failure;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            try {
                job([&](qint64 d, qint64 t) {
                    // Runs on the worker thread; the atomics let the timer read the counts without
                    // a lock. Returning true lets the job continue.
                    done = d;
                    total = t;
                    return !cancel.load();
                });
            } catch (...) {
                failure = std::current_exception();
            }
        }));

        std::unique_ptr<QProgressDialog> own;
        if (!bar) {
            own = ShowProgressDialog(parent);
        } else {
            bar->setRange(0, 1000);
            bar->setValue(0);
            bar->show();
        }
        auto show = [&] {
            const qint64 t = total.load();
            // Done 250 of total 1000 gives 250; a total of 0 gives 0 and avoids a division by
            // zero.
            const int value = t > 0 ? int(done.load() * 1000 / t) : 0;
            if (own)
                own->setValue(value);
            else
                bar->setValue(value);
        };
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, show);
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        tick.start(100);
        worker->start();
        // Input to other windows is held off by the modal dialog that started the job.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // Waits until the thread has fully ended before failure is read and the thread object is
        // destroyed.
        worker->wait();
        tick.stop();
        // A last update so the display ends at the final reported counts.
        show();
        if (failure)
            std::rethrow_exception(failure);
    };
}

} // namespace vx::admin
