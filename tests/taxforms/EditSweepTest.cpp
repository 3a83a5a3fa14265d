// The guard of the rule of what the engine keeps (at the head of FormulCalc.h): an answer kept
// is used only while every stamp of what it was found from stands, and a document is left out
// of an edit's recalculation only where nothing it depends on may have changed. A change that
// moves none of the counters its readers keep shows here as a difference between the copies.
//
// What an edit leaves out of the recalculation must not show. Two copies of a set read from a
// stored set text take the same edits, one with every pass of the recalculation kept (the
// manager's KeepEveryPass): every field of every document is typed twice with a text of its
// kind (an amount negative and with grosze, a date, a short text, one box) and then given back
// what it held, every other field in the all-errors mode, and after each edit both copies hold
// the same values, proposals, errors, messages and data texts. A joint PIT-37 with its attachments, a PIT-37
// and a PIT-28 linked, each with attachments of its own, and a chain of three linked returns
// (the taxpayer's PIT-37 with a PIT/O, the spouse's PIT-37, the spouse's PIT-28).

#include "TaxUnitTestSupport.h"
#include "TestSupport.h"

#include "base/Cp1250.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// A set as its stored text lays it out: the first block's return, the blocks naming a main
// document (MDID1) attached to it, the other returns linked with the return they name (LDID1),
// or with the first; then calculated.
struct StoredSet {
    std::unique_ptr<TaxFormSet> Set;
    std::vector<TFormulData*> Docs;

    explicit StoredSet(const QString& Fixture, bool KeepEveryPass)
    {
        QFile file(FixturePath(Fixture));
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = file.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8.decode(bytes);
        if (utf8.hasError())
            text = Cp1250ToWide(bytes);
        std::map<QString, TFormulData*> byId;
        QStringList block;
        for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r?\n")))) {
            block << line;
            if (line.trimmed().compare(QLatin1String("[ENDDATA]"), Qt::CaseInsensitive) == 0) {
                Read(block, byId);
                block.clear();
            }
        }
        if (!Set)
            return;
        Set->Manager()->KeepEveryPass = KeepEveryPass;
        Set->Recalc();
    }

    void Read(const QStringList& Block, std::map<QString, TFormulData*>& ById)
    {
        const auto param = [&Block](const char* Name) {
            const QString prefix = QLatin1String(Name) + QLatin1Char('=');
            for (const QString& line : Block)
                if (line.startsWith(prefix))
                    return line.mid(prefix.size()).trimmed();
            return QString();
        };
        const QString symbol = param("ProjectSymbol");
        const QString alias = param("ALIAS").isEmpty() ? symbol : param("ALIAS");
        TFormulData* doc = nullptr;
        if (!Set) {
            Set = std::make_unique<TaxFormSet>(symbol, alias);
            doc = Set->Return();
        } else {
            const auto main = ById.find(param("MDID1"));
            doc = Set->Add(symbol, alias, main == ById.end() ? nullptr : main->second);
            // a return linked with another than the first: the set is a chain
            const auto linked = ById.find(param("LDID1"));
            if (main == ById.end() && linked != ById.end() && linked->second != Set->Return()) {
                doc->RemoveLinkedData(Set->Return());
                doc->AddLinkedData(linked->second);
            }
        }
        doc->LoadDataFromStrings(&Block, {.KeepSettings = true});
        ById[param("ID")] = doc;
        Docs.push_back(doc);
    }

    QStringList State() const { return CalculatedState(*Set, Docs); }

    // The window's recalculation after Change was made to field Index of document Doc, in
    // the all-errors mode when AllErrors.
    void Edit(size_t Doc, int Index, bool AllErrors, const std::function<void(TFormulField*)>& Change)
    {
        TFormulField* field = Docs[Doc]->Fields().GetField(Index);
        Change(field);
        TFormulCalcManager* manager = Set->Manager();
        TCustomFormulCalc* calc = manager->CalcOfData(Docs[Doc]);
        manager->BeginCalc();
        calc->ResetCache();
        calc->Recalc(field, {.ReportChecks = AllErrors, .Full = true});
        manager->EndCalc();
    }
};

// A difference is an answer the engine kept and used after what it was found from changed.
constexpr const char* Rule = " (the rule of what the engine keeps, FormulCalc.h)";

void ExpectSameState(const StoredSet& Fast, const StoredSet& Full, const std::string& Step)
{
    const QStringList fast = Fast.State(), full = Full.State();
    ASSERT_EQ(fast.size(), full.size()) << Step << Rule;
    for (qsizetype i = 0; i < fast.size(); ++i)
        ASSERT_EQ(fast[i], full[i]) << Step << Rule;
}

// Every field typed twice and given back, on both copies, the fields taking turns between the
// window's usual mode and the all-errors mode; the number of edits made. (The second entry of
// the same text calculates the documents it reached again, now changing nothing there; giving
// the field back then reaches them once more through the same field, which only what they
// recorded reading can tell.)
int SweepBoth(StoredSet& Fast, StoredSet& Full)
{
    int edits = 0;
    int fields = 0;
    const auto both = [&](size_t Doc, int Index, const std::string& Step,
                          const std::function<void(TFormulField*)>& Change) {
        const bool allErrors = fields % 2 == 1;
        Fast.Edit(Doc, Index, allErrors, Change);
        Full.Edit(Doc, Index, allErrors, Change);
        ExpectSameState(Fast, Full, Step);
        ++edits;
    };
    for (size_t d = 0; d < Fast.Docs.size(); ++d) {
        TFormulData* const doc = Fast.Docs[d];
        for (int i = 0; i < doc->Fields().Count(); ++i, ++fields) {
            TFormulField* f = doc->Fields().GetField(i);
            if (f->Parent() || f->DataType() == fdt_CheckBox)
                continue;
            const std::string where = doc->GetAlias().toStdString() + ":" + f->Symbol().toStdString() + "/"
                                      + f->SubSymbol().toStdString();
            if (f->DataType() == fdt_Choices) {
                TChoiceSet box;
                box.set(1);
                for (const TChoiceSet& boxes : {box, box, f->GetChoices()}) {
                    both(d, i, where + " ticked", [boxes](TFormulField* F) { F->SetChoices(boxes); });
                    if (testing::Test::HasFatalFailure())
                        return edits;
                }
                continue;
            }
            const QString tried = f->DataType() == fdt_Text   ? QStringLiteral("X1")
                                  : f->DataType() == fdt_Date ? QStringLiteral("15.03.2012")
                                                              : QStringLiteral("-1234,56");
            for (const QString& text : {tried, tried, f->GetValueText()}) {
                both(d, i, where + "=" + text.toStdString(), [text](TFormulField* F) { F->SetValue(text); });
                if (testing::Test::HasFatalFailure())
                    return edits;
            }
        }
    }
    return edits;
}

class EditSweep : public testing::TestWithParam<const char*> {};

TEST_P(EditSweep, EveryEditEndsAsWithEveryPass)
{
    StoredSet fast(QLatin1String(GetParam()), false);
    StoredSet full(QLatin1String(GetParam()), true);
    ASSERT_TRUE(fast.Set && full.Set);
    ASSERT_GE(fast.Docs.size(), 3u);
    ExpectSameState(fast, full, "loaded");
    EXPECT_GT(SweepBoth(fast, full), 500);
}

// PIT-37 returns linked as a chain (each with the one before) or as a star (each with the
// first), filled alike and calculated.
struct LinkedReturns {
    TaxFormSet Set{QStringLiteral("PIT37_18"), QStringLiteral("PIT37_18")};
    std::vector<TFormulData*> Docs;
    LinkedReturns(int Count, bool Star, bool KeepEveryPass)
    {
        Docs.push_back(Set.Return());
        for (int i = 2; i <= Count; ++i) {
            TFormulData* doc = Set.Add(QStringLiteral("PIT37_18"), QStringLiteral("PIT37_18_%1").arg(i));
            if (!Star) {
                doc->RemoveLinkedData(Set.Return());
                doc->AddLinkedData(Docs.back());
            }
            Docs.push_back(doc);
        }
        for (TFormulData* doc : Docs) {
            Set.Put(doc, {{1, "90010100009"}, {11, "KOWALSKI"}, {12, "JAN"}, {37, "60000"}, {41, "6000"}});
            Set.Tick(doc, 6, {1});
        }
        Set.Manager()->KeepEveryPass = KeepEveryPass;
        Set.Recalc();
    }
    quint64 Round(size_t Doc) const { return Set.Manager()->CalcOfData(Docs[Doc])->ReadRecord().Round; }
};

// Two copies of linked returns, one keeping every pass; Type makes an entry in both and
// expects them alike.
struct LinkedPair {
    LinkedReturns Fast, Full;
    LinkedPair(int Count, bool Star) : Fast(Count, Star, false), Full(Count, Star, true) {}
    void Type(size_t Doc, int N, const QString& Text)
    {
        Fast.Set.Edit(Fast.Docs[Doc], N, Text);
        Full.Set.Edit(Full.Docs[Doc], N, Text);
        EXPECT_EQ(CalculatedState(Fast.Set, Fast.Docs), CalculatedState(Full.Set, Full.Docs))
            << Doc << ":" << N << "=" << Text.toStdString() << Rule;
    }
};

// An edit leaves out the documents it does not reach, which keep what their last round gave,
// and calculates the ones it does. Three PIT-37 returns linked as a chain: the first one's
// wage typed twice leaves the other two out the second time (the first time calculates them
// once more after the round that filled the set); the first one's surname, which the others
// pull, takes them back in, also when it is typed anew after an entry that changed nothing
// there. After each edit the set is as a copy that keeps every pass leaves it.
TEST(EditSweepLeftOut, AnEditLeavesOutTheReturnsItDoesNotReach)
{
    LinkedPair chain(3, false);
    LinkedReturns& fast = chain.Fast;
    chain.Type(0, 37, QStringLiteral("61000"));
    const quint64 second = fast.Round(1), third = fast.Round(2);
    chain.Type(0, 37, QStringLiteral("62000"));
    EXPECT_GT(fast.Round(0), second);
    EXPECT_EQ(fast.Round(1), second);
    EXPECT_EQ(fast.Round(2), third);

    chain.Type(0, 11, QStringLiteral("NOWAK"));
    EXPECT_GT(fast.Round(1), second);
    EXPECT_GT(fast.Round(2), third);
    EXPECT_EQ(fast.Set.Text(fast.Docs[2], 11), QStringLiteral("NOWAK"));
    // the same entry again changes nothing in the others; another one through the same field
    // reaches them only through what they pulled
    chain.Type(0, 11, QStringLiteral("NOWAK"));
    chain.Type(0, 11, QStringLiteral("NOWACKA"));
    EXPECT_EQ(fast.Set.Text(fast.Docs[2], 11), QStringLiteral("NOWACKA"));
}

// The related documents of an edit are visited in the walk's order: from a leaf of a star of
// five returns, the leaves before it, those after it, then the centre. The visits go quietly
// while each return is left out and holds; one that is not left out (the return edited last,
// here the fourth leaf's) or one whose pulled surname changed is calculated where the walk
// reaches it, the returns before it staying out.
TEST(EditSweepLeftOut, AnEditAtALeafCalculatesOnlyTheReturnsItReaches)
{
    LinkedPair star(5, true);
    LinkedReturns& fast = star.Fast;
    const auto rounds = [&fast] {
        std::vector<quint64> rounds;
        for (size_t d = 0; d < fast.Docs.size(); ++d)
            rounds.push_back(fast.Round(d));
        return rounds;
    };
    star.Type(2, 37, QStringLiteral("61000"));
    std::vector<quint64> before = rounds();
    star.Type(2, 37, QStringLiteral("62000"));
    std::vector<quint64> after = rounds();
    for (size_t d : {0, 1, 3, 4})
        EXPECT_EQ(after[d], before[d]) << d;
    EXPECT_GT(after[2], before[2]);

    // the fourth leaf edited on its own is calculated anew by the next edit of the second
    star.Type(4, 41, QStringLiteral("6100"));
    before = rounds();
    star.Type(2, 37, QStringLiteral("63000"));
    after = rounds();
    EXPECT_GT(after[4], before[4]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[3], before[3]);

    star.Type(2, 11, QStringLiteral("NOWAK"));
    for (size_t d = 0; d < fast.Docs.size(); ++d)
        EXPECT_EQ(fast.Set.Text(fast.Docs[d], 11), QStringLiteral("NOWAK")) << d;
    star.Type(2, 37, QStringLiteral("64000"));
    star.Type(2, 11, QStringLiteral("NOWACKA"));
    for (size_t d = 0; d < fast.Docs.size(); ++d)
        EXPECT_EQ(fast.Set.Text(fast.Docs[d], 11), QStringLiteral("NOWACKA")) << d;
}

INSTANTIATE_TEST_SUITE_P(StoredSets, EditSweep,
                         testing::Values("deductions/joint_pit37.txt", "pit28/spouses_with_pit37.txt",
                                         "pit37/linked_chain.txt"));

} // namespace
