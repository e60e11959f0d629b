#include "printing/MoneyToChinese.h"

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::printing;

struct MoneyCase {
    const char* amount;
    const char* words;
};

void PrintTo(const MoneyCase& c, std::ostream* os) {
    *os << c.amount;
}

class MoneyCases : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(MoneyCases, InCapitalNumerals) {
    const auto amount = Currency::parse(QString::fromUtf8(GetParam().amount));
    ASSERT_TRUE(amount.has_value()) << GetParam().amount;
    EXPECT_EQ(MoneyToChinese(*amount), QString::fromUtf8(GetParam().words)) << GetParam().amount;
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, MoneyCases,
    ::testing::Values(
        MoneyCase{"1234.56", "壹仟贰佰叁拾肆元伍角陆分"}, MoneyCase{"10", "壹拾元整"},
        MoneyCase{"105.3", "壹佰零伍元叁角"}, MoneyCase{"1050.05", "壹仟零伍拾元零伍分"},
        MoneyCase{"1005.2", "壹仟零伍元贰角"}, MoneyCase{"0", "零元整"}, MoneyCase{"-8", "负捌元整"},
        MoneyCase{"0.5", "伍角"}, MoneyCase{"0.07", "柒分"}, MoneyCase{"0.35", "叁角伍分"},
        MoneyCase{"20.4", "贰拾元肆角"},
        // Zeros across the 万 and 亿 groups: one 零, and an empty group has no unit.
        MoneyCase{"100000001", "壹亿零壹元整"}, MoneyCase{"10005000", "壹仟万零伍仟元整"},
        MoneyCase{"1000050", "壹佰万零伍拾元整"}, MoneyCase{"1000000000", "壹拾亿元整"},
        MoneyCase{"60036000.9", "陆仟零叁万陆仟元玖角"}, MoneyCase{"200000000.01", "贰亿元零壹分"},
        // Rounded to cents, halves away from zero; what rounds to nothing owes nothing.
        MoneyCase{"1.005", "壹元零壹分"}, MoneyCase{"0.285", "贰角玖分"}, MoneyCase{"-0.004", "零元整"},
        MoneyCase{"-0.015", "负贰分"}, MoneyCase{"99.995", "壹佰元整"},
        MoneyCase{"999999999999.99", "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        // Beyond twelve integer digits there is no unit left.
        MoneyCase{"1000000000000", ""}));

} // namespace
