// A recalculation leaves out a pass where the set ends as it would with it: its writing
// suggestion pass when every unit of the set gives text-only suggestions (the checking
// suggestion pass gives them again), its checking pass when every unit gives its checks in a
// writing pass too and that pass read every value as it ends. Two copies of a joint PIT-37 set
// with a PIT/O, a PIT/D and a PIT-2K take the same edits, one with those units' declarations
// withdrawn, so that the pass runs there: after every edit each field of each document holds
// the same value, proposal, error and messages in both.

#include "Pit37TestSupport.h"

#include "formmodel/engine/FormulCalc.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"

#include <gtest/gtest.h>

namespace {

const char* const DeclaringUnits[] = {"PIT37_18", "PITO_18A", "PITD_22A", "PIT2K_6"};

// One declaration of the units withdrawn for the guard's life.
using TDeclaration = void (TPITUnitManager::*)(const QString&, bool);
template <TDeclaration Declaration>
class PassForced {
public:
    PassForced() { Declare(false); }
    ~PassForced() { Declare(true); }
    PassForced(const PassForced&) = delete;
    PassForced& operator=(const PassForced&) = delete;

private:
    static void Declare(bool Value)
    {
        for (const char* symbol : DeclaringUnits)
            (PITUnitManager()->*Declaration)(QLatin1String(symbol), Value);
    }
};
using SuggestionPassForced = PassForced<&TPITUnitManager::SetSuggestsTextOnly>;
using CheckingPassForced = PassForced<&TPITUnitManager::SetChecksWhileWriting>;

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
    // Every field of every document as the calculation left it, with the documents' own
    // messages and data texts.
    QStringList State() const { return CalculatedState(Set, {Doc(0), Doc(1), Doc(2), Doc(3)}); }
};

void ExpectSameState(const JointSet& Left, const JointSet& Right, const std::string& Step)
{
    const QStringList left = Left.State(), right = Right.State();
    ASSERT_EQ(left.size(), right.size()) << Step;
    for (qsizetype i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], right[i]) << Step;
}

// The copy made with the declarations Forced withdraws.
template <class Forced>
std::unique_ptr<JointSet> MadeWith()
{
    const Forced forced;
    return std::make_unique<JointSet>();
}

// One step taken on both copies, on the full one with the declarations Forced withdraws, then
// the copies compared.
template <class Forced, class TStep>
void StepBoth(JointSet& Fast, JointSet& Full, const std::string& Step, TStep&& Take)
{
    Take(Fast);
    {
        const Forced forced;
        Take(Full);
    }
    ExpectSameState(Fast, Full, Step);
}

TEST(SuggestionPass, LeftOutTheSetEndsAsWithIt)
{
    JointSet fast;
    const std::unique_ptr<JointSet> full = MadeWith<SuggestionPassForced>();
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
        StepBoth<SuggestionPassForced>(fast, *full, std::to_string(s.Doc) + ":" + std::to_string(s.N) + "=" + s.Text,
                                       [&s](JointSet& Copy) { Copy.Set.Edit(Copy.Doc(s.Doc), s.N, QString::fromUtf8(s.Text)); });
        if (s.N == 1)
            EXPECT_EQ(fast.Set.Shown(1), QStringLiteral("5260250995"));
        if (s.N == 41 && QLatin1String(s.Text) == QLatin1String("6000,50"))
            EXPECT_EQ(fast.Set.Messages(41).size(), 1);
    }
    StepBoth<SuggestionPassForced>(fast, *full, "verify", [](JointSet& Copy) { Copy.Set.Verify(); });
}

// The boxes of a choice position ticked as the user ticks them, and the window's recalculation.
void EditChoices(TaxFormSet& Set, TFormulData* Doc, int N, const TChoiceSet& Boxes)
{
    TFormulField* field = Set.Field(Doc, N);
    field->SetChoices(Boxes);
    TFormulCalcManager* manager = Set.Manager();
    TCustomFormulCalc* calc = manager->CalcOfData(Doc);
    manager->BeginCalc();
    calc->ResetCache();
    calc->Recalc(field, {.ReportChecks = Set.ReportChecks, .Full = true});
    manager->EndCalc();
}

// Every position of every document typed with a text of its kind (an amount negative and with
// grosze, a date, a short text, one box) and then given back what it held, in the all-errors
// mode, which the first edit switches on: after each edit both copies hold the same. (Found
// so: a year position that cannot hold the date written to it, an attachment calculated
// through a read before the walk told its engine to report every check.)
TEST(CheckingPass, LeftOutTheSetEndsAsWithIt)
{
    JointSet fast;
    const std::unique_ptr<JointSet> full = MadeWith<CheckingPassForced>();
    ExpectSameState(fast, *full, "start");
    const auto one = [](int Box) {
        TChoiceSet set;
        set.set(size_t(Box));
        return set;
    };
    int edits = 0;
    fast.Set.ReportChecks = full->Set.ReportChecks = true;
    for (int d = 0; d < 4; ++d) {
        TFormulData* const doc = fast.Doc(d);
        for (int i = 0; i < doc->Fields().Count(); ++i) {
            TFormulField* f = doc->Fields().GetField(i);
            bool numbered = false;
            const int n = f->Symbol().toInt(&numbered);
            if (!numbered || f->Parent() || !f->SubSymbol().isEmpty() || f->DataType() == fdt_CheckBox)
                continue;
            const std::string where = std::to_string(d) + ":" + std::to_string(n);
            if (f->DataType() == fdt_Choices) {
                const TChoiceSet held = f->GetChoices();
                for (const TChoiceSet& boxes : {one(2), held}) {
                    StepBoth<CheckingPassForced>(fast, *full, where + " ticked", [&](JointSet& Copy) {
                        EditChoices(Copy.Set, Copy.Doc(d), n, boxes);
                    });
                    if (HasFatalFailure())
                        return;
                    ++edits;
                }
                continue;
            }
            const QString tried = f->DataType() == fdt_Text   ? QStringLiteral("X1")
                                  : f->DataType() == fdt_Date ? QStringLiteral("15.03.2012")
                                                              : QStringLiteral("-1234,56");
            const QString held = f->GetValueText();
            for (const QString& text : {tried, held}) {
                StepBoth<CheckingPassForced>(fast, *full, where + "=" + text.toStdString(),
                                             [&](JointSet& Copy) { Copy.Set.Edit(Copy.Doc(d), n, text); });
                if (HasFatalFailure())
                    return;
                ++edits;
            }
        }
    }
    EXPECT_GT(edits, 1000);
    StepBoth<CheckingPassForced>(fast, *full, "verify", [](JointSet& Copy) { Copy.Set.Verify(); });
}

} // namespace
