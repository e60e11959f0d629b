// What the operation log adds to a 200-line receipt's save and to its confirm (with the cancel
// that makes the next round possible): each service call, which writes its log rows in its own
// transaction, next to those log rows written alone. As the service's time holds its log's, the
// log adds 1 / (ratio - 1) of the rest.

#include "bills/BillAudit.h"
#include "bills/BillService.h"
#include "data/OperationLog.h"
#include "testutil/BillFixtures.h"
#include "testutil/TestDb.h"

#include "BenchCompare.h"

#include <QJsonDocument>

#include <cstdio>

using namespace vx;
using namespace vx::bills;

int main(int argc, char** argv) {
    const int rounds = int(bench::TakeOption(argc, argv, "rounds", 15));
    constexpr int Lines = 200;
    test::DmFixture f;
    f.dm().CurUserCode = QStringLiteral("admin");
    f.dm().CurUserName = QStringLiteral("admin");
    {
        db::Transaction tr(f.conn());
        db::Query sp(f.conn(),
                     QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPDW, SPINPRICE, SPSTATE) "
                                    "VALUES (:c, :n, '个', 2, TRUE)"));
        for (int i = 0; i < 2000; ++i)
            sp.bind(QStringLiteral("c"), QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0')))
                .bind(QStringLiteral("n"), QStringLiteral("商品%1").arg(i))
                .execute(tr);
        db::Query ck(f.conn(),
                     QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)"));
        ck.execute(tr);
        db::Query emp(f.conn(), QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE) VALUES "
                                               "('E00001', '张三', TRUE)"));
        emp.execute(tr);
        db::Query unit(f.conn(), QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE) VALUES "
                                                "('K1', '供应商甲', TRUE)"));
        unit.execute(tr);
        tr.commit();
    }
    QList<BillLine> lines;
    for (int i = 0; i < Lines; ++i)
        lines.append(
            test::Line(QStringLiteral("G%1").arg(i * 7 % 2000, 5, 10, QLatin1Char('0')), "3", "2.5"));
    const BillDocument doc = test::MakeBill(BillCode::JH, lines);
    BillService svc(f.dm());
    const QString kept = svc.saveNew(doc).billCode(); // the object the log-only rows name

    // A save and a confirm, each next to its log row written alone (what the service adds).
    QString saved;
    const auto save = [&] { saved = svc.saveNew(doc).billCode(); };
    const auto saveLog = [&] {
        db::Transaction tr(f.conn());
        AppendOperation(f.dm(), tr,
                        {ops::BillNew, kept, QJsonObject{{QStringLiteral("state"), BillStateOf(doc)}}});
        tr.commit();
    };
    const double saveRatio = bench::Compare("200-line save vs its log row", rounds, save, saveLog);
    const auto confirm = [&] {
        svc.confirm(saved);
        svc.cancel(saved);
    };
    const auto confirmLog = [&] {
        db::Transaction tr(f.conn());
        AppendOperation(f.dm(), tr, {ops::BillConfirm, kept, {}});
        AppendOperation(f.dm(), tr, {ops::BillCancel, kept, {}});
        tr.commit();
    };
    const double confirmRatio =
        bench::Compare("200-line confirm+cancel vs its log", rounds, confirm, confirmLog);
    // The program's time holds its log's: the log adds 1 / (ratio - 1) of the rest.
    std::printf("log overhead: save %.1f %%, confirm and cancel %.1f %%\n", 100.0 / (saveRatio - 1.0),
                100.0 / (confirmRatio - 1.0));
    return 0;
}
