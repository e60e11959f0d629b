// Confirm and cancel of 200-line bills on an account set with 100 000 goods and 1 000 000 stock
// rows, next to the bare engine work for the same rows; and 8 concurrent posters on a server.

#include "bills/BillService.h"
#include "bills/Posting.h"
#include "common/IniFile.h"
#include "common/Settings.h"
#include "data/AccountSets.h"
#include "testutil/BillFixtures.h"
#include "testutil/TestDb.h"

#include <QFile>

#include <atomic>
#include <thread>

#include <benchmark/benchmark.h>

using namespace vx;
using namespace vx::bills;

namespace {

constexpr int Goods = 100000;
constexpr int Warehouses = 10; // 10 x 100 000 = 1 000 000 stock rows
constexpr int Lines = 200;

struct BigAccountSet {
    test::DmFixture f;
    QString receipt, transfer;

    BigAccountSet() {
        db::Attachment& att = f.conn();
        f.dm().CurUserName = QStringLiteral("admin");
        db::Transaction tr(att);
        db::Query sp(
            att, QStringLiteral(
                     "INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPINPRICE, SPSTATE) VALUES (:c, :n, 2, TRUE)"));
        db::Query st(att, QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) "
                                         "VALUES (:ck, :c, :n, 100, 3)"));
        for (int i = 0; i < Goods; ++i) {
            const QString code = QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0'));
            const QString name = QStringLiteral("商品") + code;
            sp.bind(QStringLiteral("c"), code).bind(QStringLiteral("n"), name).execute(tr);
            for (int w = 0; w < Warehouses; ++w)
                st.bind(QStringLiteral("ck"), QStringLiteral("仓库%1").arg(w))
                    .bind(QStringLiteral("c"), code)
                    .bind(QStringLiteral("n"), name)
                    .execute(tr);
        }
        tr.commit();
        f.exec(QStringLiteral(
            "INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE) VALUES ('E1', '张三', TRUE)"));
        f.exec(QStringLiteral(
            "INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE) VALUES ('K1', '供应商甲', TRUE)"));
        for (int w = 0; w < Warehouses; ++w)
            f.exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('仓库%1', TRUE)").arg(w));
        BillService svc(f.dm());
        QList<BillLine> lines;
        for (int i = 0; i < Lines; ++i) {
            BillLine l;
            l.spCode = QStringLiteral("G%1").arg(i * 401 % Goods, 6, 10, QLatin1Char('0'));
            l.spQty = Currency::fromInt(3);
            l.spPrice = *Currency::parse(u"2.5");
            lines.append(l);
        }
        receipt = svc.saveNew(test::MakeBill(BillCode::JH, lines, QStringLiteral("仓库1"))).billCode();
        BillDocument db = test::MakeBill(BillCode::DB, lines);
        db.header.outCk = QStringLiteral("仓库2");
        db.header.inCk = QStringLiteral("仓库3");
        transfer = svc.saveNew(db).billCode();
    }
};

BigAccountSet& big() {
    static BigAccountSet b;
    return b;
}

void ConfirmCancel(benchmark::State& state, bool isTransfer) {
    BigAccountSet& b = big();
    BillService svc(b.f.dm());
    const QString code = isTransfer ? b.transfer : b.receipt;
    for (auto _ : state) {
        svc.confirm(code);
        svc.cancel(code);
    }
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations()) * 2 * Lines, benchmark::Counter::kIsRate);
}

// The same reads and writes issued raw: header flag, then per stock step one locked read and one write.
void ConfirmCancelRaw(benchmark::State& state, bool isTransfer) {
    BigAccountSet& b = big();
    db::Attachment& att = b.f.conn();
    const BillTypeInfo& t = BillType(isTransfer ? BillCode::DB : BillCode::JH);
    const QString code = isTransfer ? b.transfer : b.receipt;
    db::Query head(att, QStringLiteral("SELECT * FROM ") + t.headerTable +
                            QStringLiteral(" WHERE BILLCODE=:c WITH LOCK"));
    db::Query flag(att, QStringLiteral("UPDATE ") + t.headerTable +
                            QStringLiteral(" SET ISSH=:s, SHMAN='admin' WHERE BILLCODE=:c"));
    db::Query lines(att, QStringLiteral("SELECT * FROM ") + t.lineTable +
                             QStringLiteral(" WHERE BILLCODE=:c ORDER BY SH"));
    db::Query sel(att, QStringLiteral(
                           "SELECT SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME=:ck AND SPCODE=:sp WITH LOCK"));
    db::Query upd(
        att, QStringLiteral("UPDATE STOCKINFO SET SPQTY=:q, SPPRICE=:p WHERE CKNAME=:ck AND SPCODE=:sp"));
    const QStringList sides = isTransfer ? QStringList{QStringLiteral("仓库3"), QStringLiteral("仓库2")}
                                         : QStringList{QStringLiteral("仓库1")};
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            db::Transaction tr(att);
            head.bind(QStringLiteral("c"), code).execute(tr);
            head.next();
            head.close();
            flag.bind(QStringLiteral("s"), pass == 0).bind(QStringLiteral("c"), code).execute(tr);
            lines.bind(QStringLiteral("c"), code).execute(tr);
            QStringList codes;
            while (lines.next())
                codes << lines.str(QStringLiteral("SPCODE"));
            for (const QString& sp : codes)
                for (const QString& ck : sides) {
                    sel.bind(QStringLiteral("ck"), ck).bind(QStringLiteral("sp"), sp).execute(tr);
                    sel.next();
                    const Currency q = sel.money(QStringLiteral("SPQTY"));
                    const Currency p = sel.money(QStringLiteral("SPPRICE"));
                    sel.close();
                    upd.bind(QStringLiteral("q"),
                             pass == 0 ? q + Currency::fromInt(3) : q - Currency::fromInt(3))
                        .bind(QStringLiteral("p"), p)
                        .bind(QStringLiteral("ck"), ck)
                        .bind(QStringLiteral("sp"), sp)
                        .execute(tr);
                }
            tr.commit();
        }
    }
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations()) * 2 * Lines, benchmark::Counter::kIsRate);
}

void BM_ReceiptConfirmCancel(benchmark::State& s) {
    ConfirmCancel(s, false);
}
void BM_ReceiptConfirmCancelRaw(benchmark::State& s) {
    ConfirmCancelRaw(s, false);
}
void BM_TransferConfirmCancel(benchmark::State& s) {
    ConfirmCancel(s, true);
}
void BM_TransferConfirmCancelRaw(benchmark::State& s) {
    ConfirmCancelRaw(s, true);
}
BENCHMARK(BM_ReceiptConfirmCancel)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ReceiptConfirmCancelRaw)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_TransferConfirmCancel)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_TransferConfirmCancelRaw)->Unit(benchmark::kMillisecond)->MinTime(3);

// 8 workstations on the private server, each saving and confirming 20-line receipts of the same
// 20 goods; the final stock must equal the sum of every posting.
void BM_EightServerPosters(benchmark::State& state) {
    test::DmFixture f;
    test::AddSampleMasterData(f, 20);
    auto& srv = test::PrivateServer::instance();
    const QString name = QStringLiteral("bench8");
    const QString serverFile = srv.dataDir() + name + QStringLiteral(".FDB");
    f.conn().disconnect();
    QFile::remove(serverFile);
    QFile::copy(f.dbPath(), serverFile);
    IniFile ini(f.dm().iniPath());
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerPort"), QString::number(srv.port()));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("PWD"), EncodePwd(srv.password()));
    constexpr int Stations = 8;
    std::vector<std::unique_ptr<SilentMessages>> msgs;
    std::vector<std::unique_ptr<Tdm>> dms;
    for (int i = 0; i < Stations; ++i) {
        msgs.push_back(std::make_unique<SilentMessages>());
        dms.push_back(std::make_unique<Tdm>(f.dm().AppPath, *msgs.back()));
        dms.back()->DBType = DBTypeServer;
        dms.back()->ServerDir = srv.dataDir();
        dms.back()->CurDBName = name;
        dms.back()->DataModuleCreate();
        dms.back()->CurUserName = QStringLiteral("工作站");
    }
    QList<BillLine> lines;
    for (int i = 1; i <= 20; ++i)
        lines.append(test::Line(QStringLiteral("S%1").arg(i), "1", "2"));
    std::atomic<qint64> bills{0};
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int i = 0; i < Stations; ++i)
            threads.emplace_back([&, i] {
                BillService svc(*dms[i]);
                for (int b = 0; b < 5; ++b) {
                    svc.confirm(svc.saveNew(test::MakeBill(BillCode::JH, lines)).billCode());
                    ++bills;
                }
            });
        for (auto& t : threads)
            t.join();
    }
    db::Transaction tr(dms[0]->conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dms[0]->conn(), QStringLiteral("SELECT MIN(SPQTY), MAX(SPQTY) FROM STOCKINFO"));
    q.execute(tr);
    q.next();
    const bool consistent = db::toCurrency(q.value(0)) == Currency::fromInt(bills.load()) &&
                            db::toCurrency(q.value(1)) == Currency::fromInt(bills.load());
    state.counters["bills/s"] = benchmark::Counter(double(bills.load()), benchmark::Counter::kIsRate);
    state.counters["lines/s"] = benchmark::Counter(double(bills.load()) * 20, benchmark::Counter::kIsRate);
    state.counters["stock_ok"] = consistent ? 1 : 0;
    if (!consistent)
        state.SkipWithError("final stock differs from the sum of the postings");
}
BENCHMARK(BM_EightServerPosters)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
