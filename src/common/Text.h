#pragma once

#include <QString>

namespace vx {

// A literal of the program's own texts as a QString: S(u"商品资料").
inline QString S(const char16_t* s) {
    return QString::fromUtf16(s);
}

} // namespace vx
