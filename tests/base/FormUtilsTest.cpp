/*
 * Checks the text helpers, which work on their arguments alone, and the picture store, which keeps
 * state between calls. A picture lives under its name with a count of references, so each
 * successful AddHexPicture needs its own ReleasePicture before the entry goes away.
 */
#include "base/FormUtils.h"

#include <gtest/gtest.h>

TEST(FormUtils, ParseNumberRanges)
{
    // A range whose end is below its start counts down, and duplicates stay: "3,5..7,9..4" lists
    // 5, 6 and 7 twice. In "1..3..5" the second range goes on from 3 without adding it again. A
    // number keeps its first five digits, so "123456" gives 12345.
    const struct {
        const char* text;
        QStringList expected;
    } cases[] = {
        {"1,3..5", {"1", "3", "4", "5"}},
        {"5..3", {"5", "4", "3"}},
        {"3,5..7,9..4", {"3", "5", "6", "7", "9", "8", "7", "6", "5", "4"}},
        {"0..3", {"3"}},  // a range from 0 adds its end alone
        {"3..0", {}},     // a range to 0 adds nothing, not even its start
        {"0..0,2", {"2"}},
        {"1..3..5", {"1", "2", "3", "4", "5"}},
        {"7..,8", {"7", "8"}},  // a start with no end stands on its own
        {"6..", {"6"}},
        {"0;2 0", {"20"}},  // blanks are ignored, 0 never added
        {"123456,7", {"12345", "7"}},
        {"..4", {"4"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        QStringList list;
        ParseNumberRanges(QString::fromLatin1(c.text), list);
        EXPECT_EQ(list, c.expected) << c.text;
    }
    // The numbers are appended, and what the caller's list already held stays in front.
    QStringList kept{"x"};
    ParseNumberRanges(QStringLiteral("9"), kept);
    EXPECT_EQ(kept, QStringList({"x", "9"}));
}

TEST(FormUtils, PaddingAndReplacing)
{
    EXPECT_EQ(PadLeftZeros(QStringLiteral("7"), 3), QStringLiteral("007"));
    EXPECT_EQ(PadLeftZeros(QStringLiteral("1234"), 3), QStringLiteral("1234"));
    // Matches are taken from the left and do not overlap: the first two letters of "aaa" become
    // "b" and the third stays.
    EXPECT_EQ(ReplaceAllText(QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("b")), QStringLiteral("ba"));
    EXPECT_EQ(ReplaceAllText(QStringLiteral("Poz. A"), QStringLiteral("a"), QStringLiteral("x")), QStringLiteral("Poz. A"));
}

TEST(FormUtils, PictureStoreCountsReferences)
{
    ReleasePicture(QStringLiteral("never"));  // harmless before anything was stored
    ASSERT_TRUE(AddHexPicture(QStringLiteral("0102FF"), 1, QStringLiteral("logo")));
    // "zz" is not hexadecimal, yet the call succeeds because the name is already stored: the text
    // is not used and the first bytes stay.
    ASSERT_TRUE(AddHexPicture(QStringLiteral("zz"), 1, QStringLiteral("logo")));  // only a reference
    ASSERT_NE(FindPicture(QStringLiteral("logo")), nullptr);
    EXPECT_EQ(FindPicture(QStringLiteral("logo"))->bytes, QByteArray("\x01\x02\xFF"));
    EXPECT_EQ(FindPicture(QStringLiteral("logo"))->references, 2);
    ReleasePicture(QStringLiteral("logo"));
    EXPECT_NE(FindPicture(QStringLiteral("logo")), nullptr);
    ReleasePicture(QStringLiteral("logo"));
    EXPECT_EQ(FindPicture(QStringLiteral("logo")), nullptr);

    EXPECT_FALSE(AddHexPicture(QStringLiteral("0G"), 1, QStringLiteral("bad")));
    EXPECT_EQ(FindPicture(QStringLiteral("bad")), nullptr);
    ASSERT_TRUE(AddHexPicture(QStringLiteral("01"), 2, QStringLiteral("other")));
    EXPECT_TRUE(FindPicture(QStringLiteral("other"))->bytes.isEmpty());
    ReleasePicture(QStringLiteral("other"));
}
