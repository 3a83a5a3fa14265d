#pragma once

#include "formmodel/document/FormulData.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Helpers of the page view's tests.

// The lines of a text definition under tests/fixtures/ (UTF-8) or resources/definitions/.
QStringList FixtureDefinitionLines(const QString& Relative);
// A document of that definition, active (so that page panels build on it).
std::unique_ptr<TFormulData> LoadFixtureDocument(const QString& Relative);
class TFormulEditManager;
class TFormulScrollBox;

// A document of the fixture definition shown in a page view (900 x 600, 100 %) with its edit
// manager, the view focused: what the field-editing tests type into.
struct TEditingPage {
    std::unique_ptr<TFormulData> Doc;
    std::unique_ptr<TFormulScrollBox> Box;
    std::unique_ptr<TFormulEditManager> Manager;
    TEditingPage(const QString& Relative);
    ~TEditingPage();
};

class TForm_FormWindow;
class TForm_MainFormFormul;

// The set tests/fixtures/shell/pit37_set.txt opened as the batch switch DTX opens it: the main
// form on a copy of the file in a test folder, its one document window shown at 1280 x 900.
// Window is null when the program did not open exactly one window.
struct TOpenedPit37Set {
    std::unique_ptr<QTemporaryDir> Dir;
    QString SetFile;  // the copy the window opened
    std::unique_ptr<TForm_MainFormFormul> Main;
    TForm_FormWindow* Window = nullptr;
    // Fixture: a set under tests/fixtures/ to open in place of the plain PIT-37.
    explicit TOpenedPit37Set(const QString& Fixture = QStringLiteral("shell/pit37_set.txt"));
    ~TOpenedPit37Set();
};

class TFrame_FormulWindow;
// The frame of the opened set, its window active (an editor opens only in an active window)
// and its menus up to date; nullptr when no window opened.
TFrame_FormulWindow* frameOf(const TOpenedPit37Set& Opened);

// Clicks the field Symbol of D on its page in View (scrolled there first).
void ClickField(TFormulScrollBox* View, TFormulData* D, const char* Symbol);
class TFormulPanel;
class TFrame_FormulWindow;
// The set file SetFile opened into Reference as data only (no page views), calculated; its
// first document, or nullptr.
TFormulData* OpenReferenceSet(TFrame_FormulWindow& Reference, const QString& SetFile);
// Every field of Ref has its twin in Doc with the same value text; the number of computed
// fields with a value that were compared.
int ExpectSameValues(TFormulData* Doc, TFormulData* Ref);
// The computed fields of Page show what their document holds; how many show a value.
int ExpectPageShowsComputed(TFormulPanel* Page);

// Page Page of Doc painted by a panel at Zoom percent, sized as the sheet.
QImage RenderPage(TFormulData* Doc, int Page, double Zoom);

// Compares Actual with the PNG tests/fixtures/pages/<Name>.png: passes when at most 0.2 % of
// the pixels differ by more than 40 levels in a channel. On failure the actual image and a
// diff image are written to the test folder and the message says where. With
// TAVO_UPDATE_GOLDEN=1 in the environment the fixture is (re)written instead.
::testing::AssertionResult MatchesGolden(const QImage& Actual, const QString& Name);
