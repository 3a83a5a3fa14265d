#include "shell/app/MainForm.h"

#include "base/ApliParams.h"
#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"
#include "shell/app/FormWindow.h"
#include "shell/app/WidgetUserInterface.h"
#include "sets/BatchRun.h"
#include "sets/FormulUtils.h"
#include "sets/HandleException.h"
#include "shell/frame/FormulWindowFrame.h"
#include "shell/start/ProgramStart.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <utility>

TForm_MainFormFormul* TForm_MainFormFormul::s_instance = nullptr;

TForm_MainFormFormul::TForm_MainFormFormul(const QStringList& Arguments) : m_arguments(Arguments)
{
    s_instance = this;
    // the program's activation and the tips, wherever they go
    AddAppMessageHandler(this, {QEvent::ApplicationActivate, QEvent::ApplicationDeactivate, QEvent::ToolTip},
                         [this](QObject*, QEvent* Event, bool& Handled) {
                             if (Event->type() == QEvent::ApplicationActivate)
                                 applicationActivate();
                             else if (Event->type() == QEvent::ApplicationDeactivate)
                                 applicationDeactivate();
                             else
                                 Handled = !m_showHint;
                         });
}

TForm_MainFormFormul::~TForm_MainFormFormul()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void TForm_MainFormFormul::FormCreate()
{
    MainFormCreated = true;
    ProcessCommandLine();
    const QVariant showHint = ApliParams()->GetParam(QStringLiteral("ShowHint"));
    m_showHint = !showHint.isValid() || showHint.toBool();
}

bool TForm_MainFormFormul::FormCloseQuery()
{
    // (a window may go while another one's question is open)
    QList<QPointer<TForm_FormWindow>> windows;
    for (TForm_FormWindow* window : FormWindowList())
        windows.append(window);
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        TForm_FormWindow* window = windows[i];
        if (!window || window->Destroying())
            continue;
        // the window a question is about stands in front of the others with it
        if (!m_hidden && window->isVisible() && window->FormulWindowFrame()->IsModified()) {
            ShowOnItsOwn(window);
            QApplication::setActiveWindow(window);
        }
        if (!window->FormCloseQuery())
            return false;
    }
    return true;
}

bool TForm_MainFormFormul::Close()
{
    if (m_closing)
        return true;
    if (!FormCloseQuery())
        return false;
    m_closing = true;
    QCoreApplication::exit(m_exitCode);
    return true;
}

void TForm_MainFormFormul::ProcessCommandLine()
{
    TForm_FormWindow* first = CreateFormWindow();
    m_firstWindow = first;
    for (const TCommandLineOpen& open : CommandLineOpens(m_arguments)) {
        if (open.Kind == TCommandLineOpen::Data) {
            m_afterSet.push_back({open.FileName, open.NewWindow});
        } else {
            TForm_FormWindow* window = open.NewWindow ? CreateFormWindow() : first;
            RunGuarded([&] { window->FormulWindowFrame()->LoadDefinition(open.FileName, nullptr, {.Show = true}); });
        }
    }

    DefaultDataFileName = HasCmdLineParam(QStringLiteral("DN")) ? GetCmdLineParam(QStringLiteral("DN")) : QString();
    m_hidden = HasCmdLineParam(QStringLiteral("HIDE"));

    if (m_hidden) {
        loadCommandLineSet();
        // A quit asked before the message loop runs would be lost: queue it behind the opens
        // posted above, which are still handled first.
        QMetaObject::invokeMethod(this, [this] { QCoreApplication::exit(m_exitCode); }, Qt::QueuedConnection);
        return;
    }
    for (TForm_FormWindow* window : FormWindowList())
        window->show();
    // a file named that is not there, or a folder, is said as a hidden run says it, once the
    // window is up; the program then runs as without it
    if (const QStringList problems = CommandLineFileProblems(m_arguments); !problems.isEmpty())
        QMetaObject::invokeMethod(
            this,
            [problems] {
                ShowMessageBox(problems.join(QLatin1Char('\n')), QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
            },
            Qt::QueuedConnection);
    if (!HasCmdLineParam(QStringLiteral("DTX"))) {
        loadCommandLineSet();
        return;
    }
    // The window is on the screen before the set given on the command line is read: the set
    // fills it once it is first shown (exposed), or soon after when it is not (minimised).
    m_setPending = true;
    if (QWindow* handle = first->windowHandle())
        handle->installEventFilter(this);
    QTimer::singleShot(kSetWaitMs, this, [this] { postSetLoad(); });
}

void TForm_MainFormFormul::postSetLoad()
{
    if (!m_setPending || m_setPosted)
        return;
    m_setPosted = true;
    QCoreApplication::postEvent(this, new QEvent(WM_LoadSet));
}

void TForm_MainFormFormul::loadCommandLineSet()
{
    m_setPending = false;
    // The batch steps go to the first window's set; its frame saves the output.
    if (TForm_FormWindow* first = m_firstWindow.data()) {
        TFrame_FormulWindow* frame = first->FormulWindowFrame();
        TBatchRun batch(m_hidden);
        batch.SaveDataText = [frame](QStringList& Lines) {
            return frame->SaveData(&Lines, {.AllFields = true, .SysValues = true});
        };
        // the set's opening shows the busy cursor while it reads
        if (batch.Load(frame->DocumentSet()))
            frame->ClearUndo();
        batch.Write(frame->DocumentSet());
        m_exitCode = batch.ExitCode();
    }
    // files named on the command line open after the set, each in its turn
    for (const TPendingOpen& open : std::exchange(m_afterSet, {}))
        queueOpen(open.FileName, open.NewWindow);
}

void TForm_MainFormFormul::queueOpen(const QString& FileName, bool NewWindow)
{
    m_pending.push_back({FileName, NewWindow});
    QCoreApplication::postEvent(this, new QEvent(WM_OpenFile));
}

void TForm_MainFormFormul::WMOpenFile()
{
    if (m_pending.empty())
        return;
    const TPendingOpen open = m_pending.front();
    m_pending.pop_front();
    TForm_FormWindow* window = open.NewWindow ? CreateFormWindow() : m_firstWindow.data();
    if (!window)
        return;
    if (open.NewWindow && !m_hidden)
        window->show();
    TOpenResult opened;
    const bool run = RunGuarded([&] { opened = window->OpenFile(open.FileName); });
    // A hidden run has nobody to see the message: its status tells the file was not opened,
    // and standard error why (the messages of the boxes are told there already).
    if ((!run || !opened.Ok()) && m_hidden) {
        if (opened.BoxFlags() == 0 && !opened.Message.isEmpty())
            QTextStream(stderr) << opened.Message << Qt::endl;
        m_exitCode = 1;
    }
}

bool TForm_MainFormFormul::event(QEvent* Event)
{
    if (Event->type() == WM_OpenFile) {
        WMOpenFile();
        return true;
    }
    if (Event->type() == WM_LoadSet) {
        if (m_setPending) {
            loadCommandLineSet();
            // the set read after the window's first show is checked as that show checks it
            if (TForm_FormWindow* first = m_firstWindow.data()) {
                RunGuarded([first] { first->FormulWindowFrame()->TabControlChange(); });
                first->CheckShownSet();
            }
        }
        return true;
    }
    return QObject::event(Event);
}

bool TForm_MainFormFormul::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::Expose && m_setPending && m_firstWindow && Watched == m_firstWindow->windowHandle()) {
        Watched->removeEventFilter(this);
        // posted: the window paints what the expose asks for first
        postSetLoad();
    }
    return QObject::eventFilter(Watched, Event);
}

void TForm_MainFormFormul::applicationDeactivate()
{
    if (QWidget* active = QApplication::activeWindow())
        LastActiveForm = active;
}

void TForm_MainFormFormul::applicationActivate()
{
    QWidget* last = LastActiveForm;
    LastActiveForm = nullptr;
    if (last)
        last->activateWindow();
}
