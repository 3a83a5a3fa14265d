#pragma once

#include "efiling/core/PasLanguage.h"
#include "efiling/core/ScriptVariant.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// The interpreter of the e-declaration definitions' scripts: the library script (PasLIB,
// unit LibUnit) and the main script (Pas, unit MainUnit), compiled when their texts change;
// calls from the main script to library functions with checked and converted arguments;
// a register of external functions with overloads; and every compile, run and argument
// error collected as a Polish line in Errors instead of stopping the caller.

// The copy of one call's arguments handed to events and external functions.
class TQelPasInterpreterArgs {
public:
    static constexpr int MaxArgs = 33;

    qint32 Count = 0;
    QString Identifier;
    std::array<QString, MaxArgs> Names;
    std::array<quint16, MaxArgs> Types{};
    std::array<TScriptVariant, MaxArgs> Values;

    void Assign(const QString& Identifier, const TPasArgList& Args);
    void CopyBack(TPasArgList& Args) const;
};

using TQelGetRoutine = std::function<void(TScriptVariant& Value, TQelPasInterpreterArgs& Args)>;
using TQelSetRoutine = std::function<void(const TScriptVariant& Value, TQelPasInterpreterArgs& Args)>;

// One overload of an external function.
class TRExternalFunction {
public:
    std::vector<quint16> ArgTypes;
    QString Name;
    quint16 ResultType = vt::Variant;
    TQelGetRoutine GetMethod;
    TQelGetRoutine GetProc;
    TQelSetRoutine SetMethod;
    TQelSetRoutine SetProc;
};

// Names (case ignored) to overloads; an overload registered later is tried first.
class TQelExternalFunctionRegister {
public:
    void Add(std::unique_ptr<TRExternalFunction> Function);
    // The overloads of a name in the order they are tried; empty when none.
    const std::vector<std::unique_ptr<TRExternalFunction>>* Find(const QString& Name) const;

private:
    std::map<QString, std::vector<std::unique_ptr<TRExternalFunction>>> m_byName;  // upper-case keys
};

class TQelPasInterpreter {
public:
    using TUnitSourceEvent = std::function<void(const QString& UnitName, QString& Source, bool& Done)>;
    using TGetValueEvent = std::function<void(TQelPasInterpreter* Sender, const QString& Identifier,
                                              TScriptVariant& Value, TQelPasInterpreterArgs& Args, bool& Done)>;
    using TSetValueEvent = std::function<void(TQelPasInterpreter* Sender, const QString& Identifier,
                                              const TScriptVariant& Value, TQelPasInterpreterArgs& Args, bool& Done)>;

    TQelPasInterpreter();
    virtual ~TQelPasInterpreter();
    TQelPasInterpreter(const TQelPasInterpreter&) = delete;
    TQelPasInterpreter& operator=(const TQelPasInterpreter&) = delete;

    // The script texts. Assigning a different text marks the main script changed; the lists
    // may also be edited in place (the change is found when the next run compares texts).
    QStringList& Pas() { return m_pas; }
    QStringList& PasLIB() { return m_pasLib; }
    void SetPas(const QStringList& Lines);
    void SetPasLIB(const QStringList& Lines);
    void MarkPasChanged(bool Changed);
    void MarkPasLIBChanged(bool Changed);
    const QString& CompiledPasText() const { return m_compiledPas; }
    const QString& CompiledPasLIBText() const { return m_compiledPasLib; }

    QStringList Errors;
    void AddError(const QString& Text) { Errors.append(Text); }

    // Not owned; its Q_INVOKABLE methods serve the functions of RegisterFunctionNames, with
    // the signatures (TScriptVariant& Value, TQelPasInterpreterArgs& Args) for reading and
    // (const TScriptVariant& Value, TQelPasInterpreterArgs& Args) for assignment.
    QObject* MainObject() const { return m_mainObject; }
    void SetMainObject(QObject* Object) { m_mainObject = Object; }

    // How a function that MainObject serves is called: at once while unset. The sending hands
    // the call to the thread that keeps the documents the functions read and write.
    std::function<void(const std::function<void()>& Call)> MainObjectCall;

    TUnitSourceEvent OnGetUnitSource;
    TGetValueEvent OnGetValue;
    TSetValueEvent OnSetValue;

    // Names is a comma text; each name gets its own entry with the same types and routines.
    void RegisterFunction(const QString& Names, quint16 ResultType, const std::vector<quint16>& ArgTypes,
                          TQelGetRoutine GetProc, TQelSetRoutine SetProc);
    // Throws EQelError "RegisterFunctionNames: Nie odnaleziono metody %s." for a method that
    // MainObject does not have.
    void RegisterFunctionNames(const QString& Names, quint16 ResultType, const std::vector<quint16>& ArgTypes,
                               const QString& GetMethodName, const QString& SetMethodName);

    // Runs the parameterless function Name of the main script; errors go to Errors and
    // leave Result as it was.
    virtual void RunFunction(const QString& Name, TScriptVariant& Result);

    // What one run may spend: steps, call depth, text length; Stop() may come from another
    // thread and ends the running script.
    qint64 StepBudget() const { return m_limits.StepBudget; }
    void SetStepBudget(qint64 Steps) { m_limits.StepBudget = Steps; }
    int MaxCallDepth() const { return m_limits.MaxCallDepth; }
    void SetMaxCallDepth(int Depth) { m_limits.MaxCallDepth = Depth; }
    int MaxTextLength() const { return m_limits.MaxTextLength; }
    void SetMaxTextLength(int Length) { m_limits.MaxTextLength = Length; }
    void Stop() { m_limits.Stop(); }

    TQelExternalFunctionRegister& FunctionRegister() { return m_register; }
    TPasProgram& LibProgram() { return m_libProgram; }
    TPasProgram& MainProgram() { return m_mainProgram; }

    // The overload that fits Args (converted in place), or null with the messages added.
    TRExternalFunction* FindExternalFunction(const QString& Identifier, TQelPasInterpreterArgs& Args);

private:
    void callMainObject(const std::function<void()>& Call) const;
    bool ProgramGetValue(const QString& Identifier, TScriptVariant& Value, TPasArgList& Args);
    bool ProgramSetValue(const QString& Identifier, const TScriptVariant& Value, TPasArgList& Args);
    bool ProgramGetUnitSource(const QString& UnitName, QString& Source);
    void Compile();
    bool CompileUnit(TPasProgram& Program, const QString& UnitName, const QString& Text);
    void Register(const QString& Names, quint16 ResultType, const std::vector<quint16>& ArgTypes,
                  const TQelGetRoutine& GetMethod, const TQelGetRoutine& GetProc, const TQelSetRoutine& SetMethod,
                  const TQelSetRoutine& SetProc);

    QStringList m_pas, m_pasLib;
    QString m_compiledPas, m_compiledPasLib;
    QPointer<QObject> m_mainObject;
    TQelExternalFunctionRegister m_register;
    TPasRunLimits m_limits;
    TPasProgram m_libProgram, m_mainProgram;
};

// Converts each argument in place to its declared type; the 1-based numbers of those that do
// not convert (an array of variants, or a value whose own type is 12, is accepted as it is).
std::vector<int> ConvertScriptArguments(TScriptVariant* Values, const std::vector<quint16>& Types);
