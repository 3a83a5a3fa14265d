/*
 * Checks the script interpreter from the outside: texts for a main unit and a library go in, a
 * function is run by name, and the result and error lines are compared. Many tests go through
 * RunScript with a body wrapped by MainOf; some set or change the texts themselves to control when
 * compiling happens. Functions reach a script from three sides: the library, routines or methods
 * registered on one interpreter, and the owner's events. Script errors are collected as lines,
 * while registration by method name can throw. The last test runs the command-line program on
 * script files instead.
 */
#include "ScriptTestSupport.h"

#include "base/QelError.h"

#include <QObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString Value(const QString& Body, TQelPasInterpreter& I, const QString& Type = QStringLiteral("Variant"))
{
    return RunScript(I, MainOf(Type, Body)).text;
}

// The library keeps a counter in a unit variable: it starts again only when the library is
// compiled again, which shows when compiling happens.
const QString kCounterLib = QStringLiteral("var n: Integer;\nfunction Next: Integer;\nbegin n := n + 1; Result := n end;");

TEST(PasInterpreter, CompilesOnlyWhenATextChanges)
{
    TQelPasInterpreter I;
    const QString main = MainOf(QStringLiteral("Integer"), QStringLiteral("Result := Next"));
    // The counter n tells the two cases apart: it goes 1, 2, 3 while the compiled library stays,
    // even when the main unit is compiled again, and falls back to 1 once the library's text
    // differs by a single newline.
    EXPECT_EQ(RunScript(I, main, kCounterLib).text, QStringLiteral("1"));
    EXPECT_EQ(RunScript(I, main, kCounterLib).text, QStringLiteral("2"));  // unchanged: not compiled again
    I.MarkPasChanged(true);                                                // the main unit only
    EXPECT_EQ(RunScript(I, main, kCounterLib).text, QStringLiteral("3"));
    EXPECT_EQ(RunScript(I, main, kCounterLib + QStringLiteral("\n")).text, QStringLiteral("1"));  // new library
    EXPECT_EQ(RunScript(I, main, kCounterLib + QStringLiteral("\n")).text, QStringLiteral("2"));
    I.PasLIB().append(QStringLiteral("// edited in place"));  // found by comparing texts
    TScriptVariant result;
    // RunScript takes the texts as parameters, so the function is run directly here to keep the
    // library as it was edited through PasLIB.
    I.RunFunction(QStringLiteral("Main"), result);
    EXPECT_EQ(result, TScriptVariant::OfInteger(vt::Integer, 1));
    EXPECT_TRUE(I.Errors.isEmpty());
}

TEST(PasInterpreter, ALibraryThatDoesNotCompileStopsTheRun)
{
    TQelPasInterpreter I;
    const QString lib = QStringLiteral("function Zle: Integer;\nbegin Result := ( end;");
    I.SetPasLIB(ScriptLines(lib));
    // Main calls nothing from the library, which is why it can give 1 in the second run although
    // the library stays uncompiled.
    I.SetPas(ScriptLines(MainOf(QStringLiteral("Integer"), QStringLiteral("Result := 1"))));
    TScriptVariant result(QStringLiteral("poprzedni"));
    I.RunFunction(QStringLiteral("Main"), result);
    ASSERT_EQ(I.Errors.size(), 2);
    EXPECT_EQ(I.Errors[0].toStdString(), "Wystąpił błąd kompilacji: LibUnit, wiersz 2, kolumna 19: "
                                         "oczekiwano wyrażenia, a jest 'end' ");
    EXPECT_EQ(I.Errors[1].toStdString(), "Wystąpił błąd: skrypt nie został skompilowany ");
    EXPECT_EQ(result, TScriptVariant(QStringLiteral("poprzedni")));  // a failed run leaves the result
    I.Errors.clear();

    // the library that failed is not compiled again until it changes; the main unit now runs
    I.RunFunction(QStringLiteral("Main"), result);
    EXPECT_TRUE(I.Errors.isEmpty());
    EXPECT_EQ(result, TScriptVariant::OfInteger(vt::Integer, 1));
}

TEST(PasInterpreter, LibraryFunctionsGetCheckedAndConvertedArguments)
{
    TQelPasInterpreter I;
    const QString lib = QStringLiteral("function Dodaj(a: Integer; b: Currency): Currency;\nbegin Result := a + b end;");
    // The text '2' becomes the Integer 2 before the call, and 2 + 0.5 gives 2.5.
    ScriptOutcome out = RunScript(I, MainOf(QStringLiteral("Variant"), QStringLiteral("Result := Dodaj('2', 0.5)")), lib);
    EXPECT_TRUE(out.errors.isEmpty());
    EXPECT_EQ(out.text, QStringLiteral("2.5"));

    // A wrong count is found before the function runs. The first line names the function as the
    // call spells it, dodaj, and the second gives the place in MainUnit.
    out = RunScript(I, MainOf(QStringLiteral("Variant"), QStringLiteral("Result := dodaj(1)")), lib);
    EXPECT_EQ(out.errors, QStringList({QStringLiteral("W dodaj nieprawidłowa ilość atrybutów"),
                                       QStringLiteral("Wystąpił błąd: MainUnit, wiersz 3: operacja przerwana ")}));
    out = RunScript(I, MainOf(QStringLiteral("Variant"), QStringLiteral("Result := Dodaj('x', 'y')")), lib);
    EXPECT_EQ(out.errors, QStringList({QStringLiteral("W Dodaj nieprawidłowy typ argumentu nr.1."),
                                       QStringLiteral("W Dodaj nieprawidłowy typ argumentu nr.2."),
                                       QStringLiteral("Wystąpił błąd: MainUnit, wiersz 3: operacja przerwana ")}));
    // an error inside the library names the library's line
    out = RunScript(I, MainOf(QStringLiteral("Variant"), QStringLiteral("Result := Dziel(1)")),
                    QStringLiteral("function Dziel(x: Integer): Integer;\nbegin\n  Result := x div 0\nend;"));
    EXPECT_EQ(out.errors, QStringList({QStringLiteral("Wystąpił błąd: LibUnit, wiersz 3: dzielenie przez zero ")}));
}

TEST(PasInterpreter, OverloadsAreChosenByCountAndTypeLastRegisteredFirst)
{
    TQelPasInterpreter I;
    std::vector<QString> calls;
    I.RegisterFunction(QStringLiteral("KWOTA"), vt::Currency, {vt::Integer}, [&](TScriptVariant& V, TQelPasInterpreterArgs& A) {
        calls.push_back(QStringLiteral("pole %1").arg(A.Values[0].IntValue()));
        V = TScriptVariant(Currency::fromZloty(100));
    }, {});
    // A comma separates names, so this routine serves both KWOTA and KWOTAEX, and KWOTA now has
    // two overloads, with one and two arguments.
    I.RegisterFunction(QStringLiteral("KWOTA,KWOTAEX"), vt::Currency, {vt::String, vt::Integer},
                       [&](TScriptVariant& V, TQelPasInterpreterArgs& A) {
        calls.push_back(A.Values[0].TextValue());
        V = TScriptVariant(Currency::fromZloty(7));
    }, {});
    EXPECT_EQ(Value(QStringLiteral("Result := kwota(12)"), I), QStringLiteral("100"));
    EXPECT_EQ(Value(QStringLiteral("Result := KWOTA('PITB', '3')"), I), QStringLiteral("7"));
    EXPECT_EQ(Value(QStringLiteral("Result := KwotaEx('PITO', 1)"), I), QStringLiteral("7"));
    EXPECT_TRUE(I.Errors.isEmpty()) << I.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("pole 12"), QStringLiteral("PITB"), QStringLiteral("PITO")}));

    // one overload: its own lines, with its registered name; several: one line
    RegisterBuiltInFunctions(I);
    // TRIM has a single overload, so its own message appears under the registered upper-case name,
    // while the line that ends the run keeps the call's spelling, trim.
    ScriptOutcome out = RunScript(I, MainOf(QStringLiteral("Variant"), QStringLiteral("Result := trim('a', 'b')")));
    ASSERT_EQ(out.errors.size(), 2);
    EXPECT_EQ(out.errors[0], QStringLiteral("W TRIM nieprawidłowa ilość atrybutów"));
    EXPECT_EQ(out.errors[1], QStringLiteral("Wystąpił błąd: MainUnit, wiersz 3: nieznany identyfikator trim "));
    out = RunScript(I, MainOf(QStringLiteral("Variant"), QStringLiteral("Result := COPY('abc', 'x', 1)")));
    EXPECT_EQ(out.errors.value(0), QStringLiteral("W COPY nieprawidłowy typ argumentu nr.2."));
    // Three arguments fit neither KWOTA, and with several overloads no single one can be blamed,
    // so a general line stands instead.
    out = RunScript(I, MainOf(QStringLiteral("Variant"), QStringLiteral("Result := KWOTA(True, 'x', 3)")));
    EXPECT_EQ(out.errors.value(0), QStringLiteral("W KWOTA nieprawidłowe argumenty."));
    out = RunScript(I, MainOf(QStringLiteral("Variant"), QStringLiteral("Result := Brak")));
    EXPECT_EQ(out.errors.value(0), QStringLiteral("Nieznany symbol Brak."));
}

TEST(PasInterpreter, ArgumentConversionAcceptsVariantArrays)
{
    // The conversion works in place. A Variant array is taken where an array of Word is asked for,
    // without a look at its elements, so the text nie liczba passes here. '7' becomes 7, and 2.5
    // becomes a text with a decimal comma.
    std::vector<quint16> types{vt::Array | vt::Word, vt::Integer, vt::String};
    TScriptVariant values[] = {
        TScriptVariant::OfArray(vt::Variant, {TScriptVariant(QStringLiteral("nie liczba"))}),
        TScriptVariant(QStringLiteral("7")),
        TScriptVariant(2.5),
    };
    EXPECT_TRUE(ConvertScriptArguments(values, types).empty());
    EXPECT_EQ(values[0].Type(), vt::Array | vt::Variant);  // accepted as it is
    EXPECT_EQ(values[1], TScriptVariant::OfInteger(vt::Integer, 7));
    EXPECT_EQ(values[2], TScriptVariant(QStringLiteral("2,5")));

    TScriptVariant typed[] = {TScriptVariant::OfArray(vt::String, {TScriptVariant(QStringLiteral("x"))}),
                              TScriptVariant(QStringLiteral("x")), TScriptVariant(1)};
    // The numbers of unfit arguments count from 1: the String array is not taken for a Word array,
    // x is no number, and the Integer 1 becomes a text without trouble.
    EXPECT_EQ(ConvertScriptArguments(typed, types), (std::vector<int>{1, 2}));
}

TEST(PasInterpreter, AssignmentsAndEventsReachTheOwner)
{
    TQelPasInterpreter I;
    QStringList log;
    // A registered name may have a routine for reading and one for assigning. Either can be left
    // empty, as with EKSPORT, which has just the assigning one, and PUSTA, which has neither.
    I.RegisterFunction(QStringLiteral("TEKST"), vt::String, {vt::Integer},
                       [](TScriptVariant& V, TQelPasInterpreterArgs& A) { V = TScriptVariant(QStringLiteral("pole%1").arg(A.Values[0].IntValue())); },
                       [&](const TScriptVariant& V, TQelPasInterpreterArgs& A) {
        log << QStringLiteral("TEKST(%1) := %2").arg(A.Values[0].IntValue()).arg(V.TextValue());
    });
    I.RegisterFunction(QStringLiteral("PUSTA"), vt::Boolean, {}, {}, {});
    // The event answers for a name that is not registered. Setting Done marks it as handled, and
    // A.Count carries the number of arguments, 3 in the script below.
    I.OnGetValue = [](TQelPasInterpreter*, const QString& Id, TScriptVariant& V, TQelPasInterpreterArgs& A, bool& Done) {
        if (Id.compare(QLatin1String("ZDARZENIE"), Qt::CaseInsensitive) == 0) {
            V = TScriptVariant(A.Count);
            Done = true;
        }
    };
    I.RegisterFunction(QStringLiteral("EKSPORT"), vt::Boolean, {vt::String}, {},
                       [&](const TScriptVariant& V, TQelPasInterpreterArgs& A) {
        log << QStringLiteral("EKSPORT(%1) := %2").arg(A.Values[0].TextValue(), V.TextValue());
    });
    // Reading TEKST(3) gives pole3, which goes to the assigning routine of EKSPORT. Result starts
    // as pole4, gets its exclamation mark because Zdarzenie returns 3, and is not replaced by x
    // because Pusta stays False.
    const ScriptOutcome out = RunScript(I, MainOf(QStringLiteral("String"),
        QStringLiteral("TEKST(12) := 'Jan';\nEKSPORT('NIP') := TEKST(3);\nPUSTA := 5;\n"
                       "Result := TEKST(4);\nif Zdarzenie(1, 2, 3) = 3 then Result := Result + '!';\nif Pusta then Result := 'x'")));
    EXPECT_TRUE(out.errors.isEmpty()) << out.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(out.text, QStringLiteral("pole4!"));  // PUSTA has no routines: False, and assigning does nothing
    EXPECT_EQ(log, QStringList({QStringLiteral("TEKST(12) := Jan"), QStringLiteral("EKSPORT(NIP) := pole3")}));

    // a name nobody registered reaches OnSetValue, after the register has said it does not know it
    I.OnSetValue = [&](TQelPasInterpreter*, const QString& Id, const TScriptVariant& V, TQelPasInterpreterArgs&, bool& Done) {
        log << QStringLiteral("%1 := %2").arg(Id, V.TextValue());
        Done = true;
    };
    // Handling the assignment does not take the error line back: Nieznany symbol Zapis stays, yet
    // the script goes on and returns 1.
    const ScriptOutcome other = RunScript(I, MainOf(QStringLiteral("Integer"), QStringLiteral("Zapis := 'a'; Result := 1")));
    EXPECT_EQ(other.errors, QStringList{QStringLiteral("Nieznany symbol Zapis.")});
    EXPECT_EQ(other.text, QStringLiteral("1"));
    EXPECT_EQ(log.back(), QStringLiteral("Zapis := a"));
}

TEST(PasInterpreter, InterpretersDoNotShareRegistrations)
{
    TQelPasInterpreter a, b;
    a.RegisterFunction(QStringLiteral("TYLKOA"), vt::Integer, {}, [](TScriptVariant& V, TQelPasInterpreterArgs&) { V = TScriptVariant(1); }, {});
    EXPECT_EQ(Value(QStringLiteral("Result := TylkoA"), a), QStringLiteral("1"));
    EXPECT_EQ(RunScript(b, MainOf(QStringLiteral("Variant"), QStringLiteral("Result := TylkoA"))).errors.value(0),
              QStringLiteral("Nieznany symbol TylkoA."));
}

TEST(PasInterpreter, UsedUnitsComeOnlyFromTheOwner)
{
    TQelPasInterpreter I;
    const QString main = QStringLiteral("uses Pomoc;\nfunction Main: Integer;\nbegin Result := Trzy end;");
    // the unit line before the text is the interpreter's: the author's first line is line 1
    ScriptOutcome out = RunScript(I, main);
    EXPECT_EQ(out.errors.value(0),
              QStringLiteral("Wystąpił błąd kompilacji: MainUnit, wiersz 1, kolumna 6: nie odnaleziono modułu Pomoc "));
    I.OnGetUnitSource = [](const QString& Name, QString& Source, bool& Done) {
        if (Name == QLatin1String("Pomoc")) {
            Source = QStringLiteral("unit Pomoc;\nfunction Trzy: Integer; begin Result := 3 end;\nend.");
            Done = true;
        }
    };
    // The main text is the same as in the failed run, so without this mark it would not be
    // compiled again and the new event would not be asked.
    I.MarkPasChanged(true);
    out = RunScript(I, main);
    EXPECT_TRUE(out.errors.isEmpty()) << out.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(out.text, QStringLiteral("3"));
}

// Offers methods to registration by name, which finds them through Qt's meta-object; that is why
// they are Q_INVOKABLE and the class has Q_OBJECT, with the moc file included at the end of this
// source. A reading method takes a changeable value and the arguments, an assigning one a const
// value. GetZle has another signature and GetAlias throws, to cover the failures.
class ScriptServer : public QObject {
    Q_OBJECT
public:
    QStringList log;
    Q_INVOKABLE void GetNumer(TScriptVariant& Value, TQelPasInterpreterArgs& Args)
    {
        Value = TScriptVariant(int(Args.Values[0].IntValue() * 2));
    }
    Q_INVOKABLE void SetTEKST(const TScriptVariant& Value, TQelPasInterpreterArgs& Args)
    {
        log << QStringLiteral("%1=%2").arg(Args.Values[0].IntValue()).arg(Value.TextValue());
    }
    Q_INVOKABLE void GetZle(int) {}
    Q_INVOKABLE void GetAlias(TScriptVariant&, TQelPasInterpreterArgs&)
    {
        throw EQelError(QStringLiteral("Nieznany alias formularza: X"));
    }
};

TEST(PasInterpreter, RegisterFunctionNamesFindsMethodsWithoutRegardToCase)
{
    ScriptServer server;
    TQelPasInterpreter I;
    // The object must be known before the names are registered, since the methods are looked up
    // during registration, as the exceptions below show. An empty method name means no routine for
    // that direction.
    I.SetMainObject(&server);
    I.RegisterFunctionNames(QStringLiteral("NUMER"), vt::Integer, {vt::Integer}, QStringLiteral("GetNUMER"), QString());
    I.RegisterFunctionNames(QStringLiteral("TEKST"), vt::String, {vt::Integer}, QString(), QStringLiteral("settekst"));
    I.RegisterFunctionNames(QStringLiteral("ALIAS"), vt::String, {}, QStringLiteral("GetAlias"), QString());
    EXPECT_EQ(Value(QStringLiteral("TEKST(5) := 'x'; Result := NUMER(21)"), I), QStringLiteral("42"));
    EXPECT_EQ(server.log, QStringList{QStringLiteral("5=x")});
    // a method that raises ends the run with its message
    EXPECT_EQ(RunScript(I, MainOf(QStringLiteral("String"), QStringLiteral("Result := ALIAS"))).errors,
              QStringList{QStringLiteral("Wystąpił błąd: MainUnit, wiersz 3: Nieznany alias formularza: X ")});

    // A method that exists with the wrong signature is reported just like one that does not exist,
    // and at registration rather than at the first call.
    for (const QString& missing : {QStringLiteral("GetBrak"), QStringLiteral("GetZle")}) {
        try {
            I.RegisterFunctionNames(QStringLiteral("X"), vt::Integer, {}, missing, QString());
            ADD_FAILURE() << "no exception";
        } catch (const EQelError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("RegisterFunctionNames: Nie odnaleziono metody %1.").arg(missing));
        }
    }

    // without a main object the names are registered without routines: their empty values
    TQelPasInterpreter bare;
    bare.RegisterFunctionNames(QStringLiteral("B"), vt::Boolean, {}, QStringLiteral("GetB"), QString());
    bare.RegisterFunctionNames(QStringLiteral("S"), vt::String, {}, QStringLiteral("GetS"), QString());
    bare.RegisterFunctionNames(QStringLiteral("N"), vt::Currency, {}, QStringLiteral("GetN"), QStringLiteral("SetN"));
    // N := 5 goes nowhere, so N still reads 0 and the three comparisons give True.
    const ScriptOutcome out = RunScript(bare, MainOf(QStringLiteral("Variant"), QStringLiteral("N := 5; Result := (B = False) and (S = '') and (N = 0)")));
    EXPECT_TRUE(out.errors.isEmpty());
    EXPECT_EQ(out.text, QStringLiteral("True"));
}

TEST(PasInterpreter, PasscriptEndsAnEndlessLoopWithAnErrorLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is closed when the lambda ends, so its text is written out before the program is
    // started.
    const auto write = [&dir](const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    const QString loop = write(QStringLiteral("loop.pas"), "function Main: Integer;\nbegin\n  while True do ;\nend;\n");
    const QString lib = write(QStringLiteral("lib.pas"), "function Imie: String; begin Result := 'Zoś' + 'ka' end;\n");
    const QString main = write(QStringLiteral("main.pas"),
                               "function Main: Double; begin Result := 2.5 end;\nfunction Tekst: String; begin Result := Imie end;\n");

    QProcess p;
    p.start(QStringLiteral(PASSCRIPT_EXE), {loop});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError())
                    .startsWith(QStringLiteral("Wystąpił błąd: MainUnit, wiersz 3: skrypt przekroczył limit 10000000 kroków")));

    // Without a function name Main is run. Tekst uses Imie, which is not known here, and this does
    // not hinder Main.
    p.start(QStringLiteral(PASSCRIPT_EXE), {main});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray("2.5\n"));

    // With the library given, Tekst is run by name and Imie joins Zoś and ka.
    p.start(QStringLiteral(PASSCRIPT_EXE), {QStringLiteral("--lib"), lib, main, QStringLiteral("Tekst")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("Zośka\n"));
}

}  // namespace

#include "PasInterpreterTest.moc"
