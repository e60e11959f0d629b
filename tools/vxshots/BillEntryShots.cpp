/*
 * Fills the purchase and sales entry windows with sample data and shoots them. Up to five goods
 * codes and the first trading unit are read once. Then, for each of four bill types and two window
 * sizes, a new window is created and prepared for a new bill. It is resized after being shown,
 * given header fields and goods lines, shot and hidden.
 */
#include "BillEntryShots.h"

#include "Shoot.h"
#include "bills/ui/BillEntry.h"
#include "bills/ui/UnitBusBills.h"
#include "data/ListFilter.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"

#include <QLineEdit>
#include <QTableWidget>

namespace vx {

using namespace vx::bills;

void RenderBillEntryShots(AppContext& ctx, shots::Shooter& shooter) {
    const db::ResultTable goods = FetchBound(
        ctx.dm, BoundSql{QStringLiteral("SELECT FIRST 5 SPCODE FROM ZLSPINFO ORDER BY SPCODE"), {}});
    QStringList codes;
    for (const auto& row : goods.rows)
        codes.append(db::toText(row[0]).trimmed());
    const db::ResultTable units = FetchBound(
        ctx.dm,
        BoundSql{QStringLiteral("SELECT FIRST 1 CUSCODE, CUSNAME, CUSADDR, CUSPHONE, CUSMAN FROM ZLCUSTOM"),
                 {}});
    for (const char* type : {"JH", "TH", "XS", "XT"}) {
        for (const QSize size : {QSize(1366, 728), QSize(1920, 1040)}) {
            auto w = bills::CreateBillEntry(ctx, nullptr, QString::fromLatin1(type));
            auto* bus = static_cast<bills::TfrmBusBillForm*>(w.get());
            bus->PrepareAdd();
            bus->show(); // reads the saved size first
            bus->resize(size);
            bus->cbbStock->setName(QStringLiteral("主仓"));
            bus->edtEmp->setText(QStringLiteral("张三"));
            // With no trading unit on file the customer fields stay blank; otherwise the customer
            // reads code, ')' and name, both trimmed.
            if (!units.rows.isEmpty()) {
                const auto& u = units.rows.first();
                bus->edtCustom->setText(db::toText(u[0]).trimmed() + u')' + db::toText(u[1]).trimmed());
                bus->edtAddr->setText(db::toText(u[2]));
                bus->edtPhone->setText(db::toText(u[3]));
                bus->edtMan->setText(db::toText(u[4]));
            }
            bus->edtNote->setText(QStringLiteral("本月第二批补货"));
            bus->setCursor(0, 1);
            bus->fillGoods(codes);
            bus->setCursor(1, 9);
            // The class name loses its namespaces, so a window of class vx::bills::TfrmX shot at
            // 1366 wide is named TfrmX_1366.
            shooter.shoot(
                bus, QString::fromLatin1(bus->metaObject()->className()).section(QStringLiteral("::"), -1) +
                         QStringLiteral("_%1").arg(size.width()));
            bus->hide();
        }
    }
}

} // namespace vx
