#pragma once

#include "formmodel/fields/DocumentThread.h"
#include "formmodel/fields/FieldMarks.h"

#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

class TFormulData;
class TFormulField;
class TParamsRec;
class TSourceElement;
class TSourceElementList;
struct TFieldIdentity;

// What the first build of a document's field list from a form's elements gave, for the next
// documents of the form: for each check box in the order the build meets it, the place in the
// list of its choice field (the place of the next field where the build made it), and the
// indexes and the position table by the places of their fields.
struct TFieldListPlan : std::enable_shared_from_this<TFieldListPlan> {
    struct TEntry {
        quint32 Place;
        quint32 KeyId;
    };
    int Count = 0;
    // what each of the form's elements is to the build (TElementKind), by its place
    std::vector<quint8> ElementKinds;
    std::vector<quint32> ChoiceFields;
    // for each check box, its identity and, where the build made the box's choice field, the
    // identity that field took (none where it found one): a box of the same identity makes the
    // same choice field
    std::vector<std::pair<const TFieldIdentity*, const TFieldIdentity*>> ChoiceIdentities;
    std::vector<TEntry> Symbols, SubSymbols, ExtKeys, Tabs;
    std::vector<quint32> Positions;
};

// The data key of a field: Symbol, or Symbol "/" SubSymbol.
QString ComposeFieldKey(const QString& Symbol, const QString& SubSymbol);
// Symbol before the first "/", SubSymbol after it; true when Symbol is not empty.
bool SplitFieldKey(const QString& Key, QString& Symbol, QString& SubSymbol);
// The number a symbol writes plainly (digits, no leading zero, up to 65535), or -1.
int PlainPositionNumber(const QString& Symbol);

// A sorted index of fields under a text key, letter case ignored. Keys are kept in Polish
// upper case and compared by character code, so blanks sort before digits and digits before
// letters; among equal keys the field added last comes first.
//
// A list built by a form's plan shares the plan's entries (by the places of the fields in the
// list) with every document of the form, and keeps only the entries of the fields added after
// the build; a look-up asks those first, as they are the newer ones. What walks the entries in
// order (At, FieldAt, Count, IndexOf, Remove) merges both into entries of the list's own first.
class TFieldIndex {
public:
    // The key is kept once for the whole run, as the same keys come back in every document of
    // a form; an entry holds its number.
    struct Entry {
        TFormulField* Field;
        quint32 KeyId;
        // the field's place in its list plus one; 0 for a field entered before it was in the list
        quint32 Place;
        const QString& Key() const { return KeyText(KeyId); }
    };
    // The text of a key number an entry holds.
    static const QString& KeyText(quint32 Id);
    // The number of Key, letter case ignored.
    static quint32 KeyId(const QString& Key);
    // The number of the key the pieces make one after the other; the key's text is made only
    // the first time the run meets it.
    static quint32 KeyId(QStringView A, QStringView B, QStringView C);

    void Add(quint32 KeyId, TFormulField* Field, quint32 Place = 0);
    // Adds at the end, out of order, for an index built from a whole list at once: Sort then
    // puts the entries in the order the same calls of Add would have given them. Nothing
    // reads the index in between.
    void Append(quint32 KeyId, TFormulField* Field, quint32 Place);
    void Sort();
    // Removes the entry of Field under Key; false when there is none.
    bool Remove(const QString& Key, TFormulField* Field);
    // The field of the first entry with Key (the newest of equal keys), or nullptr.
    TFormulField* FindFirstField(const QString& Key) const;
    // The first entry with Key (the newest of equal keys), or -1.
    int FindFirst(const QString& Key) const;
    // The entry of Field under Key, or -1.
    int IndexOf(const QString& Key, const TFormulField* Field) const;
    // Whether Field has an entry under the key.
    bool Holds(quint32 KeyId, const TFormulField* Field) const;
    int Count() const
    {
        own();
        return int(m_entries.size());
    }
    const Entry& At(int Index) const
    {
        own();
        return m_entries[Index];
    }
    TFormulField* FieldAt(int Index) const { return At(Index).Field; }
    bool Empty() const { return m_entries.empty() && !m_shared && !m_recent; }
    void Clear()
    {
        m_entries.clear();
        m_shared = nullptr;
        m_hidden.clear();
        m_recent.reset();
    }
    // The entries by the places of their fields in Items (a field held twice: its last place);
    // none where a field is not in Items. Unique: Items holds each field once, so an entry's
    // own place, where it has one, is its field's.
    std::vector<TFieldListPlan::TEntry> Places(const std::vector<TFormulField*>& Items, bool Unique) const;
    // Shares Entries (kept alive by the plan the list holds), read by the places of Fields.
    void SharePlaces(const std::vector<TFieldListPlan::TEntry>& Entries, const std::vector<TFormulField*>& Fields);
    // Room for Count more entries.
    void Reserve(int Count) { m_entries.reserve(m_entries.size() + size_t(std::max(Count, 0))); }
    void Squeeze() { m_entries.shrink_to_fit(); }

private:
    int lowerBound(const QString& UpperKey) const;
    // The list's own entry of Field under UpperKey, or -1.
    int ownIndexOf(const QString& UpperKey, const TFormulField* Field) const;
    // Merges the recent and the shared entries into the list's own ones, for good.
    void own() const
    {
        if (m_recent)
            mergeRecent();
        if (m_shared)
            ownShared();
    }
    void ownShared() const;
    void mergeRecent() const;
    // The newest recent entry under UpperKey (of Field, unless nullptr), or nullptr.
    Entry* recentEntry(const QString& UpperKey, const TFormulField* Field) const;
    // The first shared entry under UpperKey (of Field, unless nullptr) that is not hidden; the
    // number of shared entries where there is none.
    size_t sharedIndexOf(const QString& UpperKey, const TFormulField* Field) const;
    bool hidden(size_t SharedIndex) const
    {
        return !m_hidden.empty() && std::find(m_hidden.begin(), m_hidden.end(), quint32(SharedIndex)) != m_hidden.end();
    }
    // plain entries: one added in the middle moves the others as one block; with shared
    // entries, only those added since
    mutable std::vector<Entry> m_entries;
    mutable const std::vector<TFieldListPlan::TEntry>* m_shared = nullptr;
    // shared entries removed from this index (few: fields given another extended key)
    mutable std::vector<quint32> m_hidden;
    // Entries added to an index already large, in the order they came, found by key: a data
    // text may bring hundreds of thousands of fields the form lacks, and each put in its place
    // would move the entries behind it. They join the sorted ones in one merge, once they
    // outnumber them or the entries are walked in order.
    struct TRecent {
        std::vector<Entry> Entries;  // a removed one keeps its place with no field
        std::vector<quint32> Older;  // the entry before each under the same key, or kNoRecent
        QHash<QString, quint32> Newest;
    };
    static constexpr quint32 kNoRecent = 0xFFFFFFFF;
    // an index up to this size takes an entry in its place
    static constexpr size_t kPlacedEntries = 1024;
    mutable std::unique_ptr<TRecent> m_recent;
    const std::vector<TFormulField*>* m_fields = nullptr;
};

// The index by Symbol "!" SubSymbol.
class TSubSymbolList : public TFieldIndex {
public:
    static QString MakeKey(const QString& Symbol, const QString& SubSymbol);
    // The key number of MakeKey, its text made only the first time the run meets it.
    static quint32 MakeKeyId(const QString& Symbol, const QString& SubSymbol);
    // The field under exactly Symbol "!" SubSymbol (the newest of equal keys), or nullptr.
    TFormulField* FindKey(const QString& Symbol, const QString& SubSymbol) const;
    // The part of the entry's key before "!".
    QString GetSymbolAt(int Index) const;
};

// The engine marks of the fields a list owns, one byte each, side by side in the order the
// fields were taken. A slot never moves, as its field keeps its address: the store grows by
// blocks, the first as large as the list reserves.
class TFieldMarkStore {
public:
    quint8* Add();
    // Room for Count more slots in one block.
    void Reserve(int Count);
    void Clear();
    // Calls Visit(Slot, Index) for every slot in order.
    template <class F>
    void ForEach(F&& Visit)
    {
        int index = 0;
        for (const TBlock& block : m_blocks) {
            // (held apart: a write through a slot could change them, for all the compiler knows)
            const quint8* const marks = block.Slots.get();
            const int used = block.Used;
            for (int i = 0; i < used; ++i, ++index)
                Visit(marks[i], index);
        }
    }
    // Clears Marks in every slot.
    void ClearAll(quint8 Marks);

private:
    struct TBlock {
        std::unique_ptr<quint8[]> Slots;
        int Size = 0;
        int Used = 0;
    };
    std::vector<TBlock> m_blocks;
};

// How FindField looks a field up: BySubSymbol, by symbol and sub-symbol even with an empty
// sub-symbol; FirstSub, a symbol alone finds the first field of the symbol even when the fields
// have sub-symbols; SkipLocked, the next field of the symbol that can be edited and is shown
// stands in for one that cannot or is hidden.
struct TFindFieldOptions {
    bool BySubSymbol = false;
    bool FirstSub = false;
    bool SkipLocked = false;
};

// The fields of one document in the order they were added, with four indexes: by Symbol,
// by Symbol and SubSymbol, by extended key and by tab order. The document's list owns its
// fields (Add of a unique_ptr); scratch lists made by look-ups only point at fields that
// another list owns. Clear empties the list without freeing anything; owned fields are
// freed by FreeFields or with the list.
class TFormulFieldList {
public:
    TFormulFieldList() = default;
    ~TFormulFieldList();
    TFormulFieldList(const TFormulFieldList&) = delete;
    TFormulFieldList& operator=(const TFormulFieldList&) = delete;

    // The field's index; -1 for no field, or (for a field the list does not own) for one the
    // list already finds under its own Symbol and SubSymbol.
    int Add(std::unique_ptr<TFormulField> Field);
    int Add(TFormulField* Field);
    TFormulField* GetField(int Index) const
    {
        CheckDocumentThread("TFormulFieldList::GetField");
        return m_items.at(size_t(Index));
    }
    int Count() const { return int(m_items.size()); }
    int IndexOf(const TFormulField* Field) const;
    // Room for Count more fields in the list and its indexes, so that a list built from a
    // definition of known size is not grown step by step.
    void Reserve(int Count);
    // Gives back the room a finished list does not use.
    void Squeeze();
    // A build that follows a plan: the list takes its fields without indexing them, until
    // FollowPlan gives it the plan's indexes (or, where its fields are not those of the plan,
    // IndexDeferred indexes them one by one, as they would have been while they came).
    // Fields added to a list already indexed are deferred the same way.
    void DeferIndexes() { m_deferred = true; }
    bool FollowPlan(std::shared_ptr<const TFieldListPlan> Plan);
    // Indexes every field afresh, in the order of the list.
    void IndexDeferred();
    // The plan of this list as built, with the places of the check boxes' choice fields.
    std::shared_ptr<const TFieldListPlan> MakePlan(
        std::vector<quint32> ChoiceFields, std::vector<quint8> ElementKinds = {},
        std::vector<std::pair<const TFieldIdentity*, const TFieldIdentity*>> ChoiceIdentities = {}) const;
    // The plan whose fields and indexes the list holds as they are: the one it followed, or
    // the one made of it and given to StandFor; none once a field was added or an index
    // changed since. Lists that stand for the same plan are alike, field for field.
    const std::shared_ptr<const TFieldListPlan>& StandsFor() const { return m_standsFor; }
    void StandFor(std::shared_ptr<const TFieldListPlan> Plan) { m_standsFor = std::move(Plan); }

    TFormulField* FindField(const QString& Symbol, const QString& SubSymbol, TFindFieldOptions Options = {}) const;
    // FindField(N in decimal, no SubSymbol, {.BySubSymbol = true}) for a plain position number N
    // (0 to 65535), without making the text.
    TFormulField* PositionField(int N) const
    {
        quint32 at = N >= 0 && size_t(N) < m_positionCount ? m_positionPlaces[size_t(N)] : 0;
        if (!at && !m_laterPositions.empty()) {
            // the first place a later position can be at holds it mostly
            const auto& [n, place] = m_laterPositions[size_t(N) & (m_laterPositions.size() - 1)];
            at = n == quint32(N) ? place : n == kNoPosition ? 0 : laterPosition(N);
        }
        return at ? m_items[at - 1] : nullptr;
    }
    // Exact look-up of a data key: a key without "/" finds only a field without SubSymbol.
    TFormulField* FindByKey(const QString& Key) const;
    // The field added last among those with this ExtKey (letter case ignored), or nullptr.
    TFormulField* FindByExtKey(const QString& Key) const;
    // Adds to Target every field with exactly this Symbol (and SubSymbol, when given); false
    // without Target or when no field has the key.
    bool CollectFields(const QString& Symbol, const QString& SubSymbol, TFormulFieldList* Target) const;
    TFormulField* NextInTabOrder(const TFormulField* Field) const;
    TFormulField* PrevInTabOrder(const TFormulField* Field) const;

    void ClearValues();
    // Changed and Modified of every field off.
    void ClearFlags();
    // The marks of the pass (calculated, read in it, suggested) of every field off, as
    // TFormulField::ResetPassMarks and SetSuggested(false) clear them; with them the
    // allowance of negative values, unless kept.
    void ClearPassMarks(bool KeepAllowNegative = true);
    // Calls Visit for every field that may hold an error code or messages (fmResetWork);
    // where the list cannot tell, for every field.
    template <class F>
    void ForEachResetWork(F&& Visit)
    {
        if (!marksStored()) {
            for (TFormulField* f : m_items)
                Visit(f);
            return;
        }
        m_marks.ForEach([&](quint8 Marks, int Index) {
            if (Marks & fmResetWork)
                Visit(m_items[size_t(Index)]);
        });
    }
    // Clear gives the fields their deferred descriptions first: they stay the fields' own.
    void Clear();
    void FreeFields();

    // The describing texts a build gives its fields (BuildFieldList): each field by its place
    // in the list and the element whose text it gets, in order; the documents built by the
    // form's plan share them. They are given when a field's descriptions are first read
    // (TFormulField::Descriptions), as only windows read them; a build from nothing but the
    // definition (SharedWith) then leaves the lists of its first BuildCount fields with the
    // elements for the next documents of the form.
    struct TDeferredDescriptions {
        std::shared_ptr<const std::vector<std::pair<quint32, const TSourceElement*>>> Places;
        const TSourceElementList* SharedWith = nullptr;
        int BuildCount = 0;
    };
    void DeferDescriptions(std::unique_ptr<TDeferredDescriptions> Deferred);
    void GiveDeferredDescriptions();

    // The fields keep their entries in step when their ExtSymbol changes.
    void AddExtKey(const QString& Key, TFormulField* Field);
    void RemoveExtKey(const QString& Key, TFormulField* Field);
    // RemoveExtKey of the key Field has now (a field that goes; where the index is empty, as
    // when the list frees its fields, without making the key).
    void RemoveExtKey(TFormulField* Field);

    const TSubSymbolList& SubSymbols() const { return m_subSymbols; }
    const TFieldIndex& TabIndex() const { return m_tabs; }

    // TabOrder and ChoiceNo, each right-aligned in 4 characters.
    static QString TabOrderKey(const TFormulField* Field);

private:
    int addEntry(TFormulField* Field);
    // Bulk: the indexes are appended to and sorted once all fields are in.
    void indexEntry(TFormulField* Field, quint32 Place, bool Bulk = false);
    void addExtKey(quint32 KeyId, TFormulField* Field, quint32 Place);
    // Whether the marks of the fields in the list are all in the store: the list holds
    // exactly the fields it owns.
    bool marksStored() const { return m_borrowed == 0 && m_cleared.empty(); }

    std::vector<TFormulField*> m_items;
    // declared before the fields it keeps the marks of, so that it goes after them
    TFieldMarkStore m_marks;
    // whether the list owns the field at each place (it frees them in FreeFields), and the
    // fields it owns that Clear took out of it
    std::vector<bool> m_owns;
    std::vector<std::unique_ptr<TFormulField>> m_cleared;
    // fields in the list that another list owns, since it was last cleared
    int m_borrowed = 0;
    bool m_deferred = false;
    std::shared_ptr<const TFieldListPlan> m_standsFor;
    // The newest field without SubSymbol under each position number written plainly ("7",
    // not "07"): the engine looks positions up by number thousands of times a recalculation.
    // Kept as the field's index in m_items plus one (0: none), which is half a pointer: the
    // list only grows until it is cleared. A list built by a plan reads the plan's table
    // until it adds a position of its own.
    std::vector<quint32> m_positions;
    const quint32* m_positionPlaces = nullptr;
    size_t m_positionCount = 0;
    void setPositionsFrom(const std::vector<quint32>& Places)
    {
        m_positionPlaces = Places.data();
        m_positionCount = Places.size();
    }
    // Positions the plan's table has no field for, taken by fields added after the build: few,
    // and asked only where the table has none. A later field under a position the table has
    // takes the table over.
    static constexpr quint32 kNoPosition = 0xFFFFFFFF;
    std::vector<std::pair<quint32, quint32>> m_laterPositions;  // number and place, or kNoPosition
    int m_laterCount = 0;
    quint32 laterPosition(int N) const;
    void setLaterPosition(int N, quint32 Place);
    void notePosition(int N, quint32 Place);
    // the plan whose entries the indexes and the position table share
    std::shared_ptr<const TFieldListPlan> m_plan;
    TFieldIndex m_symbols;
    TSubSymbolList m_subSymbols;
    TFieldIndex m_extKeys;
    TFieldIndex m_tabs;
    std::unique_ptr<TDeferredDescriptions> m_deferredDescriptions;
};

// Applies default field parameters to a field (and to its definition element, so that the
// data writer compares against the new values). Nothing for no parameters.
void ApplyFieldParams(TFormulField* Field, const TParamsRec* Params);

// Makes the fields of a document from its definition elements into List (the document's own
// list), gives them their default parameters, help topics and descriptions, and passes the
// form element's settings to the document.
void BuildFieldList(TFormulData* Document, TFormulFieldList* List);
