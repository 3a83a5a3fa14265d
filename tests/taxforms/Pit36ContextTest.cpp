// The set context of PIT-36: the attachments counted per column and the roles of the two
// people.

#include "Pit36TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(Pit36Context, PitZGCopiesStopAtTheFirstInactiveAndSkipGaps)
{
    struct Case {
        const char* Name;
        std::vector<std::pair<int, bool>> Copies;  // copy number, active
        int Count;
        bool Has;
    };
    const std::vector<Case> cases = {
        {"none", {}, 0, false},
        {"three in a row", {{1, true}, {2, true}, {3, true}}, 3, true},
        {"copy 2 inactive stops the count", {{1, true}, {2, false}, {3, true}}, 1, true},
        {"missing copy 1 is passed over", {{2, true}, {3, true}}, 2, true},
        {"only an inactive copy", {{1, false}}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Pit36Set set;
        set.Tick(6, {2});
        for (const auto& [n, active] : c.Copies)
            set.Attach(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG_Z") + QString::number(n), active);
        set.Attach(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG_M_Z1"));
        set.Recalc();
        EXPECT_EQ(set.E()->PitZGCount, c.Count);
        EXPECT_EQ(set.E()->PitZGActive, c.Count > 0);
        EXPECT_EQ(set.E()->HasPitZG, c.Has);
        EXPECT_EQ(set.E()->SpousePitZGCount, 1);
    }
}

TEST(Pit36Context, PitZGColumnSumsReadTheCountedCopies)
{
    Pit36Set set;
    set.Tick(6, {1});
    TFormulData* first = set.Attach(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG_Z1"));
    TFormulData* second = set.Attach(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG_Z2"));
    set.PutAmount(first, 109, "100,50");
    set.PutAmount(second, 109, "200");
    set.Recalc();
    EXPECT_EQ(SumPitZGColumn(109, set.E(), 1), 300.5L);
    EXPECT_EQ(SumSpousePitZGColumn(109, set.E(), 1), 0.0L);
    EXPECT_EQ(ConcatPitZGColumn(109, set.E()), QStringLiteral("100,50200"));
}

TEST(Pit36Context, RolesFollowTheOwnerOfThePitD)
{
    // the taxpayer's return says the PIT/D goes with the spouse's return
    Pit36Set set;
    set.Tick(6, {1});
    TFormulData* spouse = set.Add(QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18_M"));
    set.Tick(318, {2});
    set.Recalc();
    EXPECT_TRUE(set.E()->IsTaxpayerReturn);
    EXPECT_TRUE(set.E()->SpouseRole);
    EXPECT_FALSE(set.E()->TaxpayerRole);
    EXPECT_EQ(set.E()->MainAlias, QStringLiteral("PIT36_18_M"));
    EXPECT_EQ(set.E()->SpouseMainAlias, QStringLiteral("PIT36_18"));
    // the attachments stay those of this return's own column
    EXPECT_EQ(set.E()->PitZGPattern, QStringLiteral("PITZG_Z%n"));

    // the spouse's own return agrees: it is the one computed on the taxpayer's side
    set.Recalc(spouse);
    EXPECT_FALSE(set.E(spouse)->IsTaxpayerReturn);
    EXPECT_TRUE(set.E(spouse)->TaxpayerRole);
    EXPECT_EQ(set.E(spouse)->MainAlias, QStringLiteral("PIT36_18_M"));

    // a separate PIT/D of the taxpayer keeps the taxpayer's side
    set.Attach(QStringLiteral("PITD_22A"), QStringLiteral("PITD_P"));
    set.Recalc();
    EXPECT_TRUE(set.E()->PitDPActive);
    EXPECT_TRUE(set.E()->TaxpayerRole);
    EXPECT_EQ(set.E()->MainAlias, QStringLiteral("PIT36_18"));

    // with a common PIT/D the separate one is not looked at, and the flag of the earlier
    // round does not keep the sides
    set.Attach(QStringLiteral("PITD_22A"), QStringLiteral("PITD"));
    set.Recalc();
    EXPECT_FALSE(set.E()->PitDPActive);
    EXPECT_TRUE(set.E()->SpouseRole);


}

TEST(Pit36Context, AJointReturnWithoutTheSpousesOwnReturnKeepsItsSide)
{
    Pit36Set set;
    set.Tick(6, {2});
    set.Tick(318, {2});
    set.Recalc();
    EXPECT_TRUE(set.E()->TaxpayerRole);
    EXPECT_EQ(set.E()->MainAlias, QStringLiteral("PIT36_18"));
    EXPECT_EQ(set.E()->SpousePitZGPattern, QStringLiteral("PITZG_M_Z%n"));
}

TEST(Pit36Context, NumberedSseCopiesAreFound)
{
    Pit36Set set;
    set.Tick(6, {2});
    set.Attach(QStringLiteral("PITB_11"), QStringLiteral("SSEA_Z2"));
    set.Attach(QStringLiteral("PITB_11"), QStringLiteral("SERA_MAL_Z1"), false);
    set.Recalc();
    EXPECT_TRUE(set.E()->HasSseA);
    EXPECT_TRUE(set.E()->SseAActive);
    EXPECT_FALSE(set.E()->HasSerA);
    EXPECT_TRUE(set.E()->HasSpouseSerA);
    EXPECT_FALSE(set.E()->SpouseSerAActive);
}

TEST(Pit36Context, PitBAndPitMCountsPerColumn)
{
    Pit36Set set;
    set.Tick(6, {2});
    set.Attach(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z1"));
    set.Attach(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z2"));
    set.Attach(QStringLiteral("PITB_11"), QStringLiteral("PITB_M_Z1"), false);
    set.Attach(QStringLiteral("PITM_5"), QStringLiteral("PITM_M_Z1"));
    set.Recalc();
    EXPECT_EQ(set.E()->PitBCount, 2);
    EXPECT_TRUE(set.E()->PitBActive);
    EXPECT_TRUE(set.E()->HasSpousePitB);
    EXPECT_FALSE(set.E()->SpousePitBActive);
    EXPECT_EQ(set.E()->PitMCount, 0);
    EXPECT_EQ(set.E()->SpousePitMCount, 1);
}

} // namespace
