#pragma once

// "SQL脚本维护工具": one statement against the open account set, in a transaction of its own
// that is committed only when the statement succeeded.

#include "data/FbDatabase.h"

#include <QString>

#include <optional>

namespace vx {
class Tdm;
}

namespace vx::admin {

// The statement update mode sends: the editor's lines without the blank ones.
QString UpdateStatementText(const QString& editorText);

// "执行" with the messages of the window (empty editor, failure, "更新成功。"). Query mode
// returns the rows; update mode and failures return nothing. `succeeded` tells update mode's
// success from a failure.
std::optional<db::ResultTable> ExecuteSql(Tdm& dm, const QString& editorText, bool queryMode,
                                          bool* succeeded = nullptr);

} // namespace vx::admin
