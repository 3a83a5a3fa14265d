// The editing commands of the document window: the data history, the clipboard and exchange
// commands, the document and field commands, the adder and the notes window, driven offscreen
// through the real menu items with every dialog scripted.

#include "PageViewTestSupport.h"
#include "TestSupport.h"
#include "../base/TestFileLayer.h"

#include "base/ApliParams.h"
#include "base/Cp1250.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/DataText.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/document/SetExchange.h"
#include "formmodel/fields/FormulField.h"
#include "pages/editing/FieldEditing.h"
#include "pages/editing/FormulEditor.h"
#include "pages/editing/PasteData.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/FormulScrollBox.h"
#include "shell/app/FormWindow.h"
#include "sets/ClipboardText.h"
#include "shell/frame/FileDialogs.h"
#include "shell/frame/FontDocForm.h"
#include "shell/frame/FormulWindowFrame.h"
#include "shell/help/AdderGrid.h"
#include "shell/help/AdderText.h"
#include "shell/help/Notes.h"
#include "taxforms/RegisterUnits.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QAbstractItemView>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The set's data text as a save writes it (every field, the modified flags kept).
std::string setText(TFrame_FormulWindow* Frame)
{
    QStringList lines;
    Frame->SaveData(&lines, {.AllFields = true, .KeepModified = true});
    // the project's name is spelt as the file was found; the data are what counts
    lines.removeIf([](const QString& L) { return L.startsWith(QLatin1String("ProjectFileName=")); });
    return lines.join(QLatin1Char('\n')).toStdString();
}

std::string valueOf(TFormulData* D, const char* Symbol)
{
    TFormulField* f = D->FindField(QString::fromLatin1(Symbol));
    return f ? f->GetValueText().toStdString() : "(none)";
}

// Clicks a menu item as the user does: the menus are brought up to date first.
void click(TFrame_FormulWindow* Frame, const char* Name)
{
    Frame->UpdateMenus();
    QAction* item = Frame->Item(QString::fromLatin1(Name));
    ASSERT_NE(item, nullptr) << Name;
    ASSERT_TRUE(item->isEnabled()) << Name;
    item->trigger();
}

// Types Text into the field Symbol of the current document and leaves it with Enter.
void typeInto(TFrame_FormulWindow* Frame, const char* Symbol, const QString& Text)
{
    TFormulEditManager* manager = Frame->CurrentEditManager;
    ASSERT_NE(manager, nullptr);
    // a completion list shown for the last field may hold the activation
    QApplication::processEvents();
    Frame->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame->window()));
    Frame->CurrentView->setFocus();
    ClickField(Frame->CurrentView, Frame->CurrentData, Symbol);
    ASSERT_TRUE(manager->IsEditing()) << Symbol;
    TEditorMemo* memo = manager->Editor()->Memo();
    ASSERT_NE(memo, nullptr);
    memo->selectAll();
    QTest::keyClicks(memo, Text);
    QTest::keyClick(memo, Qt::Key_Return);
}

// Runs the history's timer through the event loop until the entry count reaches Count.
bool waitForEntries(TFrame_FormulWindow* Frame, int Count)
{
    return QTest::qWaitFor([&] { return Frame->UndoList.size() == Count; }, 2000);
}

class EditingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterAllTaxUnits();
        InitFieldEditing();
    }
    void TearDown() override
    {
        SetDialogRunner(nullptr);
        m_opened.reset();
    }
    // The PIT-37 set opened in a window, its frame active.
    TFrame_FormulWindow* OpenSet()
    {
        m_opened = std::make_unique<TOpenedPit37Set>();
        return frameOf(*m_opened);
    }

private:
    std::unique_ptr<TOpenedPit37Set> m_opened;
};

using Undo = EditingFixture;
using Clipboard = EditingFixture;
using DocCommands = EditingFixture;
using Adder = EditingFixture;
using Notes = EditingFixture;

} // namespace

// ---- the data history ----------------------------------------------------------------------------

TEST_F(Undo, TypedPastedAndLockedChangesUndoneStepByStepGiveTheOpenedSet)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    ScriptedUi ui;
    TFormulData* doc = frame->CurrentData;
    // the opened set as the window shows it: calculated
    frame->menu_CalcDocClick(false);
    const std::string atOpening = setText(frame);
    ASSERT_EQ(frame->UndoList.size(), 1);
    EXPECT_EQ(frame->UndoIndex, 0);
    frame->UpdateMenus();
    EXPECT_FALSE(frame->Item(QStringLiteral("menu_UndoData"))->isEnabled());
    EXPECT_FALSE(frame->Item(QStringLiteral("menu_RedoData"))->isEnabled());

    // two values stored in one burst give one entry; the timer runs in the event loop
    typeInto(frame, "37", QStringLiteral("40000"));
    TEditorMemo* memo = frame->CurrentEditManager->Editor()->Memo();
    memo->selectAll();
    QTest::keyClicks(memo, QStringLiteral("50000"));
    QTest::keyClick(memo, Qt::Key_Return);
    ASSERT_TRUE(waitForEntries(frame, 2)) << frame->UndoList.size();
    EXPECT_EQ(valueOf(doc, "37"), "50 000,00");
    // a tick with nothing changed stores nothing
    frame->UndoTimerTimer();
    EXPECT_EQ(frame->UndoList.size(), 2);
    typeInto(frame, "11", QStringLiteral("KOWALSKI"));
    ASSERT_TRUE(waitForEntries(frame, 3));
    typeInto(frame, "37", QStringLiteral("60000"));
    ASSERT_TRUE(waitForEntries(frame, 4)) << valueOf(doc, "37") << " " << frame->UndoList.size() << " " << (frame->CurrentEditManager->GetEditedField() ? frame->CurrentEditManager->GetEditedField()->Symbol().toStdString() : "-");
    frame->CurrentEditManager->StopEdit();

    // a paste of one line copied from the document, through the paste dialog
    QGuiApplication::clipboard()->setText(QStringLiteral("[FormulData]\r\n12=JAN\r\n"));
    frame->SetClipboardHasText(true);
    SetDialogRunner([](QDialog& D) {
        auto* paste = dynamic_cast<TForm_PasteData*>(&D);
        EXPECT_NE(paste, nullptr);
        if (paste)
            paste->lb_Text->selectAll();
        return int(QDialog::Accepted);
    });
    click(frame, "menu_PasteData");
    EXPECT_EQ(valueOf(doc, "12"), "JAN");
    ASSERT_EQ(frame->UndoList.size(), 5);

    // the lock of the edited field
    frame->CurrentEditManager->GoToField(QStringLiteral("37"), QString());
    ASSERT_TRUE(frame->CurrentEditManager->IsEditing());
    click(frame, "menu_SetNoCalc");
    EXPECT_TRUE(doc->FindField(QStringLiteral("37"))->NoCalc());
    ASSERT_EQ(frame->UndoList.size(), 6);
    frame->UpdateMenus();
    EXPECT_EQ(frame->Item(QStringLiteral("menu_UndoData"))->text(), QStringLiteral("Cofnij Zablokuj obliczanie pola 37"));
    frame->CurrentEditManager->StopEdit();

    // back step by step to the opened state
    int steps = 0;
    frame->UpdateMenus();
    while (frame->Item(QStringLiteral("menu_UndoData"))->isEnabled() && steps < 10) {
        click(frame, "menu_UndoData");
        ++steps;
        frame->UpdateMenus();
    }
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(frame->UndoIndex, 0);
    EXPECT_FALSE(doc->FindField(QStringLiteral("37"))->NoCalc());
    EXPECT_EQ(setText(frame), atOpening);
    // and forward again to the lock
    EXPECT_EQ(frame->Item(QStringLiteral("menu_RedoData"))->text(), QStringLiteral("Przywróć dane"));
    for (int i = 0; i < 5; ++i)
        click(frame, "menu_RedoData");
    EXPECT_TRUE(doc->FindField(QStringLiteral("37"))->NoCalc());
    EXPECT_EQ(valueOf(doc, "12"), "JAN");
    EXPECT_EQ(valueOf(doc, "11"), "KOWALSKI");
    EXPECT_EQ(valueOf(doc, "37"), "60 000,00");
}

TEST_F(Undo, TrimmingTheRedoTailAndAnEqualEntry)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    TFormulField* f = frame->CurrentData->FindField(QStringLiteral("37"));
    ASSERT_NE(f, nullptr);
    const auto change = [&](int I) {
        f->SetValue(QString::number(100 + I) + QStringLiteral(",00"));
        frame->AddUndo(QString(), 0);
    };
    // 25 entries and one more: simply appended
    for (int i = 1; i <= 25; ++i)
        change(i);
    EXPECT_EQ(frame->UndoList.size(), 26);
    EXPECT_EQ(frame->UndoIndex, 25);
    // at 26 the oldest goes first
    const QString second = frame->UndoList.at(1);
    change(26);
    EXPECT_EQ(frame->UndoList.size(), 26);
    EXPECT_EQ(frame->UndoIndex, 25);
    EXPECT_EQ(frame->UndoList.constFirst(), second);
    // an after-marker entry left in front goes with it
    frame->UndoList[1] = QString(QChar(2)) + frame->UndoList[1];
    change(27);
    EXPECT_EQ(frame->UndoList.size(), 25);
    EXPECT_EQ(frame->UndoIndex, 24);
    EXPECT_NE(frame->UndoList.constFirst().at(0), QChar(2));
    // a snapshot after two undo steps drops the two newer entries
    frame->Undo();
    frame->Undo();
    EXPECT_EQ(frame->UndoIndex, 22);
    EXPECT_EQ(valueOf(frame->CurrentData, "37"), "125,00");
    change(40);
    EXPECT_EQ(frame->UndoList.size(), 24);
    EXPECT_EQ(frame->UndoIndex, 23);
    frame->UpdateMenus();
    EXPECT_FALSE(frame->Item(QStringLiteral("menu_RedoData"))->isEnabled());
    // Undo at index 0 does nothing at all
    frame->ClearUndo();
    const QStringList before = frame->UndoList;
    frame->Undo();
    EXPECT_EQ(frame->UndoIndex, 0);
    EXPECT_EQ(frame->UndoList, before);
}

TEST_F(Undo, AddingDocumentsIsOneStepOverTheWholeSet)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    frame->menu_CalcDocClick(false);
    const std::string single = setText(frame);
    frame->AddUndo(QStringLiteral("Dołącz"), 1);
    ASSERT_NE(frame->LoadDefinition(QStringLiteral("PITO_18A.KVDDef"), nullptr,
                                    {.Add = true, .Calculate = true, .Show = true}),
              nullptr);
    frame->AddUndo(QStringLiteral("Dołącz"), 2);
    ASSERT_EQ(frame->UndoList.size(), 3);
    EXPECT_EQ(frame->Documents().Count(), 2);
    frame->UpdateMenus();
    EXPECT_EQ(frame->Item(QStringLiteral("menu_UndoData"))->text(), QStringLiteral("Cofnij Dołącz"));

    // back over the pair: the set as it was, the index before the pair
    frame->Undo();
    EXPECT_EQ(frame->Documents().Count(), 1);
    EXPECT_EQ(frame->UndoIndex, 0);
    EXPECT_EQ(setText(frame), single);
    frame->UpdateMenus();
    EXPECT_EQ(frame->Item(QStringLiteral("menu_RedoData"))->text(), QStringLiteral("Przywróć Dołącz"));
    // forward restores the after-marker entry directly
    frame->Redo();
    EXPECT_EQ(frame->UndoIndex, 2);
    EXPECT_EQ(frame->Documents().Count(), 2);
    // the selectors list the pages and fields of the restored set's current document, not of
    // the documents the restore replaced
    {
        ASSERT_NE(frame->CurrentData, nullptr);
        TFieldLabelList fields;
        frame->CurrentData->GetFieldList(fields);
        const auto* selector = frame->findChild<QComboBox*>(QStringLiteral("l_Fields"));
        ASSERT_NE(selector, nullptr);
        ASSERT_EQ(selector->count(), int(fields.size()));
        for (int i : {0, selector->count() - 1})
            EXPECT_EQ(selector->itemData(i).value<void*>(), static_cast<void*>(fields[size_t(i)].second));
        const auto* pages = frame->findChild<QComboBox*>(QStringLiteral("l_Pages"));
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(pages->count(), frame->FindScrollBox(frame->CurrentData)->Panels().Count());
    }
    // at the end Redo shows the current entry again
    frame->Redo();
    EXPECT_EQ(frame->UndoIndex, 2);
    EXPECT_EQ(frame->Documents().Count(), 2);

    // a change of the set that failed half-way leaves a before-marker entry last: Redo stays on it
    frame->AddUndo(QStringLiteral("Dołącz"), 1);
    frame->UndoList.last() += QStringLiteral("x");  // differs from the entry before it
    frame->UndoIndex = frame->UndoList.size() - 2;
    frame->Redo();
    EXPECT_EQ(frame->UndoIndex, frame->UndoList.size() - 1);
}

TEST_F(Undo, AnEditorThatWillNotCloseKeepsTheHistoryWhereItIs)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    typeInto(frame, "37", QStringLiteral("50000"));
    ASSERT_TRUE(waitForEntries(frame, 2));
    TFormulEditManager* manager = frame->CurrentEditManager;
    manager->GoToField(QStringLiteral("11"), QString());
    ASSERT_TRUE(manager->IsEditing());
    manager->OnBeforeStopEdit = [](TFormulEditManager*, QWidget*&, bool& Stop) { Stop = false; };
    frame->Undo();
    EXPECT_EQ(frame->UndoIndex, 1);
    EXPECT_EQ(valueOf(frame->CurrentData, "37"), "50 000,00");
    manager->OnBeforeStopEdit = nullptr;
    frame->Undo();
    EXPECT_EQ(frame->UndoIndex, 0);
    EXPECT_EQ(valueOf(frame->CurrentData, "37"), "45000,50");
}

// A check box ticked by the click that opens it, undone with its editor still open: the undo
// closes the editor, which stores the box once more as it was, and that is no new step: the
// tick is redone, again and again. In the set as opened and in one imported from the clipboard.
TEST_F(Undo, ACheckBoxTickedByItsClickIsRedoneAfterItsUndo)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    ScriptedUi ui;
    frame->menu_CalcDocClick(false);
    frame->SetModified(false);
    click(frame, "menu_ExportClipboard");
    for (const bool imported : {false, true}) {
        SCOPED_TRACE(imported ? "imported from the clipboard" : "as opened");
        if (imported) {
            ui->answers = {ID::NO}; // the ticked box is not kept
            click(frame, "menu_ImportClipboard");
        }
        ASSERT_EQ(frame->UndoList.size(), 1);
        // the box of position 7, ticked by a click on its square
        TFormulData* doc = frame->CurrentData;
        ASSERT_NE(doc, nullptr);
        TFormulField* box = doc->FindField(QStringLiteral("7"));
        ASSERT_NE(box, nullptr);
        if (box->ChildCount() > 0)
            box = box->GetChild(0);
        ASSERT_FALSE(box->GetChecked());
        frame->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame->window()));
        frame->CurrentView->ScrollToPage(box->GetPage());
        QApplication::processEvents();
        TFormulPanel* panel = frame->CurrentView->FindPagePanel(box->GetPage());
        ASSERT_NE(panel, nullptr);
        QRect r;
        ASSERT_TRUE(panel->ElementRectOf(box->Element(), r));
        QTest::mouseClick(panel, Qt::LeftButton, {}, r.center());
        ASSERT_TRUE(frame->CurrentEditManager->IsEditing());
        ASSERT_TRUE(box->GetChecked());
        ASSERT_TRUE(waitForEntries(frame, 2)) << frame->UndoList.size();
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            click(frame, "menu_UndoData");
            EXPECT_FALSE(box->GetChecked());
            // what the undo started in the history has run
            ASSERT_TRUE(QTest::qWaitFor([frame] { return !frame->UndoTimer->isActive(); }, 2000));
            EXPECT_EQ(frame->UndoList.size(), 2);
            click(frame, "menu_RedoData");
            EXPECT_TRUE(box->GetChecked());
        }
    }
}

// ---- clipboard ----------------------------------------------------------------------------------

TEST(ClipboardText, SetAndFieldTextsAreCheckedWithTheirMessages)
{
    struct Row {
        QString Text;
        bool Set, Fields;
        QString SetError, FieldError;
    };
    const QString foreign = QStringLiteral("Dane w schowku nie są przeznaczone dla tego programu!");
    const QString noFormat = QStringLiteral("Dane w schowku nie mają formatu danych dla formularzy");
    const QString importFormat = QStringLiteral("Dane w schowku mają format do importu formularzy. \n"
                                                "Jeśli chcesz importować formularze wybierz \"Pliki / Importuj\".");
    const std::vector<Row> rows = {
        {QString(), false, false, QStringLiteral("Nie ma danych w schowku!"), noFormat},
        {QStringLiteral("TAVO2012NG_2_0\r\n[BEGINDATA]\r\n[ENDDATA]\r\n"), true, false, QString(), importFormat},
        {QStringLiteral("tavo2012ng_2_0\r\n[BEGINDATA]\r\n"), false, false, foreign, noFormat},
        {QStringLiteral("[FormulData]\n37=1\n"), false, true, foreign, QString()},
        {QStringLiteral("jedna linia bez niczego"), false, false, foreign, noFormat},
        {QString(100000, QChar(0xFFFF)), false, false, foreign, noFormat},
    };
    for (const Row& row : rows) {
        QStringList lines;
        QString error;
        EXPECT_EQ(ReadSetClipboardText(row.Text, lines, error), row.Set) << row.Text.left(40).toStdString();
        EXPECT_EQ(error, row.SetError);
        EXPECT_EQ(ReadFieldClipboardText(row.Text, lines, error), row.Fields);
        EXPECT_EQ(error, row.FieldError);
    }
    QStringList lines;
    QString error;
    ASSERT_TRUE(ReadSetClipboardText(SetClipboardText({QStringLiteral("[BEGINDATA]"), QStringLiteral("[ENDDATA]")}), lines, error));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("[BEGINDATA]"), QStringLiteral("[ENDDATA]")}));
}

TEST(ClipboardText, PasteByPositionStaysInsideTheFieldList)
{
    const QStringList keys = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const QStringList selected = {QStringLiteral("[FormulData]"), QStringLiteral("x=1"), QStringLiteral("y=2=3"),
                                  QStringLiteral("z=")};
    // from the next-to-last field: two fields filled, the third line dropped; the header takes no field
    EXPECT_EQ(PositionPastedLines(selected, keys, 1),
              (QStringList{QStringLiteral("b=1"), QStringLiteral("c=2=3"), QString()}));
    // no start field (or one outside the list) starts at the first
    EXPECT_EQ(PositionPastedLines(selected, keys, -1),
              (QStringList{QStringLiteral("a=1"), QStringLiteral("b=2=3"), QStringLiteral("c=")}));
    EXPECT_EQ(PositionPastedLines(selected, {}, 0), (QStringList{QString(), QString(), QString()}));
}

TEST_F(Clipboard, ASetGoesToTheClipboardAndComesBackInAnotherFrame)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    ScriptedUi ui;
    ASSERT_NE(frame->LoadDefinition(QStringLiteral("PITO_18A.KVDDef"), nullptr,
                                    {.Add = true, .Calculate = true, .Show = true}),
              nullptr);
    // the costs as their sub-field frame enters them; the other frame calculates what it
    // opens, so does this one
    frame->CurrentData->FindField(QStringLiteral("438"))->SetValue(QStringLiteral("1335,00"));
    frame->menu_CalcDocClick(false);
    frame->SetModified(false);
    click(frame, "menu_ExportClipboard");
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("Eksport do schowka został wykonany!"));
    EXPECT_FALSE(frame->IsModified());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("TAVO2012NG_2_0\r\n[BEGINDATA]\r\n")));

    TFrame_FormulWindow other;
    click(&other, "menu_ImportClipboard");
    ASSERT_EQ(other.Documents().Count(), 2);
    // the same documents with the same values (an empty amount comes back as 0,00)
    for (int d = 0; d < 2; ++d) {
        TFormulData* from = frame->Documents().GetData(d);
        TFormulData* to = other.Documents().FindByID(from->GetID());
        ASSERT_NE(to, nullptr);
        ASSERT_EQ(to->Fields().Count(), from->Fields().Count());
        for (int i = 0; i < from->Fields().Count(); ++i) {
            TFormulField* a = from->Fields().GetField(i);
            TFormulField* b = to->Fields().GetField(i);
            if (a->DataType() == fdt_Amount)
                EXPECT_EQ(a->GetAmount(), b->GetAmount()) << a->GetKey().toStdString();
            else
                EXPECT_EQ(a->GetValueText(), b->GetValueText()) << a->GetKey().toStdString();
        }
    }
    EXPECT_EQ(other.UndoList.size(), 1);

    // refusals leave the open documents as they were
    const std::string before = setText(&other);
    for (const QString& text : {QString(), QStringLiteral("tavo2012ng_2_0\r\n[BEGINDATA]\r\n"),
                                QString::fromLatin1(QByteArray(70000, '\x01'))}) {
        QGuiApplication::clipboard()->setText(text);
        ui->shown.clear();
        click(&other, "menu_ImportClipboard");
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown.back().caption, QStringLiteral("UWAGA!"));
        EXPECT_EQ(setText(&other), before);
    }
}

TEST_F(Clipboard, FieldValuesPastedByKeyAndRefusedTexts)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    ScriptedUi ui;
    TFormulData* doc = frame->CurrentData;
    doc->FindField(QStringLiteral("11"))->SetValue(QStringLiteral("NOWAK"));
    doc->FindField(QStringLiteral("12"))->SetValue(QStringLiteral("ANNA"));
    click(frame, "menu_CopyData");
    const QString copied = QGuiApplication::clipboard()->text();
    ASSERT_TRUE(copied.startsWith(QStringLiteral("[FormulData]\r\n")));

    // into a second document of the same form: only the chosen line changes its field
    TFrame_FormulWindow other;
    other.resize(900, 700);
    ASSERT_NE(other.LoadDefinition(QStringLiteral("PIT37_18.KVDDef"), nullptr, {.Calculate = true, .Show = true}),
              nullptr);
    TFormulData* target = other.CurrentData;
    ASSERT_NE(target, nullptr);
    target->FindField(QStringLiteral("11"))->SetValue(QStringLiteral("KOWALSKI"));
    other.ClearUndo();
    other.SetClipboardHasText(true);
    QStringList offered;
    SetDialogRunner([&](QDialog& D) {
        auto* paste = dynamic_cast<TForm_PasteData*>(&D);
        EXPECT_NE(paste, nullptr);
        for (int i = 0; paste && i < paste->lb_Text->count(); ++i) {
            offered << paste->lb_Text->item(i)->text();
            paste->lb_Text->item(i)->setSelected(paste->lb_Text->item(i)->text().startsWith(QLatin1String("12=")));
        }
        return int(QDialog::Accepted);
    });
    click(&other, "menu_PasteData");
    EXPECT_EQ(offered.value(0), QStringLiteral("[FormulData]"));
    EXPECT_EQ(valueOf(target, "12"), "ANNA");
    EXPECT_EQ(valueOf(target, "11"), "KOWALSKI");
    EXPECT_EQ(other.UndoList.size(), 2);
    // a cancelled paste is still a step of the history
    SetDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
    target->FindField(QStringLiteral("11"))->SetValue(QStringLiteral("ZIELIŃSKI"));
    click(&other, "menu_PasteData");
    EXPECT_EQ(other.UndoList.size(), 3);
    other.UpdateMenus();
    EXPECT_EQ(other.Item(QStringLiteral("menu_UndoData"))->text(), QStringLiteral("Cofnij Wklej dane"));

    // texts that are no field data: the right message, nothing changed
    SetDialogRunner([](QDialog&) {
        ADD_FAILURE() << "no dialog for a refused text";
        return int(QDialog::Rejected);
    });
    const std::string before = setText(&other);
    const std::vector<std::pair<QString, QString>> refused = {
        {QStringLiteral("TAVO2012NG_2_0\r\n[BEGINDATA]\r\n"), QStringLiteral("Dane w schowku mają format do importu formularzy. \n"
                                                                        "Jeśli chcesz importować formularze wybierz \"Pliki / Importuj\".")},
        {QStringLiteral("jakiś tekst"), QStringLiteral("Dane w schowku nie mają formatu danych dla formularzy")},
        {QString(200000, QLatin1Char('x')), QStringLiteral("Dane w schowku nie mają formatu danych dla formularzy")},
    };
    for (const auto& [text, message] : refused) {
        QGuiApplication::clipboard()->setText(text);
        ui->shown.clear();
        click(&other, "menu_PasteData");
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown.back().text, message);
        EXPECT_EQ(ui->shown.back().caption, QStringLiteral("Wklej ze schowka..."));
    }
    EXPECT_EQ(setText(&other), before);
}

// Pasted by position, a line goes to the field the list shows: a position whose number its
// hidden sub-fields share takes the value itself, the sub-fields keep theirs. PIT-36's 106 is
// its sub-fields' total, a figure of its own stays there locked (as typed there); through
// 106f, the sub-field its number found, it was capped at 2 002,05.
TEST_F(Clipboard, FieldValuesPastedByPositionGoToTheListedFields)
{
    const struct {
        const char* form;
        const char* start;
        const char* hidden;  // the sub-field holding the position's number
        const char* line;
    } rows[] = {{"PIT37_18", "38", "443", R"(1="5 000,00")"},
                {"PITD_22A", "30", "830", R"(1="5 000,00")"},
                {"PIT36_18", "106", "511", R"(1="5 000,00",nc=1)"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.form);
        TFrame_FormulWindow frame;
        frame.resize(900, 700);
        TFormulData* doc = frame.LoadDefinition(QString::fromLatin1(r.form) + QStringLiteral(".KVDDef"), nullptr,
                                                {.Calculate = true, .Show = true});
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->FindField(QString::fromLatin1(r.hidden))->GetExtKey(), QString::fromLatin1(r.start));
        QGuiApplication::clipboard()->setText(QStringLiteral("[FormulData]\r\n") + QString::fromLatin1(r.line));
        frame.SetClipboardHasText(true);
        SetDialogRunner([&](QDialog& D) {
            auto* paste = dynamic_cast<TForm_PasteData*>(&D);
            EXPECT_NE(paste, nullptr);
            if (!paste)
                return int(QDialog::Rejected);
            paste->c_NoNumFields->setChecked(true);
            paste->SetStartField(QString::fromLatin1(r.start));
            paste->lb_Text->selectAll();
            return int(QDialog::Accepted);
        });
        click(&frame, "menu_PasteData");
        EXPECT_EQ(valueOf(doc, r.start), "5 000,00");
        EXPECT_EQ(valueOf(doc, r.hidden), "");
    }
}

namespace {

// File dialogs that answer with a set name.
class TFixedFileDialogs : public TFileDialogs {
public:
    QString Name;
    QStringList OpenFiles(QWidget*, const TFileDialogRequest&) override { return {Name}; }
    QString SaveFile(QWidget*, const TFileDialogRequest&) override { return Name; }
};

} // namespace

TEST_F(Clipboard, TheExchangeFileOfTheFormsProgram)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    ScriptedUi ui;
    auto dialogs = std::make_unique<TFixedFileDialogs>();
    TFixedFileDialogs* files = dialogs.get();
    auto previous = InstallFileDialogs(std::move(dialogs));
    QTemporaryDir dir;
    files->Name = dir.filePath(QStringLiteral("zestaw.PIT"));

    click(frame, "menu_ExpFormulQEL");
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("Eksport do: \"%1\" został wykonany!").arg(files->Name));
    const QByteArray written = ReadFileBytes(files->Name);
    EXPECT_TRUE(written.contains("[Zestawy]"));

    TFrame_FormulWindow other;
    ui->shown.clear();
    click(&other, "menu_ImpFormulQEL");
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("Import został zakończony!"));
    ASSERT_EQ(other.Documents().Count(), 1);
    EXPECT_EQ(other.Documents().GetData(0)->FindField(QStringLiteral("37"))->GetAmount(),
              frame->CurrentData->FindField(QStringLiteral("37"))->GetAmount());

    // a file of another kind: the warning alone, the documents as they were
    files->Name = dir.filePath(QStringLiteral("obcy.PIT"));
    ASSERT_TRUE(WriteFileBytes(files->Name, QByteArray("\xff\xfe\x00garbage\r\n[Zestawy]\r\nIlosc=0\r\n", 30)));
    const std::string before = setText(&other);
    ui->shown.clear();
    click(&other, "menu_ImpFormulQEL");
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("Plik %1 ma nieznany format lub jest uszkodzony").arg(files->Name));
    EXPECT_EQ(setText(&other), before);

    // forms that all name one long section would multiply it, and a file past the longest data
    // text is not read at all: each is refused with its limit named, the documents as they were
    QByteArray sharing = "[Zestawy]\r\nCount=1\r\n[Zest_1]\r\nFormCount=1000\r\n";
    for (int i = 1; i <= 1000; ++i)
        sharing += "form_" + QByteArray::number(i) + "=S\r\n";
    sharing += "[S]\r\nSymbol=PIT37_18\r\n";
    for (int v = 1; v <= 1000; ++v)
        sharing += "p" + QByteArray::number(v) + "=x\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } refused[] = {
        {"wiele.PIT", sharing, SetExchangeTooLongError()},
        {"duzy.PIT", written + QByteArray(kMaxDataTextLength, ' '),
         QStringLiteral("Plik %1 jest większy niż 4 MB: program nie czyta tak dużych plików wymiany.")
             .arg(dir.filePath(QStringLiteral("duzy.PIT")))},
    };
    for (const auto& r : refused) {
        files->Name = dir.filePath(QString::fromLatin1(r.name));
        ASSERT_TRUE(WriteFileBytes(files->Name, r.bytes));
        ui->shown.clear();
        click(&other, "menu_ImpFormulQEL");
        ASSERT_EQ(ui->shown.size(), 1u) << r.name;
        EXPECT_EQ(ui->shown.back().text, r.message) << r.name;
        EXPECT_EQ(setText(&other), before) << r.name;
    }

    // what is no regular file is refused with what it is, never waited on: a pipe without a
    // writer would hold the read for ever (freed here only after a minute, failing the test)
    const QString pipe = dir.filePath(QStringLiteral("potok.PIT"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        QString name;
        const char* reason;
    } unread[] = {{pipe, "to nie jest zwykły plik, lecz urządzenie, potok lub gniazdo"},
                  {QStringLiteral("/dev/zero"), "to nie jest zwykły plik, lecz urządzenie, potok lub gniazdo"},
                  {dir.path(), "to jest folder, a nie plik"},
                  {dir.filePath(QStringLiteral("brak.PIT")), "plik nie istnieje"}};
    for (const auto& r : unread) {
        files->Name = r.name;
        ui->shown.clear();
        std::promise<void> done;
        auto freeing = std::async(std::launch::async, [&, ended = done.get_future()] {
            if (ended.wait_for(std::chrono::seconds(60)) == std::future_status::ready)
                return;
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
        click(&other, "menu_ImpFormulQEL");
        done.set_value();
        freeing.get();
        ASSERT_EQ(ui->shown.size(), 1u) << r.name.toStdString();
        EXPECT_EQ(ui->shown.back().text, QStringLiteral("Nie można odczytać pliku %1: %2.").arg(r.name, QString::fromUtf8(r.reason)));
        EXPECT_EQ(setText(&other), before) << r.name.toStdString();
    }

    // a write that fails keeps the previous file and says so
    files->Name = dir.filePath(QStringLiteral("zestaw.PIT"));
    auto layer = std::make_unique<TestFileLayer>();
    layer->writeBudget = 10;  // the disk fills half-way
    auto previousLayer = InstallFileLayer(std::move(layer));
    ui->shown.clear();
    click(frame, "menu_ExpFormulQEL");
    InstallFileLayer(std::move(previousLayer));
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_TRUE(ui->shown.back().text.contains(QStringLiteral("Poprzedni plik pozostał bez zmian"))) << ui->shown.back().text.toStdString();
    EXPECT_EQ(ReadFileBytes(files->Name), written);
    InstallFileDialogs(std::move(previous));
}

TEST_F(Clipboard, TheEditItemsFollowTheFocusedEdit)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    const char* items[] = {"menu_Undo", "menu_Cut", "menu_Copy", "menu_Paste", "menu_Del", "menu_SelectAll"};
    QGuiApplication::clipboard()->setText(QStringLiteral("7"));
    frame->CurrentView->setFocus();
    frame->menu_EditClick();
    for (const char* name : items)
        EXPECT_FALSE(frame->Item(QString::fromLatin1(name))->isEnabled()) << name;
    frame->CurrentEditManager->GoToField(QStringLiteral("11"), QString());
    TEditorMemo* memo = frame->CurrentEditManager->Editor()->Memo();
    ASSERT_NE(memo, nullptr);
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("ABC"));
    frame->menu_EditClick();
    EXPECT_TRUE(frame->Item(QStringLiteral("menu_SelectAll"))->isEnabled());
    EXPECT_TRUE(frame->Item(QStringLiteral("menu_Paste"))->isEnabled());
    EXPECT_FALSE(frame->Item(QStringLiteral("menu_Copy"))->isEnabled());
    frame->Item(QStringLiteral("menu_SelectAll"))->trigger();
    frame->menu_EditClick();
    EXPECT_TRUE(frame->Item(QStringLiteral("menu_Cut"))->isEnabled());
    frame->Item(QStringLiteral("menu_Copy"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ABC"));
    frame->Item(QStringLiteral("menu_Del"))->trigger();
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    frame->Item(QStringLiteral("menu_Paste"))->trigger();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("ABC"));
}

// ---- document and field commands -----------------------------------------------------------------

TEST_F(DocCommands, LockingKeepsTheValueAndUnlockingRecalculates)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    ScriptedUi ui;
    TFormulData* doc = frame->CurrentData;
    TCustomFormulCalc* calc = frame->CalcManager().CalcOfData(doc);
    ASSERT_NE(calc, nullptr);
    int recalcs = 0;
    calc->OnAfterCalc = [&](TCustomFormulCalc*) { ++recalcs; };
    TFormulField* field = doc->FindField(QStringLiteral("39"));
    TFormulEditManager* manager = frame->CurrentEditManager;
    manager->GoToField(QStringLiteral("39"), QString());
    ASSERT_EQ(manager->GetCurrentField(), field);

    click(frame, "menu_SetNoCalc");
    EXPECT_TRUE(field->NoCalc());
    EXPECT_EQ(recalcs, 0);
    EXPECT_TRUE(!manager->IsEditing() || manager->Editor()->ReadOnly());
    // typing into a locked field is refused with the balloon, no question
    bool readOnly = false;
    manager->OnFieldReadOnlyQuery(manager, field, readOnly, false);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(ui->shown.empty());

    // the toolbar's unlock button asks; No leaves the lock but handles the request
    ui->answers = {ID::NO};
    bool handled = false;
    manager->OnFieldLockExec(manager, field, handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(field->NoCalc());
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("To pole ma zablokowane obliczenia. Czy odblokować?"));
    EXPECT_EQ(ui->shown.back().flags & MB::DefMask, MB::DEFBUTTON2);
    ui->answers = {ID::YES};
    manager->OnFieldLockExec(manager, field, handled);
    EXPECT_FALSE(field->NoCalc());
    EXPECT_GT(recalcs, 0);
    // the lock button switches it back on, with a history step named after it
    manager->GoToField(QStringLiteral("39"), QString());
    click(frame, "btn_lock");
    EXPECT_TRUE(field->NoCalc());
    EXPECT_TRUE(frame->UndoList.last().startsWith(QStringLiteral("Zablokuj obliczanie pola 39=")));
}

TEST_F(DocCommands, TheFullCheckModeHoldsForTheRecalculationAfterAnUndoStep)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    ScriptedUi ui;
    TFormulData* doc = frame->CurrentData;
    TCustomFormulCalc* calc = frame->CalcManager().CalcOfData(doc);
    std::vector<bool> reported;
    calc->OnAfterCalc = [&](TCustomFormulCalc* C) { reported.push_back(C->ReportChecks()); };
    click(frame, "menu_CalcDoc");
    EXPECT_TRUE(frame->CalcAllErrors);
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(reported.back());
    // the mode holds for the recalculation after an undo step
    doc->FindField(QStringLiteral("37"))->SetValue(QStringLiteral("100,00"));
    frame->AddUndo(QString(), 0);
    reported.clear();
    click(frame, "menu_UndoData");
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(reported.back());
}

TEST_F(DocCommands, UpperCaseIsAHistoryStep)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    ScriptedUi ui;
    TFormulData* doc = frame->CurrentData;
    ASSERT_FALSE(doc->UpperCase);
    click(frame, "menu_UpperCase");
    EXPECT_TRUE(doc->UpperCase);
    EXPECT_TRUE(frame->UndoList.last().startsWith(QStringLiteral("Teksty WIELKIMI literami=")));
}

TEST_F(DocCommands, ThePropertiesDialogChangesOnlyWhenAccepted)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    ScriptedUi ui;
    TFormulData* doc = frame->CurrentData;
    click(frame, "menu_UpperCase");
    ASSERT_TRUE(doc->UpperCase);

    // the properties dialog: cancelled it changes and stores nothing, accepted it takes a snapshot
    const qsizetype entries = frame->UndoList.size();
    SetDialogRunner([](QDialog& D) {
        auto* form = dynamic_cast<TForm_FontDoc*>(&D);
        EXPECT_NE(form, nullptr);
        if (form)
            form->c_UpperCase->setChecked(false);
        return int(QDialog::Rejected);
    });
    click(frame, "menu_FontDoc");
    EXPECT_TRUE(doc->UpperCase);
    EXPECT_EQ(frame->UndoList.size(), entries);
    SetDialogRunner([](QDialog& D) {
        auto* form = dynamic_cast<TForm_FontDoc*>(&D);
        if (form) {
            form->c_UpperCase->setChecked(false);
            form->BitBtn1Click();
        }
        return D.result();
    });
    click(frame, "menu_FontDoc");
    EXPECT_FALSE(doc->UpperCase);
    EXPECT_TRUE(frame->UndoList.last().startsWith(QStringLiteral("Właściwości=")));
    SetDialogRunner(nullptr);
}

TEST_F(DocCommands, NoticesAreNoErrorsAndAnErrorAsksToGoBack)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    ScriptedUi ui;
    TFormulData* doc = frame->CurrentData;
    for (int i = 0; i < doc->Fields().Count(); ++i) {
        doc->Fields().GetField(i)->SetErrorCode(TFieldError::None);
        doc->Fields().GetField(i)->Messages().Clear();
    }
    TFormulField* field = doc->FindField(QStringLiteral("11"));
    QString message;
    EXPECT_TRUE(frame->CheckDocumentErrors(nullptr, false, message));
    EXPECT_TRUE(message.isEmpty());
    // a message on a field: only a notice is no error (unasked, the check names the document)
    for (const auto& [kind, error] : {std::pair{TMessageKind::Notice, false}, {TMessageKind::Error, true},
                                      {TMessageKind::Hint, true}, {TMessageKind::Severe, true}}) {
        field->Messages().Add(QStringLiteral("Uwaga"), kind);
        EXPECT_TRUE(frame->CheckDocumentErrors(nullptr, false, message));
        EXPECT_EQ(!message.isEmpty(), error) << int(kind);
        field->Messages().Clear();
    }
    field->Messages().Add(QStringLiteral("Uwaga"), TMessageKind::Notice);
    EXPECT_TRUE(frame->CheckDocumentErrors(nullptr, true, message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_TRUE(ui->shown.empty());
    field->SetErrorCode(TFieldError::Severe);
    ui->answers = {ID::NO, ID::YES};
    EXPECT_TRUE(frame->CheckErrors(doc, true));
    EXPECT_FALSE(frame->CheckErrors(doc, true));
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_TRUE(ui->shown.back().text.startsWith(QStringLiteral("UWAGA!\n\nW formularzu \"")));
    EXPECT_TRUE(ui->shown.back().text.endsWith(QStringLiteral("Aby powrócić i naprawić błędy, naciśnij \"Tak\".")));
}

TEST_F(DocCommands, DeletingAndDetachingDocuments)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    ScriptedUi ui;
    // a document attached to nothing cannot be detached
    click(frame, "menu_DisconnectSubForm");
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown.back().text,
              QStringLiteral("Ten dokument nie jest załączony do żadnego dokumentu więc nie można go odłączyć!"));
    // a second return: deleting one leaves the set modified
    ASSERT_NE(frame->LoadDefinition(QStringLiteral("PIT37_18.KVDDef"), nullptr,
                                    {.Add = true, .Calculate = true, .Show = true}),
              nullptr);
    frame->SetModified(false);
    ASSERT_EQ(frame->TabCount(), 2);
    ui->answers = {ID::YES};
    click(frame, "menu_DocDelete");
    EXPECT_EQ(frame->TabCount(), 1);
    EXPECT_TRUE(frame->IsModified());
    // No keeps it, and so does the question closed unanswered
    for (const int answer : {int(ID::NO), int(ID::CANCEL)}) {
        ui->answers = {answer};
        click(frame, "menu_DocDelete");
        EXPECT_EQ(frame->TabCount(), 1) << answer;
    }
    // the last one goes: no tab bar, nothing to save
    ui->answers = {ID::YES};
    click(frame, "menu_DocDelete");
    EXPECT_EQ(frame->TabCount(), 0);
    EXPECT_FALSE(frame->IsModified());
    EXPECT_FALSE(frame->TabControl()->isVisible());
}

// ---- the adder ----------------------------------------------------------------------------------

TEST(AdderText, ItemsAmountsAndTheirText)
{
    EXPECT_EQ(ReadAdderText(QStringLiteral("100=Czynsz")), (QList<TAdderItem>{{QStringLiteral("100"), QStringLiteral("Czynsz")}}));
    EXPECT_EQ(BuildAdderText(ReadAdderText(QStringLiteral("100=Czynsz"))), QStringLiteral("100=Czynsz"));
    EXPECT_EQ(BuildAdderText({{QString(), QStringLiteral("Opis")}, {}, {QStringLiteral("5"), QStringLiteral("a=b, c")}}),
              QStringLiteral("=Opis,\"5=a=b, c\""));
    EXPECT_EQ(ReadAdderText(QStringLiteral("\"5=a=b, c\"")).value(0).Description, QStringLiteral("a=b, c"));
    struct Row {
        const char* Text;
        bool Valid;
        long double Value;
    };
    for (const Row& row : {Row{"1 234,50", true, 1234.5L}, Row{"10*3+5", true, 35}, Row{"", true, 0}, Row{"-7,25", true, -7.25L},
                           Row{"abc", false, 0}, Row{"1/0", false, 0}, Row{"((", false, 0}}) {
        long double value = -1;
        EXPECT_EQ(ParseAdderAmount(QString::fromUtf8(row.Text), value), row.Valid) << row.Text;
        EXPECT_NEAR(double(value), double(row.Value), 1e-9) << row.Text;
    }
}

namespace {

TFormulField* itemFieldOf(const TForm_Notes& Notes, int Index)
{
    return static_cast<TFormulField*>(Notes.l_Fields->itemData(Index).value<void*>());
}

void setCell(TForm_AdderGrid& Adder, int Row, int Column, const QString& Text)
{
    Adder.tabela->setItem(Row, Column, new QTableWidgetItem(Text));
}

} // namespace

TEST_F(Adder, TheTotalGoesIntoTheFieldThroughTheEditor)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    ScriptedUi ui;
    TFormulData* doc = frame->CurrentData;
    TFormulField* field = doc->FindField(QStringLiteral("37"));
    frame->CurrentEditManager->GoToField(QStringLiteral("37"), QString());
    ASSERT_TRUE(frame->CurrentEditManager->IsEditing());
    QString caption, total;
    SetDialogRunner([&](QDialog& D) {
        auto* adder = dynamic_cast<TForm_AdderGrid*>(&D);
        EXPECT_NE(adder, nullptr);
        if (!adder)
            return int(QDialog::Rejected);
        caption = adder->windowTitle();
        setCell(*adder, 0, 1, QStringLiteral("Czynsz"));
        setCell(*adder, 0, 2, QStringLiteral("1 234,50"));
        setCell(*adder, 1, 2, QStringLiteral("10*3+5"));
        setCell(*adder, 2, 1, QStringLiteral("Zwrot"));
        setCell(*adder, 2, 2, QStringLiteral("-100"));
        total = adder->l_suma->text();
        adder->OKBtnClick();
        return adder->result();
    });
    click(frame, "menu_OpenAdder");
    EXPECT_EQ(caption, QStringLiteral("Sumator kwot dla pola 37"));
    EXPECT_EQ(total, QStringLiteral("1 169,50"));
    EXPECT_EQ(field->AdderData(), QStringLiteral("\"1 234,50=Czynsz\",10*3+5=,-100=Zwrot"));
    EXPECT_EQ(field->GetAmount(), Currency::fromUnits(11695000));
    ASSERT_TRUE(frame->CurrentEditManager->IsEditing());
    EXPECT_TRUE(frame->CurrentEditManager->Editor()->ReadOnly());

    // typing over it asks for the adder; Yes opens it once the key is done
    int opened2 = 0;
    SetDialogRunner([&](QDialog& D) {
        ++opened2;
        return int(D.result());
    });
    ui->answers = {ID::YES};
    bool readOnly = false;
    frame->CurrentEditManager->OnFieldReadOnlyQuery(frame->CurrentEditManager, field, readOnly, false);
    EXPECT_TRUE(readOnly);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_TRUE(ui->shown.back().text.startsWith(QStringLiteral("To pole zawiera dane wprowadzone w sumatorze")));
    EXPECT_EQ(opened2, 0);
    QApplication::processEvents();
    EXPECT_EQ(opened2, 1);
}

// Every road that stores a value (typing, the adder, paste, undo, redo) leaves the set as a
// full recalculation leaves it: the totals over position 41 (63 and on to the amount to pay)
// follow at once, not at the next edit.
TEST_F(Adder, EveryRoadThatStoresAValueRecalculatesTheSet)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    ScriptedUi ui;
    TFormulData* doc = frame->CurrentData;
    typeInto(frame, "37", QStringLiteral("60000"));
    frame->CurrentEditManager->StopEdit();
    const auto recalculated = [&] {
        TFrame_FormulWindow& f = *frame;
        f.CalcManager().Recalculate(nullptr, {.Full = true});
        return setText(frame);
    };
    std::string last63 = valueOf(doc, "63");
    const auto road = [&](const char* Name, const std::function<void()>& Run, int Amount41) {
        Run();
        QApplication::processEvents();
        EXPECT_EQ(doc->FindField(QStringLiteral("41"))->GetAmount(), Currency::fromZloty(Amount41)) << Name;
        const std::string stored = setText(frame);
        const std::string total = valueOf(doc, "63");
        EXPECT_NE(total, last63) << Name << ": 63 kept its old value";
        last63 = total;
        EXPECT_EQ(stored, recalculated()) << Name << ": the set was not recalculated";
    };

    road("typed", [&] { typeInto(frame, "41", QStringLiteral("1000")); }, 1000);
    frame->CurrentEditManager->StopEdit();
    // the history takes each step at once, not when its timer ticks
    frame->UndoTimerTimer();
    road("adder", [&] {
        frame->CurrentEditManager->GoToField(QStringLiteral("41"), QString());
        ASSERT_TRUE(frame->CurrentEditManager->IsEditing());
        SetDialogRunner([&](QDialog& D) {
            auto* adder = dynamic_cast<TForm_AdderGrid*>(&D);
            setCell(*adder, 0, 2, QStringLiteral("3000"));
            adder->OKBtnClick();
            return adder->result();
        });
        click(frame, "menu_OpenAdder");
        SetDialogRunner(nullptr);
    }, 3000);
    frame->CurrentEditManager->StopEdit();
    frame->UndoTimerTimer();
    road("paste", [&] {
        QGuiApplication::clipboard()->setText(QStringLiteral("[FormulData]\r\n41=2500\r\n"));
        frame->SetClipboardHasText(true);
        doc->FindField(QStringLiteral("41"))->SetAdderData(QString());
        SetDialogRunner([](QDialog& D) {
            if (auto* paste = dynamic_cast<TForm_PasteData*>(&D))
                paste->lb_Text->selectAll();
            return int(QDialog::Accepted);
        });
        click(frame, "menu_PasteData");
        SetDialogRunner(nullptr);
    }, 2500);
    road("undo", [&] { click(frame, "menu_UndoData"); }, 3000);
    road("redo", [&] { click(frame, "menu_RedoData"); }, 2500);
}

TEST_F(Adder, RefusedTotalsAndTextsStoreNothing)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    ScriptedUi ui;
    TFormulField* field = frame->CurrentData->FindField(QStringLiteral("37"));
    const Currency before = field->GetAmount();
    frame->CurrentEditManager->GoToField(QStringLiteral("37"), QString());

    // a total beyond every amount
    SetDialogRunner([&](QDialog& D) {
        auto* adder = dynamic_cast<TForm_AdderGrid*>(&D);
        setCell(*adder, 0, 2, QStringLiteral("999999999999*999999999"));
        adder->OKBtnClick();
        return adder->result();
    });
    click(frame, "menu_OpenAdder");
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_TRUE(ui->shown.back().text.contains(QStringLiteral("nie mieści się w polu 37"))) << ui->shown.back().text.toStdString();
    EXPECT_TRUE(field->AdderData().isEmpty());
    EXPECT_EQ(field->GetAmount(), before);

    // more items than rows: read-only, nothing stored, nothing lost
    QStringList items;
    for (int i = 1; i <= 120; ++i)
        items << QStringLiteral("%1=poz%1").arg(i);
    const QString many = items.join(QLatin1Char(','));
    field->SetAdderData(many);
    bool okEnabled = true;
    ui->shown.clear();
    SetDialogRunner([&](QDialog& D) {
        auto* adder = dynamic_cast<TForm_AdderGrid*>(&D);
        okEnabled = adder->OKBtn->isEnabled();
        EXPECT_TRUE(adder->ReadOnly());
        EXPECT_EQ(adder->tabela->item(98, 1)->text(), QStringLiteral("poz99"));
        adder->OKBtnClick();
        adder->CancelBtnClick();
        return adder->result();
    });
    click(frame, "menu_OpenAdder");
    EXPECT_FALSE(okEnabled);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_TRUE(ui->shown.back().text.contains(QStringLiteral("120 pozycji"))) << ui->shown.back().text.toStdString();
    EXPECT_EQ(field->AdderData(), many);
    field->SetAdderData(QString());
}

TEST_F(Adder, TheWindowsQuestionsChecksAndPrintout)
{
    ScriptedUi ui;
    TForm_AdderGrid adder;
    adder.SetField(nullptr);
    adder.LoadText(QStringLiteral("100=Czynsz,=Bez kwoty"));
    EXPECT_EQ(adder.tabela->item(0, 1)->text(), QStringLiteral("Czynsz"));
    EXPECT_EQ(adder.l_suma->text(), QStringLiteral("100,00"));
    // confirming without a change is a cancel
    adder.OKBtnClick();
    EXPECT_EQ(adder.result(), int(QDialog::Rejected));

    // an amount that does not evaluate: the message, counted 0 meanwhile
    adder.setResult(0);
    setCell(adder, 2, 2, QStringLiteral("abc"));
    EXPECT_EQ(adder.l_suma->text(), QStringLiteral("100,00"));
    EXPECT_FALSE(adder.CheckAmount(QStringLiteral("abc")));
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("Kwota: abc jest nieprawidłowa. Należy poprawić lub usunąć !"));

    // the close box after a change asks; Cancel keeps the window
    {
        TForm_AdderGrid closing;
        setCell(closing, 2, 2, QStringLiteral("-5"));
        ui->shown.clear();
        ui->answers = {ID::CANCEL};
        closing.reject();
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown.back().text, QStringLiteral("Czy zapamiętać wprowadzone zmiany ?"));
        EXPECT_EQ(closing.result(), 0);
        ui->answers = {ID::NO};
        closing.reject();
        EXPECT_EQ(closing.result(), int(QDialog::Rejected));
    }
    setCell(adder, 2, 2, QStringLiteral("-5"));

    // the printout lists the rows with text, escaped, and the total
    setCell(adder, 3, 1, QStringLiteral("<b>Opłata</b>"));
    adder.SetPrintTitle(QStringLiteral("PIT-37 z: /dom/zeznanie.kvd"));
    const QString page = adder.PrintPage();
    EXPECT_TRUE(page.contains(QStringLiteral("\"zeznanie\"<br>poz. "))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;b&gt;Opłata&lt;/b&gt;")));
    EXPECT_FALSE(page.contains(QStringLiteral("<b>Opłata")));
    EXPECT_TRUE(page.contains(QStringLiteral("Suma: 95,00")));
    EXPECT_EQ(page.count(QStringLiteral("<tr")), 1 + 4 + 1);

    // read-only: nothing to confirm, nothing to clear
    adder.SetReadOnly(true);
    EXPECT_FALSE(adder.OKBtn->isEnabled());
    adder.b_zerujClick();
    EXPECT_EQ(adder.tabela->item(0, 1)->text(), QStringLiteral("Czynsz"));
    adder.SetReadOnly(false);
    adder.b_zerujClick();
    EXPECT_EQ(adder.l_suma->text(), QStringLiteral("0,00"));
    EXPECT_TRUE(adder.BuildText().isEmpty());
}

// The keyboard road through the rows: Tab and Enter go from a description to its amount and
// from an amount to the next row's description, never onto the row numbers (where typed text
// went to the list's search); the total follows an amount as it is typed and goes back when
// Esc drops the typing.
TEST_F(Adder, TabAndEnterGoFromCellToCellAndTheTotalFollowsTheTyping)
{
    ScriptedUi ui;
    TForm_AdderGrid adder;
    adder.SetField(nullptr);
    adder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&adder));
    QTableWidget* grid = adder.tabela;
    const auto editor = [&]() -> QLineEdit* {
        QApplication::processEvents();
        // (an editor closed a moment ago is hidden, waiting to be deleted)
        for (QLineEdit* e : grid->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    };
    const auto at = [&] { return std::pair{grid->currentRow(), grid->currentColumn()}; };
    // the first cell takes the keyboard as the window opens
    ASSERT_EQ(at(), (std::pair{0, 1}));
    QTest::keyClicks(grid, QStringLiteral("c"));
    ASSERT_NE(editor(), nullptr);
    QTest::keyClicks(editor(), QStringLiteral("zynsz"));
    struct Step {
        Qt::Key Key;
        const char* Typed;
        std::pair<int, int> Cell;  // where the key leads
        const char* Total;          // after typing there
    };
    for (const Step& step : {Step{Qt::Key_Tab, "100", {0, 2}, "100,00"}, Step{Qt::Key_Tab, "prad", {1, 1}, "100,00"},
                             Step{Qt::Key_Return, "2*25,5", {1, 2}, "151,00"}, Step{Qt::Key_Return, "gaz", {2, 1}, "151,00"},
                             Step{Qt::Key_Tab, "-1", {2, 2}, "150,00"}}) {
        QLineEdit* e = editor();
        ASSERT_NE(e, nullptr) << step.Typed;
        QTest::keyClick(e, step.Key);
        QApplication::processEvents();
        EXPECT_EQ(at(), step.Cell) << step.Typed;
        e = editor();
        ASSERT_NE(e, nullptr) << step.Typed << ": no editor in the cell the key led to";
        QTest::keyClicks(e, QString::fromUtf8(step.Typed));
        EXPECT_EQ(adder.l_suma->text(), QString::fromLatin1(step.Total)) << step.Typed;
    }
    // Shift+Tab goes back over the row number to the row before's amount
    QTest::keyClick(editor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(at(), (std::pair{3, 1}));
    QTest::keyClick(grid, Qt::Key_Backtab);
    QApplication::processEvents();
    EXPECT_EQ(at(), (std::pair{2, 2}));
    // Esc drops what was typed, and the total goes back with it
    QLineEdit* e = editor();
    ASSERT_NE(e, nullptr);
    QTest::keyClicks(e, QStringLiteral("9"));
    EXPECT_EQ(adder.l_suma->text(), QStringLiteral("160,00"));
    QTest::keyClick(e, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(adder.l_suma->text(), QStringLiteral("150,00"));
    EXPECT_EQ(adder.BuildText(), QStringLiteral("100=czynsz,\"2*25,5=prad\",-1=gaz"));
    adder.CancelBtnClick();
}

// A printed or sent return asks before every change, whatever its road: a key (also one that
// the completion list of the field would follow), a click on a check box's square (which opens
// the box and ticks it at once), the adder and the paste of field values. "Nie" leaves the
// return as it was, "Tak" lets the change through.
TEST_F(Adder, APrintedReturnAsksBeforeEveryRoadThatChangesIt)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    ScriptedUi ui;
    TFormulData* doc = frame->CurrentData;
    TFormulEditManager* manager = frame->CurrentEditManager;
    const QString question = QStringLiteral("Ten dokument został już wydrukowany lub wysłany! Czy ma być ponownie edytowany?");
    TFormulField* box7 = doc->FindField(QStringLiteral("7"), QStringLiteral("1"));
    ASSERT_NE(box7, nullptr);
    const auto clickSquare = [&] {
        manager->StopEdit();
        frame->CurrentView->ScrollToPage(box7->GetPage());
        QApplication::processEvents();
        TFormulPanel* panel = frame->CurrentView->FindPagePanel(box7->GetPage());
        QRect r;
        ASSERT_TRUE(panel && panel->ElementRectOf(box7->Element(), r));
        QTest::mouseClick(panel, Qt::LeftButton, {}, r.center());
    };
    const auto adder = [&] {
        manager->GoToField(QStringLiteral("41"), QString());
        SetDialogRunner([&](QDialog& D) {
            auto* grid = dynamic_cast<TForm_AdderGrid*>(&D);
            if (!grid)
                return int(QDialog::Rejected);
            setCell(*grid, 0, 2, QStringLiteral("700"));
            grid->OKBtnClick();
            return grid->result();
        });
        click(frame, "menu_OpenAdder");
    };
    const auto paste = [&] {
        manager->StopEdit();
        QGuiApplication::clipboard()->setText(QStringLiteral("[FormulData]\r\n12=ZENON\r\n"));
        frame->SetClipboardHasText(true);
        SetDialogRunner([](QDialog& D) {
            if (auto* p = dynamic_cast<TForm_PasteData*>(&D))
                p->lb_Text->selectAll();
            return int(QDialog::Accepted);
        });
        click(frame, "menu_PasteData");
    };
    struct Road {
        const char* name;
        std::function<void()> change;
        std::function<std::string()> changed;  // what the change leaves
    };
    // 12 holds "JAN" and its completion list "JANUSZ", typed into it before: a key refused
    // leaves nothing for the completion to fill in
    typeInto(frame, "12", QStringLiteral("JANUSZ"));
    manager->StopEdit();
    doc->FindField(QStringLiteral("12"))->SetValue(QStringLiteral("JAN"));
    const Road roads[] = {
        {"a key in 11", [&] { typeInto(frame, "11", QStringLiteral("N")); }, [&] { return valueOf(doc, "11"); }},
        {"a key in 12, whose list holds a longer entry", [&] { typeInto(frame, "12", QStringLiteral("U")); },
         [&] { return valueOf(doc, "12"); }},
        {"a click on the square of 7", clickSquare, [&] { return std::string(box7->GetChecked() ? "ticked" : "clear"); }},
        {"the adder of 41", adder, [&] { return valueOf(doc, "41"); }},
        {"the paste of field values", paste, [&] { return valueOf(doc, "12"); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        for (const int answer : {ID::NO, ID::YES}) {
            manager->StopEdit();
            const std::string before = road.changed();
            doc->SetPrinted(true);
            ui->shown.clear();
            ui->answers = {answer};
            road.change();
            manager->StopEdit();
            ASSERT_EQ(ui->shown.size(), 1u) << (answer == ID::YES ? "Tak" : "Nie");
            EXPECT_EQ(ui->shown.front().text, question);
            if (answer == ID::NO)
                EXPECT_EQ(road.changed(), before) << "changed after \"Nie\"";
            else
                EXPECT_NE(road.changed(), before) << "unchanged after \"Tak\"";
        }
    }
    SetDialogRunner(nullptr);
}

// ---- notes ----------------------------------------------------------------------------------------

TEST_F(Notes, AllNotesAndNotesKeptOnChangeOfTarget)
{
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    ScriptedUi ui;
    TFormulData* doc = frame->CurrentData;
    doc->SetNote(QStringLiteral("Sprawdzić"));
    doc->FindField(QStringLiteral("37"))->SetNote(QStringLiteral("Z PIT-11"));
    doc->FindField(QStringLiteral("11"))->SetNote(QStringLiteral("Nazwisko rodowe"));
    {
        TForm_Notes notes;
        notes.SetDocument(doc);
        notes.SetAllNotes(true);
        notes.SetField(nullptr);
        notes.SetReadOnly(false);
        EXPECT_EQ(notes.l_Fields->currentText(), QStringLiteral("Wszystkie notatki"));
        EXPECT_EQ(notes.Memo->toPlainText(),
                  QStringLiteral("Do dokumentu: Sprawdzić\nDo poz.11: Nazwisko rodowe\nDo poz.37: Z PIT-11"));
        EXPECT_TRUE(notes.Memo->isReadOnly());
        EXPECT_FALSE(notes.b_zeruj->isEnabled());
        QTest::keyClick(notes.Memo, Qt::Key_A);
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown.back().text,
                  QStringLiteral("Aby edytować notatkę w \"Notatka do\" wybierz konkretne pole lub cały formularz."));

        // the targets read as the form prints its positions: no internal keys
        for (int i = 0; i < notes.l_Fields->count(); ++i)
            EXPECT_FALSE(notes.l_Fields->itemText(i).contains(QLatin1Char('\\'))) << notes.l_Fields->itemText(i).toStdString();
        const int box102 = notes.l_Fields->findText(QStringLiteral("10, kwadrat 2"));
        ASSERT_GT(box102, 1);
        TFormulField* box = itemFieldOf(notes, box102);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetExtKey(), QStringLiteral("10\\2"));

        // a note changed, then another target: kept without a question
        const int item12 = notes.l_Fields->findText(QStringLiteral("12"));
        ASSERT_GT(item12, 1);
        notes.l_FieldsClick(item12);
        EXPECT_FALSE(notes.Memo->isReadOnly());
        QTest::keyClicks(notes.Memo, QStringLiteral("Drugie imie"));
        notes.l_FieldsClick(1);
        EXPECT_EQ(doc->FindField(QStringLiteral("12"))->Note(), QStringLiteral("Drugie imie"));
        EXPECT_EQ(notes.Memo->toPlainText(), QStringLiteral("Sprawdzić"));
        // a changed note and the close box: No drops it
        QTest::keyClicks(notes.Memo, QStringLiteral("!"));
        ui->shown.clear();
        ui->answers = {ID::NO};
        notes.reject();
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown.back().text, QStringLiteral("Czy zapisać zmienioną notatkę ?"));
        EXPECT_EQ(doc->Note(), QStringLiteral("Sprawdzić"));
    }

    // through the frame: the edited field's note, cleared and confirmed, is one history step
    frame->CurrentEditManager->GoToField(QStringLiteral("37"), QString());
    SetDialogRunner([](QDialog& D) {
        auto* notes = dynamic_cast<TForm_Notes*>(&D);
        EXPECT_NE(notes, nullptr);
        EXPECT_EQ(notes->Memo->toPlainText(), QStringLiteral("Z PIT-11"));
        notes->b_zerujClick();
        notes->OKBtnClick();
        return notes->result();
    });
    click(frame, "menu_Notes");
    EXPECT_TRUE(doc->FindField(QStringLiteral("37"))->Note().isEmpty());
    EXPECT_TRUE(frame->UndoList.last().startsWith(QStringLiteral("Notatka=")));
    // a read-only window: nothing to edit or clear
    frame->SetReadOnly(true);
    SetDialogRunner([](QDialog& D) {
        auto* notes = dynamic_cast<TForm_Notes*>(&D);
        EXPECT_TRUE(notes->Memo->isReadOnly());
        EXPECT_FALSE(notes->b_zeruj->isEnabled());
        return int(QDialog::Rejected);
    });
    frame->menu_NotesClick();
    frame->SetReadOnly(false);
}

// Pictures of the adder and the notes window for a look by eye:
//   TAVO_SHOTS=/some/dir tavo_pages_tests --gtest_also_run_disabled_tests --gtest_filter='EditingScreenshots.*'
TEST_F(Notes, DISABLED_EditingScreenshots)
{
    const QString dir = qEnvironmentVariable("TAVO_SHOTS", QDir::tempPath());
    TFrame_FormulWindow* frame = OpenSet();
    ASSERT_NE(frame, nullptr);
    ScriptedUi ui;
    const auto save = [&](QDialog& D, const char* Name) {
        D.show();
        QTest::qWait(150);
        EXPECT_TRUE(D.grab().save(dir + QStringLiteral("/issue-25-%1.png").arg(QLatin1String(Name))));
        D.hide();
    };
    frame->CurrentEditManager->GoToField(QStringLiteral("37"), QString());
    SetDialogRunner([&](QDialog& D) {
        auto* adder = dynamic_cast<TForm_AdderGrid*>(&D);
        setCell(*adder, 0, 1, QStringLiteral("Umowa o pracę - firma A"));
        setCell(*adder, 0, 2, QStringLiteral("32 000,50"));
        setCell(*adder, 1, 1, QStringLiteral("Umowa o pracę - firma B"));
        setCell(*adder, 1, 2, QStringLiteral("12000+1000"));
        setCell(*adder, 2, 1, QStringLiteral("Korekta"));
        setCell(*adder, 2, 2, QStringLiteral("-250"));
        save(*adder, "adder");
        return int(QDialog::Rejected);
    });
    frame->menu_OpenAdderClick();
    TFormulData* doc = frame->CurrentData;
    doc->FindField(QStringLiteral("37"))->SetNote(QStringLiteral("Kwota z dwóch PIT-11"));
    doc->SetNote(QStringLiteral("Sprawdzić ulgę na dzieci."));
    SetDialogRunner([&](QDialog& D) {
        auto* notes = dynamic_cast<TForm_Notes*>(&D);
        save(*notes, "notes-field");
        notes->l_FieldsClick(0);
        save(*notes, "notes-all");
        notes->l_Fields->showPopup();
        QTest::qWait(150);
        if (QWidget* popup = notes->l_Fields->view()->window())
            popup->grab().save(dir + QStringLiteral("/issue-25-notes-list.png"));
        notes->l_Fields->hidePopup();
        return int(QDialog::Rejected);
    });
    frame->CurrentEditManager->GoToField(QStringLiteral("37"), QString());
    frame->UpdateMenus();
    frame->menu_NotesClick();
}
