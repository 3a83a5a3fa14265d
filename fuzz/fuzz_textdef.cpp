// The text-definition parser on any text: a bad definition ends in EQelError with the
// output list untouched, never in a crash, a hang or a huge allocation; a good one leaves
// no parse-time records behind. The text read in place and its list of lines agree.

#include "base/Cp1250.h"
#include "base/FormUtils.h"
#include "base/QelError.h"
#include "base/QelIni.h"
#include "base/QelUtils.h"
#include "formmodel/definitions/SourceElement.h"
#include "formmodel/definitions/TextDefParser.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = TextToLines(Cp1250ToWide(bytes));
    TSourceElementList list;
    try {
        ParseTextDefinition(&lines, &list, 1);
        for (int i = 0; i < list.Count(); ++i) {
            const TSourceElement* e = list.GetElement(i);
            if (e->TempRec || e->X1 > e->X2 + 20 || (e->Page == 0 && e->LayerKind != 0))
                abort();
        }
    } catch (const EQelError&) {
        if (list.Count() != 0)
            abort();
    }
    // the whole text read in place gives what its list of lines gives
    const QString text = Cp1250ToWide(bytes);
    const QStringList cut = SplitTextLines(text);
    TSourceElementList fromText, fromLines;
    QString textError, linesError;
    try {
        ParseDefinitionText(text, &fromText, 1);
    } catch (const EQelError& e) {
        textError = e.message();
    }
    try {
        ParseTextDefinition(&cut, &fromLines, 1);
    } catch (const EQelError& e) {
        linesError = e.message();
    }
    if (textError != linesError || fromText.Count() != fromLines.Count())
        abort();
    fromText.FreeAll();
    fromLines.FreeAll();
    list.FreeAll();
    // the key look-up finds what a plain search of the table in upper case finds
    const TKeysMan& keys = TKeysMan::Instance();
    const auto inTable = [&keys](const QString& Text) {
        const QString upper = UpperCasePL(Text);
        for (int i = 0; i < keys.Count(); ++i)
            if (keys.GetKey(i).Key == upper)
                return keys.GetKey(i).Id;
        return 0;
    };
    for (const QString& line : lines)
        for (const QString& name : {line, ExtractNamePart(line)})
            if (keys.GetKeyId(name) != inTable(name))
                abort();
    // pictures of [RYSUNEK_BIN] stay in the program-wide store; keep the runs apart
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("NAZWA="), Qt::CaseInsensitive))
            while (FindPicture(ExtractValuePart(line)))
                ReleasePicture(ExtractValuePart(line));
    return 0;
}
