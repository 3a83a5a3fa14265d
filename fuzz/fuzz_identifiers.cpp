// The identifier checks and text helpers read identifiers typed by the user and taken from
// imported files; the amount in words gets any value the calculation produces.

#include "base/Cp1250.h"
#include "formmodel/rules/AmountInWords.h"
#include "formmodel/rules/CodeTables.h"
#include "formmodel/rules/ExportedHelpers.h"
#include "formmodel/rules/IdentifierChecks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = Cp1250ToWide(bytes);

    QString trimmed = text;
    TrimBlanks(trimmed);
    if (IsValidPESEL(text) && GetIdentifierKind(trimmed) != 3)
        abort();
    if (IsValidNIP(text) && GetIdentifierKind(trimmed) != 2)
        abort();
    BirthDateFromPESEL(text);
    PeselMatchesBirthDate(text, QDate(1990, 1, 1));
    IsValidREGON(text);
    IsValidPostCode(text);
    GetIdentifierKindName(text);
    HasNonDigit(text);
    const int account = CheckAccountNumber(text);
    if (account < -2 || account > 0)
        abort();
    IsValidAccountNumber(text);
    const int check = IbanCheckDigits(text.left(2), text.mid(2));
    if (check != -1 && (check < 2 || check > 98))
        abort();
    if (GetNRBCheckDigits(text).size() != 2)
        abort();

    for (int mode = 0; mode <= 7; ++mode)
        FormatujTekst(mode, text);
    const int from = size > 0 ? static_cast<int8_t>(data[0]) : 0;
    const int to = size > 1 ? static_cast<int8_t>(data[1]) * 4 : 0;
    FormatTekst(text, from, to);
    CzyJestKod(from, text);
    DajOpisKodu(125, text);

    // The C side with its buffers.
    const QByteArray zeroTerminated = bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
    char out[16];
    bool ok = false;
    FormatujTekst(4, zeroTerminated.constData(), &ok, out, sizeof out);
    if (!ok || std::strlen(out) >= sizeof out)
        abort();
    DajOpisKodu(from, zeroTerminated.constData(), out, sizeof out);

    // Any bit pattern as the value, any number of decimals.
    long double x = 0;
    std::memcpy(&x, data, std::min(size, sizeof x));
    const quint8 decimals = size > sizeof x ? data[sizeof x] : 2;
    AmountInWords(decimals, QStringLiteral("zł"), QStringLiteral("gr"), x);
    AmountInWords(decimals % 3, QStringLiteral(","), std::nullopt, x);
    return 0;
}
