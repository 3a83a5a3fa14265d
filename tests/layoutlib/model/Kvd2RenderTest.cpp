/*
 * Draws pages and checks them at several levels: scaling and pitch arithmetic on a bare canvas,
 * record counts, single pixels, fitted text positions, the output of the command line program, and
 * whole pages against stored images. Text is fitted as part of drawing, so the tests of fitted
 * positions render the page first and then read the elements, often ignoring the image. The
 * program tests start KVD2RENDER_EXE as a separate process, and one of them also needs pdftotext.
 * Layout coordinates are hundredths of a millimetre, and angles are tenths of a degree.
 */
#include "Kvd2TestSupport.h"

#include <QDir>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace formqel;

namespace {
// Takes the first definition and expects it to exist. The last argument is the ID of a page, not
// its index, and an empty docID draws the form without values. Rendering also fits the texts,
// which some callers need more than the picture.
QImage RenderFirstPage(TKVD2Formuls& m, const QString& docID, int dpi, int angle = 0, int pageID = 1)
{
    TKVD2PageRenderer r(m.FormulDefinition(0)->FormulDesign(), pageID);
    TKVD2RenderOptions o;
    o.Dpi = dpi;
    o.RotateAngle = angle;
    o.FormulDataID = docID;
    return r.RenderImage(o);
}

QRgb Px(const QImage& img, int x, int y)
{
    return img.pixel(x, y);
}

// The limit leaves room for smoothed edges and still keeps colours apart: white has a grey value
// of 255 and pure yellow about 215, both well above 100.
bool IsDark(QRgb c)
{
    return qGray(c) < 100;
}
}  // namespace

TEST(Kvd2Canvas, ScalerAndWorldTransform)
{
    TKVD2Scaler s;
    s.SetArgs(5, 0.4, 3, 2);  // a denominator rounding to 0 gives the ratio 1
    // For x the denominator 0.4 rounds to 0, so 7 stays 7; for y the ratio is 3 / 2, and 8 becomes
    // 12.
    EXPECT_EQ(s.LogToPix(QPoint(7, 8)), QPoint(7, 12));
    QImage img(10, 10, QImage::Format_RGB32);
    // Qt keeps the resolution in dots per metre: 600 dpi / 0.0254 m gives about 23622.
    img.setDotsPerMeterX(int(std::lround(600 / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(600 / 0.0254)));
    QPainter p(&img);
    TKVD2CustomCanvas c(&p);
    // At 100 units to the millimetre, 2540 units are 25.4 mm, one inch, and so 600 pixels on this
    // image. Without a canvas there is no resolution to bring in, and the scaler just multiplies
    // by 100.
    EXPECT_EQ(TKVD2Scaler(100, 100, &c).LogToPix(QPoint(2540, 2540)), QPoint(600, 600));
    EXPECT_EQ(TKVD2Scaler(100, 100, nullptr).LogToPix(QPoint(1, 1)), QPoint(100, 100));
    c.TransformRestore();  // nothing stored: nothing happens
    const QTransform before = p.worldTransform();
    c.TransformStore();
    // An angle of 900 is a quarter turn anticlockwise. The point one inch along x lands 600 pixels
    // above the offset, at y = 7 - 600, because y grows downwards.
    c.SetTransform(TScaleXY{100, 100}, 900, QPoint(5, 7));
    const QPointF q = c.WorldTransform().map(QPointF(2540, 0));
    EXPECT_NEAR(q.x(), 5, 1e-6);
    EXPECT_NEAR(q.y(), 7 - 600, 1e-6);
    c.SetTransform(TScaleXY{0, 0}, 900, QPoint());  // no scale: the pure turn
    EXPECT_NEAR(c.WorldTransform().map(QPointF(1000, 0)).y(), -1000, 1e-6);
    c.TransformRestore();
    // One restore undoes both SetTransform calls, since it returns to the state stored before the
    // first of them.
    EXPECT_EQ(p.worldTransform(), before);
}

TEST(Kvd2Canvas, AddedPitchSpreadsTheDifference)
{
    QImage img(10, 10, QImage::Format_RGB32);
    QPainter p(&img);
    TKVD2CustomCanvas c(&p);
    TLogFont lf;
    lf.lfHeight = 400;
    lf.lfFaceName = QStringLiteral("Arial");
    c.UseLogFont(lf);
    // With both widths 0 there is no difference to spread, so this gives the plain character
    // widths to compare with. The array needs one entry more than the text has characters.
    const auto natural = [&](const QString& t) {
        std::vector<int> n(size_t(t.size()) + 1, 0);
        c.CalcAddPitch(t, 0, 0, n, false);
        return n;
    };
    std::vector<int> ab(3, 0);
    c.CalcAddPitch(QStringLiteral("AB"), c.TextWidth(QStringLiteral("AB")) + 10, ab, false);
    EXPECT_EQ(ab[0], natural(QStringLiteral("AB"))[0] + 10);  // the single gap takes it all
    const QString line = QStringLiteral("ab cd,ef.gh");
    const int w = c.TextWidth(line);
    std::vector<int> j(size_t(line.size()) + 1, 0);
    // The last argument makes only separators take the extra width. In "ab cd,ef.gh" these are the
    // blank, the comma and the point at 2, 5 and 8, and 100 divides into 33 for each with 1 left
    // over.
    c.CalcAddPitch(line, w, w + 100, j, true);
    const std::vector<int> n = natural(line);
    EXPECT_EQ(j[2] - n[2], 34);  // 33 each and the last pixel to the first separator
    EXPECT_EQ(j[5] - n[5], 33);
    EXPECT_EQ(j[8] - n[8], 33);
    int sum = 0;
    for (size_t i = 0; i < size_t(line.size()); ++i)
        sum += j[i];
    // The sum shows that no unit is lost in the division: the line is exactly as wide as asked,
    // which justified text relies on.
    EXPECT_EQ(sum, w + 100);
    std::vector<int> none(6, 0);
    c.CalcAddPitch(QStringLiteral("abcde"), 50, 90, none, true);
    EXPECT_EQ(none, natural(QStringLiteral("abcde")));  // no separators: natural widths
    std::vector<int> shrink(11, 0);
    const QString ten = QStringLiteral("abcdefghij");
    // The wanted width is 3 units less than the natural one, so the difference is negative and
    // characters move closer together. With the last argument false, ordinary gaps take their
    // share.
    c.CalcAddPitch(ten, c.TextWidth(ten), c.TextWidth(ten) - 3, shrink, false);
    const std::vector<int> tn = natural(ten);
    EXPECT_EQ(shrink[1], tn[1] - 1);  // the gaps 1, 3 and 6 give one unit each
    EXPECT_EQ(shrink[3], tn[3] - 1);
    EXPECT_EQ(shrink[6], tn[6] - 1);
    std::vector<int> empty;
    // The array is too short for the text, which is answered with false and not with a write past
    // its end.
    EXPECT_FALSE(c.CalcAddPitch(QStringLiteral("x"), 5, 9, empty, false));
}

TEST(Kvd2MetaGraphic, RecordsAndReplay)
{
    TKVD2MetaGraphic mg;
    const TLogPen pen{PS_SOLID, {10, 10}, 0};
    mg.UsePen(pen);
    mg.UsePen(pen);
    // Selecting the pen already in use adds no record, so two calls count as one.
    EXPECT_EQ(mg.RecordCount(), 1);
    mg.UseExtPen(TExtLogPen{PS_GEOMETRIC, 10, BS_SOLID, 0, 0});
    mg.UsePen(pen);  // after an extended pen a plain pen always records
    EXPECT_EQ(mg.RecordCount(), 3);
    mg.UseBrush(TLogBrush{BS_SOLID, 0, 0});  // even the all-zero (solid black) brush records
    EXPECT_EQ(mg.RecordCount(), 4);
    mg.TextOut(0, 0, QStringLiteral("abcd"), {5, 0, 7, 0});
    // A pitch array must have one entry more than the text. Four entries for "abcd" are too few,
    // so nothing is recorded, while three for "ab" are right and add a record.
    EXPECT_EQ(mg.RecordCount(), 4);
    mg.TextOut(0, 0, QStringLiteral("ab"), {5, 6, 0});
    EXPECT_EQ(mg.RecordCount(), 5);
}

TEST(Kvd2MetaGraphic, LayersCullingBitmapsAndRasterOperations)
{
    // One page: a black square on layer "a", a black square on layer "b", a bad bitmap,
    // a field highlight and then a black square that must not come out inverted.
    auto m = LoadLayout(OnePageLayout(QStringLiteral(
        "<PN ID=\"1\"><C>0</C><W>0</W></PN><BR ID=\"2\"><C>0</C></BR>"
        "<RC><R>0,0,1000,1000</R></RC>"
        "<LY ID=\"3\"><S>a</S></LY><RC><R>2000,0,3000,1000</R></RC>"
        "<LY ID=\"4\"><S>b</S></LY><RC><R>4000,0,5000,1000</R></RC>"
        "<BM><XY>0,2000,1000,3000</XY><B>424D0000FFFF</B></BM>"
        "<FRC ID=\"9\"><R>6000,0,7000,1000</R></FRC>"
        "<LY ID=\"3\"/><RC><R>6000,2000,7000,3000</R></RC>"),
        QStringLiteral("<FIELDSDEF><SF ID=\"10\" S=\"X\"><GID>9</GID></SF></FIELDSDEF>")));
    TKVD2FormulDesign* g = m->FormulDefinition(0)->FormulDesign();
    // Each call makes a new renderer and a new white image, so the cases do not build on one
    // another. CreateMetaFile must come before Paint, as it records what Paint then replays. With
    // 100 units to the millimetre, 10 units make one pixel: the square from 2000 to 3000 covers
    // pixels 200 to 300, and 250, 50 lies inside it.
    const auto render = [&](const QString& layers, const QRegion* region = nullptr, bool highlight = false) {
        TKVD2PageRenderer r(g, 1);
        // The highlight is set under this painter's ID, which ties it to this one render although
        // the design is shared by all of them.
        if (highlight)
            g->SetTempTextForElement(g->GetElementByID(9), QString(), r.Painter()->ID(), QStringLiteral("mf"));
        QImage img(800, 400, QImage::Format_RGB32);
        img.setDotsPerMeterX(int(std::lround(254 / 0.0254)));  // 1 logical mm = 10 pixels
        img.setDotsPerMeterY(int(std::lround(254 / 0.0254)));
        img.fill(Qt::white);
        QPainter p(&img);
        TKVD2CustomCanvas canvas(&p);
        r.Painter()->CreateMetaFile(&canvas, layers, QString());
        r.Painter()->Paint(&canvas, layers, region);
        // The painter is ended before the image is handed out, because an image should not be
        // copied or returned while it is still being painted on.
        p.end();
        return img;
    };
    QImage img = render(QString());
    EXPECT_TRUE(IsDark(Px(img, 50, 50)));    // before the first layer record
    EXPECT_FALSE(IsDark(Px(img, 250, 50)));  // no active layers: nothing after it
    img = render(QStringLiteral("b"));
    EXPECT_FALSE(IsDark(Px(img, 250, 50)));
    EXPECT_TRUE(IsDark(Px(img, 450, 50)));   // attributes recorded while "a" was off took effect
    img = render(QStringLiteral("a,b"));
    EXPECT_TRUE(IsDark(Px(img, 250, 50)));
    EXPECT_TRUE(IsDark(Px(img, 650, 250)));  // the bad bitmap ended nothing
    // The region is given in pixels: 120 by 120 covers the first square, which ends at 100, and
    // leaves out the one that starts at 400.
    const QRegion left(QRect(0, 0, 120, 120));
    img = render(QStringLiteral("a,b"), &left);
    EXPECT_TRUE(IsDark(Px(img, 50, 50)));
    EXPECT_FALSE(IsDark(Px(img, 450, 50)));  // outside the region: skipped
    img = render(QStringLiteral("a,b"), nullptr, true);
    const QRgb hl = Px(img, 650, 50);
    EXPECT_GT(qRed(hl), 200);
    EXPECT_GT(qGreen(hl), 200);
    EXPECT_LT(qBlue(hl), 60);                // a yellow highlight
    EXPECT_TRUE(IsDark(Px(img, 650, 250)));  // and the square after it is still black
}

TEST(Kvd2Fit, TextElementsFitTheirBoxes)
{
    auto m = LoadLayout(OnePageLayout(QStringLiteral(
        "<FN ID=\"1\"><N>Arial</N></FN>"
        "<LL ID=\"2\"><R>370,100,1890,500</R><TX>POLTAX</TX></LL>"
        "<LL ID=\"3\"><R>100,1000,900,1400</R><TX>Bardzo długi tekst etykiety w wąskiej ramce</TX></LL>"
        "<CL ID=\"4\"><XY>500,600,1000,2000,1500,2000,2000,2000,2500,2000,3000,2000</XY><TX>AB</TX><AL>Left</AL></CL>"
        "<CL ID=\"5\"><XY>500,600,1000,3000,1500,3000,2000,3000,2500,3000,3000,3000</XY><TX>AB</TX><AL>Right</AL></CL>"
        "<CL ID=\"6\"><XY>500,600,1000,4000,1500,4000,2000,4000,2500,4000,3000,4000</XY><TX>AB</TX><AL>Center</AL></CL>"
        "<CL ID=\"7\"><XY>500,600,1000,5000,1500,5000,2000,5000</XY><TX>12345</TX><AL>Right</AL></CL>"
        "<ML ID=\"8\"><R>1000,6000,9999,6899</R><TX>x\ny\nz</TX><LC>1</LC></ML>"
        "<ML ID=\"9\"><R>1000,8000,9999,8599</R><TX>1 234,50</TX><AL>Decimal</AL><DC>,</DC><MGL>300</MGL><MGR>400</MGR>"
        "<MGLT>MarginFixed</MGLT><MGRT>MarginFixed</MGRT></ML>"
        "<ML ID=\"10\"><R>1000,9000,2999,9599</R><TX>szeroki tekst notatki z marginesem</TX><MGL>130</MGL></ML>"
        "<ML ID=\"11\"><R>1000,10000,2999,10599</R><TX>szeroki tekst notatki z marginesem</TX><MGL>130</MGL><MGLT>MarginFixed</MGLT></ML>"
        "<LL ID=\"12\"><R>100,12000,900,12400</R><TX>!!X</TX><HF>!!X,!!-</HF></LL>")));
    TKVD2FormulDesign* g = m->FormulDefinition(0)->FormulDesign();
    // The image is dropped; the call is here because drawing fits the texts, and everything below
    // reads the fitted state.
    RenderFirstPage(*m, QString(), 150);
    const auto ext = [&](int id) { return dynamic_cast<TKVD2TextElement*>(g->GetElementByID(id))->FittedExtents(); };
    // Both edges belong to the box, so 370 to 1890 is 1890 - 370 + 1 = 1521 units wide. The fitted
    // text must fill exactly that, and the long label below is squeezed into its 801 units by a
    // narrower font.
    EXPECT_EQ(ext(2), (std::vector<std::pair<int, int>>{{370, 370 + 1521}}));  // whatever font is installed
    EXPECT_EQ(ext(3), (std::vector<std::pair<int, int>>{{100, 100 + 801}}));
    auto* narrow = dynamic_cast<TKVD2LabelElement*>(g->GetElementByID(3));
    auto* natural = dynamic_cast<TKVD2LabelElement*>(g->GetElementByID(2));
    EXPECT_LT(narrow->AttributeOf<TKVD2InternalFont>()->LogFont.lfWidth, natural->AttributeOf<TKVD2InternalFont>()->LogFont.lfWidth);
    // Collects the numbers, counted from 1, of the cells that hold a character; an empty cell has
    // a null one.
    const auto filled = [&](int id) {
        std::vector<int> cells;
        const auto* c = dynamic_cast<TKVD2CellLabelElement*>(g->GetElementByID(id));
        for (size_t i = 0; i < c->PStart.size(); ++i)
            if (!c->PStart[i].ch.isNull())
                cells.push_back(int(i) + 1);
        return cells;
    };
    // The first XY pair is the cell size and the other five are the cells. Two letters leave three
    // cells free: on the left they take 1 and 2, on the right 4 and 5, and centred, with one free
    // cell before them, 2 and 3.
    EXPECT_EQ(filled(4), (std::vector<int>{1, 2}));
    EXPECT_EQ(filled(5), (std::vector<int>{4, 5}));
    EXPECT_EQ(filled(6), (std::vector<int>{2, 3}));
    // Five digits do not fit into three cells. Aligned right, the end of the text is kept, so the
    // cells show 345.
    EXPECT_EQ(dynamic_cast<TKVD2CellLabelElement*>(g->GetElementByID(7))->PStart[0].ch, QLatin1Char('3'));
    auto* memo = dynamic_cast<TKVD2MemoElement*>(g->GetElementByID(8));
    // The box from 6000 to 6899 is 900 units high and the text has three lines, so the lines stand
    // 300 apart.
    EXPECT_EQ(memo->PStart[1].y() - memo->PStart[0].y(), 300);  // a third of the box
    EXPECT_EQ(memo->AttributeOf<TKVD2InternalFont>()->LogFont.lfHeight, 300);
    auto* dec = dynamic_cast<TKVD2MemoElement*>(g->GetElementByID(9));
    // This small image is never looked at. It only gives the canvas something to measure with, in
    // the font that was fitted for the memo.
    QImage img(10, 10, QImage::Format_RGB32);
    QPainter p(&img);
    TKVD2CustomCanvas c(&p);
    c.UseLogFont(dec->AttributeOf<TKVD2InternalFont>()->LogFont);
    // The box is 9999 - 1000 + 1 = 9000 wide and the right margin 400, so the comma must stand at
    // 9600. The start of the line plus the width of what comes before the comma has to reach that
    // point.
    EXPECT_EQ(dec->PStart[0].x() + c.TextWidth(QStringLiteral("1 234")), 1000 + 9000 - 400);  // the comma at W - MR
    const auto floatM = ext(10), fixedM = ext(11);
    EXPECT_LT(floatM[0].first, 1000 + 130);  // a float margin gives way
    EXPECT_EQ(fixedM[0].first, 1000 + 130);  // a fixed one narrows the text instead
    // The text of the label equals one entry of its HF list, and that hides it.
    EXPECT_TRUE(dynamic_cast<TKVD2TextElement*>(g->GetElementByID(12))->Hidden());
}

TEST(Kvd2Fit, FooterReplacesTheMarkedLabels)
{
    auto m = LoadLayout(OnePageLayout(QStringLiteral("<FN ID=\"1\"><N>Arial</N></FN>"
                                               "<LL ID=\"2\"><R>100,100,2099,400</R><TX>@@STOPKA@@</TX></LL>"
                                               "<LL ID=\"3\"><R>100,500,2099,800</R><TX>@@STOPKA-ADRES@@</TX></LL>")));
    // The component is not connected with the loaded layout in any way, yet its footer text
    // reaches the labels, because the text is kept for the whole process.
    TKVD2VCLFormuls component;
    component.SetFooterText(QStringLiteral("Wydrukowano programem próbnym"));
    TKVD2FormulDesign* g = m->FormulDefinition(0)->FormulDesign();
    RenderFirstPage(*m, QString(), 100);
    auto* notice = dynamic_cast<TKVD2LabelElement*>(g->GetElementByID(2));
    auto* address = dynamic_cast<TKVD2LabelElement*>(g->GetElementByID(3));
    EXPECT_EQ(notice->GetText(), QStringLiteral("Wydrukowano programem próbnym"));
    // The box ended at 2099 and is widened for the new text. The second marked label gets no text
    // of its own and is emptied, so its mark does not appear on the page.
    EXPECT_GT(notice->XY()[1].x(), 2099);  // the longer text gets a longer box
    EXPECT_EQ(address->GetText(), QString());
    // The footer text would otherwise stay set and change labels in tests that run later in this
    // process.
    ClearGlobalFooterText();
}

TEST(Kvd2Fit, CorrectionsMoveAndScaleTheFieldElements)
{
    auto m = LoadLayout(ReadKvd2Fixture(QStringLiteral("elements.kvd2")));
    TKVD2FormulDesign* g = m->FormulDefinition(0)->FormulDesign();
    TKVD2PageRenderer r(g, 1);
    // Choosing the set is enough to get the list of positions; the page need not be drawn.
    r.Painter()->SetFieldsCorrectID(QStringLiteral("przesun"));
    const TCorrectPositionList& list = r.Painter()->CorrectPositions();
    ASSERT_EQ(list.Count(), 1);
    const TCorrectPositionElement* c = list.ItemByID(12);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->OrgPosition, QPoint(11200, 4100));
    // The field moves down by 200 units, 2 mm, and keeps its x. Its old width counts both edges,
    // giving 8601, while the new one is the plain 6800.
    EXPECT_EQ(c->NewPosition, QPoint(11200, 4300));
    EXPECT_DOUBLE_EQ(c->ScaleWidth, 6800.0 / 8601.0);
    EXPECT_DOUBLE_EQ(c->ScaleHeight, 600.0 / 601.0);  // the same height still scales a little
}

namespace {
struct RunResult {
    int code;
    QString out;
};

// Only standard output is returned. A test that needs the messages on standard error has to run
// the process itself, as the one for refused values files does.
RunResult RunKvd2Render(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(KVD2RENDER_EXE), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

// Finds the first line with the prefix and reads one of its words, counted from 0: in "text 11
// 1200 6700", word 2 is 1200. The blank that ends a prefix keeps element 11 apart from 110.
// Without such a line the result is -1, while a word that is missing or no number gives 0.
int InfoValue(const QString& out, const QString& prefix, int index)
{
    for (const QString& l : out.split(QLatin1Char('\n')))
        if (l.startsWith(prefix))
            return l.split(QLatin1Char(' ')).value(index).toInt();
    return -1;
}
}  // namespace

TEST(Kvd2Render, CommandLineDrawsPngPdfAndInfo)
{
    const QString dir = Kvd2TestDir();
    // the fixture's values, the comb filled with one digit so that its run is symmetric
    QString values = ReadKvd2Fixture(QStringLiteral("elements.values"));
    values.replace(QStringLiteral("P1=12345678903"), QStringLiteral("P1=00000000000"));
    QFile vf(dir + QStringLiteral("/v.values"));
    ASSERT_TRUE(vf.open(QIODevice::WriteOnly));
    vf.write(values.toUtf8());
    // Closing writes the buffered text to disk, so that the program started next reads the whole
    // file.
    vf.close();
    const RunResult r = RunKvd2Render({Kvd2Fixture(QStringLiteral("elements.kvd2")), QStringLiteral("--values"),
                                       vf.fileName(), QStringLiteral("--page"),
                                       QStringLiteral("1"), QStringLiteral("--dpi"), QStringLiteral("150"),
                                       QStringLiteral("--png"), dir + QStringLiteral("/p.png"), QStringLiteral("--pdf"),
                                       dir + QStringLiteral("/p.pdf"), QStringLiteral("--info")});
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("error "))) << r.out.toStdString();
    const QImage png(dir + QStringLiteral("/p.png"));
    // This is an A4 page at 150 dpi: 210 mm / 25.4 * 150 is about 1240, and 297 mm gives 1754.
    EXPECT_EQ(png.size(), QSize(1240, 1754));
    // A dual line has the number of the sheet and its two pages. With three pages the second sheet
    // has nothing on its other side, which is written as 0.
    EXPECT_TRUE(r.out.contains(QStringLiteral("def TEST1 1\npage 1 1\npage 2 2\npage 3 3\ndual 1 1 2\ndual 2 3 0\n")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("field P5 CF 2 15\n")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("field P1 SF 0 11,21\n")));
    // a label condensed to its box spans it exactly: 5800..19500 is 13701 units
    EXPECT_TRUE(r.out.contains(QStringLiteral("text 601 5800 19501\n")));
    // the comb of 11 cells 500 wide from 1200: the filled run is centred on the cells
    const int x0 = InfoValue(r.out, QStringLiteral("text 11 "), 2), x1 = InfoValue(r.out, QStringLiteral("text 11 "), 3);
    // The last of the 11 cells starts at 1200 + 10 * 500 = 6200 and ends at 6700. A centred run
    // has ends that add up to 1200 + 6700 = 7900, whatever the digit width is; one unit is allowed
    // for halving an odd rest.
    EXPECT_NEAR(x0 + x1, 1200 + 6200 + 500, 1);
    EXPECT_GT(x0, 1200);
    // the justified memo folds at its line break and its first line spans W - ML - MR
    EXPECT_TRUE(r.out.contains(QStringLiteral("text 0 1200 15501\n")));

    QProcess pdftotext;
    // The dash sends the extracted text to standard output. That the words can be found again
    // shows that the PDF holds them as text and not as a picture.
    pdftotext.start(QStringLiteral("pdftotext"), {dir + QStringLiteral("/p.pdf"), QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("KOWALSKA-WIŚNIEWSKA"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ZEZNANIE O WYSOKOŚCI")));
    // pdftotext ends every page with a form feed, so their number is the number of pages.
    EXPECT_EQ(text.count(QChar(0x0C)), 1);  // one page

    const RunResult bad = RunKvd2Render({Kvd2Fixture(QStringLiteral("bad/malformed.kvd2")), QStringLiteral("--info")});
    EXPECT_NE(bad.code, 0);
    EXPECT_TRUE(bad.out.startsWith(QStringLiteral("error XML Parser: Błąd w pliku XML:")));
}

// A file that is not a values file (here a set's data text) is refused with the format it
// should have, instead of an empty form drawn as if all went well.
TEST(Kvd2Render, AFileThatIsNoValuesFileIsRefused)
{
    const QString dir = Kvd2TestDir();
    QFile vf(dir + QStringLiteral("/set.txt"));
    ASSERT_TRUE(vf.open(QIODevice::WriteOnly));
    vf.write("[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT37_18\r\n[FormulData]\r\n37=1000\r\n[ENDDATA]\r\n");
    vf.close();
    QProcess p;
    p.start(QStringLiteral(KVD2RENDER_EXE), {Kvd2Fixture(QStringLiteral("elements.kvd2")), QStringLiteral("--values"),
                                             vf.fileName(), QStringLiteral("--png"), dir + QStringLiteral("/empty.png")});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_NE(p.exitCode(), 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("nie jest plikiem wartości"))) << err.toStdString();
    // The message names the section for this form's symbol, so the user sees what the file should
    // have held.
    EXPECT_TRUE(err.contains(QStringLiteral("[TEST1]"))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/empty.png")));
}

namespace {
// Compares with a small tolerance; writes the image and a diff beside the temporary
// folder's parent on failure, so a failed run leaves something to look at.
void ExpectLikeGolden(const QImage& got, const QString& name)
{
    const QString goldenPath = Kvd2Fixture(QStringLiteral("golden/") + name);
    // With the variable set, even to an empty value, the image is stored as the new reference and
    // nothing is compared. Such a run is for renewing the references, and they need a look before
    // they are kept.
    if (qEnvironmentVariableIsSet("KVD2_UPDATE_GOLDEN")) {
        QDir().mkpath(Kvd2Fixture(QStringLiteral("golden")));
        ASSERT_TRUE(got.save(goldenPath));
        return;
    }
    const QImage want = QImage(goldenPath).convertToFormat(QImage::Format_RGB32);
    // A failed ASSERT leaves only this function, so the calling test goes on to its next image. A
    // missing reference is caught here, and the size check below must come before the loop, which
    // reads both images at the same coordinates.
    ASSERT_FALSE(want.isNull()) << goldenPath.toStdString();
    ASSERT_EQ(got.size(), want.size());
    QImage diff(got.size(), QImage::Format_RGB32);
    diff.fill(Qt::white);
    qint64 bad = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
            // The largest difference among the three channels decides, so a change of colour at
            // equal brightness still counts. A step from 255 to 200 passes, one from 255 to 190
            // does not.
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            if (d > 64) {
                ++bad;
                diff.setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    const double share = double(bad) / (double(got.width()) * got.height());
    // The limit is a share of the page and so grows with the resolution: at 100 dpi the page has
    // 827 * 1169 pixels, and about 1930 of them may differ.
    if (share > 0.002) {
        const QString out = QDir::tempPath() + QStringLiteral("/kvd2-golden-") + name;
        got.save(out);
        // replace() changes the string it is called on, so it works on a copy and the message
        // below still names the image. The name has to contain ".png", or the diff would go to the
        // same path as the image.
        diff.save(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-diff.png")));
        ADD_FAILURE() << name.toStdString() << ": " << bad << " pixels differ; image and diff written to "
                      << out.toStdString();
    }
}
}  // namespace

TEST(Kvd2Golden, ElementsPageAtTwoResolutionsAndTurned)
{
    auto m = LoadLayout(ReadKvd2Fixture(QStringLiteral("elements.kvd2")));
    const QString doc = FillDocument(*m, QStringLiteral("elements.values"));
    ExpectLikeGolden(RenderFirstPage(*m, doc, 100), QStringLiteral("elements_100.png"));
    ExpectLikeGolden(RenderFirstPage(*m, doc, 150), QStringLiteral("elements_150.png"));
    const QImage turned = RenderFirstPage(*m, doc, 100, 900);
    // The quarter turn swaps the sides of the A4 page, which is 827 by 1169 pixels at 100 dpi.
    EXPECT_EQ(turned.size(), QSize(1169, 827));
    ExpectLikeGolden(turned, QStringLiteral("elements_100_900.png"));
}
