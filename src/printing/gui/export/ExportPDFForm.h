#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;
class TFormulData;

// "Eksport do *.PDF": where to write and what to export. The mail variant ("Wyślij jako
// *.PDF") asks only what to send and can show the PDF before it goes.
class TForm_ExportPDF0 : public QDialog {
public:
    explicit TForm_ExportPDF0(QWidget* Parent = nullptr);

    QString FileName() const;
    void SetFileName(const QString& Name);
    // 0 the visible document, 2 all open documents, 1 the document's set.
    int GetWhat() const;
    bool PrinterOptimised = false;
    // The resolution the chosen printer prints at; 0 without one.
    int PrinterResolution() const;
    // Prepares the mail variant: captions, the preview button; the file part is hidden when
    // FileName is given.
    void PrepareForMail(const QString& FileName, TFormulData* Data, QWidget* ParentControl,
                        const std::vector<TFormulData*>& OpenDocuments);

    // Opens the save dialog of FilenameEdit (through the dialog runner).
    void ChooseFile();
    // The OK button's checks; true when the dialog closed with OK.
    bool TryAccept();

    QWidget* p_ToFile = nullptr;
    QWidget* p_PrinterList = nullptr;
    QLineEdit* FilenameEdit = nullptr;
    QToolButton* FilenameButton = nullptr;
    QComboBox* c_PrinterList = nullptr;
    QGroupBox* rg_CoEksportowac = nullptr;
    std::vector<QRadioButton*> Items;
    QCheckBox* c_AutoLaunch = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* b_ShowPDF = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    // Keeps the first Count items of "Co eksportować?".
    void KeepItems(int Count);

private:
    void printerChosen(int Index);
    void showPdf();

    TFormulData* m_data = nullptr;
    QWidget* m_parentControl = nullptr;
    std::vector<TFormulData*> m_openDocuments;
};

// The form the program uses: two items, the visible document or all open documents.
class TForm_ExportPDF : public TForm_ExportPDF0 {
public:
    explicit TForm_ExportPDF(QWidget* Parent = nullptr);
};

// The export dialogs' save dialog (through the dialog runner): the name chosen, else Current.
QString AskExportFileName(QWidget* Parent, const QString& Title, const QString& Suffix, const QStringList& Filters,
                          const QString& Current);
// The export dialogs' check of the file name typed: "Wprowadź nazwę pliku!" (then ChooseFile,
// when given) or "Nazwa pliku jest nieprawidłowa. Proszę poprawić!" shown, false.
bool CheckExportFileName(const QString& Name, const std::function<void()>& ChooseFile);

// The last state of "Po eksporcie uruchom ..." confirmed with OK.
extern bool PDFAutoLaunch;

// Asks with the export dialog and writes the file; false when cancelled or not written.
bool ExportToPDF(TFormulData* Data, QWidget* ParentControl, const std::vector<TFormulData*>& OpenDocuments);
// Asks with the mail dialog and writes FileName (given or chosen); false when cancelled or
// not written.
bool ExportToPDFForMail(TFormulData* Data, QWidget* ParentControl, const std::vector<TFormulData*>& OpenDocuments,
                        QString& FileName);
// Writes the PDF with the wait cursor on; a failure is shown (the previous file stays) and
// gives false. AutoLaunch opens the written file with the desktop.
bool WritePDF(TFormulData* Data, QWidget* ParentControl, const std::vector<TFormulData*>& OpenDocuments,
              const QString& FileName, bool AutoLaunch, bool PrinterOptimised, int What, int PrinterResolution = 0);

// The two dialogs, made on first use and kept for the program's life.
TForm_ExportPDF0& ExportPDFDialog();
TForm_ExportPDF0& MailPDFDialog();

// Mails the documents as a PDF: the mail dialog, the file in the program's private mail
// folder named after BaseName, then the desktop's mail program. False when nothing was sent.
bool MailAsPDF(TFormulData* Data, QWidget* ParentControl, const std::vector<TFormulData*>& OpenDocuments,
               const QString& BaseName);
