#pragma once

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <memory>

#include <signal.h>
#include <unistd.h>

// Handing a file, an address or a message to a program of the desktop (the opener, the mail
// launcher): the one way the program starts an outside program that is to show something to
// the user. The launcher is looked for on PATH and started with an argument list (never a
// shell line), in a process group of its own. It has answered when it ends with status 0, or
// when it still runs after AnswerMs: it then waits for the window it opened, and is reaped
// when it ends. When it fails, whatever it started in its group is ended with it, so no half
// opened program stays behind a failure the user is told of.
// All inline: the layout library, which links nothing of the program's, starts its PDF viewer,
// folder opener and mail launcher by the same rules.

struct TDesktopLaunch {
    enum EOutcome { Answered, NotFound, NotStarted, Failed };
    EOutcome Outcome = Answered;
    int ExitCode = 0;  // the launcher's status when it Failed by ending (-1 when it crashed)
    QString Reason;    // Polish, why nothing answered; empty when it Answered
    bool Ok() const { return Outcome == Answered; }
};

// How long a launcher may take to say that nothing opens what it was given.
constexpr int kDesktopAnswerMs = 10000;

namespace DesktopLauncherDetail {

inline void endGroup(qint64 Group)
{
    // the group outlives its leader as long as one member runs, so its number is still ours
    if (Group > 0)
        ::kill(pid_t(-Group), SIGKILL);
}

inline QString quoted(const QString& Program)
{
    return QStringLiteral("„%1”").arg(QFileInfo(Program).fileName());
}

} // namespace DesktopLauncherDetail

inline TDesktopLaunch LaunchDesktopProgram(const QString& Program, const QStringList& Arguments,
                                           int AnswerMs = kDesktopAnswerMs)
{
    using namespace DesktopLauncherDetail;
    TDesktopLaunch result;
    const QString path = QStandardPaths::findExecutable(Program);
    if (path.isEmpty()) {
        result.Outcome = TDesktopLaunch::NotFound;
        result.Reason = QStringLiteral("Nie znaleziono programu %1 (szukano w folderach zmiennej PATH).").arg(quoted(Program));
        return result;
    }
    auto launcher = std::make_unique<QProcess>();
    launcher->setProgram(path);
    launcher->setArguments(Arguments);
    launcher->setStandardInputFile(QProcess::nullDevice());
    launcher->setStandardOutputFile(QProcess::nullDevice());
    launcher->setStandardErrorFile(QProcess::nullDevice());
    launcher->setChildProcessModifier([] { ::setpgid(0, 0); });
    launcher->start();
    if (!launcher->waitForStarted()) {
        result.Outcome = TDesktopLaunch::NotStarted;
        result.Reason = QStringLiteral("Nie udało się uruchomić programu %1.").arg(quoted(Program));
        return result;
    }
    const qint64 group = launcher->processId();
    if (!launcher->waitForFinished(AnswerMs)) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            // it waits for what it opened: reaped whenever that ends
            QProcess* running = launcher.release();
            running->setParent(app);
            QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
            return result;
        }
        // nobody to reap it later
        launcher->waitForFinished(-1);
    }
    if (launcher->exitStatus() == QProcess::NormalExit && launcher->exitCode() == 0)
        return result;
    endGroup(group);
    result.Outcome = TDesktopLaunch::Failed;
    if (launcher->exitStatus() == QProcess::NormalExit) {
        result.ExitCode = launcher->exitCode();
        result.Reason = QStringLiteral("Program %1 zakończył się błędem (kod %2).").arg(quoted(Program)).arg(result.ExitCode);
    } else {
        result.ExitCode = -1;
        result.Reason = QStringLiteral("Program %1 zakończył się nieoczekiwanie.").arg(quoted(Program));
    }
    return result;
}

// Opens Target (a file, a folder or an address) with the desktop's opener (xdg-open).
inline TDesktopLaunch OpenWithDesktop(const QString& Target, const QString& Program = QStringLiteral("xdg-open"))
{
    // a local file or folder by its absolute path; anything else is an address
    const QString what = QFileInfo::exists(Target) ? QFileInfo(Target).absoluteFilePath() : Target;
    return LaunchDesktopProgram(Program, {what});
}
