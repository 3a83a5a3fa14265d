#include "efiling/core/PasLanguage.h"

#include "efiling/core/PasParser.h"

TPasProgram::TPasProgram() : d(std::make_unique<Impl>()) {}
TPasProgram::~TPasProgram() = default;

void TPasProgram::SetLimits(TPasRunLimits* Limits) { d->limits = Limits ? Limits : &d->ownLimits; }
TPasRunLimits& TPasProgram::Limits() const { return *d->limits; }

void TPasProgram::Compile()
{
    d->units.clear();
    d->compiled = false;
    try {
        pas::CompileUnit(*this, *d, Source, FirstLine, QString(), 1);
    } catch (...) {
        d->units.clear();
        throw;
    }
    d->compiled = true;
}

bool TPasProgram::IsCompiled() const { return d->compiled; }

void TPasProgram::Clear()
{
    d->units.clear();
    d->compiled = false;
}

QString TPasProgram::MainUnitName() const { return d->compiled ? d->units.front()->name : QString(); }

TScriptVariant TPasProgram::CallFunction(const QString& Name)
{
    TPasArgList none;
    return CallFunction(MainUnitName(), Name, none);
}

TScriptVariant TPasProgram::CallFunction(const QString& UnitName, const QString& Name, TPasArgList& Args)
{
    if (!d->compiled)
        throw EPasRunError(QStringLiteral("program nie jest skompilowany"));
    const pas::Unit* unit = d->findUnit(UnitName);
    if (!unit)
        throw EPasRunError(QStringLiteral("nie odnaleziono modułu %1").arg(UnitName));
    const pas::Function* f = unit->find(Name.toLower());
    if (!f)
        throw EPasRunError(QStringLiteral("%1: nie odnaleziono funkcji %2").arg(unit->name, Name));
    if (f->params.size() != Args.size())
        throw EPasRunError(QStringLiteral("nieprawidłowa ilość argumentów w wywołaniu %1").arg(Name));
    std::vector<TScriptVariant*> refs(Args.size());
    for (size_t i = 0; i < Args.size(); ++i)
        refs[i] = &Args[i];
    std::vector<TScriptVariant> values = Args;
    return pas::Invoke(this, d.get(), *f, values, refs);
}

bool TPasProgram::FindFunction(const QString& UnitName, const QString& Name, std::vector<quint16>* ParamTypes) const
{
    const pas::Unit* unit = d->compiled ? d->findUnit(UnitName) : nullptr;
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
    return d->running && d->running->find(Name.toLower());
}
