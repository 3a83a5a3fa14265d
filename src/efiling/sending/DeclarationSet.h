#pragma once

#include "sets/BatchRun.h"
#include "sets/BatchText.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class TFormulCalcManager;
class TFormulData;

// A declaration set read without windows, as the batch road reads it: one document per data
// block from the program's embedded definitions, attachments hung on the return their
// "MDID" names, returns linked as their "LDID" say, every document calculated by its unit. What the command line, the tests and
// the benchmarks generate declaration XML from.
class TDeclarationSet {
public:
    TDeclarationSet();
    ~TDeclarationSet();
    TDeclarationSet(const TDeclarationSet&) = delete;
    TDeclarationSet& operator=(const TDeclarationSet&) = delete;

    // A data text (its lines) or a declaration file. False with a Polish reason in Error;
    // the documents read before the failure stay.
    bool LoadLines(const QStringList& Lines);
    bool LoadFile(const QString& FileName);
    // Calculates every document in one round, as the batch road does after loading (the
    // entries of a data text that round empties given again and calculated once more), and
    // lists in Replaced the entries the calculation replaced.
    void Calculate();
    // The check that follows the batch road's calculation (as a window runs it when it shows
    // the set): its errors and warnings, a line each.
    TCalculatedCheck Check();
    // What the set tells is narrowed to Return and the documents related to it (its
    // attachments, the returns linked to it and theirs: what its calculation sees): Findings
    // (those that refuse the set stay whole), Replaced (made by Calculate) and Check. Another
    // client's return beside it in the text adds nothing to what its declaration is told.
    void LimitTo(TFormulData* Return);

    // The documents that are no attachment, in the set's order.
    std::vector<TFormulData*> MainReturns() const;
    const std::vector<std::unique_ptr<TFormulData>>& Documents() const { return m_docs; }
    QString Error;
    // The entries of a declaration file that could not be read, each with its reason (the
    // others were read): a set with such entries is incomplete.
    QStringList Damaged;
    // What the check of a data text found (as the batch road checks it: entries not taken as
    // typed, attachments tied to a return that does not take them); of a declaration file,
    // its untaken ties only.
    QList<TBatchFindingGroup> Findings;
    // The entries of a data text that Calculate replaced, a line each (as the batch road
    // lists them).
    QStringList Replaced;

private:
    bool loadBlock(const QStringList& Lines, int& Read);
    void link();
    std::vector<TFormulData*> documents() const;

    std::unique_ptr<TFormulCalcManager> m_manager;
    std::vector<std::unique_ptr<TFormulData>> m_docs;
    // a data text's check (its blocks hold the entries as typed) and the entries as read
    std::unique_ptr<TBatchCheck> m_check;
    std::unique_ptr<TEntriesAsRead> m_asRead;
    // the documents LimitTo narrowed what is told to; none: the whole set
    std::optional<QSet<const TFormulData*>> m_within;
};
