/*
 * Decides whether identifiers typed on forms are well formed, mostly by weighted digit sums or the
 * mod-97 remainder. The validators share one pattern: strip the blanks, settle the length and the
 * digits, and only then index into the text, because the digit helpers check neither. The account
 * functions all rest on one remainder routine, used both to compute check digits and to verify
 * them. The classifier at the end looks at shape alone and computes no check digit.
 */
#include "formmodel/rules/IdentifierChecks.h"

#include "base/Cp1250.h"

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsLetterAZ(QChar c) { return c >= u'A' && c <= u'Z'; }
int DigitAt(const QString& text, qsizetype i) { return text.at(i).unicode() - u'0'; }

bool AllDigits(const QString& text)
{
    for (QChar c : text) {
        if (!IsDigit(c))
            return false;
    }
    return true;
}

// Sum of the first weights.size() digits times their weights.
template <size_t N>
int WeightedSum(const QString& digits, const int (&weights)[N])
{
    int sum = 0;
    for (size_t i = 0; i < N; ++i)
        sum += DigitAt(digits, static_cast<qsizetype>(i)) * weights[i];
    return sum;
}

// Removes the character at the first of the given 1-based positions that holds a dash.
bool RemoveDashAt(QString& text, std::initializer_list<int> positions)
{
    for (int pos : positions) {
        if (pos <= text.size() && text.at(pos - 1) == u'-') {
            text.remove(pos - 1, 1);
            return true;
        }
    }
    return false;
}

// ISO 13616: the first four characters go to the end, letters count as 10..35, and the
// remainder mod 97 is taken digit by digit so that any length fits.
int IbanRemainder(const QString& text)
{
    // Works for generation and checking alike: "PL00" leaves 94, so the check digits are 98 - 94 =
    // 4, and "PL04" then leaves 1, the mark of a valid number.
    const QString moved = text.mid(4) + text.left(4);
    int remainder = 0;
    for (QChar c : moved) {
        if (IsDigit(c))
            remainder = (remainder * 10 + (c.unicode() - u'0')) % 97;
        else if (IsLetterAZ(c))
            remainder = (remainder * 100 + (c.unicode() - u'A' + 10)) % 97;
    }
    return remainder;
}

qsizetype LeadingDigits(const QString& text)
{
    qsizetype n = 0;
    while (n < text.size() && IsDigit(text.at(n)))
        ++n;
    return n;
}

// True when exactly `count` digits start the text and no letter A-Z follows them.
bool StartsWithDigitRun(const QString& text, qsizetype count)
{
    return LeadingDigits(text) == count && (text.size() == count || !IsLetterAZ(text.at(count)));
}

bool OnlyDigitsAndLetters(const QString& text)
{
    for (QChar c : text) {
        if (!IsDigit(c) && !IsLetterAZ(c))
            return false;
    }
    return true;
}

// Digits and dashes only, with exactly three dashes, from position `from` on.
bool DigitsWithThreeDashes(const QString& text, qsizetype from)
{
    int dashes = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text.at(i) == u'-')
            ++dashes;
        else if (!IsDigit(text.at(i)))
            return false;
    }
    return dashes == 3;
}

} // namespace

void TrimBlanks(QString& Text)
{
    qsizetype start = 0;
    qsizetype end = Text.size();
    while (start < end && Text.at(start) == u' ')
        ++start;
    while (end > start && Text.at(end - 1) == u' ')
        --end;
    if (start > 0 || end < Text.size())
        Text = Text.mid(start, end - start);
}

bool HasNonDigit(const QString& Text)
{
    return !AllDigits(Text);
}

bool IsValidPESEL(QString Text)
{
    TrimBlanks(Text);
    if (Text.size() != 11 || HasNonDigit(Text))
        return false;
    static const int weights[] = {1, 3, 7, 9, 1, 3, 7, 9, 1, 3};
    // A weighted sum of 132 leaves 2 and calls for check digit 8. The outer % 10 turns the 10 that
    // a sum ending in 0 would give into 0.
    return DigitAt(Text, 10) == (10 - WeightedSum(Text, weights) % 10) % 10;
}

QDate BirthDateFromPESEL(QString Text)
{
    TrimBlanks(Text);
    if (Text.size() <= 5 || Text.size() > 11 || HasNonDigit(Text))
        return {};
    const int yy = DigitAt(Text, 0) * 10 + DigitAt(Text, 1);
    int month = DigitAt(Text, 2) * 10 + DigitAt(Text, 3);
    const int day = DigitAt(Text, 4) * 10 + DigitAt(Text, 5);
    int century = 1900;
    // Each century shifts the month by its own offset: "022708" has month 27, so it means 8 July
    // 2002. Months outside these ranges stay in the 1900s, and values such as 13 are rejected by
    // the calendar check below.
    if (month >= 21 && month <= 32) {
        month -= 20;
        century = 2000;
    } else if (month >= 41 && month <= 52) {
        month -= 40;
        century = 2100;
    } else if (month >= 61 && month <= 72) {
        month -= 60;
        century = 2200;
    } else if (month >= 81 && month <= 92) {
        month -= 80;
        century = 1800;
    }
    const QDate date(century + yy, month, day);
    return date.isValid() ? date : QDate();
}

bool PeselMatchesBirthDate(const QString& Pesel, const QDate& Date)
{
    if (!IsValidPESEL(Pesel))
        return true;
    // A valid number whose digits make no date yields a null date, which equals only a null Date.
    return BirthDateFromPESEL(Pesel) == Date;
}

bool IsValidNIP(QString Text)
{
    TrimBlanks(Text);
    // 12 is the prefix plus ten digits, 15 the prefix plus the dashed form of 13.
    if (Text.size() == 12 || Text.size() == 15)
        Text.remove(0, 2);  // country prefix, not checked
    if (Text.size() == 13) {
        // Written as 3-3-2-2 or 3-2-2-3: find the dashes from the right.
        if (!RemoveDashAt(Text, {11, 10}) || !RemoveDashAt(Text, {8, 7}) || !RemoveDashAt(Text, {4}))
            return false;
    }
    if (Text.size() != 10 || HasNonDigit(Text))
        return false;
    static const int weights[] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    // The digits 1 2 3 4 5 6 3 2 1 add up to 118, which leaves 8, so the tenth digit must be 8.
    const int remainder = WeightedSum(Text, weights) % 11;
    // A remainder of 10 has no check digit: such numbers are never issued.
    return remainder != 10 && DigitAt(Text, 9) == remainder;
}

bool IsValidREGON(QString Text)
{
    TrimBlanks(Text);
    // Drops the dash after the ninth digit, so that the digits behind it join on directly.
    if (Text.size() >= 10 && Text.at(9) == u'-')
        Text.remove(9, 1);
    if (Text.size() < 9 || Text.size() > 14 || HasNonDigit(Text))
        return false;
    static const int weights[] = {8, 9, 2, 3, 4, 5, 6, 7};
    // Unlike for a NIP, a remainder of 10 is allowed here and stands for check digit 0.
    return DigitAt(Text, 8) == (WeightedSum(Text, weights) % 11) % 10;
}

int IbanCheckDigits(const QString& Country, const QString& Digits)
{
    const QString country = Country.isEmpty() ? QStringLiteral("PL") : Country;
    if (country.size() != 2)
        return -1;
    // The remainder is 0 to 96, so the result is 2 to 98. The "00" holds the place of the check
    // digits being computed.
    return 98 - IbanRemainder(UpperCasePL(country + QStringLiteral("00") + Digits));
}

QString GetNRBCheckDigits(const QString& Digits)
{
    // Pads to two places, so 4 becomes "04".
    return QString::number(IbanCheckDigits(QString(), Digits)).rightJustified(2, u'0');
}

int CheckAccountNumber(const QString& Text)
{
    QString text = UpperCasePL(Text);
    qsizetype start = 0;
    while (start < text.size() && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    text.remove(0, start);

    // Accepts three ways of writing a number without its country: two check digits and then a
    // separator, ten digits and then a separator, or an unbroken run of digits and letters. Each
    // begins with at least two digits, so after "PL" is added the first four characters are the
    // country and check digits that the remainder routine moves.
    const bool polishWithoutCountry = StartsWithDigitRun(text, 2) || StartsWithDigitRun(text, 10)
        || (OnlyDigitsAndLetters(text) && LeadingDigits(text) >= 2);
    if (polishWithoutCountry) {
        text.prepend(QStringLiteral("PL"));
    } else {
        const bool iban = text.size() >= 4 && IsLetterAZ(text.at(0)) && IsLetterAZ(text.at(1))
            && IsDigit(text.at(2)) && IsDigit(text.at(3));
        if (!iban)
            return -2;
    }
    return IbanRemainder(text) == 1 ? 0 : -1;
}

bool IsValidAccountNumber(const QString& Text)
{
    QString text = Text;
    TrimBlanks(text);
    // The -2 answer passes too, so text that does not look like an account number is not reported
    // as a wrong one.
    return CheckAccountNumber(text) != -1;
}

bool IsValidPostCode(QString Text)
{
    TrimBlanks(Text);
    if (Text.isEmpty())
        return true;
    if (Text.size() == 5)
        return AllDigits(Text);
    if (Text.size() == 6)
        return Text.at(2) == u'-' && AllDigits(Text.left(2)) && AllDigits(Text.mid(3));
    return false;
}

int GetIdentifierKind(const QString& Text)
{
    if (Text.isEmpty())
        return 0;
    const bool digits = AllDigits(Text);
    // The text is taken as it stands, blanks included. At 13 and 15 characters exactly three
    // dashes leave ten digits, wherever the dashes are; at 12 and 15 the first two characters may
    // be anything.
    switch (Text.size()) {
    case 11:
        return digits ? 3 : 1;
    case 10:
        return digits ? 2 : 1;
    case 13:
        return DigitsWithThreeDashes(Text, 0) ? 2 : 1;
    case 12:
        return AllDigits(Text.mid(2)) ? 2 : 1;
    case 15:
        return DigitsWithThreeDashes(Text, 2) ? 2 : 1;
    default:
        return 1;
    }
}

QString GetIdentifierKindName(const QString& Text)
{
    switch (GetIdentifierKind(Text)) {
    case 2:
        return QStringLiteral("NIP");
    case 3:
        return QStringLiteral("PESEL");
    default:
        return QString();
    }
}
