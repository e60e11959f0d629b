// Confirm and cancel of 200-line bills on an account set with 100 000 goods and 1 000 000 stock
// rows (--stock=N for another size), next to the lean engine work for the same result; and 8
// concurrent posters on a server.
//
// The lean side is what any correct posting has to ask of the engine, with statements prepared
// once: the header's state and warehouses read with a lock and its flag written; the posting
// columns of the lines in index order; per cost-carrying step the stock row's quantity and
// price read with a lock and one UPDATE; per quantity-only step one UPDATE. The moving average
// is the program's own routine on both sides (it is arithmetic, not engine work).

#include "bills/BillService.h"
#include "bills/Posting.h"
#include "common/IniFile.h"
#include "common/Settings.h"
#include "data/AccountSets.h"
#include "testutil/BillFixtures.h"
#include "testutil/TestDb.h"

#include "BenchCompare.h"

#include <QFile>

#include <atomic>
#include <cstdio>
#include <thread>

#include <benchmark/benchmark.h>

using namespace vx;
using namespace vx::bills;

namespace {

// Ten warehouses, each holding one stock row per goods item.
constexpr int Warehouses = 10;
constexpr int Lines = 200;
// With the default, goods = 1 000 000 / 10 = 100 000.
long StockRows = 1000000; // --stock=N; goods = N / 10

struct BigAccountSet {
    test::DmFixture f;
    QString receipt, transfer;

    BigAccountSet() {
        // The floor is 200 * 401 / 400 + 1 = 201 in integer maths. By default StockRows /
        // Warehouses = 100 000 wins.
        const int goods = int(std::max<long>(Lines * 401 / 400 + 1, StockRows / Warehouses));
        db::Attachment& att = f.conn();
        f.dm().CurUserName = QStringLiteral("admin");
        db::Transaction tr(att);
        db::Query sp(
            att, QStringLiteral(
                     "INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPINPRICE, SPSTATE) VALUES (:c, :n, 2, TRUE)"));
        // Every goods item gets one row in each warehouse, with quantity 100 and price 3: by
        // default 100 000 * 10 = 1 000 000 rows.
        db::Query st(att, QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) "
                                         "VALUES (:ck, :c, :n, 100, 3)"));
        for (int i = 0; i < goods; ++i) {
            const QString code = QStringLiteral("G%1").arg(i, 7, 10, QLatin1Char('0'));
            const QString name = QStringLiteral("商品") + code;
            sp.bind(QStringLiteral("c"), code).bind(QStringLiteral("n"), name).execute(tr);
            for (int w = 0; w < Warehouses; ++w)
                st.bind(QStringLiteral("ck"), QStringLiteral("仓库%1").arg(w))
                    .bind(QStringLiteral("c"), code)
                    .bind(QStringLiteral("n"), name)
                    .execute(tr);
        }
        tr.commit();
        // Employee, supplier and warehouse rows are added after the bulk commit, each in its own
        // statement.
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
            l.spCode = QStringLiteral("G%1").arg(i * 401 % goods, 7, 10, QLatin1Char('0'));
            l.spQty = Currency::fromInt(3);
            l.spPrice = *Currency::parse(u"2.5");
            lines.append(l);
        }
        // The receipt books into 仓库1, and the transfer sends from 仓库2 to 仓库3. These are distinct
        // warehouses, so the two bills post to different stock rows.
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

// The lean engine work of one confirm or cancel, statements prepared once.
class LeanPosting {
public:
    // setBased: a transfer's sending side as one MERGE over the bill's lines (the last line of
    // each goods item giving the copied goods data), not one UPDATE per line.
    LeanPosting(db::Attachment& att, bool isTransfer, bool setBased = false)
        : m_att(att), m_setBased(setBased), m_transfer(isTransfer),
          m_type(BillType(isTransfer ? BillCode::DB : BillCode::JH)),
          m_head(att, QStringLiteral("SELECT ") +
                          (isTransfer ? QStringLiteral("ISSH, INCK, OUTCK")
                                      : QStringLiteral("BILLTYPE, ISSH, CKNAME, YSMONEY, GETEDMONEY")) +
                          QStringLiteral(" FROM ") + m_type.headerTable +
                          QStringLiteral(" WHERE BILLCODE=:c WITH LOCK")),
          m_flag(att, QStringLiteral("UPDATE ") + m_type.headerTable +
                          QStringLiteral(" SET ISSH=:s, SHMAN='admin'") +
                          (isTransfer ? QString() : QStringLiteral(", ISOVER=:o")) +
                          QStringLiteral(" WHERE BILLCODE=:c")),
          m_lines(att, QStringLiteral("SELECT SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, SPQTY, "
                                      "SPMONEY, SPPRICE") +
                           (isTransfer ? QString() : QStringLiteral(", JKPRICE")) + QStringLiteral(" FROM ") +
                           m_type.lineTable + QStringLiteral(" WHERE BILLCODE=:c ORDER BY BILLCODE, SH")),
          m_sel(att, QStringLiteral("SELECT SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME=:ck AND SPCODE=:sp "
                                    "WITH LOCK")),
          m_upd(att, QStringLiteral("UPDATE STOCKINFO SET SPNAME=:n, SPKG=:kg, SPDW=:dw, SPSN=:sn, "
                                    "SPPINPAI=:pp, SPCOLOR=:co, SPQTY=:q, SPPRICE=:p WHERE CKNAME=:ck AND "
                                    "SPCODE=:sp")),
          m_add(att, QStringLiteral("UPDATE STOCKINFO SET SPNAME=:n, SPKG=:kg, SPDW=:dw, SPSN=:sn, "
                                    "SPPINPAI=:pp, SPCOLOR=:co, SPQTY=COALESCE(SPQTY, 0) + CAST(:d AS "
                                    "NUMERIC(18,4)) WHERE CKNAME=:ck AND SPCODE=:sp")) {}

    // One transaction per run. It locks and reads the header, writes the flag, then walks the
    // lines in SH order, posting each as cost and/or quantity steps.
    void run(const QString& code, bool confirm) {
        db::Transaction tr(m_att);
        m_head.bind(QStringLiteral("c"), code).execute(tr);
        m_head.next();
        const QString inCk = m_transfer ? m_head.str(QStringLiteral("INCK")) : QString();
        const QString outCk = m_transfer ? m_head.str(QStringLiteral("OUTCK")) : QString();
        const QString ck = m_transfer ? QString() : m_head.str(QStringLiteral("CKNAME"));
        // Only receipts check settlement: ISOVER is set on confirm when YSMONEY equals GETEDMONEY,
        // and it is cleared on cancel.
        const bool settled = !m_transfer && m_head.money(QStringLiteral("YSMONEY")) ==
                                                m_head.money(QStringLiteral("GETEDMONEY"));
        m_head.close();
        m_flag.bind(QStringLiteral("s"), confirm).bind(QStringLiteral("c"), code);
        if (!m_transfer)
            m_flag.bind(QStringLiteral("o"), confirm && settled);
        m_flag.execute(tr);
        m_lines.bind(QStringLiteral("c"), code).execute(tr);
        while (m_lines.next()) {
            PostingStep s;
            s.spCode = db::toText(m_lines.value(0));
            s.spName = db::toText(m_lines.value(1));
            s.spKg = db::toText(m_lines.value(2));
            s.spDw = db::toText(m_lines.value(3));
            s.spSn = db::toText(m_lines.value(4));
            s.spPinPai = db::toText(m_lines.value(5));
            s.spColor = db::toText(m_lines.value(6));
            s.qty = db::toCurrency(m_lines.value(7));
            s.money = db::toCurrency(m_lines.value(8));
            // Transfers select no JKPRICE, so SPPRICE at index 9 is their reference price;
            // receipts take JKPRICE at index 10.
            s.refPrice = db::toCurrency(m_lines.value(m_transfer ? 9 : 10));
            // A transfer's receiving warehouse takes a cost step and its sending warehouse a
            // quantity-only step. Cancel swaps the directions. In set-based mode the sending side
            // is left to the MERGE after the loop.
            if (m_transfer) {
                s.ckName = inCk;
                s.direction = confirm ? StockDirection::In : StockDirection::Out;
                cost(tr, s);
                if (!m_setBased) {
                    s.ckName = outCk;
                    s.direction = confirm ? StockDirection::Out : StockDirection::In;
                    quantity(tr, s);
                }
            } else {
                s.ckName = ck;
                s.direction = confirm ? StockDirection::In : StockDirection::Out;
                s.carriesCost = true;
                cost(tr, s);
            }
        }
        // The MERGE is prepared on the first set-based run and reused after that.
        if (m_transfer && m_setBased) {
            if (!m_merge)
                m_merge = std::make_unique<db::Query>(
                    m_att,
                    QStringLiteral(
                        "MERGE INTO STOCKINFO s USING (SELECT * FROM (SELECT SPCODE, SPNAME, SPKG, SPDW, "
                        "SPSN, "
                        "SPPINPAI, SPCOLOR, SUM(SPQTY) OVER (PARTITION BY SPCODE) AS Q, ROW_NUMBER() OVER "
                        "(PARTITION BY SPCODE ORDER BY SH DESC) AS RN FROM ") +
                        m_type.lineTable +
                        QStringLiteral(
                            " WHERE BILLCODE=:c) WHERE RN=1) l ON s.CKNAME=:ck AND s.SPCODE=l.SPCODE "
                            "WHEN MATCHED THEN UPDATE SET SPNAME=l.SPNAME, SPKG=l.SPKG, SPDW=l.SPDW, "
                            "SPSN=l.SPSN, SPPINPAI=l.SPPINPAI, SPCOLOR=l.SPCOLOR, SPQTY=COALESCE(s.SPQTY, "
                            "0) + CAST(:sign AS INTEGER) * l.Q"));
            // The sign takes each goods item's summed quantity out of the sending warehouse on
            // confirm (-1) and puts it back on cancel (+1).
            m_merge->bind(QStringLiteral("c"), code)
                .bind(QStringLiteral("ck"), outCk)
                .bind(QStringLiteral("sign"), qint64(confirm ? -1 : 1))
                .execute(tr);
        }
        tr.commit();
    }

private:
    // Binds the goods columns and the row key shared by both UPDATEs, and returns the query for
    // more binds.
    db::Query& goods(db::Query& q, const PostingStep& s) {
        return q.bind(QStringLiteral("n"), s.spName)
            .bind(QStringLiteral("kg"), s.spKg)
            .bind(QStringLiteral("dw"), s.spDw)
            .bind(QStringLiteral("sn"), s.spSn)
            .bind(QStringLiteral("pp"), s.spPinPai)
            .bind(QStringLiteral("co"), s.spColor)
            .bind(QStringLiteral("ck"), s.ckName)
            .bind(QStringLiteral("sp"), s.spCode);
    }
    // Every row exists here; a missing one would take one INSERT on both sides.
    void cost(db::Transaction& tr, PostingStep s) {
        // s is a copy, so marking it cost-carrying does not change the caller's step.
        s.carriesCost = true;
        // The lock on the stock row holds until commit, so no other poster changes its quantity or
        // price between this read and the UPDATE below.
        m_sel.bind(QStringLiteral("ck"), s.ckName).bind(QStringLiteral("sp"), s.spCode).execute(tr);
        m_sel.next();
        StockRow old;
        old.exists = true;
        old.qty = db::toCurrency(m_sel.value(0));
        // A NULL price is left unset in old, and ApplyPostingStep works out the new price from the
        // quantities and money.
        if (!db::isNull(m_sel.value(1)))
            old.price = db::toCurrency(m_sel.value(1));
        m_sel.close();
        const StockRow now = ApplyPostingStep(old, s);
        goods(m_upd, s).bind(QStringLiteral("q"), now.qty).bind(QStringLiteral("p"), *now.price).execute(tr);
    }
    // Adds the signed quantity inside the engine: +qty for In, -qty for Out. COALESCE makes a NULL
    // quantity count as 0.
    void quantity(db::Transaction& tr, const PostingStep& s) {
        goods(m_add, s)
            .bind(QStringLiteral("d"), s.direction == StockDirection::In ? s.qty : -s.qty)
            .execute(tr);
    }

    // The queries are declared after m_type because their SQL is built from its table names during
    // construction.
    db::Attachment& m_att;
    bool m_setBased;
    std::unique_ptr<db::Query> m_merge;
    bool m_transfer;
    const BillTypeInfo& m_type;
    db::Query m_head, m_flag, m_lines, m_sel, m_upd, m_add;
};

// Confirm and then cancel in each iteration returns stock to where it was, so every iteration does
// the same work. Each iteration posts 2 * 200 lines, shown as a rate over CPU time.
void ConfirmCancel(benchmark::State& state, bool isTransfer) {
    BigAccountSet& b = big();
    BillService svc(b.f.dm());
    const QString code = isTransfer ? b.transfer : b.receipt;
    for (auto _ : state) {
        svc.confirm(code);
        svc.cancel(code);
    }
    state.counters["lines/s (cpu)"] =
        benchmark::Counter(double(state.iterations()) * 2 * Lines, benchmark::Counter::kIsRate);
}

void ConfirmCancelLean(benchmark::State& state, bool isTransfer) {
    BigAccountSet& b = big();
    // Built outside the loop, so its statements are prepared once for all iterations.
    LeanPosting lean(b.f.conn(), isTransfer);
    const QString code = isTransfer ? b.transfer : b.receipt;
    for (auto _ : state) {
        lean.run(code, true);
        lean.run(code, false);
    }
    state.counters["lines/s (cpu)"] =
        benchmark::Counter(double(state.iterations()) * 2 * Lines, benchmark::Counter::kIsRate);
}

void BM_ReceiptConfirmCancel(benchmark::State& s) {
    ConfirmCancel(s, false);
}
void BM_ReceiptConfirmCancelLean(benchmark::State& s) {
    ConfirmCancelLean(s, false);
}
void BM_TransferConfirmCancel(benchmark::State& s) {
    ConfirmCancel(s, true);
}
void BM_TransferConfirmCancelLean(benchmark::State& s) {
    ConfirmCancelLean(s, true);
}
// All four share the one large account set, and each benchmark leaves its bill unconfirmed for the
// next.
BENCHMARK(BM_ReceiptConfirmCancel)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ReceiptConfirmCancelLean)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_TransferConfirmCancel)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_TransferConfirmCancelLean)->Unit(benchmark::kMillisecond)->MinTime(3);

// 8 workstations on the private server, each saving and confirming 20-line receipts of the same
// 20 goods; the final stock must equal the sum of every posting.
void BM_EightServerPosters(benchmark::State& state) {
    // A fresh database with 20 goods. Its connection is dropped before the file is copied into the
    // server's data directory as bench8.
    test::DmFixture f;
    test::AddSampleMasterData(f, 20);
    auto& srv = test::PrivateServer::instance();
    const QString name = QStringLiteral("bench8");
    const QString serverFile = srv.dataDir() + name + QStringLiteral(".FDB");
    f.conn().disconnect();
    QFile::remove(serverFile);
    QFile::copy(f.dbPath(), serverFile);
    // The port and encoded password are written to the ini at the shared application path before
    // the station modules are created.
    IniFile ini(f.dm().iniPath());
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerPort"), QString::number(srv.port()));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("PWD"), EncodePwd(srv.password()));
    constexpr int Stations = 8;
    // Each Tdm keeps a reference to its SilentMessages. Owning them through unique_ptr keeps their
    // addresses fixed while the vector grows.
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
    // Counts bills across all threads and iterations: 8 stations * 5 bills = 40 per iteration, 120
    // over 3 iterations.
    std::atomic<qint64> bills{0};
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int i = 0; i < Stations; ++i)
            threads.emplace_back([&, i] {
                BillService svc(*dms[i]);
                for (int b = 0; b < 5; ++b) {
                    // Saves and confirms a new receipt at once, so every bill adds one unit to
                    // each of the 20 goods.
                    svc.confirm(svc.saveNew(test::MakeBill(BillCode::JH, lines)).billCode());
                    ++bills;
                }
            });
        for (auto& t : threads)
            t.join();
    }
    // Read only after every thread has joined, so all postings are committed.
    db::Transaction tr(dms[0]->conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dms[0]->conn(), QStringLiteral("SELECT MIN(SPQTY), MAX(SPQTY) FROM STOCKINFO"));
    q.execute(tr);
    q.next();
    // All stock rows must hold exactly the bill count. For example, after 120 bills both MIN and
    // MAX must be 120.
    const bool consistent = db::toCurrency(q.value(0)) == Currency::fromInt(bills.load()) &&
                            db::toCurrency(q.value(1)) == Currency::fromInt(bills.load());
    state.counters["bills/s"] = benchmark::Counter(double(bills.load()), benchmark::Counter::kIsRate);
    state.counters["lines/s"] = benchmark::Counter(double(bills.load()) * 20, benchmark::Counter::kIsRate);
    state.counters["stock_ok"] = consistent ? 1 : 0;
    if (!consistent)
        state.SkipWithError("final stock differs from the sum of the postings");
}
// Real time, because the work runs on other threads; three iterations of 40 bills each.
BENCHMARK(BM_EightServerPosters)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The ratios: confirm and cancel apart, the program and the lean work in turns.
Currency totalStock(db::Attachment& att) {
    db::Transaction tr(att, db::Transaction::Mode::ReadOnly);
    // Folds quantity and price into one number per row: quantity 100 at price 3 gives 100003.
    // Changing either one changes the sum, unless two changes offset each other.
    db::Query q(att, QStringLiteral("SELECT SUM(SPQTY * 1000 + SPPRICE) FROM STOCKINFO"));
    q.execute(tr);
    q.next();
    return db::toCurrency(q.value(0));
}

void CompareAll(int rounds) {
    BigAccountSet& b = big();
    // Taken before any round, to check after all rounds that both sides left the stock as they
    // found it.
    const Currency before = totalStock(b.f.conn());
    std::printf("stock rows %ld, %d lines per bill\n", StockRows, Lines);
    // Receipt first, then transfer, each with its own service and lean poster.
    for (const bool transfer : {false, true}) {
        BillService svc(b.f.dm());
        LeanPosting lean(b.f.conn(), transfer);
        const QString code = transfer ? b.transfer : b.receipt;
        const std::string name = transfer ? "transfer" : "receipt";
        // Each measured step leaves the bill as the other step needs it.
        bench::Compare(
            name + " confirm+cancel", rounds,
            [&] {
                svc.confirm(code);
                svc.cancel(code);
            },
            [&] {
                lean.run(code, true);
                lean.run(code, false);
            });
    }
    // The sending side of a transfer set-based: what the program would gain by it.
    BillService svc(b.f.dm());
    // Set-based lean poster: the transfer's sending side becomes one MERGE instead of one UPDATE
    // per line.
    LeanPosting merge(b.f.conn(), true, true);
    bench::Compare(
        "transfer vs set-based sending side", rounds,
        [&] {
            svc.confirm(b.transfer);
            svc.cancel(b.transfer);
        },
        [&] {
            merge.run(b.transfer, true);
            merge.run(b.transfer, false);
        });
    // Every confirm was cancelled again, on both sides.
    if (totalStock(b.f.conn()) != before)
        std::printf("STOCK CHANGED: a side posts differently\n");
}

} // namespace

// --stock=N stock rows; --rounds=N turns of the side-by-side comparison (0: skip it);
// --benchmark_filter etc. as usual (--benchmark_filter=NONE to run only the comparison).
int main(int argc, char** argv) {
    // Read before benchmark::Initialize and before big() first runs, because StockRows sets how
    // large the account set is built.
    StockRows = bench::TakeOption(argc, argv, "stock", 1000000);
    const long rounds = bench::TakeOption(argc, argv, "rounds", 15);
    benchmark::Initialize(&argc, argv);
    if (rounds > 0)
        CompareAll(int(rounds));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
