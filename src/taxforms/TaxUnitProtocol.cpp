/*
 * Answers the questions that the engine and the screens put to a tax-form unit, from data the unit
 * passes in. AnswerUnitTables and AnswerUnitInfo return whether they dealt with the code, so a
 * unit can ask them in turn and handle the rest itself. AnswerUnitUI names a field's special
 * editor or, for the two OPP positions, leads through RunOppChooser to the installed chooser,
 * whose result goes into the document. The choosers are the only state kept here, one object for
 * the whole program.
 */
#include "taxforms/TaxUnitProtocol.h"

#include "tables/UrzedySkarbowe.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/rules/TaxYearRules.h"

#include <QObject>

#include <algorithm>

namespace {

// Null until the first TaxUnitChoosers call or an install; owns the current choosers.
std::unique_ptr<TTaxUnitChoosers> g_choosers;

} // namespace

bool TTaxUnitChoosers::ChooseOPP(QObject*, QString& Name, QString& Krs)
{
    Name.clear();
    Krs.clear();
    return false;
}

// The reference holds only while these choosers stay installed: InstallTaxUnitChoosers hands their
// ownership to its caller, so fetch it anew for each use.
TTaxUnitChoosers& TaxUnitChoosers()
{
    if (!g_choosers)
        g_choosers = std::make_unique<TTaxUnitChoosers>();
    return *g_choosers;
}

// The result is null when no choosers existed yet. Passing that null back is fine, since the next
// TaxUnitChoosers call then creates the default ones.
std::unique_ptr<TTaxUnitChoosers> InstallTaxUnitChoosers(std::unique_ptr<TTaxUnitChoosers> Choosers)
{
    std::unique_ptr<TTaxUnitChoosers> previous = std::move(g_choosers);
    g_choosers = std::move(Choosers);
    return previous;
}

// An empty table is not handed over, so the engine keeps what it has, yet the code still counts as
// answered. The same holds without an engine.
bool AnswerUnitTables(const TTaxUnitTables& Tables, quint8 Nr, TPITFormulCalc* PolaFormul)
{
    switch (Nr) {
    case PITInfo::SubFields:
        if (PolaFormul && !Tables.SubFields.empty())
            PolaFormul->AddSubFields(Tables.SubFields);
        return true;
    case PITInfo::CalcOrder:
        if (PolaFormul && !Tables.CalcOrder.empty())
            PolaFormul->SetCalcOrder(Tables.CalcOrder);
        return true;
    case PITInfo::TabOrder:
        if (PolaFormul && !Tables.TabOrder.empty())
            PolaFormul->SetTabOrder(Tables.TabOrder);
        return true;
    default:
        return false;
    }
}

THookContext QueryHookContext(THookQueryProc Query, void* QueryArg, const THookQueryMethod& Method)
{
    THookContext context;
    if (!Query)
        return context;
    // A QVariant that holds no such pointer gives nullptr, so either member can be null even when
    // Query is set.
    context.Window = Query(QueryArg, QStringLiteral("GFWH"), Method).value<QObject*>();
    context.Engine = Query(QueryArg, QStringLiteral("GPF"), Method).value<TPITFormulCalc*>();
    return context;
}

void AddDefaultFieldParams(const QString& FormSymbol, std::initializer_list<int> Positions,
                           const std::vector<TParamRec>& Params)
{
    InitFormulDataUnit();
    for (const int position : Positions)
        DefFields()->AddParams(FormSymbol, QString::number(position), QString(), Params);
}

QVariant AnswerTaxOfficeTable(TPITFormulCalc* E)
{
    // The engine gets a bare pointer into the directory's table, which stays unchanged until
    // program end. The first call may wait for the table to be built.
    const auto& offices = GetTabUrzedySkarbowe();
    E->SetChoiceTableCount(offices.data(), GetUrzedySkarboweCount());
    return 1;
}

// Without an engine no dialog opens. Both positions are written before the single full
// recalculation, so the rules see name and number together. The answer is the same after a
// cancelled choice, which leaves the document untouched.
QVariant RunOppChooser(QObject* FormWindow, TPITFormulCalc* PolaFormul, TFormulField* Field, int KrsPos, int NamePos)
{
    QString name, krs;
    if (PolaFormul && TaxUnitChoosers().ChooseOPP(FormWindow, name, krs)) {
        SetPozText(PolaFormul, NamePos, name);
        SetPozText(PolaFormul, KrsPos, krs);
        PolaFormul->Recalc(Field, {.Full = true});
    }
    return OwnSelectionAnswer();
}

namespace {

bool Among(const auto& List, int N)
{
    return std::find(List.begin(), List.end(), N) != List.end();
}

} // namespace

// NumberTable(1, 3, 9) gives 1, 2, 3, 9; with First above Last only Extra remains.
std::vector<int> NumberTable(int First, int Last, int Extra)
{
    std::vector<int> numbers;
    for (int n = First; n <= Last; ++n)
        numbers.push_back(n);
    numbers.push_back(Extra);
    return numbers;
}

bool AnswerUnitInfo(const TTaxUnitInfo& Info, quint8 Nr, TPITFormulCalc* Engine, quint16 NrPola, QVariant& Answer)
{
    // asked at every pass start: answered before the rest
    if (Nr == PITInfo::SetContext) {
        Answer = QVariant();
        if (Engine && Info.RefreshContext)
            Info.RefreshContext(Engine);
        return true;
    }
    switch (Nr) {
    case 0: Answer = QStringLiteral("01"); return true;
    case 1: case 201: Answer = Info.Symbol; return true;
    case 2: Answer = Info.ShortSymbol; return true;
    case 3: Answer = Info.ShortCaption; return true;
    case 4:
        Answer = Info.ShortCaption
                 + QStringLiteral(" Zeznanie o wysokości osiągniętego dochodu (poniesionej straty) w roku podatkowym");
        return true;
    case 9: Answer = QStringLiteral("01. US - Urząd skarbowy"); return true;
    case 13: Answer = QStringLiteral("Podatek dochodowy - PIT\\Deklaracje"); return true;
    case 14: Answer = Info.FormVersion; return true;
    case 28: Answer = 3; return true;
    case 52: Answer = Info.NumberCount; return true;
    default: break;
    }
    // Checked after the fixed codes and before the rest: listing 14 in FlagCodes changes nothing,
    // while listing 8 or 51 replaces that answer with 1.
    if (Among(Info.FlagCodes, Nr)) {
        Answer = 1;
        return true;
    }
    if ((Nr == 8 && !Info.GroupSymbol.isEmpty()) || (Nr == 202 && !Info.DisplaySymbol.isEmpty())) {
        Answer = Nr == 8 ? Info.GroupSymbol : Info.DisplaySymbol;
        return true;
    }
    if (Nr == 51 && !Info.Numbers.empty()) {
        QVariantList numbers;
        for (const int n : Info.Numbers)
            numbers << n;
        Answer = numbers;
        return true;
    }
    Answer = QVariant();
    // Codes that got this far include 8, 51 and 202 left empty in Info. Without an engine they
    // count as answered with nothing; with one they fall to the default below and go back to the
    // unit.
    if (!Engine)
        return true;
    switch (Nr) {
    case 10: Answer = GetPozDatePart(Engine, Info.YearPosition, 1); return true;
    case 22:
        if (Among(Info.TaxOfficePositions, NrPola))
            Answer = AnswerTaxOfficeTable(Engine);
        // Any other position is answered with nothing, and the unit is not asked again.
        return true;
    default: return false;
    }
}

QVariant AnswerUnitUI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, TFormulField* Field,
                      const std::vector<TSpecialEditorUse>& Editors, int KrsPos, int NamePos)
{
    if (!Field)
        return QVariant();
    const int n = Field->GetSymbolNo();
    const bool opp = n == KrsPos || n == NamePos;
    switch (Code) {
    case PITUI::FieldEditor:
        // The first entry that lists the position wins.
        for (const TSpecialEditorUse& use : Editors)
            if (Among(use.Positions, n))
                return use.Editor;
        return QVariant();
    case PITUI::OwnSelection: return opp ? OwnSelectionAnswer() : QVariant();
    case PITUI::RunSelection: return opp ? RunOppChooser(FormWindow, PolaFormul, Field, KrsPos, NamePos) : QVariant();
    default: return QVariant();
    }
}

TFieldHookTable WithOppHooks(TFieldHookTable Hooks)
{
    Hooks.push_back({QStringLiteral("PytanieOPP"), &PytanieOPP});
    Hooks.push_back({QStringLiteral("InfoCelSzczegolowyProc"), &InfoCelSzczegolowyProc});
    return Hooks;
}
