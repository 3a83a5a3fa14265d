/*
 * Builds the tree of interfaces that screen readers walk: one for the bar, and under it one for
 * each tab, made when first asked for. The tab interfaces are registered with Qt, and the bar's
 * interface keeps their ids so that it can delete them when it goes. Tab numbers and child numbers
 * are the same, because the tabs come before the child widgets; the events from
 * NotifyTabBarSelection() rely on that. The factory has to be installed before Qt first looks for
 * a bar's interface.
 */
#include "shell/frame/DocumentTabBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

// The document tab bar as assistive technologies (screen readers) see it: a list of page tabs,
// each named by its caption, the current one selected, a press on one selecting it; the scroll
// arrows follow the tabs as the bar's own child widgets.

namespace {

// Stands for a position, not for a particular tab: after a move the same object names whichever
// tab is there now. Nothing is cached, so each answer is read from the bar.
class TTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TTabAccessible(TDocumentTabBar* Bar, int Index) : m_bar(Bar), m_index(Index) {}

    int index() const { return m_index; }

    // False once the bar is gone or has fewer tabs than the index needs; true again if the bar
    // grows back.
    bool isValid() const override { return m_bar && m_index < m_bar->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_bar ? m_bar->window()->windowHandle() : nullptr; }
    // Qt hands out the interface it keeps for the bar, which is why indexOfChild() can compare
    // pointers.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_bar.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text Kind) const override
    {
        return isValid() && Kind == QAccessible::Name ? m_bar->tabText(m_index) : QString();
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = m_bar->currentIndex() == m_index;
        s.focused = s.selected && m_bar->hasFocus();
        // A tab scrolled out of the bar counts as invisible although it can still be selected.
        s.invisible = !m_bar->isVisible() || !m_bar->tabRect(m_index).intersects(m_bar->rect());
        return s;
    }

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect r = m_bar->tabRect(m_index);
        return QRect(m_bar->mapToGlobal(r.topLeft()), r.size());
    }

    void* interface_cast(QAccessible::InterfaceType Type) override
    {
        // The cast is needed because the class has two bases: a plain this turned into void* would
        // point at the wrong one.
        return Type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& Name) override
    {
        // Checked at the time of the call, since a reader may hold the interface after its tab was
        // removed.
        if (isValid() && Name == pressAction())
            m_bar->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Turns null when the bar is destroyed, so a tab interface that outlives it reports itself
    // invalid.
    QPointer<TDocumentTabBar> m_bar;
    int m_index;
};

class TTabBarAccessible : public QAccessibleWidget {
public:
    explicit TTabBarAccessible(TDocumentTabBar* Bar) : QAccessibleWidget(Bar, QAccessible::PageTabList) {}
    ~TTabBarAccessible() override
    {
        // The tabs have no QObject whose end would make Qt drop their interfaces, so they must be
        // deleted by id.
        for (QAccessible::Id id : std::as_const(m_tabs))
            QAccessible::deleteAccessibleInterface(id);
    }

    // The tabs first, then the bar's child widgets (the scroll arrows).
    int childCount() const override { return bar()->count() + QAccessibleWidget::childCount(); }

    QAccessibleInterface* child(int Index) const override
    {
        if (Index < 0)
            return nullptr;
        // With 5 tabs, child 6 is the second child widget.
        if (Index >= bar()->count())
            return QAccessibleWidget::child(Index - bar()->count());
        const auto kept = m_tabs.constFind(Index);
        // Returning the registered object keeps a tab's id the same from one query to the next.
        if (kept != m_tabs.constEnd())
            return QAccessible::accessibleInterface(*kept);
        auto* tab = new TTabAccessible(bar(), Index);
        // Registering passes ownership to Qt; only the id stays here.
        m_tabs.insert(Index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }

    int indexOfChild(const QAccessibleInterface* Child) const override
    {
        // The role is tested before the downcast, and the parent keeps out tabs of another bar.
        if (Child && Child->role() == QAccessible::PageTab && Child->parent() == this)
            return static_cast<const TTabAccessible*>(Child)->index();
        const int widget = QAccessibleWidget::indexOfChild(Child);
        return widget < 0 ? -1 : bar()->count() + widget;
    }

    QAccessibleInterface* childAt(int X, int Y) const override
    {
        // Qt asks in screen coordinates, while tabAt() expects the bar's own.
        const int index = bar()->tabAt(bar()->mapFromGlobal(QPoint(X, Y)));
        return index >= 0 ? child(index) : QAccessibleWidget::childAt(X, Y);
    }

private:
    // The constructor accepts only a TDocumentTabBar, so the cast holds.
    TDocumentTabBar* bar() const { return static_cast<TDocumentTabBar*>(widget()); }

    mutable QHash<int, QAccessible::Id> m_tabs;  // made as asked for, dropped with the bar's
};

QAccessibleInterface* accessibleTabBar(const QString&, QObject* Object)
{
    auto* bar = qobject_cast<TDocumentTabBar*>(Object);
    // Null tells Qt that the object is not ours and it goes on to other factories.
    return bar ? new TTabBarAccessible(bar) : nullptr;
}

} // namespace

void InstallTabBarAccessibility()
{
    // A static local is initialised once, however many bars are made; the comma expression only
    // gives it a value.
    static const bool installed = (QAccessible::installFactory(&accessibleTabBar), true);
    Q_UNUSED(installed);
}

void NotifyTabBarSelection(TDocumentTabBar* Bar, int Index)
{
    // Spares building events when no assistive technology is listening.
    if (!QAccessible::isActive())
        return;
    // With the focus on the bar, the current tab is what the user is on, so a focus event for it
    // goes out before the selection.
    if (Bar->hasFocus()) {
        QAccessibleEvent focus(Bar, QAccessible::Focus);
        focus.setChild(Index);
        QAccessible::updateAccessibility(&focus);
    }
    QAccessibleEvent selection(Bar, QAccessible::Selection);
    selection.setChild(Index);
    QAccessible::updateAccessibility(&selection);
}
