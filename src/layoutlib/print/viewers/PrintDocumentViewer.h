// The print preview: one sheet as it will come out of the printer. The sheet is fitted into
// the control and centred, the printer's printable area is marked white in a red dashed
// outline, and the pages of the sheet are laid out by the print document's own sheet layout
// and shown as page panels, so the preview and the print cannot differ.
#pragma once

#include "layoutlib/print/PagePanels.h"
#include "layoutlib/print/PagesSetup.h"
#include "layoutlib/print/Printers.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace formqel {

class TKVD2VCLFormuls;

class TKVD2VCLPrintDocumentViewer : public QWidget {
public:
    explicit TKVD2VCLPrintDocumentViewer(QWidget* Parent = nullptr);
    ~TKVD2VCLPrintDocumentViewer() override;

    TKVD2VCLFormuls* VCLFormuls() const { return FVCLFormuls; }
    void SetVCLFormuls(TKVD2VCLFormuls* F);
    // The printer whose sheet and margins are shown; a printer of the system when none is set.
    TTARVIKLIBCustomPrinter* Printer() { return FPrinter.GetOrMake(); }
    void SetPrinter(TTARVIKLIBCustomPrinter* P);
    // The printer's margins; all zero when the printer fails.
    TPrinterMargins PrinterMargins();

    bool DualPagesMode = false;
    QString VisibleLayersSymbols;
    // Which sheet to show: its number (1-based) and the index of its sheet setup (-1 none).
    std::function<void(int& PageNum, int& PageIndex)> OnGetPageToPrint;
    // The working sheet setups; the viewer's basic ones when unset.
    std::function<const TPagesSetup*()> OnGetPagesSetup;
    // The wheel: +1 next sheet, -1 the previous one.
    std::function<void(int Step)> OnMouseScroll;
    std::function<void()> OnDoubleClick;

    // The basic sheet setups of the current mode, built from the documents on first use.
    TPagesSetup& BasicPagesSetup();
    void ClearBasicPagesSetup();
    // The sheet's rectangle on the control (after the last layout), for tests.
    QRect SheetRect() const { return FSheetRect; }
    // The sheet's page panels in order (a placeholder stands for an empty side).
    int PagePanelsCount() { return FPagePanels.Count(); }
    TKVD2VCLCustomPagePanel* PagePanels(int I) { return FPagePanels.Items(I); }
    void UpdateAndRepaint(bool Repaint);
    // Only the data layer is shown: the pages are printed onto forms already printed.
    bool OnlyDataLayer() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;

private:
    // Fits the sheet into the control and makes, places and shows the panels of its pages.
    void UpdatePanels();
    struct TSheetContent;  // the sheet's pages laid out, and the document they come from
    void PlaceSheet(const TPrinterMargins& M);
    TSheetContent SheetContent(const TPrinterMargins& M);
    std::vector<TKVD2VCLCustomPagePanel*> KeepPanels(const TSheetContent& C);
    void ShowPanels(const TSheetContent& C, const std::vector<TKVD2VCLCustomPagePanel*>& Wanted);
    TKVD2VCLFormuls* FVCLFormuls = nullptr;
    TPagePanelList FPagePanels;
    int FDpi = 0;
    TPrinterRef FPrinter;
    TPagesSetup FBasicPagesSetup[2];
    bool FBasicMade[2] = {false, false};
    QRect FSheetRect;
    int FWheelRest = 0;
};

}  // namespace formqel
