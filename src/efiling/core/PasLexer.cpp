/*
 * Splits a script text into tokens in one pass from left to right. Lex runs the loop: it skips
 * blanks and comments, notes the line and column, and picks a reader by the next character. Each
 * reader starts at the shared position p and leaves it just past what it took. A token of kind End
 * closes the list, so a parser can look at the current token without testing for the end. Errors
 * are thrown as CompileFail with line and column counted from 1 in this text, so code that steps
 * over a line end has to report it to newline().
 */
#include "efiling/core/PasLexer.h"

#include <QHash>

#include <cmath>
#include <optional>

namespace pas {
namespace {

// Built at the first call and only read afterwards, so compiles on several threads can share it.
// The keys are lower case because keyword() folds a word before looking it up.
const QHash<QString, Kw>& Keywords()
{
    static const QHash<QString, Kw> k = {
        {QStringLiteral("and"), Kw::And},         {QStringLiteral("array"), Kw::Array},
        {QStringLiteral("begin"), Kw::Begin},     {QStringLiteral("break"), Kw::Break},
        {QStringLiteral("case"), Kw::Case},       {QStringLiteral("const"), Kw::Const},
        {QStringLiteral("continue"), Kw::Continue}, {QStringLiteral("div"), Kw::Div},
        {QStringLiteral("do"), Kw::Do},           {QStringLiteral("downto"), Kw::Downto},
        {QStringLiteral("else"), Kw::Else},       {QStringLiteral("end"), Kw::End},
        {QStringLiteral("exit"), Kw::Exit},       {QStringLiteral("false"), Kw::False},
        {QStringLiteral("for"), Kw::For},         {QStringLiteral("function"), Kw::Function},
        {QStringLiteral("if"), Kw::If},           {QStringLiteral("in"), Kw::In},
        {QStringLiteral("mod"), Kw::Mod},         {QStringLiteral("not"), Kw::Not},
        {QStringLiteral("of"), Kw::Of},           {QStringLiteral("or"), Kw::Or},
        {QStringLiteral("procedure"), Kw::Procedure}, {QStringLiteral("repeat"), Kw::Repeat},
        {QStringLiteral("shl"), Kw::Shl},         {QStringLiteral("shr"), Kw::Shr},
        {QStringLiteral("then"), Kw::Then},       {QStringLiteral("to"), Kw::To},
        {QStringLiteral("true"), Kw::True},       {QStringLiteral("unit"), Kw::Unit},
        {QStringLiteral("until"), Kw::Until},     {QStringLiteral("uses"), Kw::Uses},
        {QStringLiteral("var"), Kw::Var},         {QStringLiteral("while"), Kw::While},
        {QStringLiteral("xor"), Kw::Xor},
    };
    return k;
}

// One reading of a text: where it is, and where its line began (for the columns of errors).
struct Scanner {
    // A reference, not a copy: the text has to outlive the scanner.
    const QString& src;
    qsizetype p = 0;
    const qsizetype n;
    int line = 1;
    qsizetype lineStart = 0;

    explicit Scanner(const QString& text) : src(text), n(text.size()) {}

    // Past the end this gives the null character, which equals none of the characters the readers
    // compare with, so looking ahead needs no test for the end of the text.
    QChar at(qsizetype k) const { return k < n ? src[k] : QChar(); }
    // The column is counted from lineStart, so pos has to lie on the current line. With lineStart
    // 10, position 14 is column 5.
    CompileFail fail(qsizetype pos, const QString& msg) const { return CompileFail{line, int(pos - lineStart) + 1, msg}; }
    void newline(qsizetype k)
    {
        // k is the index of the line feed itself. A carriage return before it is skipped as a
        // blank, so a CR LF pair counts as one line.
        ++line;
        lineStart = k + 1;
    }

    // blanks and the three kinds of comment
    void skipBlanks()
    {
        while (p < n) {
            const QChar c = src[p];
            if (c == QLatin1Char('\n')) {
                newline(p);
                ++p;
            } else if (c.unicode() <= 32) {
                ++p;
            } else if (c == QLatin1Char('{')) {
                // Prepared before the scan, because newline() moves the line and its start: an
                // unclosed comment is reported where it opens, not at the end of the text.
                // Comments of one kind do not nest; the first closing mark ends them.
                const CompileFail unclosed = fail(p, QStringLiteral("niezakończony komentarz"));
                while (p < n && src[p] != QLatin1Char('}')) {
                    if (src[p] == QLatin1Char('\n'))
                        newline(p);
                    ++p;
                }
                if (p >= n)
                    throw unclosed;
                ++p;
            } else if (c == QLatin1Char('(') && at(p + 1) == QLatin1Char('*')) {
                const CompileFail unclosed = fail(p, QStringLiteral("niezakończony komentarz"));
                // Both characters are stepped over first, so that the star of "(*)" is not taken
                // as the start of the closing mark.
                p += 2;
                while (p < n && !(src[p] == QLatin1Char('*') && at(p + 1) == QLatin1Char(')'))) {
                    if (src[p] == QLatin1Char('\n'))
                        newline(p);
                    ++p;
                }
                if (p >= n)
                    throw unclosed;
                p += 2;
            } else if (c == QLatin1Char('/') && at(p + 1) == QLatin1Char('/')) {
                // The line feed is left in place for the outer loop, which counts the line.
                while (p < n && src[p] != QLatin1Char('\n'))
                    ++p;
            } else {
                break;
            }
        }
    }

    // The keyword Word spells in any letter case. Keywords are short and plain ASCII, so a
    // word is folded on the stack rather than in a new text: scripts are compiled by the
    // hundred for each declaration.
    static std::optional<Kw> keyword(const QString& Word)
    {
        // Both the length test below and the size of the buffer: a longer keyword added to the
        // table would not be found until this is raised.
        constexpr qsizetype longest = 9;  // "procedure"
        if (Word.size() > longest)
            return std::nullopt;
        ushort lower[longest];
        for (qsizetype i = 0; i < Word.size(); ++i) {
            const ushort u = Word[i].unicode();
            if (u >= 0x80)
                return std::nullopt;
            lower[i] = u >= 'A' && u <= 'Z' ? ushort(u + ('a' - 'A')) : u;
        }
        // The key only borrows the buffer on the stack, which is enough for a lookup; it must not
        // be stored.
        const auto kw = Keywords().constFind(QString::fromRawData(reinterpret_cast<const QChar*>(lower), Word.size()));
        return kw == Keywords().constEnd() ? std::nullopt : std::optional<Kw>(*kw);
    }

    // a name or a keyword
    void word(Token& t)
    {
        const qsizetype s = p;
        while (p < n && (src[p].isLetterOrNumber() || src[p] == QLatin1Char('_')))
            ++p;
        t.text = src.mid(s, p - s);
        const std::optional<Kw> kw = keyword(t.text);
        t.kind = kw ? Tk::Keyword : Tk::Ident;
        if (kw)
            t.kw = *kw;
    }

    // Reads digits without a sign; a minus is a symbol that the parser applies. A fraction or an
    // exponent makes the number Real, otherwise it is Int and has to fit in 64 bits:
    // 9223372036854775807 is read, one more is an error.
    void number(Token& t)
    {
        const qsizetype s = p;
        while (p < n && src[p] >= QLatin1Char('0') && src[p] <= QLatin1Char('9'))
            ++p;
        bool real = false;
        // The dot belongs to the number only when a digit follows. In "1..5" the second dot stops
        // it, so the range reads as 1, ".." and 5.
        if (at(p) == QLatin1Char('.') && at(p + 1) >= QLatin1Char('0') && at(p + 1) <= QLatin1Char('9')) {
            real = true;
            ++p;
            while (p < n && src[p] >= QLatin1Char('0') && src[p] <= QLatin1Char('9'))
                ++p;
        }
        if (at(p) == QLatin1Char('e') || at(p) == QLatin1Char('E')) {
            // Looks ahead with q and moves p only when the exponent has digits. "2e-3" is taken
            // whole; in "2e" the letter stays unread and the check at the end of this method
            // refuses it.
            qsizetype q = p + 1;
            if (at(q) == QLatin1Char('+') || at(q) == QLatin1Char('-'))
                ++q;
            if (at(q) >= QLatin1Char('0') && at(q) <= QLatin1Char('9')) {
                real = true;
                p = q;
                while (p < n && src[p] >= QLatin1Char('0') && src[p] <= QLatin1Char('9'))
                    ++p;
            }
        }
        const QString num = src.mid(s, p - s);
        bool ok = false;
        if (real) {
            t.kind = Tk::Real;
            t.d = num.toDouble(&ok);  // QString::toDouble is locale-free: "." always
            ok = ok && std::isfinite(t.d);
        } else {
            t.kind = Tk::Int;
            t.i = num.toLongLong(&ok);
        }
        if (!ok)
            throw fail(s, QStringLiteral("nieprawidłowa liczba %1").arg(num.left(40)));
        // A number must not run into a name: "12abc" is an error at the "a", not 12 followed by
        // abc.
        if (at(p).isLetter() || at(p) == QLatin1Char('_'))
            throw fail(p, QStringLiteral("nieprawidłowa liczba %1").arg(src.mid(s, p - s + 1).left(40)));
    }

    // Joins adjacent pieces into one value: 'it''s' gives it's, and 'a'#66'c' gives aBc. A blank
    // between pieces ends the token. A quoted piece may not cross a line end, so the line count
    // needs no care here.
    void text(Token& t)
    {
        // 'text', '' for a quote, #nn for a character, pieces written next to each other
        t.kind = Tk::Str;
        while (p < n && (src[p] == QLatin1Char('\'') || src[p] == QLatin1Char('#'))) {
            if (src[p] == QLatin1Char('\'')) {
                const qsizetype s = p;
                ++p;
                while (true) {
                    if (p >= n || src[p] == QLatin1Char('\n') || src[p] == QLatin1Char('\r'))
                        throw fail(s, QStringLiteral("niezakończony tekst"));
                    if (src[p] == QLatin1Char('\'')) {
                        if (at(p + 1) == QLatin1Char('\'')) {
                            t.text += QLatin1Char('\'');
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    // the run up to the next quote or line end at once
                    const qsizetype run = p;
                    while (p < n && src[p] != QLatin1Char('\'') && src[p] != QLatin1Char('\n') && src[p] != QLatin1Char('\r'))
                        ++p;
                    t.text.append(src.constData() + run, p - run);
                }
            } else {
                const qsizetype s = p++;
                qint64 code = 0;
                const qsizetype d0 = p;
                // Stopping once the code passes 0xFFFF keeps a long row of digits from
                // overflowing. For #65536 the last digit takes 6553 to 65536, which is then
                // refused, as are lone surrogates.
                while (p < n && src[p] >= QLatin1Char('0') && src[p] <= QLatin1Char('9') && code <= 0xFFFF)
                    code = code * 10 + (src[p++].unicode() - '0');
                if (p == d0 || code > 0xFFFF || (code >= 0xD800 && code <= 0xDFFF))
                    throw fail(s, QStringLiteral("nieprawidłowy znak %1").arg(src.mid(s, p - s + 1)));
                t.text += QChar(char16_t(code));
            }
        }
    }

    // Two-character symbols are tried first, so that ":=" does not come out as ":" and "=".
    void symbol(Token& t)
    {
        const QChar c = src[p];
        static const char* const two[] = {":=", "<>", "<=", ">=", ".."};
        t.kind = Tk::Sym;
        for (const char* s : two)
            if (c == QLatin1Char(s[0]) && at(p + 1) == QLatin1Char(s[1])) {
                t.text = QLatin1String(s);
                break;
            }
        if (t.text.isEmpty()) {
            if (!QStringLiteral("+-*/=<>()[],;:.").contains(c))
                throw fail(p, QStringLiteral("nieprawidłowy znak '%1'").arg(c));
            t.text = c;
        }
        p += t.text.size();
    }
};

}  // namespace

// Appends to out without clearing it. The line and column are noted after the blanks are skipped
// and before a reader moves, so they point at the first character of the token.
void Lex(const QString& src, std::vector<Token>& out)
{
    Scanner s(src);
    while (true) {
        s.skipBlanks();
        Token t;
        t.line = s.line;
        t.col = int(s.p - s.lineStart) + 1;
        if (s.p >= s.n) {
            out.push_back(t);
            return;
        }
        const QChar c = src[s.p];
        if (c.isLetter() || c == QLatin1Char('_'))
            s.word(t);
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            s.number(t);
        else if (c == QLatin1Char('\'') || c == QLatin1Char('#'))
            s.text(t);
        else
            s.symbol(t);
        out.push_back(std::move(t));
    }
}

}  // namespace pas
