// Start-up: the hidden main form, the command line and the document windows.

#include "HelpTestSupport.h"
#include "ShellTestForms.h"
#include "TestSupport.h"

#include "base/ApliParams.h"
#include "base/Cp1250.h"
#include "base/QelUtils.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "formmodel/engine/PITUnitManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/document/FormulDocList.h"
#include "shell/app/FormWindow.h"
#include "shell/app/MainForm.h"
#include "shell/app/Startup.h"
#include "shell/app/WidgetUserInterface.h"
#include "sets/BatchRun.h"
#include "sets/DocumentSet.h"
#include "sets/FormulUtils.h"
#include "shell/frame/FileDialogs.h"
#include "shell/frame/FormulWindowFrame.h"
#include "shell/start/ProgramStart.h"

#include <QApplication>
#include <QFileDialog>
#include <QAbstractProxyModel>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTreeView>
#include <QTextLayout>
#include <QFile>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// A document window that records the files it is asked to open ("window number:file").
class RecordingWindow : public TForm_FormWindow {
public:
    // One list shared by the recording windows, so it keeps the order of opens across them; SetUp
    // clears it because it outlives each test.
    static QStringList& Opened()
    {
        static QStringList opened;
        return opened;
    }
    // The number is the window's place in FormWindowList at the moment of the call, so
    // "1:b.TAVO2012NG" means the second window. Nothing is read from the file, which is why empty
    // files will do.
    TOpenResult OpenFile(const QString& FileName) override
    {
        Opened() << QString::number(FormWindowList().indexOf(this)) + QLatin1Char(':') + QFileInfo(FileName).fileName();
        return {};
    }
};

// Put into FormWindowClass by SetUp, so that the windows the program makes by itself are recording
// ones too.
TForm_FormWindow* createRecordingWindow()
{
    return new RecordingWindow();
}

// The unit of the test form TSTA_1: position 3 is twice position 2.
void testCalc(quint16 No, quint16, TPITFormulCalc* Engine)
{
    // Doubling is done on the currency's whole units, so no rounding comes in: 12.50 in position 2
    // gives 25.00 in position 3. Other positions are left alone.
    if (No == 3)
        Engine->SetCurrentAmount(false, Currency::fromUnits(Engine->GetFieldAmount(QStringLiteral("2"), QString()).units() * 2));
}

QVariant testInfo(quint8 Nr, TPITFormulCalc*, quint16)
{
    // The symbol is the same one the test definitions carry, which ties this unit to their
    // documents; other questions get an invalid QVariant.
    return Nr == PITInfo::Symbol ? QVariant(QStringLiteral("TSTA_1")) : QVariant();
}

void registerTestUnit()
{
    // The static's initialiser runs once in the process, so tests may call this repeatedly and the
    // unit is still registered a single time.
    static const bool done = [] {
        RegisterPITUnit(testCalc, nullptr, testInfo, nullptr, nullptr);
        return true;
    }();
    (void)done;
}

void destroyWindows()
{
    // deleteLater only posts the deletion, so no window goes away while the loop is still walking
    // over them.
    for (TForm_FormWindow* window : FormWindowList())
        window->deleteLater();
    // No message loop runs between tests, so the posted deletions are carried out here; without
    // this the windows would still be there for the next start.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Counts the tips that reach Target.
class TTipCounter : public QObject {
public:
    // An application-wide filter sees an event before the target's own filters do, so a tip
    // stopped there is not counted here.
    explicit TTipCounter(QObject* Target) { Target->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        // The comparison adds 1 for a tip and 0 for anything else; returning false lets the event
        // go on to the target.
        Count += Event->type() == QEvent::ToolTip;
        return false;
    }
};

class StartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        FormWindowClass = createRecordingWindow;
        RecordingWindow::Opened().clear();
        // Only a, b and c exist on disk. The tests also name "missing.TAVO2012NG", which is
        // deliberately not made, to see that absent files are passed over.
        for (const char* name : {"a.TAVO2012NG", "b.TAVO2012NG", "c.TAVO2012NG"}) {
            QFile f(path(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        WriteTestProject(path("x.KVDDef"), {TestDefinitionBlock(QStringLiteral("TSTA_1"))});
    }
    void TearDown() override
    {
        // The main form goes first, then the document windows, and only then are the process-wide
        // settings put back, so the next test starts from a clean state whichever way this one
        // ended.
        main.reset();
        destroyWindows();
        FormWindowClass = createDefault;
        SetCmdLineParams({});
        MainFormCreated = false;
        ClearFormulFolderCache();
    }

    // Starts the main form on Arguments; the posted opens are not handled yet.
    void start(const QStringList& Arguments)
    {
        // The arguments go both into the process-wide command line and to the form itself; the two
        // must agree, so tests start the form through this method.
        SetCmdLineParams(Arguments);
        main = std::make_unique<TForm_MainFormFormul>(Arguments);
        main->FormCreate();
    }
    // in.txt: a set data text of one TSTA_1 document, "Łódź" in field 1, More after it.
    void writeSetText(const char* More)
    {
        registerTestUnit();
        WriteTestProject(path("TSTA_1.KVDDef"), {TestDefinitionBlock(QStringLiteral("TSTA_1"))});
        SetDefinitionsDir(dir.path());
        QFile in(path("in.txt"));
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
        // The text is in code page 1250. The "d" is written as \x64 because a plain d after \xF3
        // would be read as one more hex digit of that escape.
        in.write(QByteArray("[BEGINDATA]\r\n[Files]\r\nProjectSymbol=TSTA_1\r\n[FormulData]\r\n1=\xA3\xF3\x64\x9F\r\n") + More
                 + "[ENDDATA]\r\n");
    }
    QString path(const char* Name) const { return dir.path() + QLatin1Char('/') + QLatin1String(Name); }
    static int documentsOf(int Window) { return FormWindowList().at(Window)->FormulWindowFrame()->Documents().Count(); }

    // Initialised when the fixture is built, before SetUp replaces FormWindowClass, so it holds
    // the program's own factory for TearDown to put back.
    const TFormWindowClass createDefault = FormWindowClass;
    // Declared before the main form and so destroyed after it: the folder is still there while the
    // form goes away.
    QTemporaryDir dir{TestRootDir() + QStringLiteral("/startup-XXXXXX")};
    ScriptedUi ui;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm_MainFormFormul> main;
};

} // namespace

TEST_F(StartUp, PlainNamesOpenOnceTheLoopRunsAndASecondNameIsAProject)
{
    // The first name is a data file, the second a project; the third and the missing fourth lead
    // to no open, so just "0:a.TAVO2012NG" is recorded.
    start({path("a.TAVO2012NG"), path("x.KVDDef"), path("c.TAVO2012NG"), path("missing.TAVO2012NG")});
    EXPECT_TRUE(MainFormCreated);
    ASSERT_EQ(FormWindowList().size(), 1);
    EXPECT_EQ(documentsOf(0), 1) << "the project is loaded at once";
    EXPECT_TRUE(RecordingWindow::Opened().isEmpty()) << "data files wait for the message loop";
    EXPECT_TRUE(FormWindowList().at(0)->isVisible());
    // Delivers the posted opens without running a message loop, so the checks above see the state
    // before them and the check below the state after.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(RecordingWindow::Opened(), QStringList({"0:a.TAVO2012NG"}));
}

TEST_F(StartUp, PrefixedNamesPickTheirWindows)
{
    // The prefix counts in either case. The first data file takes the first window, the second
    // gets a new one, and the missing file makes none, which leaves two windows.
    start({"-D=" + path("a.TAVO2012NG"), "-d=" + path("b.TAVO2012NG"), "-D=" + path("missing.TAVO2012NG")});
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(RecordingWindow::Opened(), QStringList({"0:a.TAVO2012NG", "1:b.TAVO2012NG"}));
    EXPECT_EQ(FormWindowList().size(), 2);
}

TEST_F(StartUp, ProjectInANewWindowLeavesTheFirstEmpty)
{
    // Three windows result: the first stays empty, "-fn=" puts the project into the second, and
    // the data file, coming after a project, gets the third.
    start({"-fn=" + path("x.KVDDef"), "-D=" + path("a.TAVO2012NG")});
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(FormWindowList().size(), 3);
    EXPECT_EQ(documentsOf(0), 0);
    EXPECT_EQ(documentsOf(1), 1);
    EXPECT_EQ(RecordingWindow::Opened(), QStringList({"2:a.TAVO2012NG"})) << "after a project: a window of its own";
}

TEST_F(StartUp, SwitchesNeedTheirEqualsSign)
{
    // "HIDE" without its equals sign hides nothing, while "DN=" works without a leading dash.
    start({"HIDE", "DN=Kowalski"});
    EXPECT_FALSE(main->Hidden());
    EXPECT_TRUE(FormWindowList().at(0)->isVisible());
    EXPECT_EQ(DefaultDataFileName, QStringLiteral("Kowalski"));
    // The first run has to be gone before the second starts, since the checks look at window 0 of
    // the list.
    main.reset();
    destroyWindows();

    // The switch counts by being there, not by its value: even "hide=0" hides the window. With no
    // "DN=" given, the default name is empty again.
    start({"/hide=0"});
    EXPECT_TRUE(main->Hidden());
    EXPECT_FALSE(FormWindowList().at(0)->isVisible());
    EXPECT_EQ(DefaultDataFileName, QString());
}

TEST_F(StartUp, TheLastWindowToGoEndsTheProgram)
{
    start({});
    TForm_FormWindow* second = CreateFormWindow();
    second->show();
    ASSERT_EQ(FormWindowList().size(), 2);
    // The number is shown only while there is more than one window; once the second is closed, the
    // first one's title must lose its closing bracket.
    EXPECT_TRUE(FormWindowList().at(1)->windowTitle().endsWith(QStringLiteral(" (2)")));
    // The timer fires once exec() is running, so the windows close inside a real message loop. The
    // inner timer waits one more turn, giving the closed window time to leave the list.
    QTimer::singleShot(0, [&] {
        second->close();
        // One window is left: the program goes on.
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(FormWindowList().size(), 1);
            EXPECT_FALSE(FormWindowList().at(0)->windowTitle().endsWith(QStringLiteral(")")));
            FormWindowList().at(0)->close();
        });
    });
    // A guard against hanging: if closing the last window does not end the loop, it ends with 99
    // and the check for 0 fails.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(FormWindowList().isEmpty());
}

TEST_F(StartUp, TheBatchRoadCalculatesOnlyWhenAsked)
{
    writeSetText("2=\"12,50\"\r\n");

    // Runs one whole batch on the same input and gives back the lines it wrote. The form and its
    // windows are destroyed before returning, so the second run begins without them.
    const auto batch = [&](bool Calculate) {
        QStringList arguments{"DTX=" + path("in.txt"), "DTXOUT=" + path("out.txt"), "HIDE=1"};
        if (Calculate)
            arguments << QStringLiteral("-CALC=1");
        start(arguments);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(main->ExitCode(), 0);
        EXPECT_FALSE(FormWindowList().at(0)->isVisible());
        QFile out(path("out.txt"));
        EXPECT_TRUE(out.open(QIODevice::ReadOnly));
        const QStringList lines = Cp1250ToWide(out.readAll()).split(QStringLiteral("\r\n"));
        main.reset();
        destroyWindows();
        return lines;
    };
    // With CALC the entry "12,50" is written as 12.50 and the unit's double as 25.00. The second
    // run still normalises position 2 but leaves position 3 empty; the lines are compared whole,
    // so "3=25.00" would not pass for "3=".
    QStringList lines = batch(true);
    EXPECT_TRUE(lines.contains(QStringLiteral("1=Łódź")));
    EXPECT_TRUE(lines.contains(QStringLiteral("2=12.50")));
    EXPECT_TRUE(lines.contains(QStringLiteral("3=25.00")));
    lines = batch(false);
    EXPECT_TRUE(lines.contains(QStringLiteral("2=12.50")));
    EXPECT_TRUE(lines.contains(QStringLiteral("3="))) << "not calculated";
}

// A shown start is on the screen before the set given with DTX is read; the set then fills the
// first window, and the files named beside it open after it, as in a hidden run.
TEST_F(StartUp, TheWindowShowsBeforeItsSetAndTheFilesOpenAfterIt)
{
    writeSetText("");
    start({"DTX=" + path("in.txt"), path("a.TAVO2012NG")});
    ASSERT_EQ(FormWindowList().size(), 1);
    EXPECT_TRUE(FormWindowList().at(0)->isVisible());
    EXPECT_TRUE(main->SetPending());
    EXPECT_EQ(documentsOf(0), 0);
    EXPECT_EQ(main->PendingOpenCount(), 0) << "the files wait for the set";
    // Each turn sleeps until an event arrives, so the loop goes on just until the set has been
    // read and does not depend on a fixed delay.
    while (main->SetPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_EQ(documentsOf(0), 1);
    EXPECT_EQ(FormWindowList().at(0)->FormulWindowFrame()->Documents().GetData(0)->GetFieldValue(QStringLiteral("1")).toString(),
              QStringLiteral("Łódź"));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(RecordingWindow::Opened(), QStringList({"0:a.TAVO2012NG"}));
}

// A hidden run that opens nothing in a window takes the windowless road; whatever opens a
// file or a project in a window keeps the window road.
TEST_F(StartUp, OnlyOpensOnTheCommandLineNeedAWindow)
{
    // Real paths are needed here, because a name counts as an open only if its file exists: the
    // four forms naming the missing file come to 0. In the last case the second name is the
    // project and the third is dropped, which gives 2.
    const QString data = path("a.TAVO2012NG"), project = path("x.KVDDef"), missing = path("missing.TAVO2012NG");
    const struct {
        QStringList arguments;
        int opens;
    } cases[] = {
        {{"HIDE=1"}, 0},
        {{"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1", "DN=Kowalski", "NOZIP=1"}, 0},
        {{missing, "-D=" + missing, "-F=" + missing, "-FN=" + missing, "HIDE=1"}, 0},
        {{data, "HIDE=1"}, 1},
        {{"-d=" + data, "HIDE=1"}, 1},
        {{"-f=" + project, "HIDE=1"}, 1},
        {{"-FN=" + project, "HIDE=1"}, 1},
        {{data, project, data}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(int(CommandLineOpens(c.arguments).size()), c.opens);
    }
}

// The windowless road is the window's own document road: the same data text written for the
// same input, and not one widget made for it.
TEST_F(StartUp, TheWindowlessSetWritesWhatTheWindowWritesWithoutAWidget)
{
    registerTestUnit();
    WriteTestProject(path("TSTA_1.KVDDef"), {TestDefinitionBlock(QStringLiteral("TSTA_1"))});
    SetDefinitionsDir(dir.path());
    QFile in(path("in.txt"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    // Two linked documents: FIRST has 12,50 in position 2 and so 25.00 in position 3; SECOND
    // points to FIRST through LDID1 and holds "abc" where an amount belongs, the entry behind the
    // exit code of 2.
    in.write("[BEGINDATA]\r\n[Files]\r\nProjectSymbol=TSTA_1\r\n[PARAM]\r\nID=FIRST\r\nUC=Moje\r\n[FormulData]\r\n"
             "1=\xA3\xF3\x64\x9F\r\n2=\"12,50\"\r\n[ENDDATA]\r\n"
             "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=TSTA_1\r\n[PARAM]\r\nID=SECOND\r\nALIAS=TSTA_1_M\r\nLDID1=FIRST\r\n[FormulData]\r\n"
             "2=abc\r\n[ENDDATA]\r\n");
    // Closing writes out what is still buffered; the runs below read the file while this object is
    // alive.
    in.close();
    const QStringList arguments{"DTX=" + path("in.txt"), "CALC=1", "DTXOUT=" + path("out.txt"), "HIDE=1"};
    const auto output = [&] {
        QFile out(path("out.txt"));
        return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray("<none>");
    };

    start(arguments);
    const int windowExit = main->ExitCode();
    const QByteArray windowOut = output();
    main.reset();
    destroyWindows();
    // Without this the windowless run could write nothing and still pass on the file left by the
    // first run.
    QFile::remove(path("out.txt"));

    SetCmdLineParams(arguments);
    // Counted after the first run's windows are destroyed; otherwise widgets going away later
    // could hide new ones made by the batch.
    const qsizetype widgetsBefore = QApplication::allWidgets().size();
    TDocumentSet set;
    TBatchRun batch(true);
    EXPECT_TRUE(batch.Load(set));
    batch.Write(set);
    EXPECT_EQ(set.Documents().Count(), 2);
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore);
    EXPECT_EQ(batch.ExitCode(), 2) << "the unreadable entry is reported";
    EXPECT_EQ(batch.ExitCode(), windowExit);
    EXPECT_TRUE(windowOut.contains("\r\n3=25.00\r\n")) << windowOut.constData();
    EXPECT_TRUE(windowOut.contains("\r\nUC=Moje\r\n")) << windowOut.constData();
    EXPECT_EQ(output(), windowOut);
}

TEST_F(StartUp, ClosingAsksEachWindowWithChangesAndCancelKeepsTheProgram)
{
    start({});
    // The start makes one window and the loop two more. Only the middle one gets a document and a
    // change, so a question asked for either neighbour would show in the count.
    for (int i = 0; i < 2; ++i)
        CreateFormWindow()->show();
    ASSERT_EQ(FormWindowList().size(), 3);
    TFrame_FormulWindow* second = FormWindowList().at(1)->FormulWindowFrame();
    TFormulData* doc = second->LoadDefinition(path("x.KVDDef"), nullptr, {.Show = true});
    ASSERT_TRUE(doc);
    doc->SetFieldValue(QStringLiteral("1"), QString(), QStringLiteral("zmiana"));

    // Cancel must stop the closing and leave the changes unsaved but still marked, so that the
    // next Close asks again.
    ui->answers.push_back(ID::CANCEL);
    EXPECT_FALSE(main->Close());
    ASSERT_EQ(ui->shown.size(), 1u) << "only the window with changes asks";
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Czy zapisać zmienione dane w formularzach?"));
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("UWAGA! Zamykanie dokumentów!"));
    EXPECT_TRUE(second->IsModified());

    // "Nie" lets the program end; the changes go with the window, not with the answer
    ui->answers.push_back(ID::NO);
    EXPECT_TRUE(main->Close());
    EXPECT_EQ(ui->shown.size(), 2u);
}

TEST_F(StartUp, CaptionsNameTheFileAndTheWindow)
{
    start({});
    TForm_FormWindow* window = FormWindowList().at(0);
    // The title keeps the folder and drops the file's extension.
    window->FormulWindowFrame()->FormulData1()->SetVariable(QStringLiteral("DataFileName"), path("Kowalski.TAVO2012NG"));
    window->UpdateCaption();
    EXPECT_EQ(window->windowTitle(), path("Kowalski") + QStringLiteral(" - Tavo 2012"));
    // The caption follows at once, with no call to UpdateCaption in between.
    window->SetReadOnly(true);
    EXPECT_EQ(window->windowTitle(), path("Kowalski") + QStringLiteral(" - Tavo 2012 (Tylko do przeglądania)"));
    EXPECT_TRUE(window->FormCloseQuery()) << "a read-only set closes without a question";
}

TEST_F(StartUp, TipsShowOnlyWhenHintsAreOn)
{
    // what a widget of any window is told of tips: nothing once "ShowHint" is off
    QWidget widget;
    TTipCounter tips(&widget);
    const auto tip = [&] {
        QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
        QApplication::sendEvent(&widget, &event);
    };
    for (const bool on : {true, false}) {
        // Set before the start, so the main form comes up with the setting under test.
        ApliParams()->SetParam(QStringLiteral("ShowHint"), on);
        start({});
        // Tips that arrived during the start are not to count, only the one sent next.
        tips.Count = 0;
        tip();
        EXPECT_EQ(tips.Count, on ? 1 : 0) << on;
        main.reset();
        destroyWindows();
    }
    ApliParams()->SetParam(QStringLiteral("ShowHint"), QVariant());
    tips.Count = 0;
    tip();
    EXPECT_EQ(tips.Count, 1) << "the main form gone, tips reach the widget again";
}

TEST(StartUpTexts, QtsOwnButtonsSpeakPolish)
{
    QTranslator texts;
    ASSERT_TRUE(LoadQtTranslations(texts)) << "qt6-translations-l10n missing";
    // The translator is asked directly, so the result rests on the loaded texts alone and not on
    // what the application has installed.
    EXPECT_EQ(texts.translate("QPlatformTheme", "Cancel"), QStringLiteral("Anuluj"));
}

// The window program's start makes Qt's dialogs, dates and sizes Polish: the file dialog's
// column titles, a file's type and its date speak Polish, and every column shows its title whole.
TEST(StartUpTexts, QtsFileDialogDatesAndSizesArePolish)
{
    // Keeps the default locale as it was, because the Polish one is set for the whole process and
    // later tests would inherit it.
    const QLocale before;
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("zeznanie.xyz123")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 1536 bytes are exactly one and a half KiB, so the size must read "1,50 KiB", with the Polish
    // decimal comma.
    file.write(QByteArray(1536, '\0'));
    file.close();
    {
        // Declared before the dialog so that it outlives it; at the end of the block the
        // translator goes and takes its texts out of the application.
        QTranslator texts;
        ASSERT_TRUE(UsePolishLocale(texts)) << "qt6-translations-l10n missing";
        EXPECT_EQ(QLocale().language(), QLocale::Polish);
        EXPECT_EQ(QLocale().toString(QDate(2012, 12, 3), QStringLiteral("d MMM yyyy")), QStringLiteral("3 gru 2012"));
        EXPECT_EQ(QLocale().formattedDataSize(1536), QStringLiteral("1,50 KiB"));

        QFileDialog dialog;
        TFileDialogRequest request;
        request.Title = QStringLiteral("Otwórz");
        request.Dir = dir.path();
        PrepareFileDialog(dialog, request);
        auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(files, nullptr);
        // The view shows the files through a proxy, so an index of the file system model has to be
        // mapped before the text the user sees can be read.
        auto* shown = qobject_cast<QAbstractProxyModel*>(files->model());
        ASSERT_NE(shown, nullptr);
        auto* model = qobject_cast<QFileSystemModel*>(shown->sourceModel());
        ASSERT_NE(model, nullptr);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        const QModelIndex name = model->index(file.fileName());
        const auto cell = [&](int Column) { return shown->mapFromSource(model->index(name.row(), Column, name.parent())).data().toString(); };
        // The model gathers file details in the background, so the date cell is empty at first; it
        // is polled up to 100 times with 10 ms of events each.
        for (int i = 0; i < 100 && cell(3).isEmpty(); ++i)
            PumpFor(10);
        EXPECT_EQ(shown->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nazwa"));
        EXPECT_EQ(shown->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Rozmiar"));
        EXPECT_EQ(cell(1), QStringLiteral("1,50 KiB"));
        // the type names come from the file types' own translations, in the default locale
        EXPECT_FALSE(cell(2).contains(QStringLiteral("unknown"), Qt::CaseInsensitive)) << cell(2).toStdString();
        const QDateTime modified = QFileInfo(file.fileName()).lastModified();
        EXPECT_EQ(cell(3), modified.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
        QHeaderView* header = files->header();
        // Column 0, the name, is left out; the others must be at least as wide as the header needs
        // to show their titles.
        for (int c = 1; c < header->count(); ++c)
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << "column " << c << " clipped";
        EXPECT_GE(dialog.width(), 780);
    }
    QLocale::setDefault(before);
}

// A question answered by its buttons gives that answer; closed unanswered (Escape, its close
// box) a Yes/No question answers neither, as a Yes/No/Cancel question answers Cancel: Qt alone
// would take "Nie" for it, and a caller that goes on after "Nie" would go on.
TEST(MessageBoxAnswers, AQuestionClosedUnansweredAnswersNeitherYesNorNo)
{
    const struct {
        const char* Case;
        int Flags;
        // Called on the open box from inside its own modal loop, as a user's key or click would
        // come.
        std::function<void(QMessageBox&)> Leave;
        int Answer;
    } cases[] = {
        {"Tak", MB::YESNO, [](QMessageBox& B) { B.button(QMessageBox::Yes)->click(); }, ID::YES},
        {"Nie", MB::YESNO, [](QMessageBox& B) { B.button(QMessageBox::No)->click(); }, ID::NO},
        {"Escape", MB::YESNO, [](QMessageBox& B) { QTest::keyClick(&B, Qt::Key_Escape); }, ID::CANCEL},
        {"the close box", MB::YESNO | MB::DEFBUTTON2, [](QMessageBox& B) { B.close(); }, ID::CANCEL},
        {"Yes/No/Cancel, the close box", MB::YESNOCANCEL, [](QMessageBox& B) { B.close(); }, ID::CANCEL},
        {"OK, Escape", MB::OK, [](QMessageBox& B) { QTest::keyClick(&B, Qt::Key_Escape); }, ID::OK},
    };
    TWidgetUserInterface ui;
    for (const auto& c : cases) {
        // the box is left as the case says once it is up
        QTimer poll;
        // MessageBox does not return until the box is left, so the leaving has to come from a
        // timer; an interval of 0 fires on each turn of the loop, the box's own included.
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // Stopped before leaving, so that the case acts on its box once.
                poll.stop();
                c.Leave(*box);
            }
        });
        poll.start();
        EXPECT_EQ(ui.MessageBox(QStringLiteral("Czy drukować?"), QStringLiteral("UWAGA!"), c.Flags | MB::ICONWARNING), c.Answer)
            << c.Case;
    }
}

// A question wrapped in its message box never leaves its "?" alone on the last line, at any
// width; the text stays the one the program gives.
TEST(MessageBoxTexts, AClosingMarkStaysWithItsLastWord)
{
    const QString question = QStringLiteral("Program nie odnalazł programu Kerzo QEL.\n\nCzy chcesz samodzielnie wskazać folder "
                                            "z tym programem Kerzo QEL ?");
    struct Case {
        // The space before a mark becomes a no-break space when the mark ends a line, in the
        // middle of the text as well as at its end; the "?" in "2 ? 3" has text after it and keeps
        // its plain space.
        QString Text, Shown;
    } cases[] = {
        {question, QString(question).replace(QStringLiteral("QEL ?"), QStringLiteral("QEL\u00A0?"))},
        {QStringLiteral("Czy zapamiętać wprowadzone zmiany ?"), QStringLiteral("Czy zapamiętać wprowadzone zmiany\u00A0?")},
        {QStringLiteral("Uwaga !\nDalej ?"), QStringLiteral("Uwaga\u00A0!\nDalej\u00A0?")},
        {QStringLiteral("Czy 2 ? 3 - bez zmian"), QStringLiteral("Czy 2 ? 3 - bez zmian")},
        {QStringLiteral("Bez znaku"), QStringLiteral("Bez znaku")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageBoxText(c.Text), c.Shown) << c.Text.toStdString();

    // Skips the first sentence and the empty line after it, since a QTextLayout lays out a single
    // paragraph.
    const QString shown = MessageBoxText(question).section(QLatin1Char('\n'), 2);
    const QFont font = QApplication::font("QMessageBox");
    // Steps from 80 to 599 in threes, so that the breaks fall at many different words, the last
    // one among them.
    for (int width = 80; width <= 600; width += 3) {
        QTextLayout layout(shown, font);
        layout.beginLayout();
        // createLine gives an invalid line once the whole text is placed; each line needs its
        // width set before its length means anything.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Trimming also takes off a no-break space, so a line of that space and the mark would
            // be caught as well as a bare "?".
            const QString text = shown.mid(line.textStart(), line.textLength()).trimmed();
            EXPECT_NE(text, QStringLiteral("?")) << "width " << width;
        }
        layout.endLayout();
    }
}
