// The rules of the PIT-28 calculation, each on a small set: attachments whose amounts are
// typed and locked, so that a rule is tested on exactly the amounts it reads.

#include "Pit28TestSupport.h"

#include "formmodel/engine/CalcHelpers.h"

#include <gtest/gtest.h>

namespace {

// A PIT-28/A copy that computes nothing: what the test types stays.
TFormulData* LockedCopyA(Pit28Set& Set, std::initializer_list<std::pair<int, const char*>> Values)
{
    TFormulData* a = Set.CopyA(QStringLiteral("PIT28A_Z1"));
    Set.Put(a, Values);
    Set.Freeze(a);
    return a;
}

TEST(Pit28Calc, YearIsTheTaxYearAndOtherYearsAreHinted)
{
    Pit28Set empty;
    empty.Recalc();
    EXPECT_EQ(GetPozDatePart(empty.Calc(), 4, 1), 2012);
    EXPECT_EQ(empty.Messages(4), QStringList());

    Pit28Set other;
    other.Put({{4, "01-01-2011"}});
    other.Recalc();
    EXPECT_EQ(other.Messages(4), QStringList{Hint(QStringLiteral("W poz.4 wpisano nieprawidłowy rok. Formularz służy do "
                                                                 "rozliczenia 2012 roku."))});
}

// One amount on a rate, the lump sum it gives: rates, five times the rate with the 75 % cap
// for revenue set by the tax office, and the whole-złoty base of that revenue.
TEST(Pit28Calc, LumpSumsPerRate)
{
    struct Case {
        int copyPos;
        const char* amount;
        std::vector<std::pair<int, const char*>> shown;
    } cases[] = {
        {209, "1000", {{80, "1 000,00"}, {88, "30,00"}, {95, "30,00"}, {105, "30"}}},
        {210, "1000", {{81, "1 000,00"}, {89, "55,00"}}},
        {212, "999,99", {{83, "999,99"}, {91, "100,00"}}},        // 99,999 -> 100,00
        {213, "333,33", {{84, "333,33"}, {92, "56,67"}}},         // 56,6661
        {214, "1000", {{85, "1 000,00"}, {93, "200,00"}, {105, "200"}}},
        {15, "1000", {{82, "1 000,00"}, {90, "85,00"}}},
        // set by the tax office: 1 000 x 0,15 = 150 below the cap of 750
        {16, "1000", {{43, "1 000,00"}, {49, "1 000,00"}, {56, "100,00"}, {86, "1 000"}, {94, "150,00"}}},
        // 1 000 x 1 = 1 000 capped at 75 % of 1 000
        {21, "1000", {{48, "1 000,00"}, {86, "1 000"}, {94, "750,00"}, {105, "750"}}},
        // 10 %: 1 000,60 rounded to 1 001 x 0,5 = 500,50, below 750,45
        {19, "1000,60", {{86, "1 001"}, {94, "500,50"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copyPos);
        Pit28Set set;
        TFormulData* a = set.CopyA(QStringLiteral("PIT28A_Z1"));
        set.Put(a, {{c.copyPos, c.amount}});
        set.Recalc(a);
        set.Recalc();
        ExpectShown(set, c.shown);
    }
}

// Deductions spread over the rates by the stored shares; each part at most the revenue of its
// rate. 63 = 100 over 3 % 500 and set-by-office 20 % 500: shares 50,00 each, 50 zł each.
TEST(Pit28Calc, DeductionsAreSpreadByTheStoredShares)
{
    Pit28Set set;
    LockedCopyA(set, {{209, "500"}, {21, "500"}});
    set.Put({{63, "100"}});
    set.Recalc();
    ExpectShown(set, {{50, "50,00"}, {61, "50,00"}, {72, "100,00"}, {73, "50,00"}, {79, "50,00"}, {80, "450,00"},
                      {86, "450"}, {88, "13,50"}, {94, "375,00"}});  // 450 x 1 capped at 75 % of 500
}

TEST(Pit28Calc, HousingDeductionsAtExactlyZeroLeaveTheirRowsEmpty)
{
    Pit28Set set;
    TFormulData* pitd = set.Add(QStringLiteral("PITD_22A"), QStringLiteral("PITD"), set.Return());
    set.Put(pitd, {{31, "0"}, {41, "0"}, {50, "0"}});
    set.Freeze(pitd);
    LockedCopyA(set, {{209, "1000"}});
    set.Recalc();
    ExpectShown(set, {{69, "0,00"}, {70, ""}, {71, ""}, {102, "0,00"}, {103, ""}, {104, ""}, {131, "1"}});
}

// The PIT/D column a PIT-28 reads: its own PIT/D, the second person's column, or the first
// person's share (the whole first column while that share is nil).
TEST(Pit28Calc, PitDColumns)
{
    struct Case {
        const char* name;
        const char* alias;      // of the PIT-28
        const char* pitD;       // of the PIT/D
        const char* share;      // PIT/D 33
        const char* expected;   // 67
    } cases[] = {
        {"first person, share", "P28_16A", "PITD", "300", "300,00"},
        {"first person, no share", "P28_16A", "PITD", "0", "100,00"},
        {"own PIT/D", "P28_16A", "PITD_P", "300", "100,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pit28Set set(QString::fromLatin1(c.alias));
        TFormulData* pitd = set.Add(QStringLiteral("PITD_22A"), QString::fromLatin1(c.pitD), set.Return());
        set.Put(pitd, {{31, "100"}, {33, c.share}, {34, "700"}});
        set.Freeze(pitd);
        LockedCopyA(set, {{209, "10000"}});
        set.Recalc();
        EXPECT_EQ(set.Text(67), QString::fromLatin1(c.expected));
    }
}

// The settlement by the box of 108: none, exempt revenue (2) and the others (3).
TEST(Pit28Calc, SettlementFollowsTheExemptionBoxes)
{
    // 3 % of 20 000, half of it exempt: 105 = 600; the exempt part 10 000 x 3 % = 300
    const auto make = [](Pit28Set& Set, std::initializer_list<int> Box) {
        LockedCopyA(Set, {{209, "10000"}, {309, "10000"}});
        Set.Put({{112, "100"}, {113, "100"}, {109, "200"}, {107, "50"}});
        if (Box.size())
            Set.Tick(108, Box);
        Set.Recalc();
    };
    Pit28Set none;
    make(none, {});
    ExpectShown(none, {{105, "600"}, {205, "300"}, {110, ""}, {111, ""}, {123, ""}});
    // a 123 that comes in with the data while 108 has no box is hinted at 108
    none.Put({{123, "200"}});
    none.Verify();
    EXPECT_TRUE(none.Messages(108).contains(Hint(QStringLiteral("Kwota w poz.123 nie może być obliczona ponieważ nie "
                                                                "zaznaczono kwadratu w poz.108."))))
        << none.Messages(108).join(QLatin1Char('|')).toStdString();

    Pit28Set exempt;
    make(exempt, {2});
    ExpectShown(exempt, {{336, "10 000,00"}, {205, "300"}, {123, "200,00"}, {110, "100"}, {111, "0"}});  // 600 - 300 - 200

    Pit28Set others;
    make(others, {3});
    ExpectShown(others, {{110, "450"}, {111, "0"}});  // 600 + 50 - 200
    others.ReportChecks = true;
    others.Recalc();
    EXPECT_EQ(others.Messages(108), QStringList{Error(QStringLiteral("Wpisano kwotę przychodu zwolnionego w części C i "
                                                                     "zaznaczono kwadrat nr 3 w poz.108."))});
}

TEST(Pit28Calc, ContactPartsAreJoinedInto129)
{
    struct Case {
        const char *tel, *fax, *mail, *expected;
    } cases[] = {
        {"123", "", "abc", "tel.: 123, e-mail: abc"},
        {"123", "", "", "tel.: 123, "},
        {"", "456", "", "fax: 456, "},
    };
    for (const Case& c : cases) {
        Pit28Set set;
        set.Put({{401, c.tel}, {402, c.fax}, {403, c.mail}});
        set.Recalc();
        EXPECT_EQ(set.Text(129), QString::fromUtf8(c.expected));
        for (int n = 401; n <= 403; ++n)
            EXPECT_EQ(set.Text(n), QString());
    }
}

TEST(Pit28Calc, RentOnlyReturnsHintAtActivityRevenue)
{
    Pit28Set set;
    set.Put({{1006, "N"}, {225, "100"}, {1, "75031512345"}});
    set.Recalc();
    EXPECT_TRUE(set.Messages(225).contains(Hint(QStringLiteral(
        "Nie należy wypełniać poz.25a, gdy PIT-28 wybrano jako zeznanie o wysokości uzyskanego przychodu z najmu lub dzierżawy."))));
    EXPECT_EQ(set.Text(225), QStringLiteral("100"));  // the entry stays
}

// An amount typed where an attachment the set lacks would give it stays, with a hint that names
// the attachment's position and says that the attachment, once attached, replaces the entry.
TEST(Pit28Calc, AmountsTypedWithoutTheirAttachmentStayWithAHint)
{
    Pit28Set set;
    set.Put({{234, "24000"}, {220, "100"}, {227, "200"}, {243, "300"}, {65, "50"}});
    set.Recalc();
    EXPECT_EQ(set.Text(220), QStringLiteral("100"));
    EXPECT_EQ(set.Text(20), QStringLiteral("100,00"));
    EXPECT_EQ(set.Text(35), QStringLiteral("24 000,00"));
    EXPECT_EQ(set.Messages(234), QStringList{Hint(QStringLiteral("Kwotę przychodu wpisuje się na załączniku PIT-28/A (poz. 15). "
                                                                 "Proszę dołączyć i wypełnić PIT-28/A: dołączony załącznik "
                                                                 "zastąpi ten wpis."))});
    EXPECT_EQ(set.Messages(220), QStringList{Hint(QStringLiteral("Kwotę przychodu wpisuje się na załączniku PIT-28/A (poz. 9a). "
                                                                 "Proszę dołączyć i wypełnić PIT-28/A: dołączony załącznik "
                                                                 "zastąpi ten wpis."))});
    EXPECT_EQ(set.Messages(227), QStringList{Hint(QStringLiteral("Kwotę przychodu wpisuje się na załączniku PIT-28/B (przychód "
                                                                 "spółki w poz. 24a i udział podatnika w nim w poz. 22, drugiej "
                                                                 "spółki w poz. 66a i 64). Proszę dołączyć i wypełnić PIT-28/B: "
                                                                 "dołączony załącznik zastąpi ten wpis."))});
    EXPECT_EQ(set.Messages(243), QStringList{Hint(QStringLiteral("Kwotę przychodu wpisuje się na załączniku PIT-28/A (poz. 16) "
                                                                 "lub PIT-28/B (przychód spółki w poz. 30 i udział podatnika w "
                                                                 "nim w poz. 22, drugiej spółki w poz. 72 i 64). Proszę dołączyć "
                                                                 "i wypełnić jeden z załączników: dołączony załącznik zastąpi "
                                                                 "ten wpis."))});
    EXPECT_EQ(set.Messages(65), QStringList{Hint(QStringLiteral("Kwotę odliczeń od przychodu wpisuje się na załączniku PIT/O. "
                                                                "Proszę dołączyć i wypełnić PIT/O."))});

    // the landlord attaches the PIT-28/A: it replaces his 34a
    TFormulData* a = set.CopyA(QStringLiteral("PIT28A_Z1"));
    set.Put(a, {{15, "24000"}});
    set.Recalc();
    EXPECT_EQ(set.Text(35), QStringLiteral("24 000,00"));
    EXPECT_EQ(set.Messages(234), QStringList());
}

// An amount typed over a revenue position that an attached copy fills: its note says that the
// attachment gives the position and names the attachment's position that takes the amount (a
// lock would keep a figure the attachment does not declare).
TEST(Pit28Calc, AmountsTypedOverAnAttachedCopyNameWhereTheyGo)
{
    const struct {
        const char* copies;  // "A", "B" or "AB"
        int position;
        QString note;
    } cases[] = {
        {"A", 234,
         QStringLiteral("Tę pozycję oblicza program z załącznika PIT-28/A: przy najbliższym przeliczeniu wpis zastąpi "
                        "obliczona wartość \"1 500,00\". Kwotę wpisz w poz. 15 załącznika PIT-28/A.")},
        {"A", 220,
         QStringLiteral("Tę pozycję oblicza program z załącznika PIT-28/A: przy najbliższym przeliczeniu program usunie "
                        "wpis. Kwotę wpisz w poz. 9a załącznika PIT-28/A.")},
        {"A", 325,
         QStringLiteral("Tę pozycję oblicza program z załącznika PIT-28/A: przy najbliższym przeliczeniu program usunie "
                        "wpis. Kwotę wpisz w poz. 14b załącznika PIT-28/A.")},
        {"B", 227,
         QStringLiteral("Tę pozycję oblicza program z załącznika PIT-28/B: przy najbliższym przeliczeniu program usunie "
                        "wpis. Kwotę wpisz na załączniku PIT-28/B: przychód spółki w poz. 24a i udział podatnika w nim "
                        "w poz. 22, drugiej spółki w poz. 66a i 64.")},
        {"AB", 248,
         QStringLiteral("Tę pozycję oblicza program z załączników PIT-28/A i PIT-28/B: przy najbliższym przeliczeniu "
                        "program usunie wpis. Kwotę wpisz w poz. 21 załącznika PIT-28/A albo na załączniku PIT-28/B: "
                        "przychód spółki w poz. 35 i udział podatnika w nim w poz. 22, drugiej spółki w poz. 77 i 64.")},
        // a copy of the other kind fills nothing here: the position is the user's, with its hint
        {"B", 234,
         QStringLiteral("Kwotę przychodu wpisuje się na załączniku PIT-28/A (poz. 15). Proszę dołączyć i wypełnić "
                        "PIT-28/A: dołączony załącznik zastąpi ten wpis.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.copies << " " << c.position);
        Pit28Set set;
        set.ReportChecks = true;
        if (QByteArray(c.copies).contains('A'))
            set.Put(set.CopyA(QStringLiteral("PIT28A_Z1")), {{15, "1500"}});
        if (QByteArray(c.copies).contains('B'))
            set.CopyB(QStringLiteral("PIT28B_Z1"));
        set.Recalc();
        set.Edit(c.position, QStringLiteral("24000"));
        EXPECT_EQ(set.Text(c.position), QStringLiteral("24000"));  // until the next calculation
        EXPECT_EQ(set.Messages(c.position), QStringList{Hint(c.note)});
    }
}

TEST(Pit28Calc, HealthContributionIsCutToTheLumpSum)
{
    Pit28Set set;
    LockedCopyA(set, {{209, "1000"}});
    set.Put({{199, "50"}});
    set.Recalc();
    EXPECT_EQ(set.Text(99), QStringLiteral("30,00"));
    EXPECT_EQ(set.Text(105), QStringLiteral("0"));
    EXPECT_EQ(set.Messages(99), QStringList{Notice(QStringLiteral("W poz.99 skorygowano kwotę składki na ubezpieczenie "
                                                                  "zdrowotne podatnika do wysokości podatku z poz.98."))});
}

// What a set's data text may carry: amounts at the edge of the amount type, per cents out of
// range, a year that is no year, copies numbered above 10, text in the hidden positions.
TEST(Pit28Calc, BadInputGivesMessagesNeverACrashOrALostField)
{
    Pit28Set set;
    TFormulData* a1 = set.CopyA(QStringLiteral("PIT28A_Z1"));
    TFormulData* a2 = set.CopyA(QStringLiteral("PIT28A_Z2"));
    set.Put(a1, {{209, "900000000000000"}});
    set.Put(a2, {{209, "900000000000000"}});
    set.Put({{1006, "xyz"}, {702, "junk"}, {4, "rok"}});
    set.Recalc(a1);
    set.Recalc(a2);
    set.Recalc();
    EXPECT_TRUE(set.DocumentMessages().contains(Severe(QStringLiteral(
        "Obliczenia przerwano, bo wynik przekroczył dopuszczalny zakres. Wartości w formularzu mogą być niepełne."))));
    EXPECT_EQ(set.Text(a1, 209), QStringLiteral("900000000000000"));  // nothing typed is lost
    EXPECT_EQ(set.Text(1006), QStringLiteral("xyz"));

    // a copy numbered above 10 belongs to no PIT-28
    Pit28Set eleven;
    TFormulData* a11 = eleven.CopyA(QStringLiteral("PIT28A_Z11"));
    eleven.Put(a11, {{209, "100"}});
    eleven.Recalc(a11);
    eleven.Recalc();
    EXPECT_EQ(eleven.Text(133), QString());
    EXPECT_EQ(eleven.Text(20), QString());
}

} // namespace
