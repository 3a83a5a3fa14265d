/*
 * Tells threads apart by the address of a thread-local byte, which scopes swap into a shared
 * atomic.
 */
#include "formmodel/fields/DocumentThread.h"

#include <QtGlobal>

#include <cstdlib>

namespace {
// Only the address matters; the value is not read.
thread_local char t_mark;
} // namespace

std::atomic<const void*> DocumentThreadDetail::Keeper{nullptr};

const void* DocumentThreadDetail::ThisThreadMark()
{
    return &t_mark;
}

void DocumentThreadDetail::Stop(const char* What)
{
    qFatal("%s: a document was touched off the thread that keeps it", What);
    std::abort();
}

TDocumentThreadScope::TDocumentThreadScope() : m_previous(DocumentThreadDetail::Keeper.exchange(DocumentThreadDetail::ThisThreadMark())) {}

TDocumentThreadScope::~TDocumentThreadScope()
{
    // Nested scopes must end in reverse order.
    DocumentThreadDetail::Keeper.store(m_previous);
}
