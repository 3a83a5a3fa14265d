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
    TBatchReadReport report;
    const TOpenResult opened = OpenBatchText(set, text.Lines, {.Calculate = true}, &report);
    EXPECT_TRUE(opened.Ok()) << opened.Message.toStdString();
    const TCalculatedCheck check = CheckCalculatedSet(set);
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
    for (const size_t c : Order) {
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
        lines << Alone[c].lines;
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
