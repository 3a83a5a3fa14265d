/*
 * Lets the user pick the printer that the program's own printing works on. The list is filled
 * once, when the dialog is built, with the current printer selected. Both buttons lead to done,
 * which stores the choice through SetCurrent before the dialog closes; cancelling changes nothing.
 * SelectPrinterDialog reports only whether the dialog was accepted, not which printer was chosen.
 */
#include "printing/gui/printer/PrinterSelectDialog.h"

#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"
#include "printing/gui/printer/PlatformPrinter.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

TPrinterSelectDialog::TPrinterSelectDialog(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("PrinterSelectDialog"));
    setWindowTitle(QStringLiteral("Wybór drukarki"));
    setFixedSize(430, 160);
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::Box);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 8, 414, 104);
    auto* label = new QLabel(QStringLiteral("Drukarka"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(20, 30, 390, 16);
    c_PrinterList = new QComboBox(this);
    c_PrinterList->setObjectName(QStringLiteral("c_PrinterList"));
    c_PrinterList->setToolTip(QStringLiteral("Lista do wyboru drukarki"));
    c_PrinterList->setMaxVisibleItems(20);
    c_PrinterList->setGeometry(20, 50, 390, 24);
    label->setBuddy(c_PrinterList);
    auto* ok = new QPushButton(QStringLiteral("Wybierz"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    ok->setGeometry(262, 124, 75, 25);
    auto* cancel = new QPushButton(QStringLiteral("Anuluj"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setGeometry(346, 124, 75, 25);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    c_PrinterList->addItems(PlatformPrinters::Names());
    // A name not in the list gives index -1, which leaves the box without a choice; done handles
    // that case.
    c_PrinterList->setCurrentIndex(c_PrinterList->findText(PlatformPrinters::CurrentName()));
}

// accept and reject both end here, so returning without calling QDialog::done keeps the dialog
// open.
void TPrinterSelectDialog::done(int Result)
{
    if (Result == QDialog::Accepted) {
        const int index = c_PrinterList->currentIndex();
        // no choice: the default printer becomes current and the dialog stays
        PlatformPrinters::SetCurrent(index < 0 ? QString() : c_PrinterList->currentText());
        if (index < 0) {
            ShowMessageBox(QStringLiteral("Proszę wybrać drukarkę."), QStringLiteral("UWAGA !"), MB::OK | MB::ICONERROR);
            return;
        }
    }
    // Reached with a choice stored or on cancelling. SetCurrent checked the name against the
    // printers listed at that moment, so one gone since the list was filled has made the default
    // current.
    QDialog::done(Result);
}

bool SelectPrinterDialog()
{
    TPrinterSelectDialog dialog(QApplication::activeWindow());
    return RunDialog(dialog) == QDialog::Accepted;
}
