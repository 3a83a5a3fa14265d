/*
 * Checks the messages and derived positions of the PIT-36L return. Each test builds a Pit36LSet,
 * types or ticks positions, adds attachments where the rule needs them, and runs Recalc or Verify
 * before reading texts and messages back. Positions keep what was typed between steps, so a later
 * Put in the same test changes only what it names. Messages are mostly compared as whole lists, so
 * an extra message on a position fails the test too.
 */
#include "Pit36LTestSupport.h"

#include "TestSupport.h"

#include "formmodel/engine/CalcHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(Pit36LChecks, TaxYearDefaultsToTheFormYearAndAnotherYearGivesTheHint)
{
    Pit36LSet set;
    set.Recalc();
    EXPECT_EQ(set.Text(4), QStringLiteral("2012"));
    EXPECT_EQ(set.Messages(4), QStringList());

    set.Put({{4, "2011"}});
    set.Recalc();
    EXPECT_EQ(set.Messages(4), QStringList{Hint(QStringLiteral("W poz.4 wpisano nieprawidłowy rok. Formularz służy do "
                                                               "rozliczenia 2012 roku."))});

    // an attached PIT/Z takes the year of the return
    TFormulData* pitZ = set.Add(QStringLiteral("PITZ_3"), QStringLiteral("PITZ"), set.Return());
    // The PIT/Z is given 2012 while the return still holds the 2011 typed above. Recalculation
    // must overwrite the attachment, not the return.
    set.Put(pitZ, {{2, "2012"}});
    set.Recalc();
    EXPECT_EQ(set.Text(4), QStringLiteral("2011"));
    EXPECT_EQ(set.Text(pitZ, 2), QStringLiteral("2011"));
}

TEST(Pit36LChecks, PitBCountFollowsTheCopiesOrWhatCopyOneStates)
{
    // Stated is typed into copy 1 and Expected is the count in position 110. An empty Message
    // means that 110 must carry no message.
    struct Case {
        const char* Stated;
        int Copies;
        const char* Typed;
        const char* Expected;
        QString Message;
    };
    // copy 1 counts the copies in the set itself, whatever was typed into it
    const Case cases[] = {
        {"7", 1, "", "1", QString()},
        {"3", 2, "", "2", QString()},
        {"2", 2, "", "2", QString()},
        {"", 3, "", "3", QString()},
    };
    for (const Case& c : cases) {
        Pit36LSet set;
        set.AddPitB(1, "1000", "", c.Stated);
        // Starts at 2 because copy 1 is added above with the stated number. With 7 stated and one
        // copy in the set the loop adds nothing, and 110 must be 1.
        for (int n = 2; n <= c.Copies; ++n)
            set.AddPitB(n, "", "");
        set.Recalc();
        EXPECT_EQ(set.Text(110), QString::fromUtf8(c.Expected)) << c.Stated;
        EXPECT_EQ(set.Messages(110), c.Message.isEmpty() ? QStringList() : QStringList{Error(c.Message)}) << c.Stated;
    }
    // a sixth copy is never counted
    Pit36LSet set;
    for (int n = 1; n <= 5; ++n)
        set.AddPitB(n, "1", "");
    set.Add(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z6"), set.Return());
    set.Recalc();
    EXPECT_EQ(set.Text(110), QStringLiteral("5"));
}

TEST(Pit36LChecks, PitZInTheSetTicksBox21AndCountsOne)
{
    Pit36LSet set;
    TFormulData* pitZ = set.Add(QStringLiteral("PITZ_3"), QStringLiteral("PITZ"), set.Return());
    set.Put(pitZ, {{27, "2009"}});
    set.Recalc();
    EXPECT_TRUE(IsPozInSet(set.Calc(), 21, {1}));
    EXPECT_EQ(set.Text(111), QStringLiteral("1"));
    EXPECT_EQ(set.Text(22), QStringLiteral("2009"));

    // taken out of the set: the box is cleared and nothing is counted
    set.Calc(pitZ)->SetExcluded(true);
    // The PIT/Z document stays in the set and only its calculation is excluded, so this shows that
    // participation is what counts, not mere presence.
    set.Recalc();
    EXPECT_FALSE(IsPozInSet(set.Calc(), 21, {1}));
    EXPECT_EQ(set.Text(111), QString());  // 0 shows blank
}

TEST(Pit36LChecks, YearOfTheExemptionMustBeWithinFiveYears)
{
    const QString tooOld = QStringLiteral("Zwolnienie, o którym mowa w art.44 ust.7a ustawy, można doliczać przez 5 lat "
                                          "następujących bezpośrednio po roku, w którym podatnik korzystał ze zwolnienia.");
    // Both ends of the range for the 2012 return: 2007 is five years back and passes, 2006 is six
    // back and fails. 2012 fails because the exemption year must come before the tax year.
    for (const auto& [year, ok] : {std::pair{"2007", true}, std::pair{"2011", true}, std::pair{"2006", false},
                                   std::pair{"2012", false}}) {
        Pit36LSet set;
        set.ReportChecks = true;
        set.Tick(21, {1});
        set.Put({{22, year}});
        set.Recalc();
        // Looks for this one error only, so other messages on 22 do not disturb the result.
        EXPECT_EQ(set.Messages(22).contains(Error(tooOld)), !ok) << year;
    }
    Pit36LSet set;
    set.ReportChecks = true;
    set.Tick(21, {1});
    set.Recalc();
    EXPECT_EQ(set.Messages(22), QStringList{Error(QStringLiteral("Nie podano roku w poz.22 albo niepotrzebnie zaznaczono "
                                                                 "kwadrat w poz.21."))});
}

TEST(Pit36LChecks, OnlyOnePitZMayBeCounted)
{
    Pit36LSet set;
    set.Tick(21, {1});
    set.Put({{111, "2"}});
    // Verify is called without a Recalc before it, so the typed 2 is what gets checked.
    set.Verify();
    EXPECT_EQ(set.Messages(111), QStringList{Error(QStringLiteral("W poz.111 wpisano 2. Można załączyć tylko jeden PIT/Z."))});

    // before the returns for 2010 were due the block was not filled
    PinnedClock clock(QDateTime(QDate(2011, 3, 1), QTime(12, 0)));
    // Built after the clock is pinned to March 2011, so the date rule applies to this set.
    Pit36LSet early;
    early.Tick(21, {1});
    early.Recalc();
    EXPECT_EQ(early.Messages(21), QStringList{Hint(QStringLiteral("W roku 2012 podatnicy nie wypełniają poz.21."))});
}

TEST(Pit36LChecks, AddressAndPartMChecks)
{
    Pit36LSet set;
    set.ReportChecks = true;
    // The country in lower case still counts as Poland, so 11 is required and 0250 is refused as a
    // postal code. The advance in 27 is what makes part M necessary.
    set.Put({{10, "polska"}, {18, "0250"}, {27, "1200"}});
    set.Recalc();
    EXPECT_EQ(set.Messages(11), QStringList{Error(QStringLiteral("Nie wypełniono poz.11."))});
    EXPECT_EQ(set.Messages(18), QStringList{Error(QStringLiteral("Niepoprawny kod pocztowy w poz.18."))});
    EXPECT_EQ(set.Messages(5), QStringList{Error(QStringLiteral("W poz.5 nie wpisano nazwy urzędu."))});
    EXPECT_EQ(set.Messages(6), QStringList{Error(QStringLiteral("Nie zaznaczono kwadratu w poz.6."))});
    EXPECT_EQ(set.Messages(92), QStringList{Error(QStringLiteral("Należy wypełnić część M, o ile nie uiszczano zaliczek w "
                                                                 "formie uproszczonej na podstawie art.44 ust.6b ustawy."))});

    // A foreign country lifts the demand for 11 and accepts a code without a dash. The amount in
    // 92 settles part M, although the advance in 27 is still there.
    set.Put({{10, "NIEMCY"}, {18, "10115"}, {92, "100"}});
    set.Recalc();
    EXPECT_EQ(set.Messages(11), QStringList());
    EXPECT_EQ(set.Messages(18), QStringList());
    EXPECT_EQ(set.Messages(92), QStringList());
}

TEST(Pit36LChecks, AdvancesAreProposedInWholeZloty)
{
    Pit36LSet set;
    set.Put({{27, "1234,00"}, {32, "1234,50"}, {1, "526-025-09-95"}});
    set.Recalc();
    EXPECT_EQ(set.Shown(27), QStringLiteral("1234"));
    EXPECT_EQ(set.Messages(32).size(), 1);
    // Only the start of the hint is compared. value(0) gives an empty string if the list is empty,
    // so a missing message fails here without a crash.
    EXPECT_TRUE(set.Messages(32).value(0).startsWith(Hint(QStringLiteral("Uwaga! Zgodnie z ustawą kwoty zaliczek"))));
    EXPECT_EQ(set.Shown(1), QStringLiteral("5260250995"));
    EXPECT_EQ(set.Shown(115), QStringLiteral(" "));
}

} // namespace
