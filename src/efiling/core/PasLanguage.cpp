/*
 * Compiles script texts and calls their functions by name. Compile takes the result from a store
 * shared by the whole process, or compiles and keeps it there, and then sets up this program's own
 * globals. Code is shared read-only between programs; globals are not. CallFunction finds the unit
 * and function in that code and needs a successful Compile first.
 */
#include "efiling/core/PasLanguage.h"

#include "efiling/core/PasParser.h"

#include <deque>
#include <mutex>
#include <optional>

TPasProgram::TPasProgram() : d(std::make_unique<Impl>()) {}
TPasProgram::~TPasProgram() = default;

// Null goes back to the program's own limits. A given object is only pointed to, so it must
// outlive its use here.
void TPasProgram::SetLimits(TPasRunLimits* Limits) { d->limits = Limits ? Limits : &d->ownLimits; }
TPasRunLimits& TPasProgram::Limits() const { return *d->limits; }

namespace {

// The programs compiled in this run (see TPasProgram::Compile): what a text compiled to, or
// the message its compile failed with.
struct TCompiled {
    std::shared_ptr<const pas::Code> Code;
    QString Failure;
};

class TCompiledTexts {
public:
    std::optional<TCompiled> Find(const QString& Source, int FirstLine)
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_kept.constFind(TKey{FirstLine, Source});
        // The entry is copied out under the lock; its shared pointer keeps the code alive if
        // another thread drops the entry.
        return it == m_kept.cend() ? std::nullopt : std::optional<TCompiled>(*it);
    }
    void Keep(const QString& Source, int FirstLine, TCompiled Compiled)
    {
        const std::lock_guard lock(m_mutex);
        TKey key{FirstLine, Source};
        // Two threads can both miss in Find and compile the same text. The first result stays, and
        // m_order holds each key once.
        if (m_kept.contains(key))
            return;
        if (m_order.size() >= MaxKept) {
            m_kept.remove(m_order.front());
            m_order.pop_front();
        }
        m_kept.insert(key, std::move(Compiled));
        m_order.push_back(std::move(key));
    }

private:
    // the scripts of a few definitions' declarations; the oldest goes when more come
    static constexpr size_t MaxKept = 4096;
    using TKey = std::pair<int, QString>;
    std::mutex m_mutex;
    QHash<TKey, TCompiled> m_kept;
    std::deque<TKey> m_order;
};

TCompiledTexts& CompiledTexts()
{
    static TCompiledTexts texts;
    return texts;
}

}  // namespace

void TPasProgram::Compile()
{
    // Dropped first, so a failed compile leaves the program uncompiled and not running its old
    // code.
    d->code.reset();
    d->globals.clear();
    std::optional<TCompiled> compiled = CompiledTexts().Find(Source, FirstLine);
    if (!compiled) {
        auto code = std::make_shared<pas::Code>();
        compiled.emplace();
        try {
            pas::CompileUnit(*this, *d, *code, Source, FirstLine, QString(), 1);
            compiled->Code = code;
        } catch (const EPasCompileError& e) {
            compiled->Failure = e.message();
        }
        // a text that asked the owner for a unit's source is decided by that source too
        if (!code->askedForUnits)
            CompiledTexts().Keep(Source, FirstLine, *compiled);
    }
    // A failure found in the store throws with the same message as the first time.
    if (!compiled->Code)
        throw EPasCompileError(compiled->Failure);
    d->code = std::move(compiled->Code);
    for (const auto& unit : d->code->units) {
        // One list per unit, in the order of the code's units, with each global set to its type's
        // empty value.
        std::vector<TScriptVariant>& values = d->globals.emplace_back();
        for (const quint16 type : unit->globalTypes)
            values.push_back(EmptyScriptValue(type));
    }
}

bool TPasProgram::IsCompiled() const { return d->code != nullptr; }

void TPasProgram::Clear()
{
    d->code.reset();
    d->globals.clear();
}

QString TPasProgram::MainUnitName() const { return d->code ? d->code->units.front()->name : QString(); }

TScriptVariant TPasProgram::CallFunction(const QString& Name)
{
    TPasArgList none;
    return CallFunction(MainUnitName(), Name, none);
}

TScriptVariant TPasProgram::CallFunction(const QString& UnitName, const QString& Name, TPasArgList& Args)
{
    if (!d->code)
        throw EPasRunError(QStringLiteral("program nie jest skompilowany"));
    const pas::Unit* unit = d->findUnit(UnitName);
    if (!unit)
        throw EPasRunError(QStringLiteral("nie odnaleziono modułu %1").arg(UnitName));
    // Functions are looked up in lower case, so the script's spelling of the name does not matter.
    const pas::Function* f = unit->find(Name.toLower());
    if (!f)
        throw EPasRunError(QStringLiteral("%1: nie odnaleziono funkcji %2").arg(unit->name, Name));
    if (f->params.size() != Args.size())
        throw EPasRunError(QStringLiteral("nieprawidłowa ilość argumentów w wywołaniu %1").arg(Name));
    // refs points into the caller's list while values is a separate copy, so a change to one does
    // not show in the other.
    std::vector<TScriptVariant*> refs(Args.size());
    for (size_t i = 0; i < Args.size(); ++i)
        refs[i] = &Args[i];
    std::vector<TScriptVariant> values = Args;
    return pas::Invoke(this, d.get(), *f, values, refs);
}

bool TPasProgram::FindFunction(const QString& UnitName, const QString& Name, std::vector<quint16>* ParamTypes) const
{
    const pas::Unit* unit = d->findUnit(UnitName);
    const pas::Function* f = unit ? unit->find(Name.toLower()) : nullptr;
    if (!f)
        return false;
    if (ParamTypes) {
        ParamTypes->clear();
        for (const pas::Param& p : f->params)
            ParamTypes->push_back(p.type);
    }
    return true;
}

bool TPasProgram::RunningUnitDeclares(const QString& Name) const
{
    // While no unit is set as running the answer is false.
    return d->running && d->running->find(Name.toLower());
}
