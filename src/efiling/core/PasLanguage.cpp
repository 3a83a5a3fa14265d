#include "efiling/core/PasLanguage.h"

#include "base/QelError.h"

#include <QHash>

#include <cmath>
#include <limits>

namespace {

// ---------------------------------------------------------------------------------------
// Limits of the compiler: a text may be anything, but its tree must stay small enough to
// walk without exhausting the stack.
// ---------------------------------------------------------------------------------------

constexpr int kMaxNesting = 200;      // statements and brackets inside each other
constexpr int kMaxExprDepth = 1000;   // operators chained in one expression
constexpr int kMaxArgs = 33;          // arguments of one call
constexpr int kMaxUnits = 16;         // units of one program
constexpr quintptr kStackLimit = 2 * 1024 * 1024;  // bytes of stack one run may use

// ---------------------------------------------------------------------------------------
// Lexer
// ---------------------------------------------------------------------------------------

enum class Kw {
    None, And, Array, Begin, Break, Case, Const, Continue, Div, Do, Downto, Else, End, Exit, False, For, Function,
    If, In, Mod, Not, Of, Or, Procedure, Repeat, Shl, Shr, Then, To, True, Unit, Until, Uses, Var, While, Xor,
};

const QHash<QString, Kw>& Keywords()
{
    static const QHash<QString, Kw> k = {
        {QStringLiteral("and"), Kw::And},         {QStringLiteral("array"), Kw::Array},
        {QStringLiteral("begin"), Kw::Begin},     {QStringLiteral("break"), Kw::Break},
        {QStringLiteral("case"), Kw::Case},       {QStringLiteral("const"), Kw::Const},
        {QStringLiteral("continue"), Kw::Continue}, {QStringLiteral("div"), Kw::Div},
        {QStringLiteral("do"), Kw::Do},           {QStringLiteral("downto"), Kw::Downto},
        {QStringLiteral("else"), Kw::Else},       {QStringLiteral("end"), Kw::End},
        {QStringLiteral("exit"), Kw::Exit},       {QStringLiteral("false"), Kw::False},
        {QStringLiteral("for"), Kw::For},         {QStringLiteral("function"), Kw::Function},
        {QStringLiteral("if"), Kw::If},           {QStringLiteral("in"), Kw::In},
        {QStringLiteral("mod"), Kw::Mod},         {QStringLiteral("not"), Kw::Not},
        {QStringLiteral("of"), Kw::Of},           {QStringLiteral("or"), Kw::Or},
        {QStringLiteral("procedure"), Kw::Procedure}, {QStringLiteral("repeat"), Kw::Repeat},
        {QStringLiteral("shl"), Kw::Shl},         {QStringLiteral("shr"), Kw::Shr},
        {QStringLiteral("then"), Kw::Then},       {QStringLiteral("to"), Kw::To},
        {QStringLiteral("true"), Kw::True},       {QStringLiteral("unit"), Kw::Unit},
        {QStringLiteral("until"), Kw::Until},     {QStringLiteral("uses"), Kw::Uses},
        {QStringLiteral("var"), Kw::Var},         {QStringLiteral("while"), Kw::While},
        {QStringLiteral("xor"), Kw::Xor},
    };
    return k;
}

enum class Tk { End, Ident, Keyword, Int, Real, Str, Sym };

struct Token {
    Tk kind = Tk::End;
    Kw kw = Kw::None;
    QString text;   // identifier as written, text literal's value, symbol
    qint64 i = 0;
    double d = 0;
    int line = 1, col = 1;
};

class CompileFail {
public:
    int line, col;
    QString message;
};

// Fills Out; on a bad character throws CompileFail with what was read so far left in Out.
void Lex(const QString& src, std::vector<Token>& out)
{
    qsizetype p = 0;
    const qsizetype n = src.size();
    int line = 1;
    qsizetype lineStart = 0;
    const auto at = [&](qsizetype k) { return k < n ? src[k] : QChar(); };
    const auto fail = [&](qsizetype pos, const QString& msg) -> CompileFail {
        return CompileFail{line, int(pos - lineStart) + 1, msg};
    };
    const auto newline = [&](qsizetype k) {
        ++line;
        lineStart = k + 1;
    };
    while (true) {
        // blanks and the three kinds of comment
        while (p < n) {
            const QChar c = src[p];
            if (c == QLatin1Char('\n')) {
                newline(p);
                ++p;
            } else if (c.unicode() <= 32) {
                ++p;
            } else if (c == QLatin1Char('{')) {
                const CompileFail unclosed = fail(p, QStringLiteral("niezakończony komentarz"));
                while (p < n && src[p] != QLatin1Char('}')) {
                    if (src[p] == QLatin1Char('\n'))
                        newline(p);
                    ++p;
                }
                if (p >= n)
                    throw unclosed;
                ++p;
            } else if (c == QLatin1Char('(') && at(p + 1) == QLatin1Char('*')) {
                const CompileFail unclosed = fail(p, QStringLiteral("niezakończony komentarz"));
                p += 2;
                while (p < n && !(src[p] == QLatin1Char('*') && at(p + 1) == QLatin1Char(')'))) {
                    if (src[p] == QLatin1Char('\n'))
                        newline(p);
                    ++p;
                }
                if (p >= n)
                    throw unclosed;
                p += 2;
            } else if (c == QLatin1Char('/') && at(p + 1) == QLatin1Char('/')) {
                while (p < n && src[p] != QLatin1Char('\n'))
                    ++p;
            } else {
                break;
            }
        }
        Token t;
        t.line = line;
        t.col = int(p - lineStart) + 1;
        if (p >= n) {
            out.push_back(t);
            return;
        }
        const QChar c = src[p];
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype s = p;
            while (p < n && (src[p].isLetterOrNumber() || src[p] == QLatin1Char('_')))
                ++p;
            t.text = src.mid(s, p - s);
            const auto kw = Keywords().constFind(t.text.toLower());
            if (kw != Keywords().constEnd()) {
                t.kind = Tk::Keyword;
                t.kw = *kw;
            } else {
                t.kind = Tk::Ident;
            }
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            const qsizetype s = p;
            while (p < n && src[p] >= QLatin1Char('0') && src[p] <= QLatin1Char('9'))
                ++p;
            bool real = false;
            if (at(p) == QLatin1Char('.') && at(p + 1) >= QLatin1Char('0') && at(p + 1) <= QLatin1Char('9')) {
                real = true;
                ++p;
                while (p < n && src[p] >= QLatin1Char('0') && src[p] <= QLatin1Char('9'))
                    ++p;
            }
            if (at(p) == QLatin1Char('e') || at(p) == QLatin1Char('E')) {
                qsizetype q = p + 1;
                if (at(q) == QLatin1Char('+') || at(q) == QLatin1Char('-'))
                    ++q;
                if (at(q) >= QLatin1Char('0') && at(q) <= QLatin1Char('9')) {
                    real = true;
                    p = q;
                    while (p < n && src[p] >= QLatin1Char('0') && src[p] <= QLatin1Char('9'))
                        ++p;
                }
            }
            const QString num = src.mid(s, p - s);
            bool ok = false;
            if (real) {
                t.kind = Tk::Real;
                t.d = num.toDouble(&ok);  // QString::toDouble is locale-free: "." always
                ok = ok && std::isfinite(t.d);
            } else {
                t.kind = Tk::Int;
                t.i = num.toLongLong(&ok);
            }
            if (!ok)
                throw fail(s, QStringLiteral("nieprawidłowa liczba %1").arg(num.left(40)));
            if (at(p).isLetter() || at(p) == QLatin1Char('_'))
                throw fail(p, QStringLiteral("nieprawidłowa liczba %1").arg(src.mid(s, p - s + 1).left(40)));
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            // 'text', '' for a quote, #nn for a character, pieces written next to each other
            t.kind = Tk::Str;
            while (p < n && (src[p] == QLatin1Char('\'') || src[p] == QLatin1Char('#'))) {
                if (src[p] == QLatin1Char('\'')) {
                    const qsizetype s = p;
                    ++p;
                    while (true) {
                        if (p >= n || src[p] == QLatin1Char('\n') || src[p] == QLatin1Char('\r'))
                            throw fail(s, QStringLiteral("niezakończony tekst"));
                        if (src[p] == QLatin1Char('\'')) {
                            if (at(p + 1) == QLatin1Char('\'')) {
                                t.text += QLatin1Char('\'');
                                p += 2;
                                continue;
                            }
                            ++p;
                            break;
                        }
                        t.text += src[p++];
                    }
                } else {
                    const qsizetype s = p++;
                    qint64 code = 0;
                    const qsizetype d0 = p;
                    while (p < n && src[p] >= QLatin1Char('0') && src[p] <= QLatin1Char('9') && code <= 0xFFFF)
                        code = code * 10 + (src[p++].unicode() - '0');
                    if (p == d0 || code > 0xFFFF || (code >= 0xD800 && code <= 0xDFFF))
                        throw fail(s, QStringLiteral("nieprawidłowy znak %1").arg(src.mid(s, p - s + 1)));
                    t.text += QChar(char16_t(code));
                }
            }
        } else {
            static const char* const two[] = {":=", "<>", "<=", ">=", ".."};
            t.kind = Tk::Sym;
            for (const char* s : two)
                if (c == QLatin1Char(s[0]) && at(p + 1) == QLatin1Char(s[1])) {
                    t.text = QLatin1String(s);
                    break;
                }
            if (t.text.isEmpty()) {
                if (!QStringLiteral("+-*/=<>()[],;:.").contains(c))
                    throw fail(p, QStringLiteral("nieprawidłowy znak '%1'").arg(c));
                t.text = c;
            }
            p += t.text.size();
        }
        out.push_back(std::move(t));
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The tree
// ---------------------------------------------------------------------------------------

namespace pas {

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
    int firstLine = 1;
    std::vector<std::unique_ptr<Function>> functions;
    QHash<QString, Function*> byName;  // lower-case names
    std::vector<Unit*> uses;
    std::vector<TScriptVariant> globals;
    std::vector<quint16> globalTypes;

    Function* find(const QString& lower) const { return byName.value(lower, nullptr); }
    QString where(int line) const
    {
        return QStringLiteral("%1, wiersz %2: ").arg(name).arg(line - 1 + firstLine);
    }
};

}  // namespace pas

struct TPasProgram::Impl {
    std::vector<std::unique_ptr<pas::Unit>> units;  // units[0] is the main unit once compiled
    bool compiled = false;
    TPasRunLimits ownLimits;
    TPasRunLimits* limits = &ownLimits;
    const pas::Unit* running = nullptr;

    pas::Unit* findUnit(const QString& name) const
    {
        for (const auto& u : units)
            if (u->name.compare(name, Qt::CaseInsensitive) == 0)
                return u.get();
        return nullptr;
    }
};

namespace pas {
namespace {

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

TPasArgList EvalArgs(Ctx& c, const std::vector<ExprP>& args)
{
    TPasArgList values;
    values.reserve(args.size());
    for (const ExprP& a : args)
        values.push_back(a->eval(c));
    return values;
}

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
    Unit* unit;
    int index;
    TScriptVariant eval(Ctx&) const override { return unit->globals[size_t(index)]; }
    TScriptVariant* address(Ctx&) const override { return &unit->globals[size_t(index)]; }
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

// Membership in a set or a case label: values that cannot be compared are not equal.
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

struct CallGuard {
    TPasRunLimits* limits;
    TPasProgram::Impl* impl;
    const Unit* savedRunning;
    explicit CallGuard(TPasRunLimits* l, TPasProgram::Impl* i, const Unit* u)
        : limits(l), impl(i), savedRunning(i->running)
    {
        const auto here = reinterpret_cast<quintptr>(__builtin_frame_address(0));
        if (limits->Depth == 0)
            limits->StackBase = here;
        const quintptr used = limits->StackBase > here ? limits->StackBase - here : here - limits->StackBase;
        if (limits->Depth >= limits->MaxCallDepth || used > kStackLimit)
            throw EPasRunError(QStringLiteral("przekroczono dopuszczalną głębokość wywołań (%1)").arg(limits->MaxCallDepth));
        ++limits->Depth;
        impl->running = u;
    }
    ~CallGuard()
    {
        --limits->Depth;
        impl->running = savedRunning;
    }
};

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
    f.body->exec(c);
    return f.isFunction ? store[0] : TScriptVariant();
}

TScriptVariant Call::eval(Ctx& c) const
{
    if (target) {
        const size_t n = args.size();
        std::vector<TScriptVariant> values(n);
        std::vector<TScriptVariant*> refs(n, nullptr);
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
    if (result.IsText() && result.TextValue().size() > c.limits->MaxTextLength)
        throw EPasRunError(QStringLiteral("tekst dłuższy niż %1 znaków").arg(c.limits->MaxTextLength));
    return result;
}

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

// ---------------------------------------------------------------------------------------
// Parser
// ---------------------------------------------------------------------------------------

struct Scope {
    Function* fn = nullptr;
    QHash<QString, int> names;             // lower-case name to slot
    QHash<QString, TScriptVariant> consts;  // the function's own constants
};

class Parser {
public:
    Parser(std::vector<Token> tokens, Unit& unit, TPasProgram& program, TPasProgram::Impl& impl, int unitCount)
        : m_t(std::move(tokens)), m_unit(unit), m_program(program), m_impl(impl), m_unitCount(unitCount)
    {
    }

    void parseUnit();

private:
    std::vector<Token> m_t;
    size_t m_p = 0;
    Unit& m_unit;
    TPasProgram& m_program;
    TPasProgram::Impl& m_impl;
    int m_unitCount;
    QHash<QString, TScriptVariant> m_unitConsts;
    QHash<QString, int> m_globalIndex;
    Scope* m_scope = nullptr;
    int m_nesting = 0;
    int m_loops = 0;
    std::vector<Call*> m_calls;  // resolved at the end of the unit

    struct Nest {
        Parser& p;
        explicit Nest(Parser& parser) : p(parser)
        {
            if (++p.m_nesting > kMaxNesting)
                p.fail(QStringLiteral("zbyt głębokie zagnieżdżenie"));
        }
        ~Nest() { --p.m_nesting; }
    };

    const Token& cur() const { return m_t[m_p]; }
    const Token& next() const { return m_t[std::min(m_p + 1, m_t.size() - 1)]; }
    void advance()
    {
        if (m_p + 1 < m_t.size())
            ++m_p;
    }

    [[noreturn]] void fail(const QString& msg, const Token* at = nullptr) const
    {
        const Token& t = at ? *at : cur();
        throw CompileFail{t.line, t.col, msg};
    }
    static QString describe(const Token& t)
    {
        switch (t.kind) {
        case Tk::End: return QStringLiteral("koniec tekstu");
        case Tk::Str: return QStringLiteral("tekst");
        case Tk::Int:
        case Tk::Real: return QStringLiteral("liczba");
        default: return QLatin1Char('\'') + t.text + QLatin1Char('\'');
        }
    }
    [[noreturn]] void expected(const QString& what) const
    {
        fail(QStringLiteral("oczekiwano %1, a jest %2").arg(what, describe(cur())));
    }

    bool isSym(const char* s) const { return cur().kind == Tk::Sym && cur().text == QLatin1String(s); }
    bool isKw(Kw k) const { return cur().kind == Tk::Keyword && cur().kw == k; }
    void sym(const char* s)
    {
        if (!isSym(s))
            expected(QLatin1Char('\'') + QLatin1String(s) + QLatin1Char('\''));
        advance();
    }
    void kw(Kw k, const char* text)
    {
        if (!isKw(k))
            expected(QLatin1Char('\'') + QLatin1String(text) + QLatin1Char('\''));
        advance();
    }
    bool acceptSym(const char* s)
    {
        if (!isSym(s))
            return false;
        advance();
        return true;
    }
    bool acceptKw(Kw k)
    {
        if (!isKw(k))
            return false;
        advance();
        return true;
    }
    QString ident()
    {
        if (cur().kind != Tk::Ident)
            expected(QStringLiteral("nazwy"));
        QString s = cur().text;
        advance();
        return s;
    }

    template <class T>
    std::unique_ptr<T> node(const Token& at)
    {
        auto n = std::make_unique<T>();
        n->line = at.line;
        return n;
    }

    quint16 type()
    {
        const Token& at = cur();
        if (acceptKw(Kw::Array)) {
            kw(Kw::Of, "of");
            const quint16 element = type();
            if (element & vt::Array)
                fail(QStringLiteral("tablica tablic nie jest obsługiwana"), &at);
            return quint16(vt::Array | element);
        }
        const QString name = ident();
        const quint16 t = ScriptTypeByName(name);
        if (t == 0xFFFF)
            fail(QStringLiteral("nieznany typ %1").arg(name), &at);
        return t;
    }

    void declareName(QHash<QString, int>& names, const QString& name, int value, const Token& at)
    {
        const QString lower = name.toLower();
        if (names.contains(lower) || (m_scope && m_scope->consts.contains(lower)))
            fail(QStringLiteral("powtórzona nazwa %1").arg(name), &at);
        names.insert(lower, value);
    }

    TScriptVariant constant()
    {
        const Token at = cur();
        ExprP e = expression();
        if (!e->isConst())
            fail(QStringLiteral("oczekiwano wyrażenia stałego"), &at);
        TPasRunLimits limits;
        Ctx c{&m_program, &m_impl, nullptr, &limits};
        try {
            return e->eval(c);
        } catch (const EPasRunError& err) {
            fail(err.message(), &at);
        }
    }

    void constSection(QHash<QString, TScriptVariant>& into)
    {
        do {
            const Token at = cur();
            const QString name = ident();
            sym("=");
            const TScriptVariant v = constant();
            const QString lower = name.toLower();
            if (into.contains(lower) || (m_scope && m_scope->names.contains(lower)) ||
                (!m_scope && m_globalIndex.contains(lower)))
                fail(QStringLiteral("powtórzona nazwa %1").arg(name), &at);
            into.insert(lower, v);
            sym(";");
        } while (cur().kind == Tk::Ident);
    }

    // var a, b: T; ... for the unit (globals) or the function being read (slots)
    void varSection()
    {
        do {
            std::vector<std::pair<QString, Token>> names;
            do {
                const Token at = cur();
                names.emplace_back(ident(), at);
            } while (acceptSym(","));
            sym(":");
            const quint16 t = type();
            sym(";");
            for (const auto& [name, at] : names) {
                if (m_scope) {
                    declareName(m_scope->names, name, int(m_scope->fn->slotTypes.size()), at);
                    m_scope->fn->slotTypes.push_back(t);
                } else {
                    if (m_unitConsts.contains(name.toLower()))
                        fail(QStringLiteral("powtórzona nazwa %1").arg(name), &at);
                    declareName(m_globalIndex, name, int(m_unit.globals.size()), at);
                    m_unit.globals.push_back(EmptyScriptValue(t));
                    m_unit.globalTypes.push_back(t);
                }
            }
        } while (cur().kind == Tk::Ident);
    }

    void usesClause()
    {
        do {
            const Token at = cur();
            const QString name = ident();
            Unit* u = m_impl.findUnit(name);
            if (!u) {
                if (m_unitCount + 1 > kMaxUnits)
                    fail(QStringLiteral("zbyt wiele modułów"), &at);
                QString source;
                if (!m_program.OnGetUnitSource || !m_program.OnGetUnitSource(name, source))
                    fail(QStringLiteral("nie odnaleziono modułu %1").arg(name), &at);
                u = CompileUnit(m_program, m_impl, source, 1, name, m_unitCount + 1);
            }
            if (u == &m_unit)
                fail(QStringLiteral("moduł %1 używa sam siebie").arg(name), &at);
            m_unit.uses.push_back(u);
        } while (acceptSym(","));
        sym(";");
    }

public:
    static Unit* CompileUnit(TPasProgram& program, TPasProgram::Impl& impl, const QString& source, int firstLine,
                             const QString& expectedName, int unitCount);

private:
    void functionDecl()
    {
        const Token at = cur();
        const bool isFunction = isKw(Kw::Function);
        advance();
        const Token nameTok = cur();
        const QString name = ident();
        const QString lower = name.toLower();
        if (m_unit.byName.contains(lower) || m_globalIndex.contains(lower) || m_unitConsts.contains(lower))
            fail(QStringLiteral("powtórzona nazwa %1").arg(name), &nameTok);
        auto fn = std::make_unique<Function>();
        fn->name = name;
        fn->unit = &m_unit;
        fn->isFunction = isFunction;
        fn->line = at.line;
        fn->slotTypes.push_back(vt::Variant);  // Result
        Scope scope;
        scope.fn = fn.get();
        m_scope = &scope;
        if (acceptSym("(")) {
            if (!isSym(")")) {
                do {
                    const bool byRef = acceptKw(Kw::Var);
                    if (!byRef)
                        acceptKw(Kw::Const);
                    std::vector<std::pair<QString, Token>> names;
                    do {
                        const Token pt = cur();
                        names.emplace_back(ident(), pt);
                    } while (acceptSym(","));
                    sym(":");
                    const quint16 t = type();
                    for (const auto& [pname, pt] : names) {
                        if (fn->params.size() >= size_t(kMaxArgs))
                            fail(QStringLiteral("zbyt wiele parametrów (najwięcej %1)").arg(kMaxArgs), &pt);
                        declareName(scope.names, pname, int(fn->slotTypes.size()), pt);
                        fn->slotTypes.push_back(t);
                        fn->params.push_back({pname, t, byRef});
                    }
                } while (acceptSym(";"));
            }
            sym(")");
        }
        if (isFunction) {
            sym(":");
            fn->resultType = type();
            fn->slotTypes[0] = fn->resultType;
        }
        sym(";");
        Function* raw = fn.get();
        m_unit.byName.insert(lower, raw);
        m_unit.functions.push_back(std::move(fn));
        while (true) {
            if (acceptKw(Kw::Var))
                varSection();
            else if (acceptKw(Kw::Const))
                constSection(scope.consts);
            else
                break;
        }
        if (!isKw(Kw::Begin))
            expected(QStringLiteral("'begin'"));
        raw->body = compound();
        sym(";");
        m_scope = nullptr;
    }

    std::unique_ptr<Block> compound()
    {
        Nest nest(*this);
        auto b = node<Block>(cur());
        b->unit = &m_unit;
        kw(Kw::Begin, "begin");
        statementList(b->list);
        kw(Kw::End, "end");
        return b;
    }

    void statementList(std::vector<StmtP>& list)
    {
        while (true) {
            list.push_back(statement());
            if (!acceptSym(";"))
                break;
        }
    }

    StmtP block(StmtP s)
    {
        // a single statement in its own block, so that an error names its line
        auto b = std::make_unique<Block>();
        b->line = s->line;
        b->unit = &m_unit;
        b->list.push_back(std::move(s));
        return b;
    }

    StmtP loopBody()
    {
        ++m_loops;
        StmtP s = block(statement());
        --m_loops;
        return s;
    }

    StmtP statement()
    {
        Nest nest(*this);
        const Token at = cur();
        if (isSym(";") || isKw(Kw::End) || isKw(Kw::Else) || isKw(Kw::Until))
            return node<Empty>(at);
        if (cur().kind == Tk::Keyword) {
            switch (cur().kw) {
            case Kw::Begin: return compound();
            case Kw::If: {
                advance();
                auto s = node<If>(at);
                s->cond = expression();
                kw(Kw::Then, "then");
                s->then = block(statement());
                if (acceptKw(Kw::Else))
                    s->otherwise = block(statement());
                return s;
            }
            case Kw::Case: return caseStatement();
            case Kw::For: {
                advance();
                auto s = node<For>(at);
                const Token vt0 = cur();
                ExprP v = name(false);
                if (v->varType() == 0xFFFF)
                    fail(QStringLiteral("zmienną pętli for musi być zmienna"), &vt0);
                s->var = std::move(v);
                sym(":=");
                s->from = expression();
                if (acceptKw(Kw::Downto))
                    s->down = true;
                else
                    kw(Kw::To, "to");
                s->to = expression();
                kw(Kw::Do, "do");
                s->body = loopBody();
                return s;
            }
            case Kw::While: {
                advance();
                auto s = node<While>(at);
                s->cond = expression();
                kw(Kw::Do, "do");
                s->body = loopBody();
                return s;
            }
            case Kw::Repeat: {
                advance();
                auto s = node<Repeat>(at);
                auto body = node<Block>(at);
                body->unit = &m_unit;
                ++m_loops;
                statementList(body->list);
                --m_loops;
                kw(Kw::Until, "until");
                s->cond = expression();
                s->body = std::move(body);
                return s;
            }
            case Kw::Exit:
            case Kw::Break:
            case Kw::Continue: {
                const Kw k = cur().kw;
                if (k != Kw::Exit && m_loops == 0)
                    fail(QStringLiteral("%1 poza pętlą").arg(cur().text));
                advance();
                auto s = node<Jump>(at);
                s->flow = k == Kw::Exit ? Flow::Exit : (k == Kw::Break ? Flow::Break : Flow::Continue);
                return s;
            }
            default: expected(QStringLiteral("instrukcji"));
            }
        }
        if (cur().kind != Tk::Ident)
            expected(QStringLiteral("instrukcji"));
        ExprP target = name(next().kind == Tk::Sym && next().text == QLatin1String(":="));
        if (acceptSym(":=")) {
            ExprP value = expression();
            if (target->varType() != 0xFFFF) {
                auto s = node<AssignVar>(at);
                s->target = std::move(target);
                s->value = std::move(value);
                return s;
            }
            auto* call = dynamic_cast<Call*>(target.get());
            if (!call)
                fail(QStringLiteral("nie można przypisać wartości do %1").arg(at.text), &at);
            auto s = node<AssignExternal>(at);
            s->name = call->name;
            s->args = std::move(call->args);
            s->value = std::move(value);
            m_assigned.push_back({call->name.toLower(), at});
            std::erase(m_calls, call);
            return s;
        }
        if (!dynamic_cast<Call*>(target.get()))
            expected(QStringLiteral("':='"));
        auto s = node<CallStmt>(at);
        s->call = std::move(target);
        return s;
    }

    std::vector<std::pair<QString, Token>> m_assigned;  // names assigned as external

    StmtP caseStatement()
    {
        const Token at = cur();
        advance();
        auto s = node<Case>(at);
        s->selector = expression();
        kw(Kw::Of, "of");
        while (!isKw(Kw::Else) && !isKw(Kw::End)) {
            CaseBranch b;
            do {
                b.labels.push_back(setItem(true));
            } while (acceptSym(","));
            sym(":");
            b.body = block(statement());
            s->branches.push_back(std::move(b));
            if (!acceptSym(";"))
                break;
        }
        if (acceptKw(Kw::Else)) {
            auto body = node<Block>(cur());
            body->unit = &m_unit;
            statementList(body->list);
            s->otherwise = std::move(body);
        }
        kw(Kw::End, "end");
        return s;
    }

    SetItem setItem(bool constOnly)
    {
        const Token at = cur();
        SetItem item;
        item.lo = expression();
        if (acceptSym(".."))
            item.hi = expression();
        if (constOnly && (!item.lo->isConst() || (item.hi && !item.hi->isConst())))
            fail(QStringLiteral("oczekiwano wyrażenia stałego"), &at);
        return item;
    }

    // ---- expressions

    ExprP finish(ExprP e, const Token& at)
    {
        if (e->depth > kMaxExprDepth)
            fail(QStringLiteral("zbyt złożone wyrażenie"), &at);
        return e;
    }

    ExprP binary(TScriptOp op, ExprP l, ExprP r, const Token& at)
    {
        auto b = node<Binary>(at);
        b->op = op;
        b->depth = std::max(l->depth, r->depth) + 1;
        b->l = std::move(l);
        b->r = std::move(r);
        return finish(std::move(b), at);
    }

    ExprP expression()
    {
        Nest nest(*this);
        ExprP l = simple();
        const Token at = cur();
        static const std::pair<const char*, TScriptOp> rel[] = {{"=", TScriptOp::Eq}, {"<>", TScriptOp::Ne},
                                                                {"<", TScriptOp::Lt}, {"<=", TScriptOp::Le},
                                                                {">", TScriptOp::Gt}, {">=", TScriptOp::Ge}};
        for (const auto& [s, op] : rel)
            if (isSym(s)) {
                advance();
                return binary(op, std::move(l), simple(), at);
            }
        if (acceptKw(Kw::In)) {
            auto in = node<InExpr>(at);
            ExprP r = simple();
            in->depth = std::max(l->depth, r->depth) + 1;
            in->value = std::move(l);
            if (auto* set = dynamic_cast<SetLiteral*>(r.get())) {
                r.release();
                in->set.reset(set);
            } else {
                in->array = std::move(r);
            }
            return finish(std::move(in), at);
        }
        return l;
    }

    ExprP simple()
    {
        ExprP l = term();
        while (true) {
            const Token at = cur();
            TScriptOp op;
            if (isSym("+"))
                op = TScriptOp::Add;
            else if (isSym("-"))
                op = TScriptOp::Sub;
            else if (isKw(Kw::Or))
                op = TScriptOp::Or;
            else if (isKw(Kw::Xor))
                op = TScriptOp::Xor;
            else
                return l;
            advance();
            l = binary(op, std::move(l), term(), at);
        }
    }

    ExprP term()
    {
        ExprP l = factor();
        while (true) {
            const Token at = cur();
            TScriptOp op;
            if (isSym("*"))
                op = TScriptOp::Mul;
            else if (isSym("/"))
                op = TScriptOp::Div;
            else if (isKw(Kw::Div))
                op = TScriptOp::IntDiv;
            else if (isKw(Kw::Mod))
                op = TScriptOp::Mod;
            else if (isKw(Kw::And))
                op = TScriptOp::And;
            else if (isKw(Kw::Shl))
                op = TScriptOp::Shl;
            else if (isKw(Kw::Shr))
                op = TScriptOp::Shr;
            else
                return l;
            advance();
            l = binary(op, std::move(l), factor(), at);
        }
    }

    ExprP literal(const TScriptVariant& v, const Token& at)
    {
        auto l = node<Literal>(at);
        l->value = v;
        return l;
    }

    ExprP factor()
    {
        Nest nest(*this);
        const Token at = cur();
        switch (at.kind) {
        case Tk::Int:
            advance();
            return literal(at.i >= std::numeric_limits<qint32>::min() && at.i <= std::numeric_limits<qint32>::max()
                               ? TScriptVariant::OfInteger(vt::Integer, at.i)
                               : TScriptVariant::OfInteger(vt::Int64, at.i),
                           at);
        case Tk::Real: advance(); return literal(TScriptVariant(at.d), at);
        case Tk::Str: advance(); return literal(TScriptVariant(at.text), at);
        case Tk::Ident: return name(false);
        case Tk::Keyword:
            if (acceptKw(Kw::True))
                return literal(TScriptVariant(true), at);
            if (acceptKw(Kw::False))
                return literal(TScriptVariant(false), at);
            if (acceptKw(Kw::Not)) {
                auto u = node<Unary>(at);
                u->isNot = true;
                u->e = factor();
                u->depth = u->e->depth + 1;
                return finish(std::move(u), at);
            }
            break;
        case Tk::Sym:
            if (acceptSym("-") || acceptSym("+")) {
                ExprP e = factor();
                if (at.text == QLatin1String("+"))
                    return e;
                auto u = node<Unary>(at);
                u->isNot = false;
                u->depth = e->depth + 1;
                u->e = std::move(e);
                return finish(std::move(u), at);
            }
            if (acceptSym("(")) {
                ExprP e = expression();
                sym(")");
                return e;
            }
            if (acceptSym("[")) {
                auto s = node<SetLiteral>(at);
                int depth = 0;
                if (!isSym("]")) {
                    do {
                        s->items.push_back(setItem(false));
                        depth = std::max({depth, s->items.back().lo->depth,
                                          s->items.back().hi ? s->items.back().hi->depth : 0});
                    } while (acceptSym(","));
                }
                sym("]");
                s->depth = depth + 1;
                return finish(std::move(s), at);
            }
            break;
        default: break;
        }
        expected(QStringLiteral("wyrażenia"));
    }

    // A name in an expression or as the target of an assignment: a constant, a variable,
    // Result or the function's own name (assigned), or a call.
    ExprP name(bool assigned)
    {
        const Token at = cur();
        const QString nm = ident();
        const QString lower = nm.toLower();
        if (!isSym("(")) {
            if (m_scope) {
                if (m_scope->consts.contains(lower))
                    return literal(m_scope->consts.value(lower), at);
                int slot = m_scope->names.value(lower, -1);
                if (slot < 0 && m_scope->fn->isFunction &&
                    (lower == QLatin1String("result") || (assigned && lower == m_scope->fn->name.toLower())))
                    slot = 0;
                if (slot >= 0) {
                    auto v = node<LocalVar>(at);
                    v->slot = slot;
                    v->type = m_scope->fn->slotTypes[size_t(slot)];
                    return v;
                }
            }
            if (m_unitConsts.contains(lower))
                return literal(m_unitConsts.value(lower), at);
            const int g = m_globalIndex.value(lower, -1);
            if (g >= 0) {
                auto v = node<GlobalVar>(at);
                v->unit = &m_unit;
                v->index = g;
                return v;
            }
        }
        auto call = node<Call>(at);
        call->name = nm;
        call->col = at.col;
        if (acceptSym("(")) {
            if (!isSym(")")) {
                do {
                    if (call->args.size() >= size_t(kMaxArgs))
                        fail(QStringLiteral("zbyt wiele argumentów (najwięcej %1)").arg(kMaxArgs));
                    ExprP a = expression();
                    call->depth = std::max(call->depth, a->depth + 1);
                    call->args.push_back(std::move(a));
                } while (acceptSym(","));
            }
            sym(")");
        }
        m_calls.push_back(call.get());
        return finish(std::move(call), at);
    }

    // Calls of names the unit declares (anywhere in it) go to the unit's functions.
    void resolveCalls()
    {
        for (Call* call : m_calls) {
            const QString lower = call->name.toLower();
            Function* f = m_unit.find(lower);
            for (size_t i = 0; !f && i < m_unit.uses.size(); ++i)
                f = m_unit.uses[i]->find(lower);
            if (!f)
                continue;
            Token at;
            at.line = call->line;
            at.col = call->col;
            if (call->args.size() != f->params.size())
                fail(QStringLiteral("nieprawidłowa ilość argumentów w wywołaniu %1").arg(call->name), &at);
            for (size_t i = 0; i < f->params.size(); ++i) {
                const Param& p = f->params[i];
                if (!p.byRef)
                    continue;
                const quint16 t = call->args[i]->varType();
                if (t == 0xFFFF)
                    fail(QStringLiteral("parametr var %1 wymaga zmiennej").arg(p.name), &at);
                if (t != p.type)
                    fail(QStringLiteral("zmienna typu %1 nie pasuje do parametru var %2 typu %3")
                             .arg(ScriptTypeName(t), p.name, ScriptTypeName(p.type)),
                         &at);
            }
            call->target = f;
        }
        for (const auto& [lower, at] : m_assigned) {
            bool declared = m_unit.find(lower);
            for (size_t i = 0; !declared && i < m_unit.uses.size(); ++i)
                declared = m_unit.uses[i]->find(lower);
            if (declared)
                fail(QStringLiteral("nie można przypisać wartości do funkcji %1").arg(at.text), &at);
        }
    }
};

void Parser::parseUnit()
{
    kw(Kw::Unit, "unit");
    const Token nameTok = cur();
    m_unit.name = ident();
    sym(";");
    if (acceptKw(Kw::Uses))
        usesClause();
    while (true) {
        if (acceptKw(Kw::Var))
            varSection();
        else if (acceptKw(Kw::Const))
            constSection(m_unitConsts);
        else if (isKw(Kw::Function) || isKw(Kw::Procedure))
            functionDecl();
        else
            break;
    }
    kw(Kw::End, "end");
    sym(".");
    resolveCalls();
}

Unit* Parser::CompileUnit(TPasProgram& program, TPasProgram::Impl& impl, const QString& source, int firstLine,
                          const QString& expectedName, int unitCount)
{
    // a unit is listed (and so not asked for again) while it is read
    impl.units.push_back(std::make_unique<Unit>());
    Unit* u = impl.units.back().get();
    u->name = expectedName;
    u->firstLine = firstLine;
    try {
        std::vector<Token> tokens;
        try {
            Lex(source, tokens);
        } catch (const CompileFail&) {
            // name the unit when its heading was read before the bad character
            if (tokens.size() >= 2 && tokens[0].kw == Kw::Unit && tokens[1].kind == Tk::Ident)
                u->name = tokens[1].text;
            throw;
        }
        Parser parser(std::move(tokens), *u, program, impl, unitCount);
        parser.parseUnit();
        if (!expectedName.isEmpty() && u->name.compare(expectedName, Qt::CaseInsensitive) != 0)
            throw CompileFail{1, 1, QStringLiteral("oczekiwano modułu %1, a jest %2").arg(expectedName, u->name)};
        return u;
    } catch (const CompileFail& f) {
        const QString unitName = u->name;
        throw EPasCompileError(QStringLiteral("%1, wiersz %2, kolumna %3: %4")
                                   .arg(unitName.isEmpty() ? QStringLiteral("moduł") : unitName)
                                   .arg(f.line - 1 + firstLine)
                                   .arg(f.col)
                                   .arg(f.message));
    }
}

}  // namespace
}  // namespace pas

// ---------------------------------------------------------------------------------------
// TPasProgram
// ---------------------------------------------------------------------------------------

TPasProgram::TPasProgram() : d(std::make_unique<Impl>()) {}
TPasProgram::~TPasProgram() = default;

void TPasProgram::SetLimits(TPasRunLimits* Limits) { d->limits = Limits ? Limits : &d->ownLimits; }
TPasRunLimits& TPasProgram::Limits() const { return *d->limits; }

void TPasProgram::Compile()
{
    d->units.clear();
    d->compiled = false;
    try {
        pas::Parser::CompileUnit(*this, *d, Source, FirstLine, QString(), 1);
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
