#pragma once

#include "base/Cp1250.h"
#include "base/QelError.h"

#include <QIODevice>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class QBuffer;
class QObject;

// Small general-purpose classes the rest of the program is built on: the application-wide
// hook object, the sorted name-to-value map, sorted pointer and integer lists, a named list
// of owned objects and the store of named in-memory files. None of them locks anything.

// The error of the lists: an index out of range, a duplicate or an operation a sorted
// list does not allow.
class EStringListError : public EQelError {
public:
    using EQelError::EQelError;
    // "Index jest poza zakresem listy (%d)" with Index.
    static EStringListError IndexError(int Index);
};

// Index as a position of a list of Count items; throws the index error when outside.
inline std::size_t CheckListIndex(int Index, int Count)
{
    if (Index < 0 || Index >= Count)
        throw EStringListError::IndexError(Index);
    return static_cast<std::size_t>(Index);
}

// Binary search over Count items in order: CompareAt(i) compares item i with the key.
// Index is the match or the insertion point; with FirstOfEqual the search goes on to the
// left after a match, so Index is the first of equal items.
template <class F>
bool SortedFind(int Count, F CompareAt, bool FirstOfEqual, int& Index)
{
    int lo = 0, hi = Count - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = CompareAt(mid);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (!FirstOfEqual)
                    lo = mid;
            }
        }
    }
    Index = lo;
    return found;
}

// ---- variants

// How two values compare as the program's variants always did, which QVariant in Qt 6 no
// longer does across types: two texts exactly (letter case counting); a text and a number
// as numbers (the text read with a point as decimal separator); numbers of any kind
// (integers, floating point, Currency, Booleans with True as -1) by value. Unassigned
// (an invalid QVariant) equals only Unassigned and null only null.
enum class TVarCompare { Less, Equal, Greater, NotComparable };
TVarCompare VarCompareValue(const QVariant& A, const QVariant& B);
// Equal by VarCompareValue.
bool VarSameValue(const QVariant& A, const QVariant& B);
bool VarIsEmptyOrNull(const QVariant& V);

// ---- duplicates policy of the sorted lists

enum TDuplicates : int { dupIgnore = 0, dupAccept = 1, dupError = 2 };

// ---- TQELApplication

// The application-wide hook object: the handler run for every dialog of the program when
// it is created (the page subsystem installs one that applies the user's window font).
// One instance, created by QELApplication() and freed at program end.
class TQELApplication {
public:
    using TFormCreateEvent = std::function<void(QObject* Form)>;

    void SetOnFormCreate(TFormCreateEvent Handler) { m_onFormCreate = std::move(Handler); }
    const TFormCreateEvent& OnFormCreate() const { return m_onFormCreate; }
    void DoFormCreate(QObject* Form)
    {
        if (m_onFormCreate)
            m_onFormCreate(Form);
    }

private:
    TFormCreateEvent m_onFormCreate;
};

TQELApplication& QELApplication();
// The instance when it already exists (a dialog does not create it), else nullptr.
TQELApplication* QELApplicationIfExists();

// ---- a sorted list of names without regard to letter case

// Names are kept in order of CompareTextPL; each carries a value. The base of the name
// maps below. The list holds its entries by plain pointer, so that an insertion or removal
// within a list of thousands of names (the documents of a large set) moves the later
// pointers as one block of memory rather than one by one.
template <class V>
class TSortedNames {
public:
    struct Entry {
        QString name;
        QString key; // the name in Polish upper case, what the order goes by
        V value;
    };

    TSortedNames() = default;
    TSortedNames(const TSortedNames&) = delete;
    TSortedNames& operator=(const TSortedNames&) = delete;
    ~TSortedNames() { clearEntries(); }

    int Count() const { return static_cast<int>(m_entries.size()); }
    const QString& Strings(int Index) const { return at(Index).name; }
    // Binary search; Index is the match or the insertion point.
    bool Find(const QString& Name, int& Index) const
    {
        const QString key = UpperCasePL(Name);
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                         [](const Entry* e, const QString& k) { return e->key < k; });
        Index = static_cast<int>(it - m_entries.begin());
        return it != m_entries.end() && (*it)->key == key;
    }
    int IndexOf(const QString& Name) const
    {
        int i = 0;
        return Find(Name, i) ? i : -1;
    }

protected:
    Entry& at(int Index) { return *m_entries.at(checked(Index)); }
    const Entry& at(int Index) const { return *m_entries.at(checked(Index)); }
    int insert(int Index, const QString& Name, V Value)
    {
        auto entry = std::make_unique<Entry>(Entry{Name, UpperCasePL(Name), std::move(Value)});
        m_entries.insert(m_entries.begin() + Index, entry.get());
        entry.release();
        return Index;
    }
    void erase(int Index)
    {
        const auto it = m_entries.begin() + checked(Index);
        const std::unique_ptr<Entry> gone(*it);
        m_entries.erase(it);
    }
    void clearEntries()
    {
        std::vector<Entry*> gone;
        gone.swap(m_entries);
        for (Entry* e : gone)
            delete e;
    }

private:
    std::size_t checked(int Index) const { return CheckListIndex(Index, Count()); }
    // Owned; plain pointers, which the vector moves with memmove.
    std::vector<Entry*> m_entries;
};

// ---- TVariantList

// The value holder of one name.
struct TRVariantList {
    QVariant Value;
};

// A sorted map of names (letter case ignored) to values: the document's named variables
// and the settings store's values. Every lookup sets NotFound, every write clears it; a
// missed lookup gives DefaultValue, which nothing assigns, so Unassigned.
class TVariantList : public TSortedNames<TRVariantList> {
public:
    bool NotFound = false;
    QVariant DefaultValue;

    int Add(const QString& Name, const QVariant& Value);
    void SetValue(const QString& Name, const QVariant& Value);
    void GetValue(const QString& Name, QVariant& Value);
    QVariant GetValue(const QString& Name);
    void GetValueByIndex(int Index, QVariant& Value);
    bool ValueExists(const QString& Name);
    void Delete(int Index) { erase(Index); }
    void Clear();
};

// ---- TSortedList

// A list kept sorted by the virtual Compare (OnCompare when set, else the items' own
// order); unsorted it is a plain list. The constructor makes it sorted with duplicates
// accepted. The items are not owned.
template <class T>
class TSortedListOf {
public:
    using TCompareFunc = std::function<int(T Item1, T Item2)>;

    TSortedListOf() = default;
    virtual ~TSortedListOf() = default;

    int Duplicates = dupAccept;
    bool Sorted = true;
    TCompareFunc OnCompare;

    int Count() const { return static_cast<int>(m_items.size()); }
    T GetItem(int Index) const { return m_items.at(checked(Index)); }
    void Delete(int Index) { m_items.erase(m_items.begin() + checked(Index)); }
    void Clear() { m_items.clear(); }

    // Sorted: binary search, Index the match (with duplicates accepted the first of equal
    // items) or the insertion point. Unsorted: the identical item, Index -1 when absent.
    bool Find(T Item, int& Index) const
    {
        if (!Sorted) {
            const auto it = std::find(m_items.begin(), m_items.end(), Item);
            Index = it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
            return Index >= 0;
        }
        return SortedFind(
            Count(), [&](int i) { return Compare(m_items[static_cast<std::size_t>(i)], Item); },
            Duplicates == dupAccept, Index);
    }

    int Add(T Item)
    {
        if (!Sorted) {
            m_items.push_back(Item);
            return Count() - 1;
        }
        int index = 0;
        if (Find(Item, index)) {
            if (Duplicates == dupIgnore)
                return -1;
            if (Duplicates == dupError)
                throw EStringListError(QStringLiteral("Powtórzony element w posortowanej liście."));
        }
        m_items.insert(m_items.begin() + index, Item);
        return index;
    }

    // Sorted: the found (equal) item; unsorted: the identical one. -1 when absent.
    int Remove(T Item)
    {
        int index = -1;
        if (!Find(Item, index))
            return -1;
        m_items.erase(m_items.begin() + index);
        return index;
    }

    virtual int Compare(T Item1, T Item2) const
    {
        if (OnCompare)
            return OnCompare(Item1, Item2);
        return Item1 < Item2 ? -1 : (Item2 < Item1 ? 1 : 0);
    }

protected:
    std::vector<T> m_items;

private:
    std::size_t checked(int Index) const { return CheckListIndex(Index, Count()); }
};

// The pointer list; without OnCompare the items go by address.
class TSortedList : public TSortedListOf<void*> {
public:
    int Compare(void* Item1, void* Item2) const override;
};

// Sorted 32-bit integers: the active layers of a document, the layers of a correction.
class TIntegerList : public TSortedListOf<qint32> {
public:
    int Compare(qint32 Item1, qint32 Item2) const override;
    // The integers in list order, joined by ",".
    QString GetCommaText() const;
    // Clears the list, then adds every item of the comma text; a malformed item throws
    // EQelError and the items before it stay added.
    void SetCommaText(const QString& Text);
};

// ---- TThreadList

// Named objects; the list owns them. Clear hands the objects back instead of freeing
// them, FreeAll frees them. (The print frame keeps its print requests in one.)
template <class T>
class TThreadList {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    int AddItem(const QString& Name, std::unique_ptr<T> Obj)
    {
        m_items.push_back(Item{Name, std::move(Obj)});
        return Count() - 1;
    }
    T* GetItem(int Index) const { return m_items.at(checked(Index)).obj.get(); }
    const QString& Strings(int Index) const { return m_items.at(checked(Index)).name; }
    // Takes the first entry holding Obj out of the list and hands Obj back; nullptr when
    // the list does not hold it.
    std::unique_ptr<T> RemoveItem(const T* Obj)
    {
        for (auto it = m_items.begin(); it != m_items.end(); ++it)
            if (it->obj.get() == Obj) {
                std::unique_ptr<T> out = std::move(it->obj);
                m_items.erase(it);
                return out;
            }
        return nullptr;
    }
    [[nodiscard]] std::vector<std::unique_ptr<T>> Clear()
    {
        std::vector<std::unique_ptr<T>> out;
        out.reserve(m_items.size());
        for (Item& item : m_items)
            out.push_back(std::move(item.obj));
        m_items.clear();
        return out;
    }
    void FreeAll() { m_items.clear(); }

private:
    struct Item {
        QString name;
        std::unique_ptr<T> obj;
    };
    std::size_t checked(int Index) const { return CheckListIndex(Index, Count()); }
    std::vector<Item> m_items;
};

// ---- TMemFileBuffer

// One named in-memory file: a copy of a stream, reference counted by name.
class TRMemFileBuffer {
public:
    // Keeps Name; a new in-memory stream receives the bytes of Stream from its position to
    // its end (none when Stream is null).
    TRMemFileBuffer(const QString& Name, QIODevice* Stream);
    ~TRMemFileBuffer();

    qint32 RefCount = 1;
    QString Name;
    QIODevice* Stream() const;

private:
    std::unique_ptr<QBuffer> m_stream;
};

// The store of named in-memory files (names without regard to letter case).
class TMemFileBuffer : public TSortedNames<std::unique_ptr<TRMemFileBuffer>> {
public:
    // -1 for an empty Name; an existing Name only gains a reference (its content stays);
    // else a new entry holds a copy of Stream. Returns the index.
    int Put(const QString& Name, QIODevice* Stream);
    // One reference less; the entry is freed at none.
    void Release(const QString& Name);
    // The entry's stream, or nullptr; it stays owned by the entry.
    QIODevice* GetStream(const QString& Name) const;
    TRMemFileBuffer* GetEntry(int Index) const { return at(Index).value.get(); }
    void Clear() { clearEntries(); }
};
