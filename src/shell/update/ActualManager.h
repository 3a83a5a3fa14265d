#pragma once

#include "sets/UpdateInfo.h"
#include "base/network/SslChoice.h"
#include "shell/update/DownloadTarget.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class TInetFileReader;

// The program update: the information file is read, its version compared with the
// program's, the user asked, and the installer downloaded into the user's download folder.
// The installer is never started: the user is told where it is and the program stays open.
class TQELActualManager : public QObject {
public:
    explicit TQELActualManager(QObject* Parent = nullptr);
    ~TQELActualManager() override;

    QString InfoFileName;
    bool Silent = false;
    std::function<void()> OnAfterRead;                  // the update ended without an error
    std::function<void(TInetFileReader*)> OnError;      // the failing transfer
    std::function<void(qint64 Bytes, qint64 Max)> OnProgress;
    std::function<void()> OnStartRead;                  // the installer download starts

    // The running program's version (a.b.c.d) and file date, and where downloads go; tests
    // give their own, as they give the TLS configuration trusting their server.
    QString ProgramBuild;
    QDateTime ProgramDate;
    QString DownloadFolder;
    TSslChoice Ssl;

    void Start();
    void Stop();
    bool Stopped() const { return m_stopped; }

    // CompareUpdateVersions of Version's build with the program's; an equal version built
    // after the program file was written counts as newer.
    int CompareVersion(const TUpdateVersion& Version) const;

    const TUpdateInfo& Info() const { return m_info; }
    // The version being downloaded (the production one, or the test one once taken).
    const TUpdateVersion& Offered() const { return m_offered; }
    TInetFileReader* InfoReader() const { return m_infoReader; }
    TInetFileReader* Download() const { return m_download; }
    // Where the installer was placed (after a whole download).
    QString DownloadedFile() const { return m_target.FinalPath; }

private:
    void infoRead();
    void startDownload();
    void downloadRead();
    void finish();
    TInetFileReader* m_infoReader = nullptr;
    TInetFileReader* m_download = nullptr;
    TDownloadTarget m_target;
    TUpdateInfo m_info;
    TUpdateVersion m_offered;
    bool m_stopped = false;
};

// "Nowa wersja ...": the question, "Pobierz", "Anuluj" and "Przeczytaj o nowościach".
class TForm_NewVersion : public QDialog {
public:
    explicit TForm_NewVersion(QWidget* Parent = nullptr);
    void b_NewsClick();

    QLabel* l_Info = nullptr;
    QPushButton* b_OK = nullptr;
    QPushButton* b_Cancel = nullptr;
    QPushButton* b_News = nullptr;
    QString News;
    int NewsOpened = 0;
};

// The dialog above (through the dialog runner); true when "Pobierz" was chosen. Without
// having read it the user gets the news once on the way to the download.
bool ShowNewVersion(const QString& Text, const QString& News);
// Opens the news: an http:// or https:// address in the browser, anything else as HTML text
// in the help window, whose links never run program commands.
void OpenUpdateNews(QWidget* Owner, const QString& News);

// "Uwaga !": an error of the update with "Powtórz", "Zamknij" and "Ustawienia" (the proxy).
class Tform_AppActualError : public QDialog {
public:
    explicit Tform_AppActualError(QWidget* Parent = nullptr);
    QLabel* l_info = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* Button1 = nullptr;
};

// The error dialog (through the dialog runner); true when "Powtórz" was chosen.
bool ShowUpdateError(const QString& Text);
// The text of a failed download: the transfer's reason quoted, and the advice lines that follow
// the reason ("Sprawdź czy połączenie internetowe jest aktywne.") after the quote.
QString UpdateErrorText(const QString& ReaderError);

// The window of the one update in progress: it owns the manager, shows the progress (unless
// silent) and keeps the document window that started it disabled until the update ends.
class TForm_AppActualProgress : public QDialog {
public:
    explicit TForm_AppActualProgress(QWidget* Window);
    ~TForm_AppActualProgress() override;

    bool Start();
    void Button1Click();

    std::function<void()> OnAfterRead;
    std::function<void()> OnStop;
    bool Silent = false;
    QString InfoURL;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* Button1 = nullptr;
    TQELActualManager* Manager() const { return m_manager; }

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void updateDone();
    void updateFailed(TInetFileReader* Reader);
    void showProgress(qint64 Bytes, qint64 Max);
    void restart();
    void end();
    QPointer<QWidget> m_window;
    TQELActualManager* m_manager = nullptr;
};

// Called with each manager an update makes (tests trust their server and pick the folder
// here); returns the previous hook.
using TUpdateManagerHook = std::function<void(TQELActualManager&)>;
TUpdateManagerHook SetUpdateManagerHook(TUpdateManagerHook Hook);

// The update in progress, if any.
TForm_AppActualProgress* RunningUpdate();
// Starts an update; true when a new one was started. A running one is brought forward (a
// manual request makes a silent one visible and takes over its end handler).
bool StartUpdate(QWidget* Window, const QString& InfoURL, bool Silent, std::function<void()> OnAfterRead);
bool StartManualUpdate(QWidget* Window, const QString& InfoURL, std::function<void()> OnAfterRead);
// The automatic check: asks whether to check at all ("AutoUpdate") at most once per run (a
// question left with Cancel comes again at the next start, not in the next window), then
// checks at most every six hours ("AutoUpdateDate"). True when a check was started.
bool AutoCheckUpdate(QWidget* Window, const QString& InfoURL, std::function<void()> OnAfterRead);
bool StopUpdate();
// Whether document windows make the automatic check of their start-up timer: on for the
// program's own windowed run, off (the default) for tests and hidden runs. Either call
// begins a run: the question of AutoCheckUpdate may be put once again.
void SetAutomaticUpdateCheck(bool On);
bool AutomaticUpdateCheck();
// "AutoUpdateDate": Moment as days since 30 December 1899, "." as decimal separator.
QString UpdateDateText(const QDateTime& Moment);
// The information address: the setting "InfoactURL", else the edition's address, else a placeholder.
QString DefaultInfoactURL();
