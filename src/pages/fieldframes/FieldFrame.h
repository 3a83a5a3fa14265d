#pragma once

#include "pages/editing/FieldToolbar.h"
#include "pages/editing/SubFieldEditor.h"

#include <QFont>
#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <map>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QToolButton;
class TCustomFormulCalc;
class TFormulData;
class TFormulEditManager;
class TFormulField;

// The design bounds and font of every control of a frame, taken when the frame was built;
// each rescaling starts from them, so that zooming back and forth never drifts.
class TOrgParamList {
public:
    struct TROrgParamList {
        QPointer<QWidget> Control;
        QRect Bounds;
        QFont Font;
    };
    void Add(QWidget* Control);
    const TROrgParamList* FindControl(const QWidget* Control) const;
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }

private:
    std::map<const QWidget*, TROrgParamList> m_items;
};

// A sub-field editor frame: a panel of controls shown under a position on its page, which
// loads the position and its sub-fields from the document, lets the user edit them together
// and writes them back through the field editor when a control is left, a box is clicked,
// Enter is pressed or editing stops. The field editor drives it only through
// TSubFieldEditor. Controls named "S_" + symbol are bound to the field of that symbol; a
// panel so named makes its children's names sub-symbols.
//
// Construction has two steps: the class's constructor lays out the controls, Create binds
// the frame to its manager, field and calculation (what the units' frames need of the
// virtual constructor). Use MakeFieldFrame<T> to do both.
class TFrame_FormulField : public QFrame, public TSubFieldEditor {
    Q_OBJECT

public:
    explicit TFrame_FormulField(QWidget* Parent = nullptr);
    ~TFrame_FormulField() override;

    void Create(TFormulEditManager* Manager, const QRect& R, TFormulField* Field, TCustomFormulCalc* Calc);

    // ---- what the field editor asks (TSubFieldEditor) -------------------------------------------
    bool StopEdit() override;
    bool UpdateValues() override;
    void UpdateToolbar() override;
    bool ExecHelp() override;
    void SetScale(double Percent) override;
    void SetReadOnly(bool Value) override;
    bool Modified() const override;
    void SetModified(bool Value) override;

    // ---- what the frames share -------------------------------------------------------------------
    virtual void SetField(TFormulField* Field) { m_field = Field; }
    TFormulField* Field() const { return m_field; }
    TCustomFormulCalc* Calc() const { return m_calc; }
    TFormulEditManager* Manager() const;
    virtual TFormulField* GetActiveField() { return nullptr; }
    TFormulField* GetEditedField() const;
    TFormulData* GetFormulData() const;
    // The field of number N (symbol N, no sub-symbol) in the frame's document, or nullptr.
    TFormulField* FieldNo(int N) const;
    // The formula text of field N, else its value as text; empty when there is no such field.
    QString FieldText(int N) const;
    // Writes Text to field N through the calculation object (the document without one);
    // nothing when there is no such field.
    void SetFieldText(int N, const QString& Text);
    void GoNext();
    void GetContentExtent(int& W, int& H) const;
    void SetNoAutoClick(bool Value) { m_noAutoClick = Value; }
    void CheckBoxClick(QObject* Sender);
    void RadioButtonClick(QObject* Sender);
    void ToolbarButtonClick(TFrame_FieldToolbar* Toolbar, int Button);
    void PlaceUnder(const QRect& R);
    const QRect& FieldRect() const { return m_fieldRect; }
    bool Busy() const { return m_busy; }
    bool TabPending() const { return m_tabPending; }
    TFrame_FieldToolbar* Toolbar() const { return m_toolbar; }
    const TOrgParamList& OrgParams() const { return m_orgParams; }
    QWidget* LastEdit() const { return m_lastEdit; }
    // Hands the frame command 1 (close) or 2 (Tab processed) to the frame later.
    void PostFieldFrame(int Code);
    // Moves the frame, kept inside its parent.
    void SetBounds(int Left, int Top, int Width, int Height);
    // The size the frame may take: its page, and of that no more than the view the page is
    // scrolled in shows at once, less a margin each side, so that the frame is seen whole and
    // every control of it can be reached. Invalid without a page.
    QSize Room() const;

    // Focuses the control of the sub-field the editor was opened on (the first control in
    // the tab chain in the base).
    virtual void SetFocusToField();
    virtual void EditEnter(QWidget* Control);
    virtual void EditExit(QWidget* Control);
    virtual void LoadValues();
    virtual bool StoreValues();
    virtual void UpdatePosition();
    virtual void UpdateFieldToolbar();
    virtual void FieldFrameCommand(int Code);

    // Binds the event handlers of every control inside Root (the frame's own layout and the
    // generated controls).
    void BindControls(QWidget* Root);
    void BindControl(QWidget* Control);

protected:
    virtual void BeforeCreate() {}
    virtual void AfterCreate() {}
    virtual void FrameResize();
    void ApplyScale(double Value);
    // Sizes the controls to their texts in the fonts they have, the frame to its controls.
    virtual void FitToText();
    // The width the frame needs so that no text runs under its close button.
    int CloseButtonRoom() const;
    void RegisterControl(QWidget* Control);
    // Stores, then reloads, with the frame busy meanwhile (a box click, an edit left).
    void StoreAndReload();
    // The store of a frame with its own rules: hold the manager's change notice while Body
    // writes, then one notice when something changed; Modified is cleared.
    bool StoreFramed(const std::function<bool()>& Body);
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void StartDrag(QPoint Global);
    void DragTo(QPoint Global);
    void EndDrag() { m_dragging = false; }

    QToolButton* b_Close = nullptr;
    QColor m_borderColor;
    int m_borderWidth = 4;
    bool m_noAutoClick = false;
    bool m_modified = false;

private:
    void attachManager(TFormulEditManager* Manager);
    void appMessage(QObject* Receiver, QEvent* Event, bool& Handled);
    void focusChanged(QWidget* Old, QWidget* Now);
    void frameExit();
    void postWalkKey(QWidget* Target, int Key, Qt::KeyboardModifiers Modifiers);
    void editKey(QWidget* Control, QKeyEvent* Key, bool& Drop);
    void growToFit(QWidget* Control, int& GrowW, int& GrowH);
    void scaleControls(double Value);
    void genericWalk(QWidget* Parent, const QString& Panel, const std::function<void(QWidget*, TFormulField*)>& Visit);

    QPointer<TFormulEditManager> m_manager;
    TCustomFormulCalc* m_calc = nullptr;
    bool m_savedTabs = true;
    bool m_attached = false;
    bool m_tabPending = false;
    QPointer<QWidget> m_pendingTabTarget;
    int m_pendingTabKey = 0;
    Qt::KeyboardModifiers m_pendingTabModifiers;
    QRect m_fieldRect;
    TFormulField* m_field = nullptr;
    bool m_inClick = false;
    double m_scale = 0;         // the scale the controls are drawn at (the asked one, or less)
    double m_askedScale = 0;    // the page's scale the frame was asked to follow
    QSize m_room;               // the room it was fitted into
    double m_designFactor = 1;  // design pixels to pixels at the present scale
    QPointer<TFrame_FieldToolbar> m_toolbar;
    QPoint m_dragOrigin;
    bool m_dragging = false;
    int m_lastWidth = -1, m_lastHeight = -1;
    bool m_busy = false;
    bool m_exitHandled = false;
    QPointer<QWidget> m_lastEdit;
    TOrgParamList m_orgParams;
    QColor m_savedColor;
    QMetaObject::Connection m_focusConnection;
    bool m_clamping = false;
    bool m_scaling = false;
};

// Makes a frame of class T and runs its Create; a frame whose Create raises is freed (its
// message hooks with it) and the error goes on.
template <class T, class... Extra>
T* MakeFieldFrame(TFormulEditManager* Manager, const QRect& R, TFormulField* Field, TCustomFormulCalc* Calc,
                  Extra... More)
{
    auto* frame = new T(More...);
    try {
        frame->Create(Manager, R, Field, Calc);
    } catch (...) {
        delete frame;
        throw;
    }
    return frame;
}

// The colours of the frames' controls.
namespace FrameColors {
inline const QColor Window = Qt::white;
inline const QColor Silver = QColor(0xC0, 0xC0, 0xC0);
inline const QColor Entered = Qt::yellow;
}

// The controls of the frames' layouts, at design pixels (the frame scales them).
QLabel* FrameLabel(QWidget* Parent, const char* Name, const QString& Text, int X, int Y);
QLineEdit* FrameEdit(QWidget* Parent, const char* Name, int X, int Y, int W, int H = 21);
QCheckBox* FrameCheckBox(QWidget* Parent, const char* Name, const QString& Text, int X, int Y);
QToolButton* FrameButton(QWidget* Parent, const char* Name, const QString& Text, int X, int Y, int W, int H = 22);
QFrame* FrameLine(QWidget* Parent, const char* Name, int Y, int W);

// The formula text of field N of D, else its value as text (through Calc when there is one);
// empty when there is no such field.
QString FrameFieldText(TFormulData* D, TCustomFormulCalc* Calc, int N);

// Sets the background colour of an edit.
void SetControlColor(QWidget* Control, const QColor& Colour);
QColor ControlColor(const QWidget* Control);
