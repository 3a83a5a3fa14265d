#pragma once

#include "EngineTestUnit.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/engine/PITFormulCalc.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// A tax-form unit "HLP_1" whose calculation and suggestion routines are whatever the running
// test sets, over a document the test describes; the helpers are then called from inside a
// real calculation, as the units call them.
namespace HelperTest {

using TRoutine = std::function<void(quint16 No, quint16 TriggerNo, TPITFormulCalc* Engine)>;

class HelperUnitTest : public ::testing::Test {
public:
    // The routines of the unit while the test runs.
    TRoutine Calc, Suggest;

protected:
    void SetUp() override;
    void TearDown() override;

    // The document and its engine; ExtSymbols gives fields their labels (symbol -> label).
    void Make(const std::vector<EngineTest::TDefField>& Fields,
              const std::vector<std::pair<QString, QString>>& ExtSymbols = {});
    TFormulField* F(int N, int Sub = 0);
    QString Value(int N);
    // Types Text into N as the editor does and recalculates as the window does.
    void Edit(int N, const QString& Text);
    // The window's full check (verify mode) with or without the checks only it reports.
    void Check(bool ReportChecks);
    QStringList Messages(int N);

    std::unique_ptr<TFormulData> doc;
    TFormulCalcManager manager;
    TPITFormulCalc* calc = nullptr;
};

// Definition fields in short: an amount with 2 decimals, a text, a date, a check box.
EngineTest::TDefField Amount(int N);
EngineTest::TDefField Text(int N);
EngineTest::TDefField Date(int N);
EngineTest::TDefField Box(int N, int Box);

} // namespace HelperTest
