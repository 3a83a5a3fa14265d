// Whole PIT-36L returns for 2012, computed by hand from the law and checked position by
// position. The law's figures for 2012:
//  - business income is taxed at a flat 19 % (art. 30c ust. 1) on the base rounded to whole
//    złoty (Ordynacja podatkowa art. 63 § 1), and so is the tax due;
//  - social contributions are deducted from income (art. 30c ust. 2 with art. 26 ust. 1
//    pkt 2), and so are the IKZE payments, at most 1,2 times the forecast average pay,
//    1,2 x 3 359,00 = 4 030,80 zł (art. 26 ust. 1 pkt 2b);
//  - a loss of past years is deducted from the income of its own source (art. 9 ust. 3);
//  - the health contribution, at most 7,75 % of its base, is deducted from the tax
//    (art. 27b); for 2012 the monthly base of a business is 2 951,25 zł, so at most
//    228,72 zł a month, 2 744,64 zł a year;
//  - income of special branches of agriculture is added to the business income (art. 30c
//    ust. 1 and 3).
// The returns go through the engine as the document window drives it (the program's batch
// road is not on this branch yet).

#include "Pit36LTestSupport.h"

#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"

#include <gtest/gtest.h>

namespace {

using Shown = TShownTexts;

void Identification(Pit36LSet& Set)
{
    Set.Put({{1, "5260250995"}, {5, "Urząd Skarbowy Warszawa-Mokotów"}, {7, "KOWALSKI"}, {8, "JAN"},
             {9, "01-01-1970"}, {10, "POLSKA"}, {11, "MAZOWIECKIE"}, {12, "WARSZAWA"}, {13, "WARSZAWA"},
             {14, "PUŁAWSKA"}, {15, "10"}, {17, "WARSZAWA"}, {18, "02-500"}, {19, "WARSZAWA"}});
    Set.Tick(6, {1});
}

TEST(Pit36LReturns, BusinessWithContributionsAndIkzeAboveTheLimit)
{
    Pit36LSet set;
    Identification(set);
    // the books: revenue 200 000, costs 80 000, one PIT/B
    set.AddPitB(1, "200000", "80000", "1");
    set.Put({{334, "11000"},  // social contributions paid in 2012
             {336, "5000"},   // IKZE payments above the yearly limit
             {350, "2744,64"}, // 12 x 228,72
             {27, "16500"}, {58, "16500"},
             {105, "0000012345"}});
    set.Recalc();

    ExpectShown(set, {
        {4, "2012"},             // no year typed: the tax year
        {323, "200 000,00"},     // from PIT/B
        {424, "80 000,00"},
        {23, "200 000,00"}, {24, "80 000,00"},
        {25, "120 000,00"},      // 200 000 - 80 000
        {26, ""},
        {1025, "120 000,00"}, {1026, "0,00"},
        {33, ""},
        {34, "11 000,00"},
        {36, "4 030,80"},        // cut to the 2012 limit
        {37, "104 969,20"},      // 120 000 - 11 000 - 4 030,80
        {44, "104 969,20"},
        {45, "104 969"},         // whole złoty, 20 gr down
        {46, "19 944,11"},       // 19 % of 104 969
        {48, ""},
        {49, "19 944,11"},
        {50, "2 744,64"},
        {52, ""},
        {53, "17 199,47"},       // 19 944,11 - 2 744,64
        {54, "17 199"},          // whole złoty, 47 gr down
        {55, "16 500,00"},
        {56, "699,00"}, {57, "0,00"},
        {66, "699,00"},          // 17 199 - 16 500 paid
        {67, "0,00"},
        {106, "171,90"},         // 1 % of 17 199, cut to whole 10 gr (art. 45c)
        {110, "1"},
    });
    ExpectOnlyMessages(set, {{36, {Notice(QStringLiteral("W poz.36 kwotę wpłat na indywidualne konto zabezpieczenia "
                                                         "emerytalnego (IKZE) skorygowano do górnego limitu 4 030,80 zł."))}}});
}

TEST(Pit36LReturns, LossOfPastYearsAndSpecialBranchesOfAgriculture)
{
    Pit36LSet set;
    Identification(set);
    set.AddPitB(1, "90000", "40000", "1");
    set.Put({{28, "30000"}, {29, "10000"},       // special branches: income 20 000
             {133, "8000"}, {233, "strata z 2010 r. - działalność gospodarcza"},
             {334, "9500"}, {350, "2744,64"},
             {27, "7800"}, {58, "7800"}});
    set.Recalc();

    ExpectShown(set, {
        {25, "50 000,00"},       // 90 000 - 40 000
        {30, "20 000,00"}, {31, ""},
        {33, "8 000,00"},        // half of a 2010 loss of 16 000, within the business income
        {34, "9 500,00"},
        {36, ""},
        {37, "52 500,00"},       // 50 000 + 20 000 - 8 000 - 9 500
        {45, "52 500"},
        {46, "9 975,00"},        // 19 % of 52 500
        {49, "9 975,00"},
        {50, "2 744,64"},
        {53, "7 230,36"},
        {54, "7 230"},
        {55, "7 800,00"},
        {56, "0,00"}, {57, "570,00"},
        {66, "0,00"},
        {67, "570,00"},          // 7 800 paid - 7 230 due: overpaid
    });
    ExpectOnlyMessages(set, {});
}

// Business in Poland and through two permanent establishments abroad, one PIT/ZG (part C.2)
// for each state; the tax paid there is credited (art. 30c ust. 4 with art. 27 ust. 9) in each
// state up to the part of the Polish tax that falls on that state's income.
//
//  Poland (PIT/B): revenue 200 000,00, costs 80 000,00.
//  Germany (PIT/ZG 1): revenue 60 000,00, costs 20 000,00: income 40 000,00; tax 10 000,00.
//  Czech Republic (PIT/ZG 2): revenue 30 000,00, costs 10 000,00: income 20 000,00; tax
//  1 000,00.
//
//  325 = 90 000,00   524 = 30 000,00   23 = 290 000,00   24 = 110 000,00   25 = 180 000,00
//   37 = 44 = 180 000,00;  45 = 180 000;  46 = 19 % = 34 200,00;  348 = 11 000,00
//   limits out of the whole income 180 000,00:
//     Germany 34 200,00 x 40 000 / 180 000 = 7 600,00 (below the 10 000,00 paid)
//     Czech Republic 34 200,00 x 20 000 / 180 000 = 3 800,00 (above the 1 000,00 paid)
//   48 = 7 600,00 + 1 000,00 = 8 600,00 (one limit for both, 11 400,00, would credit all
//        11 000,00, 2 400,00 of German tax that the German income does not bear)
//   49 = 53 = 34 200,00 - 8 600,00 = 25 600,00;  54 = 25 600;  56 = 66 = 25 600,00
TEST(Pit36LReturns, ForeignTaxCreditedStateByState)
{
    Pit36LSet set;
    Identification(set);
    set.AddPitB(1, "200000", "80000", "1");
    const auto foreignCopy = [&set](int Copy, const char* Country, const char* Revenue, const char* Costs, const char* Tax) {
        TFormulData* zg = set.Add(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG36L_Z") + QString::number(Copy), set.Return());
        set.Put(zg, {{1, "5260250995"}, {3, "KOWALSKI"}, {4, "JAN"}, {5, "01-01-1970"}, {6, Country}, {30, Tax}});
        // the revenue and costs of 29 are sub-fields its unit makes
        for (const auto& [n, text] : {std::pair{129, Revenue}, std::pair{229, Costs}}) {
            TFormulField* field = zg->FindOrAddField(QString::number(n), QString(), true, nullptr);
            field->SetDataType(fdt_Amount);
            field->SetValue(QString::fromUtf8(text));
        }
    };
    foreignCopy(1, "NIEMCY", "60000", "20000", "10000");
    foreignCopy(2, "CZECHY", "30000", "10000", "1000");
    set.Recalc();

    ExpectShown(set, {
        {325, "90 000,00"}, {524, "30 000,00"},
        {23, "290 000,00"}, {24, "110 000,00"},
        {25, "180 000,00"},
        {37, "180 000,00"}, {44, "180 000,00"},
        {45, "180 000"},
        {46, "34 200,00"},
        {348, "11 000,00"},
        {48, "8 600,00"},
        {49, "25 600,00"},
        {53, "25 600,00"},
        {54, "25 600"},
        {56, "25 600,00"},
        {66, "25 600,00"},
        {112, "2"},
    });
    ExpectOnlyMessages(set, {});
}

} // namespace
