/*
 * Shows a list of texts in a dialog, lets the user narrow it by typing, and returns the position
 * of the chosen text in the caller's list. The free functions at the end build the dialog on the
 * stack, fill it, place it near the mouse or a control, and run it through RunDialog. Each shown
 * line carries its position in the full list, so filtering can rebuild the lines without changing
 * what a choice means. Placement works on plain rectangles, with an estimated window frame added
 * to the dialog's size.
 */
#include "base/gui/UniversalListBox.h"

#include "base/gui/WindowRoutines.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

// Both the typed text and the entries pass through this, so "ab-1/2" finds "A.B-12": both become
// "AB-12". A search of dropped characters alone gives an empty key, which filters nothing.
QString PickListSearchKey(const QString& Text)
{
    QString key = Text.toUpper();
    key.removeIf([](QChar c) {
        return c == u' ' || c == u'"' || c == u',' || c == u'.' || c == u'/' || c == QChar(96);
    });
    return key;
}

namespace {

QSize PickListFrameAllowance()
{
    // the window manager's title bar and borders come on top of the list's own size
    const QStyle* style = QApplication::style();
    const int border = style ? style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth) : 4;
    const int title = style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 24;
    return QSize(2 * border, title + 2 * border);
}

} // namespace

QPoint PickListBelowPosition(QPoint Anchor, int ControlHeight, QSize Size, const QRect& WorkArea)
{
    // QRect::bottom() is the last row inside, hence the + 1. With bottom() 1079, an anchor at y
    // 900, a control 20 high and a popup 350 high, 1250 passes 1080, so y becomes 530 and the
    // popup ends at 880, the control's top edge.
    if (Anchor.y() + Size.height() > WorkArea.bottom() + 1)
        Anchor.ry() -= ControlHeight + Size.height();
    if (Anchor.x() + Size.width() > WorkArea.right() + 1)
        Anchor.rx() = WorkArea.right() + 1 - Size.width();
    return Anchor;
}

QPoint PickListMousePosition(QPoint Mouse, QPoint Offset, QSize Size, const QRect& WorkArea)
{
    QPoint p = Mouse + Offset;
    // The flip measures from the mouse itself, dropping the vertical offset, so the popup ends at
    // the pointer.
    if (p.y() + Size.height() > WorkArea.bottom() + 1)
        p.ry() = Mouse.y() - Size.height();
    // Follows the flip, which can go negative: mouse y 200 less a height of 350 gives -150, raised
    // to 0.
    if (p.y() < 0)
        p.ry() = 0;
    if (p.x() + Size.width() > WorkArea.right() + 1)
        p.rx() = WorkArea.right() + 1 - Size.width();
    if (p.x() < 0)
        p.rx() = 0;
    return p;
}

TForm_UniversalListBox::TForm_UniversalListBox(QWidget* Parent) : QDialog(Parent, Qt::Tool)
{
    resize(444, 319);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    ListBox = new QListWidget(this);
    layout->addWidget(ListBox);
    auto* search = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Szukaj"), this);
    e_Szukaj = new QLineEdit(this);
    label->setBuddy(e_Szukaj);
    BitBtn1 = new QPushButton(QStringLiteral("Wybierz"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Zamknij"), this);
    BitBtn1->setDefault(true);
    search->addWidget(label);
    search->addWidget(e_Szukaj, 1);
    search->addWidget(BitBtn1);
    search->addWidget(BitBtn2);
    layout->addLayout(search);
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { ApplyFilter(); });
    // Each change restarts the single-shot timer, so the list is rebuilt only after a 500 ms pause
    // in typing.
    connect(e_Szukaj, &QLineEdit::textChanged, this, [this] { Timer1->start(); });
    connect(ListBox, &QListWidget::itemDoubleClicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    e_Szukaj->installEventFilter(this);
    e_Szukaj->setFocus();
}

void TForm_UniversalListBox::SetList(const QStringList& List)
{
    m_full = List;
    ApplyFilter();
}

// Rebuilds the lines from m_full, which drops any selection; with an empty filter nothing is
// selected afterwards.
void TForm_UniversalListBox::ApplyFilter()
{
    const QString filter = PickListSearchKey(e_Szukaj->text());
    ListBox->setUpdatesEnabled(false);
    ListBox->clear();
    for (int i = 0; i < m_full.size(); ++i) {
        if (!filter.isEmpty() && !PickListSearchKey(m_full.at(i)).contains(filter))
            continue;
        auto* item = new QListWidgetItem(m_full.at(i), ListBox);
        // The row differs from the position once lines are skipped: if only the third entry
        // matches, row 0 stores 2.
        item->setData(Qt::UserRole, i);
    }
    // the first match is highlighted, so that Enter in the search box takes it
    if (!filter.isEmpty() && ListBox->count() > 0)
        ListBox->setCurrentRow(0);
    ListBox->setUpdatesEnabled(true);
}

// Call it after SetList, whose rebuild would clear the selection. An entry filtered out leaves the
// selection as it was.
void TForm_UniversalListBox::SelectItem(int Index)
{
    for (int row = 0; row < ListBox->count(); ++row)
        if (ListBox->item(row)->data(Qt::UserRole).toInt() == Index) {
            ListBox->setCurrentRow(row);
            return;
        }
}

int TForm_UniversalListBox::SelectedPosition() const
{
    const QListWidgetItem* item = ListBox->currentItem();
    // Qt can make an item current without selecting it, for instance when the list gains focus, so
    // being current does not count as a choice.
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1;
}

QString TForm_UniversalListBox::SelectedText() const
{
    const QListWidgetItem* item = ListBox->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

// Without a selected line the dialog closes as rejected, so an accepted one has a position to
// report.
void TForm_UniversalListBox::BitBtn1Click()
{
    if (SelectedPosition() < 0)
        reject();
    else
        accept();
}

bool TForm_UniversalListBox::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == e_Szukaj) {
        // the list is walked while the search text keeps the focus
        if (ForwardListWalkKey(Event, ListBox))
            return true;
        if (Event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(Event);
            if (!(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) &&
                (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
                // a search typed just now is applied before the choice
                if (Timer1->isActive()) {
                    // Stopped first, so that the pending timeout does not rebuild the list again.
                    // With no search pending, the line the user walked to stays selected.
                    Timer1->stop();
                    ApplyFilter();
                }
                BitBtn1Click();
                // Consumed here, otherwise Enter would go on to the dialog and press its default
                // button as well.
                return true;
            }
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

namespace {

int runList(TForm_UniversalListBox& Box, QString* Text)
{
    const int result = RunDialog(Box);
    // A cancelled dialog may still have a selected line, so the result is checked before the
    // position is read.
    const int position = result == QDialog::Accepted ? Box.SelectedPosition() : -1;
    if (Text)
        *Text = position >= 0 ? Box.SelectedText() : QString();
    return position;
}

int atMouse(const QString& Caption, const QStringList& List, QString* Text, QPoint Offset)
{
    // Cleared before the empty-list return, so the caller's old text never passes for a choice.
    if (Text)
        Text->clear();
    if (List.isEmpty())
        return -1;
    TForm_UniversalListBox box(QApplication::activeWindow());
    box.setWindowTitle(Caption);
    box.SetList(List);
    const QPoint mouse = QCursor::pos();
    box.move(PickListMousePosition(mouse, Offset, box.size() + PickListFrameAllowance(), AvailableScreenRect(mouse + Offset)));
    return runList(box, Text);
}

} // namespace

int SelectFromList(const QString& Caption, const QStringList& List)
{
    // With the mouse at (500, 400) the popup opens at (450, 390), if it fits there.
    return atMouse(Caption, List, nullptr, QPoint(-50, -10));
}

int SelectFromListText(const QString& Caption, const QStringList& List, QString& Text)
{
    return atMouse(Caption, List, &Text, QPoint(-20, 0));
}

int SelectFromListBelowText(QWidget* Control, const QString& Caption, const QStringList& List, QString& Text,
                            int ItemIndex)
{
    // Without a control the popup opens at the mouse, and ItemIndex is not used.
    if (!Control)
        return SelectFromListText(Caption, List, Text);
    Text.clear();
    if (List.isEmpty())
        return -1;
    TForm_UniversalListBox box(Control->window());
    box.setWindowTitle(Caption);
    box.SetList(List);
    const QPoint anchor = Control->mapToGlobal(QPoint(0, Control->height()));
    box.move(PickListBelowPosition(anchor, Control->height(), box.size() + PickListFrameAllowance(), AvailableScreenRect(anchor)));
    // An index outside the list, such as -1, opens the popup with nothing preselected.
    if (ItemIndex >= 0 && ItemIndex < List.size())
        box.SelectItem(ItemIndex);
    return runList(box, &Text);
}

int SelectFromListBelow(QWidget* Control, const QString& Caption, const QStringList& List, int ItemIndex)
{
    if (!Control)
        return SelectFromList(Caption, List);
    QString text;
    return SelectFromListBelowText(Control, Caption, List, text, ItemIndex);
}
