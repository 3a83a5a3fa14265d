/*
 * Checks the texts that TVersionInfo gives for a version resource handed to it, for a file that
 * has none and for the running program. The last test needs the test program itself to carry a
 * version resource.
 */
#include "base/VersionInfo.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

TEST(VersionInfo, LongVersionText)
{
    // Each 32-bit half holds two 16-bit numbers, the high one first: (1 << 16) | 25 prints as
    // "1.25".
    EXPECT_EQ(LongVersionToString({(19u << 16) | 0u, (1u << 16) | 25u}), QStringLiteral("19.0.1.25"));
    EXPECT_EQ(LongVersionToString({0xFFFFFFFFu, 0}), QStringLiteral("65535.65535.0.0"));
}

TEST(VersionInfo, FixedRecordStandsInForMissingStrings)
{
    TVersionResource r;
    r.FileVersion = {(2u << 16) | 1u, (3u << 16) | 4u};
    r.ProductVersion = {(5u << 16), 7u};
    r.Strings.insert(QStringLiteral("ProductName"), QStringLiteral("Produkt"));
    const TVersionInfo info(QStringLiteral("/nie/ma/pliku"), r);
    ASSERT_TRUE(info.Valid());
    EXPECT_EQ(info.GetFileVersion(), QStringLiteral("2.1.3.4"));
    EXPECT_EQ(info.GetProductVersion(), QStringLiteral("5.0.0.7"));
    EXPECT_EQ(info.GetProductName(), QStringLiteral("Produkt"));
    EXPECT_EQ(info.GetCompanyName(), QString());
    // r sets no translation, yet the text is not empty, as it is for a file without a resource.
    EXPECT_EQ(info.GetTranslationHex(), QStringLiteral("041504E2"));
    EXPECT_FALSE(info.GetFileDate().isValid()); // no such file
    EXPECT_EQ(info.GetFileName(), QStringLiteral("/nie/ma/pliku"));

    r.Strings.insert(QStringLiteral("FileVersion"), QStringLiteral("2.1 beta"));
    EXPECT_EQ(TVersionInfo(QString(), r).GetFileVersion(), QStringLiteral("2.1 beta"));
}

TEST(VersionInfo, FileWithoutResource)
{
    const QString file = TestRootDir() + QStringLiteral("/inny.bin");
    {
        // The inner scope closes the file, so its byte is written out before TVersionInfo looks at
        // it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const TVersionInfo info(file);
    EXPECT_FALSE(info.Valid());
    EXPECT_EQ(info.GetTranslationHex(), QString());
    EXPECT_EQ(info.GetProductName(), QString());
    EXPECT_EQ(info.GetFileVersion(), QString());
    EXPECT_EQ(info.GetProductVersion(), QString());
    EXPECT_TRUE(info.GetFileDate().isValid());
}

TEST(VersionInfo, RunningProgram)
{
    TVersionInfo& info = ModuleVersionInfo();
    ASSERT_TRUE(info.Valid());
    EXPECT_EQ(info.GetProductName(), QStringLiteral("Tavo 2012"));
    EXPECT_EQ(info.GetTranslationHex(), QStringLiteral("041504E2"));
    // The shown version must equal the fixed numbers, so a FileVersion string in the program's
    // resource has to be written in the same four-number form.
    EXPECT_EQ(info.GetFileVersion(), LongVersionToString(info.GetFileLongVersion()));
    EXPECT_NE(info.GetFileLongVersion(), TLongVersion{});
    EXPECT_TRUE(info.GetFileDate().isValid());
    // the same object whatever a later call passes
    EXPECT_EQ(&ModuleVersionInfo(TestRootDir() + QStringLiteral("/inny.bin")), &info);
    EXPECT_TRUE(TVersionInfo(QCoreApplication::applicationFilePath()).Valid());
}
