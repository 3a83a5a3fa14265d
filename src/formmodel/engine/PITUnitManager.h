#pragma once

#include "base/TabWyboru.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QObject;
class TFormulData;
class TFormulField;
class TPITFormulCalc;

// The registry of tax-form units. Every official form the program calculates is served by a
// unit that registers, once at start-up, its calculation and suggestion routines, its
// information callback, its engine class and its field hooks under its form symbol; the
// calculation manager makes each document's engine from the registration of its form symbol.
// User-interface callbacks go to a second list by form symbol, which the document window asks.

// The questions the engine asks a unit's information callback (the argument is 0 unless said).
namespace PITInfo {
enum : quint8 {
    Symbol = 1,        // at registration: the form symbol
    Description = 11,  // a one-line description of the document
    CalcOrder = 15,    // hand the calculation order to SetCalcOrder
    TabOrder = 18,     // hand the tab order to SetTabOrder / SetTabOrderCount / SetCalcOrder
    ChoiceTable = 22,  // argument: field number; hand its choice table to SetChoiceTable(Count)
    SubFields = 24,    // hand the sub-field table to AddSubFields
    FieldHook = 27,    // argument: field number; the name of the field's hook
    SetContext = 40,   // refresh the set context (the engine's FullContext asks for the full analysis)
    AltKey = 201,      // at registration: the alternative key
};
}

// The codes the document window asks a unit's user-interface callback.
namespace PITUI {
enum : int {
    FieldEditor = 1,       // the field's special editor (its name), or nothing for the usual one
    OwnSelection = 22,     // non-empty when the unit runs its own selection for the field
    RunSelection = 122,    // run that selection; non-empty when the field is one of the unit's
};
}

// Calculation and suggestion routine: (field number, 0 for the start-of-pass step; number of the
// edited field when it belongs to this document, else 0; the engine).
using TPITCalcProc = void (*)(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
// Whether the suggestion routine may act on the position at all, whatever the values and the
// edited field: a position it never acts on is passed over without calling it.
using TPITSuggestsProc = bool (*)(quint16 NrPola);
// Information callback: (question code, the engine or nullptr at registration, argument). An
// invalid QVariant is the empty answer; texts are QStrings, numbers integers.
using TPITInfoFunc = QVariant (*)(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola);
// User-interface callback: (code, the document window, the engine, the window's editor manager,
// the field or its parent position). An invalid QVariant means not handled.
using TPITUIFunc = QVariant (*)(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject* Extra,
                                TFormulField* Field);
// The unit's engine class: makes one engine.
using TPITCalcClass = std::unique_ptr<TPITFormulCalc> (*)();
// The unit's check of one of its documents as a set's data text gives it: Documents are the
// text's blocks in their order, read and tied to their returns, none calculated yet, and Index
// is the document's place among them. It answers a line for each contradiction the text holds
// (the text is refused with them) and may first set right what the program itself wrote into
// the text and the set no longer bears out.
using TPITReadCheckProc = QStringList (*)(const std::vector<TFormulData*>& Documents, size_t Index);

// Field hooks. A hook gets what it needs through Query(QueryArg, Request, Method): "WH" or
// "GFWH" the document window (a QObject*), "GPF" the engine (a TPITFormulCalc*), anything else
// nothing; requests are compared without regard to letter case.
using THookQueryMethod = std::function<void(void* QueryArg, const QString& Request, QVariant& Answer)>;
using THookQueryProc = QVariant (*)(void* QueryArg, const QString& Request, const THookQueryMethod& Method);
using TFieldHook = void (*)(THookQueryProc Query, void* QueryArg, quint16 FieldNo, const THookQueryMethod& Method,
                            qintptr Spare);
// The hooks of one unit by the name its information callback gives for a field (code 27);
// names compare exactly.
using TFieldHookTable = std::vector<std::pair<QString, TFieldHook>>;

// One registration.
struct TRPITUnitManager {
    QString AltKey;
    QString Symbol;
    TPITCalcProc CalcProc = nullptr;
    TPITCalcProc SuggestProc = nullptr;
    // nullptr: the suggestion routine is called for every position
    TPITSuggestsProc Suggests = nullptr;
    TPITInfoFunc InfoFunc = nullptr;
    TPITCalcClass CalcClass = nullptr;
    bool LinkedFieldTabs = false;
    // The suggestion routine gives nothing but the suggestion of the position it is called for
    // (SetCurrentText) and messages: it writes no value and no other field, reads only its own
    // document and throws nothing. Then a writing pass's suggestions leave nothing that the
    // checking passes after them read or do not give again (see TCustomFormulCalc::Recalc).
    bool SuggestsTextOnly = false;
    // The calculation routine asks nothing of verifying but through the engine's messages,
    // marks of results and input checks, which a writing pass told to record them keeps as a
    // checking pass would (see TCustomFormulCalc::Recalc).
    bool ChecksWhileWriting = false;
    TFieldHookTable Hooks;

    // The hook registered under Name, or nullptr.
    TFieldHook FindHook(const QString& Name) const;
};

// The registrations by form symbol (letter case ignored); a symbol registers once.
class TPITUnitManager {
public:
    // The registration's index among the symbols; -1 when the symbol is registered already (the
    // first registration stays).
    int Register(const QString& Symbol, const QString& AltKey, TPITCalcProc CalcProc, TPITCalcProc SuggestProc,
                 TPITInfoFunc InfoFunc, TPITCalcClass CalcClass, bool LinkedFieldTabs,
                 TFieldHookTable Hooks = {});
    const TRPITUnitManager* FindUnit(const QString& Symbol) const;
    // Declares the positions the symbol's suggestion routine acts on (see TPITSuggestsProc).
    void SetSuggests(const QString& Symbol, TPITSuggestsProc Suggests);
    // Declares (or withdraws) that the symbol's suggestion routine gives text only (see
    // TRPITUnitManager::SuggestsTextOnly).
    void SetSuggestsTextOnly(const QString& Symbol, bool Value);
    // Declares (or withdraws) that the symbol's calculation routine gives its checks in a
    // writing pass too (see TRPITUnitManager::ChecksWhileWriting).
    void SetChecksWhileWriting(const QString& Symbol, bool Value);
    // Declares the symbol's check of its documents in a data text (see TPITReadCheckProc).
    void SetReadCheck(const QString& Symbol, TPITReadCheckProc Check);
    // The checks declared, with the symbols of their documents: the few units that have one,
    // looked up without a look-up of every document's unit.
    const std::vector<std::pair<QString, TPITReadCheckProc>>& ReadChecks() const { return m_readChecks; }
    int Count() const { return int(m_units.size()); }
    void Clear()
    {
        m_units.clear();
        m_readChecks.clear();
    }

private:
    std::map<QString, std::unique_ptr<TRPITUnitManager>> m_units;  // upper-cased symbol
    std::vector<std::pair<QString, TPITReadCheckProc>> m_readChecks;
};

// The program-wide registry: made by the first registration, nullptr before.
TPITUnitManager* PITUnitManager();
// Moves whenever what a unit declares of its routines may change, or an engine takes another
// unit: answers gathered from the engines' units hold while it stands still.
quint64 UnitDeclarationsGeneration();
void NoteUnitDeclarationsChanged();
// Program end.
void FreePITUnitManager();

// User-interface callbacks by form symbol (letter case ignored).
class TFormulInfoProcList {
public:
    // Throws EQelError when the symbol has a callback already.
    int Add(const QString& Symbol, TPITUIFunc UIFunc);
    TPITUIFunc Find(const QString& Symbol) const;
    int Count() const { return int(m_procs.size()); }

private:
    std::map<QString, TPITUIFunc> m_procs;  // upper-cased symbol
};

// The program-wide list; made on first use so that registration order does not matter.
TFormulInfoProcList* FormulInfoProcs();
void FreeFormulInfoProcs();

// One-shot flag: a unit that wants linked fields before their master in its tab orders sets it
// just before registering; every registration takes it and clears it.
extern bool LinkedFieldTabs;

// Registration from a unit's start-up code. The symbol is the information callback's code-1
// answer, the alternative key its code-201 answer (else the symbol).
void RegisterPITUnit(TPITCalcProc CalcProc, TPITCalcProc SuggestProc, TPITInfoFunc InfoFunc, TPITUIFunc UIFunc,
                     TPITCalcClass CalcClass, TFieldHookTable Hooks = {});
// The same for units known by Name: Name is the key without an information callback, else the
// alternative key unless code 201 answers.
void RegisterPITUnitNamed(const QString& Name, TPITCalcProc CalcProc, TPITCalcProc SuggestProc,
                          TPITInfoFunc InfoFunc, TPITUIFunc UIFunc, TPITCalcClass CalcClass,
                          TFieldHookTable Hooks = {});
void RegisterInfoProc(const QString& Symbol, TPITUIFunc UIFunc);
// After the registration: the positions the unit's suggestion routine acts on.
void DeclareSuggestedPositions(const QString& Symbol, TPITSuggestsProc Suggests);
// After the registration: the unit's suggestion routine gives text only.
void DeclareTextOnlySuggestions(const QString& Symbol);
// After the registration: the unit's calculation routine gives its checks in a writing pass too.
void DeclareChecksWhileWriting(const QString& Symbol);
// After the registration: the unit's check of its documents in a data text.
void DeclareReadCheck(const QString& Symbol, TPITReadCheckProc Check);
// The declared checks run over the documents of a data text as read and tied, before their
// calculation (see TPITReadCheckProc): the lines of every contradiction, in block order.
QStringList CheckReadDocuments(const std::vector<TFormulData*>& Documents);
