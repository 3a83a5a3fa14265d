// Whole PIT-37 returns for 2012, computed by hand from the law and checked position by
// position. The law's figures for 2012:
//  - scale (art. 27 ust. 1): up to 85 528 zł 18 % less the tax-reducing amount 556,02 zł;
//    above it 14 839,02 zł plus 32 % of the excess;
//  - employee costs (art. 22 ust. 2): 1 335 zł a year for one employment, 1 668,72 zł with
//    commuting from another town;
//  - social contributions are deducted from income (art. 26 ust. 1 pkt 2), the health
//    contribution up to 7,75 % of its base from the tax (art. 27b);
//  - spouses taxed jointly and single parents pay twice the tax on half the income
//    (art. 6 ust. 2 and 4);
//  - the child relief (art. 27f) is 1 112,04 zł a child, deducted from the tax through PIT/O;
//  - the tax base and the tax due are rounded to whole złoty (Ordynacja podatkowa art. 63 § 1:
//    below 50 gr down, from 50 gr up), and so are the amount to pay and the overpayment.
// Results of the settlement show 0 where they come out zero; positions that depend on an
// amount not given stay empty.

#include "Pit37TestSupport.h"

#include "taxforms/main/PIT37_18.h"

#include <gtest/gtest.h>

namespace {

using Shown = TShownTexts;

TEST(Pit37Returns, SingleTaxpayerInTheUpperBand)
{
    Pit37Set set;
    Identification(set, {1});
    set.Put({// employment: revenue 120 000, lump-sum costs typed above the limit, advances 12 900
             {37, "120000"}, {438, "1500"}, {41, "12900"},
             // a contract of mandate (art. 13 pkt 8): revenue 10 000, costs 20 % = 2 000, advances 1 440
             {45, "10000"}, {452, "2000"}, {49, "1440"},
             // social contributions 13,71 % of 120 000; health 7,75 % of (120 000 - 16 452)
             {291, "16452"}, {308, "8024,97"},
             // 1 % of the tax for a public-benefit organisation
             {123, "0000012345"}});
    set.Recalc();

    ExpectShown(set, {
        {5, "2012"},                     // no year typed: the tax year
        {13, "01-01-1990"},              // read from the PESEL
        {38, "1 335,00"},                // 1 500 cut to the limit for one employment
        {39, "118 665,00"},              // 120 000 - 1 335
        {40, ""},
        {46, "2 000,00"},                // art. 13 pkt 8 costs have no limit
        {47, "8 000,00"},
        {48, ""},
        {60, "130 000,00"},              // 120 000 + 10 000
        {61, "3 335,00"},                // 1 335 + 2 000
        {62, "126 665,00"},              // 118 665 + 8 000
        {63, "14 340,00"},               // 12 900 + 1 440
        {87, ""}, {88, ""}, {89, ""}, {90, ""},
        {91, "16 452,00"},
        {92, ""},
        {95, "110 213,00"},              // 126 665 - 16 452
        {96, ""},
        {97, ""}, {98, ""}, {99, ""}, {100, ""}, {101, ""}, {102, ""},
        {103, "110 213,00"},
        {104, "110 213"},                // the base in whole złoty
        {105, "22 738,22"},              // 14 839,02 + 32 % x (110 213 - 85 528 = 24 685) = 14 839,02 + 7 899,20
        {107, "22 738,22"},
        {108, "8 024,97"},               // below the tax: deducted whole
        {109, ""}, {112, ""}, {113, ""},
        {114, "14 713,25"},              // 22 738,22 - 8 024,97
        {116, ""}, {117, ""},
        {118, "14 713"},                 // 25 gr dropped
        {119, "14 340,00"},
        {120, "373"},                    // 14 713 - 14 340 to pay
        {121, "0"},
        {124, "147,10"},                 // 1 % of 14 713 = 147,13, cut to tenths of a złoty
    });
    ExpectOnlyMessages(set, {{438, {Notice(QStringLiteral("W poz.38 kwotę kosztów uzyskania przychodu ograniczono do "
                                                          "przysługującego limitu kosztów z jednego stosunku pracy w "
                                                          "wysokości 1 335,00 zł."))}}});
}

TEST(Pit37Returns, SpousesJointly)
{
    Pit37Set set;
    Identification(set, {2});
    set.Put({{2, "92071300002"}, {24, "KOWALSKA"}, {25, "ANNA"}, {27, "POLSKA"}, {28, "MAZOWIECKIE"},
             {29, "WARSZAWA"}, {30, "WARSZAWA"}, {32, "10"}, {34, "WARSZAWA"}, {35, "02-500"}, {36, "WARSZAWA"}});
    set.Put({// taxpayer: employment 60 000, costs at the limit 1 335, advances 6 000
             {37, "60000"}, {438, "1335"}, {41, "6000"},
             // spouse: employment 30 000 commuting from another town (costs 1 668,72), advances 2 300;
             // a pension of 12 000, advances 1 100
             {64, "30000"}, {467, "1668,72"}, {68, "2300"}, {69, "12000"}, {71, "1100"},
             // social contributions 13,71 % of 60 000 and of 30 000
             {291, "8226"}, {392, "4113"},
             // health: 7,75 % of 51 774 = 4 012,485 withheld as 4 012,49; spouse 7,75 % of 25 887
             // = 2 006,24 plus 7,75 % of the pension 930,00
             {308, "4012,49"}, {309, "2936,24"}});
    set.Recalc();

    ExpectShown(set, {
        {26, "13-07-1992"},
        {38, "1 335,00"}, {39, "58 665,00"}, {40, ""},
        {60, "60 000,00"}, {61, "1 335,00"}, {62, "58 665,00"}, {63, "6 000,00"},
        {65, "1 668,72"},                // at the commuting limit: not cut
        {66, "28 331,28"},               // 30 000 - 1 668,72
        {67, ""},
        {70, "12 000,00"},               // a pension has no costs
        {87, "42 000,00"},               // 30 000 + 12 000
        {88, "1 668,72"},
        {89, "40 331,28"},               // 28 331,28 + 12 000
        {90, "3 400,00"},                // 2 300 + 1 100
        {91, "8 226,00"}, {92, "4 113,00"},
        {95, "50 439,00"},               // 58 665 - 8 226
        {96, "36 218,28"},               // 40 331,28 - 4 113
        {103, "86 657,28"},
        {104, "43 329"},                 // half of 86 657,28 = 43 328,64, rounded up
        {105, "14 486,40"},              // 2 x (18 % x 43 329 - 556,02) = 2 x (7 799,22 - 556,02)
        {107, "14 486,40"},
        {108, "4 012,49"}, {109, "2 936,24"},
        {114, "7 537,67"},               // 14 486,40 - 4 012,49 - 2 936,24
        {118, "7 538"},                  // 67 gr rounded up
        {119, "9 400,00"},               // 6 000 + 3 400
        {120, "0"},
        {121, "1 862"},                  // 9 400 - 7 538 overpaid
    });
    ExpectOnlyMessages(set, {});
}

TEST(Pit37Returns, SingleParentWithTheChildRelief)
{
    Pit37Set set;
    Identification(set, {4});
    TFormulData* pito = set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"), set.Return());
    // two children the whole year, the relief computed from part E: 2 x 12 x 92,67 = 2 224,08
    set.Put(pito, {{3, "2012"}, {91, "05231512348"}, {101, "08230112342"}, {335, "2"}});
    set.Tick(pito, 95, {1});
    set.Tick(pito, 105, {1});
    set.Put({{37, "50000"}, {438, "1335"}, {41, "5100"},
             // 13,71 % of 50 000; health 7,75 % of 43 145 = 3 343,7375
             {291, "6855"}, {308, "3343,74"}});
    set.Recalc();

    ExpectShown(set, {
        {5, "2012"},
        {38, "1 335,00"}, {39, "48 665,00"},
        {60, "50 000,00"}, {61, "1 335,00"}, {62, "48 665,00"}, {63, "5 100,00"},
        {91, "6 855,00"},
        {95, "41 810,00"},               // 48 665 - 6 855
        {96, ""}, {97, ""}, {98, ""},
        {103, "41 810,00"},
        {104, "20 905"},                 // half the income
        {105, "6 413,76"},               // 2 x (18 % x 20 905 - 556,02) = 2 x (3 762,90 - 556,02)
        {107, "6 413,76"},
        {108, "3 343,74"},
        {112, "2 224,08"},               // fits into 6 413,76 - 3 343,74 = 3 070,02
        {113, ""},
        {114, "845,94"},                 // 6 413,76 - 3 343,74 - 2 224,08
        {118, "846"},
        {119, "5 100,00"},
        {120, "0"},
        {121, "4 254"},                  // 5 100 - 846
        {128, "1"},                      // one PIT/O attached
    });
    ExpectOnlyMessages(set, {});
}

} // namespace
