/*
 * Keeps the ZLCUSTOM table of trading units and builds the SQL for its list and selection windows.
 * TradingUnitService does the database work inside db::Transaction objects and reports problems by
 * throwing InputError or UserError. TradingUnitFlow passes each service call through RunCheck,
 * RunSave, RunKeyChange or RunDelete with m_msg, so the user sees the messages and questions.
 * INSERT and UPDATE both take their values from bindUnit. saveNew, saveEdit, changeCode and remove
 * record their change in the same transaction before they commit. checkRow prepares rows for the
 * bulk write instead of the dialog.
 */
#include "masterdata/TradingUnits.h"
#include "common/Text.h"

#include "common/Common.h"
#include "common/IMCode.h"
#include "common/Messages.h"
#include "data/OperationLog.h"
#include "data/UnitDm.h"
#include <QJsonArray>

namespace vx::masterdata {

namespace {

// Both the INSERT and the UPDATE use every name bound here, and the INSERT reuses :LASTDATE for
// INPUTDATE. CLASSID dereferences the result of ClassIdOfText, so check() must run first, because
// it throws when the category yields nothing. CUSSTATE is true only for the exact trimmed text
// "启用", and any other text stores false. IMCODE is rebuilt from the name on each save, which
// replaces any mnemonic code stored earlier.
void bindUnit(db::Query& q, const TradingUnitInput& in, const Tdm& dm) {
    q.bind(QStringLiteral("CUSCODE"), in.code.trimmed())
        .bind(QStringLiteral("CUSNAME"), in.name.trimmed())
        .bind(QStringLiteral("CUSMAN"), in.man.trimmed())
        .bind(QStringLiteral("CUSPHONE"), in.phone.trimmed())
        .bind(QStringLiteral("CUSADDR"), in.addr.trimmed())
        .bind(QStringLiteral("CUSFAX"), in.fax.trimmed())
        .bind(QStringLiteral("CUSEMAIL"), in.email.trimmed())
        .bind(QStringLiteral("CUSURL"), in.url.trimmed())
        .bind(QStringLiteral("CUSBANK"), in.bank.trimmed())
        .bind(QStringLiteral("CUSACCNO"), in.account.trimmed())
        .bind(QStringLiteral("CUSTAXNO"), in.tax.trimmed())
        .bind(QStringLiteral("CUSNOTE"), in.remark.trimmed())
        .bind(QStringLiteral("CLASSID"), *ClassIdOfText(in.category))
        .bind(QStringLiteral("CUSSTATE"), in.state.trimmed() == QStringLiteral("启用"))
        .bind(QStringLiteral("LASTDATE"), StampNow())
        .bind(QStringLiteral("OPERMAN"), dm.CurUserName.trimmed())
        .bind(QStringLiteral("IMCODE"), MakeIMCode(in.name, IMDefaultFlags, IMMaxLength));
}

QString duplicateCodeText() {
    return QStringLiteral("系统已存在相同的编码，请重新录入。");
}

} // namespace

// Built once on first call. The list query, anyListed and makeIMCodes all pass these same fields
// to ListWhere, so they see the same set of rows for one filter.
const QList<SearchField>& TradingUnitSearchFields() {
    static const QList<SearchField> fields = {
        {QStringLiteral("CusCode"), QStringLiteral("编码")},
        {QStringLiteral("CusName"), QStringLiteral("名称")},
        {QStringLiteral("CusMan"), QStringLiteral("联系人")},
        {QStringLiteral("CusAddr"), QStringLiteral("联系地址")},
        {QStringLiteral("CusPhone"), QStringLiteral("联系电话")},
        {QStringLiteral("CusEmail"), QStringLiteral("电子邮箱")},
        {QStringLiteral("CusUrl"), QStringLiteral("公司网址")},
        {QStringLiteral("CusFax"), QStringLiteral("传真号码")},
        {QStringLiteral("CusBank"), QStringLiteral("开户行")},
        {QStringLiteral("CusAccNo"), QStringLiteral("帐号")},
        {QStringLiteral("CusTaxNo"), QStringLiteral("税号")},
        {QStringLiteral("IMCode"), QStringLiteral("拼音简码")},
        {QStringLiteral("CUSNOTE"), QStringLiteral("备注说明")},
    };
    return fields;
}

// ListWhere supplies the WHERE part and its parameters. Only the SELECT prefix and the ordering by
// code are added here.
BoundSql TradingUnitListQuery(const ListFilter& f) {
    BoundSql s = ListWhere(f, TradingUnitSearchFields());
    s.sql = QStringLiteral("SELECT * FROM ZLCUSTOM") + s.sql + QStringLiteral(" ORDER BY CUSCODE ASC");
    return s;
}

QString TradingUnitPickPlaceholder() {
    return QStringLiteral("输入编码、名称、联系人、电话等关键字并按回车键搜索");
}

// Only units in use (CUSSTATE=TRUE) within the chosen classes are returned. The key is skipped
// when it is blank or equals the placeholder text, so the hint itself never filters. The one
// parameter "k" is shared by all six column tests, each combined by AnyContains.
BoundSql TradingUnitPickQuery(const PickFilter& f) {
    BoundSql s;
    s.sql = QStringLiteral("SELECT * FROM ZLCUSTOM WHERE CUSSTATE=TRUE") + ClassIdCondition(f.classIds);
    const QString key = f.key.trimmed();
    if (!key.isEmpty() && key != TradingUnitPickPlaceholder()) {
        s.sql +=
            QStringLiteral(" AND (") +
            AnyContains({QStringLiteral("CusCode"), QStringLiteral("CusName"), QStringLiteral("CusMan"),
                         QStringLiteral("CusPhone"), QStringLiteral("CusAddr"), QStringLiteral("IMCode")},
                        QStringLiteral("k")) +
            u')';
        s.params.append({QStringLiteral("k"), ContainsPattern(key)});
    }
    s.sql += QStringLiteral(" ORDER BY CUSCODE");
    return s;
}

// ---------------------------------------------------------------- service

QString TradingUnitService::nextCode() {
    // GetAutoCode derives the next code for table ZlCustom, column CusCode and prefix "K".
    return m_dm.GetAutoCode(QStringLiteral("ZlCustom"), QStringLiteral("CusCode"), QStringLiteral("K"));
}

// Reads in a read-only transaction and throws UserError when the code has no row. Text columns
// come back trimmed, and CUSSTATE becomes "启用" or "停用".
TradingUnitInput TradingUnitService::load(const QString& code) {
    db::Transaction tr(m_dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(m_dm.conn(), QStringLiteral("SELECT * FROM ZLCUSTOM WHERE CUSCODE=:sCode"));
    q.bind(QStringLiteral("sCode"), code.trimmed());
    q.execute(tr);
    if (!q.next())
        throw UserError(MessageKind::Error, QStringLiteral("往来单位资料不存在：") + code);
    auto t = [&](const char* c) { return q.str(QString::fromLatin1(c)).trimmed(); };
    TradingUnitInput in;
    in.code = t("CUSCODE");
    in.name = t("CUSNAME");
    in.man = t("CUSMAN");
    in.phone = t("CUSPHONE");
    in.addr = t("CUSADDR");
    in.fax = t("CUSFAX");
    in.email = t("CUSEMAIL");
    in.url = t("CUSURL");
    in.bank = t("CUSBANK");
    in.account = t("CUSACCNO");
    in.tax = t("CUSTAXNO");
    in.remark = t("CUSNOTE");
    in.state = q.boolean(QStringLiteral("CUSSTATE")) ? QStringLiteral("启用") : QStringLiteral("停用");
    // CLASSID is read as an integer whether or not it is NULL. The value is used only when
    // hasClass is true, so a NULL class leaves category empty.
    const bool hasClass = !q.isNull(QStringLiteral("CLASSID"));
    const qint64 classId = q.integer(QStringLiteral("CLASSID"));
    q.close();
    tr.commit();
    // The class code and name are looked up only after the query is closed and the transaction
    // committed.
    if (hasClass)
        in.category = m_dm.GetZlClassCodeAndName(QStringLiteral("zlcustomclass"), int(classId));
    return in;
}

// The order of the checks decides which field is reported first: code, name, state, category, then
// duplicate code. The duplicate lookup runs only when adding with a typed code. With autoCode, a
// clash is left to saveNew.
void TradingUnitService::check(const TradingUnitInput& in, bool adding, bool autoCode) {
    if (in.code.trimmed().isEmpty())
        throw InputError(QStringLiteral("编码不能为空。"), QStringLiteral("edtCode"));
    if (in.name.trimmed().isEmpty())
        throw InputError(QStringLiteral("名称不能为空。"), QStringLiteral("edtName"));
    if (in.state.trimmed().isEmpty())
        throw InputError(QStringLiteral("使用状态不能为空。"), QStringLiteral("cbbState"));
    if (!ClassIdOfText(in.category))
        throw InputError(QStringLiteral("所属分类不能为空。"), QStringLiteral("edtClass"));
    if (adding && !autoCode && m_dm.HaveValue(QStringLiteral("ZLCUSTOM"), QStringLiteral("CUSCODE"), in.code))
        throw InputError(duplicateCodeText(), QStringLiteral("edtCode"));
}

namespace {
QString unitObject(const QString& code) {
    return QStringLiteral("往来单位 ") + code.trimmed();
}
// The log is keyed by CUSCODE and shares the caller's transaction. saveEdit and remove construct
// it before their statement runs.
RowChangeLog unitLog(Tdm& dm, db::Transaction& tr, const QString& code) {
    return RowChangeLog(dm, tr, QStringLiteral("ZLCUSTOM"), QStringLiteral("CUSCODE"), code,
                        unitObject(code));
}
} // namespace

// True only for the exact trimmed text "停用". An empty state never counts as disabling.
bool TradingUnitService::disables(const TradingUnitInput& in) {
    return in.state.trimmed() == QStringLiteral("停用");
}

// InsertWithCode receives the typed code, a generator for automatic codes, the insert body and the
// duplicate message. The body checks and inserts a copy that carries the code actually used, so
// check() sees that code and the log records it.
QString TradingUnitService::saveNew(const TradingUnitInput& input, bool autoCode) {
    return InsertWithCode(
        autoCode, input.code, [&] { return nextCode(); },
        [&](const QString& code) {
            TradingUnitInput in = input;
            in.code = code;
            check(in, true, autoCode);
            db::Transaction tr(m_dm.conn());
            db::Query q(
                m_dm.conn(),
                QStringLiteral(
                    "INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSMAN, CUSPHONE, CUSADDR, CUSFAX, CUSEMAIL, "
                    "CUSURL, CUSBANK, CUSACCNO, CUSTAXNO, CUSNOTE, CLASSID, CUSSTATE, INPUTDATE, LASTDATE, "
                    "OPERMAN, IMCODE, YSMONEY, YFMONEY) VALUES (:CUSCODE, :CUSNAME, :CUSMAN, :CUSPHONE, "
                    ":CUSADDR, :CUSFAX, :CUSEMAIL, :CUSURL, :CUSBANK, :CUSACCNO, :CUSTAXNO, :CUSNOTE, "
                    ":CLASSID, :CUSSTATE, :LASTDATE, :LASTDATE, :OPERMAN, :IMCODE, 0, 0)"));
            bindUnit(q, in, m_dm);
            q.execute(tr);
            unitLog(m_dm, tr, code).logAdded();
            tr.commit();
        },
        duplicateCodeText());
}

// adding=false skips the duplicate lookup. The code comes from the loaded row and is only the
// WHERE key here.
void TradingUnitService::saveEdit(const TradingUnitInput& in) {
    check(in, false);
    db::Transaction tr(m_dm.conn());
    RowChangeLog log = unitLog(m_dm, tr, in.code);
    db::Query q(
        m_dm.conn(),
        QStringLiteral(
            "UPDATE ZLCUSTOM SET CUSNAME=:CUSNAME, CUSMAN=:CUSMAN, CUSPHONE=:CUSPHONE, CUSADDR=:CUSADDR, "
            "CUSFAX=:CUSFAX, CUSEMAIL=:CUSEMAIL, CUSURL=:CUSURL, CUSBANK=:CUSBANK, CUSACCNO=:CUSACCNO, "
            "CUSTAXNO=:CUSTAXNO, CUSNOTE=:CUSNOTE, CLASSID=:CLASSID, CUSSTATE=:CUSSTATE, "
            "LASTDATE=:LASTDATE, OPERMAN=:OPERMAN, IMCODE=:IMCODE WHERE CUSCODE=:CUSCODE"));
    bindUnit(q, in, m_dm);
    q.execute(tr);
    // No affected row means the code has gone since it was loaded. The throw comes before
    // logEdited and commit.
    if (q.rowsAffected() == 0)
        throw UserError(MessageKind::Warning, QStringLiteral("该往来单位资料已不存在，请刷新数据。"));
    log.logEdited();
    tr.commit();
}

// BUSBILL is searched, then RKBILL, each with FIRST 1 so that at most one row is fetched. The loop
// stops at the first hit.
bool TradingUnitService::isUsed(const QString& code) {
    db::Transaction tr(m_dm.conn(), db::Transaction::Mode::ReadOnly);
    bool used = false;
    for (const char* sql : {"SELECT FIRST 1 CUSCODE FROM BUSBILL WHERE CUSCODE=:sCode",
                            "SELECT FIRST 1 CUSCODE FROM RKBILL WHERE CUSCODE=:sCode"}) {
        db::Query q(m_dm.conn(), QString::fromLatin1(sql));
        q.bind(QStringLiteral("sCode"), code.trimmed());
        q.execute(tr);
        used = q.next();
        q.close();
        if (used)
            break;
    }
    tr.commit();
    return used;
}

// Both codes are trimmed. For example, old "K00012" and typed " K00020 " store "K00020", and the
// log records ["K00012","K00020"]. The existence check and all three updates run in one
// transaction, and any throw comes before commit.
QString TradingUnitService::changeCode(const QString& oldCode, const QString& newCode) {
    const QString to = newCode.trimmed();
    if (to.isEmpty())
        throw InputError(QStringLiteral("编码不能为空。"), QStringLiteral("edtCode"));
    db::Transaction tr(m_dm.conn());
    db::Query exists(m_dm.conn(), QStringLiteral("Select CusCode FROM ZlCustom WHERE CusCode=:sNew"));
    exists.bind(QStringLiteral("sNew"), to);
    exists.execute(tr);
    if (exists.next())
        throw UserError(MessageKind::Warning, QStringLiteral("系统已存在该编码，请输入另一个。"));
    exists.close();
    // The bill tables are rewritten before ZLCUSTOM, within the same transaction.
    for (const char* sql : {"UPDATE BUSBILL SET CUSCODE=:sNew WHERE CUSCODE=:sOld",
                            "UPDATE RKBILL SET CUSCODE=:sNew WHERE CUSCode=:sOld",
                            "UPDATE ZlCustom SET CusCode=:sNew WHERE CusCode=:sOld"}) {
        db::Query q(m_dm.conn(), QString::fromLatin1(sql));
        q.bind(QStringLiteral("sNew"), to).bind(QStringLiteral("sOld"), oldCode.trimmed());
        q.execute(tr);
    }
    AppendOperation(m_dm, tr,
                    {ops::MasterEdit, unitObject(to),
                     QJsonObject{{QStringLiteral("CUSCODE"), QJsonArray{oldCode.trimmed(), to}}}});
    tr.commit();
    return to;
}

// isUsed runs in its own read-only transaction before the delete transaction opens.
void TradingUnitService::remove(const QString& code) {
    if (isUsed(code))
        throw UserError(MessageKind::Warning,
                        QStringLiteral("该往来位已经开始使用，不能删除，如不使用请修改为停用状态。"));
    db::Transaction tr(m_dm.conn());
    RowChangeLog log = unitLog(m_dm, tr, code);
    db::Query q(m_dm.conn(), QStringLiteral("DELETE FROM ZLCUSTOM WHERE CUSCODE=:sCode"));
    q.bind(QStringLiteral("sCode"), code.trimmed());
    q.execute(tr);
    log.logDeleted();
    tr.commit();
}

bool TradingUnitService::anyListed(const ListFilter& f) {
    return AnyRow(m_dm, QStringLiteral("ZLCUSTOM"), ListWhere(f, TradingUnitSearchFields()));
}

// Rebuilds IMCODE from CUSNAME only for the rows that the list filter selects.
int TradingUnitService::makeIMCodes(const ListFilter& f) {
    return RegenerateIMCodes(m_dm, QStringLiteral("zlcustom"), QStringLiteral("cuscode"),
                             QStringLiteral("CUSNAME"), ListWhere(f, TradingUnitSearchFields()));
}

// The setting is written first and only then mirrored in memory as 1 or 0. If the write throws,
// the in-memory value stays unchanged.
void TradingUnitService::setAutoCode(bool on) {
    WriteSysSetting(m_dm, QStringLiteral("AutoCusCode"), on ? QStringLiteral("1") : QStringLiteral("0"));
    m_dm.Set.AutoCusCode = on ? 1 : 0;
}

// A name is required on insert, or on an update that carries CUSNAME. An update without CUSNAME
// keeps the stored name. IMCODE is generated only when the row carries CUSNAME and its IMCODE is
// missing or blank. On insert, both balances are set to a default Currency(). On update they are
// removed from the row, so an update never writes them.
void TradingUnitService::checkRow(Row& row, bool inserting) {
    const QString name = RowText(row, QStringLiteral("CUSNAME")).trimmed();
    if ((inserting || row.contains(QStringLiteral("CUSNAME"))) && name.isEmpty())
        throw InputError(QStringLiteral("名称不能为空。"), QStringLiteral("edtName"));
    if (row.contains(QStringLiteral("CUSNAME")) && RowText(row, QStringLiteral("IMCODE")).trimmed().isEmpty())
        row.insert(QStringLiteral("IMCODE"), MakeIMCode(name, IMDefaultFlags, IMMaxLength));
    if (inserting) {
        row.insert(QStringLiteral("YSMONEY"), Currency());
        row.insert(QStringLiteral("YFMONEY"), Currency());
    } else {
        row.remove(QStringLiteral("YSMONEY"));
        row.remove(QStringLiteral("YFMONEY"));
    }
}

// ---------------------------------------------------------------- flow

TradingUnitFlow::TradingUnitFlow(Tdm& dm) : TradingUnitFlow(dm, dm.messages()) {}

TradingUnitFlow::TradingUnitFlow(Tdm& dm, Messages& messages) : m_msg(messages), m_svc(dm) {}

// The disabling question is asked only after the service checks pass. A No answer returns {false,
// {}}.
InputCheck TradingUnitFlow::CheckData(const TradingUnitInput& in, bool adding, bool autoCode) {
    const InputCheck c = RunCheck(m_msg, [&] { m_svc.check(in, adding, autoCode); });
    if (!c.ok)
        return c;
    if (TradingUnitService::disables(in) &&
        !m_msg.question(QStringLiteral("是否要停用该信息？停用后在业务单据中将不能使用本信息，继续吗？"),
                        captionQuestion()))
        return {false, {}};
    return {};
}

// savedCode may be null. It is written only when saveNew returns without throwing.
bool TradingUnitFlow::SaveAddRecord(const TradingUnitInput& in, bool autoCode, QString* savedCode) {
    return RunSave(
        m_msg,
        [&] {
            const QString code = m_svc.saveNew(in, autoCode);
            if (savedCode)
                *savedCode = code;
        },
        QStringLiteral("提示："));
}

bool TradingUnitFlow::SaveEditRecord(const TradingUnitInput& in) {
    return RunSave(
        m_msg, [&] { m_svc.saveEdit(in); }, QStringLiteral("提示："));
}

// RunKeyChange prompts with these texts and hands the typed text to changeCode. The result is the
// new code returned by changeCode.
QString TradingUnitFlow::EditCode(const QString& oldCode) {
    return RunKeyChange(m_msg, QStringLiteral("编码修改"), QStringLiteral("请输入一个新的编码"),
                        QStringLiteral("编码修改成功，刷新客户供应商资料窗口将会看到已修改的编码。"),
                        [&](const QString& typed) { return m_svc.changeCode(oldCode, typed); });
}

bool TradingUnitFlow::CanEdit(const QString& code) {
    if (!code.trimmed().isEmpty())
        return true;
    m_msg.warning(QStringLiteral("当前没有客户资料记录。"), captionWarning());
    return false;
}

// Supplies three texts: for an empty code, for a unit in use, and for the confirmation. remove()
// calls isUsed again itself before deleting.
bool TradingUnitFlow::DelRecord(const QString& code) {
    return RunDelete(
        m_msg, code,
        {QStringLiteral("当前没有记录。"),
         QStringLiteral("该往来位已经开始使用，不能删除，如不使用请修改为停用状态。"),
         QStringLiteral("是否真的要删除当前选中的信息。")},
        [&] { return m_svc.isUsed(code); }, [&] { m_svc.remove(code); });
}

// anyListed runs first so that an empty list only warns. Any std::exception, from either call, is
// reported as information and returns false.
bool TradingUnitFlow::MakeIMCodes(const ListFilter& f) {
    try {
        if (!m_svc.anyListed(f)) {
            m_msg.warning(QStringLiteral("当前没有往来单位记录。"), captionWarning());
            return false;
        }
        m_svc.makeIMCodes(f);
        m_msg.information(QStringLiteral("生成拼音简码成功。刷新后可看到效果"), captionInfo());
        return true;
    } catch (const std::exception& e) {
        m_msg.information(QStringLiteral("错误:") + ErrorText(e), captionInfo());
        return false;
    }
}

} // namespace vx::masterdata
