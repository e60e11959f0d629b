/*
 * Renders every template of each report kind to PNG files in `dir`, filling one print job per kind
 * with sample data. Bill kinds use the bill with the most lines under the type's prefix. The
 * serial-barcode kind uses labels for up to four goods that have a serial number. Report-window
 * kinds run the report query over a wide date range. A kind that matches no branch still renders
 * with an otherwise empty job.
 */
#include "TemplateShots.h"

#include "bills/BillTypes.h"
#include "data/UnitDm.h"
#include "printing/Labels.h"
#include "printing/PrintService.h"
#include "printing/engine/Render.h"
#include "reports/ReportQueries.h"
#include "ui/AppContext.h"

#include <QDir>

#include <cstdio>

namespace vx {

namespace {

// Runs `sql` in a read-only transaction and returns the first column of every row as text,
// committing only after all rows are read.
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

void RenderTemplateShots(AppContext& ctx, const QString& dir) {
    using namespace vx::printing;
    QDir().mkpath(dir);
    for (int k = 0; k < ReportKindCount; ++k) {
        const auto kind = TBillType(k);
        PrintJob job;
        job.kind = kind;
        if (const auto bill = BillOfKind(kind)) {
            const auto& t = bills::BillType(*bill);
            // The bill with the most lines shows the table best.
            const QStringList codes =
                values(ctx.dm, QStringLiteral(
                                   "SELECT FIRST 1 h.BILLCODE FROM %1 h WHERE h.BILLCODE STARTING WITH '%2' "
                                   "ORDER BY (SELECT COUNT(*) FROM %3 l WHERE l.BILLCODE=h.BILLCODE) DESC")
                                   .arg(t.headerTable, t.prefix, t.lineTable));
            // With no bill of this prefix, this kind's templates are not rendered at all.
            if (codes.isEmpty())
                continue;
            job.billCode = codes.first();
        } else if (kind == TBillType::btBarCodeBySn) {
            QList<LabelItem> items;
            for (const QString& c :
                 values(ctx.dm, QStringLiteral("SELECT FIRST 4 SPCODE FROM ZLSPINFO WHERE "
                                               "SPSN IS NOT NULL AND SPSN<>'' ORDER BY SPCODE"))) {
                LabelItem l = GoodsLabel(ctx.dm, c);
                // Each sample label gets a quantity of 3.
                l.qty = 3;
                items.append(l);
            }
            job.rows = LabelRows(items);
        } else if (const QString window = ReportWindowOfKind(kind); !window.isEmpty()) {
            const reports::ReportDef* def = reports::FindReport(window);
            if (!def)
                continue;
            reports::ReportParams p;
            // The range runs from January 1 three years back to tomorrow; in 2024, for example, it
            // runs from 2021-01-01 to the day after today.
            p.from = job.beginDate = QDate(QDate::currentDate().year() - 3, 1, 1);
            p.to = job.endDate = QDate::currentDate().addDays(1);
            p.state = def->stateChoice == reports::StateChoice::ShCombo ? reports::ReportState::All
                                                                        : reports::ReportState::Confirmed;
            job.master = reports::BuildReport(*def, p).sql;
            // The detail band reuses the master query.
            job.detail = job.master;
        }
        const QList<TemplateRow> rows = LoadTemplates(ctx.dm, kind, true);
        for (int i = 0; i < rows.size(); ++i) {
            // The third template of a kind, for example, is written as KIND-3.png.
            const QString file = dir + QStringLiteral("/%1-%2.png").arg(KindName(kind)).arg(i + 1);
            try {
                WriteImages(PrepareReport(ctx.dm, rows[i].name, BuildReportData(ctx.dm, job)), file, 110);
            } catch (const std::exception& e) {
                // A failing template is logged with its name, and the loop goes on to the next
                // one.
                std::fprintf(stderr, "%s: %s\n", rows[i].name.toUtf8().constData(), e.what());
            }
        }
    }
}

} // namespace vx
