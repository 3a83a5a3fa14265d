#pragma once

#include "efiling/core/PasInterpreter.h"
#include "efiling/core/ScriptBuiltins.h"

#include <QStringList>

// A script run as the value handlers do it: the main text becomes unit MainUnit, the library
// text unit LibUnit, the built-ins are registered, Main runs.
struct ScriptOutcome {
    TScriptVariant value;
    QString text;  // the value as passcript prints it
    QStringList errors;
};

inline QStringList ScriptLines(const QString& Text) { return Text.split(QLatin1Char('\n')); }

inline ScriptOutcome RunScript(TQelPasInterpreter& I, const QString& Main, const QString& Lib = QString())
{
    I.SetPasLIB(Lib.isEmpty() ? QStringList() : ScriptLines(Lib));
    I.SetPas(ScriptLines(Main));
    ScriptOutcome out;
    I.RunFunction(QStringLiteral("Main"), out.value);
    out.text = ScriptValueToPlainText(out.value);
    out.errors = I.Errors;
    I.Errors.clear();
    return out;
}

inline ScriptOutcome RunScript(const QString& Main, const QString& Lib = QString())
{
    TQelPasInterpreter I;
    RegisterBuiltInFunctions(I);
    return RunScript(I, Main, Lib);
}

// The body of a function Main of the given result type, wrapped as the handlers wrap a script.
inline QString MainOf(const QString& Type, const QString& Body)
{
    return QStringLiteral("function Main: %1;\nbegin\n%2\nend;").arg(Type, Body);
}
