/*
 * Spares documents of the same unit, starting from the same field-list plan, the work of setting
 * up sub-fields, calculation order and tab order. A run that finds no kept plan notes each step,
 * and its destructor keeps the result; a later run follows that plan through the Take methods. A
 * step is taken only if its kind, the list's current plan and the input all equal what was noted.
 * The first mismatch switches the run off, and from then on Take answers false. When noting,
 * BeginStep goes before the work of a step and the Note call after it.
 */
#include "formmodel/engine/SetUpPlan.h"

#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FieldIdentity.h"
#include "formmodel/fields/FormulFieldList.h"

#include <QHash>
#include <QMutex>

#include <algorithm>
#include <exception>
#include <map>

namespace {

bool sameRows(const std::vector<TRTabPodpol>& A, const std::vector<TRTabPodpol>& B)
{
    // Giving both ends also compares the lengths, so a table that is only the beginning of the
    // other is not equal.
    return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](const TRTabPodpol& a, const TRTabPodpol& b) {
        return a.Field == b.Field && a.SubField == b.SubField && a.Label == b.Label && a.Caption == b.Caption;
    });
}

bool sameRanges(const std::vector<TFieldRange>& A, const std::vector<TFieldRange>& B)
{
    return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                      [](const TFieldRange& a, const TFieldRange& b) { return a.First == b.First && a.Last == b.Last; });
}

// The plans of the run, by unit and by the plan of the field list they start from (which
// they hold, so that its address is not taken by another while they are kept).
struct TPlans {
    QMutex Mutex;
    std::map<std::pair<const void*, const TFieldListPlan*>, std::shared_ptr<const TSetUpPlan>> ByStart;
};

TPlans& plans()
{
    static TPlans* const kept = new TPlans;  // read by engines set up at any time: never freed
    return *kept;
}

} // namespace

// The run follows a kept plan or notes a new one; without a unit, a document or a list plan it
// does neither. The count of exceptions in flight is stored so that the destructor reacts only to
// new ones: 1 at the start and 1 at the end keeps the plan, 1 and then 2 drops it.
TSetUpRun::TSetUpRun(const void* Unit, TFormulData* Data)
    : m_unit(Unit), m_data(Data), m_exceptions(std::uncaught_exceptions())
{
    if (!Unit || !Data || !Data->Fields().StandsFor())
        return;
    m_start = Data->Fields().StandsFor();
    m_plan = PlanOf(Unit, m_start.get());
    if (m_plan) {
        m_mode = TMode::Following;
        return;
    }
    m_mode = TMode::Noting;
    m_noted = std::make_unique<TSetUpPlan>();
}

TSetUpRun::~TSetUpRun()
{
    // a set-up cut short by a failure leaves no plan
    if (m_mode != TMode::Noting || !m_noted || m_noted->Steps.empty() || std::uncaught_exceptions() > m_exceptions)
        return;
    TPlans& kept = plans();
    const QMutexLocker lock(&kept.Mutex);
    m_noted->Start = m_start;
    // If another run has kept a plan for the same key meanwhile, emplace leaves that one in place
    // and this one is dropped.
    kept.ByStart.emplace(std::make_pair(m_unit, m_start.get()), std::shared_ptr<const TSetUpPlan>(std::move(m_noted)));
}

// The answer shares ownership, so a run goes on following its plan even after ForgetPlans has
// emptied the map.
std::shared_ptr<const TSetUpPlan> TSetUpRun::PlanOf(const void* Unit, const TFieldListPlan* List)
{
    TPlans& kept = plans();
    const QMutexLocker lock(&kept.Mutex);
    const auto it = kept.ByStart.find(std::make_pair(Unit, List));
    return it == kept.ByStart.end() ? nullptr : it->second;
}

void TSetUpRun::ForgetPlans()
{
    TPlans& kept = plans();
    const QMutexLocker lock(&kept.Mutex);
    kept.ByStart.clear();
}

TFormulFieldList& TSetUpRun::fields() const
{
    return m_data->Fields();
}

// Steps are matched strictly in the noted order, and the cursor moves only on a match. If
// sub-fields were noted first and the calculation order is asked for first, the kinds differ and
// the run is off for good. Same is called last, so it compares inputs only for a step of the right
// kind.
template <class TSame>
const TSetUpStep* TSetUpRun::stepFor(TSetUpStep::TKind Kind, TSame&& Same)
{
    if (m_mode != TMode::Following)
        return nullptr;
    const TSetUpStep* step = m_next < m_plan->Steps.size() ? &m_plan->Steps[m_next] : nullptr;
    if (!step || step->Kind != Kind || step->Before != fields().StandsFor() || !Same(*step)) {
        m_mode = TMode::Off;
        return nullptr;
    }
    ++m_next;
    return step;
}

bool TSetUpRun::TakeSubFields(const std::vector<TRTabPodpol>& Rows)
{
    const TSetUpStep* step =
        stepFor(TSetUpStep::TKind::SubFields, [&](const TSetUpStep& Step) { return sameRows(Rows, Step.Rows); });
    if (!step)
        return false;
    // the sub-fields are made as the first document's were; the list takes their indexes
    // from the plan of its list as they left it
    TFormulFieldList& list = fields();
    list.DeferIndexes();
    const TParamsFields* params = m_data->FieldParams();
    for (size_t i = 0; i < Rows.size(); ++i) {
        const int place = step->MasterPlaces[i];
        // -1 marks a row that had no master when noted; it makes nothing here either.
        if (place < 0)
            continue;
        TFormulField* master = list.GetField(place);
        // The noted identity is reused only when this master has the very identity object it had
        // then. A row that took an existing field has no noted identity and goes through
        // AddSubField, as does a row whose master differs.
        if (const TFieldIdentity* sub = step->SubIdentities[i]; sub && &master->Identity() == step->MasterIdentities[i])
            m_data->AddKnownSubField(master, sub, params);
        else
            m_data->AddSubField(QString::number(Rows[i].SubField), QString(), master, Rows[i].Label, Rows[i].Caption);
    }
    if (!list.FollowPlan(step->After))
        m_mode = TMode::Off;
    // Still true when the list could not follow the plan: the sub-fields have been added by now,
    // and only the later steps are given up.
    return true;
}

bool TSetUpRun::TakeCalcOrder(const std::vector<TFieldRange>& Ranges, TCalcQueue& Queue)
{
    const TSetUpStep* step = stepFor(TSetUpStep::TKind::CalcOrder,
                                     [&](const TSetUpStep& Step) { return sameRanges(Ranges, Step.Ranges); });
    if (!step)
        return false;
    const TFormulFieldList& list = fields();
    // Cleared only after the step has matched, so a false answer leaves the queue untouched.
    Queue.Clear();
    Queue.Reserve(int(step->Queue.size()));
    // The plan holds places, not fields, so each place is resolved in this document's own list.
    for (const auto& [place, key] : step->Queue)
        Queue.AddField(list.GetField(place), key);
    return true;
}

bool TSetUpRun::TakeTabOrder(const quint16* Numbers, int Count, bool LinkedFieldTabs)
{
    // A negative count is treated as an empty table, here and in NoteTabOrder.
    const TSetUpStep* step = stepFor(TSetUpStep::TKind::TabOrder, [&](const TSetUpStep& Step) {
        return Step.LinkedFieldTabs == LinkedFieldTabs
               && std::equal(Numbers, Numbers + std::max(Count, 0), Step.Numbers.begin(), Step.Numbers.end());
    });
    if (!step)
        return false;
    m_data->ShareTabsQueue(step->Tabs);
    return true;
}

void TSetUpRun::BeginStep()
{
    // Taken before the work because the step itself may change which plan the list stands for.
    m_stepBefore = m_mode == TMode::Noting ? fields().StandsFor() : nullptr;
}

void TSetUpRun::NoteSubFields(const std::vector<TRTabPodpol>& Rows, const std::vector<TMadeSubField>& Made,
                              int CountBefore)
{
    if (m_mode != TMode::Noting)
        return;
    TFormulFieldList& list = fields();
    TSetUpStep step;
    step.Kind = TSetUpStep::TKind::SubFields;
    step.Before = m_stepBefore;
    step.Rows = Rows;
    // a row with a master took a field the list had before the step, or made the next one;
    // a row that took the field an earlier row made would not find it in a list that
    // follows the plan
    int at = CountBefore;
    for (size_t i = 0; i < Rows.size() && step.Before; ++i) {
        const auto [master, masterIdentity, sub] = Made[i];
        if (!master) {
            step.MasterPlaces.push_back(-1);
            step.MasterIdentities.push_back(nullptr);
            step.SubIdentities.push_back(nullptr);
            continue;
        }
        const int masterAt = list.IndexOf(master);
        const int subAt = sub ? list.IndexOf(sub) : -1;
        // Masters must be older than the step, and new sub-fields must stand in row order. With 10
        // fields before, rows that make field 10, take field 4 and make field 11 pass and leave at
        // as 12. A second row on field 10 would meet 11 and end the noting, and then no plan is
        // kept.
        if (masterAt < 0 || masterAt >= CountBefore || subAt < 0 || (subAt >= CountBefore && subAt != at++)) {
            m_mode = TMode::Off;
            return;
        }
        step.MasterPlaces.push_back(masterAt);
        step.MasterIdentities.push_back(masterIdentity);
        step.SubIdentities.push_back(subAt >= CountBefore ? &sub->Identity() : nullptr);
    }
    // Also ends the noting when the list has grown by a field no row accounts for.
    if (!step.Before || at != list.Count()) {
        m_mode = TMode::Off;
        return;
    }
    step.After = list.MakePlan(step.Before->ChoiceFields);
    if (!step.After) {
        m_mode = TMode::Off;
        return;
    }
    // The next step then has this plan as its Before, which is what stepFor compares when a later
    // run gets there.
    list.StandFor(step.After);
    m_noted->Steps.push_back(std::move(step));
}

void TSetUpRun::NoteCalcOrder(const std::vector<TFieldRange>& Ranges, const TCalcQueue& Queue)
{
    if (m_mode != TMode::Noting)
        return;
    const TFormulFieldList& list = fields();
    // Ordering must leave the list as it was; if its plan has changed since BeginStep, the noted
    // places could not be relied on.
    if (!m_stepBefore || list.StandsFor() != m_stepBefore) {
        m_mode = TMode::Off;
        return;
    }
    // Turns the list round once, so that each queued field finds its place without a search.
    QHash<const TFormulField*, int> place;
    place.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        place.insert(list.GetField(i), i);
    TSetUpStep step;
    step.Kind = TSetUpStep::TKind::CalcOrder;
    step.Before = m_stepBefore;
    step.Ranges = Ranges;
    step.Queue.reserve(size_t(Queue.Count()));
    for (int i = 0; i < Queue.Count(); ++i) {
        const auto at = place.constFind(Queue.FieldAt(i));
        // A queued field outside the list has no place to note, so the whole noting is given up.
        if (at == place.cend()) {
            m_mode = TMode::Off;
            return;
        }
        step.Queue.emplace_back(at.value(), Queue.Fields(i).Key);
    }
    m_noted->Steps.push_back(std::move(step));
}

void TSetUpRun::NoteTabOrder(const quint16* Numbers, int Count, bool LinkedFieldTabs)
{
    if (m_mode != TMode::Noting)
        return;
    if (!m_stepBefore || fields().StandsFor() != m_stepBefore) {
        m_mode = TMode::Off;
        return;
    }
    TSetUpStep step;
    step.Kind = TSetUpStep::TKind::TabOrder;
    step.Before = m_stepBefore;
    step.Numbers.assign(Numbers, Numbers + std::max(Count, 0));
    step.LinkedFieldTabs = LinkedFieldTabs;
    // Reads the queue the document holds at this moment, so the tab order must already be built.
    step.Tabs = m_data->SharedTabsQueue();
    m_noted->Steps.push_back(std::move(step));
}
