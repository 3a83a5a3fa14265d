#pragma once

#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QTransform>

// What drawing an element changes on the painter (its transform, font, pen, brush, brush
// origin and render hints), put back when the guard goes. The painter's own save and restore
// do that too, but on a PDF every restore writes the painter's whole state (its clip and all)
// into the page again. The clip is not kept: an element that clips saves the painter.
class TPainterGuard {
public:
    explicit TPainterGuard(QPainter& Painter)
        : m_painter(Painter), m_transform(Painter.worldTransform()), m_font(Painter.font()), m_pen(Painter.pen()),
          m_brush(Painter.brush()), m_brushOrigin(Painter.brushOrigin()), m_hints(Painter.renderHints())
    {
    }
    ~TPainterGuard()
    {
        m_painter.setWorldTransform(m_transform);
        m_painter.setFont(m_font);
        m_painter.setPen(m_pen);
        m_painter.setBrush(m_brush);
        m_painter.setBrushOrigin(m_brushOrigin);
        m_painter.setRenderHints(~m_hints, false);
        m_painter.setRenderHints(m_hints, true);
    }
    TPainterGuard(const TPainterGuard&) = delete;
    TPainterGuard& operator=(const TPainterGuard&) = delete;

private:
    QPainter& m_painter;
    const QTransform m_transform;
    const QFont m_font;
    const QPen m_pen;
    const QBrush m_brush;
    const QPoint m_brushOrigin;
    const QPainter::RenderHints m_hints;
};
