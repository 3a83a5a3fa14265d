#pragma once

#include "base/TabWyboru.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/engine/PITUnitManager.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

// What the field editor shows as a field's selection list: a caption and lines
// description "=" code.
struct TSelectListContent {
    QString Caption;
    QStringList Items;
};

// The number format of the field being calculated (for the rounding and amount-text helpers).
struct TCalcNumberFormat {
    long double RoundingStep = 0;
    int Decimals = 0;
    bool Trunc = false;
    QChar DecimalChar = QLatin1Char(',');
    QChar ThousandChar = QLatin1Char(' ');
};

// The engine bound to a registered tax-form unit: it asks the unit its sub-fields and orders
// when it gets its document, calls the unit's calculation and suggestion routines field by
// field, and answers descriptions, choice lists and field hooks from the unit. Each unit
// derives its own class from it; a form without a unit gets a TFormulCalc.
class TPITFormulCalc : public TCustomFormulCalc {
public:
    TPITFormulCalc();
    ~TPITFormulCalc() override;

    void SetFormulData(TFormulData* Value) override;
    void CalcField(TFormulField* Field, bool Force) override;
    // Field is being calculated, or has been in this pass (its suggestion given, in a
    // suggestion pass): CalcField without Force does nothing for it.
    bool SettledInPass(const TFormulField* Field) const { return Field && SettledMarks(*Field->MarksAddress()); }
    // The same, from the field's engine marks.
    bool SettledMarks(quint8 Marks) const
    {
        return (Marks & fmTrackReference) || ((Marks & fmCalculated) && (!GetSuggestMode() || (Marks & fmSuggested)));
    }
    void CalculateAll(bool ClearErrors) override;
    void Prepare(bool ClearErrors) override;
    // A form without a unit, or whose unit suggests nothing, gives no suggestion at all.
    bool SuggestsTextOnly() const override
    {
        return !m_unitRecord || !m_unitRecord->SuggestProc || m_unitRecord->SuggestsTextOnly;
    }
    // A form without a unit only pulls linked values: it gives no check at all.
    bool ChecksWhileWriting() const override { return !m_unitRecord || m_unitRecord->ChecksWhileWriting; }

    QString GetDescription() override;
    // The hook the unit names for the field, or nullptr.
    TFieldHook GetFieldFunction(const QString& Symbol, const QString& SubSymbol);
    // Runs the field's hook; true whenever the field has one.
    bool FieldFunctionExec(const QString& Symbol, const QString& SubSymbol) override;
    // Fills List from the unit's choice table for the field; false when there is none.
    bool GetFieldSelectList(const QString& Symbol, const QString& SubSymbol, TSelectListContent* List);

    // ---- answers of the unit -------------------------------------------------------------
    // The calculation order while it is pending (the first range answer after binding), else
    // the tab order from the ranges' numbers.
    void SetCalcOrder(const std::vector<TFieldRange>& Ranges);
    void SetTabOrderCount(const quint16* Numbers, int Count);
    void SetTabOrder(const std::vector<quint16>& Numbers);
    void SetChoiceTableCount(const TTabWyboruRec* Items, int Count);
    void SetChoiceTable(const TTabWyboru& Items);
    // Keeps Text up to its first line break as the description and returns it.
    QString DescriptionToPChar(const QString& Text);
    void RefreshSetContext();
    void RefreshTabOrder();
    const TTabWyboru& ChoiceTable() const { return m_choiceTable; }

    // ---- positions of the own document ---------------------------------------------------
    // That field when reading it through the engine would calculate nothing (it has been
    // calculated in this pass or is being calculated, and no suggestion pass runs), else
    // nullptr. A caller that must tell such a read apart from one that calculates (the PIT/O
    // children table) asks this; a plain read goes through the engine, which skips the same.
    TFormulField* SettledPosition(int N)
    {
        if (GetSuggestMode())
            return nullptr;
        TFormulField* field = FindPositionField(N);
        if (!field || !(field->Calculated() || field->TrackReference()))
            return nullptr;
        field->MarkReadInPass();
        return field;
    }

    // ---- control -------------------------------------------------------------------------
    void SetCalcDisabled(bool Value) { m_calcDisabled = Value; }
    bool GetCalcDisabled() const { return m_calcDisabled; }
    // CalculateAll stops after the current field.
    void StopCalculation() { m_stopRequested = true; }
    const TRPITUnitManager* UnitRecord() const { return m_unitRecord; }

    // ---- hooks ---------------------------------------------------------------------------
    static QVariant HookQueryProc(void* QueryArg, const QString& Request, const THookQueryMethod& Method);
    void HookQuery(void* QueryArg, const QString& Request, QVariant& Answer);

    // A result of 0 is written as an empty field; both are reset for every field.
    bool BlankZeroAmount = false;
    bool BlankZeroInteger = false;
    TCalcNumberFormat NumberFormat;
    // The set-context routine must do its full analysis.
    bool FullContext = false;
    // Linked fields go before their master field in the unit's tab orders.
    bool LinkedFieldTabs = true;
    QChar DecimalChar = QLatin1Char(',');
    QChar ThousandChar = QLatin1Char(' ');

private:
    // Whether the unit's suggestion routine may act on the field (nullptr: the whole document).
    bool MaySuggest(const TFormulField* Field) const
    {
        return m_unitRecord && m_unitRecord->SuggestProc
               && (!m_unitRecord->Suggests || m_unitRecord->Suggests(Field ? Field->PositionNo() : 0));
    }
    // This engine took the last turn of the set (or has no set): no context to refresh.
    bool HoldsTurn() const { return !CalcManager() || CalcManager()->LastEngine == this; }
    // A suggestion the unit never gives there is passed over, but for the mark that it was
    // given. Only while this engine holds the turn: taking it refreshes the set's context,
    // which is done within the field's frame as before. What CalcField(Field, false) does for
    // a field not settled in the pass, tested without the call.
    bool PassedOverInSuggestion(const TFormulField* Field) const
    {
        return Field && GetSuggestMode() && !m_calcDisabled && IsPrepared() && Field->DataType() != fdt_CheckBox
               && !MaySuggest(Field) && HoldsTurn();
    }
    // The parts of CalcField: what is put back after a field, the field entered, the unit run.
    struct TFieldFrame;
    void EnterField(TFieldFrame& Frame);
    void RunUnit(TFormulField* Field);
    QVariant Ask(quint8 Code, quint16 Arg);
    void NoteFailure();
    void PrepareInfoCall();

    const TRPITUnitManager* m_unitRecord = nullptr;
    // The entries of the calculation queue the unit suggests for, as of the queue's version.
    std::vector<int> m_suggestedAt;
    quint64 m_suggestedAtVersion = ~quint64(0);
    const TRPITUnitManager* m_suggestedAtUnit = nullptr;
    QString m_description;
    bool m_calcDisabled = false;
    bool m_stopRequested = false;
    TTabWyboru m_choiceTable;
    bool m_contextBusy = false;
    bool m_contextRead = false;
    // What the tab order last set was built from.
    struct TTabOrderBuilt {
        const TFormulData* Data = nullptr;
        quint64 QueueVersion = 0;
        quint64 Structure = 0;
        bool LinkedFieldTabs = true;
        std::vector<quint16> Numbers;
    };
    std::optional<TTabOrderBuilt> m_tabOrderBuilt;
    TFormulCalcManager::TContextStamp m_contextStamp;
    bool m_calcOrderPending = false;
};

// The engine of a document whose form has no unit: it calculates nothing but keeps orders,
// links and messages.
class TFormulCalc : public TPITFormulCalc {};

// The helpers a unit may answer through instead of the engine it was given; the engine binds
// them to itself before it asks codes 24, 15, 18, 22 and 27.
struct TInfoHelperSlots {
    std::function<void(const std::vector<TRTabPodpol>&)> AddSubFields;
    std::function<void(const std::vector<TFieldRange>&)> SetCalcOrder;
    std::function<void(const std::vector<quint16>&)> SetTabOrder;
    std::function<void(const TTabWyboruRec*, int)> SetChoiceTableCount;
    std::function<void(const TTabWyboru&)> SetChoiceTable;
};
extern TInfoHelperSlots InfoHelperSlots;

// Units hand their code-23 and code-19 tables here; the program never asks those codes.
inline void IgnoreInfoTable23(const TTabWyboru&) {}
inline void IgnoreInfoTable19(const std::vector<TFieldRange>&) {}
