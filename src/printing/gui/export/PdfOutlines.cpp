/*
 * Rebuilds a finished PDF in memory with an outline, document information and subset font names
 * added. TPdfFile finds and checks the cross-reference table and trailer, and TPdfReader turns an
 * object's bytes into TPdfValue trees on demand. The helpers then fill two maps keyed by object
 * number, one of changed objects and one of new ones. New numbers come from one counter that
 * starts at the trailer's /Size, so the outline must be built before a number is taken for a new
 * information dictionary. Finally rewrite joins copied bytes, the map contents and a fresh table;
 * a failed structural check throws through fail.
 */
#include "printing/gui/export/PdfOutlines.h"

#include "base/QelError.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

// Qt's writer leaves a plain file: a classic cross-reference table, every object uncompressed
// but for the streams. The file is written again object by object: the objects kept as they
// are, the catalogue, the document information and the fonts given their new entries, the
// outline's objects added and a new table written. Loading a general PDF library for this, with
// the cryptography it brings along, was a fifteenth of an export.

namespace {

// Since this does not return, code after a check may take the checked condition as given.
[[noreturn]] void fail(const QString& Why)
{
    throw EQelError(QStringLiteral("Nie można utworzyć pliku PDF: %1").arg(Why));
}

// A value of the file's objects, kept as written where it is not changed: numbers, keywords,
// strings and names by their text, arrays and dictionaries by their parts.
struct TPdfValue {
    // Token is the default kind, so a default-made value has empty text, has no keys and fails
    // every Is test. Resolve relies on that for a missing entry.
    enum TKind { Token, String, Name, Array, Dictionary, Reference } Kind = Token;
    QByteArray Text;               // a token, string or name as written (a name with its slash)
    int Number = 0, Generation = 0;  // a reference
    std::vector<TPdfValue> Items;  // an array's items; a dictionary's values
    // Runs parallel to Items: Keys[i] names Items[i], so adding or removing must touch both. The
    // order is the order of writing.
    QList<QByteArray> Keys;        // a dictionary's keys, with their slashes

    // A linear search that gives null for a missing key and for values that are not dictionaries,
    // whose Keys are empty. The pointer leads into Items, so a later Set or Remove on the same
    // value can invalidate it.
    const TPdfValue* Get(QByteArrayView Key) const
    {
        const qsizetype i = Keys.indexOf(Key);
        return i < 0 ? nullptr : &Items[size_t(i)];
    }
    // Compares a name stored directly in the dictionary; a reference to a name is not followed and
    // counts as no match.
    bool Is(QByteArrayView Key, QByteArrayView NameText) const
    {
        const TPdfValue* v = Get(Key);
        return v && v->Kind == Name && v->Text == NameText;
    }
    // An existing key keeps its place and gets the new value, so when a parsed dictionary repeats
    // a key the last value wins.
    void Set(const QByteArray& Key, TPdfValue Value)
    {
        if (const qsizetype i = Keys.indexOf(Key); i >= 0) {
            Items[size_t(i)] = std::move(Value);
            return;
        }
        Keys << Key;
        Items.push_back(std::move(Value));
    }
    // Takes the key and its value out at the same index, which keeps the two lists parallel; an
    // absent key changes nothing.
    void Remove(QByteArrayView Key)
    {
        if (const qsizetype i = Keys.indexOf(Key); i >= 0) {
            Keys.removeAt(i);
            Items.erase(Items.begin() + i);
        }
    }
};

// Text is written out verbatim later, so it must already be valid PDF syntax, as with a number,
// null or a ready hex string.
TPdfValue token(const QByteArray& Text)
{
    TPdfValue v;
    v.Text = Text;
    return v;
}

TPdfValue name(const QByteArray& Text)
{
    TPdfValue v = token(Text);
    v.Kind = TPdfValue::Name;
    return v;
}

// Generation 0 is the default because added objects are written with it.
TPdfValue reference(int Number, int Generation = 0)
{
    TPdfValue v;
    v.Kind = TPdfValue::Reference;
    v.Number = Number;
    v.Generation = Generation;
    return v;
}

TPdfValue dictionary()
{
    TPdfValue v;
    v.Kind = TPdfValue::Dictionary;
    return v;
}

// A text string: as it is when it is plain ASCII, else UTF-16 with its byte order mark.
TPdfValue text(const QString& S)
{
    TPdfValue v;
    v.Kind = TPdfValue::String;
    // Accepts 0x20 to 0x7e, so control characters also go to UTF-16. An empty string counts as
    // plain and becomes "()".
    const bool plain = std::all_of(S.begin(), S.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
    if (plain) {
        v.Text = "(";
        for (const QChar c : S) {
            // Parentheses and backslashes would end or alter the literal, so they get a backslash:
            // a(b becomes (a\(b).
            if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('\\'))
                v.Text += '\\';
            v.Text += char(c.unicode());
        }
        v.Text += ')';
        return v;
    }
    // QString already holds UTF-16 units, so each is split into high and low byte and surrogate
    // pairs pass through unchanged. The one-letter title "ż", U+017C, becomes <feff017c>.
    QByteArray utf16("\xfe\xff", 2);
    for (const QChar c : S) {
        utf16 += char(c.unicode() >> 8);
        utf16 += char(c.unicode() & 0xff);
    }
    v.Text = '<' + utf16.toHex() + '>';
    return v;
}

// Serialises recursively, appending to Out. Token, String and Name share the default branch
// because their Text is already in file syntax.
void write(const TPdfValue& V, QByteArray& Out)
{
    switch (V.Kind) {
    case TPdfValue::Array:
        Out += '[';
        for (size_t i = 0; i < V.Items.size(); ++i) {
            // Without the space neighbouring numbers would run together, and 0 0 would be read
            // back as 00.
            if (i > 0)
                Out += ' ';
            write(V.Items[i], Out);
        }
        Out += ']';
        return;
    case TPdfValue::Dictionary:
        Out += "<<";
        for (qsizetype i = 0; i < V.Keys.size(); ++i) {
            Out += '\n' + V.Keys[i] + ' ';
            write(V.Items[size_t(i)], Out);
        }
        Out += "\n>>";
        return;
    case TPdfValue::Reference:
        Out += QByteArray::number(V.Number) + ' ' + QByteArray::number(V.Generation) + " R";
        return;
    default:
        Out += V.Text;
    }
}

bool isSpace(char C)
{
    return C == ' ' || C == '\n' || C == '\r' || C == '\t' || C == '\f' || C == '\0';
}

// White space counts as a delimiter too. Testing it first also settles the zero byte, which strchr
// would otherwise match at the end of its list.
bool isDelimiter(char C)
{
    return isSpace(C) || std::strchr("()<>[]{}/%", C) != nullptr;
}

// Reads values from the file's bytes; every read stays inside them and nests only so deep.
class TPdfReader {
public:
    // The reader keeps a reference to the bytes and copies nothing, so the buffer must outlive it.
    TPdfReader(const QByteArray& Bytes, qsizetype At) : B(Bytes), P(At) {}

    qsizetype Position() const { return P; }
    void Seek(qsizetype At) { P = At; }

    // A comment from % to the end of its line counts as white space, so callers of Token and Value
    // don't meet one between values.
    void SkipSpace()
    {
        while (P < B.size()) {
            if (B[P] == '%') {
                while (P < B.size() && B[P] != '\n' && B[P] != '\r')
                    ++P;
            } else if (isSpace(B[P])) {
                ++P;
            } else {
                return;
            }
        }
    }

    // A number, keyword or other run of regular characters; empty at a delimiter or the end.
    QByteArray Token()
    {
        SkipSpace();
        const qsizetype start = P;
        while (P < B.size() && !isDelimiter(B[P]))
            ++P;
        return B.mid(start, P - start);
    }

    // The token is consumed even when it does not match, so a caller that wants to try something
    // else must restore the position.
    bool Expect(QByteArrayView Word) { return Token() == Word; }

    // A non-negative whole number, or -1.
    qint64 Number()
    {
        const QByteArray t = Token();
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        // toLongLong accepts a leading plus sign, which is refused here. An empty token fails the
        // conversion and also gives -1.
        return ok && n >= 0 && !t.startsWith('+') ? n : -1;
    }

    // The first byte decides which parser runs. On failure the position is left wherever parsing
    // stopped, and Out may be partly filled.
    bool Value(TPdfValue& Out, int Depth = 0)
    {
        SkipSpace();
        // The depth limit bounds the recursion through arrays and dictionaries, so deeply nested
        // input fails instead of exhausting the stack.
        if (P >= B.size() || Depth > 32)
            return false;
        const char c = B[P];
        if (c == '/')
            return nameValue(Out);
        if (c == '(')
            return literalString(Out);
        if (c == '[')
            return arrayValue(Out, Depth);
        if (c == '<')
            return P + 1 < B.size() && B[P + 1] == '<' ? dictionaryValue(Out, Depth) : hexString(Out);
        // A stray ) or > starts no value. Token would return empty text here without moving, so it
        // has to be refused first.
        if (isDelimiter(c))
            return false;
        Out = token(Token());
        referenceAfter(Out);
        return true;
    }

private:
    const QByteArray& B;
    qsizetype P;

    bool nameValue(TPdfValue& Out)
    {
        // Steps over the slash before scanning, because the slash is itself a delimiter and would
        // stop the loop at once.
        const qsizetype start = P++;
        while (P < B.size() && !isDelimiter(B[P]))
            ++P;
        Out = name(B.mid(start, P - start));
        return true;
    }

    bool literalString(TPdfValue& Out)
    {
        const qsizetype start = P++;
        int open = 1;
        while (P < B.size() && open > 0) {
            const char c = B[P++];
            // The byte after a backslash is skipped uncounted, so in (a\)b) the first closing
            // parenthesis does not end the string.
            if (c == '\\')
                ++P;
            else if (c == '(')
                ++open;
            else if (c == ')')
                --open;
        }
        // An unclosed string leaves open above 0, and a backslash as the last byte moves P one
        // past the end.
        if (open > 0 || P > B.size())
            return false;
        Out = token(B.mid(start, P - start));
        Out.Kind = TPdfValue::String;
        return true;
    }

    bool hexString(TPdfValue& Out)
    {
        // Takes everything up to the next > as written, without checking that the digits are
        // hexadecimal.
        const qsizetype end = B.indexOf('>', P);
        if (end < 0)
            return false;
        Out = token(B.mid(P, end + 1 - P));
        Out.Kind = TPdfValue::String;
        P = end + 1;
        return true;
    }

    bool arrayValue(TPdfValue& Out, int Depth)
    {
        ++P;
        Out = TPdfValue();
        Out.Kind = TPdfValue::Array;
        for (;;) {
            SkipSpace();
            if (P < B.size() && B[P] == ']') {
                ++P;
                return true;
            }
            TPdfValue item;
            // This is also the way out of an unclosed array: at the end of the bytes Value fails
            // and the whole parse fails with it.
            if (!Value(item, Depth + 1))
                return false;
            Out.Items.push_back(std::move(item));
        }
    }

    bool dictionaryValue(TPdfValue& Out, int Depth)
    {
        P += 2;
        Out = dictionary();
        for (;;) {
            SkipSpace();
            if (P + 1 < B.size() && B[P] == '>' && B[P + 1] == '>') {
                P += 2;
                return true;
            }
            TPdfValue key, value;
            // The conditions run left to right: the key is read before its value, and a key
            // without a leading slash ends the parse.
            if (P >= B.size() || B[P] != '/' || !nameValue(key) || !Value(value, Depth + 1))
                return false;
            Out.Set(key.Text, std::move(value));
        }
    }

    // "12 0 R" read as one reference when the token read was a whole number.
    void referenceAfter(TPdfValue& Out)
    {
        bool ok = false;
        const int number = Out.Text.toInt(&ok);
        if (!ok || number <= 0)
            return;
        // A number may be followed by plain numbers, so the position is kept for going back. In [0
        // 0 595 842], 595 reads 842 as a generation, finds no R before the bracket, and P returns
        // to just after 595.
        const qsizetype back = P;
        bool genOk = false;
        const int generation = Token().toInt(&genOk);
        if (genOk && generation >= 0 && Token() == "R") {
            Out = reference(number, generation);
            return;
        }
        P = back;
    }
};

struct TPdfObjectPlace {
    qsizetype Offset = 0;
    int Generation = 0;
};

// The file as Qt wrote it: its objects' places, its trailer and its table's place.
struct TPdfFile {
    // Held by reference, so the source bytes must live as long as this object; rewrite copies from
    // them.
    const QByteArray& Bytes;
    std::map<int, TPdfObjectPlace> Objects;
    TPdfValue Trailer;
    qsizetype Table = 0;

    explicit TPdfFile(const QByteArray& B) : Bytes(B)
    {
        if (!Bytes.startsWith("%PDF-"))
            fail(QStringLiteral("to nie jest plik PDF"));
        // The last occurrence is taken, as the valid one stands at the end of the file; 9 is the
        // length of the word "startxref".
        const qsizetype start = Bytes.lastIndexOf("startxref");
        TPdfReader at(Bytes, start + 9);
        Table = start < 0 ? -1 : at.Number();
        if (Table <= 0 || Table >= start)
            fail(QStringLiteral("brak tablicy obiektów pliku"));
        readTable();
        // /Prev points to an earlier table, which readTable does not follow, so objects would be
        // missed. In an encrypted file newly written plain strings would not match the rest.
        if (Trailer.Get("/Prev") || Trailer.Get("/Encrypt"))
            fail(QStringLiteral("plik był zmieniany lub jest zaszyfrowany"));
    }

    // The object Number's value (a stream's dictionary); fails when it is not where the table says.
    TPdfValue Object(int Number) const
    {
        const auto it = Objects.find(Number);
        if (it == Objects.end())
            fail(QStringLiteral("brak obiektu %1").arg(Number));
        TPdfReader r(Bytes, it->second.Offset);
        TPdfValue v;
        // Evaluation order matters: number, generation, the word obj and then the value are read
        // one after another from the same position. Stream data after the dictionary is not read.
        if (r.Number() != Number || r.Number() != it->second.Generation || !r.Expect("obj") || !r.Value(v))
            fail(QStringLiteral("uszkodzony obiekt %1").arg(Number));
        return v;
    }

    // The value Value refers to, or Value itself when it is no reference.
    TPdfValue Resolve(const TPdfValue* Value) const
    {
        // Follows one step; a null pointer gives an empty Token, which the callers' type tests
        // then reject.
        if (Value && Value->Kind == TPdfValue::Reference)
            return Object(Value->Number);
        return Value ? *Value : TPdfValue();
    }

private:
    void readTable()
    {
        TPdfReader r(Bytes, Table);
        if (!r.Expect("xref"))
            fail(QStringLiteral("brak tablicy obiektów pliku"));
        for (;;) {
            // The word is read once to look for the trailer. If it is something else, s reads the
            // same place again as numbers, and r then continues where s stopped.
            const qsizetype section = r.Position();
            const QByteArray word = r.Token();
            if (word == "trailer")
                break;
            TPdfReader s(Bytes, section);
            const qint64 first = s.Number(), count = s.Number();
            // Bounds the section by the file's size before the loop starts: an 1800-byte file may
            // claim at most entry number 101 as its end. A false count thus cannot cause a huge
            // loop.
            if (first < 0 || count < 0 || first + count > (Bytes.size() / 18) + 1)
                fail(QStringLiteral("uszkodzona tablica obiektów"));
            for (qint64 n = first; n < first + count; ++n) {
                const qint64 offset = s.Number(), generation = s.Number();
                const QByteArray kind = s.Token();
                if (offset < 0 || generation < 0 || generation > 65535 || (kind != "n" && kind != "f"))
                    fail(QStringLiteral("uszkodzona tablica obiektów"));
                // Object 0 heads the list of free entries, so it and the free ones stay out of
                // Objects.
                if (kind == "n" && n > 0) {
                    // Objects must lie before the table, because rewrite takes Table as the end of
                    // the last one.
                    if (offset <= 0 || offset >= Table)
                        fail(QStringLiteral("obiekt %1 poza plikiem").arg(n));
                    Objects[int(n)] = {qsizetype(offset), int(generation)};
                }
            }
            r.Seek(s.Position());
        }
        if (!r.Value(Trailer) || Trailer.Kind != TPdfValue::Dictionary)
            fail(QStringLiteral("uszkodzone zakończenie pliku"));
        // each object where the table says, none sharing another's place: the objects are
        // copied by their places
        std::set<qsizetype> places;
        for (const auto& [number, place] : Objects) {
            TPdfReader o(Bytes, place.Offset);
            // Two objects at one offset would leave one of them an empty range when rewrite cuts
            // the file from offset to offset.
            if (!places.insert(place.Offset).second || o.Number() != number || o.Number() != place.Generation ||
                !o.Expect("obj"))
                fail(QStringLiteral("uszkodzony obiekt %1").arg(number));
        }
    }
};

// The pages in their order, from the page tree below Node.
void collectPages(const TPdfFile& File, const TPdfValue& Node, std::set<int>& Seen, std::vector<TPdfValue>& Pages,
                  int Depth = 0)
{
    const TPdfValue* kids = Node.Get("/Kids");
    if (!Node.Is("/Type", "/Pages") || !kids || kids->Kind != TPdfValue::Array || Depth > 32)
        fail(QStringLiteral("uszkodzone drzewo stron"));
    for (const TPdfValue& kid : kids->Items) {
        // Seen stops a tree that loops back on itself and a page listed twice, either of which
        // fails the export.
        if (kid.Kind != TPdfValue::Reference || !Seen.insert(kid.Number).second)
            fail(QStringLiteral("uszkodzone drzewo stron"));
        const TPdfValue page = File.Object(kid.Number);
        // Pages stores the reference and not the page's dictionary, as outline destinations need
        // just that. Anything that is not a /Page must pass the /Pages test one level down.
        if (page.Is("/Type", "/Page"))
            Pages.push_back(kid);
        else
            collectPages(File, page, Seen, Pages, Depth + 1);
    }
}

// Qt embeds only the glyphs a font's texts use and tags the embedded face's name as a subset
// ("ABCDEF+Name"), but leaves the fonts that use it under the plain name; readers look for the
// tag there. The fonts take the tagged name of the face they embed.
void tagFontSubsets(const TPdfFile& File, std::map<int, TPdfValue>& Changed)
{
    std::map<QByteArray, QByteArray> tagged;  // "/Name" -> "/ABCDEF+Name"
    std::map<int, TPdfValue> fonts;
    // Fonts are collected first and matched after the loop, because a font object may have a lower
    // number than the descriptor that gives its tag.
    for (const auto& object : File.Objects) {
        const int number = object.first;
        TPdfValue o = File.Object(number);
        if (o.Kind != TPdfValue::Dictionary)
            continue;
        const TPdfValue* fontName = o.Get("/FontName");
        if (o.Is("/Type", "/FontDescriptor") && o.Get("/FontFile2") && fontName && fontName->Kind == TPdfValue::Name) {
            const QByteArray& n = fontName->Text;
            // With the slash at index 0 the tag fills 1 to 6 and the plus sign sits at 7, so
            // "/ABCDEF+Arial" is stored under "/Arial".
            if (n.size() > 8 && n[7] == '+')
                tagged['/' + n.mid(8)] = n;
        } else if (o.Is("/Type", "/Font") && o.Get("/BaseFont") && o.Get("/BaseFont")->Kind == TPdfValue::Name) {
            fonts.emplace(number, std::move(o));
        }
    }
    for (auto& [number, font] : fonts) {
        const auto it = tagged.find(font.Get("/BaseFont")->Text);
        if (it == tagged.end())
            continue;
        font.Set("/BaseFont", name(it->second));
        Changed[number] = std::move(font);
    }
}

// The outline's objects, numbered from Next on; the outline root's number, or 0 without entries.
int addOutline(const std::vector<TPdfOutlineEntry>& Outline, const std::vector<TPdfValue>& Pages, int& Next,
               std::map<int, TPdfValue>& Added)
{
    // The root's number is reserved before the entries take theirs. From Next = 10, a document
    // with two pages gives root 10, document 11 and pages 12 and 13, and Next ends at 14.
    const int root = Next;
    std::vector<int> top, children;  // children of the last top entry
    int count = 0;
    // Chains siblings both ways and gives the parent its first and last child. Items must not be
    // empty, and the parent must already be a dictionary in Added.
    const auto link = [&Added](int Parent, const std::vector<int>& Items) {
        for (size_t i = 0; i < Items.size(); ++i) {
            TPdfValue& item = Added[Items[i]];
            item.Set("/Parent", reference(Parent));
            if (i > 0)
                item.Set("/Prev", reference(Items[i - 1]));
            if (i + 1 < Items.size())
                item.Set("/Next", reference(Items[i + 1]));
        }
        Added[Parent].Set("/First", reference(Items.front()));
        Added[Parent].Set("/Last", reference(Items.back()));
    };
    const auto closeTop = [&] {
        if (top.empty() || children.empty())
            return;
        link(top.back(), children);
        // the document's entry opens on its pages
        Added[top.back()].Set("/Count", token(QByteArray::number(qint64(children.size()))));
        children.clear();
    };
    for (const TPdfOutlineEntry& e : Outline) {
        // Skipped before a number is taken, so a left-out entry leaves no gap in the numbering.
        if (e.Page < 0 || size_t(e.Page) >= Pages.size())
            continue;
        const int number = ++Next;
        TPdfValue item = dictionary();
        item.Set("/Title", text(e.Title));
        TPdfValue dest;
        dest.Kind = TPdfValue::Array;
        // The nulls after /XYZ leave the viewer's left and top position and zoom as they are.
        dest.Items = {Pages[size_t(e.Page)], name("/XYZ"), token("null"), token("null"), token("null")};
        item.Set("/Dest", std::move(dest));
        Added[number] = std::move(item);
        ++count;
        // A page entry with no document before it becomes a top entry itself, so it is not lost.
        if (e.Level > 0 && !top.empty()) {
            children.push_back(number);
        } else {
            // The previous document must be closed before the new one is pushed, since closeTop
            // takes the last top entry as the children's parent.
            closeTop();
            top.push_back(number);
        }
    }
    closeTop();
    if (top.empty()) {
        Next = root;
        return 0;
    }
    // Made before link runs, because assigning the dictionary afterwards would discard the /First
    // and /Last that link sets.
    Added[root] = dictionary();
    Added[root].Set("/Type", name("/Outlines"));
    link(root, top);
    // Counts both levels, since documents with pages are written open: two documents with 3 and 2
    // pages give 7.
    Added[root].Set("/Count", token(QByteArray::number(count)));
    ++Next;
    return root;
}

// Writes the value and nothing after it, so an object with stream data must not go through here;
// its data would be dropped.
void writeObject(int Number, int Generation, const TPdfValue& Value, QByteArray& Out)
{
    Out += QByteArray::number(Number) + ' ' + QByteArray::number(Generation) + " obj\n";
    write(Value, Out);
    Out += "\nendobj\n";
}

// The file again: the objects in their order, Changed ones written anew, Added ones after them,
// then the new table and trailer.
QByteArray rewrite(const TPdfFile& File, const std::map<int, TPdfValue>& Changed, const std::map<int, TPdfValue>& Added,
                   TPdfValue Trailer, int Size)
{
    std::vector<std::pair<qsizetype, int>> order;  // offset, number
    for (const auto& [number, place] : File.Objects)
        order.emplace_back(place.Offset, number);
    // Sorted by offset, an object's bytes run up to the next object's start, whatever order the
    // numbers have.
    std::sort(order.begin(), order.end());
    QByteArray out;
    out.reserve(File.Bytes.size() + 4096);
    // Keeps the header and anything else that stands before the first object.
    out += File.Bytes.left(order.empty() ? File.Table : order.front().first);
    // Indexed by object number, so Size must be above the highest one; -1 marks a number with no
    // object, written as a free entry below.
    std::vector<qsizetype> offsets(size_t(Size), -1);
    for (size_t i = 0; i < order.size(); ++i) {
        const auto [offset, number] = order[i];
        const qsizetype end = i + 1 < order.size() ? order[i + 1].first : File.Table;
        offsets[size_t(number)] = out.size();
        if (const auto it = Changed.find(number); it != Changed.end())
            writeObject(number, File.Objects.at(number).Generation, it->second, out);
        else
            out += File.Bytes.mid(offset, end - offset);
    }
    for (const auto& [number, value] : Added) {
        offsets[size_t(number)] = out.size();
        writeObject(number, 0, value, out);
    }
    // Hashing the output so far makes the identifier depend on the content: equal input gives an
    // equal /ID.
    const QByteArray id = '<' + QCryptographicHash::hash(out, QCryptographicHash::Md5).toHex() + '>';
    const qsizetype table = out.size();
    out += "xref\n0 " + QByteArray::number(Size) + "\n0000000000 65535 f \n";
    for (int n = 1; n < Size; ++n) {
        const qsizetype o = offsets[size_t(n)];
        const int generation = File.Objects.count(n) ? File.Objects.at(n).Generation : 0;
        // Entries have a fixed width of 20 bytes, which lets readers jump to one by number. Offset
        // 1234 with generation 0 becomes "0000001234 00000 n " and a line feed.
        out += o < 0 ? QByteArray("0000000000 65535 f \n")
                     : QByteArray::number(o).rightJustified(10, '0') + ' ' +
                           QByteArray::number(generation).rightJustified(5, '0') + " n \n";
    }
    Trailer.Set("/Size", token(QByteArray::number(Size)));
    TPdfValue ids;
    ids.Kind = TPdfValue::Array;
    ids.Items = {token(id), token(id)};
    Trailer.Set("/ID", std::move(ids));
    out += "trailer\n";
    write(Trailer, out);
    out += "\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return out;
}

} // namespace

QByteArray AddPdfOutlinesAndInfo(const QByteArray& Pdf, const std::vector<TPdfOutlineEntry>& Outline,
                                 const TPdfDocumentInfo& Info)
{
    const TPdfFile file(Pdf);
    const TPdfValue* rootRef = file.Trailer.Get("/Root");
    if (!rootRef || rootRef->Kind != TPdfValue::Reference)
        fail(QStringLiteral("brak katalogu dokumentu"));
    TPdfValue root = file.Object(rootRef->Number);
    if (root.Kind != TPdfValue::Dictionary)
        fail(QStringLiteral("brak katalogu dokumentu"));
    std::set<int> seen;
    std::vector<TPdfValue> pages;
    collectPages(file, file.Resolve(root.Get("/Pages")), seen, pages);

    const TPdfValue* size = file.Trailer.Get("/Size");
    bool sizeOk = false;
    int next = size ? size->Text.toInt(&sizeOk) : 0;
    // New objects are numbered from /Size, so a size not above the highest existing number would
    // make them collide with old ones.
    if (!sizeOk || next <= 0 || (!file.Objects.empty() && file.Objects.rbegin()->first >= next))
        fail(QStringLiteral("uszkodzona tablica obiektów"));

    std::map<int, TPdfValue> changed, added;
    tagFontSubsets(file, changed);
    // When no entry is kept the catalogue stays out of changed and its bytes are copied as they
    // were.
    if (const int outlines = addOutline(Outline, pages, next, added)) {
        root.Set("/Outlines", reference(outlines));
        changed[rootRef->Number] = root;
    }

    TPdfValue trailer = file.Trailer;
    // The old identifier belongs to the old bytes; rewrite sets a new one.
    trailer.Remove("/ID");
    const TPdfValue* infoRef = trailer.Get("/Info");
    TPdfValue info = infoRef && infoRef->Kind == TPdfValue::Reference ? file.Object(infoRef->Number) : TPdfValue();
    // infoRef is dereferenced just when info came out as a dictionary, which implies that the
    // reference exists. Otherwise a new object is made and the trailer pointed at it.
    int infoNumber = info.Kind == TPdfValue::Dictionary ? infoRef->Number : 0;
    if (!infoNumber) {
        info = dictionary();
        infoNumber = next++;
        trailer.Set("/Info", reference(infoNumber));
    }
    // Empty fields are skipped, so a value already in the file's information dictionary stays.
    if (!Info.Author.isEmpty())
        info.Set("/Author", text(Info.Author));
    if (!Info.Producer.isEmpty())
        info.Set("/Producer", text(Info.Producer));
    if (!Info.Title.isEmpty())
        info.Set("/Title", text(Info.Title));
    (file.Objects.count(infoNumber) ? changed : added)[infoNumber] = std::move(info);
    // By now next is one above the highest number used, which is exactly the new /Size.
    return rewrite(file, changed, added, std::move(trailer), next);
}
