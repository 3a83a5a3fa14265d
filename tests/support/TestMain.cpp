// main() of every test executable: points every XDG folder at a fresh temporary folder
// before anything reads them (CI runs as root and must never touch system folders), then
// creates the application object and runs the tests.

#include "TestSupport.h"

#include "base/Folders.h"

#include <QCoreApplication>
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
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tavo-test-XXXXXX"));
    if (!root.isValid())
        return 2;
    g_root = &root;
    const auto setDir = [&](const char* var, const char* sub) {
        const QString path = root.path() + QLatin1Char('/') + QLatin1String(sub);
        QDir().mkpath(path);
        qputenv(var, path.toLocal8Bit());
    };
    setDir("HOME", "home");
    setDir("XDG_CONFIG_HOME", "config");
    setDir("XDG_DATA_HOME", "data");
    setDir("XDG_CACHE_HOME", "cache");
    setDir("XDG_CONFIG_DIRS", "etc-xdg");
    setDir("XDG_DATA_DIRS", "share");
    setDir("XDG_RUNTIME_DIR", "runtime");
    QFile::setPermissions(root.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("QT_QPA_PLATFORM", "offscreen");

    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    ClearFolderCache();
    g_root = nullptr;
    return rc;
}
