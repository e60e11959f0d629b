#pragma once

#include "data/FbDatabase.h"

#include <functional>

namespace vx {

// Runs work in a fresh transaction and commits it. When the work meets a concurrent update of
// the same rows (lock conflict, or a row that another workstation inserted first), everything is
// rolled back and the work runs again, a bounded number of times, before the error is passed on.
void RunWithRetry(db::Attachment& att, const std::function<void(db::Transaction&)>& work,
                  int maxAttempts = 40);

} // namespace vx
