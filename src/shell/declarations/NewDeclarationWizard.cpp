/*
 * Shows a dialog in which the user picks the tax forms of a new set or changes those of an
 * existing one. The choices live in the model, and the widgets are a view of it. SetTab hands a
 * tab to the model; syncTab then aligns the tab control, has buildPage make new widgets when the
 * model's page or tab changed, and calls Refresh to copy the model's state into them. A click goes
 * the other way: its slot stores the state in the model, which works out the consequences before
 * Refresh. Model and widgets meet through object names in m_widgets.
 */
#include "shell/declarations/NewDeclarationWizard.h"

#include "base/QelUtils.h"
#include "base/gui/FormPlacement.h"
#include "base/gui/WindowRoutines.h"
#include "declarations/ImportFolders.h"
#include "shell/declarations/ImportDialogs.h"
#include "shell/declarations/ClickLabel.h"
#include "shell/declarations/PITWindow.h"
#include "formmodel/definitions/DefinitionProject.h"
#include "sets/HandleException.h"
#include "shell/frame/FormulWindowFrame.h"
#include "shell/help/FieldHelp.h"
#include "shell/help/HtmlForm.h"
#include "shell/help/HtmlFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// One row of the name-keyed tables below, searched by findCaption. The strings are literals, so
// pointers to rows and texts stay valid for the whole run. The meaning of the last two fields
// depends on the table: in HeadingRollOuts, Caption is the object name of the bar and Label its
// text, while the section and help tables leave Label null.
struct TCaption {
    const char* Name;
    const char* Caption;
    const char* Label;
};

// Captions and the labels beside the buttons; a name not listed takes those of its name
// without the person's suffix.
const TCaption ButtonCaptions[] = {
    {"b_PIT36", "PIT 36", "<- Podatek progresywny (wg skali podatkowej)"},
    {"b_PIT37", "PIT 37", "<- Dla osób nieuzyskujących dochodów<br>z działalności gospodarczej..."},
    {"b_PIT36L", "PIT 36L", "<- Podatek liniowy 19%"},
    {"b_PIT28DG", "PIT 28", "<- Działalność gospodarcza<br>i/lub najem na zasadzie ryczałtu"},
    {"b_PIT28N", "PIT 28", "<- Tylko najem na zasadzie ryczałtu"},
    {"b_PIT38", "PIT 38", "<- Dochody z papierów wartościowych"},
    {"b_PIT39", "PIT 39", "<- Dochody ze zbycia nieruchomości<br>i praw majątkowych"},
    {"b_PITD", "PIT / D", "Informacja o odliczeniu wydatków mieszkaniowych"},
    {"b_PIT2K", "PIT-2K", "Podatnicy, którzy po raz pierwszy dokonują odliczeń z tytułu spłaty odsetek<br>od kredytu "
                          "(pożyczki) mieszkaniowego, wraz z załącznikiem PIT/D składają załącznik PIT-2K."},
    {"b_PITO36", "PIT / O", "- Załącznik do <b>PIT-36 lub 37</b>"},
    {"b_PITO28", "PIT / O", "- Załącznik do <b>PIT-28</b>"},
    {"b_PITB36", "PIT / B", "- Załącznik do <b>PIT-36</b>"},
    {"b_PITB", "PIT / B", "- Załącznik do <b>PIT-36L</b>"},
    {"b_PITZ", "PIT / Z", "- Dodatkowa informacja o działalności<br>objętej zwolnieniem."},
    {"b_PIT28A", "PIT-28/A", "<- Działalność na własne nazwisko<br>i/lub najem prywatny"},
    {"b_PIT28B", "PIT-28/B", "<- Działalność w spółkach cywilnych"},
    {"b_SSER", "SSE-R", "- Rozliczenie podatku ..."},
    {"b_SSERA", "SSE-R/A", ""},
    {"b_SSEA", "SSE / A", "- Wykaz udziałów w spółkach"},
    {"b_PITM", "PIT / M", "- Informacja o dochodach małoletnich dzieci,<br>podlegających łącznemu opodatkowaniu z "
                          "dochodami rodziców."},
    {"b_PITZG", "PIT / ZG", "- Załącznik do <b>PIT-36</b>"},
    {"b_PITZG36L", "PIT / ZG", "- Załącznik do <b>PIT-36L</b>"},
    {"b_PITZG38", "PIT / ZG", "- Załącznik do <b>PIT-38</b>"},
    {"b_PITZG39", "PIT / ZG", "- Załącznik do <b>PIT-39</b>"},
    {"b_Prz", "Przelew podatkowy", "- Przelew / wpłata podatku na rachunek urzędu skarbowego"},
    {"b_PIT28N_p", "PIT 28", "<- Wynajem na zasadzie ryczałtu"},
    {"b_PIT28N_m", "PIT 28", "<- Wynajem na zasadzie ryczałtu"},
    {"b_PITO_w", "PIT / O", "- Załącznik do <b>PIT-36 lub 37</b>"},
    {"b_PITO28_wp", "PIT / O", "- Załącznik do <b>PIT-28 PODATNIKA</b>"},
    {"b_PITO28_wm", "PIT / O", "- Załącznik do <b>PIT-28 MAŁŻONKA</b>"},
    {"b_PITB_p", "PIT / B", "- Informacja o działalnościach"},
    {"b_PITB_m", "PIT / B", "- Informacja o działalnościach"},
    {"b_PIT28A_p", "PIT-28/A", "- Załącznik do PIT-28"},
    {"b_PIT28A_m", "PIT-28/A", "- Załącznik do PIT-28"},
    {"b_PITM_p", "PIT / M", "- Załącznik do <b>PIT-36</b>"},
    {"b_PITM_m", "PIT / M", "- Załącznik do <b>PIT-36</b>"},
    {"b_PITZG_p", "PIT / ZG", "- Załącznik do <b>PIT-36</b>"},
    {"b_PITZG_m", "PIT / ZG", "- Załącznik do <b>PIT-36</b>"},
    {"b_UPL1", "UPL-1", "- Małżonek upoważnia podatnika do wysłania wspólnego zeznania do systemu e-Deklaracje."},
};

// Titles of the sections, looked up by sectionCaption with the same fallback to the name without
// suffix, so ro_DG_m would take the row of ro_DG. The roll-out titles go on tool buttons, where
// "&" marks the Alt key; the panel titles go into plain labels and carry none.
const TCaption SectionCaptions[] = {
    {"Panel2", " Wybierz zeznanie(a) podatkowe:", nullptr},
    {"Panel3", " Wybierz WSPÓLNE zeznanie podatkowe i załączniki:", nullptr},
    {"Panel10", " Wybierz zeznania podatkowe MĘŻA:", nullptr},
    {"Panel12", " Wybierz zeznania podatkowe ŻONY:", nullptr},
    {"r_zeznania", "&0. Dodatkowe zeznania - PIT-38, PIT-39 i PIT-28", nullptr},
    {"JvRollOut1", "&1. Odliczenia - PIT/D, PIT-2K, PIT/O", nullptr},
    {"JvRollOut4", "&2. Działalność gospodarcza i najem - PIT/B, PIT/Z, PIT-28/A, PIT-28/B", nullptr},
    {"JvRollOut6", "&3. Działalność gospodarcza na terenie specjalnej strefy ekonomicznej - SSE", nullptr},
    {"JvRollOut2", "&3. Dochody zagraniczne, dochody dzieci - PIT/ZG, PIT/M", nullptr},
    {"JvRollOut5", "&4. Przelew / wpłata podatku", nullptr},
    {"JvRollOut10", "&5. UPL-1 Pełnomocnictwo do podpisywania deklaracji składanej za pomocą środków komunikacji "
                    "elektronicznej", nullptr},
    {"ro_odliczenia", "&1. Odliczenia - PIT/D, PIT-2K, PIT/O", nullptr},
    {"ro_DG", "&2. Działalność gospodarcza i najem - PIT/B, PIT/Z, PIT-28/A, PIT-28/B", nullptr},
    {"rok_DG", "&2. Działalność gospodarcza i najem - PIT/B, PIT/Z, PIT-28/A, PIT-28/B", nullptr},
    {"ro_sse", "&3. Działalność gospodarcza na terenie specjalnej strefy ekonomicznej - SSE", nullptr},
    {"ro_zagr", "&3. Dochody zagraniczne, dochody dzieci - PIT/ZG, PIT/M", nullptr},
    {"rok_zagr", "&3. Dochody zagraniczne, dochody dzieci - PIT/ZG, PIT/M", nullptr},
    {"ro_przel", "&4. Przelew / wpłata podatku", nullptr},
};

// Headings inside the roll-outs, each above the row of its button; a button with headings of
// its own name takes those, else those of its name without the person's suffix. Person
// headings say whose forms follow.
struct THeading {
    // Need not be unique: b_PITM_p has two rows, and headingsOf returns both in table order, so
    // the person heading has to stand before the explanatory one.
    const char* Button;
    const char* Text;
    // Set for the headings that buildButtonItem draws bold, underlined and blue; the others keep
    // the label's own font and may carry markup in Text.
    bool Person = false;
};
// A row with a full name hides the rows of its base name. b_PITD_op takes its own text about joint
// deductions, while b_PITD_w has no row here and falls back to the one of b_PITD.
const THeading Headings[] = {
    {"b_PITD", "Odliczenia mieszkaniowe"},
    {"b_PITD_op", "Odliczenia mieszkaniowe (wspólne)"},
    {"b_PITD_om", "Odliczenia mieszkaniowe (wspólne)"},
    {"b_PITO36", "<b>Odliczenia od dochodu, przychodu, podatku</b>"},
    {"b_PITO36_op", "<b>Odliczenia od dochodu, przychodu, podatku <u>męża</u></b>"},
    {"b_PITO36_om", "<b>Odliczenia od dochodu, przychodu, podatku <u>żony</u></b>"},
    {"b_PITO_w", "<b>Odliczenia od dochodu, przychodu, podatku</b>"},
    {"b_PIT28A", "Załączniki do <b>PIT-28</b>"},
    {"b_PITZG", "Informacja o dochodach z zagranicy:"},
    {"b_PIT28N_p", "Zeznania PODATNIKA:", true},
    {"b_PIT28N_m", "Zeznania MAŁŻONKA:", true},
    {"b_PITB_p", "Załączniki PODATNIKA:", true},
    {"b_PITB_m", "Załączniki MAŁŻONKA:", true},
    {"b_PIT28A_p", "Dochody z najmu / dzierżawy rozliczanego na PIT-28"},
    {"b_PIT28A_m", "Dochody z najmu / dzierżawy rozliczanego na PIT-28"},
    {"b_PITM_p", "Załączniki PODATNIKA:", true},
    {"b_PITM_p", "Informacja o dochodach małoletnich dzieci, podlegających<br>łącznemu opodatkowaniu z dochodami rodziców."},
    {"b_PITM_m", "Załączniki MAŁŻONKA:", true},
    {"b_PITM_m", "Informacja o dochodach małoletnich dzieci, podlegających<br>łącznemu opodatkowaniu z dochodami rodziców."},
    {"b_PITZG_p", "Dochody z zagranicy:"},
    {"b_PITZG_m", "Dochody z zagranicy:"},
};

// Attachments with a help button of their form, and the pointer beside it.
const TCaption AttachmentHelp[] = {
    {"b_PITD", "<< o załączniku PIT/D", nullptr},
    {"b_PITD_w", "<< więcej o załączniku PIT/D", nullptr},
    {"b_PITO36", "<< o załączniku PIT/O", nullptr},
    {"b_PITO_w", "<< więcej o załączniku PIT/O", nullptr},
    {"b_PITZG", "<< o załączniku PIT/ZG", nullptr},
};

// The joint page's heading roll-outs: bars over the roll-out named first.
const TCaption HeadingRollOuts[] = {
    {"r_zeznania", "JvRollOut9", " Wybierz inne zeznania PODATNIKA i MAŁŻONKA:"},
    {"JvRollOut1", "JvRollOut8", " Załączniki:"},
};

// Matches the person's suffix at the end of a name. The underscore is part of the match and the
// end is anchored, so b_PIT28N_p matches at "_p" while b_PIT28N and b_PITB36 do not match.
const QRegularExpression& suffixPattern()
{
    // Compiled on the first call and shared afterwards, since the lookups run for the buttons and
    // sections of a page each time it is built.
    static const QRegularExpression re(QStringLiteral("_(op|om|wp|wm|p|m|w)$"));
    return re;
}

// Removes at most one suffix: b_PITO28_wm gives b_PITO28. A name without a suffix comes back
// unchanged, so callers can try it as a second key without checking first.
QString baseName(const QString& Name)
{
    QString base = Name;
    base.remove(suffixPattern());
    return base;
}

// Linear search returning the first row whose name is equal, case included, or null when there is
// none. Size counts rows, not bytes. Callers try the full name first and the base name second,
// which lets a table override one person's text and share the rest.
const TCaption* findCaption(const TCaption* Table, size_t Size, const QString& Name)
{
    for (size_t i = 0; i < Size; ++i)
        if (Name == QLatin1String(Table[i].Name))
            return &Table[i];
    return nullptr;
}

// Returns the button's text and the rich text of the label beside it. For example, b_PITO36_op has
// no row, so the row of b_PITO36 supplies "PIT / O" and the label "- Załącznik do PIT-36 lub 37",
// to which " męża" is added because of the _op ending. A name unknown in both forms shows itself
// as the caption, with an empty label.
std::pair<QString, QString> buttonCaption(const QString& Name)
{
    const size_t n = std::size(ButtonCaptions);
    const TCaption* c = findCaption(ButtonCaptions, n, Name);
    if (!c)
        c = findCaption(ButtonCaptions, n, baseName(Name));
    if (!c)
        return {Name, QString()};
    // rich text (bold form names); the arrows are text
    QString label = QString::fromUtf8(c->Label).replace(QLatin1String("<-"), QLatin1String("&lt;-"));
    // on the separate page the attachments name whose return they belong to
    if (label.startsWith(QStringLiteral("- Załącznik do")) && (Name.endsWith(QLatin1String("_op")) || Name.endsWith(QLatin1String("_om"))))
        label += Name.endsWith(QLatin1String("_op")) ? QStringLiteral(" męża") : QStringLiteral(" żony");
    return {QString::fromUtf8(c->Caption), label};
}

// Title of a section, by full name and then by base name. Without a row the object name itself is
// shown, so a new section is still visible before it gets a title here.
QString sectionCaption(const QString& Name)
{
    const size_t n = std::size(SectionCaptions);
    const TCaption* c = findCaption(SectionCaptions, n, Name);
    if (!c)
        c = findCaption(SectionCaptions, n, baseName(Name));
    return c ? QString::fromUtf8(c->Caption) : Name;
}

// Text beside a copy count, found by a form key contained in the name. The name is put in upper
// case first, so letter case does not matter; one containing "pitzg" gives "<- Ile PIT/ZG". The
// first key that fits wins, and a name with none of them gives an empty label.
QString countCaption(const QString& Name)
{
    const QString n = Name.toUpper();
    for (auto [key, text] : {std::pair{"PITZG", "PIT/ZG"}, std::pair{"PITO", "PIT/O"}, std::pair{"PITM", "PIT/M"},
                             std::pair{"PITB", "PIT/B"}, std::pair{"PIT28A", "PIT-28/A"}, std::pair{"PIT28B", "PIT-28/B"},
                             std::pair{"SSERA", "SSE-R/A"}, std::pair{"SSEA", "SSE/A"}})
        if (n.contains(QLatin1String(key)))
            return QStringLiteral("<- Ile ") + QLatin1String(text);
    return QString();
}

// Collects the headings to put above a button, in table order. b_PITM_p yields its person heading
// followed by the text about the children's income. The pointers lead into the static table, so
// the caller may keep them but does not own them.
std::vector<const THeading*> headingsOf(const QString& Button)
{
    std::vector<const THeading*> found;
    // The full name comes first and ends the search when it has rows, so the two sets are not
    // mixed. For a name without suffix both passes look for the same key, which adds nothing.
    for (const QString& name : {Button, baseName(Button)}) {
        for (const THeading& h : Headings)
            if (name == QLatin1String(h.Button))
                found.push_back(&h);
        if (!found.empty())
            break;
    }
    return found;
}

// Text pointing at an attachment's help button, or empty when it has none. buildButtonItem relies
// on the empty result twice: to decide whether a help button is made at all and in which column it
// goes.
QString helpPointer(const QString& Button)
{
    const TCaption* c = findCaption(AttachmentHelp, std::size(AttachmentHelp), Button);
    if (!c)
        c = findCaption(AttachmentHelp, std::size(AttachmentHelp), baseName(Button));
    return c ? QString::fromUtf8(c->Caption) : QString();
}

// A page's heading bar: white bold text on maroon.
QLabel* headingBar(QWidget* Parent, const QString& Name, const QString& Text)
{
    auto* heading = new QLabel(Text, Parent);
    heading->setObjectName(Name);
    // The caption is shown as it stands, with no guess by Qt whether it contains markup.
    heading->setTextFormat(Qt::PlainText);
    // A label does not paint its palette's Window colour by itself; without this the white text
    // would stand on the page's white background.
    heading->setAutoFillBackground(true);
    QPalette hp = heading->palette();
    hp.setColor(QPalette::Window, QColor(128, 0, 0));
    hp.setColor(QPalette::WindowText, Qt::white);
    heading->setPalette(hp);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    // Keeps the bar at the height of its text when the layout has room to spare.
    heading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return heading;
}

// The menu and the command of the set's window that change the forms of a set later.
const char* const LaterChangeNote =
    "<i>Uwaga. Zawsze możesz później zmienić zeznanie i załączniki, wybierając z menu \"Plik\" polecenie "
    "\"Dołącz / odłącz zeznanie i załączniki\".</i>";

// Rich text of the first two steps. buildPage joins it with the note above and the last step for
// the pages with a single column; the page of spouses filing separately has texts of its own.
const char* const StepsText =
    "krok 1. Wybierz zeznania, wciskając odpowiednie przyciski u góry tego okna.<br>"
    "krok 2. Wybierz załączniki, klikając na tytułach powyżej, np. \"Odliczenia ...\", i wciskając właściwe przyciski.<br>";
// Kept apart from the other steps because the later-change note goes in front of it, and because
// the wife's panel on the separate page ends with it too.
const char* const LastStepText = "krok 3. Wciśnij przycisk Akceptuj znajdujący się w prawym górnym narożniku tego okna.";

// Turns a tab index into the enumeration, which therefore has to be numbered in the order the
// constructor adds the tabs. The index is held within 0 to 4: the -1 that QTabWidget reports when
// it has no current tab becomes 0, and 7 would become 4.
TWizardTab tabAt(int Index)
{
    return static_cast<TWizardTab>(qBound(0, Index, 4));
}

// Works on its own copy of the palette and returns it. The text is set to black along with the
// white background, because a dark desktop theme would otherwise leave light text on white.
QPalette whitePalette(QPalette P)
{
    P.setColor(QPalette::Window, Qt::white);
    P.setColor(QPalette::WindowText, Qt::black);
    P.setColor(QPalette::Base, Qt::white);
    return P;
}

// Holds the function that tells how much of the screen a dialog may use. It returns a reference to
// one static object, so InstallAvailableGeometry can replace the function for the whole program.
Tform_New2012::TGeometryHook& availableGeometry()
{
    static Tform_New2012::TGeometryHook geometry = [](QWidget* W) {
        // The widget's own screen comes first, so on a desktop with several monitors the dialog is
        // measured against the one it is on. A null widget, or one without a screen, falls back to
        // the primary screen.
        QScreen* screen = W && W->screen() ? W->screen() : QGuiApplication::primaryScreen();
        // With no screen at all the design size is reported, which leaves the dialog as large as
        // it was laid out.
        return screen ? screen->availableGeometry() : QRect(0, 0, Tform_New2012::DesignWidth, Tform_New2012::DesignHeight);
    };
    return geometry;
}

} // namespace

// Replaces the screen measurement and returns the one in force before, so that a caller can put it
// back afterwards. The constructor's fitting callback looks the function up on every call, so
// dialogs that already exist follow the change.
Tform_New2012::TGeometryHook Tform_New2012::InstallAvailableGeometry(TGeometryHook Geometry)
{
    return std::exchange(availableGeometry(), std::move(Geometry));
}

// Builds the frame of the dialog, the five tabs and the fixed start tab, and gives the model its
// two callbacks. The other four tabs stay empty here; buildPage fills the one in use once the
// model has a page for it.
Tform_New2012::Tform_New2012(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("form_New2012"));
    setWindowTitle(QStringLiteral("Wybór formularzy"));
    setPalette(whitePalette(palette()));
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    outer->addWidget(m_scroll);
    // the window opens at the design size; the client takes what the window leaves it, down to
    // what its controls need: a small screen takes the wizard smaller, only one too small for
    // the controls scrolls
    auto* client = new QWidget;
    client->setPalette(whitePalette(client->palette()));
    client->setAutoFillBackground(true);
    m_scroll->setWidget(client);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(4, 4, 4, 4);
    // "Akceptuj" and "Anuluj" in the upper right corner, above the tabs (whose captions fill
    // the width)
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addStretch(1);
    layout->addLayout(top);
    m_tabs = new QTabWidget(client);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    m_tabs->setUsesScrollButtons(false);
    layout->addWidget(m_tabs);
    // The position in these two arrays is the tab number that tabAt and syncTab convert to and
    // from TWizardTab, so both arrays and the enumeration must keep the same order. The "&" marks
    // the Alt key of a tab.
    const char* tabNames[] = {"Tab_home", "Tab_Podatnik", "Tab_Samotna", "Tab_Malzonkowie_R", "Tab_Malzonkowie_O"};
    const char* tabCaptions[] = {"&?", "&Podatnika", "Osoby samotnie &wychowującej dziecko", "Małżonków R&AZEM",
                                 "Małżonków O&SOBNO"};
    for (int i = 0; i < 5; ++i) {
        auto* tab = new QWidget;
        tab->setObjectName(QString::fromLatin1(tabNames[i]));
        // buildHome casts this layout back to QVBoxLayout and buildPage adds its page to it, so
        // each tab needs it before either runs.
        auto* tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(0, 0, 0, 0);
        m_tabs->addTab(tab, QString::fromUtf8(tabCaptions[i]));
    }
    buildHome(m_tabs->widget(0));
    auto* ok = new QPushButton(QStringLiteral("Akceptuj"), client);
    ok->setObjectName(QStringLiteral("b_OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Anuluj"), client);
    cancel->setObjectName(QStringLiteral("b_Cancel"));
    top->addWidget(ok);
    top->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { RunGuarded([this] { b_OKClick(); }); });
    // Cancelling goes straight to reject and leaves the model as it is; ShowNewDeclarationWizard
    // then copies neither documents nor flags out of it.
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the tabs were added, because the first addTab already changes the current
    // index and would start SetTab on an unfinished dialog. m_syncing marks changes that syncTab
    // makes itself; without the check, moving the tab to match the model would be sent back to the
    // model as a new choice.
    QObject::connect(m_tabs, &QTabWidget::currentChanged, this, [this](int Index) {
        if (!m_syncing)
            RunGuarded([this, Index] { SetTab(tabAt(Index)); });
    });
    // Lets the model put off an action until control is back in the event loop. An action may
    // replace the page, and buildPage deletes the widgets of the old one, which must not happen
    // while one of them is still in its click handler. With the dialog as context, a timer still
    // pending is dropped when the dialog is destroyed.
    m_model.Post = [this](std::function<void()> Action) {
        QTimer::singleShot(0, this, [this, Action] {
            // syncTab follows the action, since it may have changed the tab or the page and the
            // view has to catch up.
            RunGuarded(Action);
            syncTab();
        });
    };
    // forms the program lacks or holds incomplete are not offered; asked once per symbol
    auto known = std::make_shared<QHash<QString, bool>>();
    // The lambda shares ownership of the cache, which therefore outlives the constructor and lasts
    // as long as the model keeps the callback. An answer is not asked for again, so a definition
    // completed while the dialog is open still counts as incomplete there.
    m_model.FormAvailable = [known](const QString& Symbol) {
        auto it = known->find(Symbol);
        if (it == known->end())
            it = known->insert(Symbol, IsDefinitionComplete(Symbol));
        return it.value();
    };
    resize(DesignWidth, DesignHeight);
    // with its decoration inside the screen's free area, whatever the window manager draws
    new TScreenFit(this, [](QWidget* W) { FitOnScreen(W, availableGeometry()(W)); });
}

Tform_New2012::~Tform_New2012() = default;

// Fills the start tab from top to bottom with a running row number. The heading has row 0, the
// five situations rows 1 to 5, the note row 6, a gap row 7 and the seven help links rows 8 to 14,
// which leaves row at 15 for what is placed by it below.
void Tform_New2012::buildHome(QWidget* Tab)
{
    auto* grid = new QGridLayout;
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setVerticalSpacing(6);
    // The cast is unchecked and relies on the constructor having given the tab a QVBoxLayout.
    static_cast<QVBoxLayout*>(Tab->layout())->addLayout(grid);
    auto* heading = new QLabel(QStringLiteral("Wybierz sposób rozliczenia:"), Tab);
    heading->setObjectName(QStringLiteral("Label5"));
    QFont big = heading->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    heading->setFont(big);
    grid->addWidget(heading, 0, 0);
    const QString pick = QStringLiteral("Kliknij, aby wybrać"), open = QStringLiteral("Kliknij, aby otworzyć");
    QFont choice = font();
    choice.setPointSize(choice.pointSize() + 3);
    int row = 1;
    // Adds one clickable situation in the next row. The helper refers to local variables and is
    // used up within this method; what stays with the label is Run, which captures just the
    // dialog.
    const auto situation = [&](const char* Name, const QString& Text, std::function<void()> Run) {
        auto* label = new TClickLabel(Text, Name, pick, Tab, std::move(Run));
        label->setFont(choice);
        grid->addWidget(label, row++, 0);
        return label;
    };
    situation("Label10", QStringLiteral("Sam podatnik,"), [this] { SetTab(TWizardTab::Podatnik); });
    situation("Label11", QStringLiteral("Osoba samotnie wychowująca dziecko,"), [this] { SetTab(TWizardTab::Samotna); });
    // The tab is set before the check box, because the box belongs to the page that SetTab makes
    // active. SetTab has already refreshed the view by then, so a second Refresh is needed to show
    // the box's new state. Clearing it matters when the user came here through the widowed choice
    // before.
    situation("Label13", QStringLiteral("Małżonkowie razem,"), [this] {
        SetTab(TWizardTab::Razem);
        m_model.SetCheckBox(false);
        Refresh();
    });
    situation("Label14", QStringLiteral("Małżonkowie osobno,"), [this] {
        SetTab(TWizardTab::Osobno);
        m_model.SetCheckBox(false);
        Refresh();
    });
    // Opens the same joint page as the choice of spouses filing together; the difference is the
    // ticked box about the deceased spouse.
    situation("Label1", QStringLiteral("Wdowa / wdowiec - rozliczenie wspólne\nze zmarłym małżonkiem,"), [this] {
        SetTab(TWizardTab::Razem);
        m_model.SetCheckBox(true);
        Refresh();
    });
    auto* note = new QLabel(QStringLiteral("Małżonek zmarł w trakcie lub po roku podatkowym."), Tab);
    note->setObjectName(QStringLiteral("Label7"));
    grid->addWidget(note, row++, 0);
    grid->setRowMinimumHeight(row++, 12);
    const auto help = [&](const char* Name, const QString& Text, std::function<void()> Run) {
        grid->addWidget(new TClickLabel(Text, Name, open, Tab, std::move(Run)), row++, 0);
    };
    // Makes the action of a help link. The pointers are stored as they are and used at the time of
    // the click, so the arguments have to be string literals or otherwise outlive the dialog.
    const auto text = [this](const char* Archive, const char* Page) {
        return [this, Archive, Page] {
            // A false result and an exception end the same way, in the notice after the block; the
            // early return is the one path that skips it.
            try {
                if (ShowHTMLHelp(this, QString::fromLatin1(Archive), QString::fromLatin1(Page)))
                    return;
            } catch (const std::exception&) {
                // the notice below tells the user that the text cannot be shown
            }
            ShowTextNotAvailable();
        };
    };
    help("Label9", QStringLiteral("Tabela umów z państwami o unikaniu podwójnego opodatkowania"),
         [this] { ShowDoubleTaxTreatiesHelp(this, 2012); });
    help("Label12", QStringLiteral("Kto może rozliczyć dochody jako osoba samotnie wychowująca dziecko?"),
         text("teksty.hta", "samotnie.htm"));
    help("Label16", QStringLiteral("Kto może rozliczyć dochody wspólnie z małżonkiem?"), text("teksty.hta", "razem.htm"));
    help("Label17", QStringLiteral("Ujednolicony tekst ustawy o podatku dochodowym od osób fizycznych"),
         text("pdof2012.hta", "index.html"));
    help("Label18", QStringLiteral("Ujednolicony tekst ustawy o zryczałtowanym podatku dochodowym"),
         text("zpd2012.hta", "index.html"));
    help("Label3", QStringLiteral("O rozliczaniu dochodów uzyskanych za granicą"), text("teksty.hta", "zagranica.html"));
    help("Label22", QStringLiteral("Jaki formularz wybrać?"), text("teksty.hta", "jakiform.htm"));
    // The empty row 15 takes the spare height and keeps the links together at the top.
    grid->setRowStretch(row, 1);

    // the portal's page, when the edition brings one
    m_portal = new TFrame_HTML(Tab);
    m_portal->setObjectName(QStringLiteral("h_portal"));
    m_portal->SetNoToolbar(true);
    m_portal->SetNoSelect(true);
    m_portal->setVisible(false);
    // Stands to the right of the whole list. With row at 15 the pane spans 16 rows, 0 to 15, which
    // leaves row 16 free for the panel below.
    grid->addWidget(m_portal, 0, 1, row + 1, 1);
    if (GetMemFile(QStringLiteral("portal.hta"))) {
        try {
            m_portal->OpenDocument(QStringLiteral("portal.hta"), QStringLiteral("index.html"), QString());
            // Shown after OpenDocument has returned, so a page that throws leaves no empty pane
            // behind.
            m_portal->setVisible(true);
        } catch (const std::exception&) {
            // the portal pane stays hidden when its page cannot be shown
        }
    }
    // the taxpayer's and the spouse's data from the accounting-office program
    auto* kz = new QFrame(Tab);
    kz->setObjectName(QStringLiteral("p_KZ"));
    auto* kzLayout = new QVBoxLayout(kz);
    kzLayout->setContentsMargins(0, 0, 0, 0);
    kzLayout->addWidget(new TFrame_KZDataSelect(kz));
    // Decided once, when the dialog is built; a program found later appears in the next dialog.
    kz->setVisible(KZProgram().Found);
    grid->addWidget(kz, row + 1, 0, 1, 2);
}

// A form button of a section with its label, the headings before it and its help; the row
// moves on unless the button is hidden on the page.
void Tform_New2012::buildButtonItem(const QString& Name, TSectionBuild& S)
{
    // State of the button in the model. No page, or no such button on it, counts as visible here.
    const TWizardButton* shown = m_model.Page() ? m_model.Page()->Button(Name) : nullptr;
    // Headings belong to the roll-outs, so the upper panel gets none, and a hidden button gets
    // none either, as its heading would stand above nothing.
    if (!S.Upper && !(shown && !shown->Visible))
        for (const THeading* h : headingsOf(Name)) {
            auto* heading = new QLabel(QString::fromUtf8(h->Text), S.Body);
            heading->setTextFormat(Qt::RichText);
            heading->setContentsMargins(0, 4, 0, 0);
            if (h->Person) {
                QFont f = heading->font();
                f.setBold(true);
                f.setUnderline(true);
                heading->setFont(f);
                QPalette hp = heading->palette();
                hp.setColor(QPalette::WindowText, QColor(0, 0, 192));
                heading->setPalette(hp);
            }
            // The column span of -1 reaches the right edge of the grid. The heading uses up a row,
            // and the button goes into the next one.
            S.Grid->addWidget(heading, S.Row++, 0, 1, -1);
        }
    const auto [caption, label] = buttonCaption(Name);
    auto* button = new QToolButton(S.Body);
    button->setObjectName(Name);
    button->setText(caption);
    button->setCheckable(true);
    // The page's style sheet selects form buttons by this property; without it a pressed button
    // would lose its yellow marking.
    button->setProperty("formButton", true);
    button->setMinimumWidth(S.Upper ? 86 : 110);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (Name.startsWith(QLatin1String("b_Prz")))
        button->setToolTip(QStringLiteral("Przelew lub wpłata podatku"));
    // Registered under its object name even when hidden, because Refresh reaches the widgets
    // through this map.
    m_widgets.insert(Name, button);
    auto* text = new QLabel(label, S.Body);
    // The prefix is exchanged: b_PITD_op gets the label l_PITD_op. Refresh derives the same name
    // to enable, disable or hide the label, so both places have to agree.
    text->setObjectName(QStringLiteral("l_") + Name.mid(2));
    text->setTextFormat(Qt::RichText);
    m_widgets.insert(text->objectName(), text);
    const TWizardButton* state = m_model.Page() ? m_model.Page()->Button(Name) : nullptr;
    // Kept in the build state for the rest of this method and for buildCountItem, since a copy
    // count shares the fate of the button before it.
    S.LastHidden = state && !state->Visible;
    if (S.LastHidden) {
        button->hide();
        text->hide();
        S.LastLine = nullptr;
    } else {
        // The columns of a section are the button in 0, a plain help button in 1 and the label
        // line in 2.
        S.Grid->addWidget(button, S.Row, 0);
        // the label, then the copy count and an attachment's help with its pointer
        S.LastLine = new QHBoxLayout;
        S.LastLine->setSpacing(6);
        S.LastLine->addWidget(text);
        S.LastLine->addStretch(1);
        S.Grid->addLayout(S.LastLine, S.Row, 2);
    }
    // Help buttons are made for the main returns, meaning the upper panel and the additional
    // returns in r_zeznania, and for attachments that have a pointer text.
    const QString pointer = helpPointer(Name);
    if (S.Upper || S.Section == QLatin1String("r_zeznania") || !pointer.isEmpty()) {
        // the help of the form's definition
        // (the wife's PIT/D has no row of its own: that of the husband's serves)
        QString symbol;
        // Finds the form symbol for the help. A row with the button's exact name overrides
        // whatever was found before, while a row sharing just the base name is taken if there is
        // no symbol yet. The order of the rows thus cannot let a relative win over the exact name.
        for (const TLinkRow& r : LinkRows(m_model.ActiveTab()))
            if (Name == QLatin1String(r.Button) || (symbol.isEmpty() && baseName(Name) == baseName(QLatin1String(r.Button))))
                symbol = QString::fromLatin1(r.Symbol);
        auto* h = new QToolButton(S.Body);
        h->setObjectName(QStringLiteral("h_") + Name.mid(2));
        h->setText(QStringLiteral("?"));
        h->setToolTip(QStringLiteral("Pomoc"));
        h->setAutoRaise(true);
        m_widgets.insert(h->objectName(), h);
        if (S.LastHidden) {
            h->hide();
        } else if (pointer.isEmpty()) {
            S.Grid->addWidget(h, S.Row, 1);
        } else {
            auto* pointing = new QLabel(pointer, S.Body);
            pointing->setTextFormat(Qt::PlainText);
            // Inserting at count() - 1 keeps the stretch last. The line starts as label and
            // stretch; the gap goes in at index 1, the help button at 2 and the pointer at 3. A
            // copy count added later takes indexes 1 and 2, right behind the label, and moves
            // these three along.
            S.LastLine->insertSpacing(S.LastLine->count() - 1, 12);
            S.LastLine->insertWidget(S.LastLine->count() - 1, h);
            S.LastLine->insertWidget(S.LastLine->count() - 1, pointing);
        }
        QObject::connect(h, &QToolButton::clicked, this, [this, symbol] { RunGuarded([this, symbol] { ShowFormHelp(symbol); }); });
    }
    // Uses clicked and not toggled: Refresh sets the checked state of these buttons from the
    // model, and toggled would report that back as if the user had pressed them.
    QObject::connect(button, &QToolButton::clicked, this, [this, Name](bool Checked) {
        RunGuarded([this, Name, Checked] {
            if (!m_model.Page())
                return;
            // The new state has to be in the page before ButtonClicked, which lets the model work
            // out what follows from it.
            m_model.Page()->SetDown(Name, Checked);
            ButtonClicked(Name);
        });
    });
    // A hidden button was not placed in the grid, so the next one uses the same row and no gap
    // remains.
    if (!S.LastHidden)
        ++S.Row;
}

// The copy count of the last button, beside its label.
void Tform_New2012::buildCountItem(const TPageItem& Item, const QString& Name, const TSectionBuild& S)
{
    // Belongs to the button built just before it, whose line and visibility are read from S. In
    // the page items a count must therefore come directly after its button.
    auto* edit = new QSpinBox(S.Body);
    edit->setObjectName(Name);
    // A starting range for the new box; Refresh replaces it with the limits and value held by the
    // model.
    edit->setRange(1, Item.Max);
    edit->setToolTip(QStringLiteral("Ile otworzyć blankietów ?"));
    auto* countLabel = new QLabel(countCaption(Name), S.Body);
    countLabel->setTextFormat(Qt::PlainText);
    countLabel->setObjectName(QStringLiteral("l_") + Name.mid(2));
    m_widgets.insert(Name, edit);
    m_widgets.insert(countLabel->objectName(), countLabel);
    // The box and its label are registered but stay out of the layout, and no slot is connected,
    // so a hidden count cannot change the model.
    if (S.LastHidden) {
        edit->hide();
        countLabel->hide();
        return;
    }
    if (S.LastLine) {
        // Index 1 is directly behind the button's label, and the count's own text follows at 2, in
        // front of any help button already in the line.
        S.LastLine->insertWidget(1, edit);
        S.LastLine->insertWidget(2, countLabel);
    }
    // Connected after setRange, so the set-up does not reach the model. The page is looked up by
    // name at the time of the change and not captured, which avoids a stale pointer if the model
    // has replaced it.
    QObject::connect(edit, &QSpinBox::valueChanged, this, [this, Name](int Value) {
        if (m_model.Page())
            if (TWizardCount* c = m_model.Page()->Count(Name))
                c->Value = Value;
    });
}

// The upper panel of main returns, with the scroll box of the roll-outs and the step panel
// below it; Grid takes its rows.
QWidget* Tform_New2012::buildUpperSection(QWidget* Column, QVBoxLayout* Layout, QScrollArea* Scroll, const QString& Name,
                                          bool Joint, QWidget* StepPanel, QGridLayout*& Grid)
{
    // Fills the column in display order: the panel of returns, a caption for the attachments
    // unless the page is joint, the scroll box and the step panel. buildPage counts on this order
    // when it inserts the joint page's check box at index 1, between the panel and the scroll box.
    QWidget* body = new QFrame(Column);
    body->setObjectName(Name);
    auto* box = new QVBoxLayout(body);
    box->setContentsMargins(0, 0, 0, 4);
    box->addWidget(headingBar(body, QString(), sectionCaption(Name)));
    // The panel keeps its natural height, so the scroll box, added with stretch 1, gets what is
    // left.
    body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Grid = new QGridLayout;
    Grid->setContentsMargins(6, 2, 6, 2);
    Grid->setHorizontalSpacing(8);
    Grid->setVerticalSpacing(2);
    box->addLayout(Grid);
    Layout->addWidget(body);
    // the joint page heads its attachments inside the scroll box
    if (!Joint)
        Layout->addWidget(new QLabel(QStringLiteral("<b>Załączniki:</b>"), Column));
    Layout->addWidget(Scroll, 1);
    if (StepPanel)
        Layout->addWidget(StepPanel);
    return body;
}

// A roll-out: its header button and the body it opens; Grid takes the body's rows.
QWidget* Tform_New2012::buildRollOut(QWidget* Rolls, QVBoxLayout* RollLayout, const TPageItem& Item, const QString& Name,
                                     bool Joint, QWidget* StepPanel, QGridLayout*& Grid)
{
    // In this table Caption is used as the bar's object name and Label as its text. The bar is put
    // in before the header, so it stands above the roll-out it is listed for.
    if (Joint)
        if (const TCaption* bar = findCaption(HeadingRollOuts, std::size(HeadingRollOuts), Name))
            RollLayout->addWidget(headingBar(Rolls, QString::fromLatin1(bar->Caption), QString::fromUtf8(bar->Label)));
    auto* header = new QToolButton(Rolls);
    header->setObjectName(Name);
    header->setText(sectionCaption(Name));
    header->setToolTip(QStringLiteral("Kliknij, aby otworzyć lub zamknąć"));
    header->setCheckable(true);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header->setAutoRaise(false);
    // The body starts closed, matching the unchecked header. It is not entered in m_widgets; the
    // header's slot holds it directly.
    QWidget* body = new QWidget(Rolls);
    body->setObjectName(Name + QStringLiteral("_body"));
    body->setVisible(false);
    Grid = new QGridLayout(body);
    Grid->setContentsMargins(24, 4, 6, 6);
    Grid->setHorizontalSpacing(8);
    Grid->setVerticalSpacing(3);
    Grid->setColumnStretch(2, 1);
    RollLayout->addWidget(header);
    RollLayout->addWidget(body);
    // A hidden section keeps its header, invisible and disabled, so the user cannot open it, but
    // its buttons are still built and registered.
    header->setVisible(!Item.Hidden);
    if (Item.Hidden)
        header->setEnabled(false);
    m_widgets.insert(Name, header);
    // Uses toggled so that it also runs when code changes the state, as when buildPage opens the
    // additional returns or when another roll-out closes this one. Closing the others calls this
    // same slot with Open false, which skips the closing loop, so the calls do not chase each
    // other.
    QObject::connect(header, &QToolButton::toggled, this, [this, header, body, StepPanel, Name](bool Open) {
        body->setVisible(Open);
        if (Open)  // group 1: one roll-out open at a time
            for (QToolButton* other : header->parentWidget()->findChildren<QToolButton*>())
                if (other != header && m_widgets.value(other->objectName()) == other && other->isChecked())
                    other->setChecked(false);
        if (StepPanel && Name != QLatin1String("r_zeznania")) {
            bool anyOpen = false;
            for (QToolButton* b : header->parentWidget()->findChildren<QToolButton*>())
                if (m_widgets.value(b->objectName()) == b && b->isChecked() &&
                    b->objectName() != QLatin1String("r_zeznania"))
                    anyOpen = true;
            StepPanel->setVisible(!anyOpen);
        }
        // Renews the arrow or tick on the headers. It also sets the form buttons inside the bodies
        // back to the state the model holds, so it has to come after the closing loop, which can
        // reach checked buttons there too.
        Refresh();
    });
    return body;
}

// The print format of a payment slip.
void Tform_New2012::buildFormatItem(const QString& Name, TSectionBuild& S)
{
    auto* combo = new QComboBox(S.Body);
    combo->setObjectName(Name);
    // Filled before the slot is connected: adding the first entry moves the current index from -1
    // to 0, which would otherwise overwrite the format stored in the model.
    combo->addItems(PaymentSlipFormats());
    m_widgets.insert(Name, combo);
    auto* h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("Format wydruku"), S.Body));
    h->addWidget(combo);
    h->addStretch(1);
    // Goes in column 2, in line with the labels of the buttons, and takes a row of its own.
    S.Grid->addLayout(h, S.Row, 2);
    ++S.Row;
    QObject::connect(combo, &QComboBox::currentIndexChanged, this, [this, Name](int Index) {
        if (m_model.Page())
            if (TWizardFormat* f = m_model.Page()->Format(Name))
                f->Index = Index;
    });
}

// Builds one column from the items First up to, but not including, Last. The range has to start
// with a section: that one puts the scroll box into the column and supplies the grid for the items
// behind it. StepPanel has to exist already, since the slots of the roll-outs capture it.
QWidget* Tform_New2012::buildSections(QWidget* Parent, const std::vector<TPageItem>& Items, size_t First, size_t Last,
                                      QWidget* StepPanel)
{
    // the first section is the upper panel of main returns; the others are roll-outs in a
    // scroll box, one open at a time
    auto* column = new QWidget(Parent);
    column->setPalette(whitePalette(column->palette()));
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* scroll = new QScrollArea(column);
    // the roll-outs take what the page leaves them: however long, they never make the form taller
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    scroll->setFrameShape(QFrame::StyledPanel);
    scroll->setWidgetResizable(true);
    // Made without a parent; setWidget hands it to the scroll area, which then owns it.
    auto* rolls = new QWidget;
    rolls->setPalette(whitePalette(rolls->palette()));
    rolls->setAutoFillBackground(true);
    auto* rollLayout = new QVBoxLayout(rolls);
    rollLayout->setContentsMargins(2, 2, 2, 2);
    rollLayout->setSpacing(1);
    scroll->setWidget(rolls);
    // Carries what later items need from earlier ones: the current body, grid and row, whether the
    // upper panel is still being filled, and the visibility and line of the last button.
    TSectionBuild s;
    // The joint page is recognised by its section of additional returns. This switches on the
    // heading bars above certain roll-outs and leaves out the caption between the panel and the
    // scroll box.
    const bool joint = std::any_of(Items.begin() + qsizetype(First), Items.begin() + qsizetype(Last),
                                   [](const TPageItem& I) { return QLatin1String(I.Name) == QLatin1String("r_zeznania"); });
    for (size_t i = First; i < Last; ++i) {
        const TPageItem& item = Items[i];
        const QString name = QString::fromLatin1(item.Name);
        if (item.kind == TPageItem::Section) {
            // Remembered for buildButtonItem, which gives the buttons of r_zeznania a help button
            // although they are not in the upper panel.
            s.Section = name;
            // The upper panel is the section at the very start of the range; from the next section
            // on, Upper is false and the rest become roll-outs.
            if (s.Upper && i == First) {
                s.Body = buildUpperSection(column, v, scroll, name, joint, StepPanel, s.Grid);
            } else {
                s.Upper = false;
                s.Body = buildRollOut(rolls, rollLayout, item, name, joint, StepPanel, s.Grid);
            }
            // Each section has a new grid, so the rows start again at 0.
            s.Row = 0;
            continue;
        }
        if (item.kind == TPageItem::Button) {
            buildButtonItem(name, s);
            continue;
        }
        if (item.kind == TPageItem::Count) {
            buildCountItem(item, name, s);
            continue;
        }
        // What is neither section, button nor count is treated as a print format, so a new kind of
        // item needs its own branch above.
        buildFormatItem(name, s);
    }
    // Spare height collects below the last roll-out, which keeps the headers together at the top
    // of the box.
    rollLayout->addStretch(1);
    if (s.Grid && s.Upper)
        s.Grid->setColumnStretch(2, 1);
    return column;
}

// Replaces the widgets of the previous page with those for the model's current one. It deletes
// widgets at once, so it must not be reached from a slot of a widget on the page. Form button
// clicks go to Refresh for that reason, and page changes come through SetTab or a posted action.
void Tform_New2012::buildPage()
{
    delete m_page;
    m_page = nullptr;
    m_checkBox = nullptr;
    // The map and the pointers reset around it still refer to the widgets just deleted; they have
    // to be emptied before Refresh or a slot can look anything up.
    m_widgets.clear();
    m_stepPanels[0] = m_stepPanels[1] = nullptr;
    // Recorded before the widgets are made, because opening a roll-out further down already calls
    // Refresh, which does nothing unless these two match the model. A null page is recorded as
    // well, so syncTab does not rebuild again for nothing.
    m_builtFor = m_model.Page();
    m_builtTab = m_model.ActiveTab();
    // Without a page the tab stays empty. The map is empty too by now, so lookups find nothing.
    if (!m_builtFor)
        return;
    const TWizardTab tab = m_model.ActiveTab();
    QWidget* sheet = m_tabs->widget(static_cast<int>(tab));
    m_page = new QWidget(sheet);
    m_page->setObjectName(tab == TWizardTab::Razem   ? QStringLiteral("PageRazem")
                          : tab == TWizardTab::Osobno ? QStringLiteral("PageOsobno")
                          : tab == TWizardTab::Samotna ? QStringLiteral("PageSamotna")
                                                       : QStringLiteral("PagePodatnik"));
    m_page->setPalette(whitePalette(m_page->palette()));
    m_page->setAutoFillBackground(true);
    // a pressed form button must be plain to see, and so must the button the keyboard is on
    // (form buttons, roll-out bars and "?" alike; the style draws no focus of its own here)
    m_page->setStyleSheet(QStringLiteral("QToolButton[formButton=\"true\"] { padding: 2px 6px; }"
                                         "QToolButton[formButton=\"true\"]:checked { background-color: #f3d36b; "
                                         "border: 1px solid #8a6d00; border-radius: 2px; font-weight: bold; }"
                                         "QToolButton:focus { border: 2px solid #1f5fbf; border-radius: 2px; }"
                                         "QToolButton[formButton=\"true\"]:focus { border: 2px solid #1f5fbf; }"
                                         "QToolButton[formButton=\"true\"]:checked:focus { border: 2px solid #1f5fbf; }"));
    sheet->layout()->addWidget(m_page);
    auto* v = new QVBoxLayout(m_page);
    v->setContentsMargins(4, 4, 4, 4);
    const std::vector<TPageItem>& items = PageItems(tab);
    // Makes the panel with the steps as a child of the page; buildSections later moves it into its
    // column. It is made first so that the roll-outs can be given the pointer.
    const auto stepPanel = [&](const char* Name, const QString& Text) {
        auto* panel = new QLabel(Text, m_page);
        panel->setObjectName(QString::fromLatin1(Name));
        panel->setTextFormat(Qt::RichText);
        panel->setWordWrap(true);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setMargin(6);
        // all the steps stay readable however the roll-outs above take the height: the layouts
        // give it the height its text needs at the width it gets
        return panel;
    };
    if (tab == TWizardTab::Osobno) {
        m_checkBox = new QCheckBox(QStringLiteral("Orzeczono separację..."), m_page);
        m_checkBox->setObjectName(QStringLiteral("cb_Separacja"));
        m_checkBox->setToolTip(QStringLiteral("Jeśli małżonkowe są w separacji\nnależy wypełnić dwa odrębne zeznania podatników."));
        v->addWidget(m_checkBox);
        auto* spouses = new QTabWidget(m_page);
        spouses->setObjectName(QStringLiteral("PageControl2"));
        v->addWidget(spouses, 1);
        // Looks for the section Panel12, where the wife's part begins. The husband's column is
        // built from items 0 to split - 1 and the wife's from split to the end, so his items must
        // all stand before that section.
        size_t split = 1;
        while (split < items.size() && QLatin1String(items[split].Name) != QLatin1String("Panel12"))
            ++split;
        const QString note = QStringLiteral("<br>") + QString::fromUtf8(LaterChangeNote);
        m_stepPanels[0] = stepPanel("p_Info_op", QStringLiteral("krok 1. Wybierz zeznanie męża, wciskając odpowiednie przyciski u "
                                                               "góry tego okna.<br>krok 2. Wybierz załączniki, klikając na "
                                                               "tytułach powyżej, np. \"Odliczenia ...\", i wciskając właściwe "
                                                               "przyciski.<br>krok 3. Wybierz zakładkę \"żona rozliczająca się "
                                                               "osobno\" i w niej powtórz czynności z wyborem formularzy.") + note);
        m_stepPanels[1] = stepPanel("p_Info_om", QStringLiteral("krok 1. Wybierz zeznanie żony, wciskając odpowiednie "
                                                               "przyciski.<br>krok 2. Wybierz załączniki, klikając na tytułach "
                                                               "powyżej, np. \"Odliczenia ...\", i wciskając właściwe przyciski.") +
                                                    note + QStringLiteral("<br>") + QString::fromUtf8(LastStepText));
        // Both columns share m_widgets and are told apart by the suffixes in the item names, so a
        // name must not occur in both halves.
        QWidget* husband = buildSections(spouses, items, 0, split, m_stepPanels[0]);
        husband->setObjectName(QStringLiteral("ts_osobno_podatnik"));
        spouses->addTab(husband, QStringLiteral("MĄŻ rozliczający się osobno"));
        QWidget* wife = buildSections(spouses, items, split, items.size(), m_stepPanels[1]);
        wife->setObjectName(QStringLiteral("ts_osobno_malzonek"));
        spouses->addTab(wife, QStringLiteral("ŻONA rozliczająca się osobno"));
        // Reacts to the user's click and not to setChecked, so Refresh can tick the box without
        // sending it back to the model. The model may change other controls for the separation,
        // hence the Refresh here.
        QObject::connect(m_checkBox, &QCheckBox::clicked, this, [this](bool Checked) {
            RunGuarded([this, Checked] {
                m_model.SetCheckBox(Checked);
                Refresh();
            });
        });
        // Connected after both tabs were added, so building them does not trigger it.
        QObject::connect(spouses, &QTabWidget::currentChanged, this, [this] { Refresh(); });
    } else {
        m_stepPanels[0] = stepPanel(tab == TWizardTab::Razem ? "p_Info_w" : "p_Info",
                                    QString::fromUtf8(StepsText) + QString::fromUtf8(LaterChangeNote) + QStringLiteral("<br>") +
                                        QString::fromUtf8(LastStepText));
        QWidget* column = buildSections(m_page, items, 0, items.size(), m_stepPanels[0]);
        v->addWidget(column, 1);
        if (tab == TWizardTab::Razem) {
            m_checkBox = new QCheckBox(QStringLiteral("Rozliczenie, o którym mowa w art.6a ust.1 ustawy (małżonek zmarł w "
                                                      "trakcie lub po roku podatkowym)"),
                                       m_page);
            m_checkBox->setObjectName(QStringLiteral("cb_6a"));
            // under the joint returns, above the attachments
            static_cast<QVBoxLayout*>(column->layout())->insertWidget(1, m_checkBox);
            QObject::connect(m_checkBox, &QCheckBox::clicked, this, [this](bool Checked) { m_model.SetCheckBox(Checked); });
            // Opens the additional returns from the start on the joint page. The slot connected in
            // buildRollOut does the opening, so this has to follow buildSections.
            if (auto* r = qobject_cast<QToolButton*>(m_widgets.value(QStringLiteral("r_zeznania"))))
                r->setChecked(true);
        }
    }
    // The sheet may already be on screen, and a child made after its parent was shown has to be
    // shown explicitly.
    m_page->show();
}

// Brings the view in line with the model: first the tab control, then the page, then the state of
// its controls. It reads the tab back from the model instead of taking it as an argument, so it
// also works after an action in which the model moved to another tab.
void Tform_New2012::syncTab()
{
    const int index = static_cast<int>(m_model.ActiveTab());
    if (m_tabs->currentIndex() != index) {
        // The flag covers just the call that emits currentChanged, which is delivered before
        // setCurrentIndex returns.
        m_syncing = true;
        m_tabs->setCurrentIndex(index);
        m_syncing = false;
    }
    // Rebuilds when the widgets belong to another page object or another tab, or when there are no
    // widgets for an existing page. Otherwise they are kept, and with them the open roll-outs and
    // the scroll position.
    if (m_builtFor != m_model.Page() || m_builtTab != m_model.ActiveTab() || (!m_page && m_model.Page()))
        buildPage();
    Refresh();
}

// The single entry for choosing a tab, used by the tab control, the start tab and
// ShowNewDeclarationWizard. The model changes first because syncTab takes everything from it.
void Tform_New2012::SetTab(TWizardTab Tab)
{
    TWaitCursor wait;
    m_model.SetTab(Tab);
    syncTab();
}

void Tform_New2012::ButtonClicked(const QString& Name)
{
    m_model.ButtonClicked(Name);
    // Comes before the focus is moved: the click may have enabled the copy count, and Qt gives no
    // focus to a disabled widget.
    Refresh();
    // a pressed button's copy count gets the focus
    if (!m_model.Page() || !m_model.Page()->IsButtonSelected(Name))
        return;
    // A button can have several links. Those without a copy count are passed over, as are counts
    // that are not visible at the moment, and the first one left gets the focus.
    for (const TRLinkControl& link : m_model.Links)
        if (link.Button == Name && !link.CountEdit.isEmpty())
            if (QWidget* edit = m_widgets.value(link.CountEdit); edit && edit->isVisible()) {
                edit->setFocus();
                break;
            }
}

// Copies the model's state into the widgets. It can run at any moment, also in the middle of
// buildPage, because controls without a widget are skipped.
void Tform_New2012::Refresh()
{
    TWizardPage* page = m_model.Page();
    // Between a change in the model and the rebuild by syncTab the widgets still belong to the old
    // page; filling them from the new one would mix the two, so nothing is done until they match.
    if (!page || page != m_builtFor || m_builtTab != m_model.ActiveTab())
        return;
    for (const TWizardButton& b : page->Buttons()) {
        auto* button = qobject_cast<QToolButton*>(m_widgets.value(b.Name));
        if (!button)
            continue;
        button->setChecked(b.Down);
        button->setEnabled(b.Enabled);
        // Refresh hides a button but does not show one again, since a button hidden while the page
        // was built has no place in the grid. One that becomes visible needs a new page.
        if (!b.Visible)
            button->setVisible(false);
        if (b.Unavailable)
            button->setToolTip(TNewDeclarationModel::UnavailableHint());
        if (QWidget* label = m_widgets.value(QStringLiteral("l_") + b.Name.mid(2))) {
            label->setEnabled(b.Enabled);
            if (!b.Visible)
                label->setVisible(false);
        }
        if (!b.Visible)
            if (QWidget* help = m_widgets.value(QStringLiteral("h_") + b.Name.mid(2)))
                help->setVisible(false);
    }
    for (const TWizardCount& c : page->Counts()) {
        auto* edit = qobject_cast<QSpinBox*>(m_widgets.value(c.Name));
        if (!edit)
            continue;
        // setRange cuts the shown value to the new limits and reports it. With 5 in the box, a new
        // maximum of 3 and a value of 2 in the model, the slot would store 3 in the model; with
        // the signals blocked the box goes to 2 and the model stays untouched.
        const QSignalBlocker block(edit);
        edit->setRange(c.Min, c.Max);
        edit->setValue(c.Value);
        edit->setEnabled(c.Enabled);
        if (QWidget* label = m_widgets.value(QStringLiteral("l_") + c.Name.mid(2)))
            label->setEnabled(c.Enabled);
    }
    for (const TWizardFormat& f : page->Formats()) {
        auto* combo = qobject_cast<QComboBox*>(m_widgets.value(f.Name));
        if (!combo)
            continue;
        // Keeps the slot from writing the index back to the model while it is being copied from
        // there.
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(f.Index);
        combo->setEnabled(f.Enabled);
    }
    // A tick shows that something in the section is chosen and takes precedence over the arrows,
    // which show open or closed. The upper panel is not in m_widgets and is passed over.
    for (const TWizardSection& s : page->Sections())
        if (auto* header = qobject_cast<QToolButton*>(m_widgets.value(s.Name)))
            header->setIcon(style()->standardIcon(page->SectionHasSelection(s.Name) ? QStyle::SP_DialogApplyButton
                                                  : header->isChecked()              ? QStyle::SP_ArrowDown
                                                                                     : QStyle::SP_ArrowRight));
    if (m_checkBox) {
        const QSignalBlocker block(m_checkBox);
        m_checkBox->setChecked(page->CheckBox);
    }
    // Placed after the loop over the buttons so that it has the last word over the hiding done
    // there.
    if (m_model.ActiveTab() == TWizardTab::Samotna)
        if (QWidget* help = m_widgets.value(QStringLiteral("h_PIT28N")))
            help->setVisible(true);
}

// Tries three things in turn: the help belonging to the form's definition, the wizard page of the
// program's help at the form's symbol, and the notice that no text is available. A false result or
// an exception leads to the next one.
void Tform_New2012::ShowFormHelp(const QString& Symbol)
{
    // The definition's help is opened through the frame of the first form window. Without such a
    // window the click does nothing, not even show the notice.
    if (FormWindowList().isEmpty())
        return;
    try {
        if (FormWindowList().first()->FormulWindowFrame()->ShowDefinitionHelp(Symbol, this, QString()))
            return;
    } catch (const std::exception&) {
        // a definition whose own help cannot be shown falls to the program's page below
    }
    // a definition without help of its own: the program's page on the wizard, at the form
    try {
        if (ShowHTMLHelp(this, ProgramHelpArchive(), QString::fromLatin1(WizardHelpPage), Symbol))
            return;
    } catch (const std::exception&) {
        // the notice below tells the user that the text cannot be shown
    }
    ShowTextNotAvailable();
}

void Tform_New2012::b_OKClick()
{
    // When the model refuses the selection, the dialog stays open with the choices as they are.
    if (m_model.Accept())
        accept();
}

void Tform_New2012::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // a screen smaller than the form (made as large as its free area): scrolled to the top
    if (width() < DesignWidth || height() < DesignHeight) {
        // Put off until the event loop runs again, so that the scroll bars are set after the
        // showing has been dealt with and not moved again by it.
        QTimer::singleShot(0, this, [this] {
            m_scroll->horizontalScrollBar()->setValue(0);
            m_scroll->verticalScrollBar()->setValue(0);
        });
    }
    // The empty name stands for no button: the model runs its click handling once without a press,
    // and Refresh shows the result. This goes to the model directly, as ButtonClicked of the
    // dialog would also look for a copy count to focus.
    m_model.ButtonClicked(QString());
    Refresh();
}

// Runs the wizard and returns true when the user accepted it. Documents and Flags are input and
// output, and are written back on acceptance alone. A null Documents returns false at once, before
// ImportData is touched; a null ImportData means the caller does not want the identity lines.
bool ShowNewDeclarationWizard(QWidget* Owner, TForm_PITWindow* Window, TDocumentList* Documents, QStringList* ImportData,
                              TSituationFlags& Flags, bool AttachMode)
{
    if (!Documents)
        return false;
    // Declared outside the block so that the dialog outlives the wait cursor, which has to be gone
    // when the user gets to work.
    std::unique_ptr<Tform_New2012> wizard;
    {
        TWaitCursor wait;
        wizard = std::make_unique<Tform_New2012>(Owner);
        wizard->TargetWindow = Window;
        wizard->setWindowTitle(AttachMode ? QStringLiteral("Modyfikacja: Dołącz lub usuń załączniki !")
                                          : QStringLiteral("Wybierz zeznanie i załączniki do nowego zestawu !"));
        TNewDeclarationModel& model = wizard->Model();
        // Set before the flags and documents are applied, so the model knows the mode while it
        // takes them in. The caller's documents are handed over in attach mode; a new set starts
        // from the model's own list.
        model.AttachMode = AttachMode;
        if (AttachMode)
            model.Documents.Assign(Documents);
        model.ApplyFlags(Flags);
        model.ApplyDocuments();
    }
    wizard->PageControl1()->setCurrentIndex(static_cast<int>(wizard->Model().ActiveTab()));
    // Needed besides the line above: when the wanted tab is already current, as the first one is
    // in a new dialog, setCurrentIndex emits nothing and SetTab would not run.
    wizard->SetTab(wizard->Model().ActiveTab());
    const bool accepted = RunDialog(*wizard) == QDialog::Accepted;
    // On cancelling, the caller's list and flags keep the values they came with.
    if (accepted) {
        Documents->Assign(&wizard->Model().Documents);
        Flags = wizard->Model().ResultFlags();
    }
    // Filled after cancelling as well, so a caller has to look at the return value before using
    // the lines.
    if (ImportData)
        *ImportData = KZIdentityLines();
    return accepted;
}
