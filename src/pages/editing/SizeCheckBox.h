#pragma once

#include <QWidget>

#include <functional>

// A check box that is all box: the platform's check mark drawn as large as the control is
// high, at (1, 1). The in-place editor lays it over check-box fields of any size.
class TSizeCheckBox : public QWidget {
public:
    explicit TSizeCheckBox(QWidget* Parent = nullptr);

    bool Checked() const { return m_checked; }
    void SetChecked(bool Value);
    QString Caption;
    std::function<void(TSizeCheckBox*)> OnClick;

    // The square the box is drawn in.
    QRect BoxRect() const { return QRect(1, 1, height() - 1, height() - 1); }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void click();
    bool m_checked = false;
};
