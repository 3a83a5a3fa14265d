// PIT/B: which person, copy and return a copy belongs to, the incomes of its rows, the shares
// of partnership amounts, and the count and totals that the first copy keeps for all copies.

#include "TaxUnitTestSupport.h"

#include "formmodel/fields/FormulField.h"
#include "taxforms/other/PITB_11.h"

#include <gtest/gtest.h>

namespace {

using TTyped = std::vector<std::pair<int, const char*>>;

TPolaFormulPITb_11* PitB(const TaxFormSet& Set, TFormulData* Doc)
{
    return dynamic_cast<TPolaFormulPITb_11*>(Set.Calc(Doc));
}

void Type(TaxFormSet& Set, TFormulData* Doc, const TTyped& Values)
{
    for (const auto& [n, text] : Values)
        Set.Field(Doc, n)->SetValue(QString::fromUtf8(text));
}

TEST(PitBDefinition, KindsAndDecimalsOfThePositionsTheUnitUses)
{
    TaxFormSet set(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z1"));
    const auto kind = [&](int N) { return int(set.Field(N)->DataType()); };
    for (int n : {1, 4, 5, 7, 8, 9, 13, 14, 15})
        EXPECT_EQ(kind(n), fdt_Text) << n;
    for (int a : {19, 30, 41}) {
        for (int n : {a, a + 2, a + 3, a + 4})
            EXPECT_EQ(kind(n), fdt_Text) << n;
        EXPECT_EQ(kind(a + 1), fdt_Number) << a + 1;
        for (int n = a + 5; n <= a + 10; ++n) {
            EXPECT_EQ(kind(n), fdt_Amount) << n;
            EXPECT_EQ(set.Field(n)->Decimals(), 2) << n;
        }
    }
    for (int n : {10, 11, 12, 16, 17, 18, 52, 53, 54, 55}) {
        EXPECT_EQ(kind(n), fdt_Amount) << n;
        EXPECT_EQ(set.Field(n)->Decimals(), 2) << n;
    }
    EXPECT_EQ(kind(2), fdt_Date);
    EXPECT_EQ(kind(6), fdt_Date);
    EXPECT_EQ(kind(3), fdt_Integer);
}

TEST(PitBContext, SideKindAndReturnOfACopy)
{
    struct Case {
        const char* Return;  // form symbol
        const char* ReturnAlias;
        const char* Copy;
        int Kind;
        const char* Expected;  // the return found
        const char* FirstCopy; // the alias of copy 1 of the same side and kind
        const char* Links;     // a link name the copy's businesses use
    };
    const std::vector<Case> cases = {
        // the spouse's second copy on the joint PIT-36: the taxpayer's side, the spouse's links
        {"PIT36_18", "PIT36_18", "PITB_M_Z2", 3, "PIT36_18", "PITB_M_Z1", "2_DG03@rodz_dzial"},
        {"PIT36_18", "PIT36_18_M", "PITB_M_Z1", 2, "PIT36_18_M", "PITB_M_Z1", "2_SPDG01@nazwa"},
        {"PIT36L_8", "PIT36L_8", "PITB_Z2", 1, "PIT36L_8", "PITB_Z1", "1_SPDG06@REGON"},
        // a spouse's copy without any return is not attached
        {"PIT38_8", "PIT38_8", "PITB_M_Z1", 0, "", "PITB_M_Z1", "2_DG02@miejsce_prow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Copy);
        TaxFormSet set(QLatin1String(c.Return), QLatin1String(c.ReturnAlias));
        TFormulData* doc = set.Add(QStringLiteral("PITB_11"), QLatin1String(c.Copy), set.Return());
        set.Recalc(doc);
        TPolaFormulPITb_11* E = PitB(set, doc);
        EXPECT_EQ(E->Kind, c.Kind);
        EXPECT_EQ(E->ReturnAlias(), QLatin1String(c.Expected));
        EXPECT_EQ(E->CopyAlias(1), QLatin1String(c.FirstCopy));
        EXPECT_TRUE(AllLinkNames(E).contains(QLatin1String(c.Links))) << AllLinkNames(E).toStdString();
    }
}

// Three copies of one taxpayer: copy 1 counts and totals them all.
//  copy 1: own business 10 = 1 000,00, 11 = 400,00
//  copy 2: own business 16 = 2 000,00, 17 = 2 600,00 (18 = -600,00)
//  copy 3: partnership 24 = 10 000,00, 26 = 6 000,00 at 50 %: 25 = 5 000,00, 27 = 3 000,00
//  52 = 1 000 + 2 000 + 5 000 = 8 000,00; 53 = 400 + 2 600 + 3 000 = 6 000,00; 54 = 2 000,00
TEST(PitBCopies, TheFirstCopyCountsAndTotalsAll)
{
    TaxFormSet set(QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18"));
    TFormulData* copy[3];
    for (int k = 0; k < 3; ++k)
        copy[k] = set.Add(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z") + QString::number(k + 1), set.Return());
    Type(set, copy[0], {{10, "1000"}, {11, "400"}});
    Type(set, copy[1], {{16, "2000"}, {17, "2600"}, {52, "100"}});
    Type(set, copy[2], {{20, "50"}, {24, "10000"}, {26, "6000"}});
    for (TFormulData* doc : copy)
        set.Recalc(doc);
    for (TFormulData* doc : copy)
        EXPECT_EQ(set.Text(doc, 3), QStringLiteral("3"));
    ExpectShown(set, copy[0], {{12, "600,00"}, {52, "8 000,00"}, {53, "6 000,00"}, {54, "2 000,00"}, {55, "0,00"}});
    ExpectShown(set, copy[1], {{18, "-600,00"}});
    ExpectShown(set, copy[2], {{25, "5 000,00"}, {27, "3 000,00"}, {28, "4 000,00"}, {29, "2 000,00"}});
    EXPECT_EQ(set.Messages(copy[1], 52),
              QStringList{Error(QStringLiteral("Poz.52 wypełnia się tylko na pierwszym PIT/B."))});

    // a later copy without the first one
    TaxFormSet later(QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18"));
    TFormulData* second = later.Add(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z2"), later.Return());
    later.Recalc(second);
    EXPECT_TRUE(later.DocumentMessages(second).contains(
        Hint(QStringLiteral("W zestawie brak pierwszego PIT/B. Należy dołączyć pierwszy PIT/B."))))
        << later.DocumentMessages(second).join(QLatin1Char('|')).toStdString();
}

TEST(PitBRows, IncomesSharesAndPercents)
{
    {
        // a loss stays negative in its row; the totals split it into income and loss
        TaxFormSet set(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z1"));
        set.Put({{10, "10000"}, {11, "15000"}});
        set.Recalc();
        ExpectShown(set, {{12, "-5 000,00"}, {52, "10 000,00"}, {53, "15 000,00"}, {54, "0,00"}, {55, "5 000,00"}});
    }
    {
        // the share typed without a percent gives the percent
        TaxFormSet set(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z1"));
        set.Put({{24, "100000"}});
        set.Recalc();
        set.Edit(25, QStringLiteral("25000"));
        EXPECT_EQ(set.Text(20), QStringLiteral("25,00"));
        EXPECT_EQ(set.Amount(25), Zl("25000"));
    }
    struct Case {
        const char* Percent;
        const char* Share;  // 36 of 30 000,00
        QStringList Messages;
    };
    const std::vector<Case> cases = {
        {"33,33", "9 999,00", {}},
        {"120", "36 000,00", {Hint(QStringLiteral("W poz.31 wpisany procent udziału przekracza 100."))}},
        {"-5", "-1 500,00", {Hint(QStringLiteral("W poz.31 procent udziału nie może być ujemny!"))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Percent);
        TaxFormSet set(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z1"));
        set.Put({{31, c.Percent}, {35, "30000"}});
        set.Recalc();
        EXPECT_EQ(set.Text(36), QString::fromUtf8(c.Share));
        EXPECT_EQ(set.Messages(31), c.Messages);
    }
}

// A share typed into a later copy gives its percent also when the edit makes the first copy,
// which totals every copy, recalculate within the pass.
TEST(PitBCopies, ATypedShareBelongsToItsOwnCopy)
{
    TaxFormSet set(QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18"));
    TFormulData* first = set.Add(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z1"), set.Return());
    TFormulData* second = set.Add(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z2"), set.Return());
    Type(set, first, {{10, "1000"}});
    Type(set, second, {{24, "100000"}});
    set.Recalc(first);
    set.Recalc(second);
    set.Edit(second, 25, QStringLiteral("25000"));
    EXPECT_EQ(set.Text(second, 20), QStringLiteral("25,00"));
    EXPECT_EQ(set.Amount(second, 25), Zl("25000"));
    ExpectShown(set, first, {{52, "26 000,00"}});
}

TEST(PitBChecks, IdentifiersAndIncompleteRows)
{
    TaxFormSet set(QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18"));
    TFormulData* doc = set.Add(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z1"), set.Return());
    // a REGON alone opens the row; a wrong check digit is reported in any pass
    Type(set, doc, {{14, "123456785"}, {8, "123456789"}, {43, "1234567890"}, {44, "12345678"}});
    set.Recalc(doc);
    EXPECT_EQ(set.Messages(doc, 8), QStringList{Error(QStringLiteral("REGON w poz.8 jest błędny."))});
    EXPECT_EQ(set.Messages(doc, 43),
              QStringList{Error(QStringLiteral("Identyfikator podatkowy NIP spółki w poz.43 jest błędny."))});
    EXPECT_EQ(set.Messages(doc, 44), QStringList{Error(QStringLiteral("REGON spółki w poz.44 jest błędny."))});
    EXPECT_TRUE(set.Messages(doc, 13).isEmpty());  // only the full check asks for the rest

    set.ReportChecks = true;
    set.Recalc(doc);
    EXPECT_EQ(set.Messages(doc, 13), QStringList{Error(QStringLiteral("W poz.13 nie wpisano rodzaju działalności."))});
    EXPECT_EQ(set.Messages(doc, 15),
              QStringList{Error(QStringLiteral("W poz.15 nie wpisano miejsca prowadzenia działalności."))});
    EXPECT_EQ(set.Messages(doc, 16), QStringList{Error(QStringLiteral("W poz.16 nie wpisano kwoty przychodu."))});
    EXPECT_EQ(set.Messages(doc, 17), QStringList{Error(QStringLiteral("W poz.17 nie wpisano kwoty kosztów."))});
    EXPECT_EQ(set.Messages(doc, 42),
              QStringList{Error(QStringLiteral("W poz.42 nie wpisano procentu udziału w przychodach spółki."))});
    EXPECT_TRUE(set.Messages(doc, 19).isEmpty());  // the first partnership row is empty
}

} // namespace
