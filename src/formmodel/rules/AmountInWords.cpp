/*
 * Spells a number in Polish by working on its printed decimal digits. AmountInWords has FixedText
 * round and print the number, cuts the result at the point and sends the whole and the fraction
 * separately through NumberInWords. That walks from the right in groups of three and has
 * GroupInWords word each one. Every word comes with a blank before it, so groups join without
 * further care and only the very first blank is taken off.
 */
#include "formmodel/rules/AmountInWords.h"

#include <charconv>
#include <cmath>

namespace {

const char* const Units[20] = {
    "zero", "jeden", "dwa", "trzy", "cztery", "pięć", "sześć", "siedem", "osiem", "dziewięć", "dziesięć",
    "jedenaście", "dwanaście", "trzynaście", "czternaście", "piętnaście", "szesnaście", "siedemnaście",
    "osiemnaście", "dziewiętnaście"};
// The first two places have no word because remainders below 20 are taken whole from Units.
const char* const Tens[10] = {
    nullptr, nullptr, "dwadzieścia", "trzydzieści", "czterdzieści", "pięćdziesiąt", "sześćdziesiąt",
    "siedemdziesiąt", "osiemdziesiąt", "dziewięćdziesiąt"};
const char* const Hundreds[10] = {
    nullptr, "sto", "dwieście", "trzysta", "czterysta", "pięćset", "sześćset", "siedemset", "osiemset",
    "dziewięćset"};

// Forms one, few, many of the scale words of groups 2 to 5.
const char* const ScaleWords[4][3] = {
    {"tysiąc", "tysiące", "tysięcy"},
    {"milion", "miliony", "milionów"},
    {"miliard", "miliardy", "miliardów"},
    {"bilion", "biliony", "bilionów"},
};
enum { One, Few, Many, NoWord };

int Digit(QChar c) { return c.unicode() - u'0'; }

// The words of one group of up to three digits with its scale word, each preceded by a
// blank.
QString GroupInWords(int Index, QString G)
{
    if (G.size() > 3)
        G.truncate(3);
    const int v = G.toInt();
    int h = 0;
    QString words;
    auto add = [&words](const char* word) { words += u' ' + QString::fromUtf8(word); };

    if (G.size() == 3) {
        h = Digit(G.at(0));
        if (h > 0)
            add(Hundreds[h]);
        G.remove(0, 1);
    }
    // "00" is silent, so 300 gives just "trzysta" and a group 000 gives nothing. A lone "0" passes
    // the test and becomes "zero", which is how the number 0 gets its word.
    if (G != QLatin1String("00")) {
        // For 115, h is 1 and 115 - 100 = 15 is a single word from Units; for 145 the rest is 45,
        // worded as Tens[4] and Units[5].
        if (G.size() == 1) {
            add(Units[Digit(G.at(0))]);
        } else if (v - 100 * h < 20) {
            add(Units[G.toInt()]);
        } else {
            add(Tens[Digit(G.at(0))]);
            if (G.at(1) != u'0')
                add(Units[Digit(G.at(1))]);
        }
    }
    // With leading zeros gone, two remaining digits mean a real tens digit: 002 shrinks to "2",
    // while 012 stays "12".
    while (G.size() > 1 && G.at(0) == u'0')
        G.remove(0, 1);
    const int last = Digit(G.at(G.size() - 1));
    const int tens = G.size() == 2 ? Digit(G.at(0)) : 0;

    if (Index >= 2 && Index <= 5) {
        // 1 takes One, 22 takes Few, and 12, 21 and 100 take Many. v still includes the hundreds,
        // so 101 is not mistaken for 1 and takes Many. A group of zeros keeps NoWord, so 1000000
        // is "jeden milion" with no word for the thousands.
        int form = NoWord;
        if (Index == 2 && v >= 10 && v <= 19)
            form = Many;
        else if (G.size() == 1 && v == 1)
            form = One;
        else if (last >= 2 && last <= 4 && (tens > 1 || G.size() != 2))
            form = Few;
        else if (last != 0 || v != 0)
            form = Many;
        if (form != NoWord)
            add(ScaleWords[Index - 2][form]);
    }
    return words;
}

// The words of a whole number written in decimal digits, without the leading blank.
QString NumberInWords(const QString& digits)
{
    QString text;
    int index = 1;
    for (qsizetype end = digits.size(); end > 0; end -= 3, ++index) {
        // The leftmost group may be short: "1234567" is cut into 567, 234 and 1. Prepending
        // restores the reading order while index rises to pick the scale word.
        const qsizetype start = std::max<qsizetype>(0, end - 3);
        text.prepend(GroupInWords(index, digits.mid(start, end - start)));
    }
    if (text.startsWith(u' '))
        text.remove(0, 1);
    return text;
}

// X (not negative, below 1e100) with Decimals digits after a "." and no exponent, rounded
// as printf rounds; at most 50 characters are kept.
QString FixedText(long double X, int Decimals)
{
    char buffer[512];  // 100 whole digits, the point and 255 decimals at most
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, X, std::chars_format::fixed, Decimals);
    if (ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, end - buffer).left(50);
}

} // namespace

QString AmountInWords(quint8 Decimals, const QString& Unit, const std::optional<QString>& FracUnit, long double X)
{
    // Must come before the size check, since comparisons with NaN are false and it would pass.
    // Infinity is caught by the size check, which also keeps the digits within FixedText's buffer.
    if (std::isnan(X))
        return QString();
    const bool negative = X < 0;
    X = std::fabs(X);
    if (X >= 1e100L)
        return QString();

    QString whole = FixedText(X, Decimals);
    QString fraction;
    // With Decimals 0 there is no point, so the fraction stays empty and neither its words nor
    // FracUnit appear.
    const qsizetype point = whole.indexOf(u'.');
    if (point >= 0) {
        fraction = whole.mid(point + 1);
        whole.truncate(point);
        bool zero = true;
        for (QChar c : fraction)
            zero = zero && c == u'0';
        // One "0" instead of "00", which GroupInWords would leave silent: 5.00 then ends in "zero"
        // and the fraction's unit.
        if (zero)
            fraction = QStringLiteral("0");
    }

    QString result = NumberInWords(whole);
    if (!result.isEmpty() || !fraction.isEmpty()) {
        // These two marks attach without a blank: 2.5 with one decimal and "," gives "dwa,  pięć".
        if (Unit == QLatin1String(",") || Unit == QLatin1String("."))
            result += Unit;
        else
            result += u' ' + Unit;
    }
    if (!fraction.isEmpty()) {
        QString fracText = NumberInWords(fraction);
        if (FracUnit)
            fracText += u' ' + *FracUnit;
        result += QStringLiteral("  ") + fracText;
    }
    return negative ? QStringLiteral("minus ") + result : result;
}
