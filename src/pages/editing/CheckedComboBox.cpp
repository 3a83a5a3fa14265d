/*
 * Keeps a read-only edit and a popup list of check marks in step, with the edit's comma-joined
 * text as the value handed out by Text. A mark set by the user arrives in itemChanged and one set
 * by code in SetChecked; both work out the new text with AddToText or RemoveFromText before they
 * show it. While code itself moves check marks, m_filling is raised, so that itemChanged answers
 * only to the user. The rows, the place and the menu captions of the popup are worked out afresh
 * at each ShowDropDown.
 */
#include "pages/editing/CheckedComboBox.h"

#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

bool TCheckedComboBox::AddToText(const QString& Item, QString& Text)
{
    // The 1 is for the comma and is counted for the first item too. With a text of 1250 characters
    // an item of 4 still fits (1255), one of 5 does not (1256).
    if (Text.size() + Item.size() + 1 >= MaxTextLength)
        return false;
    if (Text.isEmpty()) {
        Text = Item;
        return true;
    }
    // The comparison with the whole text finds an item that itself holds a comma, which the split
    // would cut in two.
    const QString head = Text.left(MaxTextLength);
    if (head == Item || head.split(u',').contains(Item))
        return false;
    Text += u',' + Item;
    return true;
}

bool TCheckedComboBox::RemoveFromText(const QString& Item, QString& Text)
{
    if (Text.isEmpty())
        return false;
    // With a comma at both ends the first, middle and last items look alike, and "b" cannot match
    // inside "ab".
    const QString wrapped = u',' + Text + u',';
    const qsizetype at = wrapped.indexOf(u',' + Item + u',');
    if (at < 0)
        return false;
    // in the wrapped text the item's leading comma goes with it; unwrap again
    QString rest = wrapped;
    // Taking "b" out of ",a,b,c," leaves ",a,c,", unwrapped to "a,c". When the item was the whole
    // text only "," is left: the length given to mid is then -1, which means the rest, here empty.
    rest.remove(at, Item.size() + 1);
    rest = rest.mid(1, rest.size() - 2);
    if (rest == Text)
        return false;
    Text = rest;
    return true;
}

int TCheckedComboBox::DropDownRows(int Count, int Columns, int Lines)
{
    // 20 items in 3 columns need 20 / 3 + 1 = 7 rows; 9 items give 4, raised to the least of 6.
    if (Columns > 1)
        Lines = Count / Columns + 1;
    return std::clamp(Lines, 6, 50);
}

TCheckedComboBox::TCheckedComboBox(QWidget* Parent) : QWidget(Parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Edit = new QLineEdit(this);
    Edit->setReadOnly(true);
    Button = new QToolButton(this);
    Button->setArrowType(Qt::DownArrow);
    Button->setFixedWidth(16);
    layout->addWidget(Edit, 1);
    layout->addWidget(Button);
    DropDown = new QWidget(this, Qt::Popup);
    auto* dl = new QVBoxLayout(DropDown);
    dl->setContentsMargins(0, 0, 0, 0);
    CheckList = new QListWidget(DropDown);
    dl->addWidget(CheckList);
    CheckList->setContextMenuPolicy(Qt::ActionsContextMenu);
    // ShowDropDown finds these two actions by their index, so "all" must be added before "none".
    auto* all = new QAction(CapSelectAll, CheckList);
    auto* none = new QAction(CapDeSelectAll, CheckList);
    CheckList->addAction(all);
    CheckList->addAction(none);
    connect(all, &QAction::triggered, this, [this] { SelectAll(); });
    connect(none, &QAction::triggered, this, [this] { DeselectAll(); });
    connect(CheckList, &QListWidget::itemChanged, this, [this](QListWidgetItem* I) { itemChanged(I); });
    connect(Button, &QToolButton::pressed, this, [this] {
        // a press that closed the open list only closes it
        m_closedByButton = DroppedDown();
    });
    connect(Button, &QToolButton::clicked, this, [this] {
        if (m_closedByButton) {
            m_closedByButton = false;
            return;
        }
        ShowDropDown();
    });
    resize(121, 24);
}

void TCheckedComboBox::fill()
{
    // Creating an item and setting its state raises itemChanged, which would otherwise write to
    // the edit.
    m_filling = true;
    CheckList->clear();
    for (const QString& item : m_items) {
        auto* i = new QListWidgetItem(item, CheckList);
        i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        i->setCheckState(Qt::Unchecked);
    }
    Edit->clear();
    m_filling = false;
}

void TCheckedComboBox::SetItems(const QStringList& Items)
{
    m_items = Items;
    fill();
}

QString TCheckedComboBox::Text() const
{
    return Edit->text();
}

bool TCheckedComboBox::GetChecked(int Index) const
{
    return Index >= 0 && Index < CheckList->count() && CheckList->item(Index)->checkState() == Qt::Checked;
}

void TCheckedComboBox::SetChecked(int Index, bool Checked)
{
    if (Index < 0 || Index >= CheckList->count() || GetChecked(Index) == Checked)
        return;
    QString text = Edit->text();
    const QString item = CheckList->item(Index)->text();
    // A refusal (no room, or the item is there already) leaves the mark as it was and is not
    // reported, unlike in itemChanged.
    if (!(Checked ? AddToText(item, text) : RemoveFromText(item, text)))
        return;
    m_filling = true;
    CheckList->item(Index)->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
    Edit->setText(text);
    if (OnChange)
        OnChange(this);
}

void TCheckedComboBox::itemChanged(QListWidgetItem* Item)
{
    if (m_filling)
        return;
    // The list has already changed the mark when this runs, so a refused check has to be undone
    // below.
    QString text = Edit->text();
    const bool checked = Item->checkState() == Qt::Checked;
    // The length test of AddToText, repeated to tell its two refusals apart: only a lack of room
    // is reported, a second item with the same text just loses its mark.
    const bool room = text.size() + Item->text().size() + 1 < MaxTextLength;
    const bool done = checked ? AddToText(Item->text(), text) : RemoveFromText(Item->text(), text);
    if (checked && !done) {
        if (!room) {
            const QString message = QStringLiteral("Brak miejsca na więcej zaznaczeń.");
            if (OnNoRoom)
                OnNoRoom(message);
            else
                ShowMessageBox(message, QString(), MB::OK);
        }
        // the check mark is taken back
        m_filling = true;
        Item->setCheckState(Qt::Unchecked);
        m_filling = false;
        return;
    }
    Edit->setText(text);
    if (OnChange)
        OnChange(this);
}

void TCheckedComboBox::SelectAll()
{
    m_filling = true;
    for (int i = 0; i < CheckList->count(); ++i)
        CheckList->item(i)->setCheckState(Qt::Checked);
    m_filling = false;
    // The text follows the order of the list here, not the order of checking, and OnChange comes
    // once for the whole sweep.
    Edit->setText(m_items.join(u','));
    if (OnChange)
        OnChange(this);
}

void TCheckedComboBox::DeselectAll()
{
    m_filling = true;
    for (int i = 0; i < CheckList->count(); ++i)
        CheckList->item(i)->setCheckState(Qt::Unchecked);
    m_filling = false;
    Edit->clear();
    if (OnChange)
        OnChange(this);
}

void TCheckedComboBox::SetDropDownLines(int Lines)
{
    if (Lines != m_dropDownLines && Lines >= 6 && Lines <= 50)
        m_dropDownLines = Lines;
}

void TCheckedComboBox::ShowDropDown()
{
    m_dropDownLines = DropDownRows(int(m_items.size()), Columns, m_dropDownLines);
    CheckList->actions().at(0)->setText(CapSelectAll);
    CheckList->actions().at(1)->setText(CapDeSelectAll);
    // An empty list gives a row hint of -1; the font's height serves then.
    const int rowHeight = std::max(CheckList->sizeHintForRow(0), fontMetrics().height());
    const int height = rowHeight * m_dropDownLines + 4;
    if (Columns > 1) {
        CheckList->setFlow(QListView::TopToBottom);
        CheckList->setWrapping(true);
    }
    // The point is the combo's lower left corner, so opening above has to take off the combo's own
    // height as well as the list's.
    QPoint at = mapToGlobal(QPoint(0, this->height()));
    // above the combo when the list would pass the bottom of the screen
    if (AvailableScreenRect(at).bottom() - 20 < at.y() + height)
        at.ry() -= height + this->height();
    DropDown->setGeometry(QRect(at, QSize(width(), height)));
    DropDown->show();
}

void TCheckedComboBox::CloseDropDown()
{
    DropDown->hide();
}

bool TCheckedComboBox::DroppedDown() const
{
    return DropDown->isVisible();
}

// The base constructor has already built the menu with its own captions; these reach it when
// ShowDropDown copies them to the actions.
TQELCheckedComboBox::TQELCheckedComboBox(QWidget* Parent) : TCheckedComboBox(Parent)
{
    CapSelectAll = QStringLiteral("&Zaznacz wszystko");
    CapDeSelectAll = QStringLiteral("&Usuń wszystkie zaznaczenia");
}
