// printexport: exports the documents of a set's data text as the document window's "Do PDF"
// does, offscreen and without a dialog.
//
//   printexport <set data text> --pdf OUT [--what N]
//   printexport <set data text> --emf OUT [--target A|B|C] [--zoom N] [--what N]
//   printexport <set data text> --print OUT [--pages TEXT] [--landscape] [--from N] [--to N] [--profile NAME]
//
// The set is opened, checked and calculated on the batch road (as the switch DTX reads it):
// a cut set or an attachment tied to a return that does not take it exports nothing, and
// entries not taken as typed are listed and end the export with status 1. --what:
// 0 the first document (the one a window shows first), 1 that document's set (its main
// document with its attachments), 2 every document of the set (the default). --emf writes
// metafiles as "Do metapliku (EMF)" does: A a file per page, B one file, C a file per document
// (default A); --zoom in percent (default 200). --print prints the first document through the
// program's own print window on a fake A4 printer whose jobs are PDF files (OUT, then OUT-2 ...
// for further jobs), with the page-selection text, orientation and range of sheets given and
// every prompt answered OK (a page text that does not read is an error, nothing printed). No stored
// print profile applies to it; --profile stores the settings printed as a new profile NAME,
// which both print windows offer but do not choose (a NAME another profile has already is
// refused, nothing printed). Prints the files
// written; a failure gives a Polish message and status 1, arguments it cannot take (an
// option it does not know among them) status 2.

#include "base/ApliParams.h"
#include "base/QelError.h"
#include "formmodel/document/FormulData.h"
#include "pages/view/PageView.h"
#include "printing/gui/export/EmfExport.h"
#include "printing/gui/export/PdfExport.h"
#include "printing/gui/frame/FormulPrintFrame.h"
#include "printing/gui/frame/PrintRun.h"
#include "printing/gui/frame/PrintSettingMan.h"
#include "printing/gui/printer/PlatformPrinter.h"
#include "printing/gui/window/FormulPrintForm.h"
#include "printing/sheet/PageLists.h"
#include "pages/editing/FieldEditing.h"
#include "pages/settings/FormFontManager.h"
#include "pages/settings/SettingsPages.h"
#include "shell/start/ProgramStart.h"
#include "sets/BatchRun.h"
#include "sets/BatchText.h"
#include "sets/DocumentSet.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QComboBox>
#include <QFileInfo>
#include <QTextStream>

#include <exception>

namespace {

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

struct TOptions {
    QString Data, Out;
    bool Emf = false, Print = false, Landscape = false;
    int What = pw_OpenDocuments, Target = et_FilePerPage, Zoom = 200, From = 0, To = 0;
    QString Pages, Profile;
};

// The first document through the own print window on a fake printer writing OUT.
QStringList printOwn(TFormulData* Document, const TOptions& O, const QString& Out)
{
    TFakePrinter fake;
    fake.Name = QStringLiteral("printexport");
    fake.OutputFile = Out;
    PlatformPrinters::SetFakePrinters({fake});
    TForm_FormulPrint window;
    TFrame_FormulPrint* frame = window.FormulPrint;
    frame->Run().PauseMs = 0;
    // the print is what the command line says: no profile stored earlier applies to it, and the
    // one it stores (--profile) does not become the window's choice
    if (frame->SettingMan())
        frame->SettingMan()->FollowSelection = false;
    // a name the profile cannot have is said before anything is printed: a new profile never
    // takes another name than the one given, nor another profile's
    if (!O.Profile.isEmpty() && frame->SettingMan()) {
        if (!frame->SettingMan()->NameStorable(O.Profile))
            throw EQelError(QStringLiteral("Nazwa profilu zawiera znaki, których nie można zapisać. Nic nie wydrukowano."));
        if (frame->SettingMan()->UniqueProfileName(O.Profile) != O.Profile)
            throw EQelError(QStringLiteral("Profil ustawień wydruku \"%1\" już istnieje. Podaj inną nazwę albo usuń ten profil "
                                           "w oknie wydruku. Nic nie wydrukowano.")
                                .arg(O.Profile));
    }
    window.SetFormulData(Document);
    if (O.Landscape)
        frame->SetOrientation(1);
    if (!O.Pages.isNull()) {
        if (const QString error = PagesTextError(O.Pages); !error.isEmpty())
            throw EQelError(error);
        frame->c_Pages->setEditText(O.Pages);
        frame->b_PagesApplyClick();
    }
    if (O.From > 0)
        frame->SetFirstLogPage(O.From);
    if (O.To > 0)
        frame->SetLastLogPage(O.To);
    frame->Run().StartPrint();
    if (!O.Profile.isEmpty()) {
        // why the store could not be written was said as the window says it
        if (!frame->NewProfile(O.Profile))
            throw EQelError(QStringLiteral("Profilu ustawień wydruku \"%1\" nie zapisano.").arg(O.Profile));
    }
    QStringList files;
    for (const QString& f : PlatformPrinters::FakeJobFiles())
        if (QFileInfo::exists(f))
            files << f;
    window.SetFormulData(nullptr);
    PlatformPrinters::SetFakePrinters({});
    return files;
}

int run(const TOptions& O)
{
    TBatchText text = ReadBatchText(O.Data);
    if (!text.Error.isEmpty())
        throw EQelError(text.Error);
    TDocumentSet set;
    TBatchCheck check(text.Lines, O.Data);
    TBatchReadReport report;
    if (const TOpenResult opened = OpenBatchText(set, text.Lines, {.Calculate = true}, &report, &check); !opened)
        throw EQelError(opened.Message.isEmpty() ? QStringLiteral("Nie można otworzyć danych: %1").arg(O.Data)
                                                 : opened.Message);
    // What the set's text holds that its documents did not take as typed is told, and the
    // export is no success: a page would show what the user did not write. An attachment its
    // return does not take is not exported at all, as the batch road writes nothing then.
    for (const QString& line : report.Lines())
        err() << line << Qt::endl;
    if (report.Status() == 1)
        return 1;
    const std::vector<TFormulData*> open = set.DocumentsInSaveOrder();
    const std::vector<TFormulData*> docs = DocumentsToExport(open.empty() ? nullptr : open.front(), open, O.What);
    const QString out = QFileInfo(O.Out).absoluteFilePath();
    QStringList written;
    if (O.Print) {
        if (open.empty())
            throw EQelError(QStringLiteral("Zestaw nie ma dokumentu do wydrukowania."));
        written = printOwn(open.front(), O, out);
    } else if (O.Emf) {
        const TEmfWriteResult r = WriteEmfFiles(docs, out, O.Target, O.Zoom, O.What != pw_VisibleDocument, false);
        written = r.Files;
        if (!r.Ok) {
            for (const QString& f : written)
                QTextStream(stdout) << f << Qt::endl;
            throw EQelError(r.Error);
        }
    } else {
        const TPdfWriteResult r = WritePdfFile(docs, out);
        if (!r.Ok)
            throw EQelError(r.Error);
        written << out;
    }
    for (const QString& f : written)
        QTextStream(stdout) << f << Qt::endl;
    // the check a window runs on the calculated set, after the export as on the batch road: a
    // return with errors is printed, and the export is no success
    return ListCalculatedCheck(set, O.Data, check.Names()) || report.Status() != 0 ? 1 : 0;
}

// The error output holds the tool's own errors: what Qt says of the offscreen platform (a
// window it cannot raise, say) and other notes of its own are no failure of the export.
void QtNotesOnlyWhenFatal(QtMsgType Type, const QMessageLogContext& Context, const QString& Message)
{
    if (Type == QtCriticalMsg || Type == QtFatalMsg)
        qt_message_output(Type, Context, Message);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QtNotesOnlyWhenFatal);
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Dokumenty zestawu jako plik PDF"));
    parser.addHelpOption();
    const QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("Plik PDF."), QStringLiteral("OUT"));
    const QCommandLineOption emf(QStringLiteral("emf"), QStringLiteral("Metaplik EMF."), QStringLiteral("OUT"));
    const QCommandLineOption what(QStringLiteral("what"),
                                  QStringLiteral("Co eksportować: 0 pierwszy dokument zestawu, 1 ten dokument z jego "
                                                 "załącznikami, 2 wszystkie dokumenty zestawu (domyślnie)."),
                                  QStringLiteral("N"));
    const QCommandLineOption target(QStringLiteral("target"),
                                    QStringLiteral("Metapliki: A plik na stronę (domyślnie), B jeden plik, C plik na dokument."),
                                    QStringLiteral("T"));
    const QCommandLineOption zoom(QStringLiteral("zoom"), QStringLiteral("Skala w procentach."), QStringLiteral("N"));
    const QCommandLineOption print(QStringLiteral("print"),
                                   QStringLiteral("Wydruk pierwszego dokumentu oknem \"Wydruk\" na drukarkę, której zadania "
                                                  "są plikami PDF (OUT, OUT-2, ...)."),
                                   QStringLiteral("OUT"));
    const QCommandLineOption pages(QStringLiteral("pages"), QStringLiteral("Tekst wyboru stron okna \"Wydruk\". ") + PagesTextHint(),
                                   QStringLiteral("TEXT"));
    const QCommandLineOption landscape(QStringLiteral("landscape"), QStringLiteral("Kartka poziomo."));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("Pierwsza drukowana kartka."), QStringLiteral("N"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("Ostatnia drukowana kartka."), QStringLiteral("N"));
    const QCommandLineOption profile(QStringLiteral("profile"), QStringLiteral("Nowy profil ustawień wydruku."), QStringLiteral("NAME"));
    parser.addOptions({pdf, emf, what, target, zoom, print, pages, landscape, from, to, profile});
    parser.addPositionalArgument(QStringLiteral("dane"), QStringLiteral("Plik danych zestawu."));
    const QString usage =
        QStringLiteral("Użycie: printexport <plik danych> --pdf <plik PDF> [--what 0|1|2]\n"
                       "        printexport <plik danych> --emf <plik EMF> [--target A|B|C] [--zoom N] [--what 0|1|2]\n"
                       "        printexport <plik danych> --print <plik PDF> [--pages TEKST] [--landscape] [--from N] [--to N] [--profile NAZWA]");
    // an option it does not know is an argument it cannot take, told in Polish
    if (!parser.parse(app.arguments())) {
        err() << CommandLineErrorText(parser) << '\n' << usage << Qt::endl;
        return 2;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    TOptions o;
    bool ok = true, zoomOk = true;
    o.What = parser.isSet(what) ? parser.value(what).toInt(&ok) : int(pw_OpenDocuments);
    o.Emf = parser.isSet(emf);
    o.Print = parser.isSet(print);
    o.Out = parser.value(o.Print ? print : o.Emf ? emf : pdf);
    o.Landscape = parser.isSet(landscape);
    if (parser.isSet(pages))
        o.Pages = parser.value(pages);
    o.Profile = parser.value(profile);
    bool fromOk = true, toOk = true;
    if (parser.isSet(from))
        o.From = parser.value(from).toInt(&fromOk);
    if (parser.isSet(to))
        o.To = parser.value(to).toInt(&toOk);
    const QString t = parser.value(target).toUpper();
    o.Target = t == QLatin1String("B") ? et_OneFile : t == QLatin1String("C") ? et_FilePerDocument : et_FilePerPage;
    if (parser.isSet(zoom))
        o.Zoom = parser.value(zoom).toInt(&zoomOk);
    const bool targetOk = t.isEmpty() || t == QLatin1String("A") || t == QLatin1String("B") || t == QLatin1String("C");
    const int outputs = int(parser.isSet(pdf)) + int(parser.isSet(emf)) + int(o.Print);
    if (parser.positionalArguments().size() != 1 || outputs != 1 || (parser.isSet(profile) && (!o.Print || o.Profile.isEmpty())) || !ok || o.What < 0 || !fromOk || !toOk || o.From < 0 || o.To < 0 ||
        o.What > 2 || !targetOk || !zoomOk || o.Zoom < 10 || o.Zoom > 1000) {
        err() << usage << Qt::endl;
        return 2;
    }
    o.Data = parser.positionalArguments().constFirst();

    // The program's units without its windows' hooks: the export opens no document window,
    // and the program's start (its automation, keyring and network) is no part of it.
    InitializeCoreUnits(false);
    InitFieldEditing();
    InitSettingsPages();
    RegisterPageViewDefaults();
    int rc = 0;
    try {
        rc = run(o);
    } catch (const std::exception& e) {
        const auto* q = dynamic_cast<const EQelError*>(&e);
        err() << (q ? q->message() : QString::fromLocal8Bit(e.what())) << Qt::endl;
        rc = 1;
    }
    // A file export changes no setting: the settings read are not written back at the end
    // (the own print window stores its settings and profiles).
    if (!o.Print)
        ApliParams()->AutoSave = false;
    FreeFormFontManager();
    DoneFieldEditing();
    FinalizeCoreUnits();
    return rc;
}
