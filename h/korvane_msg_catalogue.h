#pragma once
// Shared pieces of the libraries' message catalogues: the post type of each
// catalogue kind letter, and the compile-time check that no id is listed
// twice.
#include <algorithm>
#include <array>
#include <cstddef>

#include "noticeboard/noticeboard.h"

namespace kv_msg_catalogue
{
constexpr int POST_TYPE_E = MSG_POST_TYPE_ERROR;
constexpr int POST_TYPE_W = MSG_POST_TYPE_WARNING;
constexpr int POST_TYPE_I = MSG_POST_TYPE_INFO;

template <class T, std::size_t N> constexpr bool ids_unique(std::array<T, N> ids)
{
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}
} // namespace kv_msg_catalogue
