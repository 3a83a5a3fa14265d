// Section C of PIT-37: the income table and the cost limits of employment and of personally
// performed activity.

#include "Pit37TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Types revenues and costs into the income table and compares the calculated positions and their
// messages with figures worked out by hand. Put fills several positions at once, while Edit types
// into one and has to bring the results up to date itself, since the tests that use it read them
// without calling Recalc. Costs entered in sub-fields are added up, limited and shown in their
// parent position, and the sub-fields keep the typed text. The expected messages are built with
// Notice, Hint or Severe, so the kind of a message is compared along with its wording.
TEST(Pit37Income, EachRowGivesIncomeOrLossAndTheTotalsAddTheRows)
{
    Pit37Set set;
    set.Tick(6, {1});
    set.Put({{37, "1000"}, {443, "1500"},               // employment: costs above revenue
             {42, "700"},                               // a pension: no costs
             {45, "2000"}, {452, "400"},                // activity
             {50, "300"}, {51, "800"},                  // row 4: a loss
             {55, "900"}, {56, "100"},
             {41, "10"}, {44, "20"}, {49, "30"}, {54, "40"}, {59, "50"}});
    set.Recalc();
    // Position 62 is not 60 less 61: 4 900 - 2 800 would give 2 100. It adds the incomes 700 + 1
    // 600 + 800 = 3 100, and the difference of 1 000 is the two losses of 500 in rows 1 and 4.
    const std::vector<std::pair<int, const char*>> expected = {
        {38, "1 500,00"}, {39, ""}, {40, "500,00"},
        {43, "700,00"},
        {46, "400,00"}, {47, "1 600,00"}, {48, ""},
        {52, ""}, {53, "500,00"},
        {57, "800,00"}, {58, ""},
        {60, "4 900,00"},  // revenue of the five rows
        {61, "2 800,00"},  // costs of the rows that have them
        {62, "3 100,00"},  // incomes; the losses do not reduce them
        {63, "150,00"},
    };
    for (const auto& [n, text] : expected)
        EXPECT_EQ(set.Text(n), QString::fromUtf8(text)) << "position " << n;
}

struct EmploymentCase {
    // The sub-field typed into, one of the six from 438 to 443 that feed position 38.
    int Sub;
    const char* Typed;
    // What position 38 must show afterwards, in the formatted form with a space and two decimals.
    const char* Costs;
    const char* Notice;  // the limit's text, or nullptr
};

TEST(Pit37Income, EmploymentCostsAreLimitedByTheKindOfTheLastLumpSumFilled)
{
    const EmploymentCase cases[] = {
        {438, "2000", "1 335,00", "z jednego stosunku pracy w wysokości 1 335,00 zł."},
        {439, "3000", "2 002,05", "z wielu stosunków pracy w wysokości 2 002,05 zł."},
        {440, "2000", "1 668,72", "z jednego stosunku pracy z dojazdem w wysokości 1 668,72 zł."},
        {441, "3000", "2 502,56", "z wielu stosunków pracy z dojazdem w wysokości 2 502,56 zł."},
        {438, "1335", "1 335,00", nullptr},  // at the limit
        {442, "3000", "3 000,00", nullptr},  // tickets alone: no lump sum, no limit
        {443, "5000", "5 000,00", nullptr},  // other costs: no limit
    };
    for (const EmploymentCase& c : cases) {
        // A new set for each case: a sub-field left over from the case before would add to
        // position 38 and could bring in its own limit.
        Pit37Set set;
        set.Tick(6, {1});
        set.Put({{37, "60000"}});
        set.Edit(c.Sub, QString::fromLatin1(c.Typed));
        EXPECT_EQ(set.Text(38), QString::fromUtf8(c.Costs)) << "sub-field " << c.Sub;
        EXPECT_EQ(set.Text(c.Sub), QString::fromLatin1(c.Typed)) << "the sub-field keeps what was typed";
        const QStringList expected =
            c.Notice ? QStringList{Notice(QStringLiteral("W poz.38 kwotę kosztów uzyskania przychodu ograniczono do "
                                                         "przysługującego limitu kosztów ")
                                  + QString::fromUtf8(c.Notice))}
                     : QStringList();
        // The notice is expected at 438, the first sub-field, whichever of them was typed into. An
        // empty list means that no message at all may be there.
        EXPECT_EQ(set.Messages(438), expected) << "sub-field " << c.Sub;
    }
}

TEST(Pit37Income, SpouseEmploymentCostsFollowTheSameLimits)
{
    Pit37Set set;
    set.Tick(6, {2});
    set.Put({{64, "40000"}});
    // 466 is the spouse's counterpart of 439, with the same limit of 2 002,05; the notice goes to
    // 465, the first of the spouse's sub-fields.
    set.Edit(466, QStringLiteral("2500"));
    EXPECT_EQ(set.Text(65), QStringLiteral("2 002,05"));
    EXPECT_EQ(set.Messages(465), QStringList{Notice(QStringLiteral(
                                     "W poz.65 kwotę kosztów uzyskania przychodu ograniczono do przysługującego limitu "
                                     "kosztów z wielu stosunków pracy w wysokości 2 002,05 zł."))});
}

TEST(Pit37Income, TicketsTogetherWithALumpSumAreReportedAndTheTotalStillLimited)
{
    Pit37Set set;
    set.Tick(6, {1});
    set.Put({{37, "60000"}, {438, "1000"}});
    set.Edit(442, QStringLiteral("500"));
    // 1 000 + 500 = 1 500 is cut to the limit for one employment, although tickets alone have no
    // limit. The clash is reported at 38 and the cut at 438.
    EXPECT_EQ(set.Text(38), QStringLiteral("1 335,00"));
    EXPECT_EQ(set.Messages(38),
              QStringList{Hint(QStringLiteral(
                  "Nie można jednocześnie zastosować kosztów biletów imiennych i kosztów zryczałtowanych!"))});
    EXPECT_EQ(set.Messages(438).size(), 1);
}

TEST(Pit37Income, AYearWithoutLimitsKeepsTheCostsAndSaysSo)
{
    Pit37Set set;
    set.Tick(6, {1});
    set.Put({{5, "2013"}, {37, "60000"}});
    set.Edit(438, QStringLiteral("2000"));
    EXPECT_EQ(set.Text(38), QStringLiteral("2 000,00"));
    // Only looks for this hint among the document's messages, whereas the lists for positions 5
    // and 105 must match exactly.
    EXPECT_TRUE(set.DocumentMessages().contains(
        Hint(QStringLiteral("Brak definicji limitów kosztów ze stosunku pracy na rok 2013!"))));
    EXPECT_EQ(set.Messages(5), QStringList{Hint(QStringLiteral(
                                   "W poz.5 wpisano nieprawiłowy rok. Formularz służy do rozliczenia 2012 roku."))});
    // nor is there a scale for 2013
    EXPECT_EQ(set.Messages(105),
              QStringList{Severe(QStringLiteral("Pusta lub niewłaściwa skala podatkowa! Należy uzupełnić skalę "
                                                "podatkową lub zainstalować nowszą wersję programu."))});
}

// The typed costs come to 4 600, but each lump sum is held to its own limit before they are added,
// so an unused part of one limit cannot cover another.
TEST(Pit37Income, ActivityCostsAreCappedLumpSumByLumpSum)
{
    Pit37Set set;
    set.Tick(6, {1});
    set.Put({{45, "20000"}, {449, "2500"}, {452, "100"}});
    set.Edit(446, QStringLiteral("2000"));
    // 1 335 + 2 002,05 + 100 (art. 13 pkt 2, 4, 6, 8: no limit)
    EXPECT_EQ(set.Text(46), QStringLiteral("3 437,05"));
    EXPECT_EQ(set.Text(446), QStringLiteral("2000"));
    EXPECT_EQ(set.Messages(446),
              QStringList{Notice(QStringLiteral("W poz.46 kwotę kosztów uzyskania przychodów (wymienionych w art.13 pkt 5 "
                                                "ustawy) ograniczono do przysługującego limitu w wysokości 1 335,00 zł."))});
    // The notice for 449 must be there although only 446 was edited, so an edit has to check the
    // whole group again.
    EXPECT_EQ(set.Messages(449),
              QStringList{Notice(QStringLiteral("W poz.46 kwotę kosztów uzyskania przychodów (wymienionych w art.13 pkt 7 "
                                                "ustawy) ograniczono do przysługującego limitu w wysokości 2 002,05 zł."))});
}

TEST(Pit37Income, OneAndSeveralLegalRelationsOfOneArticleExcludeEachOther)
{
    Pit37Set set;
    set.Tick(6, {1});
    set.Put({{45, "20000"}, {446, "1000"}});
    set.Edit(447, QStringLiteral("1000"));
    // The clash is reported but not resolved: both amounts stay in the sum, 1 000 + 1 000.
    EXPECT_EQ(set.Text(46), QStringLiteral("2 000,00"));
    EXPECT_EQ(set.Messages(447),
              QStringList{Hint(QStringLiteral("Wypełniono poz.46 i 46. Można wypełnić tylko jedną z tych pozycji "
                                              "dotyczących kosztów uzyskania przychodów - art.13 pkt 5 ustawy."))});
}

TEST(Pit37Income, TypedCostsStayWhileNoSubFieldIsFilled)
{
    Pit37Set set;
    set.Tick(6, {1});
    set.Put({{37, "5000"}});
    set.Edit(38, QStringLiteral("700"));
    // Empty sub-fields must not replace a typed total with zero. The text stays "700" as typed,
    // while 39 is calculated from it: 5 000 - 700 = 4 300.
    EXPECT_EQ(set.Text(38), QStringLiteral("700"));
    EXPECT_EQ(set.Text(39), QStringLiteral("4 300,00"));
}

} // namespace
