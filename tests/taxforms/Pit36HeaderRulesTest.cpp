// The header of PIT-36: identification against the method of taxation, the year taken from
// the attachments, and the attachment counts.

#include "Pit36TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The joined text lets one expectation search for a fragment of a message; elsewhere it just shows
// what was reported when a check fails.
QString Joined(const QStringList& List)
{
    return List.join(QLatin1Char('|'));
}

// Box 1 of position 6 is the return taxed alone, so the spouse's name in 24 and identifier in 2
// must each raise an error on their own position.
TEST(Pit36HeaderRules, SpouseDataInAReturnTaxedAlone)
{
    Pit36Set set;
    set.Tick(6, {1});
    set.Put({{2, "12345678903"}, {24, "KOWALSKA"}});
    set.Recalc();
    EXPECT_TRUE(set.Messages(24).contains(Error(QStringLiteral(
        "Wpisano dane małżonka w poz.24. Należy usunąć dane małżonka lub zaznaczyć kwadrat 2 lub 3 w poz.6!"))))
        << Joined(set.Messages(24)).toStdString();
    EXPECT_TRUE(set.Messages(2).contains(Error(QStringLiteral(
        "W poz.2 wpisano identyfikator podatkowy małżonka. Należy usunąć ten identyfikator lub zaznaczyć kwadrat 2 lub 3 "
        "w poz.6!"))))
        << Joined(set.Messages(2)).toStdString();
}

TEST(Pit36HeaderRules, AddressRequiredByCountryComparedInUpperCase)
{
    Pit36Set set;
    set.ReportChecks = true;
    set.Tick(6, {1});
    // Lower case on purpose: "polska" must still count as Poland and make 15 and 11 required,
    // while 18 stays without a message.
    set.Put({{14, "polska"}});
    set.Recalc();
    EXPECT_TRUE(set.Messages(15).contains(Error(QStringLiteral("Nie wypełniono poz.15."))));
    EXPECT_TRUE(set.Messages(11).contains(Error(QStringLiteral("Nie wypełniono poz.11."))));
    EXPECT_TRUE(set.Messages(18).isEmpty());

    Pit36Set abroad;
    abroad.ReportChecks = true;
    abroad.Tick(6, {1});
    abroad.Put({{14, "NIEMCY"}});
    abroad.Recalc();
    EXPECT_TRUE(abroad.Messages(15).isEmpty());
}

TEST(Pit36HeaderRules, ThePitMTakesTheYearOfTheReturn)
{
    Pit36Set set;
    set.ReportChecks = true;
    set.Tick(6, {1});
    set.Recalc();
    EXPECT_EQ(set.Text(5), QStringLiteral("2012"));

    TFormulData* pitM = set.Attach(QStringLiteral("PITM_5"), QStringLiteral("PITM_Z1"));
    // The attachment is given 2011 against the 2012 of the return. Recalc must overwrite the year
    // of the PIT/M, leave that of the return alone and report no conflict on 5.
    set.Put(pitM, {{2, "2011"}});
    set.Recalc();
    EXPECT_EQ(set.Text(5), QStringLiteral("2012"));
    EXPECT_EQ(set.Text(pitM, 2), QStringLiteral("2012"));
    EXPECT_EQ(set.Messages(5), QStringList());
}

TEST(Pit36HeaderRules, AttachmentCounts)
{
    {
        // both spouses run a business but only one PIT/B is declared
        Pit36Set set;
        set.Tick(6, {2});
        // Revenue in 451 (the taxpayer) and 394 (the spouse) means two businesses, so the 1
        // declared in 307 is too few.
        set.Put({{451, "100"}, {394, "100"}, {307, "1"}});
        set.Recalc();
        EXPECT_TRUE(Joined(set.Messages(307)).contains(QStringLiteral("wpisano zbyt małą ilość załączników PIT/B")))
            << Joined(set.Messages(307)).toStdString();
    }
    {
        Pit36Set set;
        set.Tick(6, {2});
        set.Put({{308, "2"}});
        set.Recalc();
        EXPECT_TRUE(set.Messages(308).contains(
            Error(QStringLiteral("W poz.308 wpisano 2. Można załączyć tylko jeden PIT/D."))))
            << Joined(set.Messages(308)).toStdString();
    }
    {
        // attached copies are counted, an inactive PIT/D and PIT-2K count none
        Pit36Set set;
        set.Tick(6, {2});
        set.Attach(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG_Z1"));
        set.Attach(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG_M_Z1"));
        set.Attach(QStringLiteral("PITM_5"), QStringLiteral("PITM_Z1"));
        set.Attach(QStringLiteral("PITD_22A"), QStringLiteral("PITD"), false);
        // The typed 1 in 308 and the tick in 318 are there to be cleared, because the one PIT/D is
        // inactive. 312 gets 2 since the taxpayer's and the spouse's PIT/ZG count together.
        set.Put({{308, "1"}, {318, ""}});
        set.Tick(318, {1});
        set.Recalc();
        EXPECT_EQ(set.Text(312), QStringLiteral("2"));
        EXPECT_EQ(set.Text(310), QStringLiteral("1"));
        EXPECT_EQ(set.Amount(308), Currency());
        EXPECT_FALSE(set.Field(318)->GetChoices().any());
    }
}

TEST(Pit36HeaderRules, ThePitDOwnerIsMarkedOnThePit28)
{
    Pit36Set set;
    TFormulData* pit28 = set.Add(QStringLiteral("P28_16A"), QStringLiteral("P28_16A"));
    set.Attach(QStringLiteral("PITD_22A"), QStringLiteral("PITD"));
    set.Tick(6, {1});
    // The index of a character is the number of its box, so the 1 at index 2 ticks box 2. There is
    // no Recalc in this test: Edit alone has to carry the choice to 705 and to the PIT-28.
    set.Edit(318, QStringLiteral("001"));  // box 2
    ASSERT_TRUE(set.Field(318)->GetChoices().test(2));
    EXPECT_EQ(set.Text(705), QStringLiteral("2"));
    // the PIT/D goes with the spouse's return: this person's PIT-28 is told so
    EXPECT_TRUE(set.Field(pit28, 135)->GetChoices().test(2));
    EXPECT_FALSE(set.Field(pit28, 135)->GetChoices().test(1));
    // with neither box the PIT/D goes with the PIT-28
    set.Edit(318, QString());
    EXPECT_TRUE(set.Field(pit28, 135)->GetChoices().test(1));
}

TEST(Pit36HeaderRules, TotalsOfTheIncomeTable)
{
    Pit36Set set;
    set.Tick(6, {2});
    set.Put({{543, "100"}, {48, "200"}, {586, "50"}, {91, "25"}});
    set.Recalc();
    // 300 = 100 + 200 from 543 and 48; the spouse's 75 = 50 + 25 from 586 and 91. 83 has nothing
    // to add up and must stay empty, not "0,00".
    EXPECT_EQ(set.Amount(82), Zl("300"));
    EXPECT_EQ(set.Amount(125), Zl("75"));
    EXPECT_EQ(set.Text(83), QString());
}

} // namespace
