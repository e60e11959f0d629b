/*
 * Turns an item picked in the year or month list into a date span: a whole year, a half year or
 * one month. Both functions work from calendar dates alone and keep no state.
 */
#include "common/ListPeriod.h"

namespace vx {

namespace {
DatePeriod wholeYear(int year) {
    return {QDate(year, 1, 1), QDate(year, 12, 31)};
}
} // namespace

DatePeriod YearListPeriod(YearItem item, const QDate& currentBegin, const QDate& today) {
    // PreviousYear and NextYear step from this reference. A valid begin in year Y gives Y+1 for
    // NextYear. An invalid begin falls back to today's year.
    const int reference = currentBegin.isValid() ? currentBegin.year() : today.year();
    switch (item) {
    case YearItem::PreviousYear:
        return wholeYear(reference - 1);
    case YearItem::NextYear:
        return wholeYear(reference + 1);
    case YearItem::YearBeforeLast:
        return wholeYear(today.year() - 2);
    case YearItem::LastYear:
        return wholeYear(today.year() - 1);
    case YearItem::ThisYear:
        break;
    }
    return wholeYear(today.year());
}

DatePeriod MonthListPeriod(int item, int year) {
    if (item >= 0 && item < 12) {
        const QDate first(year, item + 1, 1);
        // daysInMonth supplies the last day, so item 1 ends on the 28th or 29th depending on the
        // year.
        return {first, QDate(year, item + 1, first.daysInMonth())};
    }
    switch (item) {
    case FirstHalfItem:
        return {QDate(year, 1, 1), QDate(year, 6, 30)};
    case SecondHalfItem:
        return {QDate(year, 7, 1), QDate(year, 12, 31)};
    default:
        return wholeYear(year);
    }
}

} // namespace vx
