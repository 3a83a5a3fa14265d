/*
 * Checks how TSpisOPP loads a list of organisations, orders and filters it, and prints it as HTML
 * pages. Test data is text turned into Cp1250 and compressed with zlib; it goes straight to
 * FromListData, or into a LISTA_OPP file in a folder that the constructor reads. The results are
 * then compared through the getters, GetListPage and OppListItems. The random source, the edition
 * settings and the added KRS numbers live outside the list object, so each test first makes an
 * OppSetting, which replaces them and puts them back when the test ends.
 */
#include "tables/SpisOPP.h"
#include "tables/DeclarationPackages.h"

#include "TestSupport.h"
#include "base/Cp1250.h"
#include "base/QelError.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>

#include <zlib.h>

namespace {

QByteArray zlibCompress(const QByteArray& raw)
{
    // compress2 needs room for the worst case, which compressBound gives. It then overwrites size
    // with the length really used, and the buffer is cut to that, so no zero bytes trail the
    // stream.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(raw.constData()), static_cast<uLong>(raw.size()), 9),
              Z_OK);
    out.resize(static_cast<qsizetype>(size));
    return out;
}

QByteArray cp1250(const QString& text)
{
    // A character that Cp1250 cannot hold fails the test here, not later as a puzzling difference
    // in a name.
    bool ok = false;
    const QByteArray bytes = WideToCp1250(text, &ok);
    EXPECT_TRUE(ok);
    return bytes;
}

QString fixtureText(const char* name)
{
    // Fixtures are read as UTF-8; listData converts them to Cp1250 before compressing. A file that
    // does not open is reported by name, but the helper still returns, with an empty text.
    QFile f(FixturePath(QStringLiteral("opp/") + QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll());
}

QByteArray listData(const char* fixture)
{
    return zlibCompress(cp1250(fixtureText(fixture)));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // ASSERT_TRUE leaves only this helper, so the calling test goes on after a failure. The file
    // is closed when f goes out of scope, so the bytes are on disk before the caller loads a list
    // from the folder.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Installs edition settings, a scripted random source and added KRS numbers for one test.
struct OppSetting {
    // Points into the source handed over to InstallRandomSource and does not own it. Use it only
    // while this setting lives, to queue the numbers to be drawn.
    QueuedRandom* random;
    std::unique_ptr<TRandomSource> previous;
    std::function<TOppEdition()> previousEdition;
    explicit OppSetting(TOppEdition edition = {})
    {
        auto r = std::make_unique<QueuedRandom>();
        random = r.get();
        previous = InstallRandomSource(std::move(r));
        previousEdition = SetOppEditionSource([edition] { return edition; });
    }
    // Puts back both sources and empties the added KRS numbers. Without the clearing, 0000000003
    // added by one test would show its hidden entry in the next and change the expected counts
    // there.
    ~OppSetting()
    {
        InstallRandomSource(std::move(previous));
        SetOppEditionSource(std::move(previousEdition));
        AddedOppKrs().clear();
    }
};

QStringList krsOf(const TSpisOPP& list)
{
    // The numbers are collected by position, so a comparison checks the order of the lines as well
    // as which ones are there.
    QStringList krs;
    for (int i = 0; i < list.GetLines().size(); ++i)
        krs.append(list.GetKRS(i));
    return krs;
}

QString entryLine(int id, const QString& name)
{
    // The id is padded with zeros to ten digits to make the KRS: id 7 gives 7,0000000007,"name".
    // The name is filled in last, so a percent sign in it is not taken for a placeholder.
    return QStringLiteral("%1,%2,\"%3\",,,Miasto,,,,,,,,,,,,,,").arg(id).arg(id, 10, 10, QLatin1Char('0')).arg(name);
}

} // namespace

TEST(SpisOPP, ShipsAnEmptyListThatAFileBesideTheProgramReplaces)
{
    OppSetting setting;
    const TSpisOPP own(TestRootDir() + QStringLiteral("/no-module"));
    EXPECT_FALSE(own.IsModuleLoaded());
    EXPECT_TRUE(own.GetLines().isEmpty());
    EXPECT_EQ(own.GetNazwa(0), QString());
    // An empty KRS must give -1, although GetKRS also answers with an empty text for a position
    // outside the list.
    EXPECT_EQ(own.IndexOfKRS(QString()), -1);
    EXPECT_TRUE(own.GetListPage(1, false).contains(QStringLiteral("Wybrane Organizacje Pożytku Publicznego")));

    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("LISTA_OPP")), listData("lista.txt"));
    const TSpisOPP module(dir.path());
    EXPECT_TRUE(module.IsModuleLoaded());
    // Entry 3 is hidden.
    EXPECT_EQ(module.GetLines().size(), 5);
}

TEST(SpisOPP, FieldsOfAnEntry)
{
    OppSetting setting;
    const auto list = TSpisOPP::FromListData(listData("lista.txt"));
    AddedOppKrs().append(QStringLiteral("0000000003"));
    // The list was loaded before 0000000003 was added. Changing the filter to x and back makes it
    // choose its lines again, so the hidden entry joins the other five.
    list->SetFilter(QStringLiteral("x"));
    list->SetFilter(QString());
    ASSERT_EQ(list->GetLines().size(), 6);

    const int first = list->IndexOfKRS(QStringLiteral("0000000001"));
    ASSERT_GE(first, 0);
    EXPECT_EQ(list->GetNazwa(first), QStringLiteral("Fundacja Testowa \"Pierwsza\", Kraków"));
    EXPECT_EQ(list->GetCelSzczegolowy(first), QStringLiteral("Cel pierwszy"));
    EXPECT_EQ(list->IndexOfId(1), first);
    EXPECT_EQ(list->IndexOfId(99), -1);

    const struct {
        const char* krs;
        int weight;
        QString hta;
    } cases[] = {
        {"0000000001", 3, ""},         // weight given
        {"0000000002", 1, "drugie.hta"}, // empty weight; ".hta" added
        {"0000000003", 1, ""},         // weight not a number
        {"0000000005", 0, ""},         // weight 0 stands
        {"0000000006", 1, ""},         // line ends before the weight
    };
    for (const auto& c : cases) {
        const int i = list->IndexOfKRS(QLatin1String(c.krs));
        // Stops before the weight is read: position -1 has weight 1, so a missing entry would
        // otherwise pass in the rows that expect 1.
        ASSERT_GE(i, 0) << c.krs;
        EXPECT_EQ(list->GetWaga(i), c.weight) << c.krs;
        EXPECT_EQ(list->GetHTAFileName(i), c.hta) << c.krs;
    }
    EXPECT_EQ(list->GetWaga(-1), 1);
    // With six lines the last position is 5, so 6 is the first one past the end.
    EXPECT_EQ(list->GetKRS(6), QString());
    EXPECT_EQ(list->GetHTAFileName(-1), QString());
}

TEST(SpisOPP, FeaturedFirstThenMarkedThenTheRestInDrawnOrder)
{
    {
        // No featured KRS: the "!" entries in stored order, then the drawn ones.
        OppSetting setting;
        // The draws are queued before the list is loaded, so they already decide its order when
        // krsOf reads it. Only the unmarked entries 1, 5 and 6 are moved by them; 2 and 4 stay in
        // front.
        setting.random->numbers = {3, 0, 1};
        const auto list = TSpisOPP::FromListData(listData("lista.txt"));
        EXPECT_EQ(krsOf(*list), QStringList({"0000000002", "0000000004", "0000000006", "0000000001", "0000000005"}));
    }
    {
        // The featured entry leads even without a mark.
        OppSetting setting({QStringLiteral("0000000005"), false});
        setting.random->numbers = {1, 1};
        const auto list = TSpisOPP::FromListData(listData("lista.txt"));
        EXPECT_EQ(krsOf(*list), QStringList({"0000000005", "0000000002", "0000000004", "0000000001", "0000000006"}));
    }
}

TEST(SpisOPP, SearchWords)
{
    OppSetting setting;
    const auto list = TSpisOPP::FromListData(listData("lista.txt"));
    const struct {
        QString search;
        QStringList krs;
    } cases[] = {
        {"", {"0000000002", "0000000004", "0000000001", "0000000005", "0000000006"}},
        {"łódź", {}}, // only the hidden entry is in Łódź
        {"gdańsk sopot", {"0000000004", "0000000005"}},
        {"\"gdańsk sopot\"", {}},
        {"\"koło piąte\"", {"0000000005"}},
        {"0000000001", {"0000000001"}},
        {",nic", {"0000000002", "0000000004", "0000000001", "0000000005", "0000000006"}},
        {"nic,,", {}},
    };
    for (const auto& c : cases) {
        // All rows use the same list, so each filter must replace the one before it: rows that
        // find nothing are followed by rows that find entries again.
        list->SetFilter(c.search);
        EXPECT_EQ(krsOf(*list), c.krs) << c.search.toStdString();
    }
    AddedOppKrs().append(QStringLiteral("0000000003"));
    // Written in capitals to show that case is ignored for Polish letters too. The same word found
    // nothing above, while the entry was still hidden.
    list->SetFilter(QStringLiteral("ŁÓDŹ"));
    EXPECT_EQ(krsOf(*list), QStringList({"0000000003"}));
}

TEST(SpisOPP, DamagedListsStopWithAPolishMessage)
{
    OppSetting setting;
    const QByteArray good = listData("lista.txt");
    // Three kinds of damage: text that was never compressed, a stream cut in half, and no data at
    // all. Each must end in EQelError; a list that loads is reported in hex, as its bytes may not
    // be printable.
    for (const QByteArray& bad : {QByteArray("1,0000000001,plain text"), good.left(good.size() / 2), QByteArray()}) {
        try {
            TSpisOPP::FromListData(bad);
            ADD_FAILURE() << "accepted " << bad.toHex().toStdString();
        } catch (const EQelError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Lista organizacji pożytku publicznego")));
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("jest uszkodzona.")));
        }
    }
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("LISTA_OPP")), "not a list");
    try {
        TSpisOPP list(dir.path());
        ADD_FAILURE();
    } catch (const EQelError& e) {
        // For a list read from a folder the message must name the full path of the file, so the
        // user can tell which one is damaged.
        EXPECT_TRUE(e.message().contains(dir.filePath(QStringLiteral("LISTA_OPP")))) << e.message().toStdString();
    }
}

TEST(SpisOPP, PageQuotesListTextsAsTextOnly)
{
    OppSetting setting;
    const auto list = TSpisOPP::FromListData(listData("wstrzykniecia.txt"));
    // Choosing and viewing build their pages differently, so the quoting is checked in both modes.
    for (const bool viewOnly : {false, true}) {
        const QString page = list->GetListPage(1, viewOnly);
        EXPECT_FALSE(page.contains(QStringLiteral("<script>"))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("&lt;b&gt; &lt;i&gt;")));
        EXPECT_FALSE(page.contains(QStringLiteral("<tel>")));
        EXPECT_FALSE(page.contains(QStringLiteral("\" onmouseover")));
        EXPECT_TRUE(page.contains(QStringLiteral("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; Co")));
        EXPECT_TRUE(page.contains(QStringLiteral("<img src=\"res://&lt;logo&gt;\">")));
        // A web address without "http:" gets it, so no other scheme can be linked.
        EXPECT_TRUE(page.contains(QStringLiteral("href=\"http://javascript:alert(1)\"")));
        // The e-mail address is one recipient, never headers or attachments.
        EXPECT_TRUE(page.contains(QStringLiteral("href=\"mailto:a@b.test%3Fattach%3D%2Fetc%2Fpasswd\"")));
        // The link carries the KRS of the entry, not its position on the page.
        EXPECT_TRUE(page.contains(QStringLiteral("href=\"cmd://OpenHTA.0000000007\"")));
    }
    // Resource names from the list never reach outside the module.
    EXPECT_FALSE(list->ReadResource(QStringLiteral("../LISTA_OPP")).has_value());
    EXPECT_FALSE(list->ReadModuleResource(QStringLiteral("/etc/passwd")).has_value());
    // A plain name still gives data, which shows that the two refusals above come from the paths
    // in the names and not from a reader that finds nothing.
    EXPECT_TRUE(list->ReadModuleResource(QStringLiteral("LISTA_OPP")).has_value());
}

TEST(SpisOPP, PagesOfFiftyWithPager)
{
    OppSetting setting;
    QStringList lines;
    for (int id = 1; id <= 120; ++id)
        lines.append(entryLine(id, QStringLiteral("Organizacja %1").arg(id)));
    // 120 entries make pages of 50, 50 and 20, so page 3 holds entries 101 to 120.
    const auto list = TSpisOPP::FromListData(zlibCompress(cp1250(lines.join(QStringLiteral("\r\n")))));
    // The scripted source always draws 0, so the stored order stays.
    const QString first = list->GetListPage(1, false);
    const QString last = list->GetListPage(3, false);
    EXPECT_EQ(first.count(QStringLiteral("<b>KRS:</b>")), 50);
    EXPECT_EQ(last.count(QStringLiteral("<b>KRS:</b>")), 20);
    EXPECT_TRUE(last.contains(QStringLiteral("Organizacja 101<")));
    EXPECT_TRUE(last.contains(QStringLiteral("Organizacja 120<")));
    // The closing "<" marks the end of the name; without it a shorter number would also match
    // inside a longer one, as 10 does in 100.
    EXPECT_FALSE(last.contains(QStringLiteral("Organizacja 100<")));
    // Pager twice: around the list.
    EXPECT_EQ(first.count(QStringLiteral("<td>\n&lt;&lt;Poprzednia</td>")), 2);
    EXPECT_EQ(first.count(QStringLiteral("<a href=\"cmd://page?2\">Następna>></a>")), 2);
    EXPECT_EQ(first.count(QStringLiteral("<strong><big>1</big></strong>")), 2);
    EXPECT_EQ(last.count(QStringLiteral("<a href=\"cmd://page?2\">&lt;&lt;Poprzednia</a>")), 2);
    EXPECT_EQ(last.count(QStringLiteral("<td>\nNastępna>></td>")), 2);
    // A page past the end shows no entries.
    for (const int page : {4, INT_MAX, 0, INT_MIN})
        EXPECT_EQ(list->GetListPage(page, false).count(QStringLiteral("<b>KRS:</b>")), page > 0 ? 0 : 50) << page;
}

TEST(SpisOPP, PageModesAndEntryRows)
{
    OppSetting setting({QStringLiteral("0000000002"), false});
    QTemporaryDir dir;
    QStringList lines = {
        // logo beside the name, web address with its own scheme, long e-mail
        "1,0000000001,Jeden,,,,,adres.bardzo.dlugi@organizacja.example,HTTP://www.example.org,,logo1,250",
        // logo in its own row, description, web address to shorten
        "2,0000000002,Dwa,,,,,,www.bardzo-dluga-nazwa-organizacji.example/strona,opis2,logo2,251",
    };
    writeFile(dir.filePath(QStringLiteral("LISTA_OPP")), zlibCompress(cp1250(lines.join(u'\n'))));
    // The description is named by the tenth field of the second line and lies in the folder as a
    // compressed file of its own, like the list.
    writeFile(dir.filePath(QStringLiteral("opis2")), zlibCompress("<font SIZE=\"5\">Opis</font>"));
    TSpisOPP list(dir.path());
    // The featured entry comes first although it is stored second.
    ASSERT_EQ(list.GetKRS(0), QStringLiteral("0000000002"));

    const QString choose = list.GetListPage(1, false);
    EXPECT_TRUE(choose.contains(QStringLiteral("<b>Aby wybrać OPP, kliknij na jej nazwie.</b>")));
    EXPECT_TRUE(choose.contains(QStringLiteral("<a href=\"cmd://idOPP.1\"><u>Jeden</u><br></a>")));
    EXPECT_TRUE(choose.contains(QStringLiteral("<td valign=\"center\">\n<img src=\"res://logo1\"></td>")));
    EXPECT_TRUE(choose.contains(QStringLiteral("<td align=\"center\" colspan=\"2\">\n<p align=\"center\">"
                                               "<img src=\"res://logo2\"></p>")));
    // The description keeps its HTML, unlike the texts of the list, but loses the font size,
    // whatever the case of the attribute name.
    EXPECT_TRUE(choose.contains(QStringLiteral("<p><font >Opis</font></p>\n<p><a href=\"cmd://idOPP.2\">")));
    EXPECT_TRUE(choose.contains(QStringLiteral("<a href=\"HTTP://www.example.org\">www.example.org</a>")));
    EXPECT_TRUE(choose.contains(QStringLiteral("<a href=\"http://www.bardzo-dluga-nazwa-organizacji.example/strona\">"
                                               "www.bardzo-dluga-nazwa...</a>")));
    EXPECT_TRUE(choose.contains(QStringLiteral(">adres.bardzo.dlugi@org...</a>")));

    const QString view = list.GetListPage(1, true);
    EXPECT_FALSE(view.contains(QStringLiteral("cmd://idOPP")));
    EXPECT_TRUE(view.contains(QStringLiteral("<b>Spis wybranych Organizacji Pożytku Publicznego</b>")));
    EXPECT_TRUE(view.contains(QStringLiteral("Spis jest także dostępny w wypełnianej deklaracji w polu na nazwę OPP.")));

    list.SetShowKRS(QStringLiteral("0000000001"));
    const QString alone = list.GetListPage(1, false);
    EXPECT_EQ(alone.count(QStringLiteral("<b>KRS:</b>")), 1);
    EXPECT_TRUE(alone.contains(QStringLiteral("<b>KRS:</b> 0000000001")));
    EXPECT_FALSE(alone.contains(QStringLiteral("cellspacing=\"6\"")));
    // Lifts the restriction to one KRS, so that the single entry expected below can come only from
    // the exclusive edition.
    list.SetShowKRS(QString());

    // The list is already loaded, so the page must ask for the edition each time it is built. The
    // replaced source is dropped here; OppSetting still holds the one from before the test and
    // restores that.
    SetOppEditionSource([] { return TOppEdition{QStringLiteral("0000000002"), true}; });
    const QString exclusive = list.GetListPage(1, false);
    EXPECT_EQ(exclusive.count(QStringLiteral("<b>KRS:</b>")), 1);
    EXPECT_TRUE(exclusive.contains(QStringLiteral("<h1 align=\"center\">Organizacja Pożytku Publicznego</h1>")));
    EXPECT_FALSE(exclusive.contains(QStringLiteral("Aby wybrać")));
    EXPECT_FALSE(exclusive.contains(QStringLiteral("cellspacing=\"6\"")));
}

TEST(StartPanelPackages, OrganisationListItemsAreEscapedAndSkipThoseOnThePage)
{
    OppSetting setting;
    const auto list = TSpisOPP::FromListData(listData("wstrzykniecia.txt"));
    const QString items = OppListItems(*list, QStringLiteral("<p>strona</p>"), 0);
    EXPECT_FALSE(items.contains(QStringLiteral("<script>"))) << items.toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("<li><a href=\"cmd:spisopp.krs0000000007\">&lt;script&gt;")));
    // An organisation whose KRS already appears in the page text is left out. It is the only one
    // this list offers, so nothing remains.
    EXPECT_EQ(OppListItems(*list, QStringLiteral("KRS 0000000007"), 0), QString());
    const auto plain = TSpisOPP::FromListData(listData("lista.txt"));
    // The last argument limits the number of items: 2 gives two of the five visible entries, while
    // the 0 used above still lists an entry and so does not mean none.
    EXPECT_EQ(OppListItems(*plain, QString(), 2).count(QStringLiteral("<li>")), 2);
}
