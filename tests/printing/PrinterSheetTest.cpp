// The print sheet on a fake A4 printer (600 dpi, 5 mm margins): where the grid puts the pages
// of a sheet, blank pages, fitting, aligning and turning, and what the print loop sends to the
// printer, waiting sheets included.

#include "PrintingTestSupport.h"
#include "TestSupport.h"

#include "formmodel/document/FormulData.h"
#include "pages/view/FormulPanel.h"
#include "printing/gui/printer/PlatformPrinter.h"
#include "printing/gui/sheet/FormulPrinterSheet.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PrinterSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        TFakePrinter fake;
        fake.Name = QStringLiteral("\\\\s1\\p1");
        fake.OutputFile = dir.filePath(QStringLiteral("job.pdf"));
        PlatformPrinters::SetFakePrinters({fake});
        printer = PlatformPrinters::CreateDeviceMode(fake.Name);
        ASSERT_TRUE(printer);
        sheet.SetPrinterMetrics(PrinterMetricsOf(*printer));
        sheet.FitSheetToPaper(QSize(420, 1000));
    }
    void TearDown() override { PlatformPrinters::SetFakePrinters({}); }

    // A document of Pages pages of 50 x 70 mm, on the sheet with Text.
    void show(int Pages, const QString& Text, int Cols = 1, int Rows = 1, TArrangePages Order = ap_LeftToRight)
    {
        doc = SheetsDocument(QStringList(Pages, QStringLiteral("500x700")), QStringLiteral("Kowalski"));
        sheet.SetFormulData(doc.get());
        sheet.SetCols(Cols);
        sheet.SetRows(Rows);
        sheet.SetArrangePages(Order);
        sheet.SetPagesText(Text);
        sheet.LayoutLogPage(true, 0);
    }
    TPagesRec* page(int Index) { return sheet.Pages().GetItem(Index); }
    QPoint at(int Index) { return {page(Index)->X, page(Index)->Y}; }

    QTemporaryDir dir{TestRootDir() + QStringLiteral("/sheet-XXXXXX")};
    std::unique_ptr<TPrinterDevice> printer;
    TFormulPrinterSheet sheet;
    std::unique_ptr<TFormulData> doc;
};

// A print system may give margins that reach past the paper or together are wider than it:
// the printable area measured stays on the paper.
TEST(PrinterMetrics, ThePrintableAreaLiesOnThePaper)
{
    enum Expect { AsGiven, WholePaper, NoHeight };
    struct Case {
        const char* name;
        QPageLayout::Orientation orientation;
        QMarginsF margins;
        Expect expect;
    } cases[] = {
        {"margins as usual", QPageLayout::Portrait, {5, 5, 5, 5}, AsGiven},
        {"past the edges", QPageLayout::Portrait, {-5, -5, -5, -5}, WholePaper},
        {"top and bottom wider than the paper", QPageLayout::Landscape, {4, 176, 0, 66}, NoHeight},
    };
    for (const Case& c : cases) {
        const QPageLayout layout(QPageSize(QPageSize::A4), c.orientation, c.margins, QPageLayout::Millimeter);
        const TPrinterMetrics m = PrinterMetricsOf(layout, 600, true);
        const QRect printable(m.PhysicalOffsetX, m.PhysicalOffsetY, m.HorzRes, m.VertRes);
        const QRect paper(0, 0, m.PhysicalWidth, m.PhysicalHeight);
        EXPECT_EQ(paper, layout.fullRectPixels(600)) << c.name;
        if (c.expect == AsGiven)
            EXPECT_EQ(printable, layout.paintRectPixels(600)) << c.name;
        if (c.expect == WholePaper)
            EXPECT_EQ(printable, paper) << c.name;
        if (c.expect == NoHeight) {
            EXPECT_EQ(m.HorzRes, layout.paintRectPixels(600).width()) << c.name;
            EXPECT_EQ(m.VertRes, 0) << c.name;
            EXPECT_EQ(m.VertSize, 0) << c.name;
        }
        EXPECT_LE(m.PhysicalOffsetX + m.HorzRes, m.PhysicalWidth) << c.name;
        EXPECT_LE(m.PhysicalOffsetY + m.VertRes, m.PhysicalHeight) << c.name;
    }
}

TEST_F(PrinterSheet, MarginsAreThePrintableAreaShrunkByTwoPrinterPixels)
{
    const TSheetRect& m = sheet.MarginsRect();
    // 118 + 2 pixels at 600 dpi, in tenths of a millimetre
    EXPECT_EQ(m.Left, 50);
    EXPECT_EQ(m.Top, 50);
    EXPECT_NEAR(m.Right, 2100 - 51, 2);
    EXPECT_NEAR(m.Bottom, 2970 - 51, 2);
    // the sheet keeps the paper's proportions
    EXPECT_EQ(sheet.width(), 420);
    EXPECT_EQ(sheet.height(), 594);
}

TEST_F(PrinterSheet, GridOrdersAndGapsFromThePrintableCorner)
{
    const int l = sheet.MarginsRect().Left, t = sheet.MarginsRect().Top;
    show(4, QStringLiteral("[1,2,3,4]"), 2, 2, ap_LeftToRight);
    EXPECT_EQ(at(0), QPoint(l, t));
    EXPECT_EQ(at(1), QPoint(l + 600, t));
    EXPECT_EQ(at(2), QPoint(l, t + 800));
    EXPECT_EQ(at(3), QPoint(l + 600, t + 800));

    show(4, QStringLiteral("[1,2,3,4]"), 2, 2, ap_TopToBottom);
    EXPECT_EQ(at(0), QPoint(l, t));
    EXPECT_EQ(at(1), QPoint(l, t + 800));
    EXPECT_EQ(at(2), QPoint(l + 600, t));
    EXPECT_EQ(at(3), QPoint(l + 600, t + 800));

    // past the grid the pattern goes on: a fifth page starts a third row
    show(5, QStringLiteral("[1,2,3,4,5]"), 2, 2, ap_LeftToRight);
    EXPECT_EQ(at(4), QPoint(l, t + 1600));

    // the panels stand where the pages are, in sheet pixels
    const TFormulPanel* panel = sheet.PanelOf(page(1));
    ASSERT_TRUE(panel);
    EXPECT_NEAR(panel->GetLeft(), (l + 600) * 420 / 2100.0, 1);
    EXPECT_TRUE(panel->isVisibleTo(&sheet));

    sheet.SetCols(0);
    sheet.SetRows(-3);
    EXPECT_EQ(sheet.Cols(), 1);
    EXPECT_EQ(sheet.Rows(), 1);
}

TEST_F(PrinterSheet, PagesPastTheDocumentAreBlankOfTheSheetsPageSize)
{
    show(4, QStringLiteral("[1,9],[0]"), 2);
    EXPECT_EQ(page(1)->PageNumber, 0);
    EXPECT_EQ(sheet.GetPagesText(), QStringLiteral("[1,0],0"));
    const TSheetRect g = sheet.GetLogPageRect(1);
    EXPECT_EQ(g.Right - g.Left, 500 + 100 + 500);
    EXPECT_EQ(g.Bottom - g.Top, 700);
    // a sheet of blank pages alone has no size
    sheet.SetCurrentLogPage(2);
    const TSheetRect empty = sheet.GetLogPageRect(2);
    EXPECT_EQ(empty.Right - empty.Left, 0);
    // an empty text is every page, one a sheet
    sheet.SetPagesText(QString());
    EXPECT_EQ(sheet.GetPagesText(), QStringLiteral("1,2,3,4"));
    EXPECT_EQ(sheet.CurrentLogPage(), 1);
}

TEST_F(PrinterSheet, ThePrintableAreasFrameShowsAbovePagesAndLetsTheMouseThrough)
{
    // a page over the printable area's top left corner, selected (a selected page comes up)
    show(1, QStringLiteral("1"));
    TFormulPanel* panel = sheet.PanelOf(page(0));
    ASSERT_TRUE(panel);
    panel->move(0, 0);
    panel->show();
    panel->SetSelected(true);
    ASSERT_GT(panel->width(), 40);
    ASSERT_GT(panel->height(), 40);
    const QImage shot = sheet.grab().toImage();
    // the frame's left and top lines, 5 mm (10 pixels) in, across the page
    const auto redOn = [&](bool Column, int At) {
        int red = 0;
        for (int i = 20; i < 40; ++i) {
            const QColor c = shot.pixelColor(Column ? At : i, Column ? i : At);
            red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
        return red;
    };
    int left = 0, top = 0;
    for (int at = 5; at <= 15; ++at) {
        left = std::max(left, redOn(true, at));
        top = std::max(top, redOn(false, at));
    }
    EXPECT_GE(left, 5);
    EXPECT_GE(top, 5);
    // the mouse on the page under the frame reaches the page
    QWidget* under = sheet.childAt(QPoint(30, 30));
    EXPECT_TRUE(under == panel || panel->isAncestorOf(under));
}

TEST_F(PrinterSheet, FittingAndAligning)
{
    const TSheetRect m = sheet.MarginsRect();
    show(2, QStringLiteral("[1,2],[1,2]"), 2);
    sheet.FitToMargins(1);
    TSheetRect g = sheet.GetLogPageRect(1);
    EXPECT_NEAR(g.Left, m.Left, 1);
    EXPECT_NEAR(g.Right, m.Right, 2);
    EXPECT_EQ(g.Top, m.Top);
    const TFormulPanel* panel = sheet.PanelOf(page(0));
    EXPECT_DOUBLE_EQ(panel->GetScaleX(), panel->GetScaleY());
    EXPECT_NEAR(sheet.GetLogPageScale(1), 100.0 * m.Width() / 1101, 0.01);

    // fitting sheet 2 leaves sheet 1 where it is
    const QPoint before = at(1);
    sheet.FitHeightToMargins(2);
    EXPECT_EQ(at(1), before);
    g = sheet.GetLogPageRect(2);
    EXPECT_EQ(g.Top, m.Top);
    EXPECT_NEAR(g.Bottom, m.Bottom, 6);  // within a scale step: the group measures one unit more than it is

    sheet.StretchToMargins(1);
    g = sheet.GetLogPageRect(1);
    EXPECT_NEAR(g.Right, m.Right, 2);
    EXPECT_NEAR(g.Bottom, m.Bottom, 2);
    EXPECT_GT(sheet.GetLogPageScaleHeight(1), 100);

    show(2, QStringLiteral("[1,2]"), 2);
    sheet.AlignRight(1);
    EXPECT_EQ(sheet.GetLogPageRect(1).Right, m.Right);
    sheet.AlignLeft(1);
    EXPECT_EQ(sheet.GetLogPageRect(1).Left, m.Left);

    // pending adjustments are carried out when a sheet is shown
    show(2, QStringLiteral("1,2"));
    sheet.SetAdjustFlag(pad_FitWidth);
    sheet.SetCurrentLogPage(2);
    EXPECT_NEAR(sheet.GetLogPageRect(2).Right, m.Right, 6);
    EXPECT_EQ(sheet.LogPages().GetItem(1)->AdjustFlags, 0);
    EXPECT_EQ(sheet.LogPages().GetItem(0)->AdjustFlags, 1 << pad_FitWidth);
}

TEST_F(PrinterSheet, TurningAPageTurnsItsPlace)
{
    show(2, QStringLiteral("[1,2]"), 2);
    sheet.SetPagesAngle(true, 0, 90);
    EXPECT_EQ(page(0)->Angle, 90);
    EXPECT_EQ(sheet.PanelOf(page(0))->Angle(), 90);
    sheet.LayoutLogPage(true, 0);
    // 70 x 50 mm each now
    EXPECT_EQ(at(1).x() - at(0).x(), 700 + 100);
    EXPECT_EQ(sheet.GetLogPageRect(1).Bottom - sheet.GetLogPageRect(1).Top, 500);

    sheet.RotatePages(true, 0, 270);
    EXPECT_EQ(page(0)->Angle, 0);
    sheet.RotatePages(true, 0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(page(0)->Angle, 0);
    // without a selection the page-level turn goes to no page of a two-page sheet
    sheet.RotatePages(false, 1, 90);
    EXPECT_EQ(page(0)->Angle + page(1)->Angle, 0);
    page(1)->SetSelected(true);
    sheet.RotatePages(false, 1, 90);
    EXPECT_EQ(page(0)->Angle, 0);
    EXPECT_EQ(page(1)->Angle, 90);
}

// The pages of a PDF file (0 when there is none).
int pdfPages(const QString& File)
{
    if (!QFile::exists(File))
        return 0;
    const QString info = PdfTool(QStringLiteral("pdfinfo"), {File});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST_F(PrinterSheet, PrintsTheSheetsWithTheirPagesInPlace)
{
    show(2, QStringLiteral("[1,2],2"), 2);
    TPrintJob job(*printer, QStringLiteral("\\\\s1\\p1"));
    ASSERT_TRUE(job.BeginDoc());
    QStringList events;
    sheet.Print(job, {1, 2, 7}, 0, [&](TLogPagesRec* L, TPagesRec* P, const QString&) {
        events << QStringLiteral("%1:%2").arg(L->Number).arg(P ? P->PageNumber : -1);
    });
    ASSERT_TRUE(job.EndDoc());
    EXPECT_EQ(events, QStringList({"1:-1", "1:1", "1:2", "2:-1", "2:2"}));
    const QString file = dir.filePath(QStringLiteral("job.pdf"));
    ASSERT_EQ(pdfPages(file), 2);
    // "Strona n" begins 10 mm into its page; the first page stands at the printable corner
    // (5 mm), the second 60 mm right of it
    const QString bbox = PdfTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                                              QStringLiteral("-l"), QStringLiteral("1"), file, QStringLiteral("-")});
    QList<double> starts;
    for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("xMin=\"([0-9.]+)\"[^>]*>Strona<")).globalMatch(bbox))
        starts << m.captured(1).toDouble() * 25.4 / 72;
    ASSERT_EQ(starts.size(), 2) << bbox.toStdString();
    EXPECT_NEAR(starts[0], 5 + 10, 0.2);
    EXPECT_NEAR(starts[1], 5 + 60 + 10, 0.2);
}

TEST_F(PrinterSheet, AWaitingSheetIsAJobOfItsOwnAfterOk)
{
    ScriptedUi ui;
    show(3, QStringLiteral("S 1,2,3"));
    {
        TPrintJob job(*printer, QStringLiteral("\\\\s1\\p1"));
        ASSERT_TRUE(job.BeginDoc());
        ui->answers = {ID::OK};
        sheet.Print(job, {1, 2, 3}, 0, {});
        EXPECT_FALSE(sheet.PrintBreak());
        ASSERT_TRUE(job.EndDoc());
    }
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Oczekiwanie przed drukowaniem stron(y) 1  (lp.1) - naciśnij OK"));
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("UWAGA !"));
    EXPECT_EQ(PlatformPrinters::FakeJobFiles(),
              QStringList({dir.filePath(QStringLiteral("job.pdf")), dir.filePath(QStringLiteral("job-2.pdf"))}));
    EXPECT_EQ(pdfPages(dir.filePath(QStringLiteral("job.pdf"))), 1);
    EXPECT_EQ(pdfPages(dir.filePath(QStringLiteral("job-2.pdf"))), 2);

    // Cancel stops: nothing further is printed, and the job the run then aborts leaves no file
    ui->answers = {ID::CANCEL};
    TPrintJob job(*printer, QStringLiteral("\\\\s1\\p1"));
    ASSERT_TRUE(job.BeginDoc());
    sheet.Print(job, {1, 2, 3}, 0, {});
    EXPECT_TRUE(sheet.PrintBreak());
    job.Abort();
    EXPECT_EQ(job.Jobs(), 1);
    EXPECT_EQ(PlatformPrinters::FakeJobFiles().size(), 3);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("job-3.pdf"))));
}

}  // namespace
