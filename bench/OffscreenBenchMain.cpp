// The main() of the benchmarks that draw widgets without a display: the offscreen platform is
// chosen before the application object exists.
#include "BenchRun.h"

#include <QApplication>
#include <QByteArray>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(&argc, argv);
}
