#pragma once

// The .xlsx reader: a zip package (libzip) of XML parts (pugixml).

#include "spreadsheet/SheetReader.h"

#include <memory>

namespace vx {

// Throws SheetError when the package is no workbook, is damaged, or claims more than it may.
std::unique_ptr<WorkbookReader> OpenXlsx(const QString& path);

// The most bytes one part of a package may unpack to: a worksheet of a few hundred thousand
// filled cells stays below it; a small zip that claims or inflates to more is refused.
inline constexpr qint64 kXlsxMaxPartBytes = 64ll * 1024 * 1024;

} // namespace vx
