// What the PIT-36 unit answers the engine and the window: tab orders, hook names, the hooks
// themselves through the scripted user interface, and the field links.

#include "Pit36TestSupport.h"

#include "../support/TestSupport.h"
#include "formmodel/engine/PITFormulCalc.h"

#include <gtest/gtest.h>

namespace {

// A position counts as being in the tab order when its index is not negative.
bool InTabs(const Pit36Set& Set, int N)
{
    return Set.Return()->IndexOfTab(QString::number(N), QString()) >= 0;
}

TEST(Pit36Protocol, TabOrderFollowsTheMethodOfTaxation)
{
    struct Case {
        int Box;  // 0: none ticked
        std::vector<int> In, Out;
    };
    // The lists are samples, and a position in neither list is not checked. Box 1 drops the
    // spouse's column but keeps 320, 351 and 352, which box 4 drops too. Box 3 keeps the spouse's
    // column without the signature in 322, while box 2 has both. With no box ticked the spouse's
    // positions stay reachable.
    const std::vector<Case> cases = {
        {1, {1, 5, 41, 543, 129, 320, 351, 352, 321, 323}, {2, 24, 86, 130, 322}},
        {4, {1, 5, 543, 321, 323}, {2, 320, 351, 352, 322}},
        {2, {1, 2, 24, 543, 586, 322, 320}, {}},
        {3, {1, 2, 586, 321, 323}, {322}},
        {0, {2, 586, 322}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Box);
        Pit36Set set;
        if (c.Box)
            set.Tick(6, {c.Box});
        set.Recalc();
        for (int n : c.In)
            EXPECT_TRUE(InTabs(set, n)) << n;
        for (int n : c.Out)
            EXPECT_FALSE(InTabs(set, n)) << n;
        // the entry field stands for the printed position that adds the PIT/ZG share
        EXPECT_FALSE(InTabs(set, 43));
    }
}

// The engine answers with the name of the hook for a position, or with empty text where there is
// none. The endings _pod and _mal tell the taxpayer's column from the spouse's, as in 853 and 754,
// which share one question.
TEST(Pit36Protocol, HookNamesByPositionAndPitZG)
{
    Pit36Set set;
    set.Tick(6, {1});
    set.Recalc();
    EXPECT_EQ(set.Info(PITInfo::FieldHook, 30), QString());
    EXPECT_EQ(set.Info(PITInfo::FieldHook, 444), QStringLiteral("InfoPIT36_KosztySP_pod"));
    EXPECT_EQ(set.Info(PITInfo::FieldHook, 512), QStringLiteral("InfoPIT36_KosztyDzialOsob_mal"));
    EXPECT_EQ(set.Info(PITInfo::FieldHook, 853), QStringLiteral("PytaniePIT36_UtrataPrawDoOdliczen_pod"));
    EXPECT_EQ(set.Info(PITInfo::FieldHook, 754), QStringLiteral("PytaniePIT36_UtrataPrawDoOdliczen_mal"));
    EXPECT_EQ(set.Info(PITInfo::FieldHook, 188), QStringLiteral("PytaniePIT36_SumaWplaconychZaliczek"));
    EXPECT_EQ(set.Info(PITInfo::FieldHook, 43), QString());
    // No Recalc comes between the tick and the question, so the answer has to follow the box as it
    // stands: 30 had no hook under box 1 and gets one under box 2.
    set.Tick(6, {2});
    EXPECT_EQ(set.Info(PITInfo::FieldHook, 30), QStringLiteral("CzyAdresMalzonka"));

    // The attached copy gives 43 a hook it did not have and replaces the cost note at 444 with the
    // PIT/ZG one.
    set.Attach(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG_Z1"));
    set.Recalc();
    for (int n : {43, 444, 469, 377})
        EXPECT_EQ(set.Info(PITInfo::FieldHook, n), QStringLiteral("InfoZG")) << n;
    // the spouse column has no PIT/ZG
    EXPECT_EQ(set.Info(PITInfo::FieldHook, 487), QStringLiteral("InfoPIT36_KosztySP_mal"));
}

TEST(Pit36Protocol, InfoAnswers)
{
    Pit36Set set;
    set.Put({{11, "KOWALSKI"}, {12, "JAN"}, {24, "KOWALSKA"}, {25, "ANNA"}});
    // The description takes just the year from the full date. The names follow surname first,
    // taxpayer before spouse, and no box of 6 needs to be ticked for the spouse to be named.
    set.Field(5)->SetValue(QStringLiteral("01-01-2012"));
    set.Recalc();
    EXPECT_EQ(set.Info(1), QStringLiteral("PIT36_18"));
    EXPECT_EQ(set.Info(202), QStringLiteral("PIT-36"));
    EXPECT_EQ(set.Info(PITInfo::Description), QStringLiteral("PIT-36 - 2012, KOWALSKI JAN KOWALSKA ANNA"));
}

// 1153 remembers that the user works out part G himself. The first No clears the computed
// positions and sets it; a second No finds it set and must not wipe what was typed since; Yes
// removes it.
TEST(Pit36Protocol, LossOfDeductionRightsQuestion)
{
    ScriptedUi ui;
    Pit36Set set;
    set.Tick(6, {1});
    set.Put({{155, "10"}, {157, "20"}, {159, "30"}, {161, "40"}, {163, "50"}});
    set.Recalc();
    // No on an empty marker: part G is left to the user
    ui->answers = {ID::NO, ID::OK};
    EXPECT_TRUE(set.Hook(153));
    for (int n : {155, 157, 159, 161, 163})
        EXPECT_EQ(set.Text(n), QString()) << n;
    EXPECT_EQ(set.Text(1153), QStringLiteral("1"));
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[0].text,
              QStringLiteral("Przy obliczeniu kwot podatnika w części G program przyjął,\nże kwota wpisana w poz.153 "
                             "dotyczy\nw całości przychodu podatnika z działalności gospodarczej\nlub działów spec. prod. "
                             "rolnej.\n\nCzy sytuacja podatnika jest faktycznie zgodna z tym założeniem?"));
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("Obliczenia w części G"));
    EXPECT_EQ(ui->shown[0].flags, MB::YESNO | MB::ICONQUESTION | MB::DEFBUTTON3);
    EXPECT_EQ(ui->shown[1].text, QStringLiteral("W takim przypadku należy samodzielnie obliczyć kwoty w polach części G."));
    EXPECT_EQ(ui->shown[1].flags, MB::OK | MB::ICONINFORMATION);

    // No again: the typed amounts stay
    set.Put({{155, "10"}});
    ui->answers = {ID::NO, ID::OK};
    // The 10 typed after the first No is the user's own figure, so losing it here would undo his
    // work each time the question is opened.
    EXPECT_TRUE(set.Hook(153));
    EXPECT_EQ(set.Amount(155), Zl("10"));
    EXPECT_EQ(set.Text(1153), QStringLiteral("1"));

    // Yes: the marker goes
    ui->answers = {ID::YES};
    // 453 leads to the same question as 153 and clears the same marker.
    EXPECT_TRUE(set.Hook(453));
    EXPECT_EQ(set.Text(1153), QString());

    // the spouse's question names the spouse
    ui->shown.clear();
    ui->answers = {ID::YES};
    EXPECT_TRUE(set.Hook(154));
    ASSERT_FALSE(ui->shown.empty());
    EXPECT_TRUE(ui->shown[0].text.contains(QStringLiteral("poz.154 dotyczy\nw całości przychodu małżonka")));
}

TEST(Pit36Protocol, PaidAdvancesTakeTheAdvancesDueInWholeZloty)
{
    ScriptedUi ui;
    Pit36Set set;
    set.Tick(6, {1});
    // advances due 1 234,56 zł from employment; the business revenue keeps 188 from following 185
    set.Put({{47, "1234,56"}, {51, "1"}});
    set.Recalc();
    // The answers are used in order: Yes to the question, then OK to the note that confirms the
    // transfer. The 1 234,56 arrives as 1 235, so the grosze are rounded and not dropped.
    ui->answers = {ID::YES, ID::OK};
    EXPECT_TRUE(set.Hook(188));
    EXPECT_EQ(set.Amount(188), Zl("1235"));
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("Kwota w poz.188"));
    // The third button is Cancel, so a hasty Enter leaves 188 as it was.
    EXPECT_EQ(ui->shown[0].flags, MB::YESNOCANCEL | MB::ICONQUESTION | MB::DEFBUTTON3);
    EXPECT_EQ(ui->shown[1].text, QStringLiteral("Przeniesiono kwotę z poz.185 do poz.188."));

    // Without clearing, the 1 235 from the first run would hide whether Cancel writes anything.
    set.Field(188)->SetValue(QString());
    ui->shown.clear();
    ui->answers = {ID::CANCEL};
    // Cancel still returns true: the hook has dealt with the request although it changed nothing,
    // and no second box follows.
    EXPECT_TRUE(set.Hook(188));
    EXPECT_EQ(set.Text(188), QString());
    EXPECT_EQ(ui->shown.size(), 1u);
}

TEST(Pit36Protocol, TheSpouseAddressIsCopiedOnlyOnYes)
{
    ScriptedUi ui;
    Pit36Set set;
    set.Tick(6, {3});
    set.Put({{14, "POLSKA"}, {16, "WARSZAWA"}, {23, "WARSZAWA"}});
    set.Recalc();
    ui->answers = {ID::NO};
    EXPECT_TRUE(set.Hook(30));
    EXPECT_EQ(set.Text(27), QString());
    ui->answers = {ID::YES};
    EXPECT_TRUE(set.Hook(30));
    // The spouse's address lies 13 positions further on, so 14 goes to 27 and 23 to 36. Positions
    // left blank are compared as well: 15 is empty, so 28 must be empty too.
    for (int n = 14; n <= 23; ++n)
        EXPECT_EQ(set.Text(n + 13), set.Text(n)) << n;
}

TEST(Pit36Protocol, CostAndPitZGNotes)
{
    ScriptedUi ui;
    Pit36Set set;
    set.Tick(6, {2});
    set.Recalc();
    for (int n : {444, 506})
        EXPECT_TRUE(set.Hook(n));
    // This copy, with M in its alias, brings the foreign note to 487 in the spouse's column. In
    // the hook name test above, a copy under PITZG_Z1 leaves 487 with its own cost note.
    set.Attach(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG_M_Z1"));
    set.Recalc();
    EXPECT_TRUE(set.Hook(487));
    // The boxes add up over both stages, in the order of the hook calls: 444, 506, then 487.
    ASSERT_EQ(ui->shown.size(), 3u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Ze względu na różne limity kosztów ze stosunku pracy, należy zwrócić "
                                                "uwagę, aby kwotę kosztów wpisać w odpowiednie podpole poz.44."));
    EXPECT_EQ(ui->shown[1].text, QStringLiteral("Ze względu na różne limity kosztów z działalności wykonywanej osobiście, o "
                                                "której mowa w art.13 ustawy, należy zwrócić uwagę, aby kwotę kosztów "
                                                "wpisać w odpowiednie podpole poz.106."));
    EXPECT_TRUE(ui->shown[2].text.startsWith(QStringLiteral("Przychody i koszty z zagranicy")));
    EXPECT_EQ(ui->shown[2].caption, QStringLiteral("UWAGA!"));
    EXPECT_EQ(ui->shown[2].flags, MB::OK | MB::ICONINFORMATION);
}

} // namespace

namespace {

// A link name starts with the number of the person, 1 for the taxpayer and 2 for the spouse. On
// the spouse's own return the first person's positions therefore link to 2, and 24 has no link,
// while a joint return links 2 and 24 to the spouse.
TEST(Pit36Protocol, FieldLinksFollowWhoseReturnItIs)
{
    Pit36Set set;
    set.Tick(6, {1});
    TFormulData* spouse = set.Add(Pit36Symbol, Pit36SpouseAlias);
    set.Tick(spouse, 6, {1});
    set.Recalc();
    // Each return has its own engine and links, so both are recalculated before they are read.
    set.Recalc(spouse);
    EXPECT_EQ(set.E()->FieldLinks().LinkNamesOf(QStringLiteral("1")), QStringLiteral("1@NIP_PESEL"));
    EXPECT_EQ(set.E(spouse)->FieldLinks().LinkNamesOf(QStringLiteral("1")), QStringLiteral("2@NIP_PESEL"));
    EXPECT_EQ(set.E(spouse)->FieldLinks().LinkNamesOf(QStringLiteral("11")), QStringLiteral("2@nazwisko"));
    EXPECT_EQ(set.E(spouse)->FieldLinks().LinkNamesOf(QStringLiteral("24")), QString());
    EXPECT_EQ(set.Field(spouse, 320)->ComplementKeys(), QStringLiteral("NIP_PESEL"));

    // a joint return alone in the set carries the spouse's data too
    Pit36Set joint;
    joint.Tick(6, {2});
    joint.Recalc();
    EXPECT_EQ(joint.E()->FieldLinks().LinkNamesOf(QStringLiteral("2")), QStringLiteral("2@NIP_PESEL"));
    EXPECT_EQ(joint.E()->FieldLinks().LinkNamesOf(QStringLiteral("24")), QStringLiteral("2@nazwisko"));
    // The children of 6 are counted from zero, so GetChild(1) is box 2. It stays open to editing
    // while box 1 is locked.
    EXPECT_FALSE(joint.Field(6)->GetChild(1)->NoEdit());  // box 2
    EXPECT_TRUE(joint.Field(6)->GetChild(0)->NoEdit());   // box 1
    // the advances of part L in złoty and grosze round upwards
    EXPECT_TRUE(joint.Field(651)->RoundUp());
    EXPECT_EQ(joint.Field(791)->Decimals(), 0);
}

// Box 1 leaves the spouse's column unused, so amounts in 130 and 136 both call for a message.
// While the user types, just the position being edited gets one; the other waits for the full
// check.
TEST(Pit36Protocol, SpouseColumnChecksOutsideACheckOnlyForTheEditedPosition)
{
    Pit36Set set;
    set.Tick(6, {1});
    set.Put({{130, "100"}});
    set.Edit(136, QStringLiteral("50"));
    EXPECT_TRUE(set.Messages(130).isEmpty());
    EXPECT_EQ(set.Messages(136).size(), 1);
    // Must be set before Recalc, which then reports 130 too, although nobody has edited it since.
    set.ReportChecks = true;
    set.Recalc();
    EXPECT_EQ(set.Messages(130).size(), 1);
}

} // namespace
