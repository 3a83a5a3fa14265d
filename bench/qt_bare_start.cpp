// The smallest start and stop of a windowless Qt GUI program: the floor the batch road is
// measured against (bench_batch).

#include <QGuiApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
