/*
 * Asks in a dialog for the file name, the printer, the zoom and the way pages are shared out to
 * files, then writes the metafiles. ExportToEMF shows the dialog, reads the answers through its
 * getters and passes them to WriteEmfFiles. The export button closes the dialog just when
 * TryAccept finds the file name acceptable. One dialog object serves repeated exports, and its
 * controls hold the state, so the last answers are there when it is shown again.
 */
#include "printing/gui/export/ExportEMFForm.h"

#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"
#include "printing/gui/export/EmfExport.h"
#include "printing/gui/export/EmfFile.h"
#include "printing/gui/export/ExportPDFForm.h"
#include "printing/gui/export/PdfExport.h"
#include "printing/gui/printer/PlatformPrinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Adds the buttons to Out in the order of Items, so that checkedIndex returns the position of the
// caption. Items must not be empty, as the first button is checked. Buttons with the same parent
// exclude each other, so the two groups of the dialog do not disturb one another.
QGroupBox* radioGroup(QWidget* Parent, const QString& Title, const QStringList& Items, std::vector<QRadioButton*>& Out)
{
    auto* group = new QGroupBox(Title, Parent);
    auto* layout = new QVBoxLayout(group);
    for (const QString& caption : Items) {
        auto* item = new QRadioButton(caption, group);
        layout->addWidget(item);
        Out.push_back(item);
    }
    Out.front()->setChecked(true);
    return group;
}

// For rows whose field is a layout: QFormLayout links a label by itself just to a single widget,
// and without the buddy the & shortcut would lead nowhere. Buddy must already have its parent.
QLabel* buddyLabel(const QString& Caption, QWidget* Buddy)
{
    auto* label = new QLabel(Caption, Buddy->parentWidget());
    label->setBuddy(Buddy);
    return label;
}

int checkedIndex(const std::vector<QRadioButton*>& Items)
{
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i]->isChecked())
            return int(i);
    return 0;
}

} // namespace

TForm_ExportEMF::TForm_ExportEMF(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("Form_ExportEMF"));
    setWindowTitle(QStringLiteral("Eksport do metapliku (EMF)"));
    auto* layout = new QVBoxLayout(this);
    // Ties the window to the size its contents ask for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    FilenameEdit = new QLineEdit(this);
    FilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
    FilenameEdit->setMinimumWidth(360);
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    QObject::connect(browse, &QToolButton::clicked, this, [this] { ChooseFile(); });
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(FilenameEdit, 1);
    fileRow->addWidget(browse);
    form->addRow(buddyLabel(QStringLiteral("&Do pliku:"), FilenameEdit), fileRow);

    c_PrinterList = new QComboBox(this);
    c_PrinterList->setObjectName(QStringLiteral("c_PrinterList"));
    // This entry takes index 0, so a printer stands one place further down than in the list of
    // names.
    c_PrinterList->addItem(QStringLiteral("Bez drukarki"));
    const QStringList printers = PlatformPrinters::Names();
    c_PrinterList->addItems(printers);
    if (!printers.isEmpty()) {
        const int current = printers.indexOf(PlatformPrinters::DefaultName());
        // A default printer at position 2 of the names selects entry 3. When the default is not
        // among them, indexOf gives -1 and the first printer, entry 1, is taken.
        c_PrinterList->setCurrentIndex(current >= 0 ? current + 1 : 1);
        // Set by hand, because activated is sent for a choice made by the user and not for
        // setCurrentIndex.
        PrinterOptimised = true;
    }
    QObject::connect(c_PrinterList, &QComboBox::activated, this, [this](int Index) { PrinterOptimised = Index > 0; });
    form->addRow(QStringLiteral("&Optymalizuj na drukarkę:"), c_PrinterList);

    l_Scale = new QComboBox(this);
    l_Scale->setObjectName(QStringLiteral("l_Scale"));
    // The captions come from EmfScaleOfIndex, so entry and zoom agree; the 7 must match the number
    // of zooms it knows.
    for (int index = 0; index < 7; ++index)
        l_Scale->addItem(QStringLiteral("%1 %").arg(EmfScaleOfIndex(index)));
    UpDown_Scale = new QSpinBox(this);
    UpDown_Scale->setObjectName(QStringLiteral("UpDown_Scale"));
    // The up-down holds the list's index, 0 to 6, not a percentage.
    UpDown_Scale->setRange(0, l_Scale->count() - 1);
    UpDown_Scale->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // only its arrows: the list shows the zoom
    UpDown_Scale->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; selection-color: transparent; "
                                               "selection-background-color: transparent; }"));
    UpDown_Scale->setFixedWidth(UpDown_Scale->sizeHint().height());
    // the list and the up-down keep in step
    QObject::connect(l_Scale, &QComboBox::currentIndexChanged, UpDown_Scale, &QSpinBox::setValue);
    // The two connections do not chase each other, since each control signals just a real change
    // of its value.
    QObject::connect(UpDown_Scale, &QSpinBox::valueChanged, l_Scale, &QComboBox::setCurrentIndex);
    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(l_Scale);
    scaleRow->addWidget(UpDown_Scale);
    scaleRow->addStretch(1);
    form->addRow(buddyLabel(QStringLiteral("&Skala:"), l_Scale), scaleRow);
    // Comes after the connections, so that the up-down follows the list to index 4.
    SetScale(200);

    c_AAFont = new QCheckBox(QStringLiteral("Wygładzaj fonty (powstanie duży plik !)"), this);
    c_AAFont->setObjectName(QStringLiteral("c_AAFont"));
    layout->addWidget(c_AAFont);
    auto* groups = new QHBoxLayout;
    // GetWhat reads the choice by its position, so the order of these captions matters.
    rg_CoEksportowac = radioGroup(this, QStringLiteral(" Co eksportować? "),
                                  {QStringLiteral("&1. Tylko widoczny dokument"), QStringLiteral("&2. Wszystkie otwarte dokumenty")},
                                  WhatItems);
    // The same holds for GetTarget: the positions 0, 1 and 2 stand for a file per page, one file
    // and a file per document.
    rg_To = radioGroup(this, QStringLiteral(" Dokąd? "),
                       {QStringLiteral("&A. Każda strona w osobnym pliku"), QStringLiteral("&B. Wszystkie strony w jednym pliku"),
                        QStringLiteral("&C. Jeden dokument w jednym pliku")},
                       ToItems);
    groups->addWidget(rg_CoEksportowac);
    groups->addWidget(rg_To);
    layout->addLayout(groups);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("&Eksportuj"), this);
    Button1->setDefault(true);
    QObject::connect(Button1, &QPushButton::clicked, this, [this] { TryAccept(); });
    Button2 = new QPushButton(QStringLiteral("Anuluj"), this);
    // Without this the button would take over the Enter key from the export button on getting the
    // focus.
    Button2->setAutoDefault(false);
    QObject::connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
}

QString TForm_ExportEMF::FileName() const
{
    return FilenameEdit->text().trimmed();
}

void TForm_ExportEMF::SetFileName(const QString& Name)
{
    FilenameEdit->setText(Name);
}

// With nothing selected the index is -1, which EmfScaleOfIndex turns into 200.
int TForm_ExportEMF::GetScale() const
{
    return EmfScaleOfIndex(l_Scale->currentIndex());
}

// A zoom that is not in the list selects 200; the up-down follows through its connection.
void TForm_ExportEMF::SetScale(int Percent)
{
    l_Scale->setCurrentIndex(EmfIndexOfScale(Percent));
}

int TForm_ExportEMF::GetWhat() const
{
    return checkedIndex(WhatItems) == 1 ? pw_OpenDocuments : pw_VisibleDocument;
}

int TForm_ExportEMF::GetTarget() const
{
    const int i = checkedIndex(ToItems);
    return i == 1 ? et_OneFile : i == 2 ? et_FilePerDocument : et_FilePerPage;
}

bool TForm_ExportEMF::Smooth() const
{
    return c_AAFont->isChecked();
}

// Empty when no printer is chosen or its device cannot be created; the metafile is then laid out
// for the library's own device and the export still goes ahead.
std::optional<TEmfReference> TForm_ExportEMF::ReferenceDevice() const
{
    if (!PrinterOptimised || c_PrinterList->currentIndex() <= 0)
        return std::nullopt;
    const std::unique_ptr<TPrinterDevice> printer = PlatformPrinters::CreateDeviceMode(c_PrinterList->currentText());
    if (!printer)
        return std::nullopt;
    // The printer is opened just to read its measures and is released on return, before any page
    // is painted.
    const TPrinterMetrics m = PrinterMetricsOf(*printer);
    return TEmfReference{m.Resolution, QSize(m.HorzRes, m.VertRes), QSize(m.HorzSize, m.VertSize)};
}

void TForm_ExportEMF::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // The zero timer runs once the show event has been handled, so the file dialog opens after
    // this window has been shown. A name kept from an earlier export is not asked for again.
    QTimer::singleShot(0, this, [this] {
        FilenameEdit->setFocus();
        if (FileName().isEmpty())
            ChooseFile();
    });
}

// Offers the current name as the start and puts whatever AskExportFileName returns into the field.
void TForm_ExportEMF::ChooseFile()
{
    SetFileName(AskExportFileName(this, QStringLiteral("Eksportuj do metapliku (EMF):"), QStringLiteral("EMF"),
                                  {QStringLiteral("Metaplik EMF (*.EMF *.emf)"), QStringLiteral("Wszystkie pliki (*)")},
                                  FileName()));
}

// When the check fails the dialog stays open. The callback given to the check puts the focus on
// the name and opens the file dialog.
bool TForm_ExportEMF::TryAccept()
{
    if (!CheckExportFileName(FileName(), [this] {
            FilenameEdit->setFocus();
            ChooseFile();
        }))
        return false;
    accept();
    return true;
}

// Makes the dialog at the first call and hands it to the registry for freeing. The callback clears
// the pointer, so a later call makes a new dialog instead of using a freed one.
TForm_ExportEMF& ExportEMFDialog()
{
    static TForm_ExportEMF* dialog = nullptr;
    if (!dialog)
        dialog = RegisterAutoFreeObject(std::make_unique<TForm_ExportEMF>(), [] { dialog = nullptr; });
    return *dialog;
}

// False means cancelled or failed; just a failure shows a message. Files finished before a failure
// stay on disk.
bool ExportToEMF(TFormulData* Data, QWidget* ParentControl, const std::vector<TFormulData*>& OpenDocuments)
{
    TForm_ExportEMF& dialog = ExportEMFDialog();
    // The dialog is shared, so its owner is set anew at each run, to the window that asked for it
    // or to none.
    SetFormOwner(&dialog, ParentControl ? ParentControl->window() : nullptr);
    if (RunDialog(dialog) != QDialog::Accepted)
        return false;
    const int what = dialog.GetWhat();
    TEmfWriteResult result;
    {
        // The block ends the wait cursor before a message box can appear.
        const TWaitCursor wait;
        // Kept in a variable because WriteEmfFiles gets a pointer to it, which must stay valid for
        // the whole call.
        const std::optional<TEmfReference> reference = dialog.ReferenceDevice();
        // The absolute path settles a relative name against the current directory. Numbering
        // follows the choice and not the count, so with all open documents chosen even a single
        // one is numbered, as in name_d001.
        result = WriteEmfFiles(DocumentsToExport(Data, OpenDocuments, what), QFileInfo(dialog.FileName()).absoluteFilePath(),
                               dialog.GetTarget(), dialog.GetScale(), what != pw_VisibleDocument, dialog.Smooth(),
                               reference ? &*reference : nullptr);
    }
    if (!result.Ok) {
        ShowMessageBox(result.Error, QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
        return false;
    }
    return true;
}
