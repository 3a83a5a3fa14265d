/*
 * Checks the ground shared by the tax units and the engine: registration with default field
 * parameters, answers given from static tables, the window and engine a hook learns of, and the
 * choosers a unit asks. The tests build small documents and engines by hand instead of loading a
 * form. Registration and the installed choosers outlive a single test, so the first must bear
 * repeating and the second are put back at the end.
 */
#include "taxforms/TaxUnitProtocol.h"

#include "../formmodel/FieldTestSupport.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "taxforms/RegisterUnits.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

TEST(TaxUnitProtocolTest, RegistrationOfAllUnitsRunsOnceAfterTheDocumentModelStartUp)
{
    RegisterAllTaxUnits();
    EXPECT_NO_THROW(RegisterAllTaxUnits());
    EXPECT_NE(DefFields(), nullptr);
    // Positions are named one by one, not as a range: 7 and 9 get the parameters and 8, between
    // them, must have none. The form is also found under its lower-case name.
    AddDefaultFieldParams(QStringLiteral("FORM_X"), {7, 9},
                          {{QStringLiteral("DECIMAL"), 2}, {QStringLiteral("ROUND"), 0.01}});
    ASSERT_NE(DefFields()->Find(QStringLiteral("form_x")), nullptr);
    EXPECT_NE(DefFields()->Find(QStringLiteral("FORM_X"))->FindParams(QStringLiteral("9"), QString()), nullptr);
    EXPECT_EQ(DefFields()->Find(QStringLiteral("FORM_X"))->FindParams(QStringLiteral("8"), QString()), nullptr);
}

TEST(TaxUnitProtocolTest, StaticTablesAnswerTheirCodesAndNothingElse)
{
    TFormulData doc;
    for (const char* symbol : {"1", "2", "3"})
        AddDefinedField(doc, fdt_Amount, QString::fromLatin1(symbol), 2);
    TPITFormulCalc calc;
    calc.SetFormulData(&doc);
    // The order 3, 1, 7 with sub-field 303 under position 3 makes a queue of four: 303, 3, 1, 7.
    // Position 2 is in the document but not in the order, so it adds nothing.
    const TTaxUnitTables tables{{{3, 303, QStringLiteral("3a"), QStringLiteral("Podpozycja")}}, {}, {3, 1, 7}};
    EXPECT_TRUE(AnswerUnitTables(tables, PITInfo::SubFields, &calc));
    EXPECT_TRUE(AnswerUnitTables(tables, PITInfo::CalcOrder, &calc));
    EXPECT_TRUE(AnswerUnitTables(tables, PITInfo::TabOrder, &calc));
    EXPECT_FALSE(AnswerUnitTables(tables, PITInfo::Description, &calc));
    EXPECT_TRUE(AnswerUnitTables(tables, PITInfo::TabOrder, nullptr));  // at registration
    ASSERT_NE(calc.FindField(QStringLiteral("303"), QString()), nullptr);
    EXPECT_EQ(calc.FindField(QStringLiteral("303"), QString())->ExtSymbol(), QStringLiteral("3a"));
    // the sub-field goes before its parent (the engine's default), 7 stays without a field
    EXPECT_EQ(doc.TabsQueueCount(), 4);
    EXPECT_EQ(doc.IndexOfTab(QStringLiteral("303"), QString()), 0);
    EXPECT_EQ(doc.IndexOfTab(QStringLiteral("7"), QString()), 3);
}

// Spare carries the address of the caller's THookContext, which must outlive the call.
void NoteContext(THookQueryProc Query, void* QueryArg, quint16, const THookQueryMethod& Method, qintptr Spare)
{
    *reinterpret_cast<THookContext*>(Spare) = QueryHookContext(Query, QueryArg, Method);
}

TEST(TaxUnitProtocolTest, HookContextComesFromTheRunningEngine)
{
    TFormulCalcManager manager;
    QObject window;
    manager.OnGetFormulWindow = [&](TCustomFormulCalc*, QObject*& Window) { Window = &window; };
    TPITFormulCalc calc;
    calc.SetCalcManager(&manager);
    THookContext context;
    const THookQueryMethod method = [&](void* Arg, const QString& Request, QVariant& Answer) {
        calc.HookQuery(Arg, Request, Answer);
    };
    NoteContext(&TPITFormulCalc::HookQueryProc, nullptr, 1, method, reinterpret_cast<qintptr>(&context));
    EXPECT_EQ(context.Window, &window);
    EXPECT_EQ(context.Engine, &calc);
    // The context still holds the first call's answers, so the nulls show that a call without a
    // query procedure overwrites both, even with a method given.
    NoteContext(nullptr, nullptr, 1, method, reinterpret_cast<qintptr>(&context));
    EXPECT_EQ(context.Window, nullptr);
    EXPECT_EQ(context.Engine, nullptr);
    calc.SetCalcManager(nullptr);
}

TEST(TaxUnitProtocolTest, ChoosersAnswerAsCancelledUntilTheWindowInstallsItsOwn)
{
    // Both start filled, so finding them empty shows that the cancelled chooser clears them.
    QString name = QStringLiteral("x"), krs = QStringLiteral("y");
    EXPECT_FALSE(TaxUnitChoosers().ChooseOPP(nullptr, name, krs));
    EXPECT_TRUE(name.isEmpty() && krs.isEmpty());

    struct TPicked : TTaxUnitChoosers {
        bool ChooseOPP(QObject*, QString& Name, QString& Krs) override
        {
            Name = QStringLiteral("Fundacja");
            Krs = QStringLiteral("0000012345");
            return true;
        }
    };
    auto previous = InstallTaxUnitChoosers(std::make_unique<TPicked>());
    EXPECT_TRUE(TaxUnitChoosers().ChooseOPP(nullptr, name, krs));
    EXPECT_EQ(krs, QStringLiteral("0000012345"));
    // A failed expectation above does not end the test, so the earlier choosers come back either
    // way.
    InstallTaxUnitChoosers(std::move(previous));
}

} // namespace
