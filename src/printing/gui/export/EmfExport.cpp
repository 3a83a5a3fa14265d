// The export of form pages as enhanced metafiles: the pages painted by an off-screen page panel
// into the metafile writer (EmfFile.h).

#include "printing/gui/export/EmfExport.h"

#include "base/SafeFile.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/definitions/SourceElement.h"
#include "pages/view/FormulPanel.h"
#include "printing/gui/export/EmfFile.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// EmfIndexOfScale searches this list while EmfScaleOfIndex answers from its own switch, so both
// must hold the same values in the same order; position 4, the 200, is the default branch there.
const int kScales[] = {30, 50, 100, 150, 200, 300, 400};

// One page to be painted. Page counts from 1, and Document is borrowed from the caller of
// WriteEmfFiles, so it must live until that call returns.
struct TPagePlan {
    TFormulData* Document;
    int Page;
};

QString failure(const QString& File, int Error)
{
    return SaveFailureMessage(File, Error);
}

// Holds one off-screen panel that serves a whole export run. The panel keeps the current document
// and page between calls, so paint draws whatever show selected last, and show has to come first.
class TEmfWriter {
public:
    TEmfWriter(const QString& FileName, int Zoom, bool Smooth, const TEmfReference* Reference)
        : m_fileName(FileName), m_zoom(Zoom), m_smooth(Smooth), m_reference(Reference)
    {
        m_panel.SetAALevel(Smooth ? 1 : 0);
        m_panel.SetScale(Zoom);
    }
    // The documents belong to the caller, so the panel lets go of the last one before it is
    // destroyed.
    ~TEmfWriter() { m_panel.SetFormulData(nullptr); }

    QSize show(TFormulData* Doc, int Page)
    {
        // Pages of the same document in a row keep the panel attached; it is detached and attached
        // again just when the document changes.
        if (m_panel.FormulData() != Doc) {
            m_panel.SetFormulData(nullptr);
            m_panel.SetFormulData(Doc);
        }
        m_panel.SetActivePage(Page);
        // The elements have to be built before the page is measured or painted.
        if (m_panel.BuildPhase() < 2)
            m_panel.BuildElements();
        // An empty page size becomes 1 x 1, so a metafile made from it has a frame that is not
        // empty.
        const QSize s = m_panel.PagePixelSize();
        return s.isEmpty() ? QSize(1, 1) : s;
    }
    // The gap grows with the zoom: 15 pixels at 30 %, 50 at 100 % and 100 at 200 %.
    int gap() const { return int(std::lround(50.0 * m_zoom / 100)); }

    void paint(QPainter& P, QPoint At)
    {
        P.save();
        P.translate(At);
        if (m_smooth) {
            QImage image(m_panel.PagePixelSize(), QImage::Format_RGB32);
            // A new QImage holds undefined pixels, so the page background must be filled before
            // the panel paints.
            image.fill(Qt::white);
            QPainter ip(&image);
            ip.setRenderHint(QPainter::Antialiasing);
            ip.setRenderHint(QPainter::TextAntialiasing);
            m_panel.PaintPage(ip, QRect());
            ip.end();
            P.drawImage(QPoint(0, 0), image);
        } else {
            m_panel.PaintPage(P, QRect());
        }
        // Undoes the translation; At is measured from the top left of the metafile, not from the
        // page painted before.
        P.restore();
    }

    // A metafile for Size pixels of pages, made for the reference device when there is one.
    std::unique_ptr<TEmfFile> create(QSize Size)
    {
        std::unique_ptr<TEmfFile> file = CreateEmfFile(Size);
        if (m_reference)
            file->SetReference(*m_reference);
        return file;
    }

    // Pages stacked one below the other with gaps, 50 more after each document.
    QSize measure(const std::vector<std::vector<TPagePlan>>& Documents)
    {
        int w = 0, h = 0;
        for (const auto& doc : Documents) {
            for (const TPagePlan& p : doc) {
                const QSize s = show(p.Document, p.Page);
                // The widest page sets the width, while each page adds its gap and its height:
                // pages 1000 and 800 high at 100 % add 1050 and 850.
                w = (std::max)(w, s.width());
                h += gap() + s.height();
            }
            h += 50;
        }
        return {(std::max)(w, 1), (std::max)(h, 1)};
    }

    // Goes over the pages twice, because the frame of the metafile must be known before its first
    // record: measure shows each page for its size, then the loop shows it again to paint it.
    void writeStack(const std::vector<std::vector<TPagePlan>>& Documents, const QString& Target, TEmfWriteResult& R)
    {
        const std::unique_ptr<TEmfFile> file = create(measure(Documents));
        // Declared after file, so that an exception while painting ends the painter before its
        // device is destroyed.
        QPainter p(file->Device());
        int y = 0;
        for (const auto& doc : Documents) {
            for (const TPagePlan& page : doc) {
                const QSize s = show(page.Document, page.Page);
                paint(p, QPoint(0, y));
                y += gap() + s.height();
            }
        }
        // The painter must end here, since Save destroys the device it paints on.
        p.end();
        if (const int e = file->Save(Target))
            throw std::runtime_error(failure(Target, e).toStdString());
        // Reached after a successful save, so Files lists finished files even when a later one
        // fails.
        R.Files << Target;
    }

    QString m_fileName;
    int m_zoom;
    bool m_smooth;
    const TEmfReference* m_reference;
    TFormulPanel m_panel;
};

} // namespace

// Index 4 has no case of its own and takes the default, as does the -1 of a list without a
// selection.
int EmfScaleOfIndex(int Index)
{
    switch (Index) {
    case 0: return 30;
    case 1: return 50;
    case 2: return 100;
    case 3: return 150;
    case 5: return 300;
    case 6: return 400;
    default: return 200;
    }
}

int EmfIndexOfScale(int Percent)
{
    for (int i = 0; i < int(sizeof(kScales) / sizeof(kScales[0])); ++i)
        if (kScales[i] == Percent)
            return i;
    return 4;
}

// "form.emf" with "_s" and 7 gives "form_s007.emf", and "form" gives "form_s007". Just the last
// extension is cut off, and a counter above 999 takes four digits.
QString EmfNumberedFileName(const QString& FileName, const QString& Tag, int Counter)
{
    const QFileInfo info(FileName);
    const QString suffix = info.suffix();
    QString base = FileName;
    if (!suffix.isEmpty())
        base.chop(suffix.size() + 1);
    return base + Tag + QStringLiteral("%1").arg(Counter, 3, 10, QLatin1Char('0')) +
           (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

TEmfWriteResult WriteEmfFiles(const std::vector<TFormulData*>& Documents, const QString& FileName, int Target,
                              int Zoom, bool Numbered, bool Smooth, const TEmfReference* Reference)
{
    TEmfWriteResult result;
    std::vector<std::vector<TPagePlan>> plan;
    for (TFormulData* d : Documents) {
        if (!d)
            continue;
        // A document without pages stays in the plan with an empty list and still uses up a number
        // when files are written per document; a null pointer is left out and uses none.
        std::vector<TPagePlan> pages;
        for (int p = 1; p <= d->GetPageCount(); ++p)
            pages.push_back({d, p});
        plan.push_back(std::move(pages));
    }
    bool any = false;
    for (const auto& d : plan)
        any = any || !d.empty();
    if (!any) {
        result.Error = QStringLiteral("Wybrane dokumenty nie mają stron do zapisania w metapliku.");
        return result;
    }
    try {
        TEmfWriter writer(FileName, Zoom > 0 ? Zoom : 200, Smooth, Reference);
        if (Target == et_OneFile) {
            writer.writeStack(plan, FileName, result);
        } else if (Target == et_FilePerDocument) {
            // Numbered has to be true when the plan holds several documents, because without it
            // they share one name and each file replaces the one before.
            int counter = 0;
            for (const auto& doc : plan) {
                ++counter;
                const QString name = Numbered ? EmfNumberedFileName(FileName, QStringLiteral("_d"), counter) : FileName;
                writer.writeStack({doc}, name, result);
            }
        } else {
            // The counter runs on across documents: three pages and then two give _s001 to _s005.
            int counter = 0;
            for (const auto& doc : plan) {
                for (const TPagePlan& page : doc) {
                    const QSize s = writer.show(page.Document, page.Page);
                    const QString name = EmfNumberedFileName(FileName, QStringLiteral("_s"), ++counter);
                    const std::unique_ptr<TEmfFile> file = writer.create(s);
                    QPainter p(file->Device());
                    writer.paint(p, QPoint(0, 0));
                    p.end();
                    if (const int e = file->Save(name))
                        throw std::runtime_error(failure(name, e).toStdString());
                    result.Files << name;
                }
            }
        }
    } catch (const std::exception& e) {
        // A message that already begins with these words is shown as it stands; another one, such
        // as the bare "metafile" thrown by the metafile writer, gets them put in front.
        const QString what = QString::fromUtf8(e.what());
        result.Error = what.startsWith(QStringLiteral("Nie można")) ? what
                                                                   : QStringLiteral("Nie można utworzyć metapliku: %1").arg(what);
        return result;
    }
    result.Ok = true;
    return result;
}
