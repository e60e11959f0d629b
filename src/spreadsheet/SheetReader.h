#pragma once

// Reads the sheets of an Excel workbook for the imports: .xls through FreeXL, .xlsx with
// our own reader. Each sheet is a table whose column names are the texts of its first row.

#include "common/Error.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <stdexcept>

namespace vx {

// A workbook that cannot be read; text() says why, for the user.
class SheetError : public Error {
public:
    using Error::Error;
};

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
    QString text;       // Text; the error code for Error; the formula where known
    double number = 0;  // Number, Boolean (0 or 1), and the day number of a DateTime from .xlsx
    QDateTime dateTime; // DateTime

    bool isBlank() const; // Null, or text of blanks only
    // As the sheet shows it: numbers with up to 15 significant digits, dates yyyy-MM-dd
    // (with the time when there is one), TRUE/FALSE; empty for Null, Formula and Error.
    QString displayText() const;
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
    QList<QVector<SheetCell>> rows;

    int columnIndex(const QString& column) const; // -1 when absent
};

class Workbook {
public:
    enum class Format { Xls, Xlsx };

    // Throws SheetError when the file is missing, is no workbook, or is damaged.
    static Workbook open(const QString& path);

    ~Workbook();
    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;

    QString path() const;
    Format format() const;
    QStringList sheetNames() const;
    // Throws SheetError on a damaged sheet or an unknown name / index.
    Sheet sheet(int index) const;
    Sheet sheet(const QString& name) const;

private:
    struct Impl;
    explicit Workbook(std::unique_ptr<Impl> d);
    std::unique_ptr<Impl> d;
};

// An Excel day number (1900 system unless date1904) as date and time, to the second.
QDateTime ExcelSerialToDateTime(double serial, bool date1904 = false);

} // namespace vx
