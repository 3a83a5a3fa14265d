// The hand-computed PIT-38 gain and PIT-39 sale with the housing exemption (see
// Pit38ReturnsTest.cpp) through the program's batch road: load, calculate, write, quit.

#include "TaxUnitTestSupport.h"
#include "TestSupport.h"

#include "base/Cp1250.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

TEST(ZGReturnsBatch, Pit38GainAndPit39SaleWithTheHousingExemption)
{
    ASSERT_TRUE(QFileInfo::exists(ProgramPath())) << ProgramPath().toStdString();

    // income 25 500,60 - 15 100 = 10 400,60; less the 2 000 loss: base 8 401; tax 1 596
    const QStringList pit38 = RunProgramBatch(QStringLiteral("pit38/gain.txt"), {QStringLiteral("CALC=1")});
    ASSERT_TRUE(pit38.contains(QStringLiteral("ProjectSymbol=PIT38_8"))) << pit38.join(QLatin1Char('|')).toStdString();
    ExpectLines(pit38, {"24=25500.60", "25=15100.00", "26=10400.60", "29=8401", "31=1596.19", "34=1596", "43=1596.00"});

    // income 100 000; exempt 100 000 x 60 000 / 300 000 = 20 000; base 80 000; tax 15 200
    const QStringList pit39 = RunProgramBatch(QStringLiteral("pit39/housing_exemption.txt"), {QStringLiteral("CALC=1")});
    ASSERT_TRUE(pit39.contains(QStringLiteral("ProjectSymbol=PIT39_4"))) << pit39.join(QLatin1Char('|')).toStdString();
    ExpectLines(pit39, {"23=100000.00", "25=20000.00", "26=80000", "27=15200.00", "29=15200", "36=15200.00"});

    // two sales, the exempt income worked out sale by sale and typed with 25 locked: taken
    // without a finding (the pooled share would give 55 384,62)
    int status = -1;
    const QStringList sales =
        RunProgramBatch(QStringLiteral("pit39/two_sales_exempt_locked.txt"), {QStringLiteral("CALC=1")}, &status);
    EXPECT_EQ(status, 0) << sales.join(QLatin1Char('|')).toStdString();
    ExpectLines(sales, {"23=120000.00", "25=54000.00", "26=66000", "27=12540.00", "29=12540"});

    // a locked sum above the year's housing expenses (none, or 1 000) is no exempt income of
    // the sales: the mismatch, not a tax of 12 540 or 0 with status 0
    for (const char* fixture : {"pit39/exempt_locked_no_housing.txt", "pit39/exempt_locked_over_housing.txt"}) {
        SCOPED_TRACE(fixture);
        QString errors;
        RunProgramBatch(QString::fromUtf8(fixture), {QStringLiteral("CALC=1")}, &status, &errors);
        EXPECT_EQ(status, 3);
        EXPECT_TRUE(errors.contains(QStringLiteral("Blok 1 (PIT39_4, bez ID) poz. 25: Zawartość pola jest niezgodna z obliczoną kwotą!")))
            << errors.toStdString();
    }

    // without CALC nothing is computed
    const QStringList asRead = RunProgramBatch(QStringLiteral("pit38/gain.txt"), {});
    EXPECT_FALSE(asRead.contains(QStringLiteral("29=8401")));
}

// PIT-38's rate is typed: 19 is the one the law sets for these incomes, any other is an
// error of position 30. A rate typed with decimals is read as the field keeps it (whole
// per cent): the program calculates with the figure it writes, and its own data text reads
// back to the same figures.
TEST(ZGReturnsBatch, Pit38RateIsNineteenAndOneValue)
{
    QFile gain(FixturePath(QStringLiteral("pit38/gain.txt")));
    ASSERT_TRUE(gain.open(QIODevice::ReadOnly));
    const QByteArray text = gain.readAll();
    ASSERT_TRUE(text.contains("30=19"));
    const QString wrongRate = QStringLiteral("Blok 1 (PIT38_8, bez ID) poz. 30: W poz.30 wpisano stawkę %1 %, a podatek od dochodów z "
                                             "art.30b ust.1 ustawy wynosi 19 % dochodu: wpisz 19.");
    const struct {
        const char* rate;
        int status;
        const char* written;  // 30, 31 and 34 (base 8 401)
        QString error;
    } rows[] = {
        {"19", 0, "19|1596.19|1596", QString()},
        {"\"19,5\"", 3, "20|1680.20|1680", wrongRate.arg(20)},
        {"18", 3, "18|1512.18|1512", wrongRate.arg(18)},
        {"\"0,19\"", 3, "0|0.00|0", wrongRate.arg(0)},
        // a rate typed as spoken is not read, and is told the figure too
        {"\"19 %\"", 3, "\"19 %\",sv=0|0.00|0",
         QStringLiteral("Blok 1 (PIT38_8, bez ID) poz. 30: W poz.30 wpisano \"19 %\", a stawkę podaje się samą liczbą: podatek od dochodów "
                        "z art.30b ust.1 ustawy wynosi 19 % dochodu, wpisz 19.")},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.rate);
        QByteArray typed = text;
        typed.replace("30=19", QByteArray("30=") + r.rate);
        int status = -1;
        QString errors;
        const QStringList out = RunProgramBatchOn(typed, {QStringLiteral("CALC=1")}, &status, &errors);
        EXPECT_EQ(status, r.status) << errors.toStdString();
        const QStringList figures = QString::fromUtf8(r.written).split(QLatin1Char('|'));
        ExpectLines(out, {qPrintable(QStringLiteral("30=") + figures[0]), qPrintable(QStringLiteral("31=") + figures[1]),
                          qPrintable(QStringLiteral("34=") + figures[2])});
        if (r.error.isEmpty())
            EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        else
            EXPECT_TRUE(errors.contains(r.error)) << errors.toStdString();

        // the written text read again gives the same figures
        const QStringList again = RunProgramBatchOn(WideToCp1250(out.join(QStringLiteral("\r\n"))), {QStringLiteral("CALC=1")});
        for (const char* n : {"29=", "30=", "31=", "34=", "43="}) {
            const auto line = [&](const QStringList& Lines) {
                const auto it = std::find_if(Lines.begin(), Lines.end(), [&](const QString& L) { return L.startsWith(QLatin1String(n)); });
                return it == Lines.end() ? QString() : *it;
            };
            EXPECT_EQ(line(again), line(out)) << n;
        }
    }
}

} // namespace
