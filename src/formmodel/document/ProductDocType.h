#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The document type of the product: file extensions and dialog filters of its documents,
// the texts archive, the web links and the product identifiers by tax year. The variables
// hold built-in defaults until InitProductDocType sets the product-dependent ones at
// start-up; the document window, the file dialogs, the taxpayer index and the settings
// store read them.

struct TProductId {
    int Year;
    const char* Id;
};
// Product identifiers by tax year, oldest first; the last one is the current product.
// Document types carry the same identifiers.
extern const TProductId ProductIds[6];
extern const TProductId DocTypeIds[6];
QString CurrentProductId();

extern QString DefinitionExt;
extern QString DocumentExt;
extern QString CorrectionExt;
extern QString DefinitionBackupExt;
extern QString DocumentBackupExt;
extern QString DocumentsFolderName;
extern QString DocumentFilter;
extern QString DocumentFilter2;
extern QString InfoActURL;
extern QString TextsArchiveName;
extern QStringList WebLinks; // "address=title"

// Where the update information and the web links live; the owner of the site sets it.
extern const char* const ProgramWebSite;

// The in-memory file name under which the portal package is offered to the help windows.
inline constexpr const char* PortalMemFileName = "portal.hta";

// What start-up found beside the program file.
struct TProductStartup {
    bool HasPortalPackage = false;
    QByteArray PortalPackage; // first entry of "<program>_portal.zqf"
    QString PortalIconFile;   // "<program>_portal.ico" when it exists
};

// Sets the product-dependent variables and reads the portal package and icon that lie
// beside ProgramFile. Never raises: a damaged package is left out.
TProductStartup InitProductDocType(const QString& ProgramFile);
// Puts every variable back to its built-in default.
void DoneProductDocType();

// The first entry of the container FileName; false (Data empty) when it is missing or
// damaged.
bool LoadPortalPackage(const QString& FileName, QByteArray& Data);
