/*
 * Reads the accounting program's INI files and turns them into taxpayer lists, form lists,
 * identity lines and field lines for the import. File lookups go through FindKZPath, which gives
 * an empty path for a name that is not plain or not found. OpenKZIni turns that empty path into an
 * empty INI object, so a missing file shows up as an empty list and not as an error. The two
 * Make/Set functions build a picker's choice and store the taxpayer's folder in the shared
 * LastKZTaxpayerFolder. TImport2011KZ::ReadSource then follows a form choice to its data files and
 * passes their fields to MapDocument, one document at a time.
 */
#include "declarations/KZData.h"

#include "base/Cp1250.h"
#include "base/Folders.h"
#include "base/QelFields.h"
#include "base/QelIni.h"
#include "base/QelUtils.h"
#include "base/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace {
// No file of that program comes near this; a larger one is read only so far.
constexpr qint64 kMaxKZFileSize = qint64(16) << 20;
} // namespace

bool IsPlainKZName(const QString& Name)
{
    if (Name.trimmed().isEmpty() || Name == QLatin1String(".") || Name == QLatin1String(".."))
        return false;
    // A separator or a colon would let one element name several folders or a drive. A zero
    // character would end the path early once it reaches the system as a C string.
    if (Name.contains(QLatin1Char('/')) || Name.contains(QLatin1Char('\\')) || Name.contains(QLatin1Char(':'))
        || Name.contains(QChar(0)))
        return false;
    return true;
}

// Walks down one element at a time, so that each is looked up inside the folder already resolved.
// The result has no "/" at its end, even for a folder; passing it back as Base is fine because
// Base is normalized first.
QString FindKZPath(const QString& Base, const QStringList& Elements)
{
    if (Base.isEmpty())
        return {};
    QString path = NormalizeDirName(Base);
    for (qsizetype i = 0; i < Elements.size(); ++i) {
        const QString& element = Elements[i];
        if (!IsPlainKZName(element))
            return {};
        // The spelling found on the disk goes into the path, not the one asked for: the file
        // system may tell letter cases apart while the names were written on Windows.
        const QString real = GetLongFileName(path + element);
        if (real.isEmpty())
            return {};
        path += real;
        if (i + 1 < Elements.size())
            path += QLatin1Char('/');
    }
    return path;
}

QString KZFolderFromWindows(const QString& Value)
{
    QString v = Value.trimmed();
    v.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // After the backslashes are turned, "C:/data" fails on its colon and "data/kz" on its missing
    // first slash; "\data\kz" passes as "/data/kz/".
    if (v.isEmpty() || (v.size() >= 2 && v[1] == QLatin1Char(':')) || !v.startsWith(QLatin1Char('/')))
        return {};
    return NormalizeDirName(v);
}

std::unique_ptr<TIniFile> OpenKZIni(const QString& Path)
{
    // Read afresh every time, past the program-wide cache: another program writes these
    // files, and an import must see what is on the disk now.
    // A regular file only: a pipe or a device at the name is neither read nor waited on.
    QByteArray bytes;
    struct stat status {};
    // An empty path is given an error number in place of a descriptor, so it skips the reading and
    // ends as an INI without lines.
    if (const int fd = Path.isEmpty() ? -ENOENT : OpenFileToRead(Path, true, status); fd >= 0) {
        QFile file;
        // With AutoCloseHandle the QFile closes the descriptor when it goes out of scope. If open
        // fails, QFile has not taken it over, hence the explicit Close in the other branch.
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            bytes = file.read(std::min(qint64(status.st_size), kMaxKZFileSize));
        else
            FileLayer().Close(fd);
    }
    static const QByteArray utf8Mark("\xEF\xBB\xBF");
    // A byte order mark shows that the file was saved as UTF-8. Its three bytes are cut off, since
    // they would otherwise stick to the first line and spoil a section header there.
    const QString text = bytes.startsWith(utf8Mark) ? QString::fromUtf8(bytes.mid(utf8Mark.size())) : Cp1250ToWide(bytes);
    return TIniFile::CreateFromLines(SplitTextLines(text), IniFlags::NoWriteBack);
}

QStringList ReadKZSection(const QString& Path, const QString& Section)
{
    QStringList lines;
    OpenKZIni(Path)->ReadSectionValues(Section, lines);
    return lines;
}

// Several source keys may share one target: "nrDomu_f" and "nrDomu" both give "nr_domu". Letter
// case is ignored in the comparison, and an unknown key comes back as it was written.
QString MapKZKey(const QString& Key)
{
    static const char* const map[][2] = {
        {"NIP_f", "nip"},         {"miejsc_f", "miejsc"},   {"dataUr", "data_ur"},  {"kraj_f", "kraj"},
        {"powiat_f", "powiat"},   {"woj_f", "woj"},         {"poczta_F", "poczta"}, {"kodPoczt_f", "kod_p"},
        {"kodPoczt", "kod_p"},    {"nrDomu_f", "nr_domu"},  {"nrLok_f", "nr_lok"},  {"nrDomu", "nr_domu"},
        {"nrLok", "nr_lok"},      {"gmina_f", "gmina"},     {"ulica_f", "ulica"},   {"US_f", "urzadSkarb"},
        {"US", "urzadSkarb"},     {"konto_bank_us_f", "konto_bank_us"},             {"telefon_f", "telefon"}};
    for (const auto& m : map)
        if (Key.compare(QLatin1String(m[0]), Qt::CaseInsensitive) == 0)
            return QLatin1String(m[1]);
    return Key;
}

QString ConvertKZLine(const QString& Key, const QString& Value)
{
    QString value = Value;
    // The test looks at the source key, before mapping. "dataUr=01-02-1970" is read as day 1,
    // month 2, year 1970 and gives "data_ur=25600". A value of another shape, or one
    // EncodeDateSerial refuses, is kept as text.
    if (Key.left(4).toLower() == QLatin1String("data")) {
        static const QRegularExpression date(QStringLiteral("^\\s*(\\d{1,2})-(\\d{1,2})-(\\d{4})\\s*$"));
        const QRegularExpressionMatch m = date.match(Value);
        double serial = 0;
        if (m.hasMatch() && EncodeDateSerial(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt(), serial))
            value = QString::number(qint64(serial));
    }
    return MapKZKey(Key) + QLatin1Char('=') + value;
}

bool KZSearchMatches(const QString& Search, const QString& Key)
{
    if (Search.isEmpty())
        return true;
    // A key "Biuro A.B. / 2" is compared as "BIUROAB2", so the search "ab2" finds it.
    QString key = UpperCasePL(Key);
    for (const QChar c : {QLatin1Char(' '), QLatin1Char('"'), QLatin1Char(','), QLatin1Char('.'), QLatin1Char('/'),
                          QLatin1Char('`')})
        key.remove(c);
    return key.contains(UpperCasePL(Search));
}

// The section order is kept in Index while the list itself is sorted, so a position in the
// returned list must not be used as a position in [nazwy].
QList<TKZTaxpayer> ReadKZTaxpayers(const QString& DataFolder, bool DefaultLine)
{
    QList<TKZTaxpayer> list;
    if (DataFolder.isEmpty())
        return list;
    QStringList lines = ReadKZSection(FindKZPath(DataFolder, {QStringLiteral("sPodat.ini")}), QStringLiteral("nazwy"));
    if (lines.isEmpty() && DefaultLine)
        lines << QStringLiteral("DANE0001.OBS=Katalog danych programu Formularze QEL");
    for (int i = 0; i < lines.size(); ++i) {
        TKZTaxpayer t;
        t.Folder = GetIniLineName(lines[i]);
        if (!IsPlainKZName(t.Folder))
            continue;
        t.Name = GetIniLineValue(lines[i]);
        // The four characters that stand before a four-character ending: "DANE0001.OBS" has 12
        // characters, so four are taken from position 4, "0001". For names shorter than 8 the
        // start is held at 0.
        t.ListText = t.Folder.mid(std::max<qsizetype>(0, t.Folder.size() - 8), 4) + QStringLiteral(". ") + t.Name;
        // Lines skipped above still count, so Index stays the line's place in the file.
        t.Index = i;
        list.append(t);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const TKZTaxpayer& a, const TKZTaxpayer& b) { return a.ListText < b.ListText; });
    return list;
}

QStringList ReadKZVariants(const QString& TaxpayerDir)
{
    return ReadKZSection(FindKZPath(TaxpayerDir, {QStringLiteral("danest.dta")}), QStringLiteral("warianty"));
}

QStringList ReadKZEmployees(const QString& TaxpayerDir)
{
    return ReadKZSection(FindKZPath(TaxpayerDir, {QStringLiteral("sPra.dta")}), QStringLiteral("nazwy"));
}

// DataFolder must end with "/", because TaxpayerDir is made by plain joining. A non-empty
// EmployeeLine takes precedence, and the variant is then left out of the choice.
void SetKZPersonChoice(TResultWyborPodatLubPrac& Choice, const QString& DataFolder, const TKZTaxpayer& Taxpayer,
                       const QString& VariantLine, const QString& EmployeeLine, int EmployeeIndex)
{
    Choice.Clear();
    Choice.TaxpayerFolder = Taxpayer.Folder;
    Choice.TaxpayerDir = IsPlainKZName(Taxpayer.Folder) ? DataFolder + Taxpayer.Folder + QLatin1Char('/') : QString();
    Choice.TaxpayerIndex = Taxpayer.Index;
    Choice.EmployeeIndex = EmployeeLine.isEmpty() ? -1 : EmployeeIndex;
    // This is the folder as found on the disk, used for reading; it is empty when the folder does
    // not exist, and the sections below then read as empty.
    const QString dir = FindKZPath(DataFolder, {Taxpayer.Folder});
    QStringList lines;
    if (!EmployeeLine.isEmpty()) {
        Choice.Caption = Taxpayer.ListText + QStringLiteral(" / ") + GetIniLineValue(EmployeeLine);
        Choice.EmployeeId = GetIniLineName(EmployeeLine);
        lines = ReadKZSection(FindKZPath(dir, {QStringLiteral("prac.dta")}), QStringLiteral("prac_") + Choice.EmployeeId);
    } else {
        // Without a variant line the key falls back to "1", so the identity is read from the
        // section "wariant-1".
        Choice.VariantKey = VariantLine.isEmpty() ? QStringLiteral("1") : GetIniLineName(VariantLine);
        Choice.VariantName = VariantLine.isEmpty() ? QString() : GetIniLineValue(VariantLine);
        Choice.Caption = Taxpayer.ListText;
        if (!Choice.VariantName.isEmpty())
            Choice.Caption += QStringLiteral(" / ") + Choice.VariantName;
        lines = ReadKZSection(FindKZPath(dir, {QStringLiteral("danest.dta")}), QStringLiteral("wariant-") + Choice.VariantKey);
    }
    for (const QString& line : lines)
        Choice.Lines.append(ConvertKZLine(GetIniLineName(line), GetIniLineValue(line)));
    LastKZTaxpayerFolder() = Taxpayer.Folder;
}

void ShowKZChoice(QStringList& IdentityLines, const TResultWyborPodatLubPrac& Choice, const QString& Prefix)
{
    IdentityLines.erase(std::remove_if(IdentityLines.begin(), IdentityLines.end(),
                                       [&](const QString& L) { return L.startsWith(Prefix); }),
                        IdentityLines.end());
    // The last line goes first: "nip=123" and "miejsc=X" under "1_" become "1_miejsc=X" and then
    // "1_NIP_PESEL=123".
    for (qsizetype i = Choice.Lines.size() - 1; i >= 0; --i) {
        QString line = Choice.Lines[i];
        if (line.startsWith(QLatin1String("nip="), Qt::CaseInsensitive))
            line = QStringLiteral("NIP_PESEL=") + line.mid(4);
        IdentityLines.append(Prefix + line);
    }
}

// One object for the whole run, made on the first call; changes through the reference are seen by
// later callers. The spouse's choice below is a separate object.
TResultWyborPodatLubPrac& KZTaxpayerChoice()
{
    static TResultWyborPodatLubPrac choice;
    return choice;
}

TResultWyborPodatLubPrac& KZSpouseChoice()
{
    static TResultWyborPodatLubPrac choice;
    return choice;
}

QString& LastKZTaxpayerFolder()
{
    static QString folder;
    return folder;
}

// The forms come out grouped in the order of Kinds, and within a kind in file order. Each kind is
// the name of a section in DANEFORM.FRI.
QList<TKZFormLine> ReadKZForms(const QString& DataFolder, const QString& TaxpayerFolder, int Year,
                               const QStringList& Kinds)
{
    QList<TKZFormLine> forms;
    const QString file = FindKZPath(DataFolder, {TaxpayerFolder, QStringLiteral("ROK%1").arg(Year), QStringLiteral("DANEFORM.FRI")});
    if (file.isEmpty())
        return forms;
    const auto ini = OpenKZIni(file);
    for (const QString& kind : Kinds) {
        QStringList lines;
        ini->ReadSectionValues(kind, lines);
        // The year is put before the key without a separator, and MakeKZFormChoice splits it off
        // again after four characters.
        for (const QString& line : lines)
            forms.append({QString::number(Year) + GetIniLineName(line), kind, GetIniLineValue(line)});
    }
    return forms;
}

TResultWyborFormularzaKZ MakeKZFormChoice(const QString& DataFolder, const TKZTaxpayer& Taxpayer,
                                          const TKZFormLine& Form, int FormIndex)
{
    TResultWyborFormularzaKZ c;
    c.TaxpayerFolder = Taxpayer.Folder;
    c.TaxpayerDir = DataFolder + Taxpayer.Folder + QLatin1Char('/');
    // "201117" is split into the year "2011", giving the folder "ROK2011/", and the form key "17".
    // A year of another length would break this split.
    c.YearDir = c.TaxpayerDir + QStringLiteral("ROK") + Form.YearKey.left(4) + QLatin1Char('/');
    c.FormId = Form.YearKey.mid(4);
    c.FormKind = Form.Kind;
    c.FormCaption = Form.Caption;
    c.TaxpayerIndex = Taxpayer.Index;
    c.FormIndex = FormIndex;
    LastKZTaxpayerFolder() = Taxpayer.Folder;
    return c;
}

QStringList KZReturnKinds2011()
{
    return {QStringLiteral("PIT28_16"), QStringLiteral("PIT36_17"), QStringLiteral("PIT36L_7"),
            QStringLiteral("PIT37_17"), QStringLiteral("PIT38_7"),  QStringLiteral("PIT39_3")};
}

QStringList KZPit5Kinds() { return {QStringLiteral("PIT5_15"), QStringLiteral("PIT5L_3")}; }

namespace {

// "name=value" lines whose name begins with "P": the rest of the name and the value quoted.
QStringList pFieldLines(const QStringList& Lines)
{
    QStringList fields;
    for (const QString& line : Lines)
        if (line.startsWith(QLatin1Char('P')) || line.startsWith(QLatin1Char('p'))) {
            QString value = GetIniLineValue(line);
            // Inner quotes are doubled so that the value can stand in quotes. "P150=12,50" becomes
            // 150="12,50", which keeps the decimal comma inside one quoted item.
            value.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            fields.append(GetIniLineName(line).mid(1) + QStringLiteral("=\"") + value + QLatin1Char('"'));
        }
    return fields;
}

} // namespace

QStringList KZFieldLines(const QStringList& Lines) { return pFieldLines(Lines); }

bool TImport2011KZ::ReadSource()
{
    if (!Choice)
        return false;
    // The object may be read more than once, so the situation and the amounts start afresh and do
    // not add to those of an earlier read.
    SituationCode = 1;
    resetAmounts();
    SourceName = Choice->FormCaption;
    // YearDir ends with "/", so its last part is empty and the one before it is the year folder,
    // such as "ROK2011". The path is looked up anew from DataFolder to get the spelling on the
    // disk.
    const QString yearDir = FindKZPath(DataFolder, {Choice->TaxpayerFolder, Choice->YearDir.section(QLatin1Char('/'), -2, -2)});
    const auto sets = OpenKZIni(FindKZPath(yearDir, {QStringLiteral("ZESTFORM.DTA")}));
    const auto spis = OpenKZIni(FindKZPath(yearDir, {QStringLiteral("DANEFORM.FRI")}));
    QStringList folders;
    OpenKZIni(FindKZPath(DataFolder, {QStringLiteral("sPodat.ini")}))->ReadSection(QStringLiteral("nazwy"), folders);

    const QString setSection = QStringLiteral("zestaw_") + Choice->FormId;
    QStringList members;
    sets->ReadSectionValues(setSection, members);
    // Noted before the "!" lines are removed, because those lines are the set's parameters and not
    // its members. A form without a set section becomes the single member, with the chosen
    // taxpayer and year 2011.
    const bool params = !members.isEmpty();
    if (!params)
        members << Choice->FormId + QLatin1Char('=') + Choice->FormKind;
    else
        members.erase(std::remove_if(members.begin(), members.end(),
                                     [](const QString& L) { return L.startsWith(QLatin1Char('!')); }),
                      members.end());
    for (const QString& member : members) {
        const QString m = GetIniLineName(member);
        const QString kind = GetIniLineValue(member).toUpper();
        int year = 2011;
        QString folder = Choice->TaxpayerFolder;
        if (params) {
            year = sets->ReadInteger(setSection, QStringLiteral("!rok_") + m, 2011);
            const int podat = sets->ReadInteger(setSection, QStringLiteral("!podat_") + m, 1);
            if (podat >= 1) {
                // Padded to four digits: 12 gives "DANE0012.OBS". The spelling listed in
                // sPodat.ini is preferred when an entry contains this name.
                const QString wanted = QStringLiteral("DANE%1.OBS").arg(podat, 4, 10, QLatin1Char('0'));
                folder = wanted;
                for (const QString& f : folders)
                    if (f.contains(wanted)) {
                        folder = f;
                        break;
                    }
            }
        }
        const QString dataFile = spis->ReadString(QStringLiteral("spis"), kind, QString());
        const QString path = FindKZPath(DataFolder, {folder, QStringLiteral("ROK%1").arg(year), dataFile});
        // When the kind has no data file or the path is not found, MapDocument still gets the
        // document, with no fields.
        MapDocument(pFieldLines(ReadKZSection(path, m)), kind, kind);
    }
    return true;
}
