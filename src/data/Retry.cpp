/*
 * Runs work in a fresh transaction per attempt, retrying lock conflicts and unique violations with
 * a growing jittered pause.
 */
#include "data/Retry.h"

#include <QRandomGenerator>
#include <QThread>

namespace vx {

void RunWithRetry(db::Attachment& att, const std::function<void(db::Transaction&)>& work, int maxAttempts) {
    for (int attempt = 1;; ++attempt) {
        db::Transaction tr(att);
        try {
            work(tr);
            tr.commit();
            return;
        } catch (const db::DbError& e) {
            const bool retryable = e.isLockConflict() || e.isUniqueViolation();
            if (!retryable || attempt >= maxAttempts)
                throw;
        }
        tr.rollback();
        // A short, growing, jittered pause lets the other workstation finish.
        const int ms = std::min(200, attempt * 5) + int(QRandomGenerator::global()->bounded(10));
        QThread::msleep(ms);
    }
}

} // namespace vx
