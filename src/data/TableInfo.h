#pragma once

// What the account set itself says about a table's columns, and values turned into the type
// their column stores. Column names written into SQL come only from here.

#include "data/FbDatabase.h"

#include <QHash>
#include <QStringList>

namespace vx {

namespace db {
// How a column stores its values (the grids' ColumnKind says how a column is shown).
enum class ColumnKind { Text, Number, Integer, Date, Boolean, Blob, Other };
} // namespace db

struct TableDescription {
    QStringList columns; // upper case, in table order
    QHash<QString, db::ColumnKind> kinds;
    QHash<QString, int> lengths; // characters, for CHAR and VARCHAR columns
    bool has(const QString& column) const { return kinds.contains(column.toUpper()); }
};

// Cached per table name: every account set has the same schema.
TableDescription DescribeTable(db::Attachment& att, const QString& table);
// Drops the cached descriptions, for a schema changed while the program runs.
void ForgetTableDescriptions();

// A value as its column stores it. Text that is no number, integer or date throws UserError
// (warning) naming the value and the column.
db::Value NormalizeValue(const db::Value& v, db::ColumnKind kind, const QString& column);

// A date typed as text: "2026-1-5", or a stamp "2026-01-05 09:03:07" taken for its day.
// Anything else, trailing text included, is invalid.
QDate ParseStrictDate(const QString& text);

// Text a text column takes: no control characters, and no longer than the column. Throws
// UserError (warning) naming the column by caption, before anything reaches the engine.
void CheckColumnText(const TableDescription& desc, const QString& column, const QString& text,
                     const QString& caption);

} // namespace vx
