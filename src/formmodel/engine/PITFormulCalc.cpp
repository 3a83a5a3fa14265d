#include "formmodel/engine/PITFormulCalc.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/engine/SetUpPlan.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulFieldList.h"
#include "base/ScopeExit.h"

#include <QSet>

#include <algorithm>
#include <optional>

TInfoHelperSlots InfoHelperSlots;

namespace {

const QString CalcTag = QStringLiteral("calc");

quint16 FieldNo(const TFormulField* Field)
{
    return Field ? Field->PositionNo() : 0;
}

quint16 SymbolNo(const QString& Symbol)
{
    qint32 no = 0;
    return TryStrToInt(Symbol, no) && no > 0 && no <= 0xFFFF ? quint16(no) : 0;
}


} // namespace

TPITFormulCalc::TPITFormulCalc() = default;

TPITFormulCalc::~TPITFormulCalc() = default;

QVariant TPITFormulCalc::Ask(quint8 Code, quint16 Arg)
{
    if (!m_unitRecord || !m_unitRecord->InfoFunc)
        return QVariant();
    return m_unitRecord->InfoFunc(Code, this, Arg);
}

void TPITFormulCalc::PrepareInfoCall()
{
    // Bound to the engine they were last bound to: the slots call through the engine's
    // address alone, so they stand as they are for it (units ask on every pass).
    static const TPITFormulCalc* bound = nullptr;
    if (bound == this && InfoHelperSlots.AddSubFields)
        return;
    bound = this;
    InfoHelperSlots.AddSubFields = [this](const std::vector<TRTabPodpol>& Table) { AddSubFields(Table); };
    InfoHelperSlots.SetCalcOrder = [this](const std::vector<TFieldRange>& Ranges) { SetCalcOrder(Ranges); };
    InfoHelperSlots.SetTabOrder = [this](const std::vector<quint16>& Numbers) { SetTabOrder(Numbers); };
    InfoHelperSlots.SetChoiceTableCount = [this](const TTabWyboruRec* Items, int Count) {
        SetChoiceTableCount(Items, Count);
    };
    InfoHelperSlots.SetChoiceTable = [this](const TTabWyboru& Items) { SetChoiceTable(Items); };
}

// ---- binding ---------------------------------------------------------------------------------

void TPITFormulCalc::SetFormulData(TFormulData* Value)
{
    if (Value == FormulData())
        return;
    TCustomFormulCalc::SetFormulData(Value);
    if (Value && PITUnitManager()) {
        m_unitRecord = PITUnitManager()->FindUnit(Value->FormSymbol);
        NoteUnitDeclarationsChanged();
    }
    if (!Value || !m_unitRecord || !m_unitRecord->InfoFunc)
        return;
    PrepareInfoCall();
    // the answers are those the form's first document got: it is set up as that one was
    TSetUpRun setUp(m_unitRecord, Value);
    m_setUp = &setUp;
    Finally done{[this] { m_setUp = nullptr; }};
    Ask(PITInfo::SubFields, 0);
    m_calcOrderPending = true;
    Ask(PITInfo::CalcOrder, 0);
    Ask(PITInfo::TabOrder, 0);
}

// ---- calculation -----------------------------------------------------------------------------

void TPITFormulCalc::Prepare(bool ClearErrors)
{
    TFormulData* data = FormulData();
    if (IsPrepared() || !data)
        return;
    m_stopRequested = false;
    BlankZeroAmount = false;
    BlankZeroInteger = false;
    m_savedAutoCalc = GetAutoCalc();
    SetAutoCalc(true);
    if (CalcQueue().IsEmpty())
        BuildCalcQueue();
    if (data->TabsQueueCount() == 0)
        BuildTabOrder();
    if (ClearErrors)
        data->ResetCalcState({}, CalcTag);
    SetPrepared(true);
    FullContext = true;
    RefreshSetContext();
    InitFieldLinks();
    FullContext = false;
    AdoptLinkValues();
}

void TPITFormulCalc::CalculateAll(bool ClearErrors)
{
    if (!FormulData())
        return;
    Finally restore{[this] { SetAutoCalc(m_savedAutoCalc); }};
    if (!IsPrepared())
        Prepare(ClearErrors);
    m_stopRequested = false;
    CalcField(nullptr, false);
    int from = 0;
    // A suggestion pass of a unit that declares the positions it suggests for, and that its
    // suggestions are texts only, visits only those positions: every other field is marked
    // when a read reaches it, the only use of the mark in the pass (it gets no suggestion,
    // and its frame would refresh the set context, which such a pass, writing no value,
    // reads the same at any field). Should the queue change, the rest of it is gone through
    // as below.
    if (GetSuggestMode() && m_unitRecord && m_unitRecord->Suggests && m_unitRecord->SuggestsTextOnly) {
        const quint64 version = CalcQueue().Version();
        if (m_suggestedAtVersion != version || m_suggestedAtUnit != m_unitRecord) {
            m_suggestedAt.clear();
            for (int i = 0; i < CalcQueue().Count(); ++i)
                if (const TFormulField* field = CalcQueue().FieldAt(i); field && MaySuggest(field))
                    m_suggestedAt.push_back(i);
            m_suggestedAtVersion = version;
            m_suggestedAtUnit = m_unitRecord;
        }
        from = CalcQueue().Count();
        for (const int i : m_suggestedAt) {
            if (CalcQueue().Version() != version) {
                from = i;
                break;
            }
            if (!SettledMarks(CalcQueue().MarksAt(i)))
                CalcField(CalcQueue().FieldAt(i), false);
            if (m_stopRequested)
                break;
        }
    }
    const int count = CalcQueue().Count();
    for (int i = from; i < count && i < CalcQueue().Count() && !m_stopRequested; ++i) {
        // most entries were calculated already, through a read: passed over without the call,
        // and without reaching the field
        if (SettledMarks(CalcQueue().MarksAt(i)))
            continue;
        TFormulField* field = CalcQueue().FieldAt(i);
        // in a suggestion pass most fields get no suggestion of the unit: marked here, as the
        // call would mark them
        if (PassedOverInSuggestion(field))
            field->SetSuggested(true);
        else
            CalcField(field, false);
        if (m_stopRequested)
            break;
    }
    if (FormulData())
        FormulData()->Fields().ClearFlags();
}

// A rule reads other positions, which calculates them first: the flags and number format of
// the field being calculated must survive that, or a read would switch off its blank zero or
// hand it the other field's SkipVerify. The frame puts them back however the calculation ends
// (a throw included) and leaves the field its marks. Kept in one object rather than closures
// over locals: it is made for every field of every pass, and taken into CalcField whole.
struct TPITFormulCalc::TFieldFrame {
    TPITFormulCalc& E;
    TFormulField* const Field;
    TFormulField* const SavedCurrent;
    TFormulField* const SavedMessage;
    const TCalcNumberFormat SavedNumberFormat;
    const bool SavedSkipVerify;
    const bool SavedBlankZeroAmount;
    const bool SavedBlankZeroInteger;
    bool WasTriggered = false;
    bool WasCalculated = false;
    bool Armed = false;
    // The caches as the field entered; none where they were the shared empty ones (most
    // fields: their 80 bytes are then neither copied nor compared).
    std::optional<TRffCaches> Before;
    [[gnu::always_inline]] ~TFieldFrame()
    {
        if (!Armed)
            return;
        E.SetCurrentFields(SavedCurrent, SavedMessage);
        E.SetSkipVerify(SavedSkipVerify);
        E.BlankZeroAmount = SavedBlankZeroAmount;
        E.BlankZeroInteger = SavedBlankZeroInteger;
        E.NumberFormat = SavedNumberFormat;
        if (!Field)
            return;
        const bool repeatCandidate = Field->Modified() && !E.GetRepeatPass();
        // a reader that took the value before this calculation changed it saw a stale value
        const bool staleCandidate = Field->ReadInPass() || WasCalculated;
        if ((repeatCandidate || staleCandidate)
            && !(Before ? *Before == Field->ValueCaches() : Field->HoldsEmptyCaches())) {
            if (repeatCandidate)
                E.SetRepeatPass(true);
            if (staleCandidate)
                TFormulField::NoteStaleChange();
        }
        // (never a check box here, so the flag is the field's own)
        if (Field->IsTriggered() != WasTriggered)
            Field->SetTriggered(WasTriggered);
        if (E.GetSuggestMode())
            Field->SetSuggested(true);
        else
            Field->SetCalculated(true);
        Field->SetTrackReference(false);
    }
};

// The field becomes the current one, with its number format, and is marked as being
// calculated; the set's context is refreshed when another engine calculated last. (Both
// parts are taken into CalcField, which runs for every field of every pass.)
[[gnu::always_inline]] inline void TPITFormulCalc::EnterField(TFieldFrame& Frame)
{
    TFormulField* const Field = Frame.Field;
    if (Field) {
        SetSkipVerify(false);
        NumberFormat.RoundingStep = Field->Rounding();
        NumberFormat.Decimals = Field->Decimals();
        NumberFormat.Trunc = Field->Trunc();
        Frame.WasTriggered = Field->IsTriggered();
        Frame.WasCalculated = Field->Calculated();
        Field->SetTrackReference(true);
        TFormulField* trigger = TriggerField();
        if (!GetSuggestMode() && trigger && (trigger == Field || trigger->Parent() == Field))
            Field->SetTriggered(true);
    }
    SetCurrentFields(Field, Field);
    BlankZeroAmount = false;
    BlankZeroInteger = false;
    Frame.Armed = true;
    if (TFormulCalcManager* manager = CalcManager()) {
        if (manager->LastEngine != this)
            RefreshSetContext();
        manager->LastEngine = this;
    }
}

// The unit's routine for the field (its suggestion in a suggestion pass, else its linked
// values pulled and its calculation), then the input checks of a value it did not write.
[[gnu::always_inline]] inline void TPITFormulCalc::RunUnit(TFormulField* Field)
{
    const quint16 no = FieldNo(Field);
    TFormulField* trigger = TriggerField();
    const quint16 triggerNo = trigger && trigger->Document() == FormulData() ? FieldNo(trigger) : 0;
    try {
        if (GetSuggestMode()) {
            if (m_unitRecord->SuggestProc)
                m_unitRecord->SuggestProc(no, triggerNo, this);
            return;
        }
        // (most fields have no link: told by their position alone, without the pull's call)
        if (!FieldLinks().PositionUnlinked(no))
            PullLinks(Field);
        if (m_unitRecord->CalcProc)
            m_unitRecord->CalcProc(no, triggerNo, this);
    } catch (const EQelOverflow&) {
        NoteFailure();
        throw;
    } catch (const EAbort&) {
        NoteFailure();
        throw;
    }
    // a value no calculation touched gets its input checks again
    if (Field && CalcManager() && !Field->Calculated() && !Field->AllowNegative()) {
        if (IsVerifying()) {
            Field->Reapply();
        } else if (CalcManager()->CheckingWhileWriting) {
            // A writing pass that records its checks gives them as the checking pass would
            // where that leaves the field as it is (the value only announced again); any
            // other input check is left to the checking pass.
            if (Field->ReapplyKeepsState())
                Field->Reannounce();
            else
                CalcManager()->CheckingNeeded = true;
        }
    }
}

void TPITFormulCalc::CalcField(TFormulField* Field, bool Force)
{
    if (m_calcDisabled)
        return;
    if (Field && (Field->TrackReference() || (!Force && SettledInPass(Field))))
        return;
    TakeBackIfKept();
    if (!IsPrepared()) {
        Prepare(false);
        CalcField(nullptr, false);
    }
    // a check box is never calculated (its choice field is), nor marked
    if (Field && Field->DataType() == fdt_CheckBox)
        return;
    if (GetSuggestMode() && !MaySuggest(Field) && HoldsTurn()) {
        if (Field)
            Field->SetSuggested(true);
        return;
    }
    TFieldFrame frame{.E = *this,
                      .Field = Field,
                      .SavedCurrent = CurrentFieldToRestore(),
                      .SavedMessage = MessageField(),
                      .SavedNumberFormat = NumberFormat,
                      .SavedSkipVerify = GetSkipVerify(),
                      .SavedBlankZeroAmount = BlankZeroAmount,
                      .SavedBlankZeroInteger = BlankZeroInteger,
                      .WasTriggered = false,
                      .WasCalculated = false,
                      .Armed = false,
                      // taken here, not cleared first and then taken on entering
                      .Before = Field && Field->HasOwnCaches() ? std::optional(Field->ValueCaches())
                                                               : std::nullopt};
    EnterField(frame);
    if (!m_unitRecord) {
        // a form without a unit of its own still shares the set's identification; left out
        // of the pull it would keep stale values and hand them back to the other documents
        if (!GetSuggestMode())
            PullLinks(Field);
        return;
    }
    RunUnit(Field);
}

void TPITFormulCalc::NoteFailure()
{
    // the outermost recalculation marks this engine's document as not fully computed
    if (CalcManager() && !CalcManager()->FailedCalc)
        CalcManager()->FailedCalc = this;
}

// ---- questions -------------------------------------------------------------------------------

QString TPITFormulCalc::GetDescription()
{
    const QVariant answer = Ask(PITInfo::Description, 0);
    return answer.isValid() ? answer.toString() : QString();
}

QString TPITFormulCalc::DescriptionToPChar(const QString& Text)
{
    qsizetype cut = Text.indexOf(QLatin1Char('\n'));
    if (cut < 0)
        cut = Text.indexOf(QLatin1Char('\r'));
    else if (cut > 0 && Text.at(cut - 1) == QLatin1Char('\r'))
        --cut;  // the first line of a CR LF text, without its CR
    m_description = cut < 0 ? Text : Text.left(cut);
    return m_description;
}

void TPITFormulCalc::RefreshSetContext()
{
    if (m_contextBusy)
        return;
    // read again only when something it depends on may have changed, or for the full analysis
    TFormulCalcManager* manager = CalcManager();
    const TFormulCalcManager::TContextStamp stamp = manager ? manager->ContextStamp() : TFormulCalcManager::TContextStamp{};
    if (manager && !FullContext && m_contextRead && m_contextStamp == stamp)
        return;
    m_contextStamp = stamp;
    m_contextRead = true;
    m_contextBusy = true;
    Finally release{[this] { m_contextBusy = false; }};
    Ask(PITInfo::SetContext, 0);
}

void TPITFormulCalc::RefreshTabOrder()
{
    if (!m_unitRecord || !m_unitRecord->InfoFunc)
        return;
    PrepareInfoCall();
    Ask(PITInfo::TabOrder, 0);
}

bool TPITFormulCalc::GetFieldSelectList(const QString& Symbol, const QString&, TSelectListContent* List)
{
    if (!m_unitRecord || !m_unitRecord->InfoFunc || !List)
        return false;
    PrepareInfoCall();
    if (!Ask(PITInfo::ChoiceTable, SymbolNo(Symbol)).isValid())
        m_choiceTable.clear();
    if (m_choiceTable.isEmpty())
        return false;
    for (const TTabWyboruRec& row : std::as_const(m_choiceTable)) {
        if (row.Kind == 2)
            List->Caption = row.Description;
        else if (!row.Code.isNull())
            List->Items.append(row.Description + QLatin1Char('=') + row.Code);
    }
    return true;
}

TFieldHook TPITFormulCalc::GetFieldFunction(const QString& Symbol, const QString&)
{
    if (!m_unitRecord || !m_unitRecord->InfoFunc)
        return nullptr;
    PrepareInfoCall();
    const QVariant name = Ask(PITInfo::FieldHook, SymbolNo(Symbol));
    if (!name.isValid() || name.toString().isEmpty())
        return nullptr;
    return m_unitRecord->FindHook(name.toString());
}

bool TPITFormulCalc::FieldFunctionExec(const QString& Symbol, const QString& SubSymbol)
{
    const TFieldHook hook = GetFieldFunction(Symbol, SubSymbol);
    if (!hook)
        return false;
    if (const quint16 no = SymbolNo(Symbol)) {
        const THookQueryMethod method = [this](void* QueryArg, const QString& Request, QVariant& Answer) {
            HookQuery(QueryArg, Request, Answer);
        };
        hook(&TPITFormulCalc::HookQueryProc, nullptr, no, method, 0);
    }
    return true;
}

QVariant TPITFormulCalc::HookQueryProc(void* QueryArg, const QString& Request, const THookQueryMethod& Method)
{
    if (!Method)
        return QVariant();
    QVariant answer;
    Method(QueryArg, Request, answer);
    return answer;
}

void TPITFormulCalc::HookQuery(void*, const QString& Request, QVariant& Answer)
{
    Answer = QVariant();
    const QString request = UpperCasePL(Request);
    if (request == QLatin1String("WH") || request == QLatin1String("GFWH")) {
        if (CalcManager())
            if (QObject* window = CalcManager()->GetFormulWindow(this))
                Answer = QVariant::fromValue(window);
    } else if (request == QLatin1String("GPF")) {
        Answer = QVariant::fromValue(this);
    }
}

// ---- answers ---------------------------------------------------------------------------------

void TPITFormulCalc::SetCalcOrder(const std::vector<TFieldRange>& Ranges)
{
    std::vector<quint16> numbers;
    const auto each = [&](const TFieldRange& Range, auto&& Take) {
        const int step = Range.First <= Range.Last ? 1 : -1;
        for (int n = Range.First;; n += step) {
            Take(quint16(n));
            if (n == Range.Last)
                break;
        }
    };
    if (!m_calcOrderPending) {
        for (const TFieldRange& range : Ranges)
            each(range, [&](quint16 n) { numbers.push_back(n); });
        SetTabOrder(numbers);
        return;
    }
    if (m_setUp && m_setUp->TakeCalcOrder(Ranges, CalcQueue())) {
        m_calcOrderPending = false;
        return;
    }
    if (m_setUp)
        m_setUp->BeginStep();
    CalcQueue().Clear();
    // the field of position n, found without making its text
    const auto fieldAt = [&](quint16 n) { return FormulData() ? FormulData()->Fields().PositionField(n) : nullptr; };
    int count = 0;
    for (const TFieldRange& range : Ranges)
        each(range, [&](quint16 n) { count += fieldAt(n) ? 1 : 0; });
    CalcQueue().Reserve(count);
    for (const TFieldRange& range : Ranges)
        each(range, [&](quint16 n) {
            // the queue keeps the field's own symbol text when that is the number (shared, not
            // a copy)
            TFormulField* field = fieldAt(n);
            if (field)
                CalcQueue().AddField(field, PlainPositionNumber(field->Symbol()) == n ? field->Symbol()
                                                                                      : QString::number(n));
        });
    m_calcOrderPending = false;
    if (m_setUp)
        m_setUp->NoteCalcOrder(Ranges, CalcQueue());
}

void TPITFormulCalc::SetTabOrder(const std::vector<quint16>& Numbers)
{
    SetTabOrderCount(Numbers.data(), int(Numbers.size()));
}

void TPITFormulCalc::SetTabOrderCount(const quint16* Numbers, int Count)
{
    TFormulData* data = FormulData();
    if (!data)
        return;
    // The unit answers its tab order on every pass; the queue is built again only when the
    // answer or the fields it is built from changed, or someone else set the queue since.
    const quint16* const end = Numbers + std::max(Count, 0);
    if (m_tabOrderBuilt && m_tabOrderBuilt->Data == data && m_tabOrderBuilt->QueueVersion == data->TabsQueueVersion()
        && m_tabOrderBuilt->Structure == TFormulField::StructureGeneration()
        && m_tabOrderBuilt->LinkedFieldTabs == LinkedFieldTabs
        && std::equal(Numbers, end, m_tabOrderBuilt->Numbers.begin(), m_tabOrderBuilt->Numbers.end()))
        return;
    const TTabOrderBuilt built{data, data->TabsQueueVersion(), TFormulField::StructureGeneration(), LinkedFieldTabs,
                               std::vector<quint16>(Numbers, end)};
    if (m_setUp && m_setUp->TakeTabOrder(Numbers, Count, LinkedFieldTabs)) {
        m_tabOrderBuilt = built;
        m_tabOrderBuilt->QueueVersion = data->TabsQueueVersion();
        return;
    }
    if (m_setUp)
        m_setUp->BeginStep();
    struct Entry {
        QString Text;
        TFormulField* Field;
    };
    std::vector<Entry> entries;
    for (int i = 0; i < Count; ++i) {
        // found by position; the number is spelt out only where the field's symbol is not it
        TFormulField* field = FindPositionField(Numbers[i]);
        if (!field || field->ChildCount() == 0) {
            const bool plain = field && PlainPositionNumber(field->Symbol()) == Numbers[i];
            entries.push_back(Entry{plain ? field->Symbol() : QString::number(Numbers[i]), field});
            continue;
        }
        for (int c = 0; c < field->ChildCount(); ++c) {
            TFormulField* box = field->GetChild(c);
            entries.push_back(Entry{box->Symbol() + QLatin1Char('/') + box->SubSymbol(), box});
        }
    }
    if (LinkedFieldTabs) {
        QSet<QString> listed;
        for (const Entry& entry : entries)
            listed.insert(UpperCasePL(entry.Text));
        for (int i = int(entries.size()) - 1; i >= 0; --i) {
            TFormulField* master = entries[size_t(i)].Field;
            if (!master)
                continue;
            for (int j = master->LinkedCount() - 1; j >= 0; --j) {
                const QString linked = master->GetLinked(j)->Symbol();
                if (!listed.contains(UpperCasePL(linked)))
                    entries.insert(entries.begin() + i, Entry{linked, nullptr});
            }
        }
    }
    std::vector<TRecTabsQueue> queue;
    for (const Entry& entry : entries) {
        if (entry.Field && entry.Field->DataType() == fdt_CheckBox)
            queue.push_back(TRecTabsQueue{entry.Field->Symbol(), entry.Field->SubSymbol()});
        else
            queue.push_back(TRecTabsQueue{entry.Text, QString()});
    }
    data->SetTabsQueue(queue);
    m_tabOrderBuilt = built;
    m_tabOrderBuilt->QueueVersion = data->TabsQueueVersion();
    if (m_setUp)
        m_setUp->NoteTabOrder(Numbers, Count, LinkedFieldTabs);
}

void TPITFormulCalc::SetChoiceTableCount(const TTabWyboruRec* Items, int Count)
{
    m_choiceTable.clear();
    for (int i = 0; i < Count; ++i)
        m_choiceTable.append(Items[i]);
}

void TPITFormulCalc::SetChoiceTable(const TTabWyboru& Items)
{
    m_choiceTable = Items;
}
