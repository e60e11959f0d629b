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
    ::testing::Values(MoneyCase{"1234.56", "壹仟贰佰叁拾肆元伍角陆分"},
                      MoneyCase{"1005.2", "壹仟零佰零拾伍元贰角零分"}, MoneyCase{"0", "零元零角零分"},
                      MoneyCase{"-8", "负捌元零角零分"},
                      MoneyCase{"1000000000", "壹拾零亿零仟零佰零拾零万零仟零佰零拾零元零角零分"},
                      // Rounded to cents, halves away from zero; what rounds to nothing owes nothing.
                      MoneyCase{"1.005", "壹元零角壹分"}, MoneyCase{"0.285", "零元贰角玖分"},
                      MoneyCase{"-0.004", "零元零角零分"}, MoneyCase{"-0.015", "负零元零角贰分"},
                      MoneyCase{"99.995", "壹佰零拾零元零角零分"},
                      MoneyCase{"999999999999.99",
                                "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
                      // Beyond twelve integer digits there is no unit left.
                      MoneyCase{"1000000000000", ""}));

} // namespace
