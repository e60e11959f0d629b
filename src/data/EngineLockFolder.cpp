#include "data/EngineLockFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vx::db {

namespace {

// The engine's shared-memory header (type, two versions, a time stamp) and then glibc's
// pthread_mutex_t on x86-64: lock word, count, owner thread id, users, kind.
constexpr qsizetype kTypeOffset = 0;
constexpr quint16 kTraceType = 0xFC;
constexpr qsizetype kLockOffset = 16;
constexpr qsizetype kOwnerOffset = 24;
constexpr qsizetype kKindOffset = 32;
constexpr int kSharedKind = 128; // PTHREAD_MUTEX_PSHARED: the kind the engine makes

template <class T> T at(const QByteArray& bytes, qsizetype offset) {
    T v{};
    std::memcpy(&v, bytes.constData() + offset, sizeof v);
    return v;
}

bool threadGone(int tid) {
    return tid > 0 && ::kill(tid, 0) != 0 && errno == ESRCH;
}

// Holds the engine's own lock over creating and opening its shared files.
class InitLock {
public:
    explicit InitLock(const QString& dir) {
        m_fd = ::open(QFile::encodeName(dir + QStringLiteral("/fb_init")).constData(), O_RDWR | O_CLOEXEC);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~InitLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int m_fd = -1;
};

} // namespace

bool SetAsideDeadTraceFile(const QString& lockDir) {
    // Files set aside earlier go once nobody has them open any more.
    const QDir dir(lockDir);
    for (const QString& name : dir.entryList({QStringLiteral("fb12_trace.dead-*")}, QDir::Files)) {
        const int fd = ::open(QFile::encodeName(dir.filePath(name)).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(QFile::encodeName(dir.filePath(name)).constData());
        ::close(fd);
    }
    const QString path = lockDir + QStringLiteral("/fb12_trace");
    if (!QFile::exists(path))
        return false;
    InitLock init(lockDir);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(kKindOffset + 4);
    file.close();
    if (head.size() < kKindOffset + 4 || at<quint16>(head, kTypeOffset) != kTraceType ||
        (at<int>(head, kKindOffset) & kSharedKind) == 0)
        return false; // not the layout this reads: leave it to the engine
    if (at<int>(head, kLockOffset) == 0 || !threadGone(at<int>(head, kOwnerOffset)))
        return false;
    const QString aside =
        path + QStringLiteral(".dead-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    return ::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0;
}

} // namespace vx::db
