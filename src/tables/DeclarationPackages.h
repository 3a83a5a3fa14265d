#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TFormulData;

// The edition packages beside the program and the links of the start panel: the readers of
// "KRS.htm", "INFOEx.htm" and "dodajOPP.txt", the information package (the program's name
// with "_html.zqf"), the argument parser of the HTML commands and the OPP list page they
// build. Every reader takes outside bytes: damaged input leaves the settings as they were
// or at their defaults, never a crash.

// What the edition says beyond the program-wide OPP package.
struct TOppEditionFlags {
    bool FieldsLocked = false;       // the OPP fields hold the featured organisation
    bool LowerLimitGiven = false;    // "dolnyLimitOPP" was set
};
TOppEditionFlags& OppEditionFlags();

// "KRS.htm": the featured KRS, the exclusive / no-random flags, the field lock and the
// lower limit of the 1 % amount.
void ReadKrsLines(const QStringList& Lines);
// "INFOEx.htm": the detailed purpose, every byte 0xFF a line break (CR LF).
void ReadInfoExBytes(const QByteArray& Bytes);
// "dodajOPP.txt": KRS numbers of hidden organisations to show all the same.
void ReadAddedOppBytes(const QByteArray& Bytes);

// What reading the packages found, for the start panel.
struct TPackageResult {
    bool PortalMenu = false;      // the portal has "index_menu.html"
    bool InfoTop = false;         // the information archive "infoTop.hta" is in memory
    bool OdAutora = false;        // a welcome text ("odAutora.hta") longer than 10 bytes
};
// Reads the portal package (in-memory "portal.hta") and the information package FileName
// (the program's name with "_html.zqf"; nothing when it does not exist). Errors are
// swallowed: what was read stays, the rest is left as designed.
TPackageResult ReadEditionPackages(const QString& InfoPackageFile);
// The information package beside the program: the program's name with "_html.zqf".
QString EditionInfoPackageFile();

// Name=value items of an HTML command's argument text, split at "&", blanks and control
// characters; double quotes enclose an item ("" inside stands for one quote).
QList<QPair<QString, QString>> ParseHtmlCommandArgs(const QString& Args);
// The value of Name (letter case ignored) among Items; empty when none.
QString HtmlArg(const QList<QPair<QString, QString>>& Items, const QString& Name);

// "PITHTMLProc" with cmd=BPW: the data text of an OPP transfer slip from the arguments,
// every value quoted by the data-text writer; empty for any other command.
QStringList BpwDataText(const QString& Args);

// "cmd:tworzspis?": the list items of up to Count (0: all) organisations whose KRS and name
// both do not occur in PageText, names and numbers escaped.
class TSpisOPP;
QString OppListItems(TSpisOPP& List, const QString& PageText, int Count);
