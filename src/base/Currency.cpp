#include "base/Currency.h"

#include "base/QelError.h"

#include <cfenv>
#include <cmath>

namespace {
// 2^63 exactly; every long double strictly below it and at or above -2^63 fits a qint64.
constexpr long double kTwo63 = 9223372036854775808.0L;

bool fitsInt64(long double v)
{
    return std::isfinite(v) && v < kTwo63 && v >= -kTwo63;
}
}

std::optional<qint64> roundToInt64(long double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // nearbyintl follows the current rounding mode, which is round-to-nearest-even unless
    // someone changed it; we never do.
    const long double r = std::nearbyintl(value);
    if (!fitsInt64(r))
        return std::nullopt;
    return static_cast<qint64>(r);
}

qint64 roundToInt64OrThrow(long double value)
{
    const auto r = roundToInt64(value);
    if (!r)
        throw EQelOverflow();
    return *r;
}

qint64 truncToInt64OrThrow(long double value)
{
    if (!std::isfinite(value))
        throw EQelOverflow();
    const long double t = std::truncl(value);
    if (!fitsInt64(t))
        throw EQelOverflow();
    return static_cast<qint64>(t);
}

std::optional<Currency> Currency::tryFromExtended(long double value)
{
    const auto units = roundToInt64(value * Scale);
    if (!units)
        return std::nullopt;
    return Currency(*units);
}

Currency Currency::fromExtended(long double value)
{
    return Currency(roundToInt64OrThrow(value * Scale));
}
