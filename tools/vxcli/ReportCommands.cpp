/*
 * Runs a report definition from the command line the way its window would. RunReport resolves the
 * report by kind, fills the period, filters, group and state into ReportParams, builds the
 * statement, and then draws a chart, streams rows as JSON through WriteRows, or fetches the whole
 * result into an xlsx table. ReportStatementFor and ReportRightsModule give the print commands the
 * same statement and rights module. Unknown kinds and bad options throw UserError warnings.
 */
#include "ReportCommands.h"
#include "CliJson.h"

#include "common/Text.h"
#include "common/UserError.h"
#include "data/Categories.h"
#include "data/UnitDm.h"
#include "printing/ReportChart.h"
#include "reports/ReportQueries.h"
#include "spreadsheet/ExcelExport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vx::cli {

using namespace vx::reports;

namespace {

// The error for an unknown kind lists every available kind, so the operator can pick one.
const ReportDef& reportOf(const QString& kind) {
    const ReportDef* def = FindReport(kind);
    if (!def) {
        QStringList kinds;
        for (const ReportDef& d : AllReports())
            kinds << d.kind;
        throw UserError(MessageKind::Warning, QStringLiteral("没有这个报表：") + kind +
                                                  QStringLiteral("\n可用的报表：") + kinds.join(u", "_qs));
    }
    return *def;
}

// The option name is passed only to say which option carried the bad date.
QDate dateOf(const QString& text, const char* option) {
    const QDate d = CliDate(text);
    if (!d.isValid())
        throw UserError(MessageKind::Warning,
                        QString::fromLatin1(option) + QStringLiteral(" takes a date YYYY-MM-DD"));
    return d;
}

// As the listing commands print a value, with an empty text as null too.
QJsonValue jsonOf(const db::Value& v) {
    const QJsonValue j = JsonValueOf(v);
    // An empty string becomes null, so "" prints as null while "0" stays as it is.
    return j.isString() && j.toString().isEmpty() ? QJsonValue(QJsonValue::Null) : j;
}

ExportColumn exportColumn(const ReportColumn& c, const Tdm& dm) {
    ExportColumn e;
    e.title = c.title;
    // Count, Price and Money take their number format from the account settings; Discount is
    // numeric with no format; Bool and every other format export as text.
    switch (c.format) {
    case ColumnFormat::Count:
        e.kind = ExportKind::Number;
        e.format = dm.Set.CountSet;
        break;
    case ColumnFormat::Price:
        e.kind = ExportKind::Number;
        e.format = dm.Set.PriceSet;
        break;
    case ColumnFormat::Money:
        e.kind = ExportKind::Number;
        e.format = dm.Set.MoneySet;
        break;
    case ColumnFormat::Discount:
        e.kind = ExportKind::Number; // every place it holds
        break;
    case ColumnFormat::Date:
        e.kind = ExportKind::Date;
        break;
    default:
        e.kind = ExportKind::Text;
    }
    return e;
}

// What the grid shows for a flag column.
db::Value shownFlag(const ReportColumn& c, const db::Value& v) {
    // Only non-null Bool columns change; the known flag fields, matched in any case, get their own
    // words, and any other flag reads as yes or no.
    if (c.format != ColumnFormat::Bool || db::isNull(v))
        return v;
    const bool on = db::toBool(v);
    const QString f = c.field.toUpper();
    if (f == QStringLiteral("ISSH"))
        return on ? QStringLiteral("已审核") : QStringLiteral("未审核");
    if (f == QStringLiteral("ISPRINT"))
        return on ? QStringLiteral("已打印") : QStringLiteral("未打印");
    if (f == QStringLiteral("ISOVER"))
        return on ? QStringLiteral("已结算") : QStringLiteral("未结算");
    return on ? QStringLiteral("是") : QStringLiteral("否");
}

} // namespace

QString ReportRightsModule(const QString& kind) {
    return reportOf(kind).rightsModule;
}

BoundSql ReportStatementFor(const QString& kind, QDate& from, QDate& to, const QDate& today) {
    const ReportDef& def = reportOf(kind);
    // from and to are references: an invalid one is overwritten with the opening period and the
    // caller sees it.
    const QPair<QDate, QDate> opening = OpeningPeriod(def, today);
    if (!from.isValid())
        from = opening.first;
    if (!to.isValid())
        to = opening.second;
    ReportParams p;
    p.from = from;
    p.to = to;
    // The ShCombo choice gets every state; any other choice gets confirmed bills only.
    p.state = def.stateChoice == StateChoice::ShCombo ? ReportState::All : ReportState::Confirmed;
    return BuildReport(def, p).sql;
}

namespace {

// The chart the report's window shows over the same rows.
void writeChart(Tdm& dm, const ReportDef& def, const ReportStatement& st, const ReportRequest& r) {
    std::optional<printing::ChartKind> kind;
    // The kind word is trimmed and matched in any case; pie maps to the ring chart, and an empty
    // word leaves the kind unset for ChartOfRows to choose.
    const QString k = r.chartKind.trimmed().toLower();
    if (k == QStringLiteral("bar"))
        kind = printing::ChartKind::Bar;
    else if (k == QStringLiteral("line"))
        kind = printing::ChartKind::Line;
    else if (k == QStringLiteral("pie"))
        kind = printing::ChartKind::Ring;
    else if (!k.isEmpty())
        throw UserError(MessageKind::Warning,
                        QStringLiteral("--chart-kind 应为 bar、line 或 pie：") + r.chartKind);
    // The chart needs the whole result in memory, unlike the streamed JSON path.
    const db::ResultTable t = FetchBound(dm, st.sql);
    QList<printing::ChartColumn> columns;
    for (const ReportColumn& c : st.columns) {
        printing::ChartColumn col;
        col.title = c.title;
        // Date stays date, Text and Bool become text, and every other format is a number the chart
        // can plot.
        col.kind = c.format == ColumnFormat::Date ? printing::ChartColumn::Kind::Date
                   : c.format == ColumnFormat::Text || c.format == ColumnFormat::Bool
                       ? printing::ChartColumn::Kind::Text
                       : printing::ChartColumn::Kind::Number;
        col.summed = c.summed;
        col.money = c.format == ColumnFormat::Money;
        col.index = t.columnIndex(c.field);
        // Columns the result does not contain are dropped rather than plotted empty.
        if (col.index >= 0)
            columns.append(col);
    }
    const printing::ReportChart chart = printing::ChartOfRows(columns, t.rows, def.caption, kind);
    if (chart.data.series.isEmpty())
        throw UserError(MessageKind::Warning, QStringLiteral("该报表没有可以画成图表的数值列：") + def.kind);
    printing::WriteChartFile(chart, r.chart);
}

} // namespace

void RunReport(Tdm& dm, const ReportRequest& r, const QDate& today, std::FILE* out) {
    const ReportDef& def = reportOf(r.kind);
    ReportParams p;
    const QPair<QDate, QDate> opening = OpeningPeriod(def, today);
    // An empty option takes the opening period; a given one must parse exactly or throws.
    p.from = r.from.isEmpty() ? opening.first : dateOf(r.from, "--from");
    p.to = r.to.isEmpty() ? opening.second : dateOf(r.to, "--to");
    for (const QString& f : r.filters) {
        const qsizetype eq = f.indexOf(u'=');
        // Rejects a filter with no '=' or with nothing before it. Example: "=x" gives index 0 and
        // throws; "name= a" becomes key NAME with value " a", the value left untrimmed.
        if (eq <= 0)
            throw UserError(MessageKind::Warning, QStringLiteral("--filter takes COLUMN=VALUE: ") + f);
        p.filters.insert(f.left(eq).trimmed().toUpper(), f.mid(eq + 1));
    }
    if (def.kind == QStringLiteral("ViewStock")) {
        // As the stock view lists: the settings, and a category with every category below it.
        p.hideZero = dm.Set.iShowZero != 0;
        p.activeOnly = dm.Set.SpState == 1;
        // CLASSID is taken out of the filters and handled here; the text before the first ')' must
        // be an integer, so "12)x" gives 12 and plain "12" also gives 12.
        if (const QString cls = p.filters.take(QStringLiteral("CLASSID")).trimmed(); !cls.isEmpty()) {
            bool ok = false;
            const int id = cls.section(u')', 0, 0).toInt(&ok);
            if (!ok)
                throw UserError(MessageKind::Warning, QStringLiteral("类别不正确：") + cls);
            // The category's subtree is used; an empty subtree falls back to the id alone.
            p.classIds = LoadClassRows(dm, ZlSpClassTable()).subtree(id);
            if (p.classIds.isEmpty())
                p.classIds = {id};
        }
        // Any EXACT filter, whatever its value, is removed and switches on exact search.
        p.exactSearch = p.filters.remove(QStringLiteral("EXACT")) > 0;
    }
    if (!r.group.isEmpty() && def.groups.isEmpty())
        throw UserError(MessageKind::Warning, QStringLiteral("该报表没有统计类型：") + def.kind);
    p.group = r.group.trimmed();

    const QString state = r.state.trimmed().toLower();
    // A report with no state choice refuses any --state; otherwise empty means the window's
    // opening state and the three words map directly.
    if (def.stateChoice == StateChoice::None) {
        if (!state.isEmpty())
            throw UserError(MessageKind::Warning,
                            QStringLiteral("该报表只统计已审核单据，没有状态选项：") + def.kind);
    } else if (state.isEmpty()) {
        // As the window opens: the radio buttons on confirmed bills, the state combo unticked.
        p.state = def.stateChoice == StateChoice::Radio ? ReportState::Confirmed : ReportState::All;
    } else if (state == QStringLiteral("confirmed")) {
        p.state = ReportState::Confirmed;
    } else if (state == QStringLiteral("draft")) {
        p.state = ReportState::Draft;
    } else if (state == QStringLiteral("all")) {
        p.state = ReportState::All;
    } else {
        throw UserError(MessageKind::Warning, QStringLiteral("--state takes confirmed, draft or all"));
    }

    const ReportStatement st = BuildReport(def, p);
    // A chart path wins over both the workbook and JSON output.
    if (!r.chart.isEmpty()) {
        writeChart(dm, def, st, r);
        return;
    }
    if (r.xlsx.isEmpty()) {
        WriteRows(dm, st.sql, out, jsonOf);
        return;
    }
    // The workbook path fetches the whole result, then copies cells in the statement's column
    // order.
    const db::ResultTable t = FetchBound(dm, st.sql);
    ExportTable table;
    QList<int> index;
    for (const ReportColumn& c : st.columns) {
        table.cols.append(exportColumn(c, dm));
        index.append(t.columnIndex(c.field));
    }
    for (const auto& row : t.rows) {
        QVector<db::Value> cells;
        for (int i = 0; i < st.columns.size(); ++i)
            cells.append(index[i] < 0 ? db::Value{} : shownFlag(st.columns[i], row.value(index[i])));
        table.rows.append(cells);
    }
    QString error;
    if (!WriteXlsx(table, ExportSheetName(def.caption), r.xlsx, &error))
        throw UserError(MessageKind::Error, QStringLiteral("无法写入文件：") + r.xlsx + u' ' + error);
}

QDate CliDate(const QString& text) {
    // Trimmed, then the format must match exactly, so a month or day without its leading zero
    // gives an invalid date.
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
}

} // namespace vx::cli
