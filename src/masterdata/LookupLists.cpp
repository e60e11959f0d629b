/*
 * Maps list numbers to window captions and menu actions, and reads and writes the entries of one
 * list in ZLTYPE. LookupList keeps the data module and its list number. load and entry each run a
 * read-only transaction, while add, rename and remove each run their own write transaction that
 * records a change-log entry for the row. CheckName runs before any transaction opens, so a blank
 * name never reaches the database, and stored names are trimmed. remove asks first and shows a
 * database error as an error box instead of throwing it.
 */
#include "masterdata/LookupLists.h"
#include "common/Text.h"

#include "common/Messages.h"
#include "common/UserError.h"
#include "data/OperationLog.h"
#include "data/UnitDm.h"

namespace vx::masterdata {

// The old and current in/out types (4 and 5, 10 and 11) share a caption; any other number gives an
// empty string.
QString LookupListCaption(int type) {
    switch (type) {
    case LookupColor:
        return QStringLiteral("商品颜色管理");
    case LookupPinPai:
        return QStringLiteral("商品品牌管理");
    case LookupSpKg:
        return QStringLiteral("规格型号管理");
    case LookupOutTypeOld:
        return QStringLiteral("出库类型管理");
    case LookupInTypeOld:
        return QStringLiteral("入库类型管理");
    case LookupDW:
        return QStringLiteral("计量单位管理");
    case LookupMoneyType:
        return QStringLiteral("结算方式管理");
    case LookupShType:
        return QStringLiteral("送货方式管理");
    case LookupCarNo:
        return QStringLiteral("送货车号管理");
    case LookupInType:
        return QStringLiteral("入库类型管理");
    case LookupOutType:
        return QStringLiteral("出库类型管理");
    default:
        return {};
    }
}

// Only nine of the eleven list numbers have a menu item: the old in/out types 4 and 5 are left
// out.
QList<LookupMenuEntry> LookupMenuEntries() {
    return {
        {QStringLiteral("mmColor"), LookupColor},         {QStringLiteral("mmPinPai"), LookupPinPai},
        {QStringLiteral("mmSpKG"), LookupSpKg},           {QStringLiteral("mmDW"), LookupDW},
        {QStringLiteral("mmMoneyType"), LookupMoneyType}, {QStringLiteral("mmShType"), LookupShType},
        {QStringLiteral("mmCarNO"), LookupCarNo},         {QStringLiteral("mmOutType"), LookupOutType},
        {QStringLiteral("mmInType"), LookupInType},
    };
}

// The number is appended as digits, so only an int ever enters the statement text.
QString LookupListSql(int type) {
    return QStringLiteral("SELECT * FROM ZLTYPE WHERE \"TYPE\" = ") + QString::number(type);
}

LookupList::LookupList(Tdm& dm, int type) : m_dm(dm), m_type(type) {}

// Every row of the list becomes an entry built from ID, TYPENAME and TYPE; a list without rows
// gives an empty QList.
QList<LookupEntry> LookupList::load() const {
    db::Transaction tr(m_dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(m_dm.conn(), LookupListSql(m_type));
    q.execute(tr);
    QList<LookupEntry> out;
    while (q.next())
        out.append({int(q.integer(QStringLiteral("ID"))), q.str(QStringLiteral("TYPENAME")),
                    int(q.integer(QStringLiteral("TYPE")))});
    tr.commit();
    return out;
}

// Looks up by ID alone, not by list number, so a row of another list is returned too, with its own
// TYPE; none when no row has the ID.
std::optional<LookupEntry> LookupList::entry(int id) const {
    db::Transaction tr(m_dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(m_dm.conn(), QStringLiteral("SELECT ID, TYPENAME, \"TYPE\" FROM ZLTYPE WHERE ID=:iID"));
    q.bind(QStringLiteral("iID"), qint64(id));
    q.execute(tr);
    std::optional<LookupEntry> out;
    // The id stored in the entry is the argument, not a value read back from the row.
    if (q.next())
        out = LookupEntry{id, q.str(QStringLiteral("TYPENAME")), int(q.integer(QStringLiteral("TYPE")))};
    tr.commit();
    return out;
}

// Only whitespace counts as empty: " a " passes and is later stored as "a".
void LookupList::CheckName(const QString& name) {
    if (name.trimmed().isEmpty())
        throw UserError(MessageKind::Warning, QStringLiteral("名称不能为空。"));
}

namespace {
// The object text of the change log, e.g. id 12 gives "常用资料 12".
QString lookupObject(int id) {
    return QStringLiteral("常用资料 ") + QString::number(id);
}
} // namespace

int LookupList::add(const QString& name) {
    CheckName(name);
    db::Transaction tr(m_dm.conn());
    db::Query q(
        m_dm.conn(),
        QStringLiteral("INSERT INTO ZLTYPE (TYPENAME, \"TYPE\") VALUES (:sName, :iType) RETURNING ID"));
    q.bind(QStringLiteral("sName"), name.trimmed());
    q.bind(QStringLiteral("iType"), qint64(m_type));
    q.execute(tr);
    // The new ID is taken from the RETURNING clause of the insert.
    const int id = int(q.integer(QStringLiteral("ID")));
    // The log entry is written in the same transaction, so a failed commit drops it together with
    // the row.
    RowChangeLog(m_dm, tr, QStringLiteral("ZLTYPE"), QStringLiteral("ID"), QString::number(id),
                 lookupObject(id))
        .logAdded();
    tr.commit();
    return id;
}

void LookupList::rename(int id, const QString& name) {
    CheckName(name);
    db::Transaction tr(m_dm.conn());
    // The log is set up before the UPDATE runs and records the edit after it, both inside the one
    // transaction.
    RowChangeLog log(m_dm, tr, QStringLiteral("ZLTYPE"), QStringLiteral("ID"), QString::number(id),
                     lookupObject(id));
    db::Query q(m_dm.conn(), QStringLiteral("UPDATE ZLTYPE SET TYPENAME=:sName WHERE ID=:iID"));
    q.bind(QStringLiteral("sName"), name.trimmed());
    q.bind(QStringLiteral("iID"), qint64(id));
    q.execute(tr);
    log.logEdited();
    tr.commit();
}

bool LookupList::remove(std::optional<int> id, Messages& messages) {
    // The question comes first even when nothing is selected; a missing id then returns false with
    // nothing deleted.
    if (!messages.question(QStringLiteral("确定要删除选中的项目吗？"), captionQuestion()) || !id)
        return false;
    try {
        db::Transaction tr(m_dm.conn());
        RowChangeLog log(m_dm, tr, QStringLiteral("ZLTYPE"), QStringLiteral("ID"), QString::number(*id),
                         lookupObject(*id));
        db::Query q(m_dm.conn(), QStringLiteral("DELETE FROM ZLTYPE WHERE ID=:iID"));
        q.bind(QStringLiteral("iID"), qint64(*id));
        q.execute(tr);
        // An ID that no longer exists still logs and commits, but makes the method return false.
        const bool deleted = q.rowsAffected() > 0;
        log.logDeleted();
        tr.commit();
        return deleted;
    } catch (const db::DbError& e) {
        messages.error(e.text(), captionError());
        return false;
    }
}

} // namespace vx::masterdata
