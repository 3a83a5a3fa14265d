/*
 * Turns three radio choices, a number of document pages per sheet side and a page range into a
 * page-selection text. ExecuteSelectPages sets the range, puts the caller's text in the result box
 * and runs the dialog. From then on a radio button switched on or a changed number calls rb_Click,
 * which gathers the radio states through Flags, has BuildNUpPageOrder make the text and overwrites
 * the result box. That box is the only output: what it holds at closing goes back to the caller,
 * whether built, typed or left as it came.
 */
#include "printing/gui/frame/SelectPagesForm.h"

#include "base/QelUtils2.h"
#include "base/gui/WindowRoutines.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The picture beside a radio button: the pages of the choice as they come out, drawn from a
// pattern (a digit a page, "[...]" the pages of one sheet side by side, "~" the other side of
// that sheet, "|" the pause between two runs through the printer); blue while its button is
// checked. A click on it is a click on the button.
class TChoicePicture : public QWidget {
public:
    TChoicePicture(const char* Pattern, QRadioButton* Button, QWidget* Parent)
        : QWidget(Parent), FPattern(QString::fromLatin1(Pattern)), FButton(Button)
    {
        setFixedSize(48, 20);
        setCursor(Qt::PointingHandCursor);
        // The colour depends on the checked state, so both the button switched on and the one its
        // group switches off must repaint their pictures.
        connect(Button, &QRadioButton::toggled, this, [this] { update(); });
    }

protected:
    // A press dragged off the picture before release does nothing. click() runs the group and the
    // toggled signal as a click on the button itself would.
    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && FButton->isEnabled())
            FButton->click();
    }
    // x is a drawing position moved on by each character. For "[12][34]" it starts at 1.5, is 3.5
    // after the bracket, then 11.5 and 19.5 after the two pages; the first frame spans 1.5 to 20.5
    // and the second starts at 23.5.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QFont small = font();
        small.setPixelSize(8);
        p.setFont(small);
        const QColor ink = FButton->isChecked() ? QColor(0x1F, 0x4E, 0x9A) : QColor(0x9A, 0x9A, 0x9A);
        const double w = 8, h = 12, top = 4;
        double x = 1.5, sheetLeft = 0;
        for (const QChar c : FPattern) {
            // Set anew for each character, as the pause leaves a dotted pen behind.
            p.setPen(QPen(ink, 1));
            if (c == QLatin1Char('[')) {
                sheetLeft = x;
                x += 2;
            } else if (c == QLatin1Char(']')) {
                // The frame is drawn after its pages; with their white brush still set it would
                // paint over them.
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(sheetLeft, top - 2.5, x + 1 - sheetLeft, h + 5));
                x += 4;
            } else if (c == QLatin1Char('~')) {
                // turned over: a small arc with its head
                p.drawArc(QRectF(x - 2, top + 1, 6, 8), 90 * 16, -180 * 16);
                p.drawLine(QPointF(x + 1, top + 9), QPointF(x - 1, top + 8));
                x += 6;
            } else if (c == QLatin1Char('|')) {
                p.setPen(QPen(ink, 1, Qt::DotLine));
                p.drawLine(QPointF(x + 1, top - 2), QPointF(x + 1, top + h + 2));
                x += 4;
            } else {
                p.setBrush(Qt::white);
                p.drawRect(QRectF(x, top, w - 1, h));
                p.drawText(QRectF(x, top, w - 1, h), Qt::AlignCenter, QString(c));
                x += w;
            }
        }
    }

private:
    QString FPattern;
    QRadioButton* FButton;
};

// Makes one choice as a row, picture left and button right, and hands the picture back through
// Image. The button becomes a child of the group box given as Parent, where the constructor later
// looks for it to group it. Without a Hint the button has no tooltip and the picture shows the
// caption.
QRadioButton* radio(QWidget* Parent, QVBoxLayout* Layout, const char* Name, const QString& Caption, const char* Picture,
                    QWidget*& Image, const QString& Hint = QString())
{
    auto* r = new QRadioButton(Caption, Parent);
    r->setObjectName(QString::fromLatin1(Name));
    r->setToolTip(Hint);
    auto* row = new QHBoxLayout;
    Image = new TChoicePicture(Picture, r, Parent);
    Image->setToolTip(Hint.isEmpty() ? Caption : Hint);
    row->addWidget(Image);
    row->addWidget(r, 1);
    Layout->addLayout(row);
    return r;
}

QLabel* heading(QWidget* Parent, QLayout* Layout, const QString& Text)
{
    auto* l = new QLabel(Text, Parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    Layout->addWidget(l);
    return l;
}

}  // namespace

TForm_SelectPages::TForm_SelectPages(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("Form_SelectPages"));
    setWindowTitle(QStringLiteral("Wybór metody sortowania stron"));
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    main->addLayout(top);

    auto* layoutBox = new QGroupBox(QStringLiteral("Układ stron"), this);
    auto* l1 = new QVBoxLayout(layoutBox);
    heading(layoutBox, l1, QStringLiteral(" ZWYKŁE UŁOŻENIE"));
    rb_SeqPage = radio(layoutBox, l1, "rb_SeqPage", QStringLiteral("Po kolei"), "[12][34]", Image3);
    heading(layoutBox, l1, QStringLiteral(" BROSZURA"));
    rb_BookletSingle = radio(layoutBox, l1, "rb_BookletSingle", QStringLiteral("Po jednej stonie kartki"), "[41][23]",
                             Image4);
    rb_bookletDouble = radio(layoutBox, l1, "rb_bookletDouble", QStringLiteral("Po obu stonach kartki"), "[41]~[23]",
                             Image5);
    auto* numbers = new QFormLayout;
    l1->addLayout(numbers);
    e_PagesPerSheet = new QSpinBox(layoutBox);
    e_PagesPerSheet->setObjectName(QStringLiteral("e_PagesPerSheet"));
    // The upper bound also keeps the value within quint16, to which rb_Click casts it.
    e_PagesPerSheet->setRange(1, 10);
    numbers->addRow(QStringLiteral("Ilość stron dokumentu\nna stronie kartki:"), e_PagesPerSheet);
    e_PageStart = new QSpinBox(layoutBox);
    e_PageStart->setObjectName(QStringLiteral("e_PageStart"));
    e_PageStop = new QSpinBox(layoutBox);
    e_PageStop->setObjectName(QStringLiteral("e_PageStop"));
    auto* range = new QHBoxLayout;
    range->addWidget(e_PageStart);
    range->addWidget(new QLabel(QStringLiteral("do"), layoutBox));
    range->addWidget(e_PageStop);
    numbers->addRow(QStringLiteral("Strony dokumentu od"), range);
    top->addWidget(layoutBox);

    auto* right = new QVBoxLayout;
    top->addLayout(right);
    auto* sortBox = new QGroupBox(QStringLiteral("Sortowanie"), this);
    auto* l2 = new QVBoxLayout(sortBox);
    rb_Sequential = radio(sortBox, l2, "rb_Sequential", QStringLiteral("Rosnąco"), "1234", Image1);
    rb_reSequential = radio(sortBox, l2, "rb_reSequential", QStringLiteral("Malejąco"), "4321", Image2);
    right->addWidget(sortBox);
    auto* printBox = new QGroupBox(QStringLiteral("Sposób drukowania"), this);
    auto* l3 = new QVBoxLayout(printBox);
    rb_SeqPrint = radio(printBox, l3, "rb_SeqPrint", QStringLiteral("Po kolei"), "1234", Image6,
                        QStringLiteral("Drukowanie od początku do końca"));
    rb_SeqRectoFirst = radio(printBox, l3, "rb_SeqRectoFirst", QStringLiteral("Najpierw nieparzyste"), "13|24", Image8,
                             QStringLiteral("Drukowanie najpierw stron nieparzystych,\npo przerwie parzystych"));
    rb_SeqRectoFirstRev = radio(printBox, l3, "rb_SeqRectoFirstRev", QStringLiteral("Najpierw nieparzyste a parzyste odwrotnie"),
                                "13|42", Image9, QStringLiteral("Drukowanie najpierw stron nieparzystych,\npo przerwie parzystych w odwrotnej kolejności"));
    right->addWidget(printBox);
    right->addStretch(1);

    auto* result = new QFormLayout;
    e_Pages = new QLineEdit(this);
    e_Pages->setObjectName(QStringLiteral("e_Pages"));
    result->addRow(QStringLiteral("Wynik:"), e_Pages);
    main->addLayout(result);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* apply = buttons->addButton(QStringLiteral("Zastosuj"), QDialogButtonBox::AcceptRole);
    apply->setObjectName(QStringLiteral("BitBtn1"));
    apply->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    main->addWidget(buttons);

    // the radio buttons of one box exclude each other
    for (QGroupBox* box : {layoutBox, sortBox, printBox}) {
        auto* group = new QButtonGroup(box);
        for (QRadioButton* r : box->findChildren<QRadioButton*>())
            group->addButton(r);
    }
    const std::pair<QWidget*, const char*> images[] = {{Image1, "Image1"}, {Image2, "Image2"}, {Image3, "Image3"},
                                                       {Image4, "Image4"}, {Image5, "Image5"}, {Image6, "Image6"},
                                                       {Image8, "Image8"}, {Image9, "Image9"}};
    for (const auto& [image, name] : images)
        image->setObjectName(QString::fromLatin1(name));
    // Checked before the connections below exist, so rb_Click does not run while the dialog is
    // built and the result box stays empty.
    rb_SeqPage->setChecked(true);
    rb_Sequential->setChecked(true);
    rb_SeqPrint->setChecked(true);
    for (QRadioButton* r : findChildren<QRadioButton*>())
        connect(r, &QRadioButton::toggled, this, [this](bool On) {
            // A new choice toggles two buttons, one off and one on; reacting only to the one
            // switched on builds the text once.
            if (On)
                rb_Click();
        });
    for (QSpinBox* e : {e_PagesPerSheet, e_PageStart, e_PageStop})
        connect(e, &QSpinBox::valueChanged, this, [this] { rb_Click(); });
}

// Packs the three boxes into one bit set: at most one layout bit, at most one print-order bit, and
// Descending. rb_Sequential and rb_SeqPrint add no bit, so a two-sided booklet with odd pages
// first in descending order gives BookletTwoSided | OddSheetsFirst | Descending.
quint8 TForm_SelectPages::Flags() const
{
    quint8 f = 0;
    if (rb_bookletDouble->isChecked())
        f |= NUp::BookletTwoSided;
    else if (rb_BookletSingle->isChecked())
        f |= NUp::BookletOneSided;
    else if (rb_SeqPage->isChecked())
        f |= NUp::Sequential;
    if (rb_SeqRectoFirst->isChecked())
        f |= NUp::OddSheetsFirst;
    if (rb_SeqRectoFirstRev->isChecked())
        f |= NUp::OddSheetsFirstEvenReversed;
    if (rb_reSequential->isChecked())
        f |= NUp::Descending;
    return f;
}

// Builds the text afresh from all the controls, so anything typed in the result box is lost at the
// next change. The special results "-1" and "-2" are shown as an empty box.
void TForm_SelectPages::rb_Click()
{
    QString text;
    BuildNUpPageOrder(quint16(e_PagesPerSheet->value()), Flags(), e_PageStart->value(), e_PageStop->value(), text);
    e_Pages->setText(text == QLatin1String("-1") || text == QLatin1String("-2") ? QString() : text);
}

bool ExecuteSelectPages(int FirstPage, int LastPage, QString& PagesText)
{
    TForm_SelectPages dialog(QApplication::activeWindow());
    for (QSpinBox* e : {dialog.e_PageStart, dialog.e_PageStop}) {
        // A new box holds 0 and the minimum is at least 1, so setting the range moves the value;
        // its signal would run rb_Click with the range half set up. The maximum is never below the
        // minimum: first 3 and last 2 give 3 to 3, first 0 and last 0 give 1 to 1.
        const QSignalBlocker block(e);
        e->setRange(std::max(FirstPage, 1), std::max({LastPage, FirstPage, 1}));
    }
    {
        // Values outside the range are pulled into it. The blockers end with this scope, so later
        // edits by the user do reach rb_Click.
        const QSignalBlocker b1(dialog.e_PageStart), b2(dialog.e_PageStop);
        dialog.e_PageStart->setValue(FirstPage);
        dialog.e_PageStop->setValue(LastPage);
    }
    // The caller's text stays until a control is changed, so closing the dialog at once gives it
    // back as it was; only "-1" and "-2" come back empty, even after "Anuluj".
    dialog.e_Pages->setText(PagesText == QLatin1String("-1") || PagesText == QLatin1String("-2") ? QString() : PagesText);
    const bool ok = RunDialog(dialog) == QDialog::Accepted;
    PagesText = dialog.e_Pages->text();
    return ok;
}
