// The container reader on any bytes: damage must end in EQelError, never in a crash, a
// hang or a huge allocation; and whatever is stored must read back unchanged.

#include "base/QelError.h"
#include "base/ZQF.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        QBuffer source(&bytes);
        source.open(QIODevice::ReadOnly);
        auto zqf = TZQFFile::CreateFromStream(&source, false);
        qint64 last = -1;
        for (int i = 0; i < 1000 && !zqf->Eof() && zqf->GetPosition() > last; ++i) {
            last = zqf->GetPosition();
            QStringList lines;
            QString name;
            zqf->ReadNextStrings(lines, name);
        }
    } catch (const EQelError&) {
    }

    const int flags = size > 0 ? data[0] : 0;
    auto out = TZQFFile::CreateFromStream(nullptr, true);
    QBuffer payload(&bytes);
    payload.open(QIODevice::ReadOnly);
    QString name;
    out->AddStream(&payload, flags & 1, (flags & 2) ? QStringLiteral("c") : QString(), flags & 4, QString(), name);
    out->Reset();
    QByteArray back;
    QBuffer dest(&back);
    dest.open(QIODevice::WriteOnly);
    QString readName;
    out->ReadNext(&dest, readName);
    if (back != bytes || readName != name || out->ErrorCode != 0)
        abort();
    return 0;
}
