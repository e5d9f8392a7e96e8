/*
 * Expands the message catalogue into the factory functions, and forwards posting and debug
 * printing to the message and memory-pool libraries under the "FIT2" channel.
 */
#include "fit2_msg.h"

#include <cstdarg>

#include "korvane_msg_catalogue.h"
#include "poolalloc/poolalloc.h"

// The first letter of KIND selects the null form at compile time, and NAME is appended to the text
// after a slash.
#define FIT2_MSG(KIND, NAME, ID, PARAMS, ARGS, TEXT)                                                       \
    MSG_##KIND *new_##NAME PARAMS                                                                           \
    {                                                                                                       \
        return kv_msg_catalogue::build<MSG_##KIND, kv_msg_catalogue::NULL_FORM<#KIND[0]>::type>(                   \
            ID, -1, TEXT "/" #NAME, std::forward_as_tuple ARGS);                                                  \
    }
#include "fit2_msg_catalogue.def"

bool fit2_post_message(MSG_POST *msg, MSG_REPORT *report)
{
    msg->set_report(report);
    // The outcome is saved before the delete. The message is gone on return, so callers must not
    // use or delete it again.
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
    // Passing the text through "%s" prints percent signs in a description literally.
    fit2_debug_printf(MSG_D_LEVEL_2, "%s", "****** HACK WARNING ******");
    fit2_debug_printf(MSG_D_LEVEL_2, "%s", description);
    fit2_debug_printf(MSG_D_LEVEL_2, "%s", "**** END HACK WARNING ****");
}
