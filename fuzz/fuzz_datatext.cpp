// The data text reader on any text: reading never crashes or throws, and what the writer
// makes of the document reads back into a document of the same form and is written the same
// way again. The check of a user's data text takes the same text as a set's blocks and tells
// what the reader passes over without a crash. The first byte picks the writer's options; the
// rest is the text in code page 1250, as files and the clipboard carry it.

#include "PrivateSettings.h"
#include "base/Cp1250.h"
#include "base/QelUtils.h"
#include "../tests/formmodel/FieldTestSupport.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "sets/BatchText.h"


#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// One field of every kind, and check boxes under a choice field.
void buildForm(TFormulData& doc)
{
    struct Def {
        const char* symbol;
        const char* sub;
        TFieldDataType kind;
        quint8 decimals;
    };
    static const Def defs[] = {{"1", "", fdt_Text, 0},     {"41", "", fdt_Amount, 2},  {"42", "", fdt_Number, 3},
                               {"43", "", fdt_Integer, 0}, {"5", "", fdt_Date, 0},     {"6", "", fdt_Choices, 0},
                               {"6", "1", fdt_CheckBox, 0}, {"6", "2", fdt_CheckBox, 0}, {"7", "", fdt_Number2, 10}};
    doc.FormSymbol = QStringLiteral("FUZZ_1");
    TFormulField* choice = nullptr;
    for (const Def& d : defs) {
        TFormulField* f = AddDefinedField(doc, d.kind, QString::fromLatin1(d.symbol), d.decimals,
                                          QString::fromLatin1(d.sub));
        f->SetChoiceNo(f->SubSymbol().toInt());
        f->SetChangeHandler(doc.FieldChangeHandler());
        if (d.kind == fdt_Text)
            f->SetExtSymbol(QStringLiteral("Kraj"));
        if (d.kind == fdt_Choices)
            choice = f;
        if (d.kind == fdt_CheckBox) {
            f->SetParent(choice);
            f->SetNotStored(true);
        }
    }
    // a position and two fields given its number too, the last added holding it
    for (const char* symbol : {"30", "230", "830"}) {
        TFormulField* f = AddDefinedField(doc, fdt_Amount, QString::fromLatin1(symbol), 2);
        f->SetChangeHandler(doc.FieldChangeHandler());
        f->SetExtSymbol(QStringLiteral("30"));
    }
}

QStringList roundTrip(const QStringList& Text, uint8_t Options)
{
    TFormulData doc;
    buildForm(doc);
    doc.LoadDataFromStrings(&Text, {.KeepSettings = (Options & 16) != 0, .ResetExtras = (Options & 32) != 0});
    QStringList out;
    // the flags the reader needs travel in the parameter block
    const bool withParams = (Options & 8) || (Options & 2) || (Options & 4);
    doc.SaveDataToStrings(&out, {.AllFields = (Options & 1) != 0,
                                 .SysValues = (Options & 2) != 0,
                                 .ExtSymbols = (Options & 4) != 0,
                                 .WithParams = withParams});
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UsePrivateSettings();
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    const QStringList lines =
        TextToLines(Cp1250ToWide(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1))));

    TFormulData doc;
    buildForm(doc);
    doc.AcceptUndefinedField = options & 64;
    const int next = doc.LoadDataFromStrings(
        &lines,
        {.KeepSettings = (options & 16) != 0, .ResetExtras = (options & 32) != 0, .Merge = (options & 128) != 0});
    if (next < 0 || next > lines.size())
        abort();
    // the blocks as the check of a set's text takes them, and the lines it tells of (the keys
    // looked up in the document read)
    TBatchCheck check(lines, QStringLiteral("fuzz.txt"));
    check.Read({&doc});
    for (const TBatchFindingGroup& group : check.Findings())
        if (group.Lines.isEmpty())
            abort();

    QStringList filtered;
    doc.SaveDataToStringsFiltered(&filtered, {QStringLiteral("41"), QStringLiteral("kraj")},
                                  {.AllFields = true, .SysValues = true, .ExtSymbols = true});

    // a fixed point after one round: keys nobody can address are dropped on the way
    const QStringList first = roundTrip(lines, options);
    const QStringList second = roundTrip(first, options);
    const QStringList third = roundTrip(second, options);
    if (third != second) {
        for (const QString& l : second)
            fprintf(stderr, "< %s\n", qPrintable(l));
        for (const QString& l : third)
            fprintf(stderr, "> %s\n", qPrintable(l));
        abort();
    }
    return 0;
}
