/*
 * Drives the window for choosing a public-benefit organisation against a made-up list. OppModule
 * writes that list to a temporary folder and points the list factory, the edition and the random
 * source at it until it is destroyed, so it has to exist before a window is made. The tests act
 * through HandleLink, the search box and the buttons, then read the list, the current page and the
 * viewer's text. Where ChooseOPP or the PIT-37 opens the window, these steps run inside a dialog
 * runner and its return value decides the choice.
 */
#include "shell/declarations/SpisOPPWindow.h"

#include "../../taxforms/Pit37TestSupport.h"
#include "TestSupport.h"
#include "base/Cp1250.h"
#include "base/gui/WindowRoutines.h"
#include "tables/SpisOPP.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/main/PIT37_18.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>

namespace {

// A resource module of Count organisations; the first carries a logo named "Logo1".
struct OppModule {
    QTemporaryDir dir{TestRootDir() + QStringLiteral("/opp-XXXXXX")};
    // Not owned: the installed source belongs to the seam, and the pointer is good until the
    // destructor puts the former one back.
    QueuedRandom* random = nullptr;
    std::unique_ptr<TRandomSource> previousRandom;
    TSpisOPPFactory previousFactory;
    std::function<TOppEdition()> previousEdition;
    // The initialiser also removes the runner in force, so a test starts without one and the
    // destructor brings the old one back.
    TDialogRunner previousRunner = SetDialogRunner({});

    explicit OppModule(int Count, TOppEdition Edition = {})
    {
        QStringList lines;
        // Organisation 7 gets the KRS 0000000007, padded to ten digits, and the name "Fundacja 7",
        // so the tests can tell from the number what to expect. Only the first has a logo name in
        // the place of %3.
        for (int id = 1; id <= Count; ++id)
            lines << QStringLiteral("%1,%2,\"Fundacja %1\",\"ul. Polna %1\",00-001,Warszawa,,,www.f%1.test,,%3,120,60,,,,,,,")
                         .arg(id)
                         .arg(id, 10, 10, QLatin1Char('0'))
                         .arg(id == 1 ? QStringLiteral("Logo1") : QString());
        QFile list(dir.path() + QStringLiteral("/LISTA_OPP"));
        EXPECT_TRUE(list.open(QIODevice::WriteOnly));
        // qCompress puts a four-byte length before the zlib data; mid(4) cuts it off, so the file
        // holds the bare zlib stream of the cp1250 text.
        list.write(qCompress(WideToCp1250(lines.join(QStringLiteral("\r\n")))).mid(4));
        list.close();
        QImage logo(120, 60, QImage::Format_RGB32);
        logo.fill(Qt::darkGreen);
        // The file name has no extension to tell the format, so PNG is given explicitly.
        logo.save(dir.path() + QStringLiteral("/Logo1"), "PNG");

        auto r = std::make_unique<QueuedRandom>();
        // Taken before the move, after which r is empty.
        random = r.get();
        previousRandom = InstallRandomSource(std::move(r));
        previousEdition = SetOppEditionSource([Edition] { return Edition; });
        const QString path = dir.path();
        // The path is captured by value, and each call makes a new list from the files in the
        // folder.
        previousFactory = SetSpisOPPFactory([path] { return std::make_unique<TSpisOPP>(path); });
    }
    ~OppModule()
    {
        // Runs before the members are destroyed, so the temporary folder is still there while the
        // seams are put back.
        SetSpisOPPFactory(previousFactory);
        SetOppEditionSource(std::move(previousEdition));
        InstallRandomSource(std::move(previousRandom));
        SetDialogRunner(previousRunner);
    }
};

QString shown(TForm_SpisOPP& Window)
{
    return Window.FrameViewer1->toPlainText();
}

void shoot(QWidget* Window, const char* Name)
{
    if (const QString dir = qEnvironmentVariable("TAVO_SHOT_DIR"); !dir.isEmpty())
        Window->grab().save(dir + QStringLiteral("/issue-29-") + QLatin1String(Name) + QStringLiteral(".png"));
}

TEST(OppChooser, PagesSearchAndChoice)
{
    // With 20 entries to a page, 120 organisations make six pages, so page 3 is a full one in the
    // middle.
    OppModule module(120);
    QString name, krs;
    SetDialogRunner([&](QDialog& Dialog) {
        auto& w = dynamic_cast<TForm_SpisOPP&>(Dialog);
        w.show();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Wybór OPP dla 1% podatku"));
        EXPECT_TRUE(shown(w).contains(QStringLiteral("Aby wybrać OPP, kliknij na jej nazwie.")));
        EXPECT_TRUE(shown(w).contains(QStringLiteral("Następna>>")));
        w.HandleLink(QStringLiteral("cmd://page?3"));
        EXPECT_EQ(w.CurrentPage, 3);
        EXPECT_EQ(shown(w).count(QStringLiteral("Wybierz do zeznania")), 20);
        // Page 0 lies outside the range and the web address is no command: both are ignored, the
        // page stays 3 and the window stays open.
        w.HandleLink(QStringLiteral("cmd://page?0"));
        w.HandleLink(QStringLiteral("https://example.test/"));
        EXPECT_EQ(w.CurrentPage, 3);
        EXPECT_TRUE(w.isVisible());

        // A search that finds nothing says so; the KRS finds its organisation.
        EXPECT_FALSE(w.l_Brak->isVisible());
        w.e_Szukaj->setText(QStringLiteral("Gdańsk"));
        // Called directly instead of waiting for the 400 ms that typing starts; that the timer
        // does start is checked after the next search.
        w.Timer1Timer();
        EXPECT_TRUE(w.List->GetLines().isEmpty());
        EXPECT_TRUE(w.l_Brak->isVisible());
        EXPECT_EQ(w.l_Brak->text(), QStringLiteral("Żadna organizacja z listy nie pasuje do wpisanych słów."));
        w.e_Szukaj->setText(QStringLiteral("0000000007"));
        EXPECT_TRUE(w.Timer1->isActive());
        EXPECT_EQ(w.Timer1->interval(), 400);
        w.Timer1Timer();
        EXPECT_FALSE(w.l_Brak->isVisible());
        EXPECT_EQ(w.List->GetLines().size(), 1);
        // The search began on page 3, which a list of one entry does not have, so it must return
        // to page 1.
        EXPECT_EQ(w.CurrentPage, 1);
        EXPECT_TRUE(shown(w).contains(QStringLiteral("Fundacja 7")));
        w.HandleLink(QStringLiteral("cmd://idopp.7")); // as the viewer hands it over: lower case
        return w.result();
    });
    EXPECT_TRUE(ChooseOPP(nullptr, name, krs));
    EXPECT_EQ(name, QStringLiteral("Fundacja 7"));
    EXPECT_EQ(krs, QStringLiteral("0000000007"));

    SetDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(ChooseOPP(nullptr, name, krs));
    // The variables still held Fundacja 7 and its KRS; a cancelled choice has to empty them.
    EXPECT_TRUE(name.isEmpty() && krs.isEmpty());
}

// The heading of a list of one page (no pager under it) and the sentence that says how to choose
// are two lines, not one run of words.
TEST(OppChooser, TheHeadingAndTheInstructionAreLinesOfTheirOwn)
{
    OppModule module(5);
    TForm_SpisOPP w;
    w.show();
    EXPECT_FALSE(shown(w).contains(QStringLiteral("Następna")));
    EXPECT_TRUE(shown(w).contains(QStringLiteral("Wybrane Organizacje Pożytku Publicznego\nAby wybrać OPP, kliknij na jej nazwie.")))
        << shown(w).toStdString();
}

TEST(OppChooser, RandomPickLogosAndFontButtons)
{
    OppModule module(12);
    TForm_SpisOPP w;
    w.show();
    const QString third = w.List->GetKRS(3);
    // The first click draws 3. The second only returns to the whole list and draws nothing. The
    // third draws 3 again, drops it as a repeat and takes 5.
    module.random->numbers = {3, 3, 5};
    w.b_losowo->click();
    EXPECT_EQ(w.List->ShowKRS(), third);
    EXPECT_EQ(w.b_losowo->text(), QStringLiteral("Pokaż &wszystkie"));
    EXPECT_FALSE(shown(w).contains(QStringLiteral("Następna")));
    w.b_losowo->click(); // back to the whole list
    EXPECT_TRUE(w.List->ShowKRS().isEmpty());
    EXPECT_EQ(w.b_losowo->text(), QStringLiteral("&Wybierz losowo"));
    w.b_losowo->click(); // never the same twice in a row
    EXPECT_EQ(w.List->ShowKRS(), w.List->GetKRS(5));

    // The logo's source comes in lower case and is found all the same.
    const QVariant logo = w.FrameViewer1->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("res://Logo1")));
    EXPECT_FALSE(logo.toByteArray().isEmpty());
    // A name with ../ in it must not be resolved to a file.
    EXPECT_FALSE(w.FrameViewer1->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("res://../LISTA_OPP")))
                     .isValid());

    const int before = w.FrameViewer1->document()->defaultFont().pointSize();
    w.buttonPowieksz->click();
    EXPECT_EQ(w.FrameViewer1->document()->defaultFont().pointSize(), before + 1);
    w.buttonPomniejsz->click();
    w.buttonPomniejsz->click();
    // One step up and two down: a size of 10 would go to 11 and end at 9.
    EXPECT_EQ(w.FrameViewer1->document()->defaultFont().pointSize(), before - 1);
    w.b_losowo->click();
    w.resize(720, 420);
    shoot(&w, "opp");
}

TEST(OppChooser, ExclusiveAndViewOnly)
{
    OppModule module(5, TOppEdition{QStringLiteral("0000000004"), true});
    TForm_SpisOPP exclusive;
    exclusive.show();
    // With an exclusive edition there is nothing to search or draw, so the top panel is hidden and
    // only organisation 4 is listed.
    EXPECT_TRUE(exclusive.p_top->isHidden());
    EXPECT_TRUE(shown(exclusive).contains(QStringLiteral("Fundacja 4")));
    EXPECT_FALSE(shown(exclusive).contains(QStringLiteral("Fundacja 3")));

    TForm_SpisOPP view(nullptr, true);
    view.show();
    // A window made for viewing offers no choice links, and a choice link handed to it anyway must
    // not close it.
    EXPECT_FALSE(view.List->GetListPage(1, true).contains(QStringLiteral("cmd://idOPP")));
    view.HandleLink(QStringLiteral("cmd://idOPP.0"));
    EXPECT_TRUE(view.isVisible());
}

TEST(OppChooser, MissingOrDamagedListIsToldAndEmpty)
{
    OppModule module(1);
    ScriptedUi ui;
    // Replaces the module's factory after the scripted interface is in place, because the message
    // about the damaged list comes while the window is being constructed.
    SetSpisOPPFactory([] { return TSpisOPP::FromListData(QByteArray("to nie jest lista")); });
    TForm_SpisOPP w;
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_TRUE(ui->shown[0].text.contains(QStringLiteral("jest uszkodzona")));
    EXPECT_TRUE(w.List->GetLines().isEmpty());
    w.show();
    EXPECT_FALSE(shown(w).contains(QStringLiteral("KRS")));
    // an empty page says why
    EXPECT_TRUE(w.l_Brak->isVisible());
    EXPECT_TRUE(w.l_Brak->text().startsWith(QStringLiteral("Ta wersja programu nie zawiera listy organizacji")));
    // words typed into the search change nothing of that: no list, not "no match"
    w.e_Szukaj->setText(QStringLiteral("Gdańsk"));
    w.Timer1Timer();
    EXPECT_TRUE(w.l_Brak->isVisible());
    EXPECT_TRUE(w.l_Brak->text().startsWith(QStringLiteral("Ta wersja programu nie zawiera listy organizacji")));
    EXPECT_TRUE(w.l_Brak->text().contains(QStringLiteral("LISTA_OPP"))) << "where a list comes from";
}

TEST(OppChooser, FillsTheOppFieldsOfAPit37)
{
    OppModule module(3);
    InstallOppChooser();
    SetDialogRunner([](QDialog& Dialog) {
        auto& w = dynamic_cast<TForm_SpisOPP&>(Dialog);
        w.show();
        w.HandleLink(QStringLiteral("cmd://idOPP.2"));
        return w.result();
    });
    Pit37Set set;
    set.Recalc();
    // The chooser is started from field 123, which receives the KRS, while the name goes to field
    // 723.
    EXPECT_EQ(Pit37UI(PITUI::RunSelection, nullptr, set.Engine(), nullptr, set.Field(123)).toString(), QStringLiteral("ok"));
    EXPECT_EQ(set.Text(123), QStringLiteral("0000000002"));
    EXPECT_EQ(set.Text(723), QStringLiteral("Fundacja 2"));
    // Puts plain choosers back, so that later tests do not open this window.
    InstallTaxUnitChoosers(std::make_unique<TTaxUnitChoosers>());
}

} // namespace
