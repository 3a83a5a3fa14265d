#pragma once

#include "base/Currency.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "formmodel/rules/TaxScale.h"

#include <QString>

#include <initializer_list>
#include <span>
#include <vector>

// The helpers through which the tax-form units compute their forms. Most take the engine
// and address a field by its position number N: the field whose Symbol is N in decimal,
// with no sub-symbol. A position that does not exist reads as 0 or empty and is not
// written; reads calculate the field first, writes and messages follow the engine's rules
// (compare in verify mode, messages only in verify mode). The rest are plain helpers:
// amount texts, rounding, number lists for orders and tax identifiers.

// Numbers of fields for calculation and tab orders.
using TWordDynArray = std::vector<quint16>;
// Field numbers of a sum or a text join.
using TFieldNos = std::vector<int>;

// ---- reading the own document -----------------------------------------------------------

// The most used reads and writes are inline: a form's routine makes hundreds of them a pass.
inline Currency GetPozAmount(TCustomFormulCalc* Engine, int N)
{
    return Engine->GetFieldAmountNo(N);
}
long double GetPozFloat(TCustomFormulCalc* Engine, int N);
inline qint32 GetPozInteger(TCustomFormulCalc* Engine, int N)
{
    return Engine->GetFieldIntegerNo(N);
}
double GetPozDate(TCustomFormulCalc* Engine, int N);
inline QString GetPozText(TCustomFormulCalc* Engine, int N)
{
    return Engine->GetFieldTextNo(N);
}
// The formula of N, else its value as text (the sub-field editors fill their edits with it).
QString GetPozFormulaOrText(TCustomFormulCalc* Engine, int N);
// The text of N without its leading blanks is empty.
bool IsPozEmpty(TCustomFormulCalc* Engine, int N);
// The set of the numbers Values (those outside 0..255 left out). Inline, so that the set of
// a list written in the code is made when the code is compiled.
inline TChoiceSet ChoiceSetOf(std::initializer_list<int> Values)
{
    // the boxes of a form are numbered from 1 to a few: they fill the first word of the set
    quint64 low = 0;
    TChoiceSet set;
    for (const int v : Values) {
        if (v >= 0 && v < 64)
            low |= quint64(1) << v;
        else if (v >= 64 && v <= 255)
            set.set(size_t(v));
    }
    return set | TChoiceSet(low);
}
inline bool IsPozInSet(TCustomFormulCalc* Engine, int N, const TChoiceSet& Set)
{
    return Engine->FieldInSetNo(N, Set);
}
// The choice set of N (a check box: its state number) holds one of Values.
inline bool IsPozInSet(TCustomFormulCalc* Engine, int N, std::initializer_list<int> Values)
{
    return IsPozInSet(Engine, N, ChoiceSetOf(Values));
}
// Part 1 the year, 2 the month, 3 the day of the date in N; 0 for an empty or bad date and
// for any other Part.
quint16 GetPozDatePart(TCustomFormulCalc* Engine, int N, int Part);
TFormulField* FindFieldNo(TCustomFormulCalc* Engine, int N);
TFormulField* FindPozSubField(TCustomFormulCalc* Engine, int N, int SubN);

// ---- writing ----------------------------------------------------------------------------

// The result of the field being calculated; 0 is written as an empty field while the
// engine's BlankZeroAmount is set.
inline void SetResultAmount(TPITFormulCalc* Engine, Currency Value)
{
    Engine->SetCurrentAmount(Engine->BlankZeroAmount, Value);
}
// The same, 0 always written as an empty field.
inline void SetResultAmountBlank(TCustomFormulCalc* Engine, Currency Value)
{
    Engine->SetCurrentAmount(true, Value);
}
void SetResultFloat(TCustomFormulCalc* Engine, long double Value);
void SetResultInteger(TPITFormulCalc* Engine, qint32 Value);
void SetResultDate(TCustomFormulCalc* Engine, double Value);
// In a suggestion pass: the proposal.
void SetResultText(TCustomFormulCalc* Engine, const QString& Text);
void SetResultSet(TCustomFormulCalc* Engine, const TChoiceSet& Set);
void LockResultState(TCustomFormulCalc* Engine, bool Flag);
TCustomFormulCalc* SkipVerify(TCustomFormulCalc* Engine, bool Flag);
bool IsResultMismatch(TCustomFormulCalc* Engine);
void MarkResultMismatch(TCustomFormulCalc* Engine, const QString& Text);
// Another field of the own document (made hidden when missing); nothing in verify mode.
void SetPozAmount(TCustomFormulCalc* Engine, int N, Currency Value);
void SetPozText(TCustomFormulCalc* Engine, int N, const QString& Text);
void SetPozDate(TCustomFormulCalc* Engine, int N, double Value);

// ---- other documents of the set (by alias) ----------------------------------------------
// Nothing is read from or written to a document that is being detached, nor by it.

Currency GetPozAmountOf(TCustomFormulCalc* Engine, const QString& Alias, int N);
qint32 GetPozIntegerOf(TCustomFormulCalc* Engine, const QString& Alias, int N);
QString GetPozTextOf(TCustomFormulCalc* Engine, const QString& Alias, int N);
double GetPozDateOf(TCustomFormulCalc* Engine, const QString& Alias, int N);
void SetPozTextOf(TCustomFormulCalc* Engine, const QString& Alias, int N, const QString& Text);
// N 0: the set has the document and neither side is being detached. Else IsPozInSet there.
bool IsPozInSetOf(TCustomFormulCalc* Engine, const QString& Alias, int N, std::initializer_list<int> Values);
bool IsPozInSetOf(TCustomFormulCalc* Engine, const QString& Alias, int N, const TChoiceSet& Set);
Currency SumPozAmountsOf(TCustomFormulCalc* Engine, const QString& Alias, const TFieldNos& Ns);
QString ConcatPozTextsOf(TCustomFormulCalc* Engine, const QString& Alias, const TFieldNos& Ns);
// The set has a document of this alias (empty: false).
bool HasDocument(TCustomFormulCalc* Engine, const QString& Alias);
bool HasSetDocumentP(TCustomFormulCalc* Engine, const QString& Alias);
// HasSetDocumentP in InSet, and the result IsPozInSetOf with N 0, with one look-up of the alias.
bool IsSetDocumentPresent(TCustomFormulCalc* Engine, const QString& Alias, bool& InSet);
// This document is an attachment of a main document of this alias.
bool HasMainDocumentP(TCustomFormulCalc* Engine, const QString& Alias);
// This document has an attachment of this alias.
bool HasSubDocument(TCustomFormulCalc* Engine, const QString& Alias);
bool HasSubDocumentP(TCustomFormulCalc* Engine, const QString& Alias);
// The engine's alias is Alias, the letters A to Z compared without regard to case.
bool IsCalcAlias(TCustomFormulCalc* Engine, const QString& Alias);
bool IsCalcAliasP(TCustomFormulCalc* Engine, const QString& Alias);
// Calculates fields Ns of the document of Alias (Force as given), after a full refresh of
// its set context when ContextFirst; with an empty Alias the own fields, not forced.
void CalcFieldsOf(TPITFormulCalc* Engine, const QString& Alias, const TFieldNos& Ns, bool Force, bool ContextFirst);
void PushPozLinksOf(TCustomFormulCalc* Engine, const QString& Alias, int N);
// 4 while the manager connects a document to a main document, else 0.
int GetCalcReasons(TCustomFormulCalc* Engine);

// ---- sums, texts and labels -------------------------------------------------------------

// EQelOverflow when the sum does not fit an amount.
Currency SumPozAmounts(TCustomFormulCalc* Engine, const TFieldNos& Ns);
Currency SumPozAmounts(TCustomFormulCalc* Engine, std::span<const int> Ns);
QString ConcatPozTexts(TCustomFormulCalc* Engine, const TFieldNos& Ns);
// The label by which messages name position N ("91a"); N in decimal when it does not exist.
QString GetPozLabel(TCustomFormulCalc* Engine, int N);
// Value with the engine's DecimalChar and ThousandChar (FormatCalcAmountText).
QString FormatCalcAmount(TPITFormulCalc* Engine, Currency Value);
// Text read with the characters of the engine's number format (ParseCalcAmountText).
Currency ParseCalcAmount(TPITFormulCalc* Engine, const QString& Text);

// ---- amount texts -----------------------------------------------------------------------

// An amount typed in a text: ",-" (or DecimalChar "-") dropped, the first "," read as the
// decimal point, leading blanks, one trailing blank or "%" and every ThousandChar ignored,
// then the number its leading characters make (0 when none); halves of 1/10000 go to even.
// EQelOverflow when the amount does not fit.
Currency ParseCalcAmountText(QString Text, QChar DecimalChar, QChar ThousandChar);
// Value with two decimals (halves away from zero) and thousands grouped; a blank groups
// when both characters are the same, a null ThousandChar does not group. A minus sign
// goes in front.
QString FormatCalcAmountText(Currency Value, QChar DecimalChar, QChar ThousandChar);

// ---- numbers ----------------------------------------------------------------------------

// 0 when A and B differ by less than 1e-7, else -1 or 1.
int CompareFloatEps(long double A, long double B);
// Value rounded (or cut, with Trunc) to the step that Decimals and Step give
// (GetRoundingDigits); EQelOverflow when it does not fit.
long double RoundCalcValue(TPITFormulCalc* Engine, int Decimals, bool Trunc, long double Value, long double Step);
// The same with the number format of the field being calculated.
long double RoundByFieldFormat(TPITFormulCalc* Engine, long double Value);
// The tax of the scale of Year on Base with the scale's error (TaxOfScale); a unit reports
// the error with the tax it computed.
TScaleTax TaxByScale(quint16 Year, Currency Base);

// ---- number lists -----------------------------------------------------------------------

// Every number of every range in order (a range runs downwards when First is above Last)
// that is not in Excluded.
void ExpandFieldRanges(const std::vector<TFieldRange>& Ranges, const TWordDynArray& Excluded, TWordDynArray& Numbers);

// The numbers of Src that are not in Excluded, in order, from Dst[0] on; Count := how many.
// Dst grows when it is too short for them.
void ExcludeFieldNumbers(const TWordDynArray& Src, const TWordDynArray& Excluded, TWordDynArray& Dst, int& Count);
void AppendFieldNumbers(TWordDynArray& Numbers, const TWordDynArray& Values);
// With Base 0, Dst[0..Count] are zeroed first. Then every number n of Src goes to the next
// place of Dst from index 0, unless n - Base lies in 0..255 and is in Set. Dst grows when
// it is too short.
void FilterFieldNumbers(TCustomFormulCalc* Engine, const TWordDynArray& Src, TWordDynArray& Dst, int Count,
                        const TChoiceSet& Set, int Base);
// Does nothing (units call it where the program once touched a range of fields).
void TouchFieldRange(TCustomFormulCalc* Engine, int FirstN, int LastN);

// ---- identifiers ------------------------------------------------------------------------

// Mode 0: trimmed, every "-" removed. Mode 10: upper-cased, only 0-9 and A-Z kept; a text
// longer than 10 keeps its first two characters and the digits of the rest. Other modes:
// the digits, and Mode 1 writes them NNN-NNN-NN-NN, Mode 2 NNN-NN-NN-NNN.
QString FormatTaxId(const QString& Text, int Mode);
// The birth date of a valid PESEL written with DateFormat (its "/" written as "-"); empty
// for anything else.
QString BirthDateFromPesel(const QString& Pesel, const QString& DateFormat);

// The identifier checks add their findings to the field being calculated (recorded in
// verify mode). Suffix names whose identifier it is ("małżonka"); a mark position (0: none)
// is the check box whose box 1 crosses out the caption "NIP" or "PESEL". Kind 1 recognises
// the identifier from its text, 2 takes it as a NIP, 3 as a PESEL. A missing identifier is
// reported only with Required and the engine's ReportChecks, and not when both captions are
// crossed out. Surrounding blanks and control characters are removed from the identifier
// position itself.
void CheckTaxId(TCustomFormulCalc* Engine, int IdN, int BirthDateN, const QString& Suffix, bool Required,
                int NipMarkN, int PeselMarkN, int Kind);
void CheckTaxIdKind(TCustomFormulCalc* Engine, int IdN, int BirthDateN, const QString& Suffix, bool Required,
                    int Kind);
void CheckTaxIdMarks(TCustomFormulCalc* Engine, int IdN, int BirthDateN, const QString& Suffix, bool Required,
                     int NipMarkN, int PeselMarkN);
// A PESEL that is not valid, and a valid one that does not match the birth date.
void CheckPeselBirthDate(TCustomFormulCalc* Engine, int PeselN, int BirthDateN, const QString& Suffix);

// ---- control ----------------------------------------------------------------------------

void SetLinksDisabled(TCustomFormulCalc* Engine, bool Flag);
void SetCalcDisabled(TPITFormulCalc* Engine, bool Flag);
// The running pass stops after the current field.
void StopCalculation(TPITFormulCalc* Engine);
void RefreshSetContext(TPITFormulCalc* Engine);
