/*
 * Tests the stock posting core in three layers. ApplyPostingStep turns an old stock row and one
 * step into a new quantity and moving-average cost. LinePostingSteps chooses, per bill type, each
 * step's direction, cost flag, reference price and warehouse. StockPoster writes to STOCKINFO
 * exactly what ApplyPostingStep predicts. The helpers build rows and steps from decimal text. The
 * last test seeds its own starting row for each goods code, posts and commits one step, then
 * compares the row it reads back with the routine's result.
 */
#include "bills/Posting.h"
#include "testutil/TestDb.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::bills;

namespace {

Currency c(const char* s) {
    // The optional from Currency::parse is dereferenced unchecked, so every literal handed to
    // these helpers must be a valid number.
    return *Currency::parse(QString::fromLatin1(s));
}

// Passing nullptr for price gives a row that exists but holds no cost price, as distinct from
// StockRow{}, which has no row at all.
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

// Worked cases: 10@5 plus 5 received for 40 gives (50+40)/15 = 6, and taking them out again gives
// (90-40)/10 = 5. From -5@3, 10 for 20 gives (-15+20)/5 = 1, while with no price the old value
// counts as zero, so 20/5 = 4. When the old quantity is 0, the reference price wins: 4 instead of
// 10/2, and 8 on the cancel. 0.0001/2 = 0.00005 rounds to 0 and 0.0003/2 = 0.00015 to 0.0002, ties
// going to the even last digit. 7.9999/6 rounds once to 1.3333.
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
    // Each failure names its case and prints the computed value, so one bad case does not hide the
    // others.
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

// One header and line serve every type. The expected reference price is jkPrice (3.2) for JH,
// spPrice (4) for TH, SC and RK, and 0 for the types whose steps carry no cost.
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
        // Cancelling must use the opposite direction with the same cost flag. Only the first step
        // is checked, and cancel is indexed without a size check.
        const auto cancel = LinePostingSteps(BillType(k.type), header, line, false);
        EXPECT_EQ(cancel[0].direction, Opposite(k.dir));
        EXPECT_EQ(cancel[0].carriesCost, k.cost);
    }
    // A transfer yields two steps: the receiving warehouse (inCk) first, carrying cost, then the
    // sending one (outCk), quantity only. Neither takes header.ckName.
    const auto transfer = LinePostingSteps(BillType(BillCode::DB), header, line, true);
    ASSERT_EQ(transfer.size(), 2);
    EXPECT_EQ(transfer[0].ckName, QStringLiteral("B")); // receiving side first
    EXPECT_EQ(transfer[0].direction, In);
    EXPECT_TRUE(transfer[0].carriesCost);
    EXPECT_EQ(transfer[1].ckName, QStringLiteral("A"));
    EXPECT_EQ(transfer[1].direction, Out);
    EXPECT_FALSE(transfer[1].carriesCost);
}

// The quantity of a quantity-only step is summed by the engine; every step must still store
// exactly what the routine above computes. Each case starts from its own stock row.
TEST(StockPoster, StoresWhatTheRoutineComputes) {
    // Each case starts from a fresh STOCKINFO row of its own. A nullptr qty or price is stored as
    // SQL NULL, and exists=false means no row is inserted before posting.
    test::DmFixture f;
    struct Case {
        const char* name;
        bool exists;
        const char* qty; // nullptr: NULL on the row
        const char* price;
        PostingStep step;
    };
    const Case cases[] = {
        {"quantity in", true, "10", "5", step(In, false, "2.5", "0", "0")},
        {"quantity out to zero", true, "2.5", "5", step(Out, false, "2.5", "0", "0")},
        {"quantity out below zero", true, "1.0001", "5", step(Out, false, "2.0002", "0", "0")},
        {"negative stock-taking difference", true, "3", nullptr, step(In, false, "-4.5", "0", "0")},
        {"negative quantity taken out", true, "-3", "1", step(Out, false, "-0.0001", "0", "0")},
        {"NULL quantity on the row", true, nullptr, "2", step(In, false, "1.5", "0", "0")},
        {"quantity without a row", false, "0", nullptr, step(Out, false, "3", "0", "0")},
        {"large quantities", true, "99999999999999.9999", nullptr,
         step(Out, false, "99999999999999.9998", "0", "0")},
        {"cost half to even, down", true, "1", "0", step(In, true, "1", "0.0001", "1")},
        {"cost half to even, up", true, "1", "0", step(In, true, "1", "0.0003", "1")},
        {"cost with negative quantity", true, "-5", "3", step(In, true, "10", "20", "2")},
        {"cost back to zero", true, "4", "2", step(Out, true, "4", "8", "2")},
        {"cost without a row", false, "0", nullptr, step(In, true, "3", "22.5", "7.5")},
    };
    StockPoster poster(f.conn());
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PostingStep s = k.step;
        s.ckName = QStringLiteral("仓");
        // Numbering the goods S1, S2, … keeps each case's row apart from the others in the shared
        // table.
        s.spCode = QStringLiteral("S%1").arg(++n);
        s.spName = QStringLiteral("名");
        StockRow old;
        if (k.exists) {
            old.exists = true;
            // A NULL quantity on the row is modelled as a default Currency in the expected-value
            // input.
            old.qty = k.qty ? c(k.qty) : Currency();
            if (k.price)
                old.price = c(k.price);
            // The literal texts go into the SQL unchanged, and nullptr becomes NULL, so the row
            // holds exactly the numbers the case names.
            f.exec(QStringLiteral(
                       "INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY, SPPRICE) VALUES ('仓', '%1', %2, %3)")
                       .arg(s.spCode, k.qty ? QString::fromLatin1(k.qty) : QStringLiteral("NULL"),
                            k.price ? QString::fromLatin1(k.price) : QStringLiteral("NULL")));
        }
        // The expectation is computed from the same starting row before posting, so any difference
        // comes from how the poster stores the step.
        const StockRow expected = ApplyPostingStep(old, s);
        // The post runs in a committed write transaction, and the check reads in a separate
        // read-only one, so only committed values are compared.
        db::Transaction tr(f.conn());
        poster.post(tr, s);
        tr.commit();
        db::Transaction rd(f.conn(), db::Transaction::Mode::ReadOnly);
        db::Query q(f.conn(), QStringLiteral("SELECT SPQTY, SPPRICE, SPNAME FROM STOCKINFO WHERE SPCODE=:c"));
        q.bind(QStringLiteral("c"), s.spCode).execute(rd);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(db::toCurrency(q.value(0)), expected.qty) << db::toText(q.value(0)).toStdString();
        // SPPRICE must be NULL exactly when the routine yields no price, as in the quantity-only
        // cases that start without a price or without a row.
        EXPECT_EQ(q.isNull(QStringLiteral("SPPRICE")), !expected.price.has_value());
        if (expected.price) {
            EXPECT_EQ(db::toCurrency(q.value(1)), *expected.price) << db::toText(q.value(1)).toStdString();
        }
        // The step's goods name is stored as well, including on rows that were inserted with no
        // name.
        EXPECT_EQ(db::toText(q.value(2)), QStringLiteral("名"));
    }
}
