// F1 in the program's windows and menus opens each one's own page of the program help: the
// windows of every floor (the set's window with its menus, the print windows, the settings,
// the sending dialog) get their contexts when first active, and the layout library's print
// window gets its context through the bridge.

#include "PrintingTestSupport.h"
#include "TestSupport.h"

#include "efiling/gui/SelectFormulToSendForm.h"
#include "pages/settings/ApliParamsForm.h"
#include "pages/settings/SettingsPages.h"
#include "printing/gui/bridge/LibraryBridge.h"
#include "printing/gui/frame/FormulPrintFrame.h"
#include "printing/gui/window/FormulPrintForm.h"
#include "shell/declarations/PITWindow.h"
#include "shell/declarations/SpisOPPWindow.h"
#include "shell/frame/FormulWindowFrame.h"
#include "shell/help/FieldHelp.h"
#include "shell/help/HelpManager.h"
#include "shell/help/HtmlForm.h"
#include "shell/help/HtmlFrame.h"
#include "shell/update/ActualManager.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The page and anchor the help window was asked to show ("" when none opened); the help
// windows are closed again.
QString shownPage()
{
    TForm_HTML* w = FindHTMLWindow(ProgramHelpArchive());
    const QString page = w ? w->HTML->CurrentPage() : QString();
    CloseAllHTMLWindows();
    return page;
}

void pressF1(QWidget* Target)
{
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(Target, &f1);
}

// Window shown and active, its contexts set as on its first activation; F1 with the keyboard
// in the child Child (the window itself when empty).
QString f1In(QWidget* Window, const char* Child)
{
    Window->show();
    Window->activateWindow();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(Window, &activate);
    QWidget* target = *Child ? Window->findChild<QWidget*>(QLatin1String(Child)) : Window;
    if (!target)
        return QStringLiteral("(no %1)").arg(QLatin1String(Child));
    // a child on a tab of its own: that tab in front
    for (QWidget* w = target; w && w != Window; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QStackedWidget*>(w->parentWidget()))
            tabs->setCurrentWidget(w);
    target->setFocus();
    QApplication::processEvents();
    if (QApplication::focusWidget() != target)
        return QStringLiteral("(%1 takes no keyboard)").arg(QLatin1String(Child));
    pressF1(target);
    return shownPage();
}

// F1 in the open menu Menu of Window with the item Item (objectName; none when empty) under
// the cursor.
QString f1InMenu(QWidget* Window, const char* Menu, const char* Item)
{
    Window->show();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(Window, &activate);
    auto* menu = Window->findChild<QMenu*>(QLatin1String(Menu));
    if (!menu)
        return QStringLiteral("(no %1)").arg(QLatin1String(Menu));
    menu->popup(Window->mapToGlobal(QPoint(10, 10)));
    if (*Item) {
        QAction* item = menu->findChild<QAction*>(QLatin1String(Item));
        if (!item)
            return QStringLiteral("(no %1)").arg(QLatin1String(Item));
        // (an item the window has no use for yet is greyed out; its page is the same)
        item->setEnabled(true);
        menu->setActiveAction(item);
    }
    pressF1(menu);
    const bool closed = !menu->isVisible();
    const QString page = shownPage();
    return closed ? page : QStringLiteral("(menu still open) ") + page;
}

class HelpWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallHelpManager();
        InitSettingsPages();
    }
    void TearDown() override { CloseAllHTMLWindows(); }
    ScriptedUi ui;
};

} // namespace

TEST_F(HelpWindows, F1InEachWindowOpensItsOwnPageAndAnchor)
{
    const struct {
        const char* Window;
        std::function<QWidget*()> Make;
        const char* Child;
        const char* Page;
    } cases[] = {
        {"print", [] { return new TForm_FormulPrint; }, "", "okno_wydruku.htm"},
        {"print", [] { return new TForm_FormulPrint; }, "c_PrinterList", "okno_wydruku.htm#drukarka"},
        {"print", [] { return new TForm_FormulPrint; }, "e_ScaleHeight", "okno_wydruku.htm#skalowanie"},
        {"print", [] { return new TForm_FormulPrint; }, "c_ProfileList", "okno_wydruku.htm#profile"},
        {"print, simplified",
         [] {
             auto* w = new TForm_FormulPrint;
             w->FormulPrint->SetEasyView(true);
             return w;
         },
         "e_Scale2", "okno_wydruku.htm#uproszczony"},
        {"settings", [] { return new TForm_ApliParams; }, "", "okno_ustawien.htm"},
        {"settings", [] { return new TForm_ApliParams; }, "e_Bramka", "okno_ustawien.htm#edeklaracje"},
        {"settings", [] { return new TForm_ApliParams; }, "c_UpperCaseDef", "okno_ustawien.htm#wielkie"},
        {"sending", [] { return new TSelectFormulToSend_Form; }, "b_Wyslij", "okno_wysylania.htm"},
        {"set", [] { return new TForm_PITWindow; }, "l_Scale", "menu_widok.htm#skala"},
        {"new version", [] { return new TForm_NewVersion; }, "", "okno_aktualizacji.htm#nowa"},
        {"update error", [] { return new Tform_AppActualError; }, "", "okno_aktualizacji.htm#blad"},
        {"OPP chooser", [] { return new TForm_SpisOPP; }, "", "okno_opp.htm"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QWidget> window(c.Make());
        if (auto* pit = dynamic_cast<TForm_PITWindow*>(window.get()))
            pit->FormulWindowFrame()->NoSave = true;
        EXPECT_EQ(f1In(window.get(), c.Child).toStdString(), c.Page) << c.Window << " " << c.Child;
    }
    EXPECT_TRUE(ui->shown.empty());
}

TEST_F(HelpWindows, F1InAnOpenMenuOpensThePageOfTheItemUnderTheCursor)
{
    std::unique_ptr<TForm_PITWindow> set(new TForm_PITWindow);
    set->FormulWindowFrame()->NoSave = true;
    std::unique_ptr<TForm_FormulPrint> print(new TForm_FormulPrint);
    const struct {
        QWidget* Window;
        const char* Menu;
        const char* Item;
        const char* Page;
    } cases[] = {
        {set.get(), "menu_Doc", "menu_SetNoCalc", "menu_dokument.htm#blokada"},
        {set.get(), "menu_Doc", "menu_Notes", "menu_dokument.htm"},
        {set.get(), "m_Podatki", "menu_UMPA", "menu_podatki.htm"},
        {set.get(), "menu_Files", "menu_ExportEMF", "menu_plik.htm#emf"},
        {set.get(), "menu_Sendmail", "m_DataToUS", "menu_plik.htm#wyslij"},
        {set.get(), "menu_Files", "", "menu_plik.htm"},
        {set.get(), "menu_Help", "m_ActualApp2", "menu_pomoc.htm"},
        {print.get(), "m_Prints", "m_Scale", "okno_wydruku.htm#skalowanie"},
        {print.get(), "m_View", "m_Easy", "okno_wydruku.htm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f1InMenu(c.Window, c.Menu, c.Item).toStdString(), c.Page) << c.Menu << " " << c.Item;
    EXPECT_TRUE(ui->shown.empty());
}

// The library links nothing of the program's: its window gets the context from the bridge,
// by the window handle the library gives, before it is shown.
TEST_F(HelpWindows, F1InTheLayoutLibrarysPrintWindowOpensItsPage)
{
    TOpenedSet opened(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt"));
    ASSERT_FALSE(opened.Documents.empty());
    SetLayoutLibraryFolder(QFileInfo(QStringLiteral(FORMQEL_LIBRARY)).absolutePath());
    // offscreen the library ends its modal run at once: F1 goes to the window the moment the
    // bridge marks it
    QString page;
    int marked = 0;
    struct Watch : QObject {
        std::function<void(QWidget*)> Marked;
        bool eventFilter(QObject* O, QEvent* E) override
        {
            if (E->type() == QEvent::DynamicPropertyChange && O->isWidgetType() &&
                static_cast<QDynamicPropertyChangeEvent*>(E)->propertyName() == HelpContextProperty)
                Marked(static_cast<QWidget*>(O));
            return false;
        }
    } watch;
    watch.Marked = [&](QWidget* W) {
        ++marked;
        pressF1(W);
        page = shownPage();
    };
    qApp->installEventFilter(&watch);
    TLibraryPrintFrame frame;
    frame.Set = opened.Set.get();
    frame.CurrentData = opened.Documents.front();
    EXPECT_EQ(ShowLibraryPrintWindow(frame, TLibraryPrintAction::Print), TLibraryPrintResult::Shown);
    qApp->removeEventFilter(&watch);
    UnloadLayoutLibrary();
    SetLayoutLibraryFolder(QString());
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(page, QStringLiteral("okno_drukowania.htm"));
}

// The sending dialog runs modal: the help it opens stands over it and takes clicks (a modal
// window blocks every other window), here its own close button, clicked through the window
// system.
TEST_F(HelpWindows, HelpFromAModalWindowTakesTheUsersClicks)
{
    TSelectFormulToSend_Form dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    // (a window owned by the dialog comes up once the dialog is mapped)
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    pressF1(&dialog);
    QPointer<TForm_HTML> help = FindHTMLWindow(ProgramHelpArchive());
    ASSERT_TRUE(help);
    ASSERT_TRUE(help->isVisible());
    QToolButton* close = help->HTML->RxSpeedButton1;
    QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, close->mapTo(help.data(), close->rect().center()));
    EXPECT_TRUE(!help || !help->isVisible());
}
