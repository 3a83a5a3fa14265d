#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// One row of the value table. The script may be a whole unit, a function body, or a body with its
// own var section; MainText tells these apart by the text alone.
struct LanguageCase {
    const char* script;  // the main unit's text; a line without "function" is a Main body
    const char* expected;
    // 0xFFFF means that the row makes no claim about the type, so only the text is compared. Give
    // a type where the text can't tell results apart: "12" would read the same from an Integer and
    // from a String.
    quint16 type = 0xFFFF;  // checked when given
};

// Turns a row into a complete unit. The order of the tests matters: a text that declares functions
// may also begin with "var" or "const", and it must pass through untouched.
QString MainText(const char* script)
{
    // The rows hold Polish letters, so the bytes are read as UTF-8; a Latin-1 reading would split
    // a letter such as ż into two characters.
    const QString s = QString::fromUtf8(script);
    // The search covers the whole text, string literals and comments included. A plain body that
    // merely mentions "function" in a literal would be taken for a full unit and get no Main
    // around it.
    if (s.contains(QLatin1String("function"), Qt::CaseInsensitive) ||
        s.contains(QLatin1String("procedure"), Qt::CaseInsensitive))
        return s;
    // A row starting with lower-case "var" brings its own declarations and its own "begin", and
    // leaves out the closing "end" that is added here. The header goes before the declarations
    // because they belong between it and "begin".
    if (s.startsWith(QLatin1String("var")))
        return QStringLiteral("function Main: Variant;\n") + s + QStringLiteral("\nend;");
    // The result is a Variant, so the value keeps the type the expression gave it. With a fixed
    // result type, the rows that check the type would see the converted value instead.
    return MainOf(QStringLiteral("Variant"), s);
}

// Each feature of the language, with the value its script gives.
const LanguageCase kCases[] = {
    // literals
    {"Result := 12", "12", vt::Integer},
    {"Result := 5000000000", "5000000000", vt::Int64},
    {"Result := 2.5e1", "25", vt::Double},
    {"Result := 'a''b'#65'c'", "a'bAc", vt::String},
    {"Result := True", "True", vt::Boolean},
    {"Result := 'zażółć'", "zażółć"},
    // precedence and operators
    {"Result := 2 + 3 * 4", "14"},
    {"Result := (2 + 3) * 4", "20"},
    {"Result := 7 div 2 + 7 mod 2", "4"},
    {"Result := 7 / 2", "3.5", vt::Double},
    {"Result := -2 * 3 - -1", "-5"},
    {"Result := not False and False", "False"},
    {"Result := 1 + 2 = 3", "True"},
    {"Result := (1 < 2) and (2 < 3) or False", "True"},
    {"Result := True xor True", "False"},
    {"Result := (6 and 3) + (6 or 1) + (6 xor 2) + (1 shl 4) + (32 shr 2)", "37"},
    {"Result := 'abc' < 'abd'", "True"},
    {"Result := 3 in [1, 3]", "True"},
    {"Result := 5 in [1..4, 6]", "False"},
    {"Result := 'b' in ['a'..'c']", "True"},
    {"Result := not (2 in [])", "True"},
    // comments and letter case
    {"Result := 1 { one } + (* two *) 2 // three", "3"},
    {"RESULT := 1; result := ReSuLt + 1", "2"},
    {"function main: integer; BEGIN main := 7 END;", "7"},
    // statements
    {"if 1 > 2 then Result := 'a' else if 2 > 1 then Result := 'b' else Result := 'c'", "b"},
    {"case 7 of 1, 2: Result := 'x'; 5..9: Result := 'y' else Result := 'z' end", "y"},
    {"case 'PL' of 'DE': Result := 1; 'PL': Result := 2; end", "2"},
    {"case 0 of 1: Result := 1 else Result := 'e'; Result := Result + 'f' end", "ef"},
    {"Result := 0; case 3 of 1: Result := 1 end", "0"},
    {"var i, s: Integer;\nbegin s := 0; for i := 1 to 10 do begin if i mod 2 = 0 then continue; s := s + i end; "
     "Result := s",
     "25"},
    {"var i: Integer; s: String;\nbegin s := ''; for i := 3 downto 1 do s := s + IntToStr(i); Result := s", "321"},
    {"var i: Integer;\nbegin Result := 'x'; for i := 5 to 1 do Result := 'run'", "x"},
    {"var i: Integer;\nbegin i := 0; while True do begin i := i + 1; if i = 4 then break end; Result := i", "4"},
    {"var i: Integer;\nbegin i := 0; repeat i := i + 2 until i > 5; Result := i", "6"},
    {"Result := 1; exit; Result := 2", "1"},
    {"var i: Integer;\nbegin for i := 1 to 3 do begin Result := i; if i = 2 then exit end", "2"},
    // functions: parameters, var parameters, the function's name, calls without brackets
    {"procedure Twice(var x: Integer; const by: Integer);\nbegin x := x * by end;\n"
     "function Piec: Integer; begin Piec := 5 end;\n"
     "function Main: Integer;\nvar n: Integer;\nbegin n := Piec; Twice(n, 3); Result := n end;",
     "15"},
    {"function Fib(n: Integer): Int64;\nbegin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2) end;\n"
     "function Main: Int64; begin Result := Fib(20) end;",
     "6765", vt::Int64},
    {"function Main: Integer; begin Result := Later(2) end;\nfunction Later(x: Integer): Integer; begin Result := x "
     "* 10 end;",
     "20"},
    {"function Main: Integer; begin end;", "", vt::Empty},  // a result never assigned stays empty
    // constants and variables of unit and function
    {"const A = 10; B = A * 2 + 1;\nvar Licznik: Integer;\n"
     "function Main: Integer;\nconst C = 'x';\nbegin Licznik := Licznik + B; Result := Licznik end;",
     "21"},
    // values of mixed types
    {"var c: Currency;\nbegin c := 0.1; c := c + 0.2; Result := c = 0.3", "True"},
    {"var c: Currency;\nbegin c := 10.25; Result := c * 3", "30.75", vt::Currency},
    {"var c: Currency;\nbegin c := 1; Result := c / 3", "0.333333333333333", vt::Double},
    {"Result := 1 + 0.5", "1.5", vt::Double},
    {"Result := '12' + 3", "15", vt::Integer},
    {"Result := '1,5' * 2", "3", vt::Double},
    {"var v: Variant;\nbegin Result := v + 'a' + 'b'", "ab"},
    {"var i: Integer;\nbegin i := '42'; Result := i + 1", "43"},
    {"var s: String;\nbegin s := 2.5; Result := s", "2,5"},
    {"var d: TDateTime;\nbegin d := '2012-12-31'; Result := d + 1", "2013-01-01", vt::Date},
    {"var b: Boolean;\nbegin b := 'true'; Result := b", "True"},
    {"var a: Smallint; b: Integer; c: Single; d: Double; e: Currency; f: Date; g: OleStr; h: Boolean; i: Variant; "
     "j: ShortInt; k: Byte; l: Word; m: LongWord; n: Int64; o: String; p: TDateTime; q: Extended; r: Cardinal;\n"
     "begin Result := k + l + m + n + j + a + b",
     "0"},
    // arrays
    {"var a: Variant;\nbegin a := [1, 'x']; Result := 'x' in a", "True"},
    {"Result := [1, 2]", "[1, 2]", vt::Array | vt::Variant},
};

// Text and type are checked separately. For example, the row of bit operations adds 2 + 7 + 4 + 16
// + 8 to give 37, and the loop that skips even numbers adds 1 + 3 + 5 + 7 + 9 to give 25.
TEST(PasLanguage, ScriptsGiveTheirValues)
{
    for (const LanguageCase& c : kCases) {
        // The rows share the assertions below, so the script is attached to a failure to show
        // which row it came from.
        SCOPED_TRACE(c.script);
        const ScriptOutcome out = RunScript(MainText(c.script));
        EXPECT_TRUE(out.errors.isEmpty()) << out.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(out.text.toStdString(), c.expected);
        // The type catches what the text hides: '12' + 3 must be an Integer 15, and a Currency
        // divided by 3 must come out as a Double, while a Currency times 3 stays a Currency.
        if (c.type != 0xFFFF)
            EXPECT_EQ(out.value.Type(), c.type);
    }
}

struct ErrorCase {
    const char* script;
    // Compared exactly, including the space that ends every message here except the one for the
    // unknown symbol Foo.
    const char* error;  // the whole first error line
};

// Compile errors name the unit, the line and the column as the author wrote them; run errors
// name the line; the texts around them are the interpreter's own.
const ErrorCase kErrors[] = {
    {"function Main: Integer;\nbegin\n  Result := 1 +;\nend;",
     "Wystąpił błąd kompilacji: MainUnit, wiersz 3, kolumna 16: oczekiwano wyrażenia, a jest ';' "},
    {"function Main: Integer;\nbegin\n  Result := 1\n  Result := 2\nend;",
     "Wystąpił błąd kompilacji: MainUnit, wiersz 4, kolumna 3: oczekiwano 'end', a jest 'Result' "},
    {"function Main: String;\nbegin Result := 'abc\nend;",
     "Wystąpił błąd kompilacji: MainUnit, wiersz 2, kolumna 17: niezakończony tekst "},
    {"function Main: String;\n{ never closed\nbegin end;",
     "Wystąpił błąd kompilacji: MainUnit, wiersz 2, kolumna 1: niezakończony komentarz "},
    {"function Main: Tekst;\nbegin end;",
     "Wystąpił błąd kompilacji: MainUnit, wiersz 1, kolumna 16: nieznany typ Tekst "},
    {"function Main: Integer;\nbegin break end;",
     "Wystąpił błąd kompilacji: MainUnit, wiersz 2, kolumna 7: break poza pętlą "},
    {"function Main: Integer;\nvar a, A: Integer;\nbegin end;",
     "Wystąpił błąd kompilacji: MainUnit, wiersz 2, kolumna 8: powtórzona nazwa A "},
    {"function Main: Integer;\nbegin Result := 1 ? 2 end;",
     "Wystąpił błąd kompilacji: MainUnit, wiersz 2, kolumna 19: nieprawidłowy znak '?' "},
    {"function Main: Integer;\nbegin Result := 99999999999999999999 end;",
     "Wystąpił błąd kompilacji: MainUnit, wiersz 2, kolumna 17: nieprawidłowa liczba 99999999999999999999 "},
    {"procedure P(var x: Integer); begin end;\nfunction Main: Integer;\nbegin P(1 + 2) end;",
     "Wystąpił błąd kompilacji: MainUnit, wiersz 3, kolumna 7: parametr var x wymaga zmiennej "},
    {"function F(a: Integer): Integer; begin end;\nfunction Main: Integer;\nbegin Result := F(1, 2) end;",
     "Wystąpił błąd kompilacji: MainUnit, wiersz 3, kolumna 17: nieprawidłowa ilość argumentów w wywołaniu F "},
    {"function Main: Integer;\nbegin\n  Result := 1;\n  Result := Result div 0;\nend;",
     "Wystąpił błąd: MainUnit, wiersz 4: dzielenie przez zero "},
    {"function Main: Double;\nbegin Result := 1 / 0 end;", "Wystąpił błąd: MainUnit, wiersz 2: dzielenie przez zero "},
    {"function Main: Int64;\nvar x: Int64;\nbegin\n  x := 9223372036854775807;\n  x := x + 1\nend;",
     "Wystąpił błąd: MainUnit, wiersz 5: przekroczenie zakresu liczby "},
    {"function Main: Integer;\nvar b: Byte;\nbegin b := 300 end;",
     "Wystąpił błąd: MainUnit, wiersz 3: nie można zamienić wartości 300 typu Integer na typ Byte "},
    {"function Main: Integer;\nbegin Result := 'abc' end;",
     "Wystąpił błąd: MainUnit, wiersz 2: nie można zamienić wartości 'abc' typu String na typ Integer "},
    {"function Main: Integer;\nbegin if 'x' then Result := 1 end;",
     "Wystąpił błąd: MainUnit, wiersz 2: oczekiwano wartości logicznej, a jest String "},
    {"function Main: Integer;\nbegin Result := True + 1 end;",
     "Wystąpił błąd: MainUnit, wiersz 2: nieprawidłowa operacja na typach Boolean i Integer "},
    {"function Inner: Integer;\nbegin\n  Result := 1 div 0\nend;\nfunction Main: Integer;\nbegin Result := Inner end;",
     "Wystąpił błąd: MainUnit, wiersz 3: dzielenie przez zero "},
    {"function Main: Integer;\nbegin Result := Foo(1) end;", "Nieznany symbol Foo."},
};

TEST(PasLanguage, BadScriptsGiveTheirErrors)
{
    for (const ErrorCase& c : kErrors) {
        SCOPED_TRACE(c.script);
        const ScriptOutcome out = RunScript(QString::fromUtf8(c.script));
        // Has to stop the test, since front() on an empty list is not allowed. The price is that a
        // script which wrongly succeeds also keeps the later rows from running.
        ASSERT_FALSE(out.errors.isEmpty());
        // Only the first error is pinned, so a script may report further ones without failing
        // here.
        EXPECT_EQ(out.errors.front().toStdString(), c.error);
    }
}

// Covers both sides of the compiler's limits: three sources with 5000 repeated elements must be
// refused with a normal compile error, and two long but reasonable ones must still give their
// value.
TEST(PasLanguage, NoInputCrashesTheCompiler)
{
    // deep nesting and long chains are refused before they can exhaust the stack
    const QString deep = QStringLiteral("Result := ") + QString(5000, QLatin1Char('(')) + QLatin1Char('1') +
                         QString(5000, QLatin1Char(')'));
    // A flat sum has no brackets, yet it counts as deep too: a left-associative chain usually
    // becomes a tree with one level per operator, and walking that tree recurses.
    QString chain = QStringLiteral("Result := 1");
    for (int i = 0; i < 5000; ++i)
        chain += QStringLiteral(" + 1");
    const QString nots = QStringLiteral("Result := ") + QStringLiteral("not ").repeated(5000) + QStringLiteral("True");
    // The three bodies take different routes to great depth: nested brackets, a chain of binary
    // operators and a run of prefix operators. A limit on just one of them would let the others
    // through.
    for (const QString& body : {deep, chain, nots}) {
        const ScriptOutcome out = RunScript(MainOf(QStringLiteral("Integer"), body));
        ASSERT_FALSE(out.errors.isEmpty());
        EXPECT_TRUE(out.errors.front().startsWith(QStringLiteral("Wystąpił błąd kompilacji: MainUnit, wiersz 3")))
            << out.errors.front().toStdString();
    }
    // a chain of 500 terms and 80 else-ifs are ordinary scripts
    QString sum = QStringLiteral("Result := 0");
    QString chooser = QStringLiteral("Result := 0;\n");
    for (int i = 0; i < 500; ++i)
        sum += QStringLiteral(" + 1");
    // arg fills both %1 marks with the same number, so the third link reads "if 3 = 80 then Result
    // := 3 else". Only the 80th condition holds, which makes the script walk the whole chain.
    for (int i = 1; i <= 80; ++i)
        chooser += QStringLiteral("if %1 = 80 then Result := %1 else ").arg(i);
    // Closes the last "else". A result of -1 would mean that no condition matched, and 0 that the
    // chain was not run.
    chooser += QStringLiteral("Result := -1");
    EXPECT_EQ(RunScript(MainOf(QStringLiteral("Integer"), sum)).text, QStringLiteral("500"));
    EXPECT_EQ(RunScript(MainOf(QStringLiteral("Integer"), chooser)).text, QStringLiteral("80"));
}

// One interpreter goes through every step, so each run after a failed one also shows that the
// failure left nothing behind that would spoil the next.
TEST(PasLanguage, RunawayScriptsEndWithTheirLineAndTheNextRunWorks)
{
    TQelPasInterpreter I;
    RegisterBuiltInFunctions(I);
    // Stays in force for the later runs of this test as well; the recursion and text steps must
    // hit their own limits before 10000 steps are used up.
    I.SetStepBudget(10000);
    ScriptOutcome out = RunScript(I, MainOf(QStringLiteral("Integer"), QStringLiteral("  while True do ;")));
    ASSERT_EQ(out.errors.size(), 1);
    EXPECT_EQ(out.errors[0], QStringLiteral("Wystąpił błąd: MainUnit, wiersz 3: skrypt przekroczył limit 10000 "
                                            "kroków i został przerwany "));

    // On the right of := the function's own name is a call, not a read of the result, so Main
    // calls itself without end. The depth limit of 200 must stop it before the native stack runs
    // out.
    out = RunScript(I, QStringLiteral("function Main: Integer;\nbegin\n  Result := Main + 1\nend;"));
    ASSERT_EQ(out.errors.size(), 1);
    EXPECT_EQ(out.errors[0],
              QStringLiteral("Wystąpił błąd: MainUnit, wiersz 3: przekroczono dopuszczalną głębokość wywołań (200) "));

    // The text doubles from 2 characters: 4, 8 and so on up to 512, and the next doubling to 1024
    // passes the limit of 1000. So few rounds stay far from the step budget, and the error names
    // the text and not the steps.
    I.SetMaxTextLength(1000);
    out = RunScript(I, MainOf(QStringLiteral("String"), QStringLiteral("Result := 'ab';\nwhile True do Result := Result + Result")));
    ASSERT_EQ(out.errors.size(), 1);
    EXPECT_EQ(out.errors[0], QStringLiteral("Wystąpił błąd: MainUnit, wiersz 4: tekst dłuższy niż 1000 znaków "));

    // the budget is per run: a script just under it runs every time
    const QString counted =
        QStringLiteral("function Main: Integer;\nvar i: Integer;\nbegin\n  for i := 1 to 2000 do Result := i\nend;");
    // The interpreter keeps its budget of 10000 steps between the runs. If used steps were carried
    // over, a script close to the limit would pass once and fail on a later round.
    for (int run = 0; run < 3; ++run) {
        I.MarkPasChanged(true);
        out = RunScript(I, counted);
        EXPECT_TRUE(out.errors.isEmpty()) << out.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(out.text, QStringLiteral("2000"));
    }
}

// Stop is called from the test's thread while the script loops on another. The test needs the
// script to be inside its loop by then, which the started flag and the short sleep arrange.
TEST(PasLanguage, StopFromAnotherThreadEndsTheRun)
{
    TQelPasInterpreter I;
    // Lifts the step limit out of reach, so that the endless loop can end only through Stop and
    // not with the budget error.
    I.SetStepBudget(std::numeric_limits<qint64>::max());
    // Written by the script's thread and read by this one while both run, hence atomic.
    std::atomic<bool> started{false}, finished{false};
    // A host function that the script calls as "Start", without brackets and in other letter case.
    // Its call proves that the script is compiled and running, which the mere start of the thread
    // would not.
    I.RegisterFunction(QStringLiteral("START"), vt::Boolean, {}, [&](TScriptVariant& V, TQelPasInterpreterArgs&) {
        started = true;
        V = TScriptVariant(true);
    }, {});
    ScriptOutcome out;
    std::thread runner([&] {
        out = RunScript(I, MainOf(QStringLiteral("Integer"), QStringLiteral("  Start;\n  while True do ;")));
        finished = true;
    });
    while (!started)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(finished.load());
    I.Stop();
    // The join comes before out is read, because the runner writes it without a lock. If Stop had
    // no effect, the test would hang here.
    runner.join();
    ASSERT_EQ(out.errors.size(), 1);
    EXPECT_EQ(out.errors[0], QStringLiteral("Wystąpił błąd: MainUnit, wiersz 4: wykonywanie skryptu przerwano na żądanie "));

    // The same interpreter runs again without any reset by the caller, so a stop request must not
    // outlive the run it ended.
    out = RunScript(I, MainOf(QStringLiteral("Integer"), QStringLiteral("Result := 1")));
    EXPECT_TRUE(out.errors.isEmpty());
    EXPECT_EQ(out.text, QStringLiteral("1"));
}

// A text is compiled once a run and its tree shared, but the variables of its units are each
// program's own: a program starts them empty at each compile, whoever else runs the text,
// on whichever thread.
TEST(PasLanguage, ProgramsOfOneTextKeepTheirOwnVariables)
{
    // Next adds one to the unit's variable n and returns it, so its result tells how many calls
    // were made on this program since it was compiled.
    const QString counter = QStringLiteral("unit Licznik;\nvar n: Integer;\nfunction Next: Integer;\nbegin\n"
                                           "  n := n + 1;\n  Result := n\nend;\nend.");
    const auto next = [](TPasProgram& P) { return P.CallFunction(QStringLiteral("Next")).IntValue(); };
    TPasProgram a, b;
    a.Source = b.Source = counter;
    // The expected numbers show whose n is used. Compiling b starts it at 1 and leaves a at 2, so
    // a goes on to 3; compiling a again takes it back to 1, while b goes on to 2.
    a.Compile();
    EXPECT_EQ(next(a), 1);
    EXPECT_EQ(next(a), 2);
    b.Compile();
    EXPECT_EQ(next(b), 1);
    EXPECT_EQ(next(a), 3);
    a.Compile();
    EXPECT_EQ(next(a), 1);
    EXPECT_EQ(next(b), 2);

    // Four threads each make 50 programs from the same text and call Next 20 times on each, 4000
    // calls in all. Variables shared between programs would show up as a number out of sequence.
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                TPasProgram p;
                p.Source = counter;
                p.Compile();
                for (int i = 1; i <= 20; ++i)
                    if (next(p) != i)
                        ++wrong;
            }
        });
    // The threads hold references to counter, next and wrong on this stack, so they must end
    // before the function returns and before wrong is judged.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A text that fails fails again, with the message of its own first line; the same text with
// another first line is another compile.
TEST(PasLanguage, AFailedTextFailsEveryTimeWithItsLines)
{
    // The expression is missing where "end" stands, at column 17 of the text's third line.
    const QString bad = QStringLiteral("unit Zly;\nfunction Main: Integer;\nbegin Result := end;\nend.");
    // The reported line is the line in the text plus firstLine minus 1: 3 + 1 - 1 = 3 and 3 + 0 -
    // 1 = 2. The third row repeats the first, so a message kept from the compile in between would
    // be noticed.
    const struct {
        int firstLine;
        const char* message;
    } cases[] = {
        {1, "Zly, wiersz 3, kolumna 17: oczekiwano wyrażenia, a jest 'end'"},
        {0, "Zly, wiersz 2, kolumna 17: oczekiwano wyrażenia, a jest 'end'"},
        {1, "Zly, wiersz 3, kolumna 17: oczekiwano wyrażenia, a jest 'end'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLine);
        TPasProgram p;
        // A good text is compiled first, so the program holds a working Main when the bad text
        // arrives. The checks at the end could not show that it is dropped otherwise.
        p.Source = QStringLiteral("unit Zly;\nfunction Main: Integer;\nbegin Result := 1 end;\nend.");
        p.Compile();
        ASSERT_TRUE(p.IsCompiled());
        p.Source = bad;
        p.FirstLine = c.firstLine;
        try {
            p.Compile();
            // Reached only when Compile returns without throwing; otherwise a text that wrongly
            // compiles would slip past the message check.
            ADD_FAILURE() << "compiled";
        } catch (const EPasCompileError& e) {
            // The exception's own message starts with the unit's name; the "Wystąpił błąd
            // kompilacji" seen in the script errors is not part of it.
            EXPECT_EQ(e.message().toStdString(), c.message);
        }
        // A failed compile must also undo the earlier good one. Calling Main then throws a run
        // error and does not run the old function, which would have returned 1.
        EXPECT_FALSE(p.IsCompiled());
        EXPECT_THROW(p.CallFunction(QStringLiteral("Main")), EPasRunError);
    }
}

}  // namespace
