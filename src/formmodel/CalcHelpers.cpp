/*
 * Turns amount texts into Currency values and back, rounds results, builds lists of field numbers
 * and writes tax identifiers in their usual forms. ParseCalcAmountText strips a typed text down,
 * leadingNumber cuts the number out of what is left, and TextToCurrency makes the value.
 * FormatCalcAmountText goes the other way in whole units of 1/10000, without floating point. The
 * list functions write into the caller's vectors and never shrink them. Nothing is kept between
 * calls.
 */
#include "formmodel/CalcHelpers.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelFields.h"
#include "base/Rounding.h"
#include "formmodel/CodeTables.h"
#include "formmodel/IdentifierChecks.h"

#include <algorithm>

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The number that the leading characters of Text make, as the run-time's Val reads it:
// blanks, a sign, digits, a point with digits, an exponent; whatever follows is ignored.
// Returns the part read in the form TextToCurrency takes, "0" when there is none.
QString leadingNumber(const QString& Text)
{
    qsizetype p = 0;
    // Past the end this gives a null character, which matches none of the tests below, so the
    // loops need no length check of their own.
    const auto at = [&Text](qsizetype i) { return i < Text.size() ? Text[i] : QChar(); };
    while (at(p) == QLatin1Char(' '))
        ++p;
    QString out;
    if (at(p) == QLatin1Char('+') || at(p) == QLatin1Char('-'))
        out += Text[p++];
    QString digits;
    while (isDigit(at(p)))
        digits += Text[p++];
    if (at(p) == QLatin1Char('.')) {
        ++p;
        QString fraction;
        while (isDigit(at(p)))
            fraction += Text[p++];
        if (!fraction.isEmpty())
            digits += QLatin1Char('.') + fraction;
    }
    // The result needs a digit before the point: ".5" becomes "0.5", and a text without a number
    // becomes "0".
    if (digits.isEmpty() || digits.startsWith(QLatin1Char('.')))
        digits.prepend(QLatin1Char('0'));
    out += digits;
    if (at(p) == QLatin1Char('e') || at(p) == QLatin1Char('E')) {
        qsizetype q = p + 1;
        QString exponent;
        if (at(q) == QLatin1Char('+') || at(q) == QLatin1Char('-'))
            exponent += Text[q++];
        const qsizetype first = q;
        while (isDigit(at(q)))
            exponent += Text[q++];
        // An "e" counts only with a digit behind it: "12e3" stays whole, while "12e+" gives "12".
        if (q > first)
            out += QLatin1Char('e') + exponent;
    }
    return out;
}

// NNN-NNN-NN-NN and the like: a dash before each 1-based digit position given that exists.
QString dashed(const QString& Digits, std::initializer_list<int> Before)
{
    QString out = Digits;
    int inserted = 0;
    for (int position : Before) {
        if (position > Digits.size())
            break;
        // Each dash already put in shifts the later places by one: 1234567890 with {4, 7, 9} gets
        // them at 3, 7 and 10 and becomes 123-456-78-90.
        out.insert(position - 1 + inserted++, QLatin1Char('-'));
    }
    return out;
}

// Trim as the run-time does: every character up to the blank goes.
QString trimControl(const QString& Text)
{
    // QString::trimmed would also take a no-break space, which stays here.
    qsizetype b = 0, e = Text.size();
    while (b < e && Text[b] <= QLatin1Char(' '))
        ++b;
    while (e > b && Text[e - 1] <= QLatin1Char(' '))
        --e;
    return Text.mid(b, e - b);
}

} // namespace

// ---- amount texts -----------------------------------------------------------------------

Currency ParseCalcAmountText(QString Text, QChar DecimalChar, QChar ThousandChar)
{
    if (Text.isEmpty())
        return Currency();
    qsizetype at = Text.indexOf(QLatin1String(",-"));
    if (at >= 0)
        Text.remove(at, 2);
    else if ((at = Text.indexOf(QString(DecimalChar) + QLatin1Char('-'))) >= 0)
        Text.remove(at, 2);
    // Example with a blank as ThousandChar: "1 234,50 zł" becomes "1 234.50 zł" here and
    // "1234.50zł" further down, and leadingNumber stops at the letter with 1234.50.
    at = Text.indexOf(QLatin1Char(','));
    if (at >= 0)
        Text[at] = QLatin1Char('.');
    qsizetype blanks = 0;
    while (blanks < Text.size() && Text[blanks] == QLatin1Char(' '))
        ++blanks;
    Text.remove(0, blanks);
    if (Text.endsWith(QLatin1Char(' ')) || Text.endsWith(QLatin1Char('%')))
        Text.chop(1);
    if (!ThousandChar.isNull())
        Text.remove(ThousandChar);
    Currency value;
    if (!TextToCurrency(leadingNumber(Text), QLatin1Char('.'), value))
        throw EQelOverflow();
    return value;
}

QString FormatCalcAmountText(Currency Value, QChar DecimalChar, QChar ThousandChar)
{
    const qint64 units = Value.units();
    // Whole grosze, halves away from zero; the magnitude as unsigned so that the lowest
    // amount has one too.
    const quint64 magnitude = units < 0 ? 0 - quint64(units) : quint64(units);
    // Example: -1234.565 is -12345650 units; 123456 grosze with 50 units left over round up to
    // 123457, written as -1 234,57 with a blank and a comma.
    const quint64 grosze = magnitude / 100 + (magnitude % 100 >= 50 ? 1 : 0);
    const QString whole = QString::number(grosze / 100);
    const QChar group = ThousandChar == DecimalChar ? QLatin1Char(' ') : ThousandChar;
    QString out;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0 && !group.isNull())
            out += group;
        out += whole[i];
    }
    out += DecimalChar + QStringLiteral("%1").arg(grosze % 100, 2, 10, QLatin1Char('0'));
    // An amount that rounds to zero loses its sign: -0.0049 is written with zeros only and no
    // minus.
    if (grosze != 0 && units < 0)
        out.prepend(QLatin1Char('-'));
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

// ---- numbers ----------------------------------------------------------------------------

int CompareFloatEps(long double A, long double B)
{
    return CompareFloat(A, B, 1e-7L);
}

// Negative Decimals count as 0; without the clamp the cast to a byte would turn -1 into 255.
long double RoundCalcValue(TPITFormulCalc*, int Decimals, bool Trunc, long double Value, long double Step)
{
    // A field holds at most a byte of decimals; beyond 127 the digits would not fit.
    const qint8 digits = GetRoundingDigits(quint8(std::clamp(Decimals, 0, 127)), double(Step));
    return Trunc ? TruncToDigits(digits, Value) : RoundToDigits(digits, Value);
}

// ---- number lists -----------------------------------------------------------------------

void ExcludeFieldNumbers(const TWordDynArray& Src, const TWordDynArray& Excluded, TWordDynArray& Dst, int& Count)
{
    // Only the first Count places of Dst are the result: a longer Dst keeps its old entries behind
    // them. Numbers repeated in Src are repeated in Dst.
    Count = 0;
    for (const quint16 n : Src) {
        if (std::find(Excluded.begin(), Excluded.end(), n) != Excluded.end())
            continue;
        if (size_t(Count) < Dst.size())
            Dst[size_t(Count)] = n;
        else
            Dst.push_back(n);
        ++Count;
    }
}

void AppendFieldNumbers(TWordDynArray& Numbers, const TWordDynArray& Values)
{
    // Values must be another vector than Numbers, because insert may not read from the vector it
    // is growing.
    Numbers.insert(Numbers.end(), Values.begin(), Values.end());
}

void FilterFieldNumbers(TCustomFormulCalc*, const TWordDynArray& Src, TWordDynArray& Dst, int Count,
                        const TChoiceSet& Set, int Base)
{
    if (Base == 0) {
        const size_t zeros = size_t(std::max(Count, -1) + 1);
        if (Dst.size() < zeros)
            Dst.resize(zeros);
        std::fill_n(Dst.begin(), zeros, quint16(0));
    }
    size_t next = 0;
    for (const quint16 n : Src) {
        // The signed difference keeps numbers below Base in the list: with Base 100 and 5 in Set,
        // 105 is left out, while 99 and 356 (offset 256) stay.
        const int offset = int(n) - Base;
        if (offset >= 0 && offset <= 255 && Set.test(size_t(offset)))
            continue;
        if (next < Dst.size())
            Dst[next] = n;
        else
            Dst.push_back(n);
        ++next;
    }
}

void TouchFieldRange(TCustomFormulCalc*, int, int)
{
}

// ---- identifiers ------------------------------------------------------------------------

QString FormatTaxId(const QString& Text, int Mode)
{
    if (Mode == 0)
        return trimControl(Text).remove(QLatin1Char('-'));
    if (Mode == 10) {
        QString kept;
        for (const QChar c : UpperCasePL(Text))
            if (isDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
                kept += c;
        if (kept.size() <= 10)
            return kept;
        // Example: "PL 123-456-78-90x" is kept as PL1234567890X, 13 characters, and the letter at
        // its end goes, leaving PL1234567890.
        QString out = kept.left(2);
        for (qsizetype i = 2; i < kept.size(); ++i)
            if (isDigit(kept[i]))
                out += kept[i];
        return out;
    }
    const QString digits = FormatujTekst(1, Text);
    if (Mode == 1)
        return dashed(digits, {4, 7, 9});
    if (Mode == 2)
        return dashed(digits, {4, 6, 8});
    return digits;
}

QString BirthDateFromPesel(const QString& Pesel, const QString& DateFormat)
{
    if (GetIdentifierKind(Pesel) != 3 || !IsValidPESEL(Pesel))
        return QString();
    const QDate date = BirthDateFromPESEL(Pesel);
    double serial = 0;
    if (!date.isValid() || !EncodeDateSerial(date.year(), date.month(), date.day(), serial))
        return QString();
    return FormatDateText(serial, DateFormat, QLatin1Char('-'));
}
