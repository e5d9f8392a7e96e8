/*
 * Sends printf-style text to the "BSGI" debug channel, prints the three-line workaround banner
 * through that same path, and lower-cases a string passed by value.
 */
#include "bsgi_msg.h"

#include <cctype>
#include <cstdarg>

int bsgi_debug_print(int level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = msg_local_vdebug("BSGI", static_cast<MSG_D_LEVEL>(level), format, args);
    va_end(args);
    return result;
}

void bsgi_print_hack_warning(const std::string &description)
{
    bsgi_debug_print(MSG_D_LEVEL_2, "%s", "****** HACK WARNING ******");
    bsgi_debug_print(MSG_D_LEVEL_2, "%s", description.c_str());
    bsgi_debug_print(MSG_D_LEVEL_2, "%s", "**** END HACK WARNING ****");
}

std::string bsgi_to_lower(std::string text)
{
    // tolower needs an unsigned char value, so the cast comes first.
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
