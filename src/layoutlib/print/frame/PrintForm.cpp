#include "layoutlib/print/frame/PrintForm.h"

#include "layoutlib/print/PdfSetupDialog.h"
#include "layoutlib/print/corrections/FieldsCorrectEditor.h"
#include "layoutlib/print/viewers/PrintDocumentViewer.h"

#include "layoutlib/model/Kvd2Base.h"

#include "base/WindowFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace formqel {

namespace {

// What the window manager will draw around Window: while it has not decorated it, what it
// draws around another shown window of the program (one manager decorates them all).
QMargins expectedDecorationOf(const QWidget* Window)
{
    const QMargins own = DecorationOf(Window);
    if (!own.isNull())
        return own;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != Window && w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            if (const QMargins m = DecorationOf(w); !m.isNull())
                return m;
    return own;
}

// Whole on its screen with the decoration the window manager draws or will draw around it.
bool wholeOnScreen(const QWidget* Window)
{
    const QScreen* screen = Window->screen();
    return !screen || screen->availableGeometry().contains(Window->geometry().marginsAdded(expectedDecorationOf(Window)));
}

}  // namespace

TPrintForm::TPrintForm(QWidget* Parent, bool Embedded) : QDialog(Parent, Embedded ? Qt::Widget : Qt::Window)
{
    setObjectName(QStringLiteral("PrintForm"));
    setWindowTitle(QStringLiteral("Drukowanie, tworzenie PDF, wysyłanie e-mail"));
    FCaptionOrg = windowTitle();
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("tavoOwnFont", true);
    QFont font = this->font();
    font.setPixelSize(11);
    setFont(font);
    setSizeGripEnabled(!Embedded);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FFrame = new TKVD2VCLCustomPrinterFrame(this);
    layout->addWidget(FFrame);
    resize(695, 538);
    // the correction editor, a new dialog each time
    FFrame->OnEditFieldsCorrect = [this](TKVD2CustomFieldsCorrect* Correct, TKVD2FormulData* Document) {
        TFieldsCorrectPositionForm editor(this);
        TKVD2VCLCustomFieldsCorrectFrame* frame = editor.FieldsCorrectFrame;
        frame->SetFieldsCorrect(Correct);
        frame->OnSaveCorrect = [this](TKVD2VCLCustomFieldsCorrectFrame* F) { FFrame->DoSaveCorrect(F->FieldsCorrect()); };
        frame->Init(Document);
        LibDialogRunner()(editor);
    };
}

TPrintForm::~TPrintForm()
{
    if (OnDestroy) {
        const auto told = std::move(OnDestroy);
        OnDestroy = nullptr;
        try {
            told();
        } catch (...) {
            // the host's failure cannot stop a window that is already going
        }
    }
}

void TPrintForm::SetPrintTitle(const QString& Title)
{
    FFrame->PrintTitle = Title;
    setWindowTitle(Title.isEmpty() ? FCaptionOrg : FCaptionOrg + QStringLiteral(": ") + Title);
}

void TPrintForm::FitOnScreen(bool Centre)
{
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    // (placed before the window manager has decorated it, the window would come out taller
    // than the screen by its decoration, were nothing to follow: on a loaded machine the
    // window may be decorated with no move, resize or activation after it)
    const QMargins m = expectedDecorationOf(this);
    const QSize outside(m.left() + m.right(), m.top() + m.bottom());
    const QRect area = screen->availableGeometry();
    // (the settings beside the preview unscrolled where the screen has the room)
    const QSize fitting =
        size().expandedTo(FFrame->UnscrolledSize()).boundedTo(area.size() - outside).expandedTo(minimumSize());
    if (fitting != size())
        resize(fitting);
    const QSize frame = fitting + outside;
    const QPoint inside(m.left(), m.top());
    QPoint at = Centre ? area.topLeft() + QPoint((area.width() - frame.width()) / 2, (area.height() - frame.height()) / 2)
                       : geometry().topLeft() - inside;
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height())));
    // placed by its inside: before the window manager has decorated it, a move would put the
    // inside where the frame belongs, and the title bar would come out above the screen
    if (at + inside != geometry().topLeft())
        setGeometry(QRect(at + inside, fitting));
}

bool TPrintForm::event(QEvent* Event)
{
    // (the form may be gone after the event: a deferred delete)
    const QEvent::Type type = Event->type();
    const bool placing = type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowActivate;
    const bool done = QDialog::event(Event);
    // (while the window manager takes the window, before it maps it, what the window system
    // tells of its frame is the frame half made: the window is placed again once mapped)
    if (placing && isVisible() && windowHandle() && windowHandle()->isExposed())
        PlaceAgain(type == QEvent::WindowActivate);
    return done;
}

bool TPrintForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // mapped by the window manager, once: decorated and placed by it
    if (Event->type() == QEvent::Expose && Watched == windowHandle() && windowHandle()->isExposed()) {
        Watched->removeEventFilter(this);
        if (isVisible())
            PlaceAgain(false);
    }
    return QDialog::eventFilter(Watched, Event);
}

void TPrintForm::PlaceAgain(bool OnlyPending)
{
    if (FPlacePending && !DecorationOf(this).isNull()) {
        FPlacePending = false;
        FitOnScreen(true);
    } else if (!OnlyPending && !wholeOnScreen(this)) {
        // the window manager may place the window again as it takes it (its own place
        // for a new window wins on a loaded machine), or the window grow: back inside
        FitOnScreen(false);
    }
}

void TPrintForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // first shown as a window of its own: whole, in the middle of the screen
    if (!Event->spontaneous() && isWindow() && !std::exchange(FShownBefore, true)) {
        FFrame->FitMinimumSize();
        FitOnScreen(true);
        FPlacePending = DecorationOf(this).isNull();
        if (!windowHandle()->isExposed())
            windowHandle()->installEventFilter(this);
    }
    FFrame->UpdateFrame();
    FFrame->UpdateAndRepaint(false);
}

void TPrintForm::closeEvent(QCloseEvent* Event)
{
    bool canClose = true;
    if (OnCloseQuery) {
        try {
            canClose = OnCloseQuery();
        } catch (const std::exception& e) {
            ShowLibMessageBox(QString::fromStdString(e.what()), QStringLiteral("Błąd !"), MB_ICONHAND);
            canClose = false;
        }
    }
    if (!canClose) {
        Event->ignore();
        return;
    }
    QDialog::done(QDialog::Rejected);  // ends a modal run; the close frees the form
    Event->accept();
}

void TPrintForm::reject()
{
    // Escape and "Zamknij" go through the close query as well
    close();
}

}  // namespace formqel
