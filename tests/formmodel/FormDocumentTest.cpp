// Documents built from real definitions: the fixture with a section of every kind and every
// form the program ships, each written as a data text, read back and written again.

#include "formmodel/document/FormulData.h"

#include "TestSupport.h"
#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelFields.h"
#include "base/QelUtils.h"
#include "formmodel/definitions/DefinitionProject.h"
#include "formmodel/definitions/FormLoader.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Returns the definition split into lines, decoded as UTF-8. If the file cannot be opened the
// result is an empty list, so the failure shows up only in the checks of the document built from
// it.
QStringList fixtureDefinition()
{
    QFile f(FixturePath(QStringLiteral("document/all_kinds.def")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return TextToLines(QString::fromUtf8(f.readAll()));
}

// Each call reads the definition again and builds a separate document, so a test can fill one and
// load its text into another that has no values of its own.
std::unique_ptr<TFormulData> fixtureDocument()
{
    auto doc = std::make_unique<TFormulData>();
    doc->LoadDefinition(fixtureDefinition(), 2, 1);
    return doc;
}

// Box keys join the group and the box number, so "11/2" is box 2 of group 11. EXPECT_NE reports an
// unknown key by name but does not stop the test: the null still goes back to the caller, so pass
// only keys the fixture defines.
TFormulField* field(TFormulData& doc, const char* key)
{
    TFormulField* f = doc.Fields().FindByKey(QString::fromLatin1(key));
    EXPECT_NE(f, nullptr) << key;
    return f;
}

// Values as the editor leaves them, with a formula, visible text, note, adder data and a
// calculation block among them.
void fill(TFormulData& doc)
{
    field(doc, "1")->SetValue(QStringLiteral("Kowalski, Jan"));
    // A line break and quotes inside one value: the data text is made of lines, so the writer has
    // to encode both and the reader has to restore them.
    field(doc, "2")->SetValue(QStringLiteral("linia 1\r\nlinia \"2\""));
    TFormulField* amount = field(doc, "3");
    // There are 10000 units to a zloty: 12345600 is 1234.56, the result of the formula set on the
    // next line.
    amount->SetAmount(Currency::fromUnits(12345600));
    amount->SetFormula(QStringLiteral("1000+234,56"));
    TFormulField* whole = field(doc, "4");
    // 1234.99 in a field shown without decimals. The round trip expects "1 234", so the fraction
    // is cut off; rounding would give "1 235". The adder data, 1000 plus 234.99, gives the same
    // full amount.
    whole->SetAmount(Currency::fromUnits(12349900));
    whole->SetAdderData(QStringLiteral("1000\r\n234,99"));
    field(doc, "5")->SetNumber(3.125L);
    field(doc, "5")->SetNoCalc(true);
    field(doc, "6")->SetInteger(1000);
    double serial = 0;
    // Day 5 and month 3 differ, so swapping them would show when the field is read back as
    // "05-03-2012".
    EncodeDateSerial(2012, 3, 5, serial);
    field(doc, "7")->SetDate(serial);
    // Field 8 is hidden and field 9 is closed to editing, yet both take values set from code.
    field(doc, "8")->SetAmount(Currency::fromZloty(12));
    field(doc, "9")->SetValue(QStringLiteral("tylko do odczytu"));
    TFormulField* ext = field(doc, "10");
    ext->SetValue(QStringLiteral("x"));
    ext->SetVisibleText(QStringLiteral("pokazane inaczej"));
    ext->SetNote(QStringLiteral("notatka\r\ndruga"));
    field(doc, "11/2")->SetChecked(true);
    field(doc, "12/3")->SetChecked(true);
    doc.SetNote(QStringLiteral("Uwagi do dokumentu"));
}

// Joins the lines with CRLF and encodes them in code page 1250, so texts are compared in their
// encoded form. A conversion that reports failure fails the test.
QByteArray fileBytes(const QStringList& lines)
{
    bool ok = false;
    const QByteArray bytes = WideToCp1250(lines.join(QStringLiteral("\r\n")), &ok);
    EXPECT_TRUE(ok);
    return bytes;
}

} // namespace

TEST(FormDocument, BuiltFromADefinitionWithEverySection)
{
    ScriptedUi ui;
    const auto doc = fixtureDocument();
    EXPECT_EQ(doc->FormSymbol, QStringLiteral("DOC_1"));
    EXPECT_EQ(doc->GetCaption(true), QStringLiteral("Dokument próbny"));
    EXPECT_EQ(doc->ShortCaption2, QStringLiteral("Próbny krótki"));
    EXPECT_EQ(doc->GetPageListText(), QStringLiteral("1,2"));
    EXPECT_EQ(doc->StrikeOut(), 4);
    EXPECT_EQ(doc->HelpArchive, QStringLiteral("doc_test.hta"));
    EXPECT_EQ(doc->GetAliases().GetSymbol(QStringLiteral("doc_1_m")), QStringLiteral("DOC_1"));
    EXPECT_FALSE(doc->GetCorrectList().isEmpty());
    EXPECT_GT(doc->Layers().FindLayer(QStringLiteral("Dane")), 0);
    EXPECT_GT(doc->Layers().FindLayer(QStringLiteral("Tło")), 0);
    EXPECT_GT(doc->Layers().FindLayer(QStringLiteral("Rysunek")), 0);
    EXPECT_FALSE(doc->Modified());

    // ten fields, two groups of boxes and the choice fields made for them
    EXPECT_EQ(doc->Fields().Count(), 17);
    EXPECT_EQ(field(*doc, "1")->HelpTopic(), QStringLiteral("nazwisko.htm"));
    EXPECT_TRUE(field(*doc, "2")->GetHintText().contains(QStringLiteral("Nazwisko i imiona")));
    EXPECT_TRUE(field(*doc, "11/1")->GetHintText().contains(QStringLiteral("Zaznacz właściwe")));
    EXPECT_EQ(field(*doc, "12/2")->HelpTopic(), QStringLiteral("wybor.htm"));
    EXPECT_EQ(field(*doc, "12")->DataType(), fdt_Choices);
    EXPECT_TRUE(field(*doc, "8")->Hidden());
    EXPECT_TRUE(field(*doc, "9")->NoEdit());
    // The same field answers to two keys: "10" in the plain lookup and "10A" in the extended one.
    EXPECT_EQ(doc->Fields().FindByExtKey(QStringLiteral("10A")), field(*doc, "10"));
    EXPECT_EQ(field(*doc, "3")->Decimals(), 2);

    // a single-choice group keeps one box
    field(*doc, "12/1")->SetChecked(true);
    // Checking box 3 clears box 1, checked just before. The group's own field, key "12", follows
    // its boxes: in "0001" the 1 stands at index 3, counted from zero.
    field(*doc, "12/3")->SetChecked(true);
    EXPECT_EQ(field(*doc, "12")->GetValueText(), QStringLiteral("0001"));
    EXPECT_FALSE(field(*doc, "12/1")->GetChecked());

    // reloading starts from nothing; the program's own texts come in code page 1250
    QByteArray bytes = WideToCp1250(fixtureDefinition().join(QStringLiteral("\r\n")));
    // QBuffer works on the array it is given and makes no copy, so bytes has to outlive the
    // stream.
    QBuffer stream(&bytes);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    doc->LoadDefinitionFromStream(stream, 2, 1);
    EXPECT_EQ(doc->Caption, QStringLiteral("Dokument próbny"));
    // Ten fields, five boxes and two choice fields make 17. The same count after the second load
    // shows that the old fields were replaced and not added to.
    EXPECT_EQ(doc->Fields().Count(), 17);
    EXPECT_EQ(field(*doc, "12")->GetValueText(), QString());
    doc->LoadDefinition(fixtureDefinition(), 1, 1);  // a kind it cannot build
    // A definition that cannot be built still clears the document: the 17 fields of the previous
    // load are gone.
    EXPECT_EQ(doc->Fields().Count(), 0);
    EXPECT_EQ(doc->GetPageCount(), 0);
}

TEST(FormDocument, DataTextWrittenReadAndWrittenAgainByteForByte)
{
    ScriptedUi ui;
    struct Mode {
        bool allFields, sysValues, extSymbols;
    };
    for (const Mode m : {Mode{false, true, true}, Mode{false, false, false}, Mode{true, true, false}}) {
        SCOPED_TRACE(QStringLiteral("all %1 sys %2 ext %3").arg(m.allFields).arg(m.sysValues).arg(m.extSymbols).toStdString());
        const auto doc = fixtureDocument();
        fill(*doc);
        QStringList first;
        doc->SaveDataToStrings(
            &first,
            {.AllFields = m.allFields, .SysValues = m.sysValues, .ExtSymbols = m.extSymbols, .WithParams = true});
        first.append(QStringLiteral("[ENDDATA]"));

        const auto copy = fixtureDocument();
        // The result is the number of lines used, with the [ENDDATA] line included.
        EXPECT_EQ(copy->LoadDataFromStrings(&first, {}), first.size());
        EXPECT_EQ(copy->Messages().Count(), 0);
        QStringList second;
        copy->SaveDataToStrings(
            &second,
            {.AllFields = m.allFields, .SysValues = m.sysValues, .ExtSymbols = m.extSymbols, .WithParams = true});
        second.append(QStringLiteral("[ENDDATA]"));
        EXPECT_EQ(fileBytes(second), fileBytes(first));

        // Equal texts alone would not reveal a value lost in the first writing, since both texts
        // would lack it. These checks compare the copy with what fill() set.
        EXPECT_EQ(field(*copy, "2")->GetValueText(), QStringLiteral("linia 1\r\nlinia \"2\""));
        EXPECT_EQ(field(*copy, "3")->GetAmount(), Currency::fromUnits(12345600));
        EXPECT_EQ(field(*copy, "3")->GetFormula(), QStringLiteral("1000+234,56"));
        EXPECT_EQ(field(*copy, "4")->GetValueText(), QStringLiteral("1 234"));
        EXPECT_EQ(field(*copy, "4")->AdderData(), QStringLiteral("1000\r\n234,99"));
        EXPECT_TRUE(field(*copy, "5")->NoCalc());
        EXPECT_EQ(field(*copy, "7")->GetValueText(), QStringLiteral("05-03-2012"));
        EXPECT_EQ(field(*copy, "10")->GetVisibleText(), QStringLiteral("pokazane inaczej"));
        EXPECT_TRUE(field(*copy, "11/2")->GetChecked());
        EXPECT_FALSE(field(*copy, "11/1")->GetChecked());
        EXPECT_EQ(copy->Note(), QStringLiteral("Uwagi do dokumentu"));
        // Loading sets many values, yet the document does not count as modified afterwards.
        EXPECT_FALSE(copy->Modified());
    }
}

TEST(FormDocument, SetOfDocumentsWithTheirIds)
{
    ScriptedUi ui;
    TFormulDataList set;
    // The set gets plain pointers while the unique_ptrs keep ownership. Declared before the
    // documents, it is destroyed after them.
    const auto main = fixtureDocument();
    const auto sub = fixtureDocument();
    set.AddData(main.get());
    set.AddData(sub.get());
    sub->SetAlias(QStringLiteral("DOC_1_M"));
    sub->AddMainData(main.get());
    EXPECT_EQ(sub->GetShortCaption(false), QStringLiteral("Małżonek"));  // from the main's alias table
    EXPECT_EQ(main->GetShortCaption(false), QStringLiteral("Próbny"));
    main->ShortUserCaption = QStringLiteral("Jan");
    EXPECT_EQ(main->GetShortCaption(true), QStringLiteral("Jan"));

    // a second return in the set: the attachment names the one it belongs to
    const auto other = fixtureDocument();
    set.AddData(other.get());
    // With one return in the set the caption was just "Małżonek"; with two it also carries the
    // main document's user caption, "Jan".
    EXPECT_EQ(sub->GetShortCaption(false), QStringLiteral("Małżonek do: Jan"));

    // a changed ID moves the document's entry
    sub->SetID(QStringLiteral("NOWY"));
    // The lookup ignores case, and the count stays at 3 because the entry is moved and not added
    // again.
    EXPECT_EQ(set.FindByID(QStringLiteral("nowy")), sub.get());
    EXPECT_EQ(set.Count(), 3);

    // the set as the document window saves it, pasted into the same set: the IDs in use are
    // replaced, and so are the references to them that follow in the same text
    QStringList text;
    main->SaveDataToStrings(&text, {.SysValues = true, .ExtSymbols = true, .WithParams = true});
    text.append(QStringLiteral("[ENDDATA]"));
    // Index of the first line of the second document's text, and so also the line count the first
    // load has to return.
    const int mainEnd = int(text.size());
    sub->SaveDataToStrings(&text, {.SysValues = true, .ExtSymbols = true, .WithParams = true});
    text.append(QStringLiteral("[ENDDATA]"));

    const auto pastedMain = fixtureDocument();
    const auto pastedSub = fixtureDocument();
    // Both documents join the set before they read the text, because an ID is replaced only when
    // it clashes with one already in use there.
    set.AddData(pastedMain.get());
    set.AddData(pastedSub.get());
    EXPECT_EQ(pastedMain->LoadDataFromStrings(&text, {}), mainEnd);
    const QStringList rest = text.mid(mainEnd);
    pastedSub->LoadDataFromStrings(&rest, {});
    EXPECT_NE(pastedMain->GetID(), main->GetID());
    EXPECT_EQ(set.FindByID(pastedMain->GetID()), pastedMain.get());
    EXPECT_NE(pastedSub->GetID(), QStringLiteral("NOWY"));
    // the sub document's own text read its main's old ID: only its own replacements apply
    EXPECT_EQ(pastedSub->GetMainDataID(0), main->GetID());

    // within one text the replacement reaches the lines after the ID
    const QStringList self{"[PARAM]", "ID=NOWY", "MDID1=NOWY", "LDID1=INNY", "[FormulData]"};
    const auto third = fixtureDocument();
    set.AddData(third.get());
    // NOWY belongs to sub, so third gets a new ID and MDID1, which follows it, changes to the same
    // one. INNY was not replaced and stays. MDID1 and LDID1 count from 1 in the text, the getters
    // from 0.
    third->LoadDataFromStrings(&self, {});
    EXPECT_NE(third->GetID(), QStringLiteral("NOWY"));
    EXPECT_EQ(third->GetMainDataID(0), third->GetID());
    EXPECT_EQ(third->GetLinkedDataID(0), QStringLiteral("INNY"));
    EXPECT_EQ(set.FindByID(QStringLiteral("NOWY")), sub.get());
}

TEST(FormDocument, EveryShippedFormKeepsItsData)
{
    ScriptedUi ui;
    const QStringList symbols = EmbeddedDefinitionSymbols();
    ASSERT_FALSE(symbols.isEmpty());
    for (const QString& symbol : symbols) {
        SCOPED_TRACE(symbol.toStdString());
        // The path names no existing directory, so the form has to come from the definitions
        // embedded in the program.
        const auto doc = LoadFormFromProject(symbol, QStringLiteral("/nonexistent/"));
        ASSERT_GT(doc->Fields().Count(), 0);
        EXPECT_TRUE(SameTextPL(doc->FormSymbol, symbol));
        for (int i = 0; i < doc->Fields().Count(); ++i) {
            TFormulField* f = doc->Fields().GetField(i);
            // Values depend on the field's index, so data landing in the wrong field would show.
            // Only box 1 of a group is checked, which suits single-choice groups too. Choice
            // fields fall to the default, as their value follows from the boxes.
            switch (f->DataType()) {
            case fdt_Text: f->SetValue(QStringLiteral("Tekst %1, \"pole\"").arg(i)); break;
            case fdt_Amount: f->SetAmount(Currency::fromUnits(12345678 + i * 100)); break;
            case fdt_Number:
            case fdt_Number2: f->SetNumber(1.5L + i); break;
            case fdt_Integer: f->SetInteger(1000 + i); break;
            case fdt_Date: f->SetDate(41000 + i); break;
            case fdt_CheckBox: f->SetChecked(f->ChoiceNo() == 1); break;
            default: break;
            }
        }
        QStringList first;
        doc->SaveDataToStrings(&first, {.SysValues = true, .ExtSymbols = true, .WithParams = true});
        const auto copy = LoadFormFromProject(symbol, QStringLiteral("/nonexistent/"));
        // Set before loading, so that a line naming a field the form does not have is not quietly
        // taken in. Each message is then reported with its text.
        copy->AcceptUndefinedField = false;
        copy->LoadDataFromStrings(&first, {});
        for (int i = 0; i < copy->Messages().Count(); ++i)
            ADD_FAILURE() << copy->Messages().GetText(i).toStdString();
        QStringList second;
        copy->SaveDataToStrings(&second, {.SysValues = true, .ExtSymbols = true, .WithParams = true});
        EXPECT_EQ(second, first);
    }
    EXPECT_THROW(LoadFormFromProject(QStringLiteral("NIE_MA_1"), QStringLiteral("/nonexistent/")), EQelError);
}

// Documents of one form share the list of what their fields' descriptions are until first
// read: each document, whichever reads first, gives its own fields the texts the first
// document's fields got.
TEST(FormDocument, DocumentsOfAFormGiveTheirFieldsTheSameDescriptions)
{
    ScriptedUi ui;
    // value(0) gives an empty string for an empty list, which the next line catches.
    const QString symbol = EmbeddedDefinitionSymbols().value(0);
    ASSERT_FALSE(symbol.isEmpty());
    const auto first = LoadFormFromProject(symbol, QStringLiteral("/nonexistent/"));
    const auto second = LoadFormFromProject(symbol, QStringLiteral("/nonexistent/"));
    const auto third = LoadFormFromProject(symbol, QStringLiteral("/nonexistent/"));
    // The same address proves that the documents share one list of elements; without that the test
    // would say nothing about sharing.
    ASSERT_EQ(&first->Elements(), &second->Elements());
    ASSERT_EQ(second->Fields().Count(), first->Fields().Count());
    const auto descriptions = [](TFormulData& Doc) {
        QList<QStringList> all;
        for (int i = 0; i < Doc.Fields().Count(); ++i)
            all.append(Doc.Fields().GetField(i)->Descriptions());
        return all;
    };
    // The second document reads first, then the first and the third, so the reading order differs
    // from the loading order.
    const QList<QStringList> read = descriptions(*second);
    int described = 0;
    for (const QStringList& d : read)
        described += d.isEmpty() ? 0 : 1;
    // Three sets of empty descriptions would also be equal, so at least one field must have some.
    EXPECT_GT(described, 0);
    EXPECT_EQ(descriptions(*first), read);
    EXPECT_EQ(descriptions(*third), read);
}
