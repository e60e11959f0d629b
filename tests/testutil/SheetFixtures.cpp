/*
 * Writes workbook files for import tests in two ways. WriteTestXlsx builds a real .xlsx from
 * TestSheet rows through libxlsxwriter. WriteHandXlsx instead takes the minimal package XML from
 * HandXlsxParts and zips it with WriteZip through libzip. The hand-made path lets a test set the
 * raw sheet XML, styles and workbook properties exactly. Each writer returns false when the output
 * cannot be opened or finished.
 */
#include "testutil/SheetFixtures.h"

#include <QDate>
#include <QFile>

#include <list>
#include <xlsxwriter.h>
#include <zip.h>

namespace vx::test {

bool WriteTestXlsx(const QString& path, const QList<TestSheet>& sheets, bool constantMemory) {
    // The options struct is zero-initialised, so constant_memory is the only setting that differs
    // from the library defaults.
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? 1 : 0;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!wb)
        return false;
    // One date format is created before any sheet and shared by every QDate cell, so dates show as
    // yyyy-mm-dd instead of a bare serial number.
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    for (const TestSheet& s : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, s.name.toUtf8().constData());
        // Rows and columns are zero-based, so rows[0][0] lands in cell A1 and rows[1][2] in cell
        // C2.
        for (int r = 0; r < s.rows.size(); ++r) {
            for (int c = 0; c < s.rows[r].size(); ++c) {
                const QVariant& v = s.rows[r][c];
                switch (v.typeId()) {
                case QMetaType::QString:
                    worksheet_write_string(ws, r, c, v.toString().toUtf8().constData(), nullptr);
                    break;
                case QMetaType::Double:
                case QMetaType::Int:
                    worksheet_write_number(ws, r, c, v.toDouble(), nullptr);
                    break;
                case QMetaType::Bool:
                    worksheet_write_boolean(ws, r, c, v.toBool(), nullptr);
                    break;
                case QMetaType::QDate: {
                    const QDate d = v.toDate();
                    // The time part is zero, so the cell holds only the date.
                    lxw_datetime x{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(ws, r, c, &x, dateFormat);
                    break;
                }
                default:
                    break;
                }
            }
        }
    }
    // The workbook file is assembled at workbook_close, so its result is the only success report
    // for the whole file.
    return workbook_close(wb) == LXW_NO_ERROR;
}

bool WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries) {
    int err = 0;
    // ZIP_TRUNCATE empties any existing file at path instead of adding entries to it.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    // libzip reads the buffers at close: they live until then.
    std::list<QByteArray> buffers;
    for (const auto& e : entries) {
        // A std::list keeps every earlier QByteArray in place as new ones are pushed, so the data
        // pointers already handed to libzip stay valid.
        buffers.push_back(e.second);
        zip_source_t* src =
            zip_source_buffer(z, buffers.back().constData(), zip_uint64_t(buffers.back().size()), 0);
        // ZIP_FL_OVERWRITE makes a repeated entry name replace the earlier entry. Any failure
        // discards the whole archive without writing it.
        if (!src || zip_file_add(z, e.first.toUtf8().constData(), src, ZIP_FL_OVERWRITE) < 0) {
            zip_discard(z);
            return false;
        }
    }
    // zip_close reads the buffers and writes the archive. buffers is destroyed only after this
    // expression has been evaluated.
    return zip_close(z) == 0;
}

QList<QPair<QString, QByteArray>> HandXlsxParts(const QByteArray& sheetData, const QByteArray& workbookExtra,
                                                const QByteArray& styles) {
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray relNs = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
    const QByteArray relType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // The package relationships point to xl/workbook.xml. In the workbook relationships, rId1 is
    // sheet1 and rId2 is styles, and sheet "S" refers to rId1. Empty arguments give an empty
    // sheetData and an empty styleSheet. For example, sheetData "<row r=\"1\"><c
    // r=\"A1\"><v>1</v></c></row>" becomes the whole content of sheetData.
    QList<QPair<QString, QByteArray>> parts = {
        {QStringLiteral("_rels/.rels"), "<Relationships " + relNs + "><Relationship Id=\"rId1\" Type=\"" +
                                            relType +
                                            "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<Relationships " + relNs + "><Relationship Id=\"rId1\" Type=\"" + relType +
             "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + relType +
             "styles\" Target=\"styles.xml\"/></Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         "<workbook " + ns +
             " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
             "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>" +
             workbookExtra + "</workbook>"},
        {QStringLiteral("xl/styles.xml"), "<styleSheet " + ns + ">" + styles + "</styleSheet>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         "<worksheet " + ns + "><sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
    return parts;
}

bool WriteHandXlsx(const QString& path, const QByteArray& sheetData, const QByteArray& workbookExtra,
                   const QByteArray& styles) {
    return WriteZip(path, HandXlsxParts(sheetData, workbookExtra, styles));
}

} // namespace vx::test
