#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QObject;
class QWidget;
class TFormulField;

// The program help archive: "HELP" + the program's name + ".HTA" ("HELPTavo2012NG.HTA"),
// a file beside the program or the embedded resource.
QString ProgramHelpArchive();
// The help index "helpindex.txt" of the program help archive (NAME=VALUE lines); empty when
// the archive has none. Throws the archive's Polish messages for a damaged archive.
QStringList LoadHelpIndex();
// The value of Name in Index (letter case ignored, first line wins), else Name itself.
QString HelpIndexLookup(const QStringList& Index, const QString& Name);

// The help page of Field in the help window; true when a window was shown. Frame is the
// calling frame (owner of the help window). Tries the program help archive (by the help
// index), then the help archive of the field's form definition.
bool ShowFieldHelp(QWidget* Frame, TFormulField* Field);
// ShowFieldHelp, and where the form has no field pages a Polish message that says so.
void ShowFieldHelpOrTell(QWidget* Frame, TFormulField* Field);
// The program help's page on the form's fields ("pit37.htm"), empty when it has none.
QString FormHelpPage(const QString& FormSymbol);
// Asked by F1 before the window's context help: true when it showed the help itself (the
// field being edited answers with its own page).
using TFieldContextHelpHook = std::function<bool(QWidget* Focus)>;
const TFieldContextHelpHook& FieldContextHelpHook();
// Installs Hook (an empty one: none); returns the previous one so that a test can put it back.
TFieldContextHelpHook InstallFieldContextHelpHook(TFieldContextHelpHook Hook);
// The same for a form symbol and field names given as texts (the document frame's help
// command for a document without a current field passes an empty Symbol).
bool ShowFieldHelpFor(QWidget* Frame, const QString& FormSymbol, const QString& HelpTopic, const QString& Symbol,
                      const QString& SubSymbol, const QString& DocHelpArchive, const QString& DocHelpPage);

// "Pomoc do programu": the program help archive in the help window; a ".chm" file beside the
// program goes to the desktop. False (without a message when Silent) when there is neither.
bool ShowProgramHelp(bool UseChm, QWidget* Window, bool Silent);
// "Historia aktualizacji": <program>hist.hta or <program>hist.htm beside the program.
bool ShowUpdateHistory(QWidget* Window);
// The table of double-taxation treaties for Year (2012 only); the text-not-yet-available
// notice otherwise and whenever it cannot be shown.
void ShowDoubleTaxTreatiesHelp(QWidget* Owner, int Year);

// Help contexts: a window or command carries its context number as the dynamic property
// "helpContext"; F1 opens the page that "helpcontexts.txt" of the program help archive gives
// the nearest context up from Widget.
inline constexpr char HelpContextProperty[] = "helpContext";
// Sets the contexts of the named children (objectName -> context) of Form, and of Form
// itself when Own is not 0. Forms already set up are skipped.
void SetHelpContexts(QObject* Form, int Own, const QList<QPair<QString, int>>& Children);
// The context of Widget or of its nearest parent that has one; 0 when none.
int HelpContextOf(const QObject* Widget);
// The page#anchor of Context in "helpcontexts.txt"; empty when none.
QString HelpContextPage(int Context);
// F1: the help page of the nearest context up from Widget, else the program help's start
// page. True when a help window was shown.
bool ShowContextHelp(QWidget* Widget);
// The same for a context number (0: the start page); Owner owns the messages.
bool ShowContextHelp(int Context, QWidget* Owner);

// The menu tables: the context of a menu item by its name (upper-cased), from the main-menu
// table, or from the print-menu table with Print; 0 when the table has no such item.
int MenuHelpContext(const QString& ItemName, bool Print);
// Every action below Root (menus and their sub-menus, by objectName) gets the context of the
// print-menu table when MenuName is not "Okno", else of the main-menu table.
void SetMenuHelpContexts(QObject* Root, const QString& MenuName);
