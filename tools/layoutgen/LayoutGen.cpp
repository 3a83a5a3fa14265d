/*
 * Turns a text form definition into the XML layout of a printout, taking margins, rotation and
 * page pairing from print.ini. The definition is parsed into elements and checked, and the pages
 * are then filled in two passes, static graphics first, fields and check boxes second. Drawing
 * adds nodes to one pugixml tree and collects field, box and caption data on the way, so the field
 * list can be written only after both passes. Pens, brushes, fonts and layers are shared by ID,
 * and a last step moves their full descriptions to where the file first names them. Input that
 * cannot be laid out raises EQelError.
 */
#include "LayoutGen.h"

#include "base/FormUtils.h"
#include "base/QelError.h"
#include "formmodel/definitions/SourceElement.h"
#include "formmodel/definitions/TextDefParser.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace layoutgen {

namespace {

QString tr(const char* Text)
{
    // The literals hold Polish letters as UTF-8 bytes; nothing is looked up in a translation
    // catalogue.
    return QString::fromUtf8(Text);
}

std::string u8(const QString& S)
{
    return S.toStdString();
}

bool isA(const TSourceElement* E, const char* Name)
{
    // Compares the exact class name, so an element of a derived class does not count as its base
    // class.
    return std::strcmp(E->ClassName(), Name) == 0;
}

// ---- print.ini ----------------------------------------------------------------------------

bool parseInts(const QString& Text, QChar Separator, std::vector<int>& Out)
{
    Out.clear();
    // Empty parts are kept and fail the conversion, so "1,,2" and an empty text both return false.
    // Out may then hold the numbers read before the bad part.
    for (const QString& part : Text.split(Separator)) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        if (!ok)
            return false;
        Out.push_back(v);
    }
    return true;
}

} // namespace

// Reads line by line and stops with an exception at the first bad line. A section or key that
// comes again adds to or replaces what was read before, so the last value wins.
TPrintIni TPrintIni::Parse(const QString& Text, const QString& FileName)
{
    TPrintIni ini;
    QString section;
    int lineNo = 0;
    // lineNo is captured by reference, so the message names the line being read at the moment of
    // the call.
    const auto fail = [&](const QString& Key, const QString& Why) {
        throw EQelError(tr("%1, wiersz %2: klucz %3: %4").arg(FileName).arg(lineNo).arg(Key, Why));
    };
    for (QString line : Text.split(QLatin1Char('\n'))) {
        ++lineNo;
        // Trimming also removes the carriage return that splitting on the newline alone leaves
        // behind in files with CRLF endings.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // The size test rejects "[]", which would otherwise give a section with no name.
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3)
                throw EQelError(tr("%1, wiersz %2: niepoprawny nagłówek sekcji „%3”").arg(FileName).arg(lineNo).arg(line));
            section = line.mid(1, line.size() - 2).trimmed().toUpper();
            // Indexing creates the entry, so a form whose section holds no keys is still recorded,
            // with default values.
            ini.m_forms[section];
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Zero is refused as well as -1: a line such as "=5" has a separator but no key.
        if (eq <= 0)
            throw EQelError(tr("%1, wiersz %2: oczekiwano klucz=wartość, jest „%3”").arg(FileName).arg(lineNo).arg(line));
        const QString key = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1).trimmed();
        if (section.isEmpty())
            fail(key, tr("stoi przed pierwszą sekcją formularza"));
        TPrintForm& form = ini.m_forms[section];
        std::vector<int> v;
        if (key == QLatin1String("DUALPAGES")) {
            // Set even when the value is empty, which lets Run tell "no pairs wanted" from "key
            // not given, pair the pages yourself".
            form.DualPagesSet = true;
            form.DualPages.clear();
            for (const QString& pair : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                // A zero stands for an empty side, so "3,0" is page 3 alone, while "0,0" would be
                // a pair without pages and is refused. Empty parts are skipped, so a closing
                // semicolon does no harm.
                if (!parseInts(pair, QLatin1Char(','), v) || v.size() != 2 || v[0] < 0 || v[1] < 0 || (v[0] == 0 && v[1] == 0))
                    fail(key, tr("oczekiwano par numerów stron „1,2;3,0”, jest „%1”").arg(value));
                form.DualPages.emplace_back(v[0], v[1]);
            }
        } else if (key == QLatin1String("MARGINS")) {
            // The count must be checked before the copy below, which writes as many values as were
            // read into the form's margins.
            if (!parseInts(value, QLatin1Char(','), v) || v.size() != 4 ||
                std::any_of(v.begin(), v.end(), [](int m) { return m < 0 || m > 10000; }))
                fail(key, tr("oczekiwano czterech marginesów 0..10000 (0,01 mm), jest „%1”").arg(value));
            std::copy(v.begin(), v.end(), form.Margins.begin());
        } else if (key == QLatin1String("ROTATION")) {
            bool ok = false;
            const int r = value.toInt(&ok);
            // The values are tenths of a degree, so 900 is a quarter turn.
            if (!ok || (r != 0 && r != 900 && r != 1800 && r != 2700))
                fail(key, tr("oczekiwano 0, 900, 1800 lub 2700, jest „%1”").arg(value));
            form.Rotation = r;
        } else {
            fail(key, tr("nieznany klucz"));
        }
    }
    return ini;
}

TPrintIni TPrintIni::Load(const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EQelError(tr("Nie można odczytać pliku: %1").arg(FileName));
    return Parse(QString::fromUtf8(f.readAll()), FileName);
}

QStringList ReadDefinitionLines(const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EQelError(tr("Nie można odczytać pliku: %1").arg(FileName));
    // The stateful decoder is used because it reports malformed bytes, which a plain fromUtf8
    // would silently replace.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(f.readAll());
    if (utf8.hasError())
        throw EQelError(tr("%1: plik nie jest zapisany w UTF-8").arg(FileName));
    // Line endings are unified before the split so that no line keeps a trailing carriage return.
    // The number of lines does not change, and positions in the list still match line numbers in
    // the file.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text.split(QLatin1Char('\n'));
}

namespace {

// ---- the writer ---------------------------------------------------------------------------

struct TPen {
    qint32 Colour;
    int Width;
    QString Style;
    // Two pens with equal keys share one ID in the output. A new member that affects drawing has
    // to join the key, or different pens would merge into one.
    auto key() const { return std::make_tuple(Colour, Width, Style); }
};
struct TBrush {
    qint32 Colour;
    QString Style;
    auto key() const { return std::make_tuple(Colour, Style); }
};
struct TFont {
    QString Name;
    qint32 Colour;
    QString Style;
    int Weight;  // the reader takes the weight from here, not from the Bold style
    auto key() const { return std::make_tuple(Name, Colour, Style, Weight); }
};

// The field definition of one position and the elements that show it.
struct TFieldDef {
    QString Kind;  // StringField, CurrencyField, ...
    // -1 means the kind of field has no decimals, and no D node is written; 0 is a real value and
    // is written.
    int Decimals = -1;
    QString DateFormat;
    // 0 means no limit, and no ML node is written.
    int MaxLength = 0;
    // IDs of the text and of the three strike marks, for every place where the position is shown;
    // they become the GID list.
    std::vector<int> Elements;
    QString Caption;
};

struct TBoxGroup {
    // Being sorted, the last entry gives the highest box number, which sets how many bits the
    // group needs.
    std::map<int, int> Boxes;  // box number -> draw element ID
    bool Exclusive = false;
};

// Holds the state of a single run: the tree, the ID counter and the tables of what has been
// written only grow, so one object serves for one call of Run.
class Generator {
public:
    Generator(const QStringList& Lines, const QString& FileName, const TPrintIni& Ini)
        : m_lines(Lines), m_file(FileName), m_ini(Ini)
    {
    }
    QByteArray Run(QString* Symbol);

private:
    [[noreturn]] void fail(const TSourceElement* E, const QString& Why) const;
    int lineOf(const TSourceElement* E) const;
    void indexSections();

    // attributes: written in full the first time, as a reference later; nothing when current
    void layer(pugi::xml_node Parent, bool Data);
    void pen(pugi::xml_node Parent, const TPen& P);
    void brush(pugi::xml_node Parent, const TBrush& B);
    void font(pugi::xml_node Parent, const TFont& F);
    void resetCurrent();

    void background(pugi::xml_node Page, const TSourceElement* E);
    void line(pugi::xml_node Page, const TSourceElement* E);
    void text(pugi::xml_node Page, const TSourceElement* E);
    void picture(pugi::xml_node Page, const TSourceElement* E);
    void field(pugi::xml_node Page, const TSourceElement* E);
    void checkBox(pugi::xml_node Page, const TSourceElement* E);
    int figure(const QString& Kind, int W, int H, int PenWidth, qint32 Colour);
    int draw(pugi::xml_node Page, int Figure, int X1, int Y1, int X2, int Y2, const char* Filter);

    // A reference, like m_ini: the caller's objects must live until Run has returned.
    const QStringList& m_lines;
    QString m_file;
    const TPrintIni& m_ini;
    TSourceElementList m_elements;
    QHash<QString, std::vector<int>> m_sectionLines;  // header -> lines, in file order
    // Filled by indexSections after parsing; an element absent from it is reported without a line
    // number.
    QHash<const TSourceElement*, int> m_lineOf;

    pugi::xml_document m_doc;
    pugi::xml_node m_graph;
    // The insertion point for figures, so the page nodes must exist before the first call of
    // figure().
    pugi::xml_node m_firstPage;
    // One counter for layers, attributes, figures, elements and fields. It starts at 100, which
    // leaves the lower numbers to the pages, whose ID is the page number itself.
    int m_nextId = 100;
    int m_layerIds[2] = {0, 0};
    // Remembers for the whole document, not per page, whether a layer's name and caption have been
    // written.
    bool m_layerWritten[2] = {false, false};
    int m_currentLayer = -1;
    std::map<decltype(TPen().key()), int> m_pens;
    std::map<decltype(TBrush().key()), int> m_brushes;
    std::map<decltype(TFont().key()), int> m_fonts;
    // IDs of the attributes in force at the point of writing. 0 means none, which cannot clash
    // because the counter starts higher.
    int m_currentPen = 0, m_currentBrush = 0, m_currentFont = 0;
    std::map<std::tuple<QString, int, int, int, qint32>, int> m_figures;
    std::map<QString, TFieldDef> m_fields;
    // Keys in order of first appearance; the maps are sorted by key and would lose that order.
    std::vector<QString> m_fieldOrder;
    std::map<QString, TBoxGroup> m_boxes;
    // Texts that name a field key, gathered while the texts are drawn and joined into the field's
    // caption at the end.
    QHash<QString, QStringList> m_captions;
};

QString coords(std::initializer_list<qint64> V)
{
    QStringList parts;
    for (qint64 v : V)
        parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

void child(pugi::xml_node Parent, const char* Name, const QString& Value)
{
    // Appends without looking for an existing node of that name, so calling it twice gives two
    // nodes. pugixml copies the string, so the temporary may die at the end of the statement.
    Parent.append_child(Name).text().set(u8(Value).c_str());
}

// A text value the reader takes whole: it trims and drops one quote at each end.
QString quoted(const QString& Text)
{
    return QLatin1Char('"') + Text + QLatin1Char('"');
}

// A value the generic reader takes as one item: quoted, inner quotes doubled, whenever a
// blank, comma or quote would otherwise split it.
QString item(const QString& Text)
{
    if (!Text.contains(QLatin1Char(' ')) && !Text.contains(QLatin1Char(',')) && !Text.contains(QLatin1Char('"')))
        return Text;
    // For example, the text a "b" becomes "a ""b""", with the outer quotes added after the inner
    // ones are doubled.
    return QLatin1Char('"') + QString(Text).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString penStyle(int Style)
{
    switch (Style) {
    case 1: return QStringLiteral("Dash");
    case 2: return QStringLiteral("Dot");
    case 3: return QStringLiteral("DashDot");
    case 4: return QStringLiteral("DashDotDot");
    case 5: return QStringLiteral("Clear");
    default: return QStringLiteral("Solid");
    }
}

QString alignment(int A)
{
    return A == 1 ? QStringLiteral("Right") : A == 2 ? QStringLiteral("Center") : QStringLiteral("Left");
}

void Generator::fail(const TSourceElement* E, const QString& Why) const
{
    // A null element is allowed and marks an error of the whole definition, reported with the file
    // name only.
    const int line = E ? lineOf(E) : 0;
    if (line > 0)
        throw EQelError(tr("%1:%2: %3").arg(m_file).arg(line).arg(Why));
    throw EQelError(tr("%1: %2").arg(m_file, Why));
}

int Generator::lineOf(const TSourceElement* E) const
{
    return m_lineOf.value(E, 0);
}

// The parser keeps no line numbers: the n-th element of a kind written in the file is the
// n-th header of its section. Elements the parser adds itself (comb lines, box frames and
// marks) have no line of their own and are never the first of their kind to fail.
void Generator::indexSections()
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString t = m_lines[i].trimmed();
        // Headers are stored trimmed and in upper case, so they match the table below however the
        // file spells them. Line numbers count from 1.
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
            m_sectionLines[t.toUpper()].push_back(i + 1);
    }
    static const std::pair<const char*, const char*> kinds[] = {
        {"TSourceSheet", "[KARTKA]"},         {"TSourceBackground", "[OBSZAR]"},  {"TSourceText", "[NAPIS]"},
        {"TSourceField", "[POLE]"},           {"TSourceCheckBox", "[PRZELACZNIK]"}, {"TSourcePicture", "[RYSUNEK]"},
    };
    for (const auto& [cls, header] : kinds) {
        // value() returns a copy, kept alive by the const reference; a header that does not occur
        // gives an empty list.
        const std::vector<int>& lines = m_sectionLines.value(QString::fromLatin1(header));
        size_t n = 0;
        for (int i = 0; i < m_elements.Count(); ++i) {
            const TSourceElement* e = m_elements.GetElement(i);
            // Elements beyond the number of headers are left out of the map instead of being given
            // a wrong line.
            if (isA(e, cls) && n < lines.size())
                m_lineOf.insert(e, lines[n++]);
        }
    }
}

// Needed whenever writing moves to another parent node: what was current there does not hold here.
// The next layer, pen, brush or font call then writes at least a reference.
void Generator::resetCurrent()
{
    m_currentLayer = -1;
    m_currentPen = m_currentBrush = m_currentFont = 0;
}

void Generator::layer(pugi::xml_node Parent, bool Data)
{
    const int k = Data ? 1 : 0;
    // Consecutive elements on one layer share a single LY node.
    if (m_currentLayer == k)
        return;
    m_currentLayer = k;
    pugi::xml_node n = Parent.append_child("LY");
    n.append_attribute("ID").set_value(m_layerIds[k]);
    if (!m_layerWritten[k]) {
        m_layerWritten[k] = true;
        child(n, "S", Data ? QStringLiteral("dt") : QStringLiteral("tl"));
        child(n, "CP", Data ? QStringLiteral("Dane") : QStringLiteral("Tło"));
    }
}

// Handles pens, brushes and fonts alike, in three cases: already current writes nothing, known but
// not current writes a node with the ID alone, and new takes the next ID and writes the full
// content through F. Known and Current are the members for that kind of attribute, so the kinds do
// not disturb each other.
template <class Map, class Attr, class Fill>
void attribute(pugi::xml_node Parent, const char* Name, Map& Known, int& Current, int& NextId, const Attr& A, Fill F)
{
    const auto found = Known.find(A.key());
    if (found != Known.end()) {
        if (Current == found->second)
            return;
        Current = found->second;
        Parent.append_child(Name).append_attribute("ID").set_value(Current);
        return;
    }
    Current = NextId++;
    Known.emplace(A.key(), Current);
    pugi::xml_node n = Parent.append_child(Name);
    n.append_attribute("ID").set_value(Current);
    F(n);
}

void Generator::pen(pugi::xml_node Parent, const TPen& P)
{
    attribute(Parent, "PN", m_pens, m_currentPen, m_nextId, P, [&](pugi::xml_node n) {
        child(n, "C", QString::number(P.Colour));
        child(n, "W", QString::number(P.Width));
        child(n, "S", P.Style);
    });
}

void Generator::brush(pugi::xml_node Parent, const TBrush& B)
{
    attribute(Parent, "BR", m_brushes, m_currentBrush, m_nextId, B, [&](pugi::xml_node n) {
        child(n, "C", QString::number(B.Colour));
        child(n, "S", B.Style);
    });
}

void Generator::font(pugi::xml_node Parent, const TFont& F)
{
    attribute(Parent, "FN", m_fonts, m_currentFont, m_nextId, F, [&](pugi::xml_node n) {
        child(n, "N", F.Name);
        child(n, "C", QString::number(F.Colour));
        if (!F.Style.isEmpty())
            child(n, "S", F.Style);
        child(n, "W", QString::number(F.Weight));
    });
}

TPen penOf(const TSourceElement* E)
{
    // All invisible pens collapse into one value, so they share one ID whatever colour and width
    // the element carries. The callers also test for the Clear style to see whether there is
    // anything to draw.
    if (E->PenColor == clNone || E->PenStyle == 5)
        return {0, 0, QStringLiteral("Clear")};
    return {E->PenColor, E->PenWidth * 10, penStyle(E->PenStyle)};
}

TBrush brushOf(const TSourceElement* E)
{
    // As with pens, every invisible fill becomes the same brush.
    if (E->FillColor == clNone || E->FillStyle == 1)
        return {clWhite, QStringLiteral("Clear")};
    return {E->FillColor, QStringLiteral("Solid")};
}

TFont fontOf(const TSourceElement* E, qint32 Colour)
{
    QStringList style;
    // The weight is written as a number too. A weight of 700 gives Bold and 700, 500 gives 500
    // without Bold, and 0 or less means not given and becomes 400.
    if (E->FontWeight >= 600)
        style << QStringLiteral("Bold");
    if (E->Italic > 0)
        style << QStringLiteral("Italic");
    return {E->FontName.isEmpty() ? QStringLiteral("Arial") : E->FontName, Colour == clNone ? 0 : Colour,
            style.join(QLatin1Char(',')), E->FontWeight > 0 ? std::clamp(E->FontWeight, 100, 900) : 400};
}

QString rect10(const TSourceElement* E)
{
    // Coordinates grow tenfold into the layout's unit. The widening comes before the
    // multiplication so that it cannot overflow int.
    return coords({qint64(E->X1) * 10, qint64(E->Y1) * 10, qint64(E->X2) * 10, qint64(E->Y2) * 10});
}

// [OBSZAR] and [PROSTOKAT] (and the frames of check boxes): rectangles with their colours.
void Generator::background(pugi::xml_node Page, const TSourceElement* E)
{
    const TPen p = penOf(E);
    const TBrush b = brushOf(E);
    if (p.Style == QLatin1String("Clear") && b.Style == QLatin1String("Clear"))
        return;  // draws nothing
    layer(Page, false);
    pen(Page, p);
    brush(Page, b);
    child(Page.append_child("RC"), "R", rect10(E));
}

void Generator::line(pugi::xml_node Page, const TSourceElement* E)
{
    const TPen p = penOf(E);
    if (p.Style == QLatin1String("Clear"))
        return;
    layer(Page, false);
    pen(Page, p);
    // FirstX and FirstY are compared to find which diagonal was meant, since the box corners alone
    // do not tell. A line from (0,10) to (10,0) compares true and false, so it is mirrored; with
    // the box 0,0,10,10 the output is 100,0,0,100. Horizontal and vertical lines have no second
    // diagonal and take the plain box.
    const bool mirrored = (E->FirstX1 < E->FirstX2) != (E->FirstY1 < E->FirstY2) && E->X1 != E->X2 && E->Y1 != E->Y2;
    const QString xy = mirrored ? coords({qint64(E->X2) * 10, qint64(E->Y1) * 10, qint64(E->X1) * 10, qint64(E->Y2) * 10})
                                : rect10(E);
    child(Page.append_child("PL"), "XY", xy);
}

// [NAPIS]: the page spreads a one-line text over its whole box (the definitions' boxes are
// a little wider than their texts), so the print does too: a label, whose font is the box
// height and whose text is fitted to the box width. A text of several lines cannot be spread
// and stays a memo of one line per cell.
void Generator::text(pugi::xml_node Page, const TSourceElement* E)
{
    if (E->Text.isEmpty())
        return;
    // A filled text gets its own borderless rectangle first, because LL and ML nodes are written
    // here without any fill. It must precede the text to lie beneath it.
    if (E->FillColor != clNone && E->FillStyle != 1) {
        layer(Page, false);
        pen(Page, {0, 0, QStringLiteral("Clear")});
        brush(Page, {E->FillColor, QStringLiteral("Solid")});
        child(Page.append_child("RC"), "R", rect10(E));
    }
    layer(Page, false);
    font(Page, fontOf(E, E->FontColor));
    const bool oneLine = !E->Text.contains(QLatin1Char('\n')) && !E->Text.contains(QLatin1Char('\r'));
    pugi::xml_node n = Page.append_child(oneLine ? "LL" : "ML");
    child(n, "R", rect10(E));
    child(n, "TX", quoted(E->Text));
    // Degrees become tenths of a degree, so 90 is written as 900; no node means no rotation.
    if (E->Angle != 0)
        child(n, "AE", QString::number(E->Angle * 10));
    if (!oneLine) {
        // The box counts both its edge rows, hence the + 1: Y1 = 100 and Y2 = 149 give a line
        // height of 500.
        child(n, "FH", QString::number((qint64(E->Y2) - E->Y1 + 1) * 10));
        child(n, "LC", QStringLiteral("1"));
        child(n, "AL", alignment(E->Alignment));
    }
    // One text may caption several fields. The keys need not exist yet, since the fields are drawn
    // in the later pass and matched by key at the end.
    for (const QString& key : E->FieldKeys)
        m_captions[key].append(E->Text);
}

void Generator::picture(pugi::xml_node Page, const TSourceElement* E)
{
    const TStoredPicture* p = FindPicture(E->PictureName);
    // A layout without the picture would be incomplete, so a missing, empty or differently stored
    // one stops the run.
    if (!p || p->kind != 1 || p->bytes.isEmpty())
        fail(E, tr("rysunek „%1” nie jest mapą bitową zapisaną w definicji").arg(E->PictureName));
    layer(Page, false);
    pugi::xml_node n = Page.append_child("BM");
    child(n, "XY", rect10(E));
    // The bytes go out unchanged as upper-case hex digits, two for each byte.
    child(n, "B", QString::fromLatin1(p->bytes.toHex().toUpper()));
}

// A figure of its own size, so that a draw places it unscaled: the pen keeps its width.
// An invisible frame gives the figure its full box (a lone horizontal line would otherwise
// have no height and land on the top edge).
int Generator::figure(const QString& Kind, int W, int H, int PenWidth, qint32 Colour)
{
    const auto key = std::make_tuple(Kind, W, H, PenWidth, Colour);
    // Equal marks are drawn once and reused: fields of the same size and colour share their strike
    // figures. A hit leaves the current layer and attributes alone, as nothing is written.
    if (const auto found = m_figures.find(key); found != m_figures.end())
        return found->second;
    const int id = m_nextId++;
    m_figures.emplace(key, id);
    // Inserting before the first page puts each new figure after the earlier ones, so figures
    // stand in order of creation.
    pugi::xml_node fd = m_graph.insert_child_before("FD", m_firstPage);
    fd.append_attribute("ID").set_value(id);
    // From here on nodes go into the figure, where nothing is current yet. The reset at the end
    // does the same for the return to the page, so the caller must select its layer and font again
    // before drawing more.
    resetCurrent();
    layer(fd, true);
    pen(fd, {0, 0, QStringLiteral("Clear")});
    brush(fd, {clWhite, QStringLiteral("Clear")});
    child(fd.append_child("RC"), "R", coords({0, 0, W, H}));
    pen(fd, {Colour, PenWidth, QStringLiteral("Solid")});
    // The ends of the diagonals move in by half the pen width so that strokes stay inside the
    // height. With W = 500, H = 60 and a pen of 20 the inset is 10, and the X runs from 0,10 to
    // 500,50 and from 500,10 to 0,50.
    const int inset = PenWidth / 2;
    const auto polyline = [&](std::initializer_list<qint64> xy) { child(fd.append_child("PL"), "XY", coords(xy)); };
    if (Kind == QLatin1String("X")) {
        polyline({0, inset, W, H - (PenWidth - inset)});
        polyline({W, inset, 0, H - (PenWidth - inset)});
    } else if (Kind == QLatin1String("\\")) {
        polyline({0, inset, W, H - (PenWidth - inset)});
    } else if (Kind == QLatin1String("-")) {
        polyline({0, H / 2, W, H / 2});
    } else if (Kind == QLatin1String("box")) {
        polyline({0, 0, W, H});
        polyline({0, H, W, 0});
    } else {
        child(fd.append_child("EL"), "XY", coords({0, 0, W, H}));
    }
    resetCurrent();
    return id;
}

int Generator::draw(pugi::xml_node Page, int Figure, int X1, int Y1, int X2, int Y2, const char* Filter)
{
    // In a call such as draw(Page, figure(...)) the figure is built before this body runs, so its
    // reset is already done and the LY reference is written again here when needed.
    layer(Page, true);
    // The returned ID is that of this placement, not of the figure; fields and boxes list it in
    // their GID.
    const int id = m_nextId++;
    pugi::xml_node n = Page.append_child("DW");
    n.append_attribute("ID").set_value(id);
    child(n, "E", QString::number(Figure));
    child(n, "RC", coords({X1, Y1, X2, Y2}));
    child(n, "VF", quoted(QString::fromLatin1(Filter)));
    return id;
}

QString fieldKey(const TSourceElement* E)
{
    // Parts of one position get separate definitions: symbol P and subsymbol 2 give P\2.
    return E->SubSymbol.isEmpty() ? E->Symbol : E->Symbol + QLatin1Char('\\') + E->SubSymbol;
}

void Generator::field(pugi::xml_node Page, const TSourceElement* E)
{
    if (E->Hidden)
        return;
    if (E->Symbol.isEmpty())
        fail(E, tr("pole bez symbolu (NRP)"));
    // Only the members that suit the kind are set; the others keep the defaults that suppress
    // their nodes in Run.
    TFieldDef def;
    switch (E->DataType) {
    case 0: def.Kind = QStringLiteral("StringField"); def.MaxLength = E->MaxChars; break;
    case 1: def.Kind = QStringLiteral("CurrencyField"); def.Decimals = E->Decimals; break;
    case 2: case 5: def.Kind = QStringLiteral("FloatField"); def.Decimals = E->Decimals; break;
    case 3: def.Kind = QStringLiteral("OrdinalField"); break;
    case 4: def.Kind = QStringLiteral("DateField"); def.DateFormat = E->DateFormatVisible; break;
    default: fail(E, tr("pole %1: rodzaj pola TYPPOLA=%2 nie ma odpowiednika w układzie wydruku").arg(E->Symbol).arg(E->DataType));
    }
    // Checked before anything is written, as the angle goes into the text element below.
    if (E->Angle != 0 && E->Angle != 90 && E->Angle != 180 && E->Angle != 270)
        fail(E, tr("pole %1: kąt %2 nie jest wielokrotnością 90 stopni").arg(E->Symbol).arg(E->Angle));
    const qint32 colour = E->FontColor == clNone ? 0 : E->FontColor;
    const int x1 = E->X1 * 10, y1 = E->Y1 * 10, x2 = E->X2 * 10, y2 = E->Y2 * 10;
    const int lines = std::max(1, E->MaxLines);
    // A comb needs a known number of characters as well as a request for dividing lines or equal
    // spacing; otherwise the field is a memo.
    const bool comb = E->MaxChars >= 1 && (E->CombLineWidth >= 1 || E->EqualSpacing != 0);

    layer(Page, true);
    font(Page, fontOf(E, colour));
    // Taken after the font call, which may use up an ID itself.
    const int textId = m_nextId++;
    if (comb) {
        // one cell per box, the boxes as the page view divides the field
        const int n = E->MaxChars;
        const qint64 total = qint64(x2) - x1;
        // The list starts with the size of one cell, followed by the left and top position of each
        // cell.
        QStringList xy{QString::number(total / n), QString::number(qint64(y2) - y1)};
        // Each position is computed from the left edge, so rounding does not add up. For x1 = 0,
        // x2 = 100 and 3 cells the width is 33 and the cells start at 0, 33 and 67.
        for (int i = 0; i < n; ++i)
            xy << QString::number(x1 + qint64(std::llround(double(i) * double(total) / n))) << QString::number(y1);
        pugi::xml_node c = Page.append_child("CL");
        c.append_attribute("ID").set_value(textId);
        child(c, "XY", xy.join(QLatin1Char(',')));
        child(c, "TX", QStringLiteral("\"\""));
        if (E->Angle != 0)
            child(c, "AE", QString::number(E->Angle * 10));
        child(c, "AL", alignment(E->Alignment));
        child(c, "HF", QString::fromLatin1(kHideFilter));
    } else {
        pugi::xml_node m = Page.append_child("ML");
        m.append_attribute("ID").set_value(textId);
        child(m, "R", coords({x1, y1, x2, y2}));
        child(m, "TX", QStringLiteral("\"\""));
        if (E->Angle != 0)
            child(m, "AE", QString::number(E->Angle * 10));
        // The height is shared among the lines: Y1 = 100, Y2 = 159 and 3 lines give 60 * 10 / 3 =
        // 200.
        child(m, "FH", QString::number((qint64(E->Y2) - E->Y1 + 1) * 10 / lines));
        child(m, "LC", QString::number(lines));
        // LC is at least 1, but the limits are written only when the definition gives them.
        if (E->MaxLines > 0)
            child(m, "MXL", QString::number(E->MaxLines));
        if (E->MaxChars > 0)
            child(m, "MXC", QString::number(E->MaxChars));
        child(m, "AL", alignment(E->Alignment));
        child(m, "MGLT", QStringLiteral("MarginFixed"));
        child(m, "MGRT", QStringLiteral("MarginFixed"));
        child(m, "MGL", QString::number(qint64(E->LeftMargin) * 10));
        child(m, "MGR", QString::number(qint64(E->RightMargin) * 10));
        child(m, "HF", QString::fromLatin1(kHideFilter));
    }
    def.Elements.push_back(textId);
    // the strikes the page view draws over a struck field, in the field's text colour
    const int w = x2 - x1, h = y2 - y1;
    // Three marks lie on the same box, each with its own filter; all of them join the field's
    // elements so that they belong to it along with the text.
    def.Elements.push_back(draw(Page, figure(QStringLiteral("X"), w, h, 20, colour), x1, y1, x2, y2, "!!X"));
    def.Elements.push_back(draw(Page, figure(QStringLiteral("\\"), w, h, 20, colour), x1, y1, x2, y2, "!!\\"));
    def.Elements.push_back(draw(Page, figure(QStringLiteral("-"), w, h, 20, colour), x1, y1, x2, y2, "!!-"));

    const QString key = fieldKey(E);
    const auto existing = m_fields.find(key);
    if (existing == m_fields.end()) {
        m_fields.emplace(key, def);
        m_fieldOrder.push_back(key);
    } else {
        // one position shown in several places: one definition, every element
        if (existing->second.Kind != def.Kind)
            fail(E, tr("pole %1 występuje drugi raz z innym rodzajem (TYPPOLA)").arg(key));
        existing->second.Elements.insert(existing->second.Elements.end(), def.Elements.begin(), def.Elements.end());
    }
}

void Generator::checkBox(pugi::xml_node Page, const TSourceElement* E)
{
    if (E->Hidden)
        return;
    // The upper bound also limits the number of BooleanField nodes, since Run writes one for each
    // number up to the highest.
    if (E->Symbol.isEmpty() || E->ChoiceNo < 1 || E->ChoiceNo > 255)
        fail(E, tr("przełącznik bez pozycji (NRP) lub numeru 1..255 (NRPRZEL)"));
    const int x1 = E->X1 * 10, y1 = E->Y1 * 10, x2 = E->X2 * 10, y2 = E->Y2 * 10;
    const qint32 colour = E->PenColor == clNone ? 0 : E->PenColor;
    // Only the cross is drawn here; equal boxes of one colour share the figure.
    const int fig = figure(QStringLiteral("box"), x2 - x1, y2 - y1, 30, colour);
    // Boxes with one symbol form one group, wherever they stand; a number may occur once in it,
    // because it names a bit.
    TBoxGroup& g = m_boxes[E->Symbol];
    if (g.Boxes.count(E->ChoiceNo))
        fail(E, tr("przełącznik %1/%2 występuje drugi raz").arg(E->Symbol).arg(E->ChoiceNo));
    g.Boxes[E->ChoiceNo] = draw(Page, fig, x1, y1, x2, y2, "1");
    // One box marked as single choice makes the whole group exclusive, whatever the order of the
    // boxes.
    g.Exclusive = g.Exclusive || E->SingleChoice != 0;
    if (std::find(m_fieldOrder.begin(), m_fieldOrder.end(), E->Symbol) == m_fieldOrder.end()) {
        if (m_fields.count(E->Symbol))
            fail(E, tr("pozycja %1 jest zarazem polem i przełącznikiem").arg(E->Symbol));
        m_fieldOrder.push_back(E->Symbol);
    }
}

// Figures stand before the pages, yet they are made while the pages are: an attribute a page
// defined may be used by a figure first. The reader wants the full attribute where it meets
// the ID first, so the content moves to the first use in the file.
void completeFirstAttributes(pugi::xml_document& Doc)
{
    // Keyed by node name as well as ID, giving the node that holds the full content.
    std::map<std::pair<std::string, int>, pugi::xml_node> full;
    std::vector<pugi::xml_node> nodes;
    struct Walker : pugi::xml_tree_walker {
        std::vector<pugi::xml_node>* Nodes;
        bool for_each(pugi::xml_node& n) override
        {
            // The walk only collects handles, in the order in which the nodes will stand in the
            // file. Changes wait until it is over, so the tree is not altered under the walker.
            const std::string name = n.name();
            if (n.type() == pugi::node_element && (name == "LY" || name == "PN" || name == "BR" || name == "FN") &&
                n.attribute("ID"))
                Nodes->push_back(n);
            return true;
        }
    } walker;
    walker.Nodes = &nodes;
    Doc.traverse(walker);
    for (pugi::xml_node n : nodes)
        if (n.first_child())
            full.emplace(std::make_pair(std::string(n.name()), n.attribute("ID").as_int()), n);
    // For example, a page defines pen 105 and a later figure refers to it. The figure stands
    // earlier in the file, so it receives a copy of the content, and the page's node, met second,
    // is emptied to a bare reference. The copy always precedes the emptying because the nodes are
    // handled in file order.
    std::set<std::pair<std::string, int>> seen;
    for (pugi::xml_node n : nodes) {
        const auto key = std::make_pair(std::string(n.name()), n.attribute("ID").as_int());
        if (seen.insert(key).second) {
            // at() relies on every ID having been written in full once, which layer() and
            // attribute() see to.
            if (!n.first_child())
                for (pugi::xml_node c : full.at(key).children())
                    n.append_copy(c);
        } else {
            while (n.first_child())
                n.remove_child(n.first_child());
        }
    }
}

QByteArray Generator::Run(QString* Symbol)
{
    try {
        // The parser's own message is passed on with the file name put in front.
        ParseTextDefinition(&m_lines, &m_elements, 1);
    } catch (const EQelError& e) {
        throw EQelError(tr("%1: %2").arg(m_file, e.message()));
    }
    // Needs the parsed elements, and must run before the first check that reports one of them.
    indexSections();

    const TSourceElement* data = nullptr;
    // Sorted by page number, so pages are written and paired in that order wherever their sheets
    // stand in the definition.
    std::map<int, const TSourceElement*> sheets;
    for (int i = 0; i < m_elements.Count(); ++i) {
        const TSourceElement* e = m_elements.GetElement(i);
        if (isA(e, "TSourceData"))
            data = e;
        else if (isA(e, "TSourceSheet")) {
            if (sheets.count(e->Page))
                fail(e, tr("strona %1 ma drugi arkusz [KARTKA]").arg(e->Page));
            if (e->GetWidth() < 10 || e->GetHeight() < 10)
                fail(e, tr("arkusz strony %1 nie ma rozmiaru").arg(e->Page));
            sheets[e->Page] = e;
        }
    }
    if (!data || data->Form().FormSymbol.isEmpty())
        fail(nullptr, tr("definicja nie podaje symbolu formularza (SYMBOL w [OPIS])"));
    if (sheets.empty())
        fail(nullptr, tr("definicja nie ma żadnej strony [KARTKA]"));
    const QString symbol = data->Form().FormSymbol;
    // Set before the layout is built, so the caller has the symbol even if a later step throws. A
    // null pointer means it is not wanted.
    if (Symbol)
        *Symbol = symbol;
    const TPrintForm print = m_ini.Form(symbol);

    pugi::xml_node root = m_doc.append_child("root");
    pugi::xml_node fdef = root.append_child("FDEF");
    fdef.append_attribute("SYMBOL").set_value(u8(symbol).c_str());
    fdef.append_attribute("VERSION").set_value("1");
    child(fdef, "CAPTION", item(data->Form().Caption));
    child(fdef, "SHORTCAPTION", item(data->Form().ShortCaption));
    QStringList dp, dpl;
    std::vector<int> pages;
    for (const auto& [page, sheet] : sheets) {
        pages.push_back(page);
        // Pairs the page number with its rank: pages 1, 2 and 4 give "1,1", "2,2" and "4,3".
        dp << quoted(QStringLiteral("%1,%2").arg(page).arg(pages.size()));
    }
    std::vector<std::pair<int, int>> duals = print.DualPages;
    // Without the key, pages are paired in order and an odd last one stands alone: pages 1, 2 and
    // 3 give 1,2 and 3,0.
    if (!print.DualPagesSet)
        for (size_t i = 0; i < pages.size(); i += 2)
            duals.emplace_back(pages[i], i + 1 < pages.size() ? pages[i + 1] : 0);
    for (size_t i = 0; i < duals.size(); ++i) {
        // Zero is the empty side and needs no sheet; any other number must be a page of this
        // definition.
        for (int p : {duals[i].first, duals[i].second})
            if (p != 0 && !sheets.count(p))
                throw EQelError(tr("print.ini: klucz DUALPAGES formularza %1 podaje stronę %2, której definicja nie ma")
                                    .arg(symbol)
                                    .arg(p));
        dpl << quoted(QStringLiteral("%1=%2,%3").arg(i + 1).arg(duals[i].first).arg(duals[i].second));
    }
    child(fdef, "DEFAULTPAGES", dp.join(QLatin1Char(',')));
    child(fdef, "DUALPAGESLIST", dpl.join(QLatin1Char(',')));
    // item() puts the comma in quotes, since a bare one would read as a separator.
    child(fdef, "DECIMALCHAR", item(QStringLiteral(",")));
    child(fdef, "DATEFORMAT", QStringLiteral("dd-MM-yyyy"));
    m_graph = fdef.append_child("GRAPH");
    // Reserved before any drawing, because layer() writes these IDs as they stand: 100 for the
    // background and 101 for the data.
    m_layerIds[0] = m_nextId++;
    m_layerIds[1] = m_nextId++;

    // page definitions first, each with its elements in the definition's order: static ones
    // on the background layer, then the field texts and marks
    std::map<int, pugi::xml_node> pageNodes;
    for (const auto& [page, sheet] : sheets) {
        pugi::xml_node pd = m_graph.append_child("PD");
        if (!m_firstPage)
            m_firstPage = pd;
        pd.append_attribute("ID").set_value(page);
        child(pd, "R", coords({0, 0, qint64(sheet->GetWidth()) * 10, qint64(sheet->GetHeight()) * 10}));
        const auto& m = print.Margins;
        child(pd, "M", coords({m[0], m[1], m[2], m[3]}));
        if (print.Rotation != 0)
            child(pd, "RA", QString::number(print.Rotation));
        pageNodes[page] = pd;
    }
    // Two passes put the fields and marks of a page after all its static elements, whatever order
    // the definition has them in. Within a pass the definition's order is kept.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& [page, pd] : pageNodes) {
            // The previous nodes went to another page, so nothing counts as current here.
            resetCurrent();
            for (int i = 0; i < m_elements.Count(); ++i) {
                const TSourceElement* e = m_elements.GetElement(i);
                if (e->Page != page || isA(e, "TSourceData") || isA(e, "TSourceSheet") || isA(e, "TSourceColors"))
                    continue;
                const bool dataLayer = isA(e, "TSourceField") || isA(e, "TSourceCheckBox");
                if (dataLayer != (pass == 1))
                    continue;
                if (!e->ShowWhenSymbol.isEmpty())
                    continue;  // run-time marks: the draws of the boxes stand for them
                if (isA(e, "TSourceField"))
                    field(pd, e);
                else if (isA(e, "TSourceCheckBox"))
                    checkBox(pd, e);
                else if (isA(e, "TSourceBackground") || isA(e, "TSourceRectangle"))
                    background(pd, e);
                else if (isA(e, "TSourceEllipse")) {
                    const TPen p = penOf(e);
                    layer(pd, false);
                    pen(pd, p);
                    brush(pd, brushOf(e));
                    child(pd.append_child("EL"), "XY", rect10(e));
                } else if (isA(e, "TSourceLine"))
                    line(pd, e);
                else if (isA(e, "TSourceText"))
                    text(pd, e);
                else if (isA(e, "TSourcePicture"))
                    picture(pd, e);
                else
                    fail(e, tr("element %1 nie ma odpowiednika w układzie wydruku").arg(QString::fromLatin1(e->ClassName())));
            }
        }
        // The loop above visits only pages that have a sheet, so an element elsewhere would vanish
        // without a word. Hidden and conditional elements are let through, as they need no place.
        if (pass == 0)
            for (int i = 0; i < m_elements.Count(); ++i) {
                const TSourceElement* e = m_elements.GetElement(i);
                if (!isA(e, "TSourceData") && !isA(e, "TSourceColors") && e->ShowWhenSymbol.isEmpty() && !sheets.count(e->Page) &&
                    !e->Hidden)
                    fail(e, tr("element stoi na stronie %1, która nie ma arkusza [KARTKA]").arg(e->Page));
            }
    }

    pugi::xml_node list = m_graph.append_child("FIELDSDEF");
    for (const QString& key : m_fieldOrder) {
        // Joined and simplified, so line breaks and repeated blanks inside captions become single
        // spaces.
        const QString caption = m_captions.value(key).join(QLatin1Char(' ')).simplified();
        if (const auto f = m_fields.find(key); f != m_fields.end()) {
            const TFieldDef& d = f->second;
            pugi::xml_node n = list.append_child(u8(d.Kind).c_str());
            n.append_attribute("ID").set_value(m_nextId++);
            n.append_attribute("S").set_value(u8(key).c_str());
            QStringList ids;
            for (int id : d.Elements)
                ids << QString::number(id);
            child(n, "GID", ids.join(QLatin1Char(',')));
            if (d.Decimals >= 0)
                child(n, "D", QString::number(d.Decimals));
            if (!d.DateFormat.isEmpty())
                child(n, "F", d.DateFormat);
            if (d.MaxLength > 0)
                child(n, "ML", QString::number(d.MaxLength));
            if (!caption.isEmpty())
                child(n, "CP", item(caption));
            continue;
        }
        // a check-box group: bits in box order, box k at bit k - 1 (a missing number keeps
        // its bit with nothing to show)
        const TBoxGroup& g = m_boxes.at(key);
        const int bitsId = m_nextId++;
        // With boxes 1 and 3 the group has three bits. If the BitsField takes ID 300, the
        // BooleanFields are 301, 302 and 303, and 302 gets no GID because box 2 does not exist.
        const int last = g.Boxes.rbegin()->first;
        std::vector<int> boolIds;
        // The IDs are reserved in advance because the BitsField names its members before their
        // nodes are written.
        for (int k = 1; k <= last; ++k)
            boolIds.push_back(m_nextId++);
        QStringList bi;
        for (int id : boolIds)
            bi << QString::number(id);
        pugi::xml_node bits = list.append_child("BitsField");
        bits.append_attribute("ID").set_value(bitsId);
        bits.append_attribute("S").set_value(u8(key).c_str());
        child(bits, "BI", bi.join(QLatin1Char(',')));
        if (!caption.isEmpty())
            child(bits, "CP", item(caption));
        for (int k = 1; k <= last; ++k) {
            pugi::xml_node b = list.append_child("BooleanField");
            b.append_attribute("ID").set_value(boolIds[size_t(k - 1)]);
            b.append_attribute("S").set_value(u8(key + QLatin1Char('\\') + QString::number(k)).c_str());
            if (const auto box = g.Boxes.find(k); box != g.Boxes.end())
                child(b, "GID", QString::number(box->second));
            if (g.Exclusive)
                child(b, "G", QStringLiteral("1"));
            // BI works both ways: the group lists its bits, and each bit points back to the group.
            child(b, "BI", QString::number(bitsId));
        }
    }

    // Must follow all drawing and precede the save, as figures can be added until the last field
    // is done.
    completeFirstAttributes(m_doc);
    std::ostringstream out;
    // The byte order mark and the declaration are written by hand, so pugixml is told to leave out
    // its own.
    out << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    m_doc.save(out, " ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

} // namespace

QByteArray GenerateLayout(const QStringList& DefinitionLines, const QString& FileName, const TPrintIni& Ini, QString* Symbol)
{
    // A fresh generator for each call, so that IDs and tables start anew; it lives no longer than
    // the arguments it refers to.
    Generator g(DefinitionLines, FileName, Ini);
    return g.Run(Symbol);
}

} // namespace layoutgen
