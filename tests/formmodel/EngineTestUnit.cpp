/*
 * Supplies two small form units, the documents they work on and the helper that replays an edit.
 * RegisterTestUnits hands the units' routines to the engine, which then calls them back with a
 * position number; a routine reads its inputs through the engine it is given and writes the result
 * to the current field. The routines share one global log: they record their calls in it, and its
 * switches change what some positions compute, so ResetLog belongs before a test that relies on
 * either. Position numbers in the routines must agree with the symbols in MakeReturn and
 * MakeAttachment.
 */
#include "EngineTestUnit.h"

#include "formmodel/fields/FormulFieldList.h"
#include "formmodel/definitions/SourceElement.h"

namespace EngineTest {

namespace {

// The registered routines are plain functions without an object of their own, so what they record
// and the switches they obey live here, beyond the life of a single test.
TLog g_log;

// The numbers are used unshifted: Boxes({1}) sets element 1, not element 0, which keeps them equal
// to the box numbers in the definition.
TChoiceSet Boxes(std::initializer_list<int> Numbers)
{
    TChoiceSet set;
    for (int n : Numbers)
        set.set(size_t(n));
    return set;
}

// Every call is logged before the switch, so positions without a case, such as the typed-in 10 and
// 11, still show up in the order the tests compare. TriggerNo is only kept for position 12.
void Test1Calc(quint16 No, quint16 TriggerNo, TPITFormulCalc* E)
{
    g_log.Calls.append(QStringLiteral("TEST_1:%1").arg(No));
    switch (No) {
    case 2:
        // ReportChecks() is asked first, so a calculation without checks does not read position 2
        // here at all.
        if (E->ReportChecks() && E->GetFieldText(QStringLiteral("2"), QString()).isEmpty())
            E->AddMessage(TMessageKind::Error, QStringLiteral("Nie wpisano nazwiska."));
        break;
    case 3:
        // Every TEST_1 return runs this same routine; the alias test lets one single return of a
        // set write the date, and the others can get it only through the link.
        if (g_log.NinthBorn && E->FormulData()->GetAlias() == QLatin1String("TEST_1_I")) {
            // With 5 zł in position 10 of TEST_1 the date becomes day 40005. Zero or a negative
            // amount leaves the field as it is.
            const Currency ten = E->GetFieldAmountOf(QStringLiteral("TEST_1"), QStringLiteral("10"), QString());
            if (ten > Currency())
                E->SetCurrentDate(40000.0 + double(ten.units() / Currency::Scale));
        }
        break;
    case 12:
        g_log.LastTrigger = TriggerNo;
        // The oversized write comes before the two reads, and the position still gets its normal
        // sum afterwards.
        if (g_log.Overflow)
            E->SetFieldAmount(QStringLiteral("30"), 1e30L);
        {
            // read 10 before 11: the test checks the order in which they are calculated
            const Currency a = E->GetFieldAmount(QStringLiteral("10"), QString());
            const Currency b = E->GetFieldAmount(QStringLiteral("11"), QString());
            E->SetCurrentAmount(E->BlankZeroAmount, a + b);
        }
        break;
    case 13: {
        const Currency base = E->GetFieldAmount(QStringLiteral("12"), QString());
        // Multiplying before dividing keeps the digits that dividing first would drop. Nothing is
        // rounded to whole złoty here: MakeReturn declares position 13 with no decimals.
        E->SetCurrentAmount(false, Currency::fromUnits(base.units() * 19 / 100));
        // The limit itself gives no hint: 1000 zł stays silent, one grosz more reports. The
        // message is raised while 13 is being calculated, so it has to be moved to 12 after it was
        // added.
        if (base > Currency::fromZloty(1000)) {
            E->AddMessage(TMessageKind::Hint, QStringLiteral("Kwota w poz. 12 przekracza 1000 zł."));
            E->MoveMessageTo(12);
        }
        // This must stay below the read of 12 at the top of the case; written earlier, the 7 could
        // already be part of the sum that 12 gives.
        if (g_log.WriteAhead)
            E->SetFieldAmount(QStringLiteral("11"), 7);
        break;
    }
    case 14: {
        const Currency base = E->GetFieldAmount(QStringLiteral("12"), QString());
        // For a negative base the empty set is written too, not skipped, so a box ticked by an
        // earlier calculation does not stay ticked.
        E->SetCurrentSet(base > Currency() ? Boxes({1}) : (base.isZero() ? Boxes({2}) : TChoiceSet()));
        break;
    }
    case 15:
        // The first argument asks for a blank instead of a zero: once the attachment is
        // disconnected, the tests expect an empty text here.
        E->SetCurrentAmount(true, E->GetFieldAmountOf(QStringLiteral("TESTZ_1"), QStringLiteral("5"), QString()));
        break;
    case 16:
        // Each pass turns x into 1 - x, so starting from 0 the field goes 1, 0, 1 and never
        // settles.
        if (g_log.Oscillate)
            E->SetCurrentAmount(false, Currency::fromZloty(1) - E->CurrentField()->GetAmount());
        break;
    default:
        break;
    }
}

// Only an empty position 5 gets the suggestion, so a country already entered, for example DE,
// survives later calls.
void Test1Suggest(quint16 No, quint16, TPITFormulCalc* E)
{
    g_log.Suggests.append(QStringLiteral("TEST_1:%1").arg(No));
    if (No == 5 && E->GetFieldText(QStringLiteral("5"), QString()).isEmpty())
        E->SetCurrentText(QStringLiteral("PL"));
}

// Answers go two ways: a plain value is returned, while lists are handed to E and the returned
// value is mostly invalid. A question this unit does not know also gets an invalid value.
QVariant Test1Info(quint8 Nr, TPITFormulCalc* E, quint16 NrPola)
{
    switch (Nr) {
    case PITInfo::Symbol:
        return QStringLiteral("TEST_1");
    case PITInfo::AltKey:
        return QStringLiteral("Test1");
    case PITInfo::SubFields:
        E->AddSubFields({{20, 420, QStringLiteral("20a"), QStringLiteral("Kwota\u02D9druga linia")}});
        return QVariant();
    // The pairs are ranges and may run downwards: {20, 14} puts 15 ahead of 14.
    case PITInfo::CalcOrder:
        // 13 first: 12 is calculated when 13 reads it
        E->SetCalcOrder({{13, 13}, {1, 12}, {20, 14}});
        return QVariant();
    case PITInfo::TabOrder:
        // The list deliberately differs from the definition: 99 has no field in MakeReturn, while
        // 16 and 20 exist there and are left out.
        E->SetTabOrder({1, 2, 3, 5, 10, 11, 12, 13, 14, 15, 99});
        return QVariant();
    case PITInfo::Description:
        return E->DescriptionToPChar(QStringLiteral("Zeznanie testowe\ndruga linia"));
    case PITInfo::ChoiceTable:
        if (NrPola != 5)
            return QVariant();
        E->SetChoiceTable({{QString(), QStringLiteral("Kraje"), 2},
                           {QStringLiteral("PL"), QStringLiteral("Polska"), 0},
                           {QStringLiteral("DE"), QStringLiteral("Niemcy"), 0}});
        // The valid result tells position 5 apart from the positions without a table, which return
        // an invalid value above.
        return 1;
    case PITInfo::FieldHook:
        // The name must match the one RegisterTestUnits gives with the PokazInfo routine.
        return NrPola == 15 || NrPola == 0 ? QVariant(QStringLiteral("PokazInfo")) : QVariant();
    case PITInfo::SetContext:
        ++g_log.Contexts;
        return QVariant();
    default:
        return QVariant();
    }
}

// Field is tested before its symbol is read, so a call without a field gets the invalid answer.
QVariant Test1UI(int Code, QObject*, TPITFormulCalc*, QObject*, TFormulField* Field)
{
    return Code == PITUI::OwnSelection && Field && Field->Symbol() == QLatin1String("5") ? QVariant(QStringLiteral("ok"))
                                                                                        : QVariant();
}

// QueryArg belongs to the caller and is passed back untouched with each query; the two answers are
// kept in the log for the test to compare.
void PokazInfo(THookQueryProc Query, void* QueryArg, quint16, const THookQueryMethod& Method, qintptr)
{
    ++g_log.HookCalls;
    g_log.HookEngine = Query(QueryArg, QStringLiteral("gpf"), Method);
    g_log.HookWindow = Query(QueryArg, QStringLiteral("gfwh"), Method);
}

// Only position 6 computes: 10 zł in position 5 gives 20 zł. The others are just logged.
void TestZCalc(quint16 No, quint16, TPITFormulCalc* E)
{
    g_log.Calls.append(QStringLiteral("TESTZ_1:%1").arg(No));
    if (No == 6)
        E->SetCurrentAmount(true, Currency::fromUnits(E->GetFieldAmount(QStringLiteral("5"), QString()).units() * 2));
}

// Answers through the published helper slots instead of the engine it is given.
QVariant TestZInfo(quint8 Nr, TPITFormulCalc*, quint16)
{
    // Ranges again: {6, 5}, {1, 2} queues 6, 5, 1, 2, four entries with 6 calculated before the 5
    // it reads.
    if (Nr == PITInfo::CalcOrder)
        InfoHelperSlots.SetCalcOrder({{6, 5}, {1, 2}});
    return Nr == PITInfo::Symbol ? QVariant(QStringLiteral("TESTZ_1")) : QVariant();
}

} // namespace

TLog& Log()
{
    return g_log;
}

// A fresh TLog also switches off Oscillate, WriteAhead, Overflow and NinthBorn, and puts
// LastTrigger back to -1, which differs from the trigger 0 a real call can record.
void ResetLog()
{
    g_log = TLog();
}

// Lines already in the list are kept, so a link a test adds by hand after the first call is not
// lost when this runs again.
void TPolaFormulTEST_1::InitFieldLinks()
{
    if (!FieldLinks().IsEmpty())
        return;
    ClearFieldLinks();
    // Position 1 has no link name in the definition, so it is named here and becomes 1@NIP_PESEL.
    // Positions 2 and 3 take theirs from the Keys given in MakeReturn.
    AddFieldLinksNamed({1}, QStringLiteral("1"), {QStringLiteral("NIP_PESEL")}, true);
    AddFieldLinks({2, 3}, QStringLiteral("1"));
}

// The same prefix and names as in the return are what make the two documents' fields meet; there
// is no birth date to link here.
void TPolaFormulTESTZ_1::InitFieldLinks()
{
    if (!FieldLinks().IsEmpty())
        return;
    ClearFieldLinks();
    AddFieldLinksNamed({1}, QStringLiteral("1"), {QStringLiteral("NIP_PESEL")}, true);
    AddFieldLinks({2}, QStringLiteral("1"));
}

void RegisterTestUnits()
{
    // Tests call this from their set-up, so repeated calls must do nothing.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterPITUnit(Test1Calc, Test1Suggest, Test1Info, Test1UI,
                    []() -> std::unique_ptr<TPITFormulCalc> { return std::make_unique<TPolaFormulTEST_1>(); },
                    {{QStringLiteral("PokazInfo"), PokazInfo}});
    // This unit has neither a suggestion nor a UI routine and passes null for both.
    RegisterPITUnit(TestZCalc, nullptr, TestZInfo, nullptr,
                    []() -> std::unique_ptr<TPITFormulCalc> { return std::make_unique<TPolaFormulTESTZ_1>(); });
}

// The form element goes in first, then one element per definition in the given order. A non-empty
// Sub makes a check box, anything else a field.
std::unique_ptr<TFormulData> MakeDocument(const QString& FormSymbol, const std::vector<TDefField>& Fields)
{
    auto doc = std::make_unique<TFormulData>();
    auto form = std::make_unique<TSourceData>();
    form->WritableForm().FormSymbol = FormSymbol;
    doc->Elements().AddElement(std::move(form));
    for (const TDefField& def : Fields) {
        std::unique_ptr<TSourceElement> e;
        if (def.Sub.isEmpty())
            e = std::make_unique<TSourceField>();
        else
            e = std::make_unique<TSourceCheckBox>();
        e->Symbol = def.Symbol;
        e->SubSymbol = def.Sub;
        // For a check box the Kind of the definition is ignored. Its number comes from Sub, so "2"
        // gives ChoiceNo 2, and an empty Sub gives 0.
        e->DataType = def.Sub.isEmpty() ? def.Kind : quint8(fdt_CheckBox);
        e->ChoiceNo = def.Sub.toInt();
        e->Decimals = def.Decimals;
        e->TabOrder = def.Tab;
        e->Page = 1;
        e->ComplementKeys = def.Keys;
        e->KeySection = def.Section;
        e->DecimalSeparator = QLatin1Char(',');
        e->ThousandSeparator = QLatin1Char(' ');
        e->CurrencyFormat = 3;
        e->NegCurrFormat = 8;
        e->DateSeparator = QLatin1Char('-');
        // Day first with dashes: the tests compare texts such as 12-05-1980, so changing this
        // breaks them.
        e->DateFormat = e->DateFormatVisible = QStringLiteral("dd-MM-yyyy");
        doc->Elements().AddElement(std::move(e));
    }
    // The field list is built from the elements, so this has to follow the loop.
    BuildFieldList(doc.get(), &doc->Fields());
    return doc;
}

// Position 14 takes two rows, one per box. Sub-field 420 has no row because the unit adds it
// itself through Test1Info.
std::unique_ptr<TFormulData> MakeReturn()
{
    return MakeDocument(QStringLiteral("TEST_1"),
                        {
                            {QStringLiteral("1"), {}, fdt_Text, 0, 1, {}, {}},
                            {QStringLiteral("2"), {}, fdt_Text, 0, 2, QStringLiteral("nazwisko"), QStringLiteral("1")},
                            {QStringLiteral("3"), {}, fdt_Date, 0, 3, QStringLiteral("data_ur"), QStringLiteral("1")},
                            {QStringLiteral("5"), {}, fdt_Text, 0, 5, {}, {}},
                            {QStringLiteral("10"), {}, fdt_Amount, 2, 10, {}, {}},
                            {QStringLiteral("11"), {}, fdt_Amount, 2, 11, {}, {}},
                            {QStringLiteral("12"), {}, fdt_Amount, 2, 12, {}, {}},
                            {QStringLiteral("13"), {}, fdt_Amount, 0, 13, {}, {}},
                            {QStringLiteral("14"), QStringLiteral("1"), fdt_CheckBox, 0, 14, {}, {}},
                            {QStringLiteral("14"), QStringLiteral("2"), fdt_CheckBox, 0, 14, {}, {}},
                            {QStringLiteral("15"), {}, fdt_Amount, 2, 15, {}, {}},
                            {QStringLiteral("16"), {}, fdt_Amount, 2, 16, {}, {}},
                            {QStringLiteral("20"), {}, fdt_Amount, 2, 20, {}, {}},
                        });
}

std::unique_ptr<TFormulData> MakeAttachment()
{
    return MakeDocument(QStringLiteral("TESTZ_1"),
                        {
                            {QStringLiteral("1"), {}, fdt_Text, 0, 1, {}, {}},
                            {QStringLiteral("2"), {}, fdt_Text, 0, 2, QStringLiteral("nazwisko"), QStringLiteral("1")},
                            {QStringLiteral("5"), {}, fdt_Amount, 2, 5, {}, {}},
                            {QStringLiteral("6"), {}, fdt_Amount, 2, 6, {}, {}},
                        });
}

// The value is set before the engine is looked up, so a document without an engine still keeps the
// text but is not calculated.
void Edit(TFormulCalcManager& Manager, TFormulField* Field, const QString& Text)
{
    Field->SetValue(Text);
    TCustomFormulCalc* calc = Manager.CalcOfData(Field->Document());
    if (!calc)
        return;
    // The early return lies above this line, which keeps BeginCalc and EndCalc paired. The cache
    // is reset before Recalc so that nothing remembered from before the edit is used.
    Manager.BeginCalc();
    calc->ResetCache();
    calc->Recalc(Field, {.Full = true});
    Manager.EndCalc();
}

} // namespace EngineTest
