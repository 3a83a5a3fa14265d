#include "formmodel/engine/FieldLinks.h"

#include "EngineTestUnit.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/fields/FormulFieldList.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace EngineTest;

namespace {

TEST(FieldLinkListTest, LookUpsIgnoreCaseAndFindTheLineAddedLast)
{
    TFieldLinkList links;
    links.AddLink(QStringLiteral("1"), QStringLiteral("1@NIP_PESEL"));
    links.AddLink(QStringLiteral("7/2"), QStringLiteral("A,B"));
    links.AddLink(QStringLiteral("9"), QStringLiteral("1@nip_pesel"));
    EXPECT_EQ(links.FieldKeyOfLink(QStringLiteral("1@Nip_Pesel")), QStringLiteral("9"));
    EXPECT_EQ(links.LinkNamesOf(QStringLiteral("7/2")), QStringLiteral("A,B"));
    // names are compared as one text
    EXPECT_EQ(links.FieldKeyOfLink(QStringLiteral("B,A")), QString());
    EXPECT_EQ(links.LinkNamesOf(QStringLiteral("8")), QString());
    links.Clear();
    EXPECT_TRUE(links.IsEmpty());
    EXPECT_EQ(links.FieldKeyOfLink(QStringLiteral("A,B")), QString());
}

// The engine asks the line of every field it calculates: the answer follows the keys the
// list holds now (the line added last), also once a key that is not a plain position number
// joins or the list is cleared and filled anew.
TEST(FieldLinkListTest, FieldsFindTheirLinesAsTheKeysChange)
{
    const std::unique_ptr<TFormulData> doc = MakeReturn();
    const auto field = [&doc](const char* Symbol, const char* SubSymbol = "") {
        return doc->FindOrAddField(QString::fromLatin1(Symbol), QString::fromLatin1(SubSymbol), true, nullptr);
    };
    TFieldLinkList links;
    links.AddLink(QStringLiteral("7"), QStringLiteral("A"));
    const struct {
        const char* Symbol;
        const char* SubSymbol;
        int OnlyPositions, WithOtherKeys, Refilled;
    } cases[] = {
        {"7", "", 0, 0, -1},
        {"8", "", -1, -1, -1},
        {"07", "", -1, 1, -1},  // reads as position 7, but is keyed as written
        {"7", "2", -1, 2, -1},
        {"X", "", -1, 3, -1},
        {"300", "", -1, -1, 3},
        {"5000", "", -1, -1, 2},  // beyond the positions of the forms
        {"$A", "", -1, -1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(links.IndexOfField(field(c.Symbol, c.SubSymbol)), c.OnlyPositions) << c.Symbol << "/" << c.SubSymbol;
    links.AddLink(QStringLiteral("07"), QStringLiteral("B"));
    links.AddLink(QStringLiteral("7/2"), QStringLiteral("C"));
    links.AddLink(QStringLiteral("x"), QStringLiteral("D"));
    for (const auto& c : cases)
        EXPECT_EQ(links.IndexOfField(field(c.Symbol, c.SubSymbol)), c.WithOtherKeys) << c.Symbol << "/" << c.SubSymbol;
    links.Clear();
    links.AddLink(QStringLiteral("300"), QStringLiteral("E"));
    links.AddLink(QStringLiteral("5000"), QStringLiteral("F"));
    links.AddLink(QStringLiteral("5000"), QStringLiteral("G"));
    links.AddLink(QStringLiteral("300"), QStringLiteral("H"));
    for (const auto& c : cases)
        EXPECT_EQ(links.IndexOfField(field(c.Symbol, c.SubSymbol)), c.Refilled) << c.Symbol << "/" << c.SubSymbol;
}

// Every return of a large set keeps its list for as long as the set is open: the lists of
// returns alike hold one copy of each link names text, however each list was given it.
TEST(FieldLinkListTest, ListsAlikeHoldOneCopyOfEachLinkNamesText)
{
    TFieldLinkList first, second;
    for (TFieldLinkList* links : {&first, &second}) {
        // texts made anew for each list, as a unit makes them
        links->AddLink(QString::fromLatin1("11"), QString::fromLatin1("1@NAZWISKO"));
        links->AddLink(QString::fromLatin1("6/1"), QString::fromLatin1("1@Metoda,2@Metoda"));
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(first.LinkNamesAt(i).constData(), second.LinkNamesAt(i).constData()) << i;
        EXPECT_EQ(first.UpperLinkNamesAt(i).constData(), second.UpperLinkNamesAt(i).constData()) << i;
        EXPECT_EQ(first.LinkIdAt(i), second.LinkIdAt(i)) << i;
    }
    // each text as it was given, and its upper-cased look-up key
    EXPECT_EQ(first.LinkNamesAt(1), QStringLiteral("1@Metoda,2@Metoda"));
    EXPECT_EQ(first.UpperLinkNamesAt(1), QStringLiteral("1@METODA,2@METODA"));
    EXPECT_EQ(first.LinkNamesOf(QStringLiteral("6/1")), QStringLiteral("1@Metoda,2@Metoda"));
    EXPECT_EQ(first.FieldKeyOfLink(QStringLiteral("1@metoda,2@METODA")), QStringLiteral("6/1"));
    EXPECT_EQ(first.PositionAt(0), 11);
    EXPECT_EQ(first.PositionAt(1), -1);
    first.AddLink(QStringLiteral("12"), QStringLiteral("1@nazwisko"));
    const QStringList upper = first.UpperLinkNames();
    EXPECT_EQ(QSet<QString>(upper.begin(), upper.end()),
              (QSet<QString>{QStringLiteral("1@NAZWISKO"), QStringLiteral("1@METODA,2@METODA")}));
    EXPECT_EQ(upper.size(), 2);
}

class LinkedSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestUnits();
        ResetLog();
        ret = static_cast<TPITFormulCalc*>(manager.CreateCalc(doc.get(), false));
        second = static_cast<TPITFormulCalc*>(manager.CreateCalc(doc2.get(), false));
        att = static_cast<TPITFormulCalc*>(manager.CreateCalc(attDoc.get(), false));
        doc2->SetAlias(QStringLiteral("TEST_1_B"));
        second->SetAliasSymbol(doc2->GetAlias());
    }
    static TFormulField* F(TCustomFormulCalc* Calc, const char* Symbol)
    {
        return Calc->FindField(QString::fromLatin1(Symbol), QString());
    }

    std::unique_ptr<TFormulData> doc = MakeReturn();
    std::unique_ptr<TFormulData> doc2 = MakeReturn();
    std::unique_ptr<TFormulData> attDoc = MakeAttachment();
    TFormulCalcManager manager;
    TPITFormulCalc* ret = nullptr;
    TPITFormulCalc* second = nullptr;
    TPITFormulCalc* att = nullptr;
};

TEST_F(LinkedSetTest, IdentityTypedInOneReturnReachesTheLinkedReturn)
{
    doc->AddLinkedData(doc2.get());
    Edit(manager, F(ret, "1"), QStringLiteral("85010112345"));
    EXPECT_EQ(F(second, "1")->GetValueText(), QStringLiteral("85010112345"));
    Edit(manager, F(second, "2"), QStringLiteral("Nowak"));
    EXPECT_EQ(F(ret, "2")->GetValueText(), QStringLiteral("Nowak"));
    // the edited field keeps its entry
    EXPECT_EQ(F(second, "2")->GetValueText(), QStringLiteral("Nowak"));
}

// A link whose field key is no plain position (a sub-field) finds its partner by the symbols
// of the key.
TEST_F(LinkedSetTest, ASubFieldsLinkIsPulledFromThePartnersSubField)
{
    doc->AddLinkedData(doc2.get());
    TFormulField* own = doc->FindOrAddField(QStringLiteral("7"), QStringLiteral("2"), true, nullptr);
    TFormulField* theirs = doc2->FindOrAddField(QStringLiteral("7"), QStringLiteral("2"), true, nullptr);
    for (TPITFormulCalc* calc : {ret, second}) {
        calc->InitFieldLinks();
        calc->AddLink(QStringLiteral("7/2"), QStringLiteral("1@UWAGI"));
    }
    theirs->SetValue(QStringLiteral("z drugiego zeznania"));
    ret->PullLinks(own);
    EXPECT_EQ(own->GetValueText(), QStringLiteral("z drugiego zeznania"));
}

// The partners a pull reads are kept between edits: they must still follow the set as a
// return joins it, as one leaves it and as a partner's fields change.
TEST_F(LinkedSetTest, PullsFollowTheSetAsReturnsJoinAndLeave)
{
    doc->AddLinkedData(doc2.get());
    Edit(manager, F(ret, "2"), QStringLiteral("Nowak"));
    ASSERT_EQ(F(second, "2")->GetValueText(), QStringLiteral("Nowak"));

    std::unique_ptr<TFormulData> doc3 = MakeReturn();
    doc3->SetAlias(QStringLiteral("TEST_1_C"));
    auto* third = static_cast<TPITFormulCalc*>(manager.CreateCalc(doc3.get(), false));
    third->SetAliasSymbol(doc3->GetAlias());
    doc2->AddLinkedData(doc3.get());
    Edit(manager, F(third, "2"), QStringLiteral("Kowalska"));
    EXPECT_EQ(F(ret, "2")->GetValueText(), QStringLiteral("Kowalska"));
    EXPECT_EQ(F(second, "2")->GetValueText(), QStringLiteral("Kowalska"));

    Edit(manager, F(ret, "1"), QStringLiteral("85010112345"));
    EXPECT_EQ(F(third, "1")->GetValueText(), QStringLiteral("85010112345"));

    doc2->RemoveLinkedData(doc3.get());
    Edit(manager, F(ret, "2"), QStringLiteral("Wiśniewska"));
    EXPECT_EQ(F(second, "2")->GetValueText(), QStringLiteral("Wiśniewska"));
    EXPECT_EQ(F(third, "2")->GetValueText(), QStringLiteral("Kowalska"));

    // an engine that leaves is no partner any more
    TFormulField* thirdName = F(third, "2");
    doc2->AddLinkedData(doc3.get());
    manager.DataDestroyed(doc3.get());
    Edit(manager, F(ret, "2"), QStringLiteral("Zielińska"));
    EXPECT_EQ(F(second, "2")->GetValueText(), QStringLiteral("Zielińska"));
    EXPECT_EQ(thirdName->GetValueText(), QStringLiteral("Kowalska"));
    doc2->RemoveLinkedData(doc3.get());
}

// The engines of a set share each link's holders, while each pull reads them in its own order
// (the relations as seen from its return). Values typed at once into some returns of a chain or
// a star of four, not calculated yet, then one unrelated edit: each return ends with what its
// own pulls read, in that order (as when every pull kept a list of its own).
TEST_F(LinkedSetTest, EachPullReadsTheSharedHoldersInItsOwnOrder)
{
    const struct {
        bool Star;
        const char* Typed;  // the returns, "A" to "D", given a value of their own ("V" and the letter)
        char Edited;
        const char* Expected[4];
    } cases[] = {
        {false, "B", 'C', {"VB", "Nowak", "VB", "VB"}},
        {false, "AC", 'D', {"Nowak", "VC", "Nowak", "VC"}},
        {true, "AB", 'D', {"Nowak", "Nowak", "VA", "VA"}},
        {true, "AD", 'C', {"Nowak", "VA", "VA", "Nowak"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Star ? "star, typed " : "chain, typed ") + c.Typed + ", edited " + c.Edited);
        std::unique_ptr<TFormulData> docs[4];
        TFormulCalcManager set;
        TCustomFormulCalc* calcs[4] = {};
        for (int i = 0; i < 4; ++i) {
            docs[i] = MakeReturn();
            calcs[i] = set.CreateCalc(docs[i].get(), false);
            if (i > 0) {
                docs[i]->SetAlias(QStringLiteral("TEST_1_%1").arg(QChar(u'A' + i)));
                calcs[i]->SetAliasSymbol(docs[i]->GetAlias());
                docs[c.Star ? 0 : i - 1]->AddLinkedData(docs[i].get());
            }
        }
        Edit(set, F(calcs[0], "2"), QStringLiteral("Nowak"));
        Edit(set, F(calcs[3], "10"), QStringLiteral("1"));
        for (const char* r = c.Typed; *r; ++r)
            F(calcs[*r - 'A'], "2")->SetValue(QStringLiteral("V") + QLatin1Char(*r));
        Edit(set, F(calcs[c.Edited - 'A'], "10"), QStringLiteral("2"));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(F(calcs[i], "2")->GetValueText(), QString::fromLatin1(c.Expected[i])) << "return " << char('A' + i);
    }
}

// A pull that found every partner holding its own value passes over a partner nothing has
// written since, also where the fields are empty (no value at all); in a set of eight returns
// or more it passes over the partners any pull of the link found settled in the pass. In chains
// and stars whose pulls found the field empty everywhere, a value typed into any one return
// reaches every return, and so does emptying it again in another.
TEST_F(LinkedSetTest, AValueTypedLaterReachesEveryReturn)
{
    const struct {
        int Count;
        bool Star;
    } sets[] = {{3, false}, {9, false}, {9, true}};
    for (const auto& set : sets) {
        for (const int typedIn : {0, set.Count / 2, set.Count - 1}) {
            SCOPED_TRACE(std::to_string(set.Count) + (set.Star ? " in a star" : " in a chain") + ", typed in return "
                         + std::to_string(typedIn));
            std::vector<std::unique_ptr<TFormulData>> docs;
            TFormulCalcManager manager;
            std::vector<TCustomFormulCalc*> calcs;
            for (int i = 0; i < set.Count; ++i) {
                docs.push_back(MakeReturn());
                calcs.push_back(manager.CreateCalc(docs.back().get(), false));
                if (i > 0) {
                    docs[i]->SetAlias(QStringLiteral("TEST_1_%1").arg(QChar(u'A' + i)));
                    calcs[i]->SetAliasSymbol(docs[i]->GetAlias());
                    docs[set.Star ? 0 : i - 1]->AddLinkedData(docs[i].get());
                }
            }
            const int other = set.Count - 1 - typedIn;
            Edit(manager, F(calcs[0], "10"), QStringLiteral("1"));
            Edit(manager, F(calcs[other], "10"), QStringLiteral("2"));
            ASSERT_FALSE(F(calcs[typedIn], "2")->GetValue().isValid());
            Edit(manager, F(calcs[typedIn], "2"), QStringLiteral("Kraków"));
            for (int i = 0; i < set.Count; ++i)
                EXPECT_EQ(F(calcs[i], "2")->GetValueText(), QStringLiteral("Kraków")) << "return " << i;
            Edit(manager, F(calcs[other], "10"), QStringLiteral("3"));
            Edit(manager, F(calcs[other], "2"), QString());
            for (int i = 0; i < set.Count; ++i)
                EXPECT_EQ(F(calcs[i], "2")->GetValueText(), QString()) << "emptied, return " << i;
        }
    }
}

// A linked field that a calculation writes from another return: in a chain and a star of nine
// whose pulls have found the field empty everywhere, what the ninth return calculates from the
// first return's input reaches every return at each edit of that input (a pull must not pass
// over a holder found settled in an earlier pass: the first return's pull calculates the ninth).
TEST_F(LinkedSetTest, ALinkedValueACalculationWritesReachesEveryReturn)
{
    Log().NinthBorn = true;
    for (const bool star : {false, true}) {
        SCOPED_TRACE(star ? "star" : "chain");
        std::vector<std::unique_ptr<TFormulData>> docs;
        TFormulCalcManager manager;
        std::vector<TCustomFormulCalc*> calcs;
        for (int i = 0; i < 9; ++i) {
            docs.push_back(MakeReturn());
            calcs.push_back(manager.CreateCalc(docs.back().get(), false));
            if (i > 0) {
                docs[i]->SetAlias(QStringLiteral("TEST_1_%1").arg(QChar(u'A' + i)));
                calcs[i]->SetAliasSymbol(docs[i]->GetAlias());
                docs[star ? 0 : i - 1]->AddLinkedData(docs[i].get());
            }
        }
        ASSERT_EQ(docs[0]->GetAlias(), QStringLiteral("TEST_1"));
        Edit(manager, F(calcs[0], "11"), QStringLiteral("1"));
        Edit(manager, F(calcs[4], "11"), QStringLiteral("2"));
        for (const int zloty : {5, 7}) {
            Edit(manager, F(calcs[0], "10"), QString::number(zloty));
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(F(calcs[i], "3")->GetDate(), 40000.0 + zloty) << zloty << " zł, return " << i;
        }
    }
}

// A round keeps what its alias look-ups found, but never past what the set says now: an
// alias a document gave up, or the alias of an engine that left, finds nothing.
TEST_F(LinkedSetTest, AliasLookUpsOfARoundFollowTheSet)
{
    manager.ConnectToMainForm(attDoc.get(), QStringLiteral("TESTZ_1"), doc.get(), false);
    manager.BeginCalc();
    EXPECT_EQ(ret->LookupCalc(QStringLiteral("testz_1")), att);
    EXPECT_EQ(ret->LookupCalc(QStringLiteral("TESTZ_1")), att);
    EXPECT_EQ(ret->LookupCalc(QStringLiteral("TESTZ_2")), nullptr);
    attDoc->SetAlias(QStringLiteral("TESTZ_2"));
    att->SetAliasSymbol(QStringLiteral("TESTZ_2"));
    EXPECT_EQ(ret->LookupCalc(QStringLiteral("TESTZ_1")), nullptr);
    EXPECT_EQ(ret->LookupCalc(QStringLiteral("TESTZ_2")), att);
    att->SetCalcManager(nullptr);
    EXPECT_EQ(ret->LookupCalc(QStringLiteral("TESTZ_2")), nullptr);
    manager.EndCalc();
}

// The same alias text looked up again, as the units do with their literals, still finds what
// the set says now: after a document joins under it, gives it up, and after other aliases
// were remembered in between.
TEST_F(LinkedSetTest, RepeatedLookUpsOfOneAliasTextFollowTheSet)
{
    const QString z1 = QStringLiteral("TESTZ_1");
    const QString z2 = QStringLiteral("TESTZ_2");
    manager.BeginCalc();
    EXPECT_EQ(ret->LookupCalc(z1), nullptr);
    manager.EndCalc();
    manager.ConnectToMainForm(attDoc.get(), z1, doc.get(), false);
    manager.BeginCalc();
    EXPECT_EQ(ret->LookupCalc(z1), att);
    EXPECT_EQ(ret->LookupCalc(z2), nullptr);
    EXPECT_EQ(att->LookupCalc(QStringLiteral("TEST_1")), ret);
    EXPECT_EQ(ret->LookupCalc(z1), att);
    attDoc->SetAlias(z2);
    att->SetAliasSymbol(z2);
    EXPECT_EQ(ret->LookupCalc(z1), nullptr);
    EXPECT_EQ(ret->LookupCalc(z2), att);
    manager.EndCalc();
    manager.BeginCalc();
    EXPECT_EQ(ret->LookupCalc(z2), att);
    manager.DataDestroyed(attDoc.get());
    EXPECT_EQ(ret->LookupCalc(z2), nullptr);
    manager.EndCalc();
}

// What a look-up found is kept for the rounds after it, never past a change of the set
// between them: another engine taking over the document, the document leaving the return.
TEST_F(LinkedSetTest, AliasLookUpsKeptAcrossRoundsFollowTheSet)
{
    const QString z1 = QStringLiteral("TESTZ_1");
    manager.ConnectToMainForm(attDoc.get(), z1, doc.get(), false);
    const auto lookUp = [&] {
        TCalcRound round(manager);
        return ret->LookupCalc(z1);
    };
    EXPECT_EQ(lookUp(), att);
    EXPECT_EQ(lookUp(), att);

    TPITFormulCalc other;
    other.SetAliasSymbol(z1);
    other.SetFormulData(attDoc.get());
    manager.UnregisterCalc(attDoc.get(), att);
    manager.RegisterCalc(attDoc.get(), &other);
    EXPECT_EQ(lookUp(), &other);

    manager.DisconnectSubForm(attDoc.get(), doc.get());
    EXPECT_EQ(lookUp(), nullptr);
    manager.UnregisterCalc(attDoc.get(), &other);
}

TEST_F(LinkedSetTest, ReturnAndAttachmentShareIdentityAndAmounts)
{
    manager.ConnectToMainForm(attDoc.get(), QStringLiteral("TESTZ_1"), doc.get(), true);
    EXPECT_EQ(att->GetAliasSymbol(), QStringLiteral("TESTZ_1"));
    // its unit answered its order through the helper slots
    ASSERT_EQ(att->CalcQueue().Count(), 4);
    EXPECT_EQ(att->CalcQueue().Fields(0).Key, QStringLiteral("6"));
    EXPECT_EQ(att->CalcQueue().Fields(3).Key, QStringLiteral("2"));
    EXPECT_EQ(ret->LookupCalc(QStringLiteral("testz_1")), att);
    EXPECT_EQ(att->LookupCalc(QStringLiteral("TEST_1")), ret);
    EXPECT_EQ(ret->LookupCalc(QStringLiteral("NIE_MA")), nullptr);

    Edit(manager, F(ret, "1"), QStringLiteral("1234563218"));
    Edit(manager, F(ret, "2"), QStringLiteral("Kowalska"));
    EXPECT_EQ(F(att, "1")->GetValueText(), QStringLiteral("1234563218"));
    EXPECT_EQ(F(att, "2")->GetValueText(), QStringLiteral("Kowalska"));

    Edit(manager, F(att, "5"), QStringLiteral("10"));
    EXPECT_EQ(F(att, "6")->GetAmount(), Currency::fromZloty(20));
    EXPECT_EQ(F(ret, "15")->GetAmount(), Currency::fromZloty(10));
    // an edit in the attachment is no trigger of the return's own fields
    EXPECT_EQ(Log().LastTrigger, 0);
    EXPECT_EQ(ret->GetTriggerSymbolOf(QStringLiteral("TESTZ_1")), QString());

    // detached, the return is computed without it
    manager.DisconnectSubForm(attDoc.get(), doc.get());
    EXPECT_EQ(attDoc->MainDataCount(), 0);
    EXPECT_EQ(F(ret, "15")->GetValueText(), QString());
    EXPECT_FALSE(att->IsExcluded());
}

// An attachment added to a return that is already filled in holds no identification yet: it
// must take the return's, never wipe it, whichever document calculates first and whether or
// not its form has a unit of its own.
TEST_F(LinkedSetTest, AnEmptyNewcomerTakesTheSetsIdentityInsteadOfWipingIt)
{
    std::unique_ptr<TFormulData> plain = MakeDocument(
        QStringLiteral("BEZ_JEDNOSTKI"), {{QStringLiteral("2"), {}, fdt_Text, 0, 2, QStringLiteral("nazwisko"),
                                           QStringLiteral("1")},
                                          {QStringLiteral("3"), {}, fdt_Text, 0, 3, {}, {}}});
    TCustomFormulCalc* plainCalc = manager.CreateCalc(plain.get(), false);
    Edit(manager, F(ret, "2"), QStringLiteral("Kowalska"));
    manager.ConnectToMainForm(attDoc.get(), QStringLiteral("TESTZ_1"), doc.get(), true);
    plain->AddMainData(doc.get());
    Edit(manager, F(att, "5"), QStringLiteral("10"));
    Edit(manager, F(ret, "5"), QStringLiteral("x"));
    EXPECT_EQ(F(ret, "2")->GetValueText(), QStringLiteral("Kowalska"));
    EXPECT_EQ(F(att, "2")->GetValueText(), QStringLiteral("Kowalska"));
    EXPECT_EQ(F(plainCalc, "2")->GetValueText(), QStringLiteral("Kowalska"));

    // an identity cleared later still reaches the other documents
    Edit(manager, F(ret, "2"), QString());
    Edit(manager, F(att, "5"), QStringLiteral("11"));
    EXPECT_EQ(F(ret, "2")->GetValueText(), QString());
    EXPECT_EQ(F(att, "2")->GetValueText(), QString());
}

TEST_F(LinkedSetTest, ImportedIdentityLinesMeetTheEnginesLinkNames)
{
    Edit(manager, F(ret, "10"), QStringLiteral("1"));  // the links are built at the first preparation
    const QStringList lines{QStringLiteral("1_NAZWISKO=Kowalska"), QStringLiteral("1_nip_pesel=85010112345"),
                            QStringLiteral("1_NIP_PESEL=inny"), QStringLiteral("1_data_ur=12-05-1980"),
                            QStringLiteral("2_NIP_PESEL=1234563218")};
    EXPECT_TRUE(ret->LoadLinkValues(lines));
    EXPECT_EQ(F(ret, "1")->GetValueText(), QStringLiteral("85010112345"));  // the first line of a name
    EXPECT_EQ(F(ret, "2")->GetValueText(), QStringLiteral("Kowalska"));
    EXPECT_EQ(F(ret, "3")->GetValueText(), QStringLiteral("12-05-1980"));

    QStringList saved;
    ret->SaveLinkValues(saved, false);
    EXPECT_EQ(saved, (QStringList{QStringLiteral("1@NIP_PESEL=85010112345"), QStringLiteral("1@nazwisko=Kowalska"),
                                  QStringLiteral("1@data_ur=29353")}));

    // the engine's own lines come back, a date as its day number
    F(ret, "3")->SetValue(QString());
    EXPECT_TRUE(ret->LoadLinkValues({QStringLiteral("1@data_ur=41000")}));
    EXPECT_EQ(F(ret, "3")->GetValueText(), QStringLiteral("01-04-2012"));
    EXPECT_FALSE(second->LoadLinkValues(lines));  // no links before its first preparation
}

TEST_F(LinkedSetTest, BadIdentityLinesChangeNothingElse)
{
    Edit(manager, F(ret, "2"), QStringLiteral("Nowak"));
    const QStringList bad{QString(), QStringLiteral("="), QStringLiteral("1_NIP_PESEL"),
                          QStringLiteral("1_data_ur=nan"), QStringLiteral("1_data_ur=1e300"),
                          QStringLiteral("\u00FF\u0000=\u0001"), QStringLiteral("1@@nazwisko=x")};
    ret->LoadLinkValues(bad);
    EXPECT_EQ(F(ret, "1")->GetValueText(), QString());
    EXPECT_EQ(F(ret, "2")->GetValueText(), QStringLiteral("Nowak"));
    EXPECT_EQ(F(ret, "3")->GetDate(), 0.0);
    EXPECT_EQ(F(ret, "3")->ErrorCode(), TFieldError::BadDate);  // the text was not a date
}

// A pull may rely on a partner still holding what it held at the last pull only while nothing
// wrote a linked value since. Whatever road writes one in a return (typing, a data text read
// from a file or an undo, the identity lines of an import, a reset, a rule of the engine), the
// return's next calculation hands it to the linked return, also after pulls that found
// nothing new.
TEST(LinkedWrites, AValueWrittenAnyWayReachesTheLinkedReturnsNextCalculation)
{
    RegisterTestUnits();
    using TWrite = void (*)(TFormulData& Doc, TCustomFormulCalc& Calc);
    const auto field = [](TFormulData& Doc, const char* Symbol) {
        return Doc.FindField(QString::fromLatin1(Symbol), QString());
    };
    const struct {
        const char* Road;
        const char* Symbol;  // the linked field written and read back
        TWrite Write;
        const char* Expected;
    } cases[] = {
        {"typed, not calculated yet", "2",
         [](TFormulData& D, TCustomFormulCalc&) { D.FindField(QStringLiteral("2"), QString())->SetValue(QStringLiteral("Kowalska")); },
         "Kowalska"},
        {"a date typed as a day", "3",
         [](TFormulData& D, TCustomFormulCalc&) { D.FindField(QStringLiteral("3"), QString())->SetDate(41000); }, "01-04-2012"},
        {"a data text read whole (open, undo)", "2",
         [](TFormulData& D, TCustomFormulCalc&) {
             const QStringList lines{QStringLiteral("1=85010112345"), QStringLiteral("2=Kowalska"), QStringLiteral("3=12-05-1980")};
             D.LoadDataFromStrings(&lines, {.ResetExtras = true});
         },
         "Kowalska"},
        {"a data text merged", "2",
         [](TFormulData& D, TCustomFormulCalc&) {
             const QStringList lines{QStringLiteral("2=Kowalska")};
             D.LoadDataFromStrings(&lines, {.Merge = true});
         },
         "Kowalska"},
        {"a data text of system values", "3",
         [](TFormulData& D, TCustomFormulCalc&) {
             const QStringList lines{QStringLiteral("[PARAM]"), QStringLiteral("SYSVALUES=1"), QStringLiteral("[FORMULDATA]"),
                                     QStringLiteral("3=41000")};
             D.LoadDataFromStrings(&lines, {.Merge = true});
         },
         "01-04-2012"},
        {"identity lines of an import", "2",
         [](TFormulData&, TCustomFormulCalc& C) { C.LoadLinkValues({QStringLiteral("1_nazwisko=Kowalska")}); }, "Kowalska"},
        {"an imported date as a day number", "3",
         [](TFormulData&, TCustomFormulCalc& C) { C.LoadLinkValues({QStringLiteral("1@data_ur=41000")}); }, "01-04-2012"},
        {"the document reset", "2", [](TFormulData& D, TCustomFormulCalc&) { D.Fields().ClearValues(); }, ""},
        {"one field cleared", "1",
         [](TFormulData& D, TCustomFormulCalc&) { D.FindField(QStringLiteral("1"), QString())->ClearValue(); }, ""},
        {"a rule's write", "2",
         [](TFormulData&, TCustomFormulCalc& C) { C.SetFieldText(QStringLiteral("2"), QStringLiteral("Kowalska")); }, "Kowalska"},
        {"a rule's date", "3",
         [](TFormulData&, TCustomFormulCalc& C) { C.SetFieldDate(QStringLiteral("3"), QString(), 41000); }, "01-04-2012"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Road);
        std::unique_ptr<TFormulData> first = MakeReturn();
        std::unique_ptr<TFormulData> second = MakeReturn();
        TFormulCalcManager manager;
        TCustomFormulCalc* one = manager.CreateCalc(first.get(), false);
        TCustomFormulCalc* other = manager.CreateCalc(second.get(), false);
        second->SetAlias(QStringLiteral("TEST_1_B"));
        other->SetAliasSymbol(second->GetAlias());
        first->AddLinkedData(second.get());
        Edit(manager, field(*first, "1"), QStringLiteral("85010112345"));
        Edit(manager, field(*first, "2"), QStringLiteral("Nowak"));
        Edit(manager, field(*first, "3"), QStringLiteral("12-05-1980"));
        // edits that change no linked value: the pulls of both returns find nothing new
        Edit(manager, field(*second, "10"), QStringLiteral("1"));
        Edit(manager, field(*first, "10"), QStringLiteral("1"));
        ASSERT_EQ(field(*second, "2")->GetValueText(), QStringLiteral("Nowak"));
        ASSERT_EQ(field(*second, "3")->GetValueText(), QStringLiteral("12-05-1980"));

        c.Write(*first, *one);
        ASSERT_EQ(field(*first, c.Symbol)->GetValueText(), QString::fromUtf8(c.Expected));
        Edit(manager, field(*first, "10"), QStringLiteral("2"));
        EXPECT_EQ(field(*second, c.Symbol)->GetValueText(), QString::fromUtf8(c.Expected));
        EXPECT_EQ(field(*first, c.Symbol)->GetValueText(), QString::fromUtf8(c.Expected));
    }
}

} // namespace

// What a calculation takes from the other documents is recorded with the engine that reads:
// a position read with the value it gave, every linked field whether or not its pull read
// anything, the trigger asked of another engine and whether the checks were asked for. A
// write into another document marks that one, and the record of an engine that runs in no
// later round stays as it was.
TEST_F(LinkedSetTest, TheReadsOfOtherDocumentsAreRecordedWithTheReader)
{
    manager.ConnectToMainForm(attDoc.get(), QStringLiteral("TESTZ_1"), doc.get(), true);
    Edit(manager, F(ret, "1"), QStringLiteral("1234563218"));
    Edit(manager, F(att, "5"), QStringLiteral("10"));
    // whether Reader recorded a read of Field that gave the value Field holds
    const auto read = [](const TCustomFormulCalc* Reader, const TFormulField* Field) {
        for (const auto& r : Reader->ReadRecord().Reads)
            if (r.Field == Field)
                return r.Value == Field->GetValue();
        return false;
    };
    const auto pulled = [](const TCustomFormulCalc* Reader, const TFormulField* Field) {
        const auto& pulls = Reader->ReadRecord().Pulls;
        return std::find(pulls.begin(), pulls.end(), Field) != pulls.end();
    };
    EXPECT_TRUE(read(ret, F(att, "5")));
    EXPECT_FALSE(read(att, F(ret, "15")));
    // the identifier stood in both already: the pulls read nothing new, and still count
    EXPECT_TRUE(pulled(ret, F(ret, "1")));
    EXPECT_TRUE(pulled(att, F(att, "1")));
    EXPECT_FALSE(pulled(ret, F(ret, "12")));
    EXPECT_TRUE(ret->ReadRecord().ChecksAsked);
    EXPECT_FALSE(ret->ReadRecord().ReportChecks);

    // a trigger asked of another engine, as a set context asks it
    const quint64 round = ret->ReadRecord().Round;
    EXPECT_EQ(att->GetTriggerSymbolOf(QStringLiteral("TEST_1")), QString());
    ASSERT_EQ(att->ReadRecord().Triggers.size(), 1u);
    EXPECT_EQ(att->ReadRecord().Triggers.front().first, ret);

    // written into by the attachment
    EXPECT_LT(ret->ReadRecord().WrittenRound, round);
    F(att, "1")->SetValue(QStringLiteral("85010112345"));
    att->PushFieldLinks(QStringLiteral("1"), QString());
    EXPECT_EQ(ret->ReadRecord().WrittenRound, round);
    EXPECT_EQ(att->ReadRecord().WrittenRound, 0u);

    // a round an engine does not run in leaves its record alone
    Edit(manager, F(second, "10"), QStringLiteral("5"));
    const quint64 secondRound = second->ReadRecord().Round;
    Edit(manager, F(ret, "10"), QStringLiteral("7"));
    EXPECT_GT(ret->ReadRecord().Round, secondRound);
    EXPECT_EQ(second->ReadRecord().Round, secondRound);
}
