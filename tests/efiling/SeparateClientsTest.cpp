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
#include <utility>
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

// The lines of the findings that refuse Text (status 1), on the batch road and on edekxml's,
// each sorted.
std::pair<QStringList, QStringList> refusals(const QByteArray& Text)
{
    RegisterAllTaxUnits();
    InstallAttachmentTable();
    std::pair<QStringList, QStringList> lines;
    TBatchText text = DecodeBatchText(Text, QStringLiteral("klienci.txt"));
    ScriptedUi ui;
    TDocumentSet batch;
    TBatchReadReport report;
    OpenBatchText(batch, text.Lines, {.Calculate = true}, &report);
    for (const TBatchFindingGroup& g : std::as_const(report.Findings))
        if (g.Status == 1)
            lines.first << g.Lines;
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/klienci-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("klienci.txt"));
    EXPECT_TRUE(WriteFileBytes(path, Text));
    TDeclarationSet declarations;
    EXPECT_TRUE(declarations.LoadFile(path)) << declarations.Error.toStdString();
    for (const TBatchFindingGroup& g : std::as_const(declarations.Findings))
        if (g.Status == 1)
            lines.second << g.Lines;
    lines.first.sort();
    lines.second.sort();
    return lines;
}

// "Bloki 2 (PIT38_8, ID=ON) i 4 (PIT39_4, ID=ONA)": the blocks of Text under the two IDs, as
// a finding names them, in the order of the text.
QString blocksNamed(const QByteArray& Text, const QString& First, const QString& Second)
{
    static const QRegularExpression symbol(QStringLiteral("ProjectSymbol=(\\w+)")), id(QStringLiteral("\\nID=([^\\r\\n]+)"));
    QStringList names;
    const std::vector<QByteArray> blocks = DataTextBlocks(Text);
    for (size_t b = 0; b < blocks.size(); ++b) {
        const QString block = QString::fromLatin1(blocks[b]);
        const QString blockId = id.match(block).captured(1);
        if (blockId == First || blockId == Second)
            names << BatchBlockName(qsizetype(b), symbol.match(block).captured(1), blockId);
    }
    EXPECT_EQ(names.size(), 2) << First.toStdString() << ", " << Second.toStdString();
    return names.size() == 2 ? QStringLiteral("Bloki %1 i %2").arg(names[0], names[1]) : QString();
}

// Text with From replaced by To, which must be there.
QByteArray replaced(QByteArray Text, const char* From, const char* To)
{
    EXPECT_TRUE(Text.contains(From)) << From;
    return Text.replace(From, To);
}

// Every client of Clients beside every other one, in both orders, on both roads, as alone.
void expectEveryPairAsAlone(const std::vector<OfficeClient>& Clients)
{
    const std::vector<RoadResult> batchAlone = aloneOn(batchRoad, Clients);
    const std::vector<RoadResult> xmlAlone = aloneOn(xmlRoad, Clients);
    for (size_t first = 0; first < Clients.size() && !testing::Test::HasFailure(); ++first)
        for (size_t second = 0; second < Clients.size(); ++second)
            if (first != second) {
                expectEachAsAlone(batchRoad, Clients, batchAlone, {first, second});
                expectEachAsAlone(xmlRoad, Clients, xmlAlone, {first, second});
            }
}

// The README's joint PIT-37 of Jan and Anna (her PESEL in 2), under ID=MALZONKOWIE.
QByteArray jointReturn()
{
    for (const ReadmeExample& e : ReadmeExamples())
        if (e.set.contains("\n2=91020200028"))
            return replaced(e.set, "[FormulData]", "[PARAM]\r\nID=MALZONKOWIE\r\n[FormulData]");
    ADD_FAILURE() << "the README shows no joint PIT-37";
    return {};
}

} // namespace

// An office makes a new client by copying one it has. A PIT-39 linked to another person's
// PIT-38 (a linked pair copied as a template) would take that person's PESEL, name and address;
// a client pasted again under new IDs, or a wife in a couple's joint PIT-37 and in a PIT-37 of
// her own, would be two declarations of one person, her income taxed twice. In every order of
// the clients, beside another client, each is refused (status 1) on the batch road and on
// edekxml's, before any calculation, with a line naming both blocks.
TEST(SeparateClients, AClientCopiedFromAnotherIsRefusedInEveryOrder)
{
    const std::vector<OfficeClient> all = OfficeClients();
    const OfficeClient& trader = all[3];
    const QByteArray withPitO = all[1].text;
    const QByteArray couple = jointReturn();
    const QByteArray pit38 = "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT38_8\r\n[PARAM]\r\nID=ON\r\n[FormulData]\r\n"
                             "1=90010100009\r\n6=01\r\n7=KOWALSKI\r\n8=JAN\r\n20=25000\r\n21=15000\r\n30=19\r\n[ENDDATA]\r\n";
    const QByteArray pit39 = "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT39_4\r\n[PARAM]\r\nID=ONA\r\nLDID1=ON\r\n"
                             "[FormulData]\r\n1=91020200028\r\n6=01\r\n7=NOWAK\r\n8=ANNA\r\n320=100000\r\n421=60000\r\n"
                             "[ENDDATA]\r\n";
    const QByteArray herOwn = "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT37_18\r\n[PARAM]\r\nID=ANNA\r\n[FormulData]\r\n"
                              "1=91020200028\r\n6=01\r\n11=KOWALSKA\r\n12=ANNA\r\n37=30000\r\n438=1335\r\n[ENDDATA]\r\n";
    const QByteArray pasted =
        replaced(replaced(replaced(withPitO, "ID=ZEZNANIE", "ID=KOPIA"), "MDID1=ZEZNANIE", "MDID1=KOPIA"), "ID=ULGI",
                 "ID=KOPIA-ULGI");
    const struct {
        const char* name;
        std::vector<QByteArray> clients;
        QString first, second;
        QString says;
    } cases[] = {
        {"a PIT-39 linked to another person's PIT-38", {pit38, pit39, trader.text}, QStringLiteral("ON"),
         QStringLiteral("ONA"),
         QStringLiteral(" są powiązane (LDID) jak zeznania jednej osoby, a podają różne numery PESEL: ")},
        {"a client pasted twice", {withPitO, pasted, trader.text}, QStringLiteral("ZEZNANIE"), QStringLiteral("KOPIA"),
         QStringLiteral(" to dwa zeznania PIT37_18 jednej osoby (PESEL 90010100009 w poz. 1 obu)")},
        {"a wife in the joint return and in her own", {couple, herOwn, trader.text}, QStringLiteral("MALZONKOWIE"),
         QStringLiteral("ANNA"), QStringLiteral(" to dwa zeznania PIT37_18 jednej osoby (PESEL 91020200028 w poz. ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<size_t> order(c.clients.size());
        std::iota(order.begin(), order.end(), 0);
        do {
            QByteArray text;
            for (const size_t i : order)
                text += c.clients[i];
            SCOPED_TRACE(text.toStdString());
            const QString line = blocksNamed(text, c.first, c.second) + c.says;
            const auto [batch, xml] = refusals(text);
            const auto told = [&](const QStringList& Lines) {
                return std::any_of(Lines.begin(), Lines.end(), [&](const QString& L) { return L.startsWith(line); });
            };
            EXPECT_TRUE(told(batch)) << line.toStdString() << "\n" << batch.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(xml.join(QLatin1Char('\n')).toStdString(), batch.join(QLatin1Char('\n')).toStdString());
        } while (std::next_permutation(order.begin(), order.end()) && !HasFailure());
    }
}

// One person's returns that are no copy: a couple's joint PIT-37 beside the wife's PIT-38 (another
// form), the husband's PIT-36 beside it (PIT-36 and PIT-37 are two forms), and his PIT-37 filed
// again as a correction (box 2 of position 10) of the joint one. Every pair, in both orders,
// gives each as its text alone.
TEST(SeparateClients, OnePersonsReturnsOfOtherFormsOrCorrectedComeOutAsAlone)
{
    const std::vector<OfficeClient> all = OfficeClients();
    const std::vector<OfficeClient> clients{
        {"the couple's joint PIT-37", jointReturn()},
        {"her PIT-38 with a PIT/ZG", replaced(all[5].text, "1=5260250995", "1=91020200028")},
        {"his PIT-36 with a PIT/B", replaced(all[3].text, "1=1234567883", "1=90010100009")},
        {"his PIT-37 corrected", ReadFileBytes(FixturePath(QStringLiteral("edeklaracje/pit37_correction.txt")))},
    };
    ASSERT_TRUE(clients[3].text.contains("\n1=90010100009") && clients[3].text.contains("\n10=001"));
    expectEveryPairAsAlone(clients);
}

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
    expectEveryPairAsAlone(clients);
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

// The lines of what the check of a set's text refuses (status 1), on the batch road or on
// edekxml's.
QStringList refusedOn(bool Xml, const QByteArray& Text)
{
    QList<TBatchFindingGroup> findings;
    if (Xml) {
        QTemporaryDir dir(TestRootDir() + QStringLiteral("/klienci-XXXXXX"));
        const QString path = dir.filePath(QStringLiteral("klienci.txt"));
        EXPECT_TRUE(WriteFileBytes(path, Text));
        TDeclarationSet set;
        EXPECT_TRUE(set.LoadFile(path)) << set.Error.toStdString();
        findings = set.Findings;
    } else {
        RegisterAllTaxUnits();
        InstallAttachmentTable();
        TBatchText text = DecodeBatchText(Text, QStringLiteral("klienci.txt"));
        ScriptedUi ui;
        TDocumentSet set;
        TBatchReadReport report;
        EXPECT_TRUE(OpenBatchText(set, text.Lines, {.Calculate = true}, &report).Ok());
        findings = report.Findings;
    }
    QStringList lines;
    for (const TBatchFindingGroup& g : std::as_const(findings))
        if (g.Status == 1)
            lines << g.Lines;
    return lines;
}

// Text with each of Replaced replaced, every one of them found.
QByteArray replaced(QByteArray Text, std::initializer_list<std::pair<const char*, const char*>> Replaced)
{
    for (const auto& [from, to] : Replaced) {
        EXPECT_TRUE(Text.contains(from)) << from;
        Text.replace(from, to);
    }
    return Text;
}

// The README's couple filing apart: Jan's PIT-37 (ON), Anna's linked to it (ONA), their PIT/D
// tied to his return (ODSETKI).
QByteArray readmeCouple()
{
    for (const ReadmeExample& e : ReadmeExamples())
        if (e.set.contains("ALIAS=PIT37_18_M"))
            return e.set;
    ADD_FAILURE() << "the README shows no couple filing apart";
    return {};
}

// Whether a line of Lines holds every one of Parts.
bool toldWith(const QStringList& Lines, std::initializer_list<const char*> Parts)
{
    return std::any_of(Lines.begin(), Lines.end(), [&](const QString& L) {
        return std::all_of(Parts.begin(), Parts.end(), [&](const char* P) { return L.contains(QString::fromUtf8(P)); });
    });
}

} // namespace

// An office makes a client by copying one it has: a second couple copied from the README's, every
// ID changed but the wife's LDID1, left naming the first couple's husband, their PIT/D tied to
// her. The first couple's group would hold two wives' returns (Jan's tax counted with the other
// couple's PIT/D, his spouse named by the other wife's PESEL): in every order of the clients,
// with two more clients beside them, both roads refuse the text before any calculation, naming
// both wives' blocks.
TEST(SeparateClients, ACoupleCopiedWithTheWifesLinkLeftIsRefusedInEveryOrder)
{
    const QByteArray couple = readmeCouple();
    const QByteArray copied = replaced(couple, {{"ID=ON\r\n", "ID=ON2\r\n"},
                                                {"ID=ONA\r\n", "ID=ONA2\r\n"},
                                                {"ID=ODSETKI\r\n", "ID=ODSETKI2\r\n"},
                                                {"MDID1=ON\r\n", "MDID1=ONA2\r\n"},
                                                {"1=90010100009\r\n", "1=85050512347\r\n"},
                                                {"1=91020200028\r\n", "1=88060601243\r\n"},
                                                {"11=KOWALSKI\r\n", "11=NOWAK\r\n"},
                                                {"11=KOWALSKA\r\n", "11=NOWAK\r\n"}});
    const std::vector<OfficeClient> all = OfficeClients();
    const std::vector<QByteArray> clients{couple, copied, all[1].text, all[3].text};
    std::vector<size_t> order(clients.size());
    std::iota(order.begin(), order.end(), 0);
    int orders = 0;
    do {
        QByteArray text;
        for (const size_t c : order)
            text += clients[c];
        for (const bool xml : {false, true}) {
            SCOPED_TRACE(testing::Message() << (xml ? "edekxml" : "DTX=") << ", order " << order[0] << order[1]
                                            << order[2] << order[3]);
            const QStringList lines = refusedOn(xml, text);
            EXPECT_TRUE(toldWith(lines, {"(PIT37_18, ID=ONA)", "(PIT37_18, ID=ONA2)",
                                         "powiązane (LDID) jak zeznania jednej osoby (ALIAS=PIT37_18_M i "
                                         "ALIAS=PIT37_18_M)",
                                         "LDID1=ON"}))
                << lines.join(QLatin1Char('\n')).toStdString();
        }
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()) && !HasFailure());
    EXPECT_TRUE(HasFailure() || orders == 24);
}

// A wife's return linked to no return of her husband, written after other clients: of several
// returns that could be her husband's, the line names none (an office's other client is no
// husband to link to), and never a client's return that has its spouse's already; alone with
// her husband's, it names his. A link mistyped is told as naming no block, quoted, and is the
// one to mend.
TEST(SeparateClients, AnUnlinkedWifeIsAdvisedNoOtherClientsReturn)
{
    const QByteArray couple = readmeCouple();
    const std::vector<QByteArray> blocks = DataTextBlocks(couple);
    ASSERT_EQ(blocks.size(), 3u);
    // her block first, then his and the PIT/D: the block before hers is another client's
    const QByteArray unlinked = replaced(blocks[1], {{"LDID1=ON\r\n", ""}}) + blocks[0] + blocks[2];
    const QByteArray mistyped = replaced(couple, {{"LDID1=ON\r\n", "LDID1=ONN\r\n"}});
    const std::vector<OfficeClient> all = OfficeClients();
    // a client filing alone, and a couple whose wife's returns are linked to her husband's
    const std::vector<QByteArray> others{all[1].text, all[7].text};
    const struct {
        const char* name;
        QByteArray client;
        const char* alone;
        const char* beside;
    } cases[] = {
        {"her link left out", unlinked, "Powiąż je z zeznaniem współmałżonka, blokiem 2 (PIT37_18, ID=ON): wpisz w [PARAM] LDID1=ON.",
         "Powiąż je z zeznaniem współmałżonka: wpisz w [PARAM] LDID1= i ID jego zeznania."},
        {"her link mistyped", mistyped,
         "(LDID1=\"ONN\" nie wskazuje żadnego bloku zestawu), więc program policzy je tak, jakby współmałżonka nie było "
         "(wspólny PIT/D, jego zeznania). Popraw LDID1: wpisz w nim ID zeznania współmałżonka, bloku 1 (PIT37_18, ID=ON) "
         "(LDID1=ON).",
         "(LDID1=\"ONN\" nie wskazuje żadnego bloku zestawu), więc program policzy je tak, jakby współmałżonka nie było "
         "(wspólny PIT/D, jego zeznania). Popraw LDID1: wpisz w nim ID zeznania współmałżonka."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList alone = refusedOn(false, c.client);
        EXPECT_TRUE(toldWith(alone, {"Blok ", " (PIT37_18, ID=ONA): ALIAS=PIT37_18_M to zeznanie małżonka", c.alone}))
            << alone.join(QLatin1Char('\n')).toStdString();
        std::vector<QByteArray> clients = others;
        clients.push_back(c.client);
        std::vector<size_t> order{0, 1, 2};
        do {
            QByteArray text;
            for (const size_t o : order)
                text += clients[o];
            for (const bool xml : {false, true}) {
                SCOPED_TRACE(testing::Message() << (xml ? "edekxml" : "DTX=") << ", order " << order[0] << order[1]
                                                << order[2]);
                const QStringList lines = refusedOn(xml, text);
                EXPECT_TRUE(toldWith(lines, {" (PIT37_18, ID=ONA): ALIAS=PIT37_18_M to zeznanie małżonka", c.beside}))
                    << lines.join(QLatin1Char('\n')).toStdString();
            }
        } while (std::next_permutation(order.begin(), order.end()) && !HasFailure());
    }
}

// A block tied or linked to itself, or a return to its own PIT/O, is refused and told as such
// (the tie would be dropped in silence, or leave the return its PIT/O's attachment, calculated
// by nobody); of many blocks under one alias the line names the first few and their count.
TEST(SeparateClients, TiesToItselfAndManyBlocksUnderOneAliasAreTold)
{
    const std::vector<OfficeClient> all = OfficeClients();
    const QByteArray client = all[1].text;
    ASSERT_TRUE(client.contains("ID=ZEZNANIE\r\n") && client.contains("ID=ULGI\r\n"));
    const std::vector<QByteArray> blocks = DataTextBlocks(client);
    ASSERT_EQ(blocks.size(), 2u);
    QByteArray many = blocks[0];
    for (int i = 0; i < 50; ++i)
        many += replaced(blocks[1], {{"ID=ULGI\r\n", QStringLiteral("ID=ULGI%1\r\n").arg(i).toLatin1().constData()}});
    const struct {
        const char* name;
        QByteArray text;
        const char* line;
    } cases[] = {
        {"a return linked to itself", replaced(client, {{"ID=ZEZNANIE\r\n", "ID=ZEZNANIE\r\nLDID1=ZEZNANIE\r\n"}}),
         "Blok 1 (PIT37_18, ID=ZEZNANIE): LDID1=ZEZNANIE wskazuje ten sam blok, a blok nie może być powiązany sam ze "
         "sobą ani ze swoim załącznikiem"},
        {"a return linked to its PIT/O", replaced(client, {{"ID=ZEZNANIE\r\n", "ID=ZEZNANIE\r\nLDID1=ULGI\r\n"}}),
         "Blok 1 (PIT37_18, ID=ZEZNANIE): LDID1=ULGI wskazuje blok 2 (PITO_18A, ID=ULGI), załącznik dołączony (MDID) do "
         "tego zeznania"},
        {"a return tied to its PIT/O", replaced(client, {{"ID=ZEZNANIE\r\n", "ID=ZEZNANIE\r\nMDID1=ULGI\r\n"}}),
         "Blok 1 (PIT37_18, ID=ZEZNANIE): MDID1=ULGI wskazuje blok 2 (PITO_18A, ID=ULGI), załącznik dołączony (MDID) do "
         "tego zeznania, a blok nie może być dołączony sam do siebie ani do swojego załącznika"},
        {"a PIT/O tied to itself", replaced(client, {{"MDID1=ZEZNANIE\r\n", "MDID1=ULGI\r\n"}}),
         "Blok 2 (PITO_18A, ID=ULGI): MDID1=ULGI wskazuje ten sam blok, a blok nie może być dołączony sam do siebie ani "
         "do swojego załącznika, więc program pominąłby to, co wpisano. Wpisz w MDID1 identyfikator (ID) zeznania, do "
         "którego załącznik należy."},
        {"fifty PIT/O under one alias", many,
         "Bloki 2 (PITO_18A, ID=ULGI0), 3 (PITO_18A, ID=ULGI1), 4 (PITO_18A, ID=ULGI2), 5 (PITO_18A, ID=ULGI3), 6 "
         "(PITO_18A, ID=ULGI4) i jeszcze 45 (wszystkich: 50) dołączone do PIT37_18 (ID=ZEZNANIE) mają ten sam "
         "ALIAS=PITO_Z1"},
    };
    for (const auto& c : cases)
        for (const bool xml : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (xml ? ", edekxml" : ", DTX="));
            const QStringList lines = refusedOn(xml, c.text);
            EXPECT_TRUE(toldWith(lines, {c.line})) << lines.join(QLatin1Char('\n')).toStdString();
            EXPECT_FALSE(toldWith(lines, {"nie wskazuje żadnego bloku"})) << lines.join(QLatin1Char('\n')).toStdString();
            for (const QString& line : lines)
                EXPECT_LT(line.size(), 1000) << line.left(200).toStdString();
        }
}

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
        {"a position the form lacks", replaced(other, {{"\n37=60000", "\n37=60000\r\n999=5"}}),
         "%1 poz. 999: \"5\" - formularz nie ma takiej pozycji"},
        {"a position given twice", replaced(other, {{"\n41=5000", "\n41=5000\r\n41=4000"}}),
         "%1 poz. 41: podana 2 razy (\"5000\", \"4000\") - wczytano ostatni wpis, \"4000\"."},
        {"a value cut at a blank", replaced(other, {{"\n37=60000", "\n37=60 000"}}), "%1 poz. 37: \"60 000\" - wczytano tylko \"60\""},
        {"a value cut at a comma", replaced(other, {{"\n37=60000", "\n37=60000,50"}}),
         "%1 poz. 37: \"60000,50\" - wczytano tylko \"60000\""},
        {"an unreadable value", replaced(other, {{"\n37=60000", "\n37=\"64.800,00\""}}), "%1 poz. 37: \"64.800,00\" - "},
        {"an entry the calculation replaces", replaced(other, {{"\n37=60000", "\n37=60000\r\n118=1"}}),
         "%1 poz. 118: \"1\" - pozycję oblicza program"},
        {"an error of the return", replaced(other, {{"\n1=85050512347", "\n1=85050512348"}}),
         "błąd - %1 poz. 1: W poz.1 numer PESEL podatnika zawiera nieprawidłową cyfrę kontrolną."},
        {"an error of the attachment", replaced(other, {{"\n91=06231012340", "\n91=06231012341"}}),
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
    const QByteArray faulty = replaced(clean, {{"ID=PIT37-ALONE", "ID=KLIENT2"}, {"\n1=90010100009", "\n1=90010100008"},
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
