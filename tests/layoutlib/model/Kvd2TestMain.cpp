// main() of the layout model tests: fresh XDG folders, then a QGuiApplication on the
// offscreen platform (fonts and images need the GUI side of Qt).
#include "Kvd2TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QTemporaryDir* g_root = nullptr;
}

QString Kvd2TestDir()
{
    return g_root->path();
}

int main(int argc, char** argv)
{
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/kvd2-test-XXXXXX"));
    if (!root.isValid())
        return 2;
    g_root = &root;
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "HOME"}) {
        const QString path = root.path() + QLatin1Char('/') + QString::fromLatin1(var).toLower();
        QDir().mkpath(path);
        qputenv(var, path.toLocal8Bit());
    }
    QFile::setPermissions(root.path() + QStringLiteral("/xdg_runtime_dir"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    g_root = nullptr;
    return rc;
}
