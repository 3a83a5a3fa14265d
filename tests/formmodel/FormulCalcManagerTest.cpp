#include "formmodel/engine/FormulCalcManager.h"

#include "EngineTestUnit.h"
#include "base/QelError.h"
#include "formmodel/engine/PITUnitManager.h"

#include <QMap>
#include <QThread>

#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

using namespace EngineTest;

namespace {

class FormulCalcManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestUnits();
        ResetLog();
        ret = manager.CreateCalc(doc.get(), false);
        for (auto* a : {att1.get(), att2.get()}) {
            manager.CreateCalc(a, false);
            manager.ConnectToMainForm(a, a == att1.get() ? QStringLiteral("TESTZ_1") : QStringLiteral("TESTZ_2"),
                                      doc.get(), false);
        }
        for (int i = 0; i < manager.CalcCount(); ++i)
            manager.GetCalc(i)->OnAfterCalc = [this](TCustomFormulCalc* Calc) {
                ++runs[Calc->GetAliasSymbol()];
                depth = manager.RecalcDepth();
            };
    }

    std::unique_ptr<TFormulData> doc = MakeReturn();
    std::unique_ptr<TFormulData> att1 = MakeAttachment();
    std::unique_ptr<TFormulData> att2 = MakeAttachment();
    TFormulCalcManager manager;
    TCustomFormulCalc* ret = nullptr;
    QMap<QString, int> runs;
    int depth = -1;
};

TEST_F(FormulCalcManagerTest, EnginesAreKeptByDocumentAndAlias)
{
    EXPECT_EQ(manager.CalcCount(), 3);
    EXPECT_EQ(manager.CreateCalc(doc.get(), true), ret);
    EXPECT_EQ(manager.CalcCount(), 3);
    EXPECT_EQ(manager.FindCalcByAlias(QStringLiteral("testz_2")), manager.CalcOfData(att2.get()));
    EXPECT_EQ(manager.FindCalcForField(att1->Fields().GetField(0)), manager.CalcOfData(att1.get()));

    // a second engine under a taken alias is found by document only
    auto twin = MakeReturn();
    TCustomFormulCalc* twinCalc = manager.CreateCalc(twin.get(), false);
    EXPECT_EQ(manager.CalcOfData(twin.get()), twinCalc);
    EXPECT_EQ(manager.FindCalcByAlias(QStringLiteral("TEST_1")), ret);

    // a document that goes frees its engine
    manager.DataDestroyed(twin.get());
    EXPECT_EQ(manager.CalcOfData(twin.get()), nullptr);
}

TEST_F(FormulCalcManagerTest, CheckAllRecalculatesTheReturnAndReachesAttachmentsThroughIt)
{
    EXPECT_EQ(manager.RecalcDepth(), 0);
    manager.CheckAll(false);
    EXPECT_EQ(runs.value(QStringLiteral("TEST_1")), 1);
    // once for the verifying calculation pass, once for the verifying suggestion pass
    EXPECT_EQ(runs.value(QStringLiteral("TESTZ_1")), 2);
    EXPECT_EQ(runs.value(QStringLiteral("TESTZ_2")), 2);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(manager.RecalcDepth(), 0);
    EXPECT_TRUE(Log().Calls.contains(QStringLiteral("TESTZ_1:6")));
}

TEST_F(FormulCalcManagerTest, CheckDocumentRecalculatesOneDocumentWithItsRelatedOnes)
{
    manager.CheckDocument(att1.get(), false);
    EXPECT_EQ(runs.value(QStringLiteral("TESTZ_1")), 1);
    EXPECT_EQ(runs.value(QStringLiteral("TEST_1")), 2);
    auto loose = MakeAttachment();
    EXPECT_NO_THROW(manager.CheckDocument(loose.get(), true));  // no engine: nothing
}

TEST_F(FormulCalcManagerTest, DisconnectingFromEveryMainDocumentRecalculatesBoth)
{
    TCustomFormulCalc* first = manager.CalcOfData(att1.get());
    Edit(manager, first->FindField(QStringLiteral("5"), QString()), QStringLiteral("4"));
    EXPECT_EQ(ret->FindField(QStringLiteral("15"), QString())->GetAmount(), Currency::fromZloty(4));

    manager.DisconnectSubForms(doc.get());
    EXPECT_EQ(doc->SubDataCount(), 0);
    EXPECT_EQ(ret->FindField(QStringLiteral("15"), QString())->GetValueText(), QString());
    EXPECT_EQ(manager.State(), 0);
}

TEST_F(FormulCalcManagerTest, OverflowIsMarkedOnTheDocumentWhoseUnitFailed)
{
    Log().Overflow = true;
    TCustomFormulCalc* first = manager.CalcOfData(att1.get());
    EXPECT_NO_THROW(Edit(manager, first->FindField(QStringLiteral("5"), QString()), QStringLiteral("4")));
    EXPECT_TRUE(doc->Messages().HasKind(TMessageKind::Severe));
    EXPECT_EQ(att1->Messages().Count(), 0);
    Log().Overflow = false;
}

TEST_F(FormulCalcManagerTest, ACalcRoundEndsWhenItsBodyThrows)
{
    ASSERT_NE(manager.State() & TFormulCalcManager::csCreating, 0);  // the engines were just made
    EXPECT_THROW(
        {
            const TCalcRound round(manager);
            manager.CalculatedEngines(false).insert(ret);
            throw std::runtime_error("the unit failed");
        },
        std::runtime_error);
    EXPECT_EQ(manager.CalculatedEngines(false).size(), 0);
    EXPECT_EQ(manager.State() & TFormulCalcManager::csCreating, 0);
}

TEST_F(FormulCalcManagerTest, AWindowCheckedInsideAnotherWindowsRunReachesItsOwnEngines)
{
    // a second window with engines of its own over the same return and attachment, checked
    // while the first window's walk stands in the return
    TFormulCalcManager other;
    TCustomFormulCalc* otherReturn = other.CreateCalc(doc.get(), false);
    other.CreateCalc(att1.get(), false);
    int otherReturnRuns = 0;
    otherReturn->OnAfterCalc = [&](TCustomFormulCalc*) { ++otherReturnRuns; };
    bool started = false;
    manager.CalcOfData(att1.get())->OnAfterCalc = [&](TCustomFormulCalc*) {
        if (!std::exchange(started, true))
            other.CheckDocument(att1.get(), false);
    };
    manager.CheckAll(false);
    ASSERT_TRUE(started);
    // as when the attachment is checked alone: the return's calculation and suggestion
    EXPECT_EQ(otherReturnRuns, 2);
    EXPECT_EQ(runs.value(QStringLiteral("TEST_1")), 1);
}

TEST_F(FormulCalcManagerTest, ADocumentEnteredWithTwoManagersGivesEachOneItsOwnEngine)
{
    // the return entered with a second window after the first one, then leaving either
    auto other = std::make_unique<TFormulCalcManager>();
    TCustomFormulCalc* otherReturn = other->CreateCalc(doc.get(), false);
    ASSERT_NE(otherReturn, ret);
    EXPECT_EQ(manager.CalcOfData(doc.get()), ret);
    EXPECT_EQ(other->CalcOfData(doc.get()), otherReturn);
    other->UnregisterCalc(doc.get(), otherReturn);
    EXPECT_EQ(other->CalcOfData(doc.get()), nullptr);
    EXPECT_EQ(manager.CalcOfData(doc.get()), ret);
    other->RegisterCalc(doc.get(), otherReturn);
    manager.UnregisterCalc(doc.get(), ret);
    EXPECT_EQ(manager.CalcOfData(doc.get()), nullptr);
    EXPECT_EQ(other->CalcOfData(doc.get()), otherReturn);
    // a manager made after one has gone never takes the gone one's entries for its own
    other.reset();
    TFormulCalcManager later;
    EXPECT_EQ(later.CalcOfData(doc.get()), nullptr);
    EXPECT_EQ(manager.CalcOfData(doc.get()), nullptr);
    manager.RegisterCalc(doc.get(), ret);
    EXPECT_EQ(manager.CalcOfData(doc.get()), ret);
}

TEST_F(FormulCalcManagerTest, EnginesLeavingInAnyOrderLeaveTheOthersInPlace)
{
    // returns entered out of alias order, a few left to go from the middle, the front and the back
    std::vector<std::unique_ptr<TFormulData>> returns;
    for (const int n : {7, 2, 9, 4, 1, 8, 3, 6, 5}) {
        returns.push_back(MakeReturn());
        returns.back()->SetAlias(QStringLiteral("R%1").arg(n));
        manager.CreateCalc(returns.back().get(), false);
    }
    const auto aliases = [this] {
        QStringList order;
        for (TCustomFormulCalc* calc : manager.Calcs())
            order << calc->GetAliasSymbol();
        return order;
    };
    EXPECT_EQ(aliases(), QStringList({"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "TESTZ_1", "TESTZ_2",
                                      "TEST_1"}));
    EXPECT_EQ(manager.GetCalc(4), manager.FindCalcByAlias(QStringLiteral("r5")));
    for (const size_t gone : {4, 0, 8}) {  // R1, R7, R5
        manager.DataDestroyed(returns[gone].get());
        EXPECT_EQ(manager.CalcOfData(returns[gone].get()), nullptr);
    }
    for (const char* alias : {"R1", "R5", "R7"})
        EXPECT_EQ(manager.FindCalcByAlias(QLatin1String(alias)), nullptr) << alias;
    EXPECT_EQ(aliases(), QStringList({"R2", "R3", "R4", "R6", "R8", "R9", "TESTZ_1", "TESTZ_2", "TEST_1"}));
    EXPECT_EQ(manager.FindCalcByAlias(QStringLiteral("R8")), manager.CalcOfData(returns[5].get()));

    // an engine renamed onto a taken alias goes after the one there, or before it when it moves down
    for (const size_t renamed : {1, 2}) {  // R2, R9
        returns[renamed]->SetAlias(QStringLiteral("R6"));
        manager.CalcOfData(returns[renamed].get())->SetAliasSymbol(QStringLiteral("R6"));
    }
    EXPECT_EQ(aliases(), QStringList({"R3", "R4", "R6", "R6", "R6", "R8", "TESTZ_1", "TESTZ_2", "TEST_1"}));
    EXPECT_EQ(manager.GetCalc(2), manager.CalcOfData(returns[2].get()));
    EXPECT_EQ(manager.GetCalc(3), manager.CalcOfData(returns[7].get()));
    EXPECT_EQ(manager.GetCalc(4), manager.CalcOfData(returns[1].get()));
    EXPECT_EQ(manager.FindCalcByAlias(QStringLiteral("R6")), manager.CalcOfData(returns[2].get()));
}

TEST_F(FormulCalcManagerTest, AnEngineThatLeavesInARoundIsNoLongerFoundByItsAlias)
{
    TCustomFormulCalc* first = manager.CalcOfData(att1.get());
    TCustomFormulCalc* second = manager.CalcOfData(att2.get());
    const TCalcRound round(manager);
    EXPECT_EQ(ret->LookupCalc(QStringLiteral("TESTZ_1")), first);
    EXPECT_EQ(ret->LookupCalc(QStringLiteral("TESTZ_2")), second);
    // the look-ups of this round are kept; the one that found the engine that left is not, and
    // a new engine of its document is found in its place
    first->SetCalcManager(nullptr);
    EXPECT_EQ(ret->LookupCalc(QStringLiteral("TESTZ_1")), nullptr);
    TCustomFormulCalc* replaced = manager.CreateCalc(att1.get(), false);
    EXPECT_EQ(ret->LookupCalc(QStringLiteral("TESTZ_1")), replaced);
    EXPECT_EQ(ret->LookupCalc(QStringLiteral("TESTZ_2")), second);
}

// The returns of a set are linked in a chain as long as the set. Run on a thread with a small
// stack, so that a walk going one call deeper for each linked return overflows it at a few
// thousand returns.
TEST(FormulCalcWalkTest, AChainOfLinkedReturnsAsLongAsTheSetIsCalculatedWithoutGoingDeeper)
{
    RegisterTestUnits();
    constexpr int Returns = 600;
    int calculated = 0, twelves = 0;
    QThread* thread = QThread::create([&] {
        TFormulCalcManager manager;
        std::vector<std::unique_ptr<TFormulData>> docs;
        QList<TCustomFormulCalc*> engines;
        for (int i = 0; i < Returns; ++i) {
            // the amounts alone: no field links between the returns, whose pulls are no walk
            docs.push_back(MakeDocument(QStringLiteral("TEST_1"), {{QStringLiteral("10"), {}, fdt_Amount, 2, 10, {}, {}},
                                                                   {QStringLiteral("11"), {}, fdt_Amount, 2, 11, {}, {}},
                                                                   {QStringLiteral("12"), {}, fdt_Amount, 2, 12, {}, {}}}));
            engines << manager.CreateCalc(docs.back().get(), false);
            engines.back()->OnAfterCalc = [&calculated](TCustomFormulCalc*) { ++calculated; };
            engines.back()->FindField(QStringLiteral("10"), QString())->SetValue(QString::number(i + 1));
            if (i > 0)
                docs[size_t(i)]->AddLinkedData(docs.front().get());
        }
        docs.front()->RelinkLinkedDatas();
        manager.Recalculate(nullptr, {.Full = true}, &engines);
        for (int i = 0; i < Returns; ++i)
            if (engines[i]->FindField(QStringLiteral("12"), QString())->GetAmount() == Currency::fromZloty(i + 1))
                ++twelves;
    });
    thread->setStackSize(128 * 1024);
    thread->start();
    ASSERT_TRUE(thread->wait());
    delete thread;
    EXPECT_EQ(twelves, Returns);
    EXPECT_GE(calculated, Returns);
}

// A set of Returns linked returns calculated as a whole, twice: how many related documents the
// walks looked at for each return (beyond its own document) the first time and the second,
// and how many returns ended with the amount of 10 in 12.
struct TChainCalculation {
    double FirstVisits = 0, SecondVisits = 0;
    int Right = 0;
};
TChainCalculation CalculateChain(int Returns)
{
    TFormulCalcManager manager;
    std::vector<std::unique_ptr<TFormulData>> docs;
    QList<TCustomFormulCalc*> engines;
    for (int i = 0; i < Returns; ++i) {
        docs.push_back(MakeDocument(QStringLiteral("TEST_1"), {{QStringLiteral("10"), {}, fdt_Amount, 2, 10, {}, {}},
                                                               {QStringLiteral("11"), {}, fdt_Amount, 2, 11, {}, {}},
                                                               {QStringLiteral("12"), {}, fdt_Amount, 2, 12, {}, {}},
                                                               {QStringLiteral("13"), {}, fdt_Amount, 2, 13, {}, {}}}));
        engines << manager.CreateCalc(docs.back().get(), false);
        engines.back()->FindField(QStringLiteral("10"), QString())->SetValue(QString::number((i + 1) * 100));
        if (i > 0)
            docs[size_t(i)]->AddLinkedData(docs.front().get());
    }
    docs.front()->RelinkLinkedDatas();
    TChainCalculation result;
    const quint64 before = TFormulData::RelatedVisits();
    manager.Recalculate(nullptr, {.Full = true}, &engines);
    const quint64 first = TFormulData::RelatedVisits();
    manager.Recalculate(nullptr, {.Full = true}, &engines);
    result.FirstVisits = double(first - before) / Returns;
    result.SecondVisits = double(TFormulData::RelatedVisits() - first) / Returns;
    for (int i = 0; i < Returns; ++i)
        if (engines[i]->FindField(QStringLiteral("12"), QString())->GetAmount() == Currency::fromZloty((i + 1) * 100)
            && engines[i]->FindField(QStringLiteral("13"), QString())->GetAmount() == Currency::fromZloty((i + 1) * 19))
            ++result.Right;
    return result;
}

// Each return of a linked set is calculated from the set's engines, and its calculation resets
// and prepares every return related to it: done by walking the set, each return costs as much
// as the set is large. The walks look only at what they change, so that the related documents
// looked at for each return stay as many whatever the set's size.
TEST(FormulCalcWalkTest, ALinkedSetsCalculationLooksAtAsManyRelatedDocumentsAReturnWhateverItsSize)
{
    RegisterTestUnits();
    const TChainCalculation small = CalculateChain(50);
    const TChainCalculation large = CalculateChain(400);
    EXPECT_EQ(small.Right, 50);
    EXPECT_EQ(large.Right, 400);
    // a walk of the whole set for each return: 8 times as many visits a return in the large set
    EXPECT_LT(large.FirstVisits, small.FirstVisits * 1.5) << small.FirstVisits << " " << large.FirstVisits;
    EXPECT_LT(large.SecondVisits, small.SecondVisits * 1.5) << small.SecondVisits << " " << large.SecondVisits;
    EXPECT_LT(large.SecondVisits, 50);
}

TEST(PITUnitManagerTest, RegistrationsAreKeptBySymbolOnce)
{
    RegisterTestUnits();
    const TRPITUnitManager* unit = PITUnitManager()->FindUnit(QStringLiteral("test_1"));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->AltKey, QStringLiteral("Test1"));
    EXPECT_NE(unit->FindHook(QStringLiteral("PokazInfo")), nullptr);
    EXPECT_EQ(unit->FindHook(QStringLiteral("pokazinfo")), nullptr);  // hook names are exact
    EXPECT_EQ(PITUnitManager()->FindUnit(QStringLiteral("TESTZ_1"))->AltKey, QStringLiteral("TESTZ_1"));
    EXPECT_NE(FormulInfoProcs()->Find(QStringLiteral("Test_1")), nullptr);
    EXPECT_EQ(FormulInfoProcs()->Find(QStringLiteral("TESTZ_1")), nullptr);

    EXPECT_EQ(PITUnitManager()->Register(QStringLiteral("TEST_1"), QString(), nullptr, nullptr, nullptr, nullptr,
                                         false),
              -1);
    EXPECT_EQ(PITUnitManager()->FindUnit(QStringLiteral("TEST_1")), unit);

    // a named registration without information callback; the tab flag is one-shot
    LinkedFieldTabs = true;
    const auto uiProc = [](int, QObject*, TPITFormulCalc*, QObject*, TFormulField*) { return QVariant(); };
    RegisterPITUnitNamed(QStringLiteral("NAMED_1"), nullptr, nullptr, nullptr, uiProc, nullptr);
    EXPECT_FALSE(LinkedFieldTabs);
    ASSERT_NE(PITUnitManager()->FindUnit(QStringLiteral("NAMED_1")), nullptr);
    EXPECT_TRUE(PITUnitManager()->FindUnit(QStringLiteral("NAMED_1"))->LinkedFieldTabs);
    EXPECT_THROW(RegisterInfoProc(QStringLiteral("named_1"), uiProc), EQelError);
}

} // namespace

// Separate taxpayers' returns of one set, each with its attachment under the same alias, made
// in either order: each return takes the amount of its own attachment (a look-up finds the
// documents related to the asker only), and a check of the whole set reaches the second
// return too, whose alias is the first one's.
TEST(FormulCalcSeparateReturns, EachReturnFindsItsOwnAttachmentAndIsChecked)
{
    RegisterTestUnits();
    for (const bool secondFirst : {false, true}) {
        SCOPED_TRACE(secondFirst ? "the second return made first" : "the first return made first");
        TFormulCalcManager manager;
        std::unique_ptr<TFormulData> returns[] = {MakeReturn(), MakeReturn()};
        std::unique_ptr<TFormulData> attachments[] = {MakeAttachment(), MakeAttachment()};
        for (const int i : secondFirst ? std::vector<int>{1, 0} : std::vector<int>{0, 1}) {
            manager.CreateCalc(returns[i].get(), false);
            manager.CreateCalc(attachments[i].get(), false);
            manager.ConnectToMainForm(attachments[i].get(), QStringLiteral("TESTZ_1"), returns[i].get(), false);
            attachments[i]->SetFieldValue(QStringLiteral("5"), QString(), i == 0 ? QStringLiteral("4") : QStringLiteral("7"));
        }
        manager.Recalculate(nullptr, {.Full = true});
        manager.CheckAll(true);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(returns[i]->FindField(QStringLiteral("15"))->GetAmount(), Currency::fromZloty(i == 0 ? 4 : 7)) << i;
            EXPECT_EQ(returns[i]->FindField(QStringLiteral("2"))->Messages().Count(), 1) << i;
        }
    }
}

// Three returns linked in a chain, checked together: the check of each is kept, whichever
// the check reaches first (a return checked with the others once lost the findings of the
// ones before it to the full check of the next).
TEST(FormulCalcSeparateReturns, LinkedReturnsCheckedTogetherKeepEveryFinding)
{
    RegisterTestUnits();
    TFormulCalcManager manager;
    std::vector<std::unique_ptr<TFormulData>> returns;
    QList<TCustomFormulCalc*> engines;
    for (const char* alias : {"TEST_1", "TEST_1_M", "TEST_1_I"}) {
        returns.push_back(MakeReturn());
        returns.back()->SetAlias(QString::fromLatin1(alias));
        engines << manager.CreateCalc(returns.back().get(), false);
        if (returns.size() > 1)
            returns.back()->AddLinkedData(returns[returns.size() - 2].get());
    }
    for (const QList<TCustomFormulCalc*>& order : {engines, QList<TCustomFormulCalc*>{engines[2], engines[0], engines[1]}}) {
        manager.Recalculate(nullptr, {.Verify = true, .ReportChecks = true, .Full = true}, &order);
        for (size_t i = 0; i < returns.size(); ++i)
            EXPECT_EQ(returns[i]->FindField(QStringLiteral("2"))->Messages().Count(), 1) << returns[i]->GetAlias().toStdString();
    }
    manager.CheckAll(true);
    for (size_t i = 0; i < returns.size(); ++i)
        EXPECT_EQ(returns[i]->FindField(QStringLiteral("2"))->Messages().Count(), 1) << returns[i]->GetAlias().toStdString();
}
