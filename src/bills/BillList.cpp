/*
 * Builds parameterised SQL for the bill list windows: the row search, column totals over the same
 * search, and one bill's lines. SearchRecord and SearchTotals share fromWhere, so the totals cover
 * exactly the rows the search lists. A field or column name typed by the user reaches the SQL text
 * only after it matches BillSearchFields or HeaderTableColumns. Search values travel as bound
 * parameters. MonthSearch gives the default date range of the current month.
 */
#include "bills/BillList.h"

#include "common/Text.h"
#include "common/UserError.h"

#include <algorithm>

namespace vx::bills {

namespace {

// Turns (column name, caption) pairs into SearchField entries. The column names become the
// whitelist that fromWhere checks.
QList<SearchField> fields(std::initializer_list<std::pair<const char*, const char16_t*>> list) {
    QList<SearchField> out;
    for (const auto& [en, ch] : list)
        out.append({QString::fromLatin1(en), S(ch)});
    return out;
}

// Example: YSMONEY 100 with GETEDMONEY NULL gives 100, and with GETEDMONEY 30 gives 70. YSMONEY
// NULL gives NULL, which SUM in SearchTotals skips.
QString noGetExpression() {
    // An empty amount received counts as nothing received; no amount due, no outstanding amount.
    return QStringLiteral(
        "CASE WHEN B.YSMONEY IS NULL THEN NULL ELSE B.YSMONEY - COALESCE(B.GETEDMONEY, 0) END");
}

// " FROM <table> B WHERE ..." with the parameters of the search.
BoundSql fromWhere(const BillTypeInfo& t, const TSearchObj& s) {
    BoundSql out;
    out.sql = QStringLiteral(" FROM ") + t.headerTable + QStringLiteral(" B WHERE ");
    // The BILLTYPE condition is added only for types whose table holds that column.
    if (t.hasTypeColumn) {
        out.sql += QStringLiteral("B.BILLTYPE=:sType AND ");
        out.params.append({QStringLiteral("sType"), t.typeCode});
    }
    // BETWEEN includes both dates, so rows dated on FBeginDate or FEndDate are listed.
    out.sql += QStringLiteral("B.DDATE BETWEEN :dBegin AND :dEnd");
    out.params.append({QStringLiteral("dBegin"), s.FBeginDate});
    out.params.append({QStringLiteral("dEnd"), s.FEndDate});

    const QString field = s.FFieldName.trimmed();
    const QString key = s.FFieldValue.trimmed();
    // Both a field and a value are needed; if either is blank after trimming, no key filter is
    // added.
    if (!field.isEmpty() && !key.isEmpty()) {
        const QList<SearchField>& allowed = BillSearchFields(t.code);
        // The match ignores case, so "cusname" finds "CusName". The column spliced in is built
        // from the list's own enName in upper case, never from the user's text. An unknown field
        // throws a warning.
        const auto it = std::find_if(allowed.begin(), allowed.end(), [&](const SearchField& f) {
            return f.enName.compare(field, Qt::CaseInsensitive) == 0;
        });
        if (it == allowed.end())
            throw UserError(MessageKind::Warning, QStringLiteral("不能按这个字段查询：") + field);
        const QString column = QStringLiteral("B.") + it->enName.toUpper();
        // FLike gives a contains search through ContainsCondition and ContainsPattern. Otherwise
        // the key goes through CheckSearchKey and is compared for equality.
        if (s.FLike) {
            out.sql += QStringLiteral(" AND ") + ContainsCondition(column, QStringLiteral("sKey"));
            out.params.append({QStringLiteral("sKey"), ContainsPattern(key)});
        } else {
            CheckSearchKey(key);
            out.sql += QStringLiteral(" AND ") + column + u'=' + SearchKeyParam(QStringLiteral("sKey"));
            out.params.append({QStringLiteral("sKey"), key});
        }
    }

    // Asking for a settled state on a type with no settlement tracking is refused instead of
    // querying a missing ISOVER column.
    if (s.FSettled != TSettled::Any && !t.tracksSettlement)
        throw UserError(MessageKind::Warning, QStringLiteral("该单据没有结算状态。"));
    // A draft is neither settled nor unsettled: the settled filters list confirmed bills only.
    if (s.FBs == TBillState::bsComfir || s.FSettled != TSettled::Any)
        out.sql += QStringLiteral(" AND B.ISSH=TRUE");
    else if (s.FBs == TBillState::bsCancel)
        out.sql += QStringLiteral(" AND B.ISSH=FALSE");
    // Combined with the state conditions above: FBs bsCancel with FSettled Over yields ISSH=TRUE
    // AND ISOVER=TRUE, so the settled filter overrides the draft request.
    if (s.FSettled == TSettled::Over)
        out.sql += QStringLiteral(" AND B.ISOVER=TRUE");
    else if (s.FSettled == TSettled::NotOver)
        out.sql += QStringLiteral(" AND B.ISOVER=FALSE");
    return out;
}

} // namespace

// The static lists are built on the first call and shared afterwards. JH and TH use the purchase
// list, and XS and XT the sales list. RK and CK differ only in the caption for INOUTTYPE. DB
// searches by INCK and OUTCK instead of CKNAME.
const QList<SearchField>& BillSearchFields(BillCode type) {
    static const QList<SearchField> purchase = fields({{"CKNAME", u"仓库名称"},
                                                       {"BillCode", u"单据编号"},
                                                       {"BILLMan", u"经手人"},
                                                       {"CusName", u"供应商名称"},
                                                       {"CusCode", u"供应商编码"},
                                                       {"CusMan", u"联系人"},
                                                       {"CusPhone", u"联系电话"},
                                                       {"CusAddr", u"联系地址"},
                                                       {"DBillCode", u"订单号"},
                                                       {"MyBillCode", u"自定义单号"},
                                                       {"SHTYPE", u"送货方式"},
                                                       {"CarNo", u"送货车号"},
                                                       {"BillNote", u"摘要说明"},
                                                       {"MoneyType", u"结算方式"}});
    static const QList<SearchField> sales = fields({{"CKNAME", u"仓库名称"},
                                                    {"BillCode", u"单据编号"},
                                                    {"BILLMan", u"经手人"},
                                                    {"CusName", u"客户名称"},
                                                    {"CusCode", u"客户编码"},
                                                    {"CusMan", u"联系人"},
                                                    {"CusPhone", u"联系电话"},
                                                    {"CusAddr", u"联系地址"},
                                                    {"DBillCode", u"订单号"},
                                                    {"MyBillCode", u"自定义单号"},
                                                    {"SHTYPE", u"送货方式"},
                                                    {"CarNo", u"送货车号"},
                                                    {"BillNote", u"摘要说明"},
                                                    {"MoneyType", u"结算方式"}});
    // The requisition family names its department and person by the type's own labels.
    static const QList<SearchField> lr = fields({{"CKNAME", u"仓库名称"},
                                                 {"BillCode", u"单据编号"},
                                                 {"BILLMan", u"经手人"},
                                                 {"DeptID", u"领用部门"},
                                                 {"LRMan", u"领用人"},
                                                 {"MyBillCode", u"自定义单号"},
                                                 {"BillNote", u"摘要说明"}});
    static const QList<SearchField> lt = fields({{"CKNAME", u"仓库名称"},
                                                 {"BillCode", u"单据编号"},
                                                 {"BILLMan", u"经手人"},
                                                 {"DeptID", u"退回部门"},
                                                 {"LRMan", u"退回人"},
                                                 {"MyBillCode", u"自定义单号"},
                                                 {"BillNote", u"摘要说明"}});
    static const QList<SearchField> sc = fields({{"CKNAME", u"仓库名称"},
                                                 {"BillCode", u"单据编号"},
                                                 {"BILLMan", u"经手人"},
                                                 {"DeptID", u"生产部门"},
                                                 {"LRMan", u"交货人"},
                                                 {"MyBillCode", u"自定义单号"},
                                                 {"BillNote", u"摘要说明"}});
    // Builds the list shared by the in-store and out-store types, with only the type caption
    // varying.
    const auto inOut = [](const char16_t* typeCaption) {
        return fields({{"CKNAME", u"仓库名称"},
                       {"BillCode", u"单据编号"},
                       {"BILLMan", u"经手人"},
                       {"CUSCODE", u"往来单位编码"},
                       {"CUSNAME", u"往来单位名称"},
                       {"CUSPHONE", u"联系电话"},
                       {"CUSADDR", u"联系地址"},
                       {"CUSMAN", u"联系人"},
                       {"INOUTTYPE", typeCaption},
                       {"MyBillCode", u"自定义单号"},
                       {"BillNote", u"摘要说明"}});
    };
    static const QList<SearchField> rk = inOut(u"入库类型");
    static const QList<SearchField> ck = inOut(u"出库类型");
    static const QList<SearchField> db = fields({{"INCK", u"调入仓库"},
                                                 {"OUTCK", u"调出仓库"},
                                                 {"BillCode", u"单据编号"},
                                                 {"BILLMan", u"经手人"},
                                                 {"MyBillCode", u"自定义单号"},
                                                 {"BillNote", u"摘要说明"}});
    static const QList<SearchField> pd = fields({{"CKNAME", u"仓库名称"},
                                                 {"BillCode", u"单据编号"},
                                                 {"BILLMan", u"经手人"},
                                                 {"MyBillCode", u"自定义单号"},
                                                 {"BillNote", u"摘要说明"}});
    switch (type) {
    case BillCode::JH:
    case BillCode::TH:
        return purchase;
    case BillCode::XS:
    case BillCode::XT:
        return sales;
    case BillCode::LR:
        return lr;
    case BillCode::LT:
        return lt;
    case BillCode::SC:
        return sc;
    case BillCode::RK:
        return rk;
    case BillCode::CK:
        return ck;
    case BillCode::DB:
        return db;
    case BillCode::PD:
        return pd;
    }
    // Reached only for a value outside the listed codes; it falls back to the purchase fields.
    return purchase;
}

// Only the Business family gets the computed NOGET column. Rows are ordered by BILLCODE, and the
// parameters are exactly those of fromWhere.
BoundSql SearchRecord(BillCode type, const TSearchObj& search) {
    const BillTypeInfo& t = BillType(type);
    BoundSql where = fromWhere(t, search);
    BoundSql out;
    out.sql = QStringLiteral("SELECT B.*");
    if (t.family == BillFamily::Business)
        out.sql += QStringLiteral(", ") + noGetExpression() + QStringLiteral(" AS NOGET");
    out.sql += where.sql + QStringLiteral(" ORDER BY B.BILLCODE ASC");
    out.params = where.params;
    return out;
}

// Example for a Business type with columns {"ysmoney", " noget"}: "SELECT SUM(B.YSMONEY) AS
// YSMONEY, SUM(CASE ...) AS NOGET" plus the shared FROM/WHERE. Each alias is the trimmed,
// upper-cased name. Any other name must be a header column of the family, or a warning is thrown
// before any SQL is returned.
BoundSql SearchTotals(BillCode type, const TSearchObj& search, const QStringList& columns) {
    const BillTypeInfo& t = BillType(type);
    const QStringList known = HeaderTableColumns(t.family);
    QStringList sums;
    for (const QString& c : columns) {
        const QString name = c.trimmed().toUpper();
        QString expr;
        if (name == QLatin1String("NOGET") && t.family == BillFamily::Business)
            expr = noGetExpression();
        else if (known.contains(name))
            expr = QStringLiteral("B.") + name;
        else
            throw UserError(MessageKind::Warning, QStringLiteral("不能合计这个字段：") + c);
        sums.append(QStringLiteral("SUM(") + expr + QStringLiteral(") AS ") + name);
    }
    // With no columns requested, the query still returns one row, counting the matching bills as
    // ROWCOUNT.
    if (sums.isEmpty())
        sums.append(QStringLiteral("COUNT(*) AS ROWCOUNT"));
    BoundSql where = fromWhere(t, search);
    return BoundSql{QStringLiteral("SELECT ") + sums.join(QStringLiteral(", ")) + where.sql, where.params};
}

// The trimmed code is bound as sCode, and lines come back in SH order, as in ReadBillRows.
BoundSql BillLines(BillCode type, const QString& billCode) {
    return BoundSql{QStringLiteral("SELECT * FROM ") + BillType(type).lineTable +
                        QStringLiteral(" WHERE BILLCODE=:sCode ORDER BY SH"),
                    {{QStringLiteral("sCode"), billCode.trimmed()}}};
}

// Covers the whole month of today from the 1st through daysInMonth, for example the 1st to the
// 30th in a 30-day month. Every other search field keeps its default.
TSearchObj MonthSearch(const QDate& today) {
    TSearchObj s;
    s.FBeginDate = QDate(today.year(), today.month(), 1);
    s.FEndDate = QDate(today.year(), today.month(), today.daysInMonth());
    return s;
}

} // namespace vx::bills
