// Bill numbering and a header insert with 100 000 bills of one prefix already stored (--bills=N
// for another size, a twentieth of them today), next to the lean engine work: the one MAX over
// today's numbers, prepared once, and the insert.

#include "bills/Numbering.h"
#include "common/Common.h"
#include "data/AccountSets.h"
#include "data/UnitDm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "BenchCompare.h"

using namespace vx;
using namespace vx::bills;

namespace {

// Set from --bills in main before fixture() is first called, which fixes how many rows are
// inserted.
long Bills = 100000;

// Members are built in declaration order: the temporary directory comes first because the data
// module below opens files inside it.
struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/vxbench-XXXXXX")};
    SilentMessages messages;
    std::unique_ptr<Tdm> dm;
    int inserted = 0;

    Fixture() {
        const QString app = dir.path() + u'/';
        EnsureDataFiles(app);
        // Works on a copy named bench, which CurDBName selects, so the source file in Data is not
        // changed.
        QFile::copy(app + QStringLiteral("Data/vxSale.FDB"), app + QStringLiteral("Data/bench.FDB"));
        dm = std::make_unique<Tdm>(app, messages);
        dm->CurDBName = QStringLiteral("bench");
        dm->DataModuleCreate();
        dm->CurUserName = QStringLiteral("admin");
        // Sales deliveries: 5 000 a day, the last twentieth of them today.
        db::Transaction tr(dm->conn());
        db::Query ins(dm->conn(), QStringLiteral("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, ISSH) "
                                                 "VALUES (:c, 'XS', :d, FALSE)"));
        const QDate today = QDate::currentDate();
        // Splits the bills into past and today. With 100 000 bills, 95 000 fall on earlier days
        // and 5 000 on today.
        const long earlier = Bills - Bills / 20;
        for (long i = 0; i < Bills; ++i) {
            // Each block of 5000 earlier bills is one day further back: i 0..4999 is yesterday, i
            // 5000..9999 is two days ago, and the 95 000 earlier bills span 19 days.
            const QDate day = i < earlier ? today.addDays(-1 - int(i / 5000)) : today;
            // Serials restart at 1 each day, and today's run from 1 to 5000. They are padded to
            // five digits, so the last code of today ends in -05000.
            const int serial = int(i < earlier ? i % 5000 : i - earlier) + 1;
            ins.bind(QStringLiteral("c"), QStringLiteral("XS.") + day.toString(QStringLiteral("yyyyMMdd")) +
                                              QStringLiteral("-%1").arg(serial, 5, 10, QLatin1Char('0')));
            ins.bind(QStringLiteral("d"), day);
            ins.execute(tr);
        }
        // All inserts go through one transaction, committed once.
        tr.commit();
    }
};

// Static, so the table is filled once and only on first use, after main has read --bills.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Takes the string MAX of today's codes. This matches the highest serial only because the serials
// are zero-padded to the same width.
QString rawSql() {
    return QStringLiteral("SELECT MAX(BillCode) AS MAXNO FROM BUSBILL WHERE BillCode LIKE ") +
           QuotedStr(QStringLiteral("XS.") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                     u'%');
}

// Uses the overload without a transaction, so each call opens and ends its own.
void BM_GetBillCode(benchmark::State& state) {
    Tdm& dm = *fixture().dm;
    for (auto _ : state)
        benchmark::DoNotOptimize(GetBillCode(dm.conn(), QStringLiteral("BUSBILL"), QStringLiteral("BillCode"),
                                             QStringLiteral("XS.")));
}
BENCHMARK(BM_GetBillCode)->Unit(benchmark::kMicrosecond);

void BM_GetBillCodeRaw(benchmark::State& state) {
    db::Attachment& att = fixture().dm->conn();
    // Prepared once outside the loop. Each iteration pays only for a read-only transaction,
    // execute, one fetch and close.
    db::Query q(att, rawSql());
    for (auto _ : state) {
        db::Transaction tr(att, db::Transaction::Mode::ReadOnly);
        q.execute(tr);
        q.next();
        benchmark::DoNotOptimize(q.value(0));
        q.close();
        tr.commit();
    }
}
BENCHMARK(BM_GetBillCodeRaw)->Unit(benchmark::kMicrosecond);

// Number and header in one transaction, as a save does; rolled back so the table stays the same.
void BM_NumberAndInsertHeader(benchmark::State& state) {
    Tdm& dm = *fixture().dm;
    for (auto _ : state) {
        db::Transaction tr(dm.conn());
        const QString code = GetBillCode(dm.conn(), tr, QStringLiteral("BUSBILL"), QStringLiteral("BillCode"),
                                         QStringLiteral("XS."));
        db::Query ins(
            dm.conn(),
            QStringLiteral("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, ISSH, ISOVER, ISPRINT, "
                           "OPERMAN, INPUTDATE, LASTDATE) VALUES (:c, 'XS', :d, FALSE, FALSE, FALSE, "
                           ":op, :t, :t)"));
        ins.bind(QStringLiteral("c"), code)
            .bind(QStringLiteral("d"), QDate::currentDate())
            .bind(QStringLiteral("op"), dm.CurUserName)
            .bind(QStringLiteral("t"), StampNow());
        ins.execute(tr);
        // Rolled back so the table keeps its rows, and every iteration draws the same next code
        // from the same MAX.
        tr.rollback();
    }
}
BENCHMARK(BM_NumberAndInsertHeader)->Unit(benchmark::kMicrosecond);

void BM_NumberAndInsertHeaderRaw(benchmark::State& state) {
    db::Attachment& att = fixture().dm->conn();
    // Both statements are prepared once, to stand beside the program, which builds its own each
    // time.
    db::Query max(att, rawSql());
    db::Query ins(
        att, QStringLiteral("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, ISSH, ISOVER, ISPRINT, OPERMAN, "
                            "INPUTDATE, LASTDATE) VALUES (:c, 'XS', :d, FALSE, FALSE, FALSE, :op, :t, :t)"));
    for (auto _ : state) {
        db::Transaction tr(att);
        max.execute(tr);
        max.next();
        // The code is built from today's prefix and the MAX read, as the program's numbering does.
        const QString code =
            NextBillCode(QStringLiteral("XS.") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")),
                         db::toText(max.value(0)));
        max.close();
        ins.bind(QStringLiteral("c"), code)
            .bind(QStringLiteral("d"), QDate::currentDate())
            .bind(QStringLiteral("op"), QStringLiteral("admin"))
            .bind(QStringLiteral("t"), StampNow());
        ins.execute(tr);
        tr.rollback();
    }
}
BENCHMARK(BM_NumberAndInsertHeaderRaw)->Unit(benchmark::kMicrosecond);

// Each round makes 100 draws on each side. The lean MAX statement is prepared once, before all
// rounds.
void CompareAll(int rounds) {
    Tdm& dm = *fixture().dm;
    std::printf("bills %ld, %ld of them today\n", Bills, Bills / 20);
    db::Query max(dm.conn(), rawSql());
    bench::Compare(
        "number (100 draws)", rounds,
        [&] {
            for (int i = 0; i < 100; ++i)
                benchmark::DoNotOptimize(GetBillCode(dm.conn(), QStringLiteral("BUSBILL"),
                                                     QStringLiteral("BillCode"), QStringLiteral("XS.")));
        },
        [&] {
            for (int i = 0; i < 100; ++i) {
                db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
                max.execute(tr);
                max.next();
                benchmark::DoNotOptimize(max.value(0));
                max.close();
                tr.commit();
            }
        });
}

} // namespace

// --bills=N bills stored; --rounds=N turns of the side-by-side comparison (0: skip it).
int main(int argc, char** argv) {
    // The options are taken out before benchmark::Initialize so the library never sees them. They
    // must be read before fixture() runs, because Bills sets how many rows it inserts.
    Bills = bench::TakeOption(argc, argv, "bills", 100000);
    const long rounds = bench::TakeOption(argc, argv, "rounds", 15);
    benchmark::Initialize(&argc, argv);
    if (rounds > 0)
        CompareAll(int(rounds));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
