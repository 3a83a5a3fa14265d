// The help of a sub-field frame: F1 with the keyboard in the frame asks for the field its
// control edits (a sub-field), and that opens at the entry of its position, as the frame's
// own "?" does, not at the top of the form's page.

#include "PageViewTestSupport.h"
#include "TestSupport.h"

#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "pages/editing/FieldEditing.h"
#include "pages/editing/FormulEditor.h"
#include "pages/fieldframes/CostFrames.h"
#include "pages/fieldframes/FieldFrames.h"
#include "pages/view/FormulScrollBox.h"
#include "shell/frame/FormulWindowFrame.h"
#include "shell/help/FieldHelp.h"
#include "shell/help/HtmlForm.h"
#include "shell/help/HtmlFrame.h"
#include "taxforms/RegisterUnits.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

std::string shownPage()
{
    TForm_HTML* w = FindHTMLWindow(ProgramHelpArchive());
    const QString page = w ? w->HTML->CurrentPage() : QString();
    CloseAllHTMLWindows();
    return page.toStdString();
}

} // namespace

TEST(FieldFramesHelp, F1AndTheHelpButtonOfTheCostFrameOpenTheEntryOfItsPosition)
{
    RegisterAllTaxUnits();
    InitFieldEditing();
    ScriptedUi ui;
    TOpenedPit37Set opened;
    TFrame_FormulWindow* frameWindow = frameOf(opened);
    ASSERT_TRUE(frameWindow);
    TFormulData* doc = frameWindow->CurrentData;
    TFormulEditManager* manager = frameWindow->CurrentEditManager;
    frameWindow->CurrentView->setFocus();
    ClickField(frameWindow->CurrentView, doc, "38");
    QApplication::processEvents();
    ASSERT_TRUE(manager->Editor());
    auto* frame = dynamic_cast<TFrame_KosztySPField*>(manager->Editor()->Control());
    ASSERT_TRUE(frame);
    ASSERT_TRUE(frame->e_KosztySP->hasFocus());

    // F1 in the frame: the field the editor has in hand is the chosen sub-field
    TFormulField* edited = manager->GetCurrentField();
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->Symbol().toStdString(), "438");
    ShowFieldHelpOrTell(frame->window(), edited);
    EXPECT_EQ(shownPage(), "pit37.htm#p38");

    // the frame's "?"
    TFieldHelpProc previous =
        InstallFieldHelpHook([](QWidget* Owner, TFormulField* Field) { return ShowFieldHelp(Owner, Field); });
    frame->SpeedButton3->click();
    InstallFieldHelpHook(std::move(previous));
    EXPECT_EQ(shownPage(), "pit37.htm#p38");
    EXPECT_TRUE(ui->shown.empty());
}
