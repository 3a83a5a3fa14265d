// An office keeps several clients' returns in one set's data text: each client comes out of
// the batch road and of the declaration XML as its own text alone would, whoever comes before
// it or after it. A return finds only the documents related to it (its attachments, the
// returns linked to it and theirs), and the findings of a couple's linked returns stay.

#include "DocumentState.h"
#include "EDeklaracjeTestSupport.h"
#include "TestSupport.h"

#include "declarations/NewDeclarationModel.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/document/FormulDocList.h"
#include "sets/BatchRun.h"
#include "sets/BatchText.h"
#include "sets/DocumentSet.h"
#include "taxforms/RegisterUnits.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

namespace {

// What one road gives for a set: each document's state and each return's declaration, by ID,
// and every line it lists (the headings aside), sorted.
struct RoadResult {
    std::map<QString, QStringList> documents;
    std::map<QString, QString> declarations;
    QStringList lines;
};

// A set's text as DTX= CALC=1 reads, calculates and checks it.
RoadResult batchRoad(const QByteArray& Text)
{
    // the forms' units and the attachments' table, as the program starts them
    RegisterAllTaxUnits();
    InstallAttachmentTable();
    RoadResult result;
    TBatchText text = DecodeBatchText(Text, QStringLiteral("klienci.txt"));
    EXPECT_EQ(text.Error, QString());
    // the batch road asks nothing: a message box would be a finding it failed to list
    ScriptedUi ui;
    TDocumentSet set;
    TBatchCheck textCheck(text.Lines, QStringLiteral("klienci.txt"));
    TBatchReadReport report;
    const TOpenResult opened = OpenBatchText(set, text.Lines, {.Calculate = true}, &report, &textCheck);
    EXPECT_TRUE(opened.Ok()) << opened.Message.toStdString();
    const TCalculatedCheck check = CheckCalculatedSet(set, textCheck.Names());
    for (const TBatchFindingGroup& g : std::as_const(report.Findings))
        result.lines << g.Lines;
    result.lines << report.Replaced << check.Errors << check.Warnings;
    result.lines.sort();
    for (int i = 0; i < set.Documents().Count(); ++i)
        result.documents[set.Documents().GetData(i)->GetID()] = DocumentState(set.Documents().GetData(i));
    EXPECT_EQ(ui->shown.size(), 0u) << ui->shown.front().text.toStdString();
    return result;
}

// The same text as edekxml reads it: the set calculated, the declaration of every return
// generated, then the set checked.
RoadResult xmlRoad(const QByteArray& Text)
{
    RoadResult result;
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/klienci-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("klienci.txt"));
    EXPECT_TRUE(WriteFileBytes(path, Text));
    TDeclarationSet set;
    EXPECT_TRUE(set.LoadFile(path)) << set.Error.toStdString();
    set.Calculate();
    for (TFormulData* r : set.MainReturns()) {
        ScriptedQuestions questions;
        TSelectFormulToSendCore core(&questions);
        const TReturnXml xml = core.GenerateReturn(r);
        result.declarations[r->GetID()] = (QStringList{xml.XML} << xml.XMLErrors << questions.Asked).join(QLatin1Char('\n'));
    }
    const TCalculatedCheck check = set.Check();
    for (const TBatchFindingGroup& g : std::as_const(set.Findings))
        result.lines << g.Lines;
    result.lines << set.Replaced << check.Errors << check.Warnings;
    result.lines.sort();
    for (const auto& d : set.Documents())
        result.documents[d->GetID()] = DocumentState(d.get());
    return result;
}

// The clients each alone, on one road.
std::vector<RoadResult> aloneOn(RoadResult (*Road)(const QByteArray&), const std::vector<OfficeClient>& Clients)
{
    std::vector<RoadResult> alone;
    for (const OfficeClient& client : Clients)
        alone.push_back(Road(client.text));
    return alone;
}

// The clients of Order in one text, on Road: every client's documents and declarations as
// they are alone, and the lines of the clients alone, every one and no other.
void expectEachAsAlone(RoadResult (*Road)(const QByteArray&), const std::vector<OfficeClient>& Clients,
                       const std::vector<RoadResult>& Alone, const std::vector<size_t>& Order)
{
    QByteArray text;
    std::string names;
    // the number of the blocks before each client's: its lines alone name its blocks from 1
    std::map<size_t, int> before;
    for (const size_t c : Order) {
        before[c] = int(text.count("[BEGINDATA]"));
        text += Clients[c].text;
        names += std::string(names.empty() ? "" : ", then ") + Clients[c].name;
    }
    SCOPED_TRACE(names);
    const RoadResult together = Road(text);
    QStringList lines;
    size_t documents = 0, declarations = 0;
    for (const size_t c : Order) {
        SCOPED_TRACE(Clients[c].name);
        for (const auto& [id, state] : Alone[c].documents) {
            const auto it = together.documents.find(id);
            ASSERT_NE(it, together.documents.end()) << id.toStdString();
            EXPECT_EQ(it->second.join(QLatin1Char('\n')).toStdString(), state.join(QLatin1Char('\n')).toStdString())
                << "the document " << id.toStdString();
        }
        for (const auto& [id, xml] : Alone[c].declarations) {
            const auto it = together.declarations.find(id);
            ASSERT_NE(it, together.declarations.end()) << id.toStdString();
            EXPECT_EQ(it->second.toStdString(), xml.toStdString()) << "the declaration of " << id.toStdString();
        }
        documents += Alone[c].documents.size();
        declarations += Alone[c].declarations.size();
        lines << LinesAfterBlocks(Alone[c].lines, before[c]);
    }
    EXPECT_EQ(together.documents.size(), documents);
    EXPECT_EQ(together.declarations.size(), declarations);
    lines.sort();
    EXPECT_EQ(together.lines.join(QLatin1Char('\n')).toStdString(), lines.join(QLatin1Char('\n')).toStdString());
}

} // namespace

// Four clients in each of their 24 orders: two PIT-37 clients with a PIT/O each (the second
// took the first one's relief, or lost a child to it), a trader whose PIT/B and PIT/O a return
// after it took, and a couple whose linked returns lost each other's findings.
TEST(SeparateClients, EveryOrderOfFourGivesEachClientWhatItsTextAloneGives)
{
    const std::vector<OfficeClient> all = OfficeClients();
    const std::vector<OfficeClient> clients{all[1], all[2], all[4], all[7]};
    const std::vector<RoadResult> batchAlone = aloneOn(batchRoad, clients);
    const std::vector<RoadResult> xmlAlone = aloneOn(xmlRoad, clients);
    std::vector<size_t> order(clients.size());
    std::iota(order.begin(), order.end(), 0);
    int orders = 0;
    do {
        expectEachAsAlone(batchRoad, clients, batchAlone, order);
        expectEachAsAlone(xmlRoad, clients, xmlAlone, order);
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()) && !HasFailure());
    EXPECT_TRUE(HasFailure() || orders == 24);
}

// Every client beside every other one, in both orders: a PIT-37 without attachments took the
// PIT/O of a PIT-36 before it, a trader the PIT/B of another.
TEST(SeparateClients, EveryPairGivesEachClientWhatItsTextAloneGives)
{
    const std::vector<OfficeClient> clients = OfficeClients();
    const std::vector<RoadResult> batchAlone = aloneOn(batchRoad, clients);
    const std::vector<RoadResult> xmlAlone = aloneOn(xmlRoad, clients);
    for (size_t first = 0; first < clients.size() && !HasFailure(); ++first)
        for (size_t second = 0; second < clients.size(); ++second)
            if (first != second) {
                expectEachAsAlone(batchRoad, clients, batchAlone, {first, second});
                expectEachAsAlone(xmlRoad, clients, xmlAlone, {first, second});
            }
}

// edekxml on the four in two orders: each client's return, named by its ID (the clients'
// returns of one form share their alias), is declared as from the client's text alone.
TEST(SeparateClients, EdekxmlDeclaresEachClientsReturnAsItsTextAlone)
{
    const std::vector<OfficeClient> all = OfficeClients();
    const std::vector<OfficeClient> clients{all[1], all[2], all[4], all[7]};
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/edekxml-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("klienci.txt"));
    static const QRegularExpression returnId(QStringLiteral("\\nID=([^\\r\\n]+)\\r?\\n"));
    // each return's declaration from its client's text alone
    std::vector<std::map<QString, QString>> alone(clients.size());
    for (size_t c = 0; c < clients.size(); ++c) {
        ASSERT_TRUE(WriteFileBytes(path, clients[c].text));
        for (const QByteArray& block : DataTextBlocks(clients[c].text)) {
            if (block.contains("\nMDID"))
                continue;
            const QString id = returnId.match(QString::fromLatin1(block)).captured(1);
            ASSERT_FALSE(id.isEmpty()) << block.toStdString();
            int status = -1;
            QString xml;
            const QStringList err = RunEdekxml({path, id}, status, &xml);
            ASSERT_NE(status, 2) << err.join(QLatin1Char('\n')).toStdString();
            ASSERT_TRUE(xml.contains(QStringLiteral("<Deklaracja"))) << clients[c].name;
            alone[c][id] = xml;
        }
    }
    for (const std::vector<size_t>& order : {std::vector<size_t>{0, 1, 2, 3}, std::vector<size_t>{3, 2, 1, 0}}) {
        QByteArray text;
        for (const size_t c : order)
            text += clients[c].text;
        ASSERT_TRUE(WriteFileBytes(path, text));
        for (const size_t c : order)
            for (const auto& [id, xml] : alone[c]) {
                SCOPED_TRACE(testing::Message() << clients[c].name << ", " << id.toStdString() << ", order " << order[0]
                                                << order[1] << order[2] << order[3]);
                int status = -1;
                QString together;
                RunEdekxml({path, id}, status, &together);
                EXPECT_EQ(together.toStdString(), xml.toStdString());
            }
    }
}

namespace {

// A client's text with each of Replaced's pairs replaced (each must find what it replaces).
QByteArray withEdits(QByteArray Text, std::initializer_list<std::pair<const char*, const char*>> Replaced)
{
    for (const auto& [from, to] : Replaced) {
        EXPECT_TRUE(Text.contains(from)) << from;
        Text.replace(from, to);
    }
    return Text;
}

} // namespace

// Every finding of a text of two clients of one form names its block, "Blok 3 (PIT37_18,
// ID=KLIENT2)", on the batch road and on the declaration XML's, whichever client comes first:
// a finding of each kind made in one client's return or attachment beside a clean client.
TEST(SeparateClients, EveryFindingOfTwoClientsNamesItsBlock)
{
    const std::vector<OfficeClient> all = OfficeClients();
    // the README's PIT-37 with a PIT/O (ZEZNANIE, ULGI), and one copied from it (KLIENT2, ULGI2)
    const QByteArray clean = all[1].text;
    const QByteArray other = all[2].text;
    ASSERT_TRUE(other.contains("ID=KLIENT2") && other.contains("ID=ULGI2"));
    struct Case {
        const char* name;
        QByteArray text;
        // the line, %1 the block's name
        const char* line;
        // of the client's PIT/O, not its PIT-37
        bool attachment = false;
    };
    const std::vector<Case> cases = {
        {"a position the form lacks", withEdits(other, {{"\n37=60000", "\n37=60000\r\n999=5"}}),
         "%1 poz. 999: \"5\" - formularz nie ma takiej pozycji"},
        {"a position given twice", withEdits(other, {{"\n41=5000", "\n41=5000\r\n41=4000"}}),
         "%1 poz. 41: podana 2 razy (\"5000\", \"4000\") - wczytano ostatni wpis, \"4000\"."},
        {"a value cut at a blank", withEdits(other, {{"\n37=60000", "\n37=60 000"}}), "%1 poz. 37: \"60 000\" - wczytano tylko \"60\""},
        {"a value cut at a comma", withEdits(other, {{"\n37=60000", "\n37=60000,50"}}),
         "%1 poz. 37: \"60000,50\" - wczytano tylko \"60000\""},
        {"an unreadable value", withEdits(other, {{"\n37=60000", "\n37=\"64.800,00\""}}), "%1 poz. 37: \"64.800,00\" - "},
        {"an entry the calculation replaces", withEdits(other, {{"\n37=60000", "\n37=60000\r\n118=1"}}),
         "%1 poz. 118: \"1\" - pozycję oblicza program"},
        {"an error of the return", withEdits(other, {{"\n1=85050512347", "\n1=85050512348"}}),
         "błąd - %1 poz. 1: W poz.1 numer PESEL podatnika zawiera nieprawidłową cyfrę kontrolną."},
        {"an error of the attachment", withEdits(other, {{"\n91=06231012340", "\n91=06231012341"}}),
         "błąd - %1 poz. 91: Numer PESEL dziecka w poz.91 jest nieprawidłowy.", true},
    };
    static const QRegularExpression named(QStringLiteral("^(błąd - |ostrzeżenie - )?Blok \\d+ \\((PIT37_18|PITO_18A), ID=[A-Z0-9]+\\)[ :]"));
    for (const Case& c : cases)
        for (const bool faultyFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (faultyFirst ? ", the faulty client first" : ", the faulty client second"));
            const int first = faultyFirst ? 1 : 3;
            const QString line = QString::fromUtf8(c.line).arg(c.attachment ? QStringLiteral("Blok %1 (PITO_18A, ID=ULGI2)").arg(first + 1)
                                                                             : QStringLiteral("Blok %1 (PIT37_18, ID=KLIENT2)").arg(first));
            for (RoadResult (*road)(const QByteArray&) : {batchRoad, xmlRoad}) {
                const RoadResult result = road(faultyFirst ? c.text + clean : clean + c.text);
                const QString lines = result.lines.join(QLatin1Char('\n'));
                EXPECT_TRUE(std::any_of(result.lines.cbegin(), result.lines.cend(),
                                        [&](const QString& L) { return L.startsWith(line); }))
                    << line.toStdString() << " in:\n" << lines.toStdString();
                for (const QString& l : result.lines)
                    EXPECT_TRUE(named.match(l).hasMatch()) << l.toStdString();
            }
        }
}

// edekxml names the return it declares: a clean client's return beside a faulty client's
// ends with status 0 and the XML of its text alone, nothing told of the other; the faulty
// one's is told with its own lines; the alias both returns have names neither, and is refused
// with their IDs.
TEST(SeparateClients, EdekxmlTellsTheDeclaredReturnsFindingsOnly)
{
    // a PIT-37 the sending takes, and a client copied from it with a wrong PESEL and a position
    // the form lacks
    const QByteArray clean = ReadFileBytes(FixturePath(QStringLiteral("edeklaracje/pit37_alone.txt")));
    const QByteArray faulty = withEdits(clean, {{"ID=PIT37-ALONE", "ID=KLIENT2"}, {"\n1=90010100009", "\n1=90010100008"},
                                                {"\n37=60000", "\n37=60000\n999=5"}});
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/edekxml-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("klienci.txt"));
    ASSERT_TRUE(WriteFileBytes(path, clean));
    int status = -1;
    QString alone;
    RunEdekxml({path, QStringLiteral("PIT37-ALONE")}, status, &alone);
    ASSERT_EQ(status, 0);
    for (const bool faultyFirst : {true, false}) {
        SCOPED_TRACE(faultyFirst ? "the faulty client first" : "the faulty client second");
        ASSERT_TRUE(WriteFileBytes(path, faultyFirst ? faulty + clean : clean + faulty));
        QString xml;
        QStringList err = RunEdekxml({path, QStringLiteral("PIT37-ALONE")}, status, &xml);
        err.removeAll(QString());
        EXPECT_EQ(status, 0) << err.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(err, QStringList());
        EXPECT_EQ(xml.toStdString(), alone.toStdString());

        const QString block = QStringLiteral("Blok %1 (PIT37_18, ID=KLIENT2)").arg(faultyFirst ? 1 : 2);
        err = RunEdekxml({path, QStringLiteral("KLIENT2")}, status, &xml);
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(xml.contains(QStringLiteral("<Deklaracja")));
        EXPECT_TRUE(err.contains(block + QStringLiteral(" poz. 999: \"5\" - formularz nie ma takiej pozycji; wpis pominięto w obliczeniu.")))
            << err.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("błąd - ") + block
                                 + QStringLiteral(" poz. 1: W poz.1 numer PESEL podatnika zawiera nieprawidłową cyfrę kontrolną.")))
            << err.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(err.join(QLatin1Char('\n')).contains(QStringLiteral("ID=PIT37-ALONE"))) << err.join(QLatin1Char('\n')).toStdString();

        err = RunEdekxml({path, QStringLiteral("PIT37_18")}, status, &xml);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(xml, QString());
        EXPECT_TRUE(err.contains(QStringLiteral("Alias PIT37_18 nazywa kilka zeznań zestawu (%1): podaj zamiast niego ID zeznania, "
                                                "którego deklarację zapisać.")
                                     .arg(faultyFirst ? QStringLiteral("ID=KLIENT2, ID=PIT37-ALONE") : QStringLiteral("ID=PIT37-ALONE, ID=KLIENT2"))))
            << err.join(QLatin1Char('\n')).toStdString();
    }
}
