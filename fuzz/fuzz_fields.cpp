// Value parsing of every field kind: the texts that users type and that data texts carry,
// in their shown and their canonical (system-values) forms, and the field value classes.
// The first byte picks the kind and the attributes; the rest is the text in code page 1250.

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelFields.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

std::unique_ptr<TFormulField> makeField(TFormulData& doc, TSourceElement& e, uint8_t options)
{
    static const quint8 kDecimals[] = {0, 2, 3, 10};
    static const char* const kFormats[] = {"dd-MM-yyyy", "yyyy", "MM-yyyy", "MM"};
    auto f = std::make_unique<TFormulField>();
    f->SetDocument(&doc);
    f->SetSymbol(QStringLiteral("41"));
    f->SetDataType(options % 8);
    f->SetDecimals(kDecimals[(options >> 3) & 3]);
    e.Decimals = f->Decimals();
    f->SetTrunc(options & 0x20);
    f->SetRoundUp(options & 0x40);
    f->SetRounding((options & 0x80) ? 0.1 : 0);
    f->SetDateFormat(QStringLiteral("dd-MM-yyyy"));
    f->SetDateFormatVisible(QString::fromLatin1(kFormats[(options >> 5) & 3]));
    f->SetDefinitionElement(&e);
    return f;
}

void fieldClasses(const QString& text)
{
    TQELDataSet table;
    TQELCurrencyField c;
    c.FieldName = QStringLiteral("K");
    c.SetDataSet(&table);
    c.SetAutoCalc(true);
    c.SetCurrAutoDisplayFormat(true);
    c.SetCurrAutoEditFormat(true);
    c.SetAsString(text);
    c.GetText(true);
    TQELDateField d;
    try {
        d.SetAsString(text);
        d.GetText(true);
        d.SetNullDateValue(text);
    } catch (const EQelError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    const QString text = Cp1250ToWide(QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));

    TFormulData doc;
    TSourceField e;
    e.DecimalSeparator = QLatin1Char(',');
    e.ThousandSeparator = QLatin1Char(' ');
    e.CurrencyFormat = 3;
    e.NegCurrFormat = 8;
    e.DateSeparator = QLatin1Char('-');
    try {
        auto shown = makeField(doc, e, options);
        shown->SetValue(text);
        shown->Reformat();
        const QString canonical = shown->GetSysValueText();

        // the canonical text of a rounded amount reads back to the same amount
        auto copy = makeField(doc, e, options);
        copy->SetSysValueText(canonical);
        if (shown->ErrorCode() == TFieldError::None && shown->DataType() == fdt_Amount && copy->Rff().Amount != shown->Rff().Amount)
            abort();
        shown->GetAmount();
        shown->GetInteger();
        shown->GetChecked();
        shown->GetHintText();

        auto raw = makeField(doc, e, options);
        raw->SetSysValueText(text);
        raw->TextToChoices(text);
    } catch (const EAbort&) {
        // a number beyond the rounding range ends the operation without a message
    }

    // an amount written by the field reads back as the amount it wrote
    TSourceField amountElement;
    amountElement.DecimalSeparator = QLatin1Char(',');
    amountElement.ThousandSeparator = QLatin1Char(' ');
    amountElement.CurrencyFormat = 3;
    amountElement.NegCurrFormat = 8 + (options & 7);
    auto amount = makeField(doc, amountElement, fdt_Amount | (options & 0x18));
    if (amount->Decimals() <= 4 && size >= 9) {
        qint64 units = 0;
        memcpy(&units, data + 1, sizeof units);
        amount->SetAmount(Currency::fromUnits(units));
        if (amount->ErrorCode() == TFieldError::None && !amount->GetValueText().isEmpty() &&
            amount->ParseAmount(amount->GetValueText()) != amount->Rff().Amount)
            abort();
    }

    fieldClasses(text);
    return 0;
}
