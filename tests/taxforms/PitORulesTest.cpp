// PIT/O's own rules: the limits at their edges, later copies, the children table and the
// set context with its links and tab orders.

#include "Pit37TestSupport.h"

#include "formmodel/engine/FieldLinks.h"
#include "formmodel/fields/FormulField.h"
#include "taxforms/other/PITO_18A.h"
#include "taxforms/other/RehabRules.h"

#include <gtest/gtest.h>

namespace {

// A PIT-37 taxed alone (or jointly) with employment income 60 000 (95 = 50 439, 62 = 58 665)
// and its first PIT/O.
struct PitOSet {
    // Every case builds its own fixture, so amounts, copies and messages of one case cannot reach
    // the next. pito is a plain pointer to the attachment that the constructor adds to the set.
    Pit37Set set;
    TFormulData* pito = nullptr;
    // Method is the box ticked in position 6: 1 for a return taxed alone, 2 for a joint one. Only
    // with 2 are the spouse's figures typed, which give 30 000 - 1 335 - 4 113 = 24 552 of income
    // after social contributions. Nothing is calculated here, so a test can add its own entries
    // before its first Recalc.
    explicit PitOSet(int Method = 1)
    {
        set.Tick(6, {Method});
        set.Put({{37, "60000"}, {438, "1335"}, {291, "8226"}, {308, "4012,49"}});
        if (Method == 2)
            set.Put({{64, "30000"}, {465, "1335"}, {392, "4113"}, {309, "2006,24"}});
        pito = set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"), set.Return());
    }
    // The cast gives nullptr if the document's rules object is of another type, so a test that
    // goes on to read its members should assert the result first.
    TPolaFormulPITO_18A* Engine() const { return dynamic_cast<TPolaFormulPITO_18A*>(set.Calc(pito)); }
};

// Typed goes into the entry sub-fields, for example 219 for row 19, while Field is the row where
// both the limited amount and the notice are expected.
struct LimitCase {
    const char* Name;
    std::vector<std::pair<int, const char*>> Typed;
    int Field;
    // A nullptr here skips the check of the amount and leaves only the notice to be compared. The
    // case for part C uses it, and its amounts are checked in PartCTakesWhatTheTaxLeaves.
    const char* Shown;
    // Holds a short key such as "ikze", which the loop of the test turns into the full sentence.
    const char* Notice;  // nullptr: none
};

TEST(PitOLimits, EachLimitAtItsEdge)
{
    const QString internet = QStringLiteral("Skorygowano kwotę wydatków poniesionych z tytułu użytkowania sieci Internet podatnika do 760 zł.");
    const QString ikze = QStringLiteral("W poz.23 kwotę wpłat podatnika na indywidualne konto zabezpieczenia emerytalnego (IKZE) "
                                        "skorygowano do górnego limitu 4 030,80 zł.");
    const QString donation = QStringLiteral("Skorygowano kwotę darowizny podatnika z poz.11 do wysokości 6% dochodu podatnika "
                                            "wykazanego w poz.62 zeznania PIT-37.");
    const QString rows = QStringLiteral("Skorygowano kwotę odliczenia podatnika z poz.26 do wysokości dochodu podatnika wykazanego "
                                        "w poz.95 zeznania PIT-37 pomniejszonego o odliczenia z wierszy powyższych części B.");
    // The wording for a row that exceeds the income by itself, with nothing deducted above it: 50
    // 439,01 typed in 217 is cut to 50 439,00. When a row above has already taken a part, the
    // notice must also mention the rows above, as in the text for position 26.
    const QString income = QStringLiteral("Skorygowano kwotę odliczenia podatnika z poz.17 do wysokości dochodu podatnika wykazanego "
                                          "w poz.95 zeznania PIT-37.");
    const QString tax = QStringLiteral("Skorygowano kwotę odliczenia podatnika z poz.40 do wysokości podatku po odjęciu składek "
                                       "zdrowotnych wykazanego w zeznaniu PIT-37 pomniejszonego o odliczenia z wierszy powyższych części C.");
    const std::vector<LimitCase> cases = {
        {"internet at 760", {{219, "760"}}, 19, "760,00", nullptr},
        {"internet a grosz above", {{219, "760,01"}}, 19, "760,00", "internet"},
        {"IKZE at its limit", {{223, "4030,80"}}, 23, "4 030,80", nullptr},
        {"IKZE a grosz above", {{223, "4030,81"}}, 23, "4 030,80", "ikze"},
        // 6 % of 58 665 = 3 519,90
        {"donations at 6 %", {{260, "3519,90"}}, 11, "3 519,90", nullptr},
        {"donations a grosz above", {{260, "3519,91"}}, 11, "3 519,90", "donation"},
        {"donations of both kinds: 13 is not limited by 6 %", {{360, "9000"}}, 13, "9 000,00", nullptr},
        {"a row at the income", {{217, "50439"}}, 17, "50 439,00", nullptr},
        {"a row above the income", {{217, "50439,01"}}, 17, "50 439,00", "income"},
        // 50 439 - 760 (internet) = 49 679 left for row 8
        {"a row cut by the rows above", {{219, "760"}, {25, "ulga"}, {226, "50000"}}, 26, "49 679,00", "rows"},
        // tax 7 425,00 ... less 4 012,49: the rows of part C share what is left; 30a takes 3 000
        {"part C cut by the tax and the rows above", {{230, "3000"}, {39, "inna"}, {240, "9000"}}, 40, nullptr, "tax"},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new set for each case matters because the rows share one income and one tax: an amount
        // left from an earlier case would lower what remains for the next.
        PitOSet s;
        for (const auto& [n, text] : c.Typed)
            s.set.Field(s.pito, n)->SetValue(QString::fromUtf8(text));
        s.set.Recalc();
        if (c.Shown)
            EXPECT_EQ(s.set.Text(s.pito, c.Field), QString::fromUtf8(c.Shown));
        // The amounts are read after Recalc, but the notices after Verify, so both steps have to
        // stay in this order before Messages is compared.
        s.set.Verify();
        const QString which = c.Notice ? QLatin1String(c.Notice) : QString();
        // Each key used in the table needs a branch here. A key without one ends in the empty
        // string, and the case would then expect no message at all.
        const QString expected = which == QLatin1String("internet") ? internet
                                 : which == QLatin1String("ikze")   ? ikze
                                 : which == QLatin1String("donation") ? donation
                                 : which == QLatin1String("rows")   ? rows
                                 : which == QLatin1String("income") ? income
                                 : which == QLatin1String("tax")    ? tax
                                                                    : QString();
        // The whole list is compared, so a case at the exact limit fails on any message at the
        // row, and a case above it fails on a second one.
        EXPECT_EQ(s.set.Messages(s.pito, c.Field), expected.isEmpty() ? QStringList() : QStringList{Notice(expected)});
    }
}

TEST(PitOLimits, PartCTakesWhatTheTaxLeaves)
{
    // Only reliefs from tax are typed, so the income reaches the tax scale undiminished and the 4
    // 510,51 left after health contributions is shared by the rows of part C in their order.
    PitOSet s;
    s.set.Put(s.pito, {{230, "3000"}, {39, "inna"}, {240, "9000"}});
    s.set.Recalc();
    // 95 = 50 439, 104 = 50 439; 18 % = 9 079,02 - 556,02 = 8 523,00; less health 4 012,49 = 4 510,51
    // 30 takes 3 000, 40 the 1 510,51 left
    EXPECT_EQ(s.set.Text(s.pito, 30), QStringLiteral("3 000,00"));
    // Row 40 asks for 9 000 but gets 4 510,51 - 3 000 = 1 510,51. The total in 42 is then exactly
    // the tax left, which brings 114 down to zero: 8 523,00 - 4 012,49 - 4 510,51.
    EXPECT_EQ(s.set.Text(s.pito, 40), QStringLiteral("1 510,51"));
    EXPECT_EQ(s.set.Text(s.pito, 42), QStringLiteral("4 510,51"));
    EXPECT_EQ(s.set.Text(114), QStringLiteral("0,00"));
}

TEST(PitOLimits, SpouseRowsOfAReturnTakenAloneStayEmptyWithAHint)
{
    PitOSet s;
    s.set.Put(s.pito, {{220, "500"}});
    s.set.Recalc();
    // The row and the spouse's total must be empty, not "0,00": the 500 typed in 220 is left out
    // of the calculation instead of being limited to zero.
    EXPECT_EQ(s.set.Text(s.pito, 20), QString());
    EXPECT_EQ(s.set.Text(s.pito, 29), QString());
    s.set.Verify();
    // The hint stands at the entry sub-field 220, where the amount was typed, though its text
    // calls that place 20a.
    EXPECT_EQ(s.set.Messages(s.pito, 220),
              QStringList{Hint(QStringLiteral("W poz.20a niepotrzebnie wpisano odliczenia małżonka."))});
}

TEST(PitOCopies, LaterCopiesAddToTheFirstAndKeepTheirRowsEmpty)
{
    PitOSet s;
    TFormulData* second = s.set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z2"), s.set.Return());
    s.set.Put(s.pito, {{260, "1000"}});
    // The second copy mixes both kinds of entry: 280 and 360 belong to part D and are summed into
    // the first copy, while 219 is an entry of part B and must not count. Had its 300 been taken,
    // 28 would show 2 000,00 and not 1 700,00.
    s.set.Put(second, {{280, "500"}, {360, "200"}, {219, "300"}});
    s.set.Recalc();
    EXPECT_EQ(s.set.Text(second, 4), QStringLiteral("2"));
    EXPECT_EQ(s.set.Text(s.pito, 211), QStringLiteral("1 500,00"));  // both copies' part D
    EXPECT_EQ(s.set.Text(s.pito, 13), QStringLiteral("200,00"));
    EXPECT_EQ(s.set.Text(s.pito, 28), QStringLiteral("1 700,00"));
    EXPECT_EQ(s.set.Text(second, 28), QString());
    EXPECT_EQ(s.set.Text(96), QString());
    // The total of the first copy is what the return takes over. The donations of 1 500 stay below
    // 6 % of 58 665, so no limit disturbs the sum.
    EXPECT_EQ(s.set.Text(97), QStringLiteral("1 700,00"));
    s.set.Verify();
    EXPECT_EQ(s.set.Text(second, 19), QString());
}

// The rows of parts B and C are the first copy's: an amount typed on a later copy into a row
// or the entry it takes is counted nowhere, and an error at the row names the position and
// says where it belongs; the return comes out as without it. Part D of a later copy is
// counted (above) and is no finding.
TEST(PitOCopies, AnAmountOfPartsBAndCOnALaterCopyIsAnErrorAndCountsNowhere)
{
    const QString atFirst = QStringLiteral("Kwotę odliczenia z poz.%1 należy wpisać w załączniku PIT/O nr 1. Kwota "
                                           "wpisana w kolejnym PIT/O nie jest odliczana.");
    const QString inPartD = QStringLiteral("Kwoty odliczeń darowizn do poz.%1 należy wpisywać w części(-ach) D i następnie "
                                           "zsumować je w poz.%1 załącznika PIT/O nr 1. Kwota wpisana w kolejnym PIT/O nie "
                                           "jest odliczana.");
    // Reckoned from the rules' own first sub-field of row 15, so the test does not repeat the
    // numbering of the rehabilitation items.
    const int car = Rehab::FirstSubField(15) + 14;
    struct Case {
        const char* Name;
        int Method;
        std::vector<std::pair<int, const char*>> First, Second;
        // The error is looked for at the row even when the amount was typed in a sub-field. Label
        // is the position its text names: 19a for an amount typed in 219, plain 19 for one typed
        // in the row itself.
        int At;  // the row
        const char* Label;
        // Chooses the sentence: true expects the one that sends donations to part D, false the one
        // that sends the amount to the first copy.
        bool Donation;
    };
    // Where First is filled, it is typed in both runs. In the car case the first copy holds its 1
    // 500 each time, so the comparison shows that the second copy's 1 500 adds nothing to it.
    const std::vector<Case> cases = {
        {"internet", 1, {}, {{219, "760"}}, 19, "19a", false},
        {"a return of benefits", 1, {}, {{217, "500"}}, 17, "17a", false},
        {"the spouse's internet, joint", 2, {}, {{220, "500"}}, 20, "20a", false},
        {"another relief from income", 1, {{25, "ulga"}}, {{25, "ulga"}, {226, "300"}}, 26, "26a", false},
        {"the abolition relief", 1, {}, {{237, "100"}}, 37, "37a", false},
        {"another relief from tax", 1, {{39, "inna"}}, {{39, "inna"}, {240, "100"}}, 40, "40a", false},
        {"IKZE", 1, {}, {{223, "1000"}}, 23, "23a", false},
        {"the car split between the copies", 1, {{car, "1500"}}, {{car, "1500"}}, 15, "15a", false},
        {"a row typed itself", 1, {}, {{19, "300"}}, 19, "19", false},
        {"a total typed itself", 1, {}, {{42, "300"}}, 42, "42", false},
        {"a donation sum typed itself", 1, {}, {{211, "100"}}, 11, "11a", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // the same set without the second copy's amount, and with it
        std::vector<QStringList> figures;
        // The run without the second copy's amount must come first: it fills figures[0], the
        // reference for figures[1].
        for (const bool withSecond : {false, true}) {
            PitOSet s(c.Method);
            // The second copy is attached in both runs, so the amount typed on it is the only
            // difference and the mere presence of a copy cannot explain a changed figure.
            TFormulData* second = s.set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z2"), s.set.Return());
            for (const auto& [n, text] : c.First)
                s.set.Field(s.pito, n)->SetValue(QString::fromUtf8(text));
            if (withSecond)
                for (const auto& [n, text] : c.Second)
                    s.set.Field(second, n)->SetValue(QString::fromUtf8(text));
            s.set.Recalc();
            s.set.Verify();
            QStringList shown;
            // These positions of the return, with the rows and totals of the first PIT/O below,
            // are where a wrongly counted amount would surface. A new case whose amount feeds
            // another row needs that row added to the list.
            for (int n : {97, 98, 103, 105, 107, 112, 113, 114, 118})
                shown << s.set.Text(n);
            for (int n : {15, 17, 19, 20, 23, 26, 28, 29, 37, 40, 42, 43})
                shown << s.set.Text(s.pito, n);
            figures.push_back(shown);
            if (!withSecond)
                continue;
            const QString label = QString::fromLatin1(c.Label);
            // QString::arg replaces every occurrence of %1, so the donation sentence, which has
            // the marker twice, gets the label in both places from one call.
            const QString error = Error((c.Donation ? inPartD : atFirst).arg(label));
            EXPECT_TRUE(s.set.Messages(second, c.At).contains(error))
                << s.set.Messages(second, c.At).join(QLatin1Char('|')).toStdString();
            // told once, and not on the first copy
            EXPECT_EQ(s.set.Messages(second, c.At).count(error), 1);
            EXPECT_FALSE(s.set.Messages(s.pito, c.At).contains(error));
        }
        EXPECT_EQ(figures[1], figures[0]);
    }
}

// The copies of a series are counted with the set as it is: one added after a calculation
// is summed at the next, as is one whose alias changes to a copy's.
TEST(PitOCopies, ACopyAddedOrRenamedAfterACalculationCountsAtTheNext)
{
    PitOSet s;
    s.set.Put(s.pito, {{260, "1000"}});
    s.set.Recalc();
    EXPECT_EQ(s.set.Text(s.pito, 211), QStringLiteral("1 000,00"));
    TFormulData* second = s.set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z2"), s.set.Return());
    s.set.Put(second, {{280, "500"}});
    s.set.Recalc();
    EXPECT_EQ(s.set.Text(s.pito, 211), QStringLiteral("1 500,00"));
    // The alias PITO_X is not one of the series, so its 250 stays out of the sum although the
    // document hangs on the same return. Renamed to PITO_Z3 it counts: 1 500 + 250 = 1 750. A list
    // of copies kept from an earlier calculation would fail at both steps.
    TFormulData* third = s.set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_X"), s.set.Return());
    s.set.Put(third, {{260, "250"}});
    s.set.Recalc();
    EXPECT_EQ(s.set.Text(s.pito, 211), QStringLiteral("1 500,00"));
    third->SetAlias(QStringLiteral("PITO_Z3"));
    s.set.Recalc();
    EXPECT_EQ(s.set.Text(s.pito, 211), QStringLiteral("1 750,00"));
}

TEST(PitOCopies, ASecondCopyWithoutTheFirstSaysSoOnTheDocument)
{
    Pit37Set set;
    set.Tick(6, {1});
    TFormulData* second = set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z2"), set.Return());
    set.Recalc();
    // The finding concerns the set and no single position, so it is read from the document's own
    // messages.
    set.Verify(second);
    EXPECT_TRUE(set.DocumentMessages(second).contains(
        Hint(QStringLiteral("W zestawie brak pierwszego PIT/O. Należy dołączyć pierwszy PIT/O."))))
        << set.DocumentMessages(second).join(QLatin1Char('|')).toStdString();
}

TEST(PitOCopies, TheSetComesToRestWhicheverDocumentWasEditedLast)
{
    const QString unsettled = QStringLiteral("Obliczenia");  // the start of the engine's pass-cap notice
    QStringList figures[2];
    // Both orders end with the same entries, 70 000 in 37 and 5 000 in 223. In the first the
    // return is edited last, in the second the PIT/O. The two documents feed each other, the
    // income limiting the deductions and the deductions lowering the tax base, so the result must
    // not depend on where the calculation starts.
    for (int order = 0; order < 2; ++order) {
        PitOSet s(2);
        s.set.Put(s.pito, {{219, "900"}, {220, "500"}, {91, "05231512348"}, {335, "2"}});
        s.set.Tick(s.pito, 95, {1});
        s.set.Tick(s.pito, 96, {1});
        if (order == 0) {
            s.set.Recalc();
            // No Recalc follows the edits: the figures collected below are those the edits
            // themselves leave behind.
            s.set.Edit(s.pito, 223, QStringLiteral("5000"));
            s.set.Edit(37, QStringLiteral("70000"));
        } else {
            s.set.Put({{37, "70000"}});
            s.set.Recalc();
            s.set.Edit(s.pito, 223, QStringLiteral("5000"));
        }
        for (int n : {97, 98, 103, 105, 112, 113, 114})
            figures[order] << s.set.Text(n);
        for (int n : {19, 20, 23, 28, 29, 35, 36, 42, 43})
            figures[order] << s.set.Text(s.pito, n);
        for (TFormulData* doc : {s.set.Return(), s.pito})
            for (const QString& m : s.set.DocumentMessages(doc))
                EXPECT_FALSE(m.contains(unsettled)) << m.toStdString();
    }
    EXPECT_EQ(figures[0], figures[1]);
    // Seven positions of the return come first in the list, at indexes 0 to 6, so index 7 is the
    // first one of the PIT/O. The index has to move with the list above. The value shows that the
    // 900 typed was limited, so the two runs do not agree merely by being empty.
    EXPECT_EQ(figures[0][7], QStringLiteral("760,00"));  // PIT/O 19
}

// ---- children ----------------------------------------------------------------------------

TEST(PitOChildren, TheTableCountsMonthsOncePerChild)
{
    struct Case {
        const char* Name;
        int Method;
        // Receives the set, the first copy and the second copy. A case leaves the parameter it
        // does not use unnamed.
        std::function<void(Pit37Set&, TFormulData*, TFormulData*)> Fill;
        // An empty string means that the field must show nothing. A return taxed alone leaves the
        // spouse's amount in 236 empty, while a joint one with no months for the spouse shows
        // "0,00".
        const char* At235;
        const char* At236;
        int Count;
    };
    const std::vector<Case> cases = {
        {"one child, the taxpayer, the whole year, joint", 2,
         [](Pit37Set& S, TFormulData* O, TFormulData*) {
             S.Put(O, {{91, "05231512348"}});
             S.Tick(O, 95, {1});
         },
         "1 112,04", "0,00", 1},
        {"one child, both parents the whole year: halves", 2,
         [](Pit37Set& S, TFormulData* O, TFormulData*) {
             // Both parents mark the whole year for one child, and the relief is shared, not
             // doubled: 1 112,04 / 2 = 556,02 for each.
             S.Put(O, {{91, "05231512348"}});
             S.Tick(O, 95, {1});
             S.Tick(O, 96, {1});
         },
         "556,02", "556,02", 1},
        {"born in May 2012, the whole year marked: eight months", 1,
         [](Pit37Set& S, TFormulData* O, TFormulData*) {
             // A PESEL number adds 20 to the month for births from 2000 to 2099, so the digits 25
             // mean May. January to April drop out of the whole year marked, which leaves 8 x
             // 92,67 = 741,36.
             S.Put(O, {{91, "12250712343"}});
             S.Tick(O, 95, {1});
         },
         "741,36", "", 1},
        {"born after 2012: nothing", 1,
         [](Pit37Set& S, TFormulData* O, TFormulData*) {
             // The child is entered by name and birth date instead of a PESEL number. It brings no
             // relief, yet it is still counted in position 34, so the expected count is 1 beside
             // an amount of "0,00".
             S.Put(O, {{92, "JAN"}, {93, "NOWAK"}, {94, "01-02-2013"}});
             S.Tick(O, 95, {1});
         },
         "0,00", "", 1},
        {"the same child in copies 1 and 2: one row, months joined", 1,
         [](Pit37Set& S, TFormulData* O, TFormulData* Second) {
             S.Put(O, {{91, "05231512348"}});
             S.Tick(O, 97, {1, 2, 3});
             S.Put(Second, {{91, "05231512348"}});
             // March is marked on both copies. The months are joined as a set, {1, 2, 3, 4}, and
             // not added up: five months would give 463,35.
             S.Tick(Second, 97, {3, 4});
         },
         "370,68", "", 1},  // four months: 4 x 92,67
        {"a child of the second copy's row 5", 1,
         [](Pit37Set& S, TFormulData*, TFormulData* Second) {
             // Each child row starts ten positions after the one before, so row 5 has its PESEL
             // number in 131 and its whole-year box in 135. The relief still appears on the first
             // copy, which has no child of its own here.
             S.Put(Second, {{131, "06220222224"}});
             S.Tick(Second, 135, {1});
         },
         "1 112,04", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PitOSet s(c.Method);
        TFormulData* second = s.set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z2"), s.set.Return());
        // Typed before Fill in every case, so that the relief is computed from part E and a case
        // has to state only its children.
        s.set.Put(s.pito, {{335, "2"}});
        c.Fill(s.set, s.pito, second);
        s.set.Recalc();
        EXPECT_EQ(s.set.Text(s.pito, 235), QString::fromUtf8(c.At235));
        EXPECT_EQ(s.set.Text(s.pito, 236), QString::fromUtf8(c.At236));
        EXPECT_EQ(s.set.Text(s.pito, 34), QString::number(c.Count));
    }
}

TEST(PitOChildren, TheSpouseOfASeparateReturnGetsWhatTheTaxpayerLeft)
{
    Pit37Set set;
    set.Tick(6, {1});
    set.Put({{37, "60000"}, {438, "1335"}, {291, "8226"}, {308, "4012,49"}});
    TFormulData* spouseReturn = set.Add(QStringLiteral("PIT37_18"), QStringLiteral("PIT37_18_M"));
    set.Tick(spouseReturn, 6, {1});
    set.Put(spouseReturn, {{37, "30000"}, {438, "1335"}, {291, "4113"}, {308, "2006,24"}});
    TFormulData* own = set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"), set.Return());
    // This copy hangs on the spouse's own return, so the boxes she marks are the ones in the
    // taxpayer's place, 95 and not 96.
    TFormulData* spouse = set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_M_Z1"), spouseReturn);
    // one child the whole year, claimed by both: the taxpayer takes 600 of the 1 112,04
    set.Put(own, {{91, "05231512348"}, {235, "600"}});
    set.Tick(own, 95, {1});
    set.Put(spouse, {{91, "05231512348"}, {335, "2"}});
    set.Tick(spouse, 95, {1});
    set.Recalc();
    EXPECT_EQ(set.Text(own, 35), QStringLiteral("600,00"));
    // 1 112,04 - 600 = 512,04. The tax of this return does not cut it: 18 % of 24 552 less 556,02
    // is 3 863,34, and less 2 006,24 of health contributions 1 857,10 remains.
    EXPECT_EQ(set.Text(spouse, 235), QStringLiteral("512,04"));
    EXPECT_EQ(set.Text(spouse, 42), QStringLiteral("512,04"));
    EXPECT_EQ(set.Text(spouseReturn, 112), QStringLiteral("512,04"));
}

TEST(PitOChildren, EntryMistakesOfPartE)
{
    PitOSet s;
    s.set.ReportChecks = true;
    // Three mistakes share one document, each on its own row of part E, which is why the messages
    // are searched with contains and not compared as a whole list. Row 1 identifies the child
    // twice, by number and by first name.
    s.set.Put(s.pito, {{91, "05231512348"}, {92, "JAN"}, {113, "NOWAK"}});
    s.set.Tick(s.pito, 115, {1});
    s.set.Tick(s.pito, 108, {1});
    s.set.Verify(s.pito);
    EXPECT_TRUE(s.set.Messages(s.pito, 92).contains(
        Error(QStringLiteral("W części E wystarczy wpisać numer PESEL dziecka LUB imię, nazwisko i datę urodzenia."))));
    // row 2: a spouse's month in a return taxed alone
    EXPECT_TRUE(s.set.Messages(s.pito, 108).contains(
        Error(QStringLiteral("Niepotrzebnie zaznaczono kwadrat(-y) małżonka w części E.2."))));
    // row 3: a surname without the first name and the birth date
    EXPECT_TRUE(s.set.Messages(s.pito, 112).contains(Error(QStringLiteral("W poz.112 nie wpisano imienia dziecka."))));
    // The findings about row 3 stand at the empty positions 112 and 114, where the entry is
    // wanted, not at the surname in 113 that gave rise to them.
    EXPECT_TRUE(s.set.Messages(s.pito, 114).contains(Error(QStringLiteral("W poz.114 nie wpisano daty urodzenia dziecka."))));
}

// ---- set context, links and tab order ------------------------------------------------------

TEST(PitOContext, JointFilingDecidesSpouseLinksAndTabs)
{
    PitOSet s(2);
    s.set.Recalc();
    // Fetched once and read again after the filing method changes, so the test also requires the
    // same object to follow the change.
    TPolaFormulPITO_18A* e = s.Engine();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->ParentIs37);
    EXPECT_TRUE(e->Joint);
    EXPECT_EQ(e->CopyNo, 1);
    EXPECT_FALSE(e->FieldLinks().LinkNamesOf(s.set.Field(s.pito, 2)->GetKey()).isEmpty());
    // The link name carries the child's running number, padded to two digits: row 1 of the first
    // copy is UPR01 and row 5 is UPR05.
    EXPECT_EQ(e->FieldLinks().LinkNamesOf(s.set.Field(s.pito, 91)->GetKey()), QStringLiteral("1_UPR01@PESEL"));
    EXPECT_EQ(e->FieldLinks().LinkNamesOf(s.set.Field(s.pito, 134)->GetKey()), QStringLiteral("1_UPR05@data_ur"));
    // the donees' amounts, the spouse's with them: each position and both its sub-fields
    const auto inTabs = [&](int N) { return s.pito->IndexOfTab(QString::number(N), QString()) >= 0; };
    for (int n : {60, 260, 360, 61, 261, 361, 80, 280, 380, 81, 281, 381})
        EXPECT_TRUE(inTabs(n)) << "joint: " << n;

    // With the return taxed alone, the spouse's position 2 must lose its link while the taxpayer's
    // position 1 keeps one. The spouse's donation amounts leave the tab order in the same way.
    s.set.Tick(6, {1});
    s.set.Recalc();
    EXPECT_FALSE(e->Joint);
    EXPECT_TRUE(e->FieldLinks().LinkNamesOf(s.set.Field(s.pito, 2)->GetKey()).isEmpty());
    EXPECT_FALSE(e->FieldLinks().LinkNamesOf(s.set.Field(s.pito, 1)->GetKey()).isEmpty());
    for (int n : {60, 260, 360, 80, 280, 380})
        EXPECT_TRUE(inTabs(n)) << "alone: " << n;
    for (int n : {2, 61, 261, 361, 81, 281, 381})
        EXPECT_FALSE(inTabs(n)) << "alone: " << n;
}

TEST(PitOContext, TheTwentiethCopyLinksItsChildrenFrom96To100)
{
    Pit37Set set;
    set.Tick(6, {1});
    TFormulData* last = nullptr;
    for (int n = 1; n <= 20; ++n)
        last = set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z") + QString::number(n), set.Return());
    set.Recalc();
    auto* e = dynamic_cast<TPolaFormulPITO_18A*>(set.Calc(last));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->CopyNo, 20);
    EXPECT_EQ(e->CopyCount, 20);
    // With five child rows to a copy, the running number is 5 x (copy - 1) + row. Copy 20
    // therefore starts at 5 x 19 + 1 = 96 and ends at 100, where the number grows to three digits.
    EXPECT_EQ(e->FieldLinks().LinkNamesOf(set.Field(last, 91)->GetKey()), QStringLiteral("1_UPR96@PESEL"));
    EXPECT_EQ(e->FieldLinks().LinkNamesOf(set.Field(last, 131)->GetKey()), QStringLiteral("1_UPR100@PESEL"));
}

TEST(PitOContext, SuggestionsAndDescription)
{
    PitOSet s;
    s.set.Put({{11, "KOWALSKI"}, {12, "JAN"}});
    s.set.Put(s.pito, {{8, "KOWALSKA"}, {9, "ANNA"}});
    s.set.Recalc();
    EXPECT_EQ(s.Engine()->GetDescription(), QStringLiteral("PIT/O nr 1, KOWALSKI JAN KOWALSKA ANNA"));
    s.set.Put(s.pito, {{8, "Kowalski"}});
    // The surname on the PIT/O now equals the one on the return except for its letter case, so it
    // is left out and only the first name follows. The description is read without another Recalc.
    EXPECT_EQ(s.Engine()->GetDescription(), QStringLiteral("PIT/O nr 1, KOWALSKI JAN ANNA"));
}

// The routine enters a rule group only for the positions its table gives the group: a
// position a group takes that the table leaves out would never be calculated, and one the
// table gives a group that takes it not is a slip of the table.
TEST(PitOContext, TheTableOfRuleGroupsHoldsEveryPositionOfTheirGroups)
{
    PitOSet s(2);
    s.set.Recalc();
    // Without this check an empty table would let the loops below pass without comparing anything.
    ASSERT_GT(PitORuleGroupCount(), 0);
    // every number the routine can be called with
    for (int n = 0; n <= 0xFFFF; ++n)
        for (int g = 0; g < PitORuleGroupCount(); ++g)
            EXPECT_EQ(PitORunRuleGroup(g, quint16(n), s.Engine()), (PitOGroupsOf(n) & (1u << g)) != 0)
                << "group " << g << ", position " << n;
}

} // namespace
