// The bill windows the main menu opens.

#include "bills/ui/BillWindows.h"

#include "bills/ui/BusBillLists.h"
#include "bills/ui/StockBillLists.h"
#include "ui/WindowRegistry.h"

namespace vx::bills {

// Each addPage pairs a menu action name with a window class name and a factory that builds the
// list window for the given context. The factory returns a plain QWidget pointer and passes no
// parent.
void RegisterBillWindows(WindowRegistry& registry) {
    // Nothing is constructed here; a window exists only once the registry calls its factory.
    registry.addPage(QStringLiteral("mmCKJH"), QStringLiteral("TfrmCKJH"),
                     [](AppContext& ctx) -> QWidget* { return new bills::TfrmCKJH(ctx); });
    registry.addPage(QStringLiteral("mmCKTH"), QStringLiteral("TfrmCKTH"),
                     [](AppContext& ctx) -> QWidget* { return new bills::TfrmCKTH(ctx); });
    registry.addPage(QStringLiteral("mmSXCH"), QStringLiteral("TfrmSXCH"),
                     [](AppContext& ctx) -> QWidget* { return new bills::TfrmSXCH(ctx); });
    registry.addPage(QStringLiteral("mmSXTH"), QStringLiteral("TfrmSXTH"),
                     [](AppContext& ctx) -> QWidget* { return new bills::TfrmSXTH(ctx); });
    registry.addPage(QStringLiteral("mmLRCH"), QStringLiteral("TfrmLRCH"),
                     [](AppContext& ctx) -> QWidget* { return new bills::TfrmLRCH(ctx); });
    registry.addPage(QStringLiteral("mmLRTH"), QStringLiteral("TfrmLRTH"),
                     [](AppContext& ctx) -> QWidget* { return new bills::TfrmLRTH(ctx); });
    registry.addPage(QStringLiteral("mmSCRK"), QStringLiteral("TfrmSCRK"),
                     [](AppContext& ctx) -> QWidget* { return new bills::TfrmSCRK(ctx); });
    registry.addPage(QStringLiteral("mmSPRK"), QStringLiteral("TfrmSPRK"),
                     [](AppContext& ctx) -> QWidget* { return new bills::TfrmSPRK(ctx); });
    registry.addPage(QStringLiteral("mmSPCK"), QStringLiteral("TfrmSPCK"),
                     [](AppContext& ctx) -> QWidget* { return new bills::TfrmSPCK(ctx); });
    registry.addPage(QStringLiteral("mmCKDB"), QStringLiteral("TfrmCKDB"),
                     [](AppContext& ctx) -> QWidget* { return new bills::TfrmCKDB(ctx); });
    // In this entry the action name and the class name carry different suffixes, CKPD and KCPD;
    // each is used exactly as written.
    registry.addPage(QStringLiteral("mmCKPD"), QStringLiteral("TfrmKCPD"),
                     [](AppContext& ctx) -> QWidget* { return new bills::TfrmKCPD(ctx); });
}

} // namespace vx::bills
