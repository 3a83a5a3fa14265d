// Sheet setups and their stored text, the PDF printer's data, file names and mail, the sheet
// layout and the print document on a PDF file and on a printer of the system (whose jobs the
// device seam writes as PDF files).

#include "PrintTestSupport.h"
#include "SwappedFolder.h"

#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/model/Kvd2Limits.h"
#include "layoutlib/print/Kvd2GraphicsDefinitions.h"
#include "layoutlib/model/LibSafeFile.h"
#include "layoutlib/print/LibUi.h"
#include "layoutlib/print/PagesSetup.h"
#include "layoutlib/print/PrintDocument.h"
#include "layoutlib/print/Printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <deque>
#include <optional>

#include <sys/stat.h>

using namespace formqel;

namespace {

// Message boxes, shell opening and the clock scripted for one test.
struct ScriptedLib {
    ScriptedLib()
    {
        saved = LibSeams();
        LibSeams().MessageBox = [this](const QString& Text, const QString&, int) {
            shown << Text;
            if (answers.empty())
                return ID_OKANSWER;
            const int a = answers.front();
            answers.pop_front();
            return a;
        };
        LibSeams().ShellOpen = [this](const QString& File, const QString&) {
            opened << File;
            return true;
        };
        LibSeams().Now = [] { return QDateTime(QDate(2012, 12, 31), QTime(14, 5)); };
    }
    ~ScriptedLib() { LibSeams() = saved; }
    TLibSeams saved;
    QStringList shown, opened;
    std::deque<int> answers;
};

TPrinterMargins a4(int Dpi = 254)
{
    TPrinterMargins m;
    m.sheetWidth = 21000;
    m.sheetHeight = 29700;
    m.LeftMarg = m.TopMarg = m.RightMarg = m.BottomMarg = 500;
    m.sheetAreaW = 20000;
    m.sheetAreaH = 28700;
    m.lpx = m.lpy = Dpi;
    return m;
}

// The permission bits of a file, -1 when there is none.
int modeOf(const QString& Path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A folder of its own below the run's folder.
QString freshDir(const QString& Name)
{
    const QString d = QDir(PrintTestDir()).filePath(Name);
    QDir(d).removeRecursively();
    QDir().mkpath(d);
    return d;
}

} // namespace

TEST(FormQelPrintSetup, SetupTextsRoundTripAndBadTextsGiveZerosWithinBounds)
{
    TRLargePages p;
    p.PageAngle = 900;
    p.ScaleMethod = psm_scale;
    p.Scale = {87.5, 100};
    p.FieldCorrectID = QStringLiteral("Poprawki, moje \"A\"");
    p.SmallPages = {{11, 0, {100, 200}, {3, -4}}, {12, 2700, {10500, 0}, {0, 0}}};
    const QString text = p.AsText();
    EXPECT_TRUE(text.contains(QStringLiteral("SCX=87.5,SCY=100"))) << text.toStdString();
    TRLargePages back;
    back.SmallPages = {{11, 0, {}, {}}};
    back.SetAsText(text);
    EXPECT_EQ(back.Scale.scaleX, 87.5);
    EXPECT_EQ(back.FieldCorrectID, p.FieldCorrectID);
    ASSERT_EQ(back.SmallPages.size(), 2u);
    EXPECT_EQ(back.SmallPages[0].PageDefID, 11);  // kept: not part of the text
    EXPECT_EQ(back.SmallPages[1].PageDefID, 0);
    EXPECT_EQ(back.SmallPages[1].PageAngle, 2700);
    EXPECT_EQ(back.SmallPages[0].PagePosCorrect, QPoint(3, -4));
    EXPECT_TRUE(back.IsDataLoaded);
    EXPECT_FALSE(back.LastModified());
    back.PageAngle = 0;
    EXPECT_TRUE(back.LastModified());

    struct Case {
        const char* Text;
        int Angle, Pages;
        double ScaleX;
    } cases[] = {
        {"", 0, 0, 0},
        {"PA=abc,SCX=1e999,SPC=-3", 0, 0, 0},
        {"PA=1800,SPC=1000000000,XX=1", 1800, MaxSmallPages, 0},
        {"\"PA=900\" SCX=50.25,,SM=77", 900, 0, 50.25},
        {"\"unterminated", 0, 0, 0},
    };
    for (const Case& c : cases) {
        TRLargePages r;
        r.SetAsText(QString::fromLatin1(c.Text));
        EXPECT_EQ(r.PageAngle, c.Angle) << c.Text;
        EXPECT_EQ(int(r.SmallPages.size()), c.Pages) << c.Text;
        EXPECT_EQ(r.Scale.scaleX, c.ScaleX) << c.Text;
        EXPECT_EQ(r.ScaleMethod, psm_auto) << c.Text;
    }

    // copies of a list share the sheets
    TPagesSetup a, b;
    a.New();
    a.AssignTo(b);
    a.LargePages(0)->PageAngle = 900;
    EXPECT_EQ(b.LargePages(0)->PageAngle, 900);
    EXPECT_EQ(a.AsText(5), QString());
    a.SetSmallPage(0, 1, {7, 0, {}, {}});
    EXPECT_EQ(b.PageCount(0), 2);
}

TEST(FormQelPrintPdf, PrinterDataKeepsSettingsAndTakesDefaultsForWhatIsMissing)
{
    TTARVIKLIBPDFPrinter p;
    p.SendEmail = true;
    p.TempFolderPDF = false;
    p.FolderPDF = QStringLiteral("/tmp/pdf ą");
    p.SetOrientation(QPageLayout::Landscape);
    TTARVIKLIBPDFPrinter q;
    q.SetPrinterData(p.PrinterData());
    EXPECT_TRUE(q.SendEmail);
    EXPECT_FALSE(q.TempFolderPDF);
    EXPECT_EQ(q.FolderPDF, p.FolderPDF);
    EXPECT_EQ(q.Orientation(), QPageLayout::Landscape);
    EXPECT_EQ(q.PrinterMargins().sheetWidth, 29700);
    EXPECT_EQ(q.ID(), QStringLiteral("WPPDFPrinter"));
    EXPECT_EQ(q.DriverID(), QStringLiteral("300"));

    struct Case {
        QStringList Lines;
        bool OpenFolder, TempFolder;
        int Width;
    } cases[] = {
        {{}, true, true, 21000},
        {{QStringLiteral("TempFolder=0"), QStringLiteral("OpenFolder=x")}, false, false, 21000},
        {{QStringLiteral("Width=abc"), QStringLiteral("Height=-5"), QStringLiteral("Unknown=1")}, true, true, 21000},
        {{QStringLiteral("Width=2000000000")}, true, true, 21000},
    };
    for (const Case& c : cases) {
        TTARVIKLIBPDFPrinter r;
        r.SetPrinterData(SettingsToData(c.Lines));
        EXPECT_EQ(r.OpenFolderAfterSave, c.OpenFolder) << c.Lines.join(QLatin1Char(';')).toStdString();
        EXPECT_EQ(r.TempFolderPDF, c.TempFolder);
        EXPECT_EQ(r.PrinterMargins().sheetWidth, c.Width);
    }
    // bad hex or UTF-8 reads as no settings
    for (const QByteArray& bad : {QByteArray("zz"), QByteArray("C3"), QByteArray("4"), QByteArray(",,,")}) {
        TTARVIKLIBPDFPrinter r;
        r.SetPrinterData(bad);
        EXPECT_TRUE(r.OpenFolderAfterSave);
        EXPECT_EQ(r.PrinterMargins().sheetHeight, 29700);
    }
    // a model printer's data follows after a comma and comes back
    TTARVIKLIBPDFPrinter m;
    m.UsePrinter = true;
    m.PrinterID = QStringLiteral("Biuro");
    m.PrinterDriverID = QStringLiteral("HP LaserJet");
    m.ModelPrinterData = QByteArray("414243");
    TTARVIKLIBPDFPrinter n;
    n.SetPrinterData(m.PrinterData());
    EXPECT_TRUE(n.UsePrinter);
    EXPECT_EQ(n.PrinterID, QStringLiteral("Biuro"));
    EXPECT_EQ(n.ModelPrinterData, QByteArray("414243"));
}

TEST(FormQelPrintPdf, FilesOfOneMinuteAreNumberedAndAFolderThatCannotBeMadeIsSaid)
{
    ScriptedLib lib;
    const QString folder = freshDir(QStringLiteral("names"));
    QStringList names;
    for (int i = 0; i < 2; ++i) {
        TTARVIKLIBPDFPrinter p;
        p.TempFolderPDF = false;
        p.FolderPDF = folder;
        p.BeginDoc();
        p.EndDoc();
        names << QFileInfo(p.PDFFileName()).fileName();
        EXPECT_EQ(p.SavedMessage(), QStringLiteral("Plik PDF zapisano:\n") + p.PDFFileName());
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("PDFFormul_31-12-2012g14m05.PDF"), QStringLiteral("PDFFormul_31-12-2012g14m05(2).PDF")}));
    EXPECT_EQ(lib.opened, (QStringList{folder, folder}));  // the folder opened after each save

    // an opener that does not answer is said
    LibSeams().ShellOpen = [](const QString&, const QString&) { return false; };
    TTARVIKLIBPDFPrinter unopened;
    unopened.TempFolderPDF = false;
    unopened.FolderPDF = folder;
    unopened.AutoLaunch = true;
    unopened.BeginDoc();
    unopened.EndDoc();
    EXPECT_TRUE(unopened.SavedMessage().endsWith(QStringLiteral("Nie udało się otworzyć pliku w przeglądarce PDF.\n\n"
                                                                "Nie udało się otworzyć folderu z plikiem w menedżerze plików: "
                                                                "otwórz go sam, wpisując ścieżkę podaną wyżej.")))
        << unopened.SavedMessage().toStdString();
    // a file in the folder for temporary files, which the user did not choose, is said to lie there
    TTARVIKLIBPDFPrinter temporary;
    temporary.TempFolderPDF = true;
    temporary.BeginDoc();
    temporary.EndDoc();
    EXPECT_TRUE(temporary.SavedMessage().startsWith(QStringLiteral("Plik PDF zapisano w folderze programu na pliki tymczasowe:\n")
                                                    + temporary.PDFFileName()))
        << temporary.SavedMessage().toStdString();

    QFile blocker(QDir(folder).filePath(QStringLiteral("plik")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TTARVIKLIBPDFPrinter p;
    p.TempFolderPDF = false;
    p.FolderPDF = QDir(blocker.fileName()).filePath(QStringLiteral("pdf"));
    try {
        p.BeginDoc();
        ADD_FAILURE() << "no error";
    } catch (const EPrintError& e) {
        EXPECT_TRUE(e.Text().startsWith(QStringLiteral("Nie można utworzyć folderu"))) << e.what();
    }
    EXPECT_FALSE(p.Printing());
}

TEST(FormQelPrintPdf, TheTemporaryFolderIsTheUsersOwnAndALinkAtTheNameIsPassedBy)
{
    ScriptedLib lib;
    const QString folder = QDir(qEnvironmentVariable("XDG_CACHE_HOME")).filePath(QStringLiteral("FormQel/PDF"));
    QDir(folder).removeRecursively();
    // a folder left open to others is closed
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    // a link put where the first file goes is neither followed nor replaced
    const QString elsewhere = QDir(freshDir(QStringLiteral("elsewhere"))).filePath(QStringLiteral("stolen.pdf"));
    const QString first = QDir(folder).filePath(QStringLiteral("PDFFormul_31-12-2012g14m05.PDF"));
    ASSERT_TRUE(QFile::link(elsewhere, first));

    TTARVIKLIBPDFPrinter p;  // the defaults: the temporary folder, opened afterwards
    p.BeginDoc();
    p.EndDoc();
    const QString file = p.PDFFileName();
    EXPECT_EQ(file, QDir(folder).filePath(QStringLiteral("PDFFormul_31-12-2012g14m05(2).PDF")));
    EXPECT_EQ(PdfPageCount(file), 1);
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_TRUE(p.SavedMessage().contains(file));
    EXPECT_EQ(lib.opened, QStringList{folder});
    EXPECT_TRUE(QFileInfo(first).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(elsewhere));

    // a link in place of the folder is never taken for it
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QFile::link(QFileInfo(elsewhere).absolutePath(), folder));
    TTARVIKLIBPDFPrinter q;
    EXPECT_THROW(q.BeginDoc(), EPrintError);
    EXPECT_TRUE(QDir(QFileInfo(elsewhere).absolutePath()).isEmpty());
    QFile::remove(folder);
}

// Another user's link planted in a shared sticky folder (/tmp) is never followed by a save of
// the library, at the file's name or as a folder of its path however the path reaches it: the
// file it names stays as it was and no file is made in the folder it names; the folder owner's
// link is followed.
TEST(FormQelPrintPdf, AnotherUsersLinkInASharedFolderIsNeverFollowed)
{
    const QString shared = freshDir(QStringLiteral("shared")), home = freshDir(QStringLiteral("home"));
    const QString notes = QDir(home).filePath(QStringLiteral("notes.txt"));
    const QString link = QDir(shared).filePath(QStringLiteral("zeznanie.pdf")), folder = QDir(shared).filePath(QStringLiteral("d"));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("notes") == 5);
    file.close();
    ASSERT_TRUE(QFile::link(notes, link));
    ASSERT_TRUE(QFile::link(home, folder));
    const uid_t other = ::geteuid() + 4242;
    for (const QString& planted : {link, folder})
        if (::lchown(QFile::encodeName(planted).constData(), other, other) != 0)
            GTEST_SKIP() << "this user cannot give a link to another user";
    const auto contents = [&] {
        QFile f(notes);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString through = folder + QStringLiteral("/notes.txt"), fresh = folder + QStringLiteral("/new.pdf");
    for (const QString& name : {link, through, folder + QStringLiteral("/../home/notes.txt")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(LibReplaceFile(name, "PDF", LibUsualMode), ELIBFOREIGNLINK);
    }
    EXPECT_EQ(LibWriteNewFile(fresh, "PDF", 0600), ELIBFOREIGNLINK);
    EXPECT_EQ(contents(), QByteArray("notes"));
    const auto files = QDir::Files | QDir::Hidden | QDir::System;
    EXPECT_EQ(QDir(shared).entryList(files), QStringList{QStringLiteral("zeznanie.pdf")});
    EXPECT_EQ(QDir(home).entryList(files), QStringList{QStringLiteral("notes.txt")});
    EXPECT_TRUE(LibFileErrorText(ELIBFOREIGNLINK).startsWith(QStringLiteral("to dowiązanie symboliczne innego użytkownika")));
    // nor is a folder made where it points: a folder of PDF files, the private one, the folder a
    // PDF is written to
    EXPECT_EQ(LibMakePath(folder + QStringLiteral("/nowy/strony")), ELIBFOREIGNLINK);
    EXPECT_EQ(LibMakePrivateFolder(folder + QStringLiteral("/nowy/PDF")), ELIBFOREIGNLINK);
    {
        TTARVIKLIBPDFPrinter p;
        p.SetPDFFileName(folder + QStringLiteral("/nowy/zeznanie.pdf"));
        try {
            p.BeginDoc();
            ADD_FAILURE() << "the PDF's folder was made";
        } catch (const EPrintError& e) {
            EXPECT_TRUE(e.Text().contains(LibFileErrorText(ELIBFOREIGNLINK))) << e.what();
        }
    }
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("notes.txt")});
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), other, other), 0);
    EXPECT_EQ(LibReplaceFile(link, "PDF", LibUsualMode), 0);
    EXPECT_EQ(contents(), QByteArray("PDF"));
    EXPECT_EQ(LibReplaceFile(through, "PDF 2", LibUsualMode), 0);
    EXPECT_EQ(contents(), QByteArray("PDF 2"));
    EXPECT_EQ(LibWriteNewFile(fresh, "PDF", 0600), 0);
    EXPECT_TRUE(QFile::exists(QDir(home).filePath(QStringLiteral("new.pdf"))));
    EXPECT_EQ(LibMakePrivateFolder(folder + QStringLiteral("/nowy/PDF")), 0);
    EXPECT_TRUE(QFileInfo(QDir(home).filePath(QStringLiteral("nowy/PDF"))).isDir());
}

namespace {

// Has another user swap his folder for his link at the first open of a name in it, and back at
// the first write after, when asked.
struct SwappingLayer : TLibFileLayer {
    SwappingLayer(TSwappedFolder& Swapped, bool Back) : swapped(Swapped), back(Back) {}
    int Open(const TLibFileAt& File, int Flags, int Mode) override
    {
        if (swapped.Swaps == 0 && QFile::decodeName(File.Path).startsWith(swapped.Folder + QLatin1Char('/')))
            failed += swapped.Swap() ? 0 : 1;
        return TLibFileLayer::Open(File, Flags, Mode);
    }
    qint64 Write(int Fd, const char* Data, qint64 Size) override
    {
        if (back && swapped.Swaps == 1)
            failed += swapped.Swap() ? 0 : 1;
        return TLibFileLayer::Write(Fd, Data, Size);
    }
    TSwappedFolder& swapped;
    bool back;
    int failed = 0;
};

}  // namespace

// A save or a read of the library holds the path it walked: a folder of it that another user swaps
// for his link to one of the user's own folders, once the walk has passed it (at the open of the
// temporary file or of the file read, and back at the write), changes nothing of where the file
// goes or what is read. The user's folder stays as it was, nothing of hers is read, and the file
// is in the folder the walk found. His folder lies in the shared folder itself, or in a folder of
// his own there, where no sticky folder guards the link.
TEST(FormQelPrintPdf, AFolderSwappedForALinkAfterTheWalkLeadsNowhereElse)
{
    enum TRoad { Replaced, New, Read };
    const struct {
        const char* road;
        TRoad kind;
    } roads[] = {{"replaced", Replaced}, {"new", New}, {"read", Read}};
    QStringList leaking;
    int tried = 0;
    for (const bool real : {true, false})
        for (const bool deeper : {false, true})
            for (const bool back : {false, true})
                for (const auto& r : roads) {
                    if (back && r.kind == Read)
                        continue;  // nothing written
                    const std::string name = std::string(r.road) + (deeper ? ", his own folder" : ", the shared folder")
                                             + (back ? ", swapped back at the write" : "") + (real ? ", a real other user" : "");
                    SCOPED_TRACE(name);
                    TSwappedFolder swapped(freshDir(QStringLiteral("swap")), deeper, real);
                    if (real && !swapped.Ready && ::geteuid() != 0)
                        continue;  // a real second user needs the superuser
                    ASSERT_TRUE(swapped.Ready);
                    const QString file = r.kind == New ? swapped.Folder + QStringLiteral("/nowy.pdf") : swapped.File();
                    auto saved = InstallLibFileLayer(std::make_unique<SwappingLayer>(swapped, back));
                    QByteArray read;
                    const int error = r.kind == New       ? LibWriteNewFile(file, "PDF", 0600)
                                      : r.kind == Replaced ? LibReplaceFile(file, "PDF", LibUsualMode)
                                                           : LibReadFile(file, 100, read);
                    const auto used = InstallLibFileLayer(std::move(saved));
                    ++tried;
                    EXPECT_EQ(swapped.Swaps, back ? 2 : 1);
                    EXPECT_EQ(static_cast<SwappingLayer&>(*used).failed, 0);
                    QStringList leaks = swapped.Leaks();
                    if (read.contains("secret"))
                        leaks << QStringLiteral("her file read");
                    EXPECT_EQ(leaks.join(QLatin1Char('\n')).toStdString(), "");
                    if (!leaks.isEmpty())
                        leaking << QString::fromStdString(name) + QStringLiteral(": ") + leaks.join(QStringLiteral("; "));
                    EXPECT_EQ(error, 0) << LibFileErrorText(error).toStdString();
                    if (r.kind == Read)
                        EXPECT_EQ(read, QByteArray("his"));
                    else
                        EXPECT_EQ(TSwappedFolder::Read(swapped.HisFolder() + QLatin1Char('/') + QFileInfo(file).fileName()), QByteArray("PDF"));
                }
    EXPECT_EQ(leaking.size(), 0) << leaking.size() << " of " << tried << " saves and reads went through his link:\n"
                                 << leaking.join(QLatin1Char('\n')).toStdString();
}

namespace {

// Makes one kind of file operation fail with Error, for every file.
struct FailingLayer : TLibFileLayer {
    enum Step { OpenStep, WriteStep, SyncStep } At;
    int Error;
    FailingLayer(Step S, int E) : At(S), Error(E) {}
    int Open(const TLibFileAt& File, int Flags, int Mode) override
    {
        return At == OpenStep ? -Error : TLibFileLayer::Open(File, Flags, Mode);
    }
    qint64 Write(int Fd, const char* Data, qint64 Size) override
    {
        // half of it goes, then the disk is full
        return At == WriteStep ? (Size > 1 ? TLibFileLayer::Write(Fd, Data, Size / 2) : -Error) : TLibFileLayer::Write(Fd, Data, Size);
    }
    int Sync(int Fd) override { return At == SyncStep ? Error : TLibFileLayer::Sync(Fd); }
};

}  // namespace

TEST(FormQelPrintPdf, AFileThatCannotBeWrittenIsSaidAndNothingHalfWrittenIsLeft)
{
    ScriptedLib lib;
    const QString folder = freshDir(QStringLiteral("failing"));
    const QString old = QDir(folder).filePath(QStringLiteral("stary.pdf"));
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF poprzedni");
    }
    ASSERT_TRUE(QFile::link(QDir(folder).filePath(QStringLiteral("nie-ma.pdf")), QDir(folder).filePath(QStringLiteral("link.pdf"))));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("folder.pdf")));
    struct Case {
        const char* Name;
        const char* File;  // fixed name in the folder, or none: a name of its own
        std::optional<FailingLayer> Layer;
        const char* Why;
    } cases[] = {
        {"read-only target", "stary.pdf", FailingLayer(FailingLayer::OpenStep, EROFS), "dysk jest tylko do odczytu"},
        {"no rights", nullptr, FailingLayer(FailingLayer::OpenStep, EACCES), "brak uprawnień do zapisu"},
        {"disk full half-way", "stary.pdf", FailingLayer(FailingLayer::WriteStep, ENOSPC), "na dysku brak miejsca"},
        {"disk full, own name", nullptr, FailingLayer(FailingLayer::WriteStep, ENOSPC), "na dysku brak miejsca"},
        {"flush fails", "stary.pdf", FailingLayer(FailingLayer::SyncStep, EIO), "błąd odczytu lub zapisu dysku"},
        {"link to nothing", "link.pdf", std::nullopt, "dowiązanie symboliczne do pliku, którego nie ma"},
        {"a folder", "folder.pdf", std::nullopt, "to jest folder"},
        {"a device", "/dev/full", std::nullopt, "to nie jest zwykły plik"},
    };
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TLibFileLayer> saved;
        if (c.Layer)
            saved = InstallLibFileLayer(std::make_unique<FailingLayer>(*c.Layer));
        TTARVIKLIBPDFPrinter p;
        p.TempFolderPDF = false;
        p.FolderPDF = folder;
        if (c.File)
            p.SetPDFFileName(QDir(folder).filePath(QString::fromUtf8(c.File)));
        p.BeginDoc();
        p.Canvas()->drawText(100, 100, QStringLiteral("KOWALSKI"));
        try {
            p.EndDoc();
            ADD_FAILURE() << "no error";
        } catch (const EPrintError& e) {
            EXPECT_TRUE(e.Text().startsWith(QStringLiteral("Nie można zapisać pliku PDF"))) << e.what();
            EXPECT_TRUE(e.Text().contains(QString::fromUtf8(c.Why))) << e.what();
        }
        if (c.Layer)
            InstallLibFileLayer(std::move(saved));
        EXPECT_FALSE(p.Printing());
        EXPECT_TRUE(p.SavedMessage().isEmpty());
        EXPECT_TRUE(lib.opened.isEmpty());
        // no new file, no temporary one, the old file as it was
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before);
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("%PDF poprzedni"));
    }
    // the same file written: replaced whole, its owner's alone
    TTARVIKLIBPDFPrinter p;
    p.SetPDFFileName(old);
    p.OpenFolderAfterSave = false;
    p.BeginDoc();
    p.EndDoc();
    EXPECT_EQ(PdfPageCount(old), 1);
    EXPECT_EQ(modeOf(old), 0600);
}

TEST(FormQelPrintPdf, AMailedPdfLiesInThePrivateFolderAndAFailedMailKeepsIt)
{
    ScriptedLib lib;
    QStringList arguments;
    int answer = 0;
    auto saved = MailProgramSeam();
    InstallMailProgramSeam([&](const QString& Program, const QStringList& Arguments) {
        EXPECT_EQ(Program, QStringLiteral("xdg-email"));
        arguments = Arguments;
        return answer;
    });
    QStringList files;
    for (int code : {0, 3, -1}) {
        answer = code;
        TTARVIKLIBPDFPrinter p;
        p.SendEmail = true;
        p.OpenFolderAfterSave = false;
        p.TempFolderPDF = false;
        p.FolderPDF = freshDir(QStringLiteral("mail-elsewhere"));  // a mail-only job stays private anyway
        p.Title = QStringLiteral("PIT-37 Kowalski");
        p.BeginDoc();
        p.EndDoc();
        const QFileInfo file(p.PDFFileName());
        files << file.absoluteFilePath();
        EXPECT_TRUE(file.exists());  // never deleted while the mail program may read it
        EXPECT_EQ(file.absolutePath(), PrivatePdfFolder());
        EXPECT_EQ(modeOf(file.absoluteFilePath()), 0600);
        EXPECT_FALSE(p.Printing());
        EXPECT_TRUE(p.SavedMessage().isEmpty());  // the mail program shows the file, or the failure says where
        ASSERT_EQ(arguments.size(), 6);
        EXPECT_EQ(arguments[1], QStringLiteral("PIT-37 Kowalski"));
        EXPECT_EQ(arguments[5], file.absoluteFilePath());
        EXPECT_EQ(lib.shown.size(), code == 0 ? 0 : 1) << code;
        if (code != 0)
            EXPECT_TRUE(lib.shown.constFirst().contains(file.fileName()));
        lib.shown.clear();
    }
    // the library's release takes the mailed file; the ones that failed to go stay where said
    RemoveMailedPdfFiles();
    EXPECT_FALSE(QFileInfo::exists(files[0]));
    EXPECT_TRUE(QFileInfo::exists(files[1]));
    EXPECT_TRUE(QFileInfo::exists(files[2]));
    InstallMailProgramSeam(saved);
}

// A print system may give margins that reach past the paper or together are wider than it:
// the printable area stays on the paper.
TEST(FormQelPrintPrinter, ThePrintableAreaLiesOnThePaper)
{
    const QPageSize a4(QPageSize::A4);
    struct Case {
        const char* name;
        QPageLayout::Orientation orientation;
        QMarginsF margins;
        int left, top, width, height;  // 0.01 mm
    } cases[] = {
        {"margins as usual", QPageLayout::Portrait, {5, 5, 5, 5}, 500, 500, 20000, 28700},
        {"past the edges", QPageLayout::Portrait, {-5, -5, -5, -5}, 0, 0, 21000, 29700},
        {"top and bottom wider than the paper", QPageLayout::Landscape, {4, 176, 0, 66}, 400, 17600, 29300, 0},
    };
    for (const Case& c : cases) {
        const TPrinterMargins m = PrinterMarginsOf(QPageLayout(a4, c.orientation, c.margins, QPageLayout::Millimeter), 600);
        EXPECT_EQ(m.LeftMarg, c.left) << c.name;
        EXPECT_EQ(m.TopMarg, c.top) << c.name;
        EXPECT_EQ(m.sheetAreaW, c.width) << c.name;
        EXPECT_EQ(m.sheetAreaH, c.height) << c.name;
        EXPECT_GE(m.RightMarg, 0) << c.name;
        EXPECT_GE(m.BottomMarg, 0) << c.name;
    }
}

TEST(FormQelPrintLayout, SheetsAreFittedAndKeptOneMillimetreInsideThePrintableArea)
{
    const TPrinterMargins m = a4();
    struct Case {
        const char* Name;
        TRect Page;
        QPoint Pos;
        TPageScaleMethod Method;
        bool DataOnly;
        int Left, Top;      // expected pixels (0.1 mm)
        double Scale;       // expected X scale
    } cases[] = {
        {"fits", {0, 0, 10000, 10000}, {2000, 3000}, psm_auto, false, 200, 300, 100},
        // moved left by 1.3 mm; a move takes every coordinate a pixel further from zero
        {"reaches the right margin", {0, 0, 19000, 10000}, {1500, 1000}, psm_auto, false, 137, 99, 100},
        {"data layer only: not moved", {0, 0, 19000, 10000}, {1500, 1000}, psm_auto, true, 150, 100, 100},
        {"original size: not moved", {0, 0, 19000, 10000}, {1500, 1000}, psm_orginal, false, 150, 100, 100},
        {"too wide: fitted", {0, 0, 21000, 29700}, {0, 0}, psm_auto, false, 60, 64, 1980.0 / 2100 * 100},
        {"fitted keeping proportions", {0, 0, 10000, 10000}, {0, 0}, psm_ProportionalJustify, false, 60, 64, 1980.0 / 1000 * 100},
    };
    for (const Case& c : cases) {
        TPagesSetup setup;
        setup.New();
        setup.LargePages(0)->ScaleMethod = c.Method;
        setup.SetSmallPage(0, 0, {1, 0, c.Pos, {}});
        std::vector<TSheetPage> pages(1);
        pages[0].PageDefID = 1;
        pages[0].PageRect = c.Page;
        LayoutSheet(setup, 0, false, c.DataOnly, m, pages);
        EXPECT_EQ(pages[0].Bounds.left(), c.Left) << c.Name;
        EXPECT_EQ(pages[0].Bounds.top(), c.Top) << c.Name;
        EXPECT_NEAR(pages[0].Scale.scaleX, c.Scale, 0.01) << c.Name;
        // whatever was moved or fitted ends inside the printable area
        if (c.Method != psm_orginal && !c.DataOnly)
            EXPECT_LE(PixToLog(pages[0].Bounds.right() + 1, m.lpx), m.sheetWidth - m.RightMarg) << c.Name;
    }

    // two pages on one sheet: the second placed after the first, the pair moved 1 mm inside
    // the margins it touched
    TPagesSetup dual;
    dual.New();
    dual.SetSmallPage(0, 0, {1, 0, {500, 500}, {}});
    dual.SetSmallPage(0, 1, {2, 0, {10000, 0}, {}});
    std::vector<TSheetPage> pair(2);
    for (int i = 0; i < 2; ++i) {
        pair[i].Small = i;
        pair[i].PageDefID = i + 1;
        pair[i].PageRect = {0, 0, 9000, 14000};
    }
    LayoutSheet(dual, 0, true, false, m, pair);
    EXPECT_EQ(pair[0].Bounds.topLeft(), QPoint(61, 61));
    EXPECT_EQ(pair[1].Bounds.topLeft(), QPoint(1061, 61));
    // fitted: the pair is scaled as one into 99 % of the printable width
    dual.LargePages(0)->ScaleMethod = psm_ProportionalJustify;
    LayoutSheet(dual, 0, true, false, m, pair);
    EXPECT_EQ(pair[0].Scale.scaleX, pair[1].Scale.scaleX);
    EXPECT_GE(pair[0].Bounds.left(), 50);
    EXPECT_LE(pair[1].Bounds.right(), 2050);
    // a placeholder is left alone
    std::vector<TSheetPage> empty(1);
    LayoutSheet(dual, 0, true, false, m, empty);
    EXPECT_TRUE(empty[0].Bounds.isNull());
}

namespace {

// Two documents: ZAL_A of three sheets, then ZAL_B of one.
struct TwoDocuments : PrintOfDocuments {
    TwoDocuments()
        : PrintOfDocuments(LayoutFixture(QStringLiteral("two_defs.kvd2")),
                           {{QStringLiteral("A"), QStringLiteral("ZAL_A"), QStringLiteral("2")},
                            {QStringLiteral("B"), QStringLiteral("ZAL_B"), QStringLiteral("1")}})
    {
    }
};

} // namespace

TEST(FormQelPrintDocument, SeparatedDocumentsBeginOnOddPagesOfAPdf)
{
    ScriptedLib lib;
    const QString folder = freshDir(QStringLiteral("separate"));
    for (bool separate : {false, true}) {
        TwoDocuments d;
        ASSERT_EQ(d.doc.PagesToPrint.size(), 4u);
        auto* pdf = new TTARVIKLIBPDFPrinter();
        pdf->OpenFolderAfterSave = false;
        pdf->SetPDFFileName(QDir(folder).filePath(separate ? QStringLiteral("sep.pdf") : QStringLiteral("all.pdf")));
        d.doc.SetPrinter(pdf);
        d.doc.FormulsSeparate = separate;
        ASSERT_TRUE(d.doc.PrintPagesToPrinter());
        EXPECT_EQ(PdfPageCount(pdf->PDFFileName()), separate ? 5 : 4);  // a blank page after three sheets
    }
    // a padding page between sheets is a blank sheet; as the first entry it gives nothing
    TwoDocuments d;
    auto* pdf = new TTARVIKLIBPDFPrinter();
    pdf->OpenFolderAfterSave = false;
    pdf->SetPDFFileName(QDir(folder).filePath(QStringLiteral("blank.pdf")));
    d.doc.SetPrinter(pdf);
    TRPagesToPrint padding;
    padding.EmptyPage = true;
    padding.PageIndex = padding.PageSetupIndex = -1;
    d.doc.PagesToPrint = {padding, d.doc.PagesToPrint[0], padding, d.doc.PagesToPrint[3]};
    ASSERT_TRUE(d.doc.PrintPagesToPrinter());
    EXPECT_EQ(PdfPageCount(pdf->PDFFileName()), 3);
}

// Pages each within their budget add up in the printed output: a document whose pages record
// together past its budget is not printed at all, the limit named.
TEST(FormQelPrintDocument, ADocumentPastItsDrawingBudgetIsNotPrinted)
{
    ScriptedLib lib;
    // pages of a polyline of 500 points at 1000 offsets, on a layer the print leaves out: each
    // records half a million points and draws nothing; one more page than the document may have
    QStringList xy, at;
    for (int i = 0; i < 500; ++i)
        xy << QString::number(i % 2 ? 0 : 100) << QString::number(i);
    for (int i = 0; i < 1000; ++i)
        at << QStringLiteral("0") << QString::number(i);
    const int count = int(kKvd2MaxDocumentRecorded / (500 * 1000)) + 1;
    QString layout = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><FDEF SYMBOL=\"BIG\" VERSION=\"1\"><GRAPH>"
                                    "<FD ID=\"1000\"><PL><XY>%1</XY></PL></FD>")
                         .arg(xy.join(QLatin1Char(',')));
    for (int p = 1; p <= count; ++p)
        layout += QStringLiteral("<PD ID=\"%1\"><R>0,0,21000,29700</R><LY ID=\"%2\"><S>xx</S></LY>"
                                 "<RT><E>1000</E><XY>%3</XY></RT></PD>")
                      .arg(p)
                      .arg(p + 100)
                      .arg(at.join(QLatin1Char(',')));
    layout += QStringLiteral("</GRAPH></FDEF></root>");
    PrintOfDocuments print(layout, {{QStringLiteral("A"), QStringLiteral("BIG"), QStringLiteral("1")}});
    ASSERT_EQ(int(print.doc.PagesToPrint.size()), count);
    print.doc.VisibleLayersSymbols = QStringLiteral("yy");
    auto* pdf = new TTARVIKLIBPDFPrinter();
    pdf->OpenFolderAfterSave = false;
    const QString file = QDir(freshDir(QStringLiteral("budget"))).filePath(QStringLiteral("big.pdf"));
    pdf->SetPDFFileName(file);
    print.doc.SetPrinter(pdf);
    try {
        print.doc.PrintPagesToPrinter();
        ADD_FAILURE() << "printed";
    } catch (const EPrintError& e) {
        EXPECT_EQ(e.Text(), QStringLiteral("Wydruk został przerwany. ") + Kvd2DocumentRecordedError());
    }
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST(FormQelPrintDocument, APrinterGivesAJobPerDocumentAndAStopEndsTheJobAndAsks)
{
    ScriptedLib lib;
    const QString folder = freshDir(QStringLiteral("jobs"));
    int run = 0;
    auto saved = PrinterJobFileSeam();
    InstallPrinterJobFileSeam([&](int Job) { return QDir(folder).filePath(QStringLiteral("run%1-job%2.pdf").arg(run).arg(Job)); });
    const auto jobs = [&] {
        QList<int> pages;
        for (int j = 1; QFileInfo::exists(QDir(folder).filePath(QStringLiteral("run%1-job%2.pdf").arg(run).arg(j))); ++j)
            pages << PdfPageCount(QDir(folder).filePath(QStringLiteral("run%1-job%2.pdf").arg(run).arg(j)));
        return pages;
    };
    {
        ++run;
        TwoDocuments d;
        d.doc.FormulsSeparate = true;
        ASSERT_TRUE(d.doc.PrintPagesToPrinter());
        EXPECT_EQ(jobs(), (QList<int>{3, 1}));
    }
    for (int answer : {ID_YESANSWER, ID_NOANSWER}) {
        ++run;
        TwoDocuments d;
        d.doc.PagesToPrint[1].StopBeforePrint = true;
        lib.answers = {answer};
        lib.shown.clear();
        EXPECT_EQ(d.doc.PrintPagesToPrinter(), answer == ID_YESANSWER);
        ASSERT_EQ(lib.shown.size(), 1);
        EXPECT_TRUE(lib.shown[0].startsWith(QStringLiteral("Oczekiwanie na drukowanie strony nr.2...")));
        EXPECT_EQ(jobs(), answer == ID_YESANSWER ? (QList<int>{1, 3}) : (QList<int>{1}));
    }
    // the same stop on a PDF prints straight on
    ++run;
    TwoDocuments d;
    d.doc.PagesToPrint[1].StopBeforePrint = true;
    auto* pdf = new TTARVIKLIBPDFPrinter();
    pdf->OpenFolderAfterSave = false;
    pdf->SetPDFFileName(QDir(folder).filePath(QStringLiteral("nostop.pdf")));
    d.doc.SetPrinter(pdf);
    lib.shown.clear();
    EXPECT_TRUE(d.doc.PrintPagesToPrinter());
    EXPECT_TRUE(lib.shown.isEmpty());
    EXPECT_EQ(PdfPageCount(pdf->PDFFileName()), 4);
    InstallPrinterJobFileSeam(saved);
}

TEST(FormQelPrintSetup, AHeldDesignIsFreedWithItsComponentAndForgottenWhenFreedElsewhere)
{
    auto* kept = new TKVD2FormulDesign();
    auto* gone = new TKVD2FormulDesign();
    {
        TKVD2VCLGraphicsDefinitions holder;
        holder.SetGraphicDefs(gone);
        delete gone;  // destroyed elsewhere: the holder lets go of it
        EXPECT_EQ(holder.GraphicDefs(), nullptr);
        holder.SetGraphicDefs(kept);
        EXPECT_EQ(holder.GraphicDefs(), kept);
    }  // frees kept (the sanitizer finds a leak or a double free otherwise)
}
