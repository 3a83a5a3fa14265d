#include "formmodel/document/DataText.h"

#include "FieldTestSupport.h"
#include "TestSupport.h"
#include "formmodel/document/FormulData.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <iterator>
#include <string_view>
#include <vector>

namespace {

// A small form: 1 and 2 texts, 41 an amount with two decimals, 5 a date, 6 a whole number.
void addFields(TFormulData& doc)
{
    doc.FormSymbol = QStringLiteral("TEST_18");
    AddDefinedField(doc, fdt_Text, QStringLiteral("1"), 0);
    AddDefinedField(doc, fdt_Text, QStringLiteral("2"), 0);
    AddDefinedField(doc, fdt_Amount, QStringLiteral("41"), 2);
    AddDefinedField(doc, fdt_Date, QStringLiteral("5"), 0);
    AddDefinedField(doc, fdt_Integer, QStringLiteral("6"), 0);
}

QString value(const TFormulData& doc, const char* key)
{
    return doc.Fields().FindByKey(QString::fromLatin1(key))->GetValueText();
}

QStringList fieldLines(TFormulData& doc, bool sysValues = false)
{
    QStringList lines;
    doc.SaveDataToStrings(&lines, {.SysValues = sysValues});
    return lines.mid(1);  // without "[FormulData]"
}

} // namespace

TEST(DataText, CommaListsAreQuotedBothWays)
{
    TFormulData doc;
    addFields(doc);
    doc.FindField(QStringLiteral("41"))->SetValue(QStringLiteral("1 234,50"));
    doc.FindField(QStringLiteral("2"))->SetValue(QStringLiteral("a,b"));
    doc.FindField(QStringLiteral("2"))->SetVisibleText(QStringLiteral("c d"));
    doc.FindField(QStringLiteral("1"))->SetValue(QStringLiteral("\"cytat\""));
    const QStringList written = fieldLines(doc);
    EXPECT_EQ(written, (QStringList{R"(1="""cytat""")", R"(2="a,b","vv=c d")", R"(41="1 234,50")"}));

    TFormulData copy;
    addFields(copy);
    EXPECT_EQ(copy.LoadDataFromStrings(&written, {}), 3);
    EXPECT_EQ(value(copy, "41"), QStringLiteral("1 234,50"));
    EXPECT_EQ(copy.FindField(QStringLiteral("41"))->Rff().Amount, Currency::fromUnits(12345000));
    EXPECT_EQ(value(copy, "2"), QStringLiteral("a,b"));
    EXPECT_EQ(copy.FindField(QStringLiteral("2"))->GetVisibleText(), QStringLiteral("c d"));
    EXPECT_EQ(value(copy, "1"), QStringLiteral("\"cytat\""));

    // the same amount typed without quotes is the value "1" and two unknown options
    const QStringList byHand{QStringLiteral("41=1 234,50")};
    copy.LoadDataFromStrings(&byHand, {});
    EXPECT_EQ(value(copy, "41"), QStringLiteral("1"));
    EXPECT_EQ(value(copy, "2"), QString());
}

TEST(DataText, LineBreaksTravelAsOneCharacter)
{
    TFormulData doc;
    addFields(doc);
    doc.FindField(QStringLiteral("1"))->SetValue(QStringLiteral("jeden\r\ndwa"));
    // a bare line feed would split the line: it is stored the same way
    doc.FindField(QStringLiteral("2"))->SetValue(QStringLiteral("trzy\ncztery"));
    doc.FindField(QStringLiteral("2"))->SetNote(QStringLiteral("uwaga\r\n"));
    doc.SetNote(QStringLiteral("a\r\nb"));
    QStringList lines;
    doc.SaveDataToStrings(&lines, {.WithParams = true});
    const QChar mark = DataTextLineBreak;
    EXPECT_TRUE(lines.contains(QStringLiteral("NOTE=a") + mark + QStringLiteral("b")));
    EXPECT_TRUE(lines.contains(QStringLiteral("1=jeden") + mark + QStringLiteral("dwa")));
    EXPECT_TRUE(lines.contains(QStringLiteral("2=trzy") + mark + QStringLiteral("cztery,no=uwaga") + mark));

    TFormulData copy;
    addFields(copy);
    copy.LoadDataFromStrings(&lines, {});
    EXPECT_EQ(value(copy, "1"), QStringLiteral("jeden\r\ndwa"));
    EXPECT_EQ(value(copy, "2"), QStringLiteral("trzy\r\ncztery"));
    EXPECT_EQ(copy.FindField(QStringLiteral("2"))->Note(), QStringLiteral("uwaga\r\n"));
    EXPECT_EQ(copy.Note(), QStringLiteral("a\r\nb"));
}

TEST(DataText, ParameterBlockAndFieldOptionsAsWritten)
{
    PinnedClock clock(QDateTime(QDate(2013, 3, 1), QTime(10, 0, 5)));
    TFormulData main, doc;
    main.SetID(QStringLiteral("M-1"));
    addFields(doc);
    doc.SetID(QStringLiteral("D-1"));
    doc.AddMainData(&main);
    doc.SetAlias(QStringLiteral("TEST_18_M"));
    doc.UpperCase = true;
    doc.SetStrikeOut(4);
    doc.SetStrikeOutType(2);
    doc.FontName = QStringLiteral("Arial");
    doc.FontStyle = 3;
    doc.FontDef = false;
    doc.FontColor = 255;
    doc.FontColorSet = true;
    doc.SetPrinted(true);
    clock->now = QDateTime(QDate(2013, 3, 2), QTime(0, 0));
    doc.SetPrinted(true);
    doc.OnSaveParams = [](TFormulData*, QStringList& lines) { lines.append(QStringLiteral("UC=Jan")); };

    TFormulField* amount = doc.FindField(QStringLiteral("41"));
    amount->SetValue(QStringLiteral("12,00"));
    amount->SetFormula(QStringLiteral("10+2"));
    amount->SetNoCalc(true);
    amount->SetStoreAttributes(true);
    doc.FindField(QStringLiteral("1"))->SetNote(QStringLiteral("tylko notatka"));  // not written
    TFormulField* hidden = doc.FindField(QStringLiteral("2"));
    hidden->SetValue(QStringLiteral("x"));
    hidden->SetHidden(true);
    doc.FindOrAddTypedField(QStringLiteral("900"), QString(), 0, fdt_Integer, true)->SetValue(QStringLiteral("7"));

    QStringList lines;
    doc.SaveDataToStrings(&lines, {.WithParams = true});
    const QStringList expected{
        "[PARAM]", "ID=D-1", "MDID1=M-1", "alias=TEST_18_M", "UpperCase=1", "StrikeOut=4", "StrikeOutType=2",
        "FontName=Arial", "FontStyle=3", "FontDef=0", "FontColor=255", "print=01-03-2013 10:00:05",
        "print2=02-03-2013", "UC=Jan", "[FormulData]", "2=x,hi=1", "41=\"12,00\",dt=1,hi=0,ne=0,nt=0,f=10+2,nc=1",
        "900=7,dt=3,hi=1,ne=1,nt=1"};
    EXPECT_EQ(lines, expected);

    // read into a fresh document and written again: the same text
    TFormulData copy;
    addFields(copy);
    QString seenCaption;
    copy.OnLoadParam = [&](TFormulData*, QString& key, QString& v) {
        if (key == QLatin1String("UC")) {
            seenCaption = v;
            key.clear();
        }
    };
    copy.OnSaveParams = doc.OnSaveParams;
    copy.FindField(QStringLiteral("41"))->SetStoreAttributes(true);  // the form's unit sets it, not the text
    EXPECT_EQ(copy.LoadDataFromStrings(&lines, {}), lines.size());
    EXPECT_EQ(seenCaption, QStringLiteral("Jan"));
    ASSERT_EQ(copy.MainDataIDCount(), 1);
    copy.AddMainData(&main);  // what the document window does with the ID
    EXPECT_EQ(copy.LastPrinted, QDateTime(QDate(2013, 3, 2), QTime(0, 0)));
    EXPECT_TRUE(copy.FindField(QStringLiteral("41"))->NoCalc());
    QStringList again;
    copy.SaveDataToStrings(&again, {.WithParams = true});
    EXPECT_EQ(again, expected);
}

TEST(DataText, ReadingStopsAfterTheEndLine)
{
    const QStringList lines{"[PARAM]", "ID=A", "UpperCase=0", "", "[FormulData]", "1=pierwszy", "41=5,00",
                            "x=y", "6=3", "[ENDDATA]", "[PARAM]", "ID=B", "[FormulData]", "1=drugi"};
    TFormulData doc;
    addFields(doc);
    EXPECT_EQ(doc.LoadDataFromStrings(&lines, {}), 10);
    EXPECT_EQ(doc.GetID(), QStringLiteral("A"));
    EXPECT_EQ(value(doc, "1"), QStringLiteral("pierwszy"));
    EXPECT_FALSE(doc.UpperCase);
    const QStringList rest = lines.mid(10);
    TFormulData second;
    addFields(second);
    EXPECT_EQ(second.LoadDataFromStrings(&rest, {}), 4);
    EXPECT_EQ(value(second, "1"), QStringLiteral("drugi"));
    EXPECT_TRUE(second.UpperCase);  // reset when the text does not say

    TFormulData empty;
    EXPECT_EQ(empty.LoadDataFromStrings(&lines, {}), 0);  // no fields
    EXPECT_EQ(doc.LoadDataFromStrings(nullptr, {}), 0);
}

TEST(DataText, SectionsFlagsAndUnknownKeys)
{
    // field lines before any section are read; flags act only on lines after them
    const QStringList lines{"1=a",           "[PARAM]", "EXTSYMBOLS=1", "[Formuldata]", "1=b", "5\\1=c",
                            "[INNE]",        "2=ignored", "[FORMULDATA]", "77=nowe"};
    TFormulData doc;
    addFields(doc);
    doc.AcceptUndefinedField = false;
    doc.LoadDataFromStrings(&lines, {});
    EXPECT_EQ(value(doc, "1"), QStringLiteral("b"));
    EXPECT_EQ(value(doc, "2"), QString());
    ASSERT_EQ(doc.Messages().Count(), 2);
    EXPECT_EQ(doc.Messages().GetText(0), QStringLiteral("W dokumencie nie odnaleziono pola: \"5\\1\"!"));
    EXPECT_EQ(doc.Messages().GetKind(1), TMessageKind::UnknownField);
    EXPECT_EQ(doc.Messages().GetText(1), QStringLiteral("W dokumencie nie odnaleziono pola: \"77\"!"));

    // accepted: a text field made for the key, under its extended key too
    doc.AcceptUndefinedField = true;
    doc.LoadDataFromStrings(&lines, {});
    TFormulField* made = doc.Fields().FindByExtKey(QStringLiteral("77"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->DataType(), fdt_Text);
    EXPECT_EQ(made->GetValueText(), QStringLiteral("nowe"));
    EXPECT_EQ(made->ExtSymbol(), QStringLiteral("77"));
}

TEST(DataText, ParametersThatOnlyTheReaderKnows)
{
    const QStringList lines{"[PARAM]",  "print=31-02-2012", "print2=01-03-2012 25:00", "ERR0=uwaga", "ERR1=blad",
                            "err2=wskazowka", "ERR3=powazny", "ERR4=nie", "FontColor=12", "[FormulData]"};
    TFormulData doc;
    addFields(doc);
    doc.SetPrinted(true);
    doc.LoadDataFromStrings(&lines, {});
    EXPECT_FALSE(doc.FirstPrinted.isValid());
    EXPECT_FALSE(doc.IsPrinted());
    EXPECT_TRUE(doc.FontColorSet);
    EXPECT_EQ(doc.FontName, QStringLiteral("Arial"));  // the program's document font
    const TErrorList& m = doc.Messages();
    ASSERT_EQ(m.Count(), 5);  // the date message once, four ERR lines
    EXPECT_EQ(m.GetText(0), QStringLiteral("W odczytanych danych jest błędna data wydruku."));
    EXPECT_EQ(m.GetKind(0), TMessageKind::Severe);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(int(m.GetKind(1 + k)), 6 + k);
}

// A data text as files of earlier versions hold it: its messages keep their kinds' numbers
// and the weights the error panel gives them.
TEST(DataText, StoredMessagesReadWithTheirKinds)
{
    QFile file(QStringLiteral(TAVO_FIXTURES_DIR "/document/stored_messages.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    TFormulData doc;
    addFields(doc);
    doc.AcceptUndefinedField = false;
    doc.LoadDataFromStrings(&lines, {});
    EXPECT_EQ(value(doc, "1"), QStringLiteral("Kowalski"));
    const struct {
        int number;
        const char* text;
        TMessageWeight weight;
    } expected[] = {
        {6, "Uwaga do zeznania", TMessageWeight::Info},
        {7, "Blad w obliczeniu", TMessageWeight::Low},
        {8, "Wskazowka", TMessageWeight::Mid},
        {9, "Pusta skala", TMessageWeight::High},
        {11, "W dokumencie nie odnaleziono pola: \"99\"!", TMessageWeight::Info},
    };
    const TErrorList& m = doc.Messages();
    ASSERT_EQ(m.Count(), int(std::size(expected)));
    for (int i = 0; i < m.Count(); ++i) {
        EXPECT_EQ(int(m.GetKind(i)), expected[i].number) << i;
        EXPECT_EQ(m.GetText(i), QString::fromUtf8(expected[i].text)) << i;
        EXPECT_EQ(MessageKindInfo(m.GetKind(i)).Weight, expected[i].weight) << i;
    }
}

TEST(DataText, SystemValuesRoundTrip)
{
    TFormulData doc;
    addFields(doc);
    doc.FindField(QStringLiteral("41"))->SetValue(QStringLiteral("1 234,5"));
    doc.FindField(QStringLiteral("5"))->SetValue(QStringLiteral("5.3.12"));
    doc.FindField(QStringLiteral("6"))->SetValue(QStringLiteral("1 000"));
    EXPECT_EQ(fieldLines(doc, true),
              (QStringList{"41=1234.50", "5=\" 4.09730000000000E+0004\"", "6=1000"}));

    // A text the field cannot read is kept as typed rather than stored as zero, and reads back
    // unread: never as the system form it may look like ("64.800" as 64,80, "40909" as a day
    // number).
    const struct {
        const char* amount;
        const char* date;
    } unread[] = {{"12x", "32-13-2012"}, {"64.800", "40909"}};
    for (const auto& typed : unread) {
        SCOPED_TRACE(typed.amount);
        doc.FindField(QStringLiteral("41"))->SetValue(QString::fromLatin1(typed.amount));
        doc.FindField(QStringLiteral("5"))->SetValue(QString::fromLatin1(typed.date));
        QStringList lines;
        doc.SaveDataToStrings(&lines, {.SysValues = true, .WithParams = true});
        TFormulData copy;
        addFields(copy);
        copy.LoadDataFromStrings(&lines, {});
        EXPECT_EQ(value(copy, "41"), QString::fromLatin1(typed.amount));
        EXPECT_EQ(copy.FindField(QStringLiteral("41"))->ErrorCode(), TFieldError::BadText);
        EXPECT_EQ(copy.FindField(QStringLiteral("41"))->Rff().Amount, Currency());
        EXPECT_EQ(value(copy, "5"), QString::fromLatin1(typed.date));
        EXPECT_EQ(copy.FindField(QStringLiteral("5"))->ErrorCode(), TFieldError::BadDate);
        EXPECT_EQ(value(copy, "6"), QStringLiteral("1 000"));
    }
}

// A number typed with more digits than its field keeps is read as the field rounds it, its
// text with it: what is calculated with, drawn and written again is one value. A number the
// field keeps, and a text that does not read, stay as typed.
TEST(DataText, TypedNumbersAreReadAsTheFieldKeepsThem)
{
    const struct {
        const char* line;
        const char* key;
        Currency amount;
        const char* text;
    } rows[] = {
        {"30=\"19,5\"", "30", Currency::fromZloty(20), "20"},
        {"30=\"0,19\"", "30", Currency(), ""},
        {"30=19", "30", Currency::fromZloty(19), "19"},
        {"41=\"96000,505\"", "41", Currency::fromUnits(960005100), "96 000,51"},
        {"41=\"1 234,50\"", "41", Currency::fromUnits(12345000), "1 234,50"},
        {"41=12x", "41", Currency(), "12x"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        TFormulData doc;
        addFields(doc);
        AddDefinedField(doc, fdt_Amount, QStringLiteral("30"), 0);
        const QStringList lines{QString::fromUtf8(r.line)};
        doc.LoadDataFromStrings(&lines, {});
        TFormulField* f = doc.FindField(QString::fromLatin1(r.key));
        EXPECT_EQ(f->Rff().Amount, r.amount);
        EXPECT_EQ(f->GetValueText(), QString::fromUtf8(r.text));
        EXPECT_EQ(f->GetShownText(), f->GetValueText());

        // the program's own text reads back to the same value
        QStringList written;
        doc.SaveDataToStrings(&written, {.SysValues = true, .WithParams = true});
        TFormulData copy;
        addFields(copy);
        AddDefinedField(copy, fdt_Amount, QStringLiteral("30"), 0);
        copy.LoadDataFromStrings(&written, {});
        EXPECT_EQ(copy.FindField(QString::fromLatin1(r.key))->Rff().Amount, r.amount);
    }
}

TEST(DataText, AdderDataDoesNotBlockReading)
{
    const QStringList lines{"41=\"12,50\",as=1+2,no=n", "41/1=3"};
    TFormulData doc;
    addFields(doc);
    doc.LoadDataFromStrings(&lines, {});
    TFormulField* f = doc.Fields().FindByKey(QStringLiteral("41"));
    EXPECT_EQ(f->GetValueText(), QStringLiteral("12,50"));
    EXPECT_EQ(f->AdderData(), QStringLiteral("1+2"));
    EXPECT_EQ(f->AdderBlock(), 1);
    f->SetValue(QStringLiteral("1"));  // blocked again after reading
    EXPECT_EQ(f->GetValueText(), QStringLiteral("12,50"));

    // merged with extras reset: adder data and note go, the value is read
    const QStringList plain{"41=7"};
    doc.LoadDataFromStrings(&plain, {.KeepSettings = true, .ResetExtras = true, .Merge = true});
    EXPECT_EQ(f->AdderData(), QString());
    EXPECT_EQ(f->Note(), QString());
    EXPECT_EQ(f->GetValueText(), QStringLiteral("7"));
    EXPECT_EQ(value(doc, "41/1"), QStringLiteral("3"));  // kept: merged
}

TEST(DataText, BadTextsLoseNothingElse)
{
    const QStringList lines{"=bez klucza", "1=\"niedomknięty", "2=,,,", "6=5,dt=99,hi=7", "41=\"\"\"\"",
                            "[PARAM]", "STRIKEOUT=99999999999", "FONTSTYLE=-5", "print=", "ID",
                            "[FORMULDATA]", "5=1e308,dt=2", "7/=", "/=x", "\\=y", "[", "1=pominięte"};
    TFormulData doc;
    addFields(doc);
    EXPECT_EQ(doc.LoadDataFromStrings(&lines, {}), lines.size());
    EXPECT_EQ(value(doc, "1"), QStringLiteral("niedomknięty"));
    EXPECT_EQ(value(doc, "2"), QString());
    EXPECT_EQ(value(doc, "41"), QStringLiteral("\""));
    EXPECT_EQ(value(doc, "6"), QStringLiteral("5"));
    EXPECT_EQ(doc.FindField(QStringLiteral("5"))->ErrorCode(), TFieldError::BadNumber);  // beyond an amount: flagged
    EXPECT_EQ(doc.Messages().Count(), 1);  // the empty print date
}

namespace {

// A position 30 whose form gives its sub-fields 230 and 330 and its own amount 830 (added
// last: the field the extended key 30 finds) the extended key 30 too; 5 a text of its own.
void addSharedKeyFields(TFormulData& doc)
{
    doc.FormSymbol = QStringLiteral("TEST_18");
    for (const char* symbol : {"30", "230", "330", "830"}) {
        TFormulField* f = AddDefinedField(doc, fdt_Amount, QString::fromLatin1(symbol), 2);
        f->SetExtSymbol(QStringLiteral("30"));
        f->SetHidden(symbol != std::string_view("30"));
    }
    AddDefinedField(doc, fdt_Text, QStringLiteral("5"), 0);
}

QStringList sharedKeyValues(const TFormulData& doc)
{
    QStringList out;
    for (const char* key : {"30", "230", "330", "830", "5"})
        out << QString::fromLatin1(key) + QLatin1Char('=') + value(doc, key);
    return out;
}

} // namespace

// Fields sharing an extended key read back each its own value, with every writer's options
// that write extended keys; a text without the holder given under its data key, as older
// versions and clients write, reads as it always did.
TEST(DataText, FieldsSharingAnExtendedKeyReadBackEachItsOwn)
{
    struct Filled {
        const char* Name;
        std::vector<std::pair<const char*, const char*>> Values;
    };
    const Filled filled[] = {
        {"sub-fields and the position", {{"30", "8 149,75"}, {"230", "400 000,00"}, {"330", "10 000,00"}, {"5", "x"}}},
        {"the own amount, a sub-field empty", {{"30", "500,00"}, {"330", "10 000,00"}, {"830", "500,00"}}},
    };
    struct Options {
        const char* Road;
        TDataWriteOptions Write;
    };
    const Options roads[] = {
        {"automation", {.SysValues = true, .ExtSymbols = true, .WithParams = true}},
        {"a document copied", {.AllFields = true, .ExtSymbols = true}},
        {"every field with its attributes", {.AllFields = true, .SysValues = true, .ExtSymbols = true, .WithParams = true}},
        {"values only", {.ExtSymbols = true}},
    };
    for (const Filled& f : filled)
        for (const Options& road : roads) {
            SCOPED_TRACE(std::string(f.Name) + ", " + road.Road);
            TFormulData doc;
            addSharedKeyFields(doc);
            for (const auto& [key, text] : f.Values)
                doc.FindField(QString::fromLatin1(key))->SetValue(QString::fromLatin1(text));
            QStringList lines;
            doc.SaveDataToStrings(&lines, road.Write);
            // the position keeps its number for clients reading the text
            EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^30="))).size(), 1) << lines.join(' ').toStdString();
            if (!road.Write.WithParams)
                lines = QStringList{QStringLiteral("[PARAM]"), QStringLiteral("EXTSYMBOLS=1")} + lines;
            TFormulData copy;
            addSharedKeyFields(copy);
            copy.LoadDataFromStrings(&lines, {});
            EXPECT_EQ(sharedKeyValues(copy).join(' ').toStdString(), sharedKeyValues(doc).join(' ').toStdString())
                << lines.join(' ').toStdString();
        }

    // a text of an older version: every line under 30, the last one holds in the own amount
    const QStringList older{"[PARAM]", "EXTSYMBOLS=1", "[FormulData]", "30=8149.75", "30=400000.00,hi=1", "30=5000"};
    const QStringList client{"[PARAM]", "EXTSYMBOLS=1", "[FormulData]", "30=5000", "230=1000"};
    for (const QStringList& text : {older, client}) {
        TFormulData doc;
        addSharedKeyFields(doc);
        doc.LoadDataFromStrings(&text, {.Merge = true});
        EXPECT_EQ(value(doc, "830").toStdString(), "5000") << text.join(' ').toStdString();
        EXPECT_EQ(value(doc, "30").toStdString(), "");
    }
}
