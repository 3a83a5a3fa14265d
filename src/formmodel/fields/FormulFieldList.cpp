#include "formmodel/fields/FormulFieldList.h"

#include "base/Cp1250.h"
#include "base/QelUtils.h"
#include "formmodel/fields/DefFields.h"
#include "formmodel/fields/FieldDescriptions.h"
#include "formmodel/fields/DocumentThread.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/ShortHash.h"
#include "formmodel/definitions/SourceElement.h"

#include <QHash>
#include <QMutex>

#include <algorithm>
#include <charconv>
#include <new>
#include <typeinfo>
#include <unordered_map>

QString ComposeFieldKey(const QString& Symbol, const QString& SubSymbol)
{
    return SubSymbol.isEmpty() ? Symbol : Symbol + QLatin1Char('/') + SubSymbol;
}

bool SplitFieldKey(const QString& Key, QString& Symbol, QString& SubSymbol)
{
    const qsizetype slash = Key.indexOf(QLatin1Char('/'));
    Symbol = slash < 0 ? Key : Key.left(slash);
    SubSymbol = slash < 0 ? QString() : Key.mid(slash + 1);
    return !Symbol.isEmpty();
}

// --- TFieldIndex ------------------------------------------------------------------------

int PlainPositionNumber(const QString& Symbol)
{
    const qsizetype size = Symbol.size();
    if (size == 0 || size > 5 || (size > 1 && Symbol[0] == QLatin1Char('0')))
        return -1;
    int n = 0;
    for (QChar c : Symbol) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        n = n * 10 + (c.unicode() - '0');
    }
    return n <= 0xFFFF ? n : -1;
}

namespace {

// Whether Polish upper case could change the text (most keys are position numbers).
bool mayHaveLowerCase(QStringView Text)
{
    for (QChar c : Text)
        if (c.unicode() >= 'a')
            return true;
    return false;
}

QString upperKey(const QString& Key)
{
    return mayHaveLowerCase(Key) ? UpperCasePL(Key) : Key;
}

// By character code, as QString's own order, inline: keys are a few characters long and a
// document's build compares them tens of thousands of times.
bool keyLess(const QString& A, const QString& B)
{
    const qsizetype n = std::min(A.size(), B.size());
    const QChar* a = A.constData();
    const QChar* b = B.constData();
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i].unicode() < b[i].unicode();
    return A.size() < B.size();
}

// A document's lists get a few fields at a time after the build (fields the calculation makes):
// they grow by a quarter, not double, as a thousand documents keep what they do not use.
template <class List>
void roomForOne(List& Items)
{
    const auto size = Items.size();
    if (size == decltype(size)(Items.capacity()))
        Items.reserve(size + size / 4 + 4);
}

// A key in up to three pieces, as the text they make one after the other.
struct TKeyPieces {
    QStringView Piece[3];
    qsizetype Size() const { return Piece[0].size() + Piece[1].size() + Piece[2].size(); }
};

// The keys of the indexes, each text once, by number. A key is never dropped: the keys are those
// of the forms' fields (and of the few a data text adds), so the pool stays small; its texts
// never move, as a key number is read without the lock. The numbers are found through an open
// table by hash, at most half full; a key new to the run costs a slot there and, where the
// caller has no text of it, its characters in a block of the texts made here.
class TKeyPool {
public:
    quint32 Intern(const QString& Key) { return intern(TKeyPieces{{Key, {}, {}}}, &Key); }
    // The key the pieces make, its text made only when the pool does not hold it yet.
    quint32 Intern(const TKeyPieces& Key) { return intern(Key, nullptr); }
    const QString& Text(quint32 Id) const { return m_blocks[Id / kBlockSize][Id % kBlockSize]; }

private:
    // every field of a build asks four times
    static quint32 hashOf(const TKeyPieces& Key)
    {
        TShortHash h;
        for (const QStringView piece : Key.Piece)
            h.Add(piece);
        return quint32(h.Value ^ (h.Value >> 32));
    }
    static bool same(const TKeyPieces& Key, const QString& Text)
    {
        if (Key.Size() != Text.size())
            return false;
        const QChar* t = Text.constData();
        for (const QStringView piece : Key.Piece) {
            if (!std::equal(piece.begin(), piece.end(), t))
                return false;
            t += piece.size();
        }
        return true;
    }
    // Whole: the key's text where the caller has it.
    quint32 intern(const TKeyPieces& Key, const QString* Whole)
    {
        const quint32 hash = hashOf(Key);
        const QMutexLocker lock(&m_mutex);
        if (size_t(m_count + 1) * 2 > m_slots.size())
            grow();
        const size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        for (; m_slots[i].Id != 0; i = (i + 1) & mask)
            if (m_slots[i].Hash == hash && same(Key, Text(m_slots[i].Id - 1)))
                return m_slots[i].Id - 1;
        const quint32 id = m_count;
        if (id >= kBlockSize * kBlocks)
            throw std::bad_alloc();  // more keys than fields fit in any memory
        std::unique_ptr<QString[]>& block = m_blocks[id / kBlockSize];
        if (!block)
            block = std::make_unique<QString[]>(kBlockSize);
        QString& text = block[id % kBlockSize];
        if (Whole) {
            text = *Whole;
        } else {
            QChar* const made = room(Key.Size());
            QChar* at = made;
            for (const QStringView piece : Key.Piece)
                at = std::copy(piece.begin(), piece.end(), at);
            text = QString::fromRawData(made, Key.Size());
        }
        m_slots[i] = {hash, id + 1};
        m_count = id + 1;
        return id;
    }
    // Room for a key's text among the texts made here, which stay where they are for good.
    QChar* room(qsizetype Size)
    {
        if (m_textRoom.empty() || m_textUsed + Size > m_textRoomSize) {
            m_textRoomSize = std::max<qsizetype>(kTextBlockSize, Size);
            m_textRoom.push_back(std::make_unique<QChar[]>(size_t(m_textRoomSize)));
            m_textUsed = 0;
        }
        QChar* const at = m_textRoom.back().get() + m_textUsed;
        m_textUsed += Size;
        return at;
    }
    void grow()
    {
        std::vector<TSlot> held(std::max<size_t>(kFirstSlots, m_slots.size() * 2));
        held.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const TSlot& s : held)
            if (s.Id != 0) {
                size_t i = s.Hash & mask;
                while (m_slots[i].Id != 0)
                    i = (i + 1) & mask;
                m_slots[i] = s;
            }
    }

    static constexpr quint32 kBlockSize = 1024;
    static constexpr quint32 kBlocks = 8192;
    static constexpr size_t kFirstSlots = 4096;
    static constexpr qsizetype kTextBlockSize = 8192;
    struct TSlot {
        quint32 Hash = 0;
        quint32 Id = 0;  // the key's number plus one; 0: free
    };
    QMutex m_mutex;
    std::vector<TSlot> m_slots;
    quint32 m_count = 0;
    std::unique_ptr<QString[]> m_blocks[kBlocks];
    std::vector<std::unique_ptr<QChar[]>> m_textRoom;
    qsizetype m_textRoomSize = 0, m_textUsed = 0;
};

TKeyPool& keyPool()
{
    static TKeyPool* const pool = new TKeyPool;  // read by fields freed at exit: never freed
    return *pool;
}

} // namespace

const QString& TFieldIndex::KeyText(quint32 Id)
{
    return keyPool().Text(Id);
}

quint32 TFieldIndex::KeyId(const QString& Key)
{
    return keyPool().Intern(upperKey(Key));
}

quint32 TFieldIndex::KeyId(QStringView A, QStringView B, QStringView C)
{
    if (mayHaveLowerCase(A) || mayHaveLowerCase(B) || mayHaveLowerCase(C)) {
        QString text = A.toString();
        text += B;
        text += C;
        return KeyId(text);
    }
    return keyPool().Intern(TKeyPieces{{A, B, C}});
}

namespace {

// The first entry of Entries whose key is not below UpperKey.
template <class Entries, class KeyOf>
size_t lowerBoundIn(const Entries& Items, const QString& UpperKey, KeyOf Key)
{
    const auto it = std::lower_bound(Items.begin(), Items.end(), UpperKey,
                                     [&](const auto& e, const QString& k) { return keyLess(Key(e), k); });
    return size_t(it - Items.begin());
}

} // namespace

int TFieldIndex::lowerBound(const QString& UpperKey) const
{
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), UpperKey,
                                     [](const Entry& e, const QString& k) { return keyLess(e.Key(), k); });
    return int(it - m_entries.begin());
}

void TFieldIndex::ownShared() const
{
    const std::vector<TFieldListPlan::TEntry>& shared = *m_shared;
    const std::vector<TFormulField*>& fields = *m_fields;
    std::vector<Entry> merged;
    merged.reserve(shared.size() + m_entries.size());
    // the list's own entries are the newer ones: before shared ones of an equal key
    auto own = m_entries.cbegin();
    for (size_t i = 0; i < shared.size(); ++i) {
        if (hidden(i))
            continue;
        const TFieldListPlan::TEntry& e = shared[i];
        const QString& key = KeyText(e.KeyId);
        for (; own != m_entries.cend() && !keyLess(key, own->Key()); ++own)
            merged.push_back(*own);
        merged.push_back(Entry{fields[e.Place], e.KeyId, e.Place + 1});
    }
    for (; own != m_entries.cend(); ++own)
        merged.push_back(*own);
    m_entries.swap(merged);
    m_shared = nullptr;
    m_hidden.clear();
}

size_t TFieldIndex::sharedIndexOf(const QString& UpperKey, const TFormulField* Field) const
{
    const std::vector<TFieldListPlan::TEntry>& shared = *m_shared;
    for (size_t i = lowerBoundIn(shared, UpperKey, [](const TFieldListPlan::TEntry& e) -> const QString& {
             return KeyText(e.KeyId);
         });
         i < shared.size() && KeyText(shared[i].KeyId) == UpperKey; ++i)
        if (!hidden(i) && (!Field || (*m_fields)[shared[i].Place] == Field))
            return i;
    return shared.size();
}

TFieldIndex::Entry* TFieldIndex::recentEntry(const QString& UpperKey, const TFormulField* Field) const
{
    const auto newest = m_recent->Newest.constFind(UpperKey);
    if (newest == m_recent->Newest.cend())
        return nullptr;
    for (quint32 i = newest.value(); i != kNoRecent; i = m_recent->Older[i]) {
        Entry& e = m_recent->Entries[i];
        if (e.Field && (!Field || e.Field == Field))
            return &e;
    }
    return nullptr;
}

void TFieldIndex::mergeRecent() const
{
    const std::unique_ptr<TRecent> recent = std::move(m_recent);
    const std::vector<Entry>& entries = recent->Entries;
    std::vector<quint32> order;
    order.reserve(entries.size());
    for (quint32 i = 0; i < entries.size(); ++i)
        if (entries[i].Field)
            order.push_back(i);
    // by key; among equal keys the entry added last first
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        const Entry& x = entries[a];
        const Entry& y = entries[b];
        return x.KeyId == y.KeyId ? a > b : keyLess(x.Key(), y.Key());
    });
    std::vector<Entry> merged;
    merged.reserve(m_entries.size() + order.size());
    // the recent entries are the newer ones: before the sorted ones of an equal key
    auto sorted = m_entries.cbegin();
    for (const quint32 i : order) {
        const QString& key = entries[i].Key();
        for (; sorted != m_entries.cend() && keyLess(sorted->Key(), key); ++sorted)
            merged.push_back(*sorted);
        merged.push_back(entries[i]);
    }
    merged.insert(merged.end(), sorted, m_entries.cend());
    m_entries.swap(merged);
}

TFormulField* TFieldIndex::FindFirstField(const QString& Key) const
{
    const QString upper = upperKey(Key);
    if (m_recent)
        if (const Entry* e = recentEntry(upper, nullptr))
            return e->Field;
    if (const size_t i = size_t(lowerBound(upper)); i < m_entries.size() && m_entries[i].Key() == upper)
        return m_entries[i].Field;
    if (!m_shared)
        return nullptr;
    const size_t i = sharedIndexOf(upper, nullptr);
    return i < m_shared->size() ? (*m_fields)[(*m_shared)[i].Place] : nullptr;
}

void TFieldIndex::Add(quint32 KeyId, TFormulField* Field, quint32 Place)
{
    if (!m_recent && m_entries.size() < kPlacedEntries) {
        const int at = lowerBound(KeyText(KeyId));
        roomForOne(m_entries);
        m_entries.insert(m_entries.begin() + at, Entry{Field, KeyId, Place});
        return;
    }
    if (!m_recent)
        m_recent = std::make_unique<TRecent>();
    TRecent& recent = *m_recent;
    const quint32 at = quint32(recent.Entries.size());
    const QString& key = KeyText(KeyId);
    const auto newest = recent.Newest.find(key);
    if (newest == recent.Newest.end()) {
        recent.Older.push_back(kNoRecent);
        recent.Newest.insert(key, at);
    } else {
        recent.Older.push_back(newest.value());
        newest.value() = at;
    }
    recent.Entries.push_back(Entry{Field, KeyId, Place});
    // merged once they outnumber the sorted ones: each entry is moved a bounded number of times
    if (recent.Entries.size() > m_entries.size())
        mergeRecent();
}

void TFieldIndex::Append(quint32 KeyId, TFormulField* Field, quint32 Place)
{
    m_entries.push_back(Entry{Field, KeyId, Place});
}

namespace {

// An entry of an index being sorted: the first eight characters of its key, one after the
// other in two numbers (none: 0), order keys as keyLess does where they differ.
struct TKeyed {
    quint64 Head[2];
    quint32 KeyId;
    quint32 At;
};

// Entries alike in their first characters (apart, so that the usual comparison is made in
// place): an equal key is the same number, and Add puts a field before the fields of an equal
// key added earlier.
[[gnu::noinline]] bool alikeKeyedLess(const TKeyed& A, const TKeyed& B)
{
    return A.KeyId == B.KeyId ? A.At > B.At : keyLess(TFieldIndex::KeyText(A.KeyId), TFieldIndex::KeyText(B.KeyId));
}

} // namespace

void TFieldIndex::Sort()
{
    std::vector<TKeyed> keyed(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const QString& key = m_entries[i].Key();
        TKeyed& k = keyed[i];
        for (qsizetype c = 0; c < 8; ++c)
            k.Head[c / 4] = k.Head[c / 4] << 16 | (c < key.size() ? key[c].unicode() : 0u);
        k.KeyId = m_entries[i].KeyId;
        k.At = quint32(i);
    }
    std::sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) {
        if (a.Head[0] != b.Head[0])
            return a.Head[0] < b.Head[0];
        return a.Head[1] != b.Head[1] ? a.Head[1] < b.Head[1] : alikeKeyedLess(a, b);
    });
    std::vector<Entry> sorted;
    sorted.reserve(m_entries.capacity());
    for (const TKeyed& k : keyed)
        sorted.push_back(m_entries[k.At]);
    m_entries.swap(sorted);
}

int TFieldIndex::ownIndexOf(const QString& UpperKey, const TFormulField* Field) const
{
    for (int i = lowerBound(UpperKey); i < int(m_entries.size()) && m_entries[size_t(i)].Key() == UpperKey; ++i)
        if (m_entries[i].Field == Field)
            return i;
    return -1;
}

bool TFieldIndex::Holds(quint32 KeyId, const TFormulField* Field) const
{
    const QString& upper = KeyText(KeyId);
    if (m_recent && recentEntry(upper, Field))
        return true;
    if (ownIndexOf(upper, Field) >= 0)
        return true;
    return m_shared && sharedIndexOf(upper, Field) < m_shared->size();
}

bool TFieldIndex::Remove(const QString& Key, TFormulField* Field)
{
    // a shared entry is hidden, not taken out: the plan's entries stay as they are
    const QString upper = upperKey(Key);
    if (m_recent)
        if (Entry* e = recentEntry(upper, Field)) {
            e->Field = nullptr;
            return true;
        }
    if (const int i = ownIndexOf(upper, Field); i >= 0) {
        m_entries.erase(m_entries.begin() + i);
        return true;
    }
    if (!m_shared)
        return false;
    const size_t i = sharedIndexOf(upper, Field);
    if (i >= m_shared->size())
        return false;
    m_hidden.push_back(quint32(i));
    return true;
}

int TFieldIndex::FindFirst(const QString& Key) const
{
    own();
    const QString upper = upperKey(Key);
    const int i = lowerBound(upper);
    return i < Count() && m_entries[i].Key() == upper ? i : -1;
}

int TFieldIndex::IndexOf(const QString& Key, const TFormulField* Field) const
{
    own();
    return ownIndexOf(upperKey(Key), Field);
}

std::vector<TFieldListPlan::TEntry> TFieldIndex::Places(const std::vector<TFormulField*>& Items, bool Unique) const
{
    own();
    // by the fields' own places where they hold, else looked up
    QHash<const TFormulField*, quint32> placeOf;
    const auto lookUp = [&](const TFormulField* Field) {
        if (placeOf.isEmpty()) {
            placeOf.reserve(qsizetype(Items.size()));
            for (size_t i = 0; i < Items.size(); ++i)
                placeOf.insert(Items[i], quint32(i));
        }
        const auto at = placeOf.constFind(Field);
        return at == placeOf.cend() ? quint32(-1) : at.value();
    };
    std::vector<TFieldListPlan::TEntry> places;
    places.reserve(size_t(m_entries.size()));
    for (const Entry& e : m_entries) {
        const bool held = Unique && e.Place != 0 && e.Place <= Items.size() && Items[e.Place - 1] == e.Field;
        const quint32 at = held ? e.Place - 1 : lookUp(e.Field);
        if (at == quint32(-1))
            return {};  // a field of another list: no plan
        places.push_back({at, e.KeyId});
    }
    return places;
}

void TFieldIndex::SharePlaces(const std::vector<TFieldListPlan::TEntry>& Entries,
                              const std::vector<TFormulField*>& Fields)
{
    std::vector<Entry>().swap(m_entries);
    m_hidden.clear();
    m_recent.reset();
    m_shared = &Entries;
    m_fields = &Fields;
}

namespace {
constexpr char16_t kSubSymbolMark = u'!';  // between a sub-symbol key's Symbol and SubSymbol
} // namespace

QString TSubSymbolList::MakeKey(const QString& Symbol, const QString& SubSymbol)
{
    return Symbol + QChar(kSubSymbolMark) + SubSymbol;
}

quint32 TSubSymbolList::MakeKeyId(const QString& Symbol, const QString& SubSymbol)
{
    return KeyId(Symbol, QStringView(&kSubSymbolMark, 1), SubSymbol);
}

TFormulField* TSubSymbolList::FindKey(const QString& Symbol, const QString& SubSymbol) const
{
    CheckDocumentThread("TSubSymbolList::FindKey");
    return FindFirstField(MakeKey(Symbol, SubSymbol));
}

QString TSubSymbolList::GetSymbolAt(int Index) const
{
    const QString& key = At(Index).Key();
    const qsizetype bang = key.indexOf(QChar(kSubSymbolMark));
    return bang < 0 ? key : key.left(bang);
}

// --- TFormulFieldList -------------------------------------------------------------------

TFormulFieldList::~TFormulFieldList()
{
    FreeFields();
}

namespace {

// The tab-order key of Field written into Text, its size returned: each number right-aligned
// in four characters, a longer one whole (written in place: a build asks for the key of every
// field in the tab order).
qsizetype writeTabOrderKey(const TFormulField* Field, char16_t (&Text)[32])
{
    char16_t* end = Text;
    for (const int n : {Field->TabOrder(), Field->ChoiceNo()}) {
        char digits[12];
        const auto written = std::to_chars(digits, digits + sizeof digits, n).ptr;
        for (auto width = written - digits; width < 4; ++width)
            *end++ = u' ';
        end = std::copy(digits, written, end);
    }
    return end - Text;
}

} // namespace

QString TFormulFieldList::TabOrderKey(const TFormulField* Field)
{
    char16_t text[32];
    return QString(reinterpret_cast<const QChar*>(text), writeTabOrderKey(Field, text));
}

// --- TFieldMarkStore ---------------------------------------------------------------------

quint8* TFieldMarkStore::Add()
{
    if (m_blocks.empty() || m_blocks.back().Used == m_blocks.back().Size)
        Reserve(64);
    TBlock& block = m_blocks.back();
    return &block.Slots.get()[block.Used++];
}

void TFieldMarkStore::Reserve(int Count)
{
    if (Count <= 0 || (!m_blocks.empty() && m_blocks.back().Size - m_blocks.back().Used >= Count))
        return;
    // a block with slots still free is ended where it is used
    m_blocks.push_back(TBlock{std::make_unique<quint8[]>(size_t(Count)), Count, 0});
}

void TFieldMarkStore::Clear()
{
    m_blocks.clear();
}

void TFieldMarkStore::ClearAll(quint8 Marks)
{
    const quint8 keep = quint8(~Marks);
    for (TBlock& block : m_blocks) {
        // the count held apart, as a write through a slot could change it for all the compiler
        // knows: the loop then goes many slots at a time
        quint8* const slot = block.Slots.get();
        const int used = block.Used;
        for (int i = 0; i < used; ++i)
            slot[i] &= keep;
    }
}

// --- TFormulFieldList ---------------------------------------------------------------------

int TFormulFieldList::addEntry(TFormulField* Field)
{
    CheckDocumentThread("TFormulFieldList::Add");
    TFormulField::StructureChanged();
    m_standsFor.reset();
    roomForOne(m_items);
    m_items.push_back(Field);
    if (!m_deferred)
        indexEntry(Field, quint32(m_items.size()));
    return Count() - 1;
}

// Place: the field's index in m_items plus one. The keys are numbered from their pieces: a
// key the run has met before is not made again.
void TFormulFieldList::indexEntry(TFormulField* Field, quint32 Place, bool Bulk)
{
    const auto add = [Field, Place, Bulk](TFieldIndex& Index, quint32 KeyId) {
        if (Bulk)
            Index.Append(KeyId, Field, Place);
        else
            Index.Add(KeyId, Field, Place);
    };
    const QString& symbol = Field->Symbol();
    const QString& subSymbol = Field->SubSymbol();
    if (!symbol.isEmpty())
        add(m_symbols, TFieldIndex::KeyId(symbol));
    if (!symbol.isEmpty() || !subSymbol.isEmpty())
        add(m_subSymbols, TSubSymbolList::MakeKeyId(symbol, subSymbol));
    if (const int n = PlainPositionNumber(symbol); n >= 0 && subSymbol.isEmpty())
        notePosition(n, Place);
    // a field new to the list may have its key in the index already (a field of the document
    // notes its key changes there); a bulk build starts from an empty index
    if (const auto ext = Field->ExtKeyPieces(); !ext[0].isEmpty()) {
        const quint32 id = TFieldIndex::KeyId(ext[0], ext[1], ext[2]);
        if (Bulk)
            m_extKeys.Append(id, Field, Place);
        else
            addExtKey(id, Field, Place);
    }
    if (Field->TabOrder() > 0 || Field->ChoiceNo() > 0) {
        char16_t text[32];
        add(m_tabs, TFieldIndex::KeyId(QStringView(text, writeTabOrderKey(Field, text)), {}, {}));
    }
}

quint32 TFormulFieldList::laterPosition(int N) const
{
    // an open table by number, at most half full: the engine asks for these positions as
    // often as for the others
    const size_t mask = m_laterPositions.size() - 1;
    for (size_t i = size_t(N) & mask;; i = (i + 1) & mask) {
        const auto& [n, place] = m_laterPositions[i];
        if (n == quint32(N))
            return place;
        if (n == kNoPosition)
            return 0;
    }
}

void TFormulFieldList::setLaterPosition(int N, quint32 Place)
{
    if (size_t(m_laterCount + 1) * 2 > m_laterPositions.size()) {
        std::vector<std::pair<quint32, quint32>> held(std::max<size_t>(16, m_laterPositions.size() * 2),
                                                      {kNoPosition, 0});
        held.swap(m_laterPositions);
        m_laterCount = 0;
        for (const auto& [n, place] : held)
            if (n != kNoPosition)
                setLaterPosition(int(n), place);
    }
    const size_t mask = m_laterPositions.size() - 1;
    size_t i = size_t(N) & mask;
    while (m_laterPositions[i].first != kNoPosition && m_laterPositions[i].first != quint32(N))
        i = (i + 1) & mask;
    if (m_laterPositions[i].first == kNoPosition)
        ++m_laterCount;
    m_laterPositions[i] = {quint32(N), Place};
}

void TFormulFieldList::notePosition(int N, quint32 Place)
{
    const size_t n = size_t(N);
    if (m_positionPlaces != m_positions.data()) {
        // the plan's table: a position it has no field for is noted beside it
        if (n >= m_positionCount || m_positionPlaces[n] == 0) {
            setLaterPosition(N, Place);
            return;
        }
        m_positions.assign(m_positionPlaces, m_positionPlaces + m_positionCount);
        const auto later = std::move(m_laterPositions);
        m_laterPositions.clear();
        m_laterCount = 0;
        setPositionsFrom(m_positions);
        for (const auto& [at, place] : later)
            if (at != kNoPosition)
                notePosition(int(at), place);
    }
    if (n >= m_positions.size()) {
        if (n >= m_positions.capacity())
            m_positions.reserve(n + 1 + n / 8);
        m_positions.resize(n + 1, 0);
    }
    m_positions[n] = Place;
    setPositionsFrom(m_positions);
}

void TFormulFieldList::IndexDeferred()
{
    if (!m_deferred)
        return;
    m_deferred = false;
    m_standsFor.reset();
    // the fields indexed before the list was deferred are indexed again with the others
    m_symbols.Clear();
    m_subSymbols.Clear();
    m_extKeys.Clear();
    m_tabs.Clear();
    m_positions.clear();
    setPositionsFrom(m_positions);
    m_laterPositions.clear();
    m_laterCount = 0;
    // A field the list holds twice (one it does not own) keeps one entry under its extended
    // key: such a list is indexed one field at a time.
    const bool bulk = m_borrowed == 0;
    for (size_t i = 0; i < m_items.size(); ++i)
        indexEntry(m_items[i], quint32(i + 1), bulk);
    if (bulk) {
        m_symbols.Sort();
        m_subSymbols.Sort();
        m_extKeys.Sort();
        m_tabs.Sort();
    }
}

bool TFormulFieldList::FollowPlan(std::shared_ptr<const TFieldListPlan> Plan)
{
    if (!m_deferred || !Plan)
        return false;
    if (Plan->Count != Count() || m_borrowed != 0) {
        IndexDeferred();
        return false;
    }
    m_deferred = false;
    m_plan = Plan;
    m_symbols.SharePlaces(m_plan->Symbols, m_items);
    m_subSymbols.SharePlaces(m_plan->SubSymbols, m_items);
    m_extKeys.SharePlaces(m_plan->ExtKeys, m_items);
    m_tabs.SharePlaces(m_plan->Tabs, m_items);
    std::vector<quint32>().swap(m_positions);
    setPositionsFrom(m_plan->Positions);
    m_standsFor = std::move(Plan);
    return true;
}

std::shared_ptr<const TFieldListPlan> TFormulFieldList::MakePlan(
    std::vector<quint32> ChoiceFields, std::vector<quint8> ElementKinds,
    std::vector<std::pair<const TFieldIdentity*, const TFieldIdentity*>> ChoiceIdentities) const
{
    auto plan = std::make_shared<TFieldListPlan>();
    plan->Count = Count();
    plan->ChoiceFields = std::move(ChoiceFields);
    plan->ElementKinds = std::move(ElementKinds);
    plan->ChoiceIdentities = std::move(ChoiceIdentities);
    // a list that holds only its own fields holds each once
    const bool unique = m_borrowed == 0;
    plan->Symbols = m_symbols.Places(m_items, unique);
    plan->SubSymbols = m_subSymbols.Places(m_items, unique);
    plan->ExtKeys = m_extKeys.Places(m_items, unique);
    plan->Tabs = m_tabs.Places(m_items, unique);
    // a list that follows a plan has the positions of its later fields beside the plan's table
    plan->Positions.assign(m_positionPlaces, m_positionPlaces + m_positionCount);
    for (const auto& [n, at] : m_laterPositions)
        if (n != kNoPosition) {
            if (n >= plan->Positions.size())
                plan->Positions.resize(size_t(n) + 1, 0);
            plan->Positions[n] = at;
        }
    const auto complete = [](const TFieldIndex& Index, const std::vector<TFieldListPlan::TEntry>& Places) {
        return size_t(Index.Count()) == Places.size();
    };
    if (!complete(m_symbols, plan->Symbols) || !complete(m_subSymbols, plan->SubSymbols) ||
        !complete(m_extKeys, plan->ExtKeys) || !complete(m_tabs, plan->Tabs))
        return nullptr;
    return plan;
}

int TFormulFieldList::Add(std::unique_ptr<TFormulField> Field)
{
    // a field the list is to own cannot be in it yet
    if (!Field)
        return -1;
    const int index = addEntry(Field.get());
    m_owns.push_back(true);
    Field->KeepMarksAt(m_marks.Add());
    Field.release();  // freed by FreeFields
    return index;
}

int TFormulFieldList::Add(TFormulField* Field)
{
    if (!Field || FindField(Field->Symbol(), Field->SubSymbol()) == Field)
        return -1;
    ++m_borrowed;
    const int index = addEntry(Field);
    m_owns.push_back(false);
    return index;
}

void TFormulFieldList::Reserve(int Count)
{
    if (Count <= 0)
        return;
    const size_t total = m_items.size() + size_t(Count);
    m_items.reserve(total);
    m_owns.reserve(total);
    m_marks.Reserve(Count);
    m_symbols.Reserve(Count);
    m_subSymbols.Reserve(Count);
}

void TFormulFieldList::Squeeze()
{
    m_items.shrink_to_fit();
    m_owns.shrink_to_fit();
    if (m_positionPlaces == m_positions.data()) {
        m_positions.shrink_to_fit();
        setPositionsFrom(m_positions);
    }
    m_symbols.Squeeze();
    m_subSymbols.Squeeze();
    m_extKeys.Squeeze();
    m_tabs.Squeeze();
}

int TFormulFieldList::IndexOf(const TFormulField* Field) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), Field);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

TFormulField* TFormulFieldList::FindField(const QString& Symbol, const QString& SubSymbol,
                                          TFindFieldOptions Options) const
{
    CheckDocumentThread("TFormulFieldList::FindField");
    const bool BySubSymbol = Options.BySubSymbol, FirstSub = Options.FirstSub, SkipLocked = Options.SkipLocked;
    TFormulField* found = nullptr;
    const int position = SubSymbol.isEmpty() && BySubSymbol ? PlainPositionNumber(Symbol) : -1;
    if (position >= 0) {
        found = PositionField(position);
    } else if (!SubSymbol.isEmpty() || BySubSymbol) {
        found = m_subSymbols.FindKey(Symbol, SubSymbol);
    } else {
        found = m_symbols.FindFirstField(Symbol);
        if (found) {
            if (FirstSub && !found->SubSymbol().isEmpty()) {
                // an empty SubSymbol sorts first: the run's first entry is the choice field
                int j = m_subSymbols.IndexOf(TSubSymbolList::MakeKey(found->Symbol(), found->SubSymbol()), found);
                while (j > 0 && SameTextPL(m_subSymbols.GetSymbolAt(j - 1), Symbol))
                    --j;
                if (j >= 0)
                    found = m_subSymbols.FieldAt(j);
            }
        }
    }
    if (!found || !SkipLocked || !(found->NoEdit() || found->Hidden()))
        return found;

    const auto usable = [](const TFormulField* f) { return !f->NoEdit() && !f->Hidden(); };
    const int first = m_symbols.FindFirst(found->Symbol());
    if (first < 0)
        return found;
    int at = m_symbols.IndexOf(found->Symbol(), found);
    if (at < 0)
        at = first;
    TFormulField* last = found;
    for (int i = at - 1; i >= first; --i) {
        last = m_symbols.FieldAt(i);
        if (usable(last))
            return last;
    }
    const QString& key = m_symbols.At(first).Key();
    for (int i = first; i < m_symbols.Count() && m_symbols.At(i).Key() == key; ++i) {
        last = m_symbols.FieldAt(i);
        if (usable(last))
            return last;
    }
    return last;
}

TFormulField* TFormulFieldList::FindByKey(const QString& Key) const
{
    QString symbol, sub;
    SplitFieldKey(Key, symbol, sub);
    return FindField(symbol, sub, {.BySubSymbol = true});
}

TFormulField* TFormulFieldList::FindByExtKey(const QString& Key) const
{
    return m_extKeys.FindFirstField(Key);
}

bool TFormulFieldList::CollectFields(const QString& Symbol, const QString& SubSymbol, TFormulFieldList* Target) const
{
    if (!Target)
        return false;
    const bool bySub = !SubSymbol.isEmpty();
    const TFieldIndex& index = bySub ? static_cast<const TFieldIndex&>(m_subSymbols) : m_symbols;
    const int start = bySub ? m_subSymbols.FindFirst(TSubSymbolList::MakeKey(Symbol, SubSymbol))
                            : m_symbols.FindFirst(Symbol);
    if (start < 0)
        return false;
    const auto matches = [&](const TFormulField* f) {
        return f->Symbol() == Symbol && (!bySub || f->SubSymbol() == SubSymbol);
    };
    for (int i = start; i < index.Count() && matches(index.FieldAt(i)); ++i)
        Target->Add(index.FieldAt(i));
    return true;
}

TFormulField* TFormulFieldList::NextInTabOrder(const TFormulField* Field) const
{
    if (!Field) {
        if (m_tabs.Count() > 0)
            return m_tabs.FieldAt(0);
        return m_items.empty() ? nullptr : m_items.front();
    }
    if (Field->TabOrder() == 0)
        return nullptr;
    const int i = m_tabs.FindFirst(TabOrderKey(Field));
    return i < 0 || i + 1 >= m_tabs.Count() ? nullptr : m_tabs.FieldAt(i + 1);
}

TFormulField* TFormulFieldList::PrevInTabOrder(const TFormulField* Field) const
{
    if (!Field) {
        if (m_tabs.Count() > 0)
            return m_tabs.FieldAt(m_tabs.Count() - 1);
        return m_items.empty() ? nullptr : m_items.back();
    }
    const int i = m_tabs.FindFirst(TabOrderKey(Field));
    return i <= 0 ? nullptr : m_tabs.FieldAt(i - 1);
}

void TFormulFieldList::ClearValues()
{
    for (TFormulField* f : m_items)
        f->ClearValue();
}

void TFormulFieldList::ClearFlags()
{
    if (marksStored()) {
        m_marks.ClearAll(fmChanged | fmModified);
        return;
    }
    for (TFormulField* f : m_items) {
        f->SetChanged(false);
        f->SetModified(false);
    }
}

void TFormulFieldList::ClearPassMarks(bool KeepAllowNegative)
{
    // The store holds every field of the list, so the check boxes of a choice group, which
    // share their marks, end cleared together as field by field.
    if (marksStored()) {
        m_marks.ClearAll(quint8(fmCalculated | fmReadInPass | fmSuggested | (KeepAllowNegative ? 0 : fmAllowNegative)));
        return;
    }
    for (TFormulField* f : m_items) {
        if (f->Calculated() || f->ReadInPass())
            f->ResetPassMarks();
        if (f->Suggested())
            f->SetSuggested(false);
        if (!KeepAllowNegative)
            f->SetAllowNegative(false);
    }
}

void TFormulFieldList::Clear()
{
    GiveDeferredDescriptions();
    TFormulField::StructureChanged();
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_owns[i])
            m_cleared.emplace_back(m_items[i]);
    m_items.clear();
    m_owns.clear();
    m_borrowed = 0;
    m_deferred = false;
    m_standsFor.reset();
    m_positions.clear();
    setPositionsFrom(m_positions);
    m_laterPositions.clear();
    m_laterCount = 0;
    m_plan.reset();
    m_symbols.Clear();
    m_subSymbols.Clear();
    m_extKeys.Clear();
    m_tabs.Clear();
}

void TFormulFieldList::FreeFields()
{
    m_deferredDescriptions.reset();  // the fields go: nobody reads their descriptions
    Clear();
    // Fields unlink themselves from each other when destroyed, so any order is safe; the
    // list is emptied first so that no field is reached through it while others go.
    std::vector<std::unique_ptr<TFormulField>> owned;
    owned.swap(m_cleared);
    owned.clear();
    m_marks.Clear();
}

void TFormulFieldList::AddExtKey(const QString& Key, TFormulField* Field)
{
    if (!m_deferred)
        addExtKey(TFieldIndex::KeyId(Key), Field, 0);
}

void TFormulFieldList::addExtKey(quint32 KeyId, TFormulField* Field, quint32 Place)
{
    if (m_deferred)
        return;  // the plan's index has it
    if (!m_extKeys.Holds(KeyId, Field)) {
        m_extKeys.Add(KeyId, Field, Place);
        m_standsFor.reset();
    }
}

void TFormulFieldList::RemoveExtKey(TFormulField* Field)
{
    if (m_deferred || m_extKeys.Empty())
        return;
    if (const QString key = Field->GetExtKey(); !key.isEmpty())
        RemoveExtKey(key, Field);
}

void TFormulFieldList::RemoveExtKey(const QString& Key, TFormulField* Field)
{
    // a deferred list indexes its fields' keys as they are when it is indexed
    if (m_deferred)
        return;
    if (m_extKeys.Remove(Key, Field))
        m_standsFor.reset();
}

// --- default parameters -----------------------------------------------------------------

void ApplyFieldParams(TFormulField* Field, const TParamsRec* Params)
{
    if (!Field || !Params)
        return;
    // The parameters become part of what the definition says of the field; the element itself
    // is shared by the form's documents and stays as parsed.
    for (int i = 0; i < Params->Count(); ++i) {
        const TParamRec p = Params->Get(i);
        if (p.Name == QLatin1String("HIDE")) {
            Field->SetHidden(p.Value.toBool());
            Field->SetDefinedHidden(p.Value.toBool());
        } else if (p.Name == QLatin1String("NOEDIT")) {
            Field->SetNoEdit(p.Value.toBool());
            Field->SetDefinedNoEdit(p.Value.toBool());
        } else if (p.Name == QLatin1String("NOTAB")) {
            Field->SetNoTab(p.Value.toBool());
            Field->SetDefinedNoTab(p.Value.toBool());
        } else if (p.Name == QLatin1String("DATATYPE")) {
            Field->SetDataType(quint8(p.Value.toInt()));
            Field->SetDefinedDataType(quint8(p.Value.toInt()));
        } else if (p.Name == QLatin1String("DECIMAL")) {
            Field->SetDecimals(quint8(p.Value.toInt()));
            Field->SetDefinedDecimals(quint8(p.Value.toInt()));
        } else if (p.Name == QLatin1String("ROUND")) {
            Field->SetRounding(p.Value.toDouble());
        } else if (p.Name == QLatin1String("DATEFORMAT")) {
            Field->SetDateFormat(p.Value.toString());
        } else if (p.Name == QLatin1String("DATEFORMATVISIBLE")) {
            Field->SetDateFormatVisible(p.Value.toString());
        }
    }
}

// --- building ---------------------------------------------------------------------------

namespace {

// The element classes are leaves: their type alone tells them apart (a definition has
// hundreds of elements, and every document of the form walks them all).
bool isFieldElement(const TSourceElement* e)
{
    const std::type_info& type = typeid(*e);
    return type == typeid(TSourceField) || type == typeid(TSourceCheckBox);
}

// What an element is to a build of a field list.
enum TElementKind : quint8 { ekOther, ekForm, ekField };

// The kinds of the elements, as the plan of the first build keeps them (the types are told
// apart by their names, a comparison of texts for every element and type).
std::vector<quint8> elementKinds(const TSourceElementList& Elements, const TFieldListPlan* Plan)
{
    if (Plan && Plan->ElementKinds.size() == size_t(Elements.Count()))
        return Plan->ElementKinds;
    std::vector<quint8> kinds(size_t(Elements.Count()), ekOther);
    for (int i = 0; i < Elements.Count(); ++i) {
        const TSourceElement* e = Elements.GetElement(i);
        kinds[size_t(i)] = typeid(*e) == typeid(TSourceData) ? ekForm : isFieldElement(e) ? ekField : ekOther;
    }
    return kinds;
}

std::unique_ptr<TFormulField> fieldFromElement(TFormulData* Document, const TSourceElement* e)
{
    auto f = std::make_unique<TFormulField>();
    f->SetDocument(Document);
    f->SetNegativeCheck(true);
    f->SetIdentity(e->FieldIdentity());
    f->NotifyDocumentOfChanges();
    f->UseDefinitionElement(e);
    f->SetDataType(e->DataType);
    f->SetSingleChoice(e->SingleChoice);
    f->SetDecimals(e->Decimals);
    f->SetTrunc(e->Trunc != 0);
    f->SetRounding(e->Rounding);
    f->SetNoEdit(e->NoEdit != 0);
    f->SetShowZero(e->ShowZero != 0);
    f->SetHidden(e->Hidden != 0);
    f->SetShowZeroInteger(false);
    return f;
}

// The hidden, read-only choice field made for a check box whose position has none in the
// definition, so that the boxes have a choice field to keep their set. Known: the identity it
// takes, had from the plan of a list whose indexes wait (which the extended key changed here
// would not reach).
TFormulField* makeChoiceField(TFormulData* Document, TFormulFieldList* List, TFormulField* Box,
                              const TFieldIdentity* Known = nullptr)
{
    auto f = std::make_unique<TFormulField>();
    f->SetDataType(fdt_Choices);
    if (Known)
        f->SetIdentity(Known);
    else
        f->SetSymbol(Box->Symbol());
    f->SetNoTab(true);
    f->SetNoEdit(true);
    f->SetHidden(true);
    f->SetDocument(Document);
    // its proposal is drawn by its boxes: a change to it alone must reach the pages too
    f->NotifyDocumentOfChanges();
    if (!Known && Box->GetExtKey() != Box->Symbol() + QLatin1Char('\\') + Box->SubSymbol())
        f->SetExtSymbol(Box->GetExtKey());
    TFormulField* raw = f.get();
    return List->Add(std::move(f)) >= 0 ? raw : nullptr;
}

// The field of the check box's position without SubSymbol, made where the definition has none.
TFormulField* choiceFieldOf(TFormulData* Document, TFormulFieldList* List, TFormulField* Box)
{
    if (TFormulField* choice = List->FindField(Box->Symbol(), QString(), {.BySubSymbol = true}))
        return choice;
    return makeChoiceField(Document, List, Box);
}

// The choice field the plan gives the check box (Place: where the first build found or made
// it; Known: the identity of the one it made for a box like this, or none); nullptr where the
// list does not follow the plan there.
TFormulField* plannedChoiceField(TFormulData* Document, TFormulFieldList* List, TFormulField* Box, quint32 Place,
                                 const TFieldIdentity* Known)
{
    if (Place == quint32(List->Count()))
        return makeChoiceField(Document, List, Box, Known);
    if (Place > quint32(List->Count()))
        return nullptr;
    TFormulField* choice = List->GetField(int(Place));
    return choice->Symbol() == Box->Symbol() && choice->SubSymbol().isEmpty() ? choice : nullptr;
}

// The choice fields of the check boxes of a build: by the plan while the build follows one (a
// build that leaves it has its fields indexed and goes on looking them up), and noted where
// the build makes the plan.
struct TChoiceFields {
    std::shared_ptr<const TFieldListPlan> Plan;
    bool Planning = false;
    std::vector<quint32> Places;
    std::vector<std::pair<const TFieldIdentity*, const TFieldIdentity*>> Identities;
    size_t Boxes = 0;
    // While the list's indexes wait for the whole build: the newest field without SubSymbol
    // under each Symbol, which the list would find for a check box; by the number a symbol
    // writes plainly, the others by the symbol in upper case.
    bool Deferred = false;
    std::vector<TFormulField*> ByNumber;
    QHash<QString, TFormulField*> Plain;

    TFormulField*& held(const QString& Symbol)
    {
        const int n = PlainPositionNumber(Symbol);
        if (n < 0)
            return Plain[upperKey(Symbol)];
        if (size_t(n) >= ByNumber.size())
            ByNumber.resize(size_t(n) + 1 + size_t(n) / 4);
        return ByNumber[size_t(n)];
    }
    void Note(TFormulField* Field)
    {
        if (Deferred && Field && Field->SubSymbol().isEmpty())
            held(Field->Symbol()) = Field;
    }
    TFormulField* ChoiceOf(TFormulData* Document, TFormulFieldList* List, TFormulField* Box)
    {
        // a "!" in the symbol could meet another field's key in the list's index
        if (Deferred && Box->Symbol().contains(QLatin1Char('!'))) {
            List->IndexDeferred();
            Deferred = false;
            ByNumber.clear();
            Plain.clear();
        }
        if (!Deferred)
            return choiceFieldOf(Document, List, Box);
        if (TFormulField* found = held(Box->Symbol()))
            return found;
        TFormulField* made = makeChoiceField(Document, List, Box);
        Note(made);
        return made;
    }

    TFormulField* For(TFormulData* Document, TFormulFieldList* List, TFormulField* Box)
    {
        TFormulField* choice = nullptr;
        if (Plan) {
            if (Boxes < Plan->ChoiceFields.size()) {
                const auto known = Boxes < Plan->ChoiceIdentities.size() ? Plan->ChoiceIdentities[Boxes]
                                                                         : std::pair<const TFieldIdentity*, const TFieldIdentity*>();
                choice = plannedChoiceField(Document, List, Box, Plan->ChoiceFields[Boxes++],
                                            known.first == &Box->Identity() ? known.second : nullptr);
            }
            if (!choice) {
                List->IndexDeferred();
                Plan.reset();
            }
        }
        const int countBefore = List->Count();
        if (!Plan)
            choice = ChoiceOf(Document, List, Box);
        if (Planning) {
            Places.push_back(choice ? quint32(List->IndexOf(choice)) : quint32(-1));
            const bool made = choice && List->Count() > countBefore;
            Identities.emplace_back(&Box->Identity(), made ? &choice->Identity() : nullptr);
        }
        return choice;
    }
};

template <class F>
void forFieldAndBoxes(TFormulField* Field, F Action)
{
    Action(Field);
    for (int i = 0; i < Field->ChildCount(); ++i)
        Action(Field->GetChild(i));
}

// Each element's describing text to every field its keys name and to that field's check boxes,
// in the order of the elements: the fields as the list finds them now.
std::vector<std::pair<TFormulField*, const TSourceElement*>> describedFields(const TSourceElementList& Elements,
                                                                              const TFormulFieldList& List)
{
    std::vector<std::pair<TFormulField*, const TSourceElement*>> described;
    for (int i = 0; i < Elements.Count(); ++i) {
        const TSourceElement* e = Elements.GetElement(i);
        if (e->Text.isEmpty() || e->FieldKeys.isEmpty())
            continue;
        for (const QString& key : e->FieldKeys)
            if (TFormulField* f = List.FindByKey(key))
                forFieldAndBoxes(f, [e, &described](TFormulField* x) { described.emplace_back(x, e); });
    }
    return described;
}

// The same by the places of the fields in List; none where a field is not in it.
std::shared_ptr<const TSourceElementList::TDescribedPlaces> describedPlaces(
    const std::vector<std::pair<TFormulField*, const TSourceElement*>>& Described, const TFormulFieldList& List)
{
    QHash<const TFormulField*, quint32> placeOf;
    placeOf.reserve(List.Count());
    for (int i = 0; i < List.Count(); ++i)
        placeOf.insert(List.GetField(i), quint32(i));
    auto places = std::make_shared<TSourceElementList::TDescribedPlaces>();
    places->reserve(Described.size());
    for (const auto& [field, e] : Described) {
        const auto at = placeOf.constFind(field);
        if (at == placeOf.cend())
            return nullptr;
        places->emplace_back(at.value(), e);
    }
    return places;
}

// A field without entries keeps the texts, its entries made when first read; a field that has
// entries already gets the new ones at once.
void addDescriptions(const std::vector<std::pair<TFormulField*, const TSourceElement*>>& Described)
{
    std::unordered_map<TFormulField*, TFieldDescriptions> texts;
    for (const auto& [x, e] : Described) {
        if (x->SharedDescriptions() && !texts.count(x))
            x->AddDescription(e->Text, e->ParagraphNo, e->GroupNo, e->IsDescription != 0);
        else
            texts[x].append({e->Text, e->ParagraphNo, e->GroupNo, e->IsDescription != 0});
    }
    for (const auto& [field, given] : texts)
        field->ShareDescriptions(InternDescriptionTexts(given));
}

void giveDescriptions(const TFormulFieldList::TDeferredDescriptions& Deferred, const TFormulFieldList& List)
{
    std::vector<std::pair<TFormulField*, const TSourceElement*>> described;
    described.reserve(Deferred.Places->size());
    for (const auto& [place, e] : *Deferred.Places)
        described.emplace_back(List.GetField(int(place)), e);
    addDescriptions(described);
    if (!Deferred.SharedWith)
        return;
    std::vector<const QStringList*>& shared = Deferred.SharedWith->FieldDescriptions();
    shared.clear();
    shared.reserve(size_t(Deferred.BuildCount));
    for (int i = 0; i < Deferred.BuildCount && i < List.Count(); ++i)
        shared.push_back(List.GetField(i)->SharedDescriptions());
}

} // namespace

void BuildFieldList(TFormulData* Document, TFormulFieldList* List)
{
    if (!Document || !List || Document->Elements().Count() == 0)
        return;
    const TSourceElementList& elements = Document->Elements();
    // A list built from nothing but these elements gets the same fields in the same order
    // every time, so their descriptions too.
    const bool fresh = List->Count() == 0;
    // The first fresh build from these elements makes their plan; the next ones follow it.
    TChoiceFields choices{.Plan = fresh ? elements.FieldListPlan() : nullptr};
    choices.Planning = fresh && !choices.Plan;
    std::vector<quint8> kinds = elementKinds(elements, elements.FieldListPlan().get());
    List->Reserve(int(std::count(kinds.begin(), kinds.end(), quint8(ekField))));
    // a fresh build indexes its fields once they are all in
    choices.Deferred = choices.Planning;
    if (fresh)
        List->DeferIndexes();
    for (int i = 0; i < elements.Count(); ++i) {
        const TSourceElement* e = elements.GetElement(i);
        if (kinds[size_t(i)] == ekForm) {
            Document->ApplyFormElement(*static_cast<const TSourceData*>(e));
            continue;
        }
        if (kinds[size_t(i)] != ekField || e->Symbol.isEmpty())
            continue;
        auto owned = fieldFromElement(Document, e);
        TFormulField* f = owned.get();
        if (List->Add(std::move(owned)) < 0)
            continue;
        choices.Note(f);
        f->SetVarNo(e->VarNo);
        f->SetStrikeOutType(1);
        f->SetStrikeOut(Document->StrikeOut());
        f->SetStrikeOutType(Document->StrikeOutType());
        f->SetMarkChar(QLatin1Char('X'));
        if (f->DataType() == fdt_CheckBox) {
            f->SetParent(choices.For(Document, List, f));
            f->SetNotStored(true);
        }
    }
    if (choices.Plan)
        List->FollowPlan(choices.Plan);
    List->IndexDeferred();
    if (choices.Planning) {
        elements.FieldListPlan() =
            List->MakePlan(std::move(choices.Places), std::move(kinds), std::move(choices.Identities));
        List->StandFor(elements.FieldListPlan());
    }
    List->Squeeze();

    if (const TParamsFields* params = DefFields() ? DefFields()->Find(Document->FormSymbol) : nullptr)
        params->ForEach([&](const QString& Key, const TParamsRec* Params) { ApplyFieldParams(List->FindByKey(Key), Params); });

    for (const QString& line : Document->HelpIndex()) {
        TFormulField* f = List->FindByKey(ExtractNamePart(line));
        if (!f)
            continue;
        f->SetHelpTopic(ExtractValuePart(line));
        for (int c = 0; c < f->ChildCount(); ++c)
            if (f->GetChild(c)->HelpTopic().isEmpty())
                f->GetChild(c)->SetHelpTopic(f->HelpTopic());
    }

    // Every document of the form builds the same lists: the first fresh build keeps them with
    // the elements, the next ones share them instead of adding the descriptions again.
    std::vector<const QStringList*>& shared = elements.FieldDescriptions();
    if (fresh && !shared.empty() && shared.size() == size_t(List->Count())) {
        for (int i = 0; i < List->Count(); ++i)
            if (shared[size_t(i)])
                List->GetField(i)->ShareDescriptions(shared[size_t(i)]);
        return;
    }
    auto deferred = std::make_unique<TFormulFieldList::TDeferredDescriptions>();
    // the list of a build that follows the form's plan (or made it) is the plan's, field for field
    const bool planned = fresh && List->StandsFor() && List->StandsFor() == elements.FieldListPlan();
    deferred->Places = planned ? elements.DescribedPlaces() : nullptr;
    if (!deferred->Places) {
        const auto described = describedFields(elements, *List);
        deferred->Places = describedPlaces(described, *List);
        if (!deferred->Places) {
            addDescriptions(described);
            return;
        }
        if (planned)
            elements.DescribedPlaces() = deferred->Places;
    }
    deferred->SharedWith = fresh ? &elements : nullptr;
    deferred->BuildCount = List->Count();
    // A field reads its descriptions through its document's list: another list gives them now.
    if (fresh && List == &Document->Fields())
        List->DeferDescriptions(std::move(deferred));
    else
        giveDescriptions(*deferred, *List);
}

void TFormulFieldList::DeferDescriptions(std::unique_ptr<TDeferredDescriptions> Deferred)
{
    GiveDeferredDescriptions();
    m_deferredDescriptions = std::move(Deferred);
}

void TFormulFieldList::GiveDeferredDescriptions()
{
    if (!m_deferredDescriptions)
        return;
    // taken first: giving them reads the fields' descriptions, which asks for them again
    const std::unique_ptr<TDeferredDescriptions> deferred = std::move(m_deferredDescriptions);
    giveDescriptions(*deferred, *this);
}
