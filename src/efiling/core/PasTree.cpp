/*
 * Runs the calls of a compiled script and holds the conversion and comparison helpers its tree
 * nodes share. Call::eval binds the arguments of a declared function and hands them to Invoke, or
 * else asks the owner through OnGetValue. Invoke lays out the slots, runs the body and gives back
 * slot 0. Depth and steps are counted in TPasRunLimits, and failures travel up as EPasRunError.
 */
#include "efiling/core/PasTree.h"

namespace pas {
namespace {

struct CallGuard {
    TPasRunLimits* limits;
    TPasProgram::Impl* impl;
    const Unit* savedRunning;
    explicit CallGuard(TPasRunLimits* l, TPasProgram::Impl* i, const Unit* u)
        : limits(l), impl(i), savedRunning(i->running)
    {
        // The frame address taken at depth 0 is the base against which deeper calls measure the
        // stack they have used.
        const auto here = reinterpret_cast<quintptr>(__builtin_frame_address(0));
        if (limits->Depth == 0)
            limits->StackBase = here;
        // Both values are unsigned, so the smaller is subtracted from the larger, whichever way
        // the stack grows.
        const quintptr used = limits->StackBase > here ? limits->StackBase - here : here - limits->StackBase;
        if (limits->Depth >= limits->MaxCallDepth || used > kStackLimit)
            throw EPasRunError(QStringLiteral("przekroczono dopuszczalną głębokość wywołań (%1)").arg(limits->MaxCallDepth));
        // Counted only after the check: a constructor that throws gets no destructor call, so an
        // earlier increment would never be undone.
        ++limits->Depth;
        impl->running = u;
    }
    ~CallGuard()
    {
        --limits->Depth;
        impl->running = savedRunning;
    }
};

}  // namespace

TScriptVariant ConvertOrFail(const TScriptVariant& v, quint16 type)
{
    TScriptVariant r;
    if (!ConvertScriptValue(v, type, r)) {
        QString shown = v.IsText() ? QStringLiteral("'%1'").arg(v.TextValue().left(40)) : ScriptValueToText(v);
        throw EPasRunError(QStringLiteral("nie można zamienić wartości %1 typu %2 na typ %3")
                               .arg(shown, ScriptTypeName(v.Type()), ScriptTypeName(type)));
    }
    return r;
}

TPasArgList EvalArgs(Ctx& c, const std::vector<ExprP>& args)
{
    TPasArgList values;
    values.reserve(args.size());
    for (const ExprP& a : args)
        values.push_back(a->eval(c));
    return values;
}

bool Equal(const TScriptVariant& a, const TScriptVariant& b, int maxText)
{
    try {
        return ScriptBinary(TScriptOp::Eq, a, b, maxText).BoolValue();
    } catch (const EPasRunError&) {
        return false;
    }
}

bool Between(const TScriptVariant& v, const TScriptVariant& lo, const TScriptVariant& hi, int maxText)
{
    try {
        return ScriptBinary(TScriptOp::Ge, v, lo, maxText).BoolValue() &&
               ScriptBinary(TScriptOp::Le, v, hi, maxText).BoolValue();
    } catch (const EPasRunError&) {
        return false;
    }
}

// Runs F with its slots bound: values for value parameters, addresses for var parameters.
TScriptVariant Invoke(TPasProgram* program, TPasProgram::Impl* impl, const Function& f,
                      std::vector<TScriptVariant>& values, std::vector<TScriptVariant*>& refs)
{
    TPasRunLimits* limits = impl->limits;
    CallGuard guard(limits, impl, f.unit);
    Ctx c{program, impl, nullptr, limits};
    try {
        c.step();
    } catch (EPasRunError& e) {
        e.locate(f.unit->where(f.line));
        throw;
    }
    const size_t slotCount = f.slotTypes.size();
    std::vector<TScriptVariant> store(slotCount);
    std::vector<TScriptVariant*> frame(slotCount);
    for (size_t i = 0; i < slotCount; ++i) {
        frame[i] = &store[i];
        if (i == 0)
            continue;  // Result stays empty until assigned
        // Slot 0 is the result and parameter p sits in slot p + 1; with two parameters the
        // variables start at slot 3.
        const size_t p = i - 1;
        if (p < f.params.size()) {
            if (f.params[p].byRef)
                frame[i] = refs[p];
            else
                store[i] = std::move(values[p]);
        } else {
            store[i] = EmptyScriptValue(f.slotTypes[i]);
        }
    }
    c.frame = frame.data();
    // The returned Flow is dropped, so an Exit in the body ends this function and not its caller.
    f.body->exec(c);
    return f.isFunction ? store[0] : TScriptVariant();
}

TScriptVariant Call::eval(Ctx& c) const
{
    if (target) {
        const size_t n = args.size();
        std::vector<TScriptVariant> values(n);
        std::vector<TScriptVariant*> refs(n, nullptr);
        // Arguments are evaluated from left to right, each filling either values or refs; Invoke
        // later picks the one that byRef names.
        for (size_t i = 0; i < n; ++i) {
            const Param& p = target->params[i];
            if (p.byRef)
                refs[i] = args[i]->address(c);
            else
                values[i] = ConvertOrFail(args[i]->eval(c), p.type);
        }
        return Invoke(c.program, c.impl, *target, values, refs);
    }
    TPasArgList values = EvalArgs(c, args);
    TScriptVariant result;
    OwnerCall(name, [&] { return c.program->OnGetValue && c.program->OnGetValue(*c.program, name, result, values); });
    // An owner's text has not passed the length check that ScriptBinary is given, so the limit is
    // applied here.
    if (result.IsText() && result.TextValue().size() > c.limits->MaxTextLength)
        throw EPasRunError(QStringLiteral("tekst dłuższy niż %1 znaków").arg(c.limits->MaxTextLength));
    return result;
}

}  // namespace pas
