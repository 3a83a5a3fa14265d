// The evaluator of formulas typed into amount fields (and read back from saved files).
// The first byte picks the decimal character; the rest is the formula in code page 1250.

#include "base/Cp1250.h"
#include "base/ExprParser.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QChar decimal = (data[0] & 1) ? QLatin1Char('.') : QLatin1Char(',');
    const QString formula =
        Cp1250ToWide(QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
    try {
        const long double v = GetFormulaValue(formula, decimal);
        if (!std::isfinite(v))
            abort();  // every overflow must be reported, never returned
    } catch (const EMathParserError& e) {
        if (e.message().isEmpty())
            abort();
    }
    return 0;
}
