// What the PIT-28 unit answers the engine and the window: the set context with its side
// decision, the tab order, the hook of 109 and the information answers.

#include "Pit28TestSupport.h"

#include "../support/TestSupport.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "taxforms/other/PIT28_16A.h"

#include <gtest/gtest.h>

namespace {

// The cast yields null when the document's calculation object is of another type. Callers
// dereference the result unchecked, so Doc must be a PIT-28 of this set.
TPolaFormulPIT28_16A* Engine(const TaxFormSet& Set, TFormulData* Doc)
{
    return dynamic_cast<TPolaFormulPIT28_16A*>(Set.Calc(Doc));
}

bool InTabs(TFormulData* Doc, int N)
{
    return Doc->IndexOfTab(QString::number(N), QString()) >= 0;
}

// The side each PIT-28 of a set stands on, by the documents of the set and the boxes that say
// where the PIT/D goes.
TEST(Pit28Unit, TheFirstSideIsTheOneWhoseReturnCarriesThePitD)
{
    struct Case {
        const char* name;
        bool taxpayerP28, spouseP28, pit37, pit37Box2, spouseP28Box1;
        const char* pitD;
        bool taxpayerFirst;  // the taxpayer's PIT-28 on the first side (or the spouse's on the second)
    } cases[] = {
        {"taxpayer's PIT-28 alone", true, false, false, false, false, "PITD", true},
        {"PIT-37 sends the PIT/D to the spouse", true, true, true, true, false, "PITD", false},
        {"only the spouse's PIT-28", false, true, false, false, false, "PITD", false},
        {"the spouse's PIT-28 keeps it with box 1", true, true, false, false, true, "PITD", false},
        {"a person's own PIT/D wins", true, true, true, true, false, "PITD_P", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a PIT-37 the PIT/D itself is the set's return; with one, the PIT-37 is the
        // return and the PIT/D is attached to it below.
        TaxFormSet set(c.pit37 ? QStringLiteral("PIT37_18") : QStringLiteral("PITD_22A"),
                       c.pit37 ? QStringLiteral("PIT37_18") : QString::fromLatin1(c.pitD));
        TFormulData* p28 = c.taxpayerP28 ? set.Add(QStringLiteral("P28_16A"), QStringLiteral("P28_16A")) : nullptr;
        TFormulData* p28m = c.spouseP28 ? set.Add(QStringLiteral("P28_16A"), QStringLiteral("P28_16A_M")) : nullptr;
        if (c.pit37) {
            set.Add(QStringLiteral("PITD_22A"), QString::fromLatin1(c.pitD), set.Return());
            if (c.pit37Box2)
                set.Tick(set.Return(), 132, {2});
        }
        // p28m is null unless spouseP28 is set, so a row with spouseP28Box1 needs both flags.
        if (c.spouseP28Box1)
            set.Tick(p28m, 135, {1});
        // The side depends on the whole set, so recalculation waits until the documents and ticks
        // are in place. A document the row leaves out is null and skipped.
        for (TFormulData* doc : {p28, p28m})
            if (doc)
                set.Recalc(doc);
        if (p28)
            EXPECT_EQ(Engine(set, p28)->FirstSide, c.taxpayerFirst);
        // The two sides are opposites: in the PIT-37 row with a common PIT/D the taxpayer's
        // FirstSide is false and the spouse's true. The PITD_P row checks the taxpayer alone.
        if (p28m && QLatin1String(c.pitD) == QLatin1String("PITD"))
            EXPECT_EQ(Engine(set, p28m)->FirstSide, !c.taxpayerFirst);
    }
}

TEST(Pit28Unit, CopiesAreCountedUpToTheLastOneInTheSet)
{
    Pit28Set set;
    set.CopyA(QStringLiteral("PIT28A_Z1"));
    set.CopyA(QStringLiteral("PIT28A_Z3"));
    set.CopyB(QStringLiteral("PIT28B_Z2"));
    for (int n = 1; n <= 21; ++n)
        if (n == 1 || n == 2 || n == 21)
            set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_28_Z%1").arg(n), set.Return());
    set.Recalc();
    TPolaFormulPIT28_16A* e = Engine(set, set.Return());
    // The count and the last number differ when copies have gaps: Z1 and Z3 give a count of 2 and
    // a last of 3, while Z2 alone gives 1 and 2.
    EXPECT_EQ(e->Pit28ACount, 2);
    EXPECT_EQ(e->Pit28ALast, 3);
    EXPECT_EQ(e->Pit28BCount, 1);
    EXPECT_EQ(e->Pit28BLast, 2);
    EXPECT_EQ(e->PitOCount, 2);  // copies beyond 20 are not counted
    EXPECT_EQ(set.Text(133), QStringLiteral("2"));
    EXPECT_EQ(set.Text(134), QStringLiteral("1"));
    EXPECT_EQ(set.Text(130), QStringLiteral("2"));
}

TEST(Pit28Unit, TabOrderFollowsTheExemptionChoiceAndThePitDPlacement)
{
    Pit28Set set;
    set.Recalc();
    // With nothing chosen in 108 or 135, 109 is in the tab order and 137 is not; the edits below
    // reverse both.
    EXPECT_TRUE(InTabs(set.Return(), 109));
    EXPECT_FALSE(InTabs(set.Return(), 137));
    // a revenue position comes just before its sub-fields: Tab stops at it, where their frame opens
    for (const auto& [position, first] : {std::pair{20, 220}, {34, 234}, {43, 243}}) {
        EXPECT_TRUE(InTabs(set.Return(), position)) << position;
        // An index difference of exactly one proves that nothing stands between the position and
        // its first sub-field.
        EXPECT_EQ(set.Return()->IndexOfTab(QString::number(position), QString()) + 1,
                  set.Return()->IndexOfTab(QString::number(first), QString()))
            << position;
    }
    set.Tick(108, {1});
    set.Edit(108, QStringLiteral("01"));
    for (int n : {109, 112, 123, 124})
        EXPECT_FALSE(InTabs(set.Return(), n)) << n;
    set.Edit(135, QStringLiteral("001"));
    for (int n : {137, 440, 441})
        EXPECT_TRUE(InTabs(set.Return(), n)) << n;
}

TEST(Pit28Unit, TheMonthlySumHookWritesOnlyWhenTheUserAgrees)
{
    ScriptedUi ui;
    Pit28Set set;
    set.Tick(108, {3});
    // 120 lies both in the monthly range and among the quarterly positions the question names, yet
    // it counts once: 100 + 50 gives 150,00, not 200,00.
    set.Put({{112, "100"}, {120, "50"}});
    set.Recalc();
    // Answers are used up in order: the first call takes NO, the second takes YES and then OK for
    // the confirmation, which makes the three boxes counted below.
    ui->answers = {ID::NO, ID::YES, ID::OK};
    TPITFormulCalc* e = Engine(set, set.Return());
    // The call returns true even when the user declines, so only the text of 109 tells whether the
    // sum was written.
    EXPECT_TRUE(e->FieldFunctionExec(QStringLiteral("109"), QString()));
    EXPECT_EQ(set.Text(109), QString());
    EXPECT_TRUE(e->FieldFunctionExec(QStringLiteral("109"), QString()));
    EXPECT_EQ(set.Text(109), QStringLiteral("150,00"));
    EXPECT_EQ(set.Text(123), QStringLiteral("150,00"));  // recalculated
    // A wrong count must stop the test, because the indexes below could run past the end. The
    // repeated question, shown[1], is not compared.
    ASSERT_EQ(ui->shown.size(), 3u);
    EXPECT_EQ(ui->shown[0].text,
              QStringLiteral("Czy przenieść do poz.109 sumę kwot ryczałtu wykazanych za miesiące od stycznia do listopada "
                             "w pozycjach od 112 do 122 lub kwot kwartalnych wykazanych w pozycjach 114, 117 i 120?"));
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("Czy sumować?"));
    EXPECT_EQ(ui->shown[0].flags, MB::YESNO | MB::ICONQUESTION | MB::DEFBUTTON2);
    EXPECT_EQ(ui->shown[2].text, QStringLiteral("Przeniesiono do poz.109 sumę kwot ryczałtu od stycznia do listopada lub "
                                                "kwot ryczałtu kwartalnego."));
    EXPECT_EQ(ui->shown[2].caption, QStringLiteral("Potwierdzenie sumowania"));
}

TEST(Pit28Unit, InformationAnswersNameTheForm)
{
    Pit28Set set;
    set.Put({{7, "KOWALSKI"}, {8, "JAN"}});
    set.Recalc();
    TPITFormulCalc* e = Engine(set, set.Return());
    EXPECT_EQ(Pit28Info(3, e, 0).toString(), QStringLiteral("PIT-28(16)(za 2012)"));
    EXPECT_EQ(Pit28Info(14, e, 0).toInt(), 161);
    EXPECT_EQ(Pit28Info(11, e, 0).toString(), QStringLiteral("PIT-28 - 2012, KOWALSKI JAN"));
    // For question 27 the last argument names a position: 109 gives the name of its hook, 127 an
    // empty text.
    EXPECT_EQ(Pit28Info(27, e, 109).toString(), QStringLiteral("CzySumaMiesPIT28"));
    EXPECT_EQ(Pit28Info(27, e, 127).toString(), QString());  // no 1 % amount
    EXPECT_TRUE(set.Field(1006)->Hidden());
}

} // namespace
