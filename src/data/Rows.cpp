/*
 * Reads values out of Row maps by column name and builds a Row from a query's current record;
 * RowMoney turns a failed currency conversion into a user error quoting the text.
 */
#include "data/Rows.h"

#include "common/UserError.h"

namespace vx {

db::Value RowValue(const Row& row, const QString& column) {
    // Keys are stored upper case, so the name is upper-cased first.
    const auto it = row.constFind(column.toUpper());
    return it == row.constEnd() ? db::Value(db::Null{}) : it.value();
}

Currency RowMoney(const Row& row, const QString& column) {
    try {
        return db::toCurrency(RowValue(row, column));
    } catch (const db::DbError&) {
        throw UserError(MessageKind::Error,
                        QStringLiteral("“") + RowText(row, column) + QStringLiteral("”不是有效的数值。"));
    }
}

Row CurrentRow(const db::Query& q) {
    Row r;
    const QStringList cols = q.columnNames();
    for (int i = 0; i < cols.size(); ++i)
        r.insert(cols[i], q.value(i));
    return r;
}

} // namespace vx
