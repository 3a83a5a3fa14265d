// pageshot: renders the pages of a form definition, optionally filled with a data set, to
// PNG files through the page view's own panel, under the offscreen platform.
//
//   pageshot --def <symbol|file> [--data <set>] [--zoom P | --dpi D] [--page N] [--check] [--out <dir>]
//
// A symbol names a definition the program ships; a file is a text definition. --data opens a
// set's data text (as the batch switch DTX reads and checks it: a cut set or an attachment a
// return does not take draws nothing, entries not taken as typed are listed and end with
// status 1) and calculates it; the documents of the
// set whose form symbol is the --def symbol are rendered. --dpi draws the sheet at exactly D
// pixels per inch. One PNG per page: <symbol>_<page>.png (with _<n> for the n-th document of
// the same form after the first). --check lists every element of the pages that breaks a rule
// of the finished forms (FacsimileCheck.h) and then exits 1; without --out it writes no PNG.

#include "FacsimileCheck.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/SafeFile.h"
#include "formmodel/definitions/DefinitionProject.h"
#include "formmodel/document/FormulData.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/PageView.h"
#include "shell/app/Startup.h"
#include "sets/BatchRun.h"
#include "sets/BatchText.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStringDecoder>
#include <QTextStream>

#include <memory>
#include <vector>

namespace {

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

// A text definition file: UTF-8 as the sources keep them, else code page 1250.
QStringList readDefinitionFile(const QString& Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        throw EQelError(QStringLiteral("Nie można odczytać pliku: %1").arg(Path));
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = Cp1250ToWide(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text.split(QLatin1Char('\n'));
}

// Renders the pages; with Faults each page is checked as well. An empty OutDir writes nothing.
int render(TFormulData* Doc, double Zoom, int OnlyPage, const QString& OutDir, const QString& Name,
           QStringList* Faults)
{
    int written = 0;
    for (int page = 1; page <= Doc->GetPageCount(); ++page) {
        if (OnlyPage > 0 && page != OnlyPage)
            continue;
        TFormulPanel panel;
        panel.SetActivePage(page);
        panel.SetFormulData(Doc);
        panel.SetScale(Zoom);
        panel.BuildElements();
        panel.BuildElements();
        const QSize size = panel.PagePixelSize();
        if (size.isEmpty()) {
            err() << QStringLiteral("Strona %1 nie ma arkusza.").arg(page) << Qt::endl;
            continue;
        }
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        panel.PaintPage(painter, QRect());
        painter.end();
        if (Faults) {
            for (const QString& f : CheckFacsimilePage(panel))
                *Faults << QStringLiteral("%1 %2").arg(Name, f);
        }
        ++written;
        if (OutDir.isEmpty())
            continue;
        const QString file = QDir(OutDir).filePath(QStringLiteral("%1_%2.png").arg(Name).arg(page));
        // written as every save of the program is: whole or not at all, and never through
        // another user's link
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            err() << QStringLiteral("Nie można zapisać pliku: %1").arg(file) << Qt::endl;
            return -1;
        }
        if (const int error = SafeWriteFile(file, png)) {
            err() << SaveFailureMessage(file, error) << Qt::endl;
            return -1;
        }
        QTextStream(stdout) << file << Qt::endl;
    }
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Strony formularza jako pliki PNG"));
    parser.addHelpOption();
    const QCommandLineOption def(QStringLiteral("def"), QStringLiteral("Symbol lub plik definicji."), QStringLiteral("def"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Plik danych zestawu."), QStringLiteral("set"));
    const QCommandLineOption zoom(QStringLiteral("zoom"), QStringLiteral("Skala w procentach."), QStringLiteral("P"));
    const QCommandLineOption dpi(QStringLiteral("dpi"), QStringLiteral("Punkty na cal."), QStringLiteral("D"));
    const QCommandLineOption page(QStringLiteral("page"), QStringLiteral("Tylko ta strona."), QStringLiteral("N"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder plików PNG."), QStringLiteral("dir"));
    const QCommandLineOption check(QStringLiteral("check"), QStringLiteral("Sprawdza układ stron."));
    parser.addOptions({def, data, zoom, dpi, page, out, check});
    const QString usage = QStringLiteral("Użycie: pageshot --def <symbol|plik> [--data <zestaw>] [--zoom P | --dpi D] "
                                         "[--page N] [--check] [--out <folder>]");
    // an option it does not know is an argument it cannot take, told in Polish
    if (!parser.parse(app.arguments())) {
        err() << CommandLineErrorText(parser) << '\n' << usage << Qt::endl;
        return 2;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    const bool checking = parser.isSet(check);
    if (!parser.isSet(def) || (!parser.isSet(out) && !checking) || (parser.isSet(zoom) && parser.isSet(dpi))) {
        err() << usage << Qt::endl;
        return 2;
    }
    bool ok = true;
    double scale = 100;
    if (parser.isSet(zoom))
        scale = parser.value(zoom).toDouble(&ok);
    if (parser.isSet(dpi)) {
        const double d = parser.value(dpi).toDouble(&ok);
        // The panel draws at the screen's logical resolution; the zoom makes up the rest.
        TFormulPanel probe;
        scale = d * 100.0 / probe.logicalDpiX();
    }
    if (!ok || !(scale >= 10 && scale <= 1000)) {
        err() << QStringLiteral("Skala poza zakresem 10 - 1000 %.") << Qt::endl;
        return 2;
    }
    int onlyPage = 0;
    if (parser.isSet(page)) {
        onlyPage = parser.value(page).toInt(&ok);
        if (!ok || onlyPage < 1) {
            err() << QStringLiteral("Błędny numer strony.") << Qt::endl;
            return 2;
        }
    }
    const QString outDir = parser.value(out);
    if (const int error = outDir.isEmpty() ? 0 : SafeMakePath(outDir)) {
        err() << QStringLiteral("Nie można utworzyć folderu: %1 (%2)").arg(outDir, SaveErrorText(error)) << Qt::endl;
        return 1;
    }

    InitializeProgramUnits();
    RegisterPageViewDefaults();
    int rc = 0;
    QStringList faults;
    QStringList* checked = checking ? &faults : nullptr;
    try {
        const QString defArg = parser.value(def);
        int written = 0;
        if (parser.isSet(data)) {
            TBatchText text = ReadBatchText(parser.value(data));
            if (!text.Error.isEmpty())
                throw EQelError(text.Error);
            QStringList& lines = text.Lines;
            TFrame_FormulWindow frame;
            // read and checked as the batch road reads a set: what was not taken as typed is
            // told, and the pages are no success; a tie no return takes draws nothing
            TBatchCheck batchCheck(lines, parser.value(data));
            TBatchReadReport report;
            if (const TOpenResult opened = OpenBatchText(frame.DocumentSet(), lines, {.Calculate = true}, &report, &batchCheck);
                !opened)
                throw EQelError(opened.Message.isEmpty() ? QStringLiteral("Nie można otworzyć danych: %1").arg(parser.value(data))
                                                         : opened.Message);
            for (const QString& line : report.Lines())
                err() << line << Qt::endl;
            if (report.Status() == 1)
                throw EQelError(QStringLiteral("Nie zapisano stron."));
            if (report.Status() != 0)
                rc = 1;
            int n = 0;
            QStringList held;
            for (TFormulData* doc : frame.DocumentsInSaveOrder()) {
                if (!held.contains(doc->FormSymbol))
                    held << doc->FormSymbol;
                if (doc->FormSymbol.compare(defArg, Qt::CaseInsensitive) != 0)
                    continue;
                const QString name = n == 0 ? doc->FormSymbol : QStringLiteral("%1_%2").arg(doc->FormSymbol).arg(n + 1);
                ++n;
                const int w = render(doc, scale, onlyPage, outDir, name, checked);
                if (w < 0)
                    throw EQelError(QStringLiteral("Zapis stron przerwany."));
                written += w;
            }
            // --def names a form the set does not hold: say which it holds
            if (n == 0)
                throw EQelError(QStringLiteral("Zestaw %1 nie zawiera formularza %2. Formularze zestawu: %3 (podaj jeden "
                                               "z nich w --def).")
                                    .arg(parser.value(data), defArg, held.join(QStringLiteral(", "))));
            // the check a window runs on the calculated set, after the pages as printexport
            // runs it: pages of a return with errors are drawn, and are no success
            if (ListCalculatedCheck(frame.DocumentSet(), parser.value(data), batchCheck.Names()))
                rc = 1;
        } else {
            TFormulData doc;
            if (QFileInfo(defArg).isFile()) {
                doc.LoadDefinition(readDefinitionFile(defArg), 2, 1);
            } else {
                const TDefinitionProject p = ReadDefinitionProject(DefinitionProjectName(defArg));
                if (p.Result < 0)
                    throw EQelError(QStringLiteral("Nie znalazłem definicji: %1").arg(defArg));
                doc.LoadDefinition(p.Definitions[size_t(p.Result)].Lines(), 2, 1);
            }
            doc.SetActive(true);
            const QString name = doc.FormSymbol.isEmpty() ? QFileInfo(defArg).completeBaseName() : doc.FormSymbol;
            written = render(&doc, scale, onlyPage, outDir, name, checked);
            doc.SetActive(false);
            if (written < 0)
                throw EQelError(QStringLiteral("Zapis stron przerwany."));
        }
        if (written == 0) {
            err() << QStringLiteral("Nie ma stron do zapisania.") << Qt::endl;
            rc = 1;
        }
        for (const QString& f : faults)
            err() << f << Qt::endl;
        if (!faults.isEmpty()) {
            err() << QStringLiteral("Błędów układu: %1.").arg(faults.size()) << Qt::endl;
            rc = 1;
        }
    } catch (const std::exception& e) {
        const auto* q = dynamic_cast<const EQelError*>(&e);
        err() << (q ? q->message() : QString::fromLocal8Bit(e.what())) << Qt::endl;
        rc = 1;
    }
    FinalizeProgramUnits();
    return rc;
}
