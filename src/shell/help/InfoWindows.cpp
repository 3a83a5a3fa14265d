/*
 * Builds the about box and its thanks dialog, the welcome window and the tips window, and tears
 * them and the other help windows down in one call. The welcome and tips windows exist at most
 * once each: a guarded global pointer holds the open one, closing deletes it, and the next request
 * builds a new one. The welcome window is created hidden, and Loaded fills it from an archive and
 * then decides, once until the flag is reset, whether it appears, closes unseen or stays hidden.
 * The tips window replaces the frame's history paging with its own wrap-around walk over the pages
 * listed in its archive. Texts that differ between editions come from the program settings, with
 * built-in fallbacks.
 */
#include "InfoWindows.h"

#include "HtmlBank.h"
#include "HtmlForm.h"
#include "HtmlFrame.h"
#include "Raport.h"

#include "base/ApliParams.h"
#include "base/HTAFile.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Resources.h"
#include "base/Seams.h"
#include "base/VersionInfo.h"
#include "base/gui/WindowRoutines.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Both windows delete themselves on close, so QPointer is needed here: it turns null with the
// window, where a plain pointer would dangle.
QPointer<Tform_OdAutora> g_odAutora;
// True once the start-up decision has been taken or skipped. Loaded reads it to choose whether to
// schedule the window's appearance and always leaves it true.
bool g_odAutoraStarted = false;
QPointer<TForm_Tips> g_tips;

// Section and key that keep the state of the "do not open at start" box between runs.
const QString kParams = QStringLiteral("Params");
const QString kOdAutoraCheck = QStringLiteral("OdAutora_Check");

// The label only emits linkActivated and opens nothing itself, so the caller must connect that
// signal. Text and target are both escaped, because an ampersand, quote or angle bracket in a
// configured value would otherwise break the markup.
QLabel* linkLabel(QWidget* Parent, const QString& Text, const QString& Href)
{
    auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(Href.toHtmlEscaped(), Text.toHtmlEscaped()), Parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

// Compares without regard to case, since the page name a frame reports may be spelled differently
// from the archive's index. Returns -1 when the page is not listed, which the callers treat as
// "start from an end".
qsizetype indexOfPage(const QStringList& Pages, const QString& Page)
{
    for (qsizetype i = 0; i < Pages.size(); ++i)
        if (Pages[i].compare(Page, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

// Looks up a text in a fixed order: the support address has its own source, then the settings
// section "Edycja", then the built-in table. A setting that is blank or only spaces counts as
// absent; any other is returned untrimmed.
QString EditionText(const QString& Key)
{
    static const QHash<QString, QString> placeholders = {
        {QStringLiteral("Producent"), QStringLiteral("Wydawca programu")},
        {QStringLiteral("Autor"), QStringLiteral("Zespół autorów programu")},
        {QStringLiteral("Partner"), QStringLiteral("Kancelaria doradztwa podatkowego")},
        {QStringLiteral("Telefon"), QStringLiteral("tel. 00 000 00 00")},
        {QStringLiteral("Strona"), QStringLiteral("https://example.org/")},
        {QStringLiteral("Historia"), QStringLiteral("Program do rozliczeń podatku dochodowego od osób fizycznych.")},
    };
    if (Key == QLatin1String("AdresPomocy"))
        return SupportMailAddress();
    if (TApliParams* params = ApliParams()) {
        const QVariant v = params->GetSectionValue(QStringLiteral("Edycja"), Key);
        if (v.isValid() && !v.toString().trimmed().isEmpty())
            return v.toString();
    }
    // A key missing from the table too gives an empty string, not an error.
    return placeholders.value(Key);
}

// ---- About box

Tform_info::Tform_info(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("form_info"));
    setWindowTitle(QStringLiteral("O programie"));
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    layout->addWidget(PageControl1);

    auto* about = new QWidget;
    about->setObjectName(QStringLiteral("t_abaut"));
    auto* grid = new QVBoxLayout(about);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(about);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    const TVersionInfo& version = ModuleVersionInfo();
    // trimmed() drops the line break left at the end when the version data has no comments, and
    // the blank left in front when it has no product name.
    l_Apl = new QLabel(QStringLiteral("%1 %2\n%3")
                           .arg(version.GetProductName(), version.GetProductVersion(), version.GetComments())
                           .trimmed(),
                       about);
    l_Apl->setObjectName(QStringLiteral("l_Apl"));
    QFont big = l_Apl->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    l_Apl->setFont(big);
    // An invalid file date leaves the place after "data:" empty.
    const QDateTime date = version.GetFileDate();
    l_Version = new QLabel(QStringLiteral("kompilacja: %1 data: %2")
                               .arg(version.GetFileVersion(), date.isValid() ? date.toString(QStringLiteral("dd-MM-yyyy")) : QString()),
                           about);
    l_Version->setObjectName(QStringLiteral("l_Version"));
    names->addWidget(l_Apl);
    names->addWidget(l_Version);
    names->addWidget(new QLabel(EditionText(QStringLiteral("Producent")), about));
    // The target "psalm" is only a token that makes the text clickable; the handler connected
    // below ignores it and opens the thanks dialog.
    Label6 = linkLabel(about, EditionText(QStringLiteral("Autor")), QStringLiteral("psalm"));
    Label6->setObjectName(QStringLiteral("Label6"));
    names->addWidget(Label6);
    top->addLayout(names, 1);
    grid->addLayout(top);
    auto* partnerHead = new QLabel(QStringLiteral("Współpraca merytoryczna:"), about);
    partnerHead->setObjectName(QStringLiteral("Label10"));
    grid->addWidget(partnerHead);
    grid->addWidget(new QLabel(EditionText(QStringLiteral("Partner")) + QStringLiteral(", ") + EditionText(QStringLiteral("Telefon")), about));
    auto* supportRow = new QHBoxLayout;
    auto* supportHead = new QLabel(QStringLiteral("Pomoc techniczna:"), about);
    supportHead->setObjectName(QStringLiteral("Label2"));
    supportRow->addWidget(supportHead);
    // The mailto target makes the label a link, but the click handler does not read it: it passes
    // the bare address to SendMailTo.
    Label4 = linkLabel(about, SupportMailAddress(), QStringLiteral("mailto:") + SupportMailAddress());
    Label4->setObjectName(QStringLiteral("Label4"));
    supportRow->addWidget(Label4);
    supportRow->addStretch(1);
    grid->addLayout(supportRow);
    auto* history = new QLabel(EditionText(QStringLiteral("Historia")), about);
    history->setObjectName(QStringLiteral("Label12"));
    history->setWordWrap(true);
    grid->addWidget(history);
    Label1 = linkLabel(about, EditionText(QStringLiteral("Strona")), EditionText(QStringLiteral("Strona")));
    Label1->setObjectName(QStringLiteral("Label1"));
    grid->addWidget(Label1);
    grid->addStretch(1);
    PageControl1->addTab(about, QStringLiteral("O programie"));

    // The credits page names the libraries the program is built on.
    auto* credits = new QLabel(
        QStringLiteral("<p>Program korzysta z bibliotek, którym autorzy dziękują:</p><ul>"
                       "<li><b>Qt %1</b> – okna, wydruk, obsługa tekstu</li>"
                       "<li><b>zlib</b> – kompresja danych w plikach programu</li>"
                       "<li><b>pugixml</b> – odczyt dokumentów XML</li>"
                       "<li><b>QtKeychain</b> – bezpieczne przechowywanie haseł</li></ul>")
            .arg(QString::fromLatin1(qVersion())));
    // The Qt version in the text comes from qVersion(), which reports the library loaded at run
    // time, not the one the program was built against.
    credits->setObjectName(QStringLiteral("t_G32"));
    credits->setWordWrap(true);
    credits->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    credits->setContentsMargins(8, 8, 8, 8);
    PageControl1->addTab(credits, QStringLiteral("Biblioteki"));
    PageControl1->setCurrentIndex(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKButton"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    buttons->button(QDialogButtonBox::Ok)->setFocus();

    connect(Label6, &QLabel::linkActivated, this, [this] {
        // The dialog is a local, so it lives exactly as long as RunDialog runs; nothing may keep a
        // pointer to it afterwards.
        TPsalm psalm(this);
        RunDialog(psalm);
    });
    connect(Label4, &QLabel::linkActivated, this, [] { SendMailTo(SupportMailAddress(), QString(), QString()); });
    // This address can come from the settings, so it is classified first and only a desktop link
    // is opened. Any other kind of link is ignored without a message.
    connect(Label1, &QLabel::linkActivated, this, [](const QString& Url) {
        if (ClassifyHelpLink(Url).Kind == THelpLinkKind::Shell)
            ShellOpen(Url);
    });
}

void ShowAboutBox()
{
    // With no active window the parent is null and the box opens as an independent top-level
    // dialog.
    Tform_info box(QApplication::activeWindow());
    RunDialog(box);
}

TPsalm::TPsalm(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral(" ..."));
    QFont font(QStringLiteral("serif"));
    font.setItalic(true);
    setFont(font);
    auto* layout = new QVBoxLayout(this);
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    // The text carries its own line breaks, so wrapping is off to keep them as written.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setPlainText(QStringLiteral("Program powstał dzięki pracy wielu osób,\n"
                                      "które przez lata pomagały podatnikom\n"
                                      "w rozliczeniach z urzędem skarbowym.\n\n"
                                      "Wszystkim im serdecznie dziękujemy."));
    layout->addWidget(memo);
    auto* close = new QPushButton(QStringLiteral("Zamknij"), this);
    close->setObjectName(QStringLiteral("Button1"));
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, 200);
}

// ---- welcome window

Tform_OdAutora::Tform_OdAutora(QWidget* Parent) : QWidget(Parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("form_OdAutora"));
    setWindowTitle(QStringLiteral("Od autora"));
    // This is a plain QWidget with a dialog flag, not a QDialog, so closing on Escape has to be
    // added explicitly.
    CloseOnEscape(this);
    // Closing destroys the object, even if it was never shown, so pointers handed out by
    // StartOdAutora or ShowOdAutora end with it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    Frame_HTML1 = new TFrame_HTML(this);
    Frame_HTML1->setObjectName(QStringLiteral("Frame_HTML1"));
    Frame_HTML1->SetNoToolbar(true);
    // The height of 330 also serves as a mark: Loaded compares the maximum height with it to tell
    // whether the borderless layout was applied. Change both places together.
    Frame_HTML1->setFixedHeight(330);
    // The frame calls this before its own link handling, so linkClicked decides first and can stop
    // the frame by setting Handled.
    Frame_HTML1->OnLink = [this](const QString& Link, bool& Handled) { linkClicked(Link, Handled); };
    layout->addWidget(Frame_HTML1);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 4, 10, 0);
    c_NoStart = new QCheckBox(QStringLiteral("Nie otwieraj tego okna przy starcie."), this);
    c_NoStart->setObjectName(QStringLiteral("c_NoStart"));
    row->addWidget(c_NoStart);
    row->addStretch(1);
    OKBtn = new QPushButton(QStringLiteral("&Zamknij"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    row->addWidget(OKBtn);
    layout->addLayout(row);
    connect(OKBtn, &QPushButton::clicked, this, &QWidget::close);
    // no dialog, so no default button: Enter closes the window as "Zamknij" does
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* enter = new QShortcut(key, this);
        enter->setContext(Qt::WindowShortcut);
        connect(enter, &QShortcut::activated, this, &QWidget::close);
    }
    // Used only for pages marked AllVisible: Loaded starts it, and the window comes to the front
    // 250 ms later.
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(250);
    connect(Timer1, &QTimer::timeout, this, [this] { ShowInFront(this); });
    setFixedSize(627, 422);
}

Tform_OdAutora::~Tform_OdAutora()
{
    // Clears the global as soon as destruction begins, before the base destructors run. The
    // comparison keeps a window that is not the registered one from wiping the pointer to another.
    if (g_odAutora == this)
        g_odAutora = nullptr;
}

// The archive in which links without an archive of their own are looked up: the in-memory one when
// present, else the general text archive. It is asked again at each call, not remembered.
QString Tform_OdAutora::archiveName() const
{
    return GetMemFile(QStringLiteral("odAutora.hta")) ? QStringLiteral("odAutora.hta") : QStringLiteral("teksty.hta");
}

// Call once per window, after construction: a second call would connect the check box again. Three
// cases follow from the in-memory archive: absent, the general archive's page is shown; 11 bytes
// or more, the archive is opened; 10 bytes or fewer, nothing is loaded and the start-up decision
// does not show the window.
void Tform_OdAutora::Loaded()
{
    QIODevice* s = GetMemFile(QStringLiteral("odAutora.hta"));
    const qint64 size = s ? s->size() : 0;
    // Reset before the try block, so an archive that fails to open leaves the normal start-up path
    // in force.
    AllVisible = false;
    try {
        if (s && size >= 11) {
            Frame_HTML1->OpenDocument(QStringLiteral("odAutora.hta"), QStringLiteral("odAutora.htm"), QString());
            const tHTAFile* archive = Frame_HTML1->Archive();
            // The mere presence of this member switches to a borderless window without check box
            // and button, sized to its page. Its content is not read here.
            if (archive && archive->HasMember(QStringLiteral("NoFrame.txt"))) {
                c_NoStart->hide();
                OKBtn->hide();
                setWindowFlag(Qt::FramelessWindowHint, true);
                // setFixedHeight in the constructor set both limits, so both must be lifted before
                // the frame can follow the page size.
                Frame_HTML1->setMinimumHeight(0);
                Frame_HTML1->setMaximumHeight(QWIDGETSIZE_MAX);
                layout()->setContentsMargins(0, 0, 0, 0);
                QTextBrowser* viewer = Frame_HTML1->Viewer();
                viewer->setFrameShape(QFrame::NoFrame);
                viewer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                viewer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                viewer->document()->setDocumentMargin(0);
                Frame_HTML1->SetNoSelect(true);
                viewer->reload();
                QTextDocument* document = viewer->document();
                // idealWidth is the width the laid-out text really uses. Making it the text width
                // removes the empty strip on the right before the size is measured.
                document->setTextWidth(document->idealWidth());
                const QSizeF page = document->size();
                // Fractions are cut off and 6 pixels are added to the height: a page of 400.6 by
                // 250.9 gives a window of 400 by 256. This replaces the constructor's fixed size.
                setFixedSize(int(page.width()), int(page.height()) + 6);
            }
            AllVisible = archive && archive->HasMember(QStringLiteral("AllVisible.txt"));
        } else if (!s) {
            Frame_HTML1->OpenDocument(QStringLiteral("teksty.hta"), QStringLiteral("odAutora.htm"), QString());
        }
    } catch (const std::exception&) {
        // A damaged welcome page leaves the window empty; it never stops the start.
    }
    // Only the bordered layout still has a maximum height of 330 here; the borderless one raised
    // it. Without "cele.htm" in memory the frame grows to 358.
    if (!GetMemFile(QStringLiteral("cele.htm")) && Frame_HTML1->maximumHeight() == 330)
        Frame_HTML1->setFixedHeight(330 + 28);
    const QVariant check = ApliParams() ? ApliParams()->GetSectionValue(kParams, kOdAutoraCheck) : QVariant();
    // The state is restored before the signal is connected below, so loading it does not write it
    // back to the settings.
    c_NoStart->setChecked(check.isValid() && check.toBool());
    connect(c_NoStart, &QCheckBox::toggled, this, [](bool Checked) {
        if (TApliParams* params = ApliParams())
            params->SetSectionValue(kParams, kOdAutoraCheck, Checked);
    });
    // Skipped when ShowOdAutora has set the flag beforehand, because that function shows the
    // window itself.
    if (!g_odAutoraStarted) {
        TooSmall = s && size <= 10;
        if (AllVisible) {
            // Marks the window as expected during the timer's delay, so OdAutoraWaiting already
            // answers true. This branch does not look at the check box.
            ShowPending = true;
            Timer1->start();
        } else {
            // A ticked box gives message 1 (close unseen) and takes precedence over the size test;
            // otherwise an archive that is not too small, or none at all, gives message 2 (show).
            // An unticked box with a 10-byte archive assigns neither.
            if (c_NoStart->isChecked())
                StartMessage = 1;
            else if (!TooSmall)
                StartMessage = 2;
            ShowPending = StartMessage == 2;
            // Queued, so it runs from the event loop after StartOdAutora has returned the pointer.
            // With the window as context, the call is dropped if the window is deleted first.
            if (StartMessage)
                QMetaObject::invokeMethod(this, [this, m = StartMessage] { HandleStartMessage(m); }, Qt::QueuedConnection);
        }
    }
    g_odAutoraStarted = true;
}

void Tform_OdAutora::showEvent(QShowEvent* Event)
{
    // The wait is over however the window came to be shown; from here OdAutoraWaiting relies on
    // isVisible.
    ShowPending = false;
    QWidget::showEvent(Event);
}

void Tform_OdAutora::HandleStartMessage(int WParam)
{
    if (WParam == 1)
        close();
    else if (WParam == 2)
        ShowOnItsOwn(this); // at start a window of its own, beside the document window
}

// Tries a link in order: the window's own close command, the frame's handling of desktop and
// command links, then pages. Leaving Handled untouched lets the frame follow the link inside this
// window.
void Tform_OdAutora::linkClicked(const QString& Link, bool& Handled)
{
    // Tested before HandleLink so that this window, not the command registry, acts on it. Case and
    // surrounding blanks do not matter.
    if (Link.trimmed().toLower() == QLatin1String("cmd:close")) {
        close();
        Handled = true;
        return;
    }
    if (Frame_HTML1->HandleLink(Link)) {
        Handled = true;
        return;
    }
    const THelpLink link = ClassifyHelpLink(Link);
    // Putting the archive name in front makes the test below fail for a page of a named archive:
    // "teksty.hta/odAutora.htm" is cut to "teksty.hta/o", so it opens in the help window. A bare
    // "odAutora.htm" is exactly 12 characters and matches.
    const QString page = link.Kind == THelpLinkKind::Archive ? link.ArchiveName + QLatin1Char('/') + link.Page : link.Page;
    if (page.left(12).toUpper() == QLatin1String("ODAUTORA.HTM"))
        return; // the welcome page itself is followed inside the window
    Handled = true;
    if (link.Kind == THelpLinkKind::Archive)
        ShowHTMLHelpOrTell(this, link.ArchiveName, link.Page, link.Anchor);
    else
        ShowHTMLHelpOrTell(this, archiveName(), link.Page, link.Anchor);
}

// Creates the window hidden, or returns the open one; Loaded has then scheduled whether it will
// appear. The pointer may be short-lived: with the box ticked, the queued message closes and
// deletes the window.
Tform_OdAutora* StartOdAutora()
{
    if (!g_odAutora) {
        g_odAutora = new Tform_OdAutora;
        g_odAutora->Loaded();
    }
    return g_odAutora;
}

// Shows the window on request even when the start-up box is ticked. An open one is reused and
// brought forward.
Tform_OdAutora* ShowOdAutora()
{
    if (!g_odAutora) {
        // On demand the start-up decision is not taken (again).
        g_odAutoraStarted = true;
        g_odAutora = new Tform_OdAutora;
        g_odAutora->Loaded();
    }
    ShowInFront(g_odAutora);
    return g_odAutora;
}

Tform_OdAutora* OdAutoraWindow()
{
    return g_odAutora;
}

// True from the decision to show the window until it is closed, which covers the gap before it
// becomes visible. False when the window is absent or was left hidden.
bool OdAutoraWaiting()
{
    return g_odAutora && (g_odAutora->ShowPending || g_odAutora->isVisible());
}

// Lets the next window that is loaded take the start-up decision again. A window that already
// exists is not affected.
void ResetOdAutoraStarted()
{
    g_odAutoraStarted = false;
}

// ---- tips

TForm_Tips::TForm_Tips(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form_Tips"));
    setWindowTitle(QStringLiteral("Czy wiesz, że ... ?"));
    setAttribute(Qt::WA_DeleteOnClose);
    CloseOnEscape(this);
    resize(514, 544);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    HTMLFrame = new TFrame_HTML(this);
    HTMLFrame->setObjectName(QStringLiteral("HTMLFrame"));
    layout->addWidget(HTMLFrame);
    HTMLFrame->buttonPrint->hide();
    HTMLFrame->buttonFind->hide();
    HTMLFrame->buttonPowieksz->hide();
    HTMLFrame->buttonPomniejsz->hide();
    HTMLFrame->SetNoSelect(true);
    HTMLFrame->SetNoPrint(true);
    QTextBrowser* viewer = HTMLFrame->Viewer();
    viewer->setStyleSheet(QStringLiteral("QTextBrowser { background: palette(button); border: none; }"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(12);
    viewer->document()->setDefaultFont(font);
    // The page buttons page through the tips, not through the viewer's history.
    HTMLFrame->buttonPrev->disconnect();
    HTMLFrame->buttonNext->disconnect();
    connect(HTMLFrame->buttonPrev, &QToolButton::clicked, this, &TForm_Tips::PrevTip);
    connect(HTMLFrame->buttonNext, &QToolButton::clicked, this, &TForm_Tips::NextTip);
    const QList<QAction*> actions = HTMLFrame->PopupMenu1->actions();
    // Relies on the first two menu entries being back and next, in that order. Reordering the
    // frame's menu would attach the tip paging to the wrong entries.
    if (actions.size() >= 2) {
        actions[0]->disconnect();
        actions[1]->disconnect();
        connect(actions[0], &QAction::triggered, this, &TForm_Tips::PrevTip);
        connect(actions[1], &QAction::triggered, this, &TForm_Tips::NextTip);
    }
    connect(HTMLFrame->RxSpeedButton1, &QToolButton::clicked, this, &QWidget::close);
    // Each page change and history change restores the paging buttons, because tips wrap around
    // and both directions stay usable even at the ends of the viewer's history.
    connect(viewer, &QTextBrowser::sourceChanged, this, &TForm_Tips::enablePageButtons);
    connect(viewer, &QTextBrowser::historyChanged, this, &TForm_Tips::enablePageButtons);
}

TForm_Tips::~TForm_Tips()
{
    if (g_tips == this)
        g_tips = nullptr;
}

// The list is rebuilt from the archive's index at each call and keeps its order. Only names ending
// in ".htm" count, so ".html" is left out; names differing only in case are listed once. Without
// an open archive it is empty.
QStringList TForm_Tips::TipPages() const
{
    QStringList pages;
    const tHTAFile* archive = HTMLFrame->Archive();
    if (!archive)
        return pages;
    for (const QString& line : archive->Index) {
        const QString name = ExtractNamePart(line);
        if (name.toLower().endsWith(QLatin1String(".htm")) && !pages.contains(name, Qt::CaseInsensitive))
            pages << name;
    }
    return pages;
}

void TForm_Tips::ShowFirstTip()
{
    try {
        // The tips come from the archive the frame opens (a file beside the program or a
        // package's in-memory archive before the embedded one), so the pick is made there.
        HTMLFrame->OpenArchive(QStringLiteral("czyWiesz.hta"));
        const QStringList pages = TipPages();
        // An archive that lists no pages still gets one attempt, with "index.htm"; a missing page
        // then ends in the message below.
        QString first = pages.isEmpty() ? QStringLiteral("index.htm") : pages.constFirst();
        // At least two pages are needed, so that the bound passed to the draw is not zero. With
        // five pages the bound is 4 and the pick falls on indexes 0 to 3.
        if (pages.size() > 1) {
            RandomSource().Seed(quint32(Now().toMSecsSinceEpoch()));
            // The last tip is never the first one shown.
            first = pages[int(RandomSource().Bounded(quint32(pages.size() - 1)))];
        }
        HTMLFrame->ShowPage(first);
    } catch (const EQelError& e) {
        ShowMessageBox(e.message(), QStringLiteral("Informacja"), MB::ICONINFORMATION);
    }
    // Runs after a failure too, so the buttons can still be used to try another tip.
    enablePageButtons();
}

void TForm_Tips::NextTip()
{
    const QStringList pages = TipPages();
    if (pages.isEmpty())
        return;
    const qsizetype at = indexOfPage(pages, HTMLFrame->CurrentPage());
    // The remainder wraps from the last tip to the first: at index 4 of 5, (4 + 1) % 5 gives 0. A
    // current page that is not in the list leads to the first tip.
    const QString next = at < 0 ? pages.constFirst() : pages[(at + 1) % pages.size()];
    try {
        HTMLFrame->ShowPage(next);
    } catch (const std::exception&) {
        // a tip that cannot be shown leaves the current one in view
    }
    enablePageButtons();
}

void TForm_Tips::PrevTip()
{
    const QStringList pages = TipPages();
    if (pages.isEmpty())
        return;
    const qsizetype at = indexOfPage(pages, HTMLFrame->CurrentPage());
    // The size is added first so the left side never goes negative: at index 0 of 5, (0 + 5 - 1) %
    // 5 gives 4, the last tip. An unlisted current page also leads to the last one.
    const QString prev = at < 0 ? pages.constLast() : pages[(at + pages.size() - 1) % pages.size()];
    try {
        HTMLFrame->ShowPage(prev);
    } catch (const std::exception&) {
        // a tip that cannot be shown leaves the current one in view
    }
    enablePageButtons();
}

// Enables the buttons at once and again from the event loop. The second pass comes after the other
// handlers of the same signal, so it prevails even if one of them disables the buttons in the
// meantime.
void TForm_Tips::enablePageButtons()
{
    HTMLFrame->buttonPrev->setEnabled(true);
    HTMLFrame->buttonNext->setEnabled(true);
    QMetaObject::invokeMethod(this, [this] {
        HTMLFrame->buttonPrev->setEnabled(true);
        HTMLFrame->buttonNext->setEnabled(true);
        for (QAction* a : HTMLFrame->PopupMenu1->actions())
            a->setEnabled(true);
    }, Qt::QueuedConnection);
}

void TForm_Tips::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    if (!m_started) {
        // Set before the tip is loaded: a failure opens a message box, and a show event arriving
        // meanwhile must not start a second load. Later shows keep the current tip.
        m_started = true;
        ShowFirstTip();
    }
}

void TForm_Tips::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    enablePageButtons();
}

// An open window is only brought forward and keeps its tip. A new one has no parent and picks its
// first tip on its first show event.
TForm_Tips* ShowTips()
{
    if (!g_tips)
        g_tips = new TForm_Tips;
    ShowInFront(g_tips);
    return g_tips;
}

TForm_Tips* TipsWindow()
{
    return g_tips;
}

void DoneHelpWindows()
{
    // Deleted directly rather than closed, because closing only defers the deletion to an event
    // loop that may not run again. When a window is not open, data() is null and the delete does
    // nothing.
    delete g_odAutora.data();
    delete g_tips.data();
    delete HTMLWindow();
    CloseAllHTMLWindows();
    FreeRaport();
}
