/*
 * Turns the tokens of a unit into its tree by recursive descent, each method reading one construct
 * and returning its node. CompileUnit adds the unit to the code being built, runs the lexer and
 * the parser on its text and turns a failure into a message with unit, line and column. Used units
 * are compiled on the way, from the uses clause, before the rest of the unit that names them.
 * Variables and constants are bound while a body is read, but calls are collected and bound by
 * resolveCalls once the whole unit is known.
 */
#include "efiling/core/PasParser.h"

#include "efiling/core/PasLexer.h"

#include <limits>

namespace pas {
namespace {

// The names of the function being read. Parameters and local variables share one map of slots,
// constants have their own, and both use lower-case keys. It lives only while functionDecl runs;
// at unit level m_scope is null.
struct Scope {
    Function* fn = nullptr;
    QHash<QString, int> names;             // lower-case name to slot
    QHash<QString, TScriptVariant> consts;  // the function's own constants
};

// Reads one unit and is then thrown away. A failure leaves by exception and ends the parse, so the
// counters and m_scope need not be put right on that path.
class Parser {
public:
    Parser(std::vector<Token> tokens, Unit& unit, TPasProgram& program, TPasProgram::Impl& impl, Code& code,
           int unitCount)
        : m_t(std::move(tokens)), m_unit(unit), m_program(program), m_impl(impl), m_code(code), m_unitCount(unitCount)
    {
    }

    void parseUnit();

private:
    std::vector<Token> m_t;
    size_t m_p = 0;
    Unit& m_unit;
    TPasProgram& m_program;
    TPasProgram::Impl& m_impl;
    Code& m_code;
    int m_unitCount;
    QHash<QString, TScriptVariant> m_unitConsts;
    QHash<QString, int> m_globalIndex;
    Scope* m_scope = nullptr;
    int m_nesting = 0;
    int m_loops = 0;
    // The pointers do not own: the nodes belong to the tree. A call node that is dropped during
    // the parse must be taken out of here first.
    std::vector<Call*> m_calls;  // resolved at the end of the unit

    // Counts open levels of the recursion, statements and expressions together, so that a deeply
    // nested text gives a message instead of exhausting the stack. One construct may take more
    // than one level: a parenthesis costs two, one in factor() and one in the expression() inside
    // it.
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
    // One token ahead, or the last token again when there is none after it.
    const Token& next() const { return m_t[std::min(m_p + 1, m_t.size() - 1)]; }
    // Stays on the last token, which Lex makes End, so cur() is valid however often this is
    // called.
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

    // Returns the code of the type, with the vt::Array bit added for "array of T". Arrays have one
    // dimension, since an element that already carries the bit is refused. The reference to the
    // token stays valid because the token list does not change during the parse.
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

    // Refuses a name already in the given map or among the constants of the current function. The
    // comparison ignores case, so Total and TOTAL clash. The map keeps value, which is a slot for
    // a function and an index for the unit.
    void declareName(QHash<QString, int>& names, const QString& name, int value, const Token& at)
    {
        const QString lower = name.toLower();
        if (names.contains(lower) || (m_scope && m_scope->consts.contains(lower)))
            fail(QStringLiteral("powtórzona nazwa %1").arg(name), &at);
        names.insert(lower, value);
    }

    // Reads an expression and evaluates it at once, so a constant is kept as a value and not as a
    // tree. An error of the evaluation becomes a compile error at the start of the expression.
    TScriptVariant constant()
    {
        const Token at = cur();
        ExprP e = expression();
        if (!e->isConst())
            fail(QStringLiteral("oczekiwano wyrażenia stałego"), &at);
        // Limits of its own, so that evaluating a constant does not spend the steps of a run.
        TPasRunLimits limits;
        Ctx c{&m_program, &m_impl, nullptr, &limits};
        try {
            return e->eval(c);
        } catch (const EPasRunError& err) {
            fail(err.message(), &at);
        }
    }

    // Reads declarations until something other than a name follows. A constant is added after its
    // value is read, and name() gives earlier ones back as literals, so "A = 2; B = A * 3;" makes
    // B 6.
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
            // The type comes after the names, so they are collected first. Each name takes the
            // current size of the type list as its number just before its type is added; the two
            // steps have to stay together, or slots and types drift apart.
            for (const auto& [name, at] : names) {
                if (m_scope) {
                    declareName(m_scope->names, name, int(m_scope->fn->slotTypes.size()), at);
                    m_scope->fn->slotTypes.push_back(t);
                } else {
                    if (m_unitConsts.contains(name.toLower()))
                        fail(QStringLiteral("powtórzona nazwa %1").arg(name), &at);
                    declareName(m_globalIndex, name, int(m_unit.globalTypes.size()), at);
                    m_unit.globalTypes.push_back(t);
                }
            }
        } while (cur().kind == Tk::Ident);
    }

    // A unit already in the code is shared; another is fetched from the owner and compiled here,
    // recursively. The count passed on grows by one with each step down, so it measures the chain
    // of uses clauses and not the number of units side by side. An error inside a used unit passes
    // through with the message that unit made.
    void usesClause()
    {
        do {
            const Token at = cur();
            const QString name = ident();
            Unit* u = m_code.findUnit(name);
            if (!u) {
                if (m_unitCount + 1 > kMaxUnits)
                    fail(QStringLiteral("zbyt wiele modułów"), &at);
                // Set before the owner is asked, so that a unit that cannot be found also marks
                // the outcome as depending on the owner.
                m_code.askedForUnits = true;
                QString source;
                if (!m_program.OnGetUnitSource || !m_program.OnGetUnitSource(name, source))
                    fail(QStringLiteral("nie odnaleziono modułu %1").arg(name), &at);
                u = CompileUnit(m_program, m_impl, m_code, source, 1, name, m_unitCount + 1);
            }
            if (u == &m_unit)
                fail(QStringLiteral("moduł %1 używa sam siebie").arg(name), &at);
            // The order of the clause is kept because it decides calls: resolveCalls takes the
            // first unit that declares the name.
            m_unit.uses.push_back(u);
        } while (acceptSym(","));
        sym(";");
    }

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
        // Slot 0 is always the result, also for a procedure, where it stays a Variant. Parameters
        // follow in order, then local variables. In "function F(a: Integer): Integer; var x, y:
        // Integer;" a is slot 1, x is 2 and y is 3.
        fn->slotTypes.push_back(vt::Variant);  // Result
        Scope scope;
        scope.fn = fn.get();
        // Set before the parameters are read, because declareName checks the constants of the
        // current scope and varSection chooses between slots and globals by it.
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
        // The unit takes ownership here, while the body is still to be read. The function object
        // itself does not move, so raw and the pointer in the scope stay good.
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
        // The scope is about to go out of existence. Without this, a var section after the
        // function would write to it instead of declaring globals.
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

    // Semicolons separate statements rather than end them. In "begin a; end" the list gets a
    // second, empty statement after the semicolon, which is why statement() accepts a closing word
    // without consuming it.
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

    // The count is raised only around the body, and it is what jump() asks before it allows break
    // or continue.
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
        // The token is left for the caller: a semicolon for statementList, the others for the
        // construct they close or continue.
        if (isSym(";") || isKw(Kw::End) || isKw(Kw::Else) || isKw(Kw::Until))
            return node<Empty>(at);
        if (cur().kind == Tk::Keyword) {
            switch (cur().kw) {
            case Kw::Begin: return compound();
            case Kw::If: return ifStatement(at);
            case Kw::Case: return caseStatement();
            case Kw::For: return forStatement(at);
            case Kw::While: return whileStatement(at);
            case Kw::Repeat: return repeatStatement(at);
            case Kw::Exit:
            case Kw::Break:
            case Kw::Continue: return jump(at);
            default: expected(QStringLiteral("instrukcji"));
            }
        }
        if (cur().kind != Tk::Ident)
            expected(QStringLiteral("instrukcji"));
        return assignmentOrCall(at);
    }

    StmtP ifStatement(const Token& at)
    {
        advance();
        auto s = node<If>(at);
        s->cond = expression();
        kw(Kw::Then, "then");
        s->then = block(statement());
        // An else goes to the nearest open if, because the inner statement has been read in full,
        // with its own else, before this test.
        if (acceptKw(Kw::Else))
            s->otherwise = block(statement());
        return s;
    }

    StmtP forStatement(const Token& at)
    {
        advance();
        auto s = node<For>(at);
        const Token vt0 = cur();
        // Asked for as a plain name, not as an assignment target, so the function's own name does
        // not stand for its result here. 0xFFFF is the answer of a node that is no variable, such
        // as a constant.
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

    StmtP whileStatement(const Token& at)
    {
        advance();
        auto s = node<While>(at);
        s->cond = expression();
        kw(Kw::Do, "do");
        s->body = loopBody();
        return s;
    }

    // The body needs no begin and end: statementList stops at until, where no semicolon follows.
    // The condition is read after the loop count has gone down.
    StmtP repeatStatement(const Token& at)
    {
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

    // exit, break or continue (the last two only inside a loop)
    StmtP jump(const Token& at)
    {
        const Kw k = cur().kw;
        // Exit is allowed anywhere in a body; the other two need an open loop around them.
        if (k != Kw::Exit && m_loops == 0)
            fail(QStringLiteral("%1 poza pętlą").arg(cur().text));
        advance();
        auto s = node<Jump>(at);
        s->flow = k == Kw::Exit ? Flow::Exit : (k == Kw::Break ? Flow::Break : Flow::Continue);
        return s;
    }

    // A statement that starts with a name: an assignment to a variable or to a name the owner
    // serves, or a call.
    StmtP assignmentOrCall(const Token& at)
    {
        // Looks one token ahead, because name() must know whether it reads a target: in function
        // F, "F := 1" sets the result while a bare "F" is a call. For "X(1) := 2" the next token
        // is a parenthesis, yet the target is still a Call and is handled below.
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
            // Whether the name is a declared function is not known yet, as the declaration may
            // come later in the unit. resolveCalls checks this list at the end.
            m_assigned.push_back({call->name.toLower(), at});
            // The Call node dies with target when this returns, so its pointer must not stay in
            // the list. Its arguments were moved to the new statement, and the calls among them
            // stay listed and valid.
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

    // Labels are constant values or ranges, several to a branch. The else part takes a list of
    // statements up to end, while a branch takes a single statement.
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
            // The semicolon before else or end is optional, but it decides whose else follows. In
            // "1: if a then b; else c" it closes the if, so the else belongs to the case; without
            // it the if would take the else.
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

    // Reads "lo" or "lo..hi"; hi stays null for a single value. Case labels pass true and must be
    // constant, while the items of a set in an expression may be computed.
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
        // Needed besides Nest: simple() and term() read a chain of operators in a loop, so "a + b
        // + c + d" does not deepen the parser but gives a tree three levels above its leaves, and
        // walking the tree recurses that far.
        if (e->depth > kMaxExprDepth)
            fail(QStringLiteral("zbyt złożone wyrażenie"), &at);
        return e;
    }

    ExprP binary(TScriptOp op, ExprP l, ExprP r, const Token& at)
    {
        auto b = node<Binary>(at);
        b->op = op;
        // Both depths are read before the operands are moved into the node.
        b->depth = std::max(l->depth, r->depth) + 1;
        b->l = std::move(l);
        b->r = std::move(r);
        return finish(std::move(b), at);
    }

    // The weakest level, with at most one comparison. Since and binds like a multiplication, "a =
    // 1 and b = 2" reads as "a = (1 and b)" and leaves the second "=" to the caller, which reports
    // it; each comparison needs its own parentheses.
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
            // A set written in place is handed over under its own type: release() gives up
            // ownership and reset() takes it at once. Anything else on the right is kept as the
            // array to search.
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

    // Operators of one level group from the left, as the tree so far becomes the left operand of
    // the next: "10 - 4 - 3" is (10 - 4) - 3. term() does the same one level tighter.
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

    // The tightest level: literals, names, parentheses, sets and the prefix operators.
    ExprP factor()
    {
        Nest nest(*this);
        const Token at = cur();
        switch (at.kind) {
        case Tk::Int:
            // The type follows the size: 2147483647 is an Integer, 2147483648 an Int64. The sign
            // is read apart, so -2147483648 is a minus applied to an Int64.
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
            // Takes just the next factor, so "not a = b" means (not a) = b.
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
                // A plus sign makes no node; the operand is returned as it is.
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
                // The brackets may be empty. Otherwise the set stands one level above its deepest
                // item.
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
        // A parenthesis after the name makes it a call, even if a variable has that name. Without
        // one the search goes from the function's constants and slots to the unit's constants and
        // globals, so the inner declaration wins.
        if (!isSym("(")) {
            if (m_scope) {
                if (m_scope->consts.contains(lower))
                    return literal(m_scope->consts.value(lower), at);
                // Declared names come first, so a local variable named Result hides slot 0. The
                // function's own name means the result only as a target: in "F := F + 1" the left
                // F is slot 0 and the right one calls F again.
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
        // What is left may be a function declared further down, one of a used unit, or a name for
        // the owner. The node is the same for these until resolveCalls; variables and constants of
        // used units are not searched for here.
        auto call = node<Call>(at);
        call->name = nm;
        call->col = at.col;
        if (acceptSym("(")) {
            if (!isSym(")")) {
                do {
                    if (call->args.size() >= size_t(kMaxArgs))
                        fail(QStringLiteral("zbyt wiele argumentów (najwięcej %1)").arg(kMaxArgs));
                    ExprP a = expression();
                    // One more than the deepest argument, so that nested calls count towards the
                    // limit in finish().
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
        // The unit's own functions go before those of used units. A call whose name is declared
        // nowhere gets no target and no check of its arguments here, as it is left to the owner.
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
                // A var parameter needs a variable of exactly its type; there is no conversion. An
                // Integer variable is refused for an Int64 parameter, as are a constant and the
                // result of a call.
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
        // Assignments to outside names skipped the list of calls, so they are checked here against
        // the functions of this unit and of the used ones.
        for (const auto& [lower, at] : m_assigned) {
            bool declared = m_unit.find(lower);
            for (size_t i = 0; !declared && i < m_unit.uses.size(); ++i)
                declared = m_unit.uses[i]->find(lower);
            if (declared)
                fail(QStringLiteral("nie można przypisać wartości do funkcji %1").arg(at.text), &at);
        }
    }
};

// A uses clause can stand only right after the heading; the sections after it may come in any
// order and repeat. A global has to be declared above the functions that use it, or its name is
// read as a call, whereas functions may call each other in either direction. Parsing stops at
// "end.", and tokens after it are not looked at.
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

}  // namespace

// Compiles one text into a new unit of into and returns it; into keeps ownership. On a failure the
// half-read unit stays in the list. An empty expectedName accepts a heading with whatever name.
Unit* CompileUnit(TPasProgram& program, TPasProgram::Impl& impl, Code& into, const QString& source, int firstLine,
                  const QString& expectedName, int unitCount)
{
    // a unit is listed (and so not asked for again) while it is read
    into.units.push_back(std::make_unique<Unit>());
    Unit* u = into.units.back().get();
    u->index = int(into.units.size()) - 1;
    // Until the heading is read, errors and the search for units go by the expected name;
    // parseUnit then replaces it with the name as written.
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
        Parser parser(std::move(tokens), *u, program, impl, into, unitCount);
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

}  // namespace pas
