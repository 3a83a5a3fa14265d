// PIT/Z: part B or part C takes the business revenue and costs of the person's first PIT/B, as
// the return's marks say, and the year of the exemption comes from the return.

#include "TaxUnitTestSupport.h"

#include "formmodel/fields/FormulField.h"

#include <gtest/gtest.h>

namespace {

using TTyped = std::vector<std::pair<int, const char*>>;

void Type(TaxFormSet& Set, TFormulData* Doc, const TTyped& Values)
{
    for (const auto& [n, text] : Values)
        Set.Field(Doc, n)->SetValue(QString::fromUtf8(text));
}

const QString RevenuePending = QStringLiteral("Do poz.6 zostanie przeniesiona kwota przychodu z załącznika PIT/B. "
                                              "Proszę wypełnić załącznik PIT/B.");

TEST(PitZTransfer, PartBOfTheTaxpayerFromPitB)
{
    TaxFormSet set(QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18"));
    set.Tick(6, {1});
    set.Tick(39, {1});
    TFormulData* pitB = set.Add(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z1"), set.Return());
    TFormulData* pitZ = set.Add(QStringLiteral("PITZ_3"), QStringLiteral("PITZ"), set.Return());
    Type(set, pitB, {{10, "80000"}, {11, "30000"}});
    set.Recalc(pitB);
    set.Recalc(pitZ);
    ExpectShown(set, pitZ, {{6, "80 000,00"}, {7, "30 000,00"}, {8, "50 000,00"}, {9, "0,00"},
                            {18, "80 000,00"}, {19, "30 000,00"}, {23, ""}, {24, ""}});
    EXPECT_TRUE(set.Messages(pitZ, 6).isEmpty());

    // an amount typed over the PIT/B's is announced and replaced
    Type(set, pitZ, {{6, "90000"}});
    set.Verify(pitZ);
    EXPECT_EQ(set.Messages(pitZ, 6), QStringList{Hint(RevenuePending)});
    set.Recalc(pitZ);
    EXPECT_EQ(set.Text(pitZ, 6), QStringLiteral("80 000,00"));
}

TEST(PitZTransfer, PartCOfTheJointSpouseAndTheYearOfTheExemption)
{
    TaxFormSet set(QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18"));
    set.Tick(6, {2});
    set.Tick(40, {2});
    TFormulData* pitB = set.Add(QStringLiteral("PITB_11"), QStringLiteral("PITB_M_Z1"), set.Return());
    TFormulData* pitZ = set.Add(QStringLiteral("PITZ_3"), QStringLiteral("PITZ_M"), set.Return());
    Type(set, pitB, {{10, "50000"}, {11, "20000"}});
    Type(set, pitZ, {{27, "2010"}, {28, "4000"}});
    set.Recalc(pitB);
    set.Recalc(pitZ);
    // 25 = 50 000 - 20 000; 30 = 28 - 26 = 4 000; 31 = 34 = 34 000
    ExpectShown(set, pitZ, {{23, "50 000,00"}, {24, "20 000,00"}, {25, "30 000,00"}, {26, "0,00"}, {27, "2010"},
                            {29, "0,00"}, {30, "4 000,00"}, {31, "34 000,00"}, {34, "34 000,00"}, {6, ""}});
    set.Recalc();
    EXPECT_EQ(set.Text(42), QStringLiteral("2010"));  // the return takes the year from its PIT/Z
    EXPECT_TRUE(set.DocumentMessages(pitZ).isEmpty()) << set.DocumentMessages(pitZ).join(QLatin1Char('|')).toStdString();
}

TEST(PitZChecks, FindingsOfTheReturnAndTheSet)
{
    {
        // part B on a PIT-36L
        TaxFormSet set(QStringLiteral("PIT36L_8"), QStringLiteral("PIT36L_8"));
        TFormulData* pitZ = set.Add(QStringLiteral("PITZ_3"), QStringLiteral("PITZ"), set.Return());
        Type(set, pitZ, {{6, "1000"}});
        set.Recalc(pitZ);
        EXPECT_EQ(set.Messages(pitZ, 18),
                  QStringList{Hint(QStringLiteral("Części B nie wypełniają podatnicy, którzy są opodatkowani na zasadach "
                                                  "określonych w art.30c ustawy."))});
        // no PIT/B in the set: the finding has no position of its own
        EXPECT_TRUE(set.DocumentMessages(pitZ).contains(Error(QStringLiteral("Do zestawu należy załączyć także PIT/B."))));
    }
    {
        // the spouse's PIT/Z on a return the taxpayer files alone
        TaxFormSet set(QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18"));
        set.Tick(6, {1});
        TFormulData* pitZ = set.Add(QStringLiteral("PITZ_3"), QStringLiteral("PITZ_M"), set.Return());
        set.Recalc(pitZ);
        EXPECT_TRUE(set.DocumentMessages(pitZ).contains(
            Error(QStringLiteral("Załączono PIT/Z małżonka a zeznanie wypełnia tylko podatnik, lub źle zaznaczono "
                                 "kwadrat w poz.6 zeznania."))))
            << set.DocumentMessages(pitZ).join(QLatin1Char('|')).toStdString();
    }
    {
        TaxFormSet alone(QStringLiteral("PITZ_3"), QStringLiteral("PITZ"));
        alone.Recalc();
        EXPECT_EQ(alone.Messages(2), QStringList{Error(QStringLiteral("Brak roku w poz.2."))});
    }
}

} // namespace
