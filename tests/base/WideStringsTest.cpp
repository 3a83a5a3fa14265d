/*
 * Checks TWideStringList as a text, a delimited line, a set of name and value pairs, a sorted list
 * and a raw UTF-16 file, and then the functions for zero-terminated strings. Settings such as
 * CaseSensitive, Duplicates, the sorted flag and the separators belong to the list and change what
 * later calls on it do. The steps inside a test therefore build on each other, and moving one
 * changes the indexes and counts expected after it.
 */
#include "base/WideStrings.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

namespace {
QStringList lines(const TWideStrings& list)
{
    QStringList out;
    list.AssignTo(out);
    return out;
}
} // namespace

TEST(WideStrings, TextSplitsAtLineBreaks)
{
    TWideStringList list;
    list.SetTextStr(QStringLiteral("a\r\nb\u2028c"));
    EXPECT_EQ(lines(list), (QStringList{"a", "b", "c"}));
    // A U+2028 right after \r\n belongs to the same break, so no empty line comes between a and b.
    // \n\r is two breaks and gives the empty line before c. The closing \r\n adds no line, and
    // GetTextStr ends every line with \r\n, the last one too.
    list.SetTextStr(QStringLiteral("a\r\n\u2028b\n\rc\r\n"));
    EXPECT_EQ(lines(list), (QStringList{"a", "b", "", "c"}));
    EXPECT_EQ(list.GetTextStr(), QStringLiteral("a\r\nb\r\n\r\nc\r\n"));
    list.SetTextStr(QString());
    EXPECT_EQ(list.Count(), 0);

    // An empty list still gives a pointer to a terminator, not null.
    const auto text = list.GetText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], u'\0');
    list.SetText(u"x\ny");
    EXPECT_EQ(lines(list), (QStringList{"x", "y"}));
    list.SetText(nullptr);
    EXPECT_EQ(list.Count(), 0);
}

TEST(WideStrings, DelimitedAndCommaText)
{
    TWideStringList list;
    list.Add(QString());
    // A single empty entry is written as a pair of quotes; without them it would look the same as
    // an empty list.
    EXPECT_EQ(list.CommaText(), QStringLiteral("\"\""));
    list.Clear();
    EXPECT_EQ(list.CommaText(), QString());
    list.Assign(QStringList{"a b", "c", "d\"e", "f,g", QString()});
    // Among several entries an empty one needs no quotes, since the comma before it already shows
    // it is there.
    EXPECT_EQ(list.CommaText(), QStringLiteral("\"a b\",c,\"d\"\"e\",\"f,g\","));

    list.SetDelimiter(QLatin1Char(';'));
    list.SetQuoteChar(QLatin1Char('\''));
    // Quoting depends on the characters in force: with ; and ' set, the double quote and the comma
    // are plain characters, and only the space in "a b" still calls for quotes.
    EXPECT_EQ(list.DelimitedText(), QStringLiteral("'a b';c;d\"e;f,g;"));
    EXPECT_EQ(list.CommaText(), QStringLiteral("\"a b\",c,\"d\"\"e\",\"f,g\",")); // the list's own characters stay
    EXPECT_EQ(list.Delimiter(), QLatin1Char(';'));

    // the special characters travel with Assign
    TWideStringList copy;
    copy.Assign(list);
    EXPECT_EQ(copy.DelimitedText(), list.DelimitedText());
    EXPECT_TRUE(copy.Equals(list));
    // Equals tells case apart, although IndexOf on a list with default settings does not.
    copy.Put(0, QStringLiteral("A B"));
    EXPECT_FALSE(copy.Equals(list));
}

TEST(WideStrings, NamesAndValues)
{
    TWideStringList list;
    list.Assign(QStringList{"bez separatora", "Kod=PL=1", "kod=DE", "puste="});
    // Names match without regard to case and the first match wins, so the result is 1 and not 2.
    // Only the first separator splits an entry: "Kod=PL=1" has the value "PL=1".
    EXPECT_EQ(list.IndexOfName(QStringLiteral("KOD")), 1);
    EXPECT_EQ(list.Values(QStringLiteral("kod")), QStringLiteral("PL=1"));
    EXPECT_EQ(list.Values(QStringLiteral("brak")), QString());
    EXPECT_EQ(list.Names(0), QString());
    EXPECT_EQ(list.Names(1), QStringLiteral("Kod"));
    EXPECT_EQ(list.ValueFromIndex(3), QString());
    // An index out of range gives an empty value here, while Get throws for one.
    EXPECT_EQ(list.ValueFromIndex(-1), QString());
    EXPECT_EQ(list.IndexOf(QStringLiteral("KOD=de")), 2);
    list.CaseSensitive = true;
    EXPECT_EQ(list.IndexOf(QStringLiteral("KOD=de")), -1);
    EXPECT_EQ(list.IndexOfName(QStringLiteral("KOD")), -1);

    list.SetNameValueSeparator(QLatin1Char(':'));
    list.Add(QStringLiteral("a:b"));
    EXPECT_EQ(list.Values(QStringLiteral("a")), QStringLiteral("b"));
}

TEST(WideStrings, KeepsCharactersOutsideCodePage1250)
{
    TWideStringList list;
    list.Add(QStringLiteral("Ωñ€"));
    EXPECT_EQ(list.Get(0), QStringLiteral("Ωñ€"));
    // and they stay apart when compared
    TWideStringList sorted;
    // A sorted list drops duplicates by default, so a comparison that took both letters for the
    // same one would leave Count at 1.
    sorted.SetSorted(true);
    sorted.Add(QStringLiteral("ñ"));
    sorted.Add(QStringLiteral("ã"));
    EXPECT_EQ(sorted.Count(), 2);
}

TEST(WideStrings, SortedListsAndErrors)
{
    TWideStringList list;
    list.Assign(QStringList{"gamma", "Alfa", "beta", "alfa"});
    // Sorting drops no entries already in the list: "Alfa" and "alfa" both stay. Which of them
    // comes first is left open, hence the toLower below.
    list.SetSorted(true);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Get(1).toLower(), QStringLiteral("alfa"));
    EXPECT_EQ(list.Get(3), QStringLiteral("gamma"));

    EXPECT_EQ(list.Add(QStringLiteral("BETA")), 2); // duplicates ignored: the existing index
    EXPECT_EQ(list.Count(), 4);
    list.Duplicates = dupAccept;
    int index = -1;
    // Two entries match, at 0 and 1, and Find reports the first.
    EXPECT_TRUE(list.Find(QStringLiteral("ALFA"), index));
    EXPECT_EQ(index, 0);
    // "delta" goes in after the two alfas and "beta", which moves "gamma" from 3 to 4.
    EXPECT_EQ(list.Add(QStringLiteral("delta")), 3);
    list.Duplicates = dupError;
    try {
        list.Add(QStringLiteral("delta"));
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("String list does not allow duplicates"));
    }
    try {
        // The order alone decides positions in a sorted list, so Insert and Put at a chosen index
        // throw.
        list.Insert(0, QStringLiteral("x"));
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Operation not allowed on sorted list"));
    }
    EXPECT_THROW(list.Put(0, QStringLiteral("x")), EStringListError);
    EXPECT_EQ(list.IndexOf(QStringLiteral("GAMMA")), 4);
    EXPECT_EQ(list.IndexOf(QStringLiteral("omega")), -1);

    // Insert works again only once sorting is off. The list holds five entries here, so 5 is the
    // first index that Get refuses.
    list.SetSorted(false);
    try {
        list.Get(5);
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Index jest poza zakresem listy (5)"));
    }
    EXPECT_THROW(list.Delete(-1), EStringListError);
    EXPECT_THROW(list.Exchange(0, 5), EStringListError);
    EXPECT_THROW(list.Insert(6, QString()), EStringListError);
    list.Insert(5, QStringLiteral("koniec")); // Count itself is allowed
    EXPECT_EQ(list.Get(5), QStringLiteral("koniec"));
}

TEST(WideStrings, MoveExchangeObjectsAndCustomSort)
{
    int a = 0, b = 0;
    TWideStringList list;
    list.AddObject(QStringLiteral("pierwszy"), &a);
    list.AddObject(QStringLiteral("drugi"), &b);
    list.Add(QStringLiteral("trzeci"));
    // The target index counts after the entry is taken out, so moving 0 to 2 in a list of three
    // puts it last. Its object travels with it.
    list.Move(0, 2);
    EXPECT_EQ(lines(list), (QStringList{"drugi", "trzeci", "pierwszy"}));
    EXPECT_EQ(list.GetObject(2), &a);
    list.Exchange(0, 2);
    EXPECT_EQ(list.GetObject(0), &a);
    EXPECT_EQ(list.IndexOfObject(&b), 2);
    list.Put(0, QStringLiteral("jeden"));
    EXPECT_EQ(list.GetObject(0), &a); // Put keeps the object

    // 17 and 40 share no factor, so this adds each number from 0 to 39 once, out of order. The
    // three words already in the list convert to 0.
    for (int i = 0; i < 40; ++i)
        list.Add(QString::number((i * 17) % 40));
    // The comparison gets indexes, not strings, and reads the entries through the list. It
    // compares numbers because as text "10" would sort before "9".
    list.CustomSort([](TWideStringList& l, int x, int y) { return l.Get(x).toInt() - l.Get(y).toInt(); });
    for (int i = 1; i < list.Count(); ++i)
        EXPECT_LE(list.Get(i - 1).toInt(), list.Get(i).toInt());
    EXPECT_GE(list.GetCapacity(), list.Count());
}

TEST(WideStrings, ChangeEventsAndUpdates)
{
    TWideStringList list;
    int changing = 0, changed = 0;
    list.OnChanging = [&](TWideStringList&) { ++changing; };
    list.OnChange = [&](TWideStringList&) { ++changed; };
    list.Add(QStringLiteral("a"));
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);

    // a whole text is one change
    list.SetTextStr(QStringLiteral("x\ny\nz"));
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);

    // Updates nest: the pair raises changing just once, from 2 to 3, and OnChange waits for the
    // outer EndUpdate.
    list.BeginUpdate();
    list.BeginUpdate();
    list.Delete(0);
    list.EndUpdate();
    EXPECT_EQ(changed, 2);
    list.EndUpdate();
    EXPECT_EQ(changing, 3);
    EXPECT_EQ(changed, 3);
    list.EndUpdate(); // unbalanced: nothing
    EXPECT_EQ(changed, 3);
}

TEST(WideStrings, StreamsAndFilesAreRawUtf16)
{
    TWideStringList list;
    list.Assign(QStringList{"Zażółć", "Ω"});
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    list.SaveToStream(stream);
    // Characters are stored low byte first with no byte order mark: ż, U+017C, becomes 7C 01. Nine
    // characters and CRs and LFs make up the first two thirds of the data; the length 22 is given
    // because the array would otherwise end at the first zero byte.
    const QByteArray expected = QByteArray("Z\0a\0\x7C\x01\xF3\0\x42\x01\x07\x01\r\0\n\0\xA9\x03\r\0\n\0", 22);
    EXPECT_EQ(stream.data(), expected);

    // read from the stream's position; an odd last byte is no character
    QBuffer in;
    // After the two skipped bytes 23 remain: 11 characters and one byte over, which must not add a
    // third entry.
    in.setData(QByteArray("??") + expected + QByteArray("\x41", 1));
    in.open(QIODevice::ReadOnly);
    in.seek(2);
    TWideStringList back;
    back.LoadFromStream(in);
    EXPECT_TRUE(back.Equals(list));

    const QString file = TestRootDir() + QStringLiteral("/lista.txt");
    list.SaveToFile(file);
    TWideStringList fromFile;
    fromFile.LoadFromFile(file);
    EXPECT_TRUE(fromFile.Equals(list));
    // The test makes no folder named brak, so the file can be neither opened nor created there.
    EXPECT_THROW(fromFile.LoadFromFile(TestRootDir() + QStringLiteral("/brak/lista.txt")), EQelError);
    EXPECT_TRUE(fromFile.Equals(list)); // nothing lost on a failed load
    EXPECT_THROW(list.SaveToFile(TestRootDir() + QStringLiteral("/brak/lista.txt")), EQelError);
}

TEST(WideStrings, ZeroTerminatedPrimitives)
{
    const char16_t* text = u"abc";
    EXPECT_EQ(StrLenW(text), 3);
    EXPECT_EQ(StrEndW(text), text + 3);
    EXPECT_EQ(StrScanW(text, u'b'), text + 1);
    // The terminator counts as part of the string, so searching for it gives the end and not null.
    EXPECT_EQ(StrScanW(text, u'\0'), text + 3);
    EXPECT_EQ(StrScanW(text, u'x'), nullptr);
    EXPECT_EQ(StrNewW(nullptr), nullptr);
    const auto copy = StrNewW(text);
    EXPECT_EQ(QString::fromUtf16(copy.get()), QStringLiteral("abc"));
    char16_t buf[6] = u"abcde";
    // The source 0..2 overlaps the target 1..3. Copying forward one character at a time would
    // overwrite b and c before reading them and give "aaaae".
    StrMoveW(buf + 1, buf, 3); // overlapping
    EXPECT_EQ(QString::fromUtf16(buf), QStringLiteral("aabce"));
    // A quote inside the text is doubled, so that it is not taken for the closing one.
    EXPECT_EQ(WideQuotedStr(QStringLiteral("a\"b"), QLatin1Char('"')), QStringLiteral("\"a\"\"b\""));
}
