/*
 * Keeps an INI index of the taxpayers found in the return files of a folder. The section
 * "podatnicy" maps a taxpayer key to a display text, and a section "formul_" plus that key maps
 * each stored path to a short file name. IndexDataFile adds the persons of one file, takeOut
 * removes a file from every taxpayer, and the update and rebuild functions combine them and then
 * save with TryUpdateFile. The two kinds of section must change together, and both sides must
 * build paths with storedPath, or entries are no longer found.
 */
#include "declarations/TaxpayerIndex.h"

#include "base/Cp1250.h"
#include "base/Folders.h"
#include "base/QelError.h"
#include "base/QelIni.h"
#include "base/QelUtils.h"
#include "base/ZQF.h"
#include "sets/DeclarationFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

const QString kParam = QStringLiteral("param");
const QString kTaxpayers = QStringLiteral("podatnicy");
const QString kFilesPrefix = QStringLiteral("formul_");
const QString kUnknownKey = QStringLiteral("?");

// Field numbers of the taxpayer and the spouse in the main returns.
struct TPersonFields {
    const char* Nip;
    const char* Surname;
    const char* Names;
};
// One row serves four symbols that share field numbers. Fill all four slots: a null one would
// compare equal to an empty symbol. Spouse holds null pointers when HasSpouse is false, so test
// that first.
struct TFormFields {
    const char* Symbols[4];
    TPersonFields Taxpayer;
    bool HasSpouse;
    TPersonFields Spouse;
};
const TFormFields kForms[] = {
    {{"PIT37_17", "PIT36_17", "PIT37_18", "PIT36_18"}, {"1", "11", "12"}, true, {"2", "24", "25"}},
    {{"PIT36L_7", "PIT38_7", "PIT39_3", "PIT28_16"}, {"1", "7", "8"}, false, {}},
    {{"PIT36L_8", "PIT38_8", "PIT39_4", "P28_16A"}, {"1", "7", "8"}, false, {}},
};

// The result points into the static table, so it is never freed; null means the form is not
// indexed.
const TFormFields* formFields(const QString& Symbol)
{
    for (const TFormFields& form : kForms)
        for (const char* s : form.Symbols)
            if (Symbol.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
                return &form;
    return nullptr;
}

// The field lines of a block's data text (first line of a number wins).
QHash<QString, QString> fieldLines(const QStringList& Lines)
{
    QHash<QString, QString> fields;
    QString section;
    for (const QString& line : Lines) {
        if (line.isEmpty())
            continue;
        if (line[0] == QLatin1Char('[')) {
            section = UpperCasePL(line);
            // Reading ends here, so a later section cannot add fields, even another [FORMULDATA].
            if (section == QLatin1String("[ENDDATA]"))
                break;
            continue;
        }
        if (section != QLatin1String("[FORMULDATA]"))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Drops lines without "=" as well as those with nothing before it, which have no field
        // number.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The check keeps the first line of a number; insert alone would replace it with the last.
        if (!fields.contains(key))
            fields.insert(key, line.mid(eq + 1));
    }
    return fields;
}

// A field's value as the data text reads it: the first item of the line's comma text,
// without its quotes and without the attributes after it.
QString fieldValue(const QHash<QString, QString>& Fields, const char* Number)
{
    const QString text = Fields.value(QLatin1String(Number));
    return text.isEmpty() ? QString() : SplitDelimitedText(text, QLatin1Char(','), QLatin1Char('"')).value(0);
}

struct TPerson {
    QString Key;
    QString Display;
};

TPerson person(const QHash<QString, QString>& Fields, const TPersonFields& Numbers)
{
    const QString nip = fieldValue(Fields, Numbers.Nip);
    const QString surname = fieldValue(Fields, Numbers.Surname);
    const QString names = fieldValue(Fields, Numbers.Names);
    TPerson p;
    p.Key = nip + QLatin1Char('_') + surname + QLatin1Char('_') + names;
    // The key becomes both an INI key and part of a section name, where "=" would end it early. A
    // surname "A=B" with number 123 and name C gives "123_A_B_C".
    p.Key.replace(QLatin1Char(','), QLatin1Char('_')).replace(QLatin1Char('='), QLatin1Char('_'));
    // Three empty fields leave just the two joining underscores, so all such returns gather under
    // one key.
    if (p.Key == QLatin1String("__")) {
        p.Key = kUnknownKey;
        p.Display = QStringLiteral("- Nieznany podatnik -");
    } else {
        // 123, KOWALSKI and JAN give "Kowalski Jan 123".
        p.Display = IndexStoredText(NameCase(surname) + QLatin1Char(' ') + NameCase(names + QLatin1Char(' ') + nip));
    }
    return p;
}

// The path as the index stores it: relative first, then "=" as the mark, in every
// operation alike, so that a removal always finds what an addition wrote.
QString storedPath(const QString& Folder, const QString& FilePath)
{
    return IndexStoredText(IndexRelativePath(Folder, FilePath));
}

bool hasKey(const TIniFile& Index, const QString& Section, const QString& Key)
{
    // A control character serves as the default, so that a key stored with an empty value still
    // counts as present.
    const QString missing(QChar(0x01));
    return Index.ReadString(Section, Key, missing) != missing;
}

// Takes Path out of every taxpayer's files; a taxpayer left without files goes.
void takeOut(TIniFile& Index, const QString& Path)
{
    QStringList keys;
    Index.ReadSection(kTaxpayers, keys);
    for (const QString& key : keys) {
        const QString section = kFilesPrefix + key;
        // Skipping here also keeps a taxpayer who does not list Path from being removed below.
        if (!hasKey(Index, section, Path))
            continue;
        Index.DeleteKey(section, Path);
        QStringList rest;
        Index.ReadSection(section, rest);
        // The file section and the taxpayer line go together, so the list does not offer a
        // taxpayer whose last file has just gone.
        if (rest.isEmpty()) {
            Index.EraseSection(section);
            Index.DeleteKey(kTaxpayers, key);
        }
    }
}

// A copy of the index in memory, never written.
std::shared_ptr<TIniFile> copyOf(const TIniFile& Index)
{
    // The sections are turned back into INI text and parsed anew, so the copy does not depend on
    // the lifetime of Index.
    QStringList sections, lines;
    Index.ReadSections(sections);
    for (const QString& section : sections) {
        if (section.isEmpty())
            continue; // lines before the first section: nothing of the index
        QStringList values;
        Index.ReadSectionValues(section, values);
        lines << QLatin1Char('[') + section + QLatin1Char(']') << values;
    }
    return TIniFile::CreateFromLines(lines, IniFlags::KeepOrder);
}

} // namespace

// An INI line is split at "=", so a path or name containing one could not be read back whole. The
// mark takes its place until IndexShownText restores it.
QString IndexStoredText(const QString& Text)
{
    QString out = Text;
    return out.replace(QLatin1Char('='), IndexEqualsMark);
}

// Every mark turns into "=", including one that stood in the text before it was stored.
QString IndexShownText(const QString& Text)
{
    QString out = Text;
    return out.replace(IndexEqualsMark, QLatin1Char('='));
}

// Year 0 means 2012. Outside 2007 to 2012 the key is empty, which DataExtOfYear passes on as an
// empty extension and RebuildIndex takes as nothing to do.
QString IndexKeyOfYear(int Year)
{
    if (Year == 0)
        Year = 2012;
    if (Year < 2007 || Year > 2012)
        return QString();
    return QStringLiteral("TAVO%1NG").arg(Year);
}

QString DataExtOfYear(int Year)
{
    const QString key = IndexKeyOfYear(Year);
    return key.isEmpty() ? QString() : QLatin1Char('.') + key;
}

QString IndexFileName(const QString& Folder, const QString& Key)
{
    return NormalizeDirName(Folder) + Key + QStringLiteral(".index");
}

QString NameCase(const QString& Text)
{
    QString out = Text.toLower();
    // A letter after a space or a hyphen starts a word too: "NOWAK-KOWALSKA" becomes
    // "Nowak-Kowalska".
    for (qsizetype i = 0; i < out.size(); ++i)
        if (i == 0 || out[i - 1] == QLatin1Char(' ') || out[i - 1] == QLatin1Char('-'))
            out[i] = UpperCasePL(QString(out[i])).at(0);
    return out;
}

// Both paths are made absolute and cleaned first, so that different spellings of one place, such
// as "a/../b" and "b", give the same index entry.
QString IndexRelativePath(const QString& Folder, const QString& FilePath)
{
    return QDir(QDir::cleanPath(QDir(Folder).absolutePath())).relativeFilePath(QDir::cleanPath(QFileInfo(FilePath).absoluteFilePath()));
}

std::unique_ptr<TIniFile> OpenTaxpayerIndex(const QString& Folder, const QString& Key)
{
    // it lists names, identifiers and files of the user's returns: the user's alone, as the saves
    // are, and only the user's own is taken (another user's lists what he likes)
    return std::make_unique<TIniFile>(IndexFileName(Folder, Key), IniFlags::NoWriteBack | IniFlags::KeepOrder
                                                                      | IniFlags::OwnerOnly | IniFlags::OwnFileOnly);
}

// Adds to Index in memory only; the caller saves it. KeyList may be null; otherwise it collects
// the keys written, in upper case, for the comparison in RebuildIndex.
void IndexDataFile(const QString& Folder, TIniFile& Index, const QString& FilePath, QSet<QString>* KeyList)
{
    std::unique_ptr<TZQFFile> container;
    try {
        container = std::make_unique<TZQFFile>(FilePath, false);
    } catch (const std::exception&) {
        return; // no declaration container: nothing to list
    }
    const QString path = storedPath(Folder, FilePath);
    // With no slash, lastIndexOf gives -1 and the name starts at 0. Only the last extension is
    // cut: "2012/jan.nowak.abc" gives "jan.nowak".
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);

    const auto add = [&](const TPerson& p) {
        // A key the INI text cannot hold (a line break, a leading "[") is left out.
        if (!Index.WriteString(kTaxpayers, p.Key, p.Display))
            return;
        if (!Index.WriteString(kFilesPrefix + p.Key, path, name))
            return;
        if (KeyList)
            KeyList->insert(UpperCasePL(p.Key));
    };
    try {
        for (int entry = 0; entry < container->EntryCount && !container->Eof(); ++entry) {
            QStringList lines;
            QString entryName;
            container->ReadNextStrings(lines, entryName);
            const TFormFields* form = formFields(ReadDeclarationBlockInfo(lines).ProjectSymbol);
            if (!form)
                continue;
            const QHash<QString, QString> fields = fieldLines(lines);
            add(person(fields, form->Taxpayer));
            // A joint form can have its spouse fields empty, and that must not add an unknown
            // person. The taxpayer is added even when unknown, so the file can still be found.
            if (form->HasSpouse) {
                const TPerson spouse = person(fields, form->Spouse);
                if (spouse.Key != kUnknownKey)
                    add(spouse);
            }
        }
    } catch (const std::exception&) {
        // a damaged entry ends this file; what it gave before stays
    }
}

bool UpdateIndexForFile(const QString& Folder, const QString& FilePath, const QString& Key)
{
    const std::unique_ptr<TIniFile> index = OpenTaxpayerIndex(Folder, Key);
    // Old entries go first, because the file may now name other persons. If it can no longer be
    // read as a container, it simply stays out of the index.
    takeOut(*index, storedPath(Folder, FilePath));
    IndexDataFile(Folder, *index, FilePath, nullptr);
    return index->TryUpdateFile();
}

bool RemoveFileFromIndex(const QString& Folder, const QString& FilePath, int Year)
{
    bool written = false;
    {
        const std::unique_ptr<TIniFile> index = OpenTaxpayerIndex(Folder, IndexKeyOfYear(Year));
        takeOut(*index, storedPath(Folder, FilePath));
        written = index->TryUpdateFile();
    }
    QFile::remove(FilePath);
    // The result speaks of the index alone; the file is removed whether or not the index was
    // written.
    return written;
}

TIndexRebuild RebuildIndex(const QString& Folder, int Year, bool Clear, const TIndexProgress& Progress)
{
    TIndexRebuild result;
    const QString ext = DataExtOfYear(Year);
    if (ext.isEmpty())
        return result;
    // The search asks the progress too, once for each folder it enters, so that a long one (a
    // link to a whole disk) can be stopped. Stopped there, nothing was read: the index stays.
    QStringList files;
    QString searched;
    FindFilesRecursive(QLatin1Char('*') + ext, Folder, &files, [&](const QString& Name) {
        // The folder is the name up to and including its last slash. Names from the folder asked
        // about last return false at once, so the search goes on without another call.
        const QStringView folder = QStringView(Name).left(Name.lastIndexOf(QLatin1Char('/')) + 1);
        if (!Progress || folder == searched)
            return false;
        searched = folder.toString();
        return result.Stopped = Progress(searched);
    });
    if (result.Stopped)
        return result;
    files.sort(); // one order on every run: the index text stays the same

    const std::unique_ptr<TIniFile> index = OpenTaxpayerIndex(Folder, IndexKeyOfYear(Year));
    if (Clear) {
        QStringList sections;
        index->ReadSections(sections);
        for (const QString& section : sections)
            index->EraseSection(section);
    }
    QSet<QString> keys;
    for (const QString& file : files) {
        if (!QFileInfo(file).isFile())
            continue;
        if (Progress && Progress(file)) {
            // What was read up to here is kept and still written below.
            result.Stopped = true;
            break;
        }
        IndexDataFile(Folder, *index, file, &keys);
        // Counts the files tried, including those IndexDataFile could not open.
        ++result.FilesRead;
    }
    // After a stop, keys covers only part of the files, so a missing key proves nothing: no
    // taxpayer is dropped and the version is not set.
    if (!result.Stopped) {
        QStringList taxpayers;
        index->ReadSection(kTaxpayers, taxpayers);
        for (const QString& key : taxpayers)
            if (!keys.contains(UpperCasePL(key)))
                index->DeleteKey(kTaxpayers, key);
        index->WriteInteger(kParam, QStringLiteral("ver"), 1);
    }
    result.Written = index->TryUpdateFile();
    // When saving fails, the caller gets the reason and a copy in memory, so the work of the
    // rebuild can still be used.
    if (!result.Written) {
        result.Failure = index->WriteFailure();
        result.Unwritten = copyOf(*index);
    }
    return result;
}

TIndexTaxpayers IndexTaxpayersOf(const TIniFile& Index)
{
    TIndexTaxpayers result;
    // A missing version reads as 0, while a completed rebuild writes 1.
    result.Version = Index.ReadInteger(kParam, QStringLiteral("ver"), 0);
    Index.ReadSectionValues(kTaxpayers, result.Lines);
    return result;
}

QStringList IndexFilesOf(const TIniFile& Index, const QString& TaxpayerKey)
{
    QStringList lines;
    // An empty key would otherwise read the section named by the bare prefix.
    if (!TaxpayerKey.isEmpty())
        Index.ReadSectionValues(kFilesPrefix + TaxpayerKey, lines);
    return lines;
}

// Changes Index in memory only; saving is left to the caller.
void TakeFileOutOfIndex(TIniFile& Index, const QString& Folder, const QString& FilePath)
{
    takeOut(Index, storedPath(Folder, FilePath));
}

TIndexTaxpayers ReadIndexTaxpayers(const QString& Folder, const QString& Key)
{
    return IndexTaxpayersOf(*OpenTaxpayerIndex(Folder, Key));
}

QStringList ReadIndexFiles(const QString& Folder, const QString& Key, const QString& TaxpayerKey)
{
    return TaxpayerKey.isEmpty() ? QStringList() : IndexFilesOf(*OpenTaxpayerIndex(Folder, Key), TaxpayerKey);
}

QString IndexLineDisplay(const QString& Line)
{
    // The value is cut out before the marks are turned back, since a restored "=" could confuse
    // the split.
    return IndexShownText(GetIniLineValue(Line));
}

// UpperSearch must come in upper case and without the characters removed below, as only Line is
// treated here. The whole line is searched, key included: "123_NOWAK_JAN=Nowak Jan 123" becomes
// "123_NOWAK_JAN=NOWAKJAN123" and matches "NOWAKJAN".
bool IndexLineMatches(const QString& Line, const QString& UpperSearch)
{
    if (UpperSearch.isEmpty())
        return true;
    QString text = UpperCasePL(Line);
    text.removeIf([](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char(',') || c == QLatin1Char('.')
               || c == QLatin1Char('/') || c == QLatin1Char('`');
    });
    return text.contains(UpperSearch);
}
