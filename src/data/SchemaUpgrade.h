#pragma once

// Changes that account sets made by older versions of the program need, applied when an
// account set is opened.

#include "data/FbDatabase.h"

#include <QString>

#include <optional>

namespace vx {

// Gives ZLEMPLOYEE its primary key EMPCODE when it has none. Nothing is changed while staff
// numbers repeat or are empty: the warning returned names them, and the account set opens as
// before, so that the numbers can be corrected and the key added at a later opening. A key that
// cannot be added for another reason (another workstation using the table) is also returned as
// a warning. None when the key exists or was added.
std::optional<QString> AddEmployeeKey(db::Attachment& att);

} // namespace vx
