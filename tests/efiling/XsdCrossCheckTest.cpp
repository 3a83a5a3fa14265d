// The generator's findings against an independent validator: over a table of schemas and
// values, no finding exactly when libxml2 accepts the generated document, but for the rows
// of the difference table, where the generator is stricter than XML Schema, or looser only in
// what the shipped schemas never use.

#include "XsdTestSupport.h"

#include "TestSupport.h"
#include "base/QelError.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// One schema and value pair, given to both validators. The content holds E's declaration, and the
// types are placed after R, so E refers forward to a type declared later.
struct Row {
    const char* what;
    QString content;     // inside R's sequence
    const char* types;   // after R
    QVariant value;      // the answer to "R.E"
    // Also picks the assertion: a non-empty reason requires the two verdicts to differ, so it must
    // not be filled in merely as a note.
    const char* difference; // why the two disagree on purpose; empty where they agree
};

} // namespace

TEST(XsdCrossCheck, FindingsAgreeWithLibxml2)
{
    // At most five digits, two of them decimals, and no negatives. 999.99 uses all five, 1234.56
    // has six, and 100.0 shows that trailing zeros do not count towards the total.
    const char* kwota = "<xsd:simpleType name=\"TKwota\"><xsd:restriction base=\"xsd:decimal\"><xsd:totalDigits value=\"5\"/>"
                        "<xsd:fractionDigits value=\"2\"/><xsd:minInclusive value=\"0\"/></xsd:restriction></xsd:simpleType>";
    // Ten digits in all: the first is not zero, and the second and third are not both zero.
    // 5261040828 splits into 5, 26 and 1040828 and matches; 0261040828 fails on its first digit.
    const char* nip = "<xsd:simpleType name=\"TNIP\"><xsd:restriction base=\"xsd:string\">"
                      "<xsd:pattern value=\"[1-9]((\\d[1-9])|([1-9]\\d))\\d{7}\"/></xsd:restriction></xsd:simpleType>";
    // Lengths are measured after a token's blanks collapse. "a    b" has six raw characters, over
    // the limit of five, but only three once collapsed.
    const char* krotki = "<xsd:simpleType name=\"TKrotki\"><xsd:restriction base=\"xsd:token\"><xsd:minLength value=\"1\"/>"
                         "<xsd:maxLength value=\"5\"/></xsd:restriction></xsd:simpleType>";
    const char* wybor = "<xsd:simpleType name=\"TWybor\"><xsd:restriction base=\"xsd:byte\"><xsd:enumeration value=\"1\"/>"
                        "<xsd:enumeration value=\"2\"/></xsd:restriction></xsd:simpleType>";
    const char* data = "<xsd:simpleType name=\"TData\"><xsd:restriction base=\"xsd:date\"><xsd:minInclusive value=\"1900-01-01\"/>"
                       "</xsd:restriction></xsd:simpleType>";
    // The derived type narrows the maximum from 240 to 9 and inherits the minimum of 1. Ten
    // characters must therefore be refused though the base would allow them. The base is declared
    // after the type that uses it, so it has to be resolved by name, not by order.
    const char* nr = "<xsd:simpleType name=\"TNr\"><xsd:restriction base=\"TZnakowy\"><xsd:maxLength value=\"9\"/>"
                     "</xsd:restriction></xsd:simpleType><xsd:simpleType name=\"TZnakowy\"><xsd:restriction base=\"xsd:token\">"
                     "<xsd:minLength value=\"1\"/><xsd:maxLength value=\"240\"/></xsd:restriction></xsd:simpleType>";
    const char* trzy = "<xsd:simpleType name=\"TTrzy\"><xsd:restriction base=\"xsd:string\"><xsd:pattern value=\"[0-9]{3}\"/>"
                       "</xsd:restriction></xsd:simpleType>";
    // Patterns in one restriction are alternatives, but each derivation step must hold. "PL"
    // satisfies the base yet neither own pattern, as the first excludes L in second place and the
    // second excludes P in first. "DE" passes both steps. "D1" fits the base, but the own patterns
    // want a letter in second place.
    const char* wydania = "<xsd:simpleType name=\"TWydania\"><xsd:restriction base=\"TKraj\"><xsd:pattern value=\"P[A-KM-Z]\"/>"
                          "<xsd:pattern value=\"[A-OQ-Z][A-Z]\"/></xsd:restriction></xsd:simpleType>"
                          "<xsd:simpleType name=\"TKraj\"><xsd:restriction base=\"xsd:string\"><xsd:pattern value=\"[A-Z][A-Z0-9]\"/>"
                          "</xsd:restriction></xsd:simpleType>";
    const char* dwa = "<xsd:simpleType name=\"TDwa\"><xsd:restriction base=\"xsd:string\"><xsd:length value=\"2\"/></xsd:restriction>"
                      "</xsd:simpleType>";
    // Declares E with a named type from the row's types; rows needing occurrence limits,
    // attributes or a built-in type use X with the full declaration instead.
    const auto T = [](const char* type) { return QStringLiteral("<xsd:element name=\"E\" type=\"%1\"/>").arg(QLatin1String(type)); };
    const auto X = [](const char* content) { return QString::fromUtf8(content); };
    // Among the difference rows, three are cases where the generator has no finding and libxml2
    // refuses the document: "abc" in an xsd:int, a blank where the date and time separator T
    // belongs, and a missing required attribute. The last goes the other way: 1.234 is a finding,
    // but it is written as 1.24, which is valid.
    const Row rows[] = {
        {"amount", T("TKwota"), kwota, 123.4, ""},
        {"negative amount", T("TKwota"), kwota, -1.0, ""},
        {"amount with its digits", T("TKwota"), kwota, 999.99, ""},
        {"amount as text", T("TKwota"), kwota, QStringLiteral("12.5"), ""},
        {"NIP", T("TNIP"), nip, QStringLiteral("5261040828"), ""},
        {"NIP leading zero", T("TNIP"), nip, QStringLiteral("0261040828"), ""},
        {"token", T("TKrotki"), krotki, QStringLiteral("ab"), ""},
        {"empty token", T("TKrotki"), krotki, QStringLiteral(""), ""},
        {"choice number", T("TWybor"), wybor, 1, ""},
        {"choice number out of the list", T("TWybor"), wybor, 3, ""},
        {"date", T("TData"), data, QDate(2012, 5, 1), ""},
        {"date before the minimum", T("TData"), data, QDate(1899, 1, 1), ""},
        {"integer beyond the type", T("TShort"),
         "<xsd:simpleType name=\"TShort\"><xsd:restriction base=\"xsd:short\"/></xsd:simpleType>", 40000, ""},
        {"text with escapes", T("TTekst"),
         "<xsd:simpleType name=\"TTekst\"><xsd:restriction base=\"xsd:string\"><xsd:maxLength value=\"20\"/></xsd:restriction>"
         "</xsd:simpleType>",
         QStringLiteral("A&B <\"C\"> 'D'"), ""},
        {"year from a date", T("TRok"),
         "<xsd:simpleType name=\"TRok\"><xsd:restriction base=\"xsd:gYear\"><xsd:minInclusive value=\"1900\"/></xsd:restriction>"
         "</xsd:simpleType>",
         QDate(2012, 3, 4), ""},
        // Every facet holds, whatever else the type gives.
        {"maximum length with a minimum", T("TKrotki"), krotki, QStringLiteral("abcdefgh"), ""},
        {"maximum length of a derived type", T("TNr"), nr, QStringLiteral("1234567890"), ""},
        {"within the derived maximum", T("TNr"), nr, QStringLiteral("123456789"), ""},
        {"blanks a token collapses", T("TKrotki"), krotki, QStringLiteral("a    b"), ""},
        {"pattern matched on a prefix", T("TTrzy"), trzy, QStringLiteral("1234"), ""},
        {"pattern matched on a suffix", T("TTrzy"), trzy, QStringLiteral("a123"), ""},
        {"pattern matched whole", T("TTrzy"), trzy, QStringLiteral("123"), ""},
        {"own patterns beside the base type's", T("TWydania"), wydania, QStringLiteral("PL"), ""},
        {"both steps of patterns hold", T("TWydania"), wydania, QStringLiteral("DE"), ""},
        {"base type's pattern", T("TWydania"), wydania, QStringLiteral("D1"), ""},
        {"exact length", T("TDwa"), dwa, QStringLiteral("abc"), ""},
        {"exact length met", T("TDwa"), dwa, QStringLiteral("ab"), ""},
        {"total digits with decimals", T("TKwota"), kwota, 1234.56, ""},
        {"total digits of trailing zeros", T("TKwota"), kwota, 100.0, ""},
        // An element without minOccurs is written in each of its maxOccurs + 1 passes: one too many.
        {"passes of a required repeating element", X("<xsd:element name=\"E\" type=\"xsd:string\" maxOccurs=\"2\"/>"), "",
         QStringLiteral("x"), ""},
        // The difference table.
        {"built-in type given directly", X("<xsd:element name=\"E\" type=\"xsd:int\"/>"), "", QStringLiteral("abc"),
         "an element typed directly by a built-in type is text"},
        {"date and time", T("TCzas"),
         "<xsd:simpleType name=\"TCzas\"><xsd:restriction base=\"xsd:dateTime\"/></xsd:simpleType>",
         QDateTime(QDate(2012, 5, 1), QTime(12, 0, 1)), "a date and time is written with a blank between them"},
        {"required attribute without an entry",
         X("<xsd:element name=\"E\"><xsd:complexType><xsd:attribute name=\"a\" type=\"xsd:string\" use=\"required\"/>"
           "</xsd:complexType></xsd:element>"),
         "", QVariant(), "an attribute is written only when the definition has its key"},
        {"too many decimals", T("TKwota"), kwota, 1.234,
         "a value with too many decimals is a finding, and its text is written rounded away from zero"},
    };
    ScriptedUi ui;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const QString schema = SchemaText(QStringLiteral("<xsd:element name=\"R\"><xsd:complexType><xsd:sequence>%1"
                                                         "</xsd:sequence></xsd:complexType></xsd:element>%2")
                                              .arg(r.content, QString::fromUtf8(r.types)));
        // A new harness per row keeps findings and answers from one row out of the next one's
        // verdict.
        XsdHarness h(schema);
        h.Answers[QStringLiteral("v")] = r.value;
        h.Value(QStringLiteral("R.E"), QStringLiteral("v"));
        const QString xml = h.Run();
        // The independent validator sees the same schema and the generated text, not the original
        // value. A value altered while being written is therefore judged by libxml2 in its altered
        // form.
        const Verdict lib = libxmlValidate(schema.toUtf8(), xml.toUtf8());
        const bool ours = h.Findings.isEmpty();
        // Rows with a reason must keep disagreeing. If the generator's behaviour changes to match
        // libxml2, such a row fails and its reason has to be emptied. Only the fact of
        // disagreement is checked here, not which side objects.
        if (*r.difference)
            EXPECT_NE(ours, lib.valid) << r.difference << "\n" << xml.toStdString();
        else
            EXPECT_EQ(ours, lib.valid) << h.Findings.join(u'\n').toStdString() << "\n"
                                       << lib.errors.join(u'\n').toStdString() << "\n"
                                       << xml.toStdString();
    }
}

TEST(XsdCrossCheck, FormSchemaWithImportedCommonTypes)
{
    // A form in a default namespace importing the common types by plain file name; the
    // definition's literals answered as the value handlers do, dates as dates.
    ScriptedUi ui;
    // The generator is driven directly here, so the callbacks that supply schemas, values and
    // conditions are set by hand. They have to be in place before GenerateXML.
    TQelXSDXML gen;
    QFile def(FixturePath(QStringLiteral("efiling/Deklaracja.DIGX")));
    // Fatal, unlike the other checks, since nothing below makes sense without the definition.
    ASSERT_TRUE(def.open(QIODevice::ReadOnly));
    ReadDefinitionStream(gen, def.readAll());
    QStringList findings;
    gen.Active = true;
    gen.UnboundedValue = 50;
    gen.XSDFileName = QStringLiteral("Deklaracja.xsd");
    // Serves the form's schema and the one it imports from the same fixture directory. A file that
    // cannot be opened leaves the optional as it came in.
    gen.OnGetXSDStream = [](TQelXSDXML*, const QString& url, std::optional<QByteArray>& stream) {
        QFile f(FixturePath(QStringLiteral("efiling/") + url));
        if (f.open(QIODevice::ReadOnly))
            stream = f.readAll();
    };
    // Captures the local list by reference, so the list must outlive the generation call.
    gen.OnErrors = [&](TXSDClass*, const QString&, TXSDClass*, int, const QStringList& errors) { findings.append(errors); };
    // Turns a definition literal into a typed value, and the order of the branches matters. Quoted
    // dates of type 7 are tried before other quoted text, or they would arrive as strings, and
    // quoted text comes before the dot test, so a dot inside quotes does not make it a number. A
    // number with a dot becomes a double and one without becomes an integer, which decimal types
    // refuse. Empty text omits an element whose name starts with P_; for other names it falls
    // through to 0.
    gen.OnGetValue = [](TXSDClass* sender, const QString& text, quint16 type, int, bool& use, QVariant& value) {
        if (text.isEmpty() && sender->Name.startsWith(QLatin1String("P_")))
            use = false;
        else if (text == QLatin1String("-"))
            value = QString();
        else if (text.startsWith(u'"') && type == 7 &&
                 QDate::fromString(text.mid(1, text.size() - 2), QStringLiteral("yyyy-MM-dd")).isValid())
            value = QDate::fromString(text.mid(1, text.size() - 2), QStringLiteral("yyyy-MM-dd"));
        else if (text.startsWith(u'"'))
            value = text.mid(1, text.size() - 2);
        else if (text.contains(u'.'))
            value = QLocale::c().toDouble(text);
        else
            value = text.toLongLong();
    };
    // Looks only at the first character, so "10" counts as true as well, and an empty condition as
    // false.
    gen.OnGetCondition = [](TXSDClass*, const QString& c, int, bool& use) { use = c.startsWith(u'1'); };
    QString xml;
    gen.GenerateXML(true, xml);
    EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
    EXPECT_EQ(gen.HTTPXSDFileName, QStringLiteral("http://example.invalid/wzor/2012/01/01/1/schemat.xsd"));
    // Elements of the imported types must carry the etd prefix while the form's own stay
    // unprefixed in the default namespace; a mix-up would make the document invalid.
    EXPECT_TRUE(xml.contains(QStringLiteral("<OsobaFizyczna><etd:NIP>5261040828</etd:NIP>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<etd:Nazwisko>KOWALSKI &amp; SYN</etd:Nazwisko>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<P_19>1234.50</P_19>")));
    // Unlike the table test, this passes the schema by path instead of as bytes, which gives the
    // relative import a directory to be resolved against.
    const Verdict lib = libxmlValidate({}, xml.toUtf8(), FixturePath(QStringLiteral("efiling/Deklaracja.xsd")));
    EXPECT_TRUE(lib.valid) << lib.errors.join(u'\n').toStdString() << "\n" << xml.toStdString();
}
