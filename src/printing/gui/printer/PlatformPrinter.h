// The printers of the system as the program's own printing sees them: their names in the
// order the print system lists them, the default one, a printer's settings (what the print
// system keeps for it: paper, orientation, copies, collation, duplex, colour, resolution,
// source) and its device measures in printer pixels. Tests put fake printers in place of the
// system's through SetFakePrinters: each writes every print job to a PDF file of its own.
#pragma once

#include "base/gui/print/PrintSupport.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TMemoryFile;

// What a printer measures, in its pixels, as the drawing code expects it: the whole paper,
// where the printable area begins on it, the printable area in pixels and millimetres, and
// its colours (-1 colour, 2 black and white).
struct TPrinterMetrics {
    int PhysicalWidth = 0, PhysicalHeight = 0;
    int PhysicalOffsetX = 0, PhysicalOffsetY = 0;
    int HorzRes = 0, VertRes = 0;
    int HorzSize = 0, VertSize = 0;  // millimetres
    int Resolution = 0;              // pixels per inch
    int NumColors = -1;
};

// The measures of a printer's current settings (its page layout at its resolution).
TPrinterMetrics PrinterMetricsOf(const TPrinterDevice& Printer);
// The same of a page layout, resolution and colour as the print system gives them (a
// resolution of 0 or less counts as 600 dpi).
TPrinterMetrics PrinterMetricsOf(const QPageLayout& Layout, int Resolution, bool Colour);
// The paper shown when the system has no printer: A4 upright at 600 dpi, 5 mm margins.
TPrinterMetrics NoPrinterMetrics();

struct TFakePrinter {
    QString Name;
    int Resolution = 600;
    QMarginsF MarginsMm{5, 5, 5, 5};
    bool Colour = true;
    QPageSize::PageSizeId Paper = QPageSize::A4;
    // Jobs go to this file, then to "<base>-2.pdf", "<base>-3.pdf" ... never over an earlier one.
    QString OutputFile;
};

namespace PlatformPrinters {
QStringList Names();
// False when the print server did not answer the last question in time (Names() then lists
// the printers it gave last).
bool ServerAnswered();
QString DefaultName();
// The printer the program's own printing works on: the one chosen last, else the default.
QString CurrentName();
// An empty or unknown name makes the default printer current.
void SetCurrent(const QString& Name);
// A printer of that name whose settings the print system can give.
bool HasDeviceMode(const QString& Name);
// A printer object set up for that printer (nullptr when it has no settings); the origin of
// its painter is the printable corner.
std::unique_ptr<TPrinterDevice> CreateDeviceMode(const QString& Name);
// The fake printers in place of the system's (empty: the system's again). The first is the
// default.
void SetFakePrinters(std::vector<TFakePrinter> Printers);
bool FakePrintersInstalled();
// The files written by the fake printers' jobs so far, in order.
QStringList FakeJobFiles();
}  // namespace PlatformPrinters

// One document sent to a printer: begun, given pages, ended (or aborted), and begun again for
// a further job of the same run. A fake printer's jobs land in files of their own. A job to
// a PDF file replaces that file only when it came out whole, as every save does (SafeFile.h):
// a failed or aborted job leaves the file that was there as it was.
class TPrintJob {
public:
    TPrintJob(TPrinterDevice& Printer, QString PrinterName);
    ~TPrintJob();
    TPrintJob(const TPrintJob&) = delete;
    TPrintJob& operator=(const TPrintJob&) = delete;

    TPrinterDevice& Printer() { return m_printer; }
    const QString& PrinterName() const { return m_name; }
    QPainter& Canvas() { return m_painter; }
    TPrinterMetrics Metrics() const;
    void SetTitle(const QString& Title);

    bool BeginDoc();
    bool NewPage();
    bool EndDoc();
    void Abort();
    bool Printing() const { return m_painter.isActive(); }
    bool Aborted() const { return m_aborted; }
    int Jobs() const { return m_jobs; }
    // The Polish message of the job to a file that BeginDoc or EndDoc failed to write (the
    // file, the reason, whether the previous file is kept); empty for other failures.
    const QString& Error() const { return m_error; }

private:
    // The file written aside removed, the printer's own file name back.
    void dropAside();

    TPrinterDevice& m_printer;
    QString m_name;
    QPainter m_painter;
    bool m_aborted = false;
    int m_jobs = 0;
    QString m_target;                       // the PDF file of a job to a file
    std::unique_ptr<TMemoryFile> m_aside; // its pages until they are whole
    QString m_error;
};
