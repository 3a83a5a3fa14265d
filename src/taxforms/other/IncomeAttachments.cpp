/*
 * Holds the helpers that the income attachments share: tests for a document in the set, answers to
 * the numbered information requests, identifier proposals, a check for missing data and the income
 * calculation. A unit describes itself in a TAttachmentInfo, and AnswerAttachmentInfo answers from
 * it without knowing the form.
 */
#include "taxforms/other/IncomeAttachments.h"

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "taxforms/TaxUnitShared.h"

bool AttachmentInSet(TPITFormulCalc* E, const QString& Alias)
{
    return HasSetDocumentP(E, Alias) && IsPozInSetOf(E, Alias, 0, TChoiceSet());
}

bool AttachmentMainInSet(TPITFormulCalc* E, const QString& Alias)
{
    return HasMainDocumentP(E, Alias) && IsPozInSetOf(E, Alias, 0, TChoiceSet());
}

bool AnswerAttachmentInfo(const TAttachmentInfo& Info, quint8 Nr, TPITFormulCalc* E, QVariant& Answer)
{
    // Cleared first, so that true with an empty Answer means the code was handled but has no
    // value, as for 53 without its flag.
    Answer = QVariant();
    switch (Nr) {
    case 0: Answer = QStringLiteral("01"); return true;
    case 1: case 201: Answer = Info.Symbol; return true;
    case 2: Answer = Info.ShortSymbol; return true;
    case 3: Answer = Info.ShortCaption; return true;
    case 4: Answer = Info.ShortCaption + QLatin1Char(' ') + Info.Title; return true;
    case 9: Answer = QStringLiteral("01. US - Urząd skarbowy"); return true;
    case 13: Answer = QStringLiteral("Podatek dochodowy - PIT\\Załączniki"); return true;
    case 14: Answer = Info.FormVersion; return true;
    case 28: Answer = 3; return true;
    case 53:
        if (Info.Flag53)
            Answer = 1;
        return true;
    case 202:
        if (!Info.DisplaySymbol.isEmpty())
            Answer = Info.DisplaySymbol;
        return true;
    case 10:
        if (E)
            Answer = GetPozDatePart(E, Info.YearPosition, 1);
        return true;
    case 11:
        if (E) {
            QString text = Info.DescriptionPrefix;
            // The blank goes before each text but the first: prefix "A: " with texts "x" and "y"
            // gives "A: x y".
            for (size_t i = 0; i < Info.DescriptionPositions.size(); ++i)
                text += (i ? QStringLiteral(" ") : QString()) + GetPozText(E, Info.DescriptionPositions[i]);
            Answer = E->DescriptionToPChar(text);
        }
        return true;
    case 40:
        if (E && Info.RefreshContext)
            Info.RefreshContext(E);
        return true;
    default: return false;
    }
}

bool SuggestIdentifierAndMarks(TPITFormulCalc* E, int No)
{
    const QString id = GetPozText(E, 1);
    switch (No) {
    case 1:
        // An identifier of another kind gets no proposal, yet the position still counts as
        // handled.
        if (GetIdentifierKind(id) == 2)
            SetResultText(E, FormatTaxId(id, 0));
        return true;
    case 101: case 102:
        SuggestIdentifierMark(E, No, 101, 1);
        return true;
    default: return false;
    }
}

void MissingDataCheck(TPITFormulCalc* E, int N, const QString& Tail)
{
    // Outside a full check nothing is reported, so half-filled forms raise no errors.
    if (!E->ReportChecks())
        return;
    const QString text = GetPozText(E, N).trimmed();
    if (text.isEmpty() || text == QLatin1String("0"))
        E->AddMessage(TMessageKind::Error, QStringLiteral("W poz.") + QString::number(N) + Tail);
}

TAmount IncomeOf(TAmount Revenue, TAmount Costs)
{
    // Revenue 100 and costs 130 give 0; with the arguments exchanged the same call gives the loss,
    // 30.
    const TAmount income = Revenue - Costs;
    return IsPositive(income) ? income : ZeroAmount;
}
