/*
 * Runs the pop-up frame that lies under a form field and edits its sub-fields through ordinary Qt
 * controls. Create wires the controls, records their design bounds and attaches the manager; a
 * control is tied to its field by an object name starting with S_. Leaving a changed edit or
 * clicking a box stores through the manager's editor, and StoreFramed gathers the changes of one
 * store into a single notice. A Tab is noted before it is delivered, and if it carries the focus
 * out of the frame, the key is posted again for the manager's walk to the next field. Scaling
 * starts from the recorded design bounds, after which the controls and the frame grow to hold
 * their texts.
 */
#include "pages/fieldframes/FieldFrame.h"
#include "pages/editing/CalcMark.h"

#include "base/ScopeExit.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "pages/editing/FieldToolbar.h"
#include "pages/editing/FormulEditor.h"
#include "pages/fieldframes/FieldFrames.h"
#include "pages/fieldframes/FrameFit.h"
#include "sets/HandleException.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>

// ---- design bounds ---------------------------------------------------------------------------

void TOrgParamList::Add(QWidget* Control)
{
    if (Control)
        m_items[Control] = {Control, Control->geometry(), Control->font()};
}

// An entry whose Control reads as null counts as missing, so the caller gets bounds and a font
// only for a control that is still there.
const TOrgParamList::TROrgParamList* TOrgParamList::FindControl(const QWidget* Control) const
{
    const auto it = m_items.find(Control);
    return it == m_items.end() || !it->second.Control ? nullptr : &it->second;
}

void SetControlColor(QWidget* Control, const QColor& Colour)
{
    if (!Control)
        return;
    QPalette p = Control->palette();
    p.setColor(QPalette::Base, Colour);
    Control->setPalette(p);
}

// A null control gives an invalid colour, the value EditExit tests for before it puts a saved
// colour back.
QColor ControlColor(const QWidget* Control)
{
    return Control ? Control->palette().color(QPalette::Base) : QColor();
}

namespace {

bool isEdit(const QObject* O)
{
    return qobject_cast<const QLineEdit*>(O) != nullptr;
}

bool isBox(const QObject* O)
{
    return qobject_cast<const QCheckBox*>(O) || qobject_cast<const QRadioButton*>(O);
}

// The ways into an edit that select its text: Tab, a shortcut, a focus given by the program (the
// frame opened, the go-to box); not a click, nor the keyboard coming back to the window.
bool selectsOnEntry(Qt::FocusReason Reason)
{
    return Reason == Qt::TabFocusReason || Reason == Qt::BacktabFocusReason || Reason == Qt::ShortcutFocusReason ||
           Reason == Qt::OtherFocusReason;
}

// A widget its parent places itself (the pages and bar of a tab control, a layout's items):
// its design box is not restored.
bool managedGeometry(const QWidget* W)
{
    const QWidget* p = W->parentWidget();
    return p && (p->layout() || qobject_cast<const QTabWidget*>(p));
}

// Banker's rounding, as the design bounds are scaled.
int roundEven(double V)
{
    // With the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    return int(std::nearbyint(V));
}

} // namespace

// ---- controls of the layouts ------------------------------------------------------------------

QLabel* FrameLabel(QWidget* Parent, const char* Name, const QString& Text, int X, int Y)
{
    auto* l = new QLabel(Text, Parent);
    l->setObjectName(QString::fromLatin1(Name));
    l->move(X, Y);
    l->adjustSize();
    return l;
}

// Name does more than label the edit: with an S_ prefix, genericWalk takes the rest of it as the
// field's name and loads and stores the edit.
QLineEdit* FrameEdit(QWidget* Parent, const char* Name, int X, int Y, int W, int H)
{
    auto* e = new QLineEdit(Parent);
    e->setObjectName(QString::fromLatin1(Name));
    e->setGeometry(X, Y, W, H);
    return e;
}

QCheckBox* FrameCheckBox(QWidget* Parent, const char* Name, const QString& Text, int X, int Y)
{
    auto* c = new QCheckBox(Text, Parent);
    c->setObjectName(QString::fromLatin1(Name));
    c->move(X, Y);
    c->adjustSize();
    return c;
}

// The button takes no focus, so clicking it leaves the focus in the edit and causes no FocusOut,
// hence no EditExit.
QToolButton* FrameButton(QWidget* Parent, const char* Name, const QString& Text, int X, int Y, int W, int H)
{
    auto* b = new QToolButton(Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(Text);
    b->setGeometry(X, Y, W, H);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The line keeps 8 pixels free at both ends. FitToText relies on that symmetry when it stretches
// lines, taking twice the left inset off the frame's width.
QFrame* FrameLine(QWidget* Parent, const char* Name, int Y, int W)
{
    auto* l = new QFrame(Parent);
    l->setObjectName(QString::fromLatin1(Name));
    l->setFrameShape(QFrame::HLine);
    l->setGeometry(8, Y, W - 16, 2);
    return l;
}

// ---- the frame -------------------------------------------------------------------------------

TFrame_FormulField::TFrame_FormulField(QWidget* Parent) : QFrame(Parent), m_borderColor(Qt::black)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    // the application's colours, not those of the page the frame lies on
    QPalette p = QApplication::palette();
    // Setting a role to the colour it already has marks it as explicitly set, and Qt then no
    // longer replaces it with the parent's colour.
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(group, QPalette::ColorRole(role), p.color(group, QPalette::ColorRole(role)));
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    // the page's own roles would paint the frame's texts in the page's light colour
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    resize(320, 240);
    setFocusPolicy(Qt::NoFocus);
    b_Close = new QToolButton(this);
    b_Close->setObjectName(QStringLiteral("b_Close"));
    b_Close->setText(QStringLiteral("X"));
    b_Close->setAutoRaise(true);
    b_Close->setFocusPolicy(Qt::NoFocus);
    b_Close->setGeometry(width() - 16, 1, 15, 14);
    connect(b_Close, &QToolButton::clicked, this, [this] { PostFieldFrame(1); });
    b_Close->installEventFilter(this);
}

TFrame_FormulField::~TFrame_FormulField()
{
    // nothing of this frame may run while its children go
    RemoveAppMessageHandler(this);
    // Deleting a child that has the focus makes the application report a focus change, which would
    // otherwise call focusChanged on a half-destroyed frame.
    disconnect(m_focusConnection);
    for (QWidget* w : findChildren<QWidget*>())
        w->removeEventFilter(this);
    // The manager's Tabs setting is given back here unless frameExit has already done so and
    // cleared m_attached; a second write could undo a change made in between.
    if (m_manager && m_attached)
        m_manager->Tabs = m_savedTabs;
    // The toolbar is a child of the frame's parent, not of the frame, so Qt does not delete it
    // along with the frame.
    delete m_toolbar.data();
}

// The order matters: RegisterControl must see the design geometry, so it runs before FitToText
// changes any sizes. A control made after these steps has no event filter and no recorded bounds
// until BindControl and RegisterControl are called for it.
void TFrame_FormulField::Create(TFormulEditManager* Manager, const QRect& R, TFormulField* Field,
                                TCustomFormulCalc* Calc)
{
    BeforeCreate();
    BindControls(this);
    setObjectName(QString());
    RegisterControl(this);
    PlaceUnder(R);
    SetField(Field);
    m_calc = Calc;
    attachManager(Manager);
    AfterCreate();
    FitToText();
}

void TFrame_FormulField::attachManager(TFormulEditManager* Manager)
{
    m_manager = Manager;
    if (Manager) {
        // While the frame is open, Tab moves between its controls, so the manager's own handling
        // is switched off. The old setting is kept for frameExit or the destructor to restore, and
        // m_attached tells whether that is still due.
        m_savedTabs = Manager->Tabs;
        Manager->Tabs = false;
        m_attached = true;
    }
    AddAppMessageHandler(this, {QEvent::KeyPress}, [this](QObject* Receiver, QEvent* Event, bool& Handled) {
        appMessage(Receiver, Event, Handled);
    });
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this,
                                [this](QWidget* Old, QWidget* Now) { focusChanged(Old, Now); });
    {
        const auto busy = RaiseFlag(m_busy);
        LoadValues();
    }
    SetModified(false);
}

void TFrame_FormulField::BindControls(QWidget* Root)
{
    for (QWidget* w : Root->findChildren<QWidget*>())
        BindControl(w);
}

// The tavoBound property lets this be called again for the same control, for instance through
// BindControls on a larger root, without connecting the click twice. Controls other than edits,
// check boxes and radio buttons are left unmarked.
void TFrame_FormulField::BindControl(QWidget* Control)
{
    if (!Control || Control->property("tavoBound").toBool())
        return;
    if (isEdit(Control)) {
        Control->installEventFilter(this);
    } else if (auto* box = qobject_cast<QAbstractButton*>(Control); box && isBox(Control)) {
        Control->installEventFilter(this);
        if (!m_noAutoClick) {
            const bool radio = qobject_cast<QRadioButton*>(Control) != nullptr;
            // The clicked signal comes from the user's click and not from setChecked, so loading
            // values into the boxes does not look like an edit.
            connect(box, &QAbstractButton::clicked, this, [this, box, radio] {
                if (radio)
                    RadioButtonClick(box);
                else
                    CheckBoxClick(box);
            });
        }
    } else {
        return;
    }
    Control->setProperty("tavoBound", true);
}

// Walks the whole tree and records the frame itself too, since scaleControls derives the frame's
// size from its design bounds in the same way. The toolbar is left out because it is not part of
// the design.
void TFrame_FormulField::RegisterControl(QWidget* Control)
{
    for (QObject* o : Control->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w != m_toolbar)
            RegisterControl(w);
    m_orgParams.Add(Control);
}

void TFrame_FormulField::PlaceUnder(const QRect& R)
{
    m_fieldRect = R;
    // QRect::bottom() is the last row inside the rectangle: a field with top 100 and height 20 has
    // bottom 119, so the frame starts at 120. If that leaves the page, moveEvent pulls the frame
    // back.
    move(R.left(), R.bottom() + 1);
}

TFormulEditManager* TFrame_FormulField::Manager() const
{
    return m_manager;
}

TFormulField* TFrame_FormulField::GetEditedField() const
{
    return m_manager ? m_manager->GetEditedField() : nullptr;
}

TFormulData* TFrame_FormulField::GetFormulData() const
{
    if (m_manager)
        return m_manager->FormulData();
    return m_field ? m_field->Document() : nullptr;
}

TFormulField* TFrame_FormulField::FieldNo(int N) const
{
    TFormulData* d = GetFormulData();
    return d ? d->FindField(QString::number(N)) : nullptr;
}

QString FrameFieldText(TFormulData* D, TCustomFormulCalc* Calc, int N)
{
    // A calculation, when there is one, answers before the document does. Without it the formula
    // is preferred to the value, and an unknown number gives an empty text.
    if (Calc)
        return GetPozFormulaOrText(Calc, N);
    const TFormulField* f = D ? D->FindField(QString::number(N)) : nullptr;
    if (!f)
        return QString();
    return f->GetFormula().isEmpty() ? f->GetValueText() : f->GetFormula();
}

QString TFrame_FormulField::FieldText(int N) const
{
    return FrameFieldText(GetFormulData(), m_calc, N);
}

void TFrame_FormulField::SetFieldText(int N, const QString& Text)
{
    // A number with no field is ignored. With a calculation present the text goes through it,
    // otherwise straight into the field.
    TFormulField* f = FieldNo(N);
    if (!f)
        return;
    if (m_calc)
        SetPozText(m_calc, N, Text);
    else
        f->SetValue(Text);
}

// ---- what the field editor asks -------------------------------------------------------------

bool TFrame_FormulField::Modified() const
{
    // Two sources are joined here: m_modified, which box clicks set, and the flag QLineEdit raises
    // itself when the user types and drops on setText.
    if (m_modified)
        return true;
    for (const QLineEdit* e : findChildren<QLineEdit*>())
        if (e->isModified())
            return true;
    return false;
}

void TFrame_FormulField::SetModified(bool Value)
{
    m_modified = Value;
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->setModified(Value);
}

bool TFrame_FormulField::StopEdit()
{
    return StoreValues();
}

bool TFrame_FormulField::UpdateValues()
{
    try {
        LoadValues();
        return true;
    } catch (...) {
        // the caller is told by the false
        return false;
    }
}

void TFrame_FormulField::UpdateToolbar()
{
    // The earlier state is put back rather than plain true, so a caller that has already stopped
    // painting keeps it stopped.
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    UpdateFieldToolbar();
    setUpdatesEnabled(updates);
}

void TFrame_FormulField::SetReadOnly(bool Value)
{
    // This touches just the control entered last, and then only if it is an edit and the manager
    // has a current field.
    if (!m_lastEdit || !m_manager || !m_manager->GetCurrentField())
        return;
    if (auto* e = qobject_cast<QLineEdit*>(m_lastEdit.data()))
        e->setReadOnly(Value);
}

bool TFrame_FormulField::ExecHelp()
{
    TFormulField* f = GetActiveField();
    // A sub-field without a help topic of its own falls back to the field the frame was opened
    // for.
    if (!f || f->HelpTopic().isEmpty())
        f = m_field;
    return ShowFrameFieldHelp(this, f);
}

// ---- field binding ---------------------------------------------------------------------------

void TFrame_FormulField::genericWalk(QWidget* Parent, const QString& Panel,
                                     const std::function<void(QWidget*, TFormulField*)>& Visit)
{
    // Without a document nothing is visited, so loading and storing through this walk leave
    // controls and fields as they are.
    TFormulData* d = GetFormulData();
    if (!d)
        return;
    for (QObject* o : Parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w == m_toolbar)
            continue;
        // The panel name travels down the tree. If a container S_3 matches a field, its children
        // are looked up within panel 3, so an edit S_7 inside it asks for FindField("3", "7");
        // outside any panel it asks for FindField("7", QString()). A container that matches no
        // field passes on the panel it was given.
        QString inner = Panel;
        const QString name = w->objectName();
        if (name.startsWith(QLatin1String("S_"))) {
            const QString x = name.mid(2);
            TFormulField* f = Panel.isEmpty() ? d->FindField(x, QString()) : d->FindField(Panel, x);
            if (f) {
                if (isEdit(w) || isBox(w))
                    Visit(w, f);
                else
                    inner = x;
            }
        }
        genericWalk(w, inner, Visit);
    }
}

void TFrame_FormulField::LoadValues()
{
    if (m_busy)
        return;
    const bool tabResult = m_manager && m_manager->TabResult;
    genericWalk(this, QString(), [&](QWidget* w, TFormulField* f) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText(f->GetFormula().isEmpty() ? f->GetValueText() : f->GetFormula());
            e->setModified(false);
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // Setting the box by program must not reach slots connected to its signals, which
            // would take it for a change by the user.
            const QSignalBlocker quiet(b);
            b->setChecked(f->GetChecked());
        }
        QColor colour = FrameColors::Window;
        bool tabStop = !f->NoTab();
        // A calculated field is greyed and skipped by Tab unless it has an error, in which case
        // the user has to be able to reach it. With TabResult on, calculated fields stay in the
        // tab order like the others.
        if (!tabResult && SetByCalculation(f)) {
            colour = FrameColors::Silver;
            tabStop = !f->NoTab() && f->HasError();
        }
        // A control out of the tab order can still be clicked. SetFocusToField looks for
        // StrongFocus, so this choice also decides which control gets the focus first.
        w->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setReadOnly(f->NoEdit());
            if (f->NoEdit())
                colour = FrameColors::Silver;
        }
        // The control being edited keeps the colour EditEnter gave it; painting it here would hide
        // where the user is.
        if (w != m_lastEdit || !w->hasFocus())
            SetControlColor(w, colour);
    });
}

bool TFrame_FormulField::StoreValues()
{
    TFormulEditor* editor = m_manager ? m_manager->Editor() : nullptr;
    if (!editor)
        return false;
    return StoreFramed([&] {
        genericWalk(this, QString(), [&](QWidget* w, TFormulField* f) {
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                // An untouched edit is not written back, so the text shown does not overwrite a
                // field that nobody changed.
                if (e->isModified())
                    editor->StoreFieldValue(f, e->text(), e);
            } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                // Boxes have no modified flag of their own, so their state is handed over at each
                // store.
                editor->StoreFieldValue(f, b->isChecked(), b);
            }
        });
        return true;
    });
}

bool TFrame_FormulField::StoreFramed(const std::function<bool()>& Body)
{
    // Storing and notifying run code that may destroy the manager, so it is held by a guarded
    // pointer and checked again after each of these steps.
    QPointer<TFormulEditManager> manager = m_manager;
    if (!manager || !manager->Editor())
        return false;
    // The hold lasts for the whole of Body, so several stored sub-fields lead to one DoChangeValue
    // at the end. It must be lifted on the exception path as well, or later changes would stay
    // held back.
    manager->HoldChangeValue = true;
    bool result = false;
    try {
        result = Body();
    } catch (...) {
        if (manager)
            manager->HoldChangeValue = false;
        throw;
    }
    if (!manager)
        return result;
    manager->HoldChangeValue = false;
    if (Modified()) {
        // the edits' flags go first: the recalculation reloads the frame
        SetModified(false);
        // The change is reported for the active sub-field, or for the frame's own field when none
        // is active.
        manager->ChangedField = GetActiveField() ? GetActiveField() : m_field;
        manager->DoChangeValue();
    }
    return result;
}

void TFrame_FormulField::StoreAndReload()
{
    const auto busy = RaiseFlag(m_busy);
    StoreValues();
    LoadValues();
}

// ---- entering and leaving controls ---------------------------------------------------------------

void TFrame_FormulField::EditEnter(QWidget* Control)
{
    // A FocusOut caused by a popup does not run EditExit. If the focus then turns up in another
    // control, the one left behind is finished here, before anything about the new one is set.
    if (m_lastEdit && m_lastEdit != Control && !m_exitHandled)
        EditExit(m_lastEdit);
    m_exitHandled = false;
    TFormulEditor* editor = m_manager ? m_manager->Editor() : nullptr;
    if (editor)
        editor->SetCurrentField(GetActiveField());
    TFormulField* current = editor ? editor->GetCurrentField() : nullptr;
    if (current) {
        // The read-only state is decided anew at each entry, because it depends on the field and
        // the manager at that moment.
        const bool ro = current->NoEdit() || m_manager->FieldReadOnly(current, true);
        if (auto* e = qobject_cast<QLineEdit*>(Control))
            e->setReadOnly(ro);
    }
    if (isEdit(Control)) {
        // The colour is read before it is changed, since EditExit puts back exactly this one.
        m_savedColor = ControlColor(Control);
        if (current)
            SetControlColor(Control, SetByCalculation(current) ? FrameColors::Silver : FrameColors::Entered);
    }
    m_lastEdit = Control;
    if (m_manager)
        m_manager->DoChange();
    UpdateFieldToolbar();
}

void TFrame_FormulField::EditExit(QWidget* Control)
{
    m_exitHandled = true;
    m_lastEdit = Control;
    auto* e = qobject_cast<QLineEdit*>(Control);
    if (!e)
        return;
    // Storing can lead to the frame being destroyed. After the store no member may be touched
    // until this pointer has been checked.
    QPointer<TFrame_FormulField> self = this;
    if (e->isModified() && !m_busy) {
        try {
            StoreAndReload();
        } catch (...) {
            // the value typed was not stored: the user is told, leaving the control goes on
            HandleException(std::current_exception());
        }
        if (!self)
            return;
        // a Tab into a control the reload took out of the tab order goes on past it
        QWidget* focus = QApplication::focusWidget();
        if (focus && isAncestorOf(focus) && focus->focusPolicy() != Qt::StrongFocus && m_tabPending &&
            m_pendingTabTarget) {
            // Clearing the target afterwards makes the condition above fail, so one Tab key press
            // is passed on here at most once.
            postWalkKey(focus, m_pendingTabKey, m_pendingTabModifiers);
            m_pendingTabTarget = nullptr;
        }
    }
    m_busy = false;
    if (m_savedColor.isValid())
        SetControlColor(e, m_savedColor);
}

void TFrame_FormulField::CheckBoxClick(QObject* Sender)
{
    if (m_inClick)
        return;
    // Code run by the click can change boxes and come back here; while the flag is up, such nested
    // calls return at once.
    const auto reset = RaiseFlag(m_inClick);
    RadioButtonClick(Sender);
}

void TFrame_FormulField::RadioButtonClick(QObject* Sender)
{
    if (!m_manager)
        return;
    if (m_busy || !m_manager->ReadOnly()) {
        // A box carries no modified flag, so this one has to be raised before storing; without it
        // StoreFramed would find nothing changed and send no notice.
        m_modified = true;
        if (!m_busy)
            StoreAndReload();
        return;
    }
    // a read-only document keeps its boxes
    if (auto* box = qobject_cast<QCheckBox*>(Sender)) {
        // Qt has already toggled the box when clicked arrives, so toggling it once more restores
        // it. The signals are blocked to keep the correction from counting as a change.
        const QSignalBlocker quiet(box);
        box->setChecked(!box->isChecked());
    }
}

void TFrame_FormulField::editKey(QWidget*, QKeyEvent* Key, bool& Drop)
{
    if (!m_manager)
        return;
    // Keys that do not change the text pass even in a read-only field, so the user can still move
    // about in it.
    if (!KeyChangesText(Key))
        return;
    if (m_manager->ReadOnly() || m_manager->FieldReadOnly(m_manager->GetCurrentField(), false))
        Drop = true;
}

bool TFrame_FormulField::eventFilter(QObject* Watched, QEvent* Event)
{
    // the close button keeps the top right corner whatever its size
    if (Watched == b_Close && Event->type() == QEvent::Resize) {
        b_Close->move(width() - b_Close->width() - 1, 1);
        return false;
    }
    auto* w = qobject_cast<QWidget*>(Watched);
    if (w && isAncestorOf(w)) {
        switch (Event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
            if (reason == Qt::PopupFocusReason)
                break;
            // EditEnter runs the manager's code, which may delete the control or move the focus
            // on. The guarded pointer and the hasFocus test keep selectAll from acting on the
            // wrong edit or a deleted one.
            QPointer<QWidget> entered = w;
            EditEnter(w);
            // an edit reached by Tab, by the go-to box or by opening the frame has its text
            // selected, as an ordinary field does, so that what is typed replaces it; a click
            // puts the caret where it points, and the keyboard given back keeps it where it was
            if (auto* e = qobject_cast<QLineEdit*>(entered.data()); e && e->hasFocus() && selectsOnEntry(reason))
                e->selectAll();
            break;
        }
        case QEvent::FocusOut:
            if (isEdit(w) && static_cast<QFocusEvent*>(Event)->reason() != Qt::PopupFocusReason)
                EditExit(w);
            break;
        case QEvent::KeyPress: {
            bool drop = false;
            editKey(w, static_cast<QKeyEvent*>(Event), drop);
            // Returning true ends the delivery, so the edit never sees a key that would have
            // changed a read-only text.
            if (drop)
                return true;
            break;
        }
        default: break;
        }
    }
    return QFrame::eventFilter(Watched, Event);
}

// ---- keyboard ----------------------------------------------------------------------------------

void TFrame_FormulField::appMessage(QObject* Receiver, QEvent* Event, bool& Handled)
{
    if (Event->type() != QEvent::KeyPress)
        return;
    auto* w = qobject_cast<QWidget*>(Receiver);
    // A key press can be offered to several receivers on its way; counting just the one addressed
    // to the focus widget avoids handling it twice.
    if (!w || Receiver != QApplication::focusWidget())
        return;
    auto* key = static_cast<QKeyEvent*>(Event);
    const bool inside = isAncestorOf(w);
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // The Tab is noted but not consumed, so Qt still moves the focus. The queued command 2
        // runs after this delivery and drops the note, which leaves m_tabPending true just while
        // the Tab takes effect.
        if (isVisible() && inside) {
            m_tabPending = true;
            m_pendingTabTarget = w;
            m_pendingTabKey = key->key();
            m_pendingTabModifiers = key->modifiers();
            PostFieldFrame(2);
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // When Enter serves as Tab, or adds a line in a multi-line editor, it is left to its usual
        // receiver.
        if (!m_manager || m_manager->EnterTab || m_manager->IsMultiLineEditor())
            return;
        if (w == this || inside) {
            // The key counts as handled even if storing fails, so it does not go on to the control
            // or the window.
            Handled = true;
            QPointer<TFrame_FormulField> self = this;
            // the typed text is the field's now: the reload shows what it became
            if (StoreValues() && self)
                UpdateValues();
        }
        return;
    default: return;
    }
}

void TFrame_FormulField::focusChanged(QWidget* Old, QWidget* Now)
{
    // isAncestorOf is false for the widget itself, hence the separate comparison. A null Now, as
    // when the application loses the focus, counts as outside.
    const bool wasInside = Old && (Old == this || isAncestorOf(Old));
    const bool isInside = Now && (Now == this || isAncestorOf(Now));
    if (wasInside && !isInside)
        frameExit();
}

void TFrame_FormulField::frameExit()
{
    // Leaving by a mouse click or by switching windows ends here; just a Tab that crossed the
    // frame's edge needs the steps below.
    if (!m_tabPending)
        return;
    // The handler goes first, or the Tab posted at the end would be caught by appMessage and noted
    // as a new one.
    RemoveAppMessageHandler(this);
    setVisible(true);
    // The focus returns to the control where the Tab was pressed, because the manager's walk has
    // to start from this field and not from wherever Qt's own focus chain led.
    QWidget* target = m_pendingTabTarget;
    if (target && target->isVisible())
        target->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
    // Tabs must be restored before the key is posted, since the manager now has to handle it.
    // Clearing m_attached keeps the destructor from restoring it a second time.
    if (m_manager) {
        m_manager->Tabs = m_savedTabs;
        m_attached = false;
    }
    // The key is copied so that the pending state can be cleared before posting.
    const int key = m_pendingTabKey;
    const Qt::KeyboardModifiers mods = m_pendingTabModifiers;
    m_tabPending = false;
    m_pendingTabTarget = nullptr;
    // the manager's own walk takes the same Tab to the next field, which closes the frame
    postWalkKey(target ? target : QApplication::focusWidget(), key, mods);
}

void TFrame_FormulField::SetFocusToField()
{
    // Tabs is switched off again because frameExit may have handed it back while the frame stayed
    // open.
    if (m_manager)
        m_manager->Tabs = false;
    // Qt's focus chain is a ring through the whole window, so widgets outside the frame are passed
    // over and the loop stops on coming back to the frame. Focusing with the Tab reason makes
    // eventFilter select the edit's text.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && w->focusPolicy() == Qt::StrongFocus && w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}

void TFrame_FormulField::focusInEvent(QFocusEvent* Event)
{
    QFrame::focusInEvent(Event);
    // the frame itself takes no keys: the focus goes on to a control; the keyboard given back
    // (after a zoom, a command of the window) goes to the control it left, as it was left
    QWidget* last = m_lastEdit;
    // Testing the ClickFocus bit accepts StrongFocus as well, so a calculated control that can
    // just be clicked also gets the keyboard back. This focus reason is not one that selects the
    // text, so the caret stays where it was.
    if (Event->reason() == Qt::ActiveWindowFocusReason && last && isAncestorOf(last) && last->isVisible() &&
        last->isEnabled() && (last->focusPolicy() & Qt::ClickFocus)) {
        last->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    SetFocusToField();
}

void TFrame_FormulField::PostFieldFrame(int Code)
{
    // The command is queued because command 1 frees the frame; run directly, it would destroy the
    // close button in the middle of its own clicked signal.
    QMetaObject::invokeMethod(this, [this, Code] { FieldFrameCommand(Code); }, Qt::QueuedConnection);
}

void TFrame_FormulField::FieldFrameCommand(int Code)
{
    if (Code == 1) {
        if (m_manager)
            m_manager->StopEdit();  // frees this frame
    } else if (Code == 2) {
        // If the focus left the frame, frameExit has already used the note. Otherwise it is
        // dropped here, so a later click elsewhere is not mistaken for a Tab.
        m_tabPending = false;
    }
}

void TFrame_FormulField::GoNext()
{
    // The Tab starts from whichever widget has the focus now; with none, nothing is sent.
    if (QWidget* focus = QApplication::focusWidget())
        postWalkKey(focus, Qt::Key_Tab, {});
}

void TFrame_FormulField::postWalkKey(QWidget* Target, int Key, Qt::KeyboardModifiers Modifiers)
{
    // the keys typed on while the Tab is on its way are the next field's
    if (m_manager)
        m_manager->PostWalkKey(Target, Key, Modifiers);
    else
        PostKey(Target, Key, int(Modifiers));
}

// Gives the size that encloses the children apart from the close button. isHidden is asked instead
// of isVisible, so that a frame not shown yet still counts its children. With nothing to measure,
// the frame's own size is returned.
void TFrame_FormulField::GetContentExtent(int& W, int& H) const
{
    W = 0;
    H = 0;
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden() && w != b_Close) {
            W = std::max(W, w->geometry().right() + 1);
            H = std::max(H, w->geometry().bottom() + 1);
        }
    if (W == 0 && H == 0) {
        W = width();
        H = height();
    }
}

// ---- placing, scaling, dragging ----------------------------------------------------------------

void TFrame_FormulField::SetBounds(int Left, int Top, int Width, int Height)
{
    // The right and bottom limits come first and zero last, so a frame larger than its parent
    // keeps its top left corner in view. In a parent 800 wide, a frame 300 wide asked for at 600
    // goes to 500.
    if (QWidget* p = parentWidget()) {
        if (Left + Width > p->width())
            Left = p->width() - Width;
        Left = std::max(0, Left);
        if (Top + Height > p->height())
            Top = p->height() - Height;
        Top = std::max(0, Top);
    }
    setGeometry(Left, Top, Width, Height);
}

void TFrame_FormulField::moveEvent(QMoveEvent* Event)
{
    QFrame::moveEvent(Event);
    // however it was placed, the frame stays on its page
    if (m_clamping || !parentWidget())
        return;
    // SetBounds moves the frame, which brings another move event; the flag stops that one from
    // clamping again.
    m_clamping = true;
    SetBounds(x(), y(), width(), height());
    m_clamping = false;
}

// The room is the page cut down to what the nearest scroll area above it shows, less a margin on
// both sides. Without a parent the size is invalid, and SetScale then skips fitting.
QSize TFrame_FormulField::Room() const
{
    const QWidget* page = parentWidget();
    if (!page)
        return QSize();
    QSize room = page->size();
    for (const QWidget* w = page->parentWidget(); w; w = w->parentWidget())
        if (auto* view = qobject_cast<const QAbstractScrollArea*>(w)) {
            // (a view not laid out yet, or folded to nothing, shows no room to go by)
            const QSize shown = view->viewport()->size() - QSize(2 * SubFieldViewMargin, 2 * SubFieldViewMargin);
            if (shown.width() > 0 && shown.height() > 0)
                room = room.boundedTo(shown);
            break;
        }
    return room;
}

void TFrame_FormulField::SetScale(double Value)
{
    // asked again at the scale it has, it fits itself again when its room changed (the
    // window's size, the error panel opened under the page)
    const QSize room = Room();
    // The comparison uses the scale asked for, not m_scale, because fitting may have lowered
    // m_scale below the request.
    if (Value == m_askedScale && room == m_room)
        return;
    m_askedScale = Value;
    m_room = room;
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    ApplyScale(Value);
    // The tighter of the two ratios is applied, capped at 0.97 so that rounding cannot stall the
    // loop. A frame 400 wide in a room of 300 is first scaled by 0.75; if it comes out at 305, the
    // ratio 0.984 is replaced by 0.97. After eight steps the result is taken as it is.
    if (room.isValid()) {
        // a frame larger than its room is drawn at a smaller scale; its texts, in fonts of
        // whole (even) pixels, shrink not quite with it: each step takes a few percent at least
        for (int step = 0; step < 8 && (width() > room.width() || height() > room.height()); ++step)
            ApplyScale(m_scale * std::min({double(room.width()) / width(), double(room.height()) / height(), 0.97}));
        setUpdatesEnabled(updates);
        // The size has changed, so the frame is placed under its field again and moveEvent clamps
        // it with the new size.
        UpdatePosition();
    } else {
        setUpdatesEnabled(updates);
    }
}

void TFrame_FormulField::ApplyScale(double Value)
{
    // the frame and its controls take their new sizes one by one: a frame on the screen
    // lays itself out once they all have them, not at each (a hidden one hears of its new
    // size only when shown: the size it takes with its controls laid out is measured next)
    {
        const auto scaling = RaiseFlag(m_scaling);
        scaleControls(Value);
    }
    // resizeEvent does nothing while m_scaling is up, so the layout it held back is done here
    // once.
    FrameResize();
}

void TFrame_FormulField::scaleControls(double Value)
{
    m_scale = Value;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Whole dots per centimetre: 96 dpi gives 37. At scale 140 that makes k 37/35, about 1.057,
    // and the bounds factor about 1.163, so a design edge at 100 lands on 116. Without a usable
    // screen value k stays at the scale over 140.
    const int d = screen ? int(screen->logicalDotsPerInchY() / 2.54) : 0;
    double k = m_scale / 140.0;
    if (d >= 1)
        k = d / 35.0 * k;
    m_designFactor = k * 1.1;
    std::function<void(QWidget*)> scale = [&](QWidget* w) {
        if (const TOrgParamList::TROrgParamList* org = m_orgParams.FindControl(w)) {
            const QRect b = org->Bounds;
            // The edges are rounded, not the width and height, so two boxes that touch in the
            // design still share an edge: one ending at 25 and one starting there both get 29 at a
            // factor of 1.163. Starting from the design bounds keeps rounding errors from adding
            // up over repeated scalings.
            const int l = roundEven(b.left() * k * 1.1), t = roundEven(b.top() * k * 1.1);
            const int r = roundEven((b.right() + 1) * k * 1.1), bt = roundEven((b.bottom() + 1) * k * 1.1);
            // The frame takes just its size from the design; its position belongs to PlaceUnder
            // and dragging.
            if (w == this)
                resize(r - l, bt - t);
            else if (!managedGeometry(w))
                w->setGeometry(l, t, r - l, bt - t);
            // A control without a font of its own inherits the frame's, which has already been
            // scaled because parents are handled before their children.
            if (w == this || w->testAttribute(Qt::WA_SetFont)) {
                QFont f = org->Font;
                // A font set in points reports no pixel size and is converted at 96 dots per inch:
                // 9 points become 12 pixels. The text grows by k alone, without the extra 1.1 of
                // the bounds.
                const int size = org->Font.pixelSize() > 0 ? org->Font.pixelSize()
                                                           : roundEven(org->Font.pointSizeF() * 96 / 72);
                f.setPixelSize(std::max(1, roundEven(size * k)));
                w->setFont(f);
            }
        }
        for (QObject* o : w->children())
            if (auto* c = qobject_cast<QWidget*>(o); c && c != m_toolbar)
                scale(c);
    };
    scale(this);
    // Containers must first be large enough for their scaled children; FitToText then makes room
    // for the texts on top of that.
    int gw = 0, gh = 0;
    growToFit(this, gw, gh);
    FitToText();
}

// Returns the frame width at which no text in the top strip runs under the close button. Texts
// starting below the button do not count. With a text ending at 200 and a button 15 wide the
// result is 200 + 4 + 15 + 1 = 220.
int TFrame_FormulField::CloseButtonRoom() const
{
    // the close button keeps the top right corner to itself
    int room = 0;
    if (b_Close->isHidden())
        return room;
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w != b_Close && !w->isHidden() && !w->isWindow()) {
            const QRect text = TextRect(w);
            if (!text.isEmpty() && text.top() <= b_Close->height() + 1)
                room = std::max(room, text.right() + 4 + b_Close->width() + 1);
        }
    return room;
}

void TFrame_FormulField::FitToText()
{
    // the scaled design boxes were drawn for the design's font: each control takes what its
    // text needs with the font it has now, pushing its neighbours aside
    const QRect before = childrenRect();
    b_Close->resize(b_Close->size().expandedTo(b_Close->sizeHint()));
    FitControlsToText(this, [this](const QWidget* W) { return W == b_Close || W == m_toolbar; });
    // The need starts from the present size, so this function can widen the frame but not shrink
    // it; shrinking is left to scaleControls.
    QSize need(std::max(width(), CloseButtonRoom()), height());
    QRect held;
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w != b_Close && !w->isHidden() && !w->isWindow())
            held |= w->geometry();
    if (!held.isNull()) {
        // the margins the design left at the right and at the bottom stay
        const int marginX = std::clamp(width() - before.right() - 1, 0, std::max(0, held.left()));
        // The bottom margin is what was free before the texts grew, limited to the gap above the
        // topmost control. In a frame 240 high whose children ended at row 229, 10 pixels were
        // free; with the first control at 8, the margin kept is 8.
        const int marginY = std::clamp(height() - before.bottom() - 1, 0, std::max(0, held.top()));
        need = need.expandedTo(QSize(held.right() + 1 + marginX, held.bottom() + 1 + marginY));
    }
    // lines run across the frame
    for (QFrame* line : findChildren<QFrame*>(Qt::FindDirectChildrenOnly))
        if (line->frameShape() == QFrame::HLine)
            line->setGeometry(line->x(), line->y(), std::max(1, need.width() - 2 * line->x()), line->height());
    if (need != size())
        resize(need);
    b_Close->move(width() - b_Close->width() - 1, 1);
}

// Works from the innermost containers outwards and reports to the caller how much each one grew.
// Tab controls and widgets placed by a layout are not entered, since their parent sets their
// geometry.
void TFrame_FormulField::growToFit(QWidget* Control, int& GrowW, int& GrowH)
{
    int w = Control->width(), h = Control->height();
    for (QObject* o : Control->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c == m_toolbar || c->isWindow())
            continue;
        int cw = 0, ch = 0;
        if (!c->children().isEmpty() && !qobject_cast<QTabWidget*>(c) && !managedGeometry(c))
            growToFit(c, cw, ch);
        // A child's growth is added to the container's width, which keeps the space to the right
        // of it: a container 100 wide whose child grew by 10 becomes 110, even if the child would
        // have fitted.
        w = std::max(w + cw, c->geometry().right() + 1);
        h = std::max(h + ch, c->geometry().bottom() + 1);
    }
    GrowW = std::max(0, w - Control->width());
    GrowH = std::max(0, h - Control->height());
    if (GrowW || GrowH)
        Control->resize(Control->width() + GrowW, Control->height() + GrowH);
}

void TFrame_FormulField::UpdatePosition()
{
    TFormulEditor* editor = m_manager ? m_manager->Editor() : nullptr;
    // Without an editor, or with empty bounds, there is nothing to align to and the frame stays
    // where it is.
    if (editor && !editor->Bounds().isEmpty())
        PlaceUnder(editor->Bounds());
}

void TFrame_FormulField::UpdateFieldToolbar()
{
    if (!m_manager)
        return;
    const TToolbarButtons buttons = m_manager->GetToolbarButtons(m_manager->GetCurrentField());
    // With no buttons to offer, the toolbar is removed altogether; the next call that has some
    // creates it afresh.
    if (!buttons) {
        delete m_toolbar.data();
        return;
    }
    if (!m_toolbar) {
        // As a sibling of the frame the toolbar is placed in the parent's coordinates, so it must
        // be moved, shown and hidden by hand whenever the frame is.
        m_toolbar = new TFrame_FieldToolbar(parentWidget());
        m_toolbar->OnButtonClick = [this](TFrame_FieldToolbar* T, int Button) { ToolbarButtonClick(T, Button); };
        m_toolbar->setFocusPolicy(Qt::NoFocus);
    }
    if (m_toolbar->parentWidget() != parentWidget())
        m_toolbar->setParent(parentWidget());
    // the strip serves the control typed in last (the frame's field before any)
    m_toolbar->SetAssociatedControl(m_lastEdit && isAncestorOf(m_lastEdit) ? m_lastEdit.data() : this);
    m_toolbar->SetButtons(buttons);
    // at the bottom left, as far from the edge as the design has it, and right of any control
    // it would cover there (the frame's "?")
    QRect bar(roundEven(40 * m_designFactor), height() - m_toolbar->height() - 1, m_toolbar->width(),
              m_toolbar->height());
    QList<QWidget*> controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Going from left to right lets one shift lead to the next: a control ending at 60 moves the
    // bar to 62, and the following controls are tested against that new place.
    std::sort(controls.begin(), controls.end(), [](QWidget* A, QWidget* B) { return A->x() < B->x(); });
    for (QWidget* c : controls)
        if (c != b_Close && !c->isHidden() && !c->isWindow() && c->geometry().intersects(bar) && c->x() < bar.left())
            bar.moveLeft(c->geometry().right() + 2);
    m_toolbar->move(pos() + bar.topLeft());
    m_toolbar->SetAssociatedField(m_manager->GetCurrentField());
    m_toolbar->setVisible(isVisible() && parentWidget());
    m_toolbar->raise();
}

void TFrame_FormulField::ToolbarButtonClick(TFrame_FieldToolbar* Toolbar, int Button)
{
    if (m_manager)
        m_manager->ExecToolbarButton(Toolbar, Button, m_manager->GetCurrentField());
}

void TFrame_FormulField::FrameResize()
{
    // Skipping an unchanged size avoids repeating the layout when both ApplyScale and a resize
    // event lead here.
    if (width() == m_lastWidth && height() == m_lastHeight)
        return;
    UpdateFieldToolbar();
    b_Close->resize(b_Close->size().expandedTo(b_Close->sizeHint()));
    b_Close->move(width() - b_Close->width() - 1, 1);
    b_Close->raise();
    m_lastWidth = width();
    m_lastHeight = height();
}

void TFrame_FormulField::resizeEvent(QResizeEvent* Event)
{
    QFrame::resizeEvent(Event);
    if (!m_scaling)
        FrameResize();
}

void TFrame_FormulField::paintEvent(QPaintEvent* Event)
{
    QPainter p(this);
    // white whatever the page under it inherits
    p.fillRect(rect(), FrameColors::Window);
    // The painter is closed before the base class paints, because a widget can have just one
    // active painter at a time; it is opened again for the border, which thus lies on top.
    p.end();
    QFrame::paintEvent(Event);
    p.begin(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_borderColor, m_borderWidth);
    p.setPen(pen);
    // The pen is centred on its path, so the rectangle is drawn in by half its width: a pen of 2
    // is moved in by 1 and stays wholly inside the frame.
    const qreal h = m_borderWidth / 2.0;
    p.drawRoundedRect(QRectF(rect()).adjusted(h, h, -h, -h), 6, 6);
}

void TFrame_FormulField::StartDrag(QPoint Global)
{
    m_dragging = true;
    // Global coordinates are kept because the frame moves under the mouse, which would make
    // positions relative to it shift along.
    m_dragOrigin = Global;
}

void TFrame_FormulField::DragTo(QPoint Global)
{
    if (!m_dragging)
        return;
    // Each move is measured from the previous one, so the origin is advanced at once. SetBounds
    // holds the frame on its page, and the toolbar, being a sibling, has to be brought along
    // afterwards.
    const QPoint d = Global - m_dragOrigin;
    m_dragOrigin = Global;
    SetBounds(x() + d.x(), y() + d.y(), width(), height());
    UpdateFieldToolbar();
}

void TFrame_FormulField::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton)
        StartDrag(Event->globalPosition().toPoint());
    QFrame::mousePressEvent(Event);
}

void TFrame_FormulField::mouseMoveEvent(QMouseEvent* Event)
{
    DragTo(Event->globalPosition().toPoint());
    QFrame::mouseMoveEvent(Event);
}

void TFrame_FormulField::mouseReleaseEvent(QMouseEvent* Event)
{
    EndDrag();
    QFrame::mouseReleaseEvent(Event);
}
