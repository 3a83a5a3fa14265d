// Layouts built to break the reader (nesting, long texts, long chains of figures) are refused
// or handled whole, and kvd2render writes its outputs whole or not at all.
#include "Kvd2TestSupport.h"

#include "layoutlib/model/Kvd2Limits.h"
#include "layoutlib/model/LibSafeFile.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace formqel;

namespace {
// A page of the one-page layout sits at depth 4 (root, FDEF, GRAPH, PD).
QString NestedFigures(int levels)
{
    return OnePageLayout(QStringLiteral("<FD>").repeated(levels) + QStringLiteral("</FD>").repeated(levels));
}

QString LabelOf(qsizetype bytes)
{
    return OnePageLayout(QStringLiteral("<LL><R>0,0,5000,500</R><TX>") + QString(bytes, QLatin1Char('A')) +
                         QStringLiteral("</TX></LL>"));
}

// Figures each drawing the next twice (two draws, or a repeat at two offsets), as deep as
// asked: a few kB of text that would draw 2^levels elements.
QString Doubling(int levels, bool repeats)
{
    QString figures;
    for (int k = 2; k < 2 + levels; ++k)
        figures += repeats ? QStringLiteral("<FD ID=\"%1\"><RT><E>%2</E><XY>0,0,10,10</XY></RT></FD>").arg(k).arg(k + 1)
                           : QStringLiteral("<FD ID=\"%1\"><DW><E>%2</E><RC>0,0,50,50</RC></DW>"
                                            "<DW><E>%2</E><RC>50,0,100,50</RC></DW></FD>")
                                 .arg(k)
                                 .arg(k + 1);
    figures += QStringLiteral("<FD ID=\"%1\"><PL><XY>0,0,100,100</XY></PL></FD>").arg(2 + levels);
    return OnePageLayout(repeats ? QStringLiteral("<RT><E>2</E><XY>100,100</XY></RT>")
                                 : QStringLiteral("<DW><E>2</E><RC>100,100,5000,5000</RC></DW>"),
                         figures);
}

QString Write(const QString& name, const QByteArray& bytes)
{
    const QString path = Kvd2TestDir() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct TRun {
    int code = -1;
    QString err;
};

// Runs kvd2render; the modifier runs in the child before it starts (limits, umask).
TRun Kvd2Render(const QStringList& args, const std::function<void()>& inChild = {})
{
    QProcess p;
    if (inChild)
        p.setChildProcessModifier(inChild);
    p.start(QStringLiteral(KVD2RENDER_EXE), args);
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

const QString kLayoutPrefix = QStringLiteral("XML Parser: Błąd w pliku XML: \r\n\r\n");
}  // namespace

TEST(Kvd2Limits, LayoutsBeyondTheReadersLimitsAreRefusedWhole)
{
    const QString textError = Kvd2TextSizeError(QStringLiteral("element TX"));
    const qsizetype limit = kKvd2MaxTextBytes;
    const struct {
        const char* what;
        QString layout;
        QString error;  // empty: the layout loads
    } rows[] = {
        {"deepest allowed", NestedFigures(kKvd2MaxNesting - 4), {}},
        {"one level deeper", NestedFigures(kKvd2MaxNesting - 3), Kvd2NestingError()},
        {"100 000 deep", NestedFigures(100000), Kvd2NestingError()},
        {"longest label", LabelOf(limit), {}},
        {"30 MB label", LabelOf(30 << 20), textError},
        // the parts of one text count together, however the text is cut
        {"label in two parts",
         OnePageLayout(QStringLiteral("<LL><TX><![CDATA[") + QString(limit / 2 + 1, QLatin1Char('A')) +
                       QStringLiteral("]]><![CDATA[") + QString(limit / 2, QLatin1Char('B')) + QStringLiteral("]]></TX></LL>")),
         textError},
        {"long attribute",
         OnePageLayout(QStringLiteral("<LL X=\"") + QString(limit + 1, QLatin1Char('1')) + QStringLiteral("\"/>")),
         Kvd2TextSizeError(QStringLiteral("atrybut X elementu LL"))},
        // many short labels, together beyond what a layout file may be
        {"40 MB layout", OnePageLayout(QStringLiteral("<LL><TX>%1</TX></LL>").arg(QString(1000, QLatin1Char('A'))).repeated(40000)),
         Kvd2FileSizeError()},
    };
    for (const auto& r : rows) {
        auto m = LoadLayout(r.layout);
        if (r.error.isEmpty()) {
            EXPECT_EQ(m->FormulDefinitionCount(), 1) << r.what;
            EXPECT_FALSE(m->ErrorsList().join(QLatin1Char('\n')).contains(kLayoutPrefix)) << r.what;
            continue;
        }
        EXPECT_EQ(m->FormulDefinitionCount(), 0) << r.what;
        EXPECT_EQ(m->ErrorsList(), QStringList{kLayoutPrefix + r.error}) << r.what;
    }
}

// Each figure draws the next: a chain as long as the layout makes it is saved and painted
// without running off the stack (the painting stops at its own depth and says so).
TEST(Kvd2Limits, LongChainOfFiguresSavesAndPaints)
{
    constexpr int n = 20000;
    QString figures;
    for (int i = 2; i < n; ++i)
        figures += QStringLiteral("<FD ID=\"%1\"><DW><E>%2</E><RC>0,0,50,50</RC></DW></FD>").arg(i).arg(i + 1);
    figures += QStringLiteral("<FD ID=\"%1\"><RC><R>0,0,50,50</R></RC></FD>").arg(n);
    auto m = LoadLayout(OnePageLayout(QStringLiteral("<DW><E>2</E><RC>100,100,5000,5000</RC></DW>"), figures));
    ASSERT_EQ(m->FormulDefinitionCount(), 1);
    QStringList saved;
    m->SaveToStrings(saved, true, false);
    const QString text = saved.join(QLatin1Char('\n'));
    // used figures come before their users
    EXPECT_LT(text.indexOf(QStringLiteral("<FD ID=\"%1\">").arg(n)), text.indexOf(QStringLiteral("<FD ID=\"2\">")));
    EXPECT_EQ(text.count(QStringLiteral("<FD ID=")), n - 1);
    TKVD2PageRenderer r(m->FormulDefinition(0)->FormulDesign(), 1);
    TKVD2RenderOptions o;
    o.Dpi = 20;
    EXPECT_FALSE(r.RenderImage(o).isNull());
}

// The budget counts what is drawn, not how deep: a page past it is drawn not at all (a part
// of a form could pass for the whole), says so once, and the work stops at the budget.
TEST(Kvd2Limits, PagesThatDrawPastTheBudgetAreRefusedWhole)
{
    const struct {
        const char* what;
        QString layout;
        bool refused;
    } rows[] = {
        {"draws 10 deep", Doubling(10, false), false},
        {"draws 22 deep", Doubling(22, false), true},
        {"draws 30 deep", Doubling(30, false), true},
        {"repeats 10 deep", Doubling(10, true), false},
        {"repeats 30 deep", Doubling(30, true), true},
    };
    for (const auto& r : rows) {
        auto m = LoadLayout(r.layout);
        ASSERT_EQ(m->FormulDefinitionCount(), 1) << r.what;
        TKVD2FormulDesign* g = m->FormulDefinition(0)->FormulDesign();
        TKVD2PageRenderer page(g, 1);
        TKVD2RenderOptions o;
        o.Dpi = 20;
        for (int time = 0; time < 2; ++time) {  // a repaint builds the page again
            page.Painter()->Update();
            EXPECT_EQ(page.RenderImage(o).isNull(), r.refused) << r.what;
            EXPECT_EQ(page.Painter()->Refused(), r.refused) << r.what;
            EXPECT_GT(page.Painter()->DrawnElements(), 1000) << r.what;
            EXPECT_LE(page.Painter()->DrawnElements(), kKvd2MaxDrawnElements) << r.what;
            EXPECT_EQ(page.Painter()->MetaGraphic()->RecordCount() == 0, r.refused) << r.what;
        }
        EXPECT_EQ(g->ErrorsList().count(Kvd2DrawnElementsError()), r.refused ? 1 : 0) << r.what;
    }
}

namespace {
// A polyline of that many points (figure 2) repeated at that many offsets: two elements that
// record points times offsets.
QString RepeatedPolyline(int points, int offsets)
{
    QStringList xy, at;
    for (int i = 0; i < points; ++i)
        xy << QString::number(i % 2 ? 0 : 100) << QString::number(i);
    for (int i = 0; i < offsets; ++i)
        at << QStringLiteral("0") << QString::number(i);
    return OnePageLayout(QStringLiteral("<RT><E>2</E><XY>%1</XY></RT>").arg(at.join(QLatin1Char(','))),
                         QStringLiteral("<FD ID=\"2\"><PL><XY>%1</XY></PL></FD>").arg(xy.join(QLatin1Char(','))));
}

// Draws the page for the document into a display list only (nothing replayed).
std::unique_ptr<TKVD2PagePainter> Record(TKVD2FormulDesign* g, const QString& documentID)
{
    std::unique_ptr<TKVD2PagePainter> p(g->NewPagePainter(1));
    QImage image(1, 1, QImage::Format_RGB32);
    QPainter painter(&image);
    TKVD2CustomCanvas canvas(&painter);
    p->CreateMetaFile(&canvas, AllLayerSymbols(g), documentID);
    return p;
}
}  // namespace

// Few elements can record a lot: a shape of many points at many offsets, a long text at many.
// What a page records counts against its budget before it is made, and a page past it is
// refused whole with the limit named; its outline stops at the same budget.
TEST(Kvd2Limits, APageCountsThePointsAndCharactersItRecords)
{
    QStringList at;
    for (int i = 0; i < 10000; ++i)
        at << QStringLiteral("0") << QString::number(i);
    const struct {
        const char* what;
        QString layout;
        bool refused;
    } rows[] = {
        {"2000 points at 100 offsets", RepeatedPolyline(2000, 100), false},
        {"2000 points at 2000 offsets", RepeatedPolyline(2000, 2000), true},
        {"250 letters at 10000 offsets",
         OnePageLayout(QStringLiteral("<RT><E>2</E><XY>%1</XY></RT>").arg(at.join(QLatin1Char(','))),
                       QStringLiteral("<FD ID=\"2\"><LL><R>0,0,20000,500</R><TX>%1</TX></LL></FD>").arg(QString(250, QLatin1Char('A')))),
         true},
    };
    for (const auto& r : rows) {
        auto m = LoadLayout(r.layout);
        ASSERT_EQ(m->FormulDefinitionCount(), 1) << r.what;
        TKVD2FormulDesign* g = m->FormulDefinition(0)->FormulDesign();
        const auto page = Record(g, QString());
        EXPECT_EQ(page->Refused(), r.refused) << r.what;
        EXPECT_EQ(page->Refusal(), r.refused ? Kvd2PageRecordedError() : QString()) << r.what;
        EXPECT_LE(page->Recorded(), kKvd2MaxPageRecorded) << r.what;
        EXPECT_EQ(page->MetaGraphic()->RecordCount() == 0, r.refused) << r.what;
        EXPECT_EQ(g->ErrorsList().count(Kvd2PageRecordedError()), r.refused ? 1 : 0) << r.what;
        // the page's outline joins the repeated points: it stops at the same budget
        page->GetRectLog(false);
        EXPECT_LE(TFigureUseGuard::Recorded(), kKvd2MaxPageRecorded) << r.what;
    }
}

// Pages each within their budget add up: in one print run the pages of a document, and all
// pages, share a budget of their own; a page gets only what is left, the limit named.
TEST(Kvd2Limits, PagesOfADocumentAndOfARunShareABudget)
{
    // a page of half a million points: a document has room for a few
    auto m = LoadLayout(RepeatedPolyline(500, 1000));
    TKVD2FormulDesign* g = m->FormulDefinition(0)->FormulDesign();
    const qint64 page = Record(g, QStringLiteral("A"))->Recorded();
    ASSERT_GE(page, 500 * 1000);
    ASSERT_LT(page, kKvd2MaxPageRecorded);
    ASSERT_LT(3 * page, kKvd2MaxDocumentRecorded);
    {
        TKVD2DrawingRun run;
        for (qint64 inDocument = 0; inDocument + page <= kKvd2MaxDocumentRecorded; inDocument += page)
            ASSERT_FALSE(Record(g, QStringLiteral("A"))->Refused());
        EXPECT_TRUE(run.Refusal().isEmpty());
        auto refused = Record(g, QStringLiteral("A"));
        EXPECT_TRUE(refused->Refused());
        EXPECT_EQ(refused->Refusal(), Kvd2DocumentRecordedError());
        EXPECT_EQ(refused->MetaGraphic()->RecordCount(), 0);
        EXPECT_EQ(run.Refusal(), Kvd2DocumentRecordedError());
        // documents of three pages each have their own budget, until the run's is spent
        bool runOut = false;
        for (int d = 0; d < 100 && !runOut; ++d)
            for (int i = 0; i < 3 && !runOut; ++i) {
                const auto p = Record(g, QStringLiteral("B%1").arg(d));
                runOut = p->Refused();
                if (runOut)
                    EXPECT_EQ(p->Refusal(), Kvd2RunRecordedError());
            }
        EXPECT_TRUE(runOut);
    }
    // outside a run a page has its own budget alone
    EXPECT_FALSE(Record(g, QStringLiteral("A"))->Refused());
}

namespace {
// A run-length coded 8-bit bitmap of any size in some 60 bytes: its runs end at once, the
// rest of the picture is the first colour.
QByteArray RunLengthBitmap(int width, int height)
{
    const auto le = [](quint32 v, int bytes) {
        QByteArray b;
        for (int i = 0; i < bytes; ++i)
            b += char((v >> (8 * i)) & 0xFF);
        return b;
    };
    const QByteArray palette = QByteArray::fromHex("2828C800FFFFFF00");
    const QByteArray runs = QByteArray::fromHex("0001");
    const quint32 offset = 14 + 40 + quint32(palette.size());
    return "BM" + le(offset + quint32(runs.size()), 4) + le(0, 4) + le(offset, 4) + le(40, 4) + le(quint32(width), 4)
           + le(quint32(height), 4) + le(1, 2) + le(8, 2) + le(1, 4) + le(quint32(runs.size()), 4) + le(2835, 4)
           + le(2835, 4) + le(2, 4) + le(0, 4) + palette + runs;
}

// The picture (figure 2) placed at that many offsets.
QString RepeatedPicture(const QByteArray& bmp, int offsets)
{
    QStringList at;
    for (int i = 0; i < offsets; ++i)
        at << QString::number(i * 10) << QStringLiteral("0");
    return OnePageLayout(QStringLiteral("<RT><E>2</E><XY>%1</XY></RT>").arg(at.join(QLatin1Char(','))),
                         QStringLiteral("<FD ID=\"2\"><BM><XY>0,0,1000,1000</XY><B>%1</B></BM></FD>")
                             .arg(QString::fromLatin1(bmp.toHex().toUpper())));
}
}  // namespace

// A picture of a few bytes may decode to millions of points: each placing counts the points
// it decodes to against the page's budget (and the document's), and the placings of one
// picture share one decoded picture.
TEST(Kvd2Limits, APictureCountsThePointsItDecodesTo)
{
    const struct {
        const char* what;
        QString layout;
        bool refused;
    } rows[] = {
        {"64x64 at 200 offsets", RepeatedPicture(RunLengthBitmap(64, 64), 200), false},
        {"64x64 at 300 offsets", RepeatedPicture(RunLengthBitmap(64, 64), 300), true},
        {"4096x4096 once", RepeatedPicture(RunLengthBitmap(4096, 4096), 1), true},
        {"4096x4096 at 100 offsets", RepeatedPicture(RunLengthBitmap(4096, 4096), 100), true},
        // bytes that are no picture decode to nothing and draw nothing
        {"no bitmap at 300 offsets", RepeatedPicture("BM" + QByteArray(40, '\x7F'), 300), false},
    };
    for (const auto& r : rows) {
        auto m = LoadLayout(r.layout);
        ASSERT_EQ(m->FormulDefinitionCount(), 1) << r.what;
        TKVD2FormulDesign* g = m->FormulDefinition(0)->FormulDesign();
        TKVD2PageRenderer page(g, 1);
        TKVD2RenderOptions o;
        o.Dpi = 20;
        EXPECT_EQ(page.RenderImage(o).isNull(), r.refused) << r.what;
        EXPECT_EQ(page.Painter()->Refusal(), r.refused ? Kvd2PageRecordedError() : QString()) << r.what;
        EXPECT_LE(page.Painter()->Recorded(), kKvd2MaxPageRecorded) << r.what;
        EXPECT_EQ(page.Painter()->MetaGraphic()->PictureCount(), r.refused ? 0 : 1) << r.what;
    }

    // pages of a picture each within the page's budget: the document has room for two
    auto m = LoadLayout(RepeatedPicture(RunLengthBitmap(960, 960), 1));
    TKVD2FormulDesign* g = m->FormulDefinition(0)->FormulDesign();
    TKVD2DrawingRun run;
    EXPECT_FALSE(Record(g, QStringLiteral("A"))->Refused());
    EXPECT_FALSE(Record(g, QStringLiteral("A"))->Refused());
    const auto third = Record(g, QStringLiteral("A"));
    EXPECT_TRUE(third->Refused());
    EXPECT_EQ(third->Refusal(), Kvd2DocumentRecordedError());
}

TEST(Kvd2Limits, Kvd2RenderRefusesWithTheLimitNamed)
{
    const QString layout = Write(QStringLiteral("ok.kvd2"), OnePageLayout({}).toUtf8());
    const QString values = Write(QStringLiteral("long.values"),
                                 "[T]\nA=" + QByteArray(kKvd2MaxTextBytes + 1, 'x') + "\n");
    const struct {
        const char* what;
        QStringList args;
        QString error;
    } rows[] = {
        {"deep layout", {Write(QStringLiteral("deep.kvd2"), NestedFigures(100000).toUtf8())}, Kvd2NestingError()},
        {"30 MB label", {Write(QStringLiteral("label.kvd2"), LabelOf(30 << 20).toUtf8())},
         Kvd2TextSizeError(QStringLiteral("element TX"))},
        {"long field value", {layout, QStringLiteral("--values"), values},
         values + QStringLiteral(":2: ") + Kvd2TextSizeError(QStringLiteral("pole A"))},
        {"doubling figures", {Write(QStringLiteral("doubling.kvd2"), Doubling(30, false).toUtf8())},
         Kvd2DrawnElementsError()},
        {"a polyline at many offsets", {Write(QStringLiteral("repeated.kvd2"), RepeatedPolyline(2000, 2000).toUtf8())},
         Kvd2PageRecordedError()},
        {"a small file of a huge picture at many offsets",
         {Write(QStringLiteral("picture.kvd2"), RepeatedPicture(RunLengthBitmap(4096, 4096), 100).toUtf8())},
         Kvd2PageRecordedError()},
        {"doubling figures to PDF",
         {Write(QStringLiteral("doubling.kvd2"), Doubling(30, false).toUtf8()), QStringLiteral("--pdf"),
          Kvd2TestDir() + QStringLiteral("/refused.pdf")},
         Kvd2DrawnElementsError()},
    };
    for (const auto& r : rows) {
        const QString png = Kvd2TestDir() + QStringLiteral("/refused.png");
        const TRun run = Kvd2Render(r.args + QStringList{QStringLiteral("--png"), png});
        EXPECT_EQ(run.code, 2) << r.what << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(r.error)) << r.what << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(png)) << r.what;
        EXPECT_FALSE(QFile::exists(Kvd2TestDir() + QStringLiteral("/refused.pdf"))) << r.what;
    }
}

TEST(Kvd2Limits, Kvd2RenderReplacesItsOutputsWholeOrNotAtAll)
{
    const QString layout = Write(QStringLiteral("page.kvd2"),
                                 OnePageLayout(QStringLiteral("<LL><R>0,0,5000,500</R><TX>A</TX></LL>")).toUtf8());
    QDir dir(Kvd2TestDir() + QStringLiteral("/out"));
    ASSERT_TRUE(dir.mkpath(dir.path()));
    const QString png = dir.filePath(QStringLiteral("p.png")), pdf = dir.filePath(QStringLiteral("p.pdf"));
    const QStringList args{layout, QStringLiteral("--dpi"), QStringLiteral("20"), QStringLiteral("--png"), png,
                           QStringLiteral("--pdf"), pdf};

    // a new file gets the mode any new file gets
    TRun run = Kvd2Render(args, [] { ::umask(022); });
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(QFileInfo(png).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_TRUE(Read(pdf).startsWith("%PDF"));
    const QByteArray goodPng = Read(png), goodPdf = Read(pdf);

    // a write that fails half-way (CI runs as root: a file size limit stands in for a full
    // disk) leaves both old files as they were, and no temporary file beside them
    run = Kvd2Render(args, [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("nie udało się zapisać"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("plik jest za duży dla tego dysku"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("błąd systemu"))) << run.err.toStdString();
    EXPECT_EQ(Read(png), goodPng);
    EXPECT_EQ(Read(pdf), goodPdf);
    EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden), (QStringList{QStringLiteral("p.pdf"), QStringLiteral("p.png")}));

    // through a link: the link stays and the file it names gets the picture, with its own mode
    const QString real = dir.filePath(QStringLiteral("real.png")), link = dir.filePath(QStringLiteral("link.png"));
    Write(QStringLiteral("out/real.png"), "old");
    QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(QFile::link(QStringLiteral("real.png"), link));
    run = Kvd2Render({layout, QStringLiteral("--dpi"), QStringLiteral("20"), QStringLiteral("--png"), link});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Read(real), goodPng);
    EXPECT_EQ(QFileInfo(real).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner);

    // a folder in the output's place is left alone
    run = Kvd2Render({layout, QStringLiteral("--png"), dir.path()});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

// The layout and values files a tool is given are read only when they are regular files, and
// nothing is waited on: a pipe without a writer (which would hold the open for ever), a device
// that never ends and a folder are refused at once, by name or through a link, each with its
// reason; a file past the limit is not kept.
TEST(Kvd2Limits, TheToolsReadOnlyRegularFilesAndNeverWait)
{
    const QString dir = Kvd2TestDir() + QStringLiteral("/inputs");
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString fifo = dir + QStringLiteral("/potok"), link = dir + QStringLiteral("/dowiazanie");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, link));
    const QString layout = Write(QStringLiteral("inputs/uklad.kvd2"), OnePageLayout({}).toUtf8());
    const QString values = Write(QStringLiteral("inputs/wartosci"), "[T]\nA=1\n");
    const QString notRegular = LibReadErrorText(ELIBNOTREGULAR), folder = LibReadErrorText(EISDIR);
    EXPECT_EQ(notRegular, QStringLiteral("to nie jest zwykły plik, lecz urządzenie, potok lub gniazdo"));

    const struct {
        QString name;
        int error;
    } reads[] = {{layout, 0}, {fifo, ELIBNOTREGULAR}, {link, ELIBNOTREGULAR}, {QStringLiteral("/dev/zero"), ELIBNOTREGULAR},
                 {dir, EISDIR}, {dir + QStringLiteral("/brak"), ENOENT}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.name.toStdString());
        QByteArray data("old");
        EXPECT_EQ(LibReadFile(r.name, kKvd2MaxFileBytes, data), r.error);
        EXPECT_EQ(data.isEmpty(), r.error != 0);
    }
    QByteArray data;
    EXPECT_EQ(LibReadFile(values, 4, data), EFBIG);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(LibReadFile(values, 8, data), 0);
    EXPECT_EQ(data, QByteArray("[T]\nA=1\n"));

    const struct {
        const char* what;
        QStringList args;
        QString reason;
    } runs[] = {
        {"a pipe as the layout", {fifo}, notRegular},
        {"a link to a pipe as the layout", {link}, notRegular},
        {"a device as the layout", {QStringLiteral("/dev/zero")}, notRegular},
        {"a folder as the layout", {dir}, folder},
        {"a pipe as the values", {layout, QStringLiteral("--values"), fifo}, notRegular},
        {"a device as the values", {layout, QStringLiteral("--values"), QStringLiteral("/dev/zero")}, notRegular},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        QProcess p;
        p.start(QStringLiteral(KVD2RENDER_EXE), r.args);
        // a generous bound, only so that a tool that waits fails the test instead of holding it
        if (!p.waitForFinished(60000)) {
            ADD_FAILURE() << "kvd2render waits";
            p.kill();
            p.waitForFinished(-1);
            continue;
        }
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 2) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("nie można odczytać pliku ") + r.args.constLast() + QStringLiteral(": ") + r.reason))
            << err.toStdString();
    }
}
