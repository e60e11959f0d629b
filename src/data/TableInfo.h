#pragma once

// What the account set itself says about a table's columns, and values turned into the type
// their column stores. Column names written into SQL come only from here.

#include "data/FbDatabase.h"

#include <QHash>
#include <QStringList>

namespace vx {

enum class ColumnKind { Text, Number, Integer, Date, Boolean, Blob, Other };

struct TableDescription {
    QStringList columns;                  // upper case, in table order
    QHash<QString, ColumnKind> kinds;
    bool has(const QString& column) const { return kinds.contains(column.toUpper()); }
};

// Cached per table name: every account set has the same schema.
TableDescription DescribeTable(db::Attachment& att, const QString& table);
// Drops the cached descriptions, for a schema changed while the program runs.
void ForgetTableDescriptions();

// A value as its column stores it. Text that is no number, integer or date throws UserError
// (warning) naming the value and the column.
db::Value NormalizeValue(const db::Value& v, ColumnKind kind, const QString& column);

} // namespace vx
