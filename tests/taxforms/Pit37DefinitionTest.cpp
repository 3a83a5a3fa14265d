// The PIT-37 document as the program builds it from its embedded definition, with the
// unit's sub-fields and default field parameters: every position the unit reads or writes
// must be there with the kind and decimals its rules expect.

#include "Pit37TestSupport.h"

#include "formmodel/fields/FormulField.h"
#include "formmodel/engine/PITUnitManager.h"
#include "taxforms/main/PIT37_18.h"

#include <gtest/gtest.h>

namespace {

// Checks the form's definition without typing any amounts: each test builds its own Pit37Set, so
// nothing carries over from one test to the next. The first two tests hand CheckPositions a table
// in which each entry joins position ranges to one field kind and a number of decimals; both ends
// of a range count, so {5, 5} is a single position. The other two cover what such a table cannot
// express: the labels and parent links of the sub-fields, and the unit's registration with hooks
// that are found by name.
TEST(Pit37Definition, EveryPositionTheUnitUsesHasItsKindAndDecimals)
{
    Pit37Set set;
    TFormulData* doc = set.Return();
    EXPECT_EQ(doc->FormSymbol, Pit37Symbol);
    CheckPositions(set, doc,
                   {
                       {{{1, 2}, {9, 9}, {11, 12}, {14, 25}, {27, 36}, {123, 123}, {125, 125}, {127, 127},
                         {134, 137}, {234, 234}, {334, 334}, {404, 407}, {702, 702}, {723, 723}},
                        fdt_Text, 0},
                       {{{5, 5}, {13, 13}, {26, 26}}, fdt_Date, 0},
                       {{{128, 131}}, fdt_Integer, 0},
                       {{{6, 8}, {10, 10}, {126, 126}, {132, 133}, {201, 204}}, fdt_Choices, 0},
                       // grosze, the unit's sub-fields included
                       {{{37, 40}, {42, 43}, {45, 48}, {50, 53}, {55, 58}, {60, 62}, {64, 67}, {69, 70},
                         {72, 75}, {77, 80}, {82, 85}, {87, 89}, {91, 103}, {105, 117}, {122, 122}, {124, 124},
                         {291, 291}, {392, 392}, {308, 309}, {324, 324}, {438, 443}, {446, 452}, {465, 470},
                         {473, 479}},
                        fdt_Amount, 2},
                       // the advances are whole złoty on the form; the unit lets them take grosze
                       {{{41, 41}, {44, 44}, {49, 49}, {54, 54}, {59, 59}, {63, 63}, {68, 68}, {71, 71},
                         {76, 76}, {81, 81}, {86, 86}, {90, 90}, {119, 119}},
                        fdt_Amount, 2},
                       // the tax base, the tax due, the amount to pay and the overpayment
                       {{{104, 104}, {118, 118}, {120, 121}}, fdt_Amount, 0},
                   });
}

TEST(Pit37Definition, AttachmentPositionsTheReturnReads)
{
    Pit37Set set;
    // PIT/O and PIT/D are added with the return as their last argument; P28_16A and PIT36_18 below
    // join the set without one.
    TFormulData* pito = set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"), set.Return());
    CheckPositions(set, pito, {{{{3, 3}}, fdt_Date, 0}, {{{28, 29}, {42, 43}}, fdt_Amount, 2}});
    TFormulData* pitd = set.Add(QStringLiteral("PITD_22A"), QStringLiteral("PITD"), set.Return());
    CheckPositions(set, pitd, {{{{32, 32}, {35, 36}, {42, 42}, {45, 46}, {51, 51}, {54, 55}}, fdt_Amount, 2}});
    TFormulData* p28 = set.Add(QStringLiteral("P28_16A"), QStringLiteral("P28_16A"));
    CheckPositions(set, p28, {{{{1, 1}, {5, 5}, {7, 8}}, fdt_Text, 0}, {{{131, 132}}, fdt_Integer, 0},
                              {{{135, 136}}, fdt_Choices, 0}});
    TFormulData* pit36 = set.Add(QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18_M"));
    CheckPositions(set, pit36, {{{{1, 2}, {9, 9}, {11, 12}, {24, 25}}, fdt_Text, 0},
                                {{{6, 6}, {318, 319}}, fdt_Choices, 0},
                                {{{308, 309}}, fdt_Integer, 0}});
}

// Labels are not unique: 438 and 443 both carry "38", the label of the position they add up to.
// Code that needs one particular sub-field must therefore go by its position number.
TEST(Pit37Definition, SubFieldsAreNamedByTheirLabels)
{
    Pit37Set set;
    const std::vector<std::pair<int, const char*>> labels = {
        {438, "38"}, {443, "38"}, {452, "46"}, {465, "65"}, {479, "73"}, {291, "91a"},
        {91, "91"}, {392, "92a"}, {308, "108a"}, {309, "109a"}, {723, "123a"}, {324, "124a"}};
    for (const auto& [n, label] : labels)
        EXPECT_EQ(set.Field(n)->GetExtKey(), QString::fromLatin1(label)) << "position " << n;
    // Compares pointers: the link must lead to the very field object the set returns for 38.
    EXPECT_EQ(set.Field(438)->LinkField(), set.Field(38));
    // The label text follows the number 73 with no space, and the line break belongs to the
    // expected text. Only the beginning is compared.
    EXPECT_TRUE(set.Field(476)->SubLabel().startsWith(
        QStringLiteral("73Koszty uzyskania przychodu od więcej niż jednego podmiotu albo od tego samego podmiotu,\n")));
    EXPECT_TRUE(set.Field(451)->SubLabel().contains(QStringLiteral("podmiotu, \nale z tytułu KILKU")));
}

TEST(Pit37Definition, TheUnitIsRegisteredWithItsHooks)
{
    Pit37Set set;
    const TRPITUnitManager* unit = PITUnitManager()->FindUnit(QStringLiteral("pit37_18"));
    // Stops the test here, because the checks below dereference the unit.
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->AltKey, Pit37Symbol);
    EXPECT_FALSE(unit->LinkedFieldTabs);
    // Hooks are looked up by these strings, so renaming one in the unit alone makes its lookup
    // fail here.
    for (const char* name : {"CzyAdresMalzonka", "InfoKosztySP_pod", "InfoKosztySP_mal", "InfoKosztyDzialOsob_pod",
                             "InfoKosztyDzialOsob_mal", "PytanieOPP", "InfoCelSzczegolowyProc"})
        EXPECT_NE(unit->FindHook(QLatin1String(name)), nullptr) << name;
    EXPECT_NE(set.Engine(), nullptr);
}

} // namespace
