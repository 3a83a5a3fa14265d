#include "formmodel/engine/FormulCalc.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/ScopeExit.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/engine/SetUpPlan.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulFieldList.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

const QString CalcTag = QStringLiteral("calc");
const QString TypedOverTag = QStringLiteral("typedover");

const QString MismatchAmount = QStringLiteral("Zawartość pola jest niezgodna z obliczoną kwotą!");
const QString MismatchNumber = QStringLiteral("Zawartość pola jest niezgodna z obliczoną wartością!");
const QString MismatchInteger = QStringLiteral("Zawartość pola jest niezgodna z obliczonym numerem!");
const QString MismatchDate = QStringLiteral("Zawartość pola jest niezgodna z obliczoną datą!");
const QString MismatchText = QStringLiteral("Zawartość pola jest niezgodna z wygenerowanym tekstem!");
const QString MismatchNoChoice = QStringLiteral("Brak zaznaczenia!");
const QString MismatchChoice = QStringLiteral("Zaznaczenie jest niezgodne z obliczonym zaznaczeniem!");
const QString MismatchNeedless = QStringLiteral("Niepotrzebne zaznaczenie!");

// What replaces a value typed over a result: the result as the field shows it.
QString computedValue(const QString& Shown) { return QStringLiteral("obliczona wartość \"%1\"").arg(Shown); }

const QString OverflowMessage = QStringLiteral(
    "Obliczenia przerwano, bo wynik przekroczył dopuszczalny zakres. Wartości w formularzu mogą być niepełne.");
const QString UnsettledMessage = QStringLiteral(
    "Obliczenia formularza nie ustaliły się po %1 przebiegach; sprawdź wyniki w formularzu.");

// A walk's path: the documents the walks of one kind of one manager stand in. Each document
// on it is marked with the manager; a document marked with another manager (whose walk over
// shared documents runs inside this one) is looked up along the path.
//
// A walk whose visits run each engine once a round (Run holds those run) also passes over the
// documents an earlier walk of the round has gone through and visited ("finished"): their
// engines have run, so a visit would do nothing, and every document reachable from one was
// then finished too or stood on the path, where it finishes in its turn. A walk's own
// document is not visited by it: while its engine has not run, what finished before the end
// of its walk no longer counts (a later walk must reach it). Nor does anything finished before
// the round, the relations, the engines or the set of engines run changed.
struct TWalkPath {
    std::vector<const TFormulData*>& Documents;
    TFormulCalcManager* Owner;
    int Kind;
    const TEngineSet* Run = nullptr;
    bool Holds(const TFormulData* Data) const
    {
        const void* owner = Data->WalkOwner[Kind];
        if (owner == Owner)
            return true;
        return owner && std::find(Documents.begin(), Documents.end(), Data) != Documents.end();
    }
    // The mark of the documents finished so far, a new one when what it was made under changed.
    quint64 FinishMark() const
    {
        TFormulCalcManager::TWalkFinish& finish = Owner->WalkFinish[Kind];
        const TFormulCalcManager::TWalkFinish now{finish.Mark, Owner->RoundStamp(), TFormulData::RelationsGeneration(),
                                                  Owner->EnginesGeneration(), Run};
        if (now.Round != finish.Round || now.Relations != finish.Relations || now.Engines != finish.Engines
            || now.Run != finish.Run) {
            finish = now;
            NewFinishMark();
        }
        return finish.Mark;
    }
    void NewFinishMark() const
    {
        // the marks are compared only by the engines of one thread (the rule of what the
        // engine keeps, at the head of FormulCalc.h)
        thread_local quint64 marks = 0;
        Owner->WalkFinish[Kind].Mark = ++marks;
    }
};

// The documents a walk goes on to from Data, in the walk's order: main, sub, then linked ones.
using TRelated = QVarLengthArray<TFormulData*, 16>;
TRelated RelatedOf(const TFormulData* Data)
{
    TRelated related;
    for (int i = 0; i < Data->MainDataCount(); ++i)
        related.append(Data->GetMainData(i));
    for (int i = 0; i < Data->SubDataCount(); ++i)
        related.append(Data->GetSubData(i));
    for (int i = 0; i < Data->LinkedDataCount(); ++i)
        related.append(Data->GetLinkedData(i));
    return related;
}

// The walk keeps its own stack: a chain of linked returns is as long as the set, and the
// walk goes down it one document at a time.
template <class TVisit>
void WalkRelated(TFormulData* Data, const TWalkPath& Path, TVisit& Visit)
{
    // a document on the path: its owner as it found it, the documents it goes on to (taken
    // before the visits, which may change the relations), how far it has gone, and the mark
    // the document it now walks was taken under
    struct TStep {
        TFormulData* Data;
        const void* Owner;
        TRelated Related;
        qsizetype Next = 0;
        quint64 Mark = 0;
    };
    std::vector<TStep> steps;
    const auto enter = [&](TFormulData* D) {
        TFormulData::CountRelatedVisits(1);
        Path.Documents.push_back(D);
        steps.push_back(TStep{D, D->WalkOwner[Path.Kind], {}});
        D->WalkOwner[Path.Kind] = Path.Owner;
        steps.back().Related = RelatedOf(D);
    };
    const auto leave = [&] {
        const TStep& step = steps.back();
        Path.Documents.pop_back();
        step.Data->WalkOwner[Path.Kind] = step.Owner;
        steps.pop_back();
    };
    const Finally unwind{[&] {
        while (!steps.empty())
            leave();
    }};
    enter(Data);
    while (!steps.empty()) {
        TStep& step = steps.back();
        if (step.Next == step.Related.size()) {
            TFormulData* walked = step.Data;
            leave();
            if (steps.empty())
                break;
            Visit(walked);
            const quint64 mark = steps.back().Mark;
            if (Path.Run && Path.FinishMark() == mark)
                walked->WalkFinished[Path.Kind] = mark;
            continue;
        }
        TFormulData* other = step.Related[step.Next++];
        if (!other || Path.Holds(other))
            continue;
        const quint64 mark = Path.Run ? Path.FinishMark() : 0;
        if (Path.Run && other->WalkFinished[Path.Kind] == mark)
            continue;
        step.Mark = mark;
        enter(other);
    }
}

// Visit is called for each document reachable from Data through sub, main and linked relations
// that is not on the walk's path, after the walk from it. Visit is called directly (no
// std::function): a walk runs for every engine of every round.
template <class TVisit>
void Walk(TFormulData* Data, const TWalkPath& Path, TVisit&& Visit)
{
    if (Path.Run && Path.Documents.empty())
        Path.NewFinishMark();
    WalkRelated(Data, Path, Visit);
    if (Path.Run) {
        const TCustomFormulCalc* calc = Path.Owner->CalcOfData(Data);
        if (calc && !Path.Run->contains(calc))
            Path.NewFinishMark();
    }
}

// A walk from Data whose visits are first made quietly, in the walk's order (what Order gives,
// TCustomFormulCalc::WalkOrder): Quiet makes the visit of a document where it leaves the walk
// as it was (runs no engine: changes no relation, engine, mark or set the walk goes by) and
// says whether it did. At the first document it declines, the walk itself runs, and its visits
// find the documents made quietly before done. A walk that begins with an empty path visits
// its documents in Order, once each (one that comes back to a document finds it finished,
// or on its path); a walk within another is walked, and does not ask for the order (a walk
// within another runs for each document the outer one visits).
template <class TOrder, class TQuiet, class TVisit>
void WalkQuietFirst(TFormulData* Data, TOrder&& Order, const TWalkPath& Path, TQuiet&& Quiet, TVisit&& Visit)
{
    const auto quiet = [&Quiet](TFormulData* Data) {
        TFormulData::CountRelatedVisits(1);
        return Quiet(Data);
    };
    if (Path.Documents.empty() && std::ranges::all_of(Order(), quiet)) {
        // as the walk ends: nothing it finished counts for a later walk
        if (Path.Run)
            Path.NewFinishMark();
        return;
    }
    Walk(Data, Path, Visit);
}

// The number of documents a walk goes on to from Data, and the I-th of them, in RelatedOf's
// order, read in place.
int RelatedCount(const TFormulData* Data)
{
    return Data->MainDataCount() + Data->SubDataCount() + Data->LinkedDataCount();
}
TFormulData* RelatedAt(const TFormulData* Data, int I)
{
    if (I < Data->MainDataCount())
        return Data->GetMainData(I);
    I -= Data->MainDataCount();
    if (I < Data->SubDataCount())
        return Data->GetSubData(I);
    return Data->GetLinkedData(I - Data->SubDataCount());
}

// Appends the documents a walk from Data visits to Order, in the order of the visits, and
// notes them in Seen with those on the walk's path. Its own stack, as the walk has; it
// changes no relation, so each step reads its document's relations in place.
void AddWalkOrder(const TFormulData* Data, std::vector<TFormulData*>& Order, QSet<const TFormulData*>& Seen)
{
    struct TStep {
        const TFormulData* Data;
        int Count;
        int Next = 0;
    };
    std::vector<TStep> steps{TStep{Data, RelatedCount(Data)}};
    while (!steps.empty()) {
        TStep& step = steps.back();
        if (step.Next == step.Count) {
            steps.pop_back();
            if (!steps.empty())
                Order.push_back(RelatedAt(steps.back().Data, steps.back().Next - 1));
            continue;
        }
        TFormulData* other = RelatedAt(step.Data, step.Next++);
        if (!other || Seen.contains(other))
            continue;
        Seen.insert(other);
        TFormulData::CountRelatedVisits(1);
        steps.push_back(TStep{other, RelatedCount(other)});
    }
}

// The path of Manager's walks of Kind; Run, for walks that run each engine of it once.
TWalkPath PathOf(TFormulCalcManager* Manager, TFormulCalcManager::TWalkKind Kind, const TEngineSet* Run = nullptr)
{
    static_assert(TFormulCalcManager::wkCount <= TFormulData::WalkKinds);
    return TWalkPath{Manager->WalkPath[Kind], Manager, Kind, Run};
}

} // namespace

// ---- TCalcQueue ------------------------------------------------------------------------------

void TCalcQueue::AddField(TFormulField* Field, const QString& Key)
{
    static const quint8 noMarks = 0;
    if (Key.isEmpty())
        return;
    const bool ownSymbol = Field && Key == Field->Symbol();
    if (!ownSymbol && m_keys.empty())
        for (const TSlot& slot : m_slots)
            m_keys.push_back(slot.Field->Symbol());
    m_slots.push_back(TSlot{Field, Field ? Field->MarksAddress() : &noMarks});
    if (!m_keys.empty() || !ownSymbol)
        m_keys.push_back(Key);
    ++m_version;
}

QString TCalcQueue::KeyAt(int Index) const
{
    return m_keys.empty() ? m_slots.at(size_t(Index)).Field->Symbol() : m_keys.at(size_t(Index));
}

void TCalcQueue::Sort()
{
    std::vector<size_t> order(m_slots.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t A, size_t B) { return CompareTextPL(KeyAt(int(A)), KeyAt(int(B))) < 0; });
    // a sorted queue is complete: every document of a large set keeps one, made to size
    std::vector<TSlot> sorted;
    std::vector<QString> keys;
    sorted.reserve(order.size());
    keys.reserve(m_keys.size());
    for (const size_t i : order) {
        sorted.push_back(m_slots[i]);
        if (!m_keys.empty())
            keys.push_back(std::move(m_keys[i]));
    }
    m_slots = std::move(sorted);
    m_keys = std::move(keys);
    ++m_version;
}

// ---- life and binding ------------------------------------------------------------------------

TCustomFormulCalc::TCustomFormulCalc() = default;

TCustomFormulCalc::~TCustomFormulCalc()
{
    if (m_calcManager)
        m_calcManager->UnregisterCalc(m_formulData, this);
}

void TCustomFormulCalc::SetFormulData(TFormulData* Value)
{
    if (Value == m_formulData)
        return;
    if (m_calcManager)
        m_calcManager->UnregisterCalc(m_formulData, this);
    m_calcQueue.Clear();
    m_currentField = m_messageField = m_triggerField = nullptr;
    m_formulData = Value;
    if (!Value)
        return;
    Value->SetAlias(GetAliasSymbol());
    if (m_calcManager)
        m_calcManager->RegisterCalc(Value, this);
    notePrepared();
}

void TCustomFormulCalc::SetCalcManager(TFormulCalcManager* Value)
{
    // the engine stays where it is entered: attaching a set's engines again costs nothing
    if (Value == m_calcManager)
        return;
    if (m_calcManager)
        m_calcManager->UnregisterCalc(m_formulData, this);
    m_calcManager = Value;
    if (m_formulData)
        m_formulData->SetAlias(GetAliasSymbol());
    if (Value)
        Value->RegisterCalc(m_formulData, this);
    notePrepared();
}

QString TCustomFormulCalc::GetAliasSymbol() const
{
    return m_formulData ? m_formulData->GetAlias() : m_aliasSymbol;
}

void TCustomFormulCalc::SetAliasSymbol(const QString& Value)
{
    if (Value == m_aliasSymbol)
        return;
    m_aliasSymbol = Value;
    if (m_calcManager)
        m_calcManager->UpdateCalcAlias(m_formulData, this);
}

void TCustomFormulCalc::DataDestroyed(TFormulData* Data)
{
    if (Data != m_formulData)
        return;
    if (m_calcManager)
        m_calcManager->UnregisterCalc(m_formulData, this);
    m_calcQueue.Clear();
    m_currentField = m_messageField = m_triggerField = nullptr;
    m_formulData = nullptr;
}

void TCustomFormulCalc::ManagerDestroyed(TFormulCalcManager* Manager)
{
    if (Manager == m_calcManager)
        m_calcManager = nullptr;
}

// ---- flags -----------------------------------------------------------------------------------

void TCustomFormulCalc::SetPrepared(bool Value)
{
    m_prepared = Value;
    notePrepared();
}

void TCustomFormulCalc::notePrepared()
{
    if (m_prepared && m_formulData && m_calcManager)
        m_formulData->NotePrepared(m_calcManager->Id());
}

void TCustomFormulCalc::SetVerifying(bool Value)
{
    if (m_calcManager)
        m_calcManager->VerifyFlag = Value;
}

// ---- orders ----------------------------------------------------------------------------------

namespace {

int LongestSymbol(TFormulData* Data)
{
    int longest = 0;
    for (int i = 0; i < Data->Fields().Count(); ++i)
        longest = std::max(longest, int(Data->Fields().GetField(i)->Symbol().size()));
    return longest;
}

QString OrderKey(const TFormulField* Field, int Width)
{
    return Field->Symbol().rightJustified(Width, QLatin1Char(' ')) + Field->SubSymbol();
}

} // namespace

void TCustomFormulCalc::BuildCalcQueue()
{
    m_calcQueue.Clear();
    if (!m_formulData)
        return;
    const int width = LongestSymbol(m_formulData);
    m_calcQueue.AddField(nullptr, QStringLiteral(" "));
    TFormulFieldList& fields = m_formulData->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        TFormulField* field = fields.GetField(i);
        if (!field->Parent())
            m_calcQueue.AddField(field, OrderKey(field, width));
    }
    m_calcQueue.Sort();
}

void TCustomFormulCalc::BuildTabOrder()
{
    if (!m_formulData)
        return;
    const int width = LongestSymbol(m_formulData);
    TCalcQueue order;
    TFormulFieldList& fields = m_formulData->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        TFormulField* field = fields.GetField(i);
        if (field->ChildCount() == 0)
            order.AddField(field, OrderKey(field, width));
    }
    order.Sort();
    std::vector<TRecTabsQueue> queue;
    for (int i = 0; i < order.Count(); ++i)
        queue.push_back(TRecTabsQueue{order.Fields(i).Field->Symbol(), order.Fields(i).Field->SubSymbol()});
    m_formulData->SetTabsQueue(queue);
}

// ---- calculation -----------------------------------------------------------------------------

void TCustomFormulCalc::CalcField(TFormulField*, bool) {}

void TCustomFormulCalc::Prepare(bool ClearErrors)
{
    if (m_prepared || !m_formulData)
        return;
    m_savedAutoCalc = GetAutoCalc();
    SetAutoCalc(true);
    if (m_calcQueue.IsEmpty())
        BuildCalcQueue();
    if (m_formulData->TabsQueueCount() == 0)
        BuildTabOrder();
    if (ClearErrors)
        m_formulData->ResetCalcState({}, CalcTag);
    SetPrepared(true);
    InitFieldLinks();
    AdoptLinkValues();
}

void TCustomFormulCalc::CalculateAll(bool ClearErrors)
{
    if (!m_formulData)
        return;
    Finally restore{[this] { SetAutoCalc(m_savedAutoCalc); }};
    if (!m_prepared)
        Prepare(ClearErrors);
    CalcField(nullptr, false);
    // the first entry of the default queue is the whole-document step just taken
    for (int i = 1; i < m_calcQueue.Count(); ++i)
        CalcField(m_calcQueue.FieldAt(i), false);
    if (m_formulData)
        m_formulData->Fields().ClearFlags();
}

void TCustomFormulCalc::Recalc(TFormulField* Sender, TRecalcOptions Options)
{
    if (m_busy || !m_formulData || !m_calcManager)
        return;
    TFormulCalcManager* manager = m_calcManager;
    const bool savedVerify = manager->VerifyFlag;
    const bool savedChecking = manager->CheckingWhileWriting;
    const bool savedAutoCalc = manager->AutoCalc;
    manager->AutoCalc = true;
    m_busy = true;
    // A failure that ends the calculation silently is mended by the outermost recalculation,
    // which marks the document as not fully computed.
    const bool outermost = manager->RecalcNesting == 0;
    if (outermost) {
        manager->FailedCalc = nullptr;
        ++manager->RecordRound;
        manager->EditedDocument = Sender ? Sender->Document() : nullptr;
    }
    ++manager->RecalcNesting;
    int passes = 0;
    bool failed = false;
    // an edit's whole recalculation that ends as it should leaves its records complete
    bool complete = false;
    {
        Finally endKeeping{[&] {
            if (outermost)
                EndKeeping(complete, Sender);
        }};
        Finally restore{[&] {
            --manager->RecalcNesting;
            manager->VerifyFlag = savedVerify;
            manager->CheckingWhileWriting = savedChecking;
            m_suggestMode = false;
            manager->AutoCalc = savedAutoCalc;
            if (m_triggerField && m_triggerAsked)
                manager->ContextChanged();
            m_triggerField = nullptr;
            m_busy = false;
        }};
        try {
            BeginRecalc(Sender, Options.ReportChecks);
            if (Options.Full) {
                FullPasses(Sender, Options.Verify, outermost, passes);
                complete = outermost && !Options.Verify && manager->RecalcDepth() == 0 && passes < MaxFullPasses
                    && !manager->FailedCalc;
            }
            else if (Options.SuggestOnly)
                SuggestionPass(Sender, Options.Verify);
            else
                CalculationPass(Sender, Options.Verify, false, passes);
        } catch (const EQelOverflow&) {
            if (!outermost)
                throw;
            failed = true;
        } catch (const EAbort&) {
            if (!outermost)
                throw;
            failed = true;
        }
    }
    EndRecalc(outermost ? manager : nullptr, failed, passes);
}

void TCustomFormulCalc::BeginRecalc(TFormulField* Sender, bool WantChecks)
{
    TFormulCalcManager* manager = m_calcManager;
    // a set context reads the trigger fields of the engines it asks about, and no other
    if (Sender != m_triggerField && m_triggerAsked)
        manager->ContextChanged();
    m_triggerField = Sender;
    if (m_reportChecks != WantChecks && manager->CheckingWhileWriting)
        manager->CheckingNeeded = true;
    m_reportChecks = WantChecks;
    TReadRecord& record = CurrentRecord();
    // told otherwise within one round, the calculation may have read both
    if (record.ReportChecks != WantChecks)
        record.ChecksAsked = true;
    record.ReportChecks = WantChecks;
}

void TCustomFormulCalc::FullPasses(TFormulField* Sender, bool Verify, bool Outermost, int& Passes)
{
    TFormulCalcManager* manager = m_calcManager;
    const bool savedChecking = manager->CheckingWhileWriting;
    // a nested full recalculation resets the set under the pass recording checks
    if (manager->CheckingWhileWriting)
        manager->CheckingNeeded = true;
    // nor can what the engines read be told apart from what it writes into them
    if (!Outermost)
        for (TCustomFormulCalc* calc : manager->Calcs())
            calc->MarkWrittenByOther();
    // The checking pass goes through the engines a writing pass of one round went through,
    // from the values that pass leaves. When nothing read in that round changed after the
    // read, it reads the same values, so it gives the same results, messages and marks: where
    // every engine of the set gives its checks in a writing pass too, the writing pass records
    // them and the checking pass is left out. Only the outermost recalculation does so (a
    // nested one runs inside a pass not yet over).
    const bool record = !Verify && Outermost && !manager->KeepEveryPass && manager->AllCheckWhileWriting()
        && manager->AllSuggestTextOnly();
    // In such an edit the documents nothing they depend on may have changed for keep what
    // their last round left (the reset passes over them).
    if (record && Sender && manager->RecalcDepth() == 0)
        KeepUnchanged(Sender);
    m_formulData->ResetCalcState({.Deep = true}, CalcTag);
    manager->JustReset = m_formulData;
    bool checked = false;
    if (!Verify) {
        manager->CheckingWhileWriting = record;
        if (record)
            manager->CheckingNeeded = false;
        const bool settled = CalculationPass(Sender, false, true, Passes);
        manager->CheckingWhileWriting = savedChecking;
        checked = record && settled && !manager->CheckingNeeded;
        // Suggestions that are only texts are given again by the checking suggestion pass,
        // from the values as the checking pass leaves them: the checking passes read no
        // suggestion (a calculation reads values; the checking pass clears the marks of this
        // one), so the set ends as it would with this pass. Another suggestion may write a
        // value the checking pass must see first.
        if (manager->KeepEveryPass || !manager->AllSuggestTextOnly())
            SuggestionPass(Sender, false);
    }
    if (!checked)
        CalculationPass(Sender, true, true, Passes);
    SuggestionPass(Sender, true);
}

void TCustomFormulCalc::EndRecalc(TFormulCalcManager* Outermost, bool Failed, int Passes)
{
    if (Outermost) {
        // also a failure that a pull of linked values swallowed
        TCustomFormulCalc* culprit = Outermost->FailedCalc;
        Outermost->FailedCalc = nullptr;
        TFormulData* data = culprit && culprit->FormulData() ? culprit->FormulData() : m_formulData;
        if ((Failed || culprit) && data)
            data->Messages().Add(OverflowMessage, TMessageKind::Severe, CalcTag);
    }
    if (Passes >= MaxFullPasses && m_formulData)
        m_formulData->Messages().Add(UnsettledMessage.arg(MaxFullPasses), TMessageKind::Notice, CalcTag);
    if (OnAfterCalc)
        OnAfterCalc(this);
}

bool TCustomFormulCalc::CalculationPass(TFormulField* Sender, bool Verify, bool Full, int& Passes)
{
    SetVerifying(Verify);
    m_suggestMode = false;
    bool stale = false;
    int rounds = 0;
    do {
        ++rounds;
        const quint64 staleBefore = TFormulField::StaleChanges();
        m_repeatPass = false;
        UseValueText = false;
        if (Full) {
            const bool justReset = m_calcManager && m_calcManager->JustReset == m_formulData;
            if (m_calcManager)
                m_calcManager->JustReset = nullptr;
            if (!justReset)
                m_formulData->ResetCalcState({.Deep = true, .KeepAllowNegative = true, .KeepErrorCodes = true},
                                             CalcTag);
            m_prepared = false;
            // Every related document's engine is prepared again when it next calculates.
            // Without a manager no related document has an engine to visit; outside any
            // walk the documents unprepared are those whose engine may be prepared.
            if (m_calcManager) {
                const auto unprepare = [this](TFormulData* Data) {
                    if (TCustomFormulCalc* calc = CalcOf(Data))
                        calc->m_prepared = false;
                };
                const TWalkPath path = PathOf(m_calcManager, TFormulCalcManager::wkPrepare);
                if (path.Documents.empty())
                    m_formulData->UnprepareRelated(m_calcManager->Id(), unprepare);
                else
                    Walk(m_formulData, path, unprepare);
            }
        }
        CalculateAll(false);
        // Every related engine runs but one an edit left out (KeepUnchanged), which stays out
        // while all it recorded reading of other documents still reads the same once what it
        // read is calculated; else it is taken back and runs here.
        // once every engine of the set has run in this round the walk would run none
        if (m_calcManager && !m_calcManager->AllEnginesIn(m_calcManager->CalculatedEngines(Verify))) {
            // one left out found not to hold when visited quietly: the walk's visit takes it back
            const TCustomFormulCalc* notHolding = nullptr;
            const auto visit = [&](TFormulData* Data, bool Quietly) {
                TCustomFormulCalc* calc = CalcOf(Data);
                if (!calc || !m_calcManager)
                    return true;
                auto& done = m_calcManager->CalculatedEngines(Verify);
                if (done.contains(calc))
                    return true;
                // a document left out stays out while what it read still reads the same
                if (calc->KeptInRound()) {
                    // taken before the check: a change made while it calculates what it reads counts
                    const quint64 stale = TFormulField::StaleChanges(), settled = TFormulField::SettledGeneration(),
                                  linked = TFormulData::AllLinkedWrites();
                    if (calc != notHolding && (Verify || calc->m_keptHolds || calc->ReadsHold(true))) {
                        if (!Verify && !calc->m_keptHolds) {
                            calc->m_heldStale = stale;
                            calc->m_heldSettled = settled;
                            calc->m_heldLinked = linked;
                        }
                        calc->m_keptHolds = true;
                        done.insert(calc);
                        return true;
                    }
                    if (Quietly) {
                        notHolding = calc;
                        return false;
                    }
                    calc->Unkeep();
                }
                if (Quietly)
                    return false;
                done.insert(calc);
                calc->Recalc(Sender, {.Verify = Verify, .ReportChecks = m_reportChecks});
                m_repeatPass = m_repeatPass || calc->m_repeatPass;
                return true;
            };
            WalkQuietFirst(
                m_formulData, [this]() -> const auto& { return WalkOrder(); },
                PathOf(m_calcManager, TFormulCalcManager::wkCalculate, &m_calcManager->CalculatedEngines(Verify)),
                [&](TFormulData* Data) { return visit(Data, true); }, [&](TFormulData* Data) { visit(Data, false); });
        }
        // Once the pass is through, what each document left out read must read the same
        // still. One taken back into the round after others may have read it makes the pass
        // run again, as a value changed after it was read does.
        if (Full && !Verify && m_calcManager && !m_calcManager->Kept.empty()) {
            for (TCustomFormulCalc* calc : std::vector<TCustomFormulCalc*>(m_calcManager->Kept))
                if (calc->KeptInRound() && !calc->HeldSinceCheck() && !calc->ReadsHold(false))
                    calc->Unkeep();
            if (std::exchange(m_calcManager->KeptTakenBack, false)) {
                m_repeatPass = true;
                TFormulField::NoteStaleChange();
            }
        }
        if (Full && !Verify && m_repeatPass && ++Passes >= MaxFullPasses)
            break;
        // A pass in which every field read had already taken its final value would be
        // repeated with the same reads, and so change nothing: it is left out. The passes
        // are counted as before, so a set that does not settle is told at the same point.
        stale = TFormulField::StaleChanges() != staleBefore;
    } while (Full && !Verify && m_repeatPass && stale);
    // A repeated round leaves out the related documents the first one recalculated (the walk
    // takes each engine once a round): only a pass of one round went through them all.
    return rounds == 1 && !stale;
}

void TCustomFormulCalc::SuggestionPass(TFormulField* Sender, bool Verify)
{
    SetVerifying(Verify);
    SetSuggestMode(true);
    UseValueText = true;
    CalculateAll(false);
    if (!m_formulData || !m_calcManager || m_calcManager->AllEnginesIn(m_calcManager->SuggestedEngines(Verify)))
        return;
    const auto visit = [&](TFormulData* Data, bool Quietly) {
        TCustomFormulCalc* calc = CalcOf(Data);
        if (!calc || !m_calcManager)
            return true;
        auto& done = m_calcManager->SuggestedEngines(Verify);
        if (done.contains(calc))
            return true;
        if (calc->KeptInRound()) {
            done.insert(calc);
            return true;
        }
        if (Quietly)
            return false;
        // entered first, as the calculation walk does: a walk inside this recalculation that
        // came back to the engine would find it busy and run nothing
        done.insert(calc);
        calc->Recalc(Sender, {.Verify = Verify, .ReportChecks = m_reportChecks, .SuggestOnly = true});
        return true;
    };
    WalkQuietFirst(m_formulData, [this]() -> const auto& { return WalkOrder(); },
                   PathOf(m_calcManager, TFormulCalcManager::wkSuggest, &m_calcManager->SuggestedEngines(Verify)),
                   [&](TFormulData* Data) { return visit(Data, true); }, [&](TFormulData* Data) { visit(Data, false); });
}

const std::vector<TFormulData*>& TCustomFormulCalc::WalkOrder() const
{
    // the same walk until a document of the set changes its relations
    const quint64 relations = TFormulData::RelationsGeneration();
    if (!m_walkOrder.Valid || m_walkOrder.Relations != relations || m_walkOrder.Of != m_formulData) {
        m_walkOrder.List.clear();
        // most documents of a batch stand alone: nothing to walk, nothing to note
        if (m_formulData && !RelatedOf(m_formulData).isEmpty()) {
            QSet<const TFormulData*> seen{m_formulData};
            AddWalkOrder(m_formulData, m_walkOrder.List, seen);
        }
        m_walkOrder.Of = m_formulData;
        m_walkOrder.Relations = relations;
        m_walkOrder.Valid = true;
    }
    return m_walkOrder.List;
}

TCustomFormulCalc* TCustomFormulCalc::CalcOf(TFormulData* Data) const
{
    return m_calcManager ? m_calcManager->CalcOfData(Data) : nullptr;
}

// ---- look-ups --------------------------------------------------------------------------------

TFormulField* TCustomFormulCalc::FindField(const QString& Symbol, const QString& SubSymbol) const
{
    if (!m_formulData)
        return nullptr;
    return m_formulData->Fields().FindField(Symbol, SubSymbol, {.BySubSymbol = true});
}

TCustomFormulCalc* TCustomFormulCalc::FindCalc(const QString& Alias)
{
    return LookupCalc(Alias);
}

QString TCustomFormulCalc::GetTriggerSymbol() const
{
    return m_triggerField ? m_triggerField->Symbol() : QString();
}

QString TCustomFormulCalc::GetTriggerSymbolOf(const QString& Alias)
{
    TCustomFormulCalc* calc = LookupCalc(Alias);
    if (!calc)
        return QString();
    // from now on a change of its trigger field changes the set context
    calc->m_triggerAsked = true;
    QString symbol = calc->GetTriggerSymbol();
    RecordTrigger(calc, symbol);
    return symbol;
}

bool TCustomFormulCalc::FieldFunctionExec(const QString&, const QString&)
{
    return false;
}

TCustomFormulCalc* TCustomFormulCalc::LookupInDocuments(const QString& Alias, TFormulData*& Found)
{
    Found = nullptr;
    const auto matches = [&](TFormulData* Data) { return Data && SameTextPL(Data->GetAlias(), Alias); };
    if (matches(m_formulData)) {
        Found = m_formulData;
        return nullptr;
    }
    if ((Found = m_formulData->FindSubData(Alias, true)))
        return nullptr;
    for (int i = 0; i < m_formulData->MainDataCount(); ++i) {
        TFormulData* main = m_formulData->GetMainData(i);
        if (matches(main)) {
            Found = main;
            return nullptr;
        }
        if (TCustomFormulCalc* mainCalc = CalcOf(main))
            if (TCustomFormulCalc* calc = mainCalc->LookupCalc(Alias))
                return calc;
        if (main && (Found = main->FindSubData(Alias, false)))
            return nullptr;
    }
    for (int i = 0; i < m_formulData->LinkedDataCount(); ++i) {
        TFormulData* linked = m_formulData->GetLinkedData(i);
        if (matches(linked)) {
            Found = linked;
            return nullptr;
        }
        if (TCustomFormulCalc* linkedCalc = CalcOf(linked))
            if (TCustomFormulCalc* calc = linkedCalc->LookupCalc(Alias))
                return calc;
        if (linked && (Found = linked->FindLinkedData(Alias)))
            return nullptr;
    }
    return nullptr;
}

TCustomFormulCalc* TCustomFormulCalc::LookupCalc(const QString& Alias)
{
    if (!m_calcManager || m_lookupBusy || !m_formulData)
        return nullptr;
    TCustomFormulCalc* cached = nullptr;
    switch (m_calcManager->FindAlias(Alias, this, cached)) {
    case TFormulCalcManager::TAliasFind::Absent: return nullptr;
    case TFormulCalcManager::TAliasFind::Cached: return cached;
    case TFormulCalcManager::TAliasFind::Unknown: break;
    }
    // the search goes through related documents only: where none goes by the alias (it is
    // another taxpayer's in the set) it finds nothing, for any asker of the group
    if (!m_formulData->RelatedGoesBy(Alias)) {
        m_calcManager->CacheAlias(Alias, this, nullptr);
        return nullptr;
    }
    m_lookupBusy = true;
    Finally release{[this] { m_lookupBusy = false; }};
    TFormulData* found = nullptr;
    if (TCustomFormulCalc* byOther = LookupInDocuments(Alias, found))
        return byOther;
    if (!found)
        return nullptr;
    TCustomFormulCalc* result = SameTextPL(found->GetAlias(), Alias) ? CalcOf(found) : nullptr;
    if (!result || result->GetAliasSymbol() == Alias)
        m_calcManager->CacheAlias(Alias, this, result);
    return result;
}

const void* TCustomFormulCalc::relatedKeyAnew(quint64 Relations)
{
    m_relatedKey = {m_formulData ? m_formulData->RelatedKey() : nullptr, m_formulData, Relations};
    return m_relatedKey.Key;
}

TCustomFormulCalc* TCustomFormulCalc::FindMainCalc(const QString& Alias) const
{
    if (!m_formulData)
        return nullptr;
    for (int i = 0; i < m_formulData->MainDataCount(); ++i) {
        TFormulData* main = m_formulData->GetMainData(i);
        if (main && SameTextPL(main->GetAlias(), Alias))
            return CalcOf(main);
    }
    return nullptr;
}

TCustomFormulCalc* TCustomFormulCalc::FindSubCalc(const QString& Alias) const
{
    if (!m_formulData)
        return nullptr;
    for (int i = 0; i < m_formulData->SubDataCount(); ++i) {
        TFormulData* sub = m_formulData->GetSubData(i);
        if (sub && SameTextPL(sub->GetAlias(), Alias))
            return CalcOf(sub);
    }
    return nullptr;
}

// ---- reading ---------------------------------------------------------------------------------

TFormulField* TCustomFormulCalc::FieldForRead(TFormulField* Field)
{
    if (!Field)
        return nullptr;
    // a field calculated in this pass, or being calculated, is read as it stands
    if (GetAutoCalc() && !m_suggestMode && !Field->Calculated() && !Field->TrackReference())
        CalcField(Field, false);
    Field->MarkReadInPass();
    return Field;
}

TFormulField* TCustomFormulCalc::FieldForRead(const QString& Symbol, const QString& SubSymbol)
{
    return FieldForRead(FindField(Symbol, SubSymbol));
}

// (taken into the position reads below, which the rules call for most fields they read)
[[gnu::always_inline]] inline TFormulField* TCustomFormulCalc::positionField(int N) const
{
    if (!m_formulData)
        return nullptr;
    // what FindField finds under the plain number, kept by the list by number
    if (N >= 0 && N <= 0xFFFF) [[likely]]
        return m_formulData->Fields().PositionField(N);
    return FindField(QString::number(N), QString());
}

TFormulField* TCustomFormulCalc::FindPositionField(int N) const
{
    return positionField(N);
}

QString TCustomFormulCalc::ReadText(const TFormulField* Field) const
{
    return UseValueText || !m_suggestMode ? Field->GetValueText() : Field->GetVisibleText();
}

Currency TCustomFormulCalc::GetFieldAmount(const QString& Symbol, const QString& SubSymbol)
{
    TFormulField* field = FieldForRead(Symbol, SubSymbol);
    return field ? field->GetAmount() : Currency();
}

long double TCustomFormulCalc::GetFieldFloat(const QString& Symbol, const QString& SubSymbol)
{
    TFormulField* field = FieldForRead(Symbol, SubSymbol);
    return field ? field->GetNumber() : 0;
}

double TCustomFormulCalc::GetFieldDate(const QString& Symbol, const QString& SubSymbol)
{
    TFormulField* field = FieldForRead(Symbol, SubSymbol);
    return field ? field->GetDate() : 0;
}

qint32 TCustomFormulCalc::GetFieldInteger(const QString& Symbol, const QString& SubSymbol)
{
    TFormulField* field = FieldForRead(Symbol, SubSymbol);
    return field ? field->GetInteger() : 0;
}

QString TCustomFormulCalc::GetFieldText(const QString& Symbol, const QString& SubSymbol, bool FormulaIfEmpty)
{
    TFormulField* field = FieldForRead(Symbol, SubSymbol);
    if (!field)
        return QString();
    QString text = ReadText(field);
    if (FormulaIfEmpty && text.isEmpty())
        text = field->GetFormula();
    return text;
}

Currency TCustomFormulCalc::GetFieldAmountNo(int N)
{
    TFormulField* field = FieldForRead(positionField(N));
    return field ? field->GetAmount() : Currency();
}

long double TCustomFormulCalc::GetFieldFloatNo(int N)
{
    TFormulField* field = FieldForRead(positionField(N));
    return field ? field->GetNumber() : 0;
}

double TCustomFormulCalc::GetFieldDateNo(int N)
{
    TFormulField* field = FieldForRead(positionField(N));
    return field ? field->GetDate() : 0;
}

qint32 TCustomFormulCalc::GetFieldIntegerNo(int N)
{
    TFormulField* field = FieldForRead(positionField(N));
    return field ? field->GetInteger() : 0;
}

QString TCustomFormulCalc::GetFieldTextNo(int N)
{
    TFormulField* field = FieldForRead(positionField(N));
    return field ? ReadText(field) : QString();
}

bool TCustomFormulCalc::FieldInSetNo(int N, const TChoiceSet& Set)
{
    TFormulField* field = FieldForRead(positionField(N));
    return field && (field->GetChoices() & Set).any();
}

bool TCustomFormulCalc::FieldInSet(const QString& Symbol, const QString& SubSymbol, const TChoiceSet& Set)
{
    TFormulField* field = FieldForRead(Symbol, SubSymbol);
    return field && (field->GetChoices() & Set).any();
}

QString TCustomFormulCalc::GetFieldLabel(const QString& Symbol, const QString& SubSymbol) const
{
    const TFormulField* field = FindField(Symbol, SubSymbol);
    return field ? field->GetExtKey() : Symbol;
}

QString TCustomFormulCalc::GetFieldFormulaOrText(const QString& Symbol, const QString& SubSymbol) const
{
    const TFormulField* field = FindField(Symbol, SubSymbol);
    return field ? field->GetFormulaOrText() : QString();
}

TCustomFormulCalc* TCustomFormulCalc::CalcForReadOf(const QString& Alias)
{
    if (m_excluded)
        return nullptr;
    TCustomFormulCalc* calc = LookupCalc(Alias);
    return calc && !calc->m_excluded ? calc : nullptr;
}

TFormulField* TCustomFormulCalc::ReadOther(TCustomFormulCalc* Calc, TFormulField* Field)
{
    TFormulField* read = Calc ? Calc->FieldForRead(Field) : nullptr;
    if (read)
        RecordRead(Calc, read);
    return read;
}

TFormulField* TCustomFormulCalc::FieldOf(const QString& Alias, int N, TCustomFormulCalc** Calc)
{
    TCustomFormulCalc* calc = CalcForReadOf(Alias);
    if (Calc)
        *Calc = calc;
    return calc ? ReadOther(calc, calc->FindPositionField(N)) : nullptr;
}

TFormulField* TCustomFormulCalc::FieldOf(const QString& Alias, const QString& Symbol, const QString& SubSymbol,
                                         TCustomFormulCalc** Calc)
{
    TCustomFormulCalc* calc = CalcForReadOf(Alias);
    if (Calc)
        *Calc = calc;
    return calc ? ReadOther(calc, calc->FindField(Symbol, SubSymbol)) : nullptr;
}

Currency TCustomFormulCalc::GetFieldAmountOf(const QString& Alias, const QString& Symbol, const QString& SubSymbol)
{
    TFormulField* field = FieldOf(Alias, Symbol, SubSymbol);
    return field ? field->GetAmount() : Currency();
}

QString TCustomFormulCalc::GetFieldTextOf(const QString& Alias, const QString& Symbol, const QString& SubSymbol)
{
    TCustomFormulCalc* calc = nullptr;
    TFormulField* field = FieldOf(Alias, Symbol, SubSymbol, &calc);
    return field ? calc->ReadText(field) : QString();
}

double TCustomFormulCalc::GetFieldDateOf(const QString& Alias, const QString& Symbol, const QString& SubSymbol)
{
    TFormulField* field = FieldOf(Alias, Symbol, SubSymbol);
    return field ? field->GetDate() : 0;
}

qint32 TCustomFormulCalc::GetFieldIntegerOf(const QString& Alias, const QString& Symbol, const QString& SubSymbol)
{
    TFormulField* field = FieldOf(Alias, Symbol, SubSymbol);
    return field ? field->GetInteger() : 0;
}

bool TCustomFormulCalc::FieldInSetOf(const QString& Alias, const QString& Symbol, const QString& SubSymbol,
                                     const TChoiceSet& Set)
{
    TFormulField* field = FieldOf(Alias, Symbol, SubSymbol);
    return field && (field->GetChoices() & Set).any();
}

// ---- the record of what is read of other documents -------------------------------------------

TCustomFormulCalc::TReadRecord& TCustomFormulCalc::beginRecord()
{
    const quint64 round = m_calcManager ? m_calcManager->RecordRound : 0;
    if (m_readRecord.Round != round) {
        if (m_calcManager)
            m_calcManager->NoteRecordBegun(this);
        m_readRecord.Reads.clear();
        m_readRecord.Pulls.clear();
        m_readRecord.Triggers.clear();
        m_readRecord.Round = round;
        m_readRecord.Complete = false;
        m_readRecord.FixedPoint = false;
        m_readRecord.Before.clear();
        // The edited document is calculated anew in any case: it is left out at the earliest
        // in a round it has been calculated in without being edited. Nor is one that an edit
        // of the same field had to take back kept for the next edit (not tried again).
        // Only an edit's round keeps the copy (a document is left out of edits only).
        const bool mayBeKept = m_calcManager && m_calcManager->EditedDocument
            && m_calcManager->EditedDocument != m_formulData && m_calcManager->RecalcDepth() == 0
            && !(m_keptFailedFor && m_keptFailedFor == m_calcManager->KeptFor);
        if (m_formulData && mayBeKept) {
            const TFormulFieldList& fields = m_formulData->Fields();
            m_readRecord.Before.reserve(size_t(fields.Count()));
            for (int i = 0; i < fields.Count(); ++i)
                m_readRecord.Before.emplace_back(fields.GetField(i)->GetValue(), fields.GetField(i)->ValueCaches());
        }
        m_readRecord.ChecksAsked = false;
        m_readRecord.ReportChecks = m_reportChecks;
    }
    return m_readRecord;
}

void TCustomFormulCalc::RecordRead(const TCustomFormulCalc* Calc, const TFormulField* Field)
{
    if (Calc == this)
        return;
    TReadRecord& record = CurrentRecord();
    // a position read again and again by one rule is recorded once while it holds its value
    if (!record.Reads.empty() && record.Reads.back().Field == Field && record.Reads.back().Value == Field->GetValue()
        && record.Reads.back().Caches == Field->ValueCaches())
        return;
    record.Reads.push_back({Field, Field->GetValue(), Field->ValueCaches()});
}

void TCustomFormulCalc::RecordPull(const TFormulField* Field)
{
    TReadRecord& record = CurrentRecord();
    if (record.Pulls.empty() || record.Pulls.back() != Field)
        record.Pulls.push_back(Field);
}

void TCustomFormulCalc::RecordTrigger(const TCustomFormulCalc* Calc, const QString& Symbol)
{
    TReadRecord& record = CurrentRecord();
    for (const auto& [calc, symbol] : record.Triggers)
        if (calc == Calc && symbol == Symbol)
            return;
    record.Triggers.emplace_back(Calc, Symbol);
}

void TCustomFormulCalc::MarkWrittenByOther()
{
    m_readRecord.WrittenRound = m_calcManager ? m_calcManager->RecordRound : 0;
    // what the write changes is calculated in the round as it would have been
    if (KeptInRound())
        Unkeep();
}

// ---- documents left out of an edit's recalculation -------------------------------------------

bool TCustomFormulCalc::KeptInRound() const
{
    return m_keptRound != 0 && m_calcManager && m_keptRound == m_calcManager->RecordRound;
}

// A related document is left out when its last round was an edit's whole recalculation that
// ended as it should, and since then nothing it depends on may have changed: not its fields,
// the set's relations and engines, its checks asked for, the trigger fields it asked of other
// engines (this edit's engine gives the edited field; another engine gives what it gave in an
// edit of the same field of this engine), and no other document wrote into it in that round.
// What it read of other documents is checked as the round goes (ReadsHold).
void TCustomFormulCalc::KeepUnchanged(TFormulField* Sender)
{
    TFormulCalcManager* manager = m_calcManager;
    manager->Kept.clear();
    manager->KeptTakenBack = false;
    manager->KeptFor = Sender;
    const quint64 relations = TFormulData::RelationsGeneration();
    const quint64 engines = manager->EnginesGeneration();
    const quint64 structure = TFormulField::StructureGeneration();
    const QString symbol = Sender->Symbol();
    for (TFormulData* data : LinkDocuments(false)) {
        TCustomFormulCalc* calc = CalcOf(data);
        if (!calc || calc == this || data == Sender->Document() || calc->m_formulData != data || calc->m_busy
            || calc->m_excluded || calc->m_keptFailedFor == Sender)
            continue;
        const TReadRecord& r = calc->m_readRecord;
        if (!r.Complete || !r.FixedPoint || r.WrittenRound >= r.Round || r.FieldChanges != data->FieldChanges()
            || r.Relations != relations || r.Engines != engines || r.Structure != structure
            || (r.ChecksAsked && r.ReportChecks != m_reportChecks))
            continue;
        const bool sameTriggers = std::all_of(r.Triggers.begin(), r.Triggers.end(), [&](const auto& Asked) {
            if (Asked.first == this)
                return Asked.second == symbol;
            return Asked.second.isEmpty() || (r.EditEngine == this && r.EditSymbol == symbol);
        });
        if (!sameTriggers)
            continue;
        calc->m_keptRound = manager->RecordRound;
        calc->m_keptHolds = false;
        calc->m_heldStale = ~quint64(0);
        data->CalcKept = true;
        manager->Kept.push_back(calc);
    }
}

// Whether every position the document read of another one holds the value it read, and every
// linked field it pulled holds what its partners hold; with Calculate, what is not yet
// calculated in the pass is calculated first, as the document's own calculation would.
bool TCustomFormulCalc::ReadsHold(bool Calculate)
{
    for (const TReadRecord::TRead& read : m_readRecord.Reads) {
        auto* field = const_cast<TFormulField*>(read.Field);
        TCustomFormulCalc* calc = CalcOf(field->Document());
        if (!calc || field->TrackReference())
            return false;
        if (Calculate && !calc->KeptInRound())
            calc->FieldForRead(field);
        if (field->TrackReference() || !(field->GetValue() == read.Value) || !(field->ValueCaches() == read.Caches))
            return false;
    }
    if (m_readRecord.Pulls.empty()
        || (m_readRecord.PullsUniform && m_readRecord.LinkedWrites == TFormulData::AllLinkedWrites()))
        return true;
    return PullsHold(Calculate);
}

bool TCustomFormulCalc::HeldSinceCheck() const
{
    return m_keptHolds && m_calcManager && !m_calcManager->KeptTakenBack
        && m_heldStale == TFormulField::StaleChanges() && m_heldSettled == TFormulField::SettledGeneration()
        && m_heldLinked == TFormulData::AllLinkedWrites();
}

void TCustomFormulCalc::takeBack()
{
    if (m_keptRound != 0 && KeptInRound())
        Unkeep();
    if (m_calcManager && m_readRecord.Round != m_calcManager->RecordRound)
        CurrentRecord();
}

void TCustomFormulCalc::Unkeep()
{
    TFormulCalcManager* manager = m_calcManager;
    m_keptRound = 0;
    m_keptHolds = false;
    if (manager) {
        manager->KeptTakenBack = true;
        m_keptFailedFor = manager->KeptFor;
    }
    m_prepared = false;
    if (m_formulData) {
        m_formulData->CalcKept = false;
        // as the round's reset would have left it
        m_formulData->ResetCalcState({}, CalcTag);
    }
}

void TCustomFormulCalc::EndKeeping(bool Complete, TFormulField* Sender)
{
    TFormulCalcManager* manager = m_calcManager;
    if (!manager)
        return;
    for (TCustomFormulCalc* calc : manager->Kept) {
        if (calc->m_formulData)
            calc->m_formulData->CalcKept = false;
        // kept and found to hold: tried again for the same field
        if (calc->KeptInRound() && calc->m_keptHolds)
            calc->m_keptFailedFor = nullptr;
        calc->m_keptRound = 0;
        calc->m_keptHolds = false;
    }
    manager->Kept.clear();
    manager->KeptTakenBack = false;
    manager->KeptFor = nullptr;
    manager->EditedDocument = nullptr;
    const quint64 round = manager->RecordRound;
    const TFormulCalcManager::TLinkUniformity now{.LinkedWrites = TFormulData::AllLinkedWrites(),
                                                  .Relations = TFormulData::RelationsGeneration(),
                                                  .Engines = manager->EnginesGeneration(),
                                                  .Structure = TFormulField::StructureGeneration()};
    for (TCustomFormulCalc* calc : manager->RecordedInRound()) {
        TReadRecord& r = calc->m_readRecord;
        if (r.Round != round)
            continue;
        // the copy of the values is held for the round only
        const std::vector<std::pair<QVariant, TRffCaches>> before = std::move(r.Before);
        r.Before.clear();
        r.Complete = Complete && calc->m_formulData;
        if (!r.Complete)
            continue;
        const TFormulFieldList& fields = calc->m_formulData->Fields();
        r.FixedPoint = before.size() == size_t(fields.Count());
        for (int i = 0; i < fields.Count() && r.FixedPoint; ++i)
            r.FixedPoint = before[size_t(i)].first == fields.GetField(i)->GetValue()
                && before[size_t(i)].second == fields.GetField(i)->ValueCaches();
        // the rest serves only a record that may leave the document out
        if (!r.FixedPoint)
            continue;
        r.FieldChanges = calc->m_formulData->FieldChanges();
        r.Relations = TFormulData::RelationsGeneration();
        r.Engines = manager->EnginesGeneration();
        r.Structure = TFormulField::StructureGeneration();
        r.LinkedWrites = TFormulData::AllLinkedWrites();
        r.EditEngine = this;
        r.EditSymbol = Sender ? Sender->Symbol() : QString();
        // the set's documents as the link's holders are looked for among, by their first one
        const TFormulData* set = nullptr;
        if (!r.Pulls.empty()) {
            const QList<TFormulData*> documents = calc->LinkDocuments(true);
            set = *std::min_element(documents.begin(), documents.end());
        }
        r.PullsUniform = std::all_of(r.Pulls.begin(), r.Pulls.end(), [&](const TFormulField* Own) {
            const int line = calc->m_fieldLinks.IndexOfField(Own);
            if (line < 0)
                return false;
            TFormulCalcManager::TLinkUniformity& known =
                manager->LinkUniformity[qMakePair(calc->m_fieldLinks.LinkIdAt(line), set)];
            if (known.LinkedWrites != now.LinkedWrites || known.Relations != now.Relations
                || known.Engines != now.Engines || known.Structure != now.Structure) {
                known = now;
                known.Uniform = calc->LinkUniform(line);
            }
            return known.Uniform;
        });
    }
}

// ---- results of the current field ------------------------------------------------------------

bool TCustomFormulCalc::CompareMode() const
{
    if (!(IsVerifying() || m_currentField->IsTriggered() || m_currentField->NoCalc()))
        return false;
    // the value held is compared: it counts as read
    m_currentField->MarkReadInPass();
    return true;
}

template <class TSame, class TShown>
void TCustomFormulCalc::CompareResult(TFormulField* Field, TSame&& Same, const QString& Mismatch, TShown&& Shown)
{
    const bool typedOver = TypedOverResult(Field);
    if ((m_skipVerify && !typedOver) || Same())
        return;
    if (!m_skipVerify)
        MarkMismatch(Field, Mismatch, Field);
    if (typedOver)
        NoteTypedOverResult(Field, Shown());
}

bool TCustomFormulCalc::TypedOverResult(const TFormulField* Field) const
{
    return Field->IsTriggered() && !Field->NoCalc() && !Field->NoEdit() && RecordsChecks();
}

TCustomFormulCalc::TEntryPlace TCustomFormulCalc::TypedEntryPlace(const TFormulField*) const
{
    return {};
}

void TCustomFormulCalc::NoteTypedOverResult(TFormulField* Field, const QString& Result)
{
    const QString replaced = Result.isEmpty()
                                 ? QStringLiteral("przy najbliższym przeliczeniu program usunie wpis")
                                 : QStringLiteral("przy najbliższym przeliczeniu wpis zastąpi %1").arg(Result);
    const TEntryPlace place = TypedEntryPlace(Field);
    const QString from = place.From.isEmpty() ? QString() : QLatin1Char(' ') + place.From;
    const QString keep = !place.Where.isEmpty() ? QStringLiteral(" Kwotę wpisz %1.").arg(place.Where)
                         : TypedOverBeyondBound ? QString()
                                                : QStringLiteral(" Wpis zachowasz, blokując obliczanie pola: "
                                                                 "\"Dokument\" › \"Zablokuj obliczanie pola\".");
    // (tagged: the lock answers it before any calculation, ForgetTypedOverResult)
    Field->Messages().Add(QStringLiteral("Tę pozycję oblicza program%1: %2.%3").arg(from, replaced, keep), TMessageKind::Hint,
                          TypedOverTag);
}

void ForgetTypedOverResult(TFormulField* Field)
{
    Field->Messages().Clear(TypedOverTag);
}

void TCustomFormulCalc::MarkMismatch(TFormulField* Field, const QString& Text, const void* Owner)
{
    Field->SetErrorCode(TFieldError::Mismatch);
    Field->SetErrorText(Text);
    Field->SetErrorOwner(Owner);
}

void TCustomFormulCalc::SetCurrentAmount(bool BlankZero, Currency Value)
{
    TFormulField* field = m_currentField;
    if (m_suggestMode || !field)
        return;
    field->SetAllowNegative(true);
    // what a checking pass compares: the value held, or the result rounded as the field rounds
    const auto same = [&] {
        const Currency amount = field->GetAmount();
        if (Value == amount)
            return true;
        try {
            return field->RoundAmount(Value) == amount;
        } catch (const EAbort&) {
            return true;
        }
    };
    const auto held = [&] { return m_skipVerify || same(); };
    if (CompareMode()) {
        CompareResult(field, same, MismatchAmount, [&] {
            return BlankZero && Value.isZero() ? QString() : computedValue(field->FormatNumber(Value.toExtended()));
        });
        return;
    }
    if (BlankZero && Value.isZero())
        field->SetValue(QString());
    else
        field->SetAmount(Value);
    CheckWritten(held);
}

void TCustomFormulCalc::SetCurrentFloat(bool BlankZero, long double Value)
{
    TFormulField* field = m_currentField;
    if (m_suggestMode || !field)
        return;
    field->SetAllowNegative(true);
    const auto same = [&] {
        const long double number = field->GetNumber();
        if (Value == number)
            return true;
        try {
            return field->RoundNumber(Value) == number;
        } catch (const EAbort&) {
            return true;
        }
    };
    const auto held = [&] { return m_skipVerify || same(); };
    if (CompareMode()) {
        CompareResult(field, same, MismatchNumber, [&] {
            return BlankZero && Value == 0 ? QString() : computedValue(field->FormatNumber(Value));
        });
        return;
    }
    if (BlankZero && Value == 0) {
        field->SetValue(QString());
    } else {
        try {
            field->SetNumber(Value);
        } catch (const EAbort&) {
            // a number out of the field's range is marked on the field itself (its error code)
        }
    }
    CheckWritten(held);
}

void TCustomFormulCalc::SetCurrentInteger(bool BlankZero, qint32 Value)
{
    TFormulField* field = m_currentField;
    if (m_suggestMode || !field)
        return;
    field->SetAllowNegative(true);
    const auto same = [&] { return Value == field->GetInteger(); };
    const auto held = [&] { return m_skipVerify || same(); };
    if (CompareMode()) {
        CompareResult(field, same, MismatchInteger, [&] {
            return BlankZero && Value == 0 ? QString() : computedValue(field->FormatInteger(Value));
        });
        return;
    }
    if (BlankZero && Value == 0)
        field->SetValue(QString());
    else
        field->SetInteger(Value);
    CheckWritten(held);
}

void TCustomFormulCalc::SetCurrentDate(double Value)
{
    TFormulField* field = m_currentField;
    if (m_suggestMode || !field)
        return;
    field->SetAllowNegative(true);
    const auto same = [&] { return Value == field->GetDate(); };
    const auto held = [&] { return m_skipVerify || same(); };
    if (CompareMode()) {
        CompareResult(field, same, MismatchDate, [&] { return computedValue(field->FormatDate(Value)); });
        return;
    }
    field->SetDate(Value);
    CheckWritten(held);
}

void TCustomFormulCalc::SetCurrentSet(const TChoiceSet& Set)
{
    TFormulField* field = m_currentField;
    if (m_suggestMode || !field)
        return;
    field->SetAllowNegative(true);
    const auto held = [&] { return field->DataType() != fdt_Choices || m_skipVerify || field->GetChoices() == Set; };
    if (!CompareMode()) {
        field->SetChoices(Set);
        CheckWritten(held);
        return;
    }
    if (TypedOverResult(field) && field->DataType() == fdt_Choices && field->GetChoices() != Set) {
        QStringList boxes;
        for (size_t b = 0; b < Set.size(); ++b)
            if (Set.test(b))
                boxes << QString::number(b);
        NoteTypedOverResult(field, boxes.isEmpty() ? QString()
                                   : QStringLiteral("obliczone zaznaczenie: %1 nr %2")
                                         .arg(boxes.size() == 1 ? QStringLiteral("kwadrat") : QStringLiteral("kwadraty"),
                                              boxes.join(QStringLiteral(", "))));
    }
    if (held())
        return;
    const TChoiceSet choices = field->GetChoices();
    MarkMismatch(field, choices.none() ? MismatchNoChoice : (Set.any() ? MismatchChoice : MismatchNeedless), field);
}

void TCustomFormulCalc::SetCurrentText(const QString& Text)
{
    TFormulField* field = m_currentField;
    if (!field)
        return;
    if (m_suggestMode) {
        field->SetVisibleText(Text);
        return;
    }
    field->SetAllowNegative(true);
    if (!CompareMode())
        field->SetValue(Text);
    else if (TypedOverResult(field) && field->GetValueText() != Text)
        NoteTypedOverResult(field, Text.isEmpty() ? QString() : computedValue(Text));
}

void TCustomFormulCalc::SetCurrentStateLock(bool Flag)
{
    if (m_currentField)
        m_currentField->SetCalcErrorsOnly(Flag);
}

// ---- writing any field -----------------------------------------------------------------------

void TCustomFormulCalc::SetFieldAmount(const QString& Symbol, long double Value)
{
    SetFieldAmountEx(Symbol, QString(), Value);
}

void TCustomFormulCalc::SetFieldAmountEx(const QString& Symbol, const QString& SubSymbol, long double Value)
{
    if (IsVerifying() || !m_formulData)
        return;
    TFormulField* field = m_formulData->FindOrAddTypedField(Symbol, SubSymbol, 0, fdt_Amount, true);
    if (!field)
        return;
    const Currency amount = Currency::fromUnits(roundToInt64OrThrow(Value * Currency::Scale));
    if (field->NoCalc() && !m_skipVerify) {
        if (field->GetAmount() != amount)
            MarkMismatch(field, MismatchAmount, this);
        return;
    }
    field->SetAmount(amount);
}

void TCustomFormulCalc::SetFieldText(const QString& Symbol, const QString& Text)
{
    SetFieldTextEx(Symbol, QString(), Text);
}

void TCustomFormulCalc::SetFieldTextEx(const QString& Symbol, const QString& SubSymbol, const QString& Text)
{
    if (IsVerifying() || !m_formulData)
        return;
    TFormulField* field = m_formulData->FindOrAddTypedField(Symbol, SubSymbol, 0, fdt_Text, true);
    if (!field)
        return;
    if (field->NoCalc() && !m_skipVerify && field->GetValueText() != Text) {
        // a proposal (the way a value would be written) is no result: a locked field keeps
        // what the user typed and is never wrong for being written otherwise
        if (!m_suggestMode)
            MarkMismatch(field, MismatchText, field);
        return;
    }
    if (m_suggestMode)
        field->SetVisibleText(Text);
    else
        field->SetValue(Text);
}

void TCustomFormulCalc::SetFieldDate(const QString& Symbol, const QString& SubSymbol, double Value)
{
    if (IsVerifying() || !m_formulData)
        return;
    TFormulField* field = m_formulData->FindOrAddTypedField(Symbol, SubSymbol, 0, fdt_Date, true);
    if (!field)
        return;
    if (field->NoCalc() && !m_skipVerify) {
        if (field->GetDate() != Value)
            MarkMismatch(field, MismatchDate, this);
        return;
    }
    field->SetDate(Value);
}

void TCustomFormulCalc::SetFieldTextOf(const QString& Alias, const QString& Symbol, const QString& Text,
                                       const QString& SubSymbol)
{
    if (TCustomFormulCalc* calc = CalcForReadOf(Alias)) {
        if (calc != this)
            calc->MarkWrittenByOther();
        calc->SetFieldTextEx(Symbol, SubSymbol, Text);
    }
}

// ---- messages --------------------------------------------------------------------------------

void TCustomFormulCalc::AddFieldMessage(TFormulField* Field, const QString& Text, TMessageKind Kind)
{
    if (!Field || !RecordsChecks())
        return;
    Field->Messages().Add(Text, Kind);
    m_lastMessageText = Text;
    m_lastMessageKind = Kind;
}

void TCustomFormulCalc::AddMessage(TMessageKind Kind, const QString& Text)
{
    AddFieldMessage(m_messageField, Text, Kind);
}

void TCustomFormulCalc::MoveMessageTo(int No)
{
    if (!m_formulData)
        return;
    // where checks are not recorded there is nothing to move
    if (!RecordsChecks())
        return;
    if (m_messageField && m_messageField == m_currentField)
        m_messageField->Messages().RemoveLast();
    if (TFormulField* target = FindField(QString::number(No), QString()))
        AddFieldMessage(target, m_lastMessageText, m_lastMessageKind);
    else
        m_formulData->Messages().Add(m_lastMessageText, m_lastMessageKind, CalcTag);
}

bool TCustomFormulCalc::IsResultMismatch() const
{
    if (!m_messageField || !RecordsChecks())
        return false;
    return m_messageField->ErrorCode() == TFieldError::Mismatch;
}

void TCustomFormulCalc::MarkResultMismatch(const QString& Text)
{
    if (!m_messageField || !RecordsChecks())
        return;
    m_messageField->SetErrorCode(TFieldError::Mismatch);
    m_messageField->SetErrorText(Text);
}

// ---- sub-fields ------------------------------------------------------------------------------

void TCustomFormulCalc::AddSubFields(const std::vector<TRTabPodpol>& Table)
{
    if (!m_formulData)
        return;
    if (m_setUp && m_setUp->TakeSubFields(Table))
        return;
    if (m_setUp)
        m_setUp->BeginStep();
    const int before = m_formulData->Fields().Count();
    // the masters and the sub-fields, for a set-up that notes its steps
    std::vector<TMadeSubField> made;
    made.reserve(m_setUp && m_setUp->Noting() ? Table.size() : 0);
    for (const TRTabPodpol& row : Table) {
        TFormulField* master = FindField(QString::number(row.Field), QString());
        const TFieldIdentity* masterIdentity = master ? &master->Identity() : nullptr;
        TFormulField* sub =
            m_formulData->AddSubField(QString::number(row.SubField), QString(), master, row.Label, row.Caption);
        if (m_setUp && m_setUp->Noting())
            made.push_back({master, masterIdentity, sub});
    }
    if (m_setUp)
        m_setUp->NoteSubFields(Table, made, before);
}

