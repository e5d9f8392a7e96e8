#include "kcu_msg.h"

#include <cstdarg>
#include <memory>
#include <tuple>
#include <type_traits>

const char *const KCU_TELLWELL_SECTION_ID = "mep_data";
const char *const KCU_TELLWELL_CMD_LINE_ID = "command_line";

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
MSG *build(uint32_t id, const char *tmpl, const std::tuple<ARGS...> &args)
{
    if constexpr (!std::is_void_v<NULL_MSG>)
    {
        if (MSG_INDEX::get_default_index()->is_suppressed(id))
            return new NULL_MSG;
    }
    auto msg = std::make_unique<MSG>(nullptr);
    std::apply([&](const auto &...values) { msg->fill_args(tmpl, c_arg(values)...); }, args);
    msg->set_id(id);
    return msg.release();
}

using NULL_FORM_E = void;
using NULL_FORM_W = MSG_W_NULL;
using NULL_FORM_I = MSG_I_NULL;

int vprint(unsigned level, const char *format, va_list args)
{
    return msg_local_vdebug("KCU", static_cast<MSG_D_LEVEL>(level), format, args);
}
} // namespace

#define KCU_MSG(KIND, NAME, ID, PARAMS, ARGS, TEXT)                                                               \
    MSG_##KIND *new_##NAME PARAMS                                                                                  \
    {                                                                                                              \
        return build<MSG_##KIND, NULL_FORM_##KIND>(ID, TEXT "/" #NAME, std::forward_as_tuple ARGS);               \
    }
#include "kcu_msg_catalogue.def"

bool kcu_post_and_delete(MSG_POST *msg, MSG_REPORT *report)
{
    msg->set_report(report);
    const bool shown = msg->post();
    delete msg;
    return shown;
}

int kcu_debug_print(unsigned level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = vprint(level, format, args);
    va_end(args);
    return result;
}

int kcu_print_debug(unsigned level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = vprint(level, format, args);
    va_end(args);
    return result;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
int kcu_debug_print(const char *format, const char *text)
{
    return msg_local_debug("KCU", MSG_D_LEVEL_2, format, text);
}

int kcu_debug_print(const char *format, const char *text, unsigned value)
{
    return msg_local_debug("KCU", MSG_D_LEVEL_2, format, text, value);
}

int kcu_debug_print(const char *format, const char *text1, const char *text2)
{
    return msg_local_debug("KCU", MSG_D_LEVEL_2, format, text1, text2);
}
#pragma GCC diagnostic pop
