#pragma once

#include <QStringList>

class QTranslator;

// The program's title: the caption of a message box that names none.
inline constexpr char ApplicationTitle[] = "Tavo 2012 - Rozliczenia PIT za 2012 rok";

// The program body: the units' start-up in their order, the application object, the hidden
// main form (which reads the command line and makes the first document window), the message
// loop and the shut-down. Arguments is the command line without the program name; main()
// has already chosen the platform. Returns the program's exit status.
int RunProgram(int& argc, char** argv, const QStringList& Arguments);

// The units' start-up and shut-down around the application object (tests run them too).
// BackgroundTables: the tax-office tables are built on a thread of their own at once (a run
// with windows); else the first reader builds them.
void InitializeProgramUnits(bool BackgroundTables = true);
void FinalizeProgramUnits();

// Qt's own texts (standard buttons, file dialogs) in Polish, from the system's Qt
// translations; false when they are not installed.
bool LoadQtTranslations(QTranslator& Translator);
