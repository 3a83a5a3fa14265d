// The text helpers that form definitions call by name.

#include "formmodel/rules/CodeTables.h"

#include "formmodel/rules/IdentifierChecks.h"

namespace {

// The helpers came from fixed 255-character strings; their searches still stop there.
constexpr qsizetype SearchLimit = 255;

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Copies the first `from` characters untouched and filters only the rest, which lets the phone
// formatter keep the dash it has just set.
QString RemoveIf(const QString& text, qsizetype from, bool (*drop)(QChar))
{
    QString result = text.left(from);
    for (qsizetype i = from; i < text.size(); ++i) {
        if (!drop(text.at(i)))
            result += text.at(i);
    }
    return result;
}

bool IsNonDigit(QChar c) { return !IsDigit(c); }
bool IsBlank(QChar c) { return c == u' '; }
bool IsDateSeparatorOrBlank(QChar c) { return c == u' ' || c == u'-' || c == u'.' || c == u'/'; }

// An index past the end counts as no match, so callers may test position 0 of an empty text.
bool OneOf(const QString& text, qsizetype i, const char16_t* set)
{
    return i < text.size() && QStringView(set).contains(text.at(i));
}

// "+48 (22) 123 45 67" -> "22-1234567": the area code, a dash and the number's digits.
QString PhoneNumber(QString s)
{
    while (!s.isEmpty() && s.at(0) == u' ')
        s.remove(0, 1);
    bool countryRemoved = false;
    if (const qsizetype p = s.indexOf(QLatin1String("+48")); p >= 0) {
        s.remove(p, 3);
        countryRemoved = true;
        // Only one separator goes here: in "+48 (22)" it is the blank, and the bracket behind it
        // is dropped further down.
        if (OneOf(s, 0, u" (-/\\"))
            s.remove(0, 1);
    }
    // Without +48 and without an opening bracket, dash, slash or zero no area code is looked for:
    // "22 123 45 67" becomes "221234567".
    if (!countryRemoved && !OneOf(s, 0, u"(-/0["))
        return RemoveIf(s, 0, IsNonDigit);

    // "+48 22 123 45 67" gets its zero here and ends as "022-1234567".
    if (countryRemoved && !s.isEmpty() && s.at(0) >= u'1' && s.at(0) <= u'9')
        s.prepend(u'0');
    if (OneOf(s, 0, u"(-["))
        s.remove(0, 1);
    auto findSeparator = [&s]() -> qsizetype {
        for (qsizetype i = 1; i < s.size(); ++i) {
            if (OneOf(s, i, u" )-/\\]"))
                return i;
        }
        return -1;
    };
    qsizetype dash = findSeparator();
    // A separator right after the first character does not end the area code: "0-22 123 45 67"
    // loses it, and the blank after 022 becomes the dash.
    if (dash == 1) {
        s.remove(1, 1);
        dash = findSeparator();
    }
    if (dash < 0)
        return RemoveIf(s, std::min<qsizetype>(1, s.size()), IsNonDigit);
    s[dash] = u'-';
    return RemoveIf(s, dash + 1, IsNonDigit);
}

} // namespace

QString FormatujTekst(int Mode, const QString& Text)
{
    // Modes 1, 4 and 5 change the head and put the tail back as it was; modes 2, 3 and 6 take the
    // whole text.
    const QString head = Text.left(SearchLimit);
    const QString tail = Text.mid(SearchLimit);
    switch (Mode) {
    case 1:
        return RemoveIf(head, 0, IsNonDigit) + tail;
    case 2: {
        QString s = RemoveIf(Text, 0, IsBlank);
        s.replace(u'-', u'/');
        s.replace(u'.', u'/');
        return s;
    }
    case 3: {
        QString s = Text;
        // The ninth character is counted in the text as written, so this must come before the
        // blanks are removed: "12345678-90" gives "1234567890".
        if (s.size() > 8 && !IsDigit(s.at(8)))
            s.remove(8, 1);
        return RemoveIf(s, 0, IsBlank);
    }
    case 4:
        return PhoneNumber(head) + tail;
    case 5:
        return RemoveIf(head, 0, IsDateSeparatorOrBlank) + tail;
    case 6: {
        QString s = Text;
        TrimBlanks(s);
        // Pads a leading number of under three digits to width three when something follows it:
        // "7A" becomes "  7A", while "12" stays as it is.
        for (qsizetype i = 0; i < 3 && i < s.size(); ++i) {
            if (!IsDigit(s.at(i))) {
                s.prepend(QString(3 - i, u' '));
                break;
            }
        }
        return s;
    }
    default:
        return Text;
    }
}

QString FormatTekst(const QString& S, int From, int To)
{
    const QString s = S.left(SearchLimit);
    // Both ends are 1-based and inclusive, and 64 bits keep extreme arguments from overflowing.
    // The count uses From before it is raised to 1, so -1 to 3 yields up to five characters.
    const qint64 count = qint64(To) - qint64(From) + 1;
    const qint64 start = std::max<qint64>(From, 1);
    if (count <= 0 || start > s.size())
        return QString();
    return s.mid(start - 1, std::min<qint64>(count, s.size()));
}

QString IntToRoman(int N)
{
    static const struct {
        int value;
        const char* numeral;
    } steps[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                 {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
    QString result;
    // Greedy from the largest value down, so 1994 gives M, CM, XC, IV. The pairs such as 900 must
    // stand before 500, or 900 would start with D. Zero and negative numbers give an empty text.
    for (const auto& step : steps) {
        while (N >= step.value) {
            result += QLatin1String(step.numeral);
            N -= step.value;
        }
    }
    return result;
}
