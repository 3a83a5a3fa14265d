// The PDF settings dialog: sizes chosen by name or by typed values, a model printer's sheet,
// the folder chooser, what the PDF printer takes back (or keeps on "Anuluj"), and the file
// dialogs' list.

#include "PrintTestSupport.h"

#include "layoutlib/model/Kvd2Base.h"
#include "layoutlib/print/LibUi.h"
#include "layoutlib/print/PdfSetupDialog.h"
#include "layoutlib/print/Printers.h"

#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace formqel;

namespace {

// A model printer of fixed geometry.
class TFixedPrinter : public TTARVIKLIBCustomPrinter {
public:
    // Lengths are in 0.01 mm, so a sheetWidth of 29700 is 297 mm, while the dialog's fields hold
    // whole millimetres.
    TPrinterMargins M;
    QPageLayout::Orientation O = QPageLayout::Portrait;
    QPainter* Canvas() override { return nullptr; }
    int Capabilities() const override { return pcOrientation; }
    bool Collate() const override { return false; }
    void SetCollate(bool) override {}
    int Copies() const override { return 1; }
    void SetCopies(int) override {}
    QString ID() const override { return QStringLiteral("Biuro"); }
    void SetID(const QString&) override {}
    QPageLayout::Orientation Orientation() const override { return O; }
    void SetOrientation(QPageLayout::Orientation Value) override { O = Value; }
    QByteArray PrinterData() const override { return "4142"; }
    void SetPrinterData(const QByteArray&) override {}
    TPrinterMargins PrinterMargins() override { return M; }
    void BeginDoc() override {}
    QString DriverID() const override { return QStringLiteral("HP"); }
    void EndDoc() override {}
    void NewPage() override {}
    bool PauseInclude() const override { return true; }
    bool Printing() const override { return false; }
};

// The printer is a bare new object: the test hands it to SetPrinter and never deletes it itself.
TFixedPrinter* landscapeModel()
{
    auto* p = new TFixedPrinter();
    p->O = QPageLayout::Landscape;
    p->M.sheetWidth = 29700;
    p->M.sheetHeight = 21000;
    // Four different margins, so that a swapped side shows up in the values the dialog computes
    // from them.
    p->M.LeftMarg = 400;
    p->M.TopMarg = 300;
    p->M.RightMarg = 500;
    p->M.BottomMarg = 600;
    p->M.lpx = p->M.lpy = 600;
    return p;
}

} // namespace

// The size name and the fields drive each other: typed values pick the name, a chosen name fills
// the fields, and the model printer's entry fills and locks them.
TEST(FormQelPrintPdfDialog, SizesFollowTheValuesAndTheModelPrinter)
{
    TPDFPrinterSetupForm form;
    EXPECT_EQ(form.PaperSize(), QStringLiteral("A4"));
    EXPECT_EQ(form.e_MargLeft->value(), 5);
    // One millimetre off A4 is enough to lose the name; typing 210 again brings it back, since the
    // name is matched from the values.
    form.e_SheetWidth->setValue(211);
    EXPECT_EQ(form.PaperSize(), QStringLiteral("Dowolny rozmiar"));
    form.e_SheetWidth->setValue(210);
    EXPECT_EQ(form.PaperSize(), QStringLiteral("A4"));
    form.e_SheetHeight->setValue(-40);  // nothing negative
    EXPECT_EQ(form.e_SheetHeight->value(), 0);

    form.SetPrinter(landscapeModel());
    form.SelectPaperSize(QStringLiteral("Pobrany z drukarki"));
    EXPECT_TRUE(form.UsePrinter());
    const int fields[] = {form.e_SheetWidth->value(), form.e_SheetHeight->value(), form.e_MargLeft->value(),
                          form.e_MargTop->value(), form.e_MargRight->value(), form.e_MargBottom->value()};
    // The model's sheet lies on its side, so the dialog shows it upright: 297 x 210 becomes 210 x
    // 297, left and top trade places (4 and 3 become 3 and 4), and so do right and bottom (5 and 6
    // become 6 and 5).
    EXPECT_EQ(std::vector<int>(std::begin(fields), std::end(fields)), (std::vector<int>{210, 297, 3, 4, 6, 5}));
    EXPECT_FALSE(form.e_SheetWidth->isEnabled());
    EXPECT_FALSE(form.e_MargBottom->isEnabled());
    EXPECT_TRUE(form.c_PrinterList->isEnabled());
    // A named size lets go of the model printer: the fields open again, and the printer list and
    // its setup button close.
    form.SelectPaperSize(QStringLiteral("A5"));
    EXPECT_EQ(form.e_SheetWidth->value(), 150);
    EXPECT_EQ(form.e_SheetHeight->value(), 210);
    EXPECT_FALSE(form.UsePrinter());
    EXPECT_FALSE(form.c_PrinterList->isEnabled());
    EXPECT_FALSE(form.b_printerSetup->isEnabled());
    EXPECT_TRUE(form.e_MargTop->isEnabled());

    // With the variable set to a path, a picture of the dialog in its last state is saved there;
    // otherwise nothing is written.
    if (qEnvironmentVariableIsSet("FORMQEL_DIALOG_GRAB"))
        form.grab().save(qEnvironmentVariable("FORMQEL_DIALOG_GRAB"));
}

TEST(FormQelPrintPdfDialog, AFolderThatIsNotThereIsMadeOnlyWhenTheUserSaysSo)
{
    auto savedLib = LibSeams();
    auto savedChooser = LibFolderChooser();
    // Captured by reference, so changing it later changes the reply without installing the seam
    // again.
    int answer = ID_NOANSWER;
    LibSeams().MessageBox = [&](const QString&, const QString&, int) { return answer; };
    // This folder must not exist beforehand, or there would be nothing to ask about.
    const QString wanted = QDir(PrintTestDir()).filePath(QStringLiteral("pdf/nowy"));
    InstallLibFolderChooser([&](QWidget*, const QString&) { return wanted; });
    TPDFPrinterSetupForm form;
    form.b_FolderName->click();
    EXPECT_TRUE(form.e_FolderName->text().isEmpty());
    EXPECT_TRUE(form.rb_tempDir->isChecked());
    EXPECT_FALSE(QDir(wanted).exists());
    answer = ID_YESANSWER;
    form.b_FolderName->click();
    EXPECT_EQ(form.e_FolderName->text(), wanted);
    EXPECT_TRUE(form.rb_Folder->isChecked());
    EXPECT_TRUE(QDir(wanted).exists());
    // The installed lambdas refer to this test's locals, so both seams are put back before those
    // go out of scope.
    LibSeams() = savedLib;
    InstallLibFolderChooser(savedChooser);
}

TEST(FormQelPrintPdfDialog, ThePrinterTakesTheSettingsOnAcceptAndKeepsItsOwnOnCancel)
{
    auto saved = LibDialogRunner();
    TTARVIKLIBPDFPrinter pdf;
    pdf.Margins2.sheetWidth = 14800;
    pdf.Margins2.sheetHeight = 21000;
    const QByteArray before = pdf.PrinterData();
    // The runner stands in for showing the dialog, and its return value is the dialog's result.
    // The static_cast holds only while the settings form is the one dialog run here.
    InstallLibDialogRunner([](QDialog& D) {
        auto& form = static_cast<TPDFPrinterSetupForm&>(D);
        EXPECT_EQ(form.PaperSize(), QStringLiteral("Dowolny rozmiar"));  // 148 mm is no named size
        form.e_MargLeft->setValue(12);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(pdf.SetupDialogExecute(nullptr));
    // The margin typed before the cancel must not reach the printer, so its whole data is
    // compared.
    EXPECT_EQ(pdf.PrinterData(), before);

    InstallLibDialogRunner([](QDialog& D) {
        auto& form = static_cast<TPDFPrinterSetupForm&>(D);
        form.SelectPaperSize(QStringLiteral("A3"));
        form.e_MargLeft->setValue(12);
        form.c_emailAttached->setChecked(true);
        form.c_OpenFolder->setChecked(false);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(pdf.SetupDialogExecute(nullptr));
    const TPrinterMargins m = pdf.PrinterMargins();
    EXPECT_EQ(m.sheetWidth, 29700);
    EXPECT_EQ(m.sheetHeight, 41800);
    // The field's 12 mm comes back as 1200 in the printer's 0.01 mm.
    EXPECT_EQ(m.LeftMarg, 1200);
    EXPECT_TRUE(pdf.SendEmail);
    EXPECT_FALSE(pdf.OpenFolderAfterSave);
    // A3 is a named size, so the printer is left without a model printer.
    EXPECT_FALSE(pdf.UsePrinter);
    InstallLibDialogRunner(saved);
}

// The library's file dialogs list a file's date and size in Polish whatever the locale.
TEST(FormQelPrintPdfDialog, TheFileListWritesDatesAndSizesInPolish)
{
    // A default-made QLocale copies the current default, kept here to be put back later.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir dir(PrintTestDir() + QStringLiteral("/list-XXXXXX"));
    QFile pdf(dir.filePath(QStringLiteral("PIT-37.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write(QByteArray(2048, 'x'));
    // Written out before the time is set: bytes still buffered would reach the disk afterwards and
    // renew the modification time.
    pdf.flush();
    ASSERT_TRUE(pdf.setFileTime(QDateTime(QDate(2013, 4, 30), QTime(9, 15)), QFileDevice::FileModificationTime));
    pdf.close();

    QFileDialog dialog(nullptr, QStringLiteral("Zapisz PDF"), dir.path());
    // The tree view looked up below exists only in Qt's own dialog, not in a native one.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    UsePolishFileList(dialog);
    auto* shown = qobject_cast<QAbstractProxyModel*>(dialog.findChild<QTreeView*>(QStringLiteral("treeView"))->model());
    ASSERT_NE(shown, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(shown->sourceModel());
    // Columns are those of QFileSystemModel: 1 is the size, 3 the date. The index is looked up by
    // path on each call, because the model fills in the background and rows may move, then mapped
    // to the proxy that the view shows.
    const auto cell = [&](int Column) {
        const QModelIndex name = files->index(pdf.fileName());
        return shown->mapFromSource(files->index(name.row(), Column, name.parent())).data().toString();
    };
    // Events must run for the model to deliver its entries; the wait ends once the date is there
    // or after 10 seconds.
    for (QDeadlineTimer deadline(10000); cell(3).isEmpty() && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QLocale::setDefault(before);
    EXPECT_EQ(cell(3), QStringLiteral("30.04.2013 09:15"));
    // 2048 bytes / 1024 = 2, written with the Polish decimal comma.
    EXPECT_EQ(cell(1), QStringLiteral("2,00 KiB"));
}
