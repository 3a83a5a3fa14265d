#pragma once

#include "efiling/sending/DeclarationSending.h"
#include "efiling/sending/DeclarationSet.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

class TFormulData;

// Questions answered from queues (message boxes with their default when the queue is empty,
// pick lists and input boxes cancelled); everything asked and reported is recorded.
class ScriptedQuestions : public TSendingQuestions {
public:
    std::deque<int> Buttons;
    std::deque<QString> Picks;   // the text to pick; a pick not in the list cancels
    std::deque<QString> Inputs;
    std::deque<QString> Memos;
    QStringList Asked;           // "box:text", "list:caption", "input:caption", "memo:caption"
    QStringList Reported;

    int MessageBox(const QString& Text, const QString& Caption, int Flags) override;
    bool InputBox(const QString& Caption, const QString& Prompt, QString& Value) override;
    int SelectFromList(const QString& Caption, const QStringList& Items, QString& Text) override;
    bool EditMemo(const QString& Caption, QString& Text) override;
    void Report(const QString& Line) override;
};

// edekxml (the command line's declaration XML) run with Args: the lines of its standard
// error; its status in Status (-1 when it did not end by itself), its standard output in Out.
QStringList RunEdekxml(const QStringList& Args, int& Status, QString* Out = nullptr);

// A set read from a fixture of tests/fixtures/edeklaracje (or another folder) and calculated.
std::unique_ptr<TDeclarationSet> LoadSet(const QString& Fixture);
// The set's main return with Alias, or its first.
TFormulData* ReturnOf(const TDeclarationSet& Set, const QString& Alias = QString());

// Writes the program's DigX/<Symbol>.DIGX: the PIT-37 definition with Script as the value of
// its first Element. The path, to be removed by the caller.
QString WriteDefinitionWithScript(const QString& Symbol, const QString& Element, const QString& Script);
// The same with a year script that never ends.
QString WriteLoopingDefinition(const QString& Symbol);

// A folder of resources/edeklaracje.
QString EDeklaracjePath(const QString& File);
// The schema file of a form symbol's return.
QString SchemaFileOf(const QString& Symbol);

// The text of every element P_n directly under the element named Parent (the first one),
// by n. Parent may be a path of names ("PIT-28A/PozycjeSzczegolowe").
std::map<int, QString> PositionsIn(const QString& Xml, const QString& Parent);
