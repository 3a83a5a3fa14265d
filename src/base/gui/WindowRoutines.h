#pragma once

#include <QEvent>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>
#include <initializer_list>

class QDialog;
class QEvent;
class QString;
class QObject;
class QLineEdit;
class QMenu;
class QWidget;

// The window routines the pages, the shell, the declarations and printing share: handlers
// that see every event of the application before it is delivered, owner windows of tool
// and popup windows, the one road by which modal dialogs run, and keeping windows on the
// screen.

// Sees Event on its way to Receiver; Handled = true consumes it.
using TAppMessageHandler = std::function<void(QObject* Receiver, QEvent* Event, bool& Handled)>;

// Registers Handler under Owner for the kinds of event in Types, the only ones it is offered
// (one handler per owner; a second registration of the same owner is ignored). Handlers are
// asked in the order they were registered until one consumes the event. A handler whose
// owner is destroyed is never called again.
void AddAppMessageHandler(QObject* Owner, std::initializer_list<QEvent::Type> Types, TAppMessageHandler Handler);
// Takes the handler of Owner out; nothing when there is none.
void RemoveAppMessageHandler(QObject* Owner);
// How many handlers are registered (tests).
int AppMessageHandlerCount();

// Form stays on top of OwnerForm's window and goes with it (a transient parent); nullptr
// removes the owner. Nothing for a null Form.
void SetFormOwner(QWidget* Form, QWidget* OwnerForm);

// The window a new window of the program belongs to: Preferred's window when given (and
// shown), else the modal dialog in front, else the active window, else the window of the
// command that runs (TCommandWindow), never Except. A window owned by the modal dialog in front
// takes input while the dialog runs; one owned by anything else would not.
QWidget* OwnerWindowFor(QWidget* Preferred = nullptr, const QWidget* Except = nullptr);

// The window a command of the user works in, for as long as the object lives (the innermost of
// nested ones holds): a window the command opens while no window of the program is active (one
// of its dialogs just closed, and the window manager has not yet given the keyboard back to the
// window under it) belongs to that window, not to none.
class TCommandWindow {
public:
    explicit TCommandWindow(QWidget* Window);
    ~TCommandWindow();
    TCommandWindow(const TCommandWindow&) = delete;
    TCommandWindow& operator=(const TCommandWindow&) = delete;
    // The window of the innermost command running; none outside every command.
    static QWidget* Current();

private:
    QPointer<QWidget> m_previous;
};
// Shows Form in front of the window it belongs to (OwnerWindowFor(Owner, Form)), restored
// when it was minimised, raised and, with Activate, with the keyboard.
void ShowInFront(QWidget* Form, QWidget* Owner = nullptr, bool Activate = true);
// Shows Form as a window of its own, owned by none: restored when it was minimised, raised
// and given the keyboard.
void ShowOnItsOwn(QWidget* Form);
// Runs Step once Form's window is first exposed (mapped, and taken by the window manager),
// after what the expose asks to be painted; at once when Form is shown already, or is not
// to be shown (hidden or minimised). Step goes with Form when Form goes before that; every
// step asked for runs, also where several wait for the same window.
void WhenExposed(QWidget* Form, std::function<void()> Step);
// Closes the pop-ups still open and ends a mouse or keyboard grab still held (by the menu or
// the tool button that started a command) before a modal window takes the input.
void ReleaseInputGrabs();
// Leaves the ties Qt makes between Menu and each item added to it (the item's signals to the
// menu: its triggered() and hovered()) until the menu first opens, or a native menu bar takes
// it. The items are in the menu all along, with their keys and places; a menu that is never
// opened never needs the ties. Call it as the menu is made, before items go in.
void DeferMenuItems(QMenu* Menu);

// Runs Dialog modally and returns its result (QDialog::Accepted, Rejected or a done()
// code). Every modal dialog of the program opens here, so that a test can put a script in
// place of the user: the script gets the dialog, works its controls and returns the result.
// A dialog without a parent belongs to the window in front (OwnerWindowFor); pop-ups and
// grabs left open are released first (ReleaseInputGrabs).
int RunDialog(QDialog& Dialog);
using TDialogRunner = std::function<int(QDialog& Dialog)>;
// Installs Runner in place of exec(); an empty one restores exec(). Returns the previous.
TDialogRunner SetDialogRunner(TDialogRunner Runner);

// The one-line input box: Caption, Prompt and Value; true with Value set when the user
// confirmed it (through RunDialog).
bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value, QWidget* Parent = nullptr);

// The edit's whole text is selected whenever Target (the edit, or the combo box that holds it)
// takes the focus, so that typing replaces it.
void SelectAllOnFocus(QWidget* Target, QLineEdit* Edit);

// Keeps the widget that has the keyboard and gives the keyboard back to it when it goes out
// of scope (after a dialog), when that widget is still shown.
class TFocusKeeper {
public:
    TFocusKeeper();
    ~TFocusKeeper();
    TFocusKeeper(const TFocusKeeper&) = delete;
    TFocusKeeper& operator=(const TFocusKeeper&) = delete;

private:
    QPointer<QWidget> m_focus;
};

// Esc closes the window, as it closes a dialog: for tool and information windows that are
// not dialogs.
void CloseOnEscape(QWidget* Form);

// The available geometry of the screen that holds Point (else the primary screen's).
QRect AvailableScreenRect(QPoint Point);
// Moves Form so that its frame lies on the available geometry of its screen.
void KeepOnScreen(QWidget* Form);
// The position (and, WithSize, the size) of a tool window kept under Section of the program's
// settings ("Left", "Top", "Width", "Height"); a stored size below the window's minimum or
// absurdly large is ignored, a position off-screen is pulled back.
void RestoreWindowPlace(QWidget* Form, const QString& Section, bool WithSize);
void StoreWindowPlace(const QWidget* Form, const QString& Section, bool WithSize);
// R moved (not resized, unless larger) so that it lies inside Area.
QRect FitRectInto(QRect R, const QRect& Area);

// Sends Key as a key press (and release) to Receiver later, as a re-posted key message.
void PostKey(QObject* Receiver, int Key, int Modifiers = 0);
// A search box above a list hands the keys that walk a list (Page Up, Page Down, End, Home,
// Up, Down; without Shift, Ctrl or Alt) on to the list: true when Event was such a key
// press and went to List (the caller consumes it).
bool ForwardListWalkKey(QEvent* Event, QObject* List);

// The one icon of Key for every window that shows it, made by Make the first time (and again
// once Owner, when given, has gone). Qt caches the pixmaps drawn from an icon under its own
// pictures, for good: an icon made anew for each window would leave each window's pixmaps in
// that cache after the window has gone. The icons go with the application.
QIcon SharedIcon(const QString& Key, const std::function<QIcon()>& Make, const QObject* Owner = nullptr);
