#include "formmodel/rules/TaxScale.h"

#include "base/Rounding.h"
#include "TestSupport.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// An amount written in zloty, read exactly.
Currency Zl(const char* text)
{
    QString s = QString::fromLatin1(text);
    const bool negative = s.startsWith(u'-');
    if (negative)
        s.remove(0, 1);
    const qsizetype point = s.indexOf(u'.');
    const QString fraction = point < 0 ? QString() : s.mid(point + 1);
    const qint64 units = s.left(point).toLongLong() * Currency::Scale + fraction.leftJustified(4, u'0').toLongLong();
    return Currency::fromUnits(negative ? -units : units);
}

// The tax to the nearest ten-thousandth of a zloty, as an amount field holds it.
Currency Tax(quint16 year, const char* base, int* errorCode = nullptr)
{
    const TScaleTax scale = TaxOfScale(year, Zl(base));
    if (errorCode)
        *errorCode = int(scale.Error);
    return Currency::fromExtended(scale.Tax);
}

} // namespace

TEST(TaxScale, EveryBracketEdgeOfEveryYear)
{
    const struct {
        const char* base;
        const char* tax;
    } cases[] = {
        {"0", "0"},
        {"-100", "0"},
        {"1000", "0"},            // 18 % minus 556.02 is negative: cut to 0
        {"3088.99", "0"},
        {"3089.00", "0"},         // 18 % of 3089.00 is exactly the amount taken off
        {"3089.01", "0.0018"},
        {"3090", "0.18"},
        {"85527.99", "14839.0182"},
        {"85528.00", "14839.02"},  // the limit itself falls into the second band
        {"85528.01", "14839.0232"},
        {"100000", "19470.06"},
        {"999999999", "319987469.74"},
        {"1000000000", "319987470.06"},  // no upper end to the open top band
        {"90000000000000", "28799999987470.06"},
    };
    for (quint16 year : {2010, 2011, 2012}) {
        for (const auto& c : cases) {
            int errorCode = -1;
            EXPECT_EQ(Tax(year, c.base, &errorCode), Zl(c.tax)) << year << " " << c.base;
            EXPECT_EQ(errorCode, 0);
        }
    }
}

TEST(TaxScale, YearWithoutScaleReportsItsError)
{
    for (quint16 year : {2009, 2013, 0}) {
        int errorCode = -1;
        EXPECT_EQ(Tax(year, "100000", &errorCode), Currency()) << year;
        EXPECT_EQ(errorCode, 1) << year;
    }
    int errorCode = -1;
    Tax(2012, "100000", &errorCode);
    EXPECT_EQ(errorCode, 0);  // each computation brings its own code

    TTaxManager empty{QString()};
    const TScaleTax none = empty.Compute(2012, Zl("100000"));
    EXPECT_EQ(none.Tax, 0);
    EXPECT_EQ(none.Error, TTaxScaleError::EmptyTable);
}

TEST(TaxScale, BandsOfAnyTable)
{
    // Three closed bands: the lower limit carries over; a base past the last band gives 0.
    const TTaxManager manager(QStringLiteral(
        "doKwoty_1_2020=1000,kwota_1_2020=0,proc_1_2020=10, doKwoty_2_2020=2000,kwota_2_2020=100,proc_2_2020=20,"
        "DOKWOTY_3_2020=3000.5,kwota_3_2020=300,proc_3_2020=50,"
        "doKwoty_1_2021=x,proc_1_2021=0"));
    const struct {
        const char* base;
        const char* tax;
    } cases[] = {
        {"999.99", "99.999"}, {"1000", "100"}, {"1500", "200"}, {"2000", "300"},
        {"3000.49", "800.245"}, {"3000.5", "0"}, {"5000", "0"},
    };
    for (const auto& c : cases) {
        const TScaleTax scale = manager.Compute(2020, Zl(c.base));
        EXPECT_EQ(Currency::fromExtended(scale.Tax), Zl(c.tax)) << c.base;
        EXPECT_EQ(scale.Error, TTaxScaleError::None);
    }
    const TScaleTax noNumber = manager.Compute(2021, Zl("100"));  // a limit that is no number reads as 0
    EXPECT_EQ(noNumber.Tax, 0);
    EXPECT_EQ(noNumber.Error, TTaxScaleError::NoFirstBand);
}

TEST(TaxScale, EachTableComputesByItsOwnBands)
{
    // the bands a table reads when it is made are its own: the same year in another table,
    // a year written with a leading zero, and a year no name ends with
    const TTaxManager ten(QStringLiteral("doKwoty_1_2012=0,kwota_1_2012=0,proc_1_2012=10"));
    const TTaxManager twenty(QStringLiteral("doKwoty_1_2012=0,kwota_1_2012=5,proc_1_2012=20,proc_1_02013=30"));
    EXPECT_EQ(Currency::fromExtended(ten.Compute(2012, Zl("1000")).Tax), Zl("100"));
    EXPECT_EQ(Currency::fromExtended(twenty.Compute(2012, Zl("1000")).Tax), Zl("205"));
    EXPECT_EQ(twenty.Compute(2013, Zl("1000")).Error, TTaxScaleError::NoFirstBand);
    EXPECT_EQ(ten.Compute(2011, Zl("1000")).Error, TTaxScaleError::NoFirstBand);
    EXPECT_EQ(Currency::fromExtended(TaxOfScale(2012, Zl("1000")).Tax), Currency());
}

TEST(TaxScale, PublishedCasesOf2012)
{
    QFile file(FixturePath(QStringLiteral("taxhelp/skala_2012_przypadki.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    int checked = 0;
    for (const QString& line : lines.mid(1)) {
        // id; kind; base; tax; ... (the quoted notes come after these four)
        const QStringList fields = line.split(u';');
        ASSERT_GE(fields.size(), 4) << qPrintable(line);
        bool isNumber = false;
        const double base = fields[2].toDouble(&isNumber);
        if (!isNumber)
            continue;  // the row with the scale's text has no figures
        const TScaleTax scale = TaxOfScale(2012, Currency::fromExtended(base));
        EXPECT_EQ(RoundToDigitsCurr(-2, scale.Tax), Currency::fromExtended(fields[3].toDouble())) << qPrintable(fields[0]);
        EXPECT_EQ(scale.Error, TTaxScaleError::None);
        ++checked;
    }
    EXPECT_EQ(checked, 11);
}

TEST(TaxScale, CompareCurrency)
{
    EXPECT_EQ(CompareCurrency(Zl("1.0000"), Zl("1.0001")), -1);
    EXPECT_EQ(CompareCurrency(Zl("1.0001"), Zl("1.0000")), 1);
    EXPECT_EQ(CompareCurrency(Zl("-5"), Zl("-5.0000")), 0);
    EXPECT_EQ(CompareCurrency(Currency::fromUnits(-1), Currency()), -1);
}
