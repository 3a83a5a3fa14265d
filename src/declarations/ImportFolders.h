#pragma once

#include <QString>

// Where the imports find last year's declaration files and the accounting-office program.

// The folder of last year's declaration files: the setting "UserFolders"/"ImportPopDir", else
// the documents folder of last year's program (settings of product key "TAVO2011NG"), else
// this year's documents folder.
QString GetImportPopDir();
// The product key whose settings GetImportPopDir reads as last year's ("TAVO2011NG").
inline constexpr char LastYearProductName[] = "TAVO2011NG";

// The folders of the accounting-office program set on the folders page ("Folders"/"KZDir"
// and "KZDataDir", machine-wide); empty when unset.
QString GetKZDir();
QString GetKZDataDir();

// What LocateKZProgram found: the program folder and the data folder (ending with "/" or
// empty) and whether the program is there (its FORMUL.INI, in any letter case, exists in the
// program folder).
struct TKZProgram {
    QString ProgramDir;
    QString DataDir;
    bool Found = false;
};
// Finds the program once per run: the keys "katalog" and "kat_danych" of section
// "Formularze" of a win.ini beside this program (else of the one in GetKZDir), overridden by
// GetKZDir and GetKZDataDir when those are set; a folder that does not exist, or a Windows
// path with a drive letter, counts as not found. Later calls return at once until ResetKZProgram.
const TKZProgram& LocateKZProgram(int Year);
// What was found; the first call looks when nothing has (an error of the search: not found).
const TKZProgram& KZProgram();
// Forgets the result, so that the next LocateKZProgram (or KZProgram) looks again (new folders set).
void ResetKZProgram();
