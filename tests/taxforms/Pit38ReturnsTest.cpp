// Whole PIT-38 and PIT-39 returns for 2012, computed by hand from the law:
//  - PIT-38 (art. 30b): 19 % of the income from selling securities and derivatives, the
//    income being revenue less costs, less the losses of past years; tax paid abroad is
//    credited up to the share of the Polish tax that falls on the foreign income
//    (art. 30b ust. 5a);
//  - PIT-39 (art. 30e): 19 % of revenue less costs (costs raised by past depreciation
//    write-offs), less the income spent on own housing within two years (art. 21 ust. 1
//    pkt 131), exempt in the share the expenses bear to the revenue;
//  - the base and the tax are rounded to whole złoty (Ordynacja podatkowa art. 63 § 1).

#include "Pit38TestSupport.h"

#include "taxforms/main/PIT39_4.h"

#include <gtest/gtest.h>

namespace {

using Expected = std::vector<std::pair<int, const char*>>;

void ExpectTexts(const ZGReturnSet& Set, const Expected& Values)
{
    for (const auto& [n, text] : Values)
        EXPECT_EQ(Set.Text(n), QString::fromUtf8(text)) << "position " << n;
}

TEST(Pit38Returns, GainWithoutPitZG)
{
    ZGReturnSet set(QStringLiteral("PIT38_8"));
    // shares sold for 25 000,60 bought for 15 000; other revenue 500 with costs 100; a loss
    // of 2 000 carried from 2010
    set.Put({{20, "25000.60"}, {21, "15000"}, {322, "500"}, {423, "100"}, {28, "2000"}, {30, "19"}});
    set.Recalc();
    // income 25 500,60 - 15 100 = 10 400,60; base 8 400,60 -> 8 401; tax 19 % = 1 596,19 -> 1 596
    ExpectTexts(set, {{22, "500,00"}, {23, "100,00"}, {24, "25 500,60"}, {25, "15 100,00"}, {26, "10 400,60"},
                      {27, ""}, {29, "8 401"}, {31, "1 596,19"}, {32, ""}, {34, "1 596"}, {35, "0,00"},
                      {43, "1 596,00"}, {44, "0,00"}, {63, ""}});
}

TEST(Pit38Returns, LossWithPitZG)
{
    ZGReturnSet set(QStringLiteral("PIT38_8"));
    TFormulData* zg = set.AddZG(QStringLiteral("PITZG38_Z1"));
    set.PutHidden(zg, 131, "1000");
    set.PutHidden(zg, 231, "500");
    set.Put(zg, {{32, "50"}});
    set.Put({{20, "5000"}, {21, "8000"}, {30, "19"}});
    set.Recalc();
    // revenue 6 000 against costs 8 500: a loss of 2 500, no tax, no credit for the 50 paid abroad
    ExpectTexts(set, {{323, "1 000,00"}, {424, "500,00"}, {332, "50,00"}, {22, "1 000,00"}, {23, "500,00"},
                      {24, "6 000,00"}, {25, "8 500,00"}, {26, ""}, {27, "2 500,00"}, {29, "0"}, {31, "0,00"},
                      {32, "0,00"}, {34, "0"}, {43, "0,00"}, {44, "0,00"}, {63, "1"}});
}

TEST(Pit39Returns, SaleWithHousingExemption)
{
    ZGReturnSet set(QStringLiteral("PIT39_4"));
    // a flat sold for 300 000 (bought for 180 000, improvements 20 000); 60 000 of the money
    // spent on a new flat
    set.Put({{320, "300000"}, {421, "200000"}, {325, "60000"}});
    set.Recalc();
    // income 100 000; exempt 100 000 x 60 000 / 300 000 = 20 000; base 80 000; tax 15 200
    ExpectTexts(set, {{20, "300 000,00"}, {21, "200 000,00"}, {23, "100 000,00"}, {24, ""}, {25, "20 000,00"},
                      {26, "80 000"}, {27, "15 200,00"}, {28, ""}, {29, "15 200"}, {36, "15 200,00"}, {37, "0,00"},
                      {56, ""}});
}

TEST(Pit39Returns, LossWithPitZGAndNoExemption)
{
    ZGReturnSet set(QStringLiteral("PIT39_4"));
    TFormulData* zg = set.AddZG(QStringLiteral("PITZG39_Z1"));
    set.PutHidden(zg, 133, "40000");
    set.PutHidden(zg, 233, "45000");
    set.PutHidden(zg, 333, "1000");
    set.Put(zg, {{34, "300"}});
    set.Put({{320, "10000"}, {421, "12000"}});
    set.Recalc();
    // revenue 50 000, costs 57 000, depreciation 1 000 added back: a loss of 6 000 and no tax
    ExpectTexts(set, {{321, "40 000,00"}, {422, "45 000,00"}, {322, "1 000,00"}, {328, "300,00"},
                      {20, "50 000,00"}, {21, "57 000,00"}, {22, "1 000,00"}, {23, ""}, {24, "7 000,00"},
                      {25, ""}, {26, "0"}, {27, "0,00"}, {28, "0,00"}, {29, "0"}, {36, "0,00"}, {37, "0,00"},
                      {56, "1"}});
}

TEST(Pit39Returns, ForeignSaleCreditLimitedToTheForeignShare)
{
    ZGReturnSet set(QStringLiteral("PIT39_4"));
    TFormulData* zg = set.AddZG(QStringLiteral("PITZG39_Z1"));
    set.PutHidden(zg, 133, "100000");
    set.PutHidden(zg, 233, "60000");
    set.Put(zg, {{34, "9000"}});
    set.Put({{320, "50000"}, {421, "30000"}});
    set.Recalc();
    // income 60 000 of which 40 000 foreign; tax 11 400; credit up to 11 400 x 40/60 = 7 600
    ExpectTexts(set, {{20, "150 000,00"}, {23, "60 000,00"}, {26, "60 000"}, {27, "11 400,00"}, {28, "7 600,00"},
                      {29, "3 800"}, {36, "3 800,00"}});
}

} // namespace
