// A menu whose items wait for its first opening: its keys work all along, and once open it
// behaves as a menu that had its items from the start.

#include "base/gui/WindowRoutines.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QWidgetAction>

#include <gtest/gtest.h>

TEST(DeferredMenuItems, KeysWorkBeforeTheMenuOpensAndTheOpenMenuIsWhole)
{
    QMainWindow window;
    QMenu* menu = window.menuBar()->addMenu(QStringLiteral("&Plik"));
    DeferMenuItems(menu);
    QAction* save = menu->addAction(QStringLiteral("Zapisz"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    menu->addSeparator();
    QMenu* sub = menu->addMenu(QStringLiteral("Eksportuj"));
    DeferMenuItems(sub);
    QAction* pdf = sub->addAction(QStringLiteral("PDF"));
    pdf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    auto* field = new QWidgetAction(menu);
    field->setDefaultWidget(new QLabel(QStringLiteral("pole")));
    menu->addAction(field);
    QAction* gone = menu->addAction(QStringLiteral("Usunięta"));
    menu->removeAction(gone);
    save->setText(QStringLiteral("Zapisz zeznanie"));  // a change before the first opening
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // the places of items of menus never opened, as a menu opening asks its submenu's
    ASSERT_TRUE(sub->actionGeometry(pdf).isValid());
    const int tall = menu->sizeHint().height();
    QAction* more = menu->addAction(QStringLiteral("Jeszcze"));
    EXPECT_GT(menu->sizeHint().height(), tall);
    menu->removeAction(more);

    // the keys of items in menus never opened, a submenu's too
    QSignalSpy saved(save, &QAction::triggered), exported(pdf, &QAction::triggered);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(exported.count(), 1);

    // opened: the items that are there, each with its place, the changed caption, the widget
    QSignalSpy chosen(menu, &QMenu::triggered);
    menu->popup(window.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    EXPECT_EQ(menu->actions().size(), 4);
    for (QAction* item : menu->actions())
        EXPECT_TRUE(menu->actionGeometry(item).isValid()) << item->text().toStdString();
    EXPECT_TRUE(menu->actionGeometry(gone).isNull());
    EXPECT_GE(menu->actionGeometry(save).width(), menu->fontMetrics().horizontalAdvance(save->text()));
    ASSERT_NE(field->defaultWidget(), nullptr);
    EXPECT_TRUE(field->defaultWidget()->isVisible());
    EXPECT_EQ(field->defaultWidget()->parentWidget(), menu);
    // an item chosen in the open menu is the menu's choice, as in any menu
    menu->setActiveAction(save);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<QAction*>(), save);
    EXPECT_EQ(saved.count(), 2);

    // the submenu opened from its menu by the keyboard; an item added after it first opened
    QSignalSpy subChosen(sub, &QMenu::triggered);
    menu->popup(window.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(sub->menuAction());
    QTest::keyClick(menu, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sub));
    QAction* later = sub->addAction(QStringLiteral("EMF"));
    later->trigger();
    pdf->trigger();
    EXPECT_EQ(subChosen.count(), 2);
    sub->hide();
    menu->hide();
}
