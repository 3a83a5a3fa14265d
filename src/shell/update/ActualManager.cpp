/*
 * Checks for a newer installer, asks the user about it and downloads it, in two readings one after
 * the other: the update information, then the installer it names. StartUpdate makes the progress
 * window, which owns the manager doing both readings; the manager reports back through callbacks,
 * and the window decides on messages, retries and its own end. AutoCheckUpdate stands before
 * StartUpdate and holds a check back by the user's setting and a six-hour interval. The window
 * kept by running() stops a second update from starting beside the first. The caller's window is
 * disabled meanwhile and enabled again when the update ends or fails.
 */
#include "shell/update/ActualManager.h"

#include "shell/help/HtmlForm.h"
#include "shell/update/FormProxySetup.h"
#include "shell/update/InetFileReader.h"

#include "base/ApliParams.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/VersionInfo.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/document/ProductDocType.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

// 0 or not set: the question is still open; 1: the user said no; 2: check at the program's start.
const QString kAutoUpdate = QStringLiteral("AutoUpdate");
// Moment of the last started check, as the text of a day number from UpdateDateText.
const QString kAutoUpdateDate = QStringLiteral("AutoUpdateDate");

// Returned by reference, so callers assign through it. The QPointer turns null by itself should
// the window be deleted without end().
QPointer<TForm_AppActualProgress>& running()
{
    static QPointer<TForm_AppActualProgress> window;
    return window;
}

// The hook runs on a new manager before the progress window sets Silent, InfoFileName and the
// callbacks, so values it gives to those are overwritten; the download folder and the program's
// build stay as it leaves them. A retry makes a new manager and runs it again.
TUpdateManagerHook& managerHook()
{
    static TUpdateManagerHook hook;
    return hook;
}

} // namespace

// ---- the manager ---------------------------------------------------------------------------------

TQELActualManager::TQELActualManager(QObject* Parent)
    : QObject(Parent), m_infoReader(new TInetFileReader(this)), m_download(new TInetFileReader(this))
{
    // Starting values for CompareVersion, taken from the running module; they can still be
    // replaced before Start().
    const TVersionInfo& version = ModuleVersionInfo();
    ProgramBuild = version.GetFileVersion();
    ProgramDate = version.GetFileDate();
    DownloadFolder = TDownloadTarget::DownloadFolder();
    m_infoReader->OnAfterRead = [this](TInetFileReader*) { infoRead(); };
    m_infoReader->OnError = [this](TInetFileReader* Reader) {
        if (OnError)
            OnError(Reader);
        // Still valid after OnError: the progress window puts off both its deletion and a retry to
        // the event loop, so this manager is alive here.
        if (OnProgress)
            OnProgress(0, 0);
    };
    m_download->OnAfterRead = [this](TInetFileReader*) { downloadRead(); };
    m_download->OnError = [this](TInetFileReader* Reader) {
        // The partial file goes before OnError, which may wait in a dialog for the user's answer.
        m_target.Discard();
        m_stopped = true;
        if (OnError)
            OnError(Reader);
        if (OnProgress)
            OnProgress(0, 100);
    };
    m_download->OnProgress = [this](TInetFileReader*, qint64 Bytes, qint64 Max) {
        if (OnProgress)
            OnProgress(Bytes, Max);
    };
}

TQELActualManager::~TQELActualManager() = default;

// Starts the first reading alone; the installer's reading follows from infoRead, once the user has
// agreed.
void TQELActualManager::Start()
{
    m_stopped = false;
    m_infoReader->URL = InfoFileName;
    m_infoReader->Ssl = Ssl;
    m_infoReader->Start();
}

void TQELActualManager::Stop()
{
    // Set before the readers are stopped, so that an infoRead still to come asks no questions.
    m_stopped = true;
    m_download->Stop();
    m_infoReader->Stop();
}

// Returns 1 when Version is newer than the running program, 0 when equal, -1 when older. Equal
// builds are told apart by date, but just towards newer: the same build dated a day later gives 1,
// dated a day earlier it stays 0. A missing date on either side leaves the builds' result.
int TQELActualManager::CompareVersion(const TUpdateVersion& Version) const
{
    int r = CompareUpdateVersions(QStringLiteral("V_") + Version.Build, QStringLiteral("V_") + ProgramBuild);
    if (r == 0 && ProgramDate.isValid() && Version.BuildDate.isValid() && ProgramDate < Version.BuildDate)
        r = 1;
    return r;
}

// The end without an error, reached also when there is nothing newer or the user declines.
// Failures of a reader go through OnError instead.
void TQELActualManager::finish()
{
    if (OnAfterRead)
        OnAfterRead();
}

void TQELActualManager::infoRead()
{
    if (m_stopped || m_infoReader->Status() != TInetFileReader::StatusOK)
        return;
    m_info = ParseUpdateInfo(m_infoReader->Data());
    // Set before OnProgress, because the progress window reads Offered() for its label; the test
    // version replaces it below if chosen.
    m_offered = m_info.Production;
    if (OnProgress)
        OnProgress(0, 100);

    bool download = false;
    const int r = CompareVersion(m_info.Production);
    if (r == -1) {
        if (!Silent)
            ShowMessageBox(QStringLiteral("Nie ma nowszej wersji programu."), QStringLiteral("Informacja"),
                           MB::OK | MB::ICONINFORMATION);
    } else if (r == 0) {
        // A silent check does not offer the same version again: download stays false and the test
        // version is looked at next.
        if (!Silent)
            download = ShowMessageBox(QStringLiteral("Nie ma nowszej wersji programu. Czy pobrać i jeszcze raz zainstalować "
                                                     "aktualną (%1) wersję?")
                                          .arg(m_info.Production.Build),
                                      QStringLiteral("UWAGA!"), MB::YESNO | MB::ICONQUESTION) == ID::YES;
    } else if (r == 1) {
        // An address has precedence over the news lines. The question that follows is put in a
        // silent check too, since a newer version is what that check is for.
        const QString news = !m_info.NewsURL.isEmpty() ? m_info.NewsURL : m_info.News.join(QLatin1Char('\n'));
        download = ShowNewVersion(QStringLiteral("Jest dostępna nowsza wersja (%1) programu. \n\nCzy pobrać i "
                                                 "zainstalować nowszą wersję?")
                                      .arg(m_info.Production.Build),
                                  news);
    }
    if (!download && !m_info.Test.Build.isEmpty() && CompareVersion(m_info.Test) == 1
        && ShowMessageBox(QStringLiteral("Jest dostępna nowsza wersja (%1) TESTOWA. Czy pobrać i zainstalować nowszą "
                                         "wersję TESTOWĄ?")
                              .arg(m_info.Test.Build),
                          QStringLiteral("UWAGA!"), MB::YESNO | MB::ICONQUESTION)
               == ID::YES) {
        // Reached when the production version was not taken, also after the user refused it. The
        // test version was compared with the running program, not with the production one, and is
        // asked about even in a silent check.
        m_offered = m_info.Test;
        download = true;
    }
    if (!download)
        return finish();
    startDownload();
}

// Each way out before the reading starts passes through finish(); without it the progress window
// would stay and its owner would remain disabled.
void TQELActualManager::startDownload()
{
    const QString url = ChooseDownloadAddress(m_info.URLs, m_offered.FileName);
    if (url.isEmpty()) {
        // nothing to fetch: the update ends here instead of waiting for ever
        ShowMessageBox(QStringLiteral("Informacja o aktualizacji nie podaje bezpiecznego (https) adresu pliku \"%1\". "
                                      "Spróbuj ponowić aktualizację za jakiś czas.")
                           .arg(m_offered.FileName),
                       QStringLiteral("Błąd"), MB::OK | MB::ICONERROR);
        return finish();
    }
    if (!m_target.Open(url, DownloadFolder)) {
        ShowMessageBox(m_target.Error, QStringLiteral("Błąd"), MB::OK | MB::ICONERROR);
        return finish();
    }
    // Called before the reader starts, so the progress window is already in view when the first
    // bytes are reported.
    if (OnStartRead)
        OnStartRead();
    m_download->URL = url;
    m_download->Ssl = Ssl;
    // The installer is written to the target's device, so m_target must stay open until
    // downloadRead commits it or the error callback discards it.
    m_download->Sink = m_target.Device();
    m_download->Start();
}

// A failed Commit is told here and still ends through finish(), so it brings no offer to retry,
// unlike a reader's error.
void TQELActualManager::downloadRead()
{
    if (!m_target.Commit())
        ShowMessageBox(m_target.Error, QStringLiteral("Błąd"), MB::OK | MB::ICONERROR);
    else
        ShowMessageBox(QStringLiteral("Aktualizacja została pobrana do pliku:\n%1\n\nZamknij program i uruchom ten "
                                      "plik, aby zainstalować nową wersję.")
                           .arg(m_target.FinalPath),
                       QStringLiteral("Informacja"), MB::OK | MB::ICONINFORMATION);
    finish();
}

// ---- "Nowa wersja ..." -----------------------------------------------------------------------------

TForm_NewVersion::TForm_NewVersion(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("Form_NewVersion"));
    setWindowTitle(QStringLiteral("Nowa wersja ..."));
    auto* layout = new QVBoxLayout(this);
    l_Info = new QLabel(this);
    l_Info->setObjectName(QStringLiteral("l_Info"));
    l_Info->setAlignment(Qt::AlignCenter);
    l_Info->setWordWrap(true);
    l_Info->setMinimumWidth(505);
    layout->addWidget(l_Info);
    auto* buttons = new QHBoxLayout;
    b_News = new QPushButton(QStringLiteral("Przeczytaj o nowościach"), this);
    b_OK = new QPushButton(QStringLiteral("Pobierz"), this);
    b_Cancel = new QPushButton(QStringLiteral("Anuluj"), this);
    b_OK->setDefault(true);
    buttons->addWidget(b_News);
    buttons->addStretch();
    buttons->addWidget(b_OK);
    buttons->addWidget(b_Cancel);
    layout->addLayout(buttons);
    connect(b_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(b_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(b_News, &QPushButton::clicked, this, [this] { b_NewsClick(); });
}

void TForm_NewVersion::b_NewsClick()
{
    if (News.isEmpty()) {
        ShowMessageBox(QStringLiteral("Obecnie brak informacji o nowościach"), QStringLiteral("O nowościach ..."),
                       MB::OK | MB::ICONINFORMATION);
        return;
    }
    // Counted so that ShowNewVersion does not open the same news again after the dialog; an empty
    // News is not counted.
    ++NewsOpened;
    OpenUpdateNews(this, News);
}

void OpenUpdateNews(QWidget* Owner, const QString& News)
{
    const QString start = News.left(8).toLower();
    if (start.startsWith(QLatin1String("http://")) || start.startsWith(QLatin1String("https://")))
        ShellOpen(News.trimmed());
    else
        ShowHTMLText(Owner, News);
}

bool ShowNewVersion(const QString& Text, const QString& News)
{
    TForm_NewVersion dialog(QApplication::activeWindow());
    dialog.l_Info->setText(Text);
    dialog.News = News;
    const bool ok = RunDialog(dialog) == QDialog::Accepted;
    // A user who accepts without having pressed the news button gets the news now. They belong to
    // the dialog's parent, because the dialog itself is gone after this function.
    if (ok && dialog.NewsOpened == 0 && !News.isEmpty())
        OpenUpdateNews(dialog.parentWidget(), News);
    return ok;
}

// ---- "Uwaga !" ---------------------------------------------------------------------------------------

Tform_AppActualError::Tform_AppActualError(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("form_AppActualError"));
    setWindowTitle(QStringLiteral("Uwaga !"));
    auto* layout = new QVBoxLayout(this);
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::StyledPanel);
    auto* inner = new QVBoxLayout(bevel);
    l_info = new QLabel(bevel);
    l_info->setObjectName(QStringLiteral("l_info"));
    l_info->setWordWrap(true);
    l_info->setMinimumWidth(280);
    inner->addWidget(l_info);
    layout->addWidget(bevel);
    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Ustawienia"), this);
    OKBtn = new QPushButton(QStringLiteral("Powtórz"), this);
    CancelBtn = new QPushButton(QStringLiteral("Zamknij"), this);
    OKBtn->setDefault(true);
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The settings open over this dialog without closing it, so the user can correct the proxy and
    // then press "Powtórz".
    connect(Button1, &QPushButton::clicked, this, [this] { ShowProxySetup(this); });
}

// Puts the first line of the reader's text in quotes and leaves the rest after the sentence. "Brak
// sieci\nSprawdź kabel" gives a sentence ending in "Brak sieci"!, then "Sprawdź kabel" on its own
// line, as mid() keeps the line break. A text of one line gets no advice.
QString UpdateErrorText(const QString& ReaderError)
{
    const qsizetype lineEnd = ReaderError.indexOf(QLatin1Char('\n'));
    const QString reason = lineEnd < 0 ? ReaderError : ReaderError.left(lineEnd);
    const QString advice = lineEnd < 0 ? QString() : ReaderError.mid(lineEnd);
    return QStringLiteral("W pobieraniu  aktualizacji wystąpił błąd: \"%1\"!").arg(reason) + advice;
}

// True when the user wants to try again ("Powtórz"); closing the dialog in another way gives
// false.
bool ShowUpdateError(const QString& Text)
{
    Tform_AppActualError dialog(QApplication::activeWindow());
    dialog.l_info->setText(Text);
    QApplication::beep();
    return RunDialog(dialog) == QDialog::Accepted;
}

// ---- the progress window --------------------------------------------------------------------------

TForm_AppActualProgress::TForm_AppActualProgress(QWidget* Window) : m_window(Window)
{
    setObjectName(QStringLiteral("Form_AppActualProgress"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A title without a close button, in keeping with closeEvent, which refuses to close.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Trwa pobieranie aktualizacji programu: %1").arg(QApplication::applicationDisplayName()));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Pobieranie instalatora. Proszę czekać."), this);
    Label2 = new QLabel(QStringLiteral("-"), this);
    Label2->setWordWrap(true);
    Label2->setMinimumWidth(393);
    ProgressBar = new QProgressBar(this);
    Button1 = new QPushButton(QStringLiteral("Przerwij"), this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(ProgressBar);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    SetFormOwner(this, Window ? Window->window() : nullptr);
}

TForm_AppActualProgress::~TForm_AppActualProgress()
{
    // Compared with this, because end() clears the entry before the deletion comes, and a new
    // update may have taken the place by then.
    if (running() == this)
        running() = nullptr;
    // Also covers a window deleted in the middle of an update, which would otherwise leave its
    // owner disabled.
    if (m_window)
        m_window->setEnabled(true);
}

// Used for the first attempt and for a retry; restart() clears m_manager first, so a retry gets a
// fresh one. The result is true even if the reading fails later, as that comes through
// updateFailed.
bool TForm_AppActualProgress::Start()
{
    if (!m_manager) {
        m_manager = new TQELActualManager(this);
        if (managerHook())
            managerHook()(*m_manager);
    }
    m_manager->Silent = Silent;
    m_manager->InfoFileName = InfoURL;
    m_manager->OnAfterRead = [this] { updateDone(); };
    m_manager->OnError = [this](TInetFileReader* Reader) { updateFailed(Reader); };
    m_manager->OnProgress = [this](qint64 Bytes, qint64 Max) { showProgress(Bytes, Max); };
    // Clearing Silent does more than show the window: updateFailed tests it, so an error during
    // the download is told even when the check began silently.
    m_manager->OnStartRead = [this] {
        // every installer download is seen
        Silent = false;
        ShowInFront(this, m_window);
    };
    m_manager->Start();
    return true;
}

// The window is not closed here; updateFailed has its own branch for a stopped reading and ends
// the update there.
void TForm_AppActualProgress::Button1Click()
{
    if (m_manager)
        m_manager->Stop();
    if (OnStop)
        OnStop();
}

void TForm_AppActualProgress::closeEvent(QCloseEvent* Event)
{
    // the window goes when the update ends, not by its frame
    Event->ignore();
}

void TForm_AppActualProgress::updateDone()
{
    // Before the callback, so that OnAfterRead finds the owner usable. A failed update does not
    // call OnAfterRead.
    if (m_window)
        m_window->setEnabled(true);
    if (OnAfterRead)
        OnAfterRead();
    end();
}

void TForm_AppActualProgress::end()
{
    // the update is over now, not when the window is deleted
    if (running() == this)
        running() = nullptr;
    // close() does nothing to a window that was never shown (a silent check)
    hide();
    // Not deleted at once: the caller is usually the manager, a child of this window, whose method
    // is still running.
    deleteLater();
}

void TForm_AppActualProgress::updateFailed(TInetFileReader* Reader)
{
    // Owner enabled and progress window hidden first, so that the messages below do not stand over
    // a dead window.
    if (m_window)
        m_window->setEnabled(true);
    hide();
    // Status and text are taken before a dialog runs the event loop and the reader can change.
    const int status = Reader->Status();
    const QString text = Reader->ErrorText();
    bool retry = false;
    if (status == 404) {
        if (!Silent)
            retry = ShowUpdateError(QStringLiteral("Nie znalazłem w internecie informacji o aktualizacji. Spróbuj ponowić "
                                                   "aktualizację za jakiś czas."));
    } else if (status == TInetFileReader::StatusStopped) {
        // Told in a silent check as well, because the user stopped it.
        ShowMessageBox(QStringLiteral("Pobieranie aktualizacji zostało przerwane na życzenie użytkownika."),
                       QStringLiteral("Informacja"), MB::OK | MB::ICONINFORMATION);
    } else if (!Silent) {
        retry = ShowUpdateError(UpdateErrorText(text));
    }
    if (retry) {
        // A retry puts back the state StartUpdate had set: owner disabled, progress window in
        // front.
        if (m_window)
            m_window->setEnabled(false);
        ShowInFront(this, m_window);
        // the failing reader is still reporting: start again from the event loop
        QTimer::singleShot(0, this, [this] { restart(); });
        return;
    }
    end();
}

void TForm_AppActualProgress::restart()
{
    if (m_manager) {
        m_manager->Stop();
        m_manager->deleteLater();
        // Cleared so that Start() makes a new manager; the old one lives on until the event loop
        // deletes it.
        m_manager = nullptr;
    }
    Start();
}

// Sizes are shown in whole kilobytes: 5242880 bytes give 5120 kB. A Max below 1024, such as the 0
// and 100 the manager itself sends, gives the range 0 to 0, which QProgressBar draws as a busy
// bar.
void TForm_AppActualProgress::showProgress(qint64 Bytes, qint64 Max)
{
    if (!m_manager)
        return;
    const TUpdateVersion& v = m_manager->Offered();
    Label2->setText(QStringLiteral("Program \"%1\" kompilacja %2. Wielkość pliku: %3 kB.")
                        .arg(v.Opis, v.Build)
                        .arg(v.Size / 1024));
    // the bar counts in kilobytes: an int holds any installer size then
    ProgressBar->setRange(0, int(std::clamp<qint64>(Max / 1024, 0, INT_MAX)));
    // After setRange, since QProgressBar ignores a value outside its range.
    ProgressBar->setValue(int(std::clamp<qint64>(Bytes / 1024, 0, INT_MAX)));
}

// ---- entries -------------------------------------------------------------------------------------------

TUpdateManagerHook SetUpdateManagerHook(TUpdateManagerHook Hook)
{
    // Gives back the former hook, so the caller can restore it.
    return std::exchange(managerHook(), std::move(Hook));
}

TForm_AppActualProgress* RunningUpdate()
{
    return running();
}

// True when this call started a new update, false when one was already running; the caller must
// not take false for a failure.
bool StartUpdate(QWidget* Window, const QString& InfoURL, bool Silent, std::function<void()> OnAfterRead)
{
    if (TForm_AppActualProgress* current = running()) {
        if (current->Silent && !Silent) {
            // A request by hand takes over a silent check: its callback replaces the earlier one
            // and the messages are turned on. If the running update is already visible, the new
            // callback is dropped.
            current->OnAfterRead = std::move(OnAfterRead);
            current->Silent = false;
            if (current->Manager())
                current->Manager()->Silent = false;
        }
        if (!current->Silent)
            ShowInFront(current, Window);
        return false;
    }
    // the installer is only saved, nothing closes: no close question is needed
    auto* window = new TForm_AppActualProgress(Window);
    // Entered before the window is shown or started, so a second call finds it.
    running() = window;
    if (!Silent)
        ShowInFront(window, Window);
    window->OnAfterRead = std::move(OnAfterRead);
    window->Silent = Silent;
    window->InfoURL = InfoURL;
    if (Window)
        Window->setEnabled(false);
    // Last, because Start() copies Silent and InfoURL into the manager.
    window->Start();
    return true;
}

bool StartManualUpdate(QWidget* Window, const QString& InfoURL, std::function<void()> OnAfterRead)
{
    return StartUpdate(Window, InfoURL, false, std::move(OnAfterRead));
}

// Days with six decimals, a step of about 0.09 s. Local time, as AutoCheckUpdate subtracts it from
// a local moment.
QString UpdateDateText(const QDateTime& Moment)
{
    return QString::number(DateTimeToNumber(Moment.toLocalTime()), 'f', 6);
}

namespace {
// The question whether to check at all is put once per run: a window opened after it was
// left unanswered (Cancel) does not put it again.
bool updateQuestionAsked = false;
} // namespace

bool AutoCheckUpdate(QWidget* Window, const QString& InfoURL, std::function<void()> OnAfterRead)
{
    TApliParams* params = ApliParams();
    if (!params)
        return false;
    // the user who has just said "Tak" to the question sees the check: its window while it
    // asks, and what came of it
    bool answeredYes = false;
    if (params->GetParam(kAutoUpdate).toInt() == 0) {
        // The setting is still 0 after Cancel, so this flag alone keeps the next window from
        // asking again in the same run.
        if (updateQuestionAsked)
            return false;
        updateQuestionAsked = true;
        const int answer = ShowMessageBox(
            QStringLiteral("Czy teraz i podczas każdego uruchomienia program ma sprawdzić dostępność nowszej wersji?\n"
                           "(wymaga aktywnego połączenia z internetem)\n\nZawsze można dokonać zmiany ustawień "
                           "aktualizacji - w menu Widok / Właściwości programu - zakładka Internet."),
            QStringLiteral("Pytanie ..."), MB::YESNOCANCEL | MB::ICONQUESTION | MB::DEFBUTTON3);
        answeredYes = answer == ID::YES;
        if (answeredYes)
            params->SetParam(kAutoUpdate, 2);
        else if (answer == ID::NO)
            params->SetParam(kAutoUpdate, 1);
        else
            return false;
        // The answer is kept at once: a run that ends without saving its settings must not
        // put the question again.
        try {
            // A failed save is told, but the check goes on with the answer held in memory.
            params->SaveParams(params->ToIniFile);
        } catch (const EQelError& e) {
            ShowMessageBox(e.message(), QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
        }
    }
    if (params->GetParam(kAutoUpdate).toInt() != 2)
        return false;
    const QString last = params->GetParam(kAutoUpdateDate).toString().trimmed();
    bool ok = false;
    const double lastDays = last.toDouble(&ok);
    // An empty, unreadable or infinite date counts as no earlier check, and the check goes ahead.
    if (!last.isEmpty() && ok && std::isfinite(lastDays)) {
        const double nowDays = DateTimeToNumber(Now().toLocalTime());
        // whole seconds: the stored text is rounded to a fraction of one
        const double seconds = std::round(std::fabs(nowDays - lastDays) * 86400.0);
        // 5 h 59 min is 21540 s and skips the check; exactly six hours, 21600 s, lets it run. The
        // absolute difference keeps a date far ahead, left by a clock since set back, from
        // blocking checks until that date.
        if (seconds < 6 * 3600)
            return false;
    }
    const bool started = StartUpdate(Window, InfoURL, !answeredYes, std::move(OnAfterRead));
    // Stamped when the check starts, whatever comes of it: a failed one also waits six hours. Not
    // stamped if another update was running.
    if (started)
        params->SetParam(kAutoUpdateDate, UpdateDateText(Now()));
    return started;
}

// True also when nothing runs.
bool StopUpdate()
{
    if (TForm_AppActualProgress* current = running(); current && current->Manager())
        current->Manager()->Stop();
    return true;
}

namespace {
// AutoCheckUpdate does not read this flag; its callers have to ask AutomaticUpdateCheck()
// themselves.
bool automaticCheck = false;
} // namespace

void SetAutomaticUpdateCheck(bool On)
{
    automaticCheck = On;
    // a run that turns the checks on or off starts with the question not yet put
    updateQuestionAsked = false;
}

bool AutomaticUpdateCheck()
{
    return automaticCheck;
}

// The user's own setting comes first; one made of spaces counts as empty after trimming. Works
// without settings too, when ApliParams() is null.
QString DefaultInfoactURL()
{
    const QString own = ApliParams() ? ApliParams()->GetParam(QStringLiteral("InfoactURL")).toString().trimmed() : QString();
    if (!own.isEmpty())
        return own;
    // the edition's own address, else a safe placeholder
    return InfoActURL.isEmpty() ? QStringLiteral("https://aktualizacje.qeltv.pl/Tavo2012NG.infoact") : InfoActURL;
}
