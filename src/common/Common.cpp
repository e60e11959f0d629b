/*
 * Shared helpers: quoting for SQL built as text, lenient date parsing, month bounds, splitting
 * text at a separator, date and stamp formatting, thousands grouping of Currency, and loading Qt's
 * own Chinese texts.
 */
#include "common/Common.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vx {

QString QuotedStr(const QString& text) {
    QString quoted = text;
    // Each quote is doubled before the whole is wrapped, so O'Brien becomes 'O''Brien'.
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// The pattern yyyy-M-d takes one- or two-digit month and day; an impossible date such as 2024-13-1
// gives an invalid QDate.
QDate ParseDateText(const QString& text) {
    // Users type 2024-1-5 as readily as 2024-01-05; both are the same date.
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-M-d"));
}

bool IsDateText(const QString& text) {
    return ParseDateText(text).isValid();
}

QDate MonthEnd(const QDate& date) {
    if (!date.isValid())
        return {};
    // December rolls over to January of the next year. The day before the next month's first is
    // the month's last day, so February 2024 gives the 29th.
    const QDate next =
        date.month() == 12 ? QDate(date.year() + 1, 1, 1) : QDate(date.year(), date.month() + 1, 1);
    return next.addDays(-1);
}

QDate MonthStart(const QDate& date) {
    if (!date.isValid())
        return {};
    return QDate(date.year(), date.month(), 1);
}

QString SqlHeadBeforeWhere(const QString& statement) {
    // The first occurrence counts wherever it is, even inside a longer word.
    const qsizetype pos = statement.indexOf(QStringLiteral("WHERE"), 0, Qt::CaseInsensitive);
    if (pos < 0)
        return statement;
    return statement.left(pos).toUpper();
}

QString TextBefore(const QString& text, const QString& separator) {
    const qsizetype pos = separator.isEmpty() ? -1 : text.indexOf(separator);
    return pos < 0 ? QString() : text.left(pos);
}

QString TextAfter(const QString& text, const QString& separator) {
    const qsizetype pos = separator.isEmpty() ? -1 : text.indexOf(separator);
    return pos < 0 ? QString() : text.mid(pos + 1);
}

QString FormatDate(const QDate& date) {
    return date.toString(DateFormat());
}

QString FormatStamp(const QDateTime& stamp) {
    // Only a time of exactly 00:00:00.000 drops the time part.
    if (stamp.time() == QTime(0, 0))
        return FormatDate(stamp.date());
    return stamp.toString(DateTimeFormat());
}

QString StampNow() {
    return FormatStamp(QDateTime::currentDateTime());
}

QString FormatThousands(Currency value, int decimals) {
    QString text = value.format(decimals);
    const qsizetype start = text.startsWith(u'-') ? 1 : 0;
    qsizetype end = text.indexOf(u'.');
    if (end < 0)
        end = text.size();
    // Separators go in from right to left so earlier positions stay valid. For example,
    // "-1234567.50" has start 1 and end 8; inserting at 5 and then at 2 gives "-1,234,567.50".
    for (qsizetype pos = end - 3; pos > start; pos -= 3)
        text.insert(pos, ThousandSeparator);
    return text;
}

void InstallQtChineseTexts() {
    // The static pointer makes every later call return at once, even when loading failed. The
    // translator belongs to the application object.
    static QTranslator* qtTexts = nullptr;
    if (qtTexts || !QCoreApplication::instance())
        return;
    qtTexts = new QTranslator(QCoreApplication::instance());
    if (qtTexts->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
}

} // namespace vx
