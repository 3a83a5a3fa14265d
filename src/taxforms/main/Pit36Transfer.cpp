/*
 * Puts together the hints shown when an attachment is going to supply the amount of a position.
 * The functions for PIT/B and PIT/ZG share a helper that also compares the typed amount with the
 * computed one, while the others speak up only when a typed amount is still waiting for its
 * attachment. They compare Value with what position C.No holds at that moment, so they have to run
 * before the caller writes Value there.
 */
#include "taxforms/main/Pit36Rules.h"

#include "formmodel/engine/CalcHelpers.h"

// An amount that an attachment will fill in: tell the user while the attachment gives nothing
// yet but the position holds a typed amount, or (PIT/B, PIT/ZG) when the two disagree. The
// position's own write that follows must not be reported as a mismatch.

namespace {

// With 500 typed and a Value of 0 the user gets the request to fill in the attachment. With 500
// typed and a Value of 300 he gets the mismatch hint instead, and the two hints exclude each
// other.
void AnnounceCountedTransfer(const TPit36Call& C, const QString& Form, const QString& What, const QString& Suffix,
                             Currency Value, int DeclaredCountNo, int Counted)
{
    const TAmount typed = C.A(C.No);
    if (Value.isZero() && IsPositive(typed)) {
        C.Msg(TMessageKind::Hint, QStringLiteral("Do poz.") + C.L(C.No) + QStringLiteral(" zostanie przeniesiona kwota ") + What
                     + QStringLiteral(" z załącznika(-ów) ") + Form + Suffix
                     + QStringLiteral(". Proszę wypełnić załącznik(-i) ") + Form + Suffix + QStringLiteral("."));
    } else if ((Exceeds(typed, Value) || Exceeds(Value, typed)) && C.I(DeclaredCountNo) <= Counted) {
        // Exceeds is asked both ways round to catch a difference in either direction. The mismatch
        // is reported only when the attachments counted reach the declared number: with 3 declared
        // and 2 counted it stays quiet, because the computed amount may still grow.
        C.Msg(TMessageKind::Hint, QStringLiteral("Kwota w poz.") + C.L(C.No) + QStringLiteral(" jest niezgodna z obliczoną kwotą ")
                     + What + QStringLiteral(" na podstawie danych z załącznika(-ów) ") + Form + Suffix
                     + QStringLiteral("."));
    }
    // Set on every path, even when no hint was given, unlike in Announce.
    SkipVerify(C.E, true);
}

// The other attachments only announce a transfer that has not happened yet.
bool PendingTransfer(const TPit36Call& C, Currency Value)
{
    // A negative Value also passes as nothing transferred, while the counted variant tests for
    // exactly zero.
    return TAmount(Value) < AmountTolerance && IsPositive(C.A(C.No));
}

void Announce(const TPit36Call& C, const QString& Text)
{
    C.Msg(TMessageKind::Hint, Text);
    SkipVerify(C.E, true);
}

} // namespace

void AnnouncePitBTransfer(const TPit36Call& C, const QString& What, const QString& Suffix, Currency Value)
{
    // Both counts are added before the comparison with position 307.
    AnnounceCountedTransfer(C, QStringLiteral("PIT/B"), What, Suffix, Value, 307,
                            C.E->PitBCount + C.E->SpousePitBCount);
}

void AnnouncePitZGTransfer(const TPit36Call& C, const QString& What, const QString& Suffix, Currency Value)
{
    AnnounceCountedTransfer(C, QStringLiteral("PIT/ZG"), What, Suffix, Value, 312,
                            C.E->PitZGCount + C.E->SpousePitZGCount);
}

void AnnouncePitMTransfer(const TPit36Call& C, const QString& Suffix, Currency Value)
{
    if (PendingTransfer(C, Value))
        Announce(C, QStringLiteral("Do poz.") + C.L(C.No) + QStringLiteral(" zostanie przeniesiona kwota") + Suffix
                        + QStringLiteral(" z załącznika PIT/M. Proszę wypełnić załącznik PIT/M."));
}

void AnnouncePitZTransfer(const TPit36Call& C, const QString& What, const QString& Suffix, Currency Value)
{
    if (PendingTransfer(C, Value))
        Announce(C, QStringLiteral("Do poz.") + C.L(C.No) + QStringLiteral(" zostanie przeniesiona kwota ") + What
                        + QStringLiteral(" z załącznika PIT/Z") + Suffix
                        + QStringLiteral(". Proszę wypełnić załącznik PIT/Z") + Suffix + QStringLiteral("."));
}

void AnnouncePitOTransfer(const TPit36Call& C, const QString& Limit, Currency Value)
{
    if (PendingTransfer(C, Value))
        Announce(C, QStringLiteral("Do poz.") + C.L(C.No)
                        + QStringLiteral(" zostanie przeniesiona kwota odliczeń z załącznika PIT/O w "
                                         "wysokości nieprzekraczającej ")
                        + Limit + QStringLiteral(". Proszę wypełnić załącznik PIT/O."));
}

void AnnouncePitDTransfer(const TPit36Call& C, const QString& What, const QString& Limit, Currency Value)
{
    if (!PendingTransfer(C, Value))
        return;
    QString text = QStringLiteral("Do poz.") + C.L(C.No) + QStringLiteral(" zostanie przeniesiona kwota ") + What;
    // An empty Limit selects the sentence without an upper bound.
    if (Limit.isEmpty())
        text += QStringLiteral(" z załącznika PIT/D. Proszę wypełnić załącznik PIT/D.");
    else
        text += QStringLiteral(" z załącznika PIT/D w wysokości nieprzekraczającej ") + Limit
                + QStringLiteral(". Proszę wypełnić załącznik PIT/D.");
    Announce(C, text);
}
