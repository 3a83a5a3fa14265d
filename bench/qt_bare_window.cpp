// The smallest Qt widgets program that shows a main window: the floor the program's first
// document window is measured against (bench_window_start).

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
