#pragma once

// Changes that account sets made by older versions of the program need, applied when an
// account set is opened.

#include "data/FbDatabase.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// Gives ZLEMPLOYEE its primary key EMPCODE when it has none. Nothing is changed while staff
// numbers repeat or are empty: the warning returned names them, and the account set opens as
// before, so that the numbers can be corrected and the key added at a later opening. A key that
// cannot be added for another reason (another workstation using the table) is also returned as
// a warning. None when the key exists or was added.
std::optional<QString> AddEmployeeKey(db::Attachment& att);

struct LineIndexUpgrade {
    QStringList created;            // indexes made on (BILLCODE, SH)
    QStringList dropped;            // plain BILLCODE indexes they made redundant
    std::optional<QString> warning; // set when nothing could be changed this time
};

// Gives every line table of the bills an index on (BILLCODE, SH), which reading a bill's lines
// in order needs, and drops the plain BILLCODE index it replaces. An index on these columns under
// another name counts; a name already taken makes the new index take another. All tables change
// in one transaction or none does; nothing is changed when every index exists.
LineIndexUpgrade AddLineIndexes(db::Attachment& att);

// Gives the headers that hold several bill types (BUSBILL, LRBILL, RKBILL) an index on
// (BILLTYPE, DDATE), which every report of one type in a period reads by. Same rules as
// AddLineIndexes; the created list names the new indexes, nothing is dropped.
LineIndexUpgrade AddReportIndexes(db::Attachment& att);

// The operation log's tables in an account set made before the log existed; none when they are
// there or were added, else why not (the set opens all the same and the next opening tries again).
std::optional<QString> AddOperationLog(db::Attachment& att);

} // namespace vx
