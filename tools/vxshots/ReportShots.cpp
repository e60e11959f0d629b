/*
 * Adds sample sales, requisition and stock-out bills, then shoots every report page that has a
 * menu action at 1366×768, and the four kinds in `wide` again at 1920×1080. The main window's size
 * is restored afterwards. Last, it lowers the limit on four goods and shoots the stock-warning
 * window from inside its own modal loop. addDeliveries writes through BillService, so the sample
 * bills go through the same checks as bills a user enters; a bill the service rejects is skipped.
 */
#include "ReportShots.h"

#include "Shoot.h"
#include "app/UnitMain.h"
#include "bills/BillService.h"
#include "data/UnitDm.h"
#include "reports/ui/UnitQueryReport.h"
#include "reports/ui/UnitViewStock.h"
#include "ui/AppContext.h"

namespace vx {

namespace {

QStringList firstValues(Tdm& dm, const QString& sql) {
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), sql);
    q.execute(tr);
    QStringList out;
    while (q.next())
        out.append(db::toText(q.value(0)));
    tr.commit();
    return out;
}

// Deliveries beyond the returns of the bill pictures, partly paid, a few with a discount, and
// requisitions and other stock-outs, so that every report has something to show.
void addDeliveries(Tdm& dm) {
    using namespace vx::bills;
    // Needs six active goods, one active trading unit and one active store, otherwise no bill is
    // added; a department is needed only for the requisition.
    const QStringList goods = firstValues(
        dm, QStringLiteral("SELECT FIRST 6 SPCODE FROM ZLSPINFO WHERE SPSTATE=TRUE ORDER BY SPCODE"));
    const QStringList units = firstValues(
        dm, QStringLiteral("SELECT FIRST 4 CUSCODE FROM ZLCUSTOM WHERE CUSSTATE=TRUE ORDER BY CUSCODE"));
    const QStringList stores = firstValues(
        dm, QStringLiteral("SELECT FIRST 1 CKNAME FROM ZLCKINFO WHERE CKSTATE=TRUE ORDER BY CKNAME"));
    const QStringList depts =
        firstValues(dm, QStringLiteral("SELECT FIRST 1 ID FROM ZLEMPLOYEECLASS ORDER BY ID"));
    if (goods.size() < 6 || units.isEmpty() || stores.isEmpty())
        return;
    BillService svc(dm);
    const QDate today = QDate::currentDate();
    // b runs 0..7 and takes types[b % 5], giving XS for b = 0, 1, 2, 5, 6, 7, LR for b = 3 and CK
    // for b = 4: six sales, one requisition and one stock-out.
    const BillCode types[] = {BillCode::XS, BillCode::XS, BillCode::XS, BillCode::LR, BillCode::CK};
    for (int b = 0; b < 8; ++b) {
        const BillCode type = types[b % 5];
        // A requisition needs a department id; without one that bill alone is skipped.
        if (type == BillCode::LR && depts.isEmpty())
            continue;
        BillDocument doc;
        doc.type = type;
        BillHeader& h = doc.header;
        // Keeps dates inside the current month and never after today: on the 10th, b = 7 gives 1 +
        // 14 % 10 = 5. On the 1st, every bill falls on the 1st.
        h.dDate = QDate(today.year(), today.month(), 1 + (b * 2) % today.day());
        h.billMan = b % 2 ? QStringLiteral("李四") : QStringLiteral("张三");
        h.ckName = stores[0];
        if (type == BillCode::XS) {
            // Sales rotate over the customers and are paid 0, 50 or 100 by b % 3; the 5 discount
            // goes to the sales with b % 3 == 1, which are b = 1 and b = 7.
            h.cusCode = units[(b + 1) % units.size()];
            h.getedMoney = Currency::fromInt(50 * (b % 3));
            if (b % 3 == 1)
                h.yhMoney = Currency::fromInt(5);
        } else if (type == BillCode::LR) {
            h.deptId = depts[0].toLongLong();
            h.lrMan = QStringLiteral("王五");
        } else {
            h.cusCode = units[0];
            h.inOutType = QStringLiteral("报损出库");
        }
        for (int l = 0; l < 3; ++l) {
            BillLine line;
            // Goods index (b*2 + l) % 6 with quantity 1..4; the price string for b = 2, l = 1 is
            // "13.80".
            line.spCode = goods[(b * 2 + l) % goods.size()];
            line.spQty = Currency::fromInt(1 + (b + l) % 4);
            // The text is always digits followed by ".80", so parse is expected to succeed and its
            // result is dereferenced without a check.
            line.spPrice = *Currency::parse(QStringLiteral("%1.80").arg(6 + l * 5 + b));
            doc.lines.append(line);
        }
        try {
            BillDocument saved = svc.saveNew(doc);
            // The bill with b = 6 is saved but left unconfirmed, so the reports also show an
            // unconfirmed sale.
            if (b != 6)
                svc.confirm(saved.billCode());
        } catch (const std::exception&) {
            // a sample bill the services refuse is left out of the picture
        }
    }
}

} // namespace

void RenderReportShots(AppContext& ctx, TfrmMain& main, shots::Shooter& s) {
    addDeliveries(ctx.dm);
    const QSize before = main.size();
    const QStringList wide = {QStringLiteral("SXCHDetail"), QStringLiteral("XSCount"),
                              QStringLiteral("YsGetCount"), QStringLiteral("SpLR")};
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        main.resize(size);
        for (const reports::ReportDef& def : reports::AllReports()) {
            // Skips definitions with no menu action; at the wider size only the kinds listed in
            // `wide` are shot.
            if (def.action.isEmpty() || (size.width() > 1366 && !wide.contains(def.kind)))
                continue;
            main.runMenuItem(def.action);
            // Produces names such as Page_TfrmXSCount at 1366 and Page_TfrmXSCount_1920 at 1920.
            QString name = QStringLiteral("Page_Tfrm") + def.kind;
            if (size.width() > 1366)
                name += QStringLiteral("_1920");
            s.shoot(&main, name);
        }
    }
    main.resize(before);

    // Limits on a few goods, so that the warning window has rows.
    {
        // A transaction opened with the default mode, committed before the warning window opens so
        // that its query sees SPLOW=50.
        db::Transaction tr(ctx.dm.conn());
        db::Query q(ctx.dm.conn(),
                    QStringLiteral("UPDATE ZLSPINFO SET SPLOW=50 WHERE SPCODE IN (SELECT FIRST 4 "
                                   "SPCODE FROM ZLSPINFO WHERE SPSTATE=TRUE ORDER BY SPCODE)"));
        q.execute(tr);
        tr.commit();
    }
    // The warning window is opened the way the program opens it, over main; shootModal shoots it
    // and closes it from inside its own loop.
    s.shootModal(QStringLiteral("Dialog_TfrmShowStockWarning"),
                 [&] { reports::ShowStockWarning(ctx, &main); });
}

} // namespace vx
