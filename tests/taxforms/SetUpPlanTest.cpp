// The documents of a form after the first are set up from the plan the first one left: their
// sub-fields, field indexes, calculation order and tab order are those of a document set up
// step by step, and a return calculates to the same values, messages and data text.

#include "Pit37TestSupport.h"

#include "formmodel/document/FormulData.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/SetUpPlan.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"
#include "taxforms/main/PIT37_18.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// Each field of a document with what the engine and the list's look-ups make of it, by place.
QStringList Structure(TaxFormSet& Set, TFormulData* Doc)
{
    const TFormulFieldList& list = Doc->Fields();
    const auto place = [&](const TFormulField* F) { return F ? list.IndexOf(F) : -1; };
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i) {
        const TFormulField* f = list.GetField(i);
        lines << QStringLiteral("%1 %2/%3 ext=%4 tab=%5 link=%6 edit=%7 label=%8 byKey=%9 byExt=%10 pos=%11")
                     .arg(i)
                     .arg(f->Symbol(), f->SubSymbol(), f->ExtSymbol())
                     .arg(f->TabOrder())
                     .arg(place(f->LinkField()))
                     .arg(f->NoEdit())
                     .arg(f->SubLabel())
                     .arg(place(list.FindByKey(f->GetKey())))
                     .arg(place(list.FindByExtKey(f->GetExtKey())))
                     .arg(place(list.PositionField(f->PositionNo())));
        // the whole identity (records are kept once: the same values, the same record) and
        // what the default parameters and the help index give
        lines << QStringLiteral("  identity=%1 help=%2 type=%3 decimals=%4 hidden=%5 notab=%6 parent=%7")
                     .arg(quintptr(&f->Identity()), 0, 16)
                     .arg(f->HelpTopic())
                     .arg(f->DataType())
                     .arg(f->Decimals())
                     .arg(f->Hidden())
                     .arg(f->NoTab())
                     .arg(place(f->Parent()));
    }
    for (int i = 0; i < list.TabIndex().Count(); ++i)
        lines << QStringLiteral("tab %1 %2").arg(list.TabIndex().At(i).Key()).arg(place(list.TabIndex().FieldAt(i)));
    const TCalcQueue& queue = Set.Calc(Doc)->CalcQueue();
    for (int i = 0; i < queue.Count(); ++i)
        lines << QStringLiteral("calc %1 %2").arg(queue.Fields(i).Key).arg(place(queue.FieldAt(i)));
    lines << QStringLiteral("tabs %1").arg(Doc->TabsQueueCount());
    for (const TFormulField* f : {list.GetField(0), list.GetField(list.Count() / 2), list.GetField(list.Count() - 1)})
        lines << QStringLiteral("tab of %1: %2").arg(f->GetKey()).arg(Doc->IndexOfTab(f->Symbol(), f->SubSymbol()));
    return lines;
}

QStringList WithoutIds(QStringList Lines)
{
    static const QRegularExpression id(QStringLiteral("ID=[^\\n]*"));
    for (QString& line : Lines)
        line.replace(id, QStringLiteral("ID="));
    return Lines;
}

void Fill(Pit37Set& Set)
{
    Identification(Set, {1});
    Set.Put({{37, "60000"}, {438, "1335"}, {440, "1668,72"}, {41, "5000"}, {291, "8226"}, {308, "4012,49"}});
    Set.Recalc();
}

// The return that notes the plan may itself have followed the plan of its field list: the
// form's first return built the list and left no set-up plan (here forgotten, as a set-up cut
// short leaves none). The fields its set-up made after the list's plan are in the plan too.
TEST(SetUpPlan, AReturnSetUpFromThePlanIsTheReturnSetUpStepByStep)
{
    { Pit37Set first; }
    TSetUpRun::ForgetPlans();
    Pit37Set stepByStep;  // the first return set up after the plans went notes the plan
    ASSERT_TRUE(TSetUpRun::PlanOf(PITUnitManager()->FindUnit(Pit37Symbol),
                                  stepByStep.Return()->Elements().FieldListPlan().get()));
    Pit37Set fromPlan;
    TFormulData* third = fromPlan.Add(Pit37Symbol, QStringLiteral("PIT37_2"));

    // both lists stand for the list the plan leaves: the later returns followed it
    ASSERT_NE(stepByStep.Return()->Fields().StandsFor(), nullptr);
    EXPECT_EQ(fromPlan.Return()->Fields().StandsFor(), stepByStep.Return()->Fields().StandsFor());
    EXPECT_EQ(third->Fields().StandsFor(), stepByStep.Return()->Fields().StandsFor());

    const QStringList expected = Structure(stepByStep, stepByStep.Return());
    EXPECT_EQ(Structure(fromPlan, fromPlan.Return()), expected);
    EXPECT_EQ(Structure(fromPlan, third), expected);
    EXPECT_NE(fromPlan.Return()->Fields().FindField(QStringLiteral("438"), QString()), nullptr);
    ASSERT_NE(stepByStep.Return()->SharedTabsQueue(), nullptr);
    EXPECT_EQ(fromPlan.Return()->SharedTabsQueue(), stepByStep.Return()->SharedTabsQueue());

    Fill(stepByStep);
    Fill(fromPlan);
    EXPECT_EQ(WithoutIds(CalculatedState(fromPlan, {fromPlan.Return()})),
              WithoutIds(CalculatedState(stepByStep, {stepByStep.Return()})));
    EXPECT_EQ(fromPlan.Amount(38), Zl("2502.56"));
}

} // namespace
