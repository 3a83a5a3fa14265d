// Page panels: scales, the page shown, the adjust modes, finding fields under a point, the
// rectangles given to fields for finding them, and the conversions between pixels and page
// coordinates; the preview's panels of a sheet.

#include "PrintTestSupport.h"

#include "layoutlib/model/Kvd2Canvas.h"
#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/model/Kvd2Graphics.h"
#include "layoutlib/print/PagePanels.h"
#include "layoutlib/print/Printers.h"
#include "layoutlib/print/viewers/PrintDocumentViewer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace formqel;

namespace {

// The form of every element kind: page 1 with the fields, pages 2 and 3 plain.
struct ElementsSet {
    ElementsSet()
    {
        formuls.LoadFromStrings(LayoutFixture(QStringLiteral("elements.kvd2")));
        AddDocument(formuls, QStringLiteral("D1"), QStringLiteral("TEST1"), QStringLiteral("1"));
        def = formuls.FormulDefinitionBySymbol(QStringLiteral("TEST1"), QStringLiteral("1"));
    }
    // A panel of page Page of the document at 100 %.
    TKVD2VCLPagePanel* panel(int Page, QWidget* Parent = nullptr)
    {
        auto* p = new TKVD2VCLPagePanel(Parent);
        p->SetVCLFormuls(&formuls);
        p->SetFormulDefSymbol(QStringLiteral("TEST1"));
        p->SetFormulDefVersion(QStringLiteral("1"));
        p->SetFormulDataID(QStringLiteral("D1"));
        p->SetPageNum(Page);
        p->SetPageDefID(Page);
        return p;
    }
    TKVD2FieldDefinition* field(const char* Symbol)
    {
        TKVD2DataFieldsDefinitions* defs = def->FormulDesign()->FieldsDefinitions();
        for (int i = 0; i < defs->Count(); ++i)
            if (defs->Fields(i)->Symbol == QLatin1String(Symbol))
                return defs->Fields(i);
        return nullptr;
    }
    TKVD2VCLFormuls formuls;
    TKVD2FormulDefinition* def = nullptr;
};

int inkIn(const QImage& Image)
{
    int ink = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (QColor(Image.pixel(x, y)).lightness() < 100)
                ++ink;
    return ink;
}

} // namespace

TEST(FormQelPrintPanels, ScalesPagesAndAdjustModes)
{
    ElementsSet s;
    std::unique_ptr<TKVD2VCLPagePanel> p(s.panel(1));
    // a scale not above zero is stored as 1
    for (double bad : {0.0, -5.0, std::nan("")}) {
        p->SetScaleX(bad);
        p->SetScaleY(bad);
        EXPECT_EQ(p->ScaleX(), 1.0) << bad;
        EXPECT_EQ(p->ScaleY(), 1.0) << bad;
    }
    p->SetScaleX(100);
    p->SetScaleY(100);
    // the page's drawn size in 0.01 mm, and in pixels at the panel's resolution
    const QSize log = p->SizeOrgLog();
    EXPECT_GT(log.width(), 19000);
    EXPECT_GT(log.height(), 28000);
    const QRect r100 = p->GetRect({100, 100});
    const TRect drawn = p->PagePainter()->GetRectLog(true);
    EXPECT_EQ(drawn.Right, log.width());
    EXPECT_NEAR(r100.width(), (drawn.Right - drawn.Left) * p->logicalDpiX() / 2540.0, 2);
    EXPECT_NEAR(p->SizeOrg().width(), log.width() * p->logicalDpiX() / 2540.0, 2);
    // a panel told to show another page shows it (its painter is made anew)
    EXPECT_EQ(p->PageDefinition()->ID(), 1);
    p->SetPageDefID(2);
    p->SetPageNum(2);
    ASSERT_NE(p->PageDefinition(), nullptr);
    EXPECT_EQ(p->PageDefinition()->ID(), 2);
    p->SetPageDefID(99);
    EXPECT_EQ(p->PageDefinition(), nullptr);
    EXPECT_TRUE(p->GetRect({100, 100}).isNull());
    p->SetPageDefID(1);
    // the adjust modes: all three on, both scales follow the width
    p->resize(210, 150);
    p->SetAdjustVert(true);
    EXPECT_NEAR(p->ScaleY(), 150.0 / r100.height() * 100, 0.5);
    p->SetAdjustHorz(true);
    EXPECT_NEAR(p->ScaleX(), 210.0 / r100.width() * 100, 0.5);
    EXPECT_EQ(p->ScaleX(), p->ScaleY());
    // an auto-sized panel takes its page's size once, without adjusting again
    p->SetAdjustHorz(false);
    p->SetAdjustVert(false);
    p->SetScaleX(50);
    p->SetScaleY(50);
    p->AutoSize = true;
    p->SetMarginX(3);
    p->SetMarginY(4);
    EXPECT_TRUE(p->AdjustPanelSize());
    const QRect r50 = p->GetRect({50, 50});
    EXPECT_EQ(p->size(), QSize(r50.width() + 6, r50.height() + 8));
    EXPECT_EQ(p->ScaleX(), 50);
    EXPECT_FALSE(p->AdjustPanelSize());
    EXPECT_EQ(p->DXY(), QPoint(3, 4) - r50.topLeft());
    // pixels and page coordinates both ways
    const QPoint lp(11200, 4100);
    EXPECT_LE((p->DPToLP(p->LPToDP(lp)) - lp).manhattanLength(), 60);
    // a placeholder keeps the page beside it for its size but reads as none
    TKVD2VCLSimulatingPagePanel ph;
    ph.SetVCLFormuls(&s.formuls);
    ph.SetFormulDefSymbol(QStringLiteral("TEST1"));
    ph.SetFormulDefVersion(QStringLiteral("1"));
    ph.SetPageDefID(1);
    EXPECT_EQ(ph.PageDefID(), 0);
    EXPECT_TRUE(ph.IsPlaceholder());
    EXPECT_EQ(ph.GetRect({100, 100}), r100);
}

TEST(FormQelPrintPanels, FieldsAreFoundUnderAPointAndEachGetsARectangleNeverSaved)
{
    ElementsSet s;
    std::unique_ptr<TKVD2VCLPagePanel> p(s.panel(1));
    p->resize(p->GetWindowRect({100, 100}).size());
    p->AdjustPanelSize();
    TKVD2FieldDefinition* surname = s.field("P2");
    TKVD2FieldDefinition* id = s.field("P1");
    ASSERT_TRUE(surname && id);
    // P1 has a field rectangle of its own on the page; P2 has none yet
    TRect rect;
    bool own = false;
    ASSERT_TRUE(p->FindEditorRect(id, rect, own));
    EXPECT_TRUE(own);
    EXPECT_EQ(rect, (TRect{1200, 4100, 6700, 4700}));
    ASSERT_TRUE(p->FindEditorRect(surname, rect, own));
    EXPECT_FALSE(own);
    const int before = surname->GraphicElementCount();
    p->AppendFieldsRectangle();
    ASSERT_EQ(surname->GraphicElementCount(), before + 1);
    auto* made = dynamic_cast<TKVD2FieldRectangle*>(p->PageDefinition()->ElementByID(surname->GetGraphicElementID(before)));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->Has(bgs_noSave));
    EXPECT_EQ(made->FieldSymbol, QStringLiteral("P2"));
    EXPECT_EQ(PointsBoundsRect(made->XY()), rect);
    // a second panel of the page adds nothing more; P1 never got one
    std::unique_ptr<TKVD2VCLPagePanel> again(s.panel(1));
    const int p1Count = id->GraphicElementCount();
    again->AppendFieldsRectangle();
    EXPECT_EQ(surname->GraphicElementCount(), before + 1);
    EXPECT_EQ(id->GraphicElementCount(), p1Count);
    // the layout written back keeps no trace of it
    QStringList saved;
    s.def->SaveToStrings(saved, true, false);
    EXPECT_EQ(saved.join(QLatin1Char('\n')).count(QStringLiteral("<FS>P2</FS>")), 0);
    // under the surname's label: P2 alone; on blank paper: nothing
    std::vector<TKVD2FieldDefinition*> fields;
    p->GetFieldsByPoint(p->LPToDP(QPoint(15000, 4400)), fields);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0], surname);
    fields.clear();
    p->GetFieldsByPoint(p->LPToDP(QPoint(15000, 25000)), fields);
    EXPECT_TRUE(fields.empty());
    // the layers of the page, each once
    QStringList layers;
    p->GetLayers(layers);
    layers.sort();
    EXPECT_EQ(layers, (QStringList{QStringLiteral("dt=Dane"), QStringLiteral("tl=Tło")}));
}

TEST(FormQelPrintPanels, APanelPaintsOnScreenAndForAPrinterAndChangedElementsRepaint)
{
    ElementsSet s;
    std::unique_ptr<TKVD2VCLPagePanel> p(s.panel(1));
    p->SetScaleX(50);
    p->SetScaleY(50);
    p->resize(p->GetWindowRect({50, 50}).size());
    const QImage shot = p->grab().toImage();
    EXPECT_GT(inkIn(shot), 500);
    // off screen for a printer: the measuring pass draws nothing, the second draws the page
    QImage printed(p->size(), QImage::Format_RGB32);
    printed.fill(Qt::white);
    p->ToPrinter = true;
    p->NoPaintTransformOnly = true;
    {
        QPainter painter(&printed);
        p->PaintPage(&painter, nullptr);
    }
    EXPECT_EQ(inkIn(printed), 0);
    p->NoPaintTransformOnly = false;
    {
        QPainter painter(&printed);
        p->PaintPage(&painter, nullptr);
    }
    EXPECT_GT(inkIn(printed), 500);
    // without a set, a page or a painter: the background alone, searches empty
    TKVD2VCLPagePanel empty;
    empty.resize(50, 50);
    EXPECT_EQ(inkIn(empty.grab().toImage()), 0);
    std::vector<TKVD2FieldDefinition*> none;
    empty.GetFieldsByPoint(QPoint(5, 5), none);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(empty.DPToLP(QPoint(7, 9)), QPoint(7, 9));
    // the surname changed: only its element is repainted
    TKVD2CustomFieldData* v = s.formuls.FormulDataByID(QStringLiteral("D1"))->FieldDataList().ItemBySymbol(QStringLiteral("P2"));
    ASSERT_NE(v, nullptr);
    v->SetValue(0, QStringLiteral("NOWAK"));
    p->RepaintElementsByID({12, 424242}, true);
    const QImage after = p->grab().toImage();
    EXPECT_NE(after, shot);
}

// Figures that draw the next one twice, 22 deep: the panel shows at once, nothing of the page
// drawn, the reason in red in its place.
TEST(FormQelPrintPanels, APagePastTheDrawingBudgetShowsTheReasonInItsPlace)
{
    TKVD2VCLFormuls formuls;
    formuls.LoadFromStrings(LayoutFixture(QStringLiteral("doubling/T.KVD2")));
    AddDocument(formuls, QStringLiteral("D1"), QStringLiteral("T"), QStringLiteral("1"));
    TKVD2VCLPagePanel p;
    p.SetVCLFormuls(&formuls);
    p.SetFormulDefSymbol(QStringLiteral("T"));
    p.SetFormulDefVersion(QStringLiteral("1"));
    p.SetFormulDataID(QStringLiteral("D1"));
    p.SetPageNum(1);
    p.SetPageDefID(1);
    p.SetScaleX(50);
    p.SetScaleY(50);
    p.resize(p.GetWindowRect({50, 50}).size());
    const QImage shot = p.grab().toImage();
    ASSERT_TRUE(p.PagePainter());
    EXPECT_TRUE(p.PagePainter()->Refused());
    EXPECT_EQ(p.PagePainter()->MetaGraphic()->RecordCount(), 0);
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            red += QColor(shot.pixel(x, y)).red() > 150 && QColor(shot.pixel(x, y)).green() < 100;
    EXPECT_GT(red, 10);
}

TEST(FormQelViewer, ThePreviewShowsTheSheetsPagesAsPanelsAnEmptySideHidden)
{
    ElementsSet s;
    TKVD2VCLPrintDocumentViewer preview;
    auto* pdf = new TTARVIKLIBPDFPrinter();
    pdf->OpenFolderAfterSave = false;
    preview.SetPrinter(pdf);
    preview.SetVCLFormuls(&s.formuls);
    int sheet = 1;
    preview.OnGetPageToPrint = [&](int& PageNum, int& PageIndex) {
        PageNum = sheet;
        PageIndex = sheet - 1;
    };
    preview.resize(400, 300);
    // one page on the sheet, inside it
    preview.UpdateAndRepaint(false);
    ASSERT_EQ(preview.PagePanelsCount(), 1);
    TKVD2VCLCustomPagePanel* page1 = preview.PagePanels(0);
    EXPECT_EQ(page1->PageDefID(), 1);
    EXPECT_FALSE(page1->isHidden());
    EXPECT_TRUE(preview.SheetRect().contains(page1->geometry()));
    // dual mode, the second pair: page 3 beside an empty side, which keeps page 3's size hidden
    preview.DualPagesMode = true;
    sheet = 2;
    preview.UpdateAndRepaint(false);
    ASSERT_EQ(preview.PagePanelsCount(), 2);
    TKVD2VCLCustomPagePanel* page3 = preview.PagePanels(0);
    TKVD2VCLCustomPagePanel* empty = preview.PagePanels(1);
    EXPECT_EQ(page3->PageDefID(), 3);
    EXPECT_FALSE(page3->isHidden());
    EXPECT_TRUE(empty->IsPlaceholder());
    EXPECT_TRUE(empty->isHidden());
    EXPECT_EQ(empty->SizeOrgLog(), page3->SizeOrgLog());
    // the same sheet again keeps its panels; no sheet shows none
    preview.UpdateAndRepaint(true);
    EXPECT_EQ(preview.PagePanels(0), page3);
    sheet = 0;
    preview.UpdateAndRepaint(false);
    EXPECT_EQ(preview.PagePanelsCount(), 0);
}
