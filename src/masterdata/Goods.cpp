/*
 * Handles goods master data (ZLSPINFO): the input dialog's checks, adding and editing rows,
 * changing a goods code through every table that copies it, deleting, and batch updates over
 * either the marked rows or the filtered list. GoodsService does the database work inside its own
 * transactions and signals problems by throwing UserError or InputError. GoodsFlow wraps each
 * service call, turning those exceptions into messages and asking the user's confirmations. Each
 * write goes to the operation log in the same transaction as the change, so a change and its log
 * entry are committed together.
 */
#include "masterdata/Goods.h"
#include "common/Text.h"

#include "common/Common.h"
#include "common/IMCode.h"
#include "common/Messages.h"
#include "data/OperationLog.h"
#include "data/UnitDm.h"
#include <QJsonArray>

namespace vx::masterdata {

namespace {

QString noGoodsText() {
    return QStringLiteral("当前没有商品记录。");
}
QString duplicateCodeText() {
    return QStringLiteral("注：商品编号具有唯一性，不能重复。系统已存在了相同的商品资料编码，请重新录入。");
}
// The state text maps to SPSTATE as a boolean: bindGoods stores true only for this text, so any
// other text is stored as false.
QString stateOn() {
    return QStringLiteral("启用");
}
QString stateOff() {
    return QStringLiteral("停用");
}

// Tables that copy a goods code, in the order the use test and the code change visit them.
const QStringList& useTables() {
    // usedIn stops at the first table that has a hit, so this order also decides which tables are
    // queried.
    static const QStringList t = {QStringLiteral("BUSBILL_2"), QStringLiteral("RKBILL_2"),
                                  QStringLiteral("LRBILL_2"),  QStringLiteral("PDBILL_2"),
                                  QStringLiteral("DBBILL_2"),  QStringLiteral("STOCKINFO")};
    return t;
}
// changeCode appends ZLSPINFO after these tables, so every copy of the code is rewritten before
// the master row, all in one transaction.
const QStringList& cascadeTables() {
    static const QStringList t = {QStringLiteral("BUSBILL_2"), QStringLiteral("RKBILL_2"),
                                  QStringLiteral("LRBILL_2"),  QStringLiteral("DBBILL_2"),
                                  QStringLiteral("PDBILL_2"),  QStringLiteral("STOCKINFO")};
    return t;
}

// Each probe fetches at most one row, so the cost of the test does not grow with how often the
// code is used.
bool usedIn(db::Attachment& att, db::Transaction& tr, const QString& code) {
    for (const QString& t : useTables()) {
        db::Query q(att, QStringLiteral("SELECT FIRST 1 SpCode FROM ") + t +
                             QStringLiteral(" WHERE SpCode=:sCode"));
        q.bind(QStringLiteral("sCode"), code);
        q.execute(tr);
        const bool hit = q.next();
        q.close();
        if (hit)
            return true;
    }
    return false;
}

// The column is concatenated into the SQL, while the value is bound; the callers here pass only
// SPCODE, SPNAME or SPKG.
bool existsIn(db::Attachment& att, db::Transaction& tr, const QString& column, const QString& value) {
    db::Query q(att,
                QStringLiteral("SELECT FIRST 1 1 FROM ZLSPINFO WHERE ") + column + QStringLiteral("=:v"));
    q.bind(QStringLiteral("v"), value);
    q.execute(tr);
    const bool hit = q.next();
    q.close();
    return hit;
}

// The row's values as the dialog stores them (after check()).
void bindGoods(db::Query& q, const GoodsInput& in, const Tdm& dm) {
    // Dereferencing ClassIdOfText assumes check() has already refused an empty category. Prices
    // are read with PriceSet and stock limits with CountSet. The mnemonic code is rebuilt from the
    // name on every save.
    q.bind(QStringLiteral("SPCODE"), in.code.trimmed())
        .bind(QStringLiteral("SPNAME"), in.name.trimmed())
        .bind(QStringLiteral("SPSN"), in.barcode.trimmed())
        .bind(QStringLiteral("SPKG"), in.spec.trimmed())
        .bind(QStringLiteral("SPPINPAI"), in.brand.trimmed())
        .bind(QStringLiteral("SPCOLOR"), in.color.trimmed())
        .bind(QStringLiteral("SPDW"), in.unit.trimmed())
        .bind(QStringLiteral("SPNOTE"), in.remark.trimmed())
        .bind(QStringLiteral("CLASSID"), *ClassIdOfText(in.category))
        .bind(QStringLiteral("SPINPRICE"), NumberField(in.inPrice, dm.Set.PriceSet, {}, {}))
        .bind(QStringLiteral("SPOUTPRICE"), NumberField(in.outPrice, dm.Set.PriceSet, {}, {}))
        .bind(QStringLiteral("SPHI"), NumberField(in.hi, dm.Set.CountSet, {}, {}))
        .bind(QStringLiteral("SPLOW"), NumberField(in.low, dm.Set.CountSet, {}, {}))
        .bind(QStringLiteral("SPSTATE"), in.state.trimmed() == stateOn())
        .bind(QStringLiteral("LASTDATE"), StampNow())
        .bind(QStringLiteral("OPERMAN"), dm.CurUserName.trimmed())
        .bind(QStringLiteral("IMCODE"), MakeIMCode(in.name, IMDefaultFlags, IMMaxLength));
}

} // namespace

// ---------------------------------------------------------------- service

QString GoodsService::nextCode() {
    // The generated code starts with "S" and is drawn from SpCode in ZlSpInfo.
    return m_dm.GetAutoCode(QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"), QStringLiteral("S"));
}

GoodsInput GoodsService::load(const QString& code) {
    // Read-only transaction: the row is read and formatted into the dialog's texts, and nothing is
    // written.
    db::Transaction tr(m_dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(m_dm.conn(), QStringLiteral("SELECT * FROM ZLSPINFO WHERE SPCODE=:sCode"));
    q.bind(QStringLiteral("sCode"), code.trimmed());
    q.execute(tr);
    // A code with no row is reported as an Error-kind UserError that names the code.
    if (!q.next())
        throw UserError(MessageKind::Error, QStringLiteral("商品资料不存在：") + code);
    GoodsInput in;
    in.code = q.str(QStringLiteral("SPCODE")).trimmed();
    in.name = q.str(QStringLiteral("SPNAME")).trimmed();
    in.barcode = q.str(QStringLiteral("SPSN")).trimmed();
    in.spec = q.str(QStringLiteral("SPKG")).trimmed();
    in.brand = q.str(QStringLiteral("SPPINPAI")).trimmed();
    in.color = q.str(QStringLiteral("SPCOLOR")).trimmed();
    in.unit = q.str(QStringLiteral("SPDW")).trimmed();
    in.remark = q.str(QStringLiteral("SPNOTE")).trimmed();
    in.inPrice = q.money(QStringLiteral("SPINPRICE")).format(m_dm.Set.PriceSet);
    in.outPrice = q.money(QStringLiteral("SPOUTPRICE")).format(m_dm.Set.PriceSet);
    in.hi = q.money(QStringLiteral("SPHI")).format(m_dm.Set.CountSet);
    in.low = q.money(QStringLiteral("SPLOW")).format(m_dm.Set.CountSet);
    in.state = q.boolean(QStringLiteral("SPSTATE")) ? stateOn() : stateOff();
    // The class id is read before the query is closed, and its code-and-name text is looked up
    // only after the transaction has been committed. A NULL CLASSID leaves the category empty.
    const bool hasClass = !q.isNull(QStringLiteral("CLASSID"));
    const qint64 classId = q.integer(QStringLiteral("CLASSID"));
    q.close();
    tr.commit();
    if (hasClass)
        in.category = m_dm.GetZlClassCodeAndName(QStringLiteral("zlspclass"), int(classId));
    return in;
}

// Takes the input by reference because a blank number field is replaced with a formatted default
// Currency, which the caller then sees. The first failing field throws, so only one message is
// shown at a time.
void GoodsService::check(GoodsInput& in, bool adding, bool autoCode) {
    if (in.code.trimmed().isEmpty())
        throw InputError(QStringLiteral("商品编码不能为空。"), QStringLiteral("edtCode"));
    if (in.name.trimmed().isEmpty())
        throw InputError(QStringLiteral("商品名称不能为空。"), QStringLiteral("edtName"));
    if (!ClassIdOfText(in.category))
        throw InputError(QStringLiteral("该商品所属类别不能为空。"), QStringLiteral("cbbCls"));
    if (in.state.trimmed().isEmpty())
        throw InputError(QStringLiteral("使用状态不能为空。"), QStringLiteral("cbbState"));

    struct NumberInput {
        QString* text;
        const QString* format;
        const char16_t* label;
        const char* field;
    };
    const NumberInput numbers[] = {{&in.inPrice, &m_dm.Set.PriceSet, u"成本单价", "edtInPrice"},
                                   {&in.outPrice, &m_dm.Set.PriceSet, u"送货单价", "edtOutPrice"},
                                   {&in.hi, &m_dm.Set.CountSet, u"库存上限", "edtHi"},
                                   {&in.low, &m_dm.Set.CountSet, u"库存下限", "edtLow"}};
    for (const NumberInput& n : numbers) {
        if (n.text->trimmed().isEmpty())
            *n.text = Currency().format(*n.format);
        // Called only for its check, which uses the label and field name; the converted value is
        // discarded here and converted again in bindGoods.
        NumberField(*n.text, *n.format, S(n.label), QString::fromLatin1(n.field));
    }

    // Uniqueness is checked only when adding; an edit cannot change the code, since changeCode
    // handles that.
    if (!adding)
        return;
    // With an automatic code the lookup is skipped, because InsertWithCode draws the code again if
    // it clashes.
    if (!autoCode && m_dm.HaveValue(QStringLiteral("ZLSPINFO"), QStringLiteral("SPCODE"), in.code))
        throw InputError(duplicateCodeText(), QStringLiteral("edtCode"));
    // A setting of 1 forbids a duplicate name. Duplicate specifications are refused only when the
    // spec is not blank, so many goods may leave it empty.
    if (m_dm.Set.SameSpName == 1 &&
        m_dm.HaveValue(QStringLiteral("ZLSPINFO"), QStringLiteral("SPNAME"), in.name))
        throw InputError(QStringLiteral("已存在相同商品名称， 不能录入。"), QStringLiteral("edtName"));
    if (m_dm.Set.SameSpKg == 1 && !in.spec.trimmed().isEmpty() &&
        m_dm.HaveValue(QStringLiteral("ZLSPINFO"), QStringLiteral("SPKG"), in.spec))
        throw InputError(QStringLiteral("已存在相同商品规格， 不能录入。"), QStringLiteral("edtKG"));
}

namespace {
QString goodsObject(const QString& code) {
    return QStringLiteral("商品 ") + code.trimmed();
}
RowChangeLog goodsLog(Tdm& dm, db::Transaction& tr, const QString& code) {
    return RowChangeLog(dm, tr, QStringLiteral("ZLSPINFO"), QStringLiteral("SPCODE"), code,
                        goodsObject(code));
}
} // namespace

// Only the exact off text counts as disabling; CheckData uses this to ask for confirmation.
bool GoodsService::disables(const GoodsInput& in) {
    return in.state.trimmed() == stateOff();
}

QString GoodsService::saveNew(const GoodsInput& input, bool autoCode) {
    // An automatic code taken meanwhile by another workstation is drawn again.
    return InsertWithCode(
        autoCode, input.code, [&] { return nextCode(); },
        [&](const QString& code) {
            // Each attempt works on a copy with the candidate code and runs the full check again
            // before inserting.
            GoodsInput in = input;
            in.code = code;
            check(in, true, autoCode);
            db::Transaction tr(m_dm.conn());
            // INPUTDATE and LASTDATE both take the single LASTDATE stamp, so a new row starts with
            // equal input and last-change dates.
            db::Query q(
                m_dm.conn(),
                QStringLiteral(
                    "INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSN, SPKG, SPPINPAI, SPCOLOR, SPDW, SPNOTE, "
                    "CLASSID, SPINPRICE, SPOUTPRICE, SPHI, SPLOW, SPSTATE, INPUTDATE, LASTDATE, OPERMAN, "
                    "IMCODE) VALUES (:SPCODE, :SPNAME, :SPSN, :SPKG, :SPPINPAI, :SPCOLOR, :SPDW, :SPNOTE, "
                    ":CLASSID, :SPINPRICE, :SPOUTPRICE, :SPHI, :SPLOW, :SPSTATE, :LASTDATE, :LASTDATE, "
                    ":OPERMAN, :IMCODE)"));
            bindGoods(q, in, m_dm);
            q.execute(tr);
            // The added row is logged inside the insert's transaction, so the log entry is
            // committed with the row.
            goodsLog(m_dm, tr, code).logAdded();
            tr.commit();
        },
        duplicateCodeText());
}

void GoodsService::saveEdit(const GoodsInput& input) {
    GoodsInput in = input;
    check(in, false);
    db::Transaction tr(m_dm.conn());
    // The change log is created before the UPDATE runs.
    RowChangeLog log = goodsLog(m_dm, tr, in.code);
    db::Query q(m_dm.conn(),
                QStringLiteral(
                    "UPDATE ZLSPINFO SET SPNAME=:SPNAME, SPSN=:SPSN, SPKG=:SPKG, SPPINPAI=:SPPINPAI, "
                    "SPCOLOR=:SPCOLOR, SPDW=:SPDW, SPNOTE=:SPNOTE, CLASSID=:CLASSID, SPINPRICE=:SPINPRICE, "
                    "SPOUTPRICE=:SPOUTPRICE, SPHI=:SPHI, SPLOW=:SPLOW, SPSTATE=:SPSTATE, LASTDATE=:LASTDATE, "
                    "OPERMAN=:OPERMAN, IMCODE=:IMCODE WHERE SPCODE=:SPCODE"));
    bindGoods(q, in, m_dm);
    q.execute(tr);
    // No matching row means another user deleted it; the warning is thrown before the stock rows
    // or the log are touched, and no commit is reached.
    if (q.rowsAffected() == 0)
        throw UserError(MessageKind::Warning, QStringLiteral("该商品资料已不存在，请刷新数据。"));
    // Stock rows keep copies of the descriptive columns, so they are updated in the same
    // transaction to stay in line with the master row.
    db::Query stock(m_dm.conn(),
                    QStringLiteral("UPDATE STOCKINFO SET SPNAME=:SPNAME, SPKG=:SPKG, SPDW=:SPDW, SPSN=:SPSN, "
                                   "SPPINPAI=:SPPINPAI,SPCOLOR=:SPCOLOR WHERE SPCODE=:SPCODE"));
    stock.bind(QStringLiteral("SPNAME"), in.name.trimmed())
        .bind(QStringLiteral("SPKG"), in.spec.trimmed())
        .bind(QStringLiteral("SPDW"), in.unit.trimmed())
        .bind(QStringLiteral("SPSN"), in.barcode.trimmed())
        .bind(QStringLiteral("SPPINPAI"), in.brand.trimmed())
        .bind(QStringLiteral("SPCOLOR"), in.color.trimmed())
        .bind(QStringLiteral("SPCODE"), in.code.trimmed());
    stock.execute(tr);
    log.logEdited();
    tr.commit();
}

// Used by DelRecord to refuse a used item before the delete question is asked.
bool GoodsService::CheckGoodsUse(const QString& code) {
    db::Transaction tr(m_dm.conn(), db::Transaction::Mode::ReadOnly);
    const bool used = usedIn(m_dm.conn(), tr, code);
    tr.commit();
    return used;
}

QString GoodsService::changeCode(const QString& oldCode, const QString& newCode) {
    const QString to = newCode.trimmed();
    if (to.isEmpty())
        throw InputError(QStringLiteral("商品编码不能为空。"), QStringLiteral("edtCode"));
    db::Transaction tr(m_dm.conn());
    // The new code's existence is tested inside the write transaction that then performs the
    // cascade.
    if (existsIn(m_dm.conn(), tr, QStringLiteral("SPCODE"), to))
        throw UserError(MessageKind::Warning, QStringLiteral("系统已存在该编码，请输入另一个。"));
    QStringList tables = cascadeTables();
    tables.append(QStringLiteral("ZLSPINFO"));
    for (const QString& t : tables) {
        db::Query q(m_dm.conn(),
                    QStringLiteral("UPDATE ") + t + QStringLiteral(" SET SpCode=:sNew WHERE SpCode=:sOld"));
        q.bind(QStringLiteral("sNew"), to).bind(QStringLiteral("sOld"), oldCode.trimmed());
        q.execute(tr);
    }
    // The log records old and new codes as a pair; for example, changing S00001 to S00009 stores
    // SPCODE as ["S00001","S00009"].
    AppendOperation(m_dm, tr,
                    {ops::MasterEdit, goodsObject(to),
                     QJsonObject{{QStringLiteral("SPCODE"), QJsonArray{oldCode.trimmed(), to}}}});
    tr.commit();
    return to;
}

void GoodsService::remove(const QString& code) {
    db::Transaction tr(m_dm.conn());
    // The use test runs again inside the delete's own transaction, even though DelRecord has
    // already tested it.
    if (usedIn(m_dm.conn(), tr, code.trimmed()))
        throw UserError(MessageKind::Warning,
                        QStringLiteral("该商品已经开始使用，不能删除，如不使用请修改为停用状态。"));
    RowChangeLog log = goodsLog(m_dm, tr, code);
    db::Query q(m_dm.conn(), QStringLiteral("DELETE FROM ZLSPINFO WHERE SPCODE=:sCode"));
    q.bind(QStringLiteral("sCode"), code.trimmed());
    q.execute(tr);
    log.logDeleted();
    tr.commit();
}

// Deletes every unused code in one transaction. Used codes are collected rather than thrown, so
// one used item does not stop the rest from being deleted.
GoodsDeleteResult GoodsService::removeMany(const QStringList& codes) {
    GoodsDeleteResult r;
    db::Transaction tr(m_dm.conn());
    db::Query del(m_dm.conn(), QStringLiteral("DELETE FROM ZLSPINFO WHERE SPCODE=:sCode"));
    for (const QString& c : codes) {
        if (usedIn(m_dm.conn(), tr, c.trimmed())) {
            r.used.append(c.trimmed());
            continue;
        }
        // A single prepared DELETE is rebound for each code.
        del.bind(QStringLiteral("sCode"), c.trimmed());
        del.execute(tr);
        r.deleted.append(c.trimmed());
    }
    // One log entry lists all deleted codes; nothing is logged when nothing was deleted.
    if (!r.deleted.isEmpty())
        AppendOperation(m_dm, tr,
                        {ops::MasterDelete, QStringLiteral("ZLSPINFO"),
                         QJsonObject{{QStringLiteral("SPCODE"), QJsonArray::fromStringList(r.deleted)}}});
    tr.commit();
    return r;
}

bool GoodsService::anyListed(const GoodsListFilter& f) {
    return AnyRow(m_dm, QStringLiteral("ZLSPINFO"), GoodsListWhere(f));
}

// Marked mode runs one UPDATE per marked code and adds up the rows affected. Otherwise a single
// UPDATE uses the list's filter WHERE clause, so it covers exactly the rows the list shows.
int GoodsService::updateSelection(const GoodsSelection& sel, const QString& column, const db::Value& value) {
    int changed = 0;
    db::Transaction tr(m_dm.conn());
    if (sel.multiSelect) {
        db::Query q(m_dm.conn(), QStringLiteral("UPDATE ZLSPINFO SET ") + column +
                                     QStringLiteral("=:num WHERE SPCODE=:p2"));
        for (const QString& c : sel.marked) {
            q.bind(QStringLiteral("num"), value).bind(QStringLiteral("p2"), c.trimmed());
            q.execute(tr);
            changed += int(q.rowsAffected());
        }
    } else {
        const BoundSql w = GoodsListWhere(sel.filter);
        db::Query q(m_dm.conn(),
                    QStringLiteral("UPDATE ZLSPINFO SET ") + column + QStringLiteral("=:num") + w.sql);
        // The filter's own parameters are bound alongside :num.
        w.bindTo(q);
        q.bind(QStringLiteral("num"), value);
        q.execute(tr);
        changed = int(q.rowsAffected());
    }
    // A price or state set over a selection: one row with what was set and on how many.
    AppendOperation(
        m_dm, tr,
        {ops::MasterEdit, QStringLiteral("ZLSPINFO"),
         QJsonObject{{column.toUpper(), db::isNull(value) ? QJsonValue() : QJsonValue(db::toText(value))},
                     {QStringLiteral("rows"), changed}}});
    tr.commit();
    return changed;
}

int GoodsService::setState(const GoodsSelection& sel, bool inUse) {
    // The boolean is stored directly in SpState, with true meaning the item is in use.
    return updateSelection(sel, QStringLiteral("SpState"), inUse);
}

int GoodsService::setLimit(const GoodsSelection& sel, GoodsLimit which, Currency value) {
    // The limit kind selects the column: Upper writes SpHI, anything else writes SpLOW.
    return updateSelection(sel, which == GoodsLimit::Upper ? QStringLiteral("SpHI") : QStringLiteral("SpLOW"),
                           value);
}

int GoodsService::setCategory(const GoodsSelection& sel, qint64 classId) {
    return updateSelection(sel, QStringLiteral("ClassID"), classId);
}

// IMCODE is regenerated from SPNAME for the rows that match the current filter.
int GoodsService::makeIMCodes(const GoodsListFilter& f) {
    return RegenerateIMCodes(m_dm, QStringLiteral("zlspinfo"), QStringLiteral("spcode"),
                             QStringLiteral("SPNAME"), GoodsListWhere(f));
}

// The setting is written as "1" or "0" and mirrored in memory, so the current session sees the
// change without rereading it.
void GoodsService::setAutoCode(bool on) {
    WriteSysSetting(m_dm, QStringLiteral("AutoSpCode"), on ? QStringLiteral("1") : QStringLiteral("0"));
    m_dm.Set.AutoSpCode = on ? 1 : 0;
}

// Stored under the key SpState and mirrored in Set.SpState in the same way.
void GoodsService::setHideDisabled(bool on) {
    WriteSysSetting(m_dm, QStringLiteral("SpState"), on ? QStringLiteral("1") : QStringLiteral("0"));
    m_dm.Set.SpState = on ? 1 : 0;
}

// Checks a row given by column, using the caller's transaction for the duplicate lookups. The name
// is required on insert, or on update when SPNAME is supplied.
void GoodsService::checkRow(db::Transaction& tr, Row& row, bool inserting) {
    const QString name = RowText(row, QStringLiteral("SPNAME")).trimmed();
    if ((inserting || row.contains(QStringLiteral("SPNAME"))) && name.isEmpty())
        throw InputError(QStringLiteral("商品名称不能为空。"), QStringLiteral("edtName"));
    // A supplied name with a blank or missing IMCODE gets one generated, just as the dialog would.
    if (row.contains(QStringLiteral("SPNAME")) && RowText(row, QStringLiteral("IMCODE")).trimmed().isEmpty())
        row.insert(QStringLiteral("IMCODE"), MakeIMCode(name, IMDefaultFlags, IMMaxLength));
    if (!inserting)
        return;
    // The duplicate name and spec rules apply only to inserts, as in check().
    if (m_dm.Set.SameSpName == 1 && existsIn(m_dm.conn(), tr, QStringLiteral("SPNAME"), name))
        throw InputError(QStringLiteral("已存在相同商品名称， 不能录入。"), QStringLiteral("edtName"));
    const QString spec = RowText(row, QStringLiteral("SPKG")).trimmed();
    if (m_dm.Set.SameSpKg == 1 && !spec.isEmpty() && existsIn(m_dm.conn(), tr, QStringLiteral("SPKG"), spec))
        throw InputError(QStringLiteral("已存在相同商品规格， 不能录入。"), QStringLiteral("edtKG"));
}

// ---------------------------------------------------------------- flow

GoodsFlow::GoodsFlow(Tdm& dm) : GoodsFlow(dm, dm.messages()) {}

// The delegating constructor uses the data module's own message sink.
GoodsFlow::GoodsFlow(Tdm& dm, Messages& messages) : m_msg(messages), m_svc(dm) {}

InputCheck GoodsFlow::CheckData(GoodsInput& in, bool adding, bool autoCode) {
    // RunCheck shows any InputError; the state confirmation below is reached only when the fields
    // pass.
    const InputCheck c = RunCheck(m_msg, [&] { m_svc.check(in, adding, autoCode); });
    if (!c.ok)
        return c;
    // Disabling asks for confirmation; declining returns a failed check that carries no field.
    if (GoodsService::disables(in) &&
        !m_msg.question(
            QStringLiteral("是否真的要停用该商品资料？停用后将不能在业务单据中使用本商品资料，继续吗？"),
            captionQuestion()))
        return {false, {}};
    return {};
}

bool GoodsFlow::SaveAddRecord(const GoodsInput& in, bool autoCode, QString* savedCode) {
    return RunSave(
        m_msg,
        [&] {
            // The stored code can differ from the one typed when an automatic code was drawn
            // again.
            const QString code = m_svc.saveNew(in, autoCode);
            if (savedCode)
                *savedCode = code;
        },
        QStringLiteral("提示："));
}

bool GoodsFlow::SaveEditRecord(const GoodsInput& in) {
    return RunSave(
        m_msg, [&] { m_svc.saveEdit(in); }, QStringLiteral("提示："));
}

QString GoodsFlow::EditCode(const QString& oldCode) {
    // The typed code goes to changeCode, and its exceptions are left to RunKeyChange to show.
    return RunKeyChange(m_msg, QStringLiteral("编码修改"), QStringLiteral("请输入一个新的编码"),
                        QStringLiteral("编码修改成功，刷新商品资料窗口将会看到已修改的编码。"),
                        [&](const QString& typed) { return m_svc.changeCode(oldCode, typed); });
}

bool GoodsFlow::DelRecord(const GoodsSelection& sel, const QString& currentCode) {
    // An empty or unreadable list stops here after listNotEmpty has already shown its message.
    if (!listNotEmpty(sel.filter))
        return false;
    const QString deleteQuestion = QStringLiteral("是否真的要删除当前选中的商品资料。");
    if (!sel.multiSelect) {
        if (currentCode.trimmed().isEmpty()) {
            m_msg.warning(noGoodsText(), captionWarning());
            return false;
        }
        try {
            // Asked before the question, so that a used item is refused at once.
            if (m_svc.CheckGoodsUse(currentCode))
                throw UserError(MessageKind::Warning,
                                QStringLiteral("该商品已经开始使用，不能删除，如不使用请修改为停用状态。"));
            if (!m_msg.question(deleteQuestion, captionQuestion()))
                return false;
            m_svc.remove(currentCode);
            return true;
        } catch (const UserError& e) {
            e.showIn(m_msg);
        } catch (const std::exception& e) {
            m_msg.error(QStringLiteral("删除失败。错误信息：") + ErrorText(e), captionError());
        }
        return false;
    }
    // Marked mode needs at least one mark, then asks once for all of them.
    if (sel.marked.isEmpty()) {
        m_msg.information(QStringLiteral("请选择需要删除的商品。"), captionInfo());
        return false;
    }
    if (!m_msg.question(deleteQuestion, captionQuestion()))
        return false;
    GoodsDeleteResult r;
    try {
        r = m_svc.removeMany(sel.marked);
    } catch (const std::exception& e) {
        m_msg.error(QStringLiteral("删除失败。错误信息：") + ErrorText(e), captionError());
        return false;
    }
    // Used codes are listed with a comma after each one, for example "S00001,S00002,", in a single
    // information box.
    if (!r.used.isEmpty()) {
        QString codes;
        for (const QString& c : r.used)
            codes += c + u',';
        m_msg.information(QStringLiteral("商品编码：") + codes +
                              QStringLiteral(" 已经在出入库单据中使用，不能删除。"),
                          captionInfo());
    }
    // True when at least one row was deleted, even if some codes were refused as used.
    return !r.deleted.isEmpty();
}

bool GoodsFlow::MakeIMCodes(const GoodsListFilter& f) {
    if (!listNotEmpty(f))
        return false;
    try {
        m_svc.makeIMCodes(f);
        m_msg.information(QStringLiteral("生成拼音简码成功, 请刷新数据"), captionInfo());
        return true;
    } catch (const std::exception& e) {
        // Both the success and the error message use the information caption.
        m_msg.information(QStringLiteral("错误:") + ErrorText(e), captionInfo());
        return false;
    }
}

// Multi-select mode: marks needed, then one question.
bool GoodsFlow::confirmMarked(const GoodsSelection& sel) {
    if (sel.marked.isEmpty()) {
        m_msg.information(QStringLiteral("请选择需要操作的商品。"), captionInfo());
        return false;
    }
    return m_msg.question(QStringLiteral("是否真的要操作当前选中的商品资料。"), captionQuestion());
}

// A failed query is reported and treated as an empty list, so the caller does nothing further.
bool GoodsFlow::listNotEmpty(const GoodsListFilter& f) {
    try {
        if (m_svc.anyListed(f))
            return true;
        m_msg.warning(noGoodsText(), captionWarning());
    } catch (const std::exception& e) {
        m_msg.information(QStringLiteral("错误:") + ErrorText(e), captionInfo());
    }
    return false;
}

// The marked rows with their question and messages, or the whole list after wholeListQuestion
// (none when empty) with its own.
bool GoodsFlow::runBatch(const GoodsSelection& sel, const QString& wholeListQuestion,
                         const std::function<void()>& op) {
    // Marked mode uses its own question and reports errors as errors; whole-list mode reports
    // errors as information.
    if (sel.multiSelect) {
        if (!confirmMarked(sel))
            return false;
        try {
            op();
        } catch (const std::exception& e) {
            m_msg.error(QStringLiteral("修改失败。错误信息：") + ErrorText(e), captionError());
            return false;
        }
        m_msg.information(QStringLiteral("修改成功，请点击刷新按钮"), captionInfo());
        return true;
    }
    // An empty question skips asking; SetLimit relies on this because it has already asked before
    // reading the number.
    if (!wholeListQuestion.isEmpty() && !m_msg.question(wholeListQuestion, captionQuestion()))
        return false;
    try {
        op();
    } catch (const std::exception& e) {
        m_msg.information(QStringLiteral("错误:") + ErrorText(e), captionInfo());
        return false;
    }
    m_msg.information(QStringLiteral("已设置成功, 请刷新数据"), captionInfo());
    return true;
}

namespace {
QString batchQuestion() {
    return QStringLiteral("是否执行批量操作，执行后将对当前表格中的数据进行设置。");
}
} // namespace

bool GoodsFlow::SetState(const GoodsSelection& sel, bool inUse) {
    if (!listNotEmpty(sel.filter))
        return false;
    // Rows are changed by the batch; setState's count is not used here.
    return runBatch(sel, batchQuestion(), [&] { m_svc.setState(sel, inUse); });
}

bool GoodsFlow::SetLimit(const GoodsSelection& sel, GoodsLimit which) {
    // The batch question comes before the number prompt; cancelling the prompt returns false
    // without a message.
    if (!listNotEmpty(sel.filter) || !m_msg.question(batchQuestion(), captionQuestion()))
        return false;
    bool ok = false;
    const QString typed =
        m_msg.textInput(QStringLiteral("请输入一个数值"),
                        which == GoodsLimit::Upper ? QStringLiteral("请输入一个库存上限数值：")
                                                   : QStringLiteral("请输入一个库存下限数值："),
                        QString(), &ok);
    if (!ok)
        return false;
    // Text that Currency::parse rejects is refused before any rows are changed.
    const std::optional<Currency> value = Currency::parse(typed.trimmed());
    if (!value) {
        m_msg.error(QStringLiteral("请输入一个合法的数值。"), captionError());
        return false;
    }
    return runBatch(sel, QString(), [&] { m_svc.setLimit(sel, which, *value); });
}

bool GoodsFlow::SetCategory(const GoodsSelection& sel,
                            const std::function<std::optional<qint64>()>& chooseCategory) {
    if (!listNotEmpty(sel.filter))
        return false;
    // A missing chooser counts as cancelled, and so does a chooser that returns nothing; both
    // return false without a message.
    const std::optional<qint64> classId = chooseCategory ? chooseCategory() : std::nullopt;
    if (!classId)
        return false;
    return runBatch(sel, QStringLiteral("是否对当前表格中的商品批量设置分类？"),
                    [&] { m_svc.setCategory(sel, *classId); });
}

} // namespace vx::masterdata
