/*
 * Works out one position of a PIT-36 per call, the one in C.No, and reports what is missing or
 * contradictory around it. The entry function at the end runs three steps in order: column totals,
 * required identification data, then a switch that picks the rule of the position. The rules share
 * the engine state in C.E, whose Active and Has flags tell whether an attachment takes part or is
 * merely present in the set. The count rules overwrite typed numbers from those flags and
 * otherwise judge the amounts. The last rules, on 318 and 319, also write to the other returns of
 * the couple and recalculate them.
 */
#include "taxforms/main/Pit36Rules.h"

#include "base/Cp1250.h"
#include "base/QelFields.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "formmodel/rules/TaxYearRules.h"

// The header, the identification against the method of taxation, the year taken from the
// attachments and the attachment counts kept in step with the set.

namespace {

// Countries are compared after UpperCasePL, so this has to stay in capitals.
const QString Polska = QStringLiteral("POLSKA");

// The date written to 5 when no usable one is found, as the serial number that the date positions
// hold.
double FirstOf2012()
{
    double serial = 0;
    EncodeDateSerial(2012, 1, 1, serial);
    return serial;
}

// The bare position number or count, for messages that do not go through the label lookup of C.L.
QString N(int Value)
{
    return QString::number(Value);
}

// ---- step 1: totals ---------------------------------------------------------------------

void Totals(const TPit36Call& C)
{
    // 82-85 total the taxpayer's columns and 125-128 the spouse's. The lists for 83 and 126 are
    // one entry shorter than their neighbours, because the rows starting at 48 and 91 add nothing
    // to them.
    switch (C.No) {
    case 82: C.AmountBlank(C.Sum({43, 48, 51, 57, 62, 67, 72, 77})); break;
    case 83: C.AmountBlank(C.Sum({44, 52, 58, 63, 68, 73, 78})); break;
    case 84: C.AmountBlank(C.Sum({45, 49, 53, 59, 64, 69, 74, 79})); break;
    case 85: C.AmountBlank(C.Sum({47, 50, 55, 61, 66, 71, 76, 81})); break;
    case 125: C.AmountBlank(C.Sum({86, 91, 94, 100, 105, 110, 115, 120})); break;
    case 126: C.AmountBlank(C.Sum({87, 95, 101, 106, 111, 116, 121})); break;
    case 127: C.AmountBlank(C.Sum({88, 92, 96, 102, 107, 112, 117, 122})); break;
    case 128: C.AmountBlank(C.Sum({90, 93, 98, 104, 109, 114, 119, 124})); break;
    default: break;
    }
}

// ---- step 2: identification ---------------------------------------------------------------

void Required(const TPit36Call& C, bool ByLabel)
{
    if (C.Empty(C.No))
        C.Msg(TMessageKind::Error, QStringLiteral("Nie wypełniono poz.") + (ByLabel ? C.L(C.No) : N(C.No)) + QStringLiteral("."));
}

// Tells whether a position belongs to a short list; an empty list gives false.
bool Among(int No, std::initializer_list<int> List)
{
    return std::find(List.begin(), List.end(), No) != List.end();
}

// Checks the personal data against the method of taxation ticked in 6. The spouse's positions
// 24-36 repeat the taxpayer's 11-23 shifted by 13, so the lists below have to be changed in pairs,
// for example 14 with 27 and 15-17 with 28-30.
void Identification(const TPit36Call& C)
{
    const int No = C.No;
    // Boxes 1 and 4 are the methods without a spouse's part in the return, so any spouse data is
    // then an error.
    const bool alone = C.Box(6, {1, 4});
    if (No == 2 && C.HasText(2) && alone)
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(2) + QStringLiteral(" wpisano identyfikator podatkowy małżonka.")
                     + QStringLiteral(" Należy usunąć ten identyfikator lub zaznaczyć kwadrat 2 lub 3 w poz.") + C.L(6)
                     + QStringLiteral("!"));
    // An empty position is reported only during a check, so a form still being filled in stays
    // quiet.
    if (No >= 11 && No <= 23 && C.Checking()) {
        // 15-17 are required only for an address in Poland. If the country in 14 is empty they are
        // not asked for, but 14 itself is.
        if (Among(No, {11, 12, 13, 14, 19, 21, 22, 23}))
            Required(C, false);
        else if (Among(No, {15, 16, 17}) && UpperCasePL(C.T(14)) == Polska)
            Required(C, true);
    }
    // Superfluous spouse data is reported at once, missing data only during a check.
    if (No >= 24 && No <= 36) {
        if (C.HasText(No)) {
            if (alone)
                C.Msg(TMessageKind::Error, QStringLiteral("Wpisano dane małżonka w poz.") + C.L(No)
                             + QStringLiteral(". Należy usunąć dane małżonka lub zaznaczyć kwadrat 2 lub 3 w poz.")
                             + C.L(6) + QStringLiteral("!"));
        } else if (C.Checking()) {
            // Box 2 needs the full set of the spouse's data, box 3 only 24-26, and with no box
            // ticked nothing is demanded.
            if (C.Box(6, {2})) {
                if (Among(No, {24, 25, 26, 27, 32, 34, 35, 36}))
                    Required(C, false);
                else if (Among(No, {28, 29, 30}) && UpperCasePL(C.T(27)) == Polska)
                    Required(C, true);
            } else if (C.Box(6, {3}) && Among(No, {24, 25, 26})) {
                Required(C, false);
            }
        }
    }
}

// ---- step 3: by position ------------------------------------------------------------------

void TaxYear(const TPit36Call& C)
{
    // The date in 5 follows the attachments. d0 is what 5 held at the start and found is the last
    // attachment date that differs from it. The PIT/M copies of the taxpayer are read first, then
    // the spouse's, which override them; PIT/D counts only if these gave nothing new, and the
    // first PIT/O overrides them all.
    TPolaFormulPIT36_18* E = C.E;
    const double d0 = C.Date(5);
    double found = d0;
    if (d0 == 0)
        C.SetDate(FirstOf2012());
    // Goes through the copies numbered from 1 to Count. A copy that agrees with d0 does not undo
    // an earlier difference: with 2012 in 5, 2011 in the first copy and 2012 in the second, found
    // stays at 2011.
    const auto takeOfCopies = [&](const QString& Pattern, int Pos, int Count) {
        for (int i = 1; i <= Count; ++i) {
            const QString alias = ExpandAliasNumber(Pattern, i);
            if (!IsPozInSetOf(E, alias, 0, TChoiceSet()))
                continue;
            const double d = GetPozDateOf(E, alias, Pos);
            if (d != d0)
                found = d;
        }
    };
    // Unlike the copies above, this source gives way to a difference found before it.
    const auto takeOfPosition = [&](const QString& Alias, int Pos) {
        if (found != d0)
            return;
        const double d = GetPozDateOf(E, Alias, Pos);
        if (d != d0)
            found = d;
    };
    if (E->PitMActive)
        takeOfCopies(E->PitMPattern, 2, E->PitMCount);
    if (E->SpousePitMActive)
        takeOfCopies(E->SpousePitMPattern, 2, E->SpousePitMCount);
    if (E->PitDActive)
        takeOfPosition(E->PitDAlias, 3);
    if (E->PitOActive)
        takeOfCopies(E->PitOPattern, 3, 1);
    // found is 0 when 5 was empty and no attachment had a date, or when the last differing
    // attachment had none; both end in the default of 2012.
    if (found != 0 && found != d0)
        C.SetDate(found);
    else if (found == 0)
        C.SetDate(FirstOf2012());
    // A foreign year taken from an attachment is kept and only hinted at; the year 0 gives no
    // hint.
    const int year = C.Year();
    if (year != 0 && year != 2012)
        C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(5) + QStringLiteral(" wpisano nieprawidłowy rok. Formularz służy do rozliczenia ")
                     + QStringLiteral("2012") + QStringLiteral(" roku."));
}

// Does nothing for an inactive attachment, so the caller can pass the flag straight in. Nothing is
// detached here: the user is told to do it.
void Detach(const TPit36Call& C, bool Active, const QString& What)
{
    if (!Active)
        return;
    C.Msg(TMessageKind::Error, QStringLiteral("Niepotrzebnie załączono ") + What + QStringLiteral(" małżonka. ") + What
                 + QStringLiteral(" małżonka należy odłączyć od zestawu."));
    C.MoveTo(0);
}

// Settles the method of taxation in 6, asks for a tick if there is none, and reports spouse
// attachments that do not fit it.
void TaxationMethod(const TPit36Call& C)
{
    TPolaFormulPIT36_18* E = C.E;
    // Kept before the rule may write to 6, so that the end of the method can tell whether the tick
    // has changed.
    const QString before = C.T(6);
    // Signs of a spouse in this return: an identifier, a surname, a positive sum of the amounts
    // totalled in 125 together with 130, or a second box in 37-40. The loop stops at the first one
    // found.
    bool spouseData = C.HasText(2) || C.HasText(24) || IsPositive(C.Sum({86, 91, 94, 100, 105, 110, 115, 120, 130}));
    for (int n = 37; n <= 40 && !spouseData; ++n)
        spouseData = C.Box(n, {2});
    // When the spouses have separate returns in the set, box 1 is forced, whatever was ticked.
    if (E->SpouseRole || E->SpousePit36Active || E->SpousePit37Active || E->Pit37Active) {
        C.Set({1});
    } else if (C.Box(6, {1, 2, 3, 4})) {
        if (E->SpousePitBActive && C.Box(6, {1, 4}))
            Detach(C, true, QStringLiteral("PIT/B"));
    } else {
        // The spouse's PIT/O amounts are looked up only if the form itself shows no spouse data.
        if (!spouseData && E->PitOActive)
            spouseData = IsPositive(C.AOf(ExpandAliasNumber(E->PitOPattern, 1), 29)
                                    + C.AOf(ExpandAliasNumber(E->PitOPattern, 1), 43));
        // Outside a check the hint waits until there is spouse data or taxpayer income to tax, so
        // an empty form does not raise it.
        if (C.Checking() || spouseData || IsPositive(C.Sum({43, 48, 51, 57, 62, 67, 72, 77})))
            C.Msg(TMessageKind::Hint, QStringLiteral("Nie zaznaczono kwadratu w poz.") + C.L(6)
                         + QStringLiteral("! Należy zaznaczyć kwadrat w zależności od sposobu rozliczania podatku."));
    }
    // Read again because box 1 may just have been set above.
    if (C.Box(6, {1, 4})) {
        Detach(C, E->SpousePitZGActive, QStringLiteral("PIT/ZG"));
        Detach(C, E->SpouseSseAActive, QStringLiteral("SSE/A"));
        Detach(C, E->SpouseSerAActive, QStringLiteral("SSE-R/A"));
        Detach(C, E->SpouseSseRActive, QStringLiteral("SSE-R"));
    }
    // The links are rebuilt when this rule changed 6 or when the calculation started from 6.
    // Clearing has to come first, as the new links are set up from an empty state.
    if (C.T(6) != before || C.No == C.Trigger) {
        E->ClearFieldLinks();
        E->InitFieldLinks();
    }
}

// Only a code that is present and belongs to a Polish address is tested; an empty one is left to
// Identification. Country is the position of the same person's country, 14 or 27.
void PostCode(const TPit36Call& C, int Country)
{
    if (C.HasText(C.No) && UpperCasePL(C.T(Country)) == Polska && !IsValidPostCode(C.T(C.No)))
        C.Msg(TMessageKind::Error, QStringLiteral("Niepoprawny kod pocztowy w poz. ") + C.L(C.No) + QStringLiteral("."));
}

// Compares the boxes of 39 and 40 with the PIT/Z attachments in both directions; box 1 stands for
// the taxpayer and box 2 for the spouse.
void PitZBoxes(const TPit36Call& C)
{
    if (!C.Checking())
        return;
    TPolaFormulPIT36_18* E = C.E;
    // A tick in either 39 or 40 justifies the attachment.
    if (!C.Box(39, {1}) && !C.Box(40, {1}) && E->PitZActive)
        C.Msg(TMessageKind::Error, QStringLiteral("Nie zaznaczono kwadratu w poz.") + C.L(39) + QStringLiteral("/") + C.L(40)
                     + QStringLiteral(" lub niepotrzebnie dołączono do zestawu PIT/Z podatnika."));
    if (!C.Box(39, {2}) && !C.Box(40, {2}) && E->SpousePitZActive)
        C.Msg(TMessageKind::Error, QStringLiteral("Nie zaznaczono kwadratu w poz.") + C.L(39) + QStringLiteral("a/") + C.L(40)
                     + QStringLiteral("a lub niepotrzebnie dołączono do zestawu PIT/Z małżonka."));
    // Exempt income needs the tick in 39 or an attached PIT/Z. For the spouse the same test
    // applies only to a joint return.
    if (!C.Box(39, {1}) && !E->PitZActive && !C.A(56).isZero())
        C.Msg(TMessageKind::Error, QStringLiteral("Nie zaznaczono kwadratu w poz.") + C.L(39) + QStringLiteral(" lub ")
                     + QStringLiteral("niepotrzebnie wpisano dochód objęty zwolnieniem w poz.") + C.L(56)
                     + QStringLiteral("."));
    if (!C.Box(39, {2}) && !E->SpousePitZActive && !C.A(99).isZero() && C.Box(6, {2, 3}))
        C.Msg(TMessageKind::Error, QStringLiteral("Nie zaznaczono kwadratu w poz.") + C.L(39) + QStringLiteral("a lub ")
                     + QStringLiteral("niepotrzebnie wpisano dochód objęty zwolnieniem w poz.") + C.L(99)
                     + QStringLiteral("."));
}

// 41 and 42 take the date from position 27 of the person's PIT/Z. Without an active PIT/Z or the
// tick in 40 the typed date stays.
void PitZYear(const TPit36Call& C, bool Active, int Box, const QString& Alias)
{
    if (!Active || !C.Box(40, {Box}))
        return;
    const double own = C.Date(C.No);
    const double fromPitZ = GetPozDateOf(C.E, Alias, 27);
    SetPozDate(C.E, C.No, fromPitZ != own ? fromPitZ : own);
}

// ---- attachment counts ------------------------------------------------------------------

void PitBCount(const TPit36Call& C)
{
    TPolaFormulPIT36_18* E = C.E;
    // With PIT/B in the set the number is the sum of position 3 of the active attachments, not a
    // count of them; with none active it is 0.
    if (E->HasPitB || E->HasSpousePitB) {
        int n = 0;
        if (E->PitBActive)
            n += GetPozIntegerOf(E, E->PitBAlias, 3);
        if (E->SpousePitBActive)
            n += GetPozIntegerOf(E, E->SpousePitBAlias, 3);
        C.Integer(n);
        return;
    }
    // Without PIT/B in the set, one attachment is expected for each person with a positive amount
    // in 451 or 394. The typed number is judged but not replaced.
    const int x = (IsPositive(C.A(451)) ? 1 : 0) + (IsPositive(C.A(394)) ? 1 : 0);
    if (x == 0)
        return;
    const int held = C.I(307);
    // Since x is at most 2, this catches 1 typed where both persons have such an amount, which is
    // why the text names both.
    if (held < x && held != 0)
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(307)
                     + QStringLiteral(" wpisano zbyt małą ilość załączników PIT/B. Ponieważ podatnik ")
                     + QStringLiteral("oraz małżonek uzyskali przychód z działalności gospodarczej muszą dołączyć swój "
                                      "załącznik PIT/B."));
    else if (held == 0 && C.Checking() && C.I(312) == 0)
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(307) + QStringLiteral(" nie wpisano ilości zał. PIT/B lub/i w poz.")
                     + C.L(312) + QStringLiteral(" ilości zał. PIT/ZG."));
}

// The number of a PIT/D or PIT-2K that takes part: none when it goes with another return.
int OwnAttachmentNumber(const TPit36Call& C)
{
    if (C.E->SpouseRole)
        return 0;
    // Any of these ticks means that the attachment is filed elsewhere, so it must not be counted
    // here as well.
    return C.Box(318, {1, 2}) || C.Box(319, {2, 3}) ? 0 : 1;
}

// The labels of the three positions whose sum PitDCount tests; keep the two in step.
QString PitDAmounts(const TPit36Call& C)
{
    return C.L(145) + QStringLiteral(", ") + C.L(148) + QStringLiteral(" i ") + C.L(180);
}

// An active PIT/D decides the number. One that is present but inactive gives 0 and clears 318 and
// 319, which would otherwise point to a return for it. Without PIT/D in the set, the typed amounts
// are the only evidence.
void PitDCount(const TPit36Call& C)
{
    TPolaFormulPIT36_18* E = C.E;
    const TAmount v = C.Sum({145, 148, 180});
    if (E->PitDActive) {
        C.Integer(OwnAttachmentNumber(C));
    } else if (E->HasPitD) {
        C.Integer(0);
        SetPozText(E, 318, QString());
        // The proposal of 1 must not replace the user's own entry, hence the test of the trigger.
        // For example, with box 2 in 6 and 500 in 145, an empty 308 becomes 1, but a 0 typed in
        // 308 stays and is reported below.
        SetPozText(E, 319, QString());
    } else if (IsPositive(v) && C.No != C.Trigger && C.I(308) != 1 && C.Box(6, {2, 3, 4}) && !C.Box(318, {1})) {
        C.Integer(1);
    }
    // Read after the branches above, so the checks judge the number just written.
    const int n = C.I(308);
    // For a return taxed alone, box 1 in 6, PitDOwner reports the matching case.
    if (n == 0 && !E->PitDActive && IsPositive(v) && !C.Box(318, {1, 2}) && C.Box(6, {2, 3, 4}))
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(308) + QStringLiteral(" należy wpisać 1 lub usunąć kwoty z zał. PIT/D z poz.")
                     + PitDAmounts(C) + QStringLiteral("."));
    if (C.Checking() && n >= 1 && v < AmountTolerance && !E->PitDActive)
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(308) + QStringLiteral(" wpisano ") + N(n) + QStringLiteral(" chociaż w poz.")
                     + PitDAmounts(C) + QStringLiteral(" nie wpisano kwot odliczeń."));
    if (n >= 2)
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(308) + QStringLiteral(" wpisano ") + N(n)
                     + QStringLiteral(". Można załączyć tylko jeden PIT/D."));
}

// Follows the PIT/D: the number obeys the same rule of OwnAttachmentNumber, and a PIT-2K without a
// PIT/D in 308 is an error.
void Pit2KCount(const TPit36Call& C)
{
    TPolaFormulPIT36_18* E = C.E;
    if (E->Pit2KActive)
        C.Integer(OwnAttachmentNumber(C));
    else if (E->HasPit2K)
        C.Integer(0);
    else if (C.I(309) == 0 && IsPositive(C.A(145)) && C.I(308) == 1)
        C.Msg(TMessageKind::Notice, QStringLiteral("Jeśli odliczenie wydatków na spłatę odsetek od kredytu (pożyczki) wystąpiło pierwszy raz, "
                                "to do zeznania należy dołączyć informację PIT-2K, a w poz.")
                     + C.L(309) + QStringLiteral(" należy wpisać 1."));
    const int n = C.I(309);
    if (n > 0 && C.I(308) == 0)
        C.Msg(TMessageKind::Error, QStringLiteral("Załączono PIT-2K - należy także dołączyć PIT/D lub odłączyć PIT-2K."));
    if (n >= 2)
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(309) + QStringLiteral(" wpisano ") + N(n)
                     + QStringLiteral(". Można załączyć tylko jeden PIT-2K."));
}

void PitMCount(const TPit36Call& C)
{
    TPolaFormulPIT36_18* E = C.E;
    if (E->HasPitM || E->HasSpousePitM) {
        C.Integer((E->PitMActive ? E->PitMCount : 0) + (E->SpousePitMActive ? E->SpousePitMCount : 0));
        return;
    }
    // One attachment for each person with a positive sum in their pair: 300 in 129 and 50 in 132
    // give 2. This result replaces a typed number, unlike the count of PIT/B.
    const int x = (IsPositive(C.Sum({129, 131})) ? 1 : 0) + (IsPositive(C.Sum({130, 132})) ? 1 : 0);
    if (C.I(310) != x)
        C.Integer(x);
    if (x == 0 && C.I(310) >= 1)
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(310)
                     + QStringLiteral(" wpisano ilość załączników PIT/M, lecz nie wypełniono części D.3."));
}

void PitOCount(const TPit36Call& C)
{
    TPolaFormulPIT36_18* E = C.E;
    // If the set has no PIT/O at all, neither branch writes and the typed number goes on to the
    // checks.
    if (E->PitOActive)
        C.Integer(E->PitOCount);
    else if (E->HasPitO)
        C.Integer(0);
    // The amounts that come from PIT/O; the list of labels below has to name the same positions.
    const TAmount v = C.Sum({143, 144, 178, 179});
    const QString amounts = C.L(143) + QStringLiteral(", ") + C.L(144) + QStringLiteral(", ") + C.L(178)
                            + QStringLiteral(" i ") + C.L(179);
    const int n = C.I(311);
    if (n == 0) {
        if (E->PitOActive)
            C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(311) + QStringLiteral(" należy wpisać liczbę składanych załączników PIT/O."));
        else if (IsPositive(v))
            C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(311) + QStringLiteral(" należy wpisać liczbę składanych załączników ")
                         + QStringLiteral("lub usunąć kwoty przeniesione z zał. PIT/O w poz.") + amounts + QStringLiteral("."));
    }
    if (C.Checking() && n >= 1 && v.isZero() && !E->PitOActive)
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(311) + QStringLiteral(" wpisano ") + N(n) + QStringLiteral(" chociaż w poz.")
                     + amounts + QStringLiteral(" nie wpisano kwot odliczeń."));
}

void PitZGCount(const TPit36Call& C)
{
    TPolaFormulPIT36_18* E = C.E;
    // The number of copies counts here, but only for the person whose attachment is active.
    if (E->HasPitZG || E->HasSpousePitZG) {
        C.Integer((E->PitZGActive ? E->PitZGCountCopy : 0) + (E->SpousePitZGActive ? E->SpousePitZGCountCopy : 0));
        return;
    }
    // Tested against zero and not for being positive, so a negative sum also calls for an
    // attachment.
    const int x = (C.Sum({166, 171}).isZero() ? 0 : 1) + (C.Sum({167, 172}).isZero() ? 0 : 1);
    if (x == 0)
        return;
    const int held = C.I(312);
    if (held < x && held != 0)
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(312)
                     + QStringLiteral(" wpisano zbyt małą ilość załączników PIT/ZG. Ponieważ podatnik ")
                     + QStringLiteral("oraz małżonek uzyskali dochody z zagranicy, muszą złożyć odrębne załączniki PIT/ZG."));
    else if (held == 0 && C.Checking())
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(312) + QStringLiteral(" nie wpisano ilości załączników PIT/ZG."));
}

void PitZCount(const TPit36Call& C)
{
    TPolaFormulPIT36_18* E = C.E;
    if (E->HasPitZ || E->HasSpousePitZ) {
        const int x = (E->PitZActive ? 1 : 0) + (E->SpousePitZActive ? 1 : 0);
        // Read before the write, which replaces it; afterwards the typed number could no longer be
        // compared.
        const int held = C.I(313);
        C.Integer(x);
        if (x >= 1 && held != x)
            C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(313)
                         + QStringLiteral(" wpisano inną ilość zał. PIT/Z niż jest dołączonych do zestawu."));
        return;
    }
    // Without PIT/Z in the set, a person counts only with both a tick in 39 or 40 and a positive
    // sum in the matching positions.
    const int x = ((C.Box(39, {1}) || C.Box(40, {1})) && IsPositive(C.Sum({51, 52, 53, 54, 55, 56})) ? 1 : 0)
                  + ((C.Box(39, {2}) || C.Box(40, {2})) && IsPositive(C.Sum({94, 95, 96, 97, 98, 99})) ? 1 : 0);
    // The typed number is judged first and corrected last: 3 typed in a joint return with x equal
    // to 1 is reported as 3 and then becomes 1.
    const int n = C.I(313);
    if (n > 1 && C.Box(6, {1, 4}))
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(313) + QStringLiteral(" wpisano ") + N(n) + QStringLiteral(". ")
                     + QStringLiteral("Można załączyć tylko jeden PIT/Z, jeśli podatnik nie rozlicza się razem z małżonkiem."));
    if (n > 2 && C.Box(6, {2, 3}))
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(313) + QStringLiteral(" wpisano ") + N(n) + QStringLiteral(". ")
                     + QStringLiteral("Można załączyć tylko dwa PIT/Z, jeśli podatnik rozlicza się wspólnie z małżonkiem."));
    if (n != x)
        C.Integer(x);
}

void SseRCount(const TPit36Call& C)
{
    TPolaFormulPIT36_18* E = C.E;
    // Without SSE-R in the set there is nothing to compare with, so the typed number stays.
    if (!E->HasSseR && !E->HasSpouseSseR)
        return;
    const int x = (E->SseRActive ? 1 : 0) + (E->SpouseSseRActive ? 1 : 0);
    const int held = C.I(314);
    C.Integer(x);
    if (x >= 1 && held != x)
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(314)
                     + QStringLiteral(" wpisano inną ilość zał. SSE-R niż jest dołączonych do zestawu."));
}

// One certificate is due for box 1 in 7 and one for box 1 in 8; with both ticked, 1 is too few.
void ResidenceCertificates(const TPit36Call& C)
{
    const int n = C.I(317);
    if (n == 0 && (C.Box(7, {1}) || C.Box(8, {1})))
        C.Msg(TMessageKind::Error, QStringLiteral("Obowiązek złożenia certyfikatu rezydencji ciąży na podatnikach mających miejsce "
                                "zamieszkania w innym niż RP państwie UE lub państwie należącym do EOG, lub Konfederacji "
                                "Szwajcarskiej."));
    else if (n == 1 && C.Box(7, {1}) && C.Box(8, {1}))
        C.Msg(TMessageKind::Error, QStringLiteral("Podatnik i małżonek posiadają miejsca zamieszkania poza RP - należy złożyć dwa "
                                "certyfikaty rezydencji lub zmienić zaznaczenia w poz.7-8"));
}

// ---- the return that carries the PIT/D ----------------------------------------------------

struct TOtherReturns {
    QString Pit28;         // first column of the table
    bool Pit28Active;
    QString Main;          // the other person's main return
    // The kind of form decides which position takes the mark: 318 in a PIT-36, 132 in a PIT-37.
    bool MainIs36, MainIs37;
    QString OtherPit28;    // third column
    bool OtherPit28Active;
};

// The other returns as seen from the one being calculated. In the spouse's role the sides are
// swapped, so the first column is the same person's PIT-28 and the third the other person's.
TOtherReturns OtherReturns(const TPolaFormulPIT36_18* E)
{
    if (E->SpouseRole)
        return {E->SpousePit28Alias, E->SpousePit28Active, E->MainAlias, E->Pit36Active, E->Pit37Active,
                E->Pit28Alias, E->Pit28Active};
    return {E->Pit28Alias, E->Pit28Active, E->SpouseMainAlias, E->SpousePit36Active, E->SpousePit37Active,
            E->SpousePit28Alias, E->SpousePit28Active};
}

// Writes into the other returns where the PIT/D goes, derived from 318 here. With box 1 the own
// PIT-28 is emptied and the other person's returns get the second mark. With box 2 the own PIT-28
// gets that mark, the other main return is emptied, and the other PIT-28 gets the first mark if
// there is such a main return, otherwise nothing. With neither, the own PIT-28 gets the first mark
// and the rest the second.
void MarkOtherReturns(const TPit36Call& C)
{
    TPolaFormulPIT36_18* E = C.E;
    const TOtherReturns o = OtherReturns(E);
    const QString one = QStringLiteral("01");
    const QString two = QStringLiteral("001");
    // A text left unassigned stays empty, and writing it clears the old mark.
    QString first, main, third;
    if (C.Box(318, {1})) {
        main = two;
        third = two;
    } else if (C.Box(318, {2})) {
        first = two;
        third = o.MainIs36 || o.MainIs37 ? one : QString();
    } else {
        first = one;
        main = two;
        third = two;
    }
    if (o.Pit28Active)
        SetPozTextOf(E, o.Pit28, 135, first);
    // the returns of the person the PIT/D is tied to say where it goes: the other person's
    // returns do not tell them, whichever of them is calculated first
    const bool says = !PitDTiedToOtherPerson(E, E->IsTaxpayerReturn);
    if (says && o.MainIs36)
        SetPozTextOf(E, o.Main, 318, main);
    else if (says && o.MainIs37)
        SetPozTextOf(E, o.Main, 132, main);
    if (says && o.OtherPit28Active)
        SetPozTextOf(E, o.OtherPit28, 135, third);
}

// Recalculates in the other returns the positions that depend on the marks; in a PIT-36 these are
// 319 and the counts 308 and 309. It has to run after MarkOtherReturns. In both roles the
// taxpayer's returns come before the spouse's, and the return being calculated is left out.
void RecalcOtherReturns(TPolaFormulPIT36_18* E)
{
    const TFieldNos pit36 = {319, 308, 309}, pit37 = {133, 129, 130}, pit28 = {136, 131, 132};
    if (E->SpouseRole) {
        if (E->Pit36Active)
            CalcFieldsOf(E, E->MainAlias, pit36, true, true);
        else if (E->Pit37Active)
            CalcFieldsOf(E, E->MainAlias, pit37, true, true);
    }
    if (E->Pit28Active)
        CalcFieldsOf(E, E->Pit28Alias, pit28, true, true);
    if (!E->SpouseRole) {
        if (E->SpousePit36Active)
            CalcFieldsOf(E, E->SpouseMainAlias, pit36, true, true);
        else if (E->SpousePit37Active)
            CalcFieldsOf(E, E->SpouseMainAlias, pit37, true, true);
    }
    if (E->SpousePit28Active)
        CalcFieldsOf(E, E->SpousePit28Alias, pit28, true, true);
}

void PitDOwner(const TPit36Call& C)
{
    TPolaFormulPIT36_18* E = C.E;
    // 705 remembers whether PIT/D was active the last time. The other returns are touched only
    // when that changes or when the user edits 318 or 308, and not on each calculation.
    const QString state = E->PitDActive ? QStringLiteral("2") : QStringLiteral("1");
    const bool edited = C.Trigger == 318 || C.Trigger == 308;
    if (edited || C.T(705) != state) {
        // Written before the other returns are touched, so a calculation that leads back here
        // finds the state already settled.
        SetPozText(E, 705, state);
        if (C.I(308) > 0 || E->PitDActive)
            MarkOtherReturns(C);
        RecalcOtherReturns(E);
    }
    if (C.Box(6, {1, 2, 3, 4})) {
        // A tick sends the PIT/D to another return, while a 1 in 308 says that it is attached to
        // this one.
        if (C.Box(318, {1, 2}) && C.I(308) == 1)
            C.Msg(TMessageKind::Error, QStringLiteral("Niepotrzebnie zaznaczono kwadrat w poz.") + C.L(318) + QStringLiteral(" skoro w poz.")
                         + C.L(308) + QStringLiteral(" jest ") + N(C.I(308)) + QStringLiteral("."));
        else if (C.Checking() && C.Box(6, {1}) && IsPositive(C.Sum({145, 148, 180})) && !C.Box(318, {1, 2})
                 && C.I(308) == 0)
            C.Msg(TMessageKind::Error, QStringLiteral("Nie zaznaczono kwadratu w poz.") + C.L(318) + QStringLiteral(" lub nie wpisano 1 w poz.")
                         + C.L(308) + QStringLiteral("."));
    }
    if ((E->PitDPActive || E->PitDMActive) && C.Box(318, {2}))
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(318)
                     + QStringLiteral(" niepotrzebnie zaznaczono kwadrat 2 skoro wybrano \"separację\"."));
}

// Picks the box of 319, the kind of form that carries the PIT/D: 1 for PIT-28, 2 for PIT-36 and 3
// for PIT-37. Box 1 in 318 looks at the same person's PIT-28, box 2 at the other person's returns.
void PitDFormWhenActive(const TPit36Call& C)
{
    TPolaFormulPIT36_18* E = C.E;
    const bool spouse = E->SpouseRole;
    const bool p28Active = spouse ? E->SpousePit28Active : E->Pit28Active;
    const bool hasP28 = spouse ? E->HasSpousePit28 : E->HasPit28;
    if (C.Box(318, {1})) {
        // With no PIT-28 in the set, neither branch applies and the user's tick stays.
        if (p28Active)
            C.Set({1});
        else if (hasP28)
            C.Set({});
        return;
    }
    if (C.Box(318, {2})) {
        const bool other37 = spouse ? E->Pit37Active : E->SpousePit37Active;
        const bool other36 = spouse ? E->Pit36Active : E->SpousePit36Active;
        const QString main = spouse ? E->MainAlias : E->SpouseMainAlias;
        const bool otherP28Active = spouse ? E->Pit28Active : E->SpousePit28Active;
        const bool otherHas = spouse ? (E->HasPit28 || E->HasPit36 || E->HasPit37)
                                     : (E->HasSpousePit28 || E->HasSpousePit36 || E->HasSpousePit37);
        // A main return without box 1 or 2 in its own mark is taken as the carrier.
        // MarkOtherReturns empties that mark for box 2 in 318, so a spouse's active PIT-37 leads
        // to box 3 here.
        if (other37 && !C.BoxOf(main, 132, {1, 2})) {
            C.Set({3});
            return;
        }
        // Reached when no main return can carry the PIT/D; the other person's PIT-28 is then the
        // next choice.
        if (!other36 || C.BoxOf(main, 318, {1, 2})) {
            if (otherP28Active)
                C.Set({1});
            else if (otherHas || C.Trigger == 318)
                C.Set({});
        }
        if (other36 && !C.BoxOf(main, 318, {1, 2}))
            C.Set({2});
        return;
    }
    if (C.I(308) == 0 || C.Trigger == 318)
        C.Set({});
}

// Checks the tick in 319 against 6, 318 and 308, and clears it where no other return is involved.
// The state of PIT/D in the set has the last word, so that part has to stay at the end.
void PitDForm(const TPit36Call& C)
{
    const bool joint = C.Box(6, {2, 3});
    if (joint && C.Box(319, {2, 3})) {
        C.Msg(TMessageKind::Error, QStringLiteral("Niepotrzebnie zaznaczono kwadrat 2 lub 3 w poz.") + C.L(319) + QStringLiteral(" skoro w poz.")
                     + C.L(6) + QStringLiteral(" zaznaczono kwadrat 2-4."));
    } else if (C.Box(318, {1, 2, 3}) && C.I(308) != 1) {
        if (C.Box(318, {1}) && C.I(308) == 0 && C.Box(6, {1})) {
            // Read before the write below, which removes the wrong tick that the message is about.
            const bool wrong = C.Box(319, {2, 3});
            C.Set({1});
            if (wrong)
                C.Msg(TMessageKind::Error, QStringLiteral("Podatnik może składać wraz z PIT-36 tylko formularz PIT-28. Załącznik PIT/D może "
                                        "dołączyć tylko do tego PIT-36 lub do PIT-28. Należy zaznaczyć pierwszy kwadrat w poz.")
                             + C.L(319) + QStringLiteral("."));
        } else if (C.Checking()
                   && ((C.Box(6, {1, 2, 3}) && C.Box(318, {1, 2})) || (C.Box(6, {4}) && C.Box(318, {1}) && C.I(308) == 0))
                   && !C.Box(319, {1, 2, 3})) {
            C.Msg(TMessageKind::Error, QStringLiteral("Nie zaznaczono kwadratu w poz.") + C.L(319) + QStringLiteral("."));
        }
    } else {
        // Kept for the message, as the clearing comes first.
        const bool ticked = C.Box(319, {1, 2, 3});
        C.Set({});
        if (ticked)
            C.Msg(TMessageKind::Error, QStringLiteral("Niepotrzebnie zaznaczono kwadrat w poz.") + C.L(319) + QStringLiteral("."));
    }
    if (C.E->PitDActive)
        PitDFormWhenActive(C);
    else if (C.E->HasPitD)
        C.Set({});
}

void ByPosition(const TPit36Call& C)
{
    TPolaFormulPIT36_18* E = C.E;
    switch (C.No) {
    case 1:
        CheckTaxIdMarks(E, 1, 13, E->SpouseRole ? QStringLiteral("małżonka") : QStringLiteral("podatnika"), true, 411, 412);
        break;
    case 2: {
        CheckTaxIdMarks(E, 2, 26, QStringLiteral("małżonka"), C.Box(6, {2, 3}), 413, 414);
        // Hyphens and spaces do not count, so 12-34 and 1234 are the same identifier. The text is
        // taken by value because remove changes it.
        const auto bare = [](QString Text) { return Text.remove(QLatin1Char('-')).remove(QLatin1Char(' ')); };
        if (C.HasText(2) && bare(C.T(2)) == bare(C.T(1)))
            C.Msg(TMessageKind::Error, QStringLiteral("Identyfikator podatkowy małżonka jest taki sam jak podatnika. Należy poprawić "
                                    "identyfikator podatnika lub małżonka."));
        break;
    }
    case 5: TaxYear(C); break;
    case 6: TaxationMethod(C); break;
    case 8:
        if (C.Box(8, {1}) && C.Box(6, {1, 4}))
            C.Msg(TMessageKind::Hint, QStringLiteral("Nie należy zaznaczać kwadratu w poz.") + C.L(8) + QStringLiteral("."));
        break;
    case 9:
        if (C.Checking() && C.Empty(9))
            C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(9) + QStringLiteral(" nie wpisano nazwy urzędu."));
        break;
    case 10:
        if (C.Checking() && !C.Box(10, {1, 2}))
            C.Msg(TMessageKind::Error, QStringLiteral("Nie zaznaczono kwadratu w poz.") + C.L(10) + QStringLiteral("."));
        break;
    case 13: case 26:
        // Only an empty birth date is filled in, from the identifier in 1 or 2; a typed one is
        // never replaced.
        if (C.Empty(C.No))
            SetPozText(E, C.No, BirthDateFromPesel(C.T(C.No == 13 ? 1 : 2), QStringLiteral("dd-mm-yyyy")));
        break;
    case 22: PostCode(C, 14); break;
    case 35: PostCode(C, 27); break;
    case 25:
        // Both surname and first name must match, regardless of case; one in common is normal for
        // a couple.
        if (C.HasText(25) && C.HasText(24) && UpperCasePL(C.T(25)) == UpperCasePL(C.T(12))
            && UpperCasePL(C.T(24)) == UpperCasePL(C.T(11)))
            C.Msg(TMessageKind::Error, QStringLiteral("Nazwisko i imię małżonka są takie same jak podatnika. Należy poprawić dane "
                                    "podatnika lub małżonka."));
        break;
    case 39: PitZBoxes(C); break;
    case 41: PitZYear(C, E->PitZActive, 1, E->PitZAlias); break;
    case 42: PitZYear(C, E->SpousePitZActive, 2, E->SpousePitZAlias); break;
    case 195: case 196: {
        // 195 is compared with 193, and 196 with 194.
        const int base = C.No - 2;
        if (Exceeds(C.A(C.No), C.A(base)))
            C.Msg(TMessageKind::Hint, QStringLiteral("Kwota z poz.") + C.L(C.No) + QStringLiteral(" przekracza kwotę z poz.") + C.L(base)
                         + QStringLiteral("."));
        break;
    }
    case 307: PitBCount(C); break;
    case 308: PitDCount(C); break;
    case 309: Pit2KCount(C); break;
    case 310: PitMCount(C); break;
    case 311: PitOCount(C); break;
    case 312: PitZGCount(C); break;
    case 313: PitZCount(C); break;
    case 314: SseRCount(C); break;
    case 317: ResidenceCertificates(C); break;
    case 318: PitDOwner(C); break;
    case 319: PitDForm(C); break;
    default: break;
    }
}

} // namespace

void Pit36HeaderAttachmentRules(const TPit36Call& C)
{
    Totals(C);
    // The identification checks are left out while the return is being connected to a main one;
    // totals and position rules still run.
    if (!C.E->ConnectingToMain)
        Identification(C);
    ByPosition(C);
}
