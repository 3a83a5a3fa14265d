#pragma once

#include <QComboBox>
#include <QFont>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QToolBar>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class TApliParams;

// A tool bar whose width the user drags at its right edge (the height stays the bar's).
class TQELToolBar : public QToolBar {
public:
    explicit TQELToolBar(const QString& Caption, QWidget* Parent = nullptr);
    bool MouseSize = true;
    // The width a drag of the right edge gave, 0 before any drag.
    int DraggedWidth() const { return m_draggedWidth; }
    void SetDraggedWidth(int Width);

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    bool rightEdgeHit(int X) const;
    bool m_sizing = false;
    int m_startWidth = 0;
    int m_startX = 0;
    int m_draggedWidth = 0;
};

// A selector of a tool bar, as wide as its minimum contents length of characters and an icon:
// measured as QComboBox measures a box that adjusts to its minimum contents length with an
// icon, without the drop-down list that setting that policy makes at once (the list is made
// when the box first drops down). Its minimum contents length is more than 0.
class TToolBarComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // An editable box made editable at its first use: when it is first enabled, handles its
    // first input or focus, or MakeEditable is called. Until then it is drawn and measured as
    // the editable box it stands for (a disabled one shows no text), without the line edit,
    // completer and drop-down list that making a box editable brings at once. OnEditable gets
    // the line edit once it is there.
    void SetEditableAtFirstUse(std::function<void(QLineEdit*)> OnEditable);
    // the box editable now, as QComboBox::setEditable(true) makes it
    void MakeEditable();

protected:
    void initStyleOption(QStyleOptionComboBox* Option) const override;
    bool event(QEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    // what the measure reads
    struct TSizeKey {
        QFont Font;
        int DpiX = 0, DpiY = 0;
        QSize IconSize;
        int MinimumContentsLength = 0;
        QString PlaceholderText;
        const QStyle* Style = nullptr;
        bool Editable = false, Frame = false;
        bool operator==(const TSizeKey&) const = default;
    };
    QSize measure() const;
    bool m_editableLater = false;
    std::function<void(QLineEdit*)> m_onEditable;
    mutable TSizeKey m_sizeKey;
    mutable QSize m_sizeHint;  // invalid until measured
};

// Lifts a widget out of its place into a small tool window and puts it back, with its old
// parent, bounds and visibility, when the window is closed or Active goes false.
class TUniversalForm : public QObject {
public:
    explicit TUniversalForm(QObject* Owner = nullptr);
    ~TUniversalForm() override;

    QWidget* ChildControl() const { return m_child; }
    void SetChildControl(QWidget* Child);
    // The window that owns the tool window (it stays above it).
    QWidget* Parent() const { return m_parent; }
    void SetParent(QWidget* Parent);
    QString Caption;
    // Placed at FormRect when set; else at the mouse.
    bool UsePosition = false;
    QRect FormRect;
    bool ChildVisibleOrg = true;
    // The control that takes the keyboard when the window is shown; without one the window
    // is shown without taking the keyboard (a window restored at start).
    QPointer<QWidget> FocusedControl;

    bool Active() const { return m_window != nullptr; }
    void SetActive(bool Value);
    // Shows the window in front of the window that owns it, on the screen, and gives the
    // keyboard to FocusedControl when there is one.
    void ShowWindow();
    // The tool window while active.
    QWidget* Window() const { return m_window; }
    // The window's bounds while active, else the last ones it had.
    QRect FormBounds() const;
    // While a tool bar is away from its host: the bar that followed it in its row, which it
    // goes back before (none: the row's end).
    QToolBar* HomeNext() const { return m_homeNext; }

    std::function<void(TUniversalForm*)> OnDestroyForm;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void goHome();
    // Moves the window below its owner's menus and tool bars when it would cover them.
    void clearOwnerBars(QWidget* Window) const;
    QPointer<QWidget> m_child;
    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_home;
    int m_homeIndex = -1;  // the child's place in its home's layout
    // the tool bar that stood after the child in its row, when it was one
    QPointer<QToolBar> m_homeNext;
    QRect m_homeRect;
};

// Keeps the tool bars of one QMainWindow (standing for the control bar): one tool window per
// tool bar, the menu entries that show and hide them, and the layout, saved in one section of
// the settings store.
class TControlBarManager : public QObject {
public:
    TControlBarManager(QMainWindow* ControlBar, QObject* Owner = nullptr);
    ~TControlBarManager() override;

    QString Caption;
    QString SectionName;
    TApliParams* ApliParams = nullptr;
    QMainWindow* ControlBar() const { return m_bar; }
    // Registers a tool bar of the control bar (the menu bar has none).
    void AddToolBar(QToolBar* Bar);
    QList<QToolBar*> ToolBars() const;
    TUniversalForm* WindowOf(const QToolBar* Bar) const;

    // Fills Menu with an entry per tool bar, "W osobnym oknie" and the restore entry.
    void BuildMenu(QMenu* Menu);
    void UpdateMenuChecks();
    void ShowToolBarWindow(QToolBar* Bar);
    // "W osobnym oknie": every tool bar of the control bar that is shown and not floating on
    // its own goes into one tool window; closing it or switching off puts them back.
    void SetControlBarInWindow(bool Value);
    bool ControlBarInWindow() const { return m_barWindow && m_barWindow->Active(); }
    TUniversalForm* ControlBarWindow() const { return m_barWindow; }
    void SaveParams();
    // Once per manager; "RestoreSTD" keeps the design layout (and clears the flag).
    void LoadParams();
    bool Loaded() const { return m_loaded; }

private:
    struct Entry {
        QToolBar* Bar = nullptr;
        TUniversalForm* Window = nullptr;
        QAction* Item = nullptr;
    };
    QString windowKey(const TUniversalForm* W, const char* Suffix) const;
    QPointer<QMainWindow> m_bar;
    QList<Entry> m_entries;
    void barsHome();
    QAction* m_ownWindowItem = nullptr;
    TUniversalForm* m_barWindow = nullptr;
    QPointer<QWidget> m_barHolder;
    // the bars in the control bar's window and the area each came from
    QList<QPair<QPointer<QToolBar>, Qt::ToolBarArea>> m_lifted;
    QAction* m_restoreItem = nullptr;
    bool m_loaded = false;
};
