// The goods picker's search over 100 000 goods (--goods=N for another size): its LIKE '%key%'
// on eight columns reads every row, so the cost grows with the table. Next to it the lean work
// for the same rows (the statement prepared once), and, for scale, the prefix search an index
// can answer (SPCODE STARTING WITH), which the contains-search cannot use.

#include "masterdata/GoodsSearch.h"
#include "testutil/TestDb.h"

#include "BenchCompare.h"

#include <cstdio>

#include <benchmark/benchmark.h>

using namespace vx;
using namespace vx::masterdata;

namespace {

long Goods = 100000;

struct Catalogue {
    test::DmFixture f;
    Catalogue() {
        db::Attachment& att = f.conn();
        db::Transaction tr(att);
        db::Query sp(att,
                     QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPDW, SPSN, IMCODE, "
                                    "SPINPRICE, SPSTATE) VALUES (:c, :n, :kg, '个', :sn, :im, 2, TRUE)"));
        for (long i = 0; i < Goods; ++i) {
            const QString code = QStringLiteral("G%1").arg(i, 7, 10, QLatin1Char('0'));
            sp.bind(QStringLiteral("c"), code)
                .bind(QStringLiteral("n"), QStringLiteral("商品%1号").arg(i))
                .bind(QStringLiteral("kg"), QStringLiteral("%1x%2mm").arg(i % 97).arg(i % 13))
                .bind(QStringLiteral("sn"), QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0')))
                .bind(QStringLiteral("im"), QStringLiteral("SP%1H").arg(i))
                .execute(tr);
        }
        tr.commit();
    }
};

Catalogue& catalogue() {
    static Catalogue c;
    return c;
}

// A key a handful of goods contain, somewhere inside their name.
QString rareKey() {
    return QStringLiteral("%1号").arg(Goods / 2 + 12345 % (Goods / 2));
}

long rows(db::Query& q, db::Transaction& tr) {
    q.execute(tr);
    long n = 0;
    while (q.next()) {
        for (int i = 0; i < q.columnCount(); ++i)
            benchmark::DoNotOptimize(q.value(i));
        ++n;
    }
    return n;
}

void CompareAll(int rounds) {
    Catalogue& c = catalogue();
    PickFilter f;
    f.key = rareKey();
    const BoundSql s = GoodsPickQuery(f);
    db::Query lean(c.f.conn(), s.sql);
    s.bindTo(lean);
    {
        db::Transaction tr(c.f.conn(), db::Transaction::Mode::ReadOnly);
        std::printf("goods %ld, key \"%s\" finds %ld\n", Goods, qPrintable(f.key), rows(lean, tr));
    }
    bench::Compare(
        "contains search", rounds, [&] { benchmark::DoNotOptimize(GoodsPickRows(c.f.dm(), f)); },
        [&] {
            db::Transaction tr(c.f.conn(), db::Transaction::Mode::ReadOnly);
            benchmark::DoNotOptimize(rows(lean, tr));
        });
    // Not the picker's result: what an index would cost instead of the scan.
    db::Query prefix(c.f.conn(), QStringLiteral("SELECT * FROM ZLSPINFO WHERE SPSTATE=TRUE AND SPCODE "
                                                "STARTING WITH :k ORDER BY SPCODE"));
    prefix.bind(QStringLiteral("k"), QStringLiteral("G%1").arg(Goods / 2 / 10, 6, 10, QLatin1Char('0')));
    bench::Compare(
        "contains scan vs prefix index", rounds,
        [&] {
            db::Transaction tr(c.f.conn(), db::Transaction::Mode::ReadOnly);
            benchmark::DoNotOptimize(rows(lean, tr));
        },
        [&] {
            db::Transaction tr(c.f.conn(), db::Transaction::Mode::ReadOnly);
            benchmark::DoNotOptimize(rows(prefix, tr));
        });
}

void BM_ContainsSearch(benchmark::State& state) {
    Catalogue& c = catalogue();
    PickFilter f;
    f.key = rareKey();
    for (auto _ : state)
        benchmark::DoNotOptimize(GoodsPickRows(c.f.dm(), f));
}
BENCHMARK(BM_ContainsSearch)->Unit(benchmark::kMillisecond);

} // namespace

// --goods=N goods; --rounds=N turns of the side-by-side comparison (0: skip it).
int main(int argc, char** argv) {
    Goods = std::max(bench::TakeOption(argc, argv, "goods", 100000), 100L);
    const long rounds = bench::TakeOption(argc, argv, "rounds", 9);
    benchmark::Initialize(&argc, argv);
    if (rounds > 0)
        CompareAll(int(rounds));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
