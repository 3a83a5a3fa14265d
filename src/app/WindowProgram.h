#pragma once

// The window part of the program is a module of its own beside the program file: a run that
// makes no window never loads the window libraries. The program loads the module by this
// name and calls its one entry point by name.

#include <QStringList>

inline constexpr char WindowModuleFileName[] = "libtavo_windows.so";
inline constexpr char WindowProgramEntryName[] = "TavoRunWindowProgram";
// The build's stamp: an ELF note of the module (owner "Tavo", type 1, the stamp's text as its
// description), read from the file before it is loaded; the program runs only a window part
// of its own build.
inline constexpr char WindowStampNoteOwner[] = "Tavo";
inline constexpr unsigned WindowStampNoteType = 1;

// Runs the program with its windows (RunProgram) for the command line of main(): argc and
// argv as the program got them, Arguments without the program name. Returns the exit status.
extern "C" int TavoRunWindowProgram(int* argc, char** argv, const QStringList* Arguments);
using TWindowProgramEntry = decltype(&TavoRunWindowProgram);
