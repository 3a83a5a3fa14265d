#include "base/gui/WindowRoutines.h"

#include "base/ApliParams.h"

#include <QActionEvent>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVarLengthArray>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <bitset>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct THandlerEntry {
    QObject* Key;  // identity only, never dereferenced
    QPointer<QObject> Owner;
    std::vector<QEvent::Type> Types;
    TAppMessageHandler Handler;
    bool Removed = false;

    bool Takes(QEvent::Type Type) const { return std::find(Types.begin(), Types.end(), Type) != Types.end(); }
};

// One application event filter offers each event to the handlers in order, each only the
// kinds of event it takes.
class TAppMessageFilter : public QObject {
public:
    std::vector<std::shared_ptr<THandlerEntry>> Entries;

    // A handler after the others; its kinds join those some handler takes.
    void Add(std::shared_ptr<THandlerEntry> Entry)
    {
        noteTypes(*Entry);
        Entries.push_back(std::move(Entry));
    }

    bool eventFilter(QObject* Receiver, QEvent* Event) override
    {
        const QEvent::Type type = Event->type();
        if (!m_taken.test(std::size_t(type)))
            return false;
        // A handler may add or remove handlers (or free its owner) while it runs: the walk
        // holds the entries as they were, and skips the ones removed meanwhile. The few
        // entries are held on the stack.
        const QVarLengthArray<std::shared_ptr<THandlerEntry>, 8> entries(Entries.begin(), Entries.end());
        for (const std::shared_ptr<THandlerEntry>& e : entries) {
            if (e->Removed || !e->Owner || !e->Takes(type))
                continue;
            bool handled = false;
            e->Handler(Receiver, Event, handled);
            if (handled)
                return true;
        }
        return false;
    }

    void Remove(QObject* Owner)
    {
        std::erase_if(Entries, [&](const std::shared_ptr<THandlerEntry>& e) {
            const bool gone = e->Key == Owner || !e->Owner;
            if (gone)
                e->Removed = true;
            return gone;
        });
        m_taken.reset();
        for (const std::shared_ptr<THandlerEntry>& e : Entries)
            noteTypes(*e);
    }

private:
    // the kinds some handler takes: every event of the program passes here, and most are of
    // a kind no handler takes
    void noteTypes(const THandlerEntry& Entry)
    {
        for (const QEvent::Type type : Entry.Types)
            m_taken.set(std::size_t(type));
    }

    std::bitset<std::size_t(QEvent::MaxUser) + 1> m_taken;
};

TAppMessageFilter* filter(bool Create)
{
    static QPointer<TAppMessageFilter> instance;
    if (!instance && Create && QCoreApplication::instance()) {
        instance = new TAppMessageFilter;
        instance->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(instance);
    }
    return instance;
}

TDialogRunner& dialogRunner()
{
    static TDialogRunner runner;
    return runner;
}

} // namespace

void AddAppMessageHandler(QObject* Owner, std::initializer_list<QEvent::Type> Types, TAppMessageHandler Handler)
{
    TAppMessageFilter* f = filter(true);
    if (!f || !Owner || !Handler)
        return;
    for (const std::shared_ptr<THandlerEntry>& e : f->Entries)
        if (e->Key == Owner && e->Owner)
            return;
    f->Remove(Owner);
    f->Add(std::make_shared<THandlerEntry>(THandlerEntry{Owner, Owner, Types, std::move(Handler)}));
}

void RemoveAppMessageHandler(QObject* Owner)
{
    if (TAppMessageFilter* f = filter(false))
        f->Remove(Owner);
}

int AppMessageHandlerCount()
{
    TAppMessageFilter* f = filter(false);
    return f ? int(std::count_if(f->Entries.begin(), f->Entries.end(),
                                 [](const std::shared_ptr<THandlerEntry>& e) { return bool(e->Owner); }))
             : 0;
}

void SetFormOwner(QWidget* Form, QWidget* OwnerForm)
{
    if (!Form)
        return;
    Form->setAttribute(Qt::WA_NativeWindow);
    QWindow* w = Form->windowHandle();
    if (!w) {
        Form->winId();
        w = Form->windowHandle();
    }
    QWindow* owner = nullptr;
    if (OwnerForm) {
        QWidget* top = OwnerForm->window();
        top->winId();
        owner = top->windowHandle();
    }
    if (w)
        w->setTransientParent(owner);
}

QWidget* OwnerWindowFor(QWidget* Preferred, const QWidget* Except)
{
    const auto usable = [Except](QWidget* W) {
        return W && W->window() != Except && W->window()->isVisible() && !W->window()->isMinimized();
    };
    if (usable(Preferred))
        return Preferred->window();
    for (QWidget* w : {QApplication::activeModalWidget(), QApplication::activeWindow(), TCommandWindow::Current()})
        if (usable(w))
            return w->window();
    return nullptr;
}

namespace {

QPointer<QWidget>& commandWindow()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

TCommandWindow::TCommandWindow(QWidget* Window) : m_previous(commandWindow())
{
    commandWindow() = Window ? Window->window() : nullptr;
}

TCommandWindow::~TCommandWindow()
{
    commandWindow() = m_previous;
}

QWidget* TCommandWindow::Current()
{
    return commandWindow();
}

namespace {

// Takes a step once, when a window is next exposed (mapped, and taken by the window manager);
// it goes with its holder before that. A step asked for again for the same key (when one is
// given) replaces the one waiting.
class TWhenExposed : public QObject {
public:
    using TStep = std::function<void()>;
    static void Ask(QObject* Holder, QWindow* Window, const QString& Name, QObject* Key, TStep Step)
    {
        for (auto* w : Holder->findChildren<TWhenExposed*>(Name, Qt::FindDirectChildrenOnly))
            if (Key && w->m_key == Key) {
                w->m_step = std::move(Step);
                return;
            }
        new TWhenExposed(Holder, Window, Name, Key, std::move(Step));
    }
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Expose && static_cast<QWindow*>(Watched)->isExposed()) {
            Watched->removeEventFilter(this);
            setObjectName(QString());  // taken: a step asked for from here on waits anew
            deleteLater();
            m_step();
        }
        return false;
    }

private:
    TWhenExposed(QObject* Holder, QWindow* Window, const QString& Name, QObject* Key, TStep Step)
        : QObject(Holder), m_key(Key), m_step(std::move(Step))
    {
        setObjectName(Name);
        Window->installEventFilter(this);
    }
    QPointer<QObject> m_key;
    TStep m_step;
};

// Raises a window once it is exposed, if its owner has the keyboard then. A raise asked for
// before the window manager has taken the window (mapped again for a new owner, or still being
// mapped) is lost: the manager places a window it takes where it sees fit, and under an owner
// activated meanwhile (the report an import left open, given to the sending dialog as it comes
// up). (Under another window of its owner's that has the keyboard, it stays where it is.)
void raiseWhenExposed(QWidget* Form)
{
    Form->winId();
    TWhenExposed::Ask(Form, Form->windowHandle(), QStringLiteral("RaiseWhenExposed"), Form, [Form] {
        const QWindow* window = Form->windowHandle();
        if (window && window->transientParent() && window->transientParent() == QGuiApplication::focusWindow())
            Form->raise();
    });
}

// Raises an owned window whenever its owner comes to the front: the window manager may put
// the owner over it when the owner maps or activates after it (a dialog that shows the
// window while it opens).
class TRaiseWithOwner : public QObject {
public:
    TRaiseWithOwner(QWidget* Form, QWidget* Owner) : QObject(Form), m_form(Form), m_owner(Owner)
    {
        setObjectName(QStringLiteral("RaiseWithOwner"));
        Owner->installEventFilter(this);
    }
    ~TRaiseWithOwner() override
    {
        if (m_owner)
            m_owner->removeEventFilter(this);
    }
    QWidget* Owner() const { return m_owner; }
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched != m_owner)
            return false;
        if (Event->type() == QEvent::WindowActivate && m_form->isVisible()) {
            if (m_form->windowHandle() && m_form->windowHandle()->isExposed())
                m_form->raise();
            else
                raiseWhenExposed(m_form);
        }
        // the owner goes (a dialog closed): the window stays open, owned by the window the
        // user is back in (the window system would take it away with its owner)
        if ((Event->type() == QEvent::Hide || Event->type() == QEvent::Close) && m_form->isVisible()) {
            QPointer<QWidget> form = m_form;
            QPointer<QWidget> gone = m_owner;
            QTimer::singleShot(0, form, [form, gone] {
                if (form && (!gone || !gone->isVisible()))
                    ShowInFront(form, nullptr, false);
            });
        }
        return false;
    }

private:
    QWidget* m_form;
    QPointer<QWidget> m_owner;
};

void showRaised(QWidget* Form, bool Activate)
{
    if (Form->isMinimized())
        Form->showNormal();
    Form->show();
    Form->raise();
    if (Activate)
        Form->activateWindow();
}

} // namespace

void ShowInFront(QWidget* Form, QWidget* Owner, bool Activate)
{
    if (!Form)
        return;
    QWidget* owner = OwnerWindowFor(Owner, Form);
    if (owner)
        owner->winId();
    const QWindow* ownerNow = Form->windowHandle() ? Form->windowHandle()->transientParent() : nullptr;
    const bool newOwner = owner && ownerNow != owner->windowHandle();
    // the window manager reads a window's owner as the window maps, and an owner it does not
    // manage yet counts for none (a report given to the sending dialog while the dialog was
    // still coming up was stacked as a window of its own, and the dialog went over it): the
    // window is given to its owner once the owner is mapped; the last show asked for wins
    if (newOwner && !owner->windowHandle()->isExposed()) {
        TWhenExposed::Ask(owner, owner->windowHandle(), QStringLiteral("ShowWhenOwnerMapped"), Form,
                          [form = QPointer<QWidget>(Form), owner, Activate] {
                              if (form)
                                  ShowInFront(form, owner, Activate);
                          });
        return;
    }
    // the window system keeps only dialogs and tool windows above the window they belong to:
    // an owned window is a dialog with the buttons of a window (new flags hide a shown window;
    // it is shown again below)
    if (owner && Form->windowType() == Qt::Window)
        Form->setWindowFlags((Form->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    if (owner) {
        // (read again: new flags may have made the window anew)
        QWindow* now = Form->windowHandle() ? Form->windowHandle()->transientParent() : nullptr;
        if (now != owner->windowHandle()) {
            // the window system reads the owner when the window is mapped: a window shown
            // already is mapped again
            if (Form->isVisible()) {
                Form->hide();
                raiseWhenExposed(Form);
            }
            SetFormOwner(Form, owner);
        }
        auto* keeper = Form->findChild<TRaiseWithOwner*>(QStringLiteral("RaiseWithOwner"), Qt::FindDirectChildrenOnly);
        if (!keeper || keeper->Owner() != owner) {
            delete keeper;
            new TRaiseWithOwner(Form, owner);
        }
    }
    showRaised(Form, Activate);
}

void ShowOnItsOwn(QWidget* Form)
{
    if (Form)
        showRaised(Form, true);
}

void WhenExposed(QWidget* Form, std::function<void()> Step)
{
    QWindow* window = Form->windowHandle();
    if (!window || !Form->isVisible() || Form->isMinimized() || window->isExposed()) {
        Step();
        return;
    }
    TWhenExposed::Ask(Form, window, QStringLiteral("WhenExposed"), nullptr,
                      [Form, Step = std::move(Step)] {
                          QMetaObject::invokeMethod(Form, Step, Qt::QueuedConnection);
                      });
}

namespace {

// Holds back the menu's ties to each item added (the item's signals to the menu) until the
// menu opens, then ties the items there then. Meanwhile the menu learns of each item as of a
// changed one: it places its items anew whenever asked, as with every item event.
class TMenuItemsDeferral final : public QObject {
public:
    explicit TMenuItemsDeferral(QMenu* Menu) : QObject(Menu), m_menu(Menu)
    {
        Menu->installEventFilter(this);
        m_opening = QObject::connect(Menu, &QMenu::aboutToShow, this, [this] { release(); });
    }

    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() != QEvent::ActionAdded)
            return false;
        // a native menu mirrors each item as it comes: it gets them all now, this one with them
        if (m_menu->platformMenu()) {
            release();
            return true;
        }
        QActionEvent changed(QEvent::ActionChanged, static_cast<QActionEvent*>(Event)->action());
        QCoreApplication::sendEvent(m_menu, &changed);
        return true;
    }

private:
    void release()
    {
        m_menu->removeEventFilter(this);
        QObject::disconnect(m_opening);
        // an item removed before was never tied: only those there now are
        for (QAction* item : m_menu->actions()) {
            QActionEvent added(QEvent::ActionAdded, item);
            QCoreApplication::sendEvent(m_menu, &added);
        }
        deleteLater();
    }

    QMenu* m_menu;
    QMetaObject::Connection m_opening;
};

}  // namespace

void DeferMenuItems(QMenu* Menu)
{
    if (!Menu->platformMenu())
        new TMenuItemsDeferral(Menu);
}

void ReleaseInputGrabs()
{
    // a pop-up that closes may open no other, but stop after a few in any case
    for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (QWidget* grabber = QWidget::keyboardGrabber())
        grabber->releaseKeyboard();
}

TFocusKeeper::TFocusKeeper() : m_focus(QApplication::focusWidget()) {}

TFocusKeeper::~TFocusKeeper()
{
    QWidget* w = m_focus;
    if (!w || !w->isVisible() || !w->isEnabled() || QApplication::focusWidget() == w)
        return;
    // the dialog's window gave the activation back to some window: the one of the widget
    // that had the keyboard takes it again
    if (!w->isActiveWindow())
        w->window()->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
}

int RunDialog(QDialog& Dialog)
{
    TFocusKeeper focus;
    if (const TDialogRunner& runner = dialogRunner())
        return runner(Dialog);
    ReleaseInputGrabs();
    if (!Dialog.parentWidget())
        if (QWidget* owner = OwnerWindowFor(nullptr, &Dialog))
            SetFormOwner(&Dialog, owner);
    return Dialog.exec();
}

TDialogRunner SetDialogRunner(TDialogRunner Runner)
{
    TDialogRunner old = std::move(dialogRunner());
    dialogRunner() = std::move(Runner);
    return old;
}

bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value, QWidget* Parent)
{
    QInputDialog dialog(Parent);
    dialog.setWindowTitle(Caption);
    dialog.setLabelText(Prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(Value);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Anuluj"));
    if (RunDialog(dialog) != QDialog::Accepted)
        return false;
    Value = dialog.textValue();
    return true;
}

QRect AvailableScreenRect(QPoint Point)
{
    QScreen* s = QGuiApplication::screenAt(Point);
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

QRect FitRectInto(QRect R, const QRect& Area)
{
    if (R.right() > Area.right())
        R.moveRight(Area.right());
    if (R.bottom() > Area.bottom())
        R.moveBottom(Area.bottom());
    if (R.left() < Area.left())
        R.moveLeft(Area.left());
    if (R.top() < Area.top())
        R.moveTop(Area.top());
    return R;
}

namespace {

// Selects the edit's text when the keyboard comes to it, and again at the first click into it
// after that.
class TSelectAllOnFocus : public QObject {
public:
    explicit TSelectAllOnFocus(QLineEdit* Edit) : QObject(Edit), m_edit(Edit) {}
    bool eventFilter(QObject*, QEvent* Event) override
    {
        switch (Event->type()) {
        case QEvent::FocusIn:
            // after the focus change itself: the click that brought it places the caret first
            m_entered = true;
            QTimer::singleShot(0, m_edit, [edit = m_edit] { edit->selectAll(); });
            break;
        case QEvent::MouseButtonRelease:
            // The first click into the edit after the keyboard came to it (with its window,
            // or before the click, as in a tool window that opens with the keyboard in the
            // edit) is the person's way in: it selects the text as the entry did, unless it
            // dragged a selection of its own.
            if (std::exchange(m_entered, false) && !m_edit->hasSelectedText())
                m_edit->selectAll();
            break;
        case QEvent::KeyPress:
        case QEvent::FocusOut:
            m_entered = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    QLineEdit* m_edit;
    bool m_entered = false;
};

} // namespace

void SelectAllOnFocus(QWidget* Target, QLineEdit* Edit)
{
    if (!Target || !Edit)
        return;
    auto* filter = new TSelectAllOnFocus(Edit);
    Target->installEventFilter(filter);
    if (Target != Edit)
        Edit->installEventFilter(filter);
}

void CloseOnEscape(QWidget* Form)
{
    if (!Form)
        return;
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), Form);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, Form, &QWidget::close);
}

void KeepOnScreen(QWidget* Form)
{
    if (!Form)
        return;
    const QRect frame = Form->frameGeometry();
    const QRect fitted = FitRectInto(frame, AvailableScreenRect(frame.center()));
    if (fitted.topLeft() != frame.topLeft())
        Form->move(Form->pos() + (fitted.topLeft() - frame.topLeft()));
}

void PostKey(QObject* Receiver, int Key, int Modifiers)
{
    if (!Receiver)
        return;
    const auto mods = Qt::KeyboardModifiers(Modifiers);
    QCoreApplication::postEvent(Receiver, new QKeyEvent(QEvent::KeyPress, Key, mods));
    QCoreApplication::postEvent(Receiver, new QKeyEvent(QEvent::KeyRelease, Key, mods));
}

void RestoreWindowPlace(QWidget* Form, const QString& Section, bool WithSize)
{
    TApliParams* params = ApliParams();
    if (!Form || !params)
        return;
    const auto value = [&](const char* Key) { return params->GetSectionValue(Section, QString::fromLatin1(Key)); };
    if (WithSize) {
        const QVariant width = value("Width"), height = value("Height");
        if (width.isValid() && height.isValid() && width.toInt() >= Form->minimumWidth() &&
            height.toInt() >= Form->minimumHeight() && width.toInt() < 10000 && height.toInt() < 10000)
            Form->resize(width.toInt(), height.toInt());
    }
    const QVariant left = value("Left"), top = value("Top");
    if (left.isValid() && top.isValid()) {
        Form->move(left.toInt(), top.toInt());
        KeepOnScreen(Form);
    }
}

void StoreWindowPlace(const QWidget* Form, const QString& Section, bool WithSize)
{
    TApliParams* params = ApliParams();
    if (!Form || !params)
        return;
    params->SetSectionValue(Section, QStringLiteral("Left"), Form->pos().x());
    params->SetSectionValue(Section, QStringLiteral("Top"), Form->pos().y());
    if (WithSize) {
        params->SetSectionValue(Section, QStringLiteral("Width"), Form->width());
        params->SetSectionValue(Section, QStringLiteral("Height"), Form->height());
    }
}

bool ForwardListWalkKey(QEvent* Event, QObject* List)
{
    if (!Event || Event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(Event);
    if (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
        PostKey(List, key->key());
        return true;
    default:
        return false;
    }
}

QIcon SharedIcon(const QString& Key, const std::function<QIcon()>& Make, const QObject* Owner)
{
    struct TMade {
        QPointer<const QObject> Owner;
        QIcon Icon;
    };
    static QHash<QString, TMade> made;
    [[maybe_unused]] static const bool freedAtEnd = [] {
        qAddPostRoutine([] { made.clear(); });
        return true;
    }();
    const auto it = made.constFind(Key);
    // an owner made where a gone one was is another owner
    if (it != made.cend() && it->Owner == Owner)
        return it->Icon;
    const QIcon icon = Make();
    made.insert(Key, {Owner, icon});
    return icon;
}
