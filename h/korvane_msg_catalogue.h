#pragma once
// Shared pieces of the libraries' message catalogues: the post type of each
// catalogue kind letter, the compile-time check that no id is listed twice,
// and the builder behind the catalogues' factories.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>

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

inline const char *c_arg(const std::string &value)
{
    return value.c_str();
}
inline int c_arg(int32_t value)
{
    return value;
}

// Builds one catalogue message: a new MSG without a report, its template
// filled with the arguments (in placeholder order), the severity level set
// when it is not negative, and its id. NULL_MSG is the null form handed out
// while the default index suppresses the id; void for errors, which are
// always built in full.
template <class MSG, class NULL_MSG, class... ARGS>
MSG *build(uint32_t id, int severity, const char *tmpl, const std::tuple<ARGS...> &args)
{
    if constexpr (!std::is_void_v<NULL_MSG>)
    {
        if (MSG_INDEX::get_default_index()->is_suppressed(id))
            return new NULL_MSG;
    }
    auto msg = std::make_unique<MSG>(nullptr);
    std::apply([&](const auto &...values) { msg->fill_args(tmpl, c_arg(values)...); }, args);
    if (severity >= 0)
        msg->set_severity_level(severity);
    msg->set_id(id);
    return msg.release();
}

// The null form of each kind letter: warnings and infos have one, errors
// none.
template <char KIND> struct NULL_FORM
{
    using type = std::conditional_t<KIND == 'W', MSG_W_NULL, std::conditional_t<KIND == 'I', MSG_I_NULL, void>>;
};
} // namespace kv_msg_catalogue
