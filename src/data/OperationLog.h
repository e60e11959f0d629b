#pragma once

// The operation log: who did what to which object and when, written by the services in the
// transaction of the change it records, so that a change without its row cannot be committed
// and a change rolled back leaves none. Each row carries a SHA-256 over its content and the
// previous row's hash; the chain's end is also kept in the workstation's settings, so that a
// row changed, removed or slipped in afterwards (with isql or the SQL tool) is found and named.

#include "data/FbDatabase.h"
#include "data/ListFilter.h"
#include "data/Rows.h"

#include <QDate>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vx {

class Tdm;

// The operations, as the log stores and shows them.
namespace ops {
inline const QString BillNew = QStringLiteral("新增单据");
inline const QString BillEdit = QStringLiteral("修改单据");
inline const QString BillConfirm = QStringLiteral("审核单据");
inline const QString BillCancel = QStringLiteral("去审单据");
inline const QString BillDelete = QStringLiteral("删除单据");
inline const QString StockCost = QStringLiteral("设置库存成本");
inline const QString StockRecompute = QStringLiteral("重算库存数量");
inline const QString StockDelete = QStringLiteral("删除库存记录");
inline const QString SqlRun = QStringLiteral("执行SQL");
inline const QString Login = QStringLiteral("登录");
inline const QString LoginFailed = QStringLiteral("登录失败");
inline const QString PasswordChanged = QStringLiteral("修改密码");
inline const QString HintChanged = QStringLiteral("修改密码提示");
inline const QString MasterPut = QStringLiteral("写入资料");
inline const QString OperatorAdd = QStringLiteral("新增操作员");
inline const QString OperatorEdit = QStringLiteral("修改操作员");
inline const QString OperatorDelete = QStringLiteral("删除操作员");
inline const QString RightsChanged = QStringLiteral("分配权限");
inline const QString Backup = QStringLiteral("备份账套");
inline const QString Restore = QStringLiteral("恢复账套");
inline const QString SysParams = QStringLiteral("修改系统参数");
inline const QString MasterAdd = QStringLiteral("新增资料");
inline const QString MasterEdit = QStringLiteral("修改资料");
inline const QString MasterDelete = QStringLiteral("删除资料");
inline const QString TemplateChanged = QStringLiteral("修改报表格式");
inline const QString BillPrint = QStringLiteral("打印单据");
inline const QString BillExport = QStringLiteral("导出单据");
inline const QString Lock = QStringLiteral("锁定系统");
inline const QString Unlock = QStringLiteral("解除锁定");
inline const QString DataCleared = QStringLiteral("清除数据");
inline const QString LogCleared = QStringLiteral("清除日志");
} // namespace ops

// The right that opens the log (its window and `vxcli log`): admin, and an operator only when
// the right was granted to him explicitly (a right missing from his table is not one he has).
inline QString OperationLogModule() {
    return QStringLiteral("mmOpLog");
}
bool MayReadOperationLog(Tdm& dm);
// Throws UserError with the rights message when the session's operator may not read the log.
void RequireLogRight(Tdm& dm);

// Every operation the log knows, for the window's choice.
QStringList AllOperations();

// A row's DETAIL in words: an edit's changes line by line ("第2行 SPQTY：2 → 5"), the rest as
// "key：value"; empty for none.
QString LogDetailText(const QString& detailJson);

// A column's value as the log's JSON holds it: its text, or null.
QJsonValue LogValue(const db::Value& v);
// What differs between two states of a row: {COLUMN: [before, after]} (a row's stamp left out).
QJsonObject RowChanges(const Row& before, const Row& after);
// A row by its key inside `tr`; empty when it is not there. For the before and after of a change.
Row ReadRow(db::Attachment& att, db::Transaction& tr, const QString& table, const QString& keyColumn,
            const db::Value& key);
// A row's non-empty columns, for what was added or deleted.
QJsonObject RowContent(const Row& row);

struct Operation {
    QString operation;
    QString object;     // bill number, goods code, table ...
    QJsonObject detail; // before/after of an edit, the state a bill was left in; may be empty
};

// Appends `op` inside `tr` as the session's operator on this workstation, at the server's time.
// Takes the chain's head row: a concurrent writer waits, and conflicts as any other row would.
void AppendOperation(Tdm& dm, db::Transaction& tr, const Operation& op);

// The log of a change to one row of a master table: the row is read when this is made (before
// the change) and again by logEdited, inside the change's transaction.
class RowChangeLog {
public:
    RowChangeLog(Tdm& dm, db::Transaction& tr, const QString& table, const QString& keyColumn,
                 const QString& key, const QString& object);
    void logAdded(); // the row as now stored
    // The columns that changed (the key too, when `keyNow` is the row's new key); nothing when none did.
    void logEdited(const QString& keyNow = {});
    void logDeleted(); // the row as it was

private:
    Row now(const QString& key) const;
    Tdm& m_dm;
    db::Transaction& m_tr;
    QString m_table, m_keyColumn, m_key, m_object;
    Row m_before;
};

// Appends `op` in a transaction of its own, for what is not a change of the account set (a login);
// false when it could not be written, which never stops what it records.
bool AppendOperationAlone(Tdm& dm, const Operation& op) noexcept;

// Empties the log inside `tr`; its one row then says so, with how many rows went, and starts the
// chain again from the old end.
void ClearOperationLog(Tdm& dm, db::Transaction& tr);

// The previous-row hash of the first row of a log.
inline QString OperationLogStartHash() {
    return QString(64, u'0');
}

struct LogFilter {
    QDate from, to; // inclusive; null: open
    QString user;   // operator code or name
    QString operation;
    QString object;           // contained in the object
    bool exactObject = false; // the object itself (a bill's history)
};
BoundSql OperationLogQuery(const LogFilter& f);

struct LogCheck {
    qint64 rows = 0;   // rows read
    qint64 badRow = 0; // LOGID of the first row that does not fit; 0: none
    QString problem;   // what is wrong, in words; empty when the chain holds
    bool ok() const { return problem.isEmpty(); }
};
// Walks the chain from the first row and compares its end with the one this workstation saw
// last (kept in its settings per account set).
LogCheck VerifyOperationLog(Tdm& dm);

// Keeps the last row this session wrote, once committed, in the workstation's settings as the
// end the chain must still reach; called when the session ends and after each check.
void RememberLogHead(Tdm& dm);
// After a restore the set's chain is the backup's: the end kept for it no longer applies.
void ForgetLogHead(Tdm& dm);

} // namespace vx
