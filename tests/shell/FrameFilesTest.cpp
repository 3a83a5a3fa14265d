// Declaration files and set data texts of the document frame.

#include "ShellTestForms.h"
#include "TestFormsFrame.h"
#include "TestSupport.h"

#include "../base/PipeWatch.h"
#include "../base/SwappingFileLayer.h"
#include "../base/TestFileLayer.h"
#include "base/ApliParams.h"
#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/ZQF.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/document/FormulDocList.h"
#include "formmodel/document/FormulDocs.h"
#include "sets/FormulUtils.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace {


struct Entry {
    QByteArray Text;
    TZQFEntryHeader Header;
};

std::vector<Entry> readEntries(const QString& Path)
{
    std::vector<Entry> entries;
    TZQFFile zqf(Path, false);
    for (int i = 0; i < zqf.EntryCount; ++i) {
        Entry e;
        QBuffer sink(&e.Text);
        sink.open(QIODevice::WriteOnly);
        QString name;
        zqf.ReadNext(&sink, name);
        e.Header = zqf.CurrentEntry;
        entries.push_back(e);
    }
    return entries;
}

QString fieldText(TFormulData* Doc, const char* Symbol)
{
    return Doc->GetFieldValue(QString::fromLatin1(Symbol)).toString();
}

class FrameFiles : public TestFormsFrame {
protected:
    FrameFiles() : TestFormsFrame("frame-XXXXXX", {"TSTA_1", "TSTB_1", "TSTC_1"}) {}

    // Three documents in tabs, with values.
    void makeSet()
    {
        TFormulData* a = frame->LoadDefinition(project(QStringLiteral("TSTA_1")), nullptr, {.Show = true});
        TFormulData* b = frame->LoadDefinition(project(QStringLiteral("TSTB_1")), nullptr, {.Add = true, .Show = true});
        TFormulData* c = frame->LoadDefinition(project(QStringLiteral("TSTC_1")), nullptr, {.Add = true, .Show = true});
        ASSERT_TRUE(a && b && c);
        a->SetFieldValue(QStringLiteral("1"), QString(), QStringLiteral("Łukasz Żółć"));
        b->SetFieldValue(QStringLiteral("1"), QString(), QStringLiteral("drugi"));
        c->SetFieldValue(QStringLiteral("1"), QString(), QStringLiteral("trzeci, \"z\" cudzysłowem"));
        ASSERT_EQ(frame->TabCount(), 3);
    }

};

} // namespace

TEST_F(FrameFiles, ASetIsOneCompressedEntryPerDocumentInTabOrder)
{
    makeSet();
    ASSERT_TRUE(frame->IsModified());
    const QString path = file("zestaw.TAVO2012NG");
    ASSERT_TRUE(frame->SaveAs(path));
    EXPECT_FALSE(frame->IsModified());
    EXPECT_EQ(frame->FormulData1()->GetVariable(QStringLiteral("DataFileName")).toString(), path);

    const std::vector<Entry> entries = readEntries(path);
    ASSERT_EQ(entries.size(), 3u);
    const char* symbols[] = {"TSTA_1", "TSTB_1", "TSTC_1"};
    for (int i = 0; i < 3; ++i) {
        const QString symbol = QString::fromLatin1(symbols[i]);
        QStringList expected;
        if (i == 0)
            expected << "[FileInfo]" << "UseSymbols=TSTA_1,TSTB_1,TSTC_1";
        expected << "[Files]" << "ProjectSymbol=" + symbol << "ProjectFileName=" + project(symbol)
                 << "DedicationId=TAVO2012NG_2_0" << "DedicationName=Tavo 2012 wersja późniejsza od 1.0.0.0";
        TFormulData* doc = frame->TabDocument(i);
        doc->SaveDataToStrings(&expected, {.WithParams = true});
        EXPECT_EQ(entries[size_t(i)].Text, WideToCp1250(expected.join(QStringLiteral("\r\n")))) << i;
        EXPECT_TRUE(entries[size_t(i)].Header.IsText && entries[size_t(i)].Header.Compressed);
        EXPECT_FALSE(entries[size_t(i)].Header.Scrambled);
        EXPECT_TRUE(expected.contains("ID=" + doc->GetID()));
        EXPECT_FALSE(expected.contains(QStringLiteral("[ENDDATA]")));
    }
}

TEST_F(FrameFiles, NoZipWritesPlainEntriesAndReadingDoesNotCare)
{
    makeSet();
    ApliParams()->SetParam(QStringLiteral("NOZIP"), true);
    ASSERT_TRUE(frame->SaveAs(file("plain.TAVO2012NG")));
    ApliParams()->SetParam(QStringLiteral("NOZIP"), false);
    SetCmdLineParams({QStringLiteral("/NOZIP=0")});
    ASSERT_TRUE(frame->SaveAs(file("switch.TAVO2012NG")));
    SetCmdLineParams({});
    ASSERT_TRUE(frame->SaveAs(file("packed.TAVO2012NG")));

    for (const char* name : {"plain.TAVO2012NG", "switch.TAVO2012NG"})
        for (const Entry& e : readEntries(file(name)))
            EXPECT_FALSE(e.Header.Compressed) << name;
    EXPECT_TRUE(readEntries(file("packed.TAVO2012NG"))[0].Header.Compressed);

    TFrame_FormulWindow other;
    ASSERT_TRUE(other.OpenData(file("plain.TAVO2012NG"), nullptr, {.Show = true}));
    ASSERT_EQ(other.TabCount(), 3);
    EXPECT_EQ(fieldText(other.TabDocument(0), "1"), QStringLiteral("Łukasz Żółć"));
    EXPECT_EQ(fieldText(other.TabDocument(2), "1"), QStringLiteral("trzeci, \"z\" cudzysłowem"));
    EXPECT_EQ(other.TabDocument(1)->FormSymbol, QStringLiteral("TSTB_1"));
    EXPECT_FALSE(other.IsModified());
    EXPECT_EQ(other.FormulData1()->GetVariable(QStringLiteral("DataFileName")).toString(), file("plain.TAVO2012NG"));
}

// A file added to a window that shows a document selects its first document; every tab is
// shown once the file is read.
TEST_F(FrameFiles, AFileAddedSelectsItsFirstDocumentAndShowsEveryTab)
{
    makeSet();
    ASSERT_TRUE(frame->SaveAs(file("zestaw.TAVO2012NG")));
    TFrame_FormulWindow other;
    ASSERT_TRUE(other.LoadDefinition(project(QStringLiteral("TSTC_1")), nullptr, {.Show = true}));
    ASSERT_TRUE(other.OpenData(file("zestaw.TAVO2012NG"), nullptr, {.Add = true, .Show = true}));
    ASSERT_EQ(other.TabCount(), 4);
    EXPECT_EQ(other.SelectedTab(), 1);
    EXPECT_EQ(other.CurrentData, other.TabDocument(1));
    EXPECT_EQ(fieldText(other.TabDocument(1), "1"), QStringLiteral("Łukasz Żółć"));
    for (int i = 0; i < other.TabCount(); ++i)
        EXPECT_FALSE(other.TabControl()->tabRect(i).isEmpty()) << i;
}

TEST_F(FrameFiles, SavingKeepsTheOldFileAsBackupAndWholeOnFailure)
{
    makeSet();
    const QString path = file("zestaw.TAVO2012NG");
    const QString backup = file("zestaw.~TAVO2012NG");
    ASSERT_TRUE(frame->SaveAs(path));
    EXPECT_FALSE(QFile::exists(backup)) << "nothing to keep yet";
    const QByteArray first = ReadFileBytes(path);

    frame->TabDocument(0)->SetFieldValue(QStringLiteral("1"), QString(), QStringLiteral("zmiana"));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(frame->SaveData(nullptr, {}));
    EXPECT_EQ(ReadFileBytes(backup), first);
    EXPECT_EQ(QFile::permissions(backup) & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser)
        << "the backup is as private as the file";
    const QByteArray second = ReadFileBytes(path);
    EXPECT_NE(second, first);

    // The disk fills up half-way: the file stays as it was and the set stays modified.
    frame->TabDocument(1)->SetFieldValue(QStringLiteral("1"), QString(), QStringLiteral("znowu"));
    {
        auto layer = std::make_unique<TestFileLayer>();
        layer->writeBudget = 40;
        auto previous = InstallFileLayer(std::move(layer));
        try {
            frame->SaveData(nullptr, {});
            ADD_FAILURE() << "saved on a full disk";
        } catch (const EQelError& e) {
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("! (na dysku brak miejsca)"))) << e.message().toStdString();
        }
        InstallFileLayer(std::move(previous));
    }
    EXPECT_EQ(ReadFileBytes(path), second);
    EXPECT_TRUE(frame->IsModified());
    EXPECT_FALSE(frame->Saving);

    // Another program holds the file: the save is refused with a message, and makes no backup.
    ASSERT_TRUE(QFile::remove(backup));
    {
        auto layer = std::make_unique<TestFileLayer>();
        layer->openError = [&](const QString& Path, int Flags) {
            return Path == path && (Flags & (O_WRONLY | O_RDWR)) ? EACCES : 0;
        };
        auto previous = InstallFileLayer(std::move(layer));
        EXPECT_FALSE(frame->SaveData(nullptr, {}));
        InstallFileLayer(std::move(previous));
    }
    ASSERT_FALSE(ui->shown.empty());
    EXPECT_TRUE(ui->shown.back().text.startsWith(QStringLiteral("Plik istniejący na dysku jest zabezpieczony")));
    EXPECT_EQ(ui->shown.back().caption, QStringLiteral("UWAGA!"));
    EXPECT_EQ(ReadFileBytes(path), second);
    EXPECT_FALSE(QFile::exists(backup)) << "a refused save leaves no backup";
    EXPECT_TRUE(frame->IsModified());
}

// A folder or a pipe under the name of the set is refused with what it is, and stays; the set
// keeps the file it had, and the recent files do not list the name.
TEST_F(FrameFiles, ASaveNeverReplacesWhatIsNoFile)
{
    makeSet();
    const QString kept = file("zestaw.TAVO2012NG");
    ASSERT_TRUE(frame->SaveAs(kept));
    frame->SetModified(true);
    const QString folder = file("folder.TAVO2012NG");
    const QString pipe = file("pipe.TAVO2012NG");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    for (const QString& target : {folder, pipe}) {
        SCOPED_TRACE(target.toStdString());
        const int history = ApliParams()->HistoryCount();
        EXPECT_FALSE(frame->SaveAs(target));
        ASSERT_FALSE(ui->shown.empty());
        EXPECT_TRUE(ui->shown.back().text.startsWith(QStringLiteral("Nie można zapisać pliku"))) << ui->shown.back().text.toStdString();
        EXPECT_EQ(frame->FormulData1()->GetVariable(QStringLiteral("DataFileName")).toString().toStdString(), kept.toStdString());
        EXPECT_EQ(ApliParams()->HistoryCount(), history);
        EXPECT_NE(ApliParams()->GetHistoryItem(0).toStdString(), target.toStdString());
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(frame->IsModified());
}

// Another user's link planted in a shared sticky folder, at the set's name or as a folder of
// its path (the root here stands for the user, the link is given to another): the save is
// refused, and nothing is read through it, copied beside it (no backup) or written into it.
TEST_F(FrameFiles, ASaveThroughAnotherUsersLinkCopiesNothing)
{
    makeSet();
    const QString shared = file("shared"), home = file("home");
    ASSERT_TRUE(QDir().mkdir(shared) && QDir().mkdir(home));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
    const struct {
        const char* link;
        const char* target;  // in home, with what it holds
        const char* saved;
    } cases[] = {
        {"zeznanie.TAVO2012NG", "prywatne.txt", "shared/zeznanie.TAVO2012NG"},
        {"d", "zeznanie.TAVO2012NG", "shared/d/zeznanie.TAVO2012NG"},
    };
    const uid_t other = ::geteuid() + 4242;
    for (const auto& c : cases) {
        const QString target = home + QLatin1Char('/') + QLatin1String(c.target);
        const QString link = shared + QLatin1Char('/') + QLatin1String(c.link);
        ASSERT_TRUE(WriteFileBytes(target, c.target));
        ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                      | QFileDevice::ReadOther));
        ASSERT_TRUE(QFile::link(QLatin1String(c.link) == QLatin1String("d") ? home : target, link));
        if (::lchown(QFile::encodeName(link).constData(), other, other) != 0)
            GTEST_SKIP() << "this user cannot give a link to another user";
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        try {
            EXPECT_FALSE(frame->SaveAs(file(c.saved)));
        } catch (const EQelError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("dowiązanie symboliczne innego użytkownika"))) << e.message().toStdString();
        }
        EXPECT_EQ(ReadFileBytes(home + QLatin1Char('/') + QLatin1String(c.target)), QByteArray(c.target));
    }
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    EXPECT_EQ(QDir(shared).entryList(all), (QStringList{QStringLiteral("d"), QStringLiteral("zeznanie.TAVO2012NG")}));
    EXPECT_EQ(QDir(home).entryList(all), (QStringList{QStringLiteral("prywatne.txt"), QStringLiteral("zeznanie.TAVO2012NG")}));
    EXPECT_TRUE(frame->IsModified());
}

// The save of a set in another user's folder in a shared folder, with its backup: he swaps the
// folder for his link to the user's own folder as the backup opens the file to copy it, and back
// once it is read; or once it is read, and back as the copy is written (the set is then saved in
// his folder). The copy holds what the walk found, never the user's file his link names, and goes
// to the folder the file was read in: nothing of hers is left in his folder, and her folder stays
// as it was. His folder lies in the shared folder itself or in a folder of his own there, where
// no sticky folder guards the link.
TEST_F(FrameFiles, AFolderSwappedForALinkWhileTheBackupIsMadeCopiesNothingOfTheUsers)
{
    using M = TSwappingLayer::TMoment;
    const struct {
        const char* moments;
        std::vector<M> swaps;
    } rows[] = {{"at the read, back after it", {M::AtOpen, M::AtClose}},
                {"after the read, back at the copy's write", {M::AtPickedClose, M::AtWrite}}};
    makeSet();
    int change = 0;
    for (const bool real : {true, false})
        for (const bool deeper : {false, true})
            for (const auto& r : rows) {
                SCOPED_TRACE(std::string(r.moments) + (deeper ? ", his own folder" : ", the shared folder")
                             + (real ? ", a real other user" : ", the owners reported"));
                QTemporaryDir root(file("swap-XXXXXX"));
                TSwappedFolder swapped(root.path(), deeper, real);
                if (real && !swapped.Ready && ::geteuid() != 0)
                    continue; // a real second user needs the superuser
                ASSERT_TRUE(swapped.Ready);
                const QString path = swapped.File();
                const QString backup = QStringLiteral("/zeznanie.~TAVO2012NG");
                ASSERT_TRUE(frame->SaveAs(path));
                const QByteArray first = ReadFileBytes(path);
                frame->TabDocument(0)->SetFieldValue(QStringLiteral("1"), QString(), QStringLiteral("zmiana %1").arg(++change));

                auto owned = std::make_unique<TSwappingLayer>(swapped, r.swaps);
                owned->opens = [&](const QString& Path, int Flags) { return Path == path && !(Flags & (O_WRONLY | O_RDWR | O_CREAT)); };
                auto previous = InstallFileLayer(std::move(owned));
                bool saved = false;
                try {
                    saved = frame->SaveData(nullptr, {});
                } catch (const EQelError& e) {
                    ADD_FAILURE() << e.message().toStdString();
                }
                const auto used = InstallFileLayer(std::move(previous));
                EXPECT_EQ(swapped.Swaps, 2) << "he could not swap as told";

                EXPECT_EQ(swapped.Leaks().join(QLatin1Char('\n')).toStdString(), "");
                EXPECT_TRUE(saved);
                EXPECT_EQ(ReadFileBytes(swapped.Folder + backup), first);
                EXPECT_NE(ReadFileBytes(path), first);
            }
}

// A pipe that another user puts in place of his set in a shared folder once its kind was asked
// (as the open tests whether the file may be written) is not waited on: the window's open
// answers at once, with the set it read.
TEST_F(FrameFiles, APipePutInPlaceOfTheFileAsItIsOpenedIsNotWaitedOn)
{
    makeSet();
    const QString path = file("zestaw.TAVO2012NG");
    ASSERT_TRUE(frame->SaveAs(path));
    FileLayerGuard layer;
    bool planted = false;
    layer->openError = [&](const QString& Path, int Flags) {
        if (Path == path && (Flags & O_ACCMODE) == O_WRONLY && !std::exchange(planted, true)) {
            EXPECT_EQ(::unlink(QFile::encodeName(path).constData()), 0);
            EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
        }
        return 0;
    };
    TFrame_FormulWindow other;
    TOpenResult opened;
    const qint64 ms = AnswerWithoutWaiting(path, [&] { opened = other.OpenData(path, nullptr, {.Show = true}); });
    std::cout << "the window's open answered in " << ms << " ms\n";
    EXPECT_GE(ms, 0);
    EXPECT_TRUE(planted);
    EXPECT_TRUE(opened) << opened.Message.toStdString();
    EXPECT_EQ(other.TabCount(), 3);
}

TEST_F(FrameFiles, SaveWithoutANameAsksForOneAndASecondSaveInsideIsRefused)
{
    makeSet();
    // No name and the dialog cancelled: nothing is written.
    EXPECT_FALSE(frame->SaveData(nullptr, {}));
    ASSERT_EQ(dialogs->titles, QStringList({"Zapisz dane"}));

    int inner = -1;
    frame->OnAfterSave = [&](TFrame_FormulWindow* Frame) {
        inner = Frame->SaveData(nullptr, {}) ? 1 : 0;
    };
    dialogs->answers.push_back(file("wybrany.TAVO2012NG"));
    EXPECT_TRUE(frame->SaveData(nullptr, {}));
    EXPECT_EQ(inner, 0);
    EXPECT_TRUE(QFile::exists(file("wybrany.TAVO2012NG")));

    // A form definition is never overwritten without a yes.
    EXPECT_FALSE(frame->SaveAs(file("wzor.KVDDef")));
    EXPECT_FALSE(QFile::exists(file("wzor.KVDDef")));
    EXPECT_TRUE(ui->shown.back().text.startsWith(QStringLiteral("Czy na pewno chcesz zastąpić plik wzor.KVDDef")));

    int before = 1;
    frame->OnBeforeSaveData = [&](TFrame_FormulWindow*, int& Result) { Result = before; };
    EXPECT_TRUE(frame->SaveAs(file("nic.TAVO2012NG")));
    EXPECT_FALSE(QFile::exists(file("nic.TAVO2012NG")));
}

TEST_F(FrameFiles, FilesOfOtherProgramsOrFormatsAreNotOpened)
{
    makeSet();
    ASSERT_TRUE(frame->SaveAs(file("zestaw.TAVO2012NG")));
    // The same set, written by another program.
    QStringList foreign{"[FileInfo]", "UseSymbols=TSTA_1", "[Files]", "ProjectSymbol=TSTA_1", "DedicationId=XYZ",
                        "DedicationName=Program XYZ", "[FormulData]", "1=obcy"};
    {
        TZQFFile zqf(file("obcy.TAVO2012NG"), true);
        QString entry;
        zqf.AddStrings(&foreign, true, QString(), false, entry);
    }
    QFile junk(file("smieci.TAVO2012NG"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("to nie jest plik zeznania");
    junk.close();

    TFrame_FormulWindow other;
    struct Case {
        QString name, message;
    } cases[] = {
        {file("obcy.TAVO2012NG"), QStringLiteral("Dane z pliku %1 są przeznaczone dla programu \"Program XYZ\". \n\nAby "
                                                 "otworzyć plik uruchom program \"Program XYZ\".")},
        {file("smieci.TAVO2012NG"),
         QStringLiteral("Plik %1 jest uzywany przez inną aplikację, ma nieznany format lub jest uszkodzony")},
        {file("brak.TAVO2012NG"), QStringLiteral("Nie znalazłem pliku: %1 ")},
    };
    for (const Case& c : cases) {
        ui->shown.clear();
        EXPECT_FALSE(other.OpenData(c.name, nullptr, {.Show = true})) << c.name.toStdString();
        EXPECT_EQ(other.Documents().Count(), 0);
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown[0].text, c.message.arg(c.name));
        EXPECT_EQ(ui->shown[0].caption, QStringLiteral("UWAGA!"));
    }

    // The host may take such a file all the same.
    QString askedId;
    other.OnDedication = [&](TFrame_FormulWindow*, const QString&, QString& Id, QString&, const QStringList&,
                             int& Result) {
        askedId = Id;
        Result = 2;
    };
    ASSERT_TRUE(other.OpenData(file("obcy.TAVO2012NG"), nullptr, {.Show = true}));
    EXPECT_EQ(askedId, QStringLiteral("XYZ"));
    ASSERT_EQ(other.TabCount(), 1);
    EXPECT_EQ(fieldText(other.TabDocument(0), "1"), QStringLiteral("obcy"));

    // The documents of a file already open in the set are not opened twice.
    ui->shown.clear();
    const int count = frame->Documents().Count();
    EXPECT_FALSE(frame->OpenData(file("zestaw.TAVO2012NG"), nullptr, {.Add = true, .Show = true}));
    EXPECT_EQ(frame->Documents().Count(), count);
    EXPECT_EQ(frame->TabCount(), count);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Dokumenty nie mogą zostać wczytane ponieważ niektóre z nich są już otwarte!"));
}

namespace {

// A set that answers the question about another program's file as told.
class AnsweringSet : public TDocumentSet {
public:
    int answer = 0;

protected:
    int AskDedication(const QString&, QString&, QString&, const QStringList&) override { return answer; }
};

void writeEntries(const QString& Path, const std::vector<QStringList>& Entries)
{
    TZQFFile zqf(Path, true);
    for (QStringList lines : Entries) {
        QString entry;
        zqf.AddStrings(&lines, true, QString(), false, entry);
    }
}

} // namespace

// Every way an open can fail comes back with its reason, which the set itself never shows;
// the window shows it in the box it always had, and only that box.
TEST_F(FrameFiles, AFailedOpenReturnsItsReasonAndTheWindowShowsIt)
{
    makeSet();
    ASSERT_TRUE(frame->SaveAs(file("zestaw.TAVO2012NG")));
    const QByteArray saved = ReadFileBytes(file("zestaw.TAVO2012NG"));
    const QByteArray mark("\xFE\xFE\xFEZQF_");
    ASSERT_TRUE(WriteFileBytes(file("uciety.TAVO2012NG"), saved.left(saved.lastIndexOf(mark))));
    ASSERT_TRUE(WriteFileBytes(file("smieci.TAVO2012NG"), "to nie jest plik zeznania"));
    writeEntries(file("obcy.TAVO2012NG"), {{"[Files]", "ProjectSymbol=TSTA_1", "DedicationId=XYZ",
                                            "DedicationName=Program XYZ", "[FormulData]", "1=obcy"}});
    writeEntries(file("inny.TAVO2012NG"), {{"[Cos]", "1=2"}});
    writeEntries(file("bezwzoru.TAVO2012NG"), {{"[Files]", "ProjectSymbol=NONE_1", "[FormulData]", "1=x"}});
    writeEntries(file("pustawzor.TAVO2012NG"), {{".INF_V1.0", "N=nic"}});
    // a whole set the user may not read: the file layer refuses its reads as the system would
    const QString unreadable = file("zestaw-nieczytelny.TAVO2012NG");
    ASSERT_TRUE(WriteFileBytes(unreadable, saved));
    auto refusing = std::make_unique<TestFileLayer>();
    refusing->openError = [unreadable](const QString& Path, int Flags) {
        return Path == unreadable && (Flags & O_ACCMODE) == O_RDONLY ? EACCES : 0;
    };
    std::unique_ptr<TFileLayer> previousLayer = InstallFileLayer(std::move(refusing));
    const auto restoreLayer = qScopeGuard([&] { InstallFileLayer(std::move(previousLayer)); });
    {
        // some 70 kB that inflate past what a container may
        TZQFFile zqf(file("rozdety.TAVO2012NG"), true);
        QByteArray zeros(TZQFFile::MaxInflatedTotal + 1, '\0');
        QBuffer buffer(&zeros);
        buffer.open(QIODevice::ReadOnly);
        QString entry;
        zqf.AddStream(&buffer, true, QString(), false, QString(), entry);
    }

    using F = TOpenFailure;
    const int error = MB::OK | MB::ICONERROR, warning = MB::OK | MB::ICONWARNING;
    const struct {
        const char* name;
        QString file;     // empty: the data text
        QStringList text; // the set's data text
        F failure;
        QString message; // %1: the file
        int box;         // the window's box; 0 for none
        int answer = 0;     // to the question about another program's file
        bool added = false; // opened once, then added
    } cases[] = {
        {"no such file", file("brak.TAVO2012NG"), {}, F::NoFile, "Nie znalazłem pliku: %1 ", error},
        {"no container", file("smieci.TAVO2012NG"), {}, F::Unreadable,
         "Plik %1 jest uzywany przez inną aplikację, ma nieznany format lub jest uszkodzony", error},
        {"a set that cannot be read", file("zestaw-nieczytelny.TAVO2012NG"), {}, F::Unreadable,
         "Nie można odczytać pliku %1: brak uprawnień do odczytu.", error},
        {"a container past its inflation bound", file("rozdety.TAVO2012NG"), {}, F::Unreadable,
         TZQFFile::InflatedTotalError(file("rozdety.TAVO2012NG")), error},
        {"no set in the container", file("inny.TAVO2012NG"), {}, F::UnknownFormat,
         "Plik %1 jest uzywany przez inną aplikację, ma nieznany format lub jest uszkodzony", error},
        {"another program's set", file("obcy.TAVO2012NG"), {}, F::OtherProgram,
         "Dane z pliku %1 są przeznaczone dla programu \"Program XYZ\". \n\nAby otworzyć plik uruchom program \"Program "
         "XYZ\".",
         error},
        {"another program's set, the open ended", file("obcy.TAVO2012NG"), {}, F::Cancelled, "", 0, 1},
        {"a form found nowhere", file("bezwzoru.TAVO2012NG"), {}, F::NoDefinition,
         "Nie znalazłem definicji dokumentu o symbolu NONE_1 (plik NONE_1.KVDDef).", 0, 2},
        {"a form found nowhere in a data text", "",
         {"[BEGINDATA]", "[Files]", "ProjectSymbol=NONE_1", "[FormulData]", "1=x", "[ENDDATA]"}, F::NoDefinition,
         "Nie znalazłem definicji dokumentu o symbolu NONE_1 (plik NONE_1.KVDDef).", 0},
        {"a definition file with no form", file("pustawzor.TAVO2012NG"), {}, F::NoProject, "", 0},
        {"a set added to itself", file("zestaw.TAVO2012NG"), {}, F::AlreadyOpen,
         "Dokumenty nie mogą zostać wczytane ponieważ niektóre z nich są już otwarte!", warning, 0, true},
        {"a file cut after an entry", file("uciety.TAVO2012NG"), {}, F::None, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // a definition file opened moves the definitions folder to its own
        SetDefinitionsDir(defs());
        const QString message = c.message.contains(QLatin1String("%1")) ? c.message.arg(c.file) : c.message;
        AnsweringSet set;
        set.answer = c.answer;
        if (c.added)
            ASSERT_TRUE(set.OpenData(c.file, nullptr, {}));
        ui->shown.clear();
        const int before = set.Documents().Count();
        QStringList text = c.text;
        QStringList* strings = c.file.isEmpty() ? &text : nullptr;
        const TOpenResult result = set.OpenData(c.file, strings, {.Add = c.added, .Show = true});
        EXPECT_EQ(int(result.Failure), int(c.failure));
        EXPECT_EQ(result.Ok(), c.failure == F::None);
        EXPECT_EQ(result.Message.toStdString(), message.toStdString());
        EXPECT_EQ(result.BoxFlags(), c.box);
        // the one file that opens is cut short: it opens with the warning of what it lost
        EXPECT_EQ(result.Warning.contains(QStringLiteral("Nie wczytano dokumentów: TSTC_1 (brak w pliku).")), result.Ok())
            << result.Warning.toStdString();
        EXPECT_TRUE(ui->shown.empty());
        if (!result.Ok())
            EXPECT_EQ(set.Documents().Count(), before);

        TFrame_FormulWindow window;
        window.OnDedication = [&](TFrame_FormulWindow*, const QString&, QString&, QString&, const QStringList&,
                                  int& Result) { Result = c.answer; };
        text = c.text;
        SetDefinitionsDir(defs());
        if (c.added)
            ASSERT_TRUE(window.OpenData(c.file, nullptr, {.Show = true}));
        ui->shown.clear();
        EXPECT_EQ(int(window.OpenData(c.file, strings, {.Add = c.added, .Show = true}).Failure), int(c.failure));
        std::vector<std::pair<std::string, int>> boxes;
        for (const auto& shown : ui->shown)
            boxes.emplace_back(shown.text.toStdString(), shown.flags);
        std::vector<std::pair<std::string, int>> expected;
        if (!result.Warning.isEmpty())
            expected.emplace_back(result.Warning.toStdString(), warning);
        if (c.box != 0)
            expected.emplace_back(message.toStdString(), c.box);
        EXPECT_EQ(boxes, expected);
    }
}

TEST_F(FrameFiles, ADamagedEntryOpensWithAWarningInItsDocument)
{
    makeSet();
    ApliParams()->SetParam(QStringLiteral("NOZIP"), true);
    ASSERT_TRUE(frame->SaveAs(file("zestaw.TAVO2012NG")));
    ApliParams()->SetParam(QStringLiteral("NOZIP"), false);
    QByteArray bytes = ReadFileBytes(file("zestaw.TAVO2012NG"));
    const qsizetype at = bytes.indexOf("drugi");
    ASSERT_GT(at, 0);
    bytes[at + 4] = 'o'; // edited by hand: the stored check sum no longer fits
    QFile edited(file("zestaw.TAVO2012NG"));
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write(bytes);
    edited.close();

    TFrame_FormulWindow other;
    ASSERT_TRUE(other.OpenData(file("zestaw.TAVO2012NG"), nullptr, {.Show = true}));
    ASSERT_EQ(other.TabCount(), 3);
    TFormulData* b = other.TabDocument(1);
    EXPECT_EQ(fieldText(b, "1"), QStringLiteral("drugo"));
    ASSERT_EQ(b->Messages().Count(), 1);
    EXPECT_EQ(b->Messages().GetKind(0), TMessageKind::Severe);
    EXPECT_EQ(b->Messages().GetText(0), QStringLiteral("W odczytanych danych dokumentu stwierdzono uszkodzenia lub celowe zmiany!"));
    EXPECT_EQ(other.TabDocument(0)->Messages().Count(), 0);
}

// A damaged compressed entry, or a file cut short, costs only the documents it holds: the
// others open, the user is told which are missing, and the file stays as it is.
TEST_F(FrameFiles, ADamagedOrCutFileOpensWhatIsIntact)
{
    makeSet();
    ASSERT_TRUE(frame->SaveAs(file("zestaw.TAVO2012NG")));
    const QByteArray saved = ReadFileBytes(file("zestaw.TAVO2012NG"));
    const QByteArray mark("\xFE\xFE\xFEZQF_");
    const qsizetype second = saved.indexOf(mark, saved.indexOf(mark) + 1);
    const qsizetype third = saved.indexOf(mark, second + 1);
    ASSERT_GT(third, second);
    const qsizetype secondPayload = saved.indexOf('\n', second) + 1;

    QByteArray damaged = saved;
    damaged[(secondPayload + third) / 2] = char(damaged[(secondPayload + third) / 2] ^ 0x55);
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList opened;
        QString missing;
        QString damage;
    } cases[] = {
        {"damaged", damaged, {"TSTA_1", "TSTC_1"}, "TSTB_1 (dane \"", "Dane w pliku \"%1\" są uszkodzone !"},
        {"cut short", saved.left(saved.indexOf('\n', third) + 10), {"TSTA_1", "TSTB_1"}, "TSTC_1 (dane \"", "Dane w pliku \"%1\" są uszkodzone !"},
        {"cut after an entry", saved.left(third), {"TSTA_1", "TSTB_1"}, "TSTC_1 (brak w pliku)",
         "Uszkodzony plik %1 - brak poprawnego zakończenia pliku !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file("uszkodzony.TAVO2012NG");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        ui->shown.clear();
        {
            TFrame_FormulWindow other;
            ASSERT_TRUE(other.OpenData(path, nullptr, {.Show = true}));
            QStringList opened;
            for (int i = 0; i < other.TabCount(); ++i)
                opened << other.TabDocument(i)->FormSymbol;
            EXPECT_EQ(opened, c.opened);
            EXPECT_EQ(fieldText(other.TabDocument(0), "1"), QStringLiteral("Łukasz Żółć"));
            ASSERT_EQ(ui->shown.size(), 1u);
            EXPECT_TRUE(ui->shown[0].text.startsWith(c.damage.arg(path) + QLatin1Char('\n')))
                << ui->shown[0].text.toStdString();
            EXPECT_TRUE(ui->shown[0].text.contains(QStringLiteral("Nie wczytano dokumentów: ") + c.missing))
                << ui->shown[0].text.toStdString();
            EXPECT_FALSE(other.IsModified());
        }
        EXPECT_EQ(ReadFileBytes(path), c.bytes);
    }
}

// A saved file whose attachment hangs on a return that does not take it opens as it was
// saved (the user mends the set), with a message that names the returns that take it.
TEST_F(FrameFiles, ASavedTieNoReturnTakesOpensWithItsMessage)
{
    makeSet();
    frame->TabDocument(1)->AddMainData(frame->TabDocument(0));
    const QString path = file("zwiazek.TAVO2012NG");
    ASSERT_TRUE(frame->SaveAs(path));
    InstallAttachmentTakers([](const QString& Symbol) {
        return Symbol == QLatin1String("TSTB_1") ? QStringList{QStringLiteral("TSTC_1")} : QStringList();
    });
    const auto untie = qScopeGuard([] { InstallAttachmentTakers(nullptr); });
    TFrame_FormulWindow other;
    ui->shown.clear();
    const TOpenResult opened = other.OpenData(path, nullptr, {});
    ASSERT_TRUE(opened.Ok());
    EXPECT_EQ(other.Documents().Count(), 3);
    EXPECT_EQ(opened.UntakenTies, QStringList{QStringLiteral("Załącznik TSTB_1 jest dołączony do TSTA_1, który go nie "
                                                             "przyjmuje: ten załącznik dołącza się do TSTC_1.")});
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown.front().text, opened.UntakenTies.front());
}

TEST_F(FrameFiles, SetDataTextRoundTrip)
{
    makeSet();
    frame->TabDocument(0)->SetVariable(QStringLiteral("UserCaption"), QStringLiteral("Zeznanie Jana"));
    QStringList text;
    ASSERT_TRUE(frame->SaveData(&text, {.AllFields = true, .SysValues = true}));
    EXPECT_TRUE(text.contains(QStringLiteral("UC=Zeznanie Jana")));
    EXPECT_TRUE(text.filter(QStringLiteral("USC=")).isEmpty());
    EXPECT_EQ(text.filter(QStringLiteral("[BEGINDATA]")).size(), 3);
    EXPECT_EQ(text.first(), QStringLiteral("[BEGINDATA]"));
    EXPECT_EQ(text.last(), QStringLiteral("[ENDDATA]"));
    EXPECT_TRUE(text.contains(QStringLiteral("SysValues=1")));

    // Two blocks, blank lines around them; the set keeps no file name.
    const qsizetype secondEnd = text.indexOf(QStringLiteral("[ENDDATA]"), text.indexOf(QStringLiteral("[ENDDATA]")) + 1);
    QStringList two = text.mid(0, secondEnd + 1);
    two.insert(0, QString());
    two << QString() << QStringLiteral("  ");
    TFrame_FormulWindow other;
    other.FormulData1()->SetVariable(QStringLiteral("DataFileName"), file("stary.TAVO2012NG"));
    ASSERT_TRUE(other.OpenData(QString(), &two, {}));
    EXPECT_TRUE(two.isEmpty());
    ASSERT_EQ(other.Documents().Count(), 2);
    EXPECT_EQ(other.TabCount(), 0) << "not shown";
    EXPECT_EQ(other.FormulData1()->GetVariable(QStringLiteral("DataFileName")).toString(), QString());
    TFormulData* a = other.Documents().FindBySymbol(QStringLiteral("TSTA_1"));
    ASSERT_TRUE(a);
    EXPECT_EQ(fieldText(a, "1"), QStringLiteral("Łukasz Żółć"));
    EXPECT_EQ(a->GetVariable(QStringLiteral("UserCaption")).toString(), QStringLiteral("Zeznanie Jana"));
}

// "Nie" to the save question changes nothing of the set (an open abandoned after it keeps
// the changes); the set put back from its own data text, as a step back in its history, is
// the same set: its file, name and caption stay, and it counts as changed; a closed set has
// no changes left.
TEST_F(FrameFiles, TheSaveQuestionAndASetPutBackKeepTheSetsFileAndChanges)
{
    makeSet();
    ASSERT_TRUE(frame->SaveAs(file("zestaw.TAVO2012NG")));
    frame->FormulData1()->SetCaption(QStringLiteral("Zeznanie Jana"));
    frame->TabDocument(0)->SetModified(true);
    ui->answers = {ID::NO};
    EXPECT_EQ(frame->QuerySaveChanges(), ID::NO);
    EXPECT_TRUE(frame->IsModified());

    frame->SetModified(false);
    QStringList text;
    ASSERT_TRUE(frame->SaveData(&text, {.KeepModified = true}));
    frame->TabDocument(1)->SetFieldValue(QStringLiteral("1"), QString(), QStringLiteral("zmienione"));
    ASSERT_TRUE(frame->ReopenData(text, {.Show = true}, true));
    EXPECT_EQ(frame->TabCount(), 3);
    EXPECT_EQ(fieldText(frame->Documents().FindBySymbol(QStringLiteral("TSTB_1")), "1"), QStringLiteral("drugi"));
    EXPECT_EQ(frame->FormulData1()->GetVariable(QStringLiteral("DataFileName")).toString(), file("zestaw.TAVO2012NG"));
    EXPECT_EQ(frame->FormulData1()->GetCaption(false), QStringLiteral("Zeznanie Jana"));
    EXPECT_TRUE(frame->IsModified());

    frame->CloseAllDocuments();
    EXPECT_FALSE(frame->IsModified());
}

TEST_F(FrameFiles, AFileNamesItsProjectButNeverItsFolder)
{
    // A project of the same name elsewhere, with a field 9 the real one lacks.
    QTemporaryDir elsewhere(TestRootDir() + QStringLiteral("/elsewhere-XXXXXX"));
    TestBlock other = TestDefinitionBlock(QStringLiteral("TSTA_1"));
    other.Lines << "[POLE]" << "NRSTR=1" << "P1.X=100" << "P1.Y=400" << "SZER=400" << "WYS=46" << "NRP=9" << "TYPPOLA=0";
    const QString otherPath = elsewhere.path() + QStringLiteral("/TSTA_1.KVDDef");
    WriteTestProject(otherPath, {other});

    QStringList text{"[BEGINDATA]",         "[Files]", "ProjectSymbol=TSTA_1", "ProjectFileName=" + otherPath,
                     "[FormulData]",        "1=x",     "[ENDDATA]",            "[BEGINDATA]",
                     "ProjectSymbol=NONE_1", "[FormulData]", "1=y", "[ENDDATA]"};
    EXPECT_FALSE(frame->OpenData(QString(), &text, {.Show = true}));
    TFormulData* a = frame->Documents().FindBySymbol(QStringLiteral("TSTA_1"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetVariable(QStringLiteral("ProjectFileName")).toString(), project(QStringLiteral("TSTA_1")));
    EXPECT_FALSE(a->FindField(QStringLiteral("9")));
    EXPECT_EQ(GetDefinitionsDir(false), defs() + QLatin1Char('/')) << "no folder changes";
    // The unknown form was asked for, and the answer cancelled.
    EXPECT_EQ(dialogs->titles, QStringList({"Wybierz plik z definicją dokumentu o symbolu NONE_1."}));
    EXPECT_EQ(frame->Documents().Count(), 1);
}
