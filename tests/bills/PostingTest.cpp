#include "bills/Posting.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::bills;

namespace {

Currency c(const char* s) {
    return *Currency::parse(QString::fromLatin1(s));
}

StockRow row(const char* qty, const char* price) {
    StockRow r;
    r.exists = true;
    r.qty = c(qty);
    if (price)
        r.price = c(price);
    return r;
}

PostingStep step(StockDirection dir, bool cost, const char* qty, const char* money, const char* ref) {
    PostingStep s;
    s.direction = dir;
    s.carriesCost = cost;
    s.qty = c(qty);
    s.money = c(money);
    s.refPrice = c(ref);
    return s;
}

constexpr auto In = StockDirection::In;
constexpr auto Out = StockDirection::Out;

} // namespace

TEST(PostingStep, MovingAverageCases) {
    struct Case {
        const char* name;
        StockRow old;
        PostingStep step;
        const char* qty;
        const char* price; // nullptr: no cost price on the row
    };
    const Case cases[] = {
        {"receipt averages", row("10", "5"), step(In, true, "5", "40", "8"), "15", "6"},
        {"cancelling that receipt", row("15", "6"), step(Out, true, "5", "40", "8"), "10", "5"},
        {"receipt without a row", StockRow{}, step(In, true, "3", "22.5", "7.5"), "3", "7.5"},
        {"zero stock takes the reference price", row("0", "9"), step(In, true, "2", "10", "4"), "2", "4"},
        {"negative stock averages", row("-5", "3"), step(In, true, "10", "20", "2"), "5", "1"},
        {"negative stock without price", row("-5", nullptr), step(In, true, "10", "20", "2"), "5", "4"},
        {"return to zero keeps the price", row("4", "2"), step(Out, true, "4", "8", "2"), "0", "2"},
        {"cancel after stock went to zero", row("0", "6"), step(Out, true, "5", "40", "8"), "-5", "8"},
        {"delivery without a row", StockRow{}, step(Out, false, "3", "30", "0"), "-3", nullptr},
        {"quantity step keeps the price", row("7", "2.5"), step(In, false, "-2", "0", "0"), "5", "2.5"},
        {"quotient half to even, down", row("1", "0"), step(In, true, "1", "0.0001", "1"), "2", "0"},
        {"quotient half to even, up", row("1", "0"), step(In, true, "1", "0.0003", "1"), "2", "0.0002"},
        {"quotient rounded once", row("3", "1.3333"), step(In, true, "3", "4", "1"), "6", "1.3333"},
        {"large exact values", row("12345678.1234", "9999.9999"), step(In, true, "0.0001", "0.0001", "1"),
         "12345678.1235", "9999.9999"},
    };
    for (const Case& k : cases) {
        const StockRow r = ApplyPostingStep(k.old, k.step);
        EXPECT_EQ(r.qty, c(k.qty)) << k.name << ": " << r.qty.toString().toStdString();
        if (k.price) {
            ASSERT_TRUE(r.price.has_value()) << k.name;
            EXPECT_EQ(*r.price, c(k.price)) << k.name << ": " << r.price->toString().toStdString();
        } else {
            EXPECT_FALSE(r.price.has_value()) << k.name;
        }
    }
}

TEST(PostingStep, LineStepsPerType) {
    BillHeader header;
    header.ckName = QStringLiteral("主仓");
    header.inCk = QStringLiteral("B");
    header.outCk = QStringLiteral("A");
    BillLine line;
    line.spCode = QStringLiteral("S1");
    line.spQty = c("5");
    line.spPrice = c("4");
    line.jkPrice = c("3.2");
    line.spMoney = c("16");
    struct Case {
        BillCode type;
        StockDirection dir;
        bool cost;
        const char* ref;
    };
    const Case cases[] = {{BillCode::JH, In, true, "3.2"}, {BillCode::TH, Out, true, "4"},
                          {BillCode::XS, Out, false, "0"}, {BillCode::XT, In, false, "0"},
                          {BillCode::LR, Out, false, "0"}, {BillCode::LT, In, false, "0"},
                          {BillCode::SC, In, true, "4"},   {BillCode::RK, In, true, "4"},
                          {BillCode::CK, Out, false, "0"}, {BillCode::PD, In, false, "0"}};
    for (const Case& k : cases) {
        const auto confirm = LinePostingSteps(BillType(k.type), header, line, true);
        ASSERT_EQ(confirm.size(), 1);
        EXPECT_EQ(confirm[0].direction, k.dir) << BillType(k.type).typeCode.toStdString();
        EXPECT_EQ(confirm[0].carriesCost, k.cost);
        EXPECT_EQ(confirm[0].refPrice, c(k.ref));
        EXPECT_EQ(confirm[0].ckName, QStringLiteral("主仓"));
        const auto cancel = LinePostingSteps(BillType(k.type), header, line, false);
        EXPECT_EQ(cancel[0].direction, Opposite(k.dir));
        EXPECT_EQ(cancel[0].carriesCost, k.cost);
    }
    const auto transfer = LinePostingSteps(BillType(BillCode::DB), header, line, true);
    ASSERT_EQ(transfer.size(), 2);
    EXPECT_EQ(transfer[0].ckName, QStringLiteral("B")); // receiving side first
    EXPECT_EQ(transfer[0].direction, In);
    EXPECT_TRUE(transfer[0].carriesCost);
    EXPECT_EQ(transfer[1].ckName, QStringLiteral("A"));
    EXPECT_EQ(transfer[1].direction, Out);
    EXPECT_FALSE(transfer[1].carriesCost);
}
