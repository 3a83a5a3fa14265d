#pragma once

#include "base/ScopeExit.h"
#include "formmodel/engine/PITFormulCalc.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <typeinfo>
#include <vector>

// Pieces of the return units that several forms share, each fed by the positions and texts of
// its own form.

// The engine of a unit's own class, or nullptr. The engine a unit is called with is nearly
// always of exactly that class, which is told without the cost of a dynamic_cast at every field.
template <class TEngine>
TEngine* UnitEngine(TPITFormulCalc* E)
{
    if (E && typeid(*E) == typeid(TEngine))
        return static_cast<TEngine*>(E);
    return dynamic_cast<TEngine*>(E);
}

// ---- captions and texts -----------------------------------------------------------------

// The lines of a sub-field caption, joined by the captions' line-break mark.
QString CaptionLines(std::initializer_list<QString> Lines);
// A caption written with "|" where a line breaks.
QString CaptionFromBars(const QString& Text);
// The last line of the captions of sub-fields the user has to choose among.
inline const QString ChooseSubFieldLine = QStringLiteral("(wybierz właściwe podpole!)");
// "Nie wypełniono poz.<Label>."
QString MissingPositionText(const QString& Label);
// 1 January of the tax year as a date serial: what a year-only position shows by default.
double FirstDayOfTaxYear();
// "<Name> - <year of YearPosition>, <texts of NamePositions separated by blanks>", the
// description of a document in the set.
QString NameDescription(TPITFormulCalc* E, const QString& Name, int YearPosition, std::initializer_list<int> NamePositions);

// ---- attachments and sub-fields ---------------------------------------------------------

// Copies 1..10 of the PIT/ZG Pattern attached to this return, up to the first one missing:
// Any tells whether there is one, the result how many of them take part.
int CountPitZGCopies(TPITFormulCalc* E, const QString& Pattern, bool& Any);
// The lump-sum sub-fields LumpFirst + 200 .. + 203 (rounded up, in grosze) and LumpFirst + 300
// .. + 303 (the first in whole złoty, the others in grosze).
void FormatLumpSumSubFields(TPITFormulCalc* E, int LumpFirst);

// ---- messages ---------------------------------------------------------------------------

// A finding of the field being calculated; at the start of a pass, when there is no field, it
// goes on the document's message list (tagged as the engine's own, so the next round clears
// it). Recorded only while the engine verifies.
void AddUnitMessage(TCustomFormulCalc* E, TMessageKind Kind, const QString& Text);

// ---- hooks ------------------------------------------------------------------------------

// A recalculation a hook starts; the calculation bracket is closed also when it fails.
void RecalcWithinCalc(TPITFormulCalc* E);

// ---- PIT-36, PIT-37 and PIT-28 ----------------------------------------------------------

// The field links of a return that may carry the set's PIT/D stay off while the whole set is
// recalculated or while the edited position is one that says where the PIT/D goes (PIT-36
// 318, PIT-37 132, PIT-28 135, of either person); otherwise they are on.
void SetLinksForPitDOwner(TPITFormulCalc* E);

// The set's PIT/D ("PITD") is tied (MDID1) to a return (PIT-36, PIT-37 or PIT-28) of the
// other person than the one of this return (the taxpayer when TaxpayerReturn): that return
// says where the PIT/D goes, not this one. The returns of both persons read the same tie,
// whatever order they are calculated in.
bool PitDTiedToOtherPerson(TPITFormulCalc* E, bool TaxpayerReturn);

// While no return of the set says where the set's PIT/D ("PITD") goes (PIT-36 318, PIT-37
// 132, PIT-28 135, of either person, all empty) and none has aligned those marks yet (its
// hidden 705 or 702 empty, as in a data text written by hand), and the PIT/D takes part and is
// tied to one of the set's returns, the marks are made those of the tie: none on the return it
// is tied to, box 1 on the other return of the same person, box 2 on the other person's
// returns. Every return then reads the same marks whichever of them is calculated first. A
// mark the user ticks, and marks once aligned, stay as the user and the returns leave them.
// OwnState is the hidden state position of E's own return.
void AlignPitDMarksToTie(TPITFormulCalc* E, int OwnState);

// The check of the set's PIT/D (Documents[Index], alias "PITD") in a data text, read and tied,
// before it is calculated: its tie (MDID1) and the marks of where it goes (PIT-36 318, PIT-37
// 132, PIT-28 135) of the returns linked with the one it is tied to agree as
// AlignPitDMarksToTie makes them. Marks the program wrote (each return holds its hidden state
// 705 or 702 beside its mark, as a text the program wrote does) for the set as it was, with no
// PIT/D or with it tied to another of the returns, follow the tie: they are cleared with their
// states and aligned when calculated. Marks a person wrote that name another return than the
// tie are a contradiction: a line naming the PIT/D's block, its tie and each such mark, which
// refuses the text. Declared for PIT/D (DeclareReadCheck).
QStringList CheckPitDTieAgainstMarks(const std::vector<TFormulData*>& Documents, size_t Index);

// Runs Read with the calculation of E disabled, so that reading the other documents of the
// set does not calculate this one; the state is restored also when Read fails.
template <class TRead>
bool WithCalcDisabled(TPITFormulCalc* E, TRead&& Read)
{
    const Finally restore{[E, wasDisabled = E->GetCalcDisabled()] { E->SetCalcDisabled(wasDisabled); }};
    E->SetCalcDisabled(true);
    return Read();
}
// The squares over the words "NIP" and "PESEL" of an identifier's box are First and First + 1
// (the first crosses out "NIP", as a PESEL was written). While neither word is struck, the word
// the identifier typed in IdPosition does not name is proposed struck, for N, one of the two.
// A square the person cleared holds no strike: a click on a struck word, made to type the
// number it names, takes the strike back, and the other word is then struck by what is typed.
void SuggestIdentifierMark(TPITFormulCalc* E, int N, int First, int IdPosition);
// The links of the identification of a return that has the spouse's column (positions 1-36):
// this person's links, and the spouse's too in a joint taxpayer's return whose spouse files
// no return of their own; the boxes of the method of taxation (6) for the spouse are editable
// only in a joint return. OtherPersonPos takes the identifier as a complement key.
void InitJointReturnLinks(TPITFormulCalc* E, bool TaxpayerReturn, bool SpouseFilesOwn, int OtherPersonPos);
// The hook that offers to copy the taxpayer's address (14-23) to the spouse's (27-36).
void AskCopyAddressToSpouse(TPITFormulCalc* E);

// The employee-cost limit that the lump sums met so far allow, in the order they are met:
// Pick (Kind) with 0 to 3 for the lump sums a to d (one employment, several, one with
// commuting, several with commuting). The limit only grows, and a second amount of a
// one-employment kind makes it the limit of several employments. Kind is the limit's kind
// (1 to 4; 0 before any Pick), L its amount in złoty (-1 before any Pick).
struct TEmployeeCostLimitPick {
    int Year = 0;
    int Kind = 0;
    long double L = -1;
    void Pick(int LumpSum);
};
