/*
 * Cuts a marked-up text into named sections and shows them in link-following labels. A bank
 * indexes its text once per SetText and emits changed. A THtmlLabel holding that bank then looks
 * its section up again and puts the result through SetCaption into the browser. Clicks run through
 * FollowLink, which changes the section, goes back, fills the shared tool window or hands the
 * address to the help link rules. That window is created on first use and reused through
 * g_htmlWindow.
 */
#include "base/gui/WindowRoutines.h"
#include "HtmlBank.h"

#include "HelpLinks.h"

#include "base/QelUtils.h"

#include <QCloseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// A QPointer, so it falls back to null if the window is destroyed and the next request creates a
// new one.
QPointer<TForm_HTMLWindow> g_htmlWindow;
}

const QString THtmlLabel::NotAvailableText = QStringLiteral(
    "<p><H4>Text jest niedostępny ! <br><br>Skontaktuj się z obsługą techniczną programu.</H2></p>");

THTMLBank::THTMLBank(QObject* Parent) : QObject(Parent) {}

void THTMLBank::SetText(const QStringList& Value)
{
    if (Value == m_text)
        return;
    m_text = Value;
    // The index holds line numbers of m_text, so it must be rebuilt whenever the text is replaced.
    m_sectionIndex.clear();
    for (int i = 0; i < m_text.size(); ++i) {
        const QString& line = m_text[i];
        if (!line.startsWith(QLatin1Char('#')))
            continue;
        // The rest of the line is the name, spaces included. With "#Intro", "text", "#END" the
        // index gets INTRO at 0, and END is left out because it is a terminator.
        const QString name = line.mid(1).toUpper();
        if (name != QLatin1String("END"))
            m_sectionIndex.emplace(name, i); // the first of two keeps its line
    }
    emit changed();
}

QString THTMLBank::GetSection(const QString& Name) const
{
    const auto it = m_sectionIndex.find(Name.toUpper());
    if (it == m_sectionIndex.end())
        return {};
    QStringList lines;
    // Starts below the heading and stops at the next line beginning with #, whether that is END or
    // another section, so a missing END does no harm. A content line can therefore not begin with
    // #.
    for (int i = it->second + 1; i < m_text.size() && !m_text[i].startsWith(QLatin1Char('#')); ++i)
        lines << m_text[i];
    return lines.join(QLatin1Char('\n'));
}

THtmlLabel::THtmlLabel(QWidget* Parent) : QTextBrowser(Parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The browser must not load a link's target itself; FollowLink decides what happens to it.
    setOpenLinks(false);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(12);
    document()->setDefaultFont(font);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& Url) { FollowLink(Url.toString()); });
}

void THtmlLabel::SetCaption(const QString& Value)
{
    m_caption = Value;
    setHtml(Value);
}

void THtmlLabel::SetHTMLBank(THTMLBank* Value)
{
    if (Value == m_bank)
        return;
    // The old bank's signal has to go first, or its later changes would still refresh this label.
    disconnect(m_bankConnection);
    m_bank = Value;
    if (m_bank)
        m_bankConnection = connect(m_bank, &THTMLBank::changed, this, &THtmlLabel::Refresh);
    Refresh();
}

void THtmlLabel::SetSectionName(const QString& Value)
{
    if (Value == m_sectionName)
        return;
    // The section being left is recorded before the name changes, while the scroll bar still holds
    // its position.
    push(m_sectionName);
    m_sectionName = Value;
    Refresh();
}

void THtmlLabel::Refresh()
{
    // Without a bank or a section name the present caption stays, so a label with a plain caption
    // is not wiped.
    if (!m_bank || m_sectionName.isEmpty())
        return;
    const QString text = m_bank->GetSection(m_sectionName);
    SetCaption(text.isEmpty() ? NotAvailableText : text);
}

void THtmlLabel::push(const QString& Name)
{
    if (Name.isEmpty())
        return;
    // Entries above the index were already returned through. With A, B, C stored and the index at
    // 0 after two steps back, B and C are dropped before the new entry goes to position 1.
    while (int(m_history.size()) > m_historyIndex + 1)
        m_history.pop_back();
    m_history.push_back({Name, verticalScrollBar()->value()});
    m_historyIndex = int(m_history.size()) - 1;
}

void THtmlLabel::Back()
{
    if (m_historyIndex < 0 || m_historyIndex >= int(m_history.size()))
        return;
    const THistoryRec rec = m_history[m_historyIndex];
    // Set directly, since SetSectionName would push the section being left and Back would go round
    // in circles.
    m_sectionName = rec.Name;
    SetCaption(m_bank ? m_bank->GetSection(rec.Name) : QString());
    // Must follow SetCaption, because setting new HTML resets the scroll position.
    verticalScrollBar()->setValue(rec.ScrollPos);
    --m_historyIndex;
}

bool THtmlLabel::FollowLink(const QString& Link)
{
    // Lower case costs nothing for section names, as the bank looks them up in upper case. The
    // original Link goes to ClassifyHelpLink below, since case can matter in an address.
    const QString lower = Link.toLower();
    if (lower.startsWith(QLatin1String("#:"))) {
        SetSectionName(lower.mid(2));
        return true;
    }
    if (lower.startsWith(QLatin1String("help:"))) {
        ShowSectionInWindow(m_bank, lower.mid(5));
        return true;
    }
    if (lower == QLatin1String("back")) {
        Back();
        return true;
    }
    const THelpLink link = ClassifyHelpLink(Link);
    if (link.Kind == THelpLinkKind::Shell)
        ShellOpen(link.Url.trimmed());
    else if (link.Kind == THelpLinkKind::Internal && link.Page.isEmpty())
        scrollToAnchor(link.Anchor);
    return false;
}

void THtmlLabel::ShowSectionInWindow(THTMLBank* Bank, const QString& Section)
{
    if (!g_htmlWindow)
        g_htmlWindow = new TForm_HTMLWindow;
    TForm_HTMLWindow* w = g_htmlWindow;
    // Clearing the name first keeps SetHTMLBank from showing the old section out of the new bank,
    // and makes a repeated request for the same section take effect. It also pushes the old
    // section, so "back" works in the window.
    w->HTMLView->SetSectionName(QString());
    w->HTMLView->SetHTMLBank(Bank);
    w->HTMLView->SetSectionName(Section);
    ShowInFront(w);
}

TForm_HTMLWindow::TForm_HTMLWindow(QWidget* Parent) : QWidget(Parent, Qt::Tool)
{
    setObjectName(QStringLiteral("Form_HTMLWindow"));
    setWindowTitle(QStringLiteral("Pomoc ..."));
    CloseOnEscape(this);
    resize(547, 413);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    HTMLView = new THtmlLabel(this);
    HTMLView->setObjectName(QStringLiteral("HTMLView"));
    HTMLView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    HTMLView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    HTMLView->setStyleSheet(QStringLiteral("QTextBrowser { background: white; color: black; }"));
    layout->addWidget(HTMLView);
}

void TForm_HTMLWindow::closeEvent(QCloseEvent* Event)
{
    // The one window of the program: closing only hides it.
    Event->ignore();
    hide();
}

TForm_HTMLWindow* HTMLWindow()
{
    return g_htmlWindow;
}

TQELHTLabel::TQELHTLabel(QWidget* Parent) : QLabel(Parent)
{
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setOpenExternalLinks(false);
    connect(this, &QLabel::linkActivated, this, &TQELHTLabel::ClickLink);
    connect(this, &QLabel::linkHovered, this, [this](const QString& Link) {
        setCursor(Link.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    });
}

void TQELHTLabel::ClickLink(const QString& Link)
{
    if (ClassifyHelpLink(Link).Kind == THelpLinkKind::Shell) {
        TWaitCursor wait;
        ShellOpen(Link.trimmed());
    }
    if (OnHyperLinkClick)
        OnHyperLinkClick(Link);
}
