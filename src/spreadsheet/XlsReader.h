#pragma once

// The .xls reader: FreeXL for the cells, and our own walk of the compound file and its BIFF
// records for what FreeXL does not give (formula cells, number formats).

#include "spreadsheet/SheetReader.h"

#include <memory>

namespace vx {

// Throws SheetError when the file is no workbook, is damaged or is protected by a password.
std::unique_ptr<WorkbookReader> OpenXls(const QString& path);

} // namespace vx
