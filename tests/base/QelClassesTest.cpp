/*
 * Pins down how the base containers and helpers behave: comparison of variants, named and sorted
 * lists, a list that owns its objects, streams counted by name and the single application object.
 * The container tests run one object through a sequence of calls, and later expectations depend on
 * state left by earlier ones, such as a not-found flag, a duplicate policy or a reference count.
 * The order of statements inside a test is therefore part of what it checks. The application test
 * works on global state and frees it both before and after.
 */
#include "base/QelClasses.h"

#include "base/Currency.h"
#include "base/QelUtils.h"

#include <QBuffer>

#include <gtest/gtest.h>

TEST(QelClassesVariant, ComparesAcrossTypes)
{
    using C = TVarCompare;
    const QVariant unassigned, null = QVariant::fromValue(nullptr);
    // A text against a number is read as a number, blanks around it allowed; one that cannot be
    // read, the empty one included, is NotComparable. Currency counts ten-thousandths, so 12345
    // units equal 1.2345. True counts as -1. The large integers are 2^53 + 1 and 2^53, which would
    // become equal if they were compared as doubles.
    const struct {
        QVariant a, b;
        TVarCompare expected;
    } cases[] = {
        {QStringLiteral("abc"), QStringLiteral("abc"), C::Equal},
        {QStringLiteral("abc"), QStringLiteral("ABC"), C::Greater}, // letter case counts
        {QStringLiteral("12"), QStringLiteral("12.0"), C::Less},    // two texts stay texts
        {QStringLiteral("12"), 12, C::Equal},
        {QStringLiteral(" 12.5 "), 12.5, C::Equal},
        {QStringLiteral("9"), 10, C::Less}, // as numbers, not as texts
        {QStringLiteral("abc"), 1, C::NotComparable},
        {QString(), 0, C::NotComparable},
        {12, 12.0, C::Equal},
        {qint64(9007199254740993LL), qint64(9007199254740992LL), C::Greater}, // exact beyond double
        {QVariant::fromValue(Currency::fromUnits(12345)), 1.2345, C::Equal},
        {QVariant::fromValue(Currency::fromZloty(2)), 3, C::Less},
        {QVariant::fromValue(Currency::fromUnits(5)), QVariant::fromValue(Currency::fromUnits(6)), C::Less},
        {QStringLiteral("0.0005"), QVariant::fromValue(Currency::fromUnits(5)), C::Equal},
        {true, -1, C::Equal},
        {false, 0, C::Equal},
        {unassigned, unassigned, C::Equal},
        {unassigned, QString(), C::NotComparable},
        {null, null, C::Equal},
        {null, 0, C::NotComparable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VarCompareValue(c.a, c.b), c.expected) << c.a.toString().toStdString() << " / " << c.b.toString().toStdString();
        if (c.expected == C::Less)
            EXPECT_EQ(VarCompareValue(c.b, c.a), C::Greater);
    }
    EXPECT_TRUE(VarSameValue(QStringLiteral("7"), 7u));
    EXPECT_TRUE(VarIsEmptyOrNull(unassigned));
    EXPECT_TRUE(VarIsEmptyOrNull(null));
    // A null QString is still a string value here, so blank text needs a test of its own.
    EXPECT_FALSE(VarIsEmptyOrNull(QString()));
}

TEST(QelClassesVariantList, LookupsAndNotFound)
{
    TVariantList list;
    // Starts with a value, so the failed lookup can be seen to clear it.
    QVariant v = 5;
    list.GetValue(QStringLiteral("brak"), v);
    EXPECT_FALSE(v.isValid());
    EXPECT_TRUE(list.NotFound);
    // Setting a missing name adds it, which the count of three below relies on.
    list.SetValue(QStringLiteral("brak"), 1);
    EXPECT_FALSE(list.NotFound);

    // Add returns the position in name order: brak holds 0, so this name lands at 1, and alfa
    // later moves both up by one.
    EXPECT_EQ(list.Add(QStringLiteral("Żółw"), QStringLiteral("a")), 1);
    EXPECT_EQ(list.Add(QStringLiteral("ŻÓŁW"), QStringLiteral("b")), 1); // same name: replaced
    EXPECT_EQ(list.Add(QStringLiteral("alfa"), 3), 0);
    ASSERT_EQ(list.Count(), 3);
    // Replacing changed the value, but the name keeps the spelling it was first added with.
    EXPECT_EQ(list.Strings(2), QStringLiteral("Żółw"));
    EXPECT_EQ(list.GetValue(QStringLiteral("żółw")), QVariant(QStringLiteral("b")));
    EXPECT_TRUE(list.ValueExists(QStringLiteral("ALFA")));
    EXPECT_FALSE(list.ValueExists(QStringLiteral("beta")));
    EXPECT_TRUE(list.NotFound);
    list.GetValueByIndex(0, v);
    EXPECT_EQ(v, QVariant(3));
    EXPECT_FALSE(list.NotFound);
    EXPECT_THROW(list.GetValueByIndex(3, v), EStringListError);

    list.ValueExists(QStringLiteral("beta"));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.NotFound);
}

TEST(QelClassesSortedList, DuplicatesAndSearch)
{
    // Addresses inside one array have a defined order, which makes the positions in a list sorted
    // by pointer predictable.
    int items[4] = {};
    TSortedList list;
    EXPECT_EQ(list.Add(&items[2]), 0);
    EXPECT_EQ(list.Add(&items[0]), 0);
    EXPECT_EQ(list.Add(&items[1]), 1);
    EXPECT_EQ(list.Add(&items[1]), 1); // accepted by default
    EXPECT_EQ(list.Count(), 4);

    // The policy acts on later additions; the two equal entries accepted above stay.
    list.Duplicates = dupIgnore;
    EXPECT_EQ(list.Add(&items[2]), -1);
    EXPECT_EQ(list.Count(), 4);
    list.Duplicates = dupError;
    try {
        list.Add(&items[0]);
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Powtórzony element w posortowanej liście."));
    }
    // Takes out one occurrence and returns the index it had, so one copy of items[1] remains.
    EXPECT_EQ(list.Remove(&items[1]), 1);
    EXPECT_EQ(list.Remove(&items[3]), -1);
    EXPECT_EQ(list.Count(), 3);
}

TEST(QelClassesSortedList, FirstOfEqualsAndCustomOrder)
{
    struct Rec {
        int key;
        int id;
    };
    Rec recs[] = {{5, 0}, {3, 1}, {5, 2}, {1, 3}, {5, 4}};
    TSortedList list;
    // Equality now means equal keys, not the same record. The sign of the difference gives the
    // order, which holds as long as the subtraction cannot overflow.
    list.OnCompare = [](void* a, void* b) { return static_cast<Rec*>(a)->key - static_cast<Rec*>(b)->key; };
    for (Rec& r : recs)
        list.Add(&r);
    Rec probe{5, -1};
    int index = -1;
    ASSERT_TRUE(list.Find(&probe, index));
    EXPECT_EQ(index, 2); // the first of the three fives
    Rec absent{4, -1};
    EXPECT_FALSE(list.Find(&absent, index));
    // Among the keys 1, 3, 5, 5, 5 a 4 would belong at position 2, the index left by the failed
    // search.
    EXPECT_EQ(index, 2);

    // unsorted: a plain list searched by identity
    TSortedList plain;
    plain.Sorted = false;
    plain.Add(&recs[4]);
    plain.Add(&recs[0]);
    EXPECT_EQ(plain.GetItem(0), &recs[4]);
    EXPECT_TRUE(plain.Find(&recs[0], index));
    EXPECT_EQ(index, 1);
    // The probe has the key of both stored records but another address, so the unsorted search
    // misses it and gives -1, not a place for insertion.
    EXPECT_FALSE(plain.Find(&probe, index));
    EXPECT_EQ(index, -1);
}

TEST(QelClassesIntegerList, CommaText)
{
    TIntegerList layers;
    for (int v : {7, -2, 3, 3})
        layers.Add(v);
    EXPECT_EQ(layers.GetCommaText(), QStringLiteral("-2,3,3,7"));
    int index = -1;
    EXPECT_TRUE(layers.Find(3, index));
    EXPECT_EQ(index, 1);

    // Replaces the contents. Blanks after a comma and quotes around an item are accepted, and a
    // dollar sign marks hexadecimal, so $10 becomes 16.
    layers.SetCommaText(QStringLiteral("5, 1,\"2\",$10"));
    EXPECT_EQ(layers.GetCommaText(), QStringLiteral("1,2,5,16"));
    try {
        layers.SetCommaText(QStringLiteral("4,9,1y,2"));
        FAIL();
    } catch (const EQelError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("1y")));
    }
    EXPECT_EQ(layers.GetCommaText(), QStringLiteral("4,9")); // the items before the bad one stay
    layers.SetCommaText(QString());
    EXPECT_EQ(layers.Count(), 0);
}

TEST(QelClassesThreadList, OwnsItsObjects)
{
    struct Token {
        explicit Token(int& freed) : freed(freed) {}
        ~Token() { ++freed; }
        int& freed;
    };
    // Declared before the list, because tokens still in the list when it is destroyed count into
    // this variable.
    int freed = 0;
    TThreadList<Token> list;
    auto a = std::make_unique<Token>(freed);
    Token* rawA = a.get();
    EXPECT_EQ(list.AddItem(QStringLiteral("Deklaracja 1"), std::move(a)), 0);
    EXPECT_EQ(list.AddItem(QStringLiteral("Deklaracja 2"), std::make_unique<Token>(freed)), 1);
    list.AddItem(QStringLiteral("Deklaracja 3"), std::make_unique<Token>(freed));
    EXPECT_EQ(list.GetItem(0), rawA);
    EXPECT_EQ(list.Strings(1), QStringLiteral("Deklaracja 2"));

    // Ownership goes back to the caller and nothing is destroyed; a second removal finds nothing
    // and returns null.
    std::unique_ptr<Token> back = list.RemoveItem(rawA);
    EXPECT_EQ(back.get(), rawA);
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(list.RemoveItem(rawA), nullptr);
    EXPECT_EQ(list.Count(), 2);

    {
        // Clear hands its objects to the caller, who destroys them by letting the result go. One
        // of the two returns to the list, so the end of this block frees just the other.
        auto handedBack = list.Clear();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(freed, 0);
        ASSERT_EQ(handedBack.size(), 2u);
        list.AddItem(QStringLiteral("x"), std::move(handedBack[0]));
    }
    EXPECT_EQ(freed, 1);
    list.FreeAll();
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(list.Count(), 0);
}

TEST(QelClassesMemFileBuffer, ReferenceCountedByName)
{
    TMemFileBuffer buffer;
    QBuffer first, second;
    first.setData("pierwszy");
    second.setData("drugi");
    first.open(QIODevice::ReadOnly);
    second.open(QIODevice::ReadOnly);

    EXPECT_EQ(buffer.Put(QString(), &first), -1);
    EXPECT_EQ(buffer.Count(), 0);
    EXPECT_EQ(buffer.Put(QStringLiteral("a.hta"), &first), 0);
    // Names match in any letter case, and a second Put under a held name only adds a reference:
    // the first stream's data stays.
    EXPECT_EQ(buffer.Put(QStringLiteral("A.HTA"), &second), 0);
    EXPECT_EQ(buffer.GetEntry(0)->RefCount, 2);
    QIODevice* s = buffer.GetStream(QStringLiteral("a.hta"));
    ASSERT_NE(s, nullptr);
    s->seek(0);
    EXPECT_EQ(s->readAll(), QByteArray("pierwszy"));

    // Two Puts need two Releases: the first lowers the count from 2 to 1, the second removes the
    // entry.
    buffer.Release(QStringLiteral("a.hta"));
    EXPECT_NE(buffer.GetStream(QStringLiteral("a.hta")), nullptr);
    buffer.Release(QStringLiteral("a.hta"));
    EXPECT_EQ(buffer.GetStream(QStringLiteral("a.hta")), nullptr);
    EXPECT_EQ(buffer.Count(), 0);
    buffer.Release(QStringLiteral("a.hta"));

    // A null source still takes an entry, but GetStream answers null for it just as for an unknown
    // name.
    EXPECT_EQ(buffer.Put(QStringLiteral("pusty"), nullptr), 0);
    EXPECT_EQ(buffer.GetStream(QStringLiteral("pusty")), nullptr);
    EXPECT_EQ(buffer.GetEntry(0)->Name, QStringLiteral("pusty"));
}

TEST(QelClassesApplication, FormCreateHook)
{
    FreeAutoFreeObjects();
    EXPECT_EQ(QELApplicationIfExists(), nullptr);
    // The reference is valid only until FreeAutoFreeObjects runs at the end of the test.
    TQELApplication& app = QELApplication();
    EXPECT_EQ(QELApplicationIfExists(), &app);
    EXPECT_EQ(&QELApplication(), &app);

    QObject form;
    app.DoFormCreate(&form); // no handler: nothing
    QObject* seen = nullptr;
    app.SetOnFormCreate([&](QObject* f) { seen = f; });
    app.DoFormCreate(&form);
    EXPECT_EQ(seen, &form);

    FreeAutoFreeObjects();
    EXPECT_EQ(QELApplicationIfExists(), nullptr);
}
