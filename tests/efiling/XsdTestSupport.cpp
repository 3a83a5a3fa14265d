/*
 * Wraps schema texts, joins a generator to in-memory files and scripted answers, and asks libxml2
 * for a second opinion on a document. A test constructs the harness, adds definitions with Value
 * and Condition, calls Run, and then reads Body and Messages. Body cuts its text out of what Run
 * stored, so it needs Run first. The callbacks keep the address of the harness, which must
 * therefore stay where it was constructed.
 */
#include "XsdTestSupport.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <QFile>

QString SchemaText(const QString& Body, const QString& SchemaAttributes)
{
    // One arg call fills both places, so a %1 inside Body stays as it is. The blank is added only
    // when there are attributes to part from the name before them.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"%1>%2</xsd:schema>")
        .arg(SchemaAttributes.isEmpty() ? QString() : u' ' + SchemaAttributes, Body);
}

XsdHarness::XsdHarness(const QString& Schema)
{
    Files[QStringLiteral("main.xsd")] = Schema.toUtf8();
    Gen.Active = true;
    Gen.XSDFileName = QStringLiteral("main.xsd");
    Gen.OnGetXSDStream = [this](TQelXSDXML*, const QString& url, std::optional<QByteArray>& stream) {
        // A file that is not in Files leaves the stream untouched, which is how a test plays a
        // missing schema.
        const auto it = Files.find(url);
        if (it != Files.end())
            stream = it->second;
    };
    Gen.OnErrors = [this](TXSDClass*, const QString&, TXSDClass*, int, const QStringList& errors) {
        Findings.append(errors);
    };
    Gen.OnGetValue = [this](TXSDClass*, const QString& def, quint16, int index, bool& use, QVariant& value) {
        // Recorded before any answer is chosen, so a question shows up even if OnValue handles it
        // or nothing answers it.
        ValueCalls.append(def + u'#' + QString::number(index));
        // OnValue takes over completely: with it set, neither the marks "!" and "-" nor Answers
        // are looked at. Without it, a definition that nothing matches leaves use and value as the
        // generator passed them.
        if (OnValue)
            return OnValue(def, index, use, value);
        if (def == QLatin1String("!"))
            use = false;
        else if (def == QLatin1String("-"))
            value = QString();
        else if (const auto it = Answers.find(def); it != Answers.end())
            value = it->second;
    };
    Gen.OnGetCondition = [this](TXSDClass*, const QString& condition, int index, bool& use) {
        ConditionCalls.append(condition + u'#' + QString::number(index));
        use = condition.startsWith(u'1');
    };
}

XsdHarness& XsdHarness::Value(const QString& Key, const QString& Text)
{
    Gen.Values.Add(Key, Text);
    return *this;
}

XsdHarness& XsdHarness::Condition(const QString& Key, const QString& Text)
{
    Gen.Conditions.Add(Key, Text);
    return *this;
}

QString XsdHarness::Run()
{
    Gen.GenerateXML(true, m_xml);
    return m_xml;
}

QString XsdHarness::Body() const
{
    // Drops the first line, which holds the declaration, and the closing line break: from
    // "<?xml?>\r\n<R/>\r\n" the text <R/> remains.
    QString body = m_xml.mid(m_xml.indexOf(QLatin1String("\r\n")) + 2);
    body.chop(2);
    return body;
}

QStringList XsdHarness::Messages() const
{
    QStringList out;
    for (const QString& f : Findings) {
        const qsizetype at = f.indexOf(QLatin1String("Komunikat: "));
        // 11 is the length of "Komunikat: ". A finding without that mark is kept whole, and just
        // one final dot is dropped.
        QString m = at < 0 ? f : f.mid(at + 11);
        if (m.endsWith(u'.'))
            m.chop(1);
        out.append(m);
    }
    return out;
}

static void collect(void* sink, xmlErrorPtr error)
{
    // The sink is the error list handed over with the callback. libxml2 ends its messages with a
    // line break, which trimmed() removes.
    if (error && error->message)
        static_cast<QStringList*>(sink)->append(QString::fromUtf8(error->message).trimmed());
}

Verdict libxmlValidate(const QByteArray& Schema, const QByteArray& Document, const QString& SchemaPath)
{
    Verdict v;
    // With a SchemaPath the bytes in Schema are not used at all.
    xmlSchemaParserCtxtPtr pc = SchemaPath.isEmpty()
                                    ? xmlSchemaNewMemParserCtxt(Schema.constData(), static_cast<int>(Schema.size()))
                                    : xmlSchemaNewParserCtxt(QFile::encodeName(SchemaPath).constData());
    xmlSchemaSetParserStructuredErrors(pc, collect, &v.errors);
    xmlSchemaPtr schema = xmlSchemaParse(pc);
    xmlSchemaFreeParserCtxt(pc);
    if (!schema) {
        // Put in front, so the reasons gathered while parsing follow it.
        v.errors.prepend(QStringLiteral("schema not compiled"));
        return v;
    }
    xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(vc, collect, &v.errors);
    xmlDocPtr doc = xmlReadMemory(Document.constData(), static_cast<int>(Document.size()), "doc.xml", nullptr,
                                  XML_PARSE_NONET);
    // A document that is not well-formed gives a null doc and counts as invalid. The collector
    // sits on the schema contexts only, so in that case errors may be empty. From the validation,
    // 0 alone means valid.
    v.valid = doc && xmlSchemaValidateDoc(vc, doc) == 0;
    if (doc)
        xmlFreeDoc(doc);
    // The context refers to the schema, so it goes first.
    xmlSchemaFreeValidCtxt(vc);
    xmlSchemaFree(schema);
    return v;
}
