// The set-exchange reader on any text: it never crashes, every data text it makes is closed,
// and no value of the exchange text can become a field option or a line of its own in it;
// the data texts stay within the longest the program takes, or nothing is made.
// The text is in code page 1250, as the sister program writes it.

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "formmodel/document/DataText.h"
#include "formmodel/document/SetExchange.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList text =
        TextToLines(Cp1250ToWide(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));
    QStringList out;
    QString error;
    int result = 0;
    try {
        result = SetExchangeToDataText(&text, &out, true, true, &error);
    } catch (const EQelError&) {
        return 0;  // the INI engine's own errors go to the caller
    }
    if ((result == 0) != !error.isEmpty() || (result != 1 && !out.isEmpty()))
        abort();
    qsizetype length = 0;
    for (const QString& line : out)
        length += line.size() + 1;
    if (length > kMaxDataTextLength)
        abort();
    bool inFields = false;
    int open = 0;
    for (const QString& line : out) {
        if (line == QLatin1String("[BEGINDATA]")) {
            ++open;
        } else if (line == QLatin1String("[ENDDATA]")) {
            --open;
            inFields = false;
        } else if (line == QLatin1String("[FormulData]")) {
            inFields = true;
        } else if (inFields) {
            // a field line: key, "=", one quoted value and nothing else
            const QStringList items = DataTextSplitCommaText(ExtractValuePart(line));
            if (line.startsWith(QLatin1Char('[')) || items.size() > 1)
                abort();
        }
    }
    if (open != 0)
        abort();
    return 0;
}
