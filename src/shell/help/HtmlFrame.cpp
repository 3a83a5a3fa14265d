/*
 * Shows help pages in a text browser with a toolbar, reading them from an archive, memory, a
 * folder or the program's resources. OpenDocument and ShowText choose the source and end in
 * ShowPage, which checks the page and gives the viewer an hta: address. The viewer asks for that
 * page and its images through loadResource, which calls ServeDocument. Clicked links go to
 * anchorClicked and from there to the owner's hooks, HandleLink or ShowPage. The archive, its
 * source and the text flag are shared state: they decide where bytes come from and whether links
 * may run program commands.
 */
#include "HtmlFrame.h"

#include "base/BoundedAsk.h"
#include "base/Cp1250.h"
#include "base/HTAFile.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Resources.h"
#include "base/Seams.h"
#include "base/ZQF.h"
#include "base/gui/WindowRoutines.h"
#include "base/gui/print/PrintSupport.h"
#include "sets/HandleException.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kNotFound = QStringLiteral("Nie odnaleziono danych %1.");

// A stream that begins with FF FF FF "ZQF" holds its document as the container's first entry.
QByteArray unwrapZqf(const QByteArray& Bytes)
{
    if (!Bytes.startsWith(QByteArray("\xFF\xFF\xFFZQF", 6)))
        return Bytes;
    // QBuffer wants a pointer to a byte array it may change, so it gets a copy of the constant
    // input.
    QByteArray copy = Bytes;
    QBuffer source(&copy);
    source.open(QIODevice::ReadOnly);
    auto container = TZQFFile::CreateFromStream(&source, false);
    QByteArray out;
    QBuffer dest(&out);
    dest.open(QIODevice::WriteOnly);
    QString entry;
    container->ReadNext(&dest, entry);
    return out;
}

QString decodePage(const QByteArray& Bytes)
{
    // The byte order mark wins over a charset in the page, and its three bytes are cut off so that
    // they do not show up as a character.
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(Bytes.mid(3));
    // Only the first 1024 bytes are searched, in lower case so that UTF-8 and utf-8 both match. A
    // page that declares nothing there is read as code page 1250.
    const QByteArray head = Bytes.left(1024).toLower();
    if (head.contains("charset=utf-8") || head.contains("charset=\"utf-8\""))
        return QString::fromUtf8(Bytes);
    return Cp1250ToWide(Bytes);
}

// Builds the viewer's address for a page: dir\page.htm#part becomes hta:/dir/page.htm#part. With
// forward slashes and a rooted path, Qt can resolve relative links and images against it.
QUrl pageUrl(const QString& Page)
{
    QUrl url;
    url.setScheme(QStringLiteral("hta"));
    QString doc = GetUrlDocument(Page);
    doc.replace(QLatin1Char('\\'), QLatin1Char('/'));
    url.setPath(QLatin1Char('/') + doc);
    const QString anchor = GetUrlAnchor(Page);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

// The way back from pageUrl: hta:/dir/page.htm#part gives dir/page.htm, since the path does not
// contain the fragment.
QString urlMember(const QUrl& Url)
{
    QString path = Url.path();
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return path;
}

QToolButton* toolButton(QWidget* Parent, const QString& Text, const QString& Hint)
{
    auto* b = new QToolButton(Parent);
    b->setText(Text);
    b->setToolTip(Hint);
    b->setAutoRaise(true);
    b->setFixedHeight(25);
    b->setMinimumWidth(28);
    return b;
}

} // namespace

THtmlBrowser::THtmlBrowser(TFrame_HTML* Frame, QWidget* Parent) : QTextBrowser(Parent), m_frame(Frame) {}

QVariant THtmlBrowser::loadResource(int Type, const QUrl& Name)
{
    // Only the frame's own pages are served: nothing is fetched from the network or from
    // arbitrary files.
    if (Name.scheme().compare(QLatin1String("hta"), Qt::CaseInsensitive) != 0 && !Name.isRelative())
        return {};
    const QByteArray bytes = m_frame->ServeDocument(urlMember(Name));
    if (bytes.isEmpty())
        return {};
    // Pages and style sheets go back as decoded strings, so Qt does not guess their encoding.
    // Images and other types stay raw bytes.
    switch (Type) {
    case QTextDocument::HtmlResource:
    case QTextDocument::StyleSheetResource:
        return decodePage(bytes);
    default:
        return bytes;
    }
}

TFrame_HTML::TFrame_HTML(QWidget* Parent) : QWidget(Parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_panel->setFixedHeight(29);
    auto* bar = new QHBoxLayout(m_panel);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(1);
    buttonPrev = toolButton(m_panel, QStringLiteral("◀"), QStringLiteral("Poprzednia"));
    buttonNext = toolButton(m_panel, QStringLiteral("▶"), QStringLiteral("Następna"));
    buttonFind = toolButton(m_panel, QStringLiteral("Szukaj"), QStringLiteral("Szukanie tekstu na widocznej stronie"));
    buttonPowieksz = toolButton(m_panel, QStringLiteral("A+"), QStringLiteral("Powiększenie czcionek"));
    buttonPomniejsz = toolButton(m_panel, QStringLiteral("A−"), QStringLiteral("Pomniejszenie czcionek"));
    buttonPrint = toolButton(m_panel, QStringLiteral("Drukuj"), QStringLiteral("Drukowanie tekstu"));
    RxSpeedButton1 = toolButton(m_panel, QStringLiteral("✕"), QStringLiteral("Zamknięcie okienka"));
    for (QToolButton* b : {buttonPrev, buttonNext, buttonFind, buttonPowieksz, buttonPomniejsz, buttonPrint})
        bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(RxSpeedButton1);
    layout->addWidget(m_panel);

    m_viewer = new THtmlBrowser(this, this);
    m_viewer->setObjectName(QStringLiteral("Viewer1"));
    // With this off a click is only reported, and anchorClicked decides. Otherwise the browser
    // would load the target itself, past the hooks and the checks in ShowPage.
    m_viewer->setOpenLinks(false);
    m_viewer->setOpenExternalLinks(false);
    m_viewer->setContextMenuPolicy(Qt::CustomContextMenu);
    m_viewer->setStyleSheet(QStringLiteral("QTextBrowser { background: white; }"));
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(12);
    m_viewer->document()->setDefaultFont(font);
    layout->addWidget(m_viewer, 1);

    PopupMenu1 = new QMenu(this);
    m_prevAction = PopupMenu1->addAction(QStringLiteral("< Poprzednia strona"), m_viewer, &QTextBrowser::backward);
    m_nextAction = PopupMenu1->addAction(QStringLiteral("Następna strona >"), m_viewer, &QTextBrowser::forward);
    PopupMenu1->addSeparator();
    m_copyAction = PopupMenu1->addAction(QStringLiteral("Kopiuj tekst"), this, &TFrame_HTML::CopySelection);
    PopupMenu1->addAction(QStringLiteral("Szukaj tekst"), this, &TFrame_HTML::showFindDialog);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Powiększ"), this, [this] { Zoom(3); });
    PopupMenu1->addAction(QStringLiteral("Pomniejsz"), this, [this] { Zoom(-3); });
    m_printSeparator = PopupMenu1->addSeparator();
    m_printAction = PopupMenu1->addAction(QStringLiteral("Drukuj"), this, &TFrame_HTML::Print);

    connect(buttonPrev, &QToolButton::clicked, m_viewer, &QTextBrowser::backward);
    connect(buttonNext, &QToolButton::clicked, m_viewer, &QTextBrowser::forward);
    connect(buttonFind, &QToolButton::clicked, this, &TFrame_HTML::showFindDialog);
    connect(buttonPowieksz, &QToolButton::clicked, this, [this] { Zoom(3); });
    connect(buttonPomniejsz, &QToolButton::clicked, this, [this] { Zoom(-3); });
    connect(buttonPrint, &QToolButton::clicked, this, &TFrame_HTML::Print);
    connect(m_viewer, &QTextBrowser::backwardAvailable, buttonPrev, &QWidget::setEnabled);
    connect(m_viewer, &QTextBrowser::forwardAvailable, buttonNext, &QWidget::setEnabled);
    connect(m_viewer, &QTextBrowser::anchorClicked, this, &TFrame_HTML::anchorClicked);
    // Back and forward act on the viewer directly and do not pass through ShowPage, so the buttons
    // and the window title are brought up to date here.
    connect(m_viewer, &QTextBrowser::sourceChanged, this, [this] {
        UpdateButtons(true);
        emit titleChanged(GetDocumentTitle());
    });
    connect(m_viewer, &QWidget::customContextMenuRequested, this, &TFrame_HTML::popup);
    auto* find = new QShortcut(QKeySequence::Find, this, this, &TFrame_HTML::showFindDialog);
    // The focus is usually in the viewer, a child of the frame, so the shortcut must cover
    // children. It stays limited to this frame, so frames in other windows do not compete for the
    // same keys.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    auto* copy = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert), this, this, &TFrame_HTML::CopySelection);
    copy->setContext(Qt::WidgetWithChildrenShortcut);
    UpdateButtons(false);
}

TFrame_HTML::~TFrame_HTML()
{
    // The memory file made by ShowText is this frame's to release.
    if (!m_tempPageName.isEmpty())
        ReleaseMemFile(m_tempPageName);
}

void TFrame_HTML::SetNoToolbar(bool Value)
{
    m_panel->setVisible(!Value);
}

bool TFrame_HTML::NoToolbar() const
{
    // isHidden tells whether the panel was hidden on purpose. isVisible would also be false while
    // the whole window is not yet shown.
    return m_panel->isHidden();
}

// Opens a page of an archive, or a plain file when Page is empty. For a plain file the folder
// becomes the base folder and the bare name the page: C:/help/a.html gives C:/help/ and a.html, so
// images beside it are found. With Page given, a FileName that is no archive is not used. The
// result is true or an exception.
bool TFrame_HTML::OpenDocument(const QString& FileName, const QString& Page, const QString& Anchor)
{
    // Ends the text mode that ShowText sets, in which links run no commands.
    m_showingText = false;
    const bool isArchive = QFileInfo(FileName).suffix().compare(QLatin1String("hta"), Qt::CaseInsensitive) == 0;
    try {
        OpenArchive(isArchive ? FileName : QString());
    } catch (...) {
        OpenArchive(QString());
        throw;
    }
    QString page = Page;
    if (!FileName.isEmpty() && page.isEmpty()) {
        if (isArchive) {
            // The archive's own start page: the member named like the archive, else index.htm.
            const QString base = QFileInfo(FileName).completeBaseName();
            // For Help.hta the order is Help.htm, Help.html, index.htm. The last is not looked up
            // here; if it is missing, ShowPage raises the error.
            page = QStringLiteral("index.htm");
            for (const QString& candidate : {base + QStringLiteral(".htm"), base + QStringLiteral(".html")})
                if (m_archive && m_archive->HasMember(candidate)) {
                    page = candidate;
                    break;
                }
        } else {
            SetBaseFolder(QFileInfo(FileName).absolutePath());
            page = QFileInfo(FileName).fileName();
        }
    }
    ShowPage(Anchor.isEmpty() ? page : page + QLatin1Char('#') + Anchor);
    return true;
}

void TFrame_HTML::OpenArchive(const QString& Name)
{
    // Asking for the current archive again keeps it loaded, together with the viewer's history.
    if (Name == m_archiveName)
        return;
    // The history holds page names only, which would be looked up in the new archive, so it must
    // not survive the change.
    m_viewer->clearHistory();
    // Tells ShowPage that an equal page address may now mean other content.
    m_reloadPending = true;
    m_archiveName = Name;
    m_archiveSource = THelpSource::None;
    if (Name.isEmpty()) {
        m_archive.reset();
        return;
    }
    if (!m_archive)
        m_archive = std::make_unique<tHTAFile>();
    try {
        m_archiveSource = LoadHelpArchive(*m_archive, Name);
    } catch (...) {
        m_archive->Clear();
        m_archiveName.clear();
        throw;
    }
}

void TFrame_HTML::ShowPage(const QString& Page)
{
    // The page is checked before the viewer is touched, because ServeDocument hides errors from
    // the viewer and a missing page would just come up blank. An exception here reaches the caller
    // and leaves the old page standing. From an archive the page is extracted for that check
    // alone; the viewer extracts it again.
    const QString document = GetUrlDocument(Page);
    if (!document.isEmpty()) {
        if (!IsSafeMemberName(document))
            throw EQelError(kNotFound.arg(document));
        if (m_archive) {
            // An archive no source holds has no pages; a missing member is the caller's to
            // know (field help tries its next page).
            if (m_archiveSource == THelpSource::None)
                throw EQelError(kNotFound.arg(m_archiveName));
            (void)m_archive->Extract(document);
        } else if (ServeDocument(document).isEmpty()) {
            throw EQelError(kNotFound.arg(document));
        }
    }
    // Without a document part only the anchor is passed, which moves within the page being shown.
    const QUrl url = document.isEmpty() ? QUrl(QLatin1Char('#') + GetUrlAnchor(Page)) : pageUrl(Page);
    // Must be read before setSource replaces it. If one archive shows index.htm and another opens
    // its own, both addresses are hta:/index.htm and Qt would take the page as already loaded.
    const QUrl before = m_viewer->source();
    m_viewer->setSource(url);
    // The same page name in another archive (or a new text) must be read again.
    if (m_reloadPending && !document.isEmpty()
        && before.adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment))
        m_viewer->reload();
    m_reloadPending = false;
    if (m_archive)
        m_currentPage = Page;
    UpdateButtons(true);
}

bool TFrame_HTML::ShowText(const QString& Text, const QString& Anchor)
{
    // Comes first, because ServeDocument looks in memory files only when no archive is set.
    OpenArchive(QString());
    if (!m_tempPageName.isEmpty())
        ReleaseMemFile(m_tempPageName);
    // A new name for each text gives a new address, so the viewer does not mistake the text for
    // the one before.
    m_tempPageName = MakeUniqueId() + QStringLiteral(".htm");
    QString text = Text;
    // Everything is first brought to LF and then to CRLF. Replacing LF directly would turn an
    // existing CRLF into CR CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QByteArray bytes = ToCp1250Html(text);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    PutMemFile(m_tempPageName, buffer);
    // Set before the page is shown, so CommandsAllowed already refuses commands when its links can
    // be clicked.
    m_showingText = true;
    m_reloadPending = true;
    ShowPage(Anchor.isEmpty() ? m_tempPageName : m_tempPageName + QLatin1Char('#') + Anchor);
    return true;
}

void TFrame_HTML::SetNoSelect(bool Value)
{
    m_noSelect = Value;
    m_copyAction->setVisible(!Value);
    // Links stay usable by mouse and keyboard; only the selecting of text is taken away.
    m_viewer->setTextInteractionFlags(Value ? Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard
                                            : Qt::TextBrowserInteraction);
}

void TFrame_HTML::SetNoPrint(bool Value)
{
    // The flag is kept besides hiding the controls, because PrintHTMLWindow calls Print without
    // them.
    m_noPrint = Value;
    m_printAction->setVisible(!Value);
    m_printSeparator->setVisible(!Value);
    buttonPrint->setVisible(!Value);
}

void TFrame_HTML::SetBaseFolder(const QString& Folder)
{
    // An empty folder stays empty and means that no folder is searched. Otherwise the value ends
    // in a slash, so ServeDocument can append a name directly: C:/help becomes C:/help/.
    m_baseFolder = Folder.isEmpty() || Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
}

void TFrame_HTML::CopySelection()
{
    const QTextCursor cursor = m_viewer->textCursor();
    // The flag is tested here too, since the keyboard shortcut still arrives when the menu item is
    // hidden.
    if (!m_noSelect && cursor.hasSelection()) {
        QGuiApplication::clipboard()->setText(cursor.selection().toPlainText());
        return;
    }
    ShowMessageBox(QStringLiteral("Zaznacz tekst do zapamiętania w schowku."), QStringLiteral("Informacja"),
                   MB::ICONINFORMATION);
}

QString TFrame_HTML::GetDocumentTitle() const
{
    return m_viewer->documentTitle();
}

void TFrame_HTML::UpdateButtons(bool Enabled)
{
    // Printing and searching need a loaded page, while the arrows depend on the viewer's history.
    const bool hasDocument = Enabled && !m_viewer->source().isEmpty();
    buttonNext->setEnabled(Enabled && m_viewer->isForwardAvailable());
    buttonPrev->setEnabled(Enabled && m_viewer->isBackwardAvailable());
    buttonPrint->setEnabled(hasDocument);
    buttonFind->setEnabled(hasDocument);
}

// Finds the bytes of a page, image or style sheet. An open archive is the sole source; without one
// the order is memory file, base folder, program resource. An empty result stands for a refused
// name, a failure or an empty document alike, and ShowPage turns it into its "not found" message.
QByteArray TFrame_HTML::ServeDocument(const QString& URL)
{
    // Called from inside the viewer: nothing may escape, a page that cannot be read is empty.
    try {
        QString name = GetUrlDocument(URL);
        if (name.isEmpty() || !IsSafeMemberName(name))
            return {};
        QByteArray bytes;
        if (m_archive) {
            bytes = m_archive->Extract(name);
        } else if (QIODevice* mem = GetMemFile(name)) {
            bytes = mem->readAll();
        } else {
            bool found = false;
            if (!m_baseFolder.isEmpty()) {
                const QFileInfo file(m_baseFolder + name);
                // Canonical paths have links and dot segments resolved, so the comparison sees
                // where the file really lies. The added slash matters: /help2/a.htm begins with
                // /help but not with /help/. A file that does not exist has an empty canonical
                // path and fails the test.
                const QString base = QFileInfo(m_baseFolder).canonicalFilePath();
                const QString path = file.canonicalFilePath();
                if (file.isFile() && !base.isEmpty() && path.startsWith(base + QLatin1Char('/'))) {
                    QFile f(path);
                    if (f.open(QIODevice::ReadOnly)) {
                        bytes = f.readAll();
                        found = true;
                    }
                }
            }
            // Goes by the flag and not by the bytes, so an empty file in the folder is not
            // replaced by a resource of the same name.
            if (!found) {
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                LoadRCDataStream(name, buffer);
            }
        }
        // Unwrapping comes last and so applies to each of the sources; bytes without the
        // container's mark pass unchanged.
        return unwrapZqf(bytes);
    } catch (const std::exception&) {
        return {};
    }
}

// Commands run only from an archive that came from the program's resources or was found as a
// program file, and not while a text from ShowText is on display.
bool TFrame_HTML::CommandsAllowed() const
{
    return !m_showingText && m_archive
        && (m_archiveSource == THelpSource::Resource || m_archiveSource == THelpSource::ProgramFile);
}

// Returns true when nothing is left to do for the link, and false for pages and archives, which
// anchorClicked opens.
bool TFrame_HTML::HandleLink(const QString& Link)
{
    const THelpLink link = ClassifyHelpLink(Link);
    switch (link.Kind) {
    case THelpLinkKind::Shell: {
        TWaitCursor wait;
        ShellOpen(link.Url.trimmed());
        return true;
    }
    case THelpLinkKind::Command:
        // A command that is not allowed or not registered does nothing, and the link still counts
        // as handled, so it is not tried as a page afterwards.
        if (CommandsAllowed()) {
            if (THTMLCommandProc proc = FindHTMLCommand(link.CommandName)) {
                try {
                    proc(this, link.Args);
                } catch (const EQelError& e) {
                    ShowMessageBox(e.message(), QStringLiteral("Błąd"), MB::ICONERROR);
                } catch (const EAbort&) {
                    // an abort is the command's own way to stop; it has said what it had to
                }
            }
        }
        return true;
    case THelpLinkKind::Refused:
        return true;
    case THelpLinkKind::Internal:
    case THelpLinkKind::Archive:
        return false;
    }
    return true;
}

// The order matters: OnLink may claim the click first, then HandleLink takes desktop links,
// commands and refused links, and what remains is an archive or a page.
void TFrame_HTML::anchorClicked(const QUrl& Url)
{
    const QString text = Url.toString();
    bool handled = false;
    if (OnLink)
        OnLink(text, handled);
    if (handled || HandleLink(text))
        return;
    const THelpLink link = ClassifyHelpLink(text);
    try {
        if (link.Kind == THelpLinkKind::Archive) {
            // Opening another archive is left to the owner, which may use another window; without
            // the hook the click does nothing.
            if (OnUnhandledLink)
                OnUnhandledLink(link);
            return;
        }
        // A link within the page just scrolls, so it adds no step to the history.
        if (link.Page.isEmpty()) {
            m_viewer->scrollToAnchor(link.Anchor);
            return;
        }
        ShowPage(link.Anchor.isEmpty() ? link.Page : link.Page + QLatin1Char('#') + link.Anchor);
    } catch (const EQelError& e) {
        ShowMessageBox(e.message(), QStringLiteral("Informacja"), MB::ICONINFORMATION);
    }
}

bool TFrame_HTML::FindText(const QString& Text, bool MatchCase)
{
    if (Text.isEmpty())
        return false;
    // Qt searches onward from the cursor and selects the hit, so repeating the call finds the next
    // one. It does not wrap round, so after the last hit the message appears.
    if (m_viewer->find(Text, MatchCase ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags()))
        return true;
    ShowMessageBox(QStringLiteral("Nie znaleziono tekstu %1!").arg(Text), QStringLiteral("Informacja"),
                   MB::ICONINFORMATION);
    return false;
}

void TFrame_HTML::showFindDialog()
{
    // The menu item and the shortcut also lead here, and they are not disabled together with the
    // button.
    if (!buttonFind->isEnabled())
        return;
    // Created once and then found again by its object name, so the last search text and the case
    // setting are kept.
    auto* dialog = findChild<QDialog*>(QStringLiteral("FindDialog1"));
    if (!dialog) {
        dialog = new QDialog(this);
        dialog->setObjectName(QStringLiteral("FindDialog1"));
        dialog->setWindowTitle(QStringLiteral("Znajdź"));
        auto* layout = new QVBoxLayout(dialog);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Znajdź:"), dialog));
        auto* edit = new QLineEdit(dialog);
        edit->setObjectName(QStringLiteral("FindText"));
        row->addWidget(edit, 1);
        layout->addLayout(row);
        auto* matchCase = new QCheckBox(QStringLiteral("Uwzględniaj wielkość liter"), dialog);
        matchCase->setObjectName(QStringLiteral("MatchCase"));
        layout->addWidget(matchCase);
        auto* buttons = new QDialogButtonBox(dialog);
        QPushButton* next = buttons->addButton(QStringLiteral("Znajdź następny"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
        layout->addWidget(buttons);
        next->setDefault(true);
        // The captured fields belong to the dialog, which lives as long as the frame. The button
        // only searches and does not close the dialog, so it can be pressed again for the next
        // hit.
        connect(next, &QPushButton::clicked, this, [this, edit, matchCase] { FindText(edit->text(), matchCase->isChecked()); });
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::hide);
    }
    ShowInFront(dialog, this);
}

void TFrame_HTML::Zoom(int Points)
{
    QFont font = m_viewer->document()->defaultFont();
    // From 12 points one step up gives 15. Steps down stop at MinFontSize, and once there the
    // method returns without reloading.
    const int size = std::max(MinFontSize, font.pointSize() + Points);
    if (size == font.pointSize())
        return;
    font.setPointSize(size);
    // Taken before the reload, which moves the view to the top or to the page's anchor, and put
    // back afterwards.
    const int scroll = m_viewer->verticalScrollBar()->value();
    m_viewer->document()->setDefaultFont(font);
    if (!m_viewer->source().isEmpty())
        m_viewer->reload();
    m_viewer->verticalScrollBar()->setValue(scroll);
    m_viewer->setFocus();
}

int TFrame_HTML::PrintedPageCount(QTextDocument* Document, TPrinterDevice& Printer)
{
    // Measured on a clone, because a printer's paint device and page size would upset the layout
    // of the document on screen.
    std::unique_ptr<QTextDocument> clone(Document->clone());
    clone->documentLayout()->setPaintDevice(&Printer.Device());
    clone->setPageSize(Printer.PageRectPixels().size());
    // At least 1, since the print dialog is given 0 when no page choice is offered.
    return std::max(1, clone->pageCount());
}

void TFrame_HTML::Print()
{
    if (m_noPrint || m_viewer->source().isEmpty())
        return;
    // the printers come with the print module, loaded now: without it, its message and no print
    RunGuarded([this] { PrintTextDocument(m_viewer->document(), this, true); });
}

void TFrame_HTML::PrintTextDocument(QTextDocument* Document, QWidget* Parent, bool OfferPages)
{
    // a print server that does not answer: said, within seconds
    const std::unique_ptr<TPrinterDevice> printer = PrintSupport::CreateDefaultPrinter();
    // The dialog works with the printer, so it is declared after it and destroyed before it. No
    // printer means no dialog, and both cases end in the message below.
    const std::unique_ptr<QDialog> dialog =
        printer ? PrintSupport::CreatePrintDialog(*printer, Parent, OfferPages ? PrintedPageCount(Document, *printer) : 0)
                : nullptr;
    if (!dialog)
        throw EQelError(PrintServerBusyText());
    if (RunDialog(*dialog) != QDialog::Accepted)
        return;
    // A range left in the printer must not limit a job for which no range was offered or chosen.
    if (!OfferPages || !printer->PageRangeChosen())
        printer->SetFromTo(0, 0); // every page
    // Asked after the dialog is accepted and before the document is sent: a text here says why the
    // job cannot go, and nothing is printed. Callers other than Print must expect EQelError.
    if (const QString barrier = printer->JobBarrier(); !barrier.isEmpty())
        throw EQelError(barrier);
    Document->print(&printer->Device());
}

void TFrame_HTML::popup(const QPoint& Pos)
{
    // Copied from the buttons each time the menu opens, so both show the same state.
    m_prevAction->setEnabled(buttonPrev->isEnabled());
    m_nextAction->setEnabled(buttonNext->isEnabled());
    // For a scrolling view Qt gives the position relative to the viewport, so the viewport does
    // the conversion and not the viewer.
    PopupMenu1->popup(m_viewer->viewport()->mapToGlobal(Pos));
}
