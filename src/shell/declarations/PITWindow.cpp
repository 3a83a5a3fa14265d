/*
 * Provides the main window for a set of PIT returns: it adapts the menus of the embedded form
 * frame, lays a start panel over the page area while no document is open, and turns a list of
 * wanted documents into an open, calculated set. The wizard fills a TDocumentList and situation
 * flags, and OtworzFormularze then closes or prunes what is open, opens what is missing, writes
 * the situation into the documents, recalculates and refreshes the captions. The documents and
 * their engines live in the frame, so the methods fetch them anew instead of keeping copies. Menu
 * items must be built before packages are read, because the package results show and hide items by
 * name. The free functions at the end make, reuse and register such windows for other callers.
 */
#include "shell/declarations/PITWindow.h"
#include "shell/declarations/SendCommand.h"

#include "shell/declarations/SpisOPPWindow.h"

#include "base/HTAFile.h"
#include "base/ScopeExit.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/FormPlacement.h"
#include "base/gui/WindowRoutines.h"
#include "tables/DeclarationPackages.h"
#include "declarations/DocumentList.h"
#include "shell/declarations/ImportDialogs.h"
#include "tables/SpisOPP.h"
#include "shell/declarations/ClickLabel.h"
#include "shell/declarations/NewDeclarationWizard.h"
#include "formmodel/definitions/DefinitionProject.h"
#include "formmodel/document/FormulAliases.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/rules/TaxYearRules.h"
#include "pages/errors/FormulErrPanel.h"
#include "sets/HandleException.h"
#include "shell/frame/DeferredIcon.h"
#include "shell/frame/FormulWindowFrame.h"
#include "shell/help/FieldHelp.h"
#include "shell/help/HelpLinks.h"
#include "shell/help/HtmlForm.h"
#include "shell/help/HtmlFrame.h"
#include "shell/help/InfoWindows.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <set>

namespace {

// Has no slash at the end, so the callers append paths that start with one, such as "/opp/".
const char* const SiteUrl = "https://www.tavo.pl";

// Reads field 1005 as a number: " 3 " gives 3, while a missing field, an empty text or one that is
// no number gives 0, which the callers take as no situation.
int situationOf(TFormulData* Data)
{
    return Data->FindField(QStringLiteral("1005")) ? Data->GetFieldValue(QStringLiteral("1005")).toString().trimmed().toInt() : 0;
}

// The choice field of number No: the parent of its first box, or the field itself; nullptr
// when that is no choice (its text read as boxes would mark it wrong).
TFormulField* choiceField(TFormulData* Data, const QString& No)
{
    TFormulField* field = Data->FindField(No);
    if (field && field->Parent())
        field = field->Parent();
    return field && field->DataType() == fdt_Choices ? field : nullptr;
}

// Gives the boxes as a text of zeros and ones, the form setSituation compares with "001" and
// "0001"; a document without such a choice gives an empty text, which matches neither.
QString choiceText(TFormulData* Data, const QString& No)
{
    TFormulField* field = choiceField(Data, No);
    return field ? TFormulField::ChoicesToText(field->GetChoices()) : QString();
}

// Does nothing when the number is no choice field, so the caller need not test the document first.
void setChoiceText(TFormulData* Data, const QString& No, const QString& Text)
{
    if (TFormulField* field = choiceField(Data, No))
        field->SetChoices(field->TextToChoices(Text));
}

// Whether position 6 of a document of the form Symbol is its box of the filing situation
// (the returns; of an attachment it is anything else, a PIT/O's first name among them).
bool hasSituationBox(const QString& Symbol)
{
    return Symbol == QLatin1String("PIT36_18") || Symbol == QLatin1String("PIT37_18");
}

// The filing situation of the set: the code of 1005, a joint return told from one with a
// deceased spouse by the box 6 of its return as the person ticked it; 0 when none says it.
int setSituation(const std::vector<TFormulData*>& Documents)
{
    // The last document that has field 1005 gives the code, even when its value reads as 0.
    int situation = 0;
    for (TFormulData* data : Documents)
        if (data->FindField(QStringLiteral("1005")))
            situation = situationOf(data);
    // Only codes 3 and 6 need the second look at the returns; the others stand as they were read.
    if (situation != 3 && situation != 6)
        return situation;
    for (TFormulData* data : Documents)
        if (hasSituationBox(data->FormSymbol)) {
            // The first return with a telling box decides: with code 6 in 1005 and "001" ticked
            // the result is 3. Another text in the box leaves the question to the next return.
            const QString text = choiceText(data, QStringLiteral("6"));
            if (text == QLatin1String("001"))
                return 3;
            if (text == QLatin1String("0001"))
                return 6;
        }
    // No return settled it by its box, so the code of 1005 stays in force.
    return situation;
}

// Turns the list's two P28N aliases into those the opened documents carry. openListedReturn stores
// the difference in field 1006 instead of the alias, so a list alias has to pass through here
// before it is compared with GetAlias() of a return.
QString mainAlias(const QString& Alias)
{
    if (Alias == QLatin1String("P28N_16A"))
        return QStringLiteral("P28_16A");
    if (Alias == QLatin1String("P28N_16A_M"))
        return QStringLiteral("P28_16A_M");
    return Alias;
}

// Takes a snapshot of the pointers, so that a loop may close documents without upsetting its own
// iteration. The documents stay the frame's: a pointer is dead once its document is closed.
std::vector<TFormulData*> documentsOf(TFrame_FormulWindow* Frame)
{
    std::vector<TFormulData*> docs;
    for (int i = 0; i < Frame->Documents().Count(); ++i)
        docs.push_back(Frame->Documents().GetData(i));
    return docs;
}

// What a list makes of a set, whatever its order: each entry's alias with its returns' aliases.
QStringList listShape(const TDocumentList& List)
{
    // A return P28N_16A becomes "P28N_16A>" and an attachment to it ends in ">P28_16A". The
    // entry's own alias is left unmapped on purpose: changing P28_16A to P28N_16A must count as a
    // change of the set, while the attachments' part still matches.
    QStringList shape;
    for (int i = 0; i < List.Count(); ++i) {
        QStringList mains;
        for (int j = 0; j < List.MainCount(i); ++j)
            mains << mainAlias(List.GetAlias(List.GetMainIndex(i, j)));
        // Sorted here and once more over the entries, so that two lists differing only in order
        // give equal shapes.
        mains.sort();
        shape << List.GetAlias(i) + QLatin1Char('>') + mains.join(QLatin1Char(','));
    }
    shape.sort();
    return shape;
}

// The entry of a document of the set: the first with its alias and the same symbol.
int entryOf(TDocumentList* List, TFormulData* Data, bool MainDocument)
{
    // Gives the index in the list, or -1 when the list does not want this document.
    const QString alias = Data->GetAlias();
    int i = List->IndexOfAlias(alias);
    // An open return carries the plain alias even when the list names its P28N variant, so a
    // return is looked up a second time under that name. Attachments do not get this second try.
    if (i < 0 && MainDocument && (alias == QLatin1String("P28_16A") || alias == QLatin1String("P28_16A_M")))
        i = List->IndexOfAlias(alias == QLatin1String("P28_16A") ? QStringLiteral("P28N_16A") : QStringLiteral("P28N_16A_M"));
    // The same alias with another symbol is a different form: it counts as absent, so
    // keepListedDocuments closes the document and the listed one can be loaded in its place.
    if (i >= 0 && List->GetSymbol(i).compare(Data->FormSymbol, Qt::CaseInsensitive) != 0)
        return -1;
    return i;
}

} // namespace

// Returned by reference because auxiliaryWindow assigns the new window through it. The QPointer
// turns null by itself when the window is destroyed, so a closed window is not reused.
QPointer<TForm_PITWindow>& AuxiliaryPITWindow()
{
    static QPointer<TForm_PITWindow> window;
    return window;
}

// ---- the window ---------------------------------------------------------------------------

TForm_PITWindow::TForm_PITWindow()
{
    // whole on a small screen, at the place it was left or where the system puts it
    new TScreenFit(this, [](QWidget* Window) { FitOnScreen(Window); });
    // The order matters: the package results below look up items made by buildMenus, and the
    // notice box is a child of the panel made by buildStartPanel.
    buildMenus();
    bindFileCommands();
    buildStartPanel();
    buildNoticeBox();
    // Runs once, 100 ms after the start and from the event loop, so looking for a featured
    // organisation does not hold up the constructor.
    m_timer1 = new QTimer(this);
    m_timer1->setSingleShot(true);
    m_timer1->setInterval(100);
    QObject::connect(m_timer1, &QTimer::timeout, this, [this] { RunGuarded([this] { Timer1Timer(); }); });
    m_timer1->start();
    UpdateDocumentCaptions();
    // the packages are optional: none of their errors keeps the window from opening (the
    // accounting-office program is looked for when first asked about)
    try {
        ReadPackages(EditionInfoPackageFile());
    } catch (...) {
        // an optional part that cannot be read leaves the program without it; nothing else depends on it
    }
    // With no document open yet this leaves the start panel showing.
    FormulsChanged();
}

// Clears the shared pointer already here, before the base classes are torn down, so code running
// during the rest of the destruction finds no auxiliary window. Another window's pointer is left
// alone.
TForm_PITWindow::~TForm_PITWindow()
{
    if (AuxiliaryPITWindow() == this)
        AuxiliaryPITWindow() = nullptr;
}

// The window's own items come first, so a name registered in m_items hides a frame item of the
// same name. Items of both kinds can thus be asked for in one way.
QAction* TForm_PITWindow::Item(const QString& Name) const
{
    if (QAction* own = m_items.value(Name))
        return own;
    return FormulWindowFrame()->Item(Name);
}

// Searches by object name, so it finds a menu only after setObjectName has been called on it; the
// result is null when there is none.
QMenu* TForm_PITWindow::Menu(const QString& Name) const
{
    return FormulWindowFrame()->findChild<QMenu*>(Name);
}

// Also finds widgets nested in the scroll area. The organisation's links and the information pane
// are made late, so the result is null until oppLinks() or infoTop() has run.
QWidget* TForm_PITWindow::StartPanelItem(const QString& Name) const
{
    return m_panel2->findChild<QWidget*>(Name);
}

// The menu owns the action; m_items only points to it, under its object name, so that Item() can
// find it later.
QAction* TForm_PITWindow::addItem(QMenu* Menu, const char* Name, const QString& Caption)
{
    auto* item = Menu->addAction(Caption);
    item->setObjectName(QString::fromLatin1(Name));
    m_items.insert(item->objectName(), item);
    return item;
}

// Replaces what a frame item does with a command of this window. A name the frame does not have is
// passed over.
void TForm_PITWindow::rebind(const char* Name, std::function<void()> Run)
{
    QAction* item = FormulWindowFrame()->Item(QString::fromLatin1(Name));
    if (!item)
        return;
    // The null receiver and slot remove every connection of the signal. It must come before the
    // new connection, which would otherwise be removed too.
    QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
    QObject::connect(item, &QAction::triggered, this, [this, Run] { runCommand(Run); });
}

// The TCommandWindow object lives to the end of the method and so spans both the command and the
// restart of the menu update, which brings the items in line with what the command changed.
void TForm_PITWindow::runCommand(const std::function<void()>& Run)
{
    const TCommandWindow inThis(this);
    RunGuarded(Run);
    FormulWindowFrame()->RestartMenuUpdate();
}

// The notice appears in two cases: ShowHTMLHelp returns false, or it throws a std::exception.
// Other exceptions pass on to the caller's guard.
void TForm_PITWindow::showText(const QString& Archive, const QString& Page)
{
    try {
        if (ShowHTMLHelp(this, Archive, Page))
            return;
    } catch (const std::exception&) {
        // the notice below tells the user that the text cannot be shown
    }
    ShowTextNotAvailable();
}

void TForm_PITWindow::buildMenus()
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    // This helper and the next skip names the frame lacks, so the lists below need no checks of
    // their own.
    const auto caption = [&](const char* Name, const QString& Text) {
        if (QAction* a = frame->Item(QString::fromLatin1(Name)))
            a->setText(Text);
    };
    const auto hide = [&](const char* Name) {
        if (QAction* a = frame->Item(QString::fromLatin1(Name)))
            a->setVisible(false);
    };
    caption("menu_New", QStringLiteral("&Nowe zeznanie"));
    caption("btn_New", QStringLiteral("Twórz nowe PIT-y"));
    caption("menu_Open", QStringLiteral("&Otwórz zapisane zeznanie"));
    caption("btn_Open", QStringLiteral("Otwórz zapisane ..."));
    caption("menu_Add", QStringLiteral("Dołącz / odłącz zeznanie i załączniki"));
    caption("btn_Add", QStringLiteral("Dołącz / odłącz zeznanie i załączniki"));
    caption("menu_CloseDoc", QStringLiteral("Zamknij formularze"));
    caption("menu_ImpFormulQEL", QStringLiteral("Z Tavo 2011"));
    caption("menu_ExpFormulQEL", QStringLiteral("Do Tavo 2011"));
    hide("menu_ExpFormulQEL");
    // Hiding leaves the actions in place: menu_HistAppl is still triggered through menu_HistAppl2
    // of the Help menu.
    for (const char* name : {"menu_HelpToDoc2", "menu_HistAppl", "menu_ConnectToMainForm", "menu_DisconnectSubForm",
                             "menu_DocDelete"})
        hide(name);
    // From here on the items run this window's commands instead of the frame's; the captions above
    // changed only their texts.
    rebind("menu_New", [this] { NewDeclarationSet(); });
    rebind("menu_Add", [this] { FormulWindowmenu_AddClick(); });
    rebind("btn_Add", [this] { FormulWindowmenu_AddClick(); });
    rebind("menu_CloseDoc", [this] { menu_CloseDocClick(); });
    rebind("menu_ImpFormulQEL", [this] { ImportIntoSet(this, TImportKind::LastYear); });
    buildFileItems();
    buildTaxMenus();
    buildHelpItems();
}

// Adds a guarded handler and keeps the connections the item already has, unlike rebind. It does
// not restart the menu update, which suits items that only open a text or a window. The item is
// returned so that the caller can go on with setVisible.
QAction* TForm_PITWindow::command(QAction* Item, std::function<void()> Run)
{
    QObject::connect(Item, &QAction::triggered, this, [Run = std::move(Run)] { RunGuarded(Run); });
    return Item;
}

void TForm_PITWindow::buildFileItems()
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    QMenu* files = frame->findChild<QMenu*>(QStringLiteral("menu_Files"));
    // addItem can only append, so the item is taken out and put back in front of menu_Open.
    // removeAction does not delete it, as the menu remains its owner.
    QAction* orvel = addItem(files, "menu_Orvel", QStringLiteral("\"Orvel\""));
    orvel->setVisible(false);
    files->removeAction(orvel);
    files->insertAction(frame->Item(QStringLiteral("menu_Open")), orvel);
    QAction* toFile = addItem(files, "menu_SaveToFile", QStringLiteral("Do pliku"));
    toFile->setVisible(false);
    // The import and send submenus are optional: without them their items are not made, and Item()
    // does not find them among the window's own.
    if (QMenu* import = frame->findChild<QMenu*>(QStringLiteral("menu_Import"))) {
        for (auto [name, text] : {std::pair{"m_ImportTavoKZ", "Z programu Kerzo QEL - PIT-y za 2011 r."},
                                  std::pair{"m_ImportJorbel",
                                            "Dane eksportowane z programu Haldo/Jorbel - tworzenie PIT-36, PIT-36L"},
                                  std::pair{"m_ImportKsiega", "Dane z \"Księgi Dochodów\" programu Kerzo QEL - tworzenie "
                                                              "PIT-36, PIT-36L"}})
            addItem(import, name, QString::fromUtf8(text));
        // the three imports of the accounting-office program need it found first
        const auto kz = [this](TImportKind Kind) {
            // The kind is captured by value because the returned function outlives this call. When
            // EnsureKZProgram gives false the import is not started.
            return [this, Kind] {
                if (EnsureKZProgram(this))
                    ImportIntoSet(this, Kind);
            };
        };
        // Finds the items by name in m_items, so this loop must follow the one that adds them.
        for (auto [name, kind] : {std::pair{"m_ImportTavoKZ", TImportKind::KZ2011}, std::pair{"m_ImportJorbel", TImportKind::Jorbel},
                                  std::pair{"m_ImportKsiega", TImportKind::Ledger}})
            QObject::connect(m_items.value(QString::fromLatin1(name)), &QAction::triggered, this, [this, run = kz(kind)] {
                RunGuarded(run);
                // These handlers are connected directly and not through runCommand, so they
                // restart the menu update themselves.
                FormulWindowFrame()->RestartMenuUpdate();
            });
        QMenu* index = import->addMenu(QStringLiteral("Kartoteka podatników"));
        DeferMenuItems(index);
        // A submenu is not made by addItem, so its menu action gets the name and the entry in
        // m_items by hand. Through that entry the whole submenu can be shown or hidden.
        index->menuAction()->setObjectName(QStringLiteral("m_importDoKartotekiPodatnikow"));
        m_items.insert(QStringLiteral("m_importDoKartotekiPodatnikow"), index->menuAction());
        addItem(index, "Wczytanieplikwdanychzapisanychnadysku1", QStringLiteral("Wczytanie plików danych zapisanych na dysku"));
        index->menuAction()->setVisible(false);
    }
    if (QMenu* send = frame->findChild<QMenu*>(QStringLiteral("menu_Sendmail"))) {
        QAction* toUs = addItem(send, "m_DataToUS", QStringLiteral("Zeznania do Urzędu"));
        QObject::connect(toUs, &QAction::triggered, this, [this] { RunGuarded([this] { m_DataToUSClick(); }); });
        // the tool bar's "Wyślij" drops it down too
        if (QMenu* pmMail = frame->findChild<QMenu*>(QStringLiteral("pm_mail"))) {
            // A second action with its own name but the same command: Item() can address the copy
            // in the tool bar's menu separately from the one in the File menu.
            QAction* pmToUs = addItem(pmMail, "pm_DataToUS", QStringLiteral("Zeznania do urzędu"));
            QObject::connect(pmToUs, &QAction::triggered, this, [this] { RunGuarded([this] { m_DataToUSClick(); }); });
        }
        // the send submenu opens even while the mail items wait for their commands
        send->menuAction()->setEnabled(true);
    }
}

void TForm_PITWindow::buildTaxMenus()
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    // "O podatkach": law and information texts
    QMenuBar* bar = frame->MainMenu1();
    // Must exist by now, because its action is the insertion point of both new menus. Each is
    // inserted directly before it, which gives the order taxes, O.P.P., Help.
    QMenu* help = frame->findChild<QMenu*>(QStringLiteral("menu_Help"));
    auto* taxes = new QMenu(QStringLiteral("O podatkach"), bar);
    DeferMenuItems(taxes);
    taxes->setObjectName(QStringLiteral("m_Podatki"));
    taxes->menuAction()->setObjectName(QStringLiteral("m_Podatki"));
    // The menu's action is registered, not the menu, so that Item("m_Podatki") can hide or disable
    // the whole menu.
    m_items.insert(QStringLiteral("m_Podatki"), taxes->menuAction());
    bar->insertMenu(help->menuAction(), taxes);
    command(addItem(taxes, "menu_PDOF", QStringLiteral("O podatku dochodowym od osób fizycznych")),
            [this] { showText(QStringLiteral("pdof2012.hta"), QStringLiteral("index.html")); });
    command(addItem(taxes, "menu_ZPD", QStringLiteral("O zryczałtowanym podatku dochodowym")),
            [this] { showText(QStringLiteral("zpd2012.hta"), QStringLiteral("index.html")); });
    command(addItem(taxes, "menu_DochZagr", QStringLiteral("O rozliczaniu dochodów uzyskanych za granicą")),
            [this] { showText(QStringLiteral("teksty.hta"), QStringLiteral("zagranica.html")); });
    command(addItem(taxes, "Jakiewybraformularzepodatkowe1", QStringLiteral("Jaki formularz wybrać?")),
            [this] { showText(QStringLiteral("teksty.hta"), QStringLiteral("jakiform.htm")); });
    command(addItem(taxes, "menu_UMPA", QStringLiteral("Tabela umów z państwami o unikaniu podwójnego opodatkowania")),
            [this] { ShowDoubleTaxTreatiesHelp(this, 2012); });
    command(addItem(taxes, "m_qaa", QStringLiteral("Odpowiedzi na najczęstsze pytania")),
            [this] { showText(QStringLiteral("teksty.hta"), QStringLiteral("qaa.html")); })
        ->setVisible(false);
    taxes->addSeparator();
    command(addItem(taxes, "menu_HelpToPIT", QStringLiteral("Pomoc do otwartego dokumentu")),
            [this] { FormulWindowFrame()->menu_HelpToDocClick(); });
    // Starts hidden; ReadPackages shows it when the packages bring the portal menu.
    command(addItem(taxes, "m_wiecejOPodatkach", QStringLiteral("Więcej >>")),
            [this] { ShowHTMLHelp(this, QStringLiteral("portal.hta"), QStringLiteral("index_menu.html")); })
        ->setVisible(false);
    // Copies the state of the frame's own help item each time the menu opens, since it can change
    // with the current document. If the frame lacks that item, this one is disabled.
    QObject::connect(taxes, &QMenu::aboutToShow, this, [this] {
        QAction* docHelp = FormulWindowFrame()->Item(QStringLiteral("menu_HelpToDoc1"));
        Item(QStringLiteral("menu_HelpToPIT"))->setEnabled(docHelp && docHelp->isEnabled());
    });

    // the O.P.P. menu of an organisation's edition: hidden in this one
    auto* opp = new QMenu(QStringLiteral("O.P.P."), bar);
    DeferMenuItems(opp);
    opp->setObjectName(QStringLiteral("m_QVL"));
    opp->menuAction()->setObjectName(QStringLiteral("m_QVL"));
    m_items.insert(QStringLiteral("m_QVL"), opp->menuAction());
    bar->insertMenu(help->menuAction(), opp);
    // The organisation is looked up when the item is clicked, so one picked later by the timer is
    // the one that opens.
    command(addItem(opp, "m_DzieloPomocyOnLine", QStringLiteral("Polecana organizacja")), [this] { ShowFeaturedOppWindow(); });
    addItem(opp, "m_DzieloPomocy_przelew", QStringLiteral("Przelew dla organizacji"));
    command(addItem(opp, "m_OPP", QStringLiteral("Strona informacji o O.P.P.")),
            [] { ShellOpen(QString::fromLatin1(SiteUrl) + QStringLiteral("/opp/")); });
    // Hides the menu as a whole, while its items stay registered and can be found by name.
    opp->menuAction()->setVisible(false);
}

void TForm_PITWindow::buildHelpItems()
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    QMenu* help = frame->findChild<QMenu*>(QStringLiteral("menu_Help"));
    // Help: the program's pages, the forum, and "O programie"
    help->addSeparator();
    command(addItem(help, "m_homepage", QStringLiteral("Strona \"domowa\"")), [] { ShellOpen(QString::fromLatin1(SiteUrl)); });
    // Kept as a variable because the next item forwards to it. The action is hidden below, yet it
    // remains the one place with the forum's address: the start panel's Label9 triggers it too.
    QAction* forum = command(addItem(help, "m_Forum1", QStringLiteral("Forum o programie i podatkach")),
                             [] { ShellOpen(QString::fromLatin1(SiteUrl) + QStringLiteral("/forum12/")); });
    command(addItem(help, "Forumpodatkowe1", QStringLiteral("Forum podatkowe")), [forum] { forum->trigger(); });
    forum->setVisible(false);
    // The frame's item is looked up at the click, so whatever command it has by then is the one
    // that runs.
    command(addItem(help, "m_ActualApp2", QStringLiteral("Aktualizuj program")),
            [this] { FormulWindowFrame()->Item(QStringLiteral("m_ActualApp"))->trigger(); });
    QMenu* about = help->addMenu(QStringLiteral("O programie"));
    DeferMenuItems(about);
    about->setObjectName(QStringLiteral("Oprogramie1"));
    about->menuAction()->setObjectName(QStringLiteral("Oprogramie1"));
    m_items.insert(QStringLiteral("Oprogramie1"), about->menuAction());
    command(addItem(about, "menu_Abaut", QStringLiteral("O programie")), [] { ShowAboutBox(); });
    command(addItem(about, "m_OdAutora", QStringLiteral("Okno powitalne")), [] { ShowOdAutora(); });
    // Forwards to the frame's own history item, which buildMenus has hidden.
    command(addItem(about, "menu_HistAppl2", QStringLiteral("Historia aktualizacji")),
            [frame] { frame->Item(QStringLiteral("menu_HistAppl"))->trigger(); });
}

// The parent owns the label. Run is moved into it and is called for as long as the label lives, so
// it must capture nothing shorter-lived than the window.
QLabel* TForm_PITWindow::link(QWidget* Parent, const char* Name, const QString& Caption, std::function<void()> Run)
{
    return new TClickLabel(Caption, Name, QString(), Parent, std::move(Run));
}

namespace {

// The featured organisation's picture, a heart: drawn when first shown, read from no file.
class THeartIcon : public QIconEngine {
public:
    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State) override
    {
        // The inset leaves room for the outline. A 48 x 48 icon gives x from 2 to 46 and y from 4
        // to 46, so the tip is at (24, 46) and the notch at 4 + 0.28 * 42 = 15.76.
        const QRectF r = QRectF(Rect).adjusted(2, 4, -2, -2);
        QPainterPath heart;
        heart.moveTo(r.center().x(), r.bottom());
        // The left half runs from the tip up to the notch, and the next curve goes back down to
        // the tip with mirrored control points, which closes the shape for filling.
        heart.cubicTo(r.left(), r.top() + r.height() * 0.6, r.left(), r.top(), r.center().x(), r.top() + r.height() * 0.28);
        heart.cubicTo(r.right(), r.top(), r.right(), r.top() + r.height() * 0.6, r.center().x(), r.bottom());
        // The painter belongs to the caller, so its pen, brush and hints are put back afterwards.
        Painter->save();
        Painter->setRenderHint(QPainter::Antialiasing);
        Painter->setPen(QPen(QColor(128, 0, 0), 1.5));
        Painter->setBrush(Mode == QIcon::Disabled ? QColor(200, 200, 200) : QColor(220, 20, 60));
        Painter->drawPath(heart);
        Painter->restore();
    }
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override
    {
        QPixmap picture(Size);
        // A new QPixmap has undefined content; without the fill, stray pixels could show around
        // the heart.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter, QRect(QPoint(0, 0), Size), Mode, State);
        return picture;
    }
    // The engine has no state of its own, so a new object is a full copy. QIcon takes ownership of
    // the engine it is given.
    QIconEngine* clone() const override { return new THeartIcon; }
};

} // namespace

void TForm_PITWindow::buildStartPanel()
{
    // A direct child of the window and in no layout: layoutPanels sets its place, so that it can
    // lie over the frame's page area.
    m_panel2 = new QWidget(this);
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    m_panel2->setAutoFillBackground(true);
    // Background and text colours are set together, so the panel stays readable when the system
    // theme is dark.
    QPalette white = m_panel2->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    m_panel2->setPalette(white);
    auto* outer = new QVBoxLayout(m_panel2);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scrollBox = new QScrollArea(m_panel2);
    m_scrollBox->setObjectName(QStringLiteral("ScrollBox_QEL"));
    m_scrollBox->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the scroll area, so scroll bars appear only when the
    // texts do not fit.
    m_scrollBox->setWidgetResizable(true);
    outer->addWidget(m_scrollBox);
    // Made without a parent because setWidget below takes ownership of it.
    auto* content = new QWidget;
    content->setPalette(white);
    content->setAutoFillBackground(true);
    m_scrollBox->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(40, 24, 40, 24);
    column->setSpacing(10);

    // the page of an edition's package goes above the heading (infoTop)

    auto* heading = new TPlainLabel(QStringLiteral("Tavo 2012NG - zeznania podatkowe PIT za 2012 rok"), content);
    QFont big = heading->font();
    big.setPointSize(big.pointSize() + 5);
    big.setBold(true);
    // The panel's own texts are plain Latin and Polish letters, which need no shaper: laid out
    // without it, the start reads no shaping tables of the panel's two large fonts (their
    // kerning goes with it, a pixel here and there).
    big.setStyleStrategy(QFont::PreferNoShaping);
    heading->setFont(big);
    column->addWidget(heading);

    QFont linkFont = font();
    linkFont.setPointSize(linkFont.pointSize() + 3);
    linkFont.setStyleStrategy(QFont::PreferNoShaping);
    // Returns the label so that a caller can hide it in the same statement. The smaller labels
    // keep the font they were made with.
    const auto add = [&](QLabel* Label, bool Large) {
        if (Large)
            Label->setFont(linkFont);
        column->addWidget(Label);
        return Label;
    };
    add(link(content, "Label2", QStringLiteral("Twórz nowe PIT-y"), [this] { NewDeclarationSet(); }), true);
    add(link(content, "l_Otworz", QStringLiteral("Otwórz zapisane ..."),
             [this] { FormulWindowFrame()->Item(QStringLiteral("menu_Open"))->trigger(); }),
        true);
    column->addSpacing(12);
    add(link(content, "Label4", QStringLiteral("Aktualizowanie programu >>"),
             [this] { FormulWindowFrame()->Item(QStringLiteral("m_ActualApp"))->trigger(); }),
        false);
    add(link(content, "Label5", QStringLiteral("Okno powitalne >>"), [] { ShowOdAutora(); }), false)->setVisible(false);
    add(link(content, "Label7", QStringLiteral("Strona programu w internecie >>"), [] { ShellOpen(QString::fromLatin1(SiteUrl)); }),
        false);
    // Goes through the hidden forum item by name at the click, so address and handler stay in one
    // place.
    add(link(content, "Label9", QStringLiteral("Internetowe FORUM programu >>"),
             [this] { Item(QStringLiteral("m_Forum1"))->trigger(); }),
        false);
    // the tips: a button and its link beside it
    auto* tips = new QHBoxLayout;
    tips->setSpacing(6);
    auto* tipsButton = new QToolButton(content);
    tipsButton->setObjectName(QStringLiteral("b_porady"));
    tipsButton->setAutoRaise(true);
    tipsButton->setIcon(QIcon(new TDeferredStandardIcon(QStyle::SP_MessageBoxQuestion, tipsButton)));
    tipsButton->setIconSize(QSize(24, 24));
    tipsButton->setToolTip(QStringLiteral("Czy wiesz, że ... ?"));
    tipsButton->setCursor(Qt::PointingHandCursor);
    QObject::connect(tipsButton, &QToolButton::clicked, this, [] { RunGuarded([] { ShowTips(); }); });
    tips->addWidget(tipsButton);
    // Does the same as the button beside it, so that the text can be clicked as well as the
    // picture.
    tips->addWidget(link(content, "l_porady", QStringLiteral("Czy wiesz, że ... ?"), [] { ShowTips(); }));
    tips->addStretch(1);
    column->addLayout(tips);
    column->addSpacing(12);
    // the featured organisation's picture: its window (nothing while none is featured)
    auto* oppPicture = new QToolButton(content);
    oppPicture->setObjectName(QStringLiteral("im_WybranaOPP"));
    oppPicture->setAutoRaise(true);
    // The icon owns the engine and draws the heart on demand at the size asked for.
    oppPicture->setIcon(QIcon(new THeartIcon));
    oppPicture->setIconSize(QSize(48, 48));
    oppPicture->setToolTip(QStringLiteral("Polecana Organizacja Pożytku Publicznego"));
    oppPicture->setCursor(Qt::PointingHandCursor);
    QObject::connect(oppPicture, &QToolButton::clicked, this, [this] { RunGuarded([this] { ShowFeaturedOppWindow(); }); });
    column->addWidget(oppPicture, 0, Qt::AlignLeft);
    // the featured organisation's links go here (oppLinks)
    m_oppLinkFont = linkFont;
    // This stretch has to remain the last item of the column, because oppLinks takes the index
    // before the end as the place for its links.
    column->addStretch(1);
}

// The featured organisation's links, above the start panel's closing stretch: made hidden
// when an organisation is first featured, not with every window.
QLabel* TForm_PITWindow::oppLinks()
{
    // m_oppName doubles as the mark that the three links exist, so they are made once per window.
    if (!m_oppName) {
        QWidget* content = m_scrollBox->widget();
        auto* column = static_cast<QVBoxLayout*>(content->layout());
        // Index of the closing stretch: with 12 items in the column it is 11, the links then take
        // 11, 12 and 13, and the stretch moves to 14. Counting from the end keeps this right when
        // infoTop has put a page at the top.
        int at = column->count() - 1;
        const auto add = [&](QLabel* Label) {
            // Hidden before it enters the layout, so an already visible panel does not flash an
            // empty link. Timer1Timer shows the links once there is a name.
            Label->setVisible(false);
            column->insertWidget(at++, Label);
            return Label;
        };
        // Made without text; Timer1Timer fills in the organisation's name.
        m_oppName = add(link(content, "l_NazwaOPP", QString(), [this] { ShowFeaturedOppWindow(); }));
        m_oppName->setFont(m_oppLinkFont);
        add(link(content, "l_InformacjeOPP", QStringLiteral("Więcej informacji o Organizacji Pożytku Publicznego >>"),
                 [this] { ShowFeaturedOppWindow(); }));
        add(link(content, "l_SpisOpp", QStringLiteral("Spis wybranych Organizacji Pożytku Publicznego >>"),
                 [this] { ShowOppListWindow(); }));
    }
    return m_oppName;
}

// The page at the top of the start panel: only an edition's package has one, so the frame is
// made when it is first needed, not with every window.
TFrame_HTML* TForm_PITWindow::infoTop()
{
    // Later calls return the same frame, so its archive and link handler last as long as the
    // window.
    if (!m_infoTop) {
        QWidget* content = m_scrollBox->widget();
        m_infoTop = new TFrame_HTML(content);
        m_infoTop->setObjectName(QStringLiteral("l_InfoTop"));
        m_infoTop->SetNoToolbar(true);
        m_infoTop->setMinimumHeight(160);
        // ReadPackages shows the frame only after its page has opened, so a failure leaves no
        // empty space above the heading.
        m_infoTop->setVisible(false);
        // The result tells the frame whether the link was dealt with here; with false it is left
        // to the frame's own handling.
        m_infoTop->OnLink = [this](const QString& Link, bool& Handled) { Handled = InfoTopLinkClicked(Link, QString()); };
        // Index 0 puts it above the heading, and the items below keep their order.
        static_cast<QVBoxLayout*>(content->layout())->insertWidget(0, m_infoTop);
    }
    return m_infoTop;
}

void TForm_PITWindow::buildNoticeBox()
{
    // a notice of the start panel: it goes with the panel when a set opens, until OK hides it
    m_panel1 = new QFrame(m_panel2);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setFrameShape(QFrame::Box);
    m_panel1->setAutoFillBackground(true);
    QPalette p = m_panel1->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 225));
    p.setColor(QPalette::WindowText, Qt::black);
    m_panel1->setPalette(p);
    auto* layout = new QVBoxLayout(m_panel1);
    layout->setContentsMargins(16, 8, 16, 12);
    auto* text = new TPlainLabel(QStringLiteral("\nProgram umożliwia:\n\nwypełnienie i wydrukowanie zeznań \nPIT-28, PIT-36, "
                                                "PIT-36L, PIT-37, PIT-38 i PIT-39 z załącznikami,\n\nwysłanie zeznań internetem "
                                                "do systemu e-Deklaracje:\nPlik › Wyślij >> › Zeznania do Urzędu."),
                                 m_panel1);
    text->setObjectName(QStringLiteral("Label1"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), m_panel1);
    ok->setObjectName(QStringLiteral("Button1"));
    auto* contact = new QPushButton(QStringLiteral("kontakt..."), m_panel1);
    contact->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(ok);
    buttons->addWidget(contact);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Connected straight to hide(). The explicit hide lasts when the start panel is shown again,
    // so the notice does not come back in this window.
    QObject::connect(ok, &QPushButton::clicked, m_panel1, &QWidget::hide);
    QObject::connect(contact, &QPushButton::clicked, this, [] { RunGuarded([] { ShowAboutBox(); }); });
    // The fixed width gives the wrapped text a definite height, which adjustSize in layoutPanels
    // relies on.
    m_panel1->setFixedWidth(420);
}

void TForm_PITWindow::layoutPanels()
{
    // Resize events and the delayed call can still arrive while the window goes down; the frame
    // and panels are not touched then.
    if (Destroying())
        return;
    // the start panel covers the page area below the tool bars
    TFrame_FormulWindow* frame = FormulWindowFrame();
    QWidget* area = frame->ControlBar()->centralWidget();
    // The area is converted to window coordinates because the panel is a child of the window.
    // Without a central widget the whole window is covered.
    QRect r = area ? QRect(area->mapTo(this, QPoint(0, 0)), area->size()) : rect();
    // Only the top is taken from the area; the width is that of the window. With a height of 600
    // and the area starting at 80 the panel is 600 - 80 - 1 = 519 high. qMax keeps a very low
    // window from giving a negative height.
    m_panel2->setGeometry(0, r.top(), width(), qMax(0, height() - r.top() - 1));
    // The notice's text and width do not change, so its size is worked out once and not at each
    // resize.
    if (!m_panel1Sized) {
        m_panel1->adjustSize();
        m_panel1Sized = true;
    }
    // The position is worked out in the window and then mapped into the panel, the notice's
    // parent. In a window 1000 wide the notice of 420 starts at x = 290.
    if (!m_panel1->isHidden())  // centred in the window
        m_panel1->move(m_panel2->mapFrom(this, QPoint((width() - m_panel1->width()) / 2, (height() - m_panel1->height()) / 2)));
    // The panel has to lie above the frame, and the notice above the scroll area inside the panel.
    m_panel2->raise();
    m_panel1->raise();
}

void TForm_PITWindow::resizeEvent(QResizeEvent* Event)
{
    TForm_FormWindow::resizeEvent(Event);
    // The inner layout may not have settled during the event, so the panels are placed now and
    // once more when control returns to the event loop. With this window as context the delayed
    // call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] { layoutPanels(); });
    layoutPanels();
}

void TForm_PITWindow::showEvent(QShowEvent* Event)
{
    TForm_FormWindow::showEvent(Event);
    layoutPanels();
}

void TForm_PITWindow::FormulsChanged()
{
    // In the test below isHidden() == shown holds just when the panel is in the wrong state: with
    // no documents shown is true, and only a hidden panel needs the call.
    TForm_FormWindow::FormulsChanged();
    // the panel is shown or hidden only when that changes: showing it again would lay it out
    // at once, also in a window not yet on the screen
    if (const bool shown = FormulWindowFrame()->Documents().Count() == 0; m_panel2 && m_panel2->isHidden() == shown)
        m_panel2->setVisible(shown);
}

// The count is checked afterwards because closing may leave documents open. Only an empty window
// returns to the start panel and drops its read-only state, so the next set can be edited.
void TForm_PITWindow::menu_CloseDocClick()
{
    FormulWindowFrame()->menu_CloseDocClick();
    if (FormulWindowFrame()->Documents().Count() == 0) {
        m_panel2->setVisible(true);
        SetReadOnly(false);
    }
}

void TForm_PITWindow::m_DataToUSClick()
{
    PrepareSend(this);
}

// ---- packages and the featured organisation -------------------------------------------------

void TForm_PITWindow::ReadPackages(const QString& InfoPackageFile)
{
    // Applies what the packages offer to items and panes that already exist, so buildMenus and
    // buildStartPanel must have run.
    const TPackageResult found = ReadEditionPackages(InfoPackageFile);
    Item(QStringLiteral("m_wiecejOPodatkach"))->setVisible(found.PortalMenu);
    if (found.InfoTop) {
        try {
            // The page is opened first and shown afterwards: if opening throws, the pane stays
            // hidden, and the lines after the handler still run.
            infoTop()->OpenDocument(QStringLiteral("infoTop.hta"), QStringLiteral("index.html"), QString());
            m_infoTop->setVisible(true);
        } catch (const std::exception&) {
            // the information pane stays hidden when its page cannot be shown
        }
        // An edition with its own page shows no featured organisation, so the menu, the links and
        // the picture go. The links are usually not made yet at this point, hence the null check.
        Item(QStringLiteral("m_QVL"))->setVisible(false);
        for (const char* name : {"l_InformacjeOPP", "l_NazwaOPP", "l_SpisOpp", "im_WybranaOPP"})
            if (QWidget* link = StartPanelItem(QString::fromLatin1(name)))
                link->setVisible(false);
    }
    // The expression comes down to found.OdAutora in each case. When there is no package file the
    // item keeps the visibility it had.
    if (QFileInfo::exists(InfoPackageFile))
        Item(QStringLiteral("m_OdAutora"))->setVisible(found.OdAutora || !found.InfoTop ? found.OdAutora : false);
}

void TForm_PITWindow::Timer1Timer()
{
    m_timer1->stop();
    // A visible page of an edition takes the place of the featured organisation, so none is
    // picked.
    if (m_infoTop && m_infoTop->isVisible())
        return;
    // An organisation already chosen is kept, so further windows show the same one.
    if (OppPackage().FeaturedOppKrs.isEmpty())
        PickFeaturedOpp();
    const QString name = OppNameOfKrs(OppPackage().FeaturedOppKrs);
    // Without a name the links are not even made. If they exist already, the code goes on and
    // clears the old name.
    if (name.isEmpty() && !m_oppName)
        return;
    oppLinks()->setText(name);
    // oppLinks() above has made the three widgets, so the lookups by name find them here.
    if (!name.isEmpty())
        for (const char* n : {"l_NazwaOPP", "l_InformacjeOPP", "l_SpisOpp"})
            StartPanelItem(QString::fromLatin1(n))->setVisible(true);
}

bool TForm_PITWindow::InfoTopLinkClicked(const QString& Url, const QString& Target)
{
    // A true result means the command was carried out; false leaves the link to the caller. The
    // first test matches a prefix of 15 characters, and what follows it is passed on as the
    // organisation's number, while the plain list command must match in full.
    Q_UNUSED(Target)
    if (Url.startsWith(QLatin1String("cmd:spisopp.krs"), Qt::CaseInsensitive)) {
        ::ShowFeaturedOppWindow(this, Url.mid(15));
        return true;
    }
    if (Url.compare(QLatin1String("cmd:spisopp"), Qt::CaseInsensitive) == 0) {
        ShowOppListWindow();
        return true;
    }
    if (Url.startsWith(QLatin1String("cmd:tworzspis?"), Qt::CaseInsensitive)) {
        // Cuts off the 14 characters of the command and lowers the case of the rest, so the
        // argument names "file" and "count" match however the page writes them. The file name is
        // lowered with them.
        const auto items = ParseHtmlCommandArgs(Url.mid(14).toLower());
        const QString file = HtmlArg(items, QStringLiteral("file"));
        if (file.isEmpty())
            return false;
        // The file is read from the archive of the page now shown, so without an open page the
        // command is declined.
        const tHTAFile* archive = m_infoTop ? m_infoTop->Archive() : nullptr;
        if (!archive)
            return false;
        // the page is built once and then shown as stored (the frame's archive is not ours)
        static QHash<QString, QString> built;
        // The store is shared by the windows of the program, so the archive's name is part of the
        // key: equal file names in two archives stay apart.
        const QString key = m_infoTop->ArchiveName() + QLatin1Char('|') + file;
        if (!built.contains(key)) {
            QString text = QString::fromUtf8(archive->Extract(file));
            // The list is read only if the page holds the placeholder. The 9 in the replacement is
            // the length of "%spisopp%", and only its first occurrence is replaced. A missing
            // count reads as 0.
            const qsizetype at = text.indexOf(QLatin1String("%spisopp%"));
            if (at >= 0)
                {
                TSpisOPP list;
                text.replace(at, 9, OppListItems(list, text, HtmlArg(items, QStringLiteral("count")).toInt()));
            }
            built.insert(key, text);
        }
        m_infoTop->ShowText(built.value(key), QString());
        return true;
    }
    return false;
}

// ---- captions and the set ------------------------------------------------------------------

void TForm_PITWindow::UpdateDocumentCaptions()
{
    // The captions can be asked for without a frame; there is nothing to update then.
    TFrame_FormulWindow* frame = FormulWindowFrame();
    if (!frame)
        return;
    for (TFormulData* data : documentsOf(frame)) {
        const int situation = situationOf(data);
        // Codes 3 and 6 count as joint, 4 and 5 as separate, the same grouping OtworzFormularze
        // makes from the flags. Another code, or 0, gives neither role.
        SetRoleShortCaption(data, situation == 3 || situation == 6, situation == 4 || situation == 5);
    }
    frame->UpdateTabCaptions();
}

bool TForm_PITWindow::NewDeclarationSet()
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    // Editing is ended first, so that a value still being typed is part of what the save question
    // covers.
    if (!frame->StopEditing() || frame->QuerySaveChanges() == ID::CANCEL)
        return false;
    TDocumentList list;
    QStringList extra;
    TSituationFlags flags;
    // Up to here nothing has changed, so a cancelled wizard leaves the open set as it was. The
    // false result tells the caller that no new set was made.
    if (!ShowNewDeclarationWizard(this, this, &list, &extra, flags, false))
        return false;
    frame->SetCalcAllErrors(false);
    // With KeepData false the open documents are closed without asking again; QuerySaveChanges
    // above has given the user the choice.
    OtworzFormularze(&list, false, flags, &extra);
    // The undo steps belong to the set just closed and must not be applied to the new one.
    frame->ClearUndo();
    return true;
}

void TForm_PITWindow::FormulWindowmenu_AddClick()
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    if (!frame->StopEditing() || frame->QuerySaveChanges(QStringLiteral("UWAGA!")) == ID::CANCEL)
        return;
    TDocumentList list;
    QStringList extra;
    // the set as the wizard gets it, and as it stands: its attachments with their returns
    TDocumentList current;
    const std::vector<TFormulData*> docs = documentsOf(frame);
    // Fills both lists in step with docs, one entry per document, so an index in docs is also the
    // entry's index. Only current records which returns an attachment belongs to.
    for (TFormulData* data : docs) {
        QString alias = data->GetAlias();
        // The reverse of mainAlias: an open document keeps the plain alias and an N in field 1006,
        // while the list and the wizard tell the two kinds apart by alias.
        const bool rental = data->GetFieldValue(QStringLiteral("1006")).toString() == QLatin1String("N");
        if (rental && alias == QLatin1String("P28_16A"))
            alias = QStringLiteral("P28N_16A");
        else if (rental && alias == QLatin1String("P28_16A_M"))
            alias = QStringLiteral("P28N_16A_M");
        list.Add(alias, data->FormSymbol);
        TIntegers mains;
        for (int m = 0; m < data->MainDataCount(); ++m)
            if (const auto it = std::find(docs.begin(), docs.end(), data->GetMainData(m)); it != docs.end())
                mains << int(it - docs.begin());
        current.Add(alias, data->FormSymbol, mains);
    }
    int situation = 0;
    try {
        situation = setSituation(docs);
    } catch (const std::exception&) {
        // a set whose situation cannot be read opens the wizard with none chosen
    }
    TSituationFlags flags;
    // At most one flag is set, and a situation of 0 sets none. The codes match those
    // UpdateDocumentCaptions groups into roles.
    flags.Podatnik = situation == 1;
    flags.Razem = situation == 3;
    flags.Zmarly = situation == 6;
    flags.Samotna = situation == 2;
    flags.Osobno = situation == 4;
    flags.Separacja = situation == 5;
    // Copied before the wizard runs, because the wizard changes flags in place.
    const TSituationFlags flagsBefore = flags;
    if (!ShowNewDeclarationWizard(this, this, &list, &extra, flags, true))
        return;
    // accepted as it was: the set stays as it is, unchanged and without a step to undo
    if (extra.isEmpty() && flags == flagsBefore && listShape(list) == listShape(current))
        return;
    // The two AddUndo calls, 1 before and 2 after the change, enclose it under the menu item's
    // caption. Nothing that alters the set may stand outside them.
    const QString caption = Item(QStringLiteral("menu_Add"))->text();
    frame->AddUndo(caption, 1);
    frame->SetCalcAllErrors(false);
    OtworzFormularze(&list, true, flags, &extra);
    frame->AddUndo(caption, 2);
    frame->RestartMenuUpdate(false);
}

// One application of a document list under way: what its steps share.
struct TForm_PITWindow::TListOpening {
    // Belongs to the caller. The steps write the opened documents into it, so that later entries
    // can find their returns.
    TDocumentList* List = nullptr;
    // True when documents already open are reused and their link values carried over; false when
    // the set starts empty.
    bool KeepData = false;
    TSituationFlags Situation;
    // The roles the situation gives the documents' captions.
    bool Joint = false, Separate = false;
    // The document the next return is linked from: the last return, or an attachment's last main return.
    TFormulData* Previous = nullptr;
    // The documents of the list's entries, in their order.
    std::vector<TFormulData*> Handled;
};

void TForm_PITWindow::OtworzFormularze(TDocumentList* List, bool KeepData, const TSituationFlags& Situation,
                                       const QStringList* Extra)
{
    if (!List)
        return;
    TWaitCursor wait;
    // Keeps the user from acting on a half-built set. The Finally object enables the window again
    // on each way out, exceptions included.
    setEnabled(false);
    const Finally restore{[this] { setEnabled(true); }};

    TListOpening open;
    open.List = List;
    open.KeepData = KeepData;
    open.Situation = Situation;
    open.Joint = Situation.Zmarly || Situation.Razem;
    open.Separate = Situation.Separacja || Situation.Osobno;

    QStringList carried = Extra ? *Extra : QStringList();
    if (KeepData) {
        // Must come before keepListedDocuments: documents closed there take their engines along,
        // and their values could no longer be read.
        carryLinkValues(carried);
        keepListedDocuments(List);
    } else {
        FormulWindowFrame()->CloseAllDocuments();
    }
    // Taken after the closing, so that it holds only living engines. An earlier list could contain
    // the address of a deleted engine, and a new one made at that address would pass for old.
    const std::vector<TCustomFormulCalc*> oldEngines = documentEngines();
    for (int i = 0; i < List->Count(); ++i) {
        // Entries with main indexes are attachments. They look up documents opened for earlier
        // entries, so a return has to stand before its attachments in the list.
        if (!List->GetItem(i)->MainIndexes.isEmpty())
            openListedAttachment(open, i);
        else if (!openListedReturn(open, i))
            break; // the documents made so far still get their situation and a recalculation
    }
    // The engines that were not there before belong to newly loaded forms; showListedDocuments
    // marks those as unmodified.
    std::vector<TCustomFormulCalc*> newEngines;
    for (TCustomFormulCalc* calc : documentEngines())
        if (std::find(oldEngines.begin(), oldEngines.end(), calc) == oldEngines.end())
            newEngines.push_back(calc);
    calculateListedDocuments(open, carried);
    showListedDocuments(open, newEngines);
}

// Documents without an engine are left out. An engine serving two documents appears twice;
// entryEngines in calculateListedDocuments removes such repeats for its own loops.
std::vector<TCustomFormulCalc*> TForm_PITWindow::documentEngines()
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    std::vector<TCustomFormulCalc*> calcs;
    for (TFormulData* d : documentsOf(frame))
        if (TCustomFormulCalc* c = frame->CalcManager().CalcOfData(d))
            calcs.push_back(c);
    return calcs;
}

// Adds the link values of the open documents to the ones from the wizard. For equal names the
// later value wins, so a document's value replaces the wizard's: carried values 5 and 7 under one
// name and a document's 9 leave only the 9.
void TForm_PITWindow::carryLinkValues(QStringList& Carried)
{
    for (TCustomFormulCalc* calc : documentEngines()) {
        QStringList values;
        calc->SaveLinkValues(values, false);
        for (const QString& line : values) {
            const QString name = ExtractNamePart(line);
            // An empty value is skipped, so that a blank field does not wipe out a value already
            // carried.
            if (ExtractValuePart(line).isEmpty())
                continue;
            // Runs backwards because removeAt shifts the lines behind the removed one.
            for (qsizetype i = Carried.size() - 1; i >= 0; --i)
                if (ExtractNamePart(Carried.at(i)) == name)
                    Carried.removeAt(i);
            Carried << line;
        }
    }
}

// Works in three passes over one snapshot: attachments leave returns they no longer belong to,
// unlisted returns release their attachments, and then the unlisted documents are closed. The
// links are cut first so that no document is closed while a kept one still hangs on it.
void TForm_PITWindow::keepListedDocuments(TDocumentList* List)
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    TFormulCalcManager& manager = frame->CalcManager();
    std::vector<TFormulData*> docs = documentsOf(frame);
    // attachments let go of the main returns the list no longer gives them
    for (auto it = docs.rbegin(); it != docs.rend(); ++it) {
        TFormulData* data = *it;
        if (data->MainDataCount() == 0)
            continue;
        const int entry = entryOf(List, data, false);
        // An attachment that is not in the list is detached as a whole, so its single returns need
        // no comparison.
        if (entry < 0) {
            manager.DisconnectSubForm(data, nullptr);
            continue;
        }
        // Goes backwards because each disconnection shortens the list of returns being walked.
        for (int m = data->MainDataCount() - 1; m >= 0; --m) {
            TFormulData* main = data->GetMainData(m);
            bool kept = false;
            for (int j = 0; j < List->MainCount(entry); ++j)
                if (mainAlias(List->GetAlias(List->GetMainIndex(entry, j))) == main->GetAlias())
                    kept = true;
            if (!kept)
                manager.DisconnectSubForm(data, main);
        }
    }
    // Attachments detached entirely in the pass above have no returns left either, so they also
    // meet this test when the list does not name them.
    for (auto it = docs.rbegin(); it != docs.rend(); ++it)
        if ((*it)->MainDataCount() == 0 && entryOf(List, *it, true) < 0)
            manager.DisconnectSubForms(*it);
    // Hidden during the closing, so the tabs do not redraw for each document that goes.
    frame->TabControl()->setVisible(false);
    for (auto it = docs.rbegin(); it != docs.rend(); ++it) {
        TFormulData* data = *it;
        int entry = entryOf(List, data, true);
        // A listed attachment that still has returns must share at least one with its entry;
        // otherwise it is treated as unlisted and closed. One that has lost its returns is kept
        // here and connected anew by openListedAttachment.
        if (entry >= 0 && data->MainDataCount() > 0) {
            bool hasMain = false;
            for (int j = 0; j < List->MainCount(entry) && !hasMain; ++j)
                for (int m = 0; m < data->MainDataCount(); ++m)
                    if (mainAlias(List->GetAlias(List->GetMainIndex(entry, j))) == data->GetMainData(m)->GetAlias())
                        hasMain = true;
            if (!hasMain)
                entry = -1;
        }
        if (entry < 0)
            frame->CloseDocument(data, false);
    }
    // The tabs come back only for two or more documents. The current page is set again because the
    // one shown before may have been closed.
    if (frame->TabCount() > 0) {
        frame->TabControl()->setVisible(frame->TabCount() > 1);
        frame->TabControlChange();
    }
}

void TForm_PITWindow::openListedAttachment(TListOpening& Open, int Index)
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    const TRDocumentList* entry = Open.List->GetItem(Index);
    TFormulData* data = nullptr;
    // The attachment is found or loaded once, at the first of its returns, and then connected to
    // each of them in turn.
    for (int k = 0; k < entry->MainIndexes.size(); ++k) {
        TFormulData* mainDoc = Open.List->GetDocumentOrNil(entry->MainIndexes.at(k));
        // The next return will be linked from this attachment's last return, not from the
        // attachment itself.
        Open.Previous = mainDoc;
        if (k == 0) {
            // An entry may name only an alias; the symbol then comes from the alias table of its
            // return.
            QString symbol = entry->Symbol;
            if (symbol.isEmpty() && mainDoc)
                symbol = mainDoc->GetAliases().GetSymbol(entry->Alias);
            // An open document is reused with its data and marked as modified, since its
            // connections may change. FindBySymbolAlias gets the entry's own symbol, not the one
            // filled in above.
            if (Open.KeepData)
                if ((data = frame->Documents().FindBySymbolAlias(entry->Symbol, entry->Alias)))
                    data->SetModified(true);
            if (!data)
                data = frame->LoadDefinition(DefinitionProjectName(symbol), nullptr, {.Add = Index > 0, .Show = true});
            // A missing form is reported, and the remaining entries are still opened; a missing
            // return, by contrast, ends the loop in OtworzFormularze.
            if (!data) {
                QString description = mainDoc ? mainDoc->GetAliases().GetDescription(entry->Alias) : QString();
                if (description.isEmpty())
                    description = entry->Alias;
                ShowMessageBox(QStringLiteral("Nie znalazłem formularza: ") + description + QLatin1Char('!'),
                               QStringLiteral("UWAGA !"), MB::OK | MB::ICONERROR);
            }
        }
        if (data && mainDoc)
            frame->CalcManager().ConnectToMainForm(data, entry->Alias, mainDoc, false);
    }
    // A form that was not found is not recorded, so the later steps work only with documents that
    // exist.
    if (data) {
        Open.List->SetDocument(Index, data);
        Open.Handled.push_back(data);
        SetRoleShortCaption(data, Open.Joint, Open.Separate);
    }
}

bool TForm_PITWindow::openListedReturn(TListOpening& Open, int Index)
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    TFormulCalcManager& manager = frame->CalcManager();
    const TRDocumentList* entry = Open.List->GetItem(Index);
    // The document gets the plain alias, while entry->Alias keeps the distinction that field 1006
    // needs further down.
    const QString alias = mainAlias(entry->Alias);
    TFormulData* data = nullptr;
    // keepListedDocuments has already closed a document with this alias but another symbol, so
    // what is found here fits the entry.
    if (Open.KeepData)
        if ((data = frame->Documents().FindByAlias(alias)))
            data->SetModified(true);
    if (!data)
        data = frame->LoadDefinition(DefinitionProjectName(entry->Symbol), nullptr, {.Add = Index > 0, .Show = true});
    // False stops the opening, because the attachments that follow may depend on this return.
    if (!data) {
        ShowMessageBox(QStringLiteral("Nie znalazłem projektu formularza o symbolu: ") + entry->Alias + QLatin1Char('!'),
                       QStringLiteral("UWAGA !"), MB::OK | MB::ICONERROR);
        return false;
    }
    // Attachments later in the list reach this document through the index recorded here.
    Open.List->SetDocument(Index, data);
    Open.Handled.push_back(data);
    data->SetAlias(alias);
    // An entry without an alias falls back to the form's symbol, so the engine below is not
    // registered under an empty name.
    if (data->GetAlias().isEmpty())
        data->SetAlias(data->FormSymbol);
    // Done after the document has its final alias: the engine and the manager's record both have
    // to follow it.
    if (TCustomFormulCalc* calc = manager.CalcOfData(data)) {
        calc->SetAliasSymbol(data->GetAlias());
        manager.UpdateCalcAlias(data, calc);
    }
    if (Open.Previous)
        Open.Previous->AddLinkedData(data);
    SetRoleShortCaption(data, Open.Joint, Open.Separate);
    // Compares the entry's alias as listed, since mainAlias has erased the difference. The N
    // written for the P28N variants is what FormulWindowmenu_AddClick reads to rebuild them; the
    // plain variants clear the field, also in a reused document.
    if (entry->Alias == QLatin1String("P28_16A") || entry->Alias == QLatin1String("P28_16A_M"))
        data->SetFieldValue(QStringLiteral("1006"), QString(), QString());
    else if (entry->Alias == QLatin1String("P28N_16A") || entry->Alias == QLatin1String("P28N_16A_M"))
        data->SetFieldValue(QStringLiteral("1006"), QString(), QStringLiteral("N"));
    const TSituationFlags& situation = Open.Situation;
    // The first flag that is set wins, in the order Zmarly, Razem, Samotna; all other situations
    // tick "01". setSituation later reads "0001" as 6 and "001" as 3, so the texts must agree in
    // both places.
    if (hasSituationBox(entry->Symbol))
        setChoiceText(data, QStringLiteral("6"),
                      situation.Zmarly   ? QStringLiteral("0001")
                      : situation.Razem  ? QStringLiteral("001")
                      : situation.Samotna ? QStringLiteral("00001")
                                          : QStringLiteral("01"));
    Open.Previous = data;
    return true;
}

void TForm_PITWindow::calculateListedDocuments(const TListOpening& Open, const QStringList& Carried)
{
    TFormulCalcManager& manager = FormulWindowFrame()->CalcManager();
    // Lists each engine of the handled documents once, so that an engine shared by several
    // documents is not recalculated repeatedly in one round.
    const auto entryEngines = [&] {
        std::vector<TCustomFormulCalc*> calcs;
        for (TFormulData* d : Open.Handled)
            if (TCustomFormulCalc* c = manager.CalcOfData(d))
                if (std::find(calcs.begin(), calcs.end(), c) == calcs.end())
                    calcs.push_back(c);
        return calcs;
    };
    // Reused documents may hold links to documents that are gone, so the links are dropped before
    // the first calculation.
    if (Open.KeepData)
        for (TCustomFormulCalc* calc : entryEngines())
            calc->ClearFieldLinks();
    const QString codeText = QString::number(Open.Situation.Code());
    const auto recalculate = [&] {
        // Lives to the end of the lambda, so the recalculations of all engines fall within one
        // round.
        const TCalcRound round(manager);
        for (TCustomFormulCalc* calc : entryEngines()) {
            calc->SetFieldTextEx(QStringLiteral("1005"), QString(), codeText);
            calc->Recalc(nullptr, {.Full = true});
        }
    };
    // The situation is written to every engine before the first calculation, so none of them works
    // with values from a document still holding the old code.
    for (TCustomFormulCalc* calc : documentEngines())
        calc->SetFieldTextEx(QStringLiteral("1005"), QString(), codeText);
    recalculate();
    bool taken = false;
    // The call stands to the left of ||, so each engine is offered the values even after another
    // has taken some.
    if (!Carried.isEmpty())
        for (TCustomFormulCalc* calc : documentEngines())
            taken = calc->LoadLinkValues(Carried) || taken;
    // The second round works the loaded values into the results, and gives kept documents a pass
    // after their neighbours have been calculated. A new set that took no values needs only the
    // first.
    if (Open.KeepData || taken)
        recalculate();
}

void TForm_PITWindow::showListedDocuments(const TListOpening& Open, const std::vector<TCustomFormulCalc*>& NewEngines)
{
    TFrame_FormulWindow* frame = FormulWindowFrame();
    if (!Open.Handled.empty())
        frame->FormulData1()->SetCaption(QStringLiteral("Nowe zeznanie(a) podatkowe"));
    frame->DoChangeFormuls();
    // Filling in a new form is not the user's work, so it should not lead to a save question.
    // Reused documents keep the mark they were given on opening.
    for (TCustomFormulCalc* calc : NewEngines)
        if (calc->FormulData())
            calc->FormulData()->SetModified(false);
    if (frame->ErrPanel())
        frame->ErrPanel()->RefreshErrors();
    frame->RefreshDocumentCaptions();
    UpdateDocumentCaptions();
    frame->ArrangeTabs();
    // OtworzFormularze still has the window disabled at this point, and a disabled widget cannot
    // take the focus. The call from the event loop comes after the window is enabled again.
    QTimer::singleShot(0, this, [this] { FormulWindowFrame()->FocusCurrentDocument(); });
    frame->FillDocumentTree();
    // Hides the start panel now that there are documents, or leaves it if none could be opened.
    FormulsChanged();
}

// ---- windows and the HTML command ---------------------------------------------------------

TForm_PITWindow* ShowPITWindow(TForm_PITWindow* Window, bool NoShow)
{
    // NoShow applies only to a window made here; an existing one is shown and brought to the front
    // in either case.
    if (!Window) {
        Window = new TForm_PITWindow();
        if (!NoShow)
            Window->show();
        return Window;
    }
    Window->show();
    // Clears only the minimized state, so a maximized window comes back maximized.
    Window->setWindowState(Window->windowState() & ~Qt::WindowMinimized);
    Window->raise();
    Window->activateWindow();
    return Window;
}

namespace {

// The auxiliary window, made or brought forward; null when its save question was cancelled.
TForm_PITWindow* auxiliaryWindow(bool Embedded)
{
    QPointer<TForm_PITWindow>& aux = AuxiliaryPITWindow();
    if (aux) {
        // Remembered so that a cancelled save question can give the focus back to where the user
        // was.
        QWidget* before = QApplication::activeWindow();
        // Brought forward before the question, so the user sees which set it is about.
        ShowPITWindow(aux, false);
        if (aux->FormulWindowFrame()->QuerySaveChanges() == ID::CANCEL) {
            if (before)
                before->activateWindow();
            return nullptr;
        }
        return aux;
    }
    // Assigns through the reference, so later calls find and reuse this window. An embedded one is
    // returned unshown and without a position.
    aux = new TForm_PITWindow();
    if (Embedded)
        return aux;
    aux->show();
    // Places the window down and to the right of the last one by the thickness of its frame: if
    // the frame adds 16 to the width and 39 to the height, it moves by 16 and 39. The new window's
    // own frame may be the last in the list, hence the comparison with aux.
    const QList<TFrame_FormulWindow*>& frames = FormulWindowList();
    if (!frames.isEmpty())
        if (QWidget* last = frames.last()->window(); last && last != aux)
            aux->move(last->x() + last->frameGeometry().width() - last->width(),
                      last->y() + last->frameGeometry().height() - last->height());
    return aux;
}

} // namespace

TForm_PITWindow* AuxiliaryPITWindowFor(bool Embedded)
{
    return auxiliaryWindow(Embedded);
}

TForm_PITWindow* OpenDataInPITWindow(QStringList* Lines, QStringList* OutLines, const TPITWindowOpenOptions& Options)
{
    // Null here means the user cancelled the save question, and the set in the auxiliary window
    // stays as it is.
    TForm_PITWindow* window = auxiliaryWindow(false);
    if (!window)
        return nullptr;
    TFrame_FormulWindow* frame = window->FormulWindowFrame();
    TWaitCursor wait;
    // Works on a copy because OpenData takes a changeable list. Without Lines the steps below
    // apply to the set already in the window.
    if (Lines) {
        QStringList lines = *Lines;
        if (!frame->OpenData(QString(), &lines, {.Add = Options.Add, .Show = true, .Calculate = Options.Recalc}))
            return nullptr;
    }
    // The calculated values are no edits by the user, so the modified mark is cleared after the
    // calculation, not before it.
    if (Options.Recalc) {
        frame->CalcManager().Recalculate(nullptr, {.Full = true});
        frame->SetModified(false);
    }
    frame->FormulData1()->SetCaption(QStringLiteral("Nowe zeznanie(a) podatkowe"));
    window->UpdateCaption();
    frame->RefreshDocumentCaptions();
    frame->UpdateTabCaptions();
    frame->ArrangeTabs();
    window->UpdateDocumentCaptions();
    // the window shows its documents, not the start panel, and the keyboard is on them
    window->ShowOpenedSet();
    // The frame is the context, so the call is dropped if the frame is destroyed before it runs.
    QTimer::singleShot(0, frame, [frame] { frame->FocusCurrentDocument(); });
    // A failed save also gives null, although the window stays open with its documents; callers
    // cannot take null to mean that no window exists.
    if (OutLines && !frame->SaveData(OutLines, {.AllFields = Options.AllFields, .KeepModified = true}))
        return nullptr;
    return window;
}

void PITHTMLProc(QWidget* Control, const QString& Args)
{
    // The command is ignored when it carries no data or when its page is not inside a window of
    // this type.
    const QStringList lines = BpwDataText(Args);
    if (lines.isEmpty() || !Control || !dynamic_cast<TForm_PITWindow*>(Control->window()))
        return;
    // this edition ships no transfer slip for an organisation
    if (!IsDefinitionComplete(QStringLiteral("BPW5_1"))) {
        ShowMessageBox(QStringLiteral("Nie znalazłem projektu formularza o symbolu: BPW!"), QStringLiteral("UWAGA !"),
                       MB::OK | MB::ICONERROR);
        return;
    }
    // OpenDataInPITWindow takes a pointer to a changeable list, so the constant one is copied.
    QStringList data = lines;
    OpenDataInPITWindow(&data, nullptr, {.AllFields = true, .Recalc = true});
}

// The member hides the free function of the same name, so the leading :: in the body is needed to
// reach it. The number is read at the call and follows the current choice.
void TForm_PITWindow::ShowFeaturedOppWindow()
{
    ::ShowFeaturedOppWindow(this, OppPackage().FeaturedOppKrs);
}

void TForm_PITWindow::ShowOppListWindow()
{
    ::ShowOppListWindow(this);
}

// Has to run before the first window is made through FormWindowClass, since that factory decides
// which type is created, and before a page can use the PITHTMLProc command.
void RegisterDeclarationSetWindows()
{
    InstallOppChooser();
    FormWindowClass = []() -> TForm_FormWindow* { return new TForm_PITWindow(); };
    RegisterHTMLCommand(QStringLiteral("PITHTMLProc"), [](TFrame_HTML* Frame, const QString& Args) { PITHTMLProc(Frame, Args); });
}
