// Three of the hand-computed returns (see Pit36ReturnsTest.cpp) through the program's batch
// road: load the data text, calculate, write it out, quit. The written text holds plain
// amounts ("." before the grosze, whole-złoty positions without grosze) and shows an empty
// amount as 0.

#include "TaxUnitTestSupport.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QStringList Calculated(const char* Fixture)
{
    const QStringList out = RunProgramBatch(QString::fromLatin1(Fixture), {QStringLiteral("CALC=1")});
    EXPECT_TRUE(out.contains(QStringLiteral("ProjectSymbol=PIT36_18"))) << out.join(QLatin1Char('|')).toStdString();
    return out;
}

TEST(Pit36Batch, TaxedAloneWithBusinessAndALossOfPastYears)
{
    ASSERT_TRUE(QFileInfo::exists(ProgramPath())) << ProgramPath().toStdString();
    const QStringList out = Calculated("pit36/business_alone.txt");
    ExpectLines(out, {"43=36000.00", "44=1335.00", "45=34665.00", "51=190000.00", "52=98000.00", "53=92000.00",
                      "55=11495.00", "82=226000.00", "83=99335.00", "84=126665.00", "85=13883.00",
                      "137=14735.60", "141=103929.40", "165=103929.40", "168=103929", "169=20727.34",
                      "173=20727.34", "174=5152.13", "183=15575.21", "184=15575", "185=13883.00", "186=1692.00",
                      "187=0.00", "203=1692.00", "204=0.00", "303=155.70"});

    // without CALC nothing is computed
    const QStringList asRead = RunProgramBatch(QStringLiteral("pit36/business_alone.txt"), {});
    EXPECT_FALSE(asRead.contains(QStringLiteral("168=103929")));
}

TEST(Pit36Batch, SpousesJointlyWithEmploymentAndRent)
{
    ASSERT_TRUE(QFileInfo::exists(ProgramPath())) << ProgramPath().toStdString();
    const QStringList out = Calculated("pit36/spouses_jointly.txt");
    ExpectLines(out, {"45=82331.28", "85=6950.00", "88=28665.00", "112=20898.12", "127=49563.12", "128=5619.00",
                      "141=70814.88", "142=45450.12", "165=116265.00",
                      "168=58133",  // half of 116 265,00: 58 132,50 goes up
                      "169=19815.84", "175=2006.24", "183=12192.12", "184=12192", "185=12569.00", "186=0.00",
                      "187=377.00", "203=0.00", "204=377.00"});
}

QStringList Block(const QStringList& Out, const QString& Symbol)
{
    return WrittenBlock(Out, QStringLiteral("ProjectSymbol=") + Symbol);
}

// The return with a PIT/B and a PIT/O (Pit36Returns.TaxedAloneWithPitBAndPitO): the
// attachments are blocks of their own, tied to the return by MDID1 and told apart by alias.
TEST(Pit36Batch, TaxedAloneWithPitBAndPitO)
{
    ASSERT_TRUE(QFileInfo::exists(ProgramPath())) << ProgramPath().toStdString();
    const QStringList out = Calculated("pit36/business_with_attachments.txt");
    const QStringList pit36 = Block(out, QStringLiteral("PIT36_18"));
    ExpectLines(pit36, {"451=118400.00", "552=61230.40", "51=118400.00", "52=61230.40", "53=57169.60",
                        "55=5465.00", "82=118400.00", "83=61230.40", "84=57169.60", "85=5465.00", "137=8472.16",
                        "141=48697.44", "143=760.00", "165=47937.44", "168=47937", "169=8072.64", "173=8072.64",
                        "174=2744.64", "178=1112.04", "183=4215.96", "184=4216", "185=5465.00", "186=0.00",
                        "187=1249.00", "203=0.00", "204=1249.00", "303=42.10", "307=1", "311=1"});
    // the attachments come back as they went in, still tied to the return
    ExpectLines(Block(out, QStringLiteral("PITB_11")),
                {"MDID1=RETURN4-PIT36", "alias=PITB_Z1", "3=1", "52=118400.00", "53=61230.40"});
    ExpectLines(Block(out, QStringLiteral("PITO_18A")),
                {"MDID1=RETURN4-PIT36", "alias=PITO_Z1", "28=760.00", "42=1112.04"});
}

// The return with foreign pay (Pit36Returns.ForeignPayUnderExemptionWithProgression): the
// PIT/ZG's pay and cost sub-fields come in with the data text and its unit computes row 1.
TEST(Pit36Batch, ForeignPayUnderExemptionWithProgression)
{
    ASSERT_TRUE(QFileInfo::exists(ProgramPath())) << ProgramPath().toStdString();
    const QStringList out = Calculated("pit36/foreign_pay.txt");
    ExpectLines(Block(out, QStringLiteral("PIT36_18")),
                {"43=48000.00", "44=1335.00", "45=46665.00", "85=3449.00", "141=40084.20", "165=40084.20",
                 "166=59332.95", "168=40084", "169=7776.30", "173=7776.30", "174=3209.99", "183=4566.31", "184=4566",
                 "185=3449.00", "186=1117.00", "203=1117.00", "204=0.00", "312=1"});
    ExpectLines(Block(out, QStringLiteral("PITZG_4A")),
                {"MDID1=RETURN5-PIT36", "alias=PITZG_Z1", "108=60000.00", "430=1335.00", "8=58665.00", "26=58665.00"});
}

// The return with a partnership share and a child's income
// (Pit36Returns.TaxedAloneWithAPartnershipShareAndAChildsIncome).
TEST(Pit36Batch, TaxedAloneWithAPartnershipShareAndAChildsIncome)
{
    ASSERT_TRUE(QFileInfo::exists(ProgramPath())) << ProgramPath().toStdString();
    const QStringList out = Calculated("pit36/partnership_and_child.txt");
    ExpectLines(Block(out, QStringLiteral("PIT36_18")),
                {"451=50000.00", "552=30000.00", "53=20000.00", "129=2000.00", "141=22000.00", "165=22000.00",
                 "168=22000", "169=3403.98", "183=3403.98", "184=3404", "185=3600.00", "187=196.00", "204=196.00",
                 "303=34.00"});
    ExpectLines(Block(out, QStringLiteral("PITB_11")),
                {"3=1", "25=50000.00", "27=30000.00", "29=20000.00", "52=50000.00", "53=30000.00"});
    ExpectLines(Block(out, QStringLiteral("PITM_5")), {"26=4000.00", "29=2000.00"});
}

// A return stored while the organisation's name 302a was left out of the tab order ("nt=1"
// on it) is read and written with 302a back in it, its name kept: Tab reaches the name typed
// after the KRS number in a set of an earlier version too.
TEST(Pit36Batch, AStoredOrganisationNameLeftOutOfTabIsTakenBackIntoIt)
{
    ASSERT_TRUE(QFileInfo::exists(ProgramPath())) << ProgramPath().toStdString();
    QFile fixture(FixturePath(QStringLiteral("pit36/business_alone.txt")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QByteArray text = fixture.readAll();
    ASSERT_TRUE(text.contains("302=0000012345"));
    text.replace("302=0000012345", "302=0000012345\r\n702=\"FUNDACJA POMOCY\",hi=1,nt=1");
    const QStringList out = RunProgramBatchOn(text, {QStringLiteral("CALC=1")});
    ExpectLines(out, {"302=0000012345", "702=\"FUNDACJA POMOCY\""});
    for (const QString& line : out)
        if (line.startsWith(QLatin1String("702=")))
            EXPECT_FALSE(line.contains(QLatin1String("nt=1"))) << line.toStdString();
}

} // namespace
