// The PIT-28, PIT-28/A and PIT-28/B documents as the program builds them from their embedded
// definitions, with the units' sub-fields: every position the units read or write is there
// with the kind and decimals its rules expect.

#include "Pit28TestSupport.h"

#include "formmodel/fields/FormulField.h"
#include "formmodel/engine/PITUnitManager.h"

#include <gtest/gtest.h>

namespace {

// Compares the built documents with tables of position ranges, field kinds and decimals, then
// spot-checks labels, captions and the unit registry. Nothing is calculated: the fields are
// examined as they stand once a Pit28Set and its copies exist. The tables are the contract for the
// calculation tests, which address positions by the same numbers and expect amounts in the same
// decimals. A position added to a definition or a unit therefore needs its place in these ranges
// too.
TEST(Pit28Definition, EveryPositionOfThePit28UnitHasItsKindAndDecimals)
{
    Pit28Set set;
    // Ranges include both ends, so {1, 3} means 1, 2 and 3. The gaps among the sub-fields are
    // deliberate: 226, 233, 235 and 242 are left out because 26, 33, 35 and 42 are totals with no
    // parts of their own.
    CheckPositions(set, set.Return(),
                   {
                       {{{1, 3}, {5, 5}, {7, 8}, {10, 19}, {125, 125}, {127, 127}, {129, 129}, {137, 137},
                         {139, 139}, {401, 403}, {440, 441}, {702, 702}, {729, 729}, {1005, 1006}},
                        fdt_Text, 0},
                       {{{4, 4}, {9, 9}, {106, 106}}, fdt_Date, 0},
                       {{{130, 134}}, fdt_Integer, 0},
                       {{{6, 6}, {108, 108}, {128, 128}, {135, 136}, {201, 202}}, fdt_Choices, 0},
                       // the per cent of each rate
                       {{{50, 61}}, fdt_Number, 2},
                       // grosze, the unit's sub-fields included
                       {{{20, 49}, {62, 85}, {87, 104}, {107, 107}, {109, 109}, {112, 124}, {126, 126},
                         {199, 199}, {220, 225}, {227, 232}, {234, 234}, {236, 241}, {243, 248},
                         {320, 325}, {327, 332}, {336, 341}, {426, 426}, {520, 525}, {527, 532}, {534, 534},
                         {543, 548}},
                        fdt_Amount, 2},
                       // revenue set by the tax office after deductions, the lump sum due, to pay, overpaid
                       // (105a, the exempt part of 105, is whole złoty like 105)
                       {{{86, 86}, {105, 105}, {110, 111}, {205, 205}}, fdt_Amount, 0},
                   });
    // Hidden positions still hold text that the rules read: N in 1006 marks a return for rent only
    // and changes the link names of the PIT-28/A.
    EXPECT_TRUE(set.Field(1006)->Hidden());
    EXPECT_TRUE(set.Field(702)->Hidden());
}

TEST(Pit28Definition, EveryPositionOfTheAttachmentsHasItsKindAndDecimals)
{
    Pit28Set set;
    TFormulData* a = set.CopyA(QStringLiteral("PIT28A_Z1"));
    // Only 9 to 14 have the a and b parts, at +200 and +300; 15 to 21 are typed directly, so there
    // is no 215 or 315.
    CheckPositions(set, a, {{{{1, 1}, {3, 8}}, fdt_Text, 0},
                            {{{2, 2}}, fdt_Date, 0},
                            {{{101, 102}}, fdt_Choices, 0},
                            {{{9, 21}, {209, 214}, {309, 314}}, fdt_Amount, 2}});
    TFormulData* b = set.CopyB(QStringLiteral("PIT28B_Z1"));
    // The second partnership repeats the first 42 positions higher: 224 to 229 becomes 266 to 271,
    // and 337 to 342 becomes 379 to 384. The ranges 291 to 296 and 391 to 396 have no such twin,
    // as they join both partnerships. 22 and 64 are per cents, hence numbers and not amounts.
    CheckPositions(set, b, {{{{1, 1}, {3, 5}, {7, 21}, {49, 63}}, fdt_Text, 0},
                            {{{2, 2}}, fdt_Date, 0},
                            {{{6, 6}}, fdt_Integer, 0},
                            {{{22, 22}, {64, 64}}, fdt_Number, 2},
                            {{{23, 48}, {65, 102}, {224, 229}, {237, 242}, {266, 271}, {279, 284}, {291, 296},
                              {324, 329}, {337, 342}, {366, 371}, {379, 384}, {391, 396}},
                             fdt_Amount, 2}});
}

TEST(Pit28Definition, SubFieldsCarryTheirLabelsAndCaptions)
{
    Pit28Set set;
    // The label cannot be worked out from the number: 320 is 20b but 534 is 34b, and 729 is 125a.
    // Hints to the user name these labels, such as 25a for 225, so each pair is written out.
    const std::vector<std::pair<int, const char*>> labels = {
        {220, "20a"}, {320, "20b"}, {520, "20c"}, {532, "32c"}, {234, "34a"}, {534, "34b"}, {341, "41b"},
        {243, "43a"}, {548, "48b"}, {199, "99a"}, {205, "105a"}, {729, "125a"}, {426, "126a"}};
    for (const auto& [n, label] : labels)
        EXPECT_EQ(set.Field(n)->GetExtKey(), QString::fromLatin1(label)) << "position " << n;
    // The link leads from the sub-field to its main position, here from 20a to 20.
    EXPECT_EQ(set.Field(220)->LinkField(), set.Field(20));
    // The line break is part of the text compared, so a caption that wraps elsewhere fails even
    // with the same words.
    EXPECT_TRUE(set.Field(520)->SubLabel().contains(QStringLiteral("20c. Doliczenia do przychodu wg stawki 3,0%\nz tytułów")));
    // the one addition caption whose second line starts with a blank
    EXPECT_TRUE(set.Field(528)->SubLabel().contains(QStringLiteral("5,5%\n z tytułów")));
    EXPECT_TRUE(set.Field(243)->SubLabel().contains(QStringLiteral("organ podatkowy\nna podstawie art.17 ustawy objęte ryczałtem 3,0%")));
    TFormulData* b = set.CopyB(QStringLiteral("PIT28B_Z1"));
    EXPECT_TRUE(set.Field(b, 224)->SubLabel().contains(QStringLiteral("24a. Przychód spółki opodatkowany stawką 3,0%\nNIEOBJĘTY ZWOLNIENIEM")));
    EXPECT_TRUE(set.Field(b, 391)->SubLabel().contains(QStringLiteral("91b. Razem przychody przypadające na podatnika opodatkowane stawką 3,0%")));
}

TEST(Pit28Definition, TheUnitsAreRegisteredWithTheHook)
{
    Pit28Set set;
    // The unit is looked up in lower case, although the sets are built with P28_16A.
    const TRPITUnitManager* unit = PITUnitManager()->FindUnit(QStringLiteral("p28_16a"));
    // A missing unit ends the test here, before the null pointer is used in the loop.
    ASSERT_NE(unit, nullptr);
    // Hooks are found by their text name, so a renamed one still compiles and shows up only as a
    // null result here.
    for (const char* name : {"CzySumaMiesPIT28", "PytanieOPP", "InfoCelSzczegolowyProc"})
        EXPECT_NE(unit->FindHook(QLatin1String(name)), nullptr) << name;
    EXPECT_NE(PITUnitManager()->FindUnit(QStringLiteral("p28a_13")), nullptr);
    EXPECT_NE(PITUnitManager()->FindUnit(QStringLiteral("p28b_11")), nullptr);
}

} // namespace
