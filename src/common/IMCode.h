#pragma once

// Mnemonic codes (拼音简码): the pinyin initials of a name, worked out from its GBK bytes.

#include <QByteArray>
#include <QString>

namespace vx {

// Flags of MakeIMCode.
inline constexpr int IMFullPinyin = 1;  // whole syllables (up to six letters) instead of initials
inline constexpr int IMMarkUnknown = 2; // a character without a reading gives "?"
inline constexpr int IMKeepAll = 4;     // keep every single-byte and full-width ASCII character
// What every caller in the program passes.
inline constexpr int IMDefaultFlags = IMMarkUnknown;
inline constexpr int IMMaxLength = 255;

// The text in code page 936; characters it cannot hold become '?'.
QByteArray ToGbk(const QString& text);

// The code of GBK bytes. A negative flags value gives an empty code.
QString MakeIMCodeFromGbk(const QByteArray& gbk, int flags, int maxLength);

// The code of a name, as the input dialogs, list windows and imports compute it.
QString MakeIMCode(const QString& text, int flags = IMDefaultFlags, int maxLength = IMMaxLength);

} // namespace vx
