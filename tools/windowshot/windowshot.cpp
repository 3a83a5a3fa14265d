// windowshot <set data text> <out.png> [--add SYMBOL]... [--menu NAME] [--width W --height H]
//            [--print [Wydruk|strony|drukarka|status]] [--stay SECONDS]
// Opens the set in a document window under the offscreen platform, as the batch switch DTX
// opens it, and writes a PNG of the window: with --menu, that menu of the menu bar drawn open
// over it. --add loads a further form into the set as an attachment of its first document.
// --print draws the program's own print window of the first document instead (two fake
// printers stand in for the system's), or with a name one of its parts: the page-sorting
// dialog, the printer choice or the progress log.

#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "shell/app/FormWindow.h"
#include "shell/app/MainForm.h"
#include "shell/app/Startup.h"
#include "base/QelUtils.h"
#include "shell/frame/FormulWindowFrame.h"
#include "printing/gui/bridge/LibraryBridge.h"
#include "printing/gui/frame/SelectPagesForm.h"
#include "printing/gui/printer/PlatformPrinter.h"
#include "printing/gui/printer/PrintInfo.h"
#include "printing/gui/printer/PrinterSelectDialog.h"
#include "printing/gui/window/FormulPrintForm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QPainter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

// Works in fixed stages: pick the platform, parse, start the program units, open the set through
// the main form, let the window settle, grab it, then let --print replace the picture and --menu
// paint over it before saving. Ends with 2 when the two file names are not given, and with 1 when
// the set opened no single window, the menu is missing or the picture cannot be saved. A form that
// --add cannot load is only reported.
int main(int argc, char** argv)
{
    // --stay N keeps the print window on the display for N seconds before the picture, to be
    // used by hand or through the X server; otherwise nothing is shown on any display
    int stay = 0;
    // Read from the raw argv because the choice of platform below must be in the environment
    // before QApplication is constructed. Text that is no number counts as 0, and 5000 becomes
    // 3600.
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--stay") == 0)
            stay = std::clamp(atoi(argv[i + 1]), 0, 3600);
    if (stay == 0)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // the picture never touches the user's own settings
    QTemporaryDir home;
    // Set before the application and the program units start, so that paths they look up already
    // lead here. The folder also takes the fake printers' files and is removed when main returns.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, home.path().toLocal8Bit());
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    QStringList adds;
    QString menuName, printPart;
    bool print = false;
    QSize size(1280, 900);
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        // An option whose value is missing falls through to the positional arguments: "set.txt
        // out.png --add" leaves three of them and ends in the usage text.
        if (a == QLatin1String("--add") && hasValue)
            adds << args.at(++i);
        else if (a == QLatin1String("--stay") && hasValue)
            ++i;
        else if (a == QLatin1String("--menu") && hasValue)
            menuName = args.at(++i);
        else if (a == QLatin1String("--print")) {
            print = true;
            // The part name is optional, so the next word is taken only if it looks like neither
            // an option nor a file: "--print set.txt out.png" keeps both files positional, while
            // "--print strony set.txt out.png" takes "strony". A name matching no part below draws
            // the whole print window.
            if (hasValue && !args.at(i + 1).startsWith(QLatin1String("--")) && !args.at(i + 1).endsWith(QLatin1String(".png")) &&
                !args.at(i + 1).endsWith(QLatin1String(".txt")))
                printPart = args.at(++i);
        } else if (a == QLatin1String("--width") && hasValue)
            size.setWidth(std::clamp(args.at(++i).toInt(), 300, 4000));
        else if (a == QLatin1String("--height") && hasValue)
            size.setHeight(std::clamp(args.at(++i).toInt(), 200, 4000));
        else
            positional << a;
    }
    if (positional.size() != 2) {
        err << "Użycie: windowshot <zestaw> <plik.png> [--add SYMBOL]... [--menu NAZWA] [--width W] [--height H]"
            << Qt::endl;
        return 2;
    }
    InitializeProgramUnits();
    const QStringList arguments = {QStringLiteral("DTX=") + QDir().absoluteFilePath(positional.at(0))};
    SetCmdLineParams(arguments);
    int rc = 0;
    {
        TForm_MainFormFormul main(arguments);
        main.FormCreate();
        if (FormWindowList().size() != 1) {
            err << "Zestaw nie otworzył się w oknie." << Qt::endl;
            rc = 1;
        } else {
            TForm_FormWindow* window = FormWindowList().at(0);
            TFrame_FormulWindow* frame = window->FormulWindowFrame();
            // Taken before any form is added, so each attachment below is tied to the document the
            // set opened with.
            TFormulData* first = frame->TabDocument(0);
            for (const QString& symbol : adds) {
                TFormulData* d = frame->LoadDefinition(symbol, nullptr, {.Add = true, .Show = true});
                if (!d)
                    err << "Brak definicji " << symbol << Qt::endl;
                else if (first)
                    frame->CalcManager().ConnectToMainForm(d, d->GetAlias(), first, true);
            }
            frame->RefreshDocumentCaptions();
            frame->UpdateTabCaptions();
            frame->ArrangeTabs();
            window->resize(size);
            window->show();
            // Loading with Show may have moved the current tab, so the first document is chosen
            // again.
            frame->TabControl()->setCurrentIndex(0);
            // the error panel shows 100 ms after its lines changed
            QElapsedTimer settle;
            settle.start();
            // processEvents returns as soon as nothing is pending, so one call would not wait; the
            // loop keeps the timers running for the full 300 ms.
            while (settle.elapsed() < 300)
                QApplication::processEvents(QEventLoop::AllEvents, 50);
            frame->UpdateMenus();
            QImage shot = window->grab().toImage();
            if (print) {
                const auto settle2 = [] {
                    QElapsedTimer t;
                    t.start();
                    while (t.elapsed() < 300)
                        QApplication::processEvents(QEventLoop::AllEvents, 50);
                };
                TFakePrinter a, b;
                a.Name = QStringLiteral("Biuro (HP LaserJet)");
                a.OutputFile = QDir(home.path()).filePath(QStringLiteral("a.pdf"));
                b.Name = QStringLiteral("\\\\s1\\p1");
                b.OutputFile = QDir(home.path()).filePath(QStringLiteral("b.pdf"));
                b.Colour = false;
                // The fake printers must be in place before any print window below is built, and
                // are taken away again only after it is gone.
                PlatformPrinters::SetFakePrinters({a, b});
                if (printPart == QLatin1String("strony")) {
                    TForm_SelectPages dialog;
                    // The ranges come before the value, since a spin box clamps a value to the
                    // range it has at that moment.
                    dialog.e_PageStart->setRange(1, 4);
                    dialog.e_PageStop->setRange(1, 4);
                    dialog.e_PageStop->setValue(4);
                    dialog.e_PagesPerSheet->setValue(2);
                    dialog.show();
                    settle2();
                    shot = dialog.grab().toImage();
                } else if (printPart == QLatin1String("drukarka")) {
                    TPrinterSelectDialog dialog;
                    dialog.show();
                    settle2();
                    shot = dialog.grab().toImage();
                } else if (printPart == QLatin1String("status")) {
                    TPrintInfo info;
                    info.BeginShow();
                    info.AddLine(QStringLiteral("<b>Rozpoczęcie tworzenia wydruku:</b> \"PIT-37\" Strony od: 1 do 2"));
                    info.AddLine(QStringLiteral("Inicjalizacja sterownika drukarki..."));
                    info.AddLine(QStringLiteral("Tworzenie stron(y) 1,2"));
                    info.AddLine(QStringLiteral("Tworzenie stron(y) 1,2 - rysowanie podstrony 1"));
                    settle2();
                    shot = info.Form()->grab().toImage();
                } else {
                    TLibraryPrintFrame pieces;
                    pieces.CurrentData = frame->CurrentData;
                    pieces.Set = &frame->DocumentSet();
                    TForm_FormulPrint* printWindow = ShowPrintWindow(nullptr, pieces, TPrintWindowOpening{.DontShow = false, .Recalc = false});
                    printWindow->resize(size);
                    settle2();
                    QElapsedTimer shown;
                    shown.start();
                    // With --stay 5 this runs for 5000 ms, or until the window is closed by hand;
                    // with 0 the body is skipped. The other print parts do not wait, although
                    // --stay changes the platform for them too.
                    while (shown.elapsed() < stay * 1000LL && printWindow->isVisible())
                        QApplication::processEvents(QEventLoop::AllEvents, 50);
                    shot = printWindow->grab().toImage();
                    // Deleted while the frame and the set it was given are still alive, and before
                    // the printer list is emptied.
                    delete printWindow;
                }
                PlatformPrinters::SetFakePrinters({});
            }
            if (!menuName.isEmpty()) {
                QMenu* menu = frame->Menu(menuName);
                if (!menu) {
                    err << "Brak menu " << menuName << Qt::endl;
                    rc = 1;
                } else {
                    // A popup menu is a window of its own and is missing from the grab, so it is
                    // drawn separately. Its place is mapped from the menu bar to the document
                    // window, whose top left corner is the picture's origin; with --print the same
                    // offset is used on the print picture.
                    const QRect item = frame->MainMenu1()->actionGeometry(menu->menuAction());
                    const QPoint at = frame->MainMenu1()->mapTo(window, item.bottomLeft());
                    menu->popup(window->mapToGlobal(at));
                    QApplication::processEvents();
                    QPainter p(&shot);
                    p.drawImage(at, menu->grab().toImage());
                    menu->hide();
                }
            }
            // The painter's scope has ended by now, as it must before the image is saved. After an
            // earlier failure no file is written. The image format follows the file's suffix.
            if (rc == 0 && !shot.save(positional.at(1))) {
                err << "Nie można zapisać " << positional.at(1) << Qt::endl;
                rc = 1;
            }
        }
    }
    // The windows are deleted later, so the list is not changed while it is walked.
    for (TForm_FormWindow* w : FormWindowList())
        w->deleteLater();
    // No event loop is running to carry out the deferred deletions, so they are forced here,
    // before the units are finalized.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FinalizeProgramUnits();
    return rc;
}
