#include "khd_msg.h"

#include <cstdarg>

bool khd_post_and_delete(MSG_POST *msg, MSG_REPORT *report)
{
    msg->set_report(report);
    const bool shown = msg->post();
    delete msg;
    return shown;
}

int khd_print_debug(MSG_D_LEVEL level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = msg_local_vdebug("KHD", level, format, args);
    va_end(args);
    return result;
}
