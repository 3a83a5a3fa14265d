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
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QRadioButton* radio(QWidget* Parent, QLayout* Layout, const char* Name, const QString& Caption, const QString& Hint = QString())
{
    auto* r = new QRadioButton(Caption, Parent);
    r->setObjectName(QString::fromLatin1(Name));
    r->setToolTip(Hint);
    Layout->addWidget(r);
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
    rb_SeqPage = radio(layoutBox, l1, "rb_SeqPage", QStringLiteral("Po kolei"));
    heading(layoutBox, l1, QStringLiteral(" BROSZURA"));
    rb_BookletSingle = radio(layoutBox, l1, "rb_BookletSingle", QStringLiteral("Po jednej stonie kartki"));
    rb_bookletDouble = radio(layoutBox, l1, "rb_bookletDouble", QStringLiteral("Po obu stonach kartki"));
    auto* numbers = new QFormLayout;
    l1->addLayout(numbers);
    e_PagesPerSheet = new QSpinBox(layoutBox);
    e_PagesPerSheet->setObjectName(QStringLiteral("e_PagesPerSheet"));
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
    rb_Sequential = radio(sortBox, l2, "rb_Sequential", QStringLiteral("Rosnąco"));
    rb_reSequential = radio(sortBox, l2, "rb_reSequential", QStringLiteral("Malejąco"));
    right->addWidget(sortBox);
    auto* printBox = new QGroupBox(QStringLiteral("Sposób drukowania"), this);
    auto* l3 = new QVBoxLayout(printBox);
    rb_SeqPrint = radio(printBox, l3, "rb_SeqPrint", QStringLiteral("Po kolei"), QStringLiteral("Drukowanie od początku do końca"));
    rb_SeqRectoFirst = radio(printBox, l3, "rb_SeqRectoFirst", QStringLiteral("Najpierw nieparzyste"),
                             QStringLiteral("Drukowanie najpierw stron nieparzystych,\npo przerwie parzystych"));
    rb_SeqRectoFirstRev = radio(printBox, l3, "rb_SeqRectoFirstRev", QStringLiteral("Najpierw nieparzyste a parzyste odwrotnie"),
                                QStringLiteral("Drukowanie najpierw stron nieparzystych,\npo przerwie parzystych w odwrotnej kolejności"));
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
    rb_SeqPage->setChecked(true);
    rb_Sequential->setChecked(true);
    rb_SeqPrint->setChecked(true);
    for (QRadioButton* r : findChildren<QRadioButton*>())
        connect(r, &QRadioButton::toggled, this, [this](bool On) {
            if (On)
                rb_Click();
        });
    for (QSpinBox* e : {e_PagesPerSheet, e_PageStart, e_PageStop})
        connect(e, &QSpinBox::valueChanged, this, [this] { rb_Click(); });
}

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
        const QSignalBlocker block(e);
        e->setRange(std::max(FirstPage, 1), std::max({LastPage, FirstPage, 1}));
    }
    {
        const QSignalBlocker b1(dialog.e_PageStart), b2(dialog.e_PageStop);
        dialog.e_PageStart->setValue(FirstPage);
        dialog.e_PageStop->setValue(LastPage);
    }
    dialog.e_Pages->setText(PagesText == QLatin1String("-1") || PagesText == QLatin1String("-2") ? QString() : PagesText);
    const bool ok = RunDialog(dialog) == QDialog::Accepted;
    PagesText = dialog.e_Pages->text();
    return ok;
}
