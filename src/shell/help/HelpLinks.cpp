/*
 * Sorts clicked help links by what they may do, finds and loads help archives, keeps the commands
 * that links can run, and writes text as code page 1250 HTML. ClassifyHelpLink only splits a link
 * into a kind and its parts; acting on it is left to the caller, with LoadHelpArchive for an
 * archive and FindHTMLCommand for a command. The command list is shared by the whole process, so a
 * command must be registered before a link asks for it.
 */
#include "HelpLinks.h"

#include "base/Cp1250.h"
#include "base/Folders.h"
#include "base/HTAFile.h"
#include "base/QelUtils.h"
#include "base/Resources.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <utility>
#include <vector>

namespace {

bool hasHtaExtension(const QString& Name)
{
    return QFileInfo(Name).suffix().compare(QLatin1String("hta"), Qt::CaseInsensitive) == 0;
}

// The viewer shows pages of the open document under its own scheme; "hta:/page" is the
// member "page".
QString stripViewerScheme(const QString& Link)
{
    if (Link.startsWith(QLatin1String("hta:"), Qt::CaseInsensitive)) {
        QString rest = Link.mid(4);
        while (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        return rest;
    }
    return Link;
}

std::vector<std::pair<QString, THTMLCommandProc>>& commands()
{
    static std::vector<std::pair<QString, THTMLCommandProc>> list;
    return list;
}

} // namespace

bool IsSafeMemberName(const QString& Name)
{
    if (Name.isEmpty())
        return false;
    QString n = Name;
    // Backslashes count as separators, so "a\..\b" fails just as "a/../b" does. A name such as
    // "a..b.htm" passes, since only a whole part ".." is refused.
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.startsWith(QLatin1Char('/')) || (n.size() >= 2 && n[1] == QLatin1Char(':')))
        return false;
    const QStringList parts = n.split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (part == QLatin1String(".."))
            return false;
    // A scheme ("file:", "javascript:") is no member name either.
    const qsizetype colon = n.indexOf(QLatin1Char(':'));
    return colon < 0;
}

bool IsSafeArchiveName(const QString& Name)
{
    return !Name.isEmpty() && !Name.contains(QLatin1Char('/')) && !Name.contains(QLatin1Char('\\'))
        && !Name.contains(QLatin1Char(':')) && Name != QLatin1String("..") && hasHtaExtension(Name)
        && !Name.startsWith(QLatin1String(".."));
}

THelpLink ClassifyHelpLink(const QString& Link)
{
    THelpLink r;
    // The kind starts as Refused, so an early return that sets no kind refuses the link.
    r.Url = Link;
    const QString text = Link.trimmed();
    if (text.isEmpty())
        return r;
    // Taken before QUrl reads the text, so the arguments stay as written: "cmd:open?a=1?b" gives
    // "open" and "a=1?b". The prefix must be in lower case.
    if (text.startsWith(QLatin1String("cmd:"))) {
        const QString rest = text.mid(4);
        const qsizetype q = rest.indexOf(QLatin1Char('?'));
        r.Kind = THelpLinkKind::Command;
        r.CommandName = q < 0 ? rest : rest.left(q);
        r.Args = q < 0 ? QString() : rest.mid(q + 1);
        return r;
    }
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")
        || scheme == QLatin1String("mailto")) {
        r.Kind = url.isValid() ? THelpLinkKind::Shell : THelpLinkKind::Refused;
        return r;
    }
    QString local;
    if (scheme == QLatin1String("hta"))
        local = stripViewerScheme(text);
    else if (scheme.isEmpty())
        local = text;
    else
        return r; // file:, javascript:, a drive letter ...
    if (local.startsWith(QLatin1Char('#'))) {
        r.Kind = THelpLinkKind::Internal;
        r.Anchor = GetUrlAnchor(local);
        return r;
    }
    const QString document = GetUrlDocument(local);
    qsizetype sep = document.indexOf(QLatin1Char('/'));
    if (sep < 0)
        sep = document.indexOf(QLatin1Char('\\'));
    // "info.hta/p.htm" names another archive and its page "p.htm"; "info.hta/" leaves the page
    // empty, which is allowed. When the first part lacks the extension, the whole name is taken as
    // a page of the open archive.
    if (sep > 0 && hasHtaExtension(document.left(sep))) {
        const QString archive = document.left(sep);
        const QString page = document.mid(sep + 1);
        if (!IsSafeArchiveName(archive) || (!page.isEmpty() && !IsSafeMemberName(page)))
            return r;
        r.Kind = THelpLinkKind::Archive;
        r.ArchiveName = archive;
        r.Page = page;
        r.Anchor = GetUrlAnchor(local);
        return r;
    }
    if (!IsSafeMemberName(document))
        return r;
    r.Kind = THelpLinkKind::Internal;
    r.Page = document;
    r.Anchor = GetUrlAnchor(local);
    return r;
}

THelpSource LoadHelpArchive(tHTAFile& Archive, const QString& Name)
{
    Archive.Clear();
    Archive.FileName = Name;
    if (Name.isEmpty())
        return THelpSource::None;
    auto loadFile = [&](const QString& Path) {
        Archive.LoadFromFile(Path);
        // Set again after loading, so that the archive carries the name asked for and not the path
        // it was read from.
        Archive.FileName = Name;
    };
    if (QFileInfo(Name).isAbsolute()) {
        if (!QFileInfo(Name).isFile())
            return THelpSource::None;
        loadFile(Name);
        // The comparison needs GetProgramDir() to end in "/". A file in a folder below it, HTML/
        // included, counts as OtherFile when named by its absolute path.
        const bool own = QFileInfo(Name).absolutePath() + QLatin1Char('/') == GetProgramDir();
        return own ? THelpSource::ProgramFile : THelpSource::OtherFile;
    }
    // A relative name with folder parts never reaches outside the program's folders.
    if (IsSafeArchiveName(QFileInfo(Name).fileName()) && IsSafeMemberName(Name)) {
        for (const QString& folder : {GetProgramDir(), GetProgramDir() + QStringLiteral("HTML/")}) {
            if (QFileInfo(folder + Name).isFile()) {
                loadFile(folder + Name);
                return THelpSource::ProgramFile;
            }
        }
    }
    // A relative name that failed the checks above skips the folders, but is still looked up here
    // and in the resources by its last part alone.
    if (QIODevice* mem = GetMemFile(QFileInfo(Name).fileName())) {
        Archive.LoadFromStream(mem);
        Archive.FileName = Name;
        return THelpSource::MemFile;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (LoadRCDataStream(QFileInfo(Name).fileName(), buffer)) {
        buffer.close();
        // Reopened so that reading starts at the first byte of what was just written.
        buffer.open(QIODevice::ReadOnly);
        Archive.LoadFromStream(&buffer);
        Archive.FileName = Name;
        return THelpSource::Resource;
    }
    return THelpSource::None;
}

void RegisterHTMLCommand(const QString& Name, THTMLCommandProc Proc)
{
    commands().emplace_back(Name, std::move(Proc));
}

THTMLCommandProc FindHTMLCommand(const QString& Name)
{
    // The command is returned as a copy, so a caller can still run it after the list has changed.
    for (const auto& [name, proc] : commands())
        if (name.compare(Name, Qt::CaseInsensitive) == 0)
            return proc;
    return {};
}

void ClearHTMLCommands()
{
    commands().clear();
}

QByteArray ToCp1250Html(const QString& Text)
{
    QByteArray out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        // ASCII passes unchanged, markup signs included, so Text must already be HTML.
        if (c.unicode() < 0x80) {
            out += char(c.unicode());
            continue;
        }
        char32_t code = c.unicode();
        QString one(c);
        // A surrogate pair is one character: D83D DE00 becomes "&#128512;", and i moves past both
        // halves. Without this each half would be handled as a character of its own.
        if (c.isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, Text[i + 1]);
            one += Text[++i];
        }
        bool ok = true;
        const QByteArray b = WideToCp1250(one, &ok);
        if (ok && b.size() == 1)
            out += b;
        else
            out += "&#" + QByteArray::number(quint32(code)) + ';';
    }
    return out;
}
