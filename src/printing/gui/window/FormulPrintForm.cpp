/*
 * Wraps the print frame in a top-level window and opens it for a document window. ShowPrintWindow
 * runs the checks, picks or creates a window and hands it the document, which goes through
 * SetFormulData to the frame. Print hides the window before the frame's print command runs, and
 * the frame's after-job callback later releases a document the window owns. Show and hide events
 * drive the placement flags, the stored place and the printer timer. The frame must let go of a
 * document before the owning pointer frees it, and the code keeps that order wherever it releases
 * one.
 */
#include "printing/gui/window/FormulPrintForm.h"

#include "base/ApliParams.h"
#include "base/QelUtils.h"
#include "base/gui/FormPlacement.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/document/FormulData.h"
#include "printing/gui/bridge/LibraryBridge.h"
#include "printing/gui/frame/FormulPrintFrame.h"
#include "printing/gui/frame/PrintRun.h"
#include "base/gui/ControlBar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {
const QString kPlacement = QStringLiteral("PrintForm\\");
}  // namespace

// Returned by reference, so a caller can store the reused window here; the destructor empties it
// again.
TForm_FormulPrint*& PrintFormWindow()
{
    static TForm_FormulPrint* window = nullptr;
    return window;
}

TForm_FormulPrint::TForm_FormulPrint(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form_FormulPrint"));
    setWindowTitle(QStringLiteral("Wydruk"));
    resize(900, 700);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FormulPrint = new TFrame_FormulPrint(this);
    layout->addWidget(FormulPrint);
    FormulPrint->OnPrintButton = [this] { Print(); };
    // after a job a kept document is let go, and the window with it
    FormulPrint->OnAfterJob = [this] {
        // Without an owned document there is nothing to release, and the window stays as it is.
        if (!m_owned)
            return;
        // Deferred to the event loop, so the document is not freed while the frame is still inside
        // its own callback. The conditions are tested again because another job may have begun or
        // the document may have been replaced by then. With this as the context, the call is
        // dropped if the window goes first.
        QTimer::singleShot(0, this, [this] {
            if (m_owned && !FormulPrint->Run().Printing()) {
                SetFormulData(nullptr);
                hide();
            }
        });
    };
    FormulPrint->c_Pages->lineEdit()->installEventFilter(this);

    // the system has no message for a changed printer list: it is looked at while visible
    PrinterPoll = new QTimer(this);
    PrinterPoll->setObjectName(QStringLiteral("PrinterPoll"));
    PrinterPoll->setInterval(5000);
    connect(PrinterPoll, &QTimer::timeout, this, [this] { FormulPrint->PrinterSettingChanged(); });
    // placed at each show, and again once the window manager has decorated it
    new TScreenFit(this, [this](QWidget*) { Place(); });
}

TForm_FormulPrint::~TForm_FormulPrint()
{
    // The frame is a child widget and outlives the members, so it is detached before the owned
    // document is freed.
    FormulPrint->SetFormulData(nullptr);
    m_owned.reset();
    FormulPrint->ControlBarManager->SaveParams();
    // A second window leaves the entry of the reused one alone.
    if (PrintFormWindow() == this)
        PrintFormWindow() = nullptr;
}

void TForm_FormulPrint::SetFormulData(TFormulData* Data)
{
    FormulPrint->SetFormulData(Data);
    // Runs after the frame has switched, so the frame never holds a freed document. Setting the
    // owned document again keeps it.
    if (m_owned && m_owned.get() != Data)
        m_owned.reset();
    if (!Data)
        hide();
}

void TForm_FormulPrint::AdoptDocument(std::unique_ptr<TFormulData> Data)
{
    // Ownership is taken only of the document on show; any other is destroyed with the parameter.
    if (Data && Data.get() == GetFormulData())
        m_owned = std::move(Data);
}

TFormulData* TForm_FormulPrint::GetFormulData() const
{
    return FormulPrint->FormulData();
}

void TForm_FormulPrint::ApplyFontParams()
{
    FormulPrint->ApplyFontParams();
}

bool TForm_FormulPrint::Busy() const
{
    return FormulPrint->Run().Printing() || FormulPrint->Run().QueueCount() > 0;
}

void TForm_FormulPrint::Print()
{
    // pages that do not read are said over the window, which stays
    if (!FormulPrint->b_PagesApplyClick())
        return;
    // Events handled below, or the printing itself, may destroy the window; the pointer then turns
    // null and no member is touched.
    QPointer<TForm_FormulPrint> self(this);
    hide();
    QApplication::processEvents();
    if (self)
        FormulPrint->b_PrintClick();
    // a window other than the one reused goes once it has printed
    if (self && PrintFormWindow() != this && !isVisible())
        deleteLater();
}

void TForm_FormulPrint::closeEvent(QCloseEvent* Event)
{
    // The running print is asked about before the settings; either answer can keep the window
    // open.
    if (!FormulPrint->QueryStopPrinting()) {
        Event->ignore();
        return;
    }
    // changed print settings: saved, dropped, or the window stays
    switch (FormulPrint->QuerySaveProfile()) {
    case 1:
        Event->ignore();
        return;
    case 2:
        FormulPrint->StoreProfile();
        break;
    default:
        // kept as they are: not asked again for the same settings
        FormulPrint->MarkSettingsSaved(false);
        break;
    }
    FormulPrint->ControlBarManager->SaveParams();
    Event->accept();
}

bool TForm_FormulPrint::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FormulPrint->c_Pages->lineEdit() && Event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            FormulPrint->Item(QStringLiteral("b_PagesApply"))->trigger();
            return true;
        }
    }
    // Accepting the ShortcutOverride makes Qt deliver Ctrl+P as an ordinary key press, which then
    // arrives here and prints. Printing on both events would start it twice.
    if (Event->type() == QEvent::ShortcutOverride || Event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        if (key->key() == Qt::Key_P && key->modifiers() == Qt::ControlModifier) {
            if (Event->type() == QEvent::KeyPress)
                Print();
            Event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TForm_FormulPrint::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_P && Event->modifiers() == Qt::ControlModifier) {
        Print();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TForm_FormulPrint::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // A spontaneous show comes from the window system, such as a restore from minimised, and must
    // not overwrite the bars' current state.
    if (!Event->spontaneous())
        FormulPrint->ControlBarManager->LoadParams();
    FormulPrint->RelayoutSheet();
    FormulPrint->PrinterSettingChanged();
    PrinterPoll->start();
    if (FormulPrint->EasyView())
        FormulPrint->b_Print2->setFocus();
    else
        FormulPrint->setFocus();
}

void TForm_FormulPrint::Place()
{
    // Each exchange returns the old flag while setting the new one. First show with no kept place:
    // m_placedAtShow goes false to true, m_centrePending becomes true and the window is centred;
    // the next call takes the else branch, centres once more and clears the flag; later calls only
    // fit it on the screen.
    if (!std::exchange(m_placedAtShow, true)) {
        // first shown: in the middle of the screen, unless a place was kept
        if (!std::exchange(m_wasShown, true)) {
            TApliParams* params = ApliParams();
            m_centrePending = !params || !params->GetSectionValue(kPlacement, QStringLiteral("Left")).isValid() ||
                              !params->GetSectionValue(kPlacement, QStringLiteral("Top")).isValid();
            if (m_centrePending)
                CentreOnScreen();
        }
        RestoreWindowPlace(this, kPlacement, true);
    } else if (std::exchange(m_centrePending, false)) {
        // centred before its decoration was known: again with it
        CentreOnScreen();
    }
    FitOnScreen();
}

void TForm_FormulPrint::CentreOnScreen()
{
    ::CentreOnScreen(this);
}

void TForm_FormulPrint::FitOnScreen()
{
    ::FitOnScreen(this);
}

void TForm_FormulPrint::hideEvent(QHideEvent* Event)
{
    QWidget::hideEvent(Event);
    // The next show places the window anew, while m_wasShown stays set, so the centring belongs to
    // the first show alone.
    m_placedAtShow = m_centrePending = false;
    PrinterPoll->stop();
    if (!Event->spontaneous())
        StoreWindowPlace(this, kPlacement, true);
}

void TForm_FormulPrint::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // Catches a printer change on activation instead of up to five seconds later at the next poll.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow())
        FormulPrint->PrinterSettingChanged();
}

TForm_FormulPrint* ShowPrintWindow(TForm_FormulPrint* PrintForm, const TLibraryPrintFrame& Frame, TPrintWindowOpening Opening)
{
    if (!Frame.CurrentData)
        return PrintForm;
    if (Opening.Recalc)
        PrepareForPrint(Frame);
    if (Frame.OnPrint && !Frame.OnPrint())
        return PrintForm;
    // Errors are looked for only after a recalculation and when the window is to appear; going
    // back to them opens nothing.
    if (Opening.Recalc && !Opening.DontShow && Frame.CheckDocumentErrors) {
        const QString error = Frame.CheckDocumentErrors(Frame.CurrentData);
        if (!error.isEmpty() && GoBackToDocumentErrors(Frame, {error}))
            return PrintForm;
    }
    TWaitCursor wait;
    // A busy window keeps its document and its queue. The new one has no parent and is not entered
    // in PrintFormWindow() here, so the caller must keep the returned pointer.
    if (!PrintForm || PrintForm->Busy())
        PrintForm = new TForm_FormulPrint;
    // the caption of the document window the command came from
    QWidget* from = QApplication::activeWindow();
    // Print windows are excluded, so the prefix is not added to a caption that already has it.
    if (from && from != PrintForm && !dynamic_cast<TForm_FormulPrint*>(from) && !from->windowTitle().isEmpty())
        PrintForm->setWindowTitle(QStringLiteral("Wydruk: ") + from->windowTitle());
    PrintForm->SetFormulData(Frame.CurrentData);
    if (Opening.DontShow)
        return PrintForm;
    if (!PrintForm->isVisible())
        PrintForm->show();
    // A minimised window still counts as visible, so the show above does not bring it back.
    if (PrintForm->isMinimized())
        PrintForm->showNormal();
    PrintForm->raise();
    PrintForm->activateWindow();
    return PrintForm;
}
