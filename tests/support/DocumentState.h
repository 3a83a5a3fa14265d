#pragma once

// For the test executables that hold the form model: what a calculation leaves in a document.

#include "formmodel/document/FormulData.h"
#include "formmodel/fields/ErrorList.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"

#include <QString>
#include <QStringList>

// Each field's value, error and messages (where it holds any) and the document's own
// messages, a line each: its figures and its findings, as the error panel lists them.
inline QStringList DocumentState(TFormulData* D)
{
    QStringList state;
    const auto messages = [&](const QString& Where, const TErrorList& List) {
        for (int m = 0; m < List.Count(); ++m)
            state << QStringLiteral("%1 [%2] %3").arg(Where).arg(int(List.GetKind(m))).arg(List.GetText(m));
    };
    messages(QStringLiteral("dokument"), D->Messages());
    for (int i = 0; i < D->Fields().Count(); ++i) {
        const TFormulField* f = D->Fields().GetField(i);
        if (!f->GetSysValueText().isEmpty())
            state << f->GetKey() + QLatin1Char('=') + f->GetSysValueText();
        if (f->ErrorCode() != TFieldError::None)
            state << QStringLiteral("%1 błąd %2: %3").arg(f->GetKey()).arg(int(f->ErrorCode())).arg(f->GetErrorText());
        messages(f->GetKey(), f->Messages());
    }
    return state;
}
