/*
 * Seeds the current month with sample bills through the bill service, then shoots the four bill
 * list pages of the main window at 1366x768. addBills reads the first active goods, trading units
 * and warehouse with firstCodes. It writes five bills of three lines for each bill type and
 * confirms most of them. The main window's size is restored afterwards.
 */
#include "BillShots.h"

#include "Shoot.h"
#include "app/UnitMain.h"
#include "bills/BillService.h"
#include "bills/ui/BusBillLists.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"

namespace vx {

using namespace vx::bills;

namespace {

// Reads column 0 of every row as text, untrimmed, inside a read-only transaction that is committed
// once the rows are read.
QStringList firstCodes(Tdm& dm, const QString& sql) {
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), sql);
    q.execute(tr);
    QStringList out;
    while (q.next())
        out.append(db::toText(q.value(0)));
    tr.commit();
    return out;
}

void addBills(Tdm& dm) {
    const QStringList goods = firstCodes(
        dm, QStringLiteral("SELECT FIRST 6 SPCODE FROM ZLSPINFO WHERE SPSTATE=TRUE ORDER BY SPCODE"));
    const QStringList units = firstCodes(
        dm, QStringLiteral("SELECT FIRST 4 CUSCODE FROM ZLCUSTOM WHERE CUSSTATE=TRUE ORDER BY CUSCODE"));
    const QStringList stores = firstCodes(
        dm, QStringLiteral("SELECT FIRST 1 CKNAME FROM ZLCKINFO WHERE CKSTATE=TRUE ORDER BY CKNAME"));
    // Without six goods, a unit and a warehouse, no bill is written at all; the guard also keeps
    // the modulo by units.size() off zero.
    if (goods.size() < 6 || units.isEmpty() || stores.isEmpty())
        return;
    BillService svc(dm);
    const QDate today = QDate::currentDate();
    const BillCode types[] = {BillCode::JH, BillCode::TH, BillCode::XS, BillCode::XT};
    for (BillCode type : types)
        for (int b = 0; b < 5; ++b) {
            BillDocument doc;
            doc.type = type;
            BillHeader& h = doc.header;
            // Days stay between 1 and today: on the 10th, bills 0 to 4 fall on days 1, 4, 7, 10
            // and 3.
            h.dDate = QDate(today.year(), today.month(), 1 + (b * 3) % today.day());
            h.billMan = QStringLiteral("张三");
            h.cusCode = units[b % units.size()];
            h.ckName = stores[0];
            h.billNote = b % 2 ? QStringLiteral("月初补货") : QStringLiteral("门店日常");
            h.moneyType = QStringLiteral("现金");
            for (int l = 0; l < 3; ++l) {
                BillLine line;
                line.spCode = goods[(b + l) % goods.size()];
                line.spQty = Currency::fromInt(2 + b + l * 3);
                line.spPrice = *Currency::parse(QStringLiteral("%1.50").arg(3 + l * 4 + b));
                doc.lines.append(line);
            }
            try {
                BillDocument saved = svc.saveNew(doc);
                // Only bill 2 of each type stays unconfirmed.
                if (b % 3 != 2)
                    svc.confirm(saved.billCode());
            } catch (const std::exception&) {
                // a sample bill the services refuse is left out of the picture
            }
        }
}

} // namespace

void RenderBillListShots(AppContext& ctx, TfrmMain& main, shots::Shooter& s) {
    addBills(ctx.dm);
    const QSize before = main.size();
    main.resize(1366, 768);
    for (const char* action : {"mmCKJH", "mmCKTH", "mmSXCH", "mmSXTH"}) {
        main.runMenuItem(QLatin1String(action));
        // A page of another type is shot as it is; on a list with rows, the second row is made
        // current.
        if (auto* list = dynamic_cast<bills::TfrmBusBillList*>(main.activePage()))
            if (!list->DBGridMain->isEmpty())
                list->DBGridMain->setCurrentRow(1);
        s.shoot(&main, QStringLiteral("Page_") + QLatin1String(action));
    }
    main.resize(before);
}

} // namespace vx
