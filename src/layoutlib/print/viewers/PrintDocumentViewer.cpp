/*
 * Shows one printed sheet on a widget: a grey ground, the sheet with its printable area, and child
 * panels that draw the pages. UpdatePanels does the layout in a fixed order: PlaceSheet works out
 * the resolution and the sheet rectangle, SheetContent asks the callbacks for the sheet and lays
 * out its pages, KeepPanels picks the existing panels that still fit, and ShowPanels makes the
 * missing ones and places them. A resize, a new printer and UpdateAndRepaint run this layout;
 * paintEvent then draws from the FDpi and FSheetRect it left behind.
 */
#include "layoutlib/print/viewers/PrintDocumentViewer.h"

#include "layoutlib/print/PrintDocument.h"

#include "layoutlib/model/Kvd2Documents.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace formqel {

TKVD2VCLPrintDocumentViewer::TKVD2VCLPrintDocumentViewer(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("PrintDocumentViewer"));
    // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
    // rectangle itself, also when there is no sheet to show.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 120);
    setFocusPolicy(Qt::WheelFocus);
}

TKVD2VCLPrintDocumentViewer::~TKVD2VCLPrintDocumentViewer() = default;

// The panels and basic setups come from the previous documents, so both are dropped here. No new
// panels are made: the sheet stays without pages until UpdateAndRepaint, SetPrinter or a resize
// runs UpdatePanels.
void TKVD2VCLPrintDocumentViewer::SetVCLFormuls(TKVD2VCLFormuls* F)
{
    FVCLFormuls = F;
    ClearBasicPagesSetup();
    for (int i = FPagePanels.Count() - 1; i >= 0; --i)
        delete FPagePanels.Items(i);
    FPagePanels.Clear();
    update();
}

void TKVD2VCLPrintDocumentViewer::SetPrinter(TTARVIKLIBCustomPrinter* P)
{
    FPrinter.Reset(P);
    UpdatePanels();
    update();
}

TPrinterMargins TKVD2VCLPrintDocumentViewer::PrinterMargins()
{
    try {
        return Printer()->PrinterMargins();
    } catch (...) {
        // a printer that cannot be asked has no margins of its own to keep
        return {};
    }
}

TPagesSetup& TKVD2VCLPrintDocumentViewer::BasicPagesSetup()
{
    const int mode = DualPagesMode ? 1 : 0;
    // The flag is set after the setup has been built, so an exception in between leads to a new
    // attempt on the next call.
    if (!FBasicMade[mode]) {
        CreateOrgPagesSetup(FVCLFormuls, DualPagesMode, FBasicPagesSetup[mode]);
        FBasicMade[mode] = true;
    }
    return FBasicPagesSetup[mode];
}

void TKVD2VCLPrintDocumentViewer::ClearBasicPagesSetup()
{
    for (int i = 0; i < 2; ++i) {
        FBasicPagesSetup[i].Clear();
        FBasicMade[i] = false;
    }
}

bool TKVD2VCLPrintDocumentViewer::OnlyDataLayer() const
{
    // The whole setting must be this one symbol: " DT " counts, a list that holds it among others
    // does not.
    return VisibleLayersSymbols.trimmed().compare(QLatin1String("dt"), Qt::CaseInsensitive) == 0;
}

void TKVD2VCLPrintDocumentViewer::UpdateAndRepaint(bool Repaint)
{
    UpdatePanels();
    for (int i = 0; Repaint && i < FPagePanels.Count(); ++i)
        if (TKVD2PagePainter* p = FPagePanels.Items(i)->PagePainter())
            p->Update();
    if (Repaint)
        repaint();
    else
        update();
}

struct TKVD2VCLPrintDocumentViewer::TSheetContent {
    const TPagesSetup* setup = nullptr;
    int pageIndex = -1;
    QString dataID;
    TKVD2FormulDefinition* def = nullptr;
    // the pages of the sheet, an empty side as a placeholder of the size of the page beside it
    std::vector<TSheetPage> pages;
    // Parallel to pages: the page definition whose size a side takes, its own or, for an empty
    // side in dual mode, the neighbour's.
    std::vector<int> sizeIDs;
};

void TKVD2VCLPrintDocumentViewer::UpdatePanels()
{
    BeginWaitCursor();
    // The destructor puts the cursor back even when a step below throws.
    struct EndWait {
        ~EndWait() { EndWaitCursor(); }
    } endWait;
    const TPrinterMargins M = PrinterMargins();
    PlaceSheet(M);
    const TSheetContent c = SheetContent(M);
    ShowPanels(c, KeepPanels(c));
}

void TKVD2VCLPrintDocumentViewer::PlaceSheet(const TPrinterMargins& M)
{
    // Sheet sizes are in hundredths of a millimetre, 2540 to the inch. A 21000 by 29700 sheet in a
    // 600 by 850 control allows 72.45 dpi across and 72.61 down, so FDpi becomes 72. Without
    // usable margins both fields stay at this reset state and no page is laid out.
    FSheetRect = QRect();
    FDpi = 0;
    // the whole sheet fits and is centred, at a whole number of dots per inch so that the
    // pages laid out at that resolution meet the sheet and its margins exactly
    if (M.sheetWidth > 0 && M.sheetHeight > 0 && M.lpx > 0 && M.lpy > 0)
        FDpi = int(std::min(double(width() - 1) * 2540 / M.sheetWidth, double(height() - 1) * 2540 / M.sheetHeight));
    if (FDpi > 0) {
        const int w = LogToPix(M.sheetWidth, FDpi), h = LogToPix(M.sheetHeight, FDpi);
        FSheetRect = QRect(QPoint((width() - w) / 2, (height() - h) / 2), QSize(w, h));
    }
}

TKVD2VCLPrintDocumentViewer::TSheetContent TKVD2VCLPrintDocumentViewer::SheetContent(const TPrinterMargins& M)
{
    TSheetContent c;
    // Page number 0 means no sheet, so without a callback the content stays empty and KeepPanels
    // then removes the panels of the last sheet.
    int pageNum = 0;
    if (OnGetPageToPrint)
        OnGetPageToPrint(pageNum, c.pageIndex);
    const TPagesSetup* setup = OnGetPagesSetup ? OnGetPagesSetup() : &BasicPagesSetup();
    c.setup = setup;
    const int pageIndex = c.pageIndex;
    if (FDpi > 0 && FVCLFormuls && setup && pageNum > 0 && pageIndex >= 0 && pageIndex < setup->Count()) {
        c.dataID = setup->DataID(pageIndex);
        TKVD2FormulData* doc = FVCLFormuls->FormulDataByID(c.dataID);
        c.def = doc ? doc->FormulDefinition() : nullptr;
    }
    if (!c.def)
        return c;
    const int n = setup->PageCount(pageIndex);
    for (int s = 0; s < n; ++s) {
        TSheetPage page;
        page.Small = s;
        const int id = setup->SmallPage(pageIndex, s).PageDefID;
        if (TKVD2PageDefinition* pd = id ? c.def->PageDefByID(id) : nullptr) {
            page.PageDefID = id;
            page.PageRect = pd->GetRect(nullptr, false);
        }
        c.pages.push_back(page);
        c.sizeIDs.push_back(page.PageDefID);
    }
    // An empty side borrows the size of the page beside it: IDs 0 and 5 give sizes 5 and 5, and so
    // do 5 and 0.
    if (DualPagesMode)
        for (int s = 0; s < n; ++s)
            if (!c.sizeIDs[size_t(s)] && n > 1)
                c.sizeIDs[size_t(s)] = setup->SmallPage(pageIndex, s == 0 ? 1 : s - 1).PageDefID;
    // The printer's margins are kept but its resolution is replaced by FDpi, so the layout comes
    // out in screen pixels that match FSheetRect.
    TPrinterMargins screen = M;
    screen.lpx = screen.lpy = FDpi;
    LayoutSheet(*setup, pageIndex, DualPagesMode, OnlyDataLayer(), screen, c.pages);
    return c;
}

// panels of other pages go; those of these pages stay
std::vector<TKVD2VCLCustomPagePanel*> TKVD2VCLPrintDocumentViewer::KeepPanels(const TSheetContent& C)
{
    std::vector<TKVD2VCLCustomPagePanel*> wanted(C.pages.size(), nullptr);
    // Running backwards keeps the remaining indexes valid when an entry is deleted. A side that
    // already has its panel is passed over, so the same page twice on a sheet gets two panels.
    for (int i = FPagePanels.Count() - 1; i >= 0; --i) {
        TKVD2VCLCustomPagePanel* panel = FPagePanels.Items(i);
        bool keep = false;
        for (size_t k = 0; k < C.pages.size() && !keep; ++k)
            if (!wanted[k] && panel->FormulDataID().compare(C.dataID, Qt::CaseInsensitive) == 0 &&
                panel->FormulDef() == C.def && panel->IsPlaceholder() == (C.pages[k].PageDefID == 0) &&
                panel->StoredPageDefID() == C.sizeIDs[k]) {
                wanted[k] = panel;
                keep = true;
            }
        if (!keep) {
            FPagePanels.Delete(i);
            panel->hide();
            // Deletion waits for the event loop, so a panel whose own event led here can still
            // finish handling it.
            panel->deleteLater();
        }
    }
    return wanted;
}

void TKVD2VCLPrintDocumentViewer::ShowPanels(const TSheetContent& C, const std::vector<TKVD2VCLCustomPagePanel*>& Wanted)
{
    const double screenDpi = std::max(1, logicalDpiX());
    const QString layers = VisibleLayersSymbols;
    const QString correction =
        OnlyDataLayer() && C.setup && C.pageIndex >= 0 ? C.setup->FieldCorrectIDByDataID(C.dataID) : QString();
    for (size_t k = 0; k < C.pages.size(); ++k) {
        const TSheetPage& page = C.pages[k];
        if (!page.PageDefID && !(DualPagesMode && C.sizeIDs[k]))
            continue;
        TKVD2VCLCustomPagePanel* panel = Wanted[k];
        if (!panel) {
            panel = page.PageDefID ? static_cast<TKVD2VCLCustomPagePanel*>(new TKVD2VCLPagePanel(this))
                                   : new TKVD2VCLSimulatingPagePanel(this);
            panel->hide();
            panel->SetVCLFormuls(FVCLFormuls);
            panel->SetFormulDefSymbol(C.def->Symbol);
            panel->SetFormulDefVersion(C.def->Version);
            panel->SetFormulDataID(C.dataID);
            panel->setMouseTracking(true);
            FPagePanels.Add(panel);
        } else {
            // Moving a kept panel to the end leaves the list in the order of the sheet's pages
            // once the loop is done.
            FPagePanels.Remove(panel);
            FPagePanels.Add(panel);
        }
        panel->SetPageNum(int(page.Small) + 1);
        panel->SetPageDefID(C.sizeIDs[k]);
        panel->SetFieldsCorrectID(correction);
        panel->SetVisibleLayersSymbols(layers);
        if (!Wanted[k])
            panel->AppendFieldsRectangle();  // every field can be found on the page
        if (page.PageDefID) {
            // The page's own scale is converted from the screen's logical resolution to that of
            // the preview: scale 1 at FDpi 72 on a 96 dpi screen gives 0.75.
            panel->SetScaleX(page.Scale.scaleX * FDpi / screenDpi);
            panel->SetScaleY(page.Scale.scaleY * FDpi / screenDpi);
            panel->SetRotateAngle(page.RotateAngle);
            panel->UpdatePagePainter();
            panel->setGeometry(page.Bounds.translated(FSheetRect.topLeft()));
            panel->show();
            panel->update();
        } else {
            panel->hide();  // an empty side stays hidden
        }
    }
}

void TKVD2VCLPrintDocumentViewer::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    UpdatePanels();
}

void TKVD2VCLPrintDocumentViewer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    const TPrinterMargins M = PrinterMargins();
    if (FSheetRect.isEmpty() || FDpi <= 0 || M.sheetWidth <= 0 || M.sheetHeight <= 0)
        return;
    p.setPen(QColor(0xF6, 0xF6, 0xF6));
    p.setBrush(QColor(0xF6, 0xF6, 0xF6));
    // With a pen, drawRect covers one more pixel on the right and at the bottom; the -1 in
    // PlaceSheet leaves room for it.
    p.drawRect(FSheetRect);
    const QRect area(FSheetRect.topLeft() + QPoint(LogToPix(M.LeftMarg, FDpi), LogToPix(M.TopMarg, FDpi)),
                     QSize(LogToPix(M.sheetAreaW, FDpi), LogToPix(M.sheetAreaH, FDpi)));
    p.fillRect(area, Qt::white);
    QPen red(Qt::red);
    red.setStyle(Qt::DashLine);
    p.setPen(red);
    p.setBrush(Qt::NoBrush);
    p.drawRect(area);
}

void TKVD2VCLPrintDocumentViewer::wheelEvent(QWheelEvent* Event)
{
    // A wheel notch is 120 units, and finer devices send less, so the remainder is carried over.
    // Deltas of -50 and -80 add up to -130: one step of +1 is reported and -10 stays for the next
    // event.
    FWheelRest += Event->angleDelta().y();
    while (std::abs(FWheelRest) >= 120) {
        const int step = FWheelRest > 0 ? -1 : 1;
        FWheelRest += step * 120;
        if (OnMouseScroll)
            OnMouseScroll(step);
    }
    Event->accept();
}

void TKVD2VCLPrintDocumentViewer::mouseDoubleClickEvent(QMouseEvent*)
{
    if (OnDoubleClick)
        OnDoubleClick();
}

}  // namespace formqel
