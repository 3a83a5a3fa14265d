#include "shell/frame/KeyHold.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>

namespace {

bool isKey(const QEvent* E)
{
    return E->type() == QEvent::KeyPress || E->type() == QEvent::KeyRelease;
}

// What a blocked window would not take either: the pointer's presses and the wheel.
bool isPointerInput(const QEvent* E)
{
    switch (E->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel: return true;
    default: return false;
    }
}

xcb_connection_t* xConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The top-level window a window of the program lies in.
const QWindow* topLevelOf(const QWindow* W)
{
    while (W && W->parent())
        W = W->parent();
    return W;
}

// The program's window (a top-level one or a native child) of an X window id; nullptr for none.
const QWindow* windowOfX(quintptr Id)
{
    for (const QWindow* w : QGuiApplication::allWindows())
        if (w->handle() && quintptr(w->winId()) == Id)
            return w;
    return nullptr;
}

// The keys sent back through the X server: the window system hands each to the window it
// thinks has the keyboard, which after the question may be a tool window of the held one;
// each goes on to the held window. Lives as long as keys of it are on their way.
class TKeyReplayRoute : public QObject {
public:
    struct Key {
        bool Press;
        quint32 Time, Code;
    };
    TKeyReplayRoute(QWindow* Window, std::vector<Key> Keys) : QObject(Window), m_window(Window), m_keys(std::move(Keys))
    {
        for (const Key& k : m_keys)
            m_last = std::max(m_last, k.Time);
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (m_keys.empty() || !isKey(Event) || !Watched->isWindowType())
            return false;
        auto* key = static_cast<QKeyEvent*>(Event);
        const bool press = Event->type() == QEvent::KeyPress;
        const auto it = std::find_if(m_keys.begin(), m_keys.end(), [&](const Key& K) {
            return K.Press == press && K.Time == quint32(key->timestamp()) && K.Code == key->nativeScanCode();
        });
        if (it == m_keys.end()) {
            // typed after the keys sent back: they are all home
            if (quint32(key->timestamp()) > m_last)
                finish();
            return false;
        }
        m_keys.erase(it);
        if (m_keys.empty())
            finish();
        if (Watched == m_window)
            return false;
        const std::unique_ptr<QEvent> copy(Event->clone());
        QCoreApplication::sendEvent(m_window, copy.get());
        return true;
    }

private:
    void finish()
    {
        m_keys.clear();
        QCoreApplication::instance()->removeEventFilter(this);
        deleteLater();
    }

    QWindow* m_window;
    std::vector<Key> m_keys;
    quint32 m_last = 0;
};

} // namespace

TKeyHold::TKeyHold(QWidget* Window)
{
    QWidget* top = Window ? Window->window() : nullptr;
    m_window = top ? top->windowHandle() : nullptr;
    if (!m_window)
        return;
    m_windowId = quintptr(m_window->winId());
    m_windows.append(m_window);
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w != m_window && w->transientParent() == m_window.data())
            m_windows.append(w);
    m_x11 = xConnection() != nullptr;
    QCoreApplication::instance()->installEventFilter(this);
    if (m_x11)
        QCoreApplication::instance()->installNativeEventFilter(this);
    // the keys the program has read already wait in its queue for delivery: taken now, before
    // a question blocks the window and they would be delivered to nothing
    QCoreApplication::processEvents();
}

TKeyHold::~TKeyHold()
{
    stop();
}

void TKeyHold::stop()
{
    if (!m_windowId)
        return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    QCoreApplication::instance()->removeEventFilter(this);
    m_windowId = 0;
}

bool TKeyHold::held(const QWindow* Window) const
{
    const QWindow* top = topLevelOf(Window);
    return top && std::any_of(m_windows.begin(), m_windows.end(), [top](const QPointer<QWindow>& W) { return W == top; });
}

bool TKeyHold::eventFilter(QObject* Watched, QEvent* Event)
{
    if (!m_window || !Watched->isWindowType())
        return false;
    const auto* window = static_cast<QWindow*>(Watched);
    if (!held(window))
        return isKey(Event) && keptAtQuestion(window, static_cast<QKeyEvent*>(Event));
    if (isKey(Event)) {
        m_events.emplace_back(static_cast<QKeyEvent*>(Event->clone()));
        return true;
    }
    return Watched == m_window.data() && isPointerInput(Event);
}

bool TKeyHold::keptAtQuestion(const QWindow* Window, const QKeyEvent* Key)
{
    const auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box->windowHandle() != Window)
        return false;
    // Escape would answer "Nie" and drop the keys typed before it: the question is answered by
    // its buttons, and Escape at it goes nowhere
    if (Key->key() == Qt::Key_Escape)
        return Key->type() == QEvent::KeyPress;
    const int id = Key->nativeScanCode() ? int(Key->nativeScanCode()) : Key->key();
    if (Key->type() == QEvent::KeyRelease) {
        const auto it = std::find(m_atQuestion.begin(), m_atQuestion.end(), id);
        if (it == m_atQuestion.end())
            return false;
        if (!Key->isAutoRepeat())
            m_atQuestion.erase(it);
        keep(Key);
        return true;
    }
    // what the question takes: a button's key (with or without Alt), the space and Enter that
    // press a button, Escape, Tab, the arrows, Ctrl+C
    const QString text = Key->text();
    if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace() ||
        (Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    for (const QAbstractButton* b : box->buttons())
        if (!b->shortcut().isEmpty() && b->shortcut()[0].key() == Qt::Key(Key->key()))
            return false;
    if (std::find(m_atQuestion.begin(), m_atQuestion.end(), id) == m_atQuestion.end())
        m_atQuestion.push_back(id);
    keep(Key);
    return true;
}

void TKeyHold::keep(const QKeyEvent* Key)
{
    xcb_connection_t* x = m_x11 && Key->nativeScanCode() ? xConnection() : nullptr;
    if (!x) {
        m_events.emplace_back(static_cast<QKeyEvent*>(Key->clone()));
        return;
    }
    // as the X server would have sent it to the window, behind the keys taken from its stream
    xcb_key_press_event_t event = {};
    event.response_type = Key->type() == QEvent::KeyPress ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    event.detail = xcb_keycode_t(Key->nativeScanCode());
    event.time = xcb_timestamp_t(Key->timestamp());
    event.root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    event.event = xcb_window_t(m_windowId);
    event.state = quint16(Key->nativeModifiers());
    event.same_screen = 1;
    m_native.emplace_back(reinterpret_cast<const char*>(&event), int(sizeof(event)));
}

bool TKeyHold::nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*)
{
    if (EventType != "xcb_generic_event_t" || !Message)
        return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(Message);
    const int type = e->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(Message);
    // (the X server gives a key to the native child window under the pointer when it lies in
    // the window with the keyboard)
    if (!m_windowId || (key->event != m_windowId && !held(windowOfX(key->event))))
        return false;
    m_native.emplace_back(reinterpret_cast<const char*>(key), int(sizeof(xcb_key_press_event_t)));
    return true;
}

void TKeyHold::Replay()
{
    const auto window = xcb_window_t(m_windowId);
    // (what is sent back must reach the window, not the hold)
    stop();
    if (!m_window) {
        m_events.clear();
        m_native.clear();
        return;
    }
    for (std::unique_ptr<QKeyEvent>& e : m_events)
        QCoreApplication::postEvent(m_window, e.release());
    m_events.clear();
    xcb_connection_t* x = m_native.empty() ? nullptr : xConnection();
    if (x) {
        std::vector<TKeyReplayRoute::Key> route;
        for (const QByteArray& raw : m_native) {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(raw.constData());
            route.push_back({(key->response_type & ~0x80) == XCB_KEY_PRESS, key->time, key->detail});
        }
        new TKeyReplayRoute(m_window, std::move(route));
        for (const QByteArray& raw : m_native) {
            // the X protocol's events are 32 bytes; the X server marks the copy as sent; each
            // says it is the window's, whichever window it was typed into
            static_assert(sizeof(xcb_key_press_event_t) == 32);
            xcb_key_press_event_t event = {};
            std::memcpy(&event, raw.constData(), std::min<std::size_t>(sizeof(event), std::size_t(raw.size())));
            event.response_type &= ~0x80;
            event.event = window;
            event.child = XCB_NONE;
            xcb_send_event(x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        }
        xcb_flush(x);
    }
    m_native.clear();
}
