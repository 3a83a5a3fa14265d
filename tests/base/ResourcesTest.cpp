/*
 * Checks finding named resources in a folder and loading them as a stream or as strings. Both
 * tests first write the same small folder and pass it as the module; a lookup without that
 * argument must not see those files. Loads that fail must return false and leave their target
 * unchanged.
 */
#include "base/Resources.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {
// A resource module as a plain folder of named resources.
QString makeModule()
{
    const QString dir = TestRootDir() + QStringLiteral("/module");
    QDir().mkpath(dir);
    const auto put = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir + QLatin1Char('/') + QLatin1String(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    };
    put("P28A_13_KVDDEF", "definicja");
    // This name and the next differ only in the second separator, so the content loaded for
    // ABC.DEF.GHI shows whether one dot or every dot was replaced.
    put("abc_DEF.GHI", "first dot only");
    put("ABC_DEF_GHI", "every dot");
    put("EMPTY", QByteArray());
    // Mixes CRLF and LF, with one byte per Polish letter rather than UTF-8. The load must give
    // three strings: the final line break adds no empty fourth.
    put("LINES_TXT", "pierwsza\r\ndruga\n\xBF\xF3\xB3w\r\n");
    return dir;
}
} // namespace

TEST(Resources, NamesWithoutRegardToCase)
{
    const QString module = makeModule();
    EXPECT_EQ(RCDataResourceName(QStringLiteral("ABC.DEF.GHI")), QStringLiteral("ABC_DEF.GHI"));
    EXPECT_TRUE(RCDataExists(QStringLiteral("p28a_13.kvddef"), module));
    EXPECT_TRUE(RCDataExists(QStringLiteral("P28A_13_KVDDEF"), module));
    EXPECT_FALSE(RCDataExists(QStringLiteral("P28A_13"), module));
    EXPECT_FALSE(RCDataExists(QString(), module));
    EXPECT_FALSE(RCDataExists(QStringLiteral("../module/EMPTY"), module)); // names are never paths

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(LoadRCDataStream(QStringLiteral("ABC.DEF.GHI"), out, module));
    EXPECT_EQ(out.data(), QByteArray("first dot only"));

    // the program's own resources are not these
    EXPECT_FALSE(RCDataExists(QStringLiteral("P28A_13.KVDDEF")));
}

TEST(Resources, MissingOrEmptyLeavesTheTargetAlone)
{
    const QString module = makeModule();
    QBuffer out;
    out.setData("keep");
    out.open(QIODevice::ReadWrite);
    // A position inside the old content lets the failed loads show that they neither write nor
    // seek.
    out.seek(2);
    EXPECT_FALSE(LoadRCDataStream(QStringLiteral("EMPTY"), out, module));
    EXPECT_FALSE(LoadRCDataStream(QStringLiteral("NONE"), out, module));
    EXPECT_FALSE(LoadRCDataStream(QStringLiteral("P28A_13_KVDDEF"), out, module + QStringLiteral("/missing")));
    EXPECT_EQ(out.data(), QByteArray("keep"));
    EXPECT_EQ(out.pos(), 2);

    // written at the stream's position
    ASSERT_TRUE(LoadRCDataStream(QStringLiteral("P28A_13_KVDDEF"), out, module));
    // "ke" stays, while "definicja" overwrites "ep" and extends the buffer.
    EXPECT_EQ(out.data(), QByteArray("kedefinicja"));

    QStringList strings{QStringLiteral("old")};
    EXPECT_FALSE(LoadRCDataStrings(QStringLiteral("EMPTY"), strings, module));
    EXPECT_EQ(strings, QStringList{QStringLiteral("old")});
    // The list still holds "old" here, so success must replace the strings, not append to them.
    ASSERT_TRUE(LoadRCDataStrings(QStringLiteral("lines.txt"), strings, module));
    EXPECT_EQ(strings, (QStringList{"pierwsza", "druga", "żółw"}));
}
