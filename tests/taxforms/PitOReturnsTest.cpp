// Whole returns with a PIT/O (and a PIT/D), computed by hand from the 2012 law. The limits
// of 2012:
//  - donations to public-benefit purposes (art. 26 ust. 1 pkt 9): at most 6 % of the income;
//  - the internet (art. 26 ust. 1 pkt 6a): at most 760 zł a year;
//  - payments to an IKZE (art. 26 ust. 1 pkt 2b): at most 4 030,80 zł (1,2 x the average
//    monthly wage forecast for 2012, 3 359 zł);
//  - the child relief (art. 27f): 92,67 zł a month, 1 112,04 zł a year for each child;
//  - every deduction from income at most the income left after the rows above it, every
//    deduction from tax at most the tax less the health contributions;
//  - the scale: 18 % less 556,02 zł up to 85 528 zł; the base and the tax due in whole złoty.

#include "Pit36TestSupport.h"
#include "Pit37TestSupport.h"

#include "taxforms/main/PIT37_18.h"

#include <gtest/gtest.h>

namespace {

// A donee in Poland in block D.1 with Amount in D.1.10a.
void Donee(Pit37Set& Set, TFormulData* PitO, const char* Amount)
{
    Set.Put(PitO, {{51, "FUNDACJA POMOCY"}, {52, "POLSKA"}, {54, "KRAKÓW"}, {56, "5"}, {58, "30-001"},
                   {59, "KRAKÓW"}, {260, Amount}});
}

TEST(PitOReturns, Pit37TaxedAloneWithDonationInternetIkzeAndAChild)
{
    Pit37Set set;
    Identification(set, {1});
    TFormulData* pito = set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"), set.Return());
    Donee(set, pito, "5000");
    set.Put(pito, {{219, "1000"}, {223, "5000"},
                   // a child born in 2005, the whole year, the relief computed from part E
                   {91, "05231512348"}, {335, "2"}});
    set.Tick(pito, 95, {1});
    set.Put({{37, "60000"}, {438, "1335"}, {41, "6000"},
             // 13,71 % of 60 000; health 7,75 % of 51 774 = 4 012,485
             {291, "8226"}, {308, "4012,49"}});
    set.Recalc();

    ExpectShown(set, {
        {62, "58 665,00"},               // 60 000 - 1 335
        {95, "50 439,00"},               // 58 665 - 8 226
        {97, "8 310,70"},                // PIT/O 28
        {103, "42 128,30"},              // 50 439 - 8 310,70
        {104, "42 128"},
        {105, "7 027,02"},               // 18 % x 42 128 = 7 583,04 - 556,02
        {107, "7 027,02"},
        {108, "4 012,49"},
        {112, "1 112,04"},               // PIT/O 42, within 7 027,02 - 4 012,49 = 3 014,53
        {114, "1 902,49"},               // 7 027,02 - 4 012,49 - 1 112,04
        {118, "1 902"},
        {119, "6 000,00"},
        {120, "0"},
        {121, "4 098"},                  // 6 000 - 1 902
        {128, "1"},
    });
    ExpectOnlyMessages(set, {});

    const auto pitO = [&](int N) { return set.Text(pito, N); };
    EXPECT_EQ(pitO(4), QStringLiteral("1"));
    EXPECT_EQ(pitO(60), QStringLiteral("5 000,00"));
    EXPECT_EQ(pitO(211), QStringLiteral("5 000,00"));
    EXPECT_EQ(pitO(11), QStringLiteral("3 519,90"));   // 6 % of 58 665
    EXPECT_EQ(pitO(19), QStringLiteral("760,00"));
    EXPECT_EQ(pitO(23), QStringLiteral("4 030,80"));
    EXPECT_EQ(pitO(28), QStringLiteral("8 310,70"));   // 3 519,90 + 760 + 4 030,80
    EXPECT_EQ(pitO(29), QString());
    EXPECT_EQ(pitO(34), QStringLiteral("1"));
    EXPECT_EQ(pitO(235), QStringLiteral("1 112,04"));  // 12 x 92,67
    EXPECT_EQ(pitO(35), QStringLiteral("1 112,04"));
    EXPECT_EQ(pitO(42), QStringLiteral("1 112,04"));
    EXPECT_EQ(pitO(43), QString());
    EXPECT_EQ(set.Messages(pito, 11),
              QStringList{Notice(QStringLiteral("Skorygowano kwotę darowizny podatnika z poz.11 do wysokości 6% dochodu "
                                                "podatnika wykazanego w poz.62 zeznania PIT-37."))});
    EXPECT_EQ(set.Messages(pito, 19),
              QStringList{Notice(QStringLiteral("Skorygowano kwotę wydatków poniesionych z tytułu użytkowania sieci Internet "
                                                "podatnika do 760 zł."))});
    EXPECT_EQ(set.Messages(pito, 23),
              QStringList{Notice(QStringLiteral("W poz.23 kwotę wpłat podatnika na indywidualne konto zabezpieczenia "
                                                "emerytalnego (IKZE) skorygowano do górnego limitu 4 030,80 zł."))});
}

// Spouses jointly with a child of each and the interest of a housing loan on PIT/D:
//  taxpayer: 60 000 - 1 335 = 58 665 (62), less 8 226 social = 50 439 (95); health 4 012,49
//  spouse:   30 000 - 1 335 = 28 665 (89), less 4 113 social = 24 552 (96); health 7,75 % x
//            25 887 = 2 006,24
//  PIT/D 30: loan 400 000 above the limit of 325 990 for an investment completed in 2012:
//            10 000 x 325 990 / 400 000 = 8 149,75; nothing deducted yet (31), so 32 = 8 149,75
//            goes to the joint return (99)
//  103 = 50 439 + 24 552 - 8 149,75 = 66 841,25; 104 = half 33 420,63, rounded 33 421
//  105 = 2 x (18 % x 33 421 - 556,02) = 2 x (6 015,78 - 556,02) = 10 919,52
//  tax less health 10 919,52 - 4 012,49 - 2 006,24 = 4 900,79
//  children: the first (the taxpayer's, the whole year) 12 x 92,67 = 1 112,04; the second,
//            born in May 2012, marked by the spouse for the whole year, counts May to December:
//            8 x 92,67 = 741,36 (January to April are dropped with a hint)
//  the relief 1 853,40 is split by the months each parent marked: the spouse's share
//            741,36 / 1 853,40 = 0,4, 0,4 x 1 853,40 = 741,36 (36); the taxpayer's 1 112,04 (35)
//  114 = 10 919,52 - 4 012,49 - 2 006,24 - 1 112,04 - 741,36 = 3 047,39; 118 = 3 047
//  advances 6 000 + 2 300 = 8 300: 8 300 - 3 047 = 5 253 overpaid
TEST(PitOReturns, Pit37JointlyWithChildrenOfBothSpousesAndPitDInterest)
{
    Pit37Set set;
    Identification(set, {2});
    set.Put({{2, "92071300002"}, {24, "KOWALSKA"}, {25, "ANNA"}, {27, "POLSKA"}, {28, "MAZOWIECKIE"},
             {29, "WARSZAWA"}, {30, "WARSZAWA"}, {32, "10"}, {34, "WARSZAWA"}, {35, "02-500"}, {36, "WARSZAWA"}});
    set.Put({{37, "60000"}, {438, "1335"}, {41, "6000"}, {291, "8226"}, {308, "4012,49"},
             {64, "30000"}, {465, "1335"}, {68, "2300"}, {392, "4113"}, {309, "2006,24"}});
    TFormulData* pito = set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"), set.Return());
    set.Put(pito, {{91, "05231512348"}, {101, "12250712343"}, {335, "2"}});
    set.Tick(pito, 95, {1});
    set.Tick(pito, 106, {1});
    TFormulData* pitd = set.Add(QStringLiteral("PITD_22A"), QStringLiteral("PITD"), set.Return());
    set.Put(pitd, {{230, "400000"}, {330, "10000"}, {730, "2012"}});
    set.Recalc();

    ExpectShown(set, {
        {95, "50 439,00"}, {96, "24 552,00"},
        {97, ""}, {98, ""},
        {99, "8 149,75"},
        {103, "66 841,25"},
        {104, "33 421"},
        {105, "10 919,52"},
        {107, "10 919,52"},
        {108, "4 012,49"}, {109, "2 006,24"},
        {112, "1 112,04"}, {113, "741,36"},
        {114, "3 047,39"},
        {118, "3 047"},
        {119, "8 300,00"},
        {120, "0"},
        {121, "5 253"},
    });
    EXPECT_EQ(set.Text(pitd, 30), QStringLiteral("8 149,75"));
    EXPECT_EQ(set.Text(pitd, 32), QStringLiteral("8 149,75"));
    EXPECT_EQ(set.Text(pito, 34), QStringLiteral("2"));
    EXPECT_EQ(set.Text(pito, 235), QStringLiteral("1 112,04"));
    EXPECT_EQ(set.Text(pito, 236), QStringLiteral("741,36"));
    EXPECT_EQ(set.Text(pito, 42), QStringLiteral("1 112,04"));
    EXPECT_EQ(set.Text(pito, 43), QStringLiteral("741,36"));
    set.Verify();
    EXPECT_EQ(set.Messages(pito, 106),
              QStringList{Hint(QStringLiteral("W poz.106 zaznaczono miesiące wcześniejsze od dnia urodzenia dziecka."))});
}

// A PIT-36 from a business whose child relief is cut by the tax:
//  revenue 118 400 less costs 61 230,40 = 57 169,60; social 8 472,16: 141 = 48 697,44
//  168 = 48 697; 169 = 18 % x 48 697 - 556,02 = 8 765,46 - 556,02 = 8 209,44; health 2 744,64
//  tax less health 8 209,44 - 2 744,64 = 5 464,80
//  five children the whole year: 5 x 1 112,04 = 5 560,20, cut to 5 464,80 (35 = 42 = 178)
//  183 = 0; advances 5 465 are all overpaid
TEST(PitOReturns, Pit36WhosePitOIsCutByItsTax)
{
    Pit36Set set;
    set.Put({{1, "5260250995"}, {9, "Urząd Skarbowy Warszawa-Mokotów"}, {11, "KOWALSKI"}, {12, "JAN"},
             {13, "15-03-1975"}, {14, "POLSKA"}, {15, "MAZOWIECKIE"}, {16, "WARSZAWA"}, {17, "WARSZAWA"},
             {18, "PUŁAWSKA"}, {19, "10"}, {21, "WARSZAWA"}, {22, "02-500"}, {23, "WARSZAWA"}});
    set.Tick(6, {1});
    set.Tick(10, {1});
    TFormulData* pitB = set.Attach(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z1"));
    set.Put(pitB, {{7, "USŁUGI INFORMATYCZNE"}, {8, "123456785"}, {9, "WARSZAWA"}, {10, "118400"}, {11, "61230,40"}});
    TFormulData* pitO = set.Attach(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"));
    const char* const children[] = {"05210111119", "06220222224", "07230333339", "08240444444", "09250555559"};
    for (int k = 0; k < 5; ++k) {
        set.Field(pitO, 91 + 10 * k)->SetValue(QLatin1String(children[k]));
        set.Tick(pitO, 95 + 10 * k, {1});
    }
    set.Put(pitO, {{335, "2"}});
    set.Put({{355, "5465"}, {337, "8472,16"}, {374, "2744,64"}, {188, "5465"}});
    set.Recalc();

    ExpectShown(set, {
        {141, "48 697,44"},
        {143, ""},
        {165, "48 697,44"},
        {168, "48 697"},
        {169, "8 209,44"},
        {173, "8 209,44"},
        {174, "2 744,64"},
        {178, "5 464,80"},
        {183, "0,00"},
        {184, "0"},
    });
    EXPECT_EQ(set.Text(pitO, 34), QStringLiteral("5"));
    EXPECT_EQ(set.Text(pitO, 235), QStringLiteral("5 560,20"));
    EXPECT_EQ(set.Text(pitO, 35), QStringLiteral("5 464,80"));
    EXPECT_EQ(set.Text(pitO, 42), QStringLiteral("5 464,80"));
    set.Verify();
    EXPECT_EQ(set.Messages(pitO, 35),
              QStringList{Notice(QStringLiteral("Skorygowano kwotę odliczenia podatnika z poz.35 do wysokości podatku po "
                                                "odjęciu składek zdrowotnych wykazanego w zeznaniu PIT-36."))});
}

} // namespace
