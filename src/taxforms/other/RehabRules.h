#pragma once

#include "base/Currency.h"

#include <QString>

#include <array>
#include <optional>

// The rehabilitation relief of one person: twelve months of medicines (counted above a
// monthly floor), the other expenses in full, and three kinds capped per year.
namespace Rehab {
inline constexpr int Count = 16;
inline constexpr int Other = 12;  // the unlimited kinds
inline constexpr Currency MonthlyFloor = Currency::fromZloty(100);
inline constexpr Currency LimitedCap = Currency::fromZloty(2280);
// Entry I (0 to 15) is month I, the other expenses, or a capped kind (13 to 15).
inline bool IsMonth(int I) { return I >= 0 && I < 12; }
inline bool IsLimited(int I) { return I > Other && I < Count; }
Currency MonthlyDeductible(Currency A);
Currency LimitedDeductible(Currency A);
// What entry I adds to the total.
Currency Deductible(int I, Currency A);
// The sum of what the sixteen entries add; empty when it leaves the range of an amount.
std::optional<Currency> Total(const std::array<Currency, Count>& A);
// The first sub-field of position 15 or 16 (800 or 820), and its total field (215 or 216).
inline int FirstSubField(int Position) { return Position * 20 + 500; }
inline int TotalField(int Position) { return Position + 200; }
// Entry I of position 15 or 16 as its editor and the data text name it: "15 styczeń",
// "16 inne(2)"; and what it holds, in words.
QString EntryName(int Position, int I);
QString EntryCaption(int I);
// The kind of expense of entry I from 12 on (empty for a month).
QString EntryKind(int I);
}
