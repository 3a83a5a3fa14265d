#include "layoutlib/print/viewers/PrintDocumentViewer.h"

#include "layoutlib/print/PrintDocument.h"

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
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 120);
    setFocusPolicy(Qt::WheelFocus);
}

TKVD2VCLPrintDocumentViewer::~TKVD2VCLPrintDocumentViewer() = default;

void TKVD2VCLPrintDocumentViewer::SetVCLFormuls(TKVD2VCLFormuls* F)
{
    FVCLFormuls = F;
    ClearBasicPagesSetup();
    update();
}

void TKVD2VCLPrintDocumentViewer::SetPrinter(TTARVIKLIBCustomPrinter* P)
{
    FPrinter.Reset(P);
    update();
}

TPrinterMargins TKVD2VCLPrintDocumentViewer::PrinterMargins()
{
    try {
        return Printer()->PrinterMargins();
    } catch (...) {
        return {};
    }
}

TPagesSetup& TKVD2VCLPrintDocumentViewer::BasicPagesSetup()
{
    const int mode = DualPagesMode ? 1 : 0;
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

void TKVD2VCLPrintDocumentViewer::UpdateAndRepaint(bool Repaint)
{
    if (Repaint)
        repaint();
    else
        update();
}

void TKVD2VCLPrintDocumentViewer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    const TPrinterMargins M = PrinterMargins();
    FSheetRect = QRect();
    if (M.sheetWidth <= 0 || M.sheetHeight <= 0 || M.lpx <= 0 || M.lpy <= 0)
        return;
    // the whole sheet fits and is centred, at a whole number of dots per inch so that the
    // pages laid out at that resolution meet the sheet and its margins exactly
    const int dpi = int(std::min(double(width() - 1) * 2540 / M.sheetWidth, double(height() - 1) * 2540 / M.sheetHeight));
    if (dpi <= 0)
        return;
    const int w = LogToPix(M.sheetWidth, dpi), h = LogToPix(M.sheetHeight, dpi);
    const QPoint origin((width() - w) / 2, (height() - h) / 2);
    FSheetRect = QRect(origin, QSize(w, h));
    p.setPen(QColor(0xF6, 0xF6, 0xF6));
    p.setBrush(QColor(0xF6, 0xF6, 0xF6));
    p.drawRect(FSheetRect);
    const QRect area(origin + QPoint(LogToPix(M.LeftMarg, dpi), LogToPix(M.TopMarg, dpi)),
                     QSize(LogToPix(M.sheetAreaW, dpi), LogToPix(M.sheetAreaH, dpi)));
    p.fillRect(area, Qt::white);
    // the printable area's red dashed outline, over the pages
    struct Outline {
        QPainter& P;
        QRect R;
        ~Outline()
        {
            QPen red(Qt::red);
            red.setStyle(Qt::DashLine);
            P.setPen(red);
            P.setBrush(Qt::NoBrush);
            P.drawRect(R);
        }
    } outline{p, area};
    int pageNum = 0, pageIndex = -1;
    if (OnGetPageToPrint)
        OnGetPageToPrint(pageNum, pageIndex);
    const TPagesSetup* setup = OnGetPagesSetup ? OnGetPagesSetup() : &BasicPagesSetup();
    if (!setup || pageIndex < 0 || pageIndex >= setup->Count() || !FVCLFormuls || area.isEmpty())
        return;
    // the pages are drawn as the printer would, on the printable area at the screen's resolution
    TPrinterMargins screen = M;
    screen.lpx = screen.lpy = dpi;
    QImage sheet(area.size(), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    sheet.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    sheet.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    {
        QPainter sp(&sheet);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.setRenderHint(QPainter::TextAntialiasing);
        try {
            PaintSheet(&sp, FVCLFormuls, *setup, pageIndex, DualPagesMode, VisibleLayersSymbols, screen);
        } catch (...) {
            // a page that cannot be painted leaves the sheet blank; printing reports it
        }
    }
    p.drawImage(area.topLeft(), sheet);
}

void TKVD2VCLPrintDocumentViewer::wheelEvent(QWheelEvent* Event)
{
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
