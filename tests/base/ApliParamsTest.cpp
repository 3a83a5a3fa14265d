/*
 * Checks the settings store end to end: values go in through TApliParams, are saved to files in a
 * temporary folder, and are read back by a new store as at the next start. SettingsTest points
 * four XDG variables at folders of its own and gives the paths of the files, so that a test can
 * look at their bytes or put a file there before a start. The tests cover both file layouts, which
 * store wins, text encodings, and saves that fail or must leave a file alone. A restart has to
 * free the INI cache first, and changed variables call for ClearFolderCache.
 */
#include "base/ApliParams.h"

#include "TestFileLayer.h"
#include "TestSupport.h"
#include "base/Cp1250.h"
#include "base/Folders.h"
#include "base/QelError.h"
#include "base/QelIni.h"
#include "base/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every test gets folders of its own for the user's and the system's configuration and data.
struct SettingsTest : ::testing::Test {
    QTemporaryDir dir{TestRootDir() + QStringLiteral("/settings-XXXXXX")};
    QByteArray saved[4];
    static constexpr const char* kVars[4] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"};

    void SetUp() override
    {
        const char* subs[4] = {"config", "data", "etc-xdg", "share"};
        for (int i = 0; i < 4; ++i) {
            saved[i] = qgetenv(kVars[i]);
            QDir().mkpath(dir.path() + QLatin1Char('/') + QLatin1String(subs[i]));
            qputenv(kVars[i], (dir.path() + QLatin1Char('/') + QLatin1String(subs[i])).toLocal8Bit());
        }
        // Has to follow the new variables: folders found under the old ones must not be used
        // again.
        ClearFolderCache();
    }
    void TearDown() override
    {
        // The files go from the cache while the variables still name the test's folders; the
        // folder cache is cleared last, once the old values are back.
        FreeIniCache();
        for (int i = 0; i < 4; ++i)
            qputenv(kVars[i], saved[i]);
        ClearFolderCache();
    }
    // The user's store, the machine-wide store and the user's copy of the latter, which takes the
    // machine settings when the system folder cannot be written. The copy lies in the same folder
    // as the user's store.
    QString userRegistry() const { return dir.path() + QStringLiteral("/config/QELTV/HKEY_CURRENT_USER.ini"); }
    QString machineRegistry() const { return dir.path() + QStringLiteral("/etc-xdg/QELTV/HKEY_LOCAL_MACHINE.ini"); }
    QString machineCopy() const { return dir.path() + QStringLiteral("/config/QELTV/HKEY_LOCAL_MACHINE.ini"); }
    QString userIni() const { return dir.path() + QStringLiteral("/data/QELTV/TAVO2012NG.user.ini"); }

    static std::unique_ptr<TApliParams> store()
    {
        // Only the product name is set, which key paths and INI file names are built from; nothing
        // is loaded yet.
        auto p = std::make_unique<TApliParams>();
        p->ProductName = QStringLiteral("TAVO2012NG");
        return p;
    }
    // A new store reading what the last one saved, as at the next start of the program.
    static std::unique_ptr<TApliParams> restart()
    {
        // Without this the new store could be answered from memory, and a file changed behind the
        // program's back would go unnoticed.
        FreeIniCache();
        auto p = store();
        p->LoadParams(false);
        return p;
    }
    // Code page 1250, or UTF-8 (its mark kept as U+FEFF) when the file begins with the mark.
    static QString text(const QString& Path)
    {
        QFile f(Path);
        // A missing file has a text of its own, so a check that something is absent passes for it
        // too; only a check for something present shows that the file is there.
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        const QByteArray bytes = f.readAll();
        return bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes) : Cp1250ToWide(bytes);
    }
    // A user store holding Bytes that the program cannot write back: a changed setting's save
    // fails with the reason, and the file keeps its bytes.
    void expectUserStoreKept(const QByteArray& Bytes)
    {
        // The caller must have written Bytes to userRegistry() already. Loading them has to work,
        // since the refusal is expected at the save and the try block does not cover the load.
        auto p = restart();
        p->SetParam(QStringLiteral("ScaleStep"), 30);
        try {
            p->SaveParams(false);
            ADD_FAILURE();
        } catch (const EQelError& e) {
            // Compares the beginning alone: what follows "bo" is the reason, which differs with
            // the bytes.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Program nie zapisuje pliku ustawień %1, bo ").arg(userRegistry())))
                << e.message().toStdString();
        }
        EXPECT_EQ(ReadFileBytes(userRegistry()), Bytes);
    }
};

} // namespace

TEST_F(SettingsTest, ValuesDefaultsAndSectionsSurviveARestart)
{
    // Within one run a value keeps its type (5 and 7 are numbers here), names are found whatever
    // their case, and a default answers until a value is set.
    auto p = store();
    EXPECT_FALSE(p->GetParam(QStringLiteral("X")).isValid());
    p->SetDefaultParam(QStringLiteral("X"), 5);
    EXPECT_EQ(p->GetParam(QStringLiteral("x")), QVariant(5));
    p->SetParam(QStringLiteral("X"), 7);
    EXPECT_EQ(p->GetParam(QStringLiteral("X")), QVariant(7));
    p->SetDefaultParam(QStringLiteral("OnlyDefault"), QStringLiteral("d"));
    p->SetParam(QStringLiteral("Flag"), true);
    p->SetParam(QStringLiteral("Ratio"), 1.25);
    p->SetParam(QStringLiteral("Nazwa"), QStringLiteral("Zażółć"));

    // This default is given for a key without a section, and the section Folders, which has no
    // such value yet, answers with it.
    p->SetSectionDefault(QStringLiteral("DocumentsDir_def"), QStringLiteral("/dom/"));
    EXPECT_EQ(p->GetSectionValue(QStringLiteral("Folders"), QStringLiteral("DocumentsDir_def")), QVariant("/dom/"));
    // Scope 1 sends a section to the machine store, as the check for Folders=1 below shows;
    // UserFolders, given no scope, goes to the user's store with 0. The name with a backslash at
    // its end means the same section.
    p->SetSectionScope(QStringLiteral("Folders"), 1);
    p->SetSectionValue(QStringLiteral("Folders\\"), QStringLiteral("KZDir"), QStringLiteral("/opt/kz/"));
    p->SetSectionValue(QStringLiteral("UserFolders"), QStringLiteral("ImportPopDir"), QStringLiteral("/home/a/"));
    p->SetSectionValue(QStringLiteral("UserFolders"), QStringLiteral("DocumentsDir_def"), QStringLiteral("/home/d/"));
    p->SetSectionValue(QStringLiteral("UserFolders"), QString(), QStringLiteral("ignored"));
    EXPECT_TRUE(p->SectionValueExists(QStringLiteral("folders"), QStringLiteral("kzdir")));
    p->SaveParams(false);

    auto q = restart();
    EXPECT_TRUE(q->Loaded());
    EXPECT_EQ(q->GetParam(QStringLiteral("X")), QVariant(QStringLiteral("7")));
    EXPECT_EQ(q->GetParam(QStringLiteral("Flag")), QVariant(QStringLiteral("True")));
    EXPECT_EQ(q->GetParam(QStringLiteral("Ratio")), QVariant(QStringLiteral("1.25")));
    EXPECT_EQ(q->GetParam(QStringLiteral("Nazwa")), QVariant(QStringLiteral("Zażółć")));
    EXPECT_FALSE(q->GetParam(QStringLiteral("OnlyDefault")).isValid()); // defaults are never saved
    EXPECT_EQ(q->GetSectionValue(QStringLiteral("Folders"), QStringLiteral("KZDir")), QVariant("/opt/kz/"));
    QStringList values;
    q->GetSectionValues(QStringLiteral("userfolders\\"), values);
    EXPECT_EQ(values, QStringList({"DocumentsDir_def=/home/d/", "ImportPopDir=/home/a/"}));

    // The registry layout keeps the key paths as section names.
    const QString user = text(userRegistry());
    EXPECT_TRUE(user.contains(QStringLiteral("[HKEY_CURRENT_USER\\Software\\QELTV\\TAVO2012NG\\Params]\r\n")));
    EXPECT_TRUE(user.contains(QStringLiteral("[HKEY_CURRENT_USER\\Software\\QELTV\\TAVO2012NG\\Sections]\r\n"
                                             "UserFolders=0\r\n")));
    EXPECT_TRUE(user.contains(QStringLiteral("[HKEY_CURRENT_USER\\Software\\QELTV\\TAVO2012NG\\UserFolders]\r\n")));
    const QString machine = text(machineRegistry());
    EXPECT_TRUE(machine.contains(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QELTV\\TAVO2012NG\\Sections]\r\n"
                                                "Folders=1\r\n")));
    EXPECT_TRUE(machine.contains(QStringLiteral("DefUserIniFile=1\r\n")));
    EXPECT_TRUE(machine.contains(QStringLiteral("ToIniFile=0\r\n")));
    EXPECT_FALSE(QFile::exists(machineCopy()));
}

TEST_F(SettingsTest, History)
{
    auto p = store();
    // Counts down so that plik1 is added last and stands at index 0, with plik150 at the end.
    for (int i = 150; i >= 1; --i)
        p->AddHistory(QStringLiteral("/dok/plik%1.TAVO2012NG").arg(i));
    EXPECT_EQ(p->HistoryCount(), 150);
    // Differs from an entry only in case, so the entry moves to the front in the new spelling and
    // the count stays. The move closes the gap it left: index 2 is plik2 and index 3 is plik4.
    EXPECT_EQ(p->AddHistory(QStringLiteral("/DOK/PLIK3.tavo2012ng")), 0);
    EXPECT_EQ(p->HistoryCount(), 150);
    EXPECT_EQ(p->GetHistoryItem(0), QStringLiteral("/DOK/PLIK3.tavo2012ng"));
    EXPECT_EQ(p->GetHistoryItem(1), QStringLiteral("/dok/plik1.TAVO2012NG"));

    auto q = restart(); // AddHistory wrote at once
    // The list in memory runs on to 150, but 101 entries are saved. With plik3 at the front,
    // plik1, plik2 and plik4 to plik101 follow, which makes index 100 plik101; in the file the
    // numbering starts at 1, so the last key is 101.
    EXPECT_EQ(q->HistoryCount(), 101);
    EXPECT_EQ(q->GetHistoryItem(0), QStringLiteral("/DOK/PLIK3.tavo2012ng"));
    EXPECT_EQ(q->GetHistoryItem(100), QStringLiteral("/dok/plik101.TAVO2012NG"));
    EXPECT_TRUE(text(userRegistry()).contains(QStringLiteral("\r\n101=")));
    EXPECT_FALSE(text(userRegistry()).contains(QStringLiteral("\r\n102=")));
}

TEST_F(SettingsTest, IniFilesHoldTheSectionsAndWin)
{
    auto p = store();
    // Settings go to the registry layout and the INI file both, sections to the INI file alone;
    // that is why ScaleStep is looked for in the registry layout and the Dict entry must be
    // missing there.
    p->ToIniFile = true;
    p->SetParam(QStringLiteral("ScaleStep"), 15);
    p->SetSectionValue(QStringLiteral("Dict"), QStringLiteral("1"), QStringLiteral("Kowalski,Nowak"));
    p->AddHistory(QStringLiteral("/dok/a"));
    p->SaveParams(false);

    const QString user = text(userRegistry());
    EXPECT_TRUE(user.contains(QStringLiteral("ScaleStep=15")));
    EXPECT_TRUE(user.contains(QStringLiteral("1=/dok/a")));
    EXPECT_FALSE(user.contains(QStringLiteral("Kowalski"))); // sections only in the INI files
    const QString ini = text(userIni());
    EXPECT_TRUE(ini.contains(QStringLiteral("[Dict\\]\r\n1=Kowalski,Nowak\r\n")));
    EXPECT_TRUE(ini.contains(QStringLiteral("[Sections]\r\nDict=0\r\n")));
    // The switch itself is kept in the local INI file under the shared data folder, where the next
    // start finds it: restart() does not set it.
    EXPECT_TRUE(text(dir.path() + QStringLiteral("/share/QELTV/TAVO2012NG.local.ini")).contains(QStringLiteral("ToIniFile=1")));

    // Changed in the INI file only: the INI file wins at the next start.
    QFile f(userIni());
    // The registry layout still says 15, so an answer of 25 can only come from the INI file.
    // Closing the file before the restart hands the bytes over in time.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(WideToCp1250(ini).replace("ScaleStep=15", "ScaleStep=25"));
    f.close();
    auto q = restart();
    EXPECT_TRUE(q->ToIniFile);
    EXPECT_EQ(q->GetParam(QStringLiteral("ScaleStep")), QVariant(QStringLiteral("25")));
    EXPECT_EQ(q->GetSectionValue(QStringLiteral("Dict"), QStringLiteral("1")), QVariant(QStringLiteral("Kowalski,Nowak")));
}

TEST_F(SettingsTest, DeletingKeysAndSections)
{
    auto p = store();
    // A section, one below it and one whose name merely begins alike: deleting the first must take
    // the second along and leave the third, so a common beginning counts only up to a backslash.
    for (const char* s : {"PrintProfiles\\A", "PrintProfiles\\A\\B", "PrintProfiles\\AB"}) {
        p->SetSectionScope(QLatin1String(s), 1);
        p->SetSectionValue(QLatin1String(s), QStringLiteral("Select"), QStringLiteral("1"));
        p->SetSectionValue(QLatin1String(s), QStringLiteral("DevMode"), QStringLiteral("x"));
    }
    p->SaveParams(false);
    EXPECT_TRUE(p->DeleteSection(QStringLiteral("printprofiles\\a")));
    EXPECT_FALSE(p->SectionValueExists(QStringLiteral("PrintProfiles\\A\\B"), QStringLiteral("Select")));
    EXPECT_TRUE(p->SectionValueExists(QStringLiteral("PrintProfiles\\AB"), QStringLiteral("Select")));
    EXPECT_TRUE(p->DeleteSectionKey(QStringLiteral("PrintProfiles\\AB"), QStringLiteral("devmode")));

    // No SaveParams after the deletions: they are found at the restart, so they were written at
    // once.
    auto q = restart();
    EXPECT_FALSE(q->SectionValueExists(QStringLiteral("PrintProfiles\\A"), QStringLiteral("Select")));
    EXPECT_FALSE(q->SectionValueExists(QStringLiteral("PrintProfiles\\A\\B"), QStringLiteral("Select")));
    EXPECT_TRUE(q->SectionValueExists(QStringLiteral("PrintProfiles\\AB"), QStringLiteral("Select")));
    EXPECT_FALSE(q->SectionValueExists(QStringLiteral("PrintProfiles\\AB"), QStringLiteral("DevMode")));
    EXPECT_FALSE(text(machineRegistry()).contains(QStringLiteral("PrintProfiles\\A\\B]")));
}

TEST_F(SettingsTest, MachineValuesWinOverTheUsers)
{
    auto p = store();
    p->SetParam(QStringLiteral("AALevel"), 1);
    p->SaveParams(false);
    // Written past the store, straight into the file, with the whole key path as section name. The
    // restart then finds 1 in the user's store and 0 in the machine's.
    TIniFile machine(machineRegistry());
    machine.WriteString(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\QELTV\\TAVO2012NG\\Params"),
                        QStringLiteral("AALevel"), QStringLiteral("0"));
    ASSERT_TRUE(machine.UpdateFile());
    auto q = restart();
    EXPECT_EQ(q->GetParam(QStringLiteral("AALevel")), QVariant(QStringLiteral("0")));
}

TEST_F(SettingsTest, AnUnwritableMachineStoreLosesNothing)
{
    FileLayerGuard layer;
    const QString system = dir.path() + QStringLiteral("/etc-xdg/");
    layer->openError = [&](const QString& Path, int) { return Path.startsWith(system) ? EACCES : 0; };
    auto p = store();
    p->SetSectionScope(QStringLiteral("Folders"), 1);
    p->SetSectionValue(QStringLiteral("Folders"), QStringLiteral("KZDir"), QStringLiteral("/opt/kz/"));
    p->SetSectionValue(QStringLiteral("UserFolders"), QStringLiteral("ImportPopDir"), QStringLiteral("/home/a/"));
    p->SaveParams(false); // no error: the machine settings go to the user's copy
    EXPECT_FALSE(QFile::exists(machineRegistry()));
    EXPECT_TRUE(text(machineCopy()).contains(QStringLiteral("Folders=1")));

    auto q = restart();
    // The refusal is still in force, so this value can only come from the user's copy.
    EXPECT_EQ(q->GetSectionValue(QStringLiteral("Folders"), QStringLiteral("KZDir")), QVariant("/opt/kz/"));
    EXPECT_EQ(q->GetSectionValue(QStringLiteral("UserFolders"), QStringLiteral("ImportPopDir")), QVariant("/home/a/"));

    // Once the system folder can be written, it takes the machine store and the copy steps back.
    layer->openError = nullptr;
    layer->clock += 1000;
    // A new value tells the stores apart: /opt/kz/ would be the copy's old entry, /opt/kz2/ comes
    // from this save.
    q->SetSectionValue(QStringLiteral("Folders"), QStringLiteral("KZDir"), QStringLiteral("/opt/kz2/"));
    q->SaveParams(false);
    EXPECT_TRUE(text(machineRegistry()).contains(QStringLiteral("KZDir=/opt/kz2/")));
    EXPECT_FALSE(text(machineCopy()).contains(QStringLiteral("KZDir")));
    EXPECT_EQ(restart()->GetSectionValue(QStringLiteral("Folders"), QStringLiteral("KZDir")), QVariant("/opt/kz2/"));
}

TEST_F(SettingsTest, AFailedSaveIsReportedAndKeepsTheOldFile)
{
    auto p = store();
    p->SetParam(QStringLiteral("ScaleStep"), 15);
    p->SaveParams(false);
    const QString before = text(userRegistry());

    // Put in after the first save, which has to succeed to leave an old file behind.
    FileLayerGuard layer;
    layer->writeBudget = 10; // the disk fills up half-way
    p->SetParam(QStringLiteral("ScaleStep"), 30);
    try {
        p->SaveParams(false);
        ADD_FAILURE();
    } catch (const EQelError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Program nie może zapisać pliku: %1 ! (na dysku brak miejsca)").arg(userRegistry())))
            << e.message().toStdString();
    }
    // The write was cut short after it had begun, yet the file holds the old text whole: a save
    // may not write over it piece by piece.
    EXPECT_EQ(text(userRegistry()), before);

    layer->writeBudget = -1;
    // Nothing is set again: the change must have stayed pending after the failed save, or 30 would
    // be lost.
    p->SaveParams(false);
    EXPECT_EQ(restart()->GetParam(QStringLiteral("ScaleStep")), QVariant(QStringLiteral("30")));
}

// A settings folder that cannot be made is said with its reason (a configuration folder the
// user may not write), not as a folder that is missing; and none is made where another user's
// link in a shared sticky folder points: the save is refused with that reason. The refusals are
// the test layer's (the superuser may write any folder), the owner too unless the test may give
// a link to another user.
TEST_F(SettingsTest, AFolderThatCannotBeMadeIsSaidWithItsReason)
{
    // Each call takes a new store with one change and gives back the save's message, or an empty
    // text if it went through, which fails the comparisons below.
    const auto failure = [&] {
        auto p = store();
        p->SetParam(QStringLiteral("ScaleStep"), 15);
        try {
            p->SaveParams(false);
        } catch (const EQelError& e) {
            return e.message();
        }
        return QString();
    };
    FileLayerGuard layer;
    const QString folder = dir.path() + QStringLiteral("/config/QELTV");
    layer->folderError = [&](const QString& Path) { return Path == folder ? EACCES : 0; };
    EXPECT_EQ(failure(),
              QStringLiteral("Program nie może zapisać pliku: %1 ! (brak uprawnień do zapisu)").arg(userRegistry()));
    EXPECT_FALSE(QFileInfo::exists(folder));
    layer->folderError = nullptr;

    const QString shared = dir.path() + QStringLiteral("/shared"), home = dir.path() + QStringLiteral("/home");
    const QString link = shared + QStringLiteral("/config");
    ASSERT_TRUE(QDir().mkdir(shared) && QDir().mkdir(home));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_TRUE(QFile::link(home, link));
    // The layer reports a foreign owner for the link; lchown makes it true on disk when the test
    // has the right to do so, and its result is ignored since it may be refused.
    layer->owners[link] = ::geteuid() + 4242;
    (void)::lchown(QFile::encodeName(link).constData(), ::geteuid() + 4242, ::getegid());
    // SetUp's variable is changed in mid-test, so the folder cache has to go again; TearDown
    // restores the variable.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(link));
    ClearFolderCache();
    const QString file = link + QStringLiteral("/QELTV/HKEY_CURRENT_USER.ini");
    EXPECT_EQ(failure(), QStringLiteral("Program nie może zapisać pliku: %1 ! (%2)").arg(file, SaveErrorText(EFOREIGNLINK)));
    // The link leads here: a folder made in spite of the refusal would show.
    EXPECT_TRUE(QDir(home).isEmpty());
}

// The registry layout holds any text, as the registry did; the INI files keep code page 1250.
TEST_F(SettingsTest, AnyTextSurvivesARestartWithoutAnErrorAtExit)
{
    // Cyrillic and ñ are not in code page 1250, so this text cannot go into an INI file; Łódź and
    // zwykły can.
    const QString folder = QStringLiteral("/home/jürgen/Документы/año/");
    for (const bool toIni : {false, true}) {
        SCOPED_TRACE(toIni);
        auto p = store();
        p->ToIniFile = toIni;
        p->SetParam(QStringLiteral("LastDir"), folder);
        p->AddHistory(QStringLiteral("/dok/zwykły.tvo"));
        p->AddHistory(folder + QStringLiteral("zeznanie.tvo"));
        p->SetSectionValue(QStringLiteral("UserFolders"), QStringLiteral("ImportPopDir"), QStringLiteral("/dok/Łódź/"));
        // With INI files the sections live there alone: refused where it is set, not at exit.
        EXPECT_EQ(p->SetSectionValue(QStringLiteral("UserFolders"), QStringLiteral("DocumentsDir_def"), folder), !toIni);
        EXPECT_NO_THROW(p->SaveParams(false));
        EXPECT_NO_THROW(p->SaveParams(false)); // and not at the next exit either
        auto q = restart();
        EXPECT_EQ(q->ToIniFile, toIni);
        EXPECT_EQ(q->GetParam(QStringLiteral("LastDir")), QVariant(folder));
        ASSERT_EQ(q->HistoryCount(), 2);
        EXPECT_EQ(q->GetHistoryItem(0), folder + QStringLiteral("zeznanie.tvo"));
        EXPECT_EQ(q->GetHistoryItem(1), QStringLiteral("/dok/zwykły.tvo"));
        EXPECT_EQ(q->GetSectionValue(QStringLiteral("UserFolders"), QStringLiteral("ImportPopDir")),
                  QVariant(QStringLiteral("/dok/Łódź/")));
        EXPECT_EQ(q->GetSectionValue(QStringLiteral("UserFolders"), QStringLiteral("DocumentsDir_def")),
                  toIni ? QVariant() : QVariant(folder));
        // The INI file wins over the registry layout, so the setting it cannot hold must be
        // missing from it for the registry's value to be read.
        if (toIni)
            EXPECT_EQ(text(userIni()).indexOf(QStringLiteral("LastDir")), -1); // no stale value to win
        // The next pass starts without these files; the cache is freed last, so that no deleted
        // file lives on in it.
        QFile::remove(userRegistry());
        QFile::remove(userIni());
        QFile::remove(machineCopy());
        QFile::remove(dir.path() + QStringLiteral("/share/QELTV/TAVO2012NG.local.ini"));
        FreeIniCache();
    }
}

TEST_F(SettingsTest, AFileWrittenInCodePage1250StillReads)
{
    QDir().mkpath(QFileInfo(userRegistry()).absolutePath());
    QFile f(userRegistry());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(WideToCp1250(QStringLiteral("[HKEY_CURRENT_USER\\Software\\QELTV\\TAVO2012NG\\Params]\r\n"
                                        "LastDir=/dok/Zażółć gęślą jaźń/\r\n")));
    f.close();
    auto p = restart();
    // Without the mark, and with bytes that are not valid UTF-8, the file is taken for code page
    // 1250.
    EXPECT_EQ(p->GetParam(QStringLiteral("LastDir")), QVariant(QStringLiteral("/dok/Zażółć gęślą jaźń/")));
    p->SetParam(QStringLiteral("ScaleStep"), 20);
    p->SaveParams(false); // now in UTF-8, and still the same text
    QFile saved(userRegistry());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(restart()->GetParam(QStringLiteral("LastDir")), QVariant(QStringLiteral("/dok/Zażółć gęślą jaźń/")));
}

// What an editor of this system writes: UTF-8 without the mark. Its letters survive the
// program's runs, which used to read it as code page 1250 and write the garbled letters back.
TEST_F(SettingsTest, AStoreAnEditorWroteInUtf8KeepsItsLetters)
{
    const QString profile = QStringLiteral("Profil ŻÓŁĆ");
    QDir().mkpath(QFileInfo(machineRegistry()).absolutePath());
    ASSERT_TRUE(WriteFileBytes(machineRegistry(), QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QELTV\\TAVO2012NG\\Sections]\n"
                                                                 "PrintProfiles\\List=1\n"
                                                                 "[HKEY_LOCAL_MACHINE\\Software\\QELTV\\TAVO2012NG\\PrintProfiles\\List]\n"
                                                                 "A=%1\n")
                                                      .arg(profile)
                                                      .toUtf8()));
    // The second run reads what the first left behind, so letters garbled on saving would show
    // there. ScaleStep differs from run to run, which gives each save a change to write.
    for (int run = 0; run < 2; ++run) {
        auto p = restart();
        EXPECT_EQ(p->GetSectionValue(QStringLiteral("PrintProfiles\\List"), QStringLiteral("A")), QVariant(profile));
        p->SetParam(QStringLiteral("ScaleStep"), 20 + run);
        EXPECT_NO_THROW(p->SaveParams(false));
    }
    // text() takes a file without the mark for code page 1250, so the letters match only if the
    // store was written back in a form it knows, not left as the editor's bytes.
    EXPECT_TRUE(text(machineRegistry()).contains(QStringLiteral("A=") + profile));
}

// A store in UTF-16 is read and kept as it is: the machine store's copy takes the settings
// (the user is told once), while the user store's changes cannot be saved, which the save says.
TEST_F(SettingsTest, AUtf16StoreIsKeptAndItsCopyTakesTheSettings)
{
    // The mark FF FE and then the string's units as they lie in memory, two bytes each, which is
    // UTF-16LE on a little-endian machine.
    const auto utf16 = [](const QString& Text) {
        return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
    };
    QString machine = QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QELTV\\TAVO2012NG\\Sections]\r\n");
    // 191 sections, first listed with their scope, then with their values; the test looks at 0 and
    // 190, the first and the last, to see that the file was read to its end.
    for (int i = 0; i < 191; ++i)
        machine += QStringLiteral("PrintProfiles\\P%1=1\r\n").arg(i);
    for (int i = 0; i < 191; ++i)
        machine += QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QELTV\\TAVO2012NG\\PrintProfiles\\P%1]\r\n"
                                  "Name=Profil ŻÓŁĆ %1\r\n")
                       .arg(i);
    QDir().mkpath(QFileInfo(machineRegistry()).absolutePath());
    ASSERT_TRUE(WriteFileBytes(machineRegistry(), utf16(machine)));
    const QByteArray machineBytes = utf16(machine);

    ScriptedUi ui;
    // The first run has no copy yet and the second finds the one the first made; "Nowy 1" shows
    // that the copy can be changed again, while the store keeps its old P5.
    for (int run = 0; run < 2; ++run) {
        auto p = restart();
        for (const int i : {0, 190})
            EXPECT_EQ(p->GetSectionValue(QStringLiteral("PrintProfiles\\P%1").arg(i), QStringLiteral("Name")),
                      QVariant(QStringLiteral("Profil ŻÓŁĆ %1").arg(i)));
        p->SetSectionValue(QStringLiteral("PrintProfiles\\P5"), QStringLiteral("Name"), QStringLiteral("Nowy %1").arg(run));
        EXPECT_NO_THROW(p->SaveParams(false));
        EXPECT_NO_THROW(p->SaveParams(false));
        EXPECT_EQ(restart()->GetSectionValue(QStringLiteral("PrintProfiles\\P5"), QStringLiteral("Name")),
                  QVariant(QStringLiteral("Nowy %1").arg(run)));
    }
    QFile kept(machineRegistry());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), machineBytes);
    EXPECT_TRUE(text(machineCopy()).contains(QStringLiteral("Name=Profil ŻÓŁĆ 190")));
    ASSERT_EQ(ui->shown.size(), 2u); // once in each run of the program
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Program nie zapisuje pliku ustawień %1, bo jest zapisany w kodowaniu "
                                                "UTF-16: pozostawiono go bez zmian, a ustawienia zapisano w pliku %2.")
                                     .arg(machineRegistry(), machineCopy()));

    // Unlike the machine store, the user's has no copy to turn to, so its save has to fail.
    const QByteArray user = utf16(QStringLiteral("[HKEY_CURRENT_USER\\Software\\QELTV\\TAVO2012NG\\Params]\r\nScaleStep=15\r\n"));
    ASSERT_TRUE(WriteFileBytes(userRegistry(), user));
    EXPECT_EQ(restart()->GetParam(QStringLiteral("ScaleStep")), QVariant(QStringLiteral("15")));
    expectUserStoreKept(user);
}

// A machine store an editor wrote in UTF-8 with one line in another code page, or with a
// NUL, reads right and stays as it is: its copy takes the settings (one message a run) and
// never the NUL, so the copy is written at every later run. The user store so written keeps
// its bytes and its save says why it failed.
TEST_F(SettingsTest, AStoreThatWouldNotComeBackTheSameIsKept)
{
    const QString head = QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QELTV\\TAVO2012NG\\Sections]\n"
                                        "PrintProfiles\\List=1\n"
                                        "[HKEY_LOCAL_MACHINE\\Software\\QELTV\\TAVO2012NG\\PrintProfiles\\List]\n"
                                        "A=Profil ŻÓŁĆ\n");
    const struct {
        const char* name;
        QByteArray tail;
        QString value; // of key B
        const char* found; // as the notice names it
    } cases[] = {
        {"one byte of code page 1250", QByteArray("B=Caf\xE9\n"), QStringLiteral("Café"),
         "jest zapisany w kodowaniu UTF-8, ale zawiera bajty, które nie są znakami UTF-8 (pierwszy w wierszu 5)"},
        {"a NUL", QByteArray("B=a\0b\n", 7), QStringLiteral("a") + QChar(0) + u'b', "zawiera bajt zerowy (NUL) w wierszu 5"},
    };
    QDir().mkpath(QFileInfo(machineRegistry()).absolutePath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has to make its copy anew; the first one's must not answer for B in the
        // second.
        QFile::remove(machineCopy());
        const QByteArray machine = head.toUtf8() + c.tail;
        ASSERT_TRUE(WriteFileBytes(machineRegistry(), machine));
        ScriptedUi ui;
        for (int run = 0; run < 2; ++run) {
            auto p = restart();
            EXPECT_EQ(p->GetSectionValue(QStringLiteral("PrintProfiles\\List"), QStringLiteral("A")),
                      QVariant(QStringLiteral("Profil ŻÓŁĆ")));
            EXPECT_EQ(p->GetSectionValue(QStringLiteral("PrintProfiles\\List"), QStringLiteral("B")), QVariant(c.value));
            p->SetSectionValue(QStringLiteral("PrintProfiles\\List"), QStringLiteral("C"), QStringLiteral("Łódź %1").arg(run));
            EXPECT_NO_THROW(p->SaveParams(false));
            EXPECT_EQ(restart()->GetSectionValue(QStringLiteral("PrintProfiles\\List"), QStringLiteral("C")),
                      QVariant(QStringLiteral("Łódź %1").arg(run)));
        }
        EXPECT_EQ(ReadFileBytes(machineRegistry()), machine);
        ASSERT_EQ(ui->shown.size(), 2u); // once in each run
        EXPECT_EQ(ui->shown[0].text, QStringLiteral("Program nie zapisuje pliku ustawień %1, bo %2: pozostawiono go bez zmian, "
                                                    "a ustawienia zapisano w pliku %3.")
                                         .arg(machineRegistry(), QString::fromUtf8(c.found), machineCopy()));
        EXPECT_FALSE(ReadFileBytes(machineCopy()).contains('\0'));
        EXPECT_TRUE(text(machineCopy()).contains(QStringLiteral("A=Profil ŻÓŁĆ")));
    }

    ASSERT_TRUE(QFile::remove(machineRegistry()));
    // The last line is appended after toUtf8(), so E9 stays a single byte, which is not UTF-8.
    const QByteArray user = QStringLiteral("[HKEY_CURRENT_USER\\Software\\QELTV\\TAVO2012NG\\Params]\nLastDir=/dok/Łódź/\n")
                                .toUtf8() + "Kawa=Caf\xE9\n";
    ASSERT_TRUE(WriteFileBytes(userRegistry(), user));
    EXPECT_EQ(restart()->GetParam(QStringLiteral("LastDir")), QVariant(QStringLiteral("/dok/Łódź/")));
    expectUserStoreKept(user);
}

TEST_F(SettingsTest, TheProgramWideStore)
{
    // Comes before ApliParams(), since the key and the file names below contain it.
    SetApliProductName(QStringLiteral("TAVO2012NG"));
    TApliParams* p = ApliParams();
    EXPECT_EQ(p, ApliParams());
    EXPECT_TRUE(p->AutoSave);
    EXPECT_EQ(p->GetRegistryKey(), QStringLiteral("Software\\QELTV\\TAVO2012NG"));
    EXPECT_EQ(p->GetUserIniFileName(), QStringLiteral("TAVO2012NG.user.ini"));
    EXPECT_EQ(p->GetLocalIniFileName(), QStringLiteral("TAVO2012NG.local.ini"));
    // A normalized section name ends in a backslash, and joining leaves just one at the end,
    // although the second part here brings two.
    EXPECT_EQ(NormalizeSectionName(QStringLiteral("Folders")), QStringLiteral("Folders\\"));
    EXPECT_EQ(p->MakeKeyPath(QStringLiteral("PrintProfiles\\"), QStringLiteral("A\\\\")),
              QStringLiteral("PrintProfiles\\A\\"));
    p->SetParam(QStringLiteral("ColCount"), 2);
    FreeApliParams(); // saves
    // The name outlives the store; it is emptied so that other tests don't find it, and the value
    // is read back by a store of the test's own.
    SetApliProductName(QString());
    EXPECT_EQ(restart()->GetParam(QStringLiteral("ColCount")), QVariant(QStringLiteral("2")));
}
