/*
 * Feeds short sectioned KEY=value form definitions to the parser and checks the typed elements
 * that come out in a TSourceElementList. Most tests build a Parsed, which parses in its
 * constructor, then pick elements by class name with of() or one() and compare corners, colours,
 * margins and texts. Tests about null arguments, errors or how lines are cut call the parse
 * functions directly, because they need the list or the exception in hand. Pictures are looked up
 * by name outside the list, so those tests also check how long a picture lives compared with the
 * elements that show it.
 */
#include "formmodel/definitions/TextDefParser.h"

#include "base/Cp1250.h"
#include "base/FormUtils.h"
#include "base/QelIni.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "formmodel/definitions/SourceElement.h"

#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Red sits in the lowest byte, so a plain number in a definition reads the same way: 255 is pure
// red and 65280 (255 shifted by 8) is pure green.
constexpr TColor rgb(int r, int g, int b)
{
    return TColor(r | (g << 8) | (b << 16));
}

QStringList lines(const char* Text)
{
    // Empty lines are kept, so the position in the list still matches the line number that the
    // parser reports in its errors.
    return QString::fromUtf8(Text).split(QLatin1Char('\n'));
}

// Holds the list for as long as the test looks at its elements: the pointers from of() and the
// reference from one() point into it, so they must not be used after list.FreeAll() or once the
// Parsed is gone.
struct Parsed {
    TSourceElementList list;

    explicit Parsed(const char* Text, int DefaultPage = 1)
    {
        const QStringList l = lines(Text);
        // A bad text throws EQelError out of this constructor, leaving no Parsed to inspect. Tests
        // that look at the list after a failure therefore call the parser themselves.
        ParseTextDefinition(&l, &list, DefaultPage);
    }
    std::vector<const TSourceElement*> of(const char* ClassName) const
    {
        std::vector<const TSourceElement*> found;
        // Walking by index keeps the order of the list, so found[0] is the first element of that
        // class in the list, which need not be the first in the text when the classes are mixed.
        for (int i = 0; i < list.Count(); ++i)
            if (qstrcmp(list.GetElement(i)->ClassName(), ClassName) == 0)
                found.push_back(list.GetElement(i));
        return found;
    }
    const TSourceElement& one(const char* ClassName) const
    {
        const auto found = of(ClassName);
        // Throws instead of using ASSERT_*, which can only stand in a function returning void.
        // GoogleTest reports the escaped exception as a failure of the running test.
        if (found.size() != 1)
            throw std::runtime_error(std::string("expected one ") + ClassName);
        return *found.front();
    }
};

// The far corner is inclusive: P1.X=10 with SZER=100 gives X2 = 10 + 100 - 1 = 109.
QList<int> corners(const TSourceElement& e)
{
    return {e.X1, e.Y1, e.X2, e.Y2};
}

QString mask(const char* Pattern)  // "#" a box, "." character 0, " " a blank
{
    QString m;
    for (const char* p = Pattern; *p; ++p)
        m.append(*p == '#' ? QChar(1) : *p == '.' ? QChar(0) : QChar(' '));
    return m;
}

} // namespace

TEST(TextDefParser, KeyTable)
{
    const TKeysMan& keys = TKeysMan::Instance();
    // There are 86 keys but ids go up to at least 98, so ids have gaps and must not be used as
    // positions in the table.
    EXPECT_EQ(keys.Count(), 86);
    EXPECT_EQ(keys.GetKeyId(QStringLiteral("[kolory]")), 1);
    EXPECT_EQ(keys.GetKeyId(QStringLiteral("[KOREKTY]")), 19);
    EXPECT_EQ(keys.GetKeyId(QStringLiteral("p1.x")), 30);
    EXPECT_EQ(keys.GetKeyId(QStringLiteral("PustePolaPrzekr")), 98);
    EXPECT_EQ(keys.GetKeyId(QStringLiteral("KATALOG")), 90);
    // Names are not trimmed: one trailing blank makes the name unknown, and 0 is the answer for an
    // unknown name.
    EXPECT_EQ(keys.GetKeyId(QStringLiteral("P1.X ")), 0);
    EXPECT_EQ(keys.GetKeyId(QString()), 0);
    // Strictly ascending order also rules out the same key standing in the table twice.
    for (int i = 1; i < keys.Count(); ++i)
        EXPECT_LT(keys.GetKey(i - 1).Key, keys.GetKey(i).Key);

    // Any spelling finds what its Polish upper case finds in the table, letters that are
    // ASCII only in upper case included (dotless i, long s).
    const auto inTable = [&](const QString& Text) {
        // The reference for the lookups below: a plain scan comparing the upper-cased text with
        // each key, so it depends on nothing in GetKeyId itself.
        const QString upper = UpperCasePL(Text);
        for (int i = 0; i < keys.Count(); ++i)
            if (keys.GetKey(i).Key == upper)
                return keys.GetKey(i).Id;
        return 0;
    };
    for (int i = 0; i < keys.Count(); ++i) {
        const QString key = keys.GetKey(i).Key;
        // The expected id comes from the scan and is not assumed to be 0, because a changed key
        // can be another real key: SYMBOL1 without its last character is SYMBOL.
        for (const QString& spelling : {key, key.toLower(), key.left(2) + key.mid(2).toLower(), key + QLatin1Char(' '),
                                        QLatin1Char(' ') + key, key.chopped(1), key + QLatin1Char('S')})
            EXPECT_EQ(keys.GetKeyId(spelling), inTable(spelling)) << spelling.toStdString();
    }
    // every key in mixed case, and one character off at every place: the next code unit, a
    // Polish letter, a letter outside ASCII that is ASCII in upper case
    for (int i = 0; i < keys.Count(); ++i) {
        const QString key = keys.GetKey(i).Key;
        QString mixed = key;
        // Lowers every second character from the first on, so [NAPIS] becomes [NaPiS].
        for (qsizetype k = 0; k < mixed.size(); k += 2)
            mixed[k] = mixed[k].toLower();
        EXPECT_EQ(keys.GetKeyId(mixed), keys.GetKey(i).Id) << mixed.toStdString();
        for (qsizetype k = 0; k < key.size(); ++k) {
            for (const QChar c : {QChar(key[k].unicode() + 1), QChar(u'ł'), QChar(u'ı')}) {
                QString off = key;
                off[k] = c;
                EXPECT_EQ(keys.GetKeyId(off), inTable(off)) << off.toStdString();
            }
        }
    }
    for (const char* spelling : {"ıd", "ſymbol", "[ıd]", "NAPİS", "ŻÓŁW", "pustepolaprzekrX", ""})
        EXPECT_EQ(keys.GetKeyId(QString::fromUtf8(spelling)), inTable(QString::fromUtf8(spelling))) << spelling;
    EXPECT_EQ(keys.GetKeyId(QStringLiteral("ıd")), keys.GetKeyId(QStringLiteral("ID")));
    EXPECT_EQ(keys.GetKeyId(QString(40, QLatin1Char('A'))), 0);
}

TEST(TextDefParser, NothingForNothing)
{
    TSourceElementList list;
    const QStringList empty;
    // A null text or a null list must be accepted quietly. The two calls with one null argument
    // each check that neither pointer is followed without a test.
    ParseTextDefinition(nullptr, &list, 1);
    ParseTextDefinition(&empty, nullptr, 1);
    ParseTextDefinition(&empty, &list, 1);
    EXPECT_EQ(list.Count(), 0);

    // A header alone is enough to create its element, even with no keys below it.
    Parsed colours("[KOLORY]");
    ASSERT_EQ(colours.list.Count(), 1);
    EXPECT_STREQ(colours.list.GetElement(0)->ClassName(), "TSourceColors");
    EXPECT_EQ(colours.list.GetElement(0)->Page, 1);  // page 0 goes to the default page
}

// The name ends at the first "=" wherever it stands: in the first eight code units, past
// them, in a line shorter than eight.
TEST(TextDefParser, TheFirstEqualsSignEndsTheName)
{
    Parsed p("[NAPIS]\n"
             "ID=a=b\n"
             "NAPIS=0123456789=x\n"
             "CZCIONKA=Times\n"
             "NRAKAPIT=4\n"
             "PUSTEPOLAPRZEKR=1\n"
             "NRGR\n"                // no "=": no value
             "PUSTEPOLAPRZEKRX=1\n"  // one character too many: no key
             "[NAPIS]\n"
             "PUSTEPOLAPRZEKRX=1\n"
             "NRAKAPI=5\n");
    const auto texts = p.of("TSourceText");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->Id, QStringLiteral("a=b"));
    EXPECT_EQ(texts[0]->Text, QStringLiteral("0123456789=x"));
    EXPECT_EQ(texts[0]->FontName, QStringLiteral("Times"));
    EXPECT_EQ(texts[0]->ParagraphNo, QStringLiteral("4"));
    EXPECT_TRUE(texts[0]->StrikeOutEmpty);
    // isNull, not isEmpty, is the point: a line without "=" hands on no value at all, while "KEY="
    // hands on an empty one.
    EXPECT_TRUE(texts[0]->GroupNo.isNull());
    // The second text gets a name one character too long and one a character too short; neither
    // may match the nearby real key.
    EXPECT_FALSE(texts[1]->StrikeOutEmpty);
    EXPECT_TRUE(texts[1]->ParagraphNo.isEmpty());
}

TEST(TextDefParser, LinesAreTakenAsTheyStand)
{
    Parsed p("[POLE]\n"
             "P1.X = 10\n"   // the name is "P1.X ", no key
             "p1.y=20\n"     // names are upper-cased
             "WYS=46\n"
             "NRP=5=6\n"     // the value runs from the first "="
             "=7\n"          // empty name: skipped
             "NIEZNANY=1\n"  // unknown key
             "NRTX=-5a\n"
             "[NIEZNANA]\n"
             "NRP=99\n"      // belongs to no section
             "[POLE] \n"     // a header with a blank is unknown too
             "NRP=98\n");
    // one() also proves that the unknown headers made no field of their own. They still end the
    // open section, or NRP=99 and NRP=98 would have replaced the symbol checked below.
    const TSourceElement& f = p.one("TSourceField");
    EXPECT_EQ(f.X1, 10);  // 0 shrunk by 10: P1.X never applied
    // Y1 is 20 + 2 and Y2 is 20 + 46 - 1 = 65. Without SZER the right edge stays at 0 and is still
    // moved in by 10, giving -10: a field's corners are not put in order afterwards.
    EXPECT_EQ(corners(f).mid(1), QList<int>({22, -10, 65}));
    EXPECT_EQ(f.Symbol, QStringLiteral("5=6"));
    // The minus of NRTX=-5a does not become part of the symbol; what is kept is the rest, and the
    // field comes out with NoEdit set.
    EXPECT_EQ(f.ExtSymbol, QStringLiteral("5a"));
    EXPECT_EQ(f.NoEdit, 1);
}

TEST(TextDefParser, ElementDefaults)
{
    Parsed p("[NAPIS]\n[POLE]\nFORMATDATY=yyyy-MM-dd\n[PRZELACZNIK]\nTYP=7\n");
    const TSourceElement& t = p.one("TSourceText");
    EXPECT_EQ(t.FontName, QStringLiteral("Arial"));
    EXPECT_EQ(t.Charset, 238);
    EXPECT_EQ(t.Decimals, 2);
    EXPECT_EQ(t.DateFormat, QStringLiteral("dd-MM-yyyy"));  // made before FORMATDATY
    EXPECT_EQ(t.ThousandSeparator, QLatin1Char(' '));
    EXPECT_EQ(t.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(t.TimeFormat, QStringLiteral("hh:mm:ss"));
    EXPECT_EQ(t.FontColor, 0);
    const TSourceElement& f = p.one("TSourceField");
    EXPECT_EQ(f.DateFormat, QStringLiteral("yyyy-MM-dd"));
    // A field without CZCIONKA has no font name of its own, unlike a text, which falls back to
    // Arial.
    EXPECT_TRUE(f.FontName.isEmpty());
    const TSourceElement& b = p.one("TSourceCheckBox");
    EXPECT_EQ(b.DataType, 7);
    EXPECT_EQ(b.SingleChoice, 0);
    EXPECT_EQ(b.LayerName, QStringLiteral("Dane"));
}

TEST(TextDefParser, FieldShrinkingAndMargins)
{
    // The keys of each case follow a common corner of (100, 200). With SZER=100 and WYS=46 the
    // untouched box is 100, 200, 199, 245, so the difference from those numbers is what the
    // shrinking did.
    struct Case {
        const char* keys;
        QList<int> corners;
        // WYR decides which side gets WSPMARG: 0 the left, 2 the right, 1 neither. The right
        // margin may go negative: a whole amount with WSPMARG=10 ends at -4, which is 14 less than
        // the same amount with DOKL=2.
        int left, right;
    } cases[] = {
        // no comb: 10 off each side, top 2 down
        {"SZER=100\nWYS=46\nWSPMARG=10\nWYR=0", {110, 202, 189, 245}, 10, 0},
        // whole-zloty amount aligned right: the margin leaves room for the decimals
        {"SZER=100\nWYS=46\nWSPMARG=10\nWYR=2\nTYPPOLA=1\nDOKL=0", {110, 202, 189, 245}, 0, -4},
        {"SZER=100\nWYS=46\nWSPMARG=10\nWYR=2\nTYPPOLA=1\nDOKL=2", {110, 202, 189, 245}, 0, 10},
        {"SZER=100\nWYS=46\nWSPMARG=10\nWYR=1", {110, 202, 189, 245}, 0, 0},
        // comb with equal boxes and lines: sides and top stay
        {"SZER=100\nWYS=46\nMAXZNAKOW=4\nGRKRATKI=2\nCZYROWNO=1", {100, 200, 199, 245}, 0, 0},
        // comb of lines only: sides stay, top moves
        {"SZER=100\nWYS=46\nMAXZNAKOW=4\nGRKRATKI=2", {100, 202, 199, 245}, 0, 0},
        // TYPDAN=2: 5 more on each side, margin 5 less (left) or more (right)
        {"SZER=100\nWYS=46\nMAXZNAKOW=4\nCZYROWNO=1\nTYPDAN=2\nWSPMARG=10\nWYR=0", {95, 202, 204, 245}, 5, 0},
        {"SZER=100\nWYS=46\nMAXZNAKOW=4\nCZYROWNO=1\nTYPDAN=2\nWSPMARG=10\nWYR=2", {95, 202, 204, 245}, 0, 15},
        // MAXZNAKOW alone makes no comb
        {"SZER=100\nWYS=46\nMAXZNAKOW=4", {110, 202, 189, 245}, 0, 0},
    };
    for (const Case& c : cases) {
        // P1.X and P1.Y come first and the case's keys are appended, so all of them belong to the
        // same field section.
        const QByteArray text = QByteArray("[POLE]\nP1.X=100\nP1.Y=200\n") + c.keys;
        Parsed p(text.constData());
        const TSourceElement& f = p.one("TSourceField");
        EXPECT_EQ(corners(f), c.corners) << c.keys;
        EXPECT_EQ(f.LeftMargin, c.left) << c.keys;
        EXPECT_EQ(f.RightMargin, c.right) << c.keys;
    }
}

TEST(TextDefParser, CombSeparators)
{
    // 242 / 4 = 60.5 per box: the halves round to even (60, 121, 182 from the left edge)
    Parsed p("[KOLORYDEF]\n4=9\n"
             "[POLE]\nNRSTR=2\nP1.X=100\nP1.Y=200\nSZER=242\nWYS=46\nMAXZNAKOW=4\nGRKRATKI=2\nCZYROWNO=1\nNRKOLKR=0\n"
             "[POLE]\nP1.X=100\nP1.Y=300\nSZER=242\nWYS=46\nMAXZNAKOW=4\nGRKRATKI=2\nCZYROWNO=1\nUKRYTE=1\n"
             "[POLE]\nP1.X=100\nP1.Y=400\nSZER=242\nWYS=46\nMAXZNAKOW=4\nGRKRATKI=2\nCZYROWNO=1\nTYPDAN=1\n");
    // Four boxes need three lines between them, and all three belong to the first field: the
    // hidden one (UKRYTE=1) and the one with TYPDAN=1 must add none.
    const auto separators = p.of("TSourceLine");
    ASSERT_EQ(separators.size(), 3u);
    // Each x is the left edge plus the rounded offset minus 1: 100 + 60 - 1 = 159, 100 + 121 - 1 =
    // 220, 100 + 182 - 1 = 281. Rounding halves up would give 61 for 60.5 and move the first line
    // to 160.
    const int xs[] = {159, 220, 281};
    for (size_t i = 0; i < 3; ++i) {
        // The lines start one below the top of the field (201) and reach its bottom, 200 + 46 - 1
        // = 245.
        EXPECT_EQ(corners(*separators[i]), QList<int>({xs[i], 201, xs[i], 245}));
        EXPECT_EQ(separators[i]->PenWidth, 2);
        // NRKOLKR=0 asks for the default, which [KOLORYDEF] sets under number 4 to colour 9, white
        // in the built-in colours.
        EXPECT_EQ(separators[i]->PenColor, clWhite);
        EXPECT_EQ(separators[i]->Page, 2);
        EXPECT_EQ(separators[i]->LayerName, QStringLiteral("Rysunek"));
    }
}

TEST(TextDefParser, CombMasks)
{
    struct Case {
        const char* keys;
        // The mask has one character for each position, separators included: 2-2-4 takes 2 + 1 + 2
        // + 1 + 4 = 10 positions. When PODZ covers fewer than MAXZNAKOW, blanks fill the rest: 3/2
        // covers 6 of 8, so two blanks follow.
        QString mask;
    } cases[] = {
        {"PODZ=2-2-4\nMAXZNAKOW=10", mask("## ## ####")},
        {"PODZ=10-1\nMAXZNAKOW=12", mask("########## #")},
        {"PODZ=3/2\nMAXZNAKOW=8", mask("### ##  ")},
        {"PODZ=10\nMAXZNAKOW=10", QString()},  // no separator, no mask
        {"PODZ=2-2\nMAXZNAKOW=0", QString()},
        // a date comb follows the shown date format
        {"TYPPOLA=4\nTYPDAN=1", mask("##.##.####")},
        {"TYPPOLA=4\nTYPDAN=2\nSKLADDATY=3\nDLROKU=2", mask("##.##")},
        {"PODZ=~\nTYPDAN=1", mask("##.##.####")},
        // an amount comb aligned right: 30 boxes with the decimal point
        {"TYPPOLA=1\nDOKL=2\nWYR=2\nTYPDAN=1", mask("###########################.##")},
        {"TYPPOLA=1\nDOKL=0\nWYR=2\nTYPDAN=2", mask("#############################.")},
        {"TYPPOLA=1\nDOKL=2\nWYR=0\nTYPDAN=1", QString()},
    };
    for (const Case& c : cases) {
        const QByteArray text = QByteArray("[POLE]\nSZER=300\n") + c.keys;
        Parsed p(text.constData());
        // QString compares null and empty as equal, so the cases expecting QString() only say that
        // there is no mask, not which kind of empty string it is.
        EXPECT_EQ(p.one("TSourceField").CombMask, c.mask) << c.keys;
    }
}

TEST(TextDefParser, ShownDateFormats)
{
    struct Case {
        const char* format;
        // parts is a set of bits: 1 keeps the year, 2 the month, 4 the day, so 3 gives MM-yy and 6
        // gives dd-MM. Zero keeps the whole format and then yearDigits has no effect either.
        // yearDigits is the number of y letters left, with 0 leaving the year as written.
        int parts, yearDigits;
        const char* shown;
    } cases[] = {
        {"dd-MM-yyyy", 3, 2, "MM-yy"},
        {"dd-MM-yyyy", 1, 0, "yyyy"},
        {"dd-MM-yyyy", 7, 0, "dd-MM-yyyy"},
        {"dd-MM-yyyy", 7, 1, "dd-MM-y"},
        {"dd-MM-yyyy", 6, 0, "dd-MM"},
        {"yyyy-MM-dd", 2, 0, "MM"},
        {"dd-mm-yy", 6, 0, "dd-MM"},
        {"dd-MM-yyyy", 0, 2, "dd-MM-yyyy"},
    };
    for (const Case& c : cases) {
        const QByteArray text = QStringLiteral("[POLE]\nTYPPOLA=4\nSKLADDATY=%1\nDLROKU=%2\nFORMATDATY=%3\n")
                                    .arg(c.parts)
                                    .arg(c.yearDigits)
                                    .arg(QLatin1String(c.format))
                                    .toUtf8();
        Parsed p(text.constData());
        const TSourceElement& f = p.one("TSourceField");
        EXPECT_EQ(f.DateFormatVisible, QLatin1String(c.shown)) << c.format << " " << c.parts;
        // The format as written survives beside the shown one: dd-mm-yy stays in DateFormat even
        // though dd-MM is shown.
        EXPECT_EQ(f.DateFormat, QLatin1String(c.format));
    }

    // the last FORMATDATY of the text applies to every field, and to the data element
    Parsed p("[OPIS]\nFORMATDATY=dd-MM-yyyy\n[POLE]\nNRP=1\n[POLE]\nNRP=2\nFORMATDATY=yyyy-MM-dd\n[NAPIS]\n");
    // The first field is already complete when yyyy-MM-dd is read and shows it all the same. A
    // text differs: it keeps the format in force when it was made, as ElementDefaults checks.
    for (const TSourceElement* f : p.of("TSourceField"))
        EXPECT_EQ(f->DateFormatVisible, QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(p.one("TSourceData").DateFormat, QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(p.one("TSourceText").DateFormat, QStringLiteral("yyyy-MM-dd"));  // made after it
}

// A colour number is looked up in the [KOLORY] palette first and then among the built-in colours.
// A number the palette skips is 0, not built-in: with only 2=255 given, number 1 yields 0. Number
// 0 means the default for that kind of element, which [KOLORYDEF] can change.
TEST(TextDefParser, ColourNumbers)
{
    struct Case {
        const char* text;
        // Each case names the member to read, because the same number ends up in FontColor,
        // PenColor or FillColor depending on the section.
        std::function<TColor(const Parsed&)> colour;
        TColor expected;
    } cases[] = {
        {"[NAPIS]\nNRKOLORU=12", [](const Parsed& p) { return p.one("TSourceText").FontColor; }, rgb(255, 255, 0)},
        {"[NAPIS]\nNRKOLORU=5", [](const Parsed& p) { return p.one("TSourceText").FontColor; }, rgb(255, 128, 128)},
        {"[KOLORY]\n1=255\n3=65280\n[NAPIS]\nNRKOLORU=3",
         [](const Parsed& p) { return p.one("TSourceText").FontColor; }, 65280},
        // beyond the palette the built-in colours apply again
        {"[KOLORY]\n1=255\n[NAPIS]\nNRKOLORU=9", [](const Parsed& p) { return p.one("TSourceText").FontColor; },
         clWhite},
        {"[KOLORY]\n2=255\n[NAPIS]\nNRKOLORU=1", [](const Parsed& p) { return p.one("TSourceText").FontColor; }, 0},
        // default numbers: 3 for texts, 2 for fields and boxes, 1 for lines and rectangles
        {"[KOLORYDEF]\n3=9\n[NAPIS]", [](const Parsed& p) { return p.one("TSourceText").FontColor; }, clWhite},
        {"[KOLORYDEF]\n2=5\n[POLE]\nNRKOLORU=0", [](const Parsed& p) { return p.one("TSourceField").FontColor; },
         rgb(255, 128, 128)},
        {"[KOLORYDEF]\n2=5\n[PRZELACZNIK]\nTYP=7", [](const Parsed& p) { return p.one("TSourceCheckBox").PenColor; },
         rgb(255, 128, 128)},
        {"[KOLORYDEF]\n1=2\n[KRESKA]\nNRKOLORU=0", [](const Parsed& p) { return p.one("TSourceLine").PenColor; },
         rgb(220, 220, 220)},
        // areas: TYP picks the colour of number + 2, 255 white; NRKOLORU=0 the area default
        {"[OBSZAR]\nTYP=0", [](const Parsed& p) { return p.one("TSourceBackground").FillColor; }, rgb(220, 220, 220)},
        {"[OBSZAR]\nTYP=255", [](const Parsed& p) { return p.one("TSourceBackground").PenColor; }, clWhite},
        {"[OBSZAR]\nNRKOLORU=0", [](const Parsed& p) { return p.one("TSourceBackground").FillColor; },
         rgb(110, 110, 110)},
        {"[KOLORYDEF]\n4=9\n[OBSZAR]\nNRKOLORU=0", [](const Parsed& p) { return p.one("TSourceBackground").FillColor; },
         clWhite},
        {"[OBSZAR]\nTYP=3\nNRKOLORU=0", [](const Parsed& p) { return p.one("TSourceBackground").FillColor; },
         rgb(255, 128, 128)},  // an area coloured already keeps its colour
        // a rectangle's fill of colour 0 takes the line default
        {"[KOLORYDEF]\n1=9\n[PROSTOKAT]\nNRKOLWYPEL=0",
         [](const Parsed& p) { return p.one("TSourceRectangle").FillColor; }, clWhite},
        {"[KRESKA]\nNRKOLWYPEL=0", [](const Parsed& p) { return p.one("TSourceLine").FillColor; }, 0},
        {"[POLE]\nGRKRATKI=2\nTLOBIALE=1", [](const Parsed& p) { return p.one("TSourceField").FillColor; }, clWhite},
        {"[POLE]\nTLOBIALE=1", [](const Parsed& p) { return p.one("TSourceField").FillColor; }, clNone},
    };
    for (const Case& c : cases) {
        // Every case gets a parse of its own, so a palette or default set by one text is not there
        // for the next.
        Parsed p(c.text);
        EXPECT_EQ(c.colour(p), c.expected) << c.text;
    }
}

TEST(TextDefParser, CheckBoxFramesAndMarks)
{
    Parsed p("[KOLORYDEF]\n1=9\n"
             "[PRZELACZNIK]\nNRSTR=2\nP1.X=100\nP1.Y=100\nSZER=32\nWYS=20\nNRP=6\nNRPRZEL=1\nTYP=1\n"
             "[PRZELACZNIK]\nNRSTR=2\nP1.X=200\nP1.Y=100\nSZER=32\nWYS=32\nNRP=6\nNRPRZEL=2\nTYP=2\n"
             "[PRZELACZNIK]\nNRSTR=2\nP1.X=300\nP1.Y=100\nSZER=43\nWYS=21\nNRP=201\nNRPRZEL=1\nTYP=5\n"
             "[PRZELACZNIK]\nNRSTR=2\nP1.X=400\nP1.Y=100\nSZER=32\nWYS=32\nNRP=7\nNRPRZEL=1\nTYP=6\n");
    const auto boxes = p.of("TSourceCheckBox");
    // The four boxes differ in TYP, which decides what is drawn with them: 1 gives a frame and a
    // cross, 2 a circle, 5 a frame and a cross, 6 nothing. The counts below follow from that.
    ASSERT_EQ(boxes.size(), 4u);
    // TYP=1: several choices, drawn square with a frame and a cross
    EXPECT_EQ(boxes[0]->SingleChoice, 0);
    // WYS=20 is overridden by the width of 32, so the bottom becomes 100 + 32 - 1 = 131.
    EXPECT_EQ(corners(*boxes[0]), QList<int>({100, 100, 131, 131}));
    EXPECT_EQ(boxes[0]->ChoiceNo, 1);
    EXPECT_EQ(boxes[0]->SubSymbol, QStringLiteral("1"));
    // TYP=2: one choice of the group, a circle
    EXPECT_EQ(boxes[1]->SingleChoice, 1);
    // TYP=5: kind 4, not made square
    EXPECT_EQ(corners(*boxes[2]), QList<int>({300, 100, 342, 120}));
    // TYP=6: kind 6 adds nothing

    const auto frames = p.of("TSourceRectangle");
    ASSERT_EQ(frames.size(), 2u);
    // The frame lies one unit outside the box on all four sides: 100..131 becomes 99..132.
    EXPECT_EQ(corners(*frames[0]), QList<int>({99, 99, 132, 132}));
    EXPECT_EQ(frames[0]->PenStyle, 0);
    EXPECT_EQ(corners(*frames[1]), QList<int>({299, 99, 343, 121}));
    // Style 5 means no pen, the same value a rectangle without a pen width gets, so the frame of
    // TYP=5 exists but has no outline.
    EXPECT_EQ(frames[1]->PenStyle, 5);
    for (const TSourceElement* f : frames) {
        EXPECT_EQ(f->PenWidth, 3);
        // The frames take the default line colour, number 1, which the text set to colour 9,
        // white.
        EXPECT_EQ(f->PenColor, clWhite);
        EXPECT_EQ(f->FillStyle, 1);
        EXPECT_EQ(f->Page, 2);
        // An invalid variant means the frame depends on no value, whereas the crosses below are
        // tied to the value true of their box.
        EXPECT_FALSE(f->ShowWhenValue.isValid());
        EXPECT_EQ(f->LayerName, QStringLiteral("Rysunek"));
    }
    EXPECT_EQ(frames[1]->Symbol, QStringLiteral("201"));

    const auto crosses = p.of("TSourceLine");
    // Two boxes with a cross make four lines, two diagonals each. The circle and the TYP=6 box
    // contribute none.
    ASSERT_EQ(crosses.size(), 4u);
    EXPECT_EQ(corners(*crosses[0]), QList<int>({99, 99, 132, 132}));   // the frame's diagonals
    EXPECT_EQ(corners(*crosses[1]), QList<int>({99, 132, 132, 99}));
    EXPECT_EQ(corners(*crosses[2]), QList<int>({300, 100, 342, 120}));  // the box's own
    EXPECT_EQ(corners(*crosses[3]), QList<int>({300, 120, 342, 100}));
    for (const TSourceElement* m : crosses) {
        // A cross carries no symbol of its own; it refers to its box only through ShowWhenSymbol
        // and ShowWhenSubSymbol.
        EXPECT_TRUE(m->Symbol.isEmpty());
        EXPECT_EQ(m->ShowWhenValue, QVariant(true));
        EXPECT_EQ(m->LayerName, QStringLiteral("Dane"));
        EXPECT_EQ(m->PenWidth, 3);
    }
    EXPECT_EQ(crosses[0]->ShowWhenSymbol, QStringLiteral("6"));
    EXPECT_EQ(crosses[0]->ShowWhenSubSymbol, QStringLiteral("1"));

    const TSourceElement& circle = p.one("TSourceEllipse");
    // The circle grows only to the left and up: the box is 200, 100, 231, 131 and the right and
    // bottom edges stay. A frame grows on all four sides.
    EXPECT_EQ(corners(circle), QList<int>({199, 99, 231, 131}));
    EXPECT_EQ(circle.Symbol, QStringLiteral("6"));
    EXPECT_EQ(circle.SubSymbol, QStringLiteral("2"));
    EXPECT_EQ(circle.ShowWhenSubSymbol, QStringLiteral("2"));
    EXPECT_EQ(circle.FillStyle, 1);
    EXPECT_EQ(circle.Page, 2);
}

TEST(TextDefParser, RectanglesEllipsesAndLines)
{
    Parsed p("[PROSTOKAT]\nP1.X=10\nP1.Y=20\nSZER=100\nWYS=50\nRODZAJ=1\nNRKOLORU=5\nNRKOLWYPEL=9\nGR=2\n"
             "[PROSTOKAT]\nP1.X=10\nP1.Y=20\nP2.X=5\nP2.Y=8\n"
             "[PROSTOKAT]\nGR=130\n"
             "[KRESKA]\nGR=130\n");
    // RODZAJ=1 turns a [PROSTOKAT] section into an ellipse, which is why only two rectangles are
    // left further down.
    const TSourceElement& e = p.one("TSourceEllipse");
    EXPECT_EQ(corners(e), QList<int>({10, 20, 109, 69}));
    EXPECT_EQ(e.PenColor, rgb(255, 128, 128));
    EXPECT_EQ(e.FillColor, clWhite);
    EXPECT_EQ(e.PenWidth, 2);
    EXPECT_EQ(e.LayerKind, 3);
    const auto rects = p.of("TSourceRectangle");
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(corners(*rects[0]), QList<int>({5, 8, 10, 20}));  // normalised
    EXPECT_EQ(rects[0]->PenStyle, 5);                            // no pen width: no pen
    // GR=130 is 128 + 2: the width is 2, and the rest marks a dotted pen, which only the [KRESKA]
    // line keeps, as style 2.
    EXPECT_EQ(rects[1]->PenWidth, 2);
    EXPECT_EQ(rects[1]->PenStyle, 0);  // dotted is not kept for rectangles
    const TSourceElement& line = p.one("TSourceLine");
    EXPECT_EQ(line.PenWidth, 2);
    EXPECT_EQ(line.PenStyle, 2);
}

TEST(TextDefParser, Rotation)
{
    Parsed p("[NAPIS]\nP1.X=100\nP1.Y=200\nSZER=50\nWYS=20\nKAT=90\n"
             "[NAPIS]\nP1.X=100\nP1.Y=200\nSZER=50\nWYS=20\nKAT=180\n");
    const auto texts = p.of("TSourceText");
    ASSERT_EQ(texts.size(), 2u);
    // Unturned, the box would be 100, 200, 149, 219. At 90 degrees it keeps its size and moves
    // down by its height of 20.
    EXPECT_EQ(corners(*texts[0]), QList<int>({100, 220, 149, 239}));
    // At 180 degrees the box reaches left and up from the point (100, 200): 100 - 49 = 51 and 200
    // - 19 = 181.
    EXPECT_EQ(corners(*texts[1]), QList<int>({51, 181, 100, 200}));
}

TEST(TextDefParser, FieldProperties)
{
    Parsed p("[POLE]\nNRP=38\nTYPPOLA=1\nDOKL=0\nOBCGR=1\nNSEKCJI=1\nSYMBOL1=NIP_PESEL\nSYMBOL2=pesel\n"
             "NRWAR=0\nTYPWAR=3\nMAXLINII=2\nCZCIONKA=Times\nGR=700\nCZYPOCHYLY=1\nID=x1\n"
             "[POLE]\nNRP=39\nTYPPOLA=3\nZAOKR=0.01\nUKRYTE=1\nSYMBOL2=kod_p\nNRWAR=4\n"
             "[POLE]\nNRP=40\nTYPPOLA=9\nZAOKR=nan\n");
    const auto f = p.of("TSourceField");
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0]->DataType, 1);
    EXPECT_EQ(f[0]->Decimals, 0);
    EXPECT_EQ(f[0]->ShowZero, 1);
    EXPECT_EQ(f[0]->Trunc, 1);
    EXPECT_EQ(f[0]->Rounding, 1.0);
    EXPECT_EQ(f[0]->KeySection, QStringLiteral("1"));
    // Two symbols are quoted and joined with a comma; a single one, as in the second field, is
    // stored bare.
    EXPECT_EQ(f[0]->ComplementKeys, QStringLiteral("\"NIP_PESEL\",\"pesel\""));
    // NRWAR=0 stands for no number and leaves VarNo empty, while NRWAR=4 is kept as the text "4".
    EXPECT_TRUE(f[0]->VarNo.isEmpty());
    EXPECT_EQ(f[0]->VarType, 3);
    EXPECT_EQ(f[0]->MaxLines, 2);
    EXPECT_EQ(f[0]->FontName, QStringLiteral("Times"));
    EXPECT_EQ(f[0]->FontWeight, 700);
    EXPECT_EQ(f[0]->Italic, 1);
    EXPECT_EQ(f[0]->Id, QStringLiteral("x1"));
    EXPECT_EQ(f[0]->LayerKind, 2);
    EXPECT_EQ(f[1]->DataType, 3);
    EXPECT_EQ(f[1]->Rounding, 0.01);
    EXPECT_EQ(f[1]->Hidden, 1);
    // UKRYTE=1 alone sets both Hidden and NoEdit; the text has no other key for the latter.
    EXPECT_EQ(f[1]->NoEdit, 1);
    EXPECT_EQ(f[1]->ComplementKeys, QStringLiteral("kod_p"));
    EXPECT_EQ(f[1]->VarNo, QStringLiteral("4"));
    EXPECT_EQ(f[2]->DataType, 0);  // an unknown kind is ignored
    // The word nan must not reach the field as a floating-point NaN, which would compare unequal
    // to everything, itself included. It is read as 0.
    EXPECT_EQ(f[2]->Rounding, 0.0);
    // FindFirst searches by the symbol from NRP and must return the very element in the list,
    // hence the comparison of pointers.
    EXPECT_EQ(p.list.FindFirst(QStringLiteral("39")), f[1]);
}

TEST(TextDefParser, FieldKeysOfTexts)
{
    Parsed p("[NAPIS]\nNRSTR=1\nPOLA=3, 5..7,9..8\nNRAKAPIT=2\nCZYOPIS=1\nNRGR=4\n"
             "[NAPIS]\nNRSTR=1\nNRODPOLA=10\nNRDOPOLA=12\nNRAKAPIT=2\n"
             "[NAPIS]\nNRSTR=2\nNRODPOLA=5\nNRDOPOLA=4\nNRAKAPIT=2\n"  // a range downwards gives nothing
             "[PRZELACZNIK]\nNRSTR=1\nNRP=6\nNRPRZEL=2\nNRAKAPIT=2\nTYP=7\n"
             "[PRZELACZNIK]\nNRSTR=1\nNRP=8\nNRAKAPIT=2\nTYP=7\n"
             "[PRZELACZNIK]\nNRSTR=1\nNRP=9\nNRAKAPIT=0\nTYP=7\n");
    const auto t = p.of("TSourceText");
    ASSERT_EQ(t.size(), 3u);
    // POLA gives 3, then 5 to 7, then 9 and 8, since a range in POLA may run downwards. After them
    // come the check boxes of the same page and paragraph: "6/2" with its NRPRZEL, "8" without
    // one. The box with NRAKAPIT=0 is not taken.
    EXPECT_EQ(t[0]->FieldKeys, QStringList({"3", "5", "6", "7", "9", "8", "6/2", "8"}));
    EXPECT_EQ(t[0]->IsDescription, 1);
    EXPECT_EQ(t[0]->GroupNo, QStringLiteral("4"));
    EXPECT_EQ(t[1]->FieldKeys, QStringList({"10", "11", "12", "6/2", "8"}));
    // NRODPOLA=5 with NRDOPOLA=4 yields nothing, unlike 9..8 in POLA, and the check boxes are all
    // on page 1, so neither source has a key to give.
    EXPECT_TRUE(t[2]->FieldKeys.isEmpty());  // another page
}

TEST(TextDefParser, DataElementSections)
{
    // the data element is one, placed in the group of its first section: [OPIS] before the
    // palettes, [HELPINDEX] after them even when [OPIS] follows
    Parsed p("[OPIS]\nSYMBOL=PIT37_18\n[KOLORY]\n1=5\n[ZESTAW]\nA_PITO_M=PITO_18A\n");
    ASSERT_EQ(p.list.Count(), 2);
    EXPECT_STREQ(p.list.GetElement(0)->ClassName(), "TSourceData");
    EXPECT_EQ(p.list.GetElement(0)->Form().FormSymbol, QStringLiteral("PIT37_18"));
    // Lines of [ZESTAW] are kept whole as entries and are not looked up in the key table.
    EXPECT_EQ(*p.list.GetElement(0)->Aliases, QStringList({"A_PITO_M=PITO_18A"}));

    Parsed h("[KOLORY]\n[HELPINDEX]\nNPL=pomoc.hta\nINDEX=start.htm\nZAKDOM=3\n38A,\"39 b\"=koszty.htm\nP_6=m.htm\n"
             "[HELPINDEX]\nNPL=inna.hta\n"
             "[KOREKTY]\nnazwa=x\n[KOREKTA_2]\n[SCRIPTS]\nOPIS=ze skryptu\n[OPIS]\nOPISK=krótki\n");
    // Six sections of five kinds feed the data element, and one() proves they share a single one
    // instead of each making its own.
    const TSourceElement& d = h.one("TSourceData");
    EXPECT_STREQ(h.list.GetElement(1)->ClassName(), "TSourceData");  // after the palette, in the help group
    // The later NPL wins. The page named by INDEX stays, although the archive changed after it.
    EXPECT_EQ(d.Form().HelpArchive, QStringLiteral("inna.hta"));
    EXPECT_EQ(d.Form().HelpPage, QStringLiteral("start.htm"));  // INDEX was given
    EXPECT_EQ(d.Form().HelpDefaultTab, QStringLiteral("3"));
    // The names before "=" are split at the comma into one entry each, lose their quotes and are
    // upper-cased, and P_6 becomes P/6. The lines with NPL, INDEX and ZAKDOM are settings and do
    // not appear here.
    EXPECT_EQ(*d.HelpIndex, QStringList({"38A=koszty.htm", "39 B=koszty.htm", "P/6=m.htm"}));
    // The [KOREKTA_2] header is stored as a line of the list, so the boundary between corrections
    // is not lost.
    EXPECT_EQ(*d.Corrections, QStringList({"nazwa=x", "[KOREKTA_2]"}));
    EXPECT_EQ(d.Form().Caption, QStringLiteral("ze skryptu"));
    EXPECT_EQ(d.Form().ShortCaption, QStringLiteral("krótki"));

    Parsed n("[HELPINDEX]\nNPL=pit37.hta\n");
    // Without INDEX the page is derived from the archive name by changing the ending: pit37.hta
    // gives pit37.htm.
    EXPECT_EQ(n.one("TSourceData").Form().HelpPage, QStringLiteral("pit37.htm"));
}

TEST(TextDefParser, Pictures)
{
    Parsed p("[RYSUNEK_BIN]\nNAZWA=tp_bin\nRODZAJ=0\nDANE=0A0B\n"
             "[RYSUNEK_BIN]\nNAZWA=tp_bin_kind1\nRODZAJ=1\nDANE=0A0B\n"
             "[RYSUNEK]\nNAZWA=tp_elem\nRODZAJ=0\nDANE=FF00\nTYP=1\n"
             "[RYSUNEK]\nNAZWA=tp_elem2\nRODZAJ=1\nDANE=FF00\n");
    // A [RYSUNEK_BIN] section makes no element; its only effect is a picture stored under its
    // name. That is why just two TSourcePicture elements are counted below.
    const TStoredPicture* bin = FindPicture(QStringLiteral("tp_bin"));
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(bin->bytes, QByteArray("\x0A\x0B", 2));
    EXPECT_EQ(FindPicture(QStringLiteral("tp_bin_kind1")), nullptr);
    ASSERT_NE(FindPicture(QStringLiteral("tp_elem")), nullptr);
    // The length is passed because the data holds a zero byte; without it the QByteArray would end
    // after 0xFF.
    EXPECT_EQ(FindPicture(QStringLiteral("tp_elem"))->bytes, QByteArray("\xFF\x00", 2));
    EXPECT_TRUE(FindPicture(QStringLiteral("tp_elem2"))->bytes.isEmpty());  // kind 0: an empty picture
    const auto pictures = p.of("TSourcePicture");
    ASSERT_EQ(pictures.size(), 2u);
    // The background picture comes from TYP=1.
    EXPECT_EQ(pictures[0]->IsBackground, 1);
    EXPECT_EQ(pictures[0]->LayerName, QStringLiteral("Tło"));  // background pictures come first
    EXPECT_EQ(pictures[1]->LayerName, QStringLiteral("Rysunek"));
    p.list.FreeAll();
    EXPECT_EQ(FindPicture(QStringLiteral("tp_elem")), nullptr);  // released with its element
}

TEST(TextDefParser, PictureNamedFromABinSectionOutlivesEveryElementThatShowsIt)
{
    // Two open documents of one form both show a picture that only its [RYSUNEK_BIN]
    // section registered: closing the first must not take it from the second.
    const char* text = "[RYSUNEK_BIN]\nNAZWA=tp_shared\nRODZAJ=0\nDANE=0102\n"
                       "[RYSUNEK]\nNAZWA=tp_shared\n";
    Parsed first(text);
    // Both lists are alive at once and refer to the same stored name, as with two open documents.
    Parsed second(text);
    first.list.FreeAll();
    ASSERT_NE(FindPicture(QStringLiteral("tp_shared")), nullptr);
    EXPECT_EQ(FindPicture(QStringLiteral("tp_shared"))->bytes, QByteArray("\x01\x02", 2));
    second.list.FreeAll();
    // Even with no element left the picture stays, so its name is still taken for tests run later
    // in the same process. New tests should use picture names of their own.
    EXPECT_NE(FindPicture(QStringLiteral("tp_shared")), nullptr);
}

TEST(TextDefParser, EverySectionKindOfAFixture)
{
    QFile file(FixturePath(QStringLiteral("defs/all_sections.def")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList text = TextToLines(QString::fromUtf8(file.readAll()));
    TSourceElementList list;
    ParseTextDefinition(&text, &list, 1);

    QStringList classes;
    for (int i = 0; i < list.Count(); ++i)
        classes << QString::fromLatin1(list.GetElement(i)->ClassName());
    // The list is ordered by groups, not by the text: data, palette, sheet and background come
    // before the drawings, texts, fields and check boxes. The positions used in the checks below
    // rely on this order.
    EXPECT_EQ(classes, QStringList({"TSourceData", "TSourceColors", "TSourceSheet", "TSourceBackground",
                                    "TSourcePicture", "TSourceRectangle", "TSourceEllipse", "TSourceLine",
                                    "TSourceLine", "TSourceLine", "TSourceLine", "TSourceRectangle", "TSourceText",
                                    "TSourceField", "TSourceField", "TSourceCheckBox", "TSourceLine",
                                    "TSourceLine"}));
    EXPECT_EQ(list.MaxPage(), 2);
    const TSourceElement& d = *list.GetElement(0);
    EXPECT_EQ(d.Form().FormSymbol, QStringLiteral("TEST_1"));
    EXPECT_EQ(d.Form().Caption, QStringLiteral("Formularz próbny"));
    EXPECT_EQ(d.Form().ShortCaption2, QStringLiteral("Próbny 2"));
    EXPECT_EQ(d.Form().Author, QStringLiteral("Zespół"));
    EXPECT_EQ(d.Form().Build, 7);
    EXPECT_EQ(d.Form().InternalNo, QStringLiteral("T-1"));
    EXPECT_EQ(d.Form().Test, QStringLiteral("1"));
    EXPECT_EQ(d.Form().Folder, QStringLiteral("PIT,2012\\próby"));
    EXPECT_TRUE(d.StrikeOutEmpty);
    EXPECT_EQ(d.Form().HelpPage, QStringLiteral("pit_test.htm"));
    EXPECT_EQ(*d.HelpIndex, QStringList({"1=nazwisko.htm", "2=nazwisko.htm", "P/6=metoda.htm"}));
    EXPECT_EQ(*d.Aliases, QStringList({"A_PITO_Z%n=PITO_18A", "opis_PITO_Z%n=PIT/O"}));
    EXPECT_EQ(*d.Corrections, QStringList({"[KOREKTA_1]", "nazwa=Korekta", "IdLayers=2"}));
    EXPECT_EQ(d.LayerKind, 0);
    // Index 0 of the palette holds colour number 1, so number 2 is 65280, the value expected in
    // the checks that follow.
    EXPECT_EQ(list.GetElement(1)->Palette, std::vector<TColor>({255, 65280}));
    EXPECT_EQ(list.GetElement(3)->FillColor, 65280);  // TYP=0 of an area: colour 2 of the palette
    EXPECT_EQ(list.GetElement(5)->FillColor, 255);    // fill 0 of a rectangle: default colour 1
    EXPECT_EQ(list.GetElement(12)->FieldKeys, QStringList({"1", "2", "6/1"}));
    EXPECT_EQ(list.GetElement(12)->FontColor, 65280);  // default text colour 2
    EXPECT_EQ(list.GetElement(14)->DateFormatVisible, QStringLiteral("yyyy"));
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_FALSE(list.GetElement(i)->TempRec) << i;
    list.FreeAll();
}

// Plain digits are read by a short way of the parser's own; every value must come out as
// the general reader has it, or fail where it fails.
TEST(TextDefParser, WholeNumbersAsTheGeneralReaderReadsThem)
{
    // The list goes round the edges of a 32-bit number: nine digits fit whatever they are, ten may
    // not, and both ends of the range stand beside the first value past them. Signs, blanks,
    // hexadecimal prefixes and digits of other scripts are forms that a short way for plain digits
    // must leave to the general reader.
    for (const char* v : {"7", "-3", "007", "-0", "0", "+5", " 7", "$1F", "x1f", "0x10", "999999999", "-999999999",
                          "1000000000", "2147483647", "-2147483648", "2147483648", "-2147483649", "7 ", "", "-", "--1",
                          "12a", "１２", "٣"}) {
        const QString value = QString::fromUtf8(v);
        qint32 expected = 0;
        // TryStrToInt decides both whether the value counts as a number and which one, so no
        // expected results are written down here.
        const bool whole = TryStrToInt(value, expected);
        const QStringList l{QStringLiteral("[NAPIS]"), QStringLiteral("CZYPOCHYLY=") + value};
        TSourceElementList list;
        if (!whole) {
            EXPECT_THROW(ParseTextDefinition(&l, &list, 1), EQelError) << v;
            continue;
        }
        ParseTextDefinition(&l, &list, 1);
        ASSERT_EQ(list.Count(), 1) << v;
        // Italic takes the number of CZYPOCHYLY unchanged, not just as yes or no, so it shows the
        // whole parsed value.
        EXPECT_EQ(list.GetElement(0)->Italic, expected) << v;
    }
}

// A whole text is cut into lines as a list of its lines is: the same elements, the same
// line numbers in messages.
TEST(TextDefParser, ATextIsCutIntoLinesAsItsListIs)
{
    // Mixes the three line endings, \r\n, \r and \n, with empty lines between them and a lone \r
    // at the end.
    const QString text = QStringLiteral("[OPIS]\r\nSYMBOL=X\r\n[ZESTAW]\rA=1\n\nB=2\r\n\r\n[POLE]\nNRP=5\rNRTX=\r\nID\r");
    const QStringList l = SplitTextLines(text);
    TSourceElementList fromText, fromLines;
    ParseDefinitionText(text, &fromText, 1);
    ParseTextDefinition(&l, &fromLines, 1);
    ASSERT_EQ(fromText.Count(), 2);
    ASSERT_EQ(fromLines.Count(), 2);
    const TSourceElement& data = *fromText.GetElement(0);
    ASSERT_TRUE(data.Aliases);
    EXPECT_EQ(*data.Aliases, QStringList({"A=1", "B=2"}));  // empty lines are no lines of a section
    EXPECT_EQ(*data.Aliases, *fromLines.GetElement(0)->Aliases);
    const TSourceElement& field = *fromText.GetElement(1);
    EXPECT_EQ(field.Symbol, QStringLiteral("5"));
    EXPECT_TRUE(field.ExtSymbol.isEmpty() && !field.ExtSymbol.isNull());  // "NRTX=": an empty value
    EXPECT_TRUE(field.Id.isNull());                                       // "ID": no value at all
    // Null and empty strings compare equal, so isNull has to be compared on its own to show that
    // both ways of parsing keep the difference.
    EXPECT_EQ(fromLines.GetElement(1)->Id.isNull(), field.Id.isNull());
    EXPECT_EQ(fromLines.GetElement(1)->ExtSymbol.isNull(), field.ExtSymbol.isNull());

    // Returns an empty string when nothing is thrown, so a parse that wrongly succeeds fails the
    // comparison with the expected message.
    const auto message = [](const std::function<void(TSourceElementList&)>& Parse) {
        TSourceElementList list;
        try {
            Parse(list);
        } catch (const EQelError& e) {
            return e.message();
        }
        return QString();
    };
    const QString bad = QStringLiteral("[POLE]\r\n\rNRSTR=1\n\r\nNRSTR=y");
    const QStringList badLines = SplitTextLines(bad);
    EXPECT_EQ(message([&](TSourceElementList& L) { ParseDefinitionText(bad, &L, 1); }),
              QStringLiteral("Błąd w definicji formularza (wiersz 5): „y” nie jest liczbą całkowitą."));
    EXPECT_EQ(message([&](TSourceElementList& L) { ParseTextDefinition(&badLines, &L, 1); }),
              QStringLiteral("Błąd w definicji formularza (wiersz 5): „y” nie jest liczbą całkowitą."));
}

TEST(TextDefParser, BadNumbersStopTheParse)
{
    // Besides text that is no number, this holds numbers that are valid alone but not in use:
    // 2147483000 + 2000 exceeds 2147483647, the largest 32-bit value, and the long POLA lists add
    // up many ranges of 99999 keys in one text.
    const char* bad[] = {
        "[POLE]\nNRSTR=abc",
        "[POLE]\nNRSTR=1 ",
        "[POLE]\nDOKL=",
        "[KOLORY]\nx=1",
        "[KOLORY]\n1=czerwony",
        "[KOLORYDEF]\n2=",
        "[NAPIS]\nNRODPOLA=99999999999",
        "[PRZELACZNIK]\nNRPRZEL=a",
        // outside any sheet
        "[POLE]\nP1.X=2000000",
        "[POLE]\nP1.X=2147483000\nSZER=2000",
        // more keys, boxes or colours than any form has
        "[NAPIS]\nNRODPOLA=1\nNRDOPOLA=2000000000",
        "[NAPIS]\nPOLA=1..99999..1..99999..1..99999..1..99999..1..99999..1..99999..1..99999..1..99999..1..99999..1..99999..1",
        "[NAPIS]\nPOLA=1. .99999,1. .99999,1. .99999,1. .99999,1. .99999,1. .99999,1. .99999,1. .99999,1. .99999,1. .99999,1. .99999",
        "[KOLORY]\n2000000000=1",
        "[POLE]\nMAXZNAKOW=2000000000\nGRKRATKI=1\nCZYROWNO=1",
        "[POLE]\nMAXZNAKOW=2000000000\nPODZ=1-1",
    };
    for (const char* text : bad) {
        TSourceElementList list;
        // The list starts with one sheet, so the count afterwards shows both that earlier elements
        // survive and that the failed parse left nothing half-built behind.
        QStringList first = lines("[KARTKA]");
        ParseTextDefinition(&first, &list, 1);
        const QStringList l = lines(text);
        EXPECT_THROW(ParseTextDefinition(&l, &list, 1), EQelError) << text;
        EXPECT_EQ(list.Count(), 1) << text;  // what the list held stays, nothing is added
    }
    try {
        const QStringList l = lines("[OPIS]\n\n[POLE]\nNRSTR=y1");
        TSourceElementList list;
        ParseTextDefinition(&l, &list, 1);
        // Reached only if no exception came. FAIL returns from the test without throwing, so the
        // handler below does not swallow it.
        FAIL();
    } catch (const EQelError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Błąd w definicji formularza (wiersz 4): „y1” nie jest liczbą całkowitą."));
    }
    // hexadecimal numbers are whole numbers too
    Parsed hex("[POLE]\nNRSTR=$A");
    EXPECT_EQ(hex.one("TSourceField").Page, 10);
}
