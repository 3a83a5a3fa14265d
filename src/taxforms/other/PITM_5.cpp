/*
 * Works out the income form of a minor child and checks its entries. RefreshPitMContext first
 * tells from the engine's alias whose copy this is and which PIT-36 it belongs to, and leaves that
 * in the flags and ReturnAlias, which PitMCalc, FieldRule and InitFieldLinks then read. PitMCalc
 * passes each numbered position to FieldRule. The order handed out by PitMInfo puts the totals 24
 * to 27 after their parts, and 29 and 30 after the totals they are taken from.
 */
#include "taxforms/other/PITM_5.h"

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxAmount.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/TaxUnitShared.h"
#include "taxforms/other/IncomeAttachments.h"

#include <memory>

namespace {

using E_t = TPolaFormulPITM_5;

TAmount A(E_t* E, int N)
{
    return GetPozAmount(E, N);
}

TAmount Sum(E_t* E, std::initializer_list<int> Ns)
{
    TAmount sum;
    for (const int n : Ns)
        sum += A(E, n);
    return sum;
}

// Whole or, with choice 1 of 28, half the amount (to the nearest 1/10000 zł).
TAmount ParentsPart(E_t* E, TAmount Amount)
{
    // With choice 2, or with nothing marked yet, the whole amount counts. A total of 1000.01 is
    // halved to 500.005, which the four decimals of Currency hold exactly.
    if (!IsPozInSet(E, 28, {1}))
        return Amount;
    return Currency::fromExtended(Amount.toExtended() / 2);
}

void FieldRule(E_t* E, int N)
{
    switch (N) {
    case 1:
        if (E->TaxpayerCopy || E->SpouseCopy)
            CheckTaxIdMarks(E, 1, 5, E->TaxpayerCopy ? QStringLiteral("podatnika") : QStringLiteral("małżonka"), false,
                            101, 102);
        return;
    case 2:
        if (!E->ReturnAlias.isEmpty()) {
            // The year of the return overwrites a different year typed here. While the return has
            // none, the typed year stays.
            const QString year = GetPozTextOf(E, E->ReturnAlias, 5);
            if (!year.isEmpty() && year != GetPozText(E, 2))
                SetResultText(E, year);
        }
        // A missing year is an error only when 29 holds an amount, so a form without income raises
        // no message.
        if (GetPozText(E, 2).isEmpty() && !A(E, 29).isZero())
            E->AddMessage(TMessageKind::Error, QStringLiteral("Brak roku w poz.") + GetPozLabel(E, 2) + QStringLiteral("."));
        return;
    case 3: case 4:
        if (E->ReportChecks() && GetPozText(E, N).isEmpty())
            E->AddMessage(TMessageKind::Error, QStringLiteral("Nie wypełniono danych podatnika w poz.") + GetPozLabel(E, N) + QStringLiteral("."));
        return;
    case 5:
        if (E->ReportChecks() && GetPozDate(E, 5) == 0)
            E->AddMessage(TMessageKind::Error, QStringLiteral("W poz.") + GetPozLabel(E, 5) + QStringLiteral(" nie wpisano daty urodzenia."));
        return;
    case 7: SetResultAmountBlank(E, A(E, 6)); return;
    case 11: case 16: case 21: {
        // Position 11 is 9 less 10, and 16 and 21 follow the same pattern. With 9 = 1000 and 10 =
        // 1500 the income is 0 and not -500, because the excess goes to the loss in 12.
        const TAmount income = Max0(A(E, N - 2) - A(E, N - 1));
        if (IsPositive(A(E, N - 2)))
            SetResultAmount(E, income);
        else
            SetResultAmountBlank(E, income);
        return;
    }
    case 12: case 17: case 22: {
        // The mirror of the income: 12 is 10 less 9, so 1000 and 1500 give a loss of 500. Both
        // cases test the same position (9, 14 or 19) when they choose how to write the result.
        const TAmount loss = Max0(A(E, N - 2) - A(E, N - 3));
        if (IsPositive(A(E, N - 3)))
            SetResultAmount(E, loss);
        else
            SetResultAmountBlank(E, loss);
        return;
    }
    // The losses of 12, 17 and 22 enter none of the totals 24 to 27. In a loss year 26 is
    // therefore more than 24 less 25.
    case 24: SetResultAmount(E, Sum(E, {6, 9, 14, 19})); return;
    case 25: SetResultAmount(E, Sum(E, {10, 15, 20})); return;
    case 26: SetResultAmount(E, Sum(E, {7, 11, 16, 21})); return;
    case 27: SetResultAmount(E, Sum(E, {8, 13, 18, 23})); return;
    case 28:
        if (E->ReportChecks() && !IsPozInSet(E, 28, {1, 2}))
            E->AddMessage(TMessageKind::Hint, QStringLiteral("Nie zaznaczono kwadratu w poz.") + GetPozLabel(E, 28) + QStringLiteral("!"));
        return;
    case 29: SetResultAmount(E, ParentsPart(E, A(E, 26))); return;
    case 30:
        SetResultAmount(E, ParentsPart(E, A(E, 27)));
        // 30 is the last position of the calculation order, so the pass is stopped here.
        StopCalculation(E);
        return;
    default: return;
    }
}

std::unique_ptr<TPITFormulCalc> MakePitMEngine()
{
    return std::make_unique<TPolaFormulPITM_5>();
}

} // namespace

void TPolaFormulPITM_5::InitFieldLinks()
{
    // The links are made once and not rebuilt, so TaxpayerCopy must already be right at the first
    // call. Any copy that is not the taxpayer's gets the prefix of person 2.
    if (!FieldLinks().IsEmpty())
        return;
    const QString prefix = TaxpayerCopy ? QStringLiteral("1") : QStringLiteral("2");
    AddFieldLinksNamed({1}, prefix, {QStringLiteral("NIP_PESEL")}, true);
    AddFieldLinks({2, 3, 4, 5}, prefix);
}

// Runs on every request.
void RefreshPitMContext(TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<E_t*>(PolaFormul);
    if (!E)
        return;
    // All flags start from false on each request, so an alias or a set that has changed leaves
    // nothing behind from the request before.
    E->TaxpayerCopy = E->SpouseCopy = E->HasPit36 = E->SpousePit36 = false;
    E->ReturnAlias.clear();
    for (int n = 1; n <= 2; ++n) {
        E->TaxpayerCopy = E->TaxpayerCopy || IsCalcAlias(E, ExpandAliasNumber(QStringLiteral("PITM_Z%n"), n));
        E->SpouseCopy = E->SpouseCopy || IsCalcAlias(E, ExpandAliasNumber(QStringLiteral("PITM_M_Z%n"), n));
    }
    // Assumed for every spouse's copy, and taken back below when the spouse's own PIT-36 is found.
    // It stays true without any PIT-36, but ReturnAlias is then empty and PitMCalc skips its
    // check.
    E->JointSpouse = E->SpouseCopy;
    if (E->TaxpayerCopy) {
        E->HasPit36 = AttachmentInSet(E, QStringLiteral("PIT36_18"));
        if (E->HasPit36)
            E->ReturnAlias = QStringLiteral("PIT36_18");
    } else if (E->SpouseCopy) {
        // The spouse's own PIT-36 goes first. Only without it does the copy belong to the
        // taxpayer's PIT-36, as an attachment to a joint return.
        if (AttachmentInSet(E, QStringLiteral("PIT36_18_M"))) {
            E->SpousePit36 = E->HasPit36 = true;
            E->ReturnAlias = QStringLiteral("PIT36_18_M");
            E->JointSpouse = false;
        } else if (AttachmentInSet(E, QStringLiteral("PIT36_18"))) {
            E->HasPit36 = true;
            E->ReturnAlias = QStringLiteral("PIT36_18");
        }
    }
}

void PitMCalc(quint16 NrPola, quint16, TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<E_t*>(PolaFormul);
    if (!E)
        return;
    // Position 0 stands for the form as a whole. This is where the copy is compared with the
    // filing box of the return, since no single position of the form is at fault.
    if (NrPola == 0) {
        if (E->JointSpouse && !E->ReturnAlias.isEmpty() && IsPozInSetOf(E, E->ReturnAlias, 6, {1, 4}))
            AddUnitMessage(E, TMessageKind::Error, QStringLiteral("Załączono PIT/M małżonka a zeznanie wypełnia tylko podatnik, lub źle "
                                                "zaznaczono kwadrat w poz.6 zeznania."));
        return;
    }
    FieldRule(E, NrPola);
}

void PitMSuggest(quint16 NrPola, quint16, TPITFormulCalc* PolaFormul)
{
    if (PolaFormul)
        SuggestIdentifierAndMarks(PolaFormul, NrPola);
}

QVariant PitMInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16)
{
    static const TAttachmentInfo Info = [] {
        TAttachmentInfo info;
        info.Symbol = QStringLiteral("PITM_5");
        info.ShortSymbol = QStringLiteral("PITM");
        info.ShortCaption = QStringLiteral("PIT/M(5)(za 2011-2012)");
        info.Title = QStringLiteral("Informacja o dochodach małoletnich dzieci, podlegających łącznemu opodatkowaniu z "
                                    "dochodami rodziców w roku podatkowym");
        info.FormVersion = 50;
        info.Flag53 = true;
        info.DescriptionPrefix = QStringLiteral("PIT/M ");
        info.DescriptionPositions = {3, 4};
        info.RefreshContext = &RefreshPitMContext;
        return info;
    }();
    QVariant answer;
    // The answers common to attachments come first, and only a request they leave open reaches the
    // two orders below.
    if (AnswerAttachmentInfo(Info, Nr, PolaFormul, answer))
        return answer;
    // 101 and 102, the numbers passed to the identifier check of position 1, come right after it.
    // They are in the calculation order but not in the tab order.
    static const std::vector<TFieldRange> CalcOrder = {{1, 1}, {101, 102}, {2, 30}};
    static const std::vector<TFieldRange> TabOrder = {{1, 30}};
    if (PolaFormul && Nr == PITInfo::CalcOrder)
        PolaFormul->SetCalcOrder(CalcOrder);
    else if (PolaFormul && Nr == PITInfo::TabOrder)
        PolaFormul->SetCalcOrder(TabOrder);
    return QVariant();
}

QVariant PitMUI(int, QObject*, TPITFormulCalc*, QObject*, TFormulField*)
{
    return QVariant();
}

void RegisterPITM_5()
{
    // The engine made by MakePitMEngine has to be the class the calculation and the context
    // routine cast to, because both do nothing for any other engine.
    RegisterPITUnit(&PitMCalc, &PitMSuggest, &PitMInfo, &PitMUI, &MakePitMEngine);
}
