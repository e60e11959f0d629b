/*
 * Adds sample requisition, return, production, other in/out, transfer and stock-taking bills. It
 * then shoots their list pages at two sizes, and a filled-in new entry window of each type at two
 * sizes. The stock-taking import dialog is shot once. sample() reads the codes once, and ok()
 * decides whether anything runs at all; addBills and fillHeader index into those lists on that
 * guarantee. Entry windows are built, shot and discarded without saving.
 */
#include "StockBillShots.h"

#include "Shoot.h"
#include "app/UnitMain.h"
#include "bills/BillService.h"
#include "bills/ui/BillEntry.h"
#include "bills/ui/BusBillLists.h"
#include "bills/ui/UnitStockBills.h"
#include "bills/ui/Unit_ExportInPD.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

namespace vx {

using namespace vx::bills;

namespace {

QStringList firstValues(Tdm& dm, const QString& sql) {
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), sql);
    q.execute(tr);
    QStringList out;
    // Values are trimmed of surrounding spaces before they are used as codes or joined into field
    // text.
    while (q.next())
        out.append(db::toText(q.value(0)).trimmed());
    tr.commit();
    return out;
}

struct Sample {
    QStringList goods, stores, units, depts;
    bool ok() const {
        // Two stores are required because transfers use stores[0] and stores[1] as their two ends,
        // and other bills alternate between them.
        return goods.size() >= 6 && stores.size() >= 2 && !units.isEmpty() && !depts.isEmpty();
    }
};

Sample sample(Tdm& dm) {
    Sample s;
    s.goods = firstValues(
        dm, QStringLiteral("SELECT FIRST 6 SPCODE FROM ZLSPINFO WHERE SPSTATE=TRUE ORDER BY SPCODE"));
    s.stores =
        firstValues(dm, QStringLiteral("SELECT CKNAME FROM ZLCKINFO WHERE CKSTATE=TRUE ORDER BY CKNAME"));
    s.units = firstValues(
        dm, QStringLiteral("SELECT FIRST 2 CUSCODE FROM ZLCUSTOM WHERE CUSSTATE=TRUE ORDER BY CUSCODE"));
    s.depts = firstValues(dm, QStringLiteral("SELECT ID FROM ZLEMPLOYEECLASS ORDER BY ID"));
    return s;
}

void addBills(Tdm& dm, const Sample& s) {
    BillService svc(dm);
    const QDate today = QDate::currentDate();
    // Seven types with four bills each give up to 28 bills.
    const BillCode types[] = {BillCode::LR, BillCode::LT, BillCode::SC, BillCode::RK,
                              BillCode::CK, BillCode::DB, BillCode::PD};
    for (BillCode type : types)
        for (int b = 0; b < 4; ++b) {
            BillDocument doc;
            doc.type = type;
            BillHeader& h = doc.header;
            // Dates stay inside the current month: on the 5th, b = 3 gives 1 + 9 % 5 = 5.
            h.dDate = QDate(today.year(), today.month(), 1 + (b * 3) % today.day());
            h.billMan = QStringLiteral("张三");
            h.billNote = QStringLiteral("%1月第%2批").arg(today.month()).arg(b + 1);
            h.ckName = s.stores[b % 2];
            switch (BillType(type).family) {
            case BillFamily::Requisition:
                h.deptId = s.depts[b % s.depts.size()].toLongLong();
                h.lrMan = b % 2 ? QStringLiteral("李四") : QStringLiteral("王芳");
                break;
            case BillFamily::OtherInOut:
                h.cusCode = s.units[b % s.units.size()];
                // Only RK gets 赠品入库; any other bill of the other in/out family gets 报损出库.
                h.inOutType = type == BillCode::RK ? QStringLiteral("赠品入库") : QStringLiteral("报损出库");
                break;
            case BillFamily::Transfer:
                // With two stores, b % 2 and (b + 1) % 2 always differ, so a transfer never moves
                // goods into the store it leaves.
                h.outCk = s.stores[b % 2];
                h.inCk = s.stores[(b + 1) % 2];
                break;
            default:
                break;
            }
            for (int l = 0; l < 3; ++l) {
                BillLine line;
                line.spCode = s.goods[(b + l) % s.goods.size()];
                // Stock-taking lines carry only a counted quantity. Other lines carry quantity 2 +
                // b + 3l and a price such as "12.50" for b = 1, l = 2.
                if (type == BillCode::PD) {
                    line.spPdQty = Currency::fromInt(5 + b + l * 4);
                } else {
                    line.spQty = Currency::fromInt(2 + b + l * 3);
                    line.spPrice = *Currency::parse(QStringLiteral("%1.50").arg(3 + l * 4 + b));
                }
                doc.lines.append(line);
            }
            try {
                BillDocument saved = svc.saveNew(doc);
                // The bill with b = 2 of each type is left unconfirmed, so every list shows one
                // unconfirmed bill.
                if (b % 3 != 2)
                    svc.confirm(saved.billCode());
            } catch (const std::exception&) {
                // a sample bill the services refuse is left out of the picture
            }
        }
}

// The header a new bill of the type shows once the user has filled it in.
void fillHeader(TfrmBaseBillForm& w, const Sample& s) {
    // A reference dynamic_cast throws std::bad_cast for any window that is not a stock bill form,
    // so this expects only stock bill types.
    auto& stock = dynamic_cast<TfrmStockBillForm&>(w);
    w.edtEmp->setText(QStringLiteral("张三"));
    stock.cbbStock->setName(s.stores.first());
    if (auto* lr = dynamic_cast<TfrmLRBillForm*>(&w)) {
        // The field holds the code followed by ")" and a name, in the form the input shows.
        lr->edtDept->setText(s.depts.first() + QStringLiteral(")仓储部"));
        lr->edtLRMan->setText(QStringLiteral("王芳"));
        w.edtNote->setText(QStringLiteral("一车间本周领料"));
    } else if (auto* rk = dynamic_cast<TfrmRKBillForm*>(&w)) {
        rk->edtCustom->setText(s.units.first() + QStringLiteral(")华北五金批发部"));
        rk->edtAddr->setText(QStringLiteral("北京市丰台区南三环西路18号"));
        rk->edtPhone->setText(QStringLiteral("010-88886666"));
        rk->edtMan->setText(QStringLiteral("王经理"));
        rk->edtInOutType->setText(QStringLiteral("赠品入库"));
        w.edtNote->setText(QStringLiteral("供应商随货赠送"));
    } else if (auto* db = dynamic_cast<TfrmCKDBBill*>(&w)) {
        // value(1) gives an empty name instead of failing if the list has fewer than two stores.
        db->cbbInStock->setName(s.stores.value(1));
        w.edtNote->setText(QStringLiteral("门市补货"));
    } else {
        w.edtNote->setText(QStringLiteral("月末盘点"));
    }
}

QString className(const QObject* o) {
    // Keeps only the part after the last "::", so "a::b::TfrmX" becomes "TfrmX".
    return QString::fromLatin1(o->metaObject()->className()).section(QStringLiteral("::"), -1);
}

} // namespace

void RenderStockBillShots(AppContext& ctx, TfrmMain& main, shots::Shooter& s) {
    const Sample data = sample(ctx.dm);
    if (!data.ok())
        return;
    addBills(ctx.dm, data);

    const QSize before = main.size();
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        main.resize(size);
        for (const char* action : {"mmLRCH", "mmLRTH", "mmSCRK", "mmSPRK", "mmSPCK", "mmCKDB", "mmCKPD"}) {
            main.runMenuItem(QLatin1String(action));
            // A list page with rows gets row 1 selected before it is shot, under names such as
            // Page_mmLRCH_1366.
            if (auto* list = dynamic_cast<TfrmBusBillList*>(main.activePage()))
                if (!list->DBGridMain->isEmpty())
                    list->DBGridMain->setCurrentRow(1);
            s.shoot(&main, QStringLiteral("Page_%1_%2").arg(QLatin1String(action)).arg(size.width()));
        }
    }
    main.resize(before);

    for (const char* type : {"LR", "LT", "SC", "RK", "CK", "DB", "PD"}) {
        for (const QSize size : {QSize(1366, 728), QSize(1920, 1040)}) {
            std::unique_ptr<TfrmBaseBillForm> w = CreateBillEntry(ctx, nullptr, QString::fromLatin1(type));
            w->PrepareAdd();
            // show applies the size saved for the window, so the resize must come after it to take
            // effect.
            w->show(); // reads the saved size first
            w->resize(size);
            fillHeader(*w, data);
            w->setCursor(0, 1);
            w->fillGoods(data.goods.mid(0, 5));
            // For stock-taking, counted quantities 8, 11, 14, 17 and 20 are committed to rows 0 to
            // 4 as if they had been typed.
            if (w->layout() == LineLayout::StockTaking)
                for (int r = 0; r < 5; ++r)
                    w->cellCommitted(r, bills::GridColumn(w->layout(), LineField::PdQty),
                                     QString::number(8 + r * 3));
            w->setCursor(1, 9);
            s.shoot(w.get(), className(w.get()) + QStringLiteral("_%1").arg(size.width()));
            // The import dialog is shot only once, over the stock-taking window at the 1366 width.
            if (w->layout() == LineLayout::StockTaking && size.width() == 1366) {
                TfrmExportInPD import(ctx, w.get());
                import.ComboBox1->setCurrentIndex(0);
                const QStringList codes = {QStringLiteral("6901234500012"), QStringLiteral("6901234500029"),
                                           QStringLiteral("6901234500043"), QStringLiteral("6901234500050")};
                for (int r = 0; r < codes.size(); ++r) {
                    import.strGrid->setItem(r, 0, new QTableWidgetItem(codes[r]));
                    import.strGrid->setItem(r, 1, new QTableWidgetItem(QString::number(12 + r * 5)));
                }
                import.edtQty->setText(QString::number(codes.size()));
                s.shoot(&import, QStringLiteral("TfrmExportInPD"));
            }
            w->FOpt = otView; // closes without asking about the lines typed
            // Rejecting discards the new bill unsaved; the unique_ptr deletes the window at the
            // end of the iteration.
            w->reject();
        }
    }
}

} // namespace vx
