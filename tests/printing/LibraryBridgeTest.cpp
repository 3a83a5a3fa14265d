// The bridge to the layout library, against stand-in libraries built from the interface
// header: loading and binding, the hand-over of a set, the error warning, the callbacks.

#include "PrintingTestSupport.h"
#include "TestSupport.h"

#include "base/ApliParams.h"
#include "formmodel/document/FormulData.h"
#include "layoutlib/include/FormQelModuleCOM.h"
#include "printing/gui/bridge/LibraryBridge.h"
#include "sets/DocumentSet.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace FormQel;

namespace {

// A folder holding the stand-in library Kind ("fakelib", "noexport") or none.
class Bridge : public ::testing::Test {
protected:
    // Points the program at a new folder and aims the test's own handle at the library in it. A
    // null Kind leaves the folder empty, the case of a missing library. The ASSERTs return from
    // this helper alone, not from the test that called it.
    void use(const char* Kind)
    {
        ASSERT_TRUE(dir.isValid());
        // a folder of its own each time: a library once loaded stays the one of its path
        const QString folder = QDir(dir.path()).filePath(QString::number(++uses));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString lib = QDir(folder).filePath(QLatin1String(LibraryFileName));
        if (Kind)
            ASSERT_TRUE(QFile::copy(QStringLiteral(TAVO_FAKE_LIBRARY_DIR "/") + QLatin1String(Kind) + QLatin1Char('/') +
                                        QLatin1String(LibraryFileName),
                                    lib));
        SetLayoutLibraryFolder(folder);
        // Lets go of the library of the previous call before the handle gets its new path. Nothing
        // is loaded yet: setMode loads it, or the first symbol asked for.
        fake.unload();
        fake.setFileName(lib);
        current = folder;
    }
    // The library is unloaded before the folder setting goes back, so the next test starts without
    // a bound library.
    void TearDown() override
    {
        UnloadLayoutLibrary();
        SetLayoutLibraryFolder(QString());
    }
    void setMode(int Mode)
    {
        ASSERT_TRUE(fake.load());
        reinterpret_cast<void (*)(int)>(fake.resolve("FakeSetMode"))(Mode);
    }
    QStringList log()
    {
        const auto take = reinterpret_cast<const char* (*)()>(fake.resolve("FakeTakeLog"));
        // A library without the log function gives an empty list instead of a call through a null
        // pointer.
        return take ? QString::fromUtf8(take()).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    }
    int live() { return reinterpret_cast<int (*)()>(fake.resolve("FakeLiveObjects"))(); }
    // The frame borrows: it points into Opened and its callback holds this fixture, so Opened must
    // outlive the frame. A set without documents gives a null current document.
    TLibraryPrintFrame frameOf(TOpenedSet& Opened)
    {
        TLibraryPrintFrame f;
        f.Set = Opened.Set.get();
        f.CurrentData = Opened.Documents.empty() ? nullptr : Opened.Documents.front();
        f.RefreshErrors = [this] { ++refreshed; };
        return f;
    }

    QTemporaryDir dir{TestRootDir() + QStringLiteral("/bridge-XXXXXX")};
    // The test's own handle to the library the program loads, used to steer it and to read its
    // log.
    QLibrary fake;
    // The folder last set, where the layout test puts its files beside the library.
    QString current;
    int uses = 0;
    ScriptedUi ui;
    // Raised each time a command asks the window to show the errors afresh.
    int refreshed = 0;
};

} // namespace

TEST_F(Bridge, WithoutTheLibraryTheCommandFallsBackAndTriesAgainLater)
{
    TOpenedSet opened(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt"));
    // An empty folder: the command must report Unavailable, so that the caller can use the
    // program's own print window or dialogs.
    use(nullptr);
    const TLibraryPrintFrame frame = frameOf(opened);
    EXPECT_EQ(ShowLibraryPrintWindow(frame, TLibraryPrintAction::Pdf), TLibraryPrintResult::Unavailable);
    EXPECT_EQ(refreshed, 1);  // the set was calculated and the errors shown first
    EXPECT_EQ(LibraryMain(), nullptr);
    // the file arrives: the next command binds it
    use("fakelib");
    // The same frame works at once after the file arrives, so the earlier failure to find the
    // library must not be remembered.
    EXPECT_EQ(ShowLibraryPrintWindow(frame, TLibraryPrintAction::Print), TLibraryPrintResult::Shown);
    EXPECT_NE(LibraryMain(), nullptr);
    // no document: nothing to do
    TLibraryPrintFrame none;
    EXPECT_EQ(ShowLibraryPrintWindow(none, TLibraryPrintAction::Print), TLibraryPrintResult::NothingDone);
}

TEST_F(Bridge, HandsOverTheMainDocumentFirstAndEveryDocumentOnce)
{
    TOpenedSet opened(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt"));
    use("fakelib");
    // The mode in which the library does everything asked of it.
    setMode(0);
    TLibraryPrintFrame frame = frameOf(opened);
    int asked = 0;
    // Counts the question and allows the printing: the first call raises asked to 1, and 1 > 0 is
    // true. Asked once per command, not once per document.
    frame.OnPrint = [&asked] { return ++asked > 0; };
    ASSERT_EQ(ShowLibraryPrintWindow(frame, TLibraryPrintAction::MailPdf), TLibraryPrintResult::Shown);
    EXPECT_EQ(asked, 1);
    // Taken once and kept, because the log is handed out as it is taken and several checks need
    // the same lines.
    const QStringList lines = log();
    QStringList forms;
    for (const QString& l : lines)
        if (l.startsWith(QLatin1String("form ")))
            forms << l.mid(5);
    // The number shows that none is missing, the set below that none came twice; together they
    // mean each of the three documents once. The first must be the main one.
    ASSERT_EQ(forms.size(), 3);
    EXPECT_EQ(forms[0], opened.Documents.front()->FormSymbol);
    EXPECT_EQ(QSet<QString>(forms.begin(), forms.end()).size(), 3);
    // One field checked by number and value, as a sign that the contents go over along with the
    // form symbols.
    EXPECT_TRUE(lines.contains(QStringLiteral("field 11=KOWALSKI")));
    EXPECT_TRUE(lines.contains(QStringLiteral("action 2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("show modal")));
    EXPECT_TRUE(lines.contains(QStringLiteral("print title ") + opened.Documents.front()->UserCaption));
    // every set, form, field and window the command made is given back
    EXPECT_EQ(live(), 0);
}

TEST_F(Bridge, RefusalsEndTheCommandQuietlyAndBrokenLibrariesSayWhy)
{
    TOpenedSet opened(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt"));
    TLibraryPrintFrame frame = frameOf(opened);
    // The refusal comes before the library is touched, hence no "bind" in the log and no message.
    frame.OnPrint = [] { return false; };
    use("fakelib");
    EXPECT_EQ(ShowLibraryPrintWindow(frame, TLibraryPrintAction::Print), TLibraryPrintResult::NothingDone);
    EXPECT_FALSE(log().contains(QStringLiteral("bind")));
    EXPECT_TRUE(ui->shown.empty());  // the refusal is the caller's own
    // With the refusal still in place none of the cases below would reach the library.
    frame.OnPrint = nullptr;

    // Kind and mode of the stand-in library, what the message says.
    struct Case {
        const char* Kind;
        // Meaningful for "fakelib" alone; "noexport" is never given a mode.
        int Mode;
        const char* Said;
        // Whether the library stays bound after the failure: not when its start went wrong, but it
        // does when a later step did, with a missing form definition or a refused window.
        bool Bound;
    } cases[] = {
        {"noexport", 0, "nie można uruchomić", false},
        {"fakelib", 1, "nie można uruchomić", false},  // a failing export
        {"fakelib", 2, "nie można uruchomić", false},  // a throwing one
        {"fakelib", 3, "nie można uruchomić", false},  // no main interface
        {"fakelib", 4, "Brak nowej definicji formularza o symbolu: ", true},
        {"fakelib", 6, "nie przyjęła pokazania okna wydruku", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Kind << " " << c.Mode);
        // Without unloading, the command would go on using the library bound by the previous case.
        UnloadLayoutLibrary();
        use(c.Kind);
        if (std::string(c.Kind) == "fakelib")
            setMode(c.Mode);
        ui->shown.clear();
        EXPECT_EQ(ShowLibraryPrintWindow(frame, TLibraryPrintAction::Print), TLibraryPrintResult::NothingDone);
        EXPECT_EQ(LibraryMain() != nullptr, c.Bound);
        // One message for each failure, made of a common first line and the reason of the case.
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_TRUE(ui->shown[0].text.startsWith(QStringLiteral("Nie udało się przygotować wydruku.\n"))) << ui->shown[0].text.toStdString();
        EXPECT_TRUE(ui->shown[0].text.contains(QString::fromUtf8(c.Said))) << ui->shown[0].text.toStdString();
        if (std::string(c.Kind) == "fakelib") {
            const QStringList lines = log();
            // An unbound library was asked for its export and nothing more.
            if (!c.Bound)
                EXPECT_EQ(lines, QStringList{QStringLiteral("bind")});
            // Mode 6 fails at the window itself, so the call is in the log. Mode 4 ends before it,
            // when a form has no definition.
            EXPECT_EQ(lines.contains(QStringLiteral("show modal")), c.Mode == 6);
            // Whatever was made before the failure must be given back as well.
            EXPECT_EQ(live(), 0);
        }
    }
}

TEST_F(Bridge, DocumentsWithErrorsWarnAndTakOrTheQuestionClosedGoesBack)
{
    TOpenedSet opened(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt"));
    use("fakelib");
    setMode(0);
    TLibraryPrintFrame frame = frameOf(opened);
    // Two texts for three documents: the main one gets the first, the other two share the second.
    // The box below lists the shared text once.
    frame.CheckDocumentErrors = [&opened](TFormulData* D) {
        return D == opened.Documents.front() ? QStringLiteral("W formularzu \"PIT-37\" wykryto błędy.")
                                              : QStringLiteral("W formularzu \"PIT/O\" wykryto błędy.");
    };
    // One answer for each of the three commands of this test, used in this order.
    ui->answers = {ID::YES, ID::CANCEL, ID::NO};
    EXPECT_EQ(ShowLibraryPrintWindow(frame, TLibraryPrintAction::Print), TLibraryPrintResult::NothingDone);
    ASSERT_EQ(ui->shown.size(), 1u);
    // The single messages are joined into one sentence: the first keeps its capital and its full
    // stop becomes a comma, the last begins in lower case and keeps the stop.
    EXPECT_EQ(ui->shown[0].text.toStdString(), QStringLiteral("UWAGA!\n\n- W formularzu \"PIT-37\" wykryto błędy,\n"
                                                              "- w formularzu \"PIT/O\" wykryto błędy.\n\n"
                                                              "Aby powrócić i naprawić błędy, naciśnij \"Tak\".")
                                                   .toStdString());
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("UWAGA!"));
    EXPECT_FALSE(log().contains(QStringLiteral("show modal")));
    // the question closed unanswered (Escape, its close box) goes back as "Tak" does
    EXPECT_EQ(ShowLibraryPrintWindow(frame, TLibraryPrintAction::Print), TLibraryPrintResult::NothingDone);
    // The list is not cleared between the commands, so 2 means one more question than before.
    EXPECT_EQ(ui->shown.size(), 2u);
    EXPECT_FALSE(log().contains(QStringLiteral("show modal")));
    // "Nie" prints
    EXPECT_EQ(ShowLibraryPrintWindow(frame, TLibraryPrintAction::Print), TLibraryPrintResult::Shown);
    EXPECT_TRUE(log().contains(QStringLiteral("show modal")));
    EXPECT_EQ(live(), 0);
}

TEST_F(Bridge, ALayoutBesideTheProgramBeatsTheEmbeddedOne)
{
    TOpenedSet opened(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt"));
    use("fakelib");
    // In this mode the log holds the layouts the library was given.
    setMode(5);
    const QString symbol = opened.Documents.front()->FormSymbol;
    // The file starts with a byte order mark and an XML declaration and has Windows line ends, all
    // of which must be dealt with before the library gets the text.
    ASSERT_TRUE(WriteFileBytes(QDir(current).filePath(symbol + QStringLiteral(".KVD2")),
                               "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><ROOT><FDEF beside=\"1\"/>\r\n</ROOT>\r\n"));
    const TLibraryPrintFrame frame = frameOf(opened);
    // The hand-over is what counts here, so the window is left out; the command still reports
    // Shown.
    ASSERT_EQ(ShowLibraryPrintWindow(frame, TLibraryPrintAction::Print, {.DontShow = true}), TLibraryPrintResult::Shown);
    QStringList layouts;
    for (const QString& l : log())
        if (l.startsWith(QLatin1String("layout ")))
            layouts << l.mid(7);
    ASSERT_EQ(layouts.size(), 3);
    // The mark and the declaration are gone, and no carriage return is left at the end. The
    // closing tag is missing because the log is split at line breaks.
    EXPECT_EQ(layouts[0].toStdString(), "<ROOT><FDEF beside=\"1\"/>");
    // the others come from the program's own layouts
    EXPECT_FALSE(layouts[1].contains(QLatin1String("beside")));
    EXPECT_FALSE(layouts[1].isEmpty());
    EXPECT_TRUE(ui->shown.empty());

    // a layout of bad bytes registers nothing: the message names the form
    ASSERT_TRUE(WriteFileBytes(QDir(current).filePath(symbol + QStringLiteral(".KVD2")), "\xff\xfe no layout"));
    // The same path now holds bytes that are not valid UTF-8. The file has to be read again for
    // this command, and the embedded layout does not step in for it. The command still counts as
    // Shown and the message tells which form has no layout.
    ASSERT_EQ(ShowLibraryPrintWindow(frame, TLibraryPrintAction::Print, {.DontShow = true}), TLibraryPrintResult::Shown);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_TRUE(ui->shown[0].text.startsWith(QStringLiteral("Definicja wydruku formularza o symbolu ") + symbol +
                                             QStringLiteral(" w tej wersji programu jest niedostępna!")));
}

TEST(FeedBack, StoredDataComeBackAsTheyWere)
{
    IFeedBack* host = NewFormQelFeedBack();
    // Values a text store could easily spoil: line breaks, outer blanks, letters beyond Latin, a
    // leading byte order mark, an empty text. "~x41" looks like the store's own escaped form and
    // would come back as "A" if it were written as it stands.
    const QStringList values = {QStringLiteral("6869657261726368"), QStringLiteral("linia 1\r\nlinia 2\nż€"),
                                QStringLiteral("~x41"), QStringLiteral("  spacje  "), QStringLiteral("日本"),
                                QString(QChar(0xFEFF)) + QStringLiteral("znacznik"), QString()};
    // Keys get the same care: equals signs, brackets and line breaks have a meaning in a settings
    // file.
    const QStringList keys = {QStringLiteral("ProfileList"), QStringLiteral("a=b[c]\nd"), QStringLiteral("~x")};
    for (const QString& key : keys) {
        for (const QString& value : values) {
            OleVariant id = MakeVariant(key), data = MakeVariant(value), out;
            ASSERT_EQ(host->SaveData(id, 1, data), S_Ok);
            ASSERT_EQ(host->LoadData(id, 1, &out), S_Ok);
            EXPECT_EQ(VariantText(out), value) << key.toStdString() << " / " << value.toStdString();
            // Frees the loaded text before out is used as the target of the next load.
            VariantClear(&out);
            ASSERT_EQ(host->DeleteData(id, 1), S_Ok);
            // A missing entry is no error: the call succeeds and leaves an empty variant, which
            // tells it apart from a stored text.
            ASSERT_EQ(host->LoadData(id, 1, &out), S_Ok);
            EXPECT_EQ(out.Vt, OleVariant::VtEmpty);
            VariantClear(&id);
            VariantClear(&data);
        }
    }
    // 8-bit data go back as 8-bit data
    OleVariant id = MakeVariant(QStringLiteral("FieldsCorrects_PIT37_18_1")), data = MakeVariant8("C3B3"), out;
    ASSERT_EQ(host->SaveData(id, 2, data), S_Ok);
    ASSERT_EQ(host->LoadData(id, 2, &out), S_Ok);
    // The type matters as well as the text, since the library must get back the 8-bit kind it
    // saved.
    EXPECT_EQ(out.Vt, OleVariant::VtText);
    EXPECT_EQ(VariantText(out), QStringLiteral("C3B3"));
    // a bad call is a failure, never a crash
    EXPECT_EQ(host->LoadData(id, 2, nullptr), E_Unexpected);
    VariantClear(&out);
    VariantClear(&id);
    VariantClear(&data);
    // The test held the last reference, so the count comes to 0 and the object is done with.
    EXPECT_EQ(host->Release(), 0u);
}

// The library's printer profiles (kind 0) go to the one store of print profiles, as 8-bit texts
// both ways.
TEST(FeedBack, PrinterProfilesAreKeptInTheStoreOfPrintProfiles)
{
    TApliParams* params = ApliParams();
    ASSERT_TRUE(params);
    // The library hands over its list as upper-case hex digits of the text, and the profile's
    // number stands before the first equals sign.
    const QString list = QString::fromLatin1(QByteArray("9-1-1=NAME=Biuro2,CN=TTARVIKLIBPrinter,PID=Biuro\r\nSelectID=9-1-1").toHex().toUpper());
    IFeedBack* host = NewFormQelFeedBack();
    OleVariant id = MakeVariant(QStringLiteral("ProfileList")), data = MakeVariant8(list.toLatin1()), out;
    ASSERT_EQ(host->SaveData(id, 0, data), S_Ok);
    params->SetSectionScope(QStringLiteral("PrintProfiles\\List"), 1);
    // The list must have been decoded and taken apart: key 9-1-1 of the section holds the bare
    // name Biuro2, not the hex text.
    EXPECT_EQ(params->GetSectionValue(QStringLiteral("PrintProfiles\\List"), QStringLiteral("9-1-1")).toString(), QStringLiteral("Biuro2"));
    ASSERT_EQ(host->LoadData(id, 0, &out), S_Ok);
    EXPECT_EQ(out.Vt, OleVariant::VtText);
    // Built again from the store, the list must match to the last digit, including the order of
    // the parts and the selected profile.
    EXPECT_EQ(VariantText(out), list);
    VariantClear(&out);
    VariantClear(&id);
    VariantClear(&data);
    EXPECT_EQ(host->Release(), 0u);
    params->SetSectionScope(QStringLiteral("PrintProfiles"), 1);
    // The store is shared by the whole program, so the sections are removed to keep the profile
    // out of other tests.
    params->DeleteSection(QStringLiteral("PrintProfiles"));
    params->DeleteSection(QStringLiteral("PrinterParams_0"));
}

TEST(FeedBack, StoredTextsDecodeWhateverTheFileHolds)
{
    // The prefix is a small "~x" followed by pairs of hex digits giving UTF-8 bytes: c5 bc become
    // the one letter ż, and the prefix alone is an empty text. An odd digit, letters that are not
    // hex or a capital X leave the text as it stands. The byte ff is valid hex but not UTF-8, so
    // it turns into the replacement character U+FFFD.
    struct Row {
        const char* stored;
        const char* expected;
    } rows[] = {
        {"plain", "plain"}, {"~x", ""}, {"~x4", "~x4"}, {"~xzz", "~xzz"}, {"~x41", "A"}, {"~X41", "~X41"}, {"~xc5bc", "ż"},
        {"~xff", "\xEF\xBF\xBD"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(DecodeStoredText(QString::fromUtf8(r.stored)), QString::fromUtf8(r.expected)) << r.stored;
}
