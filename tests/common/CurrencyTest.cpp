/*
 * Exercises `Currency`, a fixed-point amount stored as a `qint64` raw value equal to the amount
 * times 10000, so 12.5 is held as 125000. The tests cover parsing, text output and display
 * formats, arithmetic with one half-to-even rounding per operation, overflow and division-by-zero
 * exceptions, and conversion from scaled integers. `PrintTo` lets gtest show failing values as
 * text, and `num` turns each literal into a value or throws.
 */
#include "common/Currency.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace vx {
// gtest finds this overload through argument-dependent lookup, so it must stay in namespace `vx`.
void PrintTo(const Currency& c, std::ostream* os) {
    *os << c.toString().toStdString();
}
} // namespace vx

namespace {

using vx::Currency;

// As a raw value this is 922337203685477.5807, the largest amount a Currency can hold.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Throwing on a literal that fails to parse ends that test with an error, rather than
// dereferencing an empty optional.
Currency num(const char* text) {
    const auto c = Currency::parse(QString::fromUtf8(text));
    if (!c)
        throw std::invalid_argument(text);
    return *c;
}

struct ParseCase {
    const char* text;
    qint64 raw;
};

TEST(CurrencyParse, AcceptsNumbersAndRoundsBeyondFourPlacesHalfToEven) {
    const ParseCase cases[] = {
        {"0", 0},
        {" 12.5 ", 125000},
        {"\t-0.0001\t", -1},
        {"+3", 30000},
        {"007", 70000},
        {".5", 5000},
        {"5.", 50000},
        {"1,234,567.89", 12345678900},
        {"-12,345", -123450000},
        {"12345678901234.5678", 123456789012345678},
        {"922337203685477.5807", kMax},
        {"-922337203685477.5808", kMin},
        {"0.00005", 0},        // tie, 0 is even
        {"0.00015", 2},        // tie, 1 is odd
        {"0.00025", 2},        // tie, 2 is even
        {"0.000250001", 3},    // above the tie
        {"0.123449999", 1234}, // below the tie
        {"-0.00015", -2},
        {"-0.00025", -2},
        {"2.99995", 30000}, // carries into the integer part
    };
    for (const auto& c : cases) {
        const auto parsed = Currency::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->raw(), c.raw) << c.text;
    }
}

// Besides malformed text, values past the range fail. The last case is 9223372036854775807.5 raw,
// which rounds half to even up to a value that no longer fits.
TEST(CurrencyParse, RejectsNonNumbersAndOverflow) {
    const char* cases[] = {
        "",
        "   ",
        "abc",
        "-",
        "+",
        ".",
        "1.2.3",
        "1e5",
        "--1",
        "+-1",
        "1-",
        "1 234",
        "0x10",
        "12..",
        "12,34", // grouping must be in threes: not a decimal comma
        ",123",
        "1,,234",
        "123,",
        "1234,567",
        "1,234.5,6",
        "1.2,3",
        "１２", // full-width digits
        "￥12",
        "922337203685477.5808",
        "-922337203685477.5809",
        "99999999999999999999",
        "922337203685477.58075", // rounds up past the largest value
    };
    for (const char* text : cases)
        EXPECT_FALSE(Currency::parse(QString::fromUtf8(text)).has_value()) << text;
}

// Every operation must keep all 18 digits exactly. `c + c` is about 2.5e17 raw, still far below
// the qint64 limit.
TEST(CurrencyText, LargestBookValueSurvivesEveryPath) {
    const Currency c = num("12345678901234.5678");
    EXPECT_EQ(c.raw(), 123456789012345678);
    EXPECT_EQ(c.toString(), QStringLiteral("12345678901234.5678"));
    EXPECT_EQ(c.format(QStringLiteral("0.0000")), QStringLiteral("12345678901234.5678"));
    EXPECT_EQ(Currency::fromScaled(123456789012345678, -4), c);
    EXPECT_EQ(c * num("1"), c);
    EXPECT_EQ(c / num("1"), c);
    EXPECT_EQ((c + c) - c, c);
    EXPECT_EQ((-c).toString(), QStringLiteral("-12345678901234.5678"));
}

// Trailing zeros and a bare decimal point are dropped. The smallest value prints correctly even
// though it has no positive counterpart.
TEST(CurrencyText, ToStringIsMinimal) {
    EXPECT_EQ(num("12.50").toString(), QStringLiteral("12.5"));
    EXPECT_EQ(num("-0.0001").toString(), QStringLiteral("-0.0001"));
    EXPECT_EQ(num("3.0000").toString(), QStringLiteral("3"));
    EXPECT_EQ(Currency().toString(), QStringLiteral("0"));
    EXPECT_EQ(Currency::fromRaw(kMin).toString(), QStringLiteral("-922337203685477.5808"));
}

struct BinaryCase {
    const char* a;
    const char* b;
    const char* expected;
};

// The exact product is rounded once to four places; for example, 0.0003 × 0.5 = 0.00015 becomes
// 0.0002. Negative operands round symmetrically. In the last case the raw operands multiply to
// about 1e21, beyond qint64, so passing shows that a wider intermediate value is used.
TEST(CurrencyArithmetic, ProductIsRoundedOnceHalfToEven) {
    const BinaryCase cases[] = {
        {"1.5", "2", "3"},
        {"0.0001", "0.5", "0"},      // 0.00005
        {"0.0003", "0.5", "0.0002"}, // 0.00015
        {"0.0005", "0.5", "0.0002"}, // 0.00025
        {"0.0007", "0.5", "0.0004"}, // 0.00035
        {"-0.0001", "0.5", "0"},
        {"-0.0003", "0.5", "-0.0002"},
        {"-0.0005", "0.5", "-0.0002"},
        {"0.0005", "-0.5", "-0.0002"},
        {"-0.0005", "-0.5", "0.0002"},
        {"1.0001", "1.0001", "1.0002"}, // 1.00020001
        {"3.3333", "3", "9.9999"},
        {"12.3456", "7.891", "97.4191"},                  // 97.4191296
        {"99999999.9999", "99999.9999", "9999999989990"}, // 9999999989990.00000001
    };
    for (const auto& c : cases)
        EXPECT_EQ(num(c.a) * num(c.b), num(c.expected)) << c.a << " * " << c.b;
}

// The exact quotient is rounded once. 2/3 = 0.66666… gives 0.6667, and 0.0005/2 = 0.00025 ties to
// even at 0.0002.
TEST(CurrencyArithmetic, QuotientIsRoundedOnceHalfToEven) {
    const BinaryCase cases[] = {
        {"1", "3", "0.3333"},
        {"2", "3", "0.6667"},
        {"-1", "3", "-0.3333"},
        {"-2", "-3", "0.6667"},
        {"2", "-3", "-0.6667"},
        {"10", "4", "2.5"},
        {"0.0001", "2", "0"},      // 0.00005
        {"0.0003", "2", "0.0002"}, // 0.00015
        {"0.0005", "2", "0.0002"}, // 0.00025
        {"-0.0003", "2", "-0.0002"},
        {"-0.0005", "2", "-0.0002"},
        {"100", "0.0003", "333333.3333"},
        {"12345678901234.5678", "1", "12345678901234.5678"},
        // moving average: (10 * 3.3333 + 20 * 3.3334) / 30, computed from the four-place amounts
        {"100.0010", "30", "3.3334"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(num(c.a) / num(c.b), num(c.expected)) << c.a << " / " << c.b;
}

// Any result outside the raw range throws `overflow_error`. `-min` overflows because the negative
// limit is one larger in size than `kMax`. `fromInt(10^15)` needs 10^19 raw, which exceeds about
// 9.22e18. `max / 0.5` would double `max`.
TEST(CurrencyArithmetic, OverflowAndDivisionByZeroThrow) {
    const Currency max = Currency::fromRaw(kMax);
    const Currency min = Currency::fromRaw(kMin);
    const Currency tiny = Currency::fromRaw(1);
    EXPECT_THROW(max + tiny, std::overflow_error);
    EXPECT_THROW(min - tiny, std::overflow_error);
    EXPECT_THROW(-min, std::overflow_error);
    EXPECT_THROW(num("10000000000") * num("10000000000"), std::overflow_error);
    EXPECT_THROW(max / num("0.5"), std::overflow_error);
    EXPECT_THROW(max.mulInt(2), std::overflow_error);
    EXPECT_THROW(Currency::fromInt(1000000000000000), std::overflow_error);
    EXPECT_THROW(num("1") / Currency(), std::domain_error);
    // A sum that lands exactly on `max` does not throw.
    EXPECT_EQ(max - tiny + tiny, max);
    EXPECT_EQ(num("2.5").mulInt(-3), num("-7.5"));
    EXPECT_EQ(Currency::fromInt(-7), num("-7"));
}

TEST(CurrencyArithmetic, ComparesByValue) {
    EXPECT_LT(num("-0.0001"), Currency());
    EXPECT_GT(num("1.0001"), num("1"));
    EXPECT_EQ(num("1.50"), num("1.5"));
    EXPECT_NE(num("1.5"), num("-1.5"));
    EXPECT_TRUE(Currency().isZero());
    EXPECT_FALSE(num("0.0001").isZero());
}

struct ScaledCase {
    qint64 value;
    int scale;
    const char* expected;
};

// `fromScaled(v, s)` means v × 10^s, rounded half to even to four places. With s = -6, 1234550
// becomes 12345.50 raw, then 12346 because 5 is odd. `kMax` at -18 is 9.22337…, which gives
// 9.2234. `BcdToMoney` must give the same result for each case.
TEST(CurrencyFromScaled, MapsExactNumericsToFourPlaces) {
    const ScaledCase cases[] = {
        {12345, 0, "12345"},     {12345, -2, "123.45"},     {-12345, -2, "-123.45"},
        {12345, -4, "1.2345"},   {1234565, -6, "1.2346"}, // above the tie
        {1234550, -6, "1.2346"},                          // tie, 5 is odd
        {1234450, -6, "1.2344"},                          // tie, 4 is even
        {1234449, -6, "1.2344"}, {-1234550, -6, "-1.2346"}, {-1234450, -6, "-1.2344"},
        {50, -6, "0"},           {150, -6, "0.0002"},       {0, -2, "0"},
        {kMax, -18, "9.2234"},   {kMax, -30, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Currency::fromScaled(c.value, c.scale), num(c.expected)) << c.value << "e" << c.scale;
        EXPECT_EQ(vx::BcdToMoney(c.value, c.scale), num(c.expected)) << c.value << "e" << c.scale;
    }
    // A scale of -2 needs the value multiplied by 100 to reach four places, which overflows for
    // `kMax`.
    EXPECT_THROW(Currency::fromScaled(kMax, -2), std::overflow_error);
}

// `round` ties to even, so 0.125 gives 0.12 while 0.135 gives 0.14. `roundHalfUp` moves ties away
// from zero, so -0.125 gives -0.13.
TEST(CurrencyRound, NamedRoundingModes) {
    EXPECT_EQ(num("0.125").round(2), num("0.12"));
    EXPECT_EQ(num("0.135").round(2), num("0.14"));
    EXPECT_EQ(num("-0.125").round(2), num("-0.12"));
    EXPECT_EQ(num("2.5").round(0), num("2"));
    EXPECT_EQ(num("3.5").round(0), num("4"));
    EXPECT_EQ(num("0.125").roundHalfUp(2), num("0.13"));
    EXPECT_EQ(num("-0.125").roundHalfUp(2), num("-0.13"));
    EXPECT_EQ(num("1.23456").round(4), num("1.2346"));
}

struct FormatCase {
    const char* value;
    const char* fmt;
    const char* expected;
};

// Display rounding, unlike arithmetic, moves ties away from zero: 2.5 shows as 3. A negative value
// that rounds to zero shows without its sign. Any format other than the five recognised ones,
// including an empty one or one with five decimals, falls back to two decimals.
TEST(CurrencyFormat, DisplayFormatsRoundTheShownValueHalfAwayFromZero) {
    const FormatCase cases[] = {
        {"1234.5678", "0.", "1235"},
        {"1234.5678", "0.0", "1234.6"},
        {"1234.5678", "0.00", "1234.57"},
        {"1234.5678", "0.000", "1234.568"},
        {"1234.5678", "0.0000", "1234.5678"},
        {"3", "0.00", "3.00"},
        {"0.125", "0.00", "0.13"},
        {"-0.125", "0.00", "-0.13"},
        {"2.5", "0.", "3"},
        {"-2.5", "0.", "-3"},
        {"0.05", "0.0", "0.1"},
        {"-0.004", "0.00", "0.00"}, // no "-0.00"
        {"0.0001", "0.", "0"},
        {"1234.5678", "#,##0.00", "1234.57"}, // unknown format: two decimals
        {"1234.5678", "", "1234.57"},
        {"1234.5678", "0.00000", "1234.57"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(num(c.value).format(QString::fromUtf8(c.fmt)), QString::fromUtf8(c.expected))
            << c.value << " as " << c.fmt;
}

// Only "0." followed by zero to four zeros is recognised. A bare "0", any other character, and a
// leading space are all rejected.
TEST(CurrencyFormat, RecognisesOnlyTheFiveDisplayFormats) {
    EXPECT_EQ(vx::DisplayDecimals(u"0."), 0);
    EXPECT_EQ(vx::DisplayDecimals(u"0.0000"), 4);
    for (const char16_t* bad : {u"", u"0", u"0.00000", u"0.0a", u"#.00", u"0,00", u" 0.00"})
        EXPECT_FALSE(vx::IsDisplayFormat(bad)) << QString::fromUtf16(bad).toStdString();
}

} // namespace
