/*
 * Rounds numbers to a power-of-ten step in two stages: roundSteps turns the value into a whole
 * count of steps, then toExtended or toCurrency turns that count back into an amount. The public
 * rounding functions differ in mode, result type and whether the value is pre-rounded. The text
 * routines build on each other: ValInteger reads one integer, ParseVersionString packs up to four
 * into 64 bits, and CompareVersionStrings compares two packed values.
 */
#include "base/Rounding.h"

#include "base/QelError.h"

#include <cmath>

namespace {

enum class Mode { Round, Trunc, RoundUp };

struct Scaled {
    qint64 t;  // the rounded count of steps
    qint64 p;  // 10 ^ |Digits|
    bool divide;  // the result is t / p (Digits <= 0), else t * p
};

qint64 powerOfTen(int n)
{
    // 10^18 is the largest power of ten a qint64 holds.
    if (n > 18)
        throw EQelOverflow();
    return roundToInt64OrThrow(std::pow(10.0L, n));
}

Scaled roundSteps(qint8 digits, long double x, Mode mode, bool preRound)
{
    const long double sign = x >= 0 ? 1 : -1;
    Scaled s;
    s.p = powerOfTen(digits < 0 ? -digits : digits);
    s.divide = digits <= 0;
    long double e = s.divide ? x * s.p : x / s.p;
    // Keeps four decimals of a step so that binary noise cannot spoil a half: 1.005 stored as
    // 1.00499999999999989 at Digits -2 gives 100.4999..., which becomes 100.5 and ends as 1.01. It
    // also narrows the range, as e * 10000 must fit 64 bits.
    if (preRound)
        e = static_cast<long double>(roundToInt64OrThrow(e * 10000)) / 10000;
    s.t = truncToInt64OrThrow(e);
    const long double frac = std::fabs(e - static_cast<long double>(s.t));
    bool away = false;
    switch (mode) {
    // frac carries no sign, so halves go away from zero: -2.5 at Digits 0 has t = -2 and ends as
    // -3.
    case Mode::Round: away = frac >= 0.5L; break;
    case Mode::Trunc: break;
    // An excess below 1e-9 of a step counts as noise; a larger one moves a whole step away from
    // zero.
    case Mode::RoundUp: away = !(frac < 1e-9L); break;
    }
    if (away)
        s.t += static_cast<qint64>(sign);
    return s;
}

long double toExtended(const Scaled& s)
{
    if (s.divide)
        return static_cast<long double>(s.t) / s.p;
    qint64 r;
    if (__builtin_mul_overflow(s.t, s.p, &r))
        throw EQelOverflow();
    return static_cast<long double>(r);
}

Currency toCurrency(const Scaled& s)
{
    return Currency::fromUnits(roundToInt64OrThrow(toExtended(s) * Currency::Scale));
}

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

long double RoundToDigits(qint8 Digits, long double X)
{
    return toExtended(roundSteps(Digits, X, Mode::Round, true));
}

Currency RoundToDigitsCurr(qint8 Digits, long double X)
{
    return toCurrency(roundSteps(Digits, X, Mode::Round, true));
}

long double TruncToDigits(qint8 Digits, long double X)
{
    // Without pre-rounding 1.99999 at Digits 0 gives 1; pre-rounding would lift it to 2 first.
    return toExtended(roundSteps(Digits, X, Mode::Trunc, false));
}

Currency TruncToDigitsCurr(qint8 Digits, long double X)
{
    return toCurrency(roundSteps(Digits, X, Mode::Trunc, false));
}

long double RoundUpToDigits(qint8 Digits, long double X)
{
    return toExtended(roundSteps(Digits, X, Mode::RoundUp, false));
}

Currency RoundUpToDigitsCurr(qint8 Digits, long double X)
{
    // Pre-rounding drops an excess that RoundUpToDigits still counts: 1.0000001 at Digits -2 gives
    // 1.00 here and 1.01 there.
    return toCurrency(roundSteps(Digits, X, Mode::RoundUp, true));
}

qint8 GetRoundingDigits(quint8 Decimals, double RoundStep)
{
    if (RoundStep == 0)
        return static_cast<qint8>(-static_cast<int>(Decimals));
    int n = 0;
    if (RoundStep < 1) {
        do {
            --n;
            RoundStep *= 10;
        } while (RoundStep < 1 && n > -127);
        // Never finer than the field's decimals: step 0.001 with Decimals 2 gives -2, not -3.
        return static_cast<qint8>(n < -static_cast<int>(Decimals) ? -static_cast<int>(Decimals) : n);
    }
    // A step between powers of ten goes to the next one up: 5 gives 1 (tens), 100 gives 2.
    while (RoundStep > 1 && n < 127) {
        ++n;
        RoundStep /= 10;
    }
    return static_cast<qint8>(n);
}

int CompareFloat(long double X, long double Y, long double Eps)
{
    if (std::fabs(X - Y) < Eps)
        return 0;
    return X < Y ? -1 : 1;
}

long double NormalizeAngle(long double Degrees)
{
    long double q = Degrees / 360;
    // The remainder keeps the sign of Degrees, hence the correction below: -30 becomes 330, while
    // 750 gives 30 directly.
    long double r = (q - std::truncl(q)) * 360;
    if (r < 0)
        r += 360;
    return r;
}

int ValInteger(const QString& Text, qint64& Value)
{
    Value = 0;
    const qsizetype n = Text.size();
    qsizetype i = 0;
    while (i < n && Text[i] == QLatin1Char(' '))
        ++i;
    if (i >= n)
        return int(i) + 1;
    bool negative = false;
    if (Text[i] == QLatin1Char('-') || Text[i] == QLatin1Char('+')) {
        negative = Text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && (Text[i] == QLatin1Char('$') || Text[i] == QLatin1Char('x') || Text[i] == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < n && Text[i] == QLatin1Char('0') && (Text[i + 1] == QLatin1Char('x') || Text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return int(i) + 1;
    quint64 v = 0;
    for (; i < n; ++i) {
        const int d = digitValue(Text[i]);
        // The negative range reaches one further, to 2^63. The test below divides instead of
        // multiplying, so v itself cannot overflow.
        const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
        if (d < 0 || d >= base || v > (limit - d) / base) {
            Value = static_cast<qint64>(v > quint64(INT64_MAX) ? INT64_MAX : v);
            return int(i) + 1;
        }
        v = v * base + d;
    }
    // Negated while unsigned, so that 2^63 becomes the lowest qint64 without signed overflow.
    Value = negative ? static_cast<qint64>(0 - v) : static_cast<qint64>(v);
    return 0;
}

void ParseVersionString(const QString& Text, quint64& Value, bool& Failed)
{
    Value = 0;
    if (!Text.startsWith(QLatin1String("V_"))) {
        Failed = true;
        return;
    }
    QString rest = Text.mid(2);
    int shift = 48;
    for (int k = 0; k < 4; ++k) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        const QString item = dot < 0 ? rest : rest.left(dot);
        qint64 number = 0;
        if (item.isEmpty() || ValInteger(item, number) != 0 || number < INT32_MIN || number > UINT32_MAX) {
            Failed = true;
            return;
        }
        Value |= (quint64(number) & 0xFFFF) << shift;
        shift -= 16;
        if (dot < 0)
            return;
        rest = rest.mid(dot + 1);
    }
}

qint8 CompareVersionStrings(const QString& A, const QString& B)
{
    quint64 a = 0, b = 0;
    bool failed = false;
    ParseVersionString(A, a, failed);
    if (failed)
        return -2;
    ParseVersionString(B, b, failed);
    if (failed)
        return -2;
    // Compared as signed: a first number of 32768 or more sets the top bit and sorts below the
    // smaller ones.
    const auto sa = static_cast<qint64>(a), sb = static_cast<qint64>(b);
    return sa < sb ? -1 : (sa > sb ? 1 : 0);
}
