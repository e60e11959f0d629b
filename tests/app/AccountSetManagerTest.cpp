/*
 * Drives the account-set manager window (TfrmSelectDB) through its buttons the way a user would,
 * then checks the message log, the grid, the files on disk and the saved settings.
 * ScriptedMessages stands in for every message box: `answers` feeds replies to questions, `inputs`
 * feeds text prompts, and `log` records each message shown. test::onNextModal queues a handler for
 * the next modal dialog, so it must be registered before the click that opens that dialog. The
 * tests cover local creation, refusals, demo sets, deletion and password changes, then server and
 * cloud modes against a real private server and companion, a hung companion, cancelling the
 * connection wait, and a report statement cancelled in the engine.
 */
#include "UiDriver.h"
#include "app/Unit_MultiDB.h"
#include "app/Unit_NetConfig.h"
#include "app/Unit_Process.h"
#include "common/AppPaths.h"
#include "common/IniFile.h"
#include "common/PasswordHash.h"
#include "common/Settings.h"
#include "common/Text.h"
#include "data/AccountSets.h"
#include "data/GridQuery.h"
#include "data/ListFilter.h"
#include "data/UnitDm.h"
#include "testutil/CompanionThread.h"
#include "testutil/TestDb.h"
#include "ui/BackgroundWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTcpServer>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

using namespace vx;

namespace {

// Bundles a temporary app directory, the scripted messages and the window. Members are destroyed
// in reverse order, so the window goes first, while the messages object it was built with still
// exists.
struct Manager {
    test::TempAppDir app;
    test::ScriptedMessages messages;
    std::unique_ptr<TfrmSelectDB> window;

    Manager(int dbType = DBTypeLocal) {
        // Built in the body, after `app` and `messages` are initialised, because the window needs
        // both the path and the message sink.
        window = std::make_unique<TfrmSelectDB>(messages, app.appPath(), dbType);
    }
    // Creates an account set through TfrmAddDB as a user would.
    void create(const QString& name, const QString& note = {}) {
        // The dialog runs modally inside the btnNew click, so the handler has to be queued first;
        // it fills the form while the dialog's loop is running.
        test::onNextModal([&](QWidget* w) {
            auto* dlg = test::as<TfrmAddDB>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->edtName->setText(name);
            dlg->mmNote->setPlainText(note);
            dlg->btnYes->click();
            // A refused name leaves the dialog open, and closing it here lets the modal loop and
            // the btnNew click return.
            if (dlg->isVisible())
                dlg->btnClose->click();
        });
        window->btnNew->click();
    }
    // Returns an empty string when nothing was logged, so a comparison fails cleanly instead of
    // reading past an empty list.
    QString lastText() const { return messages.log.isEmpty() ? QString() : messages.log.last().text; }
};

} // namespace

TEST(AccountSetManager, CreateListAndEnter) {
    Manager m;
    // The temporary directory starts with no account sets, so the list opens with zero rows.
    ASSERT_TRUE(m.window->openList());
    EXPECT_EQ(m.window->rowCount(), 0);
    // Entering with no rows gives an Error message, and login stays impossible.
    m.window->btnIn->click();
    EXPECT_EQ(m.lastText(), QStringLiteral("当前没有账套信息，不能进入系统。"));
    EXPECT_EQ(m.messages.log.last().kind, MessageKind::Error);
    EXPECT_FALSE(m.window->CanLogin());

    // The note carries leading and trailing spaces; column 4 of the grid shows it trimmed.
    m.create(QStringLiteral("华东仓"), QStringLiteral("  一号库  "));
    EXPECT_EQ(m.lastText(), QStringLiteral("建立账套成功。"));
    EXPECT_EQ(m.messages.log.last().kind, MessageKind::Information);
    // Each account set is a file in the data directory named after the set plus ".FDB".
    EXPECT_TRUE(QFileInfo::exists(m.app.dataDir() + QStringLiteral("华东仓.FDB")));
    ASSERT_EQ(m.window->rowCount(), 1);
    EXPECT_EQ(m.window->DBGrid->model()->index(0, 4).data().toString(), QStringLiteral("一号库"));
    // Columns 0 and 1 are hidden and column 2 is 100 wide.
    EXPECT_TRUE(m.window->DBGrid->isColumnHidden(0));
    EXPECT_TRUE(m.window->DBGrid->isColumnHidden(1));
    EXPECT_EQ(m.window->DBGrid->columnWidth(2), 100);

    // The stored password is a hash of the default one.
    db::Attachment list;
    // Reads the list database directly, not through the window, to see the password as it is
    // stored; the attachment is released right after.
    ConnectLocalList(list, m.app.appPath());
    const QList<AccountSetRow> rows = ListAccountSets(list);
    list.disconnect();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(IsPasswordHash(rows[0].password));
    // The stored value is a hash, and it verifies against the default password "123".
    EXPECT_TRUE(VerifyPassword(rows[0].password, QStringLiteral("123")));

    m.window->btnIn->click();
    EXPECT_TRUE(m.window->CanLogin());
    // Entering picks the selected row's name; in local mode the server directory stays empty.
    EXPECT_EQ(m.window->CurDBName(), QStringLiteral("华东仓"));
    EXPECT_EQ(m.window->ServerDir(), QString());
}

TEST(AccountSetManager, CreationRefusals) {
    Manager m;
    ASSERT_TRUE(m.window->openList());
    // `text` is a UTF-16 literal and is turned into a QString by S() when compared.
    struct Case {
        QString name;
        const char16_t* text;
    };
    // Covers a blank name, the built-in file name in either letter case, and two names the manager
    // reports as existing files even though the list shows no rows.
    const QList<Case> cases = {
        {QStringLiteral("   "), u"请输入账套名称，请使用数字或字母。"},
        {QStringLiteral("vxsale.fdb"), u"该名称为系统内置账套，不能使用这个名称，请重新输入。"},
        {QStringLiteral("VXSALE.FDB"), u"该名称为系统内置账套，不能使用这个名称，请重新输入。"},
        {QStringLiteral("vxSale"), u"该账套文件已存在，请重新输入。"},
        {QStringLiteral("MUTILDB"), u"该账套文件已存在，请重新输入。"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so every refusal must produce exactly one Warning.
        m.messages.log.clear();
        test::onNextModal([&](QWidget* w) {
            auto* dlg = test::as<TfrmAddDB>(w);
            dlg->edtName->setText(c.name);
            dlg->btnYes->click();
            // A refusal keeps the dialog open with the name selected.
            EXPECT_TRUE(dlg->isVisible());
            dlg->btnClose->click();
        });
        m.window->btnNew->click();
        ASSERT_EQ(m.messages.log.size(), 1) << c.name.toStdString();
        EXPECT_EQ(m.messages.log[0].kind, MessageKind::Warning);
        EXPECT_EQ(m.messages.log[0].caption, QStringLiteral("系统警告"));
        EXPECT_EQ(m.messages.log[0].text, S(c.text));
    }
    // No refusal adds a row.
    EXPECT_EQ(m.window->rowCount(), 0);
}

// "服务器设置" is there in every mode; a new mode saved with a restart ends the manager.
TEST(AccountSetManager, ServerSettingsChooseTheModeAndRestart) {
    Manager m;
    ASSERT_TRUE(m.window->openList());
    // Holds the previous visible button's geometry; each button must lie inside the window and
    // must not overlap the one before it in findChildren order.
    QRect below;
    for (QPushButton* b : m.window->findChildren<QPushButton*>()) {
        if (b->isHidden())
            continue;
        EXPECT_TRUE(m.window->rect().contains(b->geometry())) << b->text().toStdString();
        EXPECT_FALSE(below.intersects(b->geometry())) << b->text().toStdString();
        below = b->geometry();
    }
    // One "yes" for the question that follows saving a new mode.
    m.messages.answers = {true};
    test::onNextModal([&](QWidget* w) {
        auto* dlg = test::as<TfrmNetConfig>(w);
        // The settings dialog opens with the current mode, local, already selected.
        EXPECT_TRUE(dlg->btnLocal->isChecked());
        dlg->btnLan->setChecked(true);
        dlg->edtIP->setText(QStringLiteral("192.168.1.20"));
        dlg->btnYes->click();
    });
    m.window->btnServer->click();
    // Saving LAN mode asks for a restart instead of a login, and the ini file now holds the server
    // type.
    EXPECT_TRUE(m.window->restartRequested());
    EXPECT_FALSE(m.window->CanLogin());
    EXPECT_EQ(SettingsStore(SysSetIniPath(m.app.appPath())).dbType(), DBTypeServer);
}

// "新建演示账套" makes the set and fills it; a fill that fails takes the new set away again.
TEST(AccountSetManager, DemoAccountSet) {
    Manager m;
    ASSERT_TRUE(m.window->openList());
    EXPECT_EQ(m.window->btnDemo->text(), QStringLiteral("新建演示账套"));
    // Same flow as Manager::create, but through btnDemo, and it checks the dialog's title.
    const auto makeDemo = [&](const QString& name) {
        test::onNextModal([&](QWidget* w) {
            auto* dlg = test::as<TfrmAddDB>(w);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("新建演示账套"));
            dlg->edtName->setText(name);
            dlg->btnYes->click();
            if (dlg->isVisible())
                dlg->btnClose->click();
        });
        m.window->btnDemo->click();
    };
    // Generator options are set before the click: with 40 goods, ZLSPINFO must hold exactly 40
    // rows, and 21 days must yield more than 20 BUSBILL rows.
    m.window->demoOptions.goods = 40;
    m.window->demoOptions.days = 21;
    makeDemo(QStringLiteral("演示"));
    EXPECT_EQ(m.lastText(), QStringLiteral("建立账套成功。"));
    ASSERT_EQ(m.window->rowCount(), 1);
    EXPECT_EQ(m.window->DBGrid->currentIndex().row(), 0);

    // A separate data module opens the new set, to count what the generator wrote.
    Tdm dm(m.app.appPath(), m.messages);
    dm.CurDBName = QStringLiteral("演示");
    dm.DataModuleCreate();
    EXPECT_EQ(db::toInt(FetchBound(dm, {QStringLiteral("SELECT COUNT(*) FROM ZLSPINFO"), {}}).rows[0][0]),
              40);
    EXPECT_GT(db::toInt(FetchBound(dm, {QStringLiteral("SELECT COUNT(*) FROM BUSBILL"), {}}).rows[0][0]), 20);

    m.window->demoOptions.goods = 10; // refused by the generator once the set exists
    // When the fill fails, an Error whose text starts with the failure phrase is logged, the row
    // count stays at 1, and the half-made file is removed.
    makeDemo(QStringLiteral("半成品"));
    EXPECT_EQ(m.messages.log.last().kind, MessageKind::Error);
    EXPECT_TRUE(m.lastText().startsWith(QStringLiteral("建立演示账套失败。"))) << m.lastText().toStdString();
    EXPECT_EQ(m.window->rowCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(m.app.dataDir() + QStringLiteral("半成品.FDB")));
}

TEST(AccountSetManager, DeleteNeedsTheRightPassword) {
    Manager m;
    ASSERT_TRUE(m.window->openList());
    m.create(QStringLiteral("A1"));
    const QString file = m.app.dataDir() + QStringLiteral("A1.FDB");

    m.messages.log.clear();
    // "999" answers the password prompt. The log then holds three entries: the confirmation, the
    // TextInput prompt and the refusal.
    m.messages.inputs = {QStringLiteral("999")};
    m.window->btnDel->click();
    ASSERT_EQ(m.messages.log.size(), 3);
    EXPECT_EQ(m.messages.log[0].text, QStringLiteral("是否真的要删除当前选中的账套文件：[ A1 ]"));
    EXPECT_EQ(m.messages.log[1].kind, MessageKind::TextInput);
    EXPECT_EQ(m.messages.log[1].caption, QStringLiteral("账套密码"));
    EXPECT_EQ(m.messages.log[1].text, QStringLiteral("输入账套密码:(默认为 123)"));
    EXPECT_EQ(m.messages.log[2].text, QStringLiteral("您提供的账套密码不正确，不能删除。"));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(m.window->rowCount(), 1);

    // A cancelled prompt is an empty answer.
    m.window->btnDel->click();
    // With `inputs` used up, the prompt behaves as cancelled and yields an empty answer, which is
    // refused like a wrong one.
    EXPECT_EQ(m.lastText(), QStringLiteral("您提供的账套密码不正确，不能删除。"));

    // Declining the confirmation stops the delete before any password prompt, so only one message
    // is logged.
    m.messages.answers = {false};
    m.messages.log.clear();
    m.window->btnDel->click();
    EXPECT_EQ(m.messages.log.size(), 1);

    // `answers` is empty again, so the confirmation is accepted; " 123 " still matches, because
    // surrounding spaces are ignored.
    m.messages.inputs = {QStringLiteral(" 123 ")};
    m.window->btnDel->click();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(m.window->rowCount(), 0);
}

TEST(AccountSetManager, ChangePassword) {
    Manager m;
    ASSERT_TRUE(m.window->openList());
    m.create(QStringLiteral("B2"));

    // Two different new entries change nothing even with the right old password.
    m.messages.log.clear();
    // Inputs are consumed in order: old password, new password, repeat. The fourth log entry is
    // the mismatch warning.
    m.messages.inputs = {QStringLiteral("123"), QStringLiteral("n1"), QStringLiteral("n2")};
    m.window->btnMod->click();
    ASSERT_EQ(m.messages.log.size(), 4);
    EXPECT_EQ(m.messages.log[0].text, QStringLiteral("请输入旧密码：(默认为 123)"));
    EXPECT_EQ(m.messages.log[1].text, QStringLiteral("请输入新密码："));
    EXPECT_EQ(m.messages.log[2].text, QStringLiteral("请再次输入新密码："));
    EXPECT_EQ(m.lastText(), QStringLiteral("两次输入的新密码不一样，请重新输入。"));

    m.messages.inputs = {QStringLiteral("124"), QStringLiteral("n1"), QStringLiteral("n1")};
    m.window->btnMod->click();
    EXPECT_EQ(m.lastText(), QStringLiteral("输入的账套旧密码不正确，请重试。"));

    // " n1 " and "n1" count as the same new password, and "n1" is what is stored.
    m.messages.inputs = {QStringLiteral("123"), QStringLiteral(" n1 "), QStringLiteral("n1")};
    m.window->btnMod->click();
    EXPECT_EQ(m.lastText(), QStringLiteral("该账套的新密码修改成功，请记住新密码。"));

    // The old default no longer deletes; the new password does.
    m.messages.inputs = {QStringLiteral("123")};
    m.window->btnDel->click();
    EXPECT_EQ(m.lastText(), QStringLiteral("您提供的账套密码不正确，不能删除。"));
    m.messages.inputs = {QStringLiteral("n1")};
    m.window->btnDel->click();
    EXPECT_EQ(m.window->rowCount(), 0);
}

TEST(AccountSetManager, ServerModeOffersOnlyEntering) {
    // Server and cloud modes share one path, tested here with a server address that may or may not
    // answer.
    for (int type : {DBTypeServer, DBTypeCloud}) {
        Manager m(type);
        IniFile ini(SysSetIniPath(m.app.appPath()));
        // UKEY is stored Base64-encoded.
        ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
        ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("UKEY"),
                        QString::fromLatin1(QStringLiteral("a b c 127.0.0.1 pw").toUtf8().toBase64()));
        int settingsShown = 0;
        // Replaces the server settings dialog with a counter, so a failure path can be checked
        // without a modal window.
        m.window->showServerSettings = [&](int t) {
            EXPECT_EQ(t, type);
            ++settingsShown;
        };
        // Before opening, only "enter" is shown; creating, deleting and changing a password are
        // hidden in these modes.
        EXPECT_FALSE(m.window->btnIn->isHidden());
        EXPECT_TRUE(m.window->btnNew->isHidden());
        EXPECT_TRUE(m.window->btnDel->isHidden());
        EXPECT_TRUE(m.window->btnMod->isHidden());
        const bool opened = m.window->openList();
        // Whether opening succeeds depends on what listens on localhost; only the failure path is
        // checked: one Warning and the settings hook called once with this mode.
        if (!opened) {
            ASSERT_FALSE(m.messages.log.isEmpty());
            EXPECT_EQ(m.messages.log.last().kind, MessageKind::Warning);
            EXPECT_TRUE(m.lastText().startsWith(QStringLiteral("连接到远程服务器失败。")));
            EXPECT_EQ(settingsShown, 1);
        }
    }
}

TEST(AccountSetManager, ServerModeOpensTheListTheProgramMadeOnItsFirstStart) {
    auto& srv = test::PrivateServer::instance();
    // A fresh folder under the shared server's data directory keeps each run's list apart.
    const QString serverApp = srv.dataDir() + QUuid::createUuid().toString(QUuid::Id128) + u'/';
    // Prepares the folder as a first program start would, with one set named "总店" and password
    // "pw"; the block closes the attachment before the companion opens the files.
    EnsureDataFiles(serverApp);
    {
        db::Attachment list;
        ConnectLocalList(list, serverApp);
        CreateAccountSet(list, serverApp, QStringLiteral("总店"), QString(), QStringLiteral("pw"));
    }
    test::CompanionThread companion(serverApp + QStringLiteral("Data"));
    // Port 0 means the companion did not start listening.
    ASSERT_NE(companion.port(), 0);

    Manager m(DBTypeServer);
    IniFile ini(SysSetIniPath(m.app.appPath()));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerPort"), QString::number(srv.port()));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("LoginNetName"), srv.user());
    // The password is written through EncodePwd, and CompanionTls "0" selects a plain connection.
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("PWD"), EncodePwd(srv.password()));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("CompanionPort"),
                    QString::number(companion.port()));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("CompanionTls"), QStringLiteral("0"));
    // With a working server the settings dialog must never appear.
    m.window->showServerSettings = [](int) { ADD_FAILURE() << "server settings shown"; };

    ASSERT_TRUE(m.window->openList()) << m.lastText().toStdString();
    ASSERT_EQ(m.window->rowCount(), 1);
    m.window->btnIn->click();
    EXPECT_TRUE(m.window->CanLogin());
    EXPECT_EQ(m.window->CurDBName(), QStringLiteral("总店"));
    // Compared as canonical paths, because the server directory may be spelled differently and
    // still be the same folder.
    EXPECT_EQ(QDir(m.window->ServerDir()).canonicalPath(),
              QDir(serverApp + QStringLiteral("Data")).canonicalPath());
    QDir(serverApp).removeRecursively();
}

TEST(AccountSetManager, HungCompanionEndsInTheTimeOutWithTheServerSettings) {
    // The system accepts connections on a listening socket; nobody ever reads or answers.
    QTcpServer hung;
    // Port 0 lets the system choose a free port.
    ASSERT_TRUE(hung.listen(QHostAddress::LocalHost, 0));
    Manager m(DBTypeServer);
    IniFile ini(SysSetIniPath(m.app.appPath()));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("CompanionPort"),
                    QString::number(hung.serverPort()));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("CompanionTls"), QStringLiteral("0"));
    // Sets the smallest wait; the whole attempt must end within 8000 ms.
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("CompanionTimeout"), QStringLiteral("1"));
    int settingsShown = 0;
    m.window->showServerSettings = [&](int t) {
        EXPECT_EQ(t, DBTypeServer);
        ++settingsShown;
    };
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(m.window->openList());
    EXPECT_LT(clock.elapsed(), 8000);
    // The message names the server address and the companion's port.
    EXPECT_TRUE(m.lastText().startsWith(
        QStringLiteral("连接到远程服务器失败。等待服务器127.0.0.1上的辅助程序（端口")))
        << m.lastText().toStdString();
    EXPECT_EQ(m.messages.log.last().kind, MessageKind::Warning);
    EXPECT_EQ(settingsShown, 1);
}

// While the companion keeps it waiting, the manager paints its strip with the server's name and
// 取消, and 取消 ends the start without a message.
TEST(AccountSetManager, WaitingForTheServerShowsTheStripAndCancels) {
    QTcpServer hung;
    ASSERT_TRUE(hung.listen(QHostAddress::LocalHost, 0));
    test::TempAppDir app;
    test::ScriptedMessages messages;
    IniFile ini(SysSetIniPath(app.appPath()));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("CompanionPort"),
                    QString::number(hung.serverPort()));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("CompanionTimeout"), QStringLiteral("2"));
    // Built directly instead of through Manager, so the progress strip can be passed to the
    // window.
    TfrmProcess strip;
    TfrmSelectDB window(messages, app.appPath(), DBTypeServer, &strip);
    window.showServerSettings = [](int) { ADD_FAILURE() << "server settings shown after 取消"; };
    int abandoned = 0;
    window.abandonStart = [&] { ++abandoned; };
    QString shown;
    bool cancelOffered = false;
    // Fires while openList waits, which requires the event loop to run during the wait; it records
    // the strip's text and presses 取消.
    QTimer::singleShot(300, [&] {
        shown = strip.text();
        cancelOffered = strip.isVisible() && strip.btnCancel->isVisible();
        strip.btnCancel->click();
    });
    EXPECT_FALSE(window.openList());
    EXPECT_EQ(shown, QStringLiteral("正在连接服务器127.0.0.1..."));
    EXPECT_TRUE(cancelOffered);
    EXPECT_EQ(abandoned, 1);
    // gtest evaluates the streamed text only when the check fails, that is, only when the log has
    // an entry.
    EXPECT_TRUE(messages.log.isEmpty()) << messages.log.last().text.toStdString();
    EXPECT_FALSE(strip.isVisible());
    EXPECT_FALSE(strip.btnCancel->isVisible());
}

TEST(AccountSetManager, UnknownConnectionModeEnds) {
    // A connection type the manager does not recognise ends openList with the "no such connection
    // type" message.
    Manager m(555);
    EXPECT_FALSE(m.window->openList());
    EXPECT_EQ(m.lastText(), QStringLiteral("没有该软件连接类型"));
}

TEST(BaseWindow, EnterMovesOnAndButtonsShowTheHand) {
    test::TempAppDir app;
    test::ScriptedMessages messages;
    db::Attachment list;
    ConnectLocalList(list, app.appPath());
    // The dialog is built directly against an open list attachment, so it can be shown without
    // running modally.
    TfrmAddDB dlg(messages, list, app.appPath());
    dlg.show();
    // The window must be active for focus and key events to reach the line edit.
    QApplication::setActiveWindow(&dlg);
    dlg.edtName->setFocus();
    test::keyClick(dlg.edtName, Qt::Key_Return);
    EXPECT_EQ(dlg.focusWidget(), dlg.mmNote);
    EXPECT_TRUE(messages.log.isEmpty()); // Enter did not press "确定"
    EXPECT_EQ(dlg.btnYes->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(dlg.btnClose->cursor().shape(), Qt::PointingHandCursor);
    // The dialog is closed before the attachment it uses is disconnected.
    dlg.reject();
    list.disconnect();
}

// A long statement of a report runs off the GUI thread behind the strip; 取消 stops it in the
// engine, and the grid keeps nothing of it.
TEST(ReportWait, CancelStopsTheStatementAndLeavesTheWindowAnswering) {
    test::DmFixture f;
    TfrmProcess strip;
    GridQuery query(f.dm().conn());
    // The runner sends each statement of the query off the GUI thread while the strip is shown
    // with the given text.
    query.setRunner(CancellableGridRunner(&strip, f.dm().conn(), QStringLiteral("正在查询...")));
    bool modalWithCancel = false;
    int ticks = 0;
    // Counts timer events every 20 ms; more than 5 ticks shows the GUI loop ran while the
    // statement was executing.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    QTimer::singleShot(400, [&] {
        modalWithCancel = strip.isVisible() && strip.btnCancel->isVisible() && strip.isModal();
        strip.btnCancel->click();
    });
    QElapsedTimer clock;
    clock.start();
    try {
        // A four-way cross join of RDB$FIELDS runs long enough to be cancelled; it must end in a
        // DbError that reports cancellation.
        query.open(QStringLiteral("SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, "
                                  "RDB$FIELDS D"));
        ADD_FAILURE() << "the statement ran to its end";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isCancelled()) << e.text().toStdString();
    }
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(modalWithCancel);
    EXPECT_GT(ticks, 5) << "the event loop ran while the statement did";
    // After the cancel the query holds no result and the strip is hidden.
    EXPECT_FALSE(query.isOpen());
    EXPECT_FALSE(strip.isVisible());
    // The connection serves the next statement at once.
    query.open(QStringLiteral("SELECT 1 AS ONE FROM RDB$DATABASE"));
    EXPECT_EQ(query.rowCount(), 1);
}
