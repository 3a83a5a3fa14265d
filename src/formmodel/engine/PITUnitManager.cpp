/*
 * Keeps two program-wide lists keyed by upper-cased form symbol: the calculation registrations and
 * the user-interface callbacks. A registration asks the unit's information callback for its
 * symbol, makes the registry if there is none, stores the record and then adds the callback to the
 * second list. The declarations that follow look the record up by symbol, so they must come after
 * its registration; an unknown symbol is passed over silently. Read checks are kept beside the
 * records in declaration order, and CheckReadDocuments matches them to documents by form symbol.
 */
#include "formmodel/engine/PITUnitManager.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "formmodel/document/FormulData.h"

#include <atomic>

bool LinkedFieldTabs = false;

namespace {

std::unique_ptr<TPITUnitManager> g_unitManager;
std::unique_ptr<TFormulInfoProcList> g_infoProcs;

// Asks with no engine and argument 0, as at registration. A missing callback and an invalid answer
// both come out as an empty text.
QString AnswerText(TPITInfoFunc InfoFunc, quint8 Code)
{
    if (!InfoFunc)
        return QString();
    const QVariant answer = InfoFunc(Code, nullptr, 0);
    return answer.isValid() ? answer.toString() : QString();
}

void RegisterWithKey(const QString& Symbol, const QString& AltKey, TPITCalcProc CalcProc, TPITCalcProc SuggestProc,
                     TPITInfoFunc InfoFunc, TPITUIFunc UIFunc, TPITCalcClass CalcClass, TFieldHookTable Hooks)
{
    if (!g_unitManager)
        g_unitManager = std::make_unique<TPITUnitManager>();
    const bool linkedTabs = LinkedFieldTabs;
    // the flag is one-shot whatever happens to this registration
    LinkedFieldTabs = false;
    g_unitManager->Register(Symbol, AltKey, CalcProc, SuggestProc, InfoFunc, CalcClass, linkedTabs,
                            std::move(Hooks));
    // Unlike Register, which answers -1 for a symbol it already holds, this throws EQelError when
    // the symbol has a callback. The flag is cleared and the record kept by then.
    if (UIFunc)
        RegisterInfoProc(Symbol, UIFunc);
}

} // namespace

TFieldHook TRPITUnitManager::FindHook(const QString& Name) const
{
    // Walks the table in its order, so of two hooks with the same name the first is found.
    for (const auto& [name, hook] : Hooks)
        if (name == Name)
            return hook;
    return nullptr;
}

int TPITUnitManager::Register(const QString& Symbol, const QString& AltKey, TPITCalcProc CalcProc,
                              TPITCalcProc SuggestProc, TPITInfoFunc InfoFunc, TPITCalcClass CalcClass,
                              bool LinkedFieldTabs, TFieldHookTable Hooks)
{
    const QString key = UpperCasePL(Symbol);
    // Nothing of a second registration is taken over, neither its routines nor its hooks.
    if (m_units.count(key))
        return -1;
    auto rec = std::make_unique<TRPITUnitManager>();
    rec->AltKey = AltKey;
    rec->Symbol = Symbol;
    rec->CalcProc = CalcProc;
    rec->SuggestProc = SuggestProc;
    rec->InfoFunc = InfoFunc;
    rec->CalcClass = CalcClass;
    rec->LinkedFieldTabs = LinkedFieldTabs;
    rec->Hooks = std::move(Hooks);
    const auto it = m_units.emplace(key, std::move(rec)).first;
    // The index is the place in key order, not in order of registration, and later registrations
    // can shift it: registering B gives 0, then A also gives 0 and B moves to 1.
    return int(std::distance(m_units.begin(), it));
}

// Each record is held by its own pointer, so the answer stays valid while other units register,
// until Clear or FreePITUnitManager destroys the record.
const TRPITUnitManager* TPITUnitManager::FindUnit(const QString& Symbol) const
{
    const auto it = m_units.find(UpperCasePL(Symbol));
    return it == m_units.end() ? nullptr : it->second.get();
}

void TPITUnitManager::SetSuggests(const QString& Symbol, TPITSuggestsProc Suggests)
{
    const auto it = m_units.find(UpperCasePL(Symbol));
    if (it != m_units.end())
        it->second->Suggests = Suggests;
}

void TPITUnitManager::SetSuggestsTextOnly(const QString& Symbol, bool Value)
{
    // Moved before the look-up, so it moves even when the symbol is unknown or the value stays the
    // same.
    NoteUnitDeclarationsChanged();
    const auto it = m_units.find(UpperCasePL(Symbol));
    if (it != m_units.end())
        it->second->SuggestsTextOnly = Value;
}

void TPITUnitManager::SetChecksWhileWriting(const QString& Symbol, bool Value)
{
    NoteUnitDeclarationsChanged();
    const auto it = m_units.find(UpperCasePL(Symbol));
    if (it != m_units.end())
        it->second->ChecksWhileWriting = Value;
}

void TPITUnitManager::SetReadCheck(const QString& Symbol, TPITReadCheckProc Check)
{
    // A symbol has at most one check: a second declaration replaces the first in its old place.
    // The symbol need not be registered.
    for (auto& [symbol, check] : m_readChecks)
        if (symbol.compare(Symbol, Qt::CaseInsensitive) == 0) {
            check = Check;
            return;
        }
    m_readChecks.emplace_back(Symbol, Check);
}

TPITUnitManager* PITUnitManager()
{
    return g_unitManager.get();
}

namespace {
// a counter of the data (the units' declarations): one per process, atomic (the rule of what
// the engine keeps, FormulCalc.h)
std::atomic<quint64> g_unitDeclarations{0};
}

quint64 UnitDeclarationsGeneration()
{
    // Relaxed order keeps the number itself whole but orders no other memory between threads.
    return g_unitDeclarations.load(std::memory_order_relaxed);
}

void NoteUnitDeclarationsChanged()
{
    g_unitDeclarations.fetch_add(1, std::memory_order_relaxed);
}

void FreePITUnitManager()
{
    // Every record pointer handed out by FindUnit dies here. PITUnitManager() answers nullptr
    // again until another registration makes a new registry.
    g_unitManager.reset();
}

int TFormulInfoProcList::Add(const QString& Symbol, TPITUIFunc UIFunc)
{
    const QString key = UpperCasePL(Symbol);
    // Keys are upper-cased before the test, so abc and ABC clash.
    if (m_procs.count(key))
        throw EQelError(QStringLiteral("Symbol formularza %1 jest już na liście procedur.").arg(Symbol));
    const auto it = m_procs.emplace(key, UIFunc).first;
    return int(std::distance(m_procs.begin(), it));
}

TPITUIFunc TFormulInfoProcList::Find(const QString& Symbol) const
{
    const auto it = m_procs.find(UpperCasePL(Symbol));
    return it == m_procs.end() ? nullptr : it->second;
}

TFormulInfoProcList* FormulInfoProcs()
{
    if (!g_infoProcs)
        g_infoProcs = std::make_unique<TFormulInfoProcList>();
    return g_infoProcs.get();
}

void FreeFormulInfoProcs()
{
    g_infoProcs.reset();
}

void RegisterInfoProc(const QString& Symbol, TPITUIFunc UIFunc)
{
    FormulInfoProcs()->Add(Symbol, UIFunc);
}

void DeclareSuggestedPositions(const QString& Symbol, TPITSuggestsProc Suggests)
{
    if (PITUnitManager())
        PITUnitManager()->SetSuggests(Symbol, Suggests);
}

void DeclareTextOnlySuggestions(const QString& Symbol)
{
    if (PITUnitManager())
        PITUnitManager()->SetSuggestsTextOnly(Symbol, true);
}

void DeclareChecksWhileWriting(const QString& Symbol)
{
    if (PITUnitManager())
        PITUnitManager()->SetChecksWhileWriting(Symbol, true);
}

void DeclareReadCheck(const QString& Symbol, TPITReadCheckProc Check)
{
    if (PITUnitManager())
        PITUnitManager()->SetReadCheck(Symbol, Check);
}

QStringList CheckReadDocuments(const std::vector<TFormulData*>& Documents)
{
    QStringList lines;
    const TPITUnitManager* units = PITUnitManager();
    if (!units || units->ReadChecks().empty())
        return lines;
    // Documents form the outer loop, which puts the lines in block order. Null entries are skipped
    // but keep their index: with one check for A and the documents A, null, A it is called with 0
    // and 2.
    for (size_t d = 0; d < Documents.size(); ++d)
        for (const auto& [symbol, check] : units->ReadChecks())
            if (Documents[d] && Documents[d]->FormSymbol.compare(symbol, Qt::CaseInsensitive) == 0)
                lines << check(Documents, d);
    return lines;
}

void RegisterPITUnit(TPITCalcProc CalcProc, TPITCalcProc SuggestProc, TPITInfoFunc InfoFunc, TPITUIFunc UIFunc,
                     TPITCalcClass CalcClass, TFieldHookTable Hooks)
{
    const QString symbol = AnswerText(InfoFunc, PITInfo::Symbol);
    QString altKey = symbol;
    // Validity decides, not content: a valid but empty answer still replaces the symbol as
    // alternative key.
    if (InfoFunc && InfoFunc(PITInfo::AltKey, nullptr, 0).isValid())
        altKey = AnswerText(InfoFunc, PITInfo::AltKey);
    RegisterWithKey(symbol, altKey, CalcProc, SuggestProc, InfoFunc, UIFunc, CalcClass, std::move(Hooks));
}

void RegisterPITUnitNamed(const QString& Name, TPITCalcProc CalcProc, TPITCalcProc SuggestProc,
                          TPITInfoFunc InfoFunc, TPITUIFunc UIFunc, TPITCalcClass CalcClass, TFieldHookTable Hooks)
{
    QString key = Name;
    // The fallback here is Name, not the code-1 answer that RegisterPITUnit falls back to.
    QString altKey = Name;
    if (InfoFunc) {
        key = AnswerText(InfoFunc, PITInfo::Symbol);
        if (InfoFunc(PITInfo::AltKey, nullptr, 0).isValid())
            altKey = AnswerText(InfoFunc, PITInfo::AltKey);
    }
    RegisterWithKey(key, altKey, CalcProc, SuggestProc, InfoFunc, UIFunc, CalcClass, std::move(Hooks));
}
