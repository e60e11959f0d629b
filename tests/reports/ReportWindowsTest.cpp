// The report framework driven offscreen: the tool bar and its warnings, the left panel's
// filter pairs, state and grouping, red drafts, and a report window without a left panel.

#include "ReportFixture.h"

#include "reports/ui/ReportWindows.h"
#include "reports/ui/UnitQueryReport.h"
#include "ui/AppContext.h"
#include "ui/WindowRegistry.h"

#include "common/Currency.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace vx;
using namespace vx::reports;

namespace {

// Each test gets a fresh fixture and context, so windows that change settings or the message log
// cannot affect the next test. `f` is declared before `ctx` on purpose, because `ctx` is built
// from `f.dm()` and `f.messages()` in declaration order.
class ReportWindow : public ::testing::Test {
protected:
    // The data is loaded per test here, unlike the shared fixture of the query tests.
    void SetUp() override { test::AddReportData(f); }
    // A window on March 2026 with its first report shown.
    template <class W> std::unique_ptr<W> open() {
        // The dates are set before FormShow, so the grid opens on March 2026. RefreshRecord then
        // computes the report for those dates.
        auto w = std::make_unique<W>(ctx);
        w->dDate1->setDate(QDate(2026, 3, 1));
        w->dDate2->setDate(QDate(2026, 3, 31));
        w->FormShow();
        w->RefreshRecord();
        return w;
    }
    // fetchAll comes first because the grid fetches rows in batches, and reading only
    // fetchedRows() beforehand could miss rows. The result is sorted so checks do not depend on
    // the database's order.
    QStringList column(DataGrid* g, const QString& field) {
        QStringList out;
        g->fetchAll();
        for (int r = 0; r < g->query()->fetchedRows(); ++r)
            out << g->query()->text(r, field);
        std::sort(out.begin(), out.end());
        return out;
    }
    test::DmFixture f;
    AppContext ctx{f.dm(), f.messages()};
};

// TfrmBaseQueryManager: the tool bar acts only on a report with rows, and warns otherwise.
TEST_F(ReportWindow, ToolbarWarnsOnAnEmptyReport) {
    // May 2026 has no bills, which gives a grid that is open but empty. View and Excel must then
    // warn instead of acting.
    auto w = open<TfrmSXCHDetail>();
    EXPECT_TRUE(w->btnView->isVisibleTo(w.get()));
    EXPECT_FALSE(w->btnPrint->isVisibleTo(w.get()));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("销售送货明细表"));
    w->dDate1->setDate(QDate(2026, 5, 1));
    w->dDate2->setDate(QDate(2026, 5, 31));
    w->btnRefresh->click();
    ASSERT_TRUE(w->DBGrid->isOpen());
    EXPECT_TRUE(w->DBGrid->isEmpty());
    // Each button is paired with the warning text it must show.
    const struct {
        QToolButton* button;
        const char16_t* text;
    } actions[] = {{w->btnView, u"没有数据可查看。"}, {w->btnExcel, u"没有数据可导出。"}};
    for (const auto& a : actions) {
        // Clearing the log makes last() the message of this click alone.
        f.messages().log.clear();
        a.button->click();
        ASSERT_TRUE(f.messages().last());
        EXPECT_EQ(f.messages().last()->text, QString::fromUtf16(a.text));
        EXPECT_EQ(f.messages().last()->caption, QStringLiteral("系统警告"));
    }

    // Default widths: every visible column 120 wide.
    w->mmDefault->trigger();
    // Hidden columns are skipped; only the visible ones must be reset to 120.
    for (int c = 0; c < w->DBGrid->columnCount(); ++c) {
        if (w->DBGrid->isColumnVisible(c)) {
            EXPECT_EQ(w->DBGrid->columnWidth(c), 120);
        }
    }
}

// A detail report opens with its first batch while its footer sums every row of the period
// (the statement joins "a.*, b.*", so its field names repeat).
TEST_F(ReportWindow, DetailFooterSumsEveryRowWhileRowsComeInBatches) {
    // The sales detail carries its own SUM over confirmed XS bills of the period. The query table
    // gives 30.00 + 70.00 + 60.00 = 160.00 for it. The second report has no such statement
    // (nullptr), so only its footer and its rows are compared.
    const struct {
        std::function<TfrmQueryReport*(AppContext&)> make;
        const char* field;
        const char* expected;
    } cases[] = {
        {[](AppContext& c) { return new TfrmSXCHDetail(c); }, "SPMONEY",
         "SELECT SUM(b.SPMONEY) FROM BUSBILL a, BUSBILL_2 b, ZLSPINFO c WHERE a.BILLCODE=b.BILLCODE "
         "AND b.SPCODE=c.SPCODE AND a.BILLTYPE='XS' "
         "AND a.ISSH=TRUE AND a.DDATE BETWEEN '2026-03-01' AND '2026-03-31'"},
        {[](AppContext& c) { return new TfrmInOutDetailByUnit(c); }, "SPQTY", nullptr},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TfrmQueryReport> w(c.make(ctx));
        // A batch size of 1, set before the window is shown, makes the first fetch hold one row.
        // If the footer only summed fetched rows, this is where it would show.
        w->DBGrid->query()->setBatchSize(1);
        w->dDate1->setDate(QDate(2026, 3, 1));
        w->dDate2->setDate(QDate(2026, 3, 31));
        w->FormShow();
        w->RefreshRecord();
        ASSERT_EQ(w->DBGrid->query()->fetchedRows(), 1) << c.field;
        const int col = w->DBGrid->column(QString::fromLatin1(c.field));
        // The footer is read while only one row is fetched; that value is compared with the full
        // sum later.
        const QString atFirst = w->DBGrid->footerText(col);
        w->DBGrid->fetchAll();
        // More than one row must exist, or a footer equal to the single row would prove nothing.
        ASSERT_GT(w->DBGrid->query()->fetchedRows(), 1);
        Currency sum;
        for (int r = 0; r < w->DBGrid->query()->fetchedRows(); ++r)
            sum += Currency::parse(w->DBGrid->query()->text(r, QString::fromLatin1(c.field))).value();
        EXPECT_EQ(Currency::parse(atFirst), sum) << c.field;
        // The independent SQL total applies only to the case that supplies one.
        if (c.expected) {
            EXPECT_EQ(sum, Currency::parse(f.scalar(QString::fromLatin1(c.expected))));
        }
    }
}

// TfrmBaseQueryLeftManager: filter pairs, the state radios, red drafts and errors.
TEST_F(ReportWindow, LeftPanelFiltersStatesAndRedDrafts) {
    auto w = open<TfrmSXCHDetail>();
    EXPECT_EQ(column(w->DBGrid, QStringLiteral("BILLCODE")),
              (QStringList{QStringLiteral("XS001"), QStringLiteral("XS001"), QStringLiteral("XS002")}));

    // The filter widgets are found by object name, because the test reaches the left panel's
    // controls only that way.
    auto* check = w->findChild<QCheckBox*>(QStringLiteral("btnUnit"));
    auto* combo = w->findChild<FilterComboBox*>(QStringLiteral("cbbUnit"));
    ASSERT_TRUE(check && combo);
    EXPECT_FALSE(combo->isEnabled());
    combo->setEditText(QStringLiteral("O'Brien商行"));
    // The customer text is typed while the box is unticked, and the count stays at three rows.
    w->btnCount->click(); // an unticked filter adds nothing
    EXPECT_EQ(column(w->DBGrid, QStringLiteral("BILLCODE")).size(), 3);
    check->click();
    EXPECT_TRUE(combo->isEnabled());
    w->btnCount->click();
    EXPECT_EQ(column(w->DBGrid, QStringLiteral("BILLCODE")), QStringList{QStringLiteral("XS002")});
    // Unticking again restores the unfiltered report for the state checks below.
    check->click();

    // A click on a state recomputes at once; drafts are red, confirmed bills not.
    w->RadioButton3->click();
    const QStringList all = column(w->DBGrid, QStringLiteral("BILLCODE"));
    ASSERT_EQ(all.size(), 4);
    for (int r = 0; r < w->DBGrid->query()->fetchedRows(); ++r) {
        const bool draft = w->DBGrid->query()->text(r, QStringLiteral("BILLCODE")) == QStringLiteral("XS003");
        // A default QColor() means no colour has been set for that row.
        EXPECT_EQ(w->DBGrid->rowColor(r), draft ? QColor(Qt::red) : QColor()) << r;
    }

    // A category that is no number: the report's prefix in an error box, the grid empty.
    f.messages().log.clear();
    // Ticking the category filter enables its box, as happened with the customer filter.
    auto* cls = w->findChild<QCheckBox*>(QStringLiteral("btnClass"));
    auto* cbbClass = w->findChild<FilterComboBox*>(QStringLiteral("cbbClass"));
    cls->click();
    cbbClass->setEditText(QStringLiteral("五金"));
    // "五金" has no number before it. The build is refused, and the window shows the error with the
    // report's prefix and leaves the grid empty.
    w->btnCount->click();
    ASSERT_TRUE(f.messages().last());
    EXPECT_TRUE(f.messages().last()->text.startsWith(QStringLiteral("生成销售送货单明细报表出错：")));
    EXPECT_EQ(f.messages().last()->caption, QStringLiteral("错误提示"));
    EXPECT_TRUE(w->DBGrid->isEmpty());
}

// Choosing a grouping alone keeps the old titles; only the refresh rebuilds the columns. The two
// rows match S1 and S2 in the sales-by-goods case of the query tests.
TEST_F(ReportWindow, GroupingTakesEffectAtTheNextRefresh) {
    auto w = open<TfrmXSCount>();
    ASSERT_TRUE(w->cbbType);
    EXPECT_EQ(w->cbbType->currentText(), QStringLiteral("按客户统计"));
    EXPECT_EQ(w->DBGrid->columnTitle(0), QStringLiteral("客户编码"));
    w->cbbType->setCurrentText(QStringLiteral("按商品统计"));
    EXPECT_EQ(w->DBGrid->columnTitle(0), QStringLiteral("客户编码"));
    w->btnRefresh->click();
    EXPECT_EQ(w->DBGrid->columnTitle(0), QStringLiteral("商品编码"));
    EXPECT_EQ(w->DBGrid->query()->fetchedRows(), 2);
    EXPECT_TRUE(w->DBGrid->hasFooter());
}

TEST_F(ReportWindow, MonthChoiceSetsTheDatesWithoutRecomputing) {
    // The window is never shown. `today` is pinned to 14 March 2026 so that the presets give fixed
    // dates.
    auto w = std::make_unique<TfrmMonthSaleBill>(ctx);
    w->today = QDate(2026, 3, 14);
    ASSERT_TRUE(w->cbbMonth);
    w->cbbMonth->setCurrentText(QStringLiteral("下月"));
    // The end date shown after 下月 is recorded. Going back a month and forward again must return to
    // it.
    const QDate shown = w->dDate2->date();
    w->cbbMonth->setCurrentText(QStringLiteral("上月"));
    w->cbbMonth->setCurrentText(QStringLiteral("下月"));
    EXPECT_EQ(w->dDate2->date(), shown);
    w->cbbMonth->setCurrentText(QStringLiteral("上半年"));
    EXPECT_EQ(w->dDate1->date(), QDate(2026, 1, 1));
    EXPECT_EQ(w->dDate2->date(), QDate(2026, 6, 30));
    // The month choices only changed the dates; the grid was never opened.
    EXPECT_FALSE(w->DBGrid->isOpen());
}

// Every menu action of the reports opens its page.
TEST_F(ReportWindow, EveryReportOpensFromItsMenuAction) {
    WindowRegistry registry;
    RegisterReportWindows(registry);
    for (const ReportDef& def : AllReports()) {
        // Reports without an action, and ViewStock, are skipped.
        if (def.action.isEmpty() || def.kind == QLatin1String("ViewStock"))
            continue; // windows of their own
        const WindowRegistry::Entry* e = registry.find(def.action);
        ASSERT_TRUE(e) << def.action.toStdString();
        // The registry's page factory builds each window, which must be a TfrmQueryReport with the
        // report's caption. FormShow alone must open its grid.
        std::unique_ptr<QWidget> page(e->page(ctx));
        auto* w = qobject_cast<TfrmQueryReport*>(page.get());
        ASSERT_TRUE(w);
        w->FormShow();
        EXPECT_TRUE(w->DBGrid->isOpen()) << def.kind.toStdString();
        EXPECT_EQ(w->windowTitle(), def.caption);
    }
    // The message after << is evaluated only when the check fails, that is, when the log holds at
    // least one entry.
    EXPECT_TRUE(f.messages().log.isEmpty()) << f.messages().log.first().text.toStdString();
}

// TfrmBaseQueryNotLeftManager: the grid alone under the tool bar.
class TfrmTestNotLeft : public TfrmBaseQueryNotLeftManager {
public:
    // A minimal subclass with a single warehouse column. It shows the layout without a left panel.
    explicit TfrmTestNotLeft(AppContext& ctx)
        : TfrmBaseQueryNotLeftManager(ctx, QStringLiteral("frmTestNotLeft"), QStringLiteral("库存")) {
        DBGrid->setColumns({MakeColumn(QStringLiteral("CKNAME"), QStringLiteral("仓库"))});
    }
    void RefreshRecord() override {
        // The name is bound as the parameter :n, not pasted into the SQL text.
        DBGrid->open(QStringLiteral("SELECT CKNAME FROM ZLCKINFO WHERE CKNAME = :n"),
                     {{QStringLiteral("n"), name}});
    }
    // Prints are counted instead of printed, so the test can see whether the base class let a
    // print through.
    void PrintRecord() override { ++prints; }
    QString name;
    int prints = 0;
};

// The print button hands the hook its kind, the period and the grid's own statement, which
// gives the print dialog the rows the grid shows; without a hook it stays disabled.
TEST_F(ReportWindow, PrintHandsTheHookTheGridsRows) {
    // These windows are built before `ctx.windows` is set, so there is no print hook yet. Each
    // printable report must then keep its print button disabled.
    for (const ReportDef& def : AllReports()) {
        if (!def.printable)
            continue;
        TfrmQueryReport bare(ctx, def);
        EXPECT_FALSE(bare.btnPrint->isEnabled()) << def.kind.toStdString();
    }
    WindowRegistry registry;
    QList<WindowRegistry::PrintRequest> requests;
    // The hook only records each request; the loop below checks what was handed over.
    registry.showReport = [&](AppContext&, QWidget*, const WindowRegistry::PrintRequest& r) {
        requests.append(r);
    };
    // The registry lives on the stack of this test, longer than every window created after this
    // line.
    ctx.windows = &registry;
    QStringList kinds;
    for (const ReportDef& def : AllReports()) {
        if (!def.printable)
            continue;
        TfrmQueryReport w(ctx, def);
        w.dDate1->setDate(QDate(2026, 3, 1));
        w.dDate2->setDate(QDate(2026, 3, 31));
        w.FormShow();
        w.RefreshRecord();
        ASSERT_TRUE(w.btnPrint->isEnabled()) << def.kind.toStdString();
        requests.clear();
        w.btnPrint->click();
        // An empty report sends no request and moves on, so its kind is not collected.
        if (w.DBGrid->isEmpty()) {
            EXPECT_TRUE(requests.isEmpty());
            continue;
        }
        ASSERT_EQ(requests.size(), 1) << def.kind.toStdString();
        const WindowRegistry::PrintRequest& r = requests[0];
        kinds << r.kind;
        // Reports over a period carry no single bill code, only the dates.
        EXPECT_TRUE(r.billCode.isEmpty());
        EXPECT_EQ(r.beginDate, QDate(2026, 3, 1));
        EXPECT_EQ(r.endDate, QDate(2026, 3, 31));
        ASSERT_TRUE(r.rows);
        // The grid fetches everything first, so fetchedRows() is the full count to compare with
        // the rerun of the handed-over statement.
        w.DBGrid->fetchAll();
        EXPECT_EQ(FetchBound(f.dm(), *r.rows).rows.size(), w.DBGrid->query()->fetchedRows())
            << def.kind.toStdString();
    }
    // Sorting makes the comparison independent of the order of AllReports(). The list holds the
    // twelve kinds whose March reports have rows.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds,
              QStringList({QStringLiteral("btBillLRSum"), QStringLiteral("btDaySale"),
                           QStringLiteral("btEmpSum"), QStringLiteral("btInOutDetail"),
                           QStringLiteral("btInOutDetailByDept"), QStringLiteral("btInOutDetailByUnit"),
                           QStringLiteral("btKhSum"), QStringLiteral("btMonthSale"),
                           QStringLiteral("btNotGetMoney"), QStringLiteral("btNotPayMoney"),
                           QStringLiteral("btSpLRSum"), QStringLiteral("btYearSale")}));
}

TEST_F(ReportWindow, WithoutLeftPanel) {
    TfrmTestNotLeft w(ctx);
    // This window layout has no left tab widget at all.
    EXPECT_FALSE(w.findChild<QTabWidget*>(QStringLiteral("pgLeft")));
    // No warehouse has this name, so FormShow leaves the grid empty. Print then only warns, and
    // PrintRecord is never reached.
    w.name = QStringLiteral("无此仓库");
    w.FormShow();
    w.btnPrint->click();
    ASSERT_TRUE(f.messages().last());
    EXPECT_EQ(f.messages().last()->text, QStringLiteral("没有数据可打印。"));
    EXPECT_EQ(w.prints, 0);
    w.name = QStringLiteral("主仓");
    // After refreshing with an existing warehouse the grid has a row, and the same button calls
    // PrintRecord exactly once.
    w.btnRefresh->click();
    w.btnPrint->click();
    EXPECT_EQ(w.prints, 1);
}

} // namespace
