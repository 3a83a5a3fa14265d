/*
 * Supplies the built-in script functions as lambdas, which RegisterBuiltInFunctions hands to the
 * interpreter with a name, a result type and a list of parameter types. A lambda reads its
 * arguments from a and stores its result in V. The word functions share one path: NormalizeWords
 * tidies the text, Words splits it, Numbers reads the chosen word numbers and JoinWords builds the
 * answer. Text positions and word numbers count from 1.
 */
#include "efiling/core/ScriptBuiltins.h"

#include "base/QelUtils.h"
#include "base/Rounding.h"
#include "base/Seams.h"
#include "efiling/core/PasInterpreter.h"

namespace {

using Args = TQelPasInterpreterArgs;

const QString& Text(const Args& a, int i) { return a.Values[size_t(i)].TextValue(); }
qint64 Int(const Args& a, int i) { return a.Values[size_t(i)].IntValue(); }

bool IsBreak(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char(' '); }

// Drops every code up to 32 at both ends, control characters included; unlike QString::trimmed it
// leaves a no-break space in place.
QString TrimControl(const QString& S)
{
    qsizetype b = 0, e = S.size();
    while (b < e && S[b].unicode() <= 32)
        ++b;
    while (e > b && S[e - 1].unicode() <= 32)
        --e;
    return S.mid(b, e - b);
}

// The text trimmed, white space runs shrunk to their last character and white space around a
// hyphen dropped; Separators counts the white space kept.
QString NormalizeWords(const QString& S, int& Separators)
{
    const QString t = TrimControl(S);
    QString out;
    Separators = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (IsBreak(c)) {
            const QChar next = i + 1 < t.size() ? t[i + 1] : QChar();
            const QChar previous = out.isEmpty() ? QChar() : out.back();
            // The next character comes from t but the previous one from out, so white space after
            // a hyphen still sees the hyphen: "a  - b" becomes "a-b" with 0 separators.
            if (IsBreak(next) || next == QLatin1Char('-') || previous == QLatin1Char('-'))
                continue;
            ++Separators;
        }
        out += c;
    }
    return out;
}

// Splits the normalized text at white space, commas and full stops. Empty pieces are dropped, so
// "Nowak, Jan" gives two words although two splitting characters stand between them.
QStringList Words(const QString& S)
{
    int separators = 0;
    const QString t = NormalizeWords(S, separators);
    QStringList words;
    QString word;
    for (QChar c : t) {
        if (IsBreak(c) || c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (!word.isEmpty())
                words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

// The word numbers of an array argument; elements that are no number count as 0.
std::vector<qint64> Numbers(const TScriptVariant& V)
{
    std::vector<qint64> out;
    for (const TScriptVariant& item : V.ArrayItems()) {
        TScriptVariant n;
        // Both callers pass over a 0, because words are numbered from 1.
        out.push_back(ConvertScriptValue(item, vt::Int64, n) ? n.IntValue() : 0);
    }
    return out;
}

QString JoinWords(const QStringList& Words, int MaxLength)
{
    QString out;
    for (const QString& w : Words) {
        if (out.size() + w.size() + 1 > MaxLength)
            throw EPasRunError(QStringLiteral("tekst dłuższy niż %1 znaków").arg(MaxLength));
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += w;
    }
    return out;
}

}  // namespace

void RegisterBuiltInFunctions(TQelPasInterpreter& I)
{
    constexpr quint16 S = vt::String, N = vt::Integer;
    // LOADCHAR, DAJSLOWA and DAJBEZSLOW capture this pointer to read the length limit at call
    // time, so the interpreter must stay at this address as long as they can be called.
    TQelPasInterpreter* interp = &I;

    I.RegisterFunction(QStringLiteral("USUNZNAKI"), S, {S, S}, [](TScriptVariant& V, Args& a) {
        QString s = Text(a, 0);
        const QString& chars = Text(a, 1);
        s.removeIf([&chars](QChar c) { return chars.contains(c); });
        V = TScriptVariant(s);
    }, {});
    I.RegisterFunction(QStringLiteral("USUNCRLF"), S, {S}, [](TScriptVariant& V, Args& a) {
        QString s = Text(a, 0);
        // The pair goes first so that one CRLF gives one space, not two.
        s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        s.replace(QLatin1Char('\n'), QLatin1Char(' '));
        s.replace(QLatin1Char('\r'), QLatin1Char(' '));
        V = TScriptVariant(s);
    }, {});
    I.RegisterFunction(QStringLiteral("INTTOSTR"), S, {N}, [](TScriptVariant& V, Args& a) {
        V = TScriptVariant(QString::number(Int(a, 0)));
    }, {});
    I.RegisterFunction(QStringLiteral("STRTOINT"), N, {S}, [](TScriptVariant& V, Args& a) {
        qint32 n = 0;
        // Text that does not parse gives 0, not an error.
        V = TScriptVariant(TryStrToInt(Text(a, 0), n) ? int(n) : 0);
    }, {});
    I.RegisterFunction(QStringLiteral("POS"), N, {S, S}, [](TScriptVariant& V, Args& a) {
        const QString& sub = Text(a, 0);
        // indexOf counts from 0 and gives -1 for no match, so adding 1 yields the position or 0;
        // an empty sub would otherwise be found at position 1.
        V = TScriptVariant(sub.isEmpty() ? 0 : int(Text(a, 1).indexOf(sub) + 1));
    }, {});
    I.RegisterFunction(QStringLiteral("TRIM"), S, {S}, [](TScriptVariant& V, Args& a) {
        V = TScriptVariant(TrimControl(Text(a, 0)));
    }, {});
    I.RegisterFunction(QStringLiteral("COPY"), S, {S, N, N}, [](TScriptVariant& V, Args& a) {
        const QString& s = Text(a, 0);
        // A start below 1 moves to 1 without shortening count: index 0 and count 2 on "abcdef"
        // give "ab".
        const qint64 index = std::max<qint64>(Int(a, 1), 1), count = Int(a, 2);
        V = TScriptVariant(index > s.size() || count < 1 ? QString() : s.mid(index - 1, count));
    }, {});
    I.RegisterFunction(QStringLiteral("LOADCHAR"), S, {S, S, N}, [interp](TScriptVariant& V, Args& a) {
        const QString& ch = Text(a, 0);
        const QString& s = Text(a, 1);
        const qint64 width = Int(a, 2);
        // Tested before the padding, so an excessive width raises an error instead of building the
        // text.
        if (width > interp->MaxTextLength())
            throw EPasRunError(QStringLiteral("tekst dłuższy niż %1 znaków").arg(interp->MaxTextLength()));
        V = TScriptVariant(ch.isEmpty() ? s : PadLeftChar(ch[0], s, int(width)));
    }, {});
    I.RegisterFunction(QStringLiteral("ZAOKRAGLIJ"), vt::Double, {vt::Double, vt::Double, vt::Byte, vt::Boolean},
                       [](TScriptVariant& V, Args& a) {
        const qint8 digits = GetRoundingDigits(quint8(Int(a, 2)), a.Values[1].FloatValue());
        const double x = a.Values[0].FloatValue();
        V = TScriptVariant(double(a.Values[3].BoolValue() ? TruncToDigits(digits, x) : RoundToDigits(digits, x)));
    }, {});
    I.RegisterFunction(QStringLiteral("ILESLOW"), N, {S}, [](TScriptVariant& V, Args& a) {
        int separators = 0;
        const QString t = NormalizeWords(Text(a, 0), separators);
        // An empty text also has 0 separators, hence its own case; "ala ma kota" has 2 separators
        // and so 3 words.
        V = TScriptVariant(t.isEmpty() ? 0 : separators + 1);
    }, {});
    I.RegisterFunction(QStringLiteral("DAJSLOWA"), S, {S, vt::Array | vt::Word}, [interp](TScriptVariant& V, Args& a) {
        const QStringList words = Words(Text(a, 0));
        QStringList picked;
        // The order and repeats of the numbers are kept and numbers outside the text are ignored:
        // [3, 1, 3, 9] on "a b c" gives "c a c".
        for (qint64 n : Numbers(a.Values[1]))
            if (n >= 1 && n <= words.size())
                picked << words[n - 1];
        V = TScriptVariant(JoinWords(picked, interp->MaxTextLength()));
    }, {});
    I.RegisterFunction(QStringLiteral("DAJBEZSLOW"), S, {S, vt::Array | vt::Word}, [interp](TScriptVariant& V, Args& a) {
        const QStringList words = Words(Text(a, 0));
        const std::vector<qint64> numbers = Numbers(a.Values[1]);
        QStringList kept;
        // Walks the text, not the numbers, so the remaining words keep their order: [2, 9] on "a b
        // c" leaves "a c".
        for (qsizetype k = 1; k <= words.size(); ++k)
            if (std::find(numbers.begin(), numbers.end(), k) == numbers.end())
                kept << words[k - 1];
        V = TScriptVariant(JoinWords(kept, interp->MaxTextLength()));
    }, {});
    I.RegisterFunction(QStringLiteral("KOMUNIKAT"), S, {S}, [](TScriptVariant& V, Args& a) {
        ShowMessageBox(Text(a, 0), QStringLiteral("Informacja"), MB::OK | MB::ICONINFORMATION);
        V = TScriptVariant(Text(a, 0));
    }, {});
}
