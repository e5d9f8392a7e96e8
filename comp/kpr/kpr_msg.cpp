#include "kpr_msg.h"

#include <cstdarg>

#include "korvane_msg_catalogue.h"

// The catalogue's messages are built in full, with no severity level: none of
// them is looked up in the suppression index.
#define KPR_MSG(KIND, NAME, ID, PARAMS, ARGS, TEXT)                                                                \
    MSG_##KIND *new_##NAME PARAMS                                                                                  \
    {                                                                                                              \
        return kv_msg_catalogue::build<MSG_##KIND, void>(ID, -1, TEXT "/" #NAME, std::forward_as_tuple ARGS);     \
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
