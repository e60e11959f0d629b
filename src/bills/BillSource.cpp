/*
 * Maps bill types to the tables their source bills live in and turns chosen source lines into
 * target grid rows. The two query builders pick the header or line table through the type's family
 * and reject families that cannot be a source. ReadSourceLines runs the line query, converts each
 * row, and keeps only the chosen SH numbers in caller order. LinesFromSource then copies the goods
 * columns and picks the price columns by target and source type.
 */
#include "bills/BillSource.h"

#include "data/UnitDm.h"

#include <stdexcept>

namespace vx::bills {

namespace {

// Only Business, OtherInOut and Requisition families pass, so DB (Transfer) and PD (StockTaking)
// throw here before any SQL is built.
QString sourceTable(BillCode type, bool lines) {
    const BillTypeInfo& t = BillType(type);
    if (t.family != BillFamily::Business && t.family != BillFamily::OtherInOut &&
        t.family != BillFamily::Requisition)
        throw std::invalid_argument("no source bills of this type");
    return lines ? t.lineTable : t.headerTable;
}

// An absent figure becomes a default-constructed Currency, so the target line never carries an
// empty optional.
Currency value(const std::optional<Currency>& v) {
    return v.value_or(Currency());
}

} // namespace

BoundSql SourceBillsQuery(BillCode type, const QDate& from, const QDate& to) {
    BoundSql s;
    s.sql = QStringLiteral("SELECT * FROM ") + sourceTable(type, false) +
            QStringLiteral(" WHERE BILLTYPE=:t AND dDate BETWEEN :d1 AND :d2 ORDER BY BILLCODE");
    // Every accepted family has a BILLTYPE column, so binding typeCode separates types that share
    // a table, such as XS and JH in BUSBILL.
    s.params = {{QStringLiteral("t"), BillType(type).typeCode},
                {QStringLiteral("d1"), from},
                {QStringLiteral("d2"), to}};
    return s;
}

BoundSql SourceLinesQuery(BillCode type, const QString& billCode) {
    BoundSql s;
    s.sql = QStringLiteral("SELECT * FROM ") + sourceTable(type, true) +
            QStringLiteral(" WHERE BillCode=:sBillCode ORDER BY SH");
    // The number is trimmed before binding, so surrounding blanks from a grid cell still match the
    // stored BILLCODE.
    s.params = {{QStringLiteral("sBillCode"), billCode.trimmed()}};
    return s;
}

bool CanFillFrom(BillCode target, BillCode source) {
    return (target == BillCode::TH && source == BillCode::JH) ||
           (target == BillCode::XS && (source == BillCode::JH || source == BillCode::RK)) ||
           (target == BillCode::XT && source == BillCode::XS) ||
           (target == BillCode::LT && source == BillCode::LR) ||
           (target == BillCode::CK && source == BillCode::RK);
}

QList<BillLine> LinesFromSource(BillCode target, BillCode source, const QList<BillLine>& lines) {
    if (!CanFillFrom(target, source))
        throw std::invalid_argument("this bill is not filled from that type");
    QList<BillLine> out;
    for (const BillLine& s : lines) {
        // SH is never copied, so each new row starts unnumbered.
        BillLine g;
        g.spCode = s.spCode.trimmed();
        g.spName = s.spName;
        g.spKg = s.spKg;
        g.spDw = s.spDw;
        g.spSn = s.spSn;
        g.spPinPai = s.spPinPai;
        g.spColor = s.spColor;
        g.spNote = s.spNote;
        g.spQty = value(s.spQty);
        g.spMoney = value(s.spMoney);
        if (target != BillCode::XS) {
            // For TH, XT, LT and CK the discounted price wins whenever the source holds one;
            // otherwise the unit price is used, and no discount or cost columns are copied.
            g.spPrice = value(s.jkPrice ? s.jkPrice : s.spPrice);
        } else if (source == BillCode::JH) {
            g.spPrice = value(s.spPrice);
            g.jk = value(s.jk);
            g.jkPrice = value(s.jkPrice);
            g.spInPrice = value(s.spInPrice);
        } else {
            // Other stock-in has no discount: its unit price is the discounted price and the cost.
            g.spPrice = value(s.spPrice);
            g.jk = Currency::fromInt(1);
            g.jkPrice = g.spPrice;
            g.spInPrice = g.spPrice;
        }
        out.append(g);
    }
    return out;
}

QList<BillLine> ReadSourceLines(Tdm& dm, BillCode source, const QString& billCode, const QList<qint64>& shs) {
    const db::ResultTable t = FetchBound(dm, SourceLinesQuery(source, billCode));
    QList<BillLine> all;
    // Each result row is turned into a column-name map so LineFromRow can read fields by name
    // rather than position.
    for (const auto& row : t.rows) {
        Row r;
        for (int i = 0; i < t.columns.size(); ++i)
            r.insert(t.columns[i], row[i]);
        all.append(LineFromRow(r));
    }
    QList<BillLine> out;
    for (qint64 sh : shs)
        for (const BillLine& l : all)
            if (l.sh && *l.sh == sh)
                out.append(l);
    return out;
}

} // namespace vx::bills
