// The printers the print document draws on: a printer of the system (CUPS, through QPrinter)
// and a PDF file (QPdfWriter). Both keep their settings as an 8-bit text, the hexadecimal
// digits of the UTF-8 bytes of name=value lines, which the print frame stores through the host.
// Lengths in 0.01 mm. Failures are thrown as EPrintError with a Polish message.
#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

class QBuffer;
class QPainter;
class QPaintDevice;
class QPrinter;
class QPdfWriter;
class QWidget;

namespace formqel {

struct EPrintError : std::runtime_error {
    explicit EPrintError(const QString& Message) : std::runtime_error(Message.toStdString()) {}
    QString Text() const { return QString::fromStdString(what()); }
};

// The print server did not answer in time, or an earlier question to it is still running: the
// printer wanted cannot be made, set, set up or printed on now (the text says so in Polish).
struct EPrintServerSilent : EPrintError {
    using EPrintError::EPrintError;
};

struct TPrinterMargins {
    int LeftMarg = 0, TopMarg = 0, RightMarg = 0, BottomMarg = 0;
    int sheetWidth = 0, sheetHeight = 0;
    int sheetAreaW = 0, sheetAreaH = 0;
    int lpx = 0, lpy = 0;  // dots per inch; lpx 0: not computed yet
};

// The margins and sheet of a page layout as a printer of the system gives it (its paper and
// printable area) at its resolution in dots per inch.
TPrinterMargins PrinterMarginsOf(const QPageLayout& Layout, int Resolution);

// 0.01 mm to device pixels at Dpi, rounded half away from zero.
int LogToPix(int Value, int Dpi);
int PixToLog(int Value, int Dpi);

// What a printer can change: the print frame offers only these.
enum TPrinterCapability { pcCopies = 1, pcOrientation = 2, pcCollation = 4 };

class TTARVIKLIBCustomPrinter {
public:
    virtual ~TTARVIKLIBCustomPrinter() = default;
    void AddRef() { ++RefCount; }
    void ReleaseRef()
    {
        if (--RefCount <= 0)
            delete this;
    }

    virtual QPainter* Canvas() = 0;
    // A set of TPrinterCapability.
    virtual int Capabilities() const = 0;
    virtual bool Collate() const = 0;
    virtual void SetCollate(bool Value) = 0;
    virtual int Copies() const = 0;
    virtual void SetCopies(int Value) = 0;
    virtual QString ID() const = 0;
    virtual void SetID(const QString& Value) = 0;
    virtual QPageLayout::Orientation Orientation() const = 0;
    virtual void SetOrientation(QPageLayout::Orientation Value) = 0;
    virtual QByteArray PrinterData() const = 0;
    virtual void SetPrinterData(const QByteArray& Data) = 0;
    virtual TPrinterMargins PrinterMargins() = 0;
    virtual void BeginDoc() = 0;
    virtual QString DriverID() const = 0;
    virtual void EndDoc() = 0;
    // Ends a document that failed half-way: a printer of the system gets what it was sent, a
    // file is not written.
    virtual void AbortDoc() { EndDoc(); }
    virtual void NewPage() = 0;
    // Whether printing may wait for the user to turn the paper.
    virtual bool PauseInclude() const = 0;
    virtual bool Printing() const = 0;
    virtual bool IsPdf() const { return false; }

    QString Title;
    int RefCount = 0;
};

// One holder's reference to a printer.
class TPrinterRef {
public:
    TPrinterRef() = default;
    ~TPrinterRef() { Reset(nullptr); }
    TPrinterRef(const TPrinterRef&) = delete;
    TPrinterRef& operator=(const TPrinterRef&) = delete;
    TTARVIKLIBCustomPrinter* Get() const { return FPrinter; }
    void Reset(TTARVIKLIBCustomPrinter* P)
    {
        if (P)
            P->AddRef();
        if (FPrinter)
            FPrinter->ReleaseRef();
        FPrinter = P;
    }
    // The printer, a printer of the system made when there is none.
    TTARVIKLIBCustomPrinter* GetOrMake();

private:
    TTARVIKLIBCustomPrinter* FPrinter = nullptr;
};

// name=value lines as the printers store them, and back (bad hex or UTF-8: no lines).
QByteArray SettingsToData(const QStringList& Lines);
QStringList DataToSettings(const QByteArray& Data);

// A printer of the system. Tests replace the device: with PrinterJobFileSeam set, each job is
// written as a PDF file of the name it gives (job numbers from 1). What asks the print server
// (making it, SetID, DriverID, its dialog, a job) asks it as base/PrintServer.h does, and raises
// EPrintServerSilent when it does not answer.
class TTARVIKLIBPrinter : public TTARVIKLIBCustomPrinter {
public:
    TTARVIKLIBPrinter();
    ~TTARVIKLIBPrinter() override;
    QPainter* Canvas() override;
    int Capabilities() const override;
    bool Collate() const override;
    void SetCollate(bool Value) override;
    int Copies() const override;
    void SetCopies(int Value) override;
    QString ID() const override;
    void SetID(const QString& Value) override;
    QPageLayout::Orientation Orientation() const override;
    void SetOrientation(QPageLayout::Orientation Value) override;
    QByteArray PrinterData() const override;
    void SetPrinterData(const QByteArray& Data) override;
    TPrinterMargins PrinterMargins() override;
    void BeginDoc() override;
    QString DriverID() const override;
    void EndDoc() override;
    void NewPage() override;
    bool PauseInclude() const override { return true; }
    bool Printing() const override;
    QPrinter* Printer() const { return FPrinter.get(); }
    // The system's print dialog for the printer; true when confirmed.
    bool SetupDialogExecute(QWidget* Parent);

private:
    std::unique_ptr<QPrinter> FPrinter;
    std::unique_ptr<QPainter> FPainter;
    TPrinterMargins FPrinterMargins;
    int FJobs = 0;
};
using TPrinterJobFileSeam = std::function<QString(int Job)>;
const TPrinterJobFileSeam& PrinterJobFileSeam();
// Returns the previous one so that a test can put it back.
TPrinterJobFileSeam InstallPrinterJobFileSeam(TPrinterJobFileSeam Seam);

class TTARVIKLIBPDFPrinter : public TTARVIKLIBCustomPrinter {
public:
    TTARVIKLIBPDFPrinter();
    ~TTARVIKLIBPDFPrinter() override;
    QPainter* Canvas() override;
    int Capabilities() const override { return pcOrientation; }
    bool Collate() const override { return false; }
    void SetCollate(bool) override {}
    int Copies() const override { return 1; }
    void SetCopies(int) override {}
    QString ID() const override { return FID; }
    void SetID(const QString& Value) override { FID = Value; }
    QPageLayout::Orientation Orientation() const override { return FOrientation; }
    void SetOrientation(QPageLayout::Orientation Value) override;
    QByteArray PrinterData() const override;
    void SetPrinterData(const QByteArray& Data) override;
    TPrinterMargins PrinterMargins() override;
    void BeginDoc() override;
    QString DriverID() const override { return QStringLiteral("300"); }
    // Writes the file (whole or not at all), then opens it, its folder or hands it to the mail
    // program as set.
    void EndDoc() override;
    void AbortDoc() override;
    void NewPage() override;
    bool PauseInclude() const override { return false; }
    bool Printing() const override { return FPrinting; }
    bool IsPdf() const override { return true; }
    // The fixed output name, or the name the last document was written under.
    QString PDFFileName() const { return FPDFFileName.isEmpty() ? FLastFileName : FPDFFileName; }
    void SetPDFFileName(const QString& Name) { FPDFFileName = Name; }
    // What the user is told after the last document: the file's name and what could not be
    // opened; empty when the file went to the mail program.
    QString SavedMessage() const { return FSavedMessage; }
    // A printer of the system as the model of the page geometry.
    void SetSourcePrinter(TTARVIKLIBCustomPrinter* P);
    // The PDF settings dialog for the printer; true when confirmed.
    bool SetupDialogExecute(QWidget* Parent);

    bool AutoLaunch = false;
    bool OpenFolderAfterSave = true;
    bool SendEmail = false;
    bool TempFolderPDF = true;
    QString FolderPDF;
    QString FileNameMask;
    // The geometry as set (portrait).
    TPrinterMargins Margins2;
    bool UsePrinter = false;
    QString PrinterID, PrinterDriverID;
    QByteArray ModelPrinterData;

private:
    void StartPage();
    void PageOrigin();
    QString SaveFile(const QByteArray& Data);
    void DropDocument();
    QString FID = QStringLiteral("WPPDFPrinter");
    QPageLayout::Orientation FOrientation = QPageLayout::Portrait;
    QString FPDFFileName, FLastFileName, FSavedMessage;
    // where a file without a fixed name goes and the moment its name is made of
    QString FFolder, FStamp;
    TPrinterMargins FPrinterMargins;
    bool FPrinting = false;
    // the document is made in memory and written at its end
    std::unique_ptr<QBuffer> FBuffer;
    std::unique_ptr<QPdfWriter> FWriter;
    std::unique_ptr<QPainter> FPainter;
};

// The mail program: xdg-email with the subject, the body and the file attached. Tests script
// it; the answer is the program's exit code (-1 when it could not be started).
using TMailProgramSeam = std::function<int(const QString& Program, const QStringList& Arguments)>;
const TMailProgramSeam& MailProgramSeam();
// Returns the previous one so that a test can put it back.
TMailProgramSeam InstallMailProgramSeam(TMailProgramSeam Seam);
// Hands the PDF to the mail program; false, after a Polish message, when it cannot.
bool MailPdf(const QString& FileName, const QString& Subject, const QString& ApplicationTitle);
// The folder of PDF files "for temporary files": the user's own, which nobody else can enter
// (0700, in the user's cache folder, made on first use); a Polish message when it cannot be.
QString PrivatePdfFolder();
// Removes the files made only to be mailed (the library's release: the mail program may read
// them until then).
void RemoveMailedPdfFiles();

}  // namespace formqel
