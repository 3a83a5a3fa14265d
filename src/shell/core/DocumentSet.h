#pragma once

#include "formmodel/FormulDocList.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class TCustomFormulCalc;
class TFormulCalcManager;
class TFormulData;
class TZQFFile;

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
    // Closes every document and forgets the set's variables and caption.
    virtual void CloseAllDocuments();
    // The documents in the order a save writes them (the window: those of its tabs first).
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
    // recalculated. True when documents were opened.
    bool OpenData(const QString& FileName, bool Add, QStringList* Strings, bool Show, bool Calculate, bool SuggestOnly);
    // Reads one block (header and data text at the start of Lines) into D, loading D's
    // definition first when D has none of the block's symbol. The number of lines read; 0
    // when no definition could be had.
    int LoadBlock(TFormulData* D, const QStringList& Lines, const QString& FileName, bool Show);
    // Loads the project FileName (a file, else the program's resource of that name) into Data
    // or, without Data, into new documents (the set is closed first unless Add). KeepFolders:
    // the project was looked up for a data file, whose folder is no choice of the user's.
    // Returns the document of the last definition block read without damage; nullptr when
    // there is no such project.
    TFormulData* LoadDefinition(const QString& FileName, TFormulData* Data, bool Add, bool Calculate, bool Show,
                                bool KeepFolders);
    void ResolveDocumentLinks();
    void AttachEngines();
    void AttachEngines(const std::vector<TFormulData*>& Documents);
    // Settings and engine of a document whose definition was just loaded.
    void SetUpLoadedDocument(TFormulData* Data, bool Show);
    // Each document's block into Container, or as a set's data text appended to Strings.
    void WriteSet(TZQFFile* Container, QStringList* Strings, bool AllFields, bool SysValues, bool ExtSymbols);

    // Why the last OpenData read no document from a block whose definition could not be had
    // (none found and none chosen); empty otherwise. A batch run, which has no dialog,
    // reports it.
    QString LoadFailure;
    // Called by OpenData once the blocks are read into the opened documents (in the order of
    // their blocks) and their engines attached, before anything is calculated: a batch run
    // keeps what was typed to tell what the calculation replaced.
    std::function<void(const std::vector<TFormulData*>& Opened)> BeforeCalculate;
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
    // The definition file of a block's project: looked for in the folders once per open of a
    // declaration file, however many of its blocks name the project.
    QString findProjectFile(const QString& Project);

    // The projects looked for during the open under way (by folders and name), or none.
    std::unique_ptr<QHash<QString, QString>> m_projectFiles;

    QObject* m_owner = nullptr;
    std::unique_ptr<TFormulData> m_formulData1;
    std::unique_ptr<TFormulDataList> m_documents;
    std::unique_ptr<TFormulCalcManager> m_calcManager;
    // The set's documents; the list above only refers to them.
    std::vector<std::unique_ptr<TFormulData>> m_owned;
};
