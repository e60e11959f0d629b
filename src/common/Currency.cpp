/*
 * Fixed-point money held as a qint64 count of raw units with Decimals places. Each arithmetic step
 * runs in 128 bits and is narrowed back, throwing std::overflow_error outside the qint64 range.
 * Multiplication, division and round settle ties to even, while roundHalfUp and format settle them
 * away from zero. parse reads plain or comma-grouped decimal text and rounds extra fraction digits
 * to even, returning nullopt on bad syntax or range. The format functions print with fixed,
 * trimmed or minimum decimals.
 */
#include "common/Currency.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace vx {

namespace {

using Wide = __int128;

constexpr Wide kMin = std::numeric_limits<qint64>::min();
constexpr Wide kMax = std::numeric_limits<qint64>::max();

constexpr Wide pow10(int n) {
    Wide v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10;
    return v;
}

[[noreturn]] void throwOverflow() {
    throw std::overflow_error("数值超出允许的范围。");
}

// Every operation funnels its 128-bit result through here, so a value outside qint64 throws
// instead of wrapping.
qint64 narrow(Wide v) {
    if (v < kMin || v > kMax)
        throwOverflow();
    return static_cast<qint64>(v);
}

Wide absWide(Wide v) {
    return v < 0 ? -v : v;
}

// num / den to the nearest integer; a tie goes to the even neighbour.
Wide divHalfEven(Wide num, Wide den) {
    // A positive denominator lets the remainder be compared with den directly. For example, 25/10
    // gives 2 (tie, even), 35/10 gives 4, and -35/10 gives -4.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    Wide q = num / den;
    const Wide twiceRest = absWide(num % den) * 2;
    if (twiceRest > den || (twiceRest == den && (q & 1) != 0))
        q += num < 0 ? -1 : 1;
    return q;
}

// num / den to the nearest integer; a tie goes away from zero.
Wide divHalfAway(Wide num, Wide den) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    Wide q = num / den;
    // Any tie moves one step away from zero, so 25/10 gives 3 and -25/10 gives -3.
    if (absWide(num % den) * 2 >= den)
        q += num < 0 ? -1 : 1;
    return q;
}

int clampDecimals(int decimals) {
    return std::clamp(decimals, 0, Currency::Decimals);
}

} // namespace

Currency Currency::fromInt(qint64 value) {
    return Currency(narrow(Wide(value) * Scale));
}

Currency Currency::fromScaled(qint64 value, int scale) {
    // shift is the power of ten to multiply by, and a negative shift divides instead.
    const int shift = Decimals + scale;
    if (shift >= 0) {
        // Zero returns before the range check, so it never overflows, whatever the scale.
        if (value == 0)
            return {};
        // 10^19 is already past qint64, so any nonzero value with a larger shift overflows.
        if (shift > 18)
            throwOverflow();
        return Currency(narrow(Wide(value) * pow10(shift)));
    }
    // |value| < 10^19, so from 10^20 on every value rounds to zero.
    if (-shift > 20)
        return {};
    // For example, with shift -2, 12350 gives 124 (tie, 123 is odd) and 12250 gives 122.
    return Currency(narrow(divHalfEven(value, pow10(-shift))));
}

Currency BcdToMoney(qint64 value, int scale) {
    return Currency::fromScaled(value, scale);
}

std::optional<Currency> Currency::parse(QStringView text) {
    const QStringView s = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = s.size();
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }

    // More integer digits than this cannot fit anyway; keep reading to check the syntax.
    constexpr Wide kIntegerCap = pow10(16);
    Wide integer = 0;
    bool tooLarge = false;
    int integerDigits = 0;
    int groupDigits = 0;
    bool grouped = false;
    for (; i < n; ++i) {
        const QChar c = s[i];
        if (c >= u'0' && c <= u'9') {
            integer = integer * 10 + (c.unicode() - u'0');
            // Capping stops the accumulator from growing on long input while the loop still checks
            // the rest of the syntax.
            if (integer > kIntegerCap) {
                tooLarge = true;
                integer = kIntegerCap;
            }
            ++integerDigits;
            ++groupDigits;
        } else if (c == u',') {
            // Groups of three after a leading group of one to three digits.
            if (groupDigits == 0 || (grouped && groupDigits != 3) || (!grouped && groupDigits > 3))
                return std::nullopt;
            // After the first comma, every group must have exactly three digits.
            grouped = true;
            groupDigits = 0;
        } else {
            break;
        }
    }
    // The last group is checked too: "1,234" passes, while "1,23" and "1234,567" fail.
    if (grouped && groupDigits != 3)
        return std::nullopt;

    Wide fraction = 0;
    int fractionDigits = 0;
    int roundingDigit = 0;
    bool sticky = false;
    if (i < n && s[i] == u'.') {
        for (++i; i < n; ++i) {
            const QChar c = s[i];
            if (c < u'0' || c > u'9')
                break;
            const int d = c.unicode() - u'0';
            // Digits past Decimals are not stored. The first one becomes the rounding digit, and
            // any later nonzero digit sets sticky.
            if (fractionDigits < Decimals)
                fraction = fraction * 10 + d;
            else if (fractionDigits == Decimals)
                roundingDigit = d;
            else if (d != 0)
                sticky = true;
            ++fractionDigits;
        }
    }
    // Trailing characters, text with no digit at all (".", "-") or too large an integer part give
    // nullopt.
    if (i != n || integerDigits + fractionDigits == 0 || tooLarge)
        return std::nullopt;

    for (int k = std::min(fractionDigits, int(Decimals)); k < Decimals; ++k)
        fraction *= 10;
    Wide magnitude = integer * Scale + fraction;
    // A rounding digit of 5 rounds up only when a nonzero digit follows it or the kept value is
    // odd; otherwise the value stays even.
    if (roundingDigit > 5 || (roundingDigit == 5 && (sticky || (magnitude & 1) != 0)))
        ++magnitude;
    const Wide value = negative ? -magnitude : magnitude;
    // The range is checked here rather than by narrow, so parse returns nullopt instead of
    // throwing.
    if (value < kMin || value > kMax)
        return std::nullopt;
    return Currency(static_cast<qint64>(value));
}

Currency Currency::operator+(Currency other) const {
    return Currency(narrow(Wide(m_raw) + other.m_raw));
}

Currency Currency::operator-(Currency other) const {
    return Currency(narrow(Wide(m_raw) - other.m_raw));
}

Currency Currency::operator-() const {
    return Currency(narrow(-Wide(m_raw)));
}

Currency Currency::mulInt(qint64 factor) const {
    return Currency(narrow(Wide(m_raw) * factor));
}

Currency operator*(Currency a, Currency b) {
    // A product of two raw values carries Scale twice, and dividing by Scale once brings it back.
    return Currency(narrow(divHalfEven(Wide(a.m_raw) * b.m_raw, Currency::Scale)));
}

Currency operator/(Currency a, Currency b) {
    if (b.m_raw == 0)
        throw std::domain_error("除数不能为零。");
    // The dividend is scaled up first so the quotient keeps its decimals.
    return Currency(narrow(divHalfEven(Wide(a.m_raw) * Currency::Scale, b.m_raw)));
}

Currency Currency::round(int decimals) const {
    // unit is the raw step that is kept, so fewer decimals mean a larger unit; decimals outside
    // 0..Decimals are clamped first.
    const Wide unit = pow10(Decimals - clampDecimals(decimals));
    return Currency(narrow(divHalfEven(m_raw, unit) * unit));
}

Currency Currency::roundHalfUp(int decimals) const {
    const Wide unit = pow10(Decimals - clampDecimals(decimals));
    return Currency(narrow(divHalfAway(m_raw, unit) * unit));
}

namespace {

// units / 10^decimals as text with exactly that many decimals.
QString fixedText(Wide units, int decimals) {
    const bool negative = units < 0;
    const Wide magnitude = absWide(units);
    const Wide unit = pow10(decimals);
    QString text;
    if (negative)
        text += u'-';
    // magnitude is at most 2^63, which fits quint64 even for the qint64 minimum.
    text += QString::number(static_cast<quint64>(magnitude / unit));
    if (decimals > 0) {
        text += u'.';
        text += QString::number(static_cast<quint64>(magnitude % unit)).rightJustified(decimals, u'0');
    }
    return text;
}

} // namespace

QString Currency::toString() const {
    QString text = fixedText(m_raw, Decimals);
    // Trailing zeros and then a bare point are cut, so the text holds only the decimals needed.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

QString Currency::format(int decimals) const {
    decimals = clampDecimals(decimals);
    return fixedText(divHalfAway(m_raw, pow10(Decimals - decimals)), decimals);
}

QString Currency::formatAtLeast(int minPlaces) const {
    int places = Decimals;
    // Places are dropped while rounding to one place fewer leaves the value unchanged, never below
    // minPlaces; so 2 gives "2" with a minimum of 0, and 1.5 gives "1.5".
    while (places > clampDecimals(minPlaces) && round(places - 1) == *this)
        --places;
    return format(places);
}

QString Currency::format(const QString& fmt) const {
    // Only a format like "0.00" sets the decimals; any other format prints two.
    const int decimals = DisplayDecimals(fmt);
    return format(decimals < 0 ? 2 : decimals);
}

int DisplayDecimals(QStringView fmt) {
    // Only "0." followed by zero to four zeros is accepted, so "0." gives 0, "0.0000" gives 4, and
    // "#.00" gives -1.
    if (fmt.size() < 2 || fmt.size() > 6 || !fmt.startsWith(u"0."))
        return -1;
    for (qsizetype i = 2; i < fmt.size(); ++i) {
        if (fmt[i] != u'0')
            return -1;
    }
    return int(fmt.size() - 2);
}

} // namespace vx
