// The own PDF writer: what lands in the file (pages and their sizes, texts, fonts, outline,
// document information), which documents in which order, and what a failure leaves behind.

#include "PrintingTestSupport.h"
#include "TestFileLayer.h"
#include "TestSupport.h"

#include "base/QelError.h"
#include "base/VersionInfo.h"
#include "formmodel/document/FormulData.h"
#include "printing/gui/export/PdfExport.h"
#include "printing/gui/export/PdfOutlines.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The framework builds a new fixture object for each test, so every test starts with an empty
// folder of its own and no test sees another's files.
class PdfExport : public ::testing::Test {
protected:
    // Only joins a path and creates nothing, so a test can also name files and folders that do not
    // exist, such as "no/such/folder/x.pdf".
    QString file(const char* Name) const { return dir.filePath(QLatin1String(Name)); }
    // The six X are replaced by a unique suffix, and the folder goes with its contents when the
    // fixture is destroyed.
    QTemporaryDir dir{TestRootDir() + QStringLiteral("/pdf-XXXXXX")};
};

// Gives one row per bookmark as "level|title|page", with the page counted from 0 over the whole
// file.
QStringList outlineOf(const QString& File)
{
    return ReadPdfOutline(ReadFileBytes(File));
}

// The page sizes pdfinfo reports, "595 x 842" each, in page order.
QStringList pageSizes(const QString& File, int Pages)
{
    // With the range -f 1 -l N the tool prints a numbered size line for each page; the pattern
    // below needs that number and does not match the plain "Page size:" line printed without a
    // range.
    const QString info = PdfTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                              QString::number(Pages), File});
    QStringList sizes;
    static const QRegularExpression size(QStringLiteral("Page +\\d+ size: +([\\d.]+) x ([\\d.]+)"));
    for (auto it = size.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        // Rounded to whole points, because millimetre sizes do not come out even: 210 mm is 595.28
        // pt and gives 595, 297 mm is 841.89 pt and gives 842.
        sizes << QStringLiteral("%1 x %2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
    }
    return sizes;
}

} // namespace

TEST_F(PdfExport, SetOfThreeFormsGivesEveryPageItsTextFontsAndBookmarks)
{
    TOpenedSet opened(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt"));
    ASSERT_EQ(opened.Documents.size(), 3u);
    const QString out = file("set.pdf");
    const TPdfWriteResult r = WritePdfFile(DocumentsToExport(opened.Documents.front(), opened.Documents, pw_OpenDocuments), out);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Pages, 8);

    const QString info = PdfTool(QStringLiteral("pdfinfo"), {out});
    // Skipping ends the test here, so without the tool the bookmark and file size checks further
    // down do not run either.
    if (info.isEmpty())
        GTEST_SKIP() << "no pdfinfo";
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages: +8\\n")))) << info.toStdString();
    // Takes what stands between the first and second occurrence of the key, then cuts it at the
    // line end and trims it. A missing key gives an empty string, which shows up as a failed
    // comparison.
    const auto line = [&info](const char* Key) {
        return info.section(QLatin1String(Key), 1, 1).section(QLatin1Char('\n'), 0, 0).trimmed();
    };
    EXPECT_EQ(line("Author:"), ModuleVersionInfo().GetCompanyName());
    EXPECT_EQ(line("Producer:"), ModuleVersionInfo().GetProductName() + QLatin1Char(' ') + ModuleVersionInfo().GetProductVersion());
    EXPECT_EQ(pageSizes(out, 8), QStringList(8, QStringLiteral("595 x 842")));

    // texts stay texts: both surnames and an amount can be found
    const QString text = PdfTool(QStringLiteral("pdftotext"), {out, QStringLiteral("-")}).remove(QLatin1Char(' '));
    EXPECT_TRUE(text.contains(QStringLiteral("KOWALSKI")));
    EXPECT_TRUE(text.contains(QStringLiteral("KOWALSKA")));
    // Only blanks were removed from the text above, not line ends, so the amount may come out in
    // one piece or with its decimals on a line of their own.
    EXPECT_TRUE(text.contains(QStringLiteral("4012,49")) || text.contains(QStringLiteral("4012\n49")));
    // every font is an embedded subset
    const QStringList fonts = PdfTool(QStringLiteral("pdffonts"), {out}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    // Each row must begin with a subset prefix, six capitals and a plus sign, and have "yes" in
    // both the embedded and the subset column. The first two lines, heading and rule, were cut off
    // by mid(2).
    for (const QString& f : fonts)
        EXPECT_TRUE(f.contains(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+\\S+ .* yes +yes "))))
            << f.toStdString();

    // a bookmark per document, below it one per page, in the order written
    const QStringList outline = outlineOf(out);
    QStringList expected;
    // Runs on over all documents, while p starts again at 1 for each. A document's own row takes
    // the number before its pages advance it, so it points at the same page as its first child:
    // after a document of 4 pages the next one has 4 in both rows.
    int page = 0;
    for (TFormulData* d : opened.Documents) {
        expected << QStringLiteral("0|%1|%2").arg(d->GetShortCaption(true)).arg(page);
        for (int p = 1; p <= d->GetPageCount(); ++p)
            expected << QStringLiteral("1| Strona:%1|%2").arg(p).arg(page++);
    }
    EXPECT_EQ(outline, expected);
    // An upper bound of 1228800 bytes, on average 150 KiB for each of the 8 pages.
    EXPECT_LT(QFileInfo(out).size(), 8 * 150 * 1024);
}

TEST_F(PdfExport, PagesKeepTheirSheetSizesAndOrientation)
{
    // The sheet sizes are in tenths of a millimetre, width first. "2100x990" is 210 x 99 mm, and
    // 99 / 25.4 * 72 = 280.63 pt, hence the 281 expected below.
    const auto doc = SheetsDocument({QStringLiteral("2100x2970"), QStringLiteral("2970x2100"), QStringLiteral("2100x990")},
                                    QStringLiteral("Zażółć gęślą jaźń"));
    const QString out = file("sheets.pdf");
    const TPdfWriteResult r = WritePdfFile({doc.get()}, out);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    // Stands before the skip because reading the outline needs no outside tool.
    EXPECT_EQ(outlineOf(out), (QStringList{QStringLiteral("0|Arkusze|0"), QStringLiteral("1| Strona:1|0"),
                                           QStringLiteral("1| Strona:2|1"), QStringLiteral("1| Strona:3|2")}));
    if (PdfTool(QStringLiteral("pdfinfo"), {out}).isEmpty())
        GTEST_SKIP() << "no pdfinfo";
    EXPECT_EQ(pageSizes(out, 3), (QStringList{QStringLiteral("595 x 842"), QStringLiteral("842 x 595"), QStringLiteral("595 x 281")}));
    const QString text = PdfTool(QStringLiteral("pdftotext"), {out, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Zażółć gęślą jaźń"))) << text.toStdString();
    // the captions are spread over their boxes letter by letter
    EXPECT_TRUE(QString(text).remove(QRegularExpression(QStringLiteral("\\s"))).contains(QStringLiteral("Strona3")))
        << text.toStdString();
}

TEST_F(PdfExport, WhatDecidesTheDocumentsAndTheirOrder)
{
    TOpenedSet opened(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt"));
    ASSERT_EQ(opened.Documents.size(), 3u);
    TFormulData* main = opened.Documents[0];
    TFormulData* pito = opened.Documents[1];
    TFormulData* pitd = opened.Documents[2];
    // The set rows below rest on both attachments being sub documents of the main one, so the test
    // stops here if they are not.
    ASSERT_GE(main->IndexOfSubData(pito), 0);
    ASSERT_GE(main->IndexOfSubData(pitd), 0);
    // the tabs as the user arranged them
    const std::vector<TFormulData*> tabs{pitd, main, pito};
    // The tabs differ from the loading order on purpose of the comparison: with pitd first, a set
    // in loading order would give pito before pitd, and one in plain tab order would not begin
    // with the main document. A null current document gives nothing for the visible document but
    // does not matter for all open ones.
    struct Row {
        TFormulData* data;
        int what;
        std::vector<TFormulData*> expected;
    } rows[] = {
        {pito, pw_VisibleDocument, {pito}},
        {pito, pw_OpenDocuments, {pitd, main, pito}},
        {main, pw_DocumentSet, {main, pitd, pito}},  // the sub documents in the tabs' order
        {pito, pw_DocumentSet, {main, pitd, pito}},  // an attachment exports its main document's set
        {nullptr, pw_VisibleDocument, {}},
        {nullptr, pw_OpenDocuments, {pitd, main, pito}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DocumentsToExport(row.data, tabs, row.what), row.expected) << "what " << row.what;
}

TEST_F(PdfExport, FailuresLeaveThePreviousFileAndSayWhy)
{
    const auto doc = SheetsDocument({QStringLiteral("2100x2970")});
    const QString out = file("old.pdf");
    ASSERT_TRUE(WriteFileBytes(out, "the previous file"));

    // the disk fills up half-way through the file
    {
        auto owned = std::make_unique<TestFileLayer>();
        owned->writeBudget = 1000;
        auto previous = InstallFileLayer(std::move(owned));
        const TPdfWriteResult r = WritePdfFile({doc.get()}, out);
        // Put back before any check, so that the reads below go through the earlier layer; nothing
        // between installing and restoring may leave the block early.
        InstallFileLayer(std::move(previous));
        EXPECT_FALSE(r.Ok);
        EXPECT_TRUE(r.Error.contains(QStringLiteral("Poprzedni plik pozostał bez zmian"))) << r.Error.toStdString();
    }
    EXPECT_EQ(ReadFileBytes(out), QByteArray("the previous file"));
    // Hidden files are listed too, so a temporary file left by the broken write would be found
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.pdf")});

    // nothing to write: no document, or documents without a page
    TFormulData empty;
    // The first list has no document at all, the second one document without pages; both must be
    // refused before the file at the target is touched.
    for (const std::vector<TFormulData*>& docs : {std::vector<TFormulData*>{}, std::vector<TFormulData*>{&empty}}) {
        const TPdfWriteResult r = WritePdfFile(docs, out);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Error, QStringLiteral("Wybrane dokumenty nie mają stron do zapisania w pliku PDF."));
        EXPECT_EQ(ReadFileBytes(out), QByteArray("the previous file"));
    }
    // a folder that does not exist
    const TPdfWriteResult r = WritePdfFile({doc.get()}, file("no/such/folder/x.pdf"));
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Error.startsWith(QStringLiteral("Nie można zapisać pliku"))) << r.Error.toStdString();
}

// A PDF holds a tax return: written as the layout library writes its own, readable by its
// owner only, never made through a link to nothing, and every refusal told in Polish.
TEST_F(PdfExport, TheFileIsPrivateAndNeverMadeThroughALinkToNothing)
{
    const auto doc = SheetsDocument({QStringLiteral("2100x2970")});
    // Follows links and keeps the permission bits with the set-id and sticky bits, without the
    // file type. A failed stat gives -1, which cannot equal a real mode.
    const auto mode = [](const QString& Path) {
        struct stat st {};
        return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    const QString fresh = file("new.pdf");
    ASSERT_TRUE(WritePdfFile({doc.get()}, fresh).Ok);
    EXPECT_EQ(mode(fresh), 0600);
    // a file found at the name, shared before, is replaced by a private one; a link to it stays
    const QString shared = file("shared.pdf"), link = file("link.pdf");
    ASSERT_TRUE(WriteFileBytes(shared, "old"));
    // Mode 0644, so that the 0600 found after the write shows a change and not the mode the file
    // already had.
    ASSERT_TRUE(QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::link(shared, link));
    ASSERT_TRUE(WritePdfFile({doc.get()}, link).Ok);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(ReadFileBytes(shared).startsWith("%PDF"));
    EXPECT_EQ(mode(shared), 0600);

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // The pipe has no reader, so an ordinary blocking open for writing would hang the test instead
    // of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("pipe.pdf")).constData(), 0600), 0);
    // The link points into a folder that is made on the next line, so only the file itself is
    // missing and a write through the link could create it. The check at the end that the folder
    // is empty shows that none was made.
    ASSERT_TRUE(QFile::link(file("elsewhere/nothing.pdf"), file("dangling.pdf")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("big")));
    const struct {
        const char* name;
        const char* reason;
    } refused[] = {
        {"folder", "to jest folder, a nie plik"},
        {"pipe.pdf", "to nie jest zwykły plik, lecz urządzenie, potok lub gniazdo"},
        {"dangling.pdf", "to dowiązanie symboliczne do pliku, którego nie ma"},
        {"big/x.pdf", "plik jest za duży dla tego dysku"},
    };
    FileLayerGuard layer;
    // Injects EFBIG for paths below "big/" only; 0 leaves other opens alone, so the first three
    // refusals come from what really stands at those names.
    layer->openError = [&](const QString& Path, int) { return Path.startsWith(file("big/")) ? EFBIG : 0; };
    for (const auto& c : refused) {
        const TPdfWriteResult r = WritePdfFile({doc.get()}, file(c.name));
        EXPECT_FALSE(r.Ok) << c.name;
        // none of them is a previous file that stays
        EXPECT_EQ(r.Error, QStringLiteral("Nie można zapisać pliku \"%1\": %2.").arg(file(c.name), QString::fromUtf8(c.reason)));
    }
    EXPECT_TRUE(QDir(file("elsewhere")).isEmpty());
}

namespace {

// What Qt's writer leaves before the outline is added: two pages with a text each.
QByteArray qtPdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block matters: the painter is destroyed before the writer, and only then is
        // the file complete, so the buffer is read after the block.
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Zażółć"));
        writer.newPage();
        painter.drawText(100, 100, QStringLiteral("gęślą jaźń"));
    }
    return buffer.data();
}

} // namespace

TEST(PdfOutlines, TheFileKeepsQtsObjectsAndGetsTheOutlineAndInformation)
{
    // Each entry is title, page and level, while the rows read back have level first. The title
    // with parentheses and a backslash needs escaping in a PDF string. The last entry names page 2
    // of a file whose pages are 0 and 1, and is missing from the expected outline.
    const QByteArray pdf = AddPdfOutlinesAndInfo(qtPdf(),
                                                 {{QStringLiteral("PIT-37 (a\\b)"), 0, 0},
                                                  {QStringLiteral("Strona:1"), 0, 1},
                                                  {QStringLiteral("Strona:2 – ąę"), 1, 1},
                                                  {QStringLiteral("PIT/O"), 1, 0},
                                                  {QStringLiteral("poza plikiem"), 2, 1}},
                                                 {QStringLiteral("Autor"), QStringLiteral("Program 1.0"), QStringLiteral("Zeznanie żółte")});
    EXPECT_EQ(ReadPdfOutline(pdf), (QStringList{QStringLiteral("0|PIT-37 (a\\b)|0"), QStringLiteral("1|Strona:1|0"),
                                                QStringLiteral("1|Strona:2 – ąę|1"), QStringLiteral("0|PIT/O|1")}));
    const QString file = TestRootDir() + QStringLiteral("/outlined.pdf");
    ASSERT_TRUE(WriteFileBytes(file, pdf));
    const QString info = PdfTool(QStringLiteral("pdfinfo"), {file});
    if (info.isEmpty())
        GTEST_SKIP() << "no pdfinfo";
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title: +Zeznanie żółte\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Producer: +Program 1.0\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages: +2\\n")))) << info.toStdString();
    const QString text = PdfTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Zażółć")) && text.contains(QStringLiteral("gęślą jaźń"))) << text.toStdString();
    const QString fonts = PdfTool(QStringLiteral("pdffonts"), {file});
    // The three "yes" are embedded, subset and Unicode map; the last is what lets the Polish text
    // be extracted again.
    EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("\\n[A-Z]{6}\\+\\S+ +CID TrueType +Identity-H +yes +yes +yes"))))
        << fonts.toStdString();
}

TEST(PdfOutlines, ADamagedFileGivesAPolishErrorAndNoFile)
{
    const QByteArray good = qtPdf();
    // The leading line end keeps the search from finding the "xref" inside "startxref"; adding 1
    // steps over it, giving the very offset written after "startxref".
    const qsizetype table = good.lastIndexOf("\nxref\n") + 1;
    const qsizetype pages = good.indexOf("/Type /Pages");
    // Works on a copy and replaces every occurrence. A pattern that is not found leaves the good
    // bytes, and the row then fails with "no error".
    const auto replaced = [&good](QByteArrayView What, QByteArrayView With) { return QByteArray(good).replace(What, With); };
    // the first object's entry moved one byte into it
    QByteArray moved = good;
    // A table entry is 20 bytes: ten digits of offset, a blank, five of generation, a blank, the
    // letter and the line end. The search finds the first entry in use, since the free entry at
    // the top has 65535 and "f"; 10 back is the start of its offset.
    const qsizetype entry = moved.indexOf(" 00000 n", table) - 10;
    // Padded to ten digits again, so "0000000015" becomes "0000000016" and nothing behind it
    // shifts.
    moved.replace(entry, 10, QByteArray::number(moved.mid(entry, 10).toLongLong() + 1).rightJustified(10, '0'));
    // two entries at one place
    QByteArray twice = good;
    // Starting 20 bytes on, at the next entry, finds the second object in use, which then gets the
    // first one's offset.
    const qsizetype second = twice.indexOf(" 00000 n", entry + 20) - 10;
    twice.replace(second, 10, twice.mid(entry, 10));
    // the page tree holds itself in the place of its first page (the places of the objects kept)
    const QByteArray selfNumber = good.left(good.lastIndexOf(" 0 obj", pages)).split('\n').last();
    QByteArray loop = good;
    // Adding 2 steps over the bracket and the one character after it, to the first page's object
    // number.
    const qsizetype kid = loop.indexOf("[", pages) + 2;
    const qsizetype kidLength = loop.indexOf(" 0 R", kid) - kid;
    // The tree's number must fit in the digits it replaces, where blanks pad it on the left. A
    // longer one would shift the later objects, and the file would be refused for wrong offsets
    // instead of the loop.
    ASSERT_LE(selfNumber.size(), kidLength);
    loop.replace(kid, kidLength, selfNumber.rightJustified(kidLength, ' '));
    const struct {
        const char* what;
        QByteArray bytes;
    } rows[] = {
        {"cut in half", good.left(good.size() / 2)},
        {"table's place past the end", replaced(QByteArray("startxref\n") + QByteArray::number(table), "startxref\n99999999")},
        {"table's place inside an object", replaced(QByteArray("startxref\n") + QByteArray::number(table), "startxref\n20")},
        {"an object off its place", moved},
        {"two objects at one place", twice},
        {"no catalogue", replaced("/Root", "/Rooo")},
        {"a page tree holding itself", loop},
        {"an earlier version", replaced("/Size", "/Prev 9 /Size")},
        {"too small a size", replaced(QByteArray("/Size ") + good.mid(good.indexOf("/Size ") + 6, 2), "/Size 2 ")},
    };
    for (const auto& row : rows) {
        // A missing exception is reported with the row's name and the loop goes on; an exception
        // of another type is not caught here and fails the test.
        try {
            AddPdfOutlinesAndInfo(row.bytes, {{QStringLiteral("x"), 0, 0}}, {});
            ADD_FAILURE() << "no error: " << row.what;
        } catch (const EQelError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Nie można utworzyć pliku PDF: "))) << row.what << ": " << e.message().toStdString();
        }
    }
}

TEST(PdfOutlines, BadBytesGiveAPolishErrorAndNoOutline)
{
    // The last input has its length given, 8 characters and 2 bytes that are not valid UTF-8.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("%PDF-1.4\n"), QByteArray("garbage \xff\xfe", 10)}) {
        try {
            AddPdfOutlinesAndInfo(bytes, {{QStringLiteral("x"), 0, 0}}, {});
            ADD_FAILURE() << "no error for " << bytes.toStdString();
        } catch (const EQelError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Nie można utworzyć pliku PDF"))) << e.message().toStdString();
        }
        // Reading the outline of such bytes gives an empty list and does not throw, unlike adding
        // one.
        EXPECT_TRUE(ReadPdfOutline(bytes).isEmpty());
    }
}
