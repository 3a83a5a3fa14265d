#pragma once

// The documents of a set belong to the thread that keeps them, the window's. While the
// declaration XML of a return is generated on a thread of its own, that generation hands
// every access to a document to the keeping thread and waits for it: field reads fill caches
// (typed values, negative-amount hints, look-up counts), so even a read is not left to the
// generation's thread. TDocumentThreadScope names the keeping thread for the time of a
// generation; in debug builds every write to a field list or a field's value, and every
// cache a read fills, checks that it runs there and stops the program where it does not.
class TDocumentThreadScope {
public:
    // The calling thread keeps the documents until the scope ends (scopes nest).
    TDocumentThreadScope();
    ~TDocumentThreadScope();
    TDocumentThreadScope(const TDocumentThreadScope&) = delete;
    TDocumentThreadScope& operator=(const TDocumentThreadScope&) = delete;

private:
    void* m_previous;
};

#ifdef NDEBUG
inline void CheckDocumentThread(const char*) {}
#else
// Stops the program (naming What) when a thread other than the one a scope named touches a
// document; nothing outside a scope.
void CheckDocumentThread(const char* What);
#endif
