// The program's bridge binds the real library: a declaration set handed over as the document
// window hands it, every layout found (the program's embedded layouts) and nothing refused.

#include "PrintingTestSupport.h"
#include "TestSupport.h"

#include "formmodel/document/FormulData.h"
#include "layoutlib/include/FormQelModuleCOM.h"
#include "printing/gui/bridge/LibraryBridge.h"
#include "sets/DocumentSet.h"

#include <QApplication>
#include <QWidget>
#include <QDir>
#include <QStandardPaths>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace FormQel;

TEST(FormQelApiBridge, TheProgramHandsAJointPit37SetToTheRealLibrary)
{
    ScriptedUi ui;
    TOpenedSet opened(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt"));
    ASSERT_FALSE(opened.Documents.empty());
    SetLayoutLibraryFolder(QFileInfo(QStringLiteral(FORMQEL_LIBRARY)).absolutePath());
    TLibraryPrintFrame frame;
    frame.Set = opened.Set.get();
    frame.CurrentData = opened.Documents.front();
    EXPECT_EQ(ShowLibraryPrintWindow(frame, TLibraryPrintAction::Pdf, {.DontShow = true}), TLibraryPrintResult::Shown);
    for (const auto& shown : ui->shown)
        ADD_FAILURE() << shown.text.toStdString();
    IMain_ver1_0* main = LibraryMain();
    ASSERT_NE(main, nullptr);
    // the layouts of PIT-37, PIT/O and PIT/D were asked for and registered
    EXPECT_GE(main->FormDefinitionCount(), 3);
    UnloadLayoutLibrary();
    SetLayoutLibraryFolder(QString());
}

// The print window itself (preview, then "Twórz PDF") is driven through formqelhost in
// FormQelFrameHost: offscreen, the modal run the bridge asks for is cancelled at once.
TEST(FormQelApiBridge, DoPdfThroughTheRealLibraryOpensItsPrintWindowAndWritesNothingUnasked)
{
    ScriptedUi ui;
    TOpenedSet opened(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt"));
    ASSERT_FALSE(opened.Documents.empty());
    QTemporaryDir temp(TestRootDir() + QStringLiteral("/pdf-XXXXXX"));
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    SetLayoutLibraryFolder(QFileInfo(QStringLiteral(FORMQEL_LIBRARY)).absolutePath());
    TLibraryPrintFrame frame;
    frame.Set = opened.Set.get();
    frame.CurrentData = opened.Documents.front();
    EXPECT_EQ(ShowLibraryPrintWindow(frame, TLibraryPrintAction::Pdf), TLibraryPrintResult::Shown);
    // the window went with the print window object
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), QLatin1String("PrintForm"));
    UnloadLayoutLibrary();
    SetLayoutLibraryFolder(QString());
    qputenv("TMPDIR", savedTemp);
    for (const auto& shown : ui->shown)
        ADD_FAILURE() << shown.text.toStdString();
    EXPECT_TRUE(QDir(temp.path()).entryList({QStringLiteral("*.PDF"), QStringLiteral("*.pdf")}).isEmpty());
    // nor in the user's own folder of the library's PDF files
    const QDir own(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/FormQel/PDF"));
    EXPECT_TRUE(own.entryList(QDir::Files | QDir::Hidden).isEmpty());
}
