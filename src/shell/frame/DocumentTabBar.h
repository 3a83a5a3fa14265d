#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <vector>

class QStyleOptionTab;
class QToolButton;

// The tab bar of a window's documents: one tab per document shown, in the set's order, each
// with its caption and the document it stands for. An accountant's file holds thousands of
// returns, so the bar keeps its tabs in a plain vector: a tab added at the end costs its place
// there and nothing else, and nothing is measured or placed while the bar is hidden. Once
// needed (shown, painted, asked for a tab's place), it measures the tabs whose text changed
// and places the tabs from the first changed one on; painting, hit-testing and scrolling look
// only at the tabs in view. It draws with the style's tab elements and shows the style's
// scroll arrows when the tabs do not fit, keeping the current tab in view.
//
// Selecting follows the usual tab bar: a press on a tab selects it, Left and Right move the
// selection when the bar has the focus, a wheel notch moves it by one; currentChanged comes
// whenever the current index changes (the current tab moved or a tab before it removed
// included), from -1 when the first tab comes and to -1 when the last one goes.
class TDocumentTabBar : public QWidget {
    Q_OBJECT
public:
    explicit TDocumentTabBar(QWidget* Parent = nullptr);

    int count() const { return int(m_tabs.size()); }
    int currentIndex() const { return m_current; }
    int addTab(const QString& Text) { return insertTab(count(), Text); }
    int insertTab(int Index, const QString& Text);
    void removeTab(int Index);
    void moveTab(int From, int To);
    QString tabText(int Index) const;
    void setTabText(int Index, const QString& Text);
    QVariant tabData(int Index) const;
    void setTabData(int Index, const QVariant& Data);
    // The tab's place in the bar's coordinates (off the bar while scrolled out of view); empty
    // for an index out of range.
    QRect tabRect(int Index) const;
    int tabAt(const QPoint& Pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void setCurrentIndex(int Index);

signals:
    void currentChanged(int Index);
    void tabBarClicked(int Index);
    void tabMoved(int From, int To);

protected:
    bool event(QEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;

private:
    struct Tab {
        QString Text;
        QVariant Data;
        int Width = -1;  // -1 until measured for its text
        int Left = 0;    // valid for the tabs before m_placed
    };

    bool valid(int Index) const { return Index >= 0 && Index < count(); }
    // Everything from the tab at From on must be measured or placed again.
    void changedFrom(int From);
    // The const queries lay out on demand through self().
    TDocumentTabBar* self() const { return const_cast<TDocumentTabBar*>(this); }
    void place();
    void settle();
    void makeScrollButtons();
    void placeScrollButtons();
    // the arrows are shown: the tabs do not fit
    bool scrolling() const;
    // the arrows' states, once there are arrows
    void enableScrollButtons(bool Left, bool Right);
    void makeVisible(int Index);
    QRect scrollArea(int Index) const;
    int totalWidth() const;
    int tabIndexAt(int X) const;
    void initTabOption(QStyleOptionTab* Option, int Index) const;
    void scrollBy(bool Left);
    void setScrollOffset(int Offset);
    void selectNext(int Step);
    void setHover(int Index);

    std::vector<Tab> m_tabs;
    int m_current = -1;
    int m_pressed = -1;
    int m_hover = -1;
    int m_wheelDelta = 0;
    QToolButton* m_leftButton = nullptr;
    QToolButton* m_rightButton = nullptr;
    // What place() and settle() fill in as late as they can: the tabs before m_placed have a
    // width and a left edge; the scroll state is up to date unless m_scrollDirty; the current
    // tab is brought into view when m_reveal.
    int m_placed = 0;
    int m_tabHeight = 0;
    int m_scrollOffset = 0;
    bool m_scrollDirty = true;
    bool m_reveal = true;
    bool m_hintAsked = false;  // the layout was told the size hint changed and has not read it yet
};

// The bar for assistive technologies (DocumentTabBarAccessible.cpp): installed once, with the
// first bar; the selection announced as it changes.
void InstallTabBarAccessibility();
void NotifyTabBarSelection(TDocumentTabBar* Bar, int Index);
