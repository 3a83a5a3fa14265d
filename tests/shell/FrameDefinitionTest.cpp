// Loading definition projects into the document frame.

#include "ShellTestForms.h"
#include "TestSupport.h"

#include "base/QelUtils.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/document/FormulDocList.h"
#include "sets/FormulUtils.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Loads definition projects into a document frame and checks the documents, help files and
// messages that result. Each test writes its projects to a temporary folder, passes their paths to
// LoadDefinition and reads the outcome from the frame's tabs and document set. The messages of a
// document are flattened into "kind text" strings, so that a whole list can be compared at once
// and printed when it differs.
QStringList messagesOf(TFormulData* Doc)
{
    QStringList texts;
    for (int i = 0; i < Doc->Messages().Count(); ++i)
        texts << QString::number(int(Doc->Messages().GetKind(i))) + QLatin1Char(' ') + Doc->Messages().GetText(i);
    return texts;
}

// Members are destroyed in reverse order: the frame goes first, while the scripted UI and the
// folder with its projects still exist.
class FrameDefinition : public ::testing::Test {
protected:
    QString path(const char* Name) const { return dir.path() + QLatin1Char('/') + QLatin1String(Name); }
    // Runs before the members are destroyed, so the frame and the folder are still there when the
    // cache is cleared.
    void TearDown() override { ClearFormulFolderCache(); }

    QTemporaryDir dir{TestRootDir() + QStringLiteral("/definition-XXXXXX")};
    ScriptedUi ui;
    TFrame_FormulWindow frame;
};

} // namespace

TEST_F(FrameDefinition, OneDocumentPerDefinitionBlockWithItsHelp)
{
    // The help comes first, one names a form the project does not define, and the second
    // definition is of a format newer than this program knows.
    WriteTestProject(path("set.KVDDef"),
                     {{".HTA_V_1.0.0#N=pomoc_a.hta#D=2012-11-30#S=TSTA_1##", {"<html>a</html>"}},
                      {".HTA_V_1.0.0#N=pomoc_x.hta#D=2012-11-30#S=XXXX_1##", {"<html>x</html>"}},
                      TestDefinitionBlock(QStringLiteral("TSTA_1")),
                      TestDefinitionBlock(QStringLiteral("TSTB_1"), QStringLiteral("V_1.1"))});
    TFormulData* result = frame.LoadDefinition(path("set.KVDDef"), nullptr, {.Show = true});
    // Four blocks give two tabs, as help blocks make no documents. The assertion stops the test
    // before the tab pointers below are used.
    ASSERT_EQ(frame.TabCount(), 2);
    TFormulData* a = frame.TabDocument(0);
    TFormulData* b = frame.TabDocument(1);
    // With several definitions in a project, the returned document is that of the last one.
    EXPECT_EQ(result, b);
    EXPECT_EQ(a->FormSymbol, QStringLiteral("TSTA_1"));
    EXPECT_EQ(a->GetVariable(QStringLiteral("HelpDate")).toString(), QStringLiteral("2012-11-30"));
    EXPECT_FALSE(a->GetVariable(QStringLiteral("HelpId")).toString().isEmpty());
    EXPECT_EQ(a->GetVariable(QStringLiteral("ProjectFileName")).toString(), path("set.KVDDef"));
    EXPECT_EQ(a->GetVariable(QStringLiteral("ProjectDate")).toString(), QStringLiteral("2012-12-01"));
    // Help is matched by the symbol after S=: TSTA_1 has a document here, XXXX_1 has none, so only
    // the first file is kept in memory.
    EXPECT_NE(GetMemFile(QStringLiteral("pomoc_a.hta")), nullptr);
    EXPECT_EQ(GetMemFile(QStringLiteral("pomoc_x.hta")), nullptr);
    EXPECT_TRUE(messagesOf(a).isEmpty()) << messagesOf(a).join(QLatin1Char('\n')).toStdString();
    // The leading 8 is the numeric message kind that messagesOf puts before the text.
    EXPECT_EQ(messagesOf(b), QStringList({"8 Ta wersja programu nie zna wersji \"V_1.1\" formatu danych projektu "
                                          "dokumentu. Dokument może być źle lub nie być wcale wyświetlany!. Zalecane "
                                          "jest zaktualizowanie programu!"}));
    EXPECT_TRUE(b->FindField(QStringLiteral("2"))) << "still loaded";
    EXPECT_FALSE(a->Modified());
    // Loading by full path also moves the definitions folder to that of the project, with a
    // closing slash.
    EXPECT_EQ(GetDefinitionsDir(false), dir.path() + QLatin1Char('/'));

    // The help file lives as long as its document.
    frame.CloseAllDocuments();
    EXPECT_EQ(GetMemFile(QStringLiteral("pomoc_a.hta")), nullptr);
}

TEST_F(FrameDefinition, AddKeepsTheSetAndWithoutItTheSetIsReplaced)
{
    WriteTestProject(path("a.KVDDef"), {TestDefinitionBlock(QStringLiteral("TSTA_1"))});
    WriteTestProject(path("b.KVDDef"), {TestDefinitionBlock(QStringLiteral("TSTB_1"))});
    ASSERT_TRUE(frame.LoadDefinition(path("a.KVDDef"), nullptr, {.Show = true}));
    ASSERT_TRUE(frame.LoadDefinition(path("b.KVDDef"), nullptr, {.Add = true, .Show = true}));
    EXPECT_EQ(frame.Documents().Count(), 2);
    // The set holds two documents here; a load without Add leaves just the new one.
    ASSERT_TRUE(frame.LoadDefinition(path("a.KVDDef"), nullptr, {.Show = true}));
    EXPECT_EQ(frame.Documents().Count(), 1);
    EXPECT_EQ(frame.TabCount(), 1);

    // Add is off here too, yet a failed load must return null before the old set is closed, and
    // show no message.
    EXPECT_EQ(frame.LoadDefinition(path("none.KVDDef"), nullptr, {.Show = true}), nullptr);
    EXPECT_EQ(frame.Documents().Count(), 1) << "nothing found, nothing closed";
    EXPECT_TRUE(ui->shown.empty());

    // The shipped projects are resources of the program.
    TFormulData* pit = frame.LoadDefinition(QStringLiteral("PIT37_18.KVDDef"), nullptr, {.Add = true, .Show = true});
    ASSERT_TRUE(pit);
    EXPECT_EQ(pit->FormSymbol, QStringLiteral("PIT37_18"));
    EXPECT_TRUE(pit->FindField(QStringLiteral("137")));
}
