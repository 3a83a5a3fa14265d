// Field help through the program help archive's index, the update history, the treaties
// table and the help contexts of F1.

#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "HelpTestSupport.h"
#include "TestSupport.h"

#include "shell/help/FieldHelp.h"
#include "shell/help/HelpLinks.h"
#include "shell/help/HelpManager.h"
#include "shell/help/HtmlForm.h"
#include "shell/help/HtmlFrame.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {
// The tests ask for help by field, context number or F1, then fetch the help window by its archive
// with FindHTMLWindow and read the page#anchor it stands on. ScriptedUi collects the messages, so
// a test can check their text or that there were none. CloseHelp is declared after ScriptedUi and
// is therefore destroyed first, closing the windows while the scripted messages are still in
// place. One test opens no window: it reads the archive itself and checks that context targets and
// links lead somewhere.
struct CloseHelp {
    // A failed ASSERT returns from the test at once; closing in a destructor covers that way out
    // too, so the next test does not find this one's window and page.
    ~CloseHelp() { CloseAllHTMLWindows(); }
};
} // namespace

TEST(FieldHelp, IndexLookupMapsNamesAndPassesOthersUnchanged)
{
    // The last two entries have the same name but for case, with different targets, so the lookup
    // must settle both how it compares and which entry wins.
    const QStringList index{QStringLiteral("; nagłówek"), QString(), QStringLiteral("PIT37_19=PIT37_18"),
                            QStringLiteral("pit37_18_41.htm=pit37.htm#p41"), QStringLiteral("PIT37_18_41.htm=inna.htm")};
    EXPECT_EQ(HelpIndexLookup(index, QStringLiteral("PIT37_19")), QStringLiteral("PIT37_18"));
    // Asked with .HTM, the name equals neither entry letter for letter. The answer pit37.htm#p41
    // shows that case is ignored and that the earlier entry wins over inna.htm.
    EXPECT_EQ(HelpIndexLookup(index, QStringLiteral("PIT37_18_41.HTM")), QStringLiteral("pit37.htm#p41"));
    EXPECT_EQ(HelpIndexLookup(index, QStringLiteral("PIT36_18")), QStringLiteral("PIT36_18"));
    // A comment line is no entry: its text comes back unchanged, as any unknown name does.
    EXPECT_EQ(HelpIndexLookup(index, QStringLiteral("; nagłówek")), QStringLiteral("; nagłówek"));
    EXPECT_EQ(HelpIndexLookup({}, QStringLiteral("x")), QStringLiteral("x"));
}

TEST(FieldHelp, ProgramArchiveCarriesItsIndexAndContexts)
{
    // From here the index is the one in the program's archive, not a list made by the test.
    const QStringList index = LoadHelpIndex();
    EXPECT_EQ(HelpIndexLookup(index, QStringLiteral("PIT37_18_118.htm")), QStringLiteral("pit37.htm#p118"));
    EXPECT_EQ(HelpContextPage(1003), QStringLiteral("menu_plik.htm#zapisz"));
    // An unknown context gives an empty page, unlike an unknown index name, which comes back as it
    // was.
    EXPECT_EQ(HelpContextPage(99999), QString());
}

TEST(FieldHelp, OpensThePositionOfAPit37FieldAndNothingForAnUnknownForm)
{
    ScriptedUi ui;
    CloseHelp close;
    // The form PIT37_18 and the position 118 must end at the target the index gives for
    // PIT37_18_118.htm, which is pit37.htm#p118.
    ASSERT_TRUE(ShowFieldHelpFor(nullptr, QStringLiteral("PIT37_18"), QString(), QStringLiteral("118"), QString(), QString(), QString()));
    TForm_HTML* w = FindHTMLWindow(ProgramHelpArchive());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->HTML->CurrentPage(), QStringLiteral("pit37.htm#p118"));
    // CurrentPage alone would only show what was asked for; the text shows that the page was
    // really loaded.
    EXPECT_TRUE(w->HTML->Viewer()->toPlainText().contains(QStringLiteral("Poz. 118")));
    // a field of a form the help does not know, without a help topic: nothing, no message
    EXPECT_FALSE(ShowFieldHelpFor(nullptr, QStringLiteral("XYZ_1"), QString(), QStringLiteral("5"), QString(), QString(), QString()));
    EXPECT_TRUE(ui->shown.empty());
    // A null field is allowed and simply opens nothing.
    EXPECT_FALSE(ShowFieldHelp(nullptr, nullptr));
}

// A form with field pages has its document help; a field of a form without them says so.
TEST(FieldHelp, FormsWithoutFieldPagesSaySo)
{
    ScriptedUi ui;
    CloseHelp close;
    EXPECT_EQ(FormHelpPage(QStringLiteral("PIT37_18")), QStringLiteral("pit37.htm"));
    EXPECT_EQ(FormHelpPage(QStringLiteral("PITO_18A")), QString());
    // Declared before the field that points to it, so the field is destroyed first.
    TFormulData doc;
    // The symbol decides whether there is a help page, while the short caption is what the message
    // calls the form: PIT/O, not PITO_18A.
    doc.FormSymbol = QStringLiteral("PITO_18A");
    doc.ShortCaption = QStringLiteral("PIT/O");
    TFormulField field;
    field.SetSymbol(QStringLiteral("35"));
    field.SetDocument(&doc);
    ShowFieldHelpOrTell(nullptr, &field);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_TRUE(ui->shown[0].text.startsWith(QStringLiteral("Pomoc do pól formularza PIT/O nie jest jeszcze dostępna.")));
}

TEST(FieldHelp, UpdateHistoryAndTreatiesTellWhenThereIsNothing)
{
    ScriptedUi ui;
    CloseHelp close;
    // the test program has no history beside it
    EXPECT_FALSE(ShowUpdateHistory(nullptr));
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Nie ma dostępnej historii aktualizacji."));
    // Each call adds one message, so the count goes from 1 to 3. Both texts are equal, so the
    // message does not depend on the year.
    ShowDoubleTaxTreatiesHelp(nullptr, 2011);
    ShowDoubleTaxTreatiesHelp(nullptr, 2012); // not shipped
    ASSERT_EQ(ui->shown.size(), 3u);
    EXPECT_EQ(ui->shown[1].caption, QStringLiteral("UWAGA !"));
    EXPECT_EQ(ui->shown[2].text, ui->shown[1].text);
    // the program help: the embedded archive at its contents page
    EXPECT_TRUE(ShowProgramHelp(true, nullptr, true));
    TForm_HTML* w = FindHTMLWindow(ProgramHelpArchive());
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->HTML->Viewer()->toPlainText().contains(QStringLiteral("Spis treści")));
}

TEST(FieldHelp, F1OpensThePageOfTheNearestContext)
{
    ScriptedUi ui;
    CloseHelp close;
    QWidget form;
    auto* button = new QPushButton(&form);
    button->setObjectName(QStringLiteral("btn_Save"));
    // Without an object name no entry can match it, so it has to take the context of the form
    // around it.
    auto* other = new QPushButton(&form);
    // 1000 is the context of the form as a whole; the list gives single widgets their own by
    // object name.
    SetHelpContexts(&form, 1000, {{QStringLiteral("btn_Save"), 1003}});
    // a form is set up once
    SetHelpContexts(&form, 1019, {{QStringLiteral("btn_Save"), 1004}});
    // 1003 comes from the first setup; had the second one counted, this would be 1004, and the
    // form's own context 1019.
    EXPECT_EQ(HelpContextOf(button), 1003);
    EXPECT_EQ(HelpContextOf(other), 1000);
    ASSERT_TRUE(ShowContextHelp(button));
    TForm_HTML* w = FindHTMLWindow(ProgramHelpArchive());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->HTML->CurrentPage(), QStringLiteral("menu_plik.htm#zapisz"));

    QMenu menu;
    menu.addAction(QStringLiteral("Drukuj"))->setObjectName(QStringLiteral("menu_Print"));
    // The action sits in a submenu, so it gets its context only if the setup goes down into
    // submenus.
    menu.addMenu(QStringLiteral("Widok"))->addAction(QStringLiteral("Skala"))->setObjectName(QStringLiteral("m_Scale"));
    SetMenuHelpContexts(&menu, QStringLiteral("Drukuj"));
    SetMenuHelpContexts(&menu, QStringLiteral("Okno"));
    EXPECT_EQ(menu.findChild<QAction*>(QStringLiteral("menu_Print"))->property(HelpContextProperty).toInt(), 1004);
    EXPECT_EQ(menu.findChild<QAction*>(QStringLiteral("m_Scale"))->property(HelpContextProperty).toInt(), 1019);
    // One action name can have two contexts: the flag gives 1038 here, while the action in the
    // menu above holds 1019.
    EXPECT_EQ(MenuHelpContext(QStringLiteral("m_Scale"), true), 1038);
}

TEST(FieldHelp, WindowsGetTheirContextsOnFirstActivationAndF1FollowsThem)
{
    ScriptedUi ui;
    CloseHelp close;
    int setups = 0;
    // Setups are registered by class name, so this one serves the QDialog created below. It counts
    // its runs through a reference to a local variable.
    RegisterHelpContextSetup(QStringLiteral("QDialog"), [&](QWidget* Form) {
        ++setups;
        SetHelpContexts(Form, 1019, {});
    });
    // the manager outlives the test: later dialogs must not reach this test's counter
    struct Unregister {
        // Declared after the counter, so it runs before the counter is gone, also when an ASSERT
        // ends the test early.
        ~Unregister() { UnregisterHelpContextSetup(QStringLiteral("QDialog")); }
    } unregister;
    InstallHelpManager();
    QDialog dialog;
    auto* button = new QPushButton(&dialog);
    dialog.show();
    // Activation is sent by hand, as the test cannot count on the window system to activate the
    // dialog. However many activations come, the setup must run once.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&dialog, &activate);
    QApplication::sendEvent(&dialog, &activate);
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(HelpContextOf(button), 1019);
    button->setFocus();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // The key goes to the button, which has no context of its own: it takes 1019 from the dialog,
    // and that opens menu_widok.htm#skala.
    QApplication::sendEvent(button, &f1);
    TForm_HTML* w = FindHTMLWindow(ProgramHelpArchive());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->HTML->CurrentPage(), QStringLiteral("menu_widok.htm#skala"));
}

// Every page and anchor the contexts name, and every link between the program's pages, is in
// the archive: a context or link that misses lands on the wrong page or nowhere.
TEST(FieldHelp, ContextsAndLinksOfTheProgramHelpFindTheirPagesAndAnchors)
{
    tHTAFile archive;
    ASSERT_NE(LoadHelpArchive(archive, ProgramHelpArchive()), THelpSource::None);
    // The members are stored in code page 1250 and must be converted before any text is searched.
    const auto text = [&](const QString& Member) { return Cp1250ToWide(archive.Extract(Member)); };
    // The search is for the exact text name="...", so an anchor written in another case or with
    // other quotes counts as missing.
    const auto hasAnchor = [&](const QString& Page, const QString& Anchor) {
        return text(Page).contains(QStringLiteral("name=\"%1\"").arg(Anchor));
    };
    // page#anchor -> what is missing, empty when both are there
    const auto missing = [&](const QString& Target) -> QString {
        // menu_plik.htm#zapisz splits into menu_plik.htm and zapisz; a target without # leaves the
        // anchor empty, and then the page alone is enough.
        const QString page = Target.section(QLatin1Char('#'), 0, 0);
        const QString anchor = Target.section(QLatin1Char('#'), 1);
        // The page is checked before its text is read. The result tells the two misses apart: the
        // page name alone, or the whole target when only the anchor is not there.
        if (!archive.HasMember(page))
            return page;
        return anchor.isEmpty() || hasAnchor(page, anchor) ? QString() : Target;
    };
    int contexts = 0;
    for (const QString& line : TextToLines(text(QStringLiteral("helpcontexts.txt")))) {
        if (line.startsWith(QLatin1Char(';')) || !line.contains(QLatin1Char('=')))
            continue;
        ++contexts;
        const QString target = line.section(QLatin1Char('='), 1).trimmed();
        EXPECT_EQ(missing(target), QString()) << line.toStdString();
    }
    // Guards against an empty or misread list, with which the loop above would pass without
    // checking anything.
    EXPECT_GE(contexts, 50);
    const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    // The pages are listed by hand; a page added to the help is checked for links only once it is
    // named here.
    for (const QString& page : {QStringLiteral("index.htm"), QStringLiteral("menu_plik.htm"), QStringLiteral("menu_edycja.htm"),
                                QStringLiteral("menu_dokument.htm"), QStringLiteral("menu_widok.htm"), QStringLiteral("menu_podatki.htm"),
                                QStringLiteral("okno_wydruku.htm"), QStringLiteral("okno_drukowania.htm"),
                                QStringLiteral("okno_wysylania.htm"), QStringLiteral("okno_ustawien.htm"),
                                QStringLiteral("menu_pomoc.htm"), QStringLiteral("okno_aktualizacji.htm"),
                                QStringLiteral("okno_podatnikow.htm"), QStringLiteral("okno_opp.htm")}) {
        ASSERT_TRUE(archive.HasMember(page)) << page.toStdString();
        for (const QRegularExpressionMatch& m : href.globalMatch(text(page))) {
            const QString target = m.captured(1);
            // Links to style sheets are not pages and are passed over.
            if (target.endsWith(QLatin1String(".CSS"), Qt::CaseInsensitive))
                continue;
            // A link within a page names only the anchor: #zapisz in menu_plik.htm is checked as
            // menu_plik.htm#zapisz. An address outside the archive would be reported as missing.
            EXPECT_EQ(missing(target.startsWith(QLatin1Char('#')) ? page + target : target), QString())
                << page.toStdString() << " -> " << target.toStdString();
        }
    }
}

// The field help of a sub-field: its own entry when the index has one, else the entry of the
// position it belongs to (not the form's page at its top).
TEST(FieldHelp, ASubFieldWithoutAnEntryOfItsOwnOpensItsPositionsEntry)
{
    ScriptedUi ui;
    CloseHelp close;
    TFormulData doc;
    doc.FormSymbol = QStringLiteral("PIT37_18");
    TFormulField* position = doc.FindOrAddField(QStringLiteral("38"), QString(), true, nullptr);
    ASSERT_TRUE(position);
    // Both sub-fields belong to position 38. 438 has no entry, so it opens p38; 404 has one and
    // opens p404.
    const struct {
        const char* Symbol;
        const char* Page;
    } cases[] = {{"438", "pit37.htm#p38"}, {"404", "pit37.htm#p404"}};
    for (const auto& c : cases) {
        TFormulField* sub = doc.AddSubField(QString::fromLatin1(c.Symbol), QString(), position, QString(), QString());
        ASSERT_TRUE(sub);
        ASSERT_TRUE(ShowFieldHelp(nullptr, sub)) << c.Symbol;
        TForm_HTML* w = FindHTMLWindow(ProgramHelpArchive());
        ASSERT_TRUE(w);
        EXPECT_EQ(w->HTML->CurrentPage(), QLatin1String(c.Page)) << c.Symbol;
    }
}
