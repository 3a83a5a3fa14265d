#pragma once

// A call that must answer although a pipe lies where it reads or tests a file: it runs on the
// calling thread (a window's call too) while a watcher waits for its answer. A call that waits on
// the pipe instead fails the test: past the bound (which only keeps a call that waits from
// holding the test for ever) the watcher opens the pipe's other end until the call is freed.
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

// The milliseconds Call took to answer, or -1 (and a failure) when it waited on the pipe Fifo.
template <class F>
qint64 AnswerWithoutWaiting(const QString& Fifo, F&& Call)
{
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false, waited = false;
    std::thread watcher([&] {
        std::unique_lock lock(mutex);
        if (answered.wait_for(lock, std::chrono::seconds(30), [&] { return done; }))
            return;
        waited = true;
        const QByteArray name = QFile::encodeName(Fifo);
        while (!answered.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; }))
            if (const int fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC); fd >= 0)
                ::close(fd);
    });
    const auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        answered.notify_one();
        watcher.join();
    };
    QElapsedTimer timer;
    timer.start();
    try {
        std::forward<F>(Call)();
    } catch (...) {
        finish();
        throw;
    }
    const qint64 ms = timer.elapsed();
    finish();
    if (waited) {
        ADD_FAILURE() << "the call waited on the pipe " << Fifo.toStdString();
        return -1;
    }
    return ms;
}
