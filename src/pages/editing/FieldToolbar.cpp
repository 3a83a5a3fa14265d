#include "pages/editing/FieldToolbar.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace {

// The glyphs are drawn here, 12 x 14, black on the button face.
QPixmap glyph(int Tag)
{
    QPixmap pm(12, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    switch (Tag) {
    case 1:  // special function: an exclamation mark on yellow
        p.fillRect(1, 1, 10, 12, QColor(255, 221, 0));
        p.drawText(QRect(0, 0, 12, 14), Qt::AlignCenter, QStringLiteral("!"));
        break;
    case 2: p.drawText(QRect(0, 0, 12, 14), Qt::AlignCenter, QStringLiteral("?")); break;
    case 3:  // calendar: a sheet with a grid
        p.drawRect(1, 2, 9, 10);
        p.fillRect(1, 2, 10, 3, Qt::darkRed);
        for (int x = 4; x < 10; x += 3)
            p.drawLine(x, 5, x, 12);
        p.drawLine(1, 8, 10, 8);
        break;
    case 4:  // select list: lines and an arrow
        for (int y = 3; y <= 11; y += 4)
            p.drawLine(1, y, 7, y);
        p.drawLine(9, 9, 11, 9);
        p.drawPoint(10, 10);
        break;
    case 5:  // calculation lock: a padlock
        p.drawArc(3, 1, 6, 8, 0, 180 * 16);
        p.fillRect(2, 6, 8, 7, Qt::black);
        break;
    case 6: p.drawText(QRect(0, 0, 12, 14), Qt::AlignCenter, QString(QChar(0x03A3))); break;  // adder
    case 7: {  // note: a page with a folded corner
        QPainterPath path;
        path.moveTo(2, 1);
        path.lineTo(8, 1);
        path.lineTo(10, 3);
        path.lineTo(10, 12);
        path.lineTo(2, 12);
        path.closeSubpath();
        p.fillPath(path, Qt::white);
        p.drawPath(path);
        p.drawLine(4, 5, 8, 5);
        p.drawLine(4, 8, 8, 8);
        break;
    }
    default: break;
    }
    return pm;
}

} // namespace

TFrame_FieldToolbar::TFrame_FieldToolbar(QWidget* Parent) : QFrame(Parent)
{
    hide();
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("TFrame_FieldToolbar { border: 1px solid red; }"));
    const struct {
        int tag;
        const char* name;
        const char* hint;
    } buttons[] = {
        {2, "b_Help", "Otwiera pomoc dla dokumentu. Przeważnie tekst dotyczy otwartego pola."},
        {3, "b_Calendar", "Otwiera kalendarz do wyboru daty."},
        {4, "b_SelectList", "Otwiera listę do wyboru."},
        {5, "b_Lock", "Blokuje lub odblokowuje obliczenia pola."},
        {6, "b_Adder", "Otwiera okno sumatora."},
        {7, "b_Note", "Otwiera okno notatki."},
        {1, "b_Function", "Otwiera funkcję specjalną lub ważną informację."},
    };
    for (const auto& b : buttons) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setFixedSize(14, 16);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(QIcon(glyph(b.tag)));
        button->setIconSize(QSize(12, 14));
        button->setToolTip(QString::fromUtf8(b.hint));
        button->hide();
        const int tag = b.tag;
        connect(button, &QToolButton::clicked, this, [this, tag] {
            if (OnButtonClick)
                OnButtonClick(this, tag);
        });
        m_table.emplace_back(tag, button);
    }
}

void TFrame_FieldToolbar::SetAssociatedControl(QWidget* Control)
{
    m_control = Control;
    // the buttons take no keyboard: a click on one gives it to the strip, and the strip hands
    // it on to the control. The strip's policy is set with no proxy in place: a policy set
    // through a proxy is the proxy's too, and the control bound again (each build of a frame)
    // lost its tab stop.
    setFocusProxy(nullptr);
    setFocusPolicy(Control ? Qt::ClickFocus : Qt::NoFocus);
    setFocusProxy(Control);
}

QToolButton* TFrame_FieldToolbar::Button(int Tag) const
{
    for (const auto& [tag, button] : m_table)
        if (tag == Tag)
            return button;
    return nullptr;
}

void TFrame_FieldToolbar::SetButtons(std::uint16_t Buttons)
{
    if (Buttons == m_buttons && (Buttons == 0 || width() > 0))
        return;
    m_buttons = Buttons;
    arrange();
}

void TFrame_FieldToolbar::arrange()
{
    int x = 1, widest = 1, highest = 0;
    for (const auto& [tag, button] : m_table) {
        const bool shown = tag <= 15 && (m_buttons & (1u << tag));
        button->setVisible(shown);
        if (!shown)
            continue;
        button->move(x, 1);
        x += button->width();
        widest = std::max(widest, x);
        highest = std::max(highest, button->height());
    }
    resize(widest + 1, highest + 1 + 1);
}
