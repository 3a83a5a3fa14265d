#pragma once

#include "formmodel/document/FormulDocList.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class QObject;
class TCustomFormulCalc;
class TFormulCalcManager;
class TFormulData;
class TZQFFile;
struct TDeclarationBlockInfo;

// The form symbols of the returns that take an attachment of form Symbol, as the new-set
// wizard's table ties them; empty when the table does not know the form. The declarations'
// library installs it at start (InstallAttachmentTable); without it every tie is taken.
using TAttachmentTakers = std::function<QStringList(const QString& Symbol)>;
void InstallAttachmentTakers(TAttachmentTakers Takers);
// Why Attachment cannot hang on Main (its form takes no such attachment, so what it holds
// would be calculated into nothing): the line names the returns that take it. Empty when
// the tie is one the table knows, or the table knows nothing of the attachment's form.
QString UntakenTie(const TFormulData* Attachment, const TFormulData* Main);
// The untaken ties of Documents to their main documents, a line each.
QStringList UntakenTies(const std::vector<TFormulData*>& Documents);
// One alias an attachment of a form takes in a set: the alias, or the pattern of its copies'
// aliases with "%n" for the copy number ("PITB_Z%n"), the most copies the returns count (0 for
// a single alias) and the aliases of the returns that take it under this alias ("PIT36_18",
// "PIT36_18_M").
struct TAttachmentAlias {
    QString Pattern;
    int MaxCopies = 0;
    QStringList Returns;
    // Of Returns, those that take it only when a married couple files them jointly (a spouse's
    // PIT/B in a PIT-36): a return one person files counts it nowhere.
    QStringList JointReturns;
};
// The aliases an attachment of form Symbol takes; empty when the table does not know the form.
// Installed beside the takers (InstallAttachmentTable); without it no alias is checked.
using TAttachmentAliases = std::function<const std::vector<TAttachmentAlias>&(const QString& Symbol)>;
void InstallAttachmentAliases(TAttachmentAliases Aliases);
// Why a return that could be filed jointly is one person's: the words of what it says so ("w
// poz. 6 zaznaczono kwadrat 1"); empty when it is filed jointly or does not say. Installed
// beside the aliases; without it no return is taken for one person's.
using TOnePersonReturn = std::function<QString(const TFormulData* Return)>;
void InstallOnePersonReturn(TOnePersonReturn OnePerson);
// What the ties of Documents (the blocks of a data text in their order, read and tied) come
// to, a pass over the set's persons and groups (TSetPersons) for each rule; Ids are the blocks'
// IDs as typed (TBatchBlock::Id), in the same order, which name the blocks (a document past
// them by its own ID). SameId: blocks typed under one ID, a line for each ID (the reader gives
// the later ones IDs of its own, and every tie to the ID goes to the first). Untaken: the ties
// to a return that does not take the attachment, as UntakenTies tells them. Unplaced: why
// attachments would be counted by no return, a line each naming the block: no MDID1, or one
// that names no block of the set; no ALIAS, or one its return takes for no attachment of its
// form, or takes only when filed jointly while one person files it; a copy whose return has no
// copy before it ("PITB_Z2" without "PITB_Z1"); an untaken tie is not told here again. Shared:
// two blocks under one alias of one return, of which the return counts one only, a line for
// each alias. UnlinkedSpouse: a spouse's return (its alias ends in "_M") in a group with no
// return of the other spouse, which is calculated as if there were none; the line advises a
// return that can be the other spouse's (one person's, not linked to a spouse's yet), or none,
// and says a link that names no block. LinkedAsOnePerson: two returns of one form on one side
// of a group of linked returns (neither, or both, with the spouse's alias: a couple copied
// from another with the wife's link left naming the first husband puts two wives beside him),
// each of which would count the other's attachments (a couple's PIT/D in both), a line for
// each pair. Of many blocks a line names the first few and their count.
struct TTieFindings {
    QStringList SameId;
    QStringList Untaken;
    QStringList Unplaced;
    QStringList Shared;
    QStringList UnlinkedSpouse;
    QStringList LinkedAsOnePerson;
    // The blocks under a shared alias: what one of them writes into another is no entry the
    // calculation replaced.
    std::vector<const TFormulData*> SharedDocuments;
    // SelfTie: a block whose MDID or LDID names itself, or a return's that names its own
    // attachment, a line for each such tie (the tie would be dropped, or leave each the other's
    // attachment).
    QStringList SelfTie;
};
TTieFindings TieFindings(const std::vector<TFormulData*>& Documents, const QStringList& Ids);
// Ties Doc, when a main document of it is itself an attachment (a PIT/Z tied to its PIT/B, a
// PIT-2K to its PIT/D, as older sets wrote them), to that attachment's returns in its place, as
// the new-set wizard ties it: an attachment's calculation looks for its return among its main
// documents, and the return's declaration takes its attachments from the documents tied to it.
void TieToReturns(TFormulData* Doc);

// Whether a document of a set takes a "[PARAM]" line of this key (upper case): what the
// document's reader takes (IsDataTextParam) and the captions the user gave the set ("UC",
// "USC", which the set's documents carry).
bool IsDocumentParam(const QString& Key);

// How OpenData reads a declaration file or a set's data text.
struct TOpenOptions {
    // The documents join those of the set instead of replacing them.
    bool Add = false;
    // The window gives each document its tab and page view.
    bool Show = false;
    // The opened documents are recalculated.
    bool Calculate = false;
    // The recalculation only suggests values, changing no typed entry.
    bool SuggestOnly = false;
};

// Why OpenData read no documents.
enum class TOpenFailure {
    None,
    NoFile,        // the file named is not there
    Unreadable,    // the file could not be read as a container of entries
    UnknownFormat, // its first entry is no block of a declaration set
    OtherProgram,  // the set is meant for another program (the user was told which)
    Cancelled,     // the user ended the open when asked about another program's set
    NoDefinition,  // a block's form definition was found nowhere and none was chosen
    NoProject,     // a definition file opened in place of data held no definition to show
    AlreadyOpen,   // some of its documents are open in the set already
};

// What an open came to: the failure and the words the user is told of it, in a message box
// in a window, on the error channel of a batch run or a bus call.
struct TOpenResult {
    TOpenFailure Failure = TOpenFailure::None;
    // The message; empty when the failure is told nothing (the user ended the open himself).
    QString Message;
    // The documents were opened, but a damaged file lost some of them: which; or attachments
    // are tied to returns that do not take them (UntakenTies).
    QString Warning;
    // Attachments tied to a return that does not take them, a line each (they are opened
    // tied as they are, so that the user can mend the set).
    QStringList UntakenTies;

    bool Ok() const { return Failure == TOpenFailure::None; }
    explicit operator bool() const { return Ok(); }
    // The flags of the message box a window shows for Message; 0 when it shows none (the
    // user chose no definition, or ended the open).
    int BoxFlags() const;
};

// How a definition project is loaded: Add, beside the open documents (else the set is closed
// first); Calculate, the new documents calculated; Show, shown in the window; KeepFolders, the
// project was looked up for a data file, whose folder is no choice of the user's.
struct TDefinitionLoadOptions {
    bool Add = false;
    bool Calculate = false;
    bool Show = false;
    bool KeepFolders = false;
};

// What the set's data text holds: AllFields, empty fields too; SysValues, the fields' system
// value texts; ExtSymbols, extended keys.
struct TSetWriteOptions {
    bool AllFields = false;
    bool SysValues = false;
    bool ExtSymbols = false;
};

// The documents of one declaration set and what loads, links, calculates and writes them:
// the set's document list, its calculation manager (which owns the documents' engines) and
// the documents themselves. No widget is involved: a batch run drives it on its own, and
// the document frame of a window owns one, showing its documents through the virtual
// members (a document's tab and page view, the window's display hold, the file dialog that
// chooses a definition nobody else could find).
//
// Its own document FormulData1 is no member of the set: it carries the set's variables
// ("DataFileName") and the caption of a new set, and every new document takes its hooks.
class TDocumentSet {
public:
    // Owner: the object a document names as its window (none for a batch run).
    explicit TDocumentSet(QObject* Owner = nullptr);
    virtual ~TDocumentSet();
    TDocumentSet(const TDocumentSet&) = delete;
    TDocumentSet& operator=(const TDocumentSet&) = delete;

    TFormulData* FormulData1() const { return m_formulData1.get(); }
    TFormulDataList& Documents() const { return *m_documents; }
    TFormulCalcManager& CalcManager() const { return *m_calcManager; }

    // ---- documents ------------------------------------------------------------------------------
    // A new, empty document of the set (Show: the window gives it its tab and page view).
    virtual TFormulData* NewDocument(bool Show);
    // Closes one document (the window: with its attachments when asked).
    virtual void CloseDocument(TFormulData* Data, bool WithAttachments);
    // Closes every document and forgets the set's variables, caption and own modified flag.
    virtual void CloseAllDocuments();
    // The documents in the order a save writes them: as they were opened, each after the
    // documents it is attached to (the window: those of its tabs first).
    virtual std::vector<TFormulData*> DocumentsInSaveOrder() const;
    // Takes the document out of the set and frees it: its engine goes, the window forgets it
    // (DocumentDropped), then the list and the set let it go.
    void DropDocument(TFormulData* Data);
    // Takes the document out of the set as DropDocument does, but hands it over alive and
    // active (a print window still showing it keeps it); nullptr when the set does not own it.
    std::unique_ptr<TFormulData> ReleaseDocument(TFormulData* Data);

    // ---- the document road ------------------------------------------------------------------
    // Opens the declaration file FileName, or, with FileName empty, the set's data text in
    // Strings (consumed): block by block, each document's definition loaded, the documents'
    // links resolved, their engines attached and, with Calculate, the opened ones
    // recalculated. Shows no message of its own failures: it returns them.
    TOpenResult OpenData(const QString& FileName, QStringList* Strings, const TOpenOptions& Options);
    // Opens the set's data text Strings (consumed) in place of every document, as OpenData
    // does, but as the same set: where it is stored (its file's name) and its caption stay,
    // and its own modified flag is Modified (what it holds now may not be what its file
    // holds). A step back in the set's history, or a set put back as it was.
    TOpenResult ReopenData(QStringList& Strings, const TOpenOptions& Options, bool Modified);
    // Reads one block (header and data text at the start of Lines) into D, loading D's
    // definition first when D has none of the block's symbol. The number of lines read; 0
    // when no definition could be had.
    int LoadBlock(TFormulData* D, const QStringList& Lines, const QString& FileName, bool Show);
    // The message for the first block of a set's data text whose definition is found neither
    // in the definitions' folders nor among the program's resources (a load would ask the user
    // for it), or of a block that names no form at all; empty when every block's is found.
    static QString UnknownDefinition(const QStringList& Strings);
    // Loads the project FileName (a file, else the program's resource of that name) into Data
    // or, without Data, into new documents (the set is closed first unless Add).
    // Returns the document of the last definition block read without damage; nullptr when
    // there is no such project.
    TFormulData* LoadDefinition(const QString& FileName, TFormulData* Data, TDefinitionLoadOptions Options);
    // Ties each document to its main and linked documents by their IDs. The lines of the
    // ties no return takes (UntakenTie) of the documents tied here.
    QStringList ResolveDocumentLinks();
    void AttachEngines();
    void AttachEngines(const std::vector<TFormulData*>& Documents);
    // Settings and engine of a document whose definition was just loaded.
    void SetUpLoadedDocument(TFormulData* Data, bool Show);
    // Calculates the documents (their links to the set renewed first), as an open with
    // Calculate does.
    void Calculate(const std::vector<TFormulData*>& Documents, bool SuggestOnly = false);
    // Each document's block into Container, or as a set's data text appended to Strings.
    void WriteSet(TZQFFile* Container, QStringList* Strings, TSetWriteOptions Options);

    // Called by OpenData once the blocks are read into the opened documents (in the order of
    // their blocks) and their engines attached, before anything is calculated: a batch run
    // keeps what was typed to tell what the calculation replaced, and answers false for a set
    // it refuses, which is then not calculated.
    std::function<bool(const std::vector<TFormulData*>& Opened)> BeforeCalculate;
    // Called by WriteSet into Strings once each document's lines are added: a batch run takes
    // them away as they come, so that a large set's text is never held whole.
    std::function<void(QStringList& Strings)> LinesWritten;
    // The set itself was changed (documents added to it), beside its documents' own marks.
    bool OwnModified = false;
    // The container being read.
    std::unique_ptr<TZQFFile> OpenContainer;

protected:
    // ---- what a window adds -----------------------------------------------------------------
    // The document leaves the set: its tab, view and every reference of the window go.
    virtual void DocumentDropped(TFormulData*) {}
    // The shown part of SetUpLoadedDocument: the tab bar, the view's scale, the display settings.
    virtual void ShowLoadedDocument(TFormulData*) {}
    // While documents load, what follows the current document waits.
    virtual void HoldDisplay() {}
    virtual void ReleaseDisplay() {}
    // The number of documents shown in tabs.
    virtual int ShownCount() const { return 0; }
    // After the documents of a declaration file were opened: the window selects a tab.
    virtual void SelectOpenedTab(bool, int) {}
    // The definition file of a block whose project was found nowhere; empty when none.
    virtual QString ChooseDefinitionFile(const QString&, const QString&) { return QString(); }
    // A file of another program: 1 ends the open, 2 opens it all the same, 0 refuses it with
    // the standard message.
    virtual int AskDedication(const QString&, QString&, QString&, const QStringList&) { return 0; }
    // A document's data were read anew into its loaded definition.
    virtual void DocumentReloaded() {}
    // Every error, not only the first, is calculated.
    virtual bool AllErrors() const { return false; }
    // A document was written: the window keeps its display settings.
    virtual void DocumentWritten(TFormulData*) {}

private:
    class TDisplayHold;
    struct TOpening;
    // The steps of OpenData.
    TOpenResult readDataText(TOpening& Open, QStringList& Strings);
    // The container's first entry read into First.
    TOpenResult readFirstEntry(const QString& FileName, QStringList& First);
    // A file whose first entry is no set's block: a definition file opens its documents.
    TOpenResult openAsDefinition(const QString& FileName, const QStringList& First, const TOpenOptions& Options);
    // Another program's set: the user opens it all the same or not.
    TOpenResult acceptDedication(const QString& FileName, TDeclarationBlockInfo& Info, const QStringList& First);
    // Every entry of the container read as a block; the warning names the entries lost.
    TOpenResult readEntries(TOpening& Open, const QStringList& First);
    // One block read into a new document of the set; the number of lines read, 0 when its
    // definition could not be had.
    int openBlock(TOpening& Open, const QStringList& Lines);
    // Some opened document is open in the set already (IDs compare as SameTextPL does).
    bool openedTwice(const TOpening& Open) const;
    // The links, engines and calculation of the opened documents.
    // The lines of the untaken ties of the documents opened.
    QStringList finishOpen(const TOpening& Open, const TOpenOptions& Options);
    // The definition of a block's project as LoadDefinition takes it: its file, else the
    // program's resource of its name; empty when there is neither. Found keeps the look-ups
    // of the open under way (none: the folders and resources are read), so that a declaration
    // file looks a project up once however many of its blocks name it.
    static QString knownDefinition(const QString& Project, QHash<QString, QString>* Found);
    static QString noDefinition(const QString& Symbol, const QString& Project);

    // Why the last block LoadBlock read no document from: its definition could not be had
    // (none found and none chosen).
    QString m_noDefinition;
    // The projects looked for during the open under way (by folders and name), or none.
    std::unique_ptr<QHash<QString, QString>> m_projectFiles;

    QObject* m_owner = nullptr;
    std::unique_ptr<TFormulData> m_formulData1;
    std::unique_ptr<TFormulDataList> m_documents;
    std::unique_ptr<TFormulCalcManager> m_calcManager;
    // The set's documents in the order they were opened; the list above only refers to them.
    // Each one's place is kept beside, so that closing one of thousands finds and unlinks it
    // at once.
    std::list<std::unique_ptr<TFormulData>> m_owned;
    std::unordered_map<const TFormulData*, std::list<std::unique_ptr<TFormulData>>::iterator> m_ownedAt;
    // The document out of the set's ownership, or nullptr when the set does not own it.
    std::unique_ptr<TFormulData> takeOwned(TFormulData* Data);
};
