/*
 * Keeps the calculation engines of a set of form documents, finds them by alias, document or
 * field, and runs recalculations over them. Engines sit in a list sorted by alias, in a list and a
 * hash keyed by document, and in m_owned when CreateCalc made them. A recalculation is a round:
 * BeginCalc empties what was cached, Recalc runs on the chosen engines, EndCalc empties the caches
 * again. Lookup tables are not patched when engines come or go; counters are raised and the next
 * lookup rebuilds the table.
 */
#include "formmodel/FormulCalcManager.h"

#include "base/Cp1250.h"
#include "formmodel/FormulData.h"
#include "formmodel/PITFormulCalc.h"
#include "formmodel/PITUnitManager.h"
#include "formmodel/ScopeExit.h"
#include "formmodel/UpperKeys.h"

#include <algorithm>

TFormulCalcManager::TFormulCalcManager() = default;

TFormulCalcManager::~TFormulCalcManager()
{
    // RegisterCalc returns at once when this is set, so the lists walked below cannot gain entries
    // from an engine's reaction.
    m_destroying = true;
    // engines made elsewhere outlive the manager: they forget it
    for (const auto& entry : m_calcsByAlias)
        entry.second->ManagerDestroyed(this);
    // An engine entered in several lists is told once per list, so ManagerDestroyed has to bear
    // repeated calls.
    for (const auto& entry : m_calcsByData)
        entry.second->ManagerDestroyed(this);
    for (const auto& owned : m_owned)
        owned->ManagerDestroyed(this);
    // Freed here rather than with the members, so the other lists still exist while the engines'
    // destructors run.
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
    const auto byEngine = [Calc](const auto& Entry) { return Entry.second == Calc; };
    // The alias entry is made once per engine. A document without an alias takes the engine's
    // symbol first, because its alias becomes the key.
    if (std::none_of(m_calcsByAlias.begin(), m_calcsByAlias.end(), byEngine)) {
        if (Data && Data->GetAlias().isEmpty())
            Data->SetAlias(Calc->GetAliasSymbol());
        const QString key = Data ? Data->GetAlias() : Calc->GetAliasSymbol();
        // Finds the first entry not below the key, which keeps the list sorted: with A and C
        // present, B goes in at index 1.
        const auto at = std::lower_bound(m_calcsByAlias.begin(), m_calcsByAlias.end(), key,
                                         [](const auto& Entry, const QString& Key) {
                                             return CompareTextPL(Entry.first, Key) < 0;
                                         });
        // a second engine under an alias already present is not entered
        if (at == m_calcsByAlias.end() || !SameTextPL(at->first, key))
            m_calcsByAlias.insert(at, {key, Calc});
    }
    if (!Data)
        return;
    if (Data->GetAlias().isEmpty())
        Data->SetAlias(Calc->GetAliasSymbol());
    // The first engine registered for a document stays its engine; a later one does not replace
    // it. List and hash are filled together and must stay in step.
    if (!CalcOfData(Data)) {
        m_calcsByData.emplace_back(Data, Calc);
        m_calcOfData.insert(Data, Calc);
    }
}

// Entries are removed by engine and the document argument is not used. m_owned is left alone, so
// unregistering does not free an engine.
void TFormulCalcManager::UnregisterCalc(TFormulData*, TCustomFormulCalc* Calc)
{
    const auto byEngine = [Calc](const auto& Entry) { return Entry.second == Calc; };
    std::erase_if(m_calcsByAlias, byEngine);
    std::erase_if(m_calcsByData, byEngine);
    m_calcOfData.removeIf([Calc](const auto& Entry) { return Entry.value() == Calc; });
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
    // The entry stays in the table, but round 0 makes FindAlias answer Unknown instead of handing
    // out the pointer. This works as long as m_aliasRound is not 0 itself.
    for (TAliasEntry& entry : m_aliases)
        if (entry.Calc == Calc)
            entry.CacheRound = 0;
    if (LastEngine == Calc)
        LastEngine = nullptr;
    if (FailedCalc == Calc)
        FailedCalc = nullptr;
}

void TFormulCalcManager::UpdateCalcAlias(TFormulData*, TCustomFormulCalc* Calc)
{
    if (!Calc)
        return;
    const QString alias = Calc->GetAliasSymbol();
    const auto it = std::find_if(m_calcsByAlias.begin(), m_calcsByAlias.end(),
                                 [Calc](const auto& Entry) { return Entry.second == Calc; });
    if (it != m_calcsByAlias.end())
        it->first = alias;
    // An engine left out because its first alias was taken (a numbered copy of an attachment
    // is made under its form symbol first) is entered under its new alias.
    else if (Calc->CalcManager() == this && !FindCalcByAlias(alias))
        m_calcsByAlias.emplace_back(alias, Calc);
    else
        return;
    // RegisterCalc searches this list by halves and needs it sorted. A rename may produce equal
    // aliases; the stable sort keeps their relative order, and FindCalcByAlias returns the first.
    std::stable_sort(m_calcsByAlias.begin(), m_calcsByAlias.end(),
                     [](const auto& A, const auto& B) { return CompareTextPL(A.first, B.first) < 0; });
}

TCustomFormulCalc* TFormulCalcManager::CalcOfData(const TFormulData* Data) const
{
    return Data ? m_calcOfData.value(Data, nullptr) : nullptr;
}

// Walks the alias list, so an engine left out there because its alias was taken is not found,
// although CalcOfData may know it.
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
    for (const auto& entry : m_calcsByAlias)
        if (SameTextPL(entry.first, Alias))
            return entry.second;
    return nullptr;
}

// The manager keeps ownership of the returned engine, which lives until DataDestroyed for its
// document or the manager's destructor. With Reuse, an engine already registered for the document
// is returned instead.
TCustomFormulCalc* TFormulCalcManager::CreateCalc(TFormulData* Data, bool Reuse)
{
    if (Reuse)
        if (TCustomFormulCalc* existing = CalcOfData(Data))
            return existing;
    // Stays set after the return; EndCalc of a later round clears it.
    m_state |= csCreating;
    const TRPITUnitManager* unit = Data && PITUnitManager() ? PITUnitManager()->FindUnit(Data->FormSymbol) : nullptr;
    std::unique_ptr<TPITFormulCalc> calc;
    if (unit) {
        // CalcClass is a factory that may be unset or give nothing; the plain TPITFormulCalc then
        // serves the unit. Without a unit a TFormulCalc is made.
        if (unit->CalcClass)
            calc = unit->CalcClass();
        if (!calc)
            calc = std::make_unique<TPITFormulCalc>();
        calc->LinkedFieldTabs = unit->LinkedFieldTabs;
    } else {
        calc = std::make_unique<TFormulCalc>();
    }
    TPITFormulCalc* raw = calc.get();
    // Ownership passes to the list before the engine is bound. The raw pointer stays good when the
    // vector grows, since only the owning pointers move.
    m_owned.push_back(std::move(calc));
    raw->SetCalcManager(this);
    raw->SetFormulData(Data);
    return raw;
}

void TFormulCalcManager::DataDestroyed(TFormulData* Data)
{
    if (!Data)
        return;
    // Engines are gathered from all three lists before one is told, because a single list may lack
    // some: a second engine under a taken alias is not in the first, one never registered only in
    // m_owned.
    QList<TCustomFormulCalc*> bound;
    for (const auto& entry : m_calcsByAlias)
        if (entry.second->FormulData() == Data)
            bound.append(entry.second);
    for (const auto& entry : m_calcsByData)
        if ((entry.first == Data || entry.second->FormulData() == Data) && !bound.contains(entry.second))
            bound.append(entry.second);
    for (const auto& owned : m_owned)
        if (owned->FormulData() == Data && !bound.contains(owned.get()))
            bound.append(owned.get());
    for (TCustomFormulCalc* calc : std::as_const(bound)) {
        // The engine is told before it may be freed. One made elsewhere has no entry in m_owned
        // and is only told.
        calc->DataDestroyed(Data);
        std::erase_if(m_owned, [calc](const auto& Owned) { return Owned.get() == calc; });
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
    // Outdates every cached alias at once without touching the table: an entry cached in round 7
    // no longer matches when the counter is 8.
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
    // A copy is walked, so changes to m_calcsByAlias during ResetCache cannot invalidate the loop.
    const auto engines = m_calcsByAlias;
    for (const auto& entry : engines)
        entry.second->ResetCache();
}

void TFormulCalcManager::EndCalc()
{
    ClearRound();
    m_state &= quint8(~csCreating);
}

// Absent means that no registered document has the alias. Unknown means that one has it but
// nothing was cached in this round; the answer can then be stored through CacheAlias. Calc is
// written only for Cached.
TFormulCalcManager::TAliasFind TFormulCalcManager::FindAlias(const QString& Alias, TCustomFormulCalc*& Calc)
{
    const quint64 relations = TFormulData::RelationsGeneration();
    // Rebuilt after engines or document relations changed. Old keys stay with InSet false, which
    // reads as Absent.
    if (!m_aliasIndexValid || m_aliasIndexRelations != relations) {
        for (TAliasEntry& entry : m_aliases)
            entry.InSet = false;
        for (const auto& entry : m_calcsByData)
            m_aliases[UpperKey(entry.first->GetAlias())].InSet = true;
        m_aliasIndexRelations = relations;
        m_aliasIndexValid = true;
        // New keys may move the entries, so the pointers held in m_aliasHits must not be used
        // again; a new stamp voids them all.
        ++m_aliasTableStamp;
    }
    // The slot comes from the address of the text, not its letters. The shift leaves the top 7
    // bits, so slots run from 0 to 127: addresses 0x10 and 0x20 give 113 and 99.
    TAliasHit& hit = m_aliasHits[(quint64(quintptr(Alias.constData())) * 0x9E3779B97F4A7C15ULL) >> 57];
    // Same address and same length count as the same text, which spares the upper-casing and the
    // table search. Failed searches are kept too, as a null Entry.
    if (hit.Stamp != m_aliasTableStamp || hit.Alias.constData() != Alias.constData()
        || hit.Alias.size() != Alias.size()) {
        const auto it = m_aliases.constFind(UpperKey(Alias));
        hit = {Alias, it == m_aliases.constEnd() ? nullptr : &it.value(), m_aliasTableStamp};
    }
    const TAliasEntry* entry = hit.Entry;
    if (!entry || !entry->InSet)
        return TAliasFind::Absent;
    if (entry->CacheRound != m_aliasRound)
        return TAliasFind::Unknown;
    Calc = entry->Calc;
    return TAliasFind::Cached;
}

TFormulCalcManager::TLinkIndexStamp TFormulCalcManager::LinkIndexStamp() const
{
    return {m_enginesGeneration, TFieldLinkList::Generation()};
}

// The name must already be upper-cased. The result is not null, even for an unknown name, and
// points into the index, so it holds only until the next rebuild.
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

void TFormulCalcManager::CacheAlias(const QString& Alias, TCustomFormulCalc* Calc)
{
    const qsizetype keys = m_aliases.size();
    TAliasEntry& entry = m_aliases[UpperKey(Alias)];
    // A new key may move the entries, and a hit may have recorded this alias as missing; both call
    // for a new stamp.
    if (m_aliases.size() != keys)
        ++m_aliasTableStamp;
    entry.CacheRound = m_aliasRound;
    entry.Calc = Calc;
}

void TFormulCalcManager::Recalculate(TFormulField* Sender, bool Verify, bool ReportChecks,
                                     const QList<TCustomFormulCalc*>* Calcs, bool Full, bool SuggestOnly)
{
    ++m_recalcDepth;
    // Runs however the function is left, so an exception in an engine does not leave the verify
    // flag, the round or the depth behind.
    Finally done{[this] {
        VerifyFlag = false;
        EndCalc();
        --m_recalcDepth;
        ContextChanged();
    }};
    BeginCalc();
    VerifyFlag = Verify;
    QList<TCustomFormulCalc*> engines;
    // A null list means every engine in the alias list; an empty list means none.
    if (Calcs)
        engines = *Calcs;
    else
        for (const auto& entry : m_calcsByAlias)
            engines.append(entry.second);
    // A pass of its own, so that no document's state is reset after another engine's Recalc has
    // already drawn on it.
    if (Full)
        for (TCustomFormulCalc* calc : std::as_const(engines))
            if (calc->FormulData())
                calc->FormulData()->ResetCalcState(true, false, false, QStringLiteral("calc"));
    // attachments are reached through their main documents
    for (TCustomFormulCalc* calc : std::as_const(engines))
        if (calc->FormulData() && calc->FormulData()->MainDataCount() == 0)
            calc->Recalc(Sender, Verify, ReportChecks, Full, SuggestOnly);
}

void TFormulCalcManager::CheckAll(bool ReportChecks)
{
    Recalculate(nullptr, true, ReportChecks, nullptr, true, false);
}

void TFormulCalcManager::CheckDocument(TFormulData* Data, bool ReportChecks)
{
    TCustomFormulCalc* calc = CalcOfData(Data);
    if (!calc)
        return;
    // The round is opened on the engine's own manager, if it has one. Recalc is called directly,
    // since Recalculate would pass over a document that has main documents.
    TFormulCalcManager* manager = calc->CalcManager();
    if (manager)
        manager->BeginCalc();
    Finally done{[manager] {
        if (manager)
            manager->EndCalc();
    }};
    calc->Recalc(nullptr, true, ReportChecks, true, false);
}

// ---- attachments -----------------------------------------------------------------------------

QList<TCustomFormulCalc*> TFormulCalcManager::EnginesOf(std::initializer_list<TFormulData*> Datas) const
{
    // Null documents and those without an engine are skipped. The list may end up empty, and
    // Recalculate then computes nothing rather than everything.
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
    Recalculate(nullptr, false, false, &mains, true, false);
    if (TCustomFormulCalc* calc = CalcOfData(Data)) {
        calc->SetAliasSymbol(Data->GetAlias());
        // Recalculate skips attachments, and this document may have just become one, so it is
        // computed by itself after the main documents.
        calc->Recalc(nullptr, false, false, true, false);
    }
}

void TFormulCalcManager::DisconnectSubForm(TFormulData* Data, TFormulData* MainData)
{
    if (!Data || Data->MainDataCount() == 0)
        return;
    m_state |= csDisconnecting;
    TCustomFormulCalc* calc = CalcOfData(Data);
    // The exclusion is lifted only on leaving, so it still holds during the second recalculation
    // below.
    Finally done{[this, calc] {
        if (calc)
            calc->SetExcluded(false);
        m_state &= quint8(~csDisconnecting);
    }};
    // Collected before unlinking, while the document can still name its main documents.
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
    Recalculate(nullptr, false, false, &engines, true, false);
    if (MainData) {
        Data->RemoveMainData(MainData);
    } else {
        while (Data->MainDataCount() > 0)
            Data->RemoveMainData(Data->GetMainData(0));
    }
    // With its last link gone the former attachment is computed in the second pass as a document
    // of its own. If another main document remains, Recalculate skips it.
    if (calc)
        engines.append(calc);
    Recalculate(nullptr, false, false, &engines, true, false);
}

void TFormulCalcManager::DisconnectSubForms(TFormulData* Data)
{
    if (!Data)
        return;
    // Goes backwards because each call shortens the list. The inner check covers a call that
    // removes more than one entry: if 3 fall to 1 after index 2, index 1 is skipped and 0 still
    // handled.
    for (int i = Data->SubDataCount() - 1; i >= 0; --i)
        if (i < Data->SubDataCount())
            DisconnectSubForm(Data->GetSubData(i), nullptr);
}
