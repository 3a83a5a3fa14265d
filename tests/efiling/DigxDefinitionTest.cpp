/*
 * Checks how an XML definition text is read into a TQelXSDXML and how the lookup keys of its
 * tables are built. The first three tests pass byte arrays to ReadDefinitionStream and then
 * inspect the generator's Values and Conditions tables, script and schema location; some read
 * twice into one generator to show what a read replaces and what it leaves. The last test needs no
 * stream: it builds small TXSDClass trees by hand and compares the output of DefinitionKey with
 * the expected keys.
 */
#include "XsdTestSupport.h"
#include "efiling/core/DigxDefinition.h"

#include "base/QelError.h"
#include "efiling/core/QelXSDXML.h"

#include <gtest/gtest.h>

namespace {

// Gives the message of the EQelError a read throws, or an empty string when the read succeeds, so
// an empty result means success. An exception of another type is not caught here and fails the
// test that called it.
QString readError(TQelXSDXML& gen, const QByteArray& text)
{
    try {
        ReadDefinitionStream(gen, text);
    } catch (const EQelError& e) {
        return e.message();
    }
    return QString();
}

} // namespace

TEST(DigxDefinition, ReadsTablesScriptAndSchemaLocation)
{
    TQelXSDXML gen;
    // Put in before the read so that the test can see the table being replaced, not added to.
    gen.Values.Add(QStringLiteral("old"), QStringLiteral("gone"));
    // The root has an arbitrary name and the values table carries a namespace prefix, yet both
    // tables must be found. The part before the colon in the NIP keys is never declared as a
    // prefix, so a reader that insists on resolving namespaces would reject this text. CDATA lets
    // the script hold a bare "<".
    ReadDefinitionStream(gen, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<Cokolwiek xmlns:d=\"urn:d\">"
                                         "<Skrypty><SHTTPSciezka>http://crd.gov.pl/wzor/2012/PIT-37.xsd</SHTTPSciezka></Skrypty>"
                                         "<SkryptPoczatkowy><![CDATA[function Pomoc: Integer; begin Result := 1 < 2; end;]]></SkryptPoczatkowy>"
                                         "<d:Wartosci>"
                                         "<Deklaracja.Naglowek.KodFormularza>\"PIT-37\"</Deklaracja.Naglowek.KodFormularza>"
                                         "<Deklaracja.xmlns/>"
                                         "<Deklaracja.Podmiot1.etd:NIP>P_1</Deklaracja.Podmiot1.etd:NIP>"
                                         "<DEKLARACJA.PODMIOT1.ETD:NIP>P_2</DEKLARACJA.PODMIOT1.ETD:NIP>"
                                         "</d:Wartosci>"
                                         "<Warunki><Deklaracja.P_7>   </Deklaracja.P_7><Deklaracja.P_8>Kwota(8) &gt; 0</Deklaracja.P_8>"
                                         "<deklaracja.p_8>0</deklaracja.p_8></Warunki>"
                                         "</Cokolwiek>"));
    EXPECT_EQ(gen.HTTPXSDFileName, QStringLiteral("http://crd.gov.pl/wzor/2012/PIT-37.xsd"));
    EXPECT_EQ(gen.InitialScript, QStringLiteral("function Pomoc: Integer; begin Result := 1 < 2; end;"));
    // Both spellings of the NIP key are counted although a lookup ignores case: KodFormularza,
    // xmlns and the two NIP lines make 4, with "old" gone.
    EXPECT_EQ(gen.Values.Count(), 4);
    QString text;
    EXPECT_FALSE(gen.Values.Find(QStringLiteral("old"), text));
    ASSERT_TRUE(gen.Values.Find(QStringLiteral("deklaracja.naglowek.kodformularza"), text));
    EXPECT_EQ(text, QStringLiteral("\"PIT-37\""));
    // An empty value text still defines the key; the first of two keys differing in case wins.
    ASSERT_TRUE(gen.Values.Find(QStringLiteral("Deklaracja.xmlns"), text));
    // The text variable still holds "PIT-37" from the lookup above, so this also shows that Find
    // overwrites it with the empty value.
    EXPECT_EQ(text, QString());
    ASSERT_TRUE(gen.Values.Find(QStringLiteral("Deklaracja.Podmiot1.etd:NIP"), text));
    EXPECT_EQ(text, QStringLiteral("P_1"));
    // A blank condition is no condition.
    EXPECT_TRUE(gen.Conditions.Find(QStringLiteral("Deklaracja.P_7"), text));
    EXPECT_FALSE(gen.Conditions.FindNotBlank(QStringLiteral("Deklaracja.P_7"), text));
    ASSERT_TRUE(gen.Conditions.FindNotBlank(QStringLiteral("DEKLARACJA.P_8"), text));
    // The first spelling of P_8 wins over the later "0", as in the values table, and the entity
    // &gt; arrives decoded.
    EXPECT_EQ(text, QStringLiteral("Kwota(8) > 0"));

    // Empty tables load; missing optional parts keep what was there.
    ReadDefinitionStream(gen, QByteArray("<D><Wartosci/><Warunki/></D>"));
    EXPECT_EQ(gen.Values.Count(), 0);
    EXPECT_EQ(gen.Conditions.Count(), 0);
    EXPECT_EQ(gen.HTTPXSDFileName, QStringLiteral("http://crd.gov.pl/wzor/2012/PIT-37.xsd"));
}

TEST(DigxDefinition, TheSameDefinitionReadAgainGivesTheSameTables)
{
    // a definition without a schema location, read by generators that had one and had none
    const QByteArray text("<D><SkryptPoczatkowy>begin end;</SkryptPoczatkowy><Wartosci><Again.A>1</Again.A>"
                          "<again.a>2</again.a><Again.B/></Wartosci><Warunki><Again.B>Kwota(1) &gt; 0</Again.B>"
                          "</Warunki></D>");
    // The empty location comes round again after "PIT-37.xsd", so a location carried over from an
    // earlier generator's read would show in the third pass.
    for (const char* before : {"", "PIT-37.xsd", ""}) {
        SCOPED_TRACE(before);
        TQelXSDXML gen;
        gen.HTTPXSDFileName = QLatin1String(before);
        gen.Conditions.Add(QStringLiteral("old"), QStringLiteral("1"));
        ReadDefinitionStream(gen, text);
        EXPECT_EQ(gen.HTTPXSDFileName, QLatin1String(before));
        EXPECT_EQ(gen.InitialScript, QStringLiteral("begin end;"));
        // Lines keeps the order of the file and both spellings of a duplicate key. Again.C, added
        // at the end of the previous pass, would appear here as a fourth line if generators shared
        // their tables.
        EXPECT_EQ(gen.Values.Lines(), (std::vector<std::pair<QString, QString>>{
                                          {"Again.A", "1"}, {"again.a", "2"}, {"Again.B", ""}}));
        QString found;
        EXPECT_TRUE(gen.Values.Find(QStringLiteral("AGAIN.A"), found) && found == QStringLiteral("1"));
        EXPECT_FALSE(gen.Conditions.Find(QStringLiteral("old"), found));
        EXPECT_TRUE(gen.Conditions.FindNotBlank(QStringLiteral("again.b"), found));
        // a table of the generator is its own
        gen.Values.Add(QStringLiteral("Again.C"), QString());
    }
}

TEST(DigxDefinition, BadFilesGiveTheStreamError)
{
    // One generator serves all the rows, so each read starts from whatever the failed one before
    // it left.
    TQelXSDXML gen;
    struct Row {
        QByteArray text;
        const char* message; // after "Bląd w strumieniu danych: "; "*" for any reader message
    };
    const Row rows[] = {
        {"", "*"},
        {"<D><Wartosci>", "*"},
        {"<D><Wartosci/></E>", "*"},
        {"\xff\xfe<\x00", "*"},
        {"<D><Warunki/></D>", "Brak elementu \"Wartosci\""},
        {"<D><Wartosci><A>1</A></Wartosci></D>", "Brak elementu \"Warunki\""},
        {"<D><Skrypty/><Wartosci/></D>", "Brak elementu \"Warunki\""},
    };
    // The prefix is asserted first because the checks after it cut the message at 26, the prefix's
    // length in characters. A "*" row only requires that some reader text follows it.
    for (const Row& r : rows) {
        const QString m = readError(gen, r.text);
        SCOPED_TRACE(r.text.toStdString());
        ASSERT_TRUE(m.startsWith(QStringLiteral("Bląd w strumieniu danych: "))) << m.toStdString();
        if (std::string(r.message) != "*")
            EXPECT_EQ(m.mid(26), QString::fromUtf8(r.message));
        else
            EXPECT_GT(m.size(), 26);
    }
    // What was read before the failure stays.
    readError(gen, "<D><Wartosci><A>1</A></Wartosci></D>");
    // Values is filled before the missing Warunki is noticed, so the single key A remains after
    // the error.
    EXPECT_EQ(gen.Values.Count(), 1);

    // No entity of a document type is expanded, and an oversized file is refused.
    const QByteArray laughs = "<!DOCTYPE D [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                              "<D><Wartosci><K>&b;</K></Wartosci><Warunki/></D>";
    // The empty string means the read succeeded: the document type is tolerated, and only its
    // entities stay unexpanded. Expanded, &b; would give ten times ten letters "a", which the
    // search for "aaaa" below would find.
    EXPECT_EQ(readError(gen, laughs), QString());
    QString text;
    ASSERT_TRUE(gen.Values.Find(QStringLiteral("K"), text));
    EXPECT_FALSE(text.contains(QStringLiteral("aaaa")));
    // The value alone is 33 MiB, just over the limit that the message has to name.
    const QByteArray big = "<D><Wartosci><K>" + QByteArray(33 * 1024 * 1024, 'x') + "</K></Wartosci><Warunki/></D>";
    EXPECT_TRUE(readError(gen, big).contains(QStringLiteral("32 MiB")));
}

TEST(DigxDefinition, KeyRules)
{
    // Sets IsSequence and IsChoice from the kind, so that the flags of a hand-made node cannot
    // disagree with its Kind.
    const auto cls = [](const char* name, const char* kind, std::vector<TXSDClassPtr> children = {}) {
        auto c = std::make_shared<TXSDClass>();
        c->Name = QString::fromLatin1(name);
        c->Kind = QString::fromLatin1(kind);
        c->IsSequence = c->Kind == QLatin1String("sequence");
        c->IsChoice = c->Kind == QLatin1String("choice");
        c->Children = std::move(children);
        return c;
    };
    const auto nip = cls("NIP", "element");
    // The sequences differ in their first child, on which the key depends: one with a name, one
    // without, and none at all.
    const auto seqNamed = cls("", "sequence", {nip});
    const auto seqUnnamed = cls("", "sequence", {cls("", "choice")});
    const auto seqEmpty = cls("", "sequence");
    const auto choiceNamed = cls("", "choice", {nip});
    const auto complex = cls("", "complex");
    const QString path = QStringLiteral("Deklaracja.Podmiot1.etd:OsobaFizyczna");
    const QString etd = QStringLiteral("etd:");
    using K = TDefinitionKeyKind;
    // One call of DefinitionKey and the key it must return; arguments that a kind does not need
    // are left empty or null, such as the class in the attribute rows.
    struct Row {
        K kind;
        QString path, prefix;
        TXSDClassPtr cls;
        const char* attribute;
        const char* key;
    };
    // In most rows with a prefix, it moves from the path to the new last part:
    // "Podmiot1.etd:OsobaFizyczna" with NIP gives "Podmiot1.OsobaFizyczna.etd:NIP". A sequence
    // offered as a choice alternative takes the name of its first child; if that child has no name
    // or is missing, the path keeps its prefix and ".choice.sequence" is appended. Other nameless
    // nodes are represented by their kind, as in "etd:complex". An optional choice adds
    // "MinOccchoice" only when its first child is named.
    const Row rows[] = {
        {K::Element, QString(), QString(), cls("Deklaracja", "element"), "", "Deklaracja"},
        {K::Element, QStringLiteral("Deklaracja"), QString(), cls("Naglowek", "element"), "", "Deklaracja.Naglowek"},
        {K::Element, path, etd, nip, "", "Deklaracja.Podmiot1.OsobaFizyczna.etd:NIP"},
        {K::Attribute, QStringLiteral("Deklaracja.Naglowek.KodFormularza"), QString(), nullptr, "kodSystemowy",
         "Deklaracja.Naglowek.KodFormularza.kodSystemowy"},
        {K::Attribute, QStringLiteral("Deklaracja"), QString(), nullptr, "xmlns:etd", "Deklaracja.xmlns:etd"},
        {K::ChoiceAlternative, path, etd, nip, "", "Deklaracja.Podmiot1.OsobaFizyczna.choice.etd:NIP"},
        {K::ChoiceAlternative, path, etd, seqNamed, "", "Deklaracja.Podmiot1.OsobaFizyczna.choice.etd:NIP"},
        {K::ChoiceAlternative, path, etd, seqUnnamed, "", "Deklaracja.Podmiot1.etd:OsobaFizyczna.choice.sequence"},
        {K::ChoiceAlternative, path, etd, seqEmpty, "", "Deklaracja.Podmiot1.etd:OsobaFizyczna.choice.sequence"},
        {K::ChoiceAlternative, path, etd, complex, "", "Deklaracja.Podmiot1.OsobaFizyczna.choice.etd:complex"},
        {K::OptionalSequence, path, etd, seqNamed, "", "Deklaracja.Podmiot1.OsobaFizyczna.sequence.etd:NIP"},
        {K::OptionalSequence, path, etd, seqUnnamed, "", "Deklaracja.Podmiot1.OsobaFizyczna.etd:choice"},
        {K::OptionalChoice, path, QString(), choiceNamed, "", "Deklaracja.Podmiot1.OsobaFizyczna.MinOccchoice.NIP"},
        {K::OptionalChoice, path, QString(), cls("", "choice", {complex}), "", "Deklaracja.Podmiot1.OsobaFizyczna.complex"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(DefinitionKey(r.kind, r.path, r.prefix, r.cls.get(), QString::fromLatin1(r.attribute)),
                  QString::fromLatin1(r.key))
            << r.key;
}
