// The print layouts generated from the definitions: each loads without errors and holds every
// printable position in its place, with the kind and decimals of the definition.
#include "LayoutGen.h"

#include "base/QelError.h"
#include "formmodel/definitions/SourceElement.h"
#include "formmodel/definitions/TextDefParser.h"
#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/model/Kvd2Graphics.h"
#include "layoutlib/model/Kvd2Limits.h"
#include "layoutlib/model/Kvd2Render.h"
#include "printing/PrintLayouts.h"
#include "Kvd2TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

using namespace formqel;

namespace {

QStringList definitionFiles()
{
    // The base names double as form symbols: the tests build the paths of both the .def and the
    // .KVD2 file from them.
    QStringList out;
    for (const QFileInfo& f : QDir(QStringLiteral(TAVO_DEFINITIONS_DIR)).entryInfoList({QStringLiteral("*.def")}, QDir::Files, QDir::Name))
        out << f.completeBaseName();
    return out;
}

QByteArray readFile(const QString& Path)
{
    // A missing file and an empty one both come back as an empty array, so callers check for
    // emptiness before comparing contents.
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool isA(const TSourceElement* E, const char* Name)
{
    // Compares the exact class name, so an element of a derived class with its own name does not
    // match.
    return std::strcmp(E->ClassName(), Name) == 0;
}

TRect unite(const TRect& A, const TRect& B)
{
    // An empty rectangle with Left and Right at 0 is the starting value and gives way to B.
    // Without this, joining it with 1000,1000,9000,1460 would stretch the result to 0,0. The test
    // looks at A alone, so the running union has to be the first argument.
    if (A.IsEmpty() && A.Left == 0 && A.Right == 0)
        return B;
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

TRect times10(const TSourceElement* E)
{
    // Definitions count in tenths of a millimetre and layouts in hundredths, so an X1 of 100 (10
    // mm) becomes 1000.
    return {E->X1 * 10, E->Y1 * 10, E->X2 * 10, E->Y2 * 10};
}

std::string str(const TRect& R)
{
    // Rectangles are compared as text, so a failed check prints both sets of coordinates.
    return QStringLiteral("%1,%2,%3,%4").arg(R.Left).arg(R.Top).arg(R.Right).arg(R.Bottom).toStdString();
}

// Each TEST_P of this fixture runs once per definition file, with the form's symbol as the
// parameter.
class Form : public ::testing::TestWithParam<QString> {};

// Works in two halves: the built file is matched byte for byte with a fresh generation, then the
// layout is loaded and compared with the same definition lines parsed into source elements. The
// second half collects the elements by kind first, because a field may stand in several places and
// is judged by the union of them.
TEST_P(Form, LayoutFollowsTheDefinition)
{
    const QString symbol = GetParam();
    const QString layoutPath = QStringLiteral(TAVO_LAYOUTS_DIR "/") + symbol + QStringLiteral(".KVD2");
    const QByteArray bytes = readFile(layoutPath);
    ASSERT_FALSE(bytes.isEmpty()) << layoutPath.toStdString();
    // The file must open with the UTF-8 byte order mark, and the declaration and the root tag
    // share the first line, which ends in a bare line feed.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>\n"));

    // the build's file is what the generator makes now, and it makes it the same each time
    const QString defPath = QStringLiteral(TAVO_DEFINITIONS_DIR "/") + symbol + QStringLiteral(".def");
    const QStringList lines = layoutgen::ReadDefinitionLines(defPath);
    const layoutgen::TPrintIni ini = layoutgen::TPrintIni::Load(QStringLiteral(TAVO_PRINT_INI));
    EXPECT_EQ(layoutgen::GenerateLayout(lines, defPath, ini), bytes);

    TKVD2Formuls m;
    m.LoadFromStrings(PrepareLayoutText(bytes));
    EXPECT_TRUE(m.ErrorsList().isEmpty()) << m.ErrorsList().join(QLatin1Char('\n')).toStdString();
    TKVD2FormulDefinition* def = m.FormulDefinitionBySymbol(symbol, QString());
    ASSERT_NE(def, nullptr);
    TKVD2FormulDesign* design = def->FormulDesign();
    ASSERT_NE(design, nullptr);
    TKVD2DataFieldsDefinitions* fields = design->FieldsDefinitions();
    ASSERT_NE(fields, nullptr);
    // Lookup by symbol for the checks below; if a symbol came twice, the later definition would
    // replace the earlier one.
    std::map<QString, TKVD2FieldDefinition*> bySymbol;
    for (int i = 0; i < fields->Count(); ++i)
        bySymbol[fields->Fields(i)->Symbol] = fields->Fields(i);

    TSourceElementList parsed;
    ParseTextDefinition(&lines, &parsed, 1);
    const TSourceElement* data = nullptr;
    // Keyed by page number, so the sheets are walked in ascending order whatever their order in
    // the definition, and two sheets with one number would count as one.
    std::map<int, const TSourceElement*> sheets;
    std::map<QString, TRect> expected;  // field key -> union of its places
    // Group symbol, then box number. The inner map's order makes its last key the highest box
    // number, which gives the expected number of subfields.
    std::map<QString, std::map<int, const TSourceElement*>> boxes;
    for (int i = 0; i < parsed.Count(); ++i) {
        const TSourceElement* e = parsed.GetElement(i);
        // Hidden fields and boxes are left out of both maps, so the last loop of the test reports
        // a hidden position that reached the layout.
        if (isA(e, "TSourceData"))
            data = e;
        else if (isA(e, "TSourceSheet"))
            sheets[e->Page] = e;
        else if (isA(e, "TSourceField") && !e->Hidden)
            expected[e->Symbol] = unite(expected[e->Symbol], times10(e));
        else if (isA(e, "TSourceCheckBox") && !e->Hidden)
            boxes[e->Symbol][e->ChoiceNo] = e;
    }
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(def->Caption, data->Form().Caption);
    EXPECT_EQ(def->ShortCaption, data->Form().ShortCaption);
    EXPECT_EQ(def->DecimalChar, QStringLiteral(","));

    // pages: one per sheet, in order, of the sheet's size
    ASSERT_EQ(def->PageDefCount(), int(sheets.size()));
    // Page definitions are indexed from 0 while sheets carry their own numbers: sheets 1 and 2 are
    // matched with definitions 0 and 1, and ID() must return the sheet's number.
    int index = 0;
    for (const auto& [page, sheet] : sheets) {
        TKVD2PageDefinition* pd = def->GetPageDef(index++);
        ASSERT_NE(pd, nullptr);
        EXPECT_EQ(pd->ID(), page);
        // The page rectangle starts at 0,0 and takes just the sheet's size: a sheet of 2100 by
        // 2970 must give 0,0,21000,29700.
        EXPECT_EQ(str(pd->GetRect(nullptr, false)), str({0, 0, sheet->GetWidth() * 10, sheet->GetHeight() * 10}));
    }

    // every printed position: its definition, kind and decimals, and its elements covering
    // exactly the definition's rectangle
    for (int i = 0; i < parsed.Count(); ++i) {
        // A field with several places comes up here once per place, and each time its whole union
        // is compared.
        const TSourceElement* e = parsed.GetElement(i);
        if (!isA(e, "TSourceField") || e->Hidden)
            continue;
        SCOPED_TRACE("pole " + e->Symbol.toStdString());
        const auto found = bySymbol.find(e->Symbol);
        ASSERT_NE(found, bySymbol.end());
        TKVD2FieldDefinition* f = found->second;
        // Indexed by the definition's DataType, so the order of the names matters. The assertion
        // below stops the test before a type above 4 reads past the end; a new type needs its
        // class name added here and the bound raised.
        static const char* kinds[] = {"TKVD2StringFieldDefinition", "TKVD2CurrencyFieldDefinition", "TKVD2FloatFieldDefinition",
                                      "TKVD2OrdinalFieldDefinition", "TKVD2DateFieldDefinition"};
        ASSERT_LT(e->DataType, 5);
        EXPECT_STREQ(f->ClassName(), kinds[e->DataType]);
        // Decimals are compared just for classes derived from TKVD2RealFieldDefinition; for others
        // the cast gives null and the check is skipped.
        if (auto* real = dynamic_cast<TKVD2RealFieldDefinition*>(f))
            EXPECT_EQ(real->Dec(), e->Decimals);
        // Starts empty and grows by each graphic element of the field. Both sides are bounding
        // rectangles: places at 1000 to 9000 and 10000 to 18000 compare as 1000 to 18000.
        TRect covered;
        for (int k = 0; k < f->GraphicElementCount(); ++k) {
            TKVD2BasicGraph* g = design->GetElementByID(f->GetGraphicElementID(k));
            ASSERT_NE(g, nullptr);
            covered = unite(covered, g->GetRect(nullptr, false));
        }
        EXPECT_EQ(str(covered), str(expected[e->Symbol]));
    }

    // check-box groups: a bits field with one boolean per box number, in order
    for (const auto& [symbol, group] : boxes) {
        SCOPED_TRACE("przełącznik " + symbol.toStdString());
        // The group is looked up under its bare symbol, while the single boxes are reached through
        // it as subfields.
        const auto found = bySymbol.find(symbol);
        ASSERT_NE(found, bySymbol.end());
        auto* bits = dynamic_cast<TKVD2BitsFieldDefinition*>(found->second);
        ASSERT_NE(bits, nullptr);
        // The highest box number, not the number of boxes, sets the size: a group with boxes 1 and
        // 3 alone needs three subfields.
        ASSERT_EQ(bits->SubFieldCount(), group.rbegin()->first);
        for (const auto& [number, box] : group) {
            // Box numbers start at 1 and subfields at 0, so box 3 is subfield 2.
            auto* b = dynamic_cast<TKVD2BooleanFieldDefinition*>(bits->GetSubField(number - 1));
            ASSERT_NE(b, nullptr);
            // A box's symbol is the group's, a backslash and the box number, such as 6\2 for the
            // second box of group 6.
            EXPECT_EQ(b->Symbol, symbol + QLatin1Char('\\') + QString::number(number));
            // Compared as yes or no, since Group may hold a nonzero number other than the one in
            // SingleChoice.
            EXPECT_EQ(b->Group != 0, box->SingleChoice != 0);
            ASSERT_EQ(b->GraphicElementCount(), 1);
            TKVD2BasicGraph* g = design->GetElementByID(b->GetGraphicElementID(0));
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(str(g->GetRect(nullptr, false)), str(times10(box)));
        }
    }
    // nothing printed that the definition does not show
    for (const auto& [symbol, f] : bySymbol)
        if (!dynamic_cast<TKVD2BooleanFieldDefinition*>(f))
            EXPECT_TRUE(expected.count(symbol) || boxes.count(symbol)) << symbol.toStdString();
}

// Every page, every field filled, draws and records far below the budget of a page, and the
// whole document below a document's: a real form never meets the limits that stop layouts
// built to draw without end.
TEST_P(Form, EveryPageDrawsFarBelowThePagesBudget)
{
    TKVD2Formuls m;
    ASSERT_TRUE(m.LoadFromStrings(PrepareLayoutText(readFile(QStringLiteral(TAVO_LAYOUTS_DIR "/") + GetParam() + QStringLiteral(".KVD2")))));
    TKVD2FormulDefinition* def = m.FormulDefinition(0);
    ASSERT_TRUE(def && def->FormulDesign());
    // A second load into the same object adds a document with the ID d. The layout has to be
    // loaded first, because the document is made with the symbol and version of its definition.
    m.LoadFromStrings(TKVD2FormulData::MakeDocDataXML(QStringLiteral("d"), def->Symbol, def->Version, {}, {}, {}, {}));
    TKVD2FormulData* doc = m.FormulDataByID(QStringLiteral("d"));
    ASSERT_TRUE(doc);
    for (int i = 0; i < doc->FieldDataList().Count(); ++i)
        doc->FieldDataList().Items(i)->SetValueVisible(0, QStringLiteral("1234"));
    TKVD2FormulDesign* g = def->FormulDesign();
    qint64 most = 0, mostRecorded = 0, document = 0;
    for (int i = 0; i < g->PageDefCount(); ++i) {
        // The renderer takes the page's ID, not its index. A new one is made for each page, so its
        // painter's counts are read before the loop goes on.
        TKVD2PageRenderer r(g, g->GetPageDef(i)->ID());
        TKVD2RenderOptions o;
        // A low resolution keeps the images small: an A4 page is about 165 by 234 pixels.
        o.Dpi = 20;
        o.FormulDataID = QStringLiteral("d");
        EXPECT_FALSE(r.RenderImage(o).isNull()) << i;
        // Checked apart from the image, so a page the painter refused in part does not pass just
        // because an image came back.
        EXPECT_FALSE(r.Painter()->Refused()) << i;
        most = std::max(most, r.Painter()->DrawnElements());
        mostRecorded = std::max(mostRecorded, r.Painter()->Recorded());
        document += r.Painter()->Recorded();
    }
    // The counts go into the test report, where they can be read even when the test passes.
    RecordProperty("DrawnElementsOfTheLargestPage", int(most));
    RecordProperty("RecordedByTheLargestPage", int(mostRecorded));
    RecordProperty("RecordedByTheDocument", int(document));
    // The lower bound keeps a form that draws next to nothing from passing the upper ones. With
    // the factor 20 the largest page must stay under a twentieth of the limit: 101 elements need a
    // limit above 2020.
    EXPECT_GT(most, 100);
    EXPECT_LT(most * 20, kKvd2MaxDrawnElements);
    EXPECT_LT(mostRecorded * 20, kKvd2MaxPageRecorded);
    EXPECT_LT(document * 20, kKvd2MaxDocumentRecorded);
}

// The symbol becomes part of the test name, so GoogleTest needs definition file names that are
// unique and made of ASCII letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kvd2Layouts, Form, ::testing::ValuesIn(definitionFiles()),
                         [](const ::testing::TestParamInfo<QString>& I) { return I.param.toStdString(); });

// Goes through the sources of a layout in turn: the embedded resource while the folder has no file
// for the form, then a file written there, then a symbol for which neither is expected.
TEST(Kvd2LayoutsEmbedded, ProgramCarriesTheGeneratedBytesAndAFileBesideItWins)
{
    const QByteArray generated = readFile(QStringLiteral(TAVO_LAYOUTS_DIR "/PIT37_18.KVD2"));
    ASSERT_FALSE(generated.isEmpty());
    QFile resource(QStringLiteral(":/rcdata/PIT37_18_KVD2"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    EXPECT_EQ(resource.readAll(), generated);

    const QString folder = Kvd2TestDir();
    const QString embedded = PrintLayoutText(QStringLiteral("PIT37_18"), folder);
    // The byte order mark and the declaration are gone and the line feed has become CR LF, which
    // shows that the embedded bytes went through the preparation.
    EXPECT_TRUE(embedded.startsWith(QStringLiteral("<root>\r\n"))) << embedded.left(60).toStdString();

    QFile beside(folder + QStringLiteral("/PIT37_18.KVD2"));
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    // Blank lines stand before the declaration on purpose: the expected text has lost both, and
    // each of the two lines left ends in CR LF.
    beside.write("\n  \n<?xml version=\"1.0\" encoding=\"utf-8\"?><root><FDEF SYMBOL=\"PIT37_18\"/>\n</root>\n");
    // Closing writes out the buffered bytes; PrintLayoutText opens the file by its path and could
    // otherwise find it empty.
    beside.close();
    EXPECT_EQ(PrintLayoutText(QStringLiteral("PIT37_18"), folder),
              QStringLiteral("<root><FDEF SYMBOL=\"PIT37_18\"/>\r\n</root>\r\n"));
    QFile::remove(beside.fileName());
    EXPECT_TRUE(PrintLayoutText(QStringLiteral("PIT99_1"), folder).isEmpty());
}

TEST(Kvd2LayoutsEmbedded, LayoutTextPreparation)
{
    // The first two cases differ in what follows the declaration: root on the same line stays,
    // while a line holding the declaration alone goes with its line end. A last line without a
    // line end gets none, and blank lines alone give an empty text.
    struct Case {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>\n<a/>\n</root>", "<root>\r\n<a/>\r\n</root>"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>ż</root>", "<root>ż</root>"},  // declaration alone
        {"<root>\xBF</root>", "<root>ż</root>"},                                       // code page 1250
        {"\n \n", ""},
    };
    // The input goes in as raw bytes, so the lone BF, which is not valid UTF-8, reaches the
    // function unchanged; just the expected text is decoded as UTF-8.
    for (const Case& c : cases)
        EXPECT_EQ(PrepareLayoutText(QByteArray(c.bytes)), QString::fromUtf8(c.text)) << c.bytes;
}

// Returns the message of the EQelError thrown by the ini parser or the generator, or an empty
// string if both succeed. A case that unexpectedly succeeds therefore fails the search for its
// message. The two file names passed on are the ones the messages quote.
QString generate(const QString& Definition, const QString& Ini = {})
{
    try {
        layoutgen::GenerateLayout(Definition.split(QLatin1Char('\n')), QStringLiteral("zly.def"),
                                  layoutgen::TPrintIni::Parse(Ini, QStringLiteral("print.ini")));
    } catch (const EQelError& e) {
        return e.message();
    }
    return {};
}

const char* kHead = "[OPIS]\nSYMBOL=ZLY_1\nOPIS=Zły\nOPISK=Zły\n[KARTKA]\nNRSTR=1\nP1.X=0\nP1.Y=0\nSZER=2100\nWYS=2970\n";

TEST(Kvd2LayoutsGenerator, ElementsWithoutACounterpartFailNamingFileLineAndReason)
{
    struct Case {
        QString definition, ini, message;
    } cases[] = {
        {QString::fromUtf8(kHead) + QStringLiteral("[POLE]\nNRSTR=1\nP1.X=100\nP1.Y=100\nSZER=200\nWYS=46\nNRP=5\nKAT=45\n"), {},
         QStringLiteral("zly.def:11: pole 5: kąt 45 nie jest wielokrotnością 90 stopni")},
        {QString::fromUtf8(kHead) + QStringLiteral("[PRZELACZNIK]\nNRSTR=1\nP1.X=100\nP1.Y=100\nSZER=32\nWYS=32\nNRP=6\nTYP=0\n"), {},
         QStringLiteral("zly.def:11: przełącznik bez pozycji")},
        {QString::fromUtf8(kHead) + QStringLiteral("[NAPIS]\nNRSTR=3\nP1.X=1\nP1.Y=1\nSZER=20\nWYS=25\nNAPIS=a\n"), {},
         QStringLiteral("zly.def:11: element stoi na stronie 3")},
        {QStringLiteral("[OPIS]\nSYMBOL=ZLY_1\n"), {}, QStringLiteral("zly.def: definicja nie ma żadnej strony")},
        {QString::fromUtf8(kHead), QStringLiteral("[ZLY_1]\nDUALPAGES=1,5\n"), QStringLiteral("DUALPAGES formularza ZLY_1 podaje stronę 5")},
        {QString::fromUtf8(kHead), QStringLiteral("[ZLY_1]\nMARGINS=1,2,3\n"), QStringLiteral("print.ini, wiersz 2: klucz MARGINS")},
        {QString::fromUtf8(kHead), QStringLiteral("[ZLY_1]\nROTATION=45\n"), QStringLiteral("print.ini, wiersz 2: klucz ROTATION")},
        {QString::fromUtf8(kHead), QStringLiteral("[ZLY_1]\nDUALPAGES=a;b\n"), QStringLiteral("klucz DUALPAGES")},
        {QString::fromUtf8(kHead), QStringLiteral("MARGINS=0,0,0,0\n"), QStringLiteral("klucz MARGINS: stoi przed pierwszą sekcją")},
        {QString::fromUtf8(kHead), QStringLiteral("[ZLY_1]\nKOLOR=1\n"), QStringLiteral("klucz KOLOR: nieznany klucz")},
        {QString::fromUtf8(kHead), QStringLiteral("[ZLY_1\n"), QStringLiteral("print.ini, wiersz 1: niepoprawny nagłówek")},
    };
    // The message is searched for as a part, since some cases give just its end. The second call
    // runs only when the check fails, to print what came instead.
    for (const Case& c : cases)
        EXPECT_TRUE(generate(c.definition, c.ini).contains(c.message))
            << generate(c.definition, c.ini).toStdString() << "\n  expected: " << c.message.toStdString();
}

TEST(Kvd2LayoutsGenerator, PrintIniSettingsReachTheLayout)
{
    // Makes a form of two sheets by appending the head's part from [KARTKA] on once more. The
    // replacement works on that appended copy alone, so the first sheet keeps number 1 and the
    // copy becomes number 2.
    const QString def = QString::fromUtf8(kHead) + QString::fromUtf8(kHead).mid(QString::fromUtf8(kHead).indexOf(QLatin1String("[KARTKA]"))).replace(
                                                       QLatin1String("NRSTR=1"), QLatin1String("NRSTR=2")) +
                        QStringLiteral("[NAPIS]\nNRSTR=1\nP1.X=1\nP1.Y=1\nSZER=20\nWYS=25\nGR=700\nNAPIS=\"<&>\"\n");
    // With empty settings the two sheets are expected as a single pair, 1=1,2.
    const QByteArray plain = layoutgen::GenerateLayout(def.split(QLatin1Char('\n')), QStringLiteral("d.def"),
                                                       layoutgen::TPrintIni::Parse({}, QStringLiteral("print.ini")));
    EXPECT_TRUE(plain.contains("<DUALPAGESLIST>\"1=1,2\"</DUALPAGESLIST>"));
    // The label's text has quotes of its own: they come out as two on each side, and the three
    // characters between them as XML entities.
    EXPECT_TRUE(plain.contains("<TX>\"\"&lt;&amp;&gt;\"\"</TX>")) << plain.constData();
    EXPECT_TRUE(plain.contains("<S>Bold</S>\n     <W>700</W>"));  // the reader weighs by W alone
    // The section is written in lower case and still has to apply to ZLY_1. A semicolon parts the
    // pairs, which are numbered from 1: 2,0;1,0 becomes 1=2,0 and 2=1,0. Here 0 is accepted
    // although the form has no such page, unlike the 5 refused above.
    const QByteArray set = layoutgen::GenerateLayout(
        def.split(QLatin1Char('\n')), QStringLiteral("d.def"),
        layoutgen::TPrintIni::Parse(QStringLiteral("[zly_1]\nDUALPAGES=2,0;1,0\nMARGINS=100,200,300,400\nROTATION=900\n"),
                                    QStringLiteral("print.ini")));
    EXPECT_TRUE(set.contains("<DUALPAGESLIST>\"1=2,0\",\"2=1,0\"</DUALPAGESLIST>"));
    EXPECT_TRUE(set.contains("<M>100,200,300,400</M>"));
    EXPECT_TRUE(set.contains("<RA>900</RA>"));
    // Reading the layout back shows that the loader understands the settings too: the two pairs
    // must give two dual pages.
    TKVD2Formuls m;
    m.LoadFromStrings(PrepareLayoutText(set));
    EXPECT_TRUE(m.ErrorsList().isEmpty());
    ASSERT_NE(m.FormulDefinitionBySymbol(QStringLiteral("ZLY_1"), {}), nullptr);
    EXPECT_EQ(m.FormulDefinitionBySymbol(QStringLiteral("ZLY_1"), {})->DualPagesCount(), 2);
}

} // namespace
