// The income table of PIT-36 for both columns: the rows from the user's entries, the shares
// of PIT/ZG, the business row from PIT/Z and PIT/B, the children's income from PIT/M, the
// foreign income and tax, and the hints on the rows.

#include "Pit36TestSupport.h"

#include <gtest/gtest.h>

namespace {

using TTyped = std::vector<std::pair<int, const char*>>;

// The alias, not this symbol, tells whose copy it is: PITZG_Z1 is the taxpayer's, PITZG_M_Z1 the
// spouse's.
const QString PitZG = QStringLiteral("PITZG_4A");

// Fills the amounts even when the copy is inactive, so a test can show that they are ignored. It
// does not recalculate; the caller runs Recalc once the whole set is ready. The returned document
// lets a test read it or switch it off later.
TFormulData* AttachWith(Pit36Set& Set, const QString& Symbol, const QString& Alias, const TTyped& Values,
                        bool Active = true)
{
    TFormulData* doc = Set.Attach(Symbol, Alias, Active);
    for (const auto& [n, text] : Values)
        Set.PutAmount(doc, n, text);
    return doc;
}

// Writes to the fields of the return itself, while AttachWith fills an attachment. Empty texts are
// written too, and the tests call Recalc afterwards to see the effect.
void PutAll(Pit36Set& Set, const TTyped& Values)
{
    for (const auto& [n, text] : Values)
        Set.Field(n)->SetValue(QString::fromUtf8(text));
}

// The text of a position, or of a field the rules add (1053 ...), "<none>" when missing.
QString TextOf(const Pit36Set& Set, int N)
{
    // The lookup can give null, so a missing field turns into a text that fails the comparison
    // with the position named instead of crashing the test.
    TFormulField* field = Set.Return()->FindOrAddField(QString::number(N), QString(), false, nullptr);
    return field ? field->GetValueText() : QStringLiteral("<none>");
}

// Compares the formatted text and not the amount, because the rules tell an empty position from
// "0,00" and an amount of zero would hide that difference. A mismatch does not stop the loop, so
// one run lists each wrong position.
void ExpectTexts(const Pit36Set& Set, const TTyped& Expected)
{
    for (const auto& [n, text] : Expected)
        EXPECT_EQ(TextOf(Set, n), QString::fromUtf8(text)) << "position " << n;
}

// Used in this file just for the output of failed checks.
QString Joined(const QStringList& Messages)
{
    return Messages.join(QLatin1Char('|'));
}

TEST(Pit36Income, RowsOfBothColumnsFromTheEntries)
{
    Pit36Set set;
    set.Tick(6, {2});
    // The entries go to the detail positions, and Recalc fills the printed rows from them: 51 =
    // 451 + 452 = 5 000 + 100, and 100 = 500 + 501 = 100 + 50. 562 is entered as 0 to set it apart
    // from positions with no entry at all.
    PutAll(set, {{543, "1000"}, {444, "300"}, {48, "200"}, {451, "5000"}, {452, "100"}, {552, "6000"},
                 {355, "10"}, {357, "400"}, {562, "0"}, {377, "500"}, {378, "1000"}, {578, "800"},
                 {586, "2000"}, {488, "1500"}, {394, "300"}, {595, "500"}, {398, "20"}, {500, "100"}, {501, "50"},
                 {421, "700"}});
    set.Recalc();
    // In the row of other sources income and loss stand side by side. The costs of 800 are set
    // against the 500 of 377 alone and leave a loss of 300 in 80, while the 1 000 of pension in
    // 378 goes whole to 79. Netting the row as one would give 700 and no loss.
    ExpectTexts(set, {
        // employment: revenue, costs, income, no loss
        {43, "1 000,00"}, {45, "700,00"}, {46, ""}, {49, "200,00"},
        // business: revenue with the additions, costs above it give a loss, domestic parts kept
        {51, "5 100,00"}, {52, "6 000,00"}, {53, ""}, {54, "900,00"}, {1053, "0,00"}, {1054, "900,00"},
        {55, "10,00"}, {57, "400,00"}, {59, "400,00"},
        // an entry of 0 shows "0,00", no entry stays empty
        {62, "0,00"}, {64, ""}, {65, ""}, {67, ""}, {69, ""},
        // other sources: the pensions carry no costs
        {77, "1 500,00"}, {78, "800,00"}, {79, "1 000,00"}, {80, "300,00"},
        // the spouse
        {86, "2 000,00"}, {87, "1 500,00"}, {88, "500,00"}, {89, ""},
        {94, "300,00"}, {95, "500,00"}, {96, ""}, {97, "200,00"}, {1097, "200,00"},
        {98, "20,00"}, {100, "150,00"}, {120, "700,00"}, {122, "700,00"}, {123, ""},
    });
}

TEST(Pit36Income, PitZGCopiesAddTheirColumnsToTheirPerson)
{
    Pit36Set set;
    set.Tick(6, {2});
    // One copy feeds several rows: 109 goes to employment, 112 and 212 to business revenue and
    // costs, 273 and 224 to other sources, 245 to the foreign pension.
    AttachWith(set, PitZG, QStringLiteral("PITZG_Z1"),
               {{109, "1000"}, {112, "3000"}, {212, "1000"}, {273, "400"}, {224, "100"}, {245, "600"}});
    AttachWith(set, PitZG, QStringLiteral("PITZG_Z2"), {{109, "500"}});
    // the count stops at the first copy left out of the calculation
    AttachWith(set, PitZG, QStringLiteral("PITZG_Z3"), {{109, "9000"}}, false);
    // Active, but it stands behind the inactive Z3, so its 9 000 must not reach 43 either.
    AttachWith(set, PitZG, QStringLiteral("PITZG_Z4"), {{109, "9000"}});
    AttachWith(set, PitZG, QStringLiteral("PITZG_M_Z1"), {{109, "700"}, {212, "50"}, {245, "80"}});
    PutAll(set, {{543, "2000"}, {451, "10000"}, {552, "4000"}, {377, "50"}, {578, "20"}});
    set.Recalc();
    // 43 = 2 000 typed + 1 000 + 500 from Z1 and Z2. 51 = 10 000 + 3 000 and 52 = 4 000 + 1 000,
    // which gives 8 000 in 53; 1053 = 10 000 - 4 000 = 6 000 from the typed part. 77 = 50 + 400 +
    // 600 and 78 = 20 + 100. The spouse's 1097 is "0,00" because the loss of 50 in 97 is wholly
    // foreign.
    ExpectTexts(set, {
        {43, "3 500,00"}, {51, "13 000,00"}, {52, "5 000,00"}, {53, "8 000,00"},
        // the domestic part leaves the foreign revenue and costs out
        {1053, "6 000,00"},
        // the foreign pension comes from PIT/ZG
        {378, "600,00"}, {379, ""}, {77, "1 050,00"}, {78, "120,00"}, {79, "930,00"}, {80, ""},
        // the spouse's copies go to the spouse's column only, also without an own entry
        {86, "700,00"}, {95, "50,00"}, {97, "50,00"}, {1097, "0,00"}, {421, "80,00"}, {120, "80,00"},
    });
}

TEST(Pit36Income, BusinessRowFromPitZAndPitB)
{
    // part B of PIT/Z: the revenue and costs (6, 7 -> 18, 19), the income of a second pair
    // (10 -> 12 -> 20) and of a third (14 -> 16 -> 22)
    const TTyped pitZByBooks = {{10, "8000"}, {14, "1500"}};
    {
        SCOPED_TRACE("PIT/Z by books: revenue and costs from PIT/B");
        Pit36Set set;
        set.Tick(6, {1});
        // Position 39 chooses the books and 40 the norms; box 1 is the taxpayer's choice and box 2
        // the spouse's.
        set.Tick(39, {1});
        AttachWith(set, QStringLiteral("PITZ_3"), QStringLiteral("PITZ"), pitZByBooks);
        // Nothing is typed in 451 and 552: the amounts 10 and 11 of the PIT/B must arrive there by
        // themselves. 56 takes the income of the third pair, 1 500.
        AttachWith(set, QStringLiteral("PITB_11"), QStringLiteral("PITB_Z1"), {{10, "20000"}, {11, "12000"}});
        set.Recalc();
        ExpectTexts(set, {{451, "20 000,00"}, {552, "12 000,00"}, {51, "20 000,00"}, {52, "12 000,00"},
                          {53, "8 000,00"}, {54, ""}, {56, "1 500,00"}, {1053, "8 000,00"}});
    }
    {
        SCOPED_TRACE("PIT/Z by books with PIT/ZG: the printed income adds the foreign part, 1053 keeps PIT/Z's");
        Pit36Set set;
        set.Tick(6, {1});
        set.Tick(39, {1});
        TTyped pitZ = pitZByBooks;
        pitZ.insert(pitZ.end(), {{6, "20000"}, {7, "12000"}});  // typed, as there is no PIT/B
        AttachWith(set, QStringLiteral("PITZ_3"), QStringLiteral("PITZ"), pitZ);
        AttachWith(set, PitZG, QStringLiteral("PITZG_Z1"), {{112, "3000"}, {212, "1000"}});
        set.Recalc();
        // 51 = 20 000 + 3 000. 53 = 8 000 from PIT/Z + (3 000 - 1 000) from PIT/ZG = 10 000, while
        // 1053 stays at 8 000, without the foreign 2 000.
        ExpectTexts(set, {{51, "23 000,00"}, {53, "10 000,00"}, {54, ""}, {1053, "8 000,00"}, {1054, "0,00"}});
    }
    {
        // part C: 25 = 30 000 - 25 000 = 5 000; 30 = 28 - 26 = 2 000 - 0; 34 = 31 = 25 + 30 = 7 000
        SCOPED_TRACE("PIT/Z by norms: revenue and costs from PIT/B");
        Pit36Set set;
        set.Tick(6, {1});
        set.Tick(40, {1});
        TFormulData* pitZ = AttachWith(set, QStringLiteral("PITZ_3"), QStringLiteral("PITZ"), {{28, "2000"}});
        AttachWith(set, QStringLiteral("PITB_11"), QStringLiteral("PITB_Z1"), {{10, "30000"}, {11, "25000"}});
        set.Recalc();
        // 53 must follow 34 of the PIT/Z, 7 000, and not the plain difference 30 000 - 25 000 = 5
        // 000.
        ExpectTexts(set, {{451, "30 000,00"}, {552, "25 000,00"}, {53, "7 000,00"}, {56, ""}, {1053, "7 000,00"}});
        // Read from the attachment itself, so a wrong 53 can be traced to PIT/Z or to its transfer
        // into the return.
        EXPECT_EQ(set.Text(pitZ, 34), QStringLiteral("7 000,00"));
    }
    {
        SCOPED_TRACE("a PIT/B left out of the calculation empties the amounts typed");
        Pit36Set set;
        set.Tick(6, {1});
        AttachWith(set, QStringLiteral("PITB_11"), QStringLiteral("PITB_Z1"), {{10, "30000"}}, false);
        // An inactive PIT/B still owns these positions: the typed 500 and 100 are wiped, not kept,
        // and the income of 400 they would give does not appear in 53.
        PutAll(set, {{451, "500"}, {552, "100"}});
        set.Recalc();
        ExpectTexts(set, {{451, ""}, {552, ""}, {53, ""}});
    }
    {
        SCOPED_TRACE("the spouse's PIT/Z by books");
        Pit36Set set;
        set.Tick(6, {2});
        set.Tick(39, {2});
        TTyped pitZ = pitZByBooks;
        pitZ.insert(pitZ.end(), {{6, "20000"}, {7, "12000"}});
        // With no PIT/B the revenue and costs are typed in PIT/Z, and from there they must fill
        // 394 and 595 of the return. The alias PITZ_M and box 2 of 39 steer them to the spouse's
        // column.
        AttachWith(set, QStringLiteral("PITZ_3"), QStringLiteral("PITZ_M"), pitZ);
        set.Recalc();
        ExpectTexts(set, {{394, "20 000,00"}, {595, "12 000,00"}, {96, "8 000,00"}, {97, ""}, {99, "1 500,00"},
                          {1096, "8 000,00"}});
    }
    {
        SCOPED_TRACE("the spouse's PIT/Z left out later: the deductions added back as if it never was");
        // 18 = 6, 19 = 7, 21 = 13 = the second pair's loss, 5 000
        const TTyped loss = {{6, "1000"}, {7, "6000"}, {11, "5000"}};
        // Builds the same return for both sets, so that the Active flag is the one difference
        // between them.
        const auto spouseReturn = [&](Pit36Set& Set, bool Active) {
            Set.Tick(6, {2});
            Set.Tick(39, {2});
            PutAll(Set, {{454, "3000"}});
            return AttachWith(Set, QStringLiteral("PITZ_3"), QStringLiteral("PITZ_M"), loss, Active);
        };
        // The reference: here the PIT/Z is inactive from the start.
        Pit36Set never;
        spouseReturn(never, false);
        never.Recalc();
        Pit36Set set;
        TFormulData* pitZ = spouseReturn(set, true);
        set.Recalc();
        // Makes sure the loss was really taken in before the PIT/Z is switched off; otherwise the
        // comparison below would pass without testing anything.
        EXPECT_EQ(set.Amount(1097), Zl("5000"));
        set.SetActive(pitZ, false);
        set.Recalc();
        ExpectTexts(set, {{97, ""}, {1096, "0,00"}, {1097, "0,00"}});
        // Compared with the reference set instead of fixed amounts: whatever the loss had changed
        // in these positions must be undone by the second Recalc.
        for (int n : {156, 158, 162})
            EXPECT_EQ(set.Text(n), never.Text(n)) << "position " << n;
    }
    {
        SCOPED_TRACE("with the box of 39 but no PIT/Z the income typed stands");
        Pit36Set set;
        set.Tick(6, {1});
        set.Tick(39, {1});
        // The typed 2 500 differs from 5 000 - 1 000 = 4 000 on purpose, so an income worked out
        // from the row would show at once. 1053 must take the typed amount as well.
        PutAll(set, {{451, "5000"}, {552, "1000"}, {53, "2500"}});
        set.Recalc();
        EXPECT_EQ(set.Amount(53), Zl("2500"));
        ExpectTexts(set, {{1053, "2 500,00"}});
    }
}

TEST(Pit36Income, ChildrensIncomeFromPitM)
{
    Pit36Set set;
    set.Tick(6, {2});
    // each child's first-row revenue (6, the income 7) and last column (8) count whole (28 not ticked)
    AttachWith(set, QStringLiteral("PITM_5"), QStringLiteral("PITM_Z1"), {{6, "1000"}, {8, "100"}});
    AttachWith(set, QStringLiteral("PITM_5"), QStringLiteral("PITM_Z2"), {{6, "500"}, {8, "50"}});
    // No amount in 8 for the spouse's child, so 132 stays empty and switching this copy off later
    // changes no advances.
    TFormulData* spouse = AttachWith(set, QStringLiteral("PITM_5"), QStringLiteral("PITM_M_Z1"), {{6, "300"}});
    // Typed before the first Recalc, which raises 131 from nothing to 100 + 50 = 150 and must
    // therefore empty 188.
    PutAll(set, {{188, "999"}});
    set.Recalc();
    // the children's advances changed: the advances paid are to be entered again
    ExpectTexts(set, {{129, "1 500,00"}, {131, "150,00"}, {130, "300,00"}, {132, ""}, {188, ""}});

    // unchanged, they stay
    PutAll(set, {{188, "999"}});
    set.Recalc();
    EXPECT_EQ(set.Amount(188), Zl("999"));

    // a copy left out of the calculation gives 0
    set.SetActive(spouse, false);
    // 130 loses its 300, but the advances in 131 are as before. 188 is tied to the advances and
    // not to the income, so the 999 survives.
    set.Recalc();
    ExpectTexts(set, {{130, ""}, {131, "150,00"}, {188, "999"}});
}

TEST(Pit36Income, ForeignIncomeUnderTheExemptionWithProgression)
{
    struct Case {
        const char* Name;
        TTyped ZG;
        // An empty mode and "2" both have 166 calculated; "1" keeps what the user typed.
        const char* Mode;       // position 366
        const char* Expected;   // position 166
    };
    // The first case gives 10 000 - 1 000 - 200 + 200 = 9 000. In the loss case 100 - 1 000 = -900
    // is cut to "0,00", which differs from the empty text expected when the PIT/ZG holds no
    // amounts.
    const std::vector<Case> cases = {
        // wages 10000 less the employment costs under the limit (1000) and other costs (200),
        // plus the income of another row of the column, 200
        {"income", {{108, "10000"}, {430, "1000"}, {435, "200"}, {11, "200"}}, "", "9 000,00"},
        {"income chosen", {{108, "10000"}, {11, "500"}}, "2", "10 500,00"},
        {"a loss shows as 0,00", {{108, "100"}, {430, "1000"}}, "", "0,00"},
        {"nothing left stays empty", {}, "", ""},
        {"typed by the user", {{108, "10000"}}, "1", "123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Pit36Set set;
        set.Tick(6, {1});
        AttachWith(set, PitZG, QStringLiteral("PITZG_Z1"), c.ZG);
        // 123 is typed in each case, so a calculated case fails if the old amount is left
        // standing, and the case with mode "1" fails if it is replaced.
        PutAll(set, {{366, c.Mode}, {166, "123"}});
        set.Recalc();
        EXPECT_EQ(set.Text(166), QString::fromUtf8(c.Expected));
    }
}

TEST(Pit36Income, ForeignIncomeAndTaxUnderTheCreditMethod)
{
    Pit36Set set;
    set.ReportChecks = true;
    set.Tick(6, {2});
    // wages 5000 less the lump sum 1000 under the limit, business 2000 less 500, pension 600,
    // other 400 less 100
    AttachWith(set, PitZG, QStringLiteral("PITZG_Z1"),
               {{109, "5000"}, {440, "1000"}, {112, "2000"}, {212, "500"}, {246, "600"}, {273, "400"}, {224, "100"},
                {10, "700"}});
    // The spouse's copy has small amounts of its own, so a mix-up of the two columns would show in
    // 871 or 872.
    AttachWith(set, PitZG, QStringLiteral("PITZG_M_Z1"), {{109, "300"}, {10, "50"}});
    set.Recalc();
    // 871 = (5 000 - 1 000) + (2 000 - 500) + 600 + (400 - 100) = 6 400. The tax in 10 goes
    // straight to 881 and 882.
    ExpectTexts(set, {{871, "6 400,00"}, {881, "700,00"}, {872, "300,00"}, {882, "50,00"}});
    // The whole list is compared, so the notice must be the sole message on the position.
    EXPECT_EQ(set.Messages(871), QStringList{Notice(QStringLiteral(
                                     "Również do części D.1. został przeniesiony dochód podatnika z załącznika(-ów) PIT/ZG."))});
    EXPECT_EQ(set.Messages(872), QStringList{Notice(QStringLiteral(
                                     "Również do części D.2. został przeniesiony dochód małżonka z załącznika(-ów) PIT/ZG."))});

    // art. 13 costs of PIT/ZG count only as far as the limit leaves them
    Pit36Set art13;
    art13.Tick(6, {1});
    AttachWith(art13, PitZG, QStringLiteral("PITZG_Z1"), {{115, "3000"}, {459, "1500"}});
    art13.Recalc();
    // 3 000 - 1 335 = 1 665: of the 1 500 entered in 459 only 1 335 is deducted.
    EXPECT_EQ(art13.Amount(871), Zl("1665"));
}

TEST(Pit36Income, ForeignIncomeTypedWithoutPitZG)
{
    // Messages are compared in full, so the doubled full stop after "D.1." is part of the expected
    // text.
    const QString biggerD1 = QStringLiteral(
        "Dochód uzyskany za granicą wpisany w poz.171a jest większy od sumy dochodów wykazanych w części D.1.. Także "
        "w części D.1. powinien być wpisany dochód (kwota przychodów i kosztów) uzyskany za granicą. Proszę sprawdzić.");
    // Box is the one ticked in position 6, and On is the position whose messages are read, which
    // may differ from the positions typed.
    struct Case {
        const char* Name;
        int Box;
        TTyped Typed;
        int On;
        QString Expected;  // empty: no message
    };
    // The messages use the printed numbers: 871 and 881 are 171a and 171b, 872 is 172a. Several
    // cases sit on a boundary: 1 000 abroad against 1 000 in D.1 is accepted, as just a larger
    // amount draws the hint, and a typed 0 counts as an amount given, so the error about declared
    // PIT/ZG copies goes away.
    const std::vector<Case> cases = {
        {"no income in D.1", 1, {{871, "1000"}}, 871,
         Hint(QStringLiteral("W poz.171a wykazano kwotę dochodów uzyskanych za granicą. Kwotę dochodów (przychodów i "
                             "kosztów) należy także wpisać w części D.1."))},
        {"more than the income of D.1", 1, {{871, "1000"}, {543, "500"}}, 871, Hint(biggerD1)},
        {"within the income of D.1", 1, {{871, "1000"}, {543, "1000"}}, 871, QString()},
        {"the spouse's part", 2, {{872, "1000"}, {91, "500"}}, 872,
         Hint(QStringLiteral("Dochód uzyskany za granicą wpisany w poz.172a jest większy od sumy dochodów wykazanych "
                             "w części D.2. Także w części D.2. powinien być wpisany dochód (kwota przychodów i "
                             "kosztów) uzyskany za granicą. Proszę sprawdzić."))},
        {"PIT/ZG declared, no amount", 1, {{312, "1"}}, 166,
         Error(QStringLiteral("Podano ilość załączników PIT/ZG w poz.312 a nie podano kwoty w poz.166 i/lub 171a. "
                              "Należy wpisać kwotę dochodu z zagranicy lub 0,00."))},
        {"PIT/ZG declared, joint return", 3, {{312, "1"}}, 166,
         Error(QStringLiteral("Podano ilość załączników PIT/ZG w poz.312 a nie podano kwoty w poz.166 i/lub 167, "
                              "i/lub 171a, i/lub 172a. Należy wpisać kwotę dochodu z zagranicy lub 0,00."))},
        {"PIT/ZG declared, 0,00 typed", 1, {{312, "1"}, {871, "0"}}, 166, QString()},
        {"tax without the income", 1, {{881, "100"}}, 871,
         Hint(QStringLiteral("W poz.171a nie wpisano kwoty dochodu uzyskanego za granicą."))},
        {"the spouse's tax in a return taxed alone", 1, {{882, "100"}}, 872, QString()},
        {"the tax also among the advances", 1, {{871, "1000"}, {543, "1000"}, {47, "100"}, {881, "100"}}, 881,
         Hint(QStringLiteral("Podatku zapłaconego za granicą od dochodu wykazanego w części D.1. i w poz.171a nie "
                             "należy wpisywać w części D.1.. Należy usunąć tę kwotę z części D.1. z kolumny \"f\" a "
                             "wpisać tylko w poz.171b."))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Pit36Set set;
        set.ReportChecks = true;
        set.Tick(6, {c.Box});
        PutAll(set, c.Typed);
        set.Recalc();
        // Read after Recalc. A case without an expected text requires the list to be empty, the
        // others require exactly one message.
        const QStringList messages = set.Messages(c.On);
        if (c.Expected.isEmpty())
            EXPECT_TRUE(messages.isEmpty()) << Joined(messages).toStdString();
        else
            EXPECT_EQ(messages, QStringList{c.Expected});
    }
}

// Each case ticks boxes, types a few amounts and looks for one hint on one position, for the
// taxpayer or for the spouse.
TEST(Pit36Income, HintsOnTheRows)
{
    struct Case {
        const char* Name;
        int Box;                     // position 6
        // Further boxes to tick besides position 6, as pairs of position and box.
        std::vector<std::pair<int, int>> Ticks;
        TTyped Typed;
        bool PitB;                   // an empty PIT/B attached
        int On;
        QString Expected;
        // False means that this one hint must be missing; other messages on the position do not
        // matter.
        bool Present;
    };
    // Cases with Present false are the counterparts that show what switches a hint off. Costs in
    // 58 are flagged beside 357 alone, but not once 358 has an amount. Costs in 578 are flagged
    // when the pension in 378 is the sole revenue, but not when 377 holds 500 too. The box in 37
    // is flagged until a pension is entered in 379.
    const std::vector<Case> cases = {
        {"business with a PESEL", 1, {}, {{1, "44051401359"}, {451, "1000"}}, false, 1,
         Hint(QStringLiteral("Ponieważ podatnik prowadzi działalność gospodarczą to w poz.1 należy wpisać identyfikator "
                             "podatkowy NIP.")), true},
        {"an empty PIT/B with a PESEL", 1, {}, {{1, "44051401359"}}, true, 1,
         Hint(QStringLiteral("Ponieważ podatnik prowadzi działalność gospodarczą (jest załączony formularz PIT/B) to w "
                             "poz.1 należy wpisać identyfikator podatkowy NIP.")), true},
        {"the spouse's business with a PESEL", 2, {}, {{2, "44051401359"}, {394, "1000"}}, false, 2,
         Hint(QStringLiteral("Ponieważ małżonek prowadzi działalność gospodarczą to w poz.2 należy wpisać identyfikator "
                             "podatkowy NIP.")), true},
        {"special farming with a PESEL", 1, {}, {{1, "44051401359"}, {358, "1000"}}, false, 1,
         Hint(QStringLiteral("Ponieważ podatnik uzyskuje przychody z działów specjalnych produkcji rolnej to w poz.1 "
                             "należy wpisać identyfikator podatkowy NIP.")), true},
        {"costs without books", 1, {}, {{357, "1000"}, {58, "100"}}, false, 58,
         Hint(QStringLiteral("Podatnicy nieprowadzący ksiąg nie wypełniają poz.58!")), true},
        {"costs with books", 1, {}, {{357, "1000"}, {358, "10"}, {58, "100"}}, false, 58,
         Hint(QStringLiteral("Podatnicy nieprowadzący ksiąg nie wypełniają poz.58!")), false},
        {"the spouse's costs without books", 2, {}, {{500, "1000"}, {101, "100"}}, false, 101,
         Hint(QStringLiteral("Podatnicy nieprowadzący ksiąg nie wypełniają poz.101!")), true},
        {"advances of business and rental apart", 1, {}, {{355, "100"}, {71, "50"}}, false, 71,
         Hint(QStringLiteral("Kwotę zaliczek z dział. gosp. podatnika oraz najmu i dzierżawy należy wpisać w jednej z "
                             "poz.55a lub poz.71!")), true},
        {"the spouse's advances apart", 2, {}, {{398, "100"}, {114, "50"}}, false, 114,
         Hint(QStringLiteral("Kwotę zaliczek z dział. gosp. małżonka oraz najmu i dzierżawy należy wpisać w jednej z "
                             "poz.98a lub poz.114!")), true},
        {"advances by both methods", 1, {}, {{355, "10"}, {356, "20"}}, false, 356,
         Hint(QStringLiteral("W poz.55a i 55b wpisano kwoty zaliczek obliczonych metodą \"zwykłą\" i metodą uproszczoną. "
                             "Należy usunąć jedną z kwot!")), true},
        {"the spouse's advances by both methods", 2, {}, {{398, "10"}, {399, "20"}}, false, 399,
         Hint(QStringLiteral("W poz.98a i 98b wpisano kwoty zaliczek obliczonych metodą \"zwykłą\" i metodą uproszczoną. "
                             "Należy usunąć jedną z kwot!")), true},
        {"costs of a foreign pension", 1, {}, {{378, "1000"}, {578, "100"}}, false, 578,
         Hint(QStringLiteral("Koszty uzyskania przychodu nie przysługują od emerytury - renty podatnika z zagranicy.")), true},
        {"costs of a pension and other sources", 1, {}, {{378, "1000"}, {377, "500"}, {578, "100"}}, false, 578,
         Hint(QStringLiteral("Koszty uzyskania przychodu nie przysługują od emerytury - renty podatnika z zagranicy.")), false},
        {"costs of the spouse's foreign pension", 2, {}, {{422, "1000"}, {621, "100"}}, false, 621,
         Hint(QStringLiteral("Koszty uzyskania przychodu nie przysługują od emerytury - renty małżonka z zagranicy.")), true},
        {"the pension box without a pension", 1, {{37, 1}}, {}, false, 379,
         Hint(QStringLiteral("W poz.77a lub 77b nie wpisano kwoty emerytury - renty zagranicznej lub niepotrzebnie "
                             "zaznaczono kwadrat w poz.37.")), true},
        {"the pension box with a pension", 1, {{37, 1}}, {{379, "100"}}, false, 379,
         Hint(QStringLiteral("W poz.77a lub 77b nie wpisano kwoty emerytury - renty zagranicznej lub niepotrzebnie "
                             "zaznaczono kwadrat w poz.37.")), false},
        {"the spouse's pension box without a pension", 3, {{37, 2}}, {}, false, 421,
         Hint(QStringLiteral("W poz.120a lub 120b nie wpisano kwoty emerytury - renty zagranicznej lub niepotrzebnie "
                             "zaznaczono kwadrat w poz.37a.")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Pit36Set set;
        set.ReportChecks = true;
        set.Tick(6, {c.Box});
        // Ticked before Recalc together with the amounts, since a hint may depend on both, as with
        // the pension box and 379.
        for (const auto& [n, box] : c.Ticks)
            set.Tick(n, {box});
        PutAll(set, c.Typed);
        // the attachment shares the identification of the return
        if (c.PitB)
            set.Put(set.Attach(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z1")), {{1, "44051401359"}});
        // Runs after the PIT/B is attached, because its mere presence, with no amounts in it, has
        // to bring up the hint about the identifier.
        set.Recalc();
        // Looks for the hint among the messages instead of comparing the whole list, as one entry
        // can raise other messages on the same position.
        EXPECT_EQ(set.Messages(c.On).contains(c.Expected), c.Present) << Joined(set.Messages(c.On)).toStdString();
    }
}

} // namespace
