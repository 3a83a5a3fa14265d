#pragma once

#include "base/Currency.h"

#include <algorithm>

// An amount as the tax-form rules compute with it. A sum or difference beyond the range of
// Currency raises EQelOverflow, which the engine reports on the document, instead of
// wrapping round to a wrong amount (the amounts come from what the user typed).
class TAmount {
public:
    constexpr TAmount() = default;
    constexpr TAmount(Currency Value) : m_value(Value) {}
    constexpr operator Currency() const { return m_value; }
    constexpr bool isZero() const { return m_value.isZero(); }
    long double toExtended() const { return m_value.toExtended(); }

    // Inline: the rules of a form add and subtract hundreds of amounts a pass.
    TAmount operator-() const
    {
        qint64 units = 0;
        if (__builtin_sub_overflow(qint64(0), m_value.units(), &units))
            Overflow();
        return Currency::fromUnits(units);
    }
    TAmount& operator+=(TAmount Other) { return *this = *this + Other; }
    // The overflow flag is taken before the result is read, in its own statement.
    friend TAmount operator+(TAmount A, TAmount B)
    {
        qint64 units = 0;
        if (__builtin_add_overflow(A.m_value.units(), B.m_value.units(), &units))
            Overflow();
        return Currency::fromUnits(units);
    }
    friend TAmount operator-(TAmount A, TAmount B)
    {
        qint64 units = 0;
        if (__builtin_sub_overflow(A.m_value.units(), B.m_value.units(), &units))
            Overflow();
        return Currency::fromUnits(units);
    }
    friend constexpr auto operator<=>(const TAmount&, const TAmount&) = default;

private:
    // Raises EQelOverflow.
    [[noreturn]] static void Overflow();

    Currency m_value;
};

// Amounts closer than this count as equal; "positive" means above it.
inline constexpr TAmount AmountTolerance = Currency::fromUnits(10);

inline bool Exceeds(TAmount A, TAmount B)
{
    return A - B > AmountTolerance;
}
inline bool IsPositive(TAmount A)
{
    return A > AmountTolerance;
}

inline constexpr TAmount ZeroAmount{};

// The amount, or 0 where it is negative.
inline TAmount Max0(TAmount A)
{
    return std::max(A, ZeroAmount);
}

// Within the tolerance of 0, either side.
inline bool NearZero(TAmount A)
{
    return !IsPositive(A) && !IsPositive(-A);
}
