#pragma once

// Rows of goods, trading units, employees and warehouses written in bulk (scripted imports):
// each row inserted, or updated when its key exists, all in one transaction. Goods, trading
// units and employees pass the checks of their input dialogs, and get IMCODE from the name when
// the row gives none.

#include "data/Rows.h"
#include "data/UnitDm.h"

#include <functional>

namespace vx::masterdata {

struct MasterTable {
    QString table;  // "ZLSPINFO"
    QString key;    // "SPCODE"
    QString module; // rights module of its list window, "mmSpInfo"
    QString state;  // in-use flag set on insert, "SPSTATE"
};

// ZLCKINFO, ZLSPINFO, ZLCUSTOM, ZLEMPLOYEE; nullptr for any other name.
const MasterTable* FindMasterTable(const QString& name);

struct PutResult {
    int inserted = 0;
    int updated = 0;
};

// Throws UserError for a row without key, an unknown column, a bad value or a row the input
// dialog would refuse (the text starts with the row's key); nothing is written then.
PutResult PutMasterRows(Tdm& dm, const MasterTable& table, const QList<Row>& rows);

// The same for rows read one at a time, so that a large file is never held whole. `next` fills
// the next row and returns false at the end; `rewind` starts the rows over (a lock conflict
// runs the whole write again). `beforeWrite` is shown each row, typed, with whether its key
// exists, before the dialog's checks and the write; what it throws rolls everything back.
struct MasterRowSource {
    std::function<bool(Row&)> next;
    std::function<void()> rewind;
    std::function<void(const Row&, bool exists)> beforeWrite;
};
PutResult PutMasterRows(Tdm& dm, const MasterTable& table, const MasterRowSource& source);

} // namespace vx::masterdata
