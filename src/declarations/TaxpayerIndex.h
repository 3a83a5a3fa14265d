#pragma once

#include <QChar>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TIniFile;

// The taxpayer index of a documents folder: an INI file (code page 1250) beside the saved
// declaration files that lists, for every taxpayer and spouse named in a main return, the
// files in which they appear, so that the saved-files chooser finds a file by taxpayer.
//
//   [podatnicy]            taxpayer key = display text
//   [formul_<key>]         path relative to the folder ("..", "/") = file name without extension
//   [param]                ver = 1 after a full rebuild
//
// Sections keep the order in which they were read or made. INI lines cannot carry "=" in a
// key, so every "=" of a path or display text is stored as byte 0xFE of the code page (the
// character IndexEqualsMark) and turned back when shown or used. The index is never held
// open: each operation reads it, changes it and writes it back whole.
//
// The index is read only when it is the user's own file: one that another user left in a shared
// folder (a sticky folder everybody may write, where it cannot be replaced) is neither read nor
// replaced, so that none of his taxpayers and paths is shown or opened. Its operations then work
// as for a folder without an index, and its writes fail.

// Byte 0xFE of code page 1250.
inline constexpr QChar IndexEqualsMark = QChar(0x0163);

QString IndexStoredText(const QString& Text); // "=" as the mark
QString IndexShownText(const QString& Text);  // the mark as "="

// "TAVO" + year + "NG" for the years 2007 to 2012; empty for any other year (0 is 2012).
QString IndexKeyOfYear(int Year);
// The data extension of a year, with its dot; empty for unsupported years.
QString DataExtOfYear(int Year);

// Folder with a trailing "/" + Key + ".index".
QString IndexFileName(const QString& Folder, const QString& Key);

// The text in lower case, each first letter and each letter after a blank or "-" in upper
// case; Polish letters right whatever the locale.
QString NameCase(const QString& Text);

// FilePath as seen from Folder: ".." steps and folders separated by "/"; without the mark.
QString IndexRelativePath(const QString& Folder, const QString& FilePath);

// The index file of Folder and Key, opened for one operation (never written on release); empty
// when it is another user's.
std::unique_ptr<TIniFile> OpenTaxpayerIndex(const QString& Folder, const QString& Key);

// Adds the entries of one declaration file to Index; every taxpayer key written goes into
// KeyList (upper-cased) when given. A file that is no declaration container adds nothing;
// a damaged entry ends the reading of its file, entries before it stay.
void IndexDataFile(const QString& Folder, TIniFile& Index, const QString& FilePath, QSet<QString>* KeyList);

// After a save: takes the file out of the index of Folder and Key and adds it again, then
// writes the index. False when the index could not be written.
bool UpdateIndexForFile(const QString& Folder, const QString& FilePath, const QString& Key);

// Takes the file out of the index of the year (0 is 2012), writes the index and deletes the
// file; a file already gone is no error. False when the index could not be written.
bool RemoveFileFromIndex(const QString& Folder, const QString& FilePath, int Year);

// Called with each folder as the rebuild's search enters it (its name ends with "/") and before
// each file of the rebuild is read; true stops the rebuild.
using TIndexProgress = std::function<bool(const QString& FileName)>;

struct TIndexRebuild {
    int FilesRead = 0;
    bool Stopped = false;
    bool Written = false;
    // Why the index could not be written, as a message names it ("plik należy do innego
    // użytkownika", "brak uprawnień do zapisu"); empty when it was, or was not to be written.
    QString Failure;
    // With a Failure: the index as the rebuild made it, in memory only (never written), to be
    // shown in its place (IndexTaxpayersOf, IndexFilesOf).
    std::shared_ptr<TIniFile> Unwritten;
};

// Reads every declaration file of the year in Folder and its subfolders into the index
// (emptied first with Clear), drops the taxpayers no file names any more, marks the index
// complete and writes it. A rebuild stopped while it reads writes what it read but neither
// drops taxpayers nor marks the index complete, so the next chooser finishes the work; one
// stopped while it searches has read nothing and leaves the index as it was.
TIndexRebuild RebuildIndex(const QString& Folder, int Year, bool Clear, const TIndexProgress& Progress = {});

// What the chooser shows: the completion mark (0 when missing) and the taxpayer lines
// ("key=display"), and the file lines ("path=name") of one taxpayer; of the index file, or of an
// index held in memory.
struct TIndexTaxpayers {
    int Version = 0;
    QStringList Lines;
};
TIndexTaxpayers ReadIndexTaxpayers(const QString& Folder, const QString& Key);
QStringList ReadIndexFiles(const QString& Folder, const QString& Key, const QString& TaxpayerKey);
TIndexTaxpayers IndexTaxpayersOf(const TIniFile& Index);
QStringList IndexFilesOf(const TIniFile& Index, const QString& TaxpayerKey);
// Takes the file out of an index held in memory, as RemoveFileFromIndex takes it out of the file.
void TakeFileOutOfIndex(TIniFile& Index, const QString& Folder, const QString& FilePath);

// The display text of an index line "key=display", as shown to the user.
QString IndexLineDisplay(const QString& Line);

// Whether an index line matches a search text: the line in upper case without blanks,
// double quotes, commas, full stops, "/" and "`" must hold the search text (upper-cased by
// the caller, taken as typed). An empty search text matches every line.
bool IndexLineMatches(const QString& Line, const QString& UpperSearch);
