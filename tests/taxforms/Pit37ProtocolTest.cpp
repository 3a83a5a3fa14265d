// What the PIT-37 unit answers the engine and the window: tab orders, field hooks and the
// hooks themselves, the user-interface codes, the set context and the field links.

#include "Pit37TestSupport.h"

#include "../support/TestSupport.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/main/PIT37_18.h"
#include "taxforms/main/Pit37Rules.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

// Puts to the unit the questions the engine and the window ask, and checks its answers. Position 6
// steers much of this: box 1 is a taxpayer alone, 2 spouses jointly, 3 a deceased spouse and 4 a
// single parent. After ticking it the tests recalculate before they read the tab order or the
// hooks. Dialogs are answered by a ScriptedUi and the choice of an organisation by a fixed
// chooser, so no user is needed. The tests that change the shared OPP package or install a chooser
// put the former one back at their end.
bool InTabs(const Pit37Set& Set, const char* Symbol, const char* Sub = "")
{
    return Set.Return()->IndexOfTab(QLatin1String(Symbol), QLatin1String(Sub)) >= 0;
}

TEST(Pit37Protocol, TabOrderFollowsTheMethodOfTaxation)
{
    Pit37Set alone;
    alone.Tick(6, {1});
    alone.Recalc();
    for (const char* n : {"2", "24", "36", "64", "90", "92", "109", "136", "465", "470", "473", "479"})
        EXPECT_FALSE(InTabs(alone, n)) << "alone: " << n;
    for (const char* n : {"1", "5", "37", "438", "91", "108", "134", "234", "334", "135", "137"})
        EXPECT_TRUE(InTabs(alone, n)) << "alone: " << n;
    // The second argument names a box within position 6, so this looks for a single box in the
    // order.
    EXPECT_TRUE(InTabs(alone, "6", "4"));
    // the "g" variant comes first in its group
    EXPECT_LT(alone.Return()->IndexOfTab(QStringLiteral("452"), QString()),
              alone.Return()->IndexOfTab(QStringLiteral("446"), QString()));

    Pit37Set parent;
    parent.Tick(6, {4});
    parent.Recalc();
    // Compared with a taxpayer alone, the single parent also loses 134, 234 and 334, while 135
    // stays.
    for (const char* n : {"134", "234", "334", "2", "465"})
        EXPECT_FALSE(InTabs(parent, n)) << "single parent: " << n;
    EXPECT_TRUE(InTabs(parent, "135"));

    Pit37Set joint;
    joint.Tick(6, {2});
    joint.Recalc();
    for (const char* n : {"2", "24", "64", "465", "473", "136", "134"})
        EXPECT_TRUE(InTabs(joint, n)) << "jointly: " << n;
    // a cost position comes before its sub-fields: Tab stops at it, where its cost editor opens
    for (const auto& [position, first] : {std::pair{"38", "438"}, {"46", "452"}, {"65", "465"}, {"73", "479"}}) {
        // A missing position gives a negative index, and adding 1 to that would say nothing about
        // the order, so presence is checked first.
        EXPECT_TRUE(InTabs(joint, position)) << "jointly: " << position;
        EXPECT_EQ(joint.Return()->IndexOfTab(QLatin1String(position), QString()) + 1,
                  joint.Return()->IndexOfTab(QLatin1String(first), QString()))
            << "jointly: " << position;
    }

    Pit37Set deceased;
    deceased.Tick(6, {3});
    deceased.Recalc();
    // A deceased spouse's identification stays in the order, but 136 drops out; this is where box
    // 3 differs from box 2.
    EXPECT_FALSE(InTabs(deceased, "136"));
    EXPECT_TRUE(InTabs(deceased, "2"));
}

TEST(Pit37Protocol, TabOrderChangesWithPositionSix)
{
    // One set serves the whole test, so anything left in the order from the previous box would
    // show up.
    Pit37Set set;
    set.Tick(6, {2});
    set.Recalc();
    EXPECT_TRUE(InTabs(set, "64"));
    set.Tick(6, {1});
    set.Recalc();
    EXPECT_FALSE(InTabs(set, "64"));
    // back and forth: each box gives its own order every time
    struct Step {
        int Box;
        // Whether 64, 134 and 136 are expected in the tab order for the box.
        bool Spouse64, Relief134, Spouse136;
    };
    // Boxes 3 and 4 each come up twice, reached from different boxes: 3 after 2 and after 1, 4
    // after 1 and after 3. The result may depend only on the current box.
    const Step steps[] = {{4, false, false, false}, {2, true, true, true}, {3, true, true, false},
                          {1, false, true, false},  {3, true, true, false}, {4, false, false, false}};
    for (const Step& s : steps) {
        set.Tick(6, {s.Box});
        set.Recalc();
        EXPECT_EQ(InTabs(set, "64"), s.Spouse64) << "box " << s.Box;
        EXPECT_EQ(InTabs(set, "134"), s.Relief134) << "box " << s.Box;
        EXPECT_EQ(InTabs(set, "136"), s.Spouse136) << "box " << s.Box;
    }
}

// Asks the unit for the hook's name without running it. A position with no hook comes out as an
// empty string.
QString HookOf(Pit37Set& Set, int N)
{
    return Pit37Info(PITInfo::FieldHook, Set.Engine(), quint16(N)).toString();
}

TEST(Pit37Protocol, FieldHooksByPosition)
{
    Pit37Set set;
    set.Tick(6, {1});
    set.Recalc();
    EXPECT_EQ(HookOf(set, 30), QString());  // taxed alone: no spouse address to copy
    set.Tick(6, {2});
    set.Recalc();
    // 26 and 37 lie just outside the spouse's address, 27 to 36, and must have no hook. 439 shows
    // that the employment hook belongs to 438 and not to every sub-field of 38.
    const std::vector<std::pair<int, const char*>> hooks = {
        {27, "CzyAdresMalzonka"}, {30, "CzyAdresMalzonka"}, {36, "CzyAdresMalzonka"}, {26, ""}, {37, ""},
        {438, "InfoKosztySP_pod"}, {439, ""}, {446, "InfoKosztyDzialOsob_pod"}, {452, "InfoKosztyDzialOsob_pod"},
        {465, "InfoKosztySP_mal"}, {473, "InfoKosztyDzialOsob_mal"}, {479, "InfoKosztyDzialOsob_mal"},
        {123, "PytanieOPP"}, {124, "PytanieOPP"}, {324, "PytanieOPP"}, {723, "PytanieOPP"}, {125, ""}};
    for (const auto& [n, name] : hooks)
        EXPECT_EQ(HookOf(set, n), QLatin1String(name)) << "position " << n;

    TOppPackage& package = OppPackage();
    // A copy, because package refers to the program's shared object. Without putting it back at
    // the end, later tests would run with an exclusive organisation.
    const TOppPackage saved = package;
    package.OppExclusive = true;
    package.SpecificPurposeText = QStringLiteral("Na leczenie");
    // With an exclusive organisation there is nothing to choose, so the question disappears from
    // 123.
    EXPECT_EQ(HookOf(set, 123), QString());
    EXPECT_EQ(HookOf(set, 125), QString());  // no 1 % amount yet
    set.Field(124)->SetValue(QStringLiteral("12,30"));
    // No recalculation comes in between: the hook is worked out from the current value of 124 at
    // the moment it is asked for.
    EXPECT_EQ(HookOf(set, 125), QStringLiteral("InfoCelSzczegolowyProc"));
    package = saved;
}

TEST(Pit37Protocol, TheSpouseAddressIsCopiedOnlyWhenTheUserAgrees)
{
    ScriptedUi ui;
    Pit37Set set;
    set.Tick(6, {2});
    set.Put({{14, "POLSKA"}, {15, "MAZOWIECKIE"}, {16, "WARSZAWA"}, {17, "WARSZAWA"}, {18, "PUŁAWSKA"},
             {19, "10"}, {20, "5"}, {21, "WARSZAWA"}, {22, "02-500"}, {23, "WARSZAWA"}});
    set.Recalc();
    // Answers are used up in order, one for each question: the first call below is refused, the
    // second accepted.
    ui->answers = {ID::NO, ID::YES};
    // True even though the user says no, so the result tells that the hook ran and not that
    // anything was copied.
    EXPECT_TRUE(set.Engine()->FieldFunctionExec(QStringLiteral("30"), QString()));
    EXPECT_EQ(set.Text(27), QString());
    EXPECT_TRUE(set.Engine()->FieldFunctionExec(QStringLiteral("30"), QString()));
    // The spouse's address lies 13 positions above the taxpayer's: 14 goes to 27 and 23 to 36.
    for (int n = 14; n <= 23; ++n)
        EXPECT_EQ(set.Text(n + 13), set.Text(n)) << "position " << n + 13;
    // Exactly one question for each call; the test stops here if not, since the lines below index
    // the list.
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Czy przepisać dane adresowe podatnika do danych adresowych małżonka?"));
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("Pytanie o adres małżonka"));
    EXPECT_EQ(ui->shown[0].flags, MB::YESNO | MB::ICONQUESTION);
}

TEST(Pit37Protocol, CostHooksPointToTheRightSubFields)
{
    ScriptedUi ui;
    Pit37Set set;
    set.Tick(6, {2});
    set.Recalc();
    // Called on sub-fields, but the text must name the parent position: 38 for 438 and 73 for 473.
    for (const char* n : {"438", "473"})
        EXPECT_TRUE(set.Engine()->FieldFunctionExec(QLatin1String(n), QString()));
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Ze względu na różne limity kosztów ze stosunku pracy, należy zwrócić "
                                                "uwagę, aby kwotę kosztów wpisać poniżej w odpowiednie podpole poz.38."));
    EXPECT_EQ(ui->shown[1].text, QStringLiteral("Ze względu na różne limity kosztów z działalności wykon. osobiście, "
                                                "należy zwrócić uwagę, aby kwotę kosztów wpisać poniżej w odpowiednie "
                                                "podpole poz.73."));
    EXPECT_EQ(ui->shown[1].caption, QStringLiteral("UWAGA!"));
    EXPECT_EQ(ui->shown[1].flags, MB::OK);
}

// Stands in for the window that picks a public-benefit organisation, so the test decides whether
// the user confirms. On refusal it empties both outputs and returns false.
class FixedOppChooser : public TTaxUnitChoosers {
public:
    bool Confirm = true;
    bool ChooseOPP(QObject*, QString& Name, QString& Krs) override
    {
        Name = Confirm ? QStringLiteral("Fundacja Przykładowa") : QString();
        Krs = Confirm ? QStringLiteral("0000012345") : QString();
        return Confirm;
    }
};

TEST(Pit37Protocol, UserInterfaceAnswers)
{
    Pit37Set set;
    set.Recalc();
    TPITFormulCalc* engine = set.Engine();
    // Asks the unit directly about field N; the two arguments left null are not needed for the
    // codes used here.
    const auto ui = [&](int Code, int N) { return Pit37UI(Code, nullptr, engine, nullptr, set.Field(N)).toString(); };
    EXPECT_EQ(ui(PITUI::FieldEditor, 38), SpecialEditor::KosztySP);
    EXPECT_EQ(ui(PITUI::FieldEditor, 65), SpecialEditor::KosztySP);
    EXPECT_EQ(ui(PITUI::FieldEditor, 46), SpecialEditor::KosztyDzialOsob);
    EXPECT_EQ(ui(PITUI::FieldEditor, 73), SpecialEditor::KosztyDzialOsob);
    EXPECT_EQ(ui(PITUI::FieldEditor, 91), QString());
    // "ok" tells the window that the unit brings its own selection for this position; an empty
    // answer means it has none.
    EXPECT_EQ(ui(PITUI::OwnSelection, 123), QStringLiteral("ok"));
    EXPECT_EQ(ui(PITUI::OwnSelection, 124), QString());

    auto chooser = std::make_unique<FixedOppChooser>();
    // Ownership moves to the installed choosers on the next line; this plain pointer is kept only
    // to switch Confirm and is valid as long as the chooser stays installed.
    FixedOppChooser* choose = chooser.get();
    std::unique_ptr<TTaxUnitChoosers> previous = InstallTaxUnitChoosers(std::move(chooser));
    choose->Confirm = false;
    // A refusal is still answered with "ok": the request was handled, and only the fields stay as
    // they were.
    EXPECT_EQ(ui(PITUI::RunSelection, 723), QStringLiteral("ok"));
    EXPECT_EQ(set.Text(123), QString());
    choose->Confirm = true;
    // The selection may start from 123 or 723 and fills both: the number goes to 123 and the name
    // to 723.
    EXPECT_EQ(ui(PITUI::RunSelection, 123), QStringLiteral("ok"));
    EXPECT_EQ(set.Text(123), QStringLiteral("0000012345"));
    EXPECT_EQ(set.Text(723), QStringLiteral("Fundacja Przykładowa"));
    EXPECT_EQ(ui(PITUI::RunSelection, 124), QString());
    // Puts the former choosers back. The fixed one is handed out and destroyed here, so choose
    // must not be used after this line.
    InstallTaxUnitChoosers(std::move(previous));
}

TEST(Pit37Protocol, DescriptionNamesTheYearAndBothSpouses)
{
    Pit37Set set;
    set.Put({{11, "KOWALSKI"}, {12, "JAN"}, {24, "KOWALSKA"}, {25, "ANNA"}});
    set.Recalc();
    // The year was never typed: it is filled in by the recalculation. The spouse is named although
    // no box of position 6 is ticked.
    EXPECT_EQ(set.Engine()->GetDescription(), QStringLiteral("PIT-37 - 2012, KOWALSKI JAN KOWALSKA ANNA"));
}

TEST(Pit37Protocol, TheSpousesReturnLinksItsIdentificationAsTheSpouses)
{
    Pit37Set set;
    set.Tick(6, {1});
    // Both returns have the same symbol, and only the alias marks this one as the spouse's.
    TFormulData* spouse = set.Add(Pit37Symbol, Pit37SpouseAlias);
    set.Tick(spouse, 6, {1});
    set.Recalc();
    set.Recalc(spouse);
    EXPECT_EQ(set.Engine()->FieldLinks().LinkNamesOf(QStringLiteral("1")), QStringLiteral("1@NIP_PESEL"));
    // The digit before @ tells whose data it is. Position 1 of the spouse's own return must link
    // to person 2, or the spouse's number would be taken for the taxpayer's.
    EXPECT_EQ(set.Engine(spouse)->FieldLinks().LinkNamesOf(QStringLiteral("1")), QStringLiteral("2@NIP_PESEL"));
    EXPECT_EQ(set.Engine(spouse)->FieldLinks().LinkNamesOf(QStringLiteral("11")), QStringLiteral("2@nazwisko"));
    EXPECT_EQ(set.Field(spouse, 134)->ComplementKeys(), QStringLiteral("NIP_PESEL"));
    // a joint return with no return of the spouse in the set also carries the spouse's data
    Pit37Set joint;
    joint.Tick(6, {2});
    joint.Recalc();
    EXPECT_EQ(joint.Engine()->FieldLinks().LinkNamesOf(QStringLiteral("2")), QStringLiteral("2@NIP_PESEL"));
    EXPECT_EQ(joint.Engine()->FieldLinks().LinkNamesOf(QStringLiteral("24")), QStringLiteral("2@nazwisko"));
    // GetChild counts from 0, so box 2 is child 1.
    EXPECT_FALSE(joint.Field(6)->GetChild(1)->NoEdit());   // box 2
    EXPECT_TRUE(joint.Field(6)->GetChild(0)->NoEdit());    // box 1
}

TEST(Pit37Protocol, APitDGoingWithTheSpousesReturnSwapsTheSides)
{
    Pit37Set set;
    set.Tick(6, {1});
    TFormulData* spouse = set.Add(Pit37Symbol, Pit37SpouseAlias);
    set.Tick(spouse, 6, {1});
    set.Recalc(spouse);
    EXPECT_TRUE(set.Engine(spouse)->SpouseSide);
    EXPECT_EQ(set.Engine(spouse)->OwnReturnAlias, Pit37Symbol);
    // The box is ticked in the taxpayer's return, but it is the spouse's engine that changes
    // sides, so that engine has to read position 132 of the other return.
    set.Tick(132, {2});
    set.Recalc(spouse);
    EXPECT_TRUE(set.Engine(spouse)->TaxpayerSide);
    EXPECT_EQ(set.Engine(spouse)->OwnReturnAlias, Pit37SpouseAlias);
    EXPECT_EQ(set.Engine(spouse)->OtherReturnAlias, Pit37Symbol);
}

TEST(Pit37Protocol, TheOwnerOfThePitDIsWrittenIntoTheOtherReturn)
{
    Pit37Set set;
    set.Tick(6, {1});
    TFormulData* spouse = set.Add(Pit37Symbol, Pit37SpouseAlias);
    set.Tick(spouse, 6, {1});
    set.Add(QStringLiteral("PITD_22A"), QStringLiteral("PITD"), set.Return());
    set.Recalc(spouse);
    // the taxpayer files the PIT/D with a return of his own: the spouse's return points to it
    set.Edit(132, QStringLiteral("01"));
    // The edit of one return writes into the other: the spouse's 132 is filled and 702 of this
    // return is set, with no recalculation called for by the test.
    EXPECT_EQ(set.Text(spouse, 132), QStringLiteral("001"));
    EXPECT_EQ(set.Text(702), QStringLiteral("2"));
    EXPECT_EQ(set.Text(129), QString());  // not attached to this return
    set.Edit(132, QString());
    // Clearing 132 here does not take back what was written into the spouse's return; it only
    // makes the PIT/D count as attached to this return again.
    EXPECT_EQ(set.Text(spouse, 132), QStringLiteral("001"));
    EXPECT_EQ(set.Text(129), QStringLiteral("1"));  // attached to this return
}

TEST(Pit37Protocol, TheSetContextFollowsTheDocumentsOfTheSet)
{
    Pit37Set set;
    set.Tick(6, {1});
    set.Recalc();
    // The same engine object is read throughout, so each Recalc has to renew its fields in place.
    TPolaFormulPIT37_18* e = set.Engine();
    EXPECT_FALSE(e->PITDPresent);
    EXPECT_EQ(e->PITOCount, 0);
    // a document joins
    TFormulData* pitD = set.Add(QStringLiteral("PITD_22A"), QStringLiteral("PITD"), set.Return());
    set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"), set.Return());
    set.Recalc();
    EXPECT_TRUE(e->PITDPresent);
    EXPECT_FALSE(e->PITDTaxpayerPresent);
    EXPECT_EQ(e->PITDAlias, QStringLiteral("PITD"));
    EXPECT_EQ(e->PITOCount, 1);
    // a document takes another alias, nothing else changing
    pitD->SetAlias(QStringLiteral("PITD_P"));
    // The number of documents is unchanged here, so noticing the new alias takes more than
    // counting them.
    set.Recalc();
    EXPECT_TRUE(e->PITDPresent);
    EXPECT_TRUE(e->PITDTaxpayerPresent);
    EXPECT_EQ(e->PITDAlias, QStringLiteral("PITD_P"));
    // a document left out of the calculation stays in the set
    set.Calc(pitD)->SetExcluded(true);
    set.Recalc();
    // Exclusion clears PITDPresent but not HasPITD: the first asks whether the document takes part
    // in the calculation, the second whether it is in the set.
    EXPECT_FALSE(e->PITDPresent);
    EXPECT_TRUE(e->HasPITD);
    set.Calc(pitD)->SetExcluded(false);
    set.Recalc();
    EXPECT_TRUE(e->PITDPresent);
    // its engine let go and taken back, the documents as they were
    TCustomFormulCalc* pitDCalc = set.Calc(pitD);
    set.Manager()->UnregisterCalc(pitD, pitDCalc);
    set.Recalc();
    // Unlike exclusion, removing the engine clears HasPITD too, even though the document itself
    // has not been touched.
    EXPECT_FALSE(e->HasPITD);
    set.Manager()->RegisterCalc(pitD, pitDCalc);
    set.Recalc();
    EXPECT_TRUE(e->PITDPresent);
    // the next copy of the PIT/O
    set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z2"), set.Return());
    set.Recalc();
    EXPECT_EQ(e->PITOCount, 2);
}

// The routine enters a rule group only for the positions its table gives the group: a
// position a group takes (a case of its switch) that the table leaves out would never be
// calculated, and one the table gives a group that takes it not is a slip of the table.
TEST(Pit37Protocol, TheTableOfRuleGroupsHoldsEveryCaseOfTheirSwitches)
{
    Pit37Set set;
    set.Recalc();
    const std::span<const TPit37RuleGroup> groups = Pit37RuleGroups();
    // With an empty table the inner loop would check nothing and the test would pass.
    ASSERT_FALSE(groups.empty());
    // every number the routine can be called with
    for (int n = 0; n <= 0xFFFF; ++n) {
        const TPit37Call C{{set.Engine(), quint16(n), 0}};
        // Bit g of the mask stands for group g, so group 3 is tested with 1 << 3 = 8. Calling the
        // group returns whether it takes the position, and the equality catches both a missing and
        // a surplus entry.
        for (size_t g = 0; g < groups.size(); ++g)
            EXPECT_EQ(groups[g](C), (Pit37GroupsOf(n) & (1u << g)) != 0) << "group " << g << ", position " << n;
    }
}

} // namespace
