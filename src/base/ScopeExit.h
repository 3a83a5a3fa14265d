#pragma once

// Runs its function when the scope ends, also when an exception passes: the one way a value
// set for the length of a call is put back, e.g.
//     Finally restore{[this, was = m_flag] { m_flag = was; }};
template <class F>
struct Finally {
    F f;
    ~Finally() { f(); }
};
template <class F>
Finally(F) -> Finally<F>;

// Raises a flag for the scope; it is down again on every way out.
[[nodiscard]] inline auto RaiseFlag(bool& Flag)
{
    Flag = true;
    return Finally{[&Flag] { Flag = false; }};
}
