/*
 * Drives form fields through their public setters and compares the value text, typed caches, error
 * code and change notices that come out. The shared fixture holds one document under a pinned
 * clock, adds fields to it and records the key of whichever field announces a change. Most tests
 * run a table of cases, giving a fresh field its formats first and its value afterwards, because a
 * value is read or rounded with the settings in force at that moment. Typed text goes in through
 * SetValue, ready values through SetAmount, SetNumber, SetInteger or SetDate, and stored text
 * through SetSysValueText. Several tests repeat their readings in rounds or alter a separator
 * midway, so that a result kept from an earlier reading would show up as a wrong one.
 */
#include "formmodel/fields/FormulField.h"

#include "base/QelFields.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulFieldVariant.h"

#include "../support/TestSupport.h"
#include "FieldTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// A document whose fields record their change notices in order.
class Fields : public ::testing::Test {
protected:
    // Two-digit years are read relative to the current date, so the moment has to be fixed: under
    // this clock "1.1.17" is 2017 while "1.1.18" is 1918.
    PinnedClock clock{QDateTime(QDate(2013, 3, 1), QTime(12, 0))};
    TFormulData doc;
    // Keys in the order in which the handlers ran. Setting a field up may add entries too, so
    // tests clear the list just before the step whose notices they count.
    std::vector<QString> notices;

    // The field's definition element is added along with it, so straight after this call the last
    // entry of doc.Elements() belongs to the new field. Tests rely on that to change the
    // separators and formats of one field only.
    TFormulField* add(TFieldDataType kind, const QString& symbol = QStringLiteral("41"), quint8 decimals = 2,
                      const QString& sub = QString())
    {
        TFormulField* f = AddDefinedField(doc, kind, symbol, decimals, sub);
        // The key is noted before the notice goes on to the document. Without the call to
        // FieldChanged the document would not hear of the change through this handler, and
        // LastChangedField is expected to name the field.
        f->SetChangeHandler([this](TFormulField* c) {
            notices.push_back(c->GetKey());
            doc.FieldChanged(c);
        });
        return f;
    }
    // The box number serves twice: as the sub-symbol, giving keys such as "5/3", and as the
    // zero-based position in the choice field's text, where box 3 alone is "0001". The number is
    // set before SetParent, so it is known when the box joins its siblings, which are kept in
    // number order.
    TFormulField* box(TFormulField* choice, int no, bool single)
    {
        TFormulField* b = add(fdt_CheckBox, choice->Symbol(), 2, QString::number(no));
        b->SetChoiceNo(no);
        b->SetSingleChoice(single ? 1 : 0);
        b->SetParent(choice);
        return b;
    }
    // Gives the day number that date fields hold: 1 January 2013 is 41275 and 1 January of year 1
    // is -693593. The result of EncodeDateSerial is not looked at, so callers must pass real
    // calendar dates.
    static double serial(int y, int m, int d)
    {
        double s = 0;
        EncodeDateSerial(y, m, d, s);
        return s;
    }
};

} // namespace

// The fields here keep the default separators, a decimal comma and blanks between thousands. A
// point can still stand for the comma, but only where exactly the field's number of decimals
// follows it.
TEST_F(Fields, AmountTextsReadWithBlanksCommasAndPoints)
{
    struct Case {
        const char* text;
        quint8 decimals;
        // Ten-thousandths of the currency unit: "1 234,50" is 1234.5 * 10000 = 12345000.
        qint64 units;
        TFieldError error;
    };
    // With 2 decimals "1234.50" has two digits after the point and is read as 1234,50, while
    // "1234.5" has one and fails. "12.500" passes because its field has 3 decimals. The twenty
    // nines exceed what 64-bit units can hold and are reported as BadText, not as BadAmount. A
    // failed text leaves the amount at 0.
    const Case cases[] = {
        {"1 234,50", 2, 12345000, TFieldError::None},
        {"1234.50", 2, 12345000, TFieldError::None},  // "." just before the last two digits
        {"1234.5", 2, 0, TFieldError::BadText},          // converted as it stands
        {"1234,5", 2, 12345000, TFieldError::None},
        {"-12,345", 2, -123450, TFieldError::None},   // no rounding on entry
        {"1\u00a0000", 0, 10000000, TFieldError::None},
        {"12.500", 3, 125000, TFieldError::None},
        {"1.234.567", 2, 0, TFieldError::BadText},
        {"abc", 2, 0, TFieldError::BadText},
        {"", 2, 0, TFieldError::None},
        {"99999999999999999999", 2, 0, TFieldError::BadText},
    };
    for (const Case& c : cases) {
        TFormulField* f = add(fdt_Amount, QStringLiteral("41"), c.decimals);
        f->SetValue(QString::fromUtf8(c.text));
        EXPECT_EQ(f->Rff().Amount.units(), c.units) << c.text;
        EXPECT_EQ(f->ErrorCode(), c.error) << c.text;
        EXPECT_EQ(f->GetValueText(), QString::fromUtf8(c.text)) << c.text;  // the text stays
        EXPECT_EQ(f->GetNumber(), f->Rff().Amount.toExtended()) << c.text;
    }
}

TEST_F(Fields, AmountTextsReadWithTheElementsThousandSeparator)
{
    // a point that separates thousands is taken out before the decimals are read
    struct Case {
        const char* text;
        qint64 units;
        TFieldError error;
    };
    // Blanks and points go first, then the comma is read: "1 2.3,4" becomes "123,4", which is
    // 1234000 units. "12.50" becomes "1250", a hundred times what the same text means in a field
    // without this separator. A second comma, as in "1,2,3", makes the text unreadable.
    const Case cases[] = {
        {"1.234,50", 12345000, TFieldError::None},
        {"1.234.567", 12345670000, TFieldError::None},  // no decimals typed
        {"1234,50", 12345000, TFieldError::None},
        {"12.50", 12500000, TFieldError::None},  // the point is a thousand separator here, never the decimal one
        {"1 2.3,4", 1234000, TFieldError::None},
        {"1,2,3", 0, TFieldError::BadText},
    };
    for (const Case& c : cases) {
        TFormulField* f = add(fdt_Amount);
        // Must come before SetValue, since the text is read with the separators the element has at
        // that moment.
        doc.Elements().GetElement(doc.Elements().Count() - 1)->ThousandSeparator = QLatin1Char('.');
        f->SetValue(QString::fromUtf8(c.text));
        EXPECT_EQ(f->Rff().Amount.units(), c.units) << c.text;
        EXPECT_EQ(f->ErrorCode(), c.error) << c.text;
        EXPECT_EQ(f->GetValueText(), QString::fromUtf8(c.text)) << c.text;
    }
}

TEST_F(Fields, ReapplyReadsTheValueAgainAsTypedIn)
{
    // Reapply stands for typing the value in once more after the engine cleared the input
    // errors: the same value, the same error code back, and a notice of every value held
    struct Case {
        TFieldDataType kind;
        const char* text;
        TFieldError error;
        const char* shown;
        // Whether Reapply sends a notice and marks the field as modified. Only the rows with an
        // empty text expect neither; a text with an error is announced like a good one.
        bool announced;
    };
    // Each kind fails in its own way: "12,7" is no whole number, 31 February is no date, and
    // "0120" holds a character other than 0 and 1. The date row that succeeds is already written
    // in the field's pattern, so the second reading leaves its text as it was.
    const Case cases[] = {
        {fdt_Text, "Kowalski", TFieldError::None, "Kowalski", true},
        {fdt_Text, "", TFieldError::None, "", false},
        {fdt_Amount, "", TFieldError::None, "", false},
        {fdt_Amount, "12x", TFieldError::BadText, "12x", true},
        {fdt_Amount, "1 234,5", TFieldError::None, "1 234,5", true},
        {fdt_Amount, "99999999999999999999", TFieldError::BadText, "99999999999999999999", true},
        {fdt_Integer, "12,7", TFieldError::BadText, "12,7", true},
        {fdt_Date, "31.02.2012", TFieldError::BadDate, "31.02.2012", true},
        {fdt_Date, "05-03-2012", TFieldError::None, "05-03-2012", true},
        {fdt_Choices, "0120", TFieldError::BadText, "0120", true},
    };
    for (const Case& c : cases) {
        TFormulField* f = add(c.kind);
        f->SetValue(QString::fromUtf8(c.text));
        // A copy, taken before Reapply runs, so the later comparison is between the first reading
        // and the second and not between the cache and itself.
        const TRffCaches read = f->Rff().Caches();
        // The error code, the modified flag and the notices left by SetValue are wiped here, so
        // whatever is found after Reapply was put there by Reapply.
        f->SetErrorCode(TFieldError::None);
        f->SetModified(false);
        notices.clear();
        f->Reapply();
        EXPECT_EQ(f->ErrorCode(), c.error) << c.text;
        EXPECT_EQ(f->GetValueText(), QString::fromUtf8(c.shown)) << c.text;
        EXPECT_TRUE(f->Rff().Caches() == read) << c.text;
        EXPECT_EQ(f->Modified(), c.announced) << c.text;
        EXPECT_EQ(notices.size(), c.announced ? 1u : 0u) << c.text;
    }
    // a value that is not a text is read as its text
    TFormulField* f = add(fdt_Amount);
    // The variant holds an integer, not a string. It has to come out as 1234 whole units of
    // currency, the same as the typed text "1234" would.
    f->SetValue(1234);
    f->SetErrorCode(TFieldError::None);
    notices.clear();
    f->Reapply();
    EXPECT_EQ(f->Rff().Amount, Currency::fromZloty(1234));
    EXPECT_EQ(notices.size(), 1u);
    // while adder data block the value nothing is read or announced
    TFormulField* t = add(fdt_Text);
    t->SetValue(QStringLiteral("Nowak"));
    // The value goes in before the adder data, because once such data are present SetValue is
    // ignored and the field would stay empty.
    t->SetAdderData(QStringLiteral("1+2"));
    t->SetModified(false);
    notices.clear();
    t->Reapply();
    EXPECT_FALSE(t->Modified());
    EXPECT_TRUE(notices.empty());
    TFormulField* a = add(fdt_Amount);
    a->SetValue(QStringLiteral("12x"));
    a->SetAdderData(QStringLiteral("1+2"));
    // Reading "12x" again would bring BadText back. The code staying at None is thus the sign that
    // Reapply did not read the text at all.
    a->SetErrorCode(TFieldError::None);
    a->SetModified(false);
    notices.clear();
    a->Reapply();
    EXPECT_EQ(a->ErrorCode(), TFieldError::None);
    EXPECT_FALSE(a->Modified());
    EXPECT_TRUE(notices.empty());
}

TEST_F(Fields, NumbersAndWholeNumbers)
{
    TFormulField* n = add(fdt_Number, QStringLiteral("50"), 3);
    // Typing does not round: the field has 3 decimals, yet the fourth digit survives both in the
    // number and in the amount of 12345678 units. Rounding to the decimals happens when a value is
    // set by SetNumber or from stored text.
    n->SetValue(QStringLiteral("1 234,5678"));
    EXPECT_EQ(n->GetNumber(), 1234.5678L);
    EXPECT_EQ(n->GetAmount().units(), 12345678);
    n->SetValue(QStringLiteral("1e30"));  // a number beyond the amount range
    // SetValue turns the failure into an error code and returns normally. SetNumber with the same
    // figure sets the same code but also throws EAbort, so the two need different handling by
    // callers.
    EXPECT_EQ(n->ErrorCode(), TFieldError::BadNumber);
    EXPECT_EQ(n->GetErrorText(), QStringLiteral("Liczba jest nieprawidłowa (zbyt duża ?)."));

    struct Case {
        const char* text;
        qint32 value;
        TFieldError error;
    };
    // Two digits after the separator are accepted and dropped, so "12,50" gives 12, whereas a
    // single digit as in "12,7" is BadText in a field of the same two decimals. 2147483648 is one
    // more than the largest qint32 and is refused with the value at 0, not wrapped to a negative
    // number.
    const Case cases[] = {
        {"1 234", 1234, TFieldError::None}, {"1234", 1234, TFieldError::None},  // not cut by the field's decimals
        {"12,50", 12, TFieldError::None},   {"12.50", 12, TFieldError::None},   {"-7", -7, TFieldError::None},
        {"2147483648", 0, TFieldError::BadText}, {"12a", 0, TFieldError::BadText},    {"", 0, TFieldError::None},
    };
    for (const Case& c : cases) {
        TFormulField* i = add(fdt_Integer, QStringLiteral("60"), 2);
        i->SetValue(QString::fromUtf8(c.text));
        EXPECT_EQ(i->GetInteger(), c.value) << c.text;
        EXPECT_EQ(i->ErrorCode(), c.error) << c.text;
    }
    TFormulField* i = add(fdt_Integer, QStringLiteral("61"), 0);
    i->SetShowZero(true);  // has no effect on whole numbers
    // The text is built by the setter, with a blank between the thousands and no decimals.
    i->SetInteger(-1234567);
    EXPECT_EQ(i->GetValueText(), QStringLiteral("-1 234 567"));
    i->SetInteger(0);
    EXPECT_EQ(i->GetValueText(), QString());
    // Whole numbers have a zero switch of their own. SetInteger(0) is called again after it, so
    // that the text is written with the switch on.
    i->SetShowZeroInteger(true);
    i->SetInteger(0);
    EXPECT_EQ(i->GetValueText(), QStringLiteral("0"));
}

// The count of notices runs on through the first part of the test, so each expected number
// includes the earlier ones: one for the empty text, one for the first "1000", none for its
// repetition, and one for "1 000".
TEST_F(Fields, ChangesAreAnnouncedOnce)
{
    TFormulField* f = add(fdt_Amount);
    f->SetValue(QString());  // unassigned -> empty text is a change
    EXPECT_EQ(notices.size(), 1u);
    f->SetValue(QStringLiteral("1000"));
    f->SetValue(QStringLiteral("1000"));
    EXPECT_EQ(notices.size(), 2u);
    // Clearing the flag on the document also clears it on its fields, which the next line depends
    // on; the later check of Modified then speaks for the change made after this point.
    doc.SetModified(false);
    EXPECT_FALSE(f->Modified());
    // Set before the same amount is written in another way. The formula is expected to survive
    // because "1000" and "1 000" give equal caches, although the texts differ and a notice goes
    // out.
    f->SetFormula(QStringLiteral("500*2"));
    f->SetValue(QStringLiteral("1 000"));  // same amount, other text: still a change
    EXPECT_EQ(notices.size(), 3u);
    EXPECT_TRUE(f->Modified());
    EXPECT_EQ(f->GetFormula(), QStringLiteral("500*2"));  // the cache did not change
    EXPECT_EQ(doc.LastChangedField(), f);
    EXPECT_TRUE(doc.Modified());

    // While adder data are present, typed text, a set amount and stored text are all ignored, so
    // the text stays "1 000" through the three calls. Emptying the data lifts the block and
    // SetAmount works again.
    f->SetAdderData(QStringLiteral("1+2"));
    f->SetValue(QStringLiteral("5"));
    f->SetAmount(Currency::fromZloty(5));
    f->SetSysValueText(QStringLiteral("5.00"));
    EXPECT_EQ(f->GetValueText(), QStringLiteral("1 000"));
    EXPECT_EQ(f->AdderBlock(), 1);
    f->SetAdderData(QString());
    f->SetAmount(Currency::fromZloty(5));
    EXPECT_EQ(f->GetValueText(), QStringLiteral("5,00"));
}

// Amounts are rounded on their way into the field by SetAmount, and the result is read back as
// text. With a step the result is a multiple of it; with step 0 the field's decimals decide.
TEST_F(Fields, RoundingByStepDecimalsTruncAndRoundUp)
{
    struct Case {
        quint8 decimals;
        double step;
        // Trunc cuts toward zero, so -1.2399 becomes -1,23. RoundUp goes away from zero as soon as
        // anything is left over: -2.1001 becomes -2,11, but an exact 1.2000 stays 1,20. With
        // neither, halves go away from zero.
        bool trunc, roundUp;
        qint64 in;  // 1/10000
        const char* text;
    };
    // In the first row 12500 units are 1.25, halfway between 1.2 and 1.3, giving 1,30. Further
    // down 855284900 units are 85528.49, which step 1 brings to 85 528, and 12500000 units are
    // 1250, halfway between the hundreds and so written 1 300.
    const Case cases[] = {
        {2, 0.1, false, false, 12500, "1,30"},  // half away from zero
        {2, 0.1, true, false, 12500, "1,20"},
        {2, 0.1, false, true, 12100, "1,30"},
        {2, 0.1, false, true, 12000, "1,20"},
        {2, 0, false, false, -12350, "-1,24"},
        {0, 1, false, false, 855284900, "85 528"},
        {0, 100, false, false, 12500000, "1 300"},
        {2, 0.01, true, false, -12399, "-1,23"},
        {2, 0, true, false, 21000, "2,10"},  // exact: no binary 2.0999... cut to 2.09
        {2, 0, true, false, 2900, "0,29"},
        {2, 0, false, true, -21001, "-2,11"},
        {10, 0, false, false, 12345, "1,2345"},  // as many decimals as needed
    };
    for (const Case& c : cases) {
        TFormulField* f = add(fdt_Amount, QStringLiteral("41"), c.decimals);
        // The three settings have to be in place before SetAmount, which applies them and writes
        // the text.
        f->SetRounding(c.step);
        f->SetTrunc(c.trunc);
        f->SetRoundUp(c.roundUp);
        f->SetAmount(Currency::fromUnits(c.in));
        EXPECT_EQ(f->GetValueText(), QString::fromUtf8(c.text)) << c.in;
    }
    // a rounding that overflows leaves the field as it was, with error code 4
    TFormulField* big = add(fdt_Amount, QStringLiteral("42"), 0);
    big->SetRoundUp(true);
    big->SetValue(QStringLiteral("7"));
    // INT64_MAX units are 922337203685477.5807. Rounded up to a whole number that would take
    // 9223372036854780000 units, more than 64 bits hold, so the earlier "7" has to remain.
    big->SetAmount(Currency::fromUnits(INT64_MAX));
    EXPECT_EQ(big->GetValueText(), QStringLiteral("7"));
    EXPECT_EQ(big->ErrorCode(), TFieldError::BadAmount);
    EXPECT_EQ(big->GetErrorText(), QStringLiteral("Kwota jest nieprawidłowa (zbyt duża ?)."));
    // numbers pass the abort on to the caller
    TFormulField* n = add(fdt_Number, QStringLiteral("43"), 2);
    // The error code is already set when the exception reaches the caller, so it can be read after
    // the catch.
    EXPECT_THROW(n->SetNumber(1e30L), EAbort);
    EXPECT_EQ(n->ErrorCode(), TFieldError::BadNumber);
}

// FormatNumber only writes text from the number it is given; the field's value is not involved.
// The test keeps changing one element, so the order of the steps matters.
TEST_F(Fields, NumberTextsFollowTheFormats)
{
    TFormulField* f = add(fdt_Amount);
    EXPECT_EQ(f->FormatNumber(-1234.5L), QStringLiteral("-1 234,50"));
    TSourceElement* e = doc.Elements().GetElement(doc.Elements().Count() - 1);
    // The following steps write to this element and expect the field's texts to follow, which
    // makes sense only if it is the field's own. A wrong pairing ends the test here.
    ASSERT_EQ(f->Element(), e);
    e->NegCurrFormat = 0;
    EXPECT_EQ(f->FormatNumber(-1234.5L), QStringLiteral("(1 234,50)"));
    // every sign and blank of every format code; blanks at the end are dropped
    const char* const negative[] = {"(1 234,50)", "-1 234,50",  "-1 234,50",   "1 234,50-",
                                    "(1 234,50)", "-1 234,50",  "1 234,50-",   "1 234,50-",
                                    "-1 234,50",  "- 1 234,50", "1 234,50 -",  " 1 234,50-",
                                    " -1 234,50", "1 234,50-",  "( 1 234,50)", "(1 234,50 )"};
    // The loop leaves code 15 behind, and the next loop counts on it: its negative numbers are
    // expected as "(1 234,50 )".
    for (int code = 0; code < 16; ++code) {
        e->NegCurrFormat = quint8(code);
        EXPECT_EQ(f->FormatNumber(-1234.5L), QString::fromUtf8(negative[code])) << code;
        EXPECT_EQ(f->FormatNumber(1234.5L), QStringLiteral("1 234,50")) << code;
    }
    // Only code 2 shows its blank, which stands in front of the number. Changing these codes must
    // not alter negative numbers, which the second check inside the loop confirms.
    const char* const positive[] = {"1 234,50", "1 234,50", " 1 234,50", "1 234,50"};
    for (int code = 0; code < 4; ++code) {
        e->CurrencyFormat = quint8(code);
        EXPECT_EQ(f->FormatNumber(1234.5L), QString::fromUtf8(positive[code])) << code;
        EXPECT_EQ(f->FormatNumber(-1234.5L), QStringLiteral("(1 234,50 )")) << code;
    }
    e->CurrencyFormat = 3;
    e->NegCurrFormat = 0;
    // Used as it is, this would give "1,234,50", where the thousands could not be told from the
    // decimals.
    e->ThousandSeparator = QLatin1Char(',');  // equal to the decimal one: a blank
    EXPECT_EQ(f->FormatNumber(1234.5L), QStringLiteral("1 234,50"));
    // At this setting the number is written with as many decimals as it needs: three for
    // 1234567.125, though the field was made with two.
    f->SetDefinedDecimals(10);
    EXPECT_EQ(f->FormatNumber(1234567.125L), QStringLiteral("1 234 567,125"));
    // Without an element the setting of 10 made above no longer counts: 1234.5 is written with two
    // decimals as "1234.50", not as "1234.5".
    f->SetDefinitionElement(nullptr);  // the document's formats, always Decimals decimals
    doc.FormatSettings.DecimalSeparator = QLatin1Char('.');
    // A null character means that thousands are not separated at all.
    doc.FormatSettings.ThousandSeparator = QChar();
    EXPECT_EQ(f->FormatNumber(1234.5L), QStringLiteral("1234.50"));
}

// The same number written in turn by fields that write it differently: each writes its own
// text, whichever wrote that number before.
TEST_F(Fields, OneNumberWrittenByFieldsOfOtherFormatsInTurn)
{
    TFormulField* two = add(fdt_Amount, QStringLiteral("41"), 2);
    TFormulField* none = add(fdt_Amount, QStringLiteral("42"), 0);
    TFormulField* general = add(fdt_Amount, QStringLiteral("43"), 2);
    general->SetDefinedDecimals(10);
    TFormulField* plain = add(fdt_Amount, QStringLiteral("44"), 2);
    plain->SetDefinitionElement(nullptr);
    // In the second round every field writes numbers that others have written since, so a text
    // remembered by number alone would come out in a wrong format.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(two->FormatNumber(1234.5L), QStringLiteral("1 234,50"));
        EXPECT_EQ(none->FormatNumber(1234.5L), QStringLiteral("1 235"));
        EXPECT_EQ(general->FormatNumber(1234.5L), QStringLiteral("1 234,5"));
        EXPECT_EQ(two->FormatNumber(-1234.5L), QStringLiteral("-1 234,50"));
        EXPECT_EQ(two->FormatNumber(0.0L), QStringLiteral("0,00"));
        // Only the field without an element follows the document's settings. The others must write
        // the same in round 1, although the document is by then left with a point and no thousand
        // separator from round 0.
        doc.FormatSettings.DecimalSeparator = round == 0 ? QLatin1Char('.') : QLatin1Char(',');
        doc.FormatSettings.ThousandSeparator = round == 0 ? QChar() : QLatin1Char(' ');
        EXPECT_EQ(plain->FormatNumber(1234.5L), round == 0 ? QStringLiteral("1234.50") : QStringLiteral("1 234,50"));
    }
}

TEST_F(Fields, AmountTextsReadByTheSeparatorsAndDecimalsOfTheField)
{
    // The same texts read in fields that differ only in decimals or separators, one after
    // the other and then again: each reading is the field's own, with its error code.
    struct Case {
        quint8 decimals;
        char decimal, thousand;
        const char* text;
        qint64 units;  // Bad: not an amount
    };
    // A marker outside the amounts used in the table, so it cannot be mistaken for an expected
    // value.
    constexpr qint64 Bad = std::numeric_limits<qint64>::min();
    // "1.234" shows the choice: with 3 decimals the point is the decimal one, giving 12340 units;
    // as the thousand separator it is dropped, giving 1234 or 12340000 units; with 0 decimals and
    // blanks between thousands it fits neither use and the text is bad. Likewise "1 234,5" with a
    // comma between thousands is 12345, not 1234.5.
    const Case cases[] = {
        {2, ',', ' ', "12.50", 125000},    {3, ',', ' ', "12.50", Bad},      {2, '.', ',', "12.50", 125000},
        {3, ',', ' ', "1.234", 12340},     {3, ',', '.', "1.234", 12340000}, {3, '.', ' ', "1.234", 12340},
        {0, ',', ' ', "1.234", Bad},        {0, ',', '.', "1.234", 12340000}, {2, ',', ' ', "1 234,5", 12345000},
        {2, '.', ' ', "1 234,5", Bad},      {2, '.', ',', "1 234,5", 123450000}, {2, ',', ' ', "-7,25", -72500},
    };
    // Index i here belongs to row i of the table. The fields live through both rounds, and the
    // first one is used again after the loops.
    std::vector<TFormulField*> fields;
    for (const Case& c : cases) {
        TFormulField* f = add(fdt_Amount, QString::number(100 + fields.size()), c.decimals);
        TSourceElement* e = doc.Elements().GetElement(doc.Elements().Count() - 1);
        e->DecimalSeparator = QLatin1Char(c.decimal);
        e->ThousandSeparator = QLatin1Char(c.thousand);
        fields.push_back(f);
    }
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            TFormulField* f = fields[i];
            // Setting the text a field already holds does nothing, so without a different value in
            // between the second round would not read the text again. It also gives a nonzero
            // amount and no error to start from, so a bad text must be seen to bring the amount
            // back to 0.
            f->SetValue(round == 0 ? QStringLiteral("3") : QStringLiteral("4"));
            ASSERT_EQ(f->ErrorCode(), TFieldError::None);
            f->SetValue(QString::fromUtf8(c.text));
            const QString what = QStringLiteral("%1 in round %2").arg(QString::fromUtf8(c.text)).arg(round);
            EXPECT_EQ(f->ValueCaches().Amount, Currency::fromUnits(c.units == Bad ? 0 : c.units)) << qPrintable(what);
            EXPECT_EQ(f->ErrorCode(), c.units == Bad ? TFieldError::BadText : TFieldError::None) << qPrintable(what);
            // read once more as the verifying pass reads it: the same amount and code
            f->Reapply();
            EXPECT_EQ(f->ValueCaches().Amount, Currency::fromUnits(c.units == Bad ? 0 : c.units)) << qPrintable(what);
            EXPECT_EQ(f->ErrorCode(), c.units == Bad ? TFieldError::BadText : TFieldError::None) << qPrintable(what);
        }
    }
    // a field whose separators change between two readings of one text reads it the new way
    TFormulField* f = fields[0];
    // Element() gives read-only access, while the separators are to be changed under a field that
    // already holds a value.
    TSourceElement* e = const_cast<TSourceElement*>(f->Element());
    // The first field has 2 decimals, and "1.234" has three digits after the point, so the text is
    // bad until the separators change.
    f->SetValue(QStringLiteral("1.234"));
    EXPECT_EQ(f->ErrorCode(), TFieldError::BadText);
    e->ThousandSeparator = QLatin1Char('.');
    notices.clear();
    // The text is the same as before, yet it must be read afresh: with the point now separating
    // thousands it is 1234. A reading remembered by text and decimals alone would return the old
    // error.
    f->Reapply();
    EXPECT_EQ(f->ValueCaches().Amount, Currency::fromUnits(12340000));
    EXPECT_EQ(f->ErrorCode(), TFieldError::None);
    EXPECT_EQ(notices.size(), 1u);
    // With 3 decimals and blanks for thousands the point is the decimal one again, so the
    // unchanged text drops from 1234 to 1.234, which is 12340 units.
    f->SetDecimals(3);
    e->ThousandSeparator = QLatin1Char(' ');
    f->Reapply();
    EXPECT_EQ(f->ValueCaches().Amount, Currency::fromUnits(12340));
}

TEST_F(Fields, ChoiceTextsBothWays)
{
    // The numbers are zero-based positions: {2} is written "001". The text ends at its last "1",
    // so the empty set is an empty text and {255} takes 256 characters.
    const auto set = [](std::initializer_list<int> numbers) {
        TChoiceSet s;
        for (int n : numbers)
            s.set(size_t(n));
        return s;
    };
    const std::pair<TChoiceSet, QString> cases[] = {
        {set({}), QString()},
        {set({0}), QStringLiteral("1")},
        {set({2}), QStringLiteral("001")},
        {set({1, 3}), QStringLiteral("0101")},
        {set({17}), QString(17, QLatin1Char('0')) + QLatin1Char('1')},
        {set({15, 32}), QString(15, QLatin1Char('0')) + QLatin1Char('1') + QString(16, QLatin1Char('0')) + QLatin1Char('1')},
        {set({255}), QString(255, QLatin1Char('0')) + QLatin1Char('1')},
    };
    TFormulField* f = add(fdt_Choices, QStringLiteral("5"));
    for (const auto& [s, text] : cases) {
        EXPECT_EQ(TFormulField::ChoicesToText(s), text);
        // Reading reports through the error code, so it needs a field, while writing is static and
        // needs none.
        EXPECT_EQ(f->TextToChoices(text), s);
        EXPECT_EQ(f->ErrorCode(), TFieldError::None);
    }
    // Position 1 is kept, but the "1" after the stray letter is not taken, and the field gets
    // BadText.
    EXPECT_EQ(f->TextToChoices(QStringLiteral("01x1")), set({1}));
    EXPECT_EQ(f->ErrorCode(), TFieldError::BadText);
    // The only "1" stands at position 300, beyond what the set can hold, and is left out.
    EXPECT_EQ(f->TextToChoices(QString(300, QLatin1Char('0')) + QLatin1Char('1')), set({}));
}

TEST_F(Fields, CheckBoxesAndTheirChoiceField)
{
    TFormulField* choice = add(fdt_Choices, QStringLiteral("5"));
    TFormulField* b3 = nullptr;
    TFormulField* b1 = nullptr;
    // Box 3 joins before box 1 on purpose, so that finding box 1 first among the children proves
    // they are ordered by number and not by arrival.
    b3 = box(choice, 3, true);
    b1 = box(choice, 1, true);
    ASSERT_EQ(choice->ChildCount(), 2);
    EXPECT_EQ(choice->GetChild(0), b1);  // kept in box-number order
    {
        // the order is that of the numbers written with three digits: 1000 before 999
        TFormulField* other = add(fdt_Choices, QStringLiteral("6"));
        for (int no : {999, 20, 1000, 5})
            box(other, no, false);
        std::vector<int> order;
        for (int i = 0; i < other->ChildCount(); ++i)
            order.push_back(other->GetChild(i)->ChoiceNo());
        // Three-digit padding gives "005", "020", "1000" and "999". Compared as texts, "1000"
        // comes before "999" because "1" is less than "9".
        EXPECT_EQ(order, (std::vector<int>{5, 20, 1000, 999}));
    }

    b3->SetChecked(true);
    EXPECT_EQ(choice->GetValueText(), QStringLiteral("0001"));
    notices.clear();
    b1->SetChecked(true);  // single choice: only box 1 stays
    EXPECT_EQ(choice->GetValueText(), QStringLiteral("01"));
    EXPECT_FALSE(b3->GetChecked());
    // The box that loses its tick speaks first, then the choice field, and the box just ticked
    // comes last. By then the choice field already holds "01".
    EXPECT_EQ(notices, (std::vector<QString>{QStringLiteral("5/3"), QStringLiteral("5"), QStringLiteral("5/1")}));
    b1->SetChecked(false);
    EXPECT_EQ(choice->GetValueText(), QString());

    // several choices; setting the choice field ticks its boxes first, then announces itself
    b1->SetSingleChoice(0);
    b3->SetSingleChoice(0);
    notices.clear();
    choice->SetValue(QStringLiteral("0101"));
    EXPECT_TRUE(b1->GetChecked());
    EXPECT_TRUE(b3->GetChecked());
    EXPECT_EQ(notices, (std::vector<QString>{QStringLiteral("5/1"), QStringLiteral("5/3"), QStringLiteral("5")}));
    // The zeros after the last ticked box are dropped, so "0101" becomes "01" and not "0100".
    b3->SetChecked(false);
    EXPECT_EQ(choice->GetValueText(), QStringLiteral("01"));

    // the shown state follows a visible text of the choice field
    choice->SetVisibleText(QStringLiteral("0001"));
    EXPECT_TRUE(b1->GetChecked());
    EXPECT_FALSE(b1->GetShownChecked());
    EXPECT_EQ(choice->GetVisibleChoices().any(), false);  // the cache holds the real choices

    // engine flags go to the whole group
    b1->SetCalculated(true);
    EXPECT_TRUE(choice->Calculated());
    EXPECT_TRUE(b3->Calculated());
}

TEST_F(Fields, CheckBoxValuesReadAsBooleans)
{
    TFormulField* b = add(fdt_CheckBox, QStringLiteral("9"));
    // "tak" follows a ticked state, so a text that was merely ignored would leave the box ticked
    // and fail the row. Unlike the empty value below, an unknown word does untick.
    const std::pair<QVariant, TFieldCheckState> cases[] = {
        {QStringLiteral("1"), fcs_Checked},     {QStringLiteral("True"), fcs_Checked},
        {QStringLiteral("0"), fcs_Unchecked},   {QStringLiteral("false"), fcs_Unchecked},
        {QVariant(true), fcs_Checked},          {QStringLiteral("tak"), fcs_Unchecked},
    };
    for (const auto& [value, state] : cases) {
        b->SetValue(value);
        EXPECT_EQ(b->Rff().CheckState, state) << value.toString().toStdString();
    }
    notices.clear();
    b->SetValue(QString());  // an empty value leaves the state and tells nobody
    EXPECT_EQ(b->Rff().CheckState, fcs_Unchecked);
    EXPECT_TRUE(notices.empty());
}

TEST_F(Fields, DatesInTheFieldsFormats)
{
    struct Case {
        const char* visible;
        const char* text;
        double serial;
        const char* shown;
        TFieldError error;
    };
    // Where only two parts are given they are month and year, so "5.3" is May 2003 and not 5
    // March; the day becomes the first. A lone "2012" is refused in a full date field but accepted
    // under "yyyy". Under "MM" the year is 1. A failed text gives date 0 and stays as typed, while
    // a good one is rewritten in the pattern.
    const Case cases[] = {
        {"dd-MM-yyyy", "5.3.12", serial(2012, 3, 5), "05-03-2012", TFieldError::None},
        {"dd-MM-yyyy", "05-03-2012", serial(2012, 3, 5), "05-03-2012", TFieldError::None},
        {"dd-MM-yyyy", "1.1.17", serial(2017, 1, 1), "01-01-2017", TFieldError::None},
        {"dd-MM-yyyy", "1.1.18", serial(1918, 1, 1), "01-01-1918", TFieldError::None},
        {"dd-MM-yyyy", "03.2012", serial(2012, 3, 1), "01-03-2012", TFieldError::None},  // month and year
        {"dd-MM-yyyy", "5.3", serial(2003, 5, 1), "01-05-2003", TFieldError::None},       // read the same way
        {"dd-MM-yyyy", "31.02.2012", 0, "31.02.2012", TFieldError::BadDate},
        {"dd-MM-yyyy", "2012", 0, "2012", TFieldError::BadDate},
        {"yyyy", "2012", serial(2012, 1, 1), "2012", TFieldError::None},
        {"yyyy", "5.3.2012", serial(2012, 3, 5), "2012", TFieldError::None},  // a whole date in a year field
        {"MM-yyyy", "03.2012", serial(2012, 3, 1), "03-2012", TFieldError::None},
        {"MM", "12", serial(1, 12, 1), "12", TFieldError::None},
        {"", "5.3.2012", serial(2012, 3, 5), "05-03-2012", TFieldError::None},  // the stored format stands in
    };
    for (const Case& c : cases) {
        TFormulField* f = add(fdt_Date, QStringLiteral("3"));
        // The pattern takes part in reading as well as in writing, so it must be set before the
        // value.
        f->SetDateFormatVisible(QString::fromUtf8(c.visible));
        f->SetValue(QString::fromUtf8(c.text));
        EXPECT_EQ(f->GetDate(), c.serial) << c.visible << " " << c.text;
        EXPECT_EQ(f->GetValueText(), QString::fromUtf8(c.shown)) << c.visible << " " << c.text;
        EXPECT_EQ(f->ErrorCode(), c.error) << c.visible << " " << c.text;
    }
    TFormulField* f = add(fdt_Date, QStringLiteral("4"));
    f->SetValue(QStringLiteral("x"));
    EXPECT_EQ(f->GetErrorText(), QStringLiteral("Wprowadzona data nie jest prawidłowa."));
    // An empty text counts as no date, not as a wrong one, and clears the error left by "x".
    f->SetValue(QString());
    EXPECT_EQ(f->ErrorCode(), TFieldError::None);
    f->SetDate(serial(2012, 12, 31));
    EXPECT_EQ(f->GetValueText(), QStringLiteral("31-12-2012"));
    // "/" in a pattern is the element's separator, else the document's; the document's pattern
    // stands in when the field has none
    TSourceElement* e = doc.Elements().GetElement(doc.Elements().Count() - 1);
    ASSERT_EQ(f->Element(), e);
    f->SetDateFormatVisible(QStringLiteral("dd/MM/yyyy"));
    e->DateSeparator = QLatin1Char('.');
    f->SetDate(serial(2012, 11, 30));
    EXPECT_EQ(f->GetValueText(), QStringLiteral("30.11.2012"));
    // A null character takes the element's own separator away, so from here on "/" in the pattern
    // is written with the document's.
    e->DateSeparator = QChar();
    doc.FormatSettings.DateSeparator = QLatin1Char('/');
    f->SetDate(serial(2012, 10, 31));
    EXPECT_EQ(f->GetValueText(), QStringLiteral("31/10/2012"));
    // Both patterns of the field are emptied, so the document's short format decides how the text
    // is read as well. It puts the year first, which is how "2012.9.30" becomes 30 September 2012.
    f->SetDateFormat(QString());
    f->SetDateFormatVisible(QString());
    doc.FormatSettings.ShortDateFormat = QStringLiteral("yyyy/MM/dd");
    f->SetValue(QStringLiteral("2012.9.30"));
    EXPECT_EQ(f->GetDate(), serial(2012, 9, 30));
    EXPECT_EQ(f->GetValueText(), QStringLiteral("2012/09/30"));
}

TEST_F(Fields, DateTextsReadAgainUnderOtherPatternsSeparatorsAndYears)
{
    // a date read before is read as the field and the moment read it: the same text in a year
    // field, under another separator or in another year reads otherwise
    TFormulField* day = add(fdt_Date, QStringLiteral("3"));
    TFormulField* year = add(fdt_Date, QStringLiteral("4"));
    year->SetDateFormatVisible(QStringLiteral("yyyy"));
    // The field is emptied first because repeating the text it already holds would not count as a
    // change and nothing would be read. What comes back is the text after the field has rewritten
    // it.
    const auto type = [](TFormulField* f, const char* text) {
        f->SetValue(QString());
        f->SetValue(QString::fromLatin1(text));
        return f->GetValueText();
    };
    // The same text alternates between a full date field and a year field, so a reading shared by
    // text alone would give one of them the other's result.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(type(day, "5.3.2012"), QStringLiteral("05-03-2012"));
        EXPECT_EQ(type(year, "5.3.2012"), QStringLiteral("2012"));
        EXPECT_EQ(year->GetDate(), serial(2012, 3, 5));
        EXPECT_EQ(type(day, "31.02.2012"), QStringLiteral("31.02.2012"));
        EXPECT_EQ(day->ErrorCode(), TFieldError::BadDate);
        EXPECT_EQ(day->ErrorOwner(), day);
    }
    // The first field added owns the first element, which is checked before its separator is
    // changed.
    TSourceElement* e = doc.Elements().GetElement(0);
    ASSERT_EQ(day->Element(), e);
    day->SetDateFormatVisible(QStringLiteral("dd/MM/yyyy"));
    e->DateSeparator = QLatin1Char('.');
    EXPECT_EQ(type(day, "5.3.2012"), QStringLiteral("05.03.2012"));
    e->DateSeparator = QChar();
    doc.FormatSettings.DateSeparator = QLatin1Char('/');
    EXPECT_EQ(type(day, "5.3.2012"), QStringLiteral("05/03/2012"));

    TFormulField* twoDigits = add(fdt_Date, QStringLiteral("5"));
    EXPECT_EQ(type(twoDigits, "1.1.18"), QStringLiteral("01-01-1918"));
    {
        // Pins a later moment for this block only; when it is destroyed the 2013 clock must be
        // back, as the line after the block expects. Seen from 2030, "18" means 2018.
        PinnedClock later{QDateTime(QDate(2030, 3, 1), QTime(12, 0))};
        EXPECT_EQ(type(twoDigits, "1.1.18"), QStringLiteral("01-01-2018"));
    }
    EXPECT_EQ(type(twoDigits, "1.1.18"), QStringLiteral("01-01-1918"));
}

// An amount typed in any form is shown as the field writes amounts; its value stays as typed.
// What the field cannot write without changing the figure is shown as it stands.
TEST_F(Fields, TypedAmountsAreShownInTheFieldsFormat)
{
    struct Case {
        const char* typed;
        quint8 decimals;
        bool showZero;
        const char* shown;
    };
    // With 0 decimals "96000,50" could be written only by rounding it, so it is shown as typed, as
    // is "12,345" with 2 decimals. A zero is shown as an empty text unless ShowZero is on, while
    // an empty value stays empty either way.
    const Case cases[] = {
        {"96000", 2, false, "96 000,00"},
        {"10500", 2, false, "10 500,00"},
        {"96000.50", 2, false, "96 000,50"},
        {"96000,5", 2, false, "96 000,50"},
        {"96 000,50", 2, false, "96 000,50"},
        {"-1234,5", 2, false, "-1 234,50"},
        {"1234567", 0, false, "1 234 567"},
        {"0", 2, false, ""},
        {"0", 2, true, "0,00"},
        {"12,345", 2, false, "12,345"},   // more digits than the field writes
        {"96000,50", 0, false, "96000,50"},
        {"96000.5", 2, false, "96000.5"},  // not an amount: its error is shown with it
        {"12 abc", 2, false, "12 abc"},
        {"", 2, true, ""},
    };
    for (const Case& c : cases) {
        TFormulField* f = add(fdt_Amount, QStringLiteral("41"), c.decimals);
        f->SetShowZero(c.showZero);
        const QString typed = QString::fromUtf8(c.typed);
        f->SetValue(typed);
        // Taken before GetShownText and compared after it, since displaying an amount must alter
        // neither the typed text nor the stored one.
        const QString sys = f->GetSysValueText();
        EXPECT_EQ(f->GetShownText(), QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(f->GetValueText(), typed) << c.typed;
        EXPECT_EQ(f->GetSysValueText(), sys) << c.typed;
    }
    // a text to show in place of the value is written the same way; other kinds show theirs
    TFormulField* a = add(fdt_Amount);
    a->SetValue(QStringLiteral("1"));
    // With 2 decimals a point followed by one digit is no amount, so this text is shown untouched.
    // The next one, "2500", can be read and is therefore written as "2 500,00".
    a->SetVisibleText(QStringLiteral("2500.5"));
    EXPECT_EQ(a->GetShownText(), QStringLiteral("2500.5"));
    a->SetVisibleText(QStringLiteral("2500"));
    EXPECT_EQ(a->GetShownText(), QStringLiteral("2 500,00"));
    for (const TFieldDataType kind : {fdt_Text, fdt_Number, fdt_Integer}) {
        TFormulField* other = add(kind);
        other->SetValue(QStringLiteral("96000"));
        EXPECT_EQ(other->GetShownText(), QStringLiteral("96000")) << int(kind);
    }
}

// An amount's stored text is written from its units where it has no digits beyond the field's
// decimals; it must read exactly as the general conversion of the number writes it, at every
// number of decimals, for both signs, at the ends of the range and past them.
TEST_F(Fields, AmountStoredTextsAsTheGeneralConversionWritesThem)
{
    // 5, 50 and 5000 units lie exactly halfway at 3, 2 and 0 decimals. 99999999 units are
    // 9999.9999, where rounding carries into a new digit. The larger figures stand on both sides
    // of 1000000000000000, and the last has 19 digits.
    const qint64 units[] = {0, 1, 5, 50, 100, 5000, 10000, 12345000, -12345000, -5000, -1, 99999999,
                            999999999990000LL, -999999999990000LL, 1000000000000000LL, 1000000000000100LL,
                            -1000000000000000LL, 123456789012345678LL, 4000000000000000001LL};
    // Units hold four decimal places, so 5 goes one beyond what they can express.
    for (int decimals = 0; decimals <= 5; ++decimals) {
        TFormulField* a = add(fdt_Amount, QStringLiteral("A%1").arg(decimals), quint8(decimals));
        for (const qint64 u : units) {
            a->SetAmount(Currency::fromUnits(u));
            bool negative = false;
            // The figure comes from GetAmount, after the field has rounded it, so only the two
            // ways of writing are compared and not the rounding. FloatToFixedText hands the sign
            // back separately, hence the minus added below.
            const QString general =
                FloatToFixedText(a->GetAmount().toExtended(), 18, decimals, QLatin1Char('.'), QChar(), negative);
            EXPECT_EQ(a->GetSysValueText(), negative ? QLatin1Char('-') + general : general)
                << u << " units, " << decimals << " decimals";
        }
    }
}

// Stored text does not depend on the field's separators: it has a decimal point and no thousand
// separator. Reading it back rewrites the value text in the field's format, unlike typed text,
// which an amount field keeps as it was entered.
TEST_F(Fields, SystemValuesWrittenAndRead)
{
    TFormulField* a = add(fdt_Amount);
    a->SetValue(QStringLiteral("-1 234,5"));
    EXPECT_EQ(a->GetSysValueText(), QStringLiteral("-1234.50"));
    a->SetSysValueText(QStringLiteral("1234.5"));
    EXPECT_EQ(a->GetAmount().units(), 12345000);
    EXPECT_EQ(a->GetValueText(), QStringLiteral("1 234,50"));  // reformatted
    // A decimal comma is accepted on the way in too, although stored amounts are written with a
    // point.
    a->SetSysValueText(QStringLiteral("7,25"));
    EXPECT_EQ(a->GetValueText(), QStringLiteral("7,25"));
    a->SetSysValueText(QStringLiteral("siedem"));  // kept as it is, with its error
    EXPECT_EQ(a->GetValueText(), QStringLiteral("siedem"));
    EXPECT_EQ(a->ErrorCode(), TFieldError::BadText);

    TFormulField* d = add(fdt_Date, QStringLiteral("3"));
    d->SetValue(QStringLiteral("01-01-2013"));
    // A date is stored as its serial in a text of fixed width: 41275 is 4.1275E+4. Positive
    // numbers begin with a blank where negative ones have the minus, which keeps the length at 23.
    EXPECT_EQ(d->GetSysValueText(), QStringLiteral(" 4.12750000000000E+0004"));
    EXPECT_EQ(d->GetSysValueText().size(), 23);
    d->SetSysValueText(QStringLiteral(" 4.12760000000000E+0004"));
    EXPECT_EQ(d->GetValueText(), QStringLiteral("02-01-2013"));
    d->SetDate(serial(1, 1, 1));
    EXPECT_EQ(d->GetSysValueText(), QStringLiteral("-6.93593000000000E+0005"));
    d->SetSysValueText(QStringLiteral("1e300"));  // no date has this serial
    EXPECT_EQ(d->ErrorCode(), TFieldError::BadDate);
    EXPECT_EQ(d->GetValueText(), QStringLiteral("1e300"));
    d->SetSysValueText(QStringLiteral("5.3.2012"));  // not canonical: read as typed
    EXPECT_EQ(d->GetValueText(), QStringLiteral("05-03-2012"));

    TFormulField* n = add(fdt_Number, QStringLiteral("50"), 3);
    n->SetSysValueText(QStringLiteral("-0.1235"));
    // -0.1235 is rounded to the field's 3 decimals, the half going away from zero, and the stored
    // text then follows the rounded value, not the one passed in.
    EXPECT_EQ(n->GetValueText(), QStringLiteral("-0,124"));
    EXPECT_EQ(n->GetSysValueText(), QStringLiteral("-0.124"));
    // Unlike SetNumber, reading a stored text keeps the failure inside the field and leaves only
    // the error code.
    EXPECT_NO_THROW(n->SetSysValueText(QStringLiteral("1e30")));
    EXPECT_EQ(n->ErrorCode(), TFieldError::BadNumber);

    TFormulField* i = add(fdt_Integer, QStringLiteral("60"), 0);
    i->SetSysValueText(QStringLiteral("-1234"));
    EXPECT_EQ(i->GetSysValueText(), QStringLiteral("-1234"));
    EXPECT_EQ(i->GetValueText(), QStringLiteral("-1 234"));

    TFormulField* t = add(fdt_Text, QStringLiteral("1"));
    t->SetSysValueText(QStringLiteral("Kowalski"));
    EXPECT_EQ(t->GetSysValueText(), QStringLiteral("Kowalski"));

    // with a reference value, going back to it is not a modification
    TFormulField* r = add(fdt_Amount, QStringLiteral("70"));
    r->SetSysValueText(QStringLiteral("5.00"));
    r->SetTrackReference(true);
    r->SetModified(false);
    r->SetSysValueText(QStringLiteral("6.00"));
    EXPECT_TRUE(r->Modified());
    r->SetSysValueText(QStringLiteral("5.00"));
    EXPECT_EQ(r->ReferenceValue().toString(), QStringLiteral("5,00"));
    // the reference stays the value tracking started with, whichever writer changes it first
    r->SetTrackReference(false);
    r->SetSysValueText(QStringLiteral("8.00"));
    r->SetTrackReference(true);
    r->SetValue(QStringLiteral("9,00"));
    r->SetSysValueText(QStringLiteral("7.00"));
    EXPECT_EQ(r->ReferenceValue().toString(), QStringLiteral("8,00"));
    r->ClearValue();
    r->SetSysValueText(QStringLiteral("6.00"));
    EXPECT_EQ(r->ReferenceValue().toString(), QStringLiteral("8,00"));
    r->SetTrackReference(false);
    r->SetSysValueText(QStringLiteral("3.00"));
    EXPECT_EQ(r->ReferenceValue().toString(), QStringLiteral("8,00"));
}

TEST_F(Fields, ValueComparisons)
{
    struct Case {
        QVariant a, b;
        bool same;
    };
    // A variant holding a null pointer, which is not the same as an unassigned QVariant(). The
    // table needs both, since neither counts as equal to an empty string.
    const QVariant null = QVariant::fromValue(nullptr);
    // Two texts are compared with regard to case. A text against a number is compared by value,
    // with the comma as decimal sign, so "1,0" equals 1.0. Against a boolean, any of "1", "True"
    // and -1 stands for true.
    const Case cases[] = {
        {QVariant(), QVariant(), true},
        {QVariant(), QString(), false},  // a new field's value is unassigned
        {null, null, true},
        {null, QString(), false},
        {QStringLiteral("a"), QStringLiteral("A"), false},
        {QStringLiteral("1"), 1, true},
        {QStringLiteral("1,0"), 1.0, true},
        {QStringLiteral("abc"), 1, false},
        {QStringLiteral("True"), true, true},
        {QStringLiteral("1"), true, true},
        {QStringLiteral("0"), false, true},
        {true, -1, true},
        {2, 2.0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FieldVarSame(c.a, c.b), c.same) << c.a.toString().toStdString() << " " << c.b.toString().toStdString();
        // Swapping the sides must give the same answer, so each pair is tried in both orders.
        EXPECT_EQ(FieldVarSame(c.b, c.a), c.same);
    }
    bool failed = false;
    // A list cannot be compared with a text. The answer is then false, and only the flag tells
    // this apart from two values that really differ.
    EXPECT_FALSE(FieldVarSame(QVariant::fromValue(QVariantList{1}), QStringLiteral("x"), &failed));
    EXPECT_TRUE(failed);
}

TEST_F(Fields, ErrorCodesAndTheirTexts)
{
    TFormulField* f = add(fdt_Amount);
    const std::pair<TFieldError, QString> texts[] = {
        {TFieldError::None, QString()},
        {TFieldError::BadText, QStringLiteral("Wprowadzony tekst nie jest prawidłowym wzorem ani liczbą.")},
        {TFieldError::BadDate, QStringLiteral("Wprowadzona data nie jest prawidłowa.")},
        {TFieldError::BadNumber, QStringLiteral("Liczba jest nieprawidłowa (zbyt duża ?).")},
        {TFieldError::BadAmount, QStringLiteral("Kwota jest nieprawidłowa (zbyt duża ?).")},
        {TFieldError::Mismatch, QStringLiteral("Zawartość pola jest niezgodna z obliczoną wartością!")},
        {TFieldError::Hint, QString()},
        {TFieldError::Reserved10, QString()},
        {TFieldError::TooLong, QStringLiteral("Tekst jest zbyt długi.")},
    };
    for (const auto& [code, text] : texts) {
        f->SetErrorCode(code);
        EXPECT_EQ(f->GetErrorText(), text) << int(code);
        EXPECT_EQ(f->HasError(), code != TFieldError::None) << int(code);
    }
    // The field's own text stays through changes of code and is given for each of the four codes
    // that follow. For Mismatch and TooLong it takes the place of the fixed text seen above.
    f->SetErrorText(QStringLiteral("Różnica w poz. 41"));
    for (TFieldError code : {TFieldError::Mismatch, TFieldError::Notice, TFieldError::Severe, TFieldError::TooLong}) {
        f->SetErrorCode(code);
        EXPECT_EQ(f->GetErrorText(), QStringLiteral("Różnica w poz. 41")) << int(code);
    }

    f->SetErrorCode(TFieldError::BadText);
    // The filter works at once on the code already present and then on codes set later: BadText is
    // cleared here, BadDate is refused, and Hint gets through.
    f->SetCalcErrorsOnly(true);  // only calculation codes 5 to 9 stay
    EXPECT_EQ(f->ErrorCode(), TFieldError::None);
    f->SetErrorCode(TFieldError::BadDate);
    EXPECT_EQ(f->ErrorCode(), TFieldError::None);
    f->SetErrorCode(TFieldError::Hint);
    EXPECT_EQ(f->ErrorCode(), TFieldError::Hint);
    f->SetCalcErrorsOnly(false);
    // HasError also looks at the code, so it has to be None before the messages alone can be
    // judged.
    f->SetErrorCode(TFieldError::None);

    f->Messages().Add(QStringLiteral("Uwaga"), TMessageKind::Notice);
    EXPECT_FALSE(f->HasError());  // notices are not errors
    f->Messages().Add(QStringLiteral("Podpowiedź"), TMessageKind::Hint);
    EXPECT_TRUE(f->HasError());

    TFormulField* neg = add(fdt_Amount, QStringLiteral("42"));
    neg->SetValue(QStringLiteral("-5,00"));
    // Reading the amount is what raises the code: a negative text by itself leaves it at None, as
    // the "-12,345" row of the first test shows. This call must therefore come before the checks
    // of the code and its text.
    EXPECT_EQ(neg->GetAmount().units(), -50000);  // still returned
    EXPECT_EQ(int(neg->ErrorCode()), 8);  // weighed as a hint is
    EXPECT_EQ(neg->GetErrorText(), QStringLiteral("Kwota nie może być ujemna."));
    EXPECT_EQ(neg->ErrorOwner(), neg);
    TFormulField* allowed = add(fdt_Amount, QStringLiteral("43"));
    allowed->SetAllowNegative(true);
    allowed->SetValue(QStringLiteral("-5,00"));
    // Called only for its effect on the error code, so the result is dropped.
    allowed->GetAmount();
    EXPECT_EQ(allowed->ErrorCode(), TFieldError::None);
}

TEST_F(Fields, HintTexts)
{
    TFormulField* f = add(fdt_Amount);
    f->SetNote(QStringLiteral("sprawdzić"));
    EXPECT_EQ(f->GetHintText(), QStringLiteral("Notatka:\nsprawdzić"));

    TFormulField* g = add(fdt_Amount, QStringLiteral("42"));
    // The entries are given out of order. The hint sorts them by their padded keys, so A with "1"
    // comes before B and C with "2". The sentences on adder data and blocked calculation follow
    // after the descriptions.
    g->AddDescription(QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("1"), false);
    g->AddDescription(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("1"), false);
    g->AddDescription(QStringLiteral("C"), QStringLiteral("2"), QStringLiteral("1"), false);
    g->AddDescription(QStringLiteral("C"), QStringLiteral("2"), QStringLiteral("1"), false);  // kept once
    g->SetAdderData(QStringLiteral("1+1"));
    g->SetNoCalc(true);
    EXPECT_EQ(g->GetHintText(), QStringLiteral("A\r\nB\r\n\r\nC\n\nTo pole posiada dane w sumatorze lub oknie "
                                               "obliczeniowym.\n\nUżytkownik zablokował obliczanie tego pola."));

    // an entry is its padded group and paragraph, its number and its text; a text given again
    // in the same padded group and paragraph is kept once, in another group it is a new entry
    TFormulField* h = add(fdt_Amount, QStringLiteral("43"));
    // The last argument picks the padding of the third: blanks for true, zeros for false. "7" and
    // "07" both become "007", so the second call repeats the first and adds nothing. The three
    // digits before the text are the number of entries already held, 001 for the third call.
    h->AddDescription(QStringLiteral("X"), QStringLiteral("7"), QStringLiteral("2"), true);
    h->AddDescription(QStringLiteral("X"), QStringLiteral("07"), QStringLiteral("2"), true);
    h->AddDescription(QStringLiteral("X"), QStringLiteral("7"), QStringLiteral("2"), false);
    h->AddDescription(QStringLiteral("Y"), QStringLiteral("7"), QStringLiteral("002"), false);
    EXPECT_EQ(h->Descriptions(), (QStringList{QStringLiteral("  2007000X"), QStringLiteral("002007001X"),
                                              QStringLiteral("002007002Y")}));
}

TEST_F(Fields, LinksAndIdentity)
{
    TFormulField* master = add(fdt_Amount, QStringLiteral("41"));
    TFormulField* sub = add(fdt_Amount, QStringLiteral("441"));
    sub->SetLinkField(master);
    // Linking to the same master again must not register the field twice, or its changes would
    // count double.
    sub->SetLinkField(master);
    EXPECT_EQ(master->LinkedCount(), 1);
    notices.clear();
    sub->SetValue(QStringLiteral("5"));
    // A change goes out from the field itself first and then from its master, although the
    // master's own value has not changed.
    EXPECT_EQ(notices, (std::vector<QString>{QStringLiteral("441"), QStringLiteral("41")}));
    master->SetHelpTopic(QStringLiteral("poz41.htm"));
    EXPECT_EQ(sub->HelpTopic(), QStringLiteral("poz41.htm"));

    // a ring of masters ends
    master->SetLinkField(sub);
    notices.clear();
    master->Change();
    EXPECT_LE(notices.size(), 3u);
    master->SetHelpTopic(QString());

    // The document's index follows the symbol at once and ignores case. When the symbol is emptied
    // the field is filed under its own "441" again and the old entry is gone.
    sub->SetExtSymbol(QStringLiteral("41a"));
    EXPECT_EQ(doc.Fields().FindByExtKey(QStringLiteral("41A")), sub);
    sub->SetExtSymbol(QString());
    EXPECT_EQ(doc.Fields().FindByExtKey(QStringLiteral("41a")), nullptr);
    EXPECT_EQ(doc.Fields().FindByExtKey(QStringLiteral("441")), sub);

    TFormulField* b = add(fdt_CheckBox, QStringLiteral("5"), 2, QStringLiteral("2"));
    EXPECT_EQ(b->GetKey(), QStringLiteral("5/2"));
    EXPECT_EQ(b->GetExtKey(), QStringLiteral("5\\2"));
    // The key is split at its first "/", so a further one remains part of the sub-symbol.
    b->SetKey(QStringLiteral("12/3/4"));
    EXPECT_EQ(b->SubSymbol(), QStringLiteral("3/4"));
    EXPECT_EQ(b->GetSymbolNo(), 12);
    b->SetSymbol(QStringLiteral("12a"));
    EXPECT_EQ(b->GetSymbolNo(), 0);
    // plain numbers and what the run-time's Val reads otherwise
    const std::pair<const char*, int> numbers[] = {{"007", 7}, {"999999999", 999999999}, {"1234567890", 1234567890},
                                                   {"4000000000", 0}, {"$1F", 31}, {" 5", 5}, {"-3", -3}, {"", 0}};
    for (const auto& [symbol, number] : numbers) {
        b->SetSymbol(QString::fromLatin1(symbol));
        EXPECT_EQ(b->GetSymbolNo(), number) << symbol;
    }

    // fields going in any order leave no dangling links
    auto loose = std::make_unique<TFormulField>();
    loose->SetLinkField(master);
    master->SetParent(loose.get());
    // The field being destroyed is both a parent and a linked field of the master. Both ties must
    // be cut from its side: the parent becomes null and the count goes back to 1, the remaining
    // link being that of the other field.
    loose.reset();
    EXPECT_EQ(master->Parent(), nullptr);
    EXPECT_EQ(master->LinkedCount(), 1);
}

// Value, error code and adder data go, while the note and the blocking of calculation stay. Nobody
// is notified, so a caller that needs the change known must announce it.
TEST_F(Fields, ClearValueKeepsTheNote)
{
    TFormulField* f = add(fdt_Amount);
    f->SetNote(QStringLiteral("n"));
    f->SetNoCalc(true);
    f->SetAdderData(QStringLiteral("1+1"));
    f->SetErrorCode(TFieldError::Severe);
    notices.clear();
    f->ClearValue();
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(f->AdderBlock(), 0);
    EXPECT_EQ(f->ErrorCode(), TFieldError::None);
    EXPECT_EQ(f->Note(), QStringLiteral("n"));
    EXPECT_TRUE(f->NoCalc());
    // Works only because ClearValue has removed the adder data, which would otherwise block the
    // new value. The typed "12" keeps its form until Reformat writes it with the field's decimals.
    f->SetValue(QStringLiteral("12"));
    EXPECT_EQ(f->GetAmount().units(), 120000);
    f->Reformat();
    EXPECT_EQ(f->GetValueText(), QStringLiteral("12,00"));
}

// A field made from an element reads the element's formats, link names and key section until
// it is given its own; a change of element keeps what the field read, and copied properties
// take the other field's formats but keep the field's own link names.
TEST_F(Fields, ElementTextsHoldUntilTheFieldIsGivenItsOwn)
{
    const auto element = [](const char* Format, const char* Keys) {
        auto e = std::make_unique<TSourceField>();
        e->DateFormat = e->DateFormatVisible = QString::fromLatin1(Format);
        e->ComplementKeys = QString::fromLatin1(Keys);
        e->KeySection = QStringLiteral("S");
        return e;
    };
    // Both elements are declared before the fields that point to them, so they are destroyed after
    // those fields.
    const auto first = element("dd-MM-yyyy", "NIP");
    const auto second = element("yyyy-MM-dd", "PESEL");
    TFormulField f;
    f.UseDefinitionElement(first.get());
    EXPECT_EQ(f.DateFormat(), QStringLiteral("dd-MM-yyyy"));
    EXPECT_EQ(f.ComplementKeys(), QStringLiteral("NIP"));
    EXPECT_EQ(f.KeySection(), QStringLiteral("S"));

    // SetDefinitionElement changes only the element pointed to: the texts read from the first
    // element stay. UseDefinitionElement, used above and again at the end, takes the new element's
    // texts.
    f.SetDefinitionElement(second.get());
    EXPECT_EQ(f.Element(), second.get());
    EXPECT_EQ(f.DateFormatVisible(), QStringLiteral("dd-MM-yyyy"));
    EXPECT_EQ(f.ComplementKeys(), QStringLiteral("NIP"));
    // Giving the field its own link names must not disturb the date format, which still comes from
    // the first element although the second is now attached.
    f.SetComplementKeys(QStringLiteral("REGON"));
    EXPECT_EQ(f.DateFormat(), QStringLiteral("dd-MM-yyyy"));

    TFormulField other;
    other.UseDefinitionElement(second.get());
    other.SetDateFormatVisible(QStringLiteral("d.M.yyyy"));
    // The stored format is the one the other field reads from its element and the visible one is
    // the text it was given itself; both are taken over. The link names stay "REGON".
    f.AssignProperties(other);
    EXPECT_EQ(f.Element(), second.get());
    EXPECT_EQ(f.DateFormat(), QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(f.DateFormatVisible(), QStringLiteral("d.M.yyyy"));
    EXPECT_EQ(f.ComplementKeys(), QStringLiteral("REGON"));

    // Texts the field was given itself are replaced here too: "REGON" yields to the element's
    // "NIP".
    f.UseDefinitionElement(first.get());
    EXPECT_EQ(f.DateFormatVisible(), QStringLiteral("dd-MM-yyyy"));
    EXPECT_EQ(f.ComplementKeys(), QStringLiteral("NIP"));
    f.SetDefinitionElement(nullptr);
    EXPECT_EQ(f.DateFormat(), QStringLiteral("dd-MM-yyyy"));
}
