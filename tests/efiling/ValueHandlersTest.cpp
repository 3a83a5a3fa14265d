// The value and condition handlers: literals, field references and scripts as the
// definitions give them, on a real PIT-37 document.

#include "EDeklaracjeTestSupport.h"
#include "TestSupport.h"

#include "base/QelError.h"
#include "efiling/core/FormDataFunctions.h"
#include "efiling/core/XSDModel.h"
#include "formmodel/document/FormulData.h"

#include <gtest/gtest.h>

namespace {

// Builds a fresh core, interpreter and loaded declaration set for each test. The questions and the
// set are declared before the core, so they are destroyed after it and its pointers to them hold
// for its whole life.
class ValueHandlers : public ::testing::Test {
protected:
    void SetUp() override
    {
        set = LoadSet(QStringLiteral("pit37_alone.txt"));
        core = std::make_unique<TSelectFormulToSendCore>(&questions);
        interpreter.SetMainObject(core.get());
        RegisterFormDataFunctions(interpreter);
        core->Interpreter = &interpreter;
        // Both pointers start at the same return. Tests move ScriptDocument away to tell apart
        // what reads which.
        core->CurrentReturn = core->ScriptDocument = ReturnOf(*set);
    }
    struct Answer {
        bool use;
        QString text;
    };
    // Calls the value handler with the fixed index 3, which is why the INDEX script gives "3". The
    // result is turned into text that can be compared: a Currency gets two decimals, a date and
    // time is cut to its ISO date, anything else uses its own string form. An invalid value gives
    // an empty text.
    Answer Value(const QString& Element, const QString& Def, quint16 Type)
    {
        TXSDClass element;
        element.Name = Element;
        bool use = false;
        QVariant value;
        core->HandleGetValue(&element, Def, Type, 3, use, value);
        QString text = value.metaType() == QMetaType::fromType<Currency>()
                           ? QString::number(double(value.value<Currency>().toExtended()), 'f', 2)
                           : value.toString();
        if (value.isValid() && value.metaType().id() == QMetaType::QDateTime)
            text = value.toDateTime().date().toString(Qt::ISODate);
        return {use, text};
    }

    ScriptedQuestions questions;
    std::unique_ptr<TDeclarationSet> set;
    std::unique_ptr<TSelectFormulToSendCore> core;
    TQelPasInterpreter interpreter;
};

TEST_F(ValueHandlers, ValueTexts)
{
    // An empty definition falls back on the element's name, so P_37 reads position 37. A
    // definition that is given wins over the name: P_13 with " p11 " reads position 11, whatever
    // the spaces and letter case.
    struct Row {
        const char* element;
        const char* def;
        quint16 type;
        bool use;
        const char* text;
    } rows[] = {
        {"P_37", "", XSDVarType::Currency, true, "60000.00"},     // the element's own position
        {"P_37", "P41", XSDVarType::Int64, true, "5000"},         // whole złoty
        {"P_13", " p11 ", XSDVarType::String, true, "KOWALSKI"},
        {"X", "P13", XSDVarType::Date, true, "1990-01-01"},
        {"P_20", "", XSDVarType::String, false, ""},              // empty position
        {"X", "-", XSDVarType::String, true, ""},
        {"X", "\"ABC\"", XSDVarType::String, true, "ABC"},
        {"X", "\"ABC", XSDVarType::String, true, "ABC"},
        {"X", "12", XSDVarType::Int64, true, "12"},
        {"X", "1.5", XSDVarType::Double, true, "1.5"},
        {"X", "KWOTA(37) - 60000", XSDVarType::Currency, false, "0.00"}, // zero is not written
        {"X", "TEKST(20)", XSDVarType::String, false, ""},               // nor an empty text
        {"X", "var b: boolean; begin b := PUSTYWYNIK; Result := 0; end;", XSDVarType::Currency, true, ""},
        {"X", "var b: boolean; begin b := UKRYJWYNIK; Result := 5; end;", XSDVarType::Currency, false, ""},
        {"X", "INDEX", XSDVarType::Integer, true, "3"},
        {"X", "", XSDVarType::String, true, ""},                  // nothing to do
    };
    for (const Row& r : rows) {
        const Answer a = Value(QString::fromUtf8(r.element), QString::fromUtf8(r.def), r.type);
        EXPECT_EQ(a.use, r.use) << r.element << " " << r.def;
        EXPECT_EQ(a.text, QString::fromUtf8(r.text)) << r.element << " " << r.def;
    }
    EXPECT_EQ(core->XMLErrors, QStringList());
    // Without a document to read from, a position is left out instead of raising an error.
    core->ScriptDocument = nullptr;
    EXPECT_FALSE(Value(QStringLiteral("P_7"), QString(), XSDVarType::String).use);
}

TEST_F(ValueHandlers, AGroszeAmountInAWholeZlotyPositionIsAFinding)
{
    // The amount is entered with a decimal comma, while the finding prints it with a point. Int64
    // is the type that asks for whole złoty here.
    core->CurrentReturn->FindField(QStringLiteral("37"))->SetValue(QStringLiteral("100,50"));
    Value(QStringLiteral("P_37"), QString(), XSDVarType::Int64);
    ASSERT_EQ(core->XMLErrors.size(), 1);
    EXPECT_TRUE(core->XMLErrors[0].contains(QStringLiteral("pozycja 37 ma kwotę z groszami (100.50)")));
}

TEST_F(ValueHandlers, AReferenceToAMissingFieldThrowsAndReports)
{
    // A plain reference to a missing field raises an exception and reports to the user. A failing
    // script, in contrast, is collected in XMLErrors, as the next test shows.
    EXPECT_THROW(Value(QStringLiteral("P_999"), QString(), XSDVarType::String), EQelError);
    EXPECT_EQ(questions.Reported.last(), QStringLiteral("W formularzu PIT37_18 brak pola: 999"));
}

TEST_F(ValueHandlers, ScriptErrorsMakeOneBlockPerErrorAndText)
{
    Value(QStringLiteral("A"), QStringLiteral("KWOTA(999)"), XSDVarType::Currency);
    Value(QStringLiteral("B"), QStringLiteral("KWOTA(999)"), XSDVarType::Currency);
    Value(QStringLiteral("C"), QStringLiteral("KWOTA(998)"), XSDVarType::Currency);
    // Three scripts fail but only two blocks appear: A and B share the text KWOTA(999), while C
    // has KWOTA(998).
    EXPECT_EQ(core->XMLErrors.count(QStringLiteral("[Błędy interpretera skryptu w GetValue]")), 2);
    EXPECT_TRUE(core->XMLErrors.contains(QStringLiteral("Result:=KWOTA(999)")));
    // The interpreter's own list must be empty again, or the errors of one script would be counted
    // for the next.
    EXPECT_TRUE(interpreter.Errors.isEmpty());
}

TEST_F(ValueHandlers, Conditions)
{
    struct Row {
        const char* text;
        bool use;
    } rows[] = {{"1", true}, {"10", true}, {"0", false}, {"", true}, {"  ", true},
                {"TAK(6, [1])", true}, {"TAK(6, [2, 3])", false},
                {"var a: string; begin a := TEKST(11); Result := a = 'KOWALSKI'; end;", true}};
    for (const Row& r : rows) {
        // Starting from the opposite of the expected result makes a row fail if the handler leaves
        // the flag untouched. Blank conditions count as true.
        bool use = !r.use;
        core->HandleGetCondition(nullptr, QString::fromUtf8(r.text), 0, use);
        EXPECT_EQ(use, r.use) << r.text;
    }
    EXPECT_EQ(core->XMLErrors, QStringList());
}

// A condition reads the main return whatever document the values switched to, and puts the
// switched one back, also when its script fails.
TEST_F(ValueHandlers, AConditionRestoresTheScriptDocument)
{
    TFormulData other;
    // Nothing was put into this document, so the comparison with KOWALSKI can hold only if the
    // condition reads the main return.
    core->ScriptDocument = &other;
    bool use = false;
    core->HandleGetCondition(nullptr, QStringLiteral("TEKST(11) = 'KOWALSKI'"), 0, use);
    EXPECT_TRUE(use);
    EXPECT_EQ(core->ScriptDocument, &other);
    // This script tries to switch to a form that does not exist and fails, which checks that the
    // document is put back on the error path too.
    core->HandleGetCondition(nullptr, QStringLiteral("USTAWFORMULARZ('NIEMA')"), 0, use);
    EXPECT_EQ(core->ScriptDocument, &other);
    EXPECT_TRUE(core->XMLErrors.contains(QStringLiteral("[Błędy interpretera skryptu w GetCondition]")));
    EXPECT_TRUE(core->XMLErrors.contains(QStringLiteral("USTAWFORMULARZ('NIEMA')")));
}

} // namespace
