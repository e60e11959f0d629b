// Renders every window of the application shell to PNG files, on the offscreen platform,
// so their layout can be looked at without a display: vxshots OUTPUT_DIR.

#include "AdminShots.h"
#include "BillEntryShots.h"
#include "BillShots.h"
#include "DemoShots.h"
#include "DesignShots.h"
#include "MasterDataShots.h"
#include "PrintShots.h"
#include "ReportShots.h"
#include "Shoot.h"
#include "StockBillShots.h"
#include "TemplateShots.h"
#include "admin/Login.h"
#include "admin/Operators.h"
#include "admin/ui/Unit_Passwords.h"
#include "admin/ui/Unit_UserManager.h"
#include "app/AllWindows.h"
#include "app/StartUp.h"
#include "app/UnitMain.h"
#include "app/Unit_About.h"
#include "app/Unit_Close.h"
#include "app/Unit_Login.h"
#include "app/Unit_MultiDB.h"
#include "app/Unit_NetConfig.h"
#include "app/Unit_Process.h"
#include "app/Unit_StartTip.h"
#include "app/Unit_UI.h"
#include "common/AppPaths.h"
#include "common/Messages.h"
#include "common/Settings.h"
#include "data/AccountSets.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"
#include "ui/Unit_MsgDialog.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>

using namespace vx;
using namespace vx::admin;

namespace {

// Set in main before any shot is taken; shoot() dereferences it, so neither helper may run before
// that.
shots::Shooter* g_shooter = nullptr;

void shoot(QWidget* w, const QString& name) {
    g_shooter->shoot(w, name);
}

// The menu is popped up at the origin and allowed to settle so it is laid out before the grab. It
// is then hidden so that it does not cover the next shot.
void shootMenu(QMenu* menu, const QString& name) {
    menu->popup(QPoint(0, 0));
    shots::Settle();
    shoot(menu, name);
    menu->hide();
}

} // namespace

int main(int argc, char** argv) {
    // Chooses the offscreen platform only when QT_QPA_PLATFORM is unset or empty, so a platform
    // named by the user wins; it must be set before QApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(VX_VERSION));
    ApplyApplicationLook();
    // Output goes to the first argument, or to docs/screenshots when there is none, resolved
    // against the current directory.
    shots::Shooter shooter(
        QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots")).absolutePath());
    g_shooter = &shooter;

    // A fresh program folder with two account sets, the sample firm and an operator.
    QTemporaryDir dir;
    // Everything is written under a temporary folder that QTemporaryDir removes when main returns.
    const QString appPath = WithTrailingSlash(dir.path());
    // Every window and service is given the silent message sink, so no message box stops the run.
    SilentMessages silent;
    EnsureDataFiles(appPath);
    {
        // The account-set list is opened in its own block, so the attachment is released before
        // Tdm connects.
        db::Attachment list;
        ConnectLocalList(list, appPath);
        CreateAccountSet(list, appPath, QStringLiteral("演示账套"), QStringLiteral("本公司的日常账"),
                         DefaultPassword(SysSetIniPath(appPath)));
        CreateAccountSet(list, appPath, QStringLiteral("2023年旧账"), QStringLiteral("去年的账套"),
                         DefaultPassword(SysSetIniPath(appPath)));
    }
    TfrmProcess progress;
    Tdm dm(appPath, silent);
    // Selects the first account set; CurDBName has to be set before DataModuleCreate opens it.
    dm.CurDBName = QStringLiteral("演示账套");
    dm.DataModuleCreate();
    WindowRegistry windows;
    RegisterAllWindows(windows);
    AppContext ctx{dm, silent, &progress, nullptr, &windows};
    // Logs in as admin with an empty password because AddSampleAccountSet signs its rows with the
    // logged-in operator.
    CheckLogin(dm, QStringLiteral("admin"), QString());
    // The sample firm, made through the services as a user would make it.
    AddSampleAccountSet(ctx);
    // Makes employee E00001 an operator with the security answer 杭州, which the password-recovery
    // shots below enter to get past the question.
    OperatorAdmin(dm, silent)
        .save(OperatorEditMode::Add,
              {QStringLiteral("E00001"), QStringLiteral("张三"), QStringLiteral("pw"), QStringLiteral("pw"),
               QStringLiteral("我的家乡在那里"), QStringLiteral("杭州"), QStringLiteral("使用"),
               QStringLiteral("仓库管理员")});
    CheckLogin(dm, QStringLiteral("admin"), QString());

    // Message window, five kinds.
    const struct {
        TfrmMsgDialog::Kind kind;
        const char* name;
        QString caption;
        QString text;
    } boxes[] = {
        {TfrmMsgDialog::Kind::Information, "MsgInformation", captionInfo(), QStringLiteral("建立账套成功。")},
        {TfrmMsgDialog::Kind::Warning, "MsgWarning", captionWarning(),
         QStringLiteral("该名称为系统内置账套，不能使用这个名称，请重新输入。")},
        {TfrmMsgDialog::Kind::Error, "MsgError", captionError(),
         QStringLiteral("没有该功能的操作权限，请在系统管理-操作员选项分配操作权限。")},
        {TfrmMsgDialog::Kind::Question, "MsgQuestion", captionQuestion(),
         QStringLiteral("是否真的要删除当前选中的账套文件：[ 演示账套 ]")},
        {TfrmMsgDialog::Kind::Notice, "MsgNotice", captionInfo(),
         QStringLiteral("操作员权限已分配成功，该操作员在下次登陆系统后设置方可生效。\n第二行：多行的提示会让"
                        "窗口变高。")},
    };
    // Each message kind is shot under its own name from the table above.
    for (const auto& b : boxes) {
        TfrmMsgDialog d(b.kind);
        d.prepare(b.caption, b.text);
        shoot(&d, QString::fromLatin1(b.name));
    }
    // The progress window is shown only for the shot, then hidden again.
    progress.show(QStringLiteral("正在连接到账套..."));
    shoot(&progress, QStringLiteral("TfrmProcess"));
    progress.hide();

    {
        TfrmSelectDB select(silent, appPath, DBTypeLocal);
        select.openList();
        shoot(&select, QStringLiteral("TfrmSelectDB"));
    }
    {
        db::Attachment list;
        ConnectLocalList(list, appPath);
        TfrmAddDB add(silent, list, appPath);
        add.edtName->setText(QStringLiteral("分公司"));
        shoot(&add, QStringLiteral("TfrmAddDB"));
    }
    {
        TfrmNetConfig net(silent, SysSetIniPath(appPath));
        shoot(&net, QStringLiteral("TfrmNetConfig"));
        // A second shot is taken after BitBtn1 is clicked and is saved under the _more name.
        net.BitBtn1->click();
        shoot(&net, QStringLiteral("TfrmNetConfig_more"));
        TfrmYunConfig yun(silent, SysSetIniPath(appPath));
        shoot(&yun, QStringLiteral("TfrmYunConfig"));
    }
    {
        TfrmLogin login(dm, silent);
        shoot(&login, QStringLiteral("TfrmLogin"));
        TfrmGetPassWord recover(dm, silent);
        // The user name is typed and the question shown for the first shot; then the answer given
        // at operator creation is entered and confirmed for the _new shot.
        recover.edtUserCode->setText(QStringLiteral("张三"));
        recover.showQuestion();
        shoot(&recover, QStringLiteral("TfrmGetPassWord"));
        recover.edtTi->setText(QStringLiteral("杭州"));
        recover.btnYes->click();
        shoot(&recover, QStringLiteral("TfrmGetPassWord_new"));
    }

    TfrmMain main(ctx);
    main.resize(1280, 800);
    main.openHomePage();
    auto* home = dynamic_cast<TfrmUI*>(main.page(QStringLiteral("TfrmUI")));
    // Takes one shot of the main window per home-page tab, named TfrmMain_home0, TfrmMain_home1
    // and so on.
    for (int tab = 0; tab < home->UIPage->count(); ++tab) {
        home->UIPage->setCurrentIndex(tab);
        shoot(&main, QStringLiteral("TfrmMain_home%1").arg(tab));
    }
    int menuIndex = 0;
    // Takes one shot per menu-bar entry, numbered in menu-bar order and named with the entry's
    // object name.
    for (QAction* top : main.menuBar()->actions())
        shootMenu(top->menu(), QStringLiteral("Menu%1_%2").arg(menuIndex++).arg(top->objectName()));
    shootMenu(main.menuItem(QStringLiteral("mmDaySaleReport"))->menu(),
              QStringLiteral("Menu_mmDaySaleReport"));

    main.runMenuItem(QStringLiteral("mmOperMan"));
    // The operator is selected and the tree expanded only when the active page is the user
    // manager; the main window is shot either way.
    if (auto* users = dynamic_cast<TfrmUserManager*>(main.activePage())) {
        users->selectOperator(QStringLiteral("E00001"));
        users->rbExpand->setChecked(true);
    }
    shoot(&main, QStringLiteral("TfrmUserManager"));
    {
        // Each of these dialogs is parented to main and shot once, and all are destroyed at the
        // end of this block.
        TfrmEditUser add(ctx, OperatorEditMode::Add, &main);
        add.setEmployee(QStringLiteral("E00002"), QStringLiteral("李四"));
        shoot(&add, QStringLiteral("TfrmEditUser"));
        TfrmModPWD pwd(ctx, &main);
        shoot(&pwd, QStringLiteral("TfrmModPWD"));
        TfrmModWenTi wenti(ctx, &main);
        shoot(&wenti, QStringLiteral("TfrmModWenTi"));
        TfrmLockSys lock(ctx, &main);
        shoot(&lock, QStringLiteral("TfrmLockSys"));
        TfrmClose close(&ctx, &main);
        shoot(&close, QStringLiteral("TfrmClose"));
        TfrmStartTip tip(dm.iniPath(), &main);
        shoot(&tip, QStringLiteral("TfrmStartTip"));
        TfrmAbout about(&main);
        shoot(&about, QStringLiteral("TfrmAbout"));
    }
    // Master data: the four list pages, their dialogs, the pickers and the lookup lists.
    RenderMasterDataShots(ctx, main, shooter);
    // Bills: the purchase and sales entry windows.
    RenderBillEntryShots(ctx, shooter);
    // Bills: the purchase and sales list pages.
    RenderBillListShots(ctx, main, shooter);
    // Bills: requisitions, production, other in/out, transfers and stock-taking.
    RenderStockBillShots(ctx, main, shooter);
    // Reports over the same bills.
    RenderReportShots(ctx, main, shooter);
    // Printing: the print dialog, the preview of a delivery note, the label window.
    RenderPrintShots(ctx, shooter);
    RenderDesignShots(ctx, shooter);
    // Every shipped template with the sample data, when asked for: VX_TEMPLATE_SHOTS=DIR.
    if (const QString dir = qEnvironmentVariable("VX_TEMPLATE_SHOTS"); !dir.isEmpty())
        RenderTemplateShots(ctx, dir);
    // Administration: parameters, data clearing, the SQL tool and the backup progress.
    RenderAdminShots(ctx, main, shooter);
    // askClose is replaced so that closing main returns at once without asking. Main is closed
    // before the demo shots, which take only the shooter.
    main.askClose = [] { return 1; };
    main.close();
    // The demo account set, for the README's tour.
    RenderDemoShots(shooter);
    // Returns 0 even when some files could not be written; Shooter only reports those failures on
    // stderr.
    return 0;
}
