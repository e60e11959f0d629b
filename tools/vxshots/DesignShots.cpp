/*
 * Opens the template designer on the first delivery note template, with report data from the first
 * sales bill. It selects the goods name cell and shoots the designer at two sizes.
 */
#include "DesignShots.h"

#include "Shoot.h"
#include "data/UnitDm.h"
#include "printing/PrintService.h"
#include "printing/ui/Unit_Design.h"
#include "ui/AppContext.h"

namespace vx {

void RenderDesignShots(AppContext& ctx, shots::Shooter& s) {
    using namespace vx::printing;
    db::Transaction tr(ctx.dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(ctx.dm.conn(),
                QStringLiteral("SELECT FIRST 1 BILLCODE FROM BUSBILL WHERE BILLTYPE='XS' ORDER BY BILLCODE"));
    q.execute(tr);
    PrintJob job;
    job.kind = TBillType::btSXCH;
    // With no sales bill the job keeps an empty bill code, and the report data is built from it as
    // is.
    if (q.next())
        job.billCode = db::toText(q.value(0));
    tr.commit();
    const QList<TemplateRow> rows = LoadTemplates(ctx.dm, job.kind, false);
    // No delivery note template, no shots.
    if (rows.isEmpty())
        return;
    TfrmDesign designer(rows.first().name, TemplateBytes(ctx.dm, rows.first().name),
                        BuildReportData(ctx.dm, job), ctx.messages, [](const QByteArray&) {});
    // The goods name cell, so that the property panel shows a text object.
    const Template& t = designer.model();
    // Every object of a detail band whose text contains SPNAME is passed to select.
    for (int b = 0; b < t.bands.size(); ++b)
        for (int k = 0; k < t.bands[b].objects.size(); ++k)
            if (t.bands[b].type == BandType::DetailData &&
                t.bands[b].objects[k].text.contains(QStringLiteral("SPNAME")))
                designer.select({DesignRef{b, k}});
    designer.resize(1366, 768);
    s.shoot(&designer, QStringLiteral("TfrmDesign-1366x768"));
    designer.resize(1920, 1080);
    s.shoot(&designer, QStringLiteral("TfrmDesign-1920x1080"));
    designer.hide();
}

} // namespace vx
