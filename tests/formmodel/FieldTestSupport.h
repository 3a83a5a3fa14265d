#pragma once

#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"

// A field as the definition parser and the field builder make it: its element carries ","
// and a blank as separators, currency formats 3 and 8, the date format dd-MM-yyyy and "-".
// The document owns both.
inline TFormulField* AddDefinedField(TFormulData& doc, TFieldDataType kind, const QString& symbol,
                                     quint8 decimals, const QString& sub = QString())
{
    auto e = std::make_unique<TSourceField>();
    e->Symbol = symbol;
    e->SubSymbol = sub;
    e->DataType = kind;
    e->Decimals = decimals;
    e->DecimalSeparator = QLatin1Char(',');
    e->ThousandSeparator = QLatin1Char(' ');
    e->CurrencyFormat = 3;
    e->NegCurrFormat = 8;
    e->DateSeparator = QLatin1Char('-');
    e->DateFormat = e->DateFormatVisible = QStringLiteral("dd-MM-yyyy");
    auto f = std::make_unique<TFormulField>();
    f->SetDocument(&doc);
    f->SetSymbol(symbol);
    f->SetSubSymbol(sub);
    f->SetDataType(kind);
    f->SetDecimals(decimals);
    f->SetDateFormat(e->DateFormat);
    f->SetDateFormatVisible(e->DateFormatVisible);
    f->SetDefinitionElement(e.get());
    doc.Elements().AddElement(std::move(e));
    TFormulField* raw = f.get();
    doc.Fields().Add(std::move(f));
    return raw;
}
