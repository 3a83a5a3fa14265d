#pragma once

#include "base/QelClasses.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class TFormulData;
class TSourceElementList;

// The layers of one document: the layer names its definition elements carry ("Tło",
// "Dane", "Rysunek"), each with the number of the first element of that name, sorted by
// name. The page views and printing show or hide elements layer by layer. The document
// owns one, bound to itself, and rebuilds it whenever its definition is loaded.
class TLayerList : public TSortedNames<int> {
public:
    explicit TLayerList(TFormulData* Doc = nullptr);

    TFormulData* Document() const { return m_doc; }
    // Binds to Doc and refills when Doc differs from the bound document.
    void SetDocument(TFormulData* Doc);
    // Refills from the bound document's elements; empty without a document.
    void Refresh();
    // Refills from Elements, for a list that belongs to no document.
    void RefreshFrom(const TSourceElementList& Elements);

    // The layer's number (name without regard to letter case); 0 when there is none.
    int FindLayer(const QString& Name) const;
    QString GetLayerName(int Index) const { return Strings(Index); }
    int GetLayerNumber(int Index) const { return at(Index).value; }

private:
    TFormulData* m_doc = nullptr;
};

// The numbers of the layers currently shown; each number once.
class TActiveLayers : public TIntegerList {
public:
    TActiveLayers() { Duplicates = dupIgnore; }
    void Remove(qint32 Number) { TIntegerList::Remove(Number); }
    bool Contains(qint32 Number) const
    {
        int index = 0;
        return Find(Number, index);
    }
};

// The correction layers of a definition: one INI section each, with the keys "nazwa"
// (name), "caption" (by default the name) and "IdLayers" (comma list of the layer numbers
// it shows, by default 2). Read from the definition's [KOREKTY] lines, never written.
class TLayersCorrects {
public:
    // The INI text; the sections in the order they stand.
    void SetStrings(const QStringList& Lines);
    int Count() const { return int(m_sections.size()); }
    QString GetName(int Index) const;
    // Letter case ignored; -1 when absent.
    int IndexOf(const QString& Name) const;
    QString GetCaption(int Index) const;
    // The section's layer numbers, or an empty list when "IdLayers" is not a comma list of
    // whole numbers. The list is the object's own and the next call overwrites it.
    const TIntegerList& GetLayerIds(int Index);

private:
    struct Section {
        QString name;
        QStringList lines;
    };
    const Section& section(int Index) const;
    // The value of Key in Sec, or Default when the section has no such key.
    static QString readString(const Section& Sec, const QString& Key, const QString& Default);

    std::vector<Section> m_sections;
    // The sections by their names in upper case (UpperCasePL): two names are one section
    // exactly when SameTextPL takes them as the same.
    QHash<QString, int> m_index;
    TIntegerList m_answer;
};
