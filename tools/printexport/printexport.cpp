// printexport: exports the documents of a set's data text as the document window's "Do PDF"
// does, offscreen and without a dialog.
//
//   printexport <set data text> --pdf OUT [--what N]
//
// The set is opened and calculated on the batch road (as the switch DTX reads it). --what:
// 0 the first document (the one a window shows first), 1 that document's set (its main
// document with its attachments), 2 every document of the set (default 0). Prints the file
// written; a failure gives a Polish message and a non-zero exit.

#include "base/QelError.h"
#include "formmodel/FormulData.h"
#include "pages/view/PageView.h"
#include "printing/gui/export/PdfExport.h"
#include "shell/app/Startup.h"
#include "shell/core/BatchText.h"
#include "shell/core/DocumentSet.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

#include <exception>

namespace {

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

int run(const QString& Data, const QString& Out, int What)
{
    TBatchText text = ReadBatchText(Data);
    if (!text.Error.isEmpty())
        throw EQelError(text.Error);
    TDocumentSet set;
    if (!set.OpenData(QString(), false, &text.Lines, false, true, false))
        throw EQelError(set.LoadFailure.isEmpty() ? QStringLiteral("Nie można otworzyć danych: %1").arg(Data)
                                                  : set.LoadFailure);
    const std::vector<TFormulData*> open = set.DocumentsInSaveOrder();
    const std::vector<TFormulData*> docs = DocumentsToExport(open.empty() ? nullptr : open.front(), open, What);
    const TPdfWriteResult result = WritePdfFile(docs, QFileInfo(Out).absoluteFilePath());
    if (!result.Ok)
        throw EQelError(result.Error);
    QTextStream(stdout) << QFileInfo(Out).absoluteFilePath() << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Dokumenty zestawu jako plik PDF"));
    parser.addHelpOption();
    const QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("Plik PDF."), QStringLiteral("OUT"));
    const QCommandLineOption what(QStringLiteral("what"), QStringLiteral("Co eksportować: 0, 1 lub 2."), QStringLiteral("N"));
    parser.addOptions({pdf, what});
    parser.addPositionalArgument(QStringLiteral("dane"), QStringLiteral("Plik danych zestawu."));
    parser.process(app);
    bool ok = true;
    const int w = parser.isSet(what) ? parser.value(what).toInt(&ok) : 0;
    if (parser.positionalArguments().size() != 1 || !parser.isSet(pdf) || !ok || w < 0 || w > 2) {
        err() << QStringLiteral("Użycie: printexport <plik danych> --pdf <plik PDF> [--what 0|1|2]") << Qt::endl;
        return 2;
    }

    InitializeProgramUnits(false);
    RegisterPageViewDefaults();
    int rc = 0;
    try {
        rc = run(parser.positionalArguments().constFirst(), parser.value(pdf), w);
    } catch (const std::exception& e) {
        const auto* q = dynamic_cast<const EQelError*>(&e);
        err() << (q ? q->message() : QString::fromLocal8Bit(e.what())) << Qt::endl;
        rc = 1;
    }
    FinalizeProgramUnits();
    return rc;
}
