// The small pictures beside the print window's orientation buttons and page-order boxes. Each
// draws the state of its button (an upright or a turned sheet, one page or two on a sheet, the
// order of the pages), faded while the button is disabled; a click on it is a click on the
// button.
#pragma once

#include <QWidget>

class QAbstractButton;

namespace formqel {

class TFramePicture : public QWidget {
public:
    enum TKind { fp_Portrait, fp_Landscape, fp_DuoPageMode, fp_OddFirst };
    TFramePicture(TKind Kind, QAbstractButton* Button, QWidget* Parent);

    TKind Kind() const { return FKind; }
    QAbstractButton* Button() const { return FButton; }
    QSize sizeHint() const override { return {26, 22}; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TKind FKind;
    // the button, and the same as the object it watches (compared while the button is going)
    QAbstractButton* FButton;
    QObject* FWatched;
};

}  // namespace formqel
