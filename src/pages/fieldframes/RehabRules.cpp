/*
 * Works out the deductible part of each expense and their sum: Deductible picks the rule by entry
 * index, and Total adds the results as integer units, giving no value when the sum overflows.
 */
#include "pages/fieldframes/RehabRules.h"

namespace Rehab {

Currency MonthlyDeductible(Currency A)
{
    // An amount equal to the floor already gives nothing, so the result is not negative.
    return A <= MonthlyFloor ? Currency() : A - MonthlyFloor;
}

Currency LimitedDeductible(Currency A)
{
    return A <= LimitedCap ? A : LimitedCap;
}

Currency Deductible(int I, Currency A)
{
    if (IsMonth(I))
        return MonthlyDeductible(A);
    if (IsLimited(I))
        return LimitedDeductible(A);
    return A;
}

std::optional<Currency> Total(const std::array<Currency, Count>& A)
{
    qint64 sum = 0;
    for (int i = 0; i < Count; ++i)
        if (__builtin_add_overflow(sum, Deductible(i, A[size_t(i)]).units(), &sum))
            return std::nullopt;
    return Currency::fromUnits(sum);
}

} // namespace Rehab
