// Whole PIT-28 returns computed by hand from the 2012 law (ustawa o zryczałtowanym podatku
// dochodowym, art. 11-12, 17, 21; ordynacja podatkowa art. 63):
//  - the lump sum per rate is the rate times the revenue after deductions, in grosze;
//  - the deductions (social contributions, PIT/O, PIT/D) are spread over the rates in
//    proportion to the revenue of each rate (the shares stored with two decimals);
//  - revenue set by the tax office: five times the rate, at most 75 % of that revenue;
//  - the health contribution comes off the lump sum; the lump sum due, the amount to pay and
//    the overpayment are whole złoty (below 50 gr down, from 50 gr up).

#include "Pit28TestSupport.h"

#include "formmodel/engine/CalcHelpers.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Activity in the own name at 3 % and 8,5 % (PIT-28/A), renting at 8,5 % (the same copy),
// half of a partnership's revenue at 10 % (PIT-28/B), social contributions, health
// contribution and monthly lump sums.
//  revenue: 3 % 100 000; 8,5 % 41 000 + rent 20 000 = 61 000; 10 % half of 30 000 = 15 000
//  total 176 000; shares 100 000 / 176 000 = 56,818 % -> 56,82; 61 000 / 176 000 = 34,659 %
//    -> 34,66; 15 000 / 176 000 = 8,522 % -> 8,52 (together 100,00)
//  social contributions 10 000 spread: 5 682,00; 3 466,00; 852,00
//  after deductions: 94 318,00; 57 534,00; 14 148,00 (together 166 000,00 = 176 000 - 10 000)
//  lump sums: 3 % x 94 318 = 2 829,54; 8,5 % x 57 534 = 4 890,39; 10 % x 14 148 = 1 414,80
//    together 9 134,73; health 3 000 -> due 6 134,73, rounded 6 135
//  monthly lump sums January to November 11 x 500 = 5 500 paid: 6 135 - 5 500 = 635 to pay
TEST(Pit28Returns, OnePersonWithSeveralRatesAPartnershipContributionsAndMonthlyLumpSums)
{
    Pit28Set set;
    Pit28Identification(set, set.Return(), "1234563218", "KOWALSKI", "JAN");
    TFormulData* a = set.CopyA(QStringLiteral("PIT28A_Z1"));
    set.Put(a, {{3, "KOWALSKI"}, {4, "JAN"}, {5, "15-03-1975"}, {6, "HANDEL"}, {8, "WARSZAWA"},
                {209, "100000"}, {211, "41000"}, {15, "20000"}});
    TFormulData* b = set.CopyB(QStringLiteral("PIT28B_Z1"));
    set.Put(b, {{3, "KOWALSKI"}, {4, "JAN"}, {5, "15-03-1975"}, {7, "SPÓŁKA CYWILNA KOWALSKI I NOWAK"},
                {22, "50"}, {227, "30000"}});
    set.Put({{63, "10000"}, {199, "3000"}, {109, "5500"}});
    for (int n = 112; n <= 122; ++n)
        set.Put({{n, "500"}});
    set.Tick(108, {3});
    set.Recalc();

    ExpectShown(set, {
        {220, "100 000,00"}, {20, "100 000,00"},
        {222, "41 000,00"}, {22, "41 000,00"},
        {26, "141 000,00"},
        {230, "15 000,00"}, {30, "15 000,00"}, {33, "15 000,00"},
        {234, "20 000,00"}, {34, "20 000,00"}, {35, "20 000,00"},
        {236, "100 000,00"}, {36, "100 000,00"},
        {238, "61 000,00"}, {38, "61 000,00"},   // 41 000 + rent 20 000
        {239, "15 000,00"}, {39, "15 000,00"},
        {42, "176 000,00"},
        {50, "56,82"}, {52, "34,66"}, {53, "8,52"},
        {66, "166 000,00"},                      // 176 000 - 10 000
        {68, "166 000,00"}, {70, ""}, {71, ""},
        {72, "10 000,00"},
        {73, "5 682,00"}, {75, "3 466,00"}, {76, "852,00"},
        {80, "94 318,00"}, {82, "57 534,00"}, {83, "14 148,00"},
        {86, "0"},
        {87, "166 000,00"},
        {88, "2 829,54"}, {90, "4 890,39"}, {91, "1 414,80"},
        {94, "0,00"},
        {95, "9 134,73"}, {98, "9 134,73"},
        {99, "3 000,00"},
        {103, ""}, {104, ""},
        {105, "6 135"},
        {205, ""},
        {123, "5 500,00"},
        {110, "635"}, {111, "0"},
        {133, "1"}, {134, "1"},
    });
    ExpectOnlyMessages(set, {});
    // the partnership copy: half of the partnership's 10 % revenue
    ExpectShown(set, b, {{27, "30 000,00"}, {23, "30 000,00"}, {240, "15 000,00"}, {40, "15 000,00"},
                         {294, "15 000,00"}, {94, "15 000,00"}, {6, "1"}});
    ExpectShown(set, a, {{9, "100 000,00"}, {11, "41 000,00"}});
}

// Rental revenue only (the PIT-28 chosen for renting), 36 000 at 8,5 %, with the internet
// deduction of 760 zł on a PIT/O:
//  66 = 36 000 - 760 = 35 240; the whole deduction falls on the 8,5 % rate (share 100 %)
//  lump sum 8,5 % x 35 240 = 2 995,40; due 2 995 (40 gr down)
//  monthly lump sums 11 x 255 = 2 805: 2 995 - 2 805 = 190 to pay
TEST(Pit28Returns, RentalOnlyWithAPitODeduction)
{
    Pit28Set set;
    Pit28Identification(set, set.Return(), "75031512345", "NOWAK", "ANNA");
    set.Put({{1006, "N"}, {109, "2805"}});
    for (int n = 112; n <= 122; ++n)
        set.Put({{n, "255"}});
    set.Tick(108, {3});
    TFormulData* a = set.CopyA(QStringLiteral("PIT28A_Z1"));
    set.Put(a, {{3, "NOWAK"}, {4, "ANNA"}, {5, "15-03-1975"}, {6, "NAJEM MIESZKANIA"}, {8, "KRAKÓW"}, {15, "36000"}});
    // the PIT/O as it comes to the return: its own calculation is not part of this return
    TFormulData* pito = set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_28_Z1"), set.Return());
    set.Put(pito, {{28, "760"}, {42, "0"}});
    set.Freeze(pito);
    set.Recalc();

    ExpectShown(set, {
        {34, "36 000,00"}, {35, "36 000,00"}, {38, "36 000,00"}, {42, "36 000,00"},
        {26, ""}, {33, ""},
        {52, "100,00"},
        {65, "760,00"}, {66, "35 240,00"}, {72, "760,00"},
        {75, "760,00"}, {82, "35 240,00"},
        {90, "2 995,40"}, {95, "2 995,40"}, {98, "2 995,40"},
        {99, ""}, {101, "0,00"},
        {105, "2 995"},
        {123, "2 805,00"}, {110, "190"}, {111, "0"},
        {130, "1"}, {133, "1"},
    });
    ExpectOnlyMessages(set, {});
    EXPECT_EQ(set.Text(a, 15), QStringLiteral("36000"));  // typed, kept as typed
}

// Spouses filing separately: the husband's PIT-37 carries the PIT/D; the wife's PIT-28 says so
// in 135 (box 2, her spouse's return) and takes her column of the PIT/D.
//  revenue at 5,5 % 80 000; social contributions 6 000: 66 = 74 000
//  interest relief of the wife's column 1 000: 68 = 73 000; 72 = 6 000 + 1 000 = 7 000
//  lump sum 5,5 % x 73 000 = 4 015,00; health 2 000: due 2 015
//  monthly lump sums 11 x 150 = 1 650: 2 015 - 1 650 = 365 to pay
TEST(Pit28Returns, SpousesWithAPit37AndAPit28SharingAPitD)
{
    TaxFormSet set(QStringLiteral("PIT37_18"), QStringLiteral("PIT37_18"));
    TFormulData* pit37 = set.Return();
    set.Put(pit37, {{1, "75031512345"}, {9, "PIERWSZY URZĄD SKARBOWY WARSZAWA-ŚRÓDMIEŚCIE"}, {11, "KOWALSKI"},
                    {12, "JAN"}, {13, "15-03-1975"}, {14, "POLSKA"}, {37, "40000"}, {438, "1335"}, {41, "3500"},
                    {291, "5484"}, {308, "2500"}});
    set.Tick(pit37, 6, {1});
    TFormulData* p28 = set.Add(QStringLiteral("P28_16A"), QStringLiteral("P28_16A_M"));
    Pit28Identification(set, p28, "75031500005", "KOWALSKA", "ANNA");
    set.Put(p28, {{63, "6000"}, {199, "2000"}, {109, "1650"}});
    for (int n = 112; n <= 122; ++n)
        set.Put(p28, {{n, "150"}});
    set.Tick(p28, 108, {3});
    set.Tick(p28, 135, {2});
    TFormulData* a = set.Add(QStringLiteral("P28A_13"), QStringLiteral("PIT28A_MAL_Z1"), p28);
    set.Put(a, {{3, "KOWALSKA"}, {4, "ANNA"}, {5, "15-03-1975"}, {6, "HANDEL"}, {8, "WARSZAWA"}, {210, "80000"}});
    // the PIT/D with its columns typed: 1 500 in all, the husband's share 500, the wife's 1 000
    TFormulData* pitd = set.Add(QStringLiteral("PITD_22A"), QStringLiteral("PITD"), pit37);
    set.Put(pitd, {{31, "1500"}, {33, "500"}, {34, "1000"}});
    set.Freeze(pitd);
    set.Recalc(p28);
    set.Recalc(pit37);

    ExpectShown(set, p28, {
        {221, "80 000,00"}, {21, "80 000,00"}, {37, "80 000,00"}, {42, "80 000,00"},
        {51, "100,00"},
        {66, "74 000,00"}, {67, "1 000,00"}, {68, "73 000,00"}, {72, "7 000,00"},
        {74, "7 000,00"}, {81, "73 000,00"},
        {89, "4 015,00"}, {95, "4 015,00"}, {98, "4 015,00"}, {99, "2 000,00"},
        {102, "0,00"}, {103, ""}, {104, ""},
        {105, "2 015"}, {110, "365"}, {111, "0"},
        {131, ""}, {133, "1"},  // 0 shows as an empty box
        {137, "75031512345"}, {440, "KOWALSKI JAN"}, {441, "PIERWSZY URZĄD SKARBOWY WARSZAWA-ŚRÓDMIEŚCIE"},
    });
    EXPECT_TRUE(IsPozInSet(set.Calc(p28), 136, {3}));
    EXPECT_TRUE(IsPozInSet(set.Calc(p28), 135, {2}));
    EXPECT_FALSE(IsPozInSet(set.Calc(pit37), 132, {1, 2}));
    EXPECT_EQ(set.Text(pit37, 129), QStringLiteral("1"));
    EXPECT_EQ(set.DocumentMessages(p28), QStringList());
    EXPECT_EQ(set.DocumentMessages(pit37), QStringList());

    // an edit in either return comes to rest with the same placement
    set.Edit(pit37, 41, QStringLiteral("3600"));
    set.Edit(p28, 199, QStringLiteral("2100"));
    EXPECT_EQ(set.Text(p28, 105), QStringLiteral("1 915"));   // 4 015 - 2 100
    EXPECT_TRUE(IsPozInSet(set.Calc(p28), 136, {3}));
    EXPECT_FALSE(IsPozInSet(set.Calc(pit37), 132, {1, 2}));
    EXPECT_EQ(set.DocumentMessages(p28), QStringList());
    EXPECT_EQ(set.DocumentMessages(pit37), QStringList());
}

// A PIT-28 with its own PIT/O and PIT/D, both computed from what the user types into them.
// The 2012 deductions from revenue under the lump sum (ustawa o zryczałtowanym podatku
// dochodowym art. 11 ust. 1 with ustawa o PIT art. 26 and 26b; "dochód" read as "przychód"):
//  revenue at 5,5 % (PIT-28/A) 80 000 = 42; social contributions 63 = 6 000
//  PIT/O, taxed under a PIT-28:
//    donation typed in part D 6 000 (211, 60); at most 6 % of the revenue 42 + 49:
//      0,06 x 80 000 = 4 800 (11), with its notice
//    internet typed 1 000 (219): at most 760 zł a year (19), with its notice
//    IKZE typed 5 000 (223): at most 4 030,80 zł (23), with its notice
//    each within the revenue left after the social contributions, 80 000 - 6 000 = 74 000
//    28 = 4 800 + 760 + 4 030,80 = 9 590,80; no spouse and no part C: 29, 42, 43 stay empty
//  PIT/D, interest on a housing loan of 200 000 for a flat completed in 2010 (limit 264 810,
//    not reached): 30 = the interest paid 5 000; with no PIT-36 or PIT-37 in the set the
//    amount deducted follows it, 31 = 5 000, nothing left for later years (32)
//  PIT-28: 65 = PIT/O 28 = 9 590,80 (within 42 + 49 - (62 + 63) = 74 000)
//    66 = 80 000 - 6 000 - 9 590,80 = 64 409,20
//    67 = PIT/D 31 = 5 000 (within 66); 68 = 64 409,20 - 5 000 = 59 409,20
//    72 = 6 000 + 9 590,80 + 5 000 = 20 590,80, all on the 5,5 % rate (share 51 = 100,00): 74
//    81 = 80 000 - 20 590,80 = 59 409,20
//    lump sum 5,5 % x 59 409,20 = 3 267,506 -> 3 267,51 (89 = 95 = 98)
//    health 2 000 (99); nothing from the PIT/O's part C (101 = 0)
//    due 3 267,51 - 2 000 = 1 267,51 -> 1 268 (105)
//    monthly lump sums 11 x 100 = 1 100 paid (123): 1 268 - 1 100 = 168 to pay (110)
//    one PIT/O (130), the PIT/D filed here (131), one PIT-28/A (133); no PIT-2K in the set
//    while interest is deducted: the notice on 132 that a first deduction needs one
TEST(Pit28Returns, WithAPitOAndAPitDComputedFromTheirEntries)
{
    Pit28Set set;
    Pit28Identification(set, set.Return(), "75031512345", "NOWAK", "ANNA");
    set.Put({{63, "6000"}, {199, "2000"}, {109, "1100"}});
    for (int n = 112; n <= 122; ++n)
        set.Put({{n, "100"}});
    set.Tick(108, {3});
    TFormulData* a = set.CopyA(QStringLiteral("PIT28A_Z1"));
    set.Put(a, {{3, "NOWAK"}, {4, "ANNA"}, {5, "15-03-1975"}, {6, "HANDEL"}, {7, "123456785"}, {8, "WARSZAWA"},
                {210, "80000"}});
    TFormulData* pito = set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_28_Z1"), set.Return());
    set.Put(pito, {{51, "FUNDACJA POMOCY"}, {52, "POLSKA"}, {54, "KRAKÓW"}, {56, "5"}, {58, "30-001"},
                   {59, "KRAKÓW"}, {260, "6000"}, {219, "1000"}, {223, "5000"}});
    TFormulData* pitd = set.Add(QStringLiteral("PITD_22A"), QStringLiteral("PITD"), set.Return());
    set.Put(pitd, {{230, "200000"}, {330, "5000"}, {730, "2010"}});
    set.Recalc();

    const auto expectAll = [&] {
        ExpectShown(set, {
            {221, "80 000,00"}, {21, "80 000,00"}, {37, "80 000,00"}, {42, "80 000,00"},
            {51, "100,00"},
            {65, "9 590,80"},
            {66, "64 409,20"},
            {67, "5 000,00"},
            {68, "59 409,20"},
            {69, "0,00"}, {70, ""}, {71, ""},   // nothing in the PIT/D's housing columns
            {72, "20 590,80"},
            {74, "20 590,80"},
            {81, "59 409,20"},
            {89, "3 267,51"}, {95, "3 267,51"}, {98, "3 267,51"},
            {99, "2 000,00"},
            {101, "0,00"},
            {102, "0,00"}, {103, ""}, {104, ""},
            {105, "1 268"},
            {123, "1 100,00"},
            {110, "168"}, {111, "0"},
            {130, "1"}, {131, "1"}, {133, "1"},
        });
        ExpectShown(set, pito, {
            {4, "1"},
            {60, "6 000,00"}, {211, "6 000,00"},
            {11, "4 800,00"},
            {19, "760,00"},
            {23, "4 030,80"},
            {28, "9 590,80"},
            {12, ""}, {14, ""}, {29, ""}, {34, ""}, {35, ""}, {42, "0,00"}, {43, ""},
        });
        ExpectShown(set, pitd, {{630, "205 000,00"},  // loan and interest entered: 200 000 + 5 000
                                {30, "5 000,00"}, {31, "5 000,00"}, {32, "0,00"}});
    };
    expectAll();

    set.Verify();
    expectAll();
    ExpectOnlyMessages(set, {
        {132, {Notice(QStringLiteral("Jeśli odliczenie wydatków na spłatę odsetek od kredytu wystąpiło pierwszy raz, to do "
                                     "zeznania należy dołączyć informację PIT-2K i w poz.132 wpisać 1. Informację PIT-2K "
                                     "składa się do tego samego zeznania co PIT/D."))}},
    });
    ExpectOnlyMessages(set, pito, {
        {11, {Notice(QStringLiteral("Skorygowano kwotę darowizny podatnika z poz.11 do wysokości 6% przychodu podatnika z "
                                    "poz.42 i 49 zeznania PIT-28."))}},
        {19, {Notice(QStringLiteral("Skorygowano kwotę wydatków poniesionych z tytułu użytkowania sieci Internet podatnika "
                                    "do 760 zł."))}},
        {23, {Notice(QStringLiteral("W poz.23 kwotę wpłat podatnika na indywidualne konto zabezpieczenia emerytalnego "
                                    "(IKZE) skorygowano do górnego limitu 4 030,80 zł."))}},
    });
    ExpectOnlyMessages(set, pitd, {});
    ExpectOnlyMessages(set, a, {});

    // an edit in the PIT/O comes to rest in the return: internet 500 instead of the capped 760
    //  28 = 4 800 + 500 + 4 030,80 = 9 330,80; 66 = 80 000 - 6 000 - 9 330,80 = 64 669,20
    //  81 = 64 669,20 - 5 000 = 59 669,20; 5,5 % = 3 281,806 -> 3 281,81; due 1 281,81 -> 1 282
    set.Edit(pito, 219, QStringLiteral("500"));
    EXPECT_EQ(set.Text(pito, 28), QStringLiteral("9 330,80"));
    EXPECT_EQ(set.Text(65), QStringLiteral("9 330,80"));
    EXPECT_EQ(set.Text(81), QStringLiteral("59 669,20"));
    EXPECT_EQ(set.Text(89), QStringLiteral("3 281,81"));
    EXPECT_EQ(set.Text(105), QStringLiteral("1 282"));
    EXPECT_EQ(set.Text(110), QStringLiteral("182"));
}

// ---- the batch road ---------------------------------------------------------------------------

QStringList Calculated(const char* Fixture)
{
    return RunProgramBatch(QString::fromLatin1(Fixture), {QStringLiteral("CALC=1")});
}

// The first return of Pit28Returns through the program: load, calculate, write, quit.
TEST(Pit28Batch, OnePersonWithSeveralRatesAndAPartnership)
{
    ASSERT_TRUE(QFileInfo::exists(ProgramPath())) << ProgramPath().toStdString();
    const QStringList out = Calculated("pit28/several_rates.txt");
    const QStringList p28 = WrittenBlock(out, QStringLiteral("ProjectSymbol=P28_16A"));
    ASSERT_FALSE(p28.isEmpty()) << out.join(QLatin1Char('|')).toStdString();
    ExpectLines(p28, {"42=176000.00", "50=56.82", "52=34.66", "53=8.52", "72=10000.00", "73=5682.00", "80=94318.00",
                      "88=2829.54", "90=4890.39", "91=1414.80", "95=9134.73", "99=3000.00", "105=6135", "123=5500.00",
                      "110=635", "133=1", "134=1"});
    ExpectLines(WrittenBlock(out, QStringLiteral("ProjectSymbol=P28B_11")), {"94=15000.00", "6=1"});
}

// The rental-only return of Pit28Returns.
TEST(Pit28Batch, RentalOnly)
{
    ASSERT_TRUE(QFileInfo::exists(ProgramPath())) << ProgramPath().toStdString();
    const QStringList out = Calculated("pit28/rental_only.txt");
    const QStringList p28 = WrittenBlock(out, QStringLiteral("ProjectSymbol=P28_16A"));
    ASSERT_FALSE(p28.isEmpty()) << out.join(QLatin1Char('|')).toStdString();
    ExpectLines(p28, {"34=36000.00", "42=36000.00", "66=36000.00", "90=3060.00", "105=3060", "123=2805.00", "110=255"});
}

// The spouses of Pit28Returns: the husband's PIT-37 carries the PIT/D, the wife's PIT-28 takes
// her column of it (the same figures as there).
TEST(Pit28Batch, SpousesWithAPit37AndAPit28SharingAPitD)
{
    ASSERT_TRUE(QFileInfo::exists(ProgramPath())) << ProgramPath().toStdString();
    const QStringList out = Calculated("pit28/spouses_with_pit37.txt");
    const QStringList p28 = WrittenBlock(out, QStringLiteral("ProjectSymbol=P28_16A"));
    ASSERT_FALSE(p28.isEmpty()) << out.join(QLatin1Char('|')).toStdString();
    ExpectLines(p28, {"66=74000.00", "68=73000.00", "72=7000.00", "89=4015.00", "105=2015", "110=365",
                      "137=75031512345", "440=\"KOWALSKI JAN\""});
    ExpectLines(WrittenBlock(out, QStringLiteral("ProjectSymbol=PIT37_18")), {"129=1"});
}

// The PIT-28 with its PIT/O and PIT/D of Pit28Returns: what the user typed into the two
// attachments, computed there and taken by the return (the same figures as there).
TEST(Pit28Batch, WithAPitOAndAPitDComputedFromTheirEntries)
{
    ASSERT_TRUE(QFileInfo::exists(ProgramPath())) << ProgramPath().toStdString();
    const QStringList out = Calculated("pit28/with_pito_and_pitd.txt");
    const QStringList p28 = WrittenBlock(out, QStringLiteral("ProjectSymbol=P28_16A"));
    ASSERT_FALSE(p28.isEmpty()) << out.join(QLatin1Char('|')).toStdString();
    ExpectLines(p28, {"42=80000.00", "65=9590.80", "66=64409.20", "67=5000.00", "68=59409.20", "72=20590.80",
                      "74=20590.80", "81=59409.20", "89=3267.51", "98=3267.51", "99=2000.00", "105=1268", "123=1100.00",
                      "110=168", "130=1", "131=1", "133=1"});
    ExpectLines(WrittenBlock(out, QStringLiteral("alias=PITO_28_Z1")),
                {"11=4800.00", "19=760.00", "23=4030.80", "28=9590.80", "60=6000.00"});
    ExpectLines(WrittenBlock(out, QStringLiteral("alias=PITD")), {"30=5000.00", "31=5000.00"});
}

} // namespace
