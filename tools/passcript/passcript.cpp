// passcript [--lib LIBFILE] MAINFILE [FUNCTION]
// Runs a script of the e-declaration definitions as the sending does: MAINFILE is the body
// of unit MainUnit, LIBFILE of unit LibUnit, both UTF-8; the built-in functions are
// registered. Prints the result of FUNCTION (Main by default; an empty line when the run
// failed) on standard output and every error line on standard error; exit status 1 when there were errors, 2 on bad usage.

#include "efiling/core/PasInterpreter.h"
#include "efiling/core/ScriptBuiltins.h"

#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

int Usage()
{
    std::fputs("użycie: passcript [--lib PLIK_BIBLIOTEKI] PLIK_SKRYPTU [FUNKCJA]\n", stderr);
    return 2;
}

bool ReadLines(const QString& Path, QStringList& Lines)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s\n", QStringLiteral("Nie można odczytać pliku %1: %2").arg(Path, f.errorString()).toUtf8().constData());
        return false;
    }
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Lines = text.split(QLatin1Char('\n'));
    if (!Lines.isEmpty() && Lines.back().isEmpty())
        Lines.removeLast();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString libFile;
    if (!args.isEmpty() && args.front() == QLatin1String("--lib")) {
        if (args.size() < 2)
            return Usage();
        libFile = args[1];
        args.remove(0, 2);
    }
    if (args.isEmpty() || args.size() > 2 || args.front().startsWith(QLatin1String("--")))
        return Usage();
    const QString function = args.size() > 1 ? args[1] : QStringLiteral("Main");

    TQelPasInterpreter interpreter;
    RegisterBuiltInFunctions(interpreter);
    QStringList lines;
    if (!libFile.isEmpty()) {
        if (!ReadLines(libFile, lines))
            return 1;
        interpreter.SetPasLIB(lines);
    }
    if (!ReadLines(args.front(), lines))
        return 1;
    interpreter.SetPas(lines);

    TScriptVariant result;
    interpreter.RunFunction(function, result);
    std::fputs(ScriptValueToPlainText(result).toUtf8().constData(), stdout);
    std::fputs("\n", stdout);
    for (const QString& line : interpreter.Errors)
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    return interpreter.Errors.isEmpty() ? 0 : 1;
}
