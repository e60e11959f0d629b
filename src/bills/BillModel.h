#pragma once

// A bill as the services take and return it: the header row and the line rows, each a map
// from column name (upper case, as in the tables) to value.

#include "bills/BillTypes.h"
#include "data/FbDatabase.h"

#include <QMap>

namespace vx {

using Row = QMap<QString, db::Value>;

struct BillDocument {
    BillCode type = BillCode::XS;
    Row header;
    QList<Row> lines;
    const BillTypeInfo& info() const { return BillType(type); }
};

// Value of a column by name in any letter case; Null when absent.
db::Value RowValue(const Row& row, const QString& column);
inline QString RowText(const Row& row, const QString& column) { return db::toText(RowValue(row, column)); }
// Throws UserError when the value is present but no number.
Currency RowMoney(const Row& row, const QString& column);

} // namespace vx
