#pragma once

// Export of what a list or report grid shows to a workbook (.xlsx), with a UTF-8 CSV
// writer for what does not fit a worksheet. No widgets here: a grid hands over its visible
// columns and rows as an ExportSource, and the window supplies the save dialog.

#include "common/Messages.h"
#include "common/Progress.h"
#include "data/FbDatabase.h"

#include <QList>
#include <QString>
#include <QVector>

#include <functional>

namespace vx {

enum class ExportKind {
    Text,   // every cell as its text
    Number, // numbers written as numbers, shown with the column's format
    Date,   // dates written as dates (yyyy-mm-dd, with the time where there is one)
};

struct ExportColumn {
    QString title;
    ExportKind kind = ExportKind::Text;
    // Number columns: the display format "0." .. "0.0000"; empty shows as stored. Text
    // columns: "@" keeps what is typed into the column as text (with XlsxLayout::formatColumns).
    QString format;
    bool required = false; // the title in red: a column that has to be filled
};

// How the worksheet is laid out beyond the cells.
struct XlsxLayout {
    // Each column carries its cell format, for what is typed into it later (a template).
    bool formatColumns = false;
    bool freezeTitle = false; // the title row stays in view
    double minWidth = 0;      // columns at least this wide
};

// The visible columns in grid order and every row in data-set order. A cell is the value
// behind the grid cell or the text the grid shows; in a Number or Date column a text that
// reads as a number or a date is written as one.
class ExportSource {
public:
    virtual ~ExportSource() = default;
    virtual QList<ExportColumn> columns() const = 0;
    virtual qsizetype rowCount() const = 0;
    virtual db::Value cell(qsizetype row, int column) const = 0;
};

// Rows held in memory.
class ExportTable : public ExportSource {
public:
    QList<ExportColumn> cols;
    QList<QVector<db::Value>> rows;

    QList<ExportColumn> columns() const override { return cols; }
    qsizetype rowCount() const override { return rows.size(); }
    db::Value cell(qsizetype row, int column) const override { return rows.at(row).value(column); }
};

// Data rows a worksheet takes below its title row.
inline constexpr qsizetype kXlsxMaxDataRows = 1048575;

// The worksheet name for a window caption: its mnemonic code (商品资料管理 -> SPZLGL), with
// the characters a sheet name may not hold replaced by '_' and cut to 31 characters.
QString ExportSheetName(const QString& caption);

// The name the export writes for what the user typed: ".xlsx" appended unless it ends in
// .xlsx or .csv; a .xlsx name becomes .csv when the rows do not fit a worksheet.
QString ExportFileName(const QString& typed, qsizetype rowCount);

// The writers themselves; false with *error set when the file could not be written.
bool WriteXlsx(const ExportSource& source, const QString& sheetName, const QString& fileName,
               QString* error = nullptr, const XlsxLayout& layout = {});
// UTF-8 with a byte-order mark, lines ended by CR LF, fields quoted where needed.
bool WriteCsv(const ExportSource& source, const QString& fileName, QString* error = nullptr);

// Writes the workbook (a .csv name goes to ExportGridAsCsv). False, with nothing written,
// when there is no row or no file name; false when writing fails.
bool ExportGridToExcel(const ExportSource* source, const QString& sheetName, const QString& fileName,
                       Messages& messages, Progress* progress = nullptr);
// The plain fallback: "数据导出成功" or "错误：" + the reason.
bool ExportGridAsCsv(const ExportSource& source, const QString& fileName, Messages& messages);

// The export of a list window: checks, the save dialog (askFileName returns the typed name,
// empty when cancelled), the refusal to overwrite, the export, and the offer to open the
// file (openFile is called with the written name). True when a file was written.
bool ToExcel(const ExportSource* source, const QString& sheetName, Messages& messages,
             const std::function<QString()>& askFileName, const std::function<void(const QString&)>& openFile,
             Progress* progress = nullptr);

} // namespace vx
