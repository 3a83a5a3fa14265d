// kvd2render <layout> [--values FILE] [--doc N] [--page N] [--dpi D] [--layers dt,..]
//            [--correction ID] [--png OUT] [--pdf OUT] [--info]
// Loads a layout, fills a document with field texts and draws one page.
#include "layoutlib/model/Kvd2Limits.h"
#include "layoutlib/model/LibSafeFile.h"
#include "layoutlib/model/Kvd2Render.h"
#include "ValuesFile.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QTextStream>

#include <algorithm>
#include <new>
#include <cstdio>

using namespace formqel;

namespace {
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

int fail(const QString& msg)
{
    QTextStream(stderr) << "kvd2render: " << msg << Qt::endl;
    return 2;
}

// An output replaces its file whole or not at all: a failed or killed run leaves the previous
// file as it was. Through a link the file it names gets the bytes; a replaced file keeps its
// mode. Empty on success, else the Polish reason.
QString writeWholeFile(const QString& path, const QByteArray& data)
{
    if (const int error = LibReplaceFile(path, data, LibUsualMode))
        return QStringLiteral("nie udało się zapisać %1: %2").arg(path, LibFileErrorText(error));
    return {};
}

QString OneLine(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s.simplified();
}


TKVD2FormulDefinition* FirstDefinition(TKVD2Formuls& m)
{
    TKVD2FormulDefinition* best = nullptr;
    for (int i = 0; i < m.FormulDefinitionCount(); ++i) {
        TKVD2FormulDefinition* d = m.FormulDefinition(i);
        if (!best || d->DefinitionID() < best->DefinitionID())
            best = d;
    }
    return best;
}

QString FieldKind(TKVD2FieldDefinition* f)
{
    return GraphicsRegister().KeyNameByClass(QString::fromLatin1(f->ClassName()));
}
void PrintInfo(TKVD2Formuls& m, const QStringList& warnings)
{
    for (const QString& e : m.ErrorsList())
        out() << "error " << OneLine(e) << "\n";
    for (const QString& w : warnings)
        out() << "error " << OneLine(w) << "\n";
    std::vector<TKVD2FormulDefinition*> defs;
    for (int i = 0; i < m.FormulDefinitionCount(); ++i)
        defs.push_back(m.FormulDefinition(i));
    std::sort(defs.begin(), defs.end(), [](auto* a, auto* b) { return a->DefinitionID() < b->DefinitionID(); });
    for (TKVD2FormulDefinition* d : defs) {
        out() << "def " << d->Symbol << " " << d->Version << "\n";
        for (int i = 0; i < d->DefaultPageCount(); ++i) {
            const TRDefaultPage p = d->GetDefaultPage(i);
            out() << "page " << p.ID << " " << p.PageNum << "\n";
        }
        for (int i = 0; i < d->DualPagesCount(); ++i) {
            const TRDualPages p = d->GetDualPage(i);
            out() << "dual " << p.PageNum << " " << p.Page1ID << " " << p.Page2ID << "\n";
        }
        if (TKVD2FormulDesign* g = d->FormulDesign(); g && g->FieldsDefinitions())
            for (int i = 0; i < g->FieldsDefinitions()->Count(); ++i) {
                TKVD2FieldDefinition* f = g->FieldsDefinitions()->Fields(i);
                const auto* real = dynamic_cast<TKVD2RealFieldDefinition*>(f);
                QStringList ids;
                for (int k = 0; k < f->GraphicElementCount(); ++k)
                    ids << QString::number(f->GetGraphicElementID(k));
                out() << "field " << f->Symbol << " " << FieldKind(f) << " " << (real ? real->Dec() : 0) << " "
                      << ids.join(QLatin1Char(',')) << "\n";
            }
    }
    }

}  // namespace

static int run(const QStringList& args)
{
    QString layout, valuesFile, layers, correction, pngOut, pdfOut;
    int docNo = 1, pageNo = 0, dpi = 150;
    bool info = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const auto next = [&](QString& v) {
            if (i + 1 >= args.size())
                return false;
            v = args[++i];
            return true;
        };
        QString v;
        bool ok = true;
        if (a == QLatin1String("--values")) ok = next(valuesFile);
        else if (a == QLatin1String("--doc")) ok = next(v) && (docNo = v.toInt(&ok), ok && docNo >= 1);
        else if (a == QLatin1String("--page")) ok = next(v) && (pageNo = v.toInt(&ok), ok && pageNo >= 1);
        else if (a == QLatin1String("--dpi")) ok = next(v) && (dpi = v.toInt(&ok), ok && dpi >= 10 && dpi <= 1200);
        else if (a == QLatin1String("--layers")) ok = next(layers);
        else if (a == QLatin1String("--correction")) ok = next(correction);
        else if (a == QLatin1String("--png")) ok = next(pngOut);
        else if (a == QLatin1String("--pdf")) ok = next(pdfOut);
        else if (a == QLatin1String("--info")) info = true;
        else if (!a.startsWith(QLatin1String("--")) && layout.isEmpty()) layout = a;
        else ok = false;
        if (!ok)
            return fail(QStringLiteral("zły argument %1").arg(a));
    }
    if (layout.isEmpty())
        return fail(QStringLiteral("użycie: kvd2render <layout> [--values PLIK] [--doc N] [--page N] [--dpi D] "
                                   "[--layers dt,..] [--correction ID] [--png PLIK] [--pdf PLIK] [--info]"));
    QByteArray layoutBytes;
    if (QString err; ReadToolInput(layout, layoutBytes, err) != 0)
        return fail(err);
    TKVD2VCLFormuls formuls;
    TKVD2Formuls& m = *formuls.Formuls();
    if (!m.LoadFromStrings(QString::fromUtf8(layoutBytes))) {
        // a layout that does not read (malformed, or beyond the reader's limits) has nothing to draw
        if (info)
            PrintInfo(m, {});
        out().flush();
        return fail(QStringLiteral("%1: %2").arg(layout, m.ErrorsList().isEmpty() ? QString() : OneLine(m.ErrorsList().constLast())));
    }

    std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>> docs;
    if (!valuesFile.isEmpty()) {
        QString err;
        if (!ReadValues(valuesFile, docs, err))
            return fail(err);
    } else if (TKVD2FormulDefinition* d = FirstDefinition(m)) {
        docs.push_back({d->Symbol, {}});
    }
    // A values file none of whose documents is a form of the layout would draw an empty form:
    // most likely another kind of file (a set's data text, a layout) was given.
    if (!valuesFile.isEmpty()) {
        QStringList symbols;
        for (int i = 0; i < m.FormulDefinitionCount(); ++i)
            symbols << m.FormulDefinition(i)->Symbol;
        const bool any = std::any_of(docs.begin(), docs.end(), [&](const auto& d) {
            return m.FormulDefinitionBySymbol(d.first, QString()) != nullptr;
        });
        if (!any && !symbols.isEmpty())
            return fail(QStringLiteral("%1 nie jest plikiem wartości tego układu: żaden jego dokument nie jest "
                                       "formularzem układu (%2).\n"
                                       "Plik wartości (UTF-8): wiersz [SYMBOL] z symbolem formularza, pod nim wiersze "
                                       "pole=tekst, np.:\n  [%3]\n  11=KOWALSKI\n  37=45 000,50")
                            .arg(valuesFile, symbols.join(QStringLiteral(", ")), symbols.constFirst()));
    }
    QStringList warnings;
    std::vector<QString> docIDs;
    for (size_t i = 0; i < docs.size(); ++i) {
        TKVD2FormulDefinition* def = m.FormulDefinitionBySymbol(docs[i].first, QString());
        if (!def) {
            warnings << QStringLiteral("Brak definicji formularza %1").arg(docs[i].first);
            continue;
        }
        const QString id = QStringLiteral("doc%1").arg(i + 1);
        m.LoadFromStrings(TKVD2FormulData::MakeDocDataXML(id, def->Symbol, def->Version, {}, {}, {}, {}));
        TKVD2FormulData* d = m.FormulDataByID(id);
        if (!d)
            continue;
        docIDs.push_back(id);
        for (const auto& [field, text] : docs[i].second) {
            if (TKVD2CustomFieldData* v = d->FieldDataList().ItemBySymbol(field))
                v->SetValueVisible(0, text);
            else
                warnings << QStringLiteral("Nieznane pole %1 formularza %2").arg(field, docs[i].first);
        }
    }

    TKVD2FormulData* doc = docNo - 1 < int(docIDs.size()) ? m.FormulDataByID(docIDs[size_t(docNo - 1)]) : nullptr;
    TKVD2FormulDefinition* def = doc ? doc->FormulDefinition() : FirstDefinition(m);

    const bool draw = pageNo > 0 || !pngOut.isEmpty() || !pdfOut.isEmpty();
    // The page image is painted only for --png and --page, and for --info, whose text extents
    // are those found while painting; a PDF alone is drawn straight into its file.
    const bool image = pageNo > 0 || !pngOut.isEmpty() || info;
    if (!draw || !def || !def->FormulDesign()) {
        if (info)
            PrintInfo(m, warnings);
        out().flush();
        if (!def || !def->FormulDesign())
            return fail(QStringLiteral("brak definicji formularza do narysowania"));
        return 0;
    }
    if (pageNo == 0)
        pageNo = 1;
    int pageID = 0;
    for (int i = 0; i < def->DefaultPageCount(); ++i)
        if (const TRDefaultPage p = def->GetDefaultPage(i); p.PageNum == pageNo && !p.EmptyPage)
            pageID = p.ID;
    TKVD2PageRenderer renderer(def->FormulDesign(), pageID);
    if (!renderer.IsValid()) {
        if (info)
            PrintInfo(m, warnings);
        out().flush();
        return fail(QStringLiteral("formularz %1 nie ma strony %2").arg(def->Symbol).arg(pageNo));
    }
    TKVD2RenderOptions o;
    o.Dpi = dpi;
    o.Layers = layers;
    o.CorrectionID = correction;
    o.FormulDataID = doc ? doc->DocID() : QString();
    const QImage img = image ? renderer.RenderImage(o) : QImage();
    // a page that draws more than a page may is refused whole: no output, the limit named
    const auto refused = [&] { return fail(QStringLiteral("%1: %2").arg(layout, renderer.Painter()->Refusal())); };
    if (info) {
        // errors found while painting join those of the load
        for (const QString& e : def->FormulDesign()->ErrorsList())
            if (!m.ErrorsList().contains(e))
                warnings << e;
        PrintInfo(m, warnings);
        TKVD2PageDefinition* page = renderer.Painter()->PageDefinition();
        for (int i = 0; i < page->ElementCount(); ++i)
            if (auto* t = dynamic_cast<TKVD2TextElement*>(page->GetElement(i)))
                for (const auto& [x0, x1] : t->FittedExtents())
                    out() << "text " << t->ID() << " " << x0 << " " << x1 << "\n";
    }
    out().flush();
    if (renderer.Painter()->Refused())
        return refused();
    // Each output is made whole in memory first and then replaces its file in one step.
    if (!pngOut.isEmpty()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (img.isNull() || !buffer.open(QIODevice::WriteOnly) || !img.save(&buffer, "PNG"))
            return fail(QStringLiteral("nie udało się narysować strony do %1").arg(pngOut));
        if (const QString err = writeWholeFile(pngOut, bytes); !err.isEmpty())
            return fail(err);
    }
    if (!pdfOut.isEmpty()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !renderer.RenderPdf(&buffer, o))
            return renderer.Painter()->Refused() ? refused()
                                                 : fail(QStringLiteral("nie udało się narysować strony do %1").arg(pdfOut));
        if (const QString err = writeWholeFile(pdfOut, bytes); !err.isEmpty())
            return fail(err);
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        return run(app.arguments());
    } catch (const std::bad_alloc&) {
        // the limits keep a layout far below this; a machine short of memory is told so, no file
        // has been replaced (each is written whole at the end)
        return fail(QStringLiteral("za mało pamięci, aby narysować stronę"));
    }
}
