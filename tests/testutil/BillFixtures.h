#pragma once

// Sample goods, warehouses and bills for the bill tests.

#include "bills/BillModel.h"
#include "testutil/TestDb.h"

namespace vx::test {

using bills::BillCode;
using bills::BillDocument;
using bills::BillLine;

// Goods S1..Sn (purchase price 2, sales price 3), warehouses 主仓 and 分仓, employee 张三,
// supplier K1 and department 1.
void AddSampleMasterData(DmFixture& f, int goods = 3);

// A line of goods, quantity and price (nullptr: none), read from text as an input would be.
BillLine Line(const QString& spCode, const char* qty, const char* price);
// A stock-taking line: goods and counted quantity.
BillLine Counted(const char* spCode, const char* counted);
BillDocument MakeBill(BillCode type, const QList<BillLine>& lines,
                      const QString& ck = QStringLiteral("主仓"));

// STOCKINFO (qty, price) of a pair as text "qty@price" ("none" when there is no row; an empty
// price shows as "qty@").
QString StockOf(DmFixture& f, const QString& ck, const QString& sp);

} // namespace vx::test
