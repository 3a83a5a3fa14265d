/*
 * Turns monthly PIT-5 and PIT-5L forms of the accounting-office program into yearly PIT-36 or
 * PIT-36L documents with their PIT/B, PIT/D and PIT/O attachments. ReadSource drives it: for each
 * person the forms are mapped, which creates the documents, fills the business rows and adds the
 * other amounts to that person's m_sums; only then does it ask about paid advances and write the
 * sums. The order matters, because mapping can change SituationCode and the sums go to different
 * fields depending on which documents exist in the end. TImportPIT5zKZ feeds the same path with
 * INI text built from chosen forms instead of an export file.
 */
#include "declarations/ImportJorbel.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelFields.h"
#include "base/QelIni.h"
#include "base/QelUtils.h"
#include "base/SafeFile.h"
#include "formmodel/rules/TaxYearRules.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cmath>

#include <unistd.h>

namespace {

// The threshold for "there is an amount": comparing with 0.001 instead of zero makes a trace below
// a grosz count as nothing.
const Currency kTiny = Currency::fromUnits(10);  // 0.001

// Rows of one form file are bounded: a damaged export must not make the import run away.
constexpr int kMaxForms = 1000;
// An export file is read as an INI file, which is never larger.
constexpr qint64 kMaxExportFileSize = qint64(64) << 20;

// A choice set with the single box N ticked; N is the bit index itself, so box(1) sets bit 1 and
// leaves bit 0 clear.
TChoiceSet box(int N)
{
    TChoiceSet s;
    s.set(size_t(N));
    return s;
}

// Currency units are 1/10000, so 50 is added or subtracted before dividing by 100 to round halves
// away from zero: 1.2350 is 12350 units, (12350 + 50) / 100 = 124, shown as "1.24". The sign is
// written apart, since -0.50 has a whole part of 0 that would lose it.
QString amountText(Currency A)
{
    const qint64 u = A.units();
    const qint64 cents = (u >= 0 ? u + 50 : u - 50) / 100;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(std::llabs(cents) / 100)
        .arg(std::llabs(cents) % 100, 2, 10, QLatin1Char('0'));
}

// Rounds to whole grosze for amounts computed by division; a result outside Currency's range
// raises an error instead of being stored wrongly.
Currency roundCents(long double X)
{
    const auto c = Currency::tryFromExtended(std::round(X * 100.0L) / 100.0L);
    if (!c)
        throw EQelError(QStringLiteral("Kwota w importowanych danych jest zbyt duża."));
    return *c;
}

const QString kBusiness = QStringLiteral("działalność gospodarcza");

// An amount written only when it is above 0.001.
void putAmount(TDoc* Doc, int N, Currency A)
{
    // Zero and negative amounts are skipped too, which leaves whatever the field already holds.
    if (A > kTiny)
        Doc->SetAmountEx(N, false, A);
}

// The report's warnings: a deduction from income the export does not explain (A) and an
// amount that raises the base (B), for Who ("podatnika" or "małżonka") and the Form.
QString warningA(Currency Amount, const QString& Who)
{
    return QStringLiteral("<b><font color=Red>UWAGA !</font> Wystapiła kwota ") + amountText(Amount)
           + QStringLiteral("zł. odliczenia od dochodu <u>%1</u>, ").arg(Who)
           + QStringLiteral("która powinna być umieszczona w załaczniku PIT/O. ")
           + QStringLiteral("Ponieważ importowane dane nie zawierają szczegółowych informacji o rodzaju odliczenia program nie ")
           + QStringLiteral("może umieścić tej kwoty w załączniku. Należy pamiętać o uzupełnieniu załącznika PIT/O !</b><br>");
}

QString warningB(Currency Amount, const QString& Who, const QString& Form)
{
    // Each arg call binds to the literal just before it, not to the whole sum, so the inserted
    // amount is never searched for place markers.
    return QStringLiteral("<b><font color=Red>UWAGA !</font> W danych <u>%1</u> wystapiła kwota ").arg(Who) + amountText(Amount)
           + QStringLiteral("zł. zwiększająca podstawe opodatkowania/zmniejszająca stratę z tyt.utraty praw do zwolnienia i ulg inwestycyjnych.")
           + QStringLiteral("Ponieważ importowane dane nie zawierają szczegółowych informacji o rodzaju kwoty program nie ")
           + QStringLiteral("może umieścić tej kwoty w odpowiednim polu %1 na %2. Należy pamiętać o uzupełnieniu %2 !</b><br>").arg(Who, Form);
}

} // namespace

TImportJorbel::TImportJorbel()
{
    Options.NewFormul = true;
}

TImportJorbel::~TImportJorbel() = default;

// Offers only files that can give something: the name begins with "1" and ends with ".dta" in any
// letter case, at least one form is dated 1 November or 1 December 2012, and the taxpayer's name
// is filled. Without the JORBEL folder the list stays empty.
void TImportJorbel::ListExportFiles()
{
    ExportFiles.clear();
    const QString dir = FindKZPath(DataFolder, {QStringLiteral("JORBEL")});
    if (dir.isEmpty())
        return;
    QStringList names = QDir(dir).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1Char('1')) || !name.endsWith(QLatin1String(".dta"), Qt::CaseInsensitive))
            continue;
        const QString path = dir + QLatin1Char('/') + name;
        const auto ini = OpenKZIni(path);
        // The count comes from the file, so it is capped; a missing or negative one makes the loop
        // below run zero times.
        const int count = std::min(ini->ReadInteger(QStringLiteral("Formularze"), QStringLiteral("Count"), 0), kMaxForms);
        bool has = false;
        for (int n = 1; n <= count && !has; ++n) {
            const QString date = ini->ReadString(QStringLiteral("Form_%1").arg(n), QStringLiteral("date"), QString());
            has = date == QLatin1String("01112012") || date == QLatin1String("01122012");
        }
        const QString nazwa = ini->ReadString(QStringLiteral("podatnik"), QStringLiteral("nazwa"), QString());
        if (!has || nazwa.isEmpty())
            continue;
        QString shown = nazwa;
        const QStringList ident = SplitDelimitedText(ini->ReadString(QStringLiteral("podatnik"), QStringLiteral("ident"), QString()),
                                                     QLatin1Char(','), QLatin1Char('"'));
        // Only an ident of exactly two comma-separated parts adds the second part to the shown
        // name; other shapes leave the name alone.
        if (ident.size() == 2)
            shown += QStringLiteral(" (nip:") + ident[1] + QLatin1Char(')');
        ExportFiles.append({path, shown});
    }
}

// An empty result means the choice is good. Otherwise Field tells which choice is at fault, 1 for
// the taxpayer and 2 for the spouse. The spouse's file may be left out, but may not be the same
// path as the taxpayer's.
QString TImportJorbel::CheckChoice(int& Field) const
{
    if (TaxpayerFile.isEmpty()) {
        Field = 1;
        return QStringLiteral("Wybierz dane do importowania.");
    }
    if (!SpouseFile.isEmpty() && SpouseFile == TaxpayerFile) {
        Field = 2;
        return QStringLiteral("Dla podatnika i małżonka wybrano te same dane !.");
    }
    Field = 0;
    return {};
}

// Index is 1 for the taxpayer, anything else for the spouse. Null means that no file was chosen,
// which readPerson takes as nothing to read; a chosen file that has since gone is an error
// instead.
std::unique_ptr<TIniFile> TImportJorbel::OpenSourceIni(int Index)
{
    const QString& file = Index == 1 ? TaxpayerFile : SpouseFile;
    if (file.isEmpty())
        return nullptr;
    if (!QFileInfo(file).isFile())
        throw EQelError(QStringLiteral("Nie znalazłem pliku %1!").arg(file));
    return OpenKZIni(file);
}

// The flags are tested in order of precedence: joint, separate, single parent, else code 1. The
// taxpayer is read before the spouse, askPaid needs the finished Due sums, and writeSums needs the
// Paid amounts that askPaid sets.
bool TImportJorbel::ReadSource()
{
    SituationCode = 1;
    if (CzyWspolne)
        SituationCode = 3;
    else if (CzyOsobne)
        SituationCode = 4;
    else if (CzySamotne)
        SituationCode = 2;
    resetAmounts();
    for (int p = 0; p < 2; ++p)
        readPerson(p);
    askPaid();
    writeSums();
    return true;
}

// Reads one person's source, 0 for the taxpayer and 1 for the spouse, who is read only for a joint
// or separate settlement. m_person is set here and steers MapDocument, addSums, businessRows,
// identity and months, so these work only inside this call.
void TImportJorbel::readPerson(int Person)
{
    if (Person == 1 && !CzyWspolne && !CzyOsobne)
        return;
    m_person = Person;
    // Set before the source is opened, because TImportPIT5zKZ::OpenSourceIni replaces it with the
    // form's caption.
    SourceName = QFileInfo(Person == 0 ? TaxpayerFile : SpouseFile).fileName();
    const std::unique_ptr<TIniFile> ini = OpenSourceIni(Person + 1);
    if (!ini)
        return;
    const QString pn = QString::number(Person + 1);

    // The person's folder in the accounting-office data and the PESEL of its variant.
    QString folder;
    // With an ident, the folder is the name of the "kody" line whose value matches it. Without
    // one, "subfolder" names the folder directly, which is the way MakeSourceLines supplies it.
    const QString ident = ini->ReadString(QStringLiteral("podatnik"), QStringLiteral("ident"), QString());
    if (!ident.isEmpty()) {
        for (const QString& line : ReadKZSection(FindKZPath(DataFolder, {QStringLiteral("sPodat.ini")}), QStringLiteral("kody")))
            if (GetIniLineValue(line).compare(ident, Qt::CaseInsensitive) == 0) {
                folder = GetIniLineName(line);
                break;
            }
    } else {
        folder = ini->ReadString(QStringLiteral("podatnik"), QStringLiteral("subfolder"), QString());
    }
    if (!folder.isEmpty()) {
        const QString danest = FindKZPath(DataFolder, {folder, QStringLiteral("DANEST.DTA")});
        const QStringList variants = ReadKZSection(danest, QStringLiteral("warianty"));
        QString key;
        // With no variant or just one there is nothing to choose, and key "1" is used.
        if (variants.size() < 2) {
            key = QStringLiteral("1");
        } else {
            const QString caption = Person == 0 ? QStringLiteral("Wybierz \"wariant\" danych podatnika")
                                                : QStringLiteral("Wybierz \"wariant\" danych małżonka");
            // Without a PickFromList callback the first variant is taken. An index outside the
            // list leaves key empty, and then no PESEL line is added while the import goes on.
            const int i = PickFromList ? PickFromList(caption, variants) : 0;
            if (i >= 0 && i < variants.size())
                key = GetIniLineName(variants[i]);
        }
        if (!key.isEmpty()) {
            const QString pesel = OpenKZIni(danest)->ReadString(QStringLiteral("wariant-") + key, QStringLiteral("pesel"), QString());
            if (!pesel.isEmpty())
                IdentityLines.append(pn + QStringLiteral("_pesel=") + pesel);
        }
    }

    const int count = std::min(ini->ReadInteger(QStringLiteral("Formularze"), QStringLiteral("Count"), 0), kMaxForms);
    QString lastSymbol;
    int yearForms = 0;  // December forms of 2012: each makes or fills a return
    for (int n = 1; n <= count; ++n) {
        const QString section = QStringLiteral("Form_%1").arg(n);
        const QString symbol = ini->ReadString(section, QStringLiteral("symbol"), QString());
        const QString date = ini->ReadString(section, QStringLiteral("date"), QString());
        // Taken before the filters below, so months goes by the symbol of the last form in the
        // file, even when that form is itself skipped.
        lastSymbol = symbol;
        // Dates are written ddmmyyyy: in "01122012" the four characters from position 4 give the
        // year, and the leading "0112" tested below means 1 December. Other days and months are
        // passed over.
        if (date.mid(4, 4) != QLatin1String("2012"))
            continue;
        if (symbol != QLatin1String("PIT5_15") && symbol != QLatin1String("PIT5L_3"))
            continue;
        QString role;
        if (date.startsWith(QLatin1String("0111")))
            role = symbol + QStringLiteral("_listopad");
        else if (date.startsWith(QLatin1String("0112")))
            role = symbol + QStringLiteral("_grudzien");
        else
            continue;
        if (Person == 1)
            role += QStringLiteral("_mal");
        // Only December forms count, since November ones just add to the advance due and create no
        // document.
        if (role.contains(QLatin1String("_grudzien")))
            ++yearForms;
        QStringList lines;
        ini->ReadSectionValues(section, lines);
        MapDocument(KZFieldLines(lines), symbol, role);
    }
    // An empty or damaged file, or one without the year's forms, gives no return: the import
    // fails (and the file is not archived) instead of succeeding with nothing.
    if (yearForms == 0)
        throw EQelError(QStringLiteral("W pliku %1 nie ma formularza PIT-5 ani PIT-5L za grudzień 2012 roku - nic nie "
                                       "zaimportowano.")
                            .arg(SourceName));
    // Comes after all the forms, because it writes into documents that MapDocument has created by
    // then and may replace the Due they added up.
    months(*ini, lastSymbol);
}

// A blank field is zero and is never given to the parser; fieldPlace(N) is passed along to say
// where the text came from.
Currency TImportJorbel::amount(const QStringList& Fields, int N) const
{
    const QString v = GetSourceFieldValue(Fields, N);
    return v.trimmed().isEmpty() ? Currency() : ParseImportAmount(v, fieldPlace(N));
}

// Copies the twelve monthly advances and interest amounts into the return. The blocks lie side by
// side in PIT-36: interest takes 229 to 240 for the taxpayer and 241 to 252 for the spouse,
// advances 253 to 264 and 265 to 276. A spouse with a separate return uses the taxpayer's numbers
// in Pit36[1].
void TImportJorbel::months(TIniFile& Ini, const QString& LastSymbol)
{
    const int p = m_person;
    TDoc* doc = nullptr;
    int advFirst = 0, intFirst = 0;
    if (LastSymbol == QLatin1String("PIT5_15")) {
        int idField = 1;
        if (p == 0) {
            doc = Pit36[0];
            advFirst = 253, intFirst = 229;
        } else if (SituationCode == 3) {
            doc = Pit36[0];
            advFirst = 265, intFirst = 241, idField = 2;
        } else {
            doc = Pit36[1];
            advFirst = 253, intFirst = 229;
        }
        if (doc)
            doc->SetText(idField, Ini.ReadString(QStringLiteral("DaneIdent"), QStringLiteral("PESEL"), QString()));
    } else if (LastSymbol == QLatin1String("PIT5L_3")) {
        doc = Pit36L[size_t(p)];
        advFirst = 92, intFirst = 80;
    }
    // No document was made for this symbol and person, so there is nowhere to write the months.
    if (!doc)
        return;
    const auto month = [&](const QString& Section, int M) {
        const QString v = Ini.ReadString(Section, QStringLiteral("kwota%1").arg(M, 2, 10, QLatin1Char('0')), QString());
        return v.trimmed().isEmpty() ? Currency()
                                     : ParseImportAmount(v, QStringLiteral("%1 kwota%2 w \"%3\"")
                                                                .arg(Section).arg(M, 2, 10, QLatin1Char('0')).arg(SourceName));
    };
    if (Ini.SectionExists(QStringLiteral("ZALICZKI"))) {
        Currency total;
        for (int m = 1; m <= 12; ++m) {
            const Currency a = month(QStringLiteral("ZALICZKI"), m);
            doc->SetAmountEx(advFirst + m - 1, false, a);
            total += a;
        }
        // A total from the monthly section replaces the Due gathered from the forms, since adding
        // it would count the same advances twice. An all-zero section leaves the forms' sum in
        // place.
        if (!total.isZero())
            m_sums[size_t(p)].Due = total;
    }
    if (Ini.SectionExists(QStringLiteral("ODSETKI")))
        for (int m = 1; m <= 12; ++m)
            doc->SetAmountEx(intFirst + m - 1, true, month(QStringLiteral("ODSETKI"), m));
}

// The alias, built in readPerson from symbol, month and "_mal", picks the branch. December forms
// create the return if it is not there yet, then feed sums, business rows and identity lines;
// November forms only add their field 53 or 32 to Due. An unknown alias does nothing.
void TImportJorbel::MapDocument(const QStringList& Fields, const QString& Symbol, const QString& Alias)
{
    (void)Symbol;
    const int p = m_person;
    TSums& s = m_sums[size_t(p)];
    if (Alias == QLatin1String("PIT5_15_grudzien")) {
        if (!Pit36[0])
            Pit36[0] = AddDocument(QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18"), {});
        if (Pit36L[1]) {
            if (SituationCode == 3)
                SituationCode = 4;
            Pit36[0]->SetChoice(6, box(1));
        } else {
            // Situation to box: 1 and 4 give box 1, 2 gives box 4, 3 gives box 2, 6 gives box 3.
            // Any other code gives 0 and no box is set.
            const int b = (SituationCode == 1 || SituationCode == 4) ? 1 : SituationCode == 2 ? 4
                          : SituationCode == 3                       ? 2
                          : SituationCode == 6                       ? 3
                                                                     : 0;
            if (b)
                Pit36[0]->SetChoice(6, box(b));
        }
        addSums(Fields, false);
        businessRows(Fields, {64, 73, 82, 91});
        identity(Fields);
    } else if (Alias == QLatin1String("PIT5_15_grudzien_mal")) {
        // Only a separate settlement gives the spouse a PIT-36. In a joint one the amounts still
        // gather in m_sums[1], and writeSums puts them in the spouse's fields of Pit36[0].
        if (SituationCode == 4) {
            if (!Pit36[1])
                Pit36[1] = AddDocument(QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18_M"), {});
            Pit36[1]->SetChoice(6, box(1));
        }
        addSums(Fields, false);
        businessRows(Fields, {64, 73, 82, 91});
        identity(Fields);
    } else if (Alias == QLatin1String("PIT5_15_listopad") || Alias == QLatin1String("PIT5_15_listopad_mal")) {
        s.Due += amount(Fields, 53);
    } else if (Alias == QLatin1String("PIT5L_3_grudzien") || Alias == QLatin1String("PIT5L_3_grudzien_mal")) {
        const bool spouse = Alias.endsWith(QLatin1String("_mal"));
        if (!Pit36L[spouse ? 1 : 0])
            Pit36L[spouse ? 1 : 0] = AddDocument(QStringLiteral("PIT36L_8"), spouse ? QStringLiteral("PIT36L_8_M")
                                                                                      : QStringLiteral("PIT36L_8"), {});
        // A PIT-36L cannot be joint or that of a single parent, so code 3 becomes 4 and code 2
        // becomes 1. Later steps rely on this: a spouse's PIT-5 read after a taxpayer's PIT-5L
        // finds code 4 and gets a return of its own.
        if (SituationCode == 3)
            SituationCode = 4;
        else if (SituationCode == 2)
            SituationCode = 1;
        // The taxpayer's PIT-36 was made first, perhaps with box 2 for a joint settlement; now
        // that the spouse settles separately it gets box 1.
        if (spouse && Pit36[0])
            Pit36[0]->SetChoice(6, box(1));
        addSums(Fields, true);
        businessRows(Fields, {43, 52, 61, 70});
        identity(Fields);
    } else if (Alias == QLatin1String("PIT5L_3_listopad") || Alias == QLatin1String("PIT5L_3_listopad_mal")) {
        s.Due += amount(Fields, 32);
    }
}

// Adds one December form to the person's sums. Most members carry the number of the PIT-5 field;
// PIT-5L numbers its fields differently, so its 23, 24, 26, 29 and 31 go to F32, F34, F43, F46 and
// Due, and the writing code can use the same members for both.
void TImportJorbel::addSums(const QStringList& Fields, bool Pit5L)
{
    TSums& s = m_sums[size_t(m_person)];
    const auto text = [&](int N) { return GetSourceFieldValue(Fields, N); };
    if (Pit5L) {
        s.F32 += amount(Fields, 23);
        s.F34 += amount(Fields, 24);
        s.F43 += amount(Fields, 26);
        s.F46 += amount(Fields, 29);
        s.Due += amount(Fields, 31);
        return;
    }
    s.F31 += amount(Fields, 31);
    s.F32 += amount(Fields, 32);
    s.F34 += amount(Fields, 34);
    s.F35 += amount(Fields, 35);
    // A later non-empty text replaces the earlier one here, whereas texts 38 and 49 are joined end
    // to end.
    if (const QString t = text(36); !t.isEmpty())
        s.Text36 = t;
    s.F37 += amount(Fields, 37);
    s.Text38 += text(38);
    s.F39 += amount(Fields, 39);
    s.F40 += amount(Fields, 40);
    s.F43 += amount(Fields, 43);
    s.F46 += amount(Fields, 46);
    amount(Fields, 47);  // read, written nowhere
    s.F48 += amount(Fields, 48);
    s.Text49 += text(49);
    s.F50 += amount(Fields, 50);
    s.Due += amount(Fields, 52);
    // F567 and F568 are named after the PIT-36 fields they fill, and each gathers two source
    // fields.
    s.F567 += amount(Fields, 135) + amount(Fields, 142);
    s.F568 += amount(Fields, 136) + amount(Fields, 143);
}

// Moves the business blocks of a form into PIT/B rows. Firsts holds the first field of each block
// and the rest are offsets from it: for 64, the share is field 68, the income 69 and the loss 70.
void TImportJorbel::businessRows(const QStringList& Fields, std::initializer_list<int> Firsts)
{
    const int p = m_person;
    TSums& s = m_sums[size_t(p)];
    for (const int b : Firsts) {
        const auto F = [&](int I) { return GetSourceFieldValue(Fields, b + I); };
        const Currency share = amount(Fields, b + 4);
        const Currency income = amount(Fields, b + 5), loss = amount(Fields, b + 6);
        // 999990 units are 99.999 percent, so a full share, like an empty one, counts as the
        // person's own business and not as a partnership.
        const bool partnership = share > kTiny && share < Currency::fromUnits(999990);
        if (F(2).isEmpty() && income + loss < kTiny)
            continue;
        int& counter = partnership ? s.PartRows : s.OwnRows;
        ++counter;
        if (s.Copy == 0)
            s.Copy = 1;
        // A PIT/B copy holds two own rows and three partnership rows. The third own row goes to
        // row 1 of the next copy. Both kinds share s.Copy, which only grows, so no row is written
        // twice, though the other kind may continue in the new copy at row 2 or 3.
        if (counter > (partnership ? 3 : 2)) {
            counter = 1;
            ++s.Copy;
        }
        // A reference to the map's slot, so a document created below is remembered and reused for
        // the next rows of the same copy.
        TDoc*& doc = PitB[size_t(p)][s.Copy];
        if (!doc) {
            // The spouse's attachment goes with the joint PIT-36 only when neither person has a
            // PIT-36L; otherwise it goes with the spouse's own returns.
            if (p == 0)
                doc = AddDocument(QStringLiteral("PITB_11"), ExpandAliasPattern(QStringLiteral("PITB_Z%n"), s.Copy),
                                  {QStringLiteral("PIT36_18"), QStringLiteral("PIT36L_8")});
            else
                doc = AddDocument(QStringLiteral("PITB_11"), ExpandAliasPattern(QStringLiteral("PITB_M_Z%n"), s.Copy),
                                  CzyWspolne && !Pit36L[0] && !Pit36L[1]
                                      ? QStringList{QStringLiteral("PIT36_18")}
                                      : QStringList{QStringLiteral("PIT36_18_M"), QStringLiteral("PIT36L_8_M")});
        }
        // Income alone is counted, not loss; advancesT and advancesJ use this total to choose the
        // field for the advance due.
        s.Business += income;
        const int j = counter;
        if (!partnership) {
            // Own rows are six fields apart: row 1 starts at field 7 and row 2 at 13.
            const int a = 6 * j + 1;
            doc->SetText(a, F(2));
            doc->SetText(a + 1, F(1));
            doc->SetText(a + 2, F(3));
            doc->SetAmountEx(a + 3, false, income);
            doc->SetAmountEx(a + 4, false, loss);
        } else {
            // Partnership rows are eleven fields apart and start at 19, 30 and 41.
            const int a = 11 * j + 8;
            const long double pct = share.toExtended();
            doc->SetText(a, F(2));
            doc->SetValue(a + 1, FloatToGeneralText(pct, 15, QLatin1Char('.')), false);
            doc->SetText(a + 2, F(0));
            doc->SetText(a + 3, F(1));
            doc->SetText(a + 4, F(3));
            // The form gives the person's part, so the whole is worked back from the share: 300.00
            // at 25 percent is 300 / 25 * 100 = 1200.00. The partnership test above ensures that
            // the divisor is not zero.
            doc->SetAmountEx(a + 5, false, roundCents(income.toExtended() / pct * 100.0L));
            doc->SetAmountEx(a + 6, false, income);
            doc->SetAmountEx(a + 7, false, roundCents(loss.toExtended() / pct * 100.0L));
            doc->SetAmountEx(a + 8, false, loss);
        }
    }
}

// Turns the identity fields into lines such as "1_nazwisko=..." for the taxpayer or
// "2_nazwisko=..." for the spouse. Blank fields give no line, so an empty value in the source
// cannot wipe out data already in the set.
void TImportJorbel::identity(const QStringList& Fields)
{
    static const std::pair<const char*, int> keys[] = {
        {"_NIP_PESEL", 1}, {"_urzadskarb", 5}, {"_nazwisko", 6}, {"_imie1", 7},  {"_data_ur", 8},
        {"_kraj", 9},      {"_woj", 10},       {"_powiat", 11},  {"_gmina", 12}, {"_ulica", 13},
        {"_nr_domu", 14},  {"_nr_lok", 15},    {"_miejsc", 16},  {"_kod_p", 17}, {"_poczta", 18}};
    const QString pn = QString::number(m_person + 1);
    for (const auto& [key, field] : keys)
        if (const QString v = GetSourceFieldValue(Fields, field); !v.isEmpty())
            IdentityLines.append(pn + QLatin1String(key) + QLatin1Char('=') + v);
}

// Asks for each person with an advance due whether it was paid in full. Only a yes copies Due to
// Paid; a no, or a missing AskYesNo callback, adds a report line telling the user to fill in the
// field.
void TImportJorbel::askPaid()
{
    for (int p = 0; p < 2; ++p) {
        TSums& s = m_sums[size_t(p)];
        if (s.Due <= kTiny)
            continue;
        const QString who = p == 0 ? QStringLiteral("podatnika") : QStringLiteral("małżonka");
        // The question shows whole złoty with the grosze cut off, so 1234.56 appears as 1234,
        // while Paid takes the exact amount.
        const qint64 zl = s.Due.units() / Currency::Scale;
        const QString question = QStringLiteral("Czy należna zaliczka %1 w kwocie %2 zł. została zapłacona w całości ?").arg(who).arg(zl);
        if (AskYesNo && AskYesNo(question))
            s.Paid = s.Due;
        else
            Report.append(QStringLiteral("<b>W zeznaniu <u>%1</u> należy samodzielnie usupełnić pole zapłacona zaliczka.</b>").arg(who));
    }
}

// Writes the taxpayer first, then the spouse; the spouse's steps add to fields and texts the
// taxpayer may have filled in shared documents. For either person a PIT-36L comes before a PIT-36.
void TImportJorbel::writeSums()
{
    m_deducted[0] = m_deducted[1] = false;
    const TSums& spouse = m_sums[1];
    if (Pit36L[0]) {
        fieldsL(0);
    } else if (Pit36[0]) {
        Pit36[0]->SetAmountEx(567, false, m_sums[0].F567);
        Pit36[0]->SetAmountEx(568, false, m_sums[0].F568);
        deductionT(0, Pit36[0]);
        if (Pit36[1]) {
            Pit36[1]->SetAmountEx(567, false, spouse.F567);
            Pit36[1]->SetAmountEx(568, false, spouse.F568);
        } else if (!Pit36L[1]) {
            // With no return of their own, the spouse's amounts go into the spouse's column of the
            // joint PIT-36, 43 fields further on: 567 becomes 610 and 568 becomes 611.
            Pit36[0]->SetAmountEx(610, false, spouse.F567);
            Pit36[0]->SetAmountEx(611, false, spouse.F568);
        }
        advancesT(0, Pit36[0]);
    }
    if (Pit36L[1]) {
        fieldsL(1);
    } else if (Pit36[1]) {
        advancesT(1, Pit36[1]);
        deductionT(1, Pit36[1]);
    } else if (Pit36[0]) {
        // Reached when the spouse has no return of their own; both calls take m_sums[1] and write
        // it to Pit36[0].
        advancesJ();
        deductionJ();
    }
}

// Texts are composed for the taxpayer; for the spouse SpouseWords changes the nouns, so each
// message is kept once.
void TImportJorbel::report(int Person, const QString& Text)
{
    Report.append(Person == 0 ? Text : SpouseWords(Text));
}

// Writes a person's sums to their PIT-36L. F43 gets no field, because the source does not say what
// kind of amount it is; the user is warned to enter it by hand.
void TImportJorbel::fieldsL(int Person)
{
    TDoc* doc = Pit36L[size_t(Person)];
    const TSums& s = m_sums[size_t(Person)];
    const auto put = [&](int N, Currency A) { putAmount(doc, N, A); };
    put(27, s.Due);
    put(58, s.Paid);
    if (s.F32 > kTiny) {
        put(133, s.F32);
        doc->SetText(233, kBusiness);
    }
    put(334, s.F34);
    put(350, s.F46);
    if (s.F43 > kTiny)
        report(Person, warningB(s.F43, QStringLiteral("podatnika"), QStringLiteral("PIT-36L")));
}

// Writes the deductions of a person who has a PIT-36 in their name, in the taxpayer's fields. The
// m_deducted flag lets it work once per writeSums, as a second run would add the housing amount in
// PIT/D again.
void TImportJorbel::deductionT(int Person, TDoc* Doc)
{
    if (m_deducted[Person])
        return;
    m_deducted[Person] = true;
    const TSums& s = m_sums[size_t(Person)];
    const auto put = [&](int N, Currency A) { putAmount(Doc, N, A); };
    put(133, s.F31);
    if (s.F32 > kTiny) {
        put(135, s.F32);
        Doc->SetText(335, kBusiness);
    }
    put(337, s.F34);
    put(146, s.F40);
    put(374, s.F46);
    // F35 cannot be placed without knowing the kind of deduction, so it only gives a warning; the
    // same goes for F43 below.
    if (s.F35 > kTiny)
        report(Person, warningA(s.F35, QStringLiteral("podatnika")));
    if (s.F43 > kTiny)
        report(Person, warningB(s.F43, QStringLiteral("podatnika"), QStringLiteral("PIT-36")));
    pitD(Person, true);
    // PIT/O is created only when it will hold something, so that an empty attachment is not added
    // to the set.
    if (!s.Text38.isEmpty() || !s.Text49.isEmpty() || s.F39 + s.F48 + s.F50 > kTiny) {
        TDoc* o = pitO(Person);
        if (!s.Text38.isEmpty())
            o->SetText(25, s.Text38);
        if (s.F39 > kTiny) {
            o->SetAmountEx(26, false, s.F39);
            report(Person, QStringLiteral("Do PIT/O importowano kwotę innych odliczeń od dochodu."));
        }
        if (s.F48 > kTiny) {
            o->SetAmountEx(30, false, s.F48);
            report(Person, QStringLiteral("Do PIT/O importowano kwotę ulgi za wyszkolenie uczniów."));
        }
        if (!s.Text49.isEmpty())
            o->SetText(39, s.Text49);
        if (s.F50 > kTiny) {
            o->SetAmountEx(40, false, s.F50);
            report(Person, QStringLiteral("Do PIT/O importowano kwotę innych odliczeń od podatku."));
        }
    }
}

// The joint counterpart of deductionT: the spouse's amounts go to the field after the taxpayer's,
// 134 beside 133 and 338 beside 337. The warnings name the spouse already, so they are appended
// directly and not passed through report.
void TImportJorbel::deductionJ()
{
    if (m_deducted[1])
        return;
    m_deducted[1] = true;
    TDoc* doc = Pit36[0];
    const TSums& s = m_sums[1];
    const auto put = [&](int N, Currency A) { putAmount(doc, N, A); };
    put(134, s.F31);
    put(136, s.F32);
    put(338, s.F34);
    put(147, s.F40);
    put(375, s.F46);
    if (s.F35 > kTiny)
        Report.append(warningA(s.F35, QStringLiteral("małżonka")));
    if (s.F43 > kTiny)
        Report.append(warningB(s.F43, QStringLiteral("małżonka"), QStringLiteral("PIT-36")));
    pitD(1, false);
    if (!s.Text38.isEmpty() || !s.Text49.isEmpty() || s.F39 + s.F48 + s.F50 > kTiny) {
        // A joint return shares the taxpayer's PIT/O, hence index 0; the amounts use the spouse's
        // fields 27, 31 and 41.
        TDoc* o = pitO(0);
        const auto append = [&](int N, const QString& Text) {
            if (Text.isEmpty())
                return;
            // The text fields have no spouse's column, so the spouse's text is added after the
            // taxpayer's with a comma. This needs deductionT to have run first, since it sets
            // these fields without looking at what they hold.
            const QString present = DataTextValue(o->Lines(), N);
            o->SetText(N, present.isEmpty() ? Text : present + QStringLiteral(", ") + Text);
        };
        append(25, s.Text38);
        append(39, s.Text49);
        if (s.F39 > kTiny)
            o->SetAmountEx(27, false, s.F39);
        if (s.F48 > kTiny)
            o->SetAmountEx(31, false, s.F48);
        if (s.F50 > kTiny)
            o->SetAmountEx(41, false, s.F50);
    }
}

// Both persons share one PIT/D, created on first need. Texts are joined with a comma and amounts
// added: 500.00 from the taxpayer and 300.00 from the spouse leave 800.00 in field 38. With
// neither text nor amount, nothing is created.
void TImportJorbel::pitD(int Person, bool ReportLine)
{
    const TSums& s = m_sums[size_t(Person)];
    if (s.Text36.isEmpty() && s.F37 <= kTiny)
        return;
    if (!PitD)
        PitD = AddDocument(QStringLiteral("PITD_22A"), QStringLiteral("PITD"), {QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18_M")});
    if (!s.Text36.isEmpty()) {
        const QString present = DataTextValue(PitD->Lines(), 37);
        PitD->SetText(37, present.isEmpty() ? s.Text36 : present + QStringLiteral(", ") + s.Text36);
    }
    PitD->SetAmountEx(38, false, DataTextAmount(PitD->Lines(), 38) + s.F37);
    if (ReportLine)
        report(Person, QStringLiteral("Do PIT/D importowano kwotę odliczeń mieszkaniowych"));
}

// Returns the person's PIT/O, creating it on the first call. Callers ask only when they have data
// for it, because the call itself adds the document.
TDoc* TImportJorbel::pitO(int Person)
{
    TDoc*& o = PitO[size_t(Person)];
    if (!o)
        o = Person == 0 ? AddDocument(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"), {QStringLiteral("PIT36_18")})
                        : AddDocument(QStringLiteral("PITO_18A"), QStringLiteral("PITO_M_Z1"), {QStringLiteral("PIT36_18_M")});
    return o;
}

// The advance due goes to field 71 only when the person has no business income and field 67 holds
// an amount; otherwise it goes to 355.
void TImportJorbel::advancesT(int Person, TDoc* Doc)
{
    const TSums& s = m_sums[size_t(Person)];
    if (s.Due > kTiny) {
        const bool toPay = s.Business <= kTiny && DataTextAmount(Doc->Lines(), 67) >= kTiny;
        Doc->SetAmountEx(toPay ? 71 : 355, false, s.Due);
    }
    // Added to what field 188 holds, because a joint return has one such field for both persons:
    // 1200.00 and 800.00 paid give 2000.00.
    if (s.Paid > kTiny)
        Doc->SetAmountEx(188, false, DataTextAmount(Doc->Lines(), 188) + s.Paid);
}

// The same choice as in advancesT for the spouse on a joint return, with the fields 43 further on:
// 110, 114 and 398. Paid still goes to the shared field 188.
void TImportJorbel::advancesJ()
{
    TDoc* doc = Pit36[0];
    const TSums& s = m_sums[1];
    if (s.Due > kTiny) {
        const bool toPay = s.Business <= kTiny && DataTextAmount(doc->Lines(), 110) >= kTiny;
        doc->SetAmountEx(toPay ? 114 : 398, false, s.Due);
    }
    if (s.Paid > kTiny)
        doc->SetAmountEx(188, false, DataTextAmount(doc->Lines(), 188) + s.Paid);
}

// Replaces three whole words and copies everything else, including spaces, tags and punctuation,
// unchanged. A longer word that merely begins with "podatnik" is left alone.
QString TImportJorbel::SpouseWords(const QString& Text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z0-9]+|[^A-Za-z0-9]+"));
    // Polish letters are no word characters here, so "małżonka" and the like are split;
    // the taxpayer's words hold none.
    QString out;
    auto it = word.globalMatch(Text);
    while (it.hasNext()) {
        const QString w = it.next().captured();
        const QString lower = w.toLower();
        QString repl;
        if (lower == QLatin1String("podatnik"))
            repl = QStringLiteral("małżonek");
        else if (lower == QLatin1String("podatnika"))
            repl = QStringLiteral("małżonka");
        else if (lower == QLatin1String("podatnikowi"))
            repl = QStringLiteral("małżonkowi");
        if (repl.isEmpty()) {
            out += w;
            continue;
        }
        // Keeps the letter case of the source word: "Podatnika" gives "Małżonka" and "PODATNIKA"
        // gives "MAŁŻONKA".
        if (w.size() >= 2 && w[0].isUpper() && w[1].isUpper())
            repl = repl.toUpper();
        else if (w[0].isUpper())
            repl[0] = repl[0].toUpper();
        out += repl;
    }
    return out;
}

// Moves the chosen export files into the archive text: all are read into one block, the block is
// appended in one step, and only then are the files deleted. An error raised on the way therefore
// leaves every export file in place.
void TImportJorbel::ArchiveChosenFiles()
{
    QStringList files;
    for (const QString& f : {TaxpayerFile, SpouseFile})
        if (!f.isEmpty() && QFileInfo(f).isFile() && !files.contains(f))
            files.append(f);
    if (files.isEmpty())
        return;
    QByteArray block;
    const QByteArray stars(60, '*');
    for (const QString& f : files) {
        // read as a save finds its file: never through another user's link planted in a shared
        // folder, which would copy one of the user's files into the archive others read
        QByteArray text;
        // The word struct is needed, because stat is also the name of a function.
        struct stat status {};
        if (const int error = ReadSaveTarget(f, text, kMaxExportFileSize, status))
            throw EQelError(QStringLiteral("Nie mogę odczytać pliku %1 (%2) - nic nie zaimportowano.").arg(f, ReadErrorText(error)));
        block += stars + "\r\n"
                 + WideToCp1250(QStringLiteral("Importowane do programu Tavo 2011 dnia: ")
                            + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                 + "\r\n" + stars + "\r\n" + text + "\r\n";
    }
    // An archive that exists is found by its path; otherwise it is to be created in the JORBEL
    // folder. Without that folder the path stays empty and the step fails with ENOENT.
    const QString jorbel = FindKZPath(DataFolder, {QStringLiteral("JORBEL")});
    QString archive = FindKZPath(DataFolder, {QStringLiteral("JORBEL"), QStringLiteral("archiwum.txt")});
    if (archive.isEmpty())
        archive = jorbel.isEmpty() ? QString() : jorbel + QStringLiteral("/archiwum.txt");
    // all or nothing: a half-written block (a full disk) is cut off again
    const int error = archive.isEmpty() ? ENOENT : SafeAppendFile(archive, block);
    if (error != 0)
        throw EQelError(QStringLiteral("Nie mogę zapisać archiwum %1 (%2).\nPliki eksportu pozostają bez zmian, nic nie zaimportowano.")
                            .arg(archive.isEmpty() ? QStringLiteral("archiwum.txt") : archive, SaveErrorText(error)));
    for (const QString& f : files)
        QFile::remove(f);
}

// Choices holds the taxpayer's December and November forms at 0 and 1, and the spouse's at 2 and
// 3. Both of the taxpayer's are required; the spouse's November form is required only once their
// December form is chosen.
QString TImportPIT5zKZ::CheckChoice(int& Field) const
{
    const char* const texts[] = {"Wybierz PIT-5 podatnika za grudzień.", "Wybierz PIT-5 podatnika za listopad."};
    for (int i = 0; i < 2; ++i)
        if (!Choices[size_t(i)]) {
            Field = i == 0 ? 1 : 3;
            return QString::fromUtf8(texts[i]);
        }
    if (Choices[2] && !Choices[3]) {
        Field = 4;
        return QStringLiteral("Wybierz PIT-5 małżonka za listopad.");
    }
    Field = 0;
    return {};
}

// Builds the text of an export file from the chosen forms, in the layout readPerson expects, with
// December as Form_1. Without a December form the result is empty and the person is not read. No
// ZALICZKI section is made, so Due stays the sum taken from the forms.
QStringList TImportPIT5zKZ::MakeSourceLines(int Index) const
{
    const auto& december = Choices[size_t(Index == 1 ? 0 : 2)];
    const auto& november = Choices[size_t(Index == 1 ? 1 : 3)];
    if (!december)
        return {};
    QStringList lines;
    int n = 0;
    for (const auto* c : {december.get(), november.get()}) {
        if (!c)
            continue;
        ++n;
        lines << QStringLiteral("[Form_%1]").arg(n);
        // The part before the last "/" is the year folder, given a YearDir that ends with one:
        // "dane/2012/" yields "2012".
        const QString year = c->YearDir.section(QLatin1Char('/'), -2, -2);
        const QString file = IsPlainKZName(c->FormKind)
                                 ? FindKZPath(DataFolder, {c->TaxpayerFolder, year, c->FormKind + QStringLiteral(".FRI")})
                                 : QString();
        for (const QString& line : ReadKZSection(file, c->FormId)) {
            const QString name = GetIniLineName(line);
            // The form's own symbol and date are left out in favour of the ones added below, and a
            // line starting with "[" would open a new section and cut the form short.
            if (!line.startsWith(QLatin1Char('[')) && name.compare(QLatin1String("symbol"), Qt::CaseInsensitive) != 0
                && name.compare(QLatin1String("date"), Qt::CaseInsensitive) != 0)
                lines << line;
        }
        // Writes 01122012 or 01112012, whatever date the form had, because readPerson recognises
        // the month by this text.
        lines << QStringLiteral("symbol=") + c->FormKind
              << QStringLiteral("date=01") + (c == december.get() ? QStringLiteral("12") : QStringLiteral("11")) + QStringLiteral("2012");
    }
    // No ident is written, so readPerson takes the person's folder from "subfolder".
    lines << QStringLiteral("[Formularze]") << QStringLiteral("Count=%1").arg(n) << QStringLiteral("[podatnik]")
          << QStringLiteral("subfolder=") + december->TaxpayerFolder;
    return lines;
}

// Gives readPerson an INI held in memory, or null when the person has no December form. The
// December form's caption becomes the source name shown in messages, as there is no export file to
// name.
std::unique_ptr<TIniFile> TImportPIT5zKZ::OpenSourceIni(int Index)
{
    const QStringList lines = MakeSourceLines(Index);
    if (lines.isEmpty())
        return nullptr;
    SourceName = Choices[size_t(Index == 1 ? 0 : 2)]->FormCaption;
    return TIniFile::CreateFromLines(lines, IniFlags::NoWriteBack);
}
