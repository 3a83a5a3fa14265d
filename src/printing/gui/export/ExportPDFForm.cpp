/*
 * Asks the user which documents to put in a PDF, writes them, and can open the file or mail it.
 * Two kept dialogs of one class serve the two jobs: ExportToPDF runs the first, and
 * ExportToPDFForMail sets up the second with PrepareForMail before each run. The OK button goes
 * through TryAccept, so the name is checked before the dialog closes. The callers then read the
 * name, the choice of documents and the printer resolution from the dialog and pass them to
 * WritePDF, which shows a failure. MailAsPDF wraps the mail path, supplying the attachment's name
 * and starting the mail program.
 */
#include "printing/gui/export/ExportPDFForm.h"

#include "base/DesktopMail.h"
#include "base/Folders.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/FormPlacement.h"
#include "base/gui/WindowRoutines.h"
#include "base/gui/print/PrintSupport.h"
#include "printing/gui/export/PdfExport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The check box takes this value once, when a dialog is built; TryAccept stores the box's state
// back here.
bool PDFAutoLaunch = false;

namespace {

const QString kWarning = QStringLiteral("UWAGA!");

// Puts a caption and its field in one row on a panel of their own, so hiding the returned panel
// hides the whole row. The buddy makes the caption's & shortcut move the focus to Field, which
// takes the spare width.
QWidget* labelled(QWidget* Parent, const QString& Caption, QWidget* Field, QWidget* Extra = nullptr)
{
    auto* panel = new QWidget(Parent);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(Caption, panel);
    label->setBuddy(Field);
    row->addWidget(label);
    row->addWidget(Field, 1);
    if (Extra)
        row->addWidget(Extra);
    return panel;
}

} // namespace

TForm_ExportPDF0::TForm_ExportPDF0(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("Form_ExportPDF"));
    setWindowTitle(QStringLiteral("Eksport do *.PDF"));
    auto* layout = new QVBoxLayout(this);
    // The dialog keeps to its size hint, so it shrinks or grows when PrepareForMail hides or shows
    // parts.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FilenameEdit = new QLineEdit(this);
    FilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
    FilenameEdit->setMinimumWidth(360);
    FilenameButton = new QToolButton(this);
    FilenameButton->setText(QStringLiteral("..."));
    QObject::connect(FilenameButton, &QToolButton::clicked, this, [this] { ChooseFile(); });
    p_ToFile = labelled(this, QStringLiteral("&Do pliku:"), FilenameEdit, FilenameButton);
    p_ToFile->setObjectName(QStringLiteral("p_ToFile"));
    layout->addWidget(p_ToFile);

    c_PrinterList = new QComboBox(this);
    c_PrinterList->setObjectName(QStringLiteral("c_PrinterList"));
    c_PrinterList->addItem(QStringLiteral("Bez drukarki"));
    const QStringList printers = PrintSupport::PrinterNames();
    c_PrinterList->addItems(printers);
    const int current = printers.indexOf(PrintSupport::DefaultPrinterName());
    if (!printers.isEmpty()) {
        // Item 0 is "Bez drukarki", so printer n of the list is item n + 1: with printers A and B
        // and B the default, indexOf gives 1 and item 2 is selected. A default that is not in the
        // list gives -1, and the first printer is taken.
        c_PrinterList->setCurrentIndex(current >= 0 ? current + 1 : 1);
        PrinterOptimised = true;
    }
    // The activated signal comes only from the user's choice, not from setCurrentIndex, which is
    // why PrinterOptimised is set by hand above.
    QObject::connect(c_PrinterList, &QComboBox::activated, this, [this](int Index) { printerChosen(Index); });
    p_PrinterList = labelled(this, QStringLiteral("&Optymalizuj na drukarkę:"), c_PrinterList);
    p_PrinterList->setObjectName(QStringLiteral("p_PrinterList"));
    // Hiding the row does not undo the selection: PrinterResolution still asks the printer
    // selected above.
    p_PrinterList->setVisible(false);
    layout->addWidget(p_PrinterList);

    auto* p_main = new QWidget(this);
    p_main->setObjectName(QStringLiteral("p_main"));
    auto* main = new QVBoxLayout(p_main);
    main->setContentsMargins(0, 0, 0, 0);
    rg_CoEksportowac = new QGroupBox(QStringLiteral(" Co eksportować? "), p_main);
    rg_CoEksportowac->setObjectName(QStringLiteral("rg_CoEksportowac"));
    auto* radios = new QVBoxLayout(rg_CoEksportowac);
    for (const QString& caption : {QStringLiteral("&1. Tylko widoczny dokument"), QStringLiteral("&2. Wszystkie otwarte dokumenty"),
                                   QStringLiteral("&3. Jeśli to dokument należący do zestawu to cały zestaw")}) {
        auto* item = new QRadioButton(caption, rg_CoEksportowac);
        radios->addWidget(item);
        Items.push_back(item);
    }
    Items.front()->setChecked(true);
    main->addWidget(rg_CoEksportowac);
    c_AutoLaunch = new QCheckBox(QStringLiteral("Po eksporcie uruchom domyślną przeglądarkę pliku PDF"), p_main);
    c_AutoLaunch->setObjectName(QStringLiteral("c_AutoLaunch"));
    c_AutoLaunch->setChecked(PDFAutoLaunch);
    main->addWidget(c_AutoLaunch);
    b_ShowPDF = new QPushButton(QStringLiteral("Pokaż formularz(e) w domyślnej przeglądarce PDF"), p_main);
    b_ShowPDF->setObjectName(QStringLiteral("b_ShowPDF"));
    b_ShowPDF->setToolTip(QStringLiteral("Pozwala na przeglądanie dokumentu przed wysłaniem."));
    // Without this the button would become the default while focused, and Enter would start the
    // preview instead of "Eksportuj".
    b_ShowPDF->setAutoDefault(false);
    b_ShowPDF->setVisible(false);
    QObject::connect(b_ShowPDF, &QPushButton::clicked, this, [this] { showPdf(); });
    main->addWidget(b_ShowPDF);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("&Eksportuj"), p_main);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    // Connected to TryAccept and not to accept, so that a bad file name leaves the dialog open.
    QObject::connect(Button1, &QPushButton::clicked, this, [this] { TryAccept(); });
    Button2 = new QPushButton(QStringLiteral("Anuluj"), p_main);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    QObject::connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    Button3 = new QPushButton(QStringLiteral("&Pomoc"), p_main);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setVisible(false);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    main->addLayout(buttons);
    layout->addWidget(p_main);
}

// Deleting a radio button also takes it out of its group box and layout, so only the vector needs
// tidying. Count must be at least 1: the first item is the checked one, and removing it would
// leave nothing selected.
void TForm_ExportPDF0::KeepItems(int Count)
{
    while (int(Items.size()) > Count) {
        delete Items.back();
        Items.pop_back();
    }
}

QString TForm_ExportPDF0::FileName() const
{
    return FilenameEdit->text().trimmed();
}

void TForm_ExportPDF0::SetFileName(const QString& Name)
{
    FilenameEdit->setText(Name);
}

// The order of the items differs from the order of the enum: the second item (index 1) gives
// pw_OpenDocuments, which is 2, and the third (index 2) gives pw_DocumentSet, which is 1. Do not
// return the index itself.
int TForm_ExportPDF0::GetWhat() const
{
    for (size_t i = 0; i < Items.size(); ++i) {
        if (!Items[i]->isChecked())
            continue;
        return i == 1 ? pw_OpenDocuments : i == 2 ? pw_DocumentSet : pw_VisibleDocument;
    }
    return pw_VisibleDocument;
}

// Creates the printer device anew on each call just to ask for its resolution. The 0 returned for
// "Bez drukarki", or when no device could be made, becomes DefaultPdfResolution in RenderPdf.
int TForm_ExportPDF0::PrinterResolution() const
{
    if (!PrinterOptimised || c_PrinterList->currentIndex() <= 0)
        return 0;
    const std::unique_ptr<TPrinterDevice> printer = PrintSupport::CreatePrinter(c_PrinterList->currentText());
    return printer ? printer->Resolution() : 0;
}

void TForm_ExportPDF0::printerChosen(int Index)
{
    PrinterOptimised = Index > 0;
}

void TForm_ExportPDF0::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // once the dialog stands: the name first, and the file dialog when there is none yet
    QTimer::singleShot(0, this, [this] {
        // In the mail variant with a given name the file row is hidden, so there is nothing to
        // focus or to ask for.
        if (!p_ToFile->isVisible())
            return;
        FilenameEdit->setFocus();
        if (FileName().isEmpty())
            ChooseFile();
    });
}

// Cancelling returns Current unchanged, so ChooseFile can put the result straight back into the
// edit without losing what was typed.
QString AskExportFileName(QWidget* Parent, const QString& Title, const QString& Suffix, const QStringList& Filters,
                          const QString& Current)
{
    QFileDialog dialog(Parent, Title);
    // Set before the other properties, as Qt requires for this option.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    UsePolishFileColumns(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Completes a name chosen without an extension: with the suffix "PDF", "zeznanie" becomes
    // "zeznanie.PDF".
    dialog.setDefaultSuffix(Suffix);
    dialog.setNameFilters(Filters);
    if (!Current.isEmpty()) {
        const QFileInfo current(Current);
        // A relative name is resolved against the current folder, so the dialog opens where the
        // file would be written.
        dialog.setDirectory(current.absolutePath());
        dialog.selectFile(current.fileName());
    }
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return Current;
    return dialog.selectedFiles().constFirst();
}

void TForm_ExportPDF0::ChooseFile()
{
    SetFileName(AskExportFileName(this, QStringLiteral("Eksportuj do pliku PDF:"), QStringLiteral("PDF"),
                                  {QStringLiteral("Plik PDF (*.PDF *.pdf)"), QStringLiteral("Wszystkie pliki (*)")}, FileName()));
}

// Returns false even when ChooseFile has just supplied a good name: the user sees it in the edit
// and has to confirm again. Only an empty name calls ChooseFile; an invalid one stays for
// correction.
bool CheckExportFileName(const QString& Name, const std::function<void()>& ChooseFile)
{
    if (Name.isEmpty()) {
        ShowMessageBox(QStringLiteral("Wprowadź nazwę pliku!"), kWarning, MB::OK | MB::ICONERROR);
        if (ChooseFile)
            ChooseFile();
        return false;
    }
    if (!isValidFileName(Name)) {
        ShowMessageBox(QStringLiteral("Nazwa pliku jest nieprawidłowa. Proszę poprawić!"), kWarning, MB::OK | MB::ICONERROR);
        return false;
    }
    return true;
}

bool TForm_ExportPDF0::TryAccept()
{
    const auto choose = [this] {
        FilenameEdit->setFocus();
        ChooseFile();
    };
    // isHidden tells whether the row itself was hidden, whatever the state of the dialog around
    // it. With the row hidden an empty function is passed, so no file dialog opens for a field the
    // user cannot see.
    if (!CheckExportFileName(FileName(), p_ToFile->isHidden() ? std::function<void()>() : choose))
        return false;
    // The mail variant hides the box, and its state must not overwrite the choice made in the
    // export dialog.
    if (!c_AutoLaunch->isHidden())
        PDFAutoLaunch = c_AutoLaunch->isChecked();
    accept();
    return true;
}

// Must run before each showing of the mail dialog, because the dialog is kept and would otherwise
// hold the documents of the previous call. The pointers stored here are not owned; showPdf uses
// them while the dialog is open. The parameter FileName hides the method of that name inside this
// body.
void TForm_ExportPDF0::PrepareForMail(const QString& FileName, TFormulData* Data, QWidget* ParentControl,
                                      const std::vector<TFormulData*>& OpenDocuments)
{
    SetFileName(FileName);
    m_data = Data;
    m_parentControl = ParentControl;
    m_openDocuments = OpenDocuments;
    p_ToFile->setVisible(FileName.isEmpty());
    setWindowTitle(QStringLiteral("Wyślij jako *.PDF"));
    Button1->setText(QStringLiteral("Wyślij"));
    rg_CoEksportowac->setTitle(QStringLiteral("Co wysłać ?"));
    b_ShowPDF->setVisible(true);
    c_AutoLaunch->setVisible(false);
}

// Writes to the very file that will be sent, with the present choices, and opens it. Confirming
// the dialog afterwards writes the file again, so later changes of the choices still count.
void TForm_ExportPDF0::showPdf()
{
    const QString name = FileName();
    if (!CheckExportFileName(name, nullptr))
        return;
    if (WritePDF(m_data, m_parentControl, m_openDocuments, name, false, PrinterOptimised, GetWhat(), PrinterResolution()))
        UserInterface().OpenWithShell(name, {});
}

TForm_ExportPDF::TForm_ExportPDF(QWidget* Parent) : TForm_ExportPDF0(Parent)
{
    // Drops the third item, the document set, so GetWhat gives pw_VisibleDocument or
    // pw_OpenDocuments for this form.
    KeepItems(2);
}

TForm_ExportPDF0& ExportPDFDialog()
{
    static TForm_ExportPDF0* dialog = nullptr;
    // The callback clears the static pointer when the registered object goes, so a later call
    // makes a new dialog instead of using a dead one.
    if (!dialog)
        dialog = RegisterAutoFreeObject(std::make_unique<TForm_ExportPDF>(), [] { dialog = nullptr; });
    return *dialog;
}

// A separate instance from the export dialog: PrepareForMail changes captions and hides parts, and
// nothing here turns them back.
TForm_ExportPDF0& MailPDFDialog()
{
    static TForm_ExportPDF0* dialog = nullptr;
    if (!dialog)
        dialog = RegisterAutoFreeObject(std::make_unique<TForm_ExportPDF>(), [] { dialog = nullptr; });
    return *dialog;
}

bool WritePDF(TFormulData* Data, QWidget* ParentControl, const std::vector<TFormulData*>& OpenDocuments,
              const QString& FileName, bool AutoLaunch, bool PrinterOptimised, int What, int PrinterResolution)
{
    Q_UNUSED(ParentControl);
    TPdfWriteResult result;
    {
        // The inner block ends the wait cursor before a message box or the PDF viewer appears.
        const TWaitCursor wait;
        result = WritePdfFile(DocumentsToExport(Data, OpenDocuments, What), FileName,
                              PrinterOptimised ? PrinterResolution : 0);
    }
    if (!result.Ok) {
        ShowMessageBox(result.Error, kWarning, MB::OK | MB::ICONERROR);
        return false;
    }
    if (AutoLaunch)
        UserInterface().OpenWithShell(FileName, {});
    return true;
}

bool ExportToPDF(TFormulData* Data, QWidget* ParentControl, const std::vector<TFormulData*>& OpenDocuments)
{
    TForm_ExportPDF0& dialog = ExportPDFDialog();
    // The dialog outlives single calls, so its owner is set anew each time to the window that asks
    // now.
    SetFormOwner(&dialog, ParentControl ? ParentControl->window() : nullptr);
    if (RunDialog(dialog) != QDialog::Accepted)
        return false;
    // TryAccept has stored the check box in PDFAutoLaunch by now. The absolute path keeps writing
    // and opening on the same file.
    return WritePDF(Data, ParentControl, OpenDocuments, QFileInfo(dialog.FileName()).absoluteFilePath(), PDFAutoLaunch,
                    dialog.PrinterOptimised, dialog.GetWhat(), dialog.PrinterResolution());
}

// FileName goes both ways: empty on entry shows the file row, and after OK it holds the absolute
// path, even if writing then fails. Cancelling leaves it untouched.
bool ExportToPDFForMail(TFormulData* Data, QWidget* ParentControl, const std::vector<TFormulData*>& OpenDocuments,
                        QString& FileName)
{
    TForm_ExportPDF0& dialog = MailPDFDialog();
    dialog.PrepareForMail(FileName, Data, ParentControl, OpenDocuments);
    SetFormOwner(&dialog, ParentControl ? ParentControl->window() : nullptr);
    if (RunDialog(dialog) != QDialog::Accepted)
        return false;
    FileName = QFileInfo(dialog.FileName()).absoluteFilePath();
    return WritePDF(Data, ParentControl, OpenDocuments, FileName, false, dialog.PrinterOptimised, dialog.GetWhat(),
                    dialog.PrinterResolution());
}

bool MailAsPDF(TFormulData* Data, QWidget* ParentControl, const std::vector<TFormulData*>& OpenDocuments,
               const QString& BaseName)
{
    // Drops the folder and the last extension: "C:/dane/PIT.2020.xml" gives "PIT.2020", and ".xml"
    // gives nothing, so "Formularz" is used.
    QString name = QFileInfo(BaseName).completeBaseName().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Formularz");
    const QString path = MailAttachmentPath(name + QStringLiteral(".pdf"));
    if (path.isEmpty()) {
        ShowMessageBox(QStringLiteral("Nie można utworzyć pliku PDF do wysłania w folderze tymczasowym."), kWarning,
                       MB::OK | MB::ICONERROR);
        return false;
    }
    QString file = path;
    // Stops on cancel or failure, and also makes sure the attachment really exists before the mail
    // program is given its path.
    if (!ExportToPDFForMail(Data, ParentControl, OpenDocuments, file) || !QFileInfo(file).isFile())
        return false;
    MailRequest mail;
    mail.subject = QStringLiteral("Formularz(e)");
    mail.body = QStringLiteral("W załączeniu formularz(e) w pliku PDF.");
    mail.attachments << file;
    // the composer reads the attachment after the launcher returned: the file stays in the
    // program's private mail folder until the program ends
    // the mail seam tells the user when no mail program answers
    const int result = UserInterface().SendMail(mail);
    return result == 0 || result == 1;
}
