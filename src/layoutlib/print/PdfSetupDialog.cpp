/*
 * Lets the user choose the sheet size, margins, target folder and follow-up actions for making a
 * PDF file, and carries them to and from a PDF printer object. ExecuteFor fills the form, runs it
 * and writes back after acceptance. The size comes either from typed values or from a model
 * printer: UpdateForm goes from the chosen size to the fields, SelectByValues from the fields to
 * the size, and IsUpdateForm keeps the two from calling each other. A print server that does not
 * answer is reported in a label on the form. The dialog runner and the folder chooser are
 * replaceable functions shared by the whole program.
 */
#include "layoutlib/print/PdfSetupDialog.h"

#include "base/PrintServer.h"
#include "layoutlib/model/Kvd2Base.h"
#include "layoutlib/model/LibSafeFile.h"
#include "layoutlib/print/LibUi.h"
#include "layoutlib/print/Printers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <utility>

namespace formqel {

namespace {

struct TSizeEntry {
    const char* Name;
    int Width, Height;  // millimetres; -1 the model printer's, 0 any size
};
// The position in this table is also the index in the size box, and code relies on the order: the
// constructor starts at index 1, and SelectByValues falls back to the last entry, which has to
// remain the one for any size.
const TSizeEntry sizes[] = {{"A5", 150, 210}, {"A4", 210, 297}, {"A3", 297, 418}, {"Pobrany z drukarki", -1, -1}, {"Dowolny rozmiar", 0, 0}};

// Millimetres of a length in 0.01 mm.
int mm(int Value)
{
    // Halves are rounded away from zero, so 21049 gives 210 and 21050 gives 211. Dividing by 100.0
    // keeps the fraction that an integer division would drop before the rounding.
    return int(std::lround(Value / 100.0));
}

QSpinBox* millimetres(QWidget* Parent)
{
    auto* e = new QSpinBox(Parent);
    // a sheet of up to 2 m; no negative sizes or margins
    e->setRange(0, 2000);
    return e;
}

}  // namespace

static TLibDialogRunner& dialogRunner()
{
    // The runner is made at the first call, so it can be used or replaced before other static
    // objects are ready. Until another is installed, it simply runs the dialog modally.
    static TLibDialogRunner runner = [](QDialog& Dialog) { return Dialog.exec(); };
    return runner;
}

static TLibFolderChooser& folderChooser()
{
    static TLibFolderChooser chooser = [](QWidget* Parent, const QString& Start) {
        QFileDialog dialog(Parent, QStringLiteral("Folder dla plików PDF"), Start);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        UsePolishFileList(dialog);
        // A cancelled dialog gives an empty text, which ChooseFolder takes as no choice.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().constFirst()
                                                                                        : QString();
    };
    return chooser;
}

const TLibDialogRunner& LibDialogRunner()
{
    return dialogRunner();
}

TLibDialogRunner InstallLibDialogRunner(TLibDialogRunner Runner)
{
    // The former runner is handed back, so a caller that replaces it for a while can install it
    // again afterwards. The folder chooser is exchanged in the same way below.
    return std::exchange(dialogRunner(), std::move(Runner));
}

const TLibFolderChooser& LibFolderChooser()
{
    return folderChooser();
}

TLibFolderChooser InstallLibFolderChooser(TLibFolderChooser Chooser)
{
    return std::exchange(folderChooser(), std::move(Chooser));
}

TPDFPrinterSetupForm::TPDFPrinterSetupForm(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Ustawienia dla tworzenia pliku PDF"));
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    top->addLayout(grid);
    // Puts a label and its field side by side and makes the field the label's buddy, so the letter
    // after the ampersand moves the focus there. The labels are also gathered in FLabels, from
    // which UpdateForm greys them together with their fields.
    const auto label = [&](const QString& Text, QWidget* Buddy, int Row, int Column) {
        auto* l = new QLabel(Text, this);
        l->setBuddy(Buddy);
        FLabels << l;
        grid->addWidget(l, Row, Column);
        grid->addWidget(Buddy, Row, Column + 1);
    };
    c_PaperSize = new QComboBox(this);
    for (const TSizeEntry& s : sizes)
        c_PaperSize->addItem(QString::fromUtf8(s.Name));
    label(QStringLiteral("Rozmiar kartki:"), c_PaperSize, 0, 0);
    e_SheetWidth = millimetres(this);
    e_SheetHeight = millimetres(this);
    label(QStringLiteral("&szerokość (mm):"), e_SheetWidth, 1, 0);
    label(QStringLiteral("&wysokość (mm):"), e_SheetHeight, 1, 2);
    e_MargTop = millimetres(this);
    e_MargBottom = millimetres(this);
    e_MargLeft = millimetres(this);
    e_MargRight = millimetres(this);
    label(QStringLiteral("margines &górny (mm)"), e_MargTop, 2, 0);
    label(QStringLiteral("margines &dolny (mm)"), e_MargBottom, 2, 2);
    label(QStringLiteral("margines &lewy (mm)"), e_MargLeft, 3, 0);
    label(QStringLiteral("margines &prawy (mm)"), e_MargRight, 3, 2);
    c_PrinterList = new QComboBox(this);
    // No value means that the server gave no answer, which is different from an empty list of
    // printers. In that case the box stays empty and the notice below it is shown.
    const std::optional<QStringList> printers = AskPrintServer<QStringList>([] {
        QStringList names = QPrinterInfo::availablePrinterNames();
        names.sort(Qt::CaseInsensitive);
        return names;
    });
    if (printers)
        c_PrinterList->addItems(*printers);
    label(QStringLiteral("Drukarka wzorcow&a:"), c_PrinterList, 4, 0);
    b_printerSetup = new QPushButton(QStringLiteral("&Ustawienia"), this);
    grid->addWidget(b_printerSetup, 4, 2, 1, 2, Qt::AlignLeft);
    l_PrintersUnread = new QLabel(PrintServerSilentText(), this);
    l_PrintersUnread->setObjectName(QStringLiteral("l_PrintersUnread"));
    l_PrintersUnread->setWordWrap(true);
    l_PrintersUnread->setVisible(!printers);
    grid->addWidget(l_PrintersUnread, 5, 0, 1, 4);

    auto* folders = new QGroupBox(QStringLiteral("Folder dla plików PDF:"), this);
    auto* fl = new QVBoxLayout(folders);
    rb_tempDir = new QRadioButton(QStringLiteral("Taki jak &dla plików tymczasowych"), folders);
    // Both radio buttons have the group box as their parent, so checking one unchecks the other
    // without a button group.
    rb_tempDir->setChecked(true);
    fl->addWidget(rb_tempDir);
    auto* row = new QHBoxLayout();
    rb_Folder = new QRadioButton(folders);
    e_FolderName = new QLineEdit(folders);
    b_FolderName = new QPushButton(QStringLiteral("..."), folders);
    b_FolderName->setToolTip(QStringLiteral("Wybierz folder (Alt+Strzałka w dół)"));
    row->addWidget(rb_Folder);
    row->addWidget(e_FolderName, 1);
    row->addWidget(b_FolderName);
    fl->addLayout(row);
    top->addWidget(folders);
    c_OpenFolder = new QCheckBox(QStringLiteral("Otwieraj folder po zapisaniu pliku"), this);
    c_OpenFolder->setChecked(true);
    cb_ViewPDF_default = new QCheckBox(QStringLiteral("Zawsze otwieraj podgląd w domyślnej przeglądarce plików PDF."), this);
    c_emailAttached = new QCheckBox(QStringLiteral("Dołącz plik do listu e-mail"), this);
    top->addWidget(c_OpenFolder);
    top->addWidget(cb_ViewPDF_default);
    top->addWidget(c_emailAttached);
    top->addStretch(1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Akceptuj"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(484, 504);

    // The activated signal comes from the user's choice only, not from setCurrentIndex. Code that
    // changes the index has to call UpdateForm itself, and SelectByValues can move the index
    // without overwriting what was typed.
    connect(c_PaperSize, qOverload<int>(&QComboBox::activated), this, [this] { UpdateForm(); });
    // This signal also comes when code sets the value. During UpdateForm the IsUpdateForm flag
    // silences it; otherwise a width set before its height would already switch the size to
    // another entry.
    connect(e_SheetWidth, qOverload<int>(&QSpinBox::valueChanged), this, [this] { SelectByValues(); });
    connect(e_SheetHeight, qOverload<int>(&QSpinBox::valueChanged), this, [this] { SelectByValues(); });
    connect(c_PrinterList, qOverload<int>(&QComboBox::activated), this, [this] {
        AskingPrinter([this] {
            if (!IsUpdateForm)
                Printer()->SetID(c_PrinterList->currentText());
        });
        // The model printer has been changed by now, so the sizes and margins are read from it
        // afresh.
        UpdateForm();
    });
    connect(b_printerSetup, &QPushButton::clicked, this, [this] {
        AskingPrinter([this] {
            // The setup window belongs to TTARVIKLIBPrinter alone; with another kind of printer
            // the button does nothing. The list is set again afterwards because another printer
            // may have been chosen in that window.
            if (auto* system = dynamic_cast<TTARVIKLIBPrinter*>(Printer()); system && system->SetupDialogExecute(this)) {
                SelectPrinter(system->ID());
                UpdateForm();
            }
        });
    });
    connect(b_FolderName, &QPushButton::clicked, this, [this] { ChooseFolder(); });
    // Alt+Down in the folder field opens the chooser
    auto* altDown = new QAction(e_FolderName);
    altDown->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    // The shortcut works only while the folder field has the focus, so Alt+Down still opens the
    // lists of the combo boxes.
    altDown->setShortcutContext(Qt::WidgetShortcut);
    e_FolderName->addAction(altDown);
    connect(altDown, &QAction::triggered, this, [this] {
        if (b_FolderName->isEnabled())
            b_FolderName->click();
    });

    // Starts with 210 by 297 mm. The margins are set after UpdateForm, which for a fixed size
    // fills in the sheet fields and leaves the margins alone.
    c_PaperSize->setCurrentIndex(1);
    UpdateForm();
    for (QSpinBox* m : {e_MargTop, e_MargBottom, e_MargLeft, e_MargRight})
        m->setValue(5);
}

TPDFPrinterSetupForm::~TPDFPrinterSetupForm() = default;

bool TPDFPrinterSetupForm::Execute()
{
    // Going through the installed runner lets other code answer the form without a window on the
    // screen.
    return LibDialogRunner()(*this) == QDialog::Accepted;
}

TTARVIKLIBCustomPrinter* TPDFPrinterSetupForm::Printer()
{
    return FPrinter.GetOrMake();
}

void TPDFPrinterSetupForm::SetPrinter(TTARVIKLIBCustomPrinter* P)
{
    FPrinter.Reset(P);
}

void TPDFPrinterSetupForm::SetUsePrinter(bool Value)
{
    FUsePrinter = Value;
    try {
        if (Value) {
            // The printer entry is found by its width of -1, not by its name or place. UpdateForm
            // then asks the printer, and if that fails FUsePrinter ends up false although true was
            // passed in.
            for (int i = 0; i < c_PaperSize->count(); ++i)
                if (sizes[i].Width == -1) {
                    c_PaperSize->setCurrentIndex(i);
                    break;
                }
            UpdateForm();
        } else {
            // The values already in the fields decide which entry is shown, so they have to be set
            // before this call.
            SelectByValues();
        }
    } catch (...) {
        // a printer that cannot be asked leaves the sizes shown as they were
    }
}

QString TPDFPrinterSetupForm::PaperSize() const
{
    return c_PaperSize->currentText();
}

void TPDFPrinterSetupForm::SelectPaperSize(const QString& Name)
{
    const int i = c_PaperSize->findText(Name);
    // An unknown name leaves the current size and fields as they are.
    if (i >= 0) {
        c_PaperSize->setCurrentIndex(i);
        UpdateForm();
    }
}

void TPDFPrinterSetupForm::SelectPrinter(const QString& Name)
{
    // An unknown printer gives -1, which clears the selection and does not leave a wrong printer
    // showing.
    const int i = c_PrinterList->findText(Name);
    c_PrinterList->setCurrentIndex(i);
}

void TPDFPrinterSetupForm::SelectByValues()
{
    if (IsUpdateForm)
        return;
    // Starts from the last entry, the one for any size: 210 by 297 finds index 1, while 200 by 300
    // matches nothing and stays at the last. The printer's entry cannot match, as the fields hold
    // no negative numbers.
    int found = c_PaperSize->count() - 1;
    for (int i = 0; i < c_PaperSize->count(); ++i)
        if (sizes[i].Width == e_SheetWidth->value() && sizes[i].Height == e_SheetHeight->value()) {
            found = i;
            break;
        }
    c_PaperSize->setCurrentIndex(found);
}

void TPDFPrinterSetupForm::UpdateForm()
{
    if (IsUpdateForm)
        return;
    IsUpdateForm = true;
    // A box with nothing selected has index -1, which would read before the start of the table.
    const int index = std::max(0, c_PaperSize->currentIndex());
    const int W = sizes[index].Width, H = sizes[index].Height;
    if (W >= 0) {
        // The entry for any size has width 0 and keeps the numbers now in the fields as a starting
        // point for typing.
        if (W > 0) {
            e_SheetWidth->setValue(W);
            e_SheetHeight->setValue(H);
        }
        FUsePrinter = false;
    } else {
        FUsePrinter = true;
        try {
            TTARVIKLIBCustomPrinter* p = Printer();
            // An earlier notice is taken away before the printer is asked again; the handler below
            // brings it back if there is still no answer.
            l_PrintersUnread->hide();
            const TPrinterMargins m = p->PrinterMargins();
            // The form shows the sheet upright. A landscape printer reporting 29700 by 21000 is
            // shown as 210 by 297, and the margins change places to match: left with top, right
            // with bottom.
            const bool landscape = p->Orientation() == QPageLayout::Landscape;
            e_SheetWidth->setValue(mm(landscape ? m.sheetHeight : m.sheetWidth));
            e_SheetHeight->setValue(mm(landscape ? m.sheetWidth : m.sheetHeight));
            e_MargLeft->setValue(mm(landscape ? m.TopMarg : m.LeftMarg));
            e_MargTop->setValue(mm(landscape ? m.LeftMarg : m.TopMarg));
            e_MargRight->setValue(mm(landscape ? m.BottomMarg : m.RightMarg));
            e_MargBottom->setValue(mm(landscape ? m.RightMarg : m.BottomMarg));
        } catch (const EPrintServerSilent& e) {
            // This handler has to stand before the general one, which would otherwise take the
            // exception and leave the user without a notice.
            SayPrintServerSilent(e.Text());
            FUsePrinter = false;
        } catch (...) {
            // a printer that cannot be asked: the sizes are typed in instead
            FUsePrinter = false;
        }
    }
    // With the printer's size chosen, the fields only display what the printer reported, so they
    // are locked. The fixed sizes and the free one leave them open.
    for (QWidget* w : {static_cast<QWidget*>(e_SheetWidth), static_cast<QWidget*>(e_MargLeft), static_cast<QWidget*>(e_MargRight)})
        w->setEnabled(W >= 0);
    for (QWidget* w : {static_cast<QWidget*>(e_SheetHeight), static_cast<QWidget*>(e_MargTop), static_cast<QWidget*>(e_MargBottom)})
        w->setEnabled(H >= 0);
    c_PrinterList->setEnabled(W == -1);
    b_printerSetup->setEnabled(W == -1);
    // When the printer's entry is chosen with nothing selected in the list, the list takes the
    // model printer's own ID. The FUsePrinter test avoids asking again a printer that has just
    // failed.
    if (W == -1 && FUsePrinter && c_PrinterList->currentIndex() < 0)
        SelectPrinter(Printer()->ID());
    else if (W != -1)
        c_PrinterList->setCurrentIndex(-1);
    // This comes after the fields have been switched, since each label copies the state of its
    // buddy.
    for (QLabel* l : FLabels)
        if (l->buddy())
            l->setEnabled(l->buddy()->isEnabled());
    IsUpdateForm = false;
}

void TPDFPrinterSetupForm::AskingPrinter(const std::function<void()>& Step)
{
    // Only a silent print server is handled here; other exceptions pass on to the caller. The rest
    // of the step is dropped at the point where the server failed to answer.
    try {
        Step();
    } catch (const EPrintServerSilent& e) {
        SayPrintServerSilent(e.Text());
    }
}

void TPDFPrinterSetupForm::SayPrintServerSilent(const QString& Text)
{
    l_PrintersUnread->setText(Text);
    l_PrintersUnread->show();
}

void TPDFPrinterSetupForm::ChooseFolder()
{
    const QString folder = LibFolderChooser()(this, e_FolderName->text());
    if (folder.isEmpty())
        return;
    // A path can be typed in the chooser without existing. Refusing to create it, or failing to,
    // leaves the field and the radio buttons unchanged.
    if (!QDir(folder).exists()) {
        if (ShowLibMessageBox(QStringLiteral("Wybrany katalog nie istnieje. Czy utworzyć?"), QString(),
                              MB_YESNOBUTTONS | MB_ICONQUESTION) != ID_YESANSWER)
            return;
        // A result of 0 means the path was made; any other is an error number that
        // LibFileErrorText turns into words for the message.
        if (const int error = LibMakePath(folder)) {
            ShowLibMessageBox(QStringLiteral("Nie można utworzyć folderu %1: %2.").arg(QDir::toNativeSeparators(folder), LibFileErrorText(error)),
                              QString(), MB_ICONEXCLAMATION);
            return;
        }
    }
    // Naming a folder also switches the choice to it, so the user need not click the radio button.
    e_FolderName->setText(folder);
    rb_Folder->setChecked(true);
}

bool TPDFPrinterSetupForm::ExecuteFor(TTARVIKLIBPDFPrinter& P, QWidget* Parent)
{
    TPDFPrinterSetupForm form(Parent);
    // A working copy: if the printer cannot be asked, the form turns to typed sizes while P keeps
    // its setting until the user accepts.
    bool usePrinter = P.UsePrinter;
    if (usePrinter) {
        try {
            TTARVIKLIBCustomPrinter* model = form.Printer();
            model->SetID(P.PrinterID);
            // The saved settings are given only to the driver they came from, so the printer has
            // to be set first for its driver to be compared. The orientation follows last and so
            // has the final word over those settings.
            if (model->DriverID() == P.PrinterDriverID)
                model->SetPrinterData(P.ModelPrinterData);
            model->SetOrientation(P.Orientation());
            form.SelectPrinter(model->ID());
        } catch (const EPrintServerSilent& e) {
            form.SayPrintServerSilent(e.Text());
            usePrinter = false;
        } catch (...) {
            // a printer that cannot be asked: the sizes are typed in instead
            usePrinter = false;
        }
    }
    if (usePrinter) {
        form.SetUsePrinter(true);
    } else if (P.Margins2.sheetWidth > 0) {
        // The stored sizes go in before SetUsePrinter, which picks the entry by them: 21000 by
        // 29700 shows as 210 by 297 and selects index 1. Without a stored width the constructor's
        // values remain.
        form.e_SheetWidth->setValue(mm(P.Margins2.sheetWidth));
        form.e_SheetHeight->setValue(mm(P.Margins2.sheetHeight));
        form.e_MargLeft->setValue(mm(P.Margins2.LeftMarg));
        form.e_MargTop->setValue(mm(P.Margins2.TopMarg));
        form.e_MargRight->setValue(mm(P.Margins2.RightMarg));
        form.e_MargBottom->setValue(mm(P.Margins2.BottomMarg));
        form.SetUsePrinter(false);
    }
    form.cb_ViewPDF_default->setChecked(P.AutoLaunch);
    form.rb_tempDir->setChecked(P.TempFolderPDF);
    // Both buttons are set because Qt does not let the checked button of an exclusive pair be
    // unchecked directly. For a folder of its own, this line is what moves the mark away from
    // rb_tempDir.
    form.rb_Folder->setChecked(!P.TempFolderPDF);
    form.e_FolderName->setText(P.FolderPDF);
    form.c_OpenFolder->setChecked(P.OpenFolderAfterSave);
    form.c_emailAttached->setChecked(P.SendEmail);
    // Up to here P has only been read, so cancelling leaves its settings as they were.
    if (!form.Execute())
        return false;
    P.UsePrinter = form.UsePrinter();
    if (P.UsePrinter) {
        P.SetSourcePrinter(form.Printer());
    } else {
        P.Margins2.lpx = P.Margins2.lpy = 0;
        // The fields hold whole millimetres, so 210 is stored as 21000 and a finer stored size is
        // rounded by accepting: 21050 is shown as 211 and comes back as 21100.
        P.Margins2.sheetWidth = form.e_SheetWidth->value() * 100;
        P.Margins2.sheetHeight = form.e_SheetHeight->value() * 100;
        P.Margins2.LeftMarg = form.e_MargLeft->value() * 100;
        P.Margins2.TopMarg = form.e_MargTop->value() * 100;
        P.Margins2.RightMarg = form.e_MargRight->value() * 100;
        P.Margins2.BottomMarg = form.e_MargBottom->value() * 100;
    }
    P.AutoLaunch = form.cb_ViewPDF_default->isChecked();
    P.TempFolderPDF = form.rb_tempDir->isChecked();
    P.FolderPDF = form.e_FolderName->text();
    P.SendEmail = form.c_emailAttached->isChecked();
    P.OpenFolderAfterSave = form.c_OpenFolder->isChecked();
    P.FileNameMask.clear();
    P.SetOrientation(P.Orientation());  // the cached margins go
    return true;
}

}  // namespace formqel
