// The stock view and the new report windows driven offscreen.

#include "ReportFixture.h"

#include "common/Currency.h"
#include "reports/ui/ReportWindows.h"
#include "reports/ui/UnitQueryReport.h"
#include "reports/ui/UnitViewStock.h"
#include "testutil/BillFixtures.h"
#include "ui/AppContext.h"
#include "ui/ClassTreeView.h"
#include "ui/WindowRegistry.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::reports;

namespace {

QStringList L(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* s : list)
        out << QString::fromUtf8(s);
    return out;
}

class StockWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test::AddReportData(f);
        test::AddStockRows(f);
        f.dm().Set.PriceSet = QStringLiteral("0.00");
    }
    QStringList shown(DataGrid* g, const QString& field) {
        QStringList out;
        g->fetchAll();
        for (int r = 0; r < g->query()->fetchedRows(); ++r)
            out << g->query()->text(r, field);
        std::sort(out.begin(), out.end());
        return out;
    }
    QStringList pairs(DataGrid* g) {
        QStringList out;
        g->fetchAll();
        for (int r = 0; r < g->query()->fetchedRows(); ++r)
            out << g->query()->text(r, QStringLiteral("CKNAME")) + u'/' +
                       g->query()->text(r, QStringLiteral("SPCODE"));
        std::sort(out.begin(), out.end());
        return out;
    }
    test::DmFixture f;
    AppContext ctx{f.dm(), f.messages()};
};

TEST_F(StockWindow, ViewListsFiltersMarksAndCounts) {
    WindowRegistry registry;
    RegisterReportWindows(registry);
    ASSERT_TRUE(registry.find(QStringLiteral("mmViewStock")));
    ASSERT_TRUE(registry.stockWarning);
    std::unique_ptr<QWidget> page(registry.find(QStringLiteral("mmViewStock"))->page(ctx));
    auto* w = qobject_cast<TfrmViewStock*>(page.get());
    ASSERT_TRUE(w);
    w->FormShow();
    EXPECT_EQ(pairs(w->DBGrid), L({"主仓/S1", "主仓/S2", "主仓/S3", "分仓/S1", "分仓/S3"}));

    // A category keeps the warehouse; choosing a warehouse forgets the category.
    w->chooseWarehouse(QStringLiteral("分仓"));
    EXPECT_EQ(pairs(w->DBGrid), L({"分仓/S1", "分仓/S3"}));
    w->tvSpClass->selectClass(2);
    EXPECT_EQ(pairs(w->DBGrid), QStringList());
    w->tvSpClass->selectClass(1);
    EXPECT_EQ(pairs(w->DBGrid), L({"分仓/S1", "分仓/S3"}));
    w->chooseWarehouse(QStringLiteral("主仓"));
    EXPECT_EQ(pairs(w->DBGrid), L({"主仓/S1", "主仓/S2", "主仓/S3"}));

    // Search: part of a name, or exact; an empty text lists the warehouse.
    w->cbbField->setCurrentIndex(1);
    w->edtKey->setText(QStringLiteral("扳"));
    w->btnSearch->click();
    EXPECT_EQ(pairs(w->DBGrid), L({"主仓/S2"}));
    w->cbxLike->setChecked(true);
    w->btnSearch->click();
    EXPECT_EQ(pairs(w->DBGrid), QStringList());
    w->edtKey->clear();
    w->btnSearch->click();
    EXPECT_EQ(pairs(w->DBGrid), L({"主仓/S1", "主仓/S2", "主仓/S3"}));

    // Red below the typed quantity for active goods only; inactive goods grey.
    w->edtQty->setText(QStringLiteral("5"));
    const GridQuery& q = *w->DBGrid->query();
    for (int r = 0; r < q.fetchedRows(); ++r) {
        const QString sp = q.text(r, QStringLiteral("SPCODE"));
        const QColor c = w->DBGrid->rowColor(r);
        if (sp == QStringLiteral("S1"))
            EXPECT_FALSE(c.isValid() && c == QColor(Qt::red)) << "50 is not below 5";
        else if (sp == QStringLiteral("S2"))
            EXPECT_EQ(c, QColor(0x80, 0x80, 0x80)) << "inactive, never red";
        else
            EXPECT_EQ(c, QColor(Qt::red));
    }

    // The summary reminder over every listed row.
    w->RefreshRecord();
    w->summaryReminder();
    EXPECT_TRUE(w->pnlTip->isVisibleTo(w));
    EXPECT_EQ(w->lblNegative->text(), QStringLiteral("0 条"));
    EXPECT_EQ(w->lblAboveHigh->text(), QStringLiteral("1 条"));
    EXPECT_EQ(w->lblBelowLow->text(), QStringLiteral("2 条"));
}

// The warning window keeps the widths the user gave its columns from one opening to the next.
TEST_F(StockWindow, WarningWindowRestoresItsLayout) {
    int column = -1;
    {
        TfrmShowStockWarning w(ctx);
        ASSERT_TRUE(w.openRows());
        column = w.DBGrid->column(QStringLiteral("SPNAME"));
        ASSERT_GE(column, 0);
        w.DBGrid->setColumnWidth(column, 237);
    }
    TfrmShowStockWarning again(ctx);
    ASSERT_TRUE(again.openRows());
    EXPECT_EQ(again.DBGrid->columnWidth(column), 237);
}

// The stock view opens with its first batch; its footer still sums every row of the statement,
// also for a sum chosen afterwards.
TEST_F(StockWindow, ViewFooterSumsEveryRowWhileRowsComeInBatches) {
    TfrmViewStock w(ctx);
    w.DBGrid->query()->setBatchSize(2);
    w.FormShow();
    ASSERT_EQ(w.DBGrid->query()->fetchedRows(), 2);
    const auto footer = [&](const char* field) {
        return Currency::parse(w.DBGrid->footerText(w.DBGrid->column(QString::fromLatin1(field))));
    };
    EXPECT_EQ(footer("SPQTY"),
              Currency::parse(f.scalar(QStringLiteral(
                  "SELECT SUM(b.SPQTY) FROM STOCKINFO b, ZLSPINFO a WHERE a.SPCODE=b.SPCODE"))));
    w.DBGrid->setFooterSum(w.DBGrid->column(QStringLiteral("SPPRICE")), true);
    EXPECT_EQ(footer("SPPRICE"),
              Currency::parse(f.scalar(QStringLiteral(
                  "SELECT SUM(b.SPPRICE) FROM STOCKINFO b, ZLSPINFO a WHERE a.SPCODE=b.SPCODE"))));
    EXPECT_EQ(w.DBGrid->query()->fetchedRows(), 2);
    w.chooseWarehouse(QStringLiteral("分仓"));
    EXPECT_EQ(footer("SPQTY"), Currency::parse(f.scalar(
                                   QStringLiteral("SELECT SUM(SPQTY) FROM STOCKINFO WHERE CKNAME='分仓'"))));

    // The summary reminder counts every listed row, not the batch read so far.
    w.chooseWarehouse(QStringLiteral("主仓"));
    w.summaryReminder();
    EXPECT_EQ(w.DBGrid->query()->fetchedRows(), 2);
    EXPECT_EQ(w.lblAboveHigh->text(), QStringLiteral("1 条")); // S3, the third row
    EXPECT_EQ(w.lblBelowLow->text(), QStringLiteral("1 条"));
}

TEST_F(StockWindow, CorrectionsAskAndReport) {
    TfrmViewStock w(ctx);
    w.FormShow();
    ASSERT_TRUE(w.DBGrid->query()->locate(QStringLiteral("SPCODE"), QStringLiteral("S3")) >= 0 ||
                w.DBGrid->query()->fetchedRows() > 0);
    w.DBGrid->setCurrentRow(w.DBGrid->query()->locate(QStringLiteral("SPCODE"), QStringLiteral("S3")));
    const QString ck = w.DBGrid->text(QStringLiteral("CKNAME"));

    f.messages().inputs = {QStringLiteral("abc")};
    w.setCostByHand();
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("请输入合法数字。"));
    f.messages().inputs = {QStringLiteral("12.3456")};
    w.setCostByHand();
    EXPECT_EQ(f.messages().last()->text,
              QStringLiteral("商品编码： S3 的平均成本价修改成功，点刷新按钮获取最新数据。"));
    EXPECT_TRUE(test::StockOf(f, ck, QStringLiteral("S3")).endsWith(QStringLiteral("@12.35")));

    // Goods on a bill, even one of another warehouse's side, are kept.
    w.deleteStockRow();
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("已有单据在引用了此件商品，不能删除。"));

    w.recomputeQuantities();
    EXPECT_EQ(f.messages().last()->text,
              QStringLiteral("计算完成，请点击本窗口的刷新按钮查看最新库存状态。"));
    // 胶带 in 主仓: +5 other stock-in, -2 -1 requisitions, +1 return (the draft delivery not counted).
    EXPECT_EQ(test::StockOf(f, QStringLiteral("主仓"), QStringLiteral("S3")), QStringLiteral("3@12.35"));
}

TEST_F(StockWindow, SummaryAndMovementWindows) {
    const auto march = [](TfrmQueryReport& w) {
        w.dDate1->setDate(QDate(2026, 3, 1));
        w.dDate2->setDate(QDate(2026, 3, 31));
        w.FormShow();
        w.RefreshRecord();
    };
    TfrmInOutSum sum(ctx);
    march(sum);
    EXPECT_EQ(sum.windowTitle(), QStringLiteral("进出存汇总"));
    EXPECT_FALSE(sum.btnPrint->isVisibleTo(&sum));
    EXPECT_FALSE(sum.RadioButton1);
    EXPECT_EQ(shown(sum.DBGrid, QStringLiteral("CKNAME")).size(), 5);

    TfrmInOutDetail detail(ctx);
    march(detail);
    EXPECT_EQ(detail.windowTitle(), QStringLiteral("库存出入明细报表"));
    EXPECT_FALSE(detail.btnPrint->isEnabled());
    detail.RadioButton2->click();
    EXPECT_EQ(shown(detail.DBGrid, QStringLiteral("BILLCODE")), QStringList{QStringLiteral("XS003")});
    EXPECT_EQ(detail.DBGrid->rowColor(0), QColor(Qt::red));

    TfrmInOutDetailByDept dept(ctx);
    march(dept);
    EXPECT_EQ(shown(dept.DBGrid, QStringLiteral("CLASSNAME")).size(), 3);
    TfrmInOutDetailByUnit unit(ctx);
    march(unit);
    EXPECT_FALSE(shown(unit.DBGrid, QStringLiteral("BILLCODE")).contains(QStringLiteral("LR001")));
}

} // namespace
