// main() of the printing tests: fresh XDG and temporary folders, then a QApplication on the
// offscreen platform (printers and dialogs are widgets' business).
#include "PrintTestSupport.h"

#include "layoutlib/model/Kvd2Documents.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Borrowed pointer to main()'s stack-local folder, set only while the tests run, so PrintTestDir()
// must not be called from static initialisers.
QTemporaryDir* g_root = nullptr;
}

QString PrintTestDir()
{
    return g_root->path();
}

QString LayoutFixture(const QString& Name)
{
    QFile f(QStringLiteral(KVD2_FIXTURES_DIR "/") + Name);
    // An unreadable fixture gives a null string, not a test failure here.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString AddDocument(formqel::TKVD2VCLFormuls& Formuls, const QString& ID, const QString& Symbol, const QString& Version)
{
    Formuls.LoadFromStrings(formqel::TKVD2FormulData::MakeDocDataXML(ID, Symbol, Version, {}, {}, {}, {}));
    return ID;
}

int PdfPageCount(const QString& File)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Latin-1 maps each byte to one character, so binary streams cannot upset the scan. [^s] skips
    // the page tree node: "/Type /Page/Parent" counts, "/Type /Pages" does not.
    return int(QString::fromLatin1(f.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

int main(int argc, char** argv)
{
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/formqel-print-test-XXXXXX"));
    if (!root.isValid())
        return 2;
    g_root = &root;
    // Set before QApplication exists, so that Qt and the tests resolve their folders inside root;
    // XDG_DATA_HOME becomes root/xdg_data_home.
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "HOME", "TMPDIR"}) {
        const QString path = root.path() + QLatin1Char('/') + QString::fromLatin1(var).toLower();
        QDir().mkpath(path);
        qputenv(var, path.toLocal8Bit());
    }
    // The XDG rules demand a runtime folder only its owner can access (0700).
    QFile::setPermissions(root.path() + QStringLiteral("/xdg_runtime_dir"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The QApplication constructor picks the platform plugin, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    g_root = nullptr;
    return rc;
}
