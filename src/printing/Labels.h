#pragma once

// Barcode labels: one row per goods item with how many labels it needs, expanded into one row
// per label for the label templates (kind btBarCodeBySn).

#include "printing/engine/Value.h"

namespace vx {
class Tdm;
}

namespace vx::printing {

struct LabelItem {
    QString spCode, spName, spKg, spPinPai, spColor, spDw, spSn, spNote;
    Currency spOutPrice;
    int qty = 1;
};

// The label columns of a goods item; throws UserError when there is no such goods.
LabelItem GoodsLabel(Tdm& dm, const QString& spCode);

// SpCode, SpName, SpKg, SpPinPai, SpColor, SpDW, SpSn, SpOutPrice, SpNote, SpPrintQty: each
// item `qty` times in order; a quantity of 0 or less gives no label.
DataSet LabelRows(const QList<LabelItem>& items);

} // namespace vx::printing
