#pragma once

#include "common/Currency.h"

#include <QString>

namespace vx::printing {

// An amount in capital numerals as printed on bills: 1005.2 -> 壹仟零佰零拾伍元贰角零分.
// Every digit keeps its unit (zeros are not collapsed) and no 整 is added. Rounded to
// two decimals, halves away from zero. Covers twelve integer digits; a larger amount
// gives an empty text.
QString MoneyToChinese(Currency amount);

} // namespace vx::printing
