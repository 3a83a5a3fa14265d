/*
 * Checks the tax office tables and lookups against two references read independently of them: the
 * XSD code list and a CSV fixture that adds provinces. The helpers load those references, and
 * fixtureTables builds a separate TUSTables from a text fixture whose rows also carry accounts and
 * heads. The tests go from the tables behind the free functions, through the line splitter and
 * complete rows, to resource pieces written into a temporary directory. The last one starts the
 * background build and reads the tables from several threads.
 */
#include "tables/UrzedySkarbowe.h"

#include "TestSupport.h"
#include "base/Cp1250.h"
#include "tables/TextLines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <thread>

namespace {

// The province is filled from the CSV fixture alone; offices read from the XSD leave it empty.
struct CodedOffice {
    QString code, name, province;
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a file that does not open
    // records a failure and the caller gets an empty array.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// The code list the program is built from, read here on its own.
std::vector<CodedOffice> officesOfCodeList()
{
    QFile f(FixturePath("../../resources/tables/KodyUrzedowSkarbowych_v4-0E.xsd"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    std::vector<CodedOffice> offices;
    while (!xml.atEnd()) {
        xml.readNext();
        // An enumeration opens a new office with its code, and the documentation element after it
        // names the last office opened. Documentation that precedes the first enumeration has no
        // office to name and is passed over.
        if (xml.isStartElement() && xml.name() == u"enumeration")
            offices.push_back({xml.attributes().value("value").toString(), {}, {}});
        else if (xml.isStartElement() && xml.name() == u"documentation" && !offices.empty())
            offices.back().name = xml.readElementText();
    }
    // atEnd() also turns true on a parse error, so a malformed list would otherwise pass for a
    // short one.
    EXPECT_FALSE(xml.hasError());
    return offices;
}

// The separately derived table (a fixture), with the province of every code.
std::vector<CodedOffice> officesOfSharedTable()
{
    QFile f(FixturePath(QStringLiteral("offices/urzedy_skarbowe_KodyUrzedowSkarbowych_v4-0E.csv")));
    std::vector<CodedOffice> offices;
    // A missing fixture gives an empty list, which the caller's check for 400 offices turns into a
    // failure.
    if (!f.open(QIODevice::ReadOnly))
        return offices;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList c = lines[i].split(u';');
        offices.push_back({c.value(0), c.value(1), c.value(2)});
    }
    return offices;
}

TUSTables fixtureTables()
{
    bool ok = false;
    // The fixture is kept in UTF-8, but SplitCp1250Lines takes CP1250 bytes, so the text is
    // converted first and ok confirms that it went through.
    const QByteArray bytes = WideToCp1250(QString::fromUtf8(readAll(FixturePath("offices/usadr_pelne.txt"))), &ok);
    EXPECT_TRUE(ok);
    return TUSTables(SplitCp1250Lines(bytes));
}

} // namespace

TEST(UrzedySkarbowe, ListsEveryOfficeOfTheCodeListWithItsCode)
{
    const auto offices = officesOfCodeList();
    // The sizes are asserted because the loop below reads table[i + 1]: 400 offices plus the
    // caption row at index 0 make 401.
    ASSERT_EQ(offices.size(), 400u);
    const auto& table = GetTabUrzedySkarbowe();
    ASSERT_EQ(GetUrzedySkarboweCount(), 401);
    ASSERT_EQ(table.size(), 401u);
    EXPECT_EQ(table[0].Code, QString());
    EXPECT_EQ(table[0].Description, QStringLiteral("Urzędy skarbowe"));
    EXPECT_EQ(table[0].Kind, 2);
    for (size_t i = 0; i < offices.size(); ++i) {
        SCOPED_TRACE(offices[i].code.toStdString());
        // The list is in code order; the office text is the name alone, without trailing blanks.
        EXPECT_EQ(table[i + 1].Code, offices[i].name);
        EXPECT_EQ(table[i + 1].Description, offices[i].name);
        EXPECT_EQ(table[i + 1].Kind, 0);
        // For this to hold on every row, no two offices may share a name under different codes.
        EXPECT_EQ(FindKodUSByName(offices[i].name), offices[i].code);
    }
    // No accounts or heads in the code list: those lookups stay empty.
    EXPECT_EQ(GetKontaUSCount(), 401);
    EXPECT_EQ(GetTabKontUS()[1].Code, QString());
    EXPECT_EQ(FindKontoByUSName(offices[0].name), QString());
    // Rows without an account must not answer a search for the empty account.
    EXPECT_EQ(FindUSNameByKonto(QString()), QString());
}

TEST(UrzedySkarbowe, AgreesWithTheSharedTableOnCodesAndProvinces)
{
    const auto shared = officesOfSharedTable();
    ASSERT_EQ(shared.size(), 400u);
    QString province;
    int headings = 0;
    // Moves on at office rows alone, so the 16 headings do not shift the pairing with the shared
    // table.
    size_t next = 0;
    const QStringList lines = SplitCp1250Lines(LoadUSADRResources());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList c = SplitUSADRLine(lines[i]);
        // SplitUSADRLine gives a heading nine empty columns, so the province has to be read from
        // the raw line.
        if (c[0].isEmpty()) {
            ASSERT_TRUE(lines[i].startsWith(QStringLiteral("Województwo "))) << lines[i].toStdString();
            // "Województwo " is 12 characters long, so "Województwo śląskie" leaves "śląskie".
            province = lines[i].mid(12);
            ++headings;
            continue;
        }
        ASSERT_LT(next, shared.size());
        EXPECT_EQ(c[0], shared[next].name);
        EXPECT_EQ(c[8], shared[next].code);
        EXPECT_EQ(province, shared[next].province) << shared[next].code.toStdString();
        ++next;
    }
    // ASSERT_LT above catches surplus offices in the resources; this catches offices missing from
    // them.
    EXPECT_EQ(next, shared.size());
    EXPECT_EQ(headings, 16);
}

TEST(UrzedySkarbowe, SplittingKeepsEveryColumnInItsPlace)
{
    // Every case yields nine columns: short lines are padded, and the 10th and 11th values are
    // dropped. Blanks and control characters around a value go too. The literal is broken after
    // \x01 because the b would otherwise be read as a further hex digit.
    const struct {
        QString line;
        QStringList columns;
    } cases[] = {
        {"Województwo śląskie", {"", "", "", "", "", "", "", "", ""}},
        {"", {"", "", "", "", "", "", "", "", ""}},
        {"\tul. X", {"", "ul. X", "", "", "", "", "", "", ""}},
        {"US\t\t\t\t\t\t\t\t0202", {"US", "", "", "", "", "", "", "", "0202"}},
        {" US \t a \t\x01" "b\r\tc", {"US", "a", "b", "c", "", "", "", "", ""}},
        {"1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitUSADRLine(c.line), c.columns) << c.line.toStdString();
}

TEST(UrzedySkarbowe, TablesAndLookupsOnCompleteRows)
{
    const TUSTables t = fixtureTables();
    const QString first = QStringLiteral("Urząd Skarbowy 59-700 Bolesławiec ul. Garncarska 10");
    const QString second = QStringLiteral("Urząd Skarbowy 59-700 Bolesławiec ul. Zapasowa 2");
    const QString third = QStringLiteral("Pierwszy Urząd Skarbowy 40-001 Katowice ul. Testowa 1");
    ASSERT_EQ(t.Urzedy().size(), 4u);
    EXPECT_EQ(t.Urzedy()[1].Description, first);
    EXPECT_EQ(t.Urzedy()[3].Code, third);
    ASSERT_EQ(t.KontaUS().size(), 4u);
    EXPECT_EQ(t.KontaUS()[0].Description, QStringLiteral("Konta urzędów skarbowych"));
    // Here the code is the account and the description the office text, whereas in Urzedy() the
    // office text serves as both.
    EXPECT_EQ(t.KontaUS()[2].Code, QStringLiteral("10101674000433222"));
    EXPECT_EQ(t.KontaUS()[2].Description, second);

    // The office listed twice answers with its first text.
    EXPECT_EQ(t.FindUSNameByKonto(QStringLiteral("10101674000433222")), first);
    // One digit short of a listed account: a matching beginning is not enough.
    EXPECT_EQ(t.FindUSNameByKonto(QStringLiteral("1010167400043322")), QString());
    EXPECT_EQ(t.FindUSNameByKonto(QString()), QString());
    EXPECT_EQ(t.FindNaczelnikByKonto(QStringLiteral("10101674000433222")),
              QStringLiteral("Naczelnik Urzędu Skarbowego w Bolesławcu"));
    // The third office names no head, so its account has none.
    EXPECT_EQ(t.FindNaczelnikByKonto(QStringLiteral("11112222333344445")), QString());
    // Names are compared without regard to case, Polish letters included.
    EXPECT_EQ(t.FindKontoByUSName(QStringLiteral("urząd skarbowy 59-700 bolesławiec ul. zapasowa 2")),
              QStringLiteral("10101674000433222"));
    EXPECT_EQ(t.FindKontoByNaczelnik(QStringLiteral("NACZELNIK URZĘDU SKARBOWEGO W BOLESŁAWCU")),
              QStringLiteral("10101674000433222"));
    EXPECT_EQ(t.FindKontoByNaczelnik(QStringLiteral("Naczelnik")), QString());

    EXPECT_EQ(t.FindKodUSByName(QStringLiteral("PIERWSZY URZĄD SKARBOWY 40-001 KATOWICE UL. TESTOWA 1")),
              QStringLiteral("2471"));
    // Blanks do not count either: some are left out here and one is added at the end.
    EXPECT_EQ(t.FindKodUSByName(QStringLiteral("pierwszyurząd skarbowy40-001 Katowice ul.Testowa 1 ")),
              QStringLiteral("2471"));
    EXPECT_EQ(t.FindKodUSByName(QStringLiteral("Urząd Skarbowy w Katowicach")), QString());
}

TEST(UrzedySkarbowe, ResourcesJoinAcrossPiecesAndEndAtNul)
{
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // The last row is cut inside its code: "02" here and "01" at the start of USADR_2 must join to
    // "0201".
    write("USADR_1", "nazwa\r\nUS\t\t\t\t\t\t\t\t02");
    // The bytes a3 f3 d 9f are "Łódź" in CP1250. The zero byte ends this piece but not the
    // reading, as USADR_3 still counts.
    write("USADR_2", QByteArray("01\r\n\xa3\xf3" "d\x9f\t\t\t\t\t\t\t\t1001\r\n") + '\0' + "ignored\t\t\t\t\t\t\t\t9999\r\n");
    write("USADR_3", "Third\t\t\t\t\t\t\t\t1002");
    // There is no USADR_4, so reading stops before this piece. The four rows expected below are
    // the caption, US, Łódź and Third.
    write("USADR_5", "after a gap\t\t\t\t\t\t\t\t9998");
    const TUSTables t(SplitCp1250Lines(LoadUSADRResources(dir.path() + u'/')));
    ASSERT_EQ(t.Urzedy().size(), 4u);
    EXPECT_EQ(t.FindKodUSByName(QStringLiteral("US")), QStringLiteral("0201"));
    EXPECT_EQ(t.FindKodUSByName(QStringLiteral("ŁÓDŹ")), QStringLiteral("1001"));
    EXPECT_EQ(t.FindKodUSByName(QStringLiteral("Third")), QStringLiteral("1002"));

    // Without resources: caption rows only, empty answers.
    const TUSTables none(SplitCp1250Lines(LoadUSADRResources(dir.path() + QStringLiteral("/missing/"))));
    EXPECT_EQ(none.Urzedy().size(), 1u);
    EXPECT_EQ(none.KontaUS().size(), 1u);
    EXPECT_EQ(none.FindKodUSByName(QStringLiteral("US")), QString());
}

TEST(UrzedySkarbowe, ReadersDuringTheBackgroundBuildSeeTheFinishedTables)
{
    StartUrzedySkarbowe();
    std::vector<std::thread> readers;
    // Both vectors get their full size before the threads start and each thread writes its own
    // element, so no lock is needed; the results are read after the joins.
    std::vector<int> counts(4, 0);
    std::vector<QString> codes(4);
    for (size_t i = 0; i < 4; ++i)
        readers.emplace_back([&, i] {
            counts[i] = GetUrzedySkarboweCount();
            codes[i] = FindKodUSByName(QStringLiteral("Urząd Skarbowy w Bolesławcu"));
        });
    for (auto& r : readers)
        r.join();
    StopUrzedySkarbowe();
    StartUrzedySkarbowe(); // already built: nothing to do
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(counts[i], 401);
        EXPECT_EQ(codes[i], QStringLiteral("0202"));
    }
    // The tables must still answer after StopUrzedySkarbowe and the second start.
    EXPECT_EQ(GetUrzedySkarboweCount(), 401);
}
