/*
 * Builds chart data from data-set rows and lays a chart out as drawing primitives in millimetres.
 * ChartDataOf turns rows into categories and series. LayOutChart hands the style, data and box to
 * a short-lived ChartLayout, whose run draws the title and then the legend. The plot area that
 * remains goes to the pie, horizontal or vertical layout. Those layouts append to the shared m_out
 * list. They use RoundAxis for the value scale, ChartColor for series or slice colours, and the
 * local helpers to size, shorten and place the text runs.
 */
#include "printing/engine/Chart.h"

#include "printing/engine/Expression.h"

#include <QHash>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace vx::printing {

namespace {

// All lengths here are in millimetres, like the box the chart is given.
constexpr double Gap = 1.0;    // mm between texts and what they label
constexpr double Swatch = 3.0; // mm, a legend's colour square
constexpr double TickLength = 1.0;

const QColor GridColor(210, 210, 210);
const QColor AxisColor(90, 90, 90);

// The value is rounded to four decimals as text and parsed as a Currency, so that FormatNumber can
// apply the style's format. If parsing fails, plain QString::number is used instead.
QString formatted(double v, const QString& format) {
    const std::optional<Currency> c = Currency::parse(QString::number(v, 'f', 4));
    return c ? FormatNumber(*c, format) : QString::number(v);
}

// The text cut to `width` with an ellipsis, or empty when not even one character fits.
QString elided(const QString& text, const Font& f, double width) {
    if (TextWidth(text, f) <= width)
        return text;
    const QString dots = QStringLiteral("…");
    // Tries ever shorter prefixes, from one character short down to a single character, and
    // returns the longest one that fits with the ellipsis.
    for (qsizetype n = text.size() - 1; n > 0; --n) {
        const QString t = text.left(n) + dots;
        if (TextWidth(t, f) <= width)
            return t;
    }
    return {};
}

Primitive line(QPointF a, QPointF b, const QColor& color, double width) {
    Primitive p;
    p.kind = Primitive::Kind::Polyline;
    p.points = QPolygonF({a, b});
    p.color = color;
    p.lineWidth = width;
    return p;
}

// The rect is normalized so that a bar drawn from a higher y to a lower one still has a positive
// size. A line width of zero means the fill has no outline.
Primitive filled(const QRectF& r, const QColor& color) {
    Primitive p;
    p.kind = Primitive::Kind::Rect;
    p.rect = r.normalized();
    p.fill = color;
    p.lineWidth = 0;
    return p;
}

// A text centred on `centre` (horizontally), its top at `top`.
Primitive centred(const QString& text, const Font& f, double centre, double top) {
    return TextRun(text, f, QPointF(centre - TextWidth(text, f) / 2, top));
}

// A missing value counts as 0, so it neither raises nor lowers a range or a sum.
double valueOf(const std::optional<Currency>& v) {
    return v ? v->toDouble() : 0.0;
}

struct Legend {
    QList<Primitive> items;
    double height = 0;
};

// Swatches with their names in rows across `width`, the first row's top at `top`, in at most
// `rows` rows; what does not fit ends in "…".
Legend legendOf(const QStringList& names, const Font& f, double left, double top, double width, int rows) {
    Legend out;
    const double lh = LineHeight(f);
    const QString more = QStringLiteral("…");
    double x = left, y = top;
    // Swatch colour i matches ChartColor(i), so the legend uses the same index as the series, or
    // for a pie, the category.
    for (int i = 0; i < names.size(); ++i) {
        const QString name = elided(names[i], f, width - Swatch - Gap);
        const double w = Swatch + Gap + TextWidth(name, f) + 2 * Gap;
        // The `x > left` test always places the first entry of a row, even when it is wider than
        // the row. This prevents an endless wrap.
        if (x > left && x + w > left + width) {
            // This stops when one more row would end below `rows` lines. For example, with lh 3,
            // top 0 and rows 2: wrapping from y 0 is allowed (6 ≤ 6.001), but from y 3 it is not
            // (9 > 6.001).
            if (y + 2 * lh > top + rows * lh + 0.001) {
                if (x + TextWidth(more, f) <= left + width)
                    out.items.append(TextRun(more, f, QPointF(x, y)));
                break;
            }
            x = left;
            y += lh;
        }
        // The swatch is shrunk to 0.8 of a line for small fonts and centred vertically in its
        // line.
        const double side = std::min(Swatch, lh * 0.8);
        out.items.append(filled(QRectF(x, y + (lh - side) / 2, side, side), ChartColor(i)));
        out.items.append(TextRun(name, f, QPointF(x + Swatch + Gap, y)));
        x += w;
    }
    // The height covers the rows that were used, up to the last one placed. An empty list takes no
    // room.
    out.height = names.isEmpty() ? 0 : y + lh - top;
    return out;
}

// Holds references to the style and data, so it must not outlive them; LayOutChart uses it as a
// temporary. Every layout step appends to m_out in drawing order.
class ChartLayout {
public:
    ChartLayout(const ChartStyle& style, const ChartData& data, const QRectF& box)
        : m_style(style), m_data(data), m_box(box), m_font(style.font) {}

    QList<Primitive> run() {
        QRectF area = m_box;
        // The title is 1.3 times the font size and bold, shortened to the box width. Its line and
        // a gap are taken off the top of the area.
        if (!m_style.title.isEmpty()) {
            Font title = m_font;
            title.size = m_font.size * 1.3;
            title.bold = true;
            const QString t = elided(m_style.title, title, area.width());
            m_out.append(centred(t, title, area.center().x(), area.top()));
            area.setTop(area.top() + LineHeight(title) + Gap);
        }
        const bool pie = m_style.kind == ChartKind::Pie || m_style.kind == ChartKind::Ring;
        // A legend appears only for pies, or for more than one series, where colours need names.
        if (m_style.legend && (pie || m_data.series.size() > 1)) {
            QStringList names;
            if (pie)
                names = pieLegendNames();
            else
                for (const ChartSeries& s : m_data.series)
                    names.append(s.name);
            // Measured first, then placed at the bottom; it takes at most a third of the height.
            const int rows = std::max(1, int(area.height() / 3 / LineHeight(m_font)));
            // The first pass at top 0 only measures the height. The second pass places the legend
            // that same distance above the area's bottom.
            const Legend probe = legendOf(names, m_font, area.left(), 0, area.width(), rows);
            const double top = area.bottom() - probe.height;
            const Legend legend = legendOf(names, m_font, area.left(), top, area.width(), rows);
            m_out += legend.items;
            area.setBottom(top - Gap);
        }
        // When too little room is left for a plot, only the title and legend are returned.
        if (area.height() <= 2 * LineHeight(m_font) || area.width() <= 10)
            return m_out;
        if (pie)
            layOutPie(area);
        else if (m_style.kind == ChartKind::HorizontalBar)
            layOutHorizontal(area);
        else
            layOutVertical(area);
        // Texts without their own clip are clipped to the whole chart box, so nothing drawn by the
        // chart spills outside it.
        for (Primitive& p : m_out)
            if (p.kind == Primitive::Kind::Text && p.clip.isNull())
                p.clip = m_box;
        return m_out;
    }

private:
    bool stacked() const { return m_style.kind == ChartKind::StackedBar; }
    int categories() const { return int(m_data.categories.size()); }

    // The value range the axis must cover: each value, or each category's sums when stacked.
    std::pair<double, double> range() const {
        // Starting at zero keeps zero inside the range, so bars always have a baseline. When
        // stacked, positives and negatives are summed apart: for values 5, -2 and 3 in one
        // category, the range reaches 8 and -2.
        double lo = 0, hi = 0;
        for (int c = 0; c < categories(); ++c) {
            double pos = 0, neg = 0;
            for (const ChartSeries& s : m_data.series) {
                const double v = valueOf(s.values.value(c));
                if (stacked())
                    (v >= 0 ? pos : neg) += v;
                else
                    lo = std::min(lo, v), hi = std::max(hi, v);
            }
            if (stacked())
                lo = std::min(lo, neg), hi = std::max(hi, pos);
        }
        return {lo, hi};
    }

    QStringList tickTexts(const ChartAxis& axis) const {
        QStringList out;
        // llround absorbs floating-point error in the division. For example, 0 to 100 in steps of
        // 20 gives 5 steps and 6 labels.
        const int n = int(std::llround((axis.max - axis.min) / axis.step));
        for (int i = 0; i <= n; ++i)
            out.append(formatted(axis.min + i * axis.step, m_style.format));
        return out;
    }

    // Every k-th label from the first, k the least that gives each its room: labels `room`
    // apart, none wider than k rooms less a gap.
    int labelStep(const QStringList& labels, double room, double extent) const {
        // When extent is positive it stands in for every label's size; the horizontal chart passes
        // the line height because its labels stack vertically.
        double widest = 0;
        for (const QString& l : labels)
            widest = std::max(widest, extent > 0 ? extent : TextWidth(l, m_font));
        int k = 1;
        // For example, widest 20, Gap 1 and room 8: k = 1 fails (21 > 8), k = 2 fails (21 > 16), k
        // = 3 holds. k never exceeds the label count.
        while (k < labels.size() && widest + Gap > room * k)
            ++k;
        return k;
    }

    void layOutVertical(QRectF area) {
        const auto [lo, hi] = range();
        const ChartAxis axis = RoundAxis(lo, hi);
        const QStringList ticks = tickTexts(axis);
        double tickWidth = 0;
        for (const QString& t : ticks)
            tickWidth = std::max(tickWidth, TextWidth(t, m_font));
        const double lh = LineHeight(m_font);
        // The left side makes room for the widest tick label and the tick. Half a line at the top
        // keeps the top tick label, which is centred on its line, inside the area. A line plus a
        // gap at the bottom is kept for category labels.
        const QRectF plot(area.left() + tickWidth + Gap + TickLength, area.top() + lh / 2,
                          area.width() - tickWidth - Gap - TickLength, area.height() - lh / 2 - lh - Gap);
        if (plot.width() <= 0 || plot.height() <= 0)
            return;
        // axis.min maps to the plot's bottom and axis.max to its top. RoundAxis always returns max
        // > min, so the division is never by zero.
        const auto yOf = [&](double v) {
            return plot.bottom() - (v - axis.min) / (axis.max - axis.min) * plot.height();
        };
        // Each tick gets a gridline and a label, right-aligned against the tick and vertically
        // centred on it.
        for (int i = 0; i < ticks.size(); ++i) {
            const double y = yOf(axis.min + i * axis.step);
            m_out.append(line(QPointF(plot.left(), y), QPointF(plot.right(), y), GridColor, 0.1));
            m_out.append(
                TextRun(ticks[i], m_font,
                        QPointF(plot.left() - TickLength - Gap - TextWidth(ticks[i], m_font), y - lh / 2)));
        }
        m_out.append(line(plot.bottomLeft(), plot.topLeft(), AxisColor, 0.2));
        // The zero line is drawn across the plot, so that with negative values the bars visibly
        // start from it.
        const double zero = yOf(0);
        m_out.append(line(QPointF(plot.left(), zero), QPointF(plot.right(), zero), AxisColor, 0.2));

        const int n = categories();
        if (n == 0)
            return;
        // Each category gets an equal slot, with its label and bars centred in it.
        const double slot = plot.width() / n;
        const int k = labelStep(m_data.categories, slot, 0);
        for (int c = 0; c < n; c += k) {
            // A label stays under the plot: near its ends it has only twice the way to the edge.
            const double centre = plot.left() + slot * (c + 0.5);
            // For the first category, centre − plot.left is half a slot, so its label can be at
            // most one slot wide and never reaches left of the plot.
            const double room =
                std::min({slot * k - Gap, 2 * (centre - plot.left()), 2 * (m_box.right() - centre)});
            const QString label = elided(m_data.categories[c], m_font, room);
            if (!label.isEmpty())
                m_out.append(centred(label, m_font, centre, plot.bottom() + Gap));
        }
        // Line charts draw each series as one or more polylines through the slot centres, then
        // return without drawing bars.
        if (m_style.kind == ChartKind::Line) {
            for (int s = 0; s < m_data.series.size(); ++s) {
                QPolygonF run;
                const auto flush = [&] {
                    if (run.size() > 1) {
                        Primitive p;
                        p.kind = Primitive::Kind::Polyline;
                        p.points = run;
                        p.color = ChartColor(s);
                        p.lineWidth = 0.5;
                        m_out.append(p);
                    } else if (run.size() == 1) {
                        // A value with no neighbours on either side still shows, as a 1.2 mm
                        // square in the series colour.
                        m_out.append(
                            filled(QRectF(run[0] - QPointF(0.6, 0.6), QSizeF(1.2, 1.2)), ChartColor(s)));
                    }
                    run.clear();
                };
                for (int c = 0; c < n; ++c) {
                    const std::optional<Currency>& v = m_data.series[s].values.value(c);
                    if (!v) {
                        flush(); // a missing value breaks the line rather than drawing it as 0
                        continue;
                    }
                    run.append(QPointF(plot.left() + slot * (c + 0.5), yOf(v->toDouble())));
                }
                flush();
            }
            return;
        }
        const int series = int(m_data.series.size());
        // Bars take 70% of the slot, centred. Grouped bars share that width: with slot 10 and 3
        // series, each bar is about 2.33 wide and starts 1.5 into the slot.
        const double group = slot * 0.7;
        const double barWidth = stacked() || series == 0 ? group : group / series;
        for (int c = 0; c < n; ++c) {
            double pos = 0, neg = 0;
            for (int s = 0; s < series; ++s) {
                const std::optional<Currency>& v = m_data.series[s].values.value(c);
                if (!v)
                    continue;
                const double value = v->toDouble();
                double from = 0, to = value;
                // Positives stack upward from the running positive sum and negatives downward from
                // the negative sum, so the two never overlap.
                if (stacked()) {
                    double& base = value >= 0 ? pos : neg;
                    from = base;
                    to = base + value;
                    base = to;
                }
                const double x = plot.left() + slot * c + (slot - group) / 2 + (stacked() ? 0 : s * barWidth);
                const QRectF bar(QPointF(x, yOf(from)), QPointF(x + barWidth, yOf(to)));
                // A zero bar has no height and is not drawn, although its value label may still be
                // drawn.
                if (from != to)
                    m_out.append(filled(bar, ChartColor(s)));
                if (!m_style.valueLabels || stacked())
                    continue;
                const QString text = formatted(value, m_style.format);
                const double w = TextWidth(text, m_font);
                // A label sits above a positive bar and below a negative one.
                const double top = value >= 0 ? bar.normalized().top() - lh : bar.normalized().bottom();
                // A label is drawn only if it fits the bar's width and stays within the plot,
                // allowing the half line kept above the top tick.
                if (w <= barWidth && top >= plot.top() - lh / 2 && top + lh <= plot.bottom())
                    m_out.append(centred(text, m_font, x + barWidth / 2, top));
            }
        }
    }

    void layOutHorizontal(QRectF area) {
        const auto [lo, hi] = range();
        const ChartAxis axis = RoundAxis(lo, hi);
        const QStringList ticks = tickTexts(axis);
        const double lh = LineHeight(m_font);
        const int n = categories();
        double labelWidth = 0;
        for (const QString& c : m_data.categories)
            labelWidth = std::max(labelWidth, TextWidth(c, m_font));
        // Category labels may take at most 30% of the width; longer ones are shortened below.
        labelWidth = std::min(labelWidth, area.width() * 0.3);
        // Half the last tick label's width is kept on the right, so that label can be centred on
        // the plot's right edge.
        const double lastTick = ticks.isEmpty() ? 0 : TextWidth(ticks.last(), m_font);
        const QRectF plot(area.left() + labelWidth + Gap, area.top(),
                          area.width() - labelWidth - Gap - lastTick / 2, area.height() - lh - Gap);
        if (plot.width() <= 0 || plot.height() <= 0)
            return;
        const auto xOf = [&](double v) {
            return plot.left() + (v - axis.min) / (axis.max - axis.min) * plot.width();
        };
        // Tick labels along the bottom, thinned like category labels.
        const double tickRoom = plot.width() / std::max<qsizetype>(1, ticks.size() - 1);
        // With a single tick, the room is the whole plot width, which avoids dividing by zero.
        const int tk = labelStep(ticks, tickRoom, 0);
        for (int i = 0; i < ticks.size(); ++i) {
            const double x = xOf(axis.min + i * axis.step);
            m_out.append(line(QPointF(x, plot.top()), QPointF(x, plot.bottom()), GridColor, 0.1));
            const double half = TextWidth(ticks[i], m_font) / 2;
            // Every tick keeps its gridline, but only every tk-th one gets a label, and only when
            // that label lies inside the chart box.
            if (i % tk == 0 && x - half >= m_box.left() && x + half <= m_box.right())
                m_out.append(centred(ticks[i], m_font, x, plot.bottom() + Gap));
        }
        const double zero = xOf(0);
        m_out.append(line(QPointF(zero, plot.top()), QPointF(zero, plot.bottom()), AxisColor, 0.2));
        if (n == 0)
            return;
        const double slot = plot.height() / n;
        // Here the line height is passed as the extent, because stacked category labels need
        // vertical room, not width.
        const int k = labelStep(m_data.categories, slot, lh);
        const int series = int(m_data.series.size());
        const double group = slot * 0.7;
        // There is no stacking in this layout; each series gets an equal share of 70% of the
        // slot's height.
        const double barHeight = series == 0 ? group : group / series;
        for (int c = 0; c < n; ++c) {
            const double top = plot.top() + slot * c;
            if (c % k == 0) {
                const QString label = elided(m_data.categories[c], m_font, labelWidth);
                m_out.append(
                    TextRun(label, m_font,
                            QPointF(plot.left() - Gap - TextWidth(label, m_font), top + slot / 2 - lh / 2)));
            }
            for (int s = 0; s < series; ++s) {
                const std::optional<Currency>& v = m_data.series[s].values.value(c);
                if (!v)
                    continue;
                const double y = top + (slot - group) / 2 + s * barHeight;
                // The bar runs from the zero line to the value, so negative bars extend left of
                // zero once normalized.
                const QRectF bar(QPointF(xOf(0), y), QPointF(xOf(v->toDouble()), y + barHeight));
                if (v->toDouble() != 0)
                    m_out.append(filled(bar, ChartColor(s)));
                if (!m_style.valueLabels)
                    continue;
                const QString text = formatted(v->toDouble(), m_style.format);
                const double w = TextWidth(text, m_font);
                const QRectF b = bar.normalized();
                const double x = v->toDouble() >= 0 ? b.right() + Gap / 2 : b.left() - Gap / 2 - w;
                // A value goes right of a positive bar and left of a negative one. It is dropped
                // when the bar is shorter than a line, or when the text would leave the plot on
                // the left or the box on the right.
                if (barHeight >= lh && x >= plot.left() && x + w <= m_box.right())
                    m_out.append(TextRun(text, m_font, QPointF(x, y + barHeight / 2 - lh / 2)));
            }
        }
    }

    // Only the first series counts, and negative values count as zero, since a slice cannot be
    // negative.
    double pieTotal() const {
        double total = 0;
        if (!m_data.series.isEmpty())
            for (const std::optional<Currency>& v : m_data.series.first().values)
                total += std::max(0.0, valueOf(v));
        return total;
    }

    QStringList pieLegendNames() const {
        QStringList names;
        const double total = pieTotal();
        for (int c = 0; c < categories(); ++c) {
            const double v =
                m_data.series.isEmpty() ? 0 : std::max(0.0, valueOf(m_data.series.first().values.value(c)));
            // For example, 30 out of a total of 80 gives the name with " 37.5%" after it. With no
            // positive total, the bare names are used.
            names.append(m_data.categories[c] +
                         (total > 0 ? QStringLiteral(" %1%").arg(v / total * 100, 0, 'f', 1) : QString()));
        }
        return names;
    }

    void layOutPie(QRectF area) {
        const double total = pieTotal();
        // The pie fits the shorter side of the area and is centred in it.
        const double r = std::min(area.width(), area.height()) / 2;
        const QPointF centre = area.center();
        if (total <= 0 || r <= 1) {
            // Nothing to share: the empty circle, so that the chart is there and says so.
            Primitive p;
            p.kind = Primitive::Kind::Polygon;
            // 91 points at 4° steps outline the circle in grey, with no fill.
            for (int a = 0; a <= 360; a += 4)
                p.points.append(
                    centre + QPointF(r * std::cos(qDegreesToRadians(a)), r * std::sin(qDegreesToRadians(a))));
            p.color = GridColor;
            p.lineWidth = 0.2;
            m_out.append(p);
            return;
        }
        // A ring cuts out an inner circle of 0.55 r. For a pie, the inner radius is 0, so the
        // inner arc collapses to the centre.
        const double inner = m_style.kind == ChartKind::Ring ? r * 0.55 : 0;
        double angle = -90; // from twelve o'clock, clockwise
        for (int c = 0; c < categories(); ++c) {
            const double v = std::max(0.0, valueOf(m_data.series.first().values.value(c)));
            // total > 0 here guarantees that a first series exists. Zero and negative categories
            // get no slice, but they keep their colour index.
            if (v <= 0)
                continue;
            const double sweep = v / total * 360;
            Primitive p;
            p.kind = Primitive::Kind::Polygon;
            // Each step covers at most 3°, with at least two steps per slice. For example, a 90°
            // sweep gives 30 steps and 31 outer points.
            const int steps = std::max(2, int(std::ceil(sweep / 3)));
            for (int i = 0; i <= steps; ++i) {
                const double a = qDegreesToRadians(angle + sweep * i / steps);
                p.points.append(centre + QPointF(r * std::cos(a), r * std::sin(a)));
            }
            // The inner arc is walked back in reverse, so the outer and inner points form one
            // closed outline.
            for (int i = steps; i >= 0; --i) {
                const double a = qDegreesToRadians(angle + sweep * i / steps);
                p.points.append(centre + QPointF(inner * std::cos(a), inner * std::sin(a)));
            }
            // The colour is indexed by category, so it matches that category's swatch in the
            // legend. The white outline separates neighbouring slices.
            p.fill = ChartColor(c);
            p.color = Qt::white;
            p.lineWidth = 0.2;
            m_out.append(p);
            angle += sweep;
        }
    }

    const ChartStyle& m_style;
    const ChartData& m_data;
    QRectF m_box;
    Font m_font;
    QList<Primitive> m_out;
};

} // namespace

// All named columns are looked up before any row is read, so a missing column throws before any
// data is built.
ChartData ChartDataOf(const DataSet& rows, const QString& category, const QStringList& values,
                      const QString& seriesColumn) {
    const auto column = [&](const QString& name) {
        const int i = rows.columnIndex(name);
        if (i < 0)
            throw LayoutError(QStringLiteral("图表：数据集“%1”中没有列“%2”").arg(rows.name, name));
        return i;
    };
    const int cat = column(category);
    QList<int> valueColumns;
    for (const QString& v : values)
        valueColumns.append(column(v));
    ChartData out;
    // Without a series column, each value column becomes a series in the given order, and each row
    // adds one category and one cell to every series.
    if (seriesColumn.isEmpty()) {
        for (int i = 0; i < values.size(); ++i)
            out.series.append({values[i], {}});
        for (const QList<Value>& row : rows.rows) {
            out.categories.append(row.value(cat).toDisplay());
            for (int i = 0; i < valueColumns.size(); ++i)
                out.series[i].values.append(row.value(valueColumns[i]).toNumber());
        }
        return out;
    }
    // One series per value of the series column, summed by category, both in order of appearance.
    const int ser = column(seriesColumn);
    // Only the first value column is used. With none, it is -1: categories and series are still
    // collected, but every cell stays missing.
    const int value = valueColumns.value(0, -1);
    QHash<QString, int> categoryAt, seriesAt;
    for (const QList<Value>& row : rows.rows) {
        const QString c = row.value(cat).toDisplay();
        const QString s = row.value(ser).toDisplay();
        // A new category adds a nullopt cell to every existing series, so all series stay one cell
        // per category.
        if (!categoryAt.contains(c)) {
            categoryAt.insert(c, int(out.categories.size()));
            out.categories.append(c);
            for (ChartSeries& each : out.series)
                each.values.append(std::nullopt);
        }
        if (!seriesAt.contains(s)) {
            seriesAt.insert(s, int(out.series.size()));
            // A new series starts with nullopt in every current category.
            out.series.append({s, QList<std::optional<Currency>>(out.categories.size())});
        }
        if (value < 0)
            continue;
        const std::optional<Currency> v = row.value(value).toNumber();
        if (!v)
            continue;
        std::optional<Currency>& cell = out.series[seriesAt[s]].values[categoryAt[c]];
        // Repeated (category, series) pairs are summed. For example, rows (A,x,1), (A,x,2) and
        // (B,y,5) give categories [A,B], with x = [3, none] and y = [none, 5].
        cell = cell ? *cell + *v : *v;
    }
    return out;
}

// Zero is always inside the axis, to match the bar baseline.
ChartAxis RoundAxis(double lo, double hi, int ticks) {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    // An empty range, such as all zeros, gets a fixed 0..1 axis in steps of 0.2.
    if (hi - lo <= 0)
        return {0, 1, 0.2};
    const double raw = (hi - lo) / std::max(1, ticks);
    // The step is first set to the power of ten at or below the raw step.
    const double power = std::pow(10, std::floor(std::log10(raw)));
    // The round step whose number of steps comes nearest the wish.
    double step = power;
    // For example, 0..83 with 5 ticks: raw 16.6 and power 10. Step 10 gives 8.3 steps, but step 20
    // gives 4.15, which is nearest to 5, so it wins. The axis becomes 0..100 in steps of 20.
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (std::abs((hi - lo) / (m * power) - ticks) < std::abs((hi - lo) / step - ticks))
            step = m * power;
    return {std::floor(lo / step) * step, std::ceil(hi / step) * step, step};
}

QColor ChartColor(int i) {
    // Lightness alternates dark and light, so that neighbours stay apart in grey.
    static const QColor palette[] = {
        QColor(31, 78, 121), QColor(244, 162, 97),  QColor(42, 157, 143), QColor(233, 196, 106),
        QColor(120, 40, 50), QColor(168, 200, 232), QColor(70, 70, 70),   QColor(190, 190, 190),
    };
    constexpr int n = int(std::size(palette));
    // The double modulo maps negative indices too, so -1 gives the last colour.
    return palette[((i % n) + n) % n];
}

QList<Primitive> LayOutChart(const ChartStyle& style, const ChartData& data, const QRectF& box) {
    // The layout object lives only for this call, so its references to style and data never
    // dangle.
    return ChartLayout(style, data, box).run();
}

} // namespace vx::printing
