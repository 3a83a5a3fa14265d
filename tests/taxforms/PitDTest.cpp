// PIT/D and PIT-2K: the housing deductions with their limits, the owner of the shared
// documents, the links and tab orders, and the statement's checks.

#include "Pit37TestSupport.h"

#include "../support/TestSupport.h"
#include "formmodel/engine/FieldLinks.h"
#include "formmodel/fields/FormulField.h"
#include "taxforms/other/PIT2K_6.h"
#include "taxforms/other/PITD_22A.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// A PIT-37 with one PIT/D attached. Method is the square ticked in position 6 of the return: the
// tests use 2 for joint filing and 4 for a single parent. It is ticked, and the return's amounts
// are typed, before the attachment is added.
struct PitDSet {
    Pit37Set set;
    TFormulData* pitd = nullptr;
    explicit PitDSet(int Method = 1)
    {
        set.Tick(6, {Method});
        set.Put({{37, "60000"}, {438, "1335"}, {291, "8226"}, {308, "4012,49"}});
        pitd = set.Add(QStringLiteral("PITD_22A"), QStringLiteral("PITD"), set.Return());
    }
    TPolaFormulPITD_22A* Engine() const { return dynamic_cast<TPolaFormulPITD_22A*>(set.Calc(pitd)); }
    QString T(int N) const { return set.Text(pitd, N); }
};

// One row of the interest table: what is typed on the PIT/D, the text expected in 30, and the hint
// expected on 730, where the year of completion is typed.
struct InterestCase {
    const char* Name;
    std::vector<std::pair<int, const char*>> Typed;
    const char* At30;
    const char* HintOn730;  // nullptr: none
};

TEST(PitDCalc, InterestOfTheHousingLoanWithinTheLimitOfItsYear)
{
    const char* const noYear = "W poz.30 nie wpisano roku zakończenia inwestycji.";
    const char* const outside = "Odliczenie stosuje się, jeżeli inwestycja dotyczy budynku mieszkalnego lub lokalu mieszkalnego, "
                                "którego budowa została zakończona w latach 2002 - 2012.";
    // Interest in 330 is cut in the proportion limit / loan when the loan in 230 exceeds the limit
    // of the year in 730. For 2012 that is 10 000 x 325 990 / 400 000 = 8 149,75. A year before
    // 2002 is still calculated, with the limit of 189 000, and only earns a hint. An amount typed
    // in 830 replaces the calculation, and then the missing year is not hinted at either.
    const std::vector<InterestCase> cases = {
        // 10 000 x 325 990 / 400 000
        {"a loan above the limit of 2012", {{230, "400000"}, {330, "10000"}, {730, "2012"}}, "8 149,75", nullptr},
        // 8 000 x (1 - 50 000 / 200 000) = 6 000; the loan is below the limit of 189 000
        {"part of the loan for what is not deductible",
         {{230, "100000"}, {330, "8000"}, {430, "50000"}, {530, "200000"}, {730, "2005"}}, "6 000,00", nullptr},
        // 9 000 x 243 460 / 300 000
        {"completed in 2009", {{230, "300000"}, {330, "9000"}, {730, "2009"}}, "7 303,80", nullptr},
        {"no year: the highest limit", {{230, "400000"}, {330, "10000"}}, "8 149,75", noYear},
        // 6 000 x 189 000 / 200 000
        {"completed before 2002", {{230, "200000"}, {330, "6000"}, {730, "2001"}}, "5 670,00", outside},
        {"typed by the user", {{230, "200000"}, {330, "6000"}, {830, "1234,56"}}, "1 234,56", nullptr},
    };
    for (const InterestCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new set for every row, so sub-fields typed for one case cannot reach the next.
        PitDSet s;
        for (const auto& [n, text] : c.Typed)
            s.set.Field(s.pitd, n)->SetValue(QString::fromUtf8(text));
        s.set.Recalc();
        EXPECT_EQ(s.T(30), QString::fromUtf8(c.At30));
        // The calculated text is read first; the hints on 730 are read after Verify, which is a
        // separate step from Recalc.
        s.set.Verify(s.pitd);
        EXPECT_EQ(s.set.Messages(s.pitd, 730),
                  c.HintOn730 ? QStringList{Hint(QString::fromUtf8(c.HintOn730))} : QStringList());
    }
}

TEST(PitDCalc, EmptiedSubFieldsEmptyTheInterestOnce)
{
    PitDSet s;
    s.set.Put(s.pitd, {{230, "400000"}, {330, "10000"}, {730, "2012"}});
    s.set.Recalc();
    // The interest must be there first, otherwise the empty 30 expected below would prove nothing.
    ASSERT_EQ(s.T(30), QStringLiteral("8 149,75"));
    // Only the loan and the interest are emptied; the year stays. That is enough to empty 30 and
    // bring 630 to zero.
    s.set.Put(s.pitd, {{230, ""}, {330, ""}});
    s.set.Recalc();
    EXPECT_EQ(s.T(30), QString());
    EXPECT_EQ(s.set.Amount(s.pitd, 630), Zl("0"));
    // The emptying happens when the sub-fields lose their values, not on every later pass.
    // Otherwise the 500 typed here would be wiped at once.
    s.set.Edit(s.pitd, 30, QStringLiteral("500"));  // typed without sub-fields: it stays
    EXPECT_EQ(s.T(30), QStringLiteral("500"));
}

TEST(PitDCalc, HousingExpensesAndSavingsWithinTheirLimits)
{
    PitDSet s;
    // 30 % of 50 000 = 15 000, cut to 11 340; 30 000 + 19 % x 10 000 = 31 900 used of 35 910: 4 010 left
    s.set.Put(s.pitd, {{347, "50000"}, {447, "10000"}, {247, "30000"}, {48, "100"},
                       // a limit of 20 000 already used above it: nothing left
                       {238, "20000"}, {338, "25000"}, {438, "5000"}, {37, "remont"}});
    s.set.Recalc();
    // The 4 010 still left is smaller than the 11 340 allowed for the expenses, so the smaller
    // amount wins. Position 49 then adds the 100 from 48, which gives 4 110.
    EXPECT_EQ(s.T(47), QStringLiteral("4 010,00"));
    EXPECT_EQ(s.T(49), QStringLiteral("4 110,00"));
    // 20 000 - 25 000 would be negative; the remainder stops at zero, so the 5 000 typed in 438
    // gives nothing.
    EXPECT_EQ(s.T(38), QStringLiteral("0,00"));
    s.set.Verify(s.pitd);
    EXPECT_EQ(s.set.Messages(s.pitd, 338),
              QStringList{Hint(QStringLiteral("Kwota odliczeń z poz.38b przekracza limit 20 000,00 zł wykazany w poz.38a."))});
}

TEST(PitDCalc, DeductedRemainderAndTheirShares)
{
    // Square 2 is joint filing, which the last check of this test depends on.
    PitDSet s(2);
    s.set.Put(s.pitd, {{230, "100000"}, {330, "3000"}, {730, "2010"}});
    s.set.Recalc();
    EXPECT_EQ(s.T(30), QStringLiteral("3 000,00"));
    EXPECT_EQ(s.T(32), QStringLiteral("3 000,00"));  // nothing deducted yet
    // Edit recalculates by itself, as no Recalc follows: 32 becomes 3 000 - 1 000 = 2 000. Put
    // only stores values.
    s.set.Edit(s.pitd, 31, QStringLiteral("1000"));
    EXPECT_EQ(s.T(32), QStringLiteral("2 000,00"));
    s.set.Edit(s.pitd, 33, QStringLiteral("600"));
    EXPECT_EQ(s.T(34), QStringLiteral("400,00"));     // the spouse takes the rest of 31
    s.set.Put(s.pitd, {{34, "300"}});
    // Verify runs straight after Put, so it judges the shares as typed: 600 + 300 = 900, which is
    // 100 short of the 1 000 in 31.
    s.set.Verify(s.pitd);
    EXPECT_EQ(s.set.Messages(s.pitd, 34),
              QStringList{Hint(QStringLiteral("Suma kwot w poz.33 i 34 jest mniejsza od kwoty w poz.31 o 100,00 zł. Kwoty "
                                              "należy skorygować."))});
    // a joint return has no use for the remainder split
    s.set.Put(s.pitd, {{35, "50"}});
    s.set.Verify(s.pitd);
    // Contains, because 35 may carry further hints; the joined list is printed if the expected one
    // is not among them.
    EXPECT_TRUE(s.set.Messages(s.pitd, 35).contains(Hint(QStringLiteral(
        "Wypełniono poz.35, mimo że rozliczenie jest wspólne z małżonkiem (zaznaczony kwadrat 2 lub 3 w poz.6 na zeznaniu)."))))
        << s.set.Messages(s.pitd, 35).join(QLatin1Char('|')).toStdString();
}

TEST(PitDCalc, AlongsideOnlyAPit28TheDeductedAmountFollowsUntilTyped)
{
    // The main document is a PIT-28 and no PIT-37 is present. Here 31 takes over the 2 000 from 30
    // by itself, while beside a PIT-37 it waits for the user.
    TaxFormSet set(QStringLiteral("P28_16A"), QStringLiteral("P28_16A"));
    TFormulData* pitd = set.Add(QStringLiteral("PITD_22A"), QStringLiteral("PITD"), set.Return());
    set.Put(pitd, {{230, "100000"}, {330, "2000"}, {730, "2012"}});
    set.Recalc();
    EXPECT_EQ(set.Text(pitd, 31), QStringLiteral("2 000,00"));
    set.Edit(pitd, 31, QStringLiteral("2500"));
    // Typing in 31 sets 831 to "1". From then on 31 keeps the user's amount and no longer follows
    // 30, even when it is larger, as 2 500 against 2 000; Verify then gives a hint instead of
    // correcting it.
    EXPECT_EQ(set.Text(pitd, 831), QStringLiteral("1"));
    EXPECT_EQ(set.Text(pitd, 31), QStringLiteral("2500"));
    set.Verify(pitd);
    EXPECT_EQ(set.Messages(pitd, 31),
              QStringList{Hint(QStringLiteral("Kwota z poz.31 jest większa od kwoty odliczeń z poz.30! Należy zmniejszyć kwotę z poz.31."))});
}

TEST(PitDCalc, TheYearOfAStandAloneAttachmentFollowsTheClock)
{
    // With no return to take the year from, position 3 depends on the current date: in April 2013
    // it gets 2012, the year before, and in 2014 it stays empty.
    struct Case {
        int Year;
        const char* At3;
    } cases[] = {{2013, "2012"}, {2014, ""}};
    for (const Case& c : cases) {
        // The clock is pinned before the set is built and released at the end of each turn, so the
        // two years do not mix.
        PinnedClock clock(QDateTime(QDate(c.Year, 4, 30), QTime(12, 0)));
        TaxFormSet set(QStringLiteral("PITD_22A"), QStringLiteral("PITD"));
        set.Recalc();
        EXPECT_EQ(set.Text(3), QLatin1String(c.At3)) << c.Year;
    }
}

// ---- owner, links and tab order -------------------------------------------------------------

QString LinkOf(TaxFormSet& Set, TFormulData* Doc, int N)
{
    // Links are stored under the field's key, so the position number is first turned into its
    // field.
    return Set.Calc(Doc)->FieldLinks().LinkNamesOf(Set.Field(Doc, N)->GetKey());
}

TEST(PitDContext, TheSharedPitDBelongsToWhomTheReturnsSay)
{
    // only the spouse's return: the PIT/D is the spouse's
    TaxFormSet spouseOnly(QStringLiteral("PIT37_18"), QStringLiteral("PIT37_18_M"));
    // Neither attachment has "_M" in its alias, so the owner can only be told from the return,
    // whose alias ends with it.
    TFormulData* pitd = spouseOnly.Add(QStringLiteral("PITD_22A"), QStringLiteral("PITD"), spouseOnly.Return());
    TFormulData* pit2k = spouseOnly.Add(QStringLiteral("PIT2K_6"), QStringLiteral("PIT2K"), spouseOnly.Return());
    spouseOnly.Recalc();
    auto* d = dynamic_cast<TPolaFormulPITD_22A*>(spouseOnly.Calc(pitd));
    // Stops the test if the cast failed, as the context is read through this pointer next.
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->Context.Swapped);
    // The links are crossed: position 1 points to person 2 and position 2 to person 1. The PIT-2K
    // must swap in the same way, or the two documents would name different owners.
    EXPECT_EQ(LinkOf(spouseOnly, pitd, 1), QStringLiteral("2@NIP_PESEL"));
    EXPECT_EQ(LinkOf(spouseOnly, pitd, 2), QStringLiteral("1@NIP_PESEL"));
    EXPECT_EQ(LinkOf(spouseOnly, pit2k, 1), QStringLiteral("2@NIP_PESEL"));
    EXPECT_EQ(LinkOf(spouseOnly, pit2k, 16), QStringLiteral("1@nazwisko"));
}

bool InTabs(TFormulData* Doc, int N)
{
    // A position outside the tab order gives a negative index; the empty second argument means
    // that no sub-symbol is asked for.
    return Doc->IndexOfTab(QString::number(N), QString()) >= 0;
}

TEST(PitDContext, TabOrderFollowsJointFilingAndSingleParent)
{
    // Square 4, a single parent: the listed positions drop out of the tab order, among them 2 and
    // 33, where a spouse's identifier and the split of 31 are involved. The second list guards
    // against removing too much.
    PitDSet single(4);
    single.set.Recalc();
    for (int n : {2, 17, 29, 33, 36, 43, 46, 52, 55})
        EXPECT_FALSE(InTabs(single.pitd, n)) << "single parent: " << n;
    for (int n : {1, 30, 31, 32, 37, 47})
        EXPECT_TRUE(InTabs(single.pitd, n)) << "single parent: " << n;

    // Joint filing removes a different set: 35 goes, since a joint return does not split the
    // remainder, but 33 stays, because the deducted amount is still divided.
    PitDSet joint(2);
    joint.set.Recalc();
    for (int n : {35, 36, 45, 46, 54, 55})
        EXPECT_FALSE(InTabs(joint.pitd, n)) << "joint: " << n;
    EXPECT_TRUE(InTabs(joint.pitd, 33));
    // Changing the square on a return that is already calculated must bring 35 back, so the order
    // is rebuilt by Recalc and not fixed when the attachment is created.
    joint.set.Tick(6, {1});
    joint.set.Recalc();
    EXPECT_TRUE(InTabs(joint.pitd, 35));
}

// ---- PIT-2K --------------------------------------------------------------------------------

TEST(Pit2KChecks, DatesAmountsAndIdentifiers)
{
    // Field is the position whose messages are compared; it need not be the only one typed.
    // Expected is compared in order, so a hint listed before an error must also come first.
    struct Case {
        const char* Name;
        std::vector<std::pair<int, const char*>> Typed;
        int Field;
        QStringList Expected;
    };
    const QString creditYears = QStringLiteral("Odliczenie stosuje się, jeżeli kredyt (pożyczka) został udzielony w latach 2002-2006.");
    // Cases come in pairs around a limit where they can: 2001 against 2004, and 100 above 99,99
    // against 100 equal to 100, which is allowed. The repeated identifier is typed once with
    // hyphens and once without, so the comparison has to look at the digits alone.
    const std::vector<Case> cases = {
        {"a credit of 2001", {{34, "15-06-2001"}}, 34,
         {Hint(creditYears),
          Error(QStringLiteral("Rok udzielenia kredytu w poz.34 nie zawiera się w przedziale 2002-2006."))}},
        {"a credit of 2004", {{34, "15-06-2004"}}, 34, {}},
        {"31 above 30", {{30, "99,99"}, {31, "100"}}, 31,
         {Error(QStringLiteral("Kwota w poz.31 jest większa od kwoty z poz.30."))}},
        {"31 equal to 30", {{30, "100"}, {31, "100"}}, 31, {}},
        {"the same identifier twice", {{1, "5260250995"}, {2, "526-025-09-95"}}, 2,
         {Error(QStringLiteral("Identyfikator podatkowy małżonka jest taki sam jak podatnika. Należy poprawić identyfikator "
                               "podatkowy podatnika lub małżonka."))}},
        {"completed before 2002", {{33, "01-01-2001"}, {32, "01-01-2000"}}, 33,
         {Hint(QStringLiteral("Odliczenie stosuje się, jeżeli inwestycja dotyczy budynku mieszkalnego lub lokalu mieszkalnego, "
                              "którego budowa została zakończona nie wcześniej niż w 2002 r."))}},
        {"completed before it began", {{32, "01-06-2005"}, {33, "01-01-2005"}}, 33,
         {Error(QStringLiteral("Data w poz.33 jest wcześniejsza od daty z poz.32."))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TaxFormSet set(QStringLiteral("PIT2K_6"), QStringLiteral("PIT2K"));
        // Set before Recalc, so that the pass already runs with the full check.
        set.ReportChecks = true;
        set.Tick(29, {1});
        for (const auto& [n, text] : c.Typed)
            set.Field(n)->SetValue(QString::fromUtf8(text));
        set.Recalc();
        set.Verify();
        QStringList got = set.Messages(c.Field);
        // Complaints about positions left empty are dropped, as a case types only the few values
        // that its own rule needs.
        got.removeIf([](const QString& m) { return m.contains(QLatin1String("Nie wypełniono")); });
        EXPECT_EQ(got, c.Expected);
    }
}

TEST(Pit2KChecks, TheCompletionYearMustAgreeWithPitD)
{
    PitDSet s;
    // Both attachments hang on the same return, which lets the PIT/D check find the completion
    // date on the PIT-2K. Only its year counts: 30-09-2010 agrees with 2010 in 730.
    TFormulData* pit2k = s.set.Add(QStringLiteral("PIT2K_6"), QStringLiteral("PIT2K"), s.set.Return());
    s.set.Put(pit2k, {{33, "30-09-2010"}});
    s.set.Put(s.pitd, {{230, "100000"}, {330, "3000"}, {730, "2012"}});
    s.set.Recalc();
    s.set.Verify(s.pitd);
    EXPECT_EQ(s.set.Messages(s.pitd, 730),
              QStringList{Hint(QStringLiteral("Rok zakończenia inwestycji wpisany w poz.30 jest niezgodny z podanym w załączniku PIT-2K."))});
    // With the years equal the hint must vanish, so the second Verify also shows that old hints do
    // not stay on the field.
    s.set.Put(s.pitd, {{730, "2010"}});
    s.set.Recalc();
    s.set.Verify(s.pitd);
    EXPECT_EQ(s.set.Messages(s.pitd, 730), QStringList());
}

} // namespace
