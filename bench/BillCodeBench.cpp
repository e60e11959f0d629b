// Bill numbering and a header insert with 100 000 bills of one prefix already stored, next to
// the same statements issued raw through the Firebird layer.

#include "common/Common.h"
#include "data/AccountSets.h"
#include "data/UnitDm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace vx;

namespace {

struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/vxbench-XXXXXX")};
    SilentMessages messages;
    std::unique_ptr<Tdm> dm;
    int inserted = 0;

    Fixture() {
        const QString app = dir.path() + u'/';
        EnsureDataFiles(app);
        QFile::copy(app + QStringLiteral("Data/vxSale.FDB"), app + QStringLiteral("Data/bench.FDB"));
        dm = std::make_unique<Tdm>(app, messages);
        dm->CurDBName = QStringLiteral("bench");
        dm->DataModuleCreate();
        dm->CurUserName = QStringLiteral("admin");
        // 100 000 sales deliveries: 95 000 on earlier days, 5 000 today.
        db::Transaction tr(dm->conn());
        db::Query ins(dm->conn(), QStringLiteral("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, ISSH) "
                                                 "VALUES (:c, 'XS', :d, FALSE)"));
        const QDate today = QDate::currentDate();
        for (int i = 0; i < 100000; ++i) {
            const QDate day = i < 95000 ? today.addDays(-1 - i / 5000) : today;
            const int serial = i % 5000 + 1;
            ins.bind(QStringLiteral("c"), QStringLiteral("XS.") + day.toString(QStringLiteral("yyyyMMdd")) +
                                              QStringLiteral("-%1").arg(serial, 5, 10, QLatin1Char('0')));
            ins.bind(QStringLiteral("d"), day);
            ins.execute(tr);
        }
        tr.commit();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

QString rawSql() {
    return QStringLiteral("SELECT MAX(BillCode) AS MAXNO FROM BUSBILL WHERE BillCode LIKE ") +
           QuotedStr(QStringLiteral("XS.") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                     u'%');
}

void BM_GetBillCode(benchmark::State& state) {
    Tdm& dm = *fixture().dm;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            dm.GetBillCode(QStringLiteral("BUSBILL"), QStringLiteral("BillCode"), QStringLiteral("XS.")));
}
BENCHMARK(BM_GetBillCode)->Unit(benchmark::kMicrosecond);

void BM_GetBillCodeRaw(benchmark::State& state) {
    db::Attachment& att = fixture().dm->conn();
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
        const QString code =
            dm.GetBillCode(tr, QStringLiteral("BUSBILL"), QStringLiteral("BillCode"), QStringLiteral("XS."));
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
        tr.rollback();
    }
}
BENCHMARK(BM_NumberAndInsertHeader)->Unit(benchmark::kMicrosecond);

void BM_NumberAndInsertHeaderRaw(benchmark::State& state) {
    db::Attachment& att = fixture().dm->conn();
    db::Query max(att, rawSql());
    db::Query ins(
        att, QStringLiteral("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, ISSH, ISOVER, ISPRINT, OPERMAN, "
                            "INPUTDATE, LASTDATE) VALUES (:c, 'XS', :d, FALSE, FALSE, FALSE, :op, :t, :t)"));
    for (auto _ : state) {
        db::Transaction tr(att);
        max.execute(tr);
        max.next();
        const QString code = Tdm::NextBillCode(QStringLiteral("XS.") +
                                                   QDate::currentDate().toString(QStringLiteral("yyyyMMdd")),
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

} // namespace

BENCHMARK_MAIN();
