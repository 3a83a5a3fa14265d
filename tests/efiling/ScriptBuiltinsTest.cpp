#include "ScriptTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// One call with the text of its result. Bad numbers are often answered with a value and not an
// error: STRTOINT gives 0 for '12a' and also for 2147483648, one above the 32-bit range.
struct BuiltinCase {
    // An expression without a semicolon, since it is placed after "Result := ".
    const char* call;
    const char* expected;
};

// The built-ins as scripts call them, with their edge cases.
const BuiltinCase kCases[] = {
    {"USUNZNAKI('12-345-67', '-')", "1234567"},
    {"USUNZNAKI('abc', '')", "abc"},
    {"USUNZNAKI('Ąb-Ć', 'ĆĄ')", "b-"},
    {"USUNCRLF('a'#13#10'b'#10'c'#13'd')", "a b c d"},
    {"INTTOSTR(-42)", "-42"},
    {"INTTOSTR('17')", "17"},
    {"STRTOINT('12a')", "0"},
    {"STRTOINT('-2147483648')", "-2147483648"},
    {"STRTOINT('2147483648')", "0"},
    {"POS('', 'abc')", "0"},
    {"POS('b', 'abc')", "2"},
    {"POS('ź', 'Łódź')", "4"},
    {"TRIM(#9'  a b '#13#10)", "a b"},
    {"COPY('abcdef', 3, 2)", "cd"},
    {"COPY('abc', 5, 2)", ""},
    {"COPY('abc', -3, 2)", "ab"},
    {"COPY('abc', 2, 0)", ""},
    {"COPY('Łódź', 2, 2)", "ód"},
    {"LOADCHAR('0', '123', 6)", "000123"},
    {"LOADCHAR('0', '1234567', 6)", "1234567"},
    {"LOADCHAR('', '123', 6)", "123"},
    {"LOADCHAR('*x', 'ą', 3)", "**ą"},
    {"ZAOKRAGLIJ(2.345, 0.01, 2, False)", "2.35"},
    {"ZAOKRAGLIJ(-2.345, 0.01, 2, False)", "-2.35"},
    {"ZAOKRAGLIJ(1234.5, 100, 0, False)", "1200"},
    {"ZAOKRAGLIJ(1250, 100, 0, False)", "1300"},
    {"ZAOKRAGLIJ(2.349, 0.01, 2, True)", "2.34"},
    {"ZAOKRAGLIJ(2.345, 0, 1, False)", "2.3"},
    {"ZAOKRAGLIJ(2.345, 0.001, 2, False)", "2.35"},
    {"ZAOKRAGLIJ(2.345, -1, 1, False)", "2.3"},  // a negative step rounds as step 0
    {"ILESLOW('  Jan   Maria  ')", "2"},
    {"ILESLOW('Kowalska - Nowak')", "1"},
    {"ILESLOW('')", "0"},
    {"ILESLOW('a,b c.d')", "2"},
    {"DAJSLOWA('Jan Maria Kowalski', [1, 3])", "Jan Kowalski"},
    {"DAJSLOWA('Jan Maria', [0, 5])", ""},
    {"DAJSLOWA('Jan Maria', [2, 2, 1])", "Maria Maria Jan"},
    {"DAJSLOWA('ul. Długa 5, m. 3', [2, 4])", "Długa m"},
    {"DAJSLOWA('', [1])", ""},
    {"DAJBEZSLOW('Jan Maria Kowalski', [2])", "Jan Kowalski"},
    {"DAJBEZSLOW('Jan  - Maria Kowalski', [])", "Jan-Maria Kowalski"},
};

TEST(ScriptBuiltins, GiveTheirValues)
{
    TQelPasInterpreter I;
    RegisterBuiltInFunctions(I);
    // The rounding rows fix the direction: with False, -2.345 goes to -2.35 and 1250 in steps of
    // 100 to 1300, so halves move away from zero; with True, 2.349 is cut to 2.34.
    for (const BuiltinCase& c : kCases) {
        SCOPED_TRACE(c.call);
        const ScriptOutcome out =
            RunScript(I, MainOf(QStringLiteral("Variant"), QStringLiteral("Result := ") + QString::fromUtf8(c.call)));
        EXPECT_TRUE(out.errors.isEmpty()) << out.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(out.text.toStdString(), c.expected);
    }
}

TEST(ScriptBuiltins, BadArgumentsAndHugeTextsAreErrors)
{
    TQelPasInterpreter I;
    RegisterBuiltInFunctions(I);
    // Far below the two billion characters asked for next, so LOADCHAR must refuse the length and
    // not try to build the text.
    I.SetMaxTextLength(1000);
    ScriptOutcome out = RunScript(I, MainOf(QStringLiteral("String"), QStringLiteral("Result := LOADCHAR('0', '1', 2000000000)")));
    EXPECT_EQ(out.errors, QStringList{QStringLiteral("Wystąpił błąd: MainUnit, wiersz 3: tekst dłuższy niż 1000 znaków ")});
    out = RunScript(I, MainOf(QStringLiteral("Double"), QStringLiteral("Result := ZAOKRAGLIJ(1e300, 0.01, 2, False)")));
    EXPECT_EQ(out.errors.size(), 1);
    // Only the place of the error is pinned, not its wording. value(0) gives an empty string for
    // an empty list, so a missing error fails the check without a crash.
    EXPECT_TRUE(out.errors.value(0).startsWith(QStringLiteral("Wystąpił błąd: MainUnit, wiersz 3: ")));
    out = RunScript(I, MainOf(QStringLiteral("String"), QStringLiteral("Result := DAJSLOWA('a b', 1)")));
    // The plain number 1 is not an array, and this message carries neither unit nor line, unlike
    // the run errors above.
    EXPECT_EQ(out.errors.value(0), QStringLiteral("W DAJSLOWA nieprawidłowy typ argumentu nr.2."));
    // an array of variants whose elements are no word numbers is taken as it is; they pick nothing
    out = RunScript(I, MainOf(QStringLiteral("String"), QStringLiteral("Result := DAJSLOWA('a b', ['x', 2])")));
    EXPECT_TRUE(out.errors.isEmpty());
    EXPECT_EQ(out.text, QStringLiteral("b"));
}

TEST(ScriptBuiltins, KomunikatAsksTheMessageBoxSeamFromTheScriptThread)
{
    // Installed before the worker starts, so that the script finds this interface, which records
    // the boxes it is asked to show.
    SeamGuard ui(std::make_unique<ScriptedUserInterface>(), InstallUserInterface);
    ScriptOutcome out;
    std::thread worker([&out] {
        out = RunScript(MainOf(QStringLiteral("String"), QStringLiteral("Result := KOMUNIKAT('Brak numeru NIP – sprawdź dane')")));
    });
    // Both out and the recorded boxes are filled on the worker's thread, so they are read only
    // after the join.
    worker.join();
    EXPECT_TRUE(out.errors.isEmpty());
    // KOMUNIKAT returns the message it was given, so the same text is expected as the script's
    // result and in the box.
    EXPECT_EQ(out.text, QStringLiteral("Brak numeru NIP – sprawdź dane"));
    // Exactly one box, checked with ASSERT because the next lines index the first entry.
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Brak numeru NIP – sprawdź dane"));
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("Informacja"));
    EXPECT_EQ(ui->shown[0].flags, MB::OK | MB::ICONINFORMATION);
}

}  // namespace
