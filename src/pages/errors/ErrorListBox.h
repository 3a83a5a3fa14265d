#pragma once

#include "pages/errors/WWListBox.h"

#include <QString>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class QAction;
class QIcon;
class QMenu;
class QTimer;
class QToolButton;

// The error list: entries with an identifier, a text, a kind and a named handler that leads
// the user to the place of the error; the user hides needless entries and switches the
// additional information on and off. TErrPanel puts it beside its buttons and menu.

// Kind of an entry, most serious last.
enum TErrMsgType : quint8 { emt_Info = 0, emt_Low = 1, emt_Mid = 2, emt_High = 3 };

using TArrayParams = QVariantList;
// Handler of an entry: Sender is the list box, Repeated false when the user asks for it.
using TErrorProc = void (*)(void* Sender, const QString& Id, bool Repeated, const TArrayParams& Params);

// The program-wide handlers by name, in registration order; a name registered twice is
// found at its first registration.
class TErrorProcList {
public:
    void Add(TErrorProc Proc, const QString& Name) { m_items.emplace_back(Name, Proc); }
    TErrorProc FindProc(const QString& Name) const;
    QString FindName(TErrorProc Proc) const;
    int Count() const { return int(m_items.size()); }

private:
    std::vector<std::pair<QString, TErrorProc>> m_items;
};

void RegisterErrorProc(TErrorProc Proc, const QString& Name);
// Null until the first registration.
TErrorProcList* ErrorProcList();

// Parameters are equal when they have as many values and, pair by pair, the same type and value.
bool SameErrorParams(const TArrayParams& A, const TArrayParams& B);

class TErrRec {
public:
    // Raises EQelError "TErrRec.Create:Niezarejestrowana AErrorProc." for a Proc that is
    // not registered.
    TErrRec(const QString& Id, const TArrayParams& Params, TErrorProc Proc, TErrMsgType Kind, const QString& Text);
    TErrRec(const QString& Id, const TArrayParams& Params, const QString& ProcName, TErrMsgType Kind,
            const QString& Text);
    TErrorProc GetProc() const;

    QString Id;  // upper case
    QString Text;
    TErrMsgType Kind;
    TArrayParams Params;
    QString ProcName;  // empty: no handler
    bool Visible = true;
};

// Entries in insertion order, owned.
class TErrList {
public:
    // Appends a new entry and returns its index; an entry with the same Id takes the new
    // text, kind, handler and parameters (or stays as it is when all are equal): -1.
    int Add(const QString& Id, const QString& Text, const TArrayParams& Params, TErrorProc Proc, TErrMsgType Kind);
    // Takes Entry unless an entry has its Id, or its text and kind: then -1, Entry is freed.
    int AddEntry(std::unique_ptr<TErrRec> Entry);
    int IndexOfId(const QString& Id) const;
    void SetVisible(const QString& Id, bool Visible);
    // Appends copies of Source's entries (AddEntry rules); the list is not emptied first.
    void Assign(const TErrList& Source);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    TErrRec* Entry(int Index) const { return m_items.at(size_t(Index)).get(); }
    QString Text(int Index) const { return Entry(Index)->Text; }

private:
    std::vector<std::unique_ptr<TErrRec>> m_items;
};

// The identifiers the user has hidden, letter case ignored.
class TErrorIdList {
public:
    void Add(const QString& Id) { m_ids.insert(Id.toUpper()); }
    void Remove(const QString& Id) { m_ids.erase(Id.toUpper()); }
    bool Contains(const QString& Id) const { return m_ids.count(Id.toUpper()) > 0; }
    int Count() const { return int(m_ids.size()); }

private:
    std::set<QString> m_ids;
};

class TErrListBox : public TWWListBox {
public:
    explicit TErrListBox(QWidget* Parent = nullptr);
    ~TErrListBox() override;

    TErrList& Entries() { return m_entries; }
    TErrList& Snapshot() { return m_snapshot; }
    TErrorIdList& HiddenIds() { return m_hiddenIds; }

    void AddError(const QString& Id, const QString& Text, const TArrayParams& Params, TErrorProc Proc,
                  TErrMsgType Kind);
    // Frees every entry and empties the rows; the hidden ids stay.
    void Clear();
    // Copies Source's entries in; hidden ids hide them again.
    void Assign(const TErrList& Source);
    void HideError(const QString& Id);
    void ShowError(const QString& Id);

    bool ShowHidden() const { return m_showHidden; }
    void SetShowHidden(bool Value);
    bool ShowInfo() const { return m_showInfo; }
    void SetShowInfo(bool Value);
    // Most serious first; setting it does not rebuild the rows.
    bool SortedErr() const { return m_sortedErr; }
    void SetSortedErr(bool Value) { m_sortedErr = Value; }

    QString SelectedId() const;
    // The entry of Row; null for a row that does not exist.
    TErrRec* EntryAt(int Row) const;

    // While an update is open, row rebuilds and change notices wait for its end, where they
    // happen once: a refill of many entries costs one rebuild.
    void BeginUpdate();
    void EndUpdate();
    void RebuildItems();

    // The double click: OnDblClick, then the selected entry's handler.
    void DblClick();

    std::function<void()> OnChange;
    std::function<void()> OnDblClick;
    std::function<void()> OnEnter;
    std::function<void()> OnRowClick;

    void DoFontItem(int Index, QFont& Font, QColor& Color) override;
    int BlinkCount() const { return m_blinkCount; }
    bool BlinkActive() const;
    // One second of blinking (the timer's tick).
    void BlinkTick();

protected:
    virtual void DoChange();
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;

private:
    void changed();
    void selectAfterRebuild(const QString& Id, int Row);

    TErrList m_entries, m_snapshot;
    TErrorIdList m_hiddenIds;
    bool m_showHidden = false, m_showInfo = false, m_sortedErr = true;
    int m_blinkCount = 0;
    QTimer* m_blinkTimer;
    int m_updateCount = 0;
    bool m_rebuildPending = false, m_changePending = false;
    QString m_updateSelectedId;
    int m_updateSelectedRow = -1;
};

// The error list beside four small buttons (go to, hide, additional information, hidden
// entries) in columns, with a pop-up menu of the same commands and a flash that draws the
// user's eye to the list.
class TErrPanel : public QWidget {
public:
    explicit TErrPanel(QWidget* Parent = nullptr);
    ~TErrPanel() override;

    TErrListBox* ListBox() const { return m_listBox; }
    QToolButton* GotoButton() const { return m_buttons[0]; }
    QToolButton* HideButton() const { return m_buttons[1]; }
    QToolButton* InfoButton() const { return m_buttons[2]; }
    QToolButton* VisibleButton() const { return m_buttons[3]; }
    QMenu* PopupMenu() const { return m_menu; }
    QAction* MenuItem(int Index) const { return m_items[Index]; }

    // Fired when the rows change.
    void SetOnErrChange(std::function<void(TErrPanel*)> Handler);
    bool SortedErr() const { return m_listBox && m_listBox->SortedErr(); }
    void SetSortedErr(bool Value);

    bool GetShowInfo() const;
    void SetShowInfo(bool Value);
    bool GetShowHidden() const;
    void SetShowHidden(bool Value);

    void StoreErrors();
    bool ErrorsChanged() const;

    void StartFlash();
    void StopFlash();
    void FlashTick();
    bool Flashing() const;
    int FlashCount() const { return m_flashCount; }

    void GotoError();
    void ToggleHidden();
    void UpdateButtons();
    // Places the buttons in columns and the list beside them.
    void ArrangeControls();

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void infoSwitched(bool FromMenu);
    void visibleSwitched(bool FromMenu);
    bool askForSelection();
    void setListColor(const QColor& Color);

    TErrListBox* m_listBox;
    QToolButton* m_buttons[4];
    QMenu* m_menu;
    QAction* m_items[4];
    QTimer* m_flashTimer = nullptr;
    int m_flashCount = 0;
    std::function<void(TErrPanel*)> m_onErrChange;
};

// A glyph of the error panel by its resource name (letter case ignored); null when unknown.
QIcon ErrorPanelGlyph(const QString& Name);
