#pragma once

#include "base/Currency.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/engine/PITUnitManager.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <map>
#include <ostream>
#include <memory>
#include <utility>
#include <vector>

// The program-wide unit registry set aside for the guard's life and put back after: a test of
// forms without a unit of their own stays one in a process where another test registered the
// units, which no test can undo.
class WithoutTaxUnits {
public:
    WithoutTaxUnits()
    {
        if (TPITUnitManager* units = PITUnitManager())
            m_units = std::exchange(*units, TPITUnitManager());
    }
    ~WithoutTaxUnits()
    {
        if (TPITUnitManager* units = PITUnitManager(); units && m_units.Count() > 0)
            *units = std::move(m_units);
    }
    WithoutTaxUnits(const WithoutTaxUnits&) = delete;
    WithoutTaxUnits& operator=(const WithoutTaxUnits&) = delete;

private:
    TPITUnitManager m_units;
};

// A declaration set as the document window holds it: documents made from the program's
// embedded definitions, their engines made by one calculation manager, and recalculations
// run the way the window runs them after an edit. The set starts with one return of the form
// Symbol under the alias Alias.
class TaxFormSet {
public:
    TaxFormSet(const QString& Symbol, const QString& Alias);
    ~TaxFormSet();
    TaxFormSet(const TaxFormSet&) = delete;
    TaxFormSet& operator=(const TaxFormSet&) = delete;

    // A document of the form Symbol under Alias, attached to Main when one is given; a second
    // return of the set is linked with the first.
    TFormulData* Add(const QString& Symbol, const QString& Alias, TFormulData* Main = nullptr);
    // The return made by the constructor.
    TFormulData* Return() const { return m_return; }
    TCustomFormulCalc* Calc(TFormulData* Doc = nullptr) const;
    // The unit of Doc computes nothing: what the test typed into it stays, so that a rule of
    // another document can be tested on amounts the attachment itself would never give.
    void Freeze(TFormulData* Doc);

    TFormulField* Field(TFormulData* Doc, int N) const;
    TFormulField* Field(int N) const { return Field(m_return, N); }

    // Values as the user types them, without a recalculation.
    void Put(TFormulData* Doc, std::initializer_list<std::pair<int, const char*>> Values);
    void Put(std::initializer_list<std::pair<int, const char*>> Values) { Put(m_return, Values); }
    // Check boxes of a position as the user ticks them (the position's other boxes cleared).
    void Tick(TFormulData* Doc, int N, std::initializer_list<int> Boxes);
    void Tick(int N, std::initializer_list<int> Boxes) { Tick(m_return, N, Boxes); }
    // The window's recalculation after the user typed Text into position N of Doc.
    void Edit(TFormulData* Doc, int N, const QString& Text);
    void Edit(int N, const QString& Text) { Edit(m_return, N, Text); }
    // A full recalculation of the document with nothing edited.
    void Recalc(TFormulData* Doc = nullptr);
    // The verification run: results are compared with what the positions hold, not written.
    void Verify(TFormulData* Doc = nullptr);
    // The recalculation the all-errors mode runs: every check reported.
    bool ReportChecks = false;

    QString Text(TFormulData* Doc, int N) const;
    QString Text(int N) const { return Text(m_return, N); }
    // What the position shows: its proposal when it has one, else its value.
    QString Shown(int N) const;
    Currency Amount(TFormulData* Doc, int N) const;
    Currency Amount(int N) const { return Amount(m_return, N); }
    // The messages of a position as "kind:text" (kinds as the message list stores them:
    // 6 notice, 7 error, 8 hint, 9 severe error).
    QStringList Messages(TFormulData* Doc, int N) const;
    QStringList Messages(int N) const { return Messages(m_return, N); }
    QStringList DocumentMessages(TFormulData* Doc = nullptr) const;

    TFormulCalcManager* Manager() const { return m_manager.get(); }

private:
    void Run(TFormulData* Doc, bool Verify, bool Checks);

    std::vector<std::unique_ptr<TFormulData>> m_docs;
    std::unique_ptr<TFormulCalcManager> m_manager;
    TFormulData* m_return = nullptr;
};

// Everything a calculation leaves in Docs of Set, one line each: every field's value, proposal,
// error and messages, each document's own messages and its data text as a save writes it.
QStringList CalculatedState(const TaxFormSet& Set, const std::vector<TFormulData*>& Docs);

// An amount written as the tests write amounts: "1234.56" ("" is 0); anything else stops the test.
Currency Zl(const char* Text);

// A message as Messages() lists it.
QString Notice(const QString& Text);
QString Error(const QString& Text);
QString Hint(const QString& Text);
QString Severe(const QString& Text);

// Checks of a whole return. Positions as listed show exactly these texts.
using TShownTexts = std::vector<std::pair<int, const char*>>;
void ExpectShown(const TaxFormSet& Set, const TShownTexts& Expected);
// The same for another document of the set.
void ExpectShown(const TaxFormSet& Set, TFormulData* Doc, const TShownTexts& Expected);
// No message anywhere in the return but the ones listed (position -> messages), and no
// position left disagreeing with what the verification run computes for it.
void ExpectOnlyMessages(const TaxFormSet& Set, const std::map<int, QStringList>& Expected);
// The same for another document of the set.
void ExpectOnlyMessages(const TaxFormSet& Set, TFormulData* Doc, const std::map<int, QStringList>& Expected);

// The link names of every field link of an engine, one line each.
QString AllLinkNames(TCustomFormulCalc* Calc);
// The block of a written set text ([BEGINDATA] .. [ENDDATA]) that holds the line Line (letter
// case ignored): a set with attachments writes one block per document, and the same position
// numbers recur in them.
QStringList WrittenBlock(const QStringList& Out, const QString& Line);
// Positions of Doc with their kind (a TFieldDataType) and, for amounts, their decimals.
struct ExpectedKind {
    std::vector<std::pair<int, int>> Ranges;
    int Kind;
    int Decimals;  // amounts only
};
void CheckPositions(const TaxFormSet& Set, TFormulData* Doc, const std::vector<ExpectedKind>& Table);

// The real program, built beside the test executables (build/<tree>/src/app/Tavo2012NG).
QString ProgramPath();
// Runs the program's batch road on a copy of the fixture: DTX, DTXOUT and HIDE plus
// Switches; the lines written, or one line saying what failed. Errors takes what the run
// wrote on standard error.
QStringList RunProgramBatch(const QString& Fixture, const QStringList& Switches, int* Status = nullptr,
                            QString* Errors = nullptr);
// The same on a data text given as its bytes.
QStringList RunProgramBatchOn(const QByteArray& Text, const QStringList& Switches, int* Status = nullptr,
                              QString* Errors = nullptr);
// Expects each "position=value" among the written lines; a line may go on with options after
// a comma (the advances carry the text they show: "55=11495.00,\"vv=11 495\"").
void ExpectLines(const QStringList& Out, std::initializer_list<const char*> Lines);

// Readable failures.
inline void PrintTo(const QString& Text, std::ostream* Out)
{
    *Out << '"' << Text.toStdString() << '"';
}
