// The command-line switch reader and the small text readers of the base library: the
// input is split into command-line items at line feeds and zero bytes.

#include "base/Cp1250.h"
#include "base/QelUtils.h"
#include "base/WideStrings.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = Cp1250ToWide(bytes);

    const QStringList items = QString(text).replace(QChar(0), QLatin1Char('\n')).split(QLatin1Char('\n'));
    SetCmdLineParams(items);
    for (const QString& item : std::as_const(items)) {
        StrToIntVal(item);
        const QString name = ExtractNamePart(item);
        const bool has = HasCmdLineParam(name);
        const QString value = GetCmdLineParam(name);
        // an item with "=" is always found by its own name
        if (item.contains(QLatin1Char('=')) && !has)
            abort();
        if (!value.isEmpty() && !has)
            abort();
    }
    for (const char* name : {"DTX", "DTXOUT", "CALC", "HIDE"})
        GetCmdLineParam(QLatin1String(name));
    SetCmdLineParams({});

    // SplitIntoLines only ever turns blanks into CR LF
    const int lines = size > 0 ? data[0] % 12 : 0;
    const QString split = SplitIntoLines(text, lines);
    if (!text.contains(QLatin1Char('\r')) && QString(split).replace(QStringLiteral("\r\n"), QStringLiteral(" ")) != text)
        abort();
    if (split.size() - text.size() > qMax(lines - 1, 0))
        abort();

    TrimWide(text);
    SplitDelimitedText(text, QLatin1Char(';'), QLatin1Char('"'));
    GetUrlAnchor(text);

    TWideStringList list;
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadOnly);
    list.LoadFromStream(stream);
    list.CommaText();
    return 0;
}
