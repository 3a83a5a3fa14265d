/*
 * Reads a document definition from a ZQF container, taken from disk or from the program's
 * resources, into a TDefinitionProject. ReadDefinitionProject walks the entries once and sorts
 * them by the five characters they begin with: .DIG_ entries become Definitions, the other known
 * kinds OtherBlocks. Damage and odd headers become messages beside the data and do not by
 * themselves stop the reading, so Result has to be looked at before a definition is used.
 * IsDefinitionComplete does that and builds on the same reading.
 */
#include "formmodel/DefinitionProject.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelIni.h"
#include "base/QelUtils.h"
#include "base/Resources.h"
#include "base/Rounding.h"
#include "base/ZQF.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace {

const QString kNewestVersion = QStringLiteral("V_1.0.0");
// A "##" further in than this is not found, and the header then counts as bad.
constexpr qsizetype kHeaderBytes = 255;

QString damagedBlock()
{
    return QStringLiteral(
        "Blok danych w definicji dokumentu jest uszkodzony! Wielkość uszkodzenia i jego skutki nie są do przewidzenia.");
}
QString badHeader()
{
    return QStringLiteral("Nagłówek bloku danych jest niewłaściwy!");
}
QString badProjectVersion()
{
    return QStringLiteral(
        "Nagłówek wersji projektu dokumentu jest uszkodzony! Dokument może być źle lub nie być wcale wyświetlany!");
}
QString newerProjectVersion(const QString& Version)
{
    return QStringLiteral("Ta wersja programu nie zna wersji \"%1\" formatu danych projektu dokumentu. Dokument może "
                          "być źle lub nie być wcale wyświetlany!. Zalecane jest zaktualizowanie programu!")
        .arg(Version);
}
QString tamperedDefinition()
{
    return QStringLiteral("W danych z definicją dokumentu stwierdzono uszkodzenia lub celowe zmiany!");
}
QString badHelpVersion()
{
    return QStringLiteral(
        "Nagłówek wersji pliku pomocy jest uszkodzony! Tekst pomocy może być źle lub nie być wcale wyświetlany!");
}
QString newerHelpVersion(const QString& Version)
{
    return QStringLiteral("Ta wersja programu nie zna wersji \"%1\" formatu danych załączonego pliku pomocy. Tekst "
                          "pomocy może być źle lub nie być wcale wyświetlany! Zalecane jest zaktualizowanie programu!")
        .arg(Version);
}

bool isDate(const QString& Text)
{
    // The pattern checks the shape and QDate the calendar: 2023-2-3 passes, 2023-2-30 does not.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,4})-(\\d{1,2})-(\\d{1,2})$"));
    const auto m = form.match(Text);
    return m.hasMatch() && QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()).isValid();
}

// The first item of that name wins. An item without "=" is passed over, and a missing name gives
// the same empty text as an empty value.
QString itemValue(const QStringList& Items, const QString& Name)
{
    for (const QString& item : Items)
        if (item.contains(QLatin1Char('=')) && SameTextPL(ExtractNamePart(item), Name))
            return ExtractValuePart(item);
    return QString();
}

std::unique_ptr<TZQFFile> openProject(TDefinitionProject& Project, const QString& ProgramDir)
{
    const QString& name = Project.FileName;
    // No separator is added between the two, so ProgramDir has to end with one. A name that holds
    // a "/" is taken as a path, and ProgramDir is ignored.
    const QString path = name.contains(QLatin1Char('/')) ? name : ProgramDir + name;
    if (QFileInfo(path).isFile()) {
        Project.Found = true;
        Project.Source = path;
        return std::make_unique<TZQFFile>(path, false);
    }
    // Reached only when there is no such file on disk, so a file takes precedence over the
    // resource of the same name.
    const QString resource = QFileInfo(name).fileName();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!LoadRCDataStream(resource, buffer))
        return nullptr;
    Project.Found = true;
    Project.Source = QLatin1String(ProgramResourceRoot) + QLatin1Char('/') + RCDataResourceName(resource);
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    return TZQFFile::CreateFromStream(&buffer, false);
}

} // namespace

QString TProjectBlock::Item(const QString& Name) const
{
    return itemValue(Items, Name);
}

QString DefinitionProjectName(const QString& Symbol)
{
    return Symbol + QStringLiteral(".KVDDef");
}

TDefinitionProject ReadDefinitionProject(const QString& FileName, const QString& ProgramDir)
{
    TDefinitionProject project;
    project.FileName = FileName;
    const auto zqf = openProject(project, ProgramDir);
    if (!zqf)
        return project;
    project.FileId = zqf->FileId;

    // Messages go to the definition they arise with, else to the last one read, else they
    // wait for the next one.
    const auto note = [](std::vector<TDefinitionMessage>& Into, const QString& Text, quint8 Kind) {
        Into.push_back(TDefinitionMessage{Text, Kind});
    };
    while (zqf->EntryCount > 0 && !zqf->Eof()) {
        QByteArray payload;
        QBuffer sink(&payload);
        sink.open(QIODevice::WriteOnly);
        QString entryName;
        const qint64 before = zqf->GetPosition();
        zqf->ErrorCode = 0;  // each block is judged on its own
        zqf->ReadNext(&sink, entryName);
        const bool damaged = zqf->ErrorCode != 0;
        if (zqf->GetPosition() <= before)
            break;  // a container that does not move on has nothing more to give

        std::vector<TDefinitionMessage> raised;
        if (damaged)
            note(raised, damagedBlock(), 8);

        // In Cp1250 one byte is one character, so cutting the payload at a fixed length cannot
        // split a character.
        const QString head = Cp1250ToWide(payload.left(kHeaderBytes));
        static const QStringList kinds{".INF_", ".DIG_", ".DAF_", ".SCR_", ".HTA_", ".HTM_"};
        const QString kind = kinds.contains(head.left(5)) ? head.left(5) : QString();
        QString header = head;
        const qsizetype end = head.indexOf(QLatin1String("##"));
        if (end >= 0)
            header = head.left(end);
        else
            note(raised, badHeader(), 8);

        if (kind == QLatin1String(".DIG_")) {
            TDefinitionText def;
            def.EntryName = entryName;
            def.Damaged = damaged;
            def.Messages = std::move(project.PendingMessages);
            // A moved-from vector is valid but its content is not specified, so it is emptied
            // explicitly; otherwise messages might reach the next definition too.
            project.PendingMessages.clear();
            def.Messages.insert(def.Messages.end(), raised.begin(), raised.end());
            QStringList items = SplitDelimitedText(header, QLatin1Char('#'), QLatin1Char('"'));
            // A header ".DIG_V_1.0.0#D=2020-01-31#U=1" gives the items D and U, and mid(5) cuts
            // the kind off the first part, leaving V_1.0.0.
            const QString version = items.isEmpty() ? QString() : items.takeFirst().mid(5);
            // Neither an unreadable version (-2) nor a newer one stops the reading; both only
            // leave a message.
            const qint8 compared = CompareVersionStrings(version, kNewestVersion);
            if (compared == -2)
                note(def.Messages, badProjectVersion(), 8);
            else if (compared > 0)
                note(def.Messages, newerProjectVersion(version), 8);
            def.UserMade = itemValue(items, QStringLiteral("U")) == QLatin1String("1");
            def.Date = itemValue(items, QStringLiteral("D"));
            if (!isDate(def.Date))
                note(def.Messages, badProjectVersion(), 8);
            // The definition is appended further down, so the present size is its index. The last
            // undamaged one wins; a damaged one gets the extra message only while no undamaged one
            // came before it.
            if (!damaged)
                project.Result = int(project.Definitions.size());
            else if (project.Result < 0)
                note(def.Messages, tamperedDefinition(), 9);
            const qsizetype lf = payload.indexOf('\n');
            def.Lines = lf < 0 ? QStringList() : SplitTextLines(Cp1250ToWide(payload.mid(lf + 1)));
            project.Definitions.push_back(std::move(def));
            continue;
        }

        // This runs before the kind is looked at, so trouble with an entry of unknown kind is
        // reported as well.
        auto& target = project.Definitions.empty() ? project.PendingMessages : project.Definitions.back().Messages;
        target.insert(target.end(), raised.begin(), raised.end());
        if (kind.isEmpty())
            continue;  // an entry of no known kind carries nothing for us
        TProjectBlock block;
        block.Kind = kind;
        block.EntryName = entryName;
        block.Damaged = damaged;
        block.Items = SplitDelimitedText(header, QLatin1Char('#'), QLatin1Char('"'));
        block.Version = block.Items.isEmpty() ? QString() : block.Items.takeFirst().mid(5);
        // Only the help kinds have their version and date checked. These messages stay with the
        // block itself, unlike those for damage or a bad header.
        if (kind == QLatin1String(".HTA_") || kind == QLatin1String(".HTM_")) {
            const qint8 compared = CompareVersionStrings(block.Version, kNewestVersion);
            if (compared == -2)
                note(block.Messages, badHelpVersion(), 7);
            else if (compared > 0)
                note(block.Messages, newerHelpVersion(block.Version), 7);
            if (!isDate(block.Item(QStringLiteral("D"))))
                note(block.Messages, badHelpVersion(), 8);
        }
        const qsizetype lf = payload.indexOf('\n');
        block.Content = lf < 0 ? QByteArray() : payload.mid(lf + 1);
        project.OtherBlocks.push_back(std::move(block));
    }
    return project;
}

QStringList EmbeddedDefinitionSymbols()
{
    static const QLatin1String suffix("_KVDDEF");
    QStringList symbols;
    // ABC_KVDDEF is listed as ABC, whatever the letter case of the suffix.
    for (const QString& name : QDir(QLatin1String(ProgramResourceRoot)).entryList(QDir::Files))
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            symbols.append(name.left(name.size() - suffix.size()));
    symbols.sort();
    return symbols;
}

bool IsDefinitionComplete(const QString& Symbol, const QString& ProgramDir)
{
    // An EQelError from the reading means not complete; other exceptions go on to the caller.
    try {
        const TDefinitionProject project = ReadDefinitionProject(DefinitionProjectName(Symbol), ProgramDir);
        // Result is negative when no undamaged definition was found, and must not serve as an
        // index then.
        if (project.Result < 0)
            return false;
        const QStringList& lines = project.Definitions[size_t(project.Result)].Lines;
        // The mark has to be on the second line after the header line; a definition of fewer than
        // two lines counts as complete.
        return !(lines.size() >= 2
                 && lines[1].trimmed().startsWith(QLatin1String("; status: incomplete"), Qt::CaseInsensitive));
    } catch (const EQelError&) {
        return false;
    }
}
