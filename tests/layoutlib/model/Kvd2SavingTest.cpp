/*
 * Checks that a layout saved as text and loaded again is still the same layout. Each test but the
 * last loads a model through LoadLayout and saves it; all but one of these then load that text
 * into a second model and compare the two, by saved text, by the properties of definitions, fields
 * and elements, or by rendered pixels. The last test saves nothing and looks at the parameters a
 * document offers for saving.
 */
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

// Draws from the design of definition 0 only, so pageID has to be one of its pages; further
// definitions, as in two_defs.kvd2, are compared by value and not by pixels.
QImage RenderPage(TKVD2Formuls& m, int pageID, const QString& docID = {}, int dpi = 100)
{
    TKVD2PageRenderer r(m.FormulDefinition(0)->FormulDesign(), pageID);
    TKVD2RenderOptions o;
    o.Dpi = dpi;
    o.FormulDataID = docID;
    return r.RenderImage(o);
}

// Every parameter a field definition gives for saving, as text, keyed by code.
QStringList FieldParams(TKVD2FieldDefinition* f)
{
    // The class name goes first, so two definitions of different kinds differ even if their
    // parameters read alike.
    QStringList out{QString::fromLatin1(f->ClassName())};
    // The bound is inclusive. A refused or null code adds no entry, so a parameter lost on one
    // side shows up as a shorter list.
    for (int i = 0; i <= TKVD2FieldDefinition::LastParamCode; ++i) {
        QString sym;
        TVariants v;
        bool isNull = false;
        if (f->GetParamValues(i, sym, v, isNull) && !isNull)
            out << sym + QLatin1Char('=') + ValuesToTexts(v).join(QLatin1Char('|'));
    }
    return out;
}
}  // namespace

// Loading what was saved gives the same layout: the same text when saved again, the same field
// list and definition values, and the same pixels with a document filled in.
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
        // The reference is the first save and not the fixture text, so the fixture may be spelled
        // differently from what the writer produces.
        EXPECT_EQ(SaveAll(*second), saved);
        for (int i = 0; i < first->FormulDefinitionCount(); ++i) {
            TKVD2FormulDefinition* a = first->FormulDefinition(i);
            TKVD2FormulDefinition* b = second->FormulDefinition(i);
            EXPECT_EQ(b->Symbol, a->Symbol);
            EXPECT_EQ(b->Version, a->Version);
            EXPECT_EQ(b->Caption, a->Caption);
            ASSERT_EQ(b->PageDefCount(), a->PageDefCount());
            ASSERT_EQ(b->DefaultPageCount(), a->DefaultPageCount());
            for (int p = 0; p < a->DefaultPageCount(); ++p)
                EXPECT_EQ(b->GetDefaultPage(p).ID, a->GetDefaultPage(p).ID);
            ASSERT_EQ(b->DualPagesCount(), a->DualPagesCount());
            for (int p = 0; p < a->DualPagesCount(); ++p)
                EXPECT_EQ(b->GetDualPage(p).Page2ID, a->GetDualPage(p).Page2ID);
            TKVD2DataFieldsDefinitions* fa = a->FormulDesign()->FieldsDefinitions();
            TKVD2DataFieldsDefinitions* fb = b->FormulDesign()->FieldsDefinitions();
            ASSERT_EQ(fa == nullptr, fb == nullptr);
            if (fa) {
                ASSERT_EQ(fb->Count(), fa->Count());
                for (int f = 0; f < fa->Count(); ++f)
                    EXPECT_EQ(FieldParams(fb->Fields(f)), FieldParams(fa->Fields(f)));
            }
            EXPECT_EQ(b->FormulDesign()->FieldsCorrectCount(), a->FormulDesign()->FieldsCorrectCount());
        }
        // Filled in only now: binding a document completes the fields' formats.
        const bool withValues = QLatin1String(fixture) == QLatin1String("elements.kvd2");
        // Only elements.kvd2 is filled with values; for the others FillDocument gets an empty name
        // and binds a document without setting any.
        const QString values = withValues ? QStringLiteral("elements.values") : QString();
        const QString doc1 = FillDocument(*first, values), doc2 = FillDocument(*second, values);
        TKVD2FormulDesign* design = first->FormulDefinition(0)->FormulDesign();
        for (int p = 0; p < design->PageDefCount(); ++p) {
            const int id = design->GetPageDef(p)->ID();
            const QImage before = RenderPage(*first, id, doc1);
            // Two null images compare equal, so a page that fails to draw in both models would
            // otherwise count as a match.
            ASSERT_FALSE(before.isNull());
            EXPECT_TRUE(RenderPage(*second, id, doc2) == before) << "page " << id;
        }
    }
}

TEST(Kvd2Saving, TextsWithQuotesMarkupAndBlanksSurvive)
{
    // The blanks at both ends would show trimming, the quotes and comma a mistake in splitting
    // values, the ampersand and angle brackets a mistake in escaping markup.
    const QString text = QStringLiteral("  \"Zażółć\" <b>, 1 & 2 < 3 \"");
    // The label names neither layer nor font; the checks below expect it to take both from the LY
    // and FN standing before it.
    const QString layout = OnePageLayout(
        QStringLiteral("<LY ID=\"5\"><S>w</S><CP>Dane osobowe</CP></LY>"
                       "<FN ID=\"6\"><N>Times New Roman</N></FN>"
                       "<LL ID=\"7\"><R>100,100,5000,600</R><TX>x</TX><HF>!!a b,\"c,d\"</HF></LL>"));
    auto m = LoadLayout(layout);
    TKVD2FormulDesign* design = m->FormulDefinition(0)->FormulDesign();
    auto* label = dynamic_cast<TKVD2LabelElement*>(design->GetElementByID(7));
    ASSERT_NE(label, nullptr);
    // Set on the loaded element, not in the layout text, so the writer has to do all the quoting
    // itself.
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
    // Equal lists could also mean that both calls gave nothing; the fixed size rules that out.
    EXPECT_EQ(v2.size(), 3);
}

// Used figures stand once before their users; an attribute shared by neighbours is written once.
TEST(Kvd2Saving, FiguresAndAttributesAreWrittenOnce)
{
    // The figure comes after the page here and two DW elements use it, so saving has to move it
    // ahead of PD and still write it once. The pen stands before two polylines that share it.
    auto m = LoadLayout(OnePageLayout(
        QStringLiteral("<PN><C>255</C><W>30</W></PN>"
                       "<PL><XY>0,0,10,10</XY></PL><PL><XY>0,10,10,0</XY></PL>"
                       "<DW><E>16</E><XY>100,100</XY></DW><DW><E>16</E><XY>900,900</XY></DW>"),
        QStringLiteral("<FD ID=\"16\"><RC><R>0,0,50,50</R></RC></FD>")));
    QStringList lines;
    m->FormulDefinition(0)->FormulDesign()->SaveToStrings(lines, true, true);
    const QString text = lines.join(QLatin1Char('\n'));
    EXPECT_EQ(text.count(QStringLiteral("<FD ID=\"16\">")), 1) << text.toStdString();
    // indexOf gives -1 for a missing text, which would pass as smaller; the count of 1 just above
    // excludes that.
    EXPECT_LT(text.indexOf(QStringLiteral("<FD ID=\"16\">")), text.indexOf(QStringLiteral("<PD ID=\"1\">")));
    EXPECT_EQ(text.count(QStringLiteral("<PN>")), 1) << text.toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral("<PN>")), text.indexOf(QStringLiteral("<PL>")));
}

// Each kind's own values read back: amounts with the decimal comma, dates, texts with commas and
// quotes, check-box groups and the list of boxes.
TEST(Kvd2Saving, FieldDefinitionsKeepTheirValues)
{
    // Values holding a comma are quoted, since a bare comma separates list items, as in the BI of
    // 5,6. A doubled quote inside a quoted value stands for one, so the SV below reads as Pole
    // "6". GID 7 ties the currency field to the label, which is why the page has one.
    auto m = LoadLayout(OnePageLayout(
        QStringLiteral("<LL ID=\"7\"><R>100,100,5000,600</R><TX>x</TX></LL>"),
        QStringLiteral("<FIELDSDEF>"
                       "<CF ID=\"1\" S=\"K\"><GID>7</GID><N>\"-12,5\"</N><X>\"99999,9999\"</X><D>2</D><R>0.01</R>"
                       "<RT>2</RT><TC>.</TC><CP>\"Kwota, netto\"</CP><NE>1</NE></CF>"
                       "<DF ID=\"2\" S=\"D\"><N>2012-01-01</N><F>dd-mm-yyyy</F></DF>"
                       "<SF ID=\"3\" S=\"T\"><M>99-999</M><ML>6</ML><SV>\"Pole \"\"6\"\"\"</SV></SF>"
                       "<BIF ID=\"4\" S=\"B\"><BI>5,6</BI></BIF>"
                       "<BF ID=\"5\" S=\"B1\"><G>1</G><BI>4</BI></BF><BF ID=\"6\" S=\"B2\"><BI>4</BI></BF>"
                       "<OF ID=\"7\" S=\"O\"><N>-3</N><X>7</X></OF><FF ID=\"8\" S=\"F\"><X>1e+20</X><D>12</D></FF>"
                       "</FIELDSDEF>")));
    ASSERT_TRUE(m->ErrorsList().isEmpty()) << m->ErrorsList().join(QLatin1Char('\n')).toStdString();
    auto back = LoadLayout(SaveAll(*m));
    EXPECT_TRUE(back->ErrorsList().isEmpty()) << back->ErrorsList().join(QLatin1Char('\n')).toStdString();
    TKVD2DataFieldsDefinitions* defs = back->FormulDefinition(0)->FormulDesign()->FieldsDefinitions();
    ASSERT_NE(defs, nullptr);
    ASSERT_EQ(defs->Count(), 8);
    auto* cf = dynamic_cast<TKVD2CurrencyFieldDefinition*>(defs->ItemByID(1));
    ASSERT_NE(cf, nullptr);
    EXPECT_EQ(cf->Symbol, QStringLiteral("K"));
    // Amounts are held as integers scaled by 10000: -12,5 becomes -125000 and 99999,9999 becomes
    // 999999999.
    EXPECT_EQ(cf->Min.v, -125000);
    EXPECT_EQ(cf->Max.v, 999999999);
    EXPECT_EQ(cf->Dec(), 2);
    EXPECT_DOUBLE_EQ(cf->Round, 0.01);
    EXPECT_EQ(cf->RoundType, 2);
    EXPECT_EQ(cf->ThousandChar, QStringLiteral("."));
    EXPECT_EQ(cf->Caption, QStringLiteral("Kwota, netto"));
    EXPECT_TRUE(cf->NoEditing);
    EXPECT_EQ(defs->GetFieldByElementID(7), cf);
    auto* df = dynamic_cast<TKVD2DateFieldDefinition*>(defs->ItemByID(2));
    ASSERT_NE(df, nullptr);
    EXPECT_EQ(df->Min, QDate(2012, 1, 1));
    // The text gives no X for this field; the missing limit must stay an invalid date after
    // saving, not turn into some date.
    EXPECT_FALSE(df->Max.isValid());
    EXPECT_EQ(df->DateFormat, QStringLiteral("dd-mm-yyyy"));
    auto* sf = dynamic_cast<TKVD2StringFieldDefinition*>(defs->ItemByID(3));
    ASSERT_NE(sf, nullptr);
    EXPECT_EQ(sf->Mask, QStringLiteral("99-999"));
    EXPECT_EQ(sf->MaxLength, 6);
    EXPECT_EQ(sf->DisplaySymbol, QStringLiteral("Pole \"6\""));
    auto* bits = dynamic_cast<TKVD2BitsFieldDefinition*>(defs->ItemByID(4));
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits->FBoolFields, (std::vector<int>{5, 6}));
    auto* b1 = dynamic_cast<TKVD2BooleanFieldDefinition*>(defs->ItemByID(5));
    auto* b2 = dynamic_cast<TKVD2BooleanFieldDefinition*>(defs->ItemByID(6));
    ASSERT_TRUE(b1 && b2);
    EXPECT_EQ(b1->Group, 1);
    EXPECT_EQ(b2->Group, 0);
    // BI is only a number in the text; here it must have been resolved to the bits definition of
    // the same loaded list.
    EXPECT_EQ(b2->GetMainField(), bits);
    auto* of = dynamic_cast<TKVD2OrdinalFieldDefinition*>(defs->ItemByID(7));
    ASSERT_NE(of, nullptr);
    EXPECT_EQ(of->Min, -3);
    EXPECT_EQ(of->Max, 7);
    auto* ff = dynamic_cast<TKVD2FloatFieldDefinition*>(defs->ItemByID(8));
    ASSERT_NE(ff, nullptr);
    EXPECT_DOUBLE_EQ(ff->Max, 1e20);
    // The text asks for 12 decimals and 10 is expected, so a float field's decimals are limited to
    // 10.
    EXPECT_EQ(ff->Dec(), 10);
}

// A document gives its eight values for saving; empty formats are left out.
TEST(Kvd2Saving, DocumentGivesItsValues)
{
    auto m = LoadLayout(ReadKvd2Fixture(QStringLiteral("elements.kvd2")));
    m->LoadFromStrings(TKVD2FormulData::MakeDocDataXML(QStringLiteral("d"), QStringLiteral("TEST1"), QStringLiteral("1"),
                                                       QStringLiteral(","), {}, {}, {}));
    TKVD2FormulData* d = m->FormulDataByID(QStringLiteral("d"));
    ASSERT_NE(d, nullptr);
    QStringList given;
    // Codes are tried from 1 until the first one that is refused, so they must run without a gap;
    // a null value is skipped but does not end the loop.
    for (int i = 1;; ++i) {
        QString sym;
        TVariants v;
        bool isNull = false;
        if (!d->GetParamValues(i, sym, v, isNull))
            break;
        if (!isNull)
            given << sym + QLatin1Char('=') + ValuesToTexts(v).join(QLatin1Char('|'));
    }
    // The order follows the codes. A and MDID are empty but not null, so they stay as a bare "A="
    // and "MDID=", unlike the formats.
    EXPECT_EQ(given, (QStringList{QStringLiteral("FDS=TEST1"), QStringLiteral("FDV=1"), QStringLiteral("A="),
                                  QStringLiteral("MDID="), QStringLiteral("DC=,")}));
}
