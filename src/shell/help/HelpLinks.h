#pragma once

#include <QString>

#include <functional>
#include <memory>

class TFrame_HTML;
class tHTAFile;

// What a link clicked in a help page does. Links are read as URLs, never searched for
// substrings: only http, https, ftp and mailto reach the desktop; "cmd:" names a program
// command (run only from the program's own pages); "archive.hta/page#anchor" opens another
// help archive; a relative name is a page of the open archive or folder. Everything else
// (file:, other schemes, absolute paths, names climbing out with "..") is refused.
enum class THelpLinkKind { Internal, Shell, Command, Archive, Refused };

struct THelpLink {
    THelpLinkKind Kind = THelpLinkKind::Refused;
    QString Url;
    QString CommandName, Args; // Command
    QString ArchiveName, Page, Anchor; // Archive (Page and Anchor also for Internal)
};

// Link is the text of the link as written (or as the viewer resolved it, with the viewer's
// own "hta:" scheme for pages of the open document).
THelpLink ClassifyHelpLink(const QString& Link);

// True for a member or page name that stays inside its archive or folder: relative, no ".."
// part, no drive letter, no scheme.
bool IsSafeMemberName(const QString& Name);
// True for an archive name taken from a link: a plain file name ending in ".hta".
bool IsSafeArchiveName(const QString& Name);

// Where an archive was found; commands run only from the program's own archives.
enum class THelpSource { None, ProgramFile, Resource, MemFile, OtherFile };

// Fills Archive from the first source that holds Name: a file beside the program, in its
// HTML/ folder, the named in-memory stream called after the file-name part of Name, the
// program's data resource of that name. An absolute Name (the program's own callers only,
// never a link) is read from that file. Throws the archive's Polish messages for damaged
// content; None when no source holds it.
THelpSource LoadHelpArchive(tHTAFile& Archive, const QString& Name);

// The HTML command registry: named program commands that "cmd:" links run.
using THTMLCommandProc = std::function<void(TFrame_HTML* Frame, const QString& Args)>;
void RegisterHTMLCommand(const QString& Name, THTMLCommandProc Proc);
// The first registration of Name (letter case ignored); empty when there is none.
THTMLCommandProc FindHTMLCommand(const QString& Name);
// Takes every registration out (tests).
void ClearHTMLCommands();

// Text as code page 1250 HTML: characters the code page cannot hold become character
// references (&#NNNN;), so that nothing is lost.
QByteArray ToCp1250Html(const QString& Text);
