#include "printing/PrintProfileStore.h"

#include "base/ApliParams.h"
#include "base/Cp1250.h"
#include "base/QelUtils.h"
#include "printing/PrintSettingsText.h"
#include "printing/StoredTexts.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace PrintProfileStore {

namespace {

const QString kLibrarySection = QStringLiteral("PrinterParams_0");
const QString kListId = QStringLiteral("ProfileList");
const QString kSelectId = QStringLiteral("SelectID");
const QString kRoot = QStringLiteral("PrintProfiles");
const QString kList = QStringLiteral("PrintProfiles\\List");
const QString kLibraryLine = QStringLiteral("Library");
const QString kLibraryData = QStringLiteral("LibraryData");
const QString kSelectPrinter = QStringLiteral("SelectPrinter");
const QString kPdfPrinterId = QStringLiteral("WPPDFPrinter");
const QString kPdfClass = QStringLiteral("TTARVIKLIBPDFPrinter");
const QString kPrinterClass = QStringLiteral("TTARVIKLIBPrinter");
constexpr quint8 kMachineScope = 1;

// The user profiles whose lines the library was given last: one missing from the list it
// stores again was deleted there. Only those: a profile it never saw stays.
struct THandedOut {
    const TApliParams* Params = nullptr;
    QSet<QString> Ids;
};

THandedOut& handedOut()
{
    static THandedOut h;
    return h;
}

QString fromHex(const QString& Hex)
{
    const QByteArray bytes = Hex.toLatin1();
    return QString::fromUtf8(QByteArray::fromHex(bytes.left(bytes.size() / 2 * 2)));
}

// ---- the library's own section

std::optional<QString> libraryValue(TApliParams& P, const QString& Id)
{
    const QVariant v = P.GetSectionValue(kLibrarySection, EncodeStoredText(Id, true));
    if (!v.isValid())
        return std::nullopt;
    return DecodeStoredText(v.toString());
}

void setLibraryValue(TApliParams& P, const QString& Id, const QString& Value)
{
    P.SetSectionValue(kLibrarySection, EncodeStoredText(Id, true), EncodeStoredText(Value, false));
}

void deleteLibraryValue(TApliParams& P, const QString& Id)
{
    P.DeleteSectionKey(kLibrarySection, EncodeStoredText(Id, true));
}

// ---- the profiles' store

QString profileSection(const QString& Id)
{
    return kRoot + QLatin1Char('\\') + Id;
}

std::optional<QString> machineValue(TApliParams& P, const QString& Section, const QString& Key)
{
    P.SetSectionScope(Section, kMachineScope);
    const QVariant v = P.GetSectionValue(Section, Key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

void setMachineValue(TApliParams& P, const QString& Section, const QString& Key, const QString& Value)
{
    P.SetSectionScope(Section, kMachineScope);
    P.SetSectionValue(Section, Key, Value);
}

// An id that names a section of its own and a key of the list as it is.
bool storableId(const QString& Id)
{
    return !Id.isEmpty() && EncodeStoredText(Id, true) == Id && !Id.contains(QLatin1Char('\\'))
           && !Id.contains(QLatin1Char(']')) && Id.compare(QLatin1String("List"), Qt::CaseInsensitive) != 0
           && Id != kSelectId && Id != kListId;
}

// A name the store gives back as it is.
bool storableName(const TApliParams& P, const QString& Name)
{
    if (Name.isEmpty() || Name.trimmed().size() != Name.size() || (P.ToIniFile && !IsCp1250Text(Name)))
        return false;
    return std::none_of(Name.begin(), Name.end(), [](QChar C) { return C.unicode() < 0x20 || C.unicode() == 0x7F; });
}

bool hasLineBreak(const QString& Text)
{
    return Text.contains(QLatin1Char('\n')) || Text.contains(QLatin1Char('\r'));
}

// The ids and names of "PrintProfiles\List", in its order, that the library's list (a line
// each) can hold; the others stay in the store as they are, for the own window.
QList<QPair<QString, QString>> listedProfiles(TApliParams& P)
{
    QStringList lines;
    P.SetSectionScope(kList, kMachineScope);
    P.GetSectionValues(kList, lines);
    QList<QPair<QString, QString>> out;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString id = eq < 0 ? line : line.left(eq);
        const std::optional<QString> name = storableId(id) ? machineValue(P, kList, id) : std::nullopt;
        if (name && !hasLineBreak(*name))
            out.append({id, *name});
    }
    return out;
}

bool listed(TApliParams& P, const QString& Id)
{
    return storableId(Id) && machineValue(P, kList, Id).has_value();
}

// One line of the library's list: the id, "=" and its items.
struct TListLine {
    QString Id;
    QStringList Items;
    bool UserProfile() const { return LineValue(Items, QStringLiteral("CN")).has_value(); }
};

QList<TListLine> listLines(const QString& Text)
{
    QList<TListLine> out;
    for (QString line : Text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        out.append({line.left(eq), line.left(eq) == kSelectId ? QStringList{line.mid(eq + 1)} : SettingsCommaLines(line.mid(eq + 1))});
    }
    return out;
}

QString lineText(const TListLine& Line)
{
    return Line.Id + QLatin1Char('=') + (Line.Id == kSelectId ? Line.Items.value(0) : SettingsCommaText(Line.Items));
}

QString listText(const QList<TListLine>& Lines)
{
    QStringList texts;
    for (const TListLine& l : Lines)
        texts << lineText(l);
    return texts.join(QLatin1String("\r\n"));
}

// Items with Key's line set to Value (added at the end when missing).
void setItem(QStringList& Items, const QString& Key, const QString& Value)
{
    const QString prefix = Key + QLatin1Char('=');
    for (QString& item : Items)
        if (item.startsWith(prefix)) {
            item = prefix + Value;
            return;
        }
    Items << prefix + Value;
}

// The data the library stored beside its list for a profile of the store go to the profile.
void moveData(TApliParams& P, const QString& Id)
{
    if (const std::optional<QString> data = libraryValue(P, Id)) {
        setMachineValue(P, profileSection(Id), kLibraryData, EncodeStoredText(*data, false));
        deleteLibraryValue(P, Id);
    }
}

// Keeps a user profile of the library's list in the store; false when it cannot be kept there.
// A profile the store holds already keeps its name there when the new one cannot be kept.
bool keepInStore(TApliParams& P, const TListLine& Line)
{
    const QString name = LineValue(Line.Items, QStringLiteral("NAME")).value_or(QString());
    if (!storableId(Line.Id))
        return false;
    const bool named = storableName(P, name);
    if (!named && !listed(P, Line.Id))
        return false;
    const QString section = profileSection(Line.Id);
    if (named)
        setMachineValue(P, kList, Line.Id, name);
    setMachineValue(P, section, kLibraryLine, EncodeStoredText(SettingsCommaText(Line.Items), false));
    const QString printer = LineValue(Line.Items, QStringLiteral("PID")).value_or(QString());
    if (!printer.isEmpty() && machineValue(P, section, kSelectPrinter).value_or(QString()).isEmpty())
        setMachineValue(P, section, kSelectPrinter, printer);
    // a new profile's data come before the list that names it
    moveData(P, Line.Id);
    return true;
}

// The library's own profiles kept beside its list by earlier versions go into the store, their
// data with them; the lines that stay are given back.
QList<TListLine> moveOldProfiles(TApliParams& P, const QList<TListLine>& Lines, bool& Moved)
{
    QList<TListLine> rest;
    for (const TListLine& line : Lines) {
        if (line.Id == kSelectId || !line.UserProfile()) {
            rest << line;
            continue;
        }
        // a profile the store holds already keeps what the store says of it
        const bool there = listed(P, line.Id);
        if (!there && !keepInStore(P, line)) {
            rest << line;
            continue;
        }
        if (there)
            moveData(P, line.Id);
        Moved = true;
    }
    return rest;
}

// The line of a profile of the store as the library reads it.
TListLine storeLine(TApliParams& P, const QString& Id, const QString& Name)
{
    const QString section = profileSection(Id);
    TListLine line{Id, {}};
    if (const std::optional<QString> kept = machineValue(P, section, kLibraryLine))
        for (const QString& item : SettingsCommaLines(DecodeStoredText(*kept)))
            if (!hasLineBreak(item))
                line.Items << item;
    // the name is the list's (the own window may have renamed it); a printer and its class
    // come from the library's line, else from the printer the profile was last printed on
    setItem(line.Items, QStringLiteral("NAME"), Name);
    QString printer = LineValue(line.Items, QStringLiteral("PID")).value_or(QString());
    if (printer.isEmpty()) {
        printer = machineValue(P, section, kSelectPrinter).value_or(QString());
        setItem(line.Items, QStringLiteral("PID"), printer);
    }
    const QString cls = LineValue(line.Items, QStringLiteral("CN")).value_or(QString());
    if (cls != kPdfClass && cls != kPrinterClass)
        setItem(line.Items, QStringLiteral("CN"), printer == kPdfPrinterId ? kPdfClass : kPrinterClass);
    return line;
}

std::optional<QString> loadList(TApliParams& P)
{
    const std::optional<QString> kept = libraryValue(P, kListId);
    QList<TListLine> rest = kept ? listLines(fromHex(*kept)) : QList<TListLine>{};
    bool moved = false;
    rest = moveOldProfiles(P, rest, moved);
    if (moved)
        setLibraryValue(P, kListId, BufferToHex(listText(rest).toUtf8()));

    QList<TListLine> lines;
    std::optional<TListLine> select;
    for (const TListLine& line : rest)
        if (line.Id == kSelectId)
            select = line;
        else
            lines << line;
    THandedOut& given = handedOut();
    given.Params = &P;
    given.Ids.clear();
    for (const auto& [id, name] : listedProfiles(P)) {
        lines << storeLine(P, id, name);
        given.Ids.insert(id);
    }
    if (select)
        lines << *select;
    if (!kept && lines.isEmpty())
        return std::nullopt;
    return BufferToHex(listText(lines).toUtf8());
}

void saveList(TApliParams& P, const QString& Value)
{
    QList<TListLine> rest;
    QSet<QString> kept;
    for (const TListLine& line : listLines(fromHex(Value))) {
        if (line.Id != kSelectId && line.UserProfile() && keepInStore(P, line))
            kept.insert(line.Id);
        else
            rest << line;
    }
    THandedOut& given = handedOut();
    if (given.Params == &P) {
        // deleted in the library's window: gone from the one list, as the own window deletes
        for (const QString& id : std::as_const(given.Ids)) {
            if (kept.contains(id) || !listed(P, id))
                continue;
            const QString section = profileSection(id);
            P.SetSectionScope(section, kMachineScope);
            P.DeleteSection(section);
            P.DeleteSectionKey(kList, id);
            if (machineValue(P, kRoot, QStringLiteral("Select")) == id)
                P.DeleteSectionKey(kRoot, QStringLiteral("Select"));
        }
        given.Ids = kept;
    }
    setLibraryValue(P, kListId, BufferToHex(listText(rest).toUtf8()));
}

}  // namespace

std::optional<QString> LoadLibraryValue(TApliParams& Params, const QString& Id)
{
    if (Id == kListId)
        return loadList(Params);
    if (listed(Params, Id))
        if (const std::optional<QString> data = machineValue(Params, profileSection(Id), kLibraryData))
            return DecodeStoredText(*data);
    // not listed, or made in the own window or by printexport: the library's defaults for its printer
    return libraryValue(Params, Id);
}

void SaveLibraryValue(TApliParams& Params, const QString& Id, const QString& Value)
{
    if (Id == kListId)
        saveList(Params, Value);
    else if (listed(Params, Id))
        setMachineValue(Params, profileSection(Id), kLibraryData, EncodeStoredText(Value, false));
    else
        setLibraryValue(Params, Id, Value);
}

void DeleteLibraryValue(TApliParams& Params, const QString& Id)
{
    if (listed(Params, Id)) {
        Params.SetSectionScope(profileSection(Id), kMachineScope);
        Params.DeleteSectionKey(profileSection(Id), kLibraryData);
    } else {
        deleteLibraryValue(Params, Id);
    }
}

}  // namespace PrintProfileStore
