/*
 * Keeps the program's help windows and routes requests for a page or a text to the right one.
 * ShowHTMLHelp and ShowHTMLText look in the shared window list, create a window if none fits, load
 * its frame and then bring it to the front. Windows enter the list in their constructor and leave
 * it in their destructor, so the list holds live windows in order of creation. Links to another
 * archive come back from the frame through OnUnhandledLink and run through ShowHTMLHelp again.
 */
#include "HtmlForm.h"

#include "HtmlFrame.h"

#include "base/ApliParams.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QList<TForm_HTML*>& windowList()
{
    static QList<TForm_HTML*> list;
    return list;
}

const QString kPlacementSection = QStringLiteral("HTMLForm");

bool isArchiveName(const QString& Name)
{
    return QFileInfo(Name).suffix().compare(QLatin1String("hta"), Qt::CaseInsensitive) == 0;
}


} // namespace

TForm_HTML::TForm_HTML(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form_HTML"));
    // Closing destroys the window and with it the list entry, so pointers kept by callers do not
    // outlive a close; look the window up again with FindHTMLWindow.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Pomoc"));
    CloseOnEscape(this);
    resize(696, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    HTML = new TFrame_HTML(this);
    HTML->setObjectName(QStringLiteral("HTML"));
    layout->addWidget(HTML);
    connect(HTML->RxSpeedButton1, &QToolButton::clicked, this, &QWidget::close);
    connect(HTML, &TFrame_HTML::titleChanged, this, [this](const QString& Title) {
        if (!Title.isEmpty())
            setWindowTitle(Title);
    });
    // A help page links into another archive as archive.hta/page#anchor.
    HTML->OnUnhandledLink = [this](const THelpLink& Link) {
        try {
            ShowHTMLHelp(Caller, Link.ArchiveName, Link.Page, Link.Anchor, HTML->GetNoFrameSet(), HTML->GetNoSelect(),
                         HTML->GetNoPrint());
        } catch (const EQelError& e) {
            ShowMessageBox(e.message(), QStringLiteral("Informacja"), MB::ICONINFORMATION);
        }
        return true;
    };
    if (TApliParams* params = ApliParams()) {
        const QVariant left = params->GetSectionValue(kPlacementSection, QStringLiteral("Left"));
        const QVariant top = params->GetSectionValue(kPlacementSection, QStringLiteral("Top"));
        // Both coordinates are needed; with one missing the window system places the window.
        // KeepOnScreen follows the move because the stored position may come from another screen
        // layout.
        if (left.isValid() && top.isValid()) {
            move(left.toInt(), top.toInt());
            KeepOnScreen(this);
        }
    }
    windowList().append(this);
}

TForm_HTML::~TForm_HTML()
{
    windowList().removeAll(this);
}

void TForm_HTML::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        // Caller is a QPointer, so a caller closed in the meantime reads as null and is skipped.
        if (Caller) {
            QWidget* form = Caller->window();
            form->raise();
            form->activateWindow();
        }
        Event->accept();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TForm_HTML::closeEvent(QCloseEvent* Event)
{
    if (TApliParams* params = ApliParams()) {
        params->SetSectionValue(kPlacementSection, QStringLiteral("Left"), pos().x());
        params->SetSectionValue(kPlacementSection, QStringLiteral("Top"), pos().y());
    }
    QWidget::closeEvent(Event);
}


TForm_HTML* FindHTMLWindow(const QString& ArchiveName)
{
    const bool archive = isArchiveName(ArchiveName);
    for (TForm_HTML* w : windowList()) {
        // An archive name needs an equal name, so Help.hta and HELP.HTA share a window. Other
        // names, the empty one included, match the window whose frame has no archive.
        if (archive ? w->HTML->ArchiveName().compare(ArchiveName, Qt::CaseInsensitive) == 0
                    : w->HTML->ArchiveName().isEmpty())
            return w;
    }
    return nullptr;
}

TForm_HTML* ShowHTMLHelp(QWidget* Owner, const QString& ArchiveName, const QString& PageName,
                         const QString& Anchor, bool NoFrameSet, bool NoSelect, bool NoPrint, const QString& /*Target*/)
{
    TWaitCursor wait;
    // Link targets name frames of a frame set; this viewer has none, so one window per
    // archive serves every target.
    TForm_HTML* w = FindHTMLWindow(ArchiveName);
    if (!w) {
        w = new TForm_HTML;
        // These settings are given at creation only; a window found in the list keeps those it was
        // created with, whatever the caller passes.
        w->HTML->SetNoFrameSet(NoFrameSet);
        w->HTML->SetNoSelect(NoSelect);
        w->HTML->SetNoPrint(NoPrint);
    }
    // An unreadable archive or missing page leaves here as an exception, before the window is
    // raised or its Caller changed.
    if (!w->HTML->OpenDocument(ArchiveName, PageName, Anchor))
        return nullptr;
    // The program's main form is no window here: the window the user works in stands for it.
    // Over a modal dialog (the wizard) the help belongs to the dialog, or the dialog would
    // keep it from the mouse and the keyboard.
    if (QWidget* caller = OwnerWindowFor(Owner, w))
        w->Caller = caller;
    ShowInFront(w, w->Caller);
    return w;
}

TForm_HTML* ShowHTMLHelpOrTell(QWidget* Owner, const QString& ArchiveName, const QString& PageName,
                               const QString& Anchor)
{
    try {
        // The No... settings keep their defaults of false. Only EQelError becomes a message; other
        // exceptions pass on to the caller.
        return ShowHTMLHelp(Owner, ArchiveName, PageName, Anchor);
    } catch (const EQelError& e) {
        ShowMessageBox(e.message(), QStringLiteral("Informacja"), MB::ICONINFORMATION);
    }
    return nullptr;
}

TForm_HTML* ShowHTMLText(QWidget* Owner, const QString& HTMLText, const QString& Anchor, bool NoFrameSet)
{
    TForm_HTML* w = FindHTMLWindow(QString());
    if (!w)
        w = new TForm_HTML;
    w->HTML->SetNoFrameSet(NoFrameSet);
    // Unlike in ShowHTMLHelp, Caller is replaced even by null, so an earlier caller is not kept.
    w->Caller = OwnerWindowFor(Owner, w);
    w->HTML->ShowText(HTMLText, Anchor);
    ShowInFront(w, w->Caller);
    return w;
}

void PrintHTMLWindow(TForm_HTML* Window)
{
    if (Window)
        Window->HTML->Print();
}

void CloseAllHTMLWindows()
{
    // Works on a copy because each destructor removes its window from the shared list, which would
    // upset the iteration. The newest goes first.
    const QList<TForm_HTML*> list = windowList();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        delete *it;
}

QList<TForm_HTML*> HTMLWindows()
{
    // Returns a copy, so a caller may close windows while going through it.
    return windowList();
}
