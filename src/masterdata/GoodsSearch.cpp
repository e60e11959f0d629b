/*
 * Builds the SQL for the goods list window and the goods picker from their filters, binds every
 * key as a parameter, and runs the statements through FetchBound. GoodsListWhere adds the
 * hide-disabled condition to the shared ListWhere clause. GoodsListQuery wraps that clause in the
 * full SELECT in code order, so statements over the listed goods can reuse the same WHERE text and
 * parameters. The picker query always keeps to goods in use and adds the category condition before
 * any key condition. Two small helpers map a bill type to a preset price column and read one stock
 * quantity in a read-only transaction.
 */
#include "masterdata/GoodsSearch.h"
#include "common/Text.h"

#include "data/UnitDm.h"

namespace vx::masterdata {

// A function-local static, built once on the first call and shared afterwards. Each pair is a
// column name and its caption, and the order given here is the order returned.
const QList<SearchField>& GoodsSearchFields() {
    static const QList<SearchField> fields = {
        {QStringLiteral("SpCode"), QStringLiteral("商品编码")},
        {QStringLiteral("SpName"), QStringLiteral("商品名称")},
        {QStringLiteral("SpKg"), QStringLiteral("规格型号")},
        {QStringLiteral("SpDW"), QStringLiteral("计量单位")},
        {QStringLiteral("SpPinPai"), QStringLiteral("品牌名称")},
        {QStringLiteral("SpColor"), QStringLiteral("颜色")},
        {QStringLiteral("SpSn"), QStringLiteral("条形码")},
        {QStringLiteral("SpNote"), QStringLiteral("备注说明")},
        {QStringLiteral("IMCode"), QStringLiteral("拼音简码")},
    };
    return fields;
}

BoundSql GoodsListWhere(const GoodsListFilter& f) {
    BoundSql s = ListWhere(f, GoodsSearchFields());
    // Appended with a leading AND, so it relies on the text from ListWhere already carrying its
    // WHERE clause. The condition can only narrow the filtered rows.
    if (f.hideDisabled)
        s.sql += QStringLiteral(" AND SpState=true");
    return s;
}

BoundSql GoodsListQuery(const GoodsListFilter& f) {
    BoundSql s = GoodsListWhere(f);
    // The WHERE text sits between the table and the ordering. The bound parameters from
    // GoodsListWhere carry over unchanged.
    s.sql = QStringLiteral("SELECT * FROM ZLSPINFO") + s.sql + QStringLiteral(" ORDER BY SPCODE ASC");
    return s;
}

db::ResultTable GoodsListRows(Tdm& dm, const GoodsListFilter& f) {
    return FetchBound(dm, GoodsListQuery(f));
}

QString GoodsPickPlaceholder() {
    return QStringLiteral("输入编码、名称、规格、条码、拼音码等关键字按回车键搜索");
}

BoundSql GoodsPickQuery(const PickFilter& f) {
    BoundSql s;
    // The in-use condition is fixed. The category condition follows it directly, before any key
    // condition is added.
    s.sql = QStringLiteral("SELECT * FROM ZLSPINFO WHERE SpState=TRUE") + ClassIdCondition(f.classIds);
    const QString key = f.key.trimmed();
    // A key equal to the placeholder counts as no key, so leaving the placeholder in the box lists
    // every in-use item of the category.
    if (!key.isEmpty() && key != GoodsPickPlaceholder()) {
        // The mnemonic code is matched in capitals, whatever was typed.
        s.sql += QStringLiteral(" AND (") +
                 AnyContains({QStringLiteral("SpCode"), QStringLiteral("SpName"), QStringLiteral("Spkg"),
                              QStringLiteral("SpSn"), QStringLiteral("SPNOTE"), QStringLiteral("SpPinPai"),
                              QStringLiteral("SpColor")},
                             QStringLiteral("k")) +
                 QStringLiteral(" OR ") +
                 ContainsCondition(QStringLiteral("UPPER(IMCode)"), QStringLiteral("ku")) + u')';
        // Two parameters are needed. k serves the plain columns. ku is the same pattern in
        // capitals and serves UPPER(IMCode), so a lower-case key still matches upper-case mnemonic
        // codes.
        s.params.append({QStringLiteral("k"), ContainsPattern(key)});
        s.params.append({QStringLiteral("ku"), ContainsPattern(key).toUpper()});
    }
    s.sql += QStringLiteral(" ORDER BY SPCODE");
    return s;
}

db::ResultTable GoodsPickRows(Tdm& dm, const PickFilter& f) {
    return FetchBound(dm, GoodsPickQuery(f));
}

QString GoodsPickPriceColumn(const QString& billType) {
    static const QStringList inTypes = {QStringLiteral("JH"), QStringLiteral("RK"), QStringLiteral("PD"),
                                        QStringLiteral("DB"), QStringLiteral("SC"), QStringLiteral("LT"),
                                        QStringLiteral("TH"), QStringLiteral("LR")};
    static const QStringList outTypes = {QStringLiteral("XS"), QStringLiteral("CK"), QStringLiteral("XT")};
    // Trimmed and upper-cased first, so " jh" matches JH. An unknown or empty type falls through
    // to the empty result, meaning no preset price.
    const QString t = billType.trimmed().toUpper();
    if (inTypes.contains(t))
        return QStringLiteral("SPINPRICE");
    if (outTypes.contains(t))
        return QStringLiteral("SPOUTPRICE");
    return {};
}

QString GoodsStockQtyText(Tdm& dm, const QString& ckName, const QString& spCode) {
    // The single lookup runs in a read-only transaction, which is committed only after the cursor
    // is closed.
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(),
                QStringLiteral("Select SpQty FROM STOCKINFO WHERE CKNAME=:sname and SPCODE=:sCode"));
    q.bind(QStringLiteral("sname"), ckName).bind(QStringLiteral("sCode"), spCode);
    q.execute(tr);
    // Stays "0" when the warehouse has no stock row for the code. A found quantity is formatted
    // with the quantity format CountSet.
    QString text = QStringLiteral("0");
    if (q.next())
        text = q.money(QStringLiteral("SPQTY")).format(dm.Set.CountSet);
    q.close();
    tr.commit();
    return text;
}

} // namespace vx::masterdata
