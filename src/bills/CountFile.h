#pragma once

// The text file a counting device writes for stock-taking: one barcode and one counted
// quantity per line, separated by a comma or a tab, read into the import window's grid.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vx::bills {

// The import grid holds this many rows; lines beyond the free ones are dropped.
inline constexpr int CountGridRows = 1000;

// ComboBox1: none chosen, "逗号", "TAB制表符".
enum class CountSeparator { None, Comma, Tab };

// One row of the import grid: the barcode and the quantity as the grid shows it (CountSet).
struct CountRow {
    QString barcode;
    QString qty;
    bool operator==(const CountRow&) const = default;
};

struct CountFileResult {
    QList<CountRow> rows; // the rows placed, in file order (at most the free rows)
    int dropped = 0;      // lines that found no free row
    QString error;        // set when a line ended the reading; the rows before it stay
    bool ok() const { return error.isEmpty(); }
};

// The file's text: UTF-8 with or without a byte-order mark; bytes that are no valid UTF-8
// are read as GBK (GB18030), which is what such devices write on Chinese systems.
QString DecodeCountFile(const QByteArray& bytes);

// Splits one line into fields: the separator ends a field, and so does every blank or other
// character up to the space character (leading ones are skipped); a field may be enclosed
// in double quotes, a doubled quote inside standing for one. A separator at the very end
// adds an empty field. A NUL ends the line.
QStringList SplitCountLine(const QString& line, QChar separator);

// Reads the text line by line (CR, LF or CRLF; a final line break adds no line): field 1 is
// the barcode, field 2 a number written in countFormat. An empty line, a line without a
// second field or a second field that is no number ends the reading with an error text.
// Throws UserError(Information) "请选择条码与数量之间的分隔符" when no separator is chosen.
CountFileResult ReadCountText(const QString& text, CountSeparator separator, const QString& countFormat,
                              int freeRows = CountGridRows);
// The same from a file; a file that cannot be read throws UserError(Error).
CountFileResult ReadCountFile(const QString& path, CountSeparator separator, const QString& countFormat,
                              int freeRows = CountGridRows);

// "生成盘点": every row with a barcode needs a quantity that is a number, else
// UserError(Information) "第" + row number + "行的数量不是合法的数字"; with no barcode at all
// UserError(Information) "请导入盘点机的TXT文件数据。".
void CheckCountGrid(const QList<CountRow>& grid);

} // namespace vx::bills
