#pragma once

#include "formmodel/engine/PITFormulCalc.h"
#include "taxforms/TaxAmount.h"

#include <QString>
#include <QVariant>

// What the units of the income attachments (PIT/ZG, PIT/B, PIT/Z, PIT/M) share: how they find
// their return in the set, their information answers and the identification checks.

// The document of Alias is in the set and takes part in the calculation.
bool AttachmentInSet(TPITFormulCalc* E, const QString& Alias);
// The same, and it is a main document of this attachment.
bool AttachmentMainInSet(TPITFormulCalc* E, const QString& Alias);

// The information answers of an attachment; the description (11) is Prefix and the texts of
// DescriptionPositions separated by blanks.
struct TAttachmentInfo {
    QString Symbol;          // codes 1 and 201
    QString ShortSymbol;     // 2
    QString ShortCaption;    // 3; 4 adds Title
    QString Title;
    QString DisplaySymbol;   // 202; empty: not answered
    int FormVersion = 0;     // 14
    int YearPosition = 2;    // 10
    bool Flag53 = false;     // 53 answered with 1
    QString DescriptionPrefix;
    std::vector<int> DescriptionPositions;
    void (*RefreshContext)(TPITFormulCalc*) = nullptr; // 40
};
// Answers what Info covers; false leaves Nr to the unit (Answer is then empty).
bool AnswerAttachmentInfo(const TAttachmentInfo& Info, quint8 Nr, TPITFormulCalc* E, QVariant& Answer);

// The proposals of the identifier 1 and of its marks 101 (PESEL crossed out) and 102 (NIP
// crossed out); true when No was one of them.
bool SuggestIdentifierAndMarks(TPITFormulCalc* E, int No);

// "W poz.<N>" + Tail as an error in a full check, when position N is empty or "0".
void MissingDataCheck(TPITFormulCalc* E, int N, const QString& Tail);

// Income of revenue less costs, 0 below the tolerance, and the loss the other way round.
TAmount IncomeOf(TAmount Revenue, TAmount Costs);
