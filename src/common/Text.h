#pragma once

#include <QString>

namespace vx {

// A literal of the program's own texts as a QString: QStringLiteral("商品资料").
inline QString S(const char16_t* s) {
    return QString::fromUtf16(s);
}

} // namespace vx
