// One store of print profiles for both print windows: a profile the own window (or printexport)
// stored is in the layout library's list of a program started afterwards, a profile made in
// the library's window is in the own window's list, the library's profiles of earlier versions
// are moved in with their data, a deletion in either window is one, and a choice made in one
// window is not the other's. A damaged store reads without a crash.

#include "base/ApliParams.h"
#include "printing/PrintProfileStore.h"
#include "printing/PrintSettingsText.h"
#include "printing/StoredTexts.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kList = QStringLiteral("PrintProfiles\\List");
const QString kLibrary = QStringLiteral("PrinterParams_0");

std::unique_ptr<TApliParams> Store()
{
    auto p = std::make_unique<TApliParams>();
    p->ProductName = QStringLiteral("PROFILESTORETEST");
    p->LoadParams(false);
    return p;
}

QString hex(const QString& Text)
{
    return QString::fromLatin1(Text.toUtf8().toHex().toUpper());
}

QString unhex(const QString& Hex)
{
    return QString::fromUtf8(QByteArray::fromHex(Hex.toLatin1()));
}

// The library's list as it reads it: id -> items (SelectID -> its value).
std::map<QString, QStringList> libraryList(TApliParams& P)
{
    std::map<QString, QStringList> out;
    const std::optional<QString> text = PrintProfileStore::LoadLibraryValue(P, QStringLiteral("ProfileList"));
    if (!text)
        return out;
    for (const QString& line : unhex(*text).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        out[line.left(eq)] = line.left(eq) == QLatin1String("SelectID") ? QStringList{line.mid(eq + 1)}
                                                                        : SettingsCommaLines(line.mid(eq + 1));
    }
    return out;
}

QString machine(TApliParams& P, const QString& Section, const QString& Key)
{
    P.SetSectionScope(Section, 1);
    return P.GetSectionValue(Section, Key).toString();
}

void setMachine(TApliParams& P, const QString& Section, const QString& Key, const QString& Value)
{
    P.SetSectionScope(Section, 1);
    P.SetSectionValue(Section, Key, Value);
}

class PrintProfileStoreTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    void clear()
    {
        auto p = Store();
        p->SetSectionScope(QStringLiteral("PrintProfiles"), 1);
        p->DeleteSection(QStringLiteral("PrintProfiles"));
        p->DeleteSection(kLibrary);
        p->SaveParams(false);
    }
};

TEST_F(PrintProfileStoreTest, AProfileOfTheOwnWindowIsOfferedByTheLibraryAfterARestart)
{
    {
        // as the own window and printexport --profile store one
        auto p = Store();
        setMachine(*p, kList, QStringLiteral("77-1.5-1"), QStringLiteral("Dwie strony na arkuszu"));
        setMachine(*p, QStringLiteral("PrintProfiles\\77-1.5-1"), QStringLiteral("SelectPrinter"), QStringLiteral("Biuro"));
        setMachine(*p, QStringLiteral("PrintProfiles"), QStringLiteral("Select"), QStringLiteral("77-1.5-1"));
        p->SaveParams(false);
    }
    auto p = Store();
    const auto list = libraryList(*p);
    ASSERT_TRUE(list.count(QStringLiteral("77-1.5-1")));
    const QStringList& items = list.at(QStringLiteral("77-1.5-1"));
    EXPECT_EQ(LineValue(items, QStringLiteral("NAME")), QStringLiteral("Dwie strony na arkuszu"));
    EXPECT_EQ(LineValue(items, QStringLiteral("CN")), QStringLiteral("TTARVIKLIBPrinter"));
    EXPECT_EQ(LineValue(items, QStringLiteral("PID")), QStringLiteral("Biuro"));
    // offered, not chosen: the own window's choice is not the library's
    EXPECT_FALSE(list.count(QStringLiteral("SelectID")));
    // nothing of the library's is stored for it: its defaults on that printer
    EXPECT_FALSE(PrintProfileStore::LoadLibraryValue(*p, QStringLiteral("77-1.5-1")));
    // a profile on the PDF printer is the library's PDF class
    setMachine(*p, kList, QStringLiteral("pdf"), QStringLiteral("Do PDF"));
    setMachine(*p, QStringLiteral("PrintProfiles\\pdf"), QStringLiteral("SelectPrinter"), QStringLiteral("WPPDFPrinter"));
    EXPECT_EQ(LineValue(libraryList(*p).at(QStringLiteral("pdf")), QStringLiteral("CN")), QStringLiteral("TTARVIKLIBPDFPrinter"));
}

TEST_F(PrintProfileStoreTest, AProfileOfTheLibraryIsInTheOneListWithItsData)
{
    auto p = Store();
    ASSERT_FALSE(PrintProfileStore::LoadLibraryValue(*p, QStringLiteral("ProfileList")));
    // as the library stores a new profile: its data first, then the list naming it
    const QString data = hex(QStringLiteral("PID=Biuro\r\nPDID=1\r\nCN=2")) + QStringLiteral(",00FF");
    PrintProfileStore::SaveLibraryValue(*p, QStringLiteral("5-2.25-0"), data);
    const QString list = QStringLiteral("WPPDFPrinter=\r\nBiuro=HD=1\r\n5-2.25-0=\"NAME=Mój profil\",CN=TTARVIKLIBPrinter,PID=Biuro\r\n"
                                        "SelectID=5-2.25-0");
    PrintProfileStore::SaveLibraryValue(*p, QStringLiteral("ProfileList"), hex(list));

    EXPECT_EQ(machine(*p, kList, QStringLiteral("5-2.25-0")), QStringLiteral("Mój profil"));
    EXPECT_EQ(machine(*p, QStringLiteral("PrintProfiles\\5-2.25-0"), QStringLiteral("SelectPrinter")), QStringLiteral("Biuro"));
    // the library's choice and the printers' own profiles stay the library's
    EXPECT_EQ(machine(*p, QStringLiteral("PrintProfiles"), QStringLiteral("Select")), QString());
    const QString kept = unhex(DecodeStoredText(p->GetSectionValue(kLibrary, QStringLiteral("ProfileList")).toString()));
    EXPECT_EQ(kept, QStringLiteral("WPPDFPrinter=\r\nBiuro=HD=1\r\nSelectID=5-2.25-0"));
    EXPECT_FALSE(p->GetSectionValue(kLibrary, QStringLiteral("5-2.25-0")).isValid());
    p->SaveParams(false);

    auto q = Store();
    EXPECT_EQ(PrintProfileStore::LoadLibraryValue(*q, QStringLiteral("5-2.25-0")), data);
    EXPECT_EQ(unhex(*PrintProfileStore::LoadLibraryValue(*q, QStringLiteral("ProfileList"))), list);
    // renamed in the own window: the library reads the new name
    setMachine(*q, kList, QStringLiteral("5-2.25-0"), QStringLiteral("Nowa nazwa"));
    EXPECT_EQ(LineValue(libraryList(*q).at(QStringLiteral("5-2.25-0")), QStringLiteral("NAME")), QStringLiteral("Nowa nazwa"));
}

TEST_F(PrintProfileStoreTest, ProfilesOfAnEarlierVersionAreMovedInAndNothingIsLost)
{
    {
        auto p = Store();
        const QString old = QStringLiteral("Biuro=\r\n1-1.5-1=NAME=Stary,CN=TTARVIKLIBPDFPrinter,PID=WPPDFPrinter\r\n"
                                           "a\\b=NAME=Ukośnik,CN=TTARVIKLIBPrinter,PID=Biuro\r\nSelectID=1-1.5-1");
        p->SetSectionValue(kLibrary, QStringLiteral("ProfileList"), EncodeStoredText(hex(old), false));
        p->SetSectionValue(kLibrary, QStringLiteral("1-1.5-1"), QStringLiteral("4443"));
        p->SetSectionValue(kLibrary, QStringLiteral("Biuro"), QStringLiteral("4142"));
        p->SaveParams(false);
    }
    auto p = Store();
    const auto list = libraryList(*p);
    // every profile is still offered, the same way, and still chosen
    EXPECT_EQ(list.at(QStringLiteral("1-1.5-1")),
              (QStringList{"NAME=Stary", "CN=TTARVIKLIBPDFPrinter", "PID=WPPDFPrinter"}));
    EXPECT_EQ(list.at(QStringLiteral("a\\b")), (QStringList{"NAME=Ukośnik", "CN=TTARVIKLIBPrinter", "PID=Biuro"}));
    EXPECT_EQ(list.at(QStringLiteral("SelectID")), QStringList{"1-1.5-1"});
    EXPECT_EQ(PrintProfileStore::LoadLibraryValue(*p, QStringLiteral("1-1.5-1")), QStringLiteral("4443"));
    EXPECT_EQ(PrintProfileStore::LoadLibraryValue(*p, QStringLiteral("Biuro")), QStringLiteral("4142"));
    // moved into the one list, but an id that cannot name a section stays where it was
    EXPECT_EQ(machine(*p, kList, QStringLiteral("1-1.5-1")), QStringLiteral("Stary"));
    EXPECT_FALSE(p->GetSectionValue(kLibrary, QStringLiteral("1-1.5-1")).isValid());
    EXPECT_TRUE(unhex(DecodeStoredText(p->GetSectionValue(kLibrary, QStringLiteral("ProfileList")).toString()))
                    .contains(QStringLiteral("a\\b=")));
}

TEST_F(PrintProfileStoreTest, ADeletionInTheLibraryIsOneButAProfileItNeverSawStays)
{
    auto p = Store();
    setMachine(*p, kList, QStringLiteral("7-1-1"), QStringLiteral("Do usunięcia"));
    setMachine(*p, QStringLiteral("PrintProfiles\\7-1-1\\Biuro"), QStringLiteral("PIT37_18"), QStringLiteral("FPP=0"));
    ASSERT_TRUE(libraryList(*p).count(QStringLiteral("7-1-1")));
    // stored meanwhile (the own window), after the library read the list
    setMachine(*p, kList, QStringLiteral("8-1-1"), QStringLiteral("Nowszy"));
    PrintProfileStore::SaveLibraryValue(*p, QStringLiteral("ProfileList"), hex(QStringLiteral("WPPDFPrinter=\r\nSelectID=WPPDFPrinter")));
    EXPECT_FALSE(p->GetSectionValue(kList, QStringLiteral("7-1-1")).isValid());
    EXPECT_FALSE(p->GetSectionValue(QStringLiteral("PrintProfiles\\7-1-1\\Biuro"), QStringLiteral("PIT37_18")).isValid());
    EXPECT_EQ(machine(*p, kList, QStringLiteral("8-1-1")), QStringLiteral("Nowszy"));
}

TEST_F(PrintProfileStoreTest, ADamagedStoreReadsWithoutACrash)
{
    const QStringList lists = {
        QStringLiteral("zz"), QStringLiteral("4"), hex(QStringLiteral("=\r\n==\r\nbez znaku\r\n")),
        hex(QStringLiteral("x=\"NAME=bez końca,CN=TTARVIKLIBPrinter")), hex(QStringLiteral("x=CN=Nieznana,NAME=")),
        hex(QStringLiteral("List=NAME=a,CN=TTARVIKLIBPrinter\r\nProfileList=NAME=b,CN=TTARVIKLIBPrinter\r\n ~x=NAME= c ,CN=X")),
        QString::fromUtf8("\xC5\xBC\x01"), QString(),
    };
    for (const QString& stored : lists) {
        SCOPED_TRACE(stored.toStdString());
        auto p = Store();
        p->SetSectionValue(kLibrary, QStringLiteral("ProfileList"), stored);
        setMachine(*p, kList, QStringLiteral("ok"), QStringLiteral("Dobry"));
        setMachine(*p, kList, QStringLiteral("a\\b"), QStringLiteral("zły"));
        setMachine(*p, QStringLiteral("PrintProfiles\\ok"), QStringLiteral("Library"), stored);
        const auto list = libraryList(*p);
        // the good profile is offered whatever else the store holds
        ASSERT_TRUE(list.count(QStringLiteral("ok")));
        EXPECT_EQ(LineValue(list.at(QStringLiteral("ok")), QStringLiteral("NAME")), QStringLiteral("Dobry"));
        // an id that cannot name a section of the store is not offered from it
        EXPECT_FALSE(list.count(QStringLiteral("a\\b")));
        // and the list read stores back as it was read
        const std::optional<QString> text = PrintProfileStore::LoadLibraryValue(*p, QStringLiteral("ProfileList"));
        ASSERT_TRUE(text);
        PrintProfileStore::SaveLibraryValue(*p, QStringLiteral("ProfileList"), *text);
        EXPECT_EQ(PrintProfileStore::LoadLibraryValue(*p, QStringLiteral("ProfileList")), text);
        p->SetSectionScope(QStringLiteral("PrintProfiles"), 1);
        p->DeleteSection(QStringLiteral("PrintProfiles"));
        p->DeleteSection(kLibrary);
    }
}

}  // namespace
