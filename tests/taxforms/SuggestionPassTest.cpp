// A recalculation leaves out its writing suggestion pass when every unit of the set gives
// text-only suggestions (the checking suggestion pass gives them again). Two copies of a joint
// PIT-37 set with a PIT/O, a PIT/D and a PIT-2K take the same edits, one with those units'
// declarations withdrawn, so that the pass runs there: after every edit each field of each
// document holds the same value, proposal, error and messages in both.

#include "Pit37TestSupport.h"

#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"

#include <gtest/gtest.h>

namespace {

const char* const TextOnlyUnits[] = {"PIT37_18", "PITO_18A", "PITD_22A", "PIT2K_6"};

// The units' declarations withdrawn for the guard's life.
class SuggestionPassForced {
public:
    SuggestionPassForced() { Declare(false); }
    ~SuggestionPassForced() { Declare(true); }
    SuggestionPassForced(const SuggestionPassForced&) = delete;
    SuggestionPassForced& operator=(const SuggestionPassForced&) = delete;

private:
    static void Declare(bool Value)
    {
        for (const char* symbol : TextOnlyUnits)
            PITUnitManager()->SetSuggestsTextOnly(QLatin1String(symbol), Value);
    }
};

struct JointSet {
    Pit37Set Set;
    TFormulData* PitO = nullptr;
    TFormulData* PitD = nullptr;
    TFormulData* Pit2K = nullptr;
    JointSet()
    {
        Identification(Set, {2});
        Set.Put({{2, "92071300002"}, {24, "KOWALSKA"}, {25, "ANNA"}, {37, "60000"}, {438, "1335"}, {41, "6000"},
                 {291, "8226"}, {308, "4012,49"}, {64, "30000"}, {465, "1335"}, {68, "2300"}, {392, "4113"},
                 {309, "2006,24"}});
        PitO = Set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"), Set.Return());
        Set.Put(PitO, {{91, "05231512348"}, {335, "2"}});
        Set.Tick(PitO, 95, {1});
        PitD = Set.Add(QStringLiteral("PITD_22A"), QStringLiteral("PITD"), Set.Return());
        Set.Put(PitD, {{230, "400000"}, {330, "10000"}, {730, "2012"}});
        Pit2K = Set.Add(QStringLiteral("PIT2K_6"), QStringLiteral("PIT2K"), Set.Return());
        Set.Recalc();
    }
    TFormulData* Doc(int Which) const
    {
        TFormulData* const docs[] = {Set.Return(), PitO, PitD, Pit2K};
        return docs[Which];
    }
    // Every field of every document: value, proposal, error and messages; then the
    // documents' own messages.
    QStringList State() const
    {
        QStringList out;
        for (int d = 0; d < 4; ++d) {
            const TFormulData* doc = Doc(d);
            for (int i = 0; i < doc->Fields().Count(); ++i) {
                const TFormulField* f = doc->Fields().GetField(i);
                QString line = doc->GetAlias() + QLatin1Char(' ') + f->Symbol() + QLatin1Char('/') + f->SubSymbol()
                               + QStringLiteral(" value=") + f->GetValueText();
                if (f->HasVisibleText())
                    line += QStringLiteral(" shown=") + f->GetVisibleText();
                if (f->ErrorCode() != TFieldError::None)
                    line += QStringLiteral(" error=%1 ").arg(int(f->ErrorCode())) + f->GetErrorText();
                for (int m = 0; m < f->Messages().Count(); ++m)
                    line += QStringLiteral(" msg=%1:").arg(f->Messages().GetKind(m)) + f->Messages().GetText(m);
                out << line;
            }
            for (const QString& message : Set.DocumentMessages(Doc(d)))
                out << doc->GetAlias() + QStringLiteral(" document ") + message;
        }
        return out;
    }
};

void ExpectSameState(const JointSet& Left, const JointSet& Right, const std::string& Step)
{
    const QStringList left = Left.State(), right = Right.State();
    ASSERT_EQ(left.size(), right.size()) << Step;
    for (qsizetype i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], right[i]) << Step;
}

TEST(SuggestionPass, LeftOutTheSetEndsAsWithIt)
{
    JointSet fast;
    std::unique_ptr<JointSet> full;
    {
        const SuggestionPassForced forced;
        full = std::make_unique<JointSet>();
    }
    ExpectSameState(fast, *full, "start");
    // document (0 the PIT-37, 1 the PIT/O, 2 the PIT/D, 3 the PIT-2K), position, text
    struct Step {
        int Doc;
        int N;
        const char* Text;
    };
    const Step steps[] = {
        {0, 37, "60003"},           // the amounts through the whole set
        {0, 1, "526-025-09-95"},    // a NIP: proposed without its dashes, marks 201-204 proposed
        {0, 41, "6000,50"},         // an advance with grosze: the hint
        {0, 41, "6000,00"},         // whole złoty: the grosze proposed away
        {0, 124, "50"},             // the 1 % for a public-benefit organisation
        {0, 123, "0000012345"},
        {1, 91, "12250712343"},     // another child
        {2, 230, "350000"},         // the housing loan
        {3, 36, "X"},
        {0, 2, "72110900005"},      // the spouse's PESEL
        {0, 37, "61000"},
    };
    for (const Step& s : steps) {
        fast.Set.Edit(fast.Doc(s.Doc), s.N, QString::fromUtf8(s.Text));
        {
            const SuggestionPassForced forced;
            full->Set.Edit(full->Doc(s.Doc), s.N, QString::fromUtf8(s.Text));
        }
        ExpectSameState(fast, *full, std::to_string(s.Doc) + ":" + std::to_string(s.N) + "=" + s.Text);
        if (s.N == 1)
            EXPECT_EQ(fast.Set.Shown(1), QStringLiteral("5260250995"));
        if (s.N == 41 && QLatin1String(s.Text) == QLatin1String("6000,50"))
            EXPECT_EQ(fast.Set.Messages(41).size(), 1);
    }
    fast.Set.Verify();
    {
        const SuggestionPassForced forced;
        full->Set.Verify();
    }
    ExpectSameState(fast, *full, "verify");
}

} // namespace
