/*
 * Declares the reports the module offers and turns a chosen report plus the user's parameters into
 * one parameterised SQL statement with its column list. build() fills a table of ReportDef values
 * once; each carries SQL pieces (head, where, tail), filters, columns and a builder function.
 * FindReport looks a report up by kind, and BuildReport checks the filter keys and the grouping
 * before it calls that builder. The builders share a small Where accumulator of SQL text and named
 * parameters, and finish() keeps one binding per name and attaches the columns. The remaining
 * functions count stock-limit breaches over a listing and work out the date ranges offered by the
 * period presets.
 */
#include "reports/ReportQueries.h"

#include "common/Text.h"
#include "common/UserError.h"

#include <algorithm>

namespace vx::reports {

namespace {

// ---------------------------------------------------------------- columns

ColumnFormat formatOf(const QString& field) {
    // The format is chosen from the field name alone, upper-cased so that "spqty" and "SPQTY"
    // match. The lists are tried in order and any other name falls back to Text, so "BILLCODE"
    // gives Text and "jk" gives Discount.
    static const QStringList counts = {QStringLiteral("SPQTY"), QStringLiteral("BILLQTY"),
                                       QStringLiteral("SPSYSQTY"), QStringLiteral("SPPDQTY")};
    static const QStringList prices = {QStringLiteral("SPPRICE"), QStringLiteral("JKPRICE"),
                                       QStringLiteral("SPINPRICE"), QStringLiteral("MYPRICE")};
    static const QStringList money = {
        QStringLiteral("BILLMONEY"),  QStringLiteral("YHMONEY"), QStringLiteral("YSMONEY"),
        QStringLiteral("GETEDMONEY"), QStringLiteral("SPMONEY"), QStringLiteral("SPINMONEY"),
        QStringLiteral("MYMONEY"),    QStringLiteral("WLMONEY"), QStringLiteral("NOGETMONEY")};
    const QString f = field.toUpper();
    if (counts.contains(f))
        return ColumnFormat::Count;
    if (prices.contains(f))
        return ColumnFormat::Price;
    if (f == QStringLiteral("JK"))
        return ColumnFormat::Discount;
    if (money.contains(f))
        return ColumnFormat::Money;
    if (f == QStringLiteral("DDATE"))
        return ColumnFormat::Date;
    if (f == QStringLiteral("ISSH") || f == QStringLiteral("ISPRINT") || f == QStringLiteral("ISOVER"))
        return ColumnFormat::Bool;
    return ColumnFormat::Text;
}

// "FIELD:标题,FIELD:标题*" - a trailing * marks a footer sum.
QList<ReportColumn> cols(const QString& spec) {
    // Parts are split on commas, and empty parts from doubled commas are skipped. The field is the
    // trimmed text before the first colon; the title is everything after it and keeps its spaces.
    // For example "SPQTY:数量*" gives field SPQTY, title 数量, summed true and format Count. A part
    // without a colon gets an empty title.
    QList<ReportColumn> out;
    for (const QString& part : spec.split(u',', Qt::SkipEmptyParts)) {
        ReportColumn c;
        QString title = part.section(u':', 1);
        if (title.endsWith(u'*')) {
            c.summed = true;
            title.chop(1);
        }
        c.field = part.section(u':', 0, 0).trimmed();
        c.title = title;
        c.format = formatOf(c.field);
        out.append(c);
    }
    return out;
}
// Overload for the UTF-16 literals of the declarations, converted through S before parsing.
QList<ReportColumn> cols(const char16_t* spec) {
    return cols(S(spec));
}

// Takes the list by value and returns the changed copy, so calls can be nested to change two
// fields. The match ignores case and changes every column with that field.
QList<ReportColumn> withFormat(QList<ReportColumn> list, const QString& field, ColumnFormat f) {
    for (ReportColumn& c : list)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            c.format = f;
    return list;
}

// ---------------------------------------------------------------- filters

ReportFilter filter(const char* control, const char16_t* caption, const char* column, PickKind pick,
                    int lookup = 0, FilterKind kind = FilterKind::Text) {
    // The key is the name under which ReportParams carries this filter's value: the column's last
    // dotted segment upper-cased, so "b.SpCode" and "T.SPCODE" both give "SPCODE". Two filters on
    // one column therefore share a key unless a caller overwrites it. The part is left as
    // ReportFilter has it.
    ReportFilter f;
    f.control = QString::fromLatin1(control);
    f.caption = S(caption);
    f.column = QString::fromLatin1(column);
    f.key = f.column.section(u'.', -1).toUpper();
    f.pick = pick;
    f.lookupType = lookup;
    f.kind = kind;
    return f;
}

// These helpers give each common filter its control name, pick kind and default column; callers
// may pass another column where the statement names it differently.
ReportFilter unitF(const char16_t* caption, const char* column = "a.CUSNAME") {
    return filter("btnUnit", caption, column, PickKind::Unit);
}
ReportFilter manF(const char16_t* caption = u"经  手 人", const char* column = "a.BILLMan") {
    return filter("btnMan", caption, column, PickKind::Employee);
}
ReportFilter moneyTypeF() {
    return filter("btnMoneyType", u"结算方式", "a.MoneyType", PickKind::Lookup, 7);
}
ReportFilter shTypeF() {
    return filter("btnShType", u"送货方式", "a.ShType", PickKind::Lookup, 8);
}
ReportFilter deptF(const char* control = "btnDept") {
    return filter(control, u"部门名称", "a.DeptID", PickKind::Dept, 0, FilterKind::ClassId);
}
ReportFilter ckF() {
    return filter("btnCK", u"仓库名称", "a.CKNAME", PickKind::Warehouse);
}

// Goods code, name, specification, brand, colour, barcode and category.
QList<ReportFilter> goodsF() {
    // The category filter is ClassId, so appendFilters binds its value as a number through
    // classNumber, not as text.
    return {filter("btnSpCode", u"货品编码", "b.SpCode", PickKind::Goods),
            filter("btnSpName", u"货品名称", "b.SpName", PickKind::Goods),
            filter("btnSpKg", u"货品规格", "b.SpKg", PickKind::Lookup, 3),
            filter("btnPinPai", u"品牌名称", "b.SpPinPai", PickKind::Lookup, 2),
            filter("btnColor", u"颜色名称", "b.SpColor", PickKind::Lookup, 1),
            filter("btnSn", u"条形码", "b.SpSn", PickKind::Goods),
            filter("btnClass", u"商品类别", "c.ClassID", PickKind::SpClass, 0, FilterKind::ClassId)};
}

// ---------------------------------------------------------------- statement pieces

struct Where {
    // SQL text and named parameters in the order they were appended. A name may occur more than
    // once here; finish keeps one binding per name.
    QString sql;
    QList<QPair<QString, db::Value>> params;
};

// The id is the trimmed text before the first ")", so "12)Name" and a plain "12" both yield 12.
// Empty text or text that is not a whole number there raises a UserError that quotes it.
qint64 classNumber(const QString& text) {
    bool ok = false;
    const qint64 id = text.section(u')', 0, 0).trimmed().toLongLong(&ok);
    if (!ok)
        throw UserError(MessageKind::Warning, QStringLiteral("类别不正确：") + text);
    return id;
}

// The filter keys a report knows; anything else is refused with the list of its filters.
void checkKeys(const ReportDef& def, const ReportParams& p) {
    // Key matching ignores case. A report without filters rejects every key and names no
    // alternatives. Only keys are checked here, not their values.
    for (auto it = p.filters.begin(); it != p.filters.end(); ++it) {
        const bool known = std::any_of(def.filters.begin(), def.filters.end(), [&](const ReportFilter& f) {
            return f.key.compare(it.key(), Qt::CaseInsensitive) == 0;
        });
        if (!known) {
            QStringList keys;
            for (const ReportFilter& f : def.filters)
                keys << f.key;
            throw UserError(MessageKind::Warning,
                            QStringLiteral("该报表没有这个过滤条件：") + it.key() +
                                QStringLiteral("\n可用的过滤条件：") +
                                (keys.isEmpty() ? QStringLiteral("无") : keys.join(QStringLiteral(", "))));
        }
    }
}

// The first key in the map's order that matches, ignoring case, wins. The value is trimmed, so
// whitespace counts as empty and callers skip it.
QString valueOf(const ReportParams& p, const QString& key) {
    for (auto it = p.filters.begin(); it != p.filters.end(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.value().trimmed();
    return {};
}

// " AND column = :fN" for every filter of `part` with a value, in declaration order.
void appendFilters(Where& w, const ReportDef& def, const ReportParams& p, FilterPart part) {
    // The parameter name comes from the filter's index in def.filters, so the fourth filter binds
    // :f3. Names stay unique within one report, and a condition repeated in several union parts
    // still binds once after finish.
    for (int i = 0; i < def.filters.size(); ++i) {
        const ReportFilter& f = def.filters[i];
        if (f.part != part)
            continue;
        const QString v = valueOf(p, f.key);
        if (v.isEmpty())
            continue;
        const QString name = QStringLiteral("f") + QString::number(i);
        w.sql += QStringLiteral(" AND ") + f.column + QStringLiteral(" = :") + name;
        // ClassId values are bound as integers; everything else is bound as the trimmed text and
        // compared with "=".
        if (f.kind == FilterKind::ClassId)
            w.params.append({name, classNumber(v)});
        else
            w.params.append({name, v});
    }
}

// Any other state adds nothing and so includes all bills. The alias is prefixed as given: "a." for
// aliased tables and empty for a derived or single table.
QString stateSql(ReportState s, const QString& alias) {
    if (s == ReportState::Confirmed)
        return QStringLiteral(" AND ") + alias + QStringLiteral("ISSH=TRUE");
    if (s == ReportState::Draft)
        return QStringLiteral(" AND ") + alias + QStringLiteral("ISSH=FALSE");
    return {};
}

// " a.dDate BETWEEN :dDate1 AND :dDate2" with the period bound.
void period(Where& w, const ReportParams& p, const QString& column) {
    // No "AND" is written before the column, so the SQL already in w must end with a dangling
    // "and", as the declared where pieces do. Both dates are bound under the fixed names dDate1
    // and dDate2.
    w.sql += QStringLiteral(" ") + column + QStringLiteral(" BETWEEN :dDate1 AND :dDate2");
    w.params.append({QStringLiteral("dDate1"), p.from});
    w.params.append({QStringLiteral("dDate2"), p.to});
}

ReportStatement finish(const ReportDef& def, const QString& sql, const Where& w) {
    // Only the statement, the parameters and the columns are set here; the count builder appends
    // more columns afterwards.
    ReportStatement out;
    out.sql.sql = sql;
    out.sql.params = w.params;
    // Parameters used in several parts are bound once by name.
    QList<QPair<QString, db::Value>> unique;
    // The first value of each name is kept and order is preserved. Every repeat binds the same
    // value (the same period or the same filter's value), so dropping the later ones changes
    // nothing.
    for (const auto& pr : out.sql.params)
        if (std::none_of(unique.begin(), unique.end(), [&](const auto& u) { return u.first == pr.first; }))
            unique.append(pr);
    out.sql.params = unique;
    out.columns = def.columns;
    return out;
}

// ---------------------------------------------------------------- builders

// head + where + period + filters + state + tail (detail reports, sales statistics, profit).
ReportStatement buildPlain(const ReportDef& def, const ReportParams& p, const QString& alias,
                           const QString& dateColumn) {
    // def.where must end with "and" so that period can follow it. The state condition is added
    // only for reports that offer a state choice.
    Where w;
    w.sql = def.where;
    period(w, p, dateColumn);
    appendFilters(w, def, p, FilterPart::Both);
    if (def.stateChoice != StateChoice::None)
        w.sql += stateSql(p.state, alias);
    return finish(def, def.head + w.sql + def.tail, w);
}

// Bill detail reports, whose bill header table is aliased "a".
ReportStatement detailBuilder(const ReportDef& def, const ReportParams& p) {
    return buildPlain(def, p, QStringLiteral("a."), QStringLiteral("a.dDate"));
}

ReportStatement plainBuilder(const ReportDef& def, const ReportParams& p) {
    return buildPlain(def, p, QStringLiteral("a."), QStringLiteral("a.dDate"));
}

// For a single table without an alias: the date column and the ISSH state column are used bare.
ReportStatement unaliasedBuilder(const ReportDef& def, const ReportParams& p) {
    return buildPlain(def, p, QString(), QStringLiteral("dDate"));
}

// Receivables / payables: the period inside both parts, the name filter on the outer select.
ReportStatement balanceBuilder(const ReportDef& def, const ReportParams& p) {
    Where w;
    // The period is only bound here. Its two placeholders sit inside the two union parts of
    // def.head, so the outer WHERE holds just " 1=1" and the name filter on the derived table's
    // CUSNAME.
    w.params.append({QStringLiteral("dDate1"), p.from});
    w.params.append({QStringLiteral("dDate2"), p.to});
    w.sql = QStringLiteral(" WHERE 1=1");
    appendFilters(w, def, p, FilterPart::Both);
    return finish(def, def.head + w.sql + def.tail, w);
}

// The bill statistics: one grouping of a two-movement (or one-movement) total.
struct CountWindow {
    QString first, second; // bill types; second empty: one movement
    QString header, lines; // tables
    QStringList sumTitles; // two or four
};

struct Grouping {
    QStringList keys;   // columns in the parts ("a.cuscode")
    QStringList titles; // their titles
    QString goodsName;  // title of the goods name
    bool dept = false;  // joins zlemployeeclass d
};

// An empty name picks the report's first grouping, and any name not in def.groups throws with the
// list; a report without groupings throws even for an empty name. The keys are bill-table columns.
// The goods grouping, or any other listed name not matched below, returns no keys, so rows are
// keyed by goods alone.
Grouping groupingOf(const ReportDef& def, const QString& name) {
    const QString g = name.isEmpty() ? def.groups.value(0) : name.trimmed();
    if (!def.groups.contains(g))
        throw UserError(MessageKind::Warning, QStringLiteral("该报表没有这个统计类型：") + name +
                                                  QStringLiteral("\n可用的统计类型：") +
                                                  def.groups.join(QStringLiteral(", ")));
    // Only the department grouping reads this: LRCount titles the goods name column differently
    // from SCCount.
    const bool lr = def.kind == QStringLiteral("LRCount");
    if (g == QStringLiteral("按供应商统计"))
        return {{QStringLiteral("a.cuscode"), QStringLiteral("a.cusname")},
                {QStringLiteral("供应商编码"), QStringLiteral("供应商名称")},
                QStringLiteral("货品名称")};
    if (g == QStringLiteral("按客户统计"))
        return {{QStringLiteral("a.cuscode"), QStringLiteral("a.cusname")},
                {QStringLiteral("客户编码"), QStringLiteral("客户名称")},
                QStringLiteral("货品名称")};
    if (g == QStringLiteral("按往来单位统计"))
        return {{QStringLiteral("a.cuscode"), QStringLiteral("a.cusname")},
                {QStringLiteral("单位编码"), QStringLiteral("单位名称")},
                QStringLiteral("货品名称")};
    if (g == QStringLiteral("按部门统计"))
        return {{QStringLiteral("d.classname")},
                {QStringLiteral("部门名称")},
                lr ? QStringLiteral("货品名称") : QStringLiteral("商品名称"),
                true};
    if (g == QStringLiteral("按经手人统计"))
        return {{QStringLiteral("a.billman")}, {QStringLiteral("经手人")}, QStringLiteral("商品名称")};
    if (g == QStringLiteral("按领用退回人统计"))
        return {{QStringLiteral("a.LRman")}, {QStringLiteral("领用/退回人")}, QStringLiteral("商品名称")};
    return {{}, {}, QStringLiteral("商品名称")};
}

// Maps a count report's kind to its bill types, tables and sum titles; the titles come in
// quantity/money pairs. Any kind not listed, SCCount among them, gets the single SC movement with
// two titles and no second type.
CountWindow countWindow(const QString& kind) {
    if (kind == QStringLiteral("CKCount"))
        return {QStringLiteral("JH"),
                QStringLiteral("TH"),
                QStringLiteral("busbill"),
                QStringLiteral("busbill_2"),
                {QStringLiteral("采购收货数量"), QStringLiteral("采购收货金额"),
                 QStringLiteral("采购退货数量"), QStringLiteral("采购退货金额")}};
    if (kind == QStringLiteral("XSCount"))
        return {QStringLiteral("XS"),
                QStringLiteral("XT"),
                QStringLiteral("busbill"),
                QStringLiteral("busbill_2"),
                {QStringLiteral("销售送货数量"), QStringLiteral("销售送货金额"),
                 QStringLiteral("销售退货数量"), QStringLiteral("销售退货金额")}};
    if (kind == QStringLiteral("LRCount"))
        return {QStringLiteral("LR"),
                QStringLiteral("LT"),
                QStringLiteral("lrbill"),
                QStringLiteral("lrbill_2"),
                {QStringLiteral("领用数量"), QStringLiteral("领用金额"), QStringLiteral("退回数量"),
                 QStringLiteral("退回金额")}};
    if (kind == QStringLiteral("OtherCount"))
        return {QStringLiteral("CK"),
                QStringLiteral("RK"),
                QStringLiteral("rkbill"),
                QStringLiteral("rkbill_2"),
                {QStringLiteral("出库数量"), QStringLiteral("出库金额"), QStringLiteral("入库数量"),
                 QStringLiteral("入库金额")}};
    return {QStringLiteral("SC"),
            QString(),
            QStringLiteral("lrbill"),
            QStringLiteral("lrbill_2"),
            {QStringLiteral("入库数量"), QStringLiteral("入库金额")}};
}

ReportStatement countBuilder(const ReportDef& def, const ReportParams& p) {
    const CountWindow cw = countWindow(def.kind);
    const Grouping g = groupingOf(def, p.group);
    static const QStringList goods = {
        QStringLiteral("spcode"),  QStringLiteral("spname"),   QStringLiteral("spkg"), QStringLiteral("spdw"),
        QStringLiteral("spcolor"), QStringLiteral("sppinpai"), QStringLiteral("spsn")};
    // Paired by index with goods; only the name title varies with the grouping.
    const QStringList goodsTitles = {QStringLiteral("商品编码"), g.goodsName,
                                     QStringLiteral("规格型号"), QStringLiteral("单位"),
                                     QStringLiteral("颜色"),     QStringLiteral("品牌"),
                                     QStringLiteral("条形码")};

    // The common condition: period, state, filters of both parts.
    Where common;
    // Starts with " and" because every part's joins() ends on its last join condition. The common
    // text then reads, for example, " and a.dDate BETWEEN :dDate1 AND :dDate2 AND a.ISSH=TRUE AND
    // c.ClassID = :fN".
    common.sql = QStringLiteral(" and");
    period(common, p, QStringLiteral("a.dDate"));
    common.sql += stateSql(p.state, QStringLiteral("a."));
    appendFilters(common, def, p, FilterPart::Both);

    const QString from = QStringLiteral(" from ") + cw.header + QStringLiteral(" a, ") + cw.lines +
                         QStringLiteral(" b, zlspinfo c") +
                         (g.dept ? QStringLiteral(", zlemployeeclass d") : QString());
    // The bill type is written as a literal from countWindow, not bound, so each union part names
    // its own type.
    const auto joins = [&](const QString& type) {
        return QStringLiteral(" where a.billtype='") + type +
               QStringLiteral("' and a.billcode=b.billcode and b.spcode=c.spcode") +
               (g.dept ? QStringLiteral(" and a.DeptID=d.id") : QString());
    };
    // The derived table names its columns by the last segment lower-cased: "a.cuscode" gives
    // "cuscode" and "d.classname" gives "classname".
    QStringList keyNames; // as the derived table names them
    for (const QString& k : g.keys)
        keyNames << k.section(u'.', -1).toLower();

    ReportStatement out;
    Where all;
    QString sql;
    // One movement: a single grouped select whose columns are aliased to their titles, followed by
    // two sums.
    if (cw.second.isEmpty()) {
        QStringList select;
        for (int i = 0; i < g.keys.size(); ++i)
            select << g.keys[i] + QStringLiteral(" as \"") + g.titles[i] + QStringLiteral("\"");
        for (int i = 0; i < goods.size(); ++i)
            select << QStringLiteral("b.") + goods[i] + QStringLiteral(" as \"") + goodsTitles[i] +
                          QStringLiteral("\"");
        select << QStringLiteral("SUM(b.spqty) as \"") + cw.sumTitles[0] + QStringLiteral("\"")
               << QStringLiteral("SUM(b.spmoney) as \"") + cw.sumTitles[1] + QStringLiteral("\"");
        QStringList groupBy = g.keys;
        for (const QString& c : goods)
            groupBy << QStringLiteral("b.") + c;
        sql = QStringLiteral("select ") + select.join(QStringLiteral(", ")) + from + joins(cw.first) +
              common.sql + QStringLiteral(" group by ") + groupBy.join(QStringLiteral(", "));
        // The one-movement statement uses only the common parameters, that is the period and the
        // filters marked Both.
        all = common;
    } else {
        // A typed zero, so that both union parts give the four sum columns one numeric type.
        const QString zero = QStringLiteral("CAST(0 AS NUMERIC(18,4))");
        // Each part fills its own quantity/money pair and puts typed zeros in the other pair, so
        // summing the union per key yields both movements side by side. For example, 10 received
        // at 100 and 2 returned at 20 sum to 10, 100, 2, 20.
        const auto part = [&](const QString& type, bool firstMovement, FilterPart typePart) {
            Where w;
            appendFilters(w, def, p, typePart);
            QStringList select = g.keys;
            for (const QString& c : goods)
                select << QStringLiteral("b.") + c;
            if (firstMovement)
                select << QStringLiteral("b.spqty") << QStringLiteral("b.spmoney")
                       << zero + QStringLiteral(" as tspqty") << zero + QStringLiteral(" as tspmoney");
            else
                select << zero + QStringLiteral(" as spqty") << zero + QStringLiteral(" as spmoney")
                       << QStringLiteral("b.spqty as tspqty") << QStringLiteral("b.spmoney as tspmoney");
            // Each part's own filter bindings are collected here; the common ones are added once
            // after both parts and deduplicated by finish.
            all.params += w.params;
            return QStringLiteral("select ") + select.join(QStringLiteral(", ")) + from + joins(type) +
                   w.sql + common.sql;
        };
        // The outer select reads the derived table k by its lower-case names and re-aliases them
        // to the titles.
        QStringList outer;
        for (int i = 0; i < keyNames.size(); ++i)
            outer << QStringLiteral("k.") + keyNames[i] + QStringLiteral(" as \"") + g.titles[i] +
                         QStringLiteral("\"");
        for (int i = 0; i < goods.size(); ++i)
            outer << QStringLiteral("k.") + goods[i] + QStringLiteral(" as \"") + goodsTitles[i] +
                         QStringLiteral("\"");
        const QStringList sums = {QStringLiteral("spqty"), QStringLiteral("spmoney"),
                                  QStringLiteral("tspqty"), QStringLiteral("tspmoney")};
        // The four sums go in spqty, spmoney, tspqty, tspmoney order and take the four titles of a
        // two-movement window.
        for (int i = 0; i < 4; ++i)
            outer << QStringLiteral("sum(k.") + sums[i] + QStringLiteral(") as \"") + cw.sumTitles[i] +
                         QStringLiteral("\"");
        QStringList groupBy;
        for (const QString& k : keyNames)
            groupBy << QStringLiteral("k.") + k;
        for (const QString& c : goods)
            groupBy << QStringLiteral("k.") + c;
        // The first part gets only FilterPart::First filters and the second only Second. In
        // OtherCount this applies OUTTYPE to the CK rows and INTYPE to the RK rows.
        const QString first = part(cw.first, true, FilterPart::First);
        const QString second = part(cw.second, false, FilterPart::Second);
        sql = QStringLiteral("select ") + outer.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") +
              first + QStringLiteral(" UNION ALL ") + second + QStringLiteral(") k group by ") +
              groupBy.join(QStringLiteral(", "));
        all.params += common.params;
    }
    // The key, goods and sum columns are appended after the report's own columns. Field equals
    // title because the SQL aliases are the titles. Sum formats alternate by index: even is a
    // quantity (Count), odd is money.
    out = finish(def, sql, all);
    for (int i = 0; i < g.titles.size(); ++i)
        out.columns.append({g.titles[i], g.titles[i], ColumnFormat::Text, false});
    for (const QString& t : goodsTitles)
        out.columns.append({t, t, ColumnFormat::Text, false});
    for (int i = 0; i < cw.sumTitles.size(); ++i)
        out.columns.append(
            {cw.sumTitles[i], cw.sumTitles[i], i % 2 ? ColumnFormat::Money : ColumnFormat::Count, true});
    return out;
}

// ---------------------------------------------------------------- stock reports

// One movement kind of the stock reports: a bill type (empty: every bill of the table), its
// tables, the warehouse column and whether it lowers the stock. The stock-taking keeps the
// sign of its stored difference.
struct Movement {
    QString type;
    QString text; // sType
    QString header, lines;
    QString warehouse;
    bool issue = false;
    bool stockTaking = false;
    QString sumKey; // the summary's column stem: CKJH ...
};

// The order matters: inOutSumBuilder takes its sum columns in this order and groups scans in
// first-seen order. The two DBBILL entries read the same untyped table and differ only by
// warehouse column, so one transfer counts as a receipt at INCK and as an issue at OUTCK.
const QList<Movement>& movements() {
    static const QList<Movement> all = {
        {QStringLiteral("JH"), QStringLiteral("采购入库单"), QStringLiteral("BUSBILL"),
         QStringLiteral("BUSBILL_2"), QStringLiteral("a.CKNAME"), false, false, QStringLiteral("CKJH")},
        {QStringLiteral("TH"), QStringLiteral("采购退货单"), QStringLiteral("BUSBILL"),
         QStringLiteral("BUSBILL_2"), QStringLiteral("a.CKNAME"), true, false, QStringLiteral("CKTH")},
        {QStringLiteral("XS"), QStringLiteral("销售送货单"), QStringLiteral("BUSBILL"),
         QStringLiteral("BUSBILL_2"), QStringLiteral("a.CKNAME"), true, false, QStringLiteral("SXCH")},
        {QStringLiteral("XT"), QStringLiteral("销售退货单"), QStringLiteral("BUSBILL"),
         QStringLiteral("BUSBILL_2"), QStringLiteral("a.CKNAME"), false, false, QStringLiteral("SXTH")},
        {QStringLiteral("LR"), QStringLiteral("领用出库单"), QStringLiteral("LRBILL"),
         QStringLiteral("LRBILL_2"), QStringLiteral("a.CKNAME"), true, false, QStringLiteral("LRCH")},
        {QStringLiteral("LT"), QStringLiteral("领用退回单"), QStringLiteral("LRBILL"),
         QStringLiteral("LRBILL_2"), QStringLiteral("a.CKNAME"), false, false, QStringLiteral("LRTH")},
        {QStringLiteral("SC"), QStringLiteral("生产入库单"), QStringLiteral("LRBILL"),
         QStringLiteral("LRBILL_2"), QStringLiteral("a.CKNAME"), false, false, QStringLiteral("SCRK")},
        {QString(), QStringLiteral("仓库调货单"), QStringLiteral("DBBILL"), QStringLiteral("DBBILL_2"),
         QStringLiteral("a.INCK"), false, false, QStringLiteral("CKDBIN")},
        {QString(), QStringLiteral("仓库调货单"), QStringLiteral("DBBILL"), QStringLiteral("DBBILL_2"),
         QStringLiteral("a.OUTCK"), true, false, QStringLiteral("CKDBOUT")},
        {QStringLiteral("RK"), QStringLiteral("其它入库单"), QStringLiteral("RKBILL"),
         QStringLiteral("RKBILL_2"), QStringLiteral("a.CKNAME"), false, false, QStringLiteral("SPRK")},
        {QStringLiteral("CK"), QStringLiteral("其它出库单"), QStringLiteral("RKBILL"),
         QStringLiteral("RKBILL_2"), QStringLiteral("a.CKNAME"), true, false, QStringLiteral("SPCK")},
        {QString(), QStringLiteral("仓库盘点单"), QStringLiteral("PDBILL"), QStringLiteral("PDBILL_2"),
         QStringLiteral("a.CKNAME"), false, true, QStringLiteral("KCPD")},
    };
    return all;
}

// extraTables must start with a comma and extraJoin with " AND", because both are pasted in as
// given. An empty type reads every bill of the table. The period placeholders are fixed and bound
// by the caller through addPeriod.
QString movementFrom(const Movement& m, const QString& extraTables = QString(),
                     const QString& extraJoin = QString()) {
    QString sql = QStringLiteral(" FROM ") + m.header + QStringLiteral(" a, ") + m.lines +
                  QStringLiteral(" b") + extraTables + QStringLiteral(" WHERE a.BILLCODE=b.BILLCODE") +
                  extraJoin;
    if (!m.type.isEmpty())
        sql += QStringLiteral(" AND a.BILLTYPE='") + m.type + QStringLiteral("'");
    return sql + QStringLiteral(" AND a.DDATE BETWEEN :dDate1 AND :dDate2");
}

// Issues are negated so that a union of movements adds up to the net change: 5 issued appears as
// -5. On the issue side NULL is read as 0 before negating.
QString signedColumn(const Movement& m, const QString& column) {
    return m.issue ? QStringLiteral("(0-COALESCE(b.") + column + QStringLiteral(",0))")
                   : QStringLiteral("b.") + column;
}

// The cast gives the literal one type in every union part, whatever the text's length.
QString typeText(const Movement& m) {
    return QStringLiteral("CAST('") + m.text + QStringLiteral("' AS VARCHAR(20))");
}

// Binds the period only; callers write the placeholders themselves.
void addPeriod(Where& w, const ReportParams& p) {
    w.params.append({QStringLiteral("dDate1"), p.from});
    w.params.append({QStringLiteral("dDate2"), p.to});
}

// The movement details: the union of the kinds, then the filters and the state outside it.
ReportStatement movementBuilder(const ReportDef& def, const ReportParams& p) {
    // The kind picks the shape. By unit keeps the six unit bill types with customer and price
    // columns, by department keeps LR, LT and SC with the department name, and otherwise every
    // movement is listed. Entries with an empty type, the transfers and the stock-taking, are
    // never in those lists and so appear only in the plain shape.
    const bool byUnit = def.kind == QStringLiteral("InOutDetailByUnit");
    const bool byDept = def.kind == QStringLiteral("InOutDetailByDept");
    static const QStringList unitTypes = {QStringLiteral("JH"), QStringLiteral("TH"), QStringLiteral("XS"),
                                          QStringLiteral("XT"), QStringLiteral("RK"), QStringLiteral("CK")};
    static const QStringList deptTypes = {QStringLiteral("LR"), QStringLiteral("LT"), QStringLiteral("SC")};
    QStringList parts;
    for (const Movement& m : movements()) {
        if (byUnit && !unitTypes.contains(m.type))
            continue;
        if (byDept && !deptTypes.contains(m.type))
            continue;
        const QString qty = signedColumn(m, QStringLiteral("SPQTY")) + QStringLiteral(" AS SPQTY");
        const QString goods =
            QStringLiteral(", b.SPCODE, b.SPNAME, b.SPKG, b.SPDW, b.SPCOLOR, b.SPPINPAI, b.SPSN");
        if (byUnit) {
            // The non-BUSBILL tables supply a typed empty DBILLCODE, a discount of 1 and the plain
            // price as JKPRICE, so every union part has the same columns.
            const bool bus = m.header == QStringLiteral("BUSBILL");
            parts << QStringLiteral("SELECT a.CKNAME, a.BILLCODE, a.CUSCODE, a.CUSNAME, ") +
                         (bus ? QStringLiteral("a.DBILLCODE") : QStringLiteral("CAST('' AS VARCHAR(100))")) +
                         QStringLiteral(" AS DBILLCODE, a.MYBILLCODE, a.DDATE, a.BILLMAN, ") + typeText(m) +
                         QStringLiteral(" AS STYPE, a.ISSH, a.SHMAN, ") + qty +
                         QStringLiteral(", b.SPCODE, b.SPNAME, b.SPPRICE, ") +
                         (bus ? QStringLiteral("b.JK") : QStringLiteral("CAST(1 AS NUMERIC(18,4))")) +
                         QStringLiteral(" AS JK, ") +
                         (bus ? QStringLiteral("b.JKPRICE") : QStringLiteral("b.SPPRICE")) +
                         QStringLiteral(" AS JKPRICE, ") + signedColumn(m, QStringLiteral("SPMONEY")) +
                         QStringLiteral(
                             " AS SPMONEY, b.SPNOTE, b.SPKG, b.SPDW, b.SPCOLOR, b.SPPINPAI, b.SPSN") +
                         movementFrom(m);
        } else if (byDept) {
            parts << QStringLiteral(
                         "SELECT a.DEPTID, c.CLASSNAME, a.CKNAME, a.BILLCODE, a.DDATE, a.BILLMAN, ") +
                         typeText(m) + QStringLiteral(" AS STYPE, a.ISSH, a.SHMAN, a.MYBILLCODE, ") + qty +
                         QStringLiteral(", b.SPCODE, b.SPNAME, b.SPPRICE, ") +
                         signedColumn(m, QStringLiteral("SPMONEY")) +
                         QStringLiteral(
                             " AS SPMONEY, b.SPNOTE, b.SPKG, b.SPDW, b.SPCOLOR, b.SPPINPAI, b.SPSN") +
                         movementFrom(m, QStringLiteral(", ZLEMPLOYEECLASS c"),
                                      QStringLiteral(" AND a.DEPTID=c.ID"));
        } else {
            // Each movement's warehouse column becomes CKNAME, so a transfer shows once at each
            // warehouse with opposite signs.
            parts << QStringLiteral("SELECT ") + m.warehouse +
                         QStringLiteral(" AS CKNAME, a.BILLCODE, a.DDATE, a.BILLMAN, ") + typeText(m) +
                         QStringLiteral(" AS STYPE, a.ISSH, ") + qty + goods + movementFrom(m);
        }
    }
    // The filters and the state apply to the derived table SPINOUT, which is why the movement
    // filters use bare column names and stateSql gets no alias. The period placeholders sit inside
    // every part and are bound once here.
    Where w;
    addPeriod(w, p);
    // Assigning the text after addPeriod keeps the dates, because addPeriod only adds parameters.
    w.sql = QStringLiteral(" WHERE 1=1");
    appendFilters(w, def, p, FilterPart::Both);
    w.sql += stateSql(p.state, QString());
    return finish(def,
                  QStringLiteral("SELECT * FROM (") + parts.join(QStringLiteral(" UNION ALL ")) +
                      QStringLiteral(") SPINOUT") + w.sql,
                  w);
}

// The in/out/stock summary: each kind in its own columns, joined with the stock rows.
ReportStatement inOutSumBuilder(const ReportDef& def, const ReportParams& p) {
    // One QTY and one MONEY column per movement, with only QTY for the stock-taking: CKJHQTY,
    // CKJHMONEY, CKTHQTY, ... KCPDQTY, CKDBINQTY, ...
    QStringList sumCols; // CKJHQTY, CKJHMONEY, ... in the order of movements()
    for (const Movement& m : movements()) {
        sumCols << m.sumKey + QStringLiteral("QTY");
        if (!m.stockTaking)
            sumCols << m.sumKey + QStringLiteral("MONEY");
    }
    const QString zero = QStringLiteral("CAST(0 AS NUMERIC(18,4))");
    // One scan per bill table and warehouse column: the kinds it holds are told apart by
    // BILLTYPE inside the sums instead of scanning the table once per kind.
    QList<QList<const Movement*>> scans;
    // Grouping by header table and warehouse column gives six scans: four kinds on BUSBILL, three
    // on LRBILL, two on RKBILL, and one each for DBBILL by INCK, DBBILL by OUTCK and PDBILL.
    for (const Movement& m : movements()) {
        auto same = std::find_if(scans.begin(), scans.end(), [&](const QList<const Movement*>& g) {
            return g.first()->header == m.header && g.first()->warehouse == m.warehouse;
        });
        if (same == scans.end())
            scans.append({&m});
        else
            same->append(&m);
    }
    QStringList parts;
    for (const QList<const Movement*>& scan : scans) {
        const Movement& first = *scan.first();
        QStringList select = {QStringLiteral("b.SPCODE"),  QStringLiteral("b.SPNAME"),
                              QStringLiteral("b.SPKG"),    QStringLiteral("b.SPDW"),
                              QStringLiteral("b.SPCOLOR"), QStringLiteral("b.SPPINPAI"),
                              QStringLiteral("b.SPSN"),    first.warehouse + QStringLiteral(" AS CKNAME")};
        // The IN list is built from the typed kinds only. The DBBILL and PDBILL scans have none
        // and read every bill of their table.
        QStringList types;
        for (const Movement* m : scan)
            if (!m->type.isEmpty())
                types << QStringLiteral("'") + m->type + QStringLiteral("'");
        // A one-kind scan sums the column directly. A scan holding several kinds uses CASE on
        // BILLTYPE, so a TH row counts only towards the CKTH columns.
        const auto sum = [&](const Movement& m, const QString& column) {
            const QString value = QStringLiteral("COALESCE(b.") + column + QStringLiteral(",0)");
            if (scan.size() == 1)
                return QStringLiteral("SUM(") + value + u')';
            return QStringLiteral("SUM(CASE WHEN a.BILLTYPE='") + m.type + QStringLiteral("' THEN ") + value +
                   QStringLiteral(" ELSE 0 END)");
        };
        // Every scan emits every sum column, with typed zeros for kinds it does not hold, so all
        // union parts line up column by column. The owning kind is found by its sumKey.
        for (const QString& c : sumCols) {
            const auto m = std::find_if(scan.begin(), scan.end(), [&](const Movement* x) {
                return c == x->sumKey + QStringLiteral("QTY") || c == x->sumKey + QStringLiteral("MONEY");
            });
            if (m == scan.end())
                select << zero + QStringLiteral(" AS ") + c;
            else
                select << sum(**m, c.endsWith(QStringLiteral("QTY")) ? QStringLiteral("SPQTY")
                                                                     : QStringLiteral("SPMONEY")) +
                              QStringLiteral(" AS ") + c;
        }
        // Only confirmed bills (ISSH=TRUE) within the period count. Each part is grouped by goods
        // and warehouse, so it gives one row per pair.
        parts << QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                     first.header + QStringLiteral(" a JOIN ") + first.lines +
                     QStringLiteral(" b ON a.BILLCODE=b.BILLCODE WHERE a.ISSH=TRUE") +
                     (types.isEmpty() ? QString()
                                      : QStringLiteral(" AND a.BILLTYPE IN (") + types.join(u',') + u')') +
                     QStringLiteral(" AND a.DDATE BETWEEN :dDate1 AND :dDate2 GROUP BY b.SPCODE, b.SPNAME, "
                                    "b.SPKG, b.SPDW, b.SPCOLOR, b.SPPINPAI, b.SPSN, ") +
                     first.warehouse;
    }
    QStringList outer = {QStringLiteral("T.SPCODE"),  QStringLiteral("T.SPNAME"),
                         QStringLiteral("T.SPKG"),    QStringLiteral("T.SPDW"),
                         QStringLiteral("T.SPCOLOR"), QStringLiteral("T.SPPINPAI"),
                         QStringLiteral("T.SPSN"),    QStringLiteral("T.CKNAME")};
    for (const QString& c : sumCols)
        outer << QStringLiteral("SUM(T.") + c + QStringLiteral(") AS ") + c;
    // Receipts include the stock-taking difference with its stored sign, but the receipt money has
    // no stock-taking term because that kind has no money column. THISQTY is receipts minus
    // issues: CKJH 10, KCPD -1 and SXCH 4 give RKQTY 9, CKQTY 4 and THISQTY 5.
    const QString in =
        QStringLiteral("T.LRTHQTY+T.SCRKQTY+T.CKJHQTY+T.SXTHQTY+T.SPRKQTY+T.CKDBINQTY+T.KCPDQTY");
    const QString out = QStringLiteral("T.LRCHQTY+T.CKTHQTY+T.SXCHQTY+T.SPCKQTY+T.CKDBOUTQTY");
    outer << QStringLiteral("SUM(") + in + QStringLiteral(") AS RKQTY")
          << QStringLiteral(
                 "SUM(T.LRTHMONEY+T.SCRKMONEY+T.CKJHMONEY+T.SXTHMONEY+T.SPRKMONEY+T.CKDBINMONEY) AS RKMONEY")
          << QStringLiteral("SUM(") + out + QStringLiteral(") AS CKQTY")
          << QStringLiteral("SUM(T.LRCHMONEY+T.CKTHMONEY+T.SXCHMONEY+T.SPCKMONEY+T.CKDBOUTMONEY) AS CKMONEY")
          << QStringLiteral("SUM(") + in + QStringLiteral(")-SUM(") + out + QStringLiteral(") AS THISQTY")
          << QStringLiteral("MAX(S.SPQTY) AS NOWQTY");
    Where w;
    addPeriod(w, p);
    // The movements lead and each finds its stock row by the key: the other way round the
    // engine may run the whole union again for every stock row. The outer join fixes that
    // order; the stock row is required all the same.
    w.sql = QStringLiteral(" WHERE S.SPCODE IS NOT NULL");
    // The filters name T.* columns of the derived table; the period is bound for the placeholders
    // inside the parts.
    appendFilters(w, def, p, FilterPart::Both);
    const QString sql =
        QStringLiteral("SELECT ") + outer.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") +
        parts.join(QStringLiteral(" UNION ALL ")) +
        QStringLiteral(") T LEFT JOIN STOCKINFO S ON S.CKNAME=T.CKNAME AND S.SPCODE=T.SPCODE") + w.sql +
        QStringLiteral(
            " GROUP BY T.SPCODE, T.SPNAME, T.SPKG, T.SPDW, T.SPCOLOR, T.CKNAME, T.SPPINPAI, T.SPSN");
    return finish(def, sql, w);
}

// The stock view: the settings, then the category or the search, then the warehouse.
ReportStatement viewStockBuilder(const ReportDef& def, const ReportParams& p) {
    Where w;
    w.sql = def.where;
    // hideZero treats NULL stock as 0, so such rows are hidden as well.
    if (p.hideZero)
        w.sql += QStringLiteral(" AND COALESCE(b.SPQTY,0) <> 0");
    // The category ids are ints and are written into the SQL directly, for example {3,7} gives "
    // AND a.CLASSID IN (3,7)".
    if (!p.classIds.isEmpty()) {
        QStringList ids;
        for (int id : p.classIds)
            ids << QString::number(id);
        w.sql += QStringLiteral(" AND a.CLASSID IN (") + ids.join(QStringLiteral(",")) + QStringLiteral(")");
    }
    // Every filter with a value except the warehouse becomes a search; filter parts are ignored
    // here. CheckSearchKey vets the value and SearchKeyParam gives the placeholder text.
    for (int i = 0; i < def.filters.size(); ++i) {
        const ReportFilter& f = def.filters[i];
        const QString v = valueOf(p, f.key);
        if (v.isEmpty() || f.key == QStringLiteral("CKNAME"))
            continue;
        const QString name = QStringLiteral("f") + QString::number(i);
        CheckSearchKey(v);
        if (p.exactSearch) {
            w.sql += QStringLiteral(" AND ") + f.column + QStringLiteral(" = ") + SearchKeyParam(name);
            w.params.append({name, v});
        } else {
            w.sql += QStringLiteral(" AND ") + f.column + QStringLiteral(" LIKE ") + SearchKeyParam(name);
            // A contains-search: "abc" is bound as "%abc%".
            w.params.append({name, QStringLiteral("%") + v + QStringLiteral("%")});
        }
    }
    // The warehouse is always matched exactly, under its own name :ck, whatever exactSearch says.
    const QString ck = valueOf(p, QStringLiteral("CKNAME"));
    if (!ck.isEmpty()) {
        w.sql += QStringLiteral(" AND b.CKNAME = :ck");
        w.params.append({QStringLiteral("ck"), ck});
    }
    if (p.activeOnly)
        w.sql += QStringLiteral(" AND a.SPSTATE=TRUE");
    return finish(def, def.head + w.sql + def.tail, w);
}

// The parameters are ignored: no period, filters or state. where must therefore be a complete
// condition without a dangling "and".
ReportStatement fixedBuilder(const ReportDef& def, const ReportParams&) {
    return finish(def, def.head + def.where + def.tail, Where{});
}

// ---------------------------------------------------------------- the declarations

const char16_t* const xsCols =
    u"BILLCODE:单据编号,DDATE:业务日期,BILLMAN:经手人,CUSCODE:客户编码,CUSNAME:客户名称,CUSADDR:联系地址,"
    u"CUSPHONE:联系电话,CUSMAN:联系人,DBILLCODE:订单号码,BILLMONEY:单据金额,BILLQTY:单据数量,YHMONEY:"
    u"优惠金额,"
    u"YSMONEY:应收金额,GETEDMONEY:已收金额,BILLNOTE:摘要说明,ISSH:审核状态,ISPRINT:打印状态,OPERMAN:操作员,"
    u"INPUTDATE:录入时间,LASTDATE:最后修改时间,FPCODE:发票号码,SHMAN:审核人,MONEYTYPE:结算方式,SHTYPE:"
    u"送货方式,"
    u"WLMONEY:运输费用,BILLTYPE:单据类型,ISOVER:结算状态,MYBILLCODE:自定义单号,CARNO:送货车号,SPCODE:"
    u"商品编码,"
    u"SPNAME:商品名称,SPKG:规格型号,SPDW:计量单位,SPPINPAI:品牌名称,SPCOLOR:商品颜色,SPSN:条形码,SPPRICE:"
    u"单价*,"
    u"SPQTY:数量*,JK:折扣,JKPRICE:折后价,SPMONEY:金额*,SH:序号,SPNOTE:备注说明,SPINPRICE:成本价";

// purchase switches the titles of the code, unit and order columns. A trailing * marks the
// quantity and money columns for footer sums.
QString xtCols(bool purchase) {
    return QStringLiteral("BILLCODE:") +
           (purchase ? QStringLiteral("单据编码") : QStringLiteral("单据编号")) +
           QStringLiteral(",DDATE:业务日期,BILLMAN:经手人,CUSCODE:") +
           (purchase ? QStringLiteral("供应商编码") : QStringLiteral("客户编码")) +
           QStringLiteral(",CUSNAME:") +
           (purchase ? QStringLiteral("供应商名称") : QStringLiteral("客户名称")) +
           QStringLiteral(",CUSADDR:联系地址,CUSPHONE:联系电话,CUSMAN:联系人,DBILLCODE:") +
           (purchase ? QStringLiteral("订单号码") : QStringLiteral("订单号")) +
           QStringLiteral(
               ",BILLMONEY:单据金额,BILLQTY:单据数量,BILLNOTE:摘要说明,ISSH:审核状态,ISPRINT:打印状态,"
               "OPERMAN:"
               "操作员,"
               "INPUTDATE:录入时间,LASTDATE:最后修改时间,FPCODE:发票号码,SHMAN:审核人,MONEYTYPE:结算方式,"
               "SHTYPE:送货方式,WLMONEY:物流费用,MYBILLCODE:自定义单号,CARNO:送货车号,CKNAME:仓库名称,SPCODE:"
               "商品编码,"
               "SPNAME:商品名称,SPKG:规格型号,SPDW:单位,SPPINPAI:品牌,SPCOLOR:颜色,SPSN:条形码,SPPRICE:单价,"
               "SPQTY:数量*,SPMONEY:金额*,SH:序号,SPNOTE:备注说明");
}

// Purchase bill columns; quantity and money are summed.
const char16_t* const jhCols =
    u"BILLCODE:单据编码,DDATE:业务日期,BILLMAN:经手人,CUSCODE:供应商编码,CUSNAME:供应商名称,CUSADDR:联系地址,"
    u"CUSPHONE:联系电话,CUSMAN:联系人,DBILLCODE:订单号码,BILLMONEY:单据金额,BILLQTY:单据数量,YSMONEY:"
    u"应付金额,"
    u"GETEDMONEY:已付金额,BILLNOTE:摘要说明,ISSH:审核状态,ISPRINT:打印状态,OPERMAN:操作员,INPUTDATE:录入时间,"
    u"LASTDATE:最后修改时间,FPCODE:发票号码,SHMAN:审核人,MONEYTYPE:结算方式,SHTYPE:送货方式,WLMONEY:物流费用,"
    u"ISOVER:结算状态,MYBILLCODE:自定义单号,CARNO:送货车号,CKNAME:仓库名称,YHMONEY:优惠金额,SPCODE:商品编码,"
    u"SPNAME:商品名称,SPKG:规格型号,SPDW:单位,SPPINPAI:品牌,SPCOLOR:颜色,SPSN:条形码,SPPRICE:单价,SPQTY:数量*"
    u","
    u"JK:折扣,JKPRICE:折后价,SPMONEY:金额*,SH:序号,SPNOTE:备注说明";

// Only the inbound variant (out false) marks quantity and money with * for sums.
QString rkCols(bool out) {
    return QStringLiteral(
               "BILLCODE:单据编码,DDATE:业务日期,BILLMAN:经手人,CUSCODE:对方单位编码,CUSNAME:对方单位名称,"
               "CUSPHONE:联系电话,CUSADDR:联系地址,CUSMAN:联系人,INOUTTYPE:") +
           (out ? QStringLiteral("出库类型") : QStringLiteral("入库类型")) +
           QStringLiteral(
               ",BILLMONEY:单据金额,BILLQTY:单据数量,BILLNOTE:摘要说明,ISSH:审核状态,ISPRINT:打印状态,"
               "OPERMAN:"
               "操作员,"
               "INPUTDATE:录入时间,LASTDATE:最后修改时间,SHMAN:审核人,MYBILLCODE:自定义单号,CKNAME:仓库名称,"
               "SPCODE:商品编码,SPNAME:商品名称,SPKG:规格型号,SPDW:单位,SPPINPAI:品牌,SPCOLOR:颜色,SPSN:"
               "条形码,"
               "SPPRICE:单价,SPQTY:数量") +
           (out ? QStringLiteral("") : QStringLiteral("*")) + QStringLiteral(",SPMONEY:金额") +
           (out ? QStringLiteral("") : QStringLiteral("*")) + QStringLiteral(",SH:序号,SPNOTE:备注说明");
}

// The titles of the person and department columns vary per family; this family sums nothing.
QString lrCols(const QString& man, const QString& dept) {
    return QStringLiteral("BILLCODE:单据编号,DDATE:业务日期,BILLMAN:经手人,LRMAN:") + man +
           QStringLiteral(",CLASSNAME:") + dept +
           QStringLiteral(
               ",BILLMONEY:单据金额,BILLQTY:单据数量,BILLNOTE:摘要说明,ISSH:审核状态,ISPRINT:打印状态,"
               "OPERMAN:"
               "操作员,"
               "INPUTDATE:录入时间,LASTDATE:最后修改时间,SHMAN:审核人,MYBILLCODE:自定义单号,CKNAME:仓库名称,"
               "SPCODE:商品编码,SPNAME:商品名称,SPKG:规格型号,SPDW:计量单位,SPPINPAI:品牌,SPCOLOR:颜色,SPSN:"
               "条形码,"
               "SPPRICE:单价,SPQTY:数量,SPMONEY:金额,SH:序号,SPNOTE:备注说明");
}

// Stock-taking columns: system stock, counted stock and their difference SPQTY, which formatOf
// gives Count formats.
const char16_t* const pdCols =
    u"BILLCODE:单据编号,DDATE:业务日期,BILLMAN:经手人,BILLNOTE:摘要说明,ISSH:审核状态,ISPRINT:打印状态,"
    u"OPERMAN:操作员,INPUTDATE:录入时间,SHMAN:审核人,LASTDATE:最后修改时间,MYBILLCODE:自定义单号,CKNAME:"
    u"仓库名称,"
    u"SPCODE:商品编码,SPNAME:商品名称,SPKG:规格型号,SPDW:单位,SPPINPAI:品牌,SPCOLOR:颜色,SPSN:条形码,"
    u"SPSYSQTY:系统库存,SPPDQTY:实际盘点库存,SPQTY:库存损溢,SH:序号,SPNOTE:备注说明";

// Transfer columns with both warehouses; this list sums nothing.
const char16_t* const dbCols =
    u"BILLCODE:单据编号,DDATE:业务日期,BILLMAN:经手人,BILLNOTE:摘要说明,ISSH:审核状态,ISPRINT:打印状态,"
    u"OPERMAN:操作员,INPUTDATE:录入时间,LASTDATE:最后修改时间,SHMAN:审核人,MYBILLCODE:自定义单号,OUTCK:"
    u"调出仓库,"
    u"INCK:调入仓库,BILLMONEY:单据金额,BILLQTY:单据数量,SPCODE:商品编码,SPNAME:商品名称,SPKG:规格型号,SPDW:"
    u"单位,"
    u"SPPINPAI:品牌,SPCOLOR:颜色,SPSN:条形码,SPPRICE:单价,SPQTY:数量,SPMONEY:金额,SH:序号,SPNOTE:备注说明";

// kind is flag + "Detail" (SXCH gives SXCHDetail), and action and rights module are "mm" + kind.
// The head picks the bill tables by type, and the LR/LT/SC family also joins the department table.
// PD and DB get no BillType condition and read every bill of their table. Any other type falls to
// dbbill. The where always ends on "and" so that buildPlain's period can follow.
ReportDef detail(const char* flag, const char16_t* caption, const char* type, const char16_t* prefix) {
    ReportDef d;
    d.captionFlag = QString::fromLatin1(flag);
    d.kind = d.captionFlag + QStringLiteral("Detail");
    d.caption = S(caption);
    d.action = QStringLiteral("mm") + d.kind;
    d.rightsModule = d.action;
    d.billType = QString::fromLatin1(type);
    d.errorPrefix = S(prefix);
    d.build = detailBuilder;
    d.sumsByStatement = true;
    const QString t = d.billType;
    if (t == QStringLiteral("XS") || t == QStringLiteral("XT") || t == QStringLiteral("JH") ||
        t == QStringLiteral("TH")) {
        d.head = QStringLiteral("select a.*, b.*, c.ClassID from busbill a, busbill_2 b, ZLSPINFO C");
    } else if (t == QStringLiteral("RK") || t == QStringLiteral("CK")) {
        d.head = QStringLiteral("select a.*, b.*, c.ClassID from rkbill a, rkbill_2 b, ZLSPINFO C");
    } else if (t == QStringLiteral("LR") || t == QStringLiteral("LT") || t == QStringLiteral("SC")) {
        d.head = QStringLiteral("select a.*, b.*, c.ClassID, d.ClassName from lrbill a, lrbill_2 b, ZLSPINFO "
                                "C, zlemployeeclass d");
    } else if (t == QStringLiteral("PD")) {
        d.head = QStringLiteral("select a.*, b.*, c.ClassID from pdbill a, pdbill_2 b, ZLSPINFO C");
    } else {
        d.head = QStringLiteral("select a.*, b.*, c.ClassID from dbbill a, dbbill_2 b, ZLSPINFO C");
    }
    if (t == QStringLiteral("PD") || t == QStringLiteral("DB"))
        d.where = QStringLiteral(" WHERE a.billcode=b.billcode and b.spcode=c.spcode and");
    else if (t == QStringLiteral("LR") || t == QStringLiteral("LT") || t == QStringLiteral("SC"))
        d.where = QStringLiteral(" WHERE a.BillType='") + t +
                  QStringLiteral("' and a.DeptID=d.id and a.billcode=b.billcode and b.spcode=c.spcode and");
    else
        d.where = QStringLiteral(" WHERE a.BillType='") + t +
                  QStringLiteral("' and a.billcode=b.billcode and b.spcode=c.spcode and");
    return d;
}

// Sets only the naming fields; callers add the SQL pieces, filters, columns and builder.
ReportDef statistic(const char* kind, const char16_t* caption, const char* action, const char* module,
                    const char16_t* prefix) {
    ReportDef d;
    d.kind = QString::fromLatin1(kind);
    d.caption = S(caption);
    d.action = QString::fromLatin1(action);
    d.rightsModule = QString::fromLatin1(module);
    d.errorPrefix = S(prefix);
    return d;
}

QList<ReportDef> build() {
    QList<ReportDef> all;
    // Built once and copied into many reports.
    const QList<ReportFilter> goods = goodsF();

    // --- bill detail reports
    {
        // XT, JH and TH reuse XS's filter list; JH renames the first filter, the unit filter, and
        // TH copies JH's list.
        ReportDef d = detail("SXCH", u"销售送货明细表", "XS", u"生成销售送货单明细报表出错：");
        d.filters = {unitF(u"客户名称"), manF(), moneyTypeF(), shTypeF()};
        d.filters += goods;
        d.filters << ckF();
        d.columns = cols(xsCols);
        all << d;
        ReportDef t = detail("SXTH", u"销售退货明细表", "XT", u"生成销售退货单明细报表出错：");
        t.filters = d.filters;
        t.columns = cols(xtCols(false));
        all << t;
        ReportDef j = detail("CKJH", u"采购进货明细表", "JH", u"生成采购单明细报表出错：");
        j.filters = d.filters;
        j.filters[0].caption = QStringLiteral("供  应 商");
        j.columns = cols(jhCols);
        all << j;
        ReportDef h = detail("CKTH", u"采购退货明细表", "TH", u"生成采购退货单明细报表出错：");
        h.filters = j.filters;
        h.columns = cols(xtCols(true));
        all << h;
    }
    // The two variants differ in flag, type, titles and the lookup used by the in/out type filter.
    for (const bool out : {false, true}) {
        ReportDef d = out ? detail("SPCK", u"其它出库明细表", "CK", u"生成其它出库单明细报表出错：")
                          : detail("SPRK", u"其它入库明细表", "RK", u"生成其它入库单明细报表出错：");
        d.filters = {unitF(u"对方单位"), manF(),
                     filter("btnRkType", out ? u"出库类型" : u"入库类型", "a.InOutType", PickKind::Lookup,
                            out ? 11 : 10)};
        d.filters += goods;
        d.filters << ckF();
        d.columns = cols(rkCols(out));
        all << d;
    }
    {
        // Per-family titles of the person and department columns and of the LRMan filter.
        struct Lr {
            const char* flag;
            const char16_t* caption;
            const char* type;
            const char16_t* prefix;
            const char16_t* man;
            const char16_t* dept;
            const char16_t* filterMan;
        };
        const Lr lrs[] = {{"LRCH", u"领用出库明细表", "LR", u"生成领用出库单明细报表出错：", u"领用人",
                           u"部门名称", u"领用人"},
                          {"LRTH", u"领用退回明细表", "LT", u"生成领用退回单明细报表出错：", u"退回人",
                           u"退回部门", u"领用人"},
                          {"SCRK", u"生产入库明细表", "SC", u"生成生产入库单明细报表出错：", u"交货人",
                           u"生产部门", u"交货人"}};
        for (const Lr& l : lrs) {
            ReportDef d = detail(l.flag, l.caption, l.type, l.prefix);
            d.filters = {deptF(), manF(), filter("btnLRMan", l.filterMan, "a.LRMan", PickKind::Employee)};
            d.filters += goods;
            d.filters << ckF();
            d.columns = cols(lrCols(S(l.man), S(l.dept)));
            all << d;
        }
    }
    {
        ReportDef d = detail("KCPD", u"仓库盘点明细表", "PD", u"生成仓库盘点单明细报表出错：");
        d.filters = {manF()};
        d.filters += goods;
        d.filters << ckF();
        d.columns = cols(pdCols);
        all << d;
        ReportDef b = detail("CKDB", u"仓库调货明细表", "DB", u"生成仓库调货单明细报表出错：");
        b.filters = {manF()};
        b.filters += goods;
        // Two warehouse filters with separate keys, INCK and OUTCK, because the columns differ.
        b.filters << filter("btnInCK", u"调入仓库", "a.INCK", PickKind::Warehouse)
                  << filter("btnOutCK", u"调出仓库", "a.OutCK", PickKind::Warehouse);
        b.columns = cols(dbCols);
        all << b;
    }
    // --- receivables and payables
    for (const bool ys : {true, false}) {
        // In the head, the first bill type adds and the second is subtracted, and both parts count
        // confirmed bills only.
        ReportDef d =
            ys ? statistic("YsGetCount", u"客户应收款统计", "mmYs", "mmYs", u"统计应收款时发生错误：")
               : statistic("YfGetCount", u"供应商应付款统计", "mmYf", "mmYf", u"统计应付款时发生错误：");
        const QString first = ys ? QStringLiteral("XS") : QStringLiteral("JH");
        const QString second = ys ? QStringLiteral("XT") : QStringLiteral("TH");
        d.head =
            QStringLiteral(
                "SELECT CusCode, CusName, SUM(BillMoney) AS BillMoney, SUM(YhMoney) AS YhMoney,SUM(YsMoney) "
                "AS "
                "YsMoney,"
                "SUM(GetedMoney) AS GetedMoney, SUM(NoGetMoney) AS NoGetMoney FROM (SELECT CusCode, CusName,"
                "SUM(BillMoney) AS BillMoney, SUM(YhMoney) AS YhMoney,SUM(YsMoney) AS "
                "YsMoney,Sum(GetedMoney) "
                "AS "
                "GetedMoney, Sum(YsMoney-GetedMoney) AS NoGetMoney  FROM BusBill WHERE "
                "ISSH=TRUE and BillType='") +
            first +
            QStringLiteral(
                "'  AND  dDate BETWEEN :dDate1 AND :dDate2  GROUP BY CusCode, CusName  UNION ALL SELECT "
                "CusCode, "
                "CusName,0-SUM(BillMoney) AS BillMoney,0-SUM(YhMoney) AS NotGetMoney,0-SUM(YsMoney) AS "
                "YMoney,"
                "0-Sum(GetedMoney) AS GetedMoney,0-SUM(YsMoney-GetedMoney) AS NoGetMoney  FROM BusBill "
                "WHERE "
                "ISSH=TRUE and BillType='") +
            second +
            QStringLiteral("' AND   dDate BETWEEN :dDate1 AND :dDate2 GROUP BY CUSCode, CUSName) T ");
        d.tail = QStringLiteral(" GROUP BY CUSCODE, CUSNAME");
        d.stateChoice = StateChoice::None;
        d.printable = true;
        // The column is the bare CUSNAME because balanceBuilder applies the filter to the derived
        // table T.
        d.filters = {unitF(ys ? u"客户名称" : u"供应商", "CUSNAME")};
        d.notes = {QStringLiteral("提醒：未审核单据不在统计范围内"),
                   ys ? QStringLiteral("应收款=销售单减去销退单")
                      : QStringLiteral("应付款=采购单减去退货单")};
        d.columns =
            ys ? cols(u"CUSCODE:客户编码,CUSNAME:客户名称,BILLMONEY:单据总金额*,YHMONEY:优惠总金额*,"
                      u"YSMONEY:应收总金额*,GETEDMONEY:已收总金额*,NOGETMONEY:未收总金额*")
               : cols(u"CUSCODE:供应商编码,CUSNAME:供应商名称,BILLMONEY:单据总金额*,YHMONEY:优惠总金额*,"
                      u"YSMONEY:应付总金额*,GETEDMONEY:已付总金额*,NOGETMONEY:未付总金额*");
        d.build = balanceBuilder;
        all << d;
    }

    // --- bill statistics
    {
        // The filter order is the head filters, the handler, the tail filters, the goods and then
        // the warehouse; sumTitles is copied from the same window that countBuilder uses.
        const auto count = [&](const char* kind, const char16_t* caption, const char* module,
                               const char16_t* prefix, QStringList groups, QList<ReportFilter> head,
                               QList<ReportFilter> tail) {
            ReportDef d = statistic(kind, caption, module, module, prefix);
            d.groups = groups;
            d.filters = head;
            d.filters << manF();
            d.filters += tail;
            d.filters += goods;
            d.filters << ckF();
            d.build = countBuilder;
            d.fitColumns = true;
            d.sumTitles = countWindow(d.kind).sumTitles;
            return d;
        };
        const QString byMan = QStringLiteral("按经手人统计"), byGoods = QStringLiteral("按商品统计");
        all << count("CKCount", u"采购进货退货统计表", "mmCKCount", u"生成采购收货退货统计报表出错,请重试：",
                     {QStringLiteral("按供应商统计"), byMan, byGoods}, {unitF(u"供 应 商")}, {});
        all << count("XSCount", u"销售送货退货统计表", "mmXSCount", u"生成销售送货退货统计报表出错,请重试：",
                     {QStringLiteral("按客户统计"), byMan, byGoods}, {unitF(u"客户名称")}, {});
        all << count("LRCount", u"领用出库退回统计", "mmLRCount", u"生成领用出库退回统计报表出错,请重试：",
                     {QStringLiteral("按部门统计"), byMan, byGoods, QStringLiteral("按领用退回人统计")},
                     {deptF("btnUnit")}, {filter("btnLRMan", u"领 退 人", "a.LRMan", PickKind::Employee)});
        ReportDef other =
            count("OtherCount", u"其它入库出库统计表", "mmOtherCount", u"生成其它出入库统计报表出错,请重试：",
                  {QStringLiteral("按往来单位统计"), byMan, byGoods}, {unitF(u"对方单位")}, {});
        // Both type filters read a.InoutType, so without new keys they would both be "INOUTTYPE"
        // and one value would reach both parts. The parts restrict each to its own movement.
        ReportFilter outType = filter("btnOutType", u"出库类型", "a.InoutType", PickKind::Lookup, 11);
        outType.key = QStringLiteral("OUTTYPE");
        outType.part = FilterPart::First;
        ReportFilter inType = filter("btnInType", u"入库类型", "a.InoutType", PickKind::Lookup, 10);
        inType.key = QStringLiteral("INTYPE");
        inType.part = FilterPart::Second;
        other.filters << outType << inType;
        all << other;
        all << count("SCCount", u"生产入库统计", "mmSCCount", u"生成生产入库统计报表出错,请重试：",
                     {QStringLiteral("按部门统计"), byMan, byGoods}, {deptF("btnUnit")}, {});
    }

    // --- profit
    {
        // Profit is computed per line in SQL as money minus cost, with NULL taken as 0. The where
        // already requires ISSH=TRUE, which is why there is no state choice.
        ReportDef d = statistic("SpLR", u"商品利润明细", "mmSpLR", "mmSpLR", u"生成商品利润明细出错：");
        d.head = QStringLiteral(
            "select a.ddate, b.billcode, a.CusCode, a.CusName, a.BillMan, b.spcode, b.spname, b.spkg, "
            "b.spdw, "
            "b.sppinpai, b.spcolor, b.spsn, b.spqty, b.spprice, b.jk, b.jkprice, b.spmoney, "
            "b.spinprice as myprice, "
            "b.spinmoney, coalesce(b.spmoney,0)-coalesce(b.spinmoney,0) as mymoney from busbill a, "
            "busbill_2 b, "
            "zlspinfo c ");
        d.where = QStringLiteral(
            " WHERE a.BillType='XS' and a.billcode=b.billcode and a.ISSH=TRUE AND b.spcode=c.spcode and");
        d.stateChoice = StateChoice::None;
        d.printable = true;
        d.goodsCaptions = true;
        d.filters = goodsF();
        // Here every goods filter takes its value from the goods selection dialog.
        for (ReportFilter& f : d.filters)
            if (f.pick == PickKind::Lookup)
                f.pick = PickKind::Goods;
        // These columns use the aliases of this head's join, unlike the defaults.
        d.filters << unitF(u"客户名称", "a.CusName") << manF(u"经手人", "a.BillMan");
        d.notes = {QStringLiteral("未审核单据不在统计范围内")};
        d.columns = withFormat(withFormat(cols(u"DDATE:业务日期,BILLCODE:单据编号,SPCODE:商品编码,SPNAME:"
                                               u"商品名称,SPKG:规格型号,SPDW:计量单位,"
                                               u"SPPINPAI:品牌名称,SPCOLOR:颜色名称,SPSN:条形码,SPQTY:"
                                               u"送货数量*,SPPRICE:商品单价,JK:折扣,"
                                               u"JKPRICE:折后单价,SPMONEY:送货金额*,MYPRICE:成本单价,"
                                               u"SPINMONEY:成本金额*,MYMONEY:商品利润*,"
                                               u"CUSCODE:客户编码,CUSNAME:客户名称,BILLMAN:经手人"),
                                          QStringLiteral("SPQTY"), ColumnFormat::Money),
                               QStringLiteral("SPINMONEY"), ColumnFormat::Money);
        d.build = plainBuilder;
        all << d;

        // Profit per bill: the bill's receivable minus the summed cost of its lines, grouped per
        // bill header.
        ReportDef b = statistic("BillLRSum", u"整张销售送货单利润统计", "mmBillLR", "mmBillLR",
                                u"生成送货单利润报表错误：");
        b.head = QStringLiteral(
            "select a.billcode, a.ddate, a.cuscode, a.cusname, a.billman, a.billmoney, a.yhmoney, a.ysmoney,"
            "SUM(coalesce(b.spinmoney,0)) as spinmoney, coalesce(a.ysmoney,0)-sum(coalesce(b.spinmoney,0)) "
            "as "
            "mymoney from busbill a, busbill_2 b ");
        b.where = QStringLiteral(" WHERE a.BillType='XS' AND a.billcode=b.billcode and a.ISSH=TRUE and");
        b.tail = QStringLiteral(" GROUP BY a.billcode, a.ddate, a.cuscode, a.cusname, a.billman,  "
                                "a.billmoney, a.yhmoney,  a.ysmoney ");
        b.stateChoice = StateChoice::None;
        b.printable = true;
        b.filters = {unitF(u"客户名称"), manF(u"经手人", "a.BILLMAN")};
        b.notes = {QStringLiteral("提醒：未审核单据不在统计范围内"),
                   QStringLiteral("利润=应收金额-成本金额")};
        b.columns = cols(
            u"BILLCODE:单据编号,DDATE:业务日期,CUSCODE:客户编码,CUSNAME:客户名称,BILLMAN:经手人,"
            u"BILLMONEY:单据金额*,YHMONEY:优惠金额*,YSMONEY:应收金额*,SPINMONEY:成本金额*,MYMONEY:整单利润*");
        b.build = plainBuilder;
        all << b;
    }

    // --- sales statistics
    {
        // The goods part shared by the day, month and year reports, followed by their grouping
        // columns.
        const QString goodsHead = QStringLiteral(
            " B.SPCODE, B.SPNAME, B.SPKG, B.SPDW, B.SPPINPAI, B.SPCOLOR, B.SPSN, SUM(B.SPQTY) AS "
            "SPQTY, "
            "SUM(B.SPMONEY) AS SPMONEY  FROM BUSBILL A, BUSBILL_2 B, ZLSPINFO C ");
        const QString goodsGroup =
            QStringLiteral(", b.spcode, b.spname, b.spkg, b.spdw, b.sppinpai, b.spcolor, b.spsn ");
        struct Sale {
            const char* kind;
            const char16_t* caption;
            const char* action;
            const char* module;
            const char16_t* prefix;
            const char* key; // the period column
            const char16_t* keyTitle;
            const char16_t* qtyTitle;
            PeriodChoice choice;
        };
        const Sale goodsSales[] = {
            {"DaySale", u"每日商品送货统计", "N21", "mmDaySaleReport", u"生成每日送货统计报表错误：",
             "A.DDATE", u"业务日期", u"总送货数量", PeriodChoice::None},
            {"MonthSale", u"每月商品送货统计", "N24", "mmMonthSaleReport", u"生成每月送货统计报表错误：",
             "LEFT(A.DDATE,7)", u"月份", u"送货总数量", PeriodChoice::Month},
            {"YearSale", u"年终销售报表", "N27", "mmYearSaleReport", u"生成年终送货统计报表错误：",
             "LEFT(A.DDATE,4)", u"年份", u"送货总数量", PeriodChoice::Year}};
        // The day report groups by the date itself; month and year use the leading 7 or 4
        // characters of the date and alias them DDATE, so every variant has a DDATE column.
        for (const Sale& s : goodsSales) {
            ReportDef d = statistic(s.kind, s.caption, s.action, s.module, s.prefix);
            const QString key = QString::fromLatin1(s.key);
            d.head = QStringLiteral("SELECT ") + key +
                     (key == QStringLiteral("A.DDATE") ? QString() : QStringLiteral(" AS DDATE")) +
                     QStringLiteral(",") + goodsHead;
            d.where =
                QStringLiteral(" WHERE a.BillType='XS' AND a.billcode=b.billcode and b.spcode=c.spcode and");
            d.tail = QStringLiteral(" GROUP BY ") +
                     (key == QStringLiteral("A.DDATE") ? QStringLiteral("a.dDate") : key) + goodsGroup;
            d.stateChoice = StateChoice::ShCombo;
            d.periodChoice = s.choice;
            d.yearPeriod = s.choice == PeriodChoice::Year;
            d.printable = true;
            d.goodsCaptions = true;
            d.filters = {unitF(u"客户名称"), manF(u"经手人", "a.BILLMAN"), moneyTypeF(), shTypeF()};
            d.filters += goodsF();
            d.columns =
                cols(u"DDATE:x,SPCODE:商品编码,SPNAME:商品名称,SPKG:规格型号,SPDW:计量单位,SPPINPAI:品牌名称,"
                     u"SPCOLOR:颜色名称,SPSN:条形码,SPQTY:x*,SPMONEY:商品总金额*");
            // The "x" placeholders in the spec are filled per variant; index 8 is SPQTY in the
            // spec.
            d.columns[0].title = S(s.keyTitle);
            d.columns[0].format = ColumnFormat::Text;
            d.columns[8].title = S(s.qtyTitle);
            d.columns[8].format = ColumnFormat::Money;
            if (s.choice == PeriodChoice::None)
                d.columns[0].format = ColumnFormat::Date;
            d.build = plainBuilder;
            all << d;
        }
        // These bill-level variants have no rights module and no quantity title; qtyTitle is null
        // and is not read in their loop.
        const Sale billSales[] = {
            {"DaySaleBill", u"每日商品送货统计", "N2", "", u"生成每日送货统计报表错误：", "a.DDATE", u"日期",
             nullptr, PeriodChoice::None},
            {"MonthSaleBill", u"每月商品送货统计", "N22", "", u"生成每月送货统计报表错误：",
             "LEFT(A.DDATE,7)", u"月份", nullptr, PeriodChoice::Month},
            {"YearSaleBill", u"年终销售报表", "N25", "", u"生成年终送货统计报表错误：", "LEFT(A.DDATE,4)",
             u"年份", nullptr, PeriodChoice::Year}};
        for (const Sale& s : billSales) {
            ReportDef d = statistic(s.kind, s.caption, s.action, s.module, s.prefix);
            const QString key = QString::fromLatin1(s.key);
            const bool day = key == QStringLiteral("a.DDATE");
            d.head = QStringLiteral("SELECT ") + key + (day ? QString() : QStringLiteral(" AS DDATE")) +
                     QStringLiteral(
                         ", SUM(A.BILLMONEY) AS BILLMONEY, SUM(A.YHMONEY) AS YHMONEY, SUM(A.YSMONEY) AS "
                         "YSMONEY, "
                         "SUM(A.GETEDMONEY) AS GETEDMONEY  FROM BUSBILL A");
            d.where = QStringLiteral(" WHERE a.BillType='XS' AND");
            // The day variant groups by a.dDate; the others group by the same expression they
            // select.
            d.tail = day ? QStringLiteral(" GROUP BY a.dDate") : QStringLiteral(" GROUP BY ") + key;
            d.stateChoice = StateChoice::ShCombo;
            d.periodChoice = s.choice;
            d.yearPeriod = s.choice == PeriodChoice::Year;
            d.filters = {unitF(u"客户名称"), manF(u"经手人", "a.BILLMAN")};
            d.columns = cols(u"DDATE:x,BILLMONEY:单据总金额*,YHMONEY:优惠总金额*,YSMONEY:应收总金额*,"
                             u"GETEDMONEY:已收总金额*");
            d.columns[0].title = S(s.keyTitle);
            d.columns[0].format = day ? ColumnFormat::Date : ColumnFormat::Text;
            d.build = plainBuilder;
            all << d;
        }
        // BUSBILL is not aliased, so the unaliased builder is used; the where ends on "AND" for
        // the period.
        ReportDef kh = statistic("KhSum", u"按客户统计送货", "mmkhsum", "mmkhsum", u"按客户统计报表出错：");
        kh.head =
            QStringLiteral("SELECT CUSCODE, CUSNAME, SUM(BILLMONEY) AS BILLMONEY, SUM(BILLQTY) AS BILLQTY, "
                           "SUM(YHMONEY) AS YHMONEY, "
                           "SUM(YSMONEY) AS YSMONEY, SUM(GETEDMONEY) AS GETEDMONEY FROM BUSBILL ");
        kh.where = QStringLiteral(" WHERE BillType='XS' AND");
        kh.tail = QStringLiteral(" GROUP BY CUSCODE, CUSNAME");
        kh.printable = true;
        kh.filters = {unitF(u"客户名称", "CUSNAME")};
        kh.columns = cols(u"CUSCODE:客户编码,CUSNAME:客户名称,BILLMONEY:单据总金额*,BILLQTY:送货总数量*,"
                          u"YHMONEY:优惠总金额*,"
                          u"YSMONEY:应收总金额*,GETEDMONEY:已收总金额*");
        kh.build = unaliasedBuilder;
        all << kh;
        // Same table and where as the customer report, grouped by handler.
        ReportDef emp =
            statistic("EmpSum", u"按经手人统计报表", "mmEmpSum", "mmEmpSum", u"按经手人统计报表出错：");
        emp.head = QStringLiteral(
            "SELECT BILLMAN, SUM(BILLMONEY) AS BILLMONEY, SUM(BILLQTY) AS BILLQTY, SUM(YHMONEY) AS "
            "YHMONEY, "
            "SUM(YSMONEY) AS YSMONEY, SUM(GETEDMONEY) AS GETEDMONEY FROM BUSBILL ");
        emp.where = kh.where;
        emp.tail = QStringLiteral(" GROUP BY BILLMAN");
        emp.printable = true;
        emp.filters = {manF(u"经手人", "BillMan")};
        emp.columns = cols(u"BILLMAN:经手人,BILLMONEY:单据总金额*,YHMONEY:优惠总金额*,YSMONEY:应收总金额*,"
                           u"GETEDMONEY:已收总金额*,BILLQTY:送货总数量*");
        emp.build = unaliasedBuilder;
        all << emp;
    }

    // --- stock
    {
        // Filters without a control are entered as search fields; the first is keyed CKNAME and is
        // handled separately by viewStockBuilder.
        ReportDef v = statistic("ViewStock", u"库存查看", "mmViewStock", "mmViewStock", u"");
        v.head = QStringLiteral(
            "SELECT a.SPNOTE, a.SPSTATE, a.IMCODE, b.CKNAME, b.SPCOLOR, b.SPPINPAI, a.SPLOW, a.SPHI, "
            "b.SPSN, b.SPCODE, b.SPNAME, b.SPKG, b.SPDW, b.SPQTY, b.SPPRICE, "
            "CAST(COALESCE(b.SPPRICE,0) * COALESCE(b.SPQTY,0) AS DECIMAL(18,4)) AS SPMONEY "
            "FROM STOCKINFO b, ZLSPINFO a");
        v.where = QStringLiteral(" WHERE a.SPCODE=b.SPCODE");
        // The stock's key: read along it, the first rows come without a sort of every row.
        v.tail = QStringLiteral(" ORDER BY b.CKNAME, b.SPCODE");
        v.stateChoice = StateChoice::None;
        v.printable = true;
        v.filters = {filter("cbbStock", u"按仓库查", "b.CKNAME", PickKind::Warehouse),
                     filter("", u"商品编码", "b.SpCode", PickKind::Lookup),
                     filter("", u"商品名称", "b.SpName", PickKind::Lookup),
                     filter("", u"规格型号", "b.SpKg", PickKind::Lookup),
                     filter("", u"计量单位", "b.SpDW", PickKind::Lookup),
                     filter("", u"商品品牌", "b.SpPinPai", PickKind::Lookup),
                     filter("", u"商品颜色", "b.SpColor", PickKind::Lookup),
                     filter("", u"条形码", "b.SpSn", PickKind::Lookup),
                     filter("", u"拼音简码", "a.imcode", PickKind::Lookup)};
        v.columns = withFormat(
            withFormat(cols(u"IMCODE:拼音简码,CKNAME:仓库名称,SPCOLOR:商品颜色,SPPINPAI:品牌名称,"
                            u"SPLOW:库存下限,SPHI:库存上限,SPSN:条形码,SPCODE:商品编码,"
                            u"SPNAME:商品名称,SPKG:规格型号,SPDW:计量单位,SPQTY:库存数量*,"
                            u"SPPRICE:平均成本,SPMONEY:库存金额*,SPNOTE:备注说明,SPSTATE:使用状态"),
                       QStringLiteral("SPLOW"), ColumnFormat::Count),
            QStringLiteral("SPHI"), ColumnFormat::Count);
        v.build = viewStockBuilder;
        all << v;

        // Active goods whose stock lies outside a nonzero low or high limit; a limit of 0 or NULL
        // is not checked. The statement is fixed.
        ReportDef w = statistic("ShowStockWarning", u"库存警报簿", "", "", u"");
        w.head = QStringLiteral(
            "SELECT b.SPCODE, b.SPNAME, b.SPKG, b.SPDW, b.SPCOLOR, b.SPPINPAI, b.SPSN, a.SPLOW, "
            "a.SPHI, "
            "b.CKNAME, b.SPQTY FROM ZLSPINFO a, STOCKINFO b");
        w.where =
            QStringLiteral(" WHERE a.SPSTATE=TRUE AND a.SPCODE=b.SPCODE AND (((COALESCE(b.SPQTY,0) < "
                           "COALESCE(a.SPLOW,0)) AND (COALESCE(a.SPLOW,0)<>0)) OR ((COALESCE(b.SPQTY,0) > "
                           "COALESCE(a.SPHI,0)) AND (COALESCE(a.SPHI,0)<>0)))");
        w.tail = QStringLiteral(" ORDER BY b.CKNAME, b.SPCODE");
        w.stateChoice = StateChoice::None;
        w.columns =
            withFormat(withFormat(cols(u"CKNAME:仓库名称,SPCODE:商品编码,SPNAME:商品名称,SPKG:规格型号,"
                                       u"SPDW:计量单位,SPCOLOR:颜色,SPPINPAI:品牌,SPSN:条形码,"
                                       u"SPLOW:库存下限,SPHI:库存上限,SPQTY:库存数量"),
                                  QStringLiteral("SPLOW"), ColumnFormat::Count),
                       QStringLiteral("SPHI"), ColumnFormat::Count);
        w.build = fixedBuilder;
        all << w;

        // Every goods filter of the stock reports takes its value from the goods selection.
        const auto goodsPick = [](const char* control, const char16_t* caption, const char* column) {
            return filter(control, caption, column, PickKind::Goods);
        };
        // The filters name T.* columns because inOutSumBuilder applies them to its derived table.
        ReportDef s = statistic("InOutSum", u"进出存汇总", "mmJXCSUM", "mmInOutSum",
                                u"生成商品进出存汇总表出错,请重试：");
        s.stateChoice = StateChoice::None;
        s.goodsCaptions = true;
        s.filters = {goodsPick("btnSpCode", u"商品编码", "T.SPCODE"),
                     goodsPick("btnSpName", u"商品名称", "T.SPNAME"),
                     goodsPick("btnSpKg", u"规格型号", "T.SPKG"),
                     goodsPick("btnColor", u"颜色名称", "T.SPCOLOR"),
                     filter("btnCK", u"仓库选择", "T.CKNAME", PickKind::Warehouse),
                     goodsPick("btnPinPai", u"品牌名称", "T.SPPINPAI"),
                     goodsPick("btnSn", u"条形码", "T.SPSN")};
        s.notes = {QStringLiteral("未审核单据不在汇总范围")};
        QList<ReportColumn> sc =
            cols(u"SPCODE:商品编码,SPNAME:商品名称,SPKG:规格型号,SPDW:单位,SPCOLOR:颜色,"
                 u"SPPINPAI:品牌,SPSN:条形码,CKNAME:仓库名称,"
                 u"CKJHQTY:采购进货总数量*,CKJHMONEY:采购进货总金额*,"
                 u"CKTHQTY:采购退货总数量*,CKTHMONEY:采购退货总金额*,"
                 u"SXCHQTY:销售出货总数量*,SXCHMONEY:销售出货总金额*,"
                 u"SXTHQTY:销售退货总数量*,SXTHMONEY:销售退货总金额*,"
                 u"SPRKQTY:其它入库总数量*,SPRKMONEY:其它入库总金额*,"
                 u"SPCKQTY:其它出库总数量*,SPCKMONEY:其它出库总金额*,"
                 u"LRCHQTY:领用出库总数量*,LRCHMONEY:领用出库总金额*,"
                 u"LRTHQTY:领用退回总数量*,LRTHMONEY:领用退回总金额*,"
                 u"SCRKQTY:生产入库总数量*,SCRKMONEY:生产入库总金额*,KCPDQTY:盘点损溢总数量*,"
                 u"CKDBINQTY:调货入库总数量*,CKDBINMONEY:调货入库总金额*,"
                 u"CKDBOUTQTY:调货出库总数量*,CKDBOUTMONEY:调货出库总金额*,"
                 u"RKQTY:本期入库总数量*,RKMONEY:本期入库总金额*,CKQTY:本期出库总数量*,"
                 u"CKMONEY:本期出库总金额*,THISQTY:本期结余总数量*,NOWQTY:现有库存数量*");
        // Summed columns take their format from the suffix: *MONEY gives Money and the rest,
        // KCPDQTY among them, Count.
        for (ReportColumn& c : sc)
            if (c.summed)
                c.format =
                    c.field.endsWith(QStringLiteral("MONEY")) ? ColumnFormat::Money : ColumnFormat::Count;
        s.columns = sc;
        s.build = inOutSumBuilder;
        all << s;

        // Bare column names, because movementBuilder filters the derived table SPINOUT.
        const QList<ReportFilter> moveFilters = {goodsPick("btnSpCode", u"商品编码", "SPCODE"),
                                                 goodsPick("btnSpName", u"商品名称", "SPNAME"),
                                                 goodsPick("btnSpKg", u"规格型号", "SPKG"),
                                                 goodsPick("btnColor", u"颜色名称", "SPCOLOR"),
                                                 goodsPick("btnPinPai", u"品牌名称", "SPPINPAI"),
                                                 goodsPick("btnSn", u"条形码", "SPSN"),
                                                 filter("btnCK", u"仓库选择", "CKNAME", PickKind::Warehouse),
                                                 filter("btnMan", u"经手人", "BILLMAN", PickKind::Employee)};
        ReportDef d = statistic("InOutDetail", u"库存出入明细报表", "mmJXCDetail", "mmJXCDetail",
                                u"生成商品出入库明细报表错误,请重试：");
        d.printable = true;
        d.goodsCaptions = true;
        d.filters = moveFilters;
        d.columns =
            cols(u"CKNAME:仓库名称,BILLCODE:单据编号,BILLMAN:经手人,STYPE:单据类型,SPQTY:数量变动*,"
                 u"SPCODE:商品编码,SPNAME:商品名称,SPKG:规格型号,SPDW:单位,SPCOLOR:颜色,SPPINPAI:品牌,"
                 u"SPSN:条形码,ISSH:审核状态,DDATE:业务日期");
        d.build = movementBuilder;
        d.sumsByStatement = true;
        all << d;

        ReportDef u = statistic("InOutDetailByUnit", u"往来单位出入库明细", "mmInOutDetailByUnit",
                                "mmInOutDetailByUnit", u"生成往来单位出入库明细报表错误,请重试：");
        u.printable = true;
        u.goodsCaptions = true;
        u.filters = moveFilters;
        u.filters << filter("btnUnit", u"客户名称", "CUSNAME", PickKind::Unit);
        u.columns =
            cols(u"CKNAME:仓库名称,BILLCODE:单据编号,CUSCODE:往来单位编码,CUSNAME:往来单位名称,"
                 u"DBILLCODE:订单号码,MYBILLCODE:自定义单号,DDATE:业务日期,BILLMAN:经手人,STYPE:单据类型,"
                 u"ISSH:审核状态,SHMAN:审核人,SPQTY:数量*,SPCODE:商品编码,SPNAME:商品名称,SPPRICE:单价,"
                 u"JK:折扣,JKPRICE:折后价,SPMONEY:金额*,SPNOTE:备注说明,SPKG:规格型号,SPDW:单位,"
                 u"SPCOLOR:颜色,SPPINPAI:品牌,SPSN:条形码");
        u.build = movementBuilder;
        u.sumsByStatement = true;
        all << u;

        ReportDef g = statistic("InOutDetailByDept", u"部门出入明细表", "mmInOutDetailByDept",
                                "mmInOutDetailByDept", u"生成商品出入库明细报表错误,请重试：");
        g.printable = true;
        g.goodsCaptions = true;
        g.filters = moveFilters;
        // The department value is turned into a number by classNumber before it is bound.
        g.filters << filter("btnDept", u"部门名称", "DEPTID", PickKind::Dept, 0, FilterKind::ClassId);
        g.columns =
            cols(u"CLASSNAME:部门名称,CKNAME:仓库名称,BILLCODE:单据编码,DDATE:业务日期,BILLMAN:经手人,"
                 u"STYPE:单据类型,ISSH:审核状态,SHMAN:审核人,MYBILLCODE:自定义单号,SPQTY:数量*,"
                 u"SPCODE:商品编码,SPNAME:商品名称,SPKG:规格型号,SPPRICE:单价,SPMONEY:金额*,"
                 u"SPNOTE:备注说明,SPDW:单位,SPCOLOR:颜色,SPPINPAI:品牌,SPSN:条形码");
        g.build = movementBuilder;
        g.sumsByStatement = true;
        all << g;
    }
    return all;
}

// Helpers for the presets: the first day and the last day of the date's month.
QDate monthStart(const QDate& d) {
    return QDate(d.year(), d.month(), 1);
}
QDate monthEnd(const QDate& d) {
    return QDate(d.year(), d.month(), d.daysInMonth());
}

} // namespace

// Built on first use; the static keeps the list for the program's life, so the references and
// pointers handed out stay valid.
const QList<ReportDef>& AllReports() {
    static const QList<ReportDef> all = build();
    return all;
}

// Trims and drops a leading "Tfrm" in any case, so "TfrmXSCount" finds XSCount; the kind is
// compared ignoring case. Returns null when nothing matches.
const ReportDef* FindReport(const QString& kind) {
    QString k = kind.trimmed();
    if (k.startsWith(QStringLiteral("Tfrm"), Qt::CaseInsensitive))
        k = k.mid(4);
    for (const ReportDef& d : AllReports())
        if (d.kind.compare(k, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

// Unknown filter keys fail first. A grouping is checked only when both the report and the
// parameters name one, and an empty grouping is accepted, in which case the count builder uses the
// first one.
ReportStatement BuildReport(const ReportDef& def, const ReportParams& params) {
    checkKeys(def, params);
    if (!def.groups.isEmpty() && !params.group.isEmpty() && !def.groups.contains(params.group.trimmed()))
        groupingOf(def, params.group); // throws with the list
    return def.build(def, params);
}

// The listing becomes the derived table T and must provide SPQTY, SPHI and SPLOW. A NULL quantity
// counts as 0, limits of 0 are not checked, and the outer COALESCE makes an empty listing give
// three zeros.
StockLimitCounts CountStockLimits(Tdm& dm, const BoundSql& listing) {
    const QHash<QString, db::Value> n = FetchTotals(
        dm, {QStringLiteral(
                 "SELECT COALESCE(SUM(CASE WHEN COALESCE(T.SPQTY, 0) < 0 THEN 1 ELSE 0 END), 0) AS NEGATIVE, "
                 "COALESCE(SUM(CASE WHEN COALESCE(T.SPHI, 0) <> 0 AND COALESCE(T.SPQTY, 0) > T.SPHI THEN 1 "
                 "ELSE 0 "
                 "END), 0) AS ABOVEHIGH, "
                 "COALESCE(SUM(CASE WHEN COALESCE(T.SPLOW, 0) <> 0 AND COALESCE(T.SPQTY, 0) < T.SPLOW THEN 1 "
                 "ELSE "
                 "0 "
                 "END), 0) AS BELOWLOW FROM (") +
                 listing.sql + QStringLiteral(") T"),
             listing.params});
    // Read as text and converted; a missing or unparsable total gives 0.
    const auto count = [&](const QString& name) { return int(db::toText(n.value(name)).toLongLong()); };
    return {count(QStringLiteral("NEGATIVE")), count(QStringLiteral("ABOVEHIGH")),
            count(QStringLiteral("BELOWLOW"))};
}

// Year reports open on the whole current year, and all others on the current month.
QPair<QDate, QDate> OpeningPeriod(const ReportDef& def, const QDate& today) {
    if (def.yearPeriod)
        return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    return {monthStart(today), monthEnd(today)};
}

QStringList MonthPresetItems() {
    return {QStringLiteral("本月"),   QStringLiteral("上月"),  QStringLiteral("下月"),
            QStringLiteral("近2月"),  QStringLiteral("近6月"), QStringLiteral("今年"),
            QStringLiteral("上半年"), QStringLiteral("下半年")};
}

// This year, last year, then the last 2 to 10 years: eleven entries.
QStringList YearPresetItems() {
    QStringList out = {QStringLiteral("今年"), QStringLiteral("去年")};
    for (int n = 2; n <= 10; ++n)
        out << QStringLiteral("近") + QString::number(n) + QStringLiteral("年");
    return out;
}

// Previous and next month step from the month of shownEnd, so repeated choices walk through the
// months; the other items count from today. For the last 6 months, if today is in month M the
// range runs from the start of M-5 to the end of M. An unknown item gives the current month.
QPair<QDate, QDate> MonthPreset(const QString& item, const QDate& today, const QDate& shownEnd) {
    const int y = today.year();
    if (item == QStringLiteral("上月")) {
        const QDate m = monthStart(shownEnd).addMonths(-1);
        return {m, monthEnd(m)};
    }
    if (item == QStringLiteral("下月")) {
        const QDate m = monthStart(shownEnd).addMonths(1);
        return {m, monthEnd(m)};
    }
    if (item == QStringLiteral("近2月"))
        return {monthStart(today).addMonths(-1), monthEnd(today)};
    if (item == QStringLiteral("近6月"))
        return {monthStart(today).addMonths(-5), monthEnd(today)};
    if (item == QStringLiteral("今年"))
        return {QDate(y, 1, 1), QDate(y, 12, 31)};
    if (item == QStringLiteral("上半年"))
        return {QDate(y, 1, 1), QDate(y, 6, 30)};
    if (item == QStringLiteral("下半年"))
        return {QDate(y, 7, 1), QDate(y, 12, 31)};
    return {monthStart(today), monthEnd(today)};
}

QPair<QDate, QDate> YearPreset(const QString& item, const QDate& today) {
    const int y = today.year();
    if (item == QStringLiteral("去年"))
        return {QDate(y - 1, 1, 1), QDate(y - 1, 12, 31)};
    for (int n = 2; n <= 10; ++n)
        if (item == QStringLiteral("近") + QString::number(n) + QStringLiteral("年"))
            return {QDate(y - n + 1, 1, 1), QDate(y, 12, 31)};
    // This year and any unknown item give the current calendar year.
    return {QDate(y, 1, 1), QDate(y, 12, 31)};
}

} // namespace vx::reports
