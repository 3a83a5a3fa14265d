/*
 * Runs one form's calculation engine the way a window does and reads the outcome from the
 * document. The fixture builds a return document, a manager and the engine the manager makes for
 * it. Most tests type a value through Edit, which recalculates, and then look at field values,
 * error codes and messages. Log() is the side channel to the test unit: it records which positions
 * were calculated, and its switches make the unit overflow, oscillate or write ahead. Units have
 * to be registered before the engine is created, because the registration decides the engine's
 * class.
 */
#include "formmodel/engine/FormulCalc.h"

#include "EngineTestUnit.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulFieldList.h"
#include "formmodel/engine/PITFormulCalc.h"

#include <QObject>

#include <gtest/gtest.h>

using namespace EngineTest;

namespace {

// Gives tests the current field that a unit's routine would have.
class TProbeCalc : public TPITFormulCalc {
public:
    using TCustomFormulCalc::SetCurrentFields;
};

class FormulCalcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration comes before CreateCalc, which picks the engine class by the document's
        // form; the log is emptied so that calls of an earlier test are not counted here.
        RegisterTestUnits();
        ResetLog();
        // The cast is unchecked. It holds because the form of doc has a registered unit, whose
        // class the first test confirms with a dynamic_cast.
        calc = static_cast<TPITFormulCalc*>(manager.CreateCalc(doc.get(), false));
    }
    // Callers mostly use the result without a null check, so the symbol has to exist in doc. A
    // field made of several boxes needs Sub as well, as 14 does with "1" and "2".
    TFormulField* F(const QString& Symbol, const QString& Sub = QString()) { return calc->FindField(Symbol, Sub); }
    QString Value(const QString& Symbol) { return F(Symbol)->GetValueText(); }

    // Declared before the manager, so it is destroyed after it: the manager and its engines go
    // while their document still exists.
    std::unique_ptr<TFormulData> doc = MakeReturn();
    TFormulCalcManager manager;
    // Borrowed from the manager; the fixture does not delete it.
    TPITFormulCalc* calc = nullptr;
};

TEST_F(FormulCalcTest, EngineOfARegisteredFormIsTheUnitsClassAndAsksItsTables)
{
    EXPECT_NE(dynamic_cast<TPolaFormulTEST_1*>(calc), nullptr);
    QStringList queue;
    for (int i = 0; i < calc->CalcQueue().Count(); ++i)
        queue << calc->CalcQueue().Fields(i).Key;
    // ranges in table order, the last one downwards; numbers without a field are skipped
    EXPECT_EQ(queue.join(QLatin1Char(',')), QStringLiteral("13,1,2,3,5,10,11,12,20,16,15,14"));
    // The tab queue counts differently from the calculation queue. The two boxes of 14 take a
    // place each (8 and 9), and 99, which has no field, still holds the last place, 11 of 0 to 11.
    EXPECT_EQ(doc->TabsQueueCount(), 12);
    EXPECT_EQ(doc->IndexOfTab(QStringLiteral("14"), QStringLiteral("1")), 8);
    EXPECT_EQ(doc->IndexOfTab(QStringLiteral("14"), QStringLiteral("2")), 9);
    EXPECT_EQ(doc->IndexOfTab(QStringLiteral("99"), QString()), 11);  // kept without a field
}

TEST_F(FormulCalcTest, ValuesFlowInCalculationOrderWithDependenciesOnDemand)
{
    // Set directly, without a recalculation, so that the one Edit below brings both amounts into
    // the same run.
    F(QStringLiteral("11"))->SetValue(QStringLiteral("23,45"));
    Edit(manager, F(QStringLiteral("10")), QStringLiteral("100"));

    // 100 + 23.45 = 123.45 zł; units are ten-thousandths of a złoty, hence 1234500.
    EXPECT_EQ(F(QStringLiteral("12"))->GetAmount(), Currency::fromUnits(1234500));
    EXPECT_EQ(F(QStringLiteral("13"))->GetAmount(), Currency::fromZloty(23));  // 23.4555 in whole złoty
    EXPECT_TRUE(F(QStringLiteral("14"), QStringLiteral("1"))->GetChecked());
    EXPECT_EQ(Log().LastTrigger, 10);
    // 13 is first in the queue and reads 12, which reads 10 and 11
    const QStringList expected{QStringLiteral("TEST_1:0"),  QStringLiteral("TEST_1:13"), QStringLiteral("TEST_1:12"),
                               QStringLiteral("TEST_1:10"), QStringLiteral("TEST_1:11"), QStringLiteral("TEST_1:1")};
    // The entry with number 0 opens a pass. The rest shows the nesting: 13 is entered first, pulls
    // 12, which pulls 10 and 11, and then the queue goes on with 1.
    EXPECT_EQ(Log().Calls.mid(0, 6), expected);
    // every field once per pass
    const int passStart = int(Log().Calls.indexOf(QStringLiteral("TEST_1:0"), 1));
    // Without a second opening entry indexOf gives -1, and mid(0, -1) would return the whole log,
    // so the count below would cover more than the first pass.
    ASSERT_GT(passStart, 0);
    EXPECT_EQ(Log().Calls.mid(0, passStart).count(QStringLiteral("TEST_1:12")), 1);
}

TEST_F(FormulCalcTest, EditedCalculatedFieldKeepsTheTypedValueAndShowsTheMismatch)
{
    // With 11 empty, 12 is calculated as 100, so the 500 typed next disagrees with it.
    Edit(manager, F(QStringLiteral("10")), QStringLiteral("100"));
    Edit(manager, F(QStringLiteral("12")), QStringLiteral("500"));
    TFormulField* f12 = F(QStringLiteral("12"));
    EXPECT_EQ(f12->GetAmount(), Currency::fromZloty(500));
    EXPECT_EQ(f12->ErrorCode(), TFieldError::Mismatch);
    EXPECT_EQ(f12->ErrorText(), QStringLiteral("Zawartość pola jest niezgodna z obliczoną kwotą!"));
    // 19 % of the typed 500 is 95; from the calculated 100 it would have been 19.
    EXPECT_EQ(F(QStringLiteral("13"))->GetAmount(), Currency::fromZloty(95));  // computed from what 12 holds
    EXPECT_FALSE(f12->IsTriggered());
}

TEST_F(FormulCalcTest, ChoiceBlockedAgainstCalculationGetsTheTextOfItsDifference)
{
    // The text depends on both sides. For 5 the unit calculates box 1: nothing held means a
    // missing mark, box 2 held means a differing one. For -5 it calculates no box, so the held box
    // 1 is superfluous.
    struct Case {
        const char* base;
        std::initializer_list<int> held;
        const char* text;
    };
    const Case cases[] = {
        {"5", {}, "Brak zaznaczenia!"},
        {"5", {2}, "Zaznaczenie jest niezgodne z obliczonym zaznaczeniem!"},
        {"-5", {1}, "Niepotrzebne zaznaczenie!"},
    };
    TFormulField* choice = F(QStringLiteral("14"));
    // Keeps the calculation from replacing the held choice; otherwise the calculated boxes would
    // be written and no difference would remain to report.
    choice->SetNoCalc(true);
    for (const Case& c : cases) {
        TChoiceSet held;
        for (int n : c.held)
            held.set(size_t(n));
        // Set before the Edit, because the comparison is made during the recalculation that Edit
        // starts.
        choice->SetChoices(held);
        Edit(manager, F(QStringLiteral("10")), QString::fromLatin1(c.base));
        EXPECT_EQ(choice->ErrorCode(), TFieldError::Mismatch) << c.text;
        EXPECT_EQ(choice->ErrorText(), QString::fromUtf8(c.text));
        EXPECT_EQ(choice->GetChoices(), held) << c.text;
    }
}

TEST_F(FormulCalcTest, MessagesAreRecordedInVerifyModeOnlyAndMoveToTheirPosition)
{
    // 11 is empty, so 12 becomes 2000 and passes the limit of 1000 named in the message. The later
    // edit to 1 brings it below the limit, and the recalculation has to take the old hint away.
    Edit(manager, F(QStringLiteral("10")), QStringLiteral("2000"));
    const TErrorList& on12 = F(QStringLiteral("12"))->Messages();
    ASSERT_EQ(on12.Count(), 1);
    EXPECT_EQ(on12.GetText(0), QStringLiteral("Kwota w poz. 12 przekracza 1000 zł."));
    EXPECT_EQ(on12.GetKind(0), TMessageKind::Hint);
    EXPECT_EQ(F(QStringLiteral("13"))->Messages().Count(), 0);

    Edit(manager, F(QStringLiteral("10")), QStringLiteral("1"));
    EXPECT_EQ(F(QStringLiteral("12"))->Messages().Count(), 0);

    // directly: nothing outside verify mode, kinds mapped, unknown kinds ignored, no doubles
    TFormulField* f2 = F(QStringLiteral("2"));
    // Chooses the field that receives the messages added by hand below, as no unit routine is
    // running to set it.
    calc->SetMessageField(f2);
    manager.VerifyFlag = false;
    calc->AddMessage(TMessageKind::Error, QStringLiteral("poza weryfikacją"));
    EXPECT_EQ(f2->Messages().Count(), 0);
    manager.VerifyFlag = true;
    // Error comes twice and the text is built from the kind, so the fifth message repeats the
    // first in kind and text. Four remain, in the order they were added.
    for (TMessageKind kind : {TMessageKind::Error, TMessageKind::Hint, TMessageKind::Severe, TMessageKind::Notice,
                              TMessageKind::Error})
        calc->AddMessage(kind, QStringLiteral("komunikat %1").arg(int(kind)));
    ASSERT_EQ(f2->Messages().Count(), 4);
    EXPECT_EQ(f2->Messages().GetKind(0), TMessageKind::Error);
    EXPECT_EQ(f2->Messages().GetKind(3), TMessageKind::Notice);
}

TEST_F(FormulCalcTest, ChecksOfTheFullCheckAreReportedOnlyWhenAsked)
{
    // Position 2 is empty, so the check has something to find in both runs; the argument alone
    // decides whether the finding is put on the field.
    manager.CheckAll(false);
    EXPECT_EQ(F(QStringLiteral("2"))->Messages().Count(), 0);
    manager.CheckAll(true);
    ASSERT_EQ(F(QStringLiteral("2"))->Messages().Count(), 1);
    EXPECT_EQ(F(QStringLiteral("2"))->Messages().GetText(0), QStringLiteral("Nie wpisano nazwiska."));
}

TEST_F(FormulCalcTest, SuggestionIsAProposalBesideTheValue)
{
    Edit(manager, F(QStringLiteral("10")), QStringLiteral("1"));
    // The proposal appears in the visible text while the stored value stays empty, so code that
    // needs the real content has to read GetValueText.
    EXPECT_EQ(Value(QStringLiteral("5")), QString());
    EXPECT_EQ(F(QStringLiteral("5"))->GetVisibleText(), QStringLiteral("PL"));
    EXPECT_TRUE(Log().Suggests.contains(QStringLiteral("TEST_1:5")));
}

// A unit whose suggestion writes a value (here position 3 from position 2): only the writing
// suggestion pass can, as the checking one writes nothing.
void WritingSuggest(quint16 No, quint16, TPITFormulCalc* E)
{
    // Reacts to position 2 and writes position 3, so a value of 5,00 there proves that a writing
    // suggestion pass took place.
    if (No == 2)
        E->SetFieldAmount(QStringLiteral("3"), 5);
}

TEST_F(FormulCalcTest, TheWritingSuggestionPassIsLeftOutOnlyWhenEverySuggestionIsText)
{
    // The registry is shared by the whole test program. Registering a symbol that is already known
    // is refused with -1 and leaves the first entry in place.
    PITUnitManager()->Register(QStringLiteral("TESTW_1"), QString(), nullptr, WritingSuggest, nullptr, nullptr, false);
    auto writer = MakeDocument(QStringLiteral("TESTW_1"), {{QStringLiteral("2"), {}, fdt_Amount, 2, 2, {}, {}},
                                                           {QStringLiteral("3"), {}, fdt_Amount, 2, 3, {}, {}}});
    manager.CreateCalc(writer.get(), false);
    manager.ConnectToMainForm(writer.get(), QStringLiteral("TESTW_1"), doc.get(), false);
    // the return's suggestion gives a text only; the attachment's does not
    PITUnitManager()->SetSuggestsTextOnly(QStringLiteral("TEST_1"), true);
    // One connected form whose unit is not marked is enough to make the answer false, although the
    // return itself is marked as text only.
    EXPECT_FALSE(manager.AllSuggestTextOnly());
    Edit(manager, F(QStringLiteral("10")), QStringLiteral("1"));
    // The mark sits in the shared registry and not in this fixture, so it is taken back for the
    // tests that run later.
    PITUnitManager()->SetSuggestsTextOnly(QStringLiteral("TEST_1"), false);
    EXPECT_EQ(writer->Fields().PositionField(3)->GetValueText(), QStringLiteral("5,00"));
    EXPECT_EQ(F(QStringLiteral("5"))->GetVisibleText(), QStringLiteral("PL"));
    // writer ends with this body, before the fixture's manager does, so its engine is released
    // here while the document still exists.
    manager.DataDestroyed(writer.get());
}

TEST_F(FormulCalcTest, UnitsSubFieldsAreMadeUnderTheirParent)
{
    TFormulField* sub = F(QStringLiteral("420"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->ExtSymbol(), QStringLiteral("20a"));
    EXPECT_EQ(sub->LinkField(), F(QStringLiteral("20")));
    EXPECT_EQ(sub->SubLabel(), QStringLiteral("Kwota\ndruga linia"));
    EXPECT_EQ(calc->GetFieldLabel(QStringLiteral("420"), QString()), QStringLiteral("20a"));
    // A symbol without a field comes back as its own label, whereas 420 is shown under its printed
    // symbol 20a.
    EXPECT_EQ(calc->GetFieldLabel(QStringLiteral("777"), QString()), QStringLiteral("777"));
}

TEST_F(FormulCalcTest, LinkedFieldsGoBeforeTheirMasterOnlyWhenTheUnitAsks)
{
    // The flag is read when the order is set, so it has to be given before SetTabOrder. With it
    // the queue is 420, 20, 1.
    calc->LinkedFieldTabs = true;
    calc->SetTabOrder({20, 1});
    EXPECT_EQ(doc->TabsQueueCount(), 3);
    EXPECT_EQ(doc->IndexOfTab(QStringLiteral("420"), QString()), 0);
    calc->LinkedFieldTabs = false;
    // Setting the order again replaces the queue: two places are left and 420 is gone, where
    // appending would have given five.
    calc->SetTabOrder({20, 1});
    EXPECT_EQ(doc->TabsQueueCount(), 2);
    EXPECT_EQ(doc->IndexOfTab(QStringLiteral("420"), QString()), -1);
}

TEST_F(FormulCalcTest, DescriptionChoiceListAndHookComeFromTheUnit)
{
    EXPECT_EQ(calc->GetDescription(), QStringLiteral("Zeznanie testowe"));
    // The description is cut at the first carriage return, with or without a line feed after it; a
    // text without one is returned whole.
    for (const auto& [text, first] : {std::pair{"a\r\nb", "a"}, {"a\rb", "a"}, {"ab", "ab"}})
        EXPECT_EQ(calc->DescriptionToPChar(QString::fromLatin1(text)), QString::fromLatin1(first));

    TSelectListContent list;
    ASSERT_TRUE(calc->GetFieldSelectList(QStringLiteral("5"), QString(), &list));
    EXPECT_EQ(list.Caption, QStringLiteral("Kraje"));
    EXPECT_EQ(list.Items, (QStringList{QStringLiteral("Polska=PL"), QStringLiteral("Niemcy=DE")}));
    TSelectListContent none;
    EXPECT_FALSE(calc->GetFieldSelectList(QStringLiteral("10"), QString(), &none));

    QObject window;
    // Hands out the window to this engine alone, so the window seen by the hook also proves that
    // the engine passed itself as Sender.
    manager.OnGetFormulWindow = [&](TCustomFormulCalc* Sender, QObject*& Window) {
        Window = Sender == calc ? &window : nullptr;
    };
    EXPECT_TRUE(calc->FieldFunctionExec(QStringLiteral("15"), QString()));
    EXPECT_EQ(Log().HookCalls, 1);
    EXPECT_EQ(Log().HookEngine.value<TPITFormulCalc*>(), calc);
    EXPECT_EQ(Log().HookWindow.value<QObject*>(), &window);
    // a symbol that is no number finds the hook (asked with 0) but does not run it
    EXPECT_TRUE(calc->FieldFunctionExec(QStringLiteral("abc"), QString()));
    EXPECT_EQ(Log().HookCalls, 1);
    // Position 10 has no hook, so the result is false; for "abc" it was true although the hook did
    // not run. The result tells whether a hook was found, not whether it ran.
    EXPECT_FALSE(calc->FieldFunctionExec(QStringLiteral("10"), QString()));
}

TEST_F(FormulCalcTest, CompareOfAnAmountUsesTheFieldsRounding)
{
    TProbeCalc probe;
    probe.SetCalcManager(&manager);
    auto other = MakeDocument(QStringLiteral("PROBE"), {{QStringLiteral("1"), {}, fdt_Amount, 2, 1, {}, {}}});
    probe.SetFormulData(other.get());
    TFormulField* field = probe.FindField(QStringLiteral("1"), QString());
    field->SetValue(QStringLiteral("100,00"));
    // SetCurrentAmount works on the current field, which is set by hand here because no queue is
    // being walked.
    probe.SetCurrentFields(field, field);
    manager.VerifyFlag = true;
    // The field has two decimals, so 100.004 rounds to the 100.00 it holds and counts as equal.
    // 100.01 survives the rounding and is a mismatch; verify mode reports it and leaves the value
    // alone.
    probe.SetCurrentAmount(false, Currency::fromUnits(1000040));  // 100.004
    EXPECT_EQ(field->ErrorCode(), TFieldError::None);
    probe.SetCurrentAmount(false, Currency::fromUnits(1000100));  // 100.01
    EXPECT_EQ(field->ErrorCode(), TFieldError::Mismatch);
    EXPECT_EQ(field->GetAmount(), Currency::fromZloty(100));

    // Outside verify mode the amount is written. The mismatch of the previous step is cleared
    // first, and a zero with blanking asked for leaves the field empty.
    manager.VerifyFlag = false;
    field->SetErrorCode(TFieldError::None);
    probe.BlankZeroAmount = true;
    probe.SetCurrentAmount(probe.BlankZeroAmount, Currency());
    EXPECT_EQ(field->GetValueText(), QString());
    // The field belongs to other, which is destroyed before probe, so the engine lets go of it
    // first.
    probe.SetCurrentFields(nullptr, nullptr);
}

TEST_F(FormulCalcTest, FormWithoutUnitUsesTheDefaultOrdersAndComputesNothing)
{
    auto other = MakeDocument(QStringLiteral("OTHER_1"), {
                                                              {QStringLiteral("10"), {}, fdt_Amount, 2, 4, {}, {}},
                                                              {QStringLiteral("2"), {}, fdt_Text, 0, 2, {}, {}},
                                                              {QStringLiteral("1"), {}, fdt_Text, 0, 1, {}, {}},
                                                              {QStringLiteral("3"), QStringLiteral("1"), fdt_CheckBox, 0, 3, {}, {}},
                                                              {QStringLiteral("3"), QStringLiteral("2"), fdt_CheckBox, 0, 3, {}, {}},
                                                          });
    TCustomFormulCalc* plain = manager.CreateCalc(other.get(), false);
    ASSERT_NE(dynamic_cast<TFormulCalc*>(plain), nullptr);
    plain->FindField(QStringLiteral("10"), QString())->SetValue(QStringLiteral("7"));
    manager.CheckDocument(other.get(), true);
    QStringList queue;
    for (int i = 0; i < plain->CalcQueue().Count(); ++i)
        queue << plain->CalcQueue().Fields(i).Key;
    // One-digit symbols carry a leading space in the key, which makes the text order follow the
    // numbers: " 2" sorts before "10", while "2" would sort after it. The two boxes of 3 share one
    // entry here.
    EXPECT_EQ(queue, (QStringList{QStringLiteral(" "), QStringLiteral(" 1"), QStringLiteral(" 2"), QStringLiteral(" 3"),
                                  QStringLiteral("10")}));
    EXPECT_EQ(other->TabsQueueCount(), 5);
    // The boxes of 3 have separate tab places. Index 3 shows that the fields were put in order,
    // since 3/2 was entered last and would otherwise be at 4.
    EXPECT_EQ(other->IndexOfTab(QStringLiteral("3"), QStringLiteral("2")), 3);
    EXPECT_EQ(plain->FindField(QStringLiteral("10"), QString())->GetAmount(), Currency::fromZloty(7));
    EXPECT_EQ(plain->GetDescription(), QString());
}

TEST_F(FormulCalcTest, PassesThatNeverSettleStopAtTheBoundWithANotice)
{
    Log().Oscillate = true;
    Edit(manager, F(QStringLiteral("10")), QStringLiteral("1"));
    // Position 16 is counted because its runs show how often the engine went round. The limits
    // allow two runs beyond the bound but no fewer than the bound itself.
    const int runs = int(Log().Calls.count(QStringLiteral("TEST_1:16")));
    EXPECT_GE(runs, TCustomFormulCalc::MaxFullPasses);
    EXPECT_LE(runs, TCustomFormulCalc::MaxFullPasses + 2);
    EXPECT_TRUE(doc->Messages().HasKind(TMessageKind::Notice));

    Log().Oscillate = false;
    // The notice belongs to the run that gave it: a recalculation that settles leaves the document
    // without messages.
    Edit(manager, F(QStringLiteral("10")), QStringLiteral("2"));
    EXPECT_EQ(doc->Messages().Count(), 0);
}

TEST_F(FormulCalcTest, AWritingPassIsRepeatedOnlyWhenAFieldChangedAfterItWasRead)
{
    // an ordinary edit: every reader takes a value once it is final, so one writing pass and
    // the verifying pass run, each calculating 12 once
    F(QStringLiteral("11"))->SetValue(QStringLiteral("0"));
    Edit(manager, F(QStringLiteral("10")), QStringLiteral("100"));
    // Drops the calls of the first edit, which only brought the return to a settled state, so that
    // the counts belong to the second edit alone.
    ResetLog();
    Edit(manager, F(QStringLiteral("10")), QStringLiteral("200"));
    EXPECT_EQ(Log().Calls.count(QStringLiteral("TEST_1:12")), 2);
    EXPECT_EQ(F(QStringLiteral("13"))->GetAmount(), Currency::fromZloty(38));

    // 13 writes into 11 after 12 has read it: the pass is repeated and the set comes to rest
    ResetLog();
    Log().WriteAhead = true;
    Edit(manager, F(QStringLiteral("10")), QStringLiteral("100"));
    // Two writing passes and the verifying one. In the first, 12 read 11 before 13 wrote 7 into
    // it, so 12 held 100; the repeat gives 107.
    EXPECT_EQ(Log().Calls.count(QStringLiteral("TEST_1:12")), 3);
    EXPECT_EQ(F(QStringLiteral("12"))->GetAmount(), Currency::fromZloty(107));
    EXPECT_EQ(F(QStringLiteral("13"))->GetAmount(), Currency::fromZloty(20));  // 19 % of 107 zł
    // The repeat settled well within the bound on passes, so no notice is left.
    EXPECT_FALSE(doc->Messages().HasKind(TMessageKind::Notice));
}

TEST_F(FormulCalcTest, TypedValuesAreCheckedAgainInEveryRecalculation)
{
    // every recalculation clears the input errors and reads what was typed in once more: a
    // wrong entry keeps its error however often the return is recalculated, a mended one
    // loses it, and one made wrong again gets it back
    TFormulField* date = F(QStringLiteral("3"));
    TFormulField* amount = F(QStringLiteral("11"));
    TFormulField* base = F(QStringLiteral("10"));
    date->SetValue(QStringLiteral("31-02-2012"));
    amount->SetValue(QStringLiteral("12x"));
    for (const char* text : {"100", "200", "300"}) {
        Edit(manager, base, QString::fromLatin1(text));
        EXPECT_EQ(date->ErrorCode(), TFieldError::BadDate) << text;
        EXPECT_EQ(amount->ErrorCode(), TFieldError::BadText) << text;
        EXPECT_EQ(date->GetValueText(), QStringLiteral("31-02-2012"));
        // The unreadable 12x counts as zero, so 12 equals the base alone.
        EXPECT_EQ(F(QStringLiteral("12"))->GetAmount(), Currency::fromZloty(QString::fromLatin1(text).toInt()));
    }
    struct Step {
        const char* date;
        const char* amount;
        TFieldError dateError;
        TFieldError amountError;
        int day;  // of February 2012, 0 for none
        qint64 units;
    };
    // Good and bad entries alternate, so errors have to appear as well as go. A date with dots is
    // accepted and rewritten with dashes, a space may separate thousands (1 000,5 is 10005000
    // units), and -5 gets a hint but still counts as -5 zł.
    const Step steps[] = {
        {"01.02.2012", "23,45", TFieldError::None, TFieldError::None, 1, 234500},
        {"01-02-2012", "1 000,5", TFieldError::None, TFieldError::None, 1, 10005000},
        {"1.2.2012", "-5", TFieldError::None, TFieldError::Hint, 1, -50000},
        {"30-02-2012", "1 000,5x", TFieldError::BadDate, TFieldError::BadText, 0, 0},
        {"02-02-2012", "7", TFieldError::None, TFieldError::None, 2, 70000},
    };
    for (const Step& s : steps) {
        date->SetValue(QString::fromLatin1(s.date));
        amount->SetValue(QString::fromLatin1(s.amount));
        // The second round reads what the first one left in the field, so a rewritten value has to
        // stay valid and a wrong one has to get the same error again.
        for (int round = 0; round < 2; ++round) {
            Edit(manager, base, QStringLiteral("100"));
            EXPECT_EQ(date->ErrorCode(), s.dateError) << s.date << " " << round;
            EXPECT_EQ(amount->ErrorCode(), s.amountError) << s.amount << " " << round;
            // A wrong date keeps the text as typed, so the rewritten form is compared just for the
            // steps with a day.
            if (s.day != 0)
                EXPECT_EQ(date->GetValueText(), QStringLiteral("%1-02-2012").arg(s.day, 2, 10, QLatin1Char('0')));
            EXPECT_EQ(amount->Rff().Amount.units(), s.units) << s.amount;
            EXPECT_EQ(F(QStringLiteral("12"))->GetAmount(), Currency::fromZloty(100) + Currency::fromUnits(s.units))
                << s.amount;
        }
    }
    // the value is read again under the formats as they stand now: a point that has become
    // the thousand separator
    amount->SetValue(QStringLiteral("1.234"));
    Edit(manager, base, QStringLiteral("100"));
    EXPECT_EQ(amount->ErrorCode(), TFieldError::BadText);
    // The separator is changed on the document's own element, found by identity. The field is not
    // touched, so the new amount can come only from reading the text again in the next
    // recalculation.
    for (int i = 0; i < doc->Elements().Count(); ++i)
        if (doc->Elements().GetElement(i) == amount->Element())
            doc->Elements().GetElement(i)->ThousandSeparator = QLatin1Char('.');
    Edit(manager, base, QStringLiteral("100"));
    EXPECT_EQ(amount->ErrorCode(), TFieldError::None);
    EXPECT_EQ(amount->GetAmount(), Currency::fromZloty(1234));
    EXPECT_EQ(amount->GetValueText(), QStringLiteral("1.234"));
}

TEST_F(FormulCalcTest, OverflowInACalculationLeavesASevereMessageInsteadOfASilentStop)
{
    Edit(manager, F(QStringLiteral("10")), QStringLiteral("1"));
    Log().Overflow = true;
    // The overflow has to stay inside the engine: it ends as one severe message on the document,
    // and the busy state is released although the calculation broke off.
    EXPECT_NO_THROW(Edit(manager, F(QStringLiteral("10")), QStringLiteral("2")));
    ASSERT_EQ(doc->Messages().Count(), 1);
    EXPECT_EQ(doc->Messages().GetKind(0), TMessageKind::Severe);
    EXPECT_FALSE(calc->IsBusy());

    Log().Overflow = false;
    Edit(manager, F(QStringLiteral("10")), QStringLiteral("3"));
    EXPECT_EQ(doc->Messages().Count(), 0);
    // With 11 empty 12 equals 10 again, which shows that the failed run does not keep the engine
    // from calculating afterwards.
    EXPECT_EQ(F(QStringLiteral("12"))->GetAmount(), Currency::fromZloty(3));
}

} // namespace
