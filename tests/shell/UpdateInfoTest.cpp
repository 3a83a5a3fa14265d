// The update information file, the version comparison and the download address choice.

#include "TestSupport.h"

#include "base/Cp1250.h"
#include "base/Seams.h"
#include "sets/UpdateInfo.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Draws 0, 1, 2, ... in turn (modulo the bound): every slot once per round.
class RoundRandom : public TRandomSource {
public:
    // A bound of 0 returns 0 without advancing the counter, which also avoids a division by zero.
    quint32 Bounded(quint32 bound) override { return bound ? next++ % bound : 0; }
    quint32 next = 0;
};

} // namespace

TEST(Update, VersionsCompareByTheirFourParts)
{
    // The result is -1, 0 or 1 for the order and -2 when either text is malformed: no "V_" prefix,
    // an empty part or a letter. Missing parts count as 0 and a fifth one is ignored. 65536 keeps
    // only its low 16 bits, which are 0, so V_1.65536 equals V_1.0.
    struct Case {
        const char *a, *b;
        int result;
    } cases[] = {
        {"V_1.2", "V_1.2.0.0", 0},       {"V_1.2.0.1", "V_1.2", 1},        {"V_1.2", "V_1.10", -1},
        {"V_2", "V_1.65535.65535.65535", 1}, {"V_1.65536", "V_1.0", 0},    // only the low 16 bits
        {"V_1.2.3.4.5", "V_1.2.3.4", 0}, {"V_1.2.x", "V_1.2", -2},         {"1.2", "V_1.2", -2},
        {"V_", "V_0", -2},               {"V_1..2", "V_1.0.2", -2},        {"V_0.0.0.0", "V_1.0.0.0", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareUpdateVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.result) << c.a << " " << c.b;
}

TEST(Update, TheInformationFileIsReadWithItsRawNews)
{
    QFile seed(QStringLiteral(TAVO_FIXTURES_DIR "/../../fuzz/seeds/fuzz_infoact/full.infoact"));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    const TUpdateInfo info = ParseUpdateInfo(seed.readAll());
    EXPECT_EQ(info.Production.Build, QStringLiteral("1.2.0.0"));
    EXPECT_EQ(info.Production.FileName, QStringLiteral("Tavo2012NG-setup.tar.gz"));
    EXPECT_EQ(info.Production.Size, 1048576);
    EXPECT_EQ(info.Production.BuildDate, QDateTime(QDate(2013, 2, 1), QTime(10, 0)));
    EXPECT_EQ(info.Test.Build, QStringLiteral("1.3.0.1"));
    EXPECT_EQ(info.News, QStringList{QStringLiteral("<p>Nowości</p>")});
    EXPECT_EQ(info.NewsTest, QStringList{QStringLiteral("<p>test</p>")});
    EXPECT_EQ(info.URLs.size(), 3);

    // bad bytes: the defaults
    for (const QByteArray& bad : {QByteArray(), QByteArray("\0\xff\xfe[param\r\nBuild", 17), QByteArray("[param]\nSize=dużo\nBuildDate=wczoraj")}) {
        // The second input has an explicit length because it begins with a zero byte, which would
        // otherwise end it at once. The third has a proper section but a size and a date that
        // cannot be read, so each value falls back by itself.
        const TUpdateInfo d = ParseUpdateInfo(bad);
        EXPECT_EQ(d.Production.Build, QStringLiteral("0.0.0.0"));
        EXPECT_EQ(d.Production.Size, 0);
        EXPECT_FALSE(d.Production.BuildDate.isValid());
        EXPECT_TRUE(d.News.isEmpty());
    }
}

TEST(Update, TheDownloadAddressIsAnHttpsOneDrawnByWeight)
{
    // The earlier source is kept and put back at the end of the test, so that the predictable
    // draws do not reach other tests.
    auto previous = InstallRandomSource(std::make_unique<RoundRandom>());
    const QStringList urls = {QStringLiteral("https://a.example/SETUP.tar.gz=3"), QStringLiteral("https://b.example/setup.tar.gz=1"),
                              QStringLiteral("http://c.example/setup.tar.gz=50"), QStringLiteral("ftp://d.example/setup.tar.gz=50"),
                              QStringLiteral("https://e.example/inny.tar.gz=50"), QStringLiteral("https://f.example/setup.tar.gz=zero")};
    QMap<QString, int> drawn;
    // Weights 3 and 1 make four slots, and eight draws go through them twice: 3 * 2 = 6 for the
    // first address and 1 * 2 = 2 for the second. The first matches although its file name is in
    // capitals.
    for (int i = 0; i < 8; ++i)
        ++drawn[ChooseDownloadAddress(urls, QStringLiteral("setup.tar.gz"))];
    EXPECT_EQ(drawn.value(QStringLiteral("https://a.example/SETUP.tar.gz")), 6);
    EXPECT_EQ(drawn.value(QStringLiteral("https://b.example/setup.tar.gz")), 2);
    EXPECT_EQ(drawn.size(), 2) << "plain http, other schemes and weight 0 are never drawn";

    // a lone entry of weight 0 counts 1; nothing usable gives no address
    EXPECT_EQ(ChooseDownloadAddress({QStringLiteral("https://g.example/x.tgz=0")}, QStringLiteral("x.tgz")),
              QStringLiteral("https://g.example/x.tgz"));
    EXPECT_EQ(ChooseDownloadAddress({QStringLiteral("http://g.example/x.tgz=5")}, QStringLiteral("x.tgz")), QString());
    // Without a file name to look for no entry matches, so the result is empty as well.
    EXPECT_EQ(ChooseDownloadAddress(urls, QString()), QString());
    InstallRandomSource(std::move(previous));
}
