// The help-archive reader: arbitrary bytes (plain or wrapped in a Zqf container) loaded as an
// archive, and every member its index names extracted. Every outcome is the archive or a
// Polish message; no read outside the bytes given.

#include "base/HTAFile.h"
#include "base/QelError.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    tHTAFile archive;
    try {
        archive.LoadFromStream(&source);
    } catch (const EQelError& e) {
        if (e.message().isEmpty())
            abort();
        return 0;
    }
    for (const QString& line : QStringList(archive.Index)) {
        const QString name = line.section(QLatin1Char('='), 0, 0);
        try {
            const QByteArray member = archive.Extract(name.isEmpty() ? QStringLiteral("x") : name);
            if (member.size() > archive.Data.size())
                abort();
        } catch (const EQelError& e) {
            if (e.message().isEmpty())
                abort();
        }
    }
    QBuffer extra;
    extra.setData("dodatek");
    extra.open(QIODevice::ReadOnly);
    archive.AddMember(&extra, QStringLiteral("nowy.htm"));
    if (archive.Extract(QStringLiteral("NOWY.HTM")) != "dodatek")
        abort();
    return 0;
}
