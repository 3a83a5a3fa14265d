// The tax of PIT-36 by the scale, the credits and deductions from tax, the advances, the
// lump-sum section in two columns and the settlement.

#include "Pit36TestSupport.h"

#include "formmodel/fields/FormulField.h"
#include "formmodel/definitions/SourceElement.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using TTyped = std::vector<std::pair<int, const char*>>;

// Positions that rules of earlier sections compute, set as those rules would leave them and
// kept out of their reach.
void Fixed(Pit36Set& Set, const TTyped& Values)
{
    for (const auto& [n, text] : Values) {
        Set.Field(n)->SetValue(QString::fromUtf8(text));
        Set.Field(n)->SetNoCalc(true);
    }
}

void Typed(Pit36Set& Set, const TTyped& Values)
{
    for (const auto& [n, text] : Values)
        Set.Field(n)->SetValue(QString::fromUtf8(text));
}

QString Joined(const QStringList& List)
{
    return List.join(QLatin1Char('|'));
}

const QString NoBoxAt169 = QStringLiteral(
    "nie zaznaczono żadnego kwadratu nie ma pewności, że podatek w poz.169 jest poprawnie obliczony!");

struct ScaleCase {
    const char* Name;
    int Box;  // of position 6, 0 none
    TTyped Sources;
    const char* Tax;
    const char* NoBoxLead;  // the hint on 169, or nullptr
};

TEST(Pit36Tax, TheTaxOfTheScaleWithTheRateOfTheWholeIncomeAndSplitting)
{
    // scale 2012: 18 % - 556,02 up to 85 528, then 14 839,02 + 32 % of the excess
    const std::vector<ScaleCase> cases = {
        {"alone", 1, {{165, "100000"}, {168, "100000"}}, "19470.06", nullptr},
        {"jointly: twice the tax on the halved base", 2, {{165, "100000"}, {168, "50000"}}, "16887.96", nullptr},
        {"single parent", 4, {{165, "100000"}, {168, "50000"}}, "16887.96", nullptr},
        {"no box", 0, {{165, "100000"}, {168, "100000"}}, "19470.06", "Ponieważ w poz.6 "},
        // 19 470,06 on 100 000 is 19,47 %, applied to the base of 50 000
        {"foreign income: rate of the whole", 1, {{165, "50000"}, {166, "50000"}, {168, "50000"}}, "9735", nullptr},
        // (60 000 + 20 000 + 20 000) / 2 = 50 000: 8 443,98 is 16,89 %; 2 x 16,89 % x 30 000
        {"foreign income jointly", 2, {{165, "60000"}, {166, "20000"}, {167, "20000"}, {168, "30000"}}, "10134",
         nullptr},
        {"foreign income, no box", 0, {{165, "50000"}, {166, "50000"}, {168, "50000"}}, "9735", "Ponieważ z poz.6 "},
        // the spouse's foreign income alone takes the rate route too
        {"spouse's foreign income", 2, {{165, "60000"}, {167, "40000"}, {168, "30000"}}, "10134", nullptr},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Pit36Set set;
        if (c.Box)
            set.Tick(6, {c.Box});
        Fixed(set, c.Sources);
        set.Recalc();
        EXPECT_EQ(set.Amount(169), Zl(c.Tax));
        const QStringList expected = c.NoBoxLead ? QStringList{Hint(QString::fromUtf8(c.NoBoxLead) + NoBoxAt169)} : QStringList();
        EXPECT_EQ(set.Messages(169), expected);
    }
}

TEST(Pit36Tax, AForeignPensionAsTheWholeRevenueLeavesAFifthOfTheFirstBand)
{
    struct Case {
        TTyped Sources;
        const char* Tax;
    };
    // 0,2 x 85 528 = 17 105,60 must be left of the base
    const Case cases[] = {
        {{{378, "15000"}, {421, "5000"}, {82, "15000"}, {168, "20000"}}, "2894.40"},  // 3 043,98 cut; 125 = 421
        {{{378, "10000"}, {82, "10000"}, {168, "10000"}}, "0"},                      // never below 0
        {{{378, "15000"}, {82, "20000"}, {168, "20000"}}, "3043.98"},                // other revenue too
        {{{421, "10000"}, {82, "5000"}, {125, "5000"}, {168, "20000"}}, "2894.40"},   // both columns' revenue
        {{{378, "0,0005"}, {82, "0,0005"}, {168, "20000"}}, "3043.98"},              // no pension below 0,001 zł
    };
    for (const Case& c : cases) {
        Pit36Set set;
        set.Tick(6, {1});
        Fixed(set, c.Sources);
        set.Recalc();
        EXPECT_EQ(set.Amount(169), Zl(c.Tax)) << c.Tax;
    }
}

TEST(Pit36Tax, AMissingYearOrScaleIsASevereError)
{
    Pit36Set set;
    set.Tick(6, {1});
    Fixed(set, {{165, "10000"}, {168, "10000"}});
    Fixed(set, {{5, ""}});  // the header rules would fill in the year
    set.Recalc();
    EXPECT_TRUE(set.Messages(5).contains(Severe(QStringLiteral("Brak roku w poz.5 - nie mogę obliczyć podatku!"))))
        << Joined(set.Messages(5)).toStdString();
    EXPECT_EQ(set.Messages(169), QStringList());

    set.Field(5)->SetValue(QStringLiteral("2013"));
    set.Recalc();
    EXPECT_EQ(set.Messages(169), QStringList{Severe(QStringLiteral("Pusta lub niewłaściwa skala podatkowa!"))});
    EXPECT_EQ(set.Amount(169), Zl("0"));

    // the year put right while nothing is taxed by the scale: the old error does not stay
    set.Field(5)->SetValue(QStringLiteral("2012"));
    Fixed(set, {{165, "0"}, {168, "0"}, {167, "5000"}});
    set.Recalc();
    EXPECT_EQ(set.Messages(169), QStringList());
}

struct CreditCase {
    const char* Name;
    TTyped Typed;
    const char* Credit171;
    const char* Credit172;
    const char* Tax173;
};

TEST(Pit36Tax, ForeignTaxCreditIsTheSmallerOfTheTaxPaidAndTheShareOfTheTax)
{
    // tax 19 470,06 on 100 000; the four incomes 84, 127, 129, 130 add up to 100 000
    const TTyped base = {{165, "100000"}, {168, "100000"}, {84, "60000"}, {127, "20000"}, {129, "10000"}, {130, "10000"}};
    const std::vector<CreditCase> cases = {
        {"share below the tax paid", {{871, "50000"}, {881, "12000"}}, "9735.03", "", "9735.03"},
        {"tax paid below the share", {{871, "50000"}, {881, "5000"}}, "5000", "", "14470.06"},
        {"income without the tax paid", {{871, "50000"}}, "0", "", "19470.06"},
        {"spouse's column, 170 added", {{872, "50000"}, {882, "9000"}, {170, "100"}}, "", "9000", "10570.06"},
        // incomes adding up to less than 0,001 zł carry no share of the tax
        {"no income to share", {{84, "0,0005"}, {127, "0"}, {129, "0"}, {130, "0"}, {871, "50000"}, {881, "5000"}}, "0",
         "", "19470.06"},
        // a negative entry gives no credit, never a higher tax
        {"a negative income typed", {{871, "-50000"}, {881, "5000"}}, "0", "", "19470.06"},
        {"a negative tax paid typed", {{871, "50000"}, {881, "-500"}}, "0", "", "19470.06"},
    };
    for (const CreditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Pit36Set set;
        set.Tick(6, {1});
        Fixed(set, base);
        Typed(set, c.Typed);
        set.Recalc();
        EXPECT_EQ(set.Amount(171), Zl(c.Credit171));
        EXPECT_EQ(set.Text(171).isEmpty(), *c.Credit171 == 0);
        EXPECT_EQ(set.Amount(172), Zl(c.Credit172));
        EXPECT_EQ(set.Text(172).isEmpty(), *c.Credit172 == 0);
        EXPECT_EQ(set.Amount(173), Zl(c.Tax173));
    }
}

// Costs limited for the column as a whole go to each state's income in proportion to that
// state's own costs of the kind. Two states, pay (or art. 13 pkt 5 income) of 50 000,00 and
// 30 000,00, each with 1 500,00 of costs of several relations: together cut to 2 002,05, so
// 1 001,03 and 1 001,02. Incomes 48 998,97 and 28 998,98, together 77 997,95 = 871 (872).
// The first state's tax 20 000,00 is above its limit, the second's 100,00 below it.
//  Taxed alone: 168 = 77 998; 169 = 18 % x 77 998 - 556,02 = 13 483,62; the first limit
//  13 483,62 x 48 998,97 / 77 997,95 = 8 470,52; 171 = 8 570,52.
//  The spouse's column, taxed jointly: 168 = 38 999 (half of 77 997,95, up); 169 = 2 x
//  (18 % x 38 999 - 556,02) = 12 927,60; the first limit 12 927,60 x 48 998,97 / 77 997,95 =
//  8 121,23; 172 = 8 221,23.
TEST(Pit36Tax, ForeignTaxCreditSharesTheLimitedCostsOverTheStates)
{
    struct Case {
        const char* Name;
        bool Spouse;
        int Income, Costs;
        const char* Tax;
        const char* Credit;
    };
    for (const Case& c : {Case{"pay, lump sums", false, 109, 441, "13483.62", "8570.52"},
                          Case{"art. 13 pkt 5", false, 115, 460, "13483.62", "8570.52"},
                          Case{"the spouse's pay", true, 109, 441, "12927.60", "8221.23"}}) {
        SCOPED_TRACE(c.Name);
        Pit36Set set;
        set.Tick(6, {c.Spouse ? 2 : 1});
        const QString prefix = c.Spouse ? QStringLiteral("PITZG_M_Z") : QStringLiteral("PITZG_Z");
        for (const auto& [copy, income, tax] : {std::tuple{1, "50000", "20000"}, std::tuple{2, "30000", "100"}}) {
            TFormulData* zg = set.Attach(QStringLiteral("PITZG_4A"), prefix + QString::number(copy));
            set.PutAmount(zg, c.Income, income);
            set.PutAmount(zg, c.Costs, "1500");
            set.PutAmount(zg, 10, tax);
        }
        set.Recalc();
        const int own = c.Spouse ? 1 : 0, other = c.Spouse ? 0 : 1;
        EXPECT_EQ(set.Amount(871 + own), Zl("77997.95"));
        EXPECT_EQ(set.Amount(169), Zl(c.Tax));
        EXPECT_EQ(set.Amount(881 + own), Zl("20100"));
        EXPECT_EQ(set.Amount(171 + own), Zl(c.Credit));
        EXPECT_EQ(set.Amount(171 + other), Zl(""));
    }
}

TEST(Pit36Tax, HealthContributionsComeOffUpToTheTax)
{
    Pit36Set set;
    set.Tick(6, {2});
    Fixed(set, {{165, "40000"}, {168, "20000"}});  // 2 x (3 600 - 556,02) = 6 087,96
    Typed(set, {{374, "5000"}, {375, "2000"}, {176, "200"}, {177, "1500"}});
    set.Recalc();
    EXPECT_EQ(set.Text(173), QStringLiteral("6 087,96"));
    EXPECT_EQ(set.Text(174), QStringLiteral("5 000,00"));
    EXPECT_EQ(set.Text(175), QStringLiteral("1 087,96"));
    EXPECT_EQ(set.Messages(174), QStringList());
    EXPECT_EQ(set.Messages(175), QStringList{Notice(QStringLiteral(
                                     "W poz.175 skorygowano kwotę składki na ubezpieczenie zdrowotne małżonka do wysokości "
                                     "podatku z poz.173 pomniejszonego o składkę podatnika."))});
    EXPECT_EQ(set.Messages(176), QStringList());
    EXPECT_EQ(set.Messages(177), QStringList{Hint(QStringLiteral(
                                     "Zagraniczne składki zdrowotne małżonka z poz.177 przekraczają składki z poz.175 o "
                                     "412,04 zł! Należy skorygować kwotę zagranicznych składek zdrowotnych małżonka."))});
    EXPECT_EQ(set.Text(183), QStringLiteral("0,00"));

    Typed(set, {{374, "7000"}, {375, ""}, {176, "6500"}});
    set.Recalc();
    EXPECT_EQ(set.Text(174), QStringLiteral("6 087,96"));
    EXPECT_EQ(set.Messages(174), QStringList{Notice(QStringLiteral(
                                     "W poz.174 skorygowano kwotę składki na ubezpieczenie zdrowotne podatnika do wysokości "
                                     "podatku z poz.173."))});
    EXPECT_EQ(set.Text(175), QString());  // nothing typed: empty, not 0,00
    EXPECT_EQ(set.Messages(176), QStringList{Hint(QStringLiteral(
                                     "Zagraniczne składki zdrowotne podatnika z poz.176 przekraczają składki z poz.174 o "
                                     "412,04 zł! Należy skorygować kwotę zagranicznych składek zdrowotnych podatnika."))});

    // the user's own figure in 174 stays, with what it should be
    set.Edit(174, QStringLiteral("6500"));
    EXPECT_EQ(set.Text(174), QStringLiteral("6500"));
    EXPECT_TRUE(set.Messages(174).contains(Hint(QStringLiteral(
        "Kwota składek z poz.174 jest większa od kwoty podatku z poz.173. Należy zmniejszyć składki do kwoty 6 087,96 zł!"))))
        << Joined(set.Messages(174)).toStdString();
}

TEST(Pit36Tax, TheSpousesHealthContributionNeverRaisesTheTax)
{
    // the taxpayer's own figure above the tax leaves the spouse nothing, not a negative amount
    Pit36Set set;
    set.Tick(6, {2});
    Fixed(set, {{165, "40000"}, {168, "20000"}});
    Typed(set, {{374, "7000"}, {375, "500"}});
    set.Field(174)->SetValue(QStringLiteral("7000"));
    set.Field(174)->SetNoCalc(true);
    set.Recalc();
    EXPECT_EQ(set.Text(175), QStringLiteral("0,00"));
}

struct PitOCase {
    const char* Name;
    int Box;
    const char* Own;     // PIT/O 42
    const char* Spouse;  // PIT/O 43
    const char* At178;
    const char* At179;
    const char* Notice178;
};

TEST(Pit36Tax, PitODeductionsShareTheTaxLeftInProportion)
{
    const QString both = QStringLiteral("Przeniesiono odliczenia podatnika z poz.42 zał. PIT/O tak aby suma odliczeń z poz.178 "
                                        "i 179 nie przekraczała kwoty podatku po odjęciu kwoty składek na ubezp. zdrowotne.");
    const QString alone = QStringLiteral("Przeniesiono odliczenia podatnika z poz.42 zał. PIT/O tak aby nie przekraczała kwoty "
                                         "podatku po odjęciu kwoty składek na ubezp. zdrowotne.");
    const QString spouse = QStringLiteral("Przeniesiono odliczenia małżonka z poz.43 zał. PIT/O tak aby suma odliczeń z "
                                          "poz.178 i 179 nie przekraczała kwoty podatku po odjęciu kwoty składek na ubezp. "
                                          "zdrowotne.");
    const std::vector<PitOCase> cases = {
        {"jointly, too much", 2, "500", "500", "300,00", "300,00", "both"},
        {"jointly, one to three", 2, "300", "900", "150,00", "450,00", "both"},
        {"jointly, they fit", 2, "200", "100", "200,00", "100,00", nullptr},
        {"alone, too much", 1, "900", "", "600,00", "", "alone"},
        {"jointly, the spouse's below 0,001 zł", 2, "900", "0,0005", "600,00", "0,00", "alone"},
        // filed alone, the spouse's deductions have nowhere to go and take no share
        {"alone, a spouse's amount left on PIT/O", 1, "500", "500", "500,00", "", nullptr},
        // a negative amount on PIT/O is no deduction, and does not let the other exceed the tax left
        {"jointly, the taxpayer's negative", 2, "-300", "500", "", "500,00", nullptr},
        {"jointly, the spouse's negative", 2, "900", "-300", "600,00", "", "alone"},
    };
    for (const PitOCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Pit36Set set;
        set.Tick(6, {c.Box});
        TFormulData* pito = set.Attach(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"));
        set.Freeze(pito);
        set.Put(pito, {{42, c.Own}, {43, c.Spouse}});
        // jointly 6 087,96 less 5 487,96 of health contributions, alone 6 643,98 less 6 043,98: 600 left
        const bool single = c.Box == 1;
        Fixed(set, {{165, "40000"}, {168, single ? "40000" : "20000"}});
        Typed(set, {{374, single ? "6043,98" : "3000"}, {375, single ? "" : "2487,96"}});
        set.Recalc();
        EXPECT_EQ(set.Text(178), QLatin1String(c.At178));
        EXPECT_EQ(set.Text(179), QLatin1String(c.At179));
        QStringList expected;
        if (c.Notice178)
            expected << Notice(QLatin1String(c.Notice178) == QLatin1String("both") ? both : alone);
        EXPECT_EQ(set.Messages(178), expected);
        // both cut: the spouse's share is announced on 179
        const bool bothCut = c.Notice178 && QLatin1String(c.Notice178) == QLatin1String("both");
        EXPECT_EQ(set.Messages(179), bothCut ? QStringList{Notice(spouse)} : QStringList());
    }
}

TEST(Pit36Tax, PitODeductionsWithoutRevenueOrWithoutTheAttachment)
{
    Pit36Set set;
    set.ReportChecks = true;
    set.Tick(6, {2});
    TFormulData* pito = set.Attach(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"));
    set.Freeze(pito);
    set.Put(pito, {{42, "500"}, {43, "500"}});
    Fixed(set, {{165, "40000"}, {168, "20000"}});  // no revenue in 82 nor 125
    Typed(set, {{374, "3000"}, {375, "2487,96"}});
    set.Recalc();
    EXPECT_TRUE(set.Messages(178).contains(Error(QStringLiteral(
        "Nie wpisano przychodów podatnika w cz.D.1., a w PIT/O wpisano odliczenia od podatku."))))
        << Joined(set.Messages(178)).toStdString();
    EXPECT_TRUE(set.Messages(179).contains(Error(QStringLiteral(
        "Nie wpisano przychodów małżonka w cz. D.2., a w PIT/O wpisano odliczenia od podatku małżonka."))))
        << Joined(set.Messages(179)).toStdString();

    // an empty PIT/O: the typed amount waits for it
    set.Put(pito, {{42, ""}, {43, ""}});
    set.Edit(178, QStringLiteral("100"));
    EXPECT_EQ(set.Text(178), QStringLiteral("100"));
    EXPECT_TRUE(set.Messages(178).contains(Hint(QStringLiteral(
        "Do poz.178 zostanie przeniesiona kwota odliczeń z załącznika PIT/O w wysokości nieprzekraczającej podatku po "
        "odliczeniu składek. Proszę wypełnić załącznik PIT/O."))))
        << Joined(set.Messages(178)).toStdString();

    // left out of the set: nothing is taken over
    set.SetActive(pito, false);
    set.Recalc();
    EXPECT_EQ(set.Text(178), QString());
    EXPECT_EQ(set.Text(179), QString());

    // none at all: the typed amounts stay, with hints
    Pit36Set typed;
    typed.Tick(6, {2});
    Fixed(typed, {{165, "40000"}, {168, "20000"}});
    Typed(typed, {{374, "3000"}, {375, "2487,96"}, {178, "400"}, {179, "300"}});
    typed.Recalc();
    EXPECT_EQ(typed.Text(178), QStringLiteral("400"));
    EXPECT_EQ(typed.Text(179), QStringLiteral("300"));
    const QString attach = QStringLiteral("Kwotę odliczeń od podatku wpisuje się na załączniku PIT/O. Proszę dołączyć i wypełnić PIT/O.");
    EXPECT_EQ(typed.Messages(178), QStringList{Hint(attach)});
    EXPECT_EQ(typed.Messages(179),
              (QStringList{Hint(attach), Hint(QStringLiteral("Suma odliczeń z poz.178 i 179 jest większa od kwoty podatku z "
                                                             "poz.173 pomniejszonego o sumę kwot składek z poz.174 i 175 o "
                                                             "100,00 zł! Należy skorygować kwoty odliczeń."))}));
    Typed(typed, {{179, ""}, {178, "700"}});
    typed.Recalc();
    EXPECT_EQ(typed.Messages(178),
              (QStringList{Hint(attach), Hint(QStringLiteral("Kwota odliczeń podatnika z poz.178 jest większa od kwoty "
                                                             "podatku z poz.173 pomniejszonego o kwotę składki z poz.174 i "
                                                             "175 o 100,00 zł! Należy skorygować kwotę odliczeń."))}));
}

struct PitDCase {
    const char* Name;
    int Box;
    bool SpouseRole;  // the PIT/D goes with the spouse's own return
    TTyped PitD;
    const char* At180;
    const char* At181;
    const char* At182;
};

TEST(Pit36Tax, PitDDeductionUpToTheTaxLeft)
{
    // the tax on 10 000: 1 243,98 alone, 2 487,96 jointly
    const std::vector<PitDCase> cases = {
        {"alone: the amount of 54", 1, false, {{51, "900"}, {54, "300"}}, "300,00", "300,00", "0,00"},
        {"alone: 51 when 54 and 55 are empty", 1, false, {{51, "400"}}, "400,00", "400,00", "0,00"},
        {"alone: 54 empty but 55 set", 1, false, {{51, "400"}, {55, "100"}}, "0,00", "", ""},
        {"jointly: 51, up to the tax", 2, false, {{51, "3000"}, {54, "300"}}, "3 000,00", "2 487,96", "512,04"},
        {"for the spouse, alone: 55", 1, true, {{51, "900"}, {54, "300"}, {55, "250"}}, "250,00", "250,00", "0,00"},
    };
    for (const PitDCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Pit36Set set;
        set.Tick(6, {c.Box});
        if (c.SpouseRole) {
            set.Add(QStringLiteral("PIT36_18"), Pit36SpouseAlias);
            set.Tick(318, {2});
        }
        TFormulData* pitd = set.Attach(QStringLiteral("PITD_22A"), QStringLiteral("PITD"));
        set.Freeze(pitd);
        for (const auto& [n, text] : c.PitD)
            set.PutAmount(pitd, n, text);
        Fixed(set, {{165, "10000"}, {168, "10000"}});
        set.Recalc();
        EXPECT_EQ(set.E()->SpouseRole, c.SpouseRole);
        EXPECT_EQ(set.Text(180), QLatin1String(c.At180));
        EXPECT_EQ(set.Text(181), QLatin1String(c.At181));
        EXPECT_EQ(set.Text(182), QLatin1String(c.At182));
    }
}

TEST(Pit36Tax, ThePitDAmountIsAnnouncedWhileTheAttachmentIsEmpty)
{
    Pit36Set set;
    set.ReportChecks = true;
    set.Tick(6, {1});
    set.Attach(QStringLiteral("PITD_22A"), QStringLiteral("PITD"));
    Fixed(set, {{165, "10000"}, {168, "10000"}});
    set.Edit(180, QStringLiteral("200"));
    EXPECT_EQ(set.Text(180), QStringLiteral("200"));  // nothing on PIT/D yet: the typed amount stays
    EXPECT_TRUE(set.Messages(180).contains(Hint(QStringLiteral(
        "Do poz.180 zostanie przeniesiona kwota odliczeń z załącznika PIT/D. Proszę wypełnić załącznik PIT/D."))))
        << Joined(set.Messages(180)).toStdString();
    EXPECT_EQ(set.Text(181), QStringLiteral("200,00"));
}

TEST(Pit36Tax, TaxDueAdvancesAndTheSettlement)
{
    Pit36Set set;
    set.ReportChecks = true;
    set.Tick(6, {1});
    // 18 % x 20 000 - 556,02 = 3 043,98, less 500,50 of health contributions
    Fixed(set, {{165, "20000"}, {168, "20000"}, {85, "1000"}, {128, "500"}, {131, "300,40"}, {132, "200"}});
    Typed(set, {{374, "500,50"}});
    set.Recalc();
    EXPECT_EQ(set.Text(183), QStringLiteral("2 543,48"));
    EXPECT_EQ(set.Text(184), QStringLiteral("2 543"));
    EXPECT_EQ(set.Text(185), QStringLiteral("2 000,40"));
    EXPECT_EQ(set.Text(186), QStringLiteral("542,60"));
    EXPECT_EQ(set.Text(187), QStringLiteral("0,00"));
    EXPECT_EQ(set.Text(188), QStringLiteral("2 000,00"));  // no advance paid anywhere: 185 in whole złoty
    EXPECT_EQ(set.Text(203), QStringLiteral("543,00"));
    EXPECT_EQ(set.Text(204), QStringLiteral("0,00"));
    // a check of a stored return with another amount in 188 does not mark it
    set.Field(188)->SetValue(QStringLiteral("2100"));
    set.Verify();
    EXPECT_NE(set.Field(188)->ErrorCode(), TFieldError::Mismatch);
    EXPECT_EQ(set.Messages(188), QStringList());
    set.Recalc();
    EXPECT_EQ(set.Text(188), QStringLiteral("2 000,00"));

    // advances paid: the user enters what was paid, and enters it again after an advance changes
    Fixed(set, {{51, "1500"}});
    set.Edit(188, QStringLiteral("3000"));
    EXPECT_EQ(set.Text(188), QStringLiteral("3000"));
    EXPECT_EQ(set.Text(203), QStringLiteral("0,00"));
    EXPECT_EQ(set.Text(204), QStringLiteral("457,00"));
    set.Edit(47, QStringLiteral("100"));
    EXPECT_EQ(set.Text(188), QString());
    EXPECT_EQ(set.Messages(188), QStringList{Hint(QStringLiteral("Nie wpisano kwoty w poz.188."))});
    EXPECT_EQ(set.Text(203), QStringLiteral("2 543,00"));
}

// A taxpayer who pays his own advances (his employer is no payer) types what he paid into
// 188, which the calculation fills with 185 while the return shows no advance: the typed
// amount stands until the next calculation, and the field says so and how to keep it.
TEST(Pit36Tax, AnAmountTypedOverTheAdvancesPaidSaysHowToKeepIt)
{
    const QString keep = Hint(QStringLiteral(
        "Tę pozycję oblicza program: przy najbliższym przeliczeniu wpis zastąpi obliczona wartość \"2 000,00\". "
        "Wpis zachowasz, blokując obliczanie pola: \"Dokument\" › \"Zablokuj obliczanie pola\"."));
    Pit36Set set;
    set.ReportChecks = true;
    set.Tick(6, {1});
    Fixed(set, {{165, "20000"}, {168, "20000"}, {85, "1000"}, {128, "500"}, {131, "300,40"}, {132, "200"}});
    set.Recalc();
    ASSERT_EQ(set.Text(188), QStringLiteral("2 000,00"));

    set.Edit(188, QStringLiteral("2000"));  // the amount the calculation gives: nothing to say
    EXPECT_EQ(set.Messages(188), QStringList());
    set.Edit(188, QStringLiteral("1900"));
    EXPECT_EQ(set.Text(188), QStringLiteral("1900"));
    EXPECT_EQ(set.Messages(188), QStringList{keep});
    set.Edit(12, QStringLiteral("JAN"));  // any other edit: the calculation writes 188 again
    EXPECT_EQ(set.Text(188), QStringLiteral("2 000,00"));
    EXPECT_EQ(set.Messages(188), QStringList());

    // locked, the typed amount stays through every calculation, with nothing to say (nor
    // wrong for the proposal to write it in whole złoty)
    set.Edit(188, QStringLiteral("1900"));
    set.Field(188)->SetNoCalc(true);
    set.Edit(12, QStringLiteral("ADAM"));
    set.Edit(188, QStringLiteral("1 800,00"));
    set.Edit(12, QStringLiteral("JAN"));
    EXPECT_EQ(set.Text(188), QStringLiteral("1 800,00"));
    EXPECT_EQ(set.Messages(188), QStringList());
    EXPECT_EQ(set.Field(188)->ErrorCode(), TFieldError::None);
}

TEST(Pit36Tax, LumpSumColumnsAddUpAndTaxPaidAbroadStopsAtTheTax)
{
    Pit36Set set;
    set.ReportChecks = true;
    set.Tick(6, {2});
    Typed(set, {{651, "10,20"}, {791, "5"}, {652, "1"}, {654, "3"}, {794, "4"}, {657, "1"}, {798, "2"},
                {653, "100"}, {655, "150"}, {793, "40"}, {795, "30"}});
    set.Recalc();
    EXPECT_EQ(set.Text(191), QStringLiteral("15,20"));
    EXPECT_EQ(set.Text(192), QStringLiteral("1,00"));
    EXPECT_EQ(set.Text(193), QStringLiteral("140,00"));
    EXPECT_EQ(set.Text(194), QStringLiteral("7,00"));
    EXPECT_EQ(set.Text(195), QStringLiteral("130,00"));  // 150 cut to the 100 of 193b
    EXPECT_EQ(set.Text(196), QString());
    EXPECT_EQ(set.Text(197), QStringLiteral("1,00"));
    EXPECT_EQ(set.Text(198), QStringLiteral("2,00"));
    EXPECT_EQ(set.Messages(655), QStringList{Notice(QStringLiteral(
                                     "Przy obliczaniu wartości w poz.195 skorygowano kwotę z poz.195b do wysokości kwoty z "
                                     "poz.193b."))});
    EXPECT_EQ(set.Messages(795), QStringList());
    Typed(set, {{795, "50"}});
    set.Recalc();
    EXPECT_EQ(set.Text(195), QStringLiteral("140,00"));
    EXPECT_EQ(set.Messages(795), QStringList{Notice(QStringLiteral(
                                     "Przy obliczaniu wartości w poz.195 skorygowano kwotę z poz.195a do wysokości kwoty z "
                                     "poz.193a."))});
}

QString Helper(const Pit36Set& Set, int N)
{
    return Set.Field(N)->GetValueText();
}

TEST(Pit36Tax, FootnoteFourWhenTheWholeZlotyColumnIsRoundedOnItsOwn)
{
    Pit36Set set;
    set.ReportChecks = true;
    set.Tick(6, {2});
    // 100,50 in zł and gr + 50,40 rounded to 50: 150,50, where the plain total would be 151
    Typed(set, {{653, "100,50"}, {793, "50,40"}, {654, "20"}, {794, "10"}});
    set.Recalc();
    EXPECT_EQ(set.Text(199), QStringLiteral("150,50"));
    EXPECT_EQ(set.Text(200), QStringLiteral("30,00"));
    EXPECT_EQ(set.Text(201), QStringLiteral("0,00"));
    EXPECT_EQ(Helper(set, 709), QStringLiteral("Obliczone wg przypisu 4)"));
    EXPECT_FALSE(set.Field(709)->NoEdit());
    EXPECT_FALSE(set.Field(709)->NotStored());
    EXPECT_EQ(set.Messages(199), QStringList{Notice(QStringLiteral("Kwota w poz.199 została obliczona z uwzględnieniem "
                                                                   "przypisu 4) - szczegóły w tekście pomocy dołączonym do pola."))});
    EXPECT_EQ(Helper(set, 710), QString());  // 30 either way
    EXPECT_TRUE(set.Field(710)->NoEdit());
    EXPECT_TRUE(set.Field(710)->NotStored());
    const std::array<bool, 4> flags{true, false, false, false};
    EXPECT_EQ(set.E()->Footnote4Flags, flags);
    // 150,50 + 30 due, nothing paid
    EXPECT_EQ(set.Text(203), QStringLiteral("180,50"));

    // the same amounts in the whole-złoty column alone: nothing to note, the helper locked again
    Typed(set, {{653, "100"}});
    set.Recalc();
    EXPECT_EQ(set.Text(199), QStringLiteral("150,00"));
    EXPECT_EQ(Helper(set, 709), QString());
    EXPECT_TRUE(set.Field(709)->NoEdit());
    EXPECT_TRUE(set.Field(709)->DefinedNoEdit());  // so the data text does not store the lock
    EXPECT_EQ(set.Messages(199), QStringList());
    EXPECT_EQ(set.E()->Footnote4Flags, (std::array<bool, 4>{}));
}

TEST(Pit36Tax, TheOverpaidLumpSumAndTheSpouseColumnFiledAlone)
{
    Pit36Set set;
    set.Tick(6, {1});
    // tax paid abroad above the tax: what ust.10 paid comes back, the excess over ust.9 does not
    Typed(set, {{653, "100"}, {655, "150"}, {657, "30,60"}, {793, "10"}, {797, "20,40"}});
    set.Recalc();
    EXPECT_EQ(set.Text(199), QStringLiteral("0,00"));
    // 30,60 + 10 (20,40 - 10 in whole złoty) = 40,60, where the plain total 151 - 110 is 41
    EXPECT_EQ(set.Text(201), QStringLiteral("40,60"));
    EXPECT_EQ(Helper(set, 711), QStringLiteral("Obliczone wg przypisu 4)"));
    EXPECT_EQ(set.Text(204), QStringLiteral("40,60"));
    // the spouse's column of a return filed alone is left empty when it gives nothing
    EXPECT_EQ(set.Text(200), QString());
    EXPECT_EQ(set.Text(202), QString());
}

} // namespace
