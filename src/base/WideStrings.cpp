/*
 * Implements string lists in two layers, plus the zero-terminated UTF-16 helpers they use. The
 * base class builds text, file, name=value and delimited access on a few virtual primitives, so a
 * derived list has to supply little more than storage. The array-backed list overrides the editing
 * methods to work on its items directly, and brackets its edits with Changing and Changed. Nested
 * update levels silence those events, so that a compound operation reports itself once, at its
 * outermost level.
 */
#include "base/WideStrings.h"

#include "base/Cp1250.h"
#include "base/QelClasses.h"
#include "base/QelUtils.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cstring>

namespace {
// One update level for the guard's lifetime; the closing level may run the change event,
// which is allowed to throw.
struct UpdateGuard {
    explicit UpdateGuard(TWideStrings& list) : list(list) { list.BeginUpdate(); }
    ~UpdateGuard() noexcept(false) { list.EndUpdate(); }
    UpdateGuard(const UpdateGuard&) = delete;
    UpdateGuard& operator=(const UpdateGuard&) = delete;
    TWideStrings& list;
};
} // namespace

// ---- TWideStrings

int TWideStrings::CompareStrings(const QString& S1, const QString& S2) const
{
    return CompareTextPL(S1, S2);
}

QString TWideStrings::GetTextStr() const
{
    QString text;
    for (int i = 0; i < Count(); ++i)
        text += Get(i) + QLatin1String("\r\n");
    return text;
}

void TWideStrings::Put(int Index, const QString& S)
{
    // The object has to be read before Delete, which takes it away together with the line.
    void* obj = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, obj);
}

void TWideStrings::SetTextStr(const QString& Text)
{
    // The guard folds the clearing and all the additions into one pair of change events.
    const UpdateGuard update(*this);
    Clear();
    for (const QString& line : TextToLines(Text, true))
        Add(line);
}

int TWideStrings::Add(const QString& S)
{
    const int index = Count();
    Insert(index, S);
    return index;
}

int TWideStrings::AddObject(const QString& S, void* Obj)
{
    const int index = Add(S);
    PutObject(index, Obj);
    return index;
}

void TWideStrings::AddStrings(const QStringList& Strings)
{
    const UpdateGuard update(*this);
    for (const QString& s : Strings)
        AddObject(s, nullptr);
}

void TWideStrings::AddStrings(const TWideStrings& Strings)
{
    const UpdateGuard update(*this);
    for (int i = 0; i < Strings.Count(); ++i)
        AddObject(Strings.Get(i), Strings.GetObject(i));
}

void TWideStrings::Exchange(int Index1, int Index2)
{
    const UpdateGuard update(*this);
    // Both the text and the object of the first line are saved, because the next two calls
    // overwrite them.
    void* obj = GetObject(Index1);
    const QString s = Get(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, s);
    PutObject(Index2, obj);
}

std::unique_ptr<char16_t[]> TWideStrings::GetText() const
{
    // The local keeps the buffer alive while it is copied. The copy ends at the first zero
    // character, so text behind an embedded one is not included.
    const QString text = GetTextStr();
    return StrNewW(reinterpret_cast<const char16_t*>(text.utf16()));
}

int TWideStrings::IndexOf(const QString& S) const
{
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Get(i), S) == 0)
            return i;
    return -1;
}

int TWideStrings::IndexOfName(const QString& Name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString s = Get(i);
        const qsizetype sep = s.indexOf(NameValueSeparator());
        // Lines without a separator are skipped, while a line starting with it has the empty name.
        // Only the first separator counts: "a=b=c" is found as "a".
        if (sep >= 0 && CompareStrings(s.left(sep), Name) == 0)
            return i;
    }
    return -1;
}

int TWideStrings::IndexOfObject(const void* Obj) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == Obj)
            return i;
    return -1;
}

void TWideStrings::InsertObject(int Index, const QString& S, void* Obj)
{
    Insert(Index, S);
    PutObject(Index, Obj);
}

void TWideStrings::LoadFromFile(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EQelError(QStringLiteral("Nie można otworzyć pliku \"%1\".").arg(FileName));
    LoadFromStream(file);
}

void TWideStrings::LoadFromStream(QIODevice& Stream)
{
    const QByteArray bytes = Stream.readAll();
    // Two bytes make one character; an odd last byte is dropped, so 5 bytes give 2 characters.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
    SetTextStr(text);
}

void TWideStrings::Move(int From, int To)
{
    if (From == To)
        return;
    const UpdateGuard update(*this);
    const QString s = Get(From);
    void* obj = GetObject(From);
    // To is the position after the removal: moving 0 to 2 in A B C D first leaves B C D, then
    // gives B C A D.
    Delete(From);
    InsertObject(To, s, obj);
}

void TWideStrings::SaveToFile(const QString& FileName) const
{
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EQelError(QStringLiteral("Nie można utworzyć pliku \"%1\".").arg(FileName));
    SaveToStream(file);
    // QSaveFile remembers a failed write and refuses to commit, so this check also covers the
    // write in SaveToStream. Until the commit succeeds, a previous file of that name stays as it
    // was.
    if (!file.commit())
        throw EQelError(QStringLiteral("Nie można zapisać pliku \"%1\".").arg(FileName));
}

void TWideStrings::SaveToStream(QIODevice& Stream) const
{
    const QString text = GetTextStr();
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text[i].unicode(), bytes.data() + 2 * i);
    Stream.write(bytes);
}

void TWideStrings::SetText(const char16_t* P)
{
    SetTextStr(P ? QString::fromUtf16(P) : QString());
}

void TWideStrings::Assign(const TWideStrings& Source)
{
    // Assigning a list to itself must stop here, since Clear would empty the source before it is
    // copied.
    if (&Source == this)
        return;
    const UpdateGuard update(*this);
    Clear();
    m_delimiter = Source.m_delimiter;
    m_separator = Source.m_separator;
    m_quote = Source.m_quote;
    AddStrings(Source);
}

void TWideStrings::Assign(const QStringList& Source)
{
    // Delimiter, separator and quote character stay as they are here, and the new lines carry null
    // objects.
    const UpdateGuard update(*this);
    Clear();
    AddStrings(Source);
}

void TWideStrings::AssignTo(QStringList& Dest) const
{
    Dest.clear();
    for (int i = 0; i < Count(); ++i)
        Dest.append(Get(i));
}

void TWideStrings::BeginUpdate()
{
    // The state changes while the count is still 0, because a list that mutes its events by
    // UpdateCount would otherwise swallow the opening one. If the handler throws, no level has
    // been opened.
    if (m_updateCount == 0)
        SetUpdateState(true);
    ++m_updateCount;
}

void TWideStrings::EndUpdate()
{
    // The count drops before the closing notification, so that it is no longer muted. A call
    // without a matching BeginUpdate does nothing.
    if (m_updateCount > 0 && --m_updateCount == 0)
        SetUpdateState(false);
}

bool TWideStrings::Equals(const TWideStrings& Other) const
{
    if (Count() != Other.Count())
        return false;
    // Compares the texts directly, not through CompareStrings, and leaves the objects out.
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != Other.Get(i))
            return false;
    return true;
}

QString TWideStrings::Names(int Index) const
{
    const QString s = Get(Index);
    const qsizetype sep = s.indexOf(NameValueSeparator());
    return sep < 0 ? QString() : s.left(sep);
}

QString TWideStrings::Values(const QString& Name) const
{
    const int index = IndexOfName(Name);
    return index < 0 ? QString() : ValueFromIndex(index);
}

QString TWideStrings::ValueFromIndex(int Index) const
{
    // This lets a failed search index be passed straight in; an index past the end still goes to
    // Get.
    if (Index < 0)
        return QString();
    const QString s = Get(Index);
    const qsizetype sep = s.indexOf(NameValueSeparator());
    return sep < 0 ? QString() : s.mid(sep + 1);
}

QString TWideStrings::delimitedText(QChar delimiter, QChar quote) const
{
    // A single empty line is written as two quotes, since an empty result already stands for a
    // list with no lines.
    if (Count() == 1 && Get(0).isEmpty())
        return QString(2, quote);
    QString out;
    for (int i = 0; i < Count(); ++i) {
        const QString s = Get(i);
        bool needsQuotes = false;
        for (const QChar c : s) {
            // Must come before the next test, which a zero character would also meet. Characters
            // behind it do not cause quoting.
            if (c.unicode() == 0)
                break;
            if (c.unicode() <= ' ' || c == quote || c == delimiter) {
                needsQuotes = true;
                break;
            }
        }
        // With a comma and double quotes, the lines a b, c"d and e give "a b","c""d",e once the
        // last delimiter is cut off below.
        out += (needsQuotes ? WideQuotedStr(s, quote) : s) + delimiter;
    }
    out.chop(out.isEmpty() ? 0 : 1);
    return out;
}

QString TWideStrings::DelimitedText() const
{
    return delimitedText(Delimiter(), QuoteChar());
}

QString TWideStrings::CommaText() const
{
    return delimitedText(QLatin1Char(','), QLatin1Char('"'));
}

// ---- TWideStringList

TWideStringList::~TWideStringList()
{
    OnChange = nullptr;
    OnChanging = nullptr;
}

void TWideStringList::SetSorted(bool Value)
{
    if (m_sorted == Value)
        return;
    // Sort has to run before the flag is set, as CustomSort does nothing on a sorted list.
    // Switching off keeps the current order.
    if (Value)
        Sort();
    m_sorted = Value;
}

QString TWideStringList::Get(int Index) const
{
    return m_items[CheckListIndex(Index, Count())].s;
}

void TWideStringList::Clear()
{
    if (m_items.empty())
        return;
    Changing();
    m_items.clear();
    // Comes after the clearing because the capacity cannot go below Count. The vector's reserve
    // does not shrink, so this resets the recorded capacity without returning memory.
    SetCapacity(0);
    Changed();
}

void TWideStringList::Delete(int Index)
{
    // The index is checked before Changing, so a bad one throws without any event.
    const std::size_t i = CheckListIndex(Index, Count());
    Changing();
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
    Changed();
}

void TWideStringList::Insert(int Index, const QString& S)
{
    InsertObject(Index, S, nullptr);
}

int TWideStringList::CompareStrings(const QString& S1, const QString& S2) const
{
    // Sort, Find and IndexOf all depend on this order. After changing CaseSensitive on a sorted
    // list, switch sorting off and on again, or binary search runs over lines in the old order.
    return CaseSensitive ? S1.compare(S2) : CompareTextPL(S1, S2);
}

void* TWideStringList::GetObject(int Index) const
{
    return m_items[CheckListIndex(Index, Count())].obj;
}

void TWideStringList::Put(int Index, const QString& S)
{
    // The text decides the position in a sorted list, so it cannot be replaced in place. PutObject
    // has no such check because objects play no part in the order.
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    const std::size_t i = CheckListIndex(Index, Count());
    Changing();
    m_items[i].s = S;
    Changed();
}

void TWideStringList::PutObject(int Index, void* Obj)
{
    const std::size_t i = CheckListIndex(Index, Count());
    Changing();
    m_items[i].obj = Obj;
    Changed();
}

void TWideStringList::SetCapacity(int NewCapacity)
{
    m_capacity = qMax(NewCapacity, Count());
    m_items.reserve(static_cast<std::size_t>(m_capacity));
}

void TWideStringList::SetUpdateState(bool Updating)
{
    if (Updating)
        Changing();
    else
        Changed();
}

int TWideStringList::Add(const QString& S)
{
    return AddObject(S, nullptr);
}

int TWideStringList::AddObject(const QString& S, void* Obj)
{
    int index = Count();
    // An unsorted list appends at Count and never looks at Duplicates. In a sorted one Find sets
    // the index even when it returns false, and the line goes in there.
    if (m_sorted && Find(S, index)) {
        // The line already present keeps its own object; Obj is not stored.
        if (Duplicates == dupIgnore)
            return index;
        if (Duplicates == dupError)
            throw EStringListError(QStringLiteral("String list does not allow duplicates"));
    }
    InsertItem(index, S, Obj);
    return index;
}

void TWideStringList::Exchange(int Index1, int Index2)
{
    const std::size_t a = CheckListIndex(Index1, Count());
    const std::size_t b = CheckListIndex(Index2, Count());
    Changing();
    std::swap(m_items[a], m_items[b]);
    Changed();
}

int TWideStringList::IndexOf(const QString& S) const
{
    if (!m_sorted)
        return TWideStrings::IndexOf(S);
    int index = 0;
    return Find(S, index) ? index : -1;
}

void TWideStringList::InsertObject(int Index, const QString& S, void* Obj)
{
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    // Index equal to Count is valid and appends.
    if (Index < 0 || Index > Count())
        throw EStringListError::IndexError(Index);
    InsertItem(Index, S, Obj);
}

bool TWideStringList::Find(const QString& S, int& Index) const
{
    // The callback compares line i with S, in that order, so a negative result means the line
    // belongs before S. The result is meaningful only while the lines are in CompareStrings order.
    return SortedFind(
        Count(), [&](int i) { return CompareStrings(m_items[static_cast<std::size_t>(i)].s, S); },
        Duplicates == dupAccept, Index);
}

void TWideStringList::Sort()
{
    CustomSort([](TWideStringList& list, int a, int b) { return list.CompareStrings(list.Get(a), list.Get(b)); });
}

void TWideStringList::CustomSort(const TSortCompare& Compare)
{
    if (m_sorted || Count() < 2)
        return;
    Changing();
    quickSort(0, Count() - 1, Compare);
    Changed();
}

// Sorts the range L to R in place, recursing into the left part and looping on the right. Equal
// lines may change their relative order. Compare must give 0 for a line against itself, as the
// scans rely on the pivot to stop them.
void TWideStringList::quickSort(int L, int R, const TSortCompare& Compare)
{
    int i = 0;
    do {
        i = L;
        int j = R;
        int p = L + (R - L) / 2;
        do {
            while (Compare(*this, i, p) < 0)
                ++i;
            while (Compare(*this, j, p) > 0)
                --j;
            if (i <= j) {
                std::swap(m_items[static_cast<std::size_t>(i)], m_items[static_cast<std::size_t>(j)]);
                // Compare takes positions, not texts, so p must follow the pivot when a swap moves
                // it. For C A B the pivot is A at 1; swapping 0 and 1 gives A C B and p becomes 0.
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (L < j)
            quickSort(L, j, Compare);
        L = i;
    } while (i < R);
}

void TWideStringList::Changed()
{
    if (UpdateCount() == 0 && OnChange)
        OnChange(*this);
}

void TWideStringList::Changing()
{
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(*this);
}

void TWideStringList::InsertItem(int Index, const QString& S, void* Obj)
{
    Changing();
    // Index is not checked here; the callers in this class pass a verified or computed one.
    if (Count() == m_capacity)
        grow();
    m_items.insert(m_items.begin() + Index, Item{S, Obj});
    Changed();
}

void TWideStringList::grow()
{
    // Starting from 0 the capacity runs 4, 8, 12, 28, 44, 60, 76, 95: small fixed steps first,
    // then a quarter more each time.
    const int delta = m_capacity > 64 ? m_capacity / 4 : (m_capacity > 8 ? 16 : 4);
    SetCapacity(m_capacity + delta);
}

// ---- zero-terminated UTF-16 primitives

const char16_t* StrEndW(const char16_t* P)
{
    while (*P)
        ++P;
    return P;
}

int StrLenW(const char16_t* P)
{
    return static_cast<int>(StrEndW(P) - P);
}

char16_t* StrMoveW(char16_t* Dest, const char16_t* Source, int Count)
{
    // memmove allows Dest and Source to overlap; a Count of 0 or less copies nothing.
    if (Count > 0)
        std::memmove(Dest, Source, static_cast<std::size_t>(Count) * sizeof(char16_t));
    return Dest;
}

std::unique_ptr<char16_t[]> StrAllocW(int Count)
{
    return std::make_unique<char16_t[]>(static_cast<std::size_t>(qMax(Count, 0)));
}

std::unique_ptr<char16_t[]> StrNewW(const char16_t* P)
{
    if (!P)
        return nullptr;
    const int len = StrLenW(P);
    // One character more than the length, so that the terminating zero is copied too.
    auto copy = StrAllocW(len + 1);
    StrMoveW(copy.get(), P, len + 1);
    return copy;
}

const char16_t* StrScanW(const char16_t* P, char16_t Ch)
{
    for (;; ++P) {
        // Tested before the end check, so that searching for 0 finds the terminator instead of
        // failing.
        if (*P == Ch)
            return P;
        if (*P == 0)
            return nullptr;
    }
}

QString WideQuotedStr(const QString& S, QChar Quote)
{
    QString out = S;
    // Doubling comes before the outer quotes are added, or those would be doubled as well: a"b
    // becomes "a""b".
    out.replace(Quote, QString(2, Quote));
    return QString(Quote) + out + Quote;
}
