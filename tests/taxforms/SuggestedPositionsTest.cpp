// A unit may tell which positions its suggestion routine acts on; the engine then passes every
// other position over without calling it. A position left out of that answer would lose its
// suggestion silently, so each answer is held against the routine itself: called for any
// position outside it, with any edited field, the routine reads nothing and changes nothing.

#include "Pit36LTestSupport.h"
#include "Pit36TestSupport.h"
#include "Pit37TestSupport.h"

#include "formmodel/fields/FormulField.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "formmodel/engine/PITUnitManager.h"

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

// Calls each document's suggestion routine for every position of the document outside the
// unit's answer (and 0, the whole document), with no edited field and with that position
// edited: nothing of the set may be read or changed.
void ExpectNothingOutsideTheAnswers(TaxFormSet& Set, const std::vector<TFormulData*>& Docs)
{
    for (TFormulData* doc : Docs) {
        SCOPED_TRACE(doc->GetAlias().toStdString());
        auto* engine = dynamic_cast<TPITFormulCalc*>(Set.Calc(doc));
        ASSERT_NE(engine, nullptr);
        const TRPITUnitManager* unit = engine->UnitRecord();
        ASSERT_TRUE(unit && unit->SuggestProc && unit->Suggests);
        std::set<int> positions = {0};
        for (int i = 0; i < doc->Fields().Count(); ++i)
            positions.insert(doc->Fields().GetField(i)->PositionNo());
        engine->SetSuggestMode(true);
        int passedOver = 0;
        for (const int n : positions) {
            if (unit->Suggests(quint16(n)))
                continue;
            ++passedOver;
            for (const int trigger : {0, n}) {
                ForgetReads(Docs);
                const QVariantList before = Values(Docs);
                const int messages = MessageCount(Docs);
                unit->SuggestProc(quint16(n), quint16(trigger), engine);
                EXPECT_EQ(FirstRead(Docs), QString()) << "position " << n;
                EXPECT_TRUE(Values(Docs) == before) << "position " << n;
                EXPECT_EQ(MessageCount(Docs), messages) << "position " << n;
            }
        }
        engine->SetSuggestMode(false);
        EXPECT_GT(passedOver, 20);
    }
}

TEST(SuggestedPositions, RoutinesActOnNoPositionOutsideTheirAnswer)
{
    // joint returns with their attachments, identifiers and advances filled in, so that every
    // suggestion has something to act on
    Pit37Set pit37;
    Identification(pit37, {2});
    pit37.Put({{2, "92071300002"}, {24, "KOWALSKA"}, {25, "ANNA"}, {37, "60000"}, {41, "6000,00"}, {44, "300,50"},
               {64, "30000"}, {68, "2300"}, {124, "0000012345"}, {125, "FUNDACJA"}});
    TFormulData* pito = pit37.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"), pit37.Return());
    pit37.Put(pito, {{91, "05231512348"}});
    TFormulData* pitd = pit37.Add(QStringLiteral("PITD_22A"), QStringLiteral("PITD"), pit37.Return());
    pit37.Put(pitd, {{230, "400000"}});
    TFormulData* pit2k = pit37.Add(QStringLiteral("PIT2K_6"), QStringLiteral("PIT2K"), pit37.Return());
    pit37.Recalc();
    ExpectNothingOutsideTheAnswers(pit37, {pit37.Return(), pito, pitd, pit2k});

    Pit36Set pit36;
    pit36.Tick(6, {2});
    pit36.Put({{1, "5260250995"}, {2, "92071300002"}, {47, "1200,50"}, {306, "uwaga"}, {653, "100,50"},
               {303, "0000012345"}, {304, "FUNDACJA"}});
    TFormulData* pitz = pit36.Add(QStringLiteral("PITZ_3"), QStringLiteral("PITZ_Z1"), pit36.Return());
    pit36.Recalc();
    ExpectNothingOutsideTheAnswers(pit36, {pit36.Return(), pitz});
}

TEST(SuggestedPositions, RoutinesOfTheOtherReturnsActOnNoPositionOutsideTheirAnswer)
{
    Pit36LSet pit36l;
    pit36l.Put({{1, "5260250995"}, {27, "1200,50"}, {109, "uwaga"}, {106, "0000012345"}, {107, "FUNDACJA"}});
    TFormulData* pitb = pit36l.AddPitB(1, "200000", "80000", "1");
    pit36l.Put(pitb, {{1, "5260250995"}});
    pit36l.Recalc();
    ExpectNothingOutsideTheAnswers(pit36l, {pit36l.Return(), pitb});

    for (const char* symbol : {"P28_16A", "PIT38_8", "PIT39_4"}) {
        TaxFormSet other{QLatin1String(symbol), QLatin1String(symbol)};
        other.Put({{1, "5260250995"}});
        other.Recalc();
        ExpectNothingOutsideTheAnswers(other, {other.Return()});
    }
}

} // namespace
