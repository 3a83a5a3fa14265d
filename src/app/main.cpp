// Tavo2012NG: only what must be known before the application object exists is read here.

#include "base/QelUtils.h"
#include "formmodel/ExportedHelpers.h"
#include "shell/app/Startup.h"

#include <QString>
#include <QStringList>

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
    // A hidden run needs no display: without one, the platform must be chosen before the
    // application object exists.
    if (HasCmdLineParam(QStringLiteral("HIDE")) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return RunProgram(argc, argv, arguments);
}
