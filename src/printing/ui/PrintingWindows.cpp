/*
 * Wires the printing windows into the window registry: the print buttons' report hook opens the
 * bill report dialog with the request's fields, and the barcode dialog is registered by name and
 * run modally.
 */
#include "printing/ui/PrintingWindows.h"

#include "printing/ui/Unit_BillReport.h"
#include "printing/ui/Unit_PrintBarCode.h"
#include "ui/WindowRegistry.h"

namespace vx::printing {

void RegisterPrintingWindows(WindowRegistry& registry) {
    registry.showReport = [](AppContext& ctx, QWidget* parent, const WindowRegistry::PrintRequest& r) {
        OpenBillReport(ctx, parent, r.kind, r.billCode, r.beginDate, r.endDate, r.rows);
    };
    registry.addDialog(QStringLiteral("frmPrintBarCode"), [](AppContext& ctx, QWidget* parent) {
        TfrmPrintBarCode dlg(ctx, parent);
        dlg.exec();
    });
}

} // namespace vx::printing
