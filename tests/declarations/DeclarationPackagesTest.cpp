// The edition packages' readers, the HTML command arguments and the send callbacks.

#include "TestSupport.h"

#include "base/QelUtils.h"
#include "tables/DeclarationPackages.h"
#include "declarations/SendPreparation.h"
#include "formmodel/rules/TaxYearRules.h"

#include <gtest/gtest.h>

namespace {

// Puts the program-wide OPP settings back.
struct PackageReset {
    // The destructor runs however a test ends, a failed ASSERT included, so settings read in by
    // one test do not reach the next.
    ~PackageReset()
    {
        OppPackage() = TOppPackage();
        OppEditionFlags() = TOppEditionFlags();
    }
};

} // namespace

TEST(StartPanelPackages, KrsLinesSetTheEditionsOppSettings)
{
    PackageReset reset;
    ReadKrsLines({QStringLiteral("0000012345"), QStringLiteral("wyłączność"), QStringLiteral("blokadaPólOPP"),
                  QStringLiteral("dolnyLimitOPP=12.50zł")});
    EXPECT_EQ(OppPackage().FeaturedOppKrs, QStringLiteral("0000012345"));
    EXPECT_TRUE(OppPackage().OppExclusive);
    EXPECT_FALSE(OppPackage().NoRandomOpp);
    EXPECT_TRUE(OppEditionFlags().FieldsLocked);
    EXPECT_TRUE(OppEditionFlags().LowerLimitGiven);
    // units() counts ten-thousandths of a złoty: 12.50 times 10000 is 125000. The currency suffix
    // after the number does no harm.
    EXPECT_EQ(OppPackage().OppLowerLimit.units(), 125000);
    // one line: only the KRS, the flags go back to false
    ReadKrsLines({QStringLiteral("0000099999")});
    EXPECT_EQ(OppPackage().FeaturedOppKrs, QStringLiteral("0000099999"));
    EXPECT_FALSE(OppPackage().OppExclusive);
    EXPECT_FALSE(OppEditionFlags().FieldsLocked);
    // Null lines, even the first, are skipped over without losing the words after them.
    ReadKrsLines({QString(), QStringLiteral("bezLosowaniaOPP"), QString(), QStringLiteral("dolnyLimitOPP=1e400")});
    EXPECT_TRUE(OppPackage().NoRandomOpp);
    EXPECT_EQ(OppPackage().OppLowerLimit.units(), 10000);  // "1" read up to the first wrong character

    // The byte 0xff inside a value comes back as a CR LF pair, while the CR LF of the file ends
    // the value.
    ReadInfoExBytes(QByteArray("Inne=x\r\nCelSzczegolowy=na \xff" "leczenie\r\n"));
    EXPECT_EQ(OppPackage().SpecificPurposeText, QStringLiteral("na \r\nleczenie"));
    // The length is given because QByteArray would otherwise stop at the zero byte.
    ReadInfoExBytes(QByteArray("\xff\xfe\x00garbage", 11));  // nothing named: left as it was
    EXPECT_EQ(OppPackage().SpecificPurposeText, QStringLiteral("na \r\nleczenie"));
}

TEST(StartPanelPackages, HtmlCommandArgumentsCannotAddLinesToTheDataText)
{
    // Both & and a space part the arguments, but not inside quotes, so this text gives four items.
    // A doubled quote inside a quoted value stands for one quote.
    const auto items = ParseHtmlCommandArgs(QStringLiteral("cmd=BPW&Nazwa=\"Dom &amp; \"\"Ogród\"\"\" Konto=123&Tytul=\"a&nbsp;b\""));
    ASSERT_EQ(items.size(), 4);
    // Names are matched without regard to case, and entities are still untouched at this stage.
    EXPECT_EQ(HtmlArg(items, QStringLiteral("nazwa")), QStringLiteral("Dom &amp; \"Ogród\""));
    EXPECT_EQ(HtmlArg(items, QStringLiteral("Konto")), QStringLiteral("123"));
    EXPECT_TRUE(BpwDataText(QStringLiteral("cmd=INNE&Nazwa=x")).isEmpty());

    // a quoted value with a line break, a quote and what looks like a field line
    const QStringList text = BpwDataText(QStringLiteral("cmd=BPW Nazwa=\"X\n11=\"\"wstrzyk\"\"\n[Files]\" Tytul=\"a&nbsp;b\""));
    const QString joined = text.join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("11=\"a b\""))) << joined.toStdString();
    // count() compares whole list entries, so a second section header made from the value of Nazwa
    // would give 2.
    EXPECT_EQ(text.count(QStringLiteral("[Files]")), 1) << joined.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("[ENDDATA]")), 1);
    int elevens = 0;
    for (const QString& line : text)
        elevens += line.startsWith(QLatin1String("11="));
    EXPECT_EQ(elevens, 1);
    EXPECT_TRUE(joined.contains(QStringLiteral("BPW5_1")));
}

TEST(SendPreparation, DeadlinesAndTheErrorList)
{
    EXPECT_EQ(GetFilingDeadline(nullptr), QDate(2013, 4, 30));
    // Qt numbers the days from Monday as 1, so 2 is a Tuesday.
    EXPECT_EQ(QDate(2013, 4, 30).dayOfWeek(), 2);
    // Joining turns the full stop of the first message into a comma and its follower's capital
    // into a small letter; the last full stop stays.
    EXPECT_EQ(JoinErrorMessages({QStringLiteral("W formularzu \"PIT-37\" wykryto błędy."),
                                 QStringLiteral("W formularzu \"PIT/O\" wykryto błędy.")}),
              QStringLiteral("- W formularzu \"PIT-37\" wykryto błędy,\n- w formularzu \"PIT/O\" wykryto błędy."));
    EXPECT_FALSE(IsCorrection(nullptr));
    EXPECT_EQ(GetTaxationMethod(nullptr), 1);
}
