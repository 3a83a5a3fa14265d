/*
 * Runs a main script that can call a library script, the owner's events and registered native
 * functions. RunFunction compiles whatever text has changed, starts the run limits and calls the
 * main unit; when the running script meets an outside name, the program calls back into
 * ProgramGetValue or ProgramSetValue, which find who serves it. Native functions are kept as
 * overloads and chosen by converting the arguments to the declared types. Compile and run failures
 * end as lines in Errors, while a missing method at registration throws. Both programs share one
 * limits object, so a library call spends from the budget of the run that made it.
 */
#include "efiling/core/PasInterpreter.h"

#include "base/QelError.h"

#include <QMetaMethod>
#include <QMetaObject>

#include <mutex>
#include <unordered_map>

namespace {

const QString kLibUnit = QStringLiteral("LibUnit");
const QString kMainUnit = QStringLiteral("MainUnit");

QString LinesText(const QStringList& Lines) { return Lines.join(QStringLiteral("\r\n")); }

QString CountMessage(const QString& Name) { return QStringLiteral("W %1 nieprawidłowa ilość atrybutów").arg(Name); }

QString TypeMessage(const QString& Name, int Number)
{
    return QStringLiteral("W %1 nieprawidłowy typ argumentu nr.%2.").arg(Name).arg(Number);
}

// The script-visible method of a class called Name (case ignored) with the signature of a
// reading (Setter false) or an assigning routine; -1 when there is none.
int ScanScriptMethods(const QMetaObject* mo, const QString& Name, bool Setter)
{
    // Qt's normalized signatures drop const and the reference from a "const T&" parameter but keep
    // a plain "T&". That is why an assigning method is looked for with the bare type name and a
    // reading one with the ampersand.
    const QByteArray valueType = Setter ? QByteArrayLiteral("TScriptVariant") : QByteArrayLiteral("TScriptVariant&");
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot)
            continue;
        if (QString::fromLatin1(m.name()).compare(Name, Qt::CaseInsensitive) != 0)
            continue;
        const QList<QByteArray> types = m.parameterTypes();
        if (types.size() == 2 && types[0] == valueType && types[1] == QByteArrayLiteral("TQelPasInterpreterArgs&"))
            return i;
    }
    return -1;
}

// ScanScriptMethods of Object's class, kept for the run: every generation registers the same
// forty functions on a new interpreter, and a class's methods never change.
int FindScriptMethod(const QObject* Object, const QString& Name, bool Setter)
{
    struct TKey {
        const QMetaObject* Class;
        QString Name;
        bool Setter;
        bool operator==(const TKey&) const = default;
    };
    struct THash {
        size_t operator()(const TKey& K) const { return qHash(K.Name) ^ std::hash<const void*>()(K.Class) ^ size_t(K.Setter); }
    };
    static std::mutex guard;
    static std::unordered_map<TKey, int, THash> found;
    // The upper-case name lets spellings that differ only in case share an entry. Setter is part
    // of the key because one name may have both a reading and an assigning method with different
    // indexes.
    TKey key{Object->metaObject(), Name.toUpper(), Setter};
    // The table serves every interpreter in the process, so the lookup, the scan and the insert
    // happen under one lock. A result of -1 is kept as well.
    const std::lock_guard lock(guard);
    const auto it = found.find(key);
    if (it != found.end())
        return it->second;
    const int index = ScanScriptMethods(key.Class, Name, Setter);
    found.emplace(std::move(key), index);
    return index;
}

}  // namespace

// ---- TQelPasInterpreterArgs

void TQelPasInterpreterArgs::Assign(const QString& Ident, const TPasArgList& Args)
{
    Identifier = Ident;
    // Arguments past MaxArgs are left out, so Count never runs beyond the fixed arrays.
    Count = qint32(std::min<size_t>(Args.size(), MaxArgs));
    for (int i = 0; i < Count; ++i) {
        Values[size_t(i)] = Args[size_t(i)];
        // Types records what each value was on arrival. The conversion in FindExternalFunction
        // changes Values only.
        Types[size_t(i)] = Args[size_t(i)].Type();
    }
}

void TQelPasInterpreterArgs::CopyBack(TPasArgList& Args) const
{
    for (int i = 0; i < Count && size_t(i) < Args.size(); ++i)
        Args[size_t(i)] = Values[size_t(i)];
}

// Values must hold at least as many items as Types, so callers compare the counts first. One
// failure does not end the loop: if the second and third of three arguments do not convert, the
// result is {2, 3} and the first is already converted.
std::vector<int> ConvertScriptArguments(TScriptVariant* Values, const std::vector<quint16>& Types)
{
    std::vector<int> failed;
    for (size_t i = 0; i < Types.size(); ++i) {
        TScriptVariant& v = Values[i];
        TScriptVariant converted;
        if (ConvertScriptValue(v, Types[i], converted)) {
            v = std::move(converted);
            continue;
        }
        // Only when the declared type and the value are both arrays does the element type decide;
        // otherwise the value's own type is looked at.
        const bool arrays = (Types[i] & vt::Array) && v.IsArray();
        if (arrays ? v.ElementType() == vt::Variant : v.Type() == vt::Variant)
            continue;
        failed.push_back(int(i) + 1);
    }
    return failed;
}

// ---- TQelExternalFunctionRegister

void TQelExternalFunctionRegister::Add(std::unique_ptr<TRExternalFunction> Function)
{
    auto& list = m_byName[Function->Name.toUpper()];
    // Inserting at the front gives the order of trying: registering A and then B leaves B, A.
    list.insert(list.begin(), std::move(Function));
}

const std::vector<std::unique_ptr<TRExternalFunction>>* TQelExternalFunctionRegister::Find(const QString& Name) const
{
    const auto it = m_byName.find(Name.toUpper());
    return it == m_byName.end() || it->second.empty() ? nullptr : &it->second;
}

// ---- TQelPasInterpreter

TQelPasInterpreter::TQelPasInterpreter()
{
    // The callbacks capture this, which stays valid because the interpreter cannot be copied and
    // owns both programs.
    for (TPasProgram* program : {&m_libProgram, &m_mainProgram}) {
        program->SetLimits(&m_limits);
        program->FirstLine = 0;  // the line "unit ...;" is ours, not the author's
        program->OnGetValue = [this](TPasProgram&, const QString& Identifier, TScriptVariant& Value,
                                     TPasArgList& Args) { return ProgramGetValue(Identifier, Value, Args); };
        program->OnSetValue = [this](TPasProgram&, const QString& Identifier, const TScriptVariant& Value,
                                     TPasArgList& Args) { return ProgramSetValue(Identifier, Value, Args); };
        program->OnGetUnitSource = [this](const QString& UnitName, QString& Source) {
            return ProgramGetUnitSource(UnitName, Source);
        };
    }
    // Without the markers two empty scripts would equal the empty compiled texts, and the first
    // run would find nothing to compile.
    MarkPasChanged(true);
    MarkPasLIBChanged(true);
}

TQelPasInterpreter::~TQelPasInterpreter() = default;

void TQelPasInterpreter::SetPas(const QStringList& Lines)
{
    if (LinesText(Lines) == LinesText(m_pas))
        return;
    m_pas = Lines;
    MarkPasChanged(true);
}

void TQelPasInterpreter::SetPasLIB(const QStringList& Lines)
{
    if (LinesText(Lines) == LinesText(m_pasLib))
        return;
    // The library gets no marker here: Compile compares its text with the one compiled last, so a
    // text set back before the next run is not compiled again.
    m_pasLib = Lines;
    // a new library changes what the main script calls: both units compile again
    MarkPasChanged(true);
}

// The marker of a changed text is the text with "modified" added, so that it differs from
// the current text however that text was reached.
void TQelPasInterpreter::MarkPasChanged(bool Changed)
{
    m_compiledPas = LinesText(m_pas) + (Changed ? QStringLiteral("modified") : QString());
}

void TQelPasInterpreter::MarkPasLIBChanged(bool Changed)
{
    m_compiledPasLib = LinesText(m_pasLib) + (Changed ? QStringLiteral("modified") : QString());
}

// Brings both units up to date before a run. A changed library goes on to the main unit even when
// the main text is the same, while a changed main text leaves the library alone.
void TQelPasInterpreter::Compile()
{
    const QString libText = LinesText(m_pasLib);
    const QString mainText = LinesText(m_pas);
    if (libText == m_compiledPasLib && mainText == m_compiledPas)
        return;
    // the markers are set before compiling: a text that fails is not compiled again until it changes
    if (libText != m_compiledPasLib) {
        m_compiledPasLib = libText;
        if (!CompileUnit(m_libProgram, kLibUnit, libText)) {
            // the main unit of the old library must not run with this one
            m_mainProgram.Clear();
            return;
        }
    }
    m_compiledPas = mainText;
    CompileUnit(m_mainProgram, kMainUnit, mainText);
}

bool TQelPasInterpreter::CompileUnit(TPasProgram& Program, const QString& UnitName, const QString& Text)
{
    Program.Source = QStringLiteral("unit ") + UnitName + QStringLiteral(";\r\n") + Text + QStringLiteral("\r\nend.");
    try {
        Program.Compile();
        return true;
    } catch (const EPasCompileError& e) {
        AddError(QStringLiteral("Wystąpił błąd kompilacji: %1 ").arg(e.message()));
        return false;
    }
}

// The compile stays outside the try block because CompileUnit turns compile errors into lines
// itself. A main script that fails to compile therefore leaves its compile message and then, from
// this run and each later one, the line that it was not compiled.
void TQelPasInterpreter::RunFunction(const QString& Name, TScriptVariant& Result)
{
    Compile();
    QString failure;
    try {
        // Called once per run and not for library calls, so a script cannot renew its budget by
        // going through the library.
        m_limits.BeginRun();
        if (!m_mainProgram.IsCompiled())
            throw EPasRunError(QStringLiteral("skrypt nie został skompilowany"));
        TScriptVariant value = m_mainProgram.CallFunction(Name);
        Result = std::move(value);
        return;
    } catch (const EPasRunError& e) {
        failure = e.message();
    } catch (const EQelError& e) {
        failure = e.message();
    } catch (const EAbort&) {
        failure = QStringLiteral("operacja przerwana");
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // One failed call can leave two lines: the argument message added in ProgramGetValue and then
    // "operacja przerwana" from the exception it throws.
    AddError(QStringLiteral("Wystąpił błąd: %1 ").arg(failure));
}

// Answers a name the running script reads or calls. The first source that knows it wins, so a
// library function hides a registered one of the same name. The result false means that nobody
// served it.
bool TQelPasInterpreter::ProgramGetValue(const QString& Identifier, TScriptVariant& Value, TPasArgList& Args)
{
    // 1. a function of the library script, with its arguments checked and converted
    std::vector<quint16> types;
    if (m_libProgram.FindFunction(kLibUnit, Identifier, &types)) {
        bool failed = false;
        if (Args.size() != types.size()) {
            AddError(CountMessage(Identifier));
            failed = true;
        } else {
            // The conversion works on the script's own argument list, so the library function
            // below receives values of its declared types. Each bad argument gets its line before
            // the call is given up.
            for (int n : ConvertScriptArguments(Args.data(), types)) {
                AddError(TypeMessage(Identifier, n));
                failed = true;
            }
        }
        if (failed)
            throw EPasRunError(QStringLiteral("operacja przerwana"));
        Value = m_libProgram.CallFunction(kLibUnit, Identifier, Args);
        return true;
    }
    // 2.-4. the owner's event, then the registered functions
    TQelPasInterpreterArgs args;
    // From here on a copy is used, so conversions made while overloads are tried do not reach the
    // script's list.
    args.Assign(Identifier, Args);
    if (OnGetValue) {
        bool done = false;
        OnGetValue(this, Identifier, Value, args, done);
        if (done)
            return true;
    }
    TRExternalFunction* f = FindExternalFunction(Identifier, args);
    if (!f)
        return false;
    // An entry without a reading routine still yields a value: false for Boolean, empty text for
    // String and the integer 0 for other types, Date and Currency included.
    if (f->GetMethod)
        f->GetMethod(Value, args);
    else if (f->GetProc)
        f->GetProc(Value, args);
    else
        Value = f->ResultType == vt::Boolean  ? TScriptVariant(false)
                : f->ResultType == vt::String ? TScriptVariant(QString())
                                              : TScriptVariant(0);
    return true;
}

bool TQelPasInterpreter::ProgramSetValue(const QString& Identifier, const TScriptVariant& Value, TPasArgList& Args)
{
    TQelPasInterpreterArgs args;
    args.Assign(Identifier, Args);
    // Assignment asks the register first and the owner's event only when no overload fits, the
    // reverse of reading.
    if (TRExternalFunction* f = FindExternalFunction(Identifier, args)) {
        if (f->SetMethod)
            f->SetMethod(Value, args);
        else if (f->SetProc)
            f->SetProc(Value, args);
        return true;
    }
    bool done = false;
    if (OnSetValue)
        OnSetValue(this, Identifier, Value, args, done);
    return done;
}

bool TQelPasInterpreter::ProgramGetUnitSource(const QString& UnitName, QString& Source)
{
    bool done = false;
    if (OnGetUnitSource)
        OnGetUnitSource(UnitName, Source, done);
    return done;
}

TRExternalFunction* TQelPasInterpreter::FindExternalFunction(const QString& Identifier, TQelPasInterpreterArgs& Args)
{
    const auto* overloads = m_register.Find(Identifier);
    if (!overloads) {
        // A name that the running unit declares is known, just not served here, so null is
        // returned without a message.
        if (!m_mainProgram.RunningUnitDeclares(Identifier))
            AddError(QStringLiteral("Nieznany symbol %1.").arg(Identifier));
        return nullptr;
    }
    // Only the overload tried first leaves detailed messages, and they are used only when it is
    // the sole one.
    QStringList firstMessages;
    bool first = true;
    for (const auto& f : *overloads) {
        bool fits = true;
        if (size_t(Args.Count) != f->ArgTypes.size()) {
            fits = false;
            if (first)
                firstMessages << CountMessage(f->Name);
        } else {
            for (int n : ConvertScriptArguments(Args.Values.data(), f->ArgTypes)) {
                fits = false;
                if (first)
                    firstMessages << TypeMessage(f->Name, n);
            }
        }
        // The register keeps ownership. Entries are held by unique_ptr, so this address stays the
        // same when more overloads are added.
        if (fits)
            return f.get();
        first = false;
    }
    // With one overload the script's author learns the wrong count or argument number. With
    // several, the details of one would mislead, so a general line names the identifier only.
    if (overloads->size() == 1)
        Errors << firstMessages;
    else
        AddError(QStringLiteral("W %1 nieprawidłowe argumenty.").arg(Identifier));
    return nullptr;
}

// Every registration ends here. RegisterFunction fills the Proc pair and RegisterFunctionNames the
// Method pair; where both are set, a call uses the Method one.
void TQelPasInterpreter::Register(const QString& Names, quint16 ResultType, const std::vector<quint16>& ArgTypes,
                                  const TQelGetRoutine& GetMethod, const TQelGetRoutine& GetProc,
                                  const TQelSetRoutine& SetMethod, const TQelSetRoutine& SetProc)
{
    for (const QString& part : Names.split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        auto f = std::make_unique<TRExternalFunction>();
        f->Name = name;
        f->ResultType = ResultType;
        f->ArgTypes = ArgTypes;
        f->GetMethod = GetMethod;
        f->GetProc = GetProc;
        f->SetMethod = SetMethod;
        f->SetProc = SetProc;
        m_register.Add(std::move(f));
    }
}

void TQelPasInterpreter::RegisterFunction(const QString& Names, quint16 ResultType,
                                          const std::vector<quint16>& ArgTypes, TQelGetRoutine GetProc,
                                          TQelSetRoutine SetProc)
{
    Register(Names, ResultType, ArgTypes, {}, GetProc, {}, SetProc);
}

// Call refers to variables on the caller's stack, so MainObjectCall must not return before the
// call has finished, even when it hands it to another thread.
void TQelPasInterpreter::callMainObject(const std::function<void()>& Call) const
{
    if (MainObjectCall)
        MainObjectCall(Call);
    else
        Call();
}

void TQelPasInterpreter::RegisterFunctionNames(const QString& Names, quint16 ResultType,
                                               const std::vector<quint16>& ArgTypes, const QString& GetMethodName,
                                               const QString& SetMethodName)
{
    // Without a main object the names are still registered with their types. Calls then have their
    // arguments checked and read the default values.
    if (!m_mainObject) {
        Register(Names, ResultType, ArgTypes, {}, {}, {}, {});
        return;
    }
    // The QPointer becomes null when the object is destroyed, so a later script call throws
    // instead of reaching a dead object.
    QPointer<QObject> object = m_mainObject;
    const auto method = [&object](const QString& Name, bool Setter) {
        const QString name = Name.left(255);
        const int index = FindScriptMethod(object, name, Setter);
        if (index < 0)
            throw EQelError(QStringLiteral("RegisterFunctionNames: Nie odnaleziono metody %1.").arg(name));
        return index;
    };
    const auto gone = [] { return EQelError(QStringLiteral("Obiekt funkcji skryptu już nie istnieje.")); };
    TQelGetRoutine get;
    TQelSetRoutine set;
    if (!GetMethodName.isEmpty()) {
        // The name is resolved at registration, so a missing method is reported here and not in
        // the middle of a script; calls use the index.
        const int index = method(GetMethodName, false);
        get = [this, object, index, gone](TScriptVariant& Value, TQelPasInterpreterArgs& Args) {
            if (!object)
                throw gone();
            // Qt's metacall layout: slot 0 is for the return value, null as none is wanted, and
            // the arguments follow by address. The method runs directly on the calling thread.
            void* argv[] = {nullptr, &Value, &Args};
            callMainObject([&] { QMetaObject::metacall(object.data(), QMetaObject::InvokeMetaMethod, index, argv); });
        };
    }
    if (!SetMethodName.isEmpty()) {
        const int index = method(SetMethodName, true);
        set = [this, object, index, gone](const TScriptVariant& Value, TQelPasInterpreterArgs& Args) {
            if (!object)
                throw gone();
            // The argument array takes non-const pointers, so the method gets a copy and cannot
            // change the script's value.
            TScriptVariant value = Value;
            void* argv[] = {nullptr, &value, &Args};
            callMainObject([&] { QMetaObject::metacall(object.data(), QMetaObject::InvokeMetaMethod, index, argv); });
        };
    }
    // Registered only after both lookups succeed, so a missing method leaves no half-made entry.
    Register(Names, ResultType, ArgTypes, get, {}, set, {});
}
