/*
 * Fills the registry with the windows of each subsystem, one call per subsystem in a fixed order:
 * admin, master data, bills, reports, printing.
 */
#include "app/AllWindows.h"

#include "admin/ui/AdminWindows.h"
#include "bills/ui/BillWindows.h"
#include "masterdata/ui/MasterDataWindows.h"
#include "printing/ui/PrintingWindows.h"
#include "reports/ui/ReportWindows.h"

namespace vx {

void RegisterAllWindows(WindowRegistry& registry) {
    admin::RegisterAdminWindows(registry);
    masterdata::RegisterMasterDataWindows(registry);
    bills::RegisterBillWindows(registry);
    reports::RegisterReportWindows(registry);
    printing::RegisterPrintingWindows(registry);
}

} // namespace vx
