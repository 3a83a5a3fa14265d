// Two readers of outside input, the first byte choosing: "V" reads the rest as a values file
// of kvd2render and formqelhost and paints its texts into a small form; any other input is
// a layout text as a whole: loading never crashes or hangs, whatever loaded saves and loads
// again, every definition gets a document and every page of it is painted into a small image
// (or refused, past the drawing budget, with the message on its design).

#include "layoutlib/model/Kvd2Limits.h"
#include "layoutlib/model/Kvd2Render.h"
#include "ValuesFile.h"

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

namespace {
// One field of each kind that takes a typed text, each shown by a label of its own.
const char kValuesForm[] =
    "<root><FDEF SYMBOL=\"V\" VERSION=\"1\"><GRAPH><PD ID=\"1\"><R>0,0,21000,29700</R>"
    "<LL ID=\"11\"><R>100,100,9000,600</R></LL><ML ID=\"12\"><R>100,700,9000,3000</R><LC>0</LC></ML>"
    "<CL ID=\"13\"><XY>500,600,100,3500,600,3500,1100,3500</XY></CL><LL ID=\"14\"><R>100,4000,9000,4500</R></LL>"
    "<LL ID=\"15\"><R>100,5000,9000,5500</R></LL><LL ID=\"16\"><R>100,6000,9000,6500</R></LL></PD>"
    "<FIELDSDEF><SF ID=\"1\" S=\"S\"><GID>11</GID><ML>40</ML></SF><SF ID=\"2\" S=\"M\"><GID>12</GID></SF>"
    "<SF ID=\"3\" S=\"K\"><GID>13</GID></SF><CF ID=\"4\" S=\"C\"><GID>14</GID><D>2</D></CF>"
    "<DF ID=\"5\" S=\"D\"><GID>15</GID><F>dd-mm-yyyy</F></DF><FF ID=\"6\" S=\"F\"><GID>16</GID><D>10</D></FF>"
    "</FIELDSDEF></GRAPH></FDEF></root>";

void ReadAndPaintValues(const QByteArray& bytes)
{
    TValuesDocuments docs;
    QString err;
    if (!ReadValuesText(bytes, QStringLiteral("fuzz"), docs, err))
        return;
    TKVD2Formuls m;
    m.LoadFromStrings(QString::fromUtf8(kValuesForm));
    TKVD2FormulDefinition* def = m.FormulDefinition(0);
    for (size_t i = 0; i < docs.size() && i < 3; ++i) {
        const QString id = QStringLiteral("v%1").arg(i);
        m.LoadFromStrings(TKVD2FormulData::MakeDocDataXML(id, def->Symbol, def->Version, {}, {}, {}, {}));
        TKVD2FormulData* doc = m.FormulDataByID(id);
        if (!doc)
            continue;
        for (const auto& [field, text] : docs[i].second)
            if (TKVD2CustomFieldData* v = doc->FieldDataList().ItemBySymbol(field))
                v->SetValueVisible(0, text);
        TKVD2PageRenderer r(def->FormulDesign(), 1);
        TKVD2RenderOptions o;
        o.Dpi = 12;
        o.FormulDataID = id;
        r.RenderImage(o);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0 && data[0] == 'V') {
        ReadAndPaintValues(QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)));
        return 0;
    }
    TKVD2Formuls m;
    m.LoadFromStrings(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    {
        QStringList saved;
        m.SaveToStrings(saved, true, false);
        TKVD2Formuls again;
        again.LoadFromStrings(saved.join(QLatin1Char('\n')));
    }
    QImage small(64, 64, QImage::Format_RGB32);
    for (int i = 0; i < m.FormulDefinitionCount(); ++i) {
        TKVD2FormulDefinition* def = m.FormulDefinition(i);
        const QString id = QStringLiteral("f%1").arg(i);
        m.LoadFromStrings(TKVD2FormulData::MakeDocDataXML(id, def->Symbol, def->Version, {}, {}, {}, {}));
        TKVD2FormulData* doc = m.FormulDataByID(id);
        if (doc)
            for (int k = 0; k < doc->FieldDataList().Count(); ++k)
                doc->FieldDataList().Items(k)->SetValueVisible(0, QStringLiteral("12,5 X"));
        TKVD2FormulDesign* g = def->FormulDesign();
        // every page is drawn, as one print run: a large one onto a small picture, which shows
        // its corner only
        const TKVD2DrawingRun run;
        for (int p = 0; g && p < g->PageDefCount(); ++p) {
            TKVD2PageRenderer r(g, g->GetPageDef(p)->ID());
            TKVD2RenderOptions o;
            o.Dpi = 12;
            o.RotateAngle = p % 2 ? 900 : 0;
            o.FormulDataID = doc ? doc->DocID() : QString();
            const QRect d = r.DeviceRect(o.Dpi, o.RotateAngle);
            if (d.width() < 4000 && d.height() < 4000)
                r.RenderImage(o);
            else
                r.Render(&small, o);
            // a page past the drawing budget is refused whole, and says so; none records past it
            if (r.Painter() && r.Painter()->Refused() && !g->ErrorsList().contains(r.Painter()->Refusal()))
                std::abort();
            if (r.Painter() && r.Painter()->Recorded() > kKvd2MaxPageRecorded)
                std::abort();
        }
        def->DefaultPageCount();
        for (int d = 0; d < def->DualPagesCount(); ++d)
            def->GetDualPage(d);
    }
    return 0;
}
