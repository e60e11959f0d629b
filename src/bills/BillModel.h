#pragma once

// A bill as the services take and return it: the header row and the line rows, each a map
// from column name (upper case, as in the tables) to value.

#include "bills/BillTypes.h"
#include "data/Rows.h"

namespace vx {

struct BillDocument {
    BillCode type = BillCode::XS;
    Row header;
    QList<Row> lines;
    const BillTypeInfo& info() const { return BillType(type); }
};

} // namespace vx
