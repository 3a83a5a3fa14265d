/*
 * Adjusts what selected positions of the return display, chosen by position number. Pit36Suggest
 * wraps the engine and the position in a call record, and its switch picks the one action for that
 * number; other numbers do nothing. Results go back as the position's text, though an advance with
 * grosze gets only a message. The note in 306 depends on Footnote4Flags, which the calculation of
 * 199-202 sets, so it reflects their latest run.
 */
#include "taxforms/main/Pit36Rules.h"

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxUnitShared.h"

#include <QStringList>

// What the return proposes to show in place of what the user typed.

namespace {

// Only text recognised as identifier kind 2 is rewritten; anything else stays as typed.
void TaxIdWithoutDashes(const TPit36Call& C)
{
    const QString id = C.T(C.No);
    if (GetIdentifierKind(id) == 2)
        C.Text(FormatTaxId(id, 0));
}

// Advances are due in whole złoty: ",00" is dropped, other grosze earn a reminder.
void AdvanceInWholeZloty(const TPit36Call& C)
{
    // "1250,00" becomes "1250", while "1250,40" stays and brings the reminder. The size test keeps
    // the index valid for short text. Positions 85 and 128 also lose ",00" but never get the
    // reminder.
    const QString text = C.T(C.No);
    if (text.endsWith(QStringLiteral(",00")))
        SetPozText(C.E, C.No, text.left(text.size() - 3));
    else if (text.size() > 3 && text.at(text.size() - 3) == QLatin1Char(',') && C.No != 85 && C.No != 128)
        C.Msg(TMessageKind::Hint, QStringLiteral("Uwaga! Zgodnie z ustawą kwoty zaliczek należy wpisywać zaokrąglone do pełnych złotych. "
                                "Program umożliwia wpisanie kwot zaliczek także z groszami (dla przypadku gdy zostały "
                                "naliczone niezgodnie z ustawą!). UWAGA! System \"e-Deklaracje\" przyjmuje tylko kwoty "
                                "zaliczek zaokrąglone do pełnych zł!"));
}

// 306: the user's note, followed by which of 199-202 were computed by footnote 4).
void Footnote4Note(const TPit36Call& C)
{
    C.E->UseValueText = true;
    QStringList labels;
    // Flag i belongs to position 199 + i, the same offset Footnote4Position uses when it stores
    // the flag.
    for (int i = 0; i < 4; ++i)
        if (C.E->Footnote4Flags[size_t(i)])
            labels << C.L(199 + i);
    const QString text = C.T(306);
    if (labels.isEmpty()) {
        C.Text(text);
        return;
    }
    QString note;
    if (labels.size() == 1) {
        note = QStringLiteral("Kwotę w poz.") + labels.front();
    } else {
        // The last label is taken out before the join so that it follows "i" just once: three
        // labels read "a, b i c".
        const QString last = labels.takeLast();
        note = QStringLiteral("Kwoty w poz.") + labels.join(QStringLiteral(", ")) + QStringLiteral(" i ") + last;
    }
    note += QStringLiteral(" obliczono z zastosowaniem przypisu 4).");
    C.Text(text.isEmpty() ? note : text + QStringLiteral("  ** ") + note);
}

} // namespace

// The positions Pit36Suggest acts on: the cases of its switch.
bool Pit36Suggests(quint16 NrPola)
{
    // Keep this list in step with the switch in Pit36Suggest, or the answer stops matching what
    // that routine does.
    switch (NrPola) {
    case 1: case 2:
    case 47: case 50: case 55: case 61: case 66: case 71: case 76: case 81: case 85: case 90: case 93: case 98:
    case 104: case 109: case 114: case 119: case 124: case 128: case 188:
    case 302: case 303: case 304: case 702:
    case 306:
    case 321: case 322: case 543: case 552: case 562: case 567: case 568: case 572: case 573: case 578: case 586:
    case 595: case 605: case 610: case 611: case 615: case 616: case 621:
    case 411: case 412: case 413: case 414:
        return true;
    default:
        return false;
    }
}

void Pit36Suggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    auto* engine = UnitEngine<TPolaFormulPIT36_18>(PolaFormul);
    if (!engine)
        return;
    // There is no working storage here, so a rule that reads Rek must not be called with this
    // record.
    const TPit36Call C{{engine, NrPola, TriggerNo}, nullptr};
    switch (NrPola) {
    case 1: case 2: TaxIdWithoutDashes(C); break;
    case 47: case 50: case 55: case 61: case 66: case 71: case 76: case 81: case 85: case 90: case 93: case 98:
    case 104: case 109: case 114: case 119: case 124: case 128: case 188:
        AdvanceInWholeZloty(C);
        break;
    case 302: case 303: case 304: case 702:
        SetOppTextResult(engine, NrPola, TriggerNo, 304, 803, 184, 303, 302, 702);
        break;
    case 306: Footnote4Note(C); break;
    case 321: case 322: case 543: case 552: case 562: case 567: case 568: case 572: case 573: case 578: case 586:
    case 595: case 605: case 610: case 611: case 615: case 616: case 621:
        C.Text(QStringLiteral(" "));
        break;
    case 411: case 412: case 413: case 414: SuggestIdentifierMark(C.E, C.No, C.No <= 412 ? 411 : 413, C.No <= 412 ? 1 : 2); break;
    default: break;
    }
}
