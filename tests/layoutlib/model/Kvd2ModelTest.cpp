/*
 * Loads layout and document texts into the form model and checks what comes out: converted values,
 * registered names, pages and clones, documents bound to definitions, formatted field values and
 * stored correction sets. Most tests read a fixture or build a one-page layout inline, then look
 * elements up by ID and cast them to their class. Definitions are loaded before the documents that
 * name them, because a document looks for its definition while it is being loaded. Error messages
 * are mostly compared as whole texts, so rewording one in the loader breaks tests here.
 */
#include "Kvd2TestSupport.h"

#include <gtest/gtest.h>

using namespace formqel;

namespace {
// Gives null when the text yielded no definition. Some callers assert on the result, others
// dereference it at once, which is good only for layouts that are known to load.
TKVD2FormulDesign* DesignOf(TKVD2Formuls& m)
{
    return m.FormulDefinitionCount() ? m.FormulDefinition(0)->FormulDesign() : nullptr;
}
}  // namespace

TEST(Kvd2Xml, ValueConversionKeepsItsTexts)
{
    // "#1A" is read as hexadecimal, 1 * 16 + 10 = 26. A failed conversion sets the error and
    // leaves the value 1, whatever the type asked for. The decimal mark depends on the type: a
    // double takes a point and refuses a comma, a currency does the reverse. Currency is held in
    // ten-thousandths, so 12,50 becomes 125000. For a boolean the empty text and "False" are
    // false, but "no" is true.
    const struct {
        const char* text;
        int type;
        QVariant value;
        const char* error;
    } rows[] = {
        {"#1A", vtInteger, 26, ""},
        {"1A", vtInteger, 1, "Nie udało się zamienić parametru o KeyName=K na typ Integer"},
        {"1,5", vtDouble, 1, "Nie udało się zamienić parametru o KeyName=Kna typ Float"},
        {"1.5", vtDouble, 1.5, ""},
        {"1e400", vtDouble, 1, "Nie udało się zamienić parametru o KeyName=Kna typ Float"},
        {"False", vtBoolean, false, ""},
        {"no", vtBoolean, true, ""},
        {"", vtBoolean, false, ""},
        {"", vtEmpty, 1, "Nie zdefiniowany typ parametru o KeyName=K"},
        {"12,50", vtCurrency, QVariant::fromValue(Kvd2Currency{125000}), ""},
        {"12.50", vtCurrency, 1, "Nie udało się zamienić parametru o KeyName=K na typ Currency"},
        {"2012-03-05", vtDate, QDate(2012, 3, 5), ""},
        {"2012-02-30", vtDate, 1, "Nie udało się zamienić parametru o KeyName=K na typ Date"},
        {"tekst", vtString, QStringLiteral("tekst"), ""},
    };
    for (const auto& r : rows) {
        // Both outputs start fresh for each row, so an error or value left by the row before
        // cannot make this one pass.
        QVariant v;
        QString err;
        StrToTypedValue(QString::fromUtf8(r.text), r.type, QStringLiteral("K"), v, err);
        EXPECT_EQ(err, QString::fromUtf8(r.error)) << r.text;
        EXPECT_EQ(v, r.value) << r.text;
    }
}

// The one reader of comma texts: property values of layouts and the sheet setups of the print
// window. The setups' reader once differed in two cases, marked below; the layouts' behaviour
// was kept, since their values are what stored files hold, while a setup text is written only
// by its own writer, which never puts text after a closing mark nor ends with a comma.
TEST(Kvd2Xml, CommaTextItems)
{
    // Outside quotes a blank separates items just as a comma does, yet blanks around a comma add
    // none. Inside quotes a doubled quote stands for one, and a missing closing quote lets the
    // item run to the end. The empty text gives no items at all, while "1," gives two, the second
    // of them empty.
    const struct {
        const char* text;
        QStringList items;
    } rows[] = {
        {"", {}},
        {"1,2,3", {"1", "2", "3"}},
        {"10 20", {"10", "20"}},
        {"\"a, b\",c", {"a, b", "c"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"\",x", {"", "x"}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"1,", {"1", ""}},  // the setups' reader gave {"1"}
        {"\"a\"b,c", {"a", "b", "c"}},  // the setups' reader gave {"ab", "c"}
        {"  x  ,  y ", {"x", "y"}},
        {"PA=900,\"FCID=a b\",SPC=1", {"PA=900", "FCID=a b", "SPC=1"}},
        {"\"unterminated", {"unterminated"}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(SplitCommaText(QString::fromUtf8(r.text)), r.items) << r.text;
}

TEST(Kvd2Xml, BadTextsGiveErrorsNotCrashes)
{
    const struct {
        const char* file;
        const char* error;
    } rows[] = {
        {"bad/malformed.kvd2", "XML Parser: Błąd w pliku XML: \r\n\r\n"},
        {"bad/doctype.kvd2", "XML Parser: Błąd w pliku XML: \r\n\r\nDeklaracja DOCTYPE nie jest dozwolona"},
        {"bad/noroot.kvd2", "XML Parser: Błąd w pliku XML: \r\n\r\nBrak ROOT"},
    };
    // Each bad text must leave exactly one error and no definition. The size is asserted first
    // because the next check reads item 0, and only the start of the message is compared, so that
    // details of the parse error may follow it.
    for (const auto& r : rows) {
        auto m = LoadLayout(ReadKvd2Fixture(QString::fromUtf8(r.file)));
        ASSERT_EQ(m->ErrorsList().size(), 1) << r.file;
        EXPECT_TRUE(m->ErrorsList()[0].startsWith(QString::fromUtf8(r.error))) << m->ErrorsList()[0].toStdString();
        EXPECT_EQ(m->FormulDefinitionCount(), 0);
    }
    // only the predefined entities are expanded
    auto m = LoadLayout(OnePageLayout(QStringLiteral("<LL ID=\"7\"><R>0,0,1000,500</R><TX>A &amp; B &lt;C&gt;</TX></LL>")));
    auto* label = dynamic_cast<TKVD2LabelElement*>(DesignOf(*m)->GetElementByID(7));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->GetText(), QStringLiteral("A & B <C>"));
}

// Key names are matched without regard to case, and one class may have several of them. Going back
// from class to key gives a single name, such as SF for the string field, whichever spelling was
// used to find it.
TEST(Kvd2Registry, KeysAndValueNames)
{
    const TKVD2ClassesRegister& g = GraphicsRegister();
    EXPECT_EQ(DocumentsRegister().ClassByKeyName(QStringLiteral("fdef")),
              DocumentsRegister().ClassByKeyName(QStringLiteral("FORMDEFINITION")));
    EXPECT_EQ(g.ClassByKeyName(QStringLiteral("Sf"))->ClassName, QStringLiteral("TKVD2StringFieldDefinition"));
    EXPECT_EQ(g.KeyNameByClass(QStringLiteral("TKVD2StringFieldDefinition")), QStringLiteral("SF"));
    EXPECT_EQ(g.KeyNameByClass(QStringLiteral("TKVD2Rectangle")), QStringLiteral("RC"));
    EXPECT_EQ(g.ValueIDByName(QStringLiteral("TKVD2Pen"), QStringLiteral("solid")), 10);
    EXPECT_EQ(g.ValueIDByName(QStringLiteral("TKVD2Draw"), QStringLiteral("RC")), 2);
    EXPECT_EQ(g.ValueIDByName(QStringLiteral("TKVD2CurrencyFieldDefinition"), QStringLiteral("RT")), 20);
    EXPECT_EQ(g.ValueNameByID(QStringLiteral("TKVD2MemoElement"), 12), QStringLiteral("MGRT"));
    EXPECT_EQ(FieldDataRegister().ClassByKeyName(QStringLiteral("p_date"))->ClassName, QStringLiteral("TKVD2DateData"));
    // The clashes are made in a local register, so the shared ones stay as they are. Three are
    // refused by an exception: a key that differs from a taken one only in case, a class
    // registered twice even under a free key, and a value name already used in the same class.
    TKVD2ClassesRegister r;
    r.RegisterClass(QStringLiteral("A"), nullptr, {QStringLiteral("Alpha"), QStringLiteral("A")});
    EXPECT_THROW(r.RegisterClass(QStringLiteral("B"), nullptr, {QStringLiteral("ALPHA")}), std::logic_error);
    EXPECT_THROW(r.RegisterClass(QStringLiteral("A"), nullptr, {QStringLiteral("Z")}), std::logic_error);
    r.RegisterValuesKey(QStringLiteral("A"), 1, {QStringLiteral("X")}, vtInteger);
    EXPECT_THROW(r.RegisterValuesKey(QStringLiteral("A"), 2, {QStringLiteral("x")}, vtInteger), std::logic_error);
}

TEST(Kvd2Model, ElementsFixtureLoads)
{
    auto m = LoadLayout(ReadKvd2Fixture(QStringLiteral("elements.kvd2")));
    EXPECT_TRUE(m->ErrorsList().isEmpty()) << m->ErrorsList().join(QLatin1Char('|')).toStdString();
    TKVD2FormulDefinition* d = m->FormulDefinitionBySymbol(QStringLiteral("TEST1"), QStringLiteral("1"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->DefaultPageCount(), 3);
    // Dual pages count from 0 and hold two pages each, so pages 1 and 2 lie on dual page 0 and
    // page 3 opens dual page 1.
    EXPECT_EQ(d->GetDualPage(1).Page1ID, 3);
    d->UzupelnijNieparzysteStrony = true;  // odd counts padded to even
    EXPECT_EQ(d->DefaultPageCount(), 4);
    // The index counts from 0 but PageNum from 1: with the three real pages padded to four, index
    // 3 is the blank page number 4, and index 4 is already out of range.
    const TRDefaultPage pad = d->GetDefaultPage(3);
    EXPECT_TRUE(pad.EmptyPage);
    EXPECT_EQ(pad.PageNum, 4);
    EXPECT_THROW(d->GetDefaultPage(4), std::out_of_range);
    EXPECT_EQ(d->DualPagesCount(), 2);
    TKVD2FormulDesign* g = d->FormulDesign();
    EXPECT_EQ(g->PageDefCount(), 3);
    EXPECT_EQ(g->FigureDefCount(), 2);
    auto* bits = dynamic_cast<TKVD2BitsFieldDefinition*>(g->FieldsDefinitions()->ItemByID(507));
    ASSERT_TRUE(bits);
    EXPECT_EQ(bits->IndexOfSubField(509), 1);
    // An ID that is no subfield gives -1, since 0 would be a valid index.
    EXPECT_EQ(bits->IndexOfSubField(5), -1);
    EXPECT_EQ(bits->GetSubFieldID(2), 0);
    auto* cf = dynamic_cast<TKVD2CurrencyFieldDefinition*>(g->FieldsDefinitions()->ItemByID(501));
    ASSERT_TRUE(cf);
    EXPECT_EQ(cf->Dec(), 2);
    EXPECT_DOUBLE_EQ(cf->Round, 0.01);
    // The search runs from a drawn element back to the field it shows; an element without a field
    // gives null and no error.
    EXPECT_EQ(g->FieldsDefinitions()->GetFieldByElementID(21)->Symbol, QStringLiteral("P1"));
    EXPECT_EQ(g->FieldsDefinitions()->GetFieldByElementID(999), nullptr);
    // CloneMax: -1 any number, 2 at most two, 0 none
    EXPECT_NE(g->ClonePageDefinition(1, 0, -1), 0);
    EXPECT_NE(g->ClonePageDefinition(1, 0, -1), 0);
    EXPECT_NE(g->ClonePageDefinition(3, 0, -1), 0);
    // This is the second clone of page 3 and still within its limit of two, so the same request
    // just below gives 0. A result of 0 means refused, any other is the ID of the new page, kept
    // here to try cloning the clone and to look it up.
    const int second = g->ClonePageDefinition(3, 0, -1);
    EXPECT_NE(second, 0);
    EXPECT_EQ(g->ClonePageDefinition(3, 0, -1), 0);
    EXPECT_EQ(g->ClonePageDefinition(2, 0, -1), 0);
    EXPECT_EQ(g->ClonePageDefinition(second, 0, -1), 0);  // a clone cannot be cloned
    // A clone is found by its own ID among the page definitions, and its class differs from that
    // of an ordinary page, hence the cast.
    auto* clone = dynamic_cast<TKVD2ClonePageDefinition*>(g->PageDefByID(second));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->ElementCount(), g->PageDefByID(3)->ElementCount());
}

TEST(Kvd2Model, TwoDefinitionsInOneText)
{
    auto m = LoadLayout(ReadKvd2Fixture(QStringLiteral("two_defs.kvd2")));
    ASSERT_EQ(m->FormulDefinitionCount(), 2);
    // Symbols match in any case, so "zal_a" finds ZAL_A. The position of a page and its ID are
    // separate numbers: the third page, at index 2, has the ID 13. An empty version, as in the
    // lookup of ZAL_B below, finds the definition by its symbol alone.
    TKVD2FormulDefinition* a = m->FormulDefinitionBySymbol(QStringLiteral("zal_a"), QStringLiteral("2"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->DefaultPageCount(), 3);
    EXPECT_EQ(a->GetDefaultPage(2).ID, 13);
    EXPECT_EQ(m->FormulDefinitionBySymbol(QStringLiteral("ZAL_B"), QString())->DefaultPageCount(), 1);
    // the same definition again only adds a use; a document binds to it
    m->LoadFromStrings(ReadKvd2Fixture(QStringLiteral("two_defs.kvd2")));
    EXPECT_EQ(m->FormulDefinitionCount(), 2);
    m->LoadFromStrings(TKVD2FormulData::MakeDocDataXML(QStringLiteral("d1"), QStringLiteral("ZAL_A"),
                                                       QStringLiteral("2"), {}, {}, {}, {}));
    TKVD2FormulData* doc = m->FormulDataByID(QStringLiteral("d1"));
    ASSERT_TRUE(doc);
    // The pointer taken before the second load must still be the one in use: loading the same
    // definition again keeps the existing object, so documents and callers that hold it stay
    // valid.
    EXPECT_EQ(doc->FormulDefinition(), a);
    // The document text carried no values, yet the field is there, because binding to a definition
    // sets up the data of its fields.
    ASSERT_TRUE(doc->FieldDataList().ItemBySymbol(QStringLiteral("a1")));
    m->LoadFromStrings(TKVD2FormulData::MakeDocDataXML(QStringLiteral("d2"), QStringLiteral("NONE"), {}, {}, {}, {}, {}));
    // A document whose definition is not found is still kept and can be looked up. The error goes
    // to the document's own list, and with no version given the message ends right after "ver.".
    TKVD2FormulData* orphan = m->FormulDataByID(QStringLiteral("d2"));
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->ErrorsList(), QStringList{QStringLiteral("Nie znaleziono definicji formularza NONE ver.")});
}

// However many documents come, each keeps its place in the load order; one loaded again under
// its ID goes to the end in place of the old one; each is bound at its own load and keeps
// its values through the loads after it.
TEST(Kvd2Model, DocumentsKeepOrderPlacesAndBindingAcrossLoads)
{
    auto m = LoadLayout(ReadKvd2Fixture(QStringLiteral("two_defs.kvd2")));
    // MakeDocDataXML writes a complete text with its own root. This cuts out the DOCDATA element
    // alone, from its opening tag up to the closing root tag, so that several documents can be put
    // under one root.
    const auto doc = [](const char* id, const char* symbol, const char* version) {
        const QString t = TKVD2FormulData::MakeDocDataXML(QString::fromLatin1(id), QString::fromLatin1(symbol),
                                                          QString::fromLatin1(version), {}, {}, {}, {});
        return t.mid(t.indexOf(QLatin1String("<DOCDATA")), t.indexOf(QLatin1String("</root>")) - t.indexOf(QLatin1String("<DOCDATA")));
    };
    const auto ids = [&] {
        QStringList out;
        for (int i = 0; i < m->FormulDataCount(); ++i)
            out << m->FormulData(i)->DocID();
        return out;
    };
    for (const char* id : {"d1", "d2", "d3"})
        m->LoadFromStrings(QStringLiteral("<root>") + doc(id, "ZAL_A", "2") + QStringLiteral("</root>"));
    // The pointer is used across the reload of d2, which must not touch d1. Once d1 itself has
    // been loaded again, further down, the test asks for it by ID instead of using this pointer.
    TKVD2FormulData* d1 = m->FormulDataByID(QStringLiteral("d1"));
    ASSERT_TRUE(d1 && d1->FieldDataList().ItemBySymbol(QStringLiteral("A1")));
    // A value typed in after loading marks the document: if a later load rebuilt or rebound d1,
    // the name would be gone.
    d1->FieldDataList().ItemBySymbol(QStringLiteral("A1"))->SetValueVisible(0, QStringLiteral("Jan"));

    m->LoadFromStrings(QStringLiteral("<root>") + doc("d2", "ZAL_B", "1") + QStringLiteral("</root>"));
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("d1"), QStringLiteral("d3"), QStringLiteral("d2")}));
    EXPECT_EQ(m->FormulDataByID(QStringLiteral("d2"))->FormulDefinition()->Symbol, QStringLiteral("ZAL_B"));
    EXPECT_EQ(m->FormulDataByID(QStringLiteral("d3"))->FormulDefinition()->Symbol, QStringLiteral("ZAL_A"));
    // A second binding of d1 would show here as a doubled field, or as a lost value in the next
    // check.
    EXPECT_EQ(d1->FieldDataList().Count(), 1);
    EXPECT_EQ(d1->FieldDataList().ItemBySymbol(QStringLiteral("A1"))->GetValueVisible(0), QStringLiteral("Jan"));

    // twice in one text, and once more after: the last stands, at the end, bound to its definition
    m->LoadFromStrings(QStringLiteral("<root>") + doc("d4", "ZAL_A", "2") + doc("d1", "ZAL_B", "1") + doc("d4", "ZAL_A", "2") +
                       QStringLiteral("</root>"));
    // Traced from d1, d3, d2: d4 is added at the end, d1 moves behind it, then the second d4
    // replaces the first and goes last, which leaves d3, d2, d1, d4. Index 4 is then one past the
    // end and gives null.
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("d3"), QStringLiteral("d2"), QStringLiteral("d1"), QStringLiteral("d4")}));
    EXPECT_EQ(m->FormulData(4), nullptr);
    EXPECT_EQ(m->FormulDataByID(QStringLiteral("d1"))->FormulDefinition()->Symbol, QStringLiteral("ZAL_B"));
    ASSERT_TRUE(m->FormulDataByID(QStringLiteral("d4"))->FieldDataList().ItemBySymbol(QStringLiteral("A1")));
    EXPECT_EQ(m->FormulDataByID(QStringLiteral("d4"))->FieldDataList().ItemBySymbol(QStringLiteral("A1"))->GetValueVisible(0), QString());
}

TEST(Kvd2Model, UnknownAndMisplacedElementsAreReported)
{
    auto m = LoadLayout(ReadKvd2Fixture(QStringLiteral("bad/unknown.kvd2")));
    const QStringList e = m->ErrorsList();
    // Loading goes on after each of these errors, so one text can bring them all. They are looked
    // for one by one, which leaves their order and any further messages open.
    for (const char* want : {"Nie udało się zamienić parametru o KeyName=FV na typ Integer", "Nieznany element o nazwie XYZZY.",
                             "Niewłaściwe miejsce elementu LL.", "Nieznany element FOO.", "Nieznany element GIZMO.",
                             "Nie zdefiniowany typ parametru o KeyName=WIDTH", "Niewłaściwe miejsce elementu PN.",
                             "Nieznany element EMPTY.", "Zdublowana sekcja FIELDSDEF",
                             "Nie zidentyfikowana wartość o NodeName=WHATEVER w zbiorze XML"})
        EXPECT_TRUE(e.contains(QString::fromUtf8(want))) << want;
    TKVD2FormulDesign* g = DesignOf(*m);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->FieldsDefinitions()->Count(), 1);  // the second list is kept
    EXPECT_EQ(g->PageDefCount(), 1);
}

TEST(Kvd2Model, AttributesAndKeys)
{
    auto m = LoadLayout(OnePageLayout(QStringLiteral(
        "<PN ID=\"1\"><C>0</C><W>20</W><S>SOLID</S></PN><PL ID=\"2\"><XY>0,0,360,360,7</XY></PL>"
        "<PN ID=\"3\"><S>0</S></PN><BR ID=\"4\"><S>Vartical</S></BR><FN ID=\"5\"><N>Arial CE</N><S>Bold</S><S>Italic</S></FN>"
        "<RR ID=\"6\"><R>0,0,100,100</R><P>40</P></RR><ML ID=\"7\"><R>0,0,100,100</R><TX>a</TX><AL>Decimal</AL><MGLT>MarginFixed</MGLT></ML>"
        "<RT ID=\"8\"><E>2</E><VF>1</VF></RT><BR ID=\"9\"><S>Vertical</S></BR>"
        "<BM ID=\"10\"><XY>0,0,10,10</XY><B>424D 0102</B><B>0304</B></BM>")));
    TKVD2FormulDesign* g = DesignOf(*m);
    auto* pen = dynamic_cast<TKVD2Pen*>(g->AttributesList().ItemByID(1));
    ASSERT_TRUE(pen);
    // Given by name, the style is stored as a bit, 1 shifted by psSolid. Pen 3 gives the number 0
    // instead, which is stored as it stands and sets no bit.
    EXPECT_EQ(pen->Style, 1u << psSolid);
    EXPECT_EQ(pen->Width, 20);
    EXPECT_EQ(dynamic_cast<TKVD2Pen*>(g->AttributesList().ItemByID(3))->Style, 0);
    // The name that stands for bsVertical is spelled Vartical. Brush 9 uses the other spelling,
    // which is no registered name, so it ends as a failed conversion to an integer. Changing the
    // registered name would change which layouts read.
    EXPECT_EQ(dynamic_cast<TKVD2Brush*>(g->AttributesList().ItemByID(4))->Style, bsVertical);
    auto* brush = dynamic_cast<TKVD2Brush*>(g->AttributesList().ItemByID(9));
    EXPECT_TRUE(m->ErrorsList().contains(QStringLiteral("Nie udało się zamienić parametru o KeyName=S na typ Integer")));
    EXPECT_FALSE(brush->AddParamValues(QStringLiteral("S"), {QStringLiteral("Vertical")}));  // no such name
    auto* font = dynamic_cast<TKVD2Font*>(g->AttributesList().ItemByID(5));
    // The character set suffix " CE" is cut from the face name. The two S nodes add up to bold and
    // italic, and bold does not show in Weight(), which stays at 100.
    EXPECT_EQ(font->FontName(), QStringLiteral("Arial"));
    EXPECT_EQ(font->Style, unsigned(fsBold | fsItalic));
    EXPECT_EQ(font->Weight(), 100);
    // The correction happens on reading, so the test writes the stored field directly. Weights of
    // 0, below 0 and just above 900 fall back to 100, 700 passes through, and 33000 and -33000
    // both read as 232, which is 33000 - 32768.
    for (const auto& [stored, read] : std::vector<std::pair<int, int>>{{0, 100}, {-5, 100}, {901, 100}, {33000, 232}, {-33000, 232}, {700, 700}}) {
        font->FWeight = stored;
        EXPECT_EQ(font->Weight(), read) << stored;
    }
    auto* line = dynamic_cast<TKVD2PolyLine*>(g->GetElementByID(2));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->XY(), (TPoints{{0, 0}, {360, 360}}));  // the odd value is dropped
    EXPECT_EQ(dynamic_cast<TKVD2RoundRect*>(g->GetElementByID(6))->FRadius, QPoint(40, 40));  // y takes x
    auto* memo = dynamic_cast<TKVD2MemoElement*>(g->GetElementByID(7));
    EXPECT_EQ(memo->FAlign, ata_Decimal);
    EXPECT_EQ(memo->FMarginType[0], 1);
    // a second BMP node appends to the picture
    EXPECT_EQ(dynamic_cast<TKVD2Bitmap*>(g->GetElementByID(10))->FBMP, QByteArray::fromHex("424D01020304"));
    auto* rep = dynamic_cast<TKVD2Repeat*>(g->GetElementByID(8));
    EXPECT_TRUE(rep->Has(bgs_hide));  // a filter and no text yet
    // The layout gave the filter value 1 through VF. Once the text equals it, the hide flag goes.
    rep->SetText(QStringLiteral("1"));
    EXPECT_FALSE(rep->Has(bgs_hide));
}

TEST(Kvd2Model, FigureThatUsesItselfIsReportedAndNotPainted)
{
    auto m = LoadLayout(ReadKvd2Fixture(QStringLiteral("bad/selffigure.kvd2")));
    TKVD2FormulDesign* g = DesignOf(*m);
    TKVD2PageRenderer r(g, 1);
    TKVD2RenderOptions o;
    o.Dpi = 50;
    // The loop must neither hang the render nor cost the page: an image still comes, and the
    // message stands in the design's own list after the render.
    const QImage img = r.RenderImage(o);
    EXPECT_FALSE(img.isNull());
    EXPECT_TRUE(g->ErrorsList().contains(QStringLiteral("Figura 5 używa samej siebie i nie zostanie narysowana.")));
}

TEST(Kvd2Values, FormatsAndRounding)
{
    auto m = LoadLayout(OnePageLayout({}, QStringLiteral(
        "<FIELDSDEF><CF ID=\"1\" S=\"C2\"><D>2</D><DC>,</DC><TC>\" \"</TC></CF><CF ID=\"2\" S=\"C10\"><D>10</D><DC>,</DC><TC>\" \"</TC></CF>"
        "<CF ID=\"3\" S=\"CR\"><D>2</D><R>1</R></CF><CF ID=\"4\" S=\"CT\"><D>2</D><R>1</R><RT>3</RT></CF>"
        "<FF ID=\"5\" S=\"F0\"/><FF ID=\"6\" S=\"F10\"><D>10</D></FF><DF ID=\"7\" S=\"D\"><F>dd/mm/yyyy</F><DC>.</DC></DF>"
        "<BIF ID=\"8\" S=\"B\"><BI>9,10,11,12</BI></BIF><BF ID=\"9\" S=\"b1\"/><BF ID=\"10\" S=\"b2\"><G>1</G></BF>"
        "<BF ID=\"11\" S=\"b3\"/><BF ID=\"12\" S=\"b4\"><G>1</G></BF></FIELDSDEF>")));
    // The document is loaded with no values, so every field below starts empty and gets its data
    // from the definition above.
    m->LoadFromStrings(TKVD2FormulData::MakeDocDataXML(QStringLiteral("d"), QStringLiteral("T"), QStringLiteral("1"), {}, {}, {}, {}));
    TKVD2FormulData* d = m->FormulDataByID(QStringLiteral("d"));
    ASSERT_TRUE(d);
    const auto v = [&](const char* s) { return d->FieldDataList().ItemBySymbol(QString::fromUtf8(s)); };
    // Currency counts ten-thousandths, so 1234.5 is stored as 12345000. Rounding to the nearest
    // integer keeps binary fractions from losing a unit.
    const auto cur = [](double x) { return QVariant::fromValue(Kvd2Currency{qint64(std::llround(x * 10000))}); };
    // C2 fills up to its two decimals, while C10 drops trailing zeros and shows 1234.5 with one.
    // R=1 rounds to whole units, so CR turns 1234.5 into 1235 and -1234.5 into -1235, away from
    // zero; RT=3 brings the same half down to 1234. Without a TC the thousands are set apart by a
    // no-break space.
    const struct {
        const char* field;
        double value;
        const char* shown;
    } rows[] = {{"C2", 1234.5, "1 234,50"}, {"C10", 1234.5, "1 234,5"}, {"C10", 5, "5"}, {"C10", 0, "0"},
                {"CR", 1234.5, "1\u00A0235,00"}, {"CR", -1234.5, "-1\u00A0235,00"}, {"CT", 1234.5, "1\u00A0234,00"}};
    for (const auto& r : rows) {
        v(r.field)->SetValue(0, cur(r.value));
        EXPECT_EQ(v(r.field)->GetValueVisible(0), QString::fromUtf8(r.shown)) << r.field << " " << r.value;
    }
    v("F0")->SetValue(0, 2.5);
    EXPECT_EQ(v("F0")->GetValue(0).toDouble(), 3.0);  // no Dec and no Round: whole numbers, halves away
    v("F10")->SetValue(0, 2.25);
    EXPECT_EQ(v("F10")->GetValue(0).toDouble(), 2.25);
    // The flag is cleared first, so that the next line shows that storing an equal value does not
    // count as a change.
    v("F10")->ClearModified();
    v("F10")->SetValue(0, 2.25);
    EXPECT_FALSE(v("F10")->Modified());
    v("F10")->SetValue(0, QStringLiteral("12,5"));  // a text is no number: nothing changes
    EXPECT_EQ(v("F10")->GetValue(0).toDouble(), 2.25);
    // An empty text, unlike an unreadable one, clears the field: its value then reads as 0, but
    // nothing is shown.
    v("F10")->SetValue(0, QString());
    EXPECT_EQ(v("F10")->GetValue(0).toDouble(), 0.0);
    EXPECT_EQ(v("F10")->GetValueVisible(0), QString());
    v("D")->SetValue(0, QDate(2012, 3, 5));
    // The mark given by DC replaces the slashes of the format.
    EXPECT_EQ(v("D")->GetValueVisible(0), QStringLiteral("05.03.2012"));
    auto* bits = v("B");
    // Index 0 stands for the whole text of the bits field, and an index from 1 on for a single
    // position.
    bits->SetValue(0, QStringLiteral("0100"));
    bits->SetValue(4, QStringLiteral("1"));
    EXPECT_EQ(bits->GetValue(0).toString(), QStringLiteral("0001"));  // positions 2 and 4 share group 1
    bits->SetValue(0, QStringLiteral("01"));
    // Position 6 lies beyond the two characters stored, so the gap is filled with zeros: "01"
    // becomes "0100" and then "010001". Position 2 keeps its mark this time, as position 6 does
    // not share its group.
    bits->SetValue(6, QStringLiteral("1"));
    EXPECT_EQ(bits->GetValue(0).toString(), QStringLiteral("010001"));
    bits->SetValueVisible(0, QStringLiteral("X "));
    EXPECT_EQ(bits->GetValueVisible(1), QStringLiteral("X"));
    EXPECT_EQ(d->FieldDataList().ItemBySymbol(QStringLiteral("c2")), v("C2"));
}

TEST(Kvd2Corrections, SavedSetsReadBackWhateverTheirTexts)
{
    auto m = LoadLayout(ReadKvd2Fixture(QStringLiteral("elements.kvd2")));
    TKVD2FormulDesign* g = DesignOf(*m);
    KRef<TKVD2FieldsCorrect> set(new TKVD2FieldsCorrect(g));
    // The title and the symbol below hold quotes, angle brackets and an ampersand, which would
    // break the saved XML unless they were escaped on writing and restored on reading.
    set->Title = QStringLiteral("Moja \"drukarka\" <A&B>");
    KRef<TKVD2FieldCorrect> c(new TKVD2FieldCorrect(g));
    c->FieldSymbol = QStringLiteral("P<2>&\"");
    c->RectNew = {1, 2, 3, 4};
    EXPECT_EQ(set->Add(c.get()), 0);
    KRef<TKVD2FieldCorrect> dup(new TKVD2FieldCorrect(g));
    dup->FieldSymbol = c->FieldSymbol;
    // Add returns the index of the new item, here 0 for the first, and refuses a second correction
    // for the same field symbol with -1.
    EXPECT_EQ(set->Add(dup.get()), -1);
    const QString text = set->SaveToText();
    QString err;
    KRef<TKVD2FieldsCorrect> back(TKVD2FieldsCorrect::LoadFromText(text, g, &err));
    ASSERT_TRUE(back) << err.toStdString();
    EXPECT_EQ(back->Title, set->Title);
    // No ID was set, so it comes from the title with the blanks turned into underscores.
    EXPECT_EQ(back->GetID(), QStringLiteral("Moja_\"drukarka\"_<A&B>"));
    ASSERT_EQ(back->Count(), 1);
    EXPECT_EQ(back->Items(0)->FieldSymbol, c->FieldSymbol);
    EXPECT_EQ(back->Items(0)->RectNew, (TRect{1, 2, 3, 4}));
    // an old stored text with short names still reads; XY with two values leaves 0s
    KRef<TKVD2FieldsCorrect> old(TKVD2FieldsCorrect::LoadFromText(
        QStringLiteral("<FSC ID=\"x\" T=\"Stary\">\n<FC S=\"P2\"><XY>5,6</XY></FC>\n<PEN/>\n</FSC>"), g, &err));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->Items(0)->RectNew, (TRect{5, 6, 0, 0}));
    // A misplaced element is noted in the set's own errors and the rest of the set is still read.
    // A text that is not well formed, as below, gives no set at all and fills err.
    EXPECT_TRUE(old->Errors.contains(QStringLiteral("Niewłaściwe miejsce elementu PEN.")));
    EXPECT_EQ(TKVD2FieldsCorrect::LoadFromText(QStringLiteral("<FSC"), g, &err), nullptr);
    EXPECT_FALSE(err.isEmpty());
    // sets of the process-wide list count only for the same form and version
    GetGlobalFieldsCorrectList().Add(back.get());
    // One set comes from the layout itself and one from the process-wide list, which counts
    // because it was made for this same design.
    EXPECT_EQ(g->FieldsCorrectCount(), 2);
    EXPECT_EQ(g->FieldsCorrectByID(QStringLiteral("przesun"))->Title, QStringLiteral("Przesunięcie nazwiska"));
    // The list outlives the test, so it is emptied here; otherwise tests run later in the same
    // process would see this set.
    FreeGlobalFieldsCorrectList();
}
