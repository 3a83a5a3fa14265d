// Amount texts typed into sub-field editors and read from the tax scale, tax identifiers,
// country names and copy patterns go through the calculation helpers and the tax-year
// rules; none of them may crash, and an amount written by the helpers reads back as the
// amount rounded to grosze.

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/rules/TaxYearRules.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = Cp1250ToWide(bytes);
    const QChar decimal = size > 0 ? QChar(data[0]) : QChar(u',');
    const QChar thousand = size > 1 ? QChar(data[1]) : QChar(u' ');

    try {
        ParseCalcAmountText(text, decimal, thousand);
    } catch (const EQelOverflow&) {
    }
    for (const int mode : {0, 1, 2, 3, 10})
        FormatTaxId(text, mode);
    BirthDateFromPesel(text, QStringLiteral("dd-mm-yyyy"));
    IsKnownCountry(text);
    IsTaxHaven(text);
    const int n = size > 2 ? static_cast<int8_t>(data[2]) : 1;
    ExpandAliasPattern(text, n);
    ExpandAliasNumber(text, n);

    // Any amount written with the default characters reads back rounded to grosze.
    qint64 units = 0;
    std::memcpy(&units, data, std::min(size, sizeof units));
    const Currency amount = Currency::fromUnits(units);
    const QString written = FormatCalcAmountText(amount, QChar(u','), QChar(u' '));
    const quint64 magnitude = units < 0 ? 0 - quint64(units) : quint64(units);
    const quint64 grosze = magnitude / 100 + (magnitude % 100 >= 50 ? 1 : 0);
    if (grosze * 100 <= quint64(INT64_MAX)) {
        const qint64 expected = units < 0 ? -qint64(grosze * 100) : qint64(grosze * 100);
        if (ParseCalcAmountText(written, QChar(u','), QChar(u' ')) != Currency::fromUnits(expected))
            abort();
    }

    long double x = 0;
    std::memcpy(&x, data, std::min(size, sizeof x));
    TruncateToTenths(x);
    try {
        RoundToGrosz(x);
    } catch (const EQelOverflow&) {
    }
    return 0;
}
