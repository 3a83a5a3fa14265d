/*
 * Follows field values on their way between text and number: first the free conversion functions,
 * then the float, currency, date and time fields, and last the registry that picks a class for a
 * field type. With AutoCalc on, the float and currency fields here keep a bad entry and record an
 * error state; with it off, a formula makes the float field throw, as a bad entry does in the date
 * and time fields. Results pass through several settings, such as decimals, rounding rule and
 * formats, so the tests change these step by step on one field and the order of the steps matters.
 */
#include "base/QelError.h"
#include "base/QelFields.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Gives the serial day number of a date, where day 0 is 30 December 1899. An invalid date fails
// the calling test but does not stop it.
double serial(int y, int m, int d)
{
    double s = 0;
    EXPECT_TRUE(EncodeDateSerial(y, m, d, s));
    return s;
}
} // namespace

TEST(FieldConversions, AmountsReadExactly)
{
    struct Case {
        const char* text;
        bool ok;
        qint64 units;
    };
    // Currency counts ten-thousandths in a signed 64-bit integer, so 1234,50 is 12345000 units and
    // the limits are those of INT64. Finer decimals are rounded: 0,00015 is 1.5 units and goes to
    // the even 2, while 0,000051 is just over half a unit and gives 1. Exponents are read, but a
    // space inside the number or a point in place of the comma is refused.
    const Case cases[] = {
        {"1234,50", true, 12345000},
        {" -1,5 ", true, -15000},
        {",5", true, 5000},
        {"0,00005", true, 0},  // ties go to even
        {"0,00015", true, 2},
        {"0,000051", true, 1},
        {"1e3", true, 10000000},
        {"1,5E-2", true, 150},
        {"922337203685477,5807", true, INT64_MAX},
        {"-922337203685477,5808", true, INT64_MIN},
        {"922337203685477,5808", false, 0},
        {"1e400", false, 0},
        {"1 234", false, 0},
        {"1.5", false, 0},
        {",", false, 0},
        {"", false, 0},
        {"1e", false, 0},
        {"--1", false, 0},
    };
    for (const Case& c : cases) {
        // Starts at 77 units, so a failed reading can be seen to set the amount to zero instead of
        // leaving it alone.
        Currency a = Currency::fromUnits(77);
        EXPECT_EQ(TextToCurrency(QString::fromUtf8(c.text), QLatin1Char(','), a), c.ok) << c.text;
        EXPECT_EQ(a.units(), c.units) << c.text;
    }
    long double x = 0;
    EXPECT_TRUE(TextToExtended(QStringLiteral("-0,125e1"), QLatin1Char(','), x));
    EXPECT_EQ(x, -1.25L);
    EXPECT_FALSE(TextToExtended(QStringLiteral("1e99999"), QLatin1Char(','), x));
}

TEST(FieldConversions, NumbersWrittenAsTheProgramDoes)
{
    bool negative = false;
    // The sign comes back in the flag and not in the text, so placing it is up to the caller. This
    // value is exact in binary, hence a true tie, and rounds away from zero.
    EXPECT_EQ(FloatToFixedText(-1234567.125L, 18, 2, QLatin1Char(','), QLatin1Char(' '), negative),
              QStringLiteral("1 234 567,13"));
    EXPECT_TRUE(negative);
    EXPECT_EQ(FloatToFixedText(-0.001L, 18, 2, QLatin1Char(','), QChar(), negative), QStringLiteral("0,00"));
    EXPECT_FALSE(negative);  // a value that rounds to zero has no sign
    EXPECT_EQ(FloatToFixedText(999.995L, 18, 2, QLatin1Char('.'), QChar(), negative), QStringLiteral("1000.00"));
    EXPECT_EQ(FloatToGeneralText(0.1L, 18, QLatin1Char(',')), QStringLiteral("0,1"));
    // The exponent form appears when the number needs more places than the digits asked for:
    // 1.5e20 has 21 places against 18. Small values change over too, with 0.0001 still written
    // plainly and 0.00001 as 1E-5. Unlike the fixed text, this one carries its own minus sign.
    EXPECT_EQ(FloatToGeneralText(1.5e20L, 18, QLatin1Char(',')), QStringLiteral("1,5E20"));
    EXPECT_EQ(FloatToGeneralText(-1e-5L, 15, QLatin1Char(',')), QStringLiteral("-1E-5"));
    EXPECT_EQ(FloatToGeneralText(0.0001L, 15, QLatin1Char(',')), QStringLiteral("0,0001"));
    // In a pattern the comma asks for thousands groups and the point marks the decimals, whatever
    // characters the settings then write for them.
    EXPECT_EQ(FormatFloatPattern(1234.5, QStringLiteral(",#0.00 zł"), DefaultFormatSettings()),
              QStringLiteral("1 234,50 zł"));
    EXPECT_EQ(FormatFloatPattern(-7.6, QStringLiteral("#0"), DefaultFormatSettings()), QStringLiteral("-8"));
}

// An amount of four decimals at most is held as the long double nearest to it: its text is
// that of its exact decimal, rounded half away from zero, whatever the binary noise.
TEST(FieldConversions, AmountsWrittenByTheirExactDecimals)
{
    bool negative = false;
    struct Case {
        long long units;
        int decimals;
        const char* text;
    };
    // 10050 units are 1.0050, a tie at two decimals that gives 1,01, while 49 units are 0.0049 and
    // give 0,00. The row of eighteen nines is 99 999 999 999 999.9999, where rounding carries
    // through every digit and adds a new one in front. Negative rows show no minus because the
    // sign goes to the flag.
    const Case cases[] = {
        {10050, 2, "1,01"},       {-10050, 2, "1,01"},          {49, 2, "0,00"},
        {50, 2, "0,01"},          {1, 4, "0,0001"},             {600000000, 0, "60 000"},
        {5000, 0, "1"},           {-4999, 0, "0"},              {999999999999999999LL, 2, "100 000 000 000 000,00"},
        {123456789012345678LL, 4, "12 345 678 901 234,5678"},  {123456789012345678LL, 1, "12 345 678 901 234,6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToFixedText(static_cast<long double>(c.units) / 10000.0L, 18, c.decimals, QLatin1Char(','),
                                   QLatin1Char(' '), negative),
                  QString::fromUtf8(c.text))
            << c.units;
    // every amount over a spread of magnitudes against its decimal written by integers
    quint64 seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        // The unsigned product wraps modulo 2^64, which the language defines, and the fixed seed
        // repeats the same sequence in every run.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The modulus climbs from 2^8 to 2^59 and starts over, which mixes small and large
        // amounts; the shift keeps all of them below 2^53.
        const long long units = static_cast<long long>((seed >> 11) % (1ULL << (8 + i % 52)));
        // Padding to five digits leaves at least one before the point: 7 units become 00007 and
        // then 0.0007.
        const QString digits = QString::number(units).rightJustified(5, QLatin1Char('0'));
        const QString exact = digits.left(digits.size() - 4) + QLatin1Char('.') + digits.right(4);
        ASSERT_EQ(FloatToFixedText(static_cast<long double>(units) / 10000.0L, 18, 4, QLatin1Char('.'), QChar(),
                                   negative),
                  exact)
            << units;
    }
}

// Amounts below 10^13 with at most four decimals are written from their units; the digit road
// (taken here by asking 17 digits, which such an amount fits as well) writes the same text and
// sign, rounding included.
TEST(FieldConversions, AmountsFromTheirUnitsAsFromTheirDigits)
{
    quint64 seed = 777;
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The first two rounds use zero, the second of them as negative zero, so the sign is
        // compared there too. The shift keeps the rest below 2^53 units, about 9.0 * 10^11 as an
        // amount, well inside the 10^13 limit.
        const long long units = i < 2 ? 0 : static_cast<long long>((seed >> 11) % (1ULL << (1 + i % 56)));
        const long double x = (i % 2 ? -1 : 1) * (static_cast<long double>(units) / 10000.0L);
        for (int decimals = 0; decimals <= 4; ++decimals)
            for (const auto& [point, thousands] : {std::pair{QLatin1Char(','), QChar(u' ')},
                                                   std::pair{QLatin1Char('.'), QChar()}}) {
                bool shortNegative = false, longNegative = false;
                const QString text = FloatToFixedText(x, 18, decimals, point, thousands, shortNegative);
                ASSERT_EQ(text, FloatToFixedText(x, 17, decimals, point, thousands, longNegative))
                    << units << " " << decimals;
                ASSERT_EQ(shortNegative, longNegative) << units << " " << decimals;
            }
    }
}

TEST(FieldConversions, DatesByOrderAndYearWindow)
{
    struct Case {
        const char* text;
        const char* format;
        int y, m, d;  // y 0: not a date
    };
    // The order of the letters in the format decides which number is the day, month or year. The
    // loop passes 2013 as the current year and 95 as the window, so two-digit years fall between
    // 1918 and 2017. A separator after the last number is tolerated, a fourth number is not.
    const Case cases[] = {
        {"5-3-12", "dd-MM-yyyy", 2012, 3, 5},
        {" 5 - 3 - 2012 ", "dd-MM-yyyy", 2012, 3, 5},
        {"5-3-2012-", "dd-MM-yyyy", 2012, 3, 5},
        {"5-3", "dd-MM-yyyy", 2013, 3, 5},  // two numbers: this year
        {"3-5", "MM-dd-yyyy", 2013, 3, 5},
        {"3-5", "", 2013, 3, 5},  // no letters: month first
        {"2012-3-5", "yyyy-MM-dd", 2012, 3, 5},
        {"18-1-1", "yy-MM-dd", 1918, 1, 1},  // 2013 - 95 = 1918 starts the window
        {"17-1-1", "yy-MM-dd", 2017, 1, 1},
        {"012-1-1", "yyyy-MM-dd", 12, 1, 1},  // three digits are a year as written
        {"29-2-2012", "dd-MM-yyyy", 2012, 2, 29},
        {"29-2-2013", "dd-MM-yyyy", 0, 0, 0},
        {"5-3-2012-1", "dd-MM-yyyy", 0, 0, 0},
        {"12345-1-1", "yyyy-MM-dd", 0, 0, 0},
        {"5", "dd-MM-yyyy", 0, 0, 0},
        {"5/3/2012", "dd-MM-yyyy", 0, 0, 0},
        {"", "dd-MM-yyyy", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // None of the expected dates has this serial, so a success that wrote nothing would show.
        double s = -1;
        const bool ok = ScanDateText(QString::fromUtf8(c.text), QString::fromUtf8(c.format), QLatin1Char('-'), 2013,
                                     95, s);
        EXPECT_EQ(ok, c.y != 0) << c.text;
        // The second condition avoids asking for the serial of year 0 when a bad text was
        // accepted, which the check above already reports.
        if (ok && c.y != 0)
            EXPECT_EQ(s, serial(c.y, c.m, c.d)) << c.text;
    }
    EXPECT_EQ(serial(2013, 1, 1), 41275);
    EXPECT_EQ(serial(1899, 12, 30), 0);
    EXPECT_EQ(FormatDateText(41275, QStringLiteral("dd-MM-yyyy"), QLatin1Char('-')), QStringLiteral("01-01-2013"));
    // The slash stands for the separator passed in, here a point, and the quoted part is copied as
    // it is.
    EXPECT_EQ(FormatDateText(41275, QStringLiteral("d/m/yy 'r.'"), QLatin1Char('.')), QStringLiteral("1.1.13 r."));
    EXPECT_EQ(FormatDateText(serial(1, 3, 1), QStringLiteral("yyyy-MM"), QLatin1Char('-')), QStringLiteral("0001-03"));
    // This many days lie beyond the dates that can be written, and the answer is an empty text.
    EXPECT_EQ(FormatDateText(1e12, QStringLiteral("yyyy"), QLatin1Char('-')), QString());
}

TEST(QelFloatField, FormulasAndTheirErrors)
{
    TQELDataSet table;
    TQELFloatField f;
    f.FieldName = QStringLiteral("Kwota");
    f.SetDataSet(&table);
    // With a name and a data set in place, turning AutoCalc on puts two companion fields into the
    // table, named after this one plus E and F. The lookup ignores letter case, as kwotaE shows.
    f.SetAutoCalc(true);
    ASSERT_NE(table.FindField(QStringLiteral("kwotaE")), nullptr);
    ASSERT_NE(table.FindField(QStringLiteral("KwotaF")), nullptr);
    EXPECT_TRUE(f.IsValidChar(QLatin1Char('(')));

    f.SetAsString(QStringLiteral("2*(3+4)"));
    EXPECT_EQ(f.GetAsFloat(), 14);
    EXPECT_EQ(f.Formula(), QStringLiteral("2*(3+4)"));
    // GetText(false) returns the formula as typed, GetText(true) its result.
    EXPECT_EQ(f.GetText(false), QStringLiteral("2*(3+4)"));
    EXPECT_EQ(f.GetText(true), QStringLiteral("14"));
    EXPECT_EQ(f.ErrorState(), 0);

    // A broken formula does not throw while AutoCalc is on: the value becomes 0, the error is
    // recorded and the typed text is kept.
    f.SetAsString(QStringLiteral("2*("));
    EXPECT_EQ(f.GetAsFloat(), 0);
    EXPECT_EQ(f.ErrorState(), TQELFloatField::esInvalid);
    EXPECT_EQ(f.ErrorText(), QStringLiteral("Błędna liczba lub działanie."));
    EXPECT_EQ(f.Formula(), QStringLiteral("2*("));

    int calls = 0;
    // The handler gets the formula by reference, and what it leaves there is what the field
    // stores: the blanks around 1+1 are gone afterwards.
    f.OnCalc = [&calls](TQELFloatField*, QString& formula, bool err) {
        ++calls;
        if (!err)
            formula = formula.trimmed();
    };
    f.SetAsString(QStringLiteral(" 1+1 "));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(f.Formula(), QStringLiteral("1+1"));
    EXPECT_EQ(f.ErrorText(), QString());

    // Without AutoCalc the companions leave the table and only plain numbers are read, so a
    // formula now throws instead of setting the error state.
    f.SetAutoCalc(false);
    EXPECT_EQ(table.FindField(QStringLiteral("KwotaE")), nullptr);
    EXPECT_FALSE(f.IsValidChar(QLatin1Char('(')));
    EXPECT_THROW(f.SetAsString(QStringLiteral("2*3")), EQelError);
    f.SetAsString(QStringLiteral("2,5"));
    EXPECT_EQ(f.GetAsFloat(), 2.5);
}

TEST(QelFloatField, RoundsByItsRule)
{
    struct Case {
        TRoundType type;
        int decimal;
        double in, out;
    };
    // 1.005 lies slightly below its decimal value as a double, yet has to round to 1.01.
    // Truncation goes toward zero, and rounding up leaves 1.23 alone because nothing follows its
    // second decimal. Negative decimals work left of the point: 15 at -1 gives 20, 199 at -2 gives
    // 100. A value as large as 1e300 comes back unchanged.
    const Case cases[] = {
        {rt_Round, 2, 1.005, 1.01},   {rt_Round, 2, -1.005, -1.01}, {rt_Trunc, 2, -1.239, -1.23},
        {rt_RoundUp, 2, 1.2301, 1.24}, {rt_RoundUp, 2, 1.23, 1.23},  {rt_Round, -1, 15, 20},
        {rt_Trunc, -2, 199, 100},      {rt_None, 2, 1.005, 1.005},   {rt_Round, 2, 1e300, 1e300},
    };
    for (const Case& c : cases) {
        TQELFloatField f;
        f.RoundType = c.type;
        f.SetDecimal(c.decimal);
        f.SetAsFloat(c.in);
        EXPECT_DOUBLE_EQ(f.GetAsFloat(), c.out) << c.in;
    }
    TQELFloatField noRound;
    noRound.RoundType = rt_Round;
    noRound.SetDecimal(0);
    // Switches rounding off although a rule and a number of decimals are set.
    noRound.RoundDec = false;
    noRound.SetAsFloat(2.5);
    EXPECT_EQ(noRound.GetAsFloat(), 2.5);
}

TEST(QelCurrencyField, NegativeAndWholeZlotyChecks)
{
    TQELDataSet table;
    TQELCurrencyField c;
    c.FieldName = QStringLiteral("K");
    c.SetDataSet(&table);
    c.SetAutoCalc(true);
    c.AcceptNegative = false;
    c.SetAsString(QStringLiteral("-5"));
    EXPECT_EQ(c.ErrorState(), TQELFloatField::esNegative);
    EXPECT_EQ(c.ErrorText(), QStringLiteral("Kwota nie może być ujemna."));
    c.SetAsString(QStringLiteral("5"));
    EXPECT_EQ(c.ErrorState(), 0);
    EXPECT_EQ(c.ErrorText(), QString());
    // Division by zero is reported like a malformed formula, and the message speaks of an amount
    // where the float field speaks of a number.
    c.SetAsString(QStringLiteral("5/0"));
    EXPECT_EQ(c.ErrorText(), QStringLiteral("Błędna kwota lub działanie."));

    TQELCurrencyField w;
    w.FieldName = QStringLiteral("W");
    w.SetDataSet(&table);
    w.SetAutoCalc(true);
    w.SetDecimal(0);
    w.SetCurrAutoDisplayFormat(true);
    w.SetCurrAutoEditFormat(true);
    EXPECT_EQ(w.DisplayFormat, QStringLiteral(",#0"));
    // At 0 decimals a fraction is an error, and the field moves to two decimals with a matching
    // display format, so the fraction can be seen. The next whole amount clears the error and
    // brings back 0 decimals.
    w.SetAsFloat(12.5);
    EXPECT_EQ(w.ErrorState(), TQELFloatField::esNotWhole);
    EXPECT_EQ(w.ErrorText(), QStringLiteral("Należy wpisać kwotę zaokrągloną do pełnych złotych."));
    EXPECT_EQ(w.Decimal(), 2);
    EXPECT_EQ(w.DisplayFormat, QStringLiteral(",#0.00"));
    w.SetAsFloat(12);
    EXPECT_EQ(w.ErrorState(), 0);
    EXPECT_EQ(w.Decimal(), 0);
    w.SetAsString(QStringLiteral("25/2"));
    EXPECT_EQ(w.ErrorState(), 0);  // the typed text holds no decimals
    EXPECT_EQ(w.GetAsFloat(), 12.5);

    TQELCurrencyField twoDecimals;
    twoDecimals.SetCurrAutoDisplayFormat(true);
    twoDecimals.SetCurrAutoEditFormat(true);
    twoDecimals.SetAsFloat(12.5);  // the check bites only at 0 decimals
    EXPECT_EQ(twoDecimals.ErrorState(), 0);

    TQELCurrencyField shown;
    // The symbol enters the display format only; the edit format has neither symbol nor thousands
    // groups.
    shown.AddCurrSymbol = true;
    EXPECT_EQ(shown.GetAutoDisplayFormat(), QStringLiteral(",#0.00 zł"));
    EXPECT_EQ(shown.GetAutoEditFormat(), QStringLiteral("#0.00"));
    // A negative number of decimals has no edit format, so the pattern is empty.
    shown.SetDecimal(-1);
    EXPECT_EQ(shown.GetAutoEditFormat(), QString());
    shown.SetDecimal(2);
    shown.SetCurrAutoDisplayFormat(true);
    shown.SetAsFloat(1234.5);
    EXPECT_EQ(shown.GetText(true), QStringLiteral("1 234,50 zł"));
}

TEST(QelDateTimeField, NullDateAndEntryErrors)
{
    PinnedClock clock(QDateTime(QDate(2013, 3, 1), QTime(12, 0)));
    TQELDateField d;
    EXPECT_EQ(d.GetText(true), QStringLiteral("<brak daty>"));
    // Slashes and missing leading zeros are accepted, but the date is kept as yyyy-MM-dd. A field
    // holding exactly this date shows the no-date text, just like one never set, while the
    // following day is shown normally.
    d.SetNullDateValue(QStringLiteral("2012/4/30"));
    EXPECT_EQ(d.NullDateValue(), QStringLiteral("2012-04-30"));
    d.SetAsString(QStringLiteral("2012-04-30"));
    EXPECT_EQ(d.GetText(true), QStringLiteral("<brak daty>"));
    d.SetAsString(QStringLiteral("2012-05-01"));
    EXPECT_EQ(d.GetText(true), QStringLiteral("2012-05-01"));
    // An empty text does not clear the null date; it is refused like an incomplete or unreadable
    // one.
    for (const char* bad : {"", "2012", "abc"})
        EXPECT_THROW(d.SetNullDateValue(QString::fromUtf8(bad)), EQelError) << bad;
    try {
        d.SetAsString(QStringLiteral("31.02.2012"));
        ADD_FAILURE();
    } catch (const EQelError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Błąd daty ! Wpisz datę w formacie: yyyy-MM-dd."));
    }
    TQELTimeField t;
    t.SetAsString(QStringLiteral("12:30"));
    EXPECT_EQ(t.GetText(true), QStringLiteral("12:30:00"));
    try {
        t.SetAsString(QStringLiteral("25:00"));
        ADD_FAILURE();
    } catch (const EQelError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Wpisany tekst nie jest prawidłowym czasem. Wpisz czas w formacie: hh:mm."));
    }
}

TEST(QelFieldClasses, StartUpRegistrationOrder)
{
    // Gives the class name of a newly created default field, or an empty text when no field can be
    // created for the type.
    const auto name = [](TQELFieldType t) {
        const auto f = CreateDefaultField(t);
        return f ? QString::fromLatin1(f->ClassName()) : QString();
    };
    // The registry is filled in two steps and the later registration wins: Float gives
    // TQELFloatField after the first call and TiFloatField after the second, while Integer and
    // Boolean still give the TQEL classes.
    RegisterQELFieldClasses();
    EXPECT_EQ(name(TQELFieldType::Float), QStringLiteral("TQELFloatField"));
    EXPECT_EQ(name(TQELFieldType::DateTime), QString());
    RegisterIFieldClasses();
    const std::pair<TQELFieldType, const char*> table[] = {
        {TQELFieldType::String, "TiStringField"},     {TQELFieldType::Integer, "TQELIntegerField"},
        {TQELFieldType::Boolean, "TQELBooleanField"}, {TQELFieldType::Float, "TiFloatField"},
        {TQELFieldType::Currency, "TiCurrencyField"}, {TQELFieldType::Date, "TiDateField"},
        {TQELFieldType::Time, "TiTimeField"},
    };
    for (const auto& [type, cls] : table)
        EXPECT_EQ(name(type), QString::fromLatin1(cls));
    TiCurrencyField i;
    EXPECT_FALSE(i.IntFields());
    i.SetAutoCalc(true);
    EXPECT_EQ(i.ErrorField(), nullptr);  // no companions without IntFields

    TQELBooleanField b;
    b.SetAsString(QStringLiteral("1"));
    EXPECT_TRUE(b.GetAsBoolean());
    b.SetAsString(QStringLiteral("false"));
    EXPECT_FALSE(b.GetAsBoolean());
    // Words are not read freely: false is understood, but the Polish word for yes throws.
    EXPECT_THROW(b.SetAsString(QStringLiteral("tak")), EQelError);
}
