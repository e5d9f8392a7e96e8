#include "khd_msg.h"

#include <cstdarg>
#include <memory>
#include <tuple>
#include <type_traits>

#include "switchreader/switchreader.h"

namespace
{
const char *c_arg(const std::string &value)
{
    return value.c_str();
}

int c_arg(int32_t value)
{
    return value;
}

// Errors are always built in full; warnings and infos have a null form that is
// handed out while their id is suppressed, asked anew at every build.
template <class MSG, class NULL_MSG, class... ARGS>
MSG *build(uint32_t id, bool severity_1, const char *tmpl, const std::tuple<ARGS...> &args)
{
    if constexpr (!std::is_void_v<NULL_MSG>)
    {
        if (MSG_INDEX::get_default_index()->is_suppressed(id))
        {
            return new NULL_MSG;
        }
    }
    auto msg = std::make_unique<MSG>(nullptr);
    std::apply([&](const auto &...values) { msg->fill_args(tmpl, c_arg(values)...); }, args);
    if (severity_1)
    {
        msg->set_severity_level(1);
    }
    msg->set_id(id);
    return msg.release();
}

using NULL_FORM_E = void;
using NULL_FORM_W = MSG_W_NULL;
using NULL_FORM_I = MSG_I_NULL;
} // namespace

#define KHD_MSG(KIND, NAME, ID, SEVERITY_1, PARAMS, ARGS, TEXT)                                                   \
    MSG_##KIND *new_##NAME PARAMS                                                                                  \
    {                                                                                                              \
        return build<MSG_##KIND, NULL_FORM_##KIND>(ID, SEVERITY_1 != 0, TEXT "/" #NAME, std::forward_as_tuple ARGS); \
    }
#include "khd_msg_catalogue.def"

bool khd_post_and_delete(MSG_POST *msg, MSG_REPORT *report)
{
    msg->set_report(report);
    const bool shown = msg->post();
    delete msg;
    return shown;
}

bool khd_post_error_and_delete(MSG_POST *msg, bool as_warning)
{
    if (as_warning)
        msg->set_type(MSG_POST_TYPE_WARNING);
    return khd_post_and_delete(msg);
}

int khd_print_debug(MSG_D_LEVEL level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = msg_local_vdebug("KHD", level, format, args);
    va_end(args);
    return result;
}
