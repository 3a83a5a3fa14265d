/*
 * Follows PIT-36L from income to the tax due: a 19 % tax, the credits, contributions and reliefs
 * cut to what that tax allows, and the lump-sum taxes settled beside it. The tests build a
 * Pit36LSet, fill positions by number, recalculate, and read back texts and messages; the last one
 * types through Edit after the recalculation instead. A test with several stages goes on with the
 * same set, so amounts typed in an earlier stage still count in the next one until they are
 * overwritten.
 */
#include "Pit36LTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Contributions of 2 744,64 can take off no more than the 1 900,00 of tax, so 53 ends at zero and
// not at -844,64. A figure the program cuts itself gets a notice, while foreign contributions
// above 50 get a hint asking the user to correct them.
TEST(Pit36LTax, HealthContributionsAboveTheTaxAreCutToIt)
{
    Pit36LSet set;
    set.AddPitB(1, "10000", "", "1");  // tax 1 900,00
    set.Put({{350, "2744,64"}});
    set.Recalc();
    EXPECT_EQ(set.Text(49), QStringLiteral("1 900,00"));
    EXPECT_EQ(set.Text(50), QStringLiteral("1 900,00"));
    EXPECT_EQ(set.Messages(50), QStringList{Notice(QStringLiteral("W poz.50 skorygowano kwotę składek na ubezpieczenie "
                                                                  "zdrowotne do wysokości podatku z poz.49."))});
    EXPECT_EQ(set.Text(53), QStringLiteral("0,00"));
    EXPECT_EQ(set.Text(54), QStringLiteral("0"));

    // foreign health contributions above the deducted ones
    set.Put({{51, "2000"}});
    // The excess is measured against the cut amount in 50: 2 000 - 1 900 = 100,00. Against the 2
    // 744,64 still typed in 350 there would be none.
    set.Recalc();
    EXPECT_EQ(set.Messages(51), QStringList{Hint(QStringLiteral(
                                    "Zagraniczne składki na ubezpieczenie zdrowotne z poz.51 przekraczają składki z poz.50 o "
                                    "100,00 zł! Należy skorygować kwotę zagranicznych składek na ubezpieczenie zdrowotne."))});
}

TEST(Pit36LTax, ForeignTaxCreditIsLimitedToTheTaxOnTheForeignIncome)
{
    // Credit is the smaller of the tax paid and the limit of 2 850: of 5 000 paid 2 850 counts, of
    // 1 000 all of it. With nothing paid the position stays empty and does not show 0,00.
    struct Case {
        const char* Paid;
        const char* Credit;
    };
    // income 75 000 of which 15 000 foreign; tax 14 250; the limit 14 250 x 15 000 / 75 000
    for (const Case& c : {Case{"5000", "2 850,00"}, Case{"1000", "1 000,00"}, Case{"", ""}}) {
        Pit36LSet set;
        set.AddPitB(1, "100000", "40000", "1");
        // Income is 100 000 - 40 000 from the PIT/B plus 20 000 - 5 000 foreign. No PIT/ZG copy is
        // attached, so 112 is typed too.
        set.Put({{325, "20000"}, {524, "5000"}, {348, c.Paid}, {112, "1"}});
        set.Recalc();
        EXPECT_EQ(set.Text(25), QStringLiteral("75 000,00"));
        EXPECT_EQ(set.Text(46), QStringLiteral("14 250,00"));
        EXPECT_EQ(set.Text(48), QString::fromUtf8(c.Credit)) << c.Paid;
    }
}

TEST(Pit36LTax, Art27gReliefIsCutToTheTaxLeftAndTheAutomaticOneNeedsPitZG)
{
    Pit36LSet set;
    set.AddPitB(1, "10000", "", "1");  // tax 1 900,00
    // The 400 of health contributions leaves 1 500 of the tax, which is all the relief of 2 000
    // can use.
    set.Put({{350, "400"}, {252, "2000"}});
    set.Recalc();
    EXPECT_EQ(set.Text(52), QStringLiteral("1 500,00"));
    EXPECT_EQ(set.Messages(52),
              QStringList{Notice(QStringLiteral("W poz.52 skorygowano kwotę ulgi, o której mowa w art.27g ustawy do wysokości "
                                                "podatku z poz.49 pomniejszonego o kwotę składek na ubezpieczenie zdrowotne."))});
    EXPECT_EQ(set.Text(53), QStringLiteral("0,00"));

    // Choice 2 asks for the automatic calculation, which needs a PIT/ZG. Without one the typed
    // amount must survive beside the error.
    set.Put({{352, "2"}});
    set.Recalc();
    EXPECT_EQ(set.Text(252), QStringLiteral("2000"));  // left as it was
    EXPECT_EQ(set.Messages(252), QStringList{Error(QStringLiteral(
                                     "Wybrano automatyczne obliczanie ulgi, o której mowa w art.27g ustawy, podatnika lecz nie "
                                     "dołączono załącznika(-ów) PIT/ZG - program nie obliczy ulgi z automatu."))});
}

TEST(Pit36LTax, LumpSumTaxesUnderFootnote3)
{
    Pit36LSet set;
    set.Put({{261, "10,40"}, {361, "20,30"}, {109, "uwagi"}});
    set.Recalc();
    EXPECT_EQ(set.Text(61), QStringLiteral("30,70"));
    // 10,40 in zł and gr + 20,30 rounded to 20; the plain whole-zł result would be 31
    EXPECT_EQ(set.Text(64), QStringLiteral("30,40"));
    EXPECT_EQ(set.Text(164), QStringLiteral("Obliczone wg przypisu 3)"));
    EXPECT_EQ(set.Messages(64), QStringList{Notice(QStringLiteral("Kwota w poz.64 została obliczona z uwzględnieniem "
                                                                  "przypisu 3) - szczegóły w tekście pomocy dołączonym do pola."))});
    EXPECT_TRUE(set.Engine()->Footnote3At64);
    EXPECT_EQ(set.Shown(109), QStringLiteral("uwagi  ** Kwotę w poz.64 obliczono z zastosowaniem przypisu 3)."));
    // The 40 gr must reach 66 as well, without a second rounding to whole zł.
    EXPECT_EQ(set.Text(66), QStringLiteral("30,40"));
    EXPECT_EQ(set.Text(67), QStringLiteral("0,00"));

    // tax paid abroad under ust.9 above the lump-sum tax of its group
    set.Put({{261, "10,40"}, {361, ""}, {262, "15"}, {263, "3"}});
    set.Recalc();
    EXPECT_EQ(set.Text(62), QStringLiteral("10,40"));  // 15 cut to the tax of 61b
    EXPECT_EQ(set.Messages(262), QStringList{Notice(QStringLiteral("Przy obliczaniu wartości w poz.62 skorygowano kwotę z "
                                                                   "poz.62b do wysokości kwoty z poz.61b."))});
    EXPECT_EQ(set.Text(64), QStringLiteral("0,00"));
    EXPECT_EQ(set.Text(65), QStringLiteral("3,00"));  // the excess is the tax of ust.10
    // The text set by the first stage must go once the footnote no longer applies.
    EXPECT_EQ(set.Text(164), QString());
}

TEST(Pit36LTax, TaxPaidAbroadIsSummedOverThePitZGCopiesTakingPart)
{
    Pit36LSet set;
    for (int n = 1; n <= 3; ++n) {
        TFormulData* zg = set.Add(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG36L_Z") + QString::number(n), set.Return());
        set.Put(zg, {{30, "100,50"}});
    }
    // Three copies of 100,50 give 301,50. Tax without foreign revenue is still carried over, with
    // a hint.
    set.Recalc();
    EXPECT_EQ(set.Text(348), QStringLiteral("301,50"));
    EXPECT_EQ(set.Text(112), QStringLiteral("3"));
    EXPECT_EQ(set.Messages(348), QStringList{Hint(QStringLiteral("W poz.23c nie wpisano kwoty przychodu uzyskanego za "
                                                                 "granicą pomimo podania kwoty podatku."))});
}

TEST(Pit36LTax, OppContactTypedIntoItsHiddenFieldGoesToPosition109)
{
    Pit36LSet set;
    set.Recalc();
    // No Recalc follows, so the edit itself has to carry the text to 109 and put the prefix before
    // it.
    set.Edit(404, QStringLiteral("ul. Długa 1"));
    EXPECT_EQ(set.Text(109), QStringLiteral("adres: ul. Długa 1"));
}

} // namespace
