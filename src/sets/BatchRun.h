#pragma once

#include "sets/BatchText.h"
#include "sets/DocumentSet.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>


// What the check of a set's data text (TBatchCheck) and its calculation passed over: the
// check's findings, the entries the calculation replaced, and the status a batch run gives.
struct TBatchReadReport {
    QList<TBatchFindingGroup> Findings;
    QStringList Replaced;
    // What the headings name the text by (TBatchCheck::Source).
    QString Source;

    // 1 when an attachment is tied to a return that does not take it, 2 when an entry was not
    // taken as typed, else 0.
    int Status() const;
    // Every finding under its heading, a line each, the replaced entries last.
    QStringList Lines() const;
};

class TFormulCalcManager;

// The entries of a data text as its documents took them, noted just before the calculation:
// an entry the calculation changed was replaced by it. The blocks and entries are the check's
// (TBatchCheck::Typed), which must outlive this.
class TEntriesAsRead {
public:
    // The entries of Check's blocks (TBatchCheck::Typed); those of blocks under a shared alias
    // are left out (what one copy writes into the other is the finding of the alias).
    void Note(const std::vector<TFormulData*>& Documents, const TBatchCheck& Check);
    // The entries the calculation emptied are given again over what it computed, as a saved
    // set holds its computed positions when the user types into it: a rule that empties an
    // entry when a position it depends on changes (the advances paid, when the children's
    // advances of a PIT/M come in) then sees no change the user never made. True when any was
    // given again (the set is to be calculated once more).
    bool GiveBackEmptied();
    // Entries the calculation replaced, a line each: the position is computed, and what was
    // typed there is lost. Compared as values, so a data text written by the program reads
    // back with none. Manager holds the documents' engines, which tell where an entry goes;
    // with Within, the entries of these documents only.
    QStringList Replaced(const TFormulCalcManager& Manager, const QSet<const TFormulData*>* Within = nullptr) const;
    // The heading the replaced entries are listed under; Source names the data text
    // (TBatchCheck::Source).
    static QString ReplacedHeading(const QString& Source);
    // The documents noted.
    const std::vector<TFormulData*>& Opened() const { return m_opened; }

private:
    // Value is the system text, Text the value text.
    struct TGiven {
        TFormulData* Document;
        const TBatchBlock* Block;
        const TBatchEntry* Entry;
        QString Value;
        QString Text;
    };
    std::vector<TFormulData*> m_opened;
    TBatchBlockNames m_names;
    std::vector<TGiven> m_given;
};

// What the check a window runs when it shows a calculated set finds, as its error panel lists
// it: every engine of Manager verifies its document, and each error and warning on Documents
// and their fields is a line ("błąd - Blok 2 (PIT38_8, ID=AKCJE) poz. 30: ...", each document
// named by its block, as the check of its data text names it: Names), fields in the order of
// their labels; notices are left out, and so are unreadable entries (the check of the data
// text lists them). The batch road (after CALC) and the declaration XML tool list them.
struct TCalculatedCheck {
    QStringList Errors;
    QStringList Warnings;
    // The headings the lines are listed under; FileName is the set's file.
    static QString ErrorsHeading(const QString& FileName);
    static QString WarningsHeading(const QString& FileName);
};
TCalculatedCheck CheckCalculatedSet(TFormulCalcManager& Manager, const std::vector<TFormulData*>& Documents,
                                    const TBatchBlockNames& Names);
// The same over every document of Set.
TCalculatedCheck CheckCalculatedSet(TDocumentSet& Set, const TBatchBlockNames& Names);
// For the tools that print a calculated set (printexport, pageshot): its check listed on
// standard error, warnings and then errors under their headings (FileName the set's text).
// True when it found errors.
bool ListCalculatedCheck(TDocumentSet& Set, const QString& FileName, const TBatchBlockNames& Names);

// Opens a set's data text (Lines, consumed) into Set as the batch road reads it: the check
// of a user's data text first (a cut set is refused, TOpenFailure::Unreadable, and nothing is
// read), its findings on the documents read; with Options.Calculate the set is calculated
// (unless a finding of status 1 refuses it: it is read and not calculated), and the entries
// that calculation emptied are given again over its results and the set calculated once
// more, as if typed into the saved set. An entry still changed then is one
// the calculation replaces. Report, when given, is filled. Check, when given, is the check
// made of these Lines (a caller that writes the set back keeps it, for RestoreTyped); else
// one is made here.
TOpenResult OpenBatchText(TDocumentSet& Set, QStringList& Lines, const TOpenOptions& Options,
                          TBatchReadReport* Report = nullptr, TBatchCheck* Check = nullptr);

// The batch steps of the command line over one document set, in their order: DTX loads the
// data text into the set (calculated with CALC), DTXOUT writes the set's data text. A failed
// step is told on standard error (and in a message box unless Hidden) and sets the exit
// status; a data text that could not be read whole leaves the output as it was. What the
// reader and the calculation pass over in silence is listed on standard error: entries read
// only up to a blank, positions the form does not have, entries the calculation replaced, and,
// after CALC, the findings of the set's check.
class TBatchRun {
public:
    explicit TBatchRun(bool Hidden) : m_hidden(Hidden) {}

    // DTX: the data text loaded into the set. True when one was loaded.
    bool Load(TDocumentSet& Set);
    // DTXOUT: the set's data text written, unless the data text of DTX could not be read;
    // then, for a set loaded with CALC, its check (as a window runs it when it is shown), its
    // findings listed on standard error. The check comes after the output is written, so it
    // never changes what is written.
    void Write(TDocumentSet& Set);
    // 1 when a batch step failed (input not read, output not written); 3 when the check of a
    // calculated set found errors; 2 when the data text held entries that were not taken as
    // typed (unreadable, read only up to a blank, a position the form lacks, replaced by the
    // calculation); else 0. Each is listed on standard error.
    int ExitCode() const { return m_exitCode; }

    // How the set's data text is made for DTXOUT: the set's own writer unless given (a
    // window saves through its frame). False when nothing could be saved.
    std::function<bool(QStringList& Lines)> SaveDataText;

private:
    // False when the data text could not be read whole (the failure is reported).
    bool loadDataText(TDocumentSet& Set, const QString& Name);
    void writeDataText(TDocumentSet& Set, const QString& Name);
    void checkCalculated(TDocumentSet& Set);
    // Lists Lines under Heading on standard error and raises the exit status to Status.
    void report(const QString& Heading, const QStringList& Lines, int Status);
    void failure(const QString& Text, const QString& Caption);

    bool m_hidden;
    bool m_dataRead = true;
    bool m_loaded = false;
    QString m_inputName;
    int m_exitCode = 0;
    // The check of the data text read (what it emptied is written back as typed).
    std::unique_ptr<TBatchCheck> m_check;
};
