/*
 * Shows a grid of described amounts for one form field, keeps their total and turns the rows into
 * the text stored in the field. SetField loads that text into the cells; from then on the cells
 * hold what was typed while m_values holds the evaluated amount of each row, and the total, the
 * painting of amounts and the printout all read m_values. Edits reach m_values through
 * AmountTyped, both on each keystroke and when a cell changes. Code that blocks the table's
 * signals must therefore update m_values and call RecalcSum itself. Storing compares the rebuilt
 * text with the loaded one, so an untouched grid writes nothing to the field.
 */
#include "shell/help/AdderGrid.h"

#include "base/QelFields.h"
#include "base/QelHtmlGenerator.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/fields/FormulField.h"
#include "pages/editing/FormulEditor.h"
#include "shell/help/HtmlForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kPlacementSection = QStringLiteral("AdderGrid");
constexpr int kAmountColumn = 2;
constexpr int kDescriptionColumn = 1;
// The row an amount editor was opened on.
constexpr const char* kRowProperty = "adderRow";

// Keypad Enter arrives with KeypadModifier set, so that one modifier is ignored; Enter with Shift,
// Ctrl or Alt does not count.
bool isEnter(const QKeyEvent* Event)
{
    return (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)
           && (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The cells' editors: Enter takes the text and goes on to the next cell as Tab does (an
// amount for the next row's description).
class TAdderCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The text is committed before the editor is closed, as closing gives the editor up. Returning
    // true keeps the base delegate from handling the same Enter in its own way.
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        auto* editor = qobject_cast<QWidget*>(Object);
        if (editor && Event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(Event))) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
            return true;
        }
        return QStyledItemDelegate::eventFilter(Object, Event);
    }
};

// The grid of the rows: Enter on a cell whose editor is not open goes on as well.
class TAdderTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

protected:
    void keyPressEvent(QKeyEvent* Event) override
    {
        // While a cell is being edited the key belongs to the delegate. Otherwise it is accepted
        // even when there is no next cell, so that it does not travel on to the dialog, where
        // Enter can press a button.
        if (isEnter(Event) && state() != EditingState) {
            const QModelIndex next = moveCursor(MoveNext, Qt::NoModifier);
            if (next.isValid() && next != currentIndex())
                setCurrentIndex(next);
            Event->accept();
            return;
        }
        QTableWidget::keyPressEvent(Event);
    }
};

// Amount cells show the evaluated amount, right-aligned, negatives in red; the editor gets
// the text as typed.
class TAmountDelegate : public TAdderCellDelegate {
public:
    // Values is kept by reference: it is the form's m_values, so a new amount shows at the next
    // paint without being copied here.
    TAmountDelegate(TForm_AdderGrid* Form, const std::vector<long double>& Values)
        : TAdderCellDelegate(Form), m_form(Form), m_values(Values) {}

    // The total follows the amount as it is typed, not only when the cell is left.
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QWidget* editor = TAdderCellDelegate::createEditor(Parent, Option, Index);
        // The closeEditor signal brings only the editor, so the row travels with it as a property
        // for the handler in the form's constructor.
        editor->setProperty(kRowProperty, Index.row());
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            TForm_AdderGrid* form = m_form;
            const int row = Index.row();
            // textEdited fires for the user's typing only, not when the view puts the cell's text
            // into the editor, so opening a cell does not evaluate it again.
            QObject::connect(line, &QLineEdit::textEdited, form, [form, row](const QString& Text) { form->AmountTyped(row, Text); });
        }
        return editor;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        TAdderCellDelegate::initStyleOption(Option, Index);
        const int row = Index.row();
        if (row < 0 || size_t(row) >= m_values.size())
            return;
        const long double value = m_values[size_t(row)];
        Option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        // An empty cell stays blank instead of showing a zero, but a cell with text that evaluates
        // to 0 does show it. An amount being typed into a still empty cell is not 0 and is shown
        // too.
        if (Index.data(Qt::EditRole).toString().isEmpty() && value == 0) {
            Option->text.clear();
            return;
        }
        Option->text = m_form->FormatAmount(value);
        if (value < 0)
            Option->palette.setColor(QPalette::Text, Qt::red);
    }

private:
    TForm_AdderGrid* m_form;
    const std::vector<long double>& m_values;
};

// A cell never filled has no item at all, which counts as empty text.
QString cellText(const QTableWidget* Grid, int Row, int Column)
{
    const QTableWidgetItem* item = Grid->item(Row, Column);
    return item ? item->text() : QString();
}

} // namespace

// m_values gets its full size here, one amount per row, before the amount delegate takes a
// reference to it; later code only writes its elements.
TForm_AdderGrid::TForm_AdderGrid(QWidget* Parent)
    : QDialog(Parent), m_values(size_t(AdderRows), 0.0L)
{
    setObjectName(QStringLiteral("Form_AdderGrid"));
    m_designCaption = QStringLiteral("Sumator kwot dla pola");
    setWindowTitle(m_designCaption);
    setWindowFlag(Qt::Tool, true);
    resize(437, 341);
    setMinimumSize(430, 180);

    tabela = new TAdderTable(AdderRows, 3, this);
    tabela->setObjectName(QStringLiteral("tabela"));
    tabela->setHorizontalHeaderLabels({QStringLiteral("Lp."), QStringLiteral("Opis"), QStringLiteral("Kwota")});
    tabela->verticalHeader()->setVisible(false);
    tabela->verticalHeader()->setDefaultSectionSize(20);
    tabela->setColumnWidth(0, 36);
    tabela->setColumnWidth(kAmountColumn, 110);
    // the description takes the width the other two leave
    tabela->horizontalHeader()->setSectionResizeMode(kDescriptionColumn, QHeaderView::Stretch);
    tabela->setItemDelegate(new TAdderCellDelegate(this));
    auto* amounts = new TAmountDelegate(this, m_values);
    tabela->setItemDelegateForColumn(kAmountColumn, amounts);
    tabela->setTabKeyNavigation(true);
    for (int r = 0; r < AdderRows; ++r) {
        auto* number = new QTableWidgetItem(QString::number(r + 1));
        // the numbers are no cells of the user's: Tab, Enter and the arrows pass them by and
        // a click there changes nothing (typed text must never land outside a cell)
        number->setFlags(Qt::NoItemFlags);
        number->setForeground(palette().windowText());
        number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        number->setBackground(palette().window());
        tabela->setItem(r, 0, number);
    }
    // Descriptions do not count towards the total, so only the amount column is followed.
    QObject::connect(tabela, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* Item) {
        if (Item->column() == kAmountColumn)
            amountChanged(Item->row());
    });
    // an editor closed without its text (Esc) leaves the row's amount as the cell holds it
    QObject::connect(amounts, &QAbstractItemDelegate::closeEditor, this, [this](QWidget* Editor) {
        const QVariant row = Editor ? Editor->property(kRowProperty) : QVariant();
        if (row.isValid())
            amountChanged(row.toInt());
    });
    QObject::connect(tabela, &QTableWidget::currentCellChanged, this,
                     [this](int, int, int PreviousRow, int PreviousColumn) { cellLeft(PreviousRow, PreviousColumn); });

    l = new QLabel(QStringLiteral("Suma:"), this);
    l_suma = new QLabel(this);
    l_suma->setObjectName(QStringLiteral("l_suma"));
    QFont bold = l_suma->font();
    bold.setBold(true);
    l_suma->setFont(bold);
    l_suma->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    OKBtn = new QPushButton(QStringLiteral("&Zapamiętaj"), this);
    CancelBtn = new QPushButton(QStringLiteral("&Anuluj"), this);
    b_zeruj = new QPushButton(QStringLiteral("&Wyczyść"), this);
    b_Print = new QPushButton(QStringLiteral("&Drukuj"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter, which here moves
    // between cells, could then press one of them.
    OKBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    b_zeruj->setAutoDefault(false);
    b_Print->setAutoDefault(false);
    QObject::connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    QObject::connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    QObject::connect(b_zeruj, &QPushButton::clicked, this, [this] { b_zerujClick(); });
    QObject::connect(b_Print, &QPushButton::clicked, this, [this] { b_PrintClick(); });

    auto* sum = new QHBoxLayout;
    sum->addWidget(l);
    sum->addStretch();
    sum->addWidget(l_suma);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(b_zeruj);
    buttons->addWidget(b_Print);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabela, 1);
    layout->addLayout(sum);
    layout->addLayout(buttons);
    RecalcSum();
    RestoreWindowPlace(this, kPlacementSection, true);
    tabela->setFocus();
    // The first description is the first cell that can be current, as the number column has no
    // flags. The change comes from no cell or from one with no amount, so cellLeft has nothing to
    // check.
    tabela->setCurrentCell(0, kDescriptionColumn);
}

TForm_AdderGrid::~TForm_AdderGrid() = default;

// Only stores the editor. Its read-only state is taken up at the next SetReadOnly, which SetField
// also reaches through LoadText, so the editor should be set before the field.
void TForm_AdderGrid::SetEditor(TFormulEditor* Editor)
{
    m_editor = Editor;
}

// Decimals is set before LoadText because the total is formatted there. A null Field brings back
// the plain caption, keeps the former Decimals and loads an empty text.
void TForm_AdderGrid::SetField(TFormulField* Field)
{
    m_field = Field;
    setWindowTitle(Field ? m_designCaption + QLatin1Char(' ') + Field->GetExtKey() : m_designCaption);
    if (Field)
        Decimals = Field->Decimals();
    LoadText(Field ? Field->AdderData() : QString());
}

// Value can only add to the restrictions: a field with too many items or a read-only editor keeps
// the form read-only even when false is passed. Printing stays available.
void TForm_AdderGrid::SetReadOnly(bool Value)
{
    m_readOnly = Value || m_tooMany || (m_editor && m_editor->ReadOnly());
    OKBtn->setEnabled(!m_readOnly);
    b_zeruj->setEnabled(!m_readOnly);
    // AllEditTriggers includes the change of the current cell, so a cell opens for typing as soon
    // as Tab or Enter reaches it.
    tabela->setEditTriggers(m_readOnly ? QAbstractItemView::NoEditTriggers : QAbstractItemView::AllEditTriggers);
}

// Puts item i into row i and evaluates its amount. Returns false when there are more items than
// rows, in which case the first AdderRows are shown and the form becomes read-only.
bool TForm_AdderGrid::LoadText(const QString& Text)
{
    m_loadedText.clear();
    m_tooMany = false;
    // With the signals blocked the itemChanged handler does not run for each cell; the amounts are
    // written to m_values below and summed once at the end.
    const QSignalBlocker quiet(tabela);
    const QList<TAdderItem> items = ReadAdderText(Text);
    if (!Text.isEmpty())
        m_loadedText = BuildAdderText(items);
    if (items.size() > AdderRows) {
        // the rows cannot show it all: nothing may be stored from here
        m_tooMany = true;
        ShowMessageBox(QStringLiteral("Pole zawiera %1 pozycji sumatora, a sumator mieści tylko %2. Sumator jest otwarty "
                                      "tylko do odczytu; dane pola pozostają bez zmian.")
                           .arg(items.size())
                           .arg(AdderRows),
                       QStringLiteral("UWAGA !"), MB::OK | MB::ICONWARNING);
    }
    for (int i = 0; i < items.size() && i < AdderRows; ++i) {
        const TAdderItem& item = items.at(i);
        // An empty item is passed over but still uses up its row: with items 1 and 3 filled, the
        // third lands in the third row, not the second.
        if ((item.Amount + item.Description).isEmpty())
            continue;
        tabela->setItem(i, kDescriptionColumn, new QTableWidgetItem(item.Description));
        tabela->setItem(i, kAmountColumn, new QTableWidgetItem(item.Amount));
        long double value = 0;
        ParseAdderAmount(item.Amount, value);
        m_values[size_t(i)] = value;
    }
    RecalcSum();
    // Applied again so that the m_tooMany found above takes effect on the buttons and the edit
    // triggers.
    SetReadOnly(m_readOnly);
    return !m_tooMany;
}

// Moves the focus from an open cell editor to the table, so that the cells hold the latest text
// before they are read. With the focus elsewhere, or on the table itself, nothing happens.
void TForm_AdderGrid::commitEdit()
{
    // the cell editor hands its text over when it loses the focus
    if (QWidget* focused = QApplication::focusWidget(); focused && focused != tabela && tabela->isAncestorOf(focused))
        tabela->setFocus();
}

TAdderItem TForm_AdderGrid::row(int Row) const
{
    // The amount comes first in TAdderItem, although the grid shows the description first.
    return TAdderItem{cellText(tabela, Row, kAmountColumn), cellText(tabela, Row, kDescriptionColumn)};
}

// Hands over every row, empty ones included, so an item's place in the list is its row in the
// grid.
QString TForm_AdderGrid::BuildText() const
{
    QList<TAdderItem> items;
    for (int r = 0; r < AdderRows; ++r)
        items.append(row(r));
    return BuildAdderText(items);
}

// The sign comes back separately in negative and is put in front here, after the digits and
// separators are done.
QString TForm_AdderGrid::FormatAmount(long double Value) const
{
    const TFormatSettings& format = DefaultFormatSettings();
    bool negative = false;
    const QString text = FloatToFixedText(Value, 20, Decimals, format.DecimalSeparator, format.ThousandSeparator, negative);
    return negative ? QLatin1Char('-') + text : text;
}

// Adds all rows afresh instead of adjusting the old total: with 10 and 5, changing 5 to 7 gives 17
// with no need to know what was there before. PrintPage prints the Sum left here.
void TForm_AdderGrid::RecalcSum()
{
    Sum = 0;
    for (long double v : m_values)
        Sum += v;
    l_suma->setText(FormatAmount(Sum));
}

// Tells the user about an amount that cannot be evaluated. Callers leave empty text out first,
// since an empty amount is allowed.
bool TForm_AdderGrid::CheckAmount(const QString& Text)
{
    long double value = 0;
    if (ParseAdderAmount(Text, value))
        return true;
    ShowMessageBox(QStringLiteral("Kwota: %1 jest nieprawidłowa. Należy poprawić lub usunąć !").arg(Text),
                   QStringLiteral("UWAGA !"), MB::OK | MB::ICONERROR);
    return false;
}

// Takes the amount from the cell, not from an open editor, which is what a commit or an abandoned
// edit needs.
void TForm_AdderGrid::amountChanged(int Row)
{
    AmountTyped(Row, cellText(tabela, Row, kAmountColumn));
}

void TForm_AdderGrid::AmountTyped(int Row, const QString& Text)
{
    if (Row < 0 || Row >= AdderRows)
        return;
    long double value = 0;
    // The parser's verdict is ignored, because a half-typed amount is no error yet; cellLeft and
    // the buttons are where the user is told.
    ParseAdderAmount(Text, value);
    m_values[size_t(Row)] = value;
    RecalcSum();
}

// Called with the cell that was current before; its row is -1 when there was none. A wrong amount
// brings the user back to its cell.
void TForm_AdderGrid::cellLeft(int Row, int Column)
{
    if (m_checking || Column != kAmountColumn || Row < 0)
        return;
    const QString text = cellText(tabela, Row, kAmountColumn);
    if (text.isEmpty())
        return;
    // Going back changes the current cell again and so calls this method again. If the user went
    // from the amount in row 3 to the one in row 4, the return would check row 4 as a cell just
    // left; the flag stops that.
    m_checking = true;
    if (!CheckAmount(text))
        tabela->setCurrentCell(Row, Column);
    m_checking = false;
}

void TForm_AdderGrid::OKBtnClick()
{
    if (m_readOnly)
        return;
    commitEdit();
    // Other amounts were checked when they were left, but the current one has not been left yet,
    // so it is checked here. A wrong one keeps the dialog open.
    if (tabela->currentColumn() == kAmountColumn) {
        const QString text = cellText(tabela, tabela->currentRow(), kAmountColumn);
        if (!text.isEmpty() && !CheckAmount(text)) {
            tabela->setFocus();
            return;
        }
    }
    const QString text = BuildText();
    // Nothing changed against the loaded text: the field is not written and the caller gets
    // Rejected, so Accepted means there was a change.
    if (text == m_loadedText) {
        m_closing = true;
        QDialog::done(Rejected);
        return;
    }
    if (m_field)
        m_field->SetAdderData(text);
    m_closing = true;
    QDialog::done(Accepted);
}

void TForm_AdderGrid::CancelBtnClick()
{
    m_closing = true;
    QDialog::done(Rejected);
}

void TForm_AdderGrid::done(int Result)
{
    // the close box and Esc: a change is not dropped without asking
    if (!m_closing && !m_readOnly && BuildText() != m_loadedText) {
        const int answer = ShowMessageBox(QStringLiteral("Czy zapamiętać wprowadzone zmiany ?"), QStringLiteral("UWAGA !"),
                                          MB::YESNOCANCEL | MB::ICONQUESTION);
        if (answer == ID::CANCEL)
            return;
        // OKBtnClick closes the dialog itself, or leaves it open when the current amount is wrong,
        // so nothing more may be done here in either case.
        if (answer == ID::YES) {
            OKBtnClick();
            return;
        }
        // The user chose to drop the changes, so whatever Result was asked for, the caller must
        // not see an acceptance.
        Result = Rejected;
    }
    StoreWindowPlace(this, kPlacementSection, true);
    QDialog::done(Result);
}

void TForm_AdderGrid::b_zerujClick()
{
    if (m_readOnly)
        return;
    // The handler that would reset the amounts does not run under the block, so m_values is zeroed
    // by hand along with the cells. The field keeps its data until the form is saved, and closing
    // before that asks about the change.
    const QSignalBlocker quiet(tabela);
    for (int r = 0; r < AdderRows; ++r) {
        // takeItem passes the item's ownership to the caller, hence the delete; for a cell never
        // filled it gives null, which delete accepts.
        delete tabela->takeItem(r, kDescriptionColumn);
        delete tabela->takeItem(r, kAmountColumn);
        m_values[size_t(r)] = 0;
    }
    RecalcSum();
    tabela->viewport()->update();
}

// Builds the page from the cell texts and from m_values and Sum as they stand, so b_PrintClick
// brings these up to date first.
QString TForm_AdderGrid::PrintPage() const
{
    // Drops the folder and the last extension: "dir/form.a.xml" gives "form.a". A title like
    // ".xml" leaves nothing, and then the whole title is used.
    QString name = QFileInfo(m_printTitle).completeBaseName();
    if (name.isEmpty() || name == QLatin1String(" "))
        name = m_printTitle;
    const QString key = m_field ? m_field->GetExtKey() : QString();

    TQELHTMLGenerator generator;
    auto html = generator.AddHtml(std::make_shared<THTMLhtml>());
    auto head = html->AddTag(std::make_shared<THTMLHead>());
    head->AddTag(std::make_shared<THTMLMeta>(HtmlAttributes(std::make_unique<THTMLEquiv>(QStringLiteral("Content-Type")),
                                                            std::make_unique<THTMLContent>(QStringLiteral("text/html"),
                                                                                           QStringLiteral("charset=windows-1250")))));
    head->AddTag(std::make_shared<THTMLText>(QStringLiteral("<link rel=\"stylesheet\" href=\"QEL.CSS\" type=\"text/css\">")));
    head->AddTag(std::make_shared<THTMLTitle>(QStringLiteral("Wydruk sumatora")));
    auto body = html->AddTag(std::make_shared<THTMLBody>(HtmlAttributes(std::make_unique<THTMLBgColor>(0xFFFFFF))));
    auto big = body->AddTag(std::make_shared<THTMLBig>());
    big->AddTag(TQELHTMLGenerator::NewParagraph(
        {}, QStringLiteral("p"),
        {QStringLiteral("\"%1\"<br>poz. %2").arg(HtmlEscape(name), HtmlEscape(key))}));
    auto table = big->AddTag(std::make_shared<THTMLTable>(HtmlAttributes(std::make_unique<THTMLBorder>(1),
                                                                          std::make_unique<THTMLCellSpacing>(0),
                                                                          std::make_unique<THTMLCellPadding>(5))));
    constexpr int grey = 0xF0F0F0;
    // Puts Text into the page as given, so text the user typed has to go through HtmlEscape before
    // it gets here.
    const auto cell = [](const QString& Text, TQELHTMLAttributes Attributes) {
        auto c = std::make_shared<THTMLTableCell>(std::move(Attributes));
        c->AddTag(std::make_shared<THTMLText>(Text));
        return c;
    };
    auto header = table->AddTag(std::make_shared<THTMLTableRow>());
    for (const char* caption : {"Lp.", "Opis", "Kwota"})
        header->AddTag(cell(QString::fromUtf8(caption), HtmlAttributes(std::make_unique<THTMLBgColor>(grey))));
    // Empty rows are left out but the others keep their grid numbers: with rows 1 and 3 filled,
    // the printout is numbered 1 and 3.
    for (int r = 0; r < AdderRows; ++r) {
        const TAdderItem item = row(r);
        if ((item.Amount + item.Description).isEmpty())
            continue;
        auto line = table->AddTag(std::make_shared<THTMLTableRow>());
        line->AddTag(cell(QString::number(r + 1), HtmlAttributes(std::make_unique<THTMLBgColor>(grey))));
        line->AddTag(cell(HtmlEscape(item.Description), {}));
        // Prints the evaluated amount as the grid shows it, not the text typed into the cell.
        line->AddTag(cell(FormatAmount(m_values[size_t(r)]), HtmlAttributes(std::make_unique<THTMLAlign>(QStringLiteral("right")))));
    }
    auto total = table->AddTag(std::make_shared<THTMLTableRow>());
    // The total spans the three columns of the table; a new column would need a wider span here.
    total->AddTag(cell(QStringLiteral("Suma: %1").arg(FormatAmount(Sum)),
                       HtmlAttributes(std::make_unique<THTMLBgColor>(grey), std::make_unique<THTMLColSpan>(3),
                                      std::make_unique<THTMLAlign>(QStringLiteral("right")))));
    return generator.GetHTML();
}

// Takes in the open editor's text and checks the current amount first, as a wrong amount must not
// be printed; the other amounts were checked when their cells were left.
void TForm_AdderGrid::b_PrintClick()
{
    commitEdit();
    if (tabela->currentColumn() == kAmountColumn) {
        const QString text = cellText(tabela, tabela->currentRow(), kAmountColumn);
        if (!text.isEmpty() && !CheckAmount(text))
            return;
        amountChanged(tabela->currentRow());
    }
    RecalcSum();
    // Without a window from ShowHTMLText there is nothing to print, and the click ends quietly.
    if (TForm_HTML* window = ShowHTMLText(this, PrintPage()))
        PrintHTMLWindow(window);
}

void TForm_AdderGrid::keyPressEvent(QKeyEvent* Event)
{
    // In a read-only form Delete stops here; other keys get the dialog's usual handling, Esc
    // included.
    if (m_readOnly && Event->key() == Qt::Key_Delete) {
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}
