#pragma once

#include "base/QelFields.h"
#include "formmodel/ErrorList.h"
#include "formmodel/FormulFieldList.h"
#include "formmodel/SourceElement.h"

#include <QString>

class TFormulField;

// One form document: one filled-in form of a declaration set. It owns the definition
// elements parsed from the form's definition, the fields built from them and its message
// list, and hears every field change through FieldChanged.
// This class grows with the document model: so far it holds what the fields, the definition
// elements and the error list need (formatting defaults, form symbol, change notices).
class TFormulData {
public:
    TFormulData();
    ~TFormulData();
    TFormulData(const TFormulData&) = delete;
    TFormulData& operator=(const TFormulData&) = delete;

    QString FormSymbol;
    // Formatting defaults of the form element; fields without an element of their own use
    // them (DateFormat is ShortDateFormat, TimeFormat LongTimeFormat).
    TFormatSettings FormatSettings;

    TFormulFieldList& Fields() { return m_fields; }
    TSourceElementList& Elements() { return m_elements; }
    TErrorList& Messages() { return m_messages; }

    // Display settings the fields copy.
    quint8 StrikeOut() const { return m_strikeOut; }
    quint8 StrikeOutType() const { return m_strikeOutType; }

    // The change handler every field of the document gets.
    void FieldChanged(TFormulField* Field);
    void Changed();
    void BeginUpdate();
    void EndUpdate();
    bool Modified() const { return m_modified; }
    // Setting False also clears Changed and Modified of every field.
    void SetModified(bool Value);
    TFormulField* LastChangedField() const { return m_lastChangedField; }

private:
    TErrorList m_messages;
    TSourceElementList m_elements;
    TFormulFieldList m_fields;
    quint8 m_strikeOut = 3;
    quint8 m_strikeOutType = 1;
    int m_updateCount = 0;
    bool m_modified = false;
    TFormulField* m_lastChangedField = nullptr;
};
