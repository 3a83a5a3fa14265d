/*
 * Checks the XML that a schema-driven generator writes and the findings it reports, mostly through
 * XsdHarness. A typical test builds a schema text, ties value and condition definitions to element
 * paths, calls Run and then compares the body, the findings and the recorded event calls.
 * Definitions and event handlers have to be in place before Run, because the generator asks for
 * them while it walks the schema. ScriptedUi catches the message boxes that a failing schema
 * brings up. The last part starts the command-line tool as a separate process and checks its
 * output, error text and exit status.
 */
#include "XsdTestSupport.h"

#include "TestSupport.h"
#include "base/QelError.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Wraps the content in the sequence of a root element R, so the keys in the tests begin with "R.".
// The attributes go behind the sequence, where XML Schema wants them.
QString rootWith(const QString& content, const QString& attributes = QString())
{
    return SchemaText(QStringLiteral("<xsd:element name=\"R\"><xsd:complexType><xsd:sequence>%1</xsd:sequence>%2"
                                     "</xsd:complexType></xsd:element>")
                          .arg(content, attributes));
}

} // namespace

TEST(XmlGenerator, WritesTheDocumentTextInItsFixedForm)
{
    ScriptedUi ui;
    XsdHarness h(rootWith(QStringLiteral("<xsd:element name=\"T\" type=\"xsd:string\"/>"
                                         "<xsd:element name=\"E\" type=\"xsd:string\"/>"),
                          QStringLiteral("<xsd:attribute name=\"zz\" type=\"xsd:string\"/>"
                                         "<xsd:attribute name=\"aa\" type=\"xsd:string\"/>")));
    // Holds all five special characters, because texts and attributes treat quotes differently: in
    // a text the apostrophe becomes &apos; and the double quote stays, in an attribute the double
    // quote becomes &quot; and the apostrophe stays.
    h.Answers[QStringLiteral("t")] = QStringLiteral("a&b <c> 'd' \"e\"");
    h.Answers[QStringLiteral("zz")] = QStringLiteral("x\"<&>'y");
    h.Answers[QStringLiteral("aa")] = QStringLiteral("1");
    // The schema and these calls both put zz before aa, so the order aa, zz in the result can come
    // only from the generator's sorting.
    h.Value(QStringLiteral("R.zz"), QStringLiteral("zz")).Value(QStringLiteral("R.aa"), QStringLiteral("aa"));
    // E gets no definition and is still written, as an empty element, because the schema requires
    // it.
    h.Value(QStringLiteral("R.T"), QStringLiteral("t"));
    const QString xml = h.Run();
    // Declaration, CR LF, the tree on one line (attributes in name order, an empty element
    // closed with "/>"), CR LF; texts and attribute values escaped once.
    EXPECT_EQ(xml, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                  "<R aa=\"1\" zz=\"x&quot;&lt;&amp;&gt;'y\"><T>a&amp;b &lt;c&gt; &apos;d&apos; \"e\"</T><E/></R>\r\n"));
    EXPECT_TRUE(h.Findings.isEmpty()) << h.Findings.join(u'\n').toStdString();
    // The logical body is the same tree indented by two spaces, with the empty element written as
    // a pair of tags. The root's closing tag stays on the line of that pair, as in the first row
    // of the FormatXML test.
    EXPECT_EQ(h.Gen.LogicalXMLBody,
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<R aa=\"1\" zz=\"x&quot;&lt;&amp;&gt;'y\">\r\n"
                             "  <T>a&amp;b &lt;c&gt; &apos;d&apos; \"e\"</T>\r\n"
                             "  <E></E></R>\r\n"));
}

TEST(XmlGenerator, PassesOfRepeatingElements)
{
    ScriptedUi ui;
    {
        // Optional, up to three, no condition, the value event says no from pass 1 on: one
        // element, and all four passes ask for a value.
        XsdHarness h(rootWith(QStringLiteral("<xsd:element name=\"P\" type=\"xsd:string\" minOccurs=\"0\" maxOccurs=\"3\"/>")));
        h.Value(QStringLiteral("R.P"), QStringLiteral("v"));
        // The passes count from 0, so maxOccurs 3 gives the indexes 0 to 3. A value is delivered
        // each time, but the flag lets only pass 0 through.
        h.OnValue = [](const QString&, int index, bool& use, QVariant& value) {
            value = QStringLiteral("x");
            use = index == 0;
        };
        h.Run();
        EXPECT_EQ(h.Body(), QStringLiteral("<R><P>x</P></R>"));
        // Each entry is the definition and the pass index. A refused value does not end the
        // passes, so v#3, the pass beyond maxOccurs, is asked for as well.
        EXPECT_EQ(h.ValueCalls, (QStringList{QStringLiteral("v#0"), QStringLiteral("v#1"), QStringLiteral("v#2"),
                                             QStringLiteral("v#3")}));
    }
    {
        // Without minOccurs the element is written in every pass whatever the value event says.
        XsdHarness h(rootWith(QStringLiteral("<xsd:element name=\"P\" type=\"xsd:string\" maxOccurs=\"2\"/>")));
        h.Value(QStringLiteral("R.P"), QStringLiteral("!"));
        h.Run();
        // maxOccurs 2 means passes 0, 1 and 2, hence three elements.
        EXPECT_EQ(h.Body(), QStringLiteral("<R><P/><P/><P/></R>"));
    }
    {
        // A false condition on pass 1 stops the passes.
        XsdHarness h(rootWith(QStringLiteral("<xsd:element name=\"P\" type=\"xsd:string\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>")));
        // This handler is set on the generator itself, so it has to record the calls on its own.
        h.Gen.OnGetCondition = [&h](TXSDClass*, const QString&, int index, bool& use) {
            h.ConditionCalls.append(QString::number(index));
            use = index < 1;
        };
        h.Condition(QStringLiteral("R.P"), QStringLiteral("c")).Value(QStringLiteral("R.P"), QStringLiteral("-"));
        h.Run();
        EXPECT_EQ(h.Body(), QStringLiteral("<R><P/></R>"));
        // Index 1 is the last one asked. Without the stop at the first false condition, an
        // unbounded element would run on to the generator's own bound.
        EXPECT_EQ(h.ConditionCalls, (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
    }
}

// What the passes write is held to the schema's occurrences: more than maxOccurs (the passes
// run to maxOccurs and one more), fewer than minOccurs (a condition left a required element
// out) and a required choice none of whose alternatives was taken are findings, exactly where
// libxml2 refuses the document.
TEST(XmlGenerator, OccurrencesTheSchemaRefusesAreFindings)
{
    ScriptedUi ui;
    struct Row {
        const char* what;
        const char* content;
        int trueConditions; // passes of R.P whose condition holds (-1: every one)
        const char* finding; // the message, empty for none
        // The default lets the rows leave the field out; only the row that needs an untaken A
        // gives "0".
        const char* takeA = "1"; // the condition of the alternative A
    };
    // Traced by the pass rule: maxOccurs 1 with a condition that holds throughout writes passes 0
    // and 1, so 2 exceeds 1. With maxOccurs 2 and two true conditions, pass 2 is refused and the
    // count fits. With minOccurs 2 and one true condition, 1 falls short of 2. A P without
    // maxOccurs is written once even though its condition holds throughout.
    const Row rows[] = {
        {"one more than maxOccurs", "<xsd:element name=\"P\" type=\"xsd:string\" minOccurs=\"0\" maxOccurs=\"1\"/>", -1,
         "Liczba wystąpień elementu (2) przekracza dopuszczalną w schemacie (1)"},
        {"as many as maxOccurs", "<xsd:element name=\"P\" type=\"xsd:string\" minOccurs=\"0\" maxOccurs=\"2\"/>", 2, ""},
        {"unbounded, more than the passes' bound",
         "<xsd:element name=\"P\" type=\"xsd:string\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>", -1, ""},
        {"a required element its condition leaves out", "<xsd:element name=\"P\" type=\"xsd:string\"/>", 0,
         "Brak elementu wymaganego przez schemat"},
        {"fewer than minOccurs", "<xsd:element name=\"P\" type=\"xsd:string\" minOccurs=\"2\" maxOccurs=\"3\"/>", 1,
         "Liczba wystąpień elementu (1) jest mniejsza od wymaganej w schemacie (2)"},
        {"a required choice with no alternative taken",
         "<xsd:choice><xsd:element name=\"A\" type=\"xsd:string\"/><xsd:element name=\"B\" type=\"xsd:string\"/></xsd:choice>"
         "<xsd:element name=\"P\" type=\"xsd:string\" minOccurs=\"0\"/>",
         -1, "Brak wymaganego przez schemat jednego z elementów: A, B", "0"},
        {"an alternative not taken",
         "<xsd:choice><xsd:element name=\"A\" type=\"xsd:string\"/><xsd:element name=\"P\" type=\"xsd:string\"/></xsd:choice>",
         0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const QString schema = rootWith(QString::fromUtf8(r.content));
        XsdHarness h(schema);
        // Bounds the passes of an unbounded element, which keeps that row short. Reaching the
        // bound is no finding.
        h.Gen.UnboundedValue = 3;
        h.Gen.OnGetCondition = [&](TXSDClass*, const QString& condition, int index, bool& use) {
            // The definition "p" follows the row's count: with trueConditions 1, pass 0 holds and
            // pass 1 does not. Other definitions are literal, and "1" is the true one.
            use = condition == QLatin1String("p") ? r.trueConditions < 0 || index < r.trueConditions : condition == QLatin1String("1");
        };
        h.Condition(QStringLiteral("R.P"), QStringLiteral("p")).Value(QStringLiteral("R.P"), QStringLiteral("-"));
        // These keys serve the rows with a choice. In a schema without such an element they match
        // nothing and do no harm.
        h.Condition(QStringLiteral("R.choice.A"), QString::fromUtf8(r.takeA))
            .Condition(QStringLiteral("R.choice.B"), QStringLiteral("0"))
            .Condition(QStringLiteral("R.choice.P"), QStringLiteral("p"));
        const QString xml = h.Run();
        // An empty finding text stands for an empty list, so a row also fails on a message it does
        // not expect.
        EXPECT_EQ(h.Messages(), *r.finding ? QStringList{QString::fromUtf8(r.finding)} : QStringList()) << xml.toStdString();
        // The same schema and document go through libxml2, an independent judge: it has to accept
        // the document exactly when the row expects no finding.
        const Verdict lib = libxmlValidate(schema.toUtf8(), xml.toUtf8());
        EXPECT_EQ(lib.valid, !*r.finding) << lib.errors.join(u'\n').toStdString() << "\n" << xml.toStdString();
    }
    // The line names the element by its path, as the value findings do.
    XsdHarness h(rootWith(QStringLiteral("<xsd:element name=\"P\" type=\"xsd:string\"/>")));
    h.Condition(QStringLiteral("R.P"), QStringLiteral("0"));
    h.Run();
    // Findings holds the whole line with the element's path, while Messages, used above, gives
    // just the message text.
    EXPECT_EQ(h.Findings, QStringList{QStringLiteral("Nazwa: element, R.P, Komunikat: Brak elementu wymaganego przez schemat.")});
}

TEST(XmlGenerator, ChoicesAndOptionalCompositors)
{
    ScriptedUi ui;
    XsdHarness h(rootWith(QStringLiteral(
        "<xsd:choice><xsd:element name=\"A\" type=\"xsd:string\"/><xsd:element name=\"B\" type=\"xsd:string\"/>"
        "<xsd:element name=\"C\" type=\"xsd:string\"/></xsd:choice>"
        "<xsd:sequence minOccurs=\"0\"><xsd:element name=\"S\" type=\"xsd:string\"/></xsd:sequence>"
        "<xsd:sequence minOccurs=\"0\"><xsd:element name=\"Q\" type=\"xsd:string\"/></xsd:sequence>"
        "<xsd:choice minOccurs=\"0\"><xsd:element name=\"X\" type=\"xsd:string\"/></xsd:choice>")));
    // Both the second and the third alternative hold: only the second is generated. An
    // optional sequence without a condition is left out.
    h.Condition(QStringLiteral("R.choice.B"), QStringLiteral("1"))
        .Condition(QStringLiteral("R.choice.C"), QStringLiteral("1"))
        .Condition(QStringLiteral("R.sequence.S"), QStringLiteral("1"))
        .Condition(QStringLiteral("R.MinOccchoice.X"), QStringLiteral("1"))
        .Condition(QStringLiteral("R.choice.X"), QStringLiteral("1"));
    h.Run();
    // A has no condition and is passed over, B wins over C, and Q is missing because its optional
    // sequence has no condition.
    EXPECT_EQ(h.Body(), QStringLiteral("<R><B/><S/><X/></R>"));
    // Five conditions are defined but four are asked. Once B is taken, the condition of C is not
    // evaluated.
    EXPECT_EQ(h.ConditionCalls.size(), 4);
}

TEST(XmlGenerator, AttributesWithFixedValuesNeedAnEntry)
{
    ScriptedUi ui;
    XsdHarness h(SchemaText(QStringLiteral("<xsd:element name=\"R\"><xsd:complexType>"
                                           "<xsd:attribute name=\"f\" type=\"xsd:string\" fixed=\"STAŁA\"/>"
                                           "<xsd:attribute name=\"g\" type=\"xsd:string\" fixed=\"G\"/>"
                                           "<xsd:attribute name=\"n\" type=\"xsd:int\"/>"
                                           "<xsd:attribute name=\"s\" type=\"xsd:string\"/>"
                                           "</xsd:complexType></xsd:element>"),
                            QStringLiteral("xmlns=\"urn:f\" xmlns:etd=\"urn:e\"")));
    // This answer must not show up: f has a fixed value, and the entry only causes the attribute
    // to be written, with the schema's STAŁA.
    h.Answers[QStringLiteral("other")] = QStringLiteral("ignored");
    // A 64-bit integer does not match xsd:int. The attribute is still written as n="5", and the
    // mismatch is reported beside it.
    h.Answers[QStringLiteral("int64")] = qint64(5);
    // The fixed attribute g gets no entry and so stays out of the document. The same goes for
    // namespaces: xmlns is listed and written, xmlns:etd is not. The definition "nothing" has no
    // answer, so s is left out with a finding for the missing value.
    h.Value(QStringLiteral("R.f"), QStringLiteral("other"))
        .Value(QStringLiteral("R.xmlns"), QString())
        .Value(QStringLiteral("R.n"), QStringLiteral("int64"))
        .Value(QStringLiteral("R.s"), QStringLiteral("nothing"));
    h.Run();
    EXPECT_EQ(h.Body(), QStringLiteral("<R f=\"STAŁA\" n=\"5\" xmlns=\"urn:f\"/>"));
    EXPECT_EQ(h.Findings,
              (QStringList{QStringLiteral("Nazwa: n, Wartość: 5, Nr Wywołania: 0 Komunikat: Niezgodność Typów."),
                           QStringLiteral("Nazwa: s, Wartość: , Nr Wywołania: 0 Komunikat: Brak Wartości.")}));
}

TEST(XmlGenerator, KeysFollowThePathsAndPrefixes)
{
    ScriptedUi ui;
    XsdHarness h(SchemaText(
        QStringLiteral("<xsd:element name=\"Deklaracja\"><xsd:complexType><xsd:sequence>"
                       "<xsd:element name=\"Podmiot1\"><xsd:complexType><xsd:sequence>"
                       "<xsd:element ref=\"etd:OsobaFizyczna\"/>"
                       "<xsd:element name=\"Adres\" type=\"etd:TAdres\"/>"
                       "</xsd:sequence></xsd:complexType></xsd:element>"
                       "</xsd:sequence></xsd:complexType></xsd:element>"
                       "<xsd:element name=\"OsobaFizyczna\" type=\"etd:TOsoba\"/>"
                       "<xsd:complexType name=\"TOsoba\"><xsd:sequence><xsd:element name=\"NIP\" type=\"xsd:string\"/>"
                       "</xsd:sequence></xsd:complexType>"
                       "<xsd:complexType name=\"TAdres\"><xsd:choice><xsd:sequence>"
                       "<xsd:element name=\"AdresPol\"><xsd:complexType><xsd:sequence>"
                       "<xsd:element name=\"Kraj\" type=\"xsd:string\"/></xsd:sequence></xsd:complexType></xsd:element>"
                       "</xsd:sequence></xsd:choice></xsd:complexType>"),
        QStringLiteral("xmlns:etd=\"urn:e\"")));
    h.OnValue = [](const QString&, int, bool&, QVariant& value) { value = QStringLiteral("v"); };
    // Every key serves as its own definition, so the recorded calls show which key was matched for
    // which element. The prefix stands only at the last step: it is "etd:OsobaFizyczna" for the
    // element itself but plain "OsobaFizyczna" on the way to its child NIP.
    for (const char* key : {"Deklaracja.Podmiot1.etd:OsobaFizyczna", "Deklaracja.Podmiot1.OsobaFizyczna.etd:NIP",
                            "Deklaracja.Podmiot1.Adres.AdresPol.etd:Kraj"})
        h.Value(QLatin1String(key), QLatin1String(key));
    // Condition keys contain the choice as a step, but value keys do not: Kraj, inside the same
    // choice, is found under Adres.AdresPol. The sequence nested in the choice leaves no step in
    // either.
    h.Condition(QStringLiteral("Deklaracja.Podmiot1.Adres.choice.etd:AdresPol"), QStringLiteral("1"));
    h.Run();
    EXPECT_EQ(h.ValueCalls, (QStringList{QStringLiteral("Deklaracja.Podmiot1.etd:OsobaFizyczna#0"),
                                         QStringLiteral("Deklaracja.Podmiot1.OsobaFizyczna.etd:NIP#0"),
                                         QStringLiteral("Deklaracja.Podmiot1.Adres.AdresPol.etd:Kraj#0")}));
    // OsobaFizyczna has children and a value of its own, and its text is written ahead of the
    // children. Adres is declared locally and keeps a plain name, while the elements inside its
    // etd type carry the prefix.
    EXPECT_EQ(h.Body(), QStringLiteral("<Deklaracja><Podmiot1><etd:OsobaFizyczna>v<etd:NIP>v</etd:NIP></etd:OsobaFizyczna>"
                                       "<Adres><etd:AdresPol><etd:Kraj>v</etd:Kraj></etd:AdresPol></Adres></Podmiot1></Deklaracja>"));
}

TEST(XmlGenerator, RepeatedFindingsAndUniqueConstraints)
{
    ScriptedUi ui;
    XsdHarness h(SchemaText(QStringLiteral(
        "<xsd:element name=\"R\"><xsd:complexType><xsd:sequence>"
        "<xsd:element name=\"W\" type=\"TW\" minOccurs=\"0\" maxOccurs=\"2\"/>"
        "</xsd:sequence></xsd:complexType>"
        "<xsd:unique name=\"U\"><xsd:selector xpath=\"W\"/><xsd:field xpath=\"A\"/><xsd:field xpath=\"B\"/></xsd:unique>"
        "</xsd:element>"
        "<xsd:complexType name=\"TW\"><xsd:sequence>"
        "<xsd:element name=\"A\" type=\"TKod\"/><xsd:element name=\"B\" type=\"xsd:string\"/>"
        "</xsd:sequence></xsd:complexType>"
        "<xsd:simpleType name=\"TKod\"><xsd:restriction base=\"xsd:string\"><xsd:maxLength value=\"2\"/>"
        "</xsd:restriction></xsd:simpleType>")));
    // Three characters against a maxLength of 2, so every pass of W produces the same finding for
    // A.
    h.Answers[QStringLiteral("a")] = QStringLiteral("abc");
    h.Answers[QStringLiteral("b")] = QStringLiteral("x y");
    h.Value(QStringLiteral("R.W.A"), QStringLiteral("a")).Value(QStringLiteral("R.W.B"), QStringLiteral("b"));
    // The condition holds in each pass, so maxOccurs 2 yields three W elements, for passes 0, 1
    // and 2.
    h.Condition(QStringLiteral("R.W"), QStringLiteral("1"));
    h.Run();
    EXPECT_EQ(h.Body(), QStringLiteral("<R><W><A>abc</A><B>x y</B></W><W><A>abc</A><B>x y</B></W><W><A>abc</A><B>x y</B></W></R>"));
    // The same line of the second and third pass reaches the owner once.
    EXPECT_EQ(h.Findings.count(QStringLiteral("Nazwa: element, R.W.A, Wartość: abc, Nr Wywołania: 0 Komunikat: Ilość znaków "
                                              "tekstu nie może przekraczać 2 znak/ów.")),
              1);
    // The first W sets the pair of A and B, and the next two repeat it. Their lines differ in the
    // call number, 1 and 2, so neither is dropped as a repetition, unlike the length finding,
    // which gives call 0 each time. The value with a space is quoted in the message.
    EXPECT_EQ(h.Findings.filter(QStringLiteral("UniqueName")),
              (QStringList{QStringLiteral("Nazwa: element, W, Nr Wywołania: 1,UniqueName: U ,Komunikat: Wystąpiło niedozwolone "
                                          "powtórzenie danych: abc,\"x y\""),
                           QStringLiteral("Nazwa: element, W, Nr Wywołania: 2,UniqueName: U ,Komunikat: Wystąpiło niedozwolone "
                                          "powtórzenie danych: abc,\"x y\"")}));
}

TEST(XmlGenerator, FailuresBecomeFindingsAndGenerationGoesOn)
{
    {
        // A value event that raises: the element is named and the next sibling follows.
        ScriptedUi ui;
        XsdHarness h(rootWith(QStringLiteral("<xsd:element name=\"A\"><xsd:complexType><xsd:sequence>"
                                             "<xsd:element name=\"X\" type=\"xsd:string\"/></xsd:sequence></xsd:complexType></xsd:element>"
                                             "<xsd:element name=\"B\" type=\"xsd:string\"/>")));
        h.Value(QStringLiteral("R.A.X"), QStringLiteral("boom")).Value(QStringLiteral("R.B"), QStringLiteral("-"));
        // Only X raises. It is missing from the result, its parent A stays as an empty element,
        // and B is generated as usual.
        h.OnValue = [](const QString& def, int, bool&, QVariant& value) {
            if (def == QLatin1String("boom"))
                throw EQelError(QStringLiteral("W formularzu PIT-37 brak pola: 12"));
            value = QString();
        };
        h.Run();
        EXPECT_EQ(h.Body(), QStringLiteral("<R><A/><B/></R>"));
        EXPECT_EQ(h.Findings, QStringList{QStringLiteral("Nazwa: R.A.X, Nr Wywołania: 0 Komunikat: Błąd podczas tworzenia "
                                                         "elementu: W formularzu PIT-37 brak pola: 12.")});
    }
    // A schema that fails is no model for the next generation: each says so again.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        {
            // An include the owner does not supply, and a schema whose root is not a declared name.
            ScriptedUi ui;
            // The finding names Brak.xsd without the directories of the schemaLocation: an include
            // is looked up by its file name alone.
            XsdHarness h(SchemaText(QStringLiteral("<xsd:include schemaLocation=\"../../etc/Brak.xsd\"/>"
                                                   "<xsd:element ref=\"Nic\"/>")));
            h.Run();
            // The missing include does not stop the run; the generator goes on to the root element
            // and reports that failure as well. The order of the two findings is part of the
            // check.
            EXPECT_EQ(h.Findings, (QStringList{QStringLiteral("Nie można wczytać pliku schematu Brak.xsd: brak pliku."),
                                               QStringLiteral("Nie znaleziono obiektu na liscie klas: ")}));
            // An ASSERT, because the next line reads the first entry and must not run on an empty
            // list.
            ASSERT_EQ(ui->shown.size(), 1u);
            EXPECT_EQ(ui->shown[0].text, QStringLiteral("Nie znaleziono obiektu na liscie klas"));
        }
        {
            ScriptedUi ui;
            // The text breaks off inside a tag, so no model can be built: the result is empty, and
            // both the user and the findings are told.
            XsdHarness h(QStringLiteral("<xsd:schema><xsd:element name=\"R\""));
            EXPECT_EQ(h.Run(), QString());
            ASSERT_EQ(ui->shown.size(), 1u);
            EXPECT_EQ(ui->shown[0].text, QStringLiteral("Wybrany plik jest nieprawidlowy"));
            ASSERT_EQ(h.Findings.size(), 1);
            // Only the beginning is compared, since the rest is the detailed reason for the read
            // error.
            EXPECT_TRUE(h.Findings[0].startsWith(QStringLiteral("Nie można wczytać pliku schematu main.xsd: ")));
        }
    }
    {
        XsdHarness h(rootWith(QString()));
        h.Gen.Active = false;
        // An inactive generator returns a message in the place of the XML, so a result that is not
        // empty need not be a document.
        EXPECT_EQ(h.Run(), QStringLiteral("Proszę aktywować komponent"));
    }
}

TEST(XmlGenerator, HostileSchemasEndTheirBranchWithAFinding)
{
    ScriptedUi ui;
    {
        // A type that holds itself.
        XsdHarness h(SchemaText(QStringLiteral("<xsd:element name=\"R\" type=\"T\"/>"
                                               "<xsd:complexType name=\"T\"><xsd:sequence>"
                                               "<xsd:element name=\"N\" type=\"T\"/></xsd:sequence></xsd:complexType>")));
        h.Run();
        // The nesting would go on for ever, as each N holds another N. The depth limit cuts it
        // with a single finding, and what was written up to there remains.
        EXPECT_EQ(h.Messages().filter(QStringLiteral("Zbyt głębokie zagnieżdżenie elementów")).size(), 1);
        EXPECT_LE(h.Body().count(QStringLiteral("<N>")), 64);
    }
    {
        XsdHarness h(rootWith(QStringLiteral("<xsd:element name=\"P\" type=\"xsd:string\" maxOccurs=\"100000\"/>")));
        h.Run();
        EXPECT_EQ(h.Messages(), QStringList{QStringLiteral("Liczba wystąpień 100000 przekracza dopuszczalne 1000")});
        // The limit of 1000 replaces the schema's 100000, and the usual extra pass brings the
        // count to 1001.
        EXPECT_EQ(h.Body().count(QStringLiteral("<P/>")), 1001);
    }
    {
        // Required elements nested with many occurrences at each level.
        XsdHarness h(SchemaText(QStringLiteral(
            "<xsd:element name=\"R\" type=\"T1\"/>"
            "<xsd:complexType name=\"T1\"><xsd:sequence><xsd:element name=\"A\" type=\"T2\" maxOccurs=\"999\"/></xsd:sequence></xsd:complexType>"
            "<xsd:complexType name=\"T2\"><xsd:sequence><xsd:element name=\"B\" type=\"T3\" maxOccurs=\"999\"/></xsd:sequence></xsd:complexType>"
            "<xsd:complexType name=\"T3\"><xsd:sequence><xsd:element name=\"C\" type=\"xsd:string\" maxOccurs=\"999\"/></xsd:sequence></xsd:complexType>")));
        // At each level 999 stays under the limit of 1000, yet with the extra pass three levels
        // would make 1000 × 1000 × 1000 elements C. Only a budget for the whole document stops
        // that, and a small one keeps the test quick.
        h.Gen.MaxPasses = 5000;
        h.Run();
        EXPECT_TRUE(h.Findings.last().startsWith(QStringLiteral("Schemat wymaga utworzenia ponad 5000 elementów")));
        // An upper bound instead of an exact number, because the passes for A and B draw on the
        // same budget.
        EXPECT_LE(h.Body().count(QStringLiteral("<C/>")), 5000);
    }
}

TEST(XmlGenerator, GeneratorsKeepTheirOwnState)
{
    // A value event of one generator runs a whole second generation: neither disturbs the other.
    ScriptedUi ui;
    // rootWith fills only the root element, so the type TK is inserted afterwards, in front of the
    // closing schema tag.
    XsdHarness outer(rootWith(QStringLiteral("<xsd:element name=\"A\" type=\"xsd:string\"/>"
                                             "<xsd:element name=\"B\" type=\"TK\"/>"))
                         .replace(QStringLiteral("</xsd:schema>"),
                                  QStringLiteral("<xsd:simpleType name=\"TK\"><xsd:restriction base=\"xsd:string\">"
                                                 "<xsd:maxLength value=\"1\"/></xsd:restriction></xsd:simpleType></xsd:schema>")));
    XsdHarness inner(rootWith(QStringLiteral("<xsd:element name=\"Z\" type=\"xsd:string\"/>")));
    inner.Value(QStringLiteral("R.Z"), QStringLiteral("-"));
    outer.Value(QStringLiteral("R.A"), QStringLiteral("a")).Value(QStringLiteral("R.B"), QStringLiteral("b"));
    QString innerXml;
    // The inner run starts and ends while the outer generator is waiting for the value of A, with
    // B still to come. Shared state would be overwritten at exactly this point.
    outer.OnValue = [&](const QString& def, int, bool&, QVariant& value) {
        if (def == QLatin1String("a"))
            innerXml = inner.Run();
        // Doubling turns "a" into "aa" and "b" into "bb". The second breaks the maxLength of 1 in
        // TK.
        value = def + def;
    };
    outer.Run();
    EXPECT_EQ(outer.Body(), QStringLiteral("<R><A>aa</A><B>bb</B></R>"));
    EXPECT_EQ(inner.Body(), QStringLiteral("<R><Z/></R>"));
    // The finding for B arises after the inner run, so it shows that the outer generator still has
    // its own schema and its own findings list.
    EXPECT_EQ(outer.Findings.size(), 1);
    EXPECT_TRUE(outer.Findings[0].startsWith(QStringLiteral("Nazwa: element, R.B,")));
    EXPECT_TRUE(inner.Findings.isEmpty());
}

TEST(XmlGenerator, GeneratorsShareTheSchemaReadFromTheSameFiles)
{
    ScriptedUi ui;
    // a choice between an element of an included type and a text, and an import that is not there
    const QString main = SchemaText(QStringLiteral(
        "<xsd:include schemaLocation=\"http://example.org/shared-types.xsd\"/>"
        "<xsd:import schemaLocation=\"shared-missing.xsd\"/>"
        "<xsd:element name=\"Shared\"><xsd:complexType><xsd:choice>"
        "<xsd:element name=\"A\" type=\"TShared\"/><xsd:element name=\"B\" type=\"xsd:string\"/>"
        "</xsd:choice></xsd:complexType></xsd:element>"));
    // Supplies the included file in variants that differ only in the base of TShared, so the file
    // name stays the same while the content changes.
    const auto types = [](const char* Base) {
        return SchemaText(QStringLiteral("<xsd:simpleType name=\"TShared\"><xsd:restriction base=\"%1\"/>"
                                         "</xsd:simpleType>")
                              .arg(QLatin1String(Base)))
            .toUtf8();
    };
    struct Run {
        // Held by pointer, so the harness keeps its address when a Run is returned.
        std::unique_ptr<XsdHarness> h = nullptr;
        QStringList asked;
    };
    const auto run = [&](const QByteArray& Types, bool ChooseA) {
        Run r{std::make_unique<XsdHarness>(main), {}};
        XsdHarness& h = *r.h;
        h.Files[QStringLiteral("shared-types.xsd")] = Types;
        // A copy of the harness's own supplier is taken first. The new handler notes the name and
        // passes the call on to that copy; calling the member instead would make it call itself.
        const auto supply = h.Gen.OnGetXSDStream;
        h.Gen.OnGetXSDStream = [supply, &r](TQelXSDXML* S, const QString& Url, std::optional<QByteArray>& Stream) {
            r.asked << Url;
            supply(S, Url, Stream);
        };
        // B's condition is true in every run, so ChooseA alone decides: if A holds it comes first,
        // otherwise B is taken.
        h.Condition(QStringLiteral("Shared.choice.A"), QLatin1String(ChooseA ? "1" : "0"))
            .Condition(QStringLiteral("Shared.choice.B"), QStringLiteral("1"))
            .Value(QStringLiteral("Shared.A"), QStringLiteral("n"))
            .Value(QStringLiteral("Shared.B"), QStringLiteral("-"));
        // Above the 32767 that xsd:short can hold but well within xsd:int, so the same answer
        // gives a finding with one type file and none with the other.
        h.Answers[QStringLiteral("n")] = 40000;
        h.Run();
        return r;
    };
    // The names as the generator asks for them, with the host of the include's address already
    // removed.
    const QStringList files{"main.xsd", "shared-types.xsd", "shared-missing.xsd"};
    const Run first = run(types("xsd:short"), true);
    const Run second = run(types("xsd:short"), false);
    const Run changed = run(types("xsd:int"), true);

    // one model for the same files, each generator with its own choice and findings
    EXPECT_EQ(&first.h->Gen.Model(), &second.h->Gen.Model());
    // Comparing addresses tells whether the model object is shared. The file names are equal in
    // all runs, so the different model here shows that the content counts, too.
    EXPECT_NE(&first.h->Gen.Model(), &changed.h->Gen.Model());
    // The value outside the range is written nevertheless; the finding only accompanies it.
    EXPECT_EQ(first.h->Body(), QStringLiteral("<Shared><A>40000</A></Shared>"));
    // The second run uses the first one's model but takes the other alternative, so choices cannot
    // be stored in the model.
    EXPECT_EQ(second.h->Body(), QStringLiteral("<Shared><B/></Shared>"));
    EXPECT_EQ(changed.h->Body(), first.h->Body());
    EXPECT_TRUE(first.h->Messages().contains(QStringLiteral("Liczba musi być mniejsza od 32768")));
    EXPECT_TRUE(changed.h->Messages().filter(QStringLiteral("32768")).isEmpty());
    for (const Run* r : {&first, &second, &changed}) {
        // Each run asks for all the files, even when it ends up with an existing model: the
        // contents have to be known before they can be compared.
        EXPECT_EQ(r->asked, files);
        // The missing import is reported by every generator, including the one that did not build
        // the model itself.
        EXPECT_EQ(r->h->Findings.filter(QStringLiteral("shared-missing.xsd: brak pliku")).size(), 1);
    }
}

TEST(XmlGenerator, FormatXML)
{
    struct Row {
        const char* in;
        bool expand, indent;
        const char* out;
    };
    // The first two rows differ only in expand: it turns <c/> into <c></c> and leaves the parent's
    // closing tag on that line, while without it both stand on lines of their own. With both flags
    // off the markup comes back unchanged. An element that follows text starts a new line without
    // indentation, and surplus closing tags stay at the left margin.
    const Row rows[] = {
        {"<a><b>x</b><c/></a>", true, true, "<a>\r\n  <b>x</b>\r\n  <c></c></a>\r\n"},
        {"<a><b>x</b><c/></a>", false, true, "<a>\r\n  <b>x</b>\r\n  <c/>\r\n</a>\r\n"},
        {"<?xml version=\"1.0\"?>\r\n<a><!-- k --><b/></a>\r\n", false, true,
         "<?xml version=\"1.0\"?>\r\n<a>\r\n  <!-- k -->\r\n  <b/>\r\n</a>\r\n"},
        {"<a><b>x</b></a>", false, false, "<a><b>x</b></a>"},
        {"  just text  ", true, true, "just text"},
        {"<a>x<b/></a>", false, true, "<a>x\r\n<b/>\r\n</a>\r\n"},
        // broken input still gives text, never a crash
        {"<a><b", true, true, "<a><b"},
        {"</a></a></a>", false, true, "</a>\r\n</a>\r\n</a>\r\n"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TQelXSDXML::FormatXML(QString::fromUtf8(r.in), r.expand, r.indent), QString::fromUtf8(r.out)) << r.in;
}

// ---- the command-line tool

namespace {

struct ToolRun {
    int status;
    QString out, err;
};

// Runs the tool to its end, waiting at most 60 seconds, and reads both output streams as UTF-8,
// which the Polish messages need.
ToolRun runXsdgen(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(TAVO_XSDGEN), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// The ASSERT leaves only this function, not the calling test, and requires it to return void. The
// file is closed on return, so the tool started afterwards finds the whole text.
void writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

} // namespace

TEST(XmlGeneratorXsdgen, LiteralAnswersFindingsAndExitStatus)
{
    QTemporaryDir dir;
    const QString schema = dir.filePath(QStringLiteral("s.xsd"));
    // The include names a host that cannot exist. The tool is expected to take typy.xsd from the
    // schema's own directory, where the next statement puts it.
    writeFile(schema, SchemaText(QStringLiteral("<xsd:include schemaLocation=\"http://x.invalid/t/typy.xsd\"/>"
                                                "<xsd:element name=\"R\"><xsd:complexType><xsd:sequence>"
                                                "<xsd:element name=\"T\" type=\"xsd:string\"/>"
                                                "<xsd:element name=\"K\" type=\"TKwota\"/>"
                                                "<xsd:element name=\"P_7\" type=\"xsd:string\" minOccurs=\"0\"/>"
                                                "<xsd:element name=\"E\" type=\"xsd:string\"/>"
                                                "</xsd:sequence></xsd:complexType></xsd:element>")));
    writeFile(dir.filePath(QStringLiteral("typy.xsd")),
              SchemaText(QStringLiteral("<xsd:simpleType name=\"TKwota\"><xsd:restriction base=\"xsd:decimal\">"
                                        "<xsd:fractionDigits value=\"2\"/></xsd:restriction></xsd:simpleType>")));
    const QString good = dir.filePath(QStringLiteral("good.DIGX"));
    // One case for each kind of entry: a quote opens a literal and needs no closing one, 12.5
    // comes out as 12.50, the empty entry leaves the optional P_7 out, and "-" gives an empty
    // element.
    writeFile(good, QStringLiteral("<D><Wartosci><R.T>\"słowo</R.T><R.K>12.5</R.K><R.P_7/><R.E>-</R.E></Wartosci>"
                                   "<Warunki><R.E>1</R.E></Warunki></D>"));
    ToolRun r = runXsdgen({schema, good});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<R><T>słowo</T><K>12.50</K><E/></R>\r\n"));
    // A clean run must leave the error stream empty, so that any text there means a finding.
    EXPECT_EQ(r.err, QString());
    r = runXsdgen({QStringLiteral("--format"), schema, good});
    EXPECT_TRUE(r.out.contains(QStringLiteral("\r\n  <T>słowo</T>\r\n")));

    const QString bad = dir.filePath(QStringLiteral("bad.DIGX"));
    // Two different failures: Kwota(12) is an expression, and the tool accepts only literal
    // values; 12.555 has three decimals where the type allows two.
    writeFile(bad, QStringLiteral("<D><Wartosci><R.T>Kwota(12)</R.T><R.K>12.555</R.K></Wartosci><Warunki/></D>"));
    r = runXsdgen({schema, bad});
    // Status 1 means that there were findings. The document is still printed, as the next check
    // shows.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("<?xml")));
    EXPECT_EQ(r.err, QStringLiteral("T: definicja wartości \"Kwota(12)\" nie jest dosłowną wartością\n"
                                    "Nazwa: element, R.K, Wartość: 12.555, Nr Wywołania: 0 Komunikat: Ilość cyfr po przecinku "
                                    "przekracza 2.\n"));

    // the test pair of the README: its date literal is a date
    const QString fixtures = FixturePath(QStringLiteral("efiling"));
    r = runXsdgen({fixtures + QStringLiteral("/Deklaracja.xsd"), fixtures + QStringLiteral("/Deklaracja.DIGX")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("<etd:DataUrodzenia>1970-01-31</etd:DataUrodzenia>")));
    const QString notDate = dir.filePath(QStringLiteral("date.DIGX"));
    // Swaps only the date literal in the fixture, so the finding can have no other cause.
    writeFile(notDate, QString::fromUtf8(ReadFileBytes(fixtures + QStringLiteral("/Deklaracja.DIGX")))
                           .replace(QStringLiteral("\"1970-01-31\""), QStringLiteral("\"31.01.1970\"")));
    r = runXsdgen({fixtures + QStringLiteral("/Deklaracja.xsd"), notDate});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("datę zapisz jako \"RRRR-MM-DD\""))) << r.err.toStdString();
    // The message must not end up with two full stops in a row.
    EXPECT_FALSE(r.err.contains(QStringLiteral(".."))) << r.err.toStdString();

    // A schema written with the prefix xs has no root element for the generator.
    const QString xs = dir.filePath(QStringLiteral("xs.xsd"));
    writeFile(xs, QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"R\"/></xs:schema>"));
    r = runXsdgen({xs, good});
    // The schema could be read, so this is a finding with status 1 and not the status 2 of
    // unusable input.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Nastąpił błąd odczytu pliku - nie znaleziono głównego elementu!")));

    const QString noTables = dir.filePath(QStringLiteral("none.DIGX"));
    writeFile(noTables, QStringLiteral("<D><Warunki/></D>"));
    // Four calls that cannot start at all: a definition file without its table of values, a
    // definition file that does not exist, a schema that does not exist, and a missing argument.
    // They give status 2 and say why on the error stream.
    for (const QStringList& args : {QStringList{schema, noTables}, QStringList{schema, dir.filePath(QStringLiteral("brak.DIGX"))},
                                    QStringList{dir.filePath(QStringLiteral("brak.xsd")), good}, QStringList{schema}}) {
        r = runXsdgen(args);
        EXPECT_EQ(r.status, 2) << args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    // The message names the absent table, Wartosci; the file has only Warunki.
    EXPECT_EQ(runXsdgen({schema, noTables}).err, QStringLiteral("Bląd w strumieniu danych: Brak elementu \"Wartosci\"\n"));
}
