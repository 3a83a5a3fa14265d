/*
 * Checks a form document from the outside: how field edits reach its listeners, how documents are
 * joined into sets, how fields are made on demand, how tab stops are found and what a calculation
 * reset clears. Each test builds its own documents and fields, then compares states before and
 * after single calls. Documents refer to each other by plain pointers held on both sides, so
 * several tests destroy one and look at what the others still hold. Two tests set up something
 * beyond their documents first: a pinned clock for printing times, and field definitions
 * registered under a form symbol for fields made at run time.
 */
#include "formmodel/document/FormulData.h"

#include "FieldTestSupport.h"
#include "formmodel/document/DataText.h"
#include "formmodel/document/LinkedChains.h"
#include "formmodel/fields/DefFields.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <utility>

namespace {

// Gives a field what navigation and notices need: a page, a choice number and the document's
// change handler. A sub symbol turns it into a check box whose choice number is that sub symbol,
// so "2" gives choice 2; without one it is a text field with choice 0.
TFormulField* placedField(TFormulData& doc, const QString& symbol, const QString& sub = QString(), int page = 1)
{
    TFormulField* f = AddDefinedField(doc, sub.isEmpty() ? fdt_Text : fdt_CheckBox, symbol, 0, sub);
    f->SetPage(page);
    f->SetChoiceNo(sub.toInt());
    // Without the handler an edit would stay inside the field, and the document would neither
    // become modified nor tell its links.
    f->SetChangeHandler(doc.FieldChangeHandler());
    return f;
}

} // namespace

TEST(FormulData, ChangesReachListenersOnlyOutsideAHold)
{
    TFormulData doc;
    TFormulField* f = placedField(doc, QStringLiteral("1"));
    int changes = 0, activations = 0, deactivations = 0;
    auto link = std::make_unique<TDataLink>();
    link->SetOnChange([&](TDataLink*) { ++changes; });
    link->SetOnActivate([&](TDataLink*) { ++activations; });
    link->SetOnDeactivate([&](TDataLink*) { ++deactivations; });
    // The document takes a plain pointer while the test keeps ownership. A second attachment of
    // the same link would show up as two deactivations below.
    doc.AddDataLink(link.get());
    doc.AddDataLink(link.get());  // attached once only
    EXPECT_EQ(deactivations, 1);  // told the document's state at once
    doc.SetActive(true);
    EXPECT_EQ(activations, 1);

    f->SetValue(QStringLiteral("a"));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(doc.Modified());
    // Clearing the document's flag reaches down to its fields, which is why the field is asked
    // next.
    doc.SetModified(false);
    EXPECT_FALSE(f->Modified());

    // during a hold nothing is announced; an unmodified document stays unmodified
    doc.BeginUpdate();
    f->SetValue(QStringLiteral("b"));
    doc.EndUpdate();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(doc.Modified());
    // The hold silences the notice but not the record of which field changed last.
    EXPECT_EQ(doc.LastChangedField(), f);

    // modified before the hold: one notice at its end, and unmodified afterwards
    f->SetValue(QStringLiteral("c"));
    doc.BeginUpdate();
    f->SetValue(QStringLiteral("d"));
    doc.EndUpdate();
    // Traced: "a" made it 1, "b" in the hold added none, "c" outside made it 2, and the end of the
    // second hold made it 3. The edit to "d" has no notice of its own.
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(doc.Modified());

    // a destroyed link leaves the document
    link.reset();
    // Both this edit and the deactivation would call through a dangling pointer if the link had
    // not taken itself off the document's list when destroyed.
    f->SetValue(QStringLiteral("e"));
    doc.SetActive(false);
    EXPECT_EQ(changes, 3);
}

// Follows the two kinds of relation between documents. Main and sub documents know each other from
// both ends, and linked documents are equals; look-ups go by alias and ignore case.
TEST(FormulData, MainSubAndLinkedDocuments)
{
    TFormulData taxpayer, spouse, attachment;
    taxpayer.FormSymbol = QStringLiteral("PIT37_18");
    spouse.FormSymbol = QStringLiteral("PIT37_18");
    // Both returns have the same form symbol, so only the alias lets a look-up tell the spouse's
    // from the taxpayer's.
    spouse.SetAlias(QStringLiteral("PIT37_18_M"));
    attachment.FormSymbol = QStringLiteral("PITO_18A");
    attachment.AddMainData(&taxpayer);
    attachment.AddMainData(&spouse);
    // Adding the same main document again must not make a second entry; the count below stays at
    // 2.
    attachment.AddMainData(&spouse);

    EXPECT_EQ(attachment.MainDataCount(), 2);
    // No alias was set on the attachment, so it answers to its form symbol. Once it is given
    // PITO_Z1 further down, the form symbol no longer finds it.
    EXPECT_EQ(taxpayer.FindSubData(QStringLiteral("pito_18a"), false), &attachment);
    // the second return is found through the attachment they share
    EXPECT_EQ(taxpayer.FindSubData(QStringLiteral("PIT37_18_M"), false), nullptr);
    // The flag lets the search go on from a sub document to that document's other main documents:
    // taxpayer, attachment, spouse.
    EXPECT_EQ(taxpayer.FindSubData(QStringLiteral("PIT37_18_M"), true), &spouse);

    attachment.SetAlias(QStringLiteral("PITO_Z1"));
    EXPECT_EQ(attachment.MainDataCount(), 2);
    EXPECT_EQ(taxpayer.FindSubData(QStringLiteral("PITO_Z1"), false), &attachment);
    EXPECT_EQ(spouse.FindSubData(QStringLiteral("PITO_Z1"), false), &attachment);
    EXPECT_EQ(spouse.FindSubData(QStringLiteral("PITO_18A"), false), nullptr);

    // One call undoes both ends of the relation, so the spouse loses its sub document too.
    attachment.RemoveMainData(&spouse);
    EXPECT_EQ(spouse.SubDataCount(), 0);
    EXPECT_EQ(attachment.MainDataCount(), 1);

    // links go both ways; a star becomes a chain
    TFormulData a, b, c;
    a.SetAlias(QStringLiteral("A"));
    b.SetAlias(QStringLiteral("B"));
    c.SetAlias(QStringLiteral("C"));
    a.AddLinkedData(&b);
    a.AddLinkedData(&c);
    EXPECT_EQ(b.IndexOfLinkedData(&a), 0);
    EXPECT_EQ(b.FindLinkedData(QStringLiteral("c")), &c);  // through a, which has two
    a.RelinkLinkedDatas();
    EXPECT_EQ(a.LinkedDataCount(), 1);
    // Three documents in a chain have two links, which makes four list entries. One is with a, now
    // at an end of the chain, so b and c share the other three.
    EXPECT_EQ(b.LinkedDataCount() + c.LinkedDataCount(), 3);

    {
        // The inner scope destroys a document that is both a sub of the taxpayer and linked to a,
        // so both kinds of list have to drop it.
        TFormulData temporary;
        temporary.AddMainData(&taxpayer);
        temporary.AddLinkedData(&a);
        EXPECT_EQ(taxpayer.SubDataCount(), 2);
    }
    // a destroyed document leaves every list it was in
    EXPECT_EQ(taxpayer.SubDataCount(), 1);
    EXPECT_EQ(a.LinkedDataCount(), 1);
    a.ResetCalcState({.Deep = true}, QString());  // walks the remaining relations safely
}

// Relinking every document of a set in one go ends with the chains, each document's linked
// documents in their order, that relinking them one by one leaves: the walk order of the
// calculation follows them.
TEST(FormulData, RelinkingEveryDocumentAtOnceLeavesTheChainsOneByOneLeaves)
{
    // One set of documents described by indexes, so that it can be built twice. Each pair in links
    // makes the first document add the second, and order may name a document more than once or not
    // at all.
    struct Case {
        const char* name;
        QStringList aliases;
        std::vector<std::pair<int, int>> links;
        std::vector<int> order;  // the documents relinked, in turn
    };
    const QStringList returns = {"PIT37_18", "PIT37_18", "PIT37_18", "PIT37_18", "PIT37_18", "PIT37_18"};
    // Aliases differing only in case, and repeated ones, bring up ties wherever a relink decides
    // by comparing aliases.
    const QStringList mixed = {"B", "a", "C", "A", "b", "A", "D"};
    const Case cases[] = {
        {"a star of equal aliases", returns, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, {0, 1, 2, 3, 4, 5}},
        {"a star relinked from the end", returns, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, {5, 4, 3, 2, 1, 0}},
        {"mixed aliases in a star", mixed, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}, {0, 1, 2, 3, 4, 5, 6}},
        {"mixed aliases, some twice", mixed, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}, {3, 6, 0, 3, 3, 5, 1, 2, 4}},
        {"two chains and a document alone", mixed, {{0, 1}, {1, 2}, {3, 4}, {4, 5}}, {2, 4, 6, 0, 5, 1, 3}},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // and sets made at random: links of any shape, documents relinked in any order, some
    // several times, aliases from a few (a relink turns a chain about a document by them)
    std::mt19937 random(2012);
    const QStringList few = {"PIT37_18", "A", "a", "B"};
    for (int n = 0; n < 60; ++n) {
        Case c{"made at random", {}, {}, {}};
        // Sizes run from 1 to 40 documents. With n documents there are 0 to 2n-1 links and 0 to
        // 3n-1 relinks, so empty lists, repeated links and a document linked to itself can all
        // turn up.
        const int documents = 1 + int(random() % 40);
        for (int d = 0; d < documents; ++d)
            c.aliases << few[int(random() % 4)];
        for (int l = int(random() % (2 * documents)); l > 0; --l)
            c.links.emplace_back(int(random() % documents), int(random() % documents));
        for (int o = int(random() % (3 * documents)); o > 0; --o)
            c.order.push_back(int(random() % documents));
        all.push_back(c);
    }
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<TFormulData>> oneByOne, atOnce;
        // Both copies are built by the same calls in the same order, since the order of the linked
        // lists is part of what is compared.
        for (auto* docs : {&oneByOne, &atOnce}) {
            for (const QString& alias : c.aliases) {
                docs->push_back(std::make_unique<TFormulData>());
                docs->back()->SetAlias(alias);
            }
            for (const auto& [a, b] : c.links)
                (*docs)[size_t(a)]->AddLinkedData((*docs)[size_t(b)].get());
        }
        std::vector<TFormulData*> order;
        for (int i : c.order) {
            // The first copy is relinked right here, step by step, while for the second only the
            // pointers are gathered. The single call after the loop then gets the same sequence,
            // repeats included.
            oneByOne[size_t(i)]->RelinkLinkedDatas();
            order.push_back(atOnce[size_t(i)].get());
        }
        RelinkEachLinkedDatas(order);
        // Turns each document's linked list into indexes within its own set, keeping the order,
        // because pointers of two separate copies could never be equal. Two documents linked to
        // each other give {{1}, {0}}.
        const auto linked = [](const std::vector<std::unique_ptr<TFormulData>>& Docs) {
            std::vector<std::vector<int>> all;
            for (const auto& d : Docs) {
                all.emplace_back();
                for (int l = 0; l < d->LinkedDataCount(); ++l)
                    for (size_t k = 0; k < Docs.size(); ++k)
                        if (Docs[k].get() == d->GetLinkedData(l))
                            all.back().push_back(int(k));
            }
            return all;
        };
        EXPECT_EQ(linked(atOnce), linked(oneByOne));
    }
}

// A look-up enters each document of the set once: before, a set linked all round was walked
// along every path through it, and a dozen returns hung the program (ctest's timeout tells).
TEST(FormulData, ALookUpEntersEachDocumentOfTheSetOnce)
{
    constexpr int Returns = 12;
    std::vector<std::unique_ptr<TFormulData>> star;
    for (int i = 0; i < Returns; ++i) {
        star.push_back(std::make_unique<TFormulData>());
        star.back()->SetAlias(QStringLiteral("R%1").arg(i));
        // Every later return is linked to the first, so the way from one leaf to another leads
        // through R0.
        if (i > 0)
            star.back()->AddLinkedData(star.front().get());
    }
    TFormulData& leaf = *star.back();
    // A look-up that finds nothing is the costly case, as it cannot stop early: from R11 it has to
    // go through R0 to all the other leaves.
    EXPECT_EQ(leaf.FindLinkedData(QStringLiteral("none")), nullptr);
    EXPECT_LE(leaf.LastSearchVisits(), Returns);
    EXPECT_EQ(leaf.FindLinkedData(QStringLiteral("r1")), star[1].get());
    EXPECT_LE(leaf.LastSearchVisits(), Returns);

    // returns that share their attachments: every return reaches every other through each
    std::vector<std::unique_ptr<TFormulData>> returns, attachments;
    for (int i = 0; i < 2; ++i) {
        attachments.push_back(std::make_unique<TFormulData>());
        attachments.back()->SetAlias(QStringLiteral("PITO_Z%1").arg(i + 1));
    }
    // Twelve returns under two common attachments: from any return each of the others can be
    // reached by either attachment, so the number of paths grows quickly while the number of
    // documents does not.
    for (int i = 0; i < Returns; ++i) {
        returns.push_back(std::make_unique<TFormulData>());
        returns.back()->SetAlias(QStringLiteral("R%1").arg(i));
        for (const auto& attachment : attachments)
            attachment->AddMainData(returns.back().get());
    }
    EXPECT_EQ(returns.front()->FindSubData(QStringLiteral("none"), true), nullptr);
    // The bound is the 12 returns, although the set has 14 documents with its two attachments.
    EXPECT_LE(returns.front()->LastSearchVisits(), Returns);
    EXPECT_EQ(returns.front()->FindSubData(QStringLiteral("R11"), true), returns.back().get());
}

// Printing times are kept per document, while the questions asked of the set also take in related
// documents.
TEST(FormulData, PrintedStateKeepsTheFirstPrintingAndSpreadsOverTheSet)
{
    // Printing stamps the document with the current time, so the clock is pinned to make the
    // stamps exact.
    PinnedClock clock(QDateTime(QDate(2013, 3, 1), QTime(10, 0)));
    TFormulData main, sub;
    sub.AddMainData(&main);
    EXPECT_FALSE(main.IsPrintedInSet(true));
    main.SetPrinted(true);
    clock->now = clock->now.addDays(1);
    // The second printing a day later moves only the last date; the first stays at 1 March.
    main.SetPrinted(true);
    EXPECT_EQ(main.FirstPrinted, QDateTime(QDate(2013, 3, 1), QTime(10, 0)));
    EXPECT_EQ(main.LastPrinted, QDateTime(QDate(2013, 3, 2), QTime(10, 0)));
    // The sub document was not printed itself. It answers yes for the set because its main
    // document was.
    EXPECT_TRUE(sub.IsPrintedInSet(false));
    EXPECT_FALSE(sub.IsPrinted());
    // Called on the sub document, yet it clears the mark of the main one.
    sub.SetPrintedInSet(false, false);
    EXPECT_FALSE(main.IsPrinted());
    EXPECT_FALSE(sub.IsPrintedInSet(true));
}

// Covers the ways a field comes into being after the document was built: by writing a value, as a
// sub field of a master, or by a find-or-add call. They differ in the flags and properties the new
// field starts with.
TEST(FormulData, FieldsMadeAtRunTime)
{
    InitFormulDataUnit();
    TFormulData doc;
    doc.FormSymbol = QStringLiteral("TEST_RUN");
    // The definition is filed under the form symbol, so that must be set on the document first. It
    // has to be there before the sub field 438 is made, which takes its 2 decimals from it.
    DefFields()->AddParams(doc.FormSymbol, QStringLiteral("438"), QString(), {{QStringLiteral("DECIMAL"), 2}});
    // Each line pairs a field symbol with a help topic; field 438 gets "koszty" from here.
    const QStringList help{QStringLiteral("438=koszty")};
    doc.SetHelpIndex(&help);
    TFormulField* master = placedField(doc, QStringLiteral("38"));
    master->SetTabOrder(7);

    // Reading a field that does not exist gives an empty value; writing to it creates the field,
    // hidden and out of reach of editing and tabbing.
    EXPECT_EQ(doc.GetFieldValue(QStringLiteral("999")).toString(), QString());
    doc.SetFieldValue(QStringLiteral("999"), QString(), QStringLiteral("x"));
    TFormulField* made = doc.FindField(QStringLiteral("999"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->Hidden() && made->NoEdit() && made->NoTab());
    EXPECT_EQ(made->GetValueText(), QStringLiteral("x"));

    // The sub field takes its tab order, 7, from the master. The line break mark in the label text
    // becomes a real newline in SubLabel.
    TFormulField* sub = doc.AddSubField(QStringLiteral("438"), QString(), master, QStringLiteral("38a"),
                                        QStringLiteral("jeden") + DataTextLineBreak + QStringLiteral("dwa"));
    ASSERT_NE(sub, nullptr);
    // A sub field needs a master; with none the call gives null.
    EXPECT_EQ(doc.AddSubField(QStringLiteral("439"), QString(), nullptr, QString(), QString()), nullptr);
    EXPECT_EQ(sub->LinkField(), master);
    // Unlike the field made by writing a value, this one can be edited and tabbed to, though it
    // too starts hidden.
    EXPECT_FALSE(sub->NoEdit() || sub->NoTab());
    EXPECT_TRUE(sub->Hidden());
    EXPECT_EQ(sub->TabOrder(), 7);
    EXPECT_EQ(sub->Decimals(), 2);
    EXPECT_EQ(sub->HelpTopic(), QStringLiteral("koszty"));
    EXPECT_EQ(sub->SubLabel(), QStringLiteral("jeden\ndwa"));
    // The outer symbol was given as "38a", so this look-up ignores case.
    EXPECT_EQ(doc.Fields().FindByExtKey(QStringLiteral("38A")), sub);
    EXPECT_EQ(doc.FindOrAddField(QStringLiteral("438"), QString(), true, nullptr), sub);

    TFormulField* typed = doc.FindOrAddTypedField(QStringLiteral("500"), QString(), 3, fdt_Amount, true);
    // The amount field comes out with 10 decimals, not with the 3 passed in the call.
    EXPECT_EQ(typed->Decimals(), 10);
    EXPECT_EQ(typed->DataType(), fdt_Amount);
    // With the last argument false the call only looks, and a missing field gives null.
    EXPECT_EQ(doc.FindOrAddTypedField(QStringLiteral("501"), QString(), 3, fdt_Amount, false), nullptr);
}

// Shows which fields get a line in the list, under which label and in what order. The fields are
// added out of order so that the sorting shows.
TEST(FormulData, FieldListInNumericOrder)
{
    TFormulData doc;
    placedField(doc, QStringLiteral("10"));
    placedField(doc, QStringLiteral("9"));
    placedField(doc, QStringLiteral("100"));
    placedField(doc, QStringLiteral("5"), QStringLiteral("1"));
    // Hidden, so it gets no line.
    placedField(doc, QStringLiteral("7"))->SetHidden(true);
    // The outer symbol replaces "8" as the label, and the field is sorted by it: "8a" lands after
    // "11", not before "9".
    placedField(doc, QStringLiteral("8"))->SetExtSymbol(QStringLiteral("8a"));
    TFormulField* master = placedField(doc, QStringLiteral("11"));
    // Tied to a master field, so it is left out while the master, 11, is listed.
    placedField(doc, QStringLiteral("411"))->SetLinkField(master);

    TFieldLabelList lines;
    doc.GetFieldList(lines);
    QStringList labels;
    for (const auto& l : lines)
        labels << l.first;
    // labels are right-aligned to the longest one before they are compared
    EXPECT_EQ(labels, (QStringList{"5\\1", "9", "10", "11", "8a", "100"}));
}

// Walks the stops forwards and backwards. In the calls below the last argument lets the search go
// round the end of the queue, and the fourth makes it pass over fields closed to editing.
TEST(FormulData, TabNavigationThroughTheEnginesQueue)
{
    TFormulData doc;
    TFormulField* f1 = placedField(doc, QStringLiteral("1"));
    TFormulField* f2 = placedField(doc, QStringLiteral("2"));
    placedField(doc, QStringLiteral("3"), QString(), 0);  // not on a page: never a stop
    TFormulField* b1 = placedField(doc, QStringLiteral("4"), QStringLiteral("1"));
    TFormulField* b2 = placedField(doc, QStringLiteral("4"), QStringLiteral("2"));
    // Position 4 is queued once, without a sub symbol, and still stands for both of its check
    // boxes.
    doc.SetTabsQueue({{"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}});

    EXPECT_EQ(doc.FindNextField("1", "", true, true, nullptr, false), f2);
    EXPECT_EQ(doc.FindNextField("2", "", true, true, nullptr, false), b1);  // skips 3
    EXPECT_EQ(doc.FindNextField("4", "1", true, true, nullptr, false), b2);  // within the position
    // Starting from 4 without naming a box leaves the whole position, so its first box is not the
    // next stop; with no wrapping nothing is left.
    EXPECT_EQ(doc.FindNextField("4", "", true, true, nullptr, false), nullptr);
    EXPECT_EQ(doc.FindNextField("4", "", true, true, nullptr, true), f1);
    EXPECT_EQ(doc.FindPrevField("4", "2", true, true, nullptr, false), b1);
    EXPECT_EQ(doc.FindPrevField("1", "", true, true, nullptr, true), b2);  // the position's last box
    EXPECT_EQ(doc.FindPrevField("1", "", true, true, nullptr, false), nullptr);
    // A position that is not in the queue gives no start, so even a wrapping search finds nothing.
    EXPECT_EQ(doc.FindNextField("9", "", true, true, nullptr, true), nullptr);

    TFormulFieldList exclude;
    exclude.Add(f2);
    f1->SetNoEdit(true);
    // After wrapping, 1 is closed to editing, 2 is excluded and 3 is on no page, so the search
    // comes back round to the first box of 4. The next call accepts closed fields and stops at 1.
    EXPECT_EQ(doc.FindNextField("4", "", true, true, &exclude, true), b1);
    EXPECT_EQ(doc.FindNextField("4", "", true, false, &exclude, true), f1);
}

// Documents given equal queues share one: each keeps its own order, and one going leaves the
// others theirs.
TEST(FormulData, EqualTabQueuesOutliveTheDocumentThatSetThemFirst)
{
    TFormulData same, reversed;
    TFormulField* s1 = placedField(same, QStringLiteral("1"));
    TFormulField* s2 = placedField(same, QStringLiteral("2"));
    TFormulField* r1 = placedField(reversed, QStringLiteral("1"));
    TFormulField* r2 = placedField(reversed, QStringLiteral("2"));
    {
        // This document sets the queue first and is gone before any of the look-ups, so the others
        // must not depend on it.
        TFormulData first;
        placedField(first, QStringLiteral("1"));
        placedField(first, QStringLiteral("2"));
        first.SetTabsQueue({{"1", ""}, {"2", ""}});
        same.SetTabsQueue({{"1", ""}, {"2", ""}});
        reversed.SetTabsQueue({{"2", ""}, {"1", ""}});
    }
    EXPECT_EQ(same.FindNextField("1", "", true, true, nullptr, false), s2);
    EXPECT_EQ(same.FindNextField("2", "", true, true, nullptr, true), s1);
    EXPECT_EQ(reversed.FindNextField("2", "", true, true, nullptr, false), r1);
    EXPECT_EQ(reversed.FindNextField("1", "", true, true, nullptr, true), r2);
    // a queue set again replaces the shared one for this document only
    same.SetTabsQueue({{"2", ""}, {"1", ""}});
    EXPECT_EQ(same.IndexOfTab(QStringLiteral("2"), QString()), 0);
    EXPECT_EQ(reversed.IndexOfTab(QStringLiteral("2"), QString()), 0);
    // Both documents hold the order 2, 1 by now, so emptying one shows that the other's queue is
    // not emptied with it.
    same.SetTabsQueue({});
    EXPECT_EQ(same.TabsQueueCount(), 0);
    EXPECT_EQ(reversed.TabsQueueCount(), 2);
}

// The resets are called on the main document while the marks sit on its sub document and a field
// there, so each cleared mark also shows that a deep reset travels down.
TEST(FormulData, ResetCalcStateClearsTheEnginesMarks)
{
    TFormulData main, sub;
    sub.AddMainData(&main);
    TFormulField* f = placedField(sub, QStringLiteral("1"));
    f->SetErrorCode(TFieldError::Notice);
    f->SetCalcErrorsOnly(true);
    f->SetCalculated(true);
    f->SetAllowNegative(true);
    f->Messages().Add(QStringLiteral("x"), TMessageKind::Error);
    // The third argument names the source of a message. Resetting for "calc" removes only this one
    // from the document; "kept" stays until the reset that names no source.
    sub.Messages().Add(QStringLiteral("calc"), TMessageKind::Error, QStringLiteral("calc"));
    sub.Messages().Add(QStringLiteral("kept"), TMessageKind::Error);

    main.ResetCalcState({.Deep = true, .KeepAllowNegative = true, .KeepErrorCodes = true}, QStringLiteral("calc"));
    EXPECT_EQ(f->ErrorCode(), TFieldError::Notice);
    EXPECT_TRUE(f->AllowNegative());
    EXPECT_FALSE(f->Calculated());
    // The field's message had no source, yet it is gone: the source decides for the document's
    // messages, not for the field's.
    EXPECT_EQ(f->Messages().Count(), 0);
    EXPECT_EQ(sub.Messages().Count(), 1);

    main.ResetCalcState({.Deep = true}, QString());
    EXPECT_EQ(f->ErrorCode(), TFieldError::None);
    EXPECT_FALSE(f->AllowNegative());
    EXPECT_EQ(sub.Messages().Count(), 0);
}

// A reset may pass over a document that nothing touched since the last one; whatever any of
// its fields takes after a reset, by any road, is cleared by the next one, and what a reset
// kept is cleared by a later one that does not keep it.
TEST(FormulData, ResetCalcStateAfterAResetClearsWhatFieldsTookSince)
{
    TFormulData main, sub;
    sub.AddMainData(&main);
    TFormulField* f = AddDefinedField(sub, fdt_Amount, QStringLiteral("1"), 2);
    TFormulField* choice = AddDefinedField(sub, fdt_Choices, QStringLiteral("2"), 0);
    TFormulField* box = AddDefinedField(sub, fdt_CheckBox, QStringLiteral("2"), 0, QStringLiteral("1"));
    // The box belongs to a choice group, so its mark may have to be cleared on two fields; clear()
    // asks both.
    box->SetParent(choice);
    // True when no mark is left. The messages are read through a const field, so the check does
    // not use the writable access by which the message case touches the field.
    const auto clear = [&] {
        return !f->Calculated() && !f->Suggested() && !f->ReadInPass() && std::as_const(*f).Messages().Count() == 0
               && !f->AllowNegative() && f->ErrorCode() == TFieldError::None && !box->Calculated() && !choice->Calculated();
    };
    // Each entry sets one kind of mark on its own, so a kind that fails to announce itself is not
    // covered up by another. The name appears in the failure text.
    const std::pair<const char*, std::function<void()>> touches[] = {
        {"calculated", [&] { f->SetCalculated(true); }},
        {"suggested", [&] { f->SetSuggested(true); }},
        {"read", [&] { f->MarkReadInPass(); }},
        {"message", [&] { f->Messages().Add(QStringLiteral("x"), TMessageKind::Error); }},
        {"negative allowed", [&] { f->SetAllowNegative(true); }},
        {"error code", [&] { f->SetErrorCode(TFieldError::Notice); }},
        {"check box of a group", [&] { box->SetCalculated(true); }},
    };
    main.ResetCalcState({.Deep = true}, QStringLiteral("calc"));
    for (const auto& [name, touch] : touches) {
        main.ResetCalcState({.Deep = true}, QStringLiteral("calc"));  // nothing to do
        // The mark comes right after a reset with nothing to do, the moment at which the document
        // may be taken as untouched and passed over.
        touch();
        // Makes sure the touch left a mark; otherwise the check after the reset would pass without
        // proving anything.
        ASSERT_FALSE(clear()) << name;
        main.ResetCalcState({.Deep = true}, QStringLiteral("calc"));
        EXPECT_TRUE(clear()) << name;
    }

    f->SetAllowNegative(true);
    f->SetErrorCode(TFieldError::Notice);
    main.ResetCalcState({.Deep = true, .KeepAllowNegative = true, .KeepErrorCodes = true}, QStringLiteral("calc"));
    // The second reset finds nothing new since the first. The kept marks must survive it and still
    // be known to later resets, which drop the keep flags one at a time.
    main.ResetCalcState({.Deep = true, .KeepAllowNegative = true, .KeepErrorCodes = true}, QStringLiteral("calc"));
    EXPECT_TRUE(f->AllowNegative());
    EXPECT_EQ(f->ErrorCode(), TFieldError::Notice);
    main.ResetCalcState({.Deep = true, .KeepErrorCodes = true}, QStringLiteral("calc"));
    EXPECT_FALSE(f->AllowNegative());
    EXPECT_EQ(f->ErrorCode(), TFieldError::Notice);
    main.ResetCalcState({.Deep = true}, QStringLiteral("calc"));
    EXPECT_EQ(f->ErrorCode(), TFieldError::None);

    // an unreadable entry keeps its mark through a reset only while it stays typed in
    f->SetValue(QStringLiteral("12a"));
    main.ResetCalcState({.Deep = true}, QStringLiteral("calc"));
    ASSERT_EQ(f->ErrorCode(), TFieldError::BadText);
    // No new value is entered here. Taking away the error's owner is enough for the next reset to
    // treat BadText like any other code.
    f->SetErrorOwner(nullptr);
    main.ResetCalcState({.Deep = true}, QStringLiteral("calc"));
    EXPECT_EQ(f->ErrorCode(), TFieldError::None);
}

// A typed text that is no amount or no date keeps its mark through the engine's reset (the
// recalculation after an edit must not hide it); a good value clears it, and the engine's own
// codes still go.
TEST(FormulData, ResetCalcStateKeepsTheMarkOfAnUnreadableEntry)
{
    TFormulData doc;
    TFormulField* amount = AddDefinedField(doc, fdt_Amount, QStringLiteral("1"), 2);
    TFormulField* date = AddDefinedField(doc, fdt_Date, QStringLiteral("2"), 0);
    TFormulField* computed = AddDefinedField(doc, fdt_Amount, QStringLiteral("3"), 2);
    amount->SetValue(QStringLiteral("12a"));
    // Written like a date, but February has no 31st, so the entry is marked BadDate.
    date->SetValue(QStringLiteral("31-02-1990"));
    computed->SetValue(QStringLiteral("5"));
    // This code is set directly on a field whose text, "5", reads well, so the reset clears it,
    // unlike the two marks that came from the entries.
    computed->SetErrorCode(TFieldError::Mismatch);
    ASSERT_EQ(amount->ErrorCode(), TFieldError::BadText);
    ASSERT_EQ(date->ErrorCode(), TFieldError::BadDate);

    doc.ResetCalcState({.Deep = true}, QStringLiteral("calc"));
    EXPECT_EQ(amount->ErrorCode(), TFieldError::BadText);
    EXPECT_EQ(date->ErrorCode(), TFieldError::BadDate);
    EXPECT_EQ(computed->ErrorCode(), TFieldError::None);

    // The marks go as soon as the new values are set, before any reset. An empty date counts as a
    // good value.
    amount->SetValue(QStringLiteral("12"));
    date->SetValue(QString());
    EXPECT_EQ(amount->ErrorCode(), TFieldError::None);
    EXPECT_EQ(date->ErrorCode(), TFieldError::None);
    doc.ResetCalcState({.Deep = true}, QStringLiteral("calc"));
    EXPECT_EQ(amount->ErrorCode(), TFieldError::None);
}
