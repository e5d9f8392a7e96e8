#include "fit2_msg.h"

#include <cstdarg>
#include <memory>
#include <tuple>
#include <type_traits>

#include "poolalloc/poolalloc.h"

namespace
{
// Errors are always built in full; an information message whose id the
// default index suppresses is handed out as its null form.
template <class MSG, class NULL_MSG, class... ARGS>
MSG *build(uint32_t id, const char *tmpl, const std::tuple<ARGS...> &args)
{
    if constexpr (!std::is_void_v<NULL_MSG>)
    {
        if (MSG_INDEX::get_default_index()->is_suppressed(id))
        {
            return new NULL_MSG;
        }
    }
    auto msg = std::make_unique<MSG>(nullptr);
    std::apply([&](const auto &...values) { msg->fill_args(tmpl, values.c_str()...); }, args);
    msg->set_id(id);
    return msg.release();
}

using NULL_FORM_E = void;
using NULL_FORM_I = MSG_I_NULL;
} // namespace

#define FIT2_MSG(KIND, NAME, ID, PARAMS, ARGS, TEXT)                                                       \
    MSG_##KIND *new_##NAME PARAMS                                                                           \
    {                                                                                                       \
        return build<MSG_##KIND, NULL_FORM_##KIND>(ID, TEXT "/" #NAME, std::forward_as_tuple ARGS);          \
    }
#include "fit2_msg_catalogue.def"

bool fit2_post_message(MSG_POST *msg, MSG_REPORT *report)
{
    msg->set_report(report);
    const bool posted = msg->post();
    delete msg;
    return posted;
}

int fit2_debug_printf(int level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = msg_local_vdebug("FIT2", static_cast<MSG_D_LEVEL>(level), format, args);
    va_end(args);
    return result;
}

int fit2_mem_debug_printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = mem_msg_local_vdebug("FIT2", MSG_D_LEVEL_2, format, args);
    va_end(args);
    return result;
}

void fit2_print_hack_warning(const char *description)
{
    fit2_debug_printf(MSG_D_LEVEL_2, "%s", "****** HACK WARNING ******");
    fit2_debug_printf(MSG_D_LEVEL_2, "%s", description);
    fit2_debug_printf(MSG_D_LEVEL_2, "%s", "**** END HACK WARNING ****");
}
