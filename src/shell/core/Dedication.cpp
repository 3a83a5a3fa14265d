/*
 * Joins the module's product name to a fixed version suffix and matches a file's identifier,
 * letter case ignored, against two accepted values.
 */
#include "shell/core/Dedication.h"

#include "base/VersionInfo.h"

QString GetDedicationName()
{
    return ModuleVersionInfo().GetProductName() + QStringLiteral(" wersja późniejsza od 1.0.0.0");
}

bool IsAcceptedDedicationId(const QString& Id)
{
    return Id.compare(QLatin1String("TAVO2012NG"), Qt::CaseInsensitive) == 0
           || Id.compare(QLatin1String(SavedDedicationId), Qt::CaseInsensitive) == 0;
}
