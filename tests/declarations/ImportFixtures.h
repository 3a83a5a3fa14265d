#pragma once

#include "base/ZQF.h"
#include "formmodel/document/FormulDocs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// Helpers of the import tests: the fixture trees are copied before a test changes them.

// Copies the folder tree From into To (created); false on any failure.
inline bool CopyTree(const QString& From, const QString& To)
{
    QDir().mkpath(To);
    QDirIterator it(From, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = To + QLatin1Char('/') + QDir(From).relativeFilePath(src);
        QDir().mkpath(QFileInfo(dst).path());
        if (!QFile::copy(src, dst))
            return false;
    }
    return true;
}

// A declaration file of last year as the document window saves it: one entry per document,
// given as the symbol, the alias and the field lines.
struct TLastYearDoc {
    QString Symbol, Alias;
    QStringList Fields;
};
inline void WriteLastYearFile(const QString& Path, const std::vector<TLastYearDoc>& Docs,
                              const QString& DedicationId = QStringLiteral("TAVO2011NG_2_0"))
{
    TZQFFile file(Path, true);
    for (size_t i = 0; i < Docs.size(); ++i) {
        QStringList lines;
        if (i == 0)
            lines << QStringLiteral("[FileInfo]") << QStringLiteral("UseSymbols=") + Docs[0].Symbol;
        lines << QStringLiteral("[Files]") << QStringLiteral("ProjectSymbol=") + Docs[i].Symbol
              << QStringLiteral("ProjectFileName=") + Docs[i].Symbol + QStringLiteral(".KVDDEF")
              << (DedicationId.isEmpty() ? QStringLiteral("DedicationName=") : QStringLiteral("DedicationId=") + DedicationId)
              << QStringLiteral("[PARAM]")
              << QStringLiteral("ID=D%1").arg(i) << QStringLiteral("ALIAS=") + Docs[i].Alias
              << QStringLiteral("[FormulData]") << Docs[i].Fields;
        QString name;
        file.AddStrings(&lines, true, QString(), false, name);
    }
    file.Flush();
}

// The document of Alias among Docs, or null.
inline TDoc* FindDoc(const TSetDocs* Docs, const QString& Alias)
{
    for (int i = 0; Docs && i < Docs->Count(); ++i)
        if (Docs->GetDoc(i)->Alias == Alias)
            return Docs->GetDoc(i);
    return nullptr;
}
