// main() of the shell's tests: the same temporary XDG folders as every test executable, but
// a QApplication, since the document windows are widgets.

#include "TestSupport.h"

#include "base/ApliParams.h"
#include "base/Folders.h"
#include "formmodel/document/ProductDocType.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QTemporaryDir* g_root = nullptr;
}

QString TestRootDir()
{
    return g_root->path();
}

int main(int argc, char** argv)
{
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tavo-shell-test-XXXXXX"));
    if (!root.isValid())
        return 2;
    g_root = &root;
    static const char* const folders[][2] = {{"HOME", "home"},           {"XDG_CONFIG_HOME", "config"},
                                             {"XDG_DATA_HOME", "data"},   {"XDG_CACHE_HOME", "cache"},
                                             {"XDG_CONFIG_DIRS", "etc"},  {"XDG_DATA_DIRS", "share"},
                                             {"XDG_RUNTIME_DIR", "run"}};
    for (const auto& [variable, sub] : folders) {
        const QString path = root.path() + QLatin1Char('/') + QLatin1String(sub);
        QDir().mkpath(path);
        qputenv(variable, path.toLocal8Bit());
    }
    QFile::setPermissions(root.path() + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#ifdef TAVO_OFFSCREEN_SCREENS
    // the screens (and window decoration) an executable asks for
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TAVO_OFFSCREEN_SCREENS);
#else
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif

    QApplication app(argc, argv);
    // The product configuration the program sets at start-up: data and backup extensions.
    SetApliProductName(CurrentProductId());
    InitProductDocType(QCoreApplication::applicationFilePath());
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    ClearFolderCache();
    g_root = nullptr;
    return rc;
}
