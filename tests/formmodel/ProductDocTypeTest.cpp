/*
 * Checks how starting the program sets the global document type settings and how
 * DoneProductDocType puts the defaults back. InitProductDocType takes the program's path and also
 * looks beside it for a portal package and icon, which it returns in a startup record. The
 * settings are globals shared with other tests, so both tests finish with DoneProductDocType.
 */
#include "formmodel/document/ProductDocType.h"

#include "TestSupport.h"
#include "base/ZQF.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns void because ASSERT_TRUE needs it; a failed open ends just this helper, and the calling
// test runs on. WriteOnly truncates, so a second call replaces the file's content.
void writeFile(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

} // namespace

TEST(ProductDocType, StartUpSetsTheProductsDocumentType)
{
    // These are the values before start-up; a test that left the product's settings behind would
    // fail here.
    EXPECT_EQ(DocumentExt, QStringLiteral(".KVDDoc"));
    EXPECT_EQ(CurrentProductId(), QStringLiteral("TAVO2012NG"));
    EXPECT_EQ(ProductIds[0].Year, 2007);
    EXPECT_STREQ(DocTypeIds[5].Id, "TAVO2012NG");

    QTemporaryDir dir(TestRootDir() + QStringLiteral("/product-XXXXXX"));
    // The directory is empty and the program file itself is not created: the path alone is enough,
    // and no package is found.
    const TProductStartup startup = InitProductDocType(dir.path() + QStringLiteral("/Tavo2012NG"));
    EXPECT_FALSE(startup.HasPortalPackage);
    EXPECT_TRUE(startup.PortalIconFile.isEmpty());
    EXPECT_EQ(DocumentExt, QStringLiteral(".TAVO2012NG"));
    EXPECT_EQ(DocumentBackupExt, QStringLiteral(".~TAVO2012NG"));
    EXPECT_EQ(DocumentFilter, QStringLiteral("Zeznania PIT za 2012 r.|*.TAVO2012NG"));
    EXPECT_EQ(DocumentFilter2, DocumentFilter);
    EXPECT_TRUE(InfoActURL.endsWith(QStringLiteral("/tavo2012ng.infoact")));
    EXPECT_EQ(DefinitionExt, QStringLiteral(".KVDDef"));
    EXPECT_EQ(CorrectionExt, QStringLiteral(".KVDCor"));
    EXPECT_EQ(DocumentsFolderName, QStringLiteral("Dokumenty KVd"));
    EXPECT_EQ(TextsArchiveName, QStringLiteral("teksty.hta"));
    ASSERT_EQ(WebLinks.size(), 6);
    EXPECT_TRUE(WebLinks[5].endsWith(QStringLiteral("=Zgłoszenie identyfikacyjne / aktualizacyjne NIP-3")));

    DoneProductDocType();
    EXPECT_EQ(DocumentExt, QStringLiteral(".KVDDoc"));
    EXPECT_EQ(DocumentBackupExt, QStringLiteral(".~KVDDoc"));
    EXPECT_TRUE(DocumentFilter.isEmpty());
}

TEST(ProductDocType, PortalPackageBesideTheProgram)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/product-XXXXXX"));
    const QString program = dir.path() + QStringLiteral("/tavo.bin");
    {
        // The inner block ends the container object's life before InitProductDocType reads the
        // file.
        TZQFFile zqf(dir.path() + QStringLiteral("/tavo_portal.zqf"), true);
        QByteArray page("<html>portal</html>");
        QBuffer buffer(&page);
        buffer.open(QIODevice::ReadOnly);
        QString name;
        zqf.AddStream(&buffer, true, QString(), true, QStringLiteral("portal"), name);
    }
    writeFile(dir.path() + QStringLiteral("/tavo_portal.ico"), "icon");
    TProductStartup startup = InitProductDocType(program);
    EXPECT_TRUE(startup.HasPortalPackage);
    EXPECT_EQ(startup.PortalPackage, QByteArray("<html>portal</html>"));
    EXPECT_EQ(startup.PortalIconFile, dir.path() + QStringLiteral("/tavo_portal.ico"));
    EXPECT_STREQ(PortalMemFileName, "portal.hta");

    // A damaged package is left out; the program starts all the same.
    for (const QByteArray& damaged : {QByteArray("not a container"),
                                      QByteArray("\xFF\xFF\xFFZQF_V_1.0.0 1 \n\xFE\xFE\xFEZQF_BinZ_V_1.0.0 p 3 1 \nabc"
                                                 "\xFD\xFD\xFDZQF_00000001"),
                                      QByteArray("\xFF\xFF\xFFZQF_V_1.0.0 1 \n\xFD\xFD\xFDZQF_00000000")}) {
        // Each damaged content overwrites the package while the icon stays, so the result can
        // change only because of the package.
        writeFile(dir.path() + QStringLiteral("/tavo_portal.zqf"), damaged);
        startup = InitProductDocType(program);
        EXPECT_FALSE(startup.HasPortalPackage);
        EXPECT_TRUE(startup.PortalPackage.isEmpty());
    }
    DoneProductDocType();
}
