#pragma once

#include "base/Folders.h"
#include "formmodel/fields/MessageKind.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TSourceElementList;
struct TDefinitionParses;

// Reading a definition project: the Zqf container of a form's text definition, its help
// archives and other blocks, embedded in the program as the data resource <SYMBOL>_KVDDEF or
// lying beside the program as <SYMBOL>.KVDDef (the file wins). Each entry starts with a
// header line: the block kind (".DIG_" text definition, ".HTA_" and ".HTM_" help, ".INF_",
// ".DAF_", ".SCR_"), its format version and NAME=VALUE items separated by "#", up to "##".
// The reader checks the headers and hands the definitions, with the load messages their
// documents get, to the document window, which makes the documents.

struct TDefinitionMessage {
    QString Text;
    TMessageKind Kind = TMessageKind::Hint;
};

// One block of the project other than a definition, kept for the document window.
struct TProjectBlock {
    QString Kind;      // ".HTA_", ".HTM_", ".INF_", ".DAF_", ".SCR_"
    QString EntryName;
    QString Version;   // "V_1.0.0"
    QStringList Items; // the header items after the kind and version, NAME=VALUE
    QByteArray Content;
    bool Damaged = false;
    std::vector<TDefinitionMessage> Messages;  // for the documents that take the help file

    // The value of the header item Name (letter case ignored); empty when none.
    QString Item(const QString& Name) const;
};

// One ".DIG_" block: a text definition for one document.
struct TDefinitionText {
    QString EntryName;
    // The definition text after the block header, line breaks as stored: the parser reads
    // it in place, so no one pays for a list of its lines who does not ask for it.
    QString Text;
    bool UserMade = false;  // header item U=1
    QString Date;           // header item D
    bool Damaged = false;   // the container found the block damaged
    // The messages of this document in the order they arose, the earlier ones of the
    // project included.
    std::vector<TDefinitionMessage> Messages;
    // The parsed elements, made on first use and shared by every read of the same project
    // content; none for a definition made otherwise.
    std::shared_ptr<TDefinitionParses> Parses;

    // The lines of Text (SplitTextLines).
    QStringList Lines() const;
};

struct TDefinitionProject {
    bool Found = false;
    QString FileName;  // as asked for
    QString Source;    // the file read, or the resource
    QString FileId;    // the container's id: the project id of its documents
    std::vector<TDefinitionText> Definitions;
    std::vector<TProjectBlock> OtherBlocks;
    // Messages raised when no definition had been read yet and none followed.
    std::vector<TDefinitionMessage> PendingMessages;
    // The last definition read from an intact block; -1 when there is none.
    int Result = -1;
};

// The project file name of a form symbol: "<Symbol>.KVDDef".
QString DefinitionProjectName(const QString& Symbol);

// Reads the project FileName: the file itself when FileName names a folder, else the file
// of that name in ProgramDir, else the embedded resource (first "." read as "_"). Found is
// false when there is none. A container that cannot be read throws EQelError.
// Each project is unpacked once per process: a file is read again every time and unpacked
// again only when its bytes differ from those read last from the same path.
TDefinitionProject ReadDefinitionProject(const QString& FileName, const QString& ProgramDir = GetProgramDir());

// The elements of the definition's text parsed with DefaultPage for the elements that name
// no page: parsed once for every read of the same project content, then shared, so the
// documents must not change them. A definition read otherwise is parsed anew. A text the
// parser refuses throws EQelError.
std::shared_ptr<TSourceElementList> SharedDefinitionElements(const TDefinitionText& Definition, int DefaultPage);

// The symbols of the embedded definition projects, sorted.
QStringList EmbeddedDefinitionSymbols();

// False for a definition whose second line says "; status: incomplete": such a form is
// not offered to users yet. False also when the project is missing or unreadable.
bool IsDefinitionComplete(const QString& Symbol, const QString& ProgramDir = GetProgramDir());
