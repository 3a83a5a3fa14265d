// The texts a print profile stores: the settings text of a form with its logical pages and
// pages nested three comma texts deep, numbers written and read without the locale, what a
// hand-edited text does to a layout, the printer settings record as hex, "LC" and "CN".

#include "printing/PrintSettingsText.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// "[1,2],3": two logical pages; page 1 turned and placed, the second sheet waits and is scaled.
void MakeKnownLayout(TLogPagesList& List)
{
    // The ids found below and the two sheets come from this text, so it has to be set before
    // GetItem and FindById are called. The pointers taken afterwards rely on the list not being
    // filled again.
    List.SetText(QStringLiteral("[1,2],3"));
    TLogPagesRec* first = List.GetItem(0);
    first->Scale = first->ScaleHeight = 100;
    TPagesRec* p1 = List.Pages().FindById(1);
    p1->SetAngle(90);
    // Four different numbers, so that a swap of XO, YO, X and Y in the written text would show up
    // in the comparison.
    p1->BaseX = 10, p1->BaseY = 20, p1->X = 11, p1->Y = 21, p1->Positioned = true;
    TLogPagesRec* second = List.GetItem(1);
    second->WaitBefore = true;
    second->Scale = second->ScaleHeight = 150.5;
    // The two flags are bit numbers, not masks. Their sum appears in the expected text as ACT=129,
    // that is 128 + 1, so the two are bits 7 and 0.
    second->AdjustFlags = (1u << pad_FitWidth) | (1u << pad_AlignTop);
}

// Must agree with MakeKnownLayout: the pages text is the same "[1,2],3" and the range 1 to 2
// covers its two logical pages. The values differ from the defaults, so a line that failed to read
// back would be noticed.
TStoredPrintSettings KnownSettings()
{
    TStoredPrintSettings s;
    s.Copies = 2;
    s.Orientation = 1;
    s.PagesText = QStringLiteral("[1,2],3");
    s.FirstLogPage = 1;
    s.LastLogPage = 2;
    s.LayerStates = QStringLiteral("1=1,2=0");
    // The inner quotes belong to the value: the key "1,2" holds a comma itself, so the item is
    // quoted within its own comma text.
    s.CorrectionChoices = QStringLiteral("\"1,2=KOR1\"");
    return s;
}

// The pieces join into one string without line breaks, so the comma that ends a piece is part of
// the text. Quotes double with each level of nesting: the value "1,2=KOR1", with its own quotes,
// becomes "CN=""1,2=KOR1""" as an item of the outer text, and a page record inside a sheet record
// is wrapped the same way.
const char* const kKnownText =
    R"(FPP=0,CC=2,EP=0,O=1,"P=[1,2],3",PS=1,PE=2,"LC=1=1,2=0","CN=""1,2=KOR1""",C=2,)"
    R"("P1=N=1,W=0,S=100.00000,SH=100.00000,C=2,ACT=0,""P1=ID=1,N=1,A=90.00,XO=10,YO=20,X=11,Y=21"",)"
    R"(""P2=ID=2,N=2,A=0.00,XO=0,YO=0,X=0,Y=0""",)"
    R"("P2=N=2,W=1,S=150.50000,SH=150.50000,C=1,ACT=129,""P1=ID=3,N=3,A=0.00,XO=0,YO=0,X=0,Y=0""")";

// Runs the whole circle: settings and layout to text, text to lines, lines to values and a new
// layout, and those to text again. Equality of the two texts covers the fields that are not
// checked one by one.
TEST(PrintSettingsText, KnownLayoutByteForByteAndBack)
{
    // a decimal comma in the user's locale changes nothing
    const QLocale before;
    // Polish writes 150,5 where the stored text needs 150.5. The default locale belongs to the
    // whole process, hence the copy kept in "before".
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    TLogPagesList list;
    MakeKnownLayout(list);
    const QString text = SettingsCommaText(WritePrintSettingsLines(KnownSettings(), list));
    EXPECT_EQ(text, QString::fromUtf8(kKnownText));

    const QStringList lines = SettingsCommaLines(text);
    const TReadPrintSettings read = ReadPrintSettingsLines(lines);
    EXPECT_EQ(read.Values.Copies, 2);
    EXPECT_EQ(read.Values.Orientation, 1);
    EXPECT_EQ(read.Values.PagesText, QStringLiteral("[1,2],3"));
    EXPECT_EQ(read.Values.LayerStates, QStringLiteral("1=1,2=0"));
    // The lookup takes the whole key "1,2", comma included, which works only if the quoting
    // survived the outer text.
    EXPECT_EQ(CorrectionChoice(read.Values.CorrectionChoices, QStringLiteral("1,2")), QStringLiteral("KOR1"));
    EXPECT_TRUE(read.HasOrientation && read.HasEasyView && read.HasLayerStates && read.HasCorrectionChoices);

    // The pages text goes in first, because the stored records are applied to sheets and pages
    // that already exist. The result 2 counts the logical pages that took a record.
    TLogPagesList fresh;
    fresh.SetText(read.Values.PagesText);
    EXPECT_EQ(ApplyStoredLogPages(lines, fresh), 2);
    EXPECT_EQ(SettingsCommaText(WritePrintSettingsLines(read.Values, fresh)), text);
    // a stored page has its place: it no longer goes where the grid would put it
    EXPECT_TRUE(fresh.Pages().FindById(2)->Positioned);
    // The checks above are EXPECTs, which do not leave the test when they fail, so the locale is
    // put back in that case too.
    QLocale::setDefault(before);
}

TEST(PrintSettingsText, OptionalLinesAndTheSimplifiedView)
{
    TLogPagesList list;
    list.SetText(QStringLiteral("1"));
    TStoredPrintSettings s;
    // Compares the first three lines, as the remaining ones follow from the range and the layout.
    EXPECT_EQ(WritePrintSettingsLines(s, list).mid(0, 3),
              (QStringList{"FPP=0", "EP=0", "O=0"}));  // one copy: no "CC"
    // The lines AP, RA, TP, RC and RCR appear once EasyView is set; without it "O" follows "EP"
    // directly, as above. The two view options left alone are written as 0, not left out.
    s.EasyView = s.TwoPages = s.RectoReversed = s.PerFormDevMode = true;
    EXPECT_EQ(WritePrintSettingsLines(s, list).mid(0, 8),
              (QStringList{"FPP=1", "EP=1", "AP=0", "RA=0", "TP=1", "RC=0", "RCR=1", "O=0"}));

    // With nothing stored the values are defaults, and the Has flags let a caller tell a stored 0
    // from a line that was absent.
    const TReadPrintSettings empty = ReadPrintSettingsLines({});
    EXPECT_EQ(empty.Values.Copies, 1);
    EXPECT_FALSE(empty.HasOrientation || empty.HasEasyView || empty.HasLayerStates || empty.HasCorrectionChoices);
}

// Each line is read alone, so the columns it does not concern must show the defaults 1, 0, 0 and
// false.
TEST(PrintSettingsText, StoredValuesThatDoNotRead)
{
    struct Case {
        const char* line;
        int copies, first, orientation;
        bool perForm;
    };
    // Copies end up within 1 to 1000: 2000000000 is cut to 1000, 0 and -4 give 1, but a number too
    // long to read at all gives 1, not 1000. Leading digits count, so "3x" is 3 and "7abc" is 7.
    // An orientation of 7 falls back to 0, and a nonzero FPP such as 2 is true.
    const Case cases[] = {
        {"CC=3x", 3, 0, 0, false},        {"CC=0", 1, 0, 0, false},
        {"CC=2000000000", 1000, 0, 0, false}, {"CC=-4", 1, 0, 0, false},
        {"CC=99999999999999999999", 1, 0, 0, false},
        {"PS=-3", 1, 0, 0, false},        {"PS=7abc", 1, 7, 0, false},
        {"O=7", 1, 0, 0, false},          {"O=1.0", 1, 0, 1, false},
        {"FPP=abc", 1, 0, 0, false},      {"FPP=2", 1, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const TReadPrintSettings r = ReadPrintSettingsLines({QString::fromLatin1(c.line)});
        EXPECT_EQ(r.Values.Copies, c.copies);
        EXPECT_EQ(r.Values.FirstLogPage, c.first);
        EXPECT_EQ(r.Values.Orientation, c.orientation);
        EXPECT_EQ(r.Values.PerFormDevMode, c.perForm);
    }
}

TEST(PrintSettingsText, LogicalPageRecordsAsEditedByHand)
{
    struct Case {
        const char* record;
        // False when no sheet was found: the record lacks N, or N names a sheet that is not there.
        // 4294967297 is 2^32 + 1 and would turn into sheet 1 if it were cut to 32 bits.
        bool applied;
        // A height that is present but does not read takes the scale: "S=150.00000,SH=abc" gives
        // 150 and 150. With SH absent the height keeps its 80, as "S=inf" shows. A scale of 5 is
        // refused while 1000 is accepted.
        double scale, scaleHeight;
        // Bits above pad_FitKeepRatio are dropped, so 65535 and -1 both leave the mask with every
        // known bit set.
        int adjust;
    };
    // the logical page starts at 100 % / 80 %
    const Case cases[] = {
        {"N=1,S=150.00000,SH=abc", true, 150, 150, 0},
        {"N=1,S=1e400,SH=120", true, 100, 120, 0},
        {"N=1,S=nan,SH=nan", true, 100, 100, 0},
        {"N=1,S=inf", true, 100, 80, 0},
        {"N=1,S=5,SH=1000.00000", true, 100, 1000, 0},
        {"N=1,S=120,5", true, 120, 80, 0},   // a decimal comma splits the item
        {"N=1,ACT=65535", true, 100, 80, (1 << (pad_FitKeepRatio + 1)) - 1},
        {"N=1,ACT=-1", true, 100, 80, (1 << (pad_FitKeepRatio + 1)) - 1},
        {"N=9,S=150", false, 100, 80, 0},
        {"N=4294967297,S=150", false, 100, 80, 0},
        {"S=150", false, 100, 80, 0},
        {"N=1,S=\"150", true, 100, 80, 0},  // a stray quote: the scale does not read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        TLogPagesList list;
        // A new list for each row, so no row sees what an earlier one changed.
        list.SetText(QStringLiteral("1,2"));
        list.GetItem(0)->Scale = 100;
        // Different from the scale, which shows whether the height was left alone or copied from
        // it.
        list.GetItem(0)->ScaleHeight = 80;
        EXPECT_EQ(ApplyLogPageRecord(QString::fromLatin1(c.record), list), c.applied);
        EXPECT_DOUBLE_EQ(list.GetItem(0)->Scale, c.scale);
        EXPECT_DOUBLE_EQ(list.GetItem(0)->ScaleHeight, c.scaleHeight);
        EXPECT_EQ(list.GetItem(0)->AdjustFlags, c.adjust);
    }
}

TEST(PrintSettingsText, PageRecordsStaleHugeAndPartial)
{
    TLogPagesList list;
    list.SetText(QStringLiteral("[1,2]"));
    TPagesRec* p1 = list.Pages().FindById(1);
    TPagesRec* p2 = list.Pages().FindById(2);
    // A starting angle other than 0, so that "A=inf" can be seen to leave it alone.
    p1->SetAngle(90);
    p2->Positioned = true;
    // a count far beyond what is there, an unknown id, a position beyond the paper, a missing Y
    const QString record = QStringLiteral(
        R"(N=1,C=2000000000,"P1=ID=1,A=inf,XO=99999999999,YO=-5,X=3","P2=ID=2,A=-90.00,X=4,Y=-99999999999",)"
        R"("P3=ID=77,A=45",P0="ID=1,A=10",P01="ID=1,A=20")");
    // The count of two thousand million must not drive a loop or an allocation of that size; the
    // record still applies.
    ASSERT_TRUE(ApplyLogPageRecord(record, list));
    // Still 90: "inf" does not read, and the entries P0 and P01, which also name page 1 with
    // angles 10 and 20, are not taken as page records.
    EXPECT_EQ(p1->Angle, 90);
    EXPECT_EQ(p1->BaseX, kStoredCoordLimit);
    EXPECT_EQ(p1->BaseY, -5);
    // X=3 came without a Y, and half a position does not make the page a placed one.
    EXPECT_FALSE(p1->Positioned);
    // Angles are brought into the range from 0 up to 360, so -90 is kept as 270.
    EXPECT_EQ(p2->Angle, 270);
    EXPECT_TRUE(p2->Positioned);
    EXPECT_EQ(p2->X, 4);
    EXPECT_EQ(p2->Y, -kStoredCoordLimit);
    EXPECT_EQ(list.Pages().FindById(77), nullptr);

    // a settings text whose "C" says more than it holds, and records of sheets no longer there
    TLogPagesList again;
    again.SetText(QStringLiteral("1,2"));
    // Just P2 finds its sheet; P3 and P9 name sheets beyond the two of this layout and are passed
    // over.
    EXPECT_EQ(ApplyStoredLogPages({"C=2000000000", "P2=N=2,S=200", "P3=N=3,S=300", "P9=N=9,S=300"}, again), 1);
    EXPECT_EQ(again.GetItem(1)->Scale, 200);
    // "C=1" limits reading to P1, so the P2 record is ignored although its sheet exists, and the
    // scale of 200 stays.
    EXPECT_EQ(ApplyStoredLogPages({"C=1", "P2=N=2,S=300"}, again), 0);
    EXPECT_EQ(again.GetItem(1)->Scale, 200);
}

TEST(PrintSettingsText, RealsWithoutTheLocale)
{
    struct Format {
        double value;
        int decimals;
        const char* text;
    };
    // 0.125 is exact in binary, so "0.13" shows a real tie rounded away from zero. A value that
    // rounds to zero loses its minus sign, and NaN, infinity and 1e300 are written as zero with
    // the requested decimals.
    const Format formats[] = {
        {100, 5, "100.00000"}, {90, 2, "90.00"},      {-90, 2, "-90.00"},   {0.125, 2, "0.13"},
        {-0.001, 2, "0.00"},   {150.5, 5, "150.50000"}, {7, 0, "7"},
        {std::numeric_limits<double>::quiet_NaN(), 5, "0.00000"},
        {std::numeric_limits<double>::infinity(), 2, "0.00"}, {1e300, 2, "0.00"},
    };
    for (const Format& f : formats)
        EXPECT_EQ(FormatFixedReal(f.value, f.decimals), QString::fromLatin1(f.text)) << f.text;

    struct Parse {
        const char* text;
        // No value means the text does not read, which keeps it apart from a stored 0.
        std::optional<double> value;
    };
    // The whole text has to be one finite decimal number: a leading blank, a trailing "%", a
    // decimal comma, hexadecimal and an overflow such as 1e400 are refused.
    const Parse parses[] = {
        {"150.00000", 150}, {"-90.00", -90}, {"+5", 5}, {"1e2", 100}, {".5", 0.5}, {"5.", 5},
        {"1,5", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"-inf", std::nullopt},
        {"1e400", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt}, {".", std::nullopt},
        {"1e", std::nullopt}, {" 5", std::nullopt}, {"0x10", std::nullopt}, {"5%", std::nullopt},
    };
    for (const Parse& p : parses)
        EXPECT_EQ(ParseStoredReal(QString::fromLatin1(p.text)), p.value) << p.text;
}

TEST(PrintSettingsText, PrinterSettingsRecord)
{
    TPrinterSettingsRecord rec;
    // Four flags give the mask 0x17 = 16 + 4 + 2 + 1, which stands in the record with its low byte
    // first, as 17000000.
    rec.Fields = TPrinterSettingsRecord::f_Paper | TPrinterSettingsRecord::f_Orientation | TPrinterSettingsRecord::f_Copies |
                 TPrinterSettingsRecord::f_Duplex;
    rec.PaperId = 30;
    rec.PaperWidth = 21000;
    rec.PaperHeight = 14800;
    rec.Orientation = 1;
    rec.Copies = 3;
    rec.Duplex = 1;
    // Letters outside ASCII, so the text survives only if its encoding and its stored length
    // agree.
    rec.MakeAndModel = QStringLiteral("Drukarka Łódź 2000");
    const QString hex = EncodePrinterSettings(rec);
    EXPECT_TRUE(hex.startsWith(QStringLiteral("54565053010017000000")));  // magic, version 1, fields
    EXPECT_EQ(hex, hex.toUpper());
    EXPECT_EQ(DecodePrinterSettings(hex), rec);
    EXPECT_EQ(DecodePrinterSettings(hex.toLower()), rec);

    // a later version appends what it knows more: the members known here still read
    QByteArray later = QByteArray::fromHex(hex.toLatin1());
    later[4] = 2;
    later.append("\x01\x02\x03", 3);
    // Byte 10 holds the low byte of the record's total size, so it is set after the append. One
    // byte is enough while the record stays under 256 bytes.
    later[10] = char(later.size());
    const std::optional<TPrinterSettingsRecord> fromLater = DecodePrinterSettings(QString::fromLatin1(later.toHex()));
    ASSERT_TRUE(fromLater);
    EXPECT_EQ(fromLater->Version, 2);
    EXPECT_EQ(fromLater->Copies, 3);
    EXPECT_EQ(fromLater->MakeAndModel, rec.MakeAndModel);

    QByteArray versionZero = QByteArray::fromHex(hex.toLatin1());
    versionZero[4] = 0;
    QByteArray longModel = QByteArray::fromHex(hex.toLatin1());
    longModel[45] = char(0xFF);  // the model's length (after 14 + 31 bytes) runs past the end
    // In turn: empty, an odd number of digits, one byte short, digits that are not hex, everything
    // moved by a byte, a byte the stored size does not count, an end inside the magic, version 0
    // and the overlong model. Extra bytes are accepted above only because the size there includes
    // them.
    for (const QString& bad : {QString(), hex.left(hex.size() - 1), hex.left(hex.size() - 2), QStringLiteral("ZZ") + hex,
                               QStringLiteral("00") + hex, hex + QStringLiteral("00"), QStringLiteral("5456"),
                               QString::fromLatin1(versionZero.toHex()), QString::fromLatin1(longModel.toHex())})
        EXPECT_FALSE(DecodePrinterSettings(bad)) << bad.toStdString();
}

TEST(PrintSettingsText, LayerStatesAndCorrectionChoices)
{
    // With every layer printed there is nothing to store; one layer switched off makes the text
    // list all of them.
    EXPECT_EQ(LayerStatesText({{1, true}, {2, true}, {3, true}}), QString());
    EXPECT_EQ(LayerStatesText({{1, true}, {2, false}, {3, true}}), QStringLiteral("1=1,2=0,3=1"));
    // A layer prints unless the text clearly says 0: one not listed or with the value "x" prints.
    // A stray quote does not hide the 0, and of two entries for a layer the first counts. The
    // first element is spelled as a tuple because the element type is deduced from it.
    for (const auto& [text, layer, printed] :
         {std::tuple{"1=1,2=0", 2, false}, {"1=1,2=0", 1, true}, {"1=1,2=0", 3, true}, {"", 2, true}, {"2=x", 2, true},
          {"\"2=0", 2, false}, {"2=0,2=1", 2, false}})
        EXPECT_EQ(LayerPrintedByStates(QString::fromLatin1(text), layer), printed) << text << " " << layer;

    QString cn = SetCorrectionChoice(QString(), QStringLiteral("1,2"), QStringLiteral("KOR1"));
    EXPECT_EQ(cn, QStringLiteral("\"1,2=KOR1\""));
    cn = SetCorrectionChoice(cn, QStringLiteral("2"), QStringLiteral("KOR2"));
    EXPECT_EQ(cn, QStringLiteral("\"1,2=KOR1\",2=KOR2"));
    EXPECT_EQ(CorrectionChoice(cn, QStringLiteral("1,2")), QStringLiteral("KOR1"));
    EXPECT_EQ(CorrectionChoice(cn, QStringLiteral("2")), QStringLiteral("KOR2"));
    // Keys match as a whole: "1" does not find the entry for "1,2".
    EXPECT_EQ(CorrectionChoice(cn, QStringLiteral("1")), QString());
    // An existing key is replaced in its place, and below an empty choice removes the entry, down
    // to an empty text when the last one goes.
    cn = SetCorrectionChoice(cn, QStringLiteral("2"), QStringLiteral("KOR3"));
    EXPECT_EQ(cn, QStringLiteral("\"1,2=KOR1\",2=KOR3"));
    cn = SetCorrectionChoice(cn, QStringLiteral("1,2"), QString());
    EXPECT_EQ(cn, QStringLiteral("2=KOR3"));
    EXPECT_EQ(SetCorrectionChoice(cn, QStringLiteral("2"), QString()), QString());
}

}  // namespace
