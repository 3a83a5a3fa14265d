// What the layout reader and the tools' values files accept. The numbers are far beyond any
// form: deeper nesting would run the loader, which follows the elements by recursion, off
// the stack, a longer text would keep the text fitting busy for minutes, and a page that
// draws more would keep the painter busy for hours. A text beyond them is refused whole, a
// page beyond them is not drawn, each with a message naming the limit. Header only: the
// tools that read values files take the numbers without linking the model.
#pragma once

#include <QString>

namespace formqel {

// Elements inside one another, the outermost counted as 1.
constexpr int kKvd2MaxNesting = 256;
// Bytes (UTF-8) of one text: an element's text, an attribute's value, a field's value.
constexpr qsizetype kKvd2MaxTextBytes = qsizetype(1) << 20;
// Bytes (UTF-8) of a whole layout text or values file.
constexpr qsizetype kKvd2MaxFileBytes = qsizetype(32) << 20;
// Elements one page visits while it is drawn, through its figures, repeats and draws (and
// likewise one look-up or measure through them). Figures that draw the next figure twice
// draw 2^depth elements from a few lines of text; the largest page of the program's own
// layouts visits some 4 500.
constexpr qint64 kKvd2MaxDrawnElements = 200000;
// Points and characters one page records while it is drawn (each shape its points, each text
// its characters, each attribute one, each picture the points (pixels) it decodes to, with the
// copies a repeat or draw makes of them). One shape of many points, or one small file of a
// huge picture, repeated at many offsets is few elements but a huge recording; the budget is
// counted before anything is made or decoded. The largest page of the program's own layouts,
// every field filled, records some 7 600 (PIT-36, page 1).
constexpr qint64 kKvd2MaxPageRecorded = 1000000;
// The same summed over the pages of one document printed, and over all pages of a print run:
// pages each within their budget add up in the printed output. The largest document of the
// program's own layouts records some 39 000 (PIT-36), one document of every form together
// some 187 000.
constexpr qint64 kKvd2MaxDocumentRecorded = 2000000;
constexpr qint64 kKvd2MaxRunRecorded = 8000000;

inline QString Kvd2NestingError()
{
    return QStringLiteral("Elementy układu są zagnieżdżone głębiej niż na %1 poziomów.").arg(kKvd2MaxNesting);
}

// What names the text: "element TX", "atrybut ID elementu PD", "pole 37".
inline QString Kvd2TextSizeError(const QString& what)
{
    return QStringLiteral("Tekst (%1) jest dłuższy niż %2 kB.").arg(what).arg(kKvd2MaxTextBytes / 1024);
}

inline QString Kvd2DrawnElementsError()
{
    return QStringLiteral("Strona układu rysuje więcej niż %1 elementów.").arg(kKvd2MaxDrawnElements);
}

inline QString Kvd2PageRecordedError()
{
    return QStringLiteral("Strona układu rysuje więcej niż %1 punktów i znaków.").arg(kKvd2MaxPageRecorded);
}

inline QString Kvd2DocumentRecordedError()
{
    return QStringLiteral("Strony dokumentu rysują razem więcej niż %1 punktów i znaków.").arg(kKvd2MaxDocumentRecorded);
}

inline QString Kvd2RunRecordedError()
{
    return QStringLiteral("Strony wydruku rysują razem więcej niż %1 punktów i znaków.").arg(kKvd2MaxRunRecorded);
}

inline QString Kvd2FileSizeError()
{
    return QStringLiteral("Plik jest większy niż %1 MB.").arg(kKvd2MaxFileBytes >> 20);
}

}  // namespace formqel
