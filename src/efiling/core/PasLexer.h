#pragma once

#include <QString>

#include <vector>

// The script text read into words, numbers, texts and symbols, each with its line and
// column for the messages of the compiler.
namespace pas {

enum class Kw {
    None, And, Array, Begin, Break, Case, Const, Continue, Div, Do, Downto, Else, End, Exit, False, For, Function,
    If, In, Mod, Not, Of, Or, Procedure, Repeat, Shl, Shr, Then, To, True, Unit, Until, Uses, Var, While, Xor,
};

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
void Lex(const QString& src, std::vector<Token>& out);

}  // namespace pas
