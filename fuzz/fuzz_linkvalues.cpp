// The identity lines that imports and other declaration sets hand to a document's field
// links ("1_NIP_PESEL=...", "1@data_ur=41000"): code page 1250 lines read by LoadLinkValues
// into text, date, amount and choice fields, then written back by SaveLinkValues.

#include "base/Cp1250.h"
#include "base/QelUtils.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulFieldList.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "formmodel/definitions/SourceElement.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct Def {
    const char* symbol;
    const char* sub;
    quint8 kind;
    const char* keys;
};

std::unique_ptr<TFormulData> makeDocument()
{
    static const Def defs[] = {
        {"1", "", fdt_Text, "NIP_PESEL"},  {"2", "", fdt_Text, "nazwisko,imie1"}, {"3", "", fdt_Date, "data_ur"},
        {"4", "", fdt_Amount, "kwota"},    {"5", "1", fdt_CheckBox, ""},           {"5", "2", fdt_CheckBox, ""},
        {"6", "", fdt_Integer, "nr_domu"},
    };
    auto doc = std::make_unique<TFormulData>();
    auto form = std::make_unique<TSourceData>();
    form->WritableForm().FormSymbol = QStringLiteral("FUZZ_1");
    doc->Elements().AddElement(std::move(form));
    for (const Def& d : defs) {
        std::unique_ptr<TSourceElement> e;
        if (*d.sub)
            e = std::make_unique<TSourceCheckBox>();
        else
            e = std::make_unique<TSourceField>();
        e->Symbol = QString::fromLatin1(d.symbol);
        e->SubSymbol = QString::fromLatin1(d.sub);
        e->ChoiceNo = e->SubSymbol.toInt();
        e->DataType = d.kind;
        e->Decimals = d.kind == fdt_Amount ? 2 : 0;
        e->TabOrder = 1;
        e->ComplementKeys = QString::fromLatin1(d.keys);
        e->KeySection = QStringLiteral("1");
        e->DecimalSeparator = QLatin1Char(',');
        e->ThousandSeparator = QLatin1Char(' ');
        e->CurrencyFormat = 3;
        e->NegCurrFormat = 8;
        e->DateSeparator = QLatin1Char('-');
        e->DateFormat = e->DateFormatVisible = QStringLiteral("dd-MM-yyyy");
        doc->Elements().AddElement(std::move(e));
    }
    BuildFieldList(doc.get(), &doc->Fields());
    return doc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Cp1250ToWide(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    auto doc = makeDocument();
    TFormulCalcManager manager;
    TCustomFormulCalc* calc = manager.CreateCalc(doc.get(), false);
    calc->Prepare(false);
    if (calc->FieldLinks().IsEmpty())
        abort();  // the definition's links must exist for the reader to be reached
    calc->LoadLinkValues(TextToLines(text));
    QStringList saved;
    calc->SaveLinkValues(saved, true);
    // what was saved reads back into a fresh document
    auto copy = makeDocument();
    TCustomFormulCalc* other = manager.CreateCalc(copy.get(), false);
    other->Prepare(false);
    other->LoadLinkValues(saved);
    return 0;
}
