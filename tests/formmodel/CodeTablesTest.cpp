/*
 * Checks the code tables and the helpers that tidy text, cut out parts of it and write roman
 * numerals. The table tests move from the rows to the rendered text and then to lookup by code, so
 * changing one row can affect several of them. Table 125 stands apart: GetTabWyboru gives null for
 * it, and its text is put together from two resources. Those come through a replaceable reader,
 * shared state that ResourceGuard swaps for the length of a block.
 */
#include "formmodel/rules/CodeTables.h"

#include "base/Cp1250.h"

#include <QMap>

#include <gtest/gtest.h>

#include <set>

namespace {

// Expected texts hold Polish letters, so the literals have to reach this function as UTF-8.
QString Q(const char* text) { return QString::fromUtf8(text); }

// Serves table 125's resources from a map while it lives.
class ResourceGuard {
public:
    // Installing a reader hands back the one it replaces, which is kept for the destructor.
    explicit ResourceGuard(QMap<QString, QByteArray> resources)
    {
        // The map is captured by value, so the reader does not depend on the lifetime of the
        // constructor's argument.
        m_previous = SetCodeTableResourceReader([resources](const QString& name) -> std::optional<QByteArray> {
            const auto it = resources.constFind(name);
            // nullopt means there is no such resource, which differs from a resource that exists
            // with no bytes in it.
            if (it == resources.constEnd())
                return std::nullopt;
            return *it;
        });
    }
    // Runs on every way out of the block, so one test's resources do not leak into the next.
    // Nested guards must end in reverse order of creation, or the wrong reader stays installed.
    ~ResourceGuard() { SetCodeTableResourceReader(std::move(m_previous)); }

private:
    TResourceReader m_previous;
};

} // namespace

TEST(CodeTables, NumbersRowsAndCaptions)
{
    std::set<int> expected;
    for (int n = 1; n <= 51; ++n)
        expected.insert(n);
    for (int n = 98; n <= 124; ++n)
        expected.insert(n);
    expected.insert(200);
    // The range also covers the gaps 52 to 97 and 125 to 199 and both outer edges, where the
    // lookup must give null.
    for (int n = 0; n <= 300; ++n)
        EXPECT_EQ(GetTabWyboru(n) != nullptr, expected.count(n) == 1) << n;

    const struct {
        // The row count includes the caption row where there is one.
        int table, rows;
        const char* caption;  // nullptr: the first row is an ordinary one
    } cases[] = {
        {1, 4, "Rodzaj dokumentu"}, {2, 3, nullptr}, {16, 19, "Kod rodzaju uprawnienia"},
        {36, 28, "Kod świadczenia / przerwy"}, {39, 65, "Kod przyczyny wyrejestrowania ubezpieczonego"},
        {44, 36, "Kod przyczyny wyrejestrowania płatnika składek"},
        {100, 28, "Kod tytułu ubezpieczenia - podmiot podstawowy"},
        {109, 6, "Kod tyt.ubezp. - Osoba bezrobotna "}, {124, 1, nullptr},
        {200, 94, "Kod tytułu ubezpieczenia - podmiot podstawowy"},
    };
    for (const auto& c : cases) {
        const TTabWyboru& table = *GetTabWyboru(c.table);
        EXPECT_EQ(table.size(), c.rows) << c.table;
        // Kind 2 marks a caption and 0 an ordinary row. A caption has an empty code, which matters
        // for lookups with an empty code below.
        EXPECT_EQ(table.first().Kind, c.caption ? 2 : 0) << c.table;
        if (c.caption) {
            EXPECT_EQ(table.first().Description, Q(c.caption)) << c.table;
            EXPECT_TRUE(table.first().Code.isEmpty());
        }
        // Starts at 1 because only the first row may be a caption.
        for (qsizetype i = 1; i < table.size(); ++i)
            EXPECT_EQ(table.at(i).Kind, 0) << c.table << " " << i;
    }

    // Every text fits the 255 characters of code page 1250 the definitions read.
    for (int n : expected) {
        for (const TTabWyboruRec& rec : *GetTabWyboru(n)) {
            // ok turns false when a character does not exist in code page 1250. That code page
            // uses one byte per character, so the size in bytes is the length in characters.
            bool ok = false;
            EXPECT_LE(WideToCp1250(rec.Description, &ok).size(), 255) << n;
            EXPECT_TRUE(ok) << n << " " << qPrintable(rec.Description);
        }
    }
}

TEST(CodeTables, TableText)
{
    // A row is rendered as description, equals sign, code and \r\n. The caption has the character
    // \x02 in place of its empty code, while the unfilled choice has nothing there.
    EXPECT_EQ(DajTabWyboruText(18),
              Q("Wybór płci=\x02\r\n  - nie wypełnione=\r\nK - kobieta=K\r\nM - mężczyzna=M\r\n"));
    EXPECT_EQ(DajTabWyboruText(124), Q("10 - osoby objęte dowolnym ubezpieczeniem zdrowotnym=10\r\n"));
    // An unknown table gives nullopt, not an empty text.
    EXPECT_EQ(DajTabWyboruText(999), std::nullopt);
    EXPECT_EQ(DajTabWyboruText(0), std::nullopt);
    EXPECT_EQ(DajTabWyboruText(52), std::nullopt);

    const QString text200 = *DajTabWyboruText(200);
    EXPECT_TRUE(text200.contains(
        Q("   0110\t- pracownik podlegający ubezpieczeniom społecznym i ubezpieczeniu zdrowotnemu=0110\r\n")));
    EXPECT_TRUE(text200.endsWith(Q("=5000\r\n")));
}

TEST(CodeTables, CodeLookup)
{
    EXPECT_TRUE(CzyJestKod(33, Q("P")));
    EXPECT_FALSE(CzyJestKod(33, Q("p")));  // letter case counts
    EXPECT_FALSE(CzyJestKod(999, Q("X")));
    EXPECT_TRUE(CzyJestKod(18, QString()));
    EXPECT_TRUE(CzyJestKod(16, QString()));  // the caption row has an empty code
    EXPECT_TRUE(CzyJestKod(31, Q("17B")));
    EXPECT_TRUE(CzyJestKod(32, Q("ŚLĄSKA RKCH")));
    EXPECT_FALSE(CzyJestKod(31, Q("ŚLĄSKA RKCH")));
    EXPECT_TRUE(CzyJestKod(39, Q("603")));
    EXPECT_TRUE(CzyJestKod(200, Q("0110")));
    // Codes are compared as text, so the leading zero counts.
    EXPECT_FALSE(CzyJestKod(200, Q("110")));
    EXPECT_FALSE(CzyJestKod(12, Q("1")));

    EXPECT_EQ(DajOpisKodu(18, Q("K")), Q("K - kobieta"));
    EXPECT_EQ(DajOpisKodu(18, QString()), Q("Wybór płci"));  // the first record with that code
    // Qt treats null and empty strings as equal, so an unknown code may return either.
    EXPECT_EQ(DajOpisKodu(18, Q("k")), QString());
    // The description comes back as stored, with its leading blank.
    EXPECT_EQ(DajOpisKodu(36, Q("111")),
              Q(" 111 - urlop bezpłatny udzielony na pisemny wniosek pracownika (art. 174 § 1 Kodeksu Pracy)"));
    EXPECT_EQ(DajOpisKodu(39, Q("100")), Q("100 - rozwiązanie lub wygaśnięcie stosunku pracy"));
    EXPECT_EQ(DajOpisKodu(5, Q("X")),
              Q("X - płatnik jest jednostką budżetową w rozumieniu ustawy z dnia 05.01.1991 \"Prawo budżetowe\""));
    EXPECT_EQ(DajOpisKodu(999, Q("X")), QString());
}

TEST(CodeTables, TableFromResources)
{
    {
        ResourceGuard none({});
        EXPECT_EQ(DajTabWyboruText(125), std::nullopt);
        EXPECT_FALSE(CzyJestKod(125, QString()));
        EXPECT_EQ(DajOpisKodu(125, QString()), QString());
    }
    {
        // An empty first part makes the whole table absent: the second part is not used alone, so
        // the code 1 from "x=1" is not found.
        ResourceGuard empty({{QStringLiteral("TABWYB125_A"), QByteArray()},
                             {QStringLiteral("TABWYB125_B"), QByteArray("x=1")}});
        EXPECT_EQ(DajTabWyboruText(125), std::nullopt);
        EXPECT_FALSE(CzyJestKod(125, QStringLiteral("1")));
    }
    {
        // The first part is in code page 1250 and ends its lines with \r\n. The second uses a bare
        // \n and has no final line break, yet each line of the result ends with \r\n.
        ResourceGuard units({{QStringLiteral("TABWYB125_A"),
                              WideToCp1250(Q("Kod terytorialny jednostki terenowej ZUS=\r\n- nie wypełnione=\r\n"
                                             "Oddział w Łodzi=01 02 00\r\nbez kodu\r\nrówna=a=b\r\n"))},
                             {QStringLiteral("TABWYB125_B"), QByteArray("Dodatkowy= -7\nOstatni=09 00 00")}});
        EXPECT_EQ(DajTabWyboruText(125),
                  Q("Kod terytorialny jednostki terenowej ZUS=\r\n- nie wypełnione=\r\nOddział w Łodzi=01 02 00\r\n"
                    "bez kodu\r\nrówna=a=b\r\nDodatkowy= -7\r\nOstatni=09 00 00\r\n"));
        EXPECT_TRUE(CzyJestKod(125, Q("01 02 00")));
        EXPECT_TRUE(CzyJestKod(125, Q("09 00 00")));
        // A line without an equals sign serves as both code and description.
        EXPECT_TRUE(CzyJestKod(125, Q("bez kodu")));
        // The line is split at its first equals sign, so "równa=a=b" has the code "a=b".
        EXPECT_TRUE(CzyJestKod(125, Q("a=b")));
        EXPECT_FALSE(CzyJestKod(125, Q("-7")));  // a code beginning with "-" counts as empty
        EXPECT_EQ(DajOpisKodu(125, Q("01 02 00")), Q("Oddział w Łodzi"));
        EXPECT_EQ(DajOpisKodu(125, Q("bez kodu")), Q("bez kodu"));
        // The description lookup matches the code with its leading blank, exactly as it stands
        // after the equals sign.
        EXPECT_EQ(DajOpisKodu(125, Q(" -7")), Q("Dodatkowy"));
        EXPECT_EQ(DajOpisKodu(125, Q("a=b")), Q("równa"));
        EXPECT_EQ(DajOpisKodu(125, QString()), Q("Kod terytorialny jednostki terenowej ZUS"));
    }
}

TEST(TextHelpers, FormatujTekst)
{
    // Mode 1 keeps ASCII digits only, so Arabic-Indic digits go. Mode 2 turns dots and dashes into
    // slashes and drops blanks. Mode 4 drops +48 and sets off the area code: a bracketed (22)
    // stays 22, while a bare 22 after +48 becomes 022. Mode 6 trims, then right-aligns the leading
    // digits in three places, so "12a" gets one blank and "a" three. Modes 0 and 7 return the text
    // untouched, outer blanks included.
    const struct {
        int mode;
        const char* text;
        const char* result;
    } cases[] = {
        {1, "12-345 ab6", "123456"},
        {1, "١٢3", "3"},
        {2, "12.03 2013", "12/032013"},
        {2, "1-2.3 / 4", "1/2/3/4"},
        {3, "12345678X9 0", "1234567890"},
        {3, "123456789 0", "1234567890"},
        {3, "1234 5678", "12345678"},
        {4, "+48 (22) 123 45 67", "22-1234567"},
        {4, "(022) 123-45-67", "022-1234567"},
        {4, "+48 22 123 45 67", "022-1234567"},
        {4, "  0 22 1234567", "022-1234567"},
        {4, "0--22 1", "0-221"},
        {4, "[22]1234567", "22-1234567"},
        {4, "022", "022"},
        {4, "0a22", "022"},
        {4, "/22/1", "/22-1"},
        {4, "601 234 567", "601234567"},
        {4, "tel. 601-234-567", "601234567"},
        {4, "+48", ""},
        {4, "", ""},
        {5, "12-34/56.7 8", "12345678"},
        {6, "  12a ", " 12a"},
        {6, "a", "   a"},
        {6, "1/2", "  1/2"},
        {6, "1234b", "1234b"},
        {6, "123", "123"},
        {0, " a-b ", " a-b "},
        {7, " a-b ", " a-b "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatujTekst(c.mode, Q(c.text)), Q(c.result)) << c.mode << " " << c.text;

    // Only the first 255 characters are searched.
    const QString longText = QString(255, u'a') + QStringLiteral("b1");
    EXPECT_EQ(FormatujTekst(1, longText), QStringLiteral("b1"));
    // The first dash is character 255 and is removed; the second is character 256 and survives.
    EXPECT_EQ(FormatujTekst(5, QString(254, u'1') + QStringLiteral("--")), QString(254, u'1') + u'-');
}

TEST(TextHelpers, FormatTekstAndRoman)
{
    const QString s = QStringLiteral("abcdef");
    // Positions count from 1 and both ends are included, so 2 to 4 gives three characters.
    EXPECT_EQ(FormatTekst(s, 2, 4), QStringLiteral("bcd"));
    EXPECT_EQ(FormatTekst(s, 4, 99), QStringLiteral("def"));
    EXPECT_EQ(FormatTekst(s, 0, 2), QStringLiteral("abc"));  // a start before the text counts from 1
    EXPECT_EQ(FormatTekst(s, 4, 3), QString());
    EXPECT_EQ(FormatTekst(s, 7, 9), QString());
    // The full int range must work, although end minus start plus 1 would overflow an int. The
    // minimum is written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(FormatTekst(s, -2147483647 - 1, 2147483647), s);
    // The text is cut at 255 characters first, so only positions 250 to 255 remain, which makes
    // six.
    EXPECT_EQ(FormatTekst(QString(300, u'x'), 250, 300), QString(6, u'x'));

    // 1994 splits into 1000, 900, 90 and 4, giving M, CM, XC and IV.
    EXPECT_EQ(IntToRoman(1994), QStringLiteral("MCMXCIV"));
    EXPECT_EQ(IntToRoman(2012), QStringLiteral("MMXII"));
    EXPECT_EQ(IntToRoman(3888), QStringLiteral("MMMDCCCLXXXVIII"));
    // No sign for 5000 is used, so M simply repeats from 4000 on.
    EXPECT_EQ(IntToRoman(4000), QStringLiteral("MMMM"));
    EXPECT_EQ(IntToRoman(49), QStringLiteral("XLIX"));
    EXPECT_EQ(IntToRoman(1), QStringLiteral("I"));
    // Roman numerals have no zero or negative numbers, so these give an empty string.
    EXPECT_EQ(IntToRoman(0), QString());
    EXPECT_EQ(IntToRoman(-5), QString());
}
