// The .xlsx reader. An input that starts as a zip file is read as it is. Any other input holds
// the XML parts of a package, separated by "\n@@\n", which are stored uncompressed under the
// names below: mutations of a packed file rarely get past the zip checksums, so this is how the
// fuzzer reaches the XML handling.
#include "SheetFuzz.h"
#include "spreadsheet/XlsxReader.h"

#include <zip.h>

namespace {

const char* const kParts[] = {"_rels/.rels",        "xl/_rels/workbook.xml.rels", "xl/workbook.xml",
                              "xl/styles.xml",      "xl/worksheets/sheet1.xml",   "xl/sharedStrings.xml",
                              "[Content_Types].xml"};

QString packParts(const QByteArray& input) {
    const QString path = vx::fuzz::ScratchFile(QByteArray(), QStringLiteral(".xlsx"));
    int err = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_TRUNCATE | ZIP_CREATE, &err);
    if (!zip)
        vx::fuzz::Fail("cannot create the scratch package");
    QList<QByteArray> parts;
    for (qsizetype from = 0;;) {
        const qsizetype at = input.indexOf("\n@@\n", from);
        parts.append(input.mid(from, at < 0 ? -1 : at - from));
        if (at < 0)
            break;
        from = at + 4;
    }
    for (qsizetype i = 0; i < parts.size() && i < qsizetype(std::size(kParts)); ++i) {
        // zip_close reads the buffers, so each part is kept alive by `parts` until then.
        zip_source_t* src = zip_source_buffer(zip, parts[i].constData(), zip_uint64_t(parts[i].size()), 0);
        const zip_int64_t index = src ? zip_file_add(zip, kParts[i], src, ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            zip_source_free(src);
            vx::fuzz::Fail("cannot add a part to the scratch package");
        }
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(zip) != 0)
        vx::fuzz::Fail("cannot write the scratch package");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = vx::fuzz::Bytes(data, size);
    const QString path =
        input.startsWith("PK") ? vx::fuzz::ScratchFile(input, QStringLiteral(".xlsx")) : packParts(input);
    vx::fuzz::ReadWorkbook(path, vx::OpenXlsx);
    return 0;
}
