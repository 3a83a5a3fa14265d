#pragma once

#include "formmodel/document/FormulData.h"
#include "pages/editing/SizeCheckBox.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/FormulScrollBox.h"

#include <QDateTime>
#include <QObject>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QEvent;
class QKeyEvent;
class QTimer;
class TAutoComplement;
class TFrame_FieldToolbar;
class TFormulEditor;
class TFormulField;
class TSubFieldEditor;

// The buttons of the field toolbar, bit n for the button whose tag is n.
using TToolbarButtons = std::uint16_t;
enum TToolbarButton {
    tb_Function = 1,
    tb_Help = 2,
    tb_Calendar = 3,
    tb_SelectList = 4,
    tb_Lock = 5,
    tb_Adder = 6,
    tb_Note = 7,
};
constexpr TToolbarButtons ToolbarButton(int Tag) { return TToolbarButtons(1u << Tag); }

// A list of choices the owner gives for a field: "name=value" lines.
struct TSelectList {
    QString Caption;
    int ItemIndex = -1;
    QStringList Items;
    void Clear()
    {
        Caption.clear();
        ItemIndex = -1;
        Items.clear();
    }
};

// The editor's own memo: a frameless plain-text edit lying over the field's box.
class TEditorMemo : public QPlainTextEdit {
public:
    explicit TEditorMemo(QWidget* Parent = nullptr);
    ~TEditorMemo() override;
    std::function<void()> OnDestroy;
    std::function<void(QKeyEvent*, bool& Drop)> OnKeyPress;
    // Asked before a paste or a drop changes the text; false refuses it.
    std::function<bool()> MayChange;
    // One line per row of the field; false for a word-wrapping memo of several lines.
    bool WordWrap() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }
    void SetWordWrap(bool On) { setLineWrapMode(On ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap); }
    bool Modified() const { return document()->isModified(); }
    void SetModified(bool V) { document()->setModified(V); }
    // Lines joined with CR LF, as the field stores a text of several lines.
    QString Text() const;
    void SetText(const QString& Text);

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void insertFromMimeData(const QMimeData* Source) override;
};

class TEditorCheckBox : public TSizeCheckBox {
public:
    explicit TEditorCheckBox(QWidget* Parent = nullptr) : TSizeCheckBox(Parent) {}
    ~TEditorCheckBox() override;
    std::function<void()> OnDestroy;
};

// Makes the pages of one document editable: watches the keyboard and mouse of the whole
// application while its page container has the focus, opens the in-place editor on the
// field clicked or reached by Tab, walks the tab order past the fields the calculation
// filled in, and asks its owner through the events below what a field may do. The
// program-wide list of managers lets other code find the manager of a document.
class TFormulEditManager : public QObject {
public:
    explicit TFormulEditManager(QObject* Owner = nullptr);
    ~TFormulEditManager() override;

    // ---- properties ---------------------------------------------------------------------
    TFormulData* FormulData() const { return m_data; }
    void SetFormulData(TFormulData* Data);
    TFormulScrollBox* FormulScrollBox() const { return m_box; }
    void SetFormulScrollBox(TFormulScrollBox* Box);
    bool EnterTab = false;
    bool Tabs = true;
    bool TabResult = false;
    bool ReadOnly();
    void SetReadOnly(bool Value) { m_readOnly = Value; }
    bool FieldReadOnly(TFormulField* Field, bool Silent);

    // ---- events -------------------------------------------------------------------------
    std::function<void(TFormulEditManager*)> OnChange, OnChangeValue;
    std::function<void(TFormulEditManager*, QWidget*& Control, bool& StopEdit)> OnBeforeStopEdit;
    std::function<void(TFormulEditManager*, TFormulPanel*, TFormulField*, const QRect&, QWidget*& Control)>
        OnBeforeOpenEditor;
    std::function<void(TFormulEditManager*, bool& ReadOnly)> OnReadOnlyQuery;
    std::function<void(TFormulEditManager*, const TFormulField*, bool& ReadOnly, bool Silent)> OnFieldReadOnlyQuery;
    std::function<void(TFormulEditManager*, TFormulField*, void*& Function)> OnGetFieldFunction;
    std::function<void(TFormulEditManager*, TFormulField*, TSelectList& List)> OnGetFieldSelectList;
    using TFieldExecEvent = std::function<void(TFormulEditManager*, TFormulField*, bool& Result)>;
    TFieldExecEvent OnFieldSelectListExec, OnFieldFunctionExec, OnFieldHelpExec, OnFieldLockExec, OnAdderFieldExec,
        OnNoteFieldExec;
    std::function<void(TFormulEditManager*, TFormulField*, TToolbarButtons& Result)> OnGetToolbarbuttons;
    // How a store that failed is told to the user (a message box by default).
    std::function<void(const QString& Message)> OnStoreError;

    // ---- state --------------------------------------------------------------------------
    TFormulEditor* Editor() const { return m_editor.get(); }
    TFormulField* ChangedField = nullptr;
    bool HoldChangeValue = false;

    // ---- editing ------------------------------------------------------------------------
    void GoToField(const QString& Symbol, const QString& SubSymbol);
    bool StopEdit();
    void StoreIfModified();
    bool StoreEditorValue();
    bool IsEditing() const;
    bool IsModified() const;
    bool IsMultiLineEditor() const;
    TFormulField* GetEditedField() const;
    TFormulField* GetCurrentField() const;
    void UpdateEditorBounds();
    void ScaleEditor();
    // ByClick: opened by a click on a check box's own square or its caption, which toggles it.
    void OpenEditor(TFormulPanel* Panel, TFormulField* Field, bool ByClick);
    // The page view scrolled so that the open editor is seen: the field's box whole, or a
    // frame larger than the view from its top left corner (after the editor opened, and
    // after a zoom that moved it).
    void ShowEditorInView();

    void* GetFieldFunction(TFormulField* Field);
    TSelectList* GetFieldSelectList(TFormulField* Field);
    TToolbarButtons GetToolbarButtons(TFormulField* Field);

    // ---- commands -----------------------------------------------------------------------
    void ExecToolbarButton(QObject* Sender, int Button, TFormulField* Field);
    bool ExecFieldHelp();
    bool CanInsertDate() const;
    void ShowCalendar(TFormulEditor* Editor);
    void ShowSelectList(TFormulEditor* Editor);

    // The next field in tab order from Field (backwards with Backward) that is editable,
    // in the tab order and on a page; with SkipLinked the fields whose master is Field are
    // passed over. nullptr when the walk comes back to a field it has seen.
    TFormulField* NextTabField(TFormulField* Field, bool SkipLinked, bool Backward) const;
    // The Tab/Enter walk from the edited field (after the editor was closed).
    void TabMove(bool Backward);

    // A key of the walk posted to Target: a sub-field frame left by Tab or "Dalej >" hands its
    // Tab on to the walk through the event queue. The keys typed until the walk has taken it
    // belong to the field it opens: they are held, and go to that field's editor after it.
    void PostWalkKey(QWidget* Target, int Key, Qt::KeyboardModifiers Modifiers = {});
    // Keys typed while a walk key was on its way, waiting for the editor it opens.
    std::size_t HeldKeyCount() const { return m_heldKeys.size(); }

    // The application's event, offered before it is delivered.
    void HandleAppMessage(QObject* Receiver, QEvent* Event, bool& Handled);
    // W is the open editor's control, its tool bar or a widget of a sub-field frame.
    bool IsEditorWidget(const QWidget* W) const;

    virtual void DoChange();
    virtual void DoChangeValue();

    // Shows a failure of the editing to the user; the editor stays as it is.
    void ReportError(const QString& Message);

protected:
    bool event(QEvent* Event) override;
    // The view's size changed (the window's, the error panel's under the page) with a frame
    // open: once the pages are laid out, the frame fits the view again and is scrolled into it.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool holdKey(QObject* Receiver, QEvent* Event);
    void releaseHeldKeys();
    bool containerActive() const;
    void placeEditor(QRect R);
    void documentChanged();
    void clickAt(QPoint Global);
    TFormulField* firstTabField() const;
    bool isOnPage(const QWidget* W) const;
    void hoverTick();
    void freeEditor();
    bool handleKey(QObject* Receiver, QKeyEvent* Key);
    bool handleViewKey(QObject* Receiver, QKeyEvent* Key, QWidget* Control, bool ControlFocused);

    TFormulData* m_data = nullptr;
    QPointer<TFormulScrollBox> m_box;
    bool m_refitPending = false;
    // the field the editor was opened on last: Tab on the page goes on from there
    QString m_lastSymbol, m_lastSubSymbol;
    bool m_readOnly = false;
    std::unique_ptr<TFormulEditor> m_editor;
    TDataLink m_link;
    TSelectList m_selectList;
    QPoint m_pressPoint;
    bool m_pressPending = false;
    QPointer<QWidget> m_hoverWindow;
    QPoint m_hoverPoint;
    QTimer* m_hoverTimer = nullptr;
    // the walk key on its way (its number) and the keys typed since, oldest first
    int m_walkNo = 0;
    bool m_holdingKeys = false;
    std::deque<std::unique_ptr<QKeyEvent>> m_heldKeys;
};

// The live managers of the program.
class TFormulEditManagerList {
public:
    static TFormulEditManager* FindByFormulData(const TFormulData* Data);
    // The manager of the page view that holds W (W itself, a page, an editor on it), or nullptr.
    static TFormulEditManager* FindByWidget(const QWidget* W);
    static int Count();
    static TFormulEditManager* GetItem(int Index);
};

// The in-place editor of one field: a memo or a check box over the field's box on the
// page panel, or a custom control the manager's owner gives (a sub-field editor frame,
// driven through TSubFieldEditor). It loads the field's value, stores what the user typed
// by the field's kind (amounts and numbers are arithmetic), and is re-placed when the page
// is zoomed.
class TFormulEditor {
public:
    TFormulEditor();
    ~TFormulEditor();
    TFormulEditor(const TFormulEditor&) = delete;
    TFormulEditor& operator=(const TFormulEditor&) = delete;

    void SetManager(TFormulEditManager* Manager) { m_manager = Manager; }
    TFormulEditManager* Manager() const { return m_manager; }
    void SetField(TFormulField* Field);
    TFormulField* Field() const { return m_field; }
    TFormulField* GetCurrentField() const { return m_currentField; }
    void SetCurrentField(TFormulField* Field) { m_currentField = Field; }
    void SetPanel(TFormulPanel* Panel);
    TFormulPanel* Panel() const { return m_panel; }
    void SetControl(QWidget* Control);
    QWidget* Control() const { return m_control; }
    TEditorMemo* Memo() const { return m_memo; }
    TEditorCheckBox* CheckBox() const { return m_checkBox; }
    bool IsCustomControl() const { return m_control && m_control != m_memo && m_control != m_checkBox; }
    // The custom control as a sub-field editor frame, or nullptr (the memo, the check box,
    // a control that is no frame).
    TSubFieldEditor* SubFieldEditor() const;
    void SetVisible(bool Value);
    bool Visible() const { return m_visible; }
    void SetReadOnly(bool Value);
    bool ReadOnly() const { return m_readOnly; }
    void SetModified(bool Value);
    bool IsModified() const;
    bool IsShowing() const;
    bool IsFocused() const;
    void FocusEditor();
    // Gives the keyboard back to the control as it was left, its text, caret and selection as
    // they were (after a zoom or another command of the window); FocusEditor selects anew.
    void GiveKeyboardBack();
    const QRect& Bounds() const { return m_bounds; }

    void LoadValue();
    bool StoreValue(QWidget* Source = nullptr);
    bool StoreFieldValue(TFormulField* Field, const QVariant& Value, QWidget* Source);
    bool StoreSubFieldValue(const QVariant& Value, const QString& Symbol, const QString& SubSymbol);
    bool CloseControl();
    void PlaceControl(const QRect& R);
    void ToggleCheckBox();
    // Whether Key, typed into the editor, would change a field the owner keeps as it is (a
    // read-only document, a locked field, a printed return answered "Nie"). The owner may ask
    // the user first; the memo's caret and selection are as they were when the key was typed.
    bool RefusesKey(const QKeyEvent* Key);
    // The click that opened the editor struck out Word with Square (the word "NIP" or "PESEL"
    // over the identifier the editor holds): while the editor stays on the field, a number
    // stored that the word names takes the strike back.
    void SetStruckWord(TFormulField* Square, const QString& Word);

    QString GetText() const;
    void SetText(const QString& Text);
    void SelectAll();
    TToolbarButtons ToolbarButtons() const;
    bool ExecHelp();
    TAutoComplement* AutoComplete() const { return m_autoComplete; }
    TFrame_FieldToolbar* Toolbar() const { return m_toolbar; }
    void UpdateToolbar();
    void PlaceToolbar();
    void UpdateAutoComplete();
    void LearnValue();

    // The margins of the field's element taken off R, as the manager places the editor.
    static QRect NarrowByMargins(TFormulPanel* Panel, const TFormulField* Field, QRect R);

private:
    void memoKeyPress(QKeyEvent* Key, bool& Drop);
    void checkBoxClick();
    void panelScaled(TFormulPanel* Panel);
    bool refusesChange();
    void takeBackStrike();

    TFormulField* m_field = nullptr;
    TFormulField* m_currentField = nullptr;
    QRect m_bounds;
    bool m_visible = false;
    QPointer<TFormulPanel> m_panel;
    std::function<void(TFormulPanel*)> m_savedAfterScale;
    TFormulEditManager* m_manager = nullptr;
    bool m_modified = false;
    bool m_updating = false;
    QPointer<QWidget> m_control;
    bool m_readOnly = false;
    QPointer<TEditorMemo> m_memo;
    QPointer<TEditorCheckBox> m_checkBox;
    bool m_storing = false;
    QPointer<TFormulPanel> m_controlPanel;
    TAutoComplement* m_autoComplete = nullptr;  // owned
    QPointer<QWidget> m_toolbarWidget;          // the toolbar, owned (a child of the panel)
    TFrame_FieldToolbar* m_toolbar = nullptr;
    // the square a click struck out before the editor opened, and the word under it
    QString m_struckSymbol, m_struckSubSymbol, m_struckWord;
};

// The text up to the first line break (CR LF, else LF, else CR).
QString FirstLine(const QString& Text);

// The lines the definition gives Field (1 without one).
int definitionLines(const TFormulField* Field);

// A key that would change the text of an edit: a printable character without Ctrl, Delete or
// Backspace (what a read-only field refuses).
bool KeyChangesText(const QKeyEvent* Key);
