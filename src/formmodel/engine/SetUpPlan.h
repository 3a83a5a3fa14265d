#pragma once

#include "formmodel/document/FormulData.h"
#include "formmodel/engine/FormulCalc.h"

#include <QString>

#include <memory>
#include <vector>

class TFormulData;
class TFormulFieldList;
struct TFieldListPlan;

// What a unit's answers did to a document when its engine was set up (sub-fields, calculation
// order, tab order), kept once per form and field list for the next documents of the form: a
// file of a thousand returns asks the same questions a thousand times and gets the same
// answers. A document takes a step from the plan only where it stands where the first one
// stood (its field list stands for the same plan) and the unit answered the same; from the
// first step it cannot take on, it is set up as the first one was.
struct TSetUpStep {
    enum class TKind { SubFields, CalcOrder, TabOrder };
    TKind Kind = TKind::SubFields;
    // the field list the step found
    std::shared_ptr<const TFieldListPlan> Before;
    // the answer
    std::vector<TRTabPodpol> Rows;
    std::vector<TFieldRange> Ranges;
    std::vector<quint16> Numbers;
    bool LinkedFieldTabs = true;
    // what it made: the places of the sub-fields' masters (-1: none) and the list after them;
    // the calculation queue by the places of its fields; the tab order
    std::vector<int> MasterPlaces;
    // for each row, the identity of its master and that of the sub-field it made (none where
    // it took a field the list had): a master of the same identity makes the same sub-field
    std::vector<const TFieldIdentity*> MasterIdentities, SubIdentities;
    std::shared_ptr<const TFieldListPlan> After;
    std::vector<std::pair<int, QString>> Queue;
    std::shared_ptr<const std::vector<TRecTabsQueue>> Tabs;
};

struct TSetUpPlan {
    // the plan of the field list the set-up starts from (held: the plans are kept by its address)
    std::shared_ptr<const TFieldListPlan> Start;
    std::vector<TSetUpStep> Steps;
};

// What one row of a sub-field table made: its master, with the identity the master had when
// the row made its sub-field, and the sub-field (none without a master).
struct TMadeSubField {
    TFormulField* Master = nullptr;
    const TFieldIdentity* MasterIdentity = nullptr;
    TFormulField* Sub = nullptr;
};

// One engine's set-up: it follows the plan of its form where there is one, else it notes the
// steps as they are taken and keeps them as the plan when the set-up ends.
class TSetUpRun {
public:
    TSetUpRun(const void* Unit, TFormulData* Data);
    ~TSetUpRun();
    TSetUpRun(const TSetUpRun&) = delete;
    TSetUpRun& operator=(const TSetUpRun&) = delete;

    // Each Take gives the step to the document as the plan has it and answers true, or answers
    // false (the caller takes the step itself, between Begin and Note).
    bool TakeSubFields(const std::vector<TRTabPodpol>& Rows);
    bool TakeCalcOrder(const std::vector<TFieldRange>& Ranges, TCalcQueue& Queue);
    bool TakeTabOrder(const quint16* Numbers, int Count, bool LinkedFieldTabs);

    void BeginStep();
    // Made: what each row made.
    void NoteSubFields(const std::vector<TRTabPodpol>& Rows, const std::vector<TMadeSubField>& Made, int CountBefore);
    void NoteCalcOrder(const std::vector<TFieldRange>& Ranges, const TCalcQueue& Queue);
    // (the tab order the document took)
    void NoteTabOrder(const quint16* Numbers, int Count, bool LinkedFieldTabs);

    bool Noting() const { return m_mode == TMode::Noting; }
    // The plan kept for the unit's documents whose lists stand for this plan, or none.
    static std::shared_ptr<const TSetUpPlan> PlanOf(const void* Unit, const TFieldListPlan* List);
    // Drops every plan kept: the next document of each form is set up step by step again.
    static void ForgetPlans();

private:
    enum class TMode { Off, Following, Noting };
    // The plan's next step when it is of this kind, the list stands where it stood and the
    // answer is the same; else none, and the set-up follows the plan no further.
    template <class TSame>
    const TSetUpStep* stepFor(TSetUpStep::TKind Kind, TSame&& Same);
    TFormulFieldList& fields() const;

    const void* m_unit;
    TFormulData* m_data;
    TMode m_mode = TMode::Off;
    std::shared_ptr<const TFieldListPlan> m_start;
    std::shared_ptr<const TSetUpPlan> m_plan;
    size_t m_next = 0;
    std::unique_ptr<TSetUpPlan> m_noted;
    std::shared_ptr<const TFieldListPlan> m_stepBefore;
    int m_exceptions = 0;
};
