// The bill entry windows driven at the keyboard on the offscreen platform: Enter order, line
// arithmetic on key release, one-click discount, scanner input, refused text in number cells,
// the stock question, deleting a saved line, saving and confirming, and a bill confirmed
// meanwhile by another workstation.

#include "app/UiDriver.h"
#include "bills/BillService.h"
#include "bills/LineServices.h"
#include "bills/ui/BillEntry.h"
#include "bills/ui/UnitBusBills.h"
#include "bills/ui/Unit_SelectDBill.h"
#include "common/IniFile.h"
#include "data/UnitDm.h"
#include "masterdata/ui/Unit_SelectSp.h"
#include "testutil/BillFixtures.h"
#include "ui/AppContext.h"
#include "ui/WindowRegistry.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::bills;
using namespace vx::masterdata;
using bills::TfrmBusBillForm;

namespace {

struct Env {
    test::DmFixture f;
    WindowRegistry windows;
    AppContext ctx{f.dm(), f.messages(), nullptr, nullptr, &windows};
    Env() {
        test::AddSampleMasterData(f);
        f.exec(QStringLiteral("UPDATE ZLSPINFO SET SPSN='690001' WHERE SPCODE='S2'"));
        f.dm().Set.PriceSet = QStringLiteral("0.00");
        f.dm().Set.CountSet = QStringLiteral("0.");
        f.dm().Set.MoneySet = QStringLiteral("0.00");
    }
    test::ScriptedMessages& msgs() { return f.messages(); }
    bool said(const QString& text) const {
        for (const test::RecordedMessage& m : const_cast<Env*>(this)->f.messages().log)
            if (m.text == text)
                return true;
        return false;
    }
    void ready(TfrmBusBillForm& w) {
        w.show();
        QApplication::setActiveWindow(&w);
        w.cbbStock->setName(QStringLiteral("主仓"));
        w.edtEmp->setText(QStringLiteral("张三"));
        w.edtCustom->setText(QStringLiteral("K1)供应商甲"));
    }
};

// The editor of the cell being typed in, if one is open.
QLineEdit* openEditor(TfrmBusBillForm& w) {
    for (QLineEdit* e : w.strGrid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            return e;
    return nullptr;
}

// Types text into the current cell key by key, as a user would: the first key opens the editor.
void type(TfrmBusBillForm& w, const QString& text) {
    for (QChar c : text) {
        QWidget* target = openEditor(w);
        const int key = c.isDigit() ? int(Qt::Key_0) + c.digitValue()
                        : c == u'.' ? int(Qt::Key_Period)
                                    : int(c.unicode());
        test::keyClick(target ? target : static_cast<QWidget*>(w.strGrid), key, QString(c));
    }
}

void enter(TfrmBusBillForm& w) {
    QWidget* e = openEditor(w);
    test::keyClick(e ? e : static_cast<QWidget*>(w.strGrid), Qt::Key_Return);
}

QString cell(TfrmBusBillForm& w, int row, LineField f) {
    return w.cellText(row, GridColumn(w.layout(), f));
}

} // namespace

TEST(EntryWindows, PurchaseReceiptAtTheKeyboard) {
    Env e;
    bills::TfrmCKJHBill w(e.ctx);
    w.PrepareAdd();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("新建采购进货单"));
    e.ready(w);

    // A search key typed in the code column opens the picker; the goods fills the row.
    w.setCursor(0, 1);
    type(w, QStringLiteral("S1"));
    test::onModal<TfrmSelectSp>([](TfrmSelectSp* d) {
        d->btnSelectClick(); // the first row found is current
    });
    enter(w);
    EXPECT_EQ(cell(w, 0, LineField::SpCode), QStringLiteral("S1"));
    EXPECT_EQ(cell(w, 0, LineField::SpName), QStringLiteral("商品1"));
    EXPECT_EQ(w.cursor().column, 9); // quantity next

    // Each key recomputes the row and the totals before Enter.
    type(w, QStringLiteral("4"));
    EXPECT_EQ(cell(w, 0, LineField::Money), QStringLiteral("8.00"));
    EXPECT_EQ(w.edtSumMoney->text(), QStringLiteral("8.00"));
    // Enter order: quantity, price, discount, discounted price, note, next row's code.
    const int order[] = {8, 10, 11, 13};
    const char* typed[] = {"2.5", "0.8", nullptr, nullptr};
    for (int i = 0; i < 4; ++i) {
        enter(w);
        EXPECT_EQ(w.cursor().column, order[i]);
        if (typed[i])
            type(w, QString::fromLatin1(typed[i]));
    }
    EXPECT_EQ(cell(w, 0, LineField::JkPrice), QStringLiteral("2.00"));
    EXPECT_EQ(cell(w, 0, LineField::Money), QStringLiteral("8.00"));
    enter(w);
    EXPECT_EQ(w.cursor().row, 1);
    EXPECT_EQ(w.cursor().column, 1);

    // A typed amount is kept and the prices follow from it.
    w.setCursor(0, 12);
    type(w, QStringLiteral("100"));
    enter(w);
    EXPECT_EQ(cell(w, 0, LineField::JkPrice), QStringLiteral("25.00"));
    EXPECT_EQ(cell(w, 0, LineField::Price), QStringLiteral("31.25"));

    // Text in a number cell: letters never reach it, and a pasted non-number is refused.
    w.setCursor(0, 8);
    type(w, QStringLiteral("x"));
    EXPECT_EQ(cell(w, 0, LineField::Price), QStringLiteral("31.25"));
    type(w, QStringLiteral("1"));
    ASSERT_NE(openEditor(w), nullptr);
    openEditor(w)->setText(QStringLiteral("1.2.3"));
    enter(w);
    EXPECT_TRUE(e.said(QStringLiteral("“1.2.3”不是有效的数值。")));
    EXPECT_EQ(cell(w, 0, LineField::Price), QStringLiteral("31.25"));
    EXPECT_EQ(w.cursor().column, 8); // refused: the cursor stays

    // The scanner types a barcode and Enter: twice the same goods is one line of 2.
    for (int i = 0; i < 2; ++i) {
        w.edtSN->setText(QStringLiteral("690001"));
        test::keyClick(w.edtSN, Qt::Key_Return);
    }
    EXPECT_EQ(cell(w, 1, LineField::SpCode), QStringLiteral("S2"));
    EXPECT_EQ(cell(w, 1, LineField::Qty), QStringLiteral("2"));
    w.edtSN->setText(QStringLiteral("000"));
    test::keyClick(w.edtSN, Qt::Key_Return);
    EXPECT_TRUE(e.said(QStringLiteral("系统找不到该商品条码，请确认商品资料中是否已录入该条码。")));
    EXPECT_EQ(cell(w, 2, LineField::SpCode), QString());

    // One-click discount: every goods line at once.
    w.edtJK->setFocus();
    for (QChar c : QStringLiteral("0.5"))
        test::keyClick(w.edtJK, c == u'.' ? int(Qt::Key_Period) : int(Qt::Key_0) + c.digitValue(),
                       QString(c));
    EXPECT_EQ(cell(w, 0, LineField::Jk), QStringLiteral("0.50"));
    EXPECT_EQ(cell(w, 0, LineField::Money), QStringLiteral("62.52")); // 31.25 x 0.5 shows 15.63; x 4
    EXPECT_EQ(cell(w, 1, LineField::Money), QStringLiteral("2.00"));
    EXPECT_EQ(w.edtSumMoney->text(), QStringLiteral("64.52"));
    test::keyClick(w.edtYhMoney, Qt::Key_A, QStringLiteral("a")); // number keys only
    EXPECT_EQ(w.edtYhMoney->text(), QStringLiteral("0.00"));

    // Save, confirm when asked: posted once, with what the window showed.
    e.msgs().answers = {true};
    ASSERT_TRUE(w.Save());
    EXPECT_TRUE(e.said(QStringLiteral("单据信息已审核入账成功。")));
    EXPECT_FALSE(w.btnSave->isEnabled());
    EXPECT_TRUE(w.btnAdd->isEnabled());
    EXPECT_TRUE(w.changed());
    const QString code = w.edtCode->text();
    EXPECT_EQ(e.f.scalar(QStringLiteral("SELECT ISSH FROM BUSBILL WHERE BILLCODE='%1'").arg(code)),
              QStringLiteral("True"));
    EXPECT_EQ(e.f.scalar(QStringLiteral("SELECT YSMONEY FROM BUSBILL WHERE BILLCODE='%1'").arg(code)),
              QStringLiteral("64.52"));
    EXPECT_EQ(test::StockOf(e.f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("4@15.63"));

    // Closing writes the window's settings under GridDB.
    w.reject();
    IniFile ini(e.f.dm().AppPath + QStringLiteral("GridDB/frmCKJHBill.ini"));
    EXPECT_TRUE(ini.keyExists(QStringLiteral("FormXY"), QStringLiteral("X")));
    EXPECT_EQ(ini.readInteger(QStringLiteral("FormGrid"), QStringLiteral("14"), 0), -1);
}

TEST(EntryWindows, DeliveryShortageDeletedLineAndConfirmedMeanwhile) {
    Env e;
    e.f.dm().Set.iStockTip = 1;
    e.f.exec(
        QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY, SPPRICE) VALUES ('主仓', 'S1', 3, 2)"));
    QString code;
    {
        bills::TfrmSXCHBill w(e.ctx);
        w.PrepareAdd();
        e.ready(w);
        w.setCursor(0, 1);
        w.fillGoods({QStringLiteral("S1"), QStringLiteral("S2")});
        w.setCursor(0, 9);
        type(w, QStringLiteral("5"));
        enter(w);
        // No to the stock question: nothing is saved, the window stays as typed.
        e.msgs().answers = {false};
        EXPECT_FALSE(w.Save());
        EXPECT_TRUE(
            e.said(QStringLiteral("商品【S1】的当前出库数量大于该商品的库存数量，是否继续保存该单据？")));
        EXPECT_EQ(e.f.scalar(QStringLiteral("SELECT COUNT(*) FROM BUSBILL")), QStringLiteral("0"));
        EXPECT_TRUE(w.btnSave->isEnabled());
        // Yes to it, No to confirming: a draft.
        e.msgs().answers = {true, false};
        ASSERT_TRUE(w.Save());
        code = w.edtCode->text();
        EXPECT_EQ(e.f.scalar(QStringLiteral("SELECT COUNT(*) FROM BUSBILL_2 WHERE BILLCODE='%1'").arg(code)),
                  QStringLiteral("2"));
    }
    {
        // Deleting a saved line removes it at once; closing then saves without asking.
        bills::TfrmSXCHBill w(e.ctx);
        ASSERT_TRUE(w.PrepareEdit(code));
        e.ready(w);
        EXPECT_EQ(cell(w, 1, LineField::SpCode), QStringLiteral("S2"));
        w.setCursor(1, 2);
        e.msgs().answers = {true};
        w.mmDel->trigger();
        EXPECT_EQ(e.f.scalar(QStringLiteral("SELECT COUNT(*) FROM BUSBILL_2 WHERE BILLCODE='%1'").arg(code)),
                  QStringLiteral("1"));
        EXPECT_EQ(w.rowCount(), BillGridRows - 1);
        const int asked = int(e.msgs().log.size());
        e.msgs().answers = {true, false}; // the stock question, then not confirming
        w.reject();
        EXPECT_EQ(e.f.scalar(QStringLiteral("SELECT BILLMONEY FROM BUSBILL WHERE BILLCODE='%1'").arg(code)),
                  QStringLiteral("15"));
        EXPECT_FALSE(e.said(
            QStringLiteral("修改状态如更改了单据信息请点【保存】按钮保存信息，点【是】按钮执行保存。")));
        EXPECT_GT(e.msgs().log.size(), asked);
    }
    {
        // Confirmed by another workstation while this window edits it: not saved, not posted twice.
        bills::TfrmSXCHBill w(e.ctx);
        ASSERT_TRUE(w.PrepareEdit(code));
        e.ready(w);
        BillService(e.f.dm()).confirm(code);
        e.msgs().answers = {true};
        EXPECT_FALSE(w.Save());
        EXPECT_TRUE(e.said(QStringLiteral("提示：已审核的单据不能修改，请点击去审后再修改。")));
        EXPECT_TRUE(e.said(QStringLiteral("保存失败")));
        EXPECT_EQ(test::StockOf(e.f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("-2@2"));
    }
    {
        // Saved here, confirmed elsewhere, then the window's Confirm: refused, posted once.
        bills::TfrmSXCHBill w(e.ctx);
        w.PrepareAdd();
        e.ready(w);
        w.fillGoods({QStringLiteral("S2")});
        e.msgs().answers = {false};
        ASSERT_TRUE(w.Save());
        BillService(e.f.dm()).confirm(w.edtCode->text());
        w.btnSH->click();
        EXPECT_TRUE(e.said(QStringLiteral("提示：单据已经处于审核状态，不需执行此操作。")));
        EXPECT_TRUE(e.said(QStringLiteral("审核失败，请关闭窗口重试。")));
        EXPECT_EQ(test::StockOf(e.f, QStringLiteral("主仓"), QStringLiteral("S2")), QStringLiteral("-1@"));
    }
}

TEST(EntryWindows, ReturnFilledFromAReceiptAndSavedByEnterOnTheLastRow) {
    Env e;
    BillDocument jh = test::MakeBill(BillCode::JH, {test::Line(QStringLiteral("S1"), "3", "10")});
    jh.lines[0].jk = *Currency::parse(u"0.8");
    BillService(e.f.dm()).saveNew(jh);

    bills::TfrmCKTHBill w(e.ctx);
    w.PrepareAdd();
    e.ready(w);
    QAction* fromReceipt = w.N4->actions().value(0);
    ASSERT_NE(fromReceipt, nullptr);
    EXPECT_EQ(fromReceipt->text(), QStringLiteral("从采购进货单中选择"));
    test::onModal<bills::TfrmSelectDBill>([](bills::TfrmSelectDBill* d) {
        d->btnAll->click();
        d->btnOKClick();
    });
    fromReceipt->trigger();
    EXPECT_EQ(cell(w, 0, LineField::Price), QStringLiteral("8.00")); // the receipt's discounted price
    EXPECT_EQ(cell(w, 0, LineField::Money), QStringLiteral("24.00"));
    EXPECT_EQ(w.edtSumMoney->text(), QStringLiteral("24.00"));
    EXPECT_TRUE(w.edtCustom->text().startsWith(QStringLiteral("K1)"))); // kept, not taken over

    // Enter in the note cell of the last row saves the bill.
    e.msgs().answers = {false};
    w.setCursor(w.rowCount() - 1, GridColumn(w.layout(), LineField::Note));
    enter(w);
    EXPECT_TRUE(e.said(QStringLiteral("单据信息已成功存入草稿，审核后单据正式生效，是否审核？")));
    EXPECT_EQ(e.f.scalar(
                  QStringLiteral("SELECT SPPRICE FROM BUSBILL_2 WHERE BILLCODE='%1'").arg(w.edtCode->text())),
              QStringLiteral("8"));
}
