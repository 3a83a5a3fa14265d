// The bare main window of qt_bare_window with the texts of the document window's menu bar: the
// second floor of the program's first window (bench_window_start). Text on the screen costs
// what no window without it pays: the system's font configuration read, the font database
// filled from it and a font loaded, all before the first paint.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 768);
    for (const char* title : {"&Plik", "&Edycja", "&Dokument", "&Widok", "O podatkach", "Pomo&c"})
        window.menuBar()->addMenu(QString::fromUtf8(title));
    window.show();
    return app.exec();
}
