// A declaration set opened as the batch switch DTX opens it, in a real document window.

#include "PageViewTestSupport.h"
#include "TestSupport.h"

#include "formmodel/document/FormulData.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/FormulScrollBox.h"
#include "shell/app/FormWindow.h"
#include "shell/app/MainForm.h"
#include "sets/FormulUtils.h"
#include "shell/frame/FormulWindowFrame.h"

#include "base/QelUtils.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Opens the set in its window, takes one image of the whole window and judges the drawing by its
// pixels: the boxes of three fields on page 2 must hold dark ink, and the row three pixels below
// each must hold none. The page has to be scrolled into view and the pending events handled before
// the image is taken, because the boxes are looked up in it by window coordinates.
TEST(PageViewWindow, TheTypedAmountsShowInsideTheirBoxes)
{
    TOpenedPit37Set opened;
    TForm_FormWindow* window = opened.Window;
    ASSERT_NE(window, nullptr);

    TFrame_FormulWindow* frame = window->FormulWindowFrame();
    TFormulScrollBox* view = frame->CurrentView;
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Panels().Count(), 4);
    EXPECT_EQ(view->Scale(), TFormulScrollBox::Fit);  // no scale setting: fit to the width
    view->ScrollToPage(2);
    QApplication::processEvents();
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // TAVO_SHOT_DIR keeps the screenshot for a look at it
    if (const QString keep = qEnvironmentVariable("TAVO_SHOT_DIR"); !keep.isEmpty())
        shot.save(keep + QStringLiteral("/pit37_window.png"));

    TFormulPanel* page2 = view->FindPagePanel(2);
    ASSERT_NE(page2, nullptr);
    for (const char* key : {"37", "38", "40"}) {
        TFormulElement* e = page2->Elements().FindByKey(QString::fromLatin1(key));
        ASSERT_NE(e, nullptr) << key;
        auto* label = dynamic_cast<TFormulFieldLabel*>(e);
        ASSERT_TRUE(label && label->LabelControl()) << key;
        EXPECT_FALSE(label->LabelControl()->Caption().isEmpty()) << key;
        // The element's rectangle is in the panel's coordinates and the image in the window's, so
        // the corner is mapped and the size kept.
        const QRect box(page2->mapTo(window, e->ElementRect().topLeft()), e->ElementRect().size());
        ASSERT_TRUE(shot.rect().contains(box)) << key;
        int ink = 0, inkAround = 0;
        // QRect::bottom() is top + height - 1, hence <=: a box at 100, 20 high, is read from row
        // 100 to 119.
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                ink += qGray(shot.pixel(x, y)) < 100;
        // nothing of the amount spills below the box
        for (int x = box.left(); x <= box.right(); ++x)
            inkAround += qGray(shot.pixel(x, box.bottom() + 3)) < 100;
        EXPECT_GT(ink, 20) << key;
        EXPECT_EQ(inkAround, 0) << key;
    }
}
