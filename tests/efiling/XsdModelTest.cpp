/*
 * Checks what the schema reader keeps of a schema: classes, attributes, uniques and namespaces,
 * along with the lookup functions for built-in types. Tests that need a model hand schema text to
 * ModelOf or XsdHarness and run GenerateXML with false; that call fills Model(), so nothing can be
 * looked up before it. Schema files come from memory, findings gather in the harness, and messages
 * meant for the user land in a ScriptedUi. The last test goes another way and calls
 * LoadXSDDocument on real paths.
 */
#include "XsdTestSupport.h"

#include "../base/PipeWatch.h"

#include "TestSupport.h"
#include "base/QelError.h"
#include "efiling/core/XSDModel.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <sys/stat.h>

namespace {

// Reads a schema into a generator's model without generating.
struct ModelOf {
    // UnboundedValue has to be set before GenerateXML, because the number is written into the
    // classes while the schema is read. Changing it afterwards would not alter a MaxOccurs already
    // stored.
    explicit ModelOf(const QString& body, int unbounded = 100) : h(SchemaText(body))
    {
        h.Gen.UnboundedValue = unbounded;
        QString xml;
        h.Gen.GenerateXML(false, xml);
    }
    // Looks a class up by its name without a prefix and answers nullptr for an unknown one. The
    // model owns the class, so the pointer is good only while this ModelOf lives.
    TXSDClass* type(const QString& name) const
    {
        const auto it = h.Gen.Model().Types.find(name);
        return it == h.Gen.Model().Types.end() ? nullptr : it->second.get();
    }
    // Declared before h, so it is in place before the generator exists and is destroyed after it.
    ScriptedUi ui;
    XsdHarness h;
};

} // namespace

TEST(XsdModel, BuiltinTypeTable)
{
    struct Row {
        const char* name;
        int index;
        quint16 code;
    };
    // The prefix is optional and letter case is ignored: gYear finds row 10 and xsd:DECIMAL finds
    // row 2. A name the table does not hold, such as xsd:currency or etd:TKwota2, ends at 45
    // instead of failing.
    const Row rows[] = {
        {"xsd:string", 0, 256},  {"xsd:DECIMAL", 2, 6},     {"xsd:dateTime", 6, 7},    {"gYear", 10, 7},
        {"xsd:gMonth", 13, 0},   {"xsd:int", 35, 3},         {"xsd:short", 36, 2},      {"xsd:byte", 37, 16},
        {"xsd:unsignedInt", 40, 19}, {"xsd:positiveInteger", 43, 20}, {"xsd:anyType", 45, 256},
        {"xsd:currency", 45, 256}, {"etd:TKwota2", 45, 256},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(XSDTypeIndex(QString::fromLatin1(r.name)), r.index);
        EXPECT_EQ(XSDBuiltinType(r.index).TypeCode, r.code);
    }
    // Every named row finds itself; the last row stands for "not determined".
    for (int i = 0; i < XSDTypeUndetermined; ++i)
        EXPECT_EQ(XSDTypeIndex(QStringLiteral("xsd:") + QLatin1String(XSDBuiltinType(i).Name)), i);
    EXPECT_EQ(XSDBuiltinType(XSDTypeUndetermined).Check, TXSDCheck::Text);

    TXSDClass c;
    c.BaseType = XSDTypeDecimal;
    EXPECT_EQ(c.TypeCode(), 6); // currency up to two decimals (also when absent)
    // A third decimal no longer fits the currency code, so the answer moves from 6 to 5.
    c.FractionDigits = 3;
    EXPECT_EQ(c.TypeCode(), 5);
    // An attribute does not follow the class rule: with no fraction digits set it answers 5, where
    // a class answers 6.
    TXSDAttribute a;
    a.BaseType = XSDTypeDecimal;
    EXPECT_EQ(a.TypeCode(), 5);
}

TEST(XsdModel, IntegerBounds)
{
    struct Row {
        int index;
        qint64 max, min;
    };
    // A side without a bound of its own uses the limit of qint64: index 43 runs from 1 to
    // INT64_MAX, index 32 from INT64_MIN to 0. The bounds are 64 bits wide because 4294967295 of
    // index 40 would not fit an int.
    const Row rows[] = {
        {31, INT64_MAX, INT64_MIN}, {32, 0, INT64_MIN},   {33, -1, INT64_MIN},    {35, 2147483647, -2147483648LL},
        {36, 32767, -32768},        {37, 127, -128},      {39, INT64_MAX, 0},     {40, 4294967295LL, 0},
        {42, 255, 0},               {43, INT64_MAX, 1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(GetXSDMaxInt(r.index), r.max) << r.index;
        EXPECT_EQ(GetXSDMinInt(r.index), r.min) << r.index;
    }
    // 30 and 44 lie just outside the rows tested above, 31 to 43, and 2 is the decimal type.
    // Asking for integer bounds of such a type is an error, not an answer of 0.
    for (const int bad : {30, 44, 2}) {
        // The exception is caught by hand because its text is compared too. ADD_FAILURE catches
        // the case where nothing is thrown.
        try {
            GetXSDMaxInt(bad);
            ADD_FAILURE() << bad;
        } catch (const EQelError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Niewłaściwy typ XSD w GetXSDMaxInt"));
        }
        EXPECT_THROW(GetXSDMinInt(bad), EQelError);
    }
}

TEST(XsdModel, StripNamespacePrefixes)
{
    // Each part between dots loses everything up to its last colon: in a:b:c.d the first part
    // a:b:c becomes c, and d stays. A part that ends with the colon becomes empty.
    const std::pair<const char*, const char*> rows[] = {
        {"etd:Deklaracja.etd:Naglowek", "Deklaracja.Naglowek"},
        {"Deklaracja.Podmiot1.etd:NIP", "Deklaracja.Podmiot1.NIP"},
        {"a:b:c.d", "c.d"},
        {"plain", "plain"},
        {"", ""},
        {"x:", ""},
    };
    for (const auto& [in, out] : rows)
        EXPECT_EQ(StripNamespacePrefixes(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(XsdModel, ReadsOccurrencesTypesAndFacets)
{
    // The pieces are laid out so that each rule has its own element: Many for occurrences, D1 and
    // D2 for a direct and a derived date, K for a chain of two restrictions, and a second R inside
    // the first for a repeated name.
    const QString body = QStringLiteral(
        "<xsd:element name=\"R\"><xsd:complexType><xsd:sequence>"
        "<xsd:element name=\"Many\" type=\"xsd:string\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
        "<xsd:element name=\"D1\" type=\"xsd:date\"/>"
        "<xsd:element name=\"D2\" type=\"TData\"/>"
        "<xsd:element name=\"K\" type=\"TKwotaC\" fixed=\"5\"/>"
        "<xsd:element name=\"R\" type=\"xsd:int\"/>"
        "</xsd:sequence><xsd:attribute name=\"b\" type=\"xsd:decimal\" use=\"required\"/>"
        "<xsd:attribute name=\"a\" fixed=\"x\"/></xsd:complexType></xsd:element>"
        "<xsd:simpleType name=\"TData\"><xsd:restriction base=\"xsd:date\"><xsd:minInclusive value=\"1900-01-01\"/>"
        "</xsd:restriction></xsd:simpleType>"
        "<xsd:simpleType name=\"TKwota2\"><xsd:restriction base=\"xsd:decimal\"><xsd:totalDigits value=\"16\"/>"
        "<xsd:fractionDigits value=\"2\"/><xsd:pattern value=\"[0-9.]+\"/></xsd:restriction></xsd:simpleType>"
        "<xsd:simpleType name=\"TKwotaC\"><xsd:annotation><xsd:documentation>Kwota</xsd:documentation></xsd:annotation>"
        "<xsd:restriction base=\"TKwota2\"><xsd:fractionDigits value=\"0\"/><xsd:maxLength value=\"9\"/></xsd:restriction>"
        "</xsd:simpleType>");
    ModelOf m(body);
    const TXSDClass* many = m.type(QStringLiteral("Many"));
    ASSERT_TRUE(many);
    EXPECT_EQ(many->MinOccurs, 0);
    EXPECT_EQ(many->MaxOccurs, 100);
    // The temporary ModelOf lives to the end of this statement, so its class may be read here but
    // must not be kept in a variable.
    EXPECT_EQ(ModelOf(body, 50).type(QStringLiteral("Many"))->MaxOccurs, 50);

    // A built-in type given directly leaves the type undetermined: the value is text.
    EXPECT_EQ(m.type(QStringLiteral("D1"))->BaseType, XSDTypeUndetermined);
    EXPECT_EQ(m.type(QStringLiteral("D2"))->BaseType, 8);
    EXPECT_EQ(m.type(QStringLiteral("D2"))->MinInclusive.toString(), QStringLiteral("1900-01-01"));

    // The base type's fraction digits win, its patterns hold beside the class's own; the rest
    // only where the class has none.
    const TXSDClass* k = m.type(QStringLiteral("K"));
    // TKwotaC restricts TKwota2, which restricts xsd:decimal. K therefore gets base type 2 from
    // the far end of the chain, 2 fraction digits from TKwota2 although TKwotaC says 0, 16 total
    // digits from TKwota2, and length 9 from TKwotaC itself.
    EXPECT_EQ(k->BaseType, 2);
    EXPECT_EQ(k->FractionDigits, 2);
    EXPECT_EQ(k->TotalDigits, 16);
    EXPECT_EQ(k->MaxLength, 9);
    ASSERT_TRUE(k->Restriction);
    // One step with one pattern: it comes from TKwota2, since TKwotaC states none.
    EXPECT_EQ(k->Restriction->Steps(), std::vector<QStringList>{QStringList{QStringLiteral("[0-9.]+")}});
    // The element has no annotation of its own; the text is that of its named type.
    EXPECT_EQ(k->Documentation, QStringLiteral("Kwota"));
    EXPECT_EQ(k->Fixed.toString(), QStringLiteral("5"));

    // Two declarations of a name: the first stays.
    EXPECT_EQ(m.type(QStringLiteral("R"))->Kind, QStringLiteral("element"));
    // Both declarations of R are elements, so Kind alone does not tell them apart. Only the outer
    // one has content; the inner xsd:int would have no children.
    EXPECT_FALSE(m.type(QStringLiteral("R"))->Children.empty());

    // Attributes sorted by name, with the root's namespace declarations (but xmlns:xsd).
    const TXSDElement& root = *m.h.Gen.Model().Root;
    // This schema binds only xsd, which is left out of the attributes, so just the two declared
    // names may appear. They are declared as b, a and stored as a, b, which fixes the indexes used
    // below.
    QStringList names;
    for (const auto& a : root.Attributes)
        names.append(a->Name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(root.Attributes[1]->Required);
    EXPECT_EQ(root.Attributes[1]->BaseType, 2);
    EXPECT_EQ(root.Attributes[0]->Fixed.toString(), QStringLiteral("x"));
}

TEST(XsdModel, ResolvesReferencesExtensionsAndUniques)
{
    ModelOf m(QStringLiteral(
        "<xsd:element name=\"Root\"><xsd:complexType><xsd:sequence>"
        "<xsd:element ref=\"etd:Osoba\"/>"
        "<xsd:element name=\"Ext\"><xsd:complexType><xsd:complexContent><xsd:extension base=\"etd:TBase\">"
        "<xsd:sequence><xsd:element name=\"Own\" type=\"xsd:string\"/></xsd:sequence>"
        "</xsd:extension></xsd:complexContent></xsd:complexType></xsd:element>"
        "<xsd:element name=\"Wiersz\" type=\"TWiersz\" maxOccurs=\"3\"/>"
        "</xsd:sequence></xsd:complexType>"
        "<xsd:unique name=\"U1\"><xsd:selector xpath=\"Wiersz\"/><xsd:field xpath=\"A\"/><xsd:field xpath=\"B\"/></xsd:unique>"
        "</xsd:element>"
        "<xsd:element name=\"Osoba\" type=\"etd:TBase\"/>"
        "<xsd:complexType name=\"TBase\"><xsd:sequence><xsd:element name=\"First\" type=\"xsd:string\"/>"
        "</xsd:sequence><xsd:attribute name=\"rodzaj\" type=\"xsd:string\"/></xsd:complexType>"
        "<xsd:complexType name=\"TWiersz\"><xsd:sequence><xsd:element name=\"A\" type=\"xsd:string\"/></xsd:sequence>"
        "</xsd:complexType>"));
    // Two steps down from the root: its complex type, then the sequence in it. The three elements
    // under test are the children of that sequence.
    const TXSDClass& seq = *m.h.Gen.Model().Root->Children.at(0)->Children.at(0);
    // An ASSERT, because the lines below index the children and would read past the end of a
    // shorter list.
    ASSERT_EQ(seq.Children.size(), 3u);
    const TXSDClass& ref = *seq.Children[0];
    // A resolved reference takes the name of its target without the prefix. Ref is emptied and the
    // written text moves to ResolvedRef, so an empty Ref does not mean that the element was
    // declared in place.
    EXPECT_EQ(ref.Name, QStringLiteral("Osoba"));
    EXPECT_EQ(ref.ResolvedRef, QStringLiteral("etd:Osoba"));
    EXPECT_TRUE(ref.Ref.isEmpty());

    // An extension lists the base type's children before its own.
    const TXSDClass& ext = *seq.Children[1];
    EXPECT_TRUE(ext.IsExtension);
    EXPECT_EQ(ext.DeclaredTypeName, QStringLiteral("etd:TBase"));
    ASSERT_EQ(ext.Children.size(), 2u);
    // The first child is the sequence taken from TBase, so First is found one level deeper. The
    // content of the extension itself follows as a complex node.
    EXPECT_EQ(ext.Children[0]->Children.at(0)->Name, QStringLiteral("First"));
    EXPECT_EQ(ext.Children[1]->Kind, QStringLiteral("complex"));
    // The extension declares no attribute; rodzaj comes from TBase.
    EXPECT_TRUE(ext.FindAttribute(QStringLiteral("rodzaj")));

    const TXSDClass& row = *seq.Children[2];
    // The selector of U1 names Wiersz, and that marks the class of the row. UniqueName is the key
    // under which the model keeps the declaration.
    EXPECT_TRUE(row.IsUnique);
    EXPECT_EQ(row.UniqueName, QStringLiteral("U1"));
    const auto& u = *m.h.Gen.Model().Uniques.at(QStringLiteral("U1"));
    // TWiersz has no element B, yet B is listed: the fields are kept as the declaration writes
    // them, without a check against the row type.
    EXPECT_EQ(u.Fields, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST(XsdModel, IncludesByFileNameOnceAndNamespaces)
{
    ScriptedUi ui;
    // The include and the import give different locations with the same file name, and Typy.xsd
    // includes itself below. All three must lead to a single request for Typy.xsd, or the reading
    // would repeat or never end.
    XsdHarness h(SchemaText(QStringLiteral("<xsd:include schemaLocation=\"http://example.invalid/a/Typy.xsd\"/>"
                                           "<xsd:import namespace=\"urn:x\" schemaLocation=\"../b/Typy.xsd\"/>"
                                           "<xsd:element name=\"R\" type=\"etd:T\"/>"),
                            QStringLiteral("xmlns:etd=\"urn:x\" xmlns=\"urn:f\"")));
    // The key is the bare file name, because the generator asks for that and not for the whole
    // location.
    h.Files[QStringLiteral("Typy.xsd")] =
        SchemaText(QStringLiteral("<xsd:include schemaLocation=\"Typy.xsd\"/><xsd:simpleType name=\"T\">"
                                  "<xsd:restriction base=\"xsd:int\"/></xsd:simpleType>"))
            .toUtf8();
    QStringList asked;
    // The handler of the harness is copied before it is replaced, so the wrapper can note the
    // request and still pass it on.
    const auto serve = h.Gen.OnGetXSDStream;
    h.Gen.OnGetXSDStream = [&](TQelXSDXML* g, const QString& url, std::optional<QByteArray>& s) {
        asked.append(url);
        serve(g, url, s);
    };
    QString xml;
    h.Gen.GenerateXML(false, xml);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("main.xsd"), QStringLiteral("Typy.xsd")}));
    // Type T is declared only in Typy.xsd, so 35, the index of int, shows that the classes of both
    // files are joined before types are resolved.
    EXPECT_EQ(h.Gen.Model().Root->BaseType, 35);
    // Declarations are listed file by file in reading order and repeats stay: xmlns:xsd appears
    // once for the main schema and once for Typy.xsd.
    EXPECT_EQ(h.Gen.Model().Namespaces,
              (QStringList{QStringLiteral("xmlns:xsd=http://www.w3.org/2001/XMLSchema"), QStringLiteral("xmlns:etd=urn:x"),
                           QStringLiteral("xmlns=urn:f"), QStringLiteral("xmlns:xsd=http://www.w3.org/2001/XMLSchema")}));
    EXPECT_TRUE(h.Findings.isEmpty()) << h.Findings.join(u'\n').toStdString();
}

TEST(XsdModel, XsPrefixedSchemaYieldsNoClasses)
{
    ScriptedUi ui;
    // Written out in full, because SchemaText would bind the prefix xsd. The reader goes by the
    // written prefix, not by the namespace behind it, so xs:element is not taken as an element
    // although it means the same.
    XsdHarness h(QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                "<xs:element name=\"R\" type=\"xs:string\"/></xs:schema>"));
    QString xml;
    h.Gen.GenerateXML(false, xml);
    EXPECT_TRUE(h.Gen.Model().Types.empty());
    EXPECT_FALSE(h.Gen.Model().Root);
    // A schema without a root is told to the user in a message and does not stop the call with an
    // exception.
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Nastąpił błąd odczytu pliku - nie znaleziono głównego elementu!"));
}

TEST(XsdModel, GetEnumerationsSortedWithoutDuplicates)
{
    ModelOf m(QStringLiteral(
        "<xsd:element name=\"R\" type=\"TKod\"/>"
        "<xsd:simpleType name=\"TKod\"><xsd:restriction base=\"xsd:string\">"
        "<xsd:enumeration value=\"2\"><xsd:annotation><xsd:documentation>Beta</xsd:documentation></xsd:annotation></xsd:enumeration>"
        "<xsd:enumeration value=\"1\"><xsd:annotation><xsd:documentation>Alfa</xsd:documentation></xsd:annotation></xsd:enumeration>"
        "<xsd:enumeration value=\"1\"><xsd:annotation><xsd:documentation>Alfa</xsd:documentation></xsd:annotation></xsd:enumeration>"
        "</xsd:restriction></xsd:simpleType>"));
    // Each line is documentation=value, lines are parted by CR LF and none follows the last. The
    // schema gives Beta, Alfa, Alfa, so both the order and the dropped repeat show here.
    EXPECT_EQ(m.h.Gen.GetEnumerations(QStringLiteral("TKod")), QStringLiteral("Alfa=1\r\nBeta=2"));
    // An unknown type name gives the empty text, not an error.
    EXPECT_EQ(m.h.Gen.GetEnumerations(QStringLiteral("Brak")), QString());
}

TEST(XsdModel, AddChildAndAddAttributeRefuseDuplicates)
{
    TXSDClass c;
    auto named = std::make_shared<TXSDClass>();
    named->Name = QStringLiteral("Pole");
    auto same = std::make_shared<TXSDClass>();
    // Differs from Pole only in letter case, which is enough to be refused.
    same->Name = QStringLiteral("POLE");
    auto seq1 = std::make_shared<TXSDClass>();
    seq1->Kind = QStringLiteral("sequence");
    auto seq2 = std::make_shared<TXSDClass>(*seq1);
    EXPECT_TRUE(c.AddChild(named));
    EXPECT_FALSE(c.AddChild(same));
    // Unnamed compositors always join: two choices in one sequence are both kept.
    EXPECT_TRUE(c.AddChild(seq1));
    EXPECT_TRUE(c.AddChild(seq2));
    EXPECT_FALSE(c.AddChild(nullptr));
    // POLE was not stored, so index 1 is the first sequence. A child without a name is keyed by
    // its kind.
    EXPECT_EQ(c.ChildKey(1), QStringLiteral("sequence"));

    auto a = std::make_shared<TXSDAttribute>();
    a->Name = QStringLiteral("b");
    // A separate object with the same name, so the refusal rests on the name and not on the
    // pointer.
    auto a2 = std::make_shared<TXSDAttribute>(*a);
    EXPECT_TRUE(c.AddAttribute(a));
    EXPECT_FALSE(c.AddAttribute(a2));
}

TEST(XsdModel, HostileSchemasEndWithFindings)
{
    // Nesting far deeper than any declaration: cut at the limit with a finding.
    QString deep;
    for (int i = 0; i < 200; ++i)
        deep += QStringLiteral("<xsd:sequence>");
    for (int i = 0; i < 200; ++i)
        deep += QStringLiteral("</xsd:sequence>");
    // 200 levels are well-formed XML, so the parser accepts them and the limit of the model reader
    // is what stops the descent.
    ModelOf m(QStringLiteral("<xsd:element name=\"R\"><xsd:complexType>%1</xsd:complexType></xsd:element>").arg(deep));
    ASSERT_FALSE(m.h.Findings.isEmpty());
    EXPECT_TRUE(m.h.Findings[0].startsWith(QStringLiteral("Zbyt głębokie zagnieżdżenie węzłów schematu")));

    // A chain of types naming each other in a circle ends.
    ModelOf loop(QStringLiteral("<xsd:element name=\"R\" type=\"A\"/>"
                                "<xsd:simpleType name=\"A\"><xsd:restriction base=\"B\"/></xsd:simpleType>"
                                "<xsd:simpleType name=\"B\"><xsd:restriction base=\"A\"/></xsd:simpleType>"));
    // Reaching this line is the main point: following A to B and back to A must stop by itself.
    // The root is kept even though its type never gets to a built-in one.
    EXPECT_TRUE(loop.h.Gen.Model().Root);
}

// The main schema named on the disk is read whole only as a regular file within the bound: a pipe
// or a device there is said at once, never waited on.
TEST(XsdModel, AMainSchemaThatIsNoRegularFileIsSaidAtOnce)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/xsd-XXXXXX"));
    const QString fifo = dir.filePath(QStringLiteral("Deklaracja.xsd"));
    // A pipe that no one writes to: a plain open for reading would wait here for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The two names fail in different ways if they are read: the pipe blocks, and /dev/zero
    // delivers bytes without end.
    for (const QString& name : {fifo, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(name.toStdString());
        TQelXSDXML gen;
        gen.XSDFileName = name;
        pugi::xml_document document;
        QString reason;
        // Starts as true, so the false expected below must come from LoadXSDDocument and not from
        // the initial value.
        bool loaded = true;
        EXPECT_GE(AnswerWithoutWaiting(fifo, [&] { loaded = gen.LoadXSDDocument(document, name, reason); }), 0);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(reason, QStringLiteral("nie można otworzyć pliku: to nie jest zwykły plik, lecz urządzenie, potok lub gniazdo"));
    }
}
