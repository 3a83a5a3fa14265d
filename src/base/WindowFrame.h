#pragma once

#include <QMargins>
#include <QRect>

// What the window manager draws around a window: the margins between its inside and its
// frame, both as the window system reports them. None while the frame does not hold the
// inside whole: a manager taking a window makes the frame (at first one pixel), puts the
// window in and only then sizes the frame, and what is read in between is no decoration
// (taken for one, it made a window fitted by it larger than the screen).
inline QMargins DecorationBetween(const QRect& Inside, const QRect& Frame)
{
    if (!Frame.contains(Inside))
        return {};
    return {Inside.left() - Frame.left(), Inside.top() - Frame.top(), Frame.right() - Inside.right(),
            Frame.bottom() - Inside.bottom()};
}

// The same for a widget's window as its window system tells it (Widget a QWidget; a template so
// that this header needs no widgets: the caller includes QWindow). None before it has a window.
template <class Widget>
QMargins DecorationOf(const Widget* Window)
{
    const auto* w = Window->windowHandle();
    return w ? DecorationBetween(w->geometry(), w->frameGeometry()) : QMargins();
}
