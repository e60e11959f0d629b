/*
 * Drives the application's start sequence end to end inside a temporary application directory and
 * lock directory. StartFixture builds AppStartup on scripted messages and on a window registry
 * that holds the admin windows. Each test queues its handlers with test::onModal for the
 * account-set manager, the new-account-set dialog and the login before it calls start, because
 * start runs those dialogs modally. The tests then check start's result, the files written, the
 * messages logged and the main window. The last test starts the real executable as a child process
 * and checks that termination signals end it with exit code 0.
 */
#include "app/StartUp.h"
#include "UiDriver.h"
#include "admin/ui/AdminWindows.h"
#include "app/UnitMain.h"
#include "app/Unit_Login.h"
#include "app/Unit_MultiDB.h"
#include "common/IniFile.h"
#include "common/SingleInstance.h"
#include "common/Text.h"
#include "data/UnitDm.h"
#include "testutil/ScriptedMessages.h"
#include "testutil/TestDb.h"
#include "ui/WindowRegistry.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace vx;
using namespace vx::admin;

namespace {

// Members are built in declaration order, so messages and windows exist before startup is built
// from them.
struct StartFixture {
    QTemporaryDir appDir;
    QTemporaryDir lockDir;
    test::ScriptedMessages messages;
    WindowRegistry windows;
    AppStartup startup{messages, windows};

    StartFixture() { RegisterAdminWindows(windows); }
    AppStartup::Options options() const {
        // The options hold a command line that points the app path at appDir, plus the lock
        // directory.
        return {{QStringLiteral("vxck"), QStringLiteral("--app-path"), appDir.path()}, lockDir.path()};
    }
    QString ini() const { return appDir.path() + QStringLiteral("/SysSet.ini"); }
    bool logged(const QString& text) const {
        for (const auto& m : messages.log)
            if (m.text == text)
                return true;
        return false;
    }
};

// In the account-set manager: create `name` through the new-account-set dialog, then enter it.
void createAndEnter(const QString& name, const std::function<void()>& beforeEntering = {}) {
    // The handlers nest: the TfrmAddDB handler is registered from inside the manager's handler, so
    // it fires for the dialog that btnNew opens.
    test::onModal<TfrmSelectDB>([=](TfrmSelectDB* select) {
        test::onModal<TfrmAddDB>([=](TfrmAddDB* add) {
            add->edtName->setText(name);
            add->btnYes->click();
        });
        select->btnNew->click();
        // The new set must be found and selected before it is entered; beforeEntering runs in
        // between, for example to delete its file.
        ASSERT_TRUE(select->selectAccountSet(name));
        if (beforeEntering)
            beforeEntering();
        select->btnIn->click();
    });
}

void loginAs(const QString& name, const QString& password) {
    test::onModal<TfrmLogin>([=](TfrmLogin* login) {
        login->cbbName->setEditText(name);
        login->edtPassWord->setText(password);
        // Return in the password field submits the login.
        test::keyClick(login->edtPassWord, Qt::Key_Return);
    });
}

} // namespace

TEST(StartUp, FirstStartInLocalModeUpToTheMainWindow) {
    StartFixture f;
    // No settings file exists at the start, so this first run must write one with fresh values.
    ASSERT_FALSE(QFile::exists(f.ini()));
    createAndEnter(QStringLiteral("一号账套"));
    loginAs(QStringLiteral("admin"), QString());
    ASSERT_TRUE(f.startup.start(f.options()));

    // The data files were made, and the settings file written with its fresh values.
    EXPECT_TRUE(QFile::exists(f.appDir.path() + QStringLiteral("/Data/vxSale.FDB")));
    ASSERT_TRUE(QFile::exists(f.ini()));
    IniFile ini(f.ini());
    EXPECT_EQ(ini.readString(QStringLiteral("FloatSet"), QStringLiteral("CountSet")), QStringLiteral("0."));
    EXPECT_EQ(ini.readString(QStringLiteral("FloatSet"), QStringLiteral("MoneySet")), QStringLiteral("0.00"));
    EXPECT_EQ(ini.readString(QStringLiteral("SysSet"), QStringLiteral("DBType")), QStringLiteral("326"));
    EXPECT_EQ(ini.readString(QStringLiteral("SysSet"), QStringLiteral("LastLoginUser")),
              QStringLiteral("admin"));

    // The offscreen screen is 800 by 600: the resolution notice came first.
    ASSERT_FALSE(f.messages.log.isEmpty());
    // The resolution notice is the first message logged, ahead of the creation message.
    EXPECT_EQ(f.messages.log[0].text,
              QStringLiteral("您的显示器分辨率较小,为了软件显示效果更佳，建议使用高于该分辨率的显示器"));
    EXPECT_EQ(f.messages.log[0].caption, QStringLiteral("友情提示"));
    EXPECT_TRUE(f.logged(QStringLiteral("建立账套成功。")));

    TfrmMain* main = f.startup.mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Vorlix仓库管理软件 0.1"));
    EXPECT_EQ(main->pageCount(), 1);
    EXPECT_EQ(main->tabCaption(0), QStringLiteral("软件首页"));
    EXPECT_FALSE(main->MainPage->isVisible());
    EXPECT_EQ(main->panels[0]->text(), QStringLiteral("当前帐套：一号账套"));
    EXPECT_EQ(main->panels[1]->text(), QStringLiteral("操作员：[admin]admin"));
    EXPECT_EQ(main->panels[4]->text(), QStringLiteral("程序版本：0.1.0.0"));
    EXPECT_EQ(main->panels[5]->text(), QStringLiteral("单机版"));
    // askClose returning 1 lets close go ahead without asking.
    main->askClose = [] { return 1; };
    main->close();
}

TEST(StartUp, SecondInstanceIsRefusedWithoutTouchingFiles) {
    StartFixture f;
    // The lock is held first, so start refuses; the app directory stays empty, so nothing was
    // written.
    SingleInstance first(f.lockDir.path());
    ASSERT_TRUE(first.tryAcquire());
    EXPECT_FALSE(f.startup.start(f.options()));
    ASSERT_EQ(f.messages.log.size(), 1);
    EXPECT_EQ(f.messages.log[0].text, QStringLiteral("应用程序已经运行。 "));
    EXPECT_EQ(f.messages.log[0].kind, MessageKind::Information);
    EXPECT_TRUE(QDir(f.appDir.path()).isEmpty());
}

TEST(StartUp, EndsWhenNoAccountSetIsEntered) {
    StartFixture f;
    // Rejecting the account-set manager ends start before any data module is made.
    test::onModal<TfrmSelectDB>([](TfrmSelectDB* w) { w->reject(); });
    EXPECT_FALSE(f.startup.start(f.options()));
    EXPECT_EQ(f.startup.dm(), nullptr);
}

TEST(StartUp, MissingAccountSetFileEndsWithTheConnectionError) {
    StartFixture f;
    // The file is removed after the set is created and selected but before it is entered.
    createAndEnter(QStringLiteral("gone"),
                   [&] { QFile::remove(f.appDir.path() + QStringLiteral("/Data/gone.FDB")); });
    EXPECT_FALSE(f.startup.start(f.options()));
    ASSERT_FALSE(f.messages.log.isEmpty());
    EXPECT_EQ(f.messages.log.last().text, QStringLiteral("账套文件不存在，不能启动应用程序！"));
    EXPECT_EQ(f.messages.log.last().kind, MessageKind::Error);
    EXPECT_EQ(f.messages.log.last().caption, QStringLiteral("错误提示"));
}

TEST(StartUp, CancelledLoginEnds) {
    StartFixture f;
    createAndEnter(QStringLiteral("c1"));
    // BitBtn2 cancels the login, so no main window is made.
    test::onModal<TfrmLogin>([](TfrmLogin* w) { w->BitBtn2->click(); });
    EXPECT_FALSE(f.startup.start(f.options()));
    EXPECT_EQ(f.startup.mainWindow(), nullptr);
}

TEST(StartUp, QtsOwnDialogsReadChinese) {
    // After ApplyApplicationLook, Qt's standard buttons carry Chinese captions.
    ApplyApplicationLook();
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
}

// A desktop logout or kill ends the program as a session end does: exit 0 within a few seconds,
// with the account-set list it had open closed.
TEST(StartUp, TerminationSignalEndsTheProgramPromptly) {
    // Each signal gets its own temporary app directory and its own process.
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        test::TempAppDir app;
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), app.appPath()); // its own single-instance lock
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(VXCK_PATH), {QStringLiteral("--app-path"), app.appPath()});
        ASSERT_TRUE(p.waitForStarted());
        // Time to reach the account-set manager, which holds the list database open.
        QThread::msleep(1500);
        QElapsedTimer clock;
        // If the program has already ended, the failure message shows its standard error output.
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        // The clock starts just before the signal, so elapsed measures only the shutdown.
        clock.start();
        ::kill(pid_t(p.processId()), sig);
        EXPECT_TRUE(p.waitForFinished(4000)) << "still running 4 s after the signal";
        EXPECT_LT(clock.elapsed(), 4000);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        // A process still running after the timeout is killed, so it does not outlive the test.
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
    }
}
