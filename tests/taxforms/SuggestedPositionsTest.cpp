// A unit may tell which positions its suggestion routine acts on; the engine then passes every
// other position over without calling it. A position left out of that answer would lose its
// suggestion silently, so each answer is held against the routine itself: called for any
// position outside it, with any edited field, the routine reads nothing and changes nothing.

#include "Pit37TestSupport.h"

#include "formmodel/FormulField.h"
#include "formmodel/PITFormulCalc.h"
#include "formmodel/PITUnitManager.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Every field's value of the set's documents, in order.
QVariantList Values(const std::vector<TFormulData*>& Docs)
{
    QVariantList out;
    for (TFormulData* doc : Docs)
        for (int i = 0; i < doc->Fields().Count(); ++i)
            out << doc->Fields().GetField(i)->GetValue();
    return out;
}

int MessageCount(const std::vector<TFormulData*>& Docs)
{
    int count = 0;
    for (TFormulData* doc : Docs)
        count += doc->Messages().Count();
    return count;
}

void ForgetReads(const std::vector<TFormulData*>& Docs)
{
    for (TFormulData* doc : Docs)
        for (int i = 0; i < doc->Fields().Count(); ++i)
            doc->Fields().GetField(i)->ClearReadInPass();
}

// The first field of the set read since the reads were forgotten, as "alias:key", or "".
QString FirstRead(const std::vector<TFormulData*>& Docs)
{
    for (TFormulData* doc : Docs)
        for (int i = 0; i < doc->Fields().Count(); ++i)
            if (doc->Fields().GetField(i)->ReadInPass())
                return doc->GetAlias() + QLatin1Char(':') + doc->Fields().GetField(i)->GetKey();
    return QString();
}

TEST(SuggestedPositions, RoutinesActOnNoPositionOutsideTheirAnswer)
{
    // a joint PIT-37 with its attachments, identifiers and advances filled in, so that every
    // suggestion has something to act on
    Pit37Set set;
    Identification(set, {2});
    set.Put({{2, "92071300002"}, {24, "KOWALSKA"}, {25, "ANNA"}, {37, "60000"}, {41, "6000,00"}, {44, "300,50"},
             {64, "30000"}, {68, "2300"}, {124, "0000012345"}, {125, "FUNDACJA"}});
    TFormulData* pito = set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"), set.Return());
    set.Put(pito, {{91, "05231512348"}});
    TFormulData* pitd = set.Add(QStringLiteral("PITD_22A"), QStringLiteral("PITD"), set.Return());
    set.Put(pitd, {{230, "400000"}});
    TFormulData* pit2k = set.Add(QStringLiteral("PIT2K_6"), QStringLiteral("PIT2K"), set.Return());
    set.Recalc();
    const std::vector<TFormulData*> docs = {set.Return(), pito, pitd, pit2k};

    for (TFormulData* doc : docs) {
        auto* engine = dynamic_cast<TPITFormulCalc*>(set.Calc(doc));
        ASSERT_NE(engine, nullptr);
        const TRPITUnitManager* unit = engine->UnitRecord();
        ASSERT_TRUE(unit && unit->SuggestProc && unit->Suggests) << doc->GetAlias().toStdString();
        engine->SetSuggestMode(true);
        // the positions the engine asks about: the document's own, and 0 for the whole document
        std::set<int> positions = {0};
        for (int i = 0; i < doc->Fields().Count(); ++i)
            positions.insert(doc->Fields().GetField(i)->PositionNo());
        int passedOver = 0;
        for (const int n : positions) {
            if (unit->Suggests(quint16(n)))
                continue;
            ++passedOver;
            for (const int trigger : {0, n}) {
                ForgetReads(docs);
                const QVariantList before = Values(docs);
                const int messages = MessageCount(docs);
                unit->SuggestProc(quint16(n), quint16(trigger), engine);
                EXPECT_EQ(FirstRead(docs), QString()) << doc->GetAlias().toStdString() << " position " << n;
                EXPECT_TRUE(Values(docs) == before) << doc->GetAlias().toStdString() << " position " << n;
                EXPECT_EQ(MessageCount(docs), messages) << doc->GetAlias().toStdString() << " position " << n;
            }
        }
        engine->SetSuggestMode(false);
        EXPECT_GT(passedOver, 20) << doc->GetAlias().toStdString();
    }
}

} // namespace
