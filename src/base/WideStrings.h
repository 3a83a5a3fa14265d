#pragma once

#include "base/QelClasses.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;

// Lists of UTF-16 texts with a non-owned object per line, as the e-filing schema code
// uses them: name=value access, delimited and comma texts, raw UTF-16 files. TWideStrings
// is the abstract list, TWideStringList the array-backed one with sorting and change
// events. Index errors throw EStringListError (QelClasses.h).

class TWideStrings {
public:
    TWideStrings() = default;
    TWideStrings(const TWideStrings&) = delete;
    TWideStrings& operator=(const TWideStrings&) = delete;
    virtual ~TWideStrings() = default;

    // ---- what a list implements
    virtual QString Get(int Index) const = 0;
    virtual int GetCount() const = 0;
    virtual void Clear() = 0;
    virtual void Delete(int Index) = 0;
    virtual void Insert(int Index, const QString& S) = 0;

    // ---- with a base behaviour
    // Without regard to letter case.
    virtual int CompareStrings(const QString& S1, const QString& S2) const;
    virtual int GetCapacity() const { return GetCount(); }
    virtual void* GetObject(int) const { return nullptr; }
    // Every line followed by CR LF.
    virtual QString GetTextStr() const;
    // Keeps the line's object.
    virtual void Put(int Index, const QString& S);
    virtual void PutObject(int, void*) {}
    virtual void SetCapacity(int) {}
    // Clears, then splits at CR, LF, CR LF and U+2028.
    virtual void SetTextStr(const QString& Text);
    virtual void SetUpdateState(bool) {}
    virtual int Add(const QString& S);
    virtual int AddObject(const QString& S, void* Obj);
    virtual void AddStrings(const QStringList& Strings);
    virtual void AddStrings(const TWideStrings& Strings);
    virtual void Exchange(int Index1, int Index2);
    // A zero-terminated copy of the text.
    virtual std::unique_ptr<char16_t[]> GetText() const;
    virtual int IndexOf(const QString& S) const;
    virtual int IndexOfName(const QString& Name) const;
    virtual int IndexOfObject(const void* Obj) const;
    virtual void InsertObject(int Index, const QString& S, void* Obj);
    // Raw UTF-16 (little endian) without a byte-order mark. Throw EQelError when the file
    // cannot be opened or written; saving goes through a temporary file.
    virtual void LoadFromFile(const QString& FileName);
    virtual void LoadFromStream(QIODevice& Stream);
    virtual void Move(int From, int To);
    virtual void SaveToFile(const QString& FileName) const;
    virtual void SaveToStream(QIODevice& Stream) const;
    virtual void SetText(const char16_t* P);

    int Count() const { return GetCount(); }
    QString Strings(int Index) const { return Get(Index); }

    void Assign(const TWideStrings& Source);
    void Assign(const QStringList& Source);
    void AssignTo(TWideStrings& Dest) const { Dest.Assign(*this); }
    void AssignTo(QStringList& Dest) const;
    void BeginUpdate();
    void EndUpdate();
    // Same count and every line equal, letter case counting.
    bool Equals(const TWideStrings& Other) const;

    // Part before the first NameValueSeparator; empty when there is none.
    QString Names(int Index) const;
    // Value of the first line named Name; empty when none.
    QString Values(const QString& Name) const;
    // Part after the name and separator of line Index; empty for Index < 0.
    QString ValueFromIndex(int Index) const;

    QString DelimitedText() const;
    QString CommaText() const;

    // Each reads its default ("," "=" and the double quote) until set once.
    QChar Delimiter() const { return m_delimiter.value(QLatin1Char(',')); }
    QChar NameValueSeparator() const { return m_separator.value(QLatin1Char('=')); }
    QChar QuoteChar() const { return m_quote.value(QLatin1Char('"')); }
    void SetDelimiter(QChar C) { m_delimiter.set(C); }
    void SetNameValueSeparator(QChar C) { m_separator.set(C); }
    void SetQuoteChar(QChar C) { m_quote.set(C); }

protected:
    int UpdateCount() const { return m_updateCount; }

private:
    struct SpecialChar {
        QChar c;
        bool isSet = false;
        QChar value(QChar def) const { return isSet ? c : def; }
        void set(QChar v) { c = v; isSet = true; }
    };
    QString delimitedText(QChar delimiter, QChar quote) const;

    SpecialChar m_delimiter, m_separator, m_quote;
    int m_updateCount = 0;
};

class TWideStringList : public TWideStrings {
public:
    using TNotifyEvent = std::function<void(TWideStringList& Sender)>;
    // Negative, 0 or positive as line Index1 goes before, with or after line Index2.
    using TSortCompare = std::function<int(TWideStringList& List, int Index1, int Index2)>;

    TWideStringList() = default;
    ~TWideStringList() override;

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;
    int Duplicates = dupIgnore;
    bool CaseSensitive = false;

    bool Sorted() const { return m_sorted; }
    // Sorts the lines when switched on.
    void SetSorted(bool Value);

    QString Get(int Index) const override;
    int GetCount() const override { return static_cast<int>(m_items.size()); }
    void Clear() override;
    void Delete(int Index) override;
    void Insert(int Index, const QString& S) override;

    int CompareStrings(const QString& S1, const QString& S2) const override;
    int GetCapacity() const override { return m_capacity; }
    void* GetObject(int Index) const override;
    void Put(int Index, const QString& S) override;
    void PutObject(int Index, void* Obj) override;
    void SetCapacity(int NewCapacity) override;
    void SetUpdateState(bool Updating) override;
    int Add(const QString& S) override;
    int AddObject(const QString& S, void* Obj) override;
    void Exchange(int Index1, int Index2) override;
    int IndexOf(const QString& S) const override;
    void InsertObject(int Index, const QString& S, void* Obj) override;

    // Binary search of a sorted list; Index the match (with duplicates accepted the first
    // of equal lines) or the insertion point.
    bool Find(const QString& S, int& Index) const;
    void Sort();
    // Nothing on a sorted list or one with fewer than 2 lines.
    virtual void CustomSort(const TSortCompare& Compare);

protected:
    virtual void Changed();
    virtual void Changing();
    virtual void InsertItem(int Index, const QString& S, void* Obj);

private:
    struct Item {
        QString s;
        void* obj = nullptr;
    };
    void grow();
    void quickSort(int L, int R, const TSortCompare& Compare);

    std::vector<Item> m_items;
    int m_capacity = 0;
    bool m_sorted = false;
};

// ---- zero-terminated UTF-16 primitives

const char16_t* StrEndW(const char16_t* P);
int StrLenW(const char16_t* P);
char16_t* StrMoveW(char16_t* Dest, const char16_t* Source, int Count);
// Count characters, all zero.
std::unique_ptr<char16_t[]> StrAllocW(int Count);
// A copy including the zero; nullptr for nullptr.
std::unique_ptr<char16_t[]> StrNewW(const char16_t* P);
// The first position holding Ch (the zero itself for Ch 0); nullptr when absent.
const char16_t* StrScanW(const char16_t* P, char16_t Ch);
// S with every Quote doubled, between two Quotes.
QString WideQuotedStr(const QString& S, QChar Quote);
