#include "kpr_msg.h"

#include <cstdarg>
#include <memory>
#include <tuple>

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

template <class MSG, class... ARGS> MSG *build(uint32_t id, const char *tmpl, const std::tuple<ARGS...> &args)
{
    auto msg = std::make_unique<MSG>(nullptr);
    std::apply([&](const auto &...values) { msg->fill_args(tmpl, c_arg(values)...); }, args);
    msg->set_id(id);
    return msg.release();
}
} // namespace

#define KPR_MSG(KIND, NAME, ID, PARAMS, ARGS, TEXT)                                                                \
    MSG_##KIND *new_##NAME PARAMS                                                                                  \
    {                                                                                                              \
        return build<MSG_##KIND>(ID, TEXT "/" #NAME, std::forward_as_tuple ARGS);                                  \
    }
#include "kpr_msg_catalogue.def"

bool kpr_post_and_delete(MSG_POST *msg, MSG_REPORT *report)
{
    msg->set_report(report);
    const bool shown = msg->post();
    delete msg;
    return shown;
}

int kpr_print_debug(MSG_D_LEVEL level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = msg_local_vdebug("KPR", level, format, args);
    va_end(args);
    return result;
}
