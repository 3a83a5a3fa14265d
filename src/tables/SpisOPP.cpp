/*
 * Turns a compressed list of organisations into an ordered, searchable set and writes the
 * chooser's HTML pages from it. Data flows one way: bytes are inflated, cut into lines, split into
 * fields and put in display order once, at construction; a filter then selects from that fixed
 * order. Callers speak in indexes of the filtered list, which are mapped to the full list before
 * any field is read. Page writing builds on the same lookups and pulls descriptions from the
 * resource module. The edition settings, the extra KRS numbers and the random source are shared by
 * all lists in the process.
 */
#include "tables/SpisOPP.h"

#include "base/Cp1250.h"
#include "base/Folders.h"
#include "base/QelError.h"
#include "base/Rounding.h"
#include "base/Seams.h"
#include "tables/TextLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <zlib.h>

#include <algorithm>
#include <utility>
#include <climits>

namespace {

// Positions in the comma text of a list line. The numbers are part of the data format, so a new
// name must take the position its field has there. Fields are read with value(), so a line that
// ends early yields empty texts for the missing ones.
enum Field {
    FId = 0, FKrs = 1, FNazwa = 2, FUlica = 3, FKodPoczt = 4, FMiasto = 5, FTelefon = 6,
    FEmail = 7, FWww = 8, FOpis = 9, FLogo = 10, FLogoSzer = 11, FZnak = 13, FFax = 14,
    FWaga = 16, FCel = 17, FSprawozdania = 18, FHta = 19,
};

const QString kProgramResources = QStringLiteral(":/rcdata/");
const QString kListName = QStringLiteral("LISTA_OPP");

// A static inside the function is built on first use, so a source can be installed from other
// start-up code whatever the order of static initialisation.
std::function<TOppEdition()>& editionSource()
{
    static std::function<TOppEdition()> source;
    return source;
}

// The comma text of a list line or of the search words: items separated by commas or
// blanks, an item in double quotes may hold both (a doubled quote stands for one); a comma
// at the very end adds an empty item; a NUL character ends the text.
QStringList splitCommaText(QStringView s)
{
    QStringList items;
    const qsizetype n = s.size();
    qsizetype p = 0;
    // Reading past the end gives NUL, so the end of the text and a NUL inside it stop the loops
    // below in the same way, and looking one character ahead needs no bounds check.
    const auto at = [&](qsizetype i) -> char16_t { return i < n ? s[i].unicode() : u'\0'; };
    // NUL is not a blank; if it were, the loops that skip blanks would never stop at the end.
    const auto isBlank = [](char16_t c) { return c >= 1 && c <= u' '; };
    while (isBlank(at(p)))
        ++p;
    while (at(p) != u'\0') {
        QString item;
        // A quote followed by another quote adds one quote and goes on; a quote followed by
        // anything else closes the item. So "a ""b"" c" in quotes becomes a "b" c. With no closing
        // quote the item runs to the end of the text.
        if (at(p) == u'"') {
            ++p;
            while (at(p) != u'\0') {
                if (at(p) == u'"') {
                    ++p;
                    if (at(p) != u'"')
                        break;
                }
                item += s[p];
                ++p;
            }
        } else {
            // An unquoted item may be empty: in a,,b the second pass starts on a comma, adds an
            // empty item and so keeps b in third place. Quotes in the middle of such an item are
            // kept as they are.
            const qsizetype b = p;
            while (at(p) > u' ' && at(p) != u',')
                ++p;
            item = s.mid(b, p - b).toString();
        }
        items.append(item);
        while (isBlank(at(p)))
            ++p;
        // The look-ahead sees only the character right after the comma: "a," gives two items, the
        // second empty, while "a, " gives one. Without a comma, as in "a b", the blanks skipped
        // above have already separated the items.
        if (at(p) == u',') {
            if (at(p + 1) == u'\0')
                items.append(QString());
            do
                ++p;
            while (isBlank(at(p)));
        }
    }
    return items;
}

// Gives the whole stream or nothing: a partial result is never handed back. Bytes after the end of
// the stream are ignored.
std::optional<QByteArray> inflateZlib(const QByteArray& in)
{
    // zlib counts its input in a uInt, so a larger size would be cut by the cast below.
    if (in.size() > UINT_MAX)
        return std::nullopt;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = static_cast<uInt>(in.size());
    QByteArray out;
    char buffer[16384];
    int rc = Z_OK;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        // When the input runs out before the stream ends, inflate can make no more progress and
        // returns Z_BUF_ERROR, which leaves the loop here. Empty input ends the same way.
        if (rc != Z_OK && rc != Z_STREAM_END)
            break; // damaged or cut short
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - zs.avail_out));
    } while (rc != Z_STREAM_END);
    // Released before the result is judged, so that the failure path frees the zlib state too.
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

// A resource name from the list names a resource, never a path.
bool isPlainName(const QString& name)
{
    // The test for a leading dot covers "." and ".." as well as hidden names.
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') && !name.contains(u'\\')
        && !name.contains(QChar(0));
}

// Resource names are matched without regard to letter case: links and picture sources
// reach the page viewer as URLs, whose host part is always lower case.
QString resourcePath(const QString& dir, const QString& name)
{
    // The exact spelling wins over an entry that differs in case, and spares listing the
    // directory.
    const QString exact = dir + name;
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir + entry;
    // With no match the name goes back unchanged; opening it then fails, and the caller reports
    // the resource as missing.
    return exact;
}

// An empty optional means the file could not be opened; an empty file gives an empty array, which
// is a different answer.
std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// On failure value is left untouched, so a caller can preset its default. The range check comes
// before the cast because the parsed number has 64 bits.
bool toInt(const QString& text, int& value)
{
    qint64 v = 0;
    if (ValInteger(text, v) != 0 || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Keeps the result within 25 characters: 22 of the text plus three dots. Call it before esc(), or
// the cut could fall inside an entity such as &amp;.
QString shortenText(const QString& s)
{
    return s.size() > 25 ? s.left(22) + QStringLiteral("...") : s;
}

// Also turns double quotes into entities, which lets the result stand inside the quoted attribute
// values written by attrs().
QString esc(const QString& s)
{
    return s.toHtmlEscaped();
}

// A small HTML writer: the element templates of the program's HTML pages. Each text handed
// in is already HTML; texts from the list go through esc() first.
struct Attr {
    const char* name;
    QString value;
};

// Values are written as they come, so list texts must be escaped by the caller.
QString attrs(std::initializer_list<Attr> list)
{
    QString a;
    // Name and value go in with a single arg() call. With two calls, a "%20" in an encoded address
    // could be taken for a place marker by the second.
    for (const Attr& at : list)
        a += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(at.name), at.value);
    return a;
}

QString table(std::initializer_list<Attr> a, const QString& c)
{
    return QStringLiteral("<table") + attrs(a) + QStringLiteral(">\n") + c + QStringLiteral("\n</table>\n");
}

QString row(const QString& c)
{
    return QStringLiteral("<tr>\n") + c + QStringLiteral("\n</tr>\n");
}

QString cell(std::initializer_list<Attr> a, const QString& c)
{
    return QStringLiteral("<td") + attrs(a) + QStringLiteral(">\n") + c + QStringLiteral("</td>\n");
}

QString para(const QString& tag, std::initializer_list<Attr> a, const QString& c)
{
    return QStringLiteral("\n<") + tag + attrs(a) + u'>' + c + QStringLiteral("</") + tag + QStringLiteral(">\n");
}

QString link(const QString& href, const QString& text)
{
    return QStringLiteral("<a") + attrs({{"href", href}}) + u'>' + text + QStringLiteral("</a>");
}

QString image(const QString& src)
{
    return QStringLiteral("<img") + attrs({{"src", src}}) + u'>';
}

// Texts of the writer get "<<" escaped.
QString text(const QString& t)
{
    // Only the doubled sign is replaced; a single "<" stays, so markup passes through.
    QString r = t;
    return r.replace(QStringLiteral("<<"), QStringLiteral("&lt;&lt;"));
}

const QString kRed = QStringLiteral("#FF0000");

// Writes a table without cells when there is at most one page. On page 1 of 3 the back text is
// plain, 1 is bold, 2 and 3 are links and the forward link leads to page 2.
QString pager(int page, int pages)
{
    QString cells;
    if (pages > 1) {
        const QString prev = text(QStringLiteral("<<Poprzednia"));
        cells += cell({}, page >= 2 ? link(QStringLiteral("cmd://page?%1").arg(page - 1), prev) : prev);
        for (int n = 1; n <= pages; ++n) {
            const QString number = QString::number(n);
            cells += cell({}, n == page ? QStringLiteral("<strong><big>%1</big></strong>").arg(number)
                                        : link(QStringLiteral("cmd://page?%1").arg(n), number));
        }
        const QString next = text(QStringLiteral("Następna>>"));
        cells += cell({}, page < pages ? link(QStringLiteral("cmd://page?%1").arg(page + 1), next) : next);
    }
    return table({{"cellspacing", QStringLiteral("6")}, {"align", QStringLiteral("center")}}, cells);
}

// "http://" in front of an address that has no "http:" of its own.
QString webAddress(const QString& address)
{
    return address.left(5).toUpper() == QLatin1String("HTTP:") ? address : QStringLiteral("http://") + address;
}

} // namespace

// The returned source can be installed again later to restore the earlier settings.
std::function<TOppEdition()> SetOppEditionSource(std::function<TOppEdition()> Source)
{
    return std::exchange(editionSource(), std::move(Source));
}

// Asks the source anew on each call, so a changed setting shows at the next page. The place of the
// featured entry, however, is fixed when a list is loaded.
TOppEdition CurrentOppEdition()
{
    return editionSource() ? editionSource()() : TOppEdition{};
}

// Filters read this list while they run. A number added later shows up in an existing list only
// after SetFilter() is called with a text that differs from the current one.
QStringList& AddedOppKrs()
{
    static QStringList list;
    return list;
}

// Call it before the first list is built, since the display order is drawn during loading. The
// cast keeps the low 32 bits of the millisecond count, the part that changes from run to run.
void InitSpisOPP()
{
    RandomSource().Seed(static_cast<quint32>(Now().toMSecsSinceEpoch()));
}

TSpisOPP::TSpisOPP() : TSpisOPP(GetProgramDir())
{
}

// Tries the list file in ModuleDir first, then the built-in one. An empty directory goes straight
// to the built-in list.
TSpisOPP::TSpisOPP(const QString& ModuleDir)
{
    const QString dir = NormalizeDirName(ModuleDir);
    if (!dir.isEmpty()) {
        const QString path = dir + kListName;
        // Like a module that does not load, a list file that cannot be opened is passed over.
        if (const auto data = readFile(path)) {
            // From here on IsModuleLoaded() answers true and resources are looked up in this
            // directory first.
            m_moduleDir = dir;
            // A file that opens but is damaged throws out of the constructor; there is no
            // fall-back to the built-in list in that case.
            Load(*data, QStringLiteral("w pliku \"%1\"").arg(path));
            return;
        }
    }
    const auto own = readFile(kProgramResources + kListName);
    if (!own)
        throw EQelError(QStringLiteral("W programie brakuje listy organizacji pożytku publicznego."));
    Load(*own, QStringLiteral("wbudowana w program"));
}

TSpisOPP::TSpisOPP(const QString& ModuleDir, const QByteArray& ListData, const QString& Origin)
    : m_moduleDir(ModuleDir)
{
    Load(ListData, Origin);
}

// Uses new because make_unique cannot reach the private constructor. The empty directory makes the
// program's own resources serve as the module.
std::unique_ptr<TSpisOPP> TSpisOPP::FromListData(const QByteArray& ListData)
{
    return std::unique_ptr<TSpisOPP>(new TSpisOPP(QString(), ListData, QStringLiteral("z danych")));
}

// Fills the full list once, for the constructors. m_allLines and m_allFields run in parallel:
// entry i of one belongs to entry i of the other, so each insertion must touch both.
void TSpisOPP::Load(const QByteArray& ListData, const QString& Origin)
{
    const auto inflated = inflateZlib(ListData);
    if (!inflated)
        throw EQelError(QStringLiteral("Lista organizacji pożytku publicznego %1 jest uszkodzona.").arg(Origin));

    QStringList workLines;
    std::vector<QStringList> workFields;
    for (const QString& line : SplitCp1250Lines(*inflated)) {
        if (line.trimmed().isEmpty())
            continue; // holds no organisation
        // The raw line is kept beside its fields because the filter and IndexOfId() work on the
        // line text.
        workLines.append(line);
        workFields.push_back(splitCommaText(line));
    }

    const QString featured = CurrentOppEdition().FeaturedKrs;
    // Moves one entry into the full list: at the front if its KRS is the featured one, else at the
    // end. Because the featured entry goes to the front whenever its turn comes, it ends up first
    // even if it is drawn last.
    const auto place = [&](qsizetype i) {
        const bool top = !featured.isEmpty() && workFields[i].value(FKrs) == featured;
        m_allLines.insert(top ? 0 : m_allLines.size(), workLines[i]);
        m_allFields.insert(top ? m_allFields.begin() : m_allFields.end(), workFields[i]);
    };
    QStringList restLines;
    std::vector<QStringList> restFields;
    // First pass: the entries marked "!" are placed in file order, the others are set aside for
    // the draw.
    for (qsizetype i = 0; i < workLines.size(); ++i) {
        if (workFields[i].value(FZnak) == QLatin1String("!")) {
            place(i);
        } else {
            restLines.append(workLines[i]);
            restFields.push_back(workFields[i]);
        }
    }
    workLines = restLines;
    workFields = restFields;
    // Draws one of the remaining entries, places it and removes it, until none is left. With three
    // left the draw is among 0 to 2, then 0 to 1, then 0. Line and fields are removed together so
    // that the next draw still finds matching pairs.
    while (!workLines.isEmpty()) {
        const auto r = static_cast<qsizetype>(RandomSource().Bounded(static_cast<quint32>(workLines.size())));
        place(r);
        workLines.removeAt(r);
        workFields.erase(workFields.begin() + r);
    }

    // One blank, so that the first filter with an empty text takes effect.
    m_filterText = QStringLiteral(" ");
    // Leaves m_filtered set and hidden entries out, so the lookups work on a filtered list from
    // the start.
    SetFilter(QString());
}

// The reference is to a member that SetFilter() refills, so indexes kept from before a new filter
// may name other entries afterwards.
const QStringList& TSpisOPP::GetLines() const
{
    return m_filtered ? m_filteredLines : m_allLines;
}

// Maps an index of the current list to the full list, or gives -1 outside it. If the filter kept
// entries 2 and 5, index 1 maps to 5.
int TSpisOPP::AllIndex(int Index) const
{
    if (Index < 0 || Index >= GetLines().size())
        return -1;
    return m_filtered ? m_filteredIndex[static_cast<size_t>(Index)] : Index;
}

// The single way from a caller's index to a field; the getters below owe their empty answers for a
// bad index to it.
QString TSpisOPP::Field(int Index, int F) const
{
    const int i = AllIndex(Index);
    return i < 0 ? QString() : m_allFields[static_cast<size_t>(i)].value(F);
}

QString TSpisOPP::GetKRS(int Index) const
{
    return Field(Index, FKrs);
}

QString TSpisOPP::GetNazwa(int Index) const
{
    return Field(Index, FNazwa);
}

QString TSpisOPP::GetCelSzczegolowy(int Index) const
{
    return Field(Index, FCel);
}

// An empty field or one that is not an int counts as 1; zero and negative numbers are passed on as
// they are.
int TSpisOPP::GetWaga(int Index) const
{
    int weight = 1;
    return toInt(Field(Index, FWaga), weight) ? weight : 1;
}

// Adds the ending only when ".hta" occurs nowhere in the name, in any case: "info" becomes
// "info.hta", "INFO.HTA" stays. An empty name stays empty, meaning there is no archive.
QString TSpisOPP::GetHTAFileName(int Index) const
{
    const QString name = Field(Index, FHta);
    if (!name.isEmpty() && !name.toUpper().contains(QLatin1String(".HTA")))
        return name + QStringLiteral(".hta");
    return name;
}

// Compares as numbers, so the text before the first comma has to parse as one; lines without a
// comma are passed over. An entry the filter leaves out gives -1, and the first match wins.
int TSpisOPP::IndexOfId(int Id) const
{
    const QStringList& lines = GetLines();
    for (int i = 0; i < lines.size(); ++i) {
        const qsizetype comma = lines[i].indexOf(u',');
        int id = 0;
        if (comma >= 0 && toInt(lines[i].left(comma), id) && id == Id)
            return i;
    }
    return -1;
}

// Compares the text exactly, so leading zeros count. As with the id, only the current list is
// searched.
int TSpisOPP::IndexOfKRS(const QString& Krs) const
{
    for (int i = 0; i < GetLines().size(); ++i)
        if (GetKRS(i) == Krs)
            return i;
    return -1;
}

// Rebuilds the filtered lines and their indexes together, in the order of the full list, so they
// stay parallel.
void TSpisOPP::SetFilter(const QString& Text)
{
    if (Text == m_filterText)
        return;
    m_filterText = Text;
    m_filteredLines.clear();
    m_filteredIndex.clear();
    // The upper-case copies are made once and reused by later filters. They match m_allLines by
    // position, which holds because the full list does not change after loading.
    if (m_upperLines.isEmpty())
        for (const QString& line : m_allLines)
            m_upperLines.append(UpperCasePL(line));

    // Words and lines go through the same case conversion, so Polish letters compare alike.
    QStringList words = splitCommaText(UpperCasePL(Text));
    // An empty text gives no words at all; the empty word added here makes first() valid and keeps
    // every entry that is not hidden.
    if (words.isEmpty())
        words.append(QString());
    for (qsizetype i = 0; i < m_allLines.size(); ++i) {
        const QStringList& f = m_allFields[static_cast<size_t>(i)];
        // Tested before the words, so a search cannot bring up a hidden entry that is not in the
        // added list.
        if (f.value(FZnak) == QLatin1String("H") && !AddedOppKrs().contains(f.value(FKrs)))
            continue;
        // Empty words after the first are ignored, since contains() is true for an empty text:
        // "dom," searches for DOM alone, while ",dom" starts with an empty word and keeps
        // everything. A match may lie anywhere in the line, in the KRS or the town as well as the
        // name.
        bool keep = words.first().isEmpty();
        for (const QString& w : words)
            keep = keep || (!w.isEmpty() && m_upperLines[i].contains(w));
        if (keep) {
            m_filteredLines.append(m_allLines[i]);
            m_filteredIndex.push_back(static_cast<int>(i));
        }
    }
    m_filtered = true;
}

// With no module directory, the program's own resources take its place here.
std::optional<QByteArray> TSpisOPP::ReadModuleResource(const QString& Name) const
{
    if (!isPlainName(Name))
        return std::nullopt;
    return readFile(resourcePath(m_moduleDir.isEmpty() ? kProgramResources : m_moduleDir, Name));
}

std::optional<QByteArray> TSpisOPP::ReadResource(const QString& Name) const
{
    if (auto data = ReadModuleResource(Name))
        return data;
    // Without a module the first attempt has already looked in the program's resources, so a
    // second look would bring nothing new.
    if (m_moduleDir.isEmpty() || !isPlainName(Name))
        return std::nullopt;
    return readFile(resourcePath(kProgramResources, Name));
}

// A missing resource and a damaged one give the same answer, and EntryHtml() then leaves out the
// description row.
std::optional<QString> TSpisOPP::ReadDescription(const QString& Name) const
{
    const auto data = ReadResource(Name);
    if (!data)
        return std::nullopt;
    const auto inflated = inflateZlib(*data);
    if (!inflated)
        return std::nullopt;
    return Cp1250ToWide(*inflated);
}

QString TSpisOPP::EntryHtml(int I, bool ViewOnly) const
{
    const QStringList& f = m_allFields[static_cast<size_t>(I)];
    const auto v = [&](int n) { return f.value(n); };
    const QString id = esc(v(FId));
    const QString choose = QStringLiteral("cmd://idOPP.") + id;

    const QString address = esc(v(FUlica)) + QStringLiteral("<br>") + esc(v(FKodPoczt)) + u' ' + esc(v(FMiasto));
    const QString nameText = ViewOnly
        ? QStringLiteral("<b>") + esc(v(FNazwa)) + QStringLiteral("</b><br>") + address
        : link(choose, QStringLiteral("<u>") + esc(v(FNazwa)) + QStringLiteral("</u><br>")) + address;
    const QString textPara = para(QStringLiteral("p"), {}, nameText);

    int logoWidth = 0;
    // A width that is missing or not a number leaves 0, which puts the logo beside the name. A
    // width of 250 still fits there; 251 moves the logo to a row of its own.
    toInt(v(FLogoSzer), logoWidth);
    const bool hasLogo = !v(FLogo).isEmpty();
    const bool logoBeside = hasLogo && logoWidth < 251;
    const QString logo = image(QStringLiteral("res://") + esc(v(FLogo)));
    const QString center = QStringLiteral("center");

    QString cellA;
    if (logoBeside)
        cellA = table({{"color", kRed}, {"border", "0"}, {"cellspacing", "1"}, {"cellpadding", "10"}, {"width", "100%"}},
                      row(cell({{"valign", center}}, logo) + cell({{"valign", center}}, textPara)));
    else
        cellA = textPara;

    QString b = QStringLiteral("<b>KRS:</b> ") + esc(v(FKrs));
    if (!v(FTelefon).isEmpty())
        b += QStringLiteral("<br><b>tel.:</b> ") + esc(v(FTelefon));
    if (!v(FFax).isEmpty())
        b += QStringLiteral("<br><b>fax:</b> ") + esc(v(FFax));
    if (!v(FSprawozdania).isEmpty())
        b += QStringLiteral("<br><b>Wpis w </b> ")
            + link(esc(webAddress(v(FSprawozdania))), QStringLiteral("Bazie sprawozdań OPP"));
    if (!v(FWww).isEmpty()) {
        QString shown = v(FWww);
        // Only the visible text loses the prefix; the link keeps a complete address.
        shown.remove(QStringLiteral("http://"), Qt::CaseInsensitive);
        b += QStringLiteral("<br><b>www:</b> ") + link(esc(webAddress(v(FWww))), esc(shortenText(shown)));
    }
    if (!v(FEmail).isEmpty()) {
        // The address is one recipient: nothing in it may add headers or attachments.
        const QString mailto = QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(v(FEmail), "@"));
        b += QStringLiteral("<br><b>e-mail:</b> ") + link(esc(mailto), esc(shortenText(v(FEmail))));
    }

    // The rows below the first; the choice link goes at the end of the last cell.
    QString logoRowCell, descCell, infoCell;
    if (hasLogo && !logoBeside)
        logoRowCell = para(QStringLiteral("p"), {{"align", center}}, logo);
    if (!v(FOpis).isEmpty()) {
        if (auto desc = ReadDescription(v(FOpis))) {
            // Removes exactly these quoted forms, in any case; other sizes in the fragment stay.
            // The fragment is not escaped, because it is HTML already.
            for (const char* size : {"size=\"5\"", "size=\"4\"", "size=\"6\""})
                desc->remove(QLatin1String(size), Qt::CaseInsensitive);
            descCell = para(QStringLiteral("p"), {}, *desc);
        }
    }
    const QString chooseText = QStringLiteral("<big><strong><u>Wybierz do zeznania</u></big></strong>");
    // With an archive the choice link shares the last row with the link to it; otherwise it is
    // placed further below.
    if (!v(FHta).isEmpty()) {
        QString info = link(QStringLiteral("cmd://OpenHTA.") + esc(v(FKrs)),
                            QStringLiteral("<big><strong><u>Więcej informacji ...</u></strong></big>"));
        if (!ViewOnly)
            info += QStringLiteral("&nbsp&nbsp&nbsp&nbsp&nbsp&nbsp&nbsp&nbsp") + link(choose, chooseText);
        infoCell = para(QStringLiteral("p"), {}, info);
    }
    QString cellB = para(QStringLiteral("p"), {}, b);
    // Picks the lowest cell that exists: description, then logo row, then the contact cell. The
    // choice link is therefore written once in choose mode, apart from the link on the name, and
    // not at all in view-only mode.
    if (v(FHta).isEmpty() && !ViewOnly) {
        const QString choiceLink = para(QStringLiteral("p"), {}, link(choose, chooseText));
        if (!descCell.isEmpty())
            descCell += choiceLink;
        else if (!logoRowCell.isEmpty())
            logoRowCell += choiceLink;
        else
            cellB += choiceLink;
    }

    QString rows = row(cell({{"valign", center}, {"width", "60%"}}, cellA) + cell({{"valign", center}}, cellB));
    if (!logoRowCell.isEmpty())
        rows += row(cell({{"align", center}, {"colspan", "2"}}, logoRowCell));
    if (!descCell.isEmpty())
        rows += row(cell({{"colspan", "2"}}, descCell));
    if (!infoCell.isEmpty())
        rows += row(cell({{"colspan", "2"}}, infoCell));
    return row(cell({{"width", "100%"}},
                    table({{"color", kRed}, {"border", "0"}, {"cellspacing", "1"}, {"cellpadding", "5"}, {"width", "100%"}},
                          rows)));
}

QString TSpisOPP::GetListPage(int Page, bool ViewOnly) const
{
    // Read once, so that heading, hints and entries of a page follow the same settings.
    const TOppEdition edition = CurrentOppEdition();
    const bool exclusive = edition.Exclusive;
    const bool alone = !m_showKrs.isEmpty();
    const QStringList& lines = GetLines();
    // Rounds up: 100 entries give 149 / 50 = 2 pages, 101 give 150 / 50 = 3, and none gives 0.
    const int pages = static_cast<int>((lines.size() + PageSize - 1) / PageSize);
    const QString center = QStringLiteral("center");

    QString big;
    if (exclusive || alone) {
        big += para(QStringLiteral("h1"), {{"align", center}}, QStringLiteral("Organizacja Pożytku Publicznego"));
    } else if (ViewOnly) {
        big += para(QStringLiteral("p"), {{"align", center}},
                    QStringLiteral("<b>Spis wybranych Organizacji Pożytku Publicznego</b>"));
        big += pager(Page, pages);
    } else {
        big += para(QStringLiteral("h1"), {{"align", center}}, QStringLiteral("Wybrane Organizacje Pożytku Publicznego"));
        big += pager(Page, pages);
    }
    if (!exclusive) {
        // a paragraph of its own: without one the sentence ran on after the heading of a page
        // without the pager
        if (!ViewOnly)
            big += para(QStringLiteral("p"), {{"align", center}}, QStringLiteral("<b>Aby wybrać OPP, kliknij na jej nazwie.</b>"));
        else if (!alone)
            big += para(QStringLiteral("p"), {{"align", center}},
                        QStringLiteral("Spis jest także dostępny w wypełnianej deklaracji w polu na nazwę OPP."));
    }

    QString entries;
    int shown = 0;
    // Page 3 starts at entry 100; zero or a negative page starts at 0. The 64-bit product cannot
    // overflow for a large page number.
    const qint64 from = std::max<qint64>(0, (qint64(Page) - 1) * PageSize);
    // shown counts entries written, not entries visited. When just one organisation is wanted, the
    // loop passes over the others and can run to the end of the list; since it begins at the
    // page's first entry, only page 1 searches the whole list.
    for (qsizetype i = from; i < lines.size() && shown < PageSize; ++i) {
        const int index = static_cast<int>(i);
        if (exclusive && GetKRS(index) != edition.FeaturedKrs)
            continue;
        if (alone && GetKRS(index) != m_showKrs)
            continue;
        // EntryHtml() expects an index of the full list, so the current one is mapped first. It is
        // in range here, so the mapping cannot give -1.
        entries += EntryHtml(AllIndex(index), ViewOnly);
        ++shown;
    }
    big += table({{"align", center}, {"color", kRed}, {"border", "1"}, {"cellspacing", "1"}, {"cellpadding", "3"}},
                 entries);
    if (!exclusive && !alone)
        big += pager(Page, pages);

    const QString head = QStringLiteral("<head>\n")
        + QStringLiteral("<meta ") + attrs({{"http-equiv", "Content-Type"}, {"content", "text/html; charset=windows-1250"}})
        + u'>' + QStringLiteral("<link rel=\"stylesheet\" href=\"SPISOPP.CSS\" type=\"text/css\">")
        + QStringLiteral("\n</head>\n");
    const QString body = QStringLiteral("<body") + attrs({{"bgcolor", "#FFFFFF"}}) + QStringLiteral(">\n")
        + QStringLiteral("<big>") + big + QStringLiteral("</big>") + QStringLiteral("\n</body>\n");
    QString html = QStringLiteral("<html>\n") + head + body + QStringLiteral("\n</html>");
    // The element helpers put line breaks on both sides, which double up where they meet. One pass
    // halves each run of breaks: two become one, four become two.
    return html.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
}
