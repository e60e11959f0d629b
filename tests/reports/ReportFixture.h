#pragma once

// A small hand-made account set for the report tests: a month (March 2026) of bills of every
// type, drafts among them, a goods item deleted after it was sold, a department without its
// category row, and names with a single quote.

#include "reports/ReportQueries.h"
#include "testutil/TestDb.h"

namespace vx::test {

void AddReportData(DmFixture& f);

// Stock rows for the stock reports (主仓 S1 50 at 2.5, 分仓 S1 3, 主仓 S2 4, 主仓 S3 2, 分仓 S3 0,
// 主仓 S9 -1 of the deleted goods); S2 inactive with lower limit 10, S3 with both limits 1.
void AddStockRows(DmFixture& f);

// The period of the data: 1 to 31 March 2026.
reports::ReportParams March(reports::ReportState state = reports::ReportState::Confirmed);

// The rows of a report as "COL=value|COL=value" over the given columns (money and quantities
// with two places), sorted unless asked for the statement's own order, so a table of expected
// rows reads independently of the database's order.
QStringList ReportRows(DmFixture& f, const QString& kind, const reports::ReportParams& p,
                       const QStringList& cols, bool sorted = true);

} // namespace vx::test
