/*
 * Records that a form document was changed and by which field, and frees what the document owns.
 * Field changes arrive in FieldChanged and go on to Changed, which does not set the mark between
 * BeginUpdate and EndUpdate.
 */
#include "formmodel/FormulData.h"

#include "formmodel/FormulField.h"

TFormulData::TFormulData()
    : FormatSettings(DefaultFormatSettings())
{
}

TFormulData::~TFormulData()
{
    // the fields point at their elements: they go first
    m_lastChangedField = nullptr;
    m_fields.FreeFields();
    m_elements.FreeAll();
}

void TFormulData::FieldChanged(TFormulField* Field)
{
    // A null Field still counts as a change but leaves the last changed field as it was.
    if (Field)
        m_lastChangedField = Field;
    Changed();
}

void TFormulData::Changed()
{
    if (m_updateCount > 0)
        return;
    SetModified(true);
}

void TFormulData::BeginUpdate()
{
    ++m_updateCount;
}

void TFormulData::EndUpdate()
{
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0 && m_modified)
        Changed();
    SetModified(false);
}

void TFormulData::SetModified(bool Value)
{
    if (Value == m_modified)
        return;
    m_modified = Value;
    if (!Value) {
        for (int i = 0; i < m_fields.Count(); ++i) {
            m_fields.GetField(i)->SetChanged(false);
            m_fields.GetField(i)->SetModified(false);
        }
    }
}
