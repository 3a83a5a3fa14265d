// Page order of several pages on a sheet, the turning transform and the colour-map pass.

#include "base/QelUtils2.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// One row is a call and the exact text it must give. The flags are OR-ed bits: the booklet or
// sequential kind plus the sheet order.
struct OrderCase {
    quint16 perSheet;
    quint8 flags;
    int first, last;
    const char* expected;
};

} // namespace

TEST(PageViewPageOrder, BuildsTheSheetsOfEveryOrder)
{
    using namespace NUp;
    // A bracket holds one side of a sheet and an empty slot is a page past the end. A two-sided
    // booklet of pages 1 to 5 is laid out as if it had 8: the sides 8,1 2,7 6,3 4,5 lose 6, 7 and
    // 8, which leaves ", 1", " 2,", ", 3" and " 4, 5".
    const OrderCase cases[] = {
        {2, Sequential, 1, 5, "[1,2],[3,4],[5,]"},
        {1, Sequential, 1, 3, "[1],[2],[3]"},
        {2, BookletOneSided, 1, 8, "[ 8, 1],[ 2, 3],[ 4, 5],[ 6, 7]"},
        {2, BookletTwoSided, 1, 8, "[ 8, 1],[ 2, 7],[ 6, 3],[ 4, 5]"},
        {4, BookletOneSided, 1, 8, "[ 7, 8,A=180 1,A=180 2],[ 3, 4, 5, 6]"},
        {2, BookletTwoSided, 1, 5, "[, 1],[ 2,],[, 3],[ 4, 5]"},
        {2, Sequential | OddSheetsFirst, 1, 8, "[1,2],[5,6],S [3,4],[7,8]"},
        {2, Sequential | OddSheetsFirstEvenReversed, 1, 8, "[1,2],[5,6],S [7,8],[3,4]"},
        {2, Sequential | OddSheetsFirst | Descending, 1, 8, "[5,6],[1,2],S [7,8],[3,4]"},
        {2, Sequential | Descending, 1, 5, "[5,],[3,4],[1,2]"},
        {3, BookletOneSided, 1, 5, "-1"},
        {1, BookletTwoSided, 1, 5, "-2"},
        {0, Sequential, 1, 5, "-1"},
        {2, 0, 1, 5, ""},
        {2, OddSheetsFirst, 1, 5, "S"},
        {2, Sequential, 5, 1, ""},
        {2, Sequential | OddSheetsFirst, 5, 1, "S"},
        // the last page of int: the step must not overflow
        {2, Sequential, 2147483647, 2147483647, "[2147483647,]"},
    };
    for (const OrderCase& c : cases) {
        // The preset text shows that the builder must overwrite the result even when there is
        // nothing to list; the rows that expect an empty string would fail otherwise.
        QString result = QStringLiteral("unset");
        BuildNUpPageOrder(c.perSheet, c.flags, c.first, c.last, result);
        EXPECT_EQ(result.toStdString(), c.expected) << c.perSheet << " flags " << int(c.flags) << " " << c.first << "-" << c.last;
    }
    // The mark goes before each item, and the item's own leading blank then parts it from the
    // number.
    EXPECT_EQ(RotatePageItems(180, QStringLiteral(" 1, 2")), QStringLiteral("A=180 1,A=180 2"));
}

TEST(PageViewPageOrder, TurnsARectangleIntoThePositiveQuadrant)
{
    int w = 100, h = 50;
    TXForm x;
    GetRotationXForm(w, h, x, 0);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    EXPECT_FLOAT_EQ(x.eM11, 1);
    EXPECT_FLOAT_EQ(x.eM12, 0);
    EXPECT_FLOAT_EQ(x.eDx, 0);
    EXPECT_FLOAT_EQ(x.eDy, 0);

    // The call replaces the width and height with those of the turned rectangle, so both are set
    // again before the next angle.
    w = 100, h = 50;
    GetRotationXForm(w, h, x, 90);
    EXPECT_NEAR(w, 50, 1);
    EXPECT_NEAR(h, 100, 1);
    EXPECT_NEAR(x.eDx, 0, 1e-4);
    EXPECT_NEAR(x.eDy, 100, 1e-4);
    // the corner (100, 0) lands at (0, 0) after the shift
    EXPECT_NEAR(100 * x.eM11 + x.eDx, 0, 1e-4);
    // With a shift of 100 in y, the sum is zero only if eM12 is -1.
    EXPECT_NEAR(100 * x.eM12 + x.eDy, 0, 1e-4);
}

TEST(PageViewPageOrder, MapsTheColoursOfColouredRecordsOnly)
{
    // header-less stream: set text colour (24), set background colour (25), create pen (38), end (14)
    QByteArray records(12 + 12 + 28 + 20, '\0');
    // The records start at bytes 0, 12, 24 and 52, each with its type and then its size. The
    // colour stands 8 bytes into the first two and 24 bytes into the pen record, at 48.
    auto* d = reinterpret_cast<uchar*>(records.data());
    const auto put = [&](int At, quint32 V) { qToLittleEndian<quint32>(V, d + At); };
    put(0, 24), put(4, 12), put(8, 0x000000FF);
    put(12, 25), put(16, 12), put(20, 0x000000FF);
    put(24, 38), put(28, 28), put(48, 0x000000FF);
    put(52, 14), put(56, 20);
    const QByteArray original = records;
    // Without a mapping function the walk still succeeds, and the bytes must stay as they were.
    EXPECT_TRUE(PlayMetafileMapped(records, nullptr));
    EXPECT_EQ(records, original);
    EXPECT_TRUE(PlayMetafileMapped(records, [](quint32 C) { return C == 0xFF ? 0x00FF0000u : C; }));
    const auto* mapped = reinterpret_cast<const uchar*>(records.constData());
    EXPECT_EQ(qFromLittleEndian<quint32>(mapped + 8), 0x00FF0000u);
    EXPECT_EQ(qFromLittleEndian<quint32>(mapped + 20), 0x000000FFu);  // background stays
    EXPECT_EQ(qFromLittleEndian<quint32>(mapped + 48), 0x00FF0000u);

    // a record running past the end is refused, never read beyond
    QByteArray broken = original.left(30);
    // Thirty bytes leave the pen record at 24 with its type and half of its size field.
    EXPECT_FALSE(PlayMetafileMapped(broken, [](quint32 C) { return C; }));
    QByteArray odd(8, '\0');
    // A size of 7 is less than the 8 bytes that type and size take. It is refused even with no
    // mapping function, so the sizes are checked in both modes.
    qToLittleEndian<quint32>(7, reinterpret_cast<uchar*>(odd.data()) + 4);
    EXPECT_FALSE(PlayMetafileMapped(odd, nullptr));
}
