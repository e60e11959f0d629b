/*
 * Turns a counting device's file into grid rows. DecodeCountFile picks UTF-8 or GB18030 for the
 * raw bytes, splitLines cuts the text at line breaks, SplitCountLine cuts each line into fields,
 * and ReadCountText checks and formats each quantity. Reading stops at the first bad line and
 * keeps the rows placed before it. Lines past the free rows are still checked, but only counted.
 * CheckCountGrid later checks the grid as the user left it.
 */
#include "bills/CountFile.h"

#include "common/Currency.h"
#include "common/UserError.h"

#include <QFile>
#include <QStringDecoder>

namespace vx::bills {

namespace {

// Code units 1 to 32 count as blanks; NUL is left out so that the splitter can treat it as the end
// of the line.
bool isBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

// From the opening quote at i: the text up to the closing quote ("" is one quote), or to the
// end of the line when the quote is never closed. i ends after the closing quote.
QString quotedField(const QString& s, qsizetype& i) {
    QString field;
    ++i;
    while (i < s.size()) {
        const qsizetype q = s.indexOf(u'"', i);
        if (q < 0) {
            field += s.mid(i);
            i = s.size();
            break;
        }
        field += s.mid(i, q - i);
        if (q + 1 < s.size() && s.at(q + 1) == u'"') {
            field += u'"';
            i = q + 2;
            continue;
        }
        i = q + 1;
        break;
    }
    return field;
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        // Two breaks in a row append an empty string, so "a\n\nb" gives three lines, and
        // ReadCountText reports the middle one as an empty line.
        lines.append(text.mid(start, i - start));
        // CRLF is one break: skipping the LF keeps it from making an extra empty line.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

} // namespace

QString DecodeCountFile(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // The error flag covers the whole buffer, so one invalid byte anywhere reads the whole file as
    // GB18030.
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GB18030");
    // Where GB18030 is not available, the UTF-8 result is returned with its invalid bytes
    // replaced.
    if (!gbk.isValid())
        return text;
    return gbk(bytes);
}

QStringList SplitCountLine(const QString& line, QChar separator) {
    QStringList fields;
    // A NUL is neither a blank nor part of a field, so the line ends there: past it the
    // splitting would never move on.
    const qsizetype nul = line.indexOf(QChar(u'\0'));
    const qsizetype n = nul < 0 ? line.size() : nul;
    qsizetype i = 0;
    // With a comma, "a,,5" gives "a", "" and "5", since the empty run between the commas is read
    // as a field; "a b,5" gives "a", "b" and "5", since a blank also ends a field.
    while (i < n && isBlank(line.at(i)))
        ++i;
    while (i < n) {
        if (line.at(i) == u'"') {
            fields.append(quotedField(line, i));
        } else {
            const qsizetype start = i;
            while (i < n && line.at(i).unicode() > u' ' && line.at(i) != separator)
                ++i;
            fields.append(line.mid(start, i - start));
        }
        while (i < n && isBlank(line.at(i)))
            ++i;
        if (i < n && line.at(i) == separator) {
            // Only a separator that is the line's last character adds the empty field: "a," gives
            // "a" and "", but "a, " gives only "a".
            if (i + 1 == n)
                fields.append(QString());
            do {
                ++i;
            } while (i < n && isBlank(line.at(i)));
        }
    }
    return fields;
}

CountFileResult ReadCountText(const QString& text, CountSeparator separator, const QString& countFormat,
                              int freeRows) {
    if (separator == CountSeparator::None)
        throw UserError(MessageKind::Information, QStringLiteral("请选择条码与数量之间的分隔符"));
    const QChar sep = separator == CountSeparator::Comma ? QChar(u',') : QChar(u'\t');
    CountFileResult result;
    const QStringList lines = splitLines(text);
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString lineNo = QString::number(n + 1);
        const QStringList fields = SplitCountLine(lines.at(n), sep);
        // A line of blanks only also yields no fields.
        if (fields.isEmpty()) {
            result.error = QStringLiteral("第%1行是空行，读取已停止。").arg(lineNo);
            return result;
        }
        if (fields.size() < 2) {
            result.error = QStringLiteral("第%1行缺少数量，读取已停止。").arg(lineNo);
            return result;
        }
        const auto qty = Currency::parse(fields.at(1));
        if (!qty) {
            result.error =
                QStringLiteral("第%1行的数量“%2”不是有效的数值，读取已停止。").arg(lineNo, fields.at(1));
            return result;
        }
        // The quantity is checked before this, so a bad number past the free rows still stops the
        // reading; with freeRows 0 or below, every valid line is dropped.
        if (result.rows.size() >= freeRows) {
            ++result.dropped;
            continue;
        }
        result.rows.append(CountRow{fields.at(0), qty->format(countFormat)});
    }
    return result;
}

CountFileResult ReadCountFile(const QString& path, CountSeparator separator, const QString& countFormat,
                              int freeRows) {
    if (separator == CountSeparator::None)
        throw UserError(MessageKind::Information, QStringLiteral("请选择条码与数量之间的分隔符"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(MessageKind::Error, QStringLiteral("无法读取文件：") + path);
    return ReadCountText(DecodeCountFile(file.readAll()), separator, countFormat, freeRows);
}

void CheckCountGrid(const QList<CountRow>& grid) {
    bool any = false;
    for (qsizetype i = 0; i < grid.size(); ++i) {
        const CountRow& r = grid.at(i);
        // Rows without a barcode are skipped whatever their quantity holds; the number in the
        // message is the grid position, counting from 1.
        if (r.barcode.trimmed().isEmpty())
            continue;
        any = true;
        if (!Currency::parse(r.qty))
            throw UserError(MessageKind::Information, QStringLiteral("第") + QString::number(i + 1) +
                                                          QStringLiteral("行的数量不是合法的数字"));
    }
    if (!any)
        throw UserError(MessageKind::Information, QStringLiteral("请导入盘点机的TXT文件数据。"));
}

} // namespace vx::bills
