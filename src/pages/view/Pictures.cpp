/*
 * Turns what definitions store into Qt values: named pictures into images, packed colours into
 * QColor. Decoded images are cached with the bytes they came from, so a name whose stored bytes
 * change is decoded again.
 */
#include "pages/view/Pictures.h"

#include "base/FormUtils.h"
#include "formmodel/definitions/SourceElement.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImageReader>

namespace {

// Definitions carry small pictures; anything larger is refused before it is decoded.
constexpr int kMaxPicturePixels = 4096 * 4096;

struct Decoded {
    QByteArray bytes;  // shares the store's bytes
    QImage image;
};

} // namespace

QImage GetSharedPicture(const QString& Name)
{
    const TStoredPicture* stored = FindPicture(Name);
    if (!stored || stored->kind != 1 || stored->bytes.isEmpty())
        return {};
    static QHash<QString, Decoded> cache;
    Decoded& d = cache[Name];
    if (!d.bytes.isNull() && d.bytes == stored->bytes)
        return d.image;
    // Recorded before decoding, so a picture that fails is not tried again until its bytes change.
    d = Decoded{stored->bytes, {}};
    QBuffer buffer;
    buffer.setData(stored->bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // At 4 bytes a pixel this is 64 MB; it also bounds pictures whose size cannot be read
    // beforehand.
    reader.setAllocationLimit(kMaxPicturePixels * 4 / (1024 * 1024));
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels)
        return {};
    d.image = reader.read();
    return d.image;
}

QColor DefinitionColor(qint32 Colour)
{
    if (Colour == clNone)
        return {};
    // Red is the low byte: 0x000000FF gives pure red.
    const quint32 c = quint32(Colour) & 0x00FFFFFFu;
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
