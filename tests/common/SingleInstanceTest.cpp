/*
 * Tests the single-instance guard within one process and across processes. runChild starts this
 * same test binary again with VX_GUARD_CHILD set and filtered to SingleInstanceChild.Run. That
 * child takes the guard in the given folder and reports through its exit code whether it got it.
 * In crash mode the child exits without releasing, leaving the lock file behind as a killed
 * program would.
 */
#include "common/SingleInstance.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

using vx::SingleInstance;

// The test binary run again as a second program: VX_GUARD_CHILD = "<mode>:<folder>".
const char* const kChildVar = "VX_GUARD_CHILD";
// Exit codes of the child. runChild returns -1 when the child does not finish normally, which
// matches neither code.
constexpr int kChildAcquired = 10;
constexpr int kChildRefused = 11;

int runChild(const QString& mode, const QString& folder) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVar), mode + u':' + folder);
    child.setProcessEnvironment(env);
    // Starts the running executable found through /proc/self/exe, which makes the test Linux-only.
    child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                {QStringLiteral("--gtest_filter=SingleInstanceChild.*")});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit)
        return -1;
    return child.exitCode();
}

// Only does something when started by the tests below.
TEST(SingleInstanceChild, Run) {
    const QString request = qEnvironmentVariable(kChildVar);
    if (request.isEmpty())
        GTEST_SKIP() << "second-program half of the single-instance tests";
    // The mode is the text before the first colon, and the folder is everything after it, so a
    // folder containing colons still arrives whole.
    const QString mode = request.section(u':', 0, 0);
    const QString folder = request.section(u':', 1);
    SingleInstance guard(folder);
    const bool acquired = guard.tryAcquire();
    if (mode == QStringLiteral("crash"))
        std::_Exit(acquired ? kChildAcquired : kChildRefused); // leaves the lock file behind
    guard.release();
    std::_Exit(acquired ? kChildAcquired : kChildRefused);
}

TEST(SingleInstance, SecondGuardInTheSameProcessIsRefusedUntilTheFirstEnds) {
    QTemporaryDir dir;
    auto first = std::make_unique<SingleInstance>(dir.path());
    ASSERT_TRUE(first->tryAcquire());
    // tryAcquire on a guard that already holds the lock succeeds again.
    EXPECT_TRUE(first->tryAcquire());
    EXPECT_EQ(first->lockFilePath(), dir.path() + QStringLiteral("/vxCKApp.lock"));
    EXPECT_TRUE(QFile::exists(first->lockFilePath()));

    SingleInstance second(dir.path());
    EXPECT_FALSE(second.tryAcquire());
    // Destroying the holder removes the lock file and frees the lock for the second guard.
    first.reset();
    EXPECT_FALSE(QFile::exists(second.lockFilePath()));
    EXPECT_TRUE(second.tryAcquire());
}

// A day-old modification time does not make the lock stale while its holder still runs. A second
// guard in this process and one in another process are both refused.
TEST(SingleInstance, AnOldLockOfARunningProgramStillHolds) {
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    ASSERT_TRUE(first.tryAcquire());
    QFile lock(first.lockFilePath());
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        lock.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    lock.close();

    SingleInstance second(dir.path());
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_EQ(runChild(QStringLiteral("probe"), dir.path()), kChildRefused);
}

TEST(SingleInstance, SecondProgramIsRefusedWhileTheFirstRuns) {
    QTemporaryDir dir;
    {
        SingleInstance guard(dir.path());
        ASSERT_TRUE(guard.tryAcquire());
        EXPECT_EQ(runChild(QStringLiteral("probe"), dir.path()), kChildRefused);
    }
    EXPECT_EQ(runChild(QStringLiteral("probe"), dir.path()), kChildAcquired);
}

// A lock file left by a process that has exited does not block: the file still exists, yet
// tryAcquire succeeds.
TEST(SingleInstance, LockOfACrashedProgramDoesNotBlock) {
    QTemporaryDir dir;
    ASSERT_EQ(runChild(QStringLiteral("crash"), dir.path()), kChildAcquired);
    SingleInstance guard(dir.path());
    ASSERT_TRUE(QFile::exists(guard.lockFilePath()));
    EXPECT_TRUE(guard.tryAcquire());
}

// defaultFolder must be non-empty and must not be the shared /tmp folder itself.
TEST(SingleInstance, DefaultFolderIsPerUser) {
    const QString folder = SingleInstance::defaultFolder();
    EXPECT_FALSE(folder.isEmpty());
    EXPECT_NE(folder, QStringLiteral("/tmp"));
}

} // namespace
