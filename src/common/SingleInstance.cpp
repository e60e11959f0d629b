#include "common/SingleInstance.h"

#include "common/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <unistd.h>

namespace vx {

SingleInstance::SingleInstance(const QString& folder)
    : m_path(WithTrailingSlash(folder.isEmpty() ? defaultFolder() : folder) + QStringLiteral("vxCKApp.lock")),
      m_lock(std::make_unique<QLockFile>(m_path)) {
    // The program runs for hours: only a dead owner makes the lock stale, never its age.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    // /tmp is shared: a lock there of another user could neither be taken nor removed.
    return QDir::tempPath() + QStringLiteral("/vxCKApp-") + QString::number(::getuid());
}

bool SingleInstance::tryAcquire() {
    if (m_lock->isLocked())
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    return m_lock->tryLock(0);
}

void SingleInstance::release() {
    m_lock->unlock();
}

} // namespace vx
