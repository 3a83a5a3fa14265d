#pragma once

#include "declarations/DocumentList.h"

#include <QStringList>

// A document list as lines "alias symbol [main indexes]", for comparing with a table.
inline QStringList listed(const TDocumentList& List)
{
    QStringList lines;
    for (int i = 0; i < List.Count(); ++i) {
        QString line = List.GetAlias(i) + QLatin1Char(' ') + List.GetSymbol(i);
        QStringList mains;
        for (int j = 0; j < List.MainCount(i); ++j)
            mains << QString::number(List.GetMainIndex(i, j));
        if (!mains.isEmpty())
            line += QStringLiteral(" [") + mains.join(QLatin1Char(',')) + QLatin1Char(']');
        lines << line;
    }
    return lines;
}
