// The first and last rule parts of PIT-36: art. 13 costs with the PIT/ZG costs and their
// limits, the spouse amounts of a return taxed alone and the PIT/Z that needs a PIT/B.

#include "Pit36TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Middle part of the limit notice. The test puts the position label and the opening words before
// it, and the limit with "zł." after it, so its trailing space matters.
const QString LimitPkt5 = QStringLiteral("limitu kosztów uzyskania przychodów (wymienionych w art.13 pkt 5 ustawy) w wysokości ");

// One set of typed costs with the results expected from it. Own and ZG hold pairs of sub-field
// number and typed text. Total is compared as displayed text, so an empty string means a blank
// position, while the other amounts go through Zl and are compared as numbers.
struct Art13Case {
    const char* Name;
    std::vector<std::pair<int, const char*>> Own;      // sub-fields 463-469
    std::vector<std::vector<std::pair<int, const char*>>> ZG;  // per PIT/ZG copy: 459-465
    const char* Total;                                   // position 63
    const char* Foreign1;                                // Art13CostsForeign of pkt 5
    const char* Total1;                                  // Art13CostsTotal of pkt 5
    const char* Limited1;                                // Art13CostsLimited of pkt 5
    // 0 matches no sub-field of the loop in the test, so it demands that none of them carries a
    // message.
    int NoticeOn;                                        // sub-field with the limit notice, or 0
};

TEST(Pit36CostRules, Art13CostsAddThePitZGCostsAndKeepToTheLimits)
{
    // In the first case 1500 in 463 is cut to 1335 and the 100 in 469 is added uncut, giving 1435.
    // In the second, 1000 of one's own and 500 from a PIT/ZG make 1500, which is above 1335 but
    // stays whole because the pair counts as several relations. The 2500 in 464 is cut to 2002.05,
    // and the foreign 5000 in 465 reaches the total without entering the pkt 5 amounts.
    const std::vector<Art13Case> cases = {
        {"own one relation above its limit", {{463, "1500"}, {469, "100"}}, {}, "1 435,00", "0", "1500", "1335", 463},
        {"own and foreign one relation make several", {{463, "1000"}}, {{{459, "500"}}}, "1 500,00", "500", "1500",
         "1500", 0},
        {"two foreign one relation above the limit", {}, {{{459, "700"}}, {{459, "700"}}}, "1 400,00", "1400", "1400",
         "1400", 0},
        {"several relations above their limit", {{464, "2500"}}, {}, "2 002,05", "0", "2500", "2002.05", 464},
        {"foreign other costs unlimited", {}, {{{465, "5000"}}}, "5 000,00", "0", "0", "0", 0},
        {"nothing typed", {}, {}, "", "0", "0", "0", 0},
    };
    for (const Art13Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Pit36Set set;
        set.ReportChecks = true;
        set.Tick(6, {1});
        set.CostsReturn(c.Own, c.ZG);
        EXPECT_EQ(set.Text(63), QString::fromUtf8(c.Total));
        // The total alone cannot show whether an amount was cut or never collected, so the foreign
        // part, the sum before the limit and the sum after it are compared separately.
        EXPECT_EQ(set.E()->Art13CostsForeign[0][0], Zl(c.Foreign1));
        EXPECT_EQ(set.E()->Art13CostsTotal[0][0], Zl(c.Total1));
        EXPECT_EQ(set.E()->Art13CostsLimited[0][0], Zl(c.Limited1));
        // The loop ends at 468. Messages on 469 are not checked, although the first case types an
        // amount there.
        for (int sub = 463; sub <= 468; ++sub) {
            const QStringList messages = set.Messages(sub);
            if (sub != c.NoticeOn) {
                EXPECT_TRUE(messages.isEmpty()) << sub << ": " << messages.join(QLatin1Char('|')).toStdString();
                continue;
            }
            // 463 has the limit for one relation. Any other sub-field named in NoticeOn is
            // expected to quote the limit for several.
            const QString limit = sub == 463 ? QStringLiteral("1 335,00") : QStringLiteral("2 002,05");
            EXPECT_EQ(messages, QStringList{Notice(QStringLiteral("W poz.") + set.Field(sub)->GetExtKey()
                                                   + QStringLiteral(" kwotę kosztów uzyskania przychodu ograniczono do "
                                                                    "przysługującego ")
                                                   + LimitPkt5 + limit + QStringLiteral(" zł."))});
        }
        // the typed amount stays as typed
        for (const auto& [n, text] : c.Own)
            EXPECT_EQ(set.Amount(n), Zl(text)) << n;
    }
}

// Both amounts count in full, 500 + 600 = 1100. The hint appears on 463 only as advice and names
// 464 as the other half of the conflict.
TEST(Pit36CostRules, OneAndSeveralRelationsBothTypedGetAHintAndStillAdd)
{
    Pit36Set set;
    set.ReportChecks = true;
    set.Tick(6, {1});
    set.Field(463)->SetValue(QStringLiteral("500"));
    set.Field(464)->SetValue(QStringLiteral("600"));
    set.Recalc();
    EXPECT_EQ(set.Text(63), QStringLiteral("1 100,00"));
    const QString label = set.Field(463)->GetExtKey();
    // The labels are read from the fields with GetExtKey, so the expected text follows the form's
    // own numbering rather than the field numbers used here.
    EXPECT_EQ(set.Messages(463),
              QStringList{Hint(QStringLiteral("Wypełniono poz.") + label + QStringLiteral(" i ")
                               + set.Field(464)->GetExtKey()
                               + QStringLiteral(". Można wypełnić tylko jedną z tych pozycji dotyczących kosztów "
                                                "uzyskania przychodów - art.13 pkt 5 ustawy."))});
}

// The same 300 in 420 and 120 is judged under three states of position 6, so only the ticked box
// can explain the different messages.
TEST(Pit36CostRules, SpouseAmountsInAReturnTaxedAlone)
{
    const QString wrongBox = QStringLiteral(" niepotrzebnie wpisano przychód małżonka lub w poz.6 zaznaczono "
                                            "nieodpowiedni kwadrat!");
    {
        Pit36Set set;
        set.ReportChecks = true;
        set.Tick(6, {1});
        set.Put({{420, "300"}, {120, "300"}});
        set.Recalc();
        // The text speaks of poz.120, yet the hint is attached to 420 and 120 itself stays silent.
        EXPECT_EQ(set.Messages(420), QStringList{Hint(QStringLiteral("W poz.120") + wrongBox)});
        EXPECT_TRUE(set.Messages(120).isEmpty());
    }
    {
        Pit36Set set;
        set.ReportChecks = true;
        set.Put({{420, "300"}, {120, "300"}});
        set.Recalc();
        // With no box ticked the finding belongs to position 6. Only the presence of this hint is
        // required there, other messages may stand beside it.
        EXPECT_TRUE(set.Messages(6).contains(Hint(QStringLiteral("Nie zaznaczono kwadratu w poz.6!"))));
    }
    {
        Pit36Set set;
        set.ReportChecks = true;
        set.Tick(6, {2});
        set.Put({{420, "300"}, {120, "300"}});
        set.Recalc();
        EXPECT_TRUE(set.Messages(420).isEmpty());
        EXPECT_TRUE(set.Messages(6).isEmpty());
    }
}

// The finding concerns the set of attachments and not one amount, so it is looked up among the
// messages of the document instead of those of a field.
TEST(Pit36CostRules, APitZWithoutPitBIsReportedOnTheDocument)
{
    Pit36Set set;
    set.ReportChecks = true;
    set.Tick(6, {2});
    set.Attach(QStringLiteral("PITZ_3"), QStringLiteral("PITZ"));
    set.Recalc();
    EXPECT_TRUE(set.DocumentMessages().contains(
        Error(QStringLiteral("Załączono PIT/Z podatnika - należy także dołączyć PIT/B podatnika lub odłączyć PIT/Z."))))
        << set.DocumentMessages().join(QLatin1Char('|')).toStdString();
    // once the PIT/B is there the finding goes, and it is not repeated round after round
    set.Attach(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z1"));
    set.Recalc();
    set.Recalc();
    // Searching the joined text for the opening words catches the finding even if the rest of its
    // wording changes.
    EXPECT_FALSE(set.DocumentMessages().join(QLatin1Char('|')).contains(QStringLiteral("Załączono PIT/Z")));
}

} // namespace
