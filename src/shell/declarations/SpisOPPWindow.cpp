/*
 * Shows the list of organisations as linked pages in a text browser and turns clicks on those
 * links into actions such as paging, choosing or opening details. The window's list object holds
 * the filter and the single-organisation restriction; the search timer and the random button
 * change them and then show page 1, whose text the viewer fetches back through the window. A
 * choice is stored as an id and the dialog accepted, after which the calling function looks up
 * name and KRS in the same list. The first page is drawn when the window is first shown, so
 * callers can adjust the list between construction and running.
 */
#include "shell/declarations/SpisOPPWindow.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Resources.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"
#include "tables/SpisOPP.h"
#include "formmodel/rules/TaxYearRules.h"
#include "shell/help/HtmlForm.h"
#include "taxforms/TaxUnitProtocol.h"

#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Returns a reference, so the same stored source is both read by loadList and replaced by
// SetSpisOPPFactory.
TSpisOPPFactory& factory()
{
    static TSpisOPPFactory f;
    return f;
}

// A list that holds no organisation, for a module whose list is missing or damaged.
std::unique_ptr<TSpisOPP> emptyList()
{
    // one blank line: a valid stream (qCompress gives no stream at all for no data)
    return TSpisOPP::FromListData(qCompress(QByteArrayLiteral("\r\n")).mid(4));
}

// The window's list; a missing or damaged list is told in Polish and gives an empty one.
std::unique_ptr<TSpisOPP> loadList()
{
    // An installed source that returns null falls through to the default list; an EQelError from
    // either one is shown and ends in the empty list, so callers get an object to work with.
    try {
        if (factory())
            if (auto list = factory()())
                return list;
        return std::make_unique<TSpisOPP>();
    } catch (const EQelError& e) {
        ShowMessageBox(e.message(), QStringLiteral("Uwaga!"), MB::OK | MB::ICONERROR);
    }
    return emptyList();
}

// The part of Url after Prefix when Url begins with it (letter case ignored).
bool after(const QString& Url, const QString& Prefix, QString& Rest)
{
    // Rest is left as it was when the prefix doesn't match, which lets HandleLink try several
    // prefixes in turn.
    if (!Url.startsWith(Prefix, Qt::CaseInsensitive))
        return false;
    Rest = Url.mid(Prefix.size());
    return true;
}

// Reads the digits at the start and ignores what follows: "12abc" gives 12, "abc" gives 0. A
// number too large for int also gives 0, which callers treat as no page or no choice. The limit of
// 128 keeps out digits of other scripts that isDigit accepts.
int leadingNumber(const QString& Text)
{
    qsizetype n = 0;
    while (n < Text.size() && Text[n].isDigit() && Text[n].unicode() < 128)
        ++n;
    bool ok = false;
    const int value = Text.left(n).toInt(&ok);
    return ok ? value : 0;
}

} // namespace

TOppViewer::TOppViewer(TForm_SpisOPP* Form, QWidget* Parent) : QTextBrowser(Parent), m_form(Form)
{
    // With both settings off the browser doesn't follow a click itself; it just emits
    // anchorClicked, which the window connects to HandleLink.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

// Called by the browser for each thing a page needs. Pictures come as raw bytes from the list's
// module, other requests as text from PageText.
QVariant TOppViewer::loadResource(int Type, const QUrl& Name)
{
    if (Type == QTextDocument::ImageResource) {
        // "res://NAME": the host part, which the URL keeps in lower case.
        const QString raw = Name.toString();
        QString rest;
        if (!after(raw, QStringLiteral("res://"), rest) || !m_form->List)
            return QVariant();
        while (rest.endsWith(QLatin1Char('/')))
            rest.chop(1);
        if (const auto data = m_form->List->ReadModuleResource(rest))
            return *data;
        return QVariant();
    }
    return m_form->PageText(Name.toString());
}

// Builds the controls, connects them and loads the list last. No page is drawn here; that waits
// for showEvent.
TForm_SpisOPP::TForm_SpisOPP(QWidget* Parent, bool ViewOnlyMode) : QDialog(Parent), ViewOnly(ViewOnlyMode)
{
    setWindowTitle(QStringLiteral("Wybór OPP dla 1% podatku"));
    setSizeGripEnabled(true);
    resize(720, 560);

    p_top = new QWidget(this);
    auto* top = new QHBoxLayout(p_top);
    top->setContentsMargins(0, 0, 0, 0);
    e_Szukaj = new QLineEdit(p_top);
    e_Szukaj->setClearButtonEnabled(true);
    e_Szukaj->setPlaceholderText(QStringLiteral("nazwa, miejscowość, numer KRS ..."));
    auto* label = new QLabel(QStringLiteral("&Szukaj:"), p_top);
    label->setBuddy(e_Szukaj);
    b_losowo = new QPushButton(QStringLiteral("&Wybierz losowo"), p_top);
    buttonPowieksz = new QToolButton(p_top);
    buttonPowieksz->setText(QStringLiteral("A+"));
    buttonPowieksz->setToolTip(QStringLiteral("Powiększ czcionkę"));
    buttonPomniejsz = new QToolButton(p_top);
    buttonPomniejsz->setText(QStringLiteral("A-"));
    buttonPomniejsz->setToolTip(QStringLiteral("Pomniejsz czcionkę"));
    top->addWidget(label);
    top->addWidget(e_Szukaj, 1);
    top->addWidget(b_losowo);
    top->addWidget(buttonPowieksz);
    top->addWidget(buttonPomniejsz);

    FrameViewer1 = new TOppViewer(this, this);
    l_Brak = new QLabel(this);
    l_Brak->setObjectName(QStringLiteral("l_Brak"));
    l_Brak->setWordWrap(true);
    l_Brak->setTextFormat(Qt::PlainText);
    l_Brak->setMargin(6);
    l_Brak->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(p_top);
    layout->addWidget(l_Brak);
    layout->addWidget(FrameViewer1, 1);

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(400);
    // Starting a running timer restarts it, so the search runs 400 ms after the last change and
    // not once per letter.
    connect(e_Szukaj, &QLineEdit::textChanged, Timer1, qOverload<>(&QTimer::start));
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(b_losowo, &QPushButton::clicked, this, [this] { b_losowoClick(); });
    connect(buttonPowieksz, &QToolButton::clicked, this, [this] { ChangeFontSize(1); });
    connect(buttonPomniejsz, &QToolButton::clicked, this, [this] { ChangeFontSize(-1); });
    connect(FrameViewer1, &QTextBrowser::anchorClicked, this, [this](const QUrl& Url) { HandleLink(Url.toString()); });
    // Lets eventFilter see keys typed in the search box before the box handles them.
    e_Szukaj->installEventFilter(this);

    List = loadList();
    // The hidden panel holds the search box, the random button and the font buttons, so an
    // exclusive edition shows the page alone.
    if (CurrentOppEdition().Exclusive)
        p_top->hide();
}

TForm_SpisOPP::~TForm_SpisOPP() = default;

// "SPISOPP?3" gives page 3 of the list, with ViewOnly passed on to the page builder. Another name
// is taken as a resource whose dots are written as underscores, so "style.css" is read as
// "style_css" and decoded from code page 1250.
QString TForm_SpisOPP::PageText(const QString& Name) const
{
    QString rest;
    if (after(Name, QStringLiteral("SPISOPP?"), rest))
        return List->GetListPage(leadingNumber(rest), ViewOnly);
    QString resource = Name;
    resource.replace(QLatin1Char('.'), QLatin1Char('_'));
    if (const auto data = List->ReadResource(resource))
        return Cp1250ToWide(*data);
    return QString();
}

// CurrentPage is remembered so that a font change can redraw the same page. The label is set here
// on each call because a new filter may have emptied or refilled the list.
void TForm_SpisOPP::ShowPage(int Page)
{
    CurrentPage = Page;
    if (!List->GetLines().isEmpty())
        l_Brak->hide();
    else {
        // with no list at all, no search words could match: say so, and where a list comes from
        l_Brak->setText(List->IsEmpty()
                            ? QStringLiteral("Ta wersja programu nie zawiera listy organizacji pożytku publicznego, więc "
                                             "wyszukiwanie niczego nie znajdzie. Numer KRS i nazwę organizacji wpisz w zeznaniu "
                                             "samodzielnie albo umieść plik z listą (LISTA_OPP) w folderze programu.")
                            : QStringLiteral("Żadna organizacja z listy nie pasuje do wpisanych słów."));
        l_Brak->show();
    }
    FrameViewer1->setSource(QUrl(QStringLiteral("SPISOPP?%1").arg(Page)), QTextDocument::HtmlResource);
    // Setting an address equal to the current one doesn't load it again, yet page 1 may have new
    // contents after a filter change; reload forces the viewer to ask for the text anew.
    FrameViewer1->reload();
}

void TForm_SpisOPP::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Shown once only, so a later show event doesn't throw the user back to page 1.
    if (!m_shown) {
        m_shown = true;
        updateRandomCaption();
        ShowPage(1);
    }
}

void TForm_SpisOPP::HandleLink(const QString& Url)
{
    QString rest;
    if (after(Url, QStringLiteral("cmd://"), rest)) {
        QString arg;
        if (after(rest, QStringLiteral("page?"), arg)) {
            if (const int page = leadingNumber(arg); page > 0)
                ShowPage(page);
        } else if (after(rest, QStringLiteral("idOPP."), arg)) {
            ChosenId = leadingNumber(arg);
            if (ChosenId > 0)
                accept();
        } else if (after(rest, QStringLiteral("OpenHTA."), arg)) {
            // Passes the window's own list, so the information is looked up without loading a
            // second one.
            ShowOppInfo(arg, this, true, List.get());
        }
    } else if (Url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)) {
        ShellOpen(Url);
    } else if (after(Url, QStringLiteral("mailto:"), rest)) {
        SendMailTo(rest, QString(), QString());
    }
}

void TForm_SpisOPP::Timer1Timer()
{
    Timer1->stop();
    // Typed words search the list again instead of the one organisation drawn before; an empty box
    // leaves that restriction in place.
    if (!e_Szukaj->text().isEmpty())
        List->SetShowKRS(QString());
    List->SetFilter(e_Szukaj->text());
    updateRandomCaption();
    // Goes back to the first page, since the filtered list may have fewer pages than the one
    // shown.
    ShowPage(1);
}

// Works as a switch: with one organisation shown it lifts the restriction, otherwise it clears the
// search and draws one.
void TForm_SpisOPP::b_losowoClick()
{
    if (!List->ShowKRS().isEmpty()) {
        List->SetShowKRS(QString());
    } else {
        {
            // Clearing the box would emit textChanged and start the search timer; the blocker
            // prevents that, and the stop below cancels a search already pending.
            const QSignalBlocker block(e_Szukaj);
            e_Szukaj->clear();
        }
        Timer1->stop();
        List->SetFilter(QString());
        // Counted after the filter is cleared, so an earlier search doesn't narrow the draw. With
        // a count of 5 the index drawn is 0 to 4.
        const int count = int(List->GetLines().size());
        QString krs;
        // The program-wide draw knows the weights; an organisation it draws that this list
        // lacks (or no draw at all) is replaced by one drawn from this list.
        for (int attempt = 0; attempt < 100; ++attempt) {
            krs = RandomOppKrs();
            if (List->IndexOfKRS(krs) < 0 && count > 0)
                krs = List->GetKRS(int(RandomSource().Bounded(quint32(count))));
            // Draws again while the result equals the previous one, so that a click brings a
            // change. With at most one line there is nothing else to draw, and after 100 attempts
            // a repeat is accepted.
            if (count <= 1 || krs != LastRandomKrs)
                break;
        }
        LastRandomKrs = krs;
        List->SetShowKRS(krs);
    }
    updateRandomCaption();
    ShowPage(1);
}

void TForm_SpisOPP::updateRandomCaption()
{
    // The caption follows the list's state, so this has to run after each change of the shown KRS.
    b_losowo->setText(List->ShowKRS().isEmpty() ? QStringLiteral("&Wybierz losowo") : QStringLiteral("Pokaż &wszystkie"));
}

void TForm_SpisOPP::ChangeFontSize(int Delta)
{
    QFont font = FrameViewer1->document()->defaultFont();
    // pointSize gives -1 for a font sized in pixels; 10 is then the starting size. The result
    // stays at 6 or more: 6 with a step of -1 remains 6.
    const int size = font.pointSize() > 0 ? font.pointSize() : 10;
    font.setPointSize(std::max(6, size + Delta));
    FrameViewer1->document()->setDefaultFont(font);
    ShowPage(CurrentPage);
}

bool TForm_SpisOPP::eventFilter(QObject* Watched, QEvent* Event)
{
    // Returning true ends the event here, so a key passed on to the page isn't also handled by the
    // search box.
    if (Watched == e_Szukaj && ForwardListWalkKey(Event, FrameViewer1))
        return true;
    return QDialog::eventFilter(Watched, Event);
}

TSpisOPPFactory SetSpisOPPFactory(TSpisOPPFactory Factory)
{
    // The old source is moved out before the new one is stored, because both lines work on the
    // same object.
    TSpisOPPFactory previous = std::move(factory());
    factory() = std::move(Factory);
    return previous;
}

bool ChooseOPP(QWidget* Control, QString& Name, QString& Krs)
{
    // Both results are emptied first, so a return of false leaves no earlier organisation in them.
    Name.clear();
    Krs.clear();
    TForm_SpisOPP window(Control ? Control->window() : nullptr);
    RunDialog(window);
    // ChosenId stays 0 unless a choice link was clicked, so closing the window otherwise gives -1
    // and false. The index belongs to the window's list, which lives until the function returns.
    const int index = window.ChosenId > 0 ? window.List->IndexOfId(window.ChosenId) : -1;
    if (index < 0)
        return false;
    Name = window.List->GetNazwa(index);
    Krs = window.List->GetKRS(index);
    return true;
}

void ShowOppInfo(const QString& Krs, QWidget* OwnerForm, bool Modal, const TSpisOPP* List)
{
    // Keeps a list loaded here alive to the end of the function, as List then points into it.
    std::unique_ptr<TSpisOPP> own;
    if (!List) {
        own = loadList();
        List = own.get();
    }
    // An unknown KRS isn't caught separately; an empty file name is what ends the function.
    const QString name = List->GetHTAFileName(List->IndexOfKRS(Krs));
    if (name.isEmpty())
        return;
    QString resource = name;
    resource.replace(QLatin1Char('.'), QLatin1Char('_'));
    // The archive is copied to the memory files only when neither they nor the program's resources
    // hold it, so opening the same organisation again doesn't read it twice.
    if (!GetMemFile(name) && !RCDataExists(resource))
        if (const auto data = List->ReadModuleResource(name)) {
            QByteArray bytes = *data;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            PutMemFile(name, buffer);
        }
    TForm_HTML* window = ShowHTMLHelpOrTell(OwnerForm, name, QStringLiteral("index.html"));
    if (!window)
        return;
    if (OwnerForm)
        SetFormOwner(window, OwnerForm);
    if (Modal) {
        // Qt ignores a change of modality on a visible window, so it is hidden first and then
        // shown again.
        window->hide();
        window->setWindowModality(Qt::ApplicationModal);
        ShowInFront(window, OwnerForm);
    }
}

void ShowFeaturedOppWindow(QWidget* Owner, const QString& Krs)
{
    if (Krs.isEmpty())
        return;
    TForm_SpisOPP window(Owner ? Owner->window() : nullptr, true);
    window.setWindowTitle(QStringLiteral("Polecana Organizacja Pożytku Publicznego"));
    // Set before the dialog runs, because the first page is built when the window appears. The
    // panel is hidden too, which leaves no search or random button to lift the restriction.
    window.List->SetShowKRS(Krs);
    window.p_top->hide();
    RunDialog(window);
}

void ShowOppListWindow(QWidget* Owner)
{
    // True selects view-only mode, so the pages are requested without choice links and the result
    // of the dialog isn't needed.
    TForm_SpisOPP window(Owner ? Owner->window() : nullptr, true);
    window.setWindowTitle(QStringLiteral("Spis wybranych OPP"));
    RunDialog(window);
}

namespace {

class TOppChoosers : public TTaxUnitChoosers {
public:
    bool ChooseOPP(QObject* Control, QString& Name, QString& Krs) override
    {
        // The leading :: calls the free function; without it the method would call itself. A
        // control that isn't a widget becomes null, which ChooseOPP accepts and runs without a
        // parent window.
        return ::ChooseOPP(qobject_cast<QWidget*>(Control), Name, Krs);
    }
};

} // namespace

void InstallOppChooser()
{
    // Hands over ownership of the adapter, which holds no state of its own.
    InstallTaxUnitChoosers(std::make_unique<TOppChoosers>());
}
