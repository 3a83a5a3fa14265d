/*
 * Converts dates, times, numbers and amounts between text and value, and builds on that the field
 * classes that hold one value each. Text set on a field is scanned, rounded where the field asks
 * for it and stored as a variant; reading goes back through the formatting functions with the
 * shared default format settings. Float and currency fields can also evaluate a formula, keeping
 * its text and an error state beside the value, in companion string fields when these are switched
 * on. Fields register themselves with a data set, which finds them by name but does not own them.
 * A table of factories, filled by the two registration functions at the end, decides which class
 * is made for a field type.
 */
#include "base/QelFields.h"

#include "base/ExprParser.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Rounding.h"
#include "base/Seams.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

int TwoDigitYearCenturyWindow = 50;

// The settings are built on the first call and shared from then on, so constructors that run
// during start-up can use them too.
const TFormatSettings& DefaultFormatSettings()
{
    static const TFormatSettings settings;
    return settings;
}

// ---------------------------------------------------------------------------------------
// Dates
// ---------------------------------------------------------------------------------------

namespace {

// Accepts ASCII digits alone. QChar::isDigit would also take digits of other scripts, and the
// callers that subtract '0' would then compute wrong values.
bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Returns a code unit to be compared with an ASCII capital; characters outside a to z come back
// unchanged.
int upperAscii(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') ? u - 32 : u;
}

enum class DateOrder { MDY, DMY, YMD };

// The first of the letters Y, M or D in the format, in either case, settles the whole order:
// "dd.mm.yyyy" gives DMY. A format with none of them counts as MDY.
DateOrder dateOrder(const QString& format)
{
    for (const QChar c : format) {
        switch (upperAscii(c)) {
        case 'Y': return DateOrder::YMD;
        case 'M': return DateOrder::MDY;
        case 'D': return DateOrder::DMY;
        default: break;
        }
    }
    return DateOrder::MDY;
}

// A reading position in a text. It holds a reference, so the text must outlive the scanner.
struct Scanner {
    const QString& s;
    qsizetype pos = 0;

    void blanks()
    {
        while (pos < s.size() && s[pos] == QLatin1Char(' '))
            ++pos;
    }
    // At most four digits' worth of value, as the run-time's date reading does.
    bool number(int& n, int& length)
    {
        blanks();
        const qsizetype start = pos;
        n = 0;
        // The limit is on the value, not on the number of digits: "20245" stops after 2024 and
        // leaves the 5 to be refused by the caller, while "00012" is read whole. The value
        // therefore stays at or below 9999 and cannot overflow.
        while (pos < s.size() && isDigit(s[pos]) && n < 1000) {
            n = n * 10 + (s[pos].unicode() - '0');
            ++pos;
        }
        // Counts leading zeros as well, which lets scanDate tell the year "0024" from "24".
        length = int(pos - start);
        return length > 0;
    }
    // On a mismatch the position moves past blanks at most, so a caller can try an optional
    // separator and go on reading.
    bool character(QChar c)
    {
        blanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
};

} // namespace

// Serial is left untouched when the date does not exist, for example 30 February, or when the year
// is outside 1 to 9999.
bool EncodeDateSerial(int Year, int Month, int Day, double& Serial)
{
    if (Year < 1 || Year > 9999 || !QDate::isValid(Year, Month, Day))
        return false;
    Serial = static_cast<double>(DateToDayNumber(QDate(Year, Month, Day)));
    return true;
}

bool DecodeDateSerial(double Serial, int& Year, int& Month, int& Day)
{
    // A serial that gives no valid date leaves the three results unset, so they may be read only
    // after a true result.
    const QDate d = DayNumberToDate(Serial);
    if (!d.isValid())
        return false;
    Year = d.year();
    Month = d.month();
    Day = d.day();
    // QDate also knows years before 1; those are reported as a failure although the results are
    // filled in.
    return d.isValid() && Year >= 1;
}

namespace {

// CurrentYear() is asked only when the text needs the year (two numbers, or a year of one or
// two digits).
template <class TYear>
bool scanDate(const QString& Text, const QString& Format, QChar Separator, const TYear& CurrentYear, int Window,
              double& Serial)
{
    // Reads two or three numbers with the separator between them. What the numbers mean depends on
    // the format's letter order alone; its own separators and digit counts are not checked.
    Scanner sc{Text};
    int n1, n2, n3, l1, l2, l3;
    if (!(sc.number(n1, l1) && sc.character(Separator) && sc.number(n2, l2)))
        return false;
    const DateOrder order = dateOrder(Format);
    int y, m, d;
    // A separator after the second number commits the text to a third one, so "12.03." is refused
    // while "12.03" is a day and month of the current year.
    if (sc.character(Separator)) {
        if (!sc.number(n3, l3))
            return false;
        int yearLength;
        switch (order) {
        case DateOrder::MDY: y = n3; yearLength = l3; m = n1; d = n2; break;
        case DateOrder::DMY: y = n3; yearLength = l3; m = n2; d = n1; break;
        default: y = n1; yearLength = l1; m = n2; d = n3; break;
        }
        // A short year is placed in the hundred years that start at the current year less the
        // window. With 2024 and 50 the base is 1974: 80 becomes 1980, while 30 becomes 1930, lies
        // below the base and moves to 2030. A window of 0 takes the century of the current year
        // without the shift.
        if (yearLength <= 2) {
            const int base = CurrentYear() - Window;
            y += base / 100 * 100;
            if (Window > 0 && y < base)
                y += 100;
        }
    } else {
        // With two numbers the year is missing, so a YMD format reads month and day in the same
        // order as MDY.
        y = CurrentYear();
        if (order == DateOrder::DMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    }
    // One closing separator is accepted after three numbers, as in "12.03.2024.". After two
    // numbers it cannot match here, because it was already tried above.
    sc.character(Separator);
    sc.blanks();
    // Text left over refuses the date, which is also how a fifth digit of the year is caught.
    if (sc.pos < Text.size())
        return false;
    return EncodeDateSerial(y, m, d, Serial);
}

} // namespace

bool ScanDateText(const QString& Text, const QString& Format, QChar Separator, int CurrentYear, int Window,
                  double& Serial)
{
    // Wraps a year the caller already holds, so that both overloads share one scanner.
    return scanDate(Text, Format, Separator, [CurrentYear] { return CurrentYear; }, Window, Serial);
}

bool ScanDateText(const QString& Text, const QString& Format, QChar Separator, int (*CurrentYear)(), int Window,
                  double& Serial)
{
    return scanDate(Text, Format, Separator, CurrentYear, Window, Serial);
}

// Walks through the pattern: a run of one letter D, M or Y becomes a number, '/' becomes the
// separator, quoted text is copied and other characters pass as they are. A serial without a valid
// date gives an empty text.
QString FormatDateText(double Serial, const QString& Pattern, QChar Separator)
{
    int y, m, d;
    if (!DecodeDateSerial(Serial, y, m, d))
        return QString();
    QString out;
    out.reserve(Pattern.size() + 2);
    // digits padded with zeros, as arg(value, width, 10, '0') writes them; it is spelled out
    // because dates are formatted on every verifying pass
    const auto number = [&out](int value, int width) {
        // The digit loop below needs a value of zero or more, since the remainder of a negative
        // number would give characters below '0'.
        if (value < 0) {
            out += QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
            return;
        }
        char digits[12];
        int n = 0;
        // The digits come out last first and are written back in reverse; the do loop makes sure
        // that 0 still yields one digit. For 7 with width 2 there is one digit and one zero of
        // padding, giving "07".
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value > 0);
        for (int pad = width - n; pad > 0; --pad)
            out += QLatin1Char('0');
        while (n > 0)
            out += QLatin1Char(digits[--n]);
    };
    qsizetype i = 0;
    while (i < Pattern.size()) {
        const QChar c = Pattern[i];
        const int u = upperAscii(c);
        if (u == 'D' || u == 'M' || u == 'Y') {
            int count = 0;
            while (i < Pattern.size() && upperAscii(Pattern[i]) == u) {
                ++count;
                ++i;
            }
            // One or two Y give the last two digits of the year, three or more give four. A single
            // D or M is written without padding and longer runs with two digits, so 5 March 2024
            // is "5.3.24" in "d.m.yy" and "05.03.2024" in "dd.mm.yyyy".
            if (u == 'Y')
                count <= 2 ? number(y % 100, 2) : number(y, 4);
            else
                number(u == 'D' ? d : m, count == 1 ? 1 : 2);
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // quoted text is copied without its quotes
            const qsizetype end = Pattern.indexOf(c, i + 1);
            // A quote that is not closed takes the rest of the pattern; the position then passes
            // the end and the loop stops.
            const qsizetype stop = end < 0 ? Pattern.size() : end;
            out += Pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        out += c == QLatin1Char('/') ? Separator : c;
        ++i;
    }
    return out;
}

// Reads hours and minutes, with seconds optional. DayFraction is set on success alone.
bool ScanTimeText(const QString& Text, QChar Separator, double& DayFraction)
{
    Scanner sc{Text};
    int h, m, s = 0, l;
    if (!(sc.number(h, l) && sc.character(Separator) && sc.number(m, l)))
        return false;
    // Seconds may be missing, but a separator after the minutes demands them: "12:30" passes and
    // "12:30:" does not.
    if (sc.character(Separator) && !sc.number(s, l))
        return false;
    sc.blanks();
    if (sc.pos < Text.size() || h > 23 || m > 59 || s > 59)
        return false;
    // The result is a part of a day: 6:00 is 21600 seconds of 86400, which is 0.25.
    DayFraction = (h * 3600 + m * 60 + s) / 86400.0;
    return true;
}

QString FormatTimeText(double DayFraction, QChar Separator)
{
    // The fraction is taken without its sign, so -2.25 shows 06:00:00 just as 2.25 does.
    // TQELDateTimeField::SetAsString builds negative serials to match this.
    const double f = std::fabs(DayFraction - std::trunc(DayFraction));
    // Rounding to whole seconds can reach 86400, for instance from 0.999999, and would print
    // 24:00:00; the cap keeps it at 23:59:59.
    const int seconds = std::min(86399, static_cast<int>(std::lround(f * 86400.0)));
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return two(seconds / 3600) + Separator + two(seconds / 60 % 60) + Separator + two(seconds % 60);
}

// ---------------------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------------------

namespace {

// A number text split into its sign, its significant digits and a power of ten:
// value = Digits x 10^Exponent.
struct NumberText {
    bool negative = false;
    // Most significant digit first, without leading zeros but with trailing ones; empty when the
    // number is zero.
    QByteArray digits;
    int exponent = 0;
};

// Out must be freshly made, because digits are appended to it. "-12,50" with a comma as the
// decimal separator gives negative, digits "1250" and exponent -2. Blanks are allowed before and
// after the number but not inside it.
bool scanNumber(const QString& text, QChar decimal, NumberText& out)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        out.negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int count = 0;
    int fraction = 0;
    bool point = false;
    for (; i < n; ++i) {
        if (isDigit(text[i])) {
            ++count;
            if (point)
                ++fraction;
            // leading zeros carry no digit; after the point they still count as places
            if (!out.digits.isEmpty() || text[i] != QLatin1Char('0'))
                out.digits.append(char(text[i].unicode()));
        } else if (text[i] == decimal && !point) {
            // A second decimal separator ends the digits here and is then refused as leftover
            // text.
            point = true;
        } else {
            break;
        }
    }
    // Requires at least one digit on either side of the point: ",5" and "5," pass, a lone sign or
    // point does not.
    if (count == 0)
        return false;
    int exponent = 0;
    if (i < n && upperAscii(text[i]) == 'E') {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            negativeExponent = text[i] == QLatin1Char('-');
            ++i;
        }
        int expDigits = 0;
        while (i < n && isDigit(text[i])) {
            // Further digits are read but not added once the exponent reaches 100000, which keeps
            // it below a million and the int from overflowing.
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i].unicode() - '0');
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
        if (negativeExponent)
            exponent = -exponent;
    }
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    if (i < n)
        return false;
    // Each decimal place read lowers the power of ten by one: "0,050" leaves the digits "50" with
    // three places, so 50 x 10^-3.
    out.exponent = exponent - fraction;
    // Makes "-0" the same as "0".
    if (out.digits.isEmpty())
        out.negative = false;
    return true;
}

} // namespace

// Value is set to 0 before scanning, so text that cannot be read as a number leaves 0 there
// together with a false result.
bool TextToExtended(const QString& Text, QChar DecimalSeparator, long double& Value)
{
    Value = 0;
    NumberText t;
    if (!scanNumber(Text, DecimalSeparator, t))
        return false;
    if (t.digits.isEmpty())
        return true;
    // Rewritten without a decimal point, "-12,50" becomes "-1250e-2", so the conversion does not
    // depend on the separator in use.
    QByteArray plain = (t.negative ? "-" : "") + t.digits + 'e' + QByteArray::number(t.exponent);
    return PlainTextToExtended(plain, Value);
}

// Works on the decimal digits in whole numbers, counting units of 1/10000, so no binary rounding
// enters an amount. Value is zero when false is returned.
bool TextToCurrency(const QString& Text, QChar DecimalSeparator, Currency& Value)
{
    Value = Currency();
    NumberText t;
    if (!scanNumber(Text, DecimalSeparator, t))
        return false;
    // The four decimals of the unit move the point: "12,5" has digits "125" and exponent -1, so
    // the shift is 3 and six digits are kept, giving 125000 units.
    const int shift = t.exponent + 4;
    const int length = int(t.digits.size());
    const int keep = length + shift;  // digits before the unit point
    // The largest 64-bit count of units has 19 digits, so 20 cannot fit; the limit also keeps the
    // 128-bit sum from overflowing.
    if (keep > 19)
        return false;
    unsigned __int128 units = 0;
    for (int k = 0; k < keep; ++k)
        units = units * 10 + (k < length ? t.digits[k] - '0' : 0);
    // The first dropped digit decides, and an exact half goes to the even unit: 0.00005 becomes 0
    // units and 0.00015 becomes 2. With a negative keep the number is below a tenth of a unit and
    // stays 0.
    if (keep >= 0 && keep < length) {
        const char first = t.digits[keep];
        bool rest = false;
        for (int k = keep + 1; k < length; ++k)
            rest = rest || t.digits[k] != '0';
        if (first > '5' || (first == '5' && (rest || (units & 1))))
            ++units;
    }
    // The negative side reaches one unit further, as in two's complement.
    const unsigned __int128 limit = t.negative ? (unsigned __int128)1 << 63 : ((unsigned __int128)1 << 63) - 1;
    if (units > limit)
        return false;
    const quint64 u = static_cast<quint64>(units);
    // The sign is applied in unsigned arithmetic, because negating the lowest 64-bit value as a
    // signed number would overflow.
    Value = Currency::fromUnits(t.negative ? static_cast<qint64>(0 - u) : static_cast<qint64>(u));
    return true;
}

namespace {

// The significant digits and exponent of X when X is the nearest value to a number of at most
// four decimals (every amount) whose digits fit in Precision (at most 18): then the first
// rounding below gives exactly these digits, and they are read without the long conversion.
bool fourDecimalDigits(long double X, int Precision, QByteArray& Digits, int& Exponent)
{
    const long double a = std::fabs(X);
    // Written as a negated comparison so that NaN is refused too. Below 10^14 the units stay
    // within 10^18 and fit a long long.
    if (Precision < 1 || Precision > 18 || !(a < 1e14L))
        return false;
    const long long units = std::llround(a * 10000.0L);
    // Dividing back must return the same value; otherwise X has more than four decimals and the
    // caller takes its digits the long way.
    if (units <= 0 || static_cast<long double>(units) / 10000.0L != a)
        return false;
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, units);
    int length = static_cast<int>(res.ptr - buf);
    // The point stands before the first digit: 12.5 is 125000 units, six digits long, so the
    // exponent is 2 and the trimmed digits "125" mean 0.125 x 10^2.
    Exponent = length - 4;
    while (length > 0 && buf[length - 1] == '0')
        --length;
    // More digits than Precision would still need a rounding, which is not done here.
    if (length > Precision)
        return false;
    Digits = QByteArray(buf, length);
    return true;
}

} // namespace

// Yields digits and an exponent with the value 0.Digits x 10^Exponent, trailing zeros removed.
// Zero, NaN and infinities return the default result without digits, and so does a value that
// rounds to zero, which therefore carries no minus sign.
TFloatDecimal FloatToDecimal(long double X, int Precision, int Decimals)
{
    TFloatDecimal r;
    if (!std::isfinite(X) || X == 0)
        return r;
    QByteArray digits;
    int exponent = 0;
    const bool exact = fourDecimalDigits(X, Precision, digits, exponent);
    if (!exact) {
        char buf[64];
        // Scientific form with 29 places gives 30 significant digits, well over what Precision is
        // asked to keep by the callers here.
        const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(X), std::chars_format::scientific, 29);
        const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
        const size_t e = text.find('e');
        for (size_t k = 0; k < e; ++k)
            if (text[k] != '.')
                digits.append(text[k]);
        // Scientific form has one digit before the point and this form has none, hence the added
        // 1: 1.25e+01 has exponent 2 here.
        exponent = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;
    }
    // Keeps the first Keep digits, the last one rounded half away from zero.
    const auto roundAt = [&digits, &exponent](long long keepWide) {
        // A negative count means that the value lies below a tenth of the last place wanted, so it
        // rounds to zero. A count of 0 still goes on, because the first digit may round up: 0.5
        // with no decimals becomes 1.
        if (keepWide < 0) {
            digits.clear();
            return;
        }
        const int keep = static_cast<int>(std::min<long long>(keepWide, digits.size()));
        if (keep >= digits.size())
            return;
        const bool up = digits[keep] >= '5';
        digits.truncate(keep);
        if (!up)
            return;
        // The carry runs left over nines. For 99.95 with one decimal, "9995" is cut to "999",
        // turns into "000" and gets a new leading 1, and the raised exponent makes it 100.
        int k = keep - 1;
        while (k >= 0 && digits[k] == '9')
            digits[k--] = '0';
        if (k >= 0) {
            ++digits[k];
        } else {
            digits.prepend('1');
            ++exponent;
        }
    };
    // first to the significant digits, which takes away the noise of the binary value
    // (1.005 is held as 1.00499...), then to the decimals asked for
    if (!exact)
        roundAt(Precision);
    // Turns decimals after the point into a count of digits from the first one: 1.005 has exponent
    // 1, so two decimals keep three digits, and "1005" becomes "101", which is 1.01. The sum is
    // wide because both parts are added before any limit applies.
    const long long decimalsKeep = static_cast<long long>(exponent) + Decimals;
    if (decimalsKeep < Precision)
        roundAt(decimalsKeep);
    while (!digits.isEmpty() && digits.endsWith('0'))
        digits.chop(1);
    if (digits.isEmpty())
        return r;
    r.Negative = X < 0;
    r.Digits = digits;
    r.Exponent = exponent;
    return r;
}

namespace {

// Puts the separator wherever a multiple of three digits remains, so 1234567 splits before the 2
// and the 5. A null separator switches grouping off.
QString groupThousands(const QString& integer, QChar separator)
{
    if (separator.isNull())
        return integer;
    QString out;
    const qsizetype n = integer.size();
    for (qsizetype k = 0; k < n; ++k) {
        if (k > 0 && (n - k) % 3 == 0)
            out += separator;
        out += integer[k];
    }
    return out;
}

// Integer and fraction digit texts of a decimal, the fraction padded to at least MinDecimals.
void splitDecimal(const TFloatDecimal& d, int minIntegerDigits, int minDecimals, QString& integer,
                  QString& fraction)
{
    integer.clear();
    fraction.clear();
    const int n = int(d.Digits.size());
    // Places the digits cannot fill get zeros: digits "12" with exponent 4 give the integer
    // "1200". With an exponent of zero or less the integer stays empty until it is padded.
    for (int k = 0; k < d.Exponent; ++k)
        integer += QLatin1Char(k < n ? d.Digits[k] : '0');
    // a small number's fraction starts with zeros (k < 0)
    for (int k = d.Exponent; k < n; ++k)
        fraction += QLatin1Char(k < 0 ? '0' : d.Digits[k]);
    while (integer.size() < minIntegerDigits)
        integer.prepend(QLatin1Char('0'));
    while (fraction.size() < minDecimals)
        fraction += QLatin1Char('0');
}

} // namespace

namespace {

// FloatToFixedText of an amount (zero, or the nearest value to a number of at most four
// decimals below 10^14) with at most four decimals and 18 significant digits: made from its
// units, as the digit road would make it (rounded half away from zero, no sign when it rounds
// to zero). False for anything else. Amounts are written on every calculated write.
bool amountToFixedText(long double X, int Precision, int Decimals, QChar DecimalSeparator, QChar ThousandSeparator,
                       bool& Negative, QString& Out)
{
    // Returns false before touching Negative or Out, so the caller can go on to the general way.
    if (Precision != 18 || Decimals < 0 || Decimals > 4)
        return false;
    const long double a = std::fabs(X);
    if (!(a < 1e14L))
        return false;
    const long long units = std::llround(a * 10000.0L);
    if (static_cast<long double>(units) / 10000.0L != a)
        return false;
    static constexpr long long Tens[] = {1, 10, 100, 1000, 10000};
    // Half a step is added before the division. For 12.3456 and two decimals the step is 100:
    // 123456 + 50 gives 1235, which splits into 12 and 35.
    const long long step = Tens[4 - Decimals];
    const long long rounded = (units + step / 2) / step;
    // An amount that rounds to zero loses its minus: -0.004 with two decimals is 40 units and
    // rounds to 0.
    Negative = X < 0 && rounded != 0;
    char digits[24];
    const auto res = std::to_chars(digits, digits + sizeof digits, rounded / Tens[Decimals]);
    const int n = static_cast<int>(res.ptr - digits);
    // written into one buffer and made a text once (at most 14 digits, 4 separators, 5 decimals)
    QChar text[32];
    int at = 0;
    for (int k = 0; k < n; ++k) {
        if (k > 0 && (n - k) % 3 == 0 && !ThousandSeparator.isNull())
            text[at++] = ThousandSeparator;
        text[at++] = QLatin1Char(digits[k]);
    }
    if (Decimals > 0) {
        text[at++] = DecimalSeparator;
        // The places are filled from the last one back, which keeps leading zeros, so a fraction
        // of 5 in two places is "05".
        long long fraction = rounded % Tens[Decimals];
        for (int k = Decimals - 1; k >= 0; --k, fraction /= 10)
            text[at + k] = QLatin1Char(char('0' + fraction % 10));
        at += Decimals;
    }
    Out = QString(text, at);
    return true;
}

} // namespace

// The text carries no sign; the caller must place a minus itself when Negative is set. There is at
// least one integer digit, so 0.5 with two decimals starts with a zero.
QString FloatToFixedText(long double X, int Precision, int Decimals, QChar DecimalSeparator,
                         QChar ThousandSeparator, bool& Negative)
{
    if (QString out; amountToFixedText(X, Precision, Decimals, DecimalSeparator, ThousandSeparator, Negative, out))
        return out;
    const TFloatDecimal d = FloatToDecimal(X, Precision, Decimals);
    Negative = d.Negative;
    QString integer, fraction;
    splitDecimal(d, 1, Decimals, integer, fraction);
    QString out = groupThousands(integer, ThousandSeparator);
    if (Decimals > 0)
        out += DecimalSeparator + fraction;
    return out;
}

QString FloatToGeneralText(long double X, int Precision, QChar DecimalSeparator)
{
    // So many decimals leave the second rounding in FloatToDecimal without effect, and Precision
    // alone limits the digits.
    const TFloatDecimal d = FloatToDecimal(X, Precision, 100000);
    if (d.Digits.isEmpty())
        return QStringLiteral("0");
    QString out = d.Negative ? QStringLiteral("-") : QString();
    // Exponent form is used when the integer part has more than Precision digits or when more than
    // three zeros follow the point: 0.00012 stays plain, while 0.000012 becomes 1.2E-5.
    if (d.Exponent > Precision || d.Exponent < -3) {
        out += QLatin1Char(d.Digits[0]);
        if (d.Digits.size() > 1)
            out += DecimalSeparator + QString::fromLatin1(d.Digits.mid(1));
        out += QLatin1Char('E') + QString::number(d.Exponent - 1);
        return out;
    }
    QString integer, fraction;
    splitDecimal(d, 1, 0, integer, fraction);
    out += integer;
    if (!fraction.isEmpty())
        out += DecimalSeparator + fraction;
    return out;
}

// With space and comma as separators, -1234.5 in the pattern ",#0.00 zł" gives "-1 234,50 zł".
QString FormatFloatPattern(long double X, const QString& Pattern, const TFormatSettings& Settings)
{
    // prefix text, the number section of # 0 , . and suffix text
    const auto special = [](QChar c) {
        return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
    };
    // The section starts at the first special character, even one inside quotes, and ends at the
    // first other character. Placeholders after that are copied as plain text.
    qsizetype start = 0;
    while (start < Pattern.size() && !special(Pattern[start]))
        ++start;
    qsizetype end = start;
    while (end < Pattern.size() && special(Pattern[end]))
        ++end;
    const QString section = Pattern.mid(start, end - start);
    const auto literal = [](QString text) {
        text.remove(QLatin1Char('"'));
        text.remove(QLatin1Char('\''));
        return text;
    };
    // A comma anywhere in the section turns grouping on; its position does not matter.
    const bool thousands = section.contains(QLatin1Char(','));
    const qsizetype point = section.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? section : section.left(point);
    const QString fracPart = point < 0 ? QString() : section.mid(point + 1);
    const int minInteger = int(intPart.count(QLatin1Char('0')));
    // A '0' demands a digit and a '#' allows one, so "0.0#" writes between one and two decimals.
    const int maxDecimals = int(fracPart.count(QLatin1Char('0')) + fracPart.count(QLatin1Char('#')));
    const int minDecimals = int(fracPart.count(QLatin1Char('0')));

    const TFloatDecimal d = FloatToDecimal(X, 18, maxDecimals);
    QString integer, fraction;
    splitDecimal(d, minInteger, minDecimals, integer, fraction);
    // A pattern such as "#" demands no digit, so zero would otherwise show as nothing.
    if (integer.isEmpty() && fraction.isEmpty())
        integer = QStringLiteral("0");
    QString number = groupThousands(integer, thousands ? Settings.ThousandSeparator : QChar());
    if (!fraction.isEmpty())
        number += Settings.DecimalSeparator + fraction;
    // The minus goes in front of the prefix text, not directly before the digits.
    return (d.Negative ? QStringLiteral("-") : QString()) + literal(Pattern.left(start)) + number +
           literal(Pattern.mid(end));
}

// ---------------------------------------------------------------------------------------
// Field value classes
// ---------------------------------------------------------------------------------------

TQELDataSet::~TQELDataSet()
{
    // Runs over a copy, because SetDataSet removes the field from m_fields during the loop. The
    // fields are detached, not deleted, and live on without a data set.
    for (TQELField* f : std::vector<TQELField*>(m_fields))
        f->SetDataSet(nullptr);
}

// Ignores case. Among equal names the field registered first wins, and null means that there is
// none.
TQELField* TQELDataSet::FindField(const QString& Name) const
{
    for (TQELField* f : m_fields)
        if (f->FieldName.compare(Name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TQELField::TQELField(TQELFieldType Type)
    : m_type(Type)
{
}

TQELField::~TQELField()
{
    // Takes the field off the data set's list, which would otherwise keep a pointer to a destroyed
    // object.
    SetDataSet(nullptr);
}

// Keeps both sides in step: the field leaves the old list before it joins the new one, so it
// stands in one list at most. Null just detaches it.
void TQELField::SetDataSet(TQELDataSet* DataSet)
{
    if (DataSet == m_dataSet)
        return;
    if (m_dataSet)
        std::erase(m_dataSet->m_fields, this);
    m_dataSet = DataSet;
    if (m_dataSet)
        m_dataSet->m_fields.push_back(this);
}

void TQELField::Clear()
{
    m_value = QVariant();
}

QString TQELField::GetAsString() const
{
    return IsNull() ? QString() : m_value.toString();
}

void TQELField::SetAsString(const QString& Value)
{
    m_value = Value;
}

QString TQELField::GetText(bool) const
{
    return GetAsString();
}

// An empty set of characters accepts any character.
bool TQELField::IsValidChar(QChar C) const
{
    return m_validChars.isEmpty() || m_validChars.contains(C);
}

void TQELField::Loaded()
{
    m_loading = false;
}

TQELIntegerField::TQELIntegerField()
    : TQELField(TQELFieldType::Integer)
{
    m_validChars = QStringLiteral("+-0123456789");
}

void TQELIntegerField::SetAsString(const QString& Value)
{
    if (Value.isEmpty()) {
        Clear();
        return;
    }
    // The text is checked before anything is stored, so a refused text leaves the previous value.
    // Numbers outside 32 bits get the same message as text that is no number.
    qint64 n = 0;
    if (ValInteger(Value, n) != 0 || n < INT32_MIN || n > INT32_MAX)
        throw EQelError(QStringLiteral("'%1' nie jest prawidłową liczbą całkowitą.").arg(Value));
    SetRawValue(int(n));
}

int TQELIntegerField::GetAsInteger() const
{
    return IsNull() ? 0 : Value().toInt();
}

void TQELIntegerField::SetAsInteger(int Value)
{
    SetRawValue(Value);
}

QString TQELBooleanField::GetAsString() const
{
    return IsNull() ? QString() : (GetAsBoolean() ? QStringLiteral("True") : QStringLiteral("False"));
}

// Takes 1 or 0, or True or False in any case; empty text clears the field and other text throws,
// leaving the value as it was.
void TQELBooleanField::SetAsString(const QString& Value)
{
    if (Value.isEmpty()) {
        Clear();
        return;
    }
    if (Value == QLatin1String("1") || Value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        SetAsBoolean(true);
    else if (Value == QLatin1String("0") || Value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        SetAsBoolean(false);
    else
        throw EQelError(QStringLiteral("'%1' nie jest prawidłową wartością logiczną.").arg(Value));
}

bool TQELBooleanField::GetAsBoolean() const
{
    return !IsNull() && Value().toBool();
}

void TQELBooleanField::SetAsBoolean(bool Value)
{
    SetRawValue(Value);
}

// --- float and currency ------------------------------------------------------------------

namespace {
const QString kBadNumber = QStringLiteral("Błędna liczba lub działanie.");
const QString kBadAmount = QStringLiteral("Błędna kwota lub działanie.");
const QString kNegative = QStringLiteral("Kwota nie może być ujemna.");
const QString kNotWhole = QStringLiteral("Należy wpisać kwotę zaokrągloną do pełnych złotych.");
const QString kFormulaChars = QStringLiteral("()*/");
}

// A Decimal of -1 stands for tens: if rounding is switched on, RoundValue divides by 10 first and
// multiplies back afterwards.
TQELFloatField::TQELFloatField()
    : TQELFloatField(TQELFieldType::Float, -1)
{
}

TQELFloatField::TQELFloatField(TQELFieldType Type, int Decimal)
    : TQELField(Type)
    , m_decimal(Decimal)
{
    m_validChars = QStringLiteral("+-0123456789Ee") + DefaultFormatSettings().DecimalSeparator;
    // Saved without the formula characters, so that SetAutoCalc can add them or take them away.
    m_savedValidChars = m_validChars;
    m_validChars += kFormulaChars;
}

TQELFloatField::~TQELFloatField()
{
    FreeCompanions();
}

// Creates the companions that do not exist yet. Their names are made from FieldName at this
// moment, "E" for the error and "F" for the formula, so the name must be set beforehand.
void TQELFloatField::CreateCompanions(bool Error, bool Formula)
{
    if (!m_intFields)
        return;
    const auto make = [this](std::unique_ptr<TQELStringField>& field, const char* suffix) {
        if (field)
            return;
        field = std::make_unique<TQELStringField>();
        field->FieldName = FieldName + QLatin1String(suffix);
        field->SetDataSet(DataSet());
    };
    if (Error)
        make(m_errorField, "E");
    if (Formula) {
        make(m_formulaField, "F");
        // Carries over a formula stored in m_formula while there was no companion.
        if (!m_formula.isEmpty())
            m_formulaField->SetAsString(m_formula);
    }
}

void TQELFloatField::FreeCompanions()
{
    // As they are destroyed, the companions leave the data set through ~TQELField. The error state
    // stays, since it is held in this object; the error text goes with its field.
    m_errorField.reset();
    m_formulaField.reset();
}

void TQELFloatField::SetAutoCalc(bool Value)
{
    if (Value == m_autoCalc)
        return;
    m_autoCalc = Value;
    if (Value) {
        m_validChars = m_savedValidChars + kFormulaChars;
        CreateCompanions(true, true);
    } else {
        m_validChars = m_savedValidChars;
        FreeCompanions();
    }
}

void TQELFloatField::SetIntFields(bool Value)
{
    if (Value == m_intFields)
        return;
    m_intFields = Value;
    // While the field is loading its other settings may still change, so the companions wait for
    // Loaded.
    if (IsLoading() || !m_autoCalc)
        return;
    if (Value)
        CreateCompanions(true, true);
    else
        FreeCompanions();
}

void TQELFloatField::Loaded()
{
    TQELField::Loaded();
    if (m_autoCalc) {
        if (m_intFields)
            CreateCompanions(false, true);
        else
            m_formulaField.reset();
    }
    // The error companion depends on m_intFields alone, whereas the formula companion also needs
    // automatic calculation.
    if (m_intFields)
        CreateCompanions(true, false);
}

void TQELFloatField::SetDataSet(TQELDataSet* DataSet)
{
    // The companions follow their owner, so one data set finds all of them by name.
    TQELField::SetDataSet(DataSet);
    if (m_errorField)
        m_errorField->SetDataSet(DataSet);
    if (m_formulaField)
        m_formulaField->SetDataSet(DataSet);
}

void TQELFloatField::SetDecimal(int Value)
{
    // A value already stored is not rounded again; the new setting counts from the next write.
    m_decimal = Value;
}

void TQELFloatField::SetError(int State, const QString& Text)
{
    // The state is kept in any case but the text needs the companion, so test the state rather
    // than ErrorText to learn whether there is an error.
    m_errorState = State;
    if (m_errorField)
        m_errorField->SetAsString(Text);
}

void TQELFloatField::ClearError()
{
    m_errorState = esNone;
    if (m_errorField)
        m_errorField->Clear();
}

QString TQELFloatField::ErrorText() const
{
    return m_errorField ? m_errorField->GetAsString() : QString();
}

// The formula lives in one of two places, the companion if it exists or else m_formula, and
// Formula reads by the same choice.
void TQELFloatField::SetFormula(const QString& Text)
{
    if (m_formulaField) {
        if (Text.isEmpty())
            m_formulaField->Clear();
        else
            m_formulaField->SetAsString(Text);
    } else {
        m_formula = Text;
    }
}

QString TQELFloatField::Formula() const
{
    return m_formulaField ? m_formulaField->GetAsString() : m_formula;
}

void TQELFloatField::Clear()
{
    TQELField::Clear();
    if (m_errorField)
        m_errorField->Clear();
    // Without this GetText would go on offering the old formula for editing after the value is
    // gone.
    SetFormula(QString());
}

double TQELFloatField::RoundValue(double Value) const
{
    if (!RoundDec || RoundType == rt_None || !std::isfinite(Value))
        return Value;
    // Scaling brings the last wanted place to the units: 1.005 with two decimals becomes about
    // 100.5, is rounded to 101 and divided back to 1.01. A negative m_decimal rounds before the
    // point.
    const long double p = std::pow(10.0L, std::abs(m_decimal));
    long double e = m_decimal >= 0 ? Value * p : Value / p;
    // the scaled value goes through the 4-decimal fixed point first, which takes away the
    // representation noise (1.005 is stored as 1.00499...)
    const auto fixed = Currency::tryFromExtended(e);
    if (!fixed)
        return Value;  // beyond the fixed-point range a value has no decimals left to round
    e = fixed->toExtended();
    const long double t = std::truncl(e);
    const long double frac = std::fabs(e - t);
    const long double sign = e < 0 ? -1 : 1;
    long double r = t;
    // Both modes move away from zero, so rt_RoundUp turns -1.234 into -1.24 with two decimals. The
    // small threshold keeps a fraction that is just noise from counting, and other rounding types
    // cut the fraction off.
    if ((RoundType == rt_Round && frac >= 0.5L) || (RoundType == rt_RoundUp && !(frac < 1e-9L)))
        r += sign;
    return static_cast<double>(m_decimal >= 0 ? r / p : r * p);
}

void TQELFloatField::StoreFloat(double Value)
{
    SetRawValue(RoundValue(Value));
}

void TQELFloatField::SetAsFloat(double Value)
{
    // A number set directly makes an earlier formula out of date. Callers that want to keep a
    // formula must therefore set it after the value.
    SetFormula(QString());
    StoreFloat(Value);
}

void TQELFloatField::SetAsString(const QString& Value)
{
    if (Value.isEmpty()) {
        Clear();
        return;
    }
    if (!m_autoCalc) {
        ClearError();
        long double x = 0;
        // The range is checked before the conversion to double, which cannot hold larger values.
        if (!TextToExtended(Value, DefaultFormatSettings().DecimalSeparator, x) ||
            std::fabs(x) > std::numeric_limits<double>::max())
            throw EQelError(QStringLiteral("'%1' nie jest prawidłową liczbą.").arg(Value));
        SetAsFloat(static_cast<double>(x));
        return;
    }
    try {
        const long double x = GetFormulaValue(Value, DefaultFormatSettings().DecimalSeparator);
        if (std::fabs(x) > std::numeric_limits<double>::max())
            throw EMathParserError(TMathParser::InvalidFloatOperation);
        ClearError();
        SetAsFloat(static_cast<double>(x));
    } catch (const EMathParserError&) {
        // A faulty formula does not throw to the caller: the value becomes 0, the error state says
        // why, and the text is kept below so the user can correct it.
        SetAsFloat(0);
        SetError(esInvalid, m_currency ? kBadAmount : kBadNumber);
    }
    // Must follow SetAsFloat, which empties the formula. DoCalc comes last so that its handler
    // sees the new value, formula and error state together.
    SetFormula(Value);
    DoCalc();
}

double TQELFloatField::GetAsFloat() const
{
    return IsNull() ? 0.0 : Value().toDouble();
}

Currency TQELFloatField::GetAsCurrency() const
{
    // An amount beyond the fixed-point range reads as zero, as a null field does.
    return Currency::tryFromExtended(GetAsFloat()).value_or(Currency());
}

QString TQELFloatField::GetText(bool DisplayText) const
{
    // For editing, the formula the user typed comes back instead of its result. Otherwise a
    // pattern goes first, then the currency form, then the general form.
    if (m_autoCalc && !DisplayText) {
        const QString f = Formula();
        if (!f.isEmpty())
            return f;
    }
    if (IsNull())
        return QString();
    const TFormatSettings& fs = DefaultFormatSettings();
    const double v = GetAsFloat();
    const QString& pattern = DisplayText ? DisplayFormat : EditFormat;
    if (!pattern.isEmpty())
        return FormatFloatPattern(v, pattern, fs);
    if (m_currency) {
        bool negative = false;
        // Thousand separators appear in display text alone, because TextToExtended would refuse
        // them when the edited text is read back.
        const QString n = FloatToFixedText(v, 15, 2, fs.DecimalSeparator, DisplayText ? fs.ThousandSeparator : QChar(),
                                           negative);
        const QString sign = negative ? QStringLiteral("-") : QString();
        return DisplayText ? sign + n + QLatin1Char(' ') + fs.CurrencyString : sign + n;
    }
    return FloatToGeneralText(v, 15, fs.DecimalSeparator);
}

void TQELFloatField::DoCalc()
{
    if (!OnCalc)
        return;
    QString formula = Formula();
    const QString before = formula;
    // Remembered before the call, since the handler may set a value and so clear the error. An
    // error that stood before the call remains afterwards, as esInvalid.
    const bool err = m_errorState != esNone;
    OnCalc(this, formula, err);
    if (err)
        m_errorState = esInvalid;
    if (formula != before)
        SetFormula(formula);
}

TQELCurrencyField::TQELCurrencyField()
    : TQELFloatField(TQELFieldType::Currency, 2)
{
    m_currency = true;
}

void TQELCurrencyField::SetCurrency(bool Value)
{
    m_currency = Value;
    // Setting the flags to their own values rebuilds the automatic patterns under the new currency
    // setting.
    SetCurrAutoDisplayFormat(m_autoDisplay);
    SetCurrAutoEditFormat(m_autoEdit);
}

void TQELCurrencyField::SetCurrAutoDisplayFormat(bool Value)
{
    // Switching the flag off leaves the current pattern in place; it just stops being rebuilt.
    m_autoDisplay = Value;
    if (Value && m_currency)
        DisplayFormat = GetAutoDisplayFormat();
}

void TQELCurrencyField::SetCurrAutoEditFormat(bool Value)
{
    m_autoEdit = Value;
    if (Value && m_currency)
        EditFormat = GetAutoEditFormat();
}

void TQELCurrencyField::SetDecimal(int Value)
{
    // The new Decimal must be stored first, because the patterns are built from it.
    TQELFloatField::SetDecimal(Value);
    SetCurrAutoDisplayFormat(m_autoDisplay);
    SetCurrAutoEditFormat(m_autoEdit);
}

// Two decimals give ",#0.00" and none give ",#0"; the comma asks FormatFloatPattern for grouping.
QString TQELCurrencyField::GetAutoDisplayFormat() const
{
    QString f;
    if (Decimal() == 0)
        f = QStringLiteral(",#0");
    else if (Decimal() > 0)
        f = QStringLiteral(",#0.") + QString(Decimal(), QLatin1Char('0'));
    if (AddCurrSymbol)
        f += QStringLiteral(" zł");
    return f;
}

QString TQELCurrencyField::GetAutoEditFormat() const
{
    if (Decimal() == 0)
        return QStringLiteral("#0");
    if (Decimal() > 0)
        return QStringLiteral("#0.") + QString(Decimal(), QLatin1Char('0'));
    // An empty pattern lets GetText go on to its currency or general form.
    return QString();
}

void TQELCurrencyField::CheckWholeZloty(const QString& Text)
{
    // Judges the text and not the value, so "12,00" counts as not whole.
    const bool whole = !Text.contains(QLatin1Char(',')) && !Text.contains(QLatin1Char('.'));
    // m_lastDecimals remembers that the field was meant for whole amounts. With Decimal 0, "12,50"
    // stores 0 there, widens the field to two decimals so the fraction shows, and sets the error.
    // A later "12" restores Decimal 0 and clears it. A field that had decimals from the start
    // passes through here unchanged while m_lastDecimals is not 0.
    if (whole || (Decimal() != 0 && m_lastDecimals != 0)) {
        if (m_lastDecimals != -1 && m_lastDecimals != Decimal())
            SetDecimal(m_lastDecimals);
        if (ErrorState() == esNotWhole)
            ClearError();
    } else {
        m_lastDecimals = 0;
        if (Decimal() != 2)
            SetDecimal(2);
        SetError(esNotWhole, kNotWhole);
    }
}

void TQELCurrencyField::SetAsFloat(double Value)
{
    TQELFloatField::SetAsFloat(Value);
    if (!AcceptNegative) {
        // The small margin lets a result just below zero, left by floating-point arithmetic, pass
        // as zero.
        if (Value < -1e-6)
            SetError(esNegative, kNegative);
        else if (ErrorState() == esNegative)
            ClearError();
    } else if (m_autoDisplay && m_autoEdit) {
        const QString text = (FormulaField() ? Formula() : QString()) +
                             FloatToGeneralText(Value, 15, DefaultFormatSettings().DecimalSeparator);
        CheckWholeZloty(text);
    }
}

// Differs from the float version in that the result must fit Currency, which also limits it to
// four decimals, and in the check for whole amounts.
void TQELCurrencyField::SetAsString(const QString& Value)
{
    if (!AutoCalc() || Value.isEmpty()) {
        TQELFloatField::SetAsString(Value);
        return;
    }
    try {
        const long double x = GetFormulaValue(Value, DefaultFormatSettings().DecimalSeparator);
        const auto amount = Currency::tryFromExtended(x);
        if (!amount)
            throw EMathParserError(TMathParser::InvalidFloatOperation);
        ClearError();
        SetAsFloat(amount->toDouble());
        // SetAsFloat has checked the number, but the typed text may differ: "12,00" has the value
        // 12 and is still reported here.
        if (AcceptNegative && CurrAutoDisplayFormat() && CurrAutoEditFormat())
            CheckWholeZloty(Value);
    } catch (const EMathParserError&) {
        // The base version is called so that the checks for negative and whole amounts do not run
        // on the substitute 0.
        TQELFloatField::SetAsFloat(0);
        SetError(esInvalid, kBadAmount);
    }
    SetFormula(Value);
    DoCalc();
}

// --- dates and times -----------------------------------------------------------------------

TQELDateTimeField::TQELDateTimeField()
    : TQELDateTimeField(TQELFieldType::DateTime)
{
}

TQELDateTimeField::TQELDateTimeField(TQELFieldType Type)
    : TQELField(Type)
{
}

namespace {
// year, any character, month, any character, day: the five items of the null-date text
bool readNullDate(const QString& text, int& y, int& m, int& d)
{
    qsizetype i = 0;
    const auto number = [&](int& out) {
        while (i < text.size() && text[i].isSpace())
            ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
            negative = text[i++] == QLatin1Char('-');
        const qsizetype start = i;
        qint64 v = 0;
        while (i < text.size() && isDigit(text[i])) {
            // The cap keeps the number below 10^9, so it fits an int whatever the length of the
            // text.
            if (v < 100000000)
                v = v * 10 + (text[i].unicode() - '0');
            ++i;
        }
        out = int(negative ? -v : v);
        return i > start;
    };
    const auto any = [&]() { return i < text.size() ? (++i, true) : false; };
    // Stops at the first item that is missing; text after the day is ignored.
    return number(y) && any() && number(m) && any() && number(d);
}

// One fixed spelling, so dates can be compared as text: "1899/1/5" and "1899-01-05" both become
// "1899-01-05".
QString nullDateText(int y, int m, int d)
{
    return QStringLiteral("%1-%2-%3").arg(y).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
}
} // namespace

void TQELDateTimeField::SetNullDateValue(const QString& Value)
{
    int y, m, d;
    if (Value.isEmpty() || !readNullDate(Value, y, m, d))
        throw EQelError(QStringLiteral("Nieprawidłowa data"));
    // Reached after a successful reading alone, so a refused text leaves the earlier null date in
    // force.
    m_nullDateValue = nullDateText(y, m, d);
}

double TQELDateTimeField::GetAsDateTime() const
{
    return IsNull() ? 0.0 : Value().toDouble();
}

void TQELDateTimeField::SetAsDateTime(double Value)
{
    SetRawValue(Value);
}

// A null value and the date chosen as the null date both show NullDateText, whatever the time of
// day stored with that date.
QString TQELDateTimeField::GetText(bool) const
{
    if (IsNull())
        return NullDateText;
    const double v = GetAsDateTime();
    int y, m, d;
    // a time has no date: its day is always the null date's, so it is never "no date"
    if (DataType() != TQELFieldType::Time && DecodeDateSerial(v, y, m, d) && nullDateText(y, m, d) == m_nullDateValue)
        return NullDateText;
    const TFormatSettings& fs = DefaultFormatSettings();
    const QString date = FormatDateText(v, fs.ShortDateFormat, fs.DateSeparator);
    const QString time = FormatTimeText(v, fs.TimeSeparator);
    switch (DataType()) {
    case TQELFieldType::Date: return date;
    case TQELFieldType::Time: return time;
    default: break;
    }
    const double frac = v - std::trunc(v);
    // Midnight in a date-time field shows as the date alone.
    return frac == 0 ? date : date + QLatin1Char(' ') + time;
}

void TQELDateTimeField::SetAsString(const QString& Value)
{
    if (Value.isEmpty()) {
        Clear();
        return;
    }
    const TFormatSettings& fs = DefaultFormatSettings();
    const int year = Now().date().year();
    double date = 0, time = 0;
    switch (DataType()) {
    case TQELFieldType::Date:
        if (!ScanDateText(Value, fs.ShortDateFormat, fs.DateSeparator, year, TwoDigitYearCenturyWindow, date))
            throw EQelError(QStringLiteral("Błąd daty ! Wpisz datę w formacie: %1.").arg(fs.ShortDateFormat));
        break;
    case TQELFieldType::Time:
        if (!ScanTimeText(Value, fs.TimeSeparator, time))
            throw EQelError(QStringLiteral("Wpisany tekst nie jest prawidłowym czasem. Wpisz czas w formacie: %1.")
                                .arg(fs.ShortTimeFormat));
        break;
    default: {
        // Date and time are split at the first blank, so the date part cannot contain blanks here.
        // The time may be left out and then counts as 0.
        const QString trimmed = Value.trimmed();
        const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
        const QString datePart = blank < 0 ? trimmed : trimmed.left(blank);
        const bool ok =
            ScanDateText(datePart, fs.ShortDateFormat, fs.DateSeparator, year, TwoDigitYearCenturyWindow, date) &&
            (blank < 0 || ScanTimeText(trimmed.mid(blank + 1), fs.TimeSeparator, time));
        if (!ok)
            throw EQelError(QStringLiteral("'%1' nie jest prawidłową datą i czasem.").arg(Value));
    }
    }
    // For a negative day number the time is subtracted, so its fraction grows away from zero: day
    // -2 at 6:00 is -2.25, which FormatTimeText reads back as 06:00:00.
    SetAsDateTime(date + (date < 0 ? -time : time));
}

// --- the i variants and the default class table ------------------------------------------

TiFloatField::TiFloatField()
{
    // Turns the field into a plain number field: no companions are made, and the formula
    // characters leave the valid set.
    SetIntFields(false);
    SetAutoCalc(false);
}

TiCurrencyField::TiCurrencyField()
{
    SetIntFields(false);
    SetAutoCalc(false);
}

namespace {
std::map<TQELFieldType, TQELFieldFactory>& classTable()
{
    // Created on first use, so the table exists whenever a registration asks for it, even during
    // start-up.
    static std::map<TQELFieldType, TQELFieldFactory> table;
    return table;
}

// Gives the table one factory function for each field class.
template <class T>
std::unique_ptr<TQELField> make()
{
    return std::make_unique<T>();
}
} // namespace

void RegisterDefaultFieldClass(TQELFieldType Type, TQELFieldFactory Factory)
{
    // A later registration for the same type replaces the earlier one.
    classTable()[Type] = Factory;
}

// The caller owns the new field. Null is returned for a type without a factory, and it must be
// checked for.
std::unique_ptr<TQELField> CreateDefaultField(TQELFieldType Type)
{
    const auto it = classTable().find(Type);
    return it == classTable().end() || !it->second ? nullptr : it->second();
}

// Enters no factory for DateTime, so CreateDefaultField returns null for that type unless one is
// registered separately.
void RegisterQELFieldClasses()
{
    RegisterDefaultFieldClass(TQELFieldType::String, make<TQELStringField>);
    RegisterDefaultFieldClass(TQELFieldType::Integer, make<TQELIntegerField>);
    RegisterDefaultFieldClass(TQELFieldType::Boolean, make<TQELBooleanField>);
    RegisterDefaultFieldClass(TQELFieldType::Float, make<TQELFloatField>);
    RegisterDefaultFieldClass(TQELFieldType::Currency, make<TQELCurrencyField>);
    RegisterDefaultFieldClass(TQELFieldType::Date, make<TQELDateField>);
    RegisterDefaultFieldClass(TQELFieldType::Time, make<TQELTimeField>);
}

// Replaces the classes of five types and leaves Integer and Boolean as they are. To have both sets
// in force it must run after RegisterQELFieldClasses, which would otherwise overwrite these
// entries.
void RegisterIFieldClasses()
{
    RegisterDefaultFieldClass(TQELFieldType::String, make<TiStringField>);
    RegisterDefaultFieldClass(TQELFieldType::Float, make<TiFloatField>);
    RegisterDefaultFieldClass(TQELFieldType::Currency, make<TiCurrencyField>);
    RegisterDefaultFieldClass(TQELFieldType::Date, make<TiDateField>);
    RegisterDefaultFieldClass(TQELFieldType::Time, make<TiTimeField>);
}
