#include "khd_msg.h"

#include <cstdarg>

#include "korvane_msg_catalogue.h"
#include "switchreader/switchreader.h"

#define KHD_MSG(KIND, NAME, ID, SEVERITY_1, PARAMS, ARGS, TEXT)                                                   \
    MSG_##KIND *new_##NAME PARAMS                                                                                  \
    {                                                                                                              \
        return kv_msg_catalogue::build<MSG_##KIND, kv_msg_catalogue::NULL_FORM<#KIND[0]>::type>(                   \
            ID, SEVERITY_1 != 0 ? 1 : -1, TEXT "/" #NAME, std::forward_as_tuple ARGS);                            \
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
