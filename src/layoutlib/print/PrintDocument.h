// The print document: the sheets to print, each laid out from its setup onto the printer's
// printable area and painted through the page painter, with separation of documents, pauses
// for turning the paper and one job per document on a printer of the system.
#pragma once

#include "layoutlib/print/PagesSetup.h"
#include "layoutlib/print/Printers.h"

#include <QRect>

class QPainter;

#include <functional>

namespace formqel {

class TKVD2VCLFormuls;

// One page of a sheet as laid out: its turn and scale, and where its (turned, scaled) page
// rectangle lies on the sheet, in device pixels from the sheet's top-left corner.
struct TSheetPage {
    int Small = 0;        // index of the small page in the sheet setup
    int PageDefID = 0;    // 0: a placeholder, not laid out and not painted
    TRect PageRect;       // the page definition's rectangle, 0.01 mm
    int RotateAngle = 0;
    TScaleXY Scale{100, 100};
    QRect Bounds;
};

// Lays out sheet Index of Setup on a printer of margins M (0.01 mm and its dots per inch): the
// fit passes, dual pages and the nudge that keeps the pages 1 mm inside the printable area.
// Used by the print document and the preview alike.
void LayoutSheet(const TPagesSetup& Setup, int Index, bool DualPagesMode, bool DataLayerOnly, const TPrinterMargins& M,
                 std::vector<TSheetPage>& Pages);

// Paints sheet Index of Setup onto Canvas, whose origin is the top-left corner of the printable
// area of a printer of margins M, in that printer's pixels (the print document and the preview).
void PaintSheet(QPainter* Canvas, TKVD2VCLFormuls* Formuls, const TPagesSetup& Setup, int Index, bool DualPagesMode,
                const QString& VisibleLayersSymbols, const TPrinterMargins& M);

class TKVD2VCLPrintDocument {
public:
    TKVD2VCLPrintDocument();
    ~TKVD2VCLPrintDocument();
    TKVD2VCLPrintDocument(const TKVD2VCLPrintDocument&) = delete;
    TKVD2VCLPrintDocument& operator=(const TKVD2VCLPrintDocument&) = delete;

    // A printer of the system is made when none was given.
    TTARVIKLIBCustomPrinter* Printer();
    void SetPrinter(TTARVIKLIBCustomPrinter* P);
    TPagesSetup& PagesSetup() { return FPagesSetup; }
    void SetPagesSetup(const TPagesSetup& L) { L.AssignTo(FPagesSetup); }
    // Prints the sheets; false when the user stopped at a pause. Printer failures are thrown
    // (EPrintError) after the job has been ended.
    bool PrintPagesToPrinter();

    bool Collate = false;
    int Copies = 1;
    bool DualPagesMode = false;
    TKVD2VCLFormuls* Formuls = nullptr;
    bool FormulsSeparate = false;
    TPagesToPrint PagesToPrint;
    QString Title;
    QString VisibleLayersSymbols;
    double PrintScaleX = 100, PrintScaleY = 100;
    std::function<void(const TRPagesToPrint& Page, bool& CanStop)> OnStopBeforePrintPage;

private:
    bool IsDataLayerOnly() const;
    void PrintSheet(int Index);
    TPrinterRef FPrinter;
    TPagesSetup FPagesSetup;
    QString FLastFormulDataID;
};

// Prints the sheets of a set's documents (Sheets: "1..8", "1,3"; empty: all) on Printer, each
// sheet as the basic setup of its page definitions lays it out. Throws EPrintError in Polish;
// false when the user stopped at a pause.
bool PrintSheets(TKVD2VCLFormuls* Formuls, TTARVIKLIBCustomPrinter* Printer, const QString& Sheets, bool DualPagesMode,
                 bool FormulsSeparate, const QString& Title);

}  // namespace formqel
