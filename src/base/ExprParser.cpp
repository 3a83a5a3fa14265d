/*
 * Evaluates a typed formula by recursive descent, computing values while it reads, with no syntax
 * tree. Execute cleans the text and resets the position, then expression, term and factor call
 * each other over the shared m_text and m_pos, each leaving m_pos just after what it read. Every
 * failure leaves as an EMathParserError, and intermediate results are checked, so no infinity or
 * NaN travels on. Reading a plain number goes through PlainTextToExtended, which also serves
 * callers without a formula.
 */
#include "base/ExprParser.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace {

// strtold follows LC_NUMERIC, which the application object sets from the environment;
// a "C" locale object of our own keeps "." the decimal point everywhere.
locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

bool isDigit(QChar c)
{
    // Plain ASCII only: QChar's own digit test would admit digits of other scripts, which strtold
    // cannot read.
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isNameChar(QChar c)
{
    // Capitals are enough because Execute has already raised the letters a to z.
    return (c.unicode() >= 'A' && c.unicode() <= 'Z') || c.unicode() == '_';
}

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Turns overflow and NaN into an error at the step that made them; otherwise 1 divided by an
// overflowed value would pass as 0.
long double checked(long double x)
{
    if (!std::isfinite(x))
        throw EMathParserError(TMathParser::InvalidFloatOperation);
    return x;
}

qint64 toInt64(long double x)
{
    // the integer functions work on 64-bit integers, as the run-time's Trunc and Round do
    if (!(x < 9223372036854775808.0L && x >= -9223372036854775808.0L))
        throw EMathParserError(TMathParser::InvalidFloatOperation);
    return static_cast<qint64>(x);
}

// Integral powers by repeated squaring, so that 1.1^2 is 1.1*1.1 exactly as typed.
long double intPower(long double base, qint64 exponent)
{
    // Negating as unsigned keeps even the lowest qint64 free of signed overflow.
    quint64 y = exponent < 0 ? 0 - static_cast<quint64>(exponent) : static_cast<quint64>(exponent);
    long double result = 1.0L;
    // Before each round, result * base^y is the answer. For 3^5: result 3 with y 4, base 9 then 81
    // with y 1, result 243 with y 0.
    while (y > 0) {
        while ((y & 1) == 0) {
            y >>= 1;
            base *= base;
        }
        --y;
        result *= base;
    }
    if (exponent < 0) {
        // Reached by 0^-1, and by a power so small that it underflowed to zero.
        if (result == 0)
            throw EMathParserError(TMathParser::DivideByZero);
        result = 1.0L / result;
    }
    return result;
}

// The order of the cases matters: 0^0 is 1, a zero base never reaches the logarithm, and a
// negative base works only with whole exponents, so (-2)^3 is -8 but (-8)^0,5 is an error.
long double power(long double base, long double exponent)
{
    if (exponent == 0)
        return 1.0L;
    if (base == 0 && exponent > 0)
        return 0.0L;
    if (std::truncl(exponent) == exponent && std::fabs(exponent) <= 2147483647.0L)
        return intPower(base, static_cast<qint64>(exponent));
    if (base <= 0)
        throw EMathParserError(TMathParser::InvalidFloatOperation);
    return std::exp(exponent * std::log(base));
}

} // namespace

EMathParserError::EMathParserError(const QString& message)
    : EQelError(message)
{
}

const QString TMathParser::SyntaxError = QStringLiteral("Syntax error");
const QString TMathParser::NotCramp = QStringLiteral("Invalid condition (no cramp)");
const QString TMathParser::DivideByZero = QStringLiteral("Divide by zero");
const QString TMathParser::InvalidFloatOperation = QStringLiteral("Invalid floating operation");
const QString TMathParser::TooLong = QStringLiteral("Wyrażenie jest zbyt długie.");
const QString TMathParser::TooDeep = QStringLiteral("Wyrażenie ma zbyt wiele nawiasów.");

TMathParser::TMathParser(QChar decimalChar)
    : m_decimal(decimalChar)
{
}

long double TMathParser::Execute(const QString& formula)
{
    if (formula.size() > MaxLength)
        throw EMathParserError(TooLong);
    m_text.clear();
    m_text.reserve(formula.size() + 1);
    int balance = 0;
    for (const QChar c : formula) {
        // Blanks vanish inside numbers too, so "1 000" is read as 1000.
        if (c.unicode() <= ' ' || c.unicode() == 0xA0)
            continue;
        if (c == QLatin1Char('('))
            ++balance;
        else if (c == QLatin1Char(')'))
            --balance;
        m_text.append(c.unicode() >= 'a' && c.unicode() <= 'z' ? QChar(c.unicode() - 32) : c);
    }
    // Only the totals are compared; a wrong order such as ")1(" passes here and fails in the
    // parsing.
    if (balance != 0)
        throw EMathParserError(NotCramp);
    // The zero makes the sign a subtraction, so "-2^2" is 0-4. Inside parentheses number() takes
    // the sign itself, and "(-2)^2" is 4.
    if (!m_text.isEmpty() && (m_text[0] == QLatin1Char('-') || m_text[0] == QLatin1Char('+')))
        m_text.prepend(QLatin1Char('0'));
    // An exception leaves both values where they stood, so they must be reset for the parser to be
    // usable again.
    m_pos = 0;
    m_depth = 0;
    const long double value = expression();
    // everything must have been read: "5=3" or "1)+(2" are not numbers
    if (m_pos < m_text.size())
        throw EMathParserError(SyntaxError);
    return value;
}

QChar TMathParser::peek() const
{
    // The null character at the end matches no operator or parenthesis, which spares callers a
    // bounds check.
    return m_pos < m_text.size() ? m_text[m_pos] : QChar();
}

long double TMathParser::expression()
{
    long double value = term();
    for (;;) {
        const QChar op = peek();
        if (op == QLatin1Char('+')) {
            ++m_pos;
            value = checked(value + term());
        } else if (op == QLatin1Char('-')) {
            ++m_pos;
            value = checked(value - term());
        } else {
            break;
        }
    }
    // A closing parenthesis is left unread for group(), or for Execute to refuse at the outermost
    // level.
    if (m_pos < m_text.size() && peek() != QLatin1Char(')'))
        throw EMathParserError(SyntaxError);
    return value;
}

// With "^" on the same level as "*", 2*3^2 is 36 and 2^3^2 is 64.
long double TMathParser::term()
{
    long double value = factor();
    for (;;) {
        const QChar op = peek();
        if (op == QLatin1Char('*')) {
            ++m_pos;
            value = checked(value * factor());
        } else if (op == QLatin1Char('/')) {
            ++m_pos;
            const long double divisor = factor();
            // Tested before dividing so that the message is DivideByZero and not the general one
            // from checked().
            if (divisor == 0)
                throw EMathParserError(DivideByZero);
            value = checked(value / divisor);
        } else if (op == QLatin1Char('^')) {
            ++m_pos;
            value = checked(power(value, factor()));
        } else {
            return value;
        }
    }
}

long double TMathParser::factor()
{
    long double value = 0;
    // Expects "(" to be read already. The depth limit bounds the recursion: 64 open groups pass,
    // the 65th throws.
    const auto group = [this]() {
        if (++m_depth > MaxDepth)
            throw EMathParserError(TooDeep);
        const long double inner = expression();
        if (peek() != QLatin1Char(')'))
            throw EMathParserError(NotCramp);
        ++m_pos;
        --m_depth;
        return inner;
    };
    if (peek() == QLatin1Char('(')) {
        ++m_pos;
        return group();
    }
    // A false result leaves m_pos unmoved, so the same characters can be tried as a name.
    if (number(value))
        return value;
    const qsizetype start = m_pos;
    while (m_pos < m_text.size() && isNameChar(m_text[m_pos]))
        ++m_pos;
    const QString name = m_text.mid(start, m_pos - start);
    if (name.isEmpty() || peek() != QLatin1Char('(')) {
        m_pos = start;
        throw EMathParserError(SyntaxError);
    }
    ++m_pos;
    // The argument is computed before the name is looked up, so "FOO(1/0)" reports the division
    // and not the unknown name.
    const long double argument = group();
    return function(name, argument);
}

// Gathers the digits with either decimal sign turned into "." and moves m_pos only on success.
// Exponents are not read: "1E5" stops after 1 and ends as a syntax error.
bool TMathParser::number(long double& value)
{
    const qsizetype start = m_pos;
    QByteArray digits;
    qsizetype i = m_pos;
    if (i < m_text.size() && (m_text[i] == QLatin1Char('+') || m_text[i] == QLatin1Char('-')))
        digits.append(char(m_text[i++].unicode()));
    int count = 0;
    bool point = false;
    for (; i < m_text.size(); ++i) {
        const QChar c = m_text[i];
        if (isDigit(c)) {
            digits.append(char(c.unicode()));
            ++count;
        } else if (c == m_decimal || c == QLatin1Char('.')) {
            if (point)
                return false;  // "1.2.3"
            point = true;
            digits.append('.');
        } else {
            break;
        }
    }
    // A digit on one side of the point is enough: ",5" and "5," are numbers, a lone "," or sign is
    // not.
    if (count == 0)
        return false;
    if (!PlainTextToExtended(digits, value)) {
        m_pos = start;
        throw EMathParserError(InvalidFloatOperation);
    }
    m_pos = i;
    return true;
}

// Expects an upper-case name; angles are in radians. Each branch refuses arguments outside its
// domain, and overflow, as in EXP, is left to the check at the end.
long double TMathParser::function(const QString& name, long double x)
{
    const auto is = [&name](const char* n) { return name == QLatin1String(n); };
    long double r;
    if (is("ARCTAN")) {
        r = std::atan(x);
    } else if (is("COS")) {
        r = std::cos(x);
    } else if (is("SIN")) {
        r = std::sin(x);
    } else if (is("TAN")) {
        if (std::cos(x) == 0)
            throw EMathParserError(DivideByZero);
        r = std::sin(x) / std::cos(x);
    } else if (is("ABS")) {
        r = std::fabs(x);
    } else if (is("EXP")) {
        r = std::exp(x);
    } else if (is("LN") || is("LOG")) {
        if (x <= 0)
            throw EMathParserError(InvalidFloatOperation);
        r = is("LN") ? std::log(x) : std::log10(x);
    } else if (is("SQRT")) {
        if (x < 0)
            throw EMathParserError(InvalidFloatOperation);
        r = std::sqrt(x);
    } else if (is("SQR")) {
        r = x * x;
    } else if (is("INT")) {
        r = std::truncl(x);
    } else if (is("FRAC")) {
        r = x - std::truncl(x);
    } else if (is("TRUNC")) {
        // Unlike INT, limited to the 64-bit range: INT(10^20) works, TRUNC(10^20) throws.
        r = static_cast<long double>(toInt64(std::truncl(x)));
    } else if (is("ROUND")) {
        // the run-time's Round: halves go to the even neighbour
        r = static_cast<long double>(toInt64(std::nearbyintl(x)));
    } else if (is("ARCSIN") || is("ARCCOS")) {
        // Written as a negation so that NaN would be refused too.
        if (!(std::fabs(x) <= 1))
            throw EMathParserError(InvalidFloatOperation);
        r = is("ARCSIN") ? std::asin(x) : kPi / 2 - std::asin(x);
    } else if (is("SIGN")) {
        r = x > 0 ? 1 : (x < 0 ? -1 : 0);
    } else if (is("NOT")) {
        // A bitwise complement of the whole part, not a logical one: NOT(5,7) is -6.
        r = static_cast<long double>(~toInt64(std::truncl(x)));
    } else {
        throw EMathParserError(SyntaxError);
    }
    return checked(r);
}

long double GetFormulaValue(const QString& formula, QChar decimalChar)
{
    return TMathParser(decimalChar).Execute(formula);
}

bool PlainTextToExtended(const QByteArray& text, long double& value)
{
    // Set first, so a caller finds 0 after a failure.
    value = 0;
    if (text.isEmpty() || text.contains('\0'))
        return false;
    // strtold would also take hexadecimal, "inf" and "nan"; only decimal numbers are ours
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E' || c == ' '))
            return false;
    const QByteArray z = text;  // NUL-terminated copy
    char* end = nullptr;
    const long double v = strtold_l(z.constData(), &end, cLocale());
    if (end == z.constData())
        return false;
    // Blanks may surround the number but not split it: "12 " is read, "1 2" is refused.
    while (*end == ' ')
        ++end;
    if (*end != '\0' || !std::isfinite(v))
        return false;
    value = v;
    return true;
}
