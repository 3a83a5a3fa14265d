// PIT/M: a child's income summed over its rows and counted whole or, with the first box of 28,
// half for the parent.

#include "TaxUnitTestSupport.h"

#include "formmodel/fields/FormulField.h"
#include "taxforms/other/PITM_5.h"

#include <gtest/gtest.h>

namespace {

TEST(PitMIncome, RowsTotalsAndTheParentsHalf)
{
    struct Case {
        const char* Name;
        int Box;  // 28; 0 none
        const char* Income;  // 29
        const char* Last;    // 30
        QStringList Messages;  // on 28, in a full check
    };
    // 6 = 7 = 600,00; row 2: 9 = 1 000,00 less 10 = 600,00 -> 11 = 400,00; 26 = 1 000,00
    // last column 8 + 13 = 100,01
    const std::vector<Case> cases = {
        {"halved", 1, "500,00", "50,01", {}},
        {"whole", 2, "1 000,00", "100,01", {}},
        {"no box", 0, "1 000,00", "100,01", {Hint(QStringLiteral("Nie zaznaczono kwadratu w poz.28!"))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TaxFormSet set(QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18"));
        set.ReportChecks = true;
        TFormulData* pitM = set.Add(QStringLiteral("PITM_5"), QStringLiteral("PITM_Z1"), set.Return());
        set.Put(pitM, {{3, "KOWALSKA"}, {4, "ANNA"}, {5, "01-02-1980"},
                       {6, "600"}, {8, "100"}, {9, "1000"}, {10, "600"}, {13, "0,01"}});
        if (c.Box)
            set.Tick(pitM, 28, {c.Box});
        set.Recalc(pitM);
        ExpectShown(set, pitM, {{2, "2012"}, {7, "600,00"}, {11, "400,00"}, {12, "0,00"}, {24, "1 600,00"},
                                {25, "600,00"}, {26, "1 000,00"}, {27, "100,01"}, {29, c.Income}, {30, c.Last}});
        EXPECT_EQ(set.Messages(pitM, 28), c.Messages);
    }
}

TEST(PitMContext, CopiesOfAParentAndTheReturn)
{
    {
        // only two copies a parent: a third is nobody's
        TaxFormSet set(QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18"));
        TFormulData* pitM = set.Add(QStringLiteral("PITM_5"), QStringLiteral("PITM_Z3"), set.Return());
        set.Recalc(pitM);
        auto* E = dynamic_cast<TPolaFormulPITM_5*>(set.Calc(pitM));
        EXPECT_FALSE(E->TaxpayerCopy || E->SpouseCopy);
        EXPECT_TRUE(E->ReturnAlias.isEmpty());
        EXPECT_TRUE(AllLinkNames(E).contains(QStringLiteral("2@NIP_PESEL"))) << AllLinkNames(E).toStdString();
    }
    {
        // a year is wanted only once there is an income
        TaxFormSet alone(QStringLiteral("PITM_5"), QStringLiteral("PITM_Z1"));
        alone.Recalc();
        EXPECT_TRUE(alone.Messages(2).isEmpty());
        alone.Put({{6, "100"}});
        alone.Recalc();
        EXPECT_EQ(alone.Messages(2), QStringList{Error(QStringLiteral("Brak roku w poz.2."))});
    }
    {
        // the spouse's copy on a return the taxpayer files alone
        TaxFormSet set(QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18"));
        set.Tick(6, {1});
        TFormulData* pitM = set.Add(QStringLiteral("PITM_5"), QStringLiteral("PITM_M_Z1"), set.Return());
        set.Recalc(pitM);
        EXPECT_TRUE(set.DocumentMessages(pitM).contains(
            Error(QStringLiteral("Załączono PIT/M małżonka a zeznanie wypełnia tylko podatnik, lub źle zaznaczono "
                                 "kwadrat w poz.6 zeznania."))))
            << set.DocumentMessages(pitM).join(QLatin1Char('|')).toStdString();
    }
}

} // namespace
