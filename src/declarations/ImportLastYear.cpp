/*
 * Reads a declaration file of tax year 2011 and turns it into identification lines, the housing
 * amounts still to deduct and, when Options.NewFormul is set, a set of empty 2012 forms.
 * ReadSource walks the file's entries and hands each one to MapDocument as numbered fields plus a
 * symbol and an alias. MapDocument then runs the mapping steps, which write into IdentityLines,
 * the Housing amounts and Documents. SituationCode is shared by these steps: a main return sets it
 * and the later attachments depend on it, so main returns have to come before their attachments.
 * Unreadable data stops the import with an EQelError.
 */
#include "declarations/ImportLastYear.h"

#include "base/ApliParams.h"
#include "base/Folders.h"
#include "base/QelError.h"
#include "base/QelFields.h"
#include "base/QelUtils.h"
#include "base/ZQF.h"
#include "declarations/ImportFolders.h"
#include "formmodel/rules/TaxYearRules.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Pairs an identification key with the number of the source field that holds it. The key has no
// person prefix here; mapIdentity puts "1_" or "2_" before it, so one table can serve both
// persons.
struct TKeyField {
    const char* Key;
    int Field;
};

// Identification of the main returns PIT-36 and PIT-37, the taxpayer's part.
constexpr TKeyField kMainTaxpayer[] = {
    {"NIP_PESEL", 1}, {"urzadskarb", 9}, {"Kraj", 14}, {"nazwisko", 11}, {"imie1", 12},
    {"data_ur", 13},  {"woj", 15},       {"powiat", 16}, {"gmina", 17},  {"ulica", 18},
    {"nr_domu", 19},  {"nr_lok", 20},    {"miejsc", 21}, {"kod_p", 22},  {"poczta", 23}};
// The spouse in a joint return; the identifier is the return's second one.
constexpr TKeyField kMainSpouse[] = {
    {"NIP_PESEL", 2}, {"urzadskarb", 9}, {"Kraj", 27}, {"nazwisko", 24}, {"imie1", 25},
    {"data_ur", 26},  {"woj", 28},       {"powiat", 29}, {"gmina", 30},  {"ulica", 31},
    {"nr_domu", 32},  {"nr_lok", 33},    {"miejsc", 34}, {"kod_p", 35},  {"poczta", 36}};
// The spouse's own PIT-36 or PIT-37.
constexpr TKeyField kMainOwnSpouse[] = {
    {"NIP_PESEL", 1}, {"urzadskarb", 9}, {"kraj", 14}, {"nazwisko", 11}, {"imie1", 12},
    {"data_ur", 13},  {"woj", 15},       {"powiat", 16}, {"gmina", 17},  {"ulica", 18},
    {"nr_domu", 19},  {"nr_lok", 20},    {"miejsc", 21}, {"kod_p", 22},  {"poczta", 23}};
// PIT-28.
constexpr TKeyField kOther28[] = {
    {"NIP_PESEL", 1}, {"urzadskarb", 5}, {"nazwisko", 7}, {"imie1", 8},   {"data_ur", 9},
    {"kraj", 10},     {"woj", 11},       {"powiat", 12},  {"gmina", 13},  {"ulica", 14},
    {"nr_domu", 15},  {"nr_lok", 16},    {"miejsc", 17},  {"kod_p", 18},  {"poczta", 19}};
// PIT-36L, PIT-38 and PIT-39: the country third.
constexpr TKeyField kOtherL[] = {
    {"NIP_PESEL", 1}, {"urzadskarb", 5}, {"kraj", 10},    {"nazwisko", 7}, {"imie1", 8},
    {"data_ur", 9},   {"woj", 11},       {"powiat", 12},  {"gmina", 13},  {"ulica", 14},
    {"nr_domu", 15},  {"nr_lok", 16},    {"miejsc", 17},  {"kod_p", 18},  {"poczta", 19}};

// The comparison is exact and case-sensitive, which is why ReadSource puts symbols and aliases
// into upper case before they are mapped.
bool isOneOf(const QString& S, std::initializer_list<const char*> Names)
{
    for (const char* n : Names)
        if (S == QLatin1String(n))
            return true;
    return false;
}

// The copy number of Alias = Prefix + n for n in 1..Max, else 0.
int copyNumber(const QString& Alias, const char* Prefix, int Max)
{
    // The number has to match the whole rest of the alias. "PITB_Z3" with Max 5 gives 3, while
    // "PITB_Z03", "PITB_Z6" and "PITB_Z" give 0. A result of 0 therefore also means "not this kind
    // of form".
    const QLatin1String prefix(Prefix);
    if (!Alias.startsWith(prefix))
        return 0;
    for (int n = 1; n <= Max; ++n)
        if (Alias.size() == prefix.size() + QString::number(n).size() && Alias.mid(prefix.size()) == QString::number(n))
            return n;
    return 0;
}

// Pads to at least two digits: 6 gives "06", and 100 stays "100".
QString two(int N) { return QStringLiteral("%1").arg(N, 2, 10, QLatin1Char('0')); }

// The leading whole number of a text, 0 when none.
int leadingInt(const QString& S)
{
    int i = 0;
    const QString t = S.trimmed();
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    // Stopping after nine characters, sign included, keeps the number within the range of int, so
    // a longer run of digits is cut instead of failing to convert. "12ab" gives 12, and a lone "-"
    // fails in toInt and gives 0.
    while (i < t.size() && t[i].isDigit() && i < 9)
        ++i;
    bool ok = false;
    const int v = t.left(i).toInt(&ok);
    return ok ? v : 0;
}

// Names are compared without regard to case and the first matching line wins. An absent name and
// an empty value both come back as an empty string.
QString lineValue(const QStringList& Lines, const QString& Name)
{
    for (const QString& line : Lines)
        if (ExtractNamePart(line).compare(Name, Qt::CaseInsensitive) == 0)
            return ExtractValuePart(line);
    return {};
}

// The year whose returns this import reads.
constexpr int kImportYear = 2011;

// The tax year a block of a declaration file was written for: the year its "DedicationId"
// names (an edition's key, "TAVO2011NG_2_0"), else the one its main return's symbol belongs
// to; 0 when neither tells.
int blockTaxYear(const QString& DedicationId, const QString& Symbol)
{
    // The edition key is tried first because it can tell the year of any block, attachments
    // included: "TAVO2011NG_2_0" gives 2011. The symbol lists below hold main returns only, so an
    // attachment without such a key gives 0, which ReadSource lets through.
    static const QRegularExpression edition(QStringLiteral("^TAVO(\\d{4})NG"), QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = edition.match(DedicationId.trimmed()); m.hasMatch())
        return m.captured(1).toInt();
    if (isOneOf(Symbol, {"PIT36_17", "PIT37_17", "PIT36L_7", "PIT38_7", "PIT39_3", "PIT28_16"}))
        return kImportYear;
    if (isOneOf(Symbol, {"PIT36_18", "PIT37_18", "PIT36L_8", "PIT38_8", "PIT39_4", "P28_16A"}))
        return kImportYear + 1;
    return 0;
}

// Makes a choice set with the single element N set, as SetChoice expects for one ticked box.
TChoiceSet box(int N)
{
    TChoiceSet s;
    s.set(size_t(N));
    return s;
}

} // namespace

// Gives a reference to one string shared by all callers, so assigning to the result changes the
// folder for the rest of the program's run. It starts empty.
QString& LastImportFolder()
{
    static QString folder;
    return folder;
}

TImport2011::TImport2011() = default;
TImport2011::~TImport2011() = default;

// ReadSource calls this before reading, because AddCarryOver adds to HousingTotal and a second
// import would otherwise go on counting from the first one's sum.
void TImport2011::resetAmounts()
{
    for (THousingAmounts* a : {&HousingPIT28, &HousingPIT28Spouse, &HousingPIT36, &HousingPIT36Spouse, &HousingPIT37,
                               &HousingPIT37Spouse})
        *a = THousingAmounts();
    HousingTotal = Currency();
}

// A field line has the form number=item,item, where items may be quoted, and only the first item
// is returned: "1005=3,x" gives "3" for field 1005. The number has to match as a whole text, so
// asking for 1 does not find 11. An absent field and an empty one look the same to the caller.
QString TImport2011::GetSourceFieldValue(const QStringList& Fields, int FieldNumber)
{
    const QString name = QString::number(FieldNumber);
    for (const QString& line : Fields) {
        if (ExtractNamePart(line) != name)
            continue;
        const QStringList items = SplitDelimitedText(ExtractValuePart(line), QLatin1Char(','), QLatin1Char('"'));
        return items.isEmpty() ? QString() : items.constFirst();
    }
    return {};
}

// Accepts spaces between digits and either a comma or a point as the decimal sign: "1 234,50" is
// read as 1234.50. Text that still does not parse raises EQelError, which quotes at most 40
// characters of it and adds Where in brackets when given. An empty text is not handled here;
// AddCarryOver filters it out beforehand.
Currency TImport2011::ParseImportAmount(const QString& Text, const QString& Where)
{
    QString t = Text;
    t.remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.'));
    Currency value;
    if (!TextToCurrency(t, QLatin1Char('.'), value))
        throw EQelError(QStringLiteral("\"%1\" nie jest poprawną kwotą%2.")
                            .arg(Text.left(40), Where.isEmpty() ? QString() : QStringLiteral(" (") + Where + QLatin1Char(')')));
    return value;
}

// Normalises the text in the same way as ParseImportAmount but returns a floating-point number.
// The isfinite test also refuses infinity and NaN, which could otherwise spread through later
// calculations.
long double TImport2011::ParseImportNumber(const QString& Text, const QString& Where)
{
    QString t = Text;
    t.remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.'));
    long double value = 0;
    if (!TextToExtended(t, QLatin1Char('.'), value) || !std::isfinite(value))
        throw EQelError(QStringLiteral("\"%1\" nie jest poprawną liczbą%2.")
                            .arg(Text.left(40), Where.isEmpty() ? QString() : QStringLiteral(" (") + Where + QLatin1Char(')')));
    return value;
}

// Builds the place named in parse errors. SourceName goes first when it is set; otherwise the file
// name without its folder is shown.
QString TImport2011::fieldPlace(int FieldNumber) const
{
    const QString source = SourceName.isEmpty() ? QFileInfo(FileName).fileName() : SourceName;
    return QStringLiteral("pole %1 w \"%2\"").arg(FieldNumber).arg(source);
}

// Adds Key=value to IdentityLines, and nothing when the source field is empty. Ordinary keys are
// appended each time, even if the key is already there; only NIP_PESEL keys are merged.
void TImport2011::AddIdentityLine(const QStringList& Fields, int FieldNumber, const QString& Key)
{
    const QString value = GetSourceFieldValue(Fields, FieldNumber);
    if (value.isEmpty())
        return;
    if (!Key.contains(QLatin1String("NIP_PESEL"))) {
        IdentityLines.append(Key + QLatin1Char('=') + value);
        return;
    }
    // One person may appear with different identifiers on different returns, so these are
    // collected on a single line. With A on the first return and B on the second, the line becomes
    // "1_NIP_PESEL=A;B", and reading A again changes nothing. The "=" in the prefix keeps a longer
    // key with the same beginning from matching.
    const QString prefix = Key + QLatin1Char('=');
    for (QString& line : IdentityLines) {
        if (!line.startsWith(prefix))
            continue;
        QStringList values = line.mid(prefix.size()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (!values.contains(value))
            values.append(value);
        line = prefix + values.join(QLatin1Char(';'));
        return;
    }
    IdentityLines.append(prefix + value);
}

// Stores one housing amount and adds it to HousingTotal. An empty field leaves both untouched.
// Parsing comes first, so a bad amount raises its error before the total changes.
void TImport2011::AddCarryOver(const QStringList& Fields, int FieldNumber, Currency& Amount)
{
    const QString value = GetSourceFieldValue(Fields, FieldNumber);
    if (value.isEmpty())
        return;
    Amount = ParseImportAmount(value, fieldPlace(FieldNumber));
    HousingTotal += Amount;
}

// Creates a 2012 document, links it with its parents and hands ownership to Documents. The
// returned pointer is not owned by the caller and is valid only as long as the set keeps the
// document.
TDoc* TImport2011::AddDocument(const QString& Symbol, const QString& Alias, const QStringList& Parents)
{
    auto doc = std::make_unique<TDoc>();
    doc->SetSymbol(Symbol);
    doc->SetAlias(Alias);
    doc->SetYear(2012);
    doc->SetNumber(1);
    if (!Documents)
        Documents = std::make_unique<TSetDocs>();
    // Links are made in both directions through DocId, with every document already in the set
    // whose alias is listed. A parent that is not there yet gives no link and no error, so parents
    // must be added first. Several parents may match: a PIT/O can belong to both PIT36_18 and
    // PIT37_18.
    for (const QString& parent : Parents)
        for (int i = 0; i < Documents->Count(); ++i) {
            TDoc* main = Documents->GetDoc(i);
            if (main->Alias != parent)
                continue;
            main->AddLinkedId(doc->DocId);
            doc->AddMainId(main->DocId);
        }
    // The situation known at this moment is written to field 1005, the same field mapSituation
    // reads from a source return.
    doc->SetText(1005, QString::number(SituationCode));
    // The raw pointer has to be taken before the move, since doc is null afterwards.
    TDoc* made = doc.get();
    Documents->Add(std::move(doc));
    return made;
}

// Works out which options may be chosen for a filing situation. With NewFormul on, all three are
// available. Otherwise code 1 allows only ZDanychMal, code 4 allows DaneZony and ZamienDane, and
// code 0 allows all three.
void TImport2011::SetCurrentSituation(int Code)
{
    CurrentSituation = Code;
    const bool n = Options.NewFormul;
    const bool s = Code >= 3 && Code <= 6;
    Options.DaneZonyEnabled = n || Code == 0 || s;
    Options.ZamienDaneEnabled = n || Code == 0 || s;
    Options.ZDanychMalEnabled = n || Code < 3;
    // An option that becomes unavailable is also switched off, so no hidden choice stays active.
    // It works one way only: when the option becomes available again, it stays off until it is set
    // anew.
    Options.DaneZony = Options.DaneZony && Options.DaneZonyEnabled;
    Options.ZamienDane = Options.ZamienDane && Options.ZamienDaneEnabled;
    Options.ZDanychMal = Options.ZDanychMal && Options.ZDanychMalEnabled;
}

// What is available depends on NewFormul, so the current situation is applied again. Changing
// Options.NewFormul directly would leave the Enabled flags out of date.
void TImport2011::SetNewFormul(bool On)
{
    Options.NewFormul = On;
    SetCurrentSituation(CurrentSituation);
}

// The filing situation of the source's return.
void TImport2011::mapSituation(const QStringList& Fields, const QString& Alias)
{
    // On PIT-36 and PIT-37 the explicit code in field 1005 takes precedence, and field 6 is used
    // only when that is empty. Field 6 marks the chosen box by the position of its "1": "001"
    // gives situation 3 and "00001" gives 2. An unrecognised text keeps the code set before, which
    // is 1 at the start of ReadSource.
    const auto value = [&](int N) { return GetSourceFieldValue(Fields, N); };
    if (isOneOf(Alias, {"PIT36_17", "PIT37_17", "PIT36_17_M", "PIT37_17_M"})) {
        const QString code = value(1005);
        if (!code.isEmpty()) {
            SituationCode = leadingInt(code);
        } else {
            const QString way = value(6);
            if (way == QLatin1String("01"))
                SituationCode = 1;
            else if (way == QLatin1String("001"))
                SituationCode = 3;
            else if (way == QLatin1String("0001"))
                SituationCode = 6;
            else if (way == QLatin1String("00001"))
                SituationCode = 2;
        }
    } else if (isOneOf(Alias, {"PIT28_16", "PIT28N_16", "PIT36L_7", "PIT38_7", "PIT39_3", "PIT28_16_M", "PIT28N_16_M",
                               "PIT36L_7_M", "PIT38_7_M", "PIT39_3_M"})) {
        // These returns have no fallback field, so without field 1005 the situation found on an
        // earlier return stays in force.
        if (const QString code = value(1005); !code.isEmpty())
            SituationCode = leadingInt(code);
    }
}

// The identification of the taxpayer, and of the spouse in a joint return.
void TImport2011::mapIdentity(const QStringList& Fields, const QString& Alias)
{
    const auto value = [&](int N) { return GetSourceFieldValue(Fields, N); };
    // Runs through a table and adds one line per filled field, in table order, with the person's
    // prefix before the key. It is a generic lambda because the tables are separate arrays.
    const auto addTable = [&](const auto& Table, const char* Prefix) {
        for (const TKeyField& kf : Table)
            AddIdentityLine(Fields, kf.Field, QLatin1String(Prefix) + QLatin1String(kf.Key));
    };
    if (isOneOf(Alias, {"PIT36_17", "PIT37_17"})) {
        addTable(kMainTaxpayer, "1_");
        // A joint return also carries the spouse, which is decided here from field 6 itself and
        // not from SituationCode. The spouse's identifier comes from field 2, and the tax office
        // from field 9, the same as the taxpayer's.
        const QString way = value(6);
        if (way == QLatin1String("001") || way == QLatin1String("0001"))
            addTable(kMainSpouse, "2_");
    } else if (isOneOf(Alias, {"PIT36_17_M", "PIT37_17_M"})) {
        // An alias ending in "_M" is the spouse's own return. The data stand in the taxpayer's
        // fields there but belong under "2_".
        addTable(kMainOwnSpouse, "2_");
    } else if (isOneOf(Alias, {"PIT28_16", "PIT28N_16"})) {
        addTable(kOther28, "1_");
    } else if (isOneOf(Alias, {"PIT28_16_M", "PIT28N_16_M"})) {
        addTable(kOther28, "2_");
    } else if (isOneOf(Alias, {"PIT36L_7", "PIT38_7", "PIT39_3"})) {
        addTable(kOtherL, "1_");
    } else if (isOneOf(Alias, {"PIT36L_7_M", "PIT38_7_M", "PIT39_3_M"})) {
        addTable(kOtherL, "2_");
    }
}

// The business and child keys of the attachments.
void TImport2011::mapAttachmentKeys(const QStringList& Fields, const QString& Alias)
{
    // Joins the person and the rest of the key, so '2' and "DG06_REGON" give "2_DG06_REGON".
    const auto key = [](char P, const QString& Rest) { return QString(QLatin1Char(P)) + QLatin1Char('_') + Rest; };
    int k = 0;
    char p = 0;
    // Each condition tries the taxpayer's alias first and, if that fails, sets p to '2' and tries
    // the spouse's. A failed pair leaves p at '2', so every later branch starts by setting it back
    // to 0; otherwise a taxpayer's attachment further down would get the spouse's keys. Inside a
    // branch, p still being 0 means the taxpayer.
    if ((k = copyNumber(Alias, "PITB_Z", 5)) != 0 || (p = '2', k = copyNumber(Alias, "PITB_M_Z", 5)) != 0) {
        p = p ? p : '1';
        const int own[2][3] = {{7, 8, 9}, {13, 14, 15}};
        for (int i = 1; i <= 2; ++i) {
            // Each PIT/B copy has two own businesses, numbered on across copies: copy 3, second
            // business, gives 2 * 2 + 2 = 6, so "DG06". The order of the names in the loop below
            // must match the field numbers in own.
            const QString nn = two(2 * (k - 1) + i);
            int c = 0;
            for (const char* s : {"rodz_dzial", "REGON", "miejsce_prow"})
                AddIdentityLine(Fields, own[i - 1][c++], key(p, QStringLiteral("DG") + nn + QLatin1Char('_') + QLatin1String(s)));
        }
        // Partnerships are numbered three to a copy, so the third one of copy 2 is 3 * 1 + 3 = 6,
        // "SPDG06". Each row holds the fields for name, nip, REGON and place, in the order of the
        // names in the inner loop.
        const int part[3][4] = {{19, 21, 22, 23}, {30, 32, 33, 34}, {41, 43, 44, 45}};
        for (int j = 1; j <= 3; ++j) {
            const QString nn = two(3 * (k - 1) + j);
            int c = 0;
            for (const char* s : {"nazwa", "nip", "REGON", "miejsce_prow"})
                AddIdentityLine(Fields, part[j - 1][c++], key(p, QStringLiteral("SPDG") + nn + QLatin1Char('_') + QLatin1String(s)));
        }
    } else if (p = 0, (k = copyNumber(Alias, "PITO_Z", 20)) != 0 || (p = '2', k = copyNumber(Alias, "PITO_M_Z", 20)) != 0) {
        p = p ? p : '1';
        for (int i = 1; i <= 5; ++i) {
            // Five children fit on one PIT/O, so the first child of copy 2 is "UPR06". Their
            // fields lie ten apart: child 1 uses 91 to 94 and child 5 uses 131 to 134. The last
            // child of copy 20 gets the three-digit number 100.
            const QString nn = two(5 * (k - 1) + i);
            int c = 1;
            for (const char* s : {"PESEL", "imie1", "nazwisko", "data_ur"})
                AddIdentityLine(Fields, 80 + 10 * i + c++, key(p, QStringLiteral("UPR") + nn + QLatin1Char('_') + QLatin1String(s)));
        }
    } else if (p = 0, (k = copyNumber(Alias, "PIT28A_Z", 10)) != 0 || (p = '2', k = copyNumber(Alias, "PIT28A_MAL_Z", 10)) != 0) {
        p = p ? p : '1';
        // Each PIT/28A describes one business, so the copy number is the business number. Its
        // three values stand in fields 6, 7 and 8, in the order of the names.
        int c = 6;
        for (const char* s : {"rodz_dzial", "REGON", "miejsce_prow"})
            AddIdentityLine(Fields, c++, key(p, QStringLiteral("DG") + two(k) + QLatin1Char('_') + QLatin1String(s)));
    } else if (p = 0, (k = copyNumber(Alias, "PIT28B_Z", 10)) != 0 || (p = '2', k = copyNumber(Alias, "PIT28B_MAL_Z", 10)) != 0) {
        p = p ? p : '1';
        // One PIT/28B holds two partnerships, one row each. The field numbers are not consecutive
        // because the partners' names lie between the partnership's name and its nip.
        const int rows[2][5] = {{7, 18, 19, 20, 21}, {49, 60, 61, 62, 63}};
        for (int i = 1; i <= 2; ++i) {
            const QString nn = two(2 * (k - 1) + i);
            int c = 0;
            for (const char* s : {"nazwa", "nip", "REGON", "miejsce_prow", "rodz_dzial"})
                AddIdentityLine(Fields, rows[i - 1][c++], key(p, QStringLiteral("SPDG") + nn + QLatin1Char('_') + QLatin1String(s)));
            // Five partners follow as pairs of surname and first name: fields 8 to 17 for the
            // first partnership and 50 to 59 for the second.
            const int first = i == 1 ? 8 : 50;
            for (int j = 1; j <= 5; ++j) {
                // Partner numbers leave ten places per copy and five per partnership, whether or
                // not they are filled. Copy 2, second partnership, third partner gives 10 + 5 + 3
                // = 18, so "WSP18".
                const QString mm = two(10 * (k - 1) + 5 * (i - 1) + j);
                AddIdentityLine(Fields, first + 2 * (j - 1), key(p, QStringLiteral("WSP") + mm + QStringLiteral("_nazwisko")));
                AddIdentityLine(Fields, first + 2 * (j - 1) + 1, key(p, QStringLiteral("WSP") + mm + QStringLiteral("_imie1")));
            }
        }
    }
}

// The housing relief still to deduct.
void TImport2011::mapHousingCarryOver(const QStringList& Fields, const QString& Alias)
{
    // Into is a pointer to a member, so one table can direct each return's two amounts to the
    // right THousingAmounts of this object.
    struct TCarry {
        const char* Alias;
        int First, Second;
        THousingAmounts TImport2011::*Into;
    };
    static const TCarry carries[] = {
        {"PIT36_17", 150, 182, &TImport2011::HousingPIT36}, {"PIT36_17_M", 150, 182, &TImport2011::HousingPIT36Spouse},
        {"PIT37_17", 102, 117, &TImport2011::HousingPIT37}, {"PIT37_17_M", 102, 117, &TImport2011::HousingPIT37Spouse},
        {"PIT28_16", 71, 104, &TImport2011::HousingPIT28},  {"PIT28_16_M", 71, 104, &TImport2011::HousingPIT28Spouse}};
    // An alias that is not in the table, such as PIT28N_16, carries nothing over. Aliases are
    // unique in the table, so at most one row applies to a document.
    for (const TCarry& c : carries)
        if (Alias == QLatin1String(c.Alias)) {
            AddCarryOver(Fields, c.First, (this->*c.Into).First);
            AddCarryOver(Fields, c.Second, (this->*c.Into).Second);
        }
}

void TImport2011::MapDocument(const QStringList& Fields, const QString& Symbol, const QString& Alias)
{
    // The situation must be mapped first, because mapNewDocuments and AddDocument use
    // SituationCode. An attachment does not change it and so works with the value left by the
    // returns read before it.
    mapSituation(Fields, Alias);
    mapIdentity(Fields, Alias);
    mapAttachmentKeys(Fields, Alias);
    mapHousingCarryOver(Fields, Alias);

    // The analogous set of 2012.
    if (Options.NewFormul)
        mapNewDocuments(Symbol, Alias);
}

void TImport2011::mapNewDocuments(const QString& Symbol, const QString& Alias)
{
    // The situation decides which returns are made and to whom the spouse's attachments belong.
    // Types 3 and 6 are the joint ones, where both persons share one main return.
    const int type = SituationCode;
    const bool t014 = type == 0 || type == 1 || type == 4;
    const bool joint = type == 3 || type == 6;
    const auto split = [](const char* S) { return QString::fromLatin1(S).split(QLatin1Char(','), Qt::SkipEmptyParts); };

    struct TMain {
        const char *Symbol, *Alias, *NewSymbol, *NewAlias;
        bool Type014;
    };
    // Both symbol and alias have to match, since one symbol serves several aliases: PIT28_16 with
    // alias PIT28N_16 becomes P28_16A with alias P28N_16A. Rows with Type014 set are made only for
    // situations 0, 1 and 4.
    static const TMain mains[] = {
        {"PIT36_17", "PIT36_17", "PIT36_18", "PIT36_18", false},   {"PIT36_17", "PIT36_17_M", "PIT36_18", "PIT36_18_M", false},
        {"PIT37_17", "PIT37_17", "PIT37_18", "PIT37_18", false},   {"PIT37_17", "PIT37_17_M", "PIT37_18", "PIT37_18_M", false},
        {"PIT36L_7", "PIT36L_7", "PIT36L_8", "PIT36L_8", true},    {"PIT36L_7", "PIT36L_7_M", "PIT36L_8", "PIT36L_8_M", true},
        {"PIT38_7", "PIT38_7", "PIT38_8", "PIT38_8", false},       {"PIT38_7", "PIT38_7_M", "PIT38_8", "PIT38_8_M", false},
        {"PIT39_3", "PIT39_3", "PIT39_4", "PIT39_4", false},       {"PIT39_3", "PIT39_3_M", "PIT39_4", "PIT39_4_M", false},
        {"PIT28_16", "PIT28_16", "P28_16A", "P28_16A", true},      {"PIT28_16", "PIT28N_16", "P28_16A", "P28N_16A", false},
        {"PIT28_16", "PIT28_16_M", "P28_16A", "P28_16A_M", true},  {"PIT28_16", "PIT28N_16_M", "P28_16A", "P28N_16A_M", false}};
    for (const TMain& m : mains) {
        if (Symbol != QLatin1String(m.Symbol) || Alias != QLatin1String(m.Alias) || (m.Type014 && !t014))
            continue;
        TDoc* doc = AddDocument(QLatin1String(m.NewSymbol), QLatin1String(m.NewAlias), {});
        if (doc->Symbol == QLatin1String("PIT36_18") || doc->Symbol == QLatin1String("PIT37_18")) {
            // Turns the situation back into the box of field 6, the reverse of mapSituation: 1 or
            // 4 gives box 1, 3 gives 2, 6 gives 3 and 2 gives 4. For another code b is 0 and the
            // field is left unset.
            const int b = (type == 1 || type == 4) ? 1 : type == 3 ? 2 : type == 6 ? 3 : type == 2 ? 4 : 0;
            if (b)
                doc->SetChoice(6, box(b));
        }
        break;
    }

    // Attachments: symbol, alias prefix (copies 1..Max, or exact when Max is 0), condition
    // (0 any, 1 joint types, 2 other types), new symbol, parents.
    struct TAttach {
        const char *Symbol, *Alias;
        int Max, Condition;
        const char *NewSymbol, *Parents;
    };
    // A spouse's attachment may have two rows that differ in Condition. In a joint situation
    // PITB_M_Z1 is linked to PIT36_18, and in another one to the spouse's own PIT36_18_M or
    // PIT36L_8_M. Only one of the two can apply, so stopping at the first match is enough.
    static const TAttach attachments[] = {
        {"PITB_11", "PITB_Z", 5, 0, "PITB_11", "PIT36_18,PIT36L_8"},
        {"PITB_11", "PITB_M_Z", 5, 1, "PITB_11", "PIT36_18"},
        {"PITB_11", "PITB_M_Z", 5, 2, "PITB_11", "PIT36_18_M,PIT36L_8_M"},
        {"PITZ_3", "PITZ", 0, 0, "PITZ_3", "PIT36_18,PIT36L_8"},
        {"PITZ_3", "PITZ_M", 0, 1, "PITZ_3", "PIT36_18"},
        {"PITZ_3", "PITZ_M", 0, 2, "PITZ_3", "PIT36_18_M,PIT36L_8_M"},
        {"P28A_13", "PIT28A_Z", 10, 0, "P28A_13", "P28_16A"},
        {"P28A_13", "PIT28A_MAL_Z", 4, 0, "P28A_13", "P28_16A_M"},
        {"P28B_11", "PIT28B_Z", 10, 0, "P28B_11", "P28_16A"},
        {"P28B_11", "PIT28B_MAL_Z", 3, 0, "P28B_11", "P28_16A_M"},
        {"PITO_18", "PITO_Z", 20, 0, "PITO_18A", "PIT36_18,PIT37_18"},
        {"PITO_18", "PITO_M_Z", 20, 0, "PITO_18A", "PIT36_18_M,PIT37_18_M"},
        {"PITO_18", "PITO_28_Z", 20, 0, "PITO_18A", "P28_16A"},
        {"PITO_18", "PITO_28_MAL_Z", 20, 0, "PITO_18A", "P28_16A_M"},
        {"PITD_22", "PITD", 0, 0, "PITD_22A",
         "PIT36_18,PIT37_18,P28_16A,P28N_16A,PIT36_18_M,PIT37_18_M,P28_16A_M,P28N_16A_M"},
        {"PITM_5", "PITM_Z", 2, 0, "PITM_5", "PIT36_18"},
        {"PITM_5", "PITM_M_Z", 2, 1, "PITM_5", "PIT36_18"},
        {"PITM_5", "PITM_M_Z", 2, 2, "PITM_5", "PIT36_18_M"},
        {"PITZG_4", "PITZG_Z", 10, 0, "PITZG_4A", "PIT36_18"},
        {"PITZG_4", "PITZG36L_Z", 10, 0, "PITZG_4A", "PIT36L_8"},
        {"PITZG_4", "PITZG38_Z", 10, 0, "PITZG_4A", "PIT38_8"},
        {"PITZG_4", "PITZG_M_Z", 10, 1, "PITZG_4A", "PIT36_18"},
        {"PITZG_4", "PITZG_M_Z", 10, 2, "PITZG_4A", "PIT36_18_M"},
        {"PITZG_4", "PITZG36L_M_Z", 10, 0, "PITZG_4A", "PIT36L_8_M"},
        {"PITZG_4", "PITZG38_M_Z", 10, 0, "PITZG_4A", "PIT38_8_M"}};
    for (const TAttach& a : attachments) {
        if (Symbol != QLatin1String(a.Symbol))
            continue;
        const bool match = a.Max == 0 ? Alias == QLatin1String(a.Alias) : copyNumber(Alias, a.Alias, a.Max) != 0;
        if (!match || (a.Condition == 1 && !joint) || (a.Condition == 2 && joint))
            continue;
        // The new document keeps the source alias and only the symbol changes: PITO_Z3 becomes a
        // PITO_18A that still has the alias PITO_Z3. That keeps the copy number.
        AddDocument(QLatin1String(a.NewSymbol), Alias, split(a.Parents));
        break;
    }
}

// Returns false only when no file name is set. Damaged entries and a wrong year raise EQelError
// instead.
bool TImport2011::ReadSource()
{
    if (FileName.isEmpty())
        return false;
    SituationCode = 1;
    resetAmounts();
    const QString damaged = QStringLiteral("Dane w pliku \"%1\" są uszkodzone !").arg(FileName);
    TZQFFile file(FileName, false);
    qint64 last = -1;
    while (!file.Eof()) {
        // Every entry moves on; a container that does not is damaged.
        if (file.GetPosition() <= last)
            throw EQelError(damaged);
        last = file.GetPosition();
        QStringList lines;
        QString entry;
        // The error code is cleared before each entry, so the test after reading concerns this
        // entry alone.
        file.ErrorCode = 0;
        file.ReadNextStrings(lines, entry);
        if (file.ErrorCode != 0)
            throw EQelError(damaged);
        if (lines.isEmpty())
            continue;
        const QString symbol = lineValue(lines, QStringLiteral("ProjectSymbol")).toUpper();
        // a file of another year would give nothing, silently: it is refused by name
        if (const int year = blockTaxYear(lineValue(lines, QStringLiteral("DedicationId")), symbol);
            year != 0 && year != kImportYear)
            throw EQelError(WrongYearMessage(FileName, year));
        QString alias = lineValue(lines, QStringLiteral("alias")).toUpper();
        // An entry without an alias is taken under its symbol. For a main return this is also the
        // taxpayer's alias, for example PIT36_17, so the mapping still recognises it.
        if (alias.isEmpty())
            alias = symbol;
        // Only lines that start with a digit are form fields. Named lines such as alias or
        // ProjectSymbol have been read already and are left out.
        QStringList fields;
        for (const QString& line : lines)
            if (!line.isEmpty() && line[0] >= QLatin1Char('0') && line[0] <= QLatin1Char('9'))
                fields.append(line);
        MapDocument(fields, symbol, alias);
    }
    return true;
}

// The placeholder %3 stands twice in the text and a single arg call fills both with the import
// year. Only for the year after it is a hint added on opening the file as a saved return instead.
QString WrongYearMessage(const QString& FileName, int Year)
{
    QString text = QStringLiteral("Plik \"%1\" zawiera dane za rok %2, a import danych z poprzedniego roku przyjmuje "
                                  "tylko dane za rok %3 (pliki programu Tavo %3NG). Nic nie zostało zaimportowane.")
                       .arg(FileName)
                       .arg(Year)
                       .arg(kImportYear);
    if (Year == kImportYear + 1)
        text += QStringLiteral("\n\nPlik z danymi za rok %1 otwórz poleceniem \"Plik / Otwórz zapisane zeznanie\".").arg(Year);
    return text;
}

void CopyLastYearDictionary()
{
    // The flag is set before any work, so the copy is tried once per program run, even when a
    // dictionary already exists or last year's has none.
    static bool done = false;
    if (done)
        return;
    done = true;
    TApliParams* p = ApliParams();
    p->SetSectionScope(QStringLiteral("Dict"), 0);
    // A dictionary already present in this program is never overwritten.
    if (!p->GetSectionValue(QStringLiteral("Dict"), QStringLiteral("1")).toString().isEmpty())
        return;
    // A separate parameter object is pointed at last year's product under the same key name, so
    // the current program's parameters are only changed by the final SetSectionValue.
    TApliParams lastYear;
    lastYear.SetKeyName(p->KeyName());
    lastYear.ProductName = QString::fromLatin1(LastYearProductName);
    lastYear.LoadParams(false);
    lastYear.SetSectionScope(QStringLiteral("Dict"), 0);
    const QString dict = lastYear.GetSectionValue(QStringLiteral("Dict"), QStringLiteral("1")).toString();
    if (!dict.isEmpty())
        p->SetSectionValue(QStringLiteral("Dict"), QStringLiteral("1"), dict);
}
