// The PIT-28/A and PIT-28/B units: copy numbers and link names across copies, the year from
// the PIT-28, revenue sums and the person's shares of partnerships, and their checks.

#include "Pit28TestSupport.h"

#include "formmodel/engine/CalcHelpers.h"
#include "taxforms/other/Pit28Attachments.h"

#include <gtest/gtest.h>

namespace {

// Builds small sets of returns and attachments, recalculates chosen documents, and compares link
// names, shown amounts and check messages with fixed expectations. An attachment is tried both
// under a PIT-28, where it takes the year and its place from the set, and alone in a TaxFormSet,
// where it has only its own entries. Entries go in before Recalc, and results are read after it.
// ReportChecks adds the messages about empty positions; a wrong check digit or a wrong year is
// reported without it.
TEST(Pit28A, CopiesLinkTheirActivityUnderThePersonAndTheCopyNumber)
{
    struct Case {
        const char* p28;
        const char* copy;
        const char* rentOnly;
        int copyNo;
        bool taxpayer;
        // The digit before the underscore is the person: 2 for a MAL copy under P28_16A_M,
        // otherwise 1. The two digits at the end are the copy number, so Z4 gives DG04 and Z10
        // gives DG10. With N in 1006 the same copy links to NAJEM instead of DG.
        std::vector<const char*> links;
    } cases[] = {
        {"P28_16A_M", "PIT28A_MAL_Z4", "", 4, false, {"1=2@NIP_PESEL", "2_DG04@rodz_dzial", "2_DG04@REGON", "2_DG04@miejsce_prow", "2@nazwisko"}},
        {"P28_16A", "PIT28A_Z1", "N", 1, true, {"1=1@NIP_PESEL", "1_NAJEM01@rodz_dzial"}},
        {"P28_16A", "PIT28A_Z10", "", 10, true, {"1_DG10@REGON"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy);
        Pit28Set set(QLatin1String(c.p28));
        set.Put({{1006, c.rentOnly}});
        TFormulData* a = set.CopyA(QLatin1String(c.copy));
        set.Recalc(a);
        // A copy built as another class makes the cast null, and the ASSERT then ends the whole
        // test before CopyNo is read, leaving the later cases unrun.
        auto* e = dynamic_cast<TPolaformulP28A_13*>(set.Calc(a));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->CopyNo, c.copyNo);
        EXPECT_EQ(e->TaxpayerCopy, c.taxpayer);
        EXPECT_TRUE(e->MainInSet);
        const QString links = AllLinkNames(e);
        for (const char* l : c.links)
            EXPECT_TRUE(links.contains(QLatin1String(l))) << l << "\n" << links.toStdString();
    }
}

TEST(Pit28A, YearRevenueAndChecks)
{
    // an empty year follows the PIT-28 in the set
    Pit28Set set;
    set.Put({{4, "01-01-2012"}});
    TFormulData* a = set.CopyA(QStringLiteral("PIT28A_Z1"));
    // 209 and 309 are the two parts of 9, so 100 + 50 shows as 150,00, while 10, whose parts are
    // empty, stays blank rather than 0,00. For REGON 123456789 the weighted sum is 192, and 192
    // mod 11 = 5, so the last digit would have to be 5, not 9.
    set.Put(a, {{209, "100"}, {309, "50"}, {7, "123456789"}});
    set.Recalc(a);
    EXPECT_EQ(GetPozDatePart(set.Calc(a), 2, 1), 2012);
    EXPECT_EQ(set.Text(a, 9), QStringLiteral("150,00"));
    EXPECT_EQ(set.Text(a, 10), QString());
    // a wrong check digit, reported without a full check
    EXPECT_EQ(set.Messages(a, 7), QStringList{Error(QStringLiteral("REGON w poz.7 jest błędny."))});

    // a copy without its PIT-28: the year is its own and 2011 is an error in every pass
    TaxFormSet alone(QStringLiteral("P28A_13"), QStringLiteral("PIT28A_Z1"));
    alone.Put({{2, "01-01-2011"}});
    alone.Recalc();
    EXPECT_EQ(alone.Messages(2), QStringList{Error(QStringLiteral("Formularz przeznaczony jest do rozliczeń podatkowych za rok 2012."))});
    alone.ReportChecks = true;
    // Without a PIT-28 to follow, an emptied year stays empty and becomes an error of its own.
    alone.Put({{2, ""}});
    alone.Recalc();
    EXPECT_EQ(alone.Messages(2), QStringList{Error(QStringLiteral("Brak roku w poz.2."))});
    EXPECT_EQ(alone.Messages(3), QStringList{Error(QStringLiteral("Nie wypełniono poz.3."))});
}

TEST(Pit28B, PartnershipsAndPartnersAreNumberedAcrossCopies)
{
    Pit28Set set;
    // Each copy holds two partnerships and ten partners, so copy 2 starts at partnership 3 and
    // partner 11 and ends at 4 and 20. A partner 21 would mean the numbering ran into copy 3.
    TFormulData* b = set.CopyB(QStringLiteral("PIT28B_Z2"));
    set.Recalc(b);
    const QString links = AllLinkNames(set.Calc(b));
    for (const char* l : {"1_SPDG03@nazwa", "1_SPDG03@nip", "1_SPDG03@rodz_dzial", "1_SPDG04@REGON", "1_WSP11@nazwisko",
                          "1_WSP11@imie1", "1_WSP20@imie1", "1=1@NIP_PESEL"})
        EXPECT_TRUE(links.contains(QLatin1String(l))) << l << "\n" << links.toStdString();
    EXPECT_FALSE(links.contains(QLatin1String("1_WSP21")));
}

TEST(Pit28B, SharesPerCentAndCount)
{
    Pit28Set set(QStringLiteral("P28_16A_M"));
    TFormulData* b = set.CopyB(QStringLiteral("PIT28B_MAL_Z1"));
    // 22 and 64 are the person's per cents in the first and second partnership, 224 and 266 the 3
    // % revenue of each. That gives 237 = 50 % of 1 000 and 279 = 150 % of 100.
    set.Put(b, {{22, "50"}, {224, "1000"}, {64, "150"}, {266, "100"}});
    // The copy goes first because the return takes 227 from its sums.
    set.Recalc(b);
    set.Recalc();
    set.Recalc(b);
    ExpectShown(set, b, {{24, "1 000,00"}, {237, "500,00"}, {37, "500,00"}, {291, "650,00"}, {91, "650,00"},  // 500 + 150 % of 100
                         {6, "1"}});
    // the 150 % share stays as typed but is an error
    EXPECT_EQ(set.Messages(b, 64), QStringList{Error(QStringLiteral("Procent w poz.64 jest większy od 100."))});
    EXPECT_EQ(set.Text(b, 279), QStringLiteral("150,00"));
    // A rate without revenue in the copy stays blank in the return.
    EXPECT_EQ(set.Text(232), QString());
    EXPECT_EQ(set.Text(227), QStringLiteral("650,00"));  // 500 + 150 at 3 %
    EXPECT_EQ(set.Text(134), QStringLiteral("1"));
}

TEST(Pit28B, FullCheckNamesEmptyPositionsByNumberAndPartnersByLabel)
{
    TaxFormSet set(QStringLiteral("P28B_11"), QStringLiteral("PIT28B_Z1"));
    set.ReportChecks = true;
    // 11 has a first name but 10 no surname, which brings the message worded by label. For NIP
    // 1234563219 the weighted sum is 118, and 118 mod 11 = 8, so the final 9 is wrong.
    set.Put({{7, "SPÓŁKA"}, {11, "JAN"}, {18, "1234563219"}});
    set.Recalc();
    EXPECT_EQ(set.Messages(1), QStringList{Error(QStringLiteral("Nie wypełniono poz.1."))});
    EXPECT_EQ(set.Messages(19), QStringList{Error(QStringLiteral("Nie wypełniono poz.19."))});
    EXPECT_EQ(set.Messages(10), QStringList{Error(QStringLiteral("Nie wpisano nazwiska w poz.10."))});
    EXPECT_EQ(set.Messages(18), QStringList{Error(QStringLiteral("Identyfikator podatkowy NIP w poz.18 jest błędny."))});
    // No PIT-28 is in the set and no count was typed, so 6 stays empty; under a return the same
    // position shows 1 for a single copy.
    EXPECT_EQ(set.Messages(6), QStringList{Error(QStringLiteral("W poz.6 nie wpisano ilości składanych załączników PIT-28/B."))});
    // The second partnership's positions lie 42 above the first's (22 and 64, 7 and 49). Its block
    // is untouched here, so its empty name is no error.
    EXPECT_EQ(set.Messages(49), QStringList());
}

} // namespace
