// The document window as the user works it: menus, keys, tool bars and the scale selector,
// driven offscreen on a real window.

#include "PageViewTestSupport.h"
#include "TestSupport.h"

#include "base/ApliParams.h"
#include "base/gui/FormPlacement.h"
#include "base/FormUtils.h"
#include "base/QelFields.h"
#include "base/QelUtils.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "pages/editing/FormulEditor.h"
#include "pages/editing/ScaleForm.h"
#include "pages/editing/SpinFloatEdit.h"
#include "pages/errors/ErrorListBox.h"
#include "pages/errors/FormulErrPanel.h"
#include "pages/view/FormulScrollBox.h"
#include "pages/view/FormulElements.h"
#include "pages/view/FormulPanel.h"
#include "shell/app/FormWindow.h"
#include "shell/app/MainForm.h"
#include "shell/frame/FontDocForm.h"
#include "shell/frame/FormulWindowFrame.h"
#include "shell/frame/SelectMainDataForm.h"
#include "shell/help/FieldHelp.h"
#include "shell/help/HtmlForm.h"
#include "shell/help/InfoWindows.h"
#include "base/gui/ControlBar.h"
#include "base/gui/UniversalListBox.h"
#include "taxforms/RegisterUnits.h"
#include "base/gui/WindowRoutines.h"
#include "pages/editing/FieldEditing.h"
#include "formmodel/fields/FormulField.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QTreeWidget>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

bool enabled(TFrame_FormulWindow* Frame, const char* Name)
{
    QAction* item = Frame->Item(QString::fromLatin1(Name));
    EXPECT_NE(item, nullptr) << Name;
    return item && item->isEnabled();
}

QStringList scaleItems(TFrame_FormulWindow* Frame)
{
    QStringList items;
    for (int i = 0; i < Frame->ScaleCombo()->count(); ++i)
        items << Frame->ScaleCombo()->itemText(i);
    return items;
}

QStringList menuTexts(QMenu* Menu, bool VisibleOnly = false)
{
    QStringList texts;
    for (QAction* a : Menu->actions())
        if (!VisibleOnly || a->isVisible())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

// TAVO_SHOT_DIR keeps a picture of W for a look at it.
void shot(QWidget* W, const char* Name)
{
    if (const QString keep = qEnvironmentVariable("TAVO_SHOT_DIR"); !keep.isEmpty()) {
        W->show();
        QApplication::processEvents();
        W->grab().save(keep + QLatin1Char('/') + QString::fromLatin1(Name));
    }
}

// The view settings a frame test writes, put back to the program's defaults when it ends, so
// that the window tests after it in the same process open as a fresh program does.
struct ViewSettingsReset {
    ~ViewSettingsReset()
    {
        TApliParams* settings = ApliParams();
        settings->SetParam(QStringLiteral("BeginDocScaleId"), 0);
        settings->SetParam(LastDocScaleKey(QStringLiteral("PIT37_18")), 0);
        settings->SetParam(QStringLiteral("LastScale"), 0);
        settings->SetParam(QStringLiteral("ColCount"), 1);
        settings->SetParam(QStringLiteral("ScaleDefs"), QString());
        settings->SetParam(QStringLiteral("UserScale"), 0);
        settings->SetParam(QStringLiteral("IconsPos"), 1);
        settings->SetParam(QStringLiteral("IconsVisible"), true);
        settings->SetParam(QStringLiteral("IconsInForm"), false);
        settings->SetParam(QStringLiteral("StatBarHide"), false);
        settings->SetParam(QStringLiteral("FieldsHints"), true);
        settings->SetParam(QStringLiteral("IconsWidth"), 160);
        settings->SetParam(QStringLiteral("IconsHeight"), 421);
        settings->SetParam(QStringLiteral("TreeHeight"), 118);
    }
};

// Adds the two attachments to the PIT-37 of the opened set (three tabs).
void addAttachments(TFrame_FormulWindow* Frame)
{
    for (const char* symbol : {"PITO_18A.KVDDef", "PITD_22A.KVDDef"})
        ASSERT_NE(Frame->LoadDefinition(QString::fromLatin1(symbol), nullptr, {.Add = true, .Show = true}), nullptr)
            << symbol;
    QApplication::processEvents();
}

// Count PIT/O documents added to the set, attached to Main when given (without recalculation).
std::vector<TFormulData*> addPitO(TFrame_FormulWindow* Frame, int Count, TFormulData* Main)
{
    std::vector<TFormulData*> added;
    for (int i = 0; i < Count; ++i) {
        TFormulData* d = Frame->LoadDefinition(QStringLiteral("PITO_18A.KVDDef"), nullptr, {.Add = true, .Show = true});
        EXPECT_NE(d, nullptr);
        if (!d)
            break;
        if (Main)
            Frame->CalcManager().ConnectToMainForm(d, d->GetAlias(), Main, false);
        added.push_back(d);
    }
    return added;
}

// Reads the frame's view settings as it is shown, as the document window around it does.
class TLoadViewSettingsOnShow : public QObject {
public:
    explicit TLoadViewSettingsOnShow(TFrame_FormulWindow* Frame) : m_frame(Frame) { Frame->installEventFilter(this); }
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == m_frame && Event->type() == QEvent::Show)
            m_frame->LoadViewSettings();
        return false;
    }

private:
    TFrame_FormulWindow* m_frame;
};

} // namespace

// A new window asks the clipboard once it is up, not while it is made (on X11 the question can
// wait and loads every image format plugin); a change notice, or a caller's word given before
// the window asked, stands.
TEST(FrameWindow, TheClipboardIsAskedOnceTheWindowIsUp)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("Pole=1"));
    TFrame_FormulWindow asked;
    QApplication::processEvents();
    EXPECT_FALSE(asked.ClipboardHasText()) << "asked before the window is on the screen";
    asked.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked.ClipboardHasText(); }, 3000));
    clipboard->clear();
    QApplication::processEvents();
    EXPECT_FALSE(asked.ClipboardHasText());
    TFrame_FormulWindow told;
    told.SetClipboardHasText(true);
    told.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return told.windowHandle()->isExposed(); }, 3000));
    QApplication::processEvents();
    EXPECT_TRUE(told.ClipboardHasText());
}

TEST(FrameWindow, MenusFollowTheStateOfTheSet)
{
    ViewSettingsReset reset;
    // The enabled items of each state.
    struct Row {
        const char* State;
        std::vector<const char*> On, Off;
    };
    const std::vector<Row> table = {
        {"no document", {"menu_New", "menu_Open", "menu_Exit"},
         {"menu_Save", "btn_Save", "menu_Add", "menu_SaveAs", "menu_CloseDoc", "m_ZoomIn", "b_ZoomIn", "m_AdjustW",
          "menu_GoToField", "menu_StopEdit", "menu_Calendar", "menu_UndoData", "menu_PasteData", "menu_Print", "btn_Print"}},
        {"set", {"menu_Save", "btn_Save", "menu_Add", "btn_Add", "menu_SaveAs", "menu_CloseDoc", "m_ZoomIn", "b_ZoomOut", "menu_GoToField", "menu_ScriptEdit", "menu_Print", "btn_Print",
          "menu_ExportEMF"},
         {"menu_StopEdit", "menu_Calendar"}},
        {"read-only", {"menu_CloseDoc", "m_ZoomIn", "menu_GoToField"}, {"menu_Save", "btn_Save", "menu_Add", "menu_SaveAs"}},
        {"editor open", {"menu_StopEdit", "menu_Save"}, {"menu_Calendar"}},
        {"clipboard text and undo", {"menu_Save", "menu_PasteData", "menu_UndoData"}, {"menu_RedoData"}},
    };

    RegisterAllTaxUnits();
    InitFieldEditing();
    TOpenedPit37Set opened;
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    frame->CurrentView->setFocus();
    TFrame_FormulWindow bare;
    for (const Row& row : table) {
        const std::string state = row.State;
        TFrame_FormulWindow* f = state == "no document" ? &bare : frame;
        if (state == "read-only")
            frame->SetReadOnly(true);
        if (state == "editor open") {
            frame->SetReadOnly(false);
            ASSERT_NE(frame->CurrentEditManager, nullptr);
            frame->CurrentEditManager->GoToField(QStringLiteral("37"), QString());
            ASSERT_TRUE(frame->CurrentEditManager->IsEditing());
        }
        if (state == "clipboard text and undo") {
            frame->SetClipboardHasText(true);
            frame->UndoList = {QStringLiteral("\x01" "Dołącz=a"), QStringLiteral("\x02" "Dołącz=b")};
            frame->UndoIndex = 1;
        }
        f->UpdateMenus();
        for (const char* name : row.On)
            EXPECT_TRUE(enabled(f, name)) << state << ": " << name;
        for (const char* name : row.Off)
            EXPECT_FALSE(enabled(f, name)) << state << ": " << name;
    }
    // the undo step's caption without its marker, the lock item's caption from the field
    EXPECT_EQ(frame->Item(QStringLiteral("menu_UndoData"))->text(), QStringLiteral("Cofnij Dołącz"));
    EXPECT_EQ(frame->Item(QStringLiteral("menu_SetNoCalc"))->text(), QStringLiteral("Zablokuj obliczanie pola"));
    // the menu update runs 10 ms after a change, once
    frame->CurrentEditManager->StopEdit();
    frame->RestartMenuUpdate();
    EXPECT_TRUE(enabled(frame, "menu_StopEdit"));
    QTest::qWait(40);
    EXPECT_FALSE(enabled(frame, "menu_StopEdit"));
}

TEST(FrameWindow, F2OnTheTaxOfficeListsTheShippedOffices)
{
    ViewSettingsReset reset;
    RegisterAllTaxUnits();
    InitFieldEditing();
    TOpenedPit37Set opened;
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    TFormulEditManager* manager = frame->CurrentEditManager;
    frame->CurrentView->setFocus();
    manager->GoToField(QStringLiteral("9"), QString());
    ASSERT_TRUE(manager->IsEditing());
    TFormulField* field = manager->GetEditedField();
    EXPECT_TRUE(frame->GetToolbarButtons(frame->CurrentData, field) & 16);
    // the field's description ("9. Urząd skarbowy, ...") comes 300 ms after the editor;
    // descriptions off take it away
    ASSERT_FALSE(field->GetHintText().isEmpty());
    EXPECT_EQ(frame->BalloonText, field->GetHintText());
    // (the window may be busy laying out its pages around the error panel meanwhile)
    EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::text() == field->GetHintText(); }, 3000));
    frame->Item(QStringLiteral("b_FieldHint"))->trigger();
    EXPECT_TRUE(frame->BalloonText.isEmpty());
    frame->Item(QStringLiteral("b_FieldHint"))->trigger();
    // Ctrl+S in the editor is the window's key: it saves (the editor does not claim it)
    frame->UpdateMenus();
    int saves = 0;
    QObject::connect(frame->Item(QStringLiteral("menu_Save")), &QAction::triggered, [&] { ++saves; });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
    QApplication::processEvents();
    if (!manager->IsEditing())
        manager->GoToField(QStringLiteral("9"), QString());
    ASSERT_TRUE(manager->IsEditing());
    int offices = 0;
    QString chosen;
    SetDialogRunner([&](QDialog& D) {
        auto* list = dynamic_cast<TForm_UniversalListBox*>(&D);
        if (!list)
            return int(QDialog::Rejected);
        offices = list->ListBox->count();
        list->ListBox->setCurrentRow(5);
        chosen = list->ListBox->currentItem()->text();
        return int(QDialog::Accepted);
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    SetDialogRunner({});
    EXPECT_GT(offices, 300);
    EXPECT_FALSE(chosen.isEmpty());
    manager->StopEdit();
    // the field takes the chosen office
    EXPECT_EQ(field->GetValueText(), chosen);
}

TEST(FrameWindow, MenusAndItemNames)
{
    ViewSettingsReset reset;
    TFrame_FormulWindow frame;
    QStringList captions;
    for (QAction* a : frame.MainMenu1()->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&Plik"), QStringLiteral("&Edycja"), QStringLiteral("&Dokument"),
                                     QStringLiteral("&Widok"), QStringLiteral("Pomo&c")}));
    for (const char* name : {"menu_New", "menu_Save", "menu_CalcDoc", "menu_ScriptEdit", "m_2Cols", "m_HideStatusbar",
                             "menu_HelpToDoc2", "menu_ApliParams"})
        EXPECT_NE(frame.Item(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(frame.Item(QStringLiteral("menu_Save"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(frame.Item(QStringLiteral("menu_OpenAdder"))->statusTip(), QStringLiteral("Otwiera okno sumatora"));
    EXPECT_FALSE(frame.Item(QStringLiteral("m_AddPage"))->isVisible());
}

TEST(FrameWindow, TabAndPageKeys)
{
    ViewSettingsReset reset;
    TOpenedPit37Set opened;
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    QWidget* target = frame->CurrentView;
    ASSERT_NE(target, nullptr);

    // Ctrl+3 in the four-page PIT-37 shows page 3; Ctrl+9 leaves the view where it is
    QTest::keyClick(target, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(frame->CurrentView->GetCurrentPage(), 3);
    EXPECT_EQ(frame->PagesCombo()->currentText(), QStringLiteral("3"));
    QTest::keyClick(target, Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(frame->CurrentView->GetCurrentPage(), 3);
    // the page buttons: back to the first page, and not past it
    frame->PagesCombo()->setCurrentIndex(1);
    frame->b_PrevPageClick();
    frame->b_PrevPageClick();
    EXPECT_EQ(frame->PagesCombo()->currentIndex(), 0);
    EXPECT_EQ(frame->CurrentView->GetCurrentPage(), 1);

    addAttachments(frame);
    ASSERT_EQ(frame->TabCount(), 3);
    EXPECT_TRUE(frame->TabControl()->isVisible());
    frame->TabControl()->setCurrentIndex(2);
    struct Step {
        Qt::KeyboardModifiers Mods;
        int Tab;
    };
    // round from the last to the first and back
    for (const Step& s : {Step{Qt::ControlModifier, 0}, Step{Qt::ControlModifier, 1},
                          Step{Qt::ControlModifier | Qt::ShiftModifier, 0},
                          Step{Qt::ControlModifier | Qt::ShiftModifier, 2}}) {
        QTest::keyClick(frame->CurrentView, Qt::Key_Tab, s.Mods);
        EXPECT_EQ(frame->SelectedTab(), s.Tab);
        EXPECT_EQ(frame->CurrentData, frame->TabDocument(s.Tab));
    }

    // the View menu lists the tabs, the selected one checked
    frame->BuildViewMenuItems();
    QStringList checked;
    for (QAction* a : frame->Menu(QStringLiteral("m_View"))->actions())
        if (a->isChecked() && a->isCheckable() && a->objectName().isEmpty())
            checked << a->text();
    EXPECT_EQ(checked, QStringList{frame->TabControl()->tabText(2)});

    // a second PIT/O: the two equal captions are numbered in document order, the others not
    ASSERT_NE(frame->LoadDefinition(QStringLiteral("PITO_18A.KVDDef"), nullptr, {.Add = true, .Show = true}), nullptr);
    QStringList tabs;
    for (int i = 0; i < frame->TabCount(); ++i)
        tabs << frame->TabControl()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("PIT-37(18)(za 2012)"), QStringLiteral("[1] PIT/O(18)(za 2012r.)"),
                                 QStringLiteral("PIT/D(22)(za 2012)"), QStringLiteral("[2] PIT/O(18)(za 2012r.)")}));
    frame->TabControl()->setCurrentIndex(3);
    EXPECT_TRUE(frame->StatusBar()->currentMessage().startsWith(QStringLiteral("[2] "))) << frame->StatusBar()->currentMessage().toStdString();
}

// Documents opened many at once (a set added to the one shown, a set opened in its place)
// get tabs measured for their captions, side by side, on a shown bar.
TEST(FrameWindow, TabsOfASetOpenedAtOnceFitTheirCaptions)
{
    ViewSettingsReset reset;
    TOpenedPit37Set opened;
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    QStringList set;
    for (const char* surname : {"NOWAK", "KOWALSKA", "WIŚNIEWSKI"})
        set << QStringLiteral("[BEGINDATA]") << QStringLiteral("[Files]") << QStringLiteral("ProjectSymbol=PIT37_18")
            << QStringLiteral("[FormulData]") << QStringLiteral("11=") + QString::fromUtf8(surname)
            << QStringLiteral("[ENDDATA]");
    TDocumentTabBar* bar = frame->TabControl();
    for (const bool add : {true, false}) {
        SCOPED_TRACE(add ? "added to the set shown" : "opened in its place");
        QStringList text = set;
        ASSERT_TRUE(frame->OpenData(QString(), &text, {.Add = add, .Show = true}));
        ASSERT_EQ(frame->TabCount(), add ? 4 : 3);
        EXPECT_TRUE(bar->isVisible());
        // the first tab stays selected: the document shown before, or the first one opened
        EXPECT_EQ(frame->SelectedTab(), 0);
        EXPECT_EQ(frame->CurrentData, frame->TabDocument(0));
        int right = 0;
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            EXPECT_GE(tab.width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i))) << bar->tabText(i).toStdString();
            EXPECT_GE(tab.height(), bar->fontMetrics().height());
            EXPECT_GE(tab.left(), right);
            right = tab.right();
        }
        EXPECT_GE(bar->sizeHint().height(), bar->fontMetrics().height());
    }
}

// A set opened at once makes a document's page view and edit manager when the document is
// first selected; every road to a document (tab keys, the tree, an error line's jump, closing,
// saving) works on the documents never shown, and a view made late takes the scale of its load.
TEST(FrameWindow, DocumentViewsAreMadeAtTheirFirstSelection)
{
    ViewSettingsReset reset;
    TOpenedPit37Set opened;
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    ApliParams()->SetParam(QStringLiteral("BeginDocScaleId"), 3);
    ApliParams()->SetParam(LastDocScaleKey(QStringLiteral("PIT37_18")), 150);
    QStringList set;
    const QStringList surnames = {QStringLiteral("NOWAK"), QStringLiteral("KOWALSKA"), QStringLiteral("WIŚNIEWSKI"),
                                  QStringLiteral("ZIELIŃSKI"), QStringLiteral("LEWANDOWSKA")};
    for (const QString& surname : surnames)
        set << QStringLiteral("[BEGINDATA]") << QStringLiteral("[Files]") << QStringLiteral("ProjectSymbol=PIT37_18")
            << QStringLiteral("[FormulData]") << QStringLiteral("11=") + surname << QStringLiteral("[ENDDATA]");
    ASSERT_TRUE(frame->OpenData(QString(), &set, {.Show = true}));
    ASSERT_EQ(frame->TabCount(), 5);
    const auto made = [&] {
        QString marks;
        for (int i = 0; i < frame->TabCount(); ++i)
            marks += frame->DocumentViewIfMade(frame->TabDocument(i)) ? QLatin1Char('V') : QLatin1Char('-');
        return marks;
    };
    EXPECT_EQ(made(), QStringLiteral("V----"));
    ApliParams()->SetParam(LastDocScaleKey(QStringLiteral("PIT37_18")), 80);

    // the keys, the tree and an error line's jump each select a document never shown
    QTest::keyClick(frame->CurrentView, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(frame->SelectedTab(), 1);
    EXPECT_EQ(made(), QStringLiteral("VV---"));
    EXPECT_EQ(frame->CurrentView->Scale(), 150);
    EXPECT_EQ(frame->CurrentView->FormulData(), frame->TabDocument(1));
    EXPECT_NE(frame->CurrentEditManager, nullptr);
    frame->FillDocumentTree();
    QTreeWidget* tree = frame->DocumentTree();
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == frame->TabControl()->tabText(3))
            emit tree->itemClicked(*it, 0);
    EXPECT_EQ(frame->SelectedTab(), 3);
    EXPECT_EQ(made(), QStringLiteral("VV-V-"));
    TFormulData* last = frame->TabDocument(4);
    TFormulField* field = last->Fields().FindField(QStringLiteral("11"), QString(), {.FirstSub = true});
    ASSERT_NE(field, nullptr);
    TFrame_FormulWindow::GoToErrorObject(false, {QVariant::fromValue(field), QVariant::fromValue(field)});
    QApplication::processEvents();
    EXPECT_EQ(frame->CurrentData, last);
    EXPECT_EQ(frame->CurrentEditManager->GetEditedField(), field);
    frame->CurrentEditManager->StopEdit();
    EXPECT_EQ(made(), QStringLiteral("VV-VV"));

    // a document never shown closes, and a save writes the others in tab order
    ASSERT_TRUE(frame->CloseDocument(frame->TabDocument(2), false));
    EXPECT_EQ(made(), QStringLiteral("VVVV"));
    QStringList saved;
    ASSERT_TRUE(frame->SaveData(&saved, {.KeepModified = true}));
    QStringList names;
    for (const QString& line : saved)
        if (line.startsWith(QStringLiteral("11=")))
            names << line.mid(3);
    EXPECT_EQ(names, (QStringList{surnames[0], surnames[1], surnames[3], surnames[4]}));
}

// A frame without documents makes no page view, not even the template; a document's view is
// made like the template, which is made with it and never shown.
TEST(FrameWindow, ViewsAreMadeLikeTheTemplateMadeWithTheFirst)
{
    ViewSettingsReset reset;
    {
        TFrame_FormulWindow empty;
        EXPECT_TRUE(empty.findChildren<TFormulScrollBox*>().isEmpty());
    }
    TOpenedPit37Set opened;
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->CurrentView, nullptr);
    TFormulScrollBox* model = frame->FormulWindow1();
    EXPECT_EQ(frame->FormulWindow1(), model);
    EXPECT_TRUE(model->isHidden());
    EXPECT_TRUE(model->PageNumberCaption()->isHidden());
    TFormulScrollBox* view = frame->CurrentView;
    EXPECT_EQ(view->TopMarg(), 30);
    EXPECT_EQ(view->PageNumberTemplate(), QStringLiteral("Strona %s / %s"));
    EXPECT_EQ(view->PageNumberCaption(), model->PageNumberCaption());
    EXPECT_TRUE(view->OnScroll && view->OnResize && view->OnChangeControlFrame);
}

TEST(FrameWindow, ViewMenuListsTheOtherWindows)
{
    ViewSettingsReset reset;
    TOpenedPit37Set opened;
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    const auto items = [&] {
        frame->BuildViewMenuItems();
        int windows = 0, tabs = 0;
        for (QAction* a : frame->Menu(QStringLiteral("m_View"))->actions()) {
            if (!a->objectName().isEmpty() || a->isSeparator() || a->menu())
                continue;
            (a->isCheckable() ? tabs : windows) += 1;
        }
        return std::pair(windows, tabs);
    };
    EXPECT_EQ(items(), std::pair(0, 1));
    TForm_FormWindow* second = CreateFormWindow();
    TForm_FormWindow* third = CreateFormWindow();
    EXPECT_EQ(items(), std::pair(3, 1));
    delete second;
    delete third;
    EXPECT_EQ(items(), std::pair(0, 1));
}

TEST(ScaleList, ItemsFromTheSettings)
{
    ViewSettingsReset reset;
    struct Case {
        const char* Defs;
        QStringList Fixed;
    };
    const std::vector<Case> cases = {
        {"", {"30 %", "50 %", "100 %", "125 %", "150 %", "200 %", "300 %", "400 %"}},
        {"12.5,75", {"12,5 %", "75 %"}},
        {"abc,200", {",,, %", "200 %"}},
    };
    TFrame_FormulWindow frame;
    for (const Case& c : cases) {
        ApliParams()->SetParam(QStringLiteral("ScaleDefs"), QString::fromLatin1(c.Defs));
        frame.FillScaleList();
        EXPECT_EQ(scaleItems(&frame), QStringList({QStringLiteral("Dopasuj"), QStringLiteral("Dowolna")}) + c.Fixed) << c.Defs;
    }
    // a custom scale of 0 or damaged stands for 100
    for (const char* user : {"0", "x", "-5"}) {
        ApliParams()->SetParam(QStringLiteral("UserScale"), QString::fromLatin1(user));
        frame.FillScaleList();
        EXPECT_EQ(frame.UserScale, 100) << user;
    }
}

TEST(ScaleList, ZoomFitAndColumns)
{
    ViewSettingsReset reset;
    ApliParams()->SetParam(QStringLiteral("ScaleStep"), 15);
    ApliParams()->SetParam(QStringLiteral("ScaleDefs"), QString());
    TOpenedPit37Set opened;
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    TFormulScrollBox* view = frame->CurrentView;
    ASSERT_EQ(view->Scale(), TFormulScrollBox::Fit);
    EXPECT_EQ(frame->ScaleCombo()->currentIndex(), 0);

    // from fit the step starts at the fitted scale; item 1 shows the new one with a decimal comma
    frame->Item(QStringLiteral("m_ZoomIn"))->trigger();
    const double zoomed = view->Scale();
    EXPECT_GT(zoomed, 10);
    EXPECT_EQ(frame->ScaleCombo()->currentIndex(), 1);
    bool negative = false;
    EXPECT_EQ(frame->ScaleCombo()->itemText(1),
              FloatToFixedText(zoomed, 15, 1, QLatin1Char(','), QChar(), negative) + QStringLiteral(" %"));
    EXPECT_EQ(ApliParams()->GetParam(QStringLiteral("LastScale")).toDouble(), zoomed);
    EXPECT_FALSE(ApliParams()->GetParam(LastDocScaleKey(QStringLiteral("PIT37_18"))).isValid() &&
                 ApliParams()->GetParam(LastDocScaleKey(QStringLiteral("PIT37_18"))).toDouble() != 0);
    frame->Item(QStringLiteral("b_ZoomOut"))->trigger();
    EXPECT_NEAR(view->Scale(), zoomed - 15, 1e-9);

    // the limits
    for (int i = 0; i < 80; ++i)
        frame->ZoomStep(1);
    EXPECT_EQ(view->Scale(), 1000);
    for (int i = 0; i < 80; ++i)
        frame->ZoomStep(-1);
    EXPECT_EQ(view->Scale(), 10);

    // a fixed item, remembered per form when the settings say so
    ApliParams()->SetParam(QStringLiteral("BeginDocScaleId"), 3);
    const int item150 = frame->ScaleCombo()->findText(QStringLiteral("150 %"));
    ASSERT_GT(item150, 1) << scaleItems(frame).join(QLatin1Char('|')).toStdString();
    frame->ScaleCombo()->setCurrentIndex(item150);
    frame->l_ScaleClick();
    EXPECT_EQ(view->Scale(), 150);
    EXPECT_EQ(ApliParams()->GetParam(LastDocScaleKey(QStringLiteral("PIT37_18"))).toDouble(), 150);
    frame->SyncScaleCombo();
    EXPECT_EQ(frame->ScaleCombo()->currentIndex(), item150);

    // fit to width, then two columns keep fitting
    frame->Item(QStringLiteral("b_AdjustW"))->trigger();
    EXPECT_EQ(view->Scale(), TFormulScrollBox::Fit);
    EXPECT_TRUE(frame->Item(QStringLiteral("b_AdjustW"))->isChecked());
    frame->Item(QStringLiteral("m_2Cols"))->trigger();
    EXPECT_EQ(view->ColCount(), 2);
    EXPECT_EQ(view->Scale(), TFormulScrollBox::Fit);
    EXPECT_TRUE(frame->Item(QStringLiteral("b_ColCount"))->isChecked());
    EXPECT_EQ(ApliParams()->GetParam(QStringLiteral("ColCount")).toInt(), 2);
    for (int bad : {0, -3}) {
        frame->SetColCount(bad);
        EXPECT_EQ(frame->ColCount(), 1);
        EXPECT_FALSE(frame->Item(QStringLiteral("b_ColCount"))->isChecked());
    }
}

// A zoom while a field is open keeps what is typed in it as it was: the text, the caret and the
// selection, and the next key goes on from there (the zoom selected the whole text, and "12",
// a zoom and "8" made 8,00 in place of 128). By "Powiększ" and "Pomniejsz" of the menu and by
// the tool bar's list, picked with the mouse; in an amount, in a text and in a frame's edit.
TEST(ScaleList, AZoomKeepsTheOpenFieldAsItWas)
{
    ViewSettingsReset reset;
    RegisterAllTaxUnits();
    InitFieldEditing();
    ScriptedUi ui;
    TOpenedPit37Set opened;
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    TFormulEditManager* manager = frame->CurrentEditManager;
    QComboBox* list = frame->ScaleCombo();
    const std::vector<std::pair<const char*, std::function<void()>>> zooms = {
        {"Powiększ", [&] { frame->Item(QStringLiteral("m_ZoomIn"))->trigger(); }},
        {"Pomniejsz", [&] { frame->Item(QStringLiteral("m_ZoomOut"))->trigger(); }},
        {"the list", [&] {
             QTest::mouseClick(list, Qt::LeftButton);
             ASSERT_TRUE(QTest::qWaitFor([&] { return list->view() && list->view()->isVisible(); }, 3000));
             const QString item = frame->CurrentView->Scale() == 150 ? QStringLiteral("100 %") : QStringLiteral("150 %");
             list->view()->setCurrentIndex(list->model()->index(list->findText(item), 0));
             QTest::keyClick(list->view(), Qt::Key_Return);
             ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 3000));
         }},
    };
    // (an amount, a name, and 91a in the frame of 91)
    for (const char* field : {"41", "12", "91"})
        for (const auto& [road, zoom] : zooms) {
            const std::string where = std::string(field) + " by " + road;
            manager->GoToField(QString::fromLatin1(field), QString());
            QApplication::processEvents();
            QPointer<QWidget> typed = QApplication::focusWidget();
            ASSERT_TRUE(typed && manager->IsEditorWidget(typed)) << where;
            QTest::keyClicks(typed, QStringLiteral("12"));
            // the "2" selected, as Shift+Left leaves it
            QTest::keyClick(typed, Qt::Key_Left, Qt::ShiftModifier);
            // the text and [the selection]
            const auto state = [&] {
                QString text;
                if (auto* memo = qobject_cast<QPlainTextEdit*>(typed.data()))
                    text = QStringLiteral("%1 [%2]").arg(memo->toPlainText(), memo->textCursor().selectedText());
                else if (auto* edit = qobject_cast<QLineEdit*>(typed.data()))
                    text = QStringLiteral("%1 [%2]").arg(edit->text(), edit->selectedText());
                return text.toStdString();
            };
            ASSERT_EQ(state(), "12 [2]") << where;
            const double before = frame->CurrentView->Scale();
            zoom();
            EXPECT_NE(frame->CurrentView->Scale(), before) << where;
            // (the list's pop-up gives the window its keyboard back through the event queue)
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == typed.data(); }, 3000))
                << where << ": the keyboard in " << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
            EXPECT_EQ(state(), "12 [2]") << where;
            QTest::keyClicks(typed, QStringLiteral("8"));
            EXPECT_EQ(state(), "18 []") << where;
            manager->StopEdit();
            // (the screenless platform leaves the window's activation with the closed pop-up,
            // where a window manager gives it back)
            frame->window()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(frame->window())) << where;
        }
}

TEST(FrameWindow, StatusBarAndHints)
{
    ViewSettingsReset reset;
    TFrame_FormulWindow frame;
    frame.Item(QStringLiteral("m_HideStatusbar"))->trigger();
    EXPECT_TRUE(frame.StatusBar()->isHidden());
    EXPECT_TRUE(ApliParams()->GetParam(QStringLiteral("StatBarHide")).toBool());
    frame.Item(QStringLiteral("m_HideStatusbar"))->trigger();
    EXPECT_FALSE(frame.StatusBar()->isHidden());
    frame.Item(QStringLiteral("b_FieldHint"))->trigger();
    EXPECT_FALSE(frame.FieldsHints());
    EXPECT_FALSE(frame.Item(QStringLiteral("m_FieldHint"))->isChecked());
    EXPECT_FALSE(ApliParams()->GetParam(QStringLiteral("FieldsHints")).toBool());
}

// A button shows its item as the item stands when the bar takes it: its name, its hint, its state.
TEST(ToolBars, ButtonsCarryTheirItems)
{
    ViewSettingsReset reset;
    TFrame_FormulWindow frame;
    int buttons = 0;
    for (const char* bar : {"tb_Buttons", "tb_GoToPage", "tb_GoToField", "tb_Scale"})
        for (QAction* item : frame.ToolBar(QString::fromLatin1(bar))->actions()) {
            auto* button = qobject_cast<QToolButton*>(frame.ToolBar(QString::fromLatin1(bar))->widgetForAction(item));
            if (!button)
                continue;
            ++buttons;
            const std::string name = item->objectName().toStdString();
            EXPECT_FALSE(item->objectName().isEmpty());
            EXPECT_EQ(button->objectName(), item->objectName()) << name;
            EXPECT_EQ(frame.Item(item->objectName()), item) << name;
            EXPECT_EQ(button->toolTip(), item->toolTip()) << name;
            EXPECT_EQ(button->statusTip(), item->statusTip()) << name;
            EXPECT_EQ(button->isEnabled(), item->isEnabled()) << name;
            EXPECT_EQ(button->isChecked(), item->isChecked()) << name;
        }
    EXPECT_EQ(buttons, 17);
    // a hint of its own, or the caption without its accelerator
    EXPECT_EQ(frame.Item(QStringLiteral("b_ZoomIn"))->toolTip(), QStringLiteral("Powiększa widok"));
    EXPECT_EQ(frame.Item(QStringLiteral("btn_New"))->toolTip(), QStringLiteral("Nowy formularz"));
    EXPECT_EQ(frame.Item(QStringLiteral("btn_New"))->statusTip(), QString());
    EXPECT_TRUE(frame.Item(QStringLiteral("b_FieldHint"))->isChecked());
}

TEST(ToolBars, MenuFloatingAndLayout)
{
    ViewSettingsReset reset;
    auto frame = std::make_unique<TFrame_FormulWindow>();
    frame->resize(900, 600);
    frame->show();
    QApplication::processEvents();
    QMenu* menu = frame->Menu(QStringLiteral("m_Toolbars"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuTexts(menu), (QStringList{QStringLiteral("Przyciski"), QStringLiteral("Strona"), QStringLiteral("Pole"),
                                            QStringLiteral("Skala"), QStringLiteral("-"), QStringLiteral("W osobnym oknie"),
                                            QStringLiteral("-"), QStringLiteral("Przywróć ustawienia standardowe")}));
    QToolBar* pages = frame->ToolBar(QStringLiteral("tb_GoToPage"));
    QToolBar* scale = frame->ToolBar(QStringLiteral("tb_Scale"));
    ASSERT_TRUE(pages && scale);

    // hidden from the menu
    QAction* pagesItem = menu->actions().at(1);
    EXPECT_TRUE(pagesItem->isChecked());
    pagesItem->trigger();
    EXPECT_TRUE(pages->isHidden());
    EXPECT_FALSE(pagesItem->isChecked());

    // "Skala" floats in a tool window and comes home when the window is closed
    frame->Item(QStringLiteral("m_Scale"))->trigger();
    TUniversalForm* window = frame->ControlBarManager()->WindowOf(scale);
    ASSERT_TRUE(window && window->Active());
    EXPECT_EQ(scale->window(), window->Window());
    EXPECT_TRUE(window->Window()->windowFlags() & Qt::Tool);
    window->Window()->setGeometry(100, 120, 300, 60);
    window->Window()->close();
    QApplication::processEvents();
    EXPECT_FALSE(window->Active());
    EXPECT_EQ(scale->parentWidget(), frame->ControlBar());
    EXPECT_EQ(frame->ControlBar()->toolBarArea(scale), Qt::TopToolBarArea);
    EXPECT_TRUE(scale->isVisibleTo(frame.get()));
    EXPECT_EQ(window->FormBounds().topLeft(), QPoint(100, 120));

    // the layout goes with the window and comes back with the next one
    frame->ControlBarManager()->SaveParams();
    frame.reset();
    auto next = std::make_unique<TFrame_FormulWindow>();
    next->ControlBarManager()->LoadParams();
    EXPECT_TRUE(next->ToolBar(QStringLiteral("tb_GoToPage"))->isHidden());
    EXPECT_FALSE(next->ToolBar(QStringLiteral("tb_Scale"))->isHidden());
}

// The tool bars' selectors measure as boxes that adjust to their minimum contents length with
// an icon, and make their drop-down lists only when they first drop down.
TEST(ToolBars, SelectorsMeasureByTheirContentsLengthAndMakeTheirListsLate)
{
    for (int length : {3, 8, 12})
        for (bool editable : {false, true})
            for (int points : {8, 15}) {
                QFont font;
                font.setPointSize(points);
                TToolBarComboBox ours;
                QComboBox qts;
                // a measure kept from before follows every change
                (void)ours.sizeHint();
                for (QComboBox* box : {static_cast<QComboBox*>(&ours), &qts}) {
                    box->setFont(font);
                    box->setEditable(editable);
                    box->setMinimumContentsLength(length);
                    box->addItems({QStringLiteral("Dopasuj"), QStringLiteral("100 %"), QStringLiteral("Strona 12 / 14 z załącznikami")});
                }
                qts.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
                EXPECT_EQ(ours.sizeHint(), qts.sizeHint()) << length << " " << editable << " " << points;
                EXPECT_EQ(ours.minimumSizeHint(), qts.minimumSizeHint()) << length << " " << editable << " " << points;
                for (QComboBox* box : {static_cast<QComboBox*>(&ours), &qts}) {
                    box->setIconSize(QSize(24, 24));
                    box->setPlaceholderText(QStringLiteral("Wybierz stronę z listy"));
                }
                EXPECT_EQ(ours.sizeHint(), qts.sizeHint()) << length << " " << editable << " " << points;
            }
    TFrame_FormulWindow frame;
    auto* scale = frame.findChild<QComboBox*>(QStringLiteral("l_Scale"));
    ASSERT_NE(scale, nullptr);
    for (const char* name : {"l_Pages", "l_Scale"})
        EXPECT_EQ(frame.findChild<QComboBox*>(QString::fromLatin1(name))->findChild<QAbstractItemView*>(), nullptr) << name;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    scale->showPopup();
    ASSERT_NE(scale->findChild<QAbstractItemView*>(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return scale->view()->isVisible(); }, 3000));
    EXPECT_EQ(scale->view()->model()->rowCount(), scale->count());
    scale->hidePopup();
}

// A box editable from its first use stands for the box made editable at once: measured and
// drawn alike while it waits (disabled, as the go-to box starts), and the same box once enabled
// or first used, with its line edit handed over once.
TEST(ToolBars, BoxEditableFromItsFirstUseIsTheEditableBox)
{
    QToolBar bar;
    TToolBarComboBox ours(&bar);
    QComboBox qts(&bar);
    QList<QLineEdit*> handed;
    ours.SetEditableAtFirstUse([&](QLineEdit* Edit) { handed.append(Edit); });
    qts.setEditable(true);
    qts.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (QComboBox* box : {static_cast<QComboBox*>(&ours), &qts}) {
        box->setMinimumContentsLength(12);
        box->setEnabled(false);
    }
    EXPECT_EQ(ours.lineEdit(), nullptr);
    EXPECT_EQ(ours.findChild<QAbstractItemView*>(), nullptr);
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_EQ(ours.sizeHint(), qts.sizeHint());
    for (QComboBox* box : {static_cast<QComboBox*>(&ours), &qts})
        box->resize(qts.sizeHint());
    EXPECT_EQ(ours.grab().toImage(), qts.grab().toImage());

    ours.setEnabled(true);
    qts.setEnabled(true);
    ASSERT_NE(ours.lineEdit(), nullptr);
    EXPECT_TRUE(ours.isEditable());
    EXPECT_EQ(handed, QList<QLineEdit*>{ours.lineEdit()});
    EXPECT_EQ(ours.sizeHint(), qts.sizeHint());
    EXPECT_EQ(ours.view()->verticalScrollBarPolicy(), qts.view()->verticalScrollBarPolicy());
    EXPECT_EQ(ours.completer() != nullptr, qts.completer() != nullptr);
    ours.setEnabled(false);
    ours.setEnabled(true);
    EXPECT_EQ(handed.size(), 1);

    // a box enabled all along becomes editable at its first key
    TToolBarComboBox early(&bar);
    early.SetEditableAtFirstUse(nullptr);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QApplication::sendEvent(&early, &key);
    ASSERT_NE(early.lineEdit(), nullptr);
    EXPECT_EQ(early.currentText(), QStringLiteral("5"));

    // the window's go-to box waits so until its first use
    TFrame_FormulWindow frame;
    auto* fields = frame.findChild<QComboBox*>(QStringLiteral("l_Fields"));
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->lineEdit(), nullptr);
    EXPECT_EQ(fields->findChild<QAbstractItemView*>(), nullptr);
}

TEST(ToolBars, BadStoredLayoutsGiveTheDesignLayout)
{
    ViewSettingsReset reset;
    struct Case {
        const char* Key;
        QVariant Value;
    };
    const std::vector<Case> cases = {
        {"State", QStringLiteral("not base64 at all !!")},
        {"State", QString::fromLatin1(QByteArray("\x00\x00\x00\xff garbage", 12).toBase64())},
        {"uf_tb_Scale_FW", QStringLiteral("x")},
        {"tb_Scale_W", -40},
        {"RestoreSTD", true},
        // the place of the floating bar: itself, a widget that is no bar, a bar of no such name
        {"uf_tb_Scale_N", QStringLiteral("tb_Scale")},
        {"uf_tb_Scale_N", QStringLiteral("l_Fields")},
        {"uf_tb_Scale_N", QStringLiteral("tb_\x01 Skala")},
    };
    for (const Case& c : cases) {
        {
            // a layout with "Strona" hidden, then damaged
            TFrame_FormulWindow frame;
            frame.ToolBar(QStringLiteral("tb_GoToPage"))->setVisible(false);
            frame.ControlBarManager()->SaveParams();
        }
        ApliParams()->SetSectionValue(QStringLiteral("WindowParam"), QString::fromLatin1(c.Key), c.Value);
        ApliParams()->SetSectionValue(QStringLiteral("WindowParam"), QStringLiteral("uf_tb_Scale_A"), true);
        TFrame_FormulWindow frame;
        frame.ControlBarManager()->LoadParams();
        QToolBar* scale = frame.ToolBar(QStringLiteral("tb_Scale"));
        if (std::string(c.Key) == "RestoreSTD") {
            EXPECT_FALSE(frame.ToolBar(QStringLiteral("tb_GoToPage"))->isHidden());
            EXPECT_FALSE(frame.ControlBarManager()->WindowOf(scale)->Active());
            EXPECT_FALSE(ApliParams()->GetSectionValue(QStringLiteral("WindowParam"), QStringLiteral("RestoreSTD")).toBool());
        } else {
            EXPECT_GT(scale->width(), 0) << c.Key;
        }
        frame.ControlBarManager()->WindowOf(scale)->SetActive(false);
        EXPECT_EQ(scale->parentWidget(), frame.ControlBar()) << c.Key;
        EXPECT_NE(frame.ControlBar()->toolBarArea(scale), Qt::NoToolBarArea) << c.Key;
        ApliParams()->SetSectionValue(QStringLiteral("WindowParam"), QStringLiteral("uf_tb_Scale_A"), false);
        ApliParams()->SetSectionValue(QStringLiteral("WindowParam"), QStringLiteral("uf_tb_Scale_N"), QString());
    }
}

// The go-to box's window left open comes back at the next start, and closed then the box goes
// back to its place in its row, between the page bar and the zoom bar, as it does when the
// window was opened in the same run (it went to the row's end, after the zoom list, until the
// program started again).
TEST(ToolBars, ABarFloatingAtStartGoesBackToItsPlaceInTheRow)
{
    ViewSettingsReset reset;
    const auto order = [](TFrame_FormulWindow* Frame) {
        QList<QToolBar*> bars;
        for (const char* name : {"tb_Buttons", "tb_GoToPage", "tb_GoToField", "tb_Scale"})
            bars << Frame->ToolBar(QString::fromLatin1(name));
        QMainWindow* host = Frame->ControlBar();
        host->layout()->activate();
        QStringList row;
        std::sort(bars.begin(), bars.end(), [](QToolBar* A, QToolBar* B) { return A->x() < B->x(); });
        for (QToolBar* bar : bars)
            if (bar->parentWidget() == host && host->toolBarArea(bar) == Qt::TopToolBarArea)
                row << bar->objectName();
        return row.join(QLatin1Char(' '));
    };
    const QString design = QStringLiteral("tb_Buttons tb_GoToPage tb_GoToField tb_Scale");
    {
        auto window = std::unique_ptr<TForm_FormWindow>(CreateFormWindow());
        window->resize(1200, 600);
        window->show();
        QApplication::processEvents();
        TFrame_FormulWindow* frame = window->FormulWindowFrame();
        ASSERT_EQ(order(frame), design);
        frame->ControlBarManager()->ShowToolBarWindow(frame->ToolBar(QStringLiteral("tb_GoToField")));
        ASSERT_TRUE(frame->ControlBarManager()->WindowOf(frame->ToolBar(QStringLiteral("tb_GoToField")))->Active());
        frame->ControlBarManager()->SaveParams();
    }
    // the next start: the window comes back with the document window, and is closed
    auto window = std::unique_ptr<TForm_FormWindow>(CreateFormWindow());
    window->resize(1200, 600);
    window->show();
    QApplication::processEvents();
    TFrame_FormulWindow* frame = window->FormulWindowFrame();
    TUniversalForm* floating = frame->ControlBarManager()->WindowOf(frame->ToolBar(QStringLiteral("tb_GoToField")));
    ASSERT_TRUE(floating->Active());
    floating->Window()->close();
    QApplication::processEvents();
    EXPECT_FALSE(floating->Active());
    EXPECT_EQ(order(frame), design);
}

// A window without documents goes on the screen before its strip is made (its start panel
// covers the strip); the strip is made once the window is up, with its stored side and size
// and its menu items set, and is the same one from then on.
TEST(Miniatures, AWindowWithoutDocumentsMakesItsStripOnceItIsUp)
{
    ViewSettingsReset reset;
    ApliParams()->SetParam(QStringLiteral("IconsPos"), 3);
    ApliParams()->SetParam(QStringLiteral("IconsWidth"), 120);
    TFrame_FormulWindow frame;
    frame.resize(900, 600);
    // as a document window does: its settings are read as it is shown
    TLoadViewSettingsOnShow load(&frame);
    frame.show();
    EXPECT_EQ(frame.findChild<QDockWidget*>(QStringLiteral("p_Icon")), nullptr) << "made before the window is up";
    frame.FillDocumentTree();
    EXPECT_EQ(frame.findChild<QDockWidget*>(QStringLiteral("p_Icon")), nullptr) << "made for an empty tree";
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.findChild<QDockWidget*>(QStringLiteral("p_Icon")) != nullptr; }, 3000));
    QDockWidget* strip = frame.findChild<QDockWidget*>(QStringLiteral("p_Icon"));
    EXPECT_EQ(frame.IconsPanel(), strip);
    EXPECT_EQ(frame.ControlBar()->dockWidgetArea(strip), Qt::RightDockWidgetArea);
    EXPECT_TRUE(frame.Item(QStringLiteral("m_IconRight"))->isChecked());
    EXPECT_TRUE(frame.Item(QStringLiteral("m_Icons"))->isChecked());
    EXPECT_FALSE(strip->isHidden());
    // the tree asked for before is there, empty, as in a strip made with the window
    EXPECT_FALSE(frame.TreePanel()->isHidden());
    EXPECT_EQ(frame.DocumentTree()->topLevelItemCount(), 0);
    QApplication::processEvents();
    EXPECT_EQ(strip->width(), 120);
    // shown again: the same strip takes the settings
    frame.hide();
    ApliParams()->SetParam(QStringLiteral("IconsPos"), 1);
    frame.show();
    EXPECT_EQ(frame.IconsPanel(), strip);
    EXPECT_EQ(frame.ControlBar()->dockWidgetArea(strip), Qt::LeftDockWidgetArea);
}

TEST(Miniatures, PositionsVisibilityAndFloatingBounds)
{
    ViewSettingsReset reset;
    TOpenedPit37Set opened;
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    QMainWindow* bar = frame->ControlBar();
    QDockWidget* strip = frame->IconsPanel();
    // the stored position, with the values that are none
    struct Pos {
        int Stored;
        Qt::DockWidgetArea Area;
        TPagesArrange Arrange;
        int Distance;
    };
    for (const Pos& p : {Pos{0, Qt::LeftDockWidgetArea, pa_TopToDown, 15}, Pos{2, Qt::TopDockWidgetArea, pa_LeftToRight, 10},
                         Pos{3, Qt::RightDockWidgetArea, pa_TopToDown, 15}, Pos{4, Qt::BottomDockWidgetArea, pa_LeftToRight, 10},
                         Pos{7, Qt::LeftDockWidgetArea, pa_TopToDown, 15}, Pos{-1, Qt::LeftDockWidgetArea, pa_TopToDown, 15}}) {
        ApliParams()->SetParam(QStringLiteral("IconsPos"), p.Stored);
        frame->LoadViewSettings();
        EXPECT_EQ(bar->dockWidgetArea(strip), p.Area) << p.Stored;
        EXPECT_EQ(frame->IconWindow()->PagesArrange(), p.Arrange) << p.Stored;
        EXPECT_EQ(frame->IconWindow()->DistancePanels, p.Distance) << p.Stored;
    }
    QApplication::processEvents();
    // shown: the miniatures are of the current document, the visible part of page 1 framed
    EXPECT_TRUE(frame->IconsVisible());
    EXPECT_EQ(frame->IconWindow()->FormulData(), frame->CurrentData);
    EXPECT_EQ(frame->IconWindow()->Panels().Count(), 4);
    // hidden from the menu: written, and no document shown
    frame->Item(QStringLiteral("m_Icons"))->trigger();
    EXPECT_FALSE(frame->IconsVisible());
    EXPECT_FALSE(ApliParams()->GetParam(QStringLiteral("IconsVisible")).toBool());
    EXPECT_EQ(frame->IconWindow()->FormulData(), nullptr);
    frame->Item(QStringLiteral("b_Icons"))->trigger();
    EXPECT_TRUE(frame->IconsVisible());

    // floating at the stored bounds; damaged bounds leave the default place
    for (const char* stored : {"FL=100,FT=120,FW=300,FH=500", "FL=1,FT=1,FW=x,FH=0", "garbage"}) {
        ApliParams()->SetParam(QStringLiteral("IconsForm"), QString::fromLatin1(stored));
        frame->Item(QStringLiteral("m_ToWindow"))->trigger();
        EXPECT_TRUE(strip->isFloating()) << stored;
        EXPECT_TRUE(frame->IconsInWindow());
        if (std::string(stored).starts_with("FL=100"))
            EXPECT_EQ(strip->geometry(), QRect(100, 120, 300, 500));
        strip->setGeometry(140, 160, 200, 400);
        frame->UpdateMiniatures();
        frame->Item(QStringLiteral("m_ToWindow"))->trigger();
        EXPECT_FALSE(strip->isFloating());
        EXPECT_EQ(ApliParams()->GetParam(QStringLiteral("IconsForm")).toString(), QStringLiteral("FL=140,FT=160,FW=200,FH=400"));
        EXPECT_FALSE(ApliParams()->GetParam(QStringLiteral("IconsInForm")).toBool());
    }
}

// The strip's pop-up and the drop-down of its tool bar button hold the items of "Widok /
// Miniaturki" (or items running their commands) and follow the strip between docked and
// floating; each item changes the strip and its setting as the menu's item does.
TEST(Miniatures, PopupMenusAndTheButtonsDropDownFollowTheStrip)
{
    ViewSettingsReset reset;
    TOpenedPit37Set opened;
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    QApplication::processEvents();
    QDockWidget* strip = frame->IconsPanel();
    QMenu* docked = frame->Menu(QStringLiteral("PopupIconMenu"));
    QMenu* floating = frame->Menu(QStringLiteral("PopupIconWindowMenu"));
    ASSERT_TRUE(docked && floating);
    EXPECT_EQ(menuTexts(docked), (QStringList{QStringLiteral("Ukryj"), QStringLiteral("-"), QStringLiteral("Z lewej"),
                                              QStringLiteral("U góry"), QStringLiteral("Z prawej"), QStringLiteral("U dołu"),
                                              QStringLiteral("-"), QStringLiteral("W osobnym oknie")}));
    EXPECT_EQ(menuTexts(floating), (QStringList{QStringLiteral("Ukryj"), QStringLiteral("-"), QStringLiteral("Pionowo"),
                                                QStringLiteral("Poziomo"), QStringLiteral("-"), QStringLiteral("Razem z formularzem")}));
    // the sides are the view menu's own items
    EXPECT_EQ(frame->Item(QStringLiteral("pmIcon_bottom")), frame->Item(QStringLiteral("m_IconBottom")));
    EXPECT_TRUE(frame->Menu(QStringLiteral("m_IconsMenu"))->actions().contains(frame->Item(QStringLiteral("pmIcon_Top"))));
    auto* button = frame->findChild<QToolButton*>(QStringLiteral("b_Icons"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    const auto dropDown = [&] { return frame->Item(QStringLiteral("b_Icons"))->menu(); };
    EXPECT_EQ(dropDown(), docked);
    // a right click on a miniature opens the pop-up of the strip's state
    const auto rightClick = [&](QMenu* Expected) {
        QWidget* mini = frame->IconWindow()->Panels().Count() ? frame->IconWindow()->Panels().GetPanel(0) : nullptr;
        ASSERT_NE(mini, nullptr);
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), mini->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(mini, &click);
        EXPECT_TRUE(Expected->isVisible());
        EXPECT_EQ(frame->IconsPopupMenu(), Expected);
        Expected->close();
    };
    rightClick(docked);

    const auto setting = [](const char* Name) { return ApliParams()->GetParam(QString::fromLatin1(Name)); };
    frame->Item(QStringLiteral("pmIcon_Top"))->trigger();
    EXPECT_EQ(frame->ControlBar()->dockWidgetArea(strip), Qt::TopDockWidgetArea);
    EXPECT_EQ(setting("IconsPos").toInt(), 2);
    EXPECT_TRUE(frame->Item(QStringLiteral("pm_Landscape"))->isChecked());
    EXPECT_FALSE(frame->Item(QStringLiteral("m_IconLeft"))->isChecked());

    frame->Item(QStringLiteral("pm_IconsHide0"))->trigger();
    EXPECT_FALSE(frame->IconsVisible());
    EXPECT_FALSE(setting("IconsVisible").toBool());
    EXPECT_FALSE(frame->Item(QStringLiteral("m_Icons"))->isChecked());
    EXPECT_FALSE(frame->Item(QStringLiteral("b_Icons"))->isChecked());
    EXPECT_TRUE(frame->Item(QStringLiteral("pm_IconsHide1"))->isChecked());

    // "W osobnym oknie" of the pop-up shows the hidden strip in its window
    frame->Item(QStringLiteral("pm_ToWindow"))->trigger();
    EXPECT_TRUE(frame->IconsVisible());
    EXPECT_TRUE(strip->isFloating());
    EXPECT_TRUE(setting("IconsInForm").toBool());
    EXPECT_TRUE(setting("IconsVisible").toBool());
    EXPECT_TRUE(frame->Item(QStringLiteral("m_ToWindow"))->isChecked());
    EXPECT_FALSE(frame->Item(QStringLiteral("pm_IconsHide1"))->isChecked());
    EXPECT_EQ(dropDown(), floating);
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    QApplication::processEvents();
    rightClick(floating);

    EXPECT_TRUE(strip->windowTitle().startsWith(QStringLiteral("Miniaturki - "))) << strip->windowTitle().toStdString();

    // upright: the left side's command; the lying window turns, and a strip longer than the
    // screen is high stays on the screen
    const QRect screen = strip->screen()->availableGeometry();
    strip->resize(screen.height() * 2, 120);
    frame->Item(QStringLiteral("pm_Portrait"))->trigger();
    EXPECT_EQ(setting("IconsPos").toInt(), 1);
    EXPECT_TRUE(frame->Item(QStringLiteral("m_IconLeft"))->isChecked());
    EXPECT_GT(strip->height(), strip->width());
    EXPECT_TRUE(screen.contains(strip->frameGeometry())) << strip->frameGeometry().height();

    frame->Item(QStringLiteral("pm_IconsInFormul"))->trigger();
    EXPECT_FALSE(strip->isFloating());
    EXPECT_EQ(strip->windowTitle(), QStringLiteral("Miniaturki"));
    EXPECT_FALSE(setting("IconsInForm").toBool());
    EXPECT_EQ(dropDown(), docked);
    EXPECT_EQ(frame->ControlBar()->dockWidgetArea(strip), Qt::LeftDockWidgetArea);
}

// The strip's size across it and the tree's height come back from the settings, within the
// strip's limit of 200; dragging the strip's edge or the tree's splitter writes them, hiding
// and showing keeps them; the tree's "+ / -" button is the tool bar's "btn_Add".
TEST(Miniatures, RememberedSizesAndTheTreesButton)
{
    ViewSettingsReset reset;
    TOpenedPit37Set opened;
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    QDockWidget* strip = frame->IconsPanel();
    const auto setting = [](const char* Name) { return ApliParams()->GetParam(QString::fromLatin1(Name)).toInt(); };
    const auto across = [&] { return frame->IconsPos() % 2 ? strip->width() : strip->height(); };
    struct Stored {
        int Pos, Width, Height, Across;
    };
    for (const Stored& c : {Stored{1, 130, 90, 130}, Stored{2, 130, 90, 90}, Stored{3, 110, 300, 110}, Stored{4, 130, 150, 150},
                            Stored{1, 500, 90, 200}, Stored{2, 130, 421, 200}}) {
        ApliParams()->SetParam(QStringLiteral("IconsPos"), c.Pos);
        ApliParams()->SetParam(QStringLiteral("IconsWidth"), c.Width);
        ApliParams()->SetParam(QStringLiteral("IconsHeight"), c.Height);
        frame->LoadViewSettings();
        QApplication::processEvents();
        EXPECT_EQ(across(), c.Across) << c.Pos << " " << c.Width << "x" << c.Height;
    }
    ApliParams()->SetParam(QStringLiteral("IconsPos"), 1);
    ApliParams()->SetParam(QStringLiteral("IconsWidth"), 150);
    ApliParams()->SetParam(QStringLiteral("TreeHeight"), 60);
    frame->LoadViewSettings();
    QApplication::processEvents();
    ASSERT_TRUE(frame->TreePanel()->isVisible());
    EXPECT_EQ(frame->TreePanel()->height(), 60);
    EXPECT_EQ(strip->width(), 150);

    // dragging the strip's edge 30 pixels to the right
    QMainWindow* bar = frame->ControlBar();
    const auto mouse = [bar](QEvent::Type Type, QPoint At) {
        const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(Type, At, bar->mapToGlobal(At), button,
                      Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &e);
        // the control bar moves its edge on a timer
        QApplication::processEvents();
    };
    const QPoint edge(strip->geometry().right() + 2, strip->geometry().center().y());
    mouse(QEvent::MouseButtonPress, edge);
    mouse(QEvent::MouseMove, edge + QPoint(15, 0));
    mouse(QEvent::MouseMove, edge + QPoint(30, 0));
    mouse(QEvent::MouseButtonRelease, edge + QPoint(30, 0));
    EXPECT_EQ(strip->width(), 180);
    QTRY_COMPARE(setting("IconsWidth"), 180);
    EXPECT_EQ(setting("IconsHeight"), strip->height());
    EXPECT_EQ(frame->IconsWidth(), 180);
    EXPECT_TRUE(ApliParams()->GetParam(QStringLiteral("IconsVisible")).toBool());
    // hidden and shown again: the same width
    frame->Item(QStringLiteral("m_Icons"))->trigger();
    EXPECT_FALSE(frame->IconsVisible());
    frame->Item(QStringLiteral("m_Icons"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(strip->width(), 180);

    // the tree's splitter 25 pixels down
    auto* split = frame->TreePanel()->parentWidget();
    QWidget* handle = static_cast<QSplitter*>(split)->handle(1);
    const QPoint mid = handle->rect().center();
    const int treeHeight = frame->TreePanel()->height();
    QTest::mousePress(handle, Qt::LeftButton, {}, mid);
    QTest::mouseMove(handle, mid + QPoint(0, 25));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, mid + QPoint(0, 25));
    EXPECT_EQ(frame->TreePanel()->height(), treeHeight + 25);
    EXPECT_EQ(setting("TreeHeight"), treeHeight + 25);

    // "+ / -" runs whatever "btn_Add" is bound to, and is enabled with it
    auto* plusMinus = frame->TreePanel()->findChild<QToolButton*>(QStringLiteral("SpeedButton1"));
    ASSERT_NE(plusMinus, nullptr);
    EXPECT_EQ(plusMinus->text(), QStringLiteral("+ / -"));
    QAction* add = frame->Item(QStringLiteral("btn_Add"));
    QObject::disconnect(add, &QAction::triggered, nullptr, nullptr);
    int runs = 0;
    QObject::connect(add, &QAction::triggered, frame, [&runs] { ++runs; });
    QTest::mouseClick(plusMinus, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    add->setEnabled(false);
    EXPECT_FALSE(plusMinus->isEnabled());
    add->setEnabled(true);
    EXPECT_TRUE(plusMinus->isEnabled());
}

TEST(Miniatures, ClickArithmeticAndTreeOrder)
{
    ViewSettingsReset reset;
    // the point moves 10 % away from the page's centre
    struct Case {
        QPoint Logical;
        int W, H;
        QPoint Target;
    };
    for (const Case& c : {Case{{100, 200}, 1000, 2000, {60, 120}}, Case{{500, 1000}, 1000, 2000, {500, 1000}},
                          Case{{1000, 2000}, 1000, 2000, {1050, 2100}}, Case{{0, 0}, 0, 0, {0, 0}}})
        EXPECT_EQ(TFrame_FormulWindow::MiniatureTarget(c.Logical, c.W, c.H), c.Target);

    TOpenedPit37Set opened;
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    TFormulData* pit37 = frame->CurrentData;
    const std::vector<TFormulData*> pito = addPitO(frame, 2, pit37);
    ASSERT_EQ(pito.size(), 2u);
    TFormulData* pitd = frame->LoadDefinition(QStringLiteral("PITD_22A.KVDDef"), nullptr, {.Add = true, .Show = true});
    ASSERT_NE(pitd, nullptr);
    frame->CalcManager().ConnectToMainForm(pitd, pitd->GetAlias(), pit37, false);
    frame->RefreshDocumentCaptions();
    frame->UpdateTabCaptions();
    QTreeWidget* tree = frame->DocumentTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QStringList children;
    for (int i = 0; i < root->childCount(); ++i)
        children << root->child(i)->text(0);
    // attachments by form symbol, those of one form the later caption first
    ASSERT_EQ(children.size(), 3);
    EXPECT_TRUE(children.at(0).contains(QStringLiteral("PIT/D"))) << children.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(children.at(1).startsWith(QStringLiteral("[2]"))) << children.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(children.at(2).startsWith(QStringLiteral("[1]")));
    // a click on a node selects its tab
    tree->itemClicked(root->child(0), 0);
    EXPECT_EQ(frame->CurrentData, pitd);

    // a click on page 3's miniature shows page 3 in the view
    frame->TabControl()->setCurrentIndex(0);
    QApplication::processEvents();
    TFormulPanel* mini = frame->IconWindow()->FindPagePanel(3);
    ASSERT_NE(mini, nullptr);
    const QPoint centre = mini->geometry().center() - frame->IconWindow()->ScrollPos();
    QTest::mouseClick(frame->IconWindow()->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(frame->CurrentView->GetCurrentPage(), 3);
}

TEST(FrameDialogs, CustomScaleAsksTheScaleDialog)
{
    ViewSettingsReset reset;
    TOpenedPit37Set opened;
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    TFormulScrollBox* view = frame->CurrentView;
    ASSERT_EQ(view->Scale(), TFormulScrollBox::Fit);
    struct Answer {
        int Result;
        double Value;
        double Scale;  // the view's afterwards
    };
    // cancelled: nothing changes; the value typed and Enter, as OK: the view, the item and the
    // setting take the value
    for (const Answer& a : {Answer{QDialog::Rejected, 250, TFormulScrollBox::Fit}, Answer{QDialog::Accepted, 175, 175}}) {
        int asked = 0;
        SetDialogRunner([&](QDialog& D) {
            auto* dialog = dynamic_cast<TForm_Scale*>(&D);
            if (!dialog)
                return int(QDialog::Rejected);
            ++asked;
            if (a.Result == QDialog::Rejected) {
                dialog->e_Scale->SetValue(a.Value);
                return a.Result;
            }
            QLineEdit* edit = dialog->e_Scale->Edit;
            edit->setFocus();
            edit->setSelection(0, int(edit->text().size()) - 2);  // the number, not " %"
            QTest::keyClicks(edit, QString::number(a.Value));
            QTest::keyClick(edit, Qt::Key_Return);
            return D.result();
        });
        frame->ScaleCombo()->setCurrentIndex(1);
        frame->l_ScaleClick();
        SetDialogRunner({});
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(view->Scale(), a.Scale);
    }
    EXPECT_EQ(frame->UserScale, 175);
    EXPECT_EQ(ApliParams()->GetParam(QStringLiteral("UserScale")).toDouble(), 175);
    EXPECT_EQ(frame->ScaleCombo()->itemText(1), QStringLiteral("175,0 %"));
}

TEST(FrameDialogs, ErrorPanelUnderThePagesAndItsJump)
{
    ViewSettingsReset reset;
    RegisterAllTaxUnits();
    InitFieldEditing();
    TOpenedPit37Set opened;
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    frame->CurrentView->setFocus();
    TFormulErrPanel* panel = frame->ErrPanel();
    EXPECT_EQ(panel->FormulData(), frame->CurrentData);
    panel->RefreshErrors();
    QTest::qWait(150);
    const int rows = panel->ListBox()->model()->rowCount();
    // the fixture leaves the taxpayer's name empty: the panel has lines and shows
    EXPECT_GT(rows, 0);
    EXPECT_EQ(frame->ErrPanelSlot()->isVisible(), rows > 0);
    EXPECT_TRUE(frame->ErrPanelSlot()->isAncestorOf(panel));

    // a line's jump: the frame of the field's document opens the field, also from another tab
    addAttachments(frame);
    frame->TabControl()->setCurrentIndex(2);
    TFormulData* pit37 = frame->TabDocument(0);
    TFormulField* field = pit37->Fields().FindField(QStringLiteral("11"), QString(), {.FirstSub = true});
    ASSERT_NE(field, nullptr);
    frame->CurrentView->setFocus();
    TFrame_FormulWindow::GoToErrorObject(false, {QVariant::fromValue(field), QVariant::fromValue(field)});
    EXPECT_EQ(frame->CurrentData, pit37);
    QApplication::processEvents();
    EXPECT_EQ(frame->CurrentEditManager->GetEditedField(), field);
    // a set flag or a lone element does nothing
    frame->CurrentEditManager->StopEdit();
    frame->TabControl()->setCurrentIndex(1);
    TFrame_FormulWindow::GoToErrorObject(true, {QVariant::fromValue(field), QVariant::fromValue(field)});
    TFrame_FormulWindow::GoToErrorObject(false, {QVariant::fromValue(field)});
    TFrame_FormulWindow::GoToErrorObject(false, {QVariant::fromValue(field), QVariant()});
    EXPECT_EQ(frame->SelectedTab(), 1);
    // raised by a field editor: that editor's view is selected and its manager opens the field
    TFormulEditManager* manager = frame->DocumentEditManager(pit37);
    TFrame_FormulWindow::GoToErrorObject(false, {QVariant::fromValue(field), QVariant::fromValue(static_cast<QObject*>(manager))});
    QApplication::processEvents();
    EXPECT_EQ(frame->CurrentData, pit37);
    EXPECT_EQ(manager->GetEditedField(), field);
}

TEST(FrameDialogs, ErrorPanelMadeAtFirstUseKeepsItsPlaceInTheTabChain)
{
    ViewSettingsReset reset;
    TFrame_FormulWindow frame;
    frame.show();
    // a window without documents has nothing to list: its panel is made when first asked for
    EXPECT_EQ(frame.ErrPanelIfMade(), nullptr);
    TFormulErrPanel* panel = frame.ErrPanel();
    ASSERT_EQ(frame.ErrPanelIfMade(), panel);
    EXPECT_TRUE(frame.ErrPanelSlot()->isAncestorOf(panel));
    // Tab reaches the error list where it did with a panel made with the window: below the
    // pages, before the tool bars' selectors made after it
    QList<QWidget*> chain;
    for (QWidget* w = frame.nextInFocusChain(); w != &frame; w = w->nextInFocusChain())
        chain.append(w);
    const qsizetype list = chain.indexOf(panel->ListBox());
    ASSERT_GE(list, 0);
    EXPECT_LT(list, chain.indexOf(frame.ScaleCombo()));
    EXPECT_GT(list, chain.indexOf(frame.TabControl()));
}

TEST(FrameWindow, HelpMenuOpensTheProgramHelpAndTellsWhatIsMissing)
{
    ViewSettingsReset reset;
    ScriptedUi ui;
    TFrame_FormulWindow frame;
    frame.UpdateMenus();
    QAction* programHelp = frame.Item(QStringLiteral("m_Help"));
    QAction* history = frame.Item(QStringLiteral("menu_HistAppl"));
    ASSERT_TRUE(programHelp && history);
    EXPECT_TRUE(programHelp->isEnabled());
    programHelp->trigger();
    EXPECT_NE(FindHTMLWindow(ProgramHelpArchive()), nullptr);
    EXPECT_TRUE(ui->shown.empty());
    // the test program has no update history beside it
    history->trigger();
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Nie ma dostępnej historii aktualizacji."));
    DoneHelpWindows();
}

TEST(FrameDialogs, AttachToMainDocumentThroughTheChooser)
{
    ViewSettingsReset reset;
    ScriptedUi ui;
    TOpenedPit37Set opened;
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    TFormulData* pit37 = frame->CurrentData;
    const std::vector<TFormulData*> pito = addPitO(frame, 2, nullptr);
    ASSERT_EQ(pito.size(), 2u);
    QStringList slotNames;
    pit37->GetAliases().GetAliasesOfSymbol(pito[0]->FormSymbol, &slotNames);
    ASSERT_GE(slotNames.size(), 1);

    // no document that takes the attachment: only the notice
    {
        TForm_SelectMainData chooser;
        chooser.SetCandidates({pit37});
        chooser.SetAttachment(pit37);
        EXPECT_EQ(chooser.MainDataListBox->count(), 0);
        EXPECT_FALSE(chooser.PanelInfo1->isHidden());
    }

    // the one possible main document is chosen at once; a slot taken is marked and cannot be checked
    struct Seen {
        int Mains = -1;
        bool Selected = false;
        QStringList Items;
        QList<bool> Enabled, Checked;
    };
    const auto choose = [&](TFormulData* Attachment, int Slot, Seen& S) {
        ASSERT_TRUE(frame->SelectDocumentTab(Attachment));
        SetDialogRunner([&](QDialog& D) {
            auto* chooser = dynamic_cast<TForm_SelectMainData*>(&D);
            if (!chooser)
                return int(QDialog::Rejected);
            S.Mains = chooser->MainDataListBox->count();
            S.Selected = chooser->SelectedMainData() == pit37;
            for (int i = 0; i < chooser->AliasListBox->count(); ++i) {
                QListWidgetItem* item = chooser->AliasListBox->item(i);
                S.Items << item->text();
                S.Enabled << bool(item->flags() & Qt::ItemIsUserCheckable);
                S.Checked << (item->checkState() == Qt::Checked);
            }
            if (Slot >= 0)
                chooser->AliasListBox->item(Slot)->setCheckState(Qt::Checked);
            shot(chooser, Slot == 0 ? "issue-24-chooser.png" : "issue-24-chooser-taken.png");
            return int(QDialog::Accepted);
        });
        frame->UpdateMenus();
        EXPECT_TRUE(enabled(frame, "menu_ConnectToMainForm"));
        frame->Item(QStringLiteral("menu_ConnectToMainForm"))->trigger();
        SetDialogRunner({});
    };
    Seen first;
    choose(pito[0], 0, first);
    EXPECT_EQ(first.Mains, 1);
    EXPECT_TRUE(first.Selected);
    ASSERT_EQ(first.Items.size(), slotNames.size());
    EXPECT_EQ(first.Items.at(0), pit37->GetAliases().GetDescription(slotNames.at(0)));
    EXPECT_EQ(first.Checked.at(0), slotNames.size() == 1);
    ASSERT_EQ(pito[0]->MainDataCount(), 1);
    EXPECT_EQ(pito[0]->GetMainData(0), pit37);
    EXPECT_EQ(pito[0]->Alias(), slotNames.at(0));
    // the attachment's tab follows its main document's
    EXPECT_EQ(frame->TabDocument(0), pit37);
    EXPECT_EQ(frame->TabDocument(1), pito[0]);

    Seen second;
    choose(pito[1], slotNames.size() > 1 ? 1 : -1, second);
    ASSERT_EQ(second.Items.size(), slotNames.size());
    EXPECT_TRUE(second.Items.at(0).startsWith(QStringLiteral("JUŻ ZAŁĄCZONY -> ")));
    EXPECT_FALSE(second.Enabled.at(0));
    if (slotNames.size() > 1)
        EXPECT_EQ(pito[1]->Alias(), slotNames.at(1));
    else
        EXPECT_EQ(pito[1]->MainDataCount(), 0);  // nothing checked: nothing attached

    // attaching it again only says where it is attached
    ASSERT_TRUE(frame->SelectDocumentTab(pito[0]));
    int asked = 0;
    SetDialogRunner([&](QDialog&) { return ++asked, int(QDialog::Rejected); });
    frame->Item(QStringLiteral("menu_ConnectToMainForm"))->trigger();
    SetDialogRunner({});
    EXPECT_EQ(asked, 0);
    ASSERT_FALSE(ui->shown.empty());
    EXPECT_TRUE(ui->shown.back().text.startsWith(QStringLiteral("Ten dokument jest już załączony jako załącznik do formularza ")));
    EXPECT_EQ(pito[0]->MainDataCount(), 1);
}

TEST(FrameDialogs, ChooserKeepsOneSlotChecked)
{
    TForm_SelectMainData chooser;
    for (int i = 0; i < 3; ++i) {
        auto* item = new QListWidgetItem(QStringLiteral("slot %1").arg(i), chooser.AliasListBox);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, i + 1);
    }
    chooser.AliasListBox->item(0)->setCheckState(Qt::Checked);
    chooser.AliasListBox->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(chooser.AliasListBox->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(chooser.AliasListBox->item(2)->checkState(), Qt::Checked);
}

TEST(FrameDialogs, DocumentPropertiesDialog)
{
    TApliParams* settings = ApliParams();
    const QVariant noScreen = settings->GetParam(QStringLiteral("StrikeoutNoScreen"));
    const bool noScreenFlag = StrikeoutNoScreenFlag;
    TFormulData doc;
    doc.FontDef = false;
    doc.FontStyle = 2;
    doc.UpperCase = true;
    doc.SetStrikeOut(4);
    doc.SetStrikeOutType(3);
    // a chosen dark red: the colour group keeps its design state, and "Akceptuj" stores that
    doc.FontColorSet = true;
    doc.FontColor = 0x000080;
    {
        TForm_FontDoc form;
        form.LoadFromDocument(&doc);
        EXPECT_EQ(form.ColorIndex(), -1);
        EXPECT_TRUE(form.b_FontsIDoc->isChecked());
        EXPECT_FALSE(form.b_FontsBDoc->isChecked());
        EXPECT_TRUE(form.c_UpperCase->isChecked());
        EXPECT_TRUE(form.c_StrikeOutDoc->isChecked());
        EXPECT_TRUE(form.c_Line->isChecked());
        EXPECT_TRUE(form.e_FontsDoc->isEnabled());
        shot(&form, "issue-24-fontdoc.png");
        form.BitBtn1Click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(doc.FontColorSet);
    EXPECT_EQ(doc.FontColor, 0x000080);
    EXPECT_EQ(doc.StrikeOutType(), 3);

    // colours the dialog offers, the default font from the settings, strike-out for every document
    struct Row {
        int Color;
        bool Set;
        int Stored;
    };
    settings->SetParam(QStringLiteral("FontColorDoc"), 255);
    settings->SetParam(QStringLiteral("FontStyleDoc"), 1);
    for (const Row& r : {Row{0, false, 255}, Row{1, true, 0}, Row{2, true, 0xFF0000}}) {
        doc.FontDef = false;
        TForm_FontDoc form;
        form.LoadFromDocument(&doc);
        form.findChildren<QRadioButton*>().at(r.Color)->setChecked(true);
        form.c_FontDefault->click();
        EXPECT_FALSE(form.e_FontsDoc->isEnabled());
        EXPECT_TRUE(form.b_FontsBDoc->isChecked());
        EXPECT_FALSE(form.b_FontsIDoc->isChecked());
        form.c_StrikeOutDoc->setChecked(false);
        form.c_StrikeOutNoScreen->setChecked(true);
        form.c_Cross->setChecked(true);
        form.BitBtn1Click();
        EXPECT_EQ(doc.FontColorSet, r.Set);
        EXPECT_EQ(doc.FontColor, r.Stored);
        EXPECT_TRUE(doc.FontDef);
        EXPECT_EQ(doc.FontStyle, 1);
        EXPECT_EQ(doc.StrikeOut(), 3);
        EXPECT_EQ(doc.StrikeOutType(), 1);
        EXPECT_TRUE(StrikeoutNoScreenFlag);
        EXPECT_TRUE(settings->GetParam(QStringLiteral("StrikeoutNoScreen")).toBool());
        form.c_FontDefault->click();
        EXPECT_TRUE(form.e_FontsDoc->isEnabled());
    }
    // cancelled: nothing changes
    {
        TForm_FontDoc form;
        form.LoadFromDocument(&doc);
        form.c_UpperCase->setChecked(false);
        form.reject();
        EXPECT_TRUE(doc.UpperCase);
    }
    StrikeoutNoScreenFlag = noScreenFlag;
    settings->SetParam(QStringLiteral("StrikeoutNoScreen"), noScreen);
    settings->SetParam(QStringLiteral("FontColorDoc"), QVariant());
    settings->SetParam(QStringLiteral("FontStyleDoc"), QVariant());
}

TEST(FrameWindow, ViewPopupMenuCopiesTheEditAndDocumentMenus)
{
    ViewSettingsReset reset;
    RegisterAllTaxUnits();
    InitFieldEditing();
    TOpenedPit37Set opened;
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    frame->CurrentView->setFocus();
    QApplication::processEvents();
    const QStringList doc = menuTexts(frame->Menu(QStringLiteral("menu_Doc")), true);
    // the focus on the page: the document menu only
    EXPECT_EQ(menuTexts(frame->FormulMenuPopup()), doc);

    // an editor open: the edit menu, a separator, then the document menu
    frame->CurrentEditManager->GoToField(QStringLiteral("11"), QString());
    QApplication::processEvents();
    ASSERT_TRUE(frame->CurrentEditManager->IsEditing());
    const QStringList edit = menuTexts(frame->Menu(QStringLiteral("menu_Edit")), true);
    EXPECT_EQ(menuTexts(frame->FormulMenuPopup()), edit + QStringList{QStringLiteral("-")} + doc);
    shot(frame->FormulMenuPopup(), "issue-24-popup.png");
    frame->FormulMenuPopup()->hide();
    // a copy clicks its item
    QAction* stop = nullptr;
    for (QAction* a : frame->FormulMenuPopup()->actions())
        if (a->objectName() == QLatin1String("menu_StopEdit"))
            stop = a;
    ASSERT_NE(stop, nullptr);
    ASSERT_TRUE(stop->isEnabled());
    stop->trigger();
    EXPECT_FALSE(frame->CurrentEditManager->IsEditing());

    // a read-only field: cut, paste and delete are off in the pop-up
    frame->CurrentEditManager->GoToField(QStringLiteral("11"), QString());
    QApplication::processEvents();
    frame->SetReadOnly(true);
    for (QAction* a : frame->FormulMenuPopup()->actions())
        if (a->objectName() == QLatin1String("menu_Cut") || a->objectName() == QLatin1String("menu_Paste") ||
            a->objectName() == QLatin1String("menu_Del"))
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    frame->SetReadOnly(false);

    // a right click on the page opens it
    QWidget* page = frame->CurrentView->FindPagePanel(1);
    ASSERT_NE(page, nullptr);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20), page->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(page, &click);
    QMenu* popup = frame->findChild<QMenu*>(QStringLiteral("FormulMenu"));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    popup->close();
}

TEST(FrameDialogs, ErrorPanelSplitterAndPlaceOnScreen)
{
    ViewSettingsReset reset;
    RegisterAllTaxUnits();
    TApliParams* settings = ApliParams();
    settings->SetParam(QStringLiteral("ErrPanelH"), 150);
    {
        TOpenedPit37Set opened;
        TFrame_FormulWindow* frame = frameOf(opened);
        ASSERT_NE(frame, nullptr);
        QWidget* window = frame->window();
        const QRect work = window->screen()->availableGeometry();
        window->setGeometry(work.left() + 10, work.top() + 10, 760, std::min(560, work.height() - 40));
        QApplication::processEvents();
        frame->ErrPanel()->RefreshErrors();
        QTest::qWait(150);
        ASSERT_TRUE(frame->ErrPanelSlot()->isVisible());
        EXPECT_EQ(frame->ErrPanelSlot()->height(), 150);

        // the user drags the splitter up by 40 pixels
        auto* splitter = frame->findChild<QSplitter*>(QStringLiteral("Splitter1"));
        ASSERT_NE(splitter, nullptr);
        QSplitterHandle* handle = splitter->handle(1);
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QMouseEvent move(QEvent::MouseMove, QPointF(grip - QPoint(0, 40)), handle->mapToGlobal(QPointF(grip - QPoint(0, 40))),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(0, 40));
        EXPECT_EQ(frame->ErrPanelSlot()->height(), 190);
        EXPECT_EQ(frame->ErrPanelHeight(), 190);
        shot(window, "issue-24-errpanel-splitter.png");

        // a window reaching below the work area moves up until the panel's middle is on the screen
        window->move(window->x(), work.bottom() - 200);
        QApplication::processEvents();
        frame->ShowErrorPanelOnScreen();
        QApplication::processEvents();
        const int middle = frame->ErrPanelSlot()->mapToGlobal(QPoint(0, frame->ErrPanelSlot()->height() / 2)).y();
        EXPECT_LE(middle, work.bottom() + 1);
        EXPECT_GE(window->frameGeometry().top(), work.top());
    }
    // the window wrote back the height the user left
    EXPECT_EQ(settings->GetParam(QStringLiteral("ErrPanelH")).toInt(), 190);
    settings->SetParam(QStringLiteral("ErrPanelH"), QVariant());
}

TEST(ToolBars, WholeControlBarInItsOwnWindow)
{
    ViewSettingsReset reset;
    TFrame_FormulWindow frame;
    frame.resize(700, 500);
    frame.show();
    QApplication::processEvents();
    TControlBarManager* manager = frame.ControlBarManager();
    QAction* item = frame.Menu(QStringLiteral("m_Toolbars"))->findChild<QAction*>(QStringLiteral("uf_ControlBar"));
    if (!item)
        for (QAction* a : frame.Menu(QStringLiteral("m_Toolbars"))->actions())
            if (a->objectName() == QLatin1String("uf_ControlBar"))
                item = a;
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    QList<QToolBar*> shown;
    for (QToolBar* bar : manager->ToolBars())
        if (!bar->isHidden())
            shown << bar;
    ASSERT_FALSE(shown.isEmpty());
    item->trigger();
    ASSERT_TRUE(manager->ControlBarInWindow());
    EXPECT_TRUE(item->isChecked());
    QWidget* window = manager->ControlBarWindow()->Window();
    ASSERT_NE(window, nullptr);
    shot(window, "issue-24-toolbars-window.png");
    for (QToolBar* bar : shown) {
        EXPECT_TRUE(window->isAncestorOf(bar)) << bar->objectName().toStdString();
        EXPECT_TRUE(bar->isVisible());
    }
    // closing the window puts every bar back in its place
    window->close();
    QApplication::processEvents();
    EXPECT_FALSE(manager->ControlBarInWindow());
    EXPECT_FALSE(item->isChecked());
    for (QToolBar* bar : shown) {
        EXPECT_EQ(bar->parentWidget(), frame.ControlBar()) << bar->objectName().toStdString();
        EXPECT_NE(frame.ControlBar()->toolBarArea(bar), Qt::NoToolBarArea);
        EXPECT_FALSE(bar->isHidden());
    }
    // on and off by the item
    item->trigger();
    EXPECT_TRUE(manager->ControlBarInWindow());
    item->trigger();
    EXPECT_FALSE(manager->ControlBarInWindow());
    for (QToolBar* bar : shown)
        EXPECT_EQ(bar->parentWidget(), frame.ControlBar());
}

TEST(FrameWindow, BalloonFollowsTheMouseOverFields)
{
    ViewSettingsReset reset;
    TOpenedPit37Set opened;
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    TFormulScrollBox* view = frame->CurrentView;
    // two fields of page 1 with descriptions
    std::vector<TFormulField*> described;
    const TFormulFieldList& fields = frame->CurrentData->Fields();
    for (int i = 0; i < fields.Count() && described.size() < 2; ++i)
        if (TFormulField* f = fields.GetField(i); f->GetPage() == 1 && !f->GetHintText().isEmpty() && !f->Hidden())
            described.push_back(f);
    ASSERT_EQ(described.size(), 2u);
    frame->BalloonSuppressed = false;
    view->MarkField(described[0], true);
    EXPECT_EQ(frame->BalloonText, described[0]->GetHintText());
    // the balloon comes after its 300 ms delay; a loaded machine may take longer
    EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible(); }, 3000));
    EXPECT_EQ(QToolTip::text(), described[0]->GetHintText());
    view->MarkField(described[0], false);
    // right after an editor change the next one is held back, the one after that shows
    frame->EditManagerChange(frame->CurrentEditManager);
    view->MarkField(described[1], true);
    EXPECT_NE(frame->BalloonText, described[1]->GetHintText());
    view->MarkField(described[1], false);
    view->MarkField(described[1], true);
    EXPECT_EQ(frame->BalloonText, described[1]->GetHintText());
    view->MarkField(described[1], false);
    // descriptions off: none
    frame->SetFieldsHints(false);
    view->MarkField(described[0], true);
    EXPECT_TRUE(frame->BalloonText.isEmpty());
    view->MarkField(described[0], false);
    QToolTip::hideText();
}
