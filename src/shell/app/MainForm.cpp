#include "shell/app/MainForm.h"

#include "base/ApliParams.h"
#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "shell/app/FormWindow.h"
#include "shell/app/WidgetUserInterface.h"
#include "shell/core/BatchText.h"
#include "shell/core/FormulUtils.h"
#include "shell/core/HandleException.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

TForm_MainFormFormul* TForm_MainFormFormul::s_instance = nullptr;

namespace {

bool fileExists(const QString& Name)
{
    return !Name.isEmpty() && QFileInfo(Name).isFile();
}

} // namespace

TForm_MainFormFormul::TForm_MainFormFormul(const QStringList& Arguments) : m_arguments(Arguments)
{
    s_instance = this;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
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
    const QList<TForm_FormWindow*> windows = FormWindowList();
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        TForm_FormWindow* window = windows[i];
        if (!window->Destroying() && !window->FormCloseQuery())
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
    bool dataFileQueued = false;
    bool definitionLoaded = false;
    for (const QString& p : m_arguments) {
        const QString upper = p.left(4).toUpper();
        if (!p.startsWith(QLatin1Char('-'))) {
            if (!fileExists(p))
                continue;
            if (!dataFileQueued) {
                queueOpen(p, false);
                dataFileQueued = true;
            } else {
                RunGuarded([&] { first->FormulWindowFrame()->LoadDefinition(p, nullptr, false, false, true); });
                break;
            }
        } else if (upper.startsWith(QLatin1String("-D="))) {
            const QString f = p.mid(3);
            if (!fileExists(f))
                continue;
            queueOpen(f, dataFileQueued || definitionLoaded);
            dataFileQueued = true;
        } else if (upper == QLatin1String("-FN=")) {
            const QString f = p.mid(4);
            if (!fileExists(f))
                continue;
            TForm_FormWindow* window = CreateFormWindow();
            RunGuarded([&] { window->FormulWindowFrame()->LoadDefinition(f, nullptr, false, false, true); });
            definitionLoaded = true;
        } else if (upper.startsWith(QLatin1String("-F="))) {
            const QString f = p.mid(3);
            if (!fileExists(f))
                continue;
            RunGuarded([&] { first->FormulWindowFrame()->LoadDefinition(f, nullptr, false, false, true); });
            definitionLoaded = true;
        }
    }

    DefaultDataFileName = HasCmdLineParam(QStringLiteral("DN")) ? GetCmdLineParam(QStringLiteral("DN")) : QString();
    m_hidden = HasCmdLineParam(QStringLiteral("HIDE"));

    // A data text that could not be read leaves the output as it was: with DTXOUT naming the
    // input itself, writing would replace the user's text by an empty set.
    const bool dataRead = !HasCmdLineParam(QStringLiteral("DTX")) || loadDataText(GetCmdLineParam(QStringLiteral("DTX")));
    if (HasCmdLineParam(QStringLiteral("DTXOUT"))) {
        if (dataRead)
            writeDataText(GetCmdLineParam(QStringLiteral("DTXOUT")));
        else
            QTextStream(stderr) << QStringLiteral("Pliku %1 nie zapisano.")
                                       .arg(ResolveBatchFileName(GetCmdLineParam(QStringLiteral("DTXOUT"))))
                                << Qt::endl;
    }

    if (m_hidden) {
        // A quit asked before the message loop runs would be lost: queue it behind the opens
        // posted above, which are still handled first.
        QMetaObject::invokeMethod(this, [this] { QCoreApplication::exit(m_exitCode); }, Qt::QueuedConnection);
    } else {
        for (TForm_FormWindow* window : FormWindowList())
            window->show();
    }
}

bool TForm_MainFormFormul::loadDataText(const QString& Name)
{
    const QString fileName = ResolveBatchFileName(Name);
    TBatchText text = ReadBatchText(fileName);
    if (!text.Error.isEmpty()) {
        batchFailure(text.Error, QStringLiteral("UWAGA!"));
        return false;
    }
    const QStringList blocks = BatchBlockSymbols(text.Lines);
    TFrame_FormulWindow* frame = m_firstWindow->FormulWindowFrame();
    bool opened = false;
    const bool run = RunGuarded([&] {
        opened = frame->OpenData(QString(), false, &text.Lines, false, !m_hidden, HasCmdLineParam(QStringLiteral("CALC")),
                                 false);
    });
    if (!run || !opened) {
        // The frame has told why where it knows; a definition nobody could choose it leaves to us.
        QString reason = frame->LoadFailure;
        const int read = frame->Documents().Count();
        if (read > 0 && read < blocks.size()) {
            QStringList skipped;
            for (int i = read; i < blocks.size(); ++i)
                skipped << QStringLiteral("%1 (%2)").arg(i + 1).arg(blocks[i].isEmpty() ? QStringLiteral("bez symbolu") : blocks[i]);
            reason += (reason.isEmpty() ? QString() : QStringLiteral("\n"))
                      + QStringLiteral("Tekst danych %1 wczytano tylko w części: pominięto bloki %2.")
                            .arg(fileName, skipped.join(QStringLiteral(", ")));
        }
        if (reason.isEmpty())
            reason = QStringLiteral("Nie wczytano tekstu danych z pliku %1.").arg(fileName);
        batchFailure(reason, QStringLiteral("UWAGA!"));
        return false;
    }
    frame->ClearUndo();
    // Entries the documents could not take as typed are kept as text and listed: the run
    // still calculates and writes, and its status says so.
    QStringList unreadable;
    for (int i = 0; i < frame->Documents().Count(); ++i)
        for (const TUnreadableField& field : UnreadableFields(frame->Documents().GetData(i))) {
            unreadable << UnreadableFieldLine(field);
            m_unheldText = m_unheldText || !IsCp1250Text(field.Text);
        }
    if (!unreadable.isEmpty()) {
        QTextStream(stderr) << QStringLiteral("Nie można odczytać wpisów z pliku %1:").arg(fileName) << Qt::endl
                            << unreadable.join(QLatin1Char('\n')) << Qt::endl;
        if (m_exitCode == 0)
            m_exitCode = 2;
    }
    return true;
}

void TForm_MainFormFormul::writeDataText(const QString& Name)
{
    const QString fileName = ResolveBatchFileName(Name);
    const QString failure = QStringLiteral("Wystąpił błąd w zapisie pliku: %1 .").arg(fileName);
    // A character code page 1250 lacks is written as "?", but never over the text it came
    // from.
    if (m_unheldText && HasCmdLineParam(QStringLiteral("DTX"))
        && QFileInfo(fileName) == QFileInfo(ResolveBatchFileName(GetCmdLineParam(QStringLiteral("DTX"))))) {
        batchFailure(failure + QStringLiteral("\nTekst zawiera znaki spoza strony kodowej 1250: nie zastąpię nimi "
                                              "pliku, z którego je wczytano."),
                     QStringLiteral("Uwaga !"));
        return;
    }
    QStringList lines;
    try {
        if (!m_firstWindow->FormulWindowFrame()->SaveData(&lines, true, true, false, false))
            throw EQelError(QStringLiteral("Nie można zapisać danych."));
        WriteBatchText(fileName, lines, true);
    } catch (const EAbort&) {
        m_exitCode = 1;
    } catch (const EQelError& e) {
        batchFailure(failure + QLatin1Char('\n') + e.message(), QStringLiteral("Uwaga !"));
    } catch (const std::exception&) {
        batchFailure(failure, QStringLiteral("Uwaga !"));
    }
}

void TForm_MainFormFormul::batchFailure(const QString& Text, const QString& Caption)
{
    // A failed batch step must not look like success: the exit status tells the caller, and
    // a hidden run tells the message on standard error instead of a box nobody answers.
    m_exitCode = 1;
    QTextStream(stderr) << Text << Qt::endl;
    if (!m_hidden)
        ShowMessageBox(Text, Caption, MB::OK | MB::ICONERROR);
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
    RunGuarded([&] { window->OpenFile(open.FileName); });
}

bool TForm_MainFormFormul::event(QEvent* Event)
{
    if (Event->type() == WM_OpenFile) {
        WMOpenFile();
        return true;
    }
    return QObject::event(Event);
}

bool TForm_MainFormFormul::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == QCoreApplication::instance()) {
        if (Event->type() == QEvent::ApplicationActivate)
            applicationActivate();
        else if (Event->type() == QEvent::ApplicationDeactivate)
            applicationDeactivate();
    } else if (Event->type() == QEvent::ToolTip && !m_showHint) {
        return true;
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
