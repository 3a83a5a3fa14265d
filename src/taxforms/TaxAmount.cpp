#include "taxforms/TaxAmount.h"

#include "base/QelError.h"

namespace {

// The overflow flag and the result come from one builtin call: the flag must be taken
// before the result is read, so never pass both as arguments of one call (their order
// of evaluation is unspecified, and one compiler reads the result first).
template <class Op>
Currency Checked(Op op)
{
    qint64 units = 0;
    if (op(&units))
        throw EQelOverflow();
    return Currency::fromUnits(units);
}

} // namespace

TAmount TAmount::operator-() const
{
    const qint64 v = m_value.units();
    return Checked([v](qint64* r) { return __builtin_sub_overflow(qint64(0), v, r); });
}

TAmount& TAmount::operator+=(TAmount Other)
{
    return *this = *this + Other;
}

TAmount operator+(TAmount A, TAmount B)
{
    return Checked([&](qint64* r) { return __builtin_add_overflow(A.m_value.units(), B.m_value.units(), r); });
}

TAmount operator-(TAmount A, TAmount B)
{
    return Checked([&](qint64* r) { return __builtin_sub_overflow(A.m_value.units(), B.m_value.units(), r); });
}
