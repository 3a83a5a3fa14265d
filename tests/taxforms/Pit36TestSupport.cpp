/*
 * Builds a PIT-36 return for tests from typed values and attachments. Attachments are added under
 * the return and written field by field, with position numbers turned into the decimal names that
 * fields are found by. Calculated results are then read through the return's own calculator.
 */
#include "Pit36TestSupport.h"

#include "formmodel/fields/FormulField.h"

TPolaFormulPIT36_18* Pit36Set::E(TFormulData* Doc) const
{
    // With no document given the return itself is used; a calculator of another form type makes
    // the cast give null.
    return dynamic_cast<TPolaFormulPIT36_18*>(Manager()->CalcOfData(Doc ? Doc : Return()));
}

TFormulData* Pit36Set::Attach(const QString& Symbol, const QString& Alias, bool Active)
{
    TFormulData* doc = Add(Symbol, Alias, Return());
    SetActive(doc, Active);
    return doc;
}

void Pit36Set::SetActive(TFormulData* Doc, bool Active) const
{
    Manager()->CalcOfData(Doc)->SetExcluded(!Active);
}

void Pit36Set::PutAmount(TFormulData* Doc, int N, const char* Text) const
{
    TFormulField* field = Doc->FindOrAddField(QString::number(N), QString(), true, nullptr);
    field->SetDataType(fdt_Amount);
    field->SetValue(QString::fromUtf8(Text));
}

QString Pit36Set::Info(quint8 Code, int N) const
{
    return Pit36Info(Code, E(), quint16(N)).toString();
}

bool Pit36Set::Hook(int N) const
{
    return E()->FieldFunctionExec(QString::number(N), QString());
}

void Pit36Set::CostsReturn(const TTyped& Own, const std::vector<TTyped>& ZG)
{
    for (size_t i = 0; i < ZG.size(); ++i) {
        // Copies are numbered from 1, so ZG[0] fills PITZG_Z1. An empty inner list still attaches
        // its copy.
        TFormulData* zg = Attach(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG_Z") + QString::number(i + 1));
        for (const auto& [n, text] : ZG[i])
            PutAmount(zg, n, text);
    }
    for (const auto& [n, text] : Own)
        Field(n)->SetValue(QString::fromUtf8(text));
    Recalc();
}
