#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace vx {

// Keeps a second copy of the program from starting: the lock file vxCKApp.lock in the
// user's runtime folder (XDG_RUNTIME_DIR, else a per-user folder in the temporary folder).
// A lock left by a process that no longer runs does not count. Released when the guard is destroyed.
class SingleInstance {
public:
    // folder: where the lock file lies; empty for the user's runtime folder.
    explicit SingleInstance(const QString& folder = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this guard holds the lock (also when it already did).
    bool tryAcquire();
    void release();
    QString lockFilePath() const { return m_path; }

    static QString defaultFolder();

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace vx
