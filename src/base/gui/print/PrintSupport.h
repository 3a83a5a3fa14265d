#pragma once

// The print system as the program's windows reach it: the printers it lists, a printer object
// with the settings the print system keeps for it, and its print dialog. Everything that needs
// Qt's print support library goes through here, so that the window part loads that library only
// at the first printer wanted (app/PrintModule.h): the program links these functions directly
// (the tests and tools) or through the print module (the window part), with the same names.
// A printer is used through TPrinterDevice alone: its settings through its own calls, its pages
// painted on its paint device, whose page layout is the printer's.

#include <QPagedPaintDevice>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>

class QDialog;
class QWidget;

class TPrinterDevice {
public:
    virtual ~TPrinterDevice() = default;

    // The device the pages are painted on; its page layout (paper, orientation, margins) is
    // the printer's.
    virtual QPagedPaintDevice& Device() = 0;
    virtual const QPagedPaintDevice& Device() const = 0;
    virtual QString PrinterName() const = 0;
    virtual int Resolution() const = 0;
    virtual void SetResolution(int Dpi) = 0;
    virtual int CopyCount() const = 0;
    virtual void SetCopyCount(int Count) = 0;
    virtual bool CollateCopies() const = 0;
    virtual void SetCollateCopies(bool Collate) = 0;
    // The numbers of Qt's duplex modes and paper sources; a number outside them changes nothing.
    virtual int Duplex() const = 0;
    virtual void SetDuplex(int Mode) = 0;
    virtual int PaperSource() const = 0;
    virtual void SetPaperSource(int Source) = 0;
    virtual bool Colour() const = 0;
    virtual void SetColour(bool Colour) = 0;
    // The document's name and creator the print system shows for the job.
    virtual void SetTitle(const QString& Title) = 0;
    // A printer that writes its jobs to a PDF file (OutputFileName) in place of a print queue.
    virtual bool PrintsToFile() const = 0;
    virtual QString OutputFileName() const = 0;
    virtual void SetOutputFileName(const QString& Name) = 0;
    // The printable area in device pixels.
    virtual QRectF PageRectPixels() const = 0;
    // The pages chosen in the print dialog; SetFromTo(0, 0) prints every page.
    virtual bool PageRangeChosen() const = 0;
    virtual void SetFromTo(int From, int To) = 0;
    // The print system reported an error for the job.
    virtual bool Failed() const = 0;
    // Before a job: why it cannot be handed to its queue now (in Polish: the print server does not
    // answer, or an earlier question to it is still running), empty when it can or for a file.
    virtual QString JobBarrier() const = 0;
    // Right after a job to a queue has ended: why the print server did not take it (in Polish,
    // with the queue's reason), empty when it did.
    virtual QString JobRefusal() const = 0;
    virtual void Abort() = 0;

    // From's copies, collation, duplex, colour and paper source (its page layout apart).
    void TakeJobSettings(const TPrinterDevice& From)
    {
        SetCopyCount(From.CopyCount());
        SetCollateCopies(From.CollateCopies());
        SetDuplex(From.Duplex());
        SetColour(From.Colour());
        SetPaperSource(From.PaperSource());
    }
};

namespace PrintSupport {
// The print server is asked off the window's thread for a few seconds at most (base/BoundedAsk.h):
// one that does not answer leaves the printers it listed last (none at first), no printer of
// that name, and PrintServerAnswered() false until it answers again.
QStringList PrinterNames();
QString DefaultPrinterName();
bool PrintServerAnswered();
// A printer of that name the print system knows.
bool HasPrinter(const QString& Name);
// The printer's make and model, as the print system gives it (empty when unknown).
QString MakeAndModel(const QString& Name);
// The named printer at high resolution with its printable area's corner as the origin, or
// nullptr when the print system does not know it or cannot give its settings.
std::unique_ptr<TPrinterDevice> CreatePrinter(const QString& Name);
// A printer at high resolution that writes PDF files, the origin at its printable corner
// (Qt's printer asks the server too: nullptr when it does not answer).
std::unique_ptr<TPrinterDevice> CreatePdfPrinter();
// The default printer at the screen's resolution, as a text document prints on it; nullptr
// when the print server does not answer.
std::unique_ptr<TPrinterDevice> CreateDefaultPrinter();
// The print dialog over Printer (its choices land on Printer when accepted), run through
// RunDialog by the caller. LastPage > 0 offers the choice of pages 1..LastPage, all chosen.
// The dialog asks the server on the window's thread: it is made only when the server answers
// now (base/PrintServer.h), else nullptr.
std::unique_ptr<QDialog> CreatePrintDialog(TPrinterDevice& Printer, QWidget* Parent, int LastPage = 0);
}  // namespace PrintSupport
