#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TFormulData;
class TFormulField;

// The text files of the batch road: the data text a batch run loads (DTX) and the one it
// writes (DTXOUT), code page 1250 with CR LF line ends as the other programs exchange them.
// A text written by a UTF-8 editor is recognised and read as such (see ReadBatchText).

// Name made absolute against the working directory (a plain name is looked for there).
QString ResolveBatchFileName(const QString& Name);

inline constexpr qint64 MaxBatchTextSize = qint64(64) << 20;

// A data text as read: its lines, or the Polish reason it could not be read.
struct TBatchText {
    QStringList Lines;
    // Read as UTF-8: it began with the UTF-8 byte-order mark, or it is valid UTF-8 whose
    // letters code page 1250 holds.
    bool Utf8 = false;
    // Empty when read; else why not (a missing file, a folder, over MaxBatchTextSize, an
    // empty file, not a data text, unreadable).
    QString Error;
};
// A regular file only: a pipe, a device or a socket is never opened to wait on (the window's
// open says of it what it says of a missing file, MissingFileText).
TBatchText ReadBatchText(const QString& FileName);
// What every open of a set says of a name that is no file to read: missing, or a pipe, a device
// or a socket.
QString MissingFileText(const QString& FileName);
// The same decision over bytes already read (FileName names them in messages).
TBatchText DecodeBatchText(const QByteArray& Bytes, const QString& FileName);

// Every line followed by CR LF, replacing the file safely (the previous file stays whole on
// failure). Throws EQelError when the file exists without write permission, a character
// has no code page 1250 byte (unless Replace: it is written as "?") or the file cannot be
// written.
void WriteBatchText(const QString& FileName, const QStringList& Lines, bool Replace = false);
// The same in two steps, for a text made piece by piece: each piece's lines are encoded onto
// Bytes as they come (false when a character had no code page 1250 byte and was written as
// "?"), and the whole is written as WriteBatchText with Replace writes it.
bool AppendBatchText(QByteArray& Bytes, const QStringList& Lines);
void WriteBatchBytes(const QString& FileName, const QByteArray& Bytes);

// The data-text blocks a set's lines hold, as the frame opens them one document each: the
// lines up to and with each "[ENDDATA]" (blank lines between blocks skipped), and the rest.
// Each gives its form symbol ("ProjectSymbol") for messages.
QStringList BatchBlockSymbols(const QStringList& Lines);

// The blocks of a set's data text as the reader takes them, for what the reader itself does
// not tell: each block's form symbol, whether it ends with its "[ENDDATA]" line, and its field
// lines as typed (key upper-cased as the reader looks it up, the value text the reader takes,
// the value part as written, without the program's own mark DataTextAsTyped after it).
struct TBatchEntry {
    QString Key;
    QString Text;
    QString Written;
    // The key is an extended key ("EXTSYMBOLS=1" came before the line).
    bool ExtSymbols = false;
    // The value is not quoted and text follows a blank after its first word: the reader takes
    // the first word only ("37=50 000" is read as 50).
    bool CutAtBlank = false;
    // The first item after the value that names no option ("50" of "37=96000,50"): the
    // reader passes over it, and the value is read up to the comma. Empty when none.
    QString UnknownOption;
    // The entry as it reads whole: the value up to its last unknown item in double quotes
    // ("37=\"96000,50\""); set with UnknownOption.
    QString QuotedForm;
};
// A line of a block the reader passes over: a section line the data text does not know and the
// lines under it, a line under no section ("[BEGINDATA]" alone before it), a line whose key its
// section does not take, an entry without a key.
struct TBatchUnread {
    // The line's number in the text, from 1.
    qsizetype Line = 0;
    QString Text;
    // The section line it stands under (or is), as typed; empty under none.
    QString Section;
};
// (A thousand returns' entries are held through a batch: an entry stays as small as it is.)
struct TBatchBlock {
    QString Symbol;
    bool Ended = false;
    // The block has a place its entries are read from: a "[FormulData]" line, or entry lines
    // before any section line.
    bool HasEntries = false;
    QList<TBatchEntry> Entries;
    // The ID the reader gives the block: its last "ID=" line; empty without one.
    QString Id;
    // The "[PARAM]" lines of a key that holds one value ("ID", "ALIAS") given more than once,
    // each in their order: the reader keeps the last.
    QList<TBatchEntry> Repeated;
    QList<TBatchUnread> Unread;
    // The lines with a blank around their key ("37 =84000", "ID = ULGI", " 41=5000"): under
    // "[PARAM]" those whose key without the blanks is a parameter of the block, under
    // "[FormulData]" every one, whose key the document tells a position or not. The reader takes
    // the key with its blanks, which names nothing.
    QList<TBatchUnread> BlankKeys;
    // With entries under extended keys: the keys of the block's lines, which tell the reader
    // what a key shared by several fields names (TFormulData::FieldOfTextKey).
    QSet<QString> Keys;
};
QList<TBatchBlock> BatchBlocks(const QStringList& Lines);
// "3 (PITB_11, ID=PITB)": a block by its number from 1, form symbol and ID (in double quotes
// when blanks begin or end it, "bez ID" when it has none), after "Blok" or "Bloki".
QString BatchBlockName(qsizetype Index, const QString& Symbol, const QString& Id);
// A value of a block's "[PARAM]" line as a message shows it: in double quotes when blanks
// begin or end it, or it is empty, so that what was typed shows.
QString BatchParamShown(const QString& Value);
// Why the set's text is cut (a block without its "[ENDDATA]" line: the text ends inside it,
// or another block begins inside it), naming the line meant as the block's end where one is
// mistyped ("[END DATA]", "[ENDATA]"); empty when every block is whole.
QString BatchTextCut(const QStringList& Lines, const QString& FileName);

// One field a loaded document could not take as typed: its value could not be read (error
// codes 1 to 4), or it holds a character that code page 1250 lacks.
struct TUnreadableField {
    TFormulField* Field = nullptr;
    QString FormSymbol;
    QString Label;
    QString Text;
    QString Message;
};
QList<TUnreadableField> UnreadableFields(TFormulData* Document);
// "<Document> poz. 37: "64.800,00" - <message>": the text as typed, in double quotes, a double
// quote within it doubled as the data text writes one (a finding line of the batch shows every
// typed value so); Document names its document (TBatchBlockNames).
QString UnreadableFieldLine(const QString& Document, const TUnreadableField& Field);

// "PITO_18A (PITO_Z1)": the form symbol, and the alias when it differs.
QString BatchDocumentName(const TFormulData* Document);

// What the findings of a set's data text call its documents: each by its block, as the ties'
// findings name blocks ("Blok 2 (PIT37_18, ID=ON2)", BatchBlockName), so that in a text of
// several clients every line says whose it is.
class TBatchBlockNames {
public:
    TBatchBlockNames() = default;
    // Documents in the order of their blocks; Ids the blocks' IDs as typed (TBatchBlock::Id) in
    // the same order, a document past them named by its own ID.
    explicit TBatchBlockNames(const std::vector<TFormulData*>& Documents, const QStringList& Ids = {});
    // "Blok 2 (PIT37_18, ID=ON2)"; a document of none of the blocks by its form and alias
    // (BatchDocumentName).
    QString operator()(const TFormulData* Document) const;

private:
    QHash<const TFormulData*, qsizetype> m_block;
    QStringList m_ids;
};

// One kind of what the check of a data text found: its heading, a line per entry, and the
// batch run's exit status for it (1: nothing is written; 2: entries not taken as typed).
struct TBatchFindingGroup {
    enum TKind {
        UnreadLine,
        SameId,
        SelfTie,
        UntakenTie,
        UnplacedTie,
        SharedAlias,
        UnlinkedSpouse,
        LinkedAsOnePerson,
        OnePersonTwice,
        ContraryTie,
        Unreadable,
        CutAtBlank,
        UnknownOption,
        UnknownPosition,
        RepeatedPosition
    };
    TKind Kind;
    QString Heading;
    QStringList Lines;
    int Status = 2;
    // A window opened with the text would not show it: an unreadable value stays in its field
    // as typed, with the field's error, where the user mends it; every other finding is lost
    // from sight there.
    bool HiddenInWindow() const { return Kind != Unreadable; }
};

// "z pliku NAME": the words the headings of the findings name a data text by.
QString BatchFileSource(const QString& FileName);

// The checks of a data text a user wrote, for every road that reads one (the switch DTX, the
// export, page and declaration tools, a new window over the automation): a set cut inside a
// block is refused before it is read; once its documents are read and tied, and before they
// are calculated, it lists the lines the reader passed over (a section the text does not know
// and what stands under it, lines under no section, a key its section does not take, a block
// with no "[FormulData]" line, a key with a blank around it that is a parameter or a position
// without the blank), what the documents did not take as typed (unreadable values,
// values read up to a blank or to a comma that begins no option, positions the form lacks,
// positions given more than once in a block, of which the last line holds, and so an ID), and
// the ties (TieFindings, a pass for each rule over the set's persons): blocks under one ID, a
// block tied or linked to itself, attachments tied to a return that does not take them and
// those no return would count, a spouse's return linked to no return of the other spouse, two
// returns of one form on one side of linked returns; whose the returns are by the identifiers
// typed in them (IdentityFindings: returns of two persons linked as one person's, one person's
// two returns of a form); and the ties the returns' own marks contradict (the form units'
// checks, CheckReadDocuments). A text with a finding of status 1 is calculated on no road.
// Declaration files and the clipboard are read without it.
class TBatchCheck {
public:
    TBatchCheck(const QStringList& Lines, const QString& FileName);
    // What the headings of the findings name the text by (BatchFileSource of FileName; a text
    // that came in a call names the call's argument).
    QString Source;

    // Why the set is cut (BatchTextCut); empty when whole.
    const QString& Cut() const { return m_cut; }
    const QList<TBatchBlock>& Typed() const { return m_typed; }

    // The documents of the text's blocks as read, in block order, tied to their returns and
    // not calculated yet. A choice entry that is not read whole ("0012", a box the position
    // lacks) is not taken: the position is emptied, so that neither the calculation nor the
    // declaration sees a box the report says was not read; its typed text is kept for
    // RestoreTyped. With KeepChoices (a window) it stays read up to its first bad character.
    void Read(const std::vector<TFormulData*>& Documents);
    bool KeepChoices = false;

    // Puts back what was typed into a set's data text written from the documents (one block
    // or more), so that an entry not taken as typed is written back as typed: the text of an
    // emptied choice entry, and the whole value of an entry read only in part.
    void RestoreTyped(QStringList& Lines) const;

    // What Read found, in the order a batch run lists it (the cut apart). With Within, the
    // findings that do not refuse the text (status 2) are those of these documents only; what
    // refuses it is told whole.
    QList<TBatchFindingGroup> Findings(const QSet<const TFormulData*>* Within = nullptr) const;
    // What Read's findings call the documents (each by its block).
    const TBatchBlockNames& Names() const { return m_names; }
    // The highest status of the cut and the findings (1 over 2); 0 when none.
    int Status() const;
    // An entry held a character that code page 1250 lacks.
    bool UnheldText() const { return m_unheldText; }
    // The documents under an alias another block of their return has too.
    const QSet<const TFormulData*>& SharedAlias() const { return m_sharedAlias; }

private:
    struct TEmptied {
        QString Id;
        QString Key;
        QString Text;
        // Text is the whole value as written (options included), not only its first item.
        bool Whole = false;
    };
    // Lines each of one document's entries, with the document each is of.
    struct TDocumentLines {
        QStringList Lines;
        std::vector<const TFormulData*> Of;
        void Add(const TFormulData* Document, QString Line);
        // The lines of Documents (all without them).
        QStringList Within(const QSet<const TFormulData*>* Documents) const;
    };
    QString m_cut;
    QList<TBatchBlock> m_typed;
    TBatchBlockNames m_names;
    QStringList m_unread, m_sameId, m_ties, m_unplaced, m_shared, m_unlinked, m_onePerson, m_contrary;
    TDocumentLines m_unreadable, m_cutAtBlank, m_unknownOptions, m_unknownPositions, m_repeated;
    // two returns of one form of one person (IdentityFindings)
    QStringList m_twice;
    QList<TEmptied> m_emptied;
    QSet<const TFormulData*> m_sharedAlias;
    QStringList m_selfTie;
    bool m_unheldText = false;
};

// Calls Visit for each entry of the blocks that holds in its document (with its block): the
// last line of a key, in the order of the lines; Documents in block order.
void ForEachHoldingEntry(const std::vector<TFormulData*>& Documents, const QList<TBatchBlock>& Typed,
                         const std::function<void(TFormulData*, const TBatchBlock&, const TBatchEntry&)>& Visit);

// A field the reader made for a key the form's definition does not have: no element of the
// definition, no sub-field of a position, not one the engine made (those are read-only).
bool MadeByReader(const TFormulField* Field);
// The field an entry of Block names in Document.
TFormulField* EntryField(TFormulData* Document, const TBatchBlock& Block, const TBatchEntry& Entry);
