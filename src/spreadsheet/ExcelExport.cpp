/*
 * Writes what an ExportSource holds either to an .xlsx workbook through libxlsxwriter or to a
 * UTF-8 CSV file. ToExcel is the entry point for a window. It checks for rows, asks for a name and
 * lets ExportFileName settle the suffix, refuses an existing file, then calls ExportGridToExcel.
 * ExportGridToExcel sends .csv names and oversized lists to ExportGridAsCsv and WriteCsv, and
 * everything else to WriteXlsx. WriteXlsx validates the limits, probes the target, sets column
 * widths and formats, and writes the title row and then each data row. It tries numberOf and
 * dateOf for typed cells and falls back to the textOf text.
 */
#include "spreadsheet/ExcelExport.h"

#include "common/Common.h"
#include "common/IMCode.h"
#include "common/SystemErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <cmath>
#include <optional>

namespace vx {
namespace {

// Shown by the ProgressScope that ExportGridToExcel holds for the whole export.
QString exportingText() {
    return QStringLiteral("正在导出数据，请稍等。请不要执行任何操作...");
}

// Reads a cell as a number for a Number column; nullopt makes the caller write its text instead.
// NaN and infinities are refused. A string is trimmed and stripped of ThousandSeparator before
// Currency::parse, so with a comma separator " 1,234.50 " becomes 1234.5.
std::optional<double> numberOf(const db::Value& v) {
    if (const auto* c = std::get_if<Currency>(&v))
        return c->toDouble();
    if (const auto* i = std::get_if<qint64>(&v))
        return double(*i);
    if (const auto* d = std::get_if<double>(&v))
        return std::isfinite(*d) ? std::optional<double>(*d) : std::nullopt;
    if (const auto* s = std::get_if<QString>(&v)) {
        QString t = s->trimmed();
        t.remove(ThousandSeparator);
        if (const auto c = Currency::parse(t))
            return c->toDouble();
    }
    return std::nullopt;
}

// Reads a cell as a date for a Date column. A QDate becomes midnight of that day, and invalid
// values give nullopt. A string is tried first as a plain date by ParseDateText, then as a stamp
// in DateTimeFormat().
std::optional<QDateTime> dateOf(const db::Value& v) {
    if (const auto* d = std::get_if<QDate>(&v))
        return d->isValid() ? std::optional<QDateTime>(QDateTime(*d, QTime(0, 0))) : std::nullopt;
    if (const auto* dt = std::get_if<QDateTime>(&v))
        return dt->isValid() ? std::optional<QDateTime>(*dt) : std::nullopt;
    if (const auto* s = std::get_if<QString>(&v)) {
        const QString t = s->trimmed();
        const QDate d = ParseDateText(t);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
        const QDateTime stamp = QDateTime::fromString(t, DateTimeFormat());
        if (stamp.isValid())
            return stamp;
    }
    return std::nullopt;
}

// The cell as the grid shows it.
QString textOf(const ExportColumn& col, const db::Value& v) {
    // In a Number column a Currency uses the column's format only when IsDisplayFormat accepts it;
    // string values keep their own spelling. Doubles get 15 significant digits, so 0.1 prints as
    // 0.1.
    if (col.kind == ExportKind::Number && !std::holds_alternative<QString>(v)) {
        if (const auto* c = std::get_if<Currency>(&v))
            return IsDisplayFormat(col.format) ? c->format(col.format) : c->toString();
        if (const auto* d = std::get_if<double>(&v))
            return QString::number(*d, 'g', 15);
    }
    if (const auto* d = std::get_if<double>(&v))
        return QString::number(*d, 'g', 15);
    if (const auto* dt = std::get_if<QDateTime>(&v))
        return FormatStamp(*dt);
    // Everything else, nulls included, goes through db::toText.
    return db::toText(v);
}

// Builds the Excel number code from the decimal count: 2 gives "0.00" and 0 gives "0". A negative
// count yields an empty code, and the column is then written without a number format.
QByteArray numberFormat(const QString& fmt) {
    const int decimals = DisplayDecimals(fmt);
    if (decimals < 0)
        return {};
    return decimals == 0 ? QByteArray("0") : "0." + QByteArray(decimals, '0');
}

// Only whole seconds are carried over; milliseconds are dropped.
lxw_datetime toLxw(const QDateTime& dt) {
    lxw_datetime x;
    x.year = dt.date().year();
    x.month = dt.date().month();
    x.day = dt.date().day();
    x.hour = dt.time().hour();
    x.min = dt.time().minute();
    x.sec = dt.time().second();
    return x;
}

// Columns as wide as their longest text, a CJK character counting twice.
double displayWidth(const QString& text) {
    double w = 0;
    for (QChar c : text)
        w += c.unicode() >= 0x2E80 ? 2.0 : 1.0;
    return w;
}

// Owns the workbook handle. close() clears the pointer so the destructor does not close it a
// second time, and the destructor closes a workbook left open by an early return. The name and
// temp path stay members so the pointers handed to the library outlive the constructor.
class XlsxFile {
public:
    explicit XlsxFile(const QString& fileName) {
        m_name = QFile::encodeName(fileName);
        m_tmp = QFile::encodeName(QDir::tempPath());
        lxw_workbook_options options{};
        options.constant_memory = 1; // rows go straight to disk: long lists stay cheap
        options.tmpdir = m_tmp.data();
        m_wb = workbook_new_opt(m_name.constData(), &options);
    }
    ~XlsxFile() {
        if (m_wb)
            workbook_close(m_wb);
    }
    lxw_workbook* wb() const { return m_wb; }
    lxw_error close() {
        const lxw_error e = workbook_close(m_wb);
        m_wb = nullptr;
        return e;
    }

private:
    QByteArray m_name;
    QByteArray m_tmp;
    lxw_workbook* m_wb = nullptr;
};

// Quotes only a field holding a comma, quote or line break, and doubles any inner quotes: a"b
// becomes "a""b".
QString csvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

// Characters a sheet name may not hold become '_'. Leading apostrophes are stripped before the cut
// to LXW_SHEETNAME_MAX and trailing ones after it, so the cut cannot leave one at the end. An
// empty result becomes Sheet1.
QString ExportSheetName(const QString& caption) {
    QString name = MakeIMCode(caption, IMDefaultFlags, IMMaxLength);
    for (QChar& c : name) {
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = u'_';
    }
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    name = name.left(LXW_SHEETNAME_MAX);
    while (name.endsWith(u'\''))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

// "stock" gives "stock.xlsx", and "list.txt" gives "list.txt.xlsx". "stock.xlsx" with 2,000,000
// rows gives "stock.csv" because its last four characters are replaced. Blank input returns empty,
// which ToExcel treats as cancelled.
QString ExportFileName(const QString& typed, qsizetype rowCount) {
    QString name = typed.trimmed();
    if (name.isEmpty())
        return name;
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix != QStringLiteral("xlsx") && suffix != QStringLiteral("csv"))
        name += QStringLiteral(".xlsx");
    if (rowCount > kXlsxMaxDataRows && QFileInfo(name).suffix().toLower() == QStringLiteral("xlsx"))
        name = name.left(name.size() - 4) + QStringLiteral("csv");
    return name;
}

bool WriteXlsx(const ExportSource& source, const QString& sheetName, const QString& fileName, QString* error,
               const XlsxLayout& layout) {
    // Sets *error only when the caller passed a place for it.
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QList<ExportColumn> cols = source.columns();
    const qsizetype rows = source.rowCount();
    // Both limits are checked before the disk is touched.
    if (rows > kXlsxMaxDataRows)
        return fail(QStringLiteral("行数超过了工作表的上限。"));
    if (cols.size() > LXW_COL_MAX)
        return fail(QStringLiteral("列数超过了工作表的上限。"));

    // The writing library reports a place it cannot write in English on standard error: the
    // place is tried here first, and refused in words the user reads.
    {
        QFile probe(fileName);
        const bool existed = probe.exists();
        if (QFileInfo(fileName).isDir() || !probe.open(QIODevice::ReadWrite))
            return fail(QFileInfo(fileName).isDir() ? QStringLiteral("这是一个文件夹，不是文件")
                                                    : FileErrorText(probe));
        probe.close();
        // Opening ReadWrite created the missing file, so it is removed again and the disk stays as
        // it was.
        if (!existed)
            probe.remove();
    }
    XlsxFile file(fileName);
    if (!file.wb())
        return fail(QStringLiteral("无法创建工作簿。"));
    lxw_worksheet* ws = workbook_add_worksheet(file.wb(), ExportSheetName(sheetName).toUtf8().constData());
    if (!ws)
        return fail(QStringLiteral("无法创建工作表。"));

    // Formats belong to the workbook and are shared by cells. A Number column gets its own format
    // only when numberFormat yields a code; otherwise its numberFormats slot is null and its cells
    // use the default.
    lxw_format* title = workbook_add_format(file.wb());
    format_set_bold(title);
    lxw_format* requiredTitle = workbook_add_format(file.wb());
    format_set_bold(requiredTitle);
    format_set_font_color(requiredTitle, LXW_COLOR_RED);
    lxw_format* textFormat = workbook_add_format(file.wb());
    format_set_num_format(textFormat, "@");
    lxw_format* dateFormat = workbook_add_format(file.wb());
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    lxw_format* stampFormat = workbook_add_format(file.wb());
    format_set_num_format(stampFormat, "yyyy-mm-dd hh:mm:ss");
    QList<lxw_format*> numberFormats;
    QVector<double> widths;
    for (const ExportColumn& c : cols) {
        lxw_format* f = nullptr;
        const QByteArray code = numberFormat(c.format);
        if (c.kind == ExportKind::Number && !code.isEmpty()) {
            f = workbook_add_format(file.wb());
            format_set_num_format(f, code.constData());
        }
        numberFormats.append(f);
        widths.append(displayWidth(c.title));
    }
    // AutoFit: one pass over the texts before the rows stream out.
    for (qsizetype r = 0; r < rows; ++r)
        for (int c = 0; c < cols.size(); ++c)
            widths[c] = std::max(widths[c], displayWidth(textOf(cols[c], source.cell(r, c))));
    // Widths and column formats are set before any row is written. The width is the longest text
    // plus 2, capped at 80 and then raised to layout.minWidth: a longest text of 10 gives 12, and
    // a minWidth of 15 gives 15.
    for (int c = 0; c < cols.size(); ++c) {
        lxw_format* f = nullptr;
        // Text columns get the text format only when their format is "@".
        if (layout.formatColumns) {
            if (cols[c].kind == ExportKind::Number)
                f = numberFormats[c];
            else if (cols[c].kind == ExportKind::Date)
                f = dateFormat;
            else if (cols[c].format == QStringLiteral("@"))
                f = textFormat;
        }
        const double width = std::max(std::min(widths[c] + 2, 80.0), layout.minWidth);
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), width, f);
    }
    if (layout.freezeTitle)
        worksheet_freeze_panes(ws, 1, 0);

    // Row 0 holds the titles, bold and red for required columns, so data row r goes to sheet row r
    // + 1.
    for (int c = 0; c < cols.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), cols[c].title.toUtf8().constData(),
                               cols[c].required ? requiredTitle : title);
    for (qsizetype r = 0; r < rows; ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int c = 0; c < cols.size(); ++c) {
            const db::Value v = source.cell(r, c);
            // Null cells are left empty rather than written.
            if (db::isNull(v))
                continue;
            lxw_error e = LXW_NO_ERROR;
            if (cols[c].kind == ExportKind::Number) {
                // A value that reads as neither a number nor a date falls through and is written
                // as unformatted text.
                if (const auto n = numberOf(v)) {
                    e = worksheet_write_number(ws, row, lxw_col_t(c), *n, numberFormats[c]);
                    if (e != LXW_NO_ERROR)
                        return fail(QString::fromUtf8(lxw_strerror(e)));
                    continue;
                }
            } else if (cols[c].kind == ExportKind::Date) {
                if (const auto d = dateOf(v)) {
                    lxw_datetime x = toLxw(*d);
                    // Midnight gets the date-only format, and any other time gets the stamp
                    // format.
                    e = worksheet_write_datetime(ws, row, lxw_col_t(c), &x,
                                                 d->time() == QTime(0, 0) ? dateFormat : stampFormat);
                    if (e != LXW_NO_ERROR)
                        return fail(QString::fromUtf8(lxw_strerror(e)));
                    continue;
                }
            }
            const QString text = textOf(cols[c], v);
            if (text.isEmpty())
                continue;
            e = worksheet_write_string(ws, row, lxw_col_t(c), text.toUtf8().constData(), nullptr);
            if (e != LXW_NO_ERROR)
                return fail(QString::fromUtf8(lxw_strerror(e)));
        }
    }
    // The workbook is assembled into the file at close, so an error there fails the whole export.
    const lxw_error e = file.close();
    if (e != LXW_NO_ERROR)
        return fail(QString::fromUtf8(lxw_strerror(e)));
    return true;
}

// QSaveFile replaces fileName only on commit, so a failed export leaves an earlier file untouched.
// commit also returns false when a write went wrong.
bool WriteCsv(const ExportSource& source, const QString& fileName, QString* error) {
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QList<ExportColumn> cols = source.columns();
    const qsizetype rows = source.rowCount();
    QString line;
    // Each line is built in full, ended with CR LF, and written as UTF-8.
    auto flush = [&] {
        line += QStringLiteral("\r\n");
        f.write(line.toUtf8());
        line.clear();
    };
    // The byte-order mark comes before the title line.
    f.write("\xEF\xBB\xBF");
    for (int c = 0; c < cols.size(); ++c) {
        if (c)
            line += u',';
        line += csvField(cols[c].title);
    }
    flush();
    for (qsizetype r = 0; r < rows; ++r) {
        for (int c = 0; c < cols.size(); ++c) {
            if (c)
                line += u',';
            // Cells go out as textOf shows them, so numbers and dates are text in the file.
            line += csvField(textOf(cols[c], source.cell(r, c)));
        }
        flush();
    }
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

// Appends ".csv" unless the name already ends in it, in any case: data.xlsx becomes data.xlsx.csv.
bool ExportGridAsCsv(const ExportSource& source, const QString& fileName, Messages& messages) {
    QString name = fileName;
    if (QFileInfo(name).suffix().toLower() != QStringLiteral("csv"))
        name += QStringLiteral(".csv");
    QString why;
    if (!WriteCsv(source, name, &why)) {
        messages.error(QStringLiteral("错误：") + why, captionError());
        return false;
    }
    messages.information(QStringLiteral("数据导出成功"), captionInfo());
    return true;
}

bool ExportGridToExcel(const ExportSource* source, const QString& sheetName, const QString& fileName,
                       Messages& messages, Progress* progress) {
    // Returns false without a message; ToExcel has already warned about a missing source or empty
    // rows.
    if (!source || source->rowCount() == 0 || fileName.trimmed().isEmpty())
        return false;
    ProgressScope strip(progress, exportingText());
    // The CSV path reports success or its reason itself.
    if (QFileInfo(fileName).suffix().toLower() == QStringLiteral("csv") ||
        source->rowCount() > kXlsxMaxDataRows)
        return ExportGridAsCsv(*source, fileName, messages);
    const bool existed = QFileInfo::exists(fileName);
    // No reason is asked of WriteXlsx here; ToExcel reports a false return with its general
    // message.
    if (WriteXlsx(*source, sheetName, fileName))
        return true;
    if (!existed)
        QFile::remove(fileName); // nothing half written stays behind
    return false;
}

// The steps run in order: the rows check, the name from askFileName through ExportFileName, the
// refusal of an existing file, the export, and the offer to open. A null askFileName behaves like
// a cancelled dialog.
bool ToExcel(const ExportSource* source, const QString& sheetName, Messages& messages,
             const std::function<QString()>& askFileName, const std::function<void(const QString&)>& openFile,
             Progress* progress) {
    if (!source || source->rowCount() == 0) {
        messages.warning(QStringLiteral("没有数据可导出。"), captionWarning());
        return false;
    }
    const QString name = ExportFileName(askFileName ? askFileName() : QString(), source->rowCount());
    if (name.isEmpty())
        return false;
    if (QFileInfo::exists(name)) {
        messages.warning(QStringLiteral("该文件名已经存在了，请输入其它的文件名。"), captionWarning());
        return false;
    }
    if (!ExportGridToExcel(source, sheetName, name, messages, progress)) {
        messages.error(QStringLiteral("导出文件失败，请您重新试一下次。"), captionError());
        return false;
    }
    // Without openFile the question is still asked, but nothing is opened.
    if (messages.question(QStringLiteral("文件已经成功导出，是否现在打开该文件？"), captionQuestion()) &&
        openFile)
        openFile(name);
    return true;
}

} // namespace vx
