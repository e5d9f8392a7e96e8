#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// Arrays indexed by id minus a first id, grown on either side as ids come.

// The range an array over [first, first + length) grows to so that it holds
// [low, high]: by at least its own length on the side that grows, so that a
// run of ids filled in either direction moves the array a few times only.
inline std::pair<int64_t, int64_t> ktl_grown_range(int64_t first, int64_t length, int64_t low, int64_t high)
{
    if (length == 0)
        return {low, high};
    const int64_t grown_first = low < first ? std::min(low, first - length) : first;
    const int64_t grown_last = high >= first + length ? std::max(high, first + 2 * length - 1) : first + length - 1;
    return {grown_first, grown_last};
}

// Moves the entries of values (from id first on) into an array over
// [new_first, new_last] that holds them; the new entries are fill.
template <typename T, typename A>
void ktl_reseat(std::vector<T, A> &values, int64_t &first, int64_t new_first, int64_t new_last, const T &fill)
{
    std::vector<T, A> grown(static_cast<size_t>(new_last - new_first + 1), fill);
    std::copy(values.begin(), values.end(), grown.begin() + static_cast<std::ptrdiff_t>(first - new_first));
    values = std::move(grown);
    first = new_first;
}
