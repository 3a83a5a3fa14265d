#pragma once

#include <QLabel>

#include <functional>

// A link label of the start panel and the wizard's home tab: runs its command when clicked
// and turns bold while the mouse is over it.
class TClickLabel : public QLabel {
public:
    TClickLabel(const QString& Text, const char* Name, const QString& Hint, QWidget* Parent, std::function<void()> Run);
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    void setBold(bool Bold);
    std::function<void()> m_run;
};
