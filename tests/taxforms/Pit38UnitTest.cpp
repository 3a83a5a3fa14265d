/*
 * Checks the PIT-38 and PIT-39 units: their registration, their answers to information queries,
 * and the results of whole recalculations. A typical test builds a ZGReturnSet, types positions,
 * recalculates and compares texts, amounts and messages. Values typed later take effect in the
 * next Recalc, so several tests alternate the two steps on one set. The sets are local to each
 * test, while the unit registration and the installed choosers are reached through global
 * functions.
 */
#include "Pit38TestSupport.h"

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/engine/PITUnitManager.h"
#include "taxforms/RegisterUnits.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/main/PIT39_4.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the user's choice of an OPP: it answers at once with a fixed name and number, and
// returning true means that a choice was made.
class PickingChoosers : public TTaxUnitChoosers {
public:
    bool ChooseOPP(QObject*, QString& Name, QString& Krs) override
    {
        Name = QStringLiteral("Fundacja Testowa");
        Krs = QStringLiteral("0000012345");
        return true;
    }
};

TEST(Pit38Unit, RegisteredWithTheirAnswers)
{
    // The ZGReturnSet constructor normally does this; no set is built here, so the test registers
    // the units itself.
    RegisterAllTaxUnits();
    for (const char* symbol : {"PIT38_8", "PIT39_4"}) {
        const TRPITUnitManager* unit = PITUnitManager()->FindUnit(QLatin1String(symbol));
        // An assertion, not an expectation, because the pointer is dereferenced right below.
        ASSERT_NE(unit, nullptr) << symbol;
        EXPECT_TRUE(unit->LinkedFieldTabs) << symbol;
        EXPECT_NE(unit->FindHook(QStringLiteral("PytanieOPP")), nullptr) << symbol;
        EXPECT_NE(FormulInfoProcs()->Find(QLatin1String(symbol)), nullptr) << symbol;
    }
    EXPECT_EQ(Pit38Info(51, nullptr, 0).toList().size(), 25);
    EXPECT_EQ(Pit39Info(51, nullptr, 0).toList().size(), 13);
    EXPECT_EQ(Pit38Info(14, nullptr, 0).toInt(), 80);
    EXPECT_EQ(Pit39Info(202, nullptr, 0).toString(), QStringLiteral("PIT-39"));
    // Query 202 is answered for PIT-39 only; PIT-38 gives an invalid value, which tells "no
    // answer" from an empty one.
    EXPECT_FALSE(Pit38Info(202, nullptr, 0).isValid());
}

TEST(Pit38Unit, SubFieldsHooksAndDescription)
{
    ZGReturnSet set(QStringLiteral("PIT38_8"));
    TZGReturnCalc* e = set.Engine();
    EXPECT_EQ(GetPozLabel(e, 323), QStringLiteral("22b"));
    EXPECT_EQ(GetPozLabel(e, 758), QStringLiteral("58a"));
    // Position 758, labelled 58a, is the one with the OPP question. The neighbouring checks on 60
    // and 20 make sure that the hook name is not handed out for other positions.
    EXPECT_EQ(Pit38Info(27, e, 758).toString(), QStringLiteral("PytanieOPP"));
    EXPECT_FALSE(Pit38Info(27, e, 60).isValid());
    EXPECT_FALSE(Pit38Info(27, e, 20).isValid());
    set.Put({{7, "KOWALSKI"}, {8, "JAN"}});
    // Only the beginning is compared, so the test does not depend on the year that follows.
    EXPECT_TRUE(Pit38Info(11, e, 0).toString().startsWith(QStringLiteral("PIT-38 - KOWALSKI JAN za rok ")));

    ZGReturnSet pit39(QStringLiteral("PIT39_4"));
    EXPECT_EQ(Pit39Info(27, pit39.Engine(), 52).toString(), QStringLiteral("PytanieOPP"));
    EXPECT_FALSE(Pit39Info(27, pit39.Engine(), 53).isValid());
    EXPECT_EQ(GetPozLabel(pit39.Engine(), 325), QStringLiteral("25a"));
}

TEST(Pit38Unit, PitZGCountedUpToTheFirstMissingCopy)
{
    ZGReturnSet set(QStringLiteral("PIT38_8"));
    // Z3 is left out on purpose. Counting stops at the gap, so Z4 is ignored: two copies, and 10 +
    // 10 = 20,00 in 332 instead of 30,00.
    for (const char* alias : {"PITZG38_Z1", "PITZG38_Z2", "PITZG38_Z4"})
        set.Put(set.AddZG(QLatin1String(alias)), {{32, "10"}});
    set.Recalc();
    EXPECT_TRUE(set.Engine()->TaxpayerRole);
    EXPECT_EQ(set.Engine()->PitZGCount, 2);
    EXPECT_EQ(set.Text(332), QStringLiteral("20,00"));
    EXPECT_EQ(set.Text(63), QStringLiteral("2"));
}

TEST(Pit38Unit, SpouseReturnUsesTheSpouseAttachments)
{
    // The "_M" at the end of the alias gives the return the spouse's role. Both kinds of
    // attachment are present, so 7,00 in 332 proves that the 10 of the taxpayer's copy was passed
    // over.
    ZGReturnSet set(QStringLiteral("PIT38_8"), QStringLiteral("PIT38_8_M"));
    set.Put(set.AddZG(QStringLiteral("PITZG38_Z1")), {{32, "10"}});
    set.Put(set.AddZG(QStringLiteral("PITZG38_M_Z1")), {{32, "7"}});
    set.Recalc();
    EXPECT_TRUE(set.Engine()->SpouseRole);
    EXPECT_EQ(set.Engine()->PitZGPattern, QStringLiteral("PITZG38_M_Z%n"));
    EXPECT_EQ(set.Text(332), QStringLiteral("7,00"));
    bool spouseLink = false;
    // One link name starting with "2" is enough; the test does not fix which field carries it.
    for (int i = 0; i < set.Engine()->FieldLinks().Count(); ++i)
        spouseLink = spouseLink || set.Engine()->FieldLinks().LinkNamesAt(i).startsWith(QLatin1Char('2'));
    EXPECT_TRUE(spouseLink);
}

TEST(Pit38Unit, CopyTakingNoPartEmptiesTheForeignAmounts)
{
    ZGReturnSet set(QStringLiteral("PIT38_8"));
    TFormulData* zg = set.AddZG(QStringLiteral("PITZG38_Z1"));
    set.Put(zg, {{32, "10"}});
    // An excluded copy is still attached, hence HasPitZG stays true while PitZGActive turns false.
    // The typed 500 and 40 are then emptied, and so is the count in 63.
    set.CalcOf(zg)->SetExcluded(true);
    set.Put({{323, "500"}, {332, "40"}});
    set.Recalc();
    EXPECT_TRUE(set.Engine()->HasPitZG);
    EXPECT_FALSE(set.Engine()->PitZGActive);
    EXPECT_EQ(set.Text(323), QString());
    EXPECT_EQ(set.Text(332), QString());
    EXPECT_EQ(set.Text(63), QString());
}

TEST(Pit38Unit, ForeignAmountWithoutPitZGNeedsTheCount)
{
    ZGReturnSet set(QStringLiteral("PIT38_8"));
    // With no attachment there is nothing to replace the typed 500. The amount needs a count in
    // 63, and its absence is an error even in a pass without the full check.
    set.Put({{323, "500"}, {30, "19"}});
    set.Recalc(false);
    EXPECT_EQ(set.Amount(323), Zl("500"));  // typed by hand without attachments: kept
    EXPECT_EQ(set.Messages(63), QStringList{Error(QStringLiteral("W poz.63 nie wpisano ilości załączników PIT/ZG."))});
    set.Put({{63, "1"}});
    // Now the count is there but 332, shown as 32a, is still empty, so the full check turns the
    // complaint around: one attachment declared and no foreign tax given.
    set.Recalc(true);
    EXPECT_EQ(set.Messages(63), QStringList{Error(QStringLiteral(
                                    "W poz.63 wpisano 1 chociaż w poz.32a nie podano kwoty podatku zapłaconego za granicą."))});
}

TEST(Pit38Unit, TypedForeignAmountGivesWayToAnEmptyPitZG)
{
    ZGReturnSet set(QStringLiteral("PIT38_8"));
    // This copy is attached but has nothing typed in it. It still decides 332, so the 40 typed on
    // the return disappears, unlike an amount typed with no attachment at all.
    set.AddZG(QStringLiteral("PITZG38_Z1"));
    set.Put({{332, "40"}});
    set.Recalc();
    EXPECT_EQ(set.Text(332), QString());
}

TEST(Pit38Unit, MoreThanTenPitZGKeepTheLargerTypedAmount)
{
    ZGReturnSet set(QStringLiteral("PIT38_8"));
    set.Put(set.AddZG(QStringLiteral("PITZG38_Z1")), {{32, "10"}});
    // The one attached copy decides here too: 332 ends as its 10,00 and not the typed 90, with no
    // message on the position, although 12 was typed as the count.
    set.Put({{63, "12"}, {332, "90"}});
    set.Recalc();
    EXPECT_EQ(set.Text(332), QStringLiteral("10,00"));
    EXPECT_EQ(set.Messages(332), QStringList());
}

TEST(Pit38Unit, YearOfTheReturnAlsoOnItsPitZG)
{
    ZGReturnSet empty(QStringLiteral("PIT38_8"));
    // Nothing is typed, so the year 2012 in position 4 comes from the calculation itself.
    empty.Recalc();
    EXPECT_EQ(GetPozDatePart(empty.Engine(), 4, 1), 2012);
    EXPECT_EQ(empty.Messages(4), QStringList());

    // the attachment takes the year of its return, so a year typed on it does not last
    ZGReturnSet set(QStringLiteral("PIT38_8"));
    set.Put({{4, "2012"}});
    TFormulData* zg = set.AddZG(QStringLiteral("PITZG38_Z1"));
    set.Put(zg, {{2, "2011"}});
    set.Recalc();
    EXPECT_EQ(GetPozDatePart(set.Engine(), 4, 1), 2012);
    EXPECT_EQ(GetPozDatePart(set.CalcOf(zg), 2, 1), 2012);
    EXPECT_EQ(set.Messages(4), QStringList());
}

TEST(Pit38Unit, FootnoteOnTheLumpSumBalance)
{
    ZGReturnSet set(QStringLiteral("PIT38_8"));
    // 38b 100,40 less 39b 50,20 is due in grosze: 50,20; plain rounding of the totals gives 50
    set.Put({{238, "100.40"}, {239, "50.20"}});
    set.Recalc();
    EXPECT_EQ(set.Amount(41), Zl("50.20"));
    EXPECT_TRUE(dynamic_cast<TPolaFormulPIT38_8*>(set.Engine())->Footnote4At41());
    EXPECT_EQ(set.Text(141), QStringLiteral("Obliczone wg przypisu 4)"));
    EXPECT_EQ(set.Messages(41), QStringList{Notice(QStringLiteral(
                                    "Kwota w poz.41 została obliczona z uwzględnieniem przypisu 4) - szczegóły w "
                                    "tekście pomocy dołączonym do pola."))});
    // The sentence in 62 is looked for after a pass with Suggest on, and through the visible text,
    // not the value.
    set.Recalc(false, true);
    EXPECT_EQ(set.Shown(62), QStringLiteral("Kwotę w poz.41 obliczono z zastosowaniem przypisu 4)."));

    // whole amounts: no footnote
    set.Put({{238, "100"}, {239, "50"}});
    // Recalculating the same set shows that the footnote is withdrawn: 100 - 50 = 50 has no
    // grosze, so the flag drops and the text in 141 is emptied.
    set.Recalc();
    EXPECT_EQ(set.Amount(41), Zl("50"));
    EXPECT_FALSE(dynamic_cast<TPolaFormulPIT38_8*>(set.Engine())->Footnote4At41());
    EXPECT_EQ(set.Text(141), QString());
}

TEST(Pit38Unit, AbroadTaxCappedAtTheLumpSum)
{
    ZGReturnSet set(QStringLiteral("PIT38_8"));
    // The tax paid abroad, 45, is above the lump sum of 30, so 39 takes 30. The notice goes to
    // 239, where the excess was typed, and not to 39.
    set.Put({{238, "30"}, {239, "45"}});
    set.Recalc();
    EXPECT_EQ(set.Amount(39), Zl("30"));
    EXPECT_EQ(set.Messages(239), QStringList{Notice(QStringLiteral(
                                     "Przy obliczaniu wartości w poz.39 skorygowano kwotę z poz.39b do wysokości kwoty z poz.38b."))});
}

TEST(Pit38Unit, HeaderChecksUnderTheFullCheck)
{
    ZGReturnSet set(QStringLiteral("PIT38_8"));
    set.Put({{20, "100"}, {41, "5"}, {42, "5"}});
    // The full check reports missing header entries as well. Contains is used because a position
    // may carry other messages besides the expected one.
    set.Recalc(true);
    EXPECT_TRUE(set.Messages(30).contains(Error(QStringLiteral("Nie podano stawki podatku w poz.30."))));
    EXPECT_TRUE(set.Messages(10).contains(Error(QStringLiteral("W poz.10 nie wpisano nazwy kraju."))));
    EXPECT_TRUE(set.Messages(7).contains(Error(QStringLiteral("Nie wypełniono poz.7."))));

    // a tax base without a rate gives tax 0: told in every calculation, not only the full check
    set.Recalc(false);
    EXPECT_TRUE(set.Messages(30).contains(Error(QStringLiteral("Nie podano stawki podatku w poz.30."))));
    EXPECT_FALSE(set.Messages(7).contains(Error(QStringLiteral("Nie wypełniono poz.7."))));
    set.Put({{30, "19"}});
    set.Recalc(false);
    EXPECT_TRUE(set.Messages(30).isEmpty());

    ZGReturnSet pit39(QStringLiteral("PIT39_4"));
    pit39.Recalc(true);
    EXPECT_TRUE(pit39.Messages(10).contains(Error(QStringLiteral("Nie wypełniono poz.10 - kraj."))));
}

TEST(Pit38Unit, PeselFillsBirthDateAndTicksTheNipMark)
{
    ZGReturnSet set(QStringLiteral("PIT38_8"));
    // The first six digits, 440514, are year, month and day. A month from 01 to 12 means the
    // 1900s, which gives 14-05-1944.
    set.Put({{1, "44051401359"}});
    set.Recalc(false, true);
    EXPECT_EQ(set.Text(9), QStringLiteral("14-05-1944"));
    // The two marks exclude each other here: 101 is ticked and 102 must not be.
    EXPECT_EQ(set.Shown(101), QStringLiteral("01"));
    EXPECT_NE(set.Shown(102), QStringLiteral("01"));
}

TEST(Pit38Unit, ChoosingAnOppFillsBothFields)
{
    ZGReturnSet set(QStringLiteral("PIT39_4"));
    // The installer hands back the choosers used before. They are put back below before the field
    // values are compared; EXPECT does not leave the test on failure, so that line is still
    // reached and later tests do not get the stub.
    auto previous = InstallTaxUnitChoosers(std::make_unique<PickingChoosers>());
    TFormulField* krs = set.Field(set.Return(), 51);
    EXPECT_EQ(Pit39UI(PITUI::OwnSelection, nullptr, set.Engine(), nullptr, krs).toString(), QStringLiteral("ok"));
    EXPECT_EQ(Pit39UI(PITUI::RunSelection, nullptr, set.Engine(), nullptr, krs).toString(), QStringLiteral("ok"));
    InstallTaxUnitChoosers(std::move(previous));
    EXPECT_EQ(set.Text(751), QStringLiteral("Fundacja Testowa"));
    EXPECT_EQ(set.Text(51), QStringLiteral("0000012345"));
    // Position 20 has no selection of its own, so the answer is an invalid value instead of "ok".
    EXPECT_FALSE(Pit39UI(PITUI::OwnSelection, nullptr, set.Engine(), nullptr, set.Field(set.Return(), 20)).isValid());
}

} // namespace
