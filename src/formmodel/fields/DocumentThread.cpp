#include "formmodel/fields/DocumentThread.h"

#include <QThread>

#include <atomic>

namespace {
// the keeping thread, or none outside a scope
std::atomic<void*> g_keeper{nullptr};
} // namespace

TDocumentThreadScope::TDocumentThreadScope() : m_previous(g_keeper.exchange(QThread::currentThread())) {}

TDocumentThreadScope::~TDocumentThreadScope()
{
    g_keeper.store(m_previous);
}

#ifndef NDEBUG
void CheckDocumentThread(const char* What)
{
    void* const keeper = g_keeper.load(std::memory_order_relaxed);
    if (keeper && keeper != QThread::currentThread())
        qFatal("%s: a document was touched off the thread that keeps it", What);
}
#endif
