/*
 * Implements a list view whose rows hold a text and an untyped pointer and may wrap over several
 * lines. The model keeps both in parallel containers and asks the list box for a row's font and
 * colour whenever they are requested. The delegate reads them through the model's roles, to
 * measure as well as to draw, so a font handler must give a row the same font each time. Changes
 * of wrapping, handler or width schedule a new layout instead of measuring at once.
 */
#include "pages/errors/WWListBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>

namespace {

constexpr int TextFlags = Qt::TextWordWrap | Qt::AlignVCenter;

// Measures and draws a row wrapped at the list's width, narrowed by 2 pixels on the reading
// side; selected rows keep the highlight colour but take the row's font.
class TWWItemDelegate : public QStyledItemDelegate {
public:
    explicit TWWItemDelegate(TWWListBox* List) : QStyledItemDelegate(List), m_list(List) {}

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const QFont Font = Index.data(Qt::FontRole).value<QFont>();
        const QFontMetrics Fm(Font);
        const QString Text = TWWListBox::DisplayText(Index.data(Qt::DisplayRole).toString());
        // Unwrapped, a row is as wide as its text plus 4 pixels: a text of 100 asks for 104, and
        // the list can scroll sideways to it.
        if (!m_list->WordWrap())
            return QSize(Fm.horizontalAdvance(Text) + 4, Fm.height());
        const int Width = qMax(1, m_list->viewport()->width() - 2);
        // The result may exceed the given height of 0, so R.height() is what the wrapped text
        // needs at Width.
        const QRect R = Fm.boundingRect(QRect(0, 0, Width, 0), TextFlags | alignment(), Text);
        (void)Option;
        // An empty text still gets the height of one line.
        return QSize(Width, qMax(Fm.height(), R.height()));
    }

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const bool Selected = Option.state & QStyle::State_Selected;
        const QPalette& Pal = Option.palette;
        Painter->save();
        Painter->fillRect(Option.rect, Selected ? Pal.highlight() : Pal.base());
        QRect R = Option.rect;
        // The 2 pixels taken off here match those in sizeHint, otherwise lines could break at
        // other places than were measured.
        if (m_list->layoutDirection() == Qt::RightToLeft)
            R.adjust(0, 0, -2, 0);
        else
            R.adjust(2, 0, 0, 0);
        Painter->setFont(Index.data(Qt::FontRole).value<QFont>());
        Painter->setPen(Selected ? Pal.highlightedText().color() : Index.data(Qt::ForegroundRole).value<QColor>());
        const int Flags = (m_list->WordWrap() ? TextFlags : int(Qt::AlignVCenter)) | alignment();
        Painter->drawText(R, Flags, TWWListBox::DisplayText(Index.data(Qt::DisplayRole).toString()));
        Painter->restore();
    }

private:
    int alignment() const { return m_list->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft; }
    TWWListBox* m_list;
};

} // namespace

TWWListModel::TWWListModel(TWWListBox* Owner) : QAbstractListModel(Owner), m_owner(Owner) {}

int TWWListModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : Count(); }

QVariant TWWListModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= Count())
        return {};
    switch (Role) {
    case Qt::DisplayRole: return m_texts.at(Index.row());
    case Qt::FontRole:
    case Qt::ForegroundRole: {
        QFont Font = m_owner->font();
        QColor Color = m_owner->palette().color(QPalette::Text);
        // The handler sets both values on each request although one role returns only one of them,
        // so drawing an unselected row runs it twice.
        m_owner->DoFontItem(Index.row(), Font, Color);
        return Role == Qt::FontRole ? QVariant(Font) : QVariant(Color);
    }
    default: return {};
    }
}

int TWWListModel::Add(const QString& Text, void* Object)
{
    Insert(Count(), Text, Object);
    return Count() - 1;
}

void TWWListModel::Insert(int Row, const QString& Text, void* Object)
{
    // Clamped before beginInsertRows, which must be told the final row: with 3 rows, -5 inserts at
    // 0 and 9 at row 3, the end.
    Row = qBound(0, Row, Count());
    beginInsertRows(QModelIndex(), Row, Row);
    m_texts.insert(Row, Text);
    // m_objects must stay as long as m_texts, since Object checks its row against the number of
    // texts.
    m_objects.insert(m_objects.begin() + Row, Object);
    endInsertRows();
}

void TWWListModel::Delete(int Row)
{
    if (Row < 0 || Row >= Count())
        return;
    beginRemoveRows(QModelIndex(), Row, Row);
    m_texts.removeAt(Row);
    m_objects.erase(m_objects.begin() + Row);
    endRemoveRows();
}

void TWWListModel::Clear()
{
    beginResetModel();
    m_texts.clear();
    m_objects.clear();
    endResetModel();
}

void TWWListModel::Assign(const QStringList& Texts, const std::vector<void*>& Objects)
{
    beginResetModel();
    m_texts = Texts;
    m_objects = Objects;
    // Levels the objects with the texts: 3 texts and 1 object get two null pointers, and surplus
    // objects are dropped.
    m_objects.resize(size_t(m_texts.size()), nullptr);
    endResetModel();
}

TWWListBox::TWWListBox(QWidget* Parent) : QListView(Parent), m_model(new TWWListModel(this))
{
    setModel(m_model);
    setItemDelegate(new TWWItemDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setWordWrap(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolling by pixels lets a wrapped row taller than the viewport be read to its end.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void TWWListBox::SetWordWrap(bool On)
{
    if (m_wordWrap == On)
        return;
    // The delegate asks this flag; QListView's own wordWrap stays as the constructor set it.
    m_wordWrap = On;
    setHorizontalScrollBarPolicy(On ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    scheduleDelayedItemsLayout();
}

void TWWListBox::SetOnFontItem(TFontItemEvent Handler)
{
    m_onFontItem = std::move(Handler);
    scheduleDelayedItemsLayout();
}

void TWWListBox::DoFontItem(int Index, QFont& Font, QColor& Color)
{
    if (m_onFontItem)
        m_onFontItem(this, Index, Font, Color);
}

int TWWListBox::ItemIndex() const
{
    const QModelIndex I = currentIndex();
    // The current row can be unselected, which counts as no row.
    return I.isValid() && selectionModel()->isSelected(I) ? I.row() : -1;
}

void TWWListBox::SetItemIndex(int Row)
{
    if (Row < 0 || Row >= m_model->Count()) {
        // A row out of range means none. clearSelection leaves the current index in place, so that
        // is reset separately.
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex I = m_model->index(Row);
    selectionModel()->setCurrentIndex(I, QItemSelectionModel::ClearAndSelect);
}

QString TWWListBox::DisplayText(const QString& Text)
{
    QString Out = Text;
    // Done before the loop, which would turn the carriage return into a blank at the line's end. A
    // tab inside a line does become a blank.
    Out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar& C : Out)
        if (C.unicode() < 0x20 && C != QLatin1Char('\n'))
            C = QLatin1Char(' ');
    return Out;
}

void TWWListBox::resizeEvent(QResizeEvent* Event)
{
    QListView::resizeEvent(Event);
    // every row is measured again for the new width
    if (m_wordWrap && Event->oldSize().width() != Event->size().width())
        scheduleDelayedItemsLayout();
}
