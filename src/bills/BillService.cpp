/*
 * Saves, loads, confirms, cancels and deletes bills of every type on the database that Tdm holds.
 * A save first checks the input alone, then checks it against master data and column sizes, then
 * asks about stock shortages. Only after that does it open a retried transaction that completes
 * the document from goods, stock and trading-unit rows, writes the header and lines, and appends
 * an operation log entry. Confirm, cancel, edit and delete all begin by locking the header row in
 * their transaction. Confirm and cancel flip ISSH, plus ISOVER where the type tracks settlement,
 * and post every stored line to stock in that same transaction.
 */
#include "bills/BillService.h"
#include "bills/BillAudit.h"
#include "common/Text.h"
#include "data/OperationLog.h"

#include "bills/LineRules.h"
#include "bills/LineServices.h"
#include "bills/Numbering.h"
#include "bills/Posting.h"
#include "common/Common.h"
#include "common/UserError.h"
#include "data/TableInfo.h"

#include <functional>

namespace vx::bills {

namespace {

// Shorthand for the warning-kind UserError that the checks below throw.
UserError warn(const char16_t* text) {
    return UserError(MessageKind::Warning, S(text));
}

bool blank(const QString& text) {
    return text.trimmed().isEmpty();
}

// Fills only a field that is null, empty or spaces, so any text the caller gave wins over the
// looked-up default.
void setDefault(QString& field, const QString& value) {
    if (blank(field))
        field = value;
}

// For figures, only an absent value is replaced; a given zero stays.
void setDefault(std::optional<Currency>& field, Currency value) {
    if (!field)
        field = value;
}

// The current row of a query by column name, for the model to read.

} // namespace

BillService::BillService(Tdm& dm) : m_dm(dm) {}

// The type comes from the bill code alone through FindBillType. An unrecognised code is a warning
// that names the code.
const BillTypeInfo& BillService::typeOf(const QString& billCode) const {
    const BillTypeInfo* t = FindBillType(billCode);
    if (!t)
        throw UserError(MessageKind::Warning, QStringLiteral("无法识别的单据编号：") + billCode);
    return *t;
}

// Checks that need no database, in this order: handler, then the family's own party fields, then
// warehouses, then line completeness, then signs. The first failure throws.
void BillService::checkInput(const BillDocument& doc) const {
    const BillTypeInfo& t = doc.info();
    const BillHeader& h = doc.header;
    if (blank(h.billMan))
        throw warn(u"请选择经手人。");
    // JH and TH get the supplier message; every other business type gets the customer one.
    switch (t.family) {
    case BillFamily::Business:
        if (blank(h.cusCode))
            throw warn(t.code == BillCode::JH || t.code == BillCode::TH ? u"请选择供应商。"
                                                                        : u"请选择客户。");
        break;
    case BillFamily::Requisition:
        if (!h.deptId)
            throw warn(t.code == BillCode::LR   ? u"请选择领用部门。"
                       : t.code == BillCode::LT ? u"请选择退回部门。"
                                                : u"请选择生产部门。");
        if (blank(h.lrMan))
            throw warn(t.code == BillCode::LR   ? u"请选择领用人。"
                       : t.code == BillCode::LT ? u"请选择退回人。"
                                                : u"请选择交货人。");
        break;
    case BillFamily::OtherInOut:
        if (blank(h.inOutType))
            throw warn(t.code == BillCode::RK ? u"请选择入库类型。" : u"请选择出库类型。");
        break;
    default:
        break;
    }
    // Transfers need two different warehouses, compared after trimming, so "A " and "A" count as
    // the same. Every other family needs ckName.
    if (t.family == BillFamily::Transfer) {
        if (blank(h.inCk))
            throw warn(u"请选择调入仓库");
        if (blank(h.outCk))
            throw warn(u"请选择调出仓库");
        if (h.inCk.trimmed() == h.outCk.trimmed())
            throw warn(u"调出与调入仓库不能相同");
    } else if (blank(h.ckName)) {
        throw warn(u"请选择仓库");
    }
    // Every line needs its goods and the figures that post it.
    bool incomplete = doc.lines.isEmpty();
    for (const BillLine& l : doc.lines) {
        if (blank(l.spCode))
            incomplete = true;
        else if (t.family == BillFamily::StockTaking)
            incomplete = incomplete || !l.spPdQty;
        else
            incomplete = incomplete || !l.spQty || !l.spPrice;
    }
    if (incomplete)
        throw warn(u"表格中的商品资料填写不完整。如：数量、单价等商品信息");

    // The grid's number cells never hold a negative figure.
    struct Figure {
        std::optional<Currency> BillLine::*field;
        const char16_t* caption;
        const char* column;
    };
    // Member pointers let one loop check every figure. An empty figure passes, so only given
    // negatives are refused.
    static const Figure figures[] = {
        {&BillLine::spQty, u"数量", "SPQTY"},
        {&BillLine::spPrice, u"单价", "SPPRICE"},
        {&BillLine::jk, u"折扣", "JK"},
        {&BillLine::jkPrice, u"折后价", "JKPRICE"},
        {&BillLine::spMoney, u"金额", "SPMONEY"},
        {&BillLine::spInPrice, u"成本单价", "SPINPRICE"},
        {&BillLine::spPdQty, u"实际库存", "SPPDQTY"},
    };
    // The message numbers lines from 1, so a negative price on the third line reports 第3行 with 单价
    // and SPPRICE.
    for (int i = 0; i < doc.lines.size(); ++i) {
        const BillLine& l = doc.lines[i];
        for (const Figure& f : figures) {
            // On a stock-taking line the quantity is the difference, which may be a loss.
            if (t.family == BillFamily::StockTaking && f.field == &BillLine::spQty)
                continue;
            const std::optional<Currency>& v = l.*f.field;
            if (v && v->isNegative())
                throw UserError(MessageKind::Warning,
                                QStringLiteral("第%1行%2（%3）不能小于0：%4。")
                                    .arg(i + 1)
                                    .arg(S(f.caption), QLatin1String(f.column), v->toString()));
        }
    }
}

namespace {

// Missing means no row matched the key. Yes and No come from the S column of the rows that did
// match.
enum class InUse { Yes, No, Missing };

// The statement must bind :k and return its state column as S. The key is trimmed before binding.
InUse lookUp(db::Attachment& att, db::Transaction& tr, const QString& sql, const QString& key) {
    db::Query q(att, sql);
    q.bind(QStringLiteral("k"), key.trimmed());
    q.execute(tr);
    InUse found = InUse::Missing;
    // Several rows (employees share names) count as in use when any one is.
    while (q.next() && found != InUse::Yes)
        found = !q.isNull(QStringLiteral("S")) && db::toBool(q.value(QStringLiteral("S"))) ? InUse::Yes
                                                                                           : InUse::No;
    q.close();
    return found;
}

} // namespace

void BillService::checkValues(const BillDocument& doc, bool isNew) {
    const BillTypeInfo& t = doc.info();
    const BillHeader& h = doc.header;
    db::Attachment& att = m_dm.conn();
    {
        db::Transaction tr(att, db::Transaction::Mode::ReadOnly);
        // An edited draft may keep what was in use when it was entered; a new bill may not.
        auto refuse = [&](InUse found) { return found == InUse::Missing || (isNew && found == InUse::No); };
        // Blank keys are skipped, so a reference left empty is never looked up here; checkInput
        // decides whether it was required.
        const auto checkRef = [&](const QString& sql, const QString& key, const QString& what) {
            if (!blank(key) && refuse(lookUp(att, tr, sql, key)))
                throw UserError(MessageKind::Warning, what + QStringLiteral("：“") + key.trimmed() +
                                                          QStringLiteral("”不存在或已停用。"));
        };
        // The handler is matched by name and gets its own message about not being an employee in
        // service.
        if (!blank(h.billMan) &&
            refuse(lookUp(att, tr, QStringLiteral("SELECT EMPSTATE AS S FROM ZLEMPLOYEE WHERE EMPNAME=:k"),
                          h.billMan)))
            throw UserError(MessageKind::Warning, QStringLiteral("经手人（BILLMAN）：“") +
                                                      h.billMan.trimmed() +
                                                      QStringLiteral("”不是在职的职员。"));
        const QString ckSql = QStringLiteral("SELECT CKSTATE AS S FROM ZLCKINFO WHERE CKNAME=:k");
        if (t.family == BillFamily::Transfer) {
            checkRef(ckSql, h.inCk, QStringLiteral("调入仓库（INCK）"));
            checkRef(ckSql, h.outCk, QStringLiteral("调出仓库（OUTCK）"));
        } else {
            checkRef(ckSql, h.ckName, QStringLiteral("仓库（CKNAME）"));
        }
        checkRef(QStringLiteral("SELECT CUSSTATE AS S FROM ZLCUSTOM WHERE CUSCODE=:k"), h.cusCode,
                 QStringLiteral("往来单位（CUSCODE）"));
        // Each line's goods code is looked up on its own, with its line number (from 1) in the
        // message.
        for (int i = 0; i < doc.lines.size(); ++i)
            checkRef(QStringLiteral("SELECT SPSTATE AS S FROM ZLSPINFO WHERE SPCODE=:k"), doc.lines[i].spCode,
                     QStringLiteral("第%1行商品编码（SPCODE）").arg(i + 1));
        tr.commit();
    }

    // Text as its column takes it, checked here so that the engine never cuts or refuses it.
    const auto checkTexts = [&](const QString& table, const auto& row, const QString& where) {
        const TableDescription desc = DescribeTable(att, table);
        for (const QString& c : desc.columns) {
            const db::Value v = ColumnValue(row, c);
            const QString* text = std::get_if<QString>(&v);
            if (!text)
                continue;
            try {
                CheckColumnText(desc, c, *text, m_dm.GetFieldInfo(table, QString(), c));
            } catch (const UserError& e) {
                throw UserError(MessageKind::Warning, where + e.text());
            }
        }
    };
    checkTexts(t.headerTable, h, QString());
    for (int i = 0; i < doc.lines.size(); ++i)
        checkTexts(t.lineTable, doc.lines[i], QStringLiteral("第%1行").arg(i + 1));
}

// Runs only when the iStockTip setting is 1 and StockTipApplies to the type; transfers are checked
// against their source warehouse. Each shortage asks a question, and a "no" throws SaveDeclined
// before the save opens its transaction.
void BillService::askStockShortage(const BillDocument& doc) {
    const BillTypeInfo& t = doc.info();
    if (m_dm.Set.iStockTip != 1 || !StockTipApplies(t.code))
        return;
    const QString ck = t.family == BillFamily::Transfer ? doc.header.outCk : doc.header.ckName;
    for (const StockShortage& s : FindStockShortages(m_dm, ck.trimmed(), doc.lines))
        if (!m_dm.messages().question(s.question, captionQuestion()))
            throw SaveDeclined();
}

// Fills what the entry window would have filled: goods data, prices, amounts, costs, totals.
void BillService::completeDocument(db::Transaction& tr, BillDocument& doc) {
    const BillTypeInfo& t = doc.info();
    db::Attachment& att = m_dm.conn();
    // Both lookups are prepared once and bound again for each line inside the caller's
    // transaction.
    db::Query goods(
        att, QStringLiteral("SELECT SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, SPINPRICE FROM ZLSPINFO "
                            "WHERE SPCODE=:c"));
    db::Query stock(att,
                    QStringLiteral("SELECT SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME=:ck AND SPCODE=:c"));
    const QString ck = doc.header.ckName.trimmed();
    const SysSettings& set = m_dm.Set;

    // position counts from 1, so a line without SH gets its place in the list (the second line
    // gets SH 2). An SH that was given is kept.
    int position = 0;
    for (BillLine& l : doc.lines) {
        ++position;
        const QString code = l.spCode.trimmed();
        l.spCode = code;
        if (!l.sh)
            l.sh = position;
        // What the goods item brings, read as line columns of the same names.
        std::optional<BillLine> g;
        goods.bind(QStringLiteral("c"), code);
        goods.execute(tr);
        if (goods.next())
            g = LineFromRow(CurrentRow(goods));
        goods.close();
        // Goods details are filled only when the name is blank; a given name keeps all six fields
        // as given. A blank name with an unknown goods code is refused with the incomplete-lines
        // warning.
        if (blank(l.spName)) {
            if (!g)
                throw warn(u"表格中的商品资料填写不完整。如：数量、单价等商品信息");
            setDefault(l.spName, g->spName);
            setDefault(l.spKg, g->spKg);
            setDefault(l.spDw, g->spDw);
            setDefault(l.spSn, g->spSn);
            setDefault(l.spPinPai, g->spPinPai);
            setDefault(l.spColor, g->spColor);
        }
        // A stock-taking line without a system quantity takes SPQTY from the stock row for this
        // warehouse, or zero when the goods has no stock row there.
        if (t.family == BillFamily::StockTaking && !l.spSysQty) {
            stock.bind(QStringLiteral("ck"), ck).bind(QStringLiteral("c"), code);
            stock.execute(tr);
            l.spSysQty = stock.next() ? stock.money(QStringLiteral("SPQTY")) : Currency();
            stock.close();
        }
        // Prices, amounts and differences rounded as the entry window shows them.
        CompleteLineFigures(t.code, l, set);
        if (t.family != BillFamily::Business)
            continue;
        // Return types XT and TH carry no cost: their cost price and cost amount are set to zero
        // even if given.
        const bool isReturn = t.code == BillCode::XT || t.code == BillCode::TH;
        if (isReturn) {
            l.spInPrice = Currency();
        } else if (!l.spInPrice) {
            Currency cost;
            // JH takes the goods item's SPINPRICE, or zero when it is unset or the item is
            // missing. Other non-return business types take the stock row's SPPRICE rounded by
            // PriceSet, or zero without a stock row.
            if (t.code == BillCode::JH) {
                cost = g ? g->spInPrice.value_or(Currency()) : Currency();
            } else {
                // A delivery line costs what the stock row holds when the goods are entered.
                stock.bind(QStringLiteral("ck"), ck).bind(QStringLiteral("c"), code);
                stock.execute(tr);
                if (stock.next())
                    cost = AsShown(stock.money(QStringLiteral("SPPRICE")), set.PriceSet);
                stock.close();
            }
            l.spInPrice = cost;
        }
        // spInMoney is worked out again on every save from quantity and cost price, so a given
        // value is replaced. A missing quantity counts as zero.
        l.spInMoney = isReturn ? Currency() : SpInMoney(l.spQty.value_or(Currency()), *l.spInPrice);
    }

    BillHeader& h = doc.header;
    // The trading-unit picker brings the unit's name and contact.
    if (!blank(h.cusCode)) {
        db::Query unit(
            att, QStringLiteral("SELECT CUSNAME, CUSADDR, CUSPHONE, CUSMAN FROM ZLCUSTOM WHERE CUSCODE=:c"));
        unit.bind(QStringLiteral("c"), h.cusCode.trimmed());
        unit.execute(tr);
        if (unit.next()) {
            setDefault(h.cusName, unit.str(QStringLiteral("CUSNAME")).trimmed());
            setDefault(h.cusAddr, unit.str(QStringLiteral("CUSADDR")).trimmed());
            setDefault(h.cusPhone, unit.str(QStringLiteral("CUSPHONE")).trimmed());
            setDefault(h.cusMan, unit.str(QStringLiteral("CUSMAN")).trimmed());
        }
        unit.close();
    }
    // A bill without a date gets today's date from the local clock.
    if (!h.dDate.isValid())
        h.dDate = QDate::currentDate();
    // Business types that track settlement keep a given discount and default it to zero; other
    // business types always get zero.
    if (t.family == BillFamily::Business) {
        if (t.tracksSettlement)
            setDefault(h.yhMoney, Currency());
        else
            h.yhMoney = Currency();
    }
    // Totals are recomputed from the completed lines, using the discount set above, so totals the
    // caller gave are replaced. Stock-taking headers keep what they hold.
    if (t.family != BillFamily::StockTaking) {
        const BillTotals totals = TotalsOf(t.code, doc.lines, h.yhMoney.value_or(Currency()), set);
        h.billQty = totals.billQty;
        h.billMoney = totals.billMoney;
        if (t.family == BillFamily::Business)
            h.ysMoney = totals.ysMoney;
    }
    // BILLTYPE is forced to the type's code, so the stored row passes the type check in
    // lockedHeader later.
    if (t.hasTypeColumn)
        h.billType = t.typeCode;
    if (t.family == BillFamily::Business) {
        setDefault(h.getedMoney, Currency());
        setDefault(h.wlMoney, Currency());
    }
}

namespace {

// The columns of a row that its table takes: the named ones the table has (a set one it lacks
// is refused), then those kept in extra, which must be columns of the table.
template <class T>
QStringList columnsToWrite(const T& row, const QStringList& named, const TableDescription& desc,
                           const char16_t* unknownText) {
    // A named column the table lacks is refused only when it holds a value. For example, if a
    // header table has no CKNAME, an empty ckName passes and a filled one is refused with the
    // unknown-column warning.
    QStringList cols;
    for (const QString& c : named) {
        if (desc.kinds.contains(c))
            cols.append(c);
        else if (!db::isNull(ColumnValue(row, c)))
            throw UserError(MessageKind::Warning, S(unknownText) + c);
    }
    // extra keys that are also named columns are skipped, since the named pass has already dealt
    // with them.
    for (auto it = row.extra.begin(); it != row.extra.end(); ++it) {
        if (named.contains(it.key()))
            continue;
        if (!desc.kinds.contains(it.key()))
            throw UserError(MessageKind::Warning, S(unknownText) + it.key());
        cols.append(it.key());
    }
    return cols;
}

// Named columns are typed already; what extra holds meets its column's type here.
template <class T>
db::Value valueToWrite(const T& row, const QString& column, const QStringList& named,
                       const TableDescription& desc) {
    // Values from extra pass through NormalizeValue with the column's kind; named fields are
    // written as they are.
    const db::Value v = ColumnValue(row, column);
    return named.contains(column) ? v : NormalizeValue(v, desc.kinds.value(column), column);
}

} // namespace

// Writes a copy of the header. Every save leaves the bill unconfirmed, unsettled for business
// types, and stamped with the current user and time as last editor. A new bill also starts
// unprinted, with an empty confirmer and an input stamp.
void BillService::writeHeader(db::Transaction& tr, const BillDocument& doc, bool isNew) {
    const BillTypeInfo& t = doc.info();
    const TableDescription desc = DescribeTable(m_dm.conn(), t.headerTable);
    BillHeader h = doc.header;
    const QDateTime stamp = QDateTime::currentDateTime();
    h.isSh = false;
    if (t.family == BillFamily::Business)
        h.isOver = false;
    h.operMan = m_dm.CurUserName;
    h.lastDate = stamp;
    if (isNew) {
        h.isPrint = false;
        // The confirmer is stored as '' rather than NULL, because a non-null empty QString writes
        // as text.
        h.shMan = QString(0, QChar());
        h.inputDate = stamp;
    }
    const QStringList& named = HeaderColumnNames();
    QStringList cols;
    for (const QString& c : columnsToWrite(h, named, desc, u"单据中没有这个字段：")) {
        const bool kept =
            c == QLatin1String("INPUTDATE") || c == QLatin1String("SHMAN") || c == QLatin1String("ISPRINT");
        // On edit, the input stamp, confirmer and printed flag keep their stored values. BILLCODE
        // is left out of SET because it is bound separately for WHERE.
        if (!isNew && (kept || c == QLatin1String("BILLCODE")))
            continue;
        cols.append(c);
    }
    QString sql;
    // Each column binds to a parameter of its own name, so BILLMAN becomes :BILLMAN in either
    // statement.
    if (isNew) {
        QStringList params;
        for (const QString& c : cols)
            params.append(u':' + c);
        sql = QStringLiteral("INSERT INTO ") + t.headerTable + QStringLiteral(" (") +
              cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
              params.join(QStringLiteral(", ")) + u')';
    } else {
        QStringList sets;
        for (const QString& c : cols)
            sets.append(c + QStringLiteral("=:") + c);
        sql = QStringLiteral("UPDATE ") + t.headerTable + QStringLiteral(" SET ") +
              sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE BILLCODE=:BILLCODE");
    }
    db::Query q(m_dm.conn(), sql);
    for (const QString& c : cols)
        q.bind(c, valueToWrite(h, c, named, desc));
    if (!isNew)
        q.bind(QStringLiteral("BILLCODE"), h.billCode.trimmed());
    q.execute(tr);
    // Exactly one row must change. Zero on an edit means the bill was deleted or never saved, and
    // this throws a warning.
    if (q.rowsAffected() != 1)
        throw UserError(MessageKind::Warning, QStringLiteral("提示：单据不存在，原因：没保存或已被删除。"));
}

namespace {

// Inserts lines with one statement executed once per line, or updates those whose SH exists.
qint64 writeLines(db::Attachment& att, db::Transaction& tr, const BillTypeInfo& t,
                  const TableDescription& desc, const QString& billCode, const QList<BillLine>& lines,
                  bool upsert) {
    // The column list is the union over all lines. A column set on any one line is written on
    // every line, as NULL where that line leaves it empty. BILLCODE is left out and bound from the
    // argument.
    const QStringList& named = LineColumnNames();
    QStringList cols;
    for (const BillLine& l : lines)
        for (const QString& c : columnsToWrite(l, named, desc, u"单据明细中没有这个字段："))
            if (c != QLatin1String("BILLCODE") && !cols.contains(c))
                cols.append(c);
    QStringList params;
    for (const QString& c : cols)
        params.append(u':' + c);
    db::Query ins(att, QStringLiteral("INSERT INTO ") + t.lineTable + QStringLiteral(" (BILLCODE, ") +
                           cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (:BILLCODE, ") +
                           params.join(QStringLiteral(", ")) + u')');
    // SH is left out of SET because it is part of the update's key.
    QStringList sets;
    for (const QString& c : cols)
        if (c != QLatin1String("SH"))
            sets.append(c + QStringLiteral("=:") + c);
    // With upsert, each line is first updated by (BILLCODE, SH). A line whose SH matches no stored
    // row is inserted instead. With no column to set, no update is built and every line is
    // inserted.
    std::unique_ptr<db::Query> upd;
    if (upsert && !sets.isEmpty())
        upd = std::make_unique<db::Query>(att, QStringLiteral("UPDATE ") + t.lineTable +
                                                   QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                                                   QStringLiteral(" WHERE BILLCODE=:BILLCODE AND SH=:SH"));
    qint64 written = 0;
    for (const BillLine& l : lines) {
        bool done = false;
        if (upd) {
            upd->bind(QStringLiteral("BILLCODE"), billCode);
            for (const QString& c : cols)
                upd->bind(c, valueToWrite(l, c, named, desc));
            upd->execute(tr);
            // Both branches add their row counts, so three lines updated and one inserted return
            // 4.
            done = upd->rowsAffected() > 0;
            written += upd->rowsAffected();
        }
        if (!done) {
            ins.bind(QStringLiteral("BILLCODE"), billCode);
            for (const QString& c : cols)
                ins.bind(c, valueToWrite(l, c, named, desc));
            ins.execute(tr);
            written += ins.rowsAffected();
        }
    }
    return written;
}

} // namespace

// The checks and the shortage question run before the transaction, so a refusal or a "no" leaves
// nothing written.
BillDocument BillService::saveNew(const BillDocument& input) {
    checkInput(input);
    checkValues(input, true);
    askStockShortage(input);
    const BillTypeInfo& t = input.info();
    BillDocument doc;
    // Another workstation may store the number drawn here first: then the next one is drawn.
    RunWithRetry(m_dm.conn(), [&](db::Transaction& tr) {
        doc = input;
        completeDocument(tr, doc);
        // The number is drawn inside the transaction from the header table with the type's prefix,
        // and copied onto every line before anything is written.
        const QString code =
            GetBillCode(m_dm.conn(), tr, t.headerTable, QStringLiteral("BillCode"), t.prefix);
        doc.header.billCode = code;
        for (BillLine& l : doc.lines)
            l.billCode = code;
        writeHeader(tr, doc, true);
        const qint64 n =
            writeLines(m_dm.conn(), tr, t, DescribeTable(m_dm.conn(), t.lineTable), code, doc.lines, false);
        // Each line must insert exactly one row; any other count fails the save as an error.
        if (n != doc.lines.size())
            throw UserError(MessageKind::Error, QStringLiteral("保存失败"));
        AppendOperation(m_dm, tr,
                        {ops::BillNew, code, QJsonObject{{QStringLiteral("state"), BillStateOf(doc)}}});
    });
    return doc;
}

// A blank code is refused before any other check runs.
BillDocument BillService::saveEdited(const BillDocument& input) {
    const QString code = input.header.billCode.trimmed();
    if (code.isEmpty())
        throw warn(u"单据编号不能为空。");
    checkInput(input);
    checkValues(input, false);
    askStockShortage(input);
    const BillTypeInfo& t = input.info();
    BillDocument doc;
    RunWithRetry(m_dm.conn(), [&](db::Transaction& tr) {
        doc = input;
        // Locking the stored header first makes a concurrent confirm wait. A bill that was
        // confirmed in the meantime is refused, even if the caller saw it unconfirmed.
        const BillHeader stored = lockedHeader(tr, t, code);
        if (stored.confirmed())
            throw warn(u"已审核的单据不能修改，请点击去审后再修改。");
        // The stored rows read before and after the writes give the change list that is logged
        // with the edit.
        const BillRows before = ReadBillRows(m_dm.conn(), tr, t, code);
        completeDocument(tr, doc);
        writeHeader(tr, doc, false);
        writeLines(m_dm.conn(), tr, t, DescribeTable(m_dm.conn(), t.lineTable), code, doc.lines, true);
        const BillRows after = ReadBillRows(m_dm.conn(), tr, t, code);
        AppendOperation(m_dm, tr,
                        {ops::BillEdit, code,
                         QJsonObject{{QStringLiteral("changes"), BillChanges(before, after)},
                                     {QStringLiteral("state"), BillState(after)}}});
    });
    return doc;
}

// Reads BILLCODE plus those wanted columns that the family's header table has, under WITH LOCK in
// the caller's transaction. Callers then decide on the returned header while the row stays locked.
BillHeader BillService::lockedHeader(db::Transaction& tr, const BillTypeInfo& type, const QString& billCode) {
    // Only what the callers decide on: the state, the warehouses and the settlement figures.
    static const QStringList wanted = {QStringLiteral("BILLTYPE"),  QStringLiteral("ISSH"),
                                       QStringLiteral("CKNAME"),    QStringLiteral("INCK"),
                                       QStringLiteral("OUTCK"),     QStringLiteral("YSMONEY"),
                                       QStringLiteral("GETEDMONEY")};
    QStringList cols{QStringLiteral("BILLCODE")};
    for (const QString& c : wanted)
        if (HeaderTableColumns(type.family).contains(c))
            cols.append(c);
    // The lock keeps two workstations from confirming or editing the same bill at once.
    db::Query q(m_dm.conn(), QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) +
                                 QStringLiteral(" FROM ") + type.headerTable +
                                 QStringLiteral(" WHERE BILLCODE=:sCode WITH LOCK"));
    q.bind(QStringLiteral("sCode"), billCode.trimmed());
    q.execute(tr);
    if (!q.next())
        throw UserError(MessageKind::Warning, QStringLiteral("单据不存在，原因：没保存或已被删除。"));
    const BillHeader h = HeaderFromRow(CurrentRow(q));
    q.close();
    // Where a table holds several types, a row whose BILLTYPE (trimmed, upper case) is not this
    // type's code counts as missing.
    if (type.hasTypeColumn && h.billType.trimmed().toUpper() != type.typeCode)
        throw UserError(MessageKind::Warning, QStringLiteral("单据不存在，原因：没保存或已被删除。"));
    return h;
}

// The current user becomes SHMAN on both confirm and cancel.
void BillService::setConfirmed(db::Transaction& tr, const BillTypeInfo& type, const BillHeader& header,
                               bool confirmed) {
    QString sql = QStringLiteral("UPDATE ") + type.headerTable + QStringLiteral(" SET ISSH=:sh, SHMAN=:man");
    if (type.tracksSettlement)
        sql += QStringLiteral(", ISOVER=:over");
    sql += QStringLiteral(" WHERE BILLCODE=:sCode");
    db::Query q(m_dm.conn(), sql);
    q.bind(QStringLiteral("sh"), confirmed)
        .bind(QStringLiteral("man"), m_dm.CurUserName)
        .bind(QStringLiteral("sCode"), header.billCode.trimmed());
    // ISOVER is set only on confirm, and only when the amount received equals the amount
    // receivable, with missing figures taken as zero. YSMONEY 100 with GETEDMONEY 100 settles; 100
    // with 60 does not. Cancel always clears it.
    if (type.tracksSettlement)
        q.bind(QStringLiteral("over"),
               confirmed && header.ysMoney.value_or(Currency()) == header.getedMoney.value_or(Currency()));
    q.execute(tr);
}

// Each line expands into the steps LinePostingSteps gives for confirm or cancel. They are posted
// in line order through one StockPoster within the caller's transaction.
void BillService::post(db::Transaction& tr, const BillTypeInfo& type, const BillHeader& header,
                       const QList<BillLine>& lines, bool confirm) {
    StockPoster poster(m_dm.conn());
    for (const BillLine& line : lines)
        for (const PostingStep& step : LinePostingSteps(type, header, line, confirm))
            poster.post(tr, step);
}

namespace {
// Reads every column of each line in SH order into the model; unnamed columns land in extra.
QList<BillLine> readLines(db::Attachment& att, db::Transaction& tr, const BillTypeInfo& type,
                          const QString& code) {
    db::Query q(att, QStringLiteral("SELECT * FROM ") + type.lineTable +
                         QStringLiteral(" where BILLCODE=:sCode ORDER BY SH"));
    q.bind(QStringLiteral("sCode"), code);
    q.execute(tr);
    QList<BillLine> out;
    while (q.next())
        out.append(LineFromRow(CurrentRow(q)));
    return out;
}

// The stored lines with only what posting reads. Line texts run to 1000 characters, so the
// narrow row is most of the saving; the order follows the (BILLCODE, SH) index, no sort.
QList<BillLine> readPostingLines(db::Attachment& att, db::Transaction& tr, const BillTypeInfo& type,
                                 const QString& code) {
    static const std::pair<const char*, std::optional<Currency> BillLine::*> figures[] = {
        {"SPQTY", &BillLine::spQty},
        {"SPMONEY", &BillLine::spMoney},
        {"SPPRICE", &BillLine::spPrice},
        {"JKPRICE", &BillLine::jkPrice}};
    QStringList cols = {QStringLiteral("SPCODE"), QStringLiteral("SPNAME"), QStringLiteral("SPKG"),
                        QStringLiteral("SPDW"),   QStringLiteral("SPSN"),   QStringLiteral("SPPINPAI"),
                        QStringLiteral("SPCOLOR")};
    // read keeps the member for each figure column the table has, in select order, so result
    // column 7 + i fills read[i].
    QList<std::optional<Currency> BillLine::*> read;
    for (const auto& [column, field] : figures)
        if (LineTableColumns(type.family).contains(QLatin1String(column))) {
            cols.append(QLatin1String(column));
            read.append(field);
        }
    db::Query q(att, QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                         type.lineTable + QStringLiteral(" WHERE BILLCODE=:sCode ORDER BY BILLCODE, SH"));
    q.bind(QStringLiteral("sCode"), code);
    q.execute(tr);
    // As LineFromRow reads text: NULL stays apart from ''.
    const auto text = [&](int i) {
        const db::Value& v = q.value(i);
        return db::isNull(v) ? QString() : db::toText(v).isNull() ? QString(0, QChar()) : db::toText(v);
    };
    QList<BillLine> out;
    while (q.next()) {
        BillLine l;
        l.spCode = text(0);
        l.spName = text(1);
        l.spKg = text(2);
        l.spDw = text(3);
        l.spSn = text(4);
        l.spPinPai = text(5);
        l.spColor = text(6);
        // A NULL figure leaves its optional empty.
        for (int i = 0; i < read.size(); ++i)
            if (!db::isNull(q.value(7 + i)))
                l.*read[i] = db::toCurrency(q.value(7 + i));
        out.append(std::move(l));
    }
    return out;
}
} // namespace

// Lock, state check, flag update, stock posting and log entry all share one retried transaction.
void BillService::confirm(const QString& billCode) {
    const BillTypeInfo& t = typeOf(billCode);
    RunWithRetry(m_dm.conn(), [&](db::Transaction& tr) {
        const BillHeader header = lockedHeader(tr, t, billCode);
        if (header.confirmed())
            throw warn(u"单据已经处于审核状态，不需执行此操作。");
        setConfirmed(tr, t, header, true);
        post(tr, t, header, readPostingLines(m_dm.conn(), tr, t, billCode.trimmed()), true);
        AppendOperation(m_dm, tr, {ops::BillConfirm, billCode.trimmed(), {}});
    });
}

// Posting with confirm set to false applies the steps LinePostingSteps gives for cancelling, using
// the stored lines.
void BillService::cancel(const QString& billCode) {
    const BillTypeInfo& t = typeOf(billCode);
    RunWithRetry(m_dm.conn(), [&](db::Transaction& tr) {
        const BillHeader header = lockedHeader(tr, t, billCode);
        if (!header.confirmed())
            throw warn(u"单据已经处于未审核状态，不需执行此操作。");
        setConfirmed(tr, t, header, false);
        post(tr, t, header, readPostingLines(m_dm.conn(), tr, t, billCode.trimmed()), false);
        AppendOperation(m_dm, tr, {ops::BillCancel, billCode.trimmed(), {}});
    });
}

void BillService::remove(const QString& billCode) {
    const BillTypeInfo& t = typeOf(billCode);
    RunWithRetry(m_dm.conn(), [&](db::Transaction& tr) {
        // Only an unconfirmed bill can be deleted, and this is checked under the row lock.
        const BillHeader header = lockedHeader(tr, t, billCode);
        if (header.confirmed())
            throw warn(u"单据已审核不能删除，请点击去审后再删除。");
        // What was deleted stays readable in the log.
        const QJsonObject removed{
            {QStringLiteral("removed"), ReadBillState(m_dm.conn(), tr, t, billCode.trimmed())}};
        // Lines are deleted first, then the header.
        db::Query lines(m_dm.conn(), QStringLiteral("DELETE FROM ") + t.lineTable +
                                         QStringLiteral(" WHERE BILLCODE=:sCode"));
        lines.bind(QStringLiteral("sCode"), billCode.trimmed());
        lines.execute(tr);
        db::Query head(m_dm.conn(), QStringLiteral("DELETE FROM ") + t.headerTable +
                                        QStringLiteral(" WHERE BILLCODE=:sCode"));
        head.bind(QStringLiteral("sCode"), billCode.trimmed());
        head.execute(tr);
        AppendOperation(m_dm, tr, {ops::BillDelete, billCode.trimmed(), removed});
    });
}

// Header and lines are read in one read-only transaction. A missing header is an error here, not a
// warning.
BillDocument BillService::load(const QString& billCode) {
    const BillTypeInfo& t = typeOf(billCode);
    BillDocument doc;
    doc.type = t.code;
    db::Transaction tr(m_dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(m_dm.conn(),
                QStringLiteral("SELECT * FROM ") + t.headerTable + QStringLiteral(" WHERE BILLCODE=:sCode"));
    q.bind(QStringLiteral("sCode"), billCode.trimmed());
    q.execute(tr);
    if (!q.next())
        throw UserError(MessageKind::Error, QStringLiteral("单据不存在，原因：没保存或已被删除。"));
    doc.header = HeaderFromRow(CurrentRow(q));
    q.close();
    doc.lines = readLines(m_dm.conn(), tr, t, billCode.trimmed());
    tr.commit();
    return doc;
}

// Returns false without a query when the code matches no bill type.
bool BillService::exists(const QString& billCode) {
    const BillTypeInfo* t = FindBillType(billCode);
    return t && m_dm.HaveValue(t->headerTable, QStringLiteral("BILLCODE"), billCode);
}

} // namespace vx::bills
