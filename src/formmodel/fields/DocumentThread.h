#pragma once

#include <atomic>

// The documents of a set belong to the thread that keeps them, the window's. While the
// declaration XML of a return is generated on a thread of its own, that generation hands
// every access to a document to the keeping thread and waits for it: field reads fill caches
// (typed values, negative-amount hints, look-up counts), so even a read is not left to the
// generation's thread. TDocumentThreadScope names the keeping thread for the time of a
// generation; in debug builds every access to a document, its field lists and its fields'
// values and properties, reads included, checks that it runs there and stops the program
// where it does not. Release builds check nothing.
class TDocumentThreadScope {
public:
    // The calling thread keeps the documents until the scope ends (scopes nest).
    TDocumentThreadScope();
    ~TDocumentThreadScope();
    TDocumentThreadScope(const TDocumentThreadScope&) = delete;
    TDocumentThreadScope& operator=(const TDocumentThreadScope&) = delete;

private:
    const void* m_previous;
};

namespace DocumentThreadDetail {
// The keeping thread's mark (ThisThreadMark on it), null outside a scope.
extern std::atomic<const void*> Keeper;
// A mark of the calling thread, different on every thread.
const void* ThisThreadMark();
[[noreturn]] void Stop(const char* What);
} // namespace DocumentThreadDetail

#ifdef NDEBUG
inline void CheckDocumentThread(const char*) {}
#else
// Stops the program (naming What) when a thread other than the one a scope named touches a
// document; nothing outside a scope. Outside a scope it costs one load.
inline void CheckDocumentThread(const char* What)
{
    const void* const keeper = DocumentThreadDetail::Keeper.load(std::memory_order_relaxed);
    if (keeper && keeper != DocumentThreadDetail::ThisThreadMark())
        DocumentThreadDetail::Stop(What);
}
#endif
