#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <vector>

class TForm_FormWindow;

// The hidden main form: it owns the program's lifetime. Its creation reads the command line
// (the first document window, files to open, definition projects, the batch switches DTX,
// CALC, DTXOUT and HIDE), it answers the program-wide close query by asking every document
// window in turn, and it remembers which window was active when the program lost the focus.
// It never shows; closing it ends the program. One instance, made and freed by the start-up.
class TForm_MainFormFormul : public QObject {
public:
    // Arguments: the command line without the program name.
    explicit TForm_MainFormFormul(const QStringList& Arguments);
    ~TForm_MainFormFormul() override;

    static TForm_MainFormFormul* Instance() { return s_instance; }

    // Sets MainFormCreated, processes the command line and reads "ShowHint".
    void FormCreate();
    // Asks every document window, last to first, whether it may close; false at the first
    // refusal.
    bool FormCloseQuery();
    // Ends the program when the close query allows it (false when refused).
    bool Close();

    void ProcessCommandLine();

    // 1 when a batch step failed (input not read, output not written), 2 when the data text
    // held entries that could not be read (listed on standard error), else 0.
    int ExitCode() const { return m_exitCode; }
    // HIDE given: no window is shown and no dialog waits for an answer.
    bool Hidden() const { return m_hidden; }
    // The first document window made by ProcessCommandLine.
    TForm_FormWindow* FirstWindow() const { return m_firstWindow; }
    int PendingOpenCount() const { return int(m_pending.size()); }
    // A set given with DTX waits for the first window to be shown; true until it was read.
    bool SetPending() const { return m_setPending; }

    // WM_USER + 101: one pending open of a command-line file.
    static constexpr QEvent::Type WM_OpenFile = QEvent::Type(QEvent::User + 101);
    // The set given with DTX is read, then the files of the command line are queued.
    static constexpr QEvent::Type WM_LoadSet = QEvent::Type(QEvent::User + 102);

protected:
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct TPendingOpen {
        QString FileName;
        bool NewWindow = false;
    };

    // The longest a shown window's set waits for the window to be exposed.
    static constexpr int kSetWaitMs = 1000;

    void queueOpen(const QString& FileName, bool NewWindow);
    // The batch steps on the first window's set (DTX, CALC, DTXOUT), then the files' opens.
    void loadCommandLineSet();
    void postSetLoad();
    void WMOpenFile();
    void applicationActivate();
    void applicationDeactivate();

    static TForm_MainFormFormul* s_instance;
    QStringList m_arguments;
    std::deque<TPendingOpen> m_pending;
    // The data files of the command line, queued once the set is read.
    std::vector<TPendingOpen> m_afterSet;
    bool m_setPending = false;
    bool m_setPosted = false;
    QPointer<TForm_FormWindow> m_firstWindow;
    bool m_hidden = false;
    bool m_showHint = true;
    bool m_closing = false;
    int m_exitCode = 0;
};
