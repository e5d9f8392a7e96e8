/*
 * Builds the catalogue's message objects, posts them and feeds the debug channel. A table entry
 * expands into a factory; its caller may hand the new message to the post-and-delete helper, which
 * ends the message's life. The variadic debug functions share one va_list helper, while the fixed
 * forms call the library directly at level 2.
 */
#include "kcu_msg.h"

#include <cstdarg>

#include "korvane_msg_catalogue.h"

const char *const KCU_TELLWELL_SECTION_ID = "mep_data";
const char *const KCU_TELLWELL_CMD_LINE_ID = "command_line";

namespace
{
int vprint(unsigned level, const char *format, va_list args)
{
    return msg_local_vdebug("KCU", static_cast<MSG_D_LEVEL>(level), format, args);
}
} // namespace

// The first letter of the stringized kind selects the null form, 'W' for a kind spelled WARNING,
// and the entry's name is joined to its text after a slash.
#define KCU_MSG(KIND, NAME, ID, PARAMS, ARGS, TEXT)                                                               \
    MSG_##KIND *new_##NAME PARAMS                                                                                  \
    {                                                                                                              \
        return kv_msg_catalogue::build<MSG_##KIND, kv_msg_catalogue::NULL_FORM<#KIND[0]>::type>(                   \
            ID, -1, TEXT "/" #NAME, std::forward_as_tuple ARGS);                                                  \
    }
#include "kcu_msg_catalogue.def"

bool kcu_post_and_delete(MSG_POST *msg, MSG_REPORT *report)
{
    msg->set_report(report);
    // The answer is kept in a local because the message is gone after the delete.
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
// The format is a variable here, so the caller must match it to exactly one string argument.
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
