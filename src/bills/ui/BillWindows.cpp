// The bill windows the main menu opens.

#include "bills/ui/BillWindows.h"

#include "bills/ui/BusBillLists.h"
#include "ui/WindowRegistry.h"

namespace vx::bills {

void RegisterBillWindows(WindowRegistry& registry) {
    registry.addPage(QStringLiteral("mmCKJH"), QStringLiteral("TfrmCKJH"),
                     [](AppContext& ctx) -> QWidget* { return new bills::TfrmCKJH(ctx); });
    registry.addPage(QStringLiteral("mmCKTH"), QStringLiteral("TfrmCKTH"),
                     [](AppContext& ctx) -> QWidget* { return new bills::TfrmCKTH(ctx); });
    registry.addPage(QStringLiteral("mmSXCH"), QStringLiteral("TfrmSXCH"),
                     [](AppContext& ctx) -> QWidget* { return new bills::TfrmSXCH(ctx); });
    registry.addPage(QStringLiteral("mmSXTH"), QStringLiteral("TfrmSXTH"),
                     [](AppContext& ctx) -> QWidget* { return new bills::TfrmSXTH(ctx); });
}

} // namespace vx::bills
