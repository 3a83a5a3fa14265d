// A question asked within a bound (the print server's questions): an answer in time is taken, one
// past the bound never is, also when the asking thread gets back to it only after a window of its
// own ran meanwhile, and a late answer goes on its own thread before another question may start.

#include "base/BoundedAsk.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace {

// The service's side of a question: it answers once opened.
struct TGate {
    std::promise<void> Opened;
    std::shared_future<void> Wait = Opened.get_future().share();
    void Open() { Opened.set_value(); }
};

// What became of an answer: where and when it went.
struct TFate {
    std::atomic<bool> Gone{false};
    std::atomic<bool> OnAskingThread{false};
    std::atomic<bool> OthersKeptOut{false};
};

// An answer that tells its fate when it goes.
struct TAnswer {
    explicit TAnswer(std::shared_ptr<TFate> Fate, std::thread::id Asking) : m_fate(std::move(Fate)), m_asking(Asking) {}
    ~TAnswer()
    {
        m_fate->OnAskingThread = std::this_thread::get_id() == m_asking;
        m_fate->OthersKeptOut = BoundedAskWaiting().load();
        m_fate->Gone = true;
    }
    std::shared_ptr<TFate> m_fate;
    std::thread::id m_asking;
};

// Whether Done comes to hold within half a minute.
template <class F>
bool waitFor(F Done)
{
    const QDeadlineTimer limit(30000);
    while (!Done() && !limit.hasExpired())
        QThread::yieldCurrentThread();
    return Done();
}

TEST(BoundedAsk, AnAnswerWithinItsBoundIsTakenAtOnceOrAfterEventsWereServed)
{
    struct TCase {
        const char* What;
        int OpenAfterMs;  // -1: open before asking
    };
    for (const TCase& c : {TCase{"at once", -1}, TCase{"after events were served", 400}}) {
        SCOPED_TRACE(c.What);
        const auto gate = std::make_shared<TGate>();
        if (c.OpenAfterMs < 0)
            gate->Open();
        else
            QTimer::singleShot(c.OpenAfterMs, [gate] { gate->Open(); });
        const std::optional<int> answer = AskWithin<int>(10000, [gate] {
            gate->Wait.wait();
            return 42;
        });
        EXPECT_EQ(answer, std::optional<int>(42));
        EXPECT_FALSE(BoundedAskWaiting().load());
    }
}

// A service that answers only after the bound: nothing is taken, and while it still runs every
// other question gets no answer at once. Its answer, when it comes, goes on the question's own
// thread while nothing else may start (a printer made past its bound is still inside the print
// system as it goes).
TEST(BoundedAsk, AnAnswerPastItsBoundGoesOnItsOwnThreadBeforeTheNextQuestion)
{
    const auto gate = std::make_shared<TGate>();
    const auto fate = std::make_shared<TFate>();
    const std::thread::id asking = std::this_thread::get_id();
    const auto late = AskWithin<std::unique_ptr<TAnswer>>(300, [gate, fate, asking] {
        gate->Wait.wait();
        return std::make_unique<TAnswer>(fate, asking);
    });
    EXPECT_FALSE(late.has_value());
    EXPECT_TRUE(BoundedAskWaiting().load());
    EXPECT_FALSE(AskWithin<int>(10000, [] { return 1; }).has_value()) << "asked while another question still runs";

    gate->Open();
    ASSERT_TRUE(waitFor([&] { return fate->Gone.load() && !BoundedAskWaiting().load(); }));
    EXPECT_FALSE(fate->OnAskingThread.load());
    EXPECT_TRUE(fate->OthersKeptOut.load()) << "the next question could start while the late answer was still going";
    EXPECT_EQ(AskWithin<int>(10000, [] { return 2; }), std::optional<int>(2));
}

// While the question waits, a window of the program runs its own loop (a message, a dialog) past
// the bound; the service answers meanwhile. When the asking thread gets back, the question was
// given up at its bound: the answer that came later is not taken.
TEST(BoundedAsk, AQuestionIsGivenUpAtItsBoundWhileAWindowHoldsTheThread)
{
    const auto gate = std::make_shared<TGate>();
    bool windowShown = false;
    // runs once the question serves events, after its first moment
    QTimer::singleShot(0, [&] {
        windowShown = true;
        QEventLoop window;
        // the service answers past the bound, while the window is still open
        QTimer::singleShot(600, [gate] { gate->Open(); });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!BoundedAskWaiting().load())
                window.quit();
        });
        poll.start(10);
        window.exec();
    });
    const std::optional<int> answer = AskWithin<int>(300, [gate] {
        gate->Wait.wait();
        return 42;
    });
    EXPECT_TRUE(windowShown);
    EXPECT_FALSE(answer.has_value()) << "an answer past the bound was taken: " << answer.value_or(0);
    EXPECT_FALSE(BoundedAskWaiting().load());
}

}  // namespace
