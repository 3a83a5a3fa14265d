/*
 * Turns the lines of a form definition into source elements and hands them to the caller's list. A
 * parser takes one line at a time: a bracketed header closes the open section and starts the next,
 * and other lines change that section's element, palette or settings. Finished elements wait in
 * groups, because margins, rotation, comb lines, check box marks and paragraph links need the
 * whole text; the last step works these out in a fixed order and passes the groups on. Names are
 * looked up in a hash table laid out at compile time. Malformed integers and oversized texts end
 * the parse with an exception.
 */
#include "formmodel/definitions/TextDefParser.h"

#include "base/Cp1250.h"
#include "base/FormUtils.h"
#include "base/QelError.h"
#include "base/QelIni.h"
#include "base/QelUtils.h"
#include "formmodel/definitions/SourceElement.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Ids of the key table; the sections are 1 to 19.
enum KeyId : int {
    // beginSection takes an id from kKolory to kKorekty as a section, so a new section needs an id
    // inside that range and a new field key one outside it. 0 has to stay free: keyId returns it
    // for a text that is no key.
    kKolory = 1, kKoloryDef, kFormularz, kKartka, kObszar, kKreska, kProstokat, kNapisSection, kPole,
    kPrzelacznik, kRysunek, kRysunekBin, kOpisSection, kParam, kZestaw, kHelpIndex, kScripts, kUserScripts,
    kKorekty,
    kP1X = 30, kP1Y, kP2X, kP2Y, kSzer, kWlk, kWys, kGr, kTyp, kNrPrzel, kNrKoloru, kNrKolWypel, kTypWypel,
    kRodzaj, kId, kNrStr, kNapis, kCzcionka, kCzyPochyly, kCzyOpis, kWyr, kTypMarg, kKat, kStrKod, kNrOdPola,
    kNrDoPola, kPola, kNrp, kNrtx, kWspMarg, kTypPola, kNSekcji, kSymbol1, kSymbol2, kNrWar, kTypWar, kDokl,
    kObcGr, kZaokr, kUkryte, kMaxLinii, kMaxZnakow, kGrKratki, kCzyRowno, kTypDan, kSkladDaty, kDlRoku,
    kNrKolKr, kPodz, kNazwa, kDane, kSymbol, kOpis, kOpisK, kTest, kAktualny, kWewNrWzoru, kBuild,
    kKatalog = 90, kPodkatalog, kFormatDaty, kTloBiale, kAutor, kOpisK2, kNrAkapit, kNrGr, kPustePolaPrzekr,
};

struct KeyEntry {
    const char* key;
    int id;
};

// Keys must stand here in ASCII upper case, because the look-up compares them with the text in
// upper case. The section names keep their brackets, as beginSection gets the id of the whole
// header line; a header with anything after the bracket matches nothing. The order of the entries
// is free.
constexpr KeyEntry kKeyTable[] = {
    {"[KOLORY]", kKolory}, {"[KOLORYDEF]", kKoloryDef}, {"[FORMULARZ]", kFormularz}, {"[KARTKA]", kKartka},
    {"[OBSZAR]", kObszar}, {"[KRESKA]", kKreska}, {"[PROSTOKAT]", kProstokat}, {"[NAPIS]", kNapisSection},
    {"[POLE]", kPole}, {"[PRZELACZNIK]", kPrzelacznik}, {"[RYSUNEK]", kRysunek}, {"[RYSUNEK_BIN]", kRysunekBin},
    {"[OPIS]", kOpisSection}, {"[PARAM]", kParam}, {"[ZESTAW]", kZestaw}, {"[HELPINDEX]", kHelpIndex},
    {"[SCRIPTS]", kScripts}, {"[USERSCRIPTS]", kUserScripts}, {"[KOREKTY]", kKorekty},
    {"P1.X", kP1X}, {"P1.Y", kP1Y}, {"P2.X", kP2X}, {"P2.Y", kP2Y}, {"SZER", kSzer}, {"WLK", kWlk},
    {"WYS", kWys}, {"GR", kGr}, {"TYP", kTyp}, {"NRPRZEL", kNrPrzel}, {"NRKOLORU", kNrKoloru},
    {"NRKOLWYPEL", kNrKolWypel}, {"TYPWYPEL", kTypWypel}, {"RODZAJ", kRodzaj}, {"ID", kId}, {"NRSTR", kNrStr},
    {"NAPIS", kNapis}, {"CZCIONKA", kCzcionka}, {"CZYPOCHYLY", kCzyPochyly}, {"CZYOPIS", kCzyOpis},
    {"WYR", kWyr}, {"TYPMARG", kTypMarg}, {"KAT", kKat}, {"STRKOD", kStrKod}, {"NRODPOLA", kNrOdPola},
    {"NRDOPOLA", kNrDoPola}, {"POLA", kPola}, {"NRP", kNrp}, {"NRTX", kNrtx}, {"WSPMARG", kWspMarg},
    {"TYPPOLA", kTypPola}, {"NSEKCJI", kNSekcji}, {"SYMBOL1", kSymbol1}, {"SYMBOL2", kSymbol2},
    {"NRWAR", kNrWar}, {"TYPWAR", kTypWar}, {"DOKL", kDokl}, {"OBCGR", kObcGr}, {"ZAOKR", kZaokr},
    {"UKRYTE", kUkryte}, {"MAXLINII", kMaxLinii}, {"MAXZNAKOW", kMaxZnakow}, {"GRKRATKI", kGrKratki},
    {"CZYROWNO", kCzyRowno}, {"TYPDAN", kTypDan}, {"SKLADDATY", kSkladDaty}, {"DLROKU", kDlRoku},
    {"NRKOLKR", kNrKolKr}, {"PODZ", kPodz}, {"NAZWA", kNazwa}, {"DANE", kDane}, {"SYMBOL", kSymbol},
    {"OPIS", kOpis}, {"OPISK", kOpisK}, {"TEST", kTest}, {"AKTUALNY", kAktualny}, {"WEWNRWZORU", kWewNrWzoru},
    {"BUILD", kBuild}, {"KATALOG", kKatalog}, {"PODKATALOG", kPodkatalog}, {"FORMATDATY", kFormatDaty},
    {"TLOBIALE", kTloBiale}, {"AUTOR", kAutor}, {"OPISK2", kOpisK2}, {"NRAKAPIT", kNrAkapit}, {"NRGR", kNrGr},
    {"PUSTEPOLAPRZEKR", kPustePolaPrzekr},
};

// Output groups, in the order the elements reach the document.
enum Group : int {
    // The values index Parser::m_groups, and finish walks them upwards from 1, so moving a name
    // changes the order of the output. finish also tests the range gRectangles to gTexts when it
    // assigns layers, so those four must stay next to each other.
    gZestaw = 1, gOpis, gPalettes, gEmpty, gSheets, gAreas, gBackPictures, gRectangles, gLines, gPictures,
    gTexts, gFields, gCheckBoxes, gHelp, gScripts, gUserScripts, gMarks, gCorrections, gCount = gCorrections
};

// A definition is written by hand; corners far outside any sheet are a damaged text, and
// keeping them small keeps every later sum of corners within range.
constexpr int kMaxCoordinate = kMaxDefinitionCoordinate;
// Field keys, palette entries, comb separators and comb boxes one text may make. The
// largest form needs a few thousand; the limit stops a damaged text from taking the
// memory of the machine.
constexpr qint64 kMaxGenerated = 1000000;

// Red goes into the lowest byte: rgb(255, 128, 128) is 0x8080FF.
constexpr TColor rgb(int r, int g, int b)
{
    return TColor(r | (g << 8) | (b << 16));
}

// The cast is unchecked. It holds for elements made by Parser::newElement, which attaches a
// TDigTempRec; the lines and marks that finish adds have no such record, and finish drops the
// record before it hands an element on.
TDigTempRec& tempRec(TSourceElement& e)
{
    return static_cast<TDigTempRec&>(*e.TempRec);
}

const TDigTempRec& tempRec(const TSourceElement& e)
{
    return static_cast<const TDigTempRec&>(*e.TempRec);
}

// The sum in 64 bits, wrapped to 32 as the definition's integers always were.
int wrapped(qint64 v)
{
    return static_cast<int>(v);
}

// Both corners belong to the element, hence the + 1: X1 = 10 and X2 = 19 are 10 wide. The
// subtraction is done in 64 bits so that distant corners cannot overflow.
qint64 width(const TSourceElement& e)
{
    return qint64(e.X2) - e.X1 + 1;
}

qint64 height(const TSourceElement& e)
{
    return qint64(e.Y2) - e.Y1 + 1;
}

// The most numbers ParseNumberRanges can append for Text (it reads Text without blanks).
qint64 numberRangesBound(QString Text)
{
    // Blanks go first because they do not separate numbers: "1 2" counts as the single number 12.
    if (Text.contains(QLatin1Char(' ')))
        Text.remove(QLatin1Char(' '));
    // For "3..6,9" the 3 counts 1, the range up to 6 adds 6 - 3 = 3 and the 9 adds 1, so the bound
    // is 5.
    qint64 count = 0, previous = 0;
    bool havePrevious = false, range = false;
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t c = Text[i].unicode();
        if (c >= '0' && c <= '9') {
            qint64 value = 0;
            // The whole run of digits is consumed, but only the first five enter the value, so it
            // stays at 99999 or below however long the run is.
            for (int digits = 0; i < n && Text[i].unicode() >= '0' && Text[i].unicode() <= '9'; ++i)
                if (digits++ < 5)
                    value = value * 10 + (Text[i].unicode() - '0');
            // The start of a range was counted when it was read, so the end adds only the distance
            // between them. A falling range counts the same way: "7..4" gives 1 + 3.
            count += range && havePrevious ? std::abs(value - previous) : 1;
            previous = value;
            havePrevious = true;
            range = false;
        } else if (c == '.' && Text.mid(i, 2) == QLatin1String("..")) {
            // Two dots open a range only directly after a number; at the start of the text or
            // after a comma they have no effect on the count.
            range = havePrevious;
            i += 2;
        } else {
            // Any other character ends the number before it, so "3,..6" is two single numbers and
            // not a range.
            range = havePrevious = false;
            ++i;
        }
    }
    return count;
}

// Whether Text in upper case starts with Upper.
bool startsWithUpper(QStringView Text, std::u16string_view Upper)
{
    // Upper must already be in upper case, as only Text is converted. The length test comes first
    // so that the loop cannot read past a short line.
    if (Text.size() < qsizetype(Upper.size()))
        return false;
    for (size_t i = 0; i < Upper.size(); ++i)
        if (UpperCaseUnit(Text[qsizetype(i)].unicode()) != Upper[i])
            return false;
    return true;
}

// The key table's look-up. Every line of a definition asks for its key, so the table is
// laid out when the program is compiled: each key has a slot of its own, found from its
// length and five of its characters (the first two, the two in the middle and the last),
// and the compiler refuses a table in which two keys would share a slot. A text can only
// be the key in its slot; it is compared code unit by code unit first, as the keys are
// nearly always written in upper case, and letter by letter in upper case only when that
// fails.
constexpr size_t kKeyChars = 16;
// 9 bits make 512 slots, far more than there are keys, which leaves room for a factor that keeps
// the keys apart.
constexpr unsigned kKeySlotBits = 9;
// Chosen so that the keys' slots differ; a new key may need another.
constexpr quint64 kKeySlotFactor = 0xf814c37352dc41cbull;

// One key in the form the look-up compares: UTF-16 units like those of the text, with its length,
// so that whole blocks of units can be compared at once.
struct KeyText {
    char16_t chars[kKeyChars] = {};  // in upper case, the rest zero
    qsizetype size = 0;
    int id = 0;
};

constexpr size_t kKeyCount = std::size(kKeyTable);

// Runs while compiling. A key with more than kKeyChars characters would write outside chars, which
// is not allowed in a constant expression, so the build stops.
constexpr std::array<KeyText, kKeyCount> keyTexts()
{
    std::array<KeyText, kKeyCount> texts{};
    for (size_t k = 0; k < kKeyCount; ++k) {
        while (kKeyTable[k].key[texts[k].size] != 0) {
            texts[k].chars[texts[k].size] = char16_t(kKeyTable[k].key[texts[k].size]);
            ++texts[k].size;
        }
        texts[k].id = kKeyTable[k].id;
    }
    return texts;
}

constexpr std::array<KeyText, kKeyCount> kKeyTexts = keyTexts();

constexpr qsizetype shortestKey()
{
    qsizetype n = kKeyChars;
    for (const KeyText& k : kKeyTexts)
        n = std::min(n, k.size);
    return n;
}

constexpr qsizetype longestKey()
{
    qsizetype n = 0;
    for (const KeyText& k : kKeyTexts)
        n = std::max(n, k.size);
    return n;
}

constexpr qsizetype kShortestKey = shortestKey();
constexpr qsizetype kLongestKey = longestKey();
// keyId reads two units at the start and two from the middle, which stay inside the text only if
// it has at least 2 units. The upper limit keeps foldedKeyId within its buffer of kKeyChars units.
static_assert(kShortestKey >= 2 && kLongestKey <= qsizetype(kKeyChars));

// The slot of a text of Size characters from its characters at 0, 1, M, M + 1 (Chars, the
// first in the low bits; M = (Size - 1) / 2) and Size - 1 (Last). Bit 5 of each is dropped,
// so that ASCII letters give the same slot in either case.
constexpr unsigned keySlot(qsizetype Size, quint64 Chars, char16_t Last)
{
    // Clears 0x20 in each of the four units: 'p' (0x70) becomes 'P' (0x50). Digits and dots are
    // changed too, which does no harm, because the keys pass through the same mask and a full
    // comparison follows.
    constexpr quint64 fold = 0xFFDFFFDFFFDFFFDFull;
    // For ASCII the high byte of the first unit is zero, so the last character fits into bits 8 to
    // 15 without covering anything; the length is mixed into the lowest bits. The slot is taken
    // from the top 9 bits of the product, which depend on the whole input.
    return unsigned((((Chars & fold) ^ quint64(Last & 0xFFDF) << 8 ^ quint64(Size)) * kKeySlotFactor)
                    >> (64 - kKeySlotBits));
}

constexpr unsigned keySlotOf(const char16_t* P, qsizetype Size)
{
    // For "P1.X" m is 1, so the units used are P, 1, 1, the dot and X. In a short key the middle
    // pair overlaps the others, which is fine as long as keyId packs the same units in the same
    // order.
    const qsizetype m = (Size - 1) / 2;
    return keySlot(Size, P[0] | quint64(P[1]) << 16 | quint64(P[m]) << 32 | quint64(P[m + 1]) << 48, P[Size - 1]);
}

// Whether every key has a slot of its own.
constexpr bool keySlotsDistinct()
{
    // Marks the slots while going through the keys; the first one to hit a marked slot decides the
    // answer.
    std::array<bool, size_t(1) << kKeySlotBits> taken{};
    for (const KeyText& k : kKeyTexts) {
        const unsigned slot = keySlotOf(k.chars, k.size);
        if (taken[slot])
            return false;
        taken[slot] = true;
    }
    return true;
}
static_assert(keySlotsDistinct(), "two keys share a slot: choose another kKeySlotFactor");
static_assert(kKeyCount < 128, "a slot holds its key's index in eight bits");

using KeySlots = std::array<qint8, size_t(1) << kKeySlotBits>;

// The slots, each the index of its key in kKeyTexts or -1.
constexpr KeySlots keySlots()
{
    // The array starts as zeros, and 0 is the index of the first key, so the slots are set to -1
    // before the keys are entered.
    KeySlots table{};
    for (qint8& s : table)
        s = -1;
    for (size_t k = 0; k < kKeyCount; ++k)
        table[keySlotOf(kKeyTexts[k].chars, kKeyTexts[k].size)] = qint8(k);
    return table;
}

constexpr KeySlots kKeySlots = keySlots();

// Code units read several at a time, the first in the low bits as keySlotOf puts them.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
// P may lie at any address. T decides how many units are read, two for quint32 and four for
// quint64, and the caller must make sure that many exist.
template <class T>
T loadUnits(const char16_t* P)
{
    return qFromUnaligned<T>(P);
}

// Whether A and B hold the same N (at least 2) code units, compared four at a time.
bool sameUnits(const char16_t* A, const char16_t* B, qsizetype N)
{
    // Two reads of two units cover the short lengths: with N = 3 they take units 0 to 1 and 1 to
    // 2, with N = 2 the same pair twice.
    if (N < 4)
        return loadUnits<quint32>(A) == loadUnits<quint32>(B)
               && loadUnits<quint32>(A + N - 2) == loadUnits<quint32>(B + N - 2);
    for (qsizetype i = 0; i + 4 < N; i += 4)
        if (loadUnits<quint64>(A + i) != loadUnits<quint64>(B + i))
            return false;
    return loadUnits<quint64>(A + N - 4) == loadUnits<quint64>(B + N - 4);
}

// The key of Size characters in Slot, or nullptr.
const KeyText* keyInSlot(unsigned Slot, qsizetype Size)
{
    // -1 marks an empty slot. The length is checked here because sameUnits takes one length for
    // both texts.
    const int index = kKeySlots[Slot];
    if (index < 0 || kKeyTexts[size_t(index)].size != Size)
        return nullptr;
    return &kKeyTexts[size_t(index)];
}

// keyId for a text not written in ASCII upper case.
Q_NEVER_INLINE int foldedKeyId(QStringView Text)
{
    // Holds kKeyChars units and is not cleared, so the caller must have checked the length. The
    // slot and the comparison read only the first size units.
    std::array<char16_t, kKeyChars> upper;
    const qsizetype size = Text.size();
    for (qsizetype i = 0; i < size; ++i)
        upper[size_t(i)] = UpperCaseUnit(Text[i].unicode());
    const KeyText* key = keyInSlot(keySlotOf(upper.data(), size), size);
    return key && sameUnits(upper.data(), key->chars, size) ? key->id : 0;
}

// The id of Text in the key table, letter case ignored as UpperCasePL ignores it; 0 when
// it is no key.
int keyId(QStringView Text)
{
    const qsizetype size = Text.size();
    // Besides saving work, this guards the block reads below and the buffer in foldedKeyId against
    // texts that are too short or too long.
    if (size < kShortestKey || size > kLongestKey)
        return 0;
    const char16_t* p = Text.utf16();
    // Packs the units at 0, 1, m and m + 1 with two reads, in the layout that keySlotOf builds
    // from single characters. If one changes, the other has to change with it, or the keys are no
    // longer found in their slots.
    const quint64 chars = loadUnits<quint32>(p) | quint64(loadUnits<quint32>(p + (size - 1) / 2)) << 32;
    const char16_t last = p[size - 1];
    // a few letters outside ASCII are ASCII in upper case (dotless i, long s)
    if ((chars | last) & 0xFF80FF80FF80FF80ull)
        return foldedKeyId(Text);
    const KeyText* key = keyInSlot(keySlot(size, chars, last), size);
    // An empty slot or another length is final: for ASCII letters the slot does not depend on
    // case, so converting the text would lead to the same place.
    if (!key)
        return 0;
    // A mismatch may be a matter of case, or of a character the slot does not cover, so the text
    // is compared again in upper case before it is given up. "Szer" takes this way and still finds
    // SZER.
    return sameUnits(p, key->chars, size) ? key->id : foldedKeyId(Text);
}

// The place of the first "=" in Line, or -1. Nearly every line is a key and its value:
// eight code units are looked at in one step where the processor can.
qsizetype equalsAt(QStringView Line)
{
    const char16_t* p = Line.utf16();
    const qsizetype n = Line.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i equals = _mm_set1_epi16(u'=');
    // The condition keeps each 16-byte read inside the line; fewer than eight remaining units are
    // left to the plain loop.
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // The mask has one bit per byte, so two per code unit, and the bit position is halved. An
        // "=" in the third unit of a block gives 0x30, whose lowest set bit is 4, and 4 / 2 = 2.
        const unsigned found = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(units, equals)));
        if (found)
            return i + std::countr_zero(found) / 2;
    }
#endif
    // Takes the rest of the line, or the whole line where the block loop is not compiled in.
    for (; i < n; ++i)
        if (p[i] == u'=')
            return i;
    return -1;
}

void removeFirst(QString& Text, QLatin1String Pattern)
{
    // Ignores case, takes out one occurrence and does nothing if there is none. shownDateFormat
    // relies on that when it tries several patterns in a row.
    const qsizetype at = Text.indexOf(Pattern, 0, Qt::CaseInsensitive);
    if (at >= 0)
        Text.remove(at, Pattern.size());
}

QString changeFileExt(const QString& Name, const QString& Ext)
{
    // A dot counts only behind the last slash of either kind: "a.b/help" becomes "a.b/help.htm",
    // while "help.npl" loses its ending first.
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = std::max(Name.lastIndexOf(QLatin1Char('/')), Name.lastIndexOf(QLatin1Char('\\')));
    return (dot > slash ? Name.left(dot) : Name) + Ext;
}

// Holds the state of one text and is used for one only. The caller raises lineNo before each
// parseLine and calls finish once at the end. Elements are owned by m_open or m_dataOpen while
// their section is read, then by m_groups, and by the output list after finish.
class Parser {
public:
    explicit Parser(int DefaultPage) : m_defaultPage(DefaultPage) {}

    void parseLine(QStringView Line);
    void finish(TSourceElementList& Output);
    // Counts from 1; 0 makes fail leave the line out of its message.
    int lineNo = 0;

private:
    [[noreturn]] void fail(const QString& What) const;
    Q_NEVER_INLINE int number(QStringView Value) const;
    Q_NEVER_INLINE int anyNumber(QStringView Value) const;
    int coordinate(qint64 Value) const;
    void spend(qint64 Items);
    TColor colourOf(int Number) const;

    void endSection();
    void beginSection(int Id);
    template <class T>
    T* newElement();
    void place(std::unique_ptr<TSourceElement> Element, int Group);
    void applyKey(int Id, QStringView Value);
    // Each true when Id is one of its keys.
    bool applyShapeKey(int Id, QStringView Value);
    bool applyTextKey(int Id, QStringView Value);
    bool applyFieldKey(int Id, QStringView Value);
    bool applyFormKey(int Id, QStringView Value);
    void helpLine(const QString& Name, const QString& Value);
    void paletteLine(const QString& Name, const QString& Value);
    void defaultColourLine(const QString& Name, const QString& Value);
    void pictureLine(const QString& Name, const QString& Value);

    void shownDateFormat(TSourceElement& Field) const;
    void fieldMargins(TSourceElement& Field) const;
    static void rotate(TSourceElement& E);
    void combSeparators(const TSourceElement& Field);
    void checkBoxMarks(TSourceElement& Box);
    void combMask(TSourceElement& Field);
    void paragraphs();

    const int m_defaultPage;
    // 0 means no section is open, and then lines that are not headers have no effect.
    int m_section = 0;
    int m_sectionGroup = 0;
    std::unique_ptr<TSourceElement> m_open;  // the current element until it is placed
    // Does not own anything. It points to the element in m_open or to m_data, and is null in
    // sections that make no element, which is how parseLine knows to drop their keys.
    TSourceElement* m_current = nullptr;
    // Owns the data object until its first section ends. m_data goes on pointing to it after the
    // move into m_groups, since moving the owner does not move the object.
    std::unique_ptr<TSourceData> m_dataOpen;
    TSourceData* m_data = nullptr;
    bool m_dataPlaced = false;
    // Has gCount + 1 entries so that a Group value can be used as the index; entry 0 stays empty.
    std::array<std::vector<std::unique_ptr<TSourceElement>>, gCount + 1> m_groups;
    // The running total that spend checks. It covers the whole text and never goes down, so many
    // small requests are limited just like one large one.
    qint64 m_generated = 0;

    // Filled when a [KOLORY] section ends. colourOf resolves a number at the moment a key is read,
    // so a palette affects only what follows it.
    std::vector<TColor> m_palette;
    // Colour numbers for colourOf, not colours. They stand in where a definition gives 0 as its
    // colour number.
    int m_lineColour = 0, m_fieldColour = 0, m_textColour = 0, m_combColour = 0, m_areaColour = 1;
    QString m_dateFormat = QStringLiteral("dd-MM-yyyy");

    // [RYSUNEK_BIN]
    QString m_binName, m_binData;
    bool m_binKindFlag = false;
};

void Parser::fail(const QString& What) const
{
    // What is filled in last, so a percent sign in text quoted from the definition is not taken
    // for a place to fill.
    if (lineNo > 0)
        throw EQelError(QStringLiteral("Błąd w definicji formularza (wiersz %1): %2").arg(lineNo).arg(What));
    throw EQelError(QStringLiteral("Błąd w definicji formularza: %1").arg(What));
}

int Parser::number(QStringView Value) const
{
    // Nearly every value is a plain decimal number of a few digits: read it here. Nine
    // digits cannot overflow; everything else takes the general reader.
    const qsizetype n = Value.size();
    const char16_t* p = Value.utf16();
    // A lone minus and an empty value do not pass the test below and go to anyNumber.
    const qsizetype first = n > 0 && p[0] == u'-' ? 1 : 0;
    if (n > first && n - first <= 9) {
        int v = 0;
        qsizetype i = first;
        for (; i < n; ++i) {
            // The subtraction is unsigned: a character below '0' wraps to a huge number, so one
            // comparison rejects characters on both sides of the digits.
            const unsigned digit = unsigned(p[i]) - u'0';
            if (digit > 9)
                return anyNumber(Value);
            v = v * 10 + int(digit);
        }
        return first ? -v : v;
    }
    return anyNumber(Value);
}

int Parser::anyNumber(QStringView Value) const
{
    // The copy is made only on this slower path. A value that TryStrToInt refuses ends the parse,
    // with the value shortened in the message because it may be very long.
    const QString text = Value.toString();
    qint32 v = 0;
    if (!TryStrToInt(text, v))
        fail(QStringLiteral("„%1” nie jest liczbą całkowitą.").arg(ShortenText(text, 40, QStringLiteral("..."))));
    return v;
}

int Parser::coordinate(qint64 Value) const
{
    // Takes 64 bits because callers pass sums such as X1 plus a width; the test has to come before
    // the value is narrowed to int.
    if (Value < -kMaxCoordinate || Value > kMaxCoordinate)
        fail(QStringLiteral("współrzędna %1 leży poza arkuszem.").arg(Value));
    return int(Value);
}

void Parser::spend(qint64 Items)
{
    // Callers charge the count before they create the items, so an excessive request fails before
    // it takes memory. The sum cannot overflow, as the total is at most kMaxGenerated when a call
    // begins. Exactly 1000000 is still accepted.
    m_generated += Items;
    if (m_generated > kMaxGenerated)
        fail(QStringLiteral("definicja opisuje więcej pól lub kratek, niż może mieć formularz."));
}

TColor Parser::colourOf(int Number) const
{
    // Number 0 is colour 0, and 1 is the first palette entry. Numbers beyond the palette fall back
    // to fixed colours: with three entries, 3 gives m_palette[2], but 4 gives rgb(255, 238, 239).
    // Negative numbers and those not listed end up yellow.
    if (Number >= 0 && Number <= int(m_palette.size()))
        return Number == 0 ? 0 : m_palette[size_t(Number - 1)];
    switch (Number) {
    case 1: case 8: return rgb(110, 110, 110);
    case 2: case 7: return rgb(220, 220, 220);
    case 3: case 4: return rgb(255, 238, 239);
    case 5: case 6: case 10: return rgb(255, 128, 128);
    case 9: return rgb(255, 255, 255);
    default: return rgb(255, 255, 0);
    }
}

template <class T>
T* Parser::newElement()
{
    // The previous element must have been placed before this, because the assignment to m_open
    // destroys whatever it still holds. The date format set here is the one known so far; finish
    // sets it again for fields.
    auto e = std::make_unique<T>();
    e->TempRec = std::make_unique<TDigTempRec>();
    e->Charset = 238;
    e->DateFormat = m_dateFormat;
    e->DateFormatVisible = m_dateFormat;
    e->DateSeparator = QLatin1Char('-');
    e->TimeFormat = QStringLiteral("hh:mm:ss");
    e->TimeSeparator = QLatin1Char(':');
    e->ThousandSeparator = QLatin1Char(' ');
    e->DecimalSeparator = QLatin1Char(',');
    e->CurrencyFormat = 3;
    e->NegCurrFormat = 8;
    e->Decimals = 2;
    T* raw = e.get();
    m_current = raw;
    // The data object has an owner of its own because several sections share it, whereas an
    // ordinary element is placed when its one section ends.
    if constexpr (std::is_same_v<T, TSourceData>)
        m_dataOpen = std::move(e);
    else
        m_open = std::move(e);
    return raw;
}

void Parser::beginSection(int Id)
{
    // A section that is missing here gets group 0, which suits only sections that make no element
    // for the output.
    static const QHash<int, int> groups = {
        {kKolory, gPalettes}, {kKartka, gSheets}, {kObszar, gAreas}, {kKreska, gLines},
        {kProstokat, gRectangles}, {kNapisSection, gTexts}, {kPole, gFields}, {kPrzelacznik, gCheckBoxes},
        {kRysunek, gPictures}, {kOpisSection, gOpis}, {kParam, gOpis}, {kZestaw, gZestaw},
        {kHelpIndex, gHelp}, {kScripts, gScripts}, {kUserScripts, gUserScripts}, {kKorekty, gCorrections},
    };
    // Reached with 0 for an unknown header and with a field key's id for other matches. endSection
    // has already closed the last section, so the lines that follow are ignored up to the next
    // known header.
    if (Id < kKolory || Id > kKorekty)
        return;
    m_section = Id;
    m_sectionGroup = groups.value(Id);
    switch (Id) {
    case kKolory: newElement<TSourceColors>(); break;
    case kKartka: newElement<TSourceSheet>()->FillColor = clWhite; break;
    case kObszar: newElement<TSourceBackground>()->IsBackground = 1; break;
    case kKreska: newElement<TSourceLine>(); break;
    case kProstokat: newElement<TSourceRectangle>(); break;
    case kNapisSection: {
        auto* t = newElement<TSourceText>();
        t->FontName = QStringLiteral("Arial");
        // The default colour is resolved now, so it comes from the palette and [KOLORYDEF] values
        // read before this section.
        t->FontColor = colourOf(m_textColour);
        break;
    }
    case kPole: newElement<TSourceField>()->FontColor = colourOf(m_fieldColour); break;
    case kPrzelacznik: {
        auto* b = newElement<TSourceCheckBox>();
        b->PenColor = colourOf(m_fieldColour);
        b->DataType = 7;
        break;
    }
    case kRysunek: newElement<TSourcePicture>(); break;
    // Cleared so that a section lacking one of these keys does not register a picture with values
    // from the section before.
    case kRysunekBin:
        m_binName.clear();
        m_binData.clear();
        m_binKindFlag = false;
        break;
    case kOpisSection: case kParam: case kZestaw: case kHelpIndex: case kScripts: case kUserScripts:
    case kKorekty:
        // These sections write to one shared object: the first of them creates it, and later ones
        // only make it current again.
        if (!m_data)
            m_data = newElement<TSourceData>();
        m_current = m_data;
        break;
    default: break;  // [KOLORYDEF], [FORMULARZ]: no element
    }
}

void Parser::place(std::unique_ptr<TSourceElement> Element, int Group)
{
    // 0 means the text named no page. Paragraph links and comb lines use Page later, so it has to
    // be settled here.
    if (Element->Page == 0)
        Element->Page = m_defaultPage;
    // The change of type waits until the section is complete, so that keys after RODZAJ still
    // reach the rectangle. The values are assigned to the ellipse before the rectangle is cleared.
    // The rectangle is then destroyed, so m_current must not be used after this call.
    if (Element->TempRec && tempRec(*Element).DrawAsEllipse) {
        auto ellipse = std::make_unique<TSourceEllipse>();
        Element->AssignTo(*ellipse);
        Element->ClearProperties();
        Element = std::move(ellipse);
    }
    m_groups[size_t(Group)].push_back(std::move(Element));
}

void Parser::endSection()
{
    // The picture is registered only when the section gave a name and data and its RODZAJ was 0.
    if (m_section == kRysunekBin && !m_binData.isEmpty() && m_binKindFlag && !m_binName.isEmpty())
        AddHexPicture(m_binData, 1, m_binName);
    if (m_current) {
        if (m_current == m_data) {
            // The data object goes into the group of the first section that used it: with [OPIS]
            // before [SCRIPTS] that is gOpis. Later sections still fill it through m_data.
            if (!m_dataPlaced) {
                m_dataPlaced = true;
                place(std::move(m_dataOpen), m_sectionGroup);
            }
        } else {
            // Copied before place moves the element away; from here on colourOf uses the new
            // palette.
            if (m_section == kKolory)
                m_palette = m_current->Palette;
            int group = m_sectionGroup;
            // TYP may stand anywhere in the section, so only now is it known whether the picture
            // is a background.
            if (m_section == kRysunek && m_current->IsBackground)
                group = gBackPictures;
            place(std::move(m_open), group);
        }
    }
    // With no section open, this function does nothing more than these resets, so it can be called
    // before the first header and once more from finish.
    m_current = nullptr;
    m_section = 0;
    m_sectionGroup = 0;
}

void Parser::parseLine(QStringView Line)
{
    // Lines beginning with [KOREKTA_ look like headers but are content, so they are read as
    // ordinary lines and end up among the corrections.
    if (Line.startsWith(u'[') && !startsWithUpper(Line, u"[KOREKTA_")) {
        endSection();
        beginSection(keyId(Line));
        return;
    }
    const qsizetype eq = equalsAt(Line);
    const QStringView name = eq < 0 ? Line : Line.first(eq);
    // Drops empty lines and lines that start with "=", also in the sections that store whole
    // lines.
    if (name.isEmpty())
        return;
    // a line without "=" has a null value, one ending in "=" an empty one
    const QStringView value = eq < 0 ? QStringView() : Line.sliced(eq + 1);
    // The few sections that read names themselves get them in upper case; the key lines
    // of elements only need the key's id.
    const auto upperName = [&] { return UpperCasePL(name.toString()); };
    // m_data is set whenever one of the data sections is open, so it is not tested. Cases that
    // break go on to applyKey as well, so a line there that is also a known key sets the matching
    // property; cases that return do not.
    switch (m_section) {
    case kZestaw:
        if (!m_data->Aliases)
            m_data->Aliases = std::make_unique<QStringList>();
        // The whole line is stored, with its name, "=" and value in their original case.
        m_data->Aliases->append(Line.toString());
        break;
    case kHelpIndex: helpLine(upperName(), value.toString()); break;
    case kKorekty:
        if (!m_data->Corrections)
            m_data->Corrections = std::make_unique<QStringList>();
        m_data->Corrections->append(Line.toString());
        break;
    case kKolory: paletteLine(upperName(), value.toString()); return;
    case kKoloryDef: defaultColourLine(upperName(), value.toString()); return;
    case kRysunekBin: pictureLine(upperName(), value.toString()); return;
    default: break;
    }
    // m_current is null where the section makes no element, for instance in [FORMULARZ] or after
    // an unknown header.
    if (m_current)
        applyKey(keyId(name), value);
}

void Parser::helpLine(const QString& Name, const QString& Value)
{
    if (!m_data->HelpIndex)
        m_data->HelpIndex = std::make_unique<QStringList>();
    if (Name == QLatin1String("NPL")) {
        // The page is derived from the archive name only while none is set, so an INDEX line wins
        // whether it comes before or after: NPL=help.npl alone gives the page help.htm.
        m_data->WritableForm().HelpArchive = Value;
        if (m_data->Form().HelpPage.isEmpty())
            m_data->WritableForm().HelpPage = changeFileExt(Value, QStringLiteral(".htm"));
    } else if (Name == QLatin1String("INDEX")) {
        m_data->WritableForm().HelpPage = Value;
    } else if (Name == QLatin1String("ZAKDOM")) {
        m_data->WritableForm().HelpDefaultTab = Value;
    } else {
        // One line may serve several keys: A_1,B=x.htm is stored as A/1=x.htm and B=x.htm. The
        // names arrive in upper case from parseLine.
        for (QString key : SplitDelimitedText(Name, QLatin1Char(','), QLatin1Char('"')))
            m_data->HelpIndex->append(key.replace(QLatin1Char('_'), QLatin1Char('/')) + QLatin1Char('=') + Value);
    }
}

void Parser::paletteLine(const QString& Name, const QString& Value)
{
    // Both numbers are read before the range is tested, so a malformed value is reported even for
    // an entry that would be ignored.
    const int n = number(Name);
    const TColor colour = number(Value);
    if (n < 1)
        return;  // colours count from 1
    auto& palette = m_current->Palette;
    // Numbers may come in any order, and gaps are filled with 0. With an empty palette the entry 5
    // charges 5 items and creates 1 to 4 as 0. A number given twice overwrites its first colour.
    if (size_t(n) > palette.size()) {
        spend(qint64(n) - qint64(palette.size()));
        palette.resize(size_t(n), 0);
    }
    palette[size_t(n - 1)] = colour;
}

void Parser::defaultColourLine(const QString& Name, const QString& Value)
{
    switch (number(Name)) {
    case 1: m_lineColour = m_areaColour = number(Value); break;
    case 2: m_fieldColour = number(Value); break;
    case 3: m_textColour = number(Value); break;
    case 4: m_combColour = m_areaColour = number(Value); break;
    default: break;
    }
}

void Parser::pictureLine(const QString& Name, const QString& Value)
{
    if (Name == QLatin1String("NAZWA")) {
        m_binName = Value;
    } else if (Name == QLatin1String("RODZAJ")) {
        // Starts at -1 so that only a value read as 0 sets the flag. Unlike number, this does not
        // end the parse on a malformed value.
        qint32 v = -1;
        m_binKindFlag = TryStrToInt(Value, v) && v == 0;
    } else if (Name == QLatin1String("DANE")) {
        m_binData = Value;
    }
}

void Parser::applyKey(int Id, QStringView Value)
{
    // unknown names are ignored
    if (!applyShapeKey(Id, Value) && !applyTextKey(Id, Value) && !applyFieldKey(Id, Value))
        applyFormKey(Id, Value);
}

// The place, size, lines, colours and filling of an element.
bool Parser::applyShapeKey(int Id, QStringView Value)
{
    // Works on the element of the open section, which comes from newElement and therefore has the
    // record that tempRec expects.
    TSourceElement& e = *m_current;
    TDigTempRec& rec = tempRec(e);
    const int section = m_section;
    switch (Id) {
    case kP1X: e.SetP1(coordinate(number(Value)), e.Y1); break;
    case kP1Y: e.Y1 = coordinate(number(Value)); break;
    case kP2X: e.SetP2(coordinate(number(Value)), e.Y2); break;
    case kP2Y: e.Y2 = coordinate(number(Value)); break;
    case kSzer:
    // The far corner is worked out at once from X1, so P1.X has to come first: with X1 = 50,
    // SZER=100 gives X2 = 149. The sum is made in 64 bits and checked before it is stored; WYS
    // does the same with Y1.
    case kWlk: e.X2 = coordinate(qint64(e.X1) + number(Value) - 1); break;
    case kWys: e.Y2 = coordinate(qint64(e.Y1) + number(Value) - 1); break;
    case kGr: {
        const int v = number(Value);
        if (section == kProstokat || section == kKreska) {
            // For lines and rectangles, 128 is added to the width to ask for another pen style:
            // GR=131 means width 3 and style 2. In texts and fields the same key is the font
            // weight.
            e.PenWidth = v >= 128 ? v - 128 : v;
            if (v >= 128)
                e.PenStyle = 2;
        } else if (section == kNapisSection || section == kPole) {
            e.FontWeight = v;
        }
        break;
    }
    case kTyp: {
        const int v = number(Value);
        if (section == kObszar) {
            // Types 0 to 5 choose the colours 2 to 7 and 255 chooses white; other types leave the
            // colours as they are.
            if (v >= 0 && v <= 5)
                e.PenColor = e.FillColor = colourOf(v + 2);
            else if (v == 255)
                e.PenColor = e.FillColor = clWhite;
        } else if (section == kRysunek) {
            if (v == 1)
                e.IsBackground = 1;
        } else if (section == kPrzelacznik) {
            // The lowest bit is a flag of its own: an even number means single choice. The rest is
            // the kind that checkBoxMarks tests, so TYP=2 and TYP=3 both give kind 2.
            if (v % 2 == 0)
                e.SingleChoice = 1;
            rec.Kind = v & ~1;
        } else {
            rec.Kind = v;
        }
        break;
    }
    case kNrPrzel:
        // Kept twice: the number for ChoiceNo, and the text as written for SubSymbol, which later
        // becomes part of the field key.
        e.ChoiceNo = number(Value);
        e.SubSymbol = Value.toString();
        break;
    case kNrKoloru: {
        const int k = number(Value);
        switch (section) {
        case kObszar:
            // Number 0 gives an area the default colour only if it has none yet, so a colour
            // chosen by an earlier TYP is kept.
            if (k != 0)
                e.PenColor = e.FillColor = colourOf(k);
            else if (e.FillColor == clNone)
                e.PenColor = e.FillColor = colourOf(m_areaColour);
            break;
        case kProstokat:
        case kKreska: e.PenColor = colourOf(k != 0 ? k : m_lineColour); break;
        case kNapisSection: e.FontColor = colourOf(k != 0 ? k : m_textColour); break;
        case kPole: e.FontColor = colourOf(k != 0 ? k : m_fieldColour); break;
        default: break;
        }
        break;
    }
    case kNrKolWypel:
        // A rectangle takes the default line colour whenever the result is 0, whether the number
        // was 0 or a palette entry holds 0.
        e.FillColor = colourOf(number(Value));
        if (section == kProstokat && e.FillColor == 0)
            e.FillColor = colourOf(m_lineColour);
        break;
    case kTypWypel: {
        const int v = number(Value);
        if (v == 0 || v == 1)
            e.FillStyle = quint8(v);
        break;
    }
    case kRodzaj: {
        const int v = number(Value);
        // DANE uses PictureKind as soon as it is read, so RODZAJ has to come before it in a
        // picture. For a rectangle, 1 only sets a mark that place acts on.
        if (section == kRysunek)
            rec.PictureKind = v == 0 ? 1 : 0;
        else if (section == kProstokat && v == 1)
            rec.DrawAsEllipse = true;
        break;
    }
    case kKat: e.Angle = number(Value); break;
    case kTloBiale:
        // Has an effect only if GRKRATKI has already given the comb a line width.
        if (Value == QLatin1String("1") && e.CombLineWidth > 0)
            e.FillColor = clWhite;
        break;
    default: return false;
    }
    return true;
}

// The texts of an element, their font and alignment, and its pictures.
bool Parser::applyTextKey(int Id, QStringView Value)
{
    TSourceElement& e = *m_current;
    TDigTempRec& rec = tempRec(e);
    switch (Id) {
    case kId: e.Id = Value.toString(); break;
    case kNrStr: e.Page = number(Value); break;
    case kNapis: e.Text = Value.toString(); break;
    case kCzcionka: e.FontName = Value.toString(); break;
    case kCzyPochyly: e.Italic = number(Value); break;
    case kCzyOpis: e.IsDescription = quint8(number(Value)); break;
    case kWyr:
    // After the swap, 1 in Alignment means right and 2 centre, which is what fieldMargins and
    // combMask test for. Other values leave the alignment unchanged.
    case kTypMarg:
        // the definition writes centre as 1 and right as 2
        if (Value == QLatin1String("0"))
            e.Alignment = 0;
        else if (Value == QLatin1String("1"))
            e.Alignment = 2;
        else if (Value == QLatin1String("2"))
            e.Alignment = 1;
        break;
    case kStrKod: e.Charset = number(Value); break;
    case kNrAkapit: e.ParagraphNo = Value.toString(); break;
    case kNrGr: e.GroupNo = Value.toString(); break;
    // The key's presence is enough; its value is not read.
    case kPustePolaPrzekr: e.StrikeOutEmpty = true; break;
    case kNazwa: e.PictureName = Value.toString(); break;
    // NAZWA has to come before DANE. Once the element holds a reference, further DANE lines are
    // skipped, so it does not register a second picture.
    case kDane:
        // a picture without a name could never be found again
        if (!Value.isEmpty() && !e.PictureName.isEmpty() && !e.HoldsPictureReference)
            e.HoldsPictureReference = AddHexPicture(Value.toString(), quint8(rec.PictureKind), e.PictureName);
        break;
    default: return false;
    }
    return true;
}

// The numbers, symbols, kind, number format and comb of a field.
bool Parser::applyFieldKey(int Id, QStringView Value)
{
    TSourceElement& e = *m_current;
    TDigTempRec& rec = tempRec(e);
    switch (Id) {
    case kNrOdPola: e.FromFieldNo = number(Value); break;
    case kNrDoPola:
        // Uses the start of the range, so NRODPOLA has to come first. From 5 to 8 charges 4 items
        // and appends "5", "6", "7" and "8"; a start below 1 or an end before the start adds
        // nothing.
        e.ToFieldNo = number(Value);
        if (e.FromFieldNo >= 1 && e.ToFieldNo >= e.FromFieldNo) {
            spend(qint64(e.ToFieldNo) - e.FromFieldNo + 1);
            // Counts in 64 bits, because an int could not step past an end equal to the largest
            // int.
            for (qint64 n = e.FromFieldNo; n <= e.ToFieldNo; ++n)
                e.FieldKeys.append(QString::number(n));
        }
        break;
    case kPola: {
        // The upper bound is charged and reserved before the list is expanded, so a short text
        // that names a huge range fails before its keys are made.
        const QString ranges = Value.toString();
        const qint64 most = numberRangesBound(ranges);
        spend(most);
        e.FieldKeys.reserve(e.FieldKeys.size() + most);
        ParseNumberRanges(ranges, e.FieldKeys);
        break;
    }
    case kNrp: e.Symbol = Value.toString(); break;
    case kNrtx:
        // A leading minus is a flag and not part of the symbol: "-AB" gives the symbol AB in a
        // field that cannot be edited.
        if (Value.startsWith(QLatin1Char('-'))) {
            e.NoEdit = 1;
            e.ExtSymbol = Value.mid(1).toString();
        } else {
            e.ExtSymbol = Value.toString();
        }
        break;
    case kWspMarg: rec.Margin = number(Value); break;
    case kTypPola: {
        // The number types 1 and 2 also set their separators and currency formats again. Values
        // outside 0 to 4 leave the type as it was.
        const int v = number(Value);
        if (v == 0 || v == 4) {
            e.DataType = quint8(v);
        } else if (v == 1 || v == 2) {
            e.DataType = quint8(v);
            e.ThousandSeparator = QLatin1Char(' ');
            e.DecimalSeparator = QLatin1Char(',');
            e.CurrencyFormat = 3;
            e.NegCurrFormat = 8;
            e.ShowZero = 1;
        } else if (v == 3) {
            e.DataType = 3;
            e.ShowZero = 1;
        }
        break;
    }
    case kNSekcji: e.KeySection = Value.toString(); break;
    case kSymbol1: e.ComplementKeys = Value.toString(); break;
    // With SYMBOL1=A and SYMBOL2=B the result is "A","B", quotes included; without an earlier
    // SYMBOL1 the value is stored bare. Both places are filled in one call, so a percent sign in
    // the first symbol is left alone.
    case kSymbol2:
        if (!e.ComplementKeys.isEmpty())
            e.ComplementKeys = QStringLiteral("\"%1\",\"%2\"").arg(e.ComplementKeys, Value.toString());
        else
            e.ComplementKeys = Value.toString();
        break;
    // 0 means no variable and is stored as an empty text.
    case kNrWar: e.VarNo = Value == QLatin1String("0") ? QString() : Value.toString(); break;
    case kTypWar: e.VarType = number(Value); break;
    case kDokl: e.Decimals = quint8(number(Value)); break;
    case kObcGr: {
        // Any value but 0 also sets rounding to 1.0. A ZAOKR line that comes later replaces it.
        const int v = number(Value);
        e.Trunc = quint8(v);
        if (v != 0)
            e.Rounding = 1.0;
        break;
    }
    case kZaokr: {
        bool ok = false;
        const double r = Value.toDouble(&ok);
        e.Rounding = ok && std::isfinite(r) ? r : 0.0;
        break;
    }
    case kUkryte:
        // A hidden field cannot be edited either. The value is combined with what is there, so
        // UKRYTE=0 does not undo the minus of NRTX.
        e.Hidden = quint8(number(Value));
        e.NoEdit |= e.Hidden;
        break;
    case kMaxLinii: e.MaxLines = number(Value); break;
    case kMaxZnakow: e.MaxChars = number(Value); break;
    case kGrKratki: e.CombLineWidth = number(Value); break;
    case kCzyRowno:
        // EqualSpacingSet records that the key was given, which sets an explicit 0 apart from a
        // missing key.
        e.EqualSpacing = quint8(number(Value));
        e.EqualSpacingSet = true;
        break;
    case kTypDan: rec.CombKind = number(Value); break;
    // A set of bits that shownDateFormat reads: 1 for the year, 2 for the month and 4 for the day.
    case kSkladDaty: rec.DateParts = quint8(number(Value)); break;
    case kDlRoku: rec.YearDigits = quint8(number(Value)); break;
    case kNrKolKr: {
        const int k = number(Value);
        rec.CombColor = colourOf(k != 0 ? k : m_combColour);
        break;
    }
    // Only stored here; combMask interprets it in finish, when MaxChars is known.
    case kPodz: rec.Division = Value.toString(); break;
    default: return false;
    }
    return true;
}

// The form's own description, folders and date format.
bool Parser::applyFormKey(int Id, QStringView Value)
{
    TSourceElement& e = *m_current;
    switch (Id) {
    case kSymbol: e.WritableForm().FormSymbol = Value.toString(); break;
    case kOpis: e.WritableForm().Caption = Value.toString(); break;
    case kOpisK: e.WritableForm().ShortCaption = Value.toString(); break;
    case kTest: e.WritableForm().Test = Value.toString(); break;
    case kAktualny: break;
    case kWewNrWzoru: e.WritableForm().InternalNo = Value.toString(); break;
    case kBuild: e.WritableForm().Build = number(Value); break;
    case kKatalog: {
        // KATALOG goes in front of what is there and PODKATALOG behind it, so either order of the
        // two lines gives A\B for KATALOG=A and PODKATALOG=B.
        QString& folder = e.WritableForm().Folder;
        folder = Value.toString().replace(QLatin1Char(';'), QLatin1Char(',')) + folder;
        break;
    }
    case kPodkatalog:
        e.WritableForm().Folder += QLatin1Char('\\') + Value.toString().replace(QLatin1Char(';'), QLatin1Char(','));
        break;
    case kFormatDaty:
        // Elements created after this start with the new format, and the data object is updated at
        // once. Fields read earlier are brought into line by finish.
        m_dateFormat = Value.toString();
        e.DateFormat = m_dateFormat;
        if (m_data)
            m_data->DateFormat = m_dateFormat;
        break;
    case kAutor: e.WritableForm().Author = Value.toString(); break;
    case kOpisK2: e.WritableForm().ShortCaption2 = Value.toString(); break;
    default: return false;
    }
    return true;
}

void Parser::shownDateFormat(TSourceElement& Field) const
{
    const TDigTempRec& rec = tempRec(Field);
    // Without any bits the field shows its full date format. Otherwise the missing parts are cut
    // out: dd-MM-yyyy with the value 6, month and day, becomes dd-MM, and with 3, year and month,
    // MM-yyyy.
    if (rec.DateParts == 0)
        return;
    QString& f = Field.DateFormatVisible;
    if (rec.DateParts & 1) {
        // Shortens a four-letter year: taking out three letters leaves "y", taking out two leaves
        // "yy".
        if (rec.YearDigits == 1)
            removeFirst(f, QLatin1String("yyy"));
        else if (rec.YearDigits == 2)
            removeFirst(f, QLatin1String("yy"));
    } else if (f.contains(QLatin1String("yyyy"), Qt::CaseInsensitive)) {
        // The patterns with a separator are tried before the bare one, so that no stray dash is
        // left. When one has matched, the others normally find nothing more; the month and day
        // below follow the same order.
        removeFirst(f, QLatin1String("yyyy-"));
        removeFirst(f, QLatin1String("-yyyy"));
        removeFirst(f, QLatin1String("yyyy"));
    } else {
        removeFirst(f, QLatin1String("yy-"));
        removeFirst(f, QLatin1String("-yy"));
        removeFirst(f, QLatin1String("yy"));
    }
    if (rec.DateParts & 2) {
        // The format may be written in lower case, but in Qt "mm" stands for minutes, so the month
        // is put in capitals.
        const qsizetype at = f.indexOf(QLatin1String("mm"), 0, Qt::CaseInsensitive);
        if (at >= 0)
            f.replace(at, 2, QStringLiteral("MM"));
    } else {
        removeFirst(f, QLatin1String("MM-"));
        removeFirst(f, QLatin1String("-MM"));
        removeFirst(f, QLatin1String("MM"));
    }
    if (!(rec.DateParts & 4)) {
        removeFirst(f, QLatin1String("dd-"));
        removeFirst(f, QLatin1String("-dd"));
        removeFirst(f, QLatin1String("dd"));
    }
}

void Parser::fieldMargins(TSourceElement& Field) const
{
    const TDigTempRec& rec = tempRec(Field);
    // A field counts as a comb when it has a character limit and either comb lines or equal
    // spacing. Other fields are narrowed by 10 on both sides, and a comb of kind 2 is widened by 5
    // on both.
    const bool comb = Field.MaxChars >= 1 && (Field.CombLineWidth >= 1 || Field.EqualSpacing != 0);
    if (!comb) {
        Field.X1 += 10;
        Field.X2 -= 10;
    } else if (rec.CombKind == 2) {
        Field.X1 -= 5;
        Field.X2 += 5;
    }
    if (!(Field.EqualSpacing != 0 && Field.CombLineWidth != 0))
        Field.Y1 += 2;

    // For kind 2 the margin is adjusted by 5 on the aligned side, going with the widening above.
    // The sum is kept in 64 bits because the margin may be any int.
    qint64 m = rec.Margin;
    if (rec.CombKind == 2) {
        if (Field.Alignment == 0)
            m -= 5;
        else if (Field.Alignment == 1)
            m += 5;
    } else if (Field.Alignment == 1 && (Field.DataType == 1 || Field.DataType == 2) && Field.Decimals == 0) {
        m -= 14;  // room for the decimals the field does not show
    }
    // Only the side the text is aligned to gets the margin; a centred field gets none. A
    // right-aligned number without decimals and a margin of 20 ends with RightMargin 6.
    Field.LeftMargin = Field.Alignment == 0 ? wrapped(m) : 0;
    Field.RightMargin = Field.Alignment == 1 ? wrapped(m) : 0;
}

void Parser::rotate(TSourceElement& E)
{
    // The size is taken before any corner moves. At 90 the element shifts down by its height: rows
    // 100 to 119 become 120 to 139. At 180 the old top left corner becomes the bottom right one:
    // columns 50 to 149 become -49 to 50. Other angles leave the corners alone.
    const int w = int(width(E)), h = int(height(E));
    if (E.Angle == 90) {
        E.Y1 += h;
        E.Y2 += h;
    } else if (E.Angle == 180) {
        const int x1 = E.X1, y1 = E.Y1;
        E.X1 = x1 - w + 1;
        E.Y1 = y1 - h + 1;
        E.X2 = x1;
        E.Y2 = y1;
    }
}

void Parser::combSeparators(const TSourceElement& Field)
{
    const TDigTempRec& rec = tempRec(Field);
    const int n = Field.MaxChars;
    // Lines are drawn only for a visible field with equal spacing, a line width and at least two
    // boxes; a single box has nothing to separate.
    if (Field.Hidden || rec.CombKind != 0 || !Field.EqualSpacing || !Field.CombLineWidth || n < 2)
        return;
    spend(n - 1);
    const double boxWidth = double(width(Field)) / n;
    for (int c = 1; c < n; ++c) {
        // Each position is worked out from the start of the field, so rounding errors do not add
        // up. A field from X1 = 10, 100 wide with 4 boxes and line width 2 gets lines at 34, 59
        // and 84; half the width is taken off to centre the line on the border.
        const qint64 x = qint64(std::nearbyint(c * boxWidth)) + Field.X1 - Field.CombLineWidth / 2;
        // Goes straight into the group without place, so the page is copied from the field here
        // and there is no TempRec.
        auto line = std::make_unique<TSourceLine>();
        line->Page = Field.Page;
        line->PenWidth = Field.CombLineWidth;
        line->PenColor = rec.CombColor;
        line->SetP1(wrapped(x), Field.Y1 + 1);
        line->SetP2(wrapped(x), Field.Y2);
        m_groups[gLines].push_back(std::move(line));
    }
}

void Parser::checkBoxMarks(TSourceElement& Box)
{
    // TYP was reduced to an even number when it was read, so these three kinds cover the values 0
    // to 5. Other kinds get no marks.
    const int kind = tempRec(Box).Kind;
    if (kind != 0 && kind != 2 && kind != 4)
        return;
    // Kinds 0 and 2 are made square from their width before the frame or circle is measured; kind
    // 4 keeps its height.
    if (kind != 4)
        Box.SetHeight(Box.GetWidth());
    const TColor colour = colourOf(m_lineColour);
    // Builds a mark that is tied to the value of this box through the symbol and sub-symbol, with
    // the pen shared by circles and crosses.
    const auto mark = [&](std::unique_ptr<TSourceElement> e, int x1, int y1, int x2, int y2) {
        e->Page = Box.Page;
        e->PenWidth = 3;
        e->PenColor = colour;
        e->PenStyle = 0;
        e->SetP1(x1, y1);
        e->SetP2(x2, y2);
        e->ShowWhenValue = true;
        e->ShowWhenSymbol = Box.Symbol;
        e->ShowWhenSubSymbol = Box.SubSymbol;
        return e;
    };
    if (kind == 2) {
        auto circle = mark(std::make_unique<TSourceEllipse>(), Box.X1 - 1, Box.Y1 - 1, Box.X2, Box.Y2);
        circle->FillStyle = 1;
        circle->Symbol = Box.Symbol;
        circle->SubSymbol = Box.SubSymbol;
        m_groups[gMarks].push_back(std::move(circle));
        return;
    }
    // The frame does not depend on the value, so it goes with the lines and not with the marks. It
    // is one unit larger than the box on each side: a box from 100 to 119 gets a frame from 99 to
    // 120.
    auto frame = std::make_unique<TSourceRectangle>();
    frame->Page = Box.Page;
    frame->PenWidth = 3;
    frame->PenColor = colour;
    frame->PenStyle = kind == 4 ? 5 : 0;
    frame->FillStyle = 1;
    frame->Symbol = Box.Symbol;
    frame->SubSymbol = Box.SubSymbol;
    frame->SetP1(Box.X1 - 1, Box.Y1 - 1);
    frame->SetP2(Box.X2 + 1, Box.Y2 + 1);
    // The cross spans the box itself for kind 4 and the larger frame for kind 0; its two lines are
    // the diagonals.
    const TSourceElement& crossed = kind == 4 ? Box : *frame;
    const int x1 = crossed.X1, y1 = crossed.Y1, x2 = crossed.X2, y2 = crossed.Y2;
    m_groups[gLines].push_back(std::move(frame));
    m_groups[gMarks].push_back(mark(std::make_unique<TSourceLine>(), x1, y1, x2, y2));
    m_groups[gMarks].push_back(mark(std::make_unique<TSourceLine>(), x1, y2, x2, y1));
}

void Parser::combMask(TSourceElement& Field)
{
    const TDigTempRec& rec = tempRec(Field);
    // Builds a mask from the division: "3-2" with MaxChars 6 marks positions 0 to 2, skips 3 for
    // the dash and marks 4 and 5. QChar(1) stands for a box and a blank for a gap. The part for
    // kinds 1 and 2 below may replace this mask.
    if (!rec.Division.isEmpty()) {
        constexpr int kPositions = 256;
        std::array<bool, kPositions> box{};
        qint64 pos = 0;
        bool separator = false;
        const QString& d = rec.Division;
        for (qsizetype i = 0; i < d.size();) {
            const char16_t c = d[i].unicode();
            if (c >= '0' && c <= '9') {
                // The group size is capped at 256 after every digit, so a long run of digits
                // cannot overflow; the position is capped in the same way before it is used as an
                // index.
                qint64 g = 0;
                for (; i < d.size() && d[i].unicode() >= '0' && d[i].unicode() <= '9'; ++i)
                    g = std::min<qint64>(g * 10 + (d[i].unicode() - '0'), kPositions);
                for (qint64 k = pos; k < std::min<qint64>(pos + g, kPositions); ++k)
                    box[size_t(k)] = true;
                pos = std::min<qint64>(pos + g, kPositions);
                continue;
            }
            // Only a dash or slash takes up a position. Other characters are passed over without
            // moving on.
            if (c == '-' || c == '/') {
                separator = true;
                pos = std::min<qint64>(pos + 1, kPositions);
            }
            ++i;
        }
        // Without a separator or a character limit the mask stays empty. Positions from 256 on
        // become gaps.
        Field.CombMask.clear();
        if (separator && Field.MaxChars > 0) {
            spend(Field.MaxChars);
            Field.CombMask.reserve(Field.MaxChars);
            for (int k = 0; k < Field.MaxChars; ++k)
                Field.CombMask.append(k < kPositions && box[size_t(k)] ? QChar(1) : QChar(' '));
        }
    }
    if (rec.CombKind != 1 && rec.CombKind != 2)
        return;
    // Follows the visible date format, which shownDateFormat must have shortened already: dd-MM
    // gives box, box, gap, box, box. In this mask a gap is QChar(0), not a blank.
    if (rec.Division.contains(QLatin1Char('~')) || Field.DataType == 4) {
        QString mask;
        for (const QChar c : Field.DateFormatVisible) {
            const QChar u = c.toUpper();
            mask.append(u == QLatin1Char('D') || u == QLatin1Char('M') || u == QLatin1Char('Y') ? QChar(1) : QChar(0));
        }
        Field.CombMask = mask;
    } else if ((Field.DataType == 1 || Field.DataType == 2) && Field.Alignment == 1) {
        // The mask is counted from the right: with 2 decimals the gap is at index 27, leaving 28
        // and 29 for the decimals. The test keeps the index from going below zero.
        Field.CombMask = QString(30, QChar(1));
        if (Field.Decimals < 30)
            Field.CombMask[29 - Field.Decimals] = QChar(0);
    }
}

void Parser::paragraphs()
{
    // Texts are indexed by page and paragraph number, so equal numbers on different pages stay
    // apart. This needs the page that place filled in.
    QHash<QPair<int, QString>, std::vector<TSourceElement*>> texts;
    for (const auto& t : m_groups[gTexts])
        if (!t->ParagraphNo.isEmpty())
            texts[{t->Page, t->ParagraphNo}].push_back(t.get());
    for (const auto& box : m_groups[gCheckBoxes]) {
        // A box with no paragraph number, or with 0, is linked to no text.
        if (box->ParagraphNo.isEmpty() || box->ParagraphNo == QLatin1String("0"))
            continue;
        const auto found = texts.constFind({box->Page, box->ParagraphNo});
        if (found == texts.constEnd())
            continue;
        // The form of the key depends on the box: symbol A with sub-symbol 2 gives A/2, without a
        // sub-symbol just A. It is added to every text of the paragraph, and that number is
        // charged first.
        const QString key = box->SubSymbol.isEmpty() ? box->Symbol : box->Symbol + QLatin1Char('/') + box->SubSymbol;
        spend(qint64(found->size()));
        for (TSourceElement* t : *found)
            t->FieldKeys.append(key);
    }
}

void Parser::finish(TSourceElementList& Output)
{
    // The last section has no header after it to close it, so its element would be lost without
    // this call.
    endSection();
    lineNo = 0;  // what fails from here on belongs to no single line

    // Comes before the steps that measure or move corners.
    for (auto& group : m_groups)
        for (auto& e : group)
            e->Normalize();
    // The group may also hold ellipses made by place, so the type is checked first. A rectangle's
    // style depends on its width alone here and replaces the one that GR set.
    for (auto& r : m_groups[gRectangles])
        if (dynamic_cast<TSourceRectangle*>(r.get()))
            r->PenStyle = r->PenWidth != 0 ? 0 : 5;
    // FORMATDATY may stand after the fields, so they all get the final format now. shownDateFormat
    // then cuts the visible copy and leaves DateFormat whole.
    for (auto& f : m_groups[gFields]) {
        f->DateFormat = m_dateFormat;
        f->DateFormatVisible = m_dateFormat;
        f->DateSeparator = QLatin1Char('-');
        f->TimeFormat = QStringLiteral("hh:mm:ss");
        f->TimeSeparator = QLatin1Char(':');
        shownDateFormat(*f);
    }
    // Margins change the corners, so they come before the rotation, which measures them.
    for (auto& f : m_groups[gFields])
        fieldMargins(*f);
    for (auto& group : m_groups)
        for (auto& e : group)
            if (e->Angle != 0)
                rotate(*e);
    // Comb lines and marks are built from the final corners. Adding them after the rotation also
    // keeps them from being rotated themselves.
    for (const auto& f : m_groups[gFields])
        combSeparators(*f);
    for (auto& b : m_groups[gCheckBoxes])
        checkBoxMarks(*b);
    for (auto& f : m_groups[gFields])
        combMask(*f);
    paragraphs();

    // spend and number are not called from here on, so a text they refuse adds nothing to Output.
    // Groups without a layer below keep kind 0 and an empty name.
    for (int g = 1; g <= gCount; ++g) {
        int kind = 0;
        QString name;
        if (g == gAreas || g == gBackPictures) {
            kind = 1;
            name = QStringLiteral("Tło");
        } else if (g >= gRectangles && g <= gTexts) {
            kind = 3;
            name = QStringLiteral("Rysunek");
        } else if (g == gFields || g == gCheckBoxes || g == gMarks) {
            kind = 2;
            name = QStringLiteral("Dane");
        }
        for (auto& e : m_groups[size_t(g)]) {
            // The record serves only the parse, and nothing after this point calls tempRec.
            e->TempRec.reset();
            e->LayerKind = kind;
            e->LayerName = name;
            Output.AddElement(std::move(e));
        }
        // After the moves the group holds only null pointers, which are dropped here.
        m_groups[size_t(g)].clear();
    }
}

} // namespace

const TKeysMan& TKeysMan::Instance()
{
    // Created on the first call and shared afterwards; the language makes the creation happen once
    // even when threads meet here.
    static const TKeysMan keys;
    return keys;
}

TKeysMan::TKeysMan()
{
    // Keeps a list of the keys sorted by name. keyId does not use it, so its order has no effect
    // on look-ups.
    m_keys.reserve(std::size(kKeyTable));
    for (const KeyEntry& k : kKeyTable)
        m_keys.push_back(TRKeys{QString::fromLatin1(k.key), k.id});
    std::sort(m_keys.begin(), m_keys.end(), [](const TRKeys& a, const TRKeys& b) { return a.Key < b.Key; });
}

int TKeysMan::GetKeyId(QStringView Text) const
{
    // Goes to the compile-time table and not to m_keys; letter case is ignored and 0 means the
    // text is no key.
    return keyId(Text);
}

void ParseDefinitionText(QStringView Text, TSourceElementList* Output, int DefaultPage)
{
    // Without a list to fill the text is not parsed at all, so errors in it are not reported
    // either.
    if (!Output)
        return;
    Parser parser(DefaultPage);
    qsizetype pos = 0;
    QStringView line;
    while (NextTextLine(Text, pos, line)) {
        // Raised before the line is parsed, so messages count from 1. Empty lines that
        // NextTextLine returns count too, although they have no effect.
        ++parser.lineNo;
        parser.parseLine(line);
    }
    parser.finish(*Output);
}

void ParseTextDefinition(const QStringList* Lines, TSourceElementList* Output, int DefaultPage)
{
    if (!Lines || !Output)
        return;
    // Does the same for text already split into lines. The parser is new for each call, so
    // palette, default colours and date format do not carry over from one definition to the next.
    Parser parser(DefaultPage);
    for (const QString& line : *Lines) {
        ++parser.lineNo;
        parser.parseLine(line);
    }
    parser.finish(*Output);
}
