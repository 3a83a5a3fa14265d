/*
 * Keeps a running report as a list of HTML lines and shows it in its own window, where it can be
 * saved, copied, printed or mailed. A line passes three stages: TRaport holds it, PushToWindow
 * copies it to the window's DisplayLines, and ShowPendingLines draws it in the viewer when a short
 * timer fires. A later stage catches up with the one before by comparing counts, so they must be
 * emptied together, as TRaport::Clear does. There is one report and one window, each made on first
 * use and freed by FreeRaport.
 */
#include "Raport.h"

#include "HelpLinks.h"
#include "HtmlFrame.h"

#include "base/ApliParams.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/SafeFile.h"
#include "base/Seams.h"
#include "base/gui/FormPlacement.h"
#include "base/gui/WindowRoutines.h"
#include "sets/HandleException.h"

#include <QApplication>
#include <QDialog>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

std::unique_ptr<TRaport>& raportPtr()
{
    static std::unique_ptr<TRaport> raport;
    return raport;
}

// A QPointer does not own the window, it merely turns null when the window is destroyed. Deleting
// is left to FreeRaport.
QPointer<Tform_Raport>& windowPtr()
{
    static QPointer<Tform_Raport> window;
    return window;
}

TRaport& ensureRaport()
{
    if (!raportPtr())
        raportPtr() = std::make_unique<TRaport>();
    return *raportPtr();
}

QString applicationTitle()
{
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Tavo2012NG") : name;
}

} // namespace

// The address from the settings wins if it holds more than blanks; a missing or blank value gives
// the built-in one.
QString SupportMailAddress()
{
    if (TApliParams* params = ApliParams()) {
        const QVariant v = params->GetSectionValue(QStringLiteral("Edycja"), QStringLiteral("AdresPomocy"));
        if (v.isValid() && !v.toString().trimmed().isEmpty())
            return v.toString().trimmed();
    }
    return QStringLiteral("pomoc@example.org");
}

Tform_Raport::Tform_Raport(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    setObjectName(QStringLiteral("form_Raport"));
    setWindowTitle(QStringLiteral("Raport"));
    // The report may pop up while the user is typing elsewhere, so showing it must not take the
    // focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    CloseOnEscape(this);
    resize(440, 346);
    setMinimumWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    HTMLViewer1 = new QTextBrowser(this);
    HTMLViewer1->setObjectName(QStringLiteral("HTMLViewer1"));
    // A click on a link must not make the viewer load the target in place of the report.
    HTMLViewer1->setOpenLinks(false);
    HTMLViewer1->setStyleSheet(QStringLiteral("QTextBrowser { background: white; }"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    HTMLViewer1->document()->setDefaultFont(font);
    HTMLViewer1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(HTMLViewer1, 1);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 6, 6, 6);
    auto button = [&](const QString& Name, const QString& Text, const QString& Hint) {
        auto* b = new QPushButton(Text, panel);
        b->setObjectName(Name);
        b->setToolTip(Hint);
        row->addWidget(b);
        return b;
    };
    b_Zapisz = button(QStringLiteral("b_Zapisz"), QStringLiteral("&Zapisz"), QStringLiteral("Zapisuje do pliku cały tekst raportu"));
    b_Kopiuj = button(QStringLiteral("b_Kopiuj"), QStringLiteral("&Kopiuj"),
                      QStringLiteral("Kopiuje do schowka cały tekst lub wybraną jego część."));
    b_Drukuj = button(QStringLiteral("b_Drukuj"), QStringLiteral("&Drukuj raport"), QStringLiteral("Drukuje cały tekst raportu."));
    b_WyslijRaport = button(QStringLiteral("b_WyslijRaport"), QStringLiteral("Wyślij raport"),
                            QStringLiteral("Wysyła e-mailem do pomocy technicznej cały raport lub zaznaczoną część."));
    row->addStretch(1);
    layout->addWidget(panel);
    connect(b_Zapisz, &QPushButton::clicked, this, &Tform_Raport::b_ZapiszClick);
    connect(b_Kopiuj, &QPushButton::clicked, this, &Tform_Raport::b_KopiujClick);
    connect(b_Drukuj, &QPushButton::clicked, this, &Tform_Raport::b_DrukujClick);
    connect(b_WyslijRaport, &QPushButton::clicked, this, &Tform_Raport::b_WyslijRaportClick);

    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Zapisz do pliku"), this, &Tform_Raport::b_ZapiszClick);
    menu->addAction(QStringLiteral("Zapisz do schowka"), this, &Tform_Raport::b_KopiujClick);
    menu->addAction(QStringLiteral("Drukuj"), this, &Tform_Raport::b_DrukujClick);
    menu->addAction(QStringLiteral("Wyslij raport pocztą"), this, &Tform_Raport::b_WyslijRaportClick);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Zamknij raport"), this, &QWidget::close);
    connect(HTMLViewer1, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& Pos) { menu->popup(HTMLViewer1->viewport()->mapToGlobal(Pos)); });

    Timer1 = new QTimer(this);
    // PushToWindow restarts this timer with each addition, so a burst of lines is drawn in one go,
    // 10 ms after the last of them.
    Timer1->setSingleShot(true);
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, &Tform_Raport::ShowPendingLines);
}

Tform_Raport::~Tform_Raport()
{
    // Cleared at the start of the destruction, so that RaportWindow and the other functions do not
    // meet a half-destroyed window.
    if (windowPtr() == this)
        windowPtr() = nullptr;
}

// Draws the lines from ShownLines up to the end of DisplayLines and moves ShownLines along. It
// runs from the timer or straight from UpdateRaport, hence the stop: a pending tick would have
// nothing left to do.
void Tform_Raport::ShowPendingLines()
{
    Timer1->stop();
    // More lines drawn than present means that the list was emptied or shortened meanwhile, so the
    // viewer starts afresh.
    if (ShownLines > DisplayLines.size()) {
        HTMLViewer1->clear();
        ShownLines = 0;
    }
    QTextCursor cursor(HTMLViewer1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (; ShownLines < DisplayLines.size(); ++ShownLines) {
        // An empty document already has one block, so the first line uses it: three lines need two
        // new blocks. The default formats keep a line from inheriting the look of the one before.
        if (ShownLines > 0)
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        QString line = DisplayLines[ShownLines];
        // The block itself ends the line, so the "<br>" added by PushToWindow would leave an empty
        // row in the viewer.
        if (line.endsWith(QLatin1String("<br>")))
            line.chop(4);
        cursor.insertHtml(line);
        cursor.setCharFormat(QTextCharFormat());
    }
    cursor.endEditBlock();
    // Keeps the newest line in sight.
    HTMLViewer1->verticalScrollBar()->setValue(HTMLViewer1->verticalScrollBar()->maximum());
}

// The selected part, or the whole report when nothing is selected, as plain text; both the
// clipboard and the mail use it.
QString Tform_Raport::TextForCopy() const
{
    const QTextCursor cursor = HTMLViewer1->textCursor();
    if (cursor.hasSelection())
        return cursor.selection().toPlainText();
    return HTMLViewer1->document()->toPlainText();
}

// Writes DisplayLines rather than the viewer's text, so lines that wait for the timer are included
// and their HTML is kept. The result is 0 on success, otherwise an error code that the caller
// turns into a message.
int Tform_Raport::SaveToFile(const QString& FileName) const
{
    // The charset named here must agree with the ToCp1250Html conversion below, or Polish letters
    // would be misread. The title is plain text and gets escaped; the lines are HTML already and
    // go in as they are.
    QString text = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">"
                                  "<title>%1</title></head><body>\r\n")
                       .arg(applicationTitle().toHtmlEscaped());
    for (const QString& line : DisplayLines)
        text += line + QStringLiteral("\r\n");
    text += QStringLiteral("</body></html>\r\n");
    return SafeWriteFile(FileName, ToCp1250Html(text));
}

void Tform_Raport::b_ZapiszClick()
{
    QFileDialog dialog(this, QStringLiteral("Zapisz raport do pliku"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    UsePolishFileColumns(dialog);
    // Added when the user types a name without an extension: "raport" becomes "raport.HTML".
    dialog.setDefaultSuffix(QStringLiteral("HTML"));
    dialog.setNameFilters({QStringLiteral("Pliki html (*.html)"), QStringLiteral("Wszystkie pliki (*)")});
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString name = dialog.selectedFiles().constFirst();
    if (const int error = SaveToFile(name))
        ShowMessageBox(QStringLiteral("Nie można zapisać raportu do pliku %1: %2.").arg(name, SaveErrorText(error)),
                       QStringLiteral("Błąd"), MB::ICONERROR);
}

void Tform_Raport::b_KopiujClick()
{
    QApplication::clipboard()->setText(TextForCopy());
}

void Tform_Raport::b_DrukujClick()
{
    // the printers come with the print module, loaded now: without it, its message and no print
    RunGuarded([this] { TFrame_HTML::PrintTextDocument(HTMLViewer1->document(), this, false); });
}

void Tform_Raport::b_WyslijRaportClick()
{
    const int answer = ShowMessageBox(QStringLiteral("Czy wysłać raport do Pomocy technicznej QEL?"), QStringLiteral("Wysyłanie raportu."),
                                      MB::YESNOCANCEL | MB::ICONQUESTION | MB::DEFBUTTON2);
    if (answer == ID::CANCEL)
        return;
    const QString subject = QStringLiteral("Raport z programu: ") + applicationTitle();
    // Yes fills in the support address. No still prepares the mail, but without a recipient;
    // Cancel alone stops it.
    if (answer == ID::YES)
        SendMailMAPI(SupportMailAddress(), QStringLiteral("Pomoc techniczna QEL"), subject, TextForCopy(), QString(), true);
    else
        SendMailMAPI(QString(), QString(), subject, TextForCopy(), QString(), true);
}

void Tform_Raport::closeEvent(QCloseEvent* Event)
{
    // A closed report is gone; the next line starts an empty one in the same window.
    Event->ignore();
    // Clear also hides the window, so the close button works although the event is ignored and the
    // window object lives on.
    if (raportPtr())
        raportPtr()->Clear();
    else
        hide();
}

// Returns the index of the new line, counted from 0, or -1 on an exception. The index is taken
// before the window is touched, from the list as it stands after the append.
int TRaport::Add(const QString& Line)
{
    try {
        NewReport = false;
        append(Line);
        const int index = int(size()) - 1;
        PushToWindow();
        return index;
    } catch (...) {
        // the report only shows how a run goes: the caller is told by the -1 and goes on
        return -1;
    }
}

void TRaport::AddStrings(const QStringList& Lines)
{
    try {
        append(Lines);
        PushToWindow();
    } catch (...) {
        // the report only shows how a run goes: a line it cannot show stops nothing
    }
}

// Empties the list, DisplayLines, the counter and the viewer together. If one were left out, the
// counts would no longer match and the next lines would be skipped or drawn wrongly.
void TRaport::Clear()
{
    clear();
    if (Tform_Raport* w = windowPtr()) {
        w->hide();
        w->DisplayLines.clear();
        w->ShownLines = 0;
        w->HTMLViewer1->clear();
    }
}

void TRaport::PushToWindow()
{
    Tform_Raport* w = windowPtr();
    if (!w) {
        // Made without a parent, so no other widget deletes it.
        w = new Tform_Raport;
        windowPtr() = w;
    }
    if (!w->isVisible())
        ShowInFront(w, nullptr, false);  // lines arriving leave the keyboard where it is
    for (qsizetype i = w->DisplayLines.size(); i < size(); ++i)
        w->DisplayLines.append(at(i) + QStringLiteral("<br>"));
    w->Timer1->start();
}

void ShowRaport(bool OverTheDialogComingUp)
{
    Tform_Raport* w = windowPtr();
    if (!w)
        return;
    if (!OverTheDialogComingUp) {
        // over the window in front now; the dialog mapped after it stands over it
        ShowInFront(w, nullptr, false);
        return;
    }
    // Asked while a dialog comes up (the sending dialog shows the report as it opens): once
    // the dialog runs, the report belongs to it, or the dialog would keep it from the mouse.
    if (w->isVisible()) {
        ShowInFront(w);
        // With w as the context, the call is dropped if the window is destroyed before the event
        // loop gets to it.
        QTimer::singleShot(0, w, [w] {
            if (w->isVisible())
                ShowInFront(w, nullptr, false);
        });
        return;
    }
    // A hidden report is shown only then, once, owned by the dialog already: shown at once,
    // it would belong to the window behind and be mapped again a moment later, and a window
    // manager handed a map, an unmap and a map in a moment may leave it unmanaged and unseen.
    QTimer::singleShot(0, w, [w] { ShowInFront(w, nullptr, false); });
}

void BeginRaport()
{
    ensureRaport().NewReport = true;
}

void AddToRaport(const QString& Line)
{
    ensureRaport().Add(Line);
}

// For long work that does not return to the event loop, where the timer could not fire: draws the
// waiting lines and repaints at once.
void UpdateRaport()
{
    if (!raportPtr())
        return;
    Tform_Raport* w = windowPtr();
    if (!w)
        return;
    w->ShowPendingLines();
    w->repaint();
    // Also delivers user input, so a click may clear or close the report, or start other work,
    // before this returns. Callers must allow for that.
    QApplication::processEvents();
}

void ClearRaport()
{
    if (raportPtr())
        raportPtr()->Clear();
}

// Unlike ClearRaport, keeps the lines; the next added line brings the window back with all of
// them.
void HideRaport()
{
    if (Tform_Raport* w = windowPtr())
        w->hide();
}

// Null until the first BeginRaport or AddToRaport, and again after FreeRaport.
TRaport* Raport()
{
    return raportPtr().get();
}

Tform_Raport* RaportWindow()
{
    return windowPtr();
}

void FreeRaport()
{
    // The window goes first, since its close handling refers to the report. Deleting a null
    // pointer does nothing, so this also works when no report was ever shown.
    delete windowPtr().data();
    raportPtr().reset();
}
