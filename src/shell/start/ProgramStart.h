#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QCommandLineParser;
class QTranslator;

// The windowless part of the program's start: what a run needs before it knows whether it
// makes a window, the units' start-up and shut-down without windows, and the whole batch run
// of a hidden start that opens nothing in a window. QtCore only: the program runs it without
// loading its window part.

// What the command line opens in document windows, in the order the main form takes them:
// data files (queued, in the first window or a new one) and definition projects (loaded at
// once, into the first window or a new one). Files that do not exist are left out. A hidden
// run that opens none of them needs no window.
struct TCommandLineOpen {
    enum TKind { Data, Project } Kind;
    QString FileName;
    bool NewWindow = false;
};
std::vector<TCommandLineOpen> CommandLineOpens(const QStringList& Arguments);

// The plain arguments (each names a file: neither a KEY=VALUE parameter nor a switch, with a
// dot or a folder in it or not) that no regular file answers, the files that open passes over:
// a message for each, naming the file and why ("Nie można otworzyć pliku a.txt: nie ma takiego
// pliku."). A hidden run ends with them; a shown run tells them and opens what is left.
QStringList CommandLineFileProblems(const QStringList& Arguments);

// Qt's own texts (standard buttons, file dialogs) in Polish, from the system's Qt
// translations; false when they are not installed.
bool LoadQtTranslations(QTranslator& Translator);
// Once at the window program's start: the Polish locale becomes the default (dates, month
// names and file sizes in Qt's dialogs) and Qt's own texts are installed through Translator,
// which must outlive the application. False when the translations are not installed.
bool UsePolishLocale(QTranslator& Translator);

// Why a tool's arguments could not be parsed (QCommandLineParser::parse failed), in Polish:
// the options it does not know, or the option given without its value.
QString CommandLineErrorText(const QCommandLineParser& Parser);

// The windowless units' start-up in their order, and their shut-down (which saves the
// settings). BackgroundTables: the tax-office tables are built on a thread of their own at
// once (a run with windows); else the first reader builds them.
void InitializeCoreUnits(bool BackgroundTables);
void FinalizeCoreUnits();

// A hidden run that opens nothing in a window: the batch steps of the command line on a set
// of its own, between the units' start-up and shut-down. Needs an application object and
// the command line set (SetCmdLineParams). Returns the program's exit status.
int RunWindowlessBatch();

// The system's font configuration (its settings files and font caches, a good third of a
// start's work before the first window shows) is what the first window's first text waits
// for. A start with windows reads it on a thread of its own from before the window part is
// loaded, through the font library the platform itself uses (looked up by its system name);
// the window part waits for it once its application object exists, before its first window
// is made. Nothing when the library is not there: the platform then reads it as ever.
// The wait returns at once when no reading runs; every run that started one waits before
// it ends.
void StartReadingFontConfiguration();
void WaitForFontConfiguration();
