/*
 * These are text helpers beside two pieces of program-wide state, the short program name and the
 * picture store, each kept in a function-local static. AddHexPicture creates the store on first
 * use and either decodes a picture or adds a reference to it, FindPicture lends a pointer to the
 * stored entry, and ReleasePicture drops one reference and erases the entry with the last. Nothing
 * here locks, so calls from several threads need their own protection.
 */
#include "base/FormUtils.h"

#include <QHash>

#include <memory>

// "1..3,7" runs like this: 1 is held, ".." marks a range, 3 adds 1, 2 and 3, the comma ends the
// range, 7 is held and the last flush adds it.
void ParseNumberRanges(const QString& Text, QStringList& List)
{
    // Blanks are ignored altogether, so "1 2" reads as 12.
    QString t = Text;
    if (t.contains(QLatin1Char(' ')))
        t.remove(QLatin1Char(' '));

    const auto add = [&List](qint64 n) {
        if (n != 0)
            List.append(QString::number(n));
    };
    // A number is held back until it is known whether it starts a range: a range adds every
    // number from its start to its end, but one that starts at 0 adds only its end and one
    // that ends at 0 adds nothing. A start with no end after it stands on its own.
    bool pending = false;
    qint64 previous = 0;
    const auto flush = [&] {
        if (pending)
            add(previous);
        pending = false;
    };
    const qsizetype n = t.size();
    qsizetype i = 0;
    bool havePrevious = false;
    bool range = false;
    while (i < n) {
        if (t[i].unicode() >= '0' && t[i].unicode() <= '9') {
            qint64 value = 0;
            int digits = 0;
            while (i < n && t[i].unicode() >= '0' && t[i].unicode() <= '9') {
                // Further digits are read past but dropped, so 1234567 counts as 12345. Leading
                // zeros use up the five places too: 000012 gives 1. The cap also bounds how many
                // numbers one range can add.
                if (digits < 5) {
                    value = value * 10 + (t[i].unicode() - '0');
                    ++digits;
                }
                ++i;
            }
            if (range && havePrevious) {
                if (previous == 0) {
                    add(value);
                } else if (value != 0) {
                    // after a range ("1..3..5") its end is in the list already
                    const int step = value >= previous ? 1 : -1;
                    // The loop stops one step past the end, so the end itself is added in either
                    // direction. In "1..3..5" the 3 is no longer pending and the second range
                    // starts at 4.
                    for (qint64 k = pending ? previous : previous + step; k != value + step; k += step)
                        add(k);
                }
                pending = false;
            } else {
                flush();
                pending = true;
            }
            previous = value;
            havePrevious = true;
            range = false;
        } else if (i + 1 < n && t[i] == QLatin1Char('.') && t[i + 1] == QLatin1Char('.')) {
            // With no number before it ".." has no effect, so "..5" is just 5.
            range = havePrevious;
            i += 2;
        } else {
            // A single dot separates like any other character: "1...3" takes ".." first, then the
            // third dot drops the range, leaving 1 and 3.
            flush();
            range = false;
            havePrevious = false;
            ++i;
        }
    }
    flush();
}

QString PadLeftZeros(const QString& Text, int Width)
{
    // Longer text is returned whole, never cut: "7" at width 3 gives "007", "1234" stays.
    if (Text.size() >= Width)
        return Text;
    return QString(Width - Text.size(), QLatin1Char('0')) + Text;
}

QString ReplaceAllText(const QString& Text, const QString& Old, const QString& New)
{
    // An empty Old would match between the characters and scatter New through the text.
    if (Old.isEmpty())
        return Text;
    QString out = Text;
    return out.replace(Old, New, Qt::CaseSensitive);
}

namespace {
QString& programShortName()
{
    static QString name;
    return name;
}

using PictureStore = QHash<QString, TStoredPicture>;
// Null until the first AddHexPicture; the other functions test for that and do not create it.
std::unique_ptr<PictureStore>& pictureStore()
{
    static std::unique_ptr<PictureStore> store;
    return store;
}

int hexDigit(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

QString ProgramShortName()
{
    return programShortName();
}

void SetProgramShortName(const QString& Name)
{
    programShortName() = Name;
}

bool AddHexPicture(const QString& HexText, quint8 Kind, const QString& Name)
{
    auto& store = pictureStore();
    if (!store)
        store = std::make_unique<PictureStore>();
    // For a known name neither HexText nor Kind is looked at, so the first registration decides
    // the content and even malformed text returns true.
    auto it = store->find(Name);
    if (it != store->end()) {
        ++it->references;
        return true;
    }
    if (HexText.size() % 2 != 0)
        return false;
    QByteArray bytes;
    bytes.reserve(HexText.size() / 2);
    for (qsizetype i = 0; i < HexText.size(); i += 2) {
        const int hi = hexDigit(HexText[i].unicode()), lo = hexDigit(HexText[i + 1].unicode());
        if (hi < 0 || lo < 0)
            return false;
        bytes.append(static_cast<char>(hi * 16 + lo));
    }
    TStoredPicture picture;
    picture.kind = Kind;
    picture.references = 1;
    // Other kinds are still checked and counted, but their entry keeps no bytes.
    if (Kind == 1)
        picture.bytes = bytes;
    store->insert(Name, picture);
    return true;
}

void ReleasePicture(const QString& Name)
{
    auto& store = pictureStore();
    if (!store)
        return;
    auto it = store->find(Name);
    if (it == store->end())
        return;
    if (--it->references <= 0)
        store->erase(it);
}

// The pointer leads into the hash itself, so it holds only until the next AddHexPicture or
// ReleasePicture; keep a copy for longer use.
const TStoredPicture* FindPicture(const QString& Name)
{
    const auto& store = pictureStore();
    if (!store)
        return nullptr;
    const auto it = store->constFind(Name);
    return it == store->constEnd() ? nullptr : &it.value();
}

QString LastDocScaleKey(const QString& FormSymbol)
{
    return QStringLiteral("LDS_") + FormSymbol;
}
