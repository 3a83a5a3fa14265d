#pragma once

#include "declarations/ImportLastYear.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TIniFile;

// The accounting-office program's data as the imports read it: its files are INI texts in
// code page 1250 written on Windows, so every name is looked up without regard to letter
// case, and a name taken from its files must be a plain name inside the data folder.

// True for a name usable as one element of a path: not empty, no "/" or "\", not "." or
// "..", no drive letter.
bool IsPlainKZName(const QString& Name);
// Base (a folder ending with "/") followed by Elements, each plain and each found in any
// letter case; empty when one is not plain or does not exist.
QString FindKZPath(const QString& Base, const QStringList& Elements);
// A folder written by that program: "\" read as "/", "/" at the end; a drive letter or a
// relative name gives the empty text.
QString KZFolderFromWindows(const QString& Value);

// An INI file of the program (code page 1250, read only); a missing file reads empty.
std::unique_ptr<TIniFile> OpenKZIni(const QString& Path);
// The "name=value" lines of Section of the file Path (empty for a missing file).
QStringList ReadKZSection(const QString& Path, const QString& Section);

// Identification keys of the program mapped to ours; other keys unchanged.
QString MapKZKey(const QString& Key);
// "key=value" with the key mapped; a "data..." value "dd-MM-yyyy" becomes its day number
// since 30 December 1899, whatever the locale.
QString ConvertKZLine(const QString& Key, const QString& Value);

// One taxpayer of sPodat.ini [nazwy].
struct TKZTaxpayer {
    QString Folder;    // e.g. DANE0001.OBS
    QString Name;      // display name
    QString ListText;  // "0001. Name"
    int Index = -1;    // position of the line in [nazwy]
};
// The taxpayers of the data folder, sorted by ListText. With DefaultLine an empty list
// gives the program's own data folder DANE0001.OBS.
QList<TKZTaxpayer> ReadKZTaxpayers(const QString& DataFolder, bool DefaultLine);
// Whether an item stays under the search text: the upper-cased search occurs in Key
// upper-cased with blanks, quotes, commas, full stops, slashes and backquotes removed.
bool KZSearchMatches(const QString& Search, const QString& Key);

// The current choice of a taxpayer (or an employee) in the person picker.
struct TResultWyborPodatLubPrac {
    QString Caption;
    QString TaxpayerDir;
    QString TaxpayerFolder;
    QStringList Lines;
    QString EmployeeId;
    QString VariantKey;
    QString VariantName;
    int TaxpayerIndex = -1;
    int EmployeeIndex = -1;
    void Clear() { *this = TResultWyborPodatLubPrac(); }
};
// The [warianty] lines of the taxpayer's danest.dta.
QStringList ReadKZVariants(const QString& TaxpayerDir);
// The employees ([nazwy] of sPra.dta).
QStringList ReadKZEmployees(const QString& TaxpayerDir);
// Fills Choice for a taxpayer (variant) or, with EmployeeLine, an employee: caption, folder
// and the converted identity lines.
void SetKZPersonChoice(TResultWyborPodatLubPrac& Choice, const QString& DataFolder, const TKZTaxpayer& Taxpayer,
                       const QString& VariantLine, const QString& EmployeeLine, int EmployeeIndex);
// The frame's identity lines for Choice under Prefix ("1_" or "2_"): the old lines of that
// prefix go, "nip=" becomes "NIP_PESEL=", and the new lines are added from the last.
void ShowKZChoice(QStringList& IdentityLines, const TResultWyborPodatLubPrac& Choice, const QString& Prefix);
// The two choices behind the wizard's home-tab lines (KZIdentityLines, NewDeclarationModel.h).
TResultWyborPodatLubPrac& KZTaxpayerChoice();
TResultWyborPodatLubPrac& KZSpouseChoice();
// The folder of the taxpayer chosen last in either picker.
QString& LastKZTaxpayerFolder();

// A form chosen in the form picker.
struct TResultWyborFormularzaKZ {
    QString TaxpayerFolder;
    QString TaxpayerDir;
    QString YearDir;
    QString FormId;
    QString FormKind;
    QString FormCaption;
    int TaxpayerIndex = -1;
    int FormIndex = -1;
};
// One form of a taxpayer's DANEFORM.FRI.
struct TKZFormLine {
    QString YearKey;  // year (four digits) followed by the form key
    QString Kind;
    QString Caption;
};
QList<TKZFormLine> ReadKZForms(const QString& DataFolder, const QString& TaxpayerFolder, int Year,
                               const QStringList& Kinds);
// The choice for a form line of a taxpayer.
TResultWyborFormularzaKZ MakeKZFormChoice(const QString& DataFolder, const TKZTaxpayer& Taxpayer,
                                          const TKZFormLine& Form, int FormIndex);
// The kinds of 2011 returns the import offers, and of the PIT-5 forms.
QStringList KZReturnKinds2011();
QStringList KZPit5Kinds();

// The "P<number>=value" lines of a form as field lines "<number>=\"value\"".
QStringList KZFieldLines(const QStringList& Lines);

// A 2011 return (or its whole set) of the accounting-office program.
class TImport2011KZ : public TImport2011 {
public:
    // The data folder of the program (LocateKZProgram), ending with "/".
    QString DataFolder;
    std::unique_ptr<TResultWyborFormularzaKZ> Choice;

    bool ReadSource() override;
};
