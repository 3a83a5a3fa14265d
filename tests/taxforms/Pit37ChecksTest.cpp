// The checks of PIT-37: identification, section A, the attachment counts of section K,
// spouse amounts in a return taxed alone, and the suggestion routine.

#include "Pit37TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Each block builds a fresh set, because a count or relief left from one block would change the
// messages of the next. Checks made with contains allow other messages on the position; those
// comparing a whole list do not.
TEST(Pit37Checks, AttachmentCounts)
{
    {
        Pit37Set set;
        set.Tick(6, {1});
        set.Edit(129, QStringLiteral("2"));
        EXPECT_TRUE(set.Messages(129).contains(Error(QStringLiteral("W poz.129 wpisano 2. Można załączyć tylko jeden PIT/D."))));
    }
    {
        // the housing relief typed without a PIT/D in a joint return counts the PIT/D
        Pit37Set set;
        // No PIT/D is added to the set here: typing 1000 into position 100 is enough to make the
        // count in 129 become 1. The message is a hint and not an error, since in a joint return
        // the attachment may already have been filed with a separate return.
        set.Tick(6, {2});
        set.Put({{37, "50000"}});
        set.Edit(100, QStringLiteral("1000"));
        EXPECT_EQ(set.Text(129), QStringLiteral("1"));
        EXPECT_TRUE(set.Messages(100).contains(Hint(QStringLiteral(
            "Kwotę ulgi wpisuje się na załączniku PIT/D.Proszę dołączyć i wypełnić PIT/D o ile nie zrobił tego podatnik "
            "lub małżonek w osobnym zeznaniu.W takim przypadku należy zaznaczyć kwadrat w poz.132."))));
    }
    {
        Pit37Set set;
        set.Tick(6, {1});
        set.Put({{37, "50000"}});
        // The relief is typed in 97 but the message is expected on 128, the count that was left
        // empty.
        set.Edit(97, QStringLiteral("300"));
        EXPECT_EQ(set.Messages(128), QStringList{Error(QStringLiteral(
                                         "W poz.128 nie wpisano liczby składanych załączników PIT/O pomimo podania kwot "
                                         "odliczenia w poz.97/98 i/lub 112/113."))});
    }
    {
        Pit37Set set;
        // The reverse of the block above: a count of 1 with no deduction behind it, checked with
        // ReportChecks turned on before any input is given.
        set.ReportChecks = true;
        set.Tick(6, {1});
        set.Edit(128, QStringLiteral("1"));
        EXPECT_TRUE(set.Messages(128).contains(Error(QStringLiteral(
            "W poz.128 wpisano 1, a nie wpisano odliczeń z PIT/O w poz.97/98 i/lub 112/113."))));
    }
    {
        Pit37Set set;
        set.Tick(6, {1});
        // Position 130 counts PIT-2K, which needs a PIT/D beside it; 129 is left empty, so the
        // error is raised on 130.
        set.Edit(130, QStringLiteral("1"));
        EXPECT_TRUE(set.Messages(130).contains(
            Error(QStringLiteral("Załączono PIT-2K - należy także dołączyć PIT/D lub odłączyć PIT-2K."))));
    }
}

TEST(Pit37Checks, AttachedPitOCopiesAreCounted)
{
    Pit37Set set;
    set.Tick(6, {1});
    // Three copies are attached but Z3 is absent, so Z1 and Z2 are counted and Z4 is not, giving 2
    // and not 3.
    for (const char* alias : {"PITO_Z1", "PITO_Z2", "PITO_Z4"})
        set.Add(QStringLiteral("PITO_18A"), QLatin1String(alias), set.Return());
    set.Recalc();
    EXPECT_EQ(set.Text(128), QStringLiteral("2"));  // counting stops at the first missing copy
    EXPECT_EQ(set.Messages(128), QStringList());
}

TEST(Pit37Checks, ResidenceCertificates)
{
    Pit37Set set;
    // The number of certificates required follows the ticks in 7 and 8. With 7 alone and nothing
    // in 131 the obligation is stated; with both ticked, 1 is too few and 2 clears the message.
    // The steps build on the same set, so their order matters.
    set.Tick(6, {2});
    set.Tick(7, {1});
    set.Recalc();
    EXPECT_EQ(set.Messages(131), QStringList{Error(QStringLiteral(
                                     "Obowiązek złożenia certyfikatu rezydencji ciąży na podatnikach mających miejsce "
                                     "zamieszkania w innym niż RP państwie UE lub państwie należącym do EOG, lub "
                                     "Konfederacji Szwajcarskiej."))});
    set.Tick(8, {1});
    set.Edit(131, QStringLiteral("1"));
    EXPECT_EQ(set.Messages(131), QStringList{Error(QStringLiteral(
                                     "Zaznaczono poz.7 i 8, a wpisano tylko 1 certyfikat rezydencji w poz.134."))});
    set.Edit(131, QStringLiteral("2"));
    EXPECT_EQ(set.Messages(131), QStringList());
}

TEST(Pit37Checks, SpouseDataInAReturnTaxedAlone)
{
    Pit37Set set;
    set.Tick(6, {1});
    set.Put({{1, "90010100009"}});
    // Box 1 of position 6 means taxed alone, so the spouse's PESEL is an error here, while a
    // spouse's amount further down gives just a hint.
    set.Edit(2, QStringLiteral("92071300002"));
    EXPECT_TRUE(set.Messages(2).contains(Error(QStringLiteral(
        "Wpisano identyfikator podatkowy PESEL małżonka w poz.2. Należy usunąć identyfikator podatkowy małżonka lub "
        "zaznaczyć kwadrat 2 lub 3 w poz.6!"))));
    set.Edit(64, QStringLiteral("1000"));
    EXPECT_EQ(set.Messages(64), QStringList{Hint(QStringLiteral(
                                    "W poz.64 niepotrzebnie wpisano kwotę małżonka lub w poz.6 zaznaczono nieodpowiedni "
                                    "kwadrat!"))});
    // The single amount typed in 64 is reported twice, on the position itself and on 87, each with
    // its own wording.
    EXPECT_EQ(set.Messages(87), QStringList{Hint(QStringLiteral(
                                    "Wypełniono przychody małżonka. Należy zaznaczyć kwadrat 2 lub 3 w poz.6 (rozliczenie "
                                    "wspólne) lub usunąć przychody małżonka!"))});
    set.Edit(24, QStringLiteral("KOWALSKA"));
    EXPECT_EQ(set.Messages(24), QStringList{Error(QStringLiteral(
                                    "Wpisano dane małżonka w poz.24. Należy zaznaczyć kwadrat 2 lub 3 w poz.6 lub usunąć "
                                    "dane małżonka!"))});
}

TEST(Pit37Checks, SpouseIdentifierEqualToTheTaxpayers)
{
    Pit37Set set;
    set.Tick(6, {2});
    // The two identifiers are the same digits written differently: without its hyphens
    // 900-101-000-09 is 90010100009. The comparison has to disregard the separators for the error
    // to appear.
    set.Put({{1, "900-101-000-09"}});
    set.Edit(2, QStringLiteral("90010100009"));
    EXPECT_TRUE(set.Messages(2).contains(Error(QStringLiteral(
        "Identyfikator podatkowy małżonka jest taki sam jak podatnika. Należy poprawić identyfikator podatkowy "
        "podatnika lub małżonka."))));
}

TEST(Pit37Checks, RequiredDataOnlyInTheFullCheck)
{
    Pit37Set set;
    set.Tick(6, {3});
    set.Recalc();
    EXPECT_EQ(set.Messages(11), QStringList());
    // The inputs stay the same between the two recalculations, so the new messages come from this
    // flag alone. Setting it is followed by another Recalc, as the messages read before belong to
    // the earlier run.
    set.ReportChecks = true;
    set.Recalc();
    EXPECT_EQ(set.Messages(11), QStringList{Error(QStringLiteral("Nie wypełniono poz.11."))});
    EXPECT_EQ(set.Messages(9), QStringList{Error(QStringLiteral("W poz.9 nie wpisano nazwy urzędu."))});
    EXPECT_EQ(set.Messages(10), QStringList{Error(QStringLiteral("Nie zaznaczono kwadratu w poz.10."))});
    EXPECT_EQ(set.Messages(24), QStringList{Error(QStringLiteral("Nie wypełniono poz.24."))});
    EXPECT_EQ(set.Messages(27), QStringList());  // jointly with a deceased spouse: names and birth date only
    EXPECT_TRUE(set.Messages(1).contains(Error(QStringLiteral("W poz.1 nie wpisano identyfikatora podatkowego podatnika."))));
}

TEST(Pit37Checks, SuggestionsForAdvancesAndIdentifierMarks)
{
    Pit37Set set;
    set.Tick(6, {1});
    // Position 44 keeps its 50 groszy and so gets the whole-złoty hint, while 1200,00 in 41 is
    // already whole and gets none.
    set.Put({{1, "90010100009"}, {44, "300,50"}});
    set.Edit(41, QStringLiteral("1200,00"));
    EXPECT_EQ(set.Shown(41), QStringLiteral("1200"));  // ",00" dropped
    EXPECT_EQ(set.Messages(41), QStringList());
    const QString wholeZloty = QStringLiteral(
        "Uwaga! Zgodnie z ustawą kwoty zaliczek należy wpisywać zaokrąglone do pełnych złotych. Program umożliwia "
        "wpisanie kwot zaliczek także z groszami (dla przypadku gdy kwoty zostały naliczone niezgodnie z ustawą!) "
        "UWAGA! System \"e-Deklaracje\" przyjmuje tylko kwoty zaliczek zaokrąglone do pełnych zł!");
    EXPECT_EQ(set.Messages(44), QStringList{Hint(wholeZloty)});
    // The sum is 1200 + 300,50 = 1500,50, with a blank between the thousands in the text. It has
    // groszy as 44 does, but carries no hint.
    EXPECT_EQ(set.Text(63), QStringLiteral("1 500,50"));
    EXPECT_EQ(set.Messages(63), QStringList());  // a sum is not typed: no hint
    EXPECT_EQ(set.Shown(201), QStringLiteral("01"));  // a PESEL: "NIP" struck out
    EXPECT_EQ(set.Shown(202), QString());
    EXPECT_EQ(set.Shown(135), QStringLiteral(" "));
}

TEST(Pit37Checks, WrongYearAndTheSpousesBirthDateFromThePesel)
{
    Pit37Set set;
    set.Tick(6, {2});
    // The identifier starts with 920713, read as year, month and day. A month from 01 to 12 places
    // the birth in the 1900s, so position 26 is filled with 13-07-1992 without being typed.
    set.Put({{2, "92071300002"}});
    // The form is for 2012, so 2011 draws a hint; the birth date is still derived in the same run.
    set.Edit(5, QStringLiteral("2011"));
    EXPECT_EQ(set.Messages(5), QStringList{Hint(QStringLiteral(
                                   "W poz.5 wpisano nieprawiłowy rok. Formularz służy do rozliczenia 2012 roku."))});
    EXPECT_EQ(set.Text(26), QStringLiteral("13-07-1992"));
}

} // namespace
