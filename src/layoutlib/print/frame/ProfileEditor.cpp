/*
 * Builds a small dialog with a name field and a printer list, and closes it as accepted once both
 * are filled. The constructor lays out the widgets and ties one button to b_OKClick, which checks
 * the name first and then the printer, and the other straight to reject. The list gets no items
 * here, so c_Printers has to be filled from outside before a profile can be accepted. The entered
 * values stay in the public widgets.
 */
#include "layoutlib/print/frame/ProfileEditor.h"

#include "layoutlib/model/Kvd2Base.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace formqel {

TKVD2VCLProfileEditorForm::TKVD2VCLProfileEditorForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("KVD2VCLProfileEditorForm"));
    setWindowTitle(QStringLiteral("Edycja profilu drukowania"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    e_ProfileName = new QLineEdit(this);
    e_ProfileName->setObjectName(QStringLiteral("e_ProfileName"));
    e_ProfileName->setMaxLength(200);
    c_Printers = new QComboBox(this);
    c_Printers->setObjectName(QStringLiteral("c_Printers"));
    c_Printers->setMaxVisibleItems(15);
    c_Printers->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* nameLabel = new QLabel(QStringLiteral("Nazwa profilu drukowania:"), this);
    nameLabel->setBuddy(e_ProfileName);
    // The ampersand makes K the shortcut, and the buddy set below sends its focus to c_Printers.
    auto* printerLabel = new QLabel(QStringLiteral("Na dru&karce:"), this);
    printerLabel->setBuddy(c_Printers);
    form->addRow(nameLabel, e_ProfileName);
    form->addRow(printerLabel, c_Printers);
    root->addLayout(form);
    root->addStretch();
    auto* buttons = new QHBoxLayout;
    b_OK = new QPushButton(QStringLiteral("Akceptuj"), this);
    b_OK->setObjectName(QStringLiteral("b_OK"));
    b_OK->setDefault(true);
    b_Cancel = new QPushButton(QStringLiteral("Anuluj"), this);
    b_Cancel->setObjectName(QStringLiteral("b_Cancel"));
    buttons->addStretch();
    buttons->addWidget(b_OK);
    buttons->addWidget(b_Cancel);
    root->addLayout(buttons);
    resize(561, 195);
    connect(b_OK, &QPushButton::clicked, this, [this] { b_OKClick(); });
    connect(b_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TKVD2VCLProfileEditorForm::b_OKClick()
{
    // Trimming serves the test alone: a name of blanks is refused, while " A " passes and keeps
    // its blanks in the field.
    if (e_ProfileName->text().trimmed().isEmpty()) {
        ShowLibMessageBox(QStringLiteral("Profil musi mieć nazwę!"), QStringLiteral("UWAGA!"), MB_ICONEXCLAMATION);
        e_ProfileName->setFocus();
        return;
    }
    // An empty list has index -1 too.
    if (c_Printers->currentIndex() < 0) {
        ShowLibMessageBox(QStringLiteral("Profil musi mieć wybraną drukarkę!"), QStringLiteral("UWAGA!"), MB_ICONEXCLAMATION);
        c_Printers->setFocus();
        // A popup needs its dialog on screen, so a call on a hidden dialog just moves the focus.
        if (isVisible())
            c_Printers->showPopup();
        return;
    }
    accept();
}

}  // namespace formqel
