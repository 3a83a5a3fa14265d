/*
 * Decodes code page 1250 bytes and cuts the text into lines in one pass, keeping empty lines
 * between breaks.
 */
#include "tables/TextLines.h"

#include "base/Cp1250.h"

QStringList SplitCp1250Lines(const QByteArray& Text)
{
    const QString text = Cp1250ToWide(Text);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // Skips the LF of a pair, which would otherwise add an empty line.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}
