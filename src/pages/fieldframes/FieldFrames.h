#pragma once

#include <QRect>
#include <QString>

#include <functional>

class QObject;
class QWidget;
class TCustomFormulCalc;
class TFormulEditManager;
class TFormulField;
class TFrame_FormulField;

// The sub-field editors by the names the tax-form units answer to user-interface code 1
// (the core has no widgets, so the units name a frame and the screens make it). A factory
// makes a frame, so whatever it makes answers the field editor's calls.
using TFieldFrameFactory = std::function<TFrame_FormulField*(QObject* Owner, TFormulEditManager* Manager,
                                                             const QRect& R, TFormulField* Field,
                                                             TCustomFormulCalc* Calc)>;
// Whether a special frame shows everything the sub-fields of Field hold; when it does not, the
// position opens in the generic sub-field editor, which shows each sub-field.
using TFieldFrameShows = std::function<bool(TFormulField* Field, TCustomFormulCalc* Calc)>;
// A second registration of a name replaces the first. Without Shows the frame shows all.
void RegisterFieldFrame(const QString& Name, const TFieldFrameFactory& Factory, const TFieldFrameShows& Shows = {});
// The factory of Name, or an empty one.
TFieldFrameFactory FindFieldFrame(const QString& Name);
// The program's own frames (once; later calls do nothing).
void RegisterStandardFieldFrames();

// What the document window does before the editor opens on Field (the manager's
// OnBeforeOpenEditor): a click on a sub-field opens the frame of its position; the unit of
// the document names a special frame, else (or when that frame cannot show what the
// sub-fields hold) a position with sub-fields gets the generated editor, owned by PageContainer. nullptr leaves the plain editor, also when anything fails.
QWidget* RequestFieldFrame(QObject* Owner, QWidget* PageContainer, TFormulEditManager* Manager, TFormulField* Field,
                           const QRect& R, TCustomFormulCalc* Calc);

// The field help of a frame: the help windows fill the hook; while it is empty, and when it
// fails, the text-not-available notice is shown. The hook's result is the help's result.
using TFieldHelpProc = std::function<bool(QWidget* Owner, TFormulField* Field)>;
// Installs Hook (an empty one: none); returns the previous one so that a test can put it back.
TFieldHelpProc InstallFieldHelpHook(TFieldHelpProc Hook);
bool ShowFrameFieldHelp(QWidget* Owner, TFormulField* Field);
