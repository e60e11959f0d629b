#pragma once

#include "common/Currency.h"

#include <QString>

namespace vx::printing {

// An amount in capital numerals as a cheque writes it: 1005.2 -> 壹仟零伍元贰角, 10 -> 壹拾元整,
// 1050.05 -> 壹仟零伍拾元零伍分. A run of zeros reads as one 零, a whole yuan ends in 整. Rounded
// to two decimals, halves away from zero. Covers twelve integer digits; a larger amount gives
// an empty text.
QString MoneyToChinese(Currency amount);

} // namespace vx::printing
