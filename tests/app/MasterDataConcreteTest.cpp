// The goods, trading-unit, employee and warehouse windows, the goods picker and the import
// dialogs, driven as a user would on the offscreen platform.

#include "UiDriver.h"
#include "app/AllWindows.h"
#include "common/IMCode.h"
#include "data/Categories.h"
#include "data/UnitDm.h"
#include "masterdata/ui/Unit_CkInfo.h"
#include "masterdata/ui/Unit_Custom.h"
#include "masterdata/ui/Unit_EditCkInfo.h"
#include "masterdata/ui/Unit_EditCustom.h"
#include "masterdata/ui/Unit_EditEmp.h"
#include "masterdata/ui/Unit_EditSp.h"
#include "masterdata/ui/Unit_Emp.h"
#include "masterdata/ui/Unit_ImportEmp.h"
#include "masterdata/ui/Unit_ImportSp.h"
#include "masterdata/ui/Unit_SelectSp.h"
#include "masterdata/ui/Unit_ZlSp.h"
#include "spreadsheet/ExcelExport.h"
#include "spreadsheet/SheetReader.h"
#include "testutil/TestDb.h"
#include "ui/AppContext.h"
#include "ui/ClassTreeView.h"
#include "ui/DataGrid.h"
#include "ui/WindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::masterdata;

namespace {

// Env builds a test database fixture, a window registry and an AppContext over both. The
// constructor fixes the price, count and money formats and the current user, so every window in a
// test formats by these settings. For example, a price typed as 12.346 lists as 12.35 under
// "0.00".
struct Env {
    test::DmFixture f;
    WindowRegistry windows;
    // ctx is initialised from f and windows, which works only because both are declared above it;
    // members are built in declaration order.
    AppContext ctx{f.dm(), f.messages(), nullptr, nullptr, &windows};
    Env() {
        f.dm().Set.PriceSet = QStringLiteral("0.00");
        f.dm().Set.CountSet = QStringLiteral("0.");
        f.dm().Set.MoneySet = QStringLiteral("0.00");
        f.dm().CurUserName = QStringLiteral("admin");
    }
    test::ScriptedMessages& msgs() { return f.messages(); }
    // Gives an empty string rather than dereferencing null when no message has been recorded yet,
    // so an expectation fails cleanly.
    QString lastText() { return msgs().last() ? msgs().last()->text : QString(); }
    // Unlike lastText, this scans the whole log, so a check still passes after later messages have
    // been recorded on top of the one expected.
    bool said(const QString& text) {
        for (const test::RecordedMessage& m : msgs().log)
            if (m.text == text)
                return true;
        return false;
    }
    // Inserts a top-level class (PARENTID 0) and takes its id as MAX(ID) afterwards. The value is
    // right only if the new row gets the highest id.
    int addClass(const QString& table, const QString& name) {
        f.exec(QStringLiteral("INSERT INTO %1 (PARENTID, CLASSNAME) VALUES (0, '%2')").arg(table, name));
        return f.scalar(QStringLiteral("SELECT MAX(ID) FROM %1").arg(table)).toInt();
    }
    // Writes one goods row with fixed prices 2 and 3, an IMCode made from the name and SPSTATE
    // TRUE or FALSE. The first arg() call fills %1 to %4 with strings, and the second fills %5
    // with the class id.
    void addGoods(const QString& code, const QString& name, bool inUse = true, int classId = 0) {
        f.exec(
            QStringLiteral(
                "INSERT INTO ZLSPINFO (SPCODE, SPNAME, IMCODE, SPSTATE, CLASSID, SPINPRICE, SPOUTPRICE) "
                "VALUES ('%1', '%2', '%3', %4, %5, 2, 3)")
                .arg(code, name, MakeIMCode(name), inUse ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
                .arg(classId));
    }
    // Returns the first value of the query as text, so counts and single fields are compared as
    // strings such as "0".
    QString count(const QString& sql) { return f.scalar(sql); }
};

// For each row the grid currently shows, in display order, collects the field's text. It is
// trimmed so that padded values compare equal to plain strings.
QStringList shown(DataGrid* grid, const QString& field) {
    QStringList out;
    for (int r : grid->shownRows())
        out.append(grid->query()->text(r, field).trimmed());
    return out;
}

// Returns the position in fields() whose caption equals the given one, or -1 when none does.
// Passing -1 to setCurrentIndex would leave the combo with no selection.
int fieldIndex(const TfrmBaseBaseInfoLeftManager& w, const QString& caption) {
    w.cbbField->showPopup(); // fills the list
    w.cbbField->hidePopup();
    for (int i = 0; i < w.fields().size(); ++i)
        if (w.fields()[i].FChName == caption)
            return i;
    return -1;
}

} // namespace

// ---------------------------------------------------------------- goods

TEST(GoodsWindows, AddEditDeleteThroughTheListAndDialog) {
    Env e;
    // The returned id goes into ClassPickText, which builds the text the dialogs' class fields
    // accept.
    const int hardware = e.addClass(QStringLiteral("ZlSpClass"), QStringLiteral("五金"));
    TfrmZlSp w(e.ctx);
    w.show();
    // On the goods list the print button carries the import caption and is visible.
    EXPECT_EQ(w.btnPrint->text(), QStringLiteral("导入"));
    EXPECT_FALSE(w.btnPrint->isHidden());
    EXPECT_TRUE(w.DBGrid->isOpen());
    EXPECT_TRUE(w.DBGrid->isEmpty());

    // The handler is registered before the click below that opens the dialog, and it runs inside
    // that modal call.
    test::onModal<TfrmEditSp>([&](TfrmEditSp* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("新增记录"));
        // A new record starts with automatic coding on, the code field disabled and the edit-code
        // button hidden. Saving checks the name first, then the class.
        EXPECT_TRUE(dlg->btnAutoCode->isChecked());
        EXPECT_FALSE(dlg->edtCode->isEnabled());
        EXPECT_TRUE(dlg->btnEditCode->isHidden());
        dlg->btnSave->click(); // no name yet
        EXPECT_EQ(e.lastText(), QStringLiteral("商品名称不能为空。"));
        dlg->edtName->setText(QStringLiteral("螺丝刀"));
        // Setting the name fills the initials code at once, so 螺丝刀 gives LSD.
        EXPECT_EQ(dlg->edtIMCode->text(), QStringLiteral("LSD"));
        dlg->btnSave->click();
        EXPECT_EQ(e.lastText(), QStringLiteral("该商品所属类别不能为空。"));
        dlg->cbbCls->setText(ClassPickText(hardware, QStringLiteral("五金")));
        dlg->edtInPrice->setText(QStringLiteral("12.346"));
        dlg->btnSave->click();
        // After a successful add the dialog stays open with its name field cleared, ready for the
        // next item. btnClose ends the modal call.
        EXPECT_EQ(e.lastText(), QStringLiteral("保存成功，可继续录入下笔记录。"));
        EXPECT_TRUE(dlg->isVisible()); // ready for the next item
        EXPECT_EQ(dlg->edtName->text(), QString());
        dlg->btnClose->click();
    });
    w.btnAdd->click();
    // The first automatic goods code is S00001.
    EXPECT_EQ(shown(w.DBGrid, QStringLiteral("SPCODE")), QStringList{QStringLiteral("S00001")});
    // The price is kept as the price format shows it.
    EXPECT_EQ(w.DBGrid->displayText(0, w.DBGrid->column(QStringLiteral("SPINPRICE"))),
              QStringLiteral("12.35"));

    // Edit from the list (double click), in the dialog the code is fixed.
    test::onModal<TfrmEditSp>([&](TfrmEditSp* dlg) {
        // In edit mode the code stays disabled, but the edit-code button appears.
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("修改记录"));
        EXPECT_FALSE(dlg->edtCode->isEnabled());
        EXPECT_FALSE(dlg->btnEditCode->isHidden());
        EXPECT_EQ(dlg->edtName->text(), QStringLiteral("螺丝刀"));
        EXPECT_EQ(dlg->cbbCls->text(), ClassPickText(hardware, QStringLiteral("五金")));
        dlg->edtName->setText(QStringLiteral("一字螺丝刀"));
        dlg->btnSave->click();
        EXPECT_EQ(e.lastText(), QStringLiteral("保存成功，即将关闭该窗口。"));
    });
    // Emitting the signal directly stands in for a double click on row 0.
    emit w.DBGrid->rowDoubleClicked(0);
    EXPECT_EQ(shown(w.DBGrid, QStringLiteral("SPNAME")), QStringList{QStringLiteral("一字螺丝刀")});

    // A stock row, even of quantity 0, keeps the item; without it the item goes.
    e.f.exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'S00001', 0)"));
    // With the stock row present, deletion is refused with the "already in use, set it to disabled
    // instead" message.
    w.btnDel->click();
    EXPECT_EQ(e.lastText(), QStringLiteral("该商品已经开始使用，不能删除，如不使用请修改为停用状态。"));
    e.f.exec(QStringLiteral("DELETE FROM STOCKINFO"));
    w.btnDel->click();
    // With the stock gone, deletion asks a question. The empty grid afterwards shows that the
    // recorded answer let the delete go through.
    EXPECT_EQ(e.msgs().log.last().kind, MessageKind::Question);
    EXPECT_TRUE(w.DBGrid->isEmpty());
    EXPECT_EQ(e.count(QStringLiteral("SELECT COUNT(*) FROM ZLSPINFO")), QStringLiteral("0"));

    // The main menu opens the four list windows as pages.
    WindowRegistry registry;
    RegisterAllWindows(registry);
    for (const char* action : {"mmSpInfo", "mmCustom", "mmEmp", "mmCkInfo"}) {
        const WindowRegistry::Entry* entry = registry.find(QLatin1String(action));
        // ASSERT ends the test before a missing entry would be dereferenced.
        ASSERT_NE(entry, nullptr) << action;
        // The unique_ptr destroys each page at the end of its iteration.
        std::unique_ptr<QWidget> page(entry->page(e.ctx));
        EXPECT_NE(dynamic_cast<TfrmBaseBaseInfoManager*>(page.get()), nullptr) << action;
    }
}

TEST(GoodsWindows, ListAndBatchOperationsReachEveryFilteredItem) {
    Env e;
    {
        // All 450 rows go in through one prepared statement inside one transaction, committed
        // once.
        db::Transaction tr(e.f.conn());
        db::Query ins(e.f.conn(),
                      QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSTATE) VALUES (:c, :n, TRUE)"));
        for (int i = 1; i <= 450; ++i) {
            // Pads to width 5 with zeros, so 7 gives S00007 and 450 gives S00450.
            ins.bind(QStringLiteral("c"), QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0')));
            ins.bind(QStringLiteral("n"), QStringLiteral("G%1").arg(i));
            ins.execute(tr);
        }
        tr.commit();
    }
    e.f.conn().setGridBatch(200); // 启用分批分页机制显示数据
    TfrmZlSp w(e.ctx);
    w.show();
    GridQuery* q = w.DBGrid->query();
    // With a batch of 200, fewer than 450 rows are fetched at first. Still, locate reaches the
    // last code at zero-based row 449.
    EXPECT_LT(q->fetchedRows(), 450); // fetched in batches, not all at once
    EXPECT_EQ(q->locate(QStringLiteral("SPCODE"), QStringLiteral("S00450")), 449); // and none is cut off

    // Whole list: every item that passes the filter, also those not fetched yet.
    w.RefreshRecord(ListFilter{});
    // With an empty filter, N11 disables the whole list, including rows not fetched yet, so 450
    // rows end with SPSTATE FALSE.
    w.N11->trigger();
    EXPECT_EQ(e.lastText(), QStringLiteral("已设置成功, 请刷新数据"));
    EXPECT_EQ(e.count(QStringLiteral("SELECT COUNT(*) FROM ZLSPINFO WHERE SPSTATE=FALSE")),
              QStringLiteral("450"));

    // Multi-select: the marked rows only.
    w.CheckBox1->setChecked(true);
    // Turning on multi-select shows a hint and the select-all and clear radio buttons.
    EXPECT_EQ(e.lastText(),
              QStringLiteral("多项选择后可以点击工具条的【更多】按钮执行批量操作菜单或批量删除"));
    EXPECT_FALSE(w.RadioButton1->isHidden());
    // N15 with no row marked refuses and asks for goods to be chosen.
    w.N15->trigger();
    EXPECT_EQ(e.lastText(), QStringLiteral("请选择需要操作的商品。"));
    // Select-all marks all 450 rows, not only the fetched batch, and clear empties the marks.
    w.RadioButton1->click(); // 全选
    EXPECT_EQ(w.selection().marked.size(), 450);
    w.RadioButton2->click(); // 全清
    EXPECT_TRUE(w.selection().marked.isEmpty());
    w.RadioButton1->click();
    // With every row marked, N15 sets all 450 back to in use.
    w.N15->trigger();
    EXPECT_EQ(e.lastText(), QStringLiteral("修改成功，请点击刷新按钮"));
    EXPECT_EQ(e.count(QStringLiteral("SELECT COUNT(*) FROM ZLSPINFO WHERE SPSTATE=TRUE")),
              QStringLiteral("450"));
    w.CheckBox1->setChecked(false);
    EXPECT_TRUE(w.RadioButton1->isHidden());

    // The search bar narrows the list; a quote in the key is searched literally.
    w.cbbField->setCurrentIndex(fieldIndex(w, QStringLiteral("商品名称")));
    // Names run G1 to G450, so those containing G44 are G44 and G440 to G449, which makes 11.
    w.edtKey->setText(QStringLiteral("G44"));
    w.btnSearch->click();
    EXPECT_EQ(shown(w.DBGrid, QStringLiteral("SPCODE")).size(), 11); // G44, G440..G449
    // No name contains G4'. An empty grid shows the quote neither broke the query nor was dropped,
    // since a plain G4 would match many names.
    w.edtKey->setText(QStringLiteral("G4'"));
    w.btnSearch->click();
    EXPECT_TRUE(w.DBGrid->isEmpty());

    // "不显示已停用商品" is remembered and hides disabled goods.
    e.f.exec(QStringLiteral("UPDATE ZLSPINFO SET SPSTATE=FALSE WHERE SPCODE > 'S00010'"));
    w.btnState->setChecked(true);
    // Ticking the button stores 1 in Set.SpState, and the list then keeps only the 10 goods in
    // use.
    EXPECT_EQ(e.f.dm().Set.SpState, 1);
    EXPECT_EQ(shown(w.DBGrid, QStringLiteral("SPCODE")).size(), 10);
}

TEST(GoodsWindows, PickerSearchesByInitialsAndReturnsSeveralRows) {
    Env e;
    e.addGoods(QStringLiteral("S1"), QStringLiteral("螺丝刀"));
    e.addGoods(QStringLiteral("S2"), QStringLiteral("螺母"));
    e.addGoods(QStringLiteral("S3"), QStringLiteral("扳手"));
    e.addGoods(QStringLiteral("S4"), QStringLiteral("螺栓"), false); // disabled: never offered
    // Seven units of S2 in this warehouse give the stock label something to show.
    e.f.exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'S2', 7)"));

    TfrmSelectSp p(e.ctx);
    // With a warehouse named, the picker shows the stock label.
    p.FCKName = QStringLiteral("主仓");
    // Prepared with this argument, the picker shows the out price and hides the in price. The
    // empty-argument picker below hides both the out price and the stock label.
    p.PrepareSpInfo(QStringLiteral("XS"));
    EXPECT_EQ(p.windowTitle(), QStringLiteral("商品选择"));
    EXPECT_EQ(shown(p.gdGrid, QStringLiteral("SPCODE")),
              (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}));
    EXPECT_TRUE(p.gdGrid->isColumnVisible(p.gdGrid->column(QStringLiteral("SPOUTPRICE"))));
    EXPECT_FALSE(p.gdGrid->isColumnVisible(p.gdGrid->column(QStringLiteral("SPINPRICE"))));
    EXPECT_FALSE(p.lbQty->isHidden());

    // Lower-case initials find the goods whose code holds them in upper case.
    QLineEdit* key = p.findChild<QLineEdit*>(QStringLiteral("edtSpKey"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->placeholderText(),
              QStringLiteral("输入编码、名称、规格、条码、拼音码等关键字按回车键搜索"));
    // A lower-case l matches the initials of 螺丝刀 and 螺母 but not 扳手.
    key->setText(QStringLiteral("l"));
    key->setFocus();
    // Return in the search box runs the search, the same as calling Search directly below.
    test::keyClick(key, Qt::Key_Return);
    EXPECT_EQ(shown(p.gdGrid, QStringLiteral("SPCODE")),
              (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
    key->setText(QStringLiteral("lm"));
    // The two letters lm narrow the list to 螺母 alone, which is S2.
    p.Search(key->text());
    EXPECT_EQ(shown(p.gdGrid, QStringLiteral("SPCODE")), QStringList{QStringLiteral("S2")});

    // The stock label follows the current row.
    p.gdGrid->setCurrentRow(0);
    // After the lm search, row 0 is S2, so the label shows its stock of 7.
    EXPECT_EQ(p.lbQty->text(), QStringLiteral("7"));

    // Every row marked and chosen.
    p.Search(QString());
    p.btnSelectAll->click();
    // ToolButton1 confirms the marked rows, sets FIsSelect and returns their codes in list order.
    p.ToolButton1->click();
    EXPECT_TRUE(p.FIsSelect);
    EXPECT_EQ(p.chosenCodes(),
              (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}));

    // Nothing marked: the current row is the choice; an empty list has nothing to choose.
    TfrmSelectSp one(e.ctx);
    one.PrepareSpInfo(QString());
    EXPECT_FALSE(one.gdGrid->isColumnVisible(one.gdGrid->column(QStringLiteral("SPOUTPRICE"))));
    EXPECT_TRUE(one.lbQty->isHidden());
    // Rows are S1, S2, S3, so row 2 is S3 and becomes the single choice.
    one.gdGrid->setCurrentRow(2);
    one.btnSelectClick();
    EXPECT_EQ(one.chosenCodes(), QStringList{QStringLiteral("S3")});
    // Enter in the grid marks the current row besides those marked already.
    TfrmSelectSp enter(e.ctx);
    enter.PrepareSpInfo(QStringLiteral("JH"));
    enter.show();
    enter.gdGrid->setCurrentRow(0);
    // Row 0 is marked through the selection model. Moving to row 2 and pressing Return then adds
    // row 2, giving S1 and S3 but not S2.
    enter.gdGrid->view()->selectionModel()->select(enter.gdGrid->proxy()->index(0, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    enter.gdGrid->setCurrentRow(2);
    test::keyClick(enter.gdGrid->view(), Qt::Key_Return);
    EXPECT_TRUE(enter.FIsSelect);
    EXPECT_EQ(enter.chosenCodes(), (QStringList{QStringLiteral("S1"), QStringLiteral("S3")}));

    TfrmSelectSp none(e.ctx);
    none.PrepareSpInfo(QStringLiteral("JH"));
    // A key that matches nothing leaves the grid empty. Choosing then reports that there are no
    // goods and leaves FIsSelect false.
    none.Search(QStringLiteral("nothing-like-this"));
    none.btnSelectClick();
    EXPECT_FALSE(none.FIsSelect);
    EXPECT_EQ(e.lastText(), QStringLiteral("没有商品信息。"));
}

// ---------------------------------------------------------------- trading units

TEST(TradingUnitWindows, AddEditDeleteAndExportReadBack) {
    Env e;
    // Class for the trading units below, picked through ClassPickText.
    const int wholesale = e.addClass(QStringLiteral("ZlCustomClass"), QStringLiteral("批发客户"));
    TfrmZlCustom w(e.ctx);
    w.show();

    test::onModal<TfrmEditCustom>([&](TfrmEditCustom* dlg) {
        // The first automatic trading-unit code is K00001.
        EXPECT_EQ(dlg->edtCode->text(), QStringLiteral("K00001"));
        // A name with a single quote is stored and shown as typed.
        dlg->edtName->setText(QStringLiteral("华北'批发"));
        dlg->edtClass->setText(ClassPickText(wholesale, QStringLiteral("批发客户")));
        dlg->edtPhone->setText(QStringLiteral("010-1"));
        dlg->btnSave->click();
        EXPECT_EQ(e.lastText(), QStringLiteral("保存成功，可继续录入下笔记录。"));
        dlg->edtName->setText(QStringLiteral("华南零售"));
        dlg->edtClass->setText(ClassPickText(wholesale, QStringLiteral("批发客户")));
        dlg->cbbState->setCurrentText(QStringLiteral("停用"));
        // The one scripted false answers the disable question, so this save stops and the question
        // is the last message.
        e.msgs().answers = {false}; // "是否要停用该信息？" -> No: not saved
        dlg->btnSave->click();
        EXPECT_EQ(e.lastText(),
                  QStringLiteral("是否要停用该信息？停用后在业务单据中将不能使用本信息，继续吗？"));
        // With the false answer used up, the same save is confirmed and goes through.
        dlg->btnSave->click(); // Yes
        EXPECT_EQ(e.lastText(), QStringLiteral("保存成功，可继续录入下笔记录。"));
        dlg->reject();
    });
    w.btnAdd->click();
    EXPECT_EQ(shown(w.DBGrid, QStringLiteral("CUSNAME")),
              (QStringList{QStringLiteral("华北'批发"), QStringLiteral("华南零售")}));
    // A new unit starts with YSMONEY 0.
    EXPECT_EQ(e.count(QStringLiteral("SELECT YSMONEY FROM ZLCUSTOM WHERE CUSCODE='K00001'")),
              QStringLiteral("0"));
    // A unit not in use is drawn grey.
    EXPECT_EQ(w.DBGrid->rowColor(1), QColor(128, 128, 128));

    // The current row picks which unit the edit dialog loads, here K00001.
    w.DBGrid->setCurrentRow(0);
    test::onModal<TfrmEditCustom>([&](TfrmEditCustom* dlg) {
        EXPECT_EQ(dlg->edtPhone->text(), QStringLiteral("010-1"));
        dlg->edtPhone->setText(QStringLiteral("010-2"));
        dlg->btnSave->click();
    });
    w.btnMod->click();
    EXPECT_EQ(e.count(QStringLiteral("SELECT CUSPHONE FROM ZLCUSTOM WHERE CUSCODE='K00001'")),
              QStringLiteral("010-2"));

    // The list as a workbook: visible columns, captions, every row; the sheet named by initials.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("units.xlsx"));
    // Both hooks are replaced, so the export asks no file name and opens no viewer.
    w.askExportFileName = [&] { return file; };
    w.openExportedFile = [](const QString&) {};
    // N6 writes the list to the workbook that is read back below.
    w.N6->trigger();
    Workbook book = Workbook::open(file);
    EXPECT_EQ(book.sheetNames(), QStringList{QStringLiteral("KHGYSZLGL")});
    const Sheet sheet = book.sheet(0);
    EXPECT_EQ(sheet.columns.mid(0, 2), (QStringList{QStringLiteral("编码"), QStringLiteral("名称")}));
    // The two saved units give two data rows. Column 1 holds the name with its quote kept, and the
    // status column shows the text 停用 rather than a raw flag.
    ASSERT_EQ(sheet.rows.size(), 2);
    EXPECT_EQ(sheet.rows[0][1].displayText(), QStringLiteral("华北'批发"));
    EXPECT_EQ(sheet.rows[1][sheet.columnIndex(QStringLiteral("状态"))].displayText(), QStringLiteral("停用"));

    // A unit named on a bill stays; an unused one goes.
    e.f.exec(QStringLiteral("INSERT INTO BUSBILL (BILLCODE, CUSCODE) VALUES ('XS1', 'K00001')"));
    w.DBGrid->setCurrentRow(0);
    w.btnDel->click();
    EXPECT_EQ(e.lastText(), QStringLiteral("该往来位已经开始使用，不能删除，如不使用请修改为停用状态。"));
    // Row 1 is K00002, which no bill names, so it is deleted and only K00001 stays.
    w.DBGrid->setCurrentRow(1);
    w.btnDel->click();
    EXPECT_EQ(shown(w.DBGrid, QStringLiteral("CUSCODE")), QStringList{QStringLiteral("K00001")});
}

// ---------------------------------------------------------------- employees

TEST(EmployeeWindows, DefaultHandlerSwitchAndStaffNumberEdit) {
    Env e;
    const int sales = e.addClass(QStringLiteral("ZlEmployeeClass"), QStringLiteral("销售部"));
    TfrmZlEmployee w(e.ctx);
    w.show();
    EXPECT_EQ(w.btnPrint->text(), QStringLiteral("导入"));

    test::onModal<TfrmEditEmployee>([&](TfrmEditEmployee* dlg) {
        // A new employee defaults to male with today's date.
        EXPECT_EQ(dlg->cbbSex->currentText(), QStringLiteral("男性"));
        EXPECT_EQ(dlg->dDate->date(), QDate::currentDate());
        for (const QString& name : {QStringLiteral("张三"), QStringLiteral("李四")}) {
            dlg->edtName->setText(name);
            dlg->edtClass->setText(ClassPickText(sales, QStringLiteral("销售部")));
            // Only 李四 is ticked as default, and after each save the tick is cleared for the next
            // entry.
            dlg->btnDefault->setChecked(name == QStringLiteral("李四"));
            dlg->btnSave->click();
            EXPECT_EQ(e.lastText(), QStringLiteral("保存成功，可继续录入下笔记录。"));
            EXPECT_FALSE(dlg->btnDefault->isChecked());
        }
        dlg->reject();
    });
    w.btnAdd->click();
    // The second save made 李四 the default handler.
    EXPECT_EQ(e.f.dm().Set.DefaultEmp, QStringLiteral("李四"));
    EXPECT_EQ(shown(w.DBGrid, QStringLiteral("EMPCODE")),
              (QStringList{QStringLiteral("E00001"), QStringLiteral("E00002")}));

    // Editing: the default switch shows; a staff number taken by another is refused.
    w.DBGrid->setCurrentRow(1);
    test::onModal<TfrmEditEmployee>([&](TfrmEditEmployee* dlg) {
        // Editing the default employee shows the tick set. Unlike goods, the staff number is
        // editable here.
        EXPECT_TRUE(dlg->btnDefault->isChecked());
        EXPECT_TRUE(dlg->edtCode->isEnabled());
        dlg->edtCode->setText(QStringLiteral("E00001"));
        dlg->btnSave->click();
        // A staff number already used by another employee is refused, and the dialog stays open.
        EXPECT_EQ(e.lastText(), QStringLiteral("系统已存在相同工号，请重新输入。"));
        EXPECT_TRUE(dlg->isVisible());
        dlg->edtCode->setText(QStringLiteral("E00009"));
        dlg->btnDefault->setChecked(false); // unticking never clears the default
        dlg->btnSave->click();
        EXPECT_EQ(e.lastText(), QStringLiteral("保存成功，即将关闭该窗口。"));
    });
    w.btnMod->click();
    EXPECT_EQ(shown(w.DBGrid, QStringLiteral("EMPCODE")),
              (QStringList{QStringLiteral("E00001"), QStringLiteral("E00009")}));
    // The default is still 李四 after the tick was removed and saved.
    EXPECT_EQ(e.f.dm().Set.DefaultEmp, QStringLiteral("李四"));

    w.DBGrid->setCurrentRow(0);
    w.btnDel->click();
    // The delete question is searched in the whole log, so the check holds whatever message
    // follows it.
    EXPECT_EQ(e.said(QStringLiteral("是否真的要删除该员工资料。")), true);
    EXPECT_EQ(shown(w.DBGrid, QStringLiteral("EMPNAME")), QStringList{QStringLiteral("李四")});
}

// ---------------------------------------------------------------- warehouses

TEST(WarehouseWindows, DefaultWarehouseRenameAndUsage) {
    Env e;
    TfrmZlCkInfo w(e.ctx);
    w.show();
    // Warehouses have no class, so the class button is hidden.
    EXPECT_TRUE(w.btnClass->isHidden());

    test::onModal<TfrmEditCkInfo>([&](TfrmEditCkInfo* dlg) {
        EXPECT_TRUE(dlg->btnEditCode->isHidden());
        // The warehouse name goes into edtCode, and a keeper is required before saving.
        dlg->edtCode->setText(QStringLiteral("主仓"));
        dlg->btnSave->click();
        EXPECT_EQ(e.lastText(), QStringLiteral("仓管员不能为空。"));
        dlg->edtMan->setText(QStringLiteral("张三"));
        // The default tick stores this warehouse in Set.DefaultCK.
        dlg->btnDefault->setChecked(true);
        dlg->btnSave->click();
        EXPECT_EQ(e.lastText(), QStringLiteral("保存成功，可继续录入下笔记录。"));
        dlg->reject();
    });
    w.btnAdd->click();
    EXPECT_EQ(e.f.dm().Set.DefaultCK, QStringLiteral("主仓"));
    EXPECT_EQ(shown(w.DBGrid, QStringLiteral("CKNAME")), QStringList{QStringLiteral("主仓")});

    // Rename from the edit dialog: bills and stock follow, the dialog closes.
    e.f.exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'S1', 1)"));
    test::onModal<TfrmEditCkInfo>([&](TfrmEditCkInfo* dlg) {
        EXPECT_TRUE(dlg->btnDefault->isChecked());
        EXPECT_FALSE(dlg->edtCode->isEnabled());
        // The scripted input answers the rename prompt with 总仓.
        e.msgs().inputs = {QStringLiteral("总仓")};
        dlg->btnEditCode->click();
        EXPECT_EQ(e.lastText(), QStringLiteral("名称修改成功，刷新仓库资料窗口将会看到已修改的名称。"));
    });
    w.btnMod->click();
    EXPECT_EQ(shown(w.DBGrid, QStringLiteral("CKNAME")), QStringList{QStringLiteral("总仓")});
    // The rename also carried the stock row over to the new name.
    EXPECT_EQ(e.count(QStringLiteral("SELECT CKNAME FROM STOCKINFO")), QStringLiteral("总仓"));

    // That stock row still names the renamed warehouse, so deletion is refused.
    w.btnDel->click();
    EXPECT_EQ(e.lastText(), QStringLiteral("该仓库已使用，不有删除"));
    e.f.exec(QStringLiteral("DELETE FROM STOCKINFO"));
    w.btnDel->click();
    EXPECT_TRUE(w.DBGrid->isEmpty());
    // With no warehouse left, modify only reports that there is no warehouse information.
    w.btnMod->click();
    EXPECT_EQ(e.lastText(), QStringLiteral("当前没有仓库信息。"));
}

// ---------------------------------------------------------------- import dialogs

TEST(ImportWindows, GoodsFromAWorkbookAllOrNothing) {
    Env e;
    const int cls = e.addClass(QStringLiteral("ZlSpClass"), QStringLiteral("饮料"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("goods.xlsx"));
    // Three columns and two rows, written as a one-sheet workbook for the import.
    ExportTable t;
    t.cols = {{QStringLiteral("编码"), ExportKind::Text, {}},
              {QStringLiteral("名称"), ExportKind::Text, {}},
              {QStringLiteral("单价"), ExportKind::Number, {}}};
    t.rows = {{QStringLiteral("A1"), QStringLiteral("可乐"), QStringLiteral("2.5")},
              {QStringLiteral("A2"), QStringLiteral("雪碧"), QStringLiteral("3")}};
    ASSERT_TRUE(WriteXlsx(t, QStringLiteral("Sheet1"), file));

    TfrmExcelToSp dlg(e.ctx);
    dlg.askFileName = [&] { return file; };
    // btnExcel takes its file from the askFileName hook, then fills the sheet list, the row count
    // and the column combos.
    dlg.btnExcel->click();
    EXPECT_EQ(dlg.cbbSheet->count(), 1);
    EXPECT_EQ(dlg.lbCount->text(), QStringLiteral("2行"));
    EXPECT_EQ(dlg.cbbSpCode->findText(QStringLiteral("名称")), 2); // the empty entry, then the columns

    // A missing mapping keeps the dialog open and writes nothing.
    dlg.btnYesClick();
    dlg.cbbSpCode->hidePopup();
    // Without a goods code column, the import stops with Incomplete and writes nothing.
    EXPECT_EQ(e.lastText(), QStringLiteral("请选择商品编码对应的EXCEL列。"));
    EXPECT_EQ(dlg.result().outcome, ImportResult::Outcome::Incomplete);

    dlg.cbbSpCode->setCurrentText(QStringLiteral("编码"));
    dlg.cbbSpName->setCurrentText(QStringLiteral("名称"));
    dlg.cbbSpInPrice->setCurrentText(QStringLiteral("单价"));
    // The class is supplied as an item of the class combo, in the ClassPickText form.
    dlg.cbbSpClass->addItem(ClassPickText(cls, QStringLiteral("饮料")));
    dlg.btnYes->click();
    // Both rows are written, and a notice gives the count of 2.
    EXPECT_EQ(dlg.result().outcome, ImportResult::Outcome::Imported);
    EXPECT_EQ(e.msgs().log.last().kind, MessageKind::Notice);
    EXPECT_EQ(e.lastText(), QStringLiteral("本次导入操作已完成。共导入 2 条记录。"));
    // The price keeps its workbook value of 2.5, and 雪碧 gets the initials code XB on import.
    EXPECT_EQ(e.count(QStringLiteral("SELECT SPINPRICE FROM ZLSPINFO WHERE SPCODE='A1'")),
              QStringLiteral("2.5"));
    EXPECT_EQ(e.count(QStringLiteral("SELECT IMCODE FROM ZLSPINFO WHERE SPCODE='A2'")), QStringLiteral("XB"));

    // The same sheet again: the codes exist, nothing is written.
    TfrmExcelToSp again(e.ctx);
    // OpenFile loads the workbook directly, without the file hook.
    ASSERT_TRUE(again.OpenFile(file));
    again.cbbSpCode->setCurrentText(QStringLiteral("编码"));
    again.cbbSpName->setCurrentText(QStringLiteral("名称"));
    again.cbbSpClass->addItem(ClassPickText(cls, QStringLiteral("饮料")));
    again.btnYes->click();
    // The codes already exist, so the whole import is refused. The count stays 2, the dialog is
    // not accepted and the column mappings stay set.
    EXPECT_EQ(again.result().outcome, ImportResult::Outcome::Refused);
    EXPECT_TRUE(e.lastText().startsWith(QStringLiteral("导入商品资料失败：")));
    EXPECT_NE(again.QDialog::result(), QDialog::Accepted) << "a refused import keeps the dialog open";
    EXPECT_EQ(again.cbbSpCode->currentText(), QStringLiteral("编码"));
    EXPECT_EQ(e.count(QStringLiteral("SELECT COUNT(*) FROM ZLSPINFO")), QStringLiteral("2"));

    // Not a workbook.
    const QString junk = dir.filePath(QStringLiteral("junk.xls"));
    QFile j(junk);
    ASSERT_TRUE(j.open(QIODevice::WriteOnly));
    j.write("not a workbook");
    j.close();
    TfrmExceltoEmp emp(e.ctx);
    // A file that is not a workbook makes OpenFile return false and report an error.
    EXPECT_FALSE(emp.OpenFile(junk));
    EXPECT_TRUE(e.lastText().startsWith(QStringLiteral("错误，")));
}
