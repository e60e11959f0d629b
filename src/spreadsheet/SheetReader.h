#pragma once

// Reads the sheets of an Excel workbook for the imports: .xls (XlsReader) and .xlsx
// (XlsxReader) behind one Workbook. Each sheet is a table whose column names are the texts
// of its first row. The files come from customers and suppliers: every size and position
// they claim is checked before it is believed, and a sheet holds only the cells present.

#include "common/Error.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

namespace vx {

// A workbook that cannot be read; text() says why, for the user, naming the file.
class SheetError : public Error {
public:
    using Error::Error;
};

// The size of a worksheet (.xlsx; .xls sheets are smaller).
inline constexpr int kSheetMaxColumns = 16384;
inline constexpr int kSheetMaxRows = 1048576;

enum class CellType {
    Null,
    Text,
    Number,
    Boolean,
    DateTime,
    Formula, // a formula whose value the file does not give us
    Error,   // an error value such as #DIV/0!
};

struct SheetCell {
    CellType type = CellType::Null;
    // Text; the error code for Error; for a Number whose format pads it with zeros
    // (000000) or keeps it as text (@), the text the sheet shows ("000123").
    QString text;
    double number = 0;  // Number, Boolean (0 or 1), and the day number of a DateTime from .xlsx
    QDateTime dateTime; // DateTime

    bool isBlank() const; // Null, or text of blanks only
    // As the sheet shows it: numbers with up to 15 significant digits unless their format
    // gave a text, dates yyyy-MM-dd (with the time when there is one), TRUE/FALSE; empty for
    // Null, Formula and Error.
    QString displayText() const;
};

// One row of a sheet: as many cells as the sheet has columns, of which only those present
// are stored; the others read as Null.
class SheetRow {
public:
    qsizetype size() const { return m_width; }
    const SheetCell& at(qsizetype column) const;
    const SheetCell& operator[](qsizetype column) const { return at(column); }
    // Every cell of the row, for callers that want a plain vector.
    operator QVector<SheetCell>() const;

private:
    friend class SheetRows;
    const int* m_cols = nullptr;
    const SheetCell* m_cells = nullptr;
    qsizetype m_count = 0;
    qsizetype m_width = 0;
};

// The rows below the title row. Memory follows the cells present, not the rectangle they
// span; a row is a view into the sheet and lives as long as it.
class SheetRows {
public:
    qsizetype size() const { return m_size; }
    qsizetype count() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    SheetRow at(qsizetype row) const;
    SheetRow operator[](qsizetype row) const { return at(row); }
    SheetRow first() const { return at(0); }
    SheetRow last() const { return at(m_size - 1); }
    // Cells stored, over all rows.
    qsizetype cellCount() const { return m_cells.size(); }

private:
    friend class SheetBuilder;
    qsizetype m_size = 0;
    qsizetype m_width = 0;
    std::vector<int> m_rowIndex;       // rows holding cells, ascending
    std::vector<qsizetype> m_rowBegin; // first cell of each of them, and the end
    std::vector<int> m_cols;           // column of each cell, ascending within a row
    std::vector<SheetCell> m_cells;
};

struct Sheet {
    QString name;
    // The worksheet's row number (1-based, as the spreadsheet shows it) of the title row;
    // rows[i] is row titleRow + 1 + i.
    int titleRow = 1;
    // Texts of the first non-empty row; an empty title is named F1, F2 ... by its position.
    QStringList columns;
    // The rows below the title row down to the last row with a value; every row has as
    // many cells as there are columns.
    SheetRows rows;

    int columnIndex(const QString& column) const; // -1 when absent
};

// Collects the cells a reader finds, in any order, and makes the table of them.
class SheetBuilder {
public:
    // row and col 0-based, within the sheet limits (the reader checks them).
    void add(int row, int col, SheetCell cell);
    Sheet build(const QString& name);

private:
    struct Placed {
        int row;
        int col;
        SheetCell cell;
    };
    std::vector<Placed> m_cells;
};

// What a reader of one file format offers the Workbook.
class WorkbookReader {
public:
    virtual ~WorkbookReader() = default;
    virtual QStringList sheetNames() const = 0;
    // Throws SheetError on a damaged sheet.
    virtual Sheet sheet(int index) = 0;
};

class Workbook {
public:
    enum class Format { Xls, Xlsx };

    // Throws SheetError when the file is missing, is no workbook, or is damaged.
    static Workbook open(const QString& path);

    ~Workbook();
    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;

    QString path() const { return m_path; }
    Format format() const { return m_format; }
    QStringList sheetNames() const;
    // Throws SheetError on a damaged sheet or an unknown name / index.
    Sheet sheet(int index) const;
    Sheet sheet(const QString& name) const;

private:
    Workbook(const QString& path, Format format, std::unique_ptr<WorkbookReader> reader);
    QString m_path;
    Format m_format;
    std::unique_ptr<WorkbookReader> m_reader;
};

// An Excel day number (1900 system unless date1904) as date and time, to the second; invalid
// outside 0 .. kExcelSerialEnd (the day after 9999-12-31 in the 1900 system).
inline constexpr double kExcelSerialEnd = 2958466;
QDateTime ExcelSerialToDateTime(double serial, bool date1904 = false);

// The messages the readers share; each names the file.
QString SheetDamagedText(const QString& path, const QString& detail);
QString SheetNoWorkbookText(const QString& path);
QString SheetOutOfRangeText(const QString& path, const QString& where);

// The text a number shows under a format that only pads it with zeros ("000000": 123 ->
// "000123") or keeps it as typed ("@"); empty for any other format, which the number's own
// text then stands for.
QString NumberAsFormatted(double number, const QString& formatCode);

} // namespace vx
