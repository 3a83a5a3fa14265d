/*
 * Draws a single page of a design onto a paint device, with an image and a PDF as ready-made
 * targets. Both of those size and set up their device, then go through Render, which sets scale,
 * turn and offset on the page painter, has it build the drawing list and plays it back. The
 * painter keeps its state between calls, so Replay relies on the settings left by an earlier
 * Render.
 */
#include "layoutlib/model/Kvd2Render.h"

#include <QIODevice>
#include <QPageSize>
#include <QPdfWriter>

namespace formqel {

QString AllLayerSymbols(TKVD2FormulDesign* design)
{
    QStringList l;
    if (design)
        for (const auto& a : design->AttributesList())
            if (auto* layer = dynamic_cast<TKVD2CustomLayer*>(a.get()); layer && !l.contains(layer->Symbol))
                l << layer->Symbol;
    return l.join(QLatin1Char(','));
}

TKVD2PageRenderer::TKVD2PageRenderer(TKVD2FormulDesign* design, int pageID) : FDesign(design)
{
    if (FDesign)
        FPainter = FDesign->NewPagePainter(pageID);
}

TKVD2PageRenderer::~TKVD2PageRenderer()
{
    delete FPainter;
}

QRect TKVD2PageRenderer::DeviceRect(int dpi, int rotateAngle) const
{
    if (!FPainter || !FPainter->PageDefinition())
        return {};
    const TRect r = FPainter->PageDefinition()->GetRect(nullptr, false);
    TPoints p = RectToPoints(r, false);
    if (rotateAngle % 3600 != 0)
        RotatePoints(p, QPoint(0, 0), rotateAngle);
    TKVD2Scaler s;
    // Page units are hundredths of a millimetre, 2540 to the inch, so the ratio is dpi / 2540: a
    // width of 21000 at 150 dpi gives about 1240 pixels.
    s.SetArgs(double(dpi) * 100, 254000, double(dpi) * 100, 254000);
    const TRect d = PointsBoundsRect(s.LogToPix(p));
    // QRect counts its bottom right corner as inside, hence the minus one: edges 0 and 1240 give a
    // width of 1240.
    return QRect(QPoint(d.Left, d.Top), QPoint(d.Right - 1, d.Bottom - 1));
}

void TKVD2PageRenderer::Prepare(QPainter& p, TKVD2CustomCanvas& canvas, const TKVD2RenderOptions& o)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRect d = DeviceRect(canvas.LogPixelsX(), o.RotateAngle);
    FPainter->SetScale(TScaleXY{100, 100});
    FPainter->SetRotateAngle(o.RotateAngle);
    // Turning about the origin can leave the page at negative coordinates; a top of -1240 is moved
    // back to 0 by an offset of +1240.
    FPainter->SetDXY(QPoint(-d.left(), -d.top()));
    FPainter->SetFieldsCorrectID(o.CorrectionID);
}

void TKVD2PageRenderer::Render(QPaintDevice* device, const TKVD2RenderOptions& o)
{
    if (!FPainter || !device)
        return;
    QPainter p(device);
    TKVD2CustomCanvas canvas(&p);
    Prepare(p, canvas, o);
    const QString layers = o.Layers.isEmpty() ? AllLayerSymbols(FDesign) : o.Layers;
    FPainter->CreateMetaFile(&canvas, layers, o.FormulDataID);
    FPainter->Paint(&canvas, layers, nullptr);
}

void TKVD2PageRenderer::Replay(QPaintDevice* device, const TKVD2RenderOptions& o)
{
    if (!FPainter || !device || !FPainter->MetaGraphic())
        return;
    QPainter p(device);
    TKVD2CustomCanvas canvas(&p);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    FPainter->Paint(&canvas, o.Layers, nullptr);
}

QImage TKVD2PageRenderer::RenderImage(const TKVD2RenderOptions& o)
{
    const QRect d = DeviceRect(o.Dpi, o.RotateAngle);
    // The product is taken in 64 bits, as two int sides could overflow before the limit is tested.
    if (!FPainter || d.width() <= 0 || d.height() <= 0 || qint64(d.width()) * d.height() > 200LL * 1000 * 1000)
        return {};
    QImage img(d.size(), QImage::Format_RGB32);
    // Set before Render, because Prepare takes the resolution from the canvas and not from o.Dpi.
    img.setDotsPerMeterX(int(std::lround(o.Dpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(o.Dpi / 0.0254)));
    img.fill(Qt::white);
    Render(&img, o);
    return FPainter->Refused() ? QImage() : img;
}

bool TKVD2PageRenderer::RenderPdf(QIODevice* device, const TKVD2RenderOptions& o)
{
    if (!FPainter || !FPainter->PageDefinition() || !device)
        return false;
    const TRect r = FPainter->PageDefinition()->GetRect(nullptr, false);
    QSizeF mm((double(r.Right) - r.Left) / 100.0, (double(r.Bottom) - r.Top) / 100.0);
    // Quarter turns (900, 2700) swap the sides; 0 and 1800 keep them.
    if (o.RotateAngle % 1800 != 0)
        mm.transpose();
    if (mm.width() <= 0 || mm.height() <= 0)
        return false;
    const qint64 before = device->pos();
    QPdfWriter w(device);
    w.setResolution(600);
    w.setPageSize(QPageSize(mm, QPageSize::Millimeter));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setCreator(QStringLiteral("FormQelModule"));
    FPainter->Update();
    Render(&w, o);
    // Render's painter has ended by now, which completes the PDF, so the device position shows
    // whether anything was written.
    return !FPainter->Refused() && device->pos() > before;
}

}  // namespace formqel
