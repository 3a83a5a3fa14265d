// The set-exchange reader on any text: it never crashes, every data text it makes is closed,
// and no value of the exchange text can become a field option or a line of its own in it;
// the data texts stay within the longest the program takes, or nothing is made. Each form
// read into a document whose fields share an extended key is written again naming every
// field once. The text is in code page 1250, as the sister program writes it.

#include "PrivateSettings.h"
#include "../tests/formmodel/FieldTestSupport.h"
#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "formmodel/document/DataText.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/document/SetExchange.h"
#include "formmodel/fields/FormulField.h"

#include <cstdint>
#include <cstdlib>

namespace {

// A text, an amount, and a position whose number two fields share, the last added holding it.
void buildForm(TFormulData& doc)
{
    doc.FormSymbol = QStringLiteral("FUZZ_1");
    AddDefinedField(doc, fdt_Text, QStringLiteral("1"), 0)->SetChangeHandler(doc.FieldChangeHandler());
    AddDefinedField(doc, fdt_Amount, QStringLiteral("41"), 2)->SetChangeHandler(doc.FieldChangeHandler());
    for (const char* symbol : {"30", "230", "830"}) {
        TFormulField* f = AddDefinedField(doc, fdt_Amount, QString::fromLatin1(symbol), 2);
        f->SetChangeHandler(doc.FieldChangeHandler());
        f->SetExtSymbol(QStringLiteral("30"));
    }
}

// Every form section of an exchange text gives each key once.
bool keysOnce(const QStringList& Text)
{
    QSet<QString> keys;
    for (const QString& line : Text) {
        if (line.startsWith(QLatin1Char('['))) {
            keys.clear();
        } else if (line.startsWith(QLatin1Char('p'))) {
            const QString key = line.section(QLatin1Char('='), 0, 0);
            if (keys.contains(key))
                return false;
            keys.insert(key);
        }
    }
    return true;
}

} // namespace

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

    // each form into a document, written to an exchange text again
    UsePrivateSettings();
    QStringList block;
    for (const QString& line : out) {
        block << line;
        if (line != QLatin1String("[ENDDATA]"))
            continue;
        TFormulData doc;
        buildForm(doc);
        doc.LoadDataFromStrings(&block, {});
        block.clear();
        QStringList again;
        if (DocumentsToSetExchange(&doc, &again, true, true) != 1 || !keysOnce(again))
            abort();
    }
    return 0;
}
