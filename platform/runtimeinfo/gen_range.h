#pragma once
// An iterator pair usable in range-for and by the range algorithms. Used
// instead of std::ranges::subrange, which clang 14 cannot instantiate with
// the GCC 12 standard library (the fuzzing build compiles with clang).
#include <iterator>
#include <ranges>

template <typename IT>
class GEN_RANGE
{
public:
    GEN_RANGE() = default;
    GEN_RANGE(IT first, IT last) : m_first(first), m_last(last) {}
    IT begin() const { return m_first; }
    IT end() const { return m_last; }
    bool empty() const { return m_first == m_last; }

private:
    IT m_first{};
    IT m_last{};
};

// The iterators point into the container, not into the range object.
template <typename IT>
inline constexpr bool std::ranges::enable_borrowed_range<GEN_RANGE<IT>> = true;
