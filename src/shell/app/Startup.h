#pragma once

#include "shell/start/ProgramStart.h"

#include <QStringList>

#include <memory>

// The program's title: the caption of a message box that names none.
inline constexpr char ApplicationTitle[] = "Tavo 2012 - Rozliczenia PIT za 2012 rok";

// The window part of the program: the units' start-up in their order, the application
// object, the hidden main form (which reads the command line and makes the first document
// window), the message loop and the shut-down. Arguments is the command line without the
// program name; main() has already chosen the platform, and has taken a hidden run that
// opens nothing in a window down the windowless road itself. Returns the exit status.
int RunProgram(int& argc, char** argv, const QStringList& Arguments);

// What starts the desktop walks' test probe (TestProbe.h) as RunProgram begins, held until the
// program ends: installed before RunProgram by the window part of a test tree's program only
// (TAVO_TEST_PROBE). The shipped program has none and never looks at the probe's variable.
using TTestProbeStart = std::shared_ptr<void> (*)();
void InstallTestProbeStart(TTestProbeStart Start);

// The units' start-up and shut-down around the application object (tests run them too): the
// windowless units' and then the windows' own.
// BackgroundTables: the tax-office tables are built on a thread of their own at once; else
// the first reader builds them (a run with windows starts that thread after its first show).
void InitializeProgramUnits(bool BackgroundTables = true);
void FinalizeProgramUnits();
