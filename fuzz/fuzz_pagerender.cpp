// The page view on any definition: the definition is parsed, the document built, and
// every page laid out and painted at two zooms into a small image. Absurd coordinates,
// fonts of size 0 or huge, empty elements, unknown colours and broken pictures are drawn
// as far as they go, never a crash or a hang.

#include "base/Cp1250.h"
#include "base/FormUtils.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "formmodel/document/FormulData.h"
#include "pages/view/FormulPanel.h"

#include "OffscreenApplication.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OffscreenApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = TextToLines(Cp1250ToWide(bytes));
    {
        TFormulData doc;
        try {
            doc.LoadDefinition(lines, 2, 1);
        } catch (const EQelError&) {
            return 0;
        }
        doc.SetActive(true);
        QImage image(160, 120, QImage::Format_RGB32);
        // pages beyond the first few add nothing new to what is drawn
        const int pages = std::min(doc.GetPageCount(), 3);
        for (int page = 1; page <= pages; ++page)
            for (const double zoom : {10.0, 250.0}) {
                TFormulPanel panel;
                panel.SetActivePage(page);
                panel.SetFormulData(&doc);
                panel.SetScale(zoom);
                panel.BuildElements();
                QPainter p(&image);
                panel.PaintPage(p, QRect(0, 0, 160, 120));
                p.end();
                // a field picked by a point and a correction of absurd size
                panel.FieldAtPoint(QPoint(40, 40), 2, 2);
                const QStringList corrects = {QStringLiteral("1=999999999~-999999999~2147483647~5")};
                panel.SetCorrects(&corrects);
            }
        doc.SetActive(false);
    }
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("NAZWA="), Qt::CaseInsensitive))
            while (FindPicture(ExtractValuePart(line)))
                ReleasePicture(ExtractValuePart(line));
    return 0;
}
