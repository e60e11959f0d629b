/*
 * Shoots the print dialog and the preview for the lowest-coded sales bill (type XS), then the
 * barcode-label window filled with up to five goods. While the bill shots are taken, the firm's
 * name, address, phone and fax in dm are given sample values, but only if the name is blank. All
 * four fields are then set back to what they were, so later shots see the account set's own
 * details.
 */
#include "PrintShots.h"

#include "Shoot.h"
#include "data/UnitDm.h"
#include "printing/PrintService.h"
#include "printing/ui/Unit_BillReport.h"
#include "printing/ui/Unit_Preview.h"
#include "printing/ui/Unit_PrintBarCode.h"
#include "ui/AppContext.h"

#include <QTableWidget>

namespace vx {

namespace {

// Runs one query inside a read-only transaction and returns column 0 of every row as text; a query
// with no rows gives an empty list.
QStringList values(Tdm& dm, const QString& sql) {
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), sql);
    q.execute(tr);
    QStringList out;
    while (q.next())
        out.append(db::toText(q.value(0)));
    tr.commit();
    return out;
}

} // namespace

void RenderPrintShots(AppContext& ctx, shots::Shooter& s) {
    using namespace vx::printing;
    // At most one code is returned; when the account set has no XS bill, the print dialog and
    // preview are both skipped.
    const QStringList notes = values(
        ctx.dm, QStringLiteral("SELECT FIRST 1 BILLCODE FROM BUSBILL WHERE BILLTYPE='XS' ORDER BY BILLCODE"));
    // The sample account set leaves the firm's own details empty; a printout shows them.
    const QString name = ctx.dm.CompanyName, addr = ctx.dm.CompanyAddr, phone = ctx.dm.CompanyPhone,
                  fax = ctx.dm.CompanyFax;
    // A name that is blank or only whitespace causes all four fields to be replaced together.
    if (name.trimmed().isEmpty()) {
        ctx.dm.CompanyName = QStringLiteral("华北示例五金商行");
        ctx.dm.CompanyAddr = QStringLiteral("北京市丰台区五金城12号");
        ctx.dm.CompanyPhone = QStringLiteral("010-66668888");
        ctx.dm.CompanyFax = QStringLiteral("010-66668889");
    }
    if (!notes.isEmpty()) {
        PrintJob job;
        job.kind = TBillType::btSXCH;
        job.billCode = notes.first();
        TfrmBillReport dialog(ctx);
        if (dialog.ShowReport(job))
            s.shoot(&dialog, QStringLiteral("TfrmBillReport"));
        // The preview uses the first template stored for the bill kind; when the kind has no
        // template, no preview is shot.
        const QList<TemplateRow> rows = LoadTemplates(ctx.dm, job.kind, false);
        if (!rows.isEmpty()) {
            TfrmPreview preview(PrepareReport(ctx.dm, rows.first().name, BuildReportData(ctx.dm, job)),
                                ctx.messages);
            preview.resize(1100, 760);
            s.shoot(&preview, QStringLiteral("TfrmPreview"));
        }
    }
    // Restores the values saved above whether or not they were replaced.
    ctx.dm.CompanyName = name;
    ctx.dm.CompanyAddr = addr;
    ctx.dm.CompanyPhone = phone;
    ctx.dm.CompanyFax = fax;

    TfrmPrintBarCode labels(ctx);
    // Replaces the goods chooser, so BitBtn3Click adds up to five goods that have a non-empty SPSN
    // instead of asking the user.
    labels.chooseGoods = [&] {
        return values(ctx.dm, QStringLiteral("SELECT FIRST 5 SPCODE FROM ZLSPINFO WHERE SPSN IS NOT NULL "
                                             "AND SPSN<>'' ORDER BY SPCODE"));
    };
    labels.BitBtn3Click();
    // Only a grid with at least two rows gets column 8 of its second row set to 3; a smaller grid
    // is shot as it is.
    if (labels.DBGridEh1->rowCount() > 1)
        labels.DBGridEh1->item(1, 8)->setData(Qt::EditRole, 3);
    s.shoot(&labels, QStringLiteral("TfrmPrintBarCode"));
}

} // namespace vx
