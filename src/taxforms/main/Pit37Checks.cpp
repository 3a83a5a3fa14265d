/*
 * Works out and checks the positions of one PIT-37, one position per call. The functions outside
 * the namespace that take a TPit37Call look at C.No and return true when the position belongs to
 * them, even if there was nothing to write or report. Values travel through the engine: a rule
 * writes its result or another position and other rules read it, so 129, 130, 132 and 133 depend
 * on each other. PitDOwner also writes into the other returns of the set and recalculates them.
 * Pit37Suggest stands apart and builds its own TPit37Call from the engine it is handed.
 */
#include "taxforms/main/PIT37_18.h"

#include "base/Cp1250.h"
#include "base/QelFields.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxUnitShared.h"
#include "taxforms/main/Pit37Rules.h"

// The checks of PIT-37 (identification, section A, the signatures, spouse amounts in a
// return taxed alone), the rules of section K that count the attachments and record to
// which return the PIT/D is attached, and the suggestion routine.

namespace {

const QString Polska = QStringLiteral("POLSKA");

// Case does not matter, but the rest must match exactly. An empty country does not count as
// Poland, so the checks that depend on this test are then skipped.
bool IsPolska(const TPit37Call& C, int CountryPos)
{
    return UpperCasePL(C.T(CountryPos)) == Polska;
}

// Takes the text by value because remove changes it in place; the caller's string stays as it was.
// For example "12-34 5" becomes "12345".
QString WithoutDashesAndBlanks(QString Text)
{
    return Text.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
}

// R is true when the engine's CalcReasons is 0; for other reasons nothing is checked here. Missing
// positions are reported only while Checking is on, but a wrong post code is reported without it.
void TaxpayerAddress(const TPit37Call& C, bool R)
{
    const int n = C.No;
    if (!R)
        return;
    // Positions 15 to 17 are left out because they are needed only when the country in 14 is
    // Poland. 18 and 20 may stay empty: no test here covers them.
    const bool required = (n >= 11 && n <= 14) || n == 19 || (n >= 21 && n <= 23);
    if (required && C.Checking() && C.Empty(n))
        C.Msg(TMessageKind::Error, MissingPositionText(QString::number(n)));
    if (n >= 15 && n <= 17 && C.Checking() && C.Empty(n) && IsPolska(C, 14))
        C.Msg(TMessageKind::Error, MissingPositionText(C.L(n)));
    if (n == 22 && !C.Empty(22) && IsPolska(C, 14) && !IsValidPostCode(C.T(22)))
        C.Msg(TMessageKind::Error, QStringLiteral("Niepoprawny kod pocztowy w poz.") + C.L(22) + QStringLiteral("."));
}

void SpouseData(const TPit37Call& C, bool R)
{
    const int n = C.No;
    // Stands before the R test, so it runs for every calculation reason. It is made on 25 alone,
    // to give one message for the pair, and needs both names filled: 25 equal to 12 and 24 equal
    // to 11, ignoring case. A shared surname alone is accepted.
    if (n == 25 && !C.Empty(25) && UpperCasePL(C.T(25)) == UpperCasePL(C.T(12)) && !C.Empty(24)
        && UpperCasePL(C.T(24)) == UpperCasePL(C.T(11)))
        C.Msg(TMessageKind::Error, QStringLiteral("Nazwisko i imię małżonka są takie same jak podatnika. Należy poprawić dane podatnika "
                                "lub małżonka."));
    if (!R)
        return;
    // A filled position can only contradict the choice in 6, and an empty one can only be missing.
    // The first is reported at once, the second waits for Checking.
    if (!C.Empty(n)) {
        if (C.Box(6, {1, 4}))
            C.Msg(TMessageKind::Error, QStringLiteral("Wpisano dane małżonka w poz.") + C.L(n)
                         + QStringLiteral(". Należy zaznaczyć kwadrat 2 lub 3 w poz.") + QStringLiteral("6")
                         + QStringLiteral(" lub usunąć dane małżonka!"));
    } else if (C.Checking()) {
        // Box 2 asks for the full data with exceptions: 28 to 30 only for Poland, 31 and 33 not at
        // all. Box 3 asks only for 24 to 26. So an empty 27 is reported with box 2 but not with
        // box 3, and an empty 25 with both.
        if (C.Box(6, {2})) {
            if (n >= 28 && n <= 30) {
                if (IsPolska(C, 27))
                    C.Msg(TMessageKind::Error, MissingPositionText(C.L(n)));
            } else if (n != 31 && n != 33) {
                C.Msg(TMessageKind::Error, MissingPositionText(QString::number(n)));
            }
        } else if (C.Box(6, {3}) && n >= 24 && n <= 26) {
            C.Msg(TMessageKind::Error, MissingPositionText(QString::number(n)));
        }
    }
    if (n == 35 && !C.Empty(35) && C.Box(6, {2}) && IsPolska(C, 27) && !IsValidPostCode(C.T(35)))
        C.Msg(TMessageKind::Error, QStringLiteral("Niepoprawny kod pocztowy w poz.") + C.L(35) + QStringLiteral("."));
}

// 13 (26): an empty birth date is read from the PESEL of 1 (2).
void BirthDateFromId(const TPit37Call& C, int IdPos)
{
    // A date already entered is kept, even when it disagrees with the PESEL. If no date can be
    // read from the identifier, the position stays empty.
    if (!C.Empty(C.No))
        return;
    const QString date = BirthDateFromPesel(C.T(IdPos), QStringLiteral("dd-mm-yyyy"));
    if (!date.isEmpty())
        C.Text(date);
}

// ---- section K --------------------------------------------------------------------------

// The number of a PIT/D or PIT-2K attached to this return: one on the side that files it,
// unless position 132 or 133 tells that it goes with another return.
int OwnAttachmentCount(const TPit37Call& C)
{
    // The spouse's return gets 0, so a shared attachment is not counted twice. On the taxpayer's
    // side, box 3 in 132 with nothing marked in 133 gives 1, while box 1 or 2 in 132 gives 0.
    if (!C.E->TaxpayerSide)
        return 0;
    if (C.Box(132, {1, 2}) || C.Box(133, {2, 3}))
        return 0;
    return 1;
}

// Attachment data decides first: a present PIT/O with a positive count supplies the number, and
// HasPITO alone gives 0. Both cases return early, so the messages below concern only a count that
// was typed in.
void PitOCount(const TPit37Call& C)
{
    const TPolaFormulPIT37_18& E = *C.E;
    if (E.PITOPresent && E.PITOCount > 0) {
        C.Integer(E.PITOCount);
        return;
    }
    if (E.HasPITO) {
        C.Integer(0);
        return;
    }
    const QString where = C.L(97) + QStringLiteral("/") + C.L(98) + QStringLiteral(" i/lub ") + C.L(112)
                          + QStringLiteral("/") + C.L(113) + QStringLiteral(".");
    const bool anyPositive = IsPositive(C.A(97)) || IsPositive(C.A(98)) || IsPositive(C.A(112)) || IsPositive(C.A(113));
    const int count = C.I(128);
    // The two mistakes are treated differently. A count without amounts is reported only while
    // Checking is on, since the amounts may still follow; an amount without a count, say 100 in 97
    // and 0 in 128, is reported at once.
    if (!anyPositive) {
        if (C.Checking() && count > 0 && C.Sum({97, 98, 112, 113}) < AmountTolerance)
            C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(128) + QStringLiteral(" wpisano ") + QString::number(count)
                         + QStringLiteral(", a nie wpisano odliczeń z PIT/O w poz.") + where);
    } else if (count == 0) {
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(128) + QStringLiteral(" nie wpisano ")
                     + QStringLiteral("liczby składanych załączników PIT/O pomimo podania kwot odliczenia w poz.") + where);
    }
}

void PitDCount(const TPit37Call& C)
{
    const TPolaFormulPIT37_18& E = *C.E;
    const TAmount sum = C.Sum({99, 100, 115});
    // The order of the branches matters: PITDPresent wins over HasPITD, which sets 0 and also
    // empties 132 and 133, as these would otherwise still point to a return for the attachment.
    // The last branch fills in 1 by itself for a joint return with positive amounts. It is skipped
    // when 129 is the trigger, so that a value the user has just entered there is not replaced.
    if (E.PITDPresent) {
        C.Integer(OwnAttachmentCount(C));
    } else if (E.HasPITD) {
        C.Integer(0);
        C.PozText(132, QString());
        C.PozText(133, QString());
    } else if (IsPositive(sum) && C.Trigger != 129 && C.I(129) != 1 && C.Joint() && !C.Box(133, {1})
               && !C.Box(132, {1, 2})) {
        C.Integer(1);
    }
    // Read after the branches above, because they may have written the position.
    const int count = C.I(129);
    const QString amounts = C.L(99) + QStringLiteral(", ") + C.L(100) + QStringLiteral(" i ") + C.L(115);
    // Any box in 132 silences this message, since the PIT/D is then accounted for there. It also
    // waits until something is marked in 6.
    if (count == 0 && !sum.isZero() && !E.PITDPresent && C.AnyBox(6) && !C.Box(132, {1, 2, 3}))
        C.Msg(TMessageKind::Error, QStringLiteral("Wpisano kwoty z zał. PIT/D w poz.") + amounts + QStringLiteral(", w takim ")
                     + QStringLiteral("wypadku należy wpisać \"1\" w poz.") + C.L(129)
                     + QStringLiteral(" lub zaznaczyć jeden z kwadratów w poz.") + C.L(132) + QStringLiteral("."));
    if (C.Checking() && count > 0 && sum.isZero() && !E.PITDPresent)
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(129) + QStringLiteral(" wpisano ilość zał. PIT/D chociaż w poz.") + amounts
                     + QStringLiteral(" nie wpisano kwot odliczeń."));
    if (count >= 2)
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(129) + QStringLiteral(" wpisano ") + QString::number(count)
                     + QStringLiteral(". Można załączyć tylko jeden PIT/D."));
}

void Pit2KCount(const TPit37Call& C)
{
    const TPolaFormulPIT37_18& E = *C.E;
    // The notice belongs to the last branch only, so it appears when neither flag is set. It needs
    // an amount in 99 and exactly one PIT/D in 129.
    if (E.PIT2KPresent)
        C.Integer(OwnAttachmentCount(C));
    else if (E.HasPIT2K)
        C.Integer(0);
    else if (C.I(130) == 0 && !C.A(99).isZero() && C.I(129) == 1)
        C.Msg(TMessageKind::Notice, QStringLiteral("Jeśli odliczenie wydatków poniesionych na spłatę odsetek od kredytu (pożyczki) wystąpiło "
                                "pierwszy raz, to do zeznania należy dołączyć informację PIT-2K, a w poz.")
                     + C.L(130) + QStringLiteral(" należy wpisać \"1\"."));
    const int count = C.I(130);
    // A PIT-2K cannot go without a PIT/D, so this rule relies on 129 being settled before 130 is
    // calculated.
    if (count > 0 && C.I(129) == 0)
        C.Msg(TMessageKind::Error, QStringLiteral("Załączono PIT-2K - należy także dołączyć PIT/D lub odłączyć PIT-2K."));
    if (count >= 2)
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(130) + QStringLiteral(" wpisano ") + QString::number(count)
                     + QStringLiteral(". Można załączyć tylko jeden PIT-2K."));
}

// Compares the count with the number of persons marked in 7 and 8. With both marked, 0 and 1 are
// errors and 2 passes; with one marked, 1 is enough. A count with nobody marked is not reported.
void ResidenceCertificates(const TPit37Call& C)
{
    const int count = C.I(131);
    const bool taxpayer = C.Box(7, {1});
    const bool spouse = C.Box(8, {1});
    if (count == 0 && (taxpayer || spouse))
        C.Msg(TMessageKind::Error, QStringLiteral("Obowiązek złożenia certyfikatu rezydencji ciąży na podatnikach mających miejsce "
                                "zamieszkania w innym niż RP państwie UE lub państwie należącym do EOG, lub Konfederacji "
                                "Szwajcarskiej."));
    if (count == 1 && taxpayer && spouse)
        C.Msg(TMessageKind::Error, QStringLiteral("Zaznaczono poz.") + C.L(7) + QStringLiteral(" i ") + C.L(8)
                     + QStringLiteral(", a wpisano tylko 1 certyfikat rezydencji w poz.134."));
}

// 132 decides who files the PIT/D; the other returns of the set learn it here: their own
// "attached to" positions are written and three of their positions recalculated.
void PitDOwner(const TPit37Call& C)
{
    TPolaFormulPIT37_18& E = *C.E;
    // Position 702 remembers whether a PIT/D was present at the last run: "2" for yes, "1" for no.
    // The costly part below runs only when this has changed or when 129 or 132 is the trigger. The
    // mark is written before the other returns are recalculated, so a later pass finds it already
    // equal.
    const QString owner = E.PITDPresent ? QStringLiteral("2") : QStringLiteral("1");
    if (C.Trigger == 132 || C.Trigger == 129 || C.T(702) != owner) {
        C.PozText(702, owner);
        // the columns of the table: this side's PIT-28, the opposite side's return and PIT-28
        const bool thisSideOwn = E.TaxpayerSide;
        // Without a PIT/D nothing is written to the other returns, but the recalculation after
        // this block still takes place, so that they notice when an attachment has gone.
        if (C.I(129) > 0 || E.PITDPresent) {
            const bool oppositeHasReturn = thisSideOwn ? (E.HasOtherPIT36 || E.HasOtherPIT37)
                                                       : (E.HasOwnPIT36 || E.HasOwnPIT37);
            QString sameP28, oppositeReturn, oppositeP28;
            // Texts left empty are still written where the target return exists. With box 2 and no
            // opposite PIT-36 or PIT-37, for instance, the opposite PIT-28 receives the empty
            // text, which replaces whatever stood there.
            if (C.Box(132, {1})) {
                oppositeReturn = QStringLiteral("001");
                oppositeP28 = QStringLiteral("001");
            } else if (C.Box(132, {2})) {
                sameP28 = QStringLiteral("001");
                if (oppositeHasReturn)
                    oppositeP28 = QStringLiteral("01");
            } else {
                sameP28 = QStringLiteral("01");
                oppositeReturn = QStringLiteral("001");
                oppositeP28 = QStringLiteral("001");
            }
            // The Own flags describe the taxpayer's returns and the Other flags the spouse's,
            // whichever side is being calculated. On the spouse's side the pairs must therefore be
            // swapped to get "same" and "opposite".
            const bool hasSameP28 = thisSideOwn ? E.HasOwnP28 : E.HasOtherP28;
            const bool hasOppositeP28 = thisSideOwn ? E.HasOtherP28 : E.HasOwnP28;
            const bool hasOppositePIT36 = thisSideOwn ? E.HasOtherPIT36 : E.HasOwnPIT36;
            const bool hasOppositePIT37 = thisSideOwn ? E.HasOtherPIT37 : E.HasOwnPIT37;
            if (hasSameP28)
                SetPozTextOf(&E, E.SideAlias(QStringLiteral("P28_16A"), thisSideOwn), 135, sameP28);
            // the returns of the person the PIT/D is tied to say where it goes: the other
            // person's returns do not tell them, whichever of them is calculated first
            const bool says = !PitDTiedToOtherPerson(&E, E.IsTaxpayerReturn);
            // At most one annual return of the opposite side is written: PIT-36 goes first, and
            // PIT-37 gets its text only if there is no PIT-36. The PIT-28 is handled separately
            // and may be written as well.
            if (says && hasOppositePIT36)
                SetPozTextOf(&E, E.SideAlias(QStringLiteral("PIT36_18"), !thisSideOwn), 318, oppositeReturn);
            else if (says && hasOppositePIT37)
                SetPozTextOf(&E, E.SideAlias(QStringLiteral("PIT37_18"), !thisSideOwn), 132, oppositeReturn);
            if (says && hasOppositeP28)
                SetPozTextOf(&E, E.SideAlias(QStringLiteral("P28_16A"), !thisSideOwn), 135, oppositeP28);
        }
        // Must come after the writes above, because the recalculated rules read the "attached to"
        // positions. For PIT-37 the list means 133, 129 and 130: the last two read 133 through
        // OwnAttachmentCount.
        const auto recalc = [&E](bool Present, const QString& Symbol, bool Own, std::vector<int> Ns) {
            if (Present)
                CalcFieldsOf(&E, E.SideAlias(Symbol, Own), Ns, true, true);
        };
        const std::vector<int> pit36 = {319, 308, 309};
        const std::vector<int> pit37 = {133, 129, 130};
        const std::vector<int> pit28 = {136, 131, 132};
        // Each side recalculates the PIT-36 and PIT-37 of the other side only, never those of its
        // own. The PIT-28 returns of both persons are recalculated from either side.
        if (E.SpouseSide) {
            recalc(E.HasOwnPIT36, QStringLiteral("PIT36_18"), true, pit36);
            recalc(E.HasOwnPIT37, QStringLiteral("PIT37_18"), true, pit37);
        }
        recalc(E.HasOwnP28, QStringLiteral("P28_16A"), true, pit28);
        if (E.TaxpayerSide) {
            recalc(E.HasOtherPIT36, QStringLiteral("PIT36_18"), false, pit36);
            recalc(E.HasOtherPIT37, QStringLiteral("PIT37_18"), false, pit37);
        }
        recalc(E.HasOtherP28, QStringLiteral("P28_16A"), false, pit28);
    }
    if (!E.FullContext && C.AnyBox(6) && C.Box(132, {1, 2}) && C.I(129) > 0)
        C.Msg(TMessageKind::Error, QStringLiteral("Niepotrzebnie zaznaczono kwadrat w poz.") + C.L(132) + QStringLiteral(" skoro w poz.")
                     + C.L(129) + QStringLiteral(" jest ") + QString::number(C.I(129)) + QStringLiteral("."));
    if ((E.PITDTaxpayerPresent || E.PITDSpousePresent) && C.Box(132, {2}))
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(132)
                     + QStringLiteral(" niepotrzebnie zaznaczono kwadrat 2 skoro wybrano \"separację\"."));
}

// 133: the code of the return that carries the PIT/D when it is not this one.
void PitDCarrier(const TPit37Call& C)
{
    const TPolaFormulPIT37_18& E = *C.E;
    // The first chain deals with boxes marked by hand. A mark in 133 is meaningful only when 132
    // has box 1 or 2 and 129 is not 1; otherwise the position is cleared. With box 1 in 132 and 1
    // in 129, for example, this return files the PIT/D itself and 133 is emptied.
    if (C.Joint() && C.Box(133, {2, 3})) {
        C.Msg(TMessageKind::Error, QStringLiteral("Niepotrzebnie zaznaczono kwadrat 2 lub 3 w poz.") + C.L(133) + QStringLiteral(" skoro w poz.")
                     + C.L(6) + QStringLiteral(" zaznaczono jeden z kwadratów 2 lub 3."));
    } else if (C.Box(132, {1, 2}) && C.I(129) != 1) {
        if (C.Box(132, {1}) && C.I(129) == 0 && C.AnyBox(6) && C.Box(133, {2, 3}))
            C.Msg(TMessageKind::Error, QStringLiteral("Podatnik może składać wraz z PIT-37 tylko formularz PIT-28. Załącznik PIT/D może "
                                    "dołączyć tylko do tego PIT-37 lub do PIT-28. Należy zaznaczyć pierwszy kwadrat w poz.")
                         + C.L(133) + QStringLiteral("."));
    } else {
        // Must be read before the clearing, or the message could no longer tell that a box had
        // been there.
        const bool hadBox = C.AnyBox(133);
        C.Set({});
        if (hadBox)
            C.Msg(TMessageKind::Error, QStringLiteral("Niepotrzebnie zaznaczono kwadrat w poz.") + C.L(133) + QStringLiteral("."));
    }
    if (C.Checking() && !C.AnyBox(133)
        && ((C.Box(6, {1, 2, 3}) && C.Box(132, {1, 2})) || (C.Box(6, {4}) && C.Box(132, {1}) && C.I(129) == 0)))
        C.Msg(TMessageKind::Error, QStringLiteral("Nie zaznaczono kwadratu w poz.") + C.L(133) + QStringLiteral("."));

    // When the PIT/D is part of the set, the choice is derived from the returns found there and
    // replaces what the first chain left.
    if (E.PITDPresent) {
        const bool taxpayer = E.TaxpayerSide;
        if (C.Box(132, {1})) {
            // Box 1 in 132 keeps the PIT/D with the same person, so only that person's PIT-28 can
            // carry it. If neither flag is set, the choice already made stays.
            if (taxpayer ? E.HasOwnP28 : E.HasOtherP28)
                C.Set({1});
            else if (taxpayer ? E.InSetP28 : E.InSetP28Spouse)
                C.Set({});
        } else if (C.Box(132, {2})) {
            // the return of the opposite side that files the PIT/D
            const bool hasPIT37 = taxpayer ? E.HasOtherPIT37 : E.HasOwnPIT37;
            const bool hasPIT36 = taxpayer ? E.HasOtherPIT36 : E.HasOwnPIT36;
            const bool hasP28 = taxpayer ? E.HasOtherP28 : E.HasOwnP28;
            const bool inSet = taxpayer ? (E.InSetP28Spouse || E.InSetPIT36Spouse || E.InSetPIT37Spouse)
                                        : (E.InSetP28 || E.InSetPIT36 || E.InSetPIT37);
            // Tried in the order PIT-37, PIT-36, PIT-28. An annual return is passed over when its
            // own 132 or 318 has box 1 or 2, as it then sends the PIT/D elsewhere too. So an
            // opposite PIT-37 with box 1 in 132, no PIT-36 and a PIT-28 give box 1 here.
            if (hasPIT37 && !C.BoxOf(E.SideAlias(QStringLiteral("PIT37_18"), !taxpayer), 132, {1, 2}))
                C.Set({3});
            else if (hasPIT36 && !C.BoxOf(E.SideAlias(QStringLiteral("PIT36_18"), !taxpayer), 318, {1, 2}))
                C.Set({2});
            else if (hasP28)
                C.Set({1});
            else if (inSet || C.Trigger == 132)
                C.Set({});
        } else if (C.I(129) == 0 || C.Trigger == 132) {
            C.Set({});
        }
    } else if (E.HasPITD) {
        C.Set({});
    }
}

// 134, 234, 334: the other person's identifier, name and tax office when the PIT/D goes
// with that person's return, taken from the returns of the set where they are there.
void OtherPersonData(const TPit37Call& C)
{
    const TPolaFormulPIT37_18& E = *C.E;
    const int n = C.No;
    // Trimming matters beyond looks: two empty parts would otherwise give a single blank, and the
    // isEmpty test below would take it for a found name.
    const auto joined = [&C](const QString& Alias, int First, int Second) {
        return (C.TOf(Alias, First) + QStringLiteral(" ") + C.TOf(Alias, Second)).trimmed();
    };
    if (C.Box(132, {2})) {
        QString value;
        // The PIT-28 is only a first source: if there is a PIT-36 or PIT-37, its data replaces the
        // value, even with an empty text.
        if (E.HasOwnP28) {
            const QString& p28 = E.OwnP28Alias;
            value = n == 134 ? C.TOf(p28, 1) : n == 234 ? joined(p28, 7, 8) : C.TOf(p28, 5);
        }
        if (E.HasOwnPIT36 || E.HasOwnPIT37) {
            const QString& ret = E.OwnReturnAlias;
            // A return with no box marked in 6 is treated like one taxed alone. That decides
            // whether 1, 11 and 12 are read, or the second person's 2, 24 and 25; box 4 leads to
            // the second group.
            const bool alone = C.BoxOf(ret, 6, {1}) || !C.BoxOf(ret, 6, {1, 2, 3, 4});
            if (n == 134)
                value = C.TOf(ret, alone ? 1 : 2);
            else if (n == 234)
                value = alone ? joined(ret, 11, 12) : joined(ret, 24, 25);
            else
                value = C.TOf(ret, 9);
        }
        // Nothing found means nothing written, so data typed by hand survives.
        if (!value.isEmpty())
            C.Text(value);
    } else {
        C.Text(QString());
    }
    if (C.Checking() && C.Empty(134) && C.Empty(234) && C.Empty(334) && C.Box(132, {2}) && C.I(129) == 0
        && C.Box(6, {1}))
        C.Msg(TMessageKind::Error, MissingPositionText(C.L(n)));
    // The three positions share this function, but only 134 holds an identifier, so its kind is
    // checked there alone.
    if (n == 134)
        CheckTaxIdKind(C.E, 134, 0, QStringLiteral("małżonka"), false, 1);
    if (C.Checking() && C.Box(132, {2}) && !C.Box(6, {4}) && C.Empty(n))
        C.Msg(TMessageKind::Error, MissingPositionText(C.L(n)));
    if (!C.Box(132, {2}) && !C.Empty(n) && !C.Box(6, {4}))
        C.Msg(TMessageKind::Error, QStringLiteral("Niepotrzebnie wypełniono poz.") + C.L(n) + QStringLiteral(" lub nie zaznaczono kwadratu 2 w poz.")
                     + C.L(132) + QStringLiteral("."));
}

} // namespace

// Positions 1, 2 and 9 are finished inside the switch; 11 to 36 continue below it. Anything else,
// 10 included, returns false and is left to the other rule functions.
bool Pit37IdentityChecks(const TPit37Call& C)
{
    const bool R = C.E->CalcReasons == 0;
    const int n = C.No;
    switch (n) {
    case 1:
        CheckTaxIdMarks(C.E, 1, 13, C.E->TaxpayerSide ? QStringLiteral("podatnika") : QStringLiteral("małżonka"), true,
                             201, 202);
        return true;
    case 2: {
        CheckTaxIdMarks(C.E, 2, 26, QStringLiteral("małżonka"), C.Joint(), 203, 204);
        if (C.Empty(2))
            return true;
        const QString id = C.T(2).trimmed();
        // Both identifiers are compared without dashes and blanks, so that a different way of
        // writing the same number does not hide the repetition.
        if (WithoutDashesAndBlanks(id) == WithoutDashesAndBlanks(C.T(1)))
            C.Msg(TMessageKind::Error, QStringLiteral("Identyfikator podatkowy małżonka jest taki sam jak podatnika. Należy poprawić "
                                    "identyfikator podatkowy podatnika lub małżonka."));
        if (R && C.Box(6, {1, 4}))
            C.Msg(TMessageKind::Error, QStringLiteral("Wpisano identyfikator podatkowy ") + GetIdentifierKindName(id)
                         + QStringLiteral(" małżonka w poz.") + C.L(2)
                         + QStringLiteral(". Należy usunąć identyfikator podatkowy małżonka lub zaznaczyć kwadrat 2 lub 3 "
                                          "w poz.")
                         + QStringLiteral("6") + QStringLiteral("!"));
        return true;
    }
    case 9:
        if (C.Checking() && C.Empty(9))
            C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(9) + QStringLiteral(" nie wpisano nazwy urzędu."));
        return true;
    default:
        break;
    }
    // The birth date is filled in before the checks below, because those test the same position
    // for being empty.
    if (n == 13)
        BirthDateFromId(C, 1);
    if (n == 26)
        BirthDateFromId(C, 2);
    if (n >= 11 && n <= 23)
        TaxpayerAddress(C, R);
    else if (n >= 24 && n <= 36)
        SpouseData(C, R);
    return n >= 11 && n <= 36;
}

bool Pit37HeaderRules(const TPit37Call& C)
{
    TPolaFormulPIT37_18& E = *C.E;
    switch (C.No) {
    case 5: {
        // A target of 0 means that the date stays as it is. An empty position starts with the
        // first day of the tax year, but a present PIT/O has the last word: its date, or that same
        // first day if it has none, is taken whenever it differs from the target or, failing that,
        // from the date already entered.
        double target = C.Empty(5) ? FirstDayOfTaxYear() : 0;
        if (E.PITOPresent) {
            double fromPitO = GetPozDateOf(&E, E.PITOAlias, 3);
            if (fromPitO == 0)
                fromPitO = FirstDayOfTaxYear();
            if (fromPitO != (target != 0 ? target : GetPozDate(&E, 5)))
                target = fromPitO;
        }
        if (target != 0)
            C.SetDate(target);
        const int year = C.Year();
        if (year != 0 && year != 2012)
            C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(5) + QStringLiteral(" wpisano nieprawiłowy rok. Formularz służy do rozliczenia ")
                         + QStringLiteral("2012") + QStringLiteral(" roku."));
        return true;
    }
    case 6: {
        const QString before = C.T(6);
        // On the spouse's side, or when the set holds one of these other annual returns, box 1 is
        // forced over any choice of the user. Only without them is an unmarked 6 reported, either
        // while Checking is on or once one of the listed amounts is filled.
        if (E.SpouseSide || E.HasOtherPIT37 || E.HasOtherPIT36 || E.HasOwnPIT36) {
            C.Set({1});
        } else if (!C.AnyBox(6) && (C.Checking() || !C.Sum({37, 42, 45, 50, 55}).isZero())) {
            C.Msg(TMessageKind::Hint, QStringLiteral("Nie zaznaczono kwadratu w poz.") + C.L(6) + QStringLiteral("!"));
        }
        // The field links are rebuilt only if the choice differs from the one at entry or 6 itself
        // is the trigger. The old links have to be cleared before the new ones are set up.
        if (C.T(6) != before || C.Trigger == 6) {
            E.ClearFieldLinks();
            E.InitFieldLinks();
        }
        return true;
    }
    case 8:
        if (C.Box(8, {1}) && C.Box(6, {1, 4}))
            C.Msg(TMessageKind::Hint, QStringLiteral("Nie należy zaznaczać kwadratu w poz.") + C.L(8) + QStringLiteral("."));
        return true;
    case 10:
        if (C.Checking() && !C.Box(10, {1, 2}))
            C.Msg(TMessageKind::Error, QStringLiteral("Nie zaznaczono kwadratu w poz.") + C.L(10) + QStringLiteral("."));
        return true;
    default:
        return false;
    }
}

// Returns true for a listed position whether or not a message was added; the result says who
// handles the position, not whether it is correct.
bool Pit37AttachmentRules(const TPit37Call& C)
{
    switch (C.No) {
    case 128: PitOCount(C); break;
    case 129: PitDCount(C); break;
    case 130: Pit2KCount(C); break;
    case 131: ResidenceCertificates(C); break;
    case 132: PitDOwner(C); break;
    case 133: PitDCarrier(C); break;
    case 134: case 234: case 334: OtherPersonData(C); break;
    case 135:
        if (!C.Empty(135))
            C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(135) + QStringLiteral(" podatnik powinien złożyć własnoręczny podpis."));
        break;
    case 136:
        if (!C.Empty(136)) {
            if (C.Box(6, {2}))
                C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(136) + QStringLiteral(" małżonek powinien złożyć własnoręczny podpis."));
            else if (C.Box(6, {1, 3, 4}))
                C.Msg(TMessageKind::Hint, QStringLiteral("Nie należy wypełniać poz.") + C.L(136) + QStringLiteral("."));
        }
        break;
    default:
        return false;
    }
    return true;
}

// The switch lists the positions that hold a spouse's amount. With a joint return or a zero amount
// they count as handled and give no message. Otherwise box 1 or 4 contradicts the amount, and if
// neither is marked the message is moved to 6, where the choice has to be made.
bool Pit37SpouseAmountCheck(const TPit37Call& C)
{
    switch (C.No) {
    case 64: case 65: case 68: case 69: case 71: case 72: case 73: case 76: case 77: case 78: case 81: case 82:
    case 83: case 86: case 92: case 94: case 98: case 109: case 111: case 113: case 392: case 309:
        break;
    default:
        return false;
    }
    if (C.Joint() || C.A(C.No).isZero())
        return true;
    if (C.Box(6, {1, 4})) {
        C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(C.No) + QStringLiteral(" niepotrzebnie wpisano kwotę małżonka lub ")
                     + QStringLiteral("w poz.") + C.L(6) + QStringLiteral(" zaznaczono nieodpowiedni kwadrat!"));
    } else {
        C.Msg(TMessageKind::Hint, QStringLiteral("Nie zaznaczono kwadratu w poz.") + C.L(6) + QStringLiteral("!"));
        C.MoveTo(6);
    }
    return true;
}

// The positions Pit37Suggest acts on: the cases of its switch.
bool Pit37Suggests(quint16 NrPola)
{
    switch (NrPola) {
    case 1: case 2:
    case 41: case 44: case 49: case 54: case 59: case 63: case 68: case 71: case 76: case 81: case 86: case 90:
    case 119:
    case 123: case 124: case 125: case 723:
    case 135: case 136:
    case 201: case 202: case 203: case 204:
        return true;
    default:
        return false;
    }
}

void Pit37Suggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    // No engine of this form's type means there is nothing to suggest, and the function leaves
    // without a message.
    auto* engine = UnitEngine<TPolaFormulPIT37_18>(PolaFormul);
    if (!engine)
        return;
    const TPit37Call C{{engine, NrPola, TriggerNo}};
    const int n = NrPola;
    switch (n) {
    case 1: case 2: {
        const QString id = C.T(n);
        if (GetIdentifierKind(id) == 2)
            C.Text(FormatTaxId(id, 0));
        break;
    }
    case 41: case 44: case 49: case 54: case 59: case 63: case 68: case 71: case 76: case 81: case 86: case 90:
    case 119: {
        const QString text = C.T(n);
        // (most are empty: told without a search)
        const qsizetype size = text.size();
        // Drops a zero fraction, so "1200,00" becomes "1200". Another two-digit ending such as
        // "1200,50" is kept and only brings up the hint, except in 63 and 90. The size is tested
        // first because the indexes count back from the end.
        if (size >= 3 && text.at(size - 3) == QLatin1Char(',') && text.at(size - 2) == QLatin1Char('0')
            && text.at(size - 1) == QLatin1Char('0'))
            C.Text(text.left(size - 3));
        else if (text.size() >= 4 && text.at(text.size() - 3) == QLatin1Char(',') && n != 63 && n != 90)
            C.Msg(TMessageKind::Hint, QStringLiteral("Uwaga! Zgodnie z ustawą kwoty zaliczek należy wpisywać zaokrąglone do pełnych "
                                    "złotych. Program umożliwia wpisanie kwot zaliczek także z groszami (dla przypadku gdy "
                                    "kwoty zostały naliczone niezgodnie z ustawą!) UWAGA! System \"e-Deklaracje\" "
                                    "przyjmuje tylko kwoty zaliczek zaokrąglone do pełnych zł!"));
        break;
    }
    case 123: case 124: case 125: case 723:
        SetOppTextResult(engine, n, TriggerNo, 125, 324, 118, 124, 123, 723);
        break;
    case 135: case 136:
        C.Text(QStringLiteral(" "));
        break;
    case 201: case 202: case 203: case 204:
        // Maps the marks to their identifier: 201 and 202 belong to position 1, 203 and 204 to
        // position 2. Pit37IdentityChecks uses the same pairs, so the two must be changed
        // together.
        SuggestIdentifierMark(engine, n, n <= 202 ? 201 : 203, n <= 202 ? 1 : 2);
        break;
    default:
        break;
    }
}
