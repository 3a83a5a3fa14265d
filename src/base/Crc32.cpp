#include "base/Crc32.h"

#include <QIODevice>

#include <zlib.h>

#include <algorithm>

quint32 UpdateCRC32(quint32 Crc, const void* Buffer, qint64 Length)
{
    // zlib keeps its running value inverted; ours is not, so invert on the way in and out.
    auto* p = static_cast<const Bytef*>(Buffer);
    uLong value = ~Crc & 0xFFFFFFFFu;
    while (Length > 0) {
        const auto chunk = static_cast<uInt>(std::min<qint64>(Length, 1 << 30));
        value = crc32(value, p, chunk);
        p += chunk;
        Length -= chunk;
    }
    return ~static_cast<quint32>(value);
}

void TCRC32::AddStream(QIODevice* Stream)
{
    if (!Stream)
        return;
    char buffer[65536];
    for (;;) {
        const qint64 n = Stream->read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        AddBuffer(buffer, n);
    }
}
