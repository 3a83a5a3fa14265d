// What an edit leaves out of the recalculation must not show. Two copies of a set read from a
// stored set text take the same edits, one with every pass of the recalculation kept (the
// manager's KeepEveryPass): every field of every document is typed with a text of its kind
// (an amount negative and with grosze, a date, a short text, one box) and then given back what
// it held in the all-errors mode, and after each edit both copies hold the same values,
// proposals, errors, messages and data texts. A joint PIT-37 with its attachments, a PIT-37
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

void ExpectSameState(const StoredSet& Fast, const StoredSet& Full, const std::string& Step)
{
    const QStringList fast = Fast.State(), full = Full.State();
    ASSERT_EQ(fast.size(), full.size()) << Step;
    for (qsizetype i = 0; i < fast.size(); ++i)
        ASSERT_EQ(fast[i], full[i]) << Step;
}

// Every field typed (in the window's usual mode) and given back (in the all-errors mode), on
// both copies; the number of edits made.
int SweepBoth(StoredSet& Fast, StoredSet& Full)
{
    int edits = 0;
    const auto both = [&](size_t Doc, int Index, const std::string& Step,
                          const std::function<void(TFormulField*)>& Change) {
        const bool givenBack = edits % 2 == 1;
        Fast.Edit(Doc, Index, givenBack, Change);
        Full.Edit(Doc, Index, givenBack, Change);
        ExpectSameState(Fast, Full, Step);
        ++edits;
    };
    for (size_t d = 0; d < Fast.Docs.size(); ++d) {
        TFormulData* const doc = Fast.Docs[d];
        for (int i = 0; i < doc->Fields().Count(); ++i) {
            TFormulField* f = doc->Fields().GetField(i);
            if (f->Parent() || f->DataType() == fdt_CheckBox)
                continue;
            const std::string where = doc->GetAlias().toStdString() + ":" + f->Symbol().toStdString() + "/"
                                      + f->SubSymbol().toStdString();
            if (f->DataType() == fdt_Choices) {
                TChoiceSet box;
                box.set(1);
                for (const TChoiceSet& boxes : {box, f->GetChoices()}) {
                    both(d, i, where + " ticked", [boxes](TFormulField* F) { F->SetChoices(boxes); });
                    if (testing::Test::HasFatalFailure())
                        return edits;
                }
                continue;
            }
            const QString tried = f->DataType() == fdt_Text   ? QStringLiteral("X1")
                                  : f->DataType() == fdt_Date ? QStringLiteral("15.03.2012")
                                                              : QStringLiteral("-1234,56");
            for (const QString& text : {tried, f->GetValueText()}) {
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

INSTANTIATE_TEST_SUITE_P(StoredSets, EditSweep,
                         testing::Values("deductions/joint_pit37.txt", "pit28/spouses_with_pit37.txt",
                                         "pit37/linked_chain.txt"));

} // namespace
