// The dialog that sets up PDF output: the sheet (a named size, any size or a model printer's),
// the margins in millimetres, the folder for the files, opening the folder or the viewer, and
// attaching the file to an e-mail. The PDF printer fills it, runs it and takes the results.
#pragma once

#include "layoutlib/print/Printers.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace formqel {

class TPDFPrinterSetupForm : public QDialog {
public:
    explicit TPDFPrinterSetupForm(QWidget* Parent = nullptr);
    ~TPDFPrinterSetupForm() override;

    // Runs the dialog through the library's dialog runner; true when closed with "Akceptuj".
    bool Execute();
    // The model printer, a printer of the system made on first use unless one was given.
    TTARVIKLIBCustomPrinter* Printer();
    void SetPrinter(TTARVIKLIBCustomPrinter* P);
    bool UsePrinter() const { return FUsePrinter; }
    void SetUsePrinter(bool Value);
    // The size entry shown, by its name.
    QString PaperSize() const;
    void SelectPaperSize(const QString& Name);
    void SelectPrinter(const QString& Name);

    QSpinBox *e_SheetWidth, *e_SheetHeight, *e_MargLeft, *e_MargTop, *e_MargRight, *e_MargBottom;
    QCheckBox *cb_ViewPDF_default, *c_OpenFolder, *c_emailAttached;
    QRadioButton *rb_tempDir, *rb_Folder;
    QLineEdit* e_FolderName;
    QComboBox *c_PaperSize, *c_PrinterList;
    QPushButton *b_printerSetup, *b_FolderName;
    // Shown when the print server does not answer: the model printers could not be read, or the
    // one chosen could not be asked.
    QLabel* l_PrintersUnread;

    // Fills the form from the printer's settings, runs it and takes the results back.
    static bool ExecuteFor(TTARVIKLIBPDFPrinter& Printer, QWidget* Parent);

private:
    void UpdateForm();
    void SelectByValues();
    void ChooseFolder();
    // Runs Step; a print server that does not answer is said on l_PrintersUnread.
    void AskingPrinter(const std::function<void()>& Step);
    void SayPrintServerSilent(const QString& Text);
    bool FUsePrinter = false;
    bool IsUpdateForm = false;
    TPrinterRef FPrinter;
    QList<QLabel*> FLabels;
};

// How the library runs a modal dialog (QDialog::exec unless a test scripts it) and asks for a
// folder (the system's chooser unless scripted; empty: cancelled).
// Each Install returns the previous one so that a test can put it back.
using TLibDialogRunner = std::function<int(QDialog& Dialog)>;
using TLibFolderChooser = std::function<QString(QWidget* Parent, const QString& Start)>;
const TLibDialogRunner& LibDialogRunner();
TLibDialogRunner InstallLibDialogRunner(TLibDialogRunner Runner);
const TLibFolderChooser& LibFolderChooser();
TLibFolderChooser InstallLibFolderChooser(TLibFolderChooser Chooser);

}  // namespace formqel
