/*
 * Shows lines of text in a list, lets the user mark some of them, and hands back the marked lines
 * together with a check box state and a field choice. The caller fills the dialog with
 * SetFieldList, then SetStartField, which searches that list, and SetTextLines, and reads the Get
 * methods once the dialog is accepted. The list wraps its own rows: the delegate measures and
 * paints a row with the same layout routine, and a change of the list's width has the rows
 * measured again.
 */
#include "pages/editing/PasteData.h"

#include "base/QelIni.h"
#include "base/QelUtils.h"
#include "base/Seams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Data lines are long and often without blanks: a row grows to show its whole line,
// broken at blanks where it can and anywhere else where it must.
class TWrappedLineDelegate : public QStyledItemDelegate {
public:
    explicit TWrappedLineDelegate(QListWidget* List) : QStyledItemDelegate(List), m_list(List) {}

    // The width comes from the list, as the row has no final rectangle yet while it is being
    // measured. The text height is rounded up and gets the margin above and below: 31.5 becomes 32
    // + 2 = 34. A result under 15 is raised to 15.
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QTextLayout layout(Index.data().toString(), Option.font);
        const int width = textWidth();
        return {width + 2 * kMargin, std::max(15, int(std::ceil(lay(layout, width))) + 2 * kMargin)};
    }

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QStyleOptionViewItem o(Option);
        initStyleOption(&o, Index);
        const QString text = o.text;
        // The text is taken out before the style draws the row; left in, it would show a second
        // time under the wrapped lines painted below.
        o.text.clear();
        // the row's ground, selection and focus as the style draws them
        m_list->style()->drawControl(QStyle::CE_ItemViewItem, &o, Painter, m_list);
        QTextLayout layout(text, o.font);
        // Must use the width sizeHint used, or the text could break into more lines than the row
        // has room for.
        lay(layout, textWidth());
        Painter->save();
        Painter->setPen(o.palette.color((o.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        layout.draw(Painter, QPointF(o.rect.left() + kMargin, o.rect.top() + kMargin));
        Painter->restore();
    }

private:
    static constexpr int kMargin = 1;

    int textWidth() const { return std::max(20, m_list->viewport()->width() - 2 * kMargin); }

    // Lays the text out in lines of Width; returns the height they take.
    static qreal lay(QTextLayout& Layout, int Width)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        Layout.setTextOption(option);
        qreal y = 0;
        Layout.beginLayout();
        for (QTextLine line = Layout.createLine(); line.isValid(); line = Layout.createLine()) {
            // The width decides where the line breaks, so it is set before the height is read and
            // before the next createLine goes on from that break.
            line.setLineWidth(Width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        Layout.endLayout();
        return y;
    }

    QListWidget* m_list;
};

// A list whose rows are laid out again when its width changes (the wrapping follows it).
class TWrappedList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void resizeEvent(QResizeEvent* Event) override
    {
        QListWidget::resizeEvent(Event);
        scheduleDelayedItemsLayout();
    }
};

} // namespace

TForm_PasteData::TForm_PasteData(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Wklej dane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    Label1 = new QLabel(QStringLiteral("Lista danych do wklejenia - zaznacz zakres danych"), this);
    layout->addWidget(Label1);
    lb_Text = new TWrappedList(this);
    lb_Text->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lb_Text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the viewport width independent of the row count, so the
    // wrapping does not shift when the list fills up.
    lb_Text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lb_Text->setUniformItemSizes(false);
    lb_Text->setItemDelegate(new TWrappedLineDelegate(lb_Text));
    Label1->setBuddy(lb_Text);
    layout->addWidget(lb_Text, 1);

    auto* options = new QHBoxLayout;
    c_NoNumFields = new QCheckBox(QStringLiteral("Wklej &bez numerów pól."), this);
    l_Field = new QLabel(QStringLiteral("Od pozycji:"), this);
    lb_Field = new QComboBox(this);
    lb_Field->setMinimumWidth(145);
    l_Field->setBuddy(lb_Field);
    l_Field->setEnabled(false);
    lb_Field->setEnabled(false);
    b_SelAll = new QPushButton(QStringLiteral("&Wszystko"), this);
    b_SelAll->setAutoDefault(false);
    options->addWidget(c_NoNumFields);
    options->addSpacing(12);
    options->addWidget(l_Field);
    options->addWidget(lb_Field);
    options->addStretch(1);
    options->addWidget(b_SelAll);
    layout->addLayout(options);

    layout->addSpacing(12);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("Wklej"), this);
    CancelBtn = new QPushButton(QStringLiteral("Anuluj"), this);
    OKBtn->setDefault(true);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(c_NoNumFields, &QCheckBox::toggled, this, [this] { c_NoNumFieldsClick(); });
    connect(b_SelAll, &QPushButton::clicked, this, [this] { b_SelAllClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    resize(505, 407);
}

void TForm_PasteData::SetFieldList(const QString& Text)
{
    lb_Field->clear();
    lb_Field->addItems(SplitTextLines(Text));
    // Adding items to an empty combo box selects the first one, so the selection is cleared again;
    // GetStartField stays empty until a field is chosen.
    lb_Field->setCurrentIndex(-1);
}

void TForm_PasteData::SetStartField(const QString& Text)
{
    lb_Field->setCurrentIndex(lb_Field->findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TForm_PasteData::SetTextLines(const QString& Text)
{
    lb_Text->clear();
    lb_Text->addItems(SplitTextLines(Text));
}

bool TForm_PasteData::GetNoNumFields() const
{
    return c_NoNumFields->isChecked();
}

QString TForm_PasteData::GetStartField() const
{
    return lb_Field->currentIndex() >= 0 ? lb_Field->currentText() : QString();
}

QString TForm_PasteData::GetSelectedText() const
{
    QString out;
    // Walks the rows by index because selectedItems() promises no list order. Rows A, B and C with
    // A and C selected give A CR LF C CR LF.
    for (int i = 0; i < lb_Text->count(); ++i)
        if (lb_Text->item(i)->isSelected())
            out += lb_Text->item(i)->text() + QStringLiteral("\r\n");
    return out;
}

void TForm_PasteData::c_NoNumFieldsClick()
{
    // Only the access to the field list follows the box. A field chosen earlier stays selected
    // when the box is cleared, so GetStartField has to be read together with GetNoNumFields.
    const bool on = c_NoNumFields->isChecked();
    l_Field->setEnabled(on);
    lb_Field->setEnabled(on);
}

void TForm_PasteData::b_SelAllClick()
{
    lb_Text->selectAll();
}

void TForm_PasteData::OKBtnClick()
{
    // An empty selection keeps the dialog open, so pressing OKBtn accepts it only with at least
    // one line selected.
    if (lb_Text->selectedItems().isEmpty()) {
        ShowMessageBox(QStringLiteral("Nie zaznaczono tekstu do wklejenia"), QStringLiteral("Wklej dane ..."),
                       MB::OK | MB::ICONERROR);
        return;
    }
    accept();
}
