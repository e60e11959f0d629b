#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <compare>
#include <optional>

namespace vx {

// Exact decimal with four places: money, prices and quantities.
// Add and subtract are exact; multiply and divide go through 128 bits and
// round once to four places, halves to the even neighbour. Overflow throws.
class Currency {
public:
    static constexpr qint64 Scale = 10000;
    static constexpr int Decimals = 4;

    constexpr Currency() = default;

    static constexpr Currency fromRaw(qint64 scaled) { return Currency(scaled); }
    static Currency fromInt(qint64 value);
    // value * 10^scale as Firebird hands out an exact numeric (NUMERIC(18,2) has scale -2).
    static Currency fromScaled(qint64 value, int scale);
    // Blanks around, optional sign, digits with optional ',' grouping, optional '.' and
    // decimals (beyond four rounded half to even). Anything else, or overflow: nullopt.
    static std::optional<Currency> parse(QStringView text);

    constexpr qint64 raw() const { return m_raw; }
    constexpr bool isZero() const { return m_raw == 0; }
    constexpr bool isNegative() const { return m_raw < 0; }

    Currency operator+(Currency other) const;
    Currency operator-(Currency other) const;
    Currency operator-() const;
    Currency& operator+=(Currency other) { return *this = *this + other; }
    Currency& operator-=(Currency other) { return *this = *this - other; }
    Currency mulInt(qint64 factor) const;
    Currency abs() const { return m_raw < 0 ? -*this : *this; }

    friend Currency operator*(Currency a, Currency b);
    // Throws std::domain_error when b is zero.
    friend Currency operator/(Currency a, Currency b);

    constexpr auto operator<=>(const Currency&) const = default;

    // decimals 0..4 (clamped); halves to the even neighbour.
    Currency round(int decimals) const;
    // decimals 0..4 (clamped); halves away from zero, as a shown value is rounded.
    Currency roundHalfUp(int decimals) const;

    // Shortest plain text: "12.5", "-0.0001", "3".
    QString toString() const;
    // Display formats "0." .. "0.0000": as many decimals as zeros after the '.'; an unknown
    // format shows two. Rounds the shown value half away from zero; a value that shows as
    // zero carries no minus sign.
    QString format(const QString& fmt) const;
    QString format(int decimals) const;
    // Every place the value holds, never fewer than minPlaces: a discount 0.8 at two places
    // shows "0.80", 0.333 shows "0.333".
    QString formatAtLeast(int minPlaces) const;

    // For display code that needs a floating value; never feed it back into arithmetic.
    double toDouble() const { return double(m_raw) / double(Scale); }

private:
    constexpr explicit Currency(qint64 raw) : m_raw(raw) {}
    qint64 m_raw = 0;
};

Currency operator*(Currency a, Currency b);
Currency operator/(Currency a, Currency b);

// A decimal column value (value * 10^scale) as the four-place type.
Currency BcdToMoney(qint64 value, int scale);

// Decimals shown by a display format "0." .. "0.0000", or -1 when the text is no such format.
int DisplayDecimals(QStringView fmt);
inline bool IsDisplayFormat(QStringView fmt) {
    return DisplayDecimals(fmt) >= 0;
}

} // namespace vx
