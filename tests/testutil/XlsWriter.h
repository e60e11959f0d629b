#pragma once

// A small BIFF8 (.xls) writer for test fixtures: worksheets with text, number, date and
// formula cells in an OLE2 compound file, just enough for FreeXL and for our reader.

#include <QByteArray>
#include <QList>
#include <QString>

namespace vx::test {

class XlsWriter {
public:
    // Starts a new worksheet; the cells that follow go into it.
    XlsWriter& sheet(const QString& name);
    XlsWriter& text(int row, int col, const QString& value);
    XlsWriter& number(int row, int col, double value);
    // A number shown with its own format code ("000000").
    XlsWriter& number(int row, int col, double value, const QString& format);
    // A day number shown with a date format (1900 system).
    XlsWriter& date(int row, int col, double serial);
    // "=value+0" with its cached result.
    XlsWriter& formula(int row, int col, double value);

    // Leaves the workbook stream under 4096 bytes, so that it goes into the mini stream.
    XlsWriter& small() {
        m_small = true;
        return *this;
    }

    // Names the stream otherwise than "Workbook" (an encrypted package is "EncryptedPackage").
    XlsWriter& streamName(const QString& name) {
        m_streamName = name;
        return *this;
    }

    QByteArray build() const;
    bool save(const QString& path) const;

private:
    enum class Kind { Text, Number, Date, Formula };
    struct Cell {
        int row, col;
        Kind kind;
        QString text;
        double number;
        QString format;
    };
    struct Sheet {
        QString name;
        QList<Cell> cells;
    };
    QList<Sheet> m_sheets;
    bool m_small = false;
    QString m_streamName = QStringLiteral("Workbook");
};

} // namespace vx::test
