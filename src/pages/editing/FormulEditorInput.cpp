// The edit manager's share of the input: clicks and hovering on the pages, the keys it takes
// before the editor, and the application's messages it handles.

#include "pages/editing/FormulEditor.h"

#include "formmodel/fields/FormulField.h"
#include "pages/editing/AutoComplement.h"
#include "pages/editing/SizeCheckBox.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/FormulScrollBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>

namespace {

// O is Control or lies within it: a control of a sub-field frame stands for the frame.
bool withinControl(const QWidget* Control, QObject* O)
{
    auto* w = qobject_cast<QWidget*>(O);
    return Control && w && (w == Control || Control->isAncestorOf(w));
}

// A check box or a button, which ask when they are pressed or toggled, not at every key.
bool isCheckBox(QObject* O)
{
    return qobject_cast<QAbstractButton*>(O) || dynamic_cast<TSizeCheckBox*>(O);
}

// A key the walk posted: never held back itself.
class TWalkKeyEvent : public QKeyEvent {
public:
    TWalkKeyEvent(QEvent::Type Type, int Key, Qt::KeyboardModifiers Modifiers) : QKeyEvent(Type, Key, Modifiers) {}
};

// Queued behind a walk key: by the time it comes the walk has taken its key, unless a newer
// walk key went on its way meanwhile.
class TWalkEndEvent : public QEvent {
public:
    explicit TWalkEndEvent(int No) : QEvent(type()), No(No) {}
    static QEvent::Type type()
    {
        static const auto t = QEvent::Type(QEvent::registerEventType());
        return t;
    }
    const int No;
};

} // namespace

void TFormulEditManager::PostWalkKey(QWidget* Target, int Key, Qt::KeyboardModifiers Modifiers)
{
    if (!Target)
        return;
    m_holdingKeys = true;
    QCoreApplication::postEvent(Target, new TWalkKeyEvent(QEvent::KeyPress, Key, Modifiers));
    QCoreApplication::postEvent(Target, new TWalkKeyEvent(QEvent::KeyRelease, Key, Modifiers));
    QCoreApplication::postEvent(this, new TWalkEndEvent(++m_walkNo));
}

bool TFormulEditManager::event(QEvent* Event)
{
    if (Event->type() != TWalkEndEvent::type())
        return QObject::event(Event);
    if (static_cast<TWalkEndEvent*>(Event)->No == m_walkNo) {
        m_holdingKeys = false;
        releaseHeldKeys();
    }
    return true;
}

bool TFormulEditManager::holdKey(QObject* Receiver, QEvent* Event)
{
    // once, where it is delivered: the widget with the keyboard
    if (!m_holdingKeys || Event->type() != QEvent::KeyPress || Receiver != QApplication::focusWidget() ||
        dynamic_cast<TWalkKeyEvent*>(Event))
        return false;
    m_heldKeys.emplace_back(static_cast<QKeyEvent*>(Event->clone()));
    return true;
}

void TFormulEditManager::releaseHeldKeys()
{
    // in the order typed, each to the widget that has the keyboard then; a Tab among them may
    // send another walk key on its way, which holds the rest again
    while (!m_holdingKeys && !m_heldKeys.empty()) {
        std::unique_ptr<QKeyEvent> key = std::move(m_heldKeys.front());
        m_heldKeys.pop_front();
        if (QWidget* focus = QApplication::focusWidget())
            QCoreApplication::sendEvent(focus, key.get());
    }
}

bool TFormulEditManager::isOnPage(const QWidget* W) const
{
    // the view's window, its page panels and the texts and fields drawn on them; the
    // editor's own control, its tool bar and a sub-field frame take their clicks themselves
    QWidget* viewport = m_box ? m_box->viewport() : nullptr;
    return W && viewport && (W == viewport || viewport->isAncestorOf(W)) && !IsEditorWidget(W);
}

void TFormulEditManager::clickAt(QPoint Global)
{
    if (!m_box || !m_box->widget())
        return;
    const QPoint p = m_box->widget()->mapFromGlobal(Global);
    TFormulField* f = m_box->FieldForClick(p);
    TFormulPanel* panel = m_box->PanelAtPoint(p, 0, 0);
    // a check box changes only by a click on its own square or its caption; elsewhere in its
    // box the click gives it the keyboard and changes nothing
    const bool onCheckBox = f && m_box->CheckBoxAt(p) == f;
    if (!f || !panel || (f->NoEdit() && f->LinkedCount() == 0) || f->Hidden() || !StopEdit())
        return;
    // A square drawn over a word in the box of a number (the words "NIP" and "PESEL" over an
    // identifier) strikes the word out, and the keys typed next are the number's: a person
    // clicks the word to strike it, or to type the number it names.
    const TFormulPanel::TStrikeOutField strikeOut =
        onCheckBox ? panel->StrikeOutAt(p - panel->pos()) : TFormulPanel::TStrikeOutField{};
    const bool wasStruck = f->GetChecked();
    OpenEditor(panel, f, onCheckBox);
    TFormulField* number = strikeOut.Square == f ? strikeOut.Number : nullptr;
    if (!number || number->NoEdit() || number->Hidden() || !m_editor || m_editor->Field() != f || !StopEdit())
        return;
    OpenEditor(panel, number, false);
    if (m_editor && m_editor->Field() == number && !wasStruck && f->GetChecked())
        m_editor->SetStruckWord(f, strikeOut.Word);
}

void TFormulEditManager::hoverTick()
{
    m_hoverTimer->stop();
    if (m_pressPending || !m_box || !m_box->widget())
        return;
    const QPoint p = m_box->widget()->mapFromGlobal(m_hoverPoint);
    TFormulPanel* panel = m_box->PanelAtPoint(p, 0, 0);
    if (!panel)
        return;
    const auto clear = [this] {
        m_box->viewport()->unsetCursor();
        m_box->UnmarkAll();
    };
    const QPoint inView = m_box->viewport()->mapFromGlobal(m_hoverPoint);
    if (IsEditorWidget(m_hoverWindow) || !m_box->viewport()->rect().contains(inView)) {
        clear();
        return;
    }
    TFormulField* f = m_box->FieldForClick(p);
    if (!f || f == GetEditedField() || f->NoEdit() || f->Hidden()) {
        clear();
        return;
    }
    m_box->viewport()->setCursor(Qt::PointingHandCursor);
    if (!m_box->IsMarked(f)) {
        m_box->UnmarkAll();
        m_box->MarkField(f, true);
    }
}

bool TFormulEditManager::handleKey(QObject* Receiver, QKeyEvent* Key)
{
    const bool active = containerActive();
    QWidget* control = m_editor ? m_editor->Control() : nullptr;
    const bool controlFocused = control && withinControl(control, QApplication::focusWidget());
    const Qt::KeyboardModifiers mods = Key->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const int key = Key->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;

    // A key that would change the field asks the owner first (the question of a printed
    // return), before the editor sees it: its completion list fills in a longer entry after
    // the key, and a refused key changes nothing at all. A check box asks when it is toggled.
    if (active && controlFocused && !isCheckBox(Receiver) && m_editor->RefusesKey(Key))
        return true;
    // an open completion list takes Esc and Enter itself
    if ((enter || key == Qt::Key_Escape) && active && m_editor && m_editor->AutoComplete() &&
        Receiver == m_editor->Memo() && m_editor->AutoComplete()->KeyDown(Key))
        return true;
    if (enter && !EnterTab && active)
        StoreIfModified();
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab || enter) && active && m_editor && Tabs) {
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && ctrl)
            return false;
        if (enter && controlFocused && (!EnterTab || ctrl)) {
            // Enter stays in the field: a one-line field types no line break
            return definitionLines(m_editor->Field()) <= 1;
        }
        if (!controlFocused) {
            m_editor->FocusEditor();
            return true;
        }
        TabMove(key == Qt::Key_Backtab || (mods & Qt::ShiftModifier));
        return true;
    }
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && active && !m_editor && Tabs && !ctrl) {
        // Tab on the page itself goes on from the field edited last (the first field of the
        // document at first), so that the keyboard stays on the page
        const bool backward = key == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
        TFormulField* from = m_data && !m_lastSymbol.isEmpty() ? m_data->FindField(m_lastSymbol, m_lastSubSymbol) : nullptr;
        TFormulField* next = from ? NextTabField(from, false, backward) : firstTabField();
        if (next)
            GoToField(next->Symbol(), next->SubSymbol());
        return true;
    }
    if (!active)
        return false;
    if (!m_editor && !ctrl && !(mods & Qt::AltModifier) && !Key->text().isEmpty() && Key->text().at(0).isPrint()) {
        // a character typed on the page with no field open goes nowhere: the user hears it
        QApplication::beep();
        return true;
    }
    return handleViewKey(Receiver, Key, control, controlFocused);
}

// The keys that move the view, and those of the open editor it answers itself.
bool TFormulEditManager::handleViewKey(QObject* Receiver, QKeyEvent* Key, QWidget* Control, bool ControlFocused)
{
    const bool ctrl = Key->modifiers() & Qt::ControlModifier;
    const int key = Key->key();
    QScrollBar* v = m_box ? m_box->verticalScrollBar() : nullptr;
    QScrollBar* h = m_box ? m_box->horizontalScrollBar() : nullptr;
    const bool editing = IsEditing();
    switch (key) {
    case Qt::Key_Escape:
        if (ControlFocused && withinControl(Control, Receiver)) {
            try {
                if (StopEdit() && m_box)
                    m_box->setFocus(Qt::OtherFocusReason);
            } catch (const std::exception&) {
                // Escape gives the edit up: a value the field refuses is not kept
            }
            return true;
        }
        return false;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // eight tenths of the container's own height, frame and scroll bar included
        const int step = (m_box->height() / 10) * 8;
        v->setValue(v->value() + (key == Qt::Key_PageUp ? -step : step));
        // the step above is the page's whole move: the view must not page once more; a
        // multi-line editor still moves its caret
        return !qobject_cast<QPlainTextEdit*>(QApplication::focusWidget()) || definitionLines(GetEditedField()) <= 1;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!editing || ctrl)
            v->setValue(key == Qt::Key_Home ? 0 : v->maximum());
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!editing || ctrl) {
            v->setValue(v->value() + (key == Qt::Key_Up ? -10 : 10));
            return true;
        }
        return false;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!editing) {
            const int step = ctrl ? (m_box->viewport()->width() / 10) * 8 : 10;
            h->setValue(h->value() + (key == Qt::Key_Left ? -step : step));
            return true;
        }
        return false;
    case Qt::Key_F2:
        if (m_editor)
            ShowSelectList(m_editor.get());
        return false;
    case Qt::Key_D:
        if (ctrl && m_editor) {
            TFormulField* current = GetCurrentField() ? GetCurrentField() : GetEditedField();
            // a read-only field or document refuses the calendar as it refuses typing
            if (ReadOnly() || FieldReadOnly(current, false))
                return true;
            if (Receiver == Control) {
                ShowCalendar(m_editor.get());
                return true;
            }
        }
        return false;
    default: return false;
    }
}

void TFormulEditManager::HandleAppMessage(QObject* Receiver, QEvent* Event, bool& Handled)
{
    if (!m_data)
        return;
    if (holdKey(Receiver, Event)) {
        Handled = true;
        return;
    }
    switch (Event->type()) {
    case QEvent::ShortcutOverride: {
        // the keys of the walk and the editor go to the editor, not to a window's shortcut
        if (Receiver != QApplication::focusWidget() || !m_editor || !containerActive())
            return;
        auto* k = static_cast<QKeyEvent*>(Event);
        const int key = k->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
            key == Qt::Key_Backtab || key == Qt::Key_F2 || (key == Qt::Key_D && (k->modifiers() & Qt::ControlModifier))) {
            k->accept();
            Handled = true;
        }
        return;
    }
    case QEvent::KeyPress: {
        // a key that the focused widget passes on reaches its parents too: act once
        if (Receiver != QApplication::focusWidget())
            return;
        if (handleKey(Receiver, static_cast<QKeyEvent*>(Event)))
            Handled = true;
        return;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(Event);
        if (e->button() == Qt::LeftButton) {
            m_pressPoint = e->globalPosition().toPoint();
            m_pressPending = true;
        }
        return;
    }
    case QEvent::MouseButtonRelease: {
        // The window system hands the release to the native window first and then to the
        // widget that took the press (a text or a field of the page, the page panel or the
        // view's window), from which it travels up to the view: the first widget of the page
        // that sees it decides the click, once.
        auto* w = qobject_cast<QWidget*>(Receiver);
        auto* e = static_cast<QMouseEvent*>(Event);
        if (!w || e->button() != Qt::LeftButton || !m_pressPending)
            return;
        m_pressPending = false;
        if (isOnPage(w)) {
            const QPoint d = e->globalPosition().toPoint() - m_pressPoint;
            if (std::abs(d.x()) < 3 && std::abs(d.y()) < 3)
                clickAt(e->globalPosition().toPoint());
        }
        return;
    }
    case QEvent::MouseMove: {
        auto* w = qobject_cast<QWidget*>(Receiver);
        if (!w || !containerActive() || !m_box)
            return;
        if (m_pressPending) {
            if (m_hoverTimer)
                m_hoverTimer->stop();
            return;
        }
        auto* e = static_cast<QMouseEvent*>(Event);
        m_hoverWindow = w;
        m_hoverPoint = e->globalPosition().toPoint();
        if (!m_hoverTimer) {
            m_hoverTimer = new QTimer(this);
            m_hoverTimer->setSingleShot(true);
            m_hoverTimer->setInterval(10);
            connect(m_hoverTimer, &QTimer::timeout, this, [this] { hoverTick(); });
        }
        m_hoverTimer->start();
        return;
    }
    case QEvent::Leave:
        if (m_box && Receiver == m_box->viewport()) {
            if (m_hoverTimer)
                m_hoverTimer->stop();
            m_box->viewport()->unsetCursor();
            m_box->UnmarkAll();
        }
        return;
    case QEvent::Wheel:
        if (m_editor && Receiver == m_editor->Control() && m_box) {
            // the page scrolls under the editor as well
            auto* e = static_cast<QWheelEvent*>(Event);
            QScrollBar* v = m_box->verticalScrollBar();
            v->setValue(v->value() - e->angleDelta().y() / 120 * v->singleStep() * 3);
        }
        return;
    default: return;
    }
}
