#pragma once

// Runs its function when the scope ends, also when an exception passes: the engine's
// "finally" blocks that restore flags.
template <class F>
struct Finally {
    F f;
    ~Finally() { f(); }
};
template <class F>
Finally(F) -> Finally<F>;
