/*
 * Works out the texts of a payment slip: the office's account with its sub-account, hints on a
 * mistyped period, and the division of long names, accounts and amounts over boxes of limited
 * width. SlipProposal is the hub: it reads fields through the callback in TSlipTexts and answers
 * for one box at a time. Boxes that share a text are worked out separately from the same source,
 * so their length limits must match, or a text would be lost or shown twice. Nothing is remembered
 * between calls.
 */
#include "taxforms/other/USPW_2.h"

#include "base/Cp1250.h"
#include "formmodel/rules/AmountInWords.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/rules/IdentifierChecks.h"

#include <algorithm>

namespace {

// Accepts two ASCII digits; isDigit() alone would also let digits of other scripts through, hence
// the tests against '9'. Value is written before the range is checked, so a caller can get a
// number that was refused.
bool IsTwoDigitNumber(const QString& Text, int Min, int Max, int* Value = nullptr)
{
    if (Text.size() != 2 || !Text[0].isDigit() || !Text[1].isDigit() || Text[0].unicode() > '9'
        || Text[1].unicode() > '9')
        return false;
    const int n = (Text[0].unicode() - '0') * 10 + (Text[1].unicode() - '0');
    if (Value)
        *Value = n;
    return n >= Min && n <= Max;
}

QString Digits(const QString& Text)
{
    QString digits;
    for (const QChar c : Text.left(255))
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

QString CompactIdentifier(QString Text)
{
    for (const char* c : {" ", "-", ".", "/"})
        Text.remove(QLatin1String(c));
    return Text;
}

QString TwoDecimals(Currency Amount)
{
    return FormatCalcAmountText(Amount, QLatin1Char('.'), QChar());
}

} // namespace

QString SlipSubAccountCode(const QString& Symbol, bool NrbForm)
{
    struct Group {
        std::initializer_list<const char*> Symbols;
        const char* Nrb;
        const char* Short;
    };
    static const Group groups[] = {
        {{"CIT"}, "1000000", "-1"},
        {{"VAT", "GL", "POG", "VAI"}, "2000000", "-2"},
        {{"PIT", "PPL", "PPD", "PPE", "PPW"}, "3000000", "-3"},
        {{"PCC", "KP", "SD", "DJB", "GK", "GKP", "NBP", "OPR", "PT", "WZP", "WZS", "WZD", "ZPZ", "POZ"}, "7000000", "-7"},
    };
    // Three upper-cased characters decide, so "pit-37" and "PIT-36L" both look up "PIT" and give
    // "3000000" or "-3".
    const QString key = UpperCasePL(Symbol.left(3));
    for (const Group& g : groups)
        for (const char* s : g.Symbols)
            if (key == QLatin1String(s))
                return QLatin1String(NrbForm ? g.Nrb : g.Short);
    return QString();
}

QString SlipAccountWithSubAccount(const QString& Account, const QString& Symbol, bool NrbForm)
{
    const QString code = SlipSubAccountCode(Symbol, NrbForm);
    if (code.isEmpty())
        return Account;
    if (!NrbForm)
        return Account + code;
    // The check digits are worked out over the stem and the code together, so the code has to be
    // attached first: 17 + 7 digits, then 2 in front, make 26.
    return GetNRBCheckDigits(Account + code) + Account + code;
}

QStringList SlipPeriodHints(const QString& Text)
{
    const QString t = Text;
    const int n = int(t.size());
    // Year and type letter come first, and a fault in them returns at once, since the rest can't
    // be judged before the type is known. The length test also keeps t[2] within the text.
    if (n == 0)
        return {};
    if (n == 1)
        return {QStringLiteral("W poz.11 należy wpisać rok w formacie dwucyfrowym.")};
    if (!IsTwoDigitNumber(t.left(2), 0, 99))
        return {QStringLiteral("W poz. 11 wpisano błędny rok.")};
    if (n < 3)
        return {QStringLiteral("W poz.11 nie wpisano typu okresu.")};
    const QChar type = t[2].toUpper();
    const QString first = t.mid(3, 2), second = t.mid(5, 2);
    QStringList hints;
    switch (type.unicode()) {
    case 'R':
        if (n > 3)
            hints << QStringLiteral("W poz.11 dla roku \"R\" nie wpisuje się dodatkowych cyfr.");
        break;
    case 'P':
        if (n == 3)
            hints << QStringLiteral("W poz.11 nie wpisano oznaczenia półrocza.");
        break;
    case 'K': case 'M': {
        const bool quarter = type == QLatin1Char('K');
        if (n == 3)
            hints << (quarter ? QStringLiteral("W poz.11 nie wpisano numeru kwartału.")
                              : QStringLiteral("W poz.11 nie wpisano numeru miesiąca."));
        else if (n == 4)
            hints << (quarter ? QStringLiteral("Numer kwartału należy wpisać jako dwucyfrowy.")
                              : QStringLiteral("Numer miesiąca należy wpisać jako dwucyfrowy."));
        else if (n == 5) {
            if (!IsTwoDigitNumber(first, 1, quarter ? 4 : 12))
                hints << (quarter ? QStringLiteral("W poz.11 wpisano zły numer kwartału.")
                                  : QStringLiteral("W poz.11 wpisano zły numer miesiąca."));
        } else {
            hints << (quarter ? QStringLiteral("W poz.11 wpisano zbyt dużo cyfr.") : QStringLiteral("Wpisano zbyt dużo cyfr."));
        }
        break;
    }
    case 'D':
        if (n < 7) {
            hints << QStringLiteral("W poz.11 nie wpisano właściwie numeru dekady i miesiąca.");
        } else {
            if (!IsTwoDigitNumber(first, 1, 3))
                hints << QStringLiteral("W poz. 11 wpisano zły numer dekady.");
            if (!IsTwoDigitNumber(second, 1, 12))
                hints << QStringLiteral("W poz. 11 wpisano zły numer miesiąca.");
        }
        break;
    case 'J':
        if (n < 7) {
            hints << QStringLiteral("W poz.11 nie wpisano właściwie numeru dnia i miesiąca.");
        } else {
            const QString badDay = QStringLiteral("W poz. 11 wpisano zły numer dnia.");
            int day = 0, month = 0;
            const bool dayOk = IsTwoDigitNumber(first, 1, 31, &day);
            // Any two digits pass here, so that a month 13 is reported as a bad month below and
            // not as a bad day as well.
            const bool monthNumber = IsTwoDigitNumber(second, 0, 99, &month);
            if (!dayOk || !monthNumber)
                hints << badDay;
            if ((month == 4 || month == 6 || month == 9 || month == 11) && day > 30)
                hints << badDay;
            if (month == 2 && day > 29)
                hints << badDay;
            if (!monthNumber || month < 1 || month > 12)
                hints << QStringLiteral("W poz. 11 wpisano zły numer miesiąca.");
        }
        break;
    default:
        hints << QStringLiteral("W poz.11 wpisano zły znak typu okresu. Dopuszczalne znaki to: R-rok, P-półrocze, "
                                "K-kwartał, M-miesiąc, D-dekada, J-dzień.");
        break;
    }
    return hints;
}

QString SlipLineText(const QString& Text)
{
    QString out;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == QLatin1Char('\r')) {
            out += QLatin1Char(' ');
        } else if (c == QLatin1Char('\n')) {
            // A line feed goes only when it stands between two blanks of the source text; a blank
            // on one side is not enough.
            const bool blankBefore = i > 0 && Text[i - 1] == QLatin1Char(' ');
            const bool blankAfter = i + 1 < Text.size() && Text[i + 1] == QLatin1Char(' ');
            if (!blankBefore || !blankAfter)
                out += QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    return UpperCasePL(out);
}

std::pair<QString, QString> SlipTwoLines(const QString& Text)
{
    const qsizetype blank = Text.left(SlipLineLength).lastIndexOf(QLatin1Char(' '));  // -1: none
    // What the second line would get if the text broke at the blank. With 30 characters and the
    // blank at index 20 it is 9, so the lines hold 20 and 9. With 40 characters and the blank at
    // index 5 it is 34, too long, so the cut falls after 27 and leaves 13.
    const qsizetype rest = Text.size() - (blank + 1);
    if (rest > SlipLineLength)
        return {Text.left(SlipLineLength), Text.mid(SlipLineLength)};
    return {Text.left(std::max<qsizetype>(blank, 0)), Text.mid(blank + 1)};
}

std::pair<QString, QString> SlipLongParts(const QString& Text)
{
    const QString t = Text.left(255);
    const qsizetype length = t.size();
    // Below two characters the fallback index length / 2 - 1 would be negative.
    if (length < 2)
        return {t, QString()};
    // 0-based: the character at position length div 2 + 10 is t[length / 2 + 9]
    qsizetype c = t.left(length / 2 + 10).lastIndexOf(QLatin1Char(' '));
    // A text of 60 characters is searched backwards from index 39, then forwards from 40; without
    // a blank c becomes 29, and the parts hold 30 characters each.
    if (c < 0) {
        c = t.indexOf(QLatin1Char(' '), length / 2 + 10);
        if (c < 0)
            c = length / 2 - 1;
    }
    // A blank at the cut is dropped, but a letter there stays with the first part, or the hard cut
    // would lose it.
    const QString first = t[c] == QLatin1Char(' ') ? t.left(c) : t.left(c + 1);
    return {first, t.mid(c + 1)};
}

QString SlipAmountInWords(Currency Amount, bool FullWords)
{
    const QString s = TwoDecimals(Amount);
    if (FullWords) {
        const qsizetype point = s.indexOf(QLatin1Char('.'));
        const QString whole = s.left(point), fraction = s.mid(point + 1).leftJustified(2, QLatin1Char('0'));
        const QString words = AmountInWords(0, QString(), std::nullopt, whole.toDouble()).trimmed();
        return words + QLatin1Char(' ') + fraction + QStringLiteral("/100");
    }
    static const char* const codes[10] = {"zer", "jed", "dwa", "trz", "czt", "pię", "sze", "sie", "osi", "dzi"};
    QString text;
    for (const QChar c : s) {
        QString code;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            code = QString::fromUtf8(codes[c.unicode() - '0']);
        else if (c == QLatin1Char('.') || c == QLatin1Char(','))
            code = QStringLiteral("zł");
        else
            continue;
        if (!text.isEmpty())
            text += QLatin1Char('*');
        text += code;
    }
    // 1.50 gives "jed*zł*pię*zer*gr"; a text that met no separator has no "zł" yet, so that closes
    // it instead.
    return text + (text.contains(QStringLiteral("zł")) ? QStringLiteral("*gr") : QStringLiteral("*zł"));
}

// An empty string is an answer too, namely an empty box; std::nullopt means that there is no
// proposal.
std::optional<QString> SlipProposal(int N, const TSlipTexts& Slip)
{
    // 136 becomes 36 and 301 becomes 1, so the copies are answered from the first slip's fields.
    while (N > 100)
        N -= 100;
    const auto text = [&Slip](int n) { return Slip.Text(n); };
    const auto fits = [](const QString& A, const QString& B) {
        return A.size() <= SlipLineLength && B.size() <= SlipLineLength;
    };
    switch (N) {
    case 1: case 7: {
        // A filled second line means the text is divided already: the line is kept as it is or, if
        // either is over 27 characters, emptied here because 21 and 22 (27 and 28) take the two.
        if (!text(N + 1).isEmpty())
            return fits(text(N), text(N + 1)) ? text(N) : QString();
        const QString t = SlipLineText(text(N));
        if (t.size() <= SlipLineLength)
            return t;
        return t.size() <= 2 * SlipLineLength ? SlipTwoLines(t).first : QString();
    }
    case 2: case 8: {
        if (!text(N).isEmpty())
            return fits(text(N), text(N - 1)) ? text(N) : QString();
        const QString t = SlipLineText(text(N - 1));
        return t.size() > SlipLineLength && t.size() <= 2 * SlipLineLength ? SlipTwoLines(t).second : QString();
    }
    case 21: case 27: {
        // N - 20 and N - 19 lead from 21 to 1 and 2, from 27 to 7 and 8. Undivided text moves here
        // from 55 characters on, just where 1 and 7 turn empty.
        const QString t = SlipLineText(text(N - 20)), u = SlipLineText(text(N - 19));
        if (!u.isEmpty())
            return fits(t, u) ? QString() : t;
        return t.size() < 2 * SlipLineLength + 1 ? QString() : SlipLongParts(t).first;
    }
    case 22: case 28: {
        const QString t = SlipLineText(text(N - 21)), u = SlipLineText(text(N - 20));
        if (!u.isEmpty())
            return fits(t, u) ? QString() : u;
        return t.size() < 2 * SlipLineLength + 1 ? QString() : SlipLongParts(t).second;
    }
    case 3: {
        // 35 digits are divided into 10 here and 25 in box 23; a 26-digit account stays whole.
        const QString d = Digits(text(3));
        return d.size() < 35 ? d : d.left(10);
    }
    case 23: {
        const QString d = Digits(text(3));
        return d.size() < 35 ? QString() : d.mid(10);
    }
    case 5: return QString(text(5)).remove(QLatin1Char(' '));
    case 6: {
        const QString words = SlipAmountInWords(Slip.Amount, Slip.FullWords);
        if (Slip.Variant == 1) {
            // In this variant 6 holds an account, so the amount in words left there must go; its
            // digits would otherwise pass for an account, "sto 00/100" as 00100.
            const QString d = text(6) == words ? QString() : Digits(text(6));
            return d.size() < 27 ? d : d.left(10);
        }
        // Words of up to 26 characters go here, longer ones leave 6 empty: 1000.00 in digit codes
        // has 29 and goes to box 26 in variant 2. Once 26 is filled, 6 is left alone.
        if (words.size() <= 26)
            return text(26).isEmpty() ? std::optional<QString>(words) : std::nullopt;
        return text(26).isEmpty() ? std::optional<QString>(QString()) : std::nullopt;
    }
    case 26: {
        const QString words = SlipAmountInWords(Slip.Amount, Slip.FullWords);
        return Slip.Variant == 2 && words.size() >= 27 ? words : QString();
    }
    case 36: {
        const QString d = Digits(text(6));
        return Slip.Variant == 1 && d.size() >= 27 ? d.mid(10) : QString();
    }
    case 9: return CompactIdentifier(text(9));
    case 10: case 11: case 12: case 14: case 15: return UpperCasePL(text(N));
    // 13 carries texts up to 21 characters, 33 the longer ones
    case 13: return text(13).size() <= 21 ? UpperCasePL(text(13)) : QString();
    case 33: return text(13).size() > 21 ? UpperCasePL(text(13)) : QString();
    case 16: return Digits(text(16));
    default: return std::nullopt;
    }
}
