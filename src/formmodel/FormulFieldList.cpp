/*
 * Holds the fields of one document and finds them by their extended key, and also composes and
 * splits data keys and applies default parameters to a field. The vector owns the fields, while
 * the key index holds plain pointers, so an index entry must go no later than its field. Keys are
 * upper-cased on the way in and on every lookup.
 */
#include "formmodel/FormulFieldList.h"

#include "base/Cp1250.h"
#include "formmodel/DefFields.h"
#include "formmodel/FormulField.h"
#include "formmodel/SourceElement.h"

QString ComposeFieldKey(const QString& Symbol, const QString& SubSymbol)
{
    return SubSymbol.isEmpty() ? Symbol : Symbol + QLatin1Char('/') + SubSymbol;
}

bool SplitFieldKey(const QString& Key, QString& Symbol, QString& SubSymbol)
{
    // Only the first slash divides: "A/B/C" gives "A" and "B/C". "/B" fills SubSymbol with "B" but
    // returns false.
    const qsizetype slash = Key.indexOf(QLatin1Char('/'));
    Symbol = slash < 0 ? Key : Key.left(slash);
    SubSymbol = slash < 0 ? QString() : Key.mid(slash + 1);
    return !Symbol.isEmpty();
}

TFormulFieldList::~TFormulFieldList()
{
    FreeFields();
}

int TFormulFieldList::Add(std::unique_ptr<TFormulField> Field)
{
    if (!Field)
        return -1;
    // The key is read and indexed before the move, which leaves Field empty. The indexed pointer
    // stays good because the object itself does not move.
    const QString ext = Field->GetExtKey();
    if (!ext.isEmpty())
        AddExtKey(ext, Field.get());
    m_items.push_back(std::move(Field));
    return int(m_items.size()) - 1;
}

void TFormulFieldList::FreeFields()
{
    // Emptied first, so a search made while fields are being destroyed cannot return one of them.
    m_extKeys.clear();
    // Fields unlink themselves from each other when destroyed, so any order is safe; the
    // list is emptied first so that no field is reached through it while others go.
    std::vector<std::unique_ptr<TFormulField>> items;
    items.swap(m_items);
    items.clear();
}

TFormulField* TFormulFieldList::FindByExtKey(const QString& Key) const
{
    const auto it = m_extKeys.find(UpperCasePL(Key));
    return it == m_extKeys.end() ? nullptr : it->second;
}

void TFormulFieldList::AddExtKey(const QString& Key, TFormulField* Field)
{
    const QString key = UpperCasePL(Key);
    const auto range = m_extKeys.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == Field)
            return;
    // The hint places the new entry before its equals: with f1 under a key, adding f2 gives f2,
    // f1.
    m_extKeys.emplace_hint(range.first, key, Field);
}

// Removes only the pair of this key and this field; other fields under the same key stay.
void TFormulFieldList::RemoveExtKey(const QString& Key, TFormulField* Field)
{
    const auto range = m_extKeys.equal_range(UpperCasePL(Key));
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == Field) {
            m_extKeys.erase(it);
            return;
        }
    }
}

void ApplyFieldParams(TFormulField* Field, const TParamsRec* Params)
{
    if (!Field || !Params)
        return;
    TSourceElement* e = Field->Element();
    // Parameters are applied in order, so a repeated name ends with its last value. Names must
    // match in upper case and unknown ones are passed over. NOTAB goes to the field alone.
    for (int i = 0; i < Params->Count(); ++i) {
        const TParamRec p = Params->Get(i);
        if (p.Name == QLatin1String("HIDE")) {
            Field->SetHidden(p.Value.toBool());
            if (e)
                e->Hidden = p.Value.toBool();
        } else if (p.Name == QLatin1String("NOEDIT")) {
            Field->SetNoEdit(p.Value.toBool());
            if (e)
                e->NoEdit = p.Value.toBool();
        } else if (p.Name == QLatin1String("NOTAB")) {
            Field->SetNoTab(p.Value.toBool());
        } else if (p.Name == QLatin1String("DATATYPE")) {
            Field->SetDataType(quint8(p.Value.toInt()));
            if (e)
                e->DataType = quint8(p.Value.toInt());
        } else if (p.Name == QLatin1String("DECIMAL")) {
            Field->SetDecimals(quint8(p.Value.toInt()));
            if (e)
                e->Decimals = quint8(p.Value.toInt());
        } else if (p.Name == QLatin1String("ROUND")) {
            Field->SetRounding(p.Value.toDouble());
            if (e)
                e->Rounding = p.Value.toDouble();
        } else if (p.Name == QLatin1String("DATEFORMAT")) {
            Field->SetDateFormat(p.Value.toString());
            if (e)
                e->DateFormat = p.Value.toString();
        } else if (p.Name == QLatin1String("DATEFORMATVISIBLE")) {
            Field->SetDateFormatVisible(p.Value.toString());
            if (e)
                e->DateFormatVisible = p.Value.toString();
        }
    }
}
