// The entry and list windows of requisitions, production, other stock-in and stock-out,
// transfers and stock-taking: a bill of each family entered, confirmed and cancelled through its
// windows, the header refusals, filling from another bill, and counts read from a counting
// device's file.

#include "app/UiDriver.h"
#include "bills/BillService.h"
#include "bills/ui/BillEntry.h"
#include "bills/ui/StockBillLists.h"
#include "bills/ui/UnitStockBills.h"
#include "bills/ui/Unit_ExportInPD.h"
#include "bills/ui/Unit_SelectDBill.h"
#include "data/UnitDm.h"
#include "testutil/BillFixtures.h"
#include "ui/AppContext.h"
#include "ui/Unit_ClassSelect.h"
#include "ui/WindowRegistry.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace vx;
using namespace vx::bills;

namespace {

// f is declared before ctx, so it is built first; ctx calls f.dm() and f.messages() while it is
// being built. Each test makes its own Env, so every case starts from the same data: three sample
// goods and 10 of S1 at price 2 in 主仓.
struct Env {
    test::DmFixture f;
    WindowRegistry windows;
    AppContext ctx{f.dm(), f.messages(), nullptr, nullptr, &windows};
    Env() {
        test::AddSampleMasterData(f, 3);
        // Gives each goods a barcode of '69000' followed by its code minus the first letter. S1
        // becomes 690001, S2 690002 and S3 690003, which are the codes the counting-device files
        // below use.
        f.exec(QStringLiteral("UPDATE ZLSPINFO SET SPSN='69000' || SUBSTRING(SPCODE FROM 2)"));
        // The only stock row: 10 of S1 at 2 in 主仓. Every expected stock text in these tests starts
        // from it, and 分仓 has no row.
        f.exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES "
                              "('主仓', 'S1', '商品1', 10, 2)"));
        // Display formats the expected texts depend on: prices and money with two decimals (2.00,
        // 15.00), quantities as whole numbers (10, -1).
        f.dm().Set.PriceSet = QStringLiteral("0.00");
        f.dm().Set.CountSet = QStringLiteral("0.");
        f.dm().Set.MoneySet = QStringLiteral("0.00");
    }
    // True when any message recorded so far has exactly this text. Env never clears the log, so a
    // text said in an earlier step still counts.
    bool said(const QString& text) {
        for (const test::RecordedMessage& m : f.messages().log)
            if (m.text == text)
                return true;
        return false;
    }
    // Stock of one goods in one warehouse, as the fixture's helper writes it. Warehouse names are
    // Chinese, hence UTF-8; goods codes are ASCII.
    QString stock(const char* ck, const char* sp = "S1") {
        return test::StockOf(f, QString::fromUtf8(ck), QString::fromLatin1(sp));
    }
    // One value from a query, as text; used here for row counts.
    QString count(const QString& sql) { return f.scalar(sql); }
};

// Finds the column through the window's layout, so a test names a line field rather than a
// position that differs between bill families.
QString cell(TfrmBaseBillForm& w, int row, LineField field) {
    return w.cellText(row, bills::GridColumn(w.layout(), field));
}

// Types into a grid cell as the cell editor hands it over.
void typeCell(TfrmBaseBillForm& w, int row, LineField field, const QString& text) {
    const int column = bills::GridColumn(w.layout(), field);
    w.setCursor(row, column);
    w.cellTyped(row, column, text);
    // A fatal assertion here returns only from typeCell. The calling test carries on, with the
    // failure recorded.
    ASSERT_TRUE(w.cellCommitted(row, column, text));
}

// Opens the list window of the family. Any code not named here, including stock-taking, gets the
// stock-taking list.
std::unique_ptr<TfrmBusBillList> listOf(AppContext& ctx, BillCode type) {
    switch (type) {
    case BillCode::LR:
        return std::make_unique<TfrmLRCH>(ctx);
    case BillCode::LT:
        return std::make_unique<TfrmLRTH>(ctx);
    case BillCode::SC:
        return std::make_unique<TfrmSCRK>(ctx);
    case BillCode::RK:
        return std::make_unique<TfrmSPRK>(ctx);
    case BillCode::CK:
        return std::make_unique<TfrmSPCK>(ctx);
    case BillCode::DB:
        return std::make_unique<TfrmCKDB>(ctx);
    default:
        return std::make_unique<TfrmKCPD>(ctx);
    }
}

} // namespace

// Each family through its windows: entered and saved in the entry window, confirmed there when
// asked, cancelled from its list window; stock follows both ways.
TEST(StockBillWindows, EachFamilyPostsAndCancelsThroughItsWindows) {
    // One row per family. The header filler sets what only that family's window asks for. The two
    // stock texts read as quantity@price for 主仓 then 分仓, or none where no stock row exists.
    const struct Case {
        BillCode type;
        std::function<void(TfrmBaseBillForm&)> header;
        const char* qty; // the quantity typed (stock-taking: the count)
        const char* price;
        const char* confirmed; // 主仓, then 分仓
        const char* cancelled;
    } cases[] = {
        {BillCode::LR,
         [](TfrmBaseBillForm& b) {
             // A requisition of 3 from 10 at 2 gives 7@2 once confirmed. No price is typed, so the
             // stock price stays 2.
             auto& w = dynamic_cast<TfrmLRBillForm&>(b);
             w.edtDept->setText(QStringLiteral("1)生产部"));
             w.edtLRMan->setText(QStringLiteral("张三"));
         },
         "3", nullptr, "7@2 none", "10@2 none"},
        {BillCode::LT,
         [](TfrmBaseBillForm& b) {
             // A return adds to stock: 10 + 3 = 13, still at 2.
             auto& w = dynamic_cast<TfrmLRBillForm&>(b);
             w.edtDept->setText(QStringLiteral("1)生产部"));
             w.edtLRMan->setText(QStringLiteral("张三"));
         },
         "3", nullptr, "13@2 none", "10@2 none"},
        {BillCode::SC,
         [](TfrmBaseBillForm& b) {
             // Production of 10 at 4 joins 10 at 2, giving 20 at the average (10×2 + 10×4) / 20 =
             // 3. The other stock-in below reaches the same numbers.
             auto& w = dynamic_cast<TfrmLRBillForm&>(b);
             w.edtDept->setText(QStringLiteral("1)生产部"));
             w.edtLRMan->setText(QStringLiteral("张三"));
         },
         "10", "4", "20@3 none", "10@2 none"},
        {BillCode::RK,
         [](TfrmBaseBillForm& b) {
             dynamic_cast<TfrmRKBillForm&>(b).edtInOutType->setText(QStringLiteral("赠品入库"));
         },
         "10", "4", "20@3 none", "10@2 none"},
        {BillCode::CK,
         [](TfrmBaseBillForm& b) {
             // Other stock-out of 3: 10 − 3 = 7 at 2.
             dynamic_cast<TfrmRKBillForm&>(b).edtInOutType->setText(QStringLiteral("报损出库"));
         },
         "3", nullptr, "7@2 none", "10@2 none"},
        {BillCode::DB,
         [](TfrmBaseBillForm& b) {
             auto& w = dynamic_cast<TfrmCKDBBill&>(b);
             w.cbbOutStock->setName(QStringLiteral("主仓"));
             w.cbbInStock->setName(QStringLiteral("分仓"));
         },
         "4", "2.5", "6@2 4@2.5", "10@2 0@2.5"},
        {BillCode::PD, [](TfrmBaseBillForm&) {}, "12", nullptr, "12@2 none", "10@2 none"},
    };
    // Each family gets a fresh Env, so every case starts again from 10@2 in 主仓.
    for (const Case& c : cases) {
        SCOPED_TRACE(BillType(c.type).typeCode.toStdString());
        Env e;
        // The entry window comes from the family's type code; a null result means no window was
        // made for it.
        std::unique_ptr<TfrmBaseBillForm> w = CreateBillEntry(e.ctx, nullptr, BillType(c.type).typeCode);
        ASSERT_NE(w, nullptr);
        w->PrepareAdd();
        w->show();
        w->edtEmp->setText(QStringLiteral("张三"));
        // Every family here uses a stock form. A window that is not one would make this reference
        // cast throw std::bad_cast.
        dynamic_cast<TfrmStockBillForm&>(*w).cbbStock->setName(QStringLiteral("主仓"));
        c.header(*w);
        // Puts the cursor on the first line before filling, so S1 lands in row 0.
        w->setCursor(0, 1);
        w->fillGoods({QStringLiteral("S1")});
        // Stock-taking takes a count instead of a quantity. The window shows the book stock, moves
        // the cursor to the count and works out the difference itself: 12 counted − 10 held = 2.
        if (c.type == BillCode::PD) {
            EXPECT_EQ(cell(*w, 0, LineField::SysQty), QStringLiteral("10"));
            EXPECT_EQ(w->cursor().column, bills::GridColumn(w->layout(), LineField::PdQty));
            typeCell(*w, 0, LineField::PdQty, QString::fromLatin1(c.qty));
            EXPECT_EQ(cell(*w, 0, LineField::Qty), QStringLiteral("2"));
        } else {
            typeCell(*w, 0, LineField::Qty, QString::fromLatin1(c.qty));
            if (c.price)
                typeCell(*w, 0, LineField::Price, QString::fromLatin1(c.price));
        }
        // Saved, and confirmed when asked.
        e.f.messages().answers = {true};
        ASSERT_TRUE(w->Save());
        EXPECT_TRUE(e.said(QStringLiteral("单据信息已审核入账成功。")));
        const QString code = w->edtCode->text();
        // Each family's bill code starts with its own prefix.
        EXPECT_TRUE(code.startsWith(BillType(c.type).prefix));
        EXPECT_EQ(e.stock("主仓") + u' ' + e.stock("分仓"), QString::fromLatin1(c.confirmed));
        // Closes the entry window before the list opens on the same data.
        w->reject();

        // The list shows it confirmed; cancelling there takes the stock back.
        std::unique_ptr<TfrmBusBillList> list = listOf(e.ctx, c.type);
        list->resize(1200, 700);
        list->show();
        // The list's current row must be the bill just saved; the value is trimmed before
        // comparing.
        ASSERT_EQ(db::toText(list->DBGridMain->value(QStringLiteral("BILLCODE"))).trimmed(), code);
        // Confirming a bill that is already confirmed only produces the already-confirmed message.
        list->ConfirRecord();
        EXPECT_TRUE(e.said(QStringLiteral("单据已经处于审核状态，不需执行此操作。")));
        // Cancelling must reverse the posting exactly, back to the case's cancelled texts.
        list->CancelRecord();
        EXPECT_TRUE(e.said(QStringLiteral("去审成功。")));
        EXPECT_EQ(e.stock("主仓") + u' ' + e.stock("分仓"), QString::fromLatin1(c.cancelled));
        // Confirming again from the list must land on the same stock as the first confirmation.
        list->ConfirRecord();
        EXPECT_EQ(e.stock("主仓") + u' ' + e.stock("分仓"), QString::fromLatin1(c.confirmed));

        // Viewing it again shows the header and the lines as entered.
        std::unique_ptr<TfrmBaseBillForm> v = CreateBillEntry(e.ctx, nullptr, BillType(c.type).typeCode);
        // A second entry window opened on the stored code reads back what was saved.
        ASSERT_TRUE(v->PrepareView(code));
        EXPECT_EQ(cell(*v, 0, LineField::SpCode), QStringLiteral("S1"));
        // For stock-taking the entered figure is the count, so that column is compared instead of
        // the difference.
        EXPECT_EQ(cell(*v, 0, c.type == BillCode::PD ? LineField::PdQty : LineField::Qty),
                  QString::fromLatin1(c.qty));
        if (auto* lr = dynamic_cast<TfrmLRBillForm*>(v.get())) {
            EXPECT_EQ(lr->edtDept->text(), QStringLiteral("1)生产部"));
        }
        if (auto* db = dynamic_cast<TfrmCKDBBill*>(v.get())) {
            EXPECT_EQ(db->cbbInStock->name(), QStringLiteral("分仓"));
        }
    }
}

// What the header boxes refuse: nothing is saved and the goods look-ups stay closed.
TEST(StockBillWindows, HeaderRefusals) {
    // One Env serves both windows. Neither window saves, so the second starts from the same data.
    Env e;
    {
        TfrmCKDBBill w(e.ctx);
        w.PrepareAdd();
        w.show();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("新建调货单"));
        EXPECT_TRUE(w.cbbOutStock->name().isEmpty()) << "no default warehouse on a transfer";
        w.edtEmp->setText(QStringLiteral("张三"));
        w.cbbOutStock->setName(QStringLiteral("主仓"));
        // Asking for goods with no in-warehouse chosen is refused with a message.
        w.pickGoods();
        EXPECT_TRUE(e.said(QStringLiteral("请选择调入仓库。")));
        w.cbbInStock->setName(QStringLiteral("主仓"));
        // The same warehouse on both sides is accepted while lines are filled; the check comes at
        // save.
        w.fillGoods({QStringLiteral("S1")});
        EXPECT_EQ(cell(w, 0, LineField::Price), QStringLiteral("2.00")) << "the goods' purchase price";
        EXPECT_FALSE(w.Save());
        EXPECT_TRUE(e.said(QStringLiteral("调出与调入仓库不能相同")));
        w.cbbInStock->hidePopup();
        w.cbbOutStock->hidePopup();
        // The refused save left no transfer header behind.
        EXPECT_EQ(e.count(QStringLiteral("SELECT COUNT(*) FROM DBBILL")), QStringLiteral("0"));
        w.FOpt = otView; // closes without the unsaved-lines question
        w.reject();
    }
    {
        // The requisition window labels its department box as the receiving department.
        TfrmLRCHBill w(e.ctx);
        w.PrepareAdd();
        w.show();
        EXPECT_EQ(w.Label1->text(), QStringLiteral("领用部门"));
        w.edtEmp->setText(QStringLiteral("张三"));
        w.cbbStock->setName(QStringLiteral("主仓"));
        w.edtLRMan->setText(QStringLiteral("张三"));
        w.fillGoods({QStringLiteral("S1")});
        // The department selector opens and is closed without a pick.
        test::onModal<TfrmClassSelect>([](TfrmClassSelect* d) { d->reject(); });
        EXPECT_FALSE(w.Save());
        EXPECT_TRUE(e.said(QStringLiteral("请选择领用部门。")));
        // No requisition header was stored.
        EXPECT_EQ(e.count(QStringLiteral("SELECT COUNT(*) FROM LRBILL")), QStringLiteral("0"));
        w.FOpt = otView;
        w.reject();
    }
}

// "从领料出库单中选择" copies a requisition's lines into a return; "从其它入库单中选择" a stock-in's into
// a stock-out, with the source's prices.
TEST(StockBillWindows, ReturnAndStockOutFilledFromTheirSources) {
    Env e;
    BillService svc(e.f.dm());
    // Source bills written through the service: 3 of S1 at 5 as a requisition, and 4 of S2 at 7.5
    // as other stock-in.
    svc.saveNew(test::MakeBill(BillCode::LR, {test::Line(QStringLiteral("S1"), "3", "5")}));
    svc.saveNew(test::MakeBill(BillCode::RK, {test::Line(QStringLiteral("S2"), "4", "7.5")}));
    // Each target family, the text of its fill command, and the goods and money the filled line
    // must show.
    const struct {
        BillCode target;
        const char* command;
        const char* code;
        const char* money;
    } cases[] = {{BillCode::LT, "从领料出库单中选择", "S1", "15.00"},
                 {BillCode::CK, "从其它入库单中选择", "S2", "30.00"}};
    for (const auto& c : cases) {
        std::unique_ptr<TfrmBaseBillForm> w = CreateBillEntry(e.ctx, nullptr, BillType(c.target).typeCode);
        w->PrepareAdd();
        w->show();
        // The fill command is the first action of the N4 menu. value(0) yields null on an empty
        // menu, which the next check catches.
        QAction* fill = w->N4->actions().value(0);
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->text(), QString::fromUtf8(c.command));
        // Set before triggering, since the picker runs modally inside trigger(). It selects every
        // listed bill and accepts.
        test::onModal<TfrmSelectDBill>([](TfrmSelectDBill* d) {
            d->btnAll->click();
            d->btnOKClick();
        });
        fill->trigger();
        EXPECT_EQ(cell(*w, 0, LineField::SpCode), QString::fromLatin1(c.code));
        // Money is the source's price times its quantity: 3 × 5 = 15.00 and 4 × 7.5 = 30.00.
        EXPECT_EQ(cell(*w, 0, LineField::Money), QString::fromLatin1(c.money));
        // The header total follows the filled line.
        EXPECT_EQ(dynamic_cast<TfrmStockBillForm&>(*w).edtSumMoney->text(), QString::fromLatin1(c.money));
        w->FOpt = otView;
        w->reject();
    }
}

// A stock-take counted with a counting device: the file's barcodes fill the rows of goods held in
// the warehouse, the difference follows, and confirming adds it to the stock as it then stands.
TEST(StockBillWindows, StockTakeFromACountingDeviceFile) {
    Env e;
    // A second stock row, 4 of S2 at 3. S3 still has no row in 主仓.
    e.f.exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES ('主仓', "
                            "'S2', '商品2', 4, 3)"));
    QTemporaryDir dir;
    // Writes a device file into the temporary folder and returns its path.
    const auto write = [&dir](const char* name, const QByteArray& text) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    };
    // CRLF line ends and a quoted quantity are both read: S1 counted 9, S3 counted 1, S2 counted
    // 6.
    const QString good = write("good.txt", "690001,9\r\n690003,1\r\n690002,\"6\"\r\n");
    // The second line's quantity is not a number, so the third line is never reached.
    const QString bad = write("bad.txt", "690001,1\n690002,x\n690003,2\n");

    TfrmKCPDBill w(e.ctx);
    w.PrepareAdd();
    w.show();
    w.edtEmp->setText(QStringLiteral("张三"));
    w.cbbStock->setName(QStringLiteral("主仓"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("新建盘点单"));
    EXPECT_EQ(w.N5->text(), QStringLiteral("从盘点机中导入"));

    // The device dialog runs modally inside the trigger below. Its steps are therefore registered
    // first, and the texts it says are checked only after the trigger returns.
    test::onModal<TfrmExportInPD>([&](TfrmExportInPD* d) {
        // No separator chosen: nothing is read.
        d->btnImportClick();
        EXPECT_EQ(d->edtQty->text(), QStringLiteral("0"));
        d->ComboBox1->hidePopup();
        d->ComboBox1->setCurrentIndex(0);
        // A quantity that is no number stops the reading; the rows before it stay, uncounted.
        d->readFile(bad);
        EXPECT_EQ(d->rows().value(0).barcode, QStringLiteral("690001"));
        EXPECT_EQ(d->rows().value(1).barcode, QString());
        EXPECT_EQ(d->edtQty->text(), QStringLiteral("0"));
        // Yes is queued for the question the following steps ask.
        e.f.messages().answers = {true};
        d->btnClearClick();
        // The good file gives three lines, so edtQty shows 3.
        d->readFile(good);
        EXPECT_EQ(d->edtQty->text(), QStringLiteral("3"));
        d->btnAcceptClick();
    });
    w.N5->trigger();
    EXPECT_TRUE(e.said(QStringLiteral("请选择条码与数量之间的分隔符")));
    EXPECT_TRUE(e.said(QStringLiteral("提示：导入盘点机数据将会覆盖当前表格数据。")));

    // S3 has no stock row in the warehouse: its row stays empty.
    EXPECT_EQ(cell(w, 0, LineField::SpCode), QStringLiteral("S1"));
    EXPECT_EQ(cell(w, 0, LineField::SysQty), QStringLiteral("10"));
    EXPECT_EQ(cell(w, 0, LineField::PdQty), QStringLiteral("9"));
    // S1: counted 9 − held 10 = −1.
    EXPECT_EQ(cell(w, 0, LineField::Qty), QStringLiteral("-1"));
    EXPECT_EQ(cell(w, 1, LineField::SpCode), QString());
    EXPECT_EQ(cell(w, 2, LineField::SpCode), QStringLiteral("S2"));
    // S2: counted 6 − held 4 = 2.
    EXPECT_EQ(cell(w, 2, LineField::Qty), QStringLiteral("2"));

    // Meanwhile another workstation issues 3 of S1: the count adds its difference to that, so the
    // issue is not lost.
    {
        // A second data module on the same database plays the other workstation. It gets its own
        // message sink, so nothing it says reaches this Env's log.
        SilentMessages quiet;
        Tdm other(e.f.dm().AppPath, quiet);
        other.DBType = e.f.dm().DBType;
        other.ServerDir = e.f.dm().ServerDir;
        other.CurDBName = e.f.dm().CurDBName;
        other.DataModuleCreate();
        BillService svc(other);
        // Confirmed through its own connection, S1 drops from 10 to 7 before this window saves.
        svc.confirm(svc.saveNew(test::MakeBill(BillCode::LR, {test::Line(QStringLiteral("S1"), "3", "2")}))
                        .billCode());
    }
    e.f.messages().answers = {true};
    ASSERT_TRUE(w.Save());
    // 7 left after the issue, plus the difference of −1, gives 6, not the 9 that was counted. The
    // price stays 2.
    EXPECT_EQ(e.stock("主仓", "S1"), QStringLiteral("6@2"));
    // S2: 4 + 2 = 6, still at 3.
    EXPECT_EQ(e.stock("主仓", "S2"), QStringLiteral("6@3"));
    // Only the S1 and S2 rows are stored as lines; the empty S3 row is not.
    EXPECT_EQ(e.count(QStringLiteral("SELECT COUNT(*) FROM PDBILL_2")), QStringLiteral("2"));
    w.reject();
}
