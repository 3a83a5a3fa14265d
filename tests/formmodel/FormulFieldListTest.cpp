#include "formmodel/fields/FormulFieldList.h"

#include "base/Cp1250.h"
#include "formmodel/definitions/DefinitionProject.h"
#include "formmodel/definitions/TextDefParser.h"
#include "formmodel/fields/DefFields.h"
#include "formmodel/fields/DocumentThread.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

TFormulField* addField(TFormulFieldList& list, const QString& symbol, const QString& sub = QString(), int tab = 0,
                       int choice = 0)
{
    auto f = std::make_unique<TFormulField>();
    f->SetSymbol(symbol);
    f->SetSubSymbol(sub);
    f->SetTabOrder(tab);
    f->SetChoiceNo(choice);
    TFormulField* raw = f.get();
    EXPECT_GE(list.Add(std::move(f)), 0);
    return raw;
}

template <class T>
T* addElement(TFormulData& doc, const QString& symbol, const QString& sub = QString(), quint8 kind = 0)
{
    auto e = std::make_unique<T>();
    e->Symbol = symbol;
    e->SubSymbol = sub;
    e->ChoiceNo = sub.toInt();
    e->DataType = kind;
    e->Page = 1;
    T* raw = e.get();
    doc.Elements().AddElement(std::move(e));
    return raw;
}

} // namespace

TEST(FormulFieldList, DuplicatesAndKeyLookups)
{
    TFormulFieldList list;
    TFormulField* a = addField(list, QStringLiteral("5"));
    TFormulField* b = addField(list, QStringLiteral("5"));  // same Symbol and SubSymbol: accepted
    TFormulField* box = addField(list, QStringLiteral("5"), QStringLiteral("1"));
    TFormulField* word = addField(list, QStringLiteral("Kraj"));
    addField(list, QStringLiteral("50"));

    EXPECT_EQ(list.Add(box), -1);  // the very field once more
    EXPECT_EQ(list.Add(static_cast<TFormulField*>(nullptr)), -1);
    EXPECT_EQ(list.Count(), 5);

    EXPECT_EQ(list.FindField(QStringLiteral("5"), QString()), box);  // any SubSymbol, newest first
    EXPECT_EQ(list.FindByKey(QStringLiteral("5")), b);                // only an empty SubSymbol
    EXPECT_EQ(list.FindByKey(QStringLiteral("5/1")), box);
    EXPECT_EQ(list.FindByKey(QStringLiteral("kraj")), word);
    EXPECT_EQ(list.FindByKey(QStringLiteral("5/2")), nullptr);
    EXPECT_EQ(list.FindByExtKey(QStringLiteral("5\\1")), box);
    EXPECT_EQ(list.FindField(QStringLiteral("5"), QString(), {.FirstSub = true}), b);  // the choice field first
    // a number is looked up as written: "07" is not "7"
    TFormulField* padded = addField(list, QStringLiteral("07"));
    EXPECT_EQ(list.FindByKey(QStringLiteral("07")), padded);
    for (const char* absent : {"7", "070", "99999", "-5", ""})
        EXPECT_EQ(list.FindByKey(QLatin1String(absent)), nullptr) << absent;

    TFormulFieldList both;
    EXPECT_TRUE(list.CollectFields(QStringLiteral("5"), QString(), &both));
    EXPECT_EQ(both.Count(), 3);
    EXPECT_GE(both.IndexOf(a), 0);
    both.Clear();
    EXPECT_TRUE(list.CollectFields(QStringLiteral("5"), QStringLiteral("1"), &both));
    EXPECT_EQ(both.Count(), 1);
    EXPECT_FALSE(list.CollectFields(QStringLiteral("6"), QString(), &both));
    EXPECT_FALSE(list.CollectFields(QStringLiteral("5"), QString(), nullptr));
    // the scratch list does not own: the fields are still there
    both.FreeFields();
    EXPECT_EQ(list.FindByKey(QStringLiteral("5/1")), box);
}

// Fields added one at a time to a large list (a data text of many fields the form lacks) are
// found as soon as they are added, the newest of equal keys first, and the list walks them in
// the order it gives them when it indexes them all at once.
TEST(FormulFieldList, ManyFieldsAddedOneAtATimeAnswerAsWhenIndexedAtOnce)
{
    TFormulFieldList byOne, atOnce;
    atOnce.DeferIndexes();
    const int n = 6000;
    for (int i = 0; i < n; ++i) {
        // each symbol twice, in no order; a third of them with a sub-symbol
        const QString symbol = QStringLiteral("k%1").arg(qint64(i) * 7919 % (n / 2));
        const QString sub = i % 3 == 0 ? QString::number(i % 7) : QString();
        TFormulField* f = addField(byOne, symbol, sub);
        addField(atOnce, symbol, sub);
        ASSERT_EQ(byOne.FindField(symbol, sub), f) << i;
        ASSERT_EQ(byOne.FindByExtKey(f->GetExtKey().toUpper()), f) << i;
        if (i % 1000 == 999)  // a walk in order between the additions
            ASSERT_GE(byOne.SubSymbols().IndexOf(TSubSymbolList::MakeKey(symbol, sub), f), 0);
    }
    atOnce.IndexDeferred();
    const auto entries = [](const TFieldIndex& Index) {
        std::vector<std::pair<QString, quint32>> held;
        for (int i = 0; i < Index.Count(); ++i)
            held.emplace_back(Index.At(i).Key(), Index.At(i).Place);
        return held;
    };
    EXPECT_EQ(entries(byOne.SubSymbols()), entries(atOnce.SubSymbols()));
    for (int i = 0; i < n; i += 7) {
        const TFormulField* f = byOne.GetField(i);
        const auto placeIn = [](const TFormulFieldList& List, const TFormulField* Found) { return List.IndexOf(Found); };
        EXPECT_EQ(placeIn(byOne, byOne.FindField(f->Symbol(), QString(), {.FirstSub = true})),
                  placeIn(atOnce, atOnce.FindField(f->Symbol(), QString(), {.FirstSub = true})));
        EXPECT_EQ(placeIn(byOne, byOne.FindByExtKey(f->GetExtKey())), placeIn(atOnce, atOnce.FindByExtKey(f->GetExtKey())));
        TFormulFieldList one, other;
        byOne.CollectFields(f->Symbol(), QString(), &one);
        atOnce.CollectFields(f->Symbol(), QString(), &other);
        EXPECT_EQ(one.Count(), other.Count());
    }
    // an extended key taken from the newer of two fields leaves the older one found, also
    // while the index holds entries it has not merged yet
    for (TFormulFieldList* list : {&byOne, &atOnce}) {
        for (int i = 0; i < 100; ++i)
            addField(*list, QStringLiteral("m%1").arg(i));
        TFormulField* older = addField(*list, QStringLiteral("dup"));
        TFormulField* newer = addField(*list, QStringLiteral("dup"));
        const QString key = newer->GetExtKey();
        ASSERT_EQ(list->FindByExtKey(key), newer);
        list->RemoveExtKey(key, newer);
        EXPECT_EQ(list->FindByExtKey(key), older);
        EXPECT_EQ(list->FindField(QStringLiteral("dup"), QString()), newer);  // the other indexes keep it
        list->AddExtKey(key, newer);
        EXPECT_EQ(list->FindByExtKey(key), newer);
        list->RemoveExtKey(key, older);
        list->RemoveExtKey(key, newer);
        EXPECT_EQ(list->FindByExtKey(key), nullptr);
    }
}

// A list keeps the engine marks of the fields it owns side by side. A field keeps the marks it
// had when the list took it, and a list clears the marks of the fields it holds, its own or
// another list's, and of no other field.
TEST(FormulFieldList, ClearsTheMarksOfTheFieldsItHolds)
{
    auto loose = std::make_unique<TFormulField>();
    loose->SetSymbol(QStringLiteral("1"));
    loose->SetCalculated(true);
    loose->SetChanged(true);
    TFormulField* taken = loose.get();
    TFormulFieldList owner;
    owner.Add(std::move(loose));
    EXPECT_TRUE(taken->Calculated());
    EXPECT_TRUE(taken->Changed());
    TFormulField* other = addField(owner, QStringLiteral("2"));

    const auto markBoth = [&] {
        for (TFormulField* f : {taken, other}) {
            f->SetCalculated(true);
            f->SetSuggested(true);
            f->MarkReadInPass();
            f->SetChanged(true);
            f->SetModified(true);
        }
    };
    const auto clearBy = [](TFormulFieldList& List) {
        List.ClearFlags();
        List.ClearPassMarks();
    };
    const auto cleared = [](const TFormulField* f) {
        return !f->Calculated() && !f->Suggested() && !f->ReadInPass() && !f->Changed() && !f->Modified();
    };
    const auto marked = [](const TFormulField* f) {
        return f->Calculated() && f->Suggested() && f->ReadInPass() && f->Changed() && f->Modified();
    };

    TFormulFieldList scratch;
    scratch.Add(taken);
    markBoth();
    clearBy(scratch);
    EXPECT_TRUE(cleared(taken));
    EXPECT_TRUE(marked(other));

    markBoth();
    clearBy(owner);
    EXPECT_TRUE(cleared(taken));
    EXPECT_TRUE(cleared(other));

    // emptied, the owner holds none of its fields; given one back, it holds that one
    markBoth();
    owner.Clear();
    clearBy(owner);
    EXPECT_TRUE(marked(taken));
    EXPECT_TRUE(marked(other));
    owner.Add(taken);
    clearBy(owner);
    EXPECT_TRUE(cleared(taken));
    EXPECT_TRUE(marked(other));
}

TEST(FormulFieldList, SkipLockedLooksForAnEditableFieldOfThePosition)
{
    TFormulFieldList list;
    TFormulField* editable = addField(list, QStringLiteral("7"));
    TFormulField* locked = addField(list, QStringLiteral("7"));
    locked->SetNoEdit(true);
    EXPECT_EQ(list.FindField(QStringLiteral("7"), QString(), {.SkipLocked = true}), editable);
    editable->SetHidden(true);  // none qualifies: the last one looked at
    EXPECT_EQ(list.FindField(QStringLiteral("7"), QString(), {.SkipLocked = true}), editable);
}

TEST(FormulFieldList, TabOrder)
{
    TFormulFieldList list;
    TFormulField* plain = addField(list, QStringLiteral("1"));
    EXPECT_EQ(list.NextInTabOrder(nullptr), plain);  // empty tab index: the list's ends
    EXPECT_EQ(list.PrevInTabOrder(nullptr), plain);
    TFormulField* t10 = addField(list, QStringLiteral("3"), QString(), 10);
    TFormulField* t9 = addField(list, QStringLiteral("2"), QString(), 9);
    TFormulField* t100 = addField(list, QStringLiteral("4"), QString(), 100);
    TFormulField* box = addField(list, QStringLiteral("4"), QStringLiteral("2"), 100, 2);

    EXPECT_EQ(list.NextInTabOrder(nullptr), t9);  // numeric, not text order
    EXPECT_EQ(list.NextInTabOrder(t9), t10);
    EXPECT_EQ(list.NextInTabOrder(t10), t100);
    EXPECT_EQ(list.NextInTabOrder(t100), box);
    EXPECT_EQ(list.NextInTabOrder(box), nullptr);
    EXPECT_EQ(list.PrevInTabOrder(nullptr), box);
    EXPECT_EQ(list.PrevInTabOrder(t10), t9);
    EXPECT_EQ(list.PrevInTabOrder(t9), nullptr);
    EXPECT_EQ(list.NextInTabOrder(plain), nullptr);  // tab order 0: not in the index
    EXPECT_EQ(list.PrevInTabOrder(plain), nullptr);
}

// The key of the tab index: each number right-aligned in four characters, a longer one whole.
TEST(FormulFieldList, TabOrderKeys)
{
    const struct {
        int tab, choice;
        const char* key;
    } cases[] = {{0, 0, "   0   0"}, {3, 12, "   3  12"}, {9999, 1, "9999   1"}, {12345, 0, "12345   0"}, {-5, 2, "  -5   2"}};
    for (const auto& c : cases) {
        TFormulField f;
        f.SetTabOrder(c.tab);
        f.SetChoiceNo(c.choice);
        EXPECT_EQ(TFormulFieldList::TabOrderKey(&f), QLatin1String(c.key));
    }
}

// The descriptions of a build wait until a field's are read, and one read gives the whole
// list its texts; a list cleared gives them first, as it keeps its fields until they are freed.
TEST(FormulFieldList, DescriptionsWaitUntilFirstRead)
{
    for (const bool clear : {false, true}) {
        TFormulData doc;
        addElement<TSourceField>(doc, QStringLiteral("7"), QString(), fdt_Amount);
        addElement<TSourceField>(doc, QStringLiteral("8"), QString(), fdt_Amount);
        auto* text = addElement<TSourceText>(doc, QString());
        text->Text = QStringLiteral("Przychód");
        text->FieldKeys = QStringList{QStringLiteral("7"), QStringLiteral("8")};
        BuildFieldList(&doc, &doc.Fields());
        TFormulField* f7 = doc.Fields().FindByKey(QStringLiteral("7"));
        TFormulField* f8 = doc.Fields().FindByKey(QStringLiteral("8"));
        ASSERT_TRUE(f7 && f8);
        EXPECT_EQ(f8->SharedDescriptions(), nullptr);
        if (clear)
            doc.Fields().Clear();
        else
            EXPECT_TRUE(f7->GetHintText().contains(QStringLiteral("Przychód")));
        ASSERT_NE(f8->SharedDescriptions(), nullptr) << clear;
        EXPECT_TRUE(f8->GetHintText().contains(QStringLiteral("Przychód"))) << clear;
        doc.Fields().FreeFields();
    }
}

TEST(FormulFieldList, BuildsFieldsFromTheDefinition)
{
    InitFormulDataUnit();
    DefFields()->AddParams(QStringLiteral("TEST_1"), QStringLiteral("41"), QString(),
                           {{QStringLiteral("DECIMAL"), 2}, {QStringLiteral("NOTAB"), true}});

    TFormulData doc;
    auto* data = addElement<TSourceData>(doc, QString());
    data->WritableForm().FormSymbol = QStringLiteral("TEST_1");
    data->StrikeOutEmpty = true;
    data->HelpIndex = std::make_unique<QStringList>(QStringList{QStringLiteral("5=pomoc5"), QStringLiteral("41=k")});
    auto* amount = addElement<TSourceField>(doc, QStringLiteral("41"), QString(), fdt_Amount);
    amount->ExtSymbol = QStringLiteral("41a");
    addElement<TSourceField>(doc, QStringLiteral("41"));  // a second field of the position
    addElement<TSourceField>(doc, QString());             // no position number: no field
    addElement<TSourceCheckBox>(doc, QStringLiteral("5"), QStringLiteral("1"), fdt_CheckBox);
    addElement<TSourceCheckBox>(doc, QStringLiteral("5"), QStringLiteral("2"), fdt_CheckBox);
    auto* text = addElement<TSourceText>(doc, QString());
    text->Text = QStringLiteral("Opis pola");
    text->FieldKeys = QStringList{QStringLiteral("5"), QStringLiteral("99")};

    BuildFieldList(&doc, &doc.Fields());
    DefFields()->AddParams(QStringLiteral("TEST_1"), QStringLiteral("41"), QString(), {});

    EXPECT_EQ(doc.FormSymbol, QStringLiteral("TEST_1"));
    EXPECT_EQ(doc.StrikeOut(), 4);
    ASSERT_EQ(doc.Fields().Count(), 5);  // 41 twice, the boxes and their choice field
    // the parameters go to the field a key finds: the position's field added last
    TFormulField* f41 = doc.Fields().FindByKey(QStringLiteral("41"));
    TFormulField* f41a = doc.Fields().FindByExtKey(QStringLiteral("41A"));
    ASSERT_TRUE(f41 && f41a && f41 != f41a);
    EXPECT_EQ(f41->Decimals(), 2);
    EXPECT_TRUE(f41->NoTab());
    EXPECT_TRUE(f41->DefinedNoTab());
    EXPECT_FALSE(f41a->NoTab());
    EXPECT_EQ(f41a->DataType(), fdt_Amount);
    EXPECT_EQ(f41a->StrikeOut(), 4);
    EXPECT_EQ(f41a->MarkChar(), QLatin1Char('X'));

    // boxes without a field of their own position share one hidden, read-only choice field
    TFormulField* choice = doc.Fields().FindByKey(QStringLiteral("5"));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->DataType(), fdt_Choices);
    EXPECT_TRUE(choice->Hidden() && choice->NoEdit() && choice->NoTab());
    EXPECT_EQ(choice->ChildCount(), 2);
    TFormulField* box2 = doc.Fields().FindByKey(QStringLiteral("5/2"));
    EXPECT_EQ(box2->Parent(), choice);
    EXPECT_TRUE(box2->NotStored());
    EXPECT_EQ(box2->HelpTopic(), QStringLiteral("pomoc5"));
    EXPECT_EQ(box2->SharedDescriptions(), nullptr);  // given when first read
    EXPECT_TRUE(box2->GetHintText().contains(QStringLiteral("Opis pola")));
    EXPECT_TRUE(choice->GetHintText().contains(QStringLiteral("Opis pola")));

    box2->SetChecked(true);
    EXPECT_EQ(choice->GetValueText(), QStringLiteral("001"));
    // a proposal the form gives the position alone is drawn by its boxes: the pages hear of it
    int changes = 0;
    TDataLink link;
    link.SetOnChange([&changes](TDataLink*) { ++changes; });
    doc.AddDataLink(&link);
    choice->SetVisibleText(QStringLiteral("01"));
    EXPECT_EQ(changes, 1);
    doc.RemoveDataLink(&link);

    // the next list built from the same elements gets the same descriptions; once the elements
    // change, the descriptions are made anew
    TFormulFieldList again;
    BuildFieldList(&doc, &again);
    ASSERT_EQ(again.Count(), 5);
    EXPECT_EQ(again.FindByKey(QStringLiteral("5/2"))->Descriptions(), box2->Descriptions());
    EXPECT_TRUE(again.FindByKey(QStringLiteral("41"))->Descriptions().isEmpty());
    auto* more = addElement<TSourceText>(doc, QString());
    more->Text = QStringLiteral("Kwota dochodu");
    more->FieldKeys = QStringList{QStringLiteral("41")};
    TFormulFieldList changed;
    BuildFieldList(&doc, &changed);
    EXPECT_TRUE(changed.FindByKey(QStringLiteral("41"))->GetHintText().contains(QStringLiteral("Kwota dochodu")));
    EXPECT_EQ(changed.FindByKey(QStringLiteral("5/2"))->Descriptions(), box2->Descriptions());
}

namespace {

// What a list's look-ups find for each of its fields, by place: two lists built from one
// definition answer alike. Without Walks, only the look-ups by key, which walk no index in order.
QStringList lookupPlaces(const TFormulFieldList& list, bool Walks = true)
{
    QStringList found;
    const auto place = [&list](const TFormulField* f) { return QString::number(list.IndexOf(f)) + QLatin1Char(' '); };
    for (int i = 0; i < list.Count(); ++i) {
        const TFormulField* f = list.GetField(i);
        QString line = place(list.FindByKey(f->GetKey())) + place(list.FindByExtKey(f->GetExtKey())) +
                       place(list.FindField(f->Symbol(), f->SubSymbol())) + place(list.FindField(f->Symbol(), QString())) +
                       place(list.PositionField(f->Symbol().toInt())) + place(f->Parent());
        if (Walks)
            line += place(list.FindField(f->Symbol(), QString(), {.FirstSub = true})) +
                    place(list.FindField(f->Symbol(), QString(), {.SkipLocked = true})) + place(list.NextInTabOrder(f)) +
                    place(list.PrevInTabOrder(f));
        found << line;
    }
    return found;
}

// What a calculation does to a built list, in two steps: fields made at run time under
// positions the list has no field for (more than a few, some of them apart by a power of two),
// a check box more and a field of the definition given another extended key; then a newer
// field of a position the list has.
void growAsACalculation(TFormulFieldList& list, int Step)
{
    if (Step == 2) {
        addField(list, QStringLiteral("2"), QString(), 9);
        return;
    }
    addField(list, QStringLiteral("12"));
    for (int n = 20; n <= 84; n += 4)
        addField(list, QString::number(n));
    addField(list, QStringLiteral("7"), QStringLiteral("3"), 5, 3);
    TFormulField* first = list.FindByKey(QStringLiteral("1"));
    list.RemoveExtKey(first->GetExtKey(), first);
    list.AddExtKey(QStringLiteral("e1"), first);
}

} // namespace

// The first list built from a form's elements is indexed once its fields are all in, as field
// by field; the next ones take the indexes it left and must answer every look-up as it does.
// Where the elements no longer fit what the first build found, the build indexes its fields
// again.
// The fields of every list built from one definition share their identities; a field given
// another value of its identity has its own from then on.
// The entries a definition's texts give its fields are those the same texts give through
// AddDescription one after another, read whenever they are first read: a text repeated in its
// group and paragraph once, the entries of two fields apart, check boxes with their field's.
TEST(FormulFieldList, DescriptionsOfTheDefinitionAreThoseAddDescriptionMakes)
{
    TFormulData doc;
    addElement<TSourceField>(doc, QStringLiteral("7"), QString(), fdt_Amount);
    addElement<TSourceField>(doc, QStringLiteral("8"), QString(), fdt_Amount);
    addElement<TSourceCheckBox>(doc, QStringLiteral("9"), QStringLiteral("1"), fdt_CheckBox);
    struct Given {
        const char* text;
        const char* paragraph;
        const char* group;
        bool description;
        QStringList keys;
    };
    const Given texts[] = {
        {"Drugi", "2", "1", false, {QStringLiteral("7"), QStringLiteral("9")}},
        {"Pierwszy", "1", "1", false, {QStringLiteral("7")}},
        {"Drugi", "02", "001", false, {QStringLiteral("7"), QStringLiteral("8")}},  // the same entry for 7
        {"Opis", "2", "1", true, {QStringLiteral("7"), QStringLiteral("brak")}},
    };
    for (const Given& g : texts) {
        auto* t = addElement<TSourceText>(doc, QString());
        t->Text = QString::fromUtf8(g.text);
        t->ParagraphNo = QString::fromUtf8(g.paragraph);
        t->GroupNo = QString::fromUtf8(g.group);
        t->IsDescription = g.description ? 1 : 0;
        t->FieldKeys = g.keys;
    }
    BuildFieldList(&doc, &doc.Fields());

    const auto expected = [&texts](const QString& Key) {
        TFormulField bare;
        for (const Given& g : texts)
            if (g.keys.contains(Key))
                bare.AddDescription(QString::fromUtf8(g.text), QString::fromUtf8(g.paragraph),
                                    QString::fromUtf8(g.group), g.description);
        return bare.Descriptions();
    };
    TFormulField* f7 = doc.Fields().FindByKey(QStringLiteral("7"));
    TFormulField* f8 = doc.Fields().FindByKey(QStringLiteral("8"));
    TFormulField* box = doc.Fields().FindByKey(QStringLiteral("9/1"));
    ASSERT_TRUE(f7 && f8 && box && box->Parent());
    EXPECT_EQ(f7->Descriptions(), (QStringList{QStringLiteral("001002000Drugi"), QStringLiteral("001001001Pierwszy"),
                                               QStringLiteral("  1002002Opis")}));
    EXPECT_EQ(f7->Descriptions(), expected(QStringLiteral("7")));
    EXPECT_EQ(f8->Descriptions(), expected(QStringLiteral("8")));
    EXPECT_EQ(box->Parent()->Descriptions(), expected(QStringLiteral("9")));
    EXPECT_EQ(box->Descriptions(), expected(QStringLiteral("9")));
    // ordered by group, paragraph and number; a paragraph other than the one before adds a break
    EXPECT_EQ(f7->GetHintText(), QStringLiteral("Opis\r\nPierwszy\r\n\r\nDrugi\r\n"));

    // a field given one more text after the build has the entries before it and the new one
    f8->AddDescription(QStringLiteral("Trzeci"), QStringLiteral("3"), QStringLiteral("1"), false);
    EXPECT_EQ(f8->Descriptions(), (QStringList{QStringLiteral("001002000Drugi"), QStringLiteral("001003001Trzeci")}));
    // the next document of the definition gets the same entries
    TFormulFieldList again;
    BuildFieldList(&doc, &again);
    EXPECT_EQ(again.FindByKey(QStringLiteral("7"))->Descriptions(), f7->Descriptions());
    EXPECT_EQ(again.FindByKey(QStringLiteral("8"))->Descriptions(), expected(QStringLiteral("8")));
}

TEST(FormulFieldList, FieldsOfOneDefinitionShareTheirIdentities)
{
    TFormulData doc;
    addElement<TSourceField>(doc, QStringLiteral("1"))->TabOrder = 3;
    addElement<TSourceField>(doc, QStringLiteral("2"), QString(), fdt_Amount)->ExtSymbol = QStringLiteral("x2");
    addElement<TSourceCheckBox>(doc, QStringLiteral("5"), QStringLiteral("1"), fdt_CheckBox);
    // a box whose position has no choice field and whose label is its own: the choice field
    // made for it takes the label
    addElement<TSourceCheckBox>(doc, QStringLiteral("6"), QStringLiteral("1"), fdt_CheckBox)->ExtSymbol =
        QStringLiteral("p6");
    TFormulFieldList first, next;
    BuildFieldList(&doc, &first);
    BuildFieldList(&doc, &next);
    ASSERT_EQ(next.Count(), first.Count());
    ASSERT_EQ(first.Count(), 6);
    for (int i = 0; i < first.Count(); ++i) {
        EXPECT_EQ(&next.GetField(i)->Identity(), &first.GetField(i)->Identity()) << i;
        EXPECT_EQ(next.GetField(i)->DataType(), first.GetField(i)->DataType()) << i;
        EXPECT_EQ(next.GetField(i)->Hidden(), first.GetField(i)->Hidden()) << i;
        EXPECT_EQ(next.GetField(i)->NoTab(), first.GetField(i)->NoTab()) << i;
        EXPECT_EQ(next.IndexOf(next.GetField(i)->Parent()), first.IndexOf(first.GetField(i)->Parent())) << i;
    }
    const TFormulField* choice = next.FindField(QStringLiteral("6"), QString(), {.BySubSymbol = true});
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->DataType(), fdt_Choices);
    EXPECT_EQ(choice->ExtSymbol(), QStringLiteral("p6"));
    EXPECT_EQ(next.IndexOf(next.FindByExtKey(QStringLiteral("p6"))), first.IndexOf(first.FindByExtKey(QStringLiteral("p6"))));
    EXPECT_EQ(next.IndexOf(next.FindByExtKey(QStringLiteral("5"))), first.IndexOf(first.FindByExtKey(QStringLiteral("5"))));

    TFormulField* one = next.FindByKey(QStringLiteral("1"));
    one->SetTabOrder(7);
    one->SetSubLabel(QStringLiteral("a"));
    EXPECT_EQ(one->TabOrder(), 7);
    EXPECT_EQ(first.FindByKey(QStringLiteral("1"))->TabOrder(), 3);
    EXPECT_TRUE(first.FindByKey(QStringLiteral("1"))->SubLabel().isEmpty());
    EXPECT_EQ(one->Symbol(), QStringLiteral("1"));
    // back as it was: the record the others have
    one->SetTabOrder(3);
    one->SetSubLabel(QString());
    EXPECT_EQ(&one->Identity(), &first.FindByKey(QStringLiteral("1"))->Identity());
    // a changed element gives the next build fields of its new identity
    doc.Elements().GetElement(0)->TabOrder = 4;
    TFormulFieldList changed;
    BuildFieldList(&doc, &changed);
    EXPECT_EQ(changed.FindByKey(QStringLiteral("1"))->TabOrder(), 4);
}

TEST(FormulFieldList, ListsOfOneDefinitionAnswerAsTheFirstBuild)
{
    TFormulData doc;
    struct Element {
        const char* Symbol;
        const char* Sub;
        quint8 Kind;
        int Tab;
        const char* Ext;
        bool NoEdit;
    };
    const Element elements[] = {
        {"1", "", fdt_Text, 2, "", false},     {"2", "", fdt_Amount, 1, "x2", true},
        {"2", "", fdt_Amount, 3, "", false},   {"7", "", fdt_Choices, 4, "", false},
        {"7", "1", fdt_CheckBox, 5, "", false}, {"7", "2", fdt_CheckBox, 5, "p7", false},
        {"8", "1", fdt_CheckBox, 6, "", false}, {"8", "2", fdt_CheckBox, 7, "", false},
        {"kraj", "", fdt_Text, 0, "", false},   {"07", "", fdt_Integer, 8, "", false},
    };
    for (const Element& e : elements) {
        auto* made = e.Kind == fdt_CheckBox
                         ? static_cast<TSourceElement*>(addElement<TSourceCheckBox>(doc, QLatin1String(e.Symbol),
                                                                                    QLatin1String(e.Sub), e.Kind))
                         : addElement<TSourceField>(doc, QLatin1String(e.Symbol), QLatin1String(e.Sub), e.Kind);
        made->TabOrder = e.Tab;
        made->ExtSymbol = QLatin1String(e.Ext);
        made->NoEdit = e.NoEdit;
    }

    TFormulFieldList first, next, grown;
    BuildFieldList(&doc, &first);
    BuildFieldList(&doc, &next);
    BuildFieldList(&doc, &grown);
    ASSERT_EQ(first.Count(), 11);  // with the choice field made for the boxes of 8
    EXPECT_EQ(lookupPlaces(next), lookupPlaces(first));
    // the same fields taken one at a time are indexed alike
    TFormulFieldList byOne;
    for (int i = 0; i < first.Count(); ++i)
        byOne.Add(first.GetField(i));
    EXPECT_EQ(lookupPlaces(byOne), lookupPlaces(first));
    // a list that grows after the build answers as the first one grown alike, both before and
    // after it is walked in order
    for (int step : {1, 2}) {
        growAsACalculation(first, step);
        growAsACalculation(grown, step);
        EXPECT_EQ(lookupPlaces(grown, false), lookupPlaces(first, false)) << step;
    }
    EXPECT_EQ(grown.IndexOf(grown.FindByExtKey(QStringLiteral("E1"))), 0);
    EXPECT_EQ(grown.FindByExtKey(QStringLiteral("1")), nullptr);
    EXPECT_EQ(grown.IndexOf(grown.PositionField(12)), 11);
    EXPECT_EQ(grown.IndexOf(grown.PositionField(84)), 28);
    EXPECT_EQ(grown.PositionField(83), nullptr);
    EXPECT_EQ(grown.IndexOf(grown.PositionField(2)), 30);
    EXPECT_EQ(lookupPlaces(grown), lookupPlaces(first));
    EXPECT_EQ(grown.NextInTabOrder(grown.FindByKey(QStringLiteral("07"))), grown.FindByKey(QStringLiteral("2")));

    // a box moved to a position of its own: its choice field is no longer the one found before
    doc.Elements().GetElement(7)->Symbol = QStringLiteral("9");
    TFormulFieldList moved;
    BuildFieldList(&doc, &moved);
    for (auto& e : doc.Elements().TakeAll())
        doc.Elements().AddElement(std::move(e));
    TFormulFieldList anew;
    BuildFieldList(&doc, &anew);
    ASSERT_EQ(anew.Count(), 12);
    EXPECT_EQ(lookupPlaces(moved), lookupPlaces(anew));
}

// A form's first build indexes its fields at once from the whole list, by keys numbered from
// their pieces; the same fields taken one at a time are indexed by their keys' whole texts.
// For every shipped form both hold the keys the fields' own values make, in the same order,
// and answer alike, as does the next build, which takes its indexes from the first one's plan.
TEST(FormulFieldList, ShippedFormsIndexedAtOnceAsOneAtATime)
{
    const QStringList symbols = EmbeddedDefinitionSymbols();
    ASSERT_FALSE(symbols.isEmpty());
    for (const QString& symbol : symbols) {
        SCOPED_TRACE(symbol.toStdString());
        const TDefinitionProject project = ReadDefinitionProject(DefinitionProjectName(symbol), QStringLiteral("/nonexistent/"));
        ASSERT_GE(project.Result, 0);
        const QStringList lines = project.Definitions[size_t(project.Result)].Lines();
        TFormulData doc;
        ParseTextDefinition(&lines, &doc.Elements(), 1);
        TFormulFieldList& first = doc.Fields();
        BuildFieldList(&doc, &first);
        ASSERT_GT(first.Count(), 0);
        TFormulFieldList byOne, next;
        for (int i = 0; i < first.Count(); ++i)
            byOne.Add(first.GetField(i));
        BuildFieldList(&doc, &next);
        ASSERT_EQ(next.StandsFor(), first.StandsFor());
        ASSERT_NE(next.StandsFor(), nullptr);

        const auto entries = [](const TFieldIndex& Index, const std::function<QString(const TFormulField*)>& KeyOf) {
            QStringList held;
            for (int i = 0; i < Index.Count(); ++i) {
                const TFormulField* f = Index.FieldAt(i);
                EXPECT_EQ(Index.At(i).Key(), UpperCasePL(KeyOf(f))) << i;
                held << Index.At(i).Key() + QLatin1Char(' ') + f->GetKey();
            }
            return held;
        };
        const auto subKey = [](const TFormulField* f) { return f->Symbol() + QLatin1Char('!') + f->SubSymbol(); };
        const auto tabKey = [](const TFormulField* f) {
            return QStringLiteral("%1%2").arg(f->TabOrder(), 4).arg(f->ChoiceNo(), 4);
        };
        EXPECT_EQ(entries(first.SubSymbols(), subKey), entries(byOne.SubSymbols(), subKey));
        EXPECT_EQ(entries(first.TabIndex(), tabKey), entries(byOne.TabIndex(), tabKey));
        for (int i = 0; i < first.Count(); ++i) {
            const TFormulField* f = first.GetField(i);
            EXPECT_EQ(first.FindByExtKey(f->GetExtKey().toLower()), byOne.FindByExtKey(f->GetExtKey())) << i;
        }
        EXPECT_EQ(lookupPlaces(first), lookupPlaces(byOne));
        EXPECT_EQ(lookupPlaces(next), lookupPlaces(first));
    }
}

#ifndef NDEBUG
// While a thread keeps the documents (a declaration being generated beside the window), any
// access to a document from another thread stops the program, a plain read as much as a
// write: a read left on the generation's thread would race the window. The keeping thread,
// and any thread outside such a time, go on.
TEST(FormulFieldListDeathTest, DocumentsAreTouchedOnlyOnTheThreadThatKeepsThem)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TFormulData doc;
    TFormulData sub;
    sub.SetAlias(QStringLiteral("PITD"));
    sub.AddMainData(&doc);
    TFormulFieldList& list = doc.Fields();
    TFormulField* field = addField(list, QStringLiteral("10"));
    const auto onAnotherThread = [](const std::function<void()>& Touch) {
        std::thread other(Touch);
        other.join();
    };
    // what the declaration's generation reads and writes
    const std::function<void()> touches[] = {
        [&] { addField(list, QStringLiteral("11")); },
        [&] { field->SetValue(QStringLiteral("011")); },
        [&] { field->GetChoices(); },
        [&] { field->GetInteger(); },
        [&] { doc.FindField(QStringLiteral("10")); },
        [&] { doc.GetFieldValue(QStringLiteral("10")); },
        [&] { doc.FindOrAddField(QStringLiteral("10"), QString(), false, nullptr); },
        [&] { list.GetField(0); },
        [&] { doc.GetAlias(); },
        [&] { doc.SubDataCount(); },
        [&] { doc.GetSubData(0); },
        [&] { doc.FindSubData(QStringLiteral("PITD"), false); },
        [&] { field->GetValue(); },
        [&] { field->GetValueText(); },
        [&] { field->GetVisibleText(); },
        [&] { field->GetAmount(); },
        [&] { field->GetNumber(); },
        [&] { field->GetDate(); },
        [&] { field->GetChecked(); },
        [&] { field->Symbol(); },
        [&] { field->DataType(); },
        [&] { field->Element(); },
        [&] { field->Parent(); },
    };
    for (const auto& touch : touches) {
        onAnotherThread(touch);  // no keeping thread: allowed
        EXPECT_DEATH(
            {
                const TDocumentThreadScope keep;
                touch();  // the keeping thread itself
                onAnotherThread(touch);
            },
            "touched off the thread that keeps it");
    }
}
#endif
