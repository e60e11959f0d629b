#include "bills/BillService.h"

#include "bills/LineRules.h"
#include "bills/Posting.h"
#include "common/Common.h"
#include "common/UserError.h"
#include "data/TableInfo.h"

#include <QHash>

#include <functional>
#include <QMutex>

namespace vx {

namespace {

QString S(const char16_t* s) { return QString::fromUtf16(s); }

UserError warn(const char16_t* text) { return UserError(MessageKind::Warning, S(text)); }

Row upperKeys(const Row& r)
{
    Row out;
    for (auto it = r.begin(); it != r.end(); ++it)
        out.insert(it.key().trimmed().toUpper(), it.value());
    return out;
}

bool blank(const Row& r, const char* column) { return RowText(r, QString::fromLatin1(column)).trimmed().isEmpty(); }

Currency money(const Row& r, const char* column) { return RowMoney(r, QString::fromLatin1(column)); }

void setDefault(Row& r, const char* column, const db::Value& v)
{
    if (blank(r, column))
        r.insert(QString::fromLatin1(column), v);
}

} // namespace

BillService::BillService(Tdm& dm) : m_dm(dm) {}

QStringList BillService::tableColumns(const QString& table) { return DescribeTable(m_dm.conn(), table).columns; }

const BillTypeInfo& BillService::typeOf(const QString& billCode) const
{
    const BillTypeInfo* t = FindBillType(billCode);
    if (!t)
        throw UserError(MessageKind::Warning, S(u"无法识别的单据编号：") + billCode);
    return *t;
}

void BillService::checkInput(const BillDocument& doc) const
{
    const BillTypeInfo& t = doc.info();
    const Row& h = doc.header;
    if (blank(h, "BILLMAN"))
        throw warn(u"请选择经手人。");
    switch (t.family) {
    case BillFamily::Business:
        if (blank(h, "CUSCODE"))
            throw warn(t.code == BillCode::JH || t.code == BillCode::TH ? u"请选择供应商。" : u"请选择客户。");
        break;
    case BillFamily::Requisition:
        if (blank(h, "DEPTID"))
            throw warn(t.code == BillCode::LR ? u"请选择领用部门。" : t.code == BillCode::LT ? u"请选择退回部门。" : u"请选择生产部门。");
        if (blank(h, "LRMAN"))
            throw warn(t.code == BillCode::LR ? u"请选择领用人。" : t.code == BillCode::LT ? u"请选择退回人。" : u"请选择交货人。");
        break;
    case BillFamily::OtherInOut:
        if (blank(h, "INOUTTYPE"))
            throw warn(t.code == BillCode::RK ? u"请选择入库类型。" : u"请选择出库类型。");
        break;
    default:
        break;
    }
    if (t.family == BillFamily::Transfer) {
        if (blank(h, "INCK"))
            throw warn(u"请选择调入仓库");
        if (blank(h, "OUTCK"))
            throw warn(u"请选择调出仓库");
        if (RowText(h, QStringLiteral("INCK")).trimmed() == RowText(h, QStringLiteral("OUTCK")).trimmed())
            throw warn(u"调出与调入仓库不能相同");
    } else if (blank(h, "CKNAME")) {
        throw warn(u"请选择仓库");
    }
    // Every line needs its goods and the figures that post it.
    bool incomplete = doc.lines.isEmpty();
    for (const Row& l : doc.lines) {
        if (blank(l, "SPCODE"))
            incomplete = true;
        else if (t.family == BillFamily::StockTaking)
            incomplete = incomplete || blank(l, "SPPDQTY");
        else
            incomplete = incomplete || blank(l, "SPQTY") || blank(l, "SPPRICE");
    }
    if (incomplete)
        throw warn(u"表格中的商品资料填写不完整。如：数量、单价等商品信息");
}

// Fills what the entry window would have filled: goods data, prices, amounts, costs, totals.
void BillService::completeDocument(db::Transaction& tr, BillDocument& doc)
{
    const BillTypeInfo& t = doc.info();
    db::Attachment& att = m_dm.conn();
    db::Query goods(att, QStringLiteral("SELECT SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, SPINPRICE FROM ZLSPINFO "
                                        "WHERE SPCODE=:c"));
    db::Query stock(att, QStringLiteral("SELECT SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME=:ck AND SPCODE=:c"));
    const QString ck = RowText(doc.header, QStringLiteral("CKNAME")).trimmed();
    const int priceDecimals = std::max(0, DisplayDecimals(m_dm.Set.PriceSet));

    Currency sumQty, sumMoney;
    int position = 0;
    for (Row& l : doc.lines) {
        ++position;
        const QString code = RowText(l, QStringLiteral("SPCODE")).trimmed();
        l.insert(QStringLiteral("SPCODE"), code);
        setDefault(l, "SH", qint64(position));
        Row g;
        goods.bind(QStringLiteral("c"), code);
        goods.execute(tr);
        if (goods.next())
            for (const char* c : {"SPNAME", "SPKG", "SPDW", "SPSN", "SPPINPAI", "SPCOLOR", "SPINPRICE"})
                g.insert(QString::fromLatin1(c), goods.value(QString::fromLatin1(c)));
        goods.close();
        if (blank(l, "SPNAME")) {
            if (g.isEmpty())
                throw warn(u"表格中的商品资料填写不完整。如：数量、单价等商品信息");
            for (const char* c : {"SPNAME", "SPKG", "SPDW", "SPSN", "SPPINPAI", "SPCOLOR"})
                setDefault(l, c, g.value(QString::fromLatin1(c)));
        }
        if (t.family == BillFamily::StockTaking) {
            if (blank(l, "SPSYSQTY")) {
                stock.bind(QStringLiteral("ck"), ck).bind(QStringLiteral("c"), code);
                stock.execute(tr);
                l.insert(QStringLiteral("SPSYSQTY"), stock.next() ? stock.money(QStringLiteral("SPQTY")) : Currency());
                stock.close();
            }
            l.insert(QStringLiteral("SPQTY"), money(l, "SPPDQTY") - money(l, "SPSYSQTY"));
            sumQty += money(l, "SPQTY");
            continue;
        }
        const Currency qty = money(l, "SPQTY");
        if (t.family == BillFamily::Business) {
            const bool isReturn = t.code == BillCode::XT || t.code == BillCode::TH;
            if (isReturn) {
                l.insert(QStringLiteral("JK"), Currency::fromInt(1));
                l.insert(QStringLiteral("JKPRICE"), money(l, "SPPRICE"));
            }
            setDefault(l, "JK", Currency::fromInt(1));
            setDefault(l, "JKPRICE", money(l, "SPPRICE") * money(l, "JK"));
            setDefault(l, "SPMONEY", qty * money(l, "JKPRICE"));
            if (isReturn) {
                l.insert(QStringLiteral("SPINPRICE"), Currency());
            } else if (blank(l, "SPINPRICE")) {
                Currency cost;
                if (t.code == BillCode::JH) {
                    cost = db::toCurrency(g.value(QStringLiteral("SPINPRICE"), db::Null{}));
                } else {
                    // A delivery line costs what the stock row holds when the goods are entered.
                    stock.bind(QStringLiteral("ck"), ck).bind(QStringLiteral("c"), code);
                    stock.execute(tr);
                    if (stock.next())
                        cost = stock.money(QStringLiteral("SPPRICE")).roundHalfUp(priceDecimals);
                    stock.close();
                }
                l.insert(QStringLiteral("SPINPRICE"), cost);
            }
            l.insert(QStringLiteral("SPINMONEY"), isReturn ? Currency() : SpInMoney(qty, money(l, "SPINPRICE")));
        } else {
            setDefault(l, "SPMONEY", qty * money(l, "SPPRICE"));
        }
        sumQty += qty;
        sumMoney += money(l, "SPMONEY");
    }

    Row& h = doc.header;
    setDefault(h, "DDATE", QDate::currentDate());
    if (t.family != BillFamily::StockTaking) {
        h.insert(QStringLiteral("BILLQTY"), sumQty);
        h.insert(QStringLiteral("BILLMONEY"), sumMoney);
    }
    if (t.hasTypeColumn)
        h.insert(QStringLiteral("BILLTYPE"), t.typeCode);
    if (t.family == BillFamily::Business) {
        if (t.tracksSettlement)
            setDefault(h, "YHMONEY", Currency());
        else
            h.insert(QStringLiteral("YHMONEY"), Currency());
        h.insert(QStringLiteral("YSMONEY"), AmountDue(t.code, sumMoney, money(h, "YHMONEY")));
        setDefault(h, "GETEDMONEY", Currency());
        setDefault(h, "WLMONEY", Currency());
    }
}

void BillService::writeHeader(db::Transaction& tr, const BillDocument& doc, bool isNew)
{
    const BillTypeInfo& t = doc.info();
    const TableDescription desc = DescribeTable(m_dm.conn(), t.headerTable);
    Row h = doc.header;
    const QString stamp = StampNow();
    h.insert(QStringLiteral("ISSH"), false);
    if (t.family == BillFamily::Business)
        h.insert(QStringLiteral("ISOVER"), false);
    h.insert(QStringLiteral("OPERMAN"), m_dm.CurUserName);
    h.insert(QStringLiteral("LASTDATE"), stamp);
    if (isNew) {
        h.insert(QStringLiteral("ISPRINT"), false);
        h.insert(QStringLiteral("SHMAN"), QString());
        h.insert(QStringLiteral("INPUTDATE"), stamp);
    } else {
        for (const char* keep : {"INPUTDATE", "SHMAN", "ISPRINT"})
            h.remove(QString::fromLatin1(keep));
    }
    QStringList cols;
    for (auto it = h.begin(); it != h.end(); ++it) {
        if (!desc.kinds.contains(it.key()))
            throw UserError(MessageKind::Warning, S(u"单据中没有这个字段：") + it.key());
        if (!isNew && it.key() == QLatin1String("BILLCODE"))
            continue;
        cols.append(it.key());
    }
    QString sql;
    if (isNew) {
        QStringList params;
        for (const QString& c : cols)
            params.append(u':' + c);
        sql = QStringLiteral("INSERT INTO ") + t.headerTable + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
              QStringLiteral(") VALUES (") + params.join(QStringLiteral(", ")) + u')';
    } else {
        QStringList sets;
        for (const QString& c : cols)
            sets.append(c + QStringLiteral("=:") + c);
        sql = QStringLiteral("UPDATE ") + t.headerTable + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
              QStringLiteral(" WHERE BILLCODE=:BILLCODE");
    }
    db::Query q(m_dm.conn(), sql);
    for (const QString& c : cols)
        q.bind(c, NormalizeValue(h.value(c), desc.kinds.value(c), c));
    if (!isNew)
        q.bind(QStringLiteral("BILLCODE"), RowText(h, QStringLiteral("BILLCODE")).trimmed());
    q.execute(tr);
    if (q.rowsAffected() != 1)
        throw UserError(MessageKind::Warning, S(u"提示：单据不存在，原因：没保存或已被删除。"));
}

namespace {

// Inserts lines with one statement executed once per line, or updates those whose SH exists.
qint64 writeLines(db::Attachment& att, db::Transaction& tr, const BillTypeInfo& t, const TableDescription& desc,
                  const QString& billCode, const QList<Row>& lines, bool upsert)
{
    QStringList cols;
    for (const Row& l : lines)
        for (auto it = l.begin(); it != l.end(); ++it) {
            if (!desc.kinds.contains(it.key()))
                throw UserError(MessageKind::Warning, S(u"单据明细中没有这个字段：") + it.key());
            if (it.key() != QLatin1String("BILLCODE") && !cols.contains(it.key()))
                cols.append(it.key());
        }
    QStringList params;
    for (const QString& c : cols)
        params.append(u':' + c);
    db::Query ins(att, QStringLiteral("INSERT INTO ") + t.lineTable + QStringLiteral(" (BILLCODE, ") +
                           cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (:BILLCODE, ") +
                           params.join(QStringLiteral(", ")) + u')');
    QStringList sets;
    for (const QString& c : cols)
        if (c != QLatin1String("SH"))
            sets.append(c + QStringLiteral("=:") + c);
    std::unique_ptr<db::Query> upd;
    if (upsert && !sets.isEmpty())
        upd = std::make_unique<db::Query>(att, QStringLiteral("UPDATE ") + t.lineTable + QStringLiteral(" SET ") +
                                                   sets.join(QStringLiteral(", ")) +
                                                   QStringLiteral(" WHERE BILLCODE=:BILLCODE AND SH=:SH"));
    qint64 written = 0;
    for (const Row& l : lines) {
        bool done = false;
        if (upd) {
            upd->bind(QStringLiteral("BILLCODE"), billCode);
            for (const QString& c : cols)
                upd->bind(c, NormalizeValue(l.value(c, db::Null{}), desc.kinds.value(c), c));
            upd->execute(tr);
            done = upd->rowsAffected() > 0;
            written += upd->rowsAffected();
        }
        if (!done) {
            ins.bind(QStringLiteral("BILLCODE"), billCode);
            for (const QString& c : cols)
                ins.bind(c, NormalizeValue(l.value(c, db::Null{}), desc.kinds.value(c), c));
            ins.execute(tr);
            written += ins.rowsAffected();
        }
    }
    return written;
}

} // namespace

QString BillService::saveNew(BillDocument& doc)
{
    doc.header = upperKeys(doc.header);
    for (Row& l : doc.lines)
        l = upperKeys(l);
    checkInput(doc);
    const BillTypeInfo& t = doc.info();
    const BillDocument input = doc;
    QString code;
    // Another workstation may store the number drawn here first: then the next one is drawn.
    RunWithRetry(m_dm.conn(), [&](db::Transaction& tr) {
        doc = input;
        completeDocument(tr, doc);
        code = m_dm.GetBillCode(tr, t.headerTable, QStringLiteral("BillCode"), t.prefix);
        doc.header.insert(QStringLiteral("BILLCODE"), code);
        writeHeader(tr, doc, true);
        const qint64 n = writeLines(m_dm.conn(), tr, t, DescribeTable(m_dm.conn(), t.lineTable), code, doc.lines, false);
        if (n != doc.lines.size())
            throw UserError(MessageKind::Error, S(u"保存失败"));
    });
    return code;
}

void BillService::saveEdited(BillDocument& doc)
{
    doc.header = upperKeys(doc.header);
    for (Row& l : doc.lines)
        l = upperKeys(l);
    const QString code = RowText(doc.header, QStringLiteral("BILLCODE")).trimmed();
    if (code.isEmpty())
        throw warn(u"单据编号不能为空。");
    checkInput(doc);
    const BillTypeInfo& t = doc.info();
    const BillDocument input = doc;
    RunWithRetry(m_dm.conn(), [&](db::Transaction& tr) {
        doc = input;
        const Row stored = lockedHeader(tr, t, code);
        if (db::toBool(RowValue(stored, QStringLiteral("ISSH"))))
            throw warn(u"已审核的单据不能修改，请点击去审后再修改。");
        completeDocument(tr, doc);
        writeHeader(tr, doc, false);
        writeLines(m_dm.conn(), tr, t, DescribeTable(m_dm.conn(), t.lineTable), code, doc.lines, true);
    });
}

Row BillService::lockedHeader(db::Transaction& tr, const BillTypeInfo& type, const QString& billCode)
{
    // The lock keeps two workstations from confirming or editing the same bill at once.
    db::Query q(m_dm.conn(), QStringLiteral("SELECT * FROM ") + type.headerTable +
                                 QStringLiteral(" WHERE BILLCODE=:sCode WITH LOCK"));
    q.bind(QStringLiteral("sCode"), billCode.trimmed());
    q.execute(tr);
    if (!q.next())
        throw UserError(MessageKind::Warning, S(u"单据不存在，原因：没保存或已被删除。"));
    Row r;
    const QStringList cols = q.columnNames();
    for (int i = 0; i < cols.size(); ++i)
        r.insert(cols[i], q.value(i));
    q.close();
    if (type.hasTypeColumn && RowText(r, QStringLiteral("BILLTYPE")).trimmed().toUpper() != type.typeCode)
        throw UserError(MessageKind::Warning, S(u"单据不存在，原因：没保存或已被删除。"));
    return r;
}

void BillService::setConfirmed(db::Transaction& tr, const BillTypeInfo& type, const Row& header, bool confirmed)
{
    QString sql = QStringLiteral("UPDATE ") + type.headerTable + QStringLiteral(" SET ISSH=:sh, SHMAN=:man");
    if (type.tracksSettlement)
        sql += QStringLiteral(", ISOVER=:over");
    sql += QStringLiteral(" WHERE BILLCODE=:sCode");
    db::Query q(m_dm.conn(), sql);
    q.bind(QStringLiteral("sh"), confirmed)
        .bind(QStringLiteral("man"), m_dm.CurUserName)
        .bind(QStringLiteral("sCode"), RowText(header, QStringLiteral("BILLCODE")).trimmed());
    if (type.tracksSettlement)
        q.bind(QStringLiteral("over"), confirmed && money(header, "YSMONEY") == money(header, "GETEDMONEY"));
    q.execute(tr);
}

void BillService::post(db::Transaction& tr, const BillTypeInfo& type, const Row& header, const QList<Row>& lines,
                       bool confirm)
{
    StockPoster poster(m_dm.conn());
    for (const Row& line : lines)
        for (const PostingStep& step : LinePostingSteps(type, header, line, confirm))
            poster.post(tr, step);
}

namespace {
QList<Row> readLines(db::Attachment& att, db::Transaction& tr, const BillTypeInfo& type, const QString& code)
{
    db::Query q(att, QStringLiteral("SELECT * FROM ") + type.lineTable + QStringLiteral(" where BILLCODE=:sCode ORDER BY SH"));
    q.bind(QStringLiteral("sCode"), code);
    q.execute(tr);
    QList<Row> out;
    const QStringList cols = q.columnNames();
    while (q.next()) {
        Row r;
        for (int i = 0; i < cols.size(); ++i)
            r.insert(cols[i], q.value(i));
        out.append(r);
    }
    return out;
}
} // namespace

void BillService::confirm(const QString& billCode)
{
    const BillTypeInfo& t = typeOf(billCode);
    RunWithRetry(m_dm.conn(), [&](db::Transaction& tr) {
        const Row header = lockedHeader(tr, t, billCode);
        if (db::toBool(RowValue(header, QStringLiteral("ISSH"))))
            throw warn(u"单据已经处于审核状态，不需执行此操作。");
        setConfirmed(tr, t, header, true);
        post(tr, t, header, readLines(m_dm.conn(), tr, t, billCode.trimmed()), true);
    });
}

void BillService::cancel(const QString& billCode)
{
    const BillTypeInfo& t = typeOf(billCode);
    RunWithRetry(m_dm.conn(), [&](db::Transaction& tr) {
        const Row header = lockedHeader(tr, t, billCode);
        if (!db::toBool(RowValue(header, QStringLiteral("ISSH"))))
            throw warn(u"单据已经处于未审核状态，不需执行此操作。");
        setConfirmed(tr, t, header, false);
        post(tr, t, header, readLines(m_dm.conn(), tr, t, billCode.trimmed()), false);
    });
}

void BillService::confirmFromEntry(const BillDocument& input)
{
    BillDocument doc = input;
    doc.header = upperKeys(doc.header);
    const BillTypeInfo& t = doc.info();
    const QString code = RowText(doc.header, QStringLiteral("BILLCODE")).trimmed();
    if (code.isEmpty() || !exists(code))
        throw warn(u"单据还没有保存，不能执行审核操作，请录好本张单据信息点保存");
    QList<Row> lines;
    for (const Row& raw : doc.lines) {
        const Row l = upperKeys(raw);
        const char* qtyColumn = t.family == BillFamily::StockTaking ? "SPQTY" : "SPQTY";
        if (!blank(l, "SPCODE") && !blank(l, qtyColumn))
            lines.append(l);
    }
    RunWithRetry(m_dm.conn(), [&](db::Transaction& tr) {
        const Row stored = lockedHeader(tr, t, code);
        // A bill confirmed meanwhile elsewhere must not be posted twice.
        if (db::toBool(RowValue(stored, QStringLiteral("ISSH"))))
            throw warn(u"单据已经处于审核状态，不需执行此操作。");
        Row header = doc.header;
        for (const char* c : {"CKNAME", "INCK", "OUTCK", "YSMONEY", "GETEDMONEY"})
            setDefault(header, c, RowValue(stored, QString::fromLatin1(c)));
        setConfirmed(tr, t, header, true);
        post(tr, t, header, lines, true);
    });
}

void BillService::remove(const QString& billCode)
{
    const BillTypeInfo& t = typeOf(billCode);
    RunWithRetry(m_dm.conn(), [&](db::Transaction& tr) {
        const Row header = lockedHeader(tr, t, billCode);
        if (db::toBool(RowValue(header, QStringLiteral("ISSH"))))
            throw warn(u"单据已审核不能删除，请点击去审后再删除。");
        db::Query lines(m_dm.conn(), QStringLiteral("DELETE FROM ") + t.lineTable + QStringLiteral(" WHERE BILLCODE=:sCode"));
        lines.bind(QStringLiteral("sCode"), billCode.trimmed());
        lines.execute(tr);
        db::Query head(m_dm.conn(), QStringLiteral("DELETE FROM ") + t.headerTable + QStringLiteral(" WHERE BILLCODE=:sCode"));
        head.bind(QStringLiteral("sCode"), billCode.trimmed());
        head.execute(tr);
    });
}

BillDocument BillService::load(const QString& billCode)
{
    const BillTypeInfo& t = typeOf(billCode);
    BillDocument doc;
    doc.type = t.code;
    db::Transaction tr(m_dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(m_dm.conn(), QStringLiteral("SELECT * FROM ") + t.headerTable + QStringLiteral(" WHERE BILLCODE=:sCode"));
    q.bind(QStringLiteral("sCode"), billCode.trimmed());
    q.execute(tr);
    if (!q.next())
        throw UserError(MessageKind::Error, S(u"单据不存在，原因：没保存或已被删除。"));
    const QStringList cols = q.columnNames();
    for (int i = 0; i < cols.size(); ++i)
        doc.header.insert(cols[i], q.value(i));
    q.close();
    doc.lines = readLines(m_dm.conn(), tr, t, billCode.trimmed());
    tr.commit();
    return doc;
}

bool BillService::exists(const QString& billCode)
{
    const BillTypeInfo* t = FindBillType(billCode);
    return t && m_dm.HaveValue(t->headerTable, QStringLiteral("BILLCODE"), billCode);
}

namespace {
// A list window's confirm or cancel: refusals as warnings, failures as errors after their prefix.
bool runListFlow(Messages& m, const QString& billCode, const std::function<void()>& work, const QString& success,
                 const QString& failurePrefix)
{
    if (billCode.trimmed().isEmpty()) {
        m.information(S(u"当前没有单据。"), captionInfo());
        return false;
    }
    try {
        work();
        m.information(success, captionInfo());
        return true;
    } catch (const UserError& e) {
        if (e.kind() == MessageKind::Warning)
            e.showIn(m);
        else
            m.error(failurePrefix + e.text(), captionError());
    } catch (const db::DbError& e) {
        m.error(failurePrefix + e.text(), captionError());
    } catch (const std::exception& e) {
        m.error(failurePrefix + QString::fromUtf8(e.what()), captionError());
    }
    return false;
}
} // namespace

bool BillService::ConfirRecord(const QString& billCode)
{
    return runListFlow(m_dm.messages(), billCode, [&] { confirm(billCode); }, S(u"审核成功"), S(u"单据审核失败。"));
}

bool BillService::CancelRecord(const QString& billCode)
{
    return runListFlow(m_dm.messages(), billCode, [&] { cancel(billCode); }, S(u"去审成功。"), S(u"单据去审失败。"));
}

bool BillService::DelRecord(const QString& billCode)
{
    Messages& m = m_dm.messages();
    if (billCode.trimmed().isEmpty()) {
        m.warning(S(u"当前没有记录。"), captionWarning());
        return false;
    }
    try {
        const BillDocument doc = load(billCode);
        if (db::toBool(RowValue(doc.header, QStringLiteral("ISSH")))) {
            m.warning(S(u"单据已审核不能删除，请点击去审后再删除。"), captionWarning());
            return false;
        }
        if (!m.question(S(u"是否真的要删除当前选中的单据？"), captionQuestion()))
            return false;
        remove(billCode);
        return true;
    } catch (const UserError& e) {
        if (e.kind() == MessageKind::Warning)
            e.showIn(m);
        else
            m.error(S(u"单据删除失败。错误信息：") + e.text(), captionError());
    } catch (const std::exception& e) {
        m.error(S(u"单据删除失败。错误信息：") + QString::fromUtf8(e.what()), captionError());
    }
    return false;
}

} // namespace vx
