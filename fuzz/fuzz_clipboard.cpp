// The clipboard texts of the document window on any text: a set ("Ze schowka") is checked and
// each of its blocks read into a document, field lines ("Wklej dane") are checked, placed by
// key or by position and merged into a document. Nothing may crash or read outside a list.
// The first byte picks the paste's start field and whether it goes by position.

#include "PrivateSettings.h"
#include "../tests/formmodel/FieldTestSupport.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "sets/ClipboardText.h"
#include "sets/DeclarationFile.h"


#include <cstdint>
#include <cstdlib>

namespace {

void buildForm(TFormulData& doc)
{
    doc.FormSymbol = QStringLiteral("FUZZ_1");
    const struct {
        const char* symbol;
        TFieldDataType kind;
    } defs[] = {{"1", fdt_Text}, {"37", fdt_Amount}, {"38", fdt_Amount}, {"5", fdt_Date}, {"43", fdt_Integer}};
    for (const auto& d : defs) {
        TFormulField* f = AddDefinedField(doc, d.kind, QString::fromLatin1(d.symbol), d.kind == fdt_Amount ? 2 : 0);
        f->SetChangeHandler(doc.FieldChangeHandler());
    }
    // a hidden sub-field given 38's number, the field that number finds
    TFormulField* sub = AddDefinedField(doc, fdt_Amount, QStringLiteral("438"), 2);
    sub->SetChangeHandler(doc.FieldChangeHandler());
    sub->SetExtSymbol(QStringLiteral("38"));
    sub->SetHidden(true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UsePrivateSettings();
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    QStringList lines;
    QString error;
    if (ReadSetClipboardText(text, lines, error)) {
        // every block of the set into a document of its own
        QStringList block;
        for (const QString& line : lines) {
            block << line;
            if (line.trimmed().compare(QLatin1String(EndDataLine), Qt::CaseInsensitive) != 0)
                continue;
            ReadDeclarationBlockInfo(block);
            DeclarationBlockDocumentId(block);
            TFormulData doc;
            buildForm(doc);
            doc.LoadDataFromStrings(&block, {.ResetExtras = true});
            block.clear();
        }
    } else if (error.isEmpty()) {
        abort();
    }

    if (ReadFieldClipboardText(text, lines, error)) {
        TFormulData doc;
        buildForm(doc);
        TFieldLabelList fields;
        doc.GetFieldList(fields);
        // by position the lines name the listed fields by their data keys, as the window does
        QStringList keys;
        for (const auto& field : fields)
            keys << field.second->GetKey();
        const bool byPosition = options & 1;
        QStringList pasted = lines;
        if (byPosition) {
            pasted = PositionPastedLines(lines, keys, int(options >> 1) - 8);
            if (pasted.size() > lines.size())
                abort();
        }
        const QStringList dataText = PastedDataText(pasted, !byPosition);
        doc.AcceptUndefinedField = options & 128;
        doc.LoadDataFromStrings(&dataText, {.KeepSettings = true, .Merge = true});
    } else if (error.isEmpty() || !lines.isEmpty()) {
        abort();
    }
    return 0;
}
