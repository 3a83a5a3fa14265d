// Any bytes as a layout text: loading never crashes or hangs, whatever loaded saves and loads
// again, every definition gets a document and every page of it is painted into a small image.

#include "layoutlib/model/Kvd2Render.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

using namespace formqel;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TKVD2Formuls m;
    m.LoadFromStrings(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    {
        QStringList saved;
        m.SaveToStrings(saved, true, false);
        TKVD2Formuls again;
        again.LoadFromStrings(saved.join(QLatin1Char('\n')));
    }
    for (int i = 0; i < m.FormulDefinitionCount() && i < 3; ++i) {
        TKVD2FormulDefinition* def = m.FormulDefinition(i);
        const QString id = QStringLiteral("f%1").arg(i);
        m.LoadFromStrings(TKVD2FormulData::MakeDocDataXML(id, def->Symbol, def->Version, {}, {}, {}, {}));
        TKVD2FormulData* doc = m.FormulDataByID(id);
        if (doc)
            for (int k = 0; k < doc->FieldDataList().Count(); ++k)
                doc->FieldDataList().Items(k)->SetValueVisible(0, QStringLiteral("12,5 X"));
        TKVD2FormulDesign* g = def->FormulDesign();
        for (int p = 0; g && p < g->PageDefCount() && p < 4; ++p) {
            TKVD2PageRenderer r(g, g->GetPageDef(p)->ID());
            TKVD2RenderOptions o;
            o.Dpi = 12;
            o.RotateAngle = p % 2 ? 900 : 0;
            o.FormulDataID = doc ? doc->DocID() : QString();
            if (r.DeviceRect(o.Dpi, o.RotateAngle).width() < 4000 && r.DeviceRect(o.Dpi, o.RotateAngle).height() < 4000)
                r.RenderImage(o);
        }
        def->DefaultPageCount();
        for (int d = 0; d < def->DualPagesCount(); ++d)
            def->GetDualPage(d);
    }
    return 0;
}
