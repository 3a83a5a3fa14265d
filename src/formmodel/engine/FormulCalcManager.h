#pragma once

#include "formmodel/engine/RecalcOptions.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QObject;
class TCustomFormulCalc;
class TFormulData;
class TFormulField;

// The engines a round has run in one kind of walk. An engine is in the set while it carries
// the set's mark in the set's place (TCustomFormulCalc::RoundMarks): emptying the set takes a
// mark no engine carries, so that a round begins with nothing to free or hash.
class TEngineSet {
public:
    // Places: one per set an engine may be in at once.
    static constexpr int Places = 4;
    explicit TEngineSet(int Place) : m_place(Place) { clear(); }
    bool contains(const TCustomFormulCalc* Calc) const;
    void insert(const TCustomFormulCalc* Calc);
    void remove(const TCustomFormulCalc* Calc);
    void clear();
    qsizetype size() const { return m_count; }
    // Moves with every change of the set: an answer about it holds while this stands.
    quint64 Changes() const { return m_changes; }

private:
    friend class TFormulCalcManager;
    int m_place;
    quint64 m_mark = 0;
    qsizetype m_count = 0;
    quint64 m_changes = 0;
    // TFormulCalcManager::AllEnginesIn's last answer, and the set's changes and the manager's
    // engines it was given under
    struct TAllIn {
        quint64 Changes = ~quint64(0);
        quint64 Engines = 0;
        bool All = false;
    };
    mutable TAllIn m_allIn;
};

// The calculation manager of one document window: it makes the engine of each document of the
// window's declaration set from the unit registered for the document's form symbol (and owns
// the engines it makes), keeps the engines by alias and by document, starts recalculations of
// one document or of the whole set, attaches and detaches attachments with the recalculations
// this needs, and holds the per-round state all engines share: the verify and auto-calc flags,
// the alias cache and the sets that keep each related engine to one recalculation per round.
// What it keeps and its counters are members: the set's, touched only by the thread that runs
// the set's recalculations (the rule of what the engine keeps, at the head of FormulCalc.h).
class TFormulCalcManager {
public:
    // State bits.
    enum : quint8 { csCreating = 1, csConnecting = 2, csDisconnecting = 4 };

    TFormulCalcManager();
    ~TFormulCalcManager();
    TFormulCalcManager(const TFormulCalcManager&) = delete;
    TFormulCalcManager& operator=(const TFormulCalcManager&) = delete;

    // The window's control, kept for the window.
    QObject* ControlWindow = nullptr;
    // The page view that shows the engine's document, or nullptr.
    std::function<void(TCustomFormulCalc* Sender, QObject*& FormulWindow)> OnGetFormulWindow;
    QObject* GetFormulWindow(TCustomFormulCalc* Calc) const;

    // ---- engines -------------------------------------------------------------------------
    void RegisterCalc(TFormulData* Data, TCustomFormulCalc* Calc);
    void UnregisterCalc(TFormulData* Data, TCustomFormulCalc* Calc);
    void UpdateCalcAlias(TFormulData* Data, TCustomFormulCalc* Calc);
    TCustomFormulCalc* CalcOfData(const TFormulData* Data) const;
    TCustomFormulCalc* FindCalcForField(const TFormulField* Field) const;
    TCustomFormulCalc* FindCalcByAlias(const QString& Alias) const;
    int CalcCount() const { return int(m_calcsByAlias.size()); }
    // By index in alias order (the first engine under each alias): a walk over every engine
    // takes Calcs() instead.
    TCustomFormulCalc* GetCalc(int Index) const;
    // Every engine: those entered by alias, in alias order, then those entered with a document
    // alone (under an alias another engine holds: separate taxpayers' returns of one form), in
    // the order entered.
    std::vector<TCustomFormulCalc*> Calcs() const;
    // The engine of Data made from its form's unit (a TFormulCalc without one); with Reuse an
    // engine Data has already is returned. The manager owns the engines it makes.
    TCustomFormulCalc* CreateCalc(TFormulData* Data, bool Reuse);
    // Data is going away: its engine is freed (when the manager made it) or let go. The
    // document does not announce its end, so whoever frees a document that has an engine (the
    // document window) calls this first.
    void DataDestroyed(TFormulData* Data);

    // ---- rounds --------------------------------------------------------------------------
    void BeginCalc();
    void EndCalc();
    // Calcs nullptr: every engine.
    void Recalculate(TFormulField* Sender, const TRecalcOptions& Options,
                     const QList<TCustomFormulCalc*>* Calcs = nullptr);
    void CheckAll(bool ReportChecks);
    void CheckDocument(TFormulData* Data, bool ReportChecks);
    void FormulsChanged() {}

    // ---- attachments ---------------------------------------------------------------------
    void ConnectToMainForm(TFormulData* Data, const QString& Alias, TFormulData* MainData, bool DoRecalc);
    // MainData nullptr: from every main document.
    void DisconnectSubForm(TFormulData* Data, TFormulData* MainData);
    void DisconnectSubForms(TFormulData* Data);

    // ---- state shared by the engines -----------------------------------------------------
    quint8 State() const { return m_state; }
    void SetCalcState(quint8 Value) { m_state = Value; }
    bool AutoCalc = false;
    bool VerifyFlag = false;
    // A writing pass is recording the checks a checking pass would give (see
    // TCustomFormulCalc::Recalc): the engines keep their messages and marks as when verifying.
    bool CheckingWhileWriting = false;
    // Set in such a pass by what makes a checking pass differ from it: a result written that
    // does not read back as calculated (the checking pass would mark it), an engine told to
    // report its checks otherwise than when fields read earlier in the pass were calculated,
    // an input check that would change its field, a nested full recalculation.
    bool CheckingNeeded = false;
    TCustomFormulCalc* LastEngine = nullptr;
    // Moves when an outermost recalculation starts: the round the engines' records of what
    // they read of other documents belong to.
    quint64 RecordRound = 0;
    // An engine begins its record of RecordRound: the end of the round walks the engines that
    // did, not every engine of the set (a batch of separate returns ends a round per return).
    void NoteRecordBegun(TCustomFormulCalc* Calc);
    // The engines that began a record of RecordRound and are entered by alias, in alias order.
    std::vector<TCustomFormulCalc*> RecordedInRound() const;
    // The engines left out of the round, and whether one of them was taken back into it after
    // the round began (what was read of it may have been stale: the writing pass is repeated).
    std::vector<TCustomFormulCalc*> Kept;
    bool KeptTakenBack = false;
    const TFormulField* KeptFor = nullptr;  // the edited field of that round
    // The document edited in the running outermost recalculation, or none.
    const TFormulData* EditedDocument = nullptr;
    // Whether every holder of a link held one value, by link and by the first document of the
    // set its holders are among, as last found; good while the stamps stand.
    struct TLinkUniformity {
        quint64 LinkedWrites = 0;
        quint64 Relations = 0;
        quint64 Engines = 0;
        quint64 Structure = 0;
        bool Uniform = false;
    };
    QHash<QPair<int, const TFormulData*>, TLinkUniformity> LinkUniformity;
    // Every pass of a full recalculation runs, also one the set would end the same without
    // (what the engines leave out is checked against it).
    bool KeepEveryPass = false;
    int RecalcDepth() const { return m_recalcDepth; }
    // This manager's key among the managers of a process.
    quint64 Id() const { return m_id; }

    // Per round: the fields pulled through links, and the engines a related engine has
    // recalculated already (calculation and suggestion, not verifying and verifying).
    QSet<const TFormulField*> PulledFields;
    TEngineSet& CalculatedEngines(bool Verify) { return m_calculated[Verify ? 1 : 0]; }
    TEngineSet& SuggestedEngines(bool Verify) { return m_suggested[Verify ? 1 : 0]; }
    // Whether every engine entered with a document is in Engines (a walk over related
    // documents then has no engine left to run).
    bool AllEnginesIn(const TEngineSet& Engines) const;
    // Whether every engine of this manager gives text-only suggestions (SuggestsTextOnly).
    bool AllSuggestTextOnly() const { return EngineAnswers().TextOnly; }
    // Whether every engine of this manager gives in a writing pass the checks it gives in a
    // checking pass (ChecksWhileWriting).
    bool AllCheckWhileWriting() const { return EngineAnswers().CheckWhileWriting; }
    // Where a look-up of Alias (letter case ignored) by the engine Asker stands: Absent when no
    // document with an engine of this manager goes by it, so that no look-up can find it (kept
    // current as documents join, leave or change their aliases); else Cached, with the engine
    // a look-up from the group of documents related to Asker's found (nullptr: none), or
    // Unknown. A look-up finds related documents only: what it found for one group is no
    // answer to another (the returns of separate taxpayers in one set).
    enum class TAliasFind { Absent, Cached, Unknown };
    TAliasFind FindAlias(const QString& Alias, TCustomFormulCalc* Asker, TCustomFormulCalc*& Calc);
    // Changes whenever the set context of an engine may change: a new round, a recalculation
    // of the whole set starting or ending, the trigger field of an engine whose trigger a set
    // context has asked for, a document joining, leaving or changing its relations. An engine
    // reads its set context again only then.
    struct TContextStamp {
        quint64 Round = 0;
        quint64 Relations = 0;
        bool operator==(const TContextStamp&) const = default;
    };
    TContextStamp ContextStamp() const;
    void ContextChanged() { ++m_contextRound; }
    // The documents (with an engine of this manager) whose engine links a field under the
    // upper-cased LinkNames, in no particular order; empty when none. Kept current as engines
    // join or leave and link lists change; LinkIndexStamp tells when it was last rebuilt.
    const std::vector<const TFormulData*>* LinkHolders(const QString& UpperLinkNames);
    struct TLinkIndexStamp {
        quint64 Engines = 0;
        quint64 Links = 0;
        bool operator==(const TLinkIndexStamp&) const = default;
    };
    TLinkIndexStamp LinkIndexStamp() const;
    // Keeps the engine a look-up of Alias by the engine Asker found (nullptr: none) for
    // FindAlias, for the askers of its group.
    void CacheAlias(const QString& Alias, TCustomFormulCalc* Asker, TCustomFormulCalc* Calc);

    // How many recalculations of any engine are running (the outermost one mends a failure),
    // and the engine whose unit routine an overflow or silent abort left first.
    int RecalcNesting = 0;
    TCustomFormulCalc* FailedCalc = nullptr;

    // Per run of this manager's engines, never shared with another window's: for each kind of
    // walk over related documents the documents it stands in (nested walks of one kind do not
    // enter them again), and the document whose full recalculation has just reset it and its
    // related documents (the pass that starts right after it need not reset them again; taken
    // by that pass).
    enum TWalkKind { wkPrepare, wkCalculate, wkSuggest, wkCount };
    std::vector<const TFormulData*> WalkPath[wkCount];
    // For the walks that run each engine once a round: the mark that documents whose walk
    // and visit are over carry (TFormulData::WalkFinished), good while the round, the
    // relations, the engines and the set of engines run stay as they were when it was made.
    struct TWalkFinish {
        quint64 Mark = 0;
        quint64 Round = 0;
        quint64 Relations = 0;
        quint64 Engines = 0;
        const void* Run = nullptr;
    };
    TWalkFinish WalkFinish[wkCount];
    quint64 RoundStamp() const { return m_aliasRound; }
    quint64 EnginesGeneration() const { return m_enginesGeneration; }
    const TFormulData* JustReset = nullptr;

private:
    // Visit(engine) for every engine, in the order Calcs() gives them.
    template <class TVisit>
    void forEachEngine(TVisit&& Visit) const
    {
        for (const auto& entry : m_calcsByAlias)
            Visit(entry.second);
        for (const auto& entry : m_calcsByData)
            if (!m_aliasOfCalc.contains(entry.second))
                Visit(entry.second);
    }
    void ClearRound();
    void Forget(TCustomFormulCalc* Calc);
    QList<TCustomFormulCalc*> EnginesOf(std::initializer_list<TFormulData*> Datas) const;

    // Sorted by the upper-cased alias (UpperCasePL), which is the key kept: a look-up folds
    // only its own text. Equal keys keep the order they were entered in.
    using TCalcsByAlias = std::multimap<QString, TCustomFormulCalc*>;
    TCalcsByAlias m_calcsByAlias;
    // In the order entered.
    using TCalcsByData = std::list<std::pair<const TFormulData*, TCustomFormulCalc*>>;
    TCalcsByData m_calcsByData;
    QHash<const TFormulData*, TCustomFormulCalc*> m_calcOfData;  // the same, to look up
    // By engine: where it is entered in m_calcsByAlias and m_calcsByData, so that an engine
    // leaves without a search through either.
    QHash<const TCustomFormulCalc*, TCalcsByAlias::iterator> m_aliasOfCalc;
    QHash<const TCustomFormulCalc*, TCalcsByData::iterator> m_dataOfCalc;
    // The engines registered with each document, so that a document that goes finds its
    // engines without a walk over all of them, and the document each engine is registered with.
    QHash<const TFormulData*, QList<TCustomFormulCalc*>> m_enginesOfData;
    QHash<const TCustomFormulCalc*, const TFormulData*> m_boundData;
    // The engines the manager made, in the order made, with where each one stands.
    std::list<std::unique_ptr<TCustomFormulCalc>> m_owned;
    QHash<const TCustomFormulCalc*, std::list<std::unique_ptr<TCustomFormulCalc>>::iterator> m_ownedAt;
    // Engines the manager made that are not registered with it at the moment (moved to
    // another manager or left without one): a document that goes looks among them too.
    QSet<TCustomFormulCalc*> m_ownedAway;
    void BindData(const TFormulData* Data, TCustomFormulCalc* Calc);
    void UnbindData(TCustomFormulCalc* Calc);
    quint8 m_state = 0;
    // NoteRecordBegun's engines, of the round m_recordedRound.
    std::vector<TCustomFormulCalc*> m_recorded;
    quint64 m_recordedRound = 0;
    TEngineSet m_calculated[2] = {TEngineSet(0), TEngineSet(1)};
    TEngineSet m_suggested[2] = {TEngineSet(2), TEngineSet(3)};
    // One entry per upper-cased alias, so that a look-up hashes its alias once: whether a
    // document of the set goes by it (the alias index), and what a look-up found while the
    // set stood as AliasCacheStamp tells. A change moves the stamp instead of emptying the
    // table.
    struct TAliasEntry {
        bool InSet = false;
        quint64 CacheRound = 0;
        // the group of related documents (TFormulData::RelatedKey) the look-up was made for
        const void* Group = nullptr;
        TCustomFormulCalc* Calc = nullptr;
    };
    QHash<QString, TAliasEntry> m_aliases;
    // Moves whenever the documents, their aliases and relations (Relations: their generation
    // now), or the engines registered may have changed since the last ask.
    quint64 AliasCacheStamp(quint64 Relations);
    quint64 m_aliasCacheStamp = 1;
    quint64 m_aliasCacheRelations = 0;
    quint64 m_aliasCacheEngines = 0;
    // The entries recent look-ups found, by where the alias text is stored: aliases are mostly
    // literals and members that keep their storage, so a repeated look-up needs neither the
    // case mapping nor the hash. A slot holds the text, which keeps its storage from being
    // reused for another text; it is good while m_aliasTableStamp (moved whenever the table
    // gains a key, which may move its entries) is the slot's.
    struct TAliasHit {
        QString Alias;
        const TAliasEntry* Entry = nullptr;
        quint64 Stamp = 0;
    };
    std::array<TAliasHit, 128> m_aliasHits;
    // The same entries by the alias's characters, for texts whose storage is new.
    std::array<TAliasHit, 64> m_aliasTexts;
    quint64 m_aliasTableStamp = 1;
    quint64 m_aliasRound = 1;
    int m_recalcDepth = 0;
    bool m_destroying = false;
    quint64 m_contextRound = 1;
    quint64 m_aliasIndexRelations = 0;
    bool m_aliasIndexValid = false;
    quint64 m_enginesGeneration = 1;  // moves when an engine joins or leaves
    // This manager's number, never another's, even after it is gone (TFormulData::EngineEntry).
    const quint64 m_id;
    struct TEngineAnswers {
        quint64 Engines = 0;  // never the generation: the first ask gathers
        quint64 Declarations = 0;
        bool TextOnly = true;
        bool CheckWhileWriting = true;
    };
    const TEngineAnswers& EngineAnswers() const;
    mutable TEngineAnswers m_engineAnswers;
    QHash<QString, std::vector<const TFormulData*>> m_linkHolders;
    TLinkIndexStamp m_linkHoldersStamp;
};

// One calculation round of a manager (nothing without one) for as long as the guard lives:
// begun when it is made, ended however the scope is left, a throw included.
class TCalcRound {
public:
    explicit TCalcRound(TFormulCalcManager* Manager) : m_manager(Manager)
    {
        if (m_manager)
            m_manager->BeginCalc();
    }
    explicit TCalcRound(TFormulCalcManager& Manager) : TCalcRound(&Manager) {}
    ~TCalcRound()
    {
        if (m_manager)
            m_manager->EndCalc();
    }
    TCalcRound(const TCalcRound&) = delete;
    TCalcRound& operator=(const TCalcRound&) = delete;

private:
    TFormulCalcManager* m_manager;
};
