/*
 * Checks the date ranges chosen from the year and month lists. YearListPeriod moves relative to
 * the period on show for the previous and next items, and counts from today for the fixed items.
 * MonthListPeriod turns a list index and a year into a month, a half year or the whole year.
 */
#include "common/ListPeriod.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {
QDate d(int y, int m, int day) {
    return QDate(y, m, day);
}
} // namespace

TEST(ListPeriod, YearAndMonthChoices) {
    const QDate today = d(2026, 10, 15);
    // "上一年" twice moves two years back from the period shown; the fixed items count from today.
    const DatePeriod once = YearListPeriod(YearItem::PreviousYear, d(2026, 10, 1), today);
    // Feeding once.begin back in chains the relative move, so 2026 on show gives 2025 and then
    // 2024. NextYear from 2024 comes back to 2025.
    const DatePeriod twice = YearListPeriod(YearItem::PreviousYear, once.begin, today);
    EXPECT_EQ(once, (DatePeriod{d(2025, 1, 1), d(2025, 12, 31)}));
    EXPECT_EQ(twice, (DatePeriod{d(2024, 1, 1), d(2024, 12, 31)}));
    EXPECT_EQ(YearListPeriod(YearItem::NextYear, twice.begin, today),
              (DatePeriod{d(2025, 1, 1), d(2025, 12, 31)}));
    EXPECT_EQ(YearListPeriod(YearItem::ThisYear, twice.begin, today),
              (DatePeriod{d(2026, 1, 1), d(2026, 12, 31)}));
    EXPECT_EQ(YearListPeriod(YearItem::LastYear, twice.begin, today),
              (DatePeriod{d(2025, 1, 1), d(2025, 12, 31)}));
    // YearBeforeLast ignores the shown 2030 start and counts from today, so 2026 - 2 gives 2024.
    EXPECT_EQ(YearListPeriod(YearItem::YearBeforeLast, d(2030, 1, 1), today),
              (DatePeriod{d(2024, 1, 1), d(2024, 12, 31)}));

    // Month items are zero-based, as the table shows: item 9 is October, item 1 is February and
    // item 10 is November. The whole-year and half-year items are named constants rather than
    // indexes.
    const struct {
        int item, year;
        DatePeriod want;
    } months[] = {
        {9, 2026, {d(2026, 10, 1), d(2026, 10, 31)}}, // October
        {1, 2024, {d(2024, 2, 1), d(2024, 2, 29)}},   // February of a leap year
        {1, 2026, {d(2026, 2, 1), d(2026, 2, 28)}},
        {10, 2026, {d(2026, 11, 1), d(2026, 11, 30)}},
        {WholeYearItem, 2026, {d(2026, 1, 1), d(2026, 12, 31)}},
        {FirstHalfItem, 2026, {d(2026, 1, 1), d(2026, 6, 30)}},
        {SecondHalfItem, 2026, {d(2026, 7, 1), d(2026, 12, 31)}},
    };
    for (const auto& c : months)
        EXPECT_EQ(MonthListPeriod(c.item, c.year), c.want) << c.item << " " << c.year;
}
