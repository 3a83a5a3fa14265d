// Whole PIT-36 returns for 2012, computed by hand from the law and checked position by
// position. The law's figures for 2012 (ustawa o podatku dochodowym od osób fizycznych):
//  - scale (art. 27 ust. 1): up to 85 528 zł 18 % less the tax-reducing amount 556,02 zł;
//    above it 14 839,02 zł plus 32 % of the excess;
//  - employee costs (art. 22 ust. 2): 1 335 zł a year for one employment, 1 668,72 zł with
//    commuting from another town, 2 002,05 zł for several employments together;
//  - business income is revenue less costs (art. 9 ust. 2); a loss of a source may be
//    deducted from the income of the same source in the next five years, at most half of it
//    in one year (art. 9 ust. 3);
//  - social contributions paid are deducted from income (art. 26 ust. 1 pkt 2), the health
//    contribution up to 7,75 % of its base from the tax (art. 27b);
//  - spouses taxed jointly pay twice the tax on half their joint income (art. 6 ust. 2);
//  - income earned abroad and exempt by a treaty with the exemption-with-progression method
//    (art. 27 ust. 8): the tax on the domestic and foreign income together sets a rate, the
//    rate applies to the domestic base;
//  - the tax base and the tax due are rounded to whole złoty (Ordynacja podatkowa art. 63
//    § 1: below 50 gr down, from 50 gr up);
//  - 1 % of the tax due may go to a public-benefit organisation, cut down to whole tens of
//    grosze (art. 45c).
// Employees' figures are those an employer's PIT-11 shows: social contributions 13,71 % of
// the pay, health 7,75 % of the pay less them. Every return is run with all checks reported,
// as the check before filing runs it, and must come out without any message.

#include "Pit36TestSupport.h"

#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Shown = TShownTexts;

// Positions First..Last all empty.
void ExpectEmpty(const Pit36Set& Set, int First, int Last)
{
    for (int n = First; n <= Last; ++n)
        EXPECT_EQ(Set.Text(n), QString()) << "position " << n;
}

// The taxpayer as the form's part B wants him; Id decides whether a birth date is typed
// (a NIP carries none).
void Taxpayer(Pit36Set& Set, const char* Id, std::initializer_list<int> Method)
{
    Set.Put({{1, Id}, {9, "Urząd Skarbowy Warszawa-Mokotów"}, {11, "KOWALSKI"}, {12, "JAN"},
             {14, "POLSKA"}, {15, "MAZOWIECKIE"}, {16, "WARSZAWA"}, {17, "WARSZAWA"}, {18, "PUŁAWSKA"},
             {19, "10"}, {21, "WARSZAWA"}, {22, "02-500"}, {23, "WARSZAWA"}});
    Set.Tick(6, Method);
    Set.Tick(10, {1});
}

// Twelve monthly advances of part N from First on: eleven of Month, the last of Last.
void MonthlyAdvances(Pit36Set& Set, int First, const char* Month, const char* Last)
{
    for (int n = First; n < First + 11; ++n)
        Set.Field(n)->SetValue(QString::fromLatin1(Month));
    Set.Field(First + 11)->SetValue(QString::fromLatin1(Last));
}

// Taxed alone (box 1): employment, a business without PIT/B (revenue and costs typed into
// 51a and the entry of 52), half of a business loss of 2011, contributions and advances.
//
//  Employment (PIT-11): pay 36 000,00; costs of one employment 1 335,00 (art. 22 ust. 2
//  pkt 1); social 13,71 % x 36 000 = 4 935,60; health 7,75 % x (36 000 - 4 935,60 =
//  31 064,40) = 2 407,491 -> 2 407,49; advances withheld 18 % x 29 729 (36 000 - 1 335 -
//  4 935,60 = 29 729,40, whole złoty) - 556,02 - 2 407,49 = 2 387,71 -> 2 388.
//  Business: revenue 190 000,00, costs 98 000,00: income 92 000,00 (art. 9 ust. 2); own
//  social contributions paid 9 800,00; health 12 x 228,72 = 2 744,64 (7,75 % of the 2012
//  base 2 951,25 a month); advances due 11 495 (part N.1: eleven months of 958, one of 957).
//  Loss of 2011 from the business 16 000,00: at most half, 8 000,00, this year (art. 9
//  ust. 3), within the business income.
//
//   43 = 36 000,00   44 = 1 335,00   45 = 43 - 44 = 34 665,00
//   51 = 51a = 190 000,00   52 = 98 000,00   53 = 51 - 52 = 92 000,00   55 = 55a = 11 495
//   82 = 43 + 51 = 226 000,00   83 = 44 + 52 = 99 335,00   84 = 45 + 53 = 126 665,00
//   85 = 47 + 55 = 2 388 + 11 495 = 13 883
//  135 = 8 000,00 (sources named in 135a)
//  137 = 137a = 4 935,60 + 9 800,00 = 14 735,60 (below 84 - 135: not cut)
//  141 = 84 - (135 + 137) = 126 665,00 - 22 735,60 = 103 929,40
//  165 = 141 = 103 929,40;  168 = 103 929 (40 gr dropped)
//  169 = 14 839,02 + 32 % x (103 929 - 85 528 = 18 401) = 14 839,02 + 5 888,32 = 20 727,34
//  173 = 169;  174 = 174a = 2 407,49 + 2 744,64 = 5 152,13 (below the tax: whole)
//  183 = 20 727,34 - 5 152,13 = 15 575,21;  184 = 15 575 (21 gr dropped)
//  185 = 85 = 13 883,00;  186 = 15 575 - 13 883 = 1 692,00 to pay;  187 = 0
//  188 = 13 883 paid (typed: with business revenue the program does not assume it)
//  203 = 184 - 188 = 1 692,00;  204 = 0
//  303 = 1 % x 15 575 = 155,75, cut to 155,70
TEST(Pit36Returns, TaxedAloneWithBusinessEmploymentAndALossOfPastYears)
{
    Pit36Set set;
    set.ReportChecks = true;
    Taxpayer(set, "5260250995", {1});
    set.Put({{13, "15-03-1975"},
             {543, "36000"}, {444, "1335"}, {47, "2388"},
             {451, "190000"}, {552, "98000"}, {355, "11495"}, {307, "1"},
             {135, "8000"}, {335, "strata z pozarolniczej działalności gospodarczej za 2011 r."},
             {337, "14735,60"}, {374, "5152,13"},
             {188, "13883"},
             {302, "0000012345"}});
    MonthlyAdvances(set, 253, "958", "957");
    set.Recalc();

    ExpectShown(set, {
        {5, "2012"},
        {43, "36 000,00"}, {44, "1 335,00"}, {45, "34 665,00"}, {46, ""},
        {48, ""}, {49, ""},
        {51, "190 000,00"}, {52, "98 000,00"},
        {53, "92 000,00"}, {54, ""},
        {55, "11 495,00"}, {56, ""},
        {57, ""}, {59, ""}, {60, ""},
        {62, ""}, {63, ""}, {64, ""}, {65, ""},
        {67, ""}, {68, ""}, {69, ""}, {70, ""},
        {72, ""}, {73, ""}, {74, ""}, {75, ""},
        {77, ""}, {78, ""}, {79, ""}, {80, ""},
        {82, "226 000,00"}, {83, "99 335,00"}, {84, "126 665,00"}, {85, "13 883,00"},
        {136, ""},
        {137, "14 735,60"}, {138, ""},
        {141, "103 929,40"}, {142, ""},           // taxed alone: the spouse's income stays empty
        {143, ""}, {144, ""}, {145, ""}, {149, ""}, {150, ""},
        {345, ""}, {346, ""}, {349, ""}, {350, ""},
        {153, ""}, {154, ""},
        {165, "103 929,40"}, {166, ""}, {167, ""},
        {168, "103 929"},
        {169, "20 727,34"},
        {171, ""}, {172, ""},
        {173, "20 727,34"},
        {174, "5 152,13"}, {175, ""},
        {178, ""}, {179, ""}, {180, ""}, {181, ""}, {182, ""},
        {183, "15 575,21"},
        {184, "15 575"},
        {185, "13 883,00"},
        {186, "1 692,00"},
        {187, "0,00"},
        {191, ""}, {192, ""}, {193, ""}, {194, ""}, {195, ""}, {196, ""}, {197, ""}, {198, ""},
        {199, "0,00"}, {200, ""}, {201, "0,00"}, {202, ""},
        {709, ""}, {710, ""}, {711, ""}, {712, ""},
        {203, "1 692,00"},
        {204, "0,00"},
        {303, "155,70"},
        {871, ""}, {872, ""}, {881, ""}, {882, ""},
    });
    ExpectEmpty(set, 86, 132);                    // the spouse's column and part D.3
    ExpectEmpty(set, 155, 164);
    EXPECT_EQ(set.Amount(135), Zl("8000"));       // typed, and within the income: kept
    EXPECT_EQ(set.Amount(188), Zl("13883"));
    // the domestic business income that part G reads
    EXPECT_EQ(set.Amount(1053), Zl("92000"));
    EXPECT_EQ(set.Amount(1054), Zl("0"));
    ExpectOnlyMessages(set, {});
}

// Spouses taxed jointly (box 2): both employed, the spouse also lets a flat.
//
//  Taxpayer: pay 84 000,00 commuting from another town: costs 1 668,72 (art. 22 ust. 2
//  pkt 2); social 13,71 % = 11 516,40; health 7,75 % x 72 483,60 = 5 617,479 -> 5 617,48;
//  advances withheld 6 950 (a year with a bonus month).
//  Spouse: pay 30 000,00, costs 1 335,00; social 4 113,00; health 7,75 % x 25 887 =
//  2 006,2425 -> 2 006,24; advances 1 857. Rent 24 000,00 less costs 3 101,88 = 20 898,12;
//  advances on the rent 18 % = 3 762 (part N.2: eleven months of 314, one of 308).
//
//   43 = 84 000,00   44 = 1 668,72   45 = 82 331,28   47 = 6 950
//   86 = 30 000,00   87 = 1 335,00   88 = 28 665,00   90 = 1 857
//  110 = 24 000,00  111 = 3 101,88  112 = 20 898,12  114 = 3 762
//   82 = 84 000,00   83 = 1 668,72   84 = 82 331,28   85 = 6 950
//  125 = 54 000,00  126 = 4 436,88  127 = 28 665,00 + 20 898,12 = 49 563,12
//  128 = 1 857 + 3 762 = 5 619
//  137 = 11 516,40   138 = 4 113,00
//  141 = 82 331,28 - 11 516,40 = 70 814,88   142 = 49 563,12 - 4 113,00 = 45 450,12
//  165 = 141 + 142 = 116 265,00
//  168 = 116 265,00 / 2 = 58 132,50 -> 58 133 (50 gr go up: Ordynacja art. 63 § 1)
//  169 = 2 x (18 % x 58 133 - 556,02) = 2 x (10 463,94 - 556,02) = 19 815,84
//        (the base rounded down instead would give 19 815,48)
//  173 = 169;  174 = 5 617,48;  175 = 2 006,24 (together below the tax)
//  183 = 19 815,84 - 5 617,48 - 2 006,24 = 12 192,12;  184 = 12 192
//  185 = 85 + 128 = 6 950 + 5 619 = 12 569;  186 = 0;  187 = 12 569 - 12 192 = 377,00
//  188 = 12 569 paid;  203 = 0;  204 = 377,00 overpaid
TEST(Pit36Returns, SpousesJointlyWithEmploymentAndRent)
{
    Pit36Set set;
    set.ReportChecks = true;
    Taxpayer(set, "90010100009", {2});
    set.Put({{2, "92071300002"}, {24, "KOWALSKA"}, {25, "ANNA"}, {27, "POLSKA"}, {28, "MAZOWIECKIE"},
             {29, "WARSZAWA"}, {30, "WARSZAWA"}, {31, "PUŁAWSKA"}, {32, "10"}, {34, "WARSZAWA"}, {35, "02-500"},
             {36, "WARSZAWA"}});
    set.Put({{543, "84000"}, {446, "1668,72"}, {47, "6950"},
             {586, "30000"}, {487, "1335"}, {90, "1857"},
             {610, "24000"}, {611, "3101,88"}, {114, "3762"},
             {337, "11516,40"}, {338, "4113"},
             {374, "5617,48"}, {375, "2006,24"},
             {188, "12569"}});
    MonthlyAdvances(set, 265, "314", "308");
    set.Recalc();

    ExpectShown(set, {
        {13, "01-01-1990"}, {26, "13-07-1992"},   // read from the PESEL numbers
        {43, "84 000,00"}, {44, "1 668,72"}, {45, "82 331,28"}, {46, ""},
        {51, ""}, {52, ""}, {53, ""}, {54, ""}, {55, ""},
        {67, ""}, {68, ""}, {69, ""}, {70, ""},
        {77, ""}, {78, ""}, {79, ""}, {80, ""},
        {82, "84 000,00"}, {83, "1 668,72"}, {84, "82 331,28"}, {85, "6 950,00"},
        {86, "30 000,00"}, {87, "1 335,00"}, {88, "28 665,00"}, {89, ""},
        {91, ""}, {92, ""},
        {94, ""}, {95, ""}, {96, ""}, {97, ""}, {98, ""}, {99, ""},
        {100, ""}, {102, ""}, {103, ""},
        {105, ""}, {106, ""}, {107, ""}, {108, ""},
        {110, "24 000,00"}, {111, "3 101,88"}, {112, "20 898,12"}, {113, ""},
        {115, ""}, {116, ""}, {117, ""}, {118, ""},
        {120, ""}, {121, ""}, {122, ""}, {123, ""},
        {125, "54 000,00"}, {126, "4 436,88"}, {127, "49 563,12"}, {128, "5 619,00"},
        {129, ""}, {130, ""}, {131, ""}, {132, ""},
        {135, ""}, {136, ""},
        {137, "11 516,40"}, {138, "4 113,00"},
        {141, "70 814,88"}, {142, "45 450,12"},
        {143, ""}, {144, ""}, {145, ""}, {149, ""}, {150, ""},
        {345, ""}, {346, ""}, {349, ""}, {350, ""},
        {165, "116 265,00"}, {166, ""}, {167, ""},
        {168, "58 133"},
        {169, "19 815,84"},
        {171, ""}, {172, ""},
        {173, "19 815,84"},
        {174, "5 617,48"}, {175, "2 006,24"},
        {178, ""}, {179, ""}, {180, ""}, {181, ""}, {182, ""},
        {183, "12 192,12"},
        {184, "12 192"},
        {185, "12 569,00"},
        {186, "0,00"},
        {187, "377,00"},
        {191, ""}, {192, ""}, {193, ""}, {194, ""}, {195, ""}, {196, ""}, {197, ""}, {198, ""},
        {199, "0,00"}, {200, "0,00"}, {201, "0,00"}, {202, "0,00"},   // both columns in a joint return
        {709, ""}, {710, ""}, {711, ""}, {712, ""},
        {203, "0,00"},
        {204, "377,00"},
        {871, ""}, {872, ""}, {881, ""}, {882, ""},
    });
    ExpectEmpty(set, 153, 164);
    EXPECT_EQ(set.Amount(188), Zl("12569"));
    ExpectOnlyMessages(set, {});
}

// Taxed alone, with pay from a German employer exempt in Poland by the treaty's
// exemption-with-progression method (one PIT/ZG) and pay from a Polish employer.
//
//  Poland: pay 48 000,00; costs 1 335,00; social 13,71 % = 6 580,80; health 7,75 % x
//  41 419,20 = 3 209,988 -> 3 209,99; advances 18 % x 40 084 - 556,02 - 3 209,99 =
//  3 449,11 -> 3 449 (the employer knows nothing of the German pay).
//  Germany (PIT/ZG row 1, exemption with progression): pay 60 000,00 in złoty, costs of
//  one employment 1 335,00; exempt income on the PIT/ZG 58 665,00 (its own limit), the
//  total of that column the same.
//  Two employments in the year share the limit for several employments, 2 002,05 zł (art. 22
//  ust. 2 pkt 2): the Polish pay keeps its 1 335,00, the German pay gets the rest, 667,05; so
//  the foreign income that sets the rate is 60 000,00 - 667,05 = 59 332,95 (the PIT/ZG's
//  58 665,00 of row 1 is replaced by it in the column total: 58 665,00 - 58 665,00 +
//  59 332,95).
//
//   43 = 48 000,00   44 = 1 335,00   45 = 46 665,00   82, 83, 84 alike;  85 = 3 449
//  137 = 6 580,80;  141 = 46 665,00 - 6 580,80 = 40 084,20;  165 = 40 084,20
//  166 = 59 332,95;  168 = 40 084
//  rate (art. 27 ust. 8): 165 + 166 = 99 417,15; its tax 14 839,02 + 32 % x 13 889,15 =
//       19 283,548; 19 283,548 / 99 417,15 = 19,3966 % -> 19,40 % (two decimals, rounded:
//       cut to 19,39 % the tax would be 7 772,29)
//  169 = 19,40 % x 40 084 = 7 776,296 -> 7 776,30
//  173 = 169;  174 = 3 209,99;  183 = 4 566,31;  184 = 4 566
//  185 = 3 449,00;  186 = 1 117,00
//  188 = 3 449: with only advances withheld by an employer the program takes 185, in whole
//        złoty, as paid
//  203 = 4 566 - 3 449 = 1 117,00
//  The tax paid in Germany is not credited under this method: 171, 881 stay empty.
TEST(Pit36Returns, ForeignPayUnderExemptionWithProgression)
{
    Pit36Set set;
    set.ReportChecks = true;
    Taxpayer(set, "90010100009", {1});
    TFormulData* zg = set.Attach(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG_Z1"));
    // the identification the return passed on to its attachment
    set.Put(zg, {{1, "90010100009"}, {3, "KOWALSKI"}, {4, "JAN"}, {5, "01-01-1990"}, {6, "NIEMCY"}});
    set.PutAmount(zg, 108, "60000");   // row 1: pay, exemption with progression
    set.PutAmount(zg, 430, "1335");    //        its costs, one employment: 8 = 26 = 58 665,00
    set.Put({{543, "48000"}, {444, "1335"}, {47, "3449"},
             {337, "6580,80"}, {374, "3209,99"}});
    set.Recalc();

    ExpectShown(set, {
        {13, "01-01-1990"},
        {43, "48 000,00"}, {44, "1 335,00"}, {45, "46 665,00"}, {46, ""},
        {51, ""}, {52, ""}, {53, ""}, {54, ""},
        {62, ""}, {63, ""}, {67, ""}, {68, ""}, {72, ""}, {73, ""}, {77, ""}, {78, ""},
        {82, "48 000,00"}, {83, "1 335,00"}, {84, "46 665,00"}, {85, "3 449,00"},
        {137, "6 580,80"},
        {141, "40 084,20"}, {142, ""},
        {165, "40 084,20"},
        {166, "59 332,95"}, {167, ""},
        {168, "40 084"},
        {169, "7 776,30"},
        {171, "0,00"}, {172, ""},  // the PIT/ZG's credit-method column holds 0,00
        {173, "7 776,30"},
        {174, "3 209,99"}, {175, ""},
        {181, ""}, {182, ""},
        {183, "4 566,31"},
        {184, "4 566"},
        {185, "3 449,00"},
        {186, "1 117,00"},
        {187, "0,00"},
        {199, "0,00"}, {200, ""}, {201, "0,00"}, {202, ""},
        {203, "1 117,00"},
        {204, "0,00"},
        {312, "1"},
        {871, "0,00"}, {872, ""}, {881, "0,00"}, {882, ""},
    });
    ExpectShown(set, zg, {{8, "58 665,00"}, {26, "58 665,00"}, {27, "0,00"}, {28, "0,00"}});
    ExpectEmpty(set, 86, 132);
    ExpectEmpty(set, 153, 164);
    EXPECT_EQ(set.Amount(188), Zl("3449"));
    ExpectOnlyMessages(set, {});
}

// The notice of 871 whenever income under the credit method comes from PIT/ZG.
const QString IncomeCarriedNotice =
    Notice(QStringLiteral("Również do części D.1. został przeniesiony dochód podatnika z załącznika(-ów) PIT/ZG."));

// Taxed alone, with pay from a British employer and licence fees from the United States, both
// taxed in Poland with a credit for the tax paid abroad (art. 27 ust. 9), one PIT/ZG for each
// state, and a flat let in Poland. The credit is limited in each state to the part of the
// Polish tax that falls on that state's income; what one state leaves under its limit does not
// raise the other's.
//
//  Great Britain (PIT/ZG 1, row 1 of ust. 9): pay 80 000,00, costs of one employment
//  1 335,00: income 78 665,00 (9 = 27); tax paid there 20 000,00 (10 = 28).
//  United States (PIT/ZG 2, row 5 of ust. 9): licence fees 10 000,00 less costs 2 000,00:
//  income 8 000,00 (21 = 27); tax withheld there 800,00 (22 = 28).
//  Poland: rent 40 000,00 less costs 4 000,00 = 36 000,00; no advances paid.
//
//   43 = 80 000,00 (PIT/ZG 109)   44 = 1 335,00   45 = 78 665,00
//   67 = 40 000,00   68 = 4 000,00   69 = 36 000,00
//   72 = 10 000,00 (PIT/ZG 121)   73 = 2 000,00   74 = 8 000,00
//   82 = 130 000,00   83 = 7 335,00   84 = 122 665,00
//  871 = 78 665,00 + 8 000,00 = 86 665,00;  881 = 20 000,00 + 800,00 = 20 800,00
//  141 = 165 = 122 665,00;  168 = 122 665
//  169 = 14 839,02 + 32 % x (122 665 - 85 528) = 14 839,02 + 11 883,84 = 26 722,86
//  limits, the tax on the state's income out of the whole 122 665,00:
//    Great Britain 26 722,86 x 78 665 / 122 665 = 17 137,356 -> 17 137,36 (below the 20 000,00 paid)
//    United States 26 722,86 x 8 000 / 122 665 = 1 742,82 (above the 800,00 paid)
//  171 = 17 137,36 + 800,00 = 17 937,36 (one limit for both, 26 722,86 x 86 665 / 122 665 =
//        18 880,17, would credit some 943 zł of British tax that the British income does not bear)
//  173 = 183 = 26 722,86 - 17 937,36 = 8 785,50;  184 = 8 786 (50 gr up)
//  185 = 0;  186 = 203 = 8 786,00;  188 = 0
TEST(Pit36Returns, ForeignTaxCreditedStateByState)
{
    Pit36Set set;
    set.ReportChecks = true;
    Taxpayer(set, "90010100009", {1});
    const auto foreignCopy = [&set](const char* Alias, const char* Country) {
        TFormulData* zg = set.Attach(QStringLiteral("PITZG_4A"), QString::fromLatin1(Alias));
        set.Put(zg, {{1, "90010100009"}, {3, "KOWALSKI"}, {4, "JAN"}, {5, "01-01-1990"}, {6, Country}});
        return zg;
    };
    TFormulData* gb = foreignCopy("PITZG_Z1", "WIELKA BRYTANIA");
    set.PutAmount(gb, 109, "80000");  // row 1, ust. 9: pay
    set.PutAmount(gb, 440, "1335");   //        its costs, one employment
    set.Put(gb, {{10, "20000"}});
    TFormulData* us = foreignCopy("PITZG_Z2", "STANY ZJEDNOCZONE AMERYKI");
    set.PutAmount(us, 121, "10000");  // row 5, ust. 9: licence fees
    set.PutAmount(us, 221, "2000");
    set.Put(us, {{22, "800"}});
    set.Put({{567, "40000"}, {568, "4000"}});
    set.Recalc();

    ExpectShown(set, gb, {{9, "78 665,00"}, {27, "78 665,00"}, {28, "20 000,00"}});
    ExpectShown(set, us, {{21, "8 000,00"}, {27, "8 000,00"}, {28, "800,00"}});
    ExpectShown(set, {
        {43, "80 000,00"}, {44, "1 335,00"}, {45, "78 665,00"},
        {67, "40 000,00"}, {68, "4 000,00"}, {69, "36 000,00"},
        {72, "10 000,00"}, {73, "2 000,00"}, {74, "8 000,00"},
        {82, "130 000,00"}, {83, "7 335,00"}, {84, "122 665,00"},
        {871, "86 665,00"}, {881, "20 800,00"}, {872, ""}, {882, ""},
        {165, "122 665,00"}, {166, ""},
        {168, "122 665"},
        {169, "26 722,86"},
        {171, "17 937,36"}, {172, ""},
        {173, "8 785,50"},
        {183, "8 785,50"},
        {184, "8 786"},
        {185, "0,00"},
        {186, "8 786,00"},
        {203, "8 786,00"},
        {204, "0,00"},
        {312, "2"},
    });
    ExpectOnlyMessages(set, {{871, {IncomeCarriedNotice}}});
}

// Foreign tax typed in a PIT/ZG row whose income is under the exemption with progression
// (column of ust. 8) is carried over with the rest of the copy's tax, as the form's totals
// carry it; the return says so on 881, since the credit is meant for the tax on the income of
// ust. 9 only.
//
//  Germany (one PIT/ZG): pay 60 000,00, costs 1 335,00, in the column of ust. 8 (8 =
//  58 665,00) with 1 500,00 of German tax typed beside it (10); licence fees 20 000,00 less
//  4 000,00 under ust. 9 (21 = 16 000,00) with 1 000,00 of tax (22).
//   72 = 20 000,00   73 = 4 000,00   74 = 84 = 16 000,00;  166 = 58 665,00;  168 = 16 000
//   rate: 18 % x 74 665 - 556,02 = 12 883,68 on 16 000,00 + 58 665,00 = 74 665,00: 17,26 %
//   169 = 17,26 % x 16 000 = 2 761,60; the limit 2 761,60 x 16 000 / 16 000 = 2 761,60
//   881 = 28 = 2 500,00;  171 = 2 500,00 (the tax on the income of ust. 9 is 1 000,00)
TEST(Pit36Returns, ForeignTaxBesideIncomeUnderTheExemptionWithProgressionIsHinted)
{
    Pit36Set set;
    set.ReportChecks = true;
    Taxpayer(set, "90010100009", {1});
    TFormulData* zg = set.Attach(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG_Z1"));
    set.Put(zg, {{1, "90010100009"}, {3, "KOWALSKI"}, {4, "JAN"}, {5, "01-01-1990"}, {6, "NIEMCY"}});
    set.PutAmount(zg, 108, "60000");
    set.PutAmount(zg, 430, "1335");
    set.PutAmount(zg, 121, "20000");
    set.PutAmount(zg, 221, "4000");
    set.Put(zg, {{10, "1500"}, {22, "1000"}});
    set.Recalc();

    ExpectShown(set, zg, {{8, "58 665,00"}, {21, "16 000,00"}, {28, "2 500,00"}});
    ExpectShown(set, {{84, "16 000,00"}, {166, "58 665,00"}, {168, "16 000"}, {169, "2 761,60"},
                      {871, "16 000,00"}, {881, "2 500,00"}, {171, "2 500,00"}});
    ExpectOnlyMessages(set, {{871, {IncomeCarriedNotice}}, {881, {Hint(QStringLiteral(
        "W załączniku PIT/ZG (NIEMCY) w poz.10 wpisano podatek zapłacony za granicą od dochodu wykazanego tylko w "
        "kolumnie \"ust. 8\" (wyłączenie z progresją). Podatek ten został przeniesiony do poz.171b razem z podatkiem "
        "od dochodu z kolumny \"ust. 9 i 9a\". Proszę sprawdzić, czy dochód wpisano we właściwej kolumnie."))}}});
}

// Taxed alone (box 1), unmarried, with a business whose revenue and costs come from a PIT/B and
// deductions from a PIT/O: internet (art. 26b: at most 760 zł a year) from the income, the relief
// for one child (art. 27f: 1 112,04 zł; the taxpayer's income less social contributions stays
// below the 56 000 zł limit of an unmarried parent) from the tax.
//
//  PIT/B (one copy, one own business): revenue 10 = 52 = 118 400,00, costs 11 = 53 = 61 230,40,
//  income 12 = 54 = 57 169,60; its 3 counts one PIT/B.
//  Own social contributions paid 8 472,16; health 12 x 228,72 = 2 744,64. Advances due during
//  the year: 18 % x 48 697 (57 169,60 - 8 472,16 = 48 697,44) - 556,02 - 2 744,64 = 5 464,80
//  -> 5 465 (part N.1: eleven months of 455, one of 460); the yearly deductions of PIT/O
//  count only in the return.
//  PIT/O: internet 19a = 760,00 (at the limit) gives 19 = 28 = 760,00; one child the whole
//  year, the relief computed from part E: 35a = 12 x 92,67 = 1 112,04 = 35 = 42.
//
//  451 = PIT/B 52 = 118 400,00   552 = PIT/B 53 = 61 230,40
//   51 = 118 400,00   52 = 61 230,40   53 = 57 169,60   55 = 55a = 5 465
//   82 = 118 400,00   83 = 61 230,40   84 = 57 169,60   85 = 5 465,00
//  137 = 137a = 8 472,16;  141 = 57 169,60 - 8 472,16 = 48 697,44
//  143 = PIT/O 28 = 760,00 (within 141)
//  165 = 48 697,44 - 760,00 = 47 937,44;  168 = 47 937 (44 gr dropped)
//  169 = 18 % x 47 937 - 556,02 = 8 628,66 - 556,02 = 8 072,64;  173 = 169
//  174 = 174a = 2 744,64 (below the tax: whole)
//  178 = PIT/O 42 = 1 112,04 (within 8 072,64 - 2 744,64 = 5 328,00)
//  183 = 8 072,64 - 2 744,64 - 1 112,04 = 4 215,96;  184 = 4 216 (96 gr up)
//  185 = 85 = 5 465,00;  186 = 0;  187 = 5 465 - 4 216 = 1 249,00 overpaid
//  188 = 5 465 paid (typed);  203 = 0;  204 = 1 249,00
//  303 = 1 % x 4 216 = 42,16, cut to 42,10
//  307 = 1 (PIT/B copies);  311 = 1 (PIT/O copies)
TEST(Pit36Returns, TaxedAloneWithPitBAndPitO)
{
    Pit36Set set;
    set.ReportChecks = true;
    Taxpayer(set, "5260250995", {1});
    TFormulData* pitB = set.Attach(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z1"));
    TFormulData* pitO = set.Attach(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"));
    // the identification the return passed on to its attachments
    set.Put(pitB, {{1, "5260250995"}, {2, "2012"}, {3, "1"}, {4, "KOWALSKI"}, {5, "JAN"}, {6, "15-03-1975"},
                   {7, "USŁUGI INFORMATYCZNE"}, {8, "123456785"}, {9, "WARSZAWA"},
                   {10, "118400"}, {11, "61230,40"}});
    set.Put(pitO, {{1, "5260250995"}, {3, "2012"}, {4, "1"}, {5, "KOWALSKI"}, {6, "JAN"}, {7, "15-03-1975"},
                   {219, "760"}, {91, "05231512348"}, {335, "2"}});
    set.Tick(pitO, 201, {1});
    set.Tick(pitO, 95, {1});
    set.Put({{13, "15-03-1975"},
             {355, "5465"},
             {337, "8472,16"}, {374, "2744,64"},
             {188, "5465"},
             {302, "0000012345"}});
    MonthlyAdvances(set, 253, "455", "460");
    set.Recalc();

    ExpectShown(set, {
        {5, "2012"},
        {43, ""}, {44, ""}, {45, ""},
        {451, "118 400,00"}, {552, "61 230,40"},
        {51, "118 400,00"}, {52, "61 230,40"},
        {53, "57 169,60"}, {54, ""},
        {55, "5 465,00"}, {56, ""},
        {57, ""}, {62, ""}, {67, ""}, {72, ""}, {77, ""},
        {82, "118 400,00"}, {83, "61 230,40"}, {84, "57 169,60"}, {85, "5 465,00"},
        {135, ""}, {136, ""},
        {137, "8 472,16"}, {138, ""},
        {141, "48 697,44"}, {142, ""},
        {143, "760,00"}, {144, ""},
        {145, ""}, {149, ""}, {150, ""},
        {165, "47 937,44"}, {166, ""}, {167, ""},
        {168, "47 937"},
        {169, "8 072,64"},
        {171, ""}, {172, ""},
        {173, "8 072,64"},
        {174, "2 744,64"}, {175, ""},
        {178, "1 112,04"}, {179, ""}, {180, ""}, {181, ""}, {182, ""},
        {183, "4 215,96"},
        {184, "4 216"},
        {185, "5 465,00"},
        {186, "0,00"},
        {187, "1 249,00"},
        {199, "0,00"}, {200, ""}, {201, "0,00"}, {202, ""},
        {203, "0,00"},
        {204, "1 249,00"},
        {303, "42,10"},
        {307, "1"}, {311, "1"}, {312, ""},
        {871, ""}, {872, ""}, {881, ""}, {882, ""},
    });
    ExpectEmpty(set, 86, 132);                    // the spouse's column and part D.3
    ExpectEmpty(set, 153, 164);
    EXPECT_EQ(set.Amount(188), Zl("5465"));
    EXPECT_EQ(set.Amount(1053), Zl("57169.60"));
    ExpectShown(set, pitB, {{3, "1"}, {12, "57 169,60"}, {52, "118 400,00"}, {53, "61 230,40"}, {54, "57 169,60"}, {55, "0,00"}});
    ExpectOnlyMessages(set, {});
}

// Taxed alone (box 1), with a quarter share in a partnership from a PIT/B and half of a minor
// child's income from a PIT/M (art. 7 ust. 1: the child's income goes half to each parent).
//
//  PIT/B row of the partnership: revenue 24 = 200 000,00 and costs 26 = 120 000,00 of the
//  partnership; share 20 = 25 %: 25 = 50 000,00, 27 = 30 000,00; 28 = 80 000,00 (the
//  partnership's income), 29 = 20 000,00 (the share's); 52 = 50 000,00, 53 = 30 000,00.
//  Advances paid on the business: twelve of 300 = 3 600 (18 % x 20 000).
//  PIT/M: first row 6 = 4 000,00 (7 = income 4 000,00); box 1 of 28: 29 = 2 000,00, 30 = 0.
//
//  451 = 50 000,00   552 = 30 000,00   53 = 20 000,00   55 = 3 600
//  129 = PIT/M 29 = 2 000,00   131 = PIT/M 30 = 0
//  141 = 20 000,00 + 2 000,00 = 22 000,00;  165 = 22 000,00;  168 = 22 000
//  169 = 18 % x 22 000 - 556,02 = 3 960,00 - 556,02 = 3 403,98;  173 = 183 = 3 403,98
//  184 = 3 404 (98 gr up);  185 = 3 600,00;  186 = 0;  187 = 3 600 - 3 404 = 196,00 overpaid
//  203 = 0;  204 = 196,00;  303 = 1 % x 3 404 = 34,04, cut to 34,00
TEST(Pit36Returns, TaxedAloneWithAPartnershipShareAndAChildsIncome)
{
    Pit36Set set;
    set.ReportChecks = true;
    Taxpayer(set, "5260250995", {1});
    TFormulData* pitB = set.Attach(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z1"));
    TFormulData* pitM = set.Attach(QStringLiteral("PITM_5"), QStringLiteral("PITM_Z1"));
    set.Put(pitB, {{19, "KOWALSKI I WSPÓLNICY SPÓŁKA JAWNA"}, {20, "25"}, {21, "5260250995"}, {22, "123456785"},
                   {23, "WARSZAWA"}, {24, "200000"}, {26, "120000"}});
    set.Put(pitM, {{6, "4000"}});
    set.Tick(pitM, 28, {1});
    set.Put({{13, "15-03-1975"}, {355, "3600"}, {188, "3600"}, {302, "0000012345"}});
    MonthlyAdvances(set, 253, "300", "300");
    set.Recalc();

    ExpectShown(set, pitB, {{25, "50 000,00"}, {27, "30 000,00"}, {28, "80 000,00"}, {29, "20 000,00"},
                            {52, "50 000,00"}, {53, "30 000,00"}, {54, "20 000,00"}});
    ExpectShown(set, pitM, {{7, "4 000,00"}, {26, "4 000,00"}, {29, "2 000,00"}});
    ExpectShown(set, {
        {451, "50 000,00"}, {552, "30 000,00"},
        {51, "50 000,00"}, {52, "30 000,00"}, {53, "20 000,00"}, {54, ""},
        {55, "3 600,00"},
        {129, "2 000,00"}, {131, ""},
        {141, "22 000,00"},
        {165, "22 000,00"}, {166, ""}, {167, ""},
        {168, "22 000"},
        {169, "3 403,98"},
        {173, "3 403,98"},
        {183, "3 403,98"},
        {184, "3 404"},
        {185, "3 600,00"},
        {186, "0,00"},
        {187, "196,00"},
        {203, "0,00"},
        {204, "196,00"},
        {303, "34,00"},
        {307, "1"}, {310, "1"},
    });
    ExpectEmpty(set, 86, 128);  // the spouse's column
    ExpectOnlyMessages(set, {});
}

} // namespace
