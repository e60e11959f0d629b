// A stored bill opened in its entry window and saved untouched stores exactly what it held,
// whatever the display formats; the window confirms the stored bill only.

#include "app/UiDriver.h"
#include "bills/BillService.h"
#include "bills/ui/BillEntry.h"
#include "bills/ui/UnitBusBills.h"
#include "data/FbDatabase.h"
#include "data/UnitDm.h"
#include "masterdata/ui/Unit_SelectSp.h"
#include "testutil/BillFixtures.h"
#include "ui/AppContext.h"
#include "ui/DataGrid.h"
#include "ui/WindowRegistry.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::bills;
using test::Line;
using test::MakeBill;

namespace {

Currency num(const char* text) {
    return *Currency::parse(QString::fromLatin1(text));
}

struct Env {
    test::DmFixture f;
    WindowRegistry windows;
    AppContext ctx{f.dm(), f.messages(), nullptr, nullptr, &windows};
    Env() {
        test::AddSampleMasterData(f);
        f.dm().Set.iStockTip = 0;
        f.dm().Set.SaveAndSh = 0;
    }

    // Every column of the bill's lines and the header's figures, as the database holds them.
    QStringList stored(const QString& code) {
        const BillTypeInfo& t = *FindBillType(code);
        QStringList out;
        const auto rows = [&](const QString& sql) {
            db::Transaction tr(f.conn(), db::Transaction::Mode::ReadOnly);
            db::Query q(f.conn(), sql.arg(code));
            const db::ResultTable r = db::FetchAll(q, tr);
            for (const auto& row : r.rows) {
                QStringList cells;
                for (int i = 0; i < r.columns.size(); ++i)
                    cells.append(r.columns[i] + u'=' +
                                 (db::isNull(row[i]) ? QStringLiteral("NULL") : db::toText(row[i])));
                out.append(cells.join(u' '));
            }
        };
        rows(QStringLiteral("SELECT * FROM ") + t.lineTable +
             QStringLiteral(" WHERE BILLCODE='%1' ORDER BY SH"));
        QStringList figures;
        for (const char* c : {"BILLQTY", "BILLMONEY", "YSMONEY", "WLMONEY", "YHMONEY", "GETEDMONEY", "CKNAME",
                              "OUTCK", "INCK"})
            if (HeaderTableColumns(t.family).contains(QLatin1String(c)))
                figures.append(QLatin1String(c));
        rows(QStringLiteral("SELECT ") + figures.join(u',') + QStringLiteral(" FROM ") + t.headerTable +
             QStringLiteral(" WHERE BILLCODE='%1'"));
        return out;
    }
};

BillLine discounted(const char* sp, const char* qty, const char* price, const char* jk) {
    BillLine l = Line(QString::fromLatin1(sp), qty, price);
    l.jk = num(jk);
    return l;
}

} // namespace

TEST(EntryRoundTrip, ABillSavedUntouchedStoresWhatItHeld) {
    Env e;
    e.f.exec(QStringLiteral(
        "INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY, SPPRICE) VALUES ('主仓', 'S1', 2.3456, 1.2345)"));
    const struct Case {
        const char* name;
        BillCode type;
        QList<BillLine> lines;
    } cases[] = {
        {"delivery with discounts",
         BillCode::XS,
         {discounted("S1", "2.5", "3.3333", "0.8"), discounted("S2", "1.25", "10.125", "0.95"),
          discounted("S3", "3", "7", "0.333")}},
        {"receipt", BillCode::JH, {discounted("S1", "0.75", "2.3456", "0.8")}},
        {"sales return", BillCode::XT, {Line(QStringLiteral("S1"), "1.5", "3.3333")}},
        {"stock-out", BillCode::CK, {Line(QStringLiteral("S2"), "2.5", "1.2345")}},
        {"transfer", BillCode::DB, {Line(QStringLiteral("S1"), "0.5", "1.2345")}},
        {"stock-take", BillCode::PD, {test::Counted("S1", "7.6"), test::Counted("S2", "0.4")}},
    };
    const struct { const char *price, *count; } formats[] = {{nullptr, nullptr}, {"0.00", "0."}};
    for (const Case& c : cases) {
        BillDocument doc = MakeBill(c.type, c.lines);
        if (c.type == BillCode::XS) {
            doc.header.wlMoney = num("0.555");
            doc.header.yhMoney = num("1.2345");
            doc.header.getedMoney = num("2.3456");
        }
        const SysSettings defaults = e.f.dm().Set;
        const QString code = BillService(e.f.dm()).saveNew(doc).billCode();
        const QStringList before = e.stored(code);
        for (const auto& fmt : formats) {
            SCOPED_TRACE(std::string(c.name) + (fmt.count ? " under 0. / 0.00" : " under the defaults"));
            e.f.dm().Set = defaults;
            if (fmt.count) {
                e.f.dm().Set.PriceSet = QString::fromLatin1(fmt.price);
                e.f.dm().Set.CountSet = QString::fromLatin1(fmt.count);
            }
            std::unique_ptr<TfrmBaseBillForm> w = CreateBillEntry(e.ctx, nullptr, BillType(c.type).typeCode);
            ASSERT_TRUE(w->PrepareEdit(code));
            w->show();
            // A click on every filled figure cell changes nothing either.
            for (int r = 0; r < c.lines.size(); ++r)
                for (int col = 8; col < w->grid().columnCount(); ++col)
                    w->setCursor(r, col);
            e.f.messages().answers = {false}; // not confirming
            ASSERT_TRUE(w->Save());
            EXPECT_EQ(e.stored(code), before);
            w->close();
        }
        e.f.dm().Set = defaults;
    }
}

TEST(EntryRoundTrip, ConfirmPostsTheStoredBillNotTheScreen) {
    Env e;
    e.f.dm().Set.SaveAndSh = 0;
    TfrmSXCHBill w(e.ctx);
    w.PrepareAdd();
    w.show();
    w.cbbStock->setName(QStringLiteral("主仓"));
    w.edtEmp->setText(QStringLiteral("张三"));
    w.edtCustom->setText(QStringLiteral("K1)供应商甲"));
    w.setCursor(0, 1);
    w.fillGoods({QStringLiteral("S1")});
    e.f.messages().answers = {false}; // not confirming now
    ASSERT_TRUE(w.Save());
    const QString code = w.edtCode->text();

    // The saved bill shows read-only: its warehouse and payment can no longer be changed here.
    EXPECT_FALSE(w.cbbStock->isEnabled());
    EXPECT_TRUE(w.edtGetedMoney->isReadOnly());
    EXPECT_FALSE(w.strGrid->isEnabled());
    // Even a box changed behind the window's back moves nothing but the stored bill.
    w.cbbStock->setName(QStringLiteral("分仓"));
    w.btnSH->click();
    EXPECT_TRUE(BillService(e.f.dm()).load(code).header.confirmed());
    EXPECT_EQ(test::StockOf(e.f, QStringLiteral("主仓"), QStringLiteral("S1")), QStringLiteral("-1@"));
    EXPECT_EQ(test::StockOf(e.f, QStringLiteral("分仓"), QStringLiteral("S1")), QStringLiteral("none"));

    // New opens the next bill for input again.
    w.btnAdd->click();
    EXPECT_TRUE(w.cbbStock->isEnabled());
    EXPECT_FALSE(w.edtGetedMoney->isReadOnly());
    EXPECT_TRUE(w.strGrid->isEnabled());
}

// Tab follows the screen in every family's window: from the title strip into the header, through
// the header row by row, into the grid, and out of the grid without wrapping inside it.
TEST(EntryKeyboard, FirstFocusAndTabFollowTheScreen) {
    Env e;
    for (BillCode type :
         {BillCode::XS, BillCode::JH, BillCode::CK, BillCode::LR, BillCode::DB, BillCode::PD}) {
        SCOPED_TRACE(BillType(type).typeCode.toStdString());
        std::unique_ptr<TfrmBaseBillForm> w = CreateBillEntry(e.ctx, nullptr, BillType(type).typeCode);
        w->PrepareAdd();
        w->resize(1200, 700);
        w->show();
        QWidget* first = w->focusWidget();
        ASSERT_NE(first, nullptr);
        // The first field of the header, below the title strip.
        EXPECT_GT(first->mapTo(w.get(), QPoint(0, 0)).y(), w->edtMyCode->mapTo(w.get(), QPoint(0, 0)).y());
        EXPECT_EQ(w->edtMyCode->nextInFocusChain(), first);
        // Walking the chain reaches the grid once, after every header field and before the tool bar.
        QWidget* at = first;
        QList<QWidget*> seen;
        for (int i = 0; i < 300 && at != w->btnAdd; ++i) {
            seen.append(at);
            at = at->nextInFocusChain();
        }
        ASSERT_EQ(at, w->btnAdd);
        EXPECT_TRUE(seen.contains(w->strGrid));
        EXPECT_TRUE(seen.contains(w->edtEmp));
        EXPECT_GT(seen.indexOf(w->strGrid), seen.indexOf(w->edtEmp));
        EXPECT_FALSE(w->strGrid->tabKeyNavigation()) << "Tab leaves the grid";
        // Tabbed into, the grid stands on the first code cell, where typing searches.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w->strGrid, &in);
        EXPECT_EQ(w->cursor().row, 0);
        EXPECT_EQ(w->cursor().column, 1);
        w->close();
    }
}

// What the clerk typed in the code cell is in the picker's search box, which has the focus:
// Down goes into the found rows and Enter takes the first of them.
TEST(EntryKeyboard, ThePickerSearchesWhatWasTyped) {
    Env e;
    TfrmSXCHBill w(e.ctx);
    w.PrepareAdd();
    w.show();
    w.cbbStock->setName(QStringLiteral("主仓"));
    w.setCursor(0, 1);
    QString searched;
    bool searchHasFocus = false;
    test::onModal<masterdata::TfrmSelectSp>([&](masterdata::TfrmSelectSp* d) {
        searched = d->edtSearch->text();
        searchHasFocus = d->focusWidget() == d->edtSearch;
        test::keyClick(d->focusWidget(), Qt::Key_Down);
        test::keyClick(d->focusWidget(), Qt::Key_Return);
    });
    for (QChar c : QStringLiteral("S2")) {
        QWidget* editor = w.strGrid->viewport()->findChild<QLineEdit*>();
        test::keyClick(editor && editor->isVisible() ? editor : static_cast<QWidget*>(w.strGrid), c.unicode(),
                       QString(c));
    }
    test::keyClick(w.strGrid->viewport()->findChild<QLineEdit*>(), Qt::Key_Return);
    EXPECT_EQ(searched, QStringLiteral("S2"));
    EXPECT_TRUE(searchHasFocus);
    EXPECT_EQ(w.cellText(0, 1), QStringLiteral("S2"));
    EXPECT_EQ(w.cursor().column, 9) << "the quantity is next";
}
