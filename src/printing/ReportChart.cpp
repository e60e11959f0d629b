/*
 * Builds a chart from report rows by choosing one category column and up to three figure columns,
 * summing the figures per category, then picking the chart kind and order from the result.
 * ChartOfRows does the choosing and summing, with numberOf reading cells as Currency, categoryOf
 * turning cells into category text, and inOrder reordering categories together with their values.
 * WriteChartFile lays the result out on a single page and writes PNG or PDF.
 */
#include "printing/ReportChart.h"

#include "common/Error.h"
#include "printing/engine/Render.h"

#include <QFileInfo>
#include <QHash>
#include <QImage>

#include <algorithm>
#include <numeric>

namespace vx::printing {

namespace {

constexpr int kTop = 20;

std::optional<Currency> numberOf(const db::Value& v) {
    if (db::isNull(v))
        return std::nullopt;
    if (const auto* c = std::get_if<Currency>(&v))
        return *c;
    if (const auto* i = std::get_if<qint64>(&v))
        return Currency::fromInt(*i);
    // Anything else, a double included, is read back from its text, and text that is no number
    // gives nullopt.
    return Currency::parse(db::toText(v));
}

// The categories with their values in the order `before` gives (stable).
template <class Before> ChartData inOrder(const ChartData& d, Before before) {
    // Sorts a list of category positions rather than the data itself, so each series' values move
    // with their category; every series must hold one value per category.
    QList<int> order(d.categories.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), before);
    ChartData out;
    for (const ChartSeries& s : d.series)
        out.series.append({s.name, {}});
    for (int i : order) {
        out.categories.append(d.categories[i]);
        for (int s = 0; s < out.series.size(); ++s)
            out.series[s].values.append(d.series[s].values[i]);
    }
    return out;
}

QString categoryOf(const db::Value& v, ChartColumn::Kind kind) {
    if (kind == ChartColumn::Kind::Date)
        if (const auto* d = std::get_if<QDate>(&v))
            return d->toString(QStringLiteral("yyyy-MM-dd"));
    return db::toText(v).trimmed();
}

} // namespace

ReportChart ChartOfRows(const QList<ChartColumn>& columns, const QList<QVector<db::Value>>& rows,
                        const QString& title, std::optional<ChartKind> kind) {
    ReportChart out;
    out.style.title = title;
    const auto category = std::find_if(columns.begin(), columns.end(), [](const ChartColumn& c) {
        return c.kind == ChartColumn::Kind::Date;
    });
    // The category is the first date column; failing that, the first text column whose title
    // contains a name marker, and failing that the first text column with any title.
    const ChartColumn* cat = category != columns.end() ? &*category : nullptr;
    // Of the texts, a name reads better than a code beside a bar.
    for (const bool named : {true, false})
        for (const ChartColumn& c : columns)
            if (!cat && c.kind == ChartColumn::Kind::Text &&
                (!named || c.title.contains(QStringLiteral("名称")) ||
                 c.title.contains(QStringLiteral("姓名"))))
                cat = &c;
    QList<const ChartColumn*> values;
    // Takes up to three summed figure columns, trying amounts first and counts only when no summed
    // amount exists; with no summed figure at all, the first number column is used alone.
    for (const bool money : {true, false}) {
        for (const ChartColumn& c : columns)
            if (c.kind == ChartColumn::Kind::Number && c.summed && c.money == money && values.size() < 3)
                values.append(&c);
        if (!values.isEmpty())
            break;
    }
    if (values.isEmpty())
        for (const ChartColumn& c : columns)
            if (c.kind == ChartColumn::Kind::Number) {
                values.append(&c);
                break;
            }
    if (!cat || values.isEmpty())
        return out;

    // One point per category, its figures summed (a detail report lists a date many times).
    QHash<QString, int> at;
    for (const ChartColumn* v : values)
        out.data.series.append({v->title, {}});
    for (const QVector<db::Value>& row : rows) {
        // Each new category appends an empty slot to every series, keeping all series as long as
        // the category list.
        const QString c = categoryOf(row.value(cat->index), cat->kind);
        int i = at.value(c, -1);
        if (i < 0) {
            i = int(out.data.categories.size());
            at.insert(c, i);
            out.data.categories.append(c);
            for (ChartSeries& s : out.data.series)
                s.values.append(std::nullopt);
        }
        for (int s = 0; s < values.size(); ++s)
            if (const auto n = numberOf(row.value(values[s]->index))) {
                std::optional<Currency>& cell = out.data.series[s].values[i];
                // A cell that is null or no number leaves the slot as it is, so a category without
                // figures stays empty rather than zero.
                cell = cell ? *cell + *n : *n;
            }
    }
    const int n = int(out.data.categories.size());
    if (cat->kind == ChartColumn::Kind::Date) {
        // Over time, in the order of time.
        out.data =
            inOrder(out.data, [&](int a, int b) { return out.data.categories[a] < out.data.categories[b]; });
        // Without an override, 13 or more dates draw a line and 12 or fewer draw bars.
        out.style.kind = kind.value_or(n > 12 ? ChartKind::Line : ChartKind::Bar);
        return out;
    }
    // A ring needs a single series, at most eight categories and no negative value; otherwise the
    // chart is horizontal bars.
    const bool shares = values.size() == 1 && n <= 8 &&
                        std::all_of(out.data.series[0].values.begin(), out.data.series[0].values.end(),
                                    [](const std::optional<Currency>& v) { return !v || *v >= Currency(); });
    out.style.kind = kind.value_or(shares ? ChartKind::Ring : ChartKind::HorizontalBar);
    // An override to line or bar keeps the categories in first-seen order, with no ranking.
    if (out.style.kind == ChartKind::Line || out.style.kind == ChartKind::Bar)
        return out;
    // A ranking: the biggest first, the top 20 and the rest together as "其他".
    const auto first = [&](int i) { return out.data.series[0].values[i].value_or(Currency()); };
    // Descending by the first series, with empty slots counted as zero; the sort is stable, so
    // ties keep first-seen order.
    ChartData ranked = inOrder(out.data, [&](int a, int b) { return first(b) < first(a); });
    // With 25 categories the first 20 stay and the other 5 are summed per series into one extra
    // category, giving 21 points.
    if (n > kTop) {
        for (ChartSeries& s : ranked.series) {
            Currency rest;
            for (const std::optional<Currency>& v : s.values.mid(kTop))
                rest += v.value_or(Currency());
            s.values = s.values.mid(0, kTop);
            s.values.append(rest);
        }
        ranked.categories = ranked.categories.mid(0, kTop);
        ranked.categories.append(QStringLiteral("其他"));
    }
    out.data = ranked;
    return out;
}

void WriteChartFile(const ReportChart& chart, const QString& path, double dpi) {
    Document doc;
    doc.name = chart.style.title;
    doc.width = 200;
    doc.height = 120;
    Page page;
    page.items = LayOutChart(chart.style, chart.data, QRectF(5, 5, doc.width - 10, doc.height - 10));
    doc.pages.append(page);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("pdf")) {
        WritePdf(doc, path);
        return;
    }
    // A suffix other than pdf or png is refused before anything is written.
    if (suffix != QStringLiteral("png"))
        throw Error(QStringLiteral("图表只能写成PNG或PDF文件：") + path);
    if (!RenderPageImage(doc, 0, dpi).save(path, "PNG"))
        throw Error(QStringLiteral("无法写入文件“%1”").arg(path));
}

} // namespace vx::printing
