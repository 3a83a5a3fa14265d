#pragma once

// The compiled tree of a script: its units, functions, and the nodes of expressions and
// statements, each of which knows how to run itself.

#include "base/QelError.h"
#include "efiling/core/PasLanguage.h"

#include <QHash>

namespace pas {

// Limits of the compiler: a text may be anything, but its tree must stay small enough to
// walk without exhausting the stack.
inline constexpr int kMaxNesting = 200;      // statements and brackets inside each other
inline constexpr int kMaxExprDepth = 1000;   // operators chained in one expression
inline constexpr int kMaxArgs = 33;          // arguments of one call
inline constexpr int kMaxUnits = 16;         // units of one program
inline constexpr quintptr kStackLimit = 2 * 1024 * 1024;  // bytes of stack one run may use

struct Unit;
struct Function;

struct Ctx {
    TPasProgram* program;
    TPasProgram::Impl* impl;
    TScriptVariant** frame;  // the running function's slots (a var parameter points at the caller's)
    TPasRunLimits* limits;

    void step()
    {
        if (++limits->Steps > limits->StepBudget)
            throw EPasRunError(
                QStringLiteral("skrypt przekroczył limit %1 kroków i został przerwany").arg(limits->StepBudget));
        if (limits->StopRequested.load(std::memory_order_relaxed)) {
            limits->StopRequested.store(false, std::memory_order_relaxed);
            throw EPasRunError(QStringLiteral("wykonywanie skryptu przerwano na żądanie"));
        }
    }
};

struct Expr {
    int line = 0;
    int depth = 1;
    virtual ~Expr() = default;
    virtual TScriptVariant eval(Ctx& c) const = 0;
    // The variable a var parameter may bind to; null for anything else.
    virtual TScriptVariant* address(Ctx&) const { return nullptr; }
    virtual bool isConst() const { return false; }
    virtual quint16 varType() const { return 0xFFFF; }  // declared type of a variable
};
using ExprP = std::unique_ptr<Expr>;

enum class Flow { Normal, Break, Continue, Exit };

struct Stmt {
    int line = 0;
    virtual ~Stmt() = default;
    virtual Flow exec(Ctx& c) const = 0;
};
using StmtP = std::unique_ptr<Stmt>;

struct Param {
    QString name;
    quint16 type;
    bool byRef;
};

struct Function {
    QString name;
    Unit* unit = nullptr;
    std::vector<Param> params;
    bool isFunction = false;
    quint16 resultType = vt::Variant;
    std::vector<quint16> slotTypes;  // 0 Result, then the parameters, then the variables
    StmtP body;
    int line = 0;
};

struct Unit {
    QString name;
    int index = 0;  // its place among its program's units, and so among a program's globals
    int firstLine = 1;
    std::vector<std::unique_ptr<Function>> functions;
    QHash<QString, Function*> byName;  // lower-case names
    std::vector<Unit*> uses;
    std::vector<quint16> globalTypes;  // its variables: their values are each program's own

    Function* find(const QString& lower) const { return byName.value(lower, nullptr); }
    QString where(int line) const
    {
        return QStringLiteral("%1, wiersz %2: ").arg(name).arg(line - 1 + firstLine);
    }
};

// The units of one program text as compiled. Nothing in them changes once the compile
// ends (what a run changes, the variables of the units, is the running program's), so one
// compiled text serves every program compiled from the same text, on any thread.
struct Code {
    std::vector<std::unique_ptr<Unit>> units;  // units[0] is the main unit
    bool askedForUnits = false;                // a uses clause asked the owner for a unit's source

    Unit* findUnit(const QString& name) const
    {
        for (const auto& u : units)
            if (u->name.compare(name, Qt::CaseInsensitive) == 0)
                return u.get();
        return nullptr;
    }
};

}  // namespace pas

struct TPasProgram::Impl {
    std::shared_ptr<const pas::Code> code;  // null until compiled
    std::vector<std::vector<TScriptVariant>> globals;  // the variables of each unit of code
    TPasRunLimits ownLimits;
    TPasRunLimits* limits = &ownLimits;
    const pas::Unit* running = nullptr;

    const pas::Unit* findUnit(const QString& name) const { return code ? code->findUnit(name) : nullptr; }
};

namespace pas {

TScriptVariant ConvertOrFail(const TScriptVariant& v, quint16 type);

// A call of a name the owner serves: its exceptions become run errors of the script, and a
// name the owner does not know is one too.
template <class Routine>
void OwnerCall(const QString& name, Routine&& routine)
{
    bool done = false;
    try {
        done = routine();
    } catch (const EPasRunError&) {
        throw;
    } catch (const EQelError& e) {
        throw EPasRunError(e.message());
    } catch (const EAbort&) {
        throw EPasRunError(QStringLiteral("operacja przerwana"));
    } catch (const std::exception& e) {
        throw EPasRunError(QString::fromUtf8(e.what()));
    }
    if (!done)
        throw EPasRunError(QStringLiteral("nieznany identyfikator %1").arg(name));
}

TPasArgList EvalArgs(Ctx& c, const std::vector<ExprP>& args);

// Membership in a set or a case label: values that cannot be compared are not equal.
bool Equal(const TScriptVariant& a, const TScriptVariant& b, int maxText);
bool Between(const TScriptVariant& v, const TScriptVariant& lo, const TScriptVariant& hi, int maxText);

// Runs F with its slots bound: values for value parameters, addresses for var parameters.
TScriptVariant Invoke(TPasProgram* program, TPasProgram::Impl* impl, const Function& f,
                      std::vector<TScriptVariant>& values, std::vector<TScriptVariant*>& refs);

// ---- expressions

struct Literal : Expr {
    TScriptVariant value;
    TScriptVariant eval(Ctx&) const override { return value; }
    bool isConst() const override { return true; }
};

struct LocalVar : Expr {
    int slot;
    quint16 type;
    TScriptVariant eval(Ctx& c) const override { return *c.frame[slot]; }
    TScriptVariant* address(Ctx& c) const override { return c.frame[slot]; }
    quint16 varType() const override { return type; }
};

struct GlobalVar : Expr {
    const Unit* unit;
    int index;
    TScriptVariant eval(Ctx& c) const override { return *address(c); }
    TScriptVariant* address(Ctx& c) const override { return &c.impl->globals[size_t(unit->index)][size_t(index)]; }
    quint16 varType() const override { return unit->globalTypes[size_t(index)]; }
};

struct Unary : Expr {
    bool isNot;
    ExprP e;
    TScriptVariant eval(Ctx& c) const override
    {
        const TScriptVariant v = e->eval(c);
        return isNot ? ScriptNot(v) : ScriptNegate(v);
    }
    bool isConst() const override { return e->isConst(); }
};

struct Binary : Expr {
    TScriptOp op;
    ExprP l, r;
    TScriptVariant eval(Ctx& c) const override
    {
        const TScriptVariant a = l->eval(c);
        // and/or of a Boolean stop at the first operand that decides
        if (a.Type() == vt::Boolean) {
            if (op == TScriptOp::And && !a.BoolValue())
                return TScriptVariant(false);
            if (op == TScriptOp::Or && a.BoolValue())
                return TScriptVariant(true);
        }
        return ScriptBinary(op, a, r->eval(c), c.limits->MaxTextLength);
    }
    bool isConst() const override { return l->isConst() && r->isConst(); }
};

struct SetItem {
    ExprP lo, hi;  // hi only for a range
};

struct SetLiteral : Expr {
    std::vector<SetItem> items;
    TScriptVariant eval(Ctx& c) const override
    {
        TScriptArray values;
        values.reserve(items.size());
        for (const SetItem& item : items) {
            if (item.hi)
                throw EPasRunError(QStringLiteral("zakres dozwolony jest tylko po in"));
            values.push_back(item.lo->eval(c));
        }
        return TScriptVariant::OfArray(vt::Variant, std::move(values));
    }
    bool hasRange() const
    {
        for (const SetItem& item : items)
            if (item.hi)
                return true;
        return false;
    }
};

struct InExpr : Expr {
    ExprP value;
    std::unique_ptr<SetLiteral> set;  // [a, b..c] written in place
    ExprP array;                      // or any array value
    TScriptVariant eval(Ctx& c) const override
    {
        const TScriptVariant v = value->eval(c);
        const int maxText = c.limits->MaxTextLength;
        if (set) {
            for (const SetItem& item : set->items) {
                const TScriptVariant lo = item.lo->eval(c);
                if (!item.hi) {
                    if (Equal(v, lo, maxText))
                        return TScriptVariant(true);
                } else if (Between(v, lo, item.hi->eval(c), maxText)) {
                    return TScriptVariant(true);
                }
            }
            return TScriptVariant(false);
        }
        const TScriptVariant a = array->eval(c);
        if (!a.IsArray())
            throw EPasRunError(QStringLiteral("po in oczekiwano tablicy, a jest %1").arg(ScriptTypeName(a.Type())));
        for (const TScriptVariant& item : a.ArrayItems())
            if (Equal(v, item, maxText))
                return TScriptVariant(true);
        return TScriptVariant(false);
    }
};

// A call of a name: a function of the unit (or of a used one) when one is declared, else
// the owner's (OnGetValue). Resolved when the whole unit is read.
struct Call : Expr {
    QString name;
    int col = 0;
    std::vector<ExprP> args;
    Function* target = nullptr;

    TScriptVariant eval(Ctx& c) const override;
};

// ---- statements

struct Block : Stmt {
    std::vector<StmtP> list;
    const Unit* unit = nullptr;
    Flow exec(Ctx& c) const override
    {
        for (const StmtP& s : list) {
            c.step();
            Flow f;
            try {
                f = s->exec(c);
            } catch (EPasRunError& e) {
                e.locate(unit->where(s->line));
                throw;
            }
            if (f != Flow::Normal)
                return f;
        }
        return Flow::Normal;
    }
};

struct Empty : Stmt {
    Flow exec(Ctx&) const override { return Flow::Normal; }
};

struct AssignVar : Stmt {
    ExprP target;  // LocalVar or GlobalVar
    ExprP value;
    Flow exec(Ctx& c) const override
    {
        TScriptVariant v = value->eval(c);
        *target->address(c) = ConvertOrFail(v, target->varType());
        return Flow::Normal;
    }
};

struct AssignExternal : Stmt {
    QString name;
    std::vector<ExprP> args;
    ExprP value;
    Flow exec(Ctx& c) const override
    {
        TPasArgList values = EvalArgs(c, args);
        const TScriptVariant v = value->eval(c);
        OwnerCall(name, [&] { return c.program->OnSetValue && c.program->OnSetValue(*c.program, name, v, values); });
        return Flow::Normal;
    }
};

struct CallStmt : Stmt {
    ExprP call;
    Flow exec(Ctx& c) const override
    {
        call->eval(c);
        return Flow::Normal;
    }
};

struct If : Stmt {
    ExprP cond;
    StmtP then, otherwise;
    Flow exec(Ctx& c) const override
    {
        if (ScriptTruth(cond->eval(c)))
            return then->exec(c);
        return otherwise ? otherwise->exec(c) : Flow::Normal;
    }
};

struct CaseBranch {
    std::vector<SetItem> labels;
    StmtP body;
};

struct Case : Stmt {
    ExprP selector;
    std::vector<CaseBranch> branches;
    StmtP otherwise;
    Flow exec(Ctx& c) const override
    {
        const TScriptVariant v = selector->eval(c);
        const int maxText = c.limits->MaxTextLength;
        for (const CaseBranch& b : branches)
            for (const SetItem& l : b.labels) {
                const TScriptVariant lo = l.lo->eval(c);
                const bool hit = l.hi ? Between(v, lo, l.hi->eval(c), maxText) : Equal(v, lo, maxText);
                if (hit)
                    return b.body->exec(c);
            }
        return otherwise ? otherwise->exec(c) : Flow::Normal;
    }
};

struct Loop : Stmt {
    StmtP body;
    // Break ends the loop; Exit goes on up.
    static bool leave(Flow f, Flow& out)
    {
        if (f == Flow::Break) {
            out = Flow::Normal;
            return true;
        }
        if (f == Flow::Exit) {
            out = Flow::Exit;
            return true;
        }
        return false;
    }
};

struct For : Loop {
    ExprP var;  // LocalVar or GlobalVar
    ExprP from, to;
    bool down = false;
    Flow exec(Ctx& c) const override
    {
        qint64 a = ConvertOrFail(from->eval(c), vt::Int64).IntValue();
        const qint64 b = ConvertOrFail(to->eval(c), vt::Int64).IntValue();
        if (down ? a < b : a > b)
            return Flow::Normal;
        const quint16 type = var->varType() == vt::Variant ? quint16(vt::Integer) : var->varType();
        while (true) {
            *var->address(c) = ConvertOrFail(TScriptVariant::OfInteger(vt::Int64, a), type);
            c.step();
            Flow out;
            if (leave(body->exec(c), out))
                return out;
            if (a == b)
                return Flow::Normal;
            down ? --a : ++a;
        }
    }
};

struct While : Loop {
    ExprP cond;
    Flow exec(Ctx& c) const override
    {
        while (ScriptTruth(cond->eval(c))) {
            c.step();
            Flow out;
            if (leave(body->exec(c), out))
                return out;
        }
        return Flow::Normal;
    }
};

struct Repeat : Loop {
    ExprP cond;
    Flow exec(Ctx& c) const override
    {
        do {
            c.step();
            Flow out;
            if (leave(body->exec(c), out))
                return out;
        } while (!ScriptTruth(cond->eval(c)));
        return Flow::Normal;
    }
};

struct Jump : Stmt {
    Flow flow;
    Flow exec(Ctx&) const override { return flow; }
};

}  // namespace pas
