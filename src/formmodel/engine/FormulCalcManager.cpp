#include "formmodel/engine/FormulCalcManager.h"

#include "base/Cp1250.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "formmodel/engine/PITUnitManager.h"
#include "base/ScopeExit.h"
#include "formmodel/engine/UpperKeys.h"

#include <algorithm>
#include <atomic>

namespace {

quint64 NewManagerId()
{
    static std::atomic<quint64> ids{0};
    return ids.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

TFormulCalcManager::TFormulCalcManager() : m_id(NewManagerId()) {}

TFormulCalcManager::~TFormulCalcManager()
{
    m_destroying = true;
    // engines made elsewhere outlive the manager: they forget it
    for (const auto& entry : m_calcsByAlias)
        entry.second->ManagerDestroyed(this);
    for (const auto& entry : m_calcsByData)
        entry.second->ManagerDestroyed(this);
    for (const auto& owned : m_owned)
        owned->ManagerDestroyed(this);
    m_owned.clear();
}

QObject* TFormulCalcManager::GetFormulWindow(TCustomFormulCalc* Calc) const
{
    QObject* window = nullptr;
    if (OnGetFormulWindow)
        OnGetFormulWindow(Calc, window);
    return window;
}

// ---- engines ---------------------------------------------------------------------------------

void TFormulCalcManager::RegisterCalc(TFormulData* Data, TCustomFormulCalc* Calc)
{
    if (!Calc || m_destroying)
        return;
    m_aliasIndexValid = false;
    ++m_enginesGeneration;
    ContextChanged();
    if (!m_aliasOfCalc.contains(Calc)) {
        if (Data && Data->GetAlias().isEmpty())
            Data->SetAlias(Calc->GetAliasSymbol());
        QString key = UpperCasePL(Data ? Data->GetAlias() : Calc->GetAliasSymbol());
        // a second engine under an alias already present is not entered
        if (!m_calcsByAlias.contains(key))
            m_aliasOfCalc.insert(Calc, m_calcsByAlias.emplace(std::move(key), Calc));
    }
    if (!Data)
        return;
    if (Data->GetAlias().isEmpty())
        Data->SetAlias(Calc->GetAliasSymbol());
    BindData(Data, Calc);
    if (!CalcOfData(Data)) {
        m_calcOfData.insert(Data, Calc);
        ++m_enginesGeneration;  // the look-up above wrote its entry
        m_dataOfCalc.insert(Calc, m_calcsByData.emplace(m_calcsByData.end(), Data, Calc));
    }
}

void TFormulCalcManager::BindData(const TFormulData* Data, TCustomFormulCalc* Calc)
{
    const auto bound = m_boundData.constFind(Calc);
    if (bound != m_boundData.cend() && bound.value() == Data)
        return;
    UnbindData(Calc);
    m_boundData.insert(Calc, Data);
    m_enginesOfData[Data].append(Calc);
    m_ownedAway.remove(Calc);
}

void TFormulCalcManager::UnbindData(TCustomFormulCalc* Calc)
{
    if (const auto bound = m_boundData.constFind(Calc); bound != m_boundData.cend()) {
        const auto engines = m_enginesOfData.find(bound.value());
        if (engines != m_enginesOfData.end()) {
            engines->removeOne(Calc);
            if (engines->isEmpty())
                m_enginesOfData.erase(engines);
        }
        m_boundData.erase(bound);
    }
    if (m_ownedAt.contains(Calc))
        m_ownedAway.insert(Calc);
}

void TFormulCalcManager::UnregisterCalc(TFormulData*, TCustomFormulCalc* Calc)
{
    // An engine is found through its index: one that is not entered costs nothing.
    if (const auto alias = m_aliasOfCalc.constFind(Calc); alias != m_aliasOfCalc.cend()) {
        m_calcsByAlias.erase(alias.value());
        m_aliasOfCalc.erase(alias);
    }
    if (const auto data = m_dataOfCalc.constFind(Calc); data != m_dataOfCalc.cend()) {
        const TFormulData* document = data.value()->first;
        m_calcsByData.erase(data.value());
        if (m_calcOfData.value(document) == Calc)
            m_calcOfData.remove(document);
        m_dataOfCalc.erase(data);
    }
    UnbindData(Calc);
    Forget(Calc);
}

void TFormulCalcManager::Forget(TCustomFormulCalc* Calc)
{
    m_aliasIndexValid = false;
    ++m_enginesGeneration;
    ContextChanged();
    for (auto& set : m_calculated)
        set.remove(Calc);
    for (auto& set : m_suggested)
        set.remove(Calc);
    if (LastEngine == Calc)
        LastEngine = nullptr;
    std::erase(Kept, Calc);
    std::erase(m_recorded, Calc);
    if (FailedCalc == Calc)
        FailedCalc = nullptr;
}

void TFormulCalcManager::UpdateCalcAlias(TFormulData*, TCustomFormulCalc* Calc)
{
    if (!Calc)
        return;
    const QString key = UpperCasePL(Calc->GetAliasSymbol());
    // Among entries of the same key the entry keeps its place as a stable sort would: one that
    // moves up the order goes after them, one that moves down goes before them.
    bool beforeEqual = false;
    const auto alias = m_aliasOfCalc.find(Calc);
    if (alias != m_aliasOfCalc.end()) {
        if (alias.value()->first == key)
            return;
        beforeEqual = key < alias.value()->first;
        m_calcsByAlias.erase(alias.value());
    }
    // An engine left out because its first alias was taken (a numbered copy of an attachment
    // is made under its form symbol first) is entered under its new alias.
    else if (Calc->CalcManager() != this || FindCalcByAlias(key))
        return;
    // a hint at the first equal key enters it before them, a plain insert after them
    const auto at = beforeEqual ? m_calcsByAlias.emplace_hint(m_calcsByAlias.lower_bound(key), key, Calc)
                                : m_calcsByAlias.emplace(key, Calc);
    m_aliasOfCalc.insert(Calc, at);
    ++m_enginesGeneration;
}

static_assert(std::size(decltype(TCustomFormulCalc::RoundMarks){}) == TEngineSet::Places);

bool TEngineSet::contains(const TCustomFormulCalc* Calc) const
{
    return Calc->RoundMarks[m_place] == m_mark;
}

void TEngineSet::insert(const TCustomFormulCalc* Calc)
{
    if (!contains(Calc)) {
        Calc->RoundMarks[m_place] = m_mark;
        ++m_count;
        ++m_changes;
    }
}

void TEngineSet::remove(const TCustomFormulCalc* Calc)
{
    if (contains(Calc)) {
        Calc->RoundMarks[m_place] = 0;
        --m_count;
        ++m_changes;
    }
}

void TEngineSet::clear()
{
    // one counter for every thread: an engine may move to a manager of another thread
    static std::atomic<quint64> marks{0};
    m_mark = marks.fetch_add(1, std::memory_order_relaxed) + 1;
    m_count = 0;
    ++m_changes;
}

bool TFormulCalcManager::AllEnginesIn(const TEngineSet& Engines) const
{
    // Engines holds engines entered with a document (one that leaves is taken out): fewer of
    // them than documents entered means one is missing, or two documents share an engine, and
    // then a walk this sends finds nothing to run.
    if (Engines.size() < m_calcOfData.size())
        return false;
    // Asked by every pass of every engine: the answer stands while neither the set nor the
    // engines entered change (a set of thousands of returns asks it for each of them).
    TEngineSet::TAllIn& known = Engines.m_allIn;
    if (known.Changes == Engines.Changes() && known.Engines == m_enginesGeneration)
        return known.All;
    known = {Engines.Changes(), m_enginesGeneration, true};
    TFormulData::CountRelatedVisits(quint64(m_calcOfData.size()));
    // the engines a document's look-up can give
    for (auto it = m_calcOfData.cbegin(); it != m_calcOfData.cend(); ++it)
        if (!Engines.contains(it.value())) {
            known.All = false;
            break;
        }
    return known.All;
}

const TFormulCalcManager::TEngineAnswers& TFormulCalcManager::EngineAnswers() const
{
    // asked by every recalculation: gathered again only when an engine joins, leaves or
    // takes another unit, or a unit's declarations change
    const quint64 declarations = UnitDeclarationsGeneration();
    if (m_engineAnswers.Engines == m_enginesGeneration && m_engineAnswers.Declarations == declarations)
        return m_engineAnswers;
    TEngineAnswers answers{.Engines = m_enginesGeneration, .Declarations = declarations};
    // every engine a walk can reach: those entered by alias and those entered with a document
    const auto ask = [&](const TCustomFormulCalc* Calc) {
        answers.TextOnly = answers.TextOnly && Calc->SuggestsTextOnly();
        answers.CheckWhileWriting = answers.CheckWhileWriting && Calc->ChecksWhileWriting();
    };
    for (const auto& entry : m_calcsByAlias)
        ask(entry.second);
    for (const auto& entry : m_calcsByData)
        ask(entry.second);
    m_engineAnswers = answers;
    return m_engineAnswers;
}

TCustomFormulCalc* TFormulCalcManager::CalcOfData(const TFormulData* Data) const
{
    if (!Data)
        return nullptr;
    // The entry is this manager's while the engines stand as when it was written: every entry
    // into and removal from the table moves the generation. (A document may go before its
    // engine: nothing but a look-up of a living document writes into it.)
    if (Data->EngineEntry.Manager == m_id && Data->EngineEntry.Generation == m_enginesGeneration)
        return Data->EngineEntry.Engine;
    TCustomFormulCalc* calc = m_calcOfData.value(Data, nullptr);
    Data->EngineEntry = {m_id, m_enginesGeneration, calc};
    return calc;
}

TCustomFormulCalc* TFormulCalcManager::FindCalcForField(const TFormulField* Field) const
{
    if (!Field)
        return nullptr;
    for (const auto& entry : m_calcsByAlias)
        if (entry.second->FormulData() == Field->Document())
            return entry.second;
    return nullptr;
}

TCustomFormulCalc* TFormulCalcManager::FindCalcByAlias(const QString& Alias) const
{
    const QString key = UpperCasePL(Alias);
    const auto at = m_calcsByAlias.lower_bound(key);
    return at != m_calcsByAlias.end() && at->first == key ? at->second : nullptr;
}

TCustomFormulCalc* TFormulCalcManager::GetCalc(int Index) const
{
    return std::next(m_calcsByAlias.begin(), Index)->second;
}

std::vector<TCustomFormulCalc*> TFormulCalcManager::Calcs() const
{
    std::vector<TCustomFormulCalc*> calcs;
    calcs.reserve(m_calcsByAlias.size());
    forEachEngine([&](TCustomFormulCalc* Calc) { calcs.push_back(Calc); });
    return calcs;
}

void TFormulCalcManager::NoteRecordBegun(TCustomFormulCalc* Calc)
{
    if (m_recordedRound != RecordRound) {
        m_recorded.clear();
        m_recordedRound = RecordRound;
    }
    m_recorded.push_back(Calc);
}

std::vector<TCustomFormulCalc*> TFormulCalcManager::RecordedInRound() const
{
    std::vector<TCalcsByAlias::iterator> entered;
    if (m_recordedRound == RecordRound)
        for (TCustomFormulCalc* calc : m_recorded)
            if (const auto at = m_aliasOfCalc.constFind(calc); at != m_aliasOfCalc.cend())
                entered.push_back(at.value());
    // by key, and among equal keys in the order the map keeps them
    std::sort(entered.begin(), entered.end(), [this](TCalcsByAlias::iterator A, TCalcsByAlias::iterator B) {
        if (A->first != B->first)
            return A->first < B->first;
        for (auto it = std::next(A); it != m_calcsByAlias.end() && it->first == A->first; ++it)
            if (it == B)
                return true;
        return false;
    });
    std::vector<TCustomFormulCalc*> calcs;
    calcs.reserve(entered.size());
    for (const auto at : entered)
        calcs.push_back(at->second);
    return calcs;
}

TCustomFormulCalc* TFormulCalcManager::CreateCalc(TFormulData* Data, bool Reuse)
{
    if (Reuse)
        if (TCustomFormulCalc* existing = CalcOfData(Data))
            return existing;
    m_state |= csCreating;
    const TRPITUnitManager* unit = Data && PITUnitManager() ? PITUnitManager()->FindUnit(Data->FormSymbol) : nullptr;
    std::unique_ptr<TPITFormulCalc> calc;
    if (unit) {
        if (unit->CalcClass)
            calc = unit->CalcClass();
        if (!calc)
            calc = std::make_unique<TPITFormulCalc>();
        calc->LinkedFieldTabs = unit->LinkedFieldTabs;
    } else {
        calc = std::make_unique<TFormulCalc>();
    }
    TPITFormulCalc* raw = calc.get();
    m_ownedAt.insert(raw, m_owned.insert(m_owned.end(), std::move(calc)));
    m_ownedAway.insert(raw);
    raw->SetCalcManager(this);
    raw->SetFormulData(Data);
    return raw;
}

void TFormulCalcManager::DataDestroyed(TFormulData* Data)
{
    if (!Data)
        return;
    // the engines registered with it, and those made here that went elsewhere
    QList<TCustomFormulCalc*> bound = m_enginesOfData.value(Data);
    for (TCustomFormulCalc* away : std::as_const(m_ownedAway))
        if (away->FormulData() == Data && !bound.contains(away))
            bound.append(away);
    for (TCustomFormulCalc* calc : std::as_const(bound)) {
        calc->DataDestroyed(Data);
        if (const auto owned = m_ownedAt.constFind(calc); owned != m_ownedAt.cend()) {
            const auto at = owned.value();
            m_ownedAt.erase(owned);
            m_ownedAway.remove(calc);
            m_owned.erase(at);
        }
    }
    PulledFields.clear();
    ++m_aliasRound;
    m_aliasIndexValid = false;
    ++m_enginesGeneration;
    ContextChanged();
}

// ---- rounds ----------------------------------------------------------------------------------

void TFormulCalcManager::ClearRound()
{
    ContextChanged();
    ++m_aliasRound;
    PulledFields.clear();
    for (auto& set : m_calculated)
        set.clear();
    for (auto& set : m_suggested)
        set.clear();
}

void TFormulCalcManager::BeginCalc()
{
    ClearRound();
    forEachEngine([](TCustomFormulCalc* Calc) { Calc->ResetCache(); });
}

void TFormulCalcManager::EndCalc()
{
    ClearRound();
    m_state &= quint8(~csCreating);
}

TFormulCalcManager::TAliasFind TFormulCalcManager::FindAlias(const QString& Alias, TCustomFormulCalc* Asker,
                                                             TCustomFormulCalc*& Calc)
{
    const quint64 relations = TFormulData::RelationsGeneration();
    if (!m_aliasIndexValid || m_aliasIndexRelations != relations) {
        for (TAliasEntry& entry : m_aliases)
            entry.InSet = false;
        for (const auto& entry : m_calcsByData)
            m_aliases[UpperKey(entry.first->GetAlias())].InSet = true;
        m_aliasIndexRelations = relations;
        m_aliasIndexValid = true;
        ++m_aliasTableStamp;
    }
    TAliasHit& hit = m_aliasHits[(quint64(quintptr(Alias.constData())) * 0x9E3779B97F4A7C15ULL) >> 57];
    if (hit.Stamp != m_aliasTableStamp || hit.Alias.constData() != Alias.constData()
        || hit.Alias.size() != Alias.size()) {
        // A text made anew for the look-up (an alias with its copy number, say) is found by
        // its characters: the same text finds the same entry while the table's stamp stands.
        quint32 h = 2166136261u;
        for (const QChar c : Alias)
            h = (h ^ c.unicode()) * 16777619u;
        TAliasHit& same = m_aliasTexts[(h ^ (h >> 16)) % m_aliasTexts.size()];
        if (same.Stamp != m_aliasTableStamp || same.Alias != Alias) {
            const auto it = m_aliases.constFind(UpperKey(Alias));
            same = {Alias, it == m_aliases.constEnd() ? nullptr : &it.value(), m_aliasTableStamp};
        }
        hit = same;
    }
    const TAliasEntry* entry = hit.Entry;
    if (!entry || !entry->InSet)
        return TAliasFind::Absent;
    if (entry->CacheRound != AliasCacheStamp(relations) || entry->Group != Asker->RelatedKey(relations))
        return TAliasFind::Unknown;
    Calc = entry->Calc;
    return TAliasFind::Cached;
}

TFormulCalcManager::TLinkIndexStamp TFormulCalcManager::LinkIndexStamp() const
{
    return {m_enginesGeneration, TFieldLinkList::Generation()};
}

const std::vector<const TFormulData*>* TFormulCalcManager::LinkHolders(const QString& UpperLinkNames)
{
    static const std::vector<const TFormulData*> none;
    const TLinkIndexStamp stamp = LinkIndexStamp();
    if (!(m_linkHoldersStamp == stamp)) {
        m_linkHolders.clear();
        for (const auto& [data, calc] : m_calcsByData) {
            if (CalcOfData(data) != calc || !calc->FormulData())
                continue;
            for (const QString& name : calc->FieldLinks().UpperLinkNames())
                m_linkHolders[name].push_back(data);
        }
        m_linkHoldersStamp = stamp;
    }
    const auto it = m_linkHolders.constFind(UpperLinkNames);
    return it == m_linkHolders.cend() ? &none : &it.value();
}

TFormulCalcManager::TContextStamp TFormulCalcManager::ContextStamp() const
{
    return {m_contextRound, TFormulData::RelationsGeneration()};
}

// What a look-up finds follows from the documents and their aliases and relations (the
// relations' generation moves with any of them) and from the engines registered (the engines'
// generation): while both stand, a look-up of an earlier round finds what it found then.
quint64 TFormulCalcManager::AliasCacheStamp(quint64 Relations)
{
    if (m_aliasCacheRelations != Relations || m_aliasCacheEngines != m_enginesGeneration) {
        m_aliasCacheRelations = Relations;
        m_aliasCacheEngines = m_enginesGeneration;
        ++m_aliasCacheStamp;
    }
    return m_aliasCacheStamp;
}

void TFormulCalcManager::CacheAlias(const QString& Alias, TCustomFormulCalc* Asker, TCustomFormulCalc* Calc)
{
    const qsizetype keys = m_aliases.size();
    QString key = UpperKey(Alias);
    TAliasEntry& entry = m_aliases[key];
    if (m_aliases.size() != keys)
        ++m_aliasTableStamp;
    const quint64 relations = TFormulData::RelationsGeneration();
    entry.CacheRound = AliasCacheStamp(relations);
    entry.Group = Asker->RelatedKey(relations);
    entry.Calc = Calc;
}

void TFormulCalcManager::Recalculate(TFormulField* Sender, const TRecalcOptions& Options,
                                     const QList<TCustomFormulCalc*>* Calcs)
{
    ++m_recalcDepth;
    Finally done{[this] {
        VerifyFlag = false;
        EndCalc();
        --m_recalcDepth;
        ContextChanged();
    }};
    BeginCalc();
    VerifyFlag = Options.Verify;
    QList<TCustomFormulCalc*> engines;
    if (Calcs)
        engines = *Calcs;
    else
        forEachEngine([&](TCustomFormulCalc* Calc) { engines.append(Calc); });
    if (Options.Full) {
        // each document once, however many of the engines reach it
        const quint64 reset = TFormulData::NewResetMark();
        for (TCustomFormulCalc* calc : std::as_const(engines))
            if (calc->FormulData())
                calc->FormulData()->ResetCalcState(false, false, QStringLiteral("calc"), reset);
    }
    // Attachments are reached through their main documents. A full recalculation calculates
    // and checks the documents related to its own with it, but resets the findings of them
    // all first: a return that one before it in the list has so reached (a couple's linked
    // returns) would leave the findings of the others reset and check itself alone. A check
    // leaves it out; a calculation runs it (each return's figures as its own recalculation
    // gives them), and its related documents are checked together once more after the last.
    std::vector<TCustomFormulCalc*> reached;
    for (TCustomFormulCalc* calc : std::as_const(engines)) {
        if (!calc->FormulData() || calc->FormulData()->MainDataCount() != 0)
            continue;
        if (Options.Full && CalculatedEngines(Options.Verify).contains(calc)) {
            if (Options.Verify)
                continue;
            reached.push_back(calc);
        }
        calc->Recalc(Sender, Options);
    }
    if (reached.empty())
        return;
    // a round of its own: the documents' checks from the values the calculation left
    BeginCalc();
    for (TCustomFormulCalc* calc : reached)
        if (!CalculatedEngines(true).contains(calc))
            calc->Recalc(Sender, {.Verify = true, .ReportChecks = Options.ReportChecks, .Full = true});
}

void TFormulCalcManager::CheckAll(bool ReportChecks)
{
    Recalculate(nullptr, {.Verify = true, .ReportChecks = ReportChecks, .Full = true});
}

void TFormulCalcManager::CheckDocument(TFormulData* Data, bool ReportChecks)
{
    TCustomFormulCalc* calc = CalcOfData(Data);
    if (!calc)
        return;
    TFormulCalcManager* manager = calc->CalcManager();
    if (manager)
        manager->BeginCalc();
    Finally done{[manager] {
        if (manager)
            manager->EndCalc();
    }};
    calc->Recalc(nullptr, {.Verify = true, .ReportChecks = ReportChecks, .Full = true});
}

// ---- attachments -----------------------------------------------------------------------------

QList<TCustomFormulCalc*> TFormulCalcManager::EnginesOf(std::initializer_list<TFormulData*> Datas) const
{
    QList<TCustomFormulCalc*> engines;
    for (TFormulData* data : Datas)
        if (TCustomFormulCalc* calc = CalcOfData(data))
            engines.append(calc);
    return engines;
}

void TFormulCalcManager::ConnectToMainForm(TFormulData* Data, const QString& Alias, TFormulData* MainData,
                                           bool DoRecalc)
{
    if (!Data)
        return;
    Data->SetAlias(Alias);
    Data->AddMainData(MainData);
    if (!DoRecalc) {
        if (TCustomFormulCalc* calc = CalcOfData(Data))
            calc->SetAliasSymbol(Data->GetAlias());
        return;
    }
    m_state |= csConnecting;
    Finally done{[this] { m_state &= quint8(~csConnecting); }};
    const QList<TCustomFormulCalc*> mains = EnginesOf({MainData});
    Recalculate(nullptr, {.Full = true}, &mains);
    if (TCustomFormulCalc* calc = CalcOfData(Data)) {
        calc->SetAliasSymbol(Data->GetAlias());
        calc->Recalc(nullptr, {.Full = true});
    }
}

void TFormulCalcManager::DisconnectSubForm(TFormulData* Data, TFormulData* MainData)
{
    if (!Data || Data->MainDataCount() == 0)
        return;
    m_state |= csDisconnecting;
    TCustomFormulCalc* calc = CalcOfData(Data);
    Finally done{[this, calc] {
        if (calc)
            calc->SetExcluded(false);
        m_state &= quint8(~csDisconnecting);
    }};
    QList<TCustomFormulCalc*> engines;
    if (MainData) {
        engines = EnginesOf({MainData});
    } else {
        for (int i = 0; i < Data->MainDataCount(); ++i)
            if (TCustomFormulCalc* main = CalcOfData(Data->GetMainData(i)))
                engines.append(main);
    }
    // the main documents are computed first as if the attachment were gone
    if (calc)
        calc->SetExcluded(true);
    Recalculate(nullptr, {.Full = true}, &engines);
    if (MainData) {
        Data->RemoveMainData(MainData);
    } else {
        while (Data->MainDataCount() > 0)
            Data->RemoveMainData(Data->GetMainData(0));
    }
    if (calc)
        engines.append(calc);
    Recalculate(nullptr, {.Full = true}, &engines);
}

void TFormulCalcManager::DisconnectSubForms(TFormulData* Data)
{
    if (!Data)
        return;
    for (int i = Data->SubDataCount() - 1; i >= 0; --i)
        if (i < Data->SubDataCount())
            DisconnectSubForm(Data->GetSubData(i), nullptr);
}
