/*
 * Builds a small modal editor around one plain-text box and passes a text in and out through the
 * caller's string. The static Edit makes the dialog, fills it, runs it and copies the text back
 * only after acceptance; the two buttons just end the dialog with accept or reject.
 */
#include "efiling/gui/EditMemoForm.h"

#include "base/gui/WindowRoutines.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEditMemo_Form::TEditMemo_Form(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("TEditMemo_Form"));
    resize(448, 282);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    BitBtn1 = new QPushButton(QStringLiteral("Akceptuj"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Anuluj"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 8, 8, 5);
    buttons->setSpacing(15);
    BitBtn1->setMinimumSize(89, 25);
    BitBtn2->setMinimumSize(89, 25);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Memo, 1);
    layout->addLayout(buttons);
}

bool TEditMemo_Form::Edit(QWidget* Owner, const QString& Caption, QString& Text)
{
    TEditMemo_Form form(Owner);
    form.setWindowTitle(Caption);
    form.Memo->setPlainText(Text);
    if (RunDialog(form) != QDialog::Accepted)
        return false;
    // The widget gives line breaks back as a single \n, so an accepted a\r\nb returns as a\nb even
    // when nothing was edited.
    Text = form.Memo->toPlainText();
    return true;
}
