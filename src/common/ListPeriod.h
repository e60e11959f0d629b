#pragma once

// The periods of the year and month lists of the bill lists.

#include <QDate>

namespace vx {

struct DatePeriod {
    QDate begin;
    QDate end;
    bool operator==(const DatePeriod&) const = default;
};

// Items of the year list, in its order.
enum class YearItem { PreviousYear, NextYear, YearBeforeLast, LastYear, ThisYear };
// Items of the month list: 0..11 the months, then these.
enum MonthListItem { WholeYearItem = 12, FirstHalfItem = 13, SecondHalfItem = 14 };

// The whole year an item of the year list chooses. "上一年" and "下一年" move from the year
// of `currentBegin` (the begin of the period shown); "今年", "去年" and "前年" count from `today`.
DatePeriod YearListPeriod(YearItem item, const QDate& currentBegin, const QDate& today);
// The period an item of the month list chooses inside `year`.
DatePeriod MonthListPeriod(int item, int year);

} // namespace vx
