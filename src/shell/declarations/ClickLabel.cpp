#include "shell/declarations/ClickLabel.h"

#include "sets/HandleException.h"

#include <QMouseEvent>

TClickLabel::TClickLabel(const QString& Text, const char* Name, const QString& Hint, QWidget* Parent,
                         std::function<void()> Run)
    : QLabel(Text, Parent), m_run(std::move(Run))
{
    setObjectName(QString::fromLatin1(Name));
    setToolTip(Hint);
    setCursor(Qt::PointingHandCursor);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 160));
    setPalette(p);
}

void TClickLabel::Click()
{
    if (m_run)
        RunGuarded(m_run);
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        Click();
}

void TClickLabel::enterEvent(QEnterEvent*)
{
    setBold(true);
}

void TClickLabel::leaveEvent(QEvent*)
{
    setBold(false);
}

void TClickLabel::setBold(bool Bold)
{
    QFont f = font();
    f.setBold(Bold);
    setFont(f);
}
