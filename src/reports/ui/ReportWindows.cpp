// The report windows the main menu opens.

#include "reports/ui/ReportWindows.h"

#include "reports/ui/UnitQueryReport.h"
#include "reports/ui/UnitViewStock.h"
#include "ui/WindowRegistry.h"

namespace vx::reports {

void RegisterReportWindows(WindowRegistry& registry) {
    for (const ReportDef& def : AllReports()) {
        const ReportDef* d = &def;
        // The stock view and the warning window are windows of their own.
        if (def.action.isEmpty() || def.kind == QLatin1String("ViewStock"))
            continue;
        registry.addPage(def.action, QStringLiteral("Tfrm") + def.kind,
                         [d](AppContext& ctx) -> QWidget* { return new TfrmQueryReport(ctx, *d); });
    }
    registry.addPage(QStringLiteral("mmViewStock"), QStringLiteral("TfrmViewStock"),
                     [](AppContext& ctx) -> QWidget* { return new TfrmViewStock(ctx); });
    registry.stockWarning = [](AppContext& ctx, QWidget* parent) { ShowStockWarning(ctx, parent); };
}

} // namespace vx::reports
