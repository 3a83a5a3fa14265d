// The main() of the benchmarks of the program's windows: settings in a temporary folder, the
// offscreen platform, the tax-form units started as the program starts them.
#include "BenchRun.h"
#include "pages/view/PageView.h"
#include "shell/app/Startup.h"

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
        qputenv(name, settings.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitializeProgramUnits();
    RegisterPageViewDefaults();
    const int status = RunBenchmarks(&argc, argv);
    FinalizeProgramUnits();
    return status;
}
