#include "app/WindowProgram.h"

#include "declarations/gui/PITWindow.h"
#include "shell/app/Startup.h"

extern "C" [[gnu::visibility("default")]] int TavoRunWindowProgram(int* argc, char** argv, const QStringList* Arguments)
{
    // every document window is a window of declaration sets
    RegisterDeclarationSetWindows();
    return RunProgram(*argc, argv, *Arguments);
}
