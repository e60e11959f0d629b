// The counting-device reader. The first byte picks the separator and the quantity format, the
// rest is the file. Every quantity placed in the grid must pass the grid's own check.
#include "FuzzInput.h"
#include "bills/CountFile.h"
#include "common/UserError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static const QString formats[] = {QStringLiteral("0."), QStringLiteral("0.00"), QStringLiteral("0.0000"),
                                      QStringLiteral("#,##0.00")};
    const auto separator = data[0] & 1 ? vx::bills::CountSeparator::Tab : vx::bills::CountSeparator::Comma;
    const QString& format = formats[(data[0] >> 1) % std::size(formats)];
    const int freeRows = data[0] & 0x80 ? 3 : vx::bills::CountGridRows;
    const QString text = vx::bills::DecodeCountFile(vx::fuzz::Bytes(data + 1, size - 1));
    const vx::bills::CountFileResult result = vx::bills::ReadCountText(text, separator, format, freeRows);
    if (result.rows.size() > freeRows)
        vx::fuzz::Fail("more rows than the grid has free");
    bool anyBarcode = false;
    for (const vx::bills::CountRow& row : result.rows)
        anyBarcode = anyBarcode || !row.barcode.trimmed().isEmpty();
    try {
        vx::bills::CheckCountGrid(result.rows);
    } catch (const vx::UserError&) {
        if (anyBarcode)
            vx::fuzz::Fail("the grid refuses a quantity the reader placed");
    }
    return 0;
}
