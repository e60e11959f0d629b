/*
 * Turns an .xls or .xlsx file into tables of cells for the imports. Workbook::open chooses a
 * format reader from the file's first bytes and hands sheet requests to it after checking the
 * index or name. Readers feed cells to SheetBuilder in any order. build then sorts them, takes the
 * first used row as titles and packs the rest into SheetRows as parallel vectors: stored row
 * numbers, each row's first-cell offset, column numbers and cells. SheetRows::at and SheetRow::at
 * find cells by binary search and return a shared Null cell for gaps. Alongside are the display
 * text of a cell, zero-padded number formats, Excel day-number conversion and the shared error
 * messages.
 */
#include "spreadsheet/SheetReader.h"

#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsxReader.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vx {

// ---------------------------------------------------------------- cells

bool SheetCell::isBlank() const {
    // Whitespace-only text counts as blank here, although holdsValue still keeps such a cell in
    // the sheet.
    return type == CellType::Null || (type == CellType::Text && text.trimmed().isEmpty());
}

QString SheetCell::displayText() const {
    switch (type) {
    case CellType::Text:
        return text;
    case CellType::Number:
        // A Number with text from its reader shows that text; otherwise it shows 15 significant
        // digits.
        return text.isEmpty() ? QString::number(number, 'g', 15) : text;
    case CellType::Boolean:
        return number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellType::DateTime:
        if (dateTime.time() == QTime(0, 0))
            return dateTime.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    default:
        return {};
    }
}

// "000000" with 123 gives "000123", "#00" with 7 gives "07", and -0.4 under "00" gives "00" with
// no minus because it rounds to 0. 12345 under "000" stays "12345", since rightJustified does not
// cut. "0.00", "#" or more than 15 zeros give an empty result.
QString NumberAsFormatted(double number, const QString& formatCode) {
    if (!std::isfinite(number))
        return {};
    if (formatCode == QStringLiteral("@"))
        return QString::number(number, 'g', 15);
    // Digits only: any leading '#' and then zeros, which fix the least number of digits.
    qsizetype i = 0;
    while (i < formatCode.size() && formatCode.at(i) == u'#')
        ++i;
    const qsizetype zeros = formatCode.size() - i;
    if (zeros <= 0 || zeros > 15 || formatCode.mid(i) != QString(zeros, u'0'))
        return {};
    const double whole = std::round(std::fabs(number)); // halves away from zero, as shown
    // This matches the 15-zero limit above and keeps the value inside qint64.
    if (whole >= 1e15)
        return {};
    const QString digits = QString::number(qint64(whole)).rightJustified(zeros, u'0');
    return number < 0 && whole != 0 ? u'-' + digits : digits;
}

// ---------------------------------------------------------------- rows

namespace {
// A single static Null cell, returned by reference for every absent position.
const SheetCell& nullCell() {
    static const SheetCell none;
    return none;
}
} // namespace

// Binary search over the row's ascending columns. An absent column, including one at or past the
// width, reads as the shared Null cell.
const SheetCell& SheetRow::at(qsizetype column) const {
    const int* end = m_cols + m_count;
    const int* it = std::lower_bound(m_cols, end, column);
    return it != end && *it == column ? m_cells[it - m_cols] : nullCell();
}

// Positions with no stored cell stay default-constructed, so they read as Null.
SheetRow::operator QVector<SheetCell>() const {
    QVector<SheetCell> cells(m_width);
    for (qsizetype i = 0; i < m_count; ++i)
        cells[m_cols[i]] = m_cells[i];
    return cells;
}

// Binary search in m_rowIndex finds the row's slice. m_rowBegin holds one entry more than
// m_rowIndex, so k + 1 is always valid. A row without cells, or an index outside the sheet, gives
// an empty view that still reports the sheet width.
SheetRow SheetRows::at(qsizetype row) const {
    SheetRow r;
    r.m_width = m_width;
    const auto it = std::lower_bound(m_rowIndex.begin(), m_rowIndex.end(), row);
    if (it != m_rowIndex.end() && *it == row) {
        const size_t k = size_t(it - m_rowIndex.begin());
        r.m_cols = m_cols.data() + m_rowBegin[k];
        r.m_cells = m_cells.data() + m_rowBegin[k];
        r.m_count = m_rowBegin[k + 1] - m_rowBegin[k];
    }
    return r;
}

int Sheet::columnIndex(const QString& column) const {
    return int(columns.indexOf(column));
}

// ---------------------------------------------------------------- building a sheet

namespace {
// Unlike isBlank, text of spaces counts here, so such a cell widens the sheet and can become the
// title row.
bool holdsValue(const SheetCell& c) {
    return c.type != CellType::Null && !(c.type == CellType::Text && c.text.isEmpty());
}
} // namespace

// Empty cells are dropped at once and never count toward the sheet's extent.
void SheetBuilder::add(int row, int col, SheetCell cell) {
    if (holdsValue(cell))
        m_cells.push_back({row, col, std::move(cell)});
}

// The first used row gives the titles; the rows below it down to the last used one are
// the data, as wide as the used columns.
Sheet SheetBuilder::build(const QString& name) {
    Sheet sheet;
    sheet.name = name;
    // A cell given twice keeps its last value.
    std::stable_sort(m_cells.begin(), m_cells.end(), [](const Placed& a, const Placed& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    // Equal positions are now adjacent in stable-sort order, so the later one replaces the
    // earlier.
    std::vector<Placed> cells;
    cells.reserve(m_cells.size());
    for (Placed& p : m_cells) {
        if (!cells.empty() && cells.back().row == p.row && cells.back().col == p.col)
            cells.back() = std::move(p);
        else
            cells.push_back(std::move(p));
    }
    // The builder is emptied and its memory released once the cells have moved into the sheet.
    m_cells.clear();
    m_cells.shrink_to_fit();
    if (cells.empty())
        return sheet;

    // With cells on 0-based rows 2, 3 and 5, titleRow is 3 and m_size is 5 - 2 = 3. Rows 0 and 2
    // are stored, and row 1 reads as all Null.
    const int minRow = cells.front().row;
    const int maxRow = cells.back().row;
    int minCol = INT_MAX, maxCol = -1;
    for (const Placed& p : cells) {
        minCol = std::min(minCol, p.col);
        maxCol = std::max(maxCol, p.col);
    }
    sheet.titleRow = minRow + 1;
    // Columns are shifted so the leftmost used column becomes 0.
    const int width = maxCol - minCol + 1;
    SheetRows& rows = sheet.rows;
    rows.m_size = maxRow - minRow;
    rows.m_width = width;

    QList<QString> titles(width);
    size_t i = 0;
    for (; i < cells.size() && cells[i].row == minRow; ++i)
        titles[cells[i].col - minCol] = cells[i].cell.displayText().trimmed();
    rows.m_cols.reserve(cells.size() - i);
    rows.m_cells.reserve(cells.size() - i);
    for (; i < cells.size(); ++i) {
        // Data rows count from 0 at the row just below the title row.
        const int r = cells[i].row - minRow - 1;
        if (rows.m_rowIndex.empty() || rows.m_rowIndex.back() != r) {
            rows.m_rowIndex.push_back(r);
            rows.m_rowBegin.push_back(qsizetype(rows.m_cells.size()));
        }
        rows.m_cols.push_back(cells[i].col - minCol);
        rows.m_cells.push_back(std::move(cells[i].cell));
    }
    // The closing offset marks the end of the last stored row's cells.
    rows.m_rowBegin.push_back(qsizetype(rows.m_cells.size()));

    QSet<QString> seen;
    // An empty title becomes F plus its 1-based position, and a repeated title gets its position
    // appended. Two columns titled Qty become Qty and Qty2, and an empty third becomes F3.
    for (int c = 0; c < width; ++c) {
        QString title = titles[c];
        if (title.isEmpty())
            title = QStringLiteral("F%1").arg(c + 1);
        if (seen.contains(title))
            title += QString::number(c + 1);
        seen.insert(title);
        sheet.columns.append(title);
    }
    return sheet;
}

// ---------------------------------------------------------------- dates and messages

QDateTime ExcelSerialToDateTime(double serial, bool date1904) {
    // Excel's last day is 9999-12-31; a larger number, a negative one or none at all is no
    // date, and would not even fit the day count below.
    if (!(serial >= 0 && serial < kExcelSerialEnd))
        return {};
    // In the 1900 system, serial 1 gives 1900-01-01 and 61 gives 1900-03-01. A fraction of 0.5
    // adds 43200 seconds, giving 12:00:00. The result is in UTC.
    QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // The 1900 system counts a 29 February 1900 that never was.
    if (!date1904 && serial < 61)
        base = base.addDays(1);
    const double day = std::floor(serial);
    // The fraction of a day is rounded to the nearest second.
    const qint64 seconds = qint64(std::llround((serial - day) * 86400.0));
    return QDateTime(base.addDays(qint64(day)), QTime(0, 0), Qt::UTC).addSecs(seconds);
}

QString SheetDamagedText(const QString& path, const QString& detail) {
    return QStringLiteral("EXCEL文件“%1”已损坏，无法读取（%2）。").arg(QFileInfo(path).fileName(), detail);
}

QString SheetNoWorkbookText(const QString& path) {
    return QStringLiteral("文件“%1”不是EXCEL工作簿（.xls或.xlsx文件）。").arg(QFileInfo(path).fileName());
}

QString SheetOutOfRangeText(const QString& path, const QString& where) {
    return QStringLiteral("EXCEL文件“%1”中的单元格位置“%2”超出了工作表的范围（最多%3列、%4行），无法读取。")
        .arg(QFileInfo(path).fileName(), where)
        .arg(kSheetMaxColumns)
        .arg(kSheetMaxRows);
}

// ---------------------------------------------------------------- the workbook

Workbook::Workbook(const QString& path, Format format, std::unique_ptr<WorkbookReader> reader)
    : m_path(path), m_format(format), m_reader(std::move(reader)) {}
Workbook::~Workbook() = default;
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

// Only the first eight bytes choose the reader; the file's extension is not consulted. SheetError
// is thrown for a missing or unopenable file, for unknown leading bytes, and for a workbook
// without sheets.
Workbook Workbook::open(const QString& path) {
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        throw SheetError(QStringLiteral("找不到或打不开该文件：") + path);
    const QByteArray head = f.read(8);
    f.close();
    Format format;
    std::unique_ptr<WorkbookReader> reader;
    if (head.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))) {
        format = Format::Xls;
        reader = OpenXls(path);
    } else if (head.startsWith(QByteArrayLiteral("PK\x03\x04"))) {
        format = Format::Xlsx;
        reader = OpenXlsx(path);
    } else {
        throw SheetError(SheetNoWorkbookText(path));
    }
    if (reader->sheetNames().isEmpty())
        throw SheetError(QStringLiteral("EXCEL文件“%1”中没有工作表。").arg(QFileInfo(path).fileName()));
    return Workbook(path, format, std::move(reader));
}

QStringList Workbook::sheetNames() const {
    return m_reader->sheetNames();
}

// The index is checked against the reader's names, so a reader only receives an index that exists.
Sheet Workbook::sheet(int index) const {
    if (index < 0 || index >= m_reader->sheetNames().size())
        throw SheetError(QStringLiteral("工作簿中没有第%1个工作表。").arg(index + 1));
    return m_reader->sheet(index);
}

// Names must match exactly, including case; the index overload then does the reading.
Sheet Workbook::sheet(const QString& name) const {
    const qsizetype i = m_reader->sheetNames().indexOf(name);
    if (i < 0)
        throw SheetError(QStringLiteral("工作簿中没有名为“%1”的工作表。").arg(name));
    return sheet(int(i));
}

} // namespace vx
