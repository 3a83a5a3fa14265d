#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <memory>
#include <vector>

class QKeyEvent;
class QWidget;

// The keys typed into a window while a question about them is on its way. A modal question
// blocks its window as soon as it is shown, but the window manager hands it the keyboard
// later: on a loaded machine the keys typed meanwhile (a person typing on, xdotool at full
// speed) reach the blocked window, which drops them. While a TKeyHold lives, every key press
// and release meant for the window or for a tool window of it is kept instead (the window
// system hands a key to the window it thinks has the keyboard, which while the keyboard
// moves between them may be either, or to a native window inside it under the pointer),
// both those already read from the window system (taken
// at once by the constructor) and those still on their way there (taken from the X server's
// stream). Replay hands them to the window again, in the order typed; a hold left without
// Replay drops them, as the question's answer wants. Keys for a window made after the hold
// began (the question itself) are that window's, but for text typed on at the question that
// answers nothing there (no button's key): a person typing a word does not stop at the
// question's first appearance, and that text is the window's as the keys before it are.
// Escape at the question goes nowhere: it answers nothing and drops nothing.
class TKeyHold : public QObject, public QAbstractNativeEventFilter {
public:
    explicit TKeyHold(QWidget* Window);
    ~TKeyHold() override;
    TKeyHold(const TKeyHold&) = delete;
    TKeyHold& operator=(const TKeyHold&) = delete;

    // The keys kept so far, sent to the window again: those read before the hold posted to
    // it, those taken from the X server sent back through it, after the former.
    void Replay();
    // How many key events are kept (presses and releases).
    std::size_t Count() const { return m_events.size() + m_native.size(); }

    bool nativeEventFilter(const QByteArray& EventType, void* Message, qintptr* Result) override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void stop();

    // Whether Window lies in the window or one of its tool windows.
    bool held(const QWindow* Window) const;
    // Keeps Key when it is text typed on at the question in Window that answers nothing.
    bool keptAtQuestion(const QWindow* Window, const QKeyEvent* Key);
    void keep(const QKeyEvent* Key);

    QPointer<QWindow> m_window;
    quintptr m_windowId = 0;
    // the window and its tool windows
    QList<QPointer<QWindow>> m_windows;
    std::vector<std::unique_ptr<QKeyEvent>> m_events;
    // the X server's key events, as they came (32 bytes each)
    std::vector<QByteArray> m_native;
    // the keys pressed at the question and kept, whose releases are kept too
    std::vector<int> m_atQuestion;
    bool m_x11 = false;
};
