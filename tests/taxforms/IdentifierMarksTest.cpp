// The squares over the words "NIP" and "PESEL" of an identifier's box: the word the typed
// number does not name is proposed struck while neither is, on every return with such a box.

#include "TaxUnitTestSupport.h"

#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"

#include <gtest/gtest.h>

namespace {

// A person with a PESEL in the box clicks the struck word "NIP" to type a NIP under it: the
// click's strike is taken back (the square holds an unticked value of its own), and the NIP
// typed then has "PESEL" proposed struck. A square the person ticked keeps the proposal off.
TEST(IdentifierMarks, TheWordTheNumberDoesNotNameIsProposedStruckWhileNeitherIs)
{
    struct Case {
        const char* symbol;
        int idPosition;  // 1 the taxpayer's, 2 the spouse's in a joint return
        int first;       // the square over "NIP"; the one over "PESEL" follows it
    };
    const Case cases[] = {
        {"PIT37_18", 1, 201}, {"PIT37_18", 2, 203}, {"PIT36_18", 1, 411}, {"PIT36_18", 2, 413},
        {"P28_16A", 1, 201},  {"PIT38_8", 1, 101},  {"PIT39_4", 1, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.symbol) + " poz. " + std::to_string(c.first));
        TaxFormSet set(QLatin1String(c.symbol), QLatin1String(c.symbol));
        if (c.idPosition == 2)
            set.Tick(6, {2});
        const auto struck = [&](int N) { return set.Shown(N) == QStringLiteral("01"); };
        set.Edit(c.idPosition, QStringLiteral("90010100009"));
        EXPECT_TRUE(struck(c.first));
        EXPECT_FALSE(struck(c.first + 1));

        TFormulField* nipWord = set.Return()->FindField(QString::number(c.first), QStringLiteral("1"));
        ASSERT_TRUE(nipWord);
        nipWord->SetValue(false);
        set.Edit(c.idPosition, QStringLiteral("5260250995"));
        EXPECT_FALSE(struck(c.first));
        EXPECT_TRUE(struck(c.first + 1));

        // the person's own strike still holds the proposal off the other word
        TFormulField* peselWord = set.Return()->FindField(QString::number(c.first + 1), QStringLiteral("1"));
        ASSERT_TRUE(peselWord);
        peselWord->SetValue(true);
        set.Edit(c.idPosition, QStringLiteral("90010100009"));
        EXPECT_FALSE(struck(c.first));
        EXPECT_TRUE(struck(c.first + 1));
    }
}

} // namespace
