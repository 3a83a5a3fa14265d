// The help-archive reader and writer: the byte layout, the two name lookups, the Zqf
// wrapping, added members, and damaged archives refused with the Polish messages.

#include "TestSupport.h"

#include "base/HTAFile.h"
#include "base/QelError.h"
#include "base/ZQF.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The offsets and lengths expected in LayoutAndLookups follow from these contents, so a change
// here changes them too. The picture holds a zero byte, hence its explicit length of 8.
const std::vector<std::pair<QString, QByteArray>> kMembers{
    {QStringLiteral("index.htm"), QByteArray("<html>start</html>")},
    {QStringLiteral("obrazy\\Logo.gif"), QByteArray("GIF89a\0\1", 8)},
    {QStringLiteral("PAGE_.HTM"), QByteArray("druga")},
};

// Bytes is a copy because QBuffer needs an array it may write to. The buffer is gone when the
// archive is returned, so the archive must not depend on the stream after loading.
tHTAFile Load(QByteArray Bytes)
{
    QBuffer b(&Bytes);
    b.open(QIODevice::ReadOnly);
    tHTAFile a;
    a.LoadFromStream(&b);
    return a;
}

// Gives an empty string when F throws nothing. An exception of another type passes through and
// fails the test.
QString ErrorOf(const std::function<void()>& F)
{
    try {
        F();
    } catch (const EQelError& e) {
        return e.message();
    }
    return QString();
}

TEST(HTAFile, LayoutAndLookups)
{
    const QByteArray bytes = BuildHTAArchive(kMembers);
    EXPECT_TRUE(bytes.startsWith("HTA01<html>start</html>GIF89a"));
    // Offsets count from the start of the archive, so the five header bytes put the first member
    // at 5, the second at 5+18 = 23 and the third at 23+8 = 31. The last six digits are the length
    // of the index with its line ends: 16+22+16 = 54.
    EXPECT_TRUE(bytes.endsWith("index.htm=5,18\r\nobrazy\\Logo.gif=23,8\r\nPAGE_.HTM=31,5\r\n000054"));
    const tHTAFile a = Load(bytes);
    EXPECT_EQ(a.Index.size(), 3);
    EXPECT_EQ(a.Extract(QStringLiteral("INDEX.HTM")), QByteArray("<html>start</html>"));
    // Lookups ignore letter case and take "/" for the stored "\".
    EXPECT_EQ(a.Extract(QStringLiteral("obrazy/logo.GIF")), QByteArray("GIF89a\0\1", 8));
    EXPECT_EQ(a.Extract(QStringLiteral("page.htm")), QByteArray("druga")); // second try: PAGE_.HTM
    EXPECT_TRUE(a.HasMember(QStringLiteral("Obrazy/Logo.gif")));
    EXPECT_FALSE(a.HasMember(QStringLiteral("brak.htm")));
    EXPECT_EQ(ErrorOf([&] { a.Extract(QStringLiteral("a/brak.htm")); }), QStringLiteral("Nie odnaleziono danych a\\brak.htm."));
}

TEST(HTAFile, ZqfWrappedAndFromAFileGiveTheSame)
{
    const QByteArray bytes = BuildHTAArchive(kMembers);
    const QString plain = TestRootDir() + QStringLiteral("/plain.hta");
    ASSERT_TRUE(WriteFileBytes(plain, bytes));
    const QString wrapped = TestRootDir() + QStringLiteral("/wrapped.hta");
    {
        // The inner block destroys the container object before the file is loaded below.
        TZQFFile zqf(wrapped, true);
        zqf.Rewrite();
        QByteArray copy = bytes;
        QBuffer b(&copy);
        b.open(QIODevice::ReadOnly);
        QString entry;
        zqf.AddStream(&b, true, QString(), true, QStringLiteral("a.hta"), entry);
        zqf.Flush();
    }
    tHTAFile a, z;
    a.LoadFromFile(plain);
    z.LoadFromFile(wrapped);
    EXPECT_EQ(a.Index, z.Index);
    EXPECT_EQ(a.Data, z.Data);
    EXPECT_EQ(z.FileName, wrapped);
    // A missing file gets the same message as a missing member, but its path keeps the forward
    // slashes.
    EXPECT_EQ(ErrorOf([&] { a.LoadFromFile(TestRootDir() + QStringLiteral("/brak.hta")); }),
              QStringLiteral("Nie odnaleziono danych %1.").arg(TestRootDir() + QStringLiteral("/brak.hta")));
}

TEST(HTAFile, AddMemberAndClear)
{
    tHTAFile a = Load(BuildHTAArchive(kMembers));
    const qsizetype size = a.Data.size();
    QByteArray more("nowa");
    QBuffer b(&more);
    b.open(QIODevice::ReadOnly);
    a.AddMember(&b, QStringLiteral("nowa.htm"));
    // A new member is put at the end of Data, so its offset is the size taken before the call.
    EXPECT_EQ(a.Index.last(), QStringLiteral("nowa.htm=%1,4").arg(size));
    EXPECT_EQ(a.Extract(QStringLiteral("NOWA.htm")), QByteArray("nowa"));
    a.AddMember(&b, QStringLiteral("INDEX.HTM")); // already there: nothing changes
    EXPECT_EQ(a.Index.size(), 4);
    a.Clear();
    EXPECT_TRUE(a.Data.isEmpty() && a.Index.isEmpty() && a.FileName.isEmpty());
}

TEST(HTAFile, DamagedArchivesAreRefused)
{
    const QString readError = QStringLiteral("Wystapił błąd odczytu tekstu pomocy.");
    // Each row breaks one thing. In the "HTB01" row the trailer is right, as "x=5,1" with its line
    // end is 7 bytes, so only the header can cause the refusal. "HTA01000099" is 11 bytes long but
    // claims an index of 99.
    struct Row {
        const char* what;
        QByteArray bytes;
    } rows[] = {
        {"empty", QByteArray()},
        {"other header with a valid trailer", QByteArray("HTB01x=5,1\r\n000007")},
        {"too short", QByteArray("HTA01")},
        {"trailer not a number", QByteArray("HTA01abc00x012")},
        {"index longer than the archive", QByteArray("HTA01000099")},
        {"a damaged Zqf container", QByteArray("\xFF\xFF\xFFZQF_V_1.0.0 x \n\xFE\xFE", 20)},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ErrorOf([&] { Load(r.bytes); }), readError) << r.what;
    // Lines pointing outside the archive or unreadable are refused when asked for.
    const tHTAFile a = Load(QByteArray("HTA01abcA=5,99999\r\nB=x,1\r\nC=-1,2\r\nD=3\r\n000031"));
    // The trailer matches the index (11+7+8+5 = 31), so loading succeeds, and the lines are judged
    // only by Extract: A runs past the end, B has no numeric offset, C starts below zero and D has
    // no length.
    for (const char* name : {"A", "B", "C", "D"})
        EXPECT_EQ(ErrorOf([&] { a.Extract(QString::fromLatin1(name)); }), readError) << name;
    // An empty index finds nothing.
    const tHTAFile e = Load(QByteArray("HTA01000000"));
    // A zero-length index is valid, so the error is that of a missing member and not the read
    // error.
    EXPECT_EQ(ErrorOf([&] { e.Extract(QStringLiteral("x.htm")); }), QStringLiteral("Nie odnaleziono danych x.htm."));
}

TEST(HTAFile, HtapackPacksAFolder)
{
    const QString dir = TestRootDir() + QStringLiteral("/pomoc");
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/css")));
    ASSERT_TRUE(WriteFileBytes(dir + QStringLiteral("/strona.htm"), QStringLiteral("Zażółć").toUtf8()));
    ASSERT_TRUE(WriteFileBytes(dir + QStringLiteral("/css/qel.css"), QByteArray("p{}")));
    const QString out = TestRootDir() + QStringLiteral("/pomoc.hta");
    // Both passes write the same output file, so the second must replace the first. LoadFromFile
    // is not told which form it gets.
    for (bool zqf : {false, true}) {
        QStringList args;
        if (zqf)
            args << QStringLiteral("--zqf");
        args << dir << out;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Under AddressSanitizer a leak reported at exit would change the tool's exit code, which
        // is checked below.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TAVO_HTAPACK), args);
        // This is also false when the tool cannot be started.
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        tHTAFile a;
        a.LoadFromFile(out);
        // The page was written as UTF-8 but is packed in a single-byte Central European encoding:
        // the four Polish letters take one byte each, so 10 bytes become 6.
        EXPECT_EQ(a.Extract(QStringLiteral("STRONA.HTM")), QByteArray("Za\xBF\xF3\xB3\xE6"));
        EXPECT_EQ(a.Extract(QStringLiteral("css/qel.css")), QByteArray("p{}"));
    }
}

} // namespace
