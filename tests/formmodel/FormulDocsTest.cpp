/*
 * Checks how form values become "symbol=value" text lines and how whole documents survive a round
 * trip through that text. The first test fills one TDoc, compares its lines and reads single
 * values back with the DataText functions. The second gives a main document and a sub-document to
 * a TSetDocs, writes both into one list of lines and loads them into two TFormulData, one after
 * the other. The last covers which dedication ids are accepted.
 */
#include "formmodel/document/FormulDocs.h"

#include "FieldTestSupport.h"
#include "formmodel/document/FormulData.h"

#include <gtest/gtest.h>

TEST(FormulDocs, ValuesAsTheImportersWriteThem)
{
    TDoc doc;
    doc.SetAmount(12, Currency());
    doc.SetAmount(13, Currency::fromUnits(-12345050));  // -1234.505 rounds away from zero
    doc.SetAmount(14, Currency::fromUnits(5));          // 0.0005 is no grosz
    doc.SetText(3, QStringLiteral("Kowalski \"Jan\""));
    doc.SetText(4, QString());
    // Character n of the text stands for choice n and the text ends at the highest one set: 0 and
    // 2 give "101", 17 alone gives seventeen zeros and a one.
    doc.SetChoice(20, TChoiceSet().set(0).set(2));
    doc.SetChoice(21, TChoiceSet().set(17));
    // An empty set leaves no line, and neither does the zero float of 31, while a zero amount is
    // written as 0.00.
    doc.SetChoice(22, TChoiceSet());
    doc.SetFloat(30, 41275);
    doc.SetFloat(31, 0);
    doc.SetValue(40, QStringLiteral("x"), false);
    doc.SetValue(40, QStringLiteral("y"), false);  // replaces the line
    EXPECT_EQ(doc.Lines(), (QStringList{"12=0.00", "13=-1234.51", "14=0.00", "3=\"Kowalski \"\"Jan\"\"\"", "4=\"\"",
                                        "20=101", "21=000000000000000001", "30= 4.12750000000000E+0004", "40=y"}));

    // Acts on later calls only: 12 and 40 lose their lines, so nine become seven, and the 14=0.00
    // written before stays.
    doc.BlankZero = true;
    doc.SetAmount(12, Currency());
    doc.SetValue(40, QString(), false);
    EXPECT_EQ(doc.Lines().size(), 7);
    EXPECT_FALSE(doc.Lines().contains(QStringLiteral("12=0.00")));

    EXPECT_EQ(DataTextValue(doc.Lines(), 3), QStringLiteral("Kowalski \"Jan\""));
    EXPECT_EQ(DataTextValue(doc.Lines(), 4), QString());
    // An absent symbol and a stored empty text both compare equal to QString(), so this result
    // can't tell them apart.
    EXPECT_EQ(DataTextValue(doc.Lines(), 99), QString());
    // Reading gives the rounded amount: 10000 units make one zloty, so -1234.51 is -12345100, not
    // the -12345050 put in.
    EXPECT_EQ(DataTextAmount(doc.Lines(), 13), Currency::fromUnits(-12345100));
    EXPECT_EQ(DataTextAmount(doc.Lines(), 3), Currency());
    EXPECT_EQ(DataTextAmount(QStringList{"5=1e300"}, 5), Currency());  // never raises
}

TEST(FormulDocs, SetOfDocumentsReadsBackIntoDocuments)
{
    TSetDocs set;
    auto main = std::make_unique<TDoc>();
    main->SetSymbol(QStringLiteral("TEST_18"));
    main->SetAmount(41, Currency::fromZloty(1234));
    main->SetText(1, QStringLiteral("Nowak, Anna"));
    auto sub = std::make_unique<TDoc>();
    sub->SetSymbol(QStringLiteral("TEST_18"));
    sub->SetAlias(QStringLiteral("TEST_18_M"));
    sub->AddMainId(main->DocId);
    sub->AddMainId(main->DocId);
    sub->AddMainId(QString());
    sub->AddLinkedId(QStringLiteral("L-1"));
    sub->SetChoice(2, TChoiceSet().set(1));
    // Copied now because the next line gives the document away and leaves main null.
    const QString mainId = main->DocId;
    set.Add(std::move(main));
    set.Add(std::move(sub));
    EXPECT_EQ(set.Add(nullptr), -1);

    QStringList text;
    set.AppendDataText(text);
    EXPECT_EQ(text.mid(0, 9), (QStringList{"[BEGINDATA]", "[Files]", "ProjectSymbol=TEST_18",
                                           "ProjectFileName=TEST_18.KVDDEF", "[PARAM]", "ID=" + mainId, "SysValues=1",
                                           "[FormulData]", "41=1234.00"}));
    EXPECT_TRUE(text.contains("MDID1=" + mainId));
    EXPECT_TRUE(text.contains(QStringLiteral("LDID1=L-1")));
    EXPECT_TRUE(text.contains(QStringLiteral("ALIAS=TEST_18_M")));

    TFormulData first, second;
    for (TFormulData* d : {&first, &second}) {
        d->FormSymbol = QStringLiteral("TEST_18");
        AddDefinedField(*d, fdt_Text, QStringLiteral("1"), 0);
        AddDefinedField(*d, fdt_Text, QStringLiteral("2"), 0);
        AddDefinedField(*d, fdt_Amount, QStringLiteral("41"), 2);
    }
    // The result is the index where the next document's lines begin, so documents must be loaded
    // in the order they were added.
    const int next = first.LoadDataFromStrings(&text, {});
    const QStringList rest = text.mid(next);
    EXPECT_EQ(second.LoadDataFromStrings(&rest, {}), rest.size());
    EXPECT_EQ(first.GetID(), mainId);
    EXPECT_EQ(first.FindField(QStringLiteral("41"))->GetValueText(), QStringLiteral("1 234,00"));
    EXPECT_EQ(first.FindField(QStringLiteral("1"))->GetValueText(), QStringLiteral("Nowak, Anna"));
    EXPECT_EQ(second.GetMainDataID(0), mainId);
    EXPECT_EQ(second.Alias(), QStringLiteral("TEST_18_M"));
    // Field 2 is defined as text here, so the choice set comes back as its raw characters: 0 off,
    // 1 on.
    EXPECT_EQ(second.FindField(QStringLiteral("2"))->GetValueText(), QStringLiteral("01"));

    set.ClearDocs();
    EXPECT_EQ(set.Count(), 0);
}

TEST(FormulDocs, Dedication)
{
    // Letter case is ignored and a tail such as _2_0 may follow, but one different digit in the
    // year is refused.
    EXPECT_TRUE(IsAcceptedDedicationId(QStringLiteral("tavo2012ng_2_0")));
    EXPECT_TRUE(IsAcceptedDedicationId(QStringLiteral("TAVO2012NG")));
    EXPECT_FALSE(IsAcceptedDedicationId(QStringLiteral("TAVO2011NG")));
    EXPECT_TRUE(GetDedicationName().endsWith(QStringLiteral(" wersja późniejsza od 1.0.0.0")));
}
