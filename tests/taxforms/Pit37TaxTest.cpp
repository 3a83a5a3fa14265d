// Sections D to G of PIT-37: deductions from income, the tax by the scale, deductions from
// tax with the PIT/O amounts, and the settlement.

#include "Pit37TestSupport.h"

#include <gtest/gtest.h>

namespace {

// One way of ticking position 6, with the figures it must give for the same income. Boxes only
// views an array that lives as long as the table the case is written in, so a case must not be
// kept beyond that table.
struct MethodCase {
    std::initializer_list<int> Boxes;
    const char* Base;
    const char* Tax;
};

TEST(Pit37Tax, JointlyAndAsASingleParentTheTaxIsTwiceTheTaxOnHalfTheIncome)
{
    // income 100 000: alone 14 839,02 + 32 % x 14 472 = 19 470,06;
    // halved 2 x (18 % x 50 000 - 556,02) = 16 887,96
    const MethodCase cases[] = {
        {{1}, "100 000", "19 470,06"},
        {{2}, "50 000", "16 887,96"},
        {{3}, "50 000", "16 887,96"},
        {{4}, "50 000", "16 887,96"},
    };
    for (const MethodCase& c : cases) {
        Pit37Set set;
        set.Tick(6, c.Boxes);
        set.Edit(37, QStringLiteral("100000"));
        // The income in 103 stays whole under each method; the halving shows first in 104, and 105
        // already holds the doubled tax.
        EXPECT_EQ(set.Text(103), QStringLiteral("100 000,00"));
        EXPECT_EQ(set.Text(104), QLatin1String(c.Base)) << "box " << *c.Boxes.begin();
        EXPECT_EQ(set.Text(105), QString::fromUtf8(c.Tax)) << "box " << *c.Boxes.begin();
        EXPECT_EQ(set.Messages(6), QStringList());
    }
}

// With nothing ticked the figures are those of box 1 in the test above: the calculation is not
// refused, and the doubt goes into hints on position 6.
TEST(Pit37Tax, WithoutAMethodTheTaxIsComputedAloneAndPositionSixIsAskedFor)
{
    Pit37Set set;
    set.Edit(37, QStringLiteral("100000"));
    EXPECT_EQ(set.Text(104), QStringLiteral("100 000"));
    EXPECT_EQ(set.Text(105), QStringLiteral("19 470,06"));
    const QStringList on6 = set.Messages(6);
    // Looked up with contains, so other messages on position 6, and their order, do not matter
    // here.
    EXPECT_TRUE(on6.contains(Hint(QStringLiteral("Nie zaznaczono kwadratu w poz.6!"))));
    EXPECT_TRUE(on6.contains(Hint(QStringLiteral("Ponieważ w poz.6 nie zaznaczono żadnego kwadratu nie ma pewności że "
                                                 "podstawa opodatkowania w poz.104 jest poprawnie obliczona! Należy "
                                                 "zaznaczyć kwadrat w poz.6!"))));
    EXPECT_TRUE(on6.contains(Hint(QStringLiteral("Ponieważ w poz.6 nie zaznaczono żadnego kwadratu nie ma pewności że "
                                                 "podatek w poz.105 jest poprawnie obliczony! Należy zaznaczyć kwadrat "
                                                 "w poz.6!"))));
}

TEST(Pit37Tax, TheBaseIsRoundedToWholeZlotyBeforeTheScale)
{
    Pit37Set set;
    set.Tick(6, {1});
    // 85 527,50 rounds up to 85 528, the first złoty of the upper band: 14 839,02
    set.Edit(37, QStringLiteral("85527,50"));
    EXPECT_EQ(set.Text(104), QStringLiteral("85 528"));
    // The scale applied to the unrounded 85 527,50 would give 18 % x 85 527,50 - 556,02 = 14
    // 838,93, so the last digits prove that rounding comes first.
    EXPECT_EQ(set.Text(105), QStringLiteral("14 839,02"));
    // 3 089,49 rounds down to 3 089: 18 % is 556,02 and no tax is left
    set.Edit(37, QStringLiteral("3089,49"));
    EXPECT_EQ(set.Text(104), QStringLiteral("3 089"));
    // Unrounded, 3 089,49 would still leave a tax of 0,09.
    EXPECT_EQ(set.Text(105), QStringLiteral("0,00"));
}

// Income is 10 000 - 1 335 = 8 665, so contributions of 9 000 are cut to 8 665 and 95 comes to
// exactly zero, not below. The cut must also be reported on the position that was changed.
TEST(Pit37Tax, SocialContributionsAreDeductedUpToTheIncome)
{
    Pit37Set set;
    set.Tick(6, {1});
    set.Put({{37, "10000"}, {438, "1335"}});
    // The amounts from Put are in place before this Edit. The tests here read results only after
    // an Edit or an explicit Recalc, so the last input step has to be one of these.
    set.Edit(291, QStringLiteral("9000"));
    EXPECT_EQ(set.Text(91), QStringLiteral("8 665,00"));
    EXPECT_EQ(set.Text(95), QStringLiteral("0,00"));
    EXPECT_EQ(set.Messages(91), QStringList{Notice(QStringLiteral("W poz.91 skorygowano kwotę składki na ubezpieczenia "
                                                                  "społeczne podatnika do wysokości dochodu z poz.62."))});
}

// The taxpayer's contribution is taken first and in full; the spouse's gets only what is left, 6
// 087,96 - 5 000 = 1 087,96 of the 2 000 typed. Only 109 is corrected, so the notice is expected
// there.
TEST(Pit37Tax, HealthContributionsAreDeductedUpToTheTax)
{
    Pit37Set set;
    set.Tick(6, {2});
    // 40 000 jointly: 2 x (18 % x 20 000 - 556,02) = 6 087,96
    set.Put({{37, "20000"}, {64, "20000"}, {308, "5000"}});
    set.Edit(309, QStringLiteral("2000"));
    EXPECT_EQ(set.Text(107), QStringLiteral("6 087,96"));
    EXPECT_EQ(set.Text(108), QStringLiteral("5 000,00"));
    EXPECT_EQ(set.Text(109), QStringLiteral("1 087,96"));
    EXPECT_EQ(set.Text(114), QStringLiteral("0,00"));
    EXPECT_EQ(set.Messages(109),
              QStringList{Notice(QStringLiteral("W poz.109 skorygowano kwotę składki na ubezpieczenie zdrowotne małżonka "
                                                "do wysokości podatku z poz.107 pomniejszonego o składkę podatnika."))});
}

// Deductions of both spouses as entered in PIT/O positions 42 and 43, and the parts of them
// expected in 112 and 113 when 600 of tax is left.
struct SharingCase {
    const char* Taxpayer;
    const char* Spouse;
    const char* Share112;
    const char* Share113;
};

// When the two deductions together exceed the tax left, each gets its proportion of it: for 300
// and 900, 600 x 300 / 1 200 = 150 and 600 x 900 / 1 200 = 450. The shares add up to the 600,
// whichever spouse claims more.
TEST(Pit37Tax, PitODeductionsShareTheTaxLeftInProportion)
{
    const SharingCase cases[] = {
        {"500", "500", "300,00", "300,00"},
        {"300", "900", "150,00", "450,00"},
        {"200", "100", "200,00", "100,00"},  // they fit: nothing is shared
    };
    for (const SharingCase& c : cases) {
        Pit37Set set;
        set.Tick(6, {2});
        TFormulData* pito = set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"), set.Return());
        set.Freeze(pito);
        set.Put(pito, {{42, c.Taxpayer}, {43, c.Spouse}});
        // tax 6 087,96 less health contributions 5 487,96 leaves 600
        set.Put({{37, "20000"}, {64, "20000"}, {308, "3000"}, {309, "2487,96"}});
        set.Recalc();
        EXPECT_EQ(set.Text(112), QLatin1String(c.Share112)) << c.Taxpayer << "/" << c.Spouse;
        EXPECT_EQ(set.Text(113), QLatin1String(c.Share113)) << c.Taxpayer << "/" << c.Spouse;
        // The row that fits is recognised by its expected 200,00, so a new row in which sharing
        // takes place must not expect that figure in 112. For the fitting row both positions must
        // carry no message at all.
        const bool shared = QLatin1String(c.Share112) != QLatin1String("200,00");
        EXPECT_EQ(set.Messages(112),
                  shared ? QStringList{Notice(QStringLiteral(
                               "Przeniesiono odliczenia podatnika z poz.42 zał. PIT/O tak, aby suma odliczeń z poz.112 i "
                               "113 nie przekraczała kwoty podatku po odjęciu kwoty składek na ubezp. zdrowotne."))}
                         : QStringList());
        EXPECT_EQ(set.Messages(113),
                  shared ? QStringList{Notice(QStringLiteral(
                               "Przeniesiono odliczenia małżonka z poz.43 zał. PIT/O tak, aby suma odliczeń z poz.112 i "
                               "113 nie przekraczała kwoty podatku po odjęciu kwoty składek na ubezp. zdrowotne."))}
                         : QStringList());
    }
}

// Of the 6 000 entered in PIT/O only the 5 000 of income is carried to 97, which brings 103 to
// zero instead of -1 000.
TEST(Pit37Tax, PitOIncomeDeductionsStopAtTheIncome)
{
    Pit37Set set;
    set.Tick(6, {1});
    TFormulData* pito = set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"), set.Return());
    set.Freeze(pito);
    set.Put(pito, {{28, "6000"}});
    set.Edit(37, QStringLiteral("5000"));
    EXPECT_EQ(set.Text(97), QStringLiteral("5 000,00"));
    EXPECT_EQ(set.Text(103), QStringLiteral("0,00"));
    EXPECT_EQ(set.Messages(97), QStringList{Notice(QStringLiteral(
                                    "Przeniesiono odliczenia podatnika z poz.28 zał. PIT/O w wysokości dochodu z poz.95."))});
}

TEST(Pit37Tax, DeductionsTypedWithoutTheirAttachmentStayWithAHint)
{
    Pit37Set set;
    set.Tick(6, {1});
    set.Put({{37, "50000"}});
    set.Edit(97, QStringLiteral("500"));
    // The typed text stays as it was, without the grosze a calculated amount shows, yet it still
    // counts: 50 000 - 500 = 49 500.
    EXPECT_EQ(set.Text(97), QStringLiteral("500"));
    EXPECT_EQ(set.Text(103), QStringLiteral("49 500,00"));
    EXPECT_TRUE(set.Messages(97).contains(Hint(
        QStringLiteral("Kwotę odliczeń od dochodu wpisuje się na załączniku PIT/O. Proszę dołączyć i wypełnić PIT/O."))));
}

TEST(Pit37Tax, TheSettlementIsInWholeZloty)
{
    Pit37Set set;
    set.Tick(6, {1});
    // tax 18 % x 20 000 - 556,02 = 3 043,98, due 3 044; advances with grosze typed against the law
    set.Put({{37, "20000"}, {41, "2500,40"}, {44, "100,10"}});
    set.Recalc();
    EXPECT_EQ(set.Text(118), QStringLiteral("3 044"));
    EXPECT_EQ(set.Text(119), QStringLiteral("2 600,50"));
    EXPECT_EQ(set.Text(120), QStringLiteral("444"));  // 443,50 rounded up
    // Position 44 keeps its 100,10, so the advances are now 3 600,10 against 3 044 due: 120 drops
    // to zero and the excess of 556,10 moves to 121.
    set.Put({{41, "3500"}});
    set.Recalc();
    EXPECT_EQ(set.Text(120), QStringLiteral("0"));
    EXPECT_EQ(set.Text(121), QStringLiteral("556"));  // 556,10 rounded down
}

// The first row goes out of range by adding, the second by subtracting a negative amount, so both
// operations have to stop the calculation.
TEST(Pit37Tax, AmountsBeyondTheRangeStopTheCalculationInsteadOfWrappingRound)
{
    const std::vector<std::vector<std::pair<int, const char*>>> inputs = {
        {{37, "900000000000000"}, {45, "900000000000000"}},   // the revenues overflow their total
        {{37, "900000000000000"}, {291, "-900000000000000"}},  // the income less the contributions
    };
    for (const auto& typed : inputs) {
        Pit37Set set;
        set.Tick(6, {1});
        // Both amounts are in their fields before the single Recalc, which then meets them
        // together.
        for (const auto& [n, text] : typed)
            set.Field(n)->SetValue(QLatin1String(text));
        set.Recalc();
        // The message is looked for on the document, not on a position. The second position typed,
        // 45 or 291, names the failing row, since both rows begin with 37.
        EXPECT_TRUE(set.DocumentMessages().contains(Severe(QStringLiteral(
            "Obliczenia przerwano, bo wynik przekroczył dopuszczalny zakres. Wartości w formularzu mogą być niepełne."))))
            << typed[1].first;
    }
}

} // namespace
