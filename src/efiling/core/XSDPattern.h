#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>

// The pattern facets of a schema as regular expressions. An XSD pattern is translated once
// into the syntax of the regular-expression engine (the XSD-only escapes and class
// subtraction rewritten, "^" and "$" taken literally) and kept compiled for the run.
// A pattern holds only when it matches the whole text, as a schema validator matches it.
class TXSDPatternCache {
public:
    // The compiled pattern; nullptr when it does not compile.
    const QRegularExpression* Compile(const QString& Pattern);
    // True when the pattern matches the whole of Text.
    static bool Matches(const QRegularExpression& Expression, const QString& Text);
    // The pattern in the engine's syntax.
    static QString Translate(const QString& Pattern);

private:
    QHash<QString, QRegularExpression> m_cache;
};
