#pragma once

#include <QSize>
#include <QTabBar>

// The tab bar of a window's documents. Every tab added makes a tab bar lay out all its tabs
// and look for the tab under the mouse among them, measuring each shown tab, so adding a
// thousand documents one by one walked half a million tabs. While the bar is held, a tab added
// is hidden at once: a hidden tab is skipped without a measure or a rectangle, which keeps each
// addition cheap, and every shown tab measures alike without any work. When the hold ends the
// added tabs are shown again, in their order, and the bar measures its tabs once, at its next
// layout. Hiding a tab never moves the current tab: the first tab of an empty bar stays current.
class TDocumentTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

    void HoldSizes(bool Hold)
    {
        if (Hold == m_held)
            return;
        m_held = Hold;
        if (Hold)
            return;
        for (int i = 0; i < count(); ++i)
            setTabVisible(i, true);
        setIconSize(iconSize());  // marks the layout as out of date
    }

protected:
    void tabInserted(int Index) override
    {
        QTabBar::tabInserted(Index);
        if (m_held)
            setTabVisible(Index, false);
    }
    QSize tabSizeHint(int Index) const override { return m_held ? QSize(1, 1) : QTabBar::tabSizeHint(Index); }
    QSize minimumTabSizeHint(int Index) const override
    {
        return m_held ? QSize(1, 1) : QTabBar::minimumTabSizeHint(Index);
    }

private:
    bool m_held = false;
};
