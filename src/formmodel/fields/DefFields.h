#pragma once

#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <utility>
#include <vector>

// Default field parameters: attributes that the tax-form units give fields of their forms
// over what the definitions say (for example 2 decimals and a rounding step of 0.01 for an
// amount the definition keeps in whole złoty). The units register them at start-up in one
// program-wide table keyed by form symbol and field key; a document applies them whenever it
// makes a field.

// Name: "HIDE", "NOEDIT", "NOTAB" (Booleans), "DATATYPE", "DECIMAL" (integers), "ROUND"
// (a number), "DATEFORMAT", "DATEFORMATVISIBLE" (texts); other names are ignored.
struct TParamRec {
    QString Name;
    QVariant Value;
};

// The parameters of one field.
class TParamsRec {
public:
    int Count() const { return int(m_params.size()); }
    TParamRec Get(int Index) const { return m_params.at(size_t(Index)); }
    void SetParams(const std::vector<TParamRec>& Params) { m_params = Params; }

private:
    std::vector<TParamRec> m_params;
};

// The fields of one form, sorted by field key (letter case ignored).
class TParamsFields {
public:
    // Replaces (does not merge) the parameters of the field.
    void Add(const QString& Symbol, const QString& SubSymbol, const std::vector<TParamRec>& Params);
    TParamsRec* FindParams(const QString& Symbol, const QString& SubSymbol) const;
    int Count() const { return int(m_fields.size()); }
    // The key at Index: a walk from the first, for a look at one entry; a walk of them all
    // takes ForEach.
    QString GetKey(int Index) const;
    // Visit(Key, Params) for every field, in the order of the keys.
    template <class TVisit>
    void ForEach(TVisit&& Visit) const
    {
        for (const auto& [upper, entry] : m_fields)
            Visit(entry.first, static_cast<const TParamsRec*>(entry.second.get()));
    }

private:
    // upper-cased key -> (key as given, parameters)
    std::map<QString, std::pair<QString, std::unique_ptr<TParamsRec>>> m_fields;
};

// The forms, sorted by form symbol (letter case ignored).
class TDefFields {
public:
    void AddParams(const QString& FormSymbol, const QString& Symbol, const QString& SubSymbol,
                   const std::vector<TParamRec>& Params);
    TParamsFields* Find(const QString& FormSymbol) const;

private:
    std::map<QString, std::unique_ptr<TParamsFields>> m_forms;
};

// The program-wide table; nullptr before the document model's start-up and after its exit.
TDefFields* DefFields();

// Start-up of the form document model, before any tax-form unit registers its parameters:
// floating-point rounding to nearest (ties to even), the two-digit-year window of 95 and the
// table of default field parameters. Running it again keeps the table.
void InitFormulDataUnit();
// Exit: frees the table with everything it holds.
void DoneFormulDataUnit();
