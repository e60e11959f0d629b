#pragma once

// Charts drawn by the report engine: bars (vertical, horizontal, grouped, stacked), lines and
// pies or rings, laid out into the same primitives as every other object, in millimetres, so
// that the preview, PDF, images and printers draw them alike.

#include "printing/engine/Layout.h"

#include <QColor>
#include <QList>
#include <QStringList>

#include <optional>

namespace vx::printing {

struct ChartSeries {
    QString name;
    QList<std::optional<Currency>> values; // one per category; nullopt where the data has none
};

struct ChartData {
    QStringList categories;
    QList<ChartSeries> series;
};

struct ChartStyle {
    ChartKind kind = ChartKind::Bar;
    QString title;
    bool legend = true;
    bool valueLabels = true;                     // on each bar where there is room
    QString format = QStringLiteral("#,##0.##"); // of the axis and the values
    Font font = [] {
        Font f;
        f.size = 7;
        return f;
    }();
};

// The data of a chart from the rows of a data set: one category per row (in the rows' order)
// and one series per value column; or, with `seriesColumn`, one series per distinct value of
// that column, its cells summed by category. Values that are no numbers count as missing.
// Throws LayoutError naming a column the data set lacks.
ChartData ChartDataOf(const DataSet& rows, const QString& category, const QStringList& values,
                      const QString& seriesColumn = {});

// An axis from `min` to `max` in steps of 1, 2 or 5 times a power of ten, covering lo..hi
// (and zero) in about `ticks` steps.
struct ChartAxis {
    double min = 0, max = 1, step = 1;
};
ChartAxis RoundAxis(double lo, double hi, int ticks = 5);

// The i-th colour of the palette: neighbours differ in lightness, so a grey print tells them apart.
QColor ChartColor(int i);

// The chart in `box`. Texts never overlap: category labels are thinned out and shortened to
// their room, values are written only where they fit.
QList<Primitive> LayOutChart(const ChartStyle& style, const ChartData& data, const QRectF& box);

} // namespace vx::printing
