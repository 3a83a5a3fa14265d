/*
 * Reads a definition project, a container of typed blocks, from a file or from the program's
 * resources, and hands out its definition texts, other blocks and messages. ReadDefinitionProject
 * looks for the file first and the resource second, and lets unpackProject sort the blocks.
 * Projects already read are kept for the whole process; a file's copy serves only while its bytes
 * are unchanged. Copies share their parsed elements, which SharedDefinitionElements makes on first
 * demand for each default page. Damage in a block is recorded as a message and does not stop the
 * reading.
 */
#include "formmodel/definitions/DefinitionProject.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelIni.h"
#include "base/QelUtils.h"
#include "base/Resources.h"
#include "base/Rounding.h"
#include "base/ZQF.h"
#include "formmodel/definitions/SourceElement.h"
#include "formmodel/definitions/TextDefParser.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <map>
#include <memory>

// Parsed elements by default page: the page is an input of the parser, so a parse made for one
// page does not serve another.
struct TDefinitionParses {
    std::map<int, std::shared_ptr<TSourceElementList>> ByDefaultPage;
};

namespace {

const QString kNewestVersion = QStringLiteral("V_1.0.0");
// The header is looked for only in this many bytes at the start of a block.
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

// yyyy-M-d with 1 to 4, 2 and 2 digits, and a real day (a final line feed is let through,
// as a pattern's end of text would).
bool isDate(const QString& Text)
{
    QStringView rest(Text);
    if (rest.endsWith(u'\n'))
        rest.chop(1);
    int parts[3] = {0, 0, 0};
    const int widest[3] = {4, 2, 2};
    for (int k = 0; k < 3; ++k) {
        int digits = 0;
        // Stops at the widest count, so a longer number fails at the missing dash: "12024-1-1"
        // reads 1202 and then meets 4. "2023-2-29" passes the pattern but fails as a day.
        while (!rest.isEmpty() && rest.front() >= u'0' && rest.front() <= u'9' && digits < widest[k]) {
            parts[k] = parts[k] * 10 + (rest.front().unicode() - u'0');
            rest = rest.sliced(1);
            ++digits;
        }
        if (digits == 0)
            return false;
        if (k < 2) {
            if (!rest.startsWith(u'-'))
                return false;
            rest = rest.sliced(1);
        }
    }
    return rest.isEmpty() && QDate(parts[0], parts[1], parts[2]).isValid();
}

// The first item with the name wins and items without "=" are skipped. An empty result may mean a
// missing item or an empty value.
QString itemValue(const QStringList& Items, const QString& Name)
{
    for (const QString& item : Items)
        if (item.contains(QLatin1Char('=')) && SameTextPL(ExtractNamePart(item), Name))
            return ExtractValuePart(item);
    return QString();
}

std::unique_ptr<TZQFFile> openResource(TDefinitionProject& Project)
{
    const QString resource = QFileInfo(Project.FileName).fileName();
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

void unpackProject(TZQFFile& Zqf, TDefinitionProject& Project);

// The projects read so far, by source, with the bytes a file had when it was read. Never
// freed: the parses hold references in the picture store, which may be gone at exit.
struct TReadProject {
    // Empty for a resource, which is found by its key alone and not compared.
    QByteArray Bytes;
    TDefinitionProject Project;
};
QHash<QString, TReadProject>& readProjects()
{
    static auto* projects = new QHash<QString, TReadProject>();
    return *projects;
}

// Read tells a file that cannot be opened from an empty one; both give an empty array.
QByteArray fileBytes(const QString& Path, bool& Read)
{
    QFile file(Path);
    Read = file.open(QIODevice::ReadOnly);
    return Read ? file.readAll() : QByteArray();
}

// The copy handed out names the file as asked for; the parses stay shared.
TDefinitionProject asAskedFor(const TDefinitionProject& Project, const QString& FileName)
{
    TDefinitionProject copy = Project;
    copy.FileName = FileName;
    return copy;
}

void remember(const QString& Source, const QByteArray& Bytes, TDefinitionProject& Project)
{
    // Set before the copy is stored, so the caller's project and the kept one hold the same parse
    // store and an element list made through either serves both.
    for (TDefinitionText& definition : Project.Definitions)
        definition.Parses = std::make_shared<TDefinitionParses>();
    readProjects().insert(Source, TReadProject{Bytes, Project});
}

} // namespace

QString TProjectBlock::Item(const QString& Name) const
{
    return itemValue(Items, Name);
}

QStringList TDefinitionText::Lines() const
{
    return SplitTextLines(Text);
}

QString DefinitionProjectName(const QString& Symbol)
{
    return Symbol + QStringLiteral(".KVDDef");
}

TDefinitionProject ReadDefinitionProject(const QString& FileName, const QString& ProgramDir)
{
    TDefinitionProject project;
    project.FileName = FileName;
    // A name with a slash is used as a path of its own. Otherwise the two are joined as they are,
    // so ProgramDir must end with a separator: "/app/" and "X.KVDDef" give "/app/X.KVDDef".
    const QString path = FileName.contains(QLatin1Char('/')) ? FileName : ProgramDir + FileName;
    if (QFileInfo(path).isFile()) {
        // A file may change while the program runs: its bytes decide whether it is new.
        bool read = false;
        const QByteArray bytes = fileBytes(path, read);
        const auto known = readProjects().constFind(path);
        if (read && known != readProjects().constEnd() && known->Bytes == bytes)
            return asAskedFor(known->Project, FileName);
        project.Found = true;
        project.Source = path;
        TZQFFile zqf(path, false);
        unpackProject(zqf, project);
        bool again = false;
        // The container opens the file by itself, so the file could change between the two reads.
        // The project is kept only if the bytes are the same before and after; otherwise it is
        // returned without being remembered.
        if (read && fileBytes(path, again) == bytes && again)
            remember(path, bytes, project);
        return project;
    }
    const QString resource = QLatin1String(ProgramResourceRoot) + QLatin1Char('/')
                           + RCDataResourceName(QFileInfo(FileName).fileName());
    // A resource is found whatever the letter case of its name: one spelling is one project.
    const QString key = resource.toUpper();
    if (const auto known = readProjects().constFind(key); known != readProjects().constEnd()) {
        TDefinitionProject copy = asAskedFor(known->Project, FileName);
        // The kept project may have been read under another letter case, so the source is given in
        // this call's spelling.
        copy.Source = resource;
        return copy;
    }
    const auto zqf = openResource(project);
    // Nothing is remembered here, so the next call looks for the file and the resource again.
    if (!zqf)
        return project;
    unpackProject(*zqf, project);
    remember(key, QByteArray(), project);
    return project;
}

namespace {

void unpackProject(TZQFFile& Zqf, TDefinitionProject& Project)
{
    TDefinitionProject& project = Project;
    TZQFFile* zqf = &Zqf;
    project.FileId = zqf->FileId;

    // Messages go to the definition they arise with, else to the last one read, else they
    // wait for the next one.
    const auto note = [](std::vector<TDefinitionMessage>& Into, const QString& Text, TMessageKind Kind) {
        Into.push_back(TDefinitionMessage{Text, Kind});
    };
    while (zqf->EntryCount > 0 && !zqf->Eof()) {
        QByteArray payload;
        QBuffer sink(&payload);
        sink.open(QIODevice::WriteOnly);
        QString entryName;
        // Kept to see whether ReadNext moved on. Without that check a damaged container could keep
        // the loop running forever.
        const qint64 before = zqf->GetPosition();
        zqf->ErrorCode = 0;  // each block is judged on its own
        zqf->ReadNext(&sink, entryName);
        const bool damaged = zqf->ErrorCode != 0;
        if (zqf->GetPosition() <= before)
            break;  // a container that does not move on has nothing more to give

        std::vector<TDefinitionMessage> raised;
        if (damaged)
            note(raised, damagedBlock(), TMessageKind::Hint);

        // Only the start is decoded; the first five characters give the kind, and the header ends
        // at "##". Without "##" the whole start is used as header and a hint is noted.
        const QString head = Cp1250ToWide(payload.left(kHeaderBytes));
        static const QStringList kinds{".INF_", ".DIG_", ".DAF_", ".SCR_", ".HTA_", ".HTM_"};
        const QString kind = kinds.contains(head.left(5)) ? head.left(5) : QString();
        QString header = head;
        const qsizetype end = head.indexOf(QLatin1String("##"));
        if (end >= 0)
            header = head.left(end);
        else
            note(raised, badHeader(), TMessageKind::Hint);

        if (kind == QLatin1String(".DIG_")) {
            TDefinitionText def;
            def.EntryName = entryName;
            def.Damaged = damaged;
            // Messages that waited for a definition come first, then those of this block. The
            // explicit clear keeps them from reaching the next definition as well.
            def.Messages = std::move(project.PendingMessages);
            project.PendingMessages.clear();
            def.Messages.insert(def.Messages.end(), raised.begin(), raised.end());
            QStringList items = SplitDelimitedText(header, QLatin1Char('#'), QLatin1Char('"'));
            // The first item carries kind and version together. ".DIG_V_1.0.0#D=2024-01-31#U=1"
            // gives the version "V_1.0.0" once five characters are cut, and leaves the items D and
            // U.
            const QString version = items.isEmpty() ? QString() : items.takeFirst().mid(5);
            // A result of -2 is reported as a broken version header and one above 0 as a newer
            // format. An equal or older version passes without a message.
            const qint8 compared = CompareVersionStrings(version, kNewestVersion);
            if (compared == -2)
                note(def.Messages, badProjectVersion(), TMessageKind::Hint);
            else if (compared > 0)
                note(def.Messages, newerProjectVersion(version), TMessageKind::Hint);
            def.UserMade = itemValue(items, QStringLiteral("U")) == QLatin1String("1");
            def.Date = itemValue(items, QStringLiteral("D"));
            if (!isDate(def.Date))
                note(def.Messages, badProjectVersion(), TMessageKind::Hint);
            // The index this definition is about to get. The last undamaged one wins: good,
            // damaged, good ends with 2. A damaged one gets the severe message only while no good
            // one came before it.
            if (!damaged)
                project.Result = int(project.Definitions.size());
            else if (project.Result < 0)
                note(def.Messages, tamperedDefinition(), TMessageKind::Severe);
            // The text begins after the first line feed; without one it stays empty.
            const qsizetype lf = payload.indexOf('\n');
            if (lf >= 0)
                def.Text = Cp1250ToWide(payload.mid(lf + 1));
            project.Definitions.push_back(std::move(def));
            continue;
        }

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
        // Only the help blocks have their version and date checked; the other kinds keep the
        // version as read.
        if (kind == QLatin1String(".HTA_") || kind == QLatin1String(".HTM_")) {
            const qint8 compared = CompareVersionStrings(block.Version, kNewestVersion);
            if (compared == -2)
                note(block.Messages, badHelpVersion(), TMessageKind::Error);
            else if (compared > 0)
                note(block.Messages, newerHelpVersion(block.Version), TMessageKind::Error);
            if (!isDate(block.Item(QStringLiteral("D"))))
                note(block.Messages, badHelpVersion(), TMessageKind::Hint);
        }
        const qsizetype lf = payload.indexOf('\n');
        // Kept as raw bytes, unlike a definition's text, which is decoded from code page 1250.
        block.Content = lf < 0 ? QByteArray() : payload.mid(lf + 1);
        project.OtherBlocks.push_back(std::move(block));
    }
}

} // namespace

// Callers asking for the same definition and page get the same list, so a change made through one
// is seen by all. A definition without a parse store is parsed anew on each call.
std::shared_ptr<TSourceElementList> SharedDefinitionElements(const TDefinitionText& Definition, int DefaultPage)
{
    std::shared_ptr<TSourceElementList>* kept = nullptr;
    if (Definition.Parses) {
        kept = &Definition.Parses->ByDefaultPage[DefaultPage];
        if (*kept)
            return *kept;
    }
    auto elements = std::make_shared<TSourceElementList>();
    ParseDefinitionText(Definition.Text, elements.get(), DefaultPage);
    // Stored only after the parser has returned: if it throws, the slot stays empty and the next
    // call parses again.
    if (kept)
        *kept = elements;
    return elements;
}

QStringList EmbeddedDefinitionSymbols()
{
    static const QLatin1String suffix("_KVDDEF");
    QStringList symbols;
    for (const QString& name : QDir(QLatin1String(ProgramResourceRoot)).entryList(QDir::Files))
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            symbols.append(name.left(name.size() - suffix.size()));
    symbols.sort();
    return symbols;
}

bool IsDefinitionComplete(const QString& Symbol, const QString& ProgramDir)
{
    try {
        const TDefinitionProject project = ReadDefinitionProject(DefinitionProjectName(Symbol), ProgramDir);
        // No undamaged definition was found, which counts as incomplete.
        if (project.Result < 0)
            return false;
        const QString& text = project.Definitions[size_t(project.Result)].Text;
        qsizetype pos = 0;
        QStringView line;
        // The second call overwrites line, so it holds the second line when both succeed. A text
        // with fewer than two lines counts as complete; "; Status: INCOMPLETE, page 2" as second
        // line does not.
        const bool second = NextTextLine(text, pos, line) && NextTextLine(text, pos, line);
        return !(second && line.trimmed().startsWith(QLatin1String("; status: incomplete"), Qt::CaseInsensitive));
    } catch (const EQelError&) {
        return false;
    }
}
