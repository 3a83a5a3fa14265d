/*
 * Connects one unit, registered for the whole process, with whichever test is running. The
 * registered functions are fixed, so they forward to the fixture in g_running, which SetUp sets
 * and TearDown clears. A test calls Make first, since the field helpers go through the engine it
 * creates.
 */
#include "HelperTestUnit.h"

#include "formmodel/fields/FormulField.h"
#include "formmodel/engine/PITUnitManager.h"

namespace HelperTest {

namespace {

// Not owned; null between tests, when the forwarding functions do nothing.
HelperUnitTest* g_running = nullptr;

void HelperCalc(quint16 No, quint16 TriggerNo, TPITFormulCalc* Engine)
{
    // A test may leave its routine unset, and calling an empty std::function would throw.
    if (g_running && g_running->Calc)
        g_running->Calc(No, TriggerNo, Engine);
}

void HelperSuggest(quint16 No, quint16 TriggerNo, TPITFormulCalc* Engine)
{
    if (g_running && g_running->Suggest)
        g_running->Suggest(No, TriggerNo, Engine);
}

QVariant HelperInfo(quint8 Nr, TPITFormulCalc*, quint16)
{
    // Must stay the same symbol that Make gives its document.
    return Nr == PITInfo::Symbol ? QVariant(QStringLiteral("HLP_1")) : QVariant();
}

void RegisterHelperUnit()
{
    // Static because SetUp runs for every test, while the unit is to be registered once.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterPITUnit(HelperCalc, HelperSuggest, HelperInfo, nullptr, nullptr);
}

} // namespace

void HelperUnitTest::SetUp()
{
    RegisterHelperUnit();
    EngineTest::RegisterTestUnits();
    EngineTest::ResetLog();
    g_running = this;
}

void HelperUnitTest::TearDown()
{
    g_running = nullptr;
}

void HelperUnitTest::Make(const std::vector<EngineTest::TDefField>& Fields,
                          const std::vector<std::pair<QString, QString>>& ExtSymbols)
{
    doc = EngineTest::MakeDocument(QStringLiteral("HLP_1"), Fields);
    // Each symbol must belong to one of Fields, as the result of the search is used unchecked.
    for (const auto& [symbol, label] : ExtSymbols)
        doc->Fields().FindField(symbol, QString(), {.BySubSymbol = true})->SetExtSymbol(label);
    calc = static_cast<TPITFormulCalc*>(manager.CreateCalc(doc.get(), false));
}

TFormulField* HelperUnitTest::F(int N, int Sub)
{
    // Sub 0 stands for no subsymbol: F(7, 2) looks up "7" with "2", F(7) just "7".
    return calc->FindField(QString::number(N), Sub ? QString::number(Sub) : QString());
}

QString HelperUnitTest::Value(int N)
{
    return F(N)->GetValueText();
}

void HelperUnitTest::Edit(int N, const QString& Text)
{
    EngineTest::Edit(manager, F(N), Text);
}

void HelperUnitTest::Check(bool ReportChecks)
{
    manager.CheckAll(ReportChecks);
}

QStringList HelperUnitTest::Messages(int N)
{
    QStringList texts;
    const TErrorList& list = F(N)->Messages();
    for (int i = 0; i < list.Count(); ++i)
        texts << list.GetText(i);
    return texts;
}

EngineTest::TDefField Amount(int N)
{
    return {QString::number(N), {}, fdt_Amount, 2, N, {}, {}};
}

EngineTest::TDefField Text(int N)
{
    return {QString::number(N), {}, fdt_Text, 0, N, {}, {}};
}

EngineTest::TDefField Date(int N)
{
    return {QString::number(N), {}, fdt_Date, 0, N, {}, {}};
}

EngineTest::TDefField Box(int N, int Box)
{
    return {QString::number(N), QString::number(Box), fdt_CheckBox, 0, N, {}, {}};
}

} // namespace HelperTest
