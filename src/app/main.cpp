// Tavo2012NG: only what must be known before the application object exists is read here.

#include "base/QelUtils.h"
#include "declarations/gui/PITWindow.h"
#include "formmodel/ExportedHelpers.h"
#include "shell/app/Startup.h"

#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

// The exported code dictionaries and text helpers live in a static library: referencing
// them here keeps them in the program, where definitions find them by name.
[[gnu::used]] void (*const ExportedHelperTable[])() = {
    reinterpret_cast<void (*)()>(&DajTabWyboru), reinterpret_cast<void (*)()>(&CzyJestKod),
    reinterpret_cast<void (*)()>(&DajOpisKodu),  reinterpret_cast<void (*)()>(&FormatujTekst),
    reinterpret_cast<void (*)()>(&FormatTekst),  reinterpret_cast<void (*)()>(&IntToRoman),
};

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    SetCmdLineParams(arguments);
    // The platform must be chosen before the application object exists. A hidden run shows no
    // window and draws no text, so it takes the smallest platform there is, whatever the
    // session offers: no display connection and no font database (which would cost more than
    // the whole start of Qt). Without a display a window cannot run, and Qt would only abort.
    if (HasCmdLineParam(QStringLiteral("HIDE"))) {
        qputenv("QT_QPA_PLATFORM", "minimal");
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
               && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("Tavo 2012NG potrzebuje sesji graficznej (brak zmiennych DISPLAY i WAYLAND_DISPLAY).\n"
                   "Zadanie wsadowe, bez okna, uruchom z przełącznikiem HIDE=1, np.:\n"
                   "  Tavo2012NG DTX=zestaw.txt CALC=1 DTXOUT=wynik.txt HIDE=1\n",
                   stderr);
        return 1;
    }
    // every document window is a window of declaration sets
    RegisterDeclarationSetWindows();
    return RunProgram(argc, argv, arguments);
}
