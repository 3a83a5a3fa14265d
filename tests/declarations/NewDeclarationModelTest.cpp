// The document list of a set, the role captions and the new-declaration wizard's model.

#include "DocumentListText.h"
#include "TestSupport.h"

#include "base/Seams.h"
#include "declarations/DocumentList.h"
#include "declarations/NewDeclarationModel.h"
#include "sets/DocumentSet.h"

#include <gtest/gtest.h>

namespace {

// "alias symbol [main indexes]" per document, one line each.

struct Selection {
    TWizardTab tab;
    std::vector<const char*> clicks;
    std::vector<std::pair<const char*, int>> counts;
    int format;  // of the page's payment-slip list, -1: leave the default
    QStringList expected;
};

} // namespace

TEST(DocumentList, IndexesAliasesAndCopies)
{
    TDocumentList list;
    EXPECT_EQ(list.Add(QStringLiteral("PIT37_18"), QStringLiteral("PIT37_18")), 0);
    EXPECT_EQ(list.Add(QStringLiteral("PITO_Z1"), QStringLiteral("PITO_18A"), {0}), 1);
    EXPECT_EQ(list.GetMainIndex(1, 0), 0);
    EXPECT_EQ(list.GetMainIndex(1, 1), -1);
    EXPECT_EQ(list.GetMainIndex(0, 0), -1);
    EXPECT_EQ(list.GetDocumentOrNil(-1), nullptr);
    EXPECT_EQ(list.IndexOfAlias(QStringLiteral("pito_z1")), -1);
    EXPECT_EQ(list.IndexOfAlias(QStringLiteral("PITO_Z1")), 1);
    EXPECT_EQ(list.IndexOfAlias(QStringLiteral("PITO_Z1"), 5), -1);
    list.SetDocument(0, reinterpret_cast<TFormulData*>(&list));
    TDocumentList copy;
    copy.Assign(&list);
    EXPECT_EQ(listed(copy), listed(list));
    EXPECT_EQ(copy.GetDocument(0), nullptr);  // the opened document is not copied
    EXPECT_EQ(copy.AddItem(nullptr), -1);
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Count(), 0);
}

TEST(RoleCaptions, ByAliasSituationAndCopyRange)
{
    struct Case {
        const char* alias;
        bool joint, separate;
        const char* caption;  // nullptr: no rule
    } cases[] = {
        {"PIT37_18", false, false, "PIT-37"},
        {"PIT36_18", false, true, "PIT-36 męża"},
        {"PIT36_18_M", false, true, "PIT-36 żony"},
        {"PIT38_8_M", true, false, "PIT-38 małżonka"},
        {"PITO_Z1", true, false, "PIT/O"},
        {"PITO_Z3", false, false, "trzeci PIT/O"},
        {"PITO_Z20", false, false, "dwudziesty PIT/O"},
        {"PITO_Z21", false, false, nullptr},
        {"PIT28A_MAL_Z4", true, false, "czwarty PIT-28/A małżonka"},
        {"PIT28A_MAL_Z5", true, false, nullptr},
        {"PIT28A_Z10", false, false, "dziesiąty PIT-28/A"},
        {"PITB_Z2", true, false, "drugi PIT/B podatnika"},
        {"PITZ_M", false, true, "PIT/Z"},
        {"USPW_36L_M", false, true, "Zapłata podatku"},
        {"BPW_28_2_M", false, false, "drugi Wpłata dla O.P.P."},
        {"pit37_18", false, false, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QString> caption = RoleCaption(QString::fromLatin1(c.alias), c.joint, c.separate);
        if (c.caption)
            EXPECT_EQ(caption.value_or(QStringLiteral("<none>")), QString::fromUtf8(c.caption)) << c.alias;
        else
            EXPECT_FALSE(caption.has_value()) << c.alias;
    }
}

class NewDeclarationWizard : public ::testing::Test {
protected:
    QStringList accept(const Selection& S)
    {
        TNewDeclarationModel m;
        m.SetTab(S.tab);
        for (const char* b : S.clicks)
            m.Click(QString::fromLatin1(b));
        for (const auto& [edit, value] : S.counts)
            m.Page()->Count(QString::fromLatin1(edit))->Value = value;
        if (S.format >= 0)
            for (TWizardFormat& f : m.Page()->Formats())
                f.Index = S.format;
        EXPECT_TRUE(m.Accept());
        // every tie the wizard makes is one the set's tie check takes
        for (int i = 0; i < m.Documents.Count(); ++i)
            for (int j = 0; j < m.Documents.MainCount(i); ++j) {
                const QString main = m.Documents.GetSymbol(m.Documents.GetMainIndex(i, j));
                EXPECT_TRUE(ReturnsTakingAttachment(m.Documents.GetSymbol(i)).contains(main))
                    << m.Documents.GetAlias(i).toStdString() << " tied to " << main.toStdString();
            }
        return listed(m.Documents);
    }
    ScriptedUi ui;
};

TEST_F(NewDeclarationWizard, PressedButtonsGiveTheDocumentsInTableOrder)
{
    const Selection cases[] = {
        {TWizardTab::Podatnik, {"b_PIT37"}, {}, -1, {"PIT37_18 PIT37_18"}},
        {TWizardTab::Podatnik,
         {"b_PIT37", "b_PITO36", "b_Prz"},
         {{"e_IlePITO36", 3}},
         2,
         {"PIT37_18 PIT37_18", "PITO_Z1 PITO_18A [0]", "PITO_Z2 PITO_18A [0]", "PITO_Z3 PITO_18A [0]", "USPW USP4_2 [0]"}},
        // PIT/B of PIT-36 is excluded by PIT-36L; PIT/Z gets both main returns
        {TWizardTab::Podatnik,
         {"b_PIT36", "b_PIT36L", "b_PITB36", "b_PITB", "b_PITZ", "b_Prz"},
         {},
         0,
         {"PIT36_18 PIT36_18", "PIT36L_8 PIT36L_8", "PITB_Z1 PITB_11 [1]", "PITZ PITZ_3 [0,1]", "USPW USP1_2 [0]",
          "USPW_36 USP1_2 [1]"}},
        // PIT-2K hangs on the main returns of its PIT/D
        {TWizardTab::Podatnik,
         {"b_PIT28N", "b_PIT37", "b_PITD", "b_PIT2K"},
         {},
         -1,
         {"P28N_16A P28_16A", "PIT37_18 PIT37_18", "PITD PITD_22A [0,1]", "PIT2K PIT2K_6 [0,1]"}},
        // the spouse's PIT-38 is a main return of its own
        {TWizardTab::Razem,
         {"b_PIT37_w", "b_PIT38_m", "b_PITO_w", "b_PITD_w", "b_PITZG38_m"},
         {{"e_IlePITO_w", 2}},
         -1,
         {"PIT37_18 PIT37_18", "PIT38_8_M PIT38_8", "PITD PITD_22A [0]", "PITO_Z1 PITO_18A [0]", "PITO_Z2 PITO_18A [0]",
          "PITZG38_M_Z1 PITZG_4A [1]"}},
        // one PIT/D for every selected PIT-28, 36 and 37 of both spouses
        {TWizardTab::Osobno,
         {"b_PIT36_op", "b_PIT28N_om", "b_PITD_om", "b_PIT2K_op", "b_Prz_om"},
         {},
         -1,
         {"PIT36_18 PIT36_18", "P28N_16A_M P28_16A", "PITD PITD_22A [0,1]", "PIT2K PIT2K_6 [0,1]", "USPW_28_M USP5_2 [1]"}},
        {TWizardTab::Samotna, {"b_PIT37", "b_PIT39", "b_PITZG39"}, {}, -1,
         {"PIT37_18 PIT37_18", "PIT39_4 PIT39_4", "PITZG39_Z1 PITZG_4A [1]"}},
        // the spouse's PIT/Z and the PIT-2K hang on the joint return
        {TWizardTab::Razem, {"b_PIT36_w", "b_PITD_w", "b_PIT2K_w", "b_PITB_m", "b_PITZ_m"}, {}, -1,
         {"PIT36_18 PIT36_18", "PITD PITD_22A [0]", "PIT2K PIT2K_6 [0]", "PITB_M_Z1 PITB_11 [0]", "PITZ_M PITZ_3 [0]"}},
        {TWizardTab::Samotna, {"b_PIT36", "b_PITB36", "b_PITZ"}, {}, -1,
         {"PIT36_18 PIT36_18", "PITB_Z1 PITB_11 [0]", "PITZ PITZ_3 [0]"}},
    };
    for (const Selection& s : cases)
        EXPECT_EQ(accept(s), s.expected) << s.expected.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(ui->shown.empty());
}

// The returns an attachment is tied to, as the wizard ties it: through the attachment its
// row hangs on to that one's returns; a payment slip by the pattern of its symbol.
TEST(AttachmentTies, TheReturnsThatTakeAnAttachment)
{
    const struct {
        const char* symbol;
        const char* takers;
    } cases[] = {
        {"PITB_11", "PIT36_18 PIT36L_8"},
        {"PITZ_3", "PIT36_18 PIT36L_8"},
        {"pitz_3", "PIT36_18 PIT36L_8"},
        {"PIT2K_6", "P28_16A PIT36_18 PIT37_18"},
        {"SSER_2", "PIT36_18"},
        {"SERA_2", "PIT36_18"},
        {"SSEA_1A", "PIT36_18"},
        {"PITO_18A", "P28_16A PIT36_18 PIT37_18"},
        {"USP5_2", "PIT36_18 PIT37_18 P28_16A PIT36L_8 PIT38_8 PIT39_4"},
        {"usp1_2", "PIT36_18 PIT37_18 P28_16A PIT36L_8 PIT38_8 PIT39_4"},
        {"UPL1_1", "PIT36_18 PIT37_18 P28_16A PIT38_8 PIT39_4"},
        {"PIT37_18", ""},
        {"USP", ""},
        {"BPW5_1", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReturnsTakingAttachment(QLatin1String(c.symbol)).join(QLatin1Char(' ')), QLatin1String(c.takers)) << c.symbol;
}

// A return takes an attachment under an alias only when a couple files it jointly when the
// joint page alone gives it that alias as the spouse's: the spouse's attachments of a joint
// PIT-36; not the power of attorney, which the joint page alone offers, nor anything of one
// person's.
TEST(AttachmentTies, TheSpousesAttachmentsOfAJointReturnAreTakenOnlyThere)
{
    QStringList joint;
    for (const char* symbol : {"PITB_11", "PITZ_3", "PITO_18A", "PITD_22A", "PIT2K_6", "PITM_5", "PITZG_4A", "SSER_2",
                               "SERA_2", "SSEA_1A", "P28A_13", "UPL1_1", "USP1_2"})
        for (const TAttachmentAlias& use : AttachmentAliases(QLatin1String(symbol)))
            for (const QString& taker : use.JointReturns)
                joint << use.Pattern + QLatin1Char('>') + taker;
    EXPECT_EQ(joint.join(QLatin1Char(' ')).toStdString(),
              "PITB_M_Z%n>PIT36_18 PITZ_M>PIT36_18 PITM_M_Z%n>PIT36_18 PITZG_M_Z%n>PIT36_18 SSER_MAL>PIT36_18 "
              "SERA_MAL_Z%n>PIT36_18 SSEA_MAL_Z%n>PIT36_18");
}

TEST_F(NewDeclarationWizard, EnablingChainsGroupsAndExclusions)
{
    TNewDeclarationModel m;
    m.SetTab(TWizardTab::Podatnik);
    TWizardPage& p = *m.Page();
    EXPECT_FALSE(p.Button(QStringLiteral("b_PITB36"))->Enabled);
    m.Click(QStringLiteral("b_PIT36"));
    m.Click(QStringLiteral("b_PITB36"));
    m.Click(QStringLiteral("b_PITZ"));
    EXPECT_TRUE(p.IsButtonSelected(QStringLiteral("b_PITZ")));
    EXPECT_TRUE(p.Count(QStringLiteral("e_ILEPITB"))->Enabled);
    // PIT-37 releases PIT-36 (one group), and the chain below it within one refresh
    m.Click(QStringLiteral("b_PIT37"));
    EXPECT_FALSE(p.Button(QStringLiteral("b_PIT36"))->Down);
    EXPECT_FALSE(p.Button(QStringLiteral("b_PITB36"))->Down);
    EXPECT_FALSE(p.Button(QStringLiteral("b_PITZ"))->Down);
    EXPECT_FALSE(p.Button(QStringLiteral("b_PITZ"))->Enabled);
    EXPECT_FALSE(p.Count(QStringLiteral("e_ILEPITB"))->Enabled);
    // SSE forms stand on a hidden roll-out: pressed, they still never count
    m.Click(QStringLiteral("b_PIT36"));
    m.Click(QStringLiteral("b_SSER"));
    EXPECT_TRUE(p.Button(QStringLiteral("b_SSER"))->Down);
    EXPECT_FALSE(p.IsButtonSelected(QStringLiteral("b_SSER")));
    ASSERT_TRUE(m.Accept());
    EXPECT_EQ(listed(m.Documents), QStringList({"PIT36_18 PIT36_18"}));

    // joint page: the spouses' own returns only with the joint PIT-36 or PIT-37 (an accepted
    // list would pre-select its forms on the next page)
    m.Documents.Clear();
    m.SetTab(TWizardTab::Razem);
    EXPECT_FALSE(m.Page()->Button(QStringLiteral("b_PIT38_p"))->Enabled);
    m.Click(QStringLiteral("b_PIT37_w"));
    EXPECT_TRUE(m.Page()->Button(QStringLiteral("b_PIT38_p"))->Enabled);
    EXPECT_FALSE(m.Page()->Button(QStringLiteral("b_PITM_p"))->Enabled);  // PIT/M only with PIT-36

    // separate page: PIT-36L and business PIT-28 of one spouse release each other
    m.SetTab(TWizardTab::Osobno);
    TWizardPage& o = *m.Page();
    m.Click(QStringLiteral("b_PIT28DG_op"));
    m.Click(QStringLiteral("b_PIT28DG_om"));
    m.Click(QStringLiteral("b_PIT36L_op"));
    EXPECT_FALSE(o.Button(QStringLiteral("b_PIT28DG_op"))->Down);
    EXPECT_TRUE(o.Button(QStringLiteral("b_PIT28DG_om"))->Down);
    m.Click(QStringLiteral("b_PITD_om"));
    EXPECT_TRUE(o.Button(QStringLiteral("b_PITD_op"))->Down);
}

TEST_F(NewDeclarationWizard, SingleParentRulesAndRefusals)
{
    TNewDeclarationModel m;
    EXPECT_FALSE(m.Accept());  // home tab
    m.SetTab(TWizardTab::Samotna);
    TWizardPage& p = *m.Page();
    EXPECT_FALSE(p.Button(QStringLiteral("b_PIT36L"))->Visible);
    EXPECT_FALSE(p.Button(QStringLiteral("b_PIT38"))->Enabled);
    m.Click(QStringLiteral("b_PIT37"));
    m.Click(QStringLiteral("b_PIT38"));
    EXPECT_TRUE(p.IsButtonSelected(QStringLiteral("b_PIT38")));
    m.Click(QStringLiteral("b_PIT37"));  // released: PIT-38 goes with it
    EXPECT_FALSE(p.Button(QStringLiteral("b_PIT38"))->Down);
    EXPECT_FALSE(p.Button(QStringLiteral("b_PIT38"))->Enabled);
    EXPECT_FALSE(m.Accept());
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Wybierz sposób rozliczenia !"));
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("UWAGA !"));
    EXPECT_EQ(ui->shown[1].text, QStringLiteral("Nie wybrano zeznania!"));
    EXPECT_EQ(ui->shown[1].flags, MB::OK | MB::ICONERROR);
}

TEST_F(NewDeclarationWizard, SituationFlagsAndTheSeparationNotice)
{
    TNewDeclarationModel m;
    TSituationFlags in;
    in.Zmarly = true;
    m.ApplyFlags(in);
    EXPECT_EQ(m.ActiveTab(), TWizardTab::Razem);
    EXPECT_TRUE(m.IsZmarly());
    EXPECT_EQ(m.ResultFlags().Code(), sr_MalzonekZmarly);
    m.SetTab(TWizardTab::Podatnik);
    EXPECT_FALSE(m.ZmarlyFlag);  // leaving the page forgets the box
    // a separation passed in is answered with the notice and ends on the taxpayer tab
    TSituationFlags sep;
    sep.Separacja = true;
    m.ApplyFlags(sep);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("Rozliczenia małżonków w separacji"));
    EXPECT_FALSE(m.IsSeparacja());
    EXPECT_EQ(m.ActiveTab(), TWizardTab::Osobno);
    m.RunPosted();
    EXPECT_EQ(m.ActiveTab(), TWizardTab::Podatnik);
    EXPECT_EQ(m.ResultFlags().Code(), sr_Podatnik);
    TSituationFlags codes;
    codes.Samotna = codes.Osobno = true;
    EXPECT_EQ(codes.Code(), sr_MalzonkowieOsobno);
}

TEST_F(NewDeclarationWizard, AttachModePreselectsTheSetAndDropsHiddenForms)
{
    TNewDeclarationModel m;
    m.AttachMode = true;
    for (const char* a : {"PIT36_18", "PITZG_Z1", "PITZG_Z2", "SSER", "USPW"}) {
        const QString alias = QString::fromLatin1(a);
        const QString symbol = alias.startsWith(QLatin1String("PITZG")) ? QStringLiteral("PITZG_4A")
                               : alias == QLatin1String("SSER")         ? QStringLiteral("SSER_2")
                               : alias == QLatin1String("USPW")         ? QStringLiteral("USP4_2")
                                                                        : alias;
        m.Documents.Add(alias, symbol);
    }
    m.SelectPodatnik(true);
    TWizardPage& p = *m.Page();
    EXPECT_TRUE(p.IsButtonSelected(QStringLiteral("b_PITZG")));
    EXPECT_EQ(p.Count(QStringLiteral("e_IlePITZG"))->Value, 2);
    EXPECT_EQ(p.Format(QStringLiteral("c_prz"))->Index, 2);
    ASSERT_TRUE(m.Accept());
    EXPECT_EQ(listed(m.Documents), QStringList({"PIT36_18 PIT36_18", "PITZG_Z1 PITZG_4A [0]", "PITZG_Z2 PITZG_4A [0]",
                                                "USPW USP4_2 [0]"}));
    // FindByAlias ignores case, IndexOfAlias does not
    m.BuildLinks({.Podatnik = true});
    ASSERT_NE(m.FindByAlias(QStringLiteral("pitzg_z2")), nullptr);
    EXPECT_EQ(m.FindByAlias(QStringLiteral("pitzg_z2"))->Button, QStringLiteral("b_PITZG"));
    EXPECT_EQ(m.Documents.IndexOfAlias(QStringLiteral("pitzg_z2")), -1);
}

TEST_F(NewDeclarationWizard, FormsTheProgramLacksAreNotOfferedButKeptInASet)
{
    TNewDeclarationModel m;
    m.FormAvailable = [](const QString& Symbol) { return Symbol != QLatin1String("PIT38_8"); };
    m.SetTab(TWizardTab::Podatnik);
    m.Click(QStringLiteral("b_PIT38"));
    EXPECT_FALSE(m.Page()->Button(QStringLiteral("b_PIT38"))->Down);
    EXPECT_TRUE(m.Page()->Button(QStringLiteral("b_PIT38"))->Unavailable);
    EXPECT_TRUE(m.Page()->Button(QStringLiteral("b_PIT37"))->Enabled);

    TNewDeclarationModel attach;
    attach.FormAvailable = m.FormAvailable;
    attach.AttachMode = true;
    attach.Documents.Add(QStringLiteral("PIT38_8"), QStringLiteral("PIT38_8"));
    attach.SelectPodatnik(true);
    EXPECT_TRUE(attach.Page()->IsButtonSelected(QStringLiteral("b_PIT38")));
    ASSERT_TRUE(attach.Accept());
    EXPECT_EQ(listed(attach.Documents), QStringList({"PIT38_8 PIT38_8"}));
}
