/*
 * Tests the system administration windows against a test database, through an AppContext built on
 * the fixture's data module and messages. Each test opens a window, fills its controls and clicks
 * its buttons. It then checks the last message, the database through scalar queries, and the ini
 * file through IniFile. The windows covered are: the settings window saving per tab, the advanced
 * list of system initialisation, the SQL window, the exit backup hook, and the operation log
 * together with a bill's history and the refusal of the log to another operator.
 */
#include "admin/ui/AdminWindows.h"
#include "admin/ui/Unit_BillHistory.h"
#include "admin/ui/Unit_InitSys.h"
#include "admin/ui/Unit_OpLog.h"
#include "admin/ui/Unit_SQLScript.h"
#include "admin/ui/Unit_SysSet.h"
#include "bills/BillService.h"
#include "common/IniFile.h"
#include "common/Text.h"
#include "common/UserError.h"
#include "data/OperationLog.h"
#include "testutil/BillFixtures.h"
#include "testutil/TestDb.h"
#include "ui/AppContext.h"
#include "ui/DataGrid.h"
#include "ui/WindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::admin;

namespace {

struct Fixture {
    test::DmFixture f;
    WindowRegistry windows;
    // ctx is declared after f and windows, so both exist when it is built from them.
    AppContext ctx{f.dm(), f.messages(), nullptr, nullptr, &windows};
    Fixture() { RegisterAdminWindows(windows); }
    // Returns an empty string when nothing has been logged.
    QString lastText() { return f.messages().last() ? f.messages().last()->text : QString(); }
    QString ini(const char* section, const char* key) {
        // The ini is read afresh on every call, so it shows what a save has just written.
        return IniFile(f.dm().iniPath()).read().value(QString::fromLatin1(section), QString::fromLatin1(key));
    }
};

} // namespace

TEST(SysSetWindow, SavesOnlyTheActiveTab) {
    Fixture x;
    {
        TfrmSysSet w(x.ctx);
        w.show();
        EXPECT_EQ(w.MainPage->currentIndex(), 0);
        // A name of only spaces is refused, and the window stays open.
        w.edtName->setText(QStringLiteral("   "));
        w.btnSave->click();
        EXPECT_EQ(x.lastText(), QStringLiteral("公司名称不能为空，这里将作为所有报表的标题信息打印。"));
        EXPECT_TRUE(w.isVisible()); // kept open

        // A switch changed on the other tab is not written by the company save.
        w.MainPage->setCurrentIndex(2);
        w.checks.value(QStringLiteral("iStockTip"))->setChecked(true);
        w.MainPage->setCurrentIndex(0);
        // The name is trimmed before saving, so it is stored, and copied into dm().CompanyName,
        // without the spaces.
        w.edtName->setText(QStringLiteral(" 五金行 "));
        w.edtPhone->setText(QStringLiteral("123"));
        w.btnSave->click();
        EXPECT_EQ(x.lastText(), QStringLiteral("公司信息保存成功！"));
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_EQ(x.f.scalar(QStringLiteral("SELECT COMPANYNAME || '/' || COMPANYPHONE FROM ZLCOMPANY")),
              QStringLiteral("五金行/123"));
    EXPECT_EQ(x.f.dm().CompanyName, QStringLiteral("五金行"));
    // iStockTip is still not 1, so the tick on tab 2 was not saved with the company.
    EXPECT_NE(x.ini("SysSet", "iStockTip"), QStringLiteral("1"));

    {
        TfrmSysSet w(x.ctx);
        w.MainPage->setCurrentIndex(1);
        // Count index 0 saves "0.", and price index 3 saves "0.000", as the checks below show.
        w.cbbCnt->setCurrentIndex(0);
        w.cbbPrice->setCurrentIndex(3);
        w.btnSave->click();
        EXPECT_EQ(x.lastText(), QStringLiteral("小数点设置成功！"));
    }
    EXPECT_EQ(x.ini("FloatSet", "CountSet"), QStringLiteral("0."));
    EXPECT_EQ(x.ini("FloatSet", "PriceSet"), QStringLiteral("0.000"));
    EXPECT_EQ(x.f.dm().Set.CountSet, QStringLiteral("0."));

    {
        TfrmSysSet w(x.ctx);
        w.MainPage->setCurrentIndex(2);
        w.checks.value(QStringLiteral("iStockTip"))->setChecked(true);
        // findText picks the page size by its text rather than by its position in the list.
        w.cbbPage->setCurrentIndex(w.cbbPage->findText(QStringLiteral("250")));
        w.cbbDefaultUI->setCurrentIndex(3);
        // AutoDir is trimmed before saving.
        w.edtAutoDir->setText(QStringLiteral("  /srv/backup  "));
        w.btnSave->click();
        EXPECT_EQ(x.lastText(), QStringLiteral("参数已更改成功！"));
    }
    EXPECT_EQ(x.ini("SysSet", "iStockTip"), QStringLiteral("1"));
    EXPECT_EQ(x.ini("SysSet", "PageCount"), QStringLiteral("250"));
    EXPECT_EQ(x.ini("SysSet", "iDefaultUI"), QStringLiteral("3"));
    EXPECT_EQ(x.ini("SysSet", "AutoDir"), QStringLiteral("/srv/backup"));
    // Saving also updates dm().Set, so the running program gets the new values without reading the
    // file again.
    EXPECT_EQ(x.f.dm().Set.iStockTip, 1);
    EXPECT_EQ(x.f.dm().Set.AutoDir, QStringLiteral("/srv/backup"));

    // A missing CountSet shows no decimals here.
    IniFile(x.f.dm().iniPath()).update([](IniDocument& d) {
        return d.erase(SectionFloatSet(), QStringLiteral("CountSet"));
    });
    // With CountSet erased, the count combo shows "0" rather than "0.".
    TfrmSysSet w(x.ctx);
    w.MainPage->setCurrentIndex(1);
    EXPECT_EQ(w.cbbCnt->currentText(), QStringLiteral("0"));
}

TEST(InitSysWindow, AdvancedListShowsWhatWasCleared) {
    Fixture x;
    // One warehouse row and one bill row, to show that the business choice clears bills but keeps
    // warehouses.
    x.f.exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME) VALUES ('一号库')"));
    x.f.exec(QStringLiteral("INSERT INTO BUSBILL (BILLCODE) VALUES ('X1')"));
    TfrmInitSys w(x.ctx);
    w.show();
    EXPECT_EQ(w.height(), TfrmInitSys::kShortHeight);
    EXPECT_EQ(w.width(), 407);
    // Opened low on the screen, the grown window moves up rather than past the bottom edge.
    const QRect room = w.screen()->availableGeometry();
    // The window is placed 10 pixels above the bottom at its short height, so growing to the tall
    // height would cross the bottom edge.
    w.move(room.left(), room.bottom() - TfrmInitSys::kShortHeight - 10);
    w.btnAdvanced->click();
    EXPECT_EQ(w.height(), TfrmInitSys::kTallHeight);
    EXPECT_TRUE(w.lstView->isVisible());
    EXPECT_GE(w.frameGeometry().top(), room.top());
    // Either the whole frame fits above the bottom, or it is pinned to the top when it is taller
    // than the room.
    EXPECT_TRUE(w.frameGeometry().bottom() <= room.bottom() || w.frameGeometry().top() == room.top());

    w.rbAll->click();
    // Every row but the operation log's, which is cleared only when ticked by itself.
    QList<bool> all = w.checkedRows();
    ASSERT_FALSE(all.isEmpty());
    // takeLast removes the log's row, so the remaining rows can be checked as all ticked.
    EXPECT_FALSE(all.takeLast()) << "the log's row";
    EXPECT_FALSE(all.contains(false));
    w.rbNone->click();
    EXPECT_FALSE(w.checkedRows().contains(true));
    w.btnStart->click();
    EXPECT_EQ(x.lastText(), QStringLiteral("至少要选中一个项目。"));

    w.rbBusiness->click();
    w.btnStart->click();
    // In the list, row 8 is the bills item and row 18 the stock item; row 1 stays untouched by the
    // business choice.
    const int bills = 8, stock = 18;
    EXPECT_EQ(w.lstView->topLevelItem(bills)->text(2), QStringLiteral("已清除"));
    EXPECT_EQ(w.lstView->topLevelItem(stock)->text(2), QStringLiteral("已清除"));
    EXPECT_EQ(w.lstView->topLevelItem(1)->text(2), QString());
    EXPECT_EQ(x.f.scalar(QStringLiteral("SELECT COUNT(*) FROM BUSBILL")), QStringLiteral("0"));
    EXPECT_EQ(x.f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZLCKINFO WHERE CKNAME = '一号库'")),
              QStringLiteral("1"));
}

TEST(SqlWindow, QueryFillsTheGridAndUpdateSaysSo) {
    Fixture x;
    TfrmSQL w(x.ctx);
    // RadioButton2 is checked from the start and runs commands as updates; RadioButton1 is used
    // for the query.
    EXPECT_TRUE(w.RadioButton2->isChecked());
    w.BitBtn1->click();
    EXPECT_EQ(x.lastText(), QStringLiteral("SQL命令不能为空。"));
    // Blank lines inside the command are accepted.
    w.mmSQL->setPlainText(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME)\n\nVALUES ('二号库')"));
    w.BitBtn1->click();
    EXPECT_EQ(x.lastText(), QStringLiteral("更新成功。"));
    w.RadioButton1->click();
    w.mmSQL->setPlainText(QStringLiteral("SELECT CKNAME FROM ZLCKINFO WHERE CKNAME = '二号库'"));
    w.BitBtn1->click();
    ASSERT_EQ(w.result->rowCount(), 1);
    EXPECT_EQ(w.result->item(0, 0)->text(), QStringLiteral("二号库"));
}

TEST(ExitBackupWindow, BacksUpThroughTheCloseDialogsBar) {
    Fixture x;
    ASSERT_TRUE(x.windows.exitBackup);
    QWidget closeDialog;
    // The backup finds the progress bar in the close dialog by its object name, ProgressBar1.
    auto* bar = new QProgressBar(&closeDialog);
    bar->setObjectName(QStringLiteral("ProgressBar1"));
    // With AutoDir cleared, the backup goes into Backup under the app path, as exactly one file.
    x.f.dm().Set.AutoDir.clear();
    EXPECT_TRUE(x.windows.exitBackup(x.ctx, &closeDialog));
    EXPECT_TRUE(x.lastText().startsWith(QStringLiteral("数据已成功备份至："))) << x.lastText().toStdString();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(QDir(x.f.app().appPath() + QStringLiteral("Backup")).entryList(QDir::Files).size(), 1);
}

// The log window lists what was done in the period, shows an edit's change in words, and is
// refused to an operator the log was not granted to.
TEST(OpLogWindow, ListsTheOperationsAndShowsAnEditInWords) {
    Fixture x;
    test::AddSampleMasterData(x.f);
    // The log records the current user as the operator.
    x.f.dm().CurUserCode = QStringLiteral("admin");
    x.f.dm().CurUserName = QStringLiteral("admin");
    bills::BillService svc(x.f.dm());
    // The bill is saved with quantity 2 and then edited to 5, which gives two log rows: the
    // addition and the edit.
    const QString code =
        svc.saveNew(test::MakeBill(bills::BillCode::JH, {test::Line(QStringLiteral("S1"), "2", "3")}))
            .billCode();
    bills::BillDocument edit = svc.load(code);
    edit.lines[0].spQty = Currency::fromInt(5);
    svc.saveEdited(edit);

    TfrmOpLog w(x.ctx);
    w.show();
    w.RefreshRecord();
    ASSERT_TRUE(w.DBGrid->isOpen());
    GridQuery* q = w.DBGrid->query();
    // fetchAll is called before fetchedRows, so the count covers the whole result.
    q->fetchAll();
    ASSERT_EQ(q->fetchedRows(), 2);
    EXPECT_EQ(q->text(1, QStringLiteral("OPERATION")), QStringLiteral("修改单据"));
    EXPECT_TRUE(
        LogDetailText(q->text(1, QStringLiteral("DETAIL"))).contains(QStringLiteral("第1行 SPQTY：2 → 5")))
        << LogDetailText(q->text(1, QStringLiteral("DETAIL"))).toStdString();
    // The operation filter.
    w.fltOperation.check->setChecked(true);
    w.fltOperation.combo->setEditText(QStringLiteral("新增单据"));
    w.fltOperation.combo->addItem(QStringLiteral("新增单据"));
    w.fltOperation.combo->setCurrentText(QStringLiteral("新增单据"));
    w.RefreshRecord();
    w.DBGrid->query()->fetchAll();
    EXPECT_EQ(w.DBGrid->query()->fetchedRows(), 1);
    // verify checks the whole log, whatever the filter, and reports both rows as intact.
    w.verify();
    EXPECT_EQ(x.lastText(), QStringLiteral("操作日志完整：共2条，校验无误。"));

    // The bill's history: its two operations, the chosen one's content in words.
    {
        TfrmBillHistory h(x.ctx, code);
        ASSERT_EQ(h.gdHistory->query()->fetchedRows(), 2);
        // Row 1 is the edit, so the detail pane shows its quantity change.
        h.gdHistory->setCurrentRow(1);
        EXPECT_TRUE(h.mmDetail->toPlainText().contains(QStringLiteral("第1行 SPQTY：2 → 5")));
    }
    ASSERT_TRUE(x.windows.billHistory);

    // Another operator, even one with every offered right, is refused the window.
    x.f.dm().CurUserCode = QStringLiteral("E1");
    x.f.dm().CurUserName = QStringLiteral("张三");
    EXPECT_THROW(x.windows.find(QStringLiteral("mmOpLog"))->page(x.ctx), UserError);
}
