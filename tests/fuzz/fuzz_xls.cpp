// The .xls reader over arbitrary files.
#include "SheetFuzz.h"
#include "spreadsheet/XlsReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vx::fuzz::ReadWorkbook(vx::fuzz::ScratchFile(vx::fuzz::Bytes(data, size), QStringLiteral(".xls")),
                           vx::OpenXls);
    return 0;
}
