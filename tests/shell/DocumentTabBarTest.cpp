// The document window's tab bar: the current tab and its signal through every change of the
// tabs, places measured for the captions, the scroll arrows and the current tab kept in view,
// the mouse, keys and wheel, and the look of a tab bar of the style.

#include "shell/frame/DocumentTabBar.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

QList<int> changes(QSignalSpy& Spy)
{
    QList<int> indexes;
    for (const QList<QVariant>& call : Spy)
        indexes << call.at(0).toInt();
    Spy.clear();
    return indexes;
}

QStringList texts(const TDocumentTabBar& Bar)
{
    QStringList all;
    for (int i = 0; i < Bar.count(); ++i)
        all << Bar.tabText(i);
    return all;
}

QToolButton* arrow(const TDocumentTabBar& Bar, const char* Name)
{
    return Bar.findChild<QToolButton*>(QLatin1String(Name));
}

} // namespace

// The current tab follows its document through inserts, moves and removals; currentChanged
// comes when the current index changes, as with the usual tab bar: not for an insert before
// it, but for a move of it or a removal before it.
TEST(DocumentTabBar, TheCurrentTabFollowsEveryChangeOfTheTabs)
{
    TDocumentTabBar bar;
    QSignalSpy spy(&bar, &TDocumentTabBar::currentChanged);
    EXPECT_EQ(bar.currentIndex(), -1);
    EXPECT_EQ(bar.addTab(QStringLiteral("A")), 0);
    EXPECT_EQ(changes(spy), QList<int>{0});  // the first tab becomes current
    bar.addTab(QStringLiteral("C"));
    bar.insertTab(1, QStringLiteral("B"));
    bar.insertTab(0, QStringLiteral("Z"));  // before the current one: it moves along, silently
    EXPECT_EQ(texts(bar), (QStringList{"Z", "A", "B", "C"}));
    EXPECT_EQ(bar.currentIndex(), 1);
    EXPECT_TRUE(changes(spy).isEmpty());
    bar.setTabData(1, 42);

    bar.moveTab(1, 3);
    EXPECT_EQ(texts(bar), (QStringList{"Z", "B", "C", "A"}));
    EXPECT_EQ(bar.currentIndex(), 3);
    EXPECT_EQ(bar.tabData(3).toInt(), 42);
    bar.moveTab(0, 2);
    EXPECT_EQ(texts(bar), (QStringList{"B", "C", "Z", "A"}));
    EXPECT_EQ(bar.currentIndex(), 3);
    bar.moveTab(3, 0);
    EXPECT_EQ(texts(bar), (QStringList{"A", "B", "C", "Z"}));
    EXPECT_EQ(bar.currentIndex(), 0);
    EXPECT_EQ(changes(spy), (QList<int>{3, 0}));  // moves of the current tab only

    bar.setCurrentIndex(2);
    bar.setCurrentIndex(2);
    EXPECT_EQ(changes(spy), QList<int>{2});
    bar.removeTab(0);  // a tab before the current one
    EXPECT_EQ(changes(spy), QList<int>{1});
    bar.removeTab(1);  // the current one: the next takes its place
    EXPECT_EQ(texts(bar), (QStringList{"B", "Z"}));
    EXPECT_EQ(changes(spy), QList<int>{1});
    bar.removeTab(1);  // the current and last one: the one before
    EXPECT_EQ(changes(spy), QList<int>{0});
    bar.removeTab(0);
    EXPECT_EQ(changes(spy), QList<int>{-1});
    EXPECT_EQ(bar.currentIndex(), -1);
}

// Indexes out of range change nothing and read as nothing.
TEST(DocumentTabBar, IndexesOutOfRangeChangeNothing)
{
    TDocumentTabBar bar;
    bar.addTab(QStringLiteral("A"));
    bar.addTab(QStringLiteral("B"));
    QSignalSpy spy(&bar, &TDocumentTabBar::currentChanged);
    for (const int bad : {-1, 2, 1000}) {
        bar.removeTab(bad);
        bar.moveTab(0, bad);
        bar.moveTab(bad, 0);
        bar.setTabText(bad, QStringLiteral("X"));
        bar.setTabData(bad, 1);
        bar.setCurrentIndex(bad);
        EXPECT_EQ(bar.tabText(bad), QString());
        EXPECT_FALSE(bar.tabData(bad).isValid());
        EXPECT_TRUE(bar.tabRect(bad).isNull());
    }
    EXPECT_EQ(texts(bar), (QStringList{"A", "B"}));
    EXPECT_EQ(bar.currentIndex(), 0);
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_EQ(bar.insertTab(-3, QStringLiteral("C")), 2);  // an insert out of range appends
    EXPECT_EQ(bar.tabAt(QPoint(-5, 2)), -1);
}

// Tabs stand side by side, each as wide as its caption needs; a caption changed later moves
// the tabs after it, also when it was changed while the bar was hidden.
TEST(DocumentTabBar, TabsFitTheirCaptionsSideBySide)
{
    TDocumentTabBar bar;
    for (int i = 0; i < 50; ++i)
        bar.addTab(QString::number(i + 1));
    for (int i = 0; i < 50; i += 7)
        bar.setTabText(i, QStringLiteral("PIT-37 WIŚNIEWSKA-%1").arg(i));
    bar.resize(bar.sizeHint());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    const auto check = [&bar] {
        int left = 0;
        for (int i = 0; i < bar.count(); ++i) {
            const QRect r = bar.tabRect(i);
            EXPECT_EQ(r.left(), left) << i;
            EXPECT_GT(r.width(), bar.fontMetrics().horizontalAdvance(bar.tabText(i))) << i;
            EXPECT_EQ(r.height(), bar.sizeHint().height());
            EXPECT_EQ(bar.tabAt(r.center()), i);
            left = r.right() + 1;
        }
        EXPECT_EQ(left, bar.sizeHint().width());
    };
    check();
    bar.setTabText(3, QStringLiteral("PIT/O(18)(za 2012r.) KOWALSKI JAN"));
    bar.removeTab(10);
    bar.moveTab(40, 5);
    check();
    bar.hide();
    bar.setTabText(0, QStringLiteral("x"));
    bar.insertTab(20, QStringLiteral("wstawiony"));
    check();
}

// A tab is measured once for its caption, and not before the bar is needed: a file of
// thousands of returns adds its tabs to a hidden bar for the cost of their places.
TEST(DocumentTabBar, MeasuresOnlyWhatChanged)
{
    struct TCountingStyle : QProxyStyle {
        TCountingStyle() : QProxyStyle(QStringLiteral("Fusion")) {}
        QSize sizeFromContents(ContentsType Type, const QStyleOption* Option, const QSize& Size,
                               const QWidget* Widget) const override
        {
            Measured += Type == CT_TabBarTab;
            return QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
        }
        mutable int Measured = 0;
    };
    TCountingStyle style;
    QWidget window;
    TDocumentTabBar bar(&window);
    bar.setStyle(&style);
    bar.hide();
    window.show();
    for (int i = 0; i < 3000; ++i)
        bar.addTab(QString::number(i + 1));
    for (int i = 0; i < 3000; ++i)
        bar.setTabText(i, QStringLiteral("[%1] PIT-37(18)(za 2012)").arg(i + 1));
    EXPECT_EQ(style.Measured, 0);
    bar.show();
    bar.tabRect(2999);
    EXPECT_EQ(style.Measured, 3000);
    style.Measured = 0;
    bar.setTabText(1500, QStringLiteral("PIT/O"));
    bar.addTab(QStringLiteral("PIT/D"));
    bar.removeTab(10);
    bar.moveTab(0, 2000);
    bar.setCurrentIndex(2999);
    EXPECT_EQ(bar.tabRect(2998).right() + 1, bar.tabRect(2999).left());
    EXPECT_EQ(style.Measured, 2);
}

// Tabs wider than the bar bring the style's arrows; the current tab is always shown whole
// between the left edge and the arrows, and an arrow brings the next tab cut off on its side
// into view. A bar wide enough again hides them.
TEST(DocumentTabBar, ArrowsScrollTabsThatDoNotFit)
{
    TDocumentTabBar bar;
    for (int i = 0; i < 200; ++i)
        bar.addTab(QStringLiteral("Zeznanie %1").arg(i + 1));
    bar.resize(400, bar.sizeHint().height());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QToolButton* left = arrow(bar, "ScrollLeftButton");
    QToolButton* right = arrow(bar, "ScrollRightButton");
    ASSERT_TRUE(left && right);
    ASSERT_TRUE(left->isVisible() && right->isVisible());
    const int area = std::min(left->geometry().left(), right->geometry().left());
    const auto shownWhole = [&](int Index) {
        const QRect r = bar.tabRect(Index);
        return r.left() >= 0 && r.right() < area;
    };
    EXPECT_TRUE(shownWhole(0));
    EXPECT_FALSE(left->isEnabled());
    EXPECT_TRUE(right->isEnabled());
    for (const int index : {199, 100, 0, 150}) {
        bar.setCurrentIndex(index);
        EXPECT_TRUE(shownWhole(index)) << index;
        EXPECT_EQ(bar.tabAt(bar.tabRect(index).center()), index);
    }
    EXPECT_TRUE(left->isEnabled());
    // the arrows scroll without selecting
    int firstShown = bar.tabAt(QPoint(20, 5));
    QTest::mouseClick(right, Qt::LeftButton);
    EXPECT_GT(bar.tabAt(QPoint(20, 5)), firstShown);
    firstShown = bar.tabAt(QPoint(20, 5));
    QTest::mouseClick(left, Qt::LeftButton);
    QTest::mouseClick(left, Qt::LeftButton);
    EXPECT_LT(bar.tabAt(QPoint(20, 5)), firstShown);
    EXPECT_EQ(bar.currentIndex(), 150);
    bar.setCurrentIndex(199);
    EXPECT_FALSE(right->isEnabled());

    bar.resize(bar.sizeHint().width() + 10, bar.height());
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(right->isVisible());
    EXPECT_EQ(bar.tabRect(0).left(), 0);
}

// A press on a tab selects it (once); Left and Right move the selection without wrapping;
// a wheel notch selects the neighbour.
// A bar without tabs makes no arrows: it lays out, paints and takes keys and the wheel without
// them. Its first tab brings them, hidden while the tabs fit, and they stay when tabs go.
TEST(DocumentTabBar, ArrowsComeWithTheFirstTab)
{
    TDocumentTabBar bar;
    bar.resize(300, 30);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    EXPECT_EQ(arrow(bar, "ScrollLeftButton"), nullptr);
    EXPECT_EQ(arrow(bar, "ScrollRightButton"), nullptr);
    EXPECT_EQ(bar.sizeHint(), QSize(0, 0));
    EXPECT_EQ(bar.minimumSizeHint(), QSize(0, 0));
    bar.repaint();
    QTest::keyClick(&bar, Qt::Key_Right);
    const QPointF at(10, 10);
    QWheelEvent wheel(at, bar.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&bar, &wheel);
    EXPECT_EQ(bar.currentIndex(), -1);

    bar.addTab(QStringLiteral("PIT-37"));
    QToolButton* left = arrow(bar, "ScrollLeftButton");
    QToolButton* right = arrow(bar, "ScrollRightButton");
    ASSERT_TRUE(left && right);
    bar.repaint();
    EXPECT_TRUE(left->isHidden() && right->isHidden());
    EXPECT_EQ(bar.minimumSizeHint().width(), right->sizeHint().width() * 2 + 75);
    bar.removeTab(0);
    bar.repaint();
    EXPECT_EQ(arrow(bar, "ScrollLeftButton"), left);
    EXPECT_TRUE(left->isHidden() && right->isHidden());
    EXPECT_EQ(bar.currentIndex(), -1);
}

TEST(DocumentTabBar, MouseKeysAndWheelSelect)
{
    TDocumentTabBar bar;
    for (const char* text : {"PIT-37", "PIT/O", "PIT/D"})
        bar.addTab(QString::fromUtf8(text));
    bar.resize(bar.sizeHint());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy changed(&bar, &TDocumentTabBar::currentChanged);
    QSignalSpy clicked(&bar, &TDocumentTabBar::tabBarClicked);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(2).center());
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(2).center());
    EXPECT_EQ(changes(changed), QList<int>{2});
    EXPECT_EQ(changes(clicked), (QList<int>{2, 2}));
    QTest::mouseClick(&bar, Qt::RightButton, {}, bar.tabRect(0).center());
    EXPECT_EQ(bar.currentIndex(), 2);

    QTest::keyClick(&bar, Qt::Key_Right);
    EXPECT_EQ(bar.currentIndex(), 2);
    QTest::keyClick(&bar, Qt::Key_Left);
    QTest::keyClick(&bar, Qt::Key_Left);
    QTest::keyClick(&bar, Qt::Key_Left);
    EXPECT_EQ(changes(changed), (QList<int>{1, 0}));

    const QPointF at = bar.tabRect(0).center();
    for (const int notch : {-120, -120, 120}) {
        QWheelEvent wheel(at, bar.mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&bar, &wheel);
    }
    EXPECT_EQ(changes(changed), (QList<int>{1, 2, 1}));
}

// Painted with the style's tab elements, the bar looks as the style's own tab bar does with
// the same tabs and the same tab current: alone and wider than its tabs, and placed on a
// window too narrow for them, scrolled to the current tab, with the arrows.
TEST(DocumentTabBar, LooksAsTheStylesTabBar)
{
    const std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
    const struct {
        bool Placed;
        int Width;  // 0: the tabs' width and some more
        int Current;
    } cases[] = {{false, 0, 2}, {true, 0, 0}, {true, 260, 2}, {true, 260, 5}, {true, 260, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Placed << " " << c.Width << " " << c.Current);
        QWidget window;
        TDocumentTabBar ours(c.Placed ? &window : nullptr);
        QTabBar theirs(c.Placed ? &window : nullptr);
        for (QWidget* bar : {static_cast<QWidget*>(&ours), static_cast<QWidget*>(&theirs)})
            bar->setStyle(style.get());
        theirs.setExpanding(false);
        for (const char* text : {"PIT-37 NOWAK JAN", "PIT/O(18)(za 2012r.)", "[2] PIT/D", "PIT-37 KOWALSKA",
                                 "PIT-38 ZIELIŃSKI", "PIT-28"}) {
            ours.addTab(QString::fromUtf8(text));
            theirs.addTab(QString::fromUtf8(text));
        }
        ASSERT_EQ(ours.sizeHint(), theirs.sizeHint());
        ASSERT_EQ(ours.minimumSizeHint(), theirs.minimumSizeHint());
        const QSize size(c.Width ? c.Width : ours.sizeHint().width() + 40, ours.sizeHint().height());
        ours.resize(size);
        theirs.resize(size);
        ours.setCurrentIndex(c.Current);
        theirs.setCurrentIndex(c.Current);
        // shown, as the arrows and the tear marks are drawn only for a bar on screen
        if (c.Placed) {
            window.resize(size.width(), 2 * size.height());
            theirs.move(0, size.height());
            window.show();
        } else {
            ours.show();
            theirs.show();
        }
        for (int i = 0; i < ours.count(); ++i)
            EXPECT_EQ(ours.tabRect(i), theirs.tabRect(i)) << i;
        EXPECT_EQ(ours.grab().toImage(), theirs.grab().toImage());
    }
}

// Assistive technologies see the bar as a list of page tabs named by their captions, the
// current one selected, and select a tab by pressing it.
TEST(DocumentTabBar, ScreenReadersSeeTheTabs)
{
    TDocumentTabBar bar;
    for (const char* caption : {"Jan Kowalski", "Anna Kowalska", "PIT/O"})
        bar.addTab(QString::fromUtf8(caption));
    bar.setCurrentIndex(1);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    ASSERT_GE(list->childCount(), 3);
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* tab = list->child(i);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->state().selected, i == 1) << i;
        EXPECT_EQ(list->indexOfChild(tab), i);
        EXPECT_EQ(tab->parent(), list);
        names << tab->text(QAccessible::Name);
    }
    EXPECT_EQ(names, texts(bar));
    QAccessibleActionInterface* press = list->child(2)->actionInterface();
    ASSERT_NE(press, nullptr);
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(bar.currentIndex(), 2);
    bar.removeTab(2);
    EXPECT_FALSE(list->child(2) && list->child(2)->role() == QAccessible::PageTab && list->child(2)->isValid());
}
