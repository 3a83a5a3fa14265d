// The layers printed and the drawing corrections of the own print window: both layer lists
// agree, "LC" and "CN" kept in the profile, a layer switched off leaves the paper, the
// corrections offered for the layers printed, the corrections file before the document's own.

#include "PrintingTestSupport.h"
#include "TestSupport.h"

#include "base/ApliParams.h"
#include "formmodel/document/FormulData.h"
#include "pages/editing/CheckedComboBox.h"
#include "pages/view/FormulPanel.h"
#include "printing/CorrectionSets.h"
#include "printing/gui/frame/FormulPrintFrame.h"
#include "printing/gui/frame/PrintRun.h"
#include "printing/gui/frame/PrintSettingMan.h"
#include "printing/gui/printer/PlatformPrinter.h"
#include "printing/gui/sheet/FormulPrinterSheet.h"
#include "printing/gui/window/FormulPrintForm.h"

#include <QComboBox>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Layers of the test form: "Dane" (2, the field) and "Rysunek" (3, the page captions).
constexpr int kData = 0, kDrawing = 1;

class PrintLayers : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartWithoutPrintProfiles(dir.filePath(QStringLiteral("job.pdf")));
        doc = SheetsDocument({QStringLiteral("500x700"), QStringLiteral("500x700")}, QStringLiteral("Kowalski"));
        doc->FormSymbol = QStringLiteral("PIT37_18");
        // a received declaration names its project with a folder: only the name counts
        doc->SetVariable(QStringLiteral("ProjectFileName"), QStringLiteral("C:\\Program Files\\Inny\\ARKUSZE.KVD2"));
        const QStringList own{QStringLiteral("[K1]"), QStringLiteral("caption=Z dokumentu"), QStringLiteral("IdLayers=2,3"),
                              QStringLiteral("[K3]"), QStringLiteral("caption=Tylko dokument"), QStringLiteral("IdLayers=1,2,3"),
                              QStringLiteral("1=100~350~1200~60")};
        doc->SetCorrections(&own);
        writeFile(QStringLiteral("ARKUSZE.KVDCor"),
                  "[K1]\r\ncaption=Druk A\r\nIdLayers=2,3\r\n1=100~500~1200~60\r\n"
                  "[K2]\r\nnazwa=Druk B\r\nIdLayers=2\r\n1=100~600~1200~60\r\n"
                  "[K4]\r\ncaption=Bez warstw\r\nIdLayers=\r\n");
        open();
    }
    void TearDown() override
    {
        window.reset();
        PlatformPrinters::SetFakePrinters({});
    }
    void writeFile(const QString& Name, const QByteArray& Bytes)
    {
        QFile f(defs.filePath(Name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
    void open()
    {
        window = std::make_unique<TForm_FormulPrint>();
        frame = window->FormulPrint;
        frame->Run().PauseMs = 0;
        frame->CorrectionFolders = {defs.path()};
        window->SetFormulData(doc.get());
    }
    QStringList corrections(QComboBox* Combo) const
    {
        QStringList items;
        for (int i = 0; i < Combo->count(); ++i)
            items << Combo->itemText(i);
        return items;
    }
    void choose(const QString& Caption)
    {
        frame->c_Corrects->setCurrentIndex(frame->c_Corrects->findText(Caption));
        frame->c_CorrectsClick(frame->c_Corrects);
    }
    // The text of the next print job, without blanks and page breaks.
    QString printedText()
    {
        frame->b_PrintClick();
        ++jobs;
        const QString file = dir.filePath(jobs == 1 ? QStringLiteral("job.pdf") : QStringLiteral("job-%1.pdf").arg(jobs));
        EXPECT_TRUE(QFile::exists(file));
        QString text = PdfTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        return text;
    }
    int jobs = 0;

    QTemporaryDir dir{TestRootDir() + QStringLiteral("/layers-XXXXXX")};
    QTemporaryDir defs{TestRootDir() + QStringLiteral("/layers-defs-XXXXXX")};
    std::unique_ptr<TFormulData> doc;
    std::unique_ptr<TForm_FormulPrint> window;
    TFrame_FormulPrint* frame = nullptr;
};

}  // namespace

TEST_F(PrintLayers, BothListsShowTheLayersAndALayerSwitchedOffLeavesThePaper)
{
    ScriptedUi ui;
    EXPECT_EQ(frame->c_Layers->Items(), (QStringList{QStringLiteral("Dane"), QStringLiteral("Rysunek")}));
    EXPECT_EQ(frame->c_Layers2->Items(), frame->c_Layers->Items());
    EXPECT_TRUE(frame->c_Layers->GetChecked(kData) && frame->c_Layers->GetChecked(kDrawing));
    EXPECT_EQ(frame->Sheet()->GetActiveLayersText(), QStringLiteral("2,3"));
    EXPECT_EQ(frame->GetLayerStates(frame->c_Layers), QString());  // every layer: "LC" empty

    // the captions (layer "Rysunek") and the field (layer "Dane")
    const QString all = printedText();
    EXPECT_TRUE(all.contains(QStringLiteral("Kowalski")));
    EXPECT_TRUE(all.contains(QStringLiteral("Strona")));

    // only the data, for a pre-printed form
    frame->c_Layers->SetChecked(kDrawing, false);
    EXPECT_EQ(frame->Sheet()->GetActiveLayersText(), QStringLiteral("2"));
    EXPECT_FALSE(frame->c_Layers2->GetChecked(kDrawing));
    EXPECT_EQ(frame->SettingMan()->LayerStates, QStringLiteral("2=1,3=0"));
    EXPECT_EQ(printedText(), QStringLiteral("Kowalski"));

    // the simplified view's list leads the same way
    frame->c_Layers2->SetChecked(kDrawing, true);
    EXPECT_TRUE(frame->c_Layers->GetChecked(kDrawing));
    EXPECT_EQ(frame->Sheet()->GetActiveLayersText(), QStringLiteral("2,3"));
    EXPECT_EQ(frame->SettingMan()->LayerStates, QString());
}

TEST_F(PrintLayers, TheLayerStatesComeBackWithTheProfileAndUnknownLayersAreIgnored)
{
    ScriptedUi ui;
    frame->c_Layers->SetChecked(kDrawing, false);
    frame->SaveProfile();
    EXPECT_TRUE(frame->SettingMan()->SavedSettingsText().contains(QStringLiteral("LC=2=1,3=0")));
    window.reset();
    open();
    EXPECT_TRUE(frame->c_Layers->GetChecked(kData));
    EXPECT_FALSE(frame->c_Layers->GetChecked(kDrawing));
    EXPECT_FALSE(frame->c_Layers2->GetChecked(kDrawing));
    EXPECT_EQ(frame->Sheet()->GetActiveLayersText(), QStringLiteral("2"));

    // a layer the text names that the form lacks changes nothing; a layer it lacks is printed
    for (const QString& states : {QStringLiteral("9=0"), QStringLiteral("3=0,9=1"), QStringLiteral("2=0")}) {
        frame->ApplyLayerStates(QString());
        frame->ApplyLayerStates(states);
        const QString active = states == QStringLiteral("9=0")   ? QStringLiteral("2,3")
                               : states == QStringLiteral("2=0") ? QStringLiteral("3")
                                                                 : QStringLiteral("2");
        EXPECT_EQ(frame->Sheet()->GetActiveLayersText(), active) << states.toStdString();
    }
}

TEST_F(PrintLayers, CorrectionsOfferedByTheirLayersAndChosenPerLayerSet)
{
    ScriptedUi ui;
    // layers 2 and 3: K2 (layer 2 only) and K4 (no layers) are not offered; the file's K1
    // stands before the document's K1
    EXPECT_EQ(corrections(frame->c_Corrects),
              (QStringList{QStringLiteral("- bez korekty -"), QStringLiteral("Druk A"), QStringLiteral("Tylko dokument")}));
    EXPECT_EQ(corrections(frame->c_Corrects2), corrections(frame->c_Corrects));
    EXPECT_TRUE(frame->c_Corrects->isEnabled());
    EXPECT_EQ(frame->c_Corrects->currentIndex(), 0);

    choose(QStringLiteral("Druk A"));
    EXPECT_EQ(frame->Sheet()->CorrectsName(), QStringLiteral("K1"));
    EXPECT_EQ(frame->SettingMan()->CorrectionChoices, QStringLiteral("\"2,3=K1\""));

    // layer 3 off: the choice of the set "2" (none yet), K2 offered now
    frame->c_Layers->SetChecked(kDrawing, false);
    EXPECT_EQ(corrections(frame->c_Corrects),
              (QStringList{QStringLiteral("- bez korekty -"), QStringLiteral("Druk A"), QStringLiteral("Druk B"),
                           QStringLiteral("Tylko dokument")}));
    EXPECT_EQ(frame->c_Corrects->currentIndex(), 0);
    EXPECT_EQ(frame->Sheet()->CorrectsName(), QString());
    choose(QStringLiteral("Druk B"));
    EXPECT_EQ(frame->Sheet()->CorrectsName(), QStringLiteral("K2"));

    // layer 3 on again: the first choice; off: the second
    frame->c_Layers->SetChecked(kDrawing, true);
    EXPECT_EQ(frame->c_Corrects->currentText(), QStringLiteral("Druk A"));
    EXPECT_EQ(frame->c_Corrects2->currentText(), QStringLiteral("Druk A"));
    EXPECT_EQ(frame->Sheet()->CorrectsName(), QStringLiteral("K1"));
    frame->c_Layers->SetChecked(kDrawing, false);
    EXPECT_EQ(frame->c_Corrects->currentText(), QStringLiteral("Druk B"));

    // "- bez korekty -" takes the set's item out; the other set's stays, and comes back
    choose(QStringLiteral("- bez korekty -"));
    EXPECT_EQ(frame->Sheet()->CorrectsName(), QString());
    frame->SaveProfile();
    window.reset();
    open();
    EXPECT_EQ(frame->Sheet()->GetActiveLayersText(), QStringLiteral("2"));
    EXPECT_EQ(frame->c_Corrects->currentIndex(), 0);
    frame->c_Layers->SetChecked(kDrawing, true);
    EXPECT_EQ(frame->Sheet()->CorrectsName(), QStringLiteral("K1"));
}

TEST_F(PrintLayers, TheChosenCorrectionMovesTheFieldOnThePaper)
{
    ScriptedUi ui;
    const auto fieldTop = [this] {
        TFormulPanel* panel = frame->Sheet()->PanelOf(frame->Sheet()->Pages().FindById(1));
        EXPECT_TRUE(panel);
        QRect rect;
        const TSourceElement* field = doc->FindField(QStringLiteral("1"), QString())->Element();
        return panel && panel->ElementRectOf(field, rect) ? rect.top() : -1;
    };
    const int plain = fieldTop();
    choose(QStringLiteral("Druk A"));
    const int moved = fieldTop();
    EXPECT_GT(moved, plain);
    choose(QStringLiteral("- bez korekty -"));
    EXPECT_EQ(fieldTop(), plain);
}

TEST(PrintCorrectionValues, TheSectionsOwnKeysAreNotValues)
{
    const QStringList text{QStringLiteral("[K1]"),        QStringLiteral("nazwa=A"),   QStringLiteral("Caption=B"),
                           QStringLiteral("IDLAYERS=2"),  QStringLiteral("; uwaga"),   QStringLiteral(" 1 = 0~80~0~0 "),
                           QStringLiteral("[K2]"),        QStringLiteral("1=9~9~9~9"), QStringLiteral("[k1]"),
                           QStringLiteral("2=1~2~3~4"),   QStringLiteral("bez znaku")};
    EXPECT_EQ(CorrectionValues(text, QStringLiteral("K1")), (QStringList{QStringLiteral("1 = 0~80~0~0"), QStringLiteral("2=1~2~3~4")}));
    EXPECT_EQ(CorrectionValues(text, QStringLiteral("K9")), QStringList());
}
