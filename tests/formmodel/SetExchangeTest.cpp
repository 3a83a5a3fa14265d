#include "formmodel/document/SetExchange.h"

#include "FieldTestSupport.h"
#include "formmodel/document/DataText.h"
#include "formmodel/document/FormulData.h"

#include <gtest/gtest.h>

namespace {

void addFields(TFormulData& doc, const QString& symbol)
{
    doc.FormSymbol = symbol;
    AddDefinedField(doc, fdt_Text, QStringLiteral("1"), 0);
    AddDefinedField(doc, fdt_Amount, QStringLiteral("41"), 2);
    TFormulField* box = AddDefinedField(doc, fdt_CheckBox, QStringLiteral("5"), 0, QStringLiteral("1"));
    box->SetNotStored(true);
}

int countOf(const QStringList& lines, const QString& line)
{
    return int(lines.count(line));
}

} // namespace

TEST(SetExchange, WritesEachRootWithItsSubDocuments)
{
    TFormulData single;
    addFields(single, QStringLiteral("PIT37_18"));
    single.FindField(QStringLiteral("41"))->SetValue(QStringLiteral("1 234,5"));
    QStringList lines;
    EXPECT_EQ(DocumentsToSetExchange(&single, &lines, true, true), 1);
    EXPECT_EQ(lines, (QStringList{"[Zestawy]", "Count=1", "", "[Zest_1]", "FormCount=1", "form_1=Zest1Form_1",
                                  "Alias_1=PIT37_18", "", "[Zest1Form_1]", "Symbol=PIT37_18", "p1=", "p41=1234.50"}));
    EXPECT_EQ(DocumentsToSetExchange(nullptr, &lines, true, true), 0);
    EXPECT_EQ(DocumentsToSetExchange(&single, nullptr, true, true), 0);

    // a main document with two attachments, reached from one of them
    TFormulData main, first, second;
    addFields(main, QStringLiteral("PIT37_18"));
    addFields(first, QStringLiteral("PITO_18A"));
    addFields(second, QStringLiteral("PITO_18A"));
    first.SetAlias(QStringLiteral("PITO_Z1"));
    second.SetAlias(QStringLiteral("PITO_Z2"));
    first.AddMainData(&main);
    second.AddMainData(&main);
    first.FindField(QStringLiteral("1"))->SetValue(QStringLiteral("Kowalski \"Jan\",nc=1"));
    second.FindField(QStringLiteral("1"))->SetValue(QStringLiteral("dwie\r\nlinie"));
    QStringList set;
    EXPECT_EQ(DocumentsToSetExchange(&second, &set, false, false), 1);
    EXPECT_EQ(countOf(set, QStringLiteral("Count=1")), 1);
    EXPECT_EQ(countOf(set, QStringLiteral("FormCount=3")), 1);
    EXPECT_EQ(countOf(set, QStringLiteral("form_3=Zest1Form_3")), 1);
    EXPECT_EQ(countOf(set, QStringLiteral("Alias_2=PITO_Z1")), 1);
    EXPECT_EQ(countOf(set, QStringLiteral("[Zest1Form_3]")), 1);

    // read back: three data texts, the attachments naming the first one's ID
    QStringList data;
    EXPECT_EQ(SetExchangeToDataText(&set, &data, false, false), 1);
    EXPECT_EQ(countOf(data, QStringLiteral("[ENDDATA]")), 3);
    std::vector<std::unique_ptr<TFormulData>> docs;
    QStringList rest = data;
    while (!rest.isEmpty()) {
        docs.push_back(std::make_unique<TFormulData>());
        addFields(*docs.back(), QStringLiteral("?"));
        rest = rest.mid(docs.back()->LoadDataFromStrings(&rest, {}));
    }
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0]->MainDataIDCount(), 0);
    EXPECT_EQ(docs[1]->GetMainDataID(0), docs[0]->GetID());
    EXPECT_EQ(docs[2]->GetMainDataID(0), docs[0]->GetID());
    EXPECT_EQ(docs[1]->Alias(), QStringLiteral("PITO_Z1"));
    // an imported value stays a value: its quotes cannot make options of it
    const TFormulField* name = docs[1]->FindField(QStringLiteral("1"));
    EXPECT_EQ(name->GetValueText(), QStringLiteral("Kowalski \"Jan\",nc=1"));
    EXPECT_FALSE(name->NoCalc());
    EXPECT_EQ(docs[2]->FindField(QStringLiteral("1"))->GetValueText(), QStringLiteral("dwie\r\nlinie"));
}

TEST(SetExchange, ReaderTakesOnlyFieldLines)
{
    const QStringList text{"[zestawy]", "count=2", "[Zest_1]", "FormCount=2", "form_1=A", "alias_1=PIT37_18",
                           "form_2=", "[Zest_2]", "FormCount=1000000000", "Form_1=B", "Form_999999=C",
                           "[A]", "Symbol=PIT37_18", "Date=2013-01-01", "edit=1", "p12=abc", "P13=\"x\"",
                           "x12=abc", "p[ENDDATA]=1", "[B]", "Symbol=PITO_18A", "[C]", "Symbol=PITZ_3"};
    QStringList data;
    EXPECT_EQ(SetExchangeToDataText(&text, &data, true, true), 1);
    ASSERT_EQ(countOf(data, QStringLiteral("[ENDDATA]")), 3);
    const qsizetype fields = data.indexOf(QStringLiteral("[FormulData]"));
    EXPECT_EQ(data.mid(0, 7), (QStringList{"[BEGINDATA]", "[Files]", "ProjectSymbol=PIT37_18", "[Param]",
                                           "ALIAS=PIT37_18", "ExtSymbols=1", "SysValues=1"}));
    EXPECT_EQ(data.mid(fields + 1, 3), (QStringList{"12=\"abc\"", "13=\"\"\"x\"\"\"", "[ENDDATA]"}));
    EXPECT_EQ(countOf(data, QStringLiteral("ProjectSymbol=PITZ_3")), 1);
    // every set has its own first form
    EXPECT_EQ(data.filter(QStringLiteral("MDID=")).size(), 1);

    const QStringList none{"[Inne]", "Count=3"};
    EXPECT_EQ(SetExchangeToDataText(&none, &data, true, true), -1);
    EXPECT_EQ(SetExchangeToDataText(nullptr, &data, true, true), 0);
}

// Every form of a set may name the same section: the data texts grow with forms times values,
// so a short text could make hundreds of megabytes. Past the longest data text the program
// takes they are refused whole, with the limit named; under it the forms are all read.
TEST(SetExchange, DataTextsPastTheLongestTakenAreRefusedWhole)
{
    const auto sharing = [](int forms, int values, const char* line) {
        QStringList text{"[Zestawy]", "Count=1", "[Zest_1]", QStringLiteral("FormCount=%1").arg(forms)};
        for (int i = 1; i <= forms; ++i)
            text << QStringLiteral("form_%1=S").arg(i);
        text << QStringLiteral("[S]") << QStringLiteral("Symbol=PIT37_18");
        for (int v = 1; v <= values; ++v)
            text << QString::fromLatin1(line).arg(v);
        return text;
    };
    const struct {
        const char* what;
        QStringList text;
        bool refused;
    } rows[] = {
        {"100 forms of 100 values", sharing(100, 100, "p%1=x"), false},
        {"1000 forms of 1000 values", sharing(1000, 1000, "p%1=x"), true},
    };
    for (const auto& r : rows) {
        QStringList data{QStringLiteral("before")};
        QString error;
        const int result = SetExchangeToDataText(&r.text, &data, true, true, &error);
        if (!r.refused) {
            EXPECT_EQ(result, 1) << r.what;
            EXPECT_EQ(countOf(data, QStringLiteral("[ENDDATA]")), 100) << r.what;
            EXPECT_TRUE(error.isEmpty()) << r.what;
            continue;
        }
        EXPECT_EQ(result, 0) << r.what;
        EXPECT_EQ(data, QStringList{QStringLiteral("before")}) << r.what;
        EXPECT_EQ(error, SetExchangeTooLongError()) << r.what;
        EXPECT_TRUE(error.contains(QString::number(kMaxDataTextLength))) << r.what;
    }
}

namespace {

// The document the window exports, read back as the window imports it.
std::unique_ptr<TFormulData> exchanged(TFormulData& Doc, void (*AddFields)(TFormulData&))
{
    QStringList set, data;
    EXPECT_EQ(DocumentsToSetExchange(&Doc, &set, true, true), 1);
    EXPECT_EQ(SetExchangeToDataText(&set, &data, true, true), 1);
    auto copy = std::make_unique<TFormulData>();
    AddFields(*copy);
    copy->LoadDataFromStrings(&data, {});
    return copy;
}

// 41 an amount with two decimals, 5 a date.
void addTypedFields(TFormulData& doc)
{
    doc.FormSymbol = QStringLiteral("TEST_18");
    AddDefinedField(doc, fdt_Amount, QStringLiteral("41"), 2);
    AddDefinedField(doc, fdt_Date, QStringLiteral("5"), 0);
}

// A position 30 whose sub-fields 230 and 330 and own amount 830 (added last: the field the
// extended key 30 finds) hold the extended key 30 too, as PIT/D's.
void addSharedKeyFields(TFormulData& doc)
{
    doc.FormSymbol = QStringLiteral("TEST_18");
    for (const char* symbol : {"30", "230", "330", "830"})
        AddDefinedField(doc, fdt_Amount, QString::fromLatin1(symbol), 2)->SetExtSymbol(QStringLiteral("30"));
}

} // namespace

// An entry its field cannot read has no system form: it goes as typed, never as 0.00, and
// comes back unread as it was, with its field's error.
TEST(SetExchange, AnEntryNotReadGoesAsTyped)
{
    const struct {
        const char* amount;
        const char* date;
    } typed[] = {{"64.800,00", "32-13-2012"}, {"12x", "2012-31-01"}};
    for (const auto& t : typed) {
        SCOPED_TRACE(t.amount);
        TFormulData doc;
        addTypedFields(doc);
        doc.FindField(QStringLiteral("41"))->SetValue(QString::fromLatin1(t.amount));
        doc.FindField(QStringLiteral("5"))->SetValue(QString::fromLatin1(t.date));
        ASSERT_EQ(doc.FindField(QStringLiteral("41"))->ErrorCode(), TFieldError::BadText);
        const std::unique_ptr<TFormulData> copy = exchanged(doc, addTypedFields);
        const TFormulField* amount = copy->FindField(QStringLiteral("41"));
        EXPECT_EQ(amount->GetValueText().toStdString(), t.amount);
        EXPECT_EQ(amount->ErrorCode(), TFieldError::BadText);
        const TFormulField* date = copy->FindField(QStringLiteral("5"));
        EXPECT_EQ(date->GetValueText().toStdString(), t.date);
        EXPECT_EQ(date->ErrorCode(), doc.FindField(QStringLiteral("5"))->ErrorCode());
    }
}

// Fields that share an extended key come back each with its own value; the position keeps
// its number for the forms program.
TEST(SetExchange, FieldsSharingAnExtendedKeyComeBackEachWithItsOwn)
{
    const std::vector<std::pair<const char*, const char*>> filled[] = {
        {{"30", "8 149,75"}, {"230", "400 000,00"}, {"330", "10 000,00"}},
        {{"30", "500,00"}, {"330", "10 000,00"}, {"830", "500,00"}},
    };
    for (const auto& values : filled) {
        TFormulData doc;
        addSharedKeyFields(doc);
        for (const auto& [key, text] : values)
            doc.FindField(QString::fromLatin1(key))->SetValue(QString::fromLatin1(text));
        QStringList set;
        ASSERT_EQ(DocumentsToSetExchange(&doc, &set, true, true), 1);
        EXPECT_EQ(countOf(set, QStringLiteral("p30=") + doc.FindField(QStringLiteral("30"))->GetSysValueText()), 1);
        const std::unique_ptr<TFormulData> copy = exchanged(doc, addSharedKeyFields);
        for (const char* key : {"30", "230", "330", "830"})
            EXPECT_EQ(copy->FindField(QString::fromLatin1(key))->GetValueText().toStdString(),
                      doc.FindField(QString::fromLatin1(key))->GetValueText().toStdString())
                << key << " in " << set.join(' ').toStdString();
    }
}
