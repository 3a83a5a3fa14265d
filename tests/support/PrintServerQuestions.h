#pragma once

// The questions of the print windows to the print server, each asked as the first after the
// server stopped answering: for the printing tests of the program and of the layout library.

#include "PrivateCupsd.h"

#include "base/BoundedAsk.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// A question and what its window says to a server that does not answer it.
struct TServerQuestion {
    const char* What;
    std::function<QString()> Ask;
    QString Said;
};

// The server answers until the question it left waiting is over, then hangs again: the next
// question is the first to wait for it.
inline bool HangAfresh(TPrivateCupsd& Cupsd)
{
    Cupsd.Answer();
    const QDeadlineTimer limit(60000);
    while (BoundedAskWaiting().load() && !limit.hasExpired())
        QThread::yieldCurrentThread();
    Cupsd.Hang();
    return !BoundedAskWaiting().load();
}

// Each question, the first after the server stopped answering: it gives up within its bound (not
// the minutes the print system itself waits) and is said, its own question to the server left
// waiting (it asked the server itself).
inline void ExpectEachGivesUpWithinItsBound(TPrivateCupsd& Cupsd, const std::vector<TServerQuestion>& Questions)
{
    for (const TServerQuestion& q : Questions) {
        SCOPED_TRACE(q.What);
        ASSERT_TRUE(HangAfresh(Cupsd));
        QElapsedTimer waited;
        waited.start();
        EXPECT_EQ(q.Ask().toStdString(), q.Said.toStdString());
        EXPECT_LT(waited.elapsed(), 30000);
        EXPECT_TRUE(BoundedAskWaiting().load());
    }
    Cupsd.Answer();
}
