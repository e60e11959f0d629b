#pragma once

// The corrections of the stock view and `vxcli stock`: cost prices and quantities put right,
// and stock rows no bill mentions removed. Each runs in one transaction; a refusal is a
// UserError with the text the window shows.

#include "common/Currency.h"

#include <QList>
#include <QString>

namespace vx {
class Tdm;
}

namespace vx::bills {

struct StockKey {
    QString ck;
    QString sp;
};

// A typed cost as the price format shows it ("12.3456" with "0.00": 12.35). Not a number:
// "请输入合法数字。".
Currency CostAsShown(const Tdm& dm, const QString& text);

// Sets the cost of one stock row; a row that does not exist is refused ("没有库存数据。").
void SetStockCost(Tdm& dm, const StockKey& key, Currency price);

// The cost of each row from its goods' preset purchase price. Returns the rows changed.
int SetStockCostFromGoods(Tdm& dm, const QList<StockKey>& rows);

// The cost of each row from the discounted price of the latest confirmed purchase receipt of
// its goods into its warehouse; rows never purchased keep theirs. Returns the rows changed.
int SetStockCostFromLastPurchase(Tdm& dm, const QList<StockKey>& rows);

// The quantity of every stock row (of one warehouse and/or goods when given) that confirmed
// bills touch, recomputed as the net of those bills in one statement. Rows no confirmed bill
// touches keep their quantity; costs are left alone. Returns the rows updated.
qint64 RecomputeStockQty(Tdm& dm, const QString& ck = QString(), const QString& sp = QString());

// The statement RecomputeStockQty runs (for the benchmark and the plan check).
QString RecomputeStockQtySql(bool byWarehouse, bool byGoods);

// Deletes a stock row that no bill of any state mentions in its warehouse; otherwise
// "已有单据在引用了此件商品，不能删除。".
void DeleteStockRow(Tdm& dm, const StockKey& key);

} // namespace vx::bills
