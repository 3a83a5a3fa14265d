/*
 * Paints a check box that scales with its height and toggles it by a left click or the space bar.
 * Both inputs end in click(), which changes the state and then calls OnClick; SetChecked changes
 * the state without that call.
 */
#include "pages/editing/SizeCheckBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

TSizeCheckBox::TSizeCheckBox(QWidget* Parent) : QWidget(Parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
}

void TSizeCheckBox::SetChecked(bool Value)
{
    if (Value == m_checked)
        return;
    m_checked = Value;
    update();
}

void TSizeCheckBox::paintEvent(QPaintEvent*)
{
    if (!parentWidget())
        return;
    QPainter p(this);
    QStyleOptionButton o;
    o.initFrom(this);
    o.rect = BoxRect();
    o.state |= m_checked ? QStyle::State_On : QStyle::State_Off;
    if (!isEnabled())
        o.state &= ~QStyle::State_Enabled;
    p.fillRect(o.rect, palette().base());
    p.setPen(palette().color(QPalette::WindowText));
    // With a thin pen drawRect covers one pixel more than the rectangle's width and height, so the
    // frame is made one smaller.
    p.drawRect(o.rect.adjusted(0, 0, -1, -1));
    if (m_checked) {
        // a cross as large as the box, like the mark on the printed form
        QPen pen(palette().color(QPalette::WindowText), std::max(1, height() / 8));
        p.setPen(pen);
        const QRect r = o.rect.adjusted(2, 2, -3, -3);
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
    }
}

void TSizeCheckBox::click()
{
    if (!isEnabled())
        return;
    SetChecked(!m_checked);
    if (OnClick)
        OnClick(this);
}

void TSizeCheckBox::mouseReleaseEvent(QMouseEvent* Event)
{
    // A release outside the widget leaves the state alone, so a press can be taken back by
    // dragging off.
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        click();
}

void TSizeCheckBox::keyPressEvent(QKeyEvent* Event)
{
    // A held space bar toggles once; its repeats go to the base class.
    if (Event->key() == Qt::Key_Space && !Event->isAutoRepeat())
        click();
    else
        QWidget::keyPressEvent(Event);
}

void TSizeCheckBox::changeEvent(QEvent* Event)
{
    // Enabling sets StrongFocus again, whatever policy was set from outside.
    if (Event->type() == QEvent::EnabledChange)
        setFocusPolicy(isEnabled() ? Qt::StrongFocus : Qt::NoFocus);
    QWidget::changeEvent(Event);
}
