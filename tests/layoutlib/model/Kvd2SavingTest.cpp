#include "Kvd2TestSupport.h"

#include "layoutlib/model/Kvd2Graphics.h"

#include <gtest/gtest.h>

using namespace formqel;

namespace {
QString SaveAll(TKVD2Formuls& m)
{
    QStringList lines;
    m.SaveToStrings(lines, true, true);
    return lines.join(QLatin1Char('\n'));
}

QImage RenderPage(TKVD2Formuls& m, int pageID, int dpi = 100)
{
    TKVD2PageRenderer r(m.FormulDefinition(0)->FormulDesign(), pageID);
    TKVD2RenderOptions o;
    o.Dpi = dpi;
    return r.RenderImage(o);
}
}  // namespace

// Loading what was saved gives the same layout: the same text when saved again and the same pixels.
TEST(Kvd2Saving, SavedLayoutLoadsBackTheSame)
{
    for (const char* fixture : {"elements.kvd2", "two_defs.kvd2", "busy.kvd2"}) {
        SCOPED_TRACE(fixture);
        auto first = LoadLayout(ReadKvd2Fixture(QString::fromLatin1(fixture)));
        ASSERT_GT(first->FormulDefinitionCount(), 0);
        const QString saved = SaveAll(*first);
        auto second = LoadLayout(saved);
        EXPECT_TRUE(second->ErrorsList().isEmpty()) << second->ErrorsList().join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(second->FormulDefinitionCount(), first->FormulDefinitionCount());
        EXPECT_EQ(SaveAll(*second), saved);
        for (int i = 0; i < first->FormulDefinitionCount(); ++i) {
            TKVD2FormulDefinition* a = first->FormulDefinition(i);
            TKVD2FormulDefinition* b = second->FormulDefinition(i);
            EXPECT_EQ(b->Symbol, a->Symbol);
            EXPECT_EQ(b->Version, a->Version);
            ASSERT_EQ(b->PageDefCount(), a->PageDefCount());
        }
        TKVD2FormulDesign* design = first->FormulDefinition(0)->FormulDesign();
        for (int p = 0; p < design->PageDefCount(); ++p) {
            const int id = design->GetPageDef(p)->ID();
            const QImage before = RenderPage(*first, id);
            ASSERT_FALSE(before.isNull());
            EXPECT_TRUE(RenderPage(*second, id) == before) << "page " << id;
        }
    }
}

TEST(Kvd2Saving, TextsWithQuotesMarkupAndBlanksSurvive)
{
    const QString text = QStringLiteral("  \"Zażółć\" <b>, 1 & 2 < 3 \"");
    const QString layout = OnePageLayout(
        QStringLiteral("<LY ID=\"5\"><S>w</S><CP>Dane osobowe</CP></LY>"
                       "<FN ID=\"6\"><N>Times New Roman</N></FN>"
                       "<LL ID=\"7\"><R>100,100,5000,600</R><TX>x</TX><HF>!!a b,\"c,d\"</HF></LL>"));
    auto m = LoadLayout(layout);
    TKVD2FormulDesign* design = m->FormulDefinition(0)->FormulDesign();
    auto* label = dynamic_cast<TKVD2LabelElement*>(design->GetElementByID(7));
    ASSERT_NE(label, nullptr);
    label->SetText(text);
    auto* layer1 = label->AttributeOf<TKVD2Layer>();
    ASSERT_NE(layer1, nullptr);
    EXPECT_EQ(layer1->Caption, QStringLiteral("Dane osobowe"));
    layer1->Symbol = QStringLiteral("w,arstwa");
    layer1->Caption = QStringLiteral("\"A & B\" <C>");

    auto back = LoadLayout(SaveAll(*m));
    EXPECT_TRUE(back->ErrorsList().isEmpty()) << back->ErrorsList().join(QLatin1Char('\n')).toStdString();
    TKVD2FormulDesign* d2 = back->FormulDefinition(0)->FormulDesign();
    auto* label2 = dynamic_cast<TKVD2LabelElement*>(d2->GetElementByID(7));
    ASSERT_NE(label2, nullptr);
    EXPECT_EQ(label2->GetText(), text);
    auto* layer = label2->AttributeOf<TKVD2Layer>();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Symbol, QStringLiteral("w,arstwa"));
    EXPECT_EQ(layer->Caption, QStringLiteral("\"A & B\" <C>"));
    auto* font = label2->AttributeOf<TKVD2Font>();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(label->AttributeOf<TKVD2Font>()->FontName(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(font->FontName(), QStringLiteral("Times New Roman"));
    QString sym;
    TVariants v1, v2;
    bool isNull = false;
    label->GetParamValues(4, sym, v1, isNull);
    label2->GetParamValues(4, sym, v2, isNull);
    EXPECT_EQ(v2, v1);
    EXPECT_EQ(v2.size(), 3);
}

// Used figures stand once before their users; an attribute shared by neighbours is written once.
TEST(Kvd2Saving, FiguresAndAttributesAreWrittenOnce)
{
    auto m = LoadLayout(OnePageLayout(
        QStringLiteral("<PN><C>255</C><W>30</W></PN>"
                       "<PL><XY>0,0,10,10</XY></PL><PL><XY>0,10,10,0</XY></PL>"
                       "<DW><E>16</E><XY>100,100</XY></DW><DW><E>16</E><XY>900,900</XY></DW>"),
        QStringLiteral("<FD ID=\"16\"><RC><R>0,0,50,50</R></RC></FD>")));
    QStringList lines;
    m->FormulDefinition(0)->FormulDesign()->SaveToStrings(lines, true, true);
    const QString text = lines.join(QLatin1Char('\n'));
    EXPECT_EQ(text.count(QStringLiteral("<FD ID=\"16\">")), 1) << text.toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral("<FD ID=\"16\">")), text.indexOf(QStringLiteral("<PD ID=\"1\">")));
    EXPECT_EQ(text.count(QStringLiteral("<PN>")), 1) << text.toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral("<PN>")), text.indexOf(QStringLiteral("<PL>")));
}
