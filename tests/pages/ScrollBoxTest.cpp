// The page container: arranging, captions, zoom, fit, scrolling and marks.

#include "PageViewTestSupport.h"

#include "formmodel/fields/FormulField.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/FormulScrollBox.h"

#include <QCoreApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Three pages of the small test page.
QStringList threePages()
{
    QStringList lines = FixtureDefinitionLines(QStringLiteral("pages/elements.def"));
    for (int page = 2; page <= 3; ++page)
        lines << QStringLiteral("[KARTKA]") << QStringLiteral("NRSTR=%1").arg(page) << QStringLiteral("P1.X=0")
              << QStringLiteral("P1.Y=0") << QStringLiteral("SZER=700") << QStringLiteral("WYS=420")
              << QStringLiteral("[POLE]") << QStringLiteral("NRSTR=%1").arg(page) << QStringLiteral("P1.X=30")
              << QStringLiteral("P1.Y=30") << QStringLiteral("SZER=300") << QStringLiteral("WYS=46")
              << QStringLiteral("NRP=%1").arg(page * 10) << QStringLiteral("TYPPOLA=0") << QStringLiteral("MAXLINII=1");
    return lines;
}

class PageViewContainer : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc = std::make_unique<TFormulData>();
        doc->LoadDefinition(threePages(), 2, 1);
        caption.setText(QStringLiteral("x"));
        box = std::make_unique<TFormulScrollBox>();
        box->resize(600, 200);
        box->SetPageNumberCaption(&caption);
        box->SetFormulData(doc.get());
        doc->SetActive(true);
        box->show();
    }
    void TearDown() override
    {
        box.reset();
        doc.reset();
    }
    TFormulPanel* panel(int Page) { return box->FindPagePanel(Page); }

    std::unique_ptr<TFormulData> doc;
    TPageNumLabel caption;
    std::unique_ptr<TFormulScrollBox> box;
};

} // namespace

TEST_F(PageViewContainer, ArrangesPagesTopDownWithCaptionsAbove)
{
    ASSERT_EQ(box->Panels().Count(), 3);
    EXPECT_EQ(panel(1)->pos(), QPoint(10, 10));
    EXPECT_EQ(panel(2)->y(), panel(1)->geometry().bottom() + 1 + 25);
    EXPECT_EQ(panel(2)->x(), 10);
    for (int page = 1; page <= 3; ++page) {
        QWidget* c = panel(page)->PageNumberCaption();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->geometry().bottom() + 1, panel(page)->y() - 1);
    }
    // an empty template shows the page number alone
    EXPECT_EQ(static_cast<QLabel*>(panel(2)->PageNumberCaption())->text(), QStringLiteral("2"));

    box->SetPageNumberTemplate(QStringLiteral("Strona %s / %s"));
    box->CreatePanels(false);
    EXPECT_EQ(static_cast<QLabel*>(panel(3)->PageNumberCaption())->text(), QStringLiteral("Strona 3 / 3"));
}

TEST_F(PageViewContainer, ZoomsWithinTenToAThousandPercent)
{
    box->SetScale(980);
    box->Zoom(50);
    EXPECT_EQ(box->Scale(), 1000);
    EXPECT_EQ(panel(1)->GetScaleX(), 1000);
    box->SetScale(40);
    box->Zoom(-50);
    EXPECT_EQ(box->Scale(), 10);
    box->SetScaleHeight(200);
    EXPECT_EQ(panel(2)->GetScaleY(), 20);

    // fit: pages as wide as the view (less 4 pixels), and with two columns half of it
    box->SetScaleHeight(100);
    box->SetScale(TFormulScrollBox::Fit);
    QCoreApplication::processEvents();
    const int client = box->viewport()->width();  // less the vertical scroll bar the pages need
    EXPECT_TRUE(box->verticalScrollBar()->isVisible());
    EXPECT_NEAR(panel(1)->width() - 1, client - 4, 2);
    box->SetColCount(2);
    QCoreApplication::processEvents();
    EXPECT_NEAR(panel(1)->width() - 1, box->viewport()->width() / 2 - 4, 2);
    EXPECT_EQ(panel(2)->y(), panel(1)->y());

    // zooming from fit starts at the fitted scale
    box->SetColCount(1);
    box->SetScale(TFormulScrollBox::Fit);
    const double fitted = panel(1)->GetScaleX();
    box->Zoom(10);
    EXPECT_NEAR(box->Scale(), fitted + 10, 1e-6);
}

// Zooming in and out keeps the page point in the middle of the view where it was.
TEST_F(PageViewContainer, ZoomKeepsThePointInTheMiddle)
{
    box->SetScale(300);
    QCoreApplication::processEvents();
    const QSize view = box->viewport()->size();
    const QPoint middle(view.width() / 2, view.height() / 2);
    // the middle of page 1 in the middle of the view
    const QPoint centre = panel(1)->geometry().center();
    box->horizontalScrollBar()->setValue(centre.x() - middle.x());
    box->verticalScrollBar()->setValue(centre.y() - middle.y());
    const auto shownAt = [&] {
        return panel(1)->geometry().center() - QPoint(box->horizontalScrollBar()->value(), box->verticalScrollBar()->value());
    };
    ASSERT_LE((shownAt() - middle).manhattanLength(), 2);
    for (double delta : {50.0, -100.0}) {
        box->Zoom(delta);
        QCoreApplication::processEvents();
        EXPECT_LE((shownAt() - middle).manhattanLength(), 4) << delta;
    }
}

// A view at its top stays at its top through a new scale, a fit and a new arrangement: the
// first page's caption, in the margin above it, stays in sight.
TEST_F(PageViewContainer, TheTopOfTheViewKeepsTheFirstCaptionInSight)
{
    // (a margin that holds the caption, as the miniatures' strip has)
    box->SetTopMarg(caption.sizeHint().height() + 2);
    box->SetScale(100);
    box->SetScrollPos(QPoint(0, 0));
    const auto captionShown = [&] {
        return panel(1)->PageNumberCaption()->y() >= box->ScrollPos().y();
    };
    ASSERT_TRUE(captionShown());
    box->SetScale(TFormulScrollBox::Fit);
    QCoreApplication::processEvents();
    EXPECT_EQ(box->ScrollPos().y(), 0);
    box->SetScale(150);
    QCoreApplication::processEvents();
    EXPECT_EQ(box->ScrollPos().y(), 0);
    EXPECT_TRUE(captionShown());
    // in the gap above page 2 the view keeps the gap above it
    box->SetScrollPos(QPoint(0, panel(2)->y() - 20));
    const int gap = panel(2)->y() - box->ScrollPos().y();
    box->SetScale(120);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel(2)->y() - box->ScrollPos().y(), gap);
}

// Two columns and back, at a fitted or a fixed scale: the page at the top and the spot of it
// stay where the user was.
TEST_F(PageViewContainer, TwoColumnsAndBackKeepThePlace)
{
    for (double scale : {double(TFormulScrollBox::Fit), 60.0}) {
        box->SetColCount(1);
        box->SetScale(scale);
        QCoreApplication::processEvents();
        box->ScrollToPage(2);
        box->SetScrollPos(box->ScrollPos() + QPoint(0, 30));
        const QPoint before = box->ScrollPos();
        ASSERT_EQ(box->GetCurrentPage(), 2) << scale;

        box->SetColCount(2);
        QCoreApplication::processEvents();
        EXPECT_EQ(panel(2)->y(), panel(1)->y()) << scale;
        // the row of page 2 is shown
        EXPECT_LE(box->ScrollPos().y(), panel(2)->geometry().bottom()) << scale;
        EXPECT_GE(box->ScrollPos().y(), panel(2)->y() - 25) << scale;

        box->SetColCount(1);
        QCoreApplication::processEvents();
        EXPECT_EQ(box->GetCurrentPage(), 2) << scale;
        EXPECT_NEAR(box->ScrollPos().y(), before.y(), 2) << scale;

        // scrolled in two columns towards page 3, one column shows the page that was at the top
        box->SetColCount(2);
        QCoreApplication::processEvents();
        box->ScrollToPage(3);
        const int shown = box->GetCurrentPage();
        EXPECT_EQ(shown, scale == TFormulScrollBox::Fit ? 3 : 1) << scale;  // small pages: the view ends lower
        box->SetColCount(1);
        QCoreApplication::processEvents();
        EXPECT_EQ(box->GetCurrentPage(), shown) << scale;
    }
}

TEST_F(PageViewContainer, ScrollsToPagesAndFindsFields)
{
    box->SetScale(100);
    box->ScrollToPage(2);
    EXPECT_EQ(box->ScrollPos().y(), panel(2)->y() - 25);
    box->ScrollToPage(1);
    EXPECT_EQ(box->ScrollPos().y(), 0);
    EXPECT_EQ(box->GetCurrentPage(), 1);

    int scrolls = 0;
    box->OnScroll = [&](TFormulScrollBox*) { ++scrolls; };
    box->SetScrollPos(QPoint(0, 60));
    EXPECT_EQ(scrolls, 1);
    box->SetScrollPos(QPoint(0, 60));
    EXPECT_EQ(scrolls, 1);  // a position already there tells nobody

    panel(1)->BuildElements();
    TFormulElement* e = panel(1)->Elements().FindByKey(QStringLiteral("1"));
    ASSERT_NE(e, nullptr);
    const QPoint at = panel(1)->pos() + e->ElementRect().center();
    EXPECT_EQ(box->FieldAtPoint(at, 0, 0), doc->FindField(QStringLiteral("1")));
    EXPECT_EQ(box->PanelAtPoint(at, 0, 0), panel(1));
    EXPECT_EQ(box->PanelAtPoint(QPoint(5, 5), 0, 0), nullptr);
    EXPECT_EQ(box->PanelAtPoint(QPoint(5, 12), 6, 0), panel(1));

    const QRect visible = box->GetVisibleRect(panel(1));
    EXPECT_FALSE(visible.isEmpty());
    EXPECT_EQ(box->GetVisibleRect(nullptr), QRect());
}

TEST_F(PageViewContainer, MarksFieldsAndUnmarksThemAll)
{
    std::vector<TFormulField*> fields = {doc->FindField(QStringLiteral("1")), doc->FindField(QStringLiteral("2")),
                                         doc->FindField(QStringLiteral("20"))};
    int frames = 0;
    box->OnChangeControlFrame = [&](TFormulScrollBox*, TFormulField*, TFormulElement*) { ++frames; };
    for (TFormulField* f : fields) {
        ASSERT_NE(f, nullptr);
        box->MarkField(f, true);
        EXPECT_TRUE(box->IsMarked(f));
    }
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(panel(2)->Elements().FindByKey(QStringLiteral("20"))->MarkState(), 1);
    box->UnmarkAll();
    EXPECT_EQ(frames, 6);
    for (TFormulField* f : fields)
        EXPECT_FALSE(box->IsMarked(f));
    EXPECT_EQ(panel(1)->Elements().FindByKey(QStringLiteral("1"))->MarkState(), 0);
}

TEST_F(PageViewContainer, ClosingTheDocumentClearsThePages)
{
    doc->SetActive(false);
    EXPECT_EQ(box->Panels().Count(), 0);
    doc->SetActive(true);
    EXPECT_EQ(box->Panels().Count(), 3);
    // the document goes first: the view forgets it
    doc->SetActive(false);
    doc.reset();
    box->CreatePanels(false);
    EXPECT_EQ(box->Panels().Count(), 0);
}

TEST_F(PageViewContainer, AHiddenViewBuildsItsPagesWhenFirstShownOrAskedFor)
{
    // a second view of the active document, not shown: its pages wait
    TFormulScrollBox hidden;
    hidden.resize(600, 200);
    const auto built = [&hidden] {
        std::vector<TFormulPanel*> panels;
        for (QWidget* w : hidden.findChildren<QWidget*>())
            if (auto* p = dynamic_cast<TFormulPanel*>(w))
                panels.push_back(p);
        return panels;
    };
    hidden.SetFormulData(doc.get());
    EXPECT_TRUE(built().empty());
    // what is set on the view meanwhile reaches the pages once they are built
    TFormulField* field = doc->FindField(QStringLiteral("20"));
    ASSERT_NE(field, nullptr);
    hidden.MarkField(field, true);
    hidden.SetAngle(90);
    hidden.SetScale(50);
    EXPECT_TRUE(built().empty());
    hidden.show();
    ASSERT_EQ(built().size(), 3);
    for (TFormulPanel* p : built()) {
        EXPECT_EQ(p->Angle(), 90);
        EXPECT_EQ(p->GetScaleX(), 50);
    }
    EXPECT_TRUE(hidden.IsMarked(field));
    EXPECT_EQ(hidden.FindPagePanel(2)->Elements().FindByKey(QStringLiteral("20"))->MarkState(), 1);

    // activated again while hidden: a look-up builds the pages it asks for
    hidden.hide();
    doc->SetActive(false);
    doc->SetActive(true);
    EXPECT_TRUE(built().empty());
    EXPECT_EQ(box->Panels().Count(), 3);  // the view shown builds at once
    ASSERT_NE(hidden.FindPagePanel(3), nullptr);
    EXPECT_EQ(built().size(), 3);
}
