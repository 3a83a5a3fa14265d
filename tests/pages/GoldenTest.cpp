// Pages compared with golden images: every kind of element at two zooms, and page 1 of
// PIT-37 with the fixture set's data.

#include "PageViewTestSupport.h"
#include "TestSupport.h"

#include "formmodel/document/FormulData.h"
#include "formmodel/document/FormulDocList.h"
#include "formmodel/fields/FormulField.h"
#include "sets/BatchText.h"
#include "shell/frame/FormulWindowFrame.h"

#include <gtest/gtest.h>

// Each test fills a form document, renders page 1 to an image and compares that with a stored
// golden image by name. The first sets field values directly on a loaded definition; the second
// reads a text data set and opens it through the frame window, so reading and loading are
// exercised before drawing.
TEST(PageViewGolden, EveryKindOfElementAtTwoZooms)
{
    auto doc = LoadFixtureDocument(QStringLiteral("pages/elements.def"));
    doc->FindField(QStringLiteral("1"))->SetValue(QStringLiteral("Kowalska-Żółkiewska Jadwiga"));
    doc->FindField(QStringLiteral("2"))->SetValue(QStringLiteral("1234,5"));
    doc->FindField(QStringLiteral("3"))->SetValue(QStringLiteral("12"));
    doc->FindField(QStringLiteral("4"))->SetValue(QStringLiteral("pole bez liczby wierszy"));
    doc->FindField(QStringLiteral("6"), QStringLiteral("1"))->SetChecked(true);
    // The values are set once and rendered twice, against elements_100 and elements_200; EXPECT
    // lets the second zoom run even if the first differs.
    for (const int zoom : {100, 200}) {
        const QImage page = RenderPage(doc.get(), 1, zoom);
        EXPECT_TRUE(MatchesGolden(page, QStringLiteral("elements_%1").arg(zoom)));
    }
}

TEST(PageViewGolden, Pit37FirstPageWithTheFixtureSet)
{
    TBatchText text = ReadBatchText(FixturePath(QStringLiteral("shell/pit37_set.txt")));
    ASSERT_TRUE(text.Error.isEmpty()) << text.Error.toStdString();
    QStringList& lines = text.Lines;
    TFrame_FormulWindow frame;
    ASSERT_TRUE(frame.OpenData(QString(), &lines, {}));
    // ASSERT stops the test here, so GetData(0) is reached only when the list holds exactly one
    // document.
    ASSERT_EQ(frame.Documents().Count(), 1);
    TFormulData* doc = frame.Documents().GetData(0);
    const QImage page = RenderPage(doc, 1, 100);
    // 210 mm / 25.4 * 96 = 793.7 and 297 mm / 25.4 * 96 = 1122.5, rounded to 794 and 1123.
    EXPECT_EQ(page.size(), QSize(794, 1123));  // A4 at 96 dots per inch
    EXPECT_TRUE(MatchesGolden(page, QStringLiteral("pit37_page1")));
}
