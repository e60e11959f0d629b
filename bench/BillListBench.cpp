// A delivery list over one month of 20 000 bills and 400 000 lines: the time the list window
// takes to show its first rows (bills, footer sums, lines of the first bill) next to the raw
// query for those rows, and the lines of a clicked bill next to their raw query. The window's
// result is every column its statement shows, so the raw side runs the same statements; the
// ratio printed at the end is of CPU time, wall time beside it.

#include "bills/BillList.h"
#include "bills/ui/BusBillLists.h"
#include "testutil/TestDb.h"
#include "ui/AppContext.h"
#include "ui/WindowRegistry.h"

#include <QApplication>

#include <cstdio>

#include <benchmark/benchmark.h>

#include "BenchCompare.h"

using namespace vx;
using namespace vx::bills;

namespace {

// 20 000 bills with 20 lines each gives 400 000 line rows.
constexpr int Bills = 20000;
constexpr int LinesPerBill = 20; // 400 000 lines

// Member order matters: ctx takes f's data module and windows, so both must be declared before it.
struct BigMonth {
    test::DmFixture f;
    WindowRegistry windows;
    AppContext ctx{f.dm(), f.messages(), nullptr, nullptr, &windows};
    std::unique_ptr<bills::TfrmSXCH> list;

    BigMonth() {
        db::Attachment& att = f.conn();
        const QDate today = QDate::currentDate();
        db::Transaction tr(att);
        db::Query head(
            att, QStringLiteral(
                     "INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, CKNAME, BILLMAN, "
                     "BILLQTY, BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY, ISSH, ISOVER, ISPRINT, OPERMAN) "
                     "VALUES (:c, 'XS', :d, 'K1', '五金批发', '主仓', '张三', 40, 100, 0, 100, 60, :sh, "
                     "FALSE, FALSE, 'admin')"));
        db::Query line(
            att, QStringLiteral("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPPRICE, "
                                "JK, JKPRICE, SPMONEY) VALUES (:c, :sh, :sp, '螺丝', 2, 2.5, 1, 2.5, 5)"));
        // Every bill code uses today's date, XS.<today>-00001 up to -20000, while DDATE spreads
        // the bills over the month.
        for (int b = 0; b < Bills; ++b) {
            const QString code = QStringLiteral("XS.%1-%2")
                                     .arg(today.toString(QStringLiteral("yyyyMMdd")))
                                     .arg(b + 1, 5, 10, QLatin1Char('0'));
            // DDATE cycles through the days of the current month; in a 30-day month, bills 0 and
            // 30 fall on day 1. ISSH is true for two bills of three: false when b % 3 is 0.
            head.bind(QStringLiteral("c"), code)
                .bind(QStringLiteral("d"), QDate(today.year(), today.month(), 1 + b % today.daysInMonth()))
                .bind(QStringLiteral("sh"), b % 3 != 0)
                .execute(tr);
            for (int l = 1; l <= LinesPerBill; ++l)
                line.bind(QStringLiteral("c"), code)
                    .bind(QStringLiteral("sh"), qint64(l))
                    .bind(QStringLiteral("sp"),
                          QStringLiteral("G%1").arg((b * 7 + l) % 5000, 5, 10, QLatin1Char('0')))
                    .execute(tr);
        }
        tr.commit();
        // Created after the commit, so the window's first query sees all the rows.
        list = std::make_unique<bills::TfrmSXCH>(ctx);
        list->resize(1366, 768);
        list->show();
    }
};

// Built once and shared, so filling the tables and opening the window are never timed.
BigMonth& big() {
    static BigMonth m;
    return m;
}

// Mean wall and CPU milliseconds per iteration.
struct Ms {
    double wall = 0, cpu = 0;
};
// Results are kept here for main to print the ratios after every benchmark has run.
Ms listMs, rawMs, clickMs, rawLinesMs;

// Adds up each iteration's wall and CPU time and divides by the iteration count, giving means in
// milliseconds.
template <class F> Ms timed(benchmark::State& state, F body) {
    Ms total;
    for (auto _ : state) {
        const bench::Sample s = bench::timeOnce(body);
        total.wall += s.wallMs;
        total.cpu += s.cpuMs;
    }
    return {total.wall / double(state.iterations()), total.cpu / double(state.iterations())};
}

// The program's time over the raw time; a value of 1.50 means the program takes half again as
// long.
void printRatio(const char* what, Ms program, Ms raw) {
    std::printf("%s: cpu %.3f ms / %.3f ms = %.2f (the ratio); wall %.3f ms / %.3f ms = %.2f\n", what,
                program.cpu, raw.cpu, program.cpu / raw.cpu, program.wall, raw.wall, program.wall / raw.wall);
}

void BM_ListOpen(benchmark::State& state) {
    BigMonth& m = big();
    listMs = timed(state, [&] {
        m.list->RefreshRecord();
        benchmark::DoNotOptimize(m.list->DBGridMain->query()->fetchedRows());
    });
}

// The same statement run by hand: the first batch of bills read, the sums, the first bill's lines.
void BM_ListOpenRaw(benchmark::State& state) {
    BigMonth& m = big();
    // Builds the same current-month search and the same footer columns that the window's
    // statements show.
    const TSearchObj s = bills::MonthSearch(QDate::currentDate());
    const BoundSql list = bills::SearchRecord(BillCode::XS, s);
    const BoundSql sums = bills::SearchTotals(BillCode::XS, s,
                                              {QStringLiteral("BILLMONEY"), QStringLiteral("BILLQTY"),
                                               QStringLiteral("YHMONEY"), QStringLiteral("YSMONEY"),
                                               QStringLiteral("GETEDMONEY"), QStringLiteral("WLMONEY"),
                                               QStringLiteral("NOGET")});
    db::Attachment& att = m.f.conn();
    rawMs = timed(state, [&] {
        db::Transaction tr(att, db::Transaction::Mode::ReadOnly);
        db::Query q(att, list.sql);
        list.bindTo(q);
        q.execute(tr);
        QString first;
        const int columns = q.columnCount();
        // Reads at most 200 bills, touching every column, and keeps the first bill's code for the
        // lines query.
        for (int r = 0; r < 200 && q.next(); ++r) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
            if (r == 0)
                first = q.str(QStringLiteral("BILLCODE"));
        }
        q.close();
        db::Query t(att, sums.sql);
        sums.bindTo(t);
        t.execute(tr);
        t.next();
        t.close();
        // If the month has no bills, first stays empty and the lines query runs for an empty code.
        const BoundSql lines = bills::BillLines(BillCode::XS, first);
        db::Query l(att, lines.sql);
        lines.bindTo(l);
        l.execute(tr);
        while (l.next())
            benchmark::DoNotOptimize(l.value(0));
        l.close();
        tr.commit();
    });
}

void BM_ClickBill(benchmark::State& state) {
    BigMonth& m = big();
    int row = 0;
    clickMs = timed(state, [&] {
        // The row goes 1, 2, ..., 99, 0, so each click moves the selection and the grid must load
        // new lines.
        row = (row + 1) % 100;
        m.list->DBGridMain->setCurrentRow(row); // shows its lines
    });
}

void BM_ClickBillRaw(benchmark::State& state) {
    BigMonth& m = big();
    db::Attachment& att = m.f.conn();
    int row = 0;
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    rawLinesMs = timed(state, [&] {
        row = (row + 1) % 100;
        const BoundSql lines = bills::BillLines(
            BillCode::XS, QStringLiteral("XS.%1-%2").arg(day).arg(row + 1, 5, 10, QLatin1Char('0')));
        db::Transaction tr(att, db::Transaction::Mode::ReadOnly);
        db::Query l(att, lines.sql);
        lines.bindTo(l);
        l.execute(tr);
        const int columns = l.columnCount();
        while (l.next())
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(l.value(c));
        l.close();
        tr.commit();
    });
}

// Minimum run times, in seconds, give the short per-iteration work enough samples.
BENCHMARK(BM_ListOpen)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ListOpenRaw)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ClickBill)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ClickBillRaw)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless one is set, so the window can be shown with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // A ratio is printed only when its raw benchmark ran, for example not when --benchmark_filter
    // left it out. This also avoids dividing by zero.
    if (rawMs.cpu > 0)
        printRatio("list open / raw query", listMs, rawMs);
    if (rawLinesMs.cpu > 0)
        printRatio("bill click / raw lines", clickMs, rawLinesMs);
    // The window is destroyed here, while the QApplication still exists; the static BigMonth
    // itself lives on until after main returns.
    big().list.reset();
    benchmark::Shutdown();
    return 0;
}
