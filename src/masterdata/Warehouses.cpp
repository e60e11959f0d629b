/*
 * Keeps the ZLCKINFO table of warehouses, keyed by name, together with the DefaultCK setting.
 * WarehouseService does the database work in transactions and throws InputError or UserError.
 * WarehouseFlow wraps each call in the shared message helpers. The bill and stock tables store the
 * warehouse name, so rename rewrites them all in one transaction and isUsed searches them before
 * remove deletes. saveNew and saveEdit can also set the default warehouse, inside their own
 * transaction and before the commit.
 */
#include "masterdata/Warehouses.h"
#include "common/Text.h"

#include "common/Common.h"
#include "common/Messages.h"
#include "data/OperationLog.h"
#include "data/UnitDm.h"
#include <QJsonArray>

namespace vx::masterdata {

namespace {

// The INSERT and the UPDATE share these bindings. CKNAME is the inserted key in one and the WHERE
// key in the other, and the INSERT reuses :LASTDATE for INPUTDATE. CKSTATE is true only for the
// exact trimmed text "启用".
void bindWarehouse(db::Query& q, const WarehouseInput& in, const Tdm& dm) {
    q.bind(QStringLiteral("CKNAME"), in.name.trimmed())
        .bind(QStringLiteral("ADDR"), in.addr.trimmed())
        .bind(QStringLiteral("CKMAN"), in.keeper.trimmed())
        .bind(QStringLiteral("CKPHONE"), in.phone.trimmed())
        .bind(QStringLiteral("CKNOTE"), in.note.trimmed())
        .bind(QStringLiteral("CKSTATE"), in.state.trimmed() == QStringLiteral("启用"))
        .bind(QStringLiteral("LASTDATE"), StampNow())
        .bind(QStringLiteral("OPERMAN"), dm.CurUserName.trimmed());
}

} // namespace

namespace {
// The log is keyed by CKNAME, with the object text "仓库 " plus the trimmed name.
RowChangeLog warehouseLog(Tdm& dm, db::Transaction& tr, const QString& name) {
    return RowChangeLog(dm, tr, QStringLiteral("ZLCKINFO"), QStringLiteral("CKNAME"), name,
                        QStringLiteral("仓库 ") + name.trimmed());
}
} // namespace

// No parameters and no ORDER BY.
BoundSql WarehouseListQuery() {
    return {QStringLiteral("SELECT * FROM ZLCKINFO WHERE 1=1"), {}};
}

// makeDefault is true when the trimmed DefaultCK equals the loaded name.
WarehouseInput WarehouseService::load(const QString& name) {
    db::Transaction tr(m_dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(m_dm.conn(), QStringLiteral("SELECT * FROM ZLCKINFO WHERE CKNAME=:sName"));
    q.bind(QStringLiteral("sName"), name.trimmed());
    q.execute(tr);
    if (!q.next())
        throw UserError(MessageKind::Error, QStringLiteral("仓库资料不存在：") + name);
    WarehouseInput in;
    in.name = q.str(QStringLiteral("CKNAME")).trimmed();
    in.addr = q.str(QStringLiteral("ADDR")).trimmed();
    in.keeper = q.str(QStringLiteral("CKMAN")).trimmed();
    in.phone = q.str(QStringLiteral("CKPHONE")).trimmed();
    in.note = q.str(QStringLiteral("CKNOTE")).trimmed();
    in.state = q.boolean(QStringLiteral("CKSTATE")) ? QStringLiteral("启用") : QStringLiteral("停用");
    q.close();
    tr.commit();
    in.makeDefault = m_dm.Set.DefaultCK.trimmed() == in.name;
    return in;
}

// Errors about the name point at edtCode, the dialog's name field. The duplicate lookup runs only
// when adding.
void WarehouseService::check(const WarehouseInput& in, bool adding) {
    if (in.name.trimmed().isEmpty())
        throw InputError(QStringLiteral("仓库名称不能为空。"), QStringLiteral("edtCode"));
    if (in.keeper.trimmed().isEmpty())
        throw InputError(QStringLiteral("仓管员不能为空。"), QStringLiteral("edtMan"));
    if (in.state.trimmed().isEmpty())
        throw InputError(QStringLiteral("请选择使用状态。"), QStringLiteral("cbbState"));
    if (adding && m_dm.HaveValue(QStringLiteral("zlckinfo"), QStringLiteral("ckname"), in.name))
        throw InputError(QStringLiteral("已存在该仓库名称，请重新输入一个。"), QStringLiteral("edtCode"));
}

// check() looks up duplicates outside the insert transaction. If another insert takes the name in
// between, the unique violation becomes the same InputError, and other database errors are
// rethrown.
void WarehouseService::saveNew(const WarehouseInput& in) {
    check(in, true);
    db::Transaction tr(m_dm.conn());
    db::Query q(
        m_dm.conn(),
        QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, ADDR, CKMAN, CKPHONE, CKNOTE, CKSTATE, INPUTDATE, "
                       "LASTDATE, OPERMAN) VALUES (:CKNAME, :ADDR, :CKMAN, :CKPHONE, :CKNOTE, "
                       ":CKSTATE, :LASTDATE, :LASTDATE, :OPERMAN)"));
    bindWarehouse(q, in, m_dm);
    try {
        q.execute(tr);
    } catch (const db::DbError& e) {
        if (e.isUniqueViolation())
            throw InputError(QStringLiteral("已存在该仓库名称，请重新输入一个。"), QStringLiteral("edtCode"));
        throw;
    }
    warehouseLog(m_dm, tr, in.name).logAdded();
    // Written before the commit: when the setting cannot be written, the row is not kept.
    if (in.makeDefault)
        setDefaultWarehouse(in.name);
    tr.commit();
}

// The name is the WHERE key, so it cannot change here. Zero affected rows means the warehouse has
// gone, and the throw comes before logging, the default setting and commit.
void WarehouseService::saveEdit(const WarehouseInput& in) {
    check(in, false);
    db::Transaction tr(m_dm.conn());
    RowChangeLog log = warehouseLog(m_dm, tr, in.name);
    db::Query q(m_dm.conn(),
                QStringLiteral("UPDATE ZLCKINFO SET ADDR=:ADDR, CKMAN=:CKMAN, CKPHONE=:CKPHONE, "
                               "CKNOTE=:CKNOTE, CKSTATE=:CKSTATE, LASTDATE=:LASTDATE, OPERMAN=:OPERMAN "
                               "WHERE CKNAME=:CKNAME"));
    bindWarehouse(q, in, m_dm);
    q.execute(tr);
    if (q.rowsAffected() == 0)
        throw UserError(MessageKind::Warning, QStringLiteral("该仓库资料已不存在，请刷新数据。"));
    log.logEdited();
    if (in.makeDefault)
        setDefaultWarehouse(in.name);
    tr.commit();
}

// For example, renaming "A" to " B " stores "B" in BUSBILL, RKBILL, LRBILL, PDBILL, both DBBILL
// columns, STOCKINFO and ZLCKINFO, and logs ["A","B"]. Any throw comes before commit. DefaultCK is
// not touched.
QString WarehouseService::rename(const QString& oldName, const QString& newName) {
    const QString to = newName.trimmed();
    if (to.isEmpty())
        throw InputError(QStringLiteral("仓库名称不能为空。"), QStringLiteral("edtCode"));
    db::Transaction tr(m_dm.conn());
    db::Query exists(m_dm.conn(), QStringLiteral("Select CKNAME FROM ZlCkInfo WHERE CKNAME=:sNew"));
    exists.bind(QStringLiteral("sNew"), to);
    exists.execute(tr);
    if (exists.next())
        throw UserError(MessageKind::Warning, QStringLiteral("系统已存在该名称，请输入另一个。"));
    exists.close();
    for (const char* sql :
         {"UPDATE BUSBILL SET CKNAME=:sNew WHERE CKNAME=:sOld",
          "UPDATE RKBILL SET CKNAME=:sNew WHERE CKNAME=:sOld",
          "UPDATE LRBILL SET CKNAME=:sNew WHERE CKNAME=:sOld",
          "UPDATE PDBILL SET CKNAME=:sNew WHERE CKNAME=:sOld",
          "UPDATE DBBILL SET INCK=:sNew WHERE INCK=:sOld", "UPDATE DBBILL SET OUTCK=:sNew WHERE OUTCK=:sOld",
          "UPDATE STOCKINFO SET CKNAME=:sNew WHERE CKNAME=:sOld",
          "UPDATE ZLCKINFO SET CKNAME=:sNew WHERE CKNAME=:sOld"}) {
        db::Query q(m_dm.conn(), QString::fromLatin1(sql));
        q.bind(QStringLiteral("sNew"), to).bind(QStringLiteral("sOld"), oldName.trimmed());
        q.execute(tr);
    }
    AppendOperation(m_dm, tr,
                    {ops::MasterEdit, QStringLiteral("仓库 ") + to,
                     QJsonObject{{QStringLiteral("CKNAME"), QJsonArray{oldName.trimmed(), to}}}});
    tr.commit();
    return to;
}

// Six lookups, each with FIRST 1, stop at the first hit. For DBBILL only INCK is searched.
bool WarehouseService::isUsed(const QString& name) {
    db::Transaction tr(m_dm.conn(), db::Transaction::Mode::ReadOnly);
    bool used = false;
    for (const char* sql : {"SELECT FIRST 1 CkName FROM BusBill WHERE CkName=:sName",
                            "SELECT FIRST 1 CkName FROM LRBill WHERE CkName=:sName",
                            "SELECT FIRST 1 CkName FROM RKBill WHERE CkName=:sName",
                            "SELECT FIRST 1 CkName FROM PDBill WHERE CkName=:sName",
                            "SELECT FIRST 1 INCK FROM DBBill WHERE INCK=:sName",
                            "SELECT FIRST 1 CkName FROM STOCKINFO WHERE CkName=:sName"}) {
        db::Query q(m_dm.conn(), QString::fromLatin1(sql));
        q.bind(QStringLiteral("sName"), name.trimmed());
        q.execute(tr);
        used = q.next();
        q.close();
        if (used)
            break;
    }
    tr.commit();
    return used;
}

// isUsed runs in its own read-only transaction before the delete transaction opens.
void WarehouseService::remove(const QString& name) {
    if (isUsed(name))
        throw UserError(MessageKind::Warning, QStringLiteral("该仓库已使用，不有删除"));
    db::Transaction tr(m_dm.conn());
    RowChangeLog log = warehouseLog(m_dm, tr, name);
    db::Query q(m_dm.conn(), QStringLiteral("DELETE FROM ZLCKINFO WHERE CKNAME=:sName"));
    q.bind(QStringLiteral("sName"), name.trimmed());
    q.execute(tr);
    log.logDeleted();
    tr.commit();
}

// The setting file is written before the in-memory value. A throwing write leaves memory as it was
// and aborts the caller's save before commit.
void WarehouseService::setDefaultWarehouse(const QString& name) {
    WriteSysSetting(m_dm, QStringLiteral("DefaultCK"), name.trimmed());
    m_dm.Set.DefaultCK = name.trimmed();
}

// ---------------------------------------------------------------- flow

WarehouseFlow::WarehouseFlow(Tdm& dm) : WarehouseFlow(dm, dm.messages()) {}

WarehouseFlow::WarehouseFlow(Tdm& dm, Messages& messages) : m_msg(messages), m_svc(dm) {}

InputCheck WarehouseFlow::CheckData(const WarehouseInput& in, bool adding) {
    return RunCheck(m_msg, [&] { m_svc.check(in, adding); });
}

bool WarehouseFlow::SaveAddRecord(const WarehouseInput& in) {
    return RunSave(
        m_msg, [&] { m_svc.saveNew(in); }, QStringLiteral("提示："));
}

// A unique violation raised by the update is turned into a UserError warning. RunSave shows it
// under "错误信息：".
bool WarehouseFlow::SaveEditRecord(const WarehouseInput& in) {
    return RunSave(
        m_msg,
        [&] {
            try {
                m_svc.saveEdit(in);
            } catch (const db::DbError& e) {
                if (e.isUniqueViolation())
                    throw UserError(MessageKind::Warning, QStringLiteral("系统已存在相同仓库，请重新输入。"));
                throw;
            }
        },
        QStringLiteral("错误信息："));
}

// RunKeyChange prompts with these texts and hands the typed text to rename.
QString WarehouseFlow::EditName(const QString& oldName) {
    return RunKeyChange(m_msg, QStringLiteral("名称修改"), QStringLiteral("请输入一个新的名称"),
                        QStringLiteral("名称修改成功，刷新仓库资料窗口将会看到已修改的名称。"),
                        [&](const QString& typed) { return m_svc.rename(oldName, typed); });
}

bool WarehouseFlow::CanEdit(const QString& name) {
    if (!name.trimmed().isEmpty())
        return true;
    m_msg.warning(QStringLiteral("当前没有仓库信息。"), captionWarning());
    return false;
}

// Supplies the texts for an empty name, a warehouse in use and the confirmation. remove() repeats
// the isUsed check itself.
bool WarehouseFlow::DelRecord(const QString& name) {
    return RunDelete(
        m_msg, name,
        {QStringLiteral("当前没有仓库信息。"), QStringLiteral("该仓库已使用，不有删除"),
         QStringLiteral("是否真的要删除该仓库资料。")},
        [&] { return m_svc.isUsed(name); }, [&] { m_svc.remove(name); });
}

} // namespace vx::masterdata
