// Whole PIT-38 and PIT-39 returns for 2012, computed by hand from the law:
//  - PIT-38 (art. 30b): 19 % of the income from selling securities and derivatives, the
//    income being revenue less costs, less the losses of past years; tax paid abroad is
//    credited up to the share of the Polish tax that falls on the foreign income
//    (art. 30b ust. 5a);
//  - PIT-39 (art. 30e): 19 % of revenue less costs (costs raised by past depreciation
//    write-offs), less the income spent on own housing within two years (art. 21 ust. 1
//    pkt 131), exempt in the share the expenses bear to the revenue;
//  - the base and the tax are rounded to whole złoty (Ordynacja podatkowa art. 63 § 1);
//  - the credit for tax paid abroad is limited in each state on its own (art. 30b ust. 5a,
//    art. 30e ust. 8): the tax paid in a state up to the part of the Polish tax that falls on
//    the income from that state; a state with a loss has no room, and the room one state
//    leaves does not take another's excess.

#include "Pit38TestSupport.h"

#include "formmodel/fields/FormulField.h"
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

// Several sales in a year: each is exempt on its own, in the share its own proceeds went on
// housing. A flat sold in March for 400 000 (income 90 000), 240 000 of it spent on a new flat
// in June; a garage sold in December for 120 000 (income 30 000), nothing of it spent so.
// Exempt: 90 000 x 240 000 / 400 000 = 54 000. The form's one share over the year gives
// 120 000 x 240 000 / 520 000 = 55 384,62; the taxpayer locks 25 and types the sum.
TEST(Pit39Returns, SeveralSalesExemptSaleBySale)
{
    ZGReturnSet set(QStringLiteral("PIT39_4"));
    set.Put({{320, "520000"}, {421, "400000"}, {325, "240000"}});
    set.Recalc(true);
    ExpectTexts(set, {{23, "120 000,00"}, {25, "55 384,62"}, {26, "64 615"}, {27, "12 276,85"}});

    // A locked sum is taken within the year's income and the year's housing expenses (each
    // sale's exempt income is at most what of its proceeds went on housing); outside, it is a
    // mismatch. The income is 120 000.
    TFormulField* exempt = set.Field(set.Return(), 25);
    const struct {
        const char* expenses;
        const char* typed;
        bool taken;
    } rows[] = {{"240000", "54000", true},      {"240000", "0", true},     {"240000", "120000", true},
                {"240000", "120000.01", false}, {"240000", "-1", false},   {"1000", "1000", true},
                {"1000", "1000.01", false},     {"1000", "120000", false}, {"", "54000", false},
                {"", "0.01", false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.expenses) + " / " + r.typed);
        exempt->SetNoCalc(true);
        set.Put({{325, r.expenses}, {25, r.typed}});
        set.Recalc(true);
        EXPECT_EQ(exempt->ErrorCode() == TFieldError::Mismatch, !r.taken);
        const bool noticed = set.Messages(25).join(QLatin1Char('|')).contains(QStringLiteral("sumę tych kwot"));
        EXPECT_EQ(noticed, r.taken) << set.Messages(25).join(QLatin1Char('|')).toStdString();
    }
    set.Put({{325, "240000"}, {25, "54000"}});
    set.Recalc(true);
    // base 66 000; tax 12 540: 263,08 more than with the pooled share
    EXPECT_EQ(set.Amount(25), Currency::fromZloty(54000));
    ExpectTexts(set, {{26, "66 000"}, {27, "12 540,00"}, {29, "12 540"}, {36, "12 540,00"}});

    // one sale: unlocked, 25 is computed again
    exempt->SetNoCalc(false);
    set.Recalc(true);
    ExpectTexts(set, {{25, "55 384,62"}});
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

// One state's PIT/ZG: revenue, costs, depreciation added back (PIT-39 only) and tax paid
// there; nullptr leaves the position empty.
struct ForeignState {
    const char* Revenue;
    const char* Costs;
    const char* Depreciation;
    const char* Tax;
};

struct CreditCase {
    const char* Name;
    bool Pit39;
    Expected Domestic; // the return's own positions
    std::vector<ForeignState> States;
    const char* Tax;    // PIT-38 31, PIT-39 27
    const char* Credit; // PIT-38 32, PIT-39 28
};

TEST(ZGReturns, ForeignTaxCreditedStateByState)
{
    const CreditCase cases[] = {
        // pooled: 2 500; per state min(2 500, 3 800 x 10/20) + 0
        {"two states, one without tax", false, {{30, "19"}}, {{"10000", nullptr, nullptr, "2500"}, {"10000", nullptr, nullptr, nullptr}},
         "3 800,00", "1 900,00"},
        // income 16 000 of which 8 000 foreign; 3 040 x 8/16 = 1 520, as the pooled limit
        {"one state", false, {{20, "10000"}, {21, "2000"}, {30, "19"}}, {{"10000", "2000", nullptr, "2000"}}, "3 040,00", "1 520,00"},
        // typed in the return, the form's formula: 3 800 x 10/20
        {"without PIT/ZG", false, {{20, "10000"}, {323, "10000"}, {332, "2500"}, {30, "19"}}, {}, "3 800,00", "1 900,00"},
        // A: 1 000 fits its share of 1 900; B: 2 500 above its 1 900 (pooled: 3 500)
        {"a state whose tax fits its share", false, {{30, "19"}},
         {{"10000", nullptr, nullptr, "1000"}, {"10000", nullptr, nullptr, "2500"}}, "3 800,00", "2 900,00"},
        // B's loss of 3 000 lowers the whole income, not A's limit (pooled: 3 800 x 7/20 = 1 330)
        {"a state with a loss", false, {{20, "13000"}, {30, "19"}},
         {{"10000", nullptr, nullptr, "1000"}, {"5000", "8000", nullptr, "500"}}, "3 800,00", "1 000,00"},
        // 3 800 x 6/20 = 1 140 of 1 500; nothing of B; C's 500 within 760 (pooled: 2 000)
        {"three states", false, {{20, "6000"}, {30, "19"}},
         {{"6000", nullptr, nullptr, "1500"}, {"4000", nullptr, nullptr, nullptr}, {"5000", "1000", nullptr, "500"}},
         "3 800,00", "1 640,00"},
        // 60 000 of which 40 000 foreign: 11 400 x 40/60 = 7 600, as the pooled limit
        {"one state", true, {{320, "50000"}, {421, "30000"}}, {{"100000", "60000", nullptr, "9000"}}, "11 400,00",
         "7 600,00"},
        // A: 30 000 with the write-offs, 7 600 x 30/40 = 5 700 of 6 000 (pooled: 6 000)
        {"two states, one without tax", true, {}, {{"50000", "30000", "10000", "6000"}, {"20000", "10000", nullptr, nullptr}},
         "7 600,00", "5 700,00"},
        // A: 7 600 x 20/40 = 3 800 of 5 000; B a loss; C: 500 within 950 (pooled: 7 600 x 20/40)
        {"three states, one with a loss", true, {{320, "20000"}},
         {{"40000", "20000", nullptr, "5000"}, {"10000", "15000", nullptr, "1000"}, {"30000", "25000", nullptr, "500"}},
         "7 600,00", "4 300,00"},
        // a loss at home of 5 000: the whole income 5 000 is less than A's 10 000, whose share
        // 950 x 10/5 = 1 900 exceeds the tax; the credit stops at the tax, not at the 1 500 paid
        {"a state whose income exceeds the whole", false, {{20, "1000"}, {21, "6000"}, {30, "19"}},
         {{"10000", nullptr, nullptr, "1500"}}, "950,00", "950,00"},
    };
    for (const CreditCase& c : cases) {
        SCOPED_TRACE(std::string(c.Pit39 ? "PIT-39, " : "PIT-38, ") + c.Name);
        ZGReturnSet set(c.Pit39 ? QStringLiteral("PIT39_4") : QStringLiteral("PIT38_8"));
        const int revenue = c.Pit39 ? 133 : 131, costs = c.Pit39 ? 233 : 231, taxPaid = c.Pit39 ? 34 : 32;
        int copy = 0;
        for (const ForeignState& state : c.States) {
            TFormulData* zg = set.AddZG(QStringLiteral("PITZG%1_Z%2").arg(c.Pit39 ? 39 : 38).arg(++copy));
            for (const auto& [n, amount] : {std::pair{revenue, state.Revenue}, {costs, state.Costs}, {333, state.Depreciation}})
                if (amount)
                    set.PutHidden(zg, n, amount);
            if (state.Tax)
                set.Put(zg, {{taxPaid, state.Tax}});
        }
        for (const auto& [n, text] : c.Domestic)
            set.Put({{n, text}});
        set.Recalc();
        ExpectTexts(set, {{c.Pit39 ? 27 : 31, c.Tax}, {c.Pit39 ? 28 : 32, c.Credit}});
    }
}

} // namespace
