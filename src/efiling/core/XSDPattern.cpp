#include "efiling/core/XSDPattern.h"

#include <mutex>

namespace {

// The XML name classes of the XSD escapes \i and \c.
const QString kNameStart = QStringLiteral("\\p{L}_:");
const QString kNameChar = QStringLiteral("\\p{L}\\p{Nd}\\p{Mn}\\p{Mc}._:\\-");

// Translates one character class starting at Pattern[i] == '['; i ends after its ']'.
// A subtraction "[base-[minus]]" becomes a lookahead that refuses the minus class.
QString translateClass(const QString& p, qsizetype& i);

QString translateClassBody(const QString& p, qsizetype& i, bool& negated, QString& minus)
{
    QString body;
    if (i < p.size() && p[i] == u'^') {
        negated = true;
        ++i;
    }
    while (i < p.size()) {
        const QChar ch = p[i];
        if (ch == u']') {
            ++i;
            return body;
        }
        if (ch == u'-' && i + 1 < p.size() && p[i + 1] == u'[') {
            ++i;
            minus = translateClass(p, i);
            continue;
        }
        if (ch == u'\\' && i + 1 < p.size()) {
            const QChar e = p[i + 1];
            if (e == u'i')
                body += kNameStart;
            else if (e == u'c')
                body += kNameChar;
            else
                body += QString(ch) + e;
            i += 2;
            continue;
        }
        if (ch == u'[') // a literal bracket inside a class
            body += QStringLiteral("\\[");
        else
            body += ch;
        ++i;
    }
    return body;
}

QString translateClass(const QString& p, qsizetype& i)
{
    ++i; // '['
    bool negated = false;
    QString minus;
    const QString body = translateClassBody(p, i, negated, minus);
    const QString cls = QStringLiteral("[") + (negated ? QStringLiteral("^") : QString()) + body + u']';
    if (minus.isEmpty())
        return cls;
    return QStringLiteral("(?:(?!") + minus + u')' + cls + u')';
}

} // namespace

QString TXSDPatternCache::Translate(const QString& Pattern)
{
    QString out;
    out.reserve(Pattern.size() + 8);
    qsizetype i = 0;
    while (i < Pattern.size()) {
        const QChar ch = Pattern[i];
        if (ch == u'[') {
            out += translateClass(Pattern, i);
            continue;
        }
        if (ch == u'\\' && i + 1 < Pattern.size()) {
            const QChar e = Pattern[i + 1];
            if (e == u'i')
                out += u'[' + kNameStart + u']';
            else if (e == u'I')
                out += QStringLiteral("[^") + kNameStart + u']';
            else if (e == u'c')
                out += u'[' + kNameChar + u']';
            else if (e == u'C')
                out += QStringLiteral("[^") + kNameChar + u']';
            else
                out += QString(ch) + e;
            i += 2;
            continue;
        }
        if (ch == u'^' || ch == u'$') // plain characters in XSD
            out += u'\\';
        out += ch;
        ++i;
    }
    return out;
}

const QRegularExpression* TXSDPatternCache::Compile(const QString& Pattern)
{
    auto it = m_cache.find(Pattern);
    if (it == m_cache.end()) {
        // compiled once for the run: every declaration of a form checks the same patterns,
        // and a copy shares the compiled expression (its matching is safe from any thread)
        static std::mutex guard;
        static QHash<QString, QRegularExpression> compiled;
        const std::lock_guard lock(guard);
        auto known = compiled.find(Pattern);
        if (known == compiled.end()) {
            QRegularExpression re(QRegularExpression::anchoredPattern(Translate(Pattern)),
                                  QRegularExpression::UseUnicodePropertiesOption);
            if (re.isValid())
                re.optimize();
            known = compiled.insert(Pattern, re);
        }
        it = m_cache.insert(Pattern, *known);
    }
    return it->isValid() ? &*it : nullptr;
}

bool TXSDPatternCache::Matches(const QRegularExpression& Expression, const QString& Text)
{
    return Expression.match(Text).hasMatch();
}
