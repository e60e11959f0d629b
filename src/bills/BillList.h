#pragma once

// What a bill list shows: the header rows of one type in a period, filtered by a search field,
// state and settled flag, as one bound statement shared by the list windows and vxcli.

#include "bills/BillTypes.h"
#include "data/ListFilter.h"

namespace vx::bills {

// The columns a list of this type may be searched by, in the order its field list offers them
// (empty for types whose list has no field search yet).
const QList<SearchField>& BillSearchFields(BillCode type);

// The list statement: every header column, NOGET for purchase and sales bills, rows in bill
// number order. A field not among BillSearchFields, or a settled filter on a type without a
// settled state, throws UserError. The settled filters show confirmed bills only.
BoundSql SearchRecord(BillCode type, const TSearchObj& search);

// One row of sums over the whole result of SearchRecord, one column per name in `columns`
// (header columns or NOGET), named as given.
BoundSql SearchTotals(BillCode type, const TSearchObj& search, const QStringList& columns);

// The lines of one bill in line-number order.
BoundSql BillLines(BillCode type, const QString& billCode);

// The search a list opens with: the month of `today`, no field, all states.
TSearchObj MonthSearch(const QDate& today);

} // namespace vx::bills
