#pragma once

#include <QtGlobal>

class QIODevice;

// The CRC-32 of container entries: the reflected polynomial 0xEDB88320 started at
// 0xFFFFFFFF and never inverted at the end (so '123456789' gives 0x340BC6D9). Stored
// container files carry this value; it must never change.
quint32 UpdateCRC32(quint32 Crc, const void* Buffer, qint64 Length);

class TCRC32 {
public:
    TCRC32() = default;

    void Reset() { m_value = 0xFFFFFFFFu; }
    // Continues over the bytes from the device's current position to its end; nullptr is
    // ignored. Callers rewind the device first.
    void AddStream(QIODevice* Stream);
    void AddBuffer(const void* Buffer, qint64 Length) { m_value = UpdateCRC32(m_value, Buffer, Length); }
    quint32 GetValue() const { return m_value; }

private:
    quint32 m_value = 0xFFFFFFFFu;
};
