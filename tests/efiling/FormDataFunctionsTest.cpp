// The form-data script functions on documents of the shipped definitions: what each reads,
// the errors of unknown aliases and fields, and the questions they ask.

#include "EDeklaracjeTestSupport.h"
#include "TestSupport.h"

#include "base/QelError.h"
#include "base/Seams.h"
#include "efiling/core/FormDataFunctions.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"

#include <gtest/gtest.h>

namespace {

// A return of a set with the sending's state on it, scripts run as value scripts.
class FormDataFunctions : public ::testing::Test {
protected:
    // The core is made the interpreter's main object before the functions are registered, because
    // names registered by method name without a main object get no routines and just give empty
    // values. Each side then points at the other: scripts call into the core, and the core runs
    // its scripts on this interpreter.
    void Open(const QString& Fixture, const QString& Alias = QString())
    {
        set = LoadSet(Fixture);
        core = std::make_unique<TSelectFormulToSendCore>(&questions);
        interpreter.SetMainObject(core.get());
        RegisterFormDataFunctions(interpreter);
        core->Interpreter = &interpreter;
        Use(ReturnOf(*set, Alias));
    }
    // Changes the return under the same core, so choices and script variables from earlier runs
    // stay. An alias with _M in it, in either case, marks the return as the spouse's.
    void Use(TFormulData* Return)
    {
        core->CurrentReturn = Return;
        core->ScriptDocument = Return;
        core->SpouseReturn = Return->GetAlias().toUpper().contains(QLatin1String("_M"));
    }
    // The value of Text as a script of result Type, as text; errors in core->XMLErrors.
    QString Run(const QString& Text, quint16 Type = XSDVarType::String)
    {
        // Nothing is cleared before the run, so error lines of several runs add up until the test
        // empties core->XMLErrors.
        bool use = true;
        QVariant value;
        core->HandleGetValue(nullptr, Text, Type, 0, use, value);
        if (value.metaType() == QMetaType::fromType<Currency>())
            return QString::number(double(value.value<Currency>().toExtended()), 'f', 2);
        if (value.metaType().id() == QMetaType::QDateTime)
            return value.toDateTime().date().toString(Qt::ISODate);
        return value.toString();
    }
    QString Errors() const { return core->XMLErrors.join(QLatin1Char('\n')); }

    // Members are destroyed in reverse order, so the core goes before the questions it points to
    // and the set whose return it holds.
    ScriptedQuestions questions;
    std::unique_ptr<TDeclarationSet> set;
    std::unique_ptr<TSelectFormulToSendCore> core;
    TQelPasInterpreter interpreter;
};

TEST_F(FormDataFunctions, ReadTheReturnAndItsAttachments)
{
    Open(QStringLiteral("pit37_joint_pito_pitd.txt"));
    // The rows hang together: field 37 holds 60000 and field 64 holds 30000, so SUMA gives 90000,
    // and SUMATX joins the texts of 12 and 11 in the order listed, with no space. TAK is true when
    // the switch's number, here 2, is in the list. Asking for a second PITO_18A gives an empty
    // alias and no error.
    struct Row {
        const char* script;
        quint16 type;
        const char* expected;
    } rows[] = {
        {"KWOTA(37)", XSDVarType::Currency, "60000.00"},
        {"KWOTA('PIT37_18', 64)", XSDVarType::Currency, "30000.00"},
        {"KWOTAEX('PITD', 30)", XSDVarType::Currency, "8149.75"},
        {"SUMA([37, 64])", XSDVarType::Currency, "90000.00"},
        {"SUMATX([12, 11])", XSDVarType::String, "JANKOWALSKI"},
        {"TEKST(11)", XSDVarType::String, "KOWALSKI"},
        {"TEKST('12')", XSDVarType::String, "JAN"},
        {"DATA(13)", XSDVarType::Date, "1990-01-01"},
        {"DAJNUMERPRZELACZNIKA(6)", XSDVarType::Integer, "2"},
        {"DAJNUMERPRZELACZNIKAEX('PITO_Z1', 95)", XSDVarType::Integer, "1"},
        {"TAK(6, [1, 2])", XSDVarType::Boolean, "true"},
        {"TAK(6, [1, 3])", XSDVarType::Boolean, "false"},
        {"DAJGLOWNYALIAS", XSDVarType::String, "PIT37_18"},
        {"DAJALIASFORMULARZA('PITO_18A', 1)", XSDVarType::String, "PITO_Z1"},
        {"DAJALIASFORMULARZA('pito_18a', 2)", XSDVarType::String, ""},
        {"CZYJESTFORMULARZ('PITD')", XSDVarType::Boolean, "true"},
        {"CZYJESTFORMULARZ('PIT2K')", XSDVarType::Boolean, "false"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Run(QString::fromUtf8(r.script), r.type), QString::fromUtf8(r.expected)) << r.script;
        // An empty answer is right only without an error. Lines are not cleared between rows, so
        // one failure also shows in the rows after it.
        EXPECT_EQ(Errors(), QString()) << r.script;
    }
}

TEST_F(FormDataFunctions, UnknownAliasesAndFieldsAndMissingDocumentsAreErrors)
{
    Open(QStringLiteral("pit37_alone.txt"));
    struct Row {
        const char* script;
        const char* error;
    } rows[] = {
        {"KWOTAEX('NIEMA', 37)", "Nieznany alias formularza: NIEMA"},
        {"KWOTA(999)", "W formularzu PIT37_18 nienane pole 999 ."},
        {"SUMA([37, 998])", "W formularzu PIT37_18 w funkcji Suma() nieznane pole 998 ."},
        {"SUMATXEX('PIT37_18', [997])", "W formularzu PIT37_18 w funkcji SumaTxEx() nieznane pole 997 ."},
        {"KWOTAEX(12)", "W KWOTAEX nieprawidłowa ilość atrybutów"},
        {"PUSTYWYNIK(1)", "W PUSTYWYNIK nieprawidłowa ilość atrybutów"},
        {"USTAWFORMULARZ('X')", "Nieznany alias formularza: X"},
    };
    for (const Row& r : rows) {
        core->XMLErrors.clear();
        core->ScriptDocument = core->CurrentReturn;
        Run(QString::fromUtf8(r.script), XSDVarType::Currency);
        EXPECT_TRUE(Errors().contains(QString::fromUtf8(r.error))) << r.script << "\n" << Errors().toStdString();
        EXPECT_TRUE(Errors().startsWith(QStringLiteral("[Błędy interpretera skryptu w GetValue]"))) << r.script;
    }
    // Without a document the plain readers give their empty value; the sums and TAK, which
    // cannot, name themselves.
    core->XMLErrors.clear();
    core->ScriptDocument = nullptr;
    // The added x tells an empty value from a script that broke off, which could not give x.
    EXPECT_EQ(Run(QStringLiteral("TEKST(11) + 'x'")), QStringLiteral("x"));
    EXPECT_EQ(Errors(), QString());
    for (const char* script : {"SUMA([37])", "SUMATX([11])", "TAK(6, [1])"}) {
        core->XMLErrors.clear();
        Run(QString::fromUtf8(script), XSDVarType::Currency);
        EXPECT_TRUE(Errors().contains(QStringLiteral("nie ma formularza do odczytu"))) << script;
    }
}

TEST_F(FormDataFunctions, ServicesOfTheSending)
{
    Open(QStringLiteral("pit37_alone.txt"));
    // The name is written as Nip and read as NIP: variables are kept under the upper-case name,
    // which the count below looks up.
    EXPECT_EQ(Run(QStringLiteral("var a: string; begin EKSPORT('Nip') := '123'; Result := IMPORT('NIP'); end;")),
              QStringLiteral("123"));
    EXPECT_EQ(core->ScriptVariables.count(QStringLiteral("NIP")), 1u);
    EXPECT_EQ(Run(QStringLiteral("UTWORZPOLE('ORDZU_P13')"), XSDVarType::Boolean), QStringLiteral("true"));
    EXPECT_NE(core->CurrentReturn->FindField(QStringLiteral("ORDZU_P13")), nullptr);
    // Assigning to TEKST writes into the field UTWORZPOLE has just added; the next run reads the
    // text back from the return.
    Run(QStringLiteral("var b: boolean; begin TEKST('ORDZU_P13') := 'powód'; Result := 'x'; end;"));
    EXPECT_EQ(Run(QStringLiteral("TEKST('ORDZU_P13')")), QStringLiteral("powód"));
    // One memo is queued for two calls: the second finds the queue empty, which counts as
    // cancelling, and EDYTUJMEMO falls back to the text it was given.
    questions.Memos.push_back(QStringLiteral("nowy tekst"));
    EXPECT_EQ(Run(QStringLiteral("EDYTUJMEMO('Uzasadnienie', 'stary')")), QStringLiteral("nowy tekst"));
    EXPECT_EQ(Run(QStringLiteral("EDYTUJMEMO('Uzasadnienie', 'stary')")), QStringLiteral("stary")); // cancelled
    EXPECT_EQ(Run(QStringLiteral("var b: boolean; begin b := ADDERR('Brak danych'); Result := 'x'; end;")),
              QStringLiteral("x"));
    // ADDERR puts an empty line before its text and lets the script go on. The exact comparison
    // also proves that the runs above left no errors.
    EXPECT_EQ(core->XMLErrors, (QStringList{QString(), QStringLiteral("Brak danych")}));
}

// An office the table does not know is asked for once while the sending lives: the
// taxpayer's second return (another set here) is not asked again.
TEST_F(FormDataFunctions, AnUnknownOfficeIsAskedOnce)
{
    Open(QStringLiteral("pit37_alone.txt"));
    core->CurrentReturn->FindField(QStringLiteral("9"))->SetValue(QStringLiteral("Urząd nad rzeką"));
    // OK in the message box leads to the pick list, hence two questions recorded. The pick is the
    // beginning of a list item, so the chosen name is compared over its first 31 characters alone.
    questions.Buttons = {ID::OK};
    questions.Picks = {QStringLiteral("URZĄD SKARBOWY WARSZAWA-MOKOTÓW")};
    EXPECT_EQ(Run(QStringLiteral("DAJKODUS(9)")), QStringLiteral("1433"));
    EXPECT_EQ(questions.Asked.size(), 2) << questions.Asked.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(questions.Asked[0].contains(QStringLiteral("\"Urząd nad rzeką\"")));
    EXPECT_EQ(questions.Asked[1], QStringLiteral("list:Wybór Urzędu Skarbowego"));
    EXPECT_EQ(core->ChosenOfficeName.left(31), QStringLiteral("URZĄD SKARBOWY WARSZAWA-MOKOTÓW"));

    auto second = LoadSet(QStringLiteral("pit37_alone.txt"));
    Use(ReturnOf(*second));
    // The name differs from the first in case only, so the remembered choice must be found without
    // regard to case. The queues are empty now, and asking again would lengthen Asked.
    core->CurrentReturn->FindField(QStringLiteral("9"))->SetValue(QStringLiteral("urząd NAD rzeką"));
    EXPECT_EQ(Run(QStringLiteral("DAJKODUS(9)")), QStringLiteral("1433"));
    EXPECT_EQ(questions.Asked.size(), 2);

    // Cancelled: no code, and the script says why.
    core->CurrentReturn->FindField(QStringLiteral("9"))->SetValue(QString());
    // An emptied field is not served by the office remembered for another name; Cancel in the box
    // leaves it without a code.
    questions.Buttons = {ID::CANCEL};
    EXPECT_EQ(Run(QStringLiteral("DAJKODUS(9)")), QString());
    EXPECT_TRUE(Errors().contains(QStringLiteral("nie można odczytać urzędu skarbowego.")));
}

TEST_F(FormDataFunctions, CodesFromTheSchemaListAreLookedUpAndChosenOnce)
{
    Open(QStringLiteral("pit37_alone.txt"));
    core->CodeLists.GetList(QStringLiteral("TKodKraju")) = QStringList{QStringLiteral("NIEMCY=DE"),
                                                                      QStringLiteral("FRANCJA=FR")};
    EXPECT_EQ(Run(QStringLiteral("SZUKAJKOD('TKodKraju', 1, 'Niemcy', 'Kraj')")), QStringLiteral("DE"));
    questions.Buttons = {ID::OK};
    // The list is kept as NAME=CODE but shown as NAME - CODE, and the pick must begin like the
    // shown item.
    questions.Picks = {QStringLiteral("FRANCJA - FR")};
    EXPECT_EQ(Run(QStringLiteral("SZUKAJKOD('TKodKraju', 1, 'Francuska Republika', 'Kraj')")), QStringLiteral("FR"));
    EXPECT_EQ(questions.Asked.last(), QStringLiteral("list:Wybór Kraj"));
    const qsizetype asked = questions.Asked.size();
    EXPECT_EQ(Run(QStringLiteral("SZUKAJKOD('TKodKraju', 1, 'Francuska Republika', 'Kraj')")), QStringLiteral("FR"));
    // Both queues are empty by now, so FR can come only from the remembered choice.
    EXPECT_EQ(questions.Asked.size(), asked);
    // An empty name is refused with an error line.
    EXPECT_EQ(Run(QStringLiteral("SZUKAJKOD('TKodKraju', 1, '', 'Kraj')")), QString());
    EXPECT_TRUE(Errors().contains(QStringLiteral("nie można odczytać kodu typu TKodKraju dla .")));
}

} // namespace
