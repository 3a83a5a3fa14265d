#pragma once

#include "shell/start/ProgramStart.h"

#include <QStringList>

// The program's title: the caption of a message box that names none.
inline constexpr char ApplicationTitle[] = "Tavo 2012 - Rozliczenia PIT za 2012 rok";

// The window part of the program: the units' start-up in their order, the application
// object, the hidden main form (which reads the command line and makes the first document
// window), the message loop and the shut-down. Arguments is the command line without the
// program name; main() has already chosen the platform, and has taken a hidden run that
// opens nothing in a window down the windowless road itself. Returns the exit status.
int RunProgram(int& argc, char** argv, const QStringList& Arguments);

// The units' start-up and shut-down around the application object (tests run them too): the
// windowless units' and then the windows' own.
// BackgroundTables: the tax-office tables are built on a thread of their own at once (a run
// with windows); else the first reader builds them.
void InitializeProgramUnits(bool BackgroundTables = true);
void FinalizeProgramUnits();
