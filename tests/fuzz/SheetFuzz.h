#pragma once
// Reads every sheet and every cell a workbook reader gives; a damaged workbook may only be
// refused with SheetError.
#include "FuzzInput.h"
#include "spreadsheet/SheetReader.h"

#include <memory>

namespace vx::fuzz {

template <typename Open> void ReadWorkbook(const QString& path, Open open) {
    try {
        const std::unique_ptr<WorkbookReader> reader = open(path);
        const QStringList names = reader->sheetNames();
        for (int i = 0; i < names.size(); ++i) {
            const Sheet sheet = reader->sheet(i);
            for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
                const SheetRow row = sheet.rows[r];
                if (row.size() != sheet.columns.size())
                    Fail("a row is not as wide as the title row");
                for (qsizetype c = 0; c < row.size(); ++c)
                    (void)row[c].displayText();
            }
        }
    } catch (const SheetError&) {
    }
}

} // namespace vx::fuzz
