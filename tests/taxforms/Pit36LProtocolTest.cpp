// What the PIT-36L unit answers the engine and the window: information codes, the set
// context, the field links, the hooks and the user-interface codes.

#include "Pit36LTestSupport.h"

#include "../support/TestSupport.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxUnitProtocol.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

// Asks the unit for the name of the hook behind position N. An empty string means the position has
// no hook at the moment, since the answer can change with the state of the set.
QString HookOf(Pit36LSet& Set, int N)
{
    return Pit36LInfo(PITInfo::FieldHook, Set.Engine(), quint16(N)).toString();
}

TEST(Pit36LProtocol, InformationAnswers)
{
    // The names typed here are needed for the description checked below, which is put together
    // from the year and positions 7 and 8.
    Pit36LSet set;
    set.Put({{7, "KOWALSKI"}, {8, "JAN"}});
    set.Recalc();
    // These codes are asked without an engine, so their answers must not depend on a loaded
    // return. Code 10 below is given the engine.
    EXPECT_EQ(Pit36LInfo(1, nullptr, 0).toString(), QStringLiteral("PIT36L_8"));
    EXPECT_EQ(Pit36LInfo(3, nullptr, 0).toString(), QStringLiteral("PIT-36L(8)(za 2012)"));
    EXPECT_EQ(Pit36LInfo(8, nullptr, 0).toString(), QStringLiteral("RUZIV"));
    EXPECT_EQ(Pit36LInfo(14, nullptr, 0).toInt(), 80);
    EXPECT_EQ(Pit36LInfo(202, nullptr, 0).toString(), QStringLiteral("PIT-36L"));
    const QVariantList numbers = Pit36LInfo(51, nullptr, 0).toList();
    // ASSERT stops the test here, because front and back may not be called on an empty list.
    ASSERT_EQ(numbers.size(), 25);
    EXPECT_EQ(numbers.front().toInt(), 426540);
    EXPECT_EQ(numbers.back().toInt(), 238682);
    EXPECT_EQ(Pit36LInfo(10, set.Engine(), 0).toInt(), 2012);
    EXPECT_EQ(set.Engine()->GetDescription(), QStringLiteral("PIT-36L - 2012, KOWALSKI JAN"));
    // the sub-fields the unit adds
    for (int n : {323, 424, 524, 133, 333, 334, 336, 252, 350, 348, 438, 538, 260, 361, 263, 705, 410})
        EXPECT_NE(set.Return()->Fields().FindField(QString::number(n), QString(), {.BySubSymbol = true}), nullptr) << n;
    EXPECT_EQ(set.Field(260)->Decimals(), 2);
    EXPECT_EQ(set.Field(360)->Decimals(), 0);
}

TEST(Pit36LProtocol, FieldHooks)
{
    Pit36LSet set;
    set.Recalc();
    // The hooks a plain return offers, read before the shared OPP settings are changed below. An
    // empty name stands for a position without a hook.
    for (const auto& [n, name] : std::vector<std::pair<int, const char*>>{
             {58, "PytaniePIT36L_SumaZaliczekWplaconych"}, {105, "PytanieOPP"}, {106, "PytanieOPP"},
             {410, "PytanieOPP"}, {705, "PytanieOPP"}, {107, ""}, {55, ""}})
        EXPECT_EQ(HookOf(set, n), QLatin1String(name)) << n;

    TOppPackage& package = OppPackage();
    // OppPackage gives a reference to shared settings, so a copy is kept and put back at the end.
    // The checks in between must stay EXPECT: an ASSERT would leave early and carry the changed
    // settings into other tests.
    const TOppPackage saved = package;
    package.OppExclusive = true;
    package.SpecificPurposeText = QStringLiteral("Na leczenie");
    // The exclusive setting takes away the hook that 105 had above.
    EXPECT_EQ(HookOf(set, 105), QString());
    EXPECT_EQ(HookOf(set, 107), QString());  // no 1 % amount yet
    // The amount is set straight on the field with no Recalc, and the next query already sees it.
    // Together with the purpose text it makes the hook on 107 appear.
    set.Field(106)->SetValue(QStringLiteral("12,30"));
    EXPECT_EQ(HookOf(set, 107), QStringLiteral("InfoCelSzczegolowyProc"));
    package = saved;
}

TEST(Pit36LProtocol, AdvancesPaidAreTakenOverOnlyWhenTheUserAgrees)
{
    ScriptedUi ui;
    Pit36LSet set;
    set.Put({{27, "5000"}});
    set.Recalc();
    // Five answers for three runs: the first is cancelled, the second uses NO and OK, the third
    // YES and OK. A change in the number of windows shown would shift the later answers to the
    // wrong question.
    ui->answers = {ID::CANCEL, ID::NO, ID::OK, ID::YES, ID::OK};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(set.Engine()->FieldFunctionExec(QStringLiteral("58"), QString()));
    // Only the third run may write to 58. The amount is the 5 000 advance from 27, which reaches
    // 58 by way of 55.
    EXPECT_EQ(set.Text(58), QStringLiteral("5 000,00"));
    ASSERT_EQ(ui->shown.size(), 5u);  // cancel: nothing more; no and yes: an information each
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("Kwota w poz.58"));
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Czy kwota zaliczek FAKTYCZNIE ZAPŁACONYCH przez podatnika jest równa kwocie "
                                                "zaliczek NALEŻNYCH?\nJeśli tak, to do poz.58 można przenieść kwotę z poz.55."
                                                "\n\nCzy przenieść tę kwotę?"));
    // The third button of a yes, no and cancel box is cancel, so pressing Enter at once moves no
    // amount.
    EXPECT_EQ(ui->shown[0].flags, MB::YESNOCANCEL | MB::ICONQUESTION | MB::DEFBUTTON3);
    EXPECT_EQ(ui->shown[2].text, QStringLiteral("Kwotę w poz.58 należy wpisać na podstawie faktycznie dokonanych wpłat przez "
                                                "podatnika."));
    EXPECT_EQ(ui->shown[4].text, QStringLiteral("Przeniesiono kwotę z poz.55 do poz.58."));
    // No income was entered, so there is no tax to pay, and the advances paid must not push 66
    // below zero.
    EXPECT_EQ(set.Text(66), QStringLiteral("0,00"));
}

TEST(Pit36LProtocol, PartFAssumptionHook)
{
    ScriptedUi ui;
    Pit36LSet set;
    // Both positions need a value first, otherwise the check that NO clears them would prove
    // nothing.
    set.Put({{39, "100"}, {40, "200"}});
    set.Recalc();
    TPolaFormulPIT36L_8* engine = set.Engine();
    // Wraps the engine's HookQuery so that the hook can be called directly, without going through
    // a field. It holds a bare pointer to the engine, so the set has to outlive it.
    const THookQueryMethod method = [engine](void* Arg, const QString& Request, QVariant& Answer) {
        engine->HookQuery(Arg, Request, Answer);
    };
    ui->answers = {ID::NO, ID::OK};
    PytaniePIT36L_OdliczeniaDoKtorychUtraconoPrawo(&TPITFormulCalc::HookQueryProc, nullptr, 38, method, 0);
    // NO is recorded as 1 in 1038 and empties 39 and 40. A later YES takes the mark away again.
    EXPECT_EQ(set.Text(1038), QStringLiteral("1"));
    EXPECT_EQ(set.Text(39), QString());
    EXPECT_EQ(set.Text(40), QString());
    ui->answers = {ID::YES};
    PytaniePIT36L_OdliczeniaDoKtorychUtraconoPrawo(&TPITFormulCalc::HookQueryProc, nullptr, 38, method, 0);
    EXPECT_EQ(set.Text(1038), QString());
}

TEST(Pit36LProtocol, SetContextByRole)
{
    // copies of PIT/ZG are counted up to the first missing number
    Pit36LSet set;
    set.Add(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG36L_Z1"), set.Return());
    // Number 2 is left out on purpose: counting stops at the gap, so copy 3 is ignored and both
    // PitZGCount and position 112 give 1.
    set.Add(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG36L_Z3"), set.Return());
    set.Add(QStringLiteral("PITB_11"), QStringLiteral("PITB_M_Z1"), set.Return());
    set.Recalc();
    TPolaFormulPIT36L_8* e = set.Engine();
    EXPECT_TRUE(e->TaxpayerRole);
    EXPECT_TRUE(e->HasPitZG);
    EXPECT_EQ(e->PitZGCount, 1);
    EXPECT_FALSE(e->HasPitB);  // the spouse's PIT/B is not ours
    EXPECT_EQ(set.Text(112), QStringLiteral("1"));

    // the spouse's own return, whatever its alias, takes the "_M" attachments and links as "2"
    Pit36LSet spouse(QStringLiteral("PIT36L_8_X"));
    spouse.Add(QStringLiteral("PITB_11"), QStringLiteral("PITB_M_Z1"), spouse.Return());
    spouse.Recalc();
    EXPECT_TRUE(spouse.Engine()->SpouseRole);
    // The same PITB_M_Z1 alias that the taxpayer's return passed over above is counted here,
    // because the role decides which attachments belong to a return.
    EXPECT_EQ(spouse.Engine()->PitBCount, 1);
    EXPECT_EQ(spouse.Engine()->PitZAlias, QStringLiteral("PITZ_M"));
    EXPECT_EQ(spouse.Engine()->FieldLinks().LinkNamesOf(QStringLiteral("1")), QStringLiteral("2@NIP_PESEL"));
    EXPECT_EQ(set.Engine()->FieldLinks().LinkNamesOf(QStringLiteral("1")), QStringLiteral("1@NIP_PESEL"));
}

// Stands in for the selection window: it fills both output parameters with fixed values and
// returns true, as if the user had made a choice.
class FixedOppChooser : public TTaxUnitChoosers {
public:
    bool ChooseOPP(QObject*, QString& Name, QString& Krs) override
    {
        Name = QStringLiteral("Fundacja Przykładowa");
        Krs = QStringLiteral("0000012345");
        return true;
    }
};

TEST(Pit36LProtocol, UserInterfaceAnswers)
{
    Pit36LSet set;
    set.Recalc();
    TPITFormulCalc* engine = set.Engine();
    // Each query passes the engine and the field it concerns. The answer is read as text, and an
    // empty text means the unit offers nothing for that field.
    const auto ui = [&](int Code, int N) { return Pit36LUI(Code, nullptr, engine, nullptr, set.Field(N)).toString(); };
    EXPECT_EQ(ui(PITUI::FieldEditor, 52), SpecialEditor::UlgaAbolicyjnaPIT36L);
    EXPECT_EQ(ui(PITUI::FieldEditor, 50), QString());
    EXPECT_EQ(ui(PITUI::OwnSelection, 705), QStringLiteral("ok"));
    EXPECT_EQ(ui(PITUI::OwnSelection, 106), QString());
    // Install takes ownership of the new chooser and hands back the one in use, which is kept for
    // the end of the test. It has to happen before RunSelection, which asks the installed chooser.
    std::unique_ptr<TTaxUnitChoosers> previous = InstallTaxUnitChoosers(std::make_unique<FixedOppChooser>());
    EXPECT_EQ(ui(PITUI::RunSelection, 105), QStringLiteral("ok"));
    // One selection on 105 fills two positions: the KRS number goes to 105 itself and the name to
    // 705.
    EXPECT_EQ(set.Text(105), QStringLiteral("0000012345"));
    EXPECT_EQ(set.Text(705), QStringLiteral("Fundacja Przykładowa"));
    // Puts the earlier chooser back, so that later tests in the same process do not get the fixed
    // answer.
    InstallTaxUnitChoosers(std::move(previous));
}

} // namespace
