#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QWidget;

// The help-context manager: when a window becomes active for the first time, it gets the help
// contexts of its class (the form, named controls, menu items), and F1 anywhere opens the help
// page of the nearest context up from the focus (FieldHelp.h).

// Sets the contexts of Form by its class, the first matching class of the table winning (a
// subclass before its base); a form is set up once. A class Qt knows by name matches its
// subclasses too, any other class only a form of exactly that class. Forms of other classes
// are remembered as seen all the same.
void HelpContextsForForm(QWidget* Form);
// Adds a class to the table ahead of the built-in rows (a window of another library).
void RegisterHelpContextSetup(const QString& ClassName, std::function<void(QWidget* Form)> Setup);
// Takes the added rows of ClassName out of the table again (a library unloaded, a test ended).
void UnregisterHelpContextSetup(const QString& ClassName);
// Window activation and F1 for the whole application (in an open menu, the page of the item
// under the cursor); nothing when already installed.
void InstallHelpManager();
