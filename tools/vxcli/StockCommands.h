#pragma once

// vxcli stock recompute | set-cost: the stock view's corrections, with its rights and refusals.

#include "data/UnitDm.h"

#include <QByteArray>
#include <QStringList>

namespace vx::cli {

struct StockCorrection {
    QString ck, sp;
    QString price; // --price
    bool fromGoods = false;
    bool fromLastPurchase = false;
};

bool IsStockCorrection(const QStringList& words);

// Runs the correction and returns what to print; a refusal or a wrong option throws UserError.
// The rights are checked by the caller.
QByteArray RunStockCorrection(Tdm& dm, const QStringList& words, const StockCorrection& c);

} // namespace vx::cli
