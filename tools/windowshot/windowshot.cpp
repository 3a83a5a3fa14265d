// windowshot <set data text> <out.png> [--add SYMBOL]... [--menu NAME] [--width W --height H]
// Opens the set in a document window under the offscreen platform, as the batch switch DTX
// opens it, and writes a PNG of the window: with --menu, that menu of the menu bar drawn open
// over it. --add loads a further form into the set as an attachment of its first document.

#include "formmodel/FormulCalcManager.h"
#include "formmodel/FormulData.h"
#include "shell/app/FormWindow.h"
#include "shell/app/MainForm.h"
#include "shell/app/Startup.h"
#include "base/QelUtils.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // the picture never touches the user's own settings
    QTemporaryDir home;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, home.path().toLocal8Bit());
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    QStringList adds;
    QString menuName;
    QSize size(1280, 900);
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--add") && hasValue)
            adds << args.at(++i);
        else if (a == QLatin1String("--menu") && hasValue)
            menuName = args.at(++i);
        else if (a == QLatin1String("--width") && hasValue)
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
            TFormulData* first = frame->TabDocument(0);
            for (const QString& symbol : adds) {
                TFormulData* d = frame->LoadDefinition(symbol, nullptr, true, false, true);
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
            frame->TabControl()->setCurrentIndex(0);
            // the error panel shows 100 ms after its lines changed
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 300)
                QApplication::processEvents(QEventLoop::AllEvents, 50);
            frame->UpdateMenus();
            QImage shot = window->grab().toImage();
            if (!menuName.isEmpty()) {
                QMenu* menu = frame->Menu(menuName);
                if (!menu) {
                    err << "Brak menu " << menuName << Qt::endl;
                    rc = 1;
                } else {
                    const QRect item = frame->MainMenu1()->actionGeometry(menu->menuAction());
                    const QPoint at = frame->MainMenu1()->mapTo(window, item.bottomLeft());
                    menu->popup(window->mapToGlobal(at));
                    QApplication::processEvents();
                    QPainter p(&shot);
                    p.drawImage(at, menu->grab().toImage());
                    menu->hide();
                }
            }
            if (rc == 0 && !shot.save(positional.at(1))) {
                err << "Nie można zapisać " << positional.at(1) << Qt::endl;
                rc = 1;
            }
        }
    }
    for (TForm_FormWindow* w : FormWindowList())
        w->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FinalizeProgramUnits();
    return rc;
}
