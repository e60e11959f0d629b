/*
 * Keeps the employee master table: it builds the list and pick queries with their bound
 * parameters, and EmployeeService loads, checks, inserts, updates and deletes ZLEMPLOYEE rows
 * inside transactions. Each insert, edit and delete writes a RowChangeLog entry in the same
 * transaction, so the log entry is committed together with the row change. EmployeeFlow wraps the
 * service calls and reports their errors through Messages. Writes call check first, and the
 * default-handler setting is written before the commit.
 */
#include "masterdata/Employees.h"
#include "common/Text.h"

#include "common/Common.h"
#include "common/IMCode.h"
#include "common/Messages.h"
#include "data/OperationLog.h"
#include "data/UnitDm.h"

namespace vx::masterdata {

namespace {

// Callers run check first, which throws when ClassIdOfText yields nothing for the category, so the
// CLASSID dereference below has a value.
void bindEmployee(db::Query& q, const EmployeeInput& in, const Tdm& dm) {
    q.bind(QStringLiteral("EMPCODE"), in.code.trimmed())
        .bind(QStringLiteral("EMPNAME"), in.name.trimmed())
        .bind(QStringLiteral("EMPSEX"), in.sex.trimmed())
        .bind(QStringLiteral("EMPPHONE"), in.phone.trimmed())
        .bind(QStringLiteral("EMPADDR"), in.addr.trimmed())
        .bind(QStringLiteral("EMPINDATE"), in.inDate.isValid() ? db::Value(in.inDate) : db::Value(db::Null{}))
        .bind(QStringLiteral("EMPNOTE"), in.note.trimmed())
        .bind(QStringLiteral("CLASSID"), *ClassIdOfText(in.category))
        .bind(QStringLiteral("EMPSTATE"), in.state.trimmed() == QStringLiteral("在职"))
        .bind(QStringLiteral("LASTDATE"), StampNow())
        .bind(QStringLiteral("OPERMAN"), dm.CurUserName.trimmed())
        .bind(QStringLiteral("IMCODE"), MakeIMCode(in.name, IMDefaultFlags, IMMaxLength));
}

} // namespace

// The list is built on the first call and then shared by every later caller; each entry pairs a
// column with its caption.
const QList<SearchField>& EmployeeSearchFields() {
    static const QList<SearchField> fields = {
        {QStringLiteral("EmpCode"), QStringLiteral("工号")},
        {QStringLiteral("EmpName"), QStringLiteral("姓名")},
        {QStringLiteral("EmpSex"), QStringLiteral("性别")},
        {QStringLiteral("EmpPhone"), QStringLiteral("联系电话")},
        {QStringLiteral("EmpAddr"), QStringLiteral("联系地址")},
        {QStringLiteral("EmpState"), QStringLiteral("职员状态"), true},
        {QStringLiteral("IMCode"), QStringLiteral("拼音简码")},
        {QStringLiteral("EmpNote"), QStringLiteral("备注说明")},
    };
    return fields;
}

BoundSql EmployeeListQuery(const ListFilter& f) {
    BoundSql s = ListWhere(f, EmployeeSearchFields());
    // ListWhere supplies the WHERE clause and its parameters, and only the SELECT and the ordering
    // are added around it.
    s.sql = QStringLiteral("SELECT * FROM ZLEMPLOYEE") + s.sql + QStringLiteral(" ORDER BY EMPCODE ASC");
    return s;
}

QString EmployeePickPlaceholder() {
    return QStringLiteral("输入编码、名称、联系人、电话等关键字并按回车键搜索");
}

BoundSql EmployeePickQuery(const PickFilter& f) {
    BoundSql s;
    // Only employees whose state is true are offered, and ClassIdCondition narrows them further to
    // the chosen classes.
    s.sql = QStringLiteral("SELECT * FROM ZLEMPLOYEE WHERE EMPSTATE=TRUE") + ClassIdCondition(f.classIds);
    const QString key = f.key.trimmed();
    // A key equal to the hint text counts as no key, so a box that still shows the hint does not
    // filter on it.
    if (!key.isEmpty() && key != EmployeePickPlaceholder()) {
        s.sql +=
            QStringLiteral(" AND (") +
            AnyContains({QStringLiteral("EmpCode"), QStringLiteral("EmpName"), QStringLiteral("EmpPhone"),
                         QStringLiteral("EmpAddr"), QStringLiteral("IMCode")},
                        QStringLiteral("k")) +
            u')';
        // A single parameter k serves all five columns, so a key of "13" matches a row whose code,
        // name, phone, address or IMCode contains it.
        s.params.append({QStringLiteral("k"), ContainsPattern(key)});
    }
    s.sql += QStringLiteral(" ORDER BY EMPCODE");
    return s;
}

// ---------------------------------------------------------------- service

QString EmployeeService::nextCode() {
    // Asks the data module for the next automatic code for ZlEmployee.EmpCode with prefix "E".
    return m_dm.GetAutoCode(QStringLiteral("ZlEmployee"), QStringLiteral("EmpCode"), QStringLiteral("E"));
}

EmployeeInput EmployeeService::load(const QString& code) {
    db::Transaction tr(m_dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(m_dm.conn(), QStringLiteral("SELECT FIRST 1 * FROM ZLEMPLOYEE WHERE EMPCODE=:sCode"));
    q.bind(QStringLiteral("sCode"), code.trimmed());
    q.execute(tr);
    // An unknown code throws rather than returning an empty input.
    if (!q.next())
        throw UserError(MessageKind::Error, QStringLiteral("员工资料不存在：") + code);
    EmployeeInput in;
    in.code = q.str(QStringLiteral("EMPCODE")).trimmed();
    in.name = q.str(QStringLiteral("EMPNAME")).trimmed();
    in.sex = q.str(QStringLiteral("EMPSEX")).trimmed();
    in.phone = q.str(QStringLiteral("EMPPHONE")).trimmed();
    in.addr = q.str(QStringLiteral("EMPADDR")).trimmed();
    in.inDate = q.date(QStringLiteral("EMPINDATE"));
    in.note = q.str(QStringLiteral("EMPNOTE"));
    in.state = q.boolean(QStringLiteral("EMPSTATE")) ? QStringLiteral("在职") : QStringLiteral("离职");
    // Nullness is read before the integer, so a row without a class leaves category empty instead
    // of looking up a class.
    const bool hasClass = !q.isNull(QStringLiteral("CLASSID"));
    const qint64 classId = q.integer(QStringLiteral("CLASSID"));
    // The query and the read-only transaction are closed before GetZlClassCodeAndName runs, so
    // that look-up does not use this transaction.
    q.close();
    tr.commit();
    if (hasClass)
        in.category = m_dm.GetZlClassCodeAndName(QStringLiteral("ZlEmployeeClass"), int(classId));
    // A blank name never becomes the default, even when the stored default is blank too.
    in.makeDefault = !in.name.isEmpty() && m_dm.Set.DefaultEmp.trimmed() == in.name;
    return in;
}

// The order of the checks decides which field is reported first. The duplicate-code look-up runs
// only for a new row with a typed code; edits test for duplicates inside saveEdit's transaction.
void EmployeeService::check(const EmployeeInput& in, bool adding, bool autoCode) {
    if (in.code.trimmed().isEmpty())
        throw InputError(QStringLiteral("工号不能为空。"), QStringLiteral("edtCode"));
    if (in.name.trimmed().isEmpty())
        throw InputError(QStringLiteral("姓名不能为空。"), QStringLiteral("edtName"));
    if (in.sex.trimmed().isEmpty())
        throw InputError(QStringLiteral("请选择性别。"), QStringLiteral("cbbSex"));
    if (!ClassIdOfText(in.category))
        throw InputError(QStringLiteral("请选择所属分类。"), QStringLiteral("edtClass"));
    if (in.state.trimmed().isEmpty())
        throw InputError(QStringLiteral("请选择职员状态。"), QStringLiteral("cbbState"));
    if (adding && !autoCode &&
        m_dm.HaveValue(QStringLiteral("ZLEMPLOYEE"), QStringLiteral("EMPCODE"), in.code))
        throw InputError(QStringLiteral("系统已存在相同的工号。"), QStringLiteral("edtCode"));
}

void EmployeeService::makeDefaultIfAsked(const EmployeeInput& in) {
    if (in.makeDefault)
        setDefaultHandler(in.name);
}

namespace {
RowChangeLog employeeLog(Tdm& dm, db::Transaction& tr, const QString& code) {
    return RowChangeLog(dm, tr, QStringLiteral("ZLEMPLOYEE"), QStringLiteral("EMPCODE"), code,
                        QStringLiteral("职员 ") + code.trimmed());
}
} // namespace

QString EmployeeService::saveNew(const EmployeeInput& input, bool autoCode) {
    // An automatic staff number taken meanwhile by another workstation is drawn again; the key
    // decides, so an automatic number skips the dialog's look-up.
    return InsertWithCode(
        autoCode, input.code, [&] { return nextCode(); },
        [&](const QString& code) {
            // Each attempt works on a copy that carries the code drawn for it, and the copy is
            // checked again.
            EmployeeInput in = input;
            in.code = code;
            check(in, true, autoCode);
            db::Transaction tr(m_dm.conn());
            db::Query q(
                m_dm.conn(),
                QStringLiteral(
                    "INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSEX, EMPPHONE, EMPADDR, EMPINDATE, "
                    "EMPNOTE, CLASSID, EMPSTATE, INPUTDATE, LASTDATE, OPERMAN, IMCODE) VALUES (:EMPCODE, "
                    ":EMPNAME, :EMPSEX, :EMPPHONE, :EMPADDR, :EMPINDATE, :EMPNOTE, :CLASSID, :EMPSTATE, "
                    ":LASTDATE, :LASTDATE, :OPERMAN, :IMCODE)"));
            bindEmployee(q, in, m_dm);
            q.execute(tr);
            employeeLog(m_dm, tr, code).logAdded();
            // The setting is written before the commit: when it cannot be written, the row is not kept.
            makeDefaultIfAsked(in);
            tr.commit();
        },
        QStringLiteral("系统已存在相同的工号。"));
}

// check is called with adding false, so a changed code is tested against existing rows in the
// transaction below.
void EmployeeService::saveEdit(const QString& originalCode, const EmployeeInput& in) {
    check(in, false);
    const QString from = originalCode.trimmed();
    db::Transaction tr(m_dm.conn());
    // The log is created with the old code before the UPDATE runs.
    RowChangeLog log = employeeLog(m_dm, tr, from);
    // A look-up is only needed when the code changes; otherwise the row being edited would match
    // itself.
    if (in.code.trimmed() != from) {
        db::Query taken(m_dm.conn(), QStringLiteral("SELECT FIRST 1 1 FROM ZLEMPLOYEE WHERE EMPCODE=:sCode"));
        taken.bind(QStringLiteral("sCode"), in.code.trimmed());
        taken.execute(tr);
        if (taken.next())
            throw InputError(QStringLiteral("系统已存在相同工号，请重新输入。"), QStringLiteral("edtCode"));
    }
    db::Query q(
        m_dm.conn(),
        QStringLiteral("UPDATE ZLEMPLOYEE SET EMPCODE=:EMPCODE, EMPNAME=:EMPNAME, EMPSEX=:EMPSEX, "
                       "EMPPHONE=:EMPPHONE, EMPADDR=:EMPADDR, EMPINDATE=:EMPINDATE, EMPNOTE=:EMPNOTE, "
                       "CLASSID=:CLASSID, EMPSTATE=:EMPSTATE, LASTDATE=:LASTDATE, OPERMAN=:OPERMAN, "
                       "IMCODE=:IMCODE WHERE EMPCODE=:sOld"));
    bindEmployee(q, in, m_dm);
    q.bind(QStringLiteral("sOld"), from);
    try {
        q.execute(tr);
    } catch (const db::DbError& e) {
        // Another workstation stored the new number after the look-up above.
        if (e.isUniqueViolation())
            throw InputError(QStringLiteral("系统已存在相同工号，请重新输入。"), QStringLiteral("edtCode"));
        throw;
    }
    // No affected row means the original code no longer exists, for example because it was deleted
    // elsewhere.
    if (q.rowsAffected() == 0)
        throw UserError(MessageKind::Warning, QStringLiteral("该员工资料已不存在，请刷新数据。"));
    // The edit is logged under the new code, which may differ from the one the log was opened
    // with.
    log.logEdited(in.code);
    makeDefaultIfAsked(in);
    tr.commit();
}

// The deletion and its log entry are committed together.
void EmployeeService::remove(const QString& code) {
    db::Transaction tr(m_dm.conn());
    RowChangeLog log = employeeLog(m_dm, tr, code);
    db::Query q(m_dm.conn(), QStringLiteral("DELETE FROM ZLEMPLOYEE WHERE EMPCODE=:sCode"));
    q.bind(QStringLiteral("sCode"), code.trimmed());
    q.execute(tr);
    log.logDeleted();
    tr.commit();
}

// Uses the same filter as the list, so it answers whether the visible list has any row.
bool EmployeeService::anyListed(const ListFilter& f) {
    return AnyRow(m_dm, QStringLiteral("ZLEMPLOYEE"), ListWhere(f, EmployeeSearchFields()));
}

int EmployeeService::makeIMCodes(const ListFilter& f) {
    return RegenerateIMCodes(m_dm, QStringLiteral("zlemployee"), QStringLiteral("empcode"),
                             QStringLiteral("EMPNAME"), ListWhere(f, EmployeeSearchFields()));
}

// The stored setting is written first; if WriteSysSetting throws, the cached copy in Set keeps its
// old value.
void EmployeeService::setAutoCode(bool on) {
    WriteSysSetting(m_dm, QStringLiteral("AutoEmpCode"), on ? QStringLiteral("1") : QStringLiteral("0"));
    m_dm.Set.AutoEmpCode = on ? 1 : 0;
}

// The name is trimmed, matching the trimmed comparison in load.
void EmployeeService::setDefaultHandler(const QString& name) {
    WriteSysSetting(m_dm, QStringLiteral("DefaultEmp"), name.trimmed());
    m_dm.Set.DefaultEmp = name.trimmed();
}

// For row-wise edits, which carry only the changed columns. A name is required on insert or
// whenever EMPNAME is present. When the name changes and IMCODE is blank, IMCODE is made from the
// name.
void EmployeeService::checkRow(Row& row, bool inserting) {
    const QString name = RowText(row, QStringLiteral("EMPNAME")).trimmed();
    if ((inserting || row.contains(QStringLiteral("EMPNAME"))) && name.isEmpty())
        throw InputError(QStringLiteral("姓名不能为空。"), QStringLiteral("edtName"));
    if (row.contains(QStringLiteral("EMPSEX")) && RowText(row, QStringLiteral("EMPSEX")).trimmed().isEmpty())
        throw InputError(QStringLiteral("请选择性别。"), QStringLiteral("cbbSex"));
    if (row.contains(QStringLiteral("EMPNAME")) && RowText(row, QStringLiteral("IMCODE")).trimmed().isEmpty())
        row.insert(QStringLiteral("IMCODE"), MakeIMCode(name, IMDefaultFlags, IMMaxLength));
}

// ---------------------------------------------------------------- flow

EmployeeFlow::EmployeeFlow(Tdm& dm) : EmployeeFlow(dm, dm.messages()) {}

// The one-argument constructor delegates here with the data module's own Messages.
EmployeeFlow::EmployeeFlow(Tdm& dm, Messages& messages) : m_msg(messages), m_svc(dm) {}

InputCheck EmployeeFlow::CheckData(const EmployeeInput& in, bool adding, bool autoCode) {
    return RunCheck(m_msg, [&] { m_svc.check(in, adding, autoCode); });
}

// savedCode may be null; it is written only after saveNew returns, so a failed save leaves it
// untouched.
bool EmployeeFlow::SaveAddRecord(const EmployeeInput& in, bool autoCode, QString* savedCode) {
    return RunSave(
        m_msg,
        [&] {
            const QString code = m_svc.saveNew(in, autoCode);
            if (savedCode)
                *savedCode = code;
        },
        QStringLiteral("提示："));
}

bool EmployeeFlow::SaveEditRecord(const QString& originalCode, const EmployeeInput& in) {
    return RunSave(
        m_msg, [&] { m_svc.saveEdit(originalCode, in); }, QStringLiteral("错误信息："));
}

// A blank code means there is no current record, so a warning is shown and editing is refused.
bool EmployeeFlow::CanEdit(const QString& code) {
    if (!code.trimmed().isEmpty())
        return true;
    m_msg.warning(QStringLiteral("当前没有员工记录。"), captionWarning());
    return false;
}

bool EmployeeFlow::DelRecord(const QString& code) {
    return RunDelete(
        m_msg, code,
        {QStringLiteral("当前没有员工记录。"), QString(), QStringLiteral("是否真的要删除该员工资料。")}, {},
        [&] { m_svc.remove(code); });
}

// An empty filtered list gives a warning instead of running the regeneration. Any exception is
// caught and shown in an information box, and the method returns false.
bool EmployeeFlow::MakeIMCodes(const ListFilter& f) {
    try {
        if (!m_svc.anyListed(f)) {
            m_msg.warning(QStringLiteral("当前没有职员记录。"), captionWarning());
            return false;
        }
        m_svc.makeIMCodes(f);
        m_msg.information(QStringLiteral("生成拼音简码成功。刷新数据后可看到效果"), captionInfo());
        return true;
    } catch (const std::exception& e) {
        m_msg.information(QStringLiteral("错误:") + ErrorText(e), captionInfo());
        return false;
    }
}

} // namespace vx::masterdata
