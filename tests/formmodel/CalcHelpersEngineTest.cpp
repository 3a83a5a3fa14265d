/*
 * Runs the helpers of the calculation units against a live engine: reading and setting positions,
 * amount texts, rounding, identifier checks, and reads across a set of documents. A fixture builds
 * its document with Make. A test may then assign Calc or Suggest, which the engine calls with the
 * position number, and this must happen before the Edit or Check that starts the pass. Results are
 * read back from the fields, their messages, or variables the rule has filled.
 */
#include "formmodel/engine/CalcHelpers.h"

#include "HelperTestUnit.h"
#include "base/QelError.h"
#include "base/QelFields.h"

#include <gtest/gtest.h>

using namespace HelperTest;

namespace {

class CalcHelpersEngineTest : public HelperUnitTest {
protected:
    void SetUp() override
    {
        HelperUnitTest::SetUp();
        // Positions 11, 13, 22 and 99 are left out on purpose: the tests use them as missing ones.
        // Position 40 is a choice of three boxes, and 12 carries the printed label 12a.
        Make({Amount(10), Amount(12), Text(20), Text(21), Date(30), Box(40, 1), Box(40, 2), Box(40, 3)},
             {{QStringLiteral("12"), QStringLiteral("12a")}});
    }
};

} // namespace

TEST_F(CalcHelpersEngineTest, MissingPositionsReadAsZeroOrEmpty)
{
    F(10)->SetValue(QStringLiteral("1 234,56"));
    F(12)->SetValue(QStringLiteral("0,44"));
    // One zloty is 10000 units: 1234.56 gives 12345600, and the missing 11 adds nothing. In the
    // next sum 0.44 joins it, which makes 1235.00 or 12350000.
    EXPECT_EQ(SumPozAmounts(calc, {10, 11}), Currency::fromUnits(12345600));
    EXPECT_EQ(SumPozAmounts(calc, {10, 12, 99}), Currency::fromUnits(12350000));
    EXPECT_EQ(GetPozAmount(calc, 11), Currency());
    EXPECT_EQ(GetPozText(calc, 11), QString());
    EXPECT_EQ(GetPozInteger(calc, 11), 0);
    EXPECT_EQ(GetPozDatePart(calc, 11, 1), 0);
    EXPECT_FALSE(IsPozInSet(calc, 11, {1}));
    EXPECT_EQ(FindFieldNo(calc, 11), nullptr);
    // A position without a label of its own is named by its number, even when it has no field.
    EXPECT_EQ(GetPozLabel(calc, 11), QStringLiteral("11"));
    EXPECT_EQ(GetPozLabel(calc, 12), QStringLiteral("12a"));

    F(20)->SetValue(QStringLiteral("ab"));
    F(21)->SetValue(QStringLiteral("cd"));
    // The texts follow the order of the list, not of the positions, and the missing 22 leaves no
    // gap.
    EXPECT_EQ(ConcatPozTexts(calc, {21, 22, 20}), QStringLiteral("cdab"));
}

TEST_F(CalcHelpersEngineTest, SumsThatOverflowAnAmountStop)
{
    F(10)->SetValue(QStringLiteral("900 000 000 000 000"));
    F(12)->SetValue(QStringLiteral("900 000 000 000 000"));
    // Shows that one such amount is stored whole, so the exception below comes from the addition.
    // Each is 9e18 units, just under the signed 64-bit limit of about 9.22e18, and the sum of
    // 1.8e19 is beyond it.
    ASSERT_EQ(GetPozAmount(calc, 12), Currency::fromZloty(900000000000000));
    EXPECT_THROW(SumPozAmounts(calc, {10, 12}), EQelOverflow);
}

TEST_F(CalcHelpersEngineTest, DatePartsEmptinessAndChoices)
{
    EXPECT_EQ(GetPozDatePart(calc, 30, 2), 0);  // empty date
    double serial = 0;
    ASSERT_TRUE(EncodeDateSerial(2012, 12, 31, serial));
    F(30)->SetDate(serial);
    // Parts 1, 2 and 3 are year, month and day. Other part numbers give 0, the same answer as an
    // empty date, so a caller cannot tell the two apart.
    EXPECT_EQ(GetPozDatePart(calc, 30, 1), 2012);
    EXPECT_EQ(GetPozDatePart(calc, 30, 2), 12);
    EXPECT_EQ(GetPozDatePart(calc, 30, 3), 31);
    EXPECT_EQ(GetPozDatePart(calc, 30, 4), 0);
    EXPECT_EQ(GetPozDatePart(calc, 30, 0), 0);

    F(20)->SetValue(QStringLiteral("   "));
    EXPECT_TRUE(IsPozEmpty(calc, 20));
    F(20)->SetValue(QStringLiteral("  x"));
    EXPECT_FALSE(IsPozEmpty(calc, 20));

    F(40, 2)->SetChecked(true);
    EXPECT_TRUE(IsPozInSet(calc, 40, {2}));
    EXPECT_TRUE(IsPozInSet(calc, 40, {1, 2}));
    EXPECT_FALSE(IsPozInSet(calc, 40, {1, 3}));
    // Members that no box can have match nothing, not even the checked box 2.
    EXPECT_FALSE(IsPozInSet(calc, 40, {-2, 300}));
    EXPECT_EQ(FindPozSubField(calc, 40, 2), F(40, 2));
}

TEST_F(CalcHelpersEngineTest, AmountTextsUseTheEnginesCharacters)
{
    // 12345678910 units are 1234567.891 zł, written with two decimals.
    EXPECT_EQ(FormatCalcAmount(calc, Currency::fromUnits(12345678910)), QStringLiteral("1 234 567,89"));
    EXPECT_EQ(ParseCalcAmount(calc, QStringLiteral("1 234,56")), Currency::fromUnits(12345600));
    calc->DecimalChar = QLatin1Char('.');
    calc->ThousandChar = QLatin1Char(',');
    EXPECT_EQ(FormatCalcAmount(calc, Currency::fromUnits(12345678910)), QStringLiteral("1,234,567.89"));
    // Formatting follows DecimalChar and ThousandChar, parsing follows NumberFormat. That is why
    // the comma below is still the decimal mark although DecimalChar is a dot by now.
    calc->NumberFormat.ThousandChar = QLatin1Char('\'');
    EXPECT_EQ(ParseCalcAmount(calc, QStringLiteral("1'234,5")), Currency::fromUnits(12345000));
}

TEST_F(CalcHelpersEngineTest, ResultsOfTheFieldBeingCalculated)
{
    // The rule of 12 writes three positions: its own result, position 13, and the text of 21,
    // which has no rule here. With 5 in position 10 these are 5.00, 10 and "from 12".
    Calc = [](quint16 No, quint16, TPITFormulCalc* E) {
        switch (No) {
        case 12:
            E->BlankZeroAmount = GetPozAmount(E, 10).isZero();
            SetResultAmount(E, GetPozAmount(E, 10));
            SetPozAmount(E, 13, Currency::fromUnits(GetPozAmount(E, 10).units() * 2));  // a field made hidden
            SetPozText(E, 21, QStringLiteral("from 12"));
            break;
        case 20:
            // the blank-zero flag of 12 does not reach here
            SetResultText(E, E->BlankZeroAmount ? QStringLiteral("set") : QStringLiteral("clear"));
            break;
        default:
            break;
        }
    };
    Edit(10, QStringLiteral("5"));
    EXPECT_EQ(Value(12), QStringLiteral("5,00"));
    EXPECT_EQ(F(13)->GetAmount(), Currency::fromZloty(10));
    EXPECT_TRUE(F(13)->Hidden());
    EXPECT_EQ(Value(21), QStringLiteral("from 12"));
    // A zero in 10 sets the flag inside the rule of 12, so its zero amount shows as an empty text.
    // Position 20 must still find the flag clear.
    Edit(10, QStringLiteral("0"));
    EXPECT_EQ(Value(12), QString());
    EXPECT_EQ(Value(20), QStringLiteral("clear"));
}

// A rule that reads another position makes that one calculate first; the flags the rule set
// for its own result must survive it, and the other rule's flags must not leak back.
TEST_F(CalcHelpersEngineTest, FlagsOfTheFieldBeingCalculatedSurviveTheFieldsItReads)
{
    // The two rules skip the check in opposite cases: 12 when position 10 holds 1, and 20 when it
    // holds 2. A flag that leaked from one rule to the other would therefore show up in one of the
    // edits below.
    Calc = [](quint16 No, quint16, TPITFormulCalc* E) {
        switch (No) {
        case 12:
            E->BlankZeroAmount = true;
            SkipVerify(E, GetPozAmount(E, 10) == Currency::fromZloty(1));
            GetPozText(E, 20);  // calculates 20 inside this rule
            // Set after 20 has been read, so the result relies on flags that had to survive the
            // inner calculation. The amount is 7 when position 10 holds 2, otherwise 0.
            SetResultAmount(E, Currency::fromZloty(GetPozAmount(E, 10) == Currency::fromZloty(2) ? 7 : 0));
            break;
        case 20:
            SkipVerify(E, GetPozAmount(E, 10) == Currency::fromZloty(2));
            SetResultText(E, QStringLiteral("x"));
            break;
        default:
            break;
        }
    };
    Edit(10, QStringLiteral("3"));
    EXPECT_EQ(Value(12), QString());  // 0 stays blank

    // a typed amount that differs: SkipVerify of 12 holds, so no mismatch
    Edit(10, QStringLiteral("1"));
    // The rule gives 0 and the field holds 4. Only the SkipVerify set before the inner read keeps
    // this from being a mismatch.
    Edit(12, QStringLiteral("4"));
    EXPECT_NE(F(12)->ErrorCode(), TFieldError::Mismatch);
    // the SkipVerify of 20 does not hide a mismatch of 12
    Edit(10, QStringLiteral("2"));
    // Now the rule gives 7 against the typed 4, and 12 itself asks for the check. The skip belongs
    // to 20 and must not cover this.
    Edit(12, QStringLiteral("4"));
    EXPECT_EQ(F(12)->ErrorCode(), TFieldError::Mismatch);
}

// Units read a position the engine has calculated in this pass (or is calculating) straight
// from its field; any other position, and every read of a suggestion pass, must still go
// through the engine, which calculates it first. The fields found stay right when a rule
// makes a new one.
TEST_F(CalcHelpersEngineTest, SettledPositionsAreThoseAReadWouldNotCalculate)
{
    // Each flag that is checked starts with the opposite of what is expected, so a rule that never
    // runs fails the test instead of passing it.
    struct Seen {
        bool TwentyBefore = true, TwentyAfter = false, OwnWhileCalculating = false, Missing = true;
        bool ThirteenBefore = true, ThirteenAfter = false, InSuggestion = true;
        bool Taken = false;  // the first pass only: 13 stays made
    } seen;
    Calc = [&seen, this](quint16 No, quint16, TPITFormulCalc* E) {
        if (No == 10 && !seen.Taken) {
            seen.Taken = true;
            // Nothing has calculated 20 yet in this pass, so it is not settled. The read on the
            // next line calculates it, and afterwards its field is handed out directly.
            seen.TwentyBefore = E->SettledPosition(20) != nullptr;
            GetPozText(E, 20);
            seen.TwentyAfter = E->SettledPosition(20) == F(20);
            // A position counts as settled while its own rule is still running; otherwise reading
            // itself would send the rule back into the engine.
            seen.OwnWhileCalculating = E->SettledPosition(10) == F(10);
            seen.Missing = E->SettledPosition(11) != nullptr || E->FindPositionField(11) != nullptr;
            seen.ThirteenBefore = E->FindPositionField(13) != nullptr;
            SetPozAmount(E, 13, Currency::fromZloty(1));  // makes the field
            // The second half rules out that two null pointers compare as equal.
            seen.ThirteenAfter = E->FindPositionField(13) == F(13) && F(13);
        } else if (No == 20) {
            SetResultText(E, QStringLiteral("r"));
        }
    };
    Suggest = [&seen](quint16 No, quint16, TPITFormulCalc* E) {
        if (No == 10)
            seen.InSuggestion = E->SettledPosition(20) != nullptr;
    };
    // Position 21 has no rule, so the edit only starts the pass in which 10 and 20 are calculated.
    Edit(21, QStringLiteral("x"));
    EXPECT_FALSE(seen.TwentyBefore);
    EXPECT_TRUE(seen.TwentyAfter);
    EXPECT_TRUE(seen.OwnWhileCalculating);
    EXPECT_FALSE(seen.Missing);
    EXPECT_FALSE(seen.ThirteenBefore);
    EXPECT_TRUE(seen.ThirteenAfter);
    EXPECT_FALSE(seen.InSuggestion);
    EXPECT_EQ(Value(20), QStringLiteral("r"));
}

TEST_F(CalcHelpersEngineTest, TaxByScaleComesWithTheScalesError)
{
    const TScaleTax known = TaxByScale(2012, Currency::fromZloty(100000));
    // The tax is turned into a Currency before it is compared: 194700600 units are 19470.06 zł.
    EXPECT_EQ(Currency::fromExtended(known.Tax), Currency::fromUnits(194700600));
    EXPECT_EQ(known.Error, TTaxScaleError::None);
    // A year the scale does not cover is reported through Error and not by an exception, so a
    // caller has to look at Error before it uses Tax.
    EXPECT_NE(TaxByScale(1999, Currency::fromZloty(100000)).Error, TTaxScaleError::None);
}

TEST_F(CalcHelpersEngineTest, RoundingWithTheFieldsNumberFormat)
{
    // A list, because the rule may run more than once in a pass; the first result is the one
    // compared.
    QList<long double> seen;
    Calc = [&seen](quint16 No, quint16, TPITFormulCalc* E) {
        if (No == 12)
            seen << RoundByFieldFormat(E, 1.2351L);
    };
    Edit(10, QStringLiteral("1"));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), 1.24L);  // field 12 has two decimals
}

// The identifier checks, through a unit that checks position 1 when it is calculated.
class TaxIdCheckTest : public HelperUnitTest {
protected:
    void SetUp() override
    {
        HelperUnitTest::SetUp();
        Make({Text(1), Date(3), Box(201, 1), Box(202, 1)});
        // The arguments are read from the members each time the rule runs, so a test can change
        // suffix, kind or required and then edit or check again without a new rule.
        Calc = [this](quint16 No, quint16, TPITFormulCalc* E) {
            if (No == 1)
                CheckTaxId(E, 1, birthDate, suffix, required, nipMark, peselMark, kind);
        };
    }
    // These numbers match the fields made in SetUp: the date in 3 and the two caption boxes 201
    // and 202.
    int birthDate = 3, nipMark = 201, peselMark = 202, kind = 1;
    bool required = true;
    QString suffix = QStringLiteral("małżonka");
};

TEST_F(TaxIdCheckTest, MessagesOfTheIdentifier)
{
    // Kind 1 takes either identifier, 2 judges the text as NIP, 3 as PESEL, and with 4 the same
    // 12345 that fails under 1 brings no message. So 1234563218 passes under 1 and is refused
    // under 3. Its check digit holds: the weighted sum is 118, and 118 mod 11 is 8, the last
    // digit. Hyphens are ignored, and a blank at the end of the suffix is not doubled.
    const struct {
        const char* id;
        const char* suffix;
        int kind;
        const char* message;  // empty: none
    } cases[] = {
        {"12345", "", 1, "Identyfikator podatkowy wpisany w poz.1 nie został rozpoznany jako NIP lub numer PESEL."},
        {"12345", "małżonka", 1,
         "Identyfikator podatkowy małżonka wpisany w poz.1 nie został rozpoznany jako NIP lub numer PESEL."},
        {"12345", "podatnika ", 1,
         "Identyfikator podatkowy podatnika wpisany w poz.1 nie został rozpoznany jako NIP lub numer PESEL."},
        {"1234567890;44051401359", "", 1, "W poz.1 należy usunąć numer NIP lub PESEL."},
        {"abc;def", "", 1, ""},
        {"1234567890", "małżonka", 1, "W poz.1 identyfikator podatkowy NIP małżonka zawiera nieprawidłową cyfrę kontrolną."},
        {"123-456-78-90", "", 1, "W poz.1 identyfikator podatkowy NIP zawiera nieprawidłową cyfrę kontrolną."},
        {"123456789", "", 2, "W poz.1 identyfikator podatkowy NIP jest nieprawidłowy."},
        {"1234563218", "", 1, ""},
        {"44051401358", "małżonka", 1, "W poz.1 numer PESEL małżonka zawiera nieprawidłową cyfrę kontrolną."},
        {"1234563218", "", 3, "W poz.1 numer PESEL jest nieprawidłowy."},
        {"44051401359", "", 1, ""},
        {"12345", "", 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Suffix and kind have to be in place before Edit, which runs the check.
        suffix = QString::fromUtf8(c.suffix);
        kind = c.kind;
        Edit(1, QString::fromLatin1(c.id));
        const QString message = QString::fromUtf8(c.message);
        EXPECT_EQ(Messages(1), message.isEmpty() ? QStringList() : QStringList{message});
    }
}

TEST_F(TaxIdCheckTest, TheIdentifierIsTrimmedInItsPosition)
{
    Edit(1, QStringLiteral(" \t44051401359 "));
    // The rule writes the trimmed text back, so the field itself changes and not only the value
    // that is checked.
    EXPECT_EQ(Value(1), QStringLiteral("44051401359"));
    EXPECT_TRUE(Messages(1).isEmpty());
}

TEST_F(TaxIdCheckTest, BirthDateAgainstThePesel)
{
    double serial = 0;
    // 440514 at the start of the PESEL stands for 14 May 1944, so the 15th conflicts and the 14th
    // below agrees.
    ASSERT_TRUE(EncodeDateSerial(1944, 5, 15, serial));
    F(3)->SetDate(serial);
    Edit(1, QStringLiteral("44051401359"));
    EXPECT_EQ(Messages(1), QStringList{QStringLiteral("Data urodzenia małżonka (poz.3) i numer PESEL (poz.1) są niezgodne.")});
    ASSERT_TRUE(EncodeDateSerial(1944, 5, 14, serial));
    F(3)->SetDate(serial);
    // The same text is entered again to run the check against the new date.
    Edit(1, QStringLiteral("44051401359"));
    EXPECT_TRUE(Messages(1).isEmpty());
}

TEST_F(TaxIdCheckTest, CrossedOutCaptionsOfAGivenIdentifierGoToTheirBoxes)
{
    // Both captions are crossed out, but only the one of the identifier actually given is objected
    // to, and the message goes to its box. Position 1 stays without one.
    F(201, 1)->SetChecked(true);
    F(202, 1)->SetChecked(true);
    Edit(1, QStringLiteral("1234563218"));
    EXPECT_TRUE(Messages(1).isEmpty());
    EXPECT_EQ(Messages(201), QStringList{QStringLiteral("Przekreślono napis \"NIP\" chociaż w poz.1 wpisano identyfikator NIP.")});
    Edit(1, QStringLiteral("44051401359"));
    EXPECT_EQ(Messages(202), QStringList{QStringLiteral("Przekreślono napis \"PESEL\" chociaż w poz.1 wpisano PESEL.")});
}

TEST_F(TaxIdCheckTest, AMissingIdentifierOnlyInTheFullCheck)
{
    const QString missing = QStringLiteral("W poz.1 nie wpisano identyfikatora podatkowego małżonka.");
    Edit(1, QString());
    EXPECT_TRUE(Messages(1).isEmpty()) << "only the full check reports it";
    Check(true);
    EXPECT_EQ(Messages(1), QStringList{missing});

    F(201, 1)->SetChecked(true);
    Check(true);
    EXPECT_EQ(Messages(1), QStringList{missing}) << "one caption crossed out still owes the other identifier";
    F(202, 1)->SetChecked(true);
    Check(true);
    EXPECT_TRUE(Messages(1).isEmpty()) << "both crossed out: none is owed";

    // Position 202 is cleared so that an identifier would be owed again, as with one caption
    // crossed out above. Only required = false can then explain the missing message.
    F(202, 1)->SetChecked(false);
    required = false;
    Check(true);
    EXPECT_TRUE(Messages(1).isEmpty());
}

TEST_F(TaxIdCheckTest, PeselAgainstBirthDate)
{
    // Replaces the rule of the fixture, so the members for CheckTaxId play no part in this test.
    Calc = [](quint16 No, quint16, TPITFormulCalc* E) {
        if (No == 1)
            CheckPeselBirthDate(E, 1, 3, QStringLiteral("dziecka"));
    };
    double serial = 0;
    ASSERT_TRUE(EncodeDateSerial(2000, 1, 1, serial));
    F(3)->SetDate(serial);
    // The last digit should be 9, so the number is invalid and its date of 1944 is not held
    // against the year 2000. With the right digit below, the conflict is reported.
    Edit(1, QStringLiteral("44051401358"));
    // a PESEL that is not valid never conflicts with a date
    EXPECT_EQ(Messages(1), QStringList{QStringLiteral("Numer PESEL dziecka w poz.1 jest nieprawidłowy.")});
    Edit(1, QStringLiteral("44051401359"));
    EXPECT_EQ(Messages(1), QStringList{QStringLiteral("Data urodzenia dziecka (poz.3) i numer PESEL (poz.1) są niezgodne.")});
    Edit(1, QString());
    EXPECT_TRUE(Messages(1).isEmpty());
}

// A return of the helper unit with an attachment of the engine's test unit.
class SetHelpersTest : public HelperUnitTest {
protected:
    // The order matters: the main document must exist before the attachment is connected to it,
    // and the attachment gets its calculator before that.
    void SetUp() override
    {
        HelperUnitTest::SetUp();
        Make({Amount(10), Amount(12)});
        attachment = EngineTest::MakeAttachment();
        manager.CreateCalc(attachment.get(), false);
        manager.ConnectToMainForm(attachment.get(), QStringLiteral("ZAL_Z1"), doc.get(), false);
        attachment->Fields()
            .FindField(QStringLiteral("2"), QString(), {.BySubSymbol = true})
            ->SetValue(QStringLiteral("Nowak"));
        // Goes through Edit and not SetValue, so that the rules of the attachment run and position
        // 6 becomes 14. The name in 2 needs no calculation and is set directly.
        EngineTest::Edit(manager, attachment->Fields().FindField(QStringLiteral("5"), QString(), {.BySubSymbol = true}),
                         QStringLiteral("7"));
    }
    TCustomFormulCalc* Zal() { return manager.CalcOfData(attachment.get()); }
    std::unique_ptr<TFormulData> attachment;
};

TEST_F(SetHelpersTest, ReadsAcrossTheSet)
{
    // The alias is found without regard to letter case.
    EXPECT_EQ(GetPozAmountOf(calc, QStringLiteral("zal_z1"), 5), Currency::fromZloty(7));
    // 7 from position 5, 14 from 6, and nothing from the missing 99.
    EXPECT_EQ(SumPozAmountsOf(calc, QStringLiteral("ZAL_Z1"), {5, 6, 99}), Currency::fromZloty(21));  // 6 = 2 x 5
    EXPECT_EQ(GetPozTextOf(calc, QStringLiteral("ZAL_Z1"), 2), QStringLiteral("Nowak"));
    EXPECT_EQ(ConcatPozTextsOf(calc, QStringLiteral("ZAL_Z1"), {2, 1}), QStringLiteral("Nowak"));
    EXPECT_EQ(GetPozAmountOf(calc, QStringLiteral("NONE"), 5), Currency());
    EXPECT_TRUE(HasDocument(calc, QStringLiteral("ZAL_Z1")));
    EXPECT_FALSE(HasDocument(calc, QString()));
    EXPECT_TRUE(HasSubDocument(calc, QStringLiteral("ZAL_Z1")));
    // Asked from the attachment, the main document is found. Asked from the main document, the
    // attachment does not count as one.
    EXPECT_TRUE(HasMainDocumentP(Zal(), QStringLiteral("HLP_1")));
    EXPECT_FALSE(HasMainDocumentP(calc, QStringLiteral("ZAL_Z1")));
    // Position 0 asks whether the document is there at all; the set of choices plays no part, and
    // an empty one gives the same answer.
    EXPECT_TRUE(IsPozInSetOf(calc, QStringLiteral("ZAL_Z1"), 0, {1}));
    EXPECT_FALSE(IsPozInSetOf(calc, QStringLiteral("ZAL_Z1"), 5, {1}));  // 5 is no choice
    EXPECT_EQ(GetPozIntegerOf(calc, QStringLiteral("ZAL_Z1"), 99), 0);
    // An amount field has no date, which reads as 0 and not as an error.
    EXPECT_EQ(GetPozDateOf(calc, QStringLiteral("ZAL_Z1"), 5), 0);
    EXPECT_FALSE(IsPozInSetOf(calc, QStringLiteral("ZAL_Z2"), 0, {1}));

    SetPozTextOf(calc, QStringLiteral("ZAL_Z1"), 1, QStringLiteral("44051401359"));
    EXPECT_EQ(GetPozTextOf(calc, QStringLiteral("ZAL_Z1"), 1), QStringLiteral("44051401359"));
}

TEST_F(SetHelpersTest, ADocumentBeingDetachedIsNotThere)
{
    Zal()->SetExcluded(true);
    EXPECT_EQ(GetPozAmountOf(calc, QStringLiteral("ZAL_Z1"), 5), Currency());
    EXPECT_FALSE(IsPozInSetOf(calc, QStringLiteral("ZAL_Z1"), 0, {1}));
    // Put back first, so that the next answers depend on the asking document alone: once that is
    // excluded, it no longer sees the attachment either.
    Zal()->SetExcluded(false);
    calc->SetExcluded(true);
    EXPECT_FALSE(IsPozInSetOf(calc, QStringLiteral("ZAL_Z1"), 0, {1}));
    EXPECT_EQ(GetPozTextOf(calc, QStringLiteral("ZAL_Z1"), 2), QString());
}

// IsSetDocumentPresent answers as HasSetDocumentP and IsPozInSetOf with position 0 together.
TEST_F(SetHelpersTest, ADocumentIsPresentWhenItIsThereAndNeitherSideIsBeingDetached)
{
    const auto check = [this](const QString& Alias, bool InSet, bool Present) {
        // Starts with the wrong answer, so the call has to write the flag itself.
        bool inSet = !InSet;
        EXPECT_EQ(IsSetDocumentPresent(calc, Alias, inSet), Present) << qPrintable(Alias);
        EXPECT_EQ(inSet, InSet) << qPrintable(Alias);
        EXPECT_EQ(HasSetDocumentP(calc, Alias), InSet) << qPrintable(Alias);
        EXPECT_EQ(InSet && IsPozInSetOf(calc, Alias, 0, TChoiceSet()), Present) << qPrintable(Alias);
    };
    check(QStringLiteral("ZAL_Z1"), true, true);
    check(QStringLiteral("zal_z1"), true, true);
    check(QStringLiteral("ZAL_Z2"), false, false);
    check(QString(), false, false);
    Zal()->SetExcluded(true);
    // An excluded document still belongs to the set but does not count as present, which is why
    // the function gives two answers.
    check(QStringLiteral("ZAL_Z1"), true, false);
    Zal()->SetExcluded(false);
    calc->SetExcluded(true);
    check(QStringLiteral("ZAL_Z1"), true, false);
}

TEST_F(SetHelpersTest, AliasesCompareOnlyLatinLettersWithoutCase)
{
    doc->SetAlias(QStringLiteral("PIT_ŻAB"));
    // PIT matches pit, but Ż has to stand as in the alias: the small ż in the next line is another
    // letter here. An empty alias matches nothing.
    EXPECT_TRUE(IsCalcAlias(calc, QStringLiteral("pit_Żab")));
    EXPECT_FALSE(IsCalcAlias(calc, QStringLiteral("pit_żab")));
    EXPECT_FALSE(IsCalcAlias(calc, QString()));
    EXPECT_TRUE(IsCalcAliasP(calc, QStringLiteral("PIT_ŻAB")));
}

TEST_F(SetHelpersTest, CalcFieldsOfAnotherDocumentSkipsMissingFields)
{
    // The edit in SetUp has already run rules of the attachment; without the reset their entries
    // would mix with those looked for below.
    EngineTest::ResetLog();
    manager.BeginCalc();
    // 6 exists and must be calculated, 99 does not. A missing field that was passed on as position
    // 0 would show as TESTZ_1:0.
    CalcFieldsOf(calc, QStringLiteral("ZAL_Z1"), {6, 99}, true, false);
    manager.EndCalc();
    // a missing field never runs the whole-document step
    EXPECT_EQ(EngineTest::Log().Calls.filter(QStringLiteral("TESTZ_1:0")).size(), 0);
    EXPECT_TRUE(EngineTest::Log().Calls.contains(QStringLiteral("TESTZ_1:6")));
}

TEST_F(SetHelpersTest, ReasonsWhileAnAttachmentIsConnected)
{
    QList<int> reasons;
    Calc = [&reasons](quint16 No, quint16, TPITFormulCalc* E) {
        if (No == 10)
            reasons << GetCalcReasons(E);
    };
    auto second = EngineTest::MakeAttachment();
    manager.CreateCalc(second.get(), false);
    // Connected with true as the last argument, unlike in SetUp. The main document is calculated
    // during this call, and its rule sees reason 4.
    manager.ConnectToMainForm(second.get(), QStringLiteral("ZAL_Z2"), doc.get(), true);
    ASSERT_FALSE(reasons.isEmpty());
    EXPECT_EQ(reasons.first(), 4);
    // Cleared so that first() below belongs to the plain edit, which has no special reason.
    reasons.clear();
    Edit(12, QStringLiteral("1"));
    ASSERT_FALSE(reasons.isEmpty());
    EXPECT_EQ(reasons.first(), 0);
    // The local attachment dies at the end of this test while the manager lives on, so the manager
    // must let go of it while the pointer is still valid.
    manager.DataDestroyed(second.get());
}
