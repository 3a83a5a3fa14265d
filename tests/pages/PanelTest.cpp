// Page elements and the page panel on a small page with every kind of element.

#include "PageViewTestSupport.h"

#include "formmodel/fields/FormulField.h"
#include "formmodel/definitions/FormulLayers.h"
#include "formmodel/definitions/SourceElement.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/FormulScrollBox.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

void press(QWidget* W, QEvent::Type Type, QPoint At)
{
    QMouseEvent e(Type, QPointF(At), W->mapToGlobal(QPointF(At)), Qt::LeftButton,
                  Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(W, &e);
}

class PageViewPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc = LoadFixtureDocument(QStringLiteral("pages/elements.def"));
        panel = std::make_unique<TFormulPanel>();
        panel->SetActivePage(1);
        panel->SetFormulData(doc.get());
        panel->BuildElements();
    }
    void TearDown() override
    {
        panel.reset();
        doc.reset();
    }
    template <class T>
    std::vector<T*> elementsOf()
    {
        std::vector<T*> out;
        for (int i = 0; i < panel->Elements().Count(); ++i)
            if (auto* e = dynamic_cast<T*>(panel->Elements().Items(i)))
                out.push_back(e);
        return out;
    }
    TFormulElement* byKey(const char* Key) { return panel->Elements().FindByKey(QString::fromLatin1(Key)); }

    std::unique_ptr<TFormulData> doc;
    std::unique_ptr<TFormulPanel> panel;
};

} // namespace

TEST_F(PageViewPanel, BuildsTheSheetFirstAndTheElementsOnTheFirstPaint)
{
    TFormulPanel lazy;
    lazy.SetActivePage(1);
    lazy.SetFormulData(doc.get());
    EXPECT_EQ(lazy.BuildPhase(), 1);
    EXPECT_EQ(lazy.Elements().Count(), 0);
    EXPECT_EQ(lazy.size(), lazy.PagePixelSize() + QSize(1, 1));
    lazy.resize(lazy.size());
    lazy.grab();
    EXPECT_EQ(lazy.BuildPhase(), 2);
    EXPECT_GT(lazy.Elements().Count(), 10);

    // deactivating the document clears the page; activating builds it again
    doc->SetActive(false);
    EXPECT_EQ(lazy.BuildPhase(), 0);
    doc->SetActive(true);
    EXPECT_EQ(lazy.BuildPhase(), 1);
}

TEST_F(PageViewPanel, BuiltAtOnceTheSheetComesWithTheElements)
{
    TFormulPanel atOnce;
    atOnce.SetBuildAtOnce(true);
    atOnce.SetFormulData(doc.get());
    atOnce.SetActivePage(1);
    EXPECT_EQ(atOnce.BuildPhase(), 2);
    EXPECT_EQ(atOnce.Elements().Count(), panel->Elements().Count());
    ASSERT_NE(atOnce.GetSheetElement(), nullptr);
    EXPECT_EQ(atOnce.GetSheetElement(), panel->GetSheetElement());
    EXPECT_EQ(atOnce.PagePixelSize(), panel->PagePixelSize());
    EXPECT_FALSE(atOnce.PagePixelSize().isEmpty());
}

TEST_F(PageViewPanel, ElementsFollowTheScalerRules)
{
    TScaler screen(1920, 5080, 1080, 2860);
    panel->SetScaler(&screen);
    // a rectangle of pen width 3 gets a 1-pixel pen
    const auto rects = elementsOf<TFormulRectangle>();
    const auto framed = std::find_if(rects.begin(), rects.end(), [](TFormulRectangle* r) {
        return r->Source()->PenWidth == 3 && !dynamic_cast<TFormulEllipse*>(r) && !dynamic_cast<TFormulFieldCheckBox*>(r);
    });
    ASSERT_NE(framed, rects.end());
    EXPECT_EQ((*framed)->Shape().PenWidth, 1);

    // a horizontal line of pen width 1 gets a 1-pixel pen and is one pixel wider than its
    // length (the fixture's line from 370, 230)
    int lines = 0;
    for (TFormulLine* l : elementsOf<TFormulLine>()) {
        const TSourceElement* s = l->Source();
        if (s->Y1 != s->Y2 || s->X1 != 370 || s->PenWidth != 1)
            continue;
        ++lines;
        EXPECT_EQ(l->Line().PenWidth, 1);
        EXPECT_EQ(l->ElementRect().width(), screen.LogToDev(s->X2, true) - screen.LogToDev(s->X1, true) + 1);
    }
    EXPECT_EQ(lines, 1);

    // a check box is never visible, its mark frame is
    TFormulElement* box = byKey("6/1");
    ASSERT_NE(dynamic_cast<TFormulFieldCheckBox*>(box), nullptr);  // the box, not its frame
    EXPECT_FALSE(box->ControlVisible());

    // a hidden field has no control but a rectangle for the editor
    TFormulElement* hidden = byKey("5");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->HasControl());
    EXPECT_FALSE(hidden->ElementRect().isNull());

    // a field of 0 lines counts as one line: its font fills the box
    auto* zeroLines = dynamic_cast<TFormulFieldLabel*>(byKey("4"));
    ASSERT_NE(zeroLines, nullptr);
    ASSERT_NE(zeroLines->LabelControl(), nullptr);
    EXPECT_EQ(zeroLines->LabelControl()->DefLineCount, 1);
    EXPECT_GT(CellHeightOf(zeroLines->LabelControl()->Font()), zeroLines->ElementRect().height() / 2);
}

TEST_F(PageViewPanel, FindsTheTopmostElementAtAPoint)
{
    TFormulElement* field = byKey("1");
    ASSERT_NE(field, nullptr);
    const QPoint inside = field->ElementRect().center();
    EXPECT_EQ(panel->Elements().ElementAtPoint(inside, 0, 0, true), field);
    // the background cell under the field was added earlier: the field wins
    TFormulElement* any = panel->Elements().ElementAtPoint(inside, 0, 0, false);
    EXPECT_EQ(any, field);
    EXPECT_EQ(panel->FieldAtPoint(inside, 0, 0), doc->FindField(QStringLiteral("1")));
    // the right and bottom edges count, and the inflation reaches further
    const QRect r = field->ElementRect();
    EXPECT_EQ(panel->Elements().ElementAtPoint(r.bottomRight(), 0, 0, true), field);
    EXPECT_EQ(panel->Elements().ElementAtPoint(r.bottomRight() + QPoint(3, 0), 3, 0, true), field);
    EXPECT_EQ(panel->Elements().ElementAtPoint(QPoint(-50, -50), 0, 0, false), nullptr);
}

TEST_F(PageViewPanel, ZoomPerAxisAndTurnedPages)
{
    const QSize at100 = panel->PagePixelSize();
    int calls = 0;
    panel->OnAfterScale = [&](TFormulPanel*) { ++calls; };
    panel->SetScale(100);
    EXPECT_EQ(calls, 0);
    panel->SetScales(200, 100);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(panel->PagePixelSize().width(), 2 * at100.width(), 1);
    EXPECT_EQ(panel->PagePixelSize().height(), at100.height());

    panel->SetScales(100, 100);
    panel->SetAngle(90);
    panel->SetScales(200, 100);  // zoom swaps the axes of a turned page
    // on screen the turned page is 200 % wide and 100 % high
    EXPECT_NEAR(panel->PagePixelSize().width(), 2 * at100.height(), 2);
    EXPECT_NEAR(panel->PagePixelSize().height(), at100.width(), 2);
    EXPECT_EQ(panel->GetZoomedPageWidth(), 2 * 420);
    panel->SetAngle(-270);
    EXPECT_EQ(panel->Angle(), 90);
    panel->SetDoubleBuffered(true);
    EXPECT_FALSE(panel->DoubleBuffered());
}

TEST_F(PageViewPanel, CorrectionsMoveThePagesOwnElements)
{
    TFormulElement* field = byKey("1");
    ASSERT_NE(field, nullptr);
    const TSourceElement* source = field->Source();
    const int x1 = source->X1, y2 = source->Y2;
    const QStringList lines = {QStringLiteral("1=100~200~300"),                    // three values: height 0
                               QStringLiteral("2=2147483647~2147483647~2147483647~2147483647"),  // absurd
                               QStringLiteral("no-such=1~2~3~4"), QStringLiteral("garbage")};
    panel->SetCorrects(&lines);
    EXPECT_EQ(field->CorrectedRect.Left, 100);
    EXPECT_EQ(field->CorrectedRect.Bottom, 200);
    EXPECT_EQ(field->CorrectedRect.Right, 400);
    // the definition element the documents share is untouched
    EXPECT_EQ(source->X1, x1);
    EXPECT_EQ(source->Y2, y2);
    // clamped to the definitions' range before the sums
    EXPECT_LE(byKey("2")->CorrectedRect.Right, 2000000);
    EXPECT_GT(panel->PagePixelSize().width(), 1000);
    panel->SetCorrects(nullptr);
    EXPECT_TRUE(field->CorrectedRect.IsEmpty());
}

TEST_F(PageViewPanel, LayersShowAndHideTheirElements)
{
    const int data = doc->Layers().FindLayer(QStringLiteral("Dane"));
    ASSERT_GT(data, 0);
    TActiveLayers background;
    background.Add(doc->Layers().FindLayer(QStringLiteral("Tło")));
    panel->SetActiveLayers(&background);
    EXPECT_FALSE(byKey("1")->ControlVisible());
    panel->SetActiveLayers(nullptr);
    EXPECT_TRUE(byKey("1")->ControlVisible());
}

TEST_F(PageViewPanel, DataChangesReachTheLabelsAndCheckMarks)
{
    auto* label = dynamic_cast<TFormulFieldLabel*>(byKey("1"));
    ASSERT_NE(label, nullptr);
    doc->FindField(QStringLiteral("1"))->SetValue(QStringLiteral("Kowalski"));
    EXPECT_EQ(label->LabelControl()->Caption(), QStringLiteral("Kowalski"));

    // the check marks of box 6 show only while it is checked
    const auto marks = [&] {
        int shown = 0;
        for (TFormulLine* l : elementsOf<TFormulLine>())
            if (l->Source()->ShowWhenSymbol == QLatin1String("6") && l->ControlVisible())
                ++shown;
        return shown;
    };
    EXPECT_EQ(marks(), 0);
    doc->FindField(QStringLiteral("6"), QStringLiteral("1"))->SetChecked(true);
    EXPECT_EQ(marks(), 2);
}

// Amounts set as typed (as a data text, an import, D-Bus and a paste set them) are drawn as the
// field writes amounts, the value kept as typed.
TEST_F(PageViewPanel, TypedAmountsAreDrawnInTheFieldsFormat)
{
    auto* label = dynamic_cast<TFormulFieldLabel*>(byKey("2"));
    ASSERT_NE(label, nullptr);
    for (const auto& [typed, drawn] : {std::pair{"96000", "96 000,00"}, {"96000.50", "96 000,50"}, {"15zl", "15zl"}}) {
        doc->FindField(QStringLiteral("2"))->SetValue(QLatin1String(typed));
        EXPECT_EQ(label->LabelControl()->Caption(), QLatin1String(drawn)) << typed;
        EXPECT_EQ(doc->FindField(QStringLiteral("2"))->GetValueText(), QLatin1String(typed));
    }
}

TEST_F(PageViewPanel, APressInsideAContainerNeitherSelectsNorDrags)
{
    TFormulScrollBox box;
    TFormulPanel inside(&box);
    inside.SetParentScrollBox(&box);
    inside.AutoSelected = true;
    inside.resize(50, 50);
    press(&inside, QEvent::MouseButtonPress, QPoint(5, 5));
    press(&inside, QEvent::MouseButtonRelease, QPoint(5, 5));
    EXPECT_FALSE(inside.Selected());

    TFormulPanel alone;
    alone.resize(50, 50);
    press(&alone, QEvent::MouseButtonPress, QPoint(5, 5));
    EXPECT_TRUE(alone.Selected());
}

// A page shown part by part (scrolled to) ends as the page painted whole, pixel for pixel,
// texts fitted to their boxes included.
TEST_F(PageViewPanel, APagePaintedPartByPartIsThePagePaintedWhole)
{
    const auto paint = [&](TFormulPanel& Panel, const std::vector<QRect>& Parts) {
        Panel.resize(Panel.PagePixelSize() + QSize(1, 1));
        QImage image(Panel.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        for (const QRect& part : Parts) {
            QPainter p(&image);
            p.setClipRect(part.isNull() ? image.rect() : part);
            Panel.PaintPage(p, part);
        }
        return image;
    };
    const QImage whole = paint(*panel, {QRect()});
    TFormulPanel parted;
    parted.SetActivePage(1);
    parted.SetFormulData(doc.get());
    parted.BuildElements();
    const QSize size = parted.PagePixelSize() + QSize(1, 1);
    const int w = size.width(), h = size.height();
    const QImage pieces = paint(parted, {QRect(0, 0, w, h / 3), QRect(0, h / 4, w / 2, h / 2),
                                         QRect(w / 3, h / 3, w - w / 3, h - h / 3), QRect(0, 0, w, h)});
    EXPECT_EQ(pieces, whole);
    EXPECT_NE(whole.pixel(w / 2, h / 2), QColor(Qt::black).rgb());
}
