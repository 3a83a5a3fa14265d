/*
 * Pins down how the form model's small lists store, order and look up their entries. The document
 * list is tied to its documents in both directions: it holds them and they point back to it, so
 * the fake document below has to play its half of a move. The layer lists are fed from parsed
 * definition text, the correction layers from section lines. Lookups by name ignore case, and
 * several tests also try the first index past the end, which throws EStringListError.
 */
#include "formmodel/document/FormulAliases.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/document/FormulDocList.h"
#include "formmodel/definitions/FormulLayers.h"
#include "formmodel/definitions/TextDefParser.h"

#include <gtest/gtest.h>

namespace {

// A document as the set's document list sees it.
struct FakeDoc {
    using List = TFormulDataListOf<FakeDoc>;
    // Braced initializers fill these in order, so {"id-b", "", "PIT37_18"} is a document without
    // an alias, which GetAlias then reports as PIT37_18.
    QString ID, Alias, FormSymbol;
    List* DataList = nullptr;

    QString GetID() const { return ID; }
    QString GetAlias() const { return Alias.isEmpty() ? FormSymbol : Alias; }
    List* GetDataList() const { return DataList; }
    // DataList is changed before the former list is told to drop the document, so during
    // RemoveData the document already names its new list. A nested call with that same list ends
    // at the first check instead of looping.
    void SetDataList(List* L)
    {
        if (L == DataList)
            return;
        List* former = DataList;
        DataList = L;
        if (former)
            former->RemoveData(this);
    }
};

} // namespace

TEST(Aliases, LinesAndLookups)
{
    // Four of the six lines count as aliases: the three with a name after "a_" and the bare
    // "A_=PUSTY", whose alias is empty. The "opis_" line only describes one.
    TAliases a;
    a.AssignLines(QStringList{"a_pito_m=PITO_18A", "opis_PITO_M=PIT/O małżonka", "A_PITD=PITD_22A", "x=y",
                              "A_PITO_Z1=pito_18a", "A_=PUSTY"});
    EXPECT_EQ(a.GetSymbol(QStringLiteral("PITO_M")), QStringLiteral("PITO_18A"));
    // The beginning of an alias is not enough: PITO_M is there, PITO is not.
    EXPECT_EQ(a.GetSymbol(QStringLiteral("PITO")), QString());
    EXPECT_EQ(a.GetDescription(QStringLiteral("pito_m")), QStringLiteral("PIT/O małżonka"));
    EXPECT_EQ(a.GetDescription(QStringLiteral("PITD")), QString());
    EXPECT_TRUE(a.HasSymbol(QStringLiteral("pitd_22a")));
    EXPECT_FALSE(a.HasSymbol(QStringLiteral("y")));  // "x=y" is no alias line
    QStringList found;
    a.GetAliasesOfSymbol(QStringLiteral("PITO_18A"), &found);
    // Aliases come back in line order and in the case they were written in, although the symbol
    // was matched without regard to case.
    EXPECT_EQ(found, QStringList({"pito_m", "PITO_Z1"}));
    a.GetAliasesOfSymbol(QStringLiteral("PITO_18A"), nullptr);

    ASSERT_EQ(a.Count(), 4);
    EXPECT_EQ(a.GetAlias(3), QString());
    // counted once: later lines do not change the count, but the lookups see them
    EXPECT_EQ(a.AddLine(QStringLiteral("A_PIT2K=PIT2K_6")), 6);
    EXPECT_EQ(a.Count(), 4);
    EXPECT_EQ(a.GetSymbol(QStringLiteral("PIT2K")), QStringLiteral("PIT2K_6"));
    // The range follows the stored count of 4, so index 4 throws even though the fifth alias can
    // be looked up by name.
    EXPECT_THROW(a.GetAlias(4), EStringListError);

    TAliases b;
    b.AssignLines(a);
    // Copying takes over the lines, not the stored count: the added PIT2K line is counted here,
    // giving 5.
    EXPECT_EQ(b.Count(), 5);
    b.AssignLines(QStringList{"A_X=Y"});
    EXPECT_EQ(b.Count(), 1);
}

TEST(FormulDataList, EntriesByID)
{
    FakeDoc a{"id-b", "", "PIT37_18"}, b{"ID-A", "PITO_Z1", "PITO_18A"}, twin{"id-a", "PITO_M_Z1", "PITO_18A"};
    auto list = std::make_unique<FakeDoc::List>();
    EXPECT_EQ(list->AddData(nullptr), -1);
    EXPECT_EQ(list->AddData(&a), 0);
    EXPECT_EQ(list->AddData(&b), 0);  // sorted by ID
    EXPECT_EQ(list->Count(), 2);
    // a second document of an ID in the list enters nothing, yet the list becomes its list
    EXPECT_EQ(list->AddData(&twin), 0);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(twin.DataList, list.get());
    // Documents are searched by identity, not by ID, so the twin is absent although an equal ID is
    // present.
    EXPECT_EQ(list->IndexOfData(&twin), -1);
    EXPECT_EQ(list->FindByID(QStringLiteral("id-A")), &b);
    EXPECT_EQ(list->FindByAlias(QStringLiteral("pit37_18")), &a);
    EXPECT_EQ(list->FindBySymbol(QStringLiteral("pito_18a")), &b);
    EXPECT_EQ(list->FindBySymbolAlias(QStringLiteral("PITO_18A"), QStringLiteral("PITO_M_Z1")), nullptr);
    EXPECT_EQ(list->GetData(1), &a);

    // a document moving to another list leaves the first
    FakeDoc::List other;
    // Entering the second list goes through SetDataList, which makes the first one remove the
    // document.
    other.AddData(&a);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->IndexOfData(&a), -1);
    EXPECT_EQ(a.DataList, &other);

    list->RemoveData(&b);
    EXPECT_EQ(b.DataList, nullptr);
    EXPECT_EQ(list->Count(), 0);
    list->AddData(&b);
    // A list being destroyed clears the pointer of the document it still holds; a has moved to the
    // other list and keeps its own.
    list.reset();
    EXPECT_EQ(b.DataList, nullptr);
    EXPECT_EQ(a.DataList, &other);
}

TEST(FormulDataList, RelationLists)
{
    // These addresses point to no objects. The lists below may store and compare them, but reading
    // through one would crash the test.
    auto* d1 = reinterpret_cast<TFormulData*>(0x10);
    auto* d2 = reinterpret_cast<TFormulData*>(0x20);
    auto* d3 = reinterpret_cast<TFormulData*>(0x30);

    TMainDatas mains;
    EXPECT_EQ(mains.AddData(nullptr), -1);
    // Main documents keep the order of adding: d2 stays first despite its higher address.
    EXPECT_EQ(mains.AddData(d2), 0);
    EXPECT_EQ(mains.AddData(d1), 1);
    EXPECT_EQ(mains.IndexOfData(d1), 1);
    EXPECT_EQ(mains.IndexOfData(d3), -1);

    TSubDatas subs;
    // Sub-documents are sorted by alias instead. After the three additions the order is PITD (d2),
    // pito_z2 (d3), PITO_Z2 (d1), and IndexOf gives the first of the equal ones.
    subs.Add(QStringLiteral("PITO_Z2"), d1);
    subs.Add(QStringLiteral("PITD"), d2);
    EXPECT_EQ(subs.Add(QStringLiteral("pito_z2"), d3), 1);  // before the equal alias already in
    EXPECT_EQ(subs.IndexOf(QStringLiteral("PITO_Z2")), 1);
    EXPECT_EQ(subs.GetData(1), d3);
    EXPECT_EQ(subs.GetAlias(2), QStringLiteral("PITO_Z2"));
    EXPECT_EQ(subs.IndexOf(QStringLiteral("PITO")), -1);
    EXPECT_EQ(subs.IndexOfData(d2), 0);
    subs.Delete(0);
    EXPECT_EQ(subs.Count(), 2);
    EXPECT_THROW(subs.GetData(2), EStringListError);

    TTempFormulList temp;
    EXPECT_EQ(temp.Add(d3), 0);
    EXPECT_EQ(temp.Add(d1), 1);
    // A document already in the list is refused with -1, until Clear forgets it.
    EXPECT_EQ(temp.Add(d3), -1);
    EXPECT_EQ(temp.GetData(1), d1);
    temp.Clear();
    EXPECT_EQ(temp.Add(d1), 0);
}

TEST(Layers, FromTheDefinitionElements)
{
    TFormulData doc;
    TLayerList layers(&doc);
    EXPECT_EQ(layers.Count(), 0);
    const QStringList text{"[OBSZAR]", "[POLE]", "NRP=1", "[NAPIS]", "[PRZELACZNIK]", "TYP=0"};
    ParseTextDefinition(&text, &doc.Elements(), 1);
    layers.Refresh();
    ASSERT_EQ(layers.Count(), 3);
    EXPECT_EQ(layers.GetLayerName(0), QStringLiteral("Dane"));
    // A layer's position and its number are separate things: the entry at 0 has number 2.
    EXPECT_EQ(layers.GetLayerNumber(0), 2);
    EXPECT_EQ(layers.FindLayer(QStringLiteral("RYSUNEK")), 3);
    EXPECT_EQ(layers.FindLayer(QStringLiteral("tło")), 1);
    // another list of the same elements has the same layers, and one added to them since
    const auto same = [&](const TLayerList& Other) {
        // Joins name and number in list order, as in "Dane2", so a different order also counts as
        // a difference.
        QStringList a, b;
        for (int i = 0; i < layers.Count(); ++i)
            a << layers.GetLayerName(i) + QString::number(layers.GetLayerNumber(i));
        for (int i = 0; i < Other.Count(); ++i)
            b << Other.GetLayerName(i) + QString::number(Other.GetLayerNumber(i));
        return a == b;
    };
    TLayerList again;
    again.RefreshFrom(doc.Elements());
    EXPECT_TRUE(same(again));
    EXPECT_EQ(again.FindLayer(QStringLiteral("tło")), 1);
    auto added = std::make_unique<TSourceField>();
    added->LayerKind = 5;
    added->LayerName = QStringLiteral("Ślady");
    // The elements take ownership here, so the pointer must not be used afterwards. Both lists are
    // refreshed before they are compared again.
    doc.Elements().AddElement(std::move(added));
    again.RefreshFrom(doc.Elements());
    layers.Refresh();
    EXPECT_EQ(again.FindLayer(QStringLiteral("ŚLADY")), 5);
    EXPECT_EQ(again.Count(), 4);
    EXPECT_TRUE(same(again));

    TFormulData plain;
    const QStringList fieldsOnly{"[POLE]", "NRP=1"};
    ParseTextDefinition(&fieldsOnly, &plain.Elements(), 1);
    layers.SetDocument(&plain);
    // 0 means that no layer has this name.
    EXPECT_EQ(layers.FindLayer(QStringLiteral("Rysunek")), 0);
    EXPECT_EQ(layers.Count(), 1);
    layers.SetDocument(nullptr);
    EXPECT_EQ(layers.Count(), 0);
    doc.Elements().FreeAll();
    plain.Elements().FreeAll();

    TActiveLayers active;
    active.Add(3);
    active.Add(1);
    // A repeated number is not entered twice, so one Remove is enough to make it inactive.
    active.Add(3);
    EXPECT_EQ(active.Count(), 2);
    EXPECT_TRUE(active.Contains(3));
    active.Remove(3);
    EXPECT_FALSE(active.Contains(3));
}

TEST(Layers, CorrectionLayers)
{
    TLayersCorrects c;
    // The second [korekta_2] continues section 0, leaving three sections. Its empty caption wins
    // over "nazwa=Druga".
    c.SetStrings(QStringList{"[KOREKTA_2]", "nazwa=Druga", "IdLayers=1,x", "[Korekta_1]", " nazwa=Pierwsza ",
                             "caption=Korekta pierwsza", "IdLayers=3, 1", "[korekta_2]", "caption=", "[PUSTA]"});
    ASSERT_EQ(c.Count(), 3);
    EXPECT_EQ(c.GetName(1), QStringLiteral("Korekta_1"));
    EXPECT_EQ(c.IndexOf(QStringLiteral("KOREKTA_1")), 1);
    EXPECT_EQ(c.IndexOf(QStringLiteral("brak")), -1);
    EXPECT_EQ(c.GetCaption(0), QString());  // an empty caption is a caption
    EXPECT_EQ(c.GetCaption(1), QStringLiteral("Korekta pierwsza"));
    EXPECT_EQ(c.GetCaption(2), QString());
    // Ids come out sorted: "3, 1" is read as 1,3.
    EXPECT_EQ(c.GetLayerIds(1).GetCommaText(), QStringLiteral("1,3"));
    // One bad item discards the whole list; the valid 1 is not kept.
    EXPECT_EQ(c.GetLayerIds(0).Count(), 0);  // not a list of numbers
    // A section without an IdLayers line still gets an id.
    EXPECT_EQ(c.GetLayerIds(2).GetCommaText(), QStringLiteral("2"));
    EXPECT_THROW(c.GetLayerIds(3), EStringListError);

    c.SetStrings(QStringList{"[A]", "nazwa=Jedna"});
    EXPECT_EQ(c.Count(), 1);
    // With no caption line at all, the name from "nazwa" serves as the caption.
    EXPECT_EQ(c.GetCaption(0), QStringLiteral("Jedna"));

    // Polish letters match in either case, each letter only itself: a name met again adds to
    // the section where it came first, under the name it had there
    c.SetStrings(QStringList{QStringLiteral("[Korekta żółć]"), QStringLiteral("nazwa=Mała"), QStringLiteral("[Inna]"),
                             QStringLiteral("[KOREKTA ŻÓŁĆ]"), QStringLiteral("caption=Duża"), QStringLiteral("[korekta zolc]")});
    ASSERT_EQ(c.Count(), 3);
    EXPECT_EQ(c.GetName(0), QStringLiteral("Korekta żółć"));
    EXPECT_EQ(c.GetCaption(0), QStringLiteral("Duża"));
    EXPECT_EQ(c.IndexOf(QStringLiteral("kOREKTA ŻółĆ")), 0);
    EXPECT_EQ(c.IndexOf(QStringLiteral("KOREKTA ZOLC")), 2);
    // The name looked up is not trimmed, so a trailing space prevents the match.
    EXPECT_EQ(c.IndexOf(QStringLiteral("Korekta żółć ")), -1);
}
