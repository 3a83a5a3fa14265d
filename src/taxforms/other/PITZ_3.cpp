/*
 * Fills and checks one PIT/Z attachment from the person's return, from their first PIT/B and from
 * what is typed on the form. RefreshPitZContext works out whose copy this is and which return and
 * PIT/B serve it, and keeps that in the engine. PitZCalc then checks the set for field 0 and hands
 * other numbers to FieldRule, whose rules read those flags and earlier results, so the context has
 * to be fresh before a calculation. RegisterPITZ_3 gives these functions to the program.
 */
#include "taxforms/other/PITZ_3.h"

#include "formmodel/engine/CalcHelpers.h"
#include "taxforms/TaxAmount.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/TaxUnitShared.h"
#include "taxforms/other/IncomeAttachments.h"

#include <memory>

namespace {

using E_t = TPolaFormulPITZ_3;

TAmount A(E_t* E, int N)
{
    return GetPozAmount(E, N);
}

QString T(E_t* E, int N)
{
    return GetPozText(E, N);
}

bool Has(E_t* E, int N)
{
    return !T(E, N).isEmpty();
}

// Typed, not Value, picks the setter. With revenue 100 and costs 100 the income is 0 and still
// goes through SetResultAmount, because the revenue was filled in.
void WriteIf(E_t* E, bool Typed, TAmount Value)
{
    if (Typed)
        SetResultAmount(E, Value);
    else
        SetResultAmountBlank(E, Value);
}

// Revenue or costs (PIT/B position From) taken over from the person's first PIT/B.
void TransferFromPitB(E_t* E, int N, int From, const QString& What)
{
    const TAmount v = GetPozAmountOf(E, E->PitBAlias, From);
    const TAmount current = A(E, N);
    // The hint tells the user that the amount is about to change. A rise, say from 300 to 500, is
    // announced whatever the count; a fall from 500 to 300 only when the PIT/B count is at most 5.
    // The amount is written in both cases.
    if ((Exceeds(current, v) && E->PitBCount <= 5) || Exceeds(v, current))
        E->AddMessage(TMessageKind::Hint, QStringLiteral("Do poz.") + GetPozLabel(E, N) + QStringLiteral(" zostanie przeniesiona kwota ") + What
                             + QStringLiteral(" z załącznika PIT/B. Proszę wypełnić załącznik PIT/B."));
    SkipVerify(E, true);
    SetResultAmountBlank(E, v);
}

QString WhatOf(int N)
{
    return N == 6 || N == 23 ? QStringLiteral("przychodu") : QStringLiteral("kosztów");
}

// Part B (6, 7) when the return says part B is this person's.
void PartBTransfer(E_t* E, int N)
{
    // Without a PIT/B or a PIT-36 the typed amounts stay. Mark 39 brings the PIT/B amounts here,
    // mark 40 sets zero as they then belong to part C, and with neither mark the field is left
    // alone.
    if (!E->PitBInSet || !E->HasPit36)
        return;
    if (E->Mine(39))
        TransferFromPitB(E, N, N == 6 ? 52 : 53, WhatOf(N));
    else if (E->Mine(40))
        SetResultAmountBlank(E, ZeroAmount);
}

// Part C (23, 24).
void PartCTransfer(E_t* E, int N)
{
    if (!E->PitBInSet || !(E->HasPit36 || E->HasPit36L))
        return;
    const int from = N == 23 ? 52 : 53;
    const int box = E->JointSpouse ? 2 : 1;
    // On a PIT-36 the person's box of position 40 decides, on a PIT-36L box 1 of position 21.
    // Zeroing further down applies to a PIT-36 alone, when position 39 places the business in part
    // B.
    const bool partC = E->HasPit36 ? IsPozInSetOf(E, E->ReturnAlias, 40, {box})
                                   : !E->JointSpouse && IsPozInSetOf(E, E->ReturnAlias, 21, {1});
    if (partC)
        TransferFromPitB(E, N, from, WhatOf(N));
    else if (E->HasPit36 && IsPozInSetOf(E, E->ReturnAlias, 39, {box}))
        SetResultAmountBlank(E, ZeroAmount);
}

// Year (2) and the year of the exemption (27) taken from the return.
void TakeFromReturn(E_t* E, int N)
{
    QString text;
    // The exemption year is in 41 for the owner of the return and in 42 for a joint spouse, and is
    // read only if that person's box of position 40 is set. A spouse with a PIT-36 of their own
    // has JointSpouse false and so reads 41.
    if (E->HasPit36) {
        if (N == 2)
            text = GetPozTextOf(E, E->ReturnAlias, 5);
        else if (!E->JointSpouse && IsPozInSetOf(E, E->ReturnAlias, 40, {1}))
            text = GetPozTextOf(E, E->ReturnAlias, 41);
        else if (E->JointSpouse && IsPozInSetOf(E, E->ReturnAlias, 40, {2}))
            text = GetPozTextOf(E, E->ReturnAlias, 42);
        else
            return;
    } else if (E->HasPit36L) {
        if (N == 2)
            text = GetPozTextOf(E, E->ReturnAlias, 4);
        else if (IsPozInSetOf(E, E->ReturnAlias, 21, {1}))
            text = GetPozTextOf(E, E->ReturnAlias, 22);
        else
            return;
    } else {
        return;
    }
    // an empty field of the return does not wipe what was typed here
    if (!text.isEmpty() && text != T(E, N))
        SetResultText(E, text);
}

void PassStart(E_t* E)
{
    if ((E->HasPit36 || E->HasPit36L) && !E->PitBInSet)
        AddUnitMessage(E, TMessageKind::Error, QStringLiteral("Do zestawu należy załączyć także PIT/B."));
    if (E->JointSpouse && !E->ReturnAlias.isEmpty() && IsPozInSetOf(E, E->ReturnAlias, 6, {1, 4}))
        AddUnitMessage(E, TMessageKind::Error, QStringLiteral("Załączono PIT/Z małżonka a zeznanie wypełnia tylko podatnik, lub źle "
                                            "zaznaczono kwadrat w poz.6 zeznania."));
}

void FieldRule(E_t* E, int N)
{
    switch (N) {
    case 1:
        if (E->Taxpayer || E->Spouse)
            CheckTaxIdKind(E, 1, 5, E->Taxpayer ? QStringLiteral("podatnika") : QStringLiteral("małżonka"), false, 2);
        return;
    case 2:
        TakeFromReturn(E, 2);
        if (T(E, 2).isEmpty())
            E->AddMessage(TMessageKind::Error, QStringLiteral("Brak roku w poz.") + GetPozLabel(E, 2) + QStringLiteral("."));
        return;
    case 6: case 7: PartBTransfer(E, N); return;
    case 8: case 12: case 16: case 25:
        // Income is N-2 less N-1, held at zero. Revenue 100 in 6 and costs 140 in 7 give 0 in 8,
        // while the loss rule below gives 40 in 9. Both rules test the revenue, so costs alone go
        // through the blank setter.
        WriteIf(E, !A(E, N - 2).isZero(), Max0(A(E, N - 2) - A(E, N - 1)));
        return;
    case 9: case 13: case 17: case 26:
        WriteIf(E, !A(E, N - 3).isZero(), Max0(A(E, N - 2) - A(E, N - 3)));
        return;
    case 18:
        SetResultAmountBlank(E, A(E, 6));
        if (!(A(E, 18) + A(E, 19) + A(E, 20) + A(E, 21) + A(E, 22)).isZero() && E->HasPit36L)
            E->AddMessage(TMessageKind::Hint, QStringLiteral("Części B nie wypełniają podatnicy, którzy są opodatkowani na zasadach "
                                            "określonych w art.30c ustawy."));
        return;
    case 19: SetResultAmountBlank(E, A(E, 7)); return;
    case 20: WriteIf(E, Has(E, 12), A(E, 12)); return;
    case 21: WriteIf(E, Has(E, 13) || Has(E, 17), A(E, 13) + A(E, 17)); return;
    case 22: WriteIf(E, Has(E, 16), A(E, 16)); return;
    case 23: case 24: PartCTransfer(E, N); return;
    case 27:
        TakeFromReturn(E, 27);
        // The year is demanded only in a full check and only when 28 is filled in.
        if (E->ReportChecks() && T(E, 27).isEmpty() && Has(E, 28))
            E->AddMessage(TMessageKind::Error, QStringLiteral("W poz.") + GetPozLabel(E, 27)
                                 + QStringLiteral(" nie wpisano roku, w którym podatnik korzystał ze zwolnienia."));
        return;
    // 29 and 30 split one difference, so at most one of them is above zero. A loss of 300 in 26
    // against 500 in 28 gives 0 here and 200 in 30, which 31 then adds to the income of 25.
    case 29: WriteIf(E, Has(E, 26) || Has(E, 28), Max0(A(E, 26) - A(E, 28))); return;
    case 30: WriteIf(E, Has(E, 26) || Has(E, 28), Max0(A(E, 28) - A(E, 26))); return;
    case 31: WriteIf(E, Has(E, 25) || Has(E, 30), A(E, 25) + A(E, 30)); return;
    case 32: WriteIf(E, Has(E, 23), A(E, 23)); return;
    case 33: WriteIf(E, Has(E, 24), A(E, 24)); return;
    case 34: WriteIf(E, Has(E, 31), A(E, 31)); return;
    case 35: WriteIf(E, Has(E, 29), A(E, 29)); return;
    default: return;
    }
}

// The callbacks cast the engine to this type and do nothing for another one.
std::unique_ptr<TPITFormulCalc> MakePitZEngine()
{
    return std::make_unique<TPolaFormulPITZ_3>();
}

} // namespace

bool TPolaFormulPITZ_3::Mine(int N)
{
    return !ReturnAlias.isEmpty() && IsPozInSetOf(this, ReturnAlias, N, {JointSpouse ? 2 : 1});
}

void TPolaFormulPITZ_3::InitFieldLinks()
{
    // Links are made once, so Taxpayer must be set before the first call; a later change of it
    // would not alter the prefix.
    if (!FieldLinks().IsEmpty())
        return;
    const QString prefix = Taxpayer ? QStringLiteral("1") : QStringLiteral("2");
    AddFieldLinksNamed({1}, prefix, {QStringLiteral("NIP_PESEL")}, true);
    AddFieldLinks({2, 3, 4, 5}, prefix);
}

void RefreshPitZContext(TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<E_t*>(PolaFormul);
    if (!E || !E->FullContext)
        return;
    // Cleared first so that a return taken out of the set leaves no flag or alias behind.
    E->HasPit36 = E->HasPit36L = E->SpousePit36 = E->SpousePit36L = false;
    E->ReturnAlias.clear();
    E->PitBAlias.clear();
    E->Taxpayer = IsCalcAliasP(E, QStringLiteral("PITZ"));
    E->Spouse = IsCalcAliasP(E, QStringLiteral("PITZ_M"));
    E->JointSpouse = E->Spouse;
    // Returns true so that it can stand after && or in an assignment: the alias is stored only
    // when the test before it has passed.
    const auto found = [E](const char* Alias) {
        E->ReturnAlias = QLatin1String(Alias);
        return true;
    };
    if (E->Taxpayer) {
        E->HasPit36 = AttachmentMainInSet(E, QStringLiteral("PIT36_18")) && found("PIT36_18");
        // PIT-36L wins over PIT-36: it replaces the alias and clears the other flag, so the field
        // rules never see both kinds at once.
        if (AttachmentMainInSet(E, QStringLiteral("PIT36L_8"))) {
            E->HasPit36L = found("PIT36L_8");
            E->HasPit36 = false;
        }
    } else if (E->Spouse) {
        if (AttachmentMainInSet(E, QStringLiteral("PIT36_18_M")))
            E->SpousePit36 = E->HasPit36 = found("PIT36_18_M");
        else
            E->HasPit36 = AttachmentMainInSet(E, QStringLiteral("PIT36_18")) && found("PIT36_18");
        if (AttachmentInSet(E, QStringLiteral("PIT36L_8_M"))) {
            E->SpousePit36L = E->HasPit36L = found("PIT36L_8_M");
            E->HasPit36 = false;
        }
        // The spouse starts as joint, on the taxpayer's PIT-36, and stops being so once a return
        // of their own is found. This moves Mine from box 2 to box 1.
        if (E->SpousePit36 || E->SpousePit36L)
            E->JointSpouse = false;
    }
    E->PitBAlias = E->Taxpayer ? QStringLiteral("PITB_Z1") : QStringLiteral("PITB_M_Z1");
    E->PitBPresent = HasSetDocumentP(E, E->PitBAlias);
    E->PitBInSet = E->PitBPresent && IsPozInSetOf(E, E->PitBAlias, 0, TChoiceSet());
    E->PitBCount = E->PitBInSet ? GetPozIntegerOf(E, E->PitBAlias, 3) : 0;
}

void PitZCalc(quint16 NrPola, quint16, TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<E_t*>(PolaFormul);
    if (!E)
        return;
    if (NrPola == 0)
        PassStart(E);
    else
        FieldRule(E, NrPola);
}

bool PitZSuggests(quint16 NrPola)
{
    return NrPola == 1;
}

void PitZSuggest(quint16 NrPola, quint16, TPITFormulCalc* PolaFormul)
{
    if (PolaFormul && PitZSuggests(NrPola) && !GetPozText(PolaFormul, 1).isEmpty())
        SetResultText(PolaFormul, FormatTaxId(GetPozText(PolaFormul, 1), 0));
}

QVariant PitZInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16)
{
    static const TAttachmentInfo Info = [] {
        TAttachmentInfo info;
        info.Symbol = QStringLiteral("PITZ_3");
        info.ShortSymbol = QStringLiteral("PITZ");
        info.ShortCaption = QStringLiteral("PIT/Z(3)(za 2011-2012)");
        info.Title = QStringLiteral("Informacja o wysokości dochodu (straty) z pozarolniczej działalności gospodarczej, "
                                    "prowadzonej przez podatników korzystających ze zwolnienia na podstawie art.44 ust.7a  ustawy");
        info.FormVersion = -30;
        info.Flag53 = true;
        info.DescriptionPrefix = QStringLiteral("PIT/Z ");
        info.DescriptionPositions = {3, 4};
        info.RefreshContext = &RefreshPitZContext;
        return info;
    }();
    QVariant answer;
    AnswerAttachmentInfo(Info, Nr, PolaFormul, answer);
    return answer;
}

QVariant PitZUI(int, QObject*, TPITFormulCalc*, QObject*, TFormulField*)
{
    return QVariant();
}

void RegisterPITZ_3()
{
    RegisterPITUnit(&PitZCalc, &PitZSuggest, &PitZInfo, &PitZUI, &MakePitZEngine);
    // The same predicate guards PitZSuggest, so the declared positions and the ones it handles
    // stay alike.
    DeclareSuggestedPositions(QStringLiteral("PITZ_3"), &PitZSuggests);
}
