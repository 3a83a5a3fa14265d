// The "Wklej dane" dialog driven as the user drives it.

#include "TestSupport.h"

#include "base/gui/WindowRoutines.h"
#include "pages/editing/PasteData.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Adjacent literals join, so this is five CRLF-ended lines: the header is row 0, fields 11, 12 and
// 20 are rows 1 to 3, and 37 is row 4. Field 20 is one long line, which the wrapping test relies
// on.
const QString kLines = QStringLiteral(
    "[FormulData]\r\n"
    "11=KOWALSKI\r\n"
    "12=JAN\r\n"
    "20=ul. Długa 1 m. 2, 00-950 Warszawa, poczta Warszawa, gmina Śródmieście, powiat warszawski, "
    "województwo mazowieckie, kraj Polska\r\n"
    "37=12345,67\r\n");

// The item's rectangle is in viewport coordinates, so the click has to go to the viewport and not
// to the list itself.
void clickRow(QListWidget* List, int Row, Qt::KeyboardModifiers Modifiers = {})
{
    const QRect r = List->visualItemRect(List->item(Row));
    QTest::mouseClick(List->viewport(), Qt::LeftButton, Modifiers, r.center());
}

// Installs a runner for one scope. The destructor puts back an empty one even when an ASSERT
// leaves the test early, so no later dialog runs a lambda whose captured locals are gone.
struct DialogScript {
    explicit DialogScript(TDialogRunner Runner) { SetDialogRunner(std::move(Runner)); }
    ~DialogScript() { SetDialogRunner({}); }
};

} // namespace

TEST(FieldEditingPasteData, NothingSelectedKeepsItOpenAndAllThenPastesEveryLine)
{
    ScriptedUi ui;
    TForm_PasteData dialog;
    dialog.SetFieldList(QStringLiteral("11\n12\n20\n37\n"));
    // 99 is not in the field list, so it selects nothing and the start field reads back empty.
    dialog.SetStartField(QStringLiteral("99"));
    EXPECT_EQ(dialog.GetStartField(), QString());
    dialog.SetStartField(QStringLiteral("20"));
    dialog.SetTextLines(kLines);
    // The header counts as a row, and the final line break adds no empty one: 1 + 4 = 5.
    ASSERT_EQ(dialog.lb_Text->count(), 5);
    EXPECT_FALSE(dialog.lb_Field->isEnabled());
    EXPECT_FALSE(dialog.l_Field->isEnabled());

    // The lambda runs inside RunDialog below, so its checks see the dialog while it is up.
    DialogScript script([&](QDialog& D) {
        D.show();
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        EXPECT_EQ(ui->shown.size(), 1u);
        if (!ui->shown.empty()) {
            EXPECT_EQ(ui->shown[0].text, QStringLiteral("Nie zaznaczono tekstu do wklejenia"));
            EXPECT_EQ(ui->shown[0].caption, QStringLiteral("Wklej dane ..."));
            EXPECT_EQ(ui->shown[0].flags, MB::OK | MB::ICONERROR);
        }
        EXPECT_TRUE(D.isVisible()); // still open

        // the position list is there exactly while pasting without field numbers
        QTest::mouseClick(dialog.c_NoNumFields, Qt::LeftButton);
        EXPECT_TRUE(dialog.lb_Field->isEnabled() && dialog.l_Field->isEnabled());
        QTest::mouseClick(dialog.c_NoNumFields, Qt::LeftButton);
        EXPECT_FALSE(dialog.lb_Field->isEnabled() || dialog.l_Field->isEnabled());
        EXPECT_EQ(dialog.GetStartField(), QStringLiteral("20"));
        // The third click leaves the box ticked (on, off, on), which the checks after the dialog
        // expect.
        QTest::mouseClick(dialog.c_NoNumFields, Qt::LeftButton);

        QTest::mouseClick(dialog.b_SelAll, Qt::LeftButton);
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        if (const QString keep = qEnvironmentVariable("TAVO_SHOT_DIR"); !keep.isEmpty())
            D.grab().save(keep + QStringLiteral("/paste_data.png"));
        return D.result();
    });
    EXPECT_EQ(RunDialog(dialog), int(QDialog::Accepted));
    // Still one message: the second OK, with every line selected, raised none.
    EXPECT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(dialog.GetSelectedText(), kLines);
    EXPECT_TRUE(dialog.GetNoNumFields());
    EXPECT_EQ(dialog.GetStartField(), QStringLiteral("20"));
}

TEST(FieldEditingPasteData, PickedLinesComeInListOrderAndLongOnesWrap)
{
    TForm_PasteData dialog;
    dialog.SetTextLines(kLines);
    DialogScript script([&](QDialog& D) {
        D.show();
        // The rows must be laid out at the shown width before their heights are measured.
        QApplication::processEvents();
        QListWidget* list = dialog.lb_Text;
        // the long line takes several rows' height instead of running off the side
        EXPECT_GE(list->visualItemRect(list->item(3)).height(), 2 * list->fontMetrics().lineSpacing());
        EXPECT_LT(list->visualItemRect(list->item(1)).height(), 2 * list->fontMetrics().lineSpacing());
        EXPECT_LE(list->visualItemRect(list->item(3)).width(), list->viewport()->width());
        // A plain click selects row 4 alone and the Ctrl clicks add rows 1 and 2. Picked as 4, 1,
        // 2, they must come back as 1, 2, 4.
        clickRow(list, 4);
        clickRow(list, 1, Qt::ControlModifier);
        clickRow(list, 2, Qt::ControlModifier);
        QTest::keyClick(&D, Qt::Key_Return);
        return D.result();
    });
    EXPECT_EQ(RunDialog(dialog), int(QDialog::Accepted));
    EXPECT_EQ(dialog.GetSelectedText(), QStringLiteral("11=KOWALSKI\r\n12=JAN\r\n37=12345,67\r\n"));
    EXPECT_FALSE(dialog.GetNoNumFields());
}
