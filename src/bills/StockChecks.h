#pragma once

// The stock checks of bill entry and start-up: an outgoing quantity more than the warehouse
// holds, and goods whose stock is outside the limits set for them.

#include "common/Currency.h"
#include "data/FbDatabase.h"

#include <QString>

namespace vx::bills {

// True when the warehouse holds less of the goods than qty (to four places). Goods the
// warehouse never held are no shortage: their first delivery makes the row.
bool CheckStock(db::Attachment& att, const QString& spCode, const QString& ckName, Currency qty);

// The stock rows of goods in use below their lower or above their upper limit; a limit of 0 is
// no limit.
db::ResultTable StockWarningRows(db::Attachment& att);
// Whether there is such a row: the start-up opens the warning window only then.
bool IfShowStockWarning(db::Attachment& att);

} // namespace vx::bills
