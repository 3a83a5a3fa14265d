#pragma once

#include <QtGlobal>

#include <compare>
#include <optional>

// An amount of money: a signed 64-bit integer holding the value times 10000, exact in
// every addition and comparison. Conversions from floating point round ties to even and
// refuse values outside the 64-bit range (EQelOverflow) instead of wrapping.
class Currency {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;

    static constexpr Currency fromUnits(qint64 units) { return Currency(units); }
    static constexpr Currency fromZloty(qint64 zloty) { return Currency(zloty * Scale); }
    // value times 10000 rounded to the nearest unit (ties to even); throws EQelOverflow
    static Currency fromExtended(long double value);
    // the same, without throwing: empty when out of range or not a number
    static std::optional<Currency> tryFromExtended(long double value);

    constexpr qint64 units() const { return m_units; }
    long double toExtended() const { return static_cast<long double>(m_units) / Scale; }
    double toDouble() const { return static_cast<double>(toExtended()); }

    constexpr bool isZero() const { return m_units == 0; }

    constexpr Currency operator-() const { return Currency(-m_units); }
    constexpr Currency operator+(Currency o) const { return Currency(m_units + o.m_units); }
    constexpr Currency operator-(Currency o) const { return Currency(m_units - o.m_units); }
    constexpr Currency& operator+=(Currency o) { m_units += o.m_units; return *this; }
    constexpr Currency& operator-=(Currency o) { m_units -= o.m_units; return *this; }

    constexpr auto operator<=>(const Currency&) const = default;

private:
    constexpr explicit Currency(qint64 units) : m_units(units) {}
    qint64 m_units = 0;
};

// Rounds a floating-point value to the nearest 64-bit integer, ties to even, as the
// processor's default rounding does; empty when the value does not fit or is not a number.
std::optional<qint64> roundToInt64(long double value);
// The same but throwing EQelOverflow where the value does not fit.
qint64 roundToInt64OrThrow(long double value);
// Cut toward zero to a 64-bit integer; throws EQelOverflow where the value does not fit.
qint64 truncToInt64OrThrow(long double value);
