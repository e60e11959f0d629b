// Renders every window of the application shell to PNG files, on the offscreen platform,
// so their layout can be looked at without a display: vxshots OUTPUT_DIR.

#include "app/AllWindows.h"
#include "admin/Login.h"
#include "admin/Operators.h"
#include "admin/ui/Unit_Passwords.h"
#include "admin/ui/Unit_UserManager.h"
#include "ui/AppContext.h"
#include "app/StartUp.h"
#include "app/UnitMain.h"
#include "app/Unit_About.h"
#include "app/Unit_Close.h"
#include "app/Unit_Login.h"
#include "ui/Unit_MsgDialog.h"
#include "app/Unit_MultiDB.h"
#include "app/Unit_NetConfig.h"
#include "app/Unit_Process.h"
#include "app/Unit_StartTip.h"
#include "app/Unit_UI.h"
#include "ui/WindowRegistry.h"
#include "common/AppPaths.h"
#include "common/Messages.h"
#include "common/Settings.h"
#include "data/AccountSets.h"
#include "data/UnitDm.h"
#include "ui/DataGrid.h"
#include "MasterDataShots.h"
#include "masterdata/ui/Unit_EditCkInfo.h"
#include "masterdata/ui/Unit_EditCustom.h"
#include "masterdata/ui/Unit_EditEmp.h"
#include "masterdata/ui/Unit_EditSp.h"
#include "masterdata/ui/Unit_ImportCustom.h"
#include "masterdata/ui/Unit_ImportEmp.h"
#include "masterdata/ui/Unit_ImportSp.h"
#include "masterdata/ui/Unit_SelectCk.h"
#include "masterdata/ui/Unit_SelectEmp.h"
#include "masterdata/ui/Unit_SelectSp.h"

#include <QApplication>
#include <QImage>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>

using namespace vx;

namespace {

QString g_out;

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void shoot(QWidget* w, const QString& name)
{
    w->show();
    settle();
    const QString path = g_out + u'/' + name + QStringLiteral(".png");
    // A palette of 256 colours keeps the files small; windows use few colours.
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    if (!image.save(path, "PNG", 9))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

void shootMenu(QMenu* menu, const QString& name)
{
    menu->popup(QPoint(0, 0));
    settle();
    shoot(menu, name);
    menu->hide();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(VX_VERSION));
    ApplyApplicationLook();
    g_out = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots")).absolutePath();
    QDir().mkpath(g_out);

    // A fresh program folder with one account set, an employee and an operator.
    QTemporaryDir dir;
    const QString appPath = WithTrailingSlash(dir.path());
    SilentMessages silent;
    EnsureDataFiles(appPath);
    {
        db::Attachment list;
        ConnectLocalList(list, appPath);
        CreateAccountSet(list, appPath, QStringLiteral("演示账套"), QStringLiteral("本公司的日常账"),
                         DefaultPassword(SysSetIniPath(appPath)));
        CreateAccountSet(list, appPath, QStringLiteral("2023年旧账"), QStringLiteral("去年的账套"),
                         DefaultPassword(SysSetIniPath(appPath)));
    }
    TfrmProcess progress;
    Tdm dm(appPath, silent);
    dm.CurDBName = QStringLiteral("演示账套");
    dm.DataModuleCreate();
    {
        db::Transaction tr(dm.conn());
        db::Query q(dm.conn(), QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE) VALUES "
                                              "('E00001', '张三', TRUE)"));
        q.execute(tr);
        tr.commit();
    }
    OperatorAdmin(dm, silent).save(OperatorEditMode::Add,
                                   {QStringLiteral("E00001"), QStringLiteral("张三"), QStringLiteral("pw"),
                                    QStringLiteral("pw"), QStringLiteral("我的家乡在那里"), QStringLiteral("杭州"),
                                    QStringLiteral("使用"), QStringLiteral("仓库管理员")});
    CheckLogin(dm, QStringLiteral("admin"), QString());

    WindowRegistry windows;
    RegisterAllWindows(windows);
    AppContext ctx{dm, silent, &progress, nullptr, &windows};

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
         QStringLiteral("操作员权限已分配成功，该操作员在下次登陆系统后设置方可生效。\n第二行：多行的提示会让窗口变高。")},
    };
    for (const auto& b : boxes) {
        TfrmMsgDialog d(b.kind);
        d.prepare(b.caption, b.text);
        shoot(&d, QString::fromLatin1(b.name));
    }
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
        net.BitBtn1->click();
        shoot(&net, QStringLiteral("TfrmNetConfig_more"));
        TfrmYunConfig yun(silent, SysSetIniPath(appPath));
        shoot(&yun, QStringLiteral("TfrmYunConfig"));
    }
    {
        TfrmLogin login(dm, silent);
        shoot(&login, QStringLiteral("TfrmLogin"));
        TfrmGetPassWord recover(dm, silent);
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
    for (int tab = 0; tab < home->UIPage->count(); ++tab) {
        home->UIPage->setCurrentIndex(tab);
        shoot(&main, QStringLiteral("TfrmMain_home%1").arg(tab));
    }
    int menuIndex = 0;
    for (QAction* top : main.menuBar()->actions())
        shootMenu(top->menu(), QStringLiteral("Menu%1_%2").arg(menuIndex++).arg(top->objectName()));
    shootMenu(main.menuItem(QStringLiteral("mmDaySaleReport"))->menu(), QStringLiteral("Menu_mmDaySaleReport"));

    main.runMenuItem(QStringLiteral("mmOperMan"));
    if (auto* users = dynamic_cast<TfrmUserManager*>(main.activePage())) {
        users->selectOperator(QStringLiteral("E00001"));
        users->rbExpand->setChecked(true);
    }
    shoot(&main, QStringLiteral("TfrmUserManager"));
    {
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
    // Master data: the four list pages, their input dialogs, the pickers and the imports.
    {
        db::Transaction tr(dm.conn());
        for (const QString& sql : {
                 QStringLiteral("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (0, '五金工具')"),
                 QStringLiteral("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (1, '手动工具')"),
                 QStringLiteral("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (0, '饮料')"),
                 QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPSN, CLASSID, SPSTATE, "
                                "IMCODE, SPINPRICE, SPOUTPRICE, SPHI, SPLOW, OPERMAN, INPUTDATE) VALUES ('S00001', "
                                "'一字螺丝刀', '6*100mm', '把', '长城', '6901234567892', 2, TRUE, 'YZLSD', 4.5, 6.8, "
                                "200, 10, 'admin', '2026-12-01 09:30:00')"),
                 QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPDW, CLASSID, SPSTATE, IMCODE, SPINPRICE, "
                                "SPOUTPRICE) VALUES ('S00002', '活动扳手', '10寸', '把', 2, TRUE, 'HDBS', 18, 25)"),
                 QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPDW, CLASSID, SPSTATE, IMCODE, SPINPRICE, "
                                "SPOUTPRICE) VALUES ('S00003', '矿泉水', '瓶', 3, FALSE, 'KQS', 0.8, 1.5)"),
                 QStringLiteral("INSERT INTO ZLCUSTOMCLASS (PARENTID, CLASSNAME) VALUES (0, '批发客户')"),
                 QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSMAN, CUSPHONE, CUSADDR, CLASSID, CUSSTATE, "
                                "IMCODE) VALUES ('K00001', '华北五金批发部', '王经理', '010-88886666', '北京市丰台区', "
                                "1, TRUE, 'HBWJPFB')"),
                 QStringLiteral("INSERT INTO ZLEMPLOYEECLASS (PARENTID, CLASSNAME) VALUES (0, '销售部')"),
                 QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, ADDR, CKMAN, CKPHONE, CKSTATE) VALUES "
                                "('主仓', '一号库房', '张三', '0571-1234567', TRUE)"),
                 QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'S00001', 36)"),
             }) {
            db::Query q(dm.conn(), sql);
            q.execute(tr);
        }
        tr.commit();
    }
    for (const char* action : {"mmSpInfo", "mmCustom", "mmEmp", "mmCkInfo"}) {
        main.runMenuItem(QLatin1String(action));
        shoot(&main, QStringLiteral("Page_") + QLatin1String(action));
    }
    {
        TfrmEditSp sp(ctx, &main);
        sp.edtCode->setText(QStringLiteral("S00004"));
        sp.edtName->setText(QStringLiteral("十字螺丝刀"));
        sp.cbbCls->setText(QStringLiteral("2)手动工具"));
        shoot(&sp, QStringLiteral("TfrmEditSp"));
        TfrmEditCustom cus(ctx, &main);
        cus.edtName->setText(QStringLiteral("华南零售店"));
        shoot(&cus, QStringLiteral("TfrmEditCustom"));
        TfrmEditEmployee emp(ctx, &main);
        emp.edtName->setText(QStringLiteral("李四"));
        shoot(&emp, QStringLiteral("TfrmEditEmployee"));
        TfrmEditCkInfo ck(ctx, &main);
        ck.edtCode->setText(QStringLiteral("分仓"));
        shoot(&ck, QStringLiteral("TfrmEditCkInfo"));
        TfrmSelectSp pickSp(ctx, &main);
        pickSp.FCKName = QStringLiteral("主仓");
        pickSp.PrepareSpInfo(QStringLiteral("XS"));
        pickSp.gdGrid->setCurrentRow(0);
        shoot(&pickSp, QStringLiteral("TfrmSelectSp"));
        TfrmSelectCustom pickCus(ctx, &main);
        pickCus.Prepare();
        shoot(&pickCus, QStringLiteral("TfrmSelectCustom"));
        TfrmSelectEmp pickEmp(ctx, &main);
        pickEmp.Prepare();
        shoot(&pickEmp, QStringLiteral("TfrmSelectEmp"));
        TfrmSelectCk pickCk(ctx, &main);
        pickCk.Prepare();
        shoot(&pickCk, QStringLiteral("TfrmSelectCk"));
        TfrmExcelToSp impSp(ctx, &main);
        shoot(&impSp, QStringLiteral("TfrmExcelToSp"));
        TfrmExcelToCustom impCus(ctx, &main);
        shoot(&impCus, QStringLiteral("TfrmExcelToCustom"));
        TfrmExceltoEmp impEmp(ctx, &main);
        shoot(&impEmp, QStringLiteral("TfrmExceltoEmp"));
    }
    // The list and input frameworks, the category dialog, the lookup lists, the column settings.
    for (const QString& file : RenderMasterDataShots(ctx, g_out))
        std::printf("%s\n", qPrintable(file));
    main.askClose = [] { return 1; };
    main.close();
    return 0;
}
