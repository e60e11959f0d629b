// vxcli's JSON reader: bad input may only be refused with UserError. A bill read is written
// and read again unchanged.
#include "CliJson.h"
#include "FuzzInput.h"
#include "common/UserError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray json = vx::fuzz::Bytes(data, size);
    try {
        (void)vx::cli::QuoteNumbers(json);
    } catch (const vx::UserError&) {
    }
    try {
        (void)vx::cli::RowsFromJson(json);
    } catch (const vx::UserError&) {
    }
    QByteArray written;
    try {
        written = vx::cli::BillToJson(vx::cli::BillFromJson(json));
    } catch (const vx::UserError&) {
        return 0;
    }
    QByteArray again;
    try {
        again = vx::cli::BillToJson(vx::cli::BillFromJson(written));
    } catch (const vx::UserError&) {
        vx::fuzz::Fail("a bill written by vxcli is refused by vxcli");
    }
    if (again != written)
        vx::fuzz::Fail("a bill changes when written and read again");
    return 0;
}
