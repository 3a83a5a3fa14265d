// The texts a document hands to the layout library: strike markers by the document's mode and
// type, choices of a check-box group, nothing for single boxes and hidden fields.
#include "printing/PrintHandOver.h"

#include "LayoutGen.h"
#include "Kvd2TestSupport.h"
#include "formmodel/fields/DefFields.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "layoutlib/model/Kvd2Documents.h"
#include "printing/PrintLayouts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const char* kDefinition = R"([OPIS]
SYMBOL=WYDR_1
OPIS=Wydruk próbny
OPISK=Wydruk
[KARTKA]
NRSTR=1
P1.X=0
P1.Y=0
SZER=2100
WYS=2970
[POLE]
NRSTR=1
P1.X=100
P1.Y=100
SZER=800
WYS=46
NRP=1
TYPPOLA=0
[POLE]
NRSTR=1
P1.X=100
P1.Y=200
SZER=800
WYS=46
NRP=3
TYPPOLA=0
UKRYTE=1
[POLE]
NRSTR=1
P1.X=1000
P1.Y=100
SZER=800
WYS=46
NRP=2
TYPPOLA=0
NRKOLORU=5
GR=700
CZCIONKA=Times New Roman
[PRZELACZNIK]
NRSTR=1
P1.X=100
P1.Y=300
SZER=32
WYS=32
NRP=6
NRPRZEL=1
TYP=1
[PRZELACZNIK]
NRSTR=1
P1.X=200
P1.Y=300
SZER=32
WYS=32
NRP=6
NRPRZEL=2
TYP=1
[PRZELACZNIK]
NRSTR=1
P1.X=300
P1.Y=300
SZER=32
WYS=32
NRP=6
NRPRZEL=3
TYP=1
)";

std::unique_ptr<TFormulData> document()
{
    InitFormulDataUnit();
    auto doc = std::make_unique<TFormulData>();
    doc->LoadDefinition(QString::fromUtf8(kDefinition).split(QLatin1Char('\n')), 2, 1);
    return doc;
}

TEST(PrintHandOver, StrikeMarkersFollowTheDocumentsModeAndType)
{
    struct Case {
        int mode, type;
        const char* value;
        const char* sent;  // nullptr: nothing handed over
    } cases[] = {
        {3, 1, "x", "!!X"}, {3, 1, "", ""},     {2, 1, "", "!!X"},       {4, 2, "", "!!\\"}, {4, 3, "X", "!!-"},
        {0, 1, "", ""},     {2, 0, "", nullptr}, {3, 1, "abc", "abc"}, {1, 1, "", ""},
    };
    auto doc = document();
    TFormulField* f = doc->FindField(QStringLiteral("1"));
    ASSERT_NE(f, nullptr);
    for (const Case& c : cases) {
        doc->SetStrikeOut(quint8(c.mode));
        doc->SetStrikeOutType(quint8(c.type));
        f->SetValue(QString::fromUtf8(c.value));
        const QString sent = PrintFieldText(f, doc.get());
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " type " << c.type << " value '" << c.value << "'");
        if (!c.sent)
            EXPECT_TRUE(sent.isNull()) << sent.toStdString();
        else {
            EXPECT_FALSE(sent.isNull());
            EXPECT_EQ(sent, QString::fromUtf8(c.sent));
        }
    }
}

TEST(PrintHandOver, BoxesHandOverTheirGroupsChoicesAndHiddenFieldsNothing)
{
    auto doc = document();
    doc->FindField(QStringLiteral("6"), QStringLiteral("1"))->SetChecked(true);
    doc->FindField(QStringLiteral("6"), QStringLiteral("3"))->SetChecked(true);
    doc->FindField(QStringLiteral("1"))->SetValue(QStringLiteral("żółw"));
    doc->UpperCase = true;
    const std::vector<TPrintFormTexts> forms = PrintHandOver(doc.get());
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].FormSymbol, QStringLiteral("WYDR_1"));
    std::map<QString, QString> sent;
    for (const TPrintFieldText& f : forms[0].Fields)
        sent[f.Symbol] = f.Text;
    EXPECT_EQ(sent, (std::map<QString, QString>{{QStringLiteral("1"), QStringLiteral("ŻÓŁW")},
                                                {QStringLiteral("2"), QString()},
                                                {QStringLiteral("6"), QStringLiteral("101")}}));
    EXPECT_TRUE(PrintHandOver(nullptr).empty());
}

// A free text far wider than its one-line box is handed over in the lines the page view folds
// it into; a text that fits, or is less than twice the box, stays one line.
TEST(PrintHandOver, LongFreeTextIsHandedOverInLines)
{
    auto doc = document();
    TFormulField* f = doc->FindField(QStringLiteral("1"));  // 80 mm wide, one line 4.6 mm high
    const QString text = QStringLiteral("Zwrot nadpłaconego podatku proszę przekazać na rachunek bankowy "
                                        "wskazany w zgłoszeniu aktualizacyjnym złożonym w urzędzie skarbowym");
    f->SetValue(text);
    const QStringList lines = PrintFieldText(f, doc.get()).split(QLatin1Char('\n'));
    // about 280 mm of text: folded into three lines of like length, each wrapped again to 80 mm
    EXPECT_GE(lines.size(), 3);
    EXPECT_LE(lines.size(), 7);
    EXPECT_EQ(lines.join(QLatin1Char(' ')), text);
    f->SetValue(QStringLiteral("Jan Kowalski"));
    EXPECT_EQ(PrintFieldText(f, doc.get()), QStringLiteral("Jan Kowalski"));
}

// A field prints in its definition's own colour, face and weight where it gives them, else in
// the document's font, as the page view draws it.
TEST(PrintHandOver, FieldsOwnFontWinsOverTheDocuments)
{
    auto doc = document();
    doc->FontColor = 0x0000FF;
    doc->FontName = QStringLiteral("Arial");
    doc->FontStyle = 2;
    const auto font = [&](const char* symbol) { return PrintFieldFont(doc->FindField(QString::fromLatin1(symbol)), doc.get()); };
    const TPrintFieldFont plain = font("1"), own = font("2");
    EXPECT_EQ(plain.Color, 0x0000FF);
    EXPECT_EQ(plain.Name, QStringLiteral("Arial"));
    EXPECT_FALSE(plain.Bold);
    EXPECT_TRUE(plain.Italic);
    EXPECT_EQ(own.Color, 0x8080FF);
    EXPECT_EQ(own.Name, QStringLiteral("Times New Roman"));
    EXPECT_TRUE(own.Bold);
    EXPECT_TRUE(own.Italic);
}

// The document's font colour, face and styles go with its texts, and the layout prints the
// field in them (the layout's own black regular font otherwise).
TEST(PrintHandOver, DocumentsFontReachesThePrintedField)
{
    using namespace formqel;
    auto doc = document();
    doc->FindField(QStringLiteral("1"))->SetValue(QStringLiteral("WWWWWW"));
    doc->FontColor = 0x0000FF;  // red, as definitions write colours
    doc->FontName = QStringLiteral("Arial");
    doc->FontStyle = 1 | 2;
    const std::vector<TPrintFormTexts> forms = PrintHandOver(doc.get());
    ASSERT_EQ(forms.size(), 1u);
    const TPrintFormTexts& t = forms[0];
    const auto one = std::find_if(t.Fields.begin(), t.Fields.end(), [](const TPrintFieldText& f) { return f.Symbol == QStringLiteral("1"); });
    ASSERT_NE(one, t.Fields.end());
    EXPECT_EQ(one->Font.Color, 0x0000FF);
    EXPECT_EQ(one->Font.Name, QStringLiteral("Arial"));
    EXPECT_TRUE(one->Font.Bold);
    EXPECT_TRUE(one->Font.Italic);

    const QStringList lines = QString::fromUtf8(kDefinition).split(QLatin1Char('\n'));
    const QString layout = PrepareLayoutText(layoutgen::GenerateLayout(lines, QStringLiteral("wydr.def"), {}));
    const auto m = LoadLayout(layout);
    TKVD2FormulDefinition* def = m->FormulDefinitionBySymbol(QStringLiteral("WYDR_1"), QString());
    ASSERT_NE(def, nullptr);
    m->LoadFromStrings(TKVD2FormulData::MakeDocDataXML(QStringLiteral("d"), def->Symbol, def->Version, {}, {}, {}, {}));
    TKVD2FormulData* kdoc = m->FormulDataByID(QStringLiteral("d"));
    ASSERT_NE(kdoc, nullptr);
    const auto render = [&](const TPrintFormTexts& Texts) {
        for (const TPrintFieldText& f : Texts.Fields)
            if (TKVD2CustomFieldData* v = kdoc->FieldDataList().ItemBySymbol(f.Symbol)) {
                v->SetValueVisible(0, f.Text);
                v->ParamForFieldData = {formqel::TColor(f.Font.Color), f.Font.Name,
                                        (f.Font.Bold ? unsigned(fsBold) : 0u) | (f.Font.Italic ? unsigned(fsItalic) : 0u)};
            }
        TKVD2PageRenderer r(def->FormulDesign(), def->GetDefaultPage(0).ID);
        TKVD2RenderOptions o;
        o.Dpi = 100;
        o.FormulDataID = kdoc->DocID();
        // the field (10,10)-(90,14.6) mm; count the red and the dark pixels in it
        const QImage img = r.RenderImage(o).copy(39, 39, 316, 20);
        int red = 0, dark = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                red += c.red() > 160 && c.green() < 90 && c.blue() < 90;
                dark += qGray(c.rgb()) < 128;
            }
        return std::pair{red, dark};
    };
    const auto [red, dark] = render(t);
    EXPECT_GT(red, 50);
    TPrintFormTexts plain = t;
    for (TPrintFieldText& f : plain.Fields)
        f.Font = {};
    const auto [redPlain, darkPlain] = render(plain);
    EXPECT_EQ(redPlain, 0);
    EXPECT_GT(darkPlain, 50);
    EXPECT_GT(dark, darkPlain) << "bold prints more ink than regular";
}

} // namespace
