#include "shell/frame/KeyHold.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

#include <xcb/xcb.h>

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

} // namespace

TKeyHold::TKeyHold(QWidget* Window)
{
    QWidget* top = Window ? Window->window() : nullptr;
    m_window = top ? top->windowHandle() : nullptr;
    if (!m_window)
        return;
    m_windowId = quintptr(m_window->winId());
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

bool TKeyHold::eventFilter(QObject* Watched, QEvent* Event)
{
    if (!m_window || Watched != m_window.data())
        return false;
    if (isKey(Event)) {
        m_events.emplace_back(static_cast<QKeyEvent*>(Event->clone()));
        return true;
    }
    return isPointerInput(Event);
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
    if (!m_windowId || key->event != m_windowId)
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
        // the window gets the keyboard first: the window system's keys go to the window with
        // the keyboard, which after the question may be another (a tool window of this one)
        xcb_set_input_focus(x, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        for (const QByteArray& raw : m_native) {
            // the X protocol's events are 32 bytes; the X server marks the copy as sent
            char event[32] = {};
            std::memcpy(event, raw.constData(), std::min<std::size_t>(sizeof(event), std::size_t(raw.size())));
            event[0] = char(event[0] & ~0x80);
            xcb_send_event(x, 0, window, XCB_EVENT_MASK_NO_EVENT, event);
        }
        xcb_flush(x);
    }
    m_native.clear();
}
