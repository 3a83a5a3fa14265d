#pragma once

#include <QString>

#include <memory>

class QObject;

// A question-and-answer socket for the desktop walk (tests/desktop): the walk drives the
// program with real input through the X server and asks here only where things are drawn
// and what a field holds. Only a program built with the CMake option TAVO_TEST_PROBE holds it
// (the test tree's; the shipped program never), and it listens only when the environment
// variable TAVO_TEST_PROBE names a socket path, never otherwise, and changes nothing in the
// program but the trust of its connections, when asked ("trust").
//
// What is "visible" below is shown in a window the window system has put on the screen
// (exposed): a window only asked to be shown, not yet mapped by the window manager, takes no
// click, and nothing in it is told.
//
// One request per line, one answer line each:
//   state                 active window, modal, popup, focus and its screen rectangle (focusat),
//                         current document and edited field
//   field SYM [SUB|#N]    screen rectangle "x y w h" of a field on the current page view (#N: the
//                         N-th box of a choice field), or "none"
//   box SYM [SUB]         screen rectangle of the box the field is drawn in with its label, or
//                         "none"
//   value SYM [SUB]       the field's value text
//   shows SYM [SUB]       the text the page shows for the field (its value, or a proposal)
//   button TEXT           screen rectangle of a visible, enabled button with that caption
//   item TEXT             screen rectangle of a visible list row containing TEXT
//   cells TEXT            "x y w h" of the first visible list or table row with a cell containing
//                         TEXT (its first cell), then each cell's text, all tab-separated
//   message               "=" and the text of the message box in front (line breaks as \n,
//                         backslashes doubled), or "none"
//   tip                   "=" and the text of the balloon (tool tip) shown, or "none"
//   marked SYM [SUB|#N]   "yes" while the page view frames the field (the hover frame)
//   text                  the text of the focused edit box
//   label NAME            "=" and the text of the visible label of that object name, or "none"
//   menu TEXT             screen rectangle of a menu bar title or of an item of the open menu
//                         whose caption starts with TEXT
//   enabled TEXT          "yes" or "no" (grey) of the item "menu TEXT" finds, or "none"
//   chain NAME            class and screen rectangle of a visible widget and of each parent
//   tab TEXT              screen rectangle of a visible tab with that caption
//   widget NAME           screen rectangle of a visible widget of that object or class name
//   shown NAME            "yes" when the active window shows a widget of that name, else "no"
//   checked NAME          "yes", "no" or "grey" (undecided) of a visible check box or option
//                         button of that object name, or "none"
//   under NAME            "yes" once the program has seen the pointer enter that visible widget
//                         (and not leave it), "no", or "none"
//   view                  screen rectangle of the current page view and its scroll position
//   shot PATH             a capture of the whole screen from the display server, as PNG
//   trust PATH            the certificates of the PEM file PATH are trusted from now on by the
//                         connections that verify against the system's (a test gateway's)
class TTestProbe {
public:
    // Starts listening when TAVO_TEST_PROBE is set; nullptr otherwise.
    static std::unique_ptr<TTestProbe> StartFromEnvironment();
    ~TTestProbe();

    // The answer to one request line (without its line break).
    static QString Answer(const QString& Request);

private:
    TTestProbe() = default;
    QObject* m_server = nullptr;  // the listening socket
};

// The probe's socket (QtNetwork, loaded with the program's network part when the probe is
// asked for): listens at Path, only for this user, and answers each request line with
// Answer. nullptr when it cannot listen.
QObject* ListenTestProbe(const QString& Path, QString (*Answer)(const QString& Request));
