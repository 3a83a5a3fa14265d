// What PIT-36 proposes to show: identifiers without dashes, advances in whole złoty, the
// note on footnote 4), the identifier marks and the single-blank positions.

#include "Pit36TestSupport.h"

#include "formmodel/fields/FormulField.h"

#include <gtest/gtest.h>

namespace {

const QString WholeZloty = QStringLiteral(
    "Uwaga! Zgodnie z ustawą kwoty zaliczek należy wpisywać zaokrąglone do pełnych złotych. Program umożliwia wpisanie "
    "kwot zaliczek także z groszami (dla przypadku gdy zostały naliczone niezgodnie z ustawą!). UWAGA! System "
    "\"e-Deklaracje\" przyjmuje tylko kwoty zaliczek zaokrąglone do pełnych zł!");

struct ShownCase {
    int No;
    const char* Typed;
    int Watched;  // the position whose proposal is looked at
    const char* Shown;
    bool Hint;
};

TEST(Pit36Suggest, IdentifiersAndAdvancesAsTheyShouldBeWritten)
{
    const ShownCase cases[] = {
        {1, "526-025-09-95", 1, "5260250995", false},
        {2, " 526-025-09-95 ", 2, "5260250995", false},
        {1, "90010100009", 1, "90010100009", false},  // a PESEL keeps its text
        {47, "1200,00", 47, "1200", false},
        {47, "1200,50", 47, "1200,50", true},
        {188, "1200,50", 188, "1200,50", true},
        {47, "1200,50", 85, "1 200,50", false},       // the sums of advances may have grosze
        {90, "1200,50", 128, "1 200,50", false},
        {119, "5,5", 119, "5,5", false},
        {321, "", 321, " ", false},
        {586, "", 586, " ", false},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.Watched);
        SCOPED_TRACE(c.Typed);
        Pit36Set set;
        set.Tick(6, {2});
        set.Put({{51, "1"}});  // an advance paid: 188 is the user's
        set.Field(51)->SetNoCalc(true);
        set.Field(c.No)->SetValue(QString::fromUtf8(c.Typed));
        set.Recalc();
        EXPECT_EQ(set.Shown(c.Watched), QString::fromUtf8(c.Shown));
        EXPECT_EQ(set.Messages(c.Watched).contains(Hint(WholeZloty)), c.Hint);
    }
}

TEST(Pit36Suggest, TheNoteNamesThePositionsComputedByFootnoteFour)
{
    Pit36Set set;
    set.Tick(6, {2});
    // both columns: zł and gr with a whole-złoty part rounded on its own
    set.Put({{653, "100,50"}, {793, "50,40"}, {654, "20,50"}, {794, "10,40"}, {306, "uwaga"}});
    set.Recalc();
    EXPECT_EQ(set.Shown(306), QStringLiteral("uwaga  ** Kwoty w poz.199 i 200 obliczono z zastosowaniem przypisu 4)."));
    EXPECT_EQ(set.Text(306), QStringLiteral("uwaga"));

    Pit36Set spouse;
    spouse.Tick(6, {2});
    spouse.Put({{654, "20,50"}, {794, "10,40"}});
    spouse.Recalc();
    EXPECT_EQ(spouse.Shown(306), QStringLiteral("Kwotę w poz.200 obliczono z zastosowaniem przypisu 4)."));

    spouse.Put({{654, "20"}});
    spouse.Recalc();
    EXPECT_EQ(spouse.Shown(306), QString());
}

TEST(Pit36Suggest, TheOrganisationShowsOnlyWithAOnePercentAmount)
{
    for (const char* onePercent : {"", "10"}) {
        SCOPED_TRACE(onePercent);
        Pit36Set set;
        set.Tick(6, {1});
        set.Put({{302, "0000012345"}, {702, "Fundacja"}, {304, "cel"}, {303, onePercent}});
        set.Field(303)->SetNoCalc(true);
        set.Recalc();
        const bool shown = *onePercent != 0;
        EXPECT_EQ(set.Shown(302), shown ? QStringLiteral("0000012345") : QString());
        EXPECT_EQ(set.Shown(702), shown ? QStringLiteral("Fundacja") : QString());
        EXPECT_EQ(set.Shown(304), shown ? QStringLiteral("cel") : QString());
    }
}

TEST(Pit36Suggest, IdentifierMarksFollowTheKindOfTheIdentifier)
{
    Pit36Set set;
    set.Tick(6, {2});
    set.Put({{1, "90010100009"}, {2, "5260250995"}});
    set.Recalc();
    EXPECT_EQ(set.Shown(411), QStringLiteral("01"));  // a PESEL: the NIP caption struck out
    EXPECT_EQ(set.Shown(412), QString());
    EXPECT_EQ(set.Shown(413), QString());
    EXPECT_EQ(set.Shown(414), QStringLiteral("01"));

    // once the user marked one of the pair, neither gets a proposal
    Pit36Set marked;
    marked.Tick(6, {1});
    marked.Put({{1, "90010100009"}, {412, "01"}});
    marked.Recalc();
    EXPECT_EQ(marked.Shown(411), marked.Text(411));
    EXPECT_EQ(marked.Shown(412), QStringLiteral("01"));
}

} // namespace
