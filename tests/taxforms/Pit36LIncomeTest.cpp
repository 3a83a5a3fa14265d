/*
 * Checks how losses, social contributions and IKZE payments reduce the income, and where the
 * business amounts come from. Amounts go in through a PIT/B or the typed sub-fields, Recalc
 * carries them to the main positions, and the tests read the result with its message. The
 * deductions depend on one another: losses lower the room for contributions, and both lower the
 * room for IKZE. Contributions and IKZE are cut to that room with a notice, while a loss that is
 * too high stays as typed and is reported as an error.
 */
#include "Pit36LTestSupport.h"

#include "formmodel/engine/CalcHelpers.h"

#include <gtest/gtest.h>

namespace {

const QString IkzeLimit = QStringLiteral("W poz.36 kwotę wpłat na indywidualne konto zabezpieczenia emerytalnego (IKZE) "
                                         "skorygowano do górnego limitu 4 030,80 zł.");
const QString IkzeToIncome = QStringLiteral("W poz.36 kwotę wpłat na indywidualne konto zabezpieczenia emerytalnego "
                                            "skorygowano do wysokości dochodu.");
// Expected instead of the shorter text above when another deduction has already used up part of
// the income.
const QString IkzeToIncomeLess = QStringLiteral("W poz.36 kwotę wpłat na indywidualne konto zabezpieczenia emerytalnego (IKZE) "
                                                "skorygowano do wysokości dochodu pomniejszonego o straty z lat ubiegłych i o "
                                                "składki na ubezpieczenia społeczne.");

TEST(Pit36LIncome, IkzePaymentsAreLimitedByTheYearlyLimitAndTheIncomeLeft)
{
    // Revenue goes into a PIT/B without costs, so it is also the business income. Social is typed
    // into 334 and Ikze into 336, and Expected is what 36 shows.
    struct Case {
        const char* Revenue;
        const char* Social;
        const char* Ikze;
        const char* Expected;
        QString Message;
    };
    // The second and third rows sit on either side of the limit: 4 030,80 passes silently and one
    // grosz more is cut. Without income both limits are exceeded, but only the income message
    // appears. In the fifth row 10 000 - 8 000 leaves 2 000 of the 3 000 paid. A blank payment
    // stays blank and does not become 0,00.
    const Case cases[] = {
        {"100000", "", "5000", "4 030,80", IkzeLimit},
        {"100000", "", "4030,80", "4 030,80", QString()},
        {"100000", "", "4030,81", "4 030,80", IkzeLimit},
        {"", "", "5000", "0,00", IkzeToIncome},          // no income at all
        {"10000", "8000", "3000", "2 000,00", IkzeToIncomeLess},
        {"100000", "", "", "", QString()},
    };
    for (const Case& c : cases) {
        Pit36LSet set;
        set.AddPitB(1, c.Revenue, "", "1");
        set.Put({{334, c.Social}, {336, c.Ikze}});
        set.Recalc();
        EXPECT_EQ(set.Text(36), QString::fromUtf8(c.Expected)) << c.Ikze << " " << c.Revenue;
        EXPECT_EQ(set.Messages(36), c.Message.isEmpty() ? QStringList() : QStringList{Notice(c.Message)}) << c.Ikze;
    }
}

TEST(Pit36LIncome, LossesOfPastYearsAboveTheIncomeAreReportedAndTheIncomeNotBelowZero)
{
    Pit36LSet set;
    set.AddPitB(1, "1234", "", "1");
    set.Put({{133, "2000"}, {233, "2011"}});
    set.Recalc();
    EXPECT_EQ(set.Messages(133),
              QStringList{Error(QStringLiteral("W poz.33a należy zmniejszyć odliczaną kwotę straty z lat ubiegłych (pozarol. "
                                               "dział. gosp.) do wysokości dochodu z pozarolniczej działalności gospodarczej, "
                                               "czyli do kwoty 1 234,00 zł."))});
    // The loss is not cut to 1 234,00. The excess, 2 000 - 1 234 = 766, turns up in the notice on
    // 37, which stops at zero.
    EXPECT_EQ(set.Text(33), QStringLiteral("2 000,00"));
    EXPECT_EQ(set.Text(37), QStringLiteral("0,00"));
    EXPECT_EQ(set.Messages(37),
              QStringList{Notice(QStringLiteral("Skorygowane: Suma odliczeń w części E przekracza dochód o 766,00 zł."))});

    // special branches without income; the loss source named nowhere
    set.Put({{333, "100"}, {233, ""}});
    set.Recalc();
    EXPECT_EQ(set.Messages(333), QStringList{Error(QStringLiteral("Ponieważ nie wystąpił dochód z działów specjalnych produkcji "
                                                                  "rolnej, nie można odliczać strat z lat ubiegłych."))});
    EXPECT_EQ(set.Messages(233),
              QStringList{Hint(QStringLiteral("W poz.") + GetPozLabel(set.Calc(), 233)
                               + QStringLiteral(" nie wymieniono źródeł strat z lat ubiegłych."))});
}

TEST(Pit36LIncome, SocialContributionsAreCutToTheIncomeLessLosses)
{
    Pit36LSet set;
    set.AddPitB(1, "30000", "10000", "1");
    // The income is 30 000 - 10 000 = 20 000. The loss takes 5 000 of it first, so 3 000 of the 18
    // 000 in contributions cannot be deducted.
    set.Put({{133, "5000"}, {334, "18000"}});
    set.Recalc();
    EXPECT_EQ(set.Text(34), QStringLiteral("15 000,00"));  // 20 000 - 5 000
    EXPECT_EQ(set.Messages(34), QStringList{Notice(QStringLiteral("W poz.34 skorygowano kwotę składek na ubezpieczenia "
                                                                  "społeczne do wysokości dochodu pomniejszonego o straty z "
                                                                  "lat ubiegłych."))});
    // Position 34 is derived from 334. With 334 empty, a number typed straight into 34 is wiped by
    // the recalculation.
    set.Put({{334, ""}, {34, "123"}});
    set.Recalc();
    EXPECT_EQ(set.Text(34), QString());
}

TEST(Pit36LIncome, AttachmentsDecideWhereTheBusinessAmountsComeFrom)
{
    // a PIT/B that does not take part gives nothing
    {
        Pit36LSet set;
        TFormulData* pitB = set.AddPitB(1, "50000", "20000", "1");
        set.Calc(pitB)->SetExcluded(true);
        // The typed 777 must go as well: while the attached PIT/B is excluded, the revenue is
        // blank and does not fall back to the typed amount.
        set.Put({{323, "777"}});
        set.Recalc();
        EXPECT_EQ(set.Text(323), QString());
        EXPECT_EQ(set.Text(424), QString());
        EXPECT_EQ(set.Text(25), QString());
    }
    // with the exemption added back (21) the PIT/Z wins over the PIT/B: its part C takes the
    // PIT/B's revenue and costs (32, 33) and adds the exemption back: 34 = 31 = 25 + 30 =
    // (50 000 - 20 000) + (28 - 26 = 5 000) = 35 000
    {
        Pit36LSet set;
        set.AddPitB(1, "50000", "20000", "1");
        TFormulData* pitZ = set.Add(QStringLiteral("PITZ_3"), QStringLiteral("PITZ"), set.Return());
        set.Put(pitZ, {{28, "5000"}});
        set.Tick(21, {1});
        set.Recalc();
        EXPECT_EQ(set.Text(323), QStringLiteral("50 000,00"));
        EXPECT_EQ(set.Text(424), QStringLiteral("20 000,00"));
        // The PIT/B alone would give 30 000, so the extra 5 000 proves that the amount came
        // through the PIT/Z.
        EXPECT_EQ(set.Text(25), QStringLiteral("35 000,00"));
        EXPECT_EQ(set.Text(111), QStringLiteral("1"));
    }
    // box 21 without a PIT/Z: 25 and 26 keep what was typed, the hidden amounts are computed
    {
        Pit36LSet set;
        set.Put({{323, "9000"}, {424, "4000"}, {25, "1111"}, {26, "222"}});
        set.Tick(21, {1});
        set.Recalc();
        EXPECT_EQ(set.Text(25), QStringLiteral("1111"));  // as typed
        EXPECT_EQ(set.Text(26), QStringLiteral("222"));
        // 9 000 - 4 000 from the typed sub-fields. The result goes to 1025 because 25 has to keep
        // the typed 1111.
        EXPECT_EQ(set.Text(1025), QStringLiteral("5 000,00"));
        EXPECT_EQ(set.Messages(323), QStringList{Hint(QStringLiteral(
                                         "Kwotę przychodu z działalności gospodarczej należy wpisać w załączniku PIT/B. "
                                         "Proszę dołączyć i wypełnić załacznik PIT/B."))});
    }
}

} // namespace
