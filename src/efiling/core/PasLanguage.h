#pragma once

#include "efiling/core/ScriptVariant.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The script language of the e-declaration definitions: units of Pascal-like functions and
// procedures, compiled once per text into a tree and run by walking it. A name that a unit
// neither declares nor takes from a used unit is left to the program's owner: reading it
// (with or without arguments) calls OnGetValue, assigning to it calls OnSetValue, so the
// registered functions are all that a script reaches beyond the language itself.

// Thrown by Compile: the message names the unit, the line and the column.
class EPasCompileError : public std::exception {
public:
    explicit EPasCompileError(QString message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return "script compile error"; }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// What one run may spend. Shared by the programs that call each other in one run; the
// owner resets the counters before each run. Stop may be called from any thread: the run
// that sees it ends with an error and takes the request back, so the next run works.
struct TPasRunLimits {
    qint64 StepBudget = 10'000'000;
    int MaxCallDepth = 200;
    int MaxTextLength = 1'000'000;

    void Stop() { StopRequested.store(true, std::memory_order_relaxed); }
    void BeginRun()
    {
        Steps = 0;
        Depth = 0;
    }

    std::atomic<bool> StopRequested{false};
    qint64 Steps = 0;
    int Depth = 0;
    quintptr StackBase = 0;
};

using TPasArgList = std::vector<TScriptVariant>;

class TPasProgram {
public:
    // Done (true) when the owner knew the name; Args may be converted in place.
    using TGetValueEvent =
        std::function<bool(TPasProgram& Sender, const QString& Identifier, TScriptVariant& Value, TPasArgList& Args)>;
    using TSetValueEvent = std::function<bool(TPasProgram& Sender, const QString& Identifier,
                                              const TScriptVariant& Value, TPasArgList& Args)>;
    // The source of a unit named in a uses clause; false when there is none.
    using TUnitSourceEvent = std::function<bool(const QString& UnitName, QString& Source)>;

    TPasProgram();
    ~TPasProgram();
    TPasProgram(const TPasProgram&) = delete;
    TPasProgram& operator=(const TPasProgram&) = delete;

    // The text "unit Name; ... end.". FirstLine is the number of its first line in the
    // positions of compile errors (0 when the first line is a wrapping the author never saw).
    QString Source;
    int FirstLine = 1;

    TGetValueEvent OnGetValue;
    TSetValueEvent OnSetValue;
    TUnitSourceEvent OnGetUnitSource;

    // Not owned; the program's own limits until set.
    void SetLimits(TPasRunLimits* Limits);
    TPasRunLimits& Limits() const;

    // Compiles Source; throws EPasCompileError. A failed compile leaves no program. The
    // variables of the units start empty at every compile.
    //
    // What the compiler keeps: the outcome of compiling a text (its tree, or the message of its
    // failure) is kept for the run under the text itself, Source and FirstLine, which are all
    // a compile reads; a program compiled again from the same text takes the kept tree and
    // variables of its own. A text whose uses clause asked the owner for a unit's source is
    // not kept: that source decides it too. The tree is never changed after its compile, so
    // programs of any thread share it; the keeping itself is under a lock. The declarations
    // of a run compile the same few hundred value scripts each, and so compile them once.
    void Compile();
    bool IsCompiled() const;
    // Drops the compiled program (after a failed compile of something it depends on).
    void Clear();
    QString MainUnitName() const;

    // Runs a function or procedure of the main unit without arguments; throws EPasRunError.
    TScriptVariant CallFunction(const QString& Name);
    // Runs a function of a unit with arguments as given (the caller converts them).
    TScriptVariant CallFunction(const QString& UnitName, const QString& Name, TPasArgList& Args);
    // Whether the unit declares a function or procedure of that name, and its parameter types.
    bool FindFunction(const QString& UnitName, const QString& Name, std::vector<quint16>* ParamTypes = nullptr) const;
    // Whether the unit whose code runs now declares a function of that name.
    bool RunningUnitDeclares(const QString& Name) const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};
