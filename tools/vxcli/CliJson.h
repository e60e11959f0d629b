#pragma once

// JSON in and out for vxcli. Numbers are read from the text itself, never through a double,
// so 12345678901234.5678 arrives exactly.

#include "bills/BillModel.h"
#include "data/ListFilter.h"
#include "data/UnitDm.h"

#include <QByteArray>

namespace vx::cli {

using bills::BillCode;
using bills::BillDocument;

// JSON numbers outside strings turned into strings, so nothing passes through a double. A
// number JSON does not allow (leading zeros, "12-34") throws UserError with its line and column.
QByteArray QuoteNumbers(const QByteArray& json);

QList<Row> RowsFromJson(const QByteArray& json);
BillDocument BillFromJson(const QByteArray& json);

// Column names upper case; decimals as strings with four places; NULL as null.
QByteArray BillToJson(const BillDocument& doc);
QByteArray StockJson(Tdm& dm, const QString& ck, const QString& sp);
// The goods the goods picker finds for the key (every goods item in use without a key): every
// column, empty text as null.
QByteArray GoodsJson(Tdm& dm, const QString& key);
// The header rows the list window of `type` shows for the search, in its order, with NOGET.
QByteArray BillListJson(Tdm& dm, BillCode type, const TSearchObj& search);

} // namespace vx::cli
