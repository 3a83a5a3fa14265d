#include "layoutlib/print/frame/FramePictures.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace formqel {

namespace {

const QColor Ink(0x1F, 0x4E, 0x9A), Faint(0x9A, 0x9A, 0x9A), Even(0x7A, 0x9C, 0xD0);

// A sheet of paper Size big, centred in Area, with a few lines of print when Lines.
QRectF sheet(QPainter& P, const QRectF& Area, QSizeF Size, const QColor& Edge, bool Lines)
{
    const QRectF r(Area.center() - QPointF(Size.width() / 2, Size.height() / 2), Size);
    P.setPen(QPen(Edge, 1));
    P.setBrush(Qt::white);
    P.drawRect(r);
    if (Lines)
        for (double y = r.top() + 4; y < r.bottom() - 2; y += 3)
            P.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    return r;
}

// A small numbered page.
void page(QPainter& P, const QRectF& R, int Number, const QColor& Edge)
{
    P.setPen(QPen(Edge, 1));
    P.setBrush(Qt::white);
    P.drawRect(R);
    P.drawText(R, Qt::AlignCenter, QString::number(Number));
}

}  // namespace

TFramePicture::TFramePicture(TKind Kind, QAbstractButton* Button, QWidget* Parent)
    : QWidget(Parent), FKind(Kind), FButton(Button), FWatched(Button)
{
    setFixedSize(FKind == fp_OddFirst ? QSize(34, 18) : sizeHint());
    setCursor(Qt::PointingHandCursor);
    setToolTip(Button->text().remove(QLatin1Char('&')));
    setEnabled(Button->isEnabled());
    Button->installEventFilter(this);
    connect(Button, &QObject::destroyed, this, [this] { FButton = nullptr, FWatched = nullptr; });
    connect(Button, &QAbstractButton::toggled, this, [this] { update(); });
    if (auto* box = qobject_cast<QCheckBox*>(Button))
        connect(box, &QCheckBox::stateChanged, this, [this] { update(); });
}

bool TFramePicture::eventFilter(QObject* Watched, QEvent* Event)
{
    // the picture is usable while its button is
    if (Watched == FWatched && Event->type() == QEvent::EnabledChange)
        setEnabled(FButton->isEnabled());
    return QWidget::eventFilter(Watched, Event);
}

void TFramePicture::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && FButton &&
        FButton->isEnabled())
        FButton->click();
}

void TFramePicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont small = font();
    small.setPixelSize(8);
    p.setFont(small);
    // faded while its button cannot be used (odd pages first in dual mode, a printer that
    // cannot turn the paper)
    if (!isEnabled())
        p.setOpacity(0.35);
    const auto* box = qobject_cast<const QCheckBox*>(FButton);
    const bool on = FButton && (box ? box->checkState() == Qt::Checked : FButton->isChecked());
    const QColor edge = on ? Ink : Faint;
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    switch (FKind) {
    case fp_Portrait:
        sheet(p, area, {14, 19}, edge, true);
        break;
    case fp_Landscape:
        sheet(p, area, {21, 14}, edge, true);
        break;
    case fp_DuoPageMode: {
        // a turned sheet with two pages side by side, or one page alone
        const QRectF r = sheet(p, area, {24, 17}, edge, false);
        const QSizeF one(9, 13);
        if (on) {
            page(p, QRectF(QPointF(r.left() + 2, r.top() + 2), one), 1, edge);
            page(p, QRectF(QPointF(r.right() - 2 - one.width(), r.top() + 2), one), 2, edge);
        } else {
            page(p, QRectF(r.center() - QPointF(one.width() / 2, one.height() / 2), one), 1, edge);
        }
        break;
    }
    case fp_OddFirst: {
        // the order the pages go to the printer: the odd ones first, or one after another
        const int order[2][4] = {{1, 2, 3, 4}, {1, 3, 2, 4}};
        for (int i = 0; i < 4; ++i) {
            const int n = order[on ? 1 : 0][i];
            page(p, QRectF(1.5 + i * 8, 3.5, 7, 11), n, on && n % 2 == 0 ? Even : edge);
        }
        break;
    }
    }
}

}  // namespace formqel
