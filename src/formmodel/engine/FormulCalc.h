#pragma once

// ==== The rule of what the engine keeps ======================================================
//
// The engine leaves work out only where an answer it kept is sure to be the one the work would
// give again. Every kept answer is kept with the stamps of what it was found from, and is used
// only while each of those stamps still reads as it did when the answer was kept. A stamp is a
// counter that moves, never back, with every change of what it stands for.
//
// What is kept. Per engine: the record of what its last round read of other documents
// (TReadRecord), the partners of each pulled link with the stamps they were found by
// (TPullPartners), whether the last pull of a link found every partner holding its value (its
// quiet stamps), the round the engine is left out of (m_keptRound) and when what it read was
// last found to hold in it (m_held*), the documents its links reach (m_linkDocuments), the
// documents a walk from its document visits, in the walk's order (m_walkOrder). Per set, in
// the manager: alias look-ups, the engine of each document (also on the document,
// EngineEntry, with the manager's EnginesGeneration), link holders and whether they hold one
// value, the marks of finished walks, the engines' answers. Per field: the marks of the pass
// (calculated, read in it), and per link the holders found settled in their pass. Per thread:
// every link names text the link lists have had, once, with its number (LinkIdOf); the lists'
// lines hold these copies. A text keeps its number and its copy while the thread lives, so
// nothing kept from them goes stale.
//
// Which change moves which counter:
//   a field's value ....................... its document's FieldChanges; where a link reads the
//                                           field, also its document's LinkedWrites and
//                                           TFormulData::AllLinkedWrites
//   a field's symbols, kind, choice group or links, a field list
//                                           TFormulField::StructureGeneration
//   a document's alias, form symbol, main, sub or linked documents
//                                           TFormulData::RelationsGeneration
//   a link line added to or cleared from an engine's list
//                                           TFieldLinkList::Generation
//   an engine joining or leaving the set, or taking another alias
//                                           the manager's EnginesGeneration
//   a unit's declarations ................. UnitDeclarationsGeneration
//   a mark of the pass cleared (a field may stop being settled), a suggestion pass begun
//                                           TFormulField::SettledGeneration
//   a value changed after it was read in the pass, not by its own calculation (or a document taken back)
//                                           TFormulField::StaleChanges (the manager's KeptTakenBack)
//   an outermost recalculation begun ...... the manager's RecordRound
// A change that moves none of the counters its readers keep makes a kept answer stale: that is
// the fault this rule guards against, and the edit sweep (a set whose every position is typed,
// against a copy that keeps every pass: KeepEveryPass) is there to find it.
//
// When a document is left out of a recalculation (KeepUnchanged; only an edit's, outermost and
// recording its checks while writing): its engine's last round was an edit's whole
// recalculation that ended as it should and changed none of its values; no other document
// wrote into it in that round; its FieldChanges, the relations, the engines and the structure
// stand as at that round's end; it asks for its checks as this recalculation does; the trigger
// fields it asked of other engines give what they gave. As the round goes, every position it
// read of another document must still read the value read, and every link it pulled must hold
// one value in all its holders (ReadsHold); where one does not, the document is taken back
// into the round (Unkeep) and the writing pass is repeated. The edited document is never left
// out.
//
// Threads. A set's engines, their manager and everything kept per engine, per set or per field
// are touched only by the thread that runs the set's recalculations (the window's, or the
// batch's): plain members, nothing locked. The counters only engines move (SettledGeneration,
// StaleChanges, the marks of walks, the link lists' Generation, LinkIdOf's numbers and texts)
// are compared only on that thread: one per thread (thread_local), so that engines on another
// thread neither move nor see them. The counters of the data (StructureGeneration,
// RelationsGeneration, AllLinkedWrites, UnitDeclarationsGeneration) move with changes of
// definitions, documents and fields. The declaration generation runs on a thread of its own
// but makes, writes and reads no field there: it hands every access to a document to the
// window's thread and waits for it (TDocumentThreadScope, checked in debug builds), so the
// documents and these counters move only on the thread that keeps them. The counters are one
// per process, atomic all the same, so that a stamp taken on the engines' thread would see a
// change made on any other thread once that thread has handed back. A document's own counters
// (FieldChanges, LinkedWrites) are members written by the thread that keeps the document. A memo of a plain conversion (texts read as amounts
// or dates, number writings) is kept per thread: any thread that reads values may use it
// without a lock.
// =============================================================================================

#include "base/Currency.h"
#include "formmodel/engine/FieldLinks.h"
#include "formmodel/engine/RecalcOptions.h"
#include "formmodel/fields/FormulField.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TFormulCalcManager;
class TFormulData;
class TSetUpRun;

// A row of a unit's sub-field table.
struct TRTabPodpol {
    quint16 Field = 0;     // the parent position
    quint16 SubField = 0;  // the symbol the new sub-field gets
    QString Label;         // its short label ("91a")
    QString Caption;       // its long text; the character 255 breaks the line
};

// A range of field numbers for calculation and tab orders; it runs downwards when First is
// above Last.
struct TFieldRange {
    quint16 First = 0;
    quint16 Last = 0;
};

// The calculation order of one engine: (key, field) entries in the order the passes take them.
// The default queue starts with the whole-document entry (key " ", no field).
class TCalcQueue {
public:
    struct Entry {
        QString Key;
        TFormulField* Field = nullptr;
    };
    // Nothing for an empty Key.
    void AddField(TFormulField* Field, const QString& Key);
    Entry Fields(int Index) const { return Entry{KeyAt(Index), FieldAt(Index)}; }
    TFormulField* FieldAt(int Index) const { return m_slots.at(size_t(Index)).Field; }
    // The engine marks of the entry's field (none for the whole-document entry), read where
    // they are kept: a pass that finds most fields settled reads no field.
    quint8 MarksAt(int Index) const
    {
        const TSlot& slot = m_slots[size_t(Index)];
        // the marks of a field stay where the list that owns it put them when it took it,
        // before any queue could take the field
        Q_ASSERT(!slot.Field || slot.Marks == slot.Field->MarksAddress());
        return *slot.Marks;
    }
    int Count() const { return int(m_slots.size()); }
    bool IsEmpty() const { return m_slots.empty(); }
    void Clear()
    {
        m_slots.clear();
        m_keys = {};
        ++m_version;
    }
    // Moves whenever an entry is added, the queue cleared or sorted.
    quint64 Version() const { return m_version; }
    // Room for exactly Count entries: every document of a large set keeps its queue.
    void Reserve(int Count) { m_slots.reserve(size_t(Count)); }
    // By key, letter case ignored; entries with equal keys keep their order.
    void Sort();

private:
    QString KeyAt(int Index) const;

    // what a pass reads of each entry, side by side; the keys apart, as only sorting reads them
    struct TSlot {
        TFormulField* Field;
        const quint8* Marks;
    };
    std::vector<TSlot> m_slots;
    // Empty while every key is its field's Symbol, as in a queue of a unit's calculation
    // order; from the first other key on, every entry's key.
    std::vector<QString> m_keys;
    quint64 m_version = 0;
};

// The engine of one form document. It runs the calculation and suggestion passes over its
// document in calculation order, reads fields lazily (a read calculates the field first, and
// per-field marks keep each field to one run per pass), writes results or, in verify mode,
// compares them and records mismatches and messages, and keeps the field links that carry
// shared values between the documents of a declaration set. The related documents' engines
// are reached through the calculation manager; an engine never owns a document.
// The engine proper is TPITFormulCalc; this class holds what does not depend on a unit.
class TCustomFormulCalc {
public:
    TCustomFormulCalc();
    virtual ~TCustomFormulCalc();
    TCustomFormulCalc(const TCustomFormulCalc&) = delete;
    TCustomFormulCalc& operator=(const TCustomFormulCalc&) = delete;

    // ---- binding -------------------------------------------------------------------------
    TFormulData* FormulData() const { return m_formulData; }
    virtual void SetFormulData(TFormulData* Value);
    TFormulCalcManager* CalcManager() const { return m_calcManager; }
    void SetCalcManager(TFormulCalcManager* Value);
    // The document's alias (or form symbol) when a document is bound, else the stored one.
    QString GetAliasSymbol() const;
    void SetAliasSymbol(const QString& Value);
    // The document is going away: the engine forgets it and its queue.
    void DataDestroyed(TFormulData* Data);
    void ManagerDestroyed(TFormulCalcManager* Manager);

    // ---- calculation ---------------------------------------------------------------------
    virtual void CalcField(TFormulField* Field, bool Force);
    virtual void CalculateAll(bool ClearErrors);
    virtual void Prepare(bool ClearErrors);
    // The recalculation of the document with its related documents. Sender is the edited field,
    // or nullptr.
    virtual void Recalc(TFormulField* Sender, TRecalcOptions Options);
    // Called on every engine when a round begins; a unit drops what it cached.
    virtual void ResetCache() {}
    // Whether a suggestion pass of this engine gives nothing but the suggestions of the fields
    // it passes (their visible texts) and messages: no value, no other field, no throw.
    virtual bool SuggestsTextOnly() const { return false; }
    // Whether a writing pass of this engine, told to record its checks (messages, marks of a
    // result, the input checks of values no rule wrote), gives the same ones as a checking pass
    // would from the same values: nothing it does depends on verifying otherwise.
    virtual bool ChecksWhileWriting() const { return false; }
    // The field of the own document; an empty SubSymbol never finds a sub-field.
    virtual TFormulField* FindField(const QString& Symbol, const QString& SubSymbol) const;
    virtual TCustomFormulCalc* FindCalc(const QString& Alias);
    virtual QString GetTriggerSymbol() const;
    virtual QString GetTriggerSymbolOf(const QString& Alias);

    // ---- questions answered from the unit (nothing here) ---------------------------------
    virtual QString GetDescription() { return QString(); }
    virtual bool FieldFunctionExec(const QString& Symbol, const QString& SubSymbol);

    // ---- flags ---------------------------------------------------------------------------
    // The manager holds the flag that counts.
    bool GetAutoCalc();
    void SetAutoCalc(bool Value);
    bool IsVerifying() const;
    void SetVerifying(bool Value);
    // Messages and marks of results are kept: when verifying, or when a writing pass records
    // the checks (and without a manager, when nothing else runs them).
    bool RecordsChecks() const;
    // Raised by a rule around a result whose field it bounds, while the value typed over that
    // result lies beyond the bound: a lock would keep the value only for the rule to refuse
    // it, so the note of the typed value offers none.
    bool TypedOverBeyondBound = false;
    // Where the user types the amount of Field's position instead, when the calculation takes
    // it from an attachment of the set (empty otherwise): From names the attachment it comes
    // from ("z załącznika PIT-28/A"), Where the position that takes the amount ("w poz. 15
    // załącznika PIT-28/A"). The note of a value typed over the result and the line of an
    // entry the calculation replaced name it, and offer no lock: a locked figure would no
    // longer agree with the attachment the return declares.
    struct TEntryPlace {
        QString From;
        QString Where;
    };
    virtual TEntryPlace TypedEntryPlace(const TFormulField* Field) const;
    void SetSkipVerify(bool Value) { m_skipVerify = Value; }
    bool GetSkipVerify() const { return m_skipVerify; }
    void SetRepeatPass(bool Value) { m_repeatPass = Value; }
    bool GetRepeatPass() const { return m_repeatPass; }
    void SetSuggestMode(bool Value)
    {
        if (Value && !m_suggestMode)
            TFormulField::NoteUnsettled();
        m_suggestMode = Value;
    }
    bool GetSuggestMode() const { return m_suggestMode; }
    void SetLinksDisabled(bool Value) { m_linksDisabled = Value; }
    bool GetLinksDisabled() const { return m_linksDisabled; }
    bool IsBusy() const { return m_busy; }
    bool IsPrepared() const { return m_prepared; }
    // A prepared engine is noted on its document, for the preparation of a related
    // document's calculation to find (TFormulData::UnprepareRelated).
    void SetPrepared(bool Value);
    bool IsExcluded() const { return m_excluded; }
    void SetExcluded(bool Value) { m_excluded = Value; }
    // The field being calculated. A routine given it may read its value as it stands, so it
    // counts as read.
    TFormulField* CurrentField() const
    {
        if (m_currentField)
            m_currentField->MarkReadInPass();
        return m_currentField;
    }
    TFormulField* MessageField() const { return m_messageField; }
    void SetMessageField(TFormulField* Field) { m_messageField = Field; }
    TFormulField* TriggerField() const { return m_triggerField; }
    TCalcQueue& CalcQueue() { return m_calcQueue; }

    // The checks that only a full check reports are wanted: units ask it, and the answer is
    // recorded as read.
    bool ReportChecks();
    // In a suggestion pass reads give the value instead of the visible text.
    bool UseValueText = false;
    // The marks of the manager's sets of engines run in a round (TEngineSet), by place.
    mutable quint64 RoundMarks[4] = {};
    // Fired at the end of every Recalc that ran.
    std::function<void(TCustomFormulCalc*)> OnAfterCalc;

    // ---- what the calculation takes from other documents ----------------------------------
    // Every read the engine's calculation makes of another document of the set is recorded
    // here, in the round it is made: a position read (its field and the value read), a pull of
    // a linked field (also one that reads nothing, as the field was pulled already, links are
    // off or no partner changed), the trigger field of another engine asked for, and the
    // checks the recalculation was asked to report. A write into the document by another one,
    // or a calculation of its fields that another one forces, is marked on it. The record of
    // the last round the engine ran in is kept until it runs again.
    struct TReadRecord {
        struct TRead {
            const TFormulField* Field = nullptr;
            QVariant Value;
            TRffCaches Caches;  // what its typed reads gave
        };
        std::vector<TRead> Reads;
        std::vector<const TFormulField*> Pulls;
        std::vector<std::pair<const TCustomFormulCalc*, QString>> Triggers;
        // whether the calculation asked for the checks, and what it was told
        bool ChecksAsked = false;
        bool ReportChecks = false;
        // the round it holds (TFormulCalcManager::RecordRound), and the last round another
        // document wrote into this one
        quint64 Round = 0;
        quint64 WrittenRound = 0;
        // The round was an edit's whole recalculation that ended as it should: the document
        // then held what it holds now while its field changes, the relations and the engines
        // stand as they stood at its end. The edit's engine and the symbol of its field.
        bool Complete = false;
        quint64 FieldChanges = 0;
        quint64 Relations = 0;
        quint64 Engines = 0;
        quint64 Structure = 0;
        // Every link the calculation pulled held one value in all its holders at the end of
        // the round, and the linked writes of all documents then.
        bool PullsUniform = false;
        quint64 LinkedWrites = 0;
        // The document's values as the round found them, and whether the round ended with
        // the same: its calculation then changed nothing, and calculates the same again from
        // the same reads.
        std::vector<std::pair<QVariant, TRffCaches>> Before;
        bool FixedPoint = false;
        const TCustomFormulCalc* EditEngine = nullptr;
        QString EditSymbol;
    };
    const TReadRecord& ReadRecord() const { return m_readRecord; }
    // The field of Calc's document, read by this engine through Calc.
    void RecordRead(const TCustomFormulCalc* Calc, const TFormulField* Field);
    void RecordPull(const TFormulField* Field);
    void RecordTrigger(const TCustomFormulCalc* Calc, const QString& Symbol);
    // Another document writes into this one, or has its fields calculated.
    void MarkWrittenByOther();
    // Left out of this round's calculation: its results and messages stay as its last round
    // left them (see KeepUnchanged).
    bool KeptInRound() const;

    // ---- documents of the set ------------------------------------------------------------
    TCustomFormulCalc* LookupCalc(const QString& Alias);
    // The group of documents related to the own one (TFormulData::RelatedKey); Relations is
    // the relations' generation now. Kept while it stands: every look-up by alias asks it.
    const void* RelatedKey(quint64 Relations)
    {
        if (m_relatedKey.Relations == Relations && m_relatedKey.Of == m_formulData && m_relatedKey.Of) [[likely]]
            return m_relatedKey.Key;
        return relatedKeyAnew(Relations);
    }
    TCustomFormulCalc* FindMainCalc(const QString& Alias) const;
    TCustomFormulCalc* FindSubCalc(const QString& Alias) const;

    // ---- field access --------------------------------------------------------------------
    Currency GetFieldAmount(const QString& Symbol, const QString& SubSymbol);
    long double GetFieldFloat(const QString& Symbol, const QString& SubSymbol);
    double GetFieldDate(const QString& Symbol, const QString& SubSymbol);
    qint32 GetFieldInteger(const QString& Symbol, const QString& SubSymbol);
    QString GetFieldText(const QString& Symbol, const QString& SubSymbol, bool FormulaIfEmpty = false);
    bool FieldInSet(const QString& Symbol, const QString& SubSymbol, const TChoiceSet& Set);
    QString GetFieldLabel(const QString& Symbol, const QString& SubSymbol) const;
    QString GetFieldFormulaOrText(const QString& Symbol, const QString& SubSymbol) const;

    // The same reads of position N of the own document (the field whose Symbol is N in
    // decimal, without sub-symbol); no key text is made for them.
    TFormulField* FindPositionField(int N) const;
    Currency GetFieldAmountNo(int N);
    long double GetFieldFloatNo(int N);
    double GetFieldDateNo(int N);
    qint32 GetFieldIntegerNo(int N);
    QString GetFieldTextNo(int N);
    bool FieldInSetNo(int N, const TChoiceSet& Set);

    Currency GetFieldAmountOf(const QString& Alias, const QString& Symbol, const QString& SubSymbol);
    QString GetFieldTextOf(const QString& Alias, const QString& Symbol, const QString& SubSymbol);
    double GetFieldDateOf(const QString& Alias, const QString& Symbol, const QString& SubSymbol);
    qint32 GetFieldIntegerOf(const QString& Alias, const QString& Symbol, const QString& SubSymbol);
    bool FieldInSetOf(const QString& Alias, const QString& Symbol, const QString& SubSymbol, const TChoiceSet& Set);
    // The engine of Alias for a read across documents; nullptr where the read gives nothing.
    TCustomFormulCalc* CalcForReadOf(const QString& Alias);
    // The one way a read of this engine reaches a field of another document (of Calc): the
    // field calculated first by Calc, and recorded. FieldOf finds it by position number or by
    // symbols in the document of Alias (nullptr where the read gives nothing; Calc, when given,
    // gets the engine read).
    TFormulField* ReadOther(TCustomFormulCalc* Calc, TFormulField* Field);
    TFormulField* FieldOf(const QString& Alias, int N, TCustomFormulCalc** Calc = nullptr);
    TFormulField* FieldOf(const QString& Alias, const QString& Symbol, const QString& SubSymbol,
                          TCustomFormulCalc** Calc = nullptr);
    // A field's text as this engine reads it: its value, or in a suggestion pass that did not
    // ask for values, its visible text.
    QString ReadText(const TFormulField* Field) const;

    // Results of the field being calculated.
    void SetCurrentAmount(bool BlankZero, Currency Value);
    void SetCurrentFloat(bool BlankZero, long double Value);
    void SetCurrentInteger(bool BlankZero, qint32 Value);
    void SetCurrentDate(double Value);
    void SetCurrentSet(const TChoiceSet& Set);
    void SetCurrentText(const QString& Text);
    void SetCurrentStateLock(bool Flag);

    // Any field of the own document (a missing one is made hidden); nothing in verify mode.
    void SetFieldAmount(const QString& Symbol, long double Value);
    void SetFieldAmountEx(const QString& Symbol, const QString& SubSymbol, long double Value);
    void SetFieldText(const QString& Symbol, const QString& Text);
    void SetFieldTextEx(const QString& Symbol, const QString& SubSymbol, const QString& Text);
    void SetFieldDate(const QString& Symbol, const QString& SubSymbol, double Value);
    void SetFieldTextOf(const QString& Alias, const QString& Symbol, const QString& Text,
                        const QString& SubSymbol = QString());

    // ---- messages ------------------------------------------------------------------------
    // Recorded only in verify mode.
    void AddFieldMessage(TFormulField* Field, const QString& Text, TMessageKind Kind);
    // On the field being calculated; recorded only in verify mode.
    void AddMessage(TMessageKind Kind, const QString& Text);
    void MoveMessageTo(int No);
    bool IsResultMismatch() const;
    void MarkResultMismatch(const QString& Text);
    const QString& GetLastMessageText() const { return m_lastMessageText; }

    // ---- sub-fields made by the unit -----------------------------------------------------
    void AddSubFields(const std::vector<TRTabPodpol>& Table);

    // ---- field links ---------------------------------------------------------------------
    void AddLink(const QString& FieldKey, const QString& LinkNames);
    void ClearFieldLinks();
    const TFieldLinkList& FieldLinks() const { return m_fieldLinks; }
    virtual void InitFieldLinks();
    virtual void BuildFieldLinks();
    void AddLinksByKeys(const QStringList& FieldKeys, const QString& Prefix);
    void AddFieldLinks(const std::vector<int>& Nos, const QString& Prefix);
    void AddFieldLinksNamed(const std::vector<int>& Nos, const QString& Prefix, const QStringList& LinkNames,
                            bool StoreOnField);
    virtual void PushLinks(TFormulField* Field);
    virtual void PushFieldLinks(const QString& Symbol, const QString& SubSymbol);
    virtual int PushLinksOf(const QString& Alias, const QString& Symbol, const QString& SubSymbol);
    virtual void PullLinks(TFormulField* Field);
    // Once, when the document first calculates in a set: its empty linked fields take the
    // values the other documents hold.
    void AdoptLinkValues();
    // Lines link name "=" value for every link (dates as a day number).
    void SaveLinkValues(QStringList& List, bool IncludeEmpty) const;
    // Sets the linked fields from lines named by a link name (or by it with "_" for "@"); true
    // when a field so set changed.
    bool LoadLinkValues(const QStringList& List);

    // Passes a full recalculation may repeat before it gives up with a notice.
    static constexpr int MaxFullPasses = 100;

protected:
    // The whole-document step and the queue; TPITFormulCalc overrides the parts.
    void BuildCalcQueue();
    void BuildTabOrder();
    TCustomFormulCalc* CalcOf(TFormulData* Data) const;
    // A field of a document left out of the round is to be calculated: the document is
    // taken back into the round first.
    // Before the document's first field of a round is calculated, its record of the round is
    // begun (with the values the round found).
    void TakeBackIfKept();
    void takeBack();
    void notePrepared();
    // the current field to be put back after a nested calculation (not a read of it)
    TFormulField* CurrentFieldToRestore() const { return m_currentField; }
    void SetCurrentFields(TFormulField* Current, TFormulField* Message)
    {
        m_currentField = Current;
        m_messageField = Message;
    }
    // Compare instead of write for the current field.
    bool CompareMode() const;
    // A writing pass that records its checks keeps its checking pass when a result written
    // does not read back as the checking pass compares it (it would be marked there).
    template <class THeld>
    void CheckWritten(THeld&& Held);
    void MarkMismatch(TFormulField* Field, const QString& Text, const void* Owner);
    // A value the user has just typed over a result (in a field that is not locked) stands
    // only until the next calculation writes the result: the field is told so, and how to
    // keep the value. Result says what replaces the value (obliczona wartość "7 026,00");
    // empty, the result empties the field.
    bool TypedOverResult(const TFormulField* Field) const;
    void NoteTypedOverResult(TFormulField* Field, const QString& Result);
    // The compare of a result with what the current field holds (Same): a difference is a
    // mismatch unless the comparison is skipped, and told as above (Shown: Result) where the
    // user has just typed over the result.
    template <class TSame, class TShown>
    void CompareResult(TFormulField* Field, TSame&& Same, const QString& Mismatch, TShown&& Shown);
    // A field read through the engine is calculated first.
    TFormulField* FieldForRead(const QString& Symbol, const QString& SubSymbol);
    TFormulField* FieldForRead(TFormulField* Field);

    bool m_savedAutoCalc = false;
    // The set-up under way while the unit answers its set-up questions, or none.
    TSetUpRun* m_setUp = nullptr;

private:
    // The parts of a recalculation: the trigger and checks asked for, the passes of a full
    // one, and what it reports when it ends (the manager given to the outermost one).
    void BeginRecalc(TFormulField* Sender, bool WantChecks);
    void FullPasses(TFormulField* Sender, bool Verify, bool Outermost, int& Passes);
    void EndRecalc(TFormulCalcManager* Outermost, bool Failed, int Passes);
    // Whether a full writing pass went through the set once and read every value as it ends
    // (nothing read in it changed after the read).
    bool CalculationPass(TFormulField* Sender, bool Verify, bool Full, int& Passes);
    // The documents left out of an edit's recalculation: each related document whose record
    // says nothing it depends on may have changed since its last round (KeepUnchanged); whether
    // what it read still reads the same, calculating what is not yet (ReadsHold); taking one
    // back into the round (Unkeep); the end of the round for the records.
    void KeepUnchanged(TFormulField* Sender);
    bool ReadsHold(bool Calculate);
    bool PullsHold(bool Calculate);
    // Whether every holder of the link on Line of this engine's list holds one value.
    bool LinkUniform(int Line) const;
    void Unkeep();
    void EndKeeping(bool Complete, TFormulField* Sender);
    void SuggestionPass(TFormulField* Sender, bool Verify);
    // Documents reachable through sub, main and linked relations, each once.
    QList<TFormulData*> LinkDocuments(bool WithOwn) const;
    // The walk itself, kept for Relations (the relations' generation now).
    [[gnu::noinline]] QList<TFormulData*> WalkLinkDocuments(bool WithOwn, quint64 Relations) const;
    // The documents a walk over related documents from the own one visits when it begins with
    // an empty path, in the order of its visits, each once.
    const std::vector<TFormulData*>& WalkOrder() const;
    // Visit(engine, line of its link list) for each of Documents whose engine links a field
    // under UpperLinkNames (upper-cased as the lists keep them), whose number is LinkId.
    // Defined where it is used.
    template <class TVisit>
    void ForLinkPartners(const QList<TFormulData*>& Documents, const QString& UpperLinkNames, int LinkId,
                         TVisit&& Visit) const;
    TCustomFormulCalc* LookupInDocuments(const QString& Alias, TFormulData*& Found);
    // FindPositionField, for the reads of the engine's own file.
    TFormulField* positionField(int N) const;

    TFormulData* m_formulData = nullptr;
    TCalcQueue m_calcQueue;
    QString m_aliasSymbol;
    TFormulCalcManager* m_calcManager = nullptr;
    bool m_autoCalc = false;
    bool m_skipVerify = false;
    bool m_suggestMode = false;
    bool m_lookupBusy = false;
    bool m_linksDisabled = false;
    bool m_linksAdopted = false;
    bool m_repeatPass = false;
    QString m_lastMessageText;
    TMessageKind m_lastMessageKind = TMessageKind::Notice;
    bool m_busy = false;
    TFormulField* m_currentField = nullptr;
    TFormulField* m_messageField = nullptr;
    TFormulField* m_triggerField = nullptr;
    // Another engine (or this one) has asked for the trigger field by alias: a change of it
    // may change a set context.
    bool m_triggerAsked = false;
    bool m_excluded = false;
    bool m_prepared = false;
    TFieldLinkList m_fieldLinks;
    TReadRecord m_readRecord;
    bool m_reportChecks = false;
    // The round (RecordRound) this engine is left out of, whether what it reads was found to
    // hold in it, and the edited field whose round last took it back (not tried again for it).
    quint64 m_keptRound = 0;
    bool m_keptHolds = false;
    // When what it reads was last found to hold, checking it (TFormulField::StaleChanges,
    // SettledGeneration and TFormulData::AllLinkedWrites then): while none moves and no
    // document is taken back into the round, every field it read of a document in the round
    // is still read in the pass with the value found, no linked field has changed, and the
    // documents left out hold what they held.
    quint64 m_heldStale = 0;
    quint64 m_heldSettled = 0;
    quint64 m_heldLinked = 0;
    bool HeldSinceCheck() const;
    const TFormulField* m_keptFailedFor = nullptr;
    // The record taken for the manager's round: emptied when it holds an earlier one.
    TReadRecord& CurrentRecord();
    TReadRecord& beginRecord();
    // RelatedKey, while the relations stay as they were.
    const void* relatedKeyAnew(quint64 Relations);
    struct TRelatedKey {
        const void* Key = nullptr;
        const TFormulData* Of = nullptr;
        quint64 Relations = 0;
    };
    TRelatedKey m_relatedKey;
    // LinkDocuments without and with the own document, while the relations stay as they were.
    struct TLinkDocuments {
        QList<TFormulData*> List;
        const TFormulData* Of = nullptr;
        quint64 Relations = 0;
        bool Valid = false;
    };
    mutable TLinkDocuments m_linkDocuments[2];
    // WalkOrder, while the relations stay as they were.
    struct TWalkOrder {
        std::vector<TFormulData*> List;
        const TFormulData* Of = nullptr;
        quint64 Relations = 0;
        bool Valid = false;
    };
    mutable TWalkOrder m_walkOrder;
    // The holders of one link in a set (a document, its engine, its linked field), kept once
    // and shared by the pulls of every holder; a pull reads them in its own order.
    struct TLinkHolder {
        TFormulData* Doc = nullptr;
        TCustomFormulCalc* Calc = nullptr;
        TFormulField* Field = nullptr;
    };
    // The holders of a link; with how many of them, from the first, a pull found settled in
    // their pass (read in it, calculated or being calculated, read as value text by their
    // engine) while TFormulField::SettledGeneration stood at SettledAt.
    struct TLinkHolders : std::vector<TLinkHolder> {
        mutable size_t Settled = 0;
        mutable quint64 SettledAt = 0;
    };
    struct TPullOrder {
        std::shared_ptr<const TLinkHolders> Holders;
        // The partners in the order of LinkDocuments(false) as places in Holders; empty when
        // they are the holders in order with the own place (Self) passed over. Self is past
        // the holders when the own document is among the partners.
        std::vector<quint32> Order;
        size_t Self = 0;
        size_t Count = 0;
        const TLinkHolder& At(size_t I) const { return (*Holders)[Order.empty() ? I + (I >= Self ? 1 : 0) : Order[I]]; }
    };
    // By line of the own link list: the partners a pull of the line reads (in the order of
    // LinkDocuments), while the engines, link lists, relations and fields stay as they were.
    // What a pull's partners are found by: the engines, the link lists, the relations, the
    // fields.
    struct TPullStamp {
        const TFormulCalcManager* Manager = nullptr;
        quint64 Engines = 0;
        quint64 Links = 0;
        quint64 Relations = 0;
        quint64 Structure = 0;
        bool operator==(const TPullStamp&) const = default;
    };
    struct TPullPartners : TPullStamp {
        std::shared_ptr<const TPullOrder> List;  // never nullptr once found
        bool Shared = false;  // the holders are a partner's, or were looked for once the set stood
        // The last pull of QuietField found every partner holding its value: the linked writes
        // of its own document then, and of each partner's document as the partner was read.
        bool Quiet = false;
        const TFormulField* QuietField = nullptr;
        quint64 QuietOwn = 0;
        std::vector<quint64> QuietStamps;
        // The linked writes of every document (TFormulData::AllLinkedWrites) while that pull
        // ran, when none was made during it; 0 otherwise. While they stand still, every
        // partner's document has written none since it was read.
        quint64 QuietAll = 0;
    };
    std::vector<TPullPartners> m_pullPartners;
    // The parts of a pull (FieldLinks.cpp): a partner's field of a link line, the stamps the
    // partners are found by, whether they still stand, the holders a partner already keeps,
    // and the partners kept for a line, found again when those stamps have changed.
    static TFormulField* PullPartnerField(TCustomFormulCalc* Calc, int Line);
    TPullStamp PullStamp() const;
    bool PullPartnersUnchanged(const TPullStamp& P) const { return P == PullStamp(); }
    std::shared_ptr<TPullOrder> SharedPullOrder(int LinkId, const std::vector<TLinkHolder>& Found,
                                                const std::vector<TLinkHolder>* Own);
    void FindPullPartners(int Line, int LinkId, const QList<TFormulData*>& Documents, const TPullStamp& Now,
                          TPullPartners& Kept);
    void RefindPullPartners(int Line, int LinkId, const QList<TFormulData*>& Documents, const TPullStamp& Now,
                            TPullPartners& Kept);
    void SharePullPartners(int LinkId, TPullPartners& Kept);
    // One pull under way, the read of one partner, and the partners read in their order.
    struct TPullRun;
    void PullTake(TPullRun& Run, TCustomFormulCalc* Calc, TFormulField* Partner, size_t At);
    void PullFromPartners(TPullRun& Run, const TPullOrder& Partners, quint64 QuietAll,
                          const QList<TFormulData*>& Documents, const QString& Upper, int LinkId,
                          const TPullStamp& Now);
};

// The flags the manager holds, read for nearly every field of every pass.
#include "formmodel/engine/FormulCalcManager.h"

inline bool TCustomFormulCalc::GetAutoCalc()
{
    if (m_calcManager)
        m_autoCalc = m_calcManager->AutoCalc;
    return m_autoCalc;
}

inline void TCustomFormulCalc::SetAutoCalc(bool Value)
{
    m_autoCalc = Value;
    if (m_calcManager)
        m_calcManager->AutoCalc = Value;
}

// (inline: asked by the rules at most fields, nearly always within the round the record holds)
inline TCustomFormulCalc::TReadRecord& TCustomFormulCalc::CurrentRecord()
{
    if (m_readRecord.Round == (m_calcManager ? m_calcManager->RecordRound : 0))
        return m_readRecord;
    return beginRecord();
}

inline bool TCustomFormulCalc::ReportChecks()
{
    CurrentRecord().ChecksAsked = true;
    return m_reportChecks;
}

// The test is made for every field calculated; the document rarely needs either step.
inline void TCustomFormulCalc::TakeBackIfKept()
{
    if ((m_keptRound != 0 && KeptInRound()) || (m_calcManager && m_readRecord.Round != m_calcManager->RecordRound))
        takeBack();
}

// Drops the note that the next calculation replaces the value typed into Field (a lock keeps
// the value, so the note no longer holds); the field's other messages stay.
void ForgetTypedOverResult(TFormulField* Field);

inline bool TCustomFormulCalc::IsVerifying() const
{
    return m_calcManager && m_calcManager->VerifyFlag;
}

inline bool TCustomFormulCalc::RecordsChecks() const
{
    return !m_calcManager || m_calcManager->VerifyFlag || m_calcManager->CheckingWhileWriting;
}

template <class THeld>
void TCustomFormulCalc::CheckWritten(THeld&& Held)
{
    if (m_calcManager && m_calcManager->CheckingWhileWriting && !m_calcManager->CheckingNeeded && !Held())
        m_calcManager->CheckingNeeded = true;
}
