/*
 * Tests input method listing against a private dbus-daemon, first with no framework on it and then
 * with an fcitx5 that runs on that bus with a two-method profile in a temporary XDG home.
 * PrivateDesktop::start must run before startFcitx, because start exports
 * DBUS_SESSION_BUS_ADDRESS, which fcitx5 inherits and the test's own session bus connection uses.
 * The destructor kills both processes. ListInputMethods and InputMethodBox are each checked once
 * before fcitx5 runs and once after.
 */
#include "ui/InputMethods.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace vx;

namespace {

// A private session bus, and fcitx5 on it with a profile of two keyboard methods, so the
// test neither needs nor touches a desktop.
class PrivateDesktop {
public:
    bool start() {
        m_bus.setProgram(QStringLiteral("dbus-daemon"));
        m_bus.setArguments(
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        m_bus.start();
        // Waits up to 10 s for the address line that --print-address writes. A daemon that starts
        // but prints nothing counts as a failure.
        if (!m_bus.waitForStarted() || !m_bus.waitForReadyRead(10000))
            return false;
        const QByteArray address = m_bus.readLine().trimmed();
        // This is set in this process's environment before any session bus call in the test, so
        // the test and fcitx5 both connect to the private bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        return !address.isEmpty();
    }
    bool startFcitx() {
        const QString config = m_dir.filePath(QStringLiteral("config/fcitx5"));
        QDir().mkpath(config);
        QFile profile(config + QStringLiteral("/profile"));
        if (!profile.open(QIODevice::WriteOnly))
            return false;
        // One group holding keyboard-us and then keyboard-de; the test expects the methods listed
        // in that order.
        profile.write("[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=keyboard-us\n\n"
                      "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                      "[Groups/0/Items/1]\nName=keyboard-de\nLayout=\n\n"
                      "[GroupOrder]\n0=Default\n");
        profile.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        // The display variables are removed so that fcitx5 never attaches to a desktop on the
        // machine running the tests.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_fcitx.setProcessEnvironment(env);
        m_fcitx.setProcessChannelMode(QProcess::MergedChannels);
        m_fcitx.start(QStringLiteral("fcitx5"), {});
        QElapsedTimer t;
        t.start();
        // Polls every 100 ms for up to 15 s until fcitx5 has registered its service on the private
        // bus.
        while (t.elapsed() < 15000) {
            if (QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    QStringLiteral("org.fcitx.Fcitx5")))
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    ~PrivateDesktop() {
        // fcitx5 is killed before the bus it is connected to, and each kill waits up to 5 s for
        // the process to end.
        for (QProcess* p : {&m_fcitx, &m_bus}) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

private:
    QTemporaryDir m_dir;
    QProcess m_bus, m_fcitx;
};

} // namespace

// Without a framework the choice is disabled and says why; with fcitx5 it lists the user's
// group by the names fcitx5 shows and stores keys.
TEST(InputMethods, ListedFromTheDesktopsFramework) {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("fcitx5")).isEmpty())
        GTEST_SKIP() << "dbus-daemon and fcitx5 are needed";
    PrivateDesktop desktop;
    ASSERT_TRUE(desktop.start());

    // At this point the bus exists but no framework is on it. The explanation in unavailable names
    // fcitx5.
    InputMethodList none = ListInputMethods();
    EXPECT_EQ(none.framework, InputMethodList::Framework::None);
    EXPECT_TRUE(none.methods.isEmpty());
    EXPECT_TRUE(none.unavailable.contains(QStringLiteral("fcitx5"))) << none.unavailable.toStdString();
    {
        InputMethodBox box;
        box.setChoice(QStringLiteral("pinyin"));
        EXPECT_FALSE(box.isEnabled());
        EXPECT_EQ(box.toolTip(), none.unavailable);
        // The disabled box keeps a stored key it cannot show, so a saved choice survives a desktop
        // that has no framework.
        EXPECT_EQ(box.choice(), QStringLiteral("pinyin")); // kept as stored
        SelectInputMethod(QStringLiteral("pinyin"));       // nothing to switch, no harm
    }

    ASSERT_TRUE(desktop.startFcitx());
    const InputMethodList list = ListInputMethods();
    EXPECT_EQ(list.framework, InputMethodList::Framework::Fcitx5);
    ASSERT_EQ(list.methods.size(), 2) << list.unavailable.toStdString();
    EXPECT_EQ(list.methods[0].key, QStringLiteral("keyboard-us"));
    EXPECT_EQ(list.methods[1].key, QStringLiteral("keyboard-de"));
    // The shown name comes from fcitx5 and differs from the key; the box displays that name and
    // stores the key.
    EXPECT_NE(list.methods[1].name, list.methods[1].key); // fcitx5's own name, not the key

    InputMethodBox box;
    EXPECT_TRUE(box.isEnabled());
    EXPECT_TRUE(box.toolTip().isEmpty());
    ASSERT_EQ(box.count(), 2);
    box.setChoice(QStringLiteral("keyboard-de"));
    EXPECT_EQ(box.currentText(), list.methods[1].name);
    EXPECT_EQ(box.choice(), QStringLiteral("keyboard-de"));
    // A choice no longer offered gives way to the first method when the list is read again.
    box.setChoice(QStringLiteral("gone"));
    // refill reads the list again. A stored choice that is no longer offered is replaced by the
    // first method.
    box.refill();
    EXPECT_EQ(box.choice(), QStringLiteral("keyboard-us"));
}
