/*
 * Checks form source elements singly and in their list: lookup by symbol, the highest page,
 * corners and sizes of shapes, the copying of properties between shape classes, and the release of
 * a picture. Elements are built directly in code, and pictures are found in a registry by name,
 * which outlives the element that refers to them.
 */
#include "formmodel/definitions/SourceElement.h"

#include "base/FormUtils.h"

#include <gtest/gtest.h>

namespace {
template <class T>
std::unique_ptr<TSourceElement> element(const char* symbol, int page)
{
    auto e = std::make_unique<T>();
    e->Symbol = QString::fromLatin1(symbol);
    e->Page = page;
    return e;
}
} // namespace

TEST(SourceElementList, PagesAndNameIndex)
{
    TSourceElementList list;
    EXPECT_EQ(list.AddElement(nullptr), -1);
    list.AddElement(element<TSourceField>("41", 1));
    list.AddElement(element<TSourceText>("", 3));
    list.AddElement(element<TSourceCheckBox>("41", 2));
    EXPECT_EQ(list.MaxPage(), 3);
    const auto found = list.FindBySymbol(QStringLiteral("41"));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_STREQ(found[0]->ClassName(), "TSourceField");
    EXPECT_STREQ(found[1]->ClassName(), "TSourceCheckBox");
    EXPECT_EQ(list.FindFirst(QString()), nullptr);

    const auto taken = list.TakeAll();
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_EQ(list.MaxPage(), 0);
    EXPECT_EQ(list.FindFirst(QStringLiteral("41")), nullptr);
}

TEST(SourceElement, CornersAndClassChange)
{
    TSourceRectangle r;
    EXPECT_EQ(r.PenColor, clNone);
    EXPECT_EQ(r.FillColor, clNone);
    r.SetP1(10, 20);
    r.SetP2(5, 8);
    r.SetP1(11, 21);
    EXPECT_EQ(r.FirstX1, 10);  // the first corner given is kept
    r.Normalize();
    // The corners are (11,21) and (5,8) here, so Normalize has to swap both axes. Sizes count both
    // edges: rows 8 to 21 give a height of 14, and a width of 1 puts X2 on X1.
    EXPECT_EQ(QList<int>({r.X1, r.Y1, r.X2, r.Y2}), QList<int>({5, 8, 11, 21}));
    r.SetWidth(1);
    EXPECT_EQ(r.X2, r.X1);
    EXPECT_EQ(r.GetHeight(), 14);

    r.Symbol = QStringLiteral("7");
    r.ShowWhenValue = true;
    r.FieldKeys << QStringLiteral("7/1");
    r.Aliases = std::make_unique<QStringList>(QStringList{QStringLiteral("PITO_Z%n")});
    TSourceEllipse e;
    r.AssignTo(e);
    r.ClearProperties();
    EXPECT_EQ(e.Symbol, QStringLiteral("7"));
    EXPECT_EQ(e.ShowWhenValue, QVariant(true));
    EXPECT_TRUE(e.FieldKeys.isEmpty());  // the description keys and owned lists stay
    EXPECT_TRUE(r.Aliases);
    EXPECT_TRUE(r.Symbol.isEmpty());
}

TEST(SourceElement, ReleasesItsPicture)
{
    ASSERT_TRUE(AddHexPicture(QStringLiteral("0102"), 1, QStringLiteral("LOGO_FIELDS")));
    {
        // The inner block matters: the picture leaves the registry when p is destroyed. The flag
        // is set by hand because AddHexPicture made the registration outside the element.
        TSourcePicture p;
        p.PictureName = QStringLiteral("LOGO_FIELDS");
        p.HoldsPictureReference = true;  // as when the element registered the picture itself
        EXPECT_NE(FindPicture(QStringLiteral("LOGO_FIELDS")), nullptr);
    }
    EXPECT_EQ(FindPicture(QStringLiteral("LOGO_FIELDS")), nullptr);
}
