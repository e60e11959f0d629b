#pragma once

// What the operation log records of a bill: its stored rows as they are inside a transaction,
// and the difference between two such states (header columns and lines by SH, before → after).

#include "bills/BillModel.h"
#include "bills/BillTypes.h"
#include "data/Rows.h"

#include <QJsonObject>

namespace vx::bills {

struct BillRows {
    Row header;
    QList<Row> lines; // by SH
};

// The bill's stored header and lines; an empty header when it is not there.
BillRows ReadBillRows(db::Attachment& att, db::Transaction& tr, const BillTypeInfo& type,
                      const QString& code);

// {"header": {COL: [before, after]}, "lines": [{"SH": n, COL: [before, after]} | {"SH": n, "added": {...}}
// | {"SH": n, "removed": {...}}]}; the stamp of the last change is left out, unchanged parts too.
QJsonObject BillChanges(const BillRows& before, const BillRows& after);

// The figures a bill was left with: header total and state, each line's goods, quantity and amount.
QJsonObject BillState(const BillRows& rows);
// A new bill's totals as it is written, and its number of lines (no read of the account set:
// the lines themselves are the bill's).
QJsonObject BillStateOf(const BillDocument& doc);
// The same read from the account set with only the columns it holds (cheap beside a full read).
QJsonObject ReadBillState(db::Attachment& att, db::Transaction& tr, const BillTypeInfo& type,
                          const QString& code);

} // namespace vx::bills
