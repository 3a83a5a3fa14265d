// The dictionary of earlier entries and its completion in the editor, and the program's
// own small controls: the float spin edit and the sized check box.

#include "PageViewTestSupport.h"
#include "TestSupport.h"

#include "base/ApliParams.h"
#include "base/QelIni.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/fields/FormulField.h"
#include "pages/editing/AutoComplement.h"
#include "pages/editing/CheckedComboBox.h"
#include "pages/editing/FormulEditor.h"
#include "pages/editing/ScaleForm.h"
#include "pages/editing/SizeCheckBox.h"
#include "pages/editing/SpinFloatEdit.h"
#include "pages/view/FormulScrollBox.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDirIterator>
#include <QContextMenuEvent>
#include <QFile>
#include <QInputDialog>
#include <QMenu>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

TEST(FieldEditingDictionary, CommaTextKeepsEveryLineThroughARoundTrip)
{
    // The sample lines hold what the comma form must quote or double to keep: a comma, blanks,
    // quote marks, an empty line and a leading indent. Losing any one of them would change a
    // dictionary line on its way through the stored text.
    const QStringList lines = {QStringLiteral("[nazwisko]"), QStringLiteral("Kowalski"),
                               QStringLiteral("Nowak-Jeziorańska"), QStringLiteral("ul. Długa 1, m. 2"),
                               QStringLiteral("say \"x\""), QString(), QStringLiteral("  lead")};
    EXPECT_EQ(CommaTextToLines(LinesToCommaText(lines)), lines);
    struct Case {
        const char* text;
        QStringList lines;
    };
    // The reader takes more than the writer gives. Two commas in a row hold an empty item, an
    // unclosed quote runs to the end of the text, and a trailing comma adds one last empty item.
    // An empty text gives no items at all, not one empty item.
    const Case cases[] = {
        {"a,b", {QStringLiteral("a"), QStringLiteral("b")}},
        {"a b", {QStringLiteral("a"), QStringLiteral("b")}},  // blanks part unquoted items
        {"\"a b\",,c", {QStringLiteral("a b"), QString(), QStringLiteral("c")}},
        {"\"unclosed", {QStringLiteral("unclosed")}},
        {"a,", {QStringLiteral("a"), QString()}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommaTextToLines(QString::fromUtf8(c.text)), c.lines) << c.text;
}

TEST(FieldEditingDictionary, AliasesLocksAndEntryRules)
{
    // The dictionary is shared by the whole program, so each test first sets the lines it relies
    // on. The entry under [KeyLock] is what locks "tel" below.
    SetDictStrings({QStringLiteral("[KeyLock]"), QStringLiteral("tel=1")});
    // Two field keys share one dictionary section, so a name entered in either is offered in both.
    // The case of the key does not matter, and a key without an alias comes back unchanged.
    EXPECT_EQ(ResolveDictKey(QStringLiteral("imie_ojca")), QStringLiteral("imie1"));
    EXPECT_EQ(ResolveDictKey(QStringLiteral("IMIE_MATKI")), QStringLiteral("imie1"));
    EXPECT_EQ(ResolveDictKey(QStringLiteral("telRepr")), QStringLiteral("tel"));  // the first entry wins
    EXPECT_EQ(ResolveDictKey(QStringLiteral("pesel")), QStringLiteral("pesel"));
    // Only "tel" is listed in the dictionary set above; the others count as locked without an
    // entry there, again in either case.
    for (const char* key : {"data_wypeln", "DATA_WYPELN", "-", "tel"})
        EXPECT_TRUE(IsDictKeyLocked(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(IsDictKeyLocked(QStringLiteral("nazwisko")));
    // The dictionary is kept as lines of sections, so a text with a line break, an equals sign or
    // a header's brackets is refused, as are blank texts and one starting with a semicolon.
    for (const char* bad : {"a\nb", "[sekcja]", "a=b", "", "   ", ";uwaga"})
        EXPECT_FALSE(IsDictEntryText(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(IsDictEntryText(QStringLiteral("Kowalski")));

    // No edit control is attached here: the key and the items work without one.
    TAutoComplement ac;
    ac.SetKey(QStringLiteral("tel"));
    EXPECT_TRUE(ac.Key().isEmpty());  // locked: no entries at all
    ac.SetKey(QStringLiteral("imie_ojca"));
    EXPECT_EQ(ac.Key(), QStringLiteral("imie1"));
    // AddItem returns the position of the entry in the list, or -1 when the text is refused.
    EXPECT_EQ(ac.AddItem(QStringLiteral("Jan")), 0);
    EXPECT_EQ(ac.AddItem(QStringLiteral("Adam")), 1);
    EXPECT_EQ(ac.AddItem(QStringLiteral("JAN")), 0);  // one entry, the later spelling
    EXPECT_EQ(ac.AddItem(QStringLiteral("[Jan]")), -1);
    EXPECT_EQ(ac.AddItem(QStringLiteral("Jan\r\nNowak")), -1);
    // The items are read again from the dictionary, so the check covers what was stored there,
    // with the refused texts absent.
    ac.LoadItems();
    EXPECT_EQ(ac.Items(), (QStringList{QStringLiteral("JAN"), QStringLiteral("Adam")}));
    // the stored form survives a round trip, and a broken one gives a usable dictionary
    const QString text = GetDictText();
    // Unquoted, this is five lines: a header without its closing bracket, a bare equals sign, a
    // lone opening bracket, a pair standing before any section, and a single quote mark.
    SetDictText(QStringLiteral("\"[imie1\",\"=\",\"[\",x=y,\"\"\"\""));
    EXPECT_NO_THROW(GetDictText());
    // Putting the saved text back must bring both names back, which shows that nothing of the
    // broken dictionary stayed behind.
    SetDictText(text);
    ac.LoadItems();
    EXPECT_EQ(ac.Items().size(), 2);
}

namespace {

// A shown edit completing from the dictionary Lines under the key "nazwisko".
struct NameCompletion {
    // The edit is declared before the completion attached to it, so it is destroyed after it and
    // outlives it.
    QPlainTextEdit edit;
    TAutoComplement ac;
    explicit NameCompletion(const QStringList& Lines)
    {
        // The dictionary is filled before SetKey below, so that the section of the key already has
        // its entries when the key is chosen.
        SetDictStrings(Lines);
        edit.show();
        ac.OneText = true;
        ac.SetControl(&edit);
        ac.SetKey(QStringLiteral("nazwisko"));
    }
};

} // namespace

TEST(FieldEditingDictionary, ManyMatchesWaitForAThirdLetterAndOneIsFilledIn)
{
    QStringList lines = {QStringLiteral("[nazwisko]"), QStringLiteral("Kowalski")};
    // This adds K00 to K30, 31 entries, which with Kowalski make 32 that start with K.
    for (int i = 0; i < 31; ++i)
        lines.append(QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0')));
    NameCompletion completion(lines);
    QPlainTextEdit& edit = completion.edit;
    TAutoComplement& ac = completion.ac;
    // Matching ignores case: a small "k" finds all 32. An empty beginning matches nothing, not
    // everything.
    EXPECT_EQ(ac.Matches(QStringLiteral("k")).size(), 32);
    EXPECT_TRUE(ac.Matches(QString()).isEmpty());
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_K);
    QApplication::processEvents();
    // One letter with 32 matches opens no list yet.
    EXPECT_FALSE(ac.PopupShown());
    // The second and third letters make "kow", which leaves Kowalski as the only match.
    QTest::keyClicks(&edit, QStringLiteral("ow"));
    QApplication::processEvents();
    ASSERT_TRUE(ac.PopupShown());
    EXPECT_EQ(ac.Popup()->Lista->count(), 1);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("kowalski"));  // the letters as typed
    // The part filled in stays selected, so the next typed letter replaces it: "kow" was typed and
    // "alski" was added.
    EXPECT_EQ(edit.textCursor().selectedText(), QStringLiteral("alski"));
    // Esc closes the list and gives back what was typed
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // KeyDown returns true when the completion has used up the key. The second Esc finds no list
    // open and returns false, which leaves the key to the editor.
    EXPECT_TRUE(ac.KeyDown(&esc));
    EXPECT_FALSE(ac.PopupShown());
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("kow"));
    EXPECT_FALSE(ac.KeyDown(&esc));
}

// A text typed to the letter of an entry, or past an entry the completion proposed, is still
// the user's change: the edit stays modified, so that leaving the field stores it.
TEST(FieldEditingDictionary, TextTypedToAnEntryStaysToBeStored)
{
    // The two numbers differ only in the last digit, so typing the second one passes through a
    // proposal of the first and has to overwrite its end.
    NameCompletion completion({QStringLiteral("[nazwisko]"), QStringLiteral("NOWAK"), QStringLiteral("90010100008"),
                               QStringLiteral("90010100009")});
    QPlainTextEdit& edit = completion.edit;
    edit.setFocus();
    for (const QString& typed : {QStringLiteral("NOWAK"), QStringLiteral("90010100009")}) {
        edit.clear();
        // The flag is reset after the clearing, so that what is checked below comes from the
        // typing alone.
        edit.document()->setModified(false);
        for (const QChar c : typed) {
            // The keys go in one by one with the events run after each, so that the completion can
            // step in between the letters as it does for a user.
            QTest::keyClick(&edit, c.toLatin1());
            QApplication::processEvents();
        }
        EXPECT_EQ(edit.toPlainText(), typed);
        EXPECT_TRUE(edit.document()->isModified()) << qPrintable(typed);
    }
}

TEST(FieldEditingDictionary, TheListMenuEditsAndDeletesTheSelectedText)
{
    ScriptedUi ui;
    // The setting is global, so its value is kept here and put back at the end of the test for the
    // tests that follow.
    const bool fill = AutoFillOn;
    // With filling off the edit keeps exactly "Kow", which lets the checks below tell the typed
    // text from a picked entry.
    AutoFillOn = false;
    NameCompletion completion({QStringLiteral("[nazwisko]"), QStringLiteral("Kowalski"), QStringLiteral("Kowalczyk"),
                               QStringLiteral("Nowak")});
    QPlainTextEdit& edit = completion.edit;
    TAutoComplement& ac = completion.ac;
    edit.setFocus();
    QTest::keyClicks(&edit, QStringLiteral("Kow"));
    QApplication::processEvents();
    ASSERT_TRUE(ac.PopupShown());
    TFrmAutoC* popup = ac.Popup();
    QListWidget* list = popup->Lista;
    // Picks an entry by a real click in the middle of its row. The text must match exactly one
    // row, since the click goes to the first one found.
    auto pick = [&](const char* Text) {
        const auto found = list->findItems(QString::fromUtf8(Text), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << Text;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    };
    // Reads the dictionary section itself, in its stored order. The helper after it reads the rows
    // of the open list, whose order and contents differ: only matches of the typed text stand
    // there.
    auto entries = [] {
        QStringList names;
        AutoCompleteDict().ReadSection(QStringLiteral("nazwisko"), names);
        return names;
    };
    auto listed = [&] {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items.append(list->item(i)->text());
        return items;
    };

    // the right button opens the menu, and the list stays open under it
    const QPoint at = list->visualItemRect(list->item(0)).center();
    // The event is built by hand and sent to the viewport, with the same point given both in the
    // viewport's and in screen coordinates.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &menuEvent);
    QApplication::processEvents();
    EXPECT_TRUE(popup->PopupMenu1->isVisible());
    EXPECT_TRUE(ac.PopupShown());
    // Pictures of the list and its menu are saved only when the variable names a folder; no check
    // depends on them.
    if (const QString keep = qEnvironmentVariable("TAVO_SHOT_DIR"); !keep.isEmpty()) {
        popup->grab().save(keep + QStringLiteral("/completion_list.png"));
        popup->PopupMenu1->grab().save(keep + QStringLiteral("/completion_menu.png"));
    }
    popup->PopupMenu1->hide();

    // No row has been picked yet, and opening the menu picks none, so each action shows its
    // message and opens no dialog.
    popup->m_Edit->trigger();
    popup->m_Delete->trigger();
    // The count is asserted, not just expected, because the lines below index into the messages.
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Najpierw wskaż pozycję do edytowania."));
    EXPECT_EQ(ui->shown[1].text, QStringLiteral("Najpierw wskaż pozycję do usunięcia."));
    EXPECT_EQ(ui->shown[1].caption, QStringLiteral("Uwaga!"));
    EXPECT_EQ(ui->shown[1].flags, MB::OK | MB::ICONINFORMATION);

    QString answer;
    // The runner stands in for the user at the input dialog. It reads the answer when the dialog
    // runs, so each step below only has to set the answer first. The box must open with the picked
    // entry as its text.
    SetDialogRunner([&](QDialog& D) {
        auto& box = dynamic_cast<QInputDialog&>(D);
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Edytuj:"));
        EXPECT_EQ(box.textValue(), QStringLiteral("Kowalczyk"));
        box.setTextValue(answer);
        return int(QDialog::Accepted);
    });
    // a text that cannot be an entry leaves the old one where it was
    answer = QStringLiteral("Kowal=czyk");
    pick("Kowalczyk");
    popup->m_Edit->trigger();
    // The refused text brings a third message, and the entries keep both their texts and their
    // order.
    EXPECT_EQ(ui->shown.size(), 3u);
    EXPECT_EQ(entries(), QStringList({"Kowalski", "Kowalczyk", "Nowak"}));

    answer = QStringLiteral("Kowalczykowa");
    pick("Kowalczyk");
    // Picking a row puts the whole entry in the edit, even with filling off.
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("Kowalczyk"));
    popup->m_Edit->trigger();
    // The edited entry is not changed in place: the old one goes and the new one is added at the
    // end, after Nowak.
    EXPECT_EQ(entries(), QStringList({"Kowalski", "Nowak", "Kowalczykowa"}));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("Kow")); // what was typed, caret at the end
    EXPECT_EQ(edit.textCursor().position(), 3);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    // The list is built again for "Kow", so Nowak is missing and Kowalczykowa stands before
    // Kowalski, unlike in the dictionary.
    EXPECT_EQ(listed(), QStringList({"Kowalczykowa", "Kowalski"}));

    pick("Kowalski");
    popup->m_Delete->trigger();
    // Deleting takes the entry out of the dictionary and the open list together, and the edit
    // again goes back to what was typed.
    EXPECT_EQ(entries(), QStringList({"Nowak", "Kowalczykowa"}));
    EXPECT_EQ(listed(), QStringList({"Kowalczykowa"}));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("Kow"));

    // The runner holds a reference to a local of this test, so it must be removed before the test
    // returns.
    SetDialogRunner({});
    AutoFillOn = fill;
}

namespace {

// Runs the completion inside a real page, from typing in a field to the entry learnt when the
// field is stored.
class FieldEditingLearning : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDictStrings({});
        ApliParams()->SetParam(QStringLiteral("AutoSave"), true);
        // A text must be longer than this number of characters to be learnt.
        ApliParams()->SetParam(QStringLiteral("AutoSaveCount"), 3);
        page = std::make_unique<TEditingPage>(QStringLiteral("pages/editing.def"));
        // The page owns the document and the manager; these plain pointers are valid only as long
        // as it lives.
        doc = page->Doc.get();
        manager = page->Manager.get();
    }
    // Opens field 1 and replaces its whole text by key presses. The field stays in editing, so the
    // caller decides how editing ends.
    void type(const QString& Text)
    {
        manager->GoToField(QStringLiteral("1"), QString());
        ASSERT_TRUE(manager->IsEditing());
        TEditorMemo* memo = manager->Editor()->Memo();
        memo->selectAll();
        QTest::keyClick(memo, Qt::Key_Delete);
        QTest::keyClicks(memo, Text);
        QApplication::processEvents();
    }
    // Reads the section of the resolved key, where the names typed in field 1 are expected to
    // land.
    QStringList learnt()
    {
        QStringList names;
        AutoCompleteDict().ReadSection(QStringLiteral("imie1"), names);
        return names;
    }
    std::unique_ptr<TEditingPage> page;
    TFormulData* doc = nullptr;
    TFormulEditManager* manager = nullptr;
};

} // namespace

TEST_F(FieldEditingLearning, StoredTextsLongerThanTheSettingAreLearntUnderTheResolvedKey)
{
    // Three characters are not more than the setting of 3, so "abc" is stored in the field but not
    // learnt; "Jerzy" with five is.
    type(QStringLiteral("abc"));
    ASSERT_TRUE(manager->StopEdit());
    EXPECT_TRUE(learnt().isEmpty());
    type(QStringLiteral("Jerzy"));
    ASSERT_TRUE(manager->StopEdit());
    EXPECT_EQ(learnt(), QStringList{QStringLiteral("Jerzy")});
    // typed again: the list opens, Esc only closes it, a second Esc ends editing
    type(QStringLiteral("je"));
    TEditorMemo* memo = manager->Editor()->Memo();
    ASSERT_TRUE(manager->Editor()->AutoComplete()->PopupShown());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("jerzy"));
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_TRUE(manager->IsEditing());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("je"));
    // The events left by the first Esc are run before the second one is sent.
    QApplication::processEvents();
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_FALSE(manager->IsEditing());
    // Ending with Esc still stores the text: the field holds "je", not the value from before and
    // not the proposed name.
    EXPECT_EQ(doc->FindField(QStringLiteral("1"))->GetValueText(), QStringLiteral("je"));

    // saved at shut-down into the settings, whose user file only its owner reads
    SaveAutoCompleteDict();
    EXPECT_TRUE(ApliParams()->GetSectionValue(QStringLiteral("Dict"), QStringLiteral("1")).toString().contains(
        QStringLiteral("Jerzy")));
    ApliParams()->SaveParams(false);
    int found = 0;
    // The search takes in every file below the settings folder, so a second copy of the name
    // anywhere there would raise the count above one.
    QDirIterator it(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || !f.readAll().contains("Jerzy"))
            continue;
        ++found;
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        // The mask keeps only the rights of the group and of other users, and none of them may be
        // set.
        EXPECT_EQ(QFile::permissions(path) & others, QFile::Permissions()) << path.toStdString();
        EXPECT_TRUE(QFile::permissions(path) & QFile::ReadOwner);
    }
    EXPECT_EQ(found, 1);
    LoadAutoCompleteDict();
}

TEST(FieldEditingSpinEdit, ParseNumberReadsPolishNumbersAndRefusesTheRest)
{
    struct Case {
        const char* text;
        double value;
        bool ok;
    };
    // An empty text counts as zero, the comma is the decimal mark and blanks are skipped, so "+ 1
    // 234,25" gives 1234.25. A sign may stand only once and in front. The last text is a digit of
    // another script, refused although Unicode counts it as one.
    const Case cases[] = {
        {"", 0, true},        {"12", 12, true},    {"-1,5", -1.5, true}, {"+ 1 234,25", 1234.25, true},
        {",5", 0.5, true},    {"12a3", 0, false},  {"1-2", 0, false},    {"--1", 0, false},
        {"1,2,3", 0, false},  {"1.5", 0, false},   {"٣", 0, false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        if (c.ok)
            EXPECT_DOUBLE_EQ(double(TSpinFloatEdit::ParseNumber(text)), c.value) << c.text;
        else
            EXPECT_THROW(TSpinFloatEdit::ParseNumber(text), EQelError) << c.text;
    }
    // a thousand digits is a number too large to show, refused rather than infinite
    EXPECT_THROW(TSpinFloatEdit::ParseNumber(QString(5000, u'9')), EQelError);
}

TEST(FieldEditingSpinEdit, TypingAndPastingKeepTheNumberParsableBetweenPrefixAndSuffix)
{
    TSpinFloatEdit spin;
    QStringList errors;
    // Conversion errors are collected here, so the test can count those reported through the
    // handler.
    spin.OnConvertError = [&](const QString& M) { errors.append(M); };
    spin.SetPrefix(QStringLiteral("x "));
    spin.SetSuffix(QStringLiteral(" %"));
    spin.SetValue(1.5);
    EXPECT_EQ(spin.Text(), QStringLiteral("x 1,50 %"));
    spin.show();
    spin.Edit->setFocus();
    // The prefix takes up positions 0 and 1, so this selects "1,50" and leaves the prefix and
    // suffix alone.
    spin.Edit->setSelection(2, 4);
    // A typed point becomes the decimal comma, though ParseNumber refuses a point. The text is not
    // padded to two decimals while it is being typed.
    QTest::keyClicks(spin.Edit, QStringLiteral("7.2"));
    EXPECT_EQ(spin.Text(), QStringLiteral("x 7,2 %"));
    EXPECT_DOUBLE_EQ(double(spin.Value()), 7.2);
    QTest::keyClick(spin.Edit, Qt::Key_A);  // a letter is dropped
    EXPECT_EQ(spin.Text(), QStringLiteral("x 7,2 %"));
    spin.Edit->setSelection(2, 3);
    // Pasting drops the letter and keeps the digits, so "12a3" arrives as 123 in place of the
    // selected "7,2".
    QApplication::clipboard()->setText(QStringLiteral("12a3"));
    QTest::keyClick(spin.Edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(spin.Text(), QStringLiteral("x 123 %"));
    EXPECT_DOUBLE_EQ(double(spin.Value()), 123);
    spin.Edit->setSelection(2, 3);
    // With the number deleted only the prefix and suffix are left, and the value is zero, as for
    // an empty text.
    QTest::keyClick(spin.Edit, Qt::Key_Delete);
    EXPECT_DOUBLE_EQ(double(spin.Value()), 0);
    // a text put in by other means keeps the last good number and is told, not thrown
    spin.Edit->setText(QStringLiteral("x abc %"));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_DOUBLE_EQ(double(spin.Value()), 0);

    // the limits hold the steps; none means any value
    spin.SetMin(1);
    spin.SetMax(10);
    // Setting the lower limit moves the current 0 up to 1 at once, without waiting for a step.
    EXPECT_DOUBLE_EQ(double(spin.Value()), 1);
    spin.SetValue(9);
    spin.Step(spin.Increment);
    spin.Step(spin.MaxIncrement);
    EXPECT_DOUBLE_EQ(double(spin.Value()), 10);
    // From 10 this would reach -90; the step stops at the lower limit.
    spin.Step(-100);
    EXPECT_DOUBLE_EQ(double(spin.Value()), 1);
    TSpinFloatEdit free;
    free.Step(-1e6);
    EXPECT_DOUBLE_EQ(double(free.Value()), -1e6);
    free.SetThousandSep(true);
    EXPECT_EQ(free.Text(), QStringLiteral("-1 000 000,00"));
}

// Keys that type nothing are the dialog's: Esc in the box of "Zmień skalę..." closes it as
// "Anuluj" does (the box dropped it with a beep, and the dialog stayed), Tab goes on to the
// buttons; Enter takes the value.
TEST(FieldEditingSpinEdit, EscAndTabInTheScaleDialogsBoxAreTheDialogs)
{
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Return}) {
        TForm_Scale form;
        form.e_Scale->SetValue(150);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        form.e_Scale->Edit->setFocus();
        // The start value -1 is neither Accepted nor Rejected, so it shows that the dialog has not
        // finished.
        int finished = -1;
        QObject::connect(&form, &QDialog::finished, [&](int Result) { finished = Result; });
        QTest::keyClick(form.e_Scale->Edit, key);
        if (key == Qt::Key_Tab) {
            EXPECT_EQ(finished, -1);
            EXPECT_FALSE(form.e_Scale->Edit->hasFocus());
            // Tab must land on a button of the dialog, not merely leave the box.
            EXPECT_TRUE(qobject_cast<QPushButton*>(QApplication::focusWidget()));
        } else {
            EXPECT_EQ(finished, key == Qt::Key_Escape ? int(QDialog::Rejected) : int(QDialog::Accepted)) << key;
            EXPECT_FALSE(form.isVisible()) << key;
        }
        // None of the three keys may change the number in the box.
        EXPECT_DOUBLE_EQ(double(form.e_Scale->Value()), 150) << key;
    }
}

// "Zmień skalę..." opens under the zoom list, and on the screen whole where the list stands at
// its right edge (in a maximised window its buttons lay past the edge).
TEST(FieldEditingSpinEdit, TheScaleDialogStandsUnderItsListOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    auto* list = new QComboBox(&window);
    list->setGeometry(0, 0, 40, 20);
    // The window is 40 wide and starts 50 before the right edge, so it fits itself while a wider
    // dialog under it would not. The last point also leaves little room below.
    for (const QPoint at : {QPoint(screen.left() + 10, screen.top() + 10), QPoint(screen.right() - 50, screen.top() + 10),
                            QPoint(screen.right() - 50, screen.bottom() - 30)}) {
        window.setGeometry(QRect(at, QSize(40, 20)));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        TForm_Scale form;
        form.PlaceUnder(list);
        EXPECT_TRUE(screen.contains(form.geometry())) << at.x() << "," << at.y();
        // Only at the left point is the exact place under the list required; at the others it is
        // enough that the dialog lies wholly on the screen.
        if (at.x() < screen.center().x())
            EXPECT_EQ(form.pos(), list->mapToGlobal(QPoint(0, list->height())));
    }
}

TEST(FieldEditingControls, TheSizedCheckBoxTogglesOnlyWhenEnabled)
{
    QWidget parent;
    TSizeCheckBox box(&parent);
    box.resize(20, 20);
    parent.show();
    int clicks = 0;
    box.OnClick = [&](TSizeCheckBox*) { ++clicks; };
    // The box starts one pixel in from the left and top and reaches the right and bottom edges of
    // the 20 by 20 control.
    EXPECT_EQ(box.BoxRect(), QRect(1, 1, 19, 19));
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_TRUE(box.Checked());
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_FALSE(box.Checked());
    // The mouse click and the Space key both toggle the box, and each calls the handler once.
    EXPECT_EQ(clicks, 2);
    box.setEnabled(false);
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_FALSE(box.Checked());
    EXPECT_EQ(clicks, 2);
}

TEST(FieldEditingControls, TheCheckListComboKeepsTheCheckedItemsInTheOrderChecked)
{
    struct Case {
        const char* item;
        const char* before;
        bool add;
        const char* after;
        bool changed;
    };
    // The checked items are kept as one comma-joined text. Adding appends at the end, so the order
    // of checking is kept, and "a" counts as different from "A". The result is false when the text
    // stays as it was: on adding an item already there or removing one that is not.
    const Case cases[] = {
        {"A", "", true, "A", true},        {"B", "A", true, "A,B", true},     {"A", "A,B", true, "A,B", false},
        {"a", "A,B", true, "A,B,a", true}, {"B", "A,B,C", false, "A,C", true}, {"A", "A,B", false, "B", true},
        {"C", "A,B,C", false, "A,B", true}, {"D", "A,B", false, "A,B", false}, {"A", "", false, "", false},
    };
    for (const Case& c : cases) {
        QString text = QString::fromLatin1(c.before);
        const bool changed = c.add ? TCheckedComboBox::AddToText(QString::fromLatin1(c.item), text)
                                   : TCheckedComboBox::RemoveFromText(QString::fromLatin1(c.item), text);
        EXPECT_EQ(changed, c.changed) << c.item << " " << c.before;
        EXPECT_EQ(text, QString::fromLatin1(c.after)) << c.item << " " << c.before;
    }
    QString full(1250, u'x');
    // The text has a limit on its length: with 1250 characters in it, another item is refused.
    EXPECT_FALSE(TCheckedComboBox::AddToText(QStringLiteral("abcde"), full));
    // 40 items by 3 round up to 14 rows, 400 would need 134 and are held to 50, and a zero second
    // argument gives 6 instead of failing.
    EXPECT_EQ(TCheckedComboBox::DropDownRows(40, 3, 6), 14);
    EXPECT_EQ(TCheckedComboBox::DropDownRows(400, 3, 6), 50);
    EXPECT_EQ(TCheckedComboBox::DropDownRows(3, 0, 6), 6);

    TQELCheckedComboBox combo;
    EXPECT_EQ(combo.CapSelectAll, QStringLiteral("&Zaznacz wszystko"));
    int changes = 0;
    combo.OnChange = [&](TCheckedComboBox*) { ++changes; };
    // "B" stands twice on purpose, for the checks of a repeated text below.
    combo.SetItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("B")});
    combo.SetChecked(0, true);
    combo.SetChecked(1, true);
    combo.SetChecked(2, true);
    combo.SetChecked(1, false);
    EXPECT_EQ(combo.Text(), QStringLiteral("A,C"));
    combo.SetChecked(1, true);
    // Checked again, B goes to the end of the text, not back to its place in the list.
    EXPECT_EQ(combo.Text(), QStringLiteral("A,C,B"));
    combo.SetChecked(3, true);  // the same text twice cannot be checked
    EXPECT_FALSE(combo.GetChecked(3));
    combo.SetChecked(9, true);
    EXPECT_FALSE(combo.GetChecked(9));
    // Five calls changed something: three checks, one uncheck and one check again. The refused
    // duplicate and the index outside the list call no handler.
    EXPECT_EQ(changes, 5);
    // a check mark clicked in the list
    combo.CheckList->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(combo.Text(), QStringLiteral("C,B"));
    combo.SelectAll();
    // SelectAll follows the order of the list, not the order of checking, and takes both B items,
    // although SetChecked refuses the second one.
    EXPECT_EQ(combo.Text(), QStringLiteral("A,B,C,B"));
    combo.DeselectAll();
    EXPECT_TRUE(combo.Text().isEmpty());
    EXPECT_FALSE(combo.GetChecked(0));
}
