/*
 * Keeps the parameters in two nested maps, form symbol to field key to parameter list, both
 * searched by the UpperCasePL form of the key. InitFormulDataUnit makes the table, AddParams fills
 * it and creates a form's entry on first use, and Find and FindParams read it back. The maps own
 * the records, so pointers the finders gave out die in DoneFormulDataUnit.
 */
#include "formmodel/fields/DefFields.h"

#include "base/Cp1250.h"
#include "base/QelFields.h"
#include "formmodel/fields/FormulFieldList.h"

#include <cfenv>

namespace {
std::unique_ptr<TDefFields>& globalTable()
{
    static std::unique_ptr<TDefFields> table;
    return table;
}
} // namespace

void TParamsFields::Add(const QString& Symbol, const QString& SubSymbol, const std::vector<TParamRec>& Params)
{
    const QString key = ComposeFieldKey(Symbol, SubSymbol);
    auto& entry = m_fields[UpperCasePL(key)];
    // The first spelling of a key stays: a later Add in another letter case replaces the
    // parameters only.
    if (!entry.second)
        entry = {key, std::make_unique<TParamsRec>()};
    entry.second->SetParams(Params);
}

TParamsRec* TParamsFields::FindParams(const QString& Symbol, const QString& SubSymbol) const
{
    const auto it = m_fields.find(UpperCasePL(ComposeFieldKey(Symbol, SubSymbol)));
    return it == m_fields.end() ? nullptr : it->second.second.get();
}

QString TParamsFields::GetKey(int Index) const
{
    // Index must lie in 0..Count()-1, as std::next does not stop at the end.
    return std::next(m_fields.begin(), Index)->second.first;
}

void TDefFields::AddParams(const QString& FormSymbol, const QString& Symbol, const QString& SubSymbol,
                           const std::vector<TParamRec>& Params)
{
    auto& form = m_forms[UpperCasePL(FormSymbol)];
    if (!form)
        form = std::make_unique<TParamsFields>();
    form->Add(Symbol, SubSymbol, Params);
}

TParamsFields* TDefFields::Find(const QString& FormSymbol) const
{
    const auto it = m_forms.find(UpperCasePL(FormSymbol));
    return it == m_forms.end() ? nullptr : it->second.get();
}

TDefFields* DefFields()
{
    return globalTable().get();
}

void InitFormulDataUnit()
{
    std::fesetround(FE_TONEAREST);
    TwoDigitYearCenturyWindow = 95;
    if (!globalTable())
        globalTable() = std::make_unique<TDefFields>();
}

void DoneFormulDataUnit()
{
    globalTable().reset();
}
