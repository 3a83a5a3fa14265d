// Paints one page of a design onto an image, a PDF or any paint device: the painter's
// display list built for a document and replayed at a resolution and turn.
#pragma once

#include "layoutlib/model/Kvd2Documents.h"

#include <QImage>

namespace formqel {

struct TKVD2RenderOptions {
    int Dpi = 150;
    QString Layers;          // comma list; empty: every layer of the design
    int RotateAngle = 0;     // tenths of a degree, counter-clockwise
    QString CorrectionID;
    QString FormulDataID;
};

QString AllLayerSymbols(TKVD2FormulDesign* design);

class TKVD2PageRenderer {
public:
    TKVD2PageRenderer(TKVD2FormulDesign* design, int pageID);
    ~TKVD2PageRenderer();
    bool IsValid() const { return FPainter != nullptr; }
    TKVD2PagePainter* Painter() const { return FPainter; }
    // The page's rectangle turned by the angle, in pixels at the resolution.
    QRect DeviceRect(int dpi, int rotateAngle) const;
    // Builds the display list (once) and replays it on the device.
    void Render(QPaintDevice* device, const TKVD2RenderOptions& o);
    // Replays the list built before; the device must have the resolution of the build.
    void Replay(QPaintDevice* device, const TKVD2RenderOptions& o);
    // Null when the page cannot be drawn, or its drawing was refused (TKVD2PagePainter::Refused).
    QImage RenderImage(const TKVD2RenderOptions& o);
    // A one-page PDF written into the device; false when nothing could be drawn or the
    // drawing was refused.
    bool RenderPdf(QIODevice* device, const TKVD2RenderOptions& o);

private:
    void Prepare(QPainter& p, TKVD2CustomCanvas& canvas, const TKVD2RenderOptions& o);
    TKVD2FormulDesign* FDesign;
    TKVD2PagePainter* FPainter = nullptr;
};

}  // namespace formqel
