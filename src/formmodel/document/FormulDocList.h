#pragma once

#include "base/Cp1250.h"
#include "base/QelClasses.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <unordered_set>
#include <vector>

class TFormulData;

// The open documents of one declaration set, keyed by document ID (letter case ignored),
// each ID once. The list does not own the documents; each document knows the list it is
// in. Doc is the document class; it provides GetID(), GetAlias(), the member FormSymbol,
// GetDataList() and SetDataList(list), where SetDataList takes the document out of its
// former list.
template <class Doc>
class TFormulDataListOf : private TSortedNames<Doc*> {
    using Base = TSortedNames<Doc*>;

public:
    TFormulDataListOf() = default;
    TFormulDataListOf(const TFormulDataListOf&) = delete;
    TFormulDataListOf& operator=(const TFormulDataListOf&) = delete;
    // Every document, last first, belongs to no list any more; none is freed.
    ~TFormulDataListOf()
    {
        std::vector<Doc*> docs;
        for (int i = Count() - 1; i >= 0; --i)
            docs.push_back(GetData(i));
        this->clearEntries();
        for (Doc* d : docs)
            if (d->GetDataList() == this)
                d->SetDataList(nullptr);
    }

    using Base::Count;

    // -1 for no document. Otherwise the document is entered under its ID unless that ID is
    // in already, and belongs to this list from now on; returns the entry of its ID.
    int AddData(Doc* D)
    {
        if (!D)
            return -1;
        int index = 0;
        if (!this->Find(D->GetID(), index))
            this->insert(index, D->GetID(), D);
        if (D->GetDataList() != this)
            D->SetDataList(this);
        return this->IndexOf(D->GetID());
    }
    // When the document's ID is in the list, its entry goes and the document belongs to no
    // list.
    void RemoveData(Doc* D)
    {
        int index = 0;
        if (!D || !this->Find(D->GetID(), index))
            return;
        this->erase(index);
        if (D->GetDataList() == this)
            D->SetDataList(nullptr);
    }

    Doc* GetData(int Index) const { return this->at(Index).value; }
    int IndexOfData(const Doc* D) const
    {
        for (int i = 0; i < Count(); ++i)
            if (GetData(i) == D)
                return i;
        return -1;
    }
    Doc* FindByID(const QString& ID) const
    {
        int index = 0;
        return this->Find(ID, index) ? GetData(index) : nullptr;
    }
    Doc* FindByAlias(const QString& Alias) const
    {
        return findFirst([&](Doc* d) { return SameTextPL(d->GetAlias(), Alias); });
    }
    Doc* FindBySymbol(const QString& Symbol) const
    {
        return findFirst([&](Doc* d) { return SameTextPL(d->FormSymbol, Symbol); });
    }
    Doc* FindBySymbolAlias(const QString& Symbol, const QString& Alias) const
    {
        return findFirst([&](Doc* d) { return SameTextPL(d->FormSymbol, Symbol) && SameTextPL(d->GetAlias(), Alias); });
    }

private:
    template <class P>
    Doc* findFirst(P Match) const
    {
        for (int i = 0; i < Count(); ++i)
            if (Match(GetData(i)))
                return GetData(i);
        return nullptr;
    }
};

using TFormulDataList = TFormulDataListOf<TFormulData>;

// A document's main documents, in the order they were added.
class TMainDatas {
public:
    // -1 for no document; else appended, returns its index.
    int AddData(TFormulData* Doc);
    TFormulData* GetData(int Index) const { return m_docs.at(CheckListIndex(Index, Count())); }
    int IndexOfData(const TFormulData* Doc) const;
    int Count() const { return int(m_docs.size()); }
    void Delete(int Index) { m_docs.erase(m_docs.begin() + qsizetype(CheckListIndex(Index, Count()))); }

private:
    std::vector<TFormulData*> m_docs;
};

// Documents sorted by alias (letter case ignored), equal aliases allowed: a document's sub
// documents and its linked documents.
class TAliasedDatas {
public:
    // Enters Doc under Alias before any entry of the same alias; returns its index.
    int Add(const QString& Alias, TFormulData* Doc);
    // The first entry of Alias, or -1.
    int IndexOf(const QString& Alias) const;
    int IndexOfData(const TFormulData* Doc) const;
    TFormulData* GetData(int Index) const { return entry(Index).doc; }
    QString GetAlias(int Index) const { return entry(Index).alias; }
    int Count() const { return int(m_entries.size()); }
    void Delete(int Index) { m_entries.erase(m_entries.begin() + qsizetype(CheckListIndex(Index, Count()))); }

private:
    struct Entry {
        QString alias;
        QString key;  // Polish upper case
        TFormulData* doc;
    };
    const Entry& entry(int Index) const { return m_entries.at(CheckListIndex(Index, Count())); }
    std::vector<Entry> m_entries;
};

class TSubDatas : public TAliasedDatas {};
class TLinkedDatas : public TAliasedDatas {};

// The IDs read from the "MDID" and "LDID" lines of a data text, and the pairs of an old and
// a new ID made while one data text is read.
using TMainDataIDs = QStringList;
using TLinkedDataIDs = QStringList;
using TConvertIdList = QList<QPair<QString, QString>>;
// Lines "field key=help topic", and the correction lines of a definition.
using THelpIndex = QStringList;
using TCorrectList = QStringList;

// Documents in the order added, each once; nothing is owned.
class TTempFormulList {
public:
    // The document's index in insertion order, or -1 when it is in already.
    int Add(TFormulData* Doc);
    TFormulData* GetData(int Index) const { return m_docs.at(CheckListIndex(Index, Count())); }
    int Count() const { return int(m_docs.size()); }
    void Clear();

private:
    std::vector<TFormulData*> m_docs;
    std::unordered_set<const TFormulData*> m_in;
};
