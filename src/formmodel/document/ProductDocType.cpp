/*
 * Keeps the product's file extensions, dialog filters and web addresses in global variables, and
 * loads the portal package lying beside the program. The variables get defaults while the program
 * loads; InitProductDocType then derives the document extensions, filters and update address from
 * the last product identifier and returns the package and icon it found. DoneProductDocType puts
 * the defaults back, so the derived values hold only between those two calls.
 */
#include "formmodel/document/ProductDocType.h"

#include "base/QelError.h"
#include "base/ZQF.h"

#include <QBuffer>
#include <QFileInfo>

#include <new>

// The order matters: CurrentProductId takes the last entry, here TAVO2012NG, so a new year goes at
// the end. The size 6 is repeated in the header.
const TProductId ProductIds[6] = {{2007, "TAVO2007NG"}, {2008, "TAVO2008NG"}, {2009, "TAVO2009NG"},
                                  {2010, "TAVO2010NG"}, {2011, "TAVO2011NG"}, {2012, "TAVO2012NG"}};
const TProductId DocTypeIds[6] = {{2007, "TAVO2007NG"}, {2008, "TAVO2008NG"}, {2009, "TAVO2009NG"},
                                  {2010, "TAVO2010NG"}, {2011, "TAVO2011NG"}, {2012, "TAVO2012NG"}};

// A reserved name until the owner gives the program's real site.
const char* const ProgramWebSite = "https://www.tavo.example/";

QString DefinitionExt;
QString DocumentExt;
QString CorrectionExt;
QString DefinitionBackupExt;
QString DocumentBackupExt;
QString DocumentsFolderName;
QString DocumentFilter;
QString DocumentFilter2;
QString InfoActURL;
QString TextsArchiveName;
QStringList WebLinks;

namespace {

QStringList defaultWebLinks()
{
    const QString site = QString::fromLatin1(ProgramWebSite);
    return {site + QStringLiteral("gazeta-prawna.html=Gazeta prawna"),
            site + QStringLiteral("odliczenia-mieszkaniowe.html=Odliczenia mieszkaniowe"),
            site + QStringLiteral("odliczenia.html=Odliczenia od dochodu i od podatku"),
            site + QStringLiteral("dochody-zagraniczne.html=Dochody zagraniczne"),
            site + QStringLiteral("nip-1.html=Zgłoszenie identyfikacyjne / aktualizacyjne NIP-1"),
            site + QStringLiteral("nip-3.html=Zgłoszenie identyfikacyjne / aktualizacyjne NIP-3")};
}

// The file beside the program named like it with Suffix in place of its extension.
QString besideProgram(const QString& ProgramFile, const QString& Suffix)
{
    // Only the last extension is dropped: /opt/tavo.1.exe with _portal.zqf gives
    // /opt/tavo.1_portal.zqf.
    const QFileInfo info(ProgramFile);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + Suffix;
}

// Defaults at load time, as the variables always had before start-up ran.
const bool g_defaultsSet = [] {
    // Must stay below the definitions of the variables: initialisation within one source file runs
    // from top to bottom, so they exist before they are assigned here.
    DoneProductDocType();
    return true;
}();

} // namespace

QString CurrentProductId()
{
    return QString::fromLatin1(ProductIds[std::size(ProductIds) - 1].Id);
}

void DoneProductDocType()
{
    DefinitionExt = QStringLiteral(".KVDDef");
    DocumentExt = QStringLiteral(".KVDDoc");
    CorrectionExt = QStringLiteral(".KVDCor");
    DefinitionBackupExt = QStringLiteral(".~KVDDef");
    DocumentBackupExt = QStringLiteral(".~KVDDoc");
    DocumentsFolderName = QStringLiteral("Dokumenty KVd");
    // The filters and the update address stay empty until InitProductDocType runs.
    DocumentFilter.clear();
    DocumentFilter2.clear();
    InfoActURL.clear();
    TextsArchiveName = QStringLiteral("teksty.hta");
    WebLinks = defaultWebLinks();
}

bool LoadPortalPackage(const QString& FileName, QByteArray& Data)
{
    // Cleared first, so that each failure below leaves Data empty.
    Data.clear();
    if (!QFileInfo(FileName).isFile())
        return false;
    try {
        TZQFFile zqf(FileName, false);
        // Unpacked into a local array and handed over only after the ErrorCode check, so that a
        // partly read entry does not reach the caller.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QString name;
        zqf.ReadNext(&buffer, name);
        if (zqf.ErrorCode != 0)
            return false;
        Data = bytes;
        return true;
    } catch (const EQelError&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

TProductStartup InitProductDocType(const QString& ProgramFile)
{
    const QString product = CurrentProductId();
    // Gives .TAVO2012NG, and must come before the filter that is built from it.
    DocumentExt = QLatin1Char('.') + product;
    DocumentBackupExt = QStringLiteral(".~") + product;
    // The year in the caption is fixed text and does not follow the product identifier.
    DocumentFilter = QStringLiteral("Zeznania PIT za 2012 r.|*") + DocumentExt;
    DocumentFilter2 = DocumentFilter;
    InfoActURL = QString::fromLatin1(ProgramWebSite) + product.toLower() + QStringLiteral(".infoact");

    TProductStartup startup;
    startup.HasPortalPackage =
        LoadPortalPackage(besideProgram(ProgramFile, QStringLiteral("_portal.zqf")), startup.PortalPackage);
    const QString icon = besideProgram(ProgramFile, QStringLiteral("_portal.ico"));
    if (QFileInfo(icon).isFile())
        startup.PortalIconFile = icon;
    return startup;
}
