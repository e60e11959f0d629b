#pragma once

#include "common/Currency.h"

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>

namespace vx {

// Process-wide formats, fixed at start-up whatever the system's regional settings say.
inline QString DateFormat() {
    return QStringLiteral("yyyy-MM-dd");
}
inline QString TimeFormat() {
    return QStringLiteral("hh:mm:ss");
}
inline QString DateTimeFormat() {
    return QStringLiteral("yyyy-MM-dd hh:mm:ss");
}
inline constexpr QChar DateSeparator = u'-';
inline constexpr QChar TimeSeparator = u':';
inline constexpr QChar ThousandSeparator = u',';
inline QString CurrencySymbol() {
    return QStringLiteral("￥");
}

// The one quoting routine for SQL built by concatenation: 'O''Brien'.
QString QuotedStr(const QString& text);

// The trimmed text as a date "yyyy-MM-dd" (month and day may also have one digit);
// an invalid QDate when it is none.
QDate ParseDateText(const QString& text);
bool IsDateText(const QString& text);

// Last day of the date's month.
QDate MonthEnd(const QDate& date);
// First day of the date's month.
QDate MonthStart(const QDate& date);

// The statement before its first "WHERE" (any case), upper-cased; unchanged without one.
QString SqlHeadBeforeWhere(const QString& statement);

// "12)五金" split at ")": TextBefore gives "12", TextAfter "五金". Empty when the
// separator does not occur. TextAfter skips one character only, whatever the separator's length.
QString TextBefore(const QString& text, const QString& separator);
QString TextAfter(const QString& text, const QString& separator);

QString FormatDate(const QDate& date);
// Record stamp "yyyy-MM-dd hh:mm:ss"; a time of exactly midnight gives the date alone.
QString FormatStamp(const QDateTime& stamp);
QString StampNow();

// Amount with ',' between thousands and the given decimals (0..4), halves away from zero.
QString FormatThousands(Currency value, int decimals);

// Chinese for the texts Qt itself writes (its dialogs, network and certificate errors), in the
// program and vxcli alike. Once per process; after the application object exists.
void InstallQtChineseTexts();

} // namespace vx
