// "Drukuj" of a document window without the layout library: the program's own print window
// prints the document of the tab shown on a fake landscape printer.

#include "PrintingTestSupport.h"
#include "TestSupport.h"

#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "printing/PrintHandOver.h"
#include "printing/gui/bridge/LibraryBridge.h"
#include "printing/gui/frame/FormulPrintFrame.h"
#include "printing/gui/frame/PrintRun.h"
#include "printing/gui/printer/PlatformPrinter.h"
#include "printing/gui/window/FormulPrintForm.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The words of a PDF page and whether each begins in the left half of the page.
struct Halves {
    bool left = false, right = false;
};

// PageWidth must be in the units of xMin, which are PDF points: with 842 the page splits at 421.
// Only a word's left edge counts, so one from 400 to 450 is in the left half alone. A page without
// words leaves both flags false.
Halves wordHalves(const QString& File, int Page, double PageWidth)
{
    const QString bbox = PdfTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(Page),
                                                              QStringLiteral("-l"), QString::number(Page), File, QStringLiteral("-")});
    Halves h;
    for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("<word xMin=\"([0-9.]+)\"")).globalMatch(bbox))
        (m.captured(1).toDouble() < PageWidth / 2 ? h.left : h.right) = true;
    return h;
}

// Prints twice through one print window: first the four pages of the main form, two to a landscape
// sheet, then the document of another tab. The results are read back from the PDF files the fake
// printer writes.
TEST(DocumentWindowPrint, TwoFormPagesOnALandscapeSheetAndThePitOTab)
{
    ScriptedUi ui;
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/own-print-XXXXXX"));
    SetLayoutLibraryFolder(dir.path());  // no library there
    TFakePrinter fake;
    fake.Name = QStringLiteral("\\\\s1\\p1");
    fake.OutputFile = dir.filePath(QStringLiteral("wydruk.pdf"));
    // The fake printers and the library folder are set for the whole program, not for this frame,
    // so the end of the test puts both back.
    PlatformPrinters::SetFakePrinters({fake});

    auto frame = OpenSetWindow(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt"));
    ASSERT_TRUE(frame);
    TFormulData* pit37 = frame->CurrentData;
    ASSERT_TRUE(pit37);
    // Checked before the job, so that the true found after it can only come from printing.
    EXPECT_FALSE(pit37->IsPrinted());

    frame->Item(QStringLiteral("btn_Print"))->trigger();
    TForm_FormulPrint* window = PrintFormWindow();
    ASSERT_TRUE(window);
    TFrame_FormulPrint* print = window->FormulPrint;
    print->Run().PauseMs = 0;
    EXPECT_EQ(window->GetFormulData(), pit37);
    print->SetOrientation(1);
    // Each bracket is one sheet: form pages 1 and 2 on the first, 3 and 4 on the second, which
    // makes the two PDF pages expected below. Setting the edit text alone is followed by the apply
    // handler, called here directly in place of a click.
    print->c_Pages->setEditText(QStringLiteral("[1,2],[3,4]"));
    print->b_PagesApplyClick();
    window->Print();

    const QString first = dir.filePath(QStringLiteral("wydruk.pdf"));
    const QString info = PdfTool(QStringLiteral("pdfinfo"), {first});
    // The line end in the pattern keeps a count such as 20 from passing for 2.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+842 x 595")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Strony od: 1 do 2")));
    for (int page : {1, 2}) {
        // Two form pages side by side put words on both sides of the sheet's middle; a single page
        // on the left would leave the right flag false.
        const Halves h = wordHalves(first, page, 842);
        EXPECT_TRUE(h.left && h.right) << "page " << page;
    }
    const QString words = PdfTool(QStringLiteral("pdftotext"), {first, QStringLiteral("-")});
    EXPECT_TRUE(words.contains(QStringLiteral("KOWALSKI")));
    EXPECT_TRUE(words.contains(QStringLiteral("KOWALSKA")));
    EXPECT_TRUE(pit37->IsPrinted());
    // the amount typed "60000" goes to the layout library as the field writes amounts; its
    // value stays as typed
    const TFormulField* typed = pit37->FindField(QStringLiteral("37"));
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->GetValueText(), QStringLiteral("60000"));
    EXPECT_EQ(PrintFieldText(typed, pit37), QStringLiteral("60 000,00"));

    // the PIT/O tab prints its two pages through the same window
    int pito = -1;
    for (int i = 0; i < frame->TabCount(); ++i)
        if (frame->TabDocument(i)->FormSymbol.startsWith(QLatin1String("PITO")))
            pito = i;
    ASSERT_GE(pito, 0);
    frame->TabControl()->setCurrentIndex(pito);
    // Drops the messages of the first job, so the loop below sees only those of the second.
    ui->shown.clear();
    ui->answers = {ID::NO};  // print in spite of the form's errors
    frame->Item(QStringLiteral("btn_Print"))->trigger();
    for (const auto& s : ui->shown)
        EXPECT_TRUE(s.text.contains(QStringLiteral("Aby powrócić i naprawić błędy"))) << s.text.toStdString();
    // The same pointer as before: the second print takes over the open window instead of making
    // another.
    ASSERT_EQ(PrintFormWindow(), window);
    EXPECT_EQ(window->GetFormulData(), frame->TabDocument(pito));
    window->Print();
    // The printer still has wydruk.pdf as its output file; the second job lands beside it under a
    // numbered name, so the first result is not overwritten.
    const QString second = dir.filePath(QStringLiteral("wydruk-2.pdf"));
    EXPECT_TRUE(PdfTool(QStringLiteral("pdfinfo"), {second}).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    EXPECT_TRUE(frame->TabDocument(pito)->IsPrinted());

    delete PrintFormWindow();
    frame.reset();
    PlatformPrinters::SetFakePrinters({});
    SetLayoutLibraryFolder(QString());
}

// Closes a tab while the print window shows its document, then drops the whole frame. Ownership
// passes to the window at the closing, lasts through the job and ends after it.
TEST(DocumentWindowPrint, ADocumentClosedWhileShownStaysWithThePrintWindowUntilPrinted)
{
    ScriptedUi ui;
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/own-print-XXXXXX"));
    SetLayoutLibraryFolder(dir.path());
    TFakePrinter fake;
    fake.Name = QStringLiteral("\\\\s1\\p1");
    fake.OutputFile = dir.filePath(QStringLiteral("pito.pdf"));
    PlatformPrinters::SetFakePrinters({fake});
    auto frame = OpenSetWindow(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt"));
    ASSERT_TRUE(frame);
    TFormulData* pito = nullptr;
    for (int i = 0; i < frame->TabCount(); ++i)
        if (frame->TabDocument(i)->FormSymbol.startsWith(QLatin1String("PITO"))) {
            pito = frame->TabDocument(i);
            // The print button takes the document of the current tab, so the tab is switched
            // before the button is triggered.
            frame->TabControl()->setCurrentIndex(i);
        }
    ASSERT_TRUE(pito);
    ui->answers = {ID::NO};
    frame->Item(QStringLiteral("btn_Print"))->trigger();
    TForm_FormulPrint* window = PrintFormWindow();
    ASSERT_TRUE(window);
    window->FormulPrint->Run().PauseMs = 0;
    ASSERT_EQ(window->GetFormulData(), pito);

    // From here pito is valid only because the window has taken the document over; the checks on
    // it below rely on that.
    frame->CloseDocument(pito, false);
    EXPECT_EQ(frame->TabCount(), 2);
    EXPECT_TRUE(window->OwnsDocument());
    EXPECT_EQ(window->GetFormulData(), pito);
    EXPECT_TRUE(pito->Active());
    // the rest of the set goes as well; the window still prints the document it keeps
    frame.reset();
    window->Print();
    EXPECT_TRUE(PdfTool(QStringLiteral("pdfinfo"), {dir.filePath(QStringLiteral("pito.pdf"))})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    // and lets it go after the job
    QCoreApplication::processEvents();
    // The window has given the document up by now, so only the window is asked and pito is no
    // longer touched.
    EXPECT_FALSE(window->OwnsDocument());
    EXPECT_EQ(window->GetFormulData(), nullptr);
    EXPECT_FALSE(window->isVisible());

    // The window outlived the frame above, so the test deletes it itself, before the fake printers
    // are taken away.
    delete PrintFormWindow();
    PlatformPrinters::SetFakePrinters({});
    SetLayoutLibraryFolder(QString());
}

}  // namespace
