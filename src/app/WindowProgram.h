#pragma once

// The window part of the program is a module of its own beside the program file: a run that
// makes no window never loads the window libraries. The program loads the module by this
// name and calls its one entry point by name.

#include <QStringList>

inline constexpr char WindowModuleFileName[] = "libtavo_windows.so";
inline constexpr char WindowProgramEntryName[] = "TavoRunWindowProgram";

// Runs the program with its windows (RunProgram) for the command line of main(): argc and
// argv as the program got them, Arguments without the program name. Returns the exit status.
extern "C" int TavoRunWindowProgram(int* argc, char** argv, const QStringList* Arguments);
using TWindowProgramEntry = decltype(&TavoRunWindowProgram);
