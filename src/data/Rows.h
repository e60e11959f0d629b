#pragma once

// A table row as services take and return it: column name (upper case) to value.

#include "data/FbDatabase.h"

#include <QMap>

namespace vx {

using Row = QMap<QString, db::Value>;

// Value of a column by name in any letter case; Null when absent.
db::Value RowValue(const Row& row, const QString& column);
inline QString RowText(const Row& row, const QString& column) {
    return db::toText(RowValue(row, column));
}
// The query's current row, by its column names.
Row CurrentRow(const db::Query& q);
// Throws UserError when the value is present but no number.
Currency RowMoney(const Row& row, const QString& column);

} // namespace vx
