// What the layout reader and the tools' values files accept. The numbers are far beyond any
// form: deeper nesting would run the loader, which follows the elements by recursion, off
// the stack, and a longer text would keep the text fitting busy for minutes. A text beyond
// them is refused whole, with a message naming the limit. Header only: the tools that read
// values files take the numbers without linking the model.
#pragma once

#include <QString>

namespace formqel {

// Elements inside one another, the outermost counted as 1.
constexpr int kKvd2MaxNesting = 256;
// Bytes (UTF-8) of one text: an element's text, an attribute's value, a field's value.
constexpr qsizetype kKvd2MaxTextBytes = qsizetype(1) << 20;
// Bytes (UTF-8) of a whole layout text or values file.
constexpr qsizetype kKvd2MaxFileBytes = qsizetype(32) << 20;

inline QString Kvd2NestingError()
{
    return QStringLiteral("Elementy układu są zagnieżdżone głębiej niż na %1 poziomów.").arg(kKvd2MaxNesting);
}

// What names the text: "element TX", "atrybut ID elementu PD", "pole 37".
inline QString Kvd2TextSizeError(const QString& what)
{
    return QStringLiteral("Tekst (%1) jest dłuższy niż %2 kB.").arg(what).arg(kKvd2MaxTextBytes / 1024);
}

inline QString Kvd2FileSizeError()
{
    return QStringLiteral("Plik jest większy niż %1 MB.").arg(kKvd2MaxFileBytes >> 20);
}

}  // namespace formqel
