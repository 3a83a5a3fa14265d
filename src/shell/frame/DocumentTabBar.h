#pragma once

#include <QSize>
#include <QTabBar>

// The tab bar of a window's documents. Every tab added makes a tab bar lay out all its tabs,
// measuring each (whether shown or not), so adding a thousand documents measured half a
// million tabs. While the sizes are held every tab measures alike without any work; when the
// hold ends the bar measures its tabs again, once, at its next layout.
class TDocumentTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

    void HoldSizes(bool Hold)
    {
        if (Hold == m_held)
            return;
        m_held = Hold;
        if (!Hold)
            setIconSize(iconSize());  // marks the layout as out of date
    }

protected:
    QSize tabSizeHint(int Index) const override { return m_held ? QSize(1, 1) : QTabBar::tabSizeHint(Index); }
    QSize minimumTabSizeHint(int Index) const override
    {
        return m_held ? QSize(1, 1) : QTabBar::minimumTabSizeHint(Index);
    }

private:
    bool m_held = false;
};
