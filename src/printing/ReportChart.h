#pragma once

// The chart a statistics window shows beside its rows, chosen from the rows themselves: a series
// over dates as a line (bars for a dozen points or fewer), a ranking as horizontal bars of the
// top 20 with the rest summed as "其他", a few shares as a ring. vxcli draws the same one.

#include "data/FbDatabase.h"
#include "printing/engine/Chart.h"

#include <optional>

namespace vx::printing {

struct ChartColumn {
    enum class Kind { Text, Date, Number };
    QString title;
    Kind kind = Kind::Text;
    bool summed = false; // a figure the report totals: a value worth drawing
    bool money = false;  // an amount: amounts are drawn before counts, never on one axis with them
    int index = -1;      // in the rows
};

struct ReportChart {
    ChartStyle style;
    ChartData data;
};

// `kind` overrides the choice; the title names the report. Empty data when the rows hold no
// category or no figure to draw.
ReportChart ChartOfRows(const QList<ChartColumn>& columns, const QList<QVector<db::Value>>& rows,
                        const QString& title, std::optional<ChartKind> kind = std::nullopt);

// The chart on a page of its own, written as PNG (at `dpi`) or PDF by the file's extension.
// Throws Error naming the file when it cannot be written.
void WriteChartFile(const ReportChart& chart, const QString& path, double dpi = 150);

} // namespace vx::printing
