// The declaration XML generator: a generated form schema of 1,000 elements typed with the
// common types (read with its four imported files and resolved), its generation with
// constant answers, and the display formatting of a 200 KB document. Goals: 20 ms, 20 ms and
// 10 ms; a return is generated once per sending, so these keep the sending dialog snappy.

#include "base/Seams.h"
#include "efiling/core/QelXSDXML.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <map>

namespace {

// formSchema picks from this list with i % 8, so the number of entries and that modulus have to
// change together. P_1 gets the first type, P_8 the last and P_9 the first again.
const char* const kTypes[] = {"etd:TKwota2Nieujemna", "etd:TKwotaC", "etd:TNrNIP", "etd:TZnakowy", "etd:TWybor1_2",
                              "etd:TData", "etd:TKwotaCNieujemna", "etd:TProcentowy"};

// Numbers the P_ elements through the whole form instead of restarting in each group: with 1000
// elements, Czesc0 holds P_1 to P_100 and Czesc1 starts at P_101. Setup::wire builds its value
// paths by the same rule.
QByteArray formSchema(int Elements)
{
    QByteArray s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                   "<xsd:schema xmlns=\"urn:form\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                   "xmlns:etd=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/\" "
                   "targetNamespace=\"urn:form\" elementFormDefault=\"qualified\">"
                   "<xsd:import namespace=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/\" "
                   "schemaLocation=\"StrukturyDanych_v4-0E.xsd\"/>"
                   "<xsd:element name=\"Deklaracja\"><xsd:complexType><xsd:sequence>"
                   "<xsd:element name=\"Podmiot1\" type=\"etd:TOsobaFizyczna\"/>";
    // The last group may be short: 250 elements give three groups, the third with P_201 to P_250.
    // Zero elements give no group at all.
    for (int group = 0; group * 100 < Elements; ++group) {
        s += "<xsd:element name=\"Czesc" + QByteArray::number(group) + "\"><xsd:complexType><xsd:sequence>";
        // Where i is divisible by 3 the element is optional (P_1, P_4, P_7 and so on), which makes
        // 334 of 1000.
        for (int i = group * 100; i < std::min(Elements, group * 100 + 100); ++i)
            s += "<xsd:element name=\"P_" + QByteArray::number(i + 1) + "\" type=\"" + kTypes[i % 8] + "\"" +
                 (i % 3 == 0 ? " minOccurs=\"0\"" : "") + "/>";
        s += "</xsd:sequence></xsd:complexType></xsd:element>";
    }
    s += "</xsd:sequence></xsd:complexType></xsd:element></xsd:schema>";
    return s;
}

struct Setup {
    std::map<QString, QByteArray> files;
    Setup()
    {
        const QDir fixtures(QStringLiteral(TAVO_FIXTURES_DIR "/efiling"));
        // The bare file name is the key, because the schema callback in wire looks files up by
        // exactly the name it is asked for. A missing fixture ends the process.
        for (const char* name : {"StrukturyDanych_v4-0E.xsd", "ElementarneTypyDanych_v4-0E.xsd",
                                 "KodyUrzedowSkarbowych_v4-0E.xsd", "KodyKrajow_v4-1E.xsd"}) {
            QFile f(fixtures.filePath(QLatin1String(name)));
            if (!f.open(QIODevice::ReadOnly))
                qFatal("missing fixture %s", name);
            files[QLatin1String(name)] = f.readAll();
        }
        files[QStringLiteral("form.xsd")] = formSchema(1000);
    }
    // The schema callback captures this, so the Setup has to outlive the generator; the static
    // object in setup() does.
    void wire(TQelXSDXML& gen) const
    {
        gen.Active = true;
        gen.UnboundedValue = 50;
        gen.XSDFileName = QStringLiteral("form.xsd");
        // An unknown name leaves stream as it came in.
        gen.OnGetXSDStream = [this](TQelXSDXML*, const QString& url, std::optional<QByteArray>& stream) {
            const auto it = files.find(url);
            if (it != files.end())
                stream = it->second;
        };
        // The answer depends on the type number alone, so repeated runs get the same values.
        gen.OnGetValue = [](TXSDClass*, const QString&, quint16 type, int, bool&, QVariant& value) {
            if (type == 7)
                value = QDate(2012, 4, 30);
            else if (type == 6 || type == 5)
                value = 1234.5;
            else if (type == 256)
                value = QStringLiteral("5261040828");
            else
                value = qint64(1);
        };
        gen.OnGetCondition = [](TXSDClass*, const QString&, int, bool& use) { use = true; };
        // (i - 1) / 100 repeats the grouping of formSchema: P_100 lies under Czesc0, P_101 under
        // Czesc1. A change of the group size or the element count there has to be made here too.
        for (int i = 1; i <= 1000; ++i)
            gen.Values.Add(QStringLiteral("Deklaracja.Czesc%1.P_%2").arg((i - 1) / 100).arg(i), QStringLiteral("v"));
    }
};

const Setup& setup()
{
    // Built on the first call, which the benchmarks make before their timed loops, so reading the
    // fixtures is not measured.
    static const Setup s;
    return s;
}

void BM_ReadAndResolve(benchmark::State& state)
{
    const Setup& s = setup();
    for (auto _ : state) {
        // A new generator each round makes the schema be read again; its wiring, with the 1000
        // added values, and its destruction are timed as well.
        TQelXSDXML gen;
        s.wire(gen);
        QString xml;
        gen.GenerateXML(false, xml);
        benchmark::DoNotOptimize(gen.Model().Root.get());
    }
}
BENCHMARK(BM_ReadAndResolve)->Unit(benchmark::kMillisecond);

void BM_Generate(benchmark::State& state)
{
    TQelXSDXML gen;
    setup().wire(gen);
    QString xml;
    // Done once outside the timing; the loop then repeats only BuildXML on the same generator.
    gen.GenerateXML(false, xml);
    for (auto _ : state) {
        gen.BuildXML(xml);
        benchmark::DoNotOptimize(xml.size());
    }
    state.counters["bytes"] = static_cast<double>(xml.toUtf8().size());
}
BENCHMARK(BM_Generate)->Unit(benchmark::kMillisecond);

void BM_FormatXML(benchmark::State& state)
{
    QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Deklaracja xmlns=\"urn:form\">");
    // Stops at the first size of 204800 characters or more, before the closing tag is added. Rows
    // 0, 50, 100 and so on also carry an empty element.
    for (int i = 0; doc.size() < 200 * 1024; ++i)
        doc += QStringLiteral("<Czesc><P_%1>1234.50</P_%1><Opis kod=\"%1\">Tekst pozycji %1</Opis>%2</Czesc>")
                   .arg(QString::number(i), i % 50 == 0 ? QStringLiteral("<Pusty/>") : QString());
    doc += QStringLiteral("</Deklaracja>\r\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(TQelXSDXML::FormatXML(doc, true, true).size());
    // size() counts UTF-16 units, which equal bytes here because the document is pure ASCII.
    state.counters["bytes"] = static_cast<double>(doc.size());
}
BENCHMARK(BM_FormatXML)->Unit(benchmark::kMillisecond);

} // namespace
