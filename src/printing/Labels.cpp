/*
 * Supplies data for the barcode label templates. GoodsLabel reads one goods row from ZLSPINFO by
 * its trimmed code into a LabelItem. LabelRows expands a list of items into the dataset named 从表,
 * with one row per printed label and each item's qty copied into SpPrintQty.
 */
#include "printing/Labels.h"

#include "common/Text.h"
#include "common/UserError.h"
#include "data/ListFilter.h"
#include "data/UnitDm.h"

namespace vx::printing {

LabelItem GoodsLabel(Tdm& dm, const QString& spCode) {
    const auto t =
        FetchBound(dm, BoundSql{QStringLiteral("SELECT SPCODE, SPNAME, SPKG, SPPINPAI, SPCOLOR, SPDW, SPSN, "
                                               "SPOUTPRICE, SPNOTE FROM ZLSPINFO WHERE SPCODE=:sCode"),
                                {{QStringLiteral("sCode"), spCode.trimmed()}}});
    // With no row the code is unknown, and the warning shows the code as it was passed, untrimmed.
    if (t.rows.isEmpty())
        throw UserError(MessageKind::Warning, QStringLiteral("没有这个商品：") + spCode);
    // Only the first row is used, and the column indexes follow the SELECT order.
    const auto& r = t.rows[0];
    LabelItem l;
    l.spCode = db::toText(r[0]);
    l.spName = db::toText(r[1]);
    l.spKg = db::toText(r[2]);
    l.spPinPai = db::toText(r[3]);
    l.spColor = db::toText(r[4]);
    l.spDw = db::toText(r[5]);
    l.spSn = db::toText(r[6]);
    l.spOutPrice = db::toCurrency(r[7]);
    l.spNote = db::toText(r[8]);
    return l;
}

DataSet LabelRows(const QList<LabelItem>& items) {
    DataSet ds;
    ds.name = QStringLiteral("从表");
    ds.columns = {QStringLiteral("SpCode"),    QStringLiteral("SpName"),     QStringLiteral("SpKg"),
                  QStringLiteral("SpPinPai"),  QStringLiteral("SpColor"),    QStringLiteral("SpDW"),
                  QStringLiteral("SpSn"),      QStringLiteral("SpOutPrice"), QStringLiteral("SpNote"),
                  QStringLiteral("SpPrintQty")};
    // qty 3 gives three identical rows, each with SpPrintQty 3. A qty of 0 or less leaves the
    // inner loop at once and adds nothing.
    for (const LabelItem& l : items)
        for (int i = 0; i < l.qty; ++i)
            ds.rows.append({Value(l.spCode), Value(l.spName), Value(l.spKg), Value(l.spPinPai),
                            Value(l.spColor), Value(l.spDw), Value(l.spSn), Value(l.spOutPrice),
                            Value(l.spNote), Value::fromInt(l.qty)});
    return ds;
}

} // namespace vx::printing
