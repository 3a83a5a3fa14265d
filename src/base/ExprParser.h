#pragma once

#include "base/QelError.h"

#include <QString>

// The arithmetic that users type into amount and number fields ("100+20,5", "2*(3+4)").
// Formulas also come back from saved files, so the evaluator only computes: it knows the
// four operators, "^", parentheses and a fixed set of one-argument functions, refuses
// overlong or too deeply nested texts, and never calls out to anything.
//
// Grammar: blanks and control characters are ignored, letters may be in any case.
//   expression := term { ("+" | "-") term }
//   term       := factor { ("*" | "/" | "^") factor }      one level, left to right
//   factor     := number | "(" expression ")" | NAME "(" expression ")"
//   number     := [sign] digits [decimal digits] | [sign] decimal digits
// The decimal point is the caller's decimal character or "."; a sign in front of the
// whole text reads as if "0" stood before it ("-2^2" is -4).

// A formula that cannot be computed; message() is the text the field shows.
class EMathParserError : public EQelError {
public:
    explicit EMathParserError(const QString& message);
};

class TMathParser {
public:
    static constexpr int MaxLength = 1024;
    static constexpr int MaxDepth = 64;

    // The messages the field editor shows as the field's error text.
    static const QString SyntaxError;         // "Syntax error"
    static const QString NotCramp;            // unbalanced parentheses
    static const QString DivideByZero;        // "Divide by zero"
    static const QString InvalidFloatOperation;  // domain errors and overflow
    static const QString TooLong;
    static const QString TooDeep;

    explicit TMathParser(QChar decimalChar = QLatin1Char(','));

    // The value of the formula; throws EMathParserError.
    long double Execute(const QString& formula);

private:
    long double expression();
    long double term();
    long double factor();
    bool number(long double& value);
    long double function(const QString& name, long double x);
    QChar peek() const;

    QChar m_decimal;
    QString m_text;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

// One-shot evaluation with the given decimal character.
long double GetFormulaValue(const QString& formula, QChar decimalChar);

// Reads a plain number written with "." and an optional exponent ("-12.5", "4.1275E+0004")
// whatever the process locale says; false when the whole text is not such a number or it
// lies beyond the long double range.
bool PlainTextToExtended(const QByteArray& text, long double& value);
