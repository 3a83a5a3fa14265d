/*
 * Drives the rules for the organisation positions of a tax return on a small form built in memory.
 * The fixture installs a list of two organisations, makes the fields and sets two callbacks, Calc
 * and Suggest, which pick a rule by position number. A test then types with Edit, which sets off
 * the rules, and reads back values, visible texts or messages. Some messages appear only after
 * Check(true), and the clock is pinned to 1 March 2013 so that a result does not depend on the day
 * of the run.
 */
#include "formmodel/rules/TaxYearRules.h"

#include "HelperTestUnit.h"
#include "TaxYearRulesTestSupport.h"
#include "TestSupport.h"
#include "formmodel/engine/CalcHelpers.h"

#include <gtest/gtest.h>

using namespace HelperTest;

namespace {

// The OPP positions as a return has them: KRS 302, requested maximum 803, tax 184, 1 % 303,
// purpose 304, consent box 305, name 702, contact note 306 from 404-407.
enum { Krs = 302, OnePercent = 303, Purpose = 304, Consent = 305, Note = 306, Tax = 184, Name = 702, Requested = 803 };

// The enum's numbers serve both as field symbols in Make and as case labels in Calc, so the two
// must agree. A field made without a case of its own, such as Tax, is plain input that no rule
// here writes.
class OppFieldRulesTest : public HelperUnitTest {
protected:
    void SetUp() override
    {
        HelperUnitTest::SetUp();
        // The second organisation has a null purpose and a name with a non-ASCII letter, which the
        // name search below relies on.
        opp.Install({
            {QStringLiteral("0000012345"), QStringLiteral("Fundacja Pomocy"), QStringLiteral("Leczenie Jana"), 1},
            {QStringLiteral("0000067890"), QStringLiteral("Stowarzyszenie Ż"), QString(), 1},
        });
        Make({Amount(Tax), Text(Krs), Amount(OnePercent), Text(Purpose), Box(Consent, 1), Text(Note), Text(404),
              Text(405), Text(406), Text(407), Text(Name), Amount(Requested)});
        // Number 0 goes to the OPP rule along with the real positions. The lambda captures this
        // because it reads contactsCalculated at call time, so a test can switch that flag after
        // SetUp.
        Calc = [this](quint16 No, quint16 TriggerNo, TPITFormulCalc* E) {
            switch (No) {
            case 0: case Krs: case OnePercent: case Purpose: case Consent: case Name: case Requested:
                CalcOppField(E, No, TriggerNo, Purpose, Consent, Requested, Tax, OnePercent, Krs, Name);
                break;
            case Note:
                OppContactText(E, No, TriggerNo, 404, Note);
                break;
            case 404: case 405: case 406: case 407:
                // The contact fields share the rule of the note: it gets the same base position
                // 404 and tells the cases apart by No. With the flag off they keep what was typed.
                if (contactsCalculated)
                    OppContactText(E, No, TriggerNo, 404, Note);
                break;
            default:
                break;
            }
        };
        // Works on the four positions whose proposed text depends on the transfer; the consent box
        // and the requested maximum are left out.
        Suggest = [](quint16 No, quint16 TriggerNo, TPITFormulCalc* E) {
            if (No == Krs || No == OnePercent || No == Purpose || No == Name)
                SetOppTextResult(E, No, TriggerNo, Purpose, Requested, Tax, OnePercent, Krs, Name);
        };
    }

    OppSandbox opp;
    // 1 March lies before the 30 April deadline, so the notice about a larger transfer can appear
    // unless a test moves the clock.
    PinnedClock clock{QDateTime(QDate(2013, 3, 1), QTime(12, 0))};
    bool contactsCalculated = false;
};

} // namespace

TEST_F(OppFieldRulesTest, KrsFromTheListFillsNameAndPurpose)
{
    // 1 % of 1234 is 12,34, and the cut to tenths makes it the 12,30 expected below.
    Edit(Tax, QStringLiteral("1234"));
    Edit(Krs, QStringLiteral("0000012345"));
    EXPECT_EQ(Value(Name), QStringLiteral("Fundacja Pomocy"));
    EXPECT_EQ(Value(Purpose), QStringLiteral("Leczenie Jana"));
    EXPECT_EQ(Value(OnePercent), QStringLiteral("12,30"));

    // an unknown KRS takes the name from the list with it
    Edit(Krs, QStringLiteral("0000099999"));
    EXPECT_EQ(Value(Name), QString());
    EXPECT_EQ(Value(Purpose), QString());

    // but a name typed by hand stays
    Edit(Name, QStringLiteral("Moja fundacja"));
    // The KRS changes from one unknown number to another. The name did not come from the list this
    // time, so the rule has no ground to clear it.
    Edit(Krs, QStringLiteral("0000099998"));
    EXPECT_EQ(Value(Name), QStringLiteral("Moja fundacja"));
    EXPECT_EQ(Value(Krs), QStringLiteral("0000099998"));
}

TEST_F(OppFieldRulesTest, NameFromTheListFillsTheKrs)
{
    // Typed in lower case, ż included, so the search must ignore letter case beyond ASCII too.
    Edit(Name, QStringLiteral("stowarzyszenie ż"));
    EXPECT_EQ(Value(Krs), QStringLiteral("0000067890"));
    Edit(Name, QStringLiteral("Fundacja Pomocy"));
    EXPECT_EQ(Value(Krs), QStringLiteral("0000012345"));
    EXPECT_EQ(Value(Purpose), QStringLiteral("Leczenie Jana"));
    // a name not on the list takes the list's KRS with it
    Edit(Name, QStringLiteral("Inna"));
    EXPECT_EQ(Value(Krs), QString());
    EXPECT_EQ(Value(Purpose), QString());
}

TEST_F(OppFieldRulesTest, OnePercentOfTheTaxCutToTenthsAndTheRequestedMaximum)
{
    Edit(Tax, QStringLiteral("1234"));
    EXPECT_EQ(Value(OnePercent), QString()) << "no organisation, no transfer";
    Edit(Krs, QStringLiteral("0000012345"));
    EXPECT_EQ(Value(OnePercent), QStringLiteral("12,30"));

    // Against 12,34 from the tax, 10 is the smaller and wins, 20 is capped to 12,30, and 12,29
    // loses its last digit to become 12,20 rather than being rounded up. An empty maximum sets no
    // limit.
    const struct {
        const char* requested;
        const char* amount;
    } cases[] = {
        {"10", "10,00"}, {"20", "12,30"}, {"12,29", "12,20"}, {"12,3", "12,30"}, {"", "12,30"},
        {"-5", ""},  // a negative maximum gives nothing, not a negative transfer
    };
    // The rows share one form, so tax and KRS stay as set above and just the requested maximum
    // changes between them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        Edit(Requested, QString::fromLatin1(c.requested));
        EXPECT_EQ(Value(OnePercent), QString::fromLatin1(c.amount));
    }
}

TEST_F(OppFieldRulesTest, ATypedAmountIsCutToTenths)
{
    // 1 % of 2000 is 20,00, so the typed 12,37 is under the limit and the change to 12,30 can come
    // from the cut alone.
    Edit(Tax, QStringLiteral("2000"));
    Edit(Krs, QStringLiteral("0000012345"));
    Edit(OnePercent, QStringLiteral("12,37"));
    EXPECT_EQ(Value(OnePercent), QStringLiteral("12,30"));
}

TEST_F(OppFieldRulesTest, HintsOnTheAmount)
{
    const QString lock =
        QStringLiteral(" Wpis zachowasz, blokując obliczanie pola: \"Dokument\" › \"Zablokuj obliczanie pola\".");
    // No tax has been entered yet, so the first amount typed is refused for lack of tax, not for
    // its size.
    Edit(Krs, QStringLiteral("0000012345"));
    // The typed amount stands until the next calculation, which the field tells as well; the lock
    // is offered only for an amount the hints below would not refuse once locked.
    Edit(OnePercent, QStringLiteral("5"));
    EXPECT_EQ(Messages(OnePercent),
              (QStringList{QStringLiteral("Tę pozycję oblicza program: przy najbliższym przeliczeniu program usunie wpis."),
                           QStringLiteral("Nie można wnioskować kwoty na rzecz organizacji pożytku publicznego, ponieważ "
                                          "w poz.184 nie wystąpił podatek!")}));
    Edit(Tax, QStringLiteral("1234"));
    // 50 is above the 12,30 allowed, so the limit is named and the offer to lock the field is
    // absent. The lists are compared whole: the order of the messages counts.
    Edit(OnePercent, QStringLiteral("50"));
    EXPECT_EQ(Messages(OnePercent),
              (QStringList{QStringLiteral("Tę pozycję oblicza program: przy najbliższym przeliczeniu wpis zastąpi obliczona "
                                          "wartość \"12,30\"."),
                           QStringLiteral("Wnioskowana kwota na rzecz Organizacji Pożytku Publicznego nie może przekraczać "
                                          "1% kwoty podatku z poz.184, czyli kwoty 12,30 zł.")}));
    // 10 fits under 12,30, so the replacement hint stands alone and now ends with the lock text.
    Edit(OnePercent, QStringLiteral("10"));
    EXPECT_EQ(Messages(OnePercent),
              QStringList{QStringLiteral("Tę pozycję oblicza program: przy najbliższym przeliczeniu wpis zastąpi obliczona "
                                         "wartość \"12,30\".") + lock});
}

TEST_F(OppFieldRulesTest, NoticeThatMoreCouldBeGivenBeforeTheDeadline)
{
    const QString notice =
        QStringLiteral("Możesz przekazać dla Organizacji Pożytku Publicznego kwotę 12,30 zł, czyli większą niż wnioskowana!");
    Edit(Tax, QStringLiteral("1234"));
    Edit(Krs, QStringLiteral("0000012345"));
    // The transfer becomes 10,00 while 12,30 is possible; the 2,30 between them is what the notice
    // is about.
    Edit(Requested, QStringLiteral("10"));
    EXPECT_TRUE(Messages(OnePercent).isEmpty()) << "only the full check reports it";
    Check(true);
    EXPECT_EQ(Messages(OnePercent), QStringList{notice});
    EXPECT_EQ(F(OnePercent)->Messages().GetKind(0), TMessageKind::Notice);

    // A limit of 20 zł is above the possible 12,30, which silences the notice.
    OppPackage().OppLowerLimit = Currency::fromZloty(20);
    Check(true);
    EXPECT_TRUE(Messages(OnePercent).isEmpty()) << "below the edition's lower limit";
    // Put back before the clock moves; otherwise the limit would still silence the notice and the
    // deadline check would prove nothing.
    OppPackage().OppLowerLimit = Currency();

    // The first minute after the deadline day, followed below by its last hour, when the notice
    // must be back.
    clock->now = QDateTime(QDate(2013, 5, 1), QTime(0, 0));
    Check(true);
    EXPECT_TRUE(Messages(OnePercent).isEmpty()) << "after the deadline";
    clock->now = QDateTime(QDate(2013, 4, 30), QTime(23, 0));
    Check(true);
    EXPECT_EQ(Messages(OnePercent), QStringList{notice});

    // 12,30 less 11,50 leaves 0,80, under the 1 zł from which the notice is worth giving.
    Edit(Requested, QStringLiteral("11,50"));
    Check(true);
    EXPECT_TRUE(Messages(OnePercent).isEmpty()) << "less than 1 zł more";
}

TEST_F(OppFieldRulesTest, ErrorsOfTheOtherPositions)
{
    Edit(Tax, QStringLiteral("1234"));
    // A name without a KRS is enough to count as an organisation, so an amount is declared and the
    // missing number becomes the error.
    Edit(Name, QStringLiteral("Moja fundacja"));
    F(Consent, 1)->SetChecked(true);
    Edit(Purpose, QStringLiteral("na sprzęt"));
    Edit(Requested, QStringLiteral("5"));
    EXPECT_EQ(Messages(Consent),
              QStringList{QStringLiteral("Zaznaczono poz.305 lecz nie wpisano numeru KRS Organizacji Pożytku Publicznego.")});
    EXPECT_EQ(Messages(Purpose), QStringList{QStringLiteral("Wpisano cel szczegółowy w poz.304 lecz nie wpisano numeru KRS "
                                                            "Organizacji Pożytku Publicznego.")});
    EXPECT_EQ(Messages(Requested), QStringList{QStringLiteral("Wypełniono poz.303a. Należy wypełnić także pole na numer "
                                                              "KRS Organizacji Pożytku Publicznego.")});
    // The KRS field stays quiet while the user is still typing; its own error waits for the full
    // check.
    EXPECT_TRUE(Messages(Krs).isEmpty());
    Check(true);
    EXPECT_EQ(Messages(Krs), QStringList{QStringLiteral("Nie wpisano numeru KRS Organizacji Pożytku Publicznego "
                                                        "(poz.302) pomimo zadeklarowania kwoty 1% podatku.")});

    // With the name gone no organisation is left and no amount arises, so the box is now reported
    // for the missing amount instead of the missing KRS.
    Edit(Name, QString());
    EXPECT_EQ(Messages(Consent), QStringList{QStringLiteral("Zaznaczono poz.305 lecz nie wystąpiła kwota 1% podatku.")});
}

TEST_F(OppFieldRulesTest, TextsEmptiedInTheProposalWithoutAnAmount)
{
    // No tax means no amount to transfer, so the KRS and the name it brought are hidden from view
    // but kept, ready to show again once the tax is typed.
    Edit(Krs, QStringLiteral("0000012345"));
    EXPECT_EQ(F(Krs)->GetVisibleText(), QString());
    EXPECT_EQ(F(Name)->GetVisibleText(), QString());
    EXPECT_EQ(Value(Krs), QStringLiteral("0000012345")) << "the value itself stays";
    Edit(Tax, QStringLiteral("1234"));
    EXPECT_EQ(F(Krs)->GetVisibleText(), QStringLiteral("0000012345"));
    EXPECT_EQ(F(Name)->GetVisibleText(), QStringLiteral("Fundacja Pomocy"));
}

TEST_F(OppFieldRulesTest, ContactText)
{
    // Position 405 stays empty and must leave neither a label nor a stray comma in the joined
    // note. The edit of the tax afterwards sets off the calculation.
    F(404)->SetValue(QStringLiteral("ul. Długa 1"));
    F(406)->SetValue(QStringLiteral("12 345"));
    F(407)->SetValue(QStringLiteral("a@b.pl"));
    Edit(Tax, QStringLiteral("1"));
    EXPECT_EQ(Value(Note), QStringLiteral("adres: ul. Długa 1, fax: 12 345, e-mail: a@b.pl"));

    // the contact positions themselves are emptied when they are calculated
    contactsCalculated = true;
    Edit(Note, QStringLiteral("bez zmian"));
    EXPECT_EQ(Value(404), QString());
    EXPECT_EQ(Value(407), QString());
    EXPECT_EQ(Value(Note), QStringLiteral("bez zmian")) << "nothing to join leaves the note alone";
}
