/*
 * Drives GetFormulaValue through tables of typed formulas and checks either the number it returns
 * or the text of the EMathParserError it throws. Each formula goes in with the decimal character
 * it is to be read with, so a row can show what that character changes. The length and nesting
 * limits are checked against TMathParser's own constants. PlainTextToExtended is checked apart: it
 * takes no decimal character and reports refusal by returning false.
 */
#include "base/ExprParser.h"

#include <gtest/gtest.h>

namespace {
struct Good {
    const char* formula;
    char decimal;
    long double expected;
};
struct Bad {
    const char* formula;
    char decimal;
    QString message;
};
} // namespace

TEST(ExprParser, ComputesWhatUsersType)
{
    // With one level for * / ^, "2*3^2" is (2*3)^2 = 36 and "2^3^2" is (2^3)^2 = 64. A leading
    // sign still binds loosest: "-2^2" becomes 0-(2^2) = -4. NOT is the bitwise complement, so 5
    // gives -6.
    const Good cases[] = {
        {"100+20,5", ',', 120.5L},
        {"100+20.5", ',', 120.5L},  // "." is always a decimal point too
        {"1.5", '.', 1.5L},
        {"2*3^2", ',', 36},  // one level for * / ^, left to right
        {"2^3^2", ',', 64},
        {"12/4*3", ',', 9},
        {"-2^2", ',', -4},  // a leading sign reads as 0-...
        {"+5-1", ',', 4},
        {"2*-3", ',', -6},
        {"(1+2)*3", ',', 9},
        {" 1 +\t2\r\n", ',', 3},
        {"sqrt(16)+Abs(-2)", ',', 6},
        {"SQR(3)", ',', 9},
        {"ROUND(2.5)+ROUND(3.5)", ',', 6},  // halves to even
        {"INT(-2.7)", ',', -2},
        {"TRUNC(2.7)", ',', 2},
        {"FRAC(2.75)", ',', 0.75L},
        {"SIGN(-3)+SIGN(0)", ',', -1},
        {"NOT(5)", ',', -6},
        {"LOG(1000)", ',', 3},
        {"LN(EXP(2))", ',', 2},
        {"ARCSIN(1)*2-ARCCOS(-1)", ',', 0},
        {"0^0+2^-1", ',', 1.5L},
    };
    for (const Good& c : cases) {
        SCOPED_TRACE(c.formula);
        long double v = 0;
        ASSERT_NO_THROW(v = GetFormulaValue(QString::fromUtf8(c.formula), QLatin1Char(c.decimal)));
        // The functions need not give exact binary results (ARCSIN(1)*2-ARCCOS(-1) subtracts two
        // roundings of pi), hence the tolerance.
        EXPECT_NEAR(double(v), double(c.expected), 1e-12);
    }
}

TEST(ExprParser, RefusesWithTheFieldsErrorTexts)
{
    // A sign after an operator is taken before a number only: "2*-3" computes above, "2*-(3)" is
    // refused here. "1)+(2" has as many opening as closing parentheses, so it gets SyntaxError and
    // not NotCramp. 10^30 fits a long double, so that refusal comes from ROUND.
    const Bad cases[] = {
        {"12*", ',', TMathParser::SyntaxError},
        {"(1+2", ',', TMathParser::NotCramp},
        {"1+2)", ',', TMathParser::NotCramp},
        {"1/0", ',', TMathParser::DivideByZero},
        {"0^-1", ',', TMathParser::DivideByZero},
        {"SQRT(-1)", ',', TMathParser::InvalidFloatOperation},
        {"LN(0)", ',', TMathParser::InvalidFloatOperation},
        {"ARCSIN(2)", ',', TMathParser::InvalidFloatOperation},
        {"10^99999", ',', TMathParser::InvalidFloatOperation},
        {"(-8)^0,5", ',', TMathParser::InvalidFloatOperation},
        {"TRUNC(1E30)", ',', TMathParser::SyntaxError},  // no exponents in typed numbers
        {"ROUND(10^30)", ',', TMathParser::InvalidFloatOperation},
        {"", ',', TMathParser::SyntaxError},
        {"5=3", ',', TMathParser::SyntaxError},  // trailing text is not dropped
        {"1)+(2", ',', TMathParser::SyntaxError},
        {"1,5", '.', TMathParser::SyntaxError},
        {"1.2.3", ',', TMathParser::SyntaxError},
        {"2(3)", ',', TMathParser::SyntaxError},
        {"FOO(1)", ',', TMathParser::SyntaxError},
        {"SIN 1", ',', TMathParser::SyntaxError},
        {"2*-(3)", ',', TMathParser::SyntaxError},
        {"zł", ',', TMathParser::SyntaxError},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.formula);
        try {
            GetFormulaValue(QString::fromUtf8(c.formula), QLatin1Char(c.decimal));
            ADD_FAILURE() << "no error";
        } catch (const EMathParserError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(ExprParser, BoundsLengthAndNesting)
{
    const auto messageOf = [](const QString& f) {
        try {
            GetFormulaValue(f, QLatin1Char(','));
        } catch (const EMathParserError& e) {
            return e.message();
        }
        return QString();
    };
    const auto nested = [](int depth) {
        return QString(depth, QLatin1Char('(')) + QLatin1Char('1') + QString(depth, QLatin1Char(')'));
    };
    // MaxDepth is inclusive: that many parentheses still compute, one more is refused.
    EXPECT_EQ(messageOf(nested(TMathParser::MaxDepth)), QString());
    EXPECT_EQ(messageOf(nested(TMathParser::MaxDepth + 1)), TMathParser::TooDeep);
    EXPECT_EQ(messageOf(QStringLiteral("SIN(").repeated(100) + QLatin1Char('1') + QString(100, QLatin1Char(')'))),
              TMathParser::TooDeep);
    // For an even MaxLength the pairs alone fill it, and the final "1" goes one character over.
    EXPECT_EQ(messageOf(QStringLiteral("1+").repeated(TMathParser::MaxLength / 2) + QLatin1Char('1')),
              TMathParser::TooLong);
    // 200 additions in a row are no nesting, so the depth limit must not count them.
    EXPECT_EQ(GetFormulaValue(QStringLiteral("1+").repeated(200) + QLatin1Char('1'), QLatin1Char(',')), 201);
}

TEST(ExprParser, PlainNumbersIgnoreTheLocale)
{
    long double v = 0;
    EXPECT_TRUE(PlainTextToExtended(" 4.12750000000000E+0004", v));
    EXPECT_EQ(v, 41275);
    EXPECT_TRUE(PlainTextToExtended("-12.5", v));
    EXPECT_EQ(v, -12.5L);
    // "inf", "nan" and "0x10" are forms the C library's strtold accepts, so they have to be
    // refused explicitly if it does the conversion.
    for (const char* bad : {"", "inf", "nan", "0x10", "1e99999", "12,5", "1 2", "--1"})
        EXPECT_FALSE(PlainTextToExtended(bad, v)) << bad;
}
