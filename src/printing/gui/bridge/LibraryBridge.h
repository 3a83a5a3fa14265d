#pragma once

#include "printing/StoredTexts.h"

#include <QString>
#include <QStringList>

#include <functional>

class TDocumentSet;
class TFormulData;

namespace FormQel {
class IFeedBack;
class IMain_ver1_0;
struct OleVariant;
} // namespace FormQel

// Printing through the layout library libFormQelModule.so: the document window hands its set
// to the library, whose print window prints, writes a PDF or mails it. The library is loaded
// from the program's folder at the first command (by that path only), bound once and kept
// until UnloadLayoutLibrary; a load that fails is tried again at the next command.

// What the bridge needs of a document window.
struct TLibraryPrintFrame {
    TFormulData* CurrentData = nullptr;
    TDocumentSet* Set = nullptr;
    // The error panel shows the errors of the last calculation.
    std::function<void()> RefreshErrors;
    // Asked before every print; false refuses it.
    std::function<bool()> OnPrint;
    // The document's error text ("W formularzu ... wykryto błędy."), empty without errors.
    std::function<QString(TFormulData*)> CheckDocumentErrors;
    // The user went back from the print to the errors ("Tak"): they stay listed while he
    // mends them.
    std::function<void()> BackToErrors;
};

// How a print window is opened for the frame's current document (the library's and the
// program's own alike).
struct TPrintWindowOpening {
    // The window is made and filled but not shown, and the document's errors are not offered.
    bool DontShow = false;
    // The document is calculated again first (PrepareForPrint); the library's window is
    // filled only so.
    bool Recalc = true;
};

// The command the library's print window starts with (its numbers cross the boundary).
enum class TLibraryPrintAction { Print = 0, Pdf = 1, MailPdf = 2 };

enum class TLibraryPrintResult {
    Unavailable = -1, // the library cannot be used
    NothingDone = 0,  // no document, refused, the user went back to the errors, the library lacks
                      // its export or failed (a failure is said to the user first)
    Shown = 1,        // the library's window was shown (or filled, with DontShow)
};

TLibraryPrintResult ShowLibraryPrintWindow(const TLibraryPrintFrame& Frame, TLibraryPrintAction DefaultAction,
                                           TPrintWindowOpening Opening = {});

// The current document calculated again (only its own modified flag changes) and the error
// panel rebuilt, as before every print.
void PrepareForPrint(const TLibraryPrintFrame& Frame);
// Shows the documents' errors and asks whether to go back to them; true: go back, and the
// frame's BackToErrors has run.
bool GoBackToDocumentErrors(const TLibraryPrintFrame& Frame, const QStringList& Errors);

// Releases the library's main interface and then unloads the library (program end, tests).
void UnloadLayoutLibrary();
// The folder the library is loaded from (the program's folder unless a test sets another);
// the setting goes back to the program's folder with an empty Folder.
void SetLayoutLibraryFolder(const QString& Folder);
// The library's file name ("libFormQelModule.so").
const char* FormQelLibraryFileName();
// The bound main interface, nullptr before binding.
FormQel::IMain_ver1_0* LibraryMain();

// Texts across the boundary.
QString VariantText(const FormQel::OleVariant& Value);
// A variant that owns a copy of Text (UTF-16); free it with VariantClear.
FormQel::OleVariant MakeVariant(const QString& Text);
// An 8-bit text variant of the bytes.
FormQel::OleVariant MakeVariant8(const QByteArray& Bytes);

// The program's callback object for the library: print data in the settings store, sections
// "PrinterParams_" + kind, the printer profiles (kind 0) in the one store of print profiles
// (PrintProfileStore.h); layouts asked for by symbol handed over as data. Reference counted;
// made by FormQelFeedBackClass.
FormQel::IFeedBack* NewFormQelFeedBack();
// Makes the callback object the bridge binds the library with (the window of declaration sets
// installs its own).
extern std::function<FormQel::IFeedBack*()> FormQelFeedBackClass;
