#pragma once

// A question to a service that may stop answering for minutes (a print server that hangs takes
// connections and answers nothing): asked on a thread of its own, waited for at most a bound.
// An answer that comes at once (a service that works) is waited for without serving anything;
// past that moment the caller's thread serves its events (windows draw, timers fire, the session
// bus is answered) until the answer or the bound, the user's input held until then. One such question at a time:
// while one is still waiting (within its bound or long past it), every other gets no answer at
// once, so a service that hangs costs one bound, and no thread more than the one that waits.
// A question is given up at its bound, also when the caller's thread comes back to it only later
// (a message shown meanwhile runs a loop of its own): whatever comes after the bound (the print
// system, giving up itself after a minute, answers that there is no printer) is never taken, and
// goes on the question's own thread before the next question may start.
// Header only: the layout library asks its printers through it too.

#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

inline std::atomic<bool>& BoundedAskWaiting()
{
    static std::atomic<bool> waiting{false};
    return waiting;
}

// Ask's answer, or nothing when it did not come within Milliseconds (or Ask raised, or another
// question is still waiting).
template <class R, class F>
std::optional<R> AskWithin(int Milliseconds, F Ask)
{
    if (BoundedAskWaiting().exchange(true))
        return std::nullopt;
    struct State {
        std::mutex Lock;
        std::condition_variable Answered;
        std::optional<R> Answer;
        bool Done = false;
        bool GivenUp = false;
        QEventLoop* Loop = nullptr;
    };
    const auto state = std::make_shared<State>();
    std::thread([state, Ask = std::move(Ask)]() mutable {
        std::optional<R> answer;
        try {
            answer = Ask();
        } catch (...) {
        }
        std::unique_lock<std::mutex> hold(state->Lock);
        if (state->GivenUp) {
            hold.unlock();
            // past its bound: nobody takes it, and it goes while no other question may start
            answer.reset();
            BoundedAskWaiting() = false;
            return;
        }
        state->Answer = std::move(answer);
        state->Done = true;
        // free before the caller learns the answer: its next question is asked
        BoundedAskWaiting() = false;
        state->Answered.notify_all();
        if (state->Loop)
            QMetaObject::invokeMethod(state->Loop, &QEventLoop::quit, Qt::QueuedConnection);
    }).detach();
    // the answer, or nothing and the question given up
    const auto take = [&state]() -> std::optional<R> {
        if (state->Done)
            return std::move(state->Answer);
        state->GivenUp = true;
        return std::nullopt;
    };
    constexpr int kAtOnceMs = 250;
    {
        // nothing of the caller's runs meanwhile: a working server costs no nested event loop
        std::unique_lock<std::mutex> hold(state->Lock);
        if (state->Answered.wait_for(hold, std::chrono::milliseconds((std::min)(Milliseconds, kAtOnceMs)),
                                     [&] { return state->Done; }) ||
            Milliseconds <= kAtOnceMs)
            return take();
    }
    QEventLoop loop;
    {
        const std::lock_guard<std::mutex> hold(state->Lock);
        if (state->Done)
            return take();
        state->Loop = &loop;
    }
    // given up at the bound itself, also while a loop of another window holds this thread
    QTimer::singleShot(Milliseconds - kAtOnceMs, &loop, [&state, &loop] {
        {
            const std::lock_guard<std::mutex> hold(state->Lock);
            if (!state->Done)
                state->GivenUp = true;
        }
        loop.quit();
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    const std::lock_guard<std::mutex> hold(state->Lock);
    state->Loop = nullptr;
    return state->GivenUp ? std::nullopt : take();
}

// How long a window waits for the print server's list of printers.
inline constexpr int kPrintServerWaitMs = 4000;

// What a print window says when the print server did not give its printers in time.
inline QString PrintServerSilentText()
{
    return QStringLiteral("Serwer wydruku nie odpowiada: nie udało się odczytać listy drukarek. Można drukować do pliku PDF "
                          "albo spróbować ponownie za chwilę.");
}

// What a print window says when the print server does not answer for a printer wanted now (its
// settings, its dialog, a job for it); Printer empty: for any printer.
inline QString PrintServerBusyText(const QString& Printer = QString())
{
    return (Printer.isEmpty() ? QStringLiteral("Serwer wydruku nie odpowiada: drukarki są teraz niedostępne.")
                              : QStringLiteral("Serwer wydruku nie odpowiada: drukarka \"%1\" jest teraz niedostępna.").arg(Printer)) +
           QStringLiteral(" Można drukować do pliku PDF albo spróbować ponownie za chwilę.");
}
