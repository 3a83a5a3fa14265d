#pragma once

#include <QString>

#include <map>
#include <memory>
#include <vector>

class TFormulField;
class TParamsRec;

// The data key of a field: Symbol, or Symbol "/" SubSymbol.
QString ComposeFieldKey(const QString& Symbol, const QString& SubSymbol);
// Symbol before the first "/", SubSymbol after it; true when Symbol is not empty.
bool SplitFieldKey(const QString& Key, QString& Symbol, QString& SubSymbol);

// The fields of one document in the order they were added. The list owns them.
// For now it keeps the extended-key index that the fields maintain themselves; the other
// look-ups (by Symbol, by Symbol and SubSymbol, by tab order) come with the field building.
class TFormulFieldList {
public:
    TFormulFieldList() = default;
    ~TFormulFieldList();
    TFormulFieldList(const TFormulFieldList&) = delete;
    TFormulFieldList& operator=(const TFormulFieldList&) = delete;

    // The field's index; -1 for no field.
    int Add(std::unique_ptr<TFormulField> Field);
    TFormulField* GetField(int Index) const { return m_items.at(size_t(Index)).get(); }
    int Count() const { return int(m_items.size()); }
    // Empties the index and frees every field.
    void FreeFields();

    // The field added last among those with this ExtKey (letter case ignored), or nullptr.
    TFormulField* FindByExtKey(const QString& Key) const;
    void AddExtKey(const QString& Key, TFormulField* Field);
    void RemoveExtKey(const QString& Key, TFormulField* Field);

private:
    std::vector<std::unique_ptr<TFormulField>> m_items;
    // upper-cased ExtKey; among equal keys the newest entry comes first
    std::multimap<QString, TFormulField*> m_extKeys;
};

// Applies default field parameters to a field (and to its definition element, so that the
// data writer compares against the new values). Nothing for no parameters.
void ApplyFieldParams(TFormulField* Field, const TParamsRec* Params);
