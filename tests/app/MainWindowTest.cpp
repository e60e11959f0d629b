/*
 * Tests the main window shell: the menu, the pages it opens as tabs, rights per operator, the help
 * link and info panels, and the close, lock, restart and stock-warning paths. MainFixture
 * registers the admin windows plus a DummyPage under mmSXCH. open() logs in and builds TfrmMain
 * with its home page, and calling open() again drops the old window first, so one test can switch
 * operators. Hooks on TfrmMain (askClose, openUrl, startNewProcess, showStartTip) and on the
 * registry (exitBackup, stockWarning) are replaced with lambdas that count calls or record what
 * they receive.
 */
#include "UiDriver.h"
#include "admin/Login.h"
#include "admin/Operators.h"
#include "admin/ui/AdminWindows.h"
#include "admin/ui/Unit_Passwords.h"
#include "admin/ui/Unit_UserManager.h"
#include "app/MainMenuDef.h"
#include "app/UnitMain.h"
#include "app/Unit_Close.h"
#include "app/Unit_UI.h"
#include "common/Text.h"
#include "testutil/TestDb.h"
#include "ui/UnitBase.h"
#include "ui/WindowRegistry.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::admin;

namespace {

// A stand-in page under a real menu item, to have a second page class.
class DummyPage : public QWidget {
public:
    // The padded title lets the tests check that tab captions are trimmed.
    DummyPage() { setWindowTitle(QStringLiteral("  销售送货单管理  ")); }
};

struct MainFixture {
    test::DmFixture f;
    WindowRegistry windows;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<TfrmMain> main;

    MainFixture() {
        RegisterAdminWindows(windows);
        // The factory ignores the context and returns a new page each time, so any reuse of pages
        // seen in the tests comes from the main window.
        windows.addPage(QStringLiteral("mmSXCH"), QStringLiteral("TfrmSXCH"),
                        [](AppContext&) { return new DummyPage; });
    }
    // Logs in and builds the main window with its home page, as the start-up does.
    void open(const QString& name = QStringLiteral("admin"), const QString& pwd = QString()) {
        // The old window, which uses the old ctx, is destroyed before the login and before ctx is
        // replaced.
        main.reset();
        ASSERT_TRUE(CheckLogin(f.dm(), name, pwd));
        ctx = std::make_unique<AppContext>(AppContext{f.dm(), f.messages(), nullptr, nullptr, &windows});
        main = std::make_unique<TfrmMain>(*ctx);
        // 1 is the answer that lets the window close, as the close test shows, so closing the
        // window never waits on a dialog.
        main->askClose = [] { return 1; };
        main->openHomePage();
        main->show();
    }
    // Null when no TfrmUI page is open.
    TfrmUI* home() const { return dynamic_cast<TfrmUI*>(main->page(QStringLiteral("TfrmUI"))); }
    void addOperator(const QString& code, const QString& name) {
        OperatorInput in{code,
                         name,
                         QStringLiteral("pw"),
                         QStringLiteral("pw"),
                         QStringLiteral("我的家乡在那里"),
                         QStringLiteral("杭州"),
                         QStringLiteral("使用"),
                         {}};
        ASSERT_TRUE(OperatorAdmin(f.dm(), f.messages()).save(OperatorEditMode::Add, in).saved);
        // Clears the save's own message so that later checks see only the window's messages.
        f.messages().log.clear();
    }
};

// Separators appear as "-", other actions as objectName=text, in menu order.
QStringList menuEntries(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        out.append(a->isSeparator() ? QStringLiteral("-") : a->objectName() + u'=' + a->text());
    return out;
}

} // namespace

TEST(MainWindow, MenuHoldsEveryItemInOrder) {
    MainFixture m;
    m.open();
    QStringList tops;
    for (QAction* a : m.main->menuBar()->actions())
        tops.append(a->objectName() + u'=' + a->text());
    EXPECT_EQ(tops, (QStringList{QStringLiteral("N38=系统管理"), QStringLiteral("N15=基础资料"),
                                 QStringLiteral("N5=采购管理"), QStringLiteral("N6=销售管理"),
                                 QStringLiteral("N7=仓库管理"), QStringLiteral("N14=明细报表"),
                                 QStringLiteral("N8=统计报表"), QStringLiteral("N57=系统帮助")}));
    QMenu* system = m.main->menuBar()->actions()[0]->menu();
    EXPECT_EQ(menuEntries(system),
              (QStringList{QStringLiteral("mmSysSet=系统参数设置"), QStringLiteral("mmOperMan=操作员管理"),
                           QStringLiteral("mmModWenTi=修改密码提示问题"),
                           QStringLiteral("mmModPas=修改我的登陆密码"), QStringLiteral("-"),
                           QStringLiteral("mmBackup=备份当前账套"), QStringLiteral("mmRest=恢复旧的账套"),
                           QStringLiteral("-"), QStringLiteral("mmSQL=SQL脚本维护工具"),
                           QStringLiteral("mmClean=清除系统数据"), QStringLiteral("mmOpLog=操作日志"),
                           QStringLiteral("mmClose=关闭所有页面"), QStringLiteral("-"),
                           QStringLiteral("N9=重启软件"), QStringLiteral("mmLock=锁定系统"),
                           QStringLiteral("mmOut=退出系统")}));
    QMenu* help = m.main->menuBar()->actions()[7]->menu();
    EXPECT_EQ(menuEntries(help), (QStringList{QStringLiteral("mmHelp=操作说明"), QStringLiteral("-"),
                                              QStringLiteral("N11=联系我们"), QStringLiteral("-"),
                                              QStringLiteral("mmAbout=关于...")}));
    EXPECT_EQ(menuEntries(m.main->menuItem(QStringLiteral("mmDaySaleReport"))->menu()),
              (QStringList{QStringLiteral("N2=按单据统计"), QStringLiteral("N21=按商品统计")}));
    const QStringList names = SecondLevelMenuNames();
    // The test expects 70 second-level items, and each one must be reachable through menuItem.
    EXPECT_EQ(names.size(), 70);
    for (const QString& n : names)
        EXPECT_NE(m.main->menuItem(n), nullptr) << n.toStdString();

    // Windows that do not exist yet leave their items disabled; the shell's own work.
    for (const char* on : {"mmOperMan", "mmModPas", "mmModWenTi", "mmLock", "mmClose", "N9", "mmOut",
                           "mmAbout", "mmSXCH", "mmSysSet", "mmBackup"})
        EXPECT_TRUE(m.main->menuItem(QString::fromLatin1(on))->isEnabled()) << on;
    for (const char* off : {"mmSpInfo", "mmColor", "mmCKJH", "mmDaySaleReport", "N2", "mmUrl", "QQQQ1"})
        EXPECT_FALSE(m.main->menuItem(QString::fromLatin1(off))->isEnabled()) << off;
    // Home page buttons follow the same rule. button() takes the tab index and the caption.
    EXPECT_FALSE(m.home()->button(0, QStringLiteral("1.录商品资料"))->isEnabled());
    EXPECT_TRUE(m.home()->button(5, QStringLiteral("操作员"))->isEnabled());
}

TEST(MainWindow, HelpOpensTheLocalManualAndNoPlaceholderShows) {
    MainFixture m;
    m.f.dm().CompanyPhone = QStringLiteral(" 0571-8888 ");
    m.open();
    QList<QUrl> opened;
    // Replaces opening a browser by recording the URL.
    m.main->openUrl = [&](const QUrl& url) { opened.append(url); };

    // The manual of the source tree stands in for the installed one.
    ASSERT_TRUE(m.main->manualPath.endsWith(QStringLiteral("/docs/manual/index.html")));
    ASSERT_TRUE(QFileInfo::exists(m.main->manualPath));
    QAction* help = m.main->menuItem(QStringLiteral("mmHelp"));
    EXPECT_TRUE(help->isEnabled());
    help->trigger();
    auto* link = m.home()->findChild<QLabel*>(QStringLiteral("lbHelp"));
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->isHidden());
    emit link->linkActivated(QStringLiteral("help"));
    const QUrl manual = QUrl::fromLocalFile(m.main->manualPath);
    // The menu item and the home page link each open the same local manual file, once.
    EXPECT_EQ(opened, (QList<QUrl>{manual, manual}));

    // No web site or chat to point at: those entries are not shown.
    for (const char* hidden : {"N11", "mmUrl", "QQQQ1"})
        EXPECT_FALSE(m.main->menuItem(QString::fromLatin1(hidden))->isVisible()) << hidden;

    // Contacts come from the firm's own data, and a missing one leaves no empty panel.
    EXPECT_EQ(m.main->panels[2]->text(), QStringLiteral("联系电话：0571-8888"));
    EXPECT_FALSE(m.main->panels[2]->isHidden());
    EXPECT_TRUE(m.main->panels[3]->isHidden());
}

TEST(MainWindow, PagesAreReusedAndTheStripShowsOnlyWithOtherPages) {
    MainFixture m;
    m.open();
    // With only the home page open, the tab strip is hidden.
    EXPECT_EQ(m.main->pageCount(), 1);
    EXPECT_FALSE(m.main->MainPage->isVisible());

    m.main->menuItem(QStringLiteral("mmOperMan"))->trigger();
    ASSERT_EQ(m.main->pageCount(), 2);
    QWidget* operators = m.main->activePage();
    EXPECT_EQ(m.main->tabCaption(1), QStringLiteral("操作员权限管理"));
    EXPECT_TRUE(m.main->MainPage->isVisible());

    m.main->menuItem(QStringLiteral("mmSXCH"))->trigger();
    EXPECT_EQ(m.main->pageCount(), 3);
    EXPECT_EQ(m.main->tabCaption(2), QStringLiteral("销售送货单管理"));

    // Choosing an open page's item activates it, no second page.
    m.main->menuItem(QStringLiteral("mmOperMan"))->trigger();
    EXPECT_EQ(m.main->pageCount(), 3);
    EXPECT_EQ(m.main->activePage(), operators);
    EXPECT_EQ(m.main->MainPage->currentIndex(), 1);

    // Closing a page activates the one before it.
    m.main->MainPage->setCurrentIndex(2);
    // Closing the page widget removes its tab.
    m.main->activePage()->close();
    EXPECT_EQ(m.main->pageCount(), 2);
    EXPECT_EQ(m.main->activePage(), operators);
    EXPECT_TRUE(m.main->MainPage->isVisible());

    // The home page refuses to close, by double click or by closing all pages.
    m.main->MainPage->setCurrentIndex(0);
    // A double click on the home tab leaves it open.
    emit m.main->MainPage->tabBarDoubleClicked(0);
    EXPECT_EQ(m.main->pageCount(), 2);
    m.main->menuItem(QStringLiteral("mmClose"))->trigger();
    EXPECT_EQ(m.main->pageCount(), 1);
    EXPECT_EQ(m.main->tabCaption(0), QStringLiteral("软件首页"));
    EXPECT_FALSE(m.main->MainPage->isVisible());
    EXPECT_EQ(m.main->page(QStringLiteral("TfrmUserManager")), nullptr);

    // The operator page's own close button closes it too.
    m.main->menuItem(QStringLiteral("mmOperMan"))->trigger();
    auto* page = dynamic_cast<TfrmUserManager*>(m.main->activePage());
    ASSERT_NE(page, nullptr);
    page->btnClose->click();
    EXPECT_EQ(m.main->pageCount(), 1);
    EXPECT_FALSE(m.main->MainPage->isVisible());
}

TEST(MainWindow, HomePageOpensOnItsSettingTab) {
    // Setting to tab: 7 and -1 fall back to tab 2, while 4 and 0 are used as given. A new fixture
    // for each case gives each its own database.
    for (const auto& [setting, tab] : QList<QPair<int, int>>{{7, 2}, {-1, 2}, {4, 4}, {0, 0}}) {
        MainFixture m;
        m.f.dm().Set.iDefaultUI = setting;
        m.open();
        EXPECT_EQ(m.home()->UIPage->currentIndex(), tab) << setting;
        EXPECT_EQ(m.home()->UIPage->count(), 6);
    }
}

TEST(MainWindow, NewOperatorSeesOnlyGrantedItemsAtTheNextLogin) {
    MainFixture m;
    m.addOperator(QStringLiteral("E0001"), QStringLiteral("张三"));
    // A new operator starts with no rights granted.
    m.open(QStringLiteral("张三"), QStringLiteral("pw"));
    // Governed items are off, ungoverned ones on.
    EXPECT_FALSE(m.main->menuItem(QStringLiteral("mmOperMan"))->isEnabled());
    EXPECT_FALSE(m.main->menuItem(QStringLiteral("mmSXCH"))->isEnabled());
    EXPECT_TRUE(m.main->menuItem(QStringLiteral("mmModPas"))->isEnabled());
    EXPECT_TRUE(m.main->menuItem(QStringLiteral("mmLock"))->isEnabled());
    const QStringList ungoverned = {QStringLiteral("mmModPas"), QStringLiteral("mmModWenTi"),
                                    QStringLiteral("mmLock"),   QStringLiteral("N11"),
                                    QStringLiteral("mmHelp"),   QStringLiteral("mmUrl"),
                                    QStringLiteral("QQQQ1")};
    for (const QString& n : SecondLevelMenuNames()) {
        // Every governed second-level item must be denied to the new operator.
        if (!IsShellMenuAction(n) && !ungoverned.contains(n)) {
            EXPECT_FALSE(m.main->hasRight(n)) << n.toStdString();
        }
    }

    // A home page shortcut without the right: the error box, nothing opens.
    m.home()->button(5, QStringLiteral("操作员"))->click();
    ASSERT_NE(m.f.messages().last(), nullptr);
    EXPECT_EQ(m.f.messages().last()->text,
              QStringLiteral("没有该功能的操作权限，请在系统管理-操作员选项分配操作权限。"));
    EXPECT_EQ(m.f.messages().last()->caption, QStringLiteral("错误提示"));
    EXPECT_EQ(m.f.messages().last()->kind, MessageKind::Error);
    EXPECT_EQ(m.main->pageCount(), 1);

    // The administrator grants 操作员管理 and 销售送货管理 in the operator window.
    m.open();
    m.main->menuItem(QStringLiteral("mmOperMan"))->trigger();
    auto* page = dynamic_cast<TfrmUserManager*>(m.main->activePage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->selectOperator(QStringLiteral("E0001")));
    int checked = 0;
    // Walks the whole rights tree and checks exactly three items, chosen by the key stored in
    // UserRole. The assert fails if the tree no longer holds all three.
    for (QTreeWidgetItemIterator it(page->tvQX); *it; ++it) {
        const int key = (*it)->data(0, Qt::UserRole).toInt();
        if (key == 200 || key == 2200 || key == 2201) {
            (*it)->setCheckState(0, Qt::Checked);
            ++checked;
        }
    }
    ASSERT_EQ(checked, 3);
    // The saved rights apply only from the operator's next login.
    page->btnSave->click();
    EXPECT_EQ(m.f.messages().last()->text,
              QStringLiteral("操作员权限已分配成功，该操作员在下次登陆系统后设置方可生效。"));

    // Effective at his next login.
    m.open(QStringLiteral("张三"), QStringLiteral("pw"));
    EXPECT_TRUE(m.main->menuItem(QStringLiteral("mmOperMan"))->isEnabled());
    EXPECT_TRUE(m.main->menuItem(QStringLiteral("mmSXCH"))->isEnabled());
    EXPECT_TRUE(m.main->hasRight(QStringLiteral("mmSXCH")));
    EXPECT_FALSE(m.main->hasRight(QStringLiteral("mmCKJH")));
    EXPECT_FALSE(m.main->hasRight(QStringLiteral("mmSysSet")));
    // The test expects ModuleIfTrue to return only btnDel of the two named buttons, the same
    // button ApplyModuleRights disables below.
    EXPECT_EQ(
        m.f.dm().ModuleIfTrue(QStringLiteral("mmSXCH"), {QStringLiteral("btnAdd"), QStringLiteral("btnDel")}),
        QStringList{QStringLiteral("btnDel")});
    m.home()->button(5, QStringLiteral("操作员"))->click();
    EXPECT_EQ(m.main->pageCount(), 2);

    // A window governed by mmSXCH disables the denied buttons when it is shown.
    QWidget window;
    auto* add = new QPushButton(&window);
    add->setObjectName(QStringLiteral("btnAdd"));
    auto* del = new QPushButton(&window);
    // The upper-case name is still matched, so button names are compared regardless of case.
    del->setObjectName(QStringLiteral("BTNDEL"));
    ApplyModuleRights(&window, m.f.dm(), QStringLiteral("mmSXCH"));
    EXPECT_TRUE(add->isEnabled());
    EXPECT_FALSE(del->isEnabled());
}

TEST(MainWindow, CloseDialogAndStartTip) {
    MainFixture m;
    m.f.dm().Set.HelpTip = 1;
    int tips = 0;
    m.open();
    // The hook is set after open() and before the window is shown again. The tip is expected once,
    // and HelpTip is cleared so it does not come back.
    m.main->showStartTip = [&] { ++tips; };
    m.main->hide();
    m.main->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(tips, 1);
    EXPECT_EQ(m.f.dm().Set.HelpTip, 0);

    // 0, the close dialog's X, leaves the window open.
    m.main->askClose = [] { return 0; }; // "X"
    m.main->menuItem(QStringLiteral("mmOut"))->trigger();
    EXPECT_TRUE(m.main->isVisible());
    // "备份退出" is not offered while no backup can be made: closing never claims a backup.
    {
        // With no exitBackup hook the backup button is disabled and its tooltip gives the reason.
        m.windows.exitBackup = nullptr;
        TfrmClose dlg(m.ctx.get(), m.main.get());
        EXPECT_FALSE(dlg.btnBackup->isEnabled());
        EXPECT_FALSE(dlg.btnBackup->toolTip().isEmpty());
        bool ran = false;
        // The comma expression sets ran and returns false, which simulates a failed backup.
        m.windows.exitBackup = [&](AppContext&, QWidget*) { return ran = true, false; };
        TfrmClose failing(m.ctx.get(), m.main.get());
        failing.btnBackup->click(); // a backup that fails keeps the program open
        EXPECT_TRUE(ran);
        EXPECT_EQ(failing.result(), TfrmClose::Result::Cancel);
        m.windows.exitBackup = nullptr;
    }
    // With 1 the window closes.
    m.main->askClose = [] { return 1; };
    m.main->menuItem(QStringLiteral("mmOut"))->trigger();
    EXPECT_FALSE(m.main->isVisible());
}

TEST(MainWindow, LockFromTheMenu) {
    MainFixture m;
    m.open();
    m.f.dm().CurUserPassWord = QStringLiteral("Pass.1");
    test::onNextModal([&](QWidget* w) {
        auto* lock = test::as<TfrmLockSys>(w);
        ASSERT_NE(lock, nullptr);
        lock->edtPWD->setText(QStringLiteral("pass.1"));
        lock->BitBtn1->click();
    });
    m.main->menuItem(QStringLiteral("mmLock"))->trigger();
    EXPECT_TRUE(m.f.messages().log.isEmpty());
    EXPECT_TRUE(m.main->isVisible());
}

TEST(MainWindow, RestartStartsANewProcessEvenWhenTheCloseDialogIsCancelled) {
    MainFixture m;
    m.open();
    int started = 0;
    m.main->askClose = [] { return 0; };
    // Checks that the database is disconnected before the new process starts.
    m.main->startNewProcess = [&] {
        EXPECT_FALSE(m.f.conn().isConnected());
        ++started;
    };
    // Restart starts the new process and hides the window, although askClose returns 0.
    m.main->menuItem(QStringLiteral("N9"))->trigger();
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(m.main->isVisible());
}

TEST(MainWindow, LockQuitEndsWithoutTheCloseDialog) {
    MainFixture m;
    m.open();
    m.main->menuItem(QStringLiteral("mmOperMan"))->trigger();
    int asked = 0;
    m.main->askClose = [&] {
        ++asked;
        return 0;
    };
    // BitBtn2 on the lock dialog quits the program: askClose is never asked, the pages close down
    // to the home page and the database is disconnected.
    test::onModal<TfrmLockSys>([](TfrmLockSys* lock) { lock->BitBtn2->click(); });
    m.main->menuItem(QStringLiteral("mmLock"))->trigger();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(m.main->isVisible());
    EXPECT_EQ(m.main->pageCount(), 1);
    EXPECT_FALSE(m.f.conn().isConnected());
}

// The stock warning opens once after the first paint, and only when some goods are beyond a limit.
TEST(MainWindow, StockWarningAfterTheFirstPaint) {
    MainFixture m;
    // One goods item with a low limit of 10 and a stock of 0, below its limit, so the warning has
    // something to show.
    m.f.exec(
        QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSTATE, SPLOW) VALUES ('S1', 'x', TRUE, 10)"));
    m.f.exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'S1', 0)"));
    // After the warning has shown, the setting is cleared, so showing the window again does not
    // open the warning a second time.
    m.f.dm().Set.iShowWarning = 1;
    int shown = 0;
    m.windows.stockWarning = [&](AppContext&, QWidget*) { ++shown; };
    m.open();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(m.f.dm().Set.iShowWarning, 0);
    m.main->hide();
    m.main->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
}
