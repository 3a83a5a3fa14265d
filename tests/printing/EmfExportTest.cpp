// The metafile export: the files and their names per target, the records in them (walked
// here and read by an independent converter), the zoom, smoothing and failures.

#include "PrintingTestSupport.h"
#include "TestFileLayer.h"
#include "TestSupport.h"

#include "formmodel/document/FormulData.h"
#include "printing/gui/export/EmfExport.h"
#include "printing/gui/export/EmfFile.h"
#include "printing/gui/export/ExportEMFForm.h"
#include "printing/gui/printer/PlatformPrinter.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

// Exercises the metafile writer by making files in a temporary folder and taking them apart again
// at the level of records. A document set goes through WriteEmfFiles, the file names come back in
// its result, and walk turns a file into an EmfFile whose counts, rectangles and raw bytes the
// tests compare with sizes worked out from the sheets. The other state touched is process-wide:
// the file layer and the list of fake printers are swapped for a test and must be put back
// afterwards. The dialog is tested both alone and as the source of the reference device handed to
// the writer.
struct EmfFile {
    // Set last in walk, so a file that breaks off early keeps false here even when the rectangles
    // below are already filled in.
    bool Valid = false;
    int Records = 0;
    QRect Frame;  // hundredths of a millimetre
    QRect Bounds; // reference device pixels
    QSize Device, DeviceMm;  // the reference device's area
    // Maps a record type to how often it occurs. On a map, count() tells whether the type occurs
    // at all (0 or 1); the number of records is the mapped value.
    std::map<quint32, int> Types;
    QByteArray Bytes;
};

// Walks the records: a header first, every record's size a multiple of 4 within the file, the
// end-of-file record last, the header's counts right.
EmfFile walk(const QString& File)
{
    EmfFile e;
    e.Bytes = ReadFileBytes(File);
    const QByteArray& b = e.Bytes;
    const auto u32 = [&b](qsizetype At) { return qFromLittleEndian<quint32>(b.constData() + At); };
    const auto i32 = [&b](qsizetype At) { return qFromLittleEndian<qint32>(b.constData() + At); };
    // 88 bytes is the header up to the device size in millimetres, the last field read here
    // (offsets 80 and 84). A shorter file returns before a read could pass its end.
    if (b.size() < 88 || u32(0) != 1)
        return e;
    // The rectangles are stored as left, top, right, bottom. QRect built from two corners counts
    // both of them, so width() is right - left + 1; the tolerances in the tests absorb that 1.
    e.Frame = QRect(QPoint(i32(24), i32(28)), QPoint(i32(32), i32(36)));
    e.Bounds = QRect(QPoint(i32(8), i32(12)), QPoint(i32(16), i32(20)));
    e.Device = QSize(i32(72), i32(76));
    e.DeviceMm = QSize(i32(80), i32(84));
    qsizetype at = 0;
    quint32 last = 0;
    while (at + 8 <= b.size()) {
        const quint32 type = u32(at), size = u32(at + 4);
        // A size below 8 cannot even hold the type and size fields, and a size of 0 would keep the
        // loop on the same record forever.
        if (size < 8 || size % 4 != 0 || at + size > b.size())
            return e;
        ++e.Types[type];
        ++e.Records;
        last = type;
        at += size;
    }
    // Type 14 is the end-of-file record. Comparing at with the file size also catches 1 to 7 stray
    // bytes at the end, which stop the loop without being a record.
    e.Valid = at == b.size() && last == 14 && u32(48) == quint32(b.size()) && u32(52) == quint32(e.Records);
    return e;
}

constexpr quint32 kExtTextOutW = 84, kStretchDIBits = 81, kFillPath = 62, kStrokePath = 64, kStrokeAndFillPath = 63;

class EmfExport : public ::testing::Test {
protected:
    QString file(const char* Name) const { return dir.filePath(QLatin1String(Name)); }
    QStringList names(const QStringList& Files) const
    {
        QStringList out;
        for (const QString& f : Files)
            out << QFileInfo(f).fileName();
        return out;
    }
    // A fresh folder per test, gone with the fixture; Qt replaces the XXXXXX with a unique part.
    QTemporaryDir dir{TestRootDir() + QStringLiteral("/emf-XXXXXX")};
};

} // namespace

TEST_F(EmfExport, TargetsNameAndCountTheirFiles)
{
    const auto two = SheetsDocument({QStringLiteral("2100x2970"), QStringLiteral("2970x2100")}, QStringLiteral("Jan"));
    const auto one = SheetsDocument({QStringLiteral("2100x990")});
    const std::vector<TFormulData*> both{two.get(), one.get()};
    // The flag alone does not decide about numbers: pages are numbered even for a single one with
    // the flag off, documents only get _d001 with it on, and one file for all stays x.emf although
    // the flag is on. The two documents have 2 + 1 sheets, hence three page files and two document
    // files.
    struct Row {
        int target;
        std::vector<TFormulData*> docs;
        bool numbered;
        QStringList expected;
    } rows[] = {
        {et_FilePerPage, both, true, {"x_s001.emf", "x_s002.emf", "x_s003.emf"}},
        {et_FilePerPage, {one.get()}, false, {"x_s001.emf"}},
        {et_FilePerDocument, both, true, {"x_d001.emf", "x_d002.emf"}},
        {et_FilePerDocument, {two.get()}, false, {"x.emf"}},
        {et_OneFile, both, true, {"x.emf"}},
    };
    for (const Row& row : rows) {
        // This removes the folder itself along with the files of the previous row, so it has to be
        // made again before writing.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        const TEmfWriteResult r = WriteEmfFiles(row.docs, file("x.emf"), row.target, 100, row.numbered, false);
        ASSERT_TRUE(r.Ok) << r.Error.toStdString();
        EXPECT_EQ(names(r.Files), row.expected) << "target " << row.target;
        // The folder must hold exactly the reported files. Hidden ones are listed too, so a
        // leftover temporary file with a leading dot would fail the row.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), row.expected) << "target " << row.target;
        for (const QString& f : r.Files)
            EXPECT_TRUE(walk(f).Valid) << f.toStdString();
    }
    // The dot in the folder name b.c must not be taken for the start of an extension, and 12 is
    // padded to three digits.
    EXPECT_EQ(EmfNumberedFileName(QStringLiteral("/a/b.c/zeznanie"), QStringLiteral("_s"), 12), QStringLiteral("/a/b.c/zeznanie_s012"));
}

TEST_F(EmfExport, PagesAreRecordsOfTheirTrueSizeTimesTheZoom)
{
    const auto doc = SheetsDocument({QStringLiteral("2100x2970"), QStringLiteral("2100x990")}, QStringLiteral("Zażółć"));
    // target A at 100 %: an A4 page is 210 x 297 mm
    TEmfWriteResult r = WriteEmfFiles({doc.get()}, file("a.emf"), et_FilePerPage, 100, false, false);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    const EmfFile a4 = walk(r.Files[0]);
    ASSERT_TRUE(a4.Valid);
    // The frame is in hundredths of a millimetre: 210 mm are 21000, and the tolerance of 100 is 1
    // mm.
    EXPECT_NEAR(a4.Frame.width(), 21000, 100);
    EXPECT_NEAR(a4.Frame.height(), 29700, 100);
    EXPECT_GT(a4.Types.count(kExtTextOutW), 0u);
    EXPECT_GT(a4.Types.count(kFillPath) + a4.Types.count(kStrokePath) + a4.Types.count(kStrokeAndFillPath), 0u);
    // the texts are there as texts
    const QString value = QStringLiteral("Zażółć");
    // Text records hold UTF-16, so the six letters are searched for as 12 consecutive bytes. Text
    // split into several records or drawn as outlines would not be found.
    EXPECT_TRUE(a4.Bytes.contains(QByteArray(reinterpret_cast<const char*>(value.utf16()), value.size() * 2)));

    // target B at 200 %: the pages one below the other, 100 between them, 50 after the document
    r = WriteEmfFiles({doc.get()}, file("b.emf"), et_OneFile, 200, false, false);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    const EmfFile b = walk(r.Files[0]);
    ASSERT_TRUE(b.Valid);
    const double mmPerPixel = 25.4 / 96;
    // Sheet sizes are in tenths of a millimetre: 3960 / 10 * 2 = 792 mm, about 2993 pixels at 96
    // dpi. Adding 100 for each of the two pages and 50 once gives about 3243 pixels, a frame
    // height of about 85815. The gaps are not multiplied by the zoom.
    const double pixels = (2970 + 990) / 10.0 * 2 / mmPerPixel + 2 * 100 + 50;
    EXPECT_NEAR(b.Frame.height(), pixels * mmPerPixel * 100, 150);
    EXPECT_NEAR(b.Frame.width(), 42000, 150);

    // smoothing: each page one image, no text records
    r = WriteEmfFiles({doc.get()}, file("s.emf"), et_FilePerPage, 50, false, true);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    const EmfFile smooth = walk(r.Files[0]);
    ASSERT_TRUE(smooth.Valid);
    EXPECT_EQ(smooth.Types.count(kExtTextOutW), 0u);
    // at() throws for a type that does not occur, so count() is asked first and a missing image
    // shows up as 0.
    EXPECT_EQ(smooth.Types.count(kStretchDIBits) ? smooth.Types.at(kStretchDIBits) : 0, 1);

    // an independent reader takes them
    const QString converter = QStandardPaths::findExecutable(QStringLiteral("emf2svg-conv"));
    // GTEST_SKIP leaves the test at once, so this part stays last; the checks above have run by
    // then.
    if (converter.isEmpty())
        GTEST_SKIP() << "no emf2svg-conv";
    for (const QString& f : {file("a_s001.emf"), file("b.emf"), file("s_s001.emf")}) {
        QProcess p;
        p.start(converter, {QStringLiteral("-i"), f, QStringLiteral("-o"), f + QStringLiteral(".svg")});
        // False both when the converter cannot be started and when it takes longer than a minute.
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << f.toStdString() << p.readAllStandardError().toStdString();
        EXPECT_TRUE(ReadFileBytes(f + QStringLiteral(".svg")).contains("<svg")) << f.toStdString();
    }
}

TEST_F(EmfExport, FailuresKeepThePreviousFilesAndFinishedPages)
{
    const auto doc = SheetsDocument({QStringLiteral("2100x2970"), QStringLiteral("2100x2970")});
    ASSERT_TRUE(WriteFileBytes(file("x.emf"), "old"));
    ASSERT_TRUE(WriteFileBytes(file("x_s002.emf"), "old page"));
    {
        // the first page fits on the disk, the second does not
        auto owned = std::make_unique<TestFileLayer>();
        // Ownership moves to InstallFileLayer on the next line; this plain pointer is kept to
        // change the budget while the layer is installed, and is not used after the old layer is
        // back.
        TestFileLayer* layer = owned.get();
        auto previous = InstallFileLayer(std::move(owned));
        const TEmfWriteResult first = WriteEmfFiles({doc.get()}, file("probe.emf"), et_FilePerPage, 100, false, false);
        // The probe measures a page under another name. The two sheets are alike, so its size plus
        // 10 bytes lets the first page through and leaves too little for the second.
        layer->writeBudget = qint64(QFileInfo(first.Files.value(0)).size()) + 10;
        const TEmfWriteResult r = WriteEmfFiles({doc.get()}, file("x.emf"), et_FilePerPage, 100, false, false);
        // With nothing left to write, x.emf fails over the existing "old" file and new.emf fails
        // where there was none; the two messages must differ.
        layer->writeBudget = 0;
        const TEmfWriteResult stack = WriteEmfFiles({doc.get()}, file("x.emf"), et_OneFile, 100, false, false);
        const TEmfWriteResult fresh = WriteEmfFiles({doc.get()}, file("new.emf"), et_OneFile, 100, false, false);
        // The layer goes back before any result is checked, so the reads below run without the
        // budget.
        InstallFileLayer(std::move(previous));
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(names(r.Files), QStringList{QStringLiteral("x_s001.emf")});
        EXPECT_TRUE(r.Error.contains(QStringLiteral("x_s002.emf"))) << r.Error.toStdString();
        EXPECT_FALSE(stack.Ok);
        EXPECT_TRUE(stack.Error.contains(QStringLiteral("Poprzedni plik pozostał bez zmian")));
        // a new file had no previous one
        EXPECT_FALSE(fresh.Ok);
        EXPECT_FALSE(fresh.Error.contains(QStringLiteral("Poprzedni"))) << fresh.Error.toStdString();
        EXPECT_TRUE(fresh.Error.startsWith(QStringLiteral("Nie można zapisać pliku"))) << fresh.Error.toStdString();
    }
    EXPECT_TRUE(walk(file("x_s001.emf")).Valid);
    EXPECT_EQ(ReadFileBytes(file("x_s002.emf")), QByteArray("old page"));
    EXPECT_EQ(ReadFileBytes(file("x.emf")), QByteArray("old"));

    // A document without pages is refused with a message of its own.
    TFormulData empty;
    const TEmfWriteResult none = WriteEmfFiles({&empty}, file("x.emf"), et_OneFile, 100, false, false);
    EXPECT_FALSE(none.Ok);
    EXPECT_EQ(none.Error, QStringLiteral("Wybrane dokumenty nie mają stron do zapisania w metapliku."));
}

TEST_F(EmfExport, OptimisedForAPrinterTheMetafileIsMadeForItsResolutionAndArea)
{
    TFakePrinter fake;
    fake.Name = QStringLiteral("Biurowa 300");
    fake.Resolution = 300;
    fake.MarginsMm = QMarginsF(5, 10, 5, 10);
    fake.OutputFile = file("wydruk.pdf");
    PlatformPrinters::SetFakePrinters({fake});
    // Runs on each way out of the test, a failed ASSERT included. The dialog is declared later and
    // so is destroyed before the fake printers go.
    const auto restore = qScopeGuard([] { PlatformPrinters::SetFakePrinters({}); });
    const auto doc = SheetsDocument({QStringLiteral("2100x2970")});
    TForm_ExportEMF dialog;
    ASSERT_EQ(dialog.c_PrinterList->currentText(), fake.Name);

    const std::optional<TEmfReference> printer = dialog.ReferenceDevice();
    ASSERT_TRUE(printer);
    TEmfWriteResult r = WriteEmfFiles({doc.get()}, file("p.emf"), et_FilePerPage, 100, false, false, &*printer);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    const EmfFile on = walk(r.Files[0]);
    ASSERT_TRUE(on.Valid);
    // A4 less the margins at 300 dpi; the records in the printer's pixels, the page its true size
    EXPECT_EQ(on.Device, QSize(2363, 3274));
    // 210 - 5 - 5 = 200 and 297 - 10 - 10 = 277.
    EXPECT_EQ(on.DeviceMm, QSize(200, 277));
    // The bounds cover the whole sheet, 210 / 25.4 * 300, about 2480 pixels, and so are wider than
    // the printable area of 2363.
    EXPECT_NEAR(on.Bounds.width(), 210 / 25.4 * 300, 5);
    EXPECT_NEAR(on.Frame.width(), 21000, 100);

    // off: the metafile library's own screen, as without a printer
    dialog.c_PrinterList->setCurrentIndex(0);
    // Changing the index from code does not emit activated in Qt, so the test emits it as a user's
    // choice would.
    dialog.c_PrinterList->activated(0);
    EXPECT_FALSE(dialog.ReferenceDevice());
    r = WriteEmfFiles({doc.get()}, file("s.emf"), et_FilePerPage, 100, false, false, nullptr);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    const EmfFile off = walk(r.Files[0]);
    ASSERT_TRUE(off.Valid);
    EXPECT_NE(off.Device, on.Device);
    // The resolution is taken from the file's own header, pixels over inches, since it depends on
    // the library's screen; the frame must come out the same as with the printer.
    const double screenDpi = off.Device.width() * 25.4 / off.DeviceMm.width();
    EXPECT_LT(screenDpi, 150);
    EXPECT_NEAR(off.Bounds.width(), 210 / 25.4 * screenDpi, 5);
    EXPECT_NEAR(off.Frame.width(), 21000, 100);
}

TEST(ExportEmfDialog, ZoomListAndUpDownKeepInStepAndFallBackTo200)
{
    EXPECT_EQ(EmfScaleOfIndex(0), 30);
    EXPECT_EQ(EmfScaleOfIndex(4), 200);
    EXPECT_EQ(EmfScaleOfIndex(6), 400);
    EXPECT_EQ(EmfScaleOfIndex(9), 200);
    TForm_ExportEMF dialog;
    EXPECT_EQ(dialog.GetScale(), 200);
    // 125 is not in the list, so the zoom falls back to 200 %. A listed 50 selects index 1, and
    // index 6 set in the spin box reads back as 400.
    dialog.SetScale(125);
    EXPECT_EQ(dialog.l_Scale->currentText(), QStringLiteral("200 %"));
    dialog.SetScale(50);
    EXPECT_EQ(dialog.UpDown_Scale->value(), 1);
    dialog.UpDown_Scale->setValue(6);
    EXPECT_EQ(dialog.GetScale(), 400);
    EXPECT_EQ(dialog.GetTarget(), et_FilePerPage);
}
