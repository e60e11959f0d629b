// The report windows the main menu opens.

#include "reports/ui/ReportWindows.h"

#include "reports/ui/UnitQueryReport.h"
#include "ui/WindowRegistry.h"

namespace vx::reports {

void RegisterReportWindows(WindowRegistry& registry) {
    for (const ReportDef& def : AllReports()) {
        const ReportDef* d = &def;
        registry.addPage(def.action, QStringLiteral("Tfrm") + def.kind,
                         [d](AppContext& ctx) -> QWidget* { return new TfrmQueryReport(ctx, *d); });
    }
}

} // namespace vx::reports
